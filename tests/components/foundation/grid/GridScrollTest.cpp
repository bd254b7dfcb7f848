#include "GridTestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

using namespace gridtest;

namespace {

// 1 fixed row of 20 and Rows rolling rows of 20 in a grid of the given client height.
struct ScrollFixture : GridFixture {
    void Layout(int rows, int height, bool smooth)
    {
        Grid->SetBounds(0, 0, 400, height);
        Grid->VertScrollBar()->SetSmoothStep(smooth);
        Grid->SetRowCount(rows + 1);
    }
    TGridAxisDataEh* V() { return Grid->VertAxis(); }
};

} // namespace

TEST_F(ScrollFixture, VerticalBarAppearsWhenRowsOverflowAndColumnsLoseItsWidth)
{
    Layout(5, 120, false);
    EXPECT_FALSE(Grid->VertScrollBar()->IsScrollBarShowing());
    EXPECT_EQ(Grid->HorzAxis()->GridClientStop(), 400);
    Grid->SetRowCount(7);
    EXPECT_TRUE(Grid->VertScrollBar()->IsScrollBarShowing());
    EXPECT_EQ(Grid->HorzAxis()->GridClientStop(), 400 - 17);
    EXPECT_EQ(Grid->VertScrollBarPanelControl()->Width(), 17);
    EXPECT_FALSE(Grid->HorzScrollBar()->IsScrollBarShowing());
    // The horizontal bar follows when the columns no longer fit (8 x 50 > 383).
    Grid->SetColCount(8);
    EXPECT_TRUE(Grid->HorzScrollBar()->IsScrollBarShowing());
    EXPECT_EQ(Grid->VertAxis()->GridClientStop(), 120 - 17);

    Grid->VertScrollBar()->SetVisibleMode(sbNeverShowEh);
    EXPECT_FALSE(Grid->VertScrollBar()->IsScrollBarShowing());
    TPoint p(10, 10);
    Grid->DoMouseWheelDown(TShiftState(), p);
    EXPECT_GT(Grid->VertScrollPos(), 0);
}

// Giving a grid another grid's bar settings takes all of them, and the grid lays out by them.
TEST_F(ScrollFixture, AssignedBarSettingsTakeEveryValue)
{
    Layout(10, 120, false);
    ASSERT_TRUE(Grid->VertScrollBar()->IsScrollBarShowing());
    auto* other = Create<TTestGrid>(Form);
    TGridScrollBarEh* src = other->VertScrollBar();
    src->SetVisibleMode(sbNeverShowEh);
    src->SetSmoothStep(true);
    src->SetSize(30);
    src->SetTracking(false);
    Grid->SetVertScrollBar(src);
    TGridScrollBarEh* bar = Grid->VertScrollBar();
    EXPECT_EQ(bar->VisibleMode(), sbNeverShowEh);
    EXPECT_TRUE(bar->SmoothStep());
    EXPECT_EQ(bar->Size(), 30);
    EXPECT_FALSE(bar->Tracking());
    EXPECT_FALSE(bar->IsScrollBarShowing());
    EXPECT_EQ(Grid->HorzAxis()->GridClientStop(), 400);
    // By pixels now: one line down is the pixel step, not a whole row.
    Grid->ScrollByCode(true, 1, 0, true);
    EXPECT_EQ(Grid->VertScrollPos(), V()->GetScrollStep());
}

