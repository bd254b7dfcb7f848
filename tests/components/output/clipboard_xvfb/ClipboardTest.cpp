// The clipboard routines over the system clipboard of the X server: the formats a copy puts
// there together, the order in which a paste looks for them, deleting a selection, and the
// grid's keys that call them.
#include "ClipboardFixtures.h"
#include "../export/RtfReadBack.h"

#include "platform/vcl/Clipbrd.h"
#include "support/GroupedGrid.h"
#include "support/QStringPrint.h"

#include <functional>
#include <random>

using namespace cliptest;

namespace {

const QString kEightBit = QStringLiteral("application/x-dovrelin-cp1251-text");
const QString kInterchange = QStringLiteral("application/x-qt-windows-mime;value=\"VCLDBIF\"");

// The fixture's name hides the application's clipboard.
TClipboard* TheClipboard() { return Clipboard(); }

class Clipboard : public EditGrid {
protected:
    void SetUp() override
    {
        if (!SetUpGrid({{"Code", ftInteger}, {"Name", ftString, 20}, {"Sum", ftFloat}},
                       {{Variant(1), Variant(QStringLiteral("Альфа")), Variant(10.5)},
                        {Variant(2), Variant(QStringLiteral("Бета")), Variant(20.0)},
                        {Variant(3), Variant(QStringLiteral("Гамма")), Variant::Null()},
                        {Variant(4), Variant(QStringLiteral("Дельта")), Variant(-1.25)},
                        {Variant(5), Variant(QStringLiteral("Эпсилон")), Variant(0.0)}}))
            return;
        grid->SetOptions(grid->Options().Exclude(dgConfirmDelete));
    }
    static QByteArray Export(TDBGridEhExportClass Class, TDBGridEh* Grid, bool All)
    {
        TBytesStream s;
        ExportGridToStream(Class, Grid, &s, All);
        return s.Bytes();
    }
    void SelectRows(std::initializer_list<int> RecNos)
    {
        for (int n : RecNos) {
            Table(grid)->SetRecNo(n);
            grid->SelectedRows()->SetCurrentRowSelected(true);
        }
        Table(grid)->First();
    }
};

// All five formats replace what the clipboard held, each as its exporter writes it.
TEST_F(Clipboard, ACopyPutsEveryFormatThereTogether)
{
    auto* old = new QMimeData;
    old->setHtml(QStringLiteral("<b>old</b>"));
    SetSystemClipboard(old);
    CopyGridSelectionToClipboard(grid, true);
    const QMimeData* d = SystemClipboard();
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->hasHtml());
    EXPECT_EQ(d->data(kEightBit), Export(MakeExporter<TDBGridEhExportAsText>, grid, true) + '\0');
    const QByteArray utf16 = Export(MakeExporter<TDBGridEhExportAsUnicodeText>, grid, true);
    EXPECT_EQ(d->text(), QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData()), utf16.size() / 2));
    // CSV as other programs read it (UTF-8), neither it nor RTF with the platform's zero.
    EXPECT_EQ(d->data(QStringLiteral("text/csv")), CP1251ToUnicode(Export(MakeExporter<TDBGridEhExportAsCSV>, grid, true)).toUtf8());
    EXPECT_EQ(d->data(QStringLiteral("text/rtf")), Export(MakeExporter<TDBGridEhExportAsRTF>, grid, true));
    EXPECT_EQ(d->data(kInterchange), Export(MakeExporter<TDBGridEhExportAsVCLDBIF>, grid, true));
    EXPECT_TRUE(d->text().startsWith(QStringLiteral("Code\tName\tSum\r\n1\tАльфа\t10,5\r\n")));
    EXPECT_FALSE(Table(grid)->ControlsDisabled());
}

