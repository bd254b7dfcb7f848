// The export walk and its writers, read back by outside readers: CSV by Python's csv module,
// worksheets by xlrd; text by its exact bytes.
#include "ReadBack.h"
#include "components/output/DBGridEhImpExp.h"
#include "platform/rtl/Guards.h"
#include "support/ArrayDataSet.h"
#include "support/DBGridFixtures.h"
#include "support/GroupedGrid.h"
#include "support/FileSizeLimit.h"
#include "support/QStringPrint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <unistd.h>

using namespace testsupport;
using namespace readback;

namespace {

// Takes the first Limit bytes and then no more, as a full device does.
class TShortStream : public TBytesStream {
public:
    explicit TShortStream(int64_t Limit) : FLimit(Limit) {}
    int64_t Write(const void* Buf, int64_t Count) override
    {
        const int64_t n = std::min(Count, std::max<int64_t>(0, FLimit - Size()));
        return n > 0 ? TBytesStream::Write(Buf, n) : 0;
    }

private:
    int64_t FLimit;
};

struct WriterCase {
    const char* Name;
    TDBGridEhExportClass Class;
};
const WriterCase kWriters[] = {
    {"text", MakeExporter<TDBGridEhExportAsText>},
    {"unicode text", MakeExporter<TDBGridEhExportAsUnicodeText>},
    {"csv", MakeExporter<TDBGridEhExportAsCSV>},
    {"xls", MakeExporter<TDBGridEhExportAsXLS>},
};

// Columns Code, Name, Sum of the three rows; a sum footer on Sum and a count footer on Name.
class ExportFixture : public DBGridOverMemTable {
public:
    QTemporaryDir dir;

    void SetUp() override
    {
        DBGridOverMemTable::SetUp();
        grid->Columns()->Clear();
        for (const char* f : {"Code", "Name", "Sum"})
            grid->Columns()->Add()->SetFieldName(QString::fromLatin1(f));
        grid->SetFooterRowCount(1);
        grid->Columns()->Items(1)->Footer()->SetValueType(fvtCount);
        grid->Columns()->Items(2)->Footer()->SetValueType(fvtSum);
    }
    QByteArray ToBytes(TDBGridEhExportClass cls, bool all = true)
    {
        TBytesStream s;
        ExportGridToStream(cls, grid, &s, all);
        return s.Bytes();
    }
    QString Path(const QString& name) { return dir.filePath(name); }
    QByteArray FileBytes(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

TEST_F(ExportFixture, TextHasTitleRecordsAndFooterSeparatedWithoutATrailingLineEnd)
{
    const QByteArray expected = UnicodeToCP1251(QStringLiteral(
        "Code\tName\tSum\r\n1\tАльфа\t10,5\r\n2\tБета\t20\r\n3\tГамма\t\r\n\t3\t30,5"));
    EXPECT_EQ(ToBytes(MakeExporter<TDBGridEhExportAsText>), expected);

    grid->SetOptions(grid->Options().Exclude(dgTitles));
    EXPECT_TRUE(ToBytes(MakeExporter<TDBGridEhExportAsText>).startsWith("1\t"));

    const QByteArray utf16 = ToBytes(MakeExporter<TDBGridEhExportAsUnicodeText>);
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData()), utf16.size() / 2);
    EXPECT_EQ(text, QStringLiteral("1\tАльфа\t10,5\r\n2\tБета\t20\r\n3\tГамма\t\r\n\t3\t30,5"));
}

TEST_F(ExportFixture, TextCarriesNumbersInTheirEditFormWhereTheGridPrefersIt)
{
    auto* sum = dynamic_cast<TNumericField*>(table->FieldByName(QStringLiteral("Sum")));
    ASSERT_NE(sum, nullptr);
    sum->SetDisplayFormat(QStringLiteral("0.00 р"));
    sum->SetEditFormat(QStringLiteral("0.###"));
    TDBGridEhCenter center;
    grid->SetCenter(&center);
    auto detach = Finally([this] { grid->SetCenter(nullptr); });

    // By default the text shows what the grid shows.
    EXPECT_EQ(ToBytes(MakeExporter<TDBGridEhExportAsText>),
              UnicodeToCP1251(QStringLiteral(
                  "Code\tName\tSum\r\n1\tАльфа\t10,50 р\r\n2\tБета\t20,00 р\r\n3\tГамма\t\r\n\t3\t30,50 р")));

    center.PreferEditFormatForNumberFields = true;
    // Numbers of the records in their edit form, in both text writers; texts and footers as shown.
    const QString edit = QStringLiteral("Code\tName\tSum\r\n1\tАльфа\t10,5\r\n2\tБета\t20\r\n3\tГамма\t\r\n\t3\t30,50 р");
    EXPECT_EQ(ToBytes(MakeExporter<TDBGridEhExportAsText>), UnicodeToCP1251(edit));
    const QByteArray utf16 = ToBytes(MakeExporter<TDBGridEhExportAsUnicodeText>);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData()), utf16.size() / 2), edit);
    // The CSV writer keeps the shown text.
    EXPECT_TRUE(ToBytes(MakeExporter<TDBGridEhExportAsCSV>).contains(UnicodeToCP1251(QStringLiteral("\"10,50 р\""))));
}