TEST_F(ScrollFixture, EveryScrollCodeByPixelAndByCell)
{
    // Client 100 rolling pixels (120 - 20 fixed), rows 0..19 of 20 pixels: RolLen 400, max 300.
    struct Case { bool Smooth; int64_t Start; int Code; int64_t Pos; int64_t Expected; };
    const Case cases[] = {
        {true, 50, 0, 0, 45}, {true, 50, 1, 0, 55}, {true, 150, 2, 0, 50}, {true, 150, 3, 0, 250},
        {true, 150, 4, 77, 77}, {true, 150, 5, 78, 78}, {true, 150, 6, 0, 0}, {true, 150, 7, 0, 300},
        {true, 150, 8, 0, 150}, {true, 290, 3, 0, 300},
        {false, 40, 0, 0, 20}, {false, 45, 0, 0, 40}, {false, 40, 1, 0, 60}, {false, 290, 1, 0, 300},
        {false, 200, 2, 0, 100}, {false, 210, 2, 0, 120}, {false, 100, 3, 0, 200}, {false, 105, 3, 0, 200},
        {false, 100, 4, 69, 60}, {false, 100, 4, 71, 80}, {false, 100, 4, 300, 300}, {false, 100, 6, 0, 0},
        {false, 100, 7, 0, 300},
    };
    for (const Case& c : cases) {
        Layout(20, 120 + 17, c.Smooth);
        Grid->VertScrollBar()->SetVisibleMode(sbNeverShowEh);
        Grid->HorzScrollBar()->SetVisibleMode(sbNeverShowEh);
        Grid->SetBounds(0, 0, 400, 120);
        ASSERT_EQ(V()->RolClientLen(), 100);
        Grid->SetVertScrollPos(c.Start);
        Grid->ScrollByCode(true, c.Code, c.Pos, true);
        EXPECT_EQ(Grid->VertScrollPos(), c.Expected)
            << (c.Smooth ? "pixel" : "cell") << " start " << c.Start << " code " << c.Code;
    }
}

TEST_F(ScrollFixture, CellScrollingStopsAtTheEndWhileTheWheelStopsAtAWholeRow)
{
    Layout(20, 130, false);
    Grid->VertScrollBar()->SetVisibleMode(sbNeverShowEh);
    Grid->HorzScrollBar()->SetVisibleMode(sbNeverShowEh);
    ASSERT_EQ(V()->RolClientLen(), 110);   // 5.5 rows
    for (int i = 0; i < 30; ++i)
        Grid->ScrollByCode(true, 1, 0, true);
    EXPECT_EQ(Grid->VertScrollPos(), 400 - 110);
    Grid->ScrollByCode(true, 6, 0, true);
    for (int i = 0; i < 30; ++i)
        Grid->DoMouseWheelDown(TShiftState(), TPoint(1, 1));
    EXPECT_EQ(Grid->VertScrollPos(), 300);   // row 15 on top: the last row whole, space below it

    Grid->ScrollByCode(true, 6, 0, true);
    Grid->DoMouseWheelDown(TShiftState{ssCtrl}, TPoint(1, 1));
    EXPECT_EQ(Grid->TopRow(), 1 + 5);   // a page of whole rows
}

TEST_F(ScrollFixture, CellIntoViewShowsTheStartOfAWideColumn)
{
    Layout(5, 120, false);
    Grid->SetColCount(6);
    Grid->SetColWidths(4, 500);
    Grid->ScrollCellIntoView(GridCoord(4, 1), true, false);
    EXPECT_EQ(Grid->LeftCol(), 4);
    EXPECT_EQ(Grid->LeftColOffset(), 0);
    Grid->SetCurrentCell(1, 1, true, true);
    EXPECT_EQ(Grid->HorzScrollPos(), 0);
}

TEST_F(ScrollFixture, BarRangeIsScaledAboveThirtyTwoBits)
{
    Grid->SetBounds(0, 0, 200, 220);
    Grid->VertScrollBar()->SetSmoothStep(true);
    Grid->SetDefaultRowHeight(3000);
    Grid->SetRowCount(1000001);   // about 3e9 pixels of rows
    const int64_t len = V()->RolLen();
    ASSERT_GT(len, int64_t(1) << 31);
    TScrollBar* bar = Grid->VertScrollBarPanelControl()->ScrollBar();
    EXPECT_GT(Grid->VertScrollBar()->Scale(), 1);
    EXPECT_LT(int64_t(bar->Max()) * Grid->VertScrollBar()->Scale(), len + Grid->VertScrollBar()->Scale());
    EXPECT_GT(int64_t(bar->Max()) * Grid->VertScrollBar()->Scale(), len - 2 * Grid->VertScrollBar()->Scale());

    // A thumb release in the middle of the bar lands in the middle of the rows.
    int pos = bar->Max() / 2;
    bar->Scroll(scPosition, pos);
    EXPECT_NEAR(double(Grid->VertScrollPos()), double(len) / 2, double(len) / 1000);
    EXPECT_EQ(bar->Position(), Grid->VertScrollBar()->ToBar(Grid->VertScrollPos()));
    Grid->ScrollByCode(true, 7, 0, true);
    EXPECT_EQ(Grid->VertScrollPos(), len - V()->RolClientLen());
}

