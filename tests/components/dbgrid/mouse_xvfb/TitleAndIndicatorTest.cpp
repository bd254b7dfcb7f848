// The grid's mouse on a real X server: two titles sorted by Ctrl-clicks, the sorting applied when
// Ctrl is let go in the focused grid; selected rows painted in the indicator with their check
// boxes.
#include "support/GridOnXServer.h"
#include "support/MenuWaiting.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

using namespace testsupport;

namespace {

class GridMouseOnXServer : public GridOnXServer {
protected:
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid(false);
        for (int i = 1; i <= 4; ++i)
            table->AppendRecord({Variant(i), Variant(QStringLiteral("Имя %1").arg(5 - i))});
        table->First();
        grid->ColumnDefValues()->Title()->SetTitleButton(true);
        ShowAndFocus(form.get(), grid);
    }
    void Click(TPoint P, Qt::KeyboardModifiers Mods)
    {
        QWidget* w = grid->Widget();
        const TPoint s = grid->ClientToScreen(P);
        const QPoint g(s.X, s.Y);
        QMouseEvent press(QEvent::MouseButtonPress, w->mapFromGlobal(g), g, Qt::LeftButton, Qt::LeftButton, Mods);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, w->mapFromGlobal(g), g, Qt::LeftButton, Qt::NoButton, Mods);
        QApplication::sendEvent(w, &release);
        WaitEvents(50);
    }
};

TEST_F(GridMouseOnXServer, CtrlClickedTitlesSortOnceWhenCtrlIsLetGoInTheFocusedGrid)
{
    ASSERT_EQ(QApplication::focusWidget(), grid->Widget());
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghAutoSortMarking, dghMultiSortMarking});
    QList<int> counts;
    grid->OnSortMarkingChanged = TNotifyEvent([&](TObject*) { counts << grid->SortMarkedColumns()->Count(); });

    Click(CellPoint(grid->DataToRawColumn(1), 0), Qt::ControlModifier);
    Click(CellPoint(grid->DataToRawColumn(0), 0), Qt::ControlModifier);
    EXPECT_TRUE(counts.isEmpty());
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &up);
    EXPECT_EQ(counts, QList<int>{2});
    EXPECT_EQ(grid->SortMarkedColumns()->Items(0), grid->Columns()->Items(1));
    EXPECT_EQ(static_cast<TColumnTitleEh*>(grid->Columns()->Items(1)->Title())->SortIndex(), 1);
    EXPECT_EQ(static_cast<TColumnTitleEh*>(grid->Columns()->Items(0)->Title())->SortIndex(), 2);
}

TEST_F(GridMouseOnXServer, SelectedRowsShowTheirCheckBoxAndHighlightInTheIndicator)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    grid->SetIndicatorOptions(TDBGridEhIndicatorOptions{gioShowRowIndicatorEh, gioShowRowselCheckboxesEh});
    WaitEvents(100);
    const int top = grid->TopDataOffset();
    // With check boxes a plain click toggles, so two rows end up selected.
    Click(CellPoint(0, top + 1), Qt::NoModifier);
    Click(CellPoint(0, top + 2, 3), Qt::NoModifier);
    ASSERT_EQ(grid->SelectedRows()->Count(), 2);
    grid->Repaint();
    WaitEvents(100);

    const QImage shot = SettledShot(grid);
    const TPoint origin = grid->ClientToScreen(TPoint(0, 0));
    const QPoint w0 = grid->Widget()->mapToGlobal(QPoint(0, 0));
    auto box = [&](int ARow) {
        const TRect r = grid->CellRect(0, ARow);
        const int checkRight = r.Right - 11;
        const QRect area(origin.X - w0.x() + checkRight - grid->RowselCheckboxesWidth(), origin.Y - w0.y() + r.Top,
                         grid->RowselCheckboxesWidth(), r.Height());
        return shot.copy(area);
    };
    EXPECT_NE(box(top), box(top + 1)) << "unselected and selected rows look the same";
    EXPECT_EQ(box(top + 1), box(top + 2)) << "the second selected row looks like the first";
    EXPECT_EQ(box(top), box(top + 3)) << "the unselected rows alike";
}

}  // namespace