TEST_F(ExportFixture, CsvCellsWithQuotesSeparatorsLineBreaksAndLeadingZerosReadBackWhole)
{
    table->Last();
    table->Edit();
    table->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("ООО \"Ромашка\";\nфилиал"));
    table->Post();
    AddDBGridRow(table, 4, QStringLiteral("007"), Variant::Null(), QStringLiteral(""));
    AddDBGridRow(table, 5, QString(), Variant(0.25), QStringLiteral(""));
    const QString path = Path(QStringLiteral("Камеральный контроль 01.04.2020 - 30.04.2020.csv"));
    ExportGridToFile(MakeExporter<TDBGridEhExportAsCSV>, grid, path, true);

    const std::vector<QStringList> rows = ReadCsv(path);
    const std::vector<QStringList> expected = {
        {"Code", "Name", "Sum"},
        {"1", "Альфа", "10,5"},
        {"2", "Бета", "20"},
        {"3", "ООО \"Ромашка\";\nфилиал", ""},
        {"4", "007", ""},
        {"5", "", "0,25"},
        {"", "5", "30,75"},
    };
    EXPECT_EQ(rows, expected);
    // Every cell quoted, an empty one too.
    EXPECT_TRUE(FileBytes(path).endsWith("\r\n\"\";\"5\";\"30,75\""));
}

TEST_F(ExportFixture, FooterTotalsCountTheExportedRecordsExactly)
{
    table->First();
    for (double v : {0.1, 0.2}) {
        table->Edit();
        table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(v);
        table->Post();
        table->Next();
    }
    // A footer over a field the dataset lacks totals nothing, neither sum nor count.
    grid->Columns()->Items(0)->Footer()->SetValueType(fvtSum);
    grid->Columns()->Items(0)->Footer()->SetFieldName(QStringLiteral("NoSuchField"));
    TDBGridEhExportAsText exporter;
    exporter.SetDBGridEh(grid);
    TBytesStream s;
    exporter.ExportToStream(&s, true);
    EXPECT_EQ(exporter.FooterValue(0, 2), Currency::FromRaw(3000));  // 0.1 + 0.2 + null
    EXPECT_EQ(exporter.FooterValue(0, 1), Currency::FromInt(3));     // nulls are counted
    EXPECT_EQ(exporter.FooterValue(0, 0), Currency());
    EXPECT_TRUE(s.Bytes().endsWith(UnicodeToCP1251(QStringLiteral("\r\n\t3\t0,3"))));
}

TEST_F(ExportFixture, TheGridKeepsItsRecordAndAnErrorStillRestoresIt)
{
    table->RecNo();
    table->First();
    table->Next();
    ToBytes(MakeExporter<TDBGridEhExportAsCSV>);
    EXPECT_EQ(table->FieldByName(QStringLiteral("Code"))->AsInteger(), 2);
    EXPECT_FALSE(table->ControlsDisabled());

    grid->OnGetCellParams = [](TObject*, TColumnEh* c, TFont*, TColor&, TGridDrawState) {
        if (c->FieldName() == QStringLiteral("Sum") && c->Field()->IsNull())
            throw Exception(QStringLiteral("boom"));
    };
    EXPECT_THROW(ToBytes(MakeExporter<TDBGridEhExportAsCSV>), Exception);
    EXPECT_EQ(table->FieldByName(QStringLiteral("Code"))->AsInteger(), 2);
    EXPECT_FALSE(table->ControlsDisabled());
}