// Right to left the horizontal bar is mirrored as the columns are: the thumb starts at its right
// end, releasing it where it stands leaves the view where it is, and either end of the bar shows
// that end of the columns.
TEST_F(ScrollFixture, RightToLeftAThumbReleasedWhereItStandsLeavesTheView)
{
    for (const bool rtl : {false, true}) {
        SCOPED_TRACE(rtl);
        Layout(5, 200, true);
        Grid->HorzScrollBar()->SetSmoothStep(true);
        Grid->SetBiDiMode(rtl ? bdRightToLeft : bdLeftToRight);
        Grid->SetColCount(12);   // 12 columns of 64: wider than the grid
        Drain();
        TScrollBar* bar = Grid->HorzScrollBarPanelControl()->ScrollBar();
        const int64_t last = Grid->HorzAxis()->RolLen() - Grid->HorzAxis()->RolClientLen();
        ASSERT_GT(last, 100);
        for (const int64_t start : {int64_t(0), int64_t(37), last}) {
            Grid->SetLeftPos(int(start));
            ASSERT_EQ(Grid->HorzScrollPos(), start);
            // The thumb stands at the columns' start: the bar's right end right to left.
            if (start == 0) {
                EXPECT_EQ(bar->Position(), rtl ? bar->MaxPos() : 0);
            }
            bar->Scroll(scPosition, bar->Position());
            EXPECT_EQ(Grid->HorzScrollPos(), start) << "from " << start;
            bar->Scroll(scTrack, bar->Position());
            EXPECT_EQ(Grid->HorzScrollPos(), start) << "tracked from " << start;
        }
        bar->Scroll(scPosition, bar->Min());
        EXPECT_EQ(Grid->HorzScrollPos(), rtl ? last : 0);
        bar->Scroll(scPosition, bar->MaxPos());
        EXPECT_EQ(Grid->HorzScrollPos(), rtl ? 0 : last);
    }
}

TEST_F(ScrollFixture, VerticalScrollRepaintsOnlyTheUncoveredStrip)
{
    Layout(40, 300, true);
    Grid->Invalidate();
    Drain();
    Grid->Cells.clear();
    Grid->Invalidate();
    Drain();
    const size_t full = Grid->Cells.size();
    ASSERT_GT(full, 60u);
    Grid->Cells.clear();
    Grid->ScrollByCode(true, 1, 0, true);   // 14 pixels: one new row at the bottom
    Drain();
    EXPECT_GT(Grid->Cells.size(), 0u);
    EXPECT_LE(Grid->Cells.size(), full / 4);
    for (const auto& c : Grid->Cells)
        EXPECT_GE(c.Rect.Bottom, 300 - 14 - 20) << c.Col << "," << c.Row;
    // With a background picture the grid repaints everything instead.
    Grid->BackgroundData()->SetVisible(true);
    Drain();
    Grid->Cells.clear();
    Grid->ScrollByCode(true, 1, 0, true);
    Drain();
    EXPECT_GE(Grid->Cells.size(), full);
}

