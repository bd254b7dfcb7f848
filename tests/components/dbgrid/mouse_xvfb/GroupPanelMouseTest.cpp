// The group panel under the mouse on a real X server: a column title carried up onto the panel
// groups by its column, carried back down it moves as a column again, a level box carried down
// onto the titles ends its grouping, and cancel mode or Esc on a group row end a drag.
#include "MouseDrag.h"

#include "components/foundation/GridToolCtrlsEh.h"
#include "support/ServerKeyboard.h"

using namespace testsupport;

namespace {

class GroupPanelMouse : public GridMouseDrag {
protected:
    // Sums 10, 10, 20, 20, 20 over the five records; an empty group panel above the titles.
    void SetUp() override
    {
        GridMouseDrag::SetUp();
        if (IsSkipped())
            return;
        for (int code = 1; code <= 5; ++code) {
            table->Locate(QStringLiteral("Code"), Variant(code), TLocateOptions());
            table->Edit();
            table->FieldByName(QStringLiteral("Sum"))->SetAsInteger(code <= 2 ? 10 : 20);
            table->Post();
        }
        table->First();
        grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghColumnMove});
        groups()->SetGroupPanelVisible(true);
        groups()->SetActive(true);
        WaitEvents(50);
    }
    TDBGridEhDataGroupsEh* groups() { return grid->DataGrouping(); }
    int DataRows() { return grid->RowCount() - grid->TopDataOffset(); }
    TPoint PanelPoint(int X) { return TPoint(X, groups()->Top() + grid->GroupPanelHeight() / 2); }
    TPoint BoxCentre(int ActiveIndex)
    {
        const TRect b = groups()->ActiveDBGroupLevel(ActiveIndex)->GroupPanelRect();
        return TPoint((b.Left + b.Right) / 2, groups()->Top() + (b.Top + b.Bottom) / 2);
    }
    // The title of a column pressed and carried past the drag threshold: the column moves.
    void PickTitle(const QString& FieldName, TPoint& At)
    {
        At = CellPoint(RawCol(FieldName), grid->TopDataOffset() - 1);
        Press(At);
        At.X -= 5;
        MoveTo(At);
    }
};

}  // namespace

TEST_F(GroupPanelMouse, ATitleDroppedOnThePanelGroupsAndItsBoxCarriedToTheTitlesUngroups)
{
    TPoint at;
    PickTitle(QStringLiteral("Sum"), at);
    ASSERT_EQ(grid->GridState(), gsColMovingEh);
    MoveTo(PanelPoint(at.X));
    EXPECT_EQ(grid->GridState(), gsNormalEh) << "the panel takes the drag";
    EXPECT_EQ(grid->DBGridEhState(), dgsGroupPanelTitleMoving);
    Release(PanelPoint(at.X));

    ASSERT_EQ(groups()->ActiveGroupLevelsCount(), 1);
    EXPECT_EQ(groups()->ActiveDBGroupLevel(0)->Column(), Column(QStringLiteral("Sum")));
    EXPECT_FALSE(Column(QStringLiteral("Sum"))->Visible());
    EXPECT_EQ(grid->DBGridEhState(), dgsNormal);
    EXPECT_EQ(DataRows(), 2) << "two groups, collapsed";
    EXPECT_EQ(grid->MoveLineRect().Width(), 0);

    // The box carried down onto the titles: the grouping by it ends and its column shows again.
    PauseClicks();
    const TPoint box = BoxCentre(0);
    Press(box);
    const TPoint title = CellPoint(RawCol(QStringLiteral("Name")), grid->TopDataOffset() - 1);
    MoveTo(TPoint(box.X, (box.Y + title.Y) / 2));
    MoveTo(title);
    Release(title);

    EXPECT_EQ(groups()->GroupLevels()->Count(), 0);
    EXPECT_TRUE(Column(QStringLiteral("Sum"))->Visible());
    EXPECT_EQ(DataRows(), 5);
    EXPECT_EQ(grid->DBGridEhState(), dgsNormal);
}

