// The data grid over an in-memory table: one row per record of the whole table, heights per
// row, the screen position kept around a re-sort, many rows, and no reading while a job
// fills the table with its controls disabled.
#include "support/DBGridFixtures.h"
#include "platform/vcl/Graphics.h"

#include <functional>
#include <vector>

using namespace testsupport;

namespace {

// Counts every row read through the instant-read road and every row count asked.
class TCountingTableEh : public TMemTableEh {
public:
    using TMemTableEh::TMemTableEh;
    int Reads = 0;
    void InstantReadEnter(int RowNum) override
    {
        ++Reads;
        TMemTableEh::InstantReadEnter(RowNum);
    }
};

class GridOverTable : public DBGridOnForm {
public:
    TCountingTableEh* table = nullptr;

    void Open(int Rows)
    {
        table = Create<TCountingTableEh>(form.get());
        table->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
        table->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
        table->CreateDataSet();
        table->DisableControls();
        for (int i = 1; i <= Rows; ++i)
            table->AppendRecord({Variant(i), Variant(QStringLiteral("Запись %1").arg(i))});
        table->EnableControls();
        table->First();
        Bind(table);
    }
    int Code() { return table->FieldByName(QStringLiteral("Code"))->AsInteger(); }
};

} // namespace

TEST_F(GridOverTable, EmptyTableShowsOneEmptyRowUntilTheSecondRecord)
{
    Open(0);
    const int top = grid->TopDataOffset();
    EXPECT_EQ(grid->RowCount(), top + 1);
    table->AppendRecord({Variant(1), Variant(QStringLiteral("a"))});
    EXPECT_EQ(grid->RowCount(), top + 1);
    table->AppendRecord({Variant(2), Variant(QStringLiteral("b"))});
    EXPECT_EQ(grid->RowCount(), top + 2);
    table->EmptyTable();
    PumpDBGrid();
    EXPECT_EQ(grid->RowCount(), top + 1);
}

TEST_F(GridOverTable, RowsAreTheWholeTableAndScrollWithoutMovingTheCursor)
{
    Open(500);
    const int top = grid->TopDataOffset();
    EXPECT_EQ(grid->RowCount(), top + 500);
    EXPECT_TRUE(grid->IsExtendedScrolling());

    table->Last();
    PumpDBGrid();
    EXPECT_EQ(grid->Row(), top + 499);
    EXPECT_GE(grid->LastFullVisibleRow(), top + 499);

    // Scrolling the rows leaves the record where it is.
    grid->SetTopRow(top);
    PumpDBGrid();
    EXPECT_EQ(Code(), 500);

    // Shift+wheel moves a record, with Ctrl a page of visible rows.
    table->First();
    EXPECT_TRUE(grid->DoMouseWheelDown(TShiftState{ssShift}, TPoint{10, 10}));
    EXPECT_EQ(Code(), 2);
    const int page = grid->VisibleDataRowCount();
    ASSERT_GT(page, 1);
    EXPECT_TRUE(grid->DoMouseWheelDown(TShiftState{ssShift, ssCtrl}, TPoint{10, 10}));
    EXPECT_EQ(Code(), 2 + page);
}

TEST_F(GridOverTable, VerticalPositionSurvivesAResort)
{
    Open(300);
    const int top = grid->TopDataOffset();
    table->MoveBy(149);   // record 150
    PumpDBGrid();
    grid->SetTopRow(top + 140);
    PumpDBGrid();
    const int screenRow = grid->Row() - grid->TopRow();
    ASSERT_EQ(Code(), 150);

    grid->SaveVertPos(QStringLiteral("Code"));
    table->SetSortOrder(QStringLiteral("Code DESC"));
    PumpDBGrid();
    grid->RestoreVertPos(QStringLiteral("Code"));
    PumpDBGrid();
    EXPECT_EQ(Code(), 150);
    EXPECT_EQ(grid->Row() - grid->TopRow(), screenRow);
    EXPECT_EQ(grid->Row(), top + 300 - 150);
}

TEST_F(GridOverTable, RowHeightsFitTheirContentOnlyWhenAsked)
{
    Open(20);
    const int top = grid->TopDataOffset();
    const int std = grid->StdDefaultRowHeight();
    grid->OnGetRowHeight = [this](TObject*, int& h) {
        // Every third record is twice as tall.
        if (Code() % 3 == 0)
            h *= 2;
    };
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghAutoFitRowHeight});
    grid->UpdateAllDataRowHeights();
    const int tall = grid->GridRowHeightWithoutLine(top + 2);
    EXPECT_GT(tall, grid->GridRowHeightWithoutLine(top + 1));
    EXPECT_EQ(grid->GridRowHeightWithoutLine(top + 5), tall);
    EXPECT_EQ(Code(), 1);

    // Without the option every row shares the standard height again.
    grid->SetOptionsEh(grid->OptionsEh() - TDBGridEhOptions{dghAutoFitRowHeight});
    grid->UpdateAllDataRowHeights();
    for (int r = top; r < grid->RowCount(); ++r)
        ASSERT_EQ(grid->GridRowHeightWithoutLine(r), std) << r;
}

