// The base grid driven by key presses the X server makes: Shift+Tab arrives as its own key
// (back-tab), characters arrive as the keyboard types them, and the editor opens while keys
// are still coming.
#include "support/QStringPrint.h"
#include "support/ScreenPictures.h"
#include "support/ServerKeyboard.h"
#include "support/XvfbEnvironment.h"

#include "components/foundation/GridToolCtrlsEh.h"
#include "components/foundation/GridsEh.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <QWidget>

using namespace testsupport;

namespace {

// Five data columns with their cell names as text; column 3 is no tab stop.
class TKeysGrid : public TCustomGridEh {
public:
    explicit TKeysGrid(TComponent* AOwner) : TCustomGridEh(AOwner) {}
    QStringList Edits;
    std::function<bool(int)> TabStop;
    std::function<bool(TGridCoord)> DblClickable;

protected:
    bool CanCellDblClick(TGridCoord C, TMouseButton, TPoint, TPoint, TShiftState) override
    {
        return DblClickable ? DblClickable(C) : true;
    }
    bool IsTabStopCol(int c) override { return TabStop ? TabStop(c) : true; }
    QString GetEditText(int c, int r) override { return QStringLiteral("%1:%2").arg(c).arg(r); }
    void SetEditText(int c, int r, const QString& v) override { Edits << QStringLiteral("%1,%2=%3").arg(c).arg(r).arg(v); }
};

enum : xcb_keysym_t {
    XK_Tab = 0xff09, XK_Return = 0xff0d, XK_Escape = 0xff1b, XK_Home = 0xff50, XK_Left = 0xff51, XK_Up = 0xff52,
    XK_Right = 0xff53, XK_Down = 0xff54, XK_Next = 0xff56, XK_End = 0xff57, XK_F2 = 0xffbf, XK_Shift_L = 0xffe1,
    XK_Control_L = 0xffe3
};

class GridKeysOnXServer : public ::testing::Test {
protected:
    std::unique_ptr<TForm> Form;
    TKeysGrid* Grid = nullptr;
    std::unique_ptr<TServerKeyboard> Keyboard;

    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        Keyboard = std::make_unique<TServerKeyboard>();
        ASSERT_TRUE(Keyboard->Available()) << "the X server has no test extension";
        Form = CreateUnique<TForm>(nullptr);
        Form->SetBounds(60, 60, 420, 200);
        Grid = Create<TKeysGrid>(Form.get());
        Grid->SetParent(Form.get());
        Grid->SetBounds(5, 5, 400, 180);
        Grid->SetColCount(6);
        Grid->SetRowCount(20);
        ShowAndFocus(Form.get(), Grid);
        ASSERT_EQ(QApplication::focusWidget(), Grid->Widget());
        ASSERT_TRUE(WaitFor([&] { return Keyboard->FocusWindow() == xcb_window_t(Form->Widget()->winId()); }));
    }
    void TearDown() override
    {
        Form.reset();
        WaitEvents(50);
    }
    xcb_keycode_t Code(xcb_keysym_t Sym)
    {
        const xcb_keycode_t c = Keyboard->KeyCodeOf(Sym);
        EXPECT_NE(c, 0) << "no key for symbol " << Sym;
        return c;
    }
    // A key pressed while the Held keys are down; back once the grid reached the cell.
    bool PressUntilAt(xcb_keysym_t Sym, std::initializer_list<xcb_keysym_t> Held, TGridCoord Want)
    {
        std::vector<xcb_keycode_t> held;
        for (xcb_keysym_t h : Held)
            held.push_back(Code(h));
        PressCodes(Code(Sym), held);
        return WaitFor([&] { return Grid->Col() == Want.X && Grid->Row() == Want.Y; });
    }
    void PressCodes(xcb_keycode_t C, const std::vector<xcb_keycode_t>& Held)
    {
        switch (Held.size()) {
        case 0: Keyboard->Click(C); break;
        case 1: Keyboard->Click(C, {Held[0]}); break;
        default: Keyboard->Click(C, {Held[0], Held[1]}); break;
        }
    }
    QString At() { return QStringLiteral("(%1,%2)").arg(Grid->Col()).arg(Grid->Row()); }
};

}  // namespace

