// Row panel mode on the X server: a place in the panel's titles sized by its right edge (snapping
// to another place's edge) or its bottom, widened by a double click, and dragged to another line.
#include "MouseDrag.h"

using namespace testsupport;

namespace {

class RowPanelMouse : public GridMouseDrag {
protected:
    void SetUp() override
    {
        GridMouseDrag::SetUp();
        if (IsSkipped())
            return;
        // Code (60) and Name (60) side by side on line 0, Sum (100) under them on line 1.
        grid->Columns()->BeginUpdate();
        grid->Columns()->Clear();
        for (auto [field, width, line] : {std::tuple{"Code", 60, 0}, std::tuple{"Name", 60, 0}, std::tuple{"Sum", 100, 1}}) {
            TColumnEh* c = grid->Columns()->Add();
            c->SetFieldName(QString::fromLatin1(field));
            c->SetWidth(width);
            c->SetInRowLinePos(line);
        }
        grid->Columns()->EndUpdate();
        grid->RowPanel()->SetActive(true);
        WaitEvents(50);
    }
    TColumnEh* Col(const char* Field) { return grid->FindFieldColumn(QString::fromLatin1(Field)); }
    TRect Place(const char* Field) { return grid->RowPanelPlaceRect(Col(Field), 0); }
    TPoint RightEdge(const char* Field)
    {
        const TRect r = Place(Field);
        return TPoint(r.Right, (r.Top + r.Bottom) / 2);
    }
    QString Order()
    {
        QStringList out;
        for (int i = 0; i < grid->Columns()->Count(); ++i) {
            TColumnEh* c = grid->Columns()->Items(i);
            out << QStringLiteral("%1@%2").arg(c->FieldName()).arg(c->InRowLinePos());
        }
        return out.join(QLatin1Char(' '));
    }
};

TEST_F(RowPanelMouse, WidthDragSnapsToAnotherPlacesEdgeWithinThreePixels)
{
    struct Case {
        int edge;   // where the dragged edge of Code ends, from the panel's left
        Qt::KeyboardModifiers mods;
        int width;
    };
    // Sum ends at 100.
    for (const Case& c : {Case{97, Qt::NoModifier, 100}, Case{103, Qt::NoModifier, 100},
                          Case{96, Qt::NoModifier, 96}, Case{97, Qt::ControlModifier, 97}}) {
        SCOPED_TRACE(testing::Message() << c.edge << " ctrl " << (c.mods != Qt::NoModifier));
        Col("Code")->SetWidth(60);
        WaitEvents(30);
        const TPoint from = RightEdge("Code");
        ASSERT_TRUE(grid->IsSizingPos(from.X, from.Y));
        Press(from, c.mods);
        EXPECT_EQ(grid->GridState(), gsColSizingEh);
        const TPoint to(from.X + c.edge - 60, from.Y);
        MoveTo(to, c.mods);
        Release(to, c.mods);
        EXPECT_EQ(Col("Code")->Width(), c.width);
        EXPECT_EQ(Col("Sum")->Width(), 100);
        EXPECT_EQ(grid->GridState(), gsNormalEh);
        EXPECT_EQ(grid->SizingLineRect().Width(), 0);
        PauseClicks();
    }
}

// A dragged edge moves the other places that end on it (right edges for widths, bottom lines
// for heights) unless Shift is held.
TEST_F(RowPanelMouse, SizingMovesTheEdgesAPlaceSharesUnlessShiftIsHeld)
{
    for (const bool height : {false, true})
        for (const bool shift : {false, true}) {
            SCOPED_TRACE(testing::Message() << (height ? "height" : "width") << " shift " << shift);
            // Code and Sum end at 60; Code and Name end on line 0.
            Col("Code")->SetWidth(60);
            Col("Sum")->SetWidth(60);
            Col("Code")->SetInRowLineHeight(1);
            Col("Name")->SetInRowLineHeight(1);
            WaitEvents(30);
            const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
            const TRect code = Place("Code");
            const TPoint from = height ? TPoint((code.Left + code.Right) / 2, code.Bottom) : RightEdge("Code");
            ASSERT_TRUE(grid->IsSizingPos(from.X, from.Y));
            Press(from, mods);
            EXPECT_EQ(grid->GridState(), height ? gsRowSizingEh : gsColSizingEh);
            const TPoint to = height ? TPoint(from.X, from.Y + grid->InRowPanelLineHeight()) : TPoint(from.X + 20, from.Y);
            MoveTo(to, mods);
            Release(to, mods);
            EXPECT_EQ(Col("Code")->Width(), height ? 60 : 80);
            EXPECT_EQ(Col("Sum")->Width(), height || shift ? 60 : 80);
            EXPECT_EQ(Col("Code")->InRowLineHeight(), height ? 2 : 1);
            EXPECT_EQ(Col("Name")->InRowLineHeight(), height && !shift ? 2 : 1);
            EXPECT_EQ(Col("Sum")->InRowLineHeight(), 1);
            PauseClicks();
        }
}

TEST_F(RowPanelMouse, DoubleClickOnAnEdgeWidensThePlaceToTheNextOrThePanelsEdge)
{
    const TPoint at = RightEdge("Sum");
    DoubleClickInTime(
        [&] {
            Press(at);
            Release(at);
        },
        [&] {
            Send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
            Release(at);
        },
        [&] { return Col("Sum")->Width() != 100; });
    // Nothing on line 1 to its right: up to the panel's right edge, where Name ends.
    EXPECT_EQ(Col("Sum")->Width(), Place("Name").Right - Place("Sum").Left);
}

TEST_F(RowPanelMouse, TitleDraggedToTheFirstLineGoesAfterThePlaceLeftOfTheMouse)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghColumnMove});
    ASSERT_EQ(Order(), QStringLiteral("Code@0 Sum@1 Name@0"));
    const TRect sum = Place("Sum");
    const TPoint from(sum.Left + 20, (sum.Top + sum.Bottom) / 2);
    Press(from);
    MoveTo(TPoint(from.X + 3, from.Y - 3));
    EXPECT_FALSE(grid->RowPanelColumnMoving()) << "3 pixels are no drag";
    const TRect name = Place("Name");
    const TPoint to(name.Right + 10, (name.Top + name.Bottom) / 2);
    MoveTo(TPoint(from.X + 4, from.Y));
    ASSERT_TRUE(grid->RowPanelColumnMoving());
    EXPECT_EQ(grid->GridState(), gsColMovingEh);
    MoveTo(to);
    EXPECT_EQ(grid->RowPanelMoveTarget(), Col("Name")->Index());
    EXPECT_EQ(grid->RowPanelMoveTargetLine(), 0);
    Release(to);
    EXPECT_FALSE(grid->RowPanelColumnMoving());
    EXPECT_EQ(grid->GridState(), gsNormalEh);
    EXPECT_EQ(Order(), QStringLiteral("Code@0 Name@0 Sum@0"));
    EXPECT_EQ(Place("Sum").Left, Place("Name").Right + grid->GridLineWidth());
}