TEST_F(ScrollFixture, PanningOverAZeroHeightRowDoesNotDivideByZero)
{
    Layout(20, 120, false);
    Grid->SetRowHeights(1, 0);
    Grid->PanBy(TPoint(10, 100), true);
    Grid->PanBy(TPoint(10, 40), false);
    EXPECT_GT(Grid->VertScrollPos(), 0);
}

TEST_F(ScrollFixture, CornerGripResizesTheFormOnlyInItsCorner)
{
    // Both bars show; the corner panel sits between them.
    Grid->SetBounds(0, 0, 200, 100);
    Grid->SetRowCount(30);
    Grid->SetColCount(10);
    TSizeGripPanelEh* corner = Grid->CornerScrollBarPanelControl();
    EXPECT_EQ(corner->Width(), 17);
    EXPECT_EQ(corner->Height(), 17);
    EXPECT_EQ(corner->GripActiveStatus(), gasAutoEh);
    EXPECT_FALSE(corner->IsActive());   // the grid is not in the form's corner
    // A grid filling the form puts the grip in the form's corner.
    Grid->SetBounds(0, 0, Form->ClientWidth(), Form->ClientHeight());
    EXPECT_TRUE(corner->IsActive());
    const int w = Form->Width(), h = Form->Height();
    corner->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    corner->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(25, 15));
    corner->Perform(WM_LBUTTONUP, 0, MAKELPARAM(25, 15));
    EXPECT_EQ(Form->Width(), w + 20);
    EXPECT_EQ(Form->Height(), h + 10);
    Grid->SetSizeGripAlwaysShow(true);
    EXPECT_EQ(corner->GripActiveStatus(), gasAlwaysEh);
}

namespace {
// Logs the presses that reach it, in its client coordinates.
class TPressLog : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    QStringList Log;
    void MouseDown(TMouseButton, TShiftState, int X, int Y) override { Log << QStringLiteral("down %1,%2").arg(X).arg(Y); }
    void MouseMove(TShiftState, int X, int Y) override { Log << QStringLiteral("move %1,%2").arg(X).arg(Y); }
    void MouseUp(TMouseButton, TShiftState, int X, int Y) override { Log << QStringLiteral("up %1,%2").arg(X).arg(Y); }
};
} // namespace

TEST_F(GridFixture, TriangleGripTakesOnlyTheMouseInsideItsTriangle)
{
    auto* under = Create<TPressLog>(Form);
    under->SetParent(Form);
    under->SetBounds(0, 0, 300, 200);
    auto* grip = Create<TSizeGripPanelEh>(Form);
    grip->SetParent(under);
    grip->SetBounds(100, 50, 17, 17);
    grip->SetGripActiveStatus(gasAlwaysEh);
    grip->SetTriangleWindow(true);
    struct Case {
        TSizeGripPosition Pos;
        TPoint Corner, Opposite;
    } cases[] = {
        {sgpBottomRight, TPoint(16, 16), TPoint(0, 0)},
        {sgpBottomLeft, TPoint(0, 16), TPoint(16, 0)},
        {sgpTopLeft, TPoint(0, 0), TPoint(16, 16)},
        {sgpTopRight, TPoint(16, 0), TPoint(0, 16)},
    };
    for (const Case& k : cases) {
        grip->SetPosition(k.Pos);
        EXPECT_TRUE(grip->PtInGripRegion(k.Corner.X, k.Corner.Y)) << int(k.Pos);
        EXPECT_FALSE(grip->PtInGripRegion(k.Opposite.X, k.Opposite.Y)) << int(k.Pos);
        int inside = 0;
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 17; ++x)
                inside += grip->PtInGripRegion(x, y) ? 1 : 0;
        EXPECT_GT(inside, 17 * 17 * 2 / 5) << int(k.Pos);   // about half the square
        EXPECT_LT(inside, 17 * 17 * 3 / 5) << int(k.Pos);

        // Outside the triangle the press, the moves and the release go to the window beneath,
        // even when the mouse then crosses into the triangle.
        under->Log.clear();
        grip->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(k.Opposite.X, k.Opposite.Y));
        grip->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(k.Corner.X, k.Corner.Y));
        grip->Perform(WM_LBUTTONUP, 0, MAKELPARAM(k.Corner.X, k.Corner.Y));
        EXPECT_EQ(under->Log, QStringList({QStringLiteral("down %1,%2").arg(100 + k.Opposite.X).arg(50 + k.Opposite.Y),
                                           QStringLiteral("move %1,%2").arg(100 + k.Corner.X).arg(50 + k.Corner.Y),
                                           QStringLiteral("up %1,%2").arg(100 + k.Corner.X).arg(50 + k.Corner.Y)}))
            << int(k.Pos);
        // Inside, the grip keeps the mouse.
        under->Log.clear();
        grip->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(k.Corner.X, k.Corner.Y));
        EXPECT_TRUE(under->Log.isEmpty()) << int(k.Pos);
        EXPECT_EQ(grip->Cursor(), k.Pos == sgpTopLeft || k.Pos == sgpBottomRight ? crSizeNWSE : crSizeNESW);
        grip->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(k.Opposite.X, k.Opposite.Y));
        EXPECT_EQ(grip->Cursor(), crDefault);
    }
    // A square grip takes the whole square.
    grip->SetTriangleWindow(false);
    EXPECT_TRUE(grip->PtInGripRegion(16, 0) && grip->PtInGripRegion(0, 16));
    under->Log.clear();
    grip->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
    grip->Perform(WM_LBUTTONUP, 0, MAKELPARAM(0, 0));
    EXPECT_TRUE(under->Log.isEmpty());
}

