// How data changes reach the data grid: binding the in-memory table and its row events, the
// data link's notifications over an ADO query, datasets that close, change or go away while
// shown, and a table that a job fills with its controls disabled.
#include "support/DBGridFixtures.h"

#include "platform/rtl/Filer.h"
#include "support/WidgetInput.h"

#include <QImage>
#include <functional>
#include <utility>

using namespace testsupport;

namespace {

// A grid that counts the row events and data changes it hears.
class TCountingGridEh : public TDBGridEh {
public:
    using TDBGridEh::TDBGridEh;
    // Row events in the order the table's interface delivered them.
    std::vector<TMTViewEventTypeEh> Events;
    int DataChanges = 0;
    // Records the event and then forwards it, so the grid behaves as an ordinary grid while
    // counting.
    void MTEventReceived(int RowNum, TMTViewEventTypeEh Event, int OldRowNum) override
    {
        Events.push_back(Event);
        TDBGridEh::MTEventReceived(RowNum, Event, OldRowNum);
    }
    // Counts data link notifications. The ADO tests use this, since a query sends no row events.
    void DataChanged() override
    {
        ++DataChanges;
        TDBGridEh::DataChanged();
    }
};

class GridOverTable : public DBGridOverMemTableOf<TCountingGridEh> {
public:
    // Rows below the title rows, i.e. the data rows the grid currently holds.
    int DataRows() { return grid->RowCount() - grid->TopDataOffset(); }
};

// The grid attaches to the table's interface while bound to an open table. Closing or unbinding
// detaches it, and reopening attaches it again.
TEST_F(GridOverTable, BindingRegistersWithTheTableAndClosingUnregisters)
{
    // The same object, seen through the interface the grid talks to.
    EXPECT_EQ(grid->IntMemTable(), static_cast<IMemTableEh*>(table));
    EXPECT_TRUE(grid->GridHasIntMemTable());
    grid->Events.clear();
    AddDBGridRow(table, 4, QStringLiteral("Дельта"), Variant(1.0), QStringLiteral("B"));
    EXPECT_FALSE(grid->Events.empty());

    table->Close();
    EXPECT_FALSE(grid->GridHasIntMemTable());
    grid->Events.clear();
    table->Open();
    EXPECT_TRUE(grid->GridHasIntMemTable());
    // The three starting rows plus the one added before closing.
    EXPECT_EQ(DataRows(), 4);

    grid->SetDataSource(nullptr);
    EXPECT_FALSE(grid->GridHasIntMemTable());
    grid->Events.clear();
    AddDBGridRow(table, 5, QStringLiteral("Эпсилон"), Variant(1.0), QStringLiteral("B"));
    // After unbinding, changes to the table reach the grid by no route.
    EXPECT_TRUE(grid->Events.empty());
}

TEST_F(GridOverTable, TheGridCanBeToldNotToUseTheTableInterface)
{
    // Switching the option off detaches the interface while the table stays bound; switching it on
    // attaches it again.
    grid->SetTryUseMemTableInt(false);
    EXPECT_FALSE(grid->GridHasIntMemTable());
    grid->Events.clear();
    AddDBGridRow(table, 4, QStringLiteral("Дельта"), Variant(1.0), QStringLiteral("B"));
    EXPECT_TRUE(grid->Events.empty());
    grid->SetTryUseMemTableInt(true);
    EXPECT_TRUE(grid->GridHasIntMemTable());
}

// Inserting adds a row, deleting removes one, and an edit leaves the count alone.
TEST_F(GridOverTable, RowEventsKeepOneGridRowPerTableRow)
{
    ASSERT_EQ(DataRows(), 3);
    AddDBGridRow(table, 4, QStringLiteral("Дельта"), Variant(1.0), QStringLiteral("B"));
    EXPECT_EQ(DataRows(), 4);
    table->First();
    table->Delete();
    EXPECT_EQ(DataRows(), 3);
    table->Edit();
    table->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Изменено"));
    table->Post();
    EXPECT_EQ(DataRows(), 3);
    table->EmptyTable();
    // An empty table shows one empty data row.
    EXPECT_EQ(DataRows(), 1);
}

// An empty table shows one empty row. The first record takes that row, and only the second adds
// another.
TEST_F(GridOverTable, AnEmptyTableShowsOneRowUntilItsSecondRecord)
{
    TMemTableEh* empty = MakeDBGridTable(form.get());
    auto* emptySrc = Create<TDataSource>(form.get());
    emptySrc->SetDataSet(empty);
    grid->SetDataSource(emptySrc);
    EXPECT_EQ(grid->RowCount(), grid->TopDataOffset() + 1);
    AddDBGridRow(empty, 1, QStringLiteral("a"), Variant(1.0), QStringLiteral("A"));
    EXPECT_EQ(grid->RowCount(), grid->TopDataOffset() + 1);
    AddDBGridRow(empty, 2, QStringLiteral("b"), Variant(2.0), QStringLiteral("A"));
    EXPECT_EQ(grid->RowCount(), grid->TopDataOffset() + 2);
}

// The table is filled with controls disabled and bound only afterwards, so the grid reads the full
// count once; the final delete then takes one row away.
TEST_F(GridOverTable, AMillionRowTableGetsOneGridRowPerTableRow)
{
    TMemTableEh* big = Create<TMemTableEh>(form.get());
    big->FieldDefs()->Add(QStringLiteral("N"), ftInteger);
    big->CreateDataSet();
    big->DisableControls();
    for (int i = 0; i < 1000000; ++i)
        big->AppendRecord({Variant(i)});
    big->EnableControls();
    auto* bigSrc = Create<TDataSource>(form.get());
    bigSrc->SetDataSet(big);
    grid->SetDataSource(bigSrc);
    EXPECT_EQ(DataRows(), 1000000);
    big->Last();
    big->Delete();
    EXPECT_EQ(DataRows(), 999999);
    // Painting at this size after the delete must complete.
    grid->Repaint();
}

// While controls are disabled nothing reaches the grid and its count stays at 3. Enabling them
// sends one mtViewDataChangedEh and the count becomes 13.
TEST_F(GridOverTable, ATableFilledWithControlsDisabledSendsOneEventWhenEnabled)
{
    grid->Events.clear();
    table->DisableControls();
    for (int i = 10; i < 20; ++i)
        AddDBGridRow(table, i, QStringLiteral("n"), Variant(1.0), QStringLiteral("A"));
    EXPECT_TRUE(grid->Events.empty());
    EXPECT_EQ(DataRows(), 3);
    table->EnableControls();
    ASSERT_EQ(grid->Events.size(), 1u);
    EXPECT_EQ(grid->Events[0], mtViewDataChangedEh);
    EXPECT_EQ(DataRows(), 13);
}

// With controls disabled the grid still counts three rows after EmptyTable, yet it must paint
// without reading any record.
TEST_F(GridOverTable, WhileAJobFillsTheTableTheGridPaintsWithoutReadingIt)
{
    auto paint = [this] {
        TBitmap bmp(grid->Width(), grid->Height());
        grid->PaintTo(bmp.Canvas(), 0, 0);
        return bmp.Image().convertToFormat(QImage::Format_RGB32);
    };
    table->DisableControls();
    // The grid still counts three rows; the table no longer has them.
    table->EmptyTable();
    const QImage img = paint();
    int other = 0;
    // The centre pixel is the reference colour. Every third pixel in each direction is compared
    // with it, and each one that differs counts.
    const QRgb first = img.pixel(img.width() / 2, img.height() / 2);
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            other += img.pixel(x, y) != first;
    EXPECT_EQ(other, 0) << "the grid drew something of the table";
    table->EnableControls();
    // Once enabled, the empty table shows its single empty row.
    EXPECT_EQ(DataRows(), 1);
}

// Freeing the table under the grid must detach its interface and leave a grid that paints and
// accepts a new table.
TEST_F(GridOverTable, ATableFreedWhileShownLeavesAWorkingGrid)
{
    delete table;
    table = nullptr;
    // Lets pending notifications of the deletion run before the grid is checked.
    PumpDBGrid();
    EXPECT_FALSE(grid->GridHasIntMemTable());
    EXPECT_FALSE(grid->DataSetActive());
    grid->Repaint();
    TMemTableEh* other = MakeDBGridTable(form.get());
    AddDBGridRow(other, 1, QStringLiteral("a"), Variant(1.0), QStringLiteral("A"));
    src->SetDataSet(other);
    // Unbinding and rebinding makes the grid take up the new table's interface.
    grid->SetDataSource(nullptr);
    grid->SetDataSource(src);
    EXPECT_TRUE(grid->GridHasIntMemTable());
    EXPECT_EQ(DataRows(), 1);
}

// The table goes while a cell's editor is open: its columns go with it, and the keys typed into
// the grid afterwards reach none of what they held (the editor kept the column's list of recent
// entries).
TEST_F(GridOverTable, KeysAfterTheTableWentUnderAnOpenEditorReachNoFreedColumn)
{
    // An editor is open when the table goes. The typed characters, F2 and Escape then run through
    // the grid's key handling with no data behind it.
    grid->SetFocus();
    grid->SetEditorMode(true);
    ASSERT_TRUE(grid->InplaceEditor() && grid->InplaceEditor()->Visible());
    delete table;
    table = nullptr;
    PumpDBGrid();
    for (const char* typed : {"x", " "})
        testsupport::Type(grid->Widget(), QString::fromLatin1(typed));
    testsupport::PressKey(grid->Widget(), Qt::Key_F2);
    testsupport::PressKey(grid->Widget(), Qt::Key_Escape);
    PumpDBGrid();
    // grab() paints the widget off screen, so the paint path runs as well.
    grid->Widget()->grab();
    EXPECT_FALSE(grid->DataSetActive());
}

// A cell event that frees what the grid shows, while the grid paints: the paint stops short
// of the columns and rows that went, and the grid paints again without them.
TEST_F(GridOverTable, ACellEventFreeingTheDataWhileTheGridPaintsStopsThatPaint)
{
    // Two rounds. The first frees the source and keeps the table; the end of each round frees the
    // table, so the second round starts by building a new one.
    for (const char* what : {"the source", "the table"}) {
        SCOPED_TRACE(what);
        // Only the second round gets here, with a one-row table behind a new source.
        if (!table) {
            table = MakeDBGridTable(form.get());
            AddDBGridRow(table, 1, QStringLiteral("a"), Variant(1.0), QStringLiteral("A"));
            src = Create<TDataSource>(form.get());
            Bind(table);
        }
        bool freed = false;
        grid->OnGetCellParams = [&](TObject*, TColumnEh*, TFont*, TColor&, TGridDrawState) {
            // std::exchange returns the old flag and sets it, so only the first cell event of the
            // paint frees anything.
            if (std::exchange(freed, true))
                return;
            if (QLatin1String(what) == QLatin1String("the source")) {
                delete src;
                src = nullptr;
            } else {
                delete table;
                table = nullptr;
            }
        };
        // The cursor is moved to the last record so the test can later see where the cursor was
        // left.
        table->Last();
        grid->Invalidate();
        grid->Widget()->grab();
        EXPECT_TRUE(freed);
        grid->OnGetCellParams = nullptr;
        PumpDBGrid();
        EXPECT_FALSE(grid->DataSetActive());
        // A table that stays is no longer read at the row the paint stopped on.
        if (table) {
            // Reached only in the first round. The test takes Code equal to RecordCount to mean
            // the cursor still sits on the last record; deleting that record and then going First
            // must land on Code 1.
            EXPECT_EQ(table->FieldByName(QStringLiteral("Code"))->AsInteger(), table->RecordCount());
            table->Delete();
            table->First();
            EXPECT_EQ(table->FieldByName(QStringLiteral("Code"))->AsInteger(), 1);
        }
        // Every column has been let go of its field.
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            EXPECT_EQ(grid->Columns()->Items(i)->Field(), nullptr);
        grid->Widget()->grab();
        // Clears the table so the next round builds its own; in a round where it is already null
        // this deletes nothing.
        delete table;
        table = nullptr;
    }
}

// Handing the source another table moves the interface and the columns to it, and the old table's
// changes are no longer heard.
TEST_F(GridOverTable, TheSourceHandedAnotherOpenTableShowsItAndForgetsTheOld)
{
    TMemTableEh* other = Create<TMemTableEh>(form.get());
    other->FieldDefs()->Add(QStringLiteral("Other"), ftString, 10);
    other->CreateDataSet();
    for (const char* v : {"x", "y"})
        other->AppendRecord({Variant(QString::fromLatin1(v))});
    src->SetDataSet(other);
    EXPECT_EQ(grid->IntMemTable(), static_cast<IMemTableEh*>(other));
    ASSERT_EQ(grid->Columns()->Count(), 1);
    EXPECT_EQ(grid->Columns()->Items(0)->Field(), other->FieldByName(QStringLiteral("Other")));
    EXPECT_EQ(DataRows(), 2);
    grid->Events.clear();
    // Goes to the old table, so any event here would mean the grid was still listening to it.
    AddDBGridRow(table, 4, QStringLiteral("Дельта"), Variant(1.0), QStringLiteral("B"));
    EXPECT_TRUE(grid->Events.empty());
    grid->Repaint();
}

// A freed grid must be dropped from the table's listeners. Passing means the row changes after
// deletion ran without reaching it.
TEST_F(GridOverTable, AFreedGridIsNoLongerToldOfRowChanges)
{
    delete grid;
    grid = nullptr;
    AddDBGridRow(table, 4, QStringLiteral("Дельта"), Variant(1.0), QStringLiteral("B"));
    table->EmptyTable();
    SUCCEED();
}

// Recreating the dataset with other fields rebuilds the default columns. The empty table shows one
// row until its second record.
TEST_F(GridOverTable, ATableReopenedWithOtherFieldsGetsNewColumns)
{
    table->Close();
    table->FieldDefs()->Clear();
    table->FieldDefs()->Add(QStringLiteral("Other"), ftString, 10);
    table->CreateDataSet();
    ASSERT_EQ(grid->Columns()->Count(), 1);
    EXPECT_EQ(grid->Columns()->Items(0)->Field(), table->FieldByName(QStringLiteral("Other")));
    EXPECT_EQ(DataRows(), 1);
    table->AppendRecord({Variant(QStringLiteral("x"))});
    table->AppendRecord({Variant(QStringLiteral("y"))});
    EXPECT_EQ(DataRows(), 2);
    grid->Repaint();
}

// ---------------------------------------------------------------- the ADO regime

class GridOverQuery : public DBGridOverAdoQueryOf<TCountingGridEh> {};

// A query offers no table interface, so row events stay empty and its changes arrive as
// DataChanged calls.
TEST_F(GridOverQuery, AQueryIsShownThroughTheDataLinkAlone)
{
    EXPECT_FALSE(grid->GridHasIntMemTable());
    EXPECT_TRUE(grid->DataSetActive());
    ASSERT_EQ(grid->Columns()->Count(), 4);
    EXPECT_EQ(grid->Columns()->Items(1)->Field(), query->FieldByName(QStringLiteral("Name")));
    EXPECT_TRUE(grid->Events.empty());
    const int before = grid->DataChanges;
    query->Edit();
    query->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Изменено"));
    query->Post();
    EXPECT_GT(grid->DataChanges, before);
}

// Reopening the query with a different field list replaces the four columns with the two it now
// selects.
TEST_F(GridOverQuery, AQueryClosedAndReopenedWithOtherFieldsRebuildsTheColumns)
{
    query->Close();
    EXPECT_FALSE(grid->DataSetActive());
    query->SQL()->Clear();
    query->SQL()->Add(QStringLiteral("SELECT Name, Code FROM rows_t WHERE Code > 100"));
    query->Open();
    ASSERT_EQ(grid->Columns()->Count(), 2);
    EXPECT_EQ(grid->Columns()->Items(0)->Field(), query->FieldByName(QStringLiteral("Name")));
    grid->Repaint();
}

TEST_F(GridOverQuery, ColumnsBoundToMissingFieldsStayWithoutAField)
{
    // Between BeginLayout and EndLayout the columns are changed as one batch, and fields are bound
    // when the layout ends.
    grid->BeginLayout();
    grid->Columns()->Clear();
    grid->Columns()->Add()->SetFieldName(QStringLiteral("Name"));
    grid->Columns()->Add()->SetFieldName(QStringLiteral("NoSuchField"));
    grid->EndLayout();
    EXPECT_NE(grid->Columns()->Items(0)->Field(), nullptr);
    EXPECT_EQ(grid->Columns()->Items(1)->Field(), nullptr);
    grid->Repaint();
    // FindFieldColumn matches a column by its field name even when no field exists.
    // GetFieldColumns throws for a name that no column holds.
    EXPECT_EQ(grid->FindFieldColumn(QStringLiteral("NoSuchField")), grid->Columns()->Items(1));
    EXPECT_THROW(grid->GetFieldColumns(QStringLiteral("Nowhere")), EInvalidGridOperationEh);
}

// ---------------------------------------------------------------- streams of older versions

class GridOldStreams : public DBGridOnForm {};

// Properties under their old grid-level names are read into the title and footer parameters, and
// writing the grid leaves them out.
TEST_F(GridOldStreams, OldTitleAndFooterPropertiesAreReadButNotWritten)
{
    const QByteArray text =
        "object Grid: TDBGridEh\n"
        "  TitleHeight = 7\n"
        "  TitleLines = 2\n"
        "  VTitleMargin = 5\n"
        "  UseMultiTitle = True\n"
        "  FooterColor = clYellow\n"
        "end\n";
    ReadComponentRes(text, grid);
    EXPECT_EQ(grid->TitleParams()->RowHeight(), 7);
    EXPECT_EQ(grid->TitleParams()->RowLines(), 2);
    EXPECT_EQ(grid->TitleParams()->VTitleMargin(), 5);
    EXPECT_TRUE(grid->TitleParams()->MultiTitle());
    EXPECT_EQ(grid->FooterParams()->Color(), clYellow);
    const QString written = ComponentToText(grid);
    // Two leading spaces select a property written directly on the grid object, not one nested in
    // the parameter objects.
    EXPECT_FALSE(written.contains(QStringLiteral("  TitleHeight"))) << written.toStdString();
    EXPECT_FALSE(written.contains(QStringLiteral("  UseMultiTitle"))) << written.toStdString();

    // A colour written as the number 255 reads back as clRed.
    ReadComponentRes("object Grid: TDBGridEh\n  FooterColor = 255\nend\n", grid);
    EXPECT_EQ(grid->FooterParams()->Color(), clRed);
}

TEST_F(GridOldStreams, ATruncatedColumnCollectionIsAReadErrorAndKeepsTheColumns)
{
    grid->BeginLayout();
    grid->Columns()->Add()->SetFieldName(QStringLiteral("Code"));
    grid->Columns()->Add()->SetFieldName(QStringLiteral("Name"));
    grid->EndLayout();
    const QString text = ComponentToText(grid);
    // Cuts the text just before the second column's FieldName, leaving the collection unfinished.
    const qsizetype cut = text.indexOf(QStringLiteral("FieldName = 'Name'"));
    ASSERT_GT(cut, 0) << text.toStdString();
    QString other = text;
    // The first column is renamed in the text, so a partial read would show Sum. Keeping Code
    // shows that a failed read leaves the columns as they were.
    other.replace(QStringLiteral("'Code'"), QStringLiteral("'Sum'"));
    EXPECT_ANY_THROW(ReadComponentRes(other.left(cut).toUtf8(), grid));
    ASSERT_EQ(grid->Columns()->Count(), 2);
    EXPECT_EQ(grid->Columns()->Items(0)->FieldName(), QStringLiteral("Code"));
    EXPECT_EQ(grid->Columns()->Items(1)->FieldName(), QStringLiteral("Name"));
}

// ---------------------------------------------------------------- unit images

TEST(GridUnit, IndicatorAndSortMarkerImagesAreBuiltFromTheResources)
{
    // The shared indicator list holds 7 images and the sort-marker list 5.
    TCustomImageList* indicators = DBGridEhIndicators();
    ASSERT_NE(indicators, nullptr);
    EXPECT_EQ(indicators->Count(), 7);
    TCustomImageList* markers = DBGridEhSortMarkerImages();
    ASSERT_NE(markers, nullptr);
    EXPECT_EQ(markers->Count(), 5);
    ASSERT_NE(DBGridEhSortMarkerFont(), nullptr);
    EXPECT_EQ(DBGridEhSortMarkerFont()->GetName(), QStringLiteral("Arial"));
    // A negative font height is a character height, and the test expects it to be one pixel less
    // than the marker images' height.
    EXPECT_EQ(-DBGridEhSortMarkerFont()->GetHeight(), markers->Height() - 1);
    // The seventh arrow sits on the found-text colour; the sixth is transparent around it.
    const QImage on = indicators->Image(6).convertToFormat(QImage::Format_RGB32);
    // The mask drops the alpha byte before comparing with yellow.
    EXPECT_EQ(on.pixel(0, 0) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_EQ(qAlpha(indicators->Image(5).convertToFormat(QImage::Format_ARGB32).pixel(0, 0)), 0);
}

}  // namespace

namespace {

// Rows fitted to their records (a record without a sum gets a second line): when the last record
// goes, however it goes, the row left holds no record and has the standard height.
TEST_F(GridOverTable, TheEmptyRowLeftByTheLastRecordHasTheStandardHeight)
{
    // Three ways the only record can disappear, each run from the same starting state.
    struct Case {
        const char* what;
        std::function<void()> empty;
    };
    const Case cases[] = {
        {"deleted", [this] { table->Delete(); }},
        {"table emptied", [this] { table->EmptyTable(); }},
        {"filtered out", [this] {
             table->SetFilter(QStringLiteral("Code < 0"));
             table->SetFiltered(true);
         }},
    };
    // A row whose record has a null Sum gets twice the height, so the fitted row is visibly taller
    // than the standard one.
    grid->OnGetRowHeight = [this](TObject*, int& h) {
        if (table->FieldByName(QStringLiteral("Sum"))->IsNull())
            h *= 2;
    };
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghAutoFitRowHeight});
    const int top = grid->TopDataOffset();
    table->SetSortOrder(QStringLiteral("Code DESC"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts unfiltered with a single record whose Sum is null.
        table->SetFiltered(false);
        table->EmptyTable();
        AddDBGridRow(table, 7, QStringLiteral("Без суммы"), Variant(), QStringLiteral("A"));
        PumpDBGrid();
        // Precondition: the fitted row is taller before the record goes, so the later check means
        // something.
        ASSERT_GT(grid->GridRowHeightWithoutLine(top), grid->StdDefaultRowHeight());
        c.empty();
        PumpDBGrid();
        ASSERT_EQ(DataRows(), 1);
        // The row left behind holds no record, so the handler's doubling must not apply to it.
        EXPECT_EQ(grid->GridRowHeightWithoutLine(top), grid->StdDefaultRowHeight());
    }
}

}  // namespace
namespace {

// A program sends the keyboard to a field (a check before posting points at the wrong value):
// the grid takes it to a column that shows the field, never to a hidden one.
TEST_F(GridOverTable, AFieldIsFocusedOnlyInAColumnThatShowsIt)
{
    // The only column showing Sum is hidden. FocusControl must leave the selection alone and never
    // move to a hidden column.
    grid->SetFocus();
    PumpDBGrid();
    TDBGridColumnsEh* cols = grid->Columns();
    cols->Items(2)->SetVisible(false);   // Sum
    grid->SetSelectedIndex(0);
    table->FieldByName(QStringLiteral("Sum"))->FocusControl();
    PumpDBGrid();
    EXPECT_EQ(grid->SelectedIndex(), 0) << "no column shows the field";

    // A second column of the field, shown: that one takes it.
    TColumnEh* shown = cols->Add();
    shown->SetFieldName(QStringLiteral("Sum"));
    PumpDBGrid();
    table->FieldByName(QStringLiteral("Sum"))->FocusControl();
    PumpDBGrid();
    // Once a visible column of the field exists it takes the selection, and the editor opens on
    // it.
    EXPECT_EQ(grid->SelectedIndex(), shown->Index());
    EXPECT_TRUE(grid->InplaceEditorVisible());
}

}  // namespace