namespace {

// With multi-line titles a title button is the column's own leaf: a press on the header above
// it, which other columns share, sorts nothing; a filter button sits in the leaf too.
TEST_F(GridMouseOnXServer, AMultiTitleHeaderIsNoTitleButtonOfTheColumnUnderIt)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghAutoSortMarking});
    int sorted = 0;
    grid->OnSortMarkingChanged = TNotifyEvent([&](TObject*) { ++sorted; });
    grid->Columns()->Items(0)->Title()->SetCaption(QStringLiteral("Контрагент|Код"));
    grid->Columns()->Items(1)->Title()->SetCaption(QStringLiteral("Контрагент|Имя"));
    grid->TitleParams()->SetMultiTitle(true);
    grid->LayoutChanged();
    WaitEvents(50);
    const int raw = grid->DataToRawColumn(0);
    const TRect cell = grid->CellRect(raw, 0);
    THeadTreeNode* leaf = grid->LeafFieldArr()[0].FLeaf;
    ASSERT_NE(leaf->Host, nullptr);
    ASSERT_LT(leaf->Height + 4, cell.Height()) << "no header above the leaf";
    const int x = (cell.Left + cell.Right) / 2;
    const TPoint header(x, cell.Top + 3);
    const TPoint inLeaf(x, cell.Bottom - leaf->Height / 2);

    Click(header, Qt::NoModifier);
    EXPECT_EQ(sorted, 0);
    EXPECT_EQ(grid->Columns()->Items(0)->Title()->SortMarker(), smNoneEh);
    Click(inLeaf, Qt::NoModifier);
    EXPECT_EQ(sorted, 1);
    EXPECT_NE(grid->Columns()->Items(0)->Title()->SortMarker(), smNoneEh);

    // Pressed in the leaf, released on the header: no click.
    QWidget* w = grid->Widget();
    auto send = [&](QEvent::Type Type, TPoint P, Qt::MouseButtons Buttons) {
        const QPointF at(P.X, P.Y);
        QMouseEvent e(Type, at, w->mapToGlobal(at), Qt::LeftButton, Buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    const TPoint inLeafAgain(x + 6, inLeaf.Y);
    send(QEvent::MouseButtonPress, inLeafAgain, Qt::LeftButton);
    send(QEvent::MouseMove, header, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, header, Qt::NoButton);
    WaitEvents(20);
    EXPECT_EQ(sorted, 1);

    // The filter button of the leaf is hit where it is drawn, in the leaf.
    grid->STFilter()->SetVisible(true);
    grid->STFilter()->SetLocation(stflInTitleFilterEh);
    grid->LayoutChanged();
    WaitEvents(50);
    const TRect button = grid->TitleFilterButtonAt(raw, 0);
    const TRect cellNow = grid->CellRect(raw, 0);
    leaf = grid->LeafFieldArr()[0].FLeaf;
    EXPECT_GE(button.Top, cellNow.Bottom - leaf->Height) << "the button is hit outside its leaf";
    EXPECT_LE(button.Bottom, cellNow.Bottom);
}

}  // namespace

// A click on a cell that the grid's own cell-click event leaves unprocessed goes on to the
// grid's center, whose event learns the cell, the button and the point inside the cell.
TEST_F(GridMouseOnXServer, ACellClickTheGridLeavesGoesOnToItsCenter)
{
    TDBGridEhCenter center;
    grid->SetCenter(&center);
    struct Seen {
        TCustomGridEh* Grid;
        TGridCoord Cell;
        TMouseButton Button;
        int X, Y;
    };
    QList<Seen> seen;
    center.OnCellMouseClick = [&](TCustomGridEh* G, TGridCoord Cell, TMouseButton Button, TShiftState, int X, int Y,
                                  bool&) { seen << Seen{G, Cell, Button, X, Y}; };
    bool gridTakes = false;
    int gridClicks = 0;
    grid->OnCellMouseClick = [&](TCustomGridEh*, TGridCoord, TMouseButton, TShiftState, int, int, bool& Processed) {
        ++gridClicks;
        Processed = gridTakes;
    };
    const int col = grid->DataToRawColumn(1), row = grid->TopDataOffset() + 2;
    const TRect cell = grid->CellRect(col, row);
    Click(TPoint(cell.Left + 7, cell.Top + 4), Qt::NoModifier);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].Grid, grid);
    EXPECT_EQ(seen[0].Cell.X, col);
    EXPECT_EQ(seen[0].Cell.Y, row);
    EXPECT_EQ(seen[0].Button, mbLeft);
    EXPECT_EQ(seen[0].X, 7);
    EXPECT_EQ(seen[0].Y, 4);

    // (another row, so that the press makes no double click)
    gridTakes = true;
    const TRect next = grid->CellRect(col, row + 1);
    Click(TPoint(next.Left + 7, next.Top + 4), Qt::NoModifier);
    EXPECT_EQ(gridClicks, 2);
    EXPECT_EQ(seen.size(), 1);
    grid->SetCenter(nullptr);
}