TEST_F(GroupPanelMouse, ATitleCarriedOverThePanelAndBackMovesAsAColumn)
{
    TPoint at;
    PickTitle(QStringLiteral("Sum"), at);
    MoveTo(PanelPoint(at.X));
    ASSERT_EQ(grid->DBGridEhState(), dgsGroupPanelTitleMoving);

    // Back down in front of the first column: the column move goes on and ends there.
    const TRect first = grid->CellRect(grid->DataToRawColumn(0), grid->TopDataOffset() - 1);
    const TPoint target(first.Left + 3, (first.Top + first.Bottom) / 2);
    MoveTo(target);
    EXPECT_EQ(grid->GridState(), gsColMovingEh);
    EXPECT_EQ(grid->DBGridEhState(), dgsNormal);
    Release(target);

    EXPECT_EQ(groups()->GroupLevels()->Count(), 0);
    EXPECT_EQ(grid->Columns()->Items(0)->FieldName(), QStringLiteral("Sum"));
    EXPECT_EQ(grid->GridState(), gsNormalEh);
}

// Cancel mode (the focus going elsewhere) in the middle of a drag over the panel ends it: the
// insertion mark goes, and the release that follows groups nothing.
TEST_F(GroupPanelMouse, CancelModeEndsADragOverThePanel)
{
    TPoint at;
    PickTitle(QStringLiteral("Sum"), at);
    MoveTo(PanelPoint(at.X));
    ASSERT_EQ(grid->DBGridEhState(), dgsGroupPanelTitleMoving);
    ASSERT_TRUE(GetGridMoveLine()->Visible());

    grid->Perform(WM_CANCELMODE);
    EXPECT_EQ(grid->DBGridEhState(), dgsNormal);
    EXPECT_FALSE(GetGridMoveLine()->Visible());
    MoveTo(PanelPoint(at.X + 10));
    Release(PanelPoint(at.X + 10));
    EXPECT_EQ(groups()->GroupLevels()->Count(), 0);
    EXPECT_TRUE(Column(QStringLiteral("Sum"))->Visible());
    EXPECT_FALSE(GetGridMoveLine()->Visible());
}

// Esc while a title is being dragged and the current row is a group row ends the move as it
// does on a record: the columns stay as they were.
TEST_F(GroupPanelMouse, EscOnAGroupRowEndsAColumnMove)
{
    TPoint at;
    PickTitle(QStringLiteral("Sum"), at);
    MoveTo(PanelPoint(at.X));
    Release(PanelPoint(at.X));
    ASSERT_EQ(grid->CurGroupDataNode()->NodeType(), dntDataGroupEh);
    PauseClicks();

    const QStringList before = {grid->Columns()->Items(0)->FieldName(), grid->Columns()->Items(1)->FieldName()};
    PickTitle(QStringLiteral("Name"), at);
    ASSERT_EQ(grid->GridState(), gsColMovingEh);
    const TRect first = grid->CellRect(grid->DataToRawColumn(0), grid->TopDataOffset() - 1);
    const TPoint target(first.Left + 3, (first.Top + first.Bottom) / 2);
    MoveTo(target);
    Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    EXPECT_EQ(grid->GridState(), gsNormalEh);
    EXPECT_FALSE(GetGridMoveLine()->Visible());
    Release(target);
    EXPECT_EQ(QStringList({grid->Columns()->Items(0)->FieldName(), grid->Columns()->Items(1)->FieldName()}), before);
}