// Tab and Shift+Tab with goTabsEh step over a column that is no tab stop both ways, and wrap
// at the grid's ends.
TEST_F(GridKeysOnXServer, TabAndShiftTabPassAColumnThatIsNoTabStop)
{
    TGridOptionsEh options = Grid->Options();
    options.Include(goTabsEh);
    Grid->SetOptions(options);
    Grid->TabStop = [](int c) { return c != 3; };
    Grid->FocusCell(2, 1, true, true);
    EXPECT_TRUE(PressUntilAt(XK_Tab, {}, GridCoord(4, 1))) << At().toStdString();
    EXPECT_TRUE(PressUntilAt(XK_Tab, {XK_Shift_L}, GridCoord(2, 1))) << At().toStdString();
    // the first data cell of the first row goes back to the last cell of the last row
    Grid->FocusCell(1, 1, true, true);
    EXPECT_TRUE(PressUntilAt(XK_Tab, {XK_Shift_L}, GridCoord(5, 19))) << At().toStdString();
    EXPECT_TRUE(PressUntilAt(XK_Tab, {}, GridCoord(1, 1))) << At().toStdString();
    EXPECT_TRUE(Grid->Focused());
}

// Right to left the arrows change places; Ctrl+Home and Ctrl+End reach the corners.
TEST_F(GridKeysOnXServer, ArrowsMirrorRightToLeftAndCtrlHomeEndReachTheCorners)
{
    Grid->FocusCell(2, 2, true, true);
    EXPECT_TRUE(PressUntilAt(XK_Right, {}, GridCoord(3, 2))) << At().toStdString();
    Grid->SetBiDiMode(bdRightToLeft);
    WaitEvents(20);
    EXPECT_TRUE(PressUntilAt(XK_Right, {}, GridCoord(2, 2))) << At().toStdString();
    EXPECT_TRUE(PressUntilAt(XK_Left, {}, GridCoord(3, 2))) << At().toStdString();
    EXPECT_TRUE(PressUntilAt(XK_End, {XK_Control_L}, GridCoord(5, 19))) << At().toStdString();
    EXPECT_TRUE(PressUntilAt(XK_Home, {XK_Control_L}, GridCoord(1, 1))) << At().toStdString();
    // a page down ends on the last row of the next page
    const int nextPageEnd = Grid->LastFullVisibleRow() + Grid->VisibleRowCount();
    EXPECT_TRUE(PressUntilAt(XK_Next, {}, GridCoord(1, nextPageEnd))) << At().toStdString();
}

// With editing on, a typed character opens the editor with it, F2 opens it keeping the text
// and Enter shuts it, writing the text back to the cell it came from.
TEST_F(GridKeysOnXServer, TypedCharactersOpenTheEditorAndEnterWritesBack)
{
    Grid->FocusCell(2, 3, true, true);
    Keyboard->Click(Code('x'));
    ASSERT_TRUE(WaitFor([&] { return Grid->InplaceEditor() && Grid->InplaceEditor()->Visible(); }));
    ASSERT_TRUE(WaitFor([&] { return Grid->InplaceEditor()->Text() == QStringLiteral("x"); }))
        << Grid->InplaceEditor()->Text().toStdString();
    Keyboard->Click(Code('y'));
    ASSERT_TRUE(WaitFor([&] { return Grid->InplaceEditor()->Text() == QStringLiteral("xy"); }))
        << Grid->InplaceEditor()->Text().toStdString();
    Keyboard->Click(Code(XK_Return));
    ASSERT_TRUE(WaitFor([&] { return !Grid->EditorMode(); }));
    ASSERT_FALSE(Grid->Edits.isEmpty());
    EXPECT_EQ(Grid->Edits.last(), QStringLiteral("2,3=xy"));
    // F2 opens the cell's own text
    Keyboard->Click(Code(XK_F2));
    ASSERT_TRUE(WaitFor([&] { return Grid->EditorMode() && Grid->InplaceEditor()->Visible(); }));
    EXPECT_EQ(Grid->InplaceEditor()->Text(), QStringLiteral("2:3"));
    // Down leaves the cell with the text written back to it
    Grid->Edits.clear();
    EXPECT_TRUE(PressUntilAt(XK_Down, {}, GridCoord(2, 4))) << At().toStdString();
    ASSERT_FALSE(Grid->Edits.isEmpty());
    EXPECT_EQ(Grid->Edits.last(), QStringLiteral("2,3=2:3"));
}

