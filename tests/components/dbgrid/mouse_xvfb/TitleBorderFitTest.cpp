// A double click on the right border of a column's title fits the column to what it shows, on
// a real X server.
#include "support/GridOnXServer.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/Guards.h"

using namespace testsupport;

namespace {

class TitleBorderFit : public GridOnXServer {
protected:
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid(false);
        table->AppendRecord({Variant(1), Variant(QStringLiteral("Короткое"))});
        table->AppendRecord({Variant(2), Variant(QStringLiteral("Самое длинное имя в таблице"))});
        table->First();
        Column(QStringLiteral("Name"))->SetWidth(30);
        ShowAndFocus(form.get(), grid);
        WaitEvents(50);
    }
    // The point of the title row on the right border of a column.
    TPoint BorderPoint(const QString& FieldName)
    {
        const TRect r = grid->CellRect(RawCol(FieldName), 0);
        const int y = (r.Top + r.Bottom) / 2;
        int pos = 0, ofs = 0, col = -1;
        for (int x = r.Right - 4; x <= r.Right + 4; ++x)
            if (grid->TitleColSizingHitTest(x, y, pos, ofs, col) == dgsColSizing && col == RawCol(FieldName))
                return TPoint(x, y);
        return TPoint(-1, -1);
    }
};

TEST_F(TitleBorderFit, ADoubleClickOnTheBorderFitsTheColumnWithTheOption)
{
    TColumnEh* name = Column(QStringLiteral("Name"));
    int doubleClicks = 0;
    grid->OnDblClick = TNotifyEvent([&](TObject*) { ++doubleClicks; });
    const int fitted =
        5 + MeasureCanvasEh(name->Font())->TextWidth(QStringLiteral("Самое длинное имя в таблице"));
    // Without the option the double click changes nothing.
    TPoint p = BorderPoint(QStringLiteral("Name"));
    ASSERT_GE(p.X, 0);
    DoubleClickInTime([&] { MouseClick(p); }, [&] { MouseClick(p); }, [&] { return doubleClicks > 0; });
    EXPECT_EQ(name->Width(), 30);
    EXPECT_EQ(doubleClicks, 1);

    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghDblClickOptimizeColWidth});
    WaitEvents(600);   // the next click is no double click of the last one
    p = BorderPoint(QStringLiteral("Name"));
    DoubleClickInTime([&] { MouseClick(p); }, [&] { MouseClick(p); }, [&] { return name->Width() != 30; });
    EXPECT_EQ(name->Width(), fitted);
    EXPECT_EQ(doubleClicks, 1) << "a fitting double click is no double click";
    EXPECT_EQ(table->FieldByName(QStringLiteral("Code"))->AsInteger(), 1);
}

// With the filter row inside the titles, a title wider than its data fits its caption and the
// filter button beside it.
TEST_F(TitleBorderFit, AFittedTitleKeepsRoomForItsFilterButton)
{
    TColumnEh* code = Column(QStringLiteral("Code"));
    code->Title()->SetCaption(QStringLiteral("Код контрагента в справочнике"));
    grid->STFilter()->SetVisible(true);
    grid->STFilter()->SetLocation(stflInTitleFilterEh);
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghDblClickOptimizeColWidth});
    WaitEvents(50);
    const int button = code->Title()->GetFilterButtonAreaWidth();
    ASSERT_GT(button, 0);
    const TPoint p = BorderPoint(QStringLiteral("Code"));
    ASSERT_GE(p.X, 0);
    const int before = code->Width();
    DoubleClickInTime([&] { MouseClick(p); }, [&] { MouseClick(p); }, [&] { return code->Width() != before; });
    EXPECT_EQ(code->Width(), 5 + button + MeasureCanvasEh(code->Title()->Font())->TextWidth(code->Title()->Caption()));
    EXPECT_FALSE(grid->InTitleFilterListboxVisible()) << "the border is not the button";
}

}  // namespace

#include "MouseDrag.h"
#include "support/ServerKeyboard.h"

namespace {

// The title's border double-clicked with the X server's own pointer, in a grid that shows the
// row detail strip before its first column, a sort marker and the filter buttons in the titles.
class TitleBorderFitOnServer : public GridMouseDrag {
protected:
    TServerPointer mouse;
    void SetUp() override
    {
        GridMouseDrag::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(TServerKeyboard().Available()) << "the X server has no test extension";
        LetThePointersOwnEventsIn();
        grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghDblClickOptimizeColWidth});
        grid->RowDetailPanel()->SetActive(true);
        grid->STFilter()->SetVisible(true);
        grid->STFilter()->SetLocation(stflInTitleFilterEh);
        table->Edit();
        table->FieldByName(QStringLiteral("Code"))->SetAsInteger(1234567890);
        table->Post();
        table->First();
    }
    QPoint Screen(TPoint P) { return grid->Widget()->mapToGlobal(QPoint(P.X, P.Y)); }
    TPoint Border(const QString& FieldName)
    {
        const TRect r = grid->CellRect(RawCol(FieldName), 0);
        const int y = (r.Top + r.Bottom) / 2;
        int pos = 0, ofs = 0, col = -1;
        // The trailing edge: the left one on a right to left screen.
        const int edge = grid->UseRightToLeftAlignment() ? r.Left : r.Right;
        for (int d = 0; d <= 4; ++d)
            for (int x : {edge + d, edge - d})
                if (grid->TitleColSizingHitTest(x, y, pos, ofs, col) == dgsColSizing && col == RawCol(FieldName))
                    return TPoint(x, y);
        return TPoint(-1, -1);
    }
    int TextWidth(TFont* Font, const QString& Text) { return MeasureCanvasEh(Font)->TextWidth(Text); }
};