// The exact bytes of each format for a grid of every kind of cell the writers treat apart: a
// change to a writer shows here even when its own export changes alike.
TEST_F(Clipboard, EveryFormatKeepsItsExactBytes)
{
    TDBGridEh* typed = MakeGrid(500, {{"Code", ftInteger}, {"Name", ftString, 20}, {"Sum", ftFloat}, {"Day", ftDate}},
                                {{Variant(7), Variant(QStringLiteral("Ёж {a}\\b ★")), Variant(-2.5),
                                  Variant::FromDate(43922)},
                                 {Variant(-8), Variant(QStringLiteral("\"q\";\tx\r\nя")), Variant::Null(), Variant::Null()}});
    typed->Columns()->Clear();
    for (const char* f : {"Code", "Name", "Sum", "Day"})
        typed->Columns()->Add()->SetFieldName(QString::fromLatin1(f));
    typed->SetFooterRowCount(1);
    typed->Columns()->Items(1)->Footer()->SetValueType(fvtCount);
    typed->Columns()->Items(2)->Footer()->SetValueType(fvtSum);
    CopyGridSelectionToClipboard(typed, true);
    const QMimeData* d = SystemClipboard();
    ASSERT_TRUE(d);
    // The formats in the order a reader is offered them.
    EXPECT_EQ(d->formats().join(u' ').toStdString(),
              "application/x-dovrelin-cp1251-text text/plain text/csv text/rtf " + kInterchange.toStdString());
    EXPECT_EQ(d->data(kEightBit), QByteArray("Code\tName\tSum\tDay\r\n"
                                             "7\t\xA8\xE6 {a}\\b ?\t-2,5\t01.04.2020\r\n"
                                             "-8\t\"q\";\tx\r\n\xFF\t\t\r\n"
                                             "\t2\t-2,5\t",
                                             73) + '\0');
    EXPECT_EQ(d->text().toStdString(), "Code\tName\tSum\tDay\r\n"
                                       "7\tЁж {a}\\b ★\t-2,5\t01.04.2020\r\n"
                                       "-8\t\"q\";\tx\r\nя\t\t\r\n"
                                       "\t2\t-2,5\t");
    EXPECT_EQ(d->data(QStringLiteral("text/csv")).toStdString(), "\"Code\";\"Name\";\"Sum\";\"Day\"\r\n"
                                                                 "\"7\";\"Ёж {a}\\b ★\";\"-2,5\";\"01.04.2020\"\r\n"
                                                                 "\"-8\";\"\"\"q\"\";\tx\r\nя\";\"\";\"\"\r\n"
                                                                 "\"\";\"2\";\"-2,5\";\"\"");
    // Every row opens with the same cell edges and borders; only the shading differs.
    auto rowStart = [](const char* Shading) {
        std::string s = "\\trowd\\trgaph40\r\n";
        for (const char* right : {"1110", "3270", "4380", "6330"})
            s += std::string("\\clbrdrl\\brdrs\\brdrcf0\r\n\\clbrdrt\\brdrs\\brdrcf0\r\n\\clbrdrb\\brdrs\\brdrcf0\r\n"
                             "\\clbrdrr\\brdrs\\brdrcf0\r\n\\clcfpat") +
                 Shading + "\\clcbpat" + Shading + "\\clshdng0\\cellx" + right + "\r\n";
        return s + "{\\trrh0\r\n";
    };
    auto cell = [](const char* Align, const char* Back, const char* Text) {
        return std::string("\\pard\\intbl{\\q") + Align + "\\sb24\\sa24\\fs16\\f0\\cf0\\cb" + Back + ' ' + Text +
               "\\cell}\r\n";
    };
    const std::string rowEnd = "\\pard\\intbl\\row}\r\n";
    const std::string rtf =
        "{\\rtf0\\ansi\r\n"
        "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red212\\green208\\blue200;}\r\n"
        "{\\fonttbl\\f0\\fnil Tahoma;}\r\n" +
        rowStart("2") + cell("l", "2", "Code") + cell("l", "2", "Name") + cell("l", "2", "Sum") +
        cell("l", "2", "Day") + rowEnd + rowStart("1") + cell("r", "1", "7") +
        cell("l", "1", "\\u1025\\'3f\\u1078\\'3f \\{a\\}\\\\b \\u9733\\'3f") + cell("r", "1", "-2,5") +
        cell("l", "1", "01.04.2020") + rowEnd + rowStart("1") + cell("r", "1", "-8") +
        cell("l", "1", "\"q\";\\tab x\\line \\u1103\\'3f") + cell("r", "1", "") + cell("l", "1", "") + rowEnd +
        rowStart("1") + cell("r", "1", "") + cell("l", "1", "2") + cell("r", "1", "-2,5") + cell("l", "1", "") +
        rowEnd + "}";
    EXPECT_EQ(d->data(QStringLiteral("text/rtf")).toStdString(), rtf);
    // Titles on the button face, the rest on white, whether a reader takes the shading words
    // by their meaning or the background word alone.
    const QStringList colours = {QStringLiteral("#d4d0c8"), QStringLiteral("#ffffff")};
    QStringList painted;
    for (int cell = 0; cell < 16; ++cell)
        painted << colours[cell < 4 ? 0 : 1];
    EXPECT_EQ(rtfreadback::BackgroundWordColours(d->data(QStringLiteral("text/rtf"))), painted);
    EXPECT_EQ(rtfreadback::OurReadersColours(d->data(QStringLiteral("text/rtf"))).mid(0, 16), painted);
    // Header and four descriptors, then 7, the wide text, -2.5 and the date; -8, the 8-bit text
    // and two nulls; the end.
    EXPECT_EQ(d->data(kInterchange).toHex().toStdString(),
              "56434c4442494601" "04000000" "0100010001000100"
              "0307000000" "0714000000" "010436042000" "7b0061007d005c0062002000" "0526"
              "04000000000000" "04c0" "04000000004072e540"
              "03f8ffffff" "05090000002271223b09780d0aff" "02" "02" "00");
}

