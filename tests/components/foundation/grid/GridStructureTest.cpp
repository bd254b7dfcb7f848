/*
 * Checks the grid's structure rather than its mouse handling: the shape of a new grid, the rules
 * on the current and anchor cells, how options and fixed, frozen and contra counts constrain one
 * another, what deleting and moving rows and columns does to lengths and to the current column,
 * when a deferred layout is made, where cells are placed and hit, draw-style attachment, streaming
 * of cell extents, right-to-left mirroring, the paint lock, and descendant factories. Most tests
 * use the fixture's Grid; ErrorOf returns the message of what its call throws, so refusals are
 * checked by their exact text.
 */
#include "GridTestSupport.h"

#include "platform/rtl/Filer.h"

using namespace gridtest;

TEST_F(GridFixture, NewGridShape)
{
    // A grid made here, away from the fixture's bounds, shows the defaults: 6 by 6 cells in 300 by
    // 120 pixels.
    auto gHolder = CreateUnique<TTestGrid>(nullptr);
    TTestGrid& g = *gHolder;
    EXPECT_EQ(g.ColCount(), 6);
    EXPECT_EQ(g.RowCount(), 6);
    EXPECT_EQ(g.Width(), 300);
    EXPECT_EQ(g.Height(), 120);
    // With one fixed column and row, (1,1) is the first cell that can be current, and the anchor
    // starts on it too.
    EXPECT_EQ(g.CurCell(), GridCoord(1, 1));
    EXPECT_EQ(g.AnchorCell(), GridCoord(1, 1));
    EXPECT_EQ(g.DefaultColWidth(), 50);
    EXPECT_EQ(g.DefaultRowHeight(), 20);
    EXPECT_TRUE(g.Options().Contains(goContraHorzBoundaryLineEh));
    EXPECT_FALSE(g.Options().Contains(goRangeSelectEh));
    EXPECT_EQ(g.HorzScrollBarPanelControl()->Name(), "HorzScrollBarPanelControl");
    EXPECT_EQ(g.CornerScrollBarPanelControl()->Name(), "CornerScrollBarPanelControl");
}

TEST_F(GridFixture, CurrentCellChecksAndRefusals)
{
    // ColCount is one past the last column that can be current, and row -1 is before every row;
    // both are refused.
    EXPECT_EQ(ErrorOf([&] { Grid->SetCurrentCell(Grid->ColCount(), 1, false, false); }), "Grid index out of range");
    EXPECT_THROW(Grid->SetCurrentCell(1, -1, false, false), EInvalidGridOperationEh);
    // Column 3 is made unselectable, so the move to (3,2) is ignored, while (2,3) moves both the
    // current cell and the anchor.
    Grid->Selectable = [](int c, int) { return c != 3; };
    Grid->SetCurrentCell(3, 2, true, true);
    EXPECT_EQ(Grid->CurCell(), GridCoord(1, 1));
    Grid->SetCurrentCell(2, 3, true, true);
    EXPECT_EQ(Grid->CurCell(), GridCoord(2, 3));
    EXPECT_EQ(Grid->AnchorCell(), GridCoord(2, 3));

    // The anchor reaches contra cells, the current cell does not.
    Grid->SetContraColCount(2);
    // With two contra columns FullColCount is 6 + 2 = 8, so index 7 is the last contra column: the
    // anchor may reach it, which gives a range against the current (2,3); index 8 is refused, and
    // the current cell still stops before ColCount.
    Grid->SetAnchorCell(Grid->FullColCount() - 1, 2);
    EXPECT_EQ(Grid->AnchorCell().X, 7);
    EXPECT_TRUE(Grid->HasRangeSelection());
    EXPECT_EQ(ErrorOf([&] { Grid->SetAnchorCell(Grid->FullColCount(), 2); }),
              "TCustomGridEh.SetAnchorCell: Grid index out of range");
    EXPECT_THROW(Grid->SetCurrentCell(Grid->ColCount(), 2, false, false), EInvalidGridOperationEh);
}