namespace {

// The same through the X server's pointer, left to right and right to left: a title dropped on
// the panel groups, a second one dropped before the first box becomes the outer level, a
// click on a title-button box reverses its groups, boxes carried onto the titles ungroup.
TEST_F(GroupPanelMouse, DragsOfTheServersPointerGroupAndUngroupInBothDirections)
{
    LetThePointersOwnEventsIn();
    TServerPointer mouse;
    ASSERT_TRUE(mouse.Available()) << "the X server has no test extension";
    const auto screen = [&](TPoint P) { return grid->Widget()->mapToGlobal(QPoint(P.X, P.Y)); };
    const auto title = [&](const char* Field) { return CellPoint(RawCol(QString::fromLatin1(Field)), grid->TopDataOffset() - 1); };
    // A box as it stands on the screen (mirrored right to left).
    const auto box = [&](int ActiveIndex) {
        TRect b = groups()->ActiveDBGroupLevel(ActiveIndex)->GroupPanelRect();
        if (grid->UseRightToLeftAlignment())
            b = TRect(grid->ClientWidth() - b.Right, b.Top, grid->ClientWidth() - b.Left, b.Bottom);
        return TRect(b.Left, groups()->Top() + b.Top, b.Right, groups()->Top() + b.Bottom);
    };
    const auto drag = [&](TPoint From, TPoint To) {
        mouse.Press(screen(From));
        for (int i = 1; i <= 6; ++i) {
            mouse.MoveTo(screen(TPoint(From.X + (To.X - From.X) * i / 6, From.Y + (To.Y - From.Y) * i / 6)));
            WaitEvents(20);
        }
        mouse.Release();
        WaitEvents(50);
        PauseClicks();
    };
    const auto centre = [](TRect R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); };
    Column(QStringLiteral("Sum"))->Title()->SetTitleButton(true);
    for (TBiDiMode mode : {bdLeftToRight, bdRightToLeft}) {
        SCOPED_TRACE(mode == bdLeftToRight ? "left to right" : "right to left");
        grid->SetBiDiMode(mode);
        WaitEvents(50);
        const TPoint sum = title("Sum");
        drag(sum, PanelPoint(sum.X));
        ASSERT_TRUE(WaitFor([&] { return groups()->ActiveGroupLevelsCount() == 1; }));
        EXPECT_FALSE(Column(QStringLiteral("Sum"))->Visible());

        const TRect first = box(0);
        const int before = mode == bdLeftToRight ? first.Left - 3 : first.Right + 3;
        drag(title("Name"), PanelPoint(before));
        ASSERT_TRUE(WaitFor([&] { return groups()->ActiveGroupLevelsCount() == 2; }));
        EXPECT_EQ(groups()->ActiveDBGroupLevel(0)->Column(), Column(QStringLiteral("Name")));

        const TSortOrderEh order = groups()->ActiveDBGroupLevel(1)->SortOrder();
        mouse.Click(screen(centre(box(1))));
        EXPECT_TRUE(WaitFor([&] { return groups()->ActiveDBGroupLevel(1)->SortOrder() != order; }));
        PauseClicks();

        // A title-button box is pressed, not carried.
        Column(QStringLiteral("Sum"))->Title()->SetTitleButton(false);
        drag(centre(box(0)), title("Code"));
        EXPECT_TRUE(WaitFor([&] { return groups()->ActiveGroupLevelsCount() == 1; }));
        EXPECT_TRUE(Column(QStringLiteral("Name"))->Visible());
        drag(centre(box(0)), title("Code"));
        EXPECT_TRUE(WaitFor([&] { return groups()->ActiveGroupLevelsCount() == 0; }));
        EXPECT_TRUE(Column(QStringLiteral("Sum"))->Visible());
        EXPECT_EQ(grid->DBGridEhState(), dgsNormal);
        Column(QStringLiteral("Sum"))->Title()->SetTitleButton(true);
    }
}