// A copy forms the cell texts once for every format, gathers what it writes and puts the UTF-16
// text on the clipboard as it is written: over random grids and selections each format must
// still be what its writer alone makes, with cell events, footers and writes past a batch.
TEST_F(Clipboard, EveryFormatIsWhatItsWriterAloneMakesOfRandomGridsAndSelections)
{
    std::mt19937 rnd(46);
    auto pick = [&](int N) { return int(rnd() % unsigned(N)); };
    const QString texts[] = {QString(),
                             QStringLiteral(""),
                             QStringLiteral("Ёж {a}\\b"),
                             QStringLiteral("★ и 𝄞"),
                             QStringLiteral("\"q\";\tx\r\nя"),
                             QStringLiteral("x\ry\nz"),
                             QStringLiteral("plain text"),
                             QStringLiteral("a") + QChar(0) + QStringLiteral("b")};
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        TDBGridEh* g = MakeGrid(500, {{"Code", ftInteger}, {"Name", ftString, 20}, {"Sum", ftFloat},
                                      {"Day", ftDate}, {"Wide", ftWideString, 20}});
        g->SetOptions(g->Options() | TDBGridOptions{dgMultiSelect});
        TDataSet* ds = Table(g);
        // Some rounds write more than one batch of every format.
        const int rows = round % 5 == 4 ? 1500 + pick(500) : pick(30);
        for (int r = 0; r < rows; ++r) {
            auto maybe = [&](Variant V) { return pick(6) == 0 ? Variant::Null() : V; };
            const QString& name = texts[size_t(pick(std::size(texts)))];
            const QString& wide = texts[size_t(pick(std::size(texts)))];
            ds->AppendRecord({maybe(Variant(pick(2001) - 1000)), name.isNull() ? Variant::Null() : Variant(name),
                              maybe(Variant((pick(4001) - 2000) * 0.25)), maybe(Variant::FromDate(40000 + pick(9000))),
                              wide.isNull() ? Variant::Null() : Variant(wide)});
        }
        if (pick(3) == 0) {
            g->SetFooterRowCount(1);
            g->Columns()->Items(1)->Footer()->SetValueType(fvtCount);
            g->Columns()->Items(2)->Footer()->SetValueType(fvtSum);
        }
        // A column event changes some texts: those cells are formed by every format.
        if (pick(3) == 0)
            g->Columns()->Items(pick(5))->SetOnGetCellParams([](TObject*, bool, TColCellParamsEh* P) {
                if (P->FText.size() % 2 == 1)
                    P->FText += QStringLiteral("!");
            });
        bool all = false;
        ds->First();
        switch (rows == 0 ? 0 : pick(5)) {
        case 0: all = true; break;
        case 1:
            for (int r = 1; r <= rows; ++r)
                if (pick(3) == 0) {
                    ds->SetRecNo(r);
                    g->SelectedRows()->SetCurrentRowSelected(true);
                }
            break;
        case 2: {
            const int top = 1 + pick(rows), bottom = top + pick(rows - top + 1);
            const int from = pick(5), to = from + pick(5 - from);
            ds->SetRecNo(top);
            g->Selection()->Rect()->Select(from, ds->Bookmark(), false);
            ds->SetRecNo(bottom);
            g->Selection()->Rect()->Select(to, ds->Bookmark(), true);
            break;
        }
        case 3:
            g->Selection()->Columns()->Select(g->Columns()->Items(pick(5)), false);
            g->Selection()->Columns()->Select(g->Columns()->Items(pick(5)), true);
            break;
        default:
            ds->SetRecNo(1 + pick(rows));
            g->SetSelectedIndex(pick(5));
            break;
        }
        CopyGridSelectionToClipboard(g, all);
        const QMimeData* d = SystemClipboard();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->data(kEightBit), Export(MakeExporter<TDBGridEhExportAsText>, g, all) + '\0');
        const QByteArray utf16 = Export(MakeExporter<TDBGridEhExportAsUnicodeText>, g, all);
        // A clipboard text ends at its first zero.
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData()), utf16.size() / 2);
        text.truncate(text.indexOf(QChar(0)) >= 0 ? text.indexOf(QChar(0)) : text.size());
        EXPECT_EQ(d->text().toStdString(), text.toStdString());
        // CSV in UTF-8, ending where the platform's block does: at its first zero; in the code
        // page it is the CSV writer's.
        QByteArray csv = Export(MakeExporter<TDBGridEhExportAsCSV>, g, all);
        csv.truncate(csv.indexOf('\0') >= 0 ? csv.indexOf('\0') : csv.size());
        EXPECT_EQ(UnicodeToCP1251(QString::fromUtf8(d->data(QStringLiteral("text/csv")))), csv);
        EXPECT_EQ(TheClipboard()->AsBuffer(CF_CSV), csv + '\0');
        EXPECT_EQ(d->data(QStringLiteral("text/rtf")), Export(MakeExporter<TDBGridEhExportAsRTF>, g, all));
        EXPECT_EQ(d->data(kInterchange), Export(MakeExporter<TDBGridEhExportAsVCLDBIF>, g, all));
        if (HasFailure())
            break;
    }
}