// The grip's ridges sit in the corner it was moved to (a drop-down above its editor moves it to
// a top corner); an inactive grip is a plain square.
TEST_F(GridFixture, CornerGripPaintsItsRidgesInItsOwnCorner)
{
    auto* grip = Create<TSizeGripPanelEh>(Form);
    grip->SetParent(Form);
    grip->SetBounds(100, 50, 17, 17);
    const QRgb face = vcltest::ToRgb(ColorToRGB(clBtnFace));
    auto render = [&] {
        TBitmap bmp(17, 17);
        grip->PaintTo(bmp.Canvas(), 0, 0);
        return bmp.Image().copy();
    };
    // Pixels of the painted ridges within a 5 x 5 square at (x, y).
    auto ridges = [&](const QImage& img, int x, int y) {
        int n = 0;
        for (int j = y; j < y + 5; ++j)
            for (int i = x; i < x + 5; ++i)
                n += vcltest::Rgb(img, i, j) != face ? 1 : 0;
        return n;
    };
    struct Case {
        TSizeGripPosition Pos;
        TPoint Corner, Opposite;   // top-left of 5 x 5 squares
    } cases[] = {
        {sgpBottomRight, TPoint(12, 12), TPoint(0, 0)},
        {sgpBottomLeft, TPoint(0, 12), TPoint(12, 0)},
        {sgpTopLeft, TPoint(0, 0), TPoint(12, 12)},
        {sgpTopRight, TPoint(12, 0), TPoint(0, 12)},
    };
    grip->SetGripActiveStatus(gasAlwaysEh);
    for (const Case& k : cases) {
        grip->SetPosition(k.Pos);
        const QImage img = render();
        EXPECT_GT(ridges(img, k.Corner.X, k.Corner.Y), 5) << int(k.Pos);
        EXPECT_EQ(ridges(img, k.Opposite.X, k.Opposite.Y), 0) << int(k.Pos);
    }
    grip->SetGripActiveStatus(gasNeverEh);
    const QImage plain = render();
    for (const Case& k : cases)
        EXPECT_EQ(ridges(plain, k.Corner.X, k.Corner.Y), 0) << int(k.Pos);
}