// A panel wider than the grid: a title held past the right edge scrolls the panel until released.
TEST_F(RowPanelMouse, TitleHeldPastTheRightEdgeScrollsThePanel)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghColumnMove});
    Col("Name")->SetWidth(500);
    WaitEvents(50);
    ASSERT_EQ(grid->HorzScrollPos(), 0);
    const TRect code = Place("Code");
    const TPoint from(code.Left + 20, (code.Top + code.Bottom) / 2);
    Press(from);
    MoveTo(TPoint(from.X + 10, from.Y));
    ASSERT_TRUE(grid->RowPanelColumnMoving());
    const TPoint outside(grid->ClientWidth() + 10, from.Y);
    MoveTo(outside);
    const int64_t first = grid->HorzScrollPos();
    EXPECT_GT(first, 0) << "the move past the edge scrolls";
    EXPECT_TRUE(WaitFor([&] { return grid->HorzScrollPos() > first; })) << "the timer scrolls on while the mouse rests";
    Release(outside);
    EXPECT_FALSE(grid->RowPanelColumnMoving());
    EXPECT_EQ(grid->MouseTimerInterval(TCustomDBGridEh::RowPanelMoveTimerId), -1);
    const int64_t after = grid->HorzScrollPos();
    WaitEvents(200);
    EXPECT_EQ(grid->HorzScrollPos(), after) << "no timer after the release";
}