// Texts and CSV go out in cp1251 byte for byte as the code page table gives them: Ё, ё, the
// euro, the numero sign, a character it lacks, one outside the basic plane, a long text.
TEST_F(ExportFixture, EveryCharacterIsWrittenAsTheCodePageGivesIt)
{
    const QString odd = QStringLiteral("Ёлка ёж € № \"кавычки\" 中 ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral(" ÿ")
        + QString(3000, u'Щ');
    table->First();
    table->Edit();
    table->FieldByName(QStringLiteral("Name"))->SetAsString(odd);
    table->Post();
    grid->SetSelectedIndex(1);
    EXPECT_EQ(ToBytes(MakeExporter<TDBGridEhExportAsText>, false), UnicodeToCP1251(odd));
    QString quoted = odd;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    EXPECT_EQ(ToBytes(MakeExporter<TDBGridEhExportAsCSV>, false), UnicodeToCP1251(u'"' + quoted + u'"'));
}

TEST_F(ExportFixture, WithoutASelectionOnlyTheCurrentCellIsWritten)
{
    table->First();
    table->Next();
    grid->SetSelectedIndex(1);
    EXPECT_EQ(ToBytes(MakeExporter<TDBGridEhExportAsText>, false), UnicodeToCP1251(QStringLiteral("Бета")));
}

// Group after group, each in the table's sort, closed groups too: the rows stand in the file
// as the grid shows them, whatever the table's own order, by every writer.
TEST_F(ExportFixture, AGroupedGridWritesItsRecordsInTheOrderShownAndTotalsThemAlone)
{
    TColumnEh* kind = grid->Columns()->Add();
    kind->SetFieldName(QStringLiteral("Kind"));
    auto* level = static_cast<TDBGridEhDataGroupLevelEh*>(grid->DataGrouping()->GroupLevels()->Add());
    level->SetColumn(kind);
    TGridDataGroupFooterEh* footer = grid->DataGrouping()->Footers()->Add();
    footer->SetVisible(true);
    grid->DataGrouping()->SetDefaultStateExpanded(true);
    grid->DataGrouping()->SetActive(true);
    footer->ColumnItems()->Items(2)->SetValueType(gfvSumEh);
    PumpDBGrid();
    ASSERT_GT(grid->RowCount() - grid->TopDataOffset(), 3);  // group rows are on screen

    // The grid's own footer only: the group footers stay on the screen. Group A holds 1 and 3,
    // with Бета of group B between them in the table.
    EXPECT_EQ(ToBytes(MakeExporter<TDBGridEhExportAsText>),
              UnicodeToCP1251(QStringLiteral("Code\tName\tSum\tKind\r\n1\tАльфа\t10,5\tA\r\n3\tГамма\t\tA\r\n"
                                             "2\tБета\t20\tB\r\n\t3\t30,5\t")));

    // A block over the two records of group A, side by side on screen: those two, totalled alone.
    grid->Selection()->Rect()->Select(1, BookmarkWhere(table, QStringLiteral("Code"), Variant(1)), false);
    grid->Selection()->Rect()->Select(2, BookmarkWhere(table, QStringLiteral("Code"), Variant(3)), true);
    EXPECT_EQ(ToBytes(MakeExporter<TDBGridEhExportAsText>, false),
              UnicodeToCP1251(QStringLiteral("Name\tSum\r\nАльфа\t10,5\r\nГамма\t\r\n2\t10,5")));
    grid->Selection()->Clear();

    // Sorted by Code descending, as a title click sorts: the table runs 3, 2, 1; the grid and
    // the file show group A's 3 and 1, then B's 2, group A closed or not.
    table->SortByFields(QStringLiteral("Code DESC"));
    PumpDBGrid();
    grid->DataGrouping()->GroupDataTree()->GetFirstNodeAtLevel(1)->SetExpanded(false);
    PumpDBGrid();
    EXPECT_EQ(ToBytes(MakeExporter<TDBGridEhExportAsText>),
              UnicodeToCP1251(QStringLiteral("Code\tName\tSum\tKind\r\n3\tГамма\t\tA\r\n1\tАльфа\t10,5\tA\r\n"
                                             "2\tБета\t20\tB\r\n\t3\t30,5\t")));

    DOV_SKIP_WITHOUT_XLRD();
    const Sheet sheet = ReadWorksheet(ToBytes(MakeExporter<TDBGridEhExportAsXLS>), Path(QStringLiteral("g.xls")));
    ASSERT_EQ(sheet.Rows, 5u);
    EXPECT_EQ(sheet.At(1, 0), Cell(3.0));
    EXPECT_EQ(sheet.At(2, 0), Cell(1.0));
    EXPECT_EQ(sheet.At(3, 0), Cell(2.0));
    EXPECT_EQ(sheet.At(4, 2), Cell(30.5));
    EXPECT_EQ(sheet.At(4, 1), Cell(3.0));
}

// A record left in edit that its post hides (a tick under a filter of unticked rows): the export
// posts it first and writes the groups' records and the totals of what is shown after the post.
TEST_F(ExportFixture, AnEditThatItsPostHidesIsPostedBeforeTheRowsAndTotalsAreTaken)
{
    TColumnEh* kind = grid->Columns()->Add();
    kind->SetFieldName(QStringLiteral("Kind"));
    GroupRowsBy(grid, kind);
    table->SetFilter(QStringLiteral("Code < 100"));
    table->SetFiltered(true);
    PumpDBGrid();
    // Альфа, first of group A, still in edit.
    ASSERT_TRUE(table->Locate(QStringLiteral("Code"), Variant(1), {}));
    table->Edit();
    table->FieldByName(QStringLiteral("Code"))->SetAsInteger(101);
    EXPECT_EQ(CP1251ToUnicode(ToBytes(MakeExporter<TDBGridEhExportAsText>)),
              QStringLiteral("Code\tName\tSum\tKind\r\n3\tГамма\t\tA\r\n2\tБета\t20\tB\r\n\t2\t20\t"));
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(table->RecordCount(), 2);
}

// On a group row, open or closed, an export gives the grid back as it was: the same row
// current, its group neither opened nor closed, the table on the same record.
TEST_F(ExportFixture, AnExportLeavesTheCurrentGroupRowAndItsGroupAsTheyWere)
{
    TColumnEh* kind = grid->Columns()->Add();
    kind->SetFieldName(QStringLiteral("Kind"));
    GroupRowsBy(grid, kind);
    PumpDBGrid();
    TGridGroupDataTreeEh* tree = grid->DataGrouping()->GroupDataTree();
    // Rows: group A, 1, 3, group B, 2.
    ASSERT_EQ(tree->FlatVisibleCount(), 5);
    TGroupDataTreeNodeEh* groupB = tree->GetFlatVisibleItem(3);
    ASSERT_EQ(groupB->NodeType(), dntDataGroupEh);
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "open group" : "closed group");
        groupB->SetExpanded(open);
        grid->SetCurGroupDataNode(groupB, true);
        PumpDBGrid();
        ASSERT_EQ(grid->CurGroupDataNode(), groupB);
        const int row = grid->Row();
        const int code = table->FieldByName(QStringLiteral("Code"))->AsInteger();
        ExportGridToFile(MakeExporter<TDBGridEhExportAsCSV>, grid, Path(QStringLiteral("g.csv")), true);
        PumpDBGrid();
        EXPECT_EQ(grid->CurGroupDataNode(), groupB);
        EXPECT_EQ(groupB->Expanded(), open);
        EXPECT_EQ(grid->Row(), row);
        EXPECT_EQ(table->FieldByName(QStringLiteral("Code"))->AsInteger(), code);
        EXPECT_FALSE(table->ControlsDisabled());
    }
}