// What is on the screen after a scroll (moved pixels plus the repainted strip) must be what a
// full repaint gives, in both reading directions (right to left the lines are drawn on a mirrored
// canvas and the scrolled block is mirrored too).
TEST_F(ScrollFixture, ScrolledPictureEqualsAFullRepaint)
{
    for (const bool rtl : {false, true}) {
        Layout(40, 300, true);
        Grid->SetBiDiMode(rtl ? bdRightToLeft : bdLeftToRight);
        Grid->SetColCount(12);   // wider than the grid: both bars
        Drain();
        auto shot = [&] { return QGuiApplication::primaryScreen()->grabWindow(Form->Widget()->winId()).toImage(); };
        struct Case {
            bool Vert;
            int Code;
        };
        // Right to left the bar's left arrow scrolls forward.
        const int forward = rtl ? SB_LINELEFT : SB_LINERIGHT, back = rtl ? SB_LINERIGHT : SB_LINELEFT;
        const Case cases[] = {{true, SB_LINEDOWN}, {true, SB_PAGEDOWN}, {true, SB_LINEUP}, {false, forward}, {false, back}};
        for (const Case& k : cases) {
            const QImage before = shot();
            Grid->ScrollByCode(k.Vert, k.Code, 0, true);
            Drain();
            const QImage scrolled = shot();
            Grid->Invalidate();
            Drain();
            const QImage full = shot();
            EXPECT_NE(before, full) << "rtl " << rtl << " " << k.Vert << " " << k.Code;   // the scroll moved something
            EXPECT_EQ(scrolled, full) << "rtl " << rtl << " " << k.Vert << " " << k.Code;
        }
    }
}

namespace {

// The mouse on a scroll bar as the user works it: the thumb dragged past the end of its track,
// a click on the arrow at the far end, a click on the track beyond the thumb.
void DragThumbPastTheEnd(TScrollBar* Bar)
{
    const TRect t = Bar->ThumbRect();
    ASSERT_FALSE(IsRectEmpty(t)) << "the bar shows no thumb";
    const TPoint from((t.Left + t.Right) / 2, (t.Top + t.Bottom) / 2);
    const TPoint to = Bar->Kind() == sbHorizontal ? TPoint(Bar->Width() + 40, from.Y) : TPoint(from.X, Bar->Height() + 40);
    Bar->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.X, from.Y));
    Bar->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.X, to.Y));
    Bar->Perform(WM_LBUTTONUP, 0, MAKELPARAM(to.X, to.Y));
}

void ClickBarAt(TScrollBar* Bar, TPoint P)
{
    Bar->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(P.X, P.Y));
    Bar->Perform(WM_LBUTTONUP, 0, MAKELPARAM(P.X, P.Y));
}

TPoint Middle(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }

} // namespace

// A thumb dragged to the bottom of rows longer than a bar can count shows the last row whole at
// the bottom, as the keys do; the thumb stays at the end of its track.
TEST_F(ScrollFixture, ThumbDraggedToTheEndOfAVeryLongGridShowsTheLastRowWhole)
{
    Grid->SetColCount(2);
    Grid->SetDefaultRowHeight(1000);
    Grid->SetRowHeights(0, 20);
    Grid->SetRowCount(1100001);   // 1.1e9 pixels of rows: two pixels to a unit of the bar
    // a rolling height that is no whole number of rows and whose end falls early in a row
    Grid->SetBounds(0, 0, 200, 20 + 1801);
    ASSERT_EQ(V()->RolClientLen(), 1801);
    ASSERT_GT(Grid->VertScrollBar()->Scale(), 1);
    const int64_t end = V()->RolLen() - V()->RolClientLen();
    TScrollBar* bar = Grid->VertScrollBarPanelControl()->ScrollBar();
    for (const bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "by pixels" : "by rows");
        Grid->VertScrollBar()->SetSmoothStep(smooth);
        Grid->ScrollByCode(true, 6, 0, true);
        ASSERT_NO_FATAL_FAILURE(DragThumbPastTheEnd(bar));
        EXPECT_EQ(Grid->VertScrollPos(), end);
        EXPECT_EQ(Grid->LastFullVisibleRow(), Grid->RowCount() - 1);
        EXPECT_EQ(bar->Position(), bar->MaxPos());
    }
}

