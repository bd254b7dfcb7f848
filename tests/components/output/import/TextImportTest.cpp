// The tab-separated text importers: the field rules, the files a spreadsheet program's CSV
// export writes (made once with LibreOffice, kept as fixtures), and the texts they refuse.
#include "ImportFixtures.h"
#include "platform/vcl/Clipbrd.h"
#include "support/TestData.h"

#include <QFile>

using namespace importtest;

namespace {

// A literal's bytes, zeros inside it included.
template <size_t N>
QByteArray Bytes(const char (&s)[N])
{
    return QByteArray(s, N - 1);
}

QByteArray Utf16(const QString& s)
{
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

QByteArray Fixture(const QString& Name)
{
    QFile f(TestDataDir() + QStringLiteral("/output/import/") + Name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << Name.toStdString();
    return f.readAll();
}

class TextImport : public ImportFixture {
public:
    TDBGridEh* ThreeStrings(std::initializer_list<std::vector<Variant>> Rows = {})
    {
        return MakeGrid({{"A", ftString, 20}, {"B", ftString, 20}, {"C", ftString, 20}}, Rows);
    }
};

TEST_F(TextImport, FieldsGoToTheColumnsInTurnAnEmptyOneIncluded)
{
    const std::vector<Variant> row = {Variant(QStringLiteral("x")), Variant(QStringLiteral("y")), Variant(QStringLiteral("z"))};
    TDBGridEh* grid = ThreeStrings({row});
    Import(MakeImporter<TDBGridEhImportAsText>, grid, Bytes("a\t\tb\r\n\0"));
    EXPECT_EQ(Lines(Dump(Table(grid))), "String a | String  | String b");

    TDBGridEh* wide = ThreeStrings({row});
    Import(MakeImporter<TDBGridEhImportAsUnicodeText>, wide, Utf16(QStringLiteral("д\tе\r\n")) + QByteArray(2, '\0'));
    EXPECT_EQ(Lines(Dump(Table(wide))), "String д | String е | String z");
}

TEST_F(TextImport, AShortLineLeavesTheRestAndALongOneDropsItsExtraFields)
{
    TDBGridEh* grid = ThreeStrings({{Variant(QStringLiteral("x1")), Variant(QStringLiteral("y1")), Variant(QStringLiteral("z1"))},
                                    {Variant(QStringLiteral("x2")), Variant(QStringLiteral("y2")), Variant(QStringLiteral("z2"))}});
    grid->SetAllowedOperations(grid->AllowedOperations().Exclude(alopAppendEh));
    Import(MakeImporter<TDBGridEhImportAsText>, grid, Bytes("a\r\nb\tc\td\te\tf\r\ng\0"));
    EXPECT_EQ(Lines(Dump(Table(grid))), "String a | String y1 | String z1\nString b | String c | String d");
}

// A read-only column or field keeps its value; the fields beside it take theirs.
TEST_F(TextImport, ReadOnlyColumnsAndFieldsKeepTheirValues)
{
    TDBGridEh* grid = MakeGrid({{"A", ftInteger}, {"B", ftInteger}, {"C", ftInteger}}, {{Variant(7), Variant(8), Variant(9)}});
    grid->Columns()->Items(0)->SetReadOnly(true);
    Table(grid)->FieldByName(QStringLiteral("C"))->SetReadOnly(true);
    Import(MakeImporter<TDBGridEhImportAsText>, grid, Bytes("1\t2\t3\0"));
    EXPECT_EQ(Lines(Dump(Table(grid))), "Integer 7 | Integer 2 | Integer 9");
}

TEST_F(TextImport, ThreeLinesOnOneRecordOverwriteItAndAppendTwo)
{
    TDBGridEh* grid = MakeGrid({{"Code", ftInteger}}, {{Variant(9)}});
    Import(MakeImporter<TDBGridEhImportAsText>, grid, Bytes("1\r\n2\r\n3\r\n\0"));
    EXPECT_EQ(Lines(Dump(Table(grid))), "Integer 1\nInteger 2\nInteger 3");
}

// The text ends with its zero or with the stream: the last character is kept either way, and
// lines may end with LF alone, as programs on this system write them.
TEST_F(TextImport, TheStreamsEndEndsTheTextAndLfEndsALine)
{
    for (const QByteArray& text : {QByteArray("12\n34\n56"), QByteArray("12\r\n34\n56\n"),
                                   Bytes("12\n34\r\n56\0garbage")}) {
        TDBGridEh* grid = MakeGrid({{"Code", ftInteger}});
        Import(MakeImporter<TDBGridEhImportAsText>, grid, text);
        EXPECT_EQ(Lines(Dump(Table(grid))), "Integer 12\nInteger 34\nInteger 56") << text.toStdString();
    }
    TDBGridEh* wide = MakeGrid({{"Code", ftInteger}});
    Import(MakeImporter<TDBGridEhImportAsUnicodeText>, wide, Utf16(QStringLiteral("7\n8")));
    EXPECT_EQ(Lines(Dump(Table(wide))), "Integer 7\nInteger 8");
}

// Files of a spreadsheet program's CSV export with TAB as the separator: LF line ends and no
// terminating zero, text cells in quotes (with inner quotes doubled and a line break inside one),
// the UTF-16 one starting with a byte-order mark. Made from ledger.fods by LibreOffice's "Text -
// txt - csv (StarCalc)" filter with the options 9,34,34,1 (Windows-1251) and 9,34,65535,1
// (UTF-16). Read into text columns they give their fields as the text has them, as any text is
// read: the quotes stay, and the line break inside a cell ends its record.
TEST_F(TextImport, ASpreadsheetProgramsExportReadsAsItsTextStands)
{
    const char* expected = "String 1 | String \"ООО Альфа\" | String 1234,50 | String 01.04.2020\n"
                           "String 2 | String \"ИП Ёлкин\" | String  | String 30.04.2020\n"
                           "String 3 | String  | String -0,25 | String \n"
                           "String 4 | String \"ООО \"\"Ромашка\"\"\" | String 0,00 | String \n"
                           "String 5 | String \"Москва, | Null | Null\n"
                           "String ул. Тверская\" | String 1000000,00 | String 31.12.2020 | Null";
    struct Case {
        const char* File;
        TDBGridEhImportClass Class;
    };
    for (const Case& c : {Case{"ledger_tab_cp1251.csv", MakeImporter<TDBGridEhImportAsText>},
                          Case{"ledger_tab_utf16.csv", MakeImporter<TDBGridEhImportAsUnicodeText>}}) {
        TDBGridEh* grid = MakeGrid({{"Code", ftString, 40}, {"Name", ftString, 40}, {"Sum", ftString, 40}, {"Date", ftString, 40}});
        Import(c.Class, grid, Fixture(QString::fromLatin1(c.File)));
        EXPECT_EQ(Lines(Dump(Table(grid))), expected) << c.File;
    }
}

// What the copy writes as text reads back as it was copied, in either text format: a value is its
// text as it stands, quotes and all (a value in quotes, a pair of quotes, an opening quote whose
// closing one ends a later value, on its line or a later one). The text can carry no TAB or line
// break inside a value: the value is split there, as the text says, and the records after it
// arrive all the same.
TEST_F(TextImport, TheCopysTextReadsBackAsItWasCopied)
{
    const auto s = [](const char* Text) { return Variant(QString::fromUtf8(Text)); };
    struct Pair {
        const char* What;
        TDBGridEhExportClass Export;
        TDBGridEhImportClass Import;
    };
    const Pair formats[] = {{"8-bit", MakeExporter<TDBGridEhExportAsText>, MakeImporter<TDBGridEhImportAsText>},
                            {"UTF-16", MakeExporter<TDBGridEhExportAsUnicodeText>, MakeImporter<TDBGridEhImportAsUnicodeText>}};
    for (const Pair& f : formats) {
        SCOPED_TRACE(f.What);
        TDBGridEh* source = ThreeStrings({{s("\"Ромашка\""), s("\"\""), s("a\"\"b")},
                                          {s("\"открыта"), s("x"), s("закрыта\"")},
                                          {s("\"до строки"), s("\"\"\""), s("\"")},
                                          {s("после\""), s("\" \""), s("конец")}});
        source->SetOptions(source->Options().Exclude(dgTitles));
        TDBGridEh* target = ThreeStrings();
        Import(f.Import, target, Export(f.Export, source));
        EXPECT_EQ(Lines(Dump(Table(target))), Lines(Dump(Table(source))));

        TDBGridEh* split = ThreeStrings({{s("a\tb"), s("c"), s("d")}, {s("e"), s("f\r\ng"), s("h")}, {s("i"), s("j"), s("k")}});
        split->SetOptions(split->Options().Exclude(dgTitles));
        TDBGridEh* pasted = ThreeStrings();
        Import(f.Import, pasted, Export(f.Export, split));
        EXPECT_EQ(Lines(Dump(Table(pasted))), "String a | String b | String c\nString e | String f | Null\n"
                                              "String g | String h | Null\nString i | String j | String k");
    }
}

TEST_F(TextImport, APickListColumnTakesTheKeyOfTheTextOrNothing)
{
    TDBGridEh* grid = MakeGrid({{"Kind", ftInteger}}, {{Variant(1)}, {Variant(1)}});
    TColumnEh* kind = grid->Columns()->Items(0);
    kind->PickList()->SetCommaText(QStringLiteral("Счёт-фактура,Корректировка"));
    kind->KeyList()->SetCommaText(QStringLiteral("10,20"));
    ASSERT_EQ(kind->GetBarType(), ctKeyPickList);
    Import(MakeImporter<TDBGridEhImportAsText>, grid, UnicodeToCP1251(QStringLiteral("Корректировка\r\nАкт")) + '\0');
    EXPECT_EQ(Lines(Dump(Table(grid))), "Integer 20\nNull");
}

TEST_F(TextImport, AllSkipsTheLaterQuestionsAndNoTakesBackTheRecord)
{
    for (int answer : {mrAll, mrNo}) {
        TDBGridEh* grid = MakeGrid({{"Code", ftInteger}, {"Name", ftString, 10}});
        TDialogScript script;
        script.Then(answer);
        Import(MakeImporter<TDBGridEhImportAsText>, grid, UnicodeToCP1251(QStringLiteral("1\tа\r\n1-2\tб\r\n3-4\tв\r\n2\tг")));
        EXPECT_EQ(Lines(Dump(Table(grid))),
                  answer == mrAll ? "Integer 1 | String а\nNull | String б\nNull | String в\nInteger 2 | String г"
                                  : "Integer 1 | String а");
        EXPECT_EQ(Table(grid)->State(), dsBrowse);
    }
}

// A row is pasted whole or not at all: No to an error in a row's last cell leaves the cells
// before it as they were, in a record overwritten as in one appended.
TEST_F(TextImport, NoKeepsNothingOfTheRowTheErrorStoppedIn)
{
    const std::initializer_list<TFieldSpec> fields = {{"Code", ftInteger}, {"Name", ftString, 10}, {"Sum", ftFloat}};
    TDBGridEh* source = MakeGrid({{"A", ftString, 10}, {"B", ftString, 10}, {"C", ftString, 10}},
                                 {{Variant(QStringLiteral("5")), Variant(QStringLiteral("пять")), Variant(QStringLiteral("1,5"))},
                                  {Variant(QStringLiteral("6")), Variant(QStringLiteral("шесть")), Variant(QStringLiteral("1-2"))}});
    struct Case {
        const char* What;
        TDBGridEhImportClass Class;
        QByteArray Input;
        int Rows;
    };
    const QByteArray text = UnicodeToCP1251(QStringLiteral("5\tпять\t1,5\r\n6\tшесть\t1-2\r\n")) + '\0';
    const QByteArray stream = Export(MakeExporter<TDBGridEhExportAsVCLDBIF>, source);
    const Case cases[] = {{"text over two records", MakeImporter<TDBGridEhImportAsText>, text, 2},
                          {"stream over two records", MakeImporter<TDBGridEhImportAsVCLDBIF>, stream, 2},
                          {"text over one record", MakeImporter<TDBGridEhImportAsText>, text, 1},
                          {"stream over one record", MakeImporter<TDBGridEhImportAsVCLDBIF>, stream, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TDBGridEh* grid = MakeGrid(fields, {{Variant(1), Variant(QStringLiteral("один")), Variant(1.0)}});
        if (c.Rows == 2)
            Table(grid)->AppendRecord({Variant(2), Variant(QStringLiteral("два")), Variant(2.0)});
        Table(grid)->First();
        TDialogScript script;
        script.Then(mrNo);
        Import(c.Class, grid, c.Input);
        EXPECT_EQ(Lines(Dump(Table(grid))), c.Rows == 2 ? "Integer 5 | String пять | Double 1,5\nInteger 2 | String два | Double 2"
                                                        : "Integer 5 | String пять | Double 1,5");
        EXPECT_EQ(script.Calls.size(), 1u);
        EXPECT_EQ(Table(grid)->State(), dsBrowse);
    }
}

// A pasted number reads as the same number or is refused with the question (Yes keeps the
// value the record had); no character of it is dropped on the way.
TEST_F(TextImport, APastedNumberKeepsItsValueOrIsRefused)
{
    const struct {
        const char* Text;
        const char* Row;   // the record after the paste
        size_t Questions;
    } cases[] = {
        {"1234.5", "Double 1234,5 | Integer 7", 1},   // a spreadsheet's copy under an English locale
        {"1\u00A0234,50", "Double 1234,5 | Integer 7", 1},
        {"1 234", "Double 1234 | Integer 1234", 0},
        {"-0,25 \u20BD", "Double -0,25 | Integer 7", 1},
        {"1,234.50", "Double 7 | Integer 7", 2},
        {"NaN", "Double 7 | Integer 7", 2},
        {"1.2.3", "Double 7 | Integer 7", 2},
        {"12 34", "Double 7 | Integer 7", 2},
        {"1e3", "Double 1000 | Integer 7", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TDBGridEh* grid = MakeGrid({{"Sum", ftFloat}, {"Code", ftInteger}}, {{Variant(7.0), Variant(7)}});
        TDialogScript script;
        for (size_t i = 0; i < c.Questions; ++i)
            script.Then(mrYes);
        const QString text = QString::fromUtf8(c.Text);
        Import(MakeImporter<TDBGridEhImportAsUnicodeText>, grid, Utf16(text + u'\t' + text));
        EXPECT_EQ(Lines(Dump(Table(grid))), c.Row);
        ASSERT_EQ(script.Calls.size(), c.Questions);
        for (const TDialogCall& call : script.Calls)
            EXPECT_TRUE(call.Text.startsWith(QStringLiteral("Ошибка при вставке значения:\n"))) << call.Text.toStdString();
    }
}

// A text that is not in the format changes nothing, wherever the damage is.
TEST_F(TextImport, ADamagedTextIsRefusedAndChangesNothing)
{
    struct Case {
        const char* Name;
        TDBGridEhImportClass Class;
        QByteArray Text;
        const char* Message;
    };
    const char* eight = "TDBGridEhImportAsText.CheckState: Неверный формат текста";
    const char* wide = "TDBGridEhImportAsUnicodeText.CheckState: Неверный формат текста";
    const Case cases[] = {
        {"CR without LF", MakeImporter<TDBGridEhImportAsText>, Bytes("1\t2\r\n3\t4\r\n5\r6\0"), eight},
        {"CR at the end", MakeImporter<TDBGridEhImportAsText>, QByteArray("1\t2\r"), eight},
        {"CR without LF", MakeImporter<TDBGridEhImportAsUnicodeText>, Utf16(QStringLiteral("1\t2\n3\r4")), wide},
        {"half a code unit", MakeImporter<TDBGridEhImportAsUnicodeText>, Utf16(QStringLiteral("1\t2\n3")) + 'x', wide},
        {"lone high surrogate", MakeImporter<TDBGridEhImportAsUnicodeText>, Utf16(QStringLiteral("1\t2\n")) + Bytes("\x00\xD8"), wide},
        {"lone low surrogate", MakeImporter<TDBGridEhImportAsUnicodeText>, Bytes("\x00\xDC" "3\x00"), wide},
    };
    TDBGridEh* grid = MakeGrid({{"A", ftInteger}, {"B", ftInteger}}, {{Variant(8), Variant(9)}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            Import(c.Class, grid, c.Text, true);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message().toStdString(), c.Message);
        }
        EXPECT_EQ(Lines(Dump(Table(grid))), "Integer 8 | Integer 9");
        EXPECT_EQ(Table(grid)->State(), dsBrowse);
    }
}

}  // namespace

namespace {

// A read-only grid takes nothing from a paste or a delete called on it directly, as its keys and
// menu offer neither: no value is written, no record appended, inserted or deleted, nothing asked.
TEST_F(TextImport, AReadOnlyGridTakesNoPasteAndLosesNoRecordToADelete)
{
    TDBGridEh* grid = MakeGrid({{"Code", ftInteger}}, {{Variant(7)}, {Variant(8)}, {Variant(9)}});
    grid->SetOptions(grid->Options() | TDBGridOptions{dgConfirmDelete});
    grid->SetReadOnly(true);
    TDataSet* ds = Table(grid);
    const std::string before = Lines(Dump(ds));
    TBoxCounter boxes(nullptr);   // a question would be answered OK

    // On the last record, past which the rest would be appended; from the first; and into a
    // record the program is inserting.
    ds->Last();
    Import(MakeImporter<TDBGridEhImportAsText>, grid, Bytes("1\r\n2\r\n3\r\n\0"));
    EXPECT_EQ(Lines(Dump(ds)), before);
    Import(MakeImporter<TDBGridEhImportAsText>, grid, Bytes("1\r\n2\r\n3\r\n\0"), true);
    EXPECT_EQ(Lines(Dump(ds)), before);
    ds->Insert();
    Import(MakeImporter<TDBGridEhImportAsText>, grid, Bytes("1\r\n2\r\n\0"));
    ds->Cancel();
    EXPECT_EQ(Lines(Dump(ds)), before);

    ds->SetRecNo(2);
    grid->SelectedRows()->SetCurrentRowSelected(true);
    DeleteGridSelection(grid, false);
    EXPECT_EQ(Lines(Dump(ds)), before);
    DeleteGridSelection(grid, true);
    EXPECT_EQ(Lines(Dump(ds)), before);
    EXPECT_EQ(boxes.Count, 0) << boxes.LastText.toStdString();
    EXPECT_FALSE(ds->ControlsDisabled());
}

// A paste none of whose columns can take a value writes nothing, so it appends no empty
// records either: neither on a grid whose columns are all read-only, nor from a selected
// column after which only read-only ones follow.
TEST_F(TextImport, APasteIntoReadOnlyColumnsAppendsNoEmptyRecords)
{
    TDBGridEh* grid = MakeGrid({{"A", ftInteger}, {"B", ftInteger}}, {{Variant(7), Variant(8)}});
    grid->Columns()->Items(0)->SetReadOnly(true);
    Table(grid)->FieldByName(QStringLiteral("B"))->SetReadOnly(true);
    TDataSet* ds = Table(grid);
    Import(MakeImporter<TDBGridEhImportAsText>, grid, Bytes("1\t2\r\n3\t4\r\n\0"));
    EXPECT_EQ(Lines(Dump(ds)), "Integer 7 | Integer 8");
    ds->Insert();
    Import(MakeImporter<TDBGridEhImportAsText>, grid, Bytes("1\t2\r\n3\t4\r\n\0"));
    ds->Cancel();
    EXPECT_EQ(Lines(Dump(ds)), "Integer 7 | Integer 8");

    grid->Columns()->Items(0)->SetReadOnly(false);
    grid->SetSelectedIndex(1);
    Import(MakeImporter<TDBGridEhImportAsText>, grid, Bytes("1\r\n2\r\n\0"));
    EXPECT_EQ(Lines(Dump(ds)), "Integer 7 | Integer 8");
    // From the first column the paste writes and appends as before.
    grid->SetSelectedIndex(0);
    ds->First();
    Import(MakeImporter<TDBGridEhImportAsText>, grid, Bytes("1\r\n2\r\n\0"));
    EXPECT_EQ(Lines(Dump(ds)), "Integer 1 | Integer 8\nInteger 2 | Null");
}

// Cells cleared so that the filter hides their records, the one the grid stood on among them:
// every record is written, the last as the others, and the table is left browsing.
TEST_F(TextImport, ClearedCellsThatHideTheirRecordsAreAllWritten)
{
    TDBGridEh* grid = MakeGrid({{"Code", ftInteger}}, {{Variant(7)}, {Variant(8)}, {Variant(9)}});
    grid->SetOptions(grid->Options().Exclude(dgConfirmDelete));
    TDataSet* ds = Table(grid);
    ds->SetOnFilterRecord([](TDataSet* DS, bool& Accept) { Accept = !DS->FieldByName(QStringLiteral("Code"))->IsNull(); });
    ds->SetFiltered(true);
    ds->SetRecNo(1);
    grid->Selection()->Rect()->Select(0, ds->Bookmark(), false);
    ds->SetRecNo(3);
    grid->Selection()->Rect()->Select(0, ds->Bookmark(), true);
    ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
    ds->SetRecNo(2);
    DeleteGridSelection(grid, false);
    EXPECT_EQ(ds->State(), dsBrowse);
    ds->SetFiltered(false);
    EXPECT_EQ(Lines(Dump(ds)), "Null\nNull\nNull");
}

// Without the delete operation a delete called directly keeps the records, as the grid's own
// delete action does; the cells of a rectangle still clear, which is a change, not a delete.
TEST_F(TextImport, ADeleteKeepsTheRecordsOfAGridThatAllowsNoDeleting)
{
    TDBGridEh* grid = MakeGrid({{"Code", ftInteger}}, {{Variant(7)}, {Variant(8)}, {Variant(9)}});
    grid->SetAllowedOperations(TDBGridEhAllowedOperations{alopUpdateEh});
    grid->SetOptions(grid->Options().Exclude(dgConfirmDelete));
    TDataSet* ds = Table(grid);
    ds->SetRecNo(2);
    grid->SelectedRows()->SetCurrentRowSelected(true);
    DeleteGridSelection(grid, false);
    DeleteGridSelection(grid, true);
    EXPECT_EQ(Lines(Dump(ds)), "Integer 7\nInteger 8\nInteger 9");
    grid->Selection()->Clear();
    ds->SetRecNo(2);
    grid->Selection()->Rect()->Select(0, ds->Bookmark(), false);
    ds->SetRecNo(3);
    grid->Selection()->Rect()->Select(0, ds->Bookmark(), true);
    ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
    DeleteGridSelection(grid, false);
    EXPECT_EQ(Lines(Dump(ds)), "Integer 7\nNull\nNull");
}

// An import called directly on a grid without data (none, without a data source or a dataset,
// over a closed one) or through an importer whose grid was freed is refused in Russian before
// anything is read; a paste is refused whatever the clipboard holds.
TEST_F(TextImport, AGridWithoutDataOrFreedIsRefused)
{
    auto* bare = Create<TDBGridEh>(form.get());
    bare->SetParent(form.get());
    TDBGridEh* grid = MakeGrid({{"Code", ftInteger}}, {{Variant(7)}});
    const QByteArray text = Bytes("1\r\n2\r\n\0");
    const QByteArray interchange = Export(MakeExporter<TDBGridEhExportAsVCLDBIF>, grid);
    Clipboard()->SetAsText(QStringLiteral("1"));
    const auto refused = [&](TDBGridEh* Grid, const char* Why) {
        try {
            Import(MakeImporter<TDBGridEhImportAsText>, Grid, text);
            ADD_FAILURE() << "a text import was not refused: " << Why;
        } catch (const EDBGridEhExportError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Вставка невозможна: ") + QString::fromUtf8(Why));
        }
        EXPECT_THROW(Import(MakeImporter<TDBGridEhImportAsVCLDBIF>, Grid, interchange), EDBGridEhExportError);
        EXPECT_THROW(PasteClipboardIntoGrid(Grid, true), EDBGridEhExportError);
    };
    refused(nullptr, "таблица не задана или уже закрыта.");
    refused(bare, "у таблицы нет набора данных.");
    bare->SetDataSource(Create<TDataSource>(form.get()));
    refused(bare, "у таблицы нет набора данных.");
    Table(grid)->Close();
    refused(grid, "набор данных таблицы закрыт.");
    Table(grid)->Open();
    EXPECT_EQ(Lines(Dump(Table(grid))), "Integer 7");

    TDBGridEhImportAsText importer;
    importer.SetDBGridEh(grid);
    delete grid;
    EXPECT_EQ(importer.DBGridEh(), nullptr);
    TBytesStream s(text);
    EXPECT_THROW(importer.ImportFromStream(&s, true), EDBGridEhExportError);
    EXPECT_EQ(s.Position(), 0);
    // refused before the file is looked for
    EXPECT_THROW(importer.ImportFromFile(QStringLiteral("/nonexistent/paste.txt"), true), EDBGridEhExportError);
}

}  // namespace