// Characters typed on a closed cell, the later ones arriving while the editor is still opening
// or a moment after it, stand in the editor in the order typed; Enter writes them back.
TEST_F(GridKeysOnXServer, CharactersTypedKeepTheirOrder)
{
    Grid->FocusCell(3, 2, true, true);
    for (const QString& typed : {QStringLiteral("qwerty"), QStringLiteral("сад")}) {
        for (int gap : {0, 30, 120, 250}) {
            SCOPED_TRACE(typed.toStdString() + ", " + std::to_string(gap) + " ms apart");
            const std::vector<xcb_keycode_t> keys = Keyboard->KeysOfTextAndEnter(typed);
            ASSERT_FALSE(keys.empty());
            Grid->Edits.clear();
            Keyboard->Type(keys, gap);
            ASSERT_TRUE(WaitFor([&] { return !Grid->Edits.isEmpty() && !Grid->EditorMode(); }));
            EXPECT_EQ(Grid->Edits.last(), QStringLiteral("3,2=") + typed);
        }
    }
}

namespace {

// The same grid under the pointer the X server moves.
class GridMouseOnXServer : public GridKeysOnXServer {
protected:
    TServerPointer Pointer;
    QStringList Downs, Clicks;
    int DblClicks = 0;

    void SetUp() override
    {
        GridKeysOnXServer::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(Pointer.Available());
        Grid->OnCellMouseDown = [this](TCustomGridEh*, TGridCoord C, TMouseButton, TShiftState, int, int, bool&) {
            Downs << QStringLiteral("%1,%2").arg(C.X).arg(C.Y);
        };
        Grid->OnCellMouseClick = [this](TCustomGridEh*, TGridCoord C, TMouseButton, TShiftState, int, int, bool&) {
            Clicks << QStringLiteral("%1,%2").arg(C.X).arg(C.Y);
        };
        Grid->OnDblClick = [this](TObject*) { ++DblClicks; };
    }
    // The screen point in the middle of a cell as the grid shows it.
    QPoint Middle(int ACol, int ARow)
    {
        const TRect r = Grid->CellRectEx(ACol, ARow);
        const TPoint p = Grid->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        return QPoint(p.X, p.Y);
    }
    // Presses select ranges; they open no editor.
    void RangeSelectOnly()
    {
        TGridOptionsEh options = Grid->Options();
        options.Include(goRangeSelectEh);
        options.Exclude(goEditingEh);
        Grid->SetOptions(options);
    }
    QPoint Screen(int X, int Y)
    {
        const TPoint p = Grid->ClientToScreen(TPoint(X, Y));
        return QPoint(p.X, p.Y);
    }
};

}  // namespace

// A press beside the last column reaches the row's handler with no column and makes no click;
// a press and release on a cell is that cell's down and click.
TEST_F(GridMouseOnXServer, APressBesideTheLastColumnNamesItsRowAndClicksNothing)
{
    const TRect r = Grid->CellRectEx(5, 2);
    ASSERT_LT(r.Right + 20, Grid->ClientWidth());
    Pointer.Click(Screen(r.Right + 20, (r.Top + r.Bottom) / 2));
    ASSERT_TRUE(WaitFor([&] { return !Downs.isEmpty(); }));
    WaitEvents(50);
    EXPECT_EQ(Downs.join(u';'), QStringLiteral("-1,2"));
    EXPECT_EQ(Clicks.join(u';'), QString());
    Downs.clear();
    Pointer.Click(Middle(2, 3));
    ASSERT_TRUE(WaitFor([&] { return !Clicks.isEmpty(); }));
    EXPECT_EQ(Downs.join(u';'), QStringLiteral("2,3"));
    EXPECT_EQ(Clicks.join(u';'), QStringLiteral("2,3"));
    EXPECT_EQ(At(), QStringLiteral("(2,3)"));
}