// Home and Ctrl+Home on the cell that is current already, after the view was scrolled away from
// it by the bars or the wheel: the key takes the view back to the cell.
TEST_F(ScrollFixture, HomeBringsTheCurrentCellBackAfterEveryKindOfScroll)
{
    Layout(30, 200, false);
    Grid->SetColCount(12);   // 11 rolling columns of 64: wider than the grid
    Drain();
    ASSERT_TRUE(Grid->HorzScrollBar()->IsScrollBarShowing());
    ASSERT_TRUE(Grid->VertScrollBar()->IsScrollBarShowing());
    TScrollBar* horz = Grid->HorzScrollBarPanelControl()->ScrollBar();
    TScrollBar* vert = Grid->VertScrollBarPanelControl()->ScrollBar();
    struct Scroll {
        const char* Name;
        std::function<void()> Do;
    };
    const Scroll scrolls[] = {
        {"horizontal thumb", [&] { DragThumbPastTheEnd(horz); }},
        {"vertical thumb", [&] { DragThumbPastTheEnd(vert); }},
        {"right arrow", [&] { for (int i = 0; i < 3; ++i) ClickBarAt(horz, Middle(horz->SecondButtonRect())); }},
        {"down arrow", [&] { for (int i = 0; i < 3; ++i) ClickBarAt(vert, Middle(vert->SecondButtonRect())); }},
        {"track beyond the thumb",
         [&] { ClickBarAt(horz, TPoint((horz->ThumbRect().Right + horz->SecondButtonRect().Left) / 2, horz->Height() / 2)); }},
        {"wheel", [&] { for (int i = 0; i < 5; ++i) Grid->DoMouseWheelDown(TShiftState(), TPoint(50, 50)); }},
    };
    const struct {
        const char* Name;
        TShiftState Shift;
    } keys[] = {{"Home", TShiftState()}, {"Ctrl+Home", TShiftState{ssCtrl}}};
    for (const auto& k : keys)
        for (const Scroll& s : scrolls) {
            SCOPED_TRACE(std::string(k.Name) + " after " + s.Name);
            Grid->SetCurrentCell(1, 1, true, true);
            ASSERT_EQ(Grid->HorzScrollPos(), 0);
            ASSERT_EQ(Grid->VertScrollPos(), 0);
            s.Do();
            ASSERT_TRUE(Grid->HorzScrollPos() > 0 || Grid->VertScrollPos() > 0) << "nothing scrolled";
            Key(VK_HOME, k.Shift);
            EXPECT_EQ(Grid->Col(), 1);
            EXPECT_EQ(Grid->Row(), 1);
            EXPECT_EQ(Grid->HorzScrollPos(), 0);
            EXPECT_EQ(Grid->VertScrollPos(), 0);
        }
    // A key that leaves the cell where the view already shows it moves nothing.
    Grid->SetCurrentCell(1, 1, true, true);
    Key(VK_LEFT);
    Key(VK_UP);
    EXPECT_EQ(Grid->HorzScrollPos(), 0);
    EXPECT_EQ(Grid->VertScrollPos(), 0);
}