TEST_F(GridFixture, RowSelectDropsAlwaysShowEditor)
{
    TGridOptionsEh o = Grid->Options();
    o.Include(goRowSelectEh);
    o.Include(goAlwaysShowEditorEh);
    // Row select and always-show-editor set together: row select is kept and always-show-editor is
    // dropped.
    Grid->SetOptions(o);
    EXPECT_TRUE(Grid->Options().Contains(goRowSelectEh));
    EXPECT_FALSE(Grid->Options().Contains(goAlwaysShowEditorEh));
}

TEST_F(GridFixture, FrozenColumnsStayReachable)
{
    Grid->SetFixedColCount(2);
    Grid->SetFrozenColCount(1);
    Grid->SetCurrentCell(0, 1, false, false);
    // Column 0 cannot stay current here; clamping moves it to column 1.
    Grid->ClampCurrentCell();
    EXPECT_EQ(Grid->Col(), 1);
    // Fewer fixed cells than frozen ones: the frozen count follows.
    EXPECT_THROW(Grid->SetFrozenColCount(3), EInvalidGridOperationEh);
    Grid->SetFixedColCount(0);
    EXPECT_EQ(Grid->FrozenColCount(), 0);
    // A negative fixed row count is refused with this exact message, spelled as it stands.
    EXPECT_EQ(ErrorOf([&] { Grid->SetFixedRowCount(-1); }), "RolRowCount can be less then 0");
}

TEST_F(GridFixture, ColumnMoveKeepsTheLogicalCurrentColumn)
{
    struct Case { int Current, From, To, Expected; };
    // Current, From, To, Expected. Moving 2 to 5 shifts columns 3..5 left by one, so current 3
    // becomes 2; the moved column itself takes current 2 to 5; moving 5 to 2 shifts 2..4 right, so
    // 4 becomes 5; column 1, outside the span, stays.
    const Case cases[] = {{3, 2, 5, 2}, {2, 2, 5, 5}, {4, 5, 2, 5}, {1, 2, 5, 1}};
    for (const Case& c : cases) {
        // The count is reset before each case so every case starts from eight columns.
        Grid->SetColCount(8);
        Grid->SetCurrentCell(c.Current, 1, false, false);
        Grid->MoveColExtent(c.From, c.To);
        EXPECT_EQ(Grid->Col(), c.Expected) << c.Current << " " << c.From << "->" << c.To;
        // After every move the anchor sits on the current cell.
        EXPECT_EQ(Grid->AnchorCell(), Grid->CurCell());
    }
}

TEST_F(GridFixture, DeletingRowsAndColumnsOnlyFromTheRollingArea)
{
    Grid->SetRowCount(4);
    Grid->SetRowHeights(2, 33);
    Grid->DeleteRow(2);
    EXPECT_EQ(Grid->RowCount(), 3);
    // The height of 33 went with the deleted row: the row now at index 2 has the default 20.
    EXPECT_EQ(Grid->RowHeights(2), 20);
    Grid->SetContraRowCount(1);
    // With one contra row and three rows, only rows 1 and 2 are rolling: 0 is fixed, 3 is the
    // contra row, and 4 and -1 lie outside.
    for (int bad : {0, 3, 4, -1})
        EXPECT_EQ(ErrorOf([&] { Grid->DeleteRow(bad); }), "Grid index out of range") << bad;
    Grid->DeleteRow(2);
    // Once row 2 is gone, row 1 is the only rolling row, and it cannot be deleted.
    EXPECT_EQ(ErrorOf([&] { Grid->DeleteRow(1); }), "Grid index out of range");   // the last rolling row
    EXPECT_EQ(Grid->RowCount(), 2);

    Grid->SetColWidths(2, 70);
    Grid->DeleteCol(2);
    EXPECT_EQ(Grid->ColCount(), 5);
    // As with rows, the width of 70 left with column 2, so the column now at 2 has the default 50.
    EXPECT_EQ(Grid->ColWidths(2), 50);
    // The fixed column cannot be deleted, and neither column 0 nor row RowCount can start the
    // scrolled view.
    EXPECT_THROW(Grid->DeleteCol(0), EInvalidGridOperationEh);
    EXPECT_THROW(Grid->SetLeftCol(0), EInvalidGridOperationEh);
    EXPECT_THROW(Grid->SetTopRow(Grid->RowCount()), EInvalidGridOperationEh);
}