// A drag over data cells with range selection on selects from the pressed cell to the cell
// under the pointer, left to right and right to left alike.
TEST_F(GridMouseOnXServer, ADragSelectsARangeBothWays)
{
    RangeSelectOnly();
    for (bool rightToLeft : {false, true}) {
        Grid->SetBiDiMode(rightToLeft ? bdRightToLeft : bdLeftToRight);
        WaitEvents(30);
        Pointer.Press(Middle(1, 1));
        ASSERT_TRUE(WaitFor([&] { return Grid->Col() == 1 && Grid->Row() == 1; })) << rightToLeft << At().toStdString();
        Pointer.MoveTo(Middle(2, 2));
        Pointer.MoveTo(Middle(3, 3));
        const bool anchored = WaitFor([&] { return Grid->AnchorCell().X == 3 && Grid->AnchorCell().Y == 3; });
        Pointer.Release();
        WaitEvents(30);
        EXPECT_TRUE(anchored) << "right to left " << rightToLeft << " anchor " << Grid->AnchorCell().X << ","
                              << Grid->AnchorCell().Y;
        const TGridRect s = Grid->GetSelectionRect();
        EXPECT_EQ(QStringLiteral("%1,%2-%3,%4").arg(s.Left).arg(s.Top).arg(s.Right).arg(s.Bottom), QStringLiteral("1,1-3,3"))
            << "right to left " << rightToLeft;
        EXPECT_EQ(At(), QStringLiteral("(1,1)"));
    }
}

// A double click the cell refuses counts as a second press: no double click reaches the grid.
TEST_F(GridMouseOnXServer, ADoubleClickTheCellRefusesIsTwoPresses)
{
    Grid->DblClickable = [](TGridCoord C) { return C.X != 2; };
    Pointer.Click(Middle(3, 2), 2);
    ASSERT_TRUE(WaitFor([&] { return DblClicks == 1; })) << DblClicks;
    Clicks.clear();
    Pointer.Click(Middle(2, 4), 2);
    ASSERT_TRUE(WaitFor([&] { return Clicks.size() == 2; })) << Clicks.join(u';').toStdString();
    EXPECT_EQ(DblClicks, 1);
    EXPECT_EQ(At(), QStringLiteral("(2,4)"));
}

// A drag held beyond the grid's far edge keeps selecting further cells, scrolling them into
// view: below the last row downwards, and right to left beyond the left edge towards the later
// columns.
TEST_F(GridMouseOnXServer, ADragHeldBeyondTheEdgeSelectsOnwards)
{
    RangeSelectOnly();
    Grid->SetColCount(20);
    for (bool rightToLeft : {false, true}) {
        Grid->SetBiDiMode(rightToLeft ? bdRightToLeft : bdLeftToRight);
        Grid->FocusCell(1, 1, true, true);
        WaitEvents(30);
        Pointer.Press(Middle(2, 2));
        ASSERT_TRUE(WaitFor([&] { return Grid->Col() == 2 && Grid->Row() == 2; }));
        // beyond the bottom edge, then beyond the edge where the later columns lie
        const TRect r = Grid->CellRectEx(2, 2);
        Pointer.MoveTo(Screen((r.Left + r.Right) / 2, Grid->ClientHeight() + 15));
        const bool down = WaitFor([&] { return Grid->AnchorCell().Y >= 12 && Grid->TopRow() > 1; });
        Pointer.MoveTo(Screen(rightToLeft ? -15 : Grid->ClientWidth() + 15, Grid->ClientHeight() + 15));
        const bool across = WaitFor([&] { return Grid->AnchorCell().X >= 12 && Grid->LeftCol() > 1; });
        Pointer.Release();
        WaitEvents(30);
        EXPECT_TRUE(down) << "right to left " << rightToLeft << " anchor row " << Grid->AnchorCell().Y;
        EXPECT_TRUE(across) << "right to left " << rightToLeft << " anchor column " << Grid->AnchorCell().X;
        EXPECT_EQ(At(), QStringLiteral("(2,2)"));
    }
}