// Other programs read the CSV with every character of the cells; the program's own "Csv"
// format keeps its code page.
TEST_F(Clipboard, CsvKeepsTheCharactersOutsideTheCodePage)
{
    TDBGridEh* g = MakeGrid(500, {{"Name", ftWideString, 30}},
                            {{Variant(QStringLiteral("Łódź Ω 中文 €"))}, {Variant(QStringLiteral("\"𝄞\";Ё"))}});
    CopyGridSelectionToClipboard(g, true);
    const QMimeData* d = SystemClipboard();
    ASSERT_TRUE(d);
    EXPECT_EQ(QString::fromUtf8(d->data(QStringLiteral("text/csv"))),
              QStringLiteral("\"Name\"\r\n\"Łódź Ω 中文 €\"\r\n\"\"\"𝄞\"\";Ё\""));
    EXPECT_EQ(TheClipboard()->AsBuffer(CF_CSV), QByteArray("\"Name\"\r\n\"??d? ? ?? \x88\"\r\n\"\"\"?\"\";\xA8\"") + '\0');
}

// The interchange format first, then UTF-16 text, then 8-bit text; nothing when none is there.
TEST_F(Clipboard, APasteTakesTheFirstFormatPresent)
{
    TDBGridEh* target = MakeGrid(500, {{"Code", ftInteger}, {"Name", ftString, 20}});
    TDataSet* ds = Table(target);
    auto paste = [&](QMimeData* Data) {
        while (!ds->IsEmpty())
            ds->Delete();
        SetSystemClipboard(Data);
        PasteClipboardIntoGrid(target, false);
        return Dump(ds);
    };
    // A stream of 7 and "семь" beside a text that says otherwise.
    TDBGridEh* source = MakeGrid(500, {{"Code", ftInteger}, {"Name", ftString, 20}},
                                 {{Variant(7), Variant(QStringLiteral("семь"))}});
    auto* both = new QMimeData;
    both->setData(kInterchange, Export(MakeExporter<TDBGridEhExportAsVCLDBIF>, source, true));
    both->setText(QStringLiteral("1\tтекст"));
    EXPECT_EQ(paste(both).toStdString(), "Integer 7 | String семь");

    // Another program's text: LF line ends, a final line end, no zero.
    auto* text = new QMimeData;
    text->setText(QStringLiteral("8\tвосемь\n9\tдевять\n"));
    EXPECT_EQ(paste(text).toStdString(), "Integer 8 | String восемь\nInteger 9 | String девять");

    auto* eightBit = new QMimeData;
    eightBit->setData(kEightBit, UnicodeToCP1251(QStringLiteral("10\tдесять")) + '\0');
    EXPECT_EQ(paste(eightBit).toStdString(), "Integer 10 | String десять");

    auto* picture = new QMimeData;
    picture->setHtml(QStringLiteral("<i>11</i>"));
    EXPECT_EQ(paste(picture).toStdString(), "");
}