// A writer derived from one of these is given each cell as the grid paints it: the column's
// font and the record's check box, whether a cell event runs or not.
class TCellProbe : public TDBGridEhExportAsText {
public:
    QStringList Seen;

protected:
    void WriteDataCell(TColumnEh* Column, TColCellParamsEh* Params) override
    {
        TFont* f = Params->Font();
        Seen << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(Column->FieldName(), f->GetName())
                    .arg(f->GetSize())
                    .arg(f->GetStyle().Contains(fsBold))
                    .arg(Column->Checkboxes() ? int(Params->CheckboxState()) : -1);
        TDBGridEhExportAsText::WriteDataCell(Column, Params);
    }
};

TEST_F(ExportFixture, AWriterOfItsOwnIsGivenEachCellsFontAndCheckBoxAsTheGridPaintsThem)
{
    auto* typed = Create<TMemTableEh>(form.get());
    typed->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
    typed->FieldDefs()->Add(QStringLiteral("Done"), ftBoolean);
    typed->CreateDataSet();
    typed->AppendRecord({Variant(QStringLiteral("Альфа")), Variant(true)});
    typed->AppendRecord({Variant(QStringLiteral("Бета")), Variant(false)});
    typed->First();
    grid->SetFooterRowCount(0);
    grid->Columns()->Clear();
    Bind(typed);
    for (const char* f : {"Name", "Done"}) {
        TColumnEh* c = grid->Columns()->Add();
        c->SetFieldName(QString::fromLatin1(f));
        c->Font()->SetName(QStringLiteral("DejaVu Serif"));
        c->Font()->SetSize(14);
        c->Font()->SetStyle(TFontStyles{fsBold});
    }
    ASSERT_TRUE(grid->Columns()->Items(1)->Checkboxes());
    const QStringList expected = {QStringLiteral("Name DejaVu Serif 14 1 -1"), QStringLiteral("Done DejaVu Serif 14 1 1"),
                                  QStringLiteral("Name DejaVu Serif 14 1 -1"), QStringLiteral("Done DejaVu Serif 14 1 0")};
    const struct {
        const char* Name;
        bool GridEvent, ColumnEvent;
    } events[] = {{"no event", false, false}, {"the grid's event", true, false}, {"a column's event", false, true}};
    for (const auto& e : events) {
        SCOPED_TRACE(e.Name);
        grid->OnGetCellParams = nullptr;
        if (e.GridEvent)
            grid->OnGetCellParams = [](TObject*, TColumnEh*, TFont*, TColor&, TGridDrawState) {};
        grid->Columns()->Items(0)->SetOnGetCellParams(nullptr);
        if (e.ColumnEvent)
            grid->Columns()->Items(0)->SetOnGetCellParams([](TObject*, bool, TColCellParamsEh*) {});
        TCellProbe probe;
        probe.SetDBGridEh(grid);
        TBytesStream s;
        probe.ExportToStream(&s, true);
        EXPECT_EQ(probe.Seen, expected);
    }
}