// The corner between the two scroll bars of a grid that fills a sizable form is the form's
// size grip: dragged by the mouse, that corner of the form follows the pointer and the opposite
// one stays, left to right at the bottom right and right to left at the bottom left. Without
// bars a grip shown always is the triangle of that corner and drags it the same way, whether
// it was asked for before or after the grid turned right to left.
TEST(BaseGridGripOnXServer, TheCornerGripDragsTheFormsCornerItStandsIn)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    TServerPointer pointer;
    ASSERT_TRUE(pointer.Available());
    enum Grip { BetweenBars, AlwaysFirst, AlwaysAfterTheTurn };
    for (Grip grip : {BetweenBars, AlwaysFirst, AlwaysAfterTheTurn})
    for (bool rightToLeft : {false, true}) {
        SCOPED_TRACE(std::string(rightToLeft ? "right to left" : "left to right") + " grip " + std::to_string(grip));
        const bool withBars = grip == BetweenBars;
        auto form = CreateUnique<TForm>(nullptr);
        form->SetBorderStyle(bsSizeable);
        form->SetBounds(200, 100, 300, 200);
        auto* grid = Create<TKeysGrid>(form.get());
        grid->SetParent(form.get());
        grid->SetAlign(alClient);
        grid->SetColCount(withBars ? 20 : 2);
        grid->SetRowCount(withBars ? 40 : 3);
        if (grip == AlwaysFirst)
            grid->SetSizeGripAlwaysShow(true);
        if (rightToLeft)
            grid->SetBiDiMode(bdRightToLeft);
        if (grip == AlwaysAfterTheTurn)
            grid->SetSizeGripAlwaysShow(true);
        ShowAndFocus(form.get(), grid);
        ASSERT_EQ(grid->VertScrollBar()->IsScrollBarShowing(), withBars);
        ASSERT_EQ(grid->HorzScrollBar()->IsScrollBarShowing(), withBars);
        // The grip moved to another corner is the extra one.
        TSizeGripPanelEh* corner = grid->ExtraSizeGripControl()->Visible() ? grid->ExtraSizeGripControl()
                                                                            : grid->CornerScrollBarPanelControl();
        ASSERT_TRUE(corner->Visible() && corner->Width() > 0 && corner->Height() > 0)
            << corner->Width() << "x" << corner->Height();
        ASSERT_TRUE(corner->IsActive());
        const TRect c = corner->BoundsRect();
        EXPECT_EQ(c.Bottom, grid->ClientHeight());
        EXPECT_EQ(rightToLeft ? c.Left : c.Right, rightToLeft ? 0 : grid->ClientWidth());
        // Inside the triangle of a grip without bars, near its corner.
        const int fromCorner = withBars ? corner->Width() / 2 : 3;
        const TPoint at = corner->ClientToScreen(
            TPoint(rightToLeft ? fromCorner : corner->Width() - 1 - fromCorner, corner->Height() - 1 - fromCorner));
        const TRect before = form->BoundsRect();
        const int dx = rightToLeft ? -40 : 40, dy = 30;
        pointer.Press(QPoint(at.X, at.Y));
        WaitEvents(30);
        pointer.MoveTo(QPoint(at.X + dx / 2, at.Y + dy / 2));
        WaitEvents(30);
        pointer.MoveTo(QPoint(at.X + dx, at.Y + dy));
        const bool followed = WaitFor([&] { return form->Height() == before.Height() + dy; });
        pointer.Release();
        WaitEvents(30);
        EXPECT_TRUE(followed) << form->Width() << "x" << form->Height();
        EXPECT_EQ(form->Width(), before.Width() + 40);
        EXPECT_EQ(form->Top(), before.Top);
        EXPECT_EQ(form->Left(), rightToLeft ? before.Left - 40 : before.Left);
        EXPECT_EQ(form->Left() + form->Width(), rightToLeft ? before.Right : before.Right + 40);
    }
}

// Tab typed into the open editor of a grid that does not take Tab moves the keyboard to the next
// control; the editor's text is written back to its cell and the editor goes.
TEST_F(GridKeysOnXServer, TabFromTheEditorLeavesTheGridWithTheTextWrittenBack)
{
    auto* next = Create<TEdit>(Form.get());
    next->SetParent(Form.get());
    next->SetBounds(5, 186, 100, 12);
    Grid->FocusCell(2, 2, true, true);
    Keyboard->Click(Code(XK_F2));
    ASSERT_TRUE(WaitFor([&] { return Grid->InplaceEditor() && Grid->InplaceEditor()->Focused(); }));
    Keyboard->Click(Code(XK_End));
    Keyboard->Click(Code('z'));
    ASSERT_TRUE(WaitFor([&] { return Grid->InplaceEditor()->Text() == QStringLiteral("2:2z"); }))
        << Grid->InplaceEditor()->Text().toStdString();
    Keyboard->Click(Code(XK_Tab));
    ASSERT_TRUE(WaitFor([&] { return next->Focused(); })) << "focus at " << (QApplication::focusWidget() ? 1 : 0);
    EXPECT_FALSE(Grid->InplaceEditor()->Visible());
    ASSERT_FALSE(Grid->Edits.isEmpty());
    EXPECT_EQ(Grid->Edits.last(), QStringLiteral("2,2=2:2z"));
    EXPECT_EQ(At(), QStringLiteral("(2,2)"));
}