namespace {

// The indicator title sinks while its menu is up, and its drop-down sign shows there.
TEST_F(GridMouseOnXServer, TheIndicatorTitleSinksWhileItsMenuIsUp)
{
    grid->SetOptionsEh(grid->OptionsEh().Include(dghFixed3D));
    grid->IndicatorTitle()->TitleButton = true;
    WaitEvents(50);
    auto corner = [&] {
        grid->Repaint();
        WaitEvents(30);
        const TRect r = grid->CellRect(0, 0);
        return grid->Widget()->grab(QRect(r.Left, r.Top, r.Width(), r.Height())).toImage();
    };
    const QImage raised = corner();
    QImage down;
    WhenMenuShows([&](QMenu* m) {
        down = corner();
        m->close();
    });
    Click(CellPoint(0, 0), Qt::NoModifier);
    ASSERT_FALSE(down.isNull()) << "no menu";
    EXPECT_NE(down, raised);
    EXPECT_EQ(corner(), raised) << "up again once the menu is gone";

    grid->IndicatorTitle()->SetShowDropDownSign(true);
    EXPECT_NE(corner(), raised) << "the drop-down sign";
}

}  // namespace

// Records Ctrl-clicked in the indicator, then a title click sorting the table the other way (as
// the application does in its sort handler): the same records stay selected in their new rows,
// and a Ctrl-click on one of them unselects it.
TEST_F(GridMouseOnXServer, RecordsSelectedBeforeASortStaySelectedInTheirNewRows)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghAutoSortMarking});
    grid->OnSortMarkingChanged = TNotifyEvent([&](TObject*) {
        TColumnEh* c = grid->SortMarkedColumns()->Count() ? grid->SortMarkedColumns()->Items(0) : nullptr;
        if (c)
            table->SortByFields(c->FieldName() + (static_cast<TColumnTitleEh*>(c->Title())->SortMarker() == smUpEh ? QString() : QStringLiteral(" DESC")));
    });
    const int top = grid->TopDataOffset();
    Click(CellPoint(0, top), Qt::ControlModifier);
    Click(CellPoint(0, top + 1), Qt::ControlModifier);
    ASSERT_EQ(grid->SelectedRows()->Count(), 2);

    // Names run 4, 3, 2, 1 down the codes: sorted by name the codes come 4, 3, 2, 1 (or the other way).
    Click(CellPoint(grid->DataToRawColumn(1), 0), Qt::NoModifier);
    ASSERT_EQ(grid->SortMarkedColumns()->Count(), 1);
    auto selectedCodes = [&] {
        QList<int> codes;
        for (int r = 0; r < grid->RowCount() - top; ++r) {
            TInstantReadGuardEh read(table, r);
            if (grid->Selection()->DataCellSelected(0, table->Bookmark()))
                codes << table->FieldByName(QStringLiteral("Code"))->AsInteger();
        }
        std::sort(codes.begin(), codes.end());
        return codes;
    };
    EXPECT_EQ(selectedCodes(), (QList<int>{1, 2}));

    // Code 1 is now in the last row or the first; a Ctrl-click there takes it out.
    int rowOfOne = -1;
    for (int r = 0; r < grid->RowCount() - top && rowOfOne < 0; ++r) {
        TInstantReadGuardEh read(table, r);
        if (table->FieldByName(QStringLiteral("Code"))->AsInteger() == 1)
            rowOfOne = r;
    }
    ASSERT_GE(rowOfOne, 0);
    Click(CellPoint(0, top + rowOfOne), Qt::ControlModifier);
    EXPECT_EQ(selectedCodes(), QList<int>{2});
    EXPECT_EQ(grid->SelectedRows()->Count(), 1);
}