// A copy's text passed on alone (as a program that keeps only text hands it back) pastes as the
// records were, in either text format: values in quotes, quotes of one value closed in a later
// one, a pair of quotes.
TEST_F(Clipboard, ACopysTextAlonePastesWhatWasCopied)
{
    TDBGridEh* source = MakeGrid(5, {{"Name", ftString, 20}, {"Note", ftString, 20}},
                                 {{Variant(QStringLiteral("\"Ромашка\"")), Variant(QStringLiteral("\"\""))},
                                  {Variant(QStringLiteral("\"открыта")), Variant(QStringLiteral("x"))},
                                  {Variant(QStringLiteral("закрыта\"")), Variant(QStringLiteral("a\"\"b"))}});
    source->SetOptions(source->Options().Exclude(dgTitles));
    CopyGridSelectionToClipboard(source, true);
    const QMimeData* copied = SystemClipboard();
    ASSERT_TRUE(copied);
    const QString wide = copied->text();
    const QByteArray eightBit = copied->data(kEightBit);
    for (const bool utf16 : {true, false}) {
        SCOPED_TRACE(utf16 ? "UTF-16" : "8-bit");
        auto* text = new QMimeData;
        if (utf16)
            text->setText(wide);
        else
            text->setData(kEightBit, eightBit);
        SetSystemClipboard(text);
        TDBGridEh* target = MakeGrid(500, {{"Name", ftString, 20}, {"Note", ftString, 20}});
        PasteClipboardIntoGrid(target, false);
        EXPECT_EQ(Dump(Table(target)).toStdString(), Dump(Table(source)).toStdString());
    }
}

TEST_F(Clipboard, DeletingAskedOnlyWithTheOptionNamingTheCount)
{
    struct Case {
        const char* What;
        bool Confirm;
        int Answer;
        const char* Question;
        int Left;
    };
    const Case cases[] = {
        {"no option", false, 0, nullptr, 0},
        {"cancelled", true, mrCancel, "Удалить 5 выбранных записей?", 5},
        {"confirmed", true, mrOk, "Удалить 5 выбранных записей?", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TDataSet* ds = Table(grid);
        while (ds->RecordCount() < 5)
            ds->AppendRecord({Variant(ds->RecordCount() + 1), Variant(QStringLiteral("x")), Variant(1.0)});
        grid->SetOptions(c.Confirm ? grid->Options() | TDBGridOptions{dgConfirmDelete}
                                   : grid->Options().Exclude(dgConfirmDelete));
        SelectRows({1, 2, 3, 4, 5});
        TDialogScript script;
        if (c.Question)
            script.Then(c.Answer);
        DeleteGridSelection(grid, false);
        EXPECT_EQ(ds->RecordCount(), c.Left);
        ASSERT_EQ(script.Calls.size(), c.Question ? 1u : 0u);
        if (c.Question) {
            EXPECT_EQ(script.Calls[0].Text.toStdString(), c.Question);
        }
        grid->Selection()->Clear();
    }
}

TEST_F(Clipboard, EachKindOfSelectionIsDeletedItsOwnWay)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgConfirmDelete});
    TDataSet* ds = Table(grid);

    SelectRows({4});
    {
        TDialogScript script;
        script.Then(mrOk);
        DeleteGridSelection(grid, false);
        EXPECT_EQ(script.Calls.at(0).Text.toStdString(), "Delete record?");
    }
    EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);

    // Cells of Name and Sum in records 2 and 3.
    ds->SetRecNo(2);
    grid->Selection()->Rect()->Select(1, ds->Bookmark(), false);
    ds->SetRecNo(3);
    grid->Selection()->Rect()->Select(2, ds->Bookmark(), true);
    ds->SetRecNo(4);
    {
        TDialogScript script;
        script.Then(mrOk);
        DeleteGridSelection(grid, false);
        EXPECT_EQ(script.Calls.at(0).Text.toStdString(), "Очистить выделенные ячейки?");
    }
    EXPECT_EQ(ds->RecNo(), 4);
    EXPECT_EQ(Dump(ds).toStdString(), "Integer 1 | String Альфа | Double 10,5\nInteger 2 | Null | Null\n"
                                      "Integer 3 | Null | Null\nInteger 5 | String Эпсилон | Double 0");

    // A column selection clears the column in every record, unasked.
    grid->Selection()->Columns()->Select(grid->Columns()->Items(0), false);
    ASSERT_EQ(grid->Selection()->SelectionType(), gstColumns);
    DeleteGridSelection(grid, false);
    EXPECT_EQ(Dump(ds).toStdString(), "Null | String Альфа | Double 10,5\nNull | Null | Null\n"
                                      "Null | Null | Null\nNull | String Эпсилон | Double 0");

    {
        TDialogScript script;
        script.Then(mrOk);
        DeleteGridSelection(grid, true);
        EXPECT_EQ(script.Calls.at(0).Text.toStdString(), "Удалить все записи?");
    }
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_FALSE(ds->ControlsDisabled());
}