// A row setting changed inside an update reaches rows fitted to their content once the update's
// layout has computed the new standard height, not before it.
TEST_F(GridOverTable, FittedRowsTakeARowSettingChangedInsideAnUpdate)
{
    Open(5);
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghAutoFitRowHeight});
    const int top = grid->TopDataOffset();
    struct Case {
        const char* what;
        bool layout;   // BeginLayout, else BeginUpdate
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"row height in a layout", true, [this] { grid->SetRowHeight(40); }},
        {"row height back in an update", false, [this] { grid->SetRowHeight(0); }},
        {"row lines in an update", false, [this] { grid->SetRowLines(2); }},
        {"row lines off in a layout", true, [this] { grid->SetRowLines(0); }},
        {"grid lines off in an update", false,
         [this] { grid->SetOptions(grid->Options() - TDBGridOptions{dgRowLines}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = grid->StdDefaultRowHeight();
        c.layout ? grid->BeginLayout() : grid->BeginUpdate();
        c.change();
        c.layout ? grid->EndLayout() : grid->EndUpdate();
        PumpDBGrid();
        ASSERT_NE(grid->StdDefaultRowHeight(), before) << "the case changes nothing";
        for (int r = top; r < grid->RowCount(); ++r)
            EXPECT_EQ(grid->GridRowHeightWithoutLine(r), grid->StdDefaultRowHeight()) << r;
    }
}

// While a job fills the table (its controls disabled) the grid must not read rows; it keeps
// what it showed and catches up when the controls are enabled again.
TEST_F(GridOverTable, NoReadsWhileAJobFillsTheTable)
{
    Open(30);
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghAutoFitRowHeight});
    grid->UpdateAllDataRowHeights();
    const int rowsBefore = grid->RowCount();

    table->DisableControls();
    for (int i = 31; i <= 60; ++i)
        table->AppendRecord({Variant(i), Variant(QStringLiteral("x"))});
    table->Reads = 0;
    grid->LayoutChanged();
    grid->UpdateAllDataRowHeights();
    grid->SetBounds(5, 5, 560, 300);
    PumpDBGrid();
    EXPECT_EQ(table->Reads, 0);
    EXPECT_EQ(grid->RowCount(), rowsBefore);

    table->EnableControls();
    PumpDBGrid();
    EXPECT_EQ(grid->RowCount(), grid->TopDataOffset() + 60);
    EXPECT_GT(table->Reads, 0);
}

// The row count of a million records follows the table, and the last record can be reached.
TEST_F(GridOverTable, MillionRows)
{
    Open(1000000);
    const int top = grid->TopDataOffset();
    EXPECT_EQ(grid->RowCount(), top + 1000000);
    table->Last();
    PumpDBGrid();
    EXPECT_EQ(grid->Row(), top + 999999);
    EXPECT_EQ(grid->LastFullVisibleRow(), top + 999999);
    EXPECT_EQ(grid->DataRowToRecNo(999999), 1000000);
    grid->InstantReadRecordEnter(999998);
    EXPECT_EQ(Code(), 999999);
    grid->InstantReadRecordLeave();
    EXPECT_EQ(Code(), 1000000);
}