TEST_F(TitleBorderFitOnServer, ADoubleClickFitsBesideTheMarkerTheFilterButtonAndTheDetailStrip)
{
    TColumnEh* code = Column(QStringLiteral("Code"));
    TColumnEh* name = Column(QStringLiteral("Name"));
    name->Title()->SetCaption(QStringLiteral("Наименование контрагента"));
    name->Title()->SetSortMarker(smDownEh);
    for (TBiDiMode mode : {bdLeftToRight, bdRightToLeft}) {
        SCOPED_TRACE(mode == bdLeftToRight ? "left to right" : "right to left");
        grid->SetBiDiMode(mode);
        code->SetWidth(20);
        name->SetWidth(30);
        WaitEvents(50);
        ASSERT_GT(name->Title()->GetSortMarkingWidth(), 3);
        // The first column's data is wider than its title; its strip lies outside its width.
        const int codeFit = 6 + TextWidth(code->Font(), QStringLiteral("1234567890"));
        TPoint p = Border(QStringLiteral("Code"));
        ASSERT_GE(p.X, 0);
        mouse.Click(Screen(p), 2);
        EXPECT_TRUE(WaitFor([&] { return code->Width() == codeFit; })) << code->Width() << " " << codeFit;
        PauseClicks();

        const int nameFit = name->Title()->GetSortMarkingWidth() + 3 + name->Title()->GetFilterButtonAreaWidth() +
                            TextWidth(name->Title()->Font(), name->Title()->Caption());
        p = Border(QStringLiteral("Name"));
        ASSERT_GE(p.X, 0);
        mouse.Click(Screen(p), 2);
        EXPECT_TRUE(WaitFor([&] { return name->Width() == nameFit; })) << name->Width() << " " << nameFit;
        PauseClicks();
        EXPECT_FALSE(grid->RowDetailPanel()->Visible());
        EXPECT_FALSE(grid->InTitleFilterListboxVisible());
        EXPECT_EQ(CurrentCode(), 1234567890);
    }
}

// The same border dragged outwards widens the column by as much, at either edge of the screen.
TEST_F(TitleBorderFitOnServer, ABorderDraggedOutwardsWidensTheColumn)
{
    TColumnEh* name = Column(QStringLiteral("Name"));
    for (TBiDiMode mode : {bdLeftToRight, bdRightToLeft}) {
        SCOPED_TRACE(mode == bdLeftToRight ? "left to right" : "right to left");
        grid->SetBiDiMode(mode);
        name->SetWidth(60);
        WaitEvents(50);
        const TPoint p = Border(QStringLiteral("Name"));
        ASSERT_GE(p.X, 0);
        const int outwards = mode == bdRightToLeft ? -30 : 30;
        const QPoint from = Screen(p);
        mouse.Press(from);
        for (int i = 1; i <= 3; ++i)
            mouse.MoveTo(from + QPoint(outwards * i / 3, 0));
        mouse.Release();
        EXPECT_TRUE(WaitFor([&] { return name->Width() == 90; })) << name->Width();
        PauseClicks();
    }
}

// While a job holds the table (its controls disabled) the grid reads none of its rows: a double
// click on the border is then a plain double click and the width stays.
TEST_F(TitleBorderFitOnServer, ADoubleClickWhileAJobHoldsTheTableFitsNothing)
{
    TColumnEh* name = Column(QStringLiteral("Name"));
    name->SetWidth(30);
    WaitEvents(50);
    int doubleClicks = 0;
    grid->OnDblClick = TNotifyEvent([&](TObject*) { ++doubleClicks; });
    const TPoint p = Border(QStringLiteral("Name"));
    ASSERT_GE(p.X, 0);
    table->DisableControls();
    auto release = Finally([this] { table->EnableControls(); });
    mouse.Click(Screen(p), 2);
    EXPECT_TRUE(WaitFor([&] { return doubleClicks == 1 || name->Width() != 30; }));
    EXPECT_EQ(name->Width(), 30);
    EXPECT_EQ(doubleClicks, 1);
}

}  // namespace