// Levels that go while a box is carried over the panel: the box carried is the level it was,
// wherever it stands now, and one gone meanwhile moves nothing.
TEST_F(GroupPanelMouse, LevelsThatGoDuringABoxDragLeaveTheRestAsTheyAre)
{
    for (const char* field : {"Sum", "Name"}) {
        auto* level = static_cast<TDBGridEhDataGroupLevelEh*>(groups()->GroupLevels()->Add());
        level->SetColumn(Column(QString::fromLatin1(field)));
    }
    WaitEvents(50);
    ASSERT_EQ(groups()->ActiveGroupLevelsCount(), 2);
    const TPoint from = BoxCentre(1);
    const TRect first = groups()->ActiveDBGroupLevel(0)->GroupPanelRect();
    const TPoint to(first.Left + 2, from.Y);
    Press(from);
    MoveTo(TPoint(from.X - 10, from.Y));
    ASSERT_EQ(grid->DBGridEhState(), dgsGroupPanelTitleMoving);
    delete groups()->GroupLevels()->Items(0);
    WaitEvents(20);
    MoveTo(to);
    Release(to);
    EXPECT_EQ(grid->DBGridEhState(), dgsNormal);
    ASSERT_EQ(groups()->ActiveGroupLevelsCount(), 1);
    EXPECT_EQ(groups()->ActiveDBGroupLevel(0)->Column(), Column(QStringLiteral("Name")));
}

// Columns that change while a title is held over the panel (the program's doing): the drop
// groups by the column carried wherever it stands now, and by nothing when it is gone.
TEST_F(GroupPanelMouse, ColumnsChangedWhileATitleIsHeldOverThePanelGroupByTheColumnCarried)
{
    LetThePointersOwnEventsIn();
    TServerPointer mouse;
    ASSERT_TRUE(mouse.Available()) << "the X server has no test extension";
    const auto screen = [&](TPoint P) { return grid->Widget()->mapToGlobal(QPoint(P.X, P.Y)); };
    struct Case {
        const char* what;
        void (*change)(TDBGridColumnsEh*);
        const char* grouped;  // the field of the level made, nullptr for none
    };
    const Case cases[] = {
        {"the carried column moved first", [](TDBGridColumnsEh* C) { C->Items(2)->SetIndex(0); }, "Sum"},
        {"a column before it removed", [](TDBGridColumnsEh* C) { delete C->Items(0); }, "Sum"},
        {"the columns made anew", [](TDBGridColumnsEh* C) { C->RebuildColumns(); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (groups()->GroupLevels()->Count() > 0)
            delete groups()->GroupLevels()->Items(0);
        grid->Columns()->RebuildColumns();
        WaitEvents(50);
        ASSERT_EQ(Column(QStringLiteral("Sum"))->Index(), 2);
        const TPoint sum = CellPoint(RawCol(QStringLiteral("Sum")), grid->TopDataOffset() - 1);
        mouse.Press(screen(sum));
        mouse.MoveTo(screen(TPoint(sum.X - 10, sum.Y)));
        ASSERT_TRUE(WaitFor([&] { return grid->GridState() == gsColMovingEh; }));
        mouse.MoveTo(screen(PanelPoint(sum.X - 10)));
        ASSERT_TRUE(WaitFor([&] { return grid->DBGridEhState() == dgsGroupPanelTitleMoving; }));
        c.change(grid->Columns());
        WaitEvents(20);
        mouse.MoveTo(screen(PanelPoint(sum.X - 12)));
        mouse.Release();
        ASSERT_TRUE(WaitFor([&] { return grid->DBGridEhState() == dgsNormal; }));
        WaitEvents(50);
        EXPECT_FALSE(GetGridMoveLine()->Visible());
        if (c.grouped) {
            ASSERT_EQ(groups()->ActiveGroupLevelsCount(), 1);
            EXPECT_EQ(groups()->ActiveDBGroupLevel(0)->Column(), Column(QString::fromLatin1(c.grouped)));
            EXPECT_FALSE(Column(QString::fromLatin1(c.grouped))->Visible());
        } else {
            EXPECT_EQ(groups()->GroupLevels()->Count(), 0);
        }
        for (const char* field : {"Code", "Name"})
            if (TColumnEh* other = Column(QString::fromLatin1(field)))
                EXPECT_TRUE(other->Visible()) << field;
        PauseClicks();
    }
}
}  // namespace