namespace {

// The row settings given before the grid first shows, or read from a form, reach every data
// row as soon as the grid shows, with no change of data needed.
TEST(GridRowSettingsBeforeShowing, EveryDataRowTakesTheHeightWhenTheGridFirstShows)
{
    RegisterClasses<TForm, TDBGridEh>();
    struct Case {
        const char* what;
        std::function<void(TDBGridEh*)> set;
    };
    const std::vector<Case> cases = {
        {"row height", [](TDBGridEh* g) { g->SetRowHeight(30); }},
        {"row lines", [](TDBGridEh* g) { g->SetRowLines(2); }},
        {"both", [](TDBGridEh* g) { g->SetRowHeight(6); g->SetRowLines(2); }},
    };
    for (const Case& c : cases) {
        for (bool fromForm : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (fromForm ? ", read from a form" : ", set in code"));
            auto form = CreateUnique<TForm>(nullptr);
            form->SetBounds(0, 0, 500, 400);
            auto* table = Create<TMemTableEh>(form.get());
            table->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
            table->CreateDataSet();
            for (int i = 1; i <= 5; ++i)
                table->AppendRecord({Variant(i)});
            table->First();
            auto* src = Create<TDataSource>(form.get());
            src->SetDataSet(table);
            TDBGridEh* grid = nullptr;
            if (fromForm) {
                auto stored = CreateUnique<TForm>(nullptr);
                stored->SetName(QStringLiteral("Stored"));
                auto* g = Create<TDBGridEh>(stored.get());
                g->SetName(QStringLiteral("Grid"));
                g->SetParent(stored.get());
                c.set(g);
                auto* read = Create<TForm>(form.get());
                ReadComponentRes(ComponentToBinary(stored.get()), read);
                grid = dynamic_cast<TDBGridEh*>(read->FindComponent(QStringLiteral("Grid")));
                ASSERT_NE(grid, nullptr);
                grid->SetParent(form.get());
            } else {
                grid = Create<TDBGridEh>(form.get());
                grid->SetParent(form.get());
                c.set(grid);
            }
            grid->SetBounds(5, 5, 480, 380);
            grid->SetDataSource(src);
            form->Show();
            PumpDBGrid();
            TBitmap measure(1, 1);
            measure.Canvas()->Font()->Assign(grid->Font());
            const int line = measure.Canvas()->TextHeight(QStringLiteral("Wg"));
            const int expected = grid->RowHeight() + line * grid->RowLines();
            EXPECT_EQ(grid->StdDefaultRowHeight(), expected);
            for (int r = grid->TopDataOffset(); r < grid->RowCount(); ++r)
                EXPECT_EQ(grid->GridRowHeightWithoutLine(r), expected) << r;
        }
    }
}

}  // namespace

namespace {

// A form with a table of Name, Id and ParentId (no rows yet) and a grid over it, not yet shown.
struct TreeTableOnForm {
    std::unique_ptr<TForm> form = CreateUnique<TForm>(nullptr);
    TMemTableEh* table = nullptr;
    TDBGridEh* grid = nullptr;

    TreeTableOnForm(int Width, int Height)
    {
        form->SetBounds(0, 0, Width, Height);
        table = Create<TMemTableEh>(form.get());
        table->FieldDefs()->Add(QStringLiteral("Name"), ftString, 100);
        table->FieldDefs()->Add(QStringLiteral("Id"), ftInteger);
        table->FieldDefs()->Add(QStringLiteral("ParentId"), ftInteger);
        table->CreateDataSet();
        auto* src = Create<TDataSource>(form.get());
        src->SetDataSet(table);
        grid = Create<TDBGridEh>(form.get());
        grid->SetParent(form.get());
        grid->SetBounds(5, 5, Width - 20, Height - 20);
        grid->SetDataSource(src);
    }
    // The records as a tree by Id and ParentId, every node open.
    void ShowAsTree()
    {
        table->TreeList()->SetKeyFieldName(QStringLiteral("Id"));
        table->TreeList()->SetRefParentFieldName(QStringLiteral("ParentId"));
        table->TreeList()->SetDefaultNodeExpanded(true);
        table->TreeList()->SetActive(true);
    }
};

// Rows fitted to their wrapped text take their heights from the first time the grid shows, set
// up before it shows, and follow every width their column is given in code: as a list and as
// a tree (whose first column also holds the tree's lines).
TEST(GridRowsFittedToText, TakeTheirHeightsWhenTheGridShowsAndWhenAColumnWidens)
{
    const QString longText = QStringLiteral("длинный текст примечания, который в узкой колонке займёт несколько строк");
    for (const bool tree : {false, true}) {
        SCOPED_TRACE(tree ? "tree" : "list");
        TreeTableOnForm on(500, 400);
        TMemTableEh* table = on.table;
        TDBGridEh* grid = on.grid;
        // 1 short > 2 long, 3 long > 4 short
        table->AppendRecord({Variant(QStringLiteral("коротко")), Variant(1), Variant::Null()});
        table->AppendRecord({Variant(longText), Variant(2), Variant(1)});
        table->AppendRecord({Variant(longText), Variant(3), Variant::Null()});
        table->AppendRecord({Variant(QStringLiteral("коротко")), Variant(4), Variant(3)});
        if (tree)
            on.ShowAsTree();
        table->First();
        grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghAutoFitRowHeight});
        TColumnEh* name = grid->Columns()->Items(0);
        name->SetWidth(120);
        on.form->Show();
        PumpDBGrid();
        const int top = grid->TopDataOffset(), std = grid->StdDefaultRowHeight();
        ASSERT_EQ(grid->RowCount(), top + 4);
        auto heights = [&] {
            std::vector<int> h;
            for (int r = 0; r < 4; ++r)
                h.push_back(grid->GridRowHeightWithoutLine(top + r));
            return h;
        };
        auto fitted = [&] {
            std::vector<int> h;
            for (int r = 0; r < 4; ++r)
                h.push_back(grid->GetDataRowHeight(r));
            return h;
        };
        const std::vector<int> narrow = heights();
        EXPECT_EQ(narrow, fitted());
        EXPECT_GT(narrow[1], 2 * std) << "the long text is not wrapped";
        EXPECT_EQ(narrow[0], std);