// Wherever the size grip stands, it shows and sizes the form, and the two bars, the square where
// they meet and the grip never cover one another; the bars reach that square.
TEST_F(ScrollFixture, SizeGripInEveryCornerShowsAndTheBarsMeetInTheirOwnCorner)
{
    Grid->SetBounds(0, 0, 200, 100);
    Grid->SetRowCount(30);
    Grid->SetColCount(10);
    ASSERT_TRUE(Grid->HorzScrollBar()->IsScrollBarShowing());
    ASSERT_TRUE(Grid->VertScrollBar()->IsScrollBarShowing());
    const int cw = Grid->ClientWidth(), ch = Grid->ClientHeight(), bar = 17;
    for (const bool always : {false, true})
        for (const TSizeGripPosition pos : {sgpBottomRight, sgpTopLeft, sgpTopRight, sgpBottomLeft}) {
            SCOPED_TRACE(std::string(always ? "always shown, " : "") + "grip at " + std::to_string(int(pos)));
            Grid->SetSizeGripAlwaysShow(always);
            Grid->SetSizeGripPostion(pos);
            TSizeGripPanelEh* corner = Grid->CornerScrollBarPanelControl();
            TSizeGripPanelEh* extra = Grid->ExtraSizeGripControl();
            const TRect v = Grid->VertScrollBarPanelControl()->BoundsRect();
            const TRect h = Grid->HorzScrollBarPanelControl()->BoundsRect();
            const TRect c = corner->BoundsRect();
            EXPECT_EQ(c, TRect(cw - bar, ch - bar, cw, ch));
            EXPECT_EQ(v.Bottom, ch - bar);
            EXPECT_EQ(h.Right, cw - bar);
            std::vector<TRect> parts{v, h, c};
            if (pos == sgpBottomRight) {
                EXPECT_FALSE(extra->Visible());
                EXPECT_EQ(corner->GripActiveStatus(), always ? gasAlwaysEh : gasAutoEh);
            } else {
                EXPECT_EQ(corner->GripActiveStatus(), gasNeverEh);
                EXPECT_TRUE(extra->Visible());
                EXPECT_TRUE(extra->IsActive());
                EXPECT_EQ(extra->Position(), pos);
                parts.push_back(extra->BoundsRect());
            }
            for (size_t i = 0; i < parts.size(); ++i) {
                const TRect& r = parts[i];
                EXPECT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= cw && r.Bottom <= ch) << i;
                for (size_t j = i + 1; j < parts.size(); ++j) {
                    TRect both;
                    EXPECT_FALSE(IntersectRect(both, parts[i], parts[j])) << i << " and " << j;
                }
            }
        }
}

// Right to left, a grip asked to show always after the turn is the square of the bottom left
// corner whichever bars show; the bars shown stop at it and never cover it.
TEST_F(ScrollFixture, RightToLeftAGripShownAlwaysKeepsTheBottomLeftSquare)
{
    Grid->SetBounds(0, 0, 200, 100);
    Grid->SetBiDiMode(bdRightToLeft);
    Grid->SetSizeGripAlwaysShow(true);
    const int bar = 17;
    struct Case {
        const char* Name;
        int Rows, Cols;
        bool Vert, Horz;
    } cases[] = {{"no bars", 2, 2, false, false},
                 {"vertical bar", 30, 2, true, false},
                 {"horizontal bar", 2, 10, false, true},
                 {"both bars", 30, 10, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Grid->SetRowCount(c.Rows);
        Grid->SetColCount(c.Cols);
        ASSERT_EQ(Grid->VertScrollBar()->IsScrollBarShowing(), c.Vert);
        ASSERT_EQ(Grid->HorzScrollBar()->IsScrollBarShowing(), c.Horz);
        const int ch = Grid->ClientHeight(), cw = Grid->ClientWidth();
        TSizeGripPanelEh* corner = Grid->CornerScrollBarPanelControl();
        EXPECT_FALSE(Grid->ExtraSizeGripControl()->Visible());
        EXPECT_EQ(corner->BoundsRect(), TRect(0, ch - bar, bar, ch));
        EXPECT_EQ(corner->GripActiveStatus(), gasAlwaysEh);
        EXPECT_EQ(corner->Position(), sgpBottomLeft);
        EXPECT_EQ(corner->TriangleWindow(), !c.Vert && !c.Horz);
        if (c.Vert)
            EXPECT_EQ(Grid->VertScrollBarPanelControl()->BoundsRect(), TRect(0, 0, bar, ch - bar));
        if (c.Horz)
            EXPECT_EQ(Grid->HorzScrollBarPanelControl()->BoundsRect(), TRect(bar, ch - bar, cw, ch));
    }
}