// Clearing cells that hold what the rows are filtered by (the search text, the table's filter)
// takes their records out of the rows shown: the cells are cleared and nothing is raised. «а» is
// in every name but Эпсилон's.
TEST_F(Clipboard, ClearingCellsThatTakeTheirRecordsOutOfTheFilterRaisesNothing)
{
    TDataSet* ds = Table(grid);
    TColumnEh* name = grid->Columns()->Items(1);
    const struct {
        const char* What;
        std::function<void()> Filter;
    } filters[] = {
        {"the search text", [&] { grid->SearchPanelApplyFilter(QStringLiteral("а")); }},
        {"the table's filter",
         [&] {
             ds->SetOnFilterRecord([](TDataSet* DS, bool& Accept) {
                 Accept = DS->FieldByName(QStringLiteral("Name"))->AsString().contains(u'а');
             });
             ds->SetFiltered(true);
         }},
    };
    const struct {
        const char* What;
        std::function<void()> Select;
        const char* Left;   // the names of the five records afterwards
    } selections[] = {
        {"a block of records 2 and 3",
         [&] {
             ds->SetRecNo(2);
             grid->Selection()->Rect()->Select(1, ds->Bookmark(), false);
             ds->SetRecNo(3);
             grid->Selection()->Rect()->Select(2, ds->Bookmark(), true);
         },
         "Альфа|||Дельта|Эпсилон"},
        {"the column", [&] { grid->Selection()->Columns()->Select(name, false); }, "||||Эпсилон"},
    };
    for (const auto& f : filters)
        for (const auto& c : selections) {
            SCOPED_TRACE(std::string(f.What) + ", " + c.What);
            ds->SetFiltered(false);
            ds->SetOnFilterRecord(nullptr);
            ds->First();
            for (const char* n : {"Альфа", "Бета", "Гамма", "Дельта", "Эпсилон"}) {
                ds->Edit();
                ds->FieldByName(QStringLiteral("Name"))->SetAsString(QString::fromUtf8(n));
                ds->FieldByName(QStringLiteral("Sum"))->SetAsFloat(1);
                ds->Next();
            }
            f.Filter();
            ASSERT_EQ(ds->RecordCount(), 4);
            c.Select();
            EXPECT_NO_THROW(DeleteGridSelection(grid, false));
            EXPECT_FALSE(ds->ControlsDisabled());
            EXPECT_EQ(ds->State(), dsBrowse);
            grid->Selection()->Clear();
            grid->SearchPanelCancelFilter();
            ds->SetFiltered(false);
            QStringList names;
            for (ds->First(); !ds->Eof(); ds->Next())
                names << ds->FieldByName(QStringLiteral("Name"))->AsString();
            EXPECT_EQ(names.join(u'|').toStdString(), c.Left);
        }
}