// A grid with nothing to write, or freed under its exporter, is refused with an error that says
// so; nothing is written and no file is made.
TEST_F(ExportFixture, AGridWithoutDataOrFreedIsRefused)
{
    auto* bare = Create<TDBGridEh>(form.get());
    bare->SetParent(form.get());
    TBytesStream s;
    EXPECT_THROW(ExportGridToStream(MakeExporter<TDBGridEhExportAsCSV>, bare, &s, true), EDBGridEhExportError);
    bare->SetDataSource(Create<TDataSource>(form.get()));
    EXPECT_THROW(ExportGridToStream(MakeExporter<TDBGridEhExportAsText>, bare, &s, true), EDBGridEhExportError);
    EXPECT_THROW(ExportGridToFile(MakeExporter<TDBGridEhExportAsXLS>, bare, Path(QStringLiteral("a.xls")), true),
                 EDBGridEhExportError);
    EXPECT_THROW(CopyGridSelectionToClipboard(bare, true), EDBGridEhExportError);
    table->Close();
    EXPECT_THROW(ExportGridToStream(MakeExporter<TDBGridEhExportAsText>, grid, &s, true), EDBGridEhExportError);
    table->Open();

    TDBGridEhExportAsRTF rtf;
    rtf.SetDBGridEh(bare);
    delete bare;
    EXPECT_THROW(rtf.ExportToStream(&s, true), EDBGridEhExportError);
    EXPECT_EQ(rtf.DBGridEh(), nullptr);
    EXPECT_EQ(s.Size(), 0);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// The cell events are the only readers of a cell's image index and check box; they still get
// them as the grid computes them.
TEST_F(ExportFixture, ACellEventSeesTheImageIndexAndCheckBoxOfItsCell)
{
    auto show = [](TObject*, bool, TColCellParamsEh* p) {
        p->FText = QStringLiteral("%1/%2").arg(p->FImageIndex).arg(int(p->FCheckboxState));
    };
    grid->Columns()->Items(0)->SetOnGetCellParams(show);
    grid->Columns()->Items(2)->SetOnGetCellParams(show);
    grid->SetFooterRowCount(0);
    EXPECT_EQ(ToBytes(MakeExporter<TDBGridEhExportAsText>),
              UnicodeToCP1251(QStringLiteral("Code\tName\tSum\r\n1/1\tАльфа\t10/0\r\n2/0\tБета\t20/0\r\n"
                                             "3/0\tГамма\t-1/2")));
}

// A stream that stops taking bytes (a full device) fails the export with the stream's error;
// no writer reports success over a short output, and the grid is restored.
TEST_F(ExportFixture, AStreamThatStopsTakingBytesFailsEveryWriter)
{
    table->First();
    table->Next();
    for (const WriterCase& w : kWriters) {
        SCOPED_TRACE(w.Name);
        TShortStream s(20);
        EXPECT_THROW(ExportGridToStream(w.Class, grid, &s, true), EWriteError);
        EXPECT_EQ(table->FieldByName(QStringLiteral("Code"))->AsInteger(), 2);
        EXPECT_FALSE(table->ControlsDisabled());
    }
}

// An export that fails part-way (an event raising on the third record's sum) leaves on a
// caller's stream everything written before the failure, as a writer writing cell by cell
// would; a file keeps its old text whole, as does a file whose disk fills up.
TEST_F(ExportFixture, AnExportThatFailsPartWayKeepsWhatItWroteOnAStreamAndTheOldFile)
{
    const auto failOnGamma = [](TObject*, TColumnEh* c, TFont*, TColor&, TGridDrawState) {
        if (c->FieldName() == QStringLiteral("Sum") && c->Field()->IsNull())
            throw Exception(QStringLiteral("boom"));
    };
    for (const WriterCase& w : kWriters) {
        SCOPED_TRACE(w.Name);
        grid->OnGetCellParams = nullptr;
        const QByteArray whole = ToBytes(w.Class);
        grid->OnGetCellParams = failOnGamma;
        TBytesStream s;
        EXPECT_THROW(ExportGridToStream(w.Class, grid, &s, true), Exception);
        const QByteArray kept = s.Bytes();
        EXPECT_TRUE(whole.startsWith(kept));
        // The name of the record that failed, the last cell written before its sum.
        const QByteArray gamma = w.Class == kWriters[1].Class
                                     ? QByteArray(reinterpret_cast<const char*>(u"Гамма"), 10)
                                     : UnicodeToCP1251(QStringLiteral("Гамма"));
        EXPECT_TRUE(kept.contains(gamma)) << kept.size() << " of " << whole.size();
        EXPECT_LT(kept.size(), whole.size());

        const QString path = Path(QStringLiteral("выгрузка.out"));
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        EXPECT_THROW(ExportGridToFile(w.Class, grid, path, true), Exception);
        EXPECT_EQ(FileBytes(path), QByteArray("old"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("выгрузка.out")});
    }
}

// A disk that fills up during the export: an error, the earlier file untouched, no temporary
// file left beside it.
TEST_F(ExportFixture, ADiskThatFillsUpLeavesTheEarlierFileAndNoLeftovers)
{
    table->DisableControls();
    for (int i = 4; i < 400; ++i)
        AddDBGridRow(table, i, QStringLiteral("Контрагент %1").arg(i), Variant(i * 1.5), QStringLiteral("A"));
    table->EnableControls();
    for (const WriterCase& w : kWriters) {
        SCOPED_TRACE(w.Name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Выгрузка за апрель.out"));
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        {
            TFileSizeLimit full(2048);
            EXPECT_THROW(ExportGridToFile(w.Class, grid, path, true), Exception);
        }
        EXPECT_EQ(FileBytes(path), QByteArray("old"));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("Выгрузка за апрель.out")});
        EXPECT_FALSE(table->ControlsDisabled());
    }
}

// ---------------------------------------------------------------- worksheets