// Widths and heights are read and written by full index; one outside every area is refused and
// changes nothing.
TEST_F(GridFixture, CellLengthsOutsideTheGridAreRefused)
{
    Grid->SetContraColCount(1);
    Grid->SetContraRowCount(2);
    // The last full indices are the contra cells', and their lengths can be set and read like any
    // other.
    Grid->SetColWidths(Grid->FullColCount() - 1, 31);
    Grid->SetRowHeights(Grid->FullRowCount() - 1, 17);
    EXPECT_EQ(Grid->ColWidths(Grid->FullColCount() - 1), 31);
    EXPECT_EQ(Grid->RowHeights(Grid->FullRowCount() - 1), 17);
    const int cols = Grid->FullColCount(), rows = Grid->FullRowCount();
    // For each side, -1, one past the last full index and far beyond are checked for both writing
    // and reading.
    for (int bad : {-1, cols, cols + 40}) {
        EXPECT_EQ(ErrorOf([&] { Grid->SetColWidths(bad, 10); }), "Grid index out of range") << bad;
        EXPECT_EQ(ErrorOf([&] { Grid->ColWidths(bad); }), "Grid index out of range") << bad;
    }
    for (int bad : {-1, rows, rows + 40}) {
        EXPECT_EQ(ErrorOf([&] { Grid->SetRowHeights(bad, 10); }), "Grid index out of range") << bad;
        EXPECT_EQ(ErrorOf([&] { Grid->RowHeights(bad); }), "Grid index out of range") << bad;
    }
    // After the refusals the counts and the lengths set before are unchanged.
    EXPECT_EQ(Grid->FullColCount(), cols);
    EXPECT_EQ(Grid->ColWidths(0), 50);
    EXPECT_EQ(Grid->ColWidths(cols - 1), 31);
    EXPECT_EQ(Grid->RowHeights(rows - 1), 17);
}

// Counts changed inside a boundaries bracket are laid out once the last bracket ends.
TEST_F(GridFixture, ALayoutAskedForInsideTheBoundariesBracketIsMadeWhenItEnds)
{
    Grid->SetBounds(0, 0, 400, 200);
    Grid->BeginBoundariesUpdate();
    Grid->BeginBoundariesUpdate();
    Grid->SetFixedColCount(2);
    Grid->SetContraColCount(1);
    Grid->EndBoundariesUpdate();
    // After the inner end the boundary still reflects one fixed column of 50.
    EXPECT_EQ(Grid->HorzAxis()->FixedBoundary(), 50) << "still inside the outer bracket";
    Grid->EndBoundariesUpdate();
    // The outer end lays out two fixed columns, 2 × 50 = 100, and one contra column of 50 plus its
    // 1-pixel boundary line at the right.
    EXPECT_EQ(Grid->HorzAxis()->FixedBoundary(), 100);
    EXPECT_EQ(Grid->HorzAxis()->ContraStart(), Grid->ClientWidth() - 50 - 1);
    // x = 75 now falls in fixed column 1, which spans 50..100.
    EXPECT_EQ(Grid->CellAtPoint(75, 30), GridCoord(1, 1));
    Grid->EndBoundariesUpdate();   // an unmatched end changes nothing
    EXPECT_EQ(Grid->HorzAxis()->FixedBoundary(), 100);
}