// A block over a detail tree grouped by kind: the node of kind B is shown only to reach the
// record of kind A below it, and its row comes after that record's; it is cleared all the same,
// though it leaves the view once the record below it does.
TEST_F(Clipboard, ABlockClearsATreeNodeShownOnlyToReachTheRecordsBelowIt)
{
    TMemTableEh* kinds = MakeTypedTable(form.get(), {{"Kind", ftString, 5}}, {{Variant(QStringLiteral("A"))}, {Variant(QStringLiteral("B"))}});
    auto* kindsSource = Create<TDataSource>(form.get());
    kindsSource->SetDataSet(kinds);
    TMemTableEh* tree = MakeTypedTable(form.get(), {{"Code", ftInteger}, {"Parent", ftInteger}, {"Kind", ftString, 5}},
                                       {{Variant(1), Variant::Null(), Variant(QStringLiteral("A"))},
                                        {Variant(2), Variant(1), Variant(QStringLiteral("B"))},
                                        {Variant(3), Variant(2), Variant(QStringLiteral("A"))}});
    tree->TreeList()->SetKeyFieldName(QStringLiteral("Code"));
    tree->TreeList()->SetRefParentFieldName(QStringLiteral("Parent"));
    tree->TreeList()->SetDefaultNodeExpanded(true);
    tree->TreeList()->SetActive(true);
    tree->SetMasterFields(QStringLiteral("Kind"));
    tree->SetDetailFields(QStringLiteral("Kind"));
    tree->SetMasterSource(kindsSource);
    grid->DataSource()->SetDataSet(tree);
    TColumnEh* kind = grid->FindFieldColumn(QStringLiteral("Kind"));
    ASSERT_NE(kind, nullptr);
    GroupRowsBy(grid, kind);
    WaitEvents(20);
    ASSERT_EQ(tree->RecordCount(), 3);

    TDBGridEhSelectionRect* rect = grid->Selection()->Rect();
    rect->Select(kind->Index(), BookmarkWhere(tree, QStringLiteral("Code"), Variant(1)), false);
    rect->Select(kind->Index(), BookmarkWhere(tree, QStringLiteral("Code"), Variant(2)), true);
    ASSERT_EQ(rect->ShownRecords().size(), 3u);
    DeleteGridSelection(grid, false);

    tree->SetMasterSource(nullptr);
    QStringList left;
    for (tree->First(); !tree->Eof(); tree->Next())
        left << tree->FieldByName(QStringLiteral("Code"))->AsString() + u'=' + tree->FieldByName(QStringLiteral("Kind"))->AsString();
    EXPECT_EQ(left.join(u' '), QStringLiteral("1= 2= 3="));
}

// A record in edit whose post fails: a copy, and an export, writes nothing and says that it was
// not made and why; the clipboard keeps what it held.
TEST_F(Clipboard, AnEditThatCannotBePostedStopsTheOutputAndSaysSo)
{
    TDataSet* ds = Table(grid);
    ds->FieldByName(QStringLiteral("Name"))->SetRequired(true);
    ds->First();
    ds->Edit();
    ds->FieldByName(QStringLiteral("Name"))->Clear();
    QString why;
    try {
        ds->Post();
    } catch (const Exception& e) {
        why = e.Message();
    }
    ASSERT_FALSE(why.isEmpty());
    ASSERT_EQ(ds->State(), dsEdit);
    auto* marker = new QMimeData;
    marker->setText(QStringLiteral("marker"));
    SetSystemClipboard(marker);
    struct Case {
        const char* NotMade;
        std::function<void()> Output;
    };
    TBytesStream written;
    const Case cases[] = {{"Копирование не выполнено", [&] { CopyGridSelectionToClipboard(grid, true); }},
                          {"Выгрузка не выполнена",
                           [&] { ExportGridToStream(MakeExporter<TDBGridEhExportAsCSV>, grid, &written, true); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.NotMade);
        QString told;
        try {
            c.Output();
        } catch (const EDBGridEhExportError& e) {
            told = e.Message();
        }
        why[0] = why.at(0).toLower();
        EXPECT_EQ(told, QString::fromUtf8(c.NotMade) + QStringLiteral(": ") + why);
    }
    EXPECT_EQ(SystemClipboard()->text().toStdString(), "marker");
    EXPECT_EQ(written.Size(), 0);
    EXPECT_FALSE(ds->ControlsDisabled());
}

// The keys do their work only with the edit action allowed.
TEST_F(Clipboard, TheEditActionKeysFollowTheGridsEditActions)
{
    ShowFocused(grid);
    TDataSet* ds = Table(grid);
    struct Case {
        const char* What;
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        TGridEditActionEh Action;
    };
    const Case copies[] = {{"Ctrl+C", Qt::Key_C, Qt::ControlModifier, geaCopyEh},
                           {"Ctrl+Insert", Qt::Key_Insert, Qt::ControlModifier, geaCopyEh}};
    for (const Case& c : copies) {
        SCOPED_TRACE(c.What);
        for (bool allowed : {false, true}) {
            auto* marker = new QMimeData;
            marker->setText(QStringLiteral("marker"));
            SetSystemClipboard(marker);
            grid->SetEditActions(allowed ? TGridEditActionsEh{c.Action} : TGridEditActionsEh{});
            ds->SetRecNo(2);
            Key(c.Key, c.Mods);
            // Without a selection the current cell goes.
            EXPECT_EQ(SystemClipboard()->text().toStdString(), allowed ? "2" : "marker");
        }
    }

    const Case pastes[] = {{"Ctrl+V", Qt::Key_V, Qt::ControlModifier, geaPasteEh},
                           {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier, geaPasteEh}};
    for (const Case& c : pastes) {
        SCOPED_TRACE(c.What);
        for (bool allowed : {false, true}) {
            auto* text = new QMimeData;
            text->setText(QStringLiteral("42"));
            SetSystemClipboard(text);
            grid->SetEditActions(allowed ? TGridEditActionsEh{c.Action} : TGridEditActionsEh{});
            ds->SetRecNo(5);
            grid->SetSelectedIndex(0);
            Key(c.Key, c.Mods);
            ds->SetRecNo(5);
            EXPECT_EQ(ds->FieldByName(QStringLiteral("Code"))->AsInteger(), allowed ? 42 : 5);
            ds->Edit();
            ds->FieldByName(QStringLiteral("Code"))->SetAsInteger(5);
            ds->Post();
        }
    }

    // A read-only grid takes no paste even with the action allowed.
    grid->SetEditActions(AllEditActions);
    grid->SetReadOnly(true);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Code"))->AsInteger(), 5);
    grid->SetReadOnly(false);

    const Case cuts[] = {{"Ctrl+X", Qt::Key_X, Qt::ControlModifier, geaCutEh},
                         {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier, geaCutEh}};
    for (const Case& c : cuts) {
        SCOPED_TRACE(c.What);
        grid->SetEditActions(TGridEditActionsEh{c.Action});
        const int before = ds->RecordCount();
        SelectRows({1});
        Key(c.Key, c.Mods);
        EXPECT_EQ(ds->RecordCount(), before - 1);
        EXPECT_TRUE(SystemClipboard()->hasFormat(kInterchange));
    }

    // Ctrl+Delete deletes the selection with the action allowed; without it, the rows the
    // grid's own delete takes.
    grid->SetEditActions(TGridEditActionsEh{geaDeleteEh});
    ds->First();
    grid->Selection()->Columns()->Select(grid->Columns()->Items(1), false);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("Name"))->IsNull());

    grid->SetEditActions(TGridEditActionsEh{geaSelectAllEh, geaCopyEh});
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid->Selection()->SelectionType(), gstAll);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(SystemClipboard()->text().count(QStringLiteral("\r\n")), 3);
}