        name->SetWidth(400);
        PumpDBGrid();
        const std::vector<int> wide = heights();
        EXPECT_EQ(wide, fitted());
        EXPECT_LT(wide[1], narrow[1]);
        EXPECT_LT(wide[2], narrow[2]);

        name->SetWidth(120);
        PumpDBGrid();
        EXPECT_EQ(heights(), narrow);
    }
}

}  // namespace

namespace {

// A table shown as a tree, scrolled: the current record keeps its place on the screen across a
// record posted, a refresh, a node above it folded and opened again by the program, and the
// position saved and restored around the first node folded and the table re-sorted.
TEST(GridOverTree, TheCurrentRecordKeepsItsScreenRowAcrossChangesOfTheRows)
{
    TreeTableOnForm on(400, 260);
    TMemTableEh* table = on.table;
    TDBGridEh* grid = on.grid;
    // r0 > r0k0 r0k1 r0k2, r1 > ..., 20 nodes with 3 leaves each
    for (int r = 0, id = 1; r < 20; ++r) {
        const int root = id++;
        table->AppendRecord({Variant(QStringLiteral("r%1").arg(r)), Variant(root), Variant::Null()});
        for (int k = 0; k < 3; ++k)
            table->AppendRecord({Variant(QStringLiteral("r%1k%2").arg(r).arg(k)), Variant(id++), Variant(root)});
    }
    on.ShowAsTree();
    on.form->Show();
    PumpDBGrid();
    auto name = [&] { return table->FieldByName(QStringLiteral("Name"))->AsString(); };
    // Folds or opens a node by the program, the cursor left where it was.
    auto setExpanded = [&](const char* Node, bool Expanded) {
        const TBookmark at = table->Bookmark();
        table->DisableControls();
        ASSERT_TRUE(table->Locate(QStringLiteral("Name"), Variant(QString::fromLatin1(Node)), TLocateOptions()));
        table->SetTreeNodeExpanded(Expanded);
        table->SetBookmark(at);
        table->EnableControls();
        PumpDBGrid();
    };
    ASSERT_TRUE(table->Locate(QStringLiteral("Name"), Variant(QStringLiteral("r10k1")), TLocateOptions()));
    PumpDBGrid();
    grid->SafeSetTopRow(grid->Row() - 3);
    PumpDBGrid();
    const int top = grid->TopRow(), row = grid->Row();
    ASSERT_GT(top, grid->TopDataOffset()) << "the grid did not scroll";

    table->Edit();
    table->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("r10k1*"));
    table->Post();
    PumpDBGrid();
    EXPECT_EQ(grid->TopRow(), top);
    EXPECT_EQ(grid->Row(), row);

    table->Refresh();
    PumpDBGrid();
    EXPECT_EQ(name(), QStringLiteral("r10k1*"));
    EXPECT_EQ(grid->TopRow(), top);
    EXPECT_EQ(grid->Row(), row);

    // r9's three leaves go and come back: the record's row moves with them, the view stays.
    setExpanded("r9", false);
    EXPECT_EQ(name(), QStringLiteral("r10k1*"));
    EXPECT_EQ(grid->Row(), row - 3);
    EXPECT_EQ(grid->TopRow(), top);
    EXPECT_EQ(grid->RowCount(), grid->TopDataOffset() + 77);
    setExpanded("r9", true);
    EXPECT_EQ(grid->Row(), row);
    EXPECT_EQ(grid->TopRow(), top);

    grid->SaveVertPos(QStringLiteral("Id"));
    table->DisableControls();
    table->First();
    table->SetTreeNodeExpanded(false);
    table->SetSortOrder(QStringLiteral("Name"));   // r0 r1 r10 r11 ... r19 r2 ...
    table->EnableControls();
    PumpDBGrid();
    grid->RestoreVertPos(QStringLiteral("Id"));
    PumpDBGrid();
    EXPECT_EQ(name(), QStringLiteral("r10k1*"));
    EXPECT_LT(grid->Row(), row) << "the record did not move up with the new order";
    EXPECT_EQ(grid->Row() - grid->TopRow(), row - top);
}

}  // namespace