TEST_F(GridFixture, CellRectanglesOverAreas)
{
    Grid->SetBounds(0, 0, 300, 140);
    Grid->SetColCount(10);
    Grid->SetContraColCount(1);
    Grid->SetColWidths(10, 30);
    // Contra area: 30 pixels plus the boundary line at the right edge.
    EXPECT_EQ(Grid->HorzAxis()->ContraStart(), 300 - 31 - (Grid->VertScrollBar()->IsScrollBarShowing() ? 17 : 0));
    // Column 0 spans 0..50 and column 2 spans 100..150; row 0 spans 0..20 and row 1 spans 20..40.
    EXPECT_EQ(Grid->CellRectEx(0, 0), TRect(0, 0, 50, 20));
    EXPECT_EQ(Grid->CellRectEx(2, 1), TRect(100, 20, 150, 40));
    const int cs = Grid->HorzAxis()->ContraStart();
    EXPECT_EQ(Grid->CellRectEx(10, 1), TRect(cs, 20, cs + 30, 40));
    // A column cut by the contra area is clipped to it.
    const TRect cut = Grid->CellRectEx(5, 1);
    EXPECT_EQ(cut.Right, cs);
    Grid->SetLeftCol(3);
    // With LeftCol at 3, column 3 starts right after the fixed column at 50, and columns 1 and 2
    // get no width.
    EXPECT_EQ(Grid->CellRectEx(3, 1).Left, 50);
    EXPECT_LE(Grid->CellRectEx(2, 1).Width(), 0);   // scrolled out to the left
    EXPECT_EQ(Grid->CellAtPoint(60, 25), GridCoord(3, 1));
    EXPECT_EQ(Grid->CellAtPoint(cs + 1, 25), GridCoord(10, 1));
    // A point left of the client area gives column -1; the row is still found.
    EXPECT_EQ(Grid->CellAtPoint(-1, 25), GridCoord(-1, 1));
}

TEST_F(GridFixture, DrawStyleAttachment)
{
    TGridDrawStyleEh* def = GetDefaultGridDrawStyle();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(Grid->DrawStyle(), def);
    // A grid starts on the default style and is registered for its change notifications;
    // SetDrawStyle moves that registration to the new style.
    EXPECT_TRUE(def->GridInChangeNotification(Grid));
    auto* own = Create<TGridDrawStyleEh>(nullptr);
    Grid->SetDrawStyle(own);
    EXPECT_FALSE(def->GridInChangeNotification(Grid));
    EXPECT_TRUE(own->GridInChangeNotification(Grid));
    // The update region is emptied first, so the region found below can only come from deleting
    // the style.
    ValidateRect(Grid->Handle(), nullptr);
    delete own;   // the grid goes back to the default style and draws itself anew
    EXPECT_EQ(Grid->DrawStyle(), def);
    EXPECT_TRUE(def->GridInChangeNotification(Grid));
    TRect dirty;
    EXPECT_TRUE(GetUpdateRect(Grid->Handle(), &dirty, false));
    EXPECT_EQ(dirty, Grid->ClientRect());
}

TEST_F(GridFixture, CellExtentsGoWithTheComponentWhenAsked)
{
    Grid->SetSaveCellExtents(true);
    Grid->SetColWidths(2, 77);
    Grid->SetRowHeights(3, 33);
    TMemoryStream s;
    {
        TWriter w(&s);
        // Both grids save cell extents; the writer writes the grid's properties and closes the
        // list, and the reader reads properties into the other grid until that end.
        w.WriteProperties(Grid);
        w.WriteListEnd();
    }
    s.SetPosition(0);
    auto otherHolder = CreateUnique<TTestGrid>(nullptr);
    TTestGrid& other = *otherHolder;
    other.SetSaveCellExtents(true);
    {
        TReader r(&s);
        while (!r.EndOfList())
            r.ReadProperty(&other);
    }
    EXPECT_EQ(other.ColWidths(2), 77);
    EXPECT_EQ(other.RowHeights(3), 33);
    // A column that was never widened keeps the default width of 50 in the copy.
    EXPECT_EQ(other.ColWidths(1), 50);
}

TEST_F(GridFixture, RightToLeftMirrorsHitsAndRectangles)
{
    Grid->SetBounds(0, 0, 400, 200);
    Grid->SetBiDiMode(bdRightToLeft);
    // Column 0 is at the right edge: client 350..400.
    EXPECT_EQ(Grid->CellAtPoint(390, 10), GridCoord(0, 0));
    EXPECT_EQ(Grid->CellAtPoint(340, 30), GridCoord(1, 1));
    // Mirrored, column 1 spans client 300..350.
    EXPECT_EQ(Grid->CellRectEx(1, 1), TRect(300, 20, 350, 40));
    Grid->Render();
    const auto* c = Grid->Find(1, 1);
    ASSERT_NE(c, nullptr);
    // The rectangle recorded while rendering is the unmirrored one, 50..100, since the canvas
    // itself is mirrored.
    EXPECT_EQ(c->Rect, TRect(50, 20, 100, 40));   // drawn on the mirrored canvas
    Grid->LockPaint();
    Grid->Render();
    // Under the paint lock, a render draws no cells.
    EXPECT_TRUE(Grid->Cells.empty());
    Grid->UnlockPaint();
    // Two unlocks after one lock leave the count at zero.
    Grid->UnlockPaint();   // never below zero
    EXPECT_EQ(Grid->PaintLockCount(), 0);
}