// A sum footer of each number type: the grid paints and the text export writes the one total,
// fractions of floats of every width kept and 64-bit integers past 32 bits whole. The in-memory
// table keeps no 4-byte floats; another dataset does.
TEST_F(ExportFixture, SumFootersOfEveryNumberTypeAreWrittenAsTheGridPaintsThem)
{
    struct SumCase {
        const char* Name;
        TFieldType Type;
        Variant A, B;
        const char* Total;
    };
    const SumCase cases[] = {
        {"Ext", ftExtended, Variant(0.1), Variant(0.2), "0,3"},
        {"Single", ftSingle, Variant(0.25f), Variant(0.5f), "0,75"},
        {"Float", ftFloat, Variant(0.1), Variant(0.2), "0,3"},
        {"Big", ftLargeint, Variant(int64_t(3000000000)), Variant(int64_t(4000000001)), "7000000001"},
        {"Int", ftInteger, Variant(1), Variant(2), "3"},
    };
    for (bool memTable : {true, false}) {
        SCOPED_TRACE(memTable ? "in-memory table" : "another dataset");
        TDataSet* typed = nullptr;
        std::vector<const SumCase*> used;
        for (const SumCase& c : cases)
            if (!memTable || c.Type != ftSingle)
                used.push_back(&c);
        if (memTable) {
            auto* t = Create<TMemTableEh>(form.get());
            for (const SumCase* c : used)
                t->FieldDefs()->Add(QString::fromLatin1(c->Name), c->Type);
            t->CreateDataSet();
            for (bool first : {true, false}) {
                t->Append();
                for (const SumCase* c : used)
                    t->FieldByName(QString::fromLatin1(c->Name))->SetValue(first ? c->A : c->B);
                t->Post();
            }
            typed = t;
        } else {
            auto* a = Create<TArrayDataSet>(form.get());
            for (const SumCase* c : used)
                a->FieldDefs()->Add(QString::fromLatin1(c->Name), c->Type);
            for (bool first : {true, false}) {
                std::vector<Variant> row;
                for (const SumCase* c : used)
                    row.push_back(first ? c->A : c->B);
                a->AddRow(row);
            }
            a->Open();
            typed = a;
        }
        grid->SetFooterRowCount(1);
        grid->Columns()->Clear();
        Bind(typed);
        grid->SetOptions(grid->Options().Exclude(dgTitles));
        for (const SumCase* c : used) {
            TColumnEh* column = grid->Columns()->Add();
            column->SetFieldName(QString::fromLatin1(c->Name));
            column->Footer()->SetValueType(fvtSum);
        }
        grid->SumList()->SetActive(true);
        PumpDBGrid();

        const QStringList written =
            CP1251ToUnicode(ToBytes(MakeExporter<TDBGridEhExportAsText>)).split(QStringLiteral("\r\n"));
        ASSERT_EQ(written.size(), 3);
        const QStringList footer = written[2].split(u'\t');
        ASSERT_EQ(footer.size(), int(used.size()));
        for (int i = 0; i < int(used.size()); ++i) {
            SCOPED_TRACE(used[size_t(i)]->Name);
            QString painted;
            grid->GetFooterValue(0, grid->Columns()->Items(i), painted);
            EXPECT_EQ(painted, QString::fromLatin1(used[size_t(i)]->Total));
            EXPECT_EQ(footer[i], painted);
        }
    }
}

// Each field type as the worksheet holds it: whole numbers as RK (or NUMBER outside its
// range), fractions and money as NUMBER, dates, flags and 64-bit integers as the shown text.
TEST_F(ExportFixture, EachFieldTypeLandsInTheWorksheetAsItsKindOfCell)
{
    DOV_SKIP_WITHOUT_XLRD();
    struct TypeCase {
        const char* Name;
        TFieldType Type;
        Variant Value;
        Cell Expected;  // monostate: the field's display text as a label
    };
    const std::vector<TypeCase> cases = {
        {"Small", ftSmallint, Variant(-7), Cell(-7.0)},
        {"Zero", ftInteger, Variant(0), Cell(0.0)},
        {"RkTop", ftInteger, Variant(536870911), Cell(536870911.0)},
        {"PastRk", ftInteger, Variant(536870912), Cell(536870912.0)},
        {"BelowRk", ftInteger, Variant(-536870913), Cell(-536870913.0)},
        {"Money", ftCurrency, Variant(1234.5), Cell(1234.5)},
        {"Bcd", ftBCD, Variant(1234.567), Cell(1234.567)},
        {"Day", ftDate, Variant::FromDate(EncodeDate(2020, 4, 30)), Cell()},
        {"Flag", ftBoolean, Variant(true), Cell()},
        {"Big", ftLargeint, Variant(int64_t(1) << 40), Cell()},
        {"Nothing", ftFloat, Variant::Null(), Cell()},
    };
    auto* typed = Create<TMemTableEh>(form.get());
    for (const TypeCase& c : cases)
        typed->FieldDefs()->Add(QString::fromLatin1(c.Name), c.Type, c.Type == ftBCD ? 4 : 0);
    typed->CreateDataSet();
    typed->Append();
    for (const TypeCase& c : cases)
        typed->FieldByName(QString::fromLatin1(c.Name))->SetValue(c.Value);
    typed->Post();
    grid->SetFooterRowCount(0);
    grid->Columns()->Clear();
    Bind(typed);
    for (const TypeCase& c : cases)
        grid->Columns()->Add()->SetFieldName(QString::fromLatin1(c.Name));

    const QByteArray bytes = ToBytes(MakeExporter<TDBGridEhExportAsXLS>);
    // A null cell is BLANK with format 23.
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("0102060001000a001700"))) << bytes.toHex().toStdString();
    // Whole numbers in the RK range as RK, beyond it as NUMBER.
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("7e020a00010002000000feffff7f")));
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("03020e000100030000")));
    const Sheet sheet = ReadWorksheet(bytes, Path(QStringLiteral("types.xls")));
    ASSERT_EQ(sheet.Rows, 2u);
    for (int i = 0; i < int(cases.size()); ++i) {
        SCOPED_TRACE(cases[size_t(i)].Name);
        TField* f = typed->Fields()->Fields(i);
        const Cell expected = std::holds_alternative<std::monostate>(cases[size_t(i)].Expected) && !f->IsNull()
                                  ? Cell(f->DisplayText())
                                  : cases[size_t(i)].Expected;
        EXPECT_EQ(sheet.At(1, i), expected);
    }
    EXPECT_EQ(sheet.At(1, 7), Cell(QStringLiteral("30.04.2020")));
    EXPECT_EQ(sheet.At(1, 9), Cell(QStringLiteral("1099511627776")));
}