// The entry points a menu calls: each action is offered when the keys would run it, and runs
// only then.
TEST_F(Clipboard, EditActionsAreOfferedAndRunOnlyWhenPossibleAndAllowed)
{
    auto* text = new QMimeData;
    text->setText(QStringLiteral("42"));
    SetSystemClipboard(text);
    TDataSet* ds = Table(grid);
    const TGridEditActionEh all[] = {geaCutEh, geaCopyEh, geaPasteEh, geaDeleteEh, geaSelectAllEh};
    auto offered = [&] {
        std::string s;
        for (TGridEditActionEh a : all)
            s += grid->EditActionEnabled(a) ? '+' : '-';
        return s;
    };
    // In the order cut, copy, paste, delete, select all.
    EXPECT_EQ(offered(), "-++-+") << "without a selection nothing is deleted";
    SelectRows({2});
    EXPECT_EQ(offered(), "+++++");
    grid->SetEditActions(TGridEditActionsEh{geaCopyEh, geaSelectAllEh});
    EXPECT_EQ(offered(), "-+--+");
    grid->SetEditActions(AllEditActions);
    grid->SetReadOnly(true);
    EXPECT_EQ(offered(), "-+--+");
    grid->SetReadOnly(false);
    grid->SetAllowedOperations(grid->AllowedOperations().Exclude(alopDeleteEh));
    EXPECT_EQ(offered(), "-++-+") << "rows are not deleted without the operation";
    grid->SetAllowedOperations(grid->AllowedOperations().Include(alopDeleteEh));

    // One not offered does nothing.
    grid->SetEditActions(TGridEditActionsEh{geaCopyEh});
    EXPECT_FALSE(grid->ExecuteEditAction(geaDeleteEh));
    EXPECT_EQ(ds->RecordCount(), 5);
    EXPECT_TRUE(grid->ExecuteEditAction(geaCopyEh));
    EXPECT_TRUE(SystemClipboard()->text().endsWith(QStringLiteral("2\tБета\t20")));

    grid->SetEditActions(AllEditActions);
    EXPECT_TRUE(grid->ExecuteEditAction(geaDeleteEh));
    EXPECT_EQ(ds->RecordCount(), 4);
    EXPECT_TRUE(grid->ExecuteEditAction(geaSelectAllEh));
    EXPECT_EQ(grid->Selection()->SelectionType(), gstAll);
}

}  // namespace