// A repaint asked for while paint is locked (a walk sizing every row) comes once the last lock
// goes: a paint that arrives meanwhile draws nothing.
TEST_F(GridFixture, AnInvalidationUnderThePaintLockRepaintsWhenTheLockGoes)
{
    // Drain runs pending messages so earlier paints are out of the way before Cells is cleared.
    Drain();
    Grid->Cells.clear();
    Grid->LockPaint();
    Grid->LockPaint();
    Grid->Invalidate();
    Drain();
    Grid->UnlockPaint();
    Drain();
    // One of the two locks still holds, so the drain paints nothing.
    EXPECT_TRUE(Grid->Cells.empty());
    Grid->UnlockPaint();
    Drain();
    EXPECT_FALSE(Grid->Cells.empty());
}

namespace {

// A descendant that supplies its own parts, as the data-aware grid does.
class TOwnPartsGrid : public TTestGrid {
public:
    // Each factory override records its part in Made before building it, and UpdateBoundaries sets
    // LaidOut before laying out as usual.
    explicit TOwnPartsGrid(TComponent* AOwner) : TTestGrid(AOwner) {}
    struct TMyScrollBar : TGridScrollBarEh {
        using TGridScrollBarEh::TGridScrollBarEh;
    };
    struct TMyLineColors : TGridLineColorsEh {
        using TGridLineColorsEh::TGridLineColorsEh;
    };
    QStringList Made;
    TGridScrollBarEh* CreateScrollBar(TScrollBarKind AKind) override
    {
        Made << (AKind == sbHorizontal ? QStringLiteral("horz bar") : QStringLiteral("vert bar"));
        // The subclass returned here is what the dynamic_cast checks below look for.
        return new TMyScrollBar(this, AKind);
    }
    TGridLineColorsEh* CreateGridLineColors() override
    {
        Made << QStringLiteral("line colors");
        return new TMyLineColors(this);
    }
    TGridScrollBarPanelControlEh* CreateHorzScrollBarPanel() override
    {
        Made << QStringLiteral("horz panel");
        // The panels are built by the base factory; only the call is recorded.
        return TTestGrid::CreateHorzScrollBarPanel();
    }
    TSizeGripPanelEh* CreateCornerPanel() override
    {
        Made << QStringLiteral("corner");
        return TTestGrid::CreateCornerPanel();
    }
    bool LaidOut = false;
    void UpdateBoundaries() override
    {
        LaidOut = true;
        TTestGrid::UpdateBoundaries();
    }
};

}  // namespace

TEST_F(GridFixture, DescendantFactoriesRunWhileTheGridIsCreated)
{
    auto g = CreateUnique<TOwnPartsGrid>(Form);
    // Made already holds all five parts in this order when CreateUnique returns, and a layout has
    // been made.
    EXPECT_EQ(g->Made, QStringList({"horz bar", "vert bar", "line colors", "horz panel", "corner"}));
    EXPECT_TRUE(g->LaidOut);
    EXPECT_NE(dynamic_cast<TOwnPartsGrid::TMyScrollBar*>(g->HorzScrollBar()), nullptr);
    EXPECT_NE(dynamic_cast<TOwnPartsGrid::TMyScrollBar*>(g->VertScrollBar()), nullptr);
    EXPECT_NE(dynamic_cast<TOwnPartsGrid::TMyLineColors*>(g->GridLineColors()), nullptr);
    // The horizontal panel is parented to the grid that made it.
    EXPECT_EQ(g->HorzScrollBarPanelControl()->Parent(), g.get());
    EXPECT_EQ(g->CornerScrollBarPanelControl()->Name(), "CornerScrollBarPanelControl");
}