TEST_F(ExportFixture, WorksheetCellsReadBackWithTheirTypes)
{
    DOV_SKIP_WITHOUT_XLRD();
    const QString longText(300, QChar(u'Ж'));
    table->Last();
    table->Edit();
    table->FieldByName(QStringLiteral("Name"))->SetAsString(longText.left(20));
    table->Post();
    grid->Columns()->Items(1)->Title()->SetCaption(longText);
    TColumnEh* unbound = grid->Columns()->Add();
    unbound->Title()->SetCaption(QStringLiteral("Пусто"));
    AddDBGridRow(table, -1, QStringLiteral("Минус"), Variant(1234.567), QStringLiteral(""));

    const QByteArray bytes = ToBytes(MakeExporter<TDBGridEhExportAsXLS>);
    ASSERT_TRUE(bytes.startsWith(QByteArray::fromHex("090808000000100000000000")));
    ASSERT_TRUE(bytes.endsWith(QByteArray::fromHex("0a000000")));
    // The integer -1 as an RK value: -1 x 4 + 2.
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("7e020a00040000000000feffffff")));

    const Sheet sheet = ReadWorksheet(bytes, Path(QStringLiteral("read.xls")));
    ASSERT_EQ(sheet.Rows, 6u);  // title, four records, footer
    ASSERT_EQ(sheet.Cols, 4u);
    EXPECT_EQ(sheet.At(0, 0), Cell(QStringLiteral("Code")));
    EXPECT_EQ(sheet.At(0, 1), Cell(longText.left(255)));
    EXPECT_EQ(sheet.At(1, 0), Cell(1.0));
    EXPECT_EQ(sheet.At(1, 1), Cell(QStringLiteral("Альфа")));
    EXPECT_EQ(sheet.At(1, 2), Cell(10.5));
    EXPECT_EQ(sheet.At(1, 3), Cell());         // no field
    EXPECT_EQ(sheet.At(3, 2), Cell());         // null
    EXPECT_EQ(sheet.At(4, 0), Cell(-1.0));
    EXPECT_EQ(sheet.At(4, 2), Cell(1234.567));
    EXPECT_EQ(sheet.At(5, 1), Cell(4.0));      // count as a number
    EXPECT_EQ(sheet.At(5, 2), Cell(1265.067)); // sum as a number, whatever its display format
}

// The file names its code page right after BOF, so readers in any locale read its Cyrillic
// texts without being told the encoding.
TEST_F(ExportFixture, AWorksheetNamesItsCodePageForReadersInAnyLocale)
{
    DOV_SKIP_WITHOUT_XLRD();
    grid->Columns()->Items(1)->Title()->SetCaption(QStringLiteral("Наименование"));
    const QString path = Path(QStringLiteral("Сверка.xls"));
    ExportGridToFile(MakeExporter<TDBGridEhExportAsXLS>, grid, path, true);
    const QByteArray bytes = FileBytes(path);
    EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("090808000000100000000000" "42000200e304"))) << bytes.toHex().toStdString();
    const Sheet sheet = ReadWorksheetFile(path);
    EXPECT_EQ(sheet.Encoding, QStringLiteral("cp1251"));
    ASSERT_EQ(sheet.Rows, 5u);
    EXPECT_EQ(sheet.At(0, 1), Cell(QStringLiteral("Наименование")));
    EXPECT_EQ(sheet.At(3, 1), Cell(QStringLiteral("Гамма")));
}