// Every title of the panel lies in one grid cell: the click belongs to the place under it.
TEST_F(RowPanelMouse, TitleClickMarksTheColumnOfThePlace)
{
    grid->ColumnDefValues()->Title()->SetTitleButton(true);
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghAutoSortMarking});
    QList<int> clicked;
    grid->OnTitleBtnClick = [&](TObject*, int ACol, TColumnEh*) { clicked << ACol; };
    const TRect sum = Place("Sum");
    const TPoint at((sum.Left + sum.Right) / 2, (sum.Top + sum.Bottom) / 2);
    Press(at);
    EXPECT_TRUE(grid->TitlePressed());
    Release(at);
    EXPECT_EQ(clicked, QList<int>{Col("Sum")->Index()});
    auto marker = [&](const char* Field) { return static_cast<TColumnTitleEh*>(Col(Field)->Title())->SortMarker(); };
    EXPECT_NE(marker("Sum"), smNoneEh);
    EXPECT_EQ(marker("Code"), smNoneEh);
}

TEST_F(RowPanelMouse, CancelModeDropsNothing)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghColumnMove});
    const TRect sum = Place("Sum");
    const TPoint from(sum.Left + 20, (sum.Top + sum.Bottom) / 2);
    Press(from);
    const TRect name = Place("Name");
    MoveTo(TPoint(name.Right + 10, (name.Top + name.Bottom) / 2));
    ASSERT_TRUE(grid->RowPanelColumnMoving());
    grid->Perform(WM_CANCELMODE);
    EXPECT_FALSE(grid->RowPanelColumnMoving());
    EXPECT_EQ(grid->GridState(), gsNormalEh);
    Release(TPoint(name.Right + 10, (name.Top + name.Bottom) / 2));
    EXPECT_EQ(Order(), QStringLiteral("Code@0 Sum@1 Name@0"));
}

}  // namespace
namespace {

// The mark of where a dragged title will go stands at the trailing edge of the place it goes
// after, or at the panel's leading edge before the first; right to left, both lie on the left.
TEST_F(RowPanelMouse, TheMoveMarkStandsAtTheTrailingEdgeOfTheTarget)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghColumnMove});
    for (const bool rtl : {false, true})
        for (const bool first : {false, true}) {
            SCOPED_TRACE(testing::Message() << (rtl ? "right to left" : "left to right") << (first ? " first" : ""));
            grid->SetBiDiMode(rtl ? bdRightToLeft : bdLeftToRight);
            WaitEvents(50);
            // Sum, on line 1, dragged beyond Name or before Code on line 0.
            const TRect sum = Place("Sum"), name = Place("Name"), code = Place("Code");
            const int inward = rtl ? -1 : 1;
            const TPoint from(rtl ? sum.Right - 20 : sum.Left + 20, (sum.Top + sum.Bottom) / 2);
            const int y = (name.Top + name.Bottom) / 2;
            const TPoint to = first ? TPoint(rtl ? code.Right - 5 : code.Left + 5, y)
                                    : TPoint(rtl ? name.Left - 10 : name.Right + 10, y);
            Press(from);
            MoveTo(TPoint(from.X + 10 * inward, from.Y));
            ASSERT_TRUE(grid->RowPanelColumnMoving());
            MoveTo(to);
            ASSERT_EQ(grid->RowPanelMoveTarget(), first ? -1 : Col("Name")->Index());
            TGridMoveLineEh* line = GetGridMoveLine();
            ASSERT_TRUE(line->Visible());
            const int at = line->Left() + 3 - grid->ClientToScreen(TPoint(0, 0)).X;
            const TRect panel = grid->CellRect(grid->IndicatorOffset(), 0);
            const int expected = first ? (rtl ? panel.Right : panel.Left - 1) : (rtl ? name.Left - 1 : name.Right);
            EXPECT_EQ(at, expected);
            grid->Perform(WM_CANCELMODE);
            Release(to);
            PauseClicks();
        }
}

}  // namespace