// LibreOffice opens the file as written under a locale with no Cyrillic code page of its own.
TEST_F(ExportFixture, LibreOfficeInAnotherLocaleReadsTheWorksheetsCyrillicTexts)
{
    QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    grid->Columns()->Items(1)->Title()->SetCaption(QStringLiteral("Наименование"));
    const QString path = Path(QStringLiteral("svod.xls"));
    ExportGridToFile(MakeExporter<TDBGridEhExportAsXLS>, grid, path, true);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("HOME"), dir.path());
    p.setProcessEnvironment(env);
    // Comma separated, double quotes, UTF-8.
    p.start(office, {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                     QStringLiteral("-env:UserInstallation=file://") + dir.path() + QStringLiteral("/profile"),
                     QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                     QStringLiteral("--outdir"), dir.path(), path});
    ASSERT_TRUE(p.waitForFinished(180000));
    QFile csv(Path(QStringLiteral("svod.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << p.readAllStandardError().toStdString();
    const QString text = QString::fromUtf8(csv.readAll());
    for (const char* s : {"Наименование", "Альфа", "Бета", "Гамма"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
}

TEST_F(ExportFixture, AnEmptyTableWritesTitlesAndZeroFooters)
{
    DOV_SKIP_WITHOUT_XLRD();
    table->EmptyTable();
    const Sheet sheet = ReadWorksheet(ToBytes(MakeExporter<TDBGridEhExportAsXLS>), Path(QStringLiteral("e.xls")));
    ASSERT_EQ(sheet.Rows, 2u);
    EXPECT_EQ(sheet.At(0, 2), Cell(QStringLiteral("Sum")));
    EXPECT_EQ(sheet.At(1, 1), Cell(0.0));
    EXPECT_EQ(sheet.At(1, 2), Cell(0.0));
}

TEST_F(ExportFixture, MoreRowsThanASheetHoldsAreRefusedAndTheOldFileStays)
{
    const QString path = Path(QStringLiteral("big.xls"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    table->DisableControls();
    // Title + 65,534 records + footer fit; one more record does not.
    for (int i = 4; i <= 65535; ++i)
        AddDBGridRow(table, i, QStringLiteral("x"), Variant(1.0), QStringLiteral("A"));
    table->EnableControls();
    EXPECT_THROW(ExportGridToFile(MakeExporter<TDBGridEhExportAsXLS>, grid, path, true), EDBGridEhExportError);
    EXPECT_EQ(FileBytes(path), QByteArray("old"));
    // Refused before the first byte, also on a caller's stream.
    TBytesStream stream;
    EXPECT_THROW(ExportGridToStream(MakeExporter<TDBGridEhExportAsXLS>, grid, &stream, true), EDBGridEhExportError);
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("big.xls")});

    table->Last();
    table->Delete();
    ExportGridToFile(MakeExporter<TDBGridEhExportAsXLS>, grid, path, true);
    // xlrd holds a file of this BOF version to 16384 rows, so the last row is looked at in the
    // bytes: the count footer, a NUMBER at row 65535, column 1.
    QByteArray count = QByteArray::fromHex("03020e00ffff01000000");
    const double records = 65534;
    count.append(reinterpret_cast<const char*>(&records), 8);
    EXPECT_TRUE(FileBytes(path).contains(count));
}

TEST_F(ExportFixture, AnUnwritableFolderIsAClearErrorAndLeavesNoFile)
{
    const QString folder = Path(QStringLiteral("закрыто"));
    ASSERT_TRUE(QDir().mkdir(folder));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString path = folder + QStringLiteral("/выгрузка.csv");
    try {
        ExportGridToFile(MakeExporter<TDBGridEhExportAsCSV>, grid, path, true);
        if (::geteuid() != 0) {
            ADD_FAILURE() << "no error";
        }
    } catch (const EFCreateError& e) {
        EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A folder that does not exist fails for every user, root included.
    const QString missing = Path(QStringLiteral("нет такой папки/выгрузка 1.xls"));
    EXPECT_THROW(ExportGridToFile(MakeExporter<TDBGridEhExportAsXLS>, grid, missing, true), EFCreateError);
    EXPECT_FALSE(QFile::exists(missing));
    // A name that is taken by a folder.
    EXPECT_THROW(ExportGridToFile(MakeExporter<TDBGridEhExportAsCSV>, grid, folder, true), EFCreateError);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(::geteuid() == 0 || QDir(folder).entryList(QDir::Files).isEmpty());
}

}  // namespace

namespace {

// Routes the program's own export never takes: a column showing its keys through a pick list
// writes the shown text, a hidden column is left out, every footer row is a row of its own,
// and without titles the records start at the sheet's first row.
TEST_F(ExportFixture, AWorksheetOfPickedTextsHiddenColumnsAndTwoFooterRows)
{
    DOV_SKIP_WITHOUT_XLRD();
    TColumnEh* code = grid->Columns()->Items(0);
    for (const char* key : {"1", "2"})
        code->KeyList()->Add(QString::fromLatin1(key));
    code->PickList()->Add(QStringLiteral("Один"));
    code->PickList()->Add(QStringLiteral("Два"));
    grid->SetFooterRowCount(2);
    grid->Columns()->Items(2)->Footers()->Add()->SetValueType(fvtSum);
    grid->Columns()->Items(2)->Footers()->Add()->SetValueType(fvtCount);
    grid->Columns()->Items(1)->SetVisible(false);

    Sheet sheet = ReadWorksheet(ToBytes(MakeExporter<TDBGridEhExportAsXLS>), Path(QStringLiteral("k.xls")));
    const std::vector<std::vector<Cell>> withTitles = {
        {Cell(QStringLiteral("Code")), Cell(QStringLiteral("Sum"))},
        {Cell(QStringLiteral("Один")), Cell(10.5)},
        {Cell(QStringLiteral("Два")), Cell(20.0)},
        {Cell(QString()), Cell()},  // a key not in the list shows nothing
        {Cell(QString()), Cell(30.5)},
        {Cell(QString()), Cell(3.0)},
    };
    EXPECT_EQ(sheet.Cells, withTitles);

    grid->SetOptions(grid->Options().Exclude(dgTitles));
    grid->Columns()->Items(1)->SetVisible(true);
    sheet = ReadWorksheet(ToBytes(MakeExporter<TDBGridEhExportAsXLS>), Path(QStringLiteral("n.xls")));
    ASSERT_EQ(sheet.Rows, 5u);
    EXPECT_EQ(sheet.At(0, 0), Cell(QStringLiteral("Один")));
    EXPECT_EQ(sheet.At(0, 1), Cell(QStringLiteral("Альфа")));
    EXPECT_EQ(sheet.At(4, 2), Cell(3.0));
}

}  // namespace
