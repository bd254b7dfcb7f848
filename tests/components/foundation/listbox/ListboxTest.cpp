/*
 * Tests the list box family (plain grid list, popup drop-down and MRU list) by driving it through
 * its public methods and posted messages, then checking current item, scroll position, geometry
 * and painted pixels. The fixture clears the simulated modifier and button states, shows a form
 * and fills a popup list with twenty 16-pixel rows placed at 40,40. It then pumps events so the
 * list's window exists before each test starts. Pixel checks paint the client area into a bitmap
 * with Render and compare against system colours resolved by SysRgb.
 */
#include "platform/vcl/VclTestSupport.h"

#include "components/foundation/GridToolCtrlsEh.h"
#include "components/foundation/GridsEh.h"
#include "platform/vcl/Forms.h"
#include "platform/winapi/WinUser.h"

#include <QCoreApplication>
#include <QWidget>

using namespace vcltest;

namespace {

// Resolves a colour that may be a system colour such as clHighlight into real RGB, packed the way
// Rgb returns pixels, so the two can be compared.
uint32_t SysRgb(TColor c)
{
    return ToRgb(ColorToRGB(c));
}

// Paints a list into an image (client area).
QImage Render(TCustomListboxEh* lb)
{
    TBitmap bmp(lb->ClientWidth(), lb->ClientHeight());
    lb->PaintTo(bmp.Canvas(), 0, 0);
    // copy() makes a deep copy, so the returned image doesn't depend on bmp, which is local and
    // gone at return.
    return bmp.Image().copy();
}

// An item that draws itself in one colour and may keep the list open after a click.
class TColourItem : public TPopupListboxItemEh {
public:
    explicit TColourItem(TColor c, bool closes = true) : Colour(c), Closes(closes) {}
    TColor Colour;
    bool Closes;
    // Counts CloseOnExecute calls so a test can see that a click reached this item.
    int Clicks = 0;
    void DrawItem(TCustomListboxEh* lb, int, const TRect& r, TGridDrawState) override
    {
        lb->Canvas()->Brush()->SetColor(Colour);
        lb->Canvas()->FillRect(r);
    }
    bool CloseOnExecute(TCustomListboxEh*, int) override
    {
        ++Clicks;
        return Closes;
    }
};

struct ListFixture : ::testing::Test {
    TForm* Form = nullptr;
    TPopupListboxEh* List = nullptr;
    void SetUp() override
    {
        // Clears Shift, Ctrl, Alt and the left button so a state left by an earlier test can't
        // change how moves, clicks or keys are handled here.
        for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LBUTTON})
            SetKeyStateForInput(vk, false);
        Form = Create<TForm>(nullptr);
        Form->SetBounds(10, 10, 300, 300);
        Form->Show();
        List = Create<TPopupListboxEh>(Form);
        List->SetItemHeight(16);
        for (int i = 0; i < 20; ++i)
            List->Items()->Add(QStringLiteral("item %1").arg(i));
        // A height of 100 with the 4-pixel raised border leaves 96 pixels, exactly 6 rows of 16,
        // so the height is kept as asked.
        List->SetBounds(40, 40, 120, 100);
        List->SetVisible(true);
        Drain();
    }
    void TearDown() override { delete Form; }
    // Three passes of event processing let the show and window creation settle before a test
    // asserts anything.
    static void Drain()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // The middle of a row's cell, in client coordinates.
    TPoint RowPoint(int row)
    {
        const TRect r = List->CellRectEx(0, row);
        return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
};

TEST_F(ListFixture, CreatedWithoutCurrentItemAndCountedByItems)
{
    auto* lb = Create<TCustomListboxEh>(Form);
    EXPECT_EQ(lb->ItemIndex(), -1);
    EXPECT_EQ(lb->Row(), 0);
    EXPECT_EQ(lb->RowCount(), 1);   // an empty list still has one row
    EXPECT_EQ(lb->ColCount(), 1);
    EXPECT_EQ(lb->FixedColCount(), 0);
    EXPECT_EQ(lb->FixedRowCount(), 0);
    lb->Items()->Add("a");
    lb->Items()->Add("b");
    lb->Items()->Add("c");
    EXPECT_EQ(lb->RowCount(), 3);
    EXPECT_EQ(lb->Count(), 3);
    // While items are real, Count follows Items; setting it throws and leaves the row count alone.
    EXPECT_THROW(lb->SetCount(10), Exception);
    EXPECT_EQ(lb->RowCount(), 3);

    // In virtual mode Count is set directly and starts at 0, which still shows as the one empty
    // row.
    lb->SetVirtualItems(true);
    EXPECT_EQ(lb->Count(), 0);
    EXPECT_EQ(lb->RowCount(), 1);
    lb->SetCount(1000);
    EXPECT_EQ(lb->RowCount(), 1000);
    lb->SetItemHeight(13);
    // The item height applies to every row, checked here at the last of 1000.
    EXPECT_EQ(lb->RowHeights(999), 13);

    lb->SetItemIndex(5);
    EXPECT_EQ(lb->ItemIndex(), 5);
    lb->SetItemIndex(-1);
    EXPECT_EQ(lb->ItemIndex(), -1);
    // Clearing the current item leaves the grid's Row where it was.
    EXPECT_EQ(lb->Row(), 5);
}

// A list whose items are gone has no current item, whichever way they went or the mouse came.
TEST_F(ListFixture, AListWithoutItemsHasNoCurrentItem)
{
    List->SetItemIndex(7);
    List->Items()->Clear();
    EXPECT_EQ(List->ItemIndex(), -1);
    const TPoint p0 = RowPoint(0);
    List->MouseMove(TShiftState(), p0.X, p0.Y);   // hovering the one empty row
    EXPECT_EQ(List->ItemIndex(), -1);
    // Index 0 is refused while no items exist, and adding one afterwards doesn't bring the old
    // choice back.
    List->SetItemIndex(0);
    EXPECT_EQ(List->ItemIndex(), -1);
    List->Items()->Add(QStringLiteral("back"));
    EXPECT_EQ(List->ItemIndex(), -1);
    List->SetItemIndex(0);
    EXPECT_EQ(List->ItemIndex(), 0);

    List->SetVirtualItems(true);
    List->SetCount(5);
    List->SetItemIndex(4);
    // Shrinking the virtual count to zero drops the current item just as clearing real items does.
    List->SetCount(0);
    EXPECT_EQ(List->ItemIndex(), -1);
}

// The current item chosen before the list's window exists (an owner fills and points the list,
// then drops it down) is in view when the list first shows.
TEST_F(ListFixture, AnItemChosenBeforeTheWindowExistsIsInViewWhenTheListFirstShows)
{
    auto* lb = Create<TPopupListboxEh>(Form);
    lb->SetItemHeight(16);
    for (int i = 0; i < 50; ++i)
        lb->Items()->Add(QStringLiteral("item %1").arg(i));
    // Seven 16-pixel rows plus the border, so only rows 0 to 6 are in view before any scrolling.
    lb->SetBounds(40, 40, 120, 7 * 16 + lb->GetBorderSize());
    ASSERT_FALSE(lb->HandleAllocated());
    lb->SetItemIndex(40);
    lb->SetVisible(true);
    Drain();
    ASSERT_TRUE(lb->HandleAllocated());
    EXPECT_EQ(lb->ItemIndex(), 40);
    EXPECT_LE(lb->TopIndex(), 40);
    EXPECT_GE(lb->LastFullVisibleRow(), 40);
    // Once the window exists the list follows at once, as before.
    lb->SetItemIndex(2);
    // Choosing a row above the view scrolls it to the top.
    EXPECT_EQ(lb->TopIndex(), 2);
}

TEST_F(ListFixture, EmptyListPaintsOneRowWithTheBrushAndItemsHighlightTheCurrentOne)
{
    auto* lb = Create<TCustomListboxEh>(Form);
    lb->SetParent(Form);
    lb->SetBorderStyle(bsNone);
    lb->SetBounds(0, 0, 100, 60);
    lb->SetItemHeight(15);
    lb->SetColor(clYellow);
    QImage img = Render(lb);
    // y 7 lies inside the first 15-pixel row, which is painted with the list's own colour.
    EXPECT_EQ(Rgb(img, 50, 7), SysRgb(clYellow));
    EXPECT_FALSE(InkBox(img, QColor(255, 255, 0)).isValid() && InkBox(img, QColor(255, 255, 0)).top() < 15);

    for (const char* s : {"first", "second", "third"})
        lb->Items()->Add(QString::fromLatin1(s));
    img = Render(lb);
    // No current item: nothing highlighted.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(Rgb(img, 90, row * 15 + 1), SysRgb(clYellow)) << row;
    lb->SetItemIndex(1);
    img = Render(lb);
    // y 16 falls in row 1 (pixels 15 to 29), the current item.
    EXPECT_EQ(Rgb(img, 90, 16), SysRgb(clHighlight));
    EXPECT_EQ(Rgb(img, 90, 1), SysRgb(clYellow));
    // Text in the row, two pixels in.
    const QRect ink = InkBox(img.copy(0, 0, 100, 15), QColor(255, 255, 0));
    EXPECT_GE(ink.left(), 2);
    EXPECT_LE(ink.left(), 4);
}

TEST_F(ListFixture, IntegerSlotsAreNeverTakenForItemObjects)
{
    TColourItem red(clRed);
    auto* lb = Create<TCustomListboxEh>(Form);
    lb->SetParent(Form);
    lb->SetBorderStyle(bsNone);
    lb->SetBounds(0, 0, 100, 60);
    lb->SetItemHeight(15);
    lb->SetUseItemObjects(true);
    lb->Items()->AddObject("object", &red);
    // Integers are stored in the object slot but must not be taken for item objects.
    lb->Items()->AddInteger("integer", 4096);   // far above 255: still a number
    lb->Items()->AddInteger("small", 7);
    const QImage img = Render(lb);
    // The red fill comes from TColourItem drawing row 0 itself.
    EXPECT_EQ(Rgb(img, 50, 7), 0xFF0000u);
    // Row 1 holds the integer 4096 and is painted as an ordinary row.
    EXPECT_EQ(Rgb(img, 95, 22), SysRgb(clWindow));
    EXPECT_EQ(lb->ItemObject(0), &red);
    EXPECT_EQ(lb->ItemObject(1), nullptr);
    EXPECT_EQ(lb->ItemObject(2), nullptr);
    // Index 3 is past the three items and also gives null.
    EXPECT_EQ(lb->ItemObject(3), nullptr);
    lb->SetUseItemObjects(false);
    // With item objects off, even a real object is not returned.
    EXPECT_EQ(lb->ItemObject(0), nullptr);
}

TEST_F(ListFixture, DropDownHeightSnapsToWholeRows)
{
    // Raised border: two pixels each side.
    EXPECT_EQ(List->GetBorderSize(), 4);
    struct Case {
        int asked, rows, height;
    } cases[] = {{100, 6, 100}, {99, 5, 84}, {84, 5, 84}, {5, 1, 20}, {0, 1, 20}};
    for (const Case& c : cases) {
        List->SetBounds(40, 40, 120, c.asked);
        EXPECT_EQ(List->FittingRowCount(), c.rows) << c.asked;
        EXPECT_EQ(List->Height(), c.height) << c.asked;
    }
    List->SetRowCount(7);
    // Setting the row count sizes the list to exactly that many rows plus the border.
    EXPECT_EQ(List->Height(), 7 * 16 + 4);
    EXPECT_EQ(List->ClientHeight(), 7 * 16);
    List->SetBounds(40, 40, 1, 100);
    // A width of 1 is raised to the width of a vertical scroll bar.
    EXPECT_EQ(List->Width(), GetSystemMetrics(SM_CXVSCROLL));
    List->SetCtl3D(false);
    EXPECT_EQ(List->GetBorderSize(), 2);
}

TEST_F(ListFixture, DropDownIsATopLevelWindowThatTakesNoFocus)
{
    // With no parent the bounds are screen coordinates, so the client origin is the 40,40 position
    // plus the 2-pixel border.
    EXPECT_EQ(List->Parent(), nullptr);
    ASSERT_TRUE(List->HandleAllocated());
    EXPECT_TRUE(List->Widget()->isWindow());
    EXPECT_TRUE(List->Widget()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(List->CanFocus());
    // Screen coordinates are the window's position.
    EXPECT_EQ(List->ClientOrigin(), TPoint(42, 42));
}

TEST_F(ListFixture, HoverSelectsRowsButNotWhileAButtonIsHeld)
{
    const TPoint p2 = RowPoint(2), p4 = RowPoint(4);
    List->MouseMove(TShiftState(), p2.X, p2.Y);
    EXPECT_EQ(List->ItemIndex(), 2);
    EXPECT_EQ(List->MouseIndex(), 2);
    // With the left button held the row under the mouse still becomes current, but MouseIndex
    // keeps the last unpressed hover.
    List->MouseMove(TShiftState{ssLeft}, p4.X, p4.Y);
    EXPECT_EQ(List->ItemIndex(), 4);
    EXPECT_EQ(List->MouseIndex(), 2);
    // The same point again changes nothing, even when the selection moved meanwhile.
    List->SetItemIndex(0);
    List->MouseMove(TShiftState(), p4.X, p4.Y);
    // The point matches the remembered hover, so the move is ignored and the current item stays at
    // 0.
    EXPECT_EQ(List->ItemIndex(), 0);
    // Above the list: the top row; below it: the last visible row.
    List->MouseMove(TShiftState(), 10, -30);
    // Points above the list pick the top row and points below pick the last visible row instead of
    // failing.
    EXPECT_EQ(List->ItemIndex(), List->TopIndex());
    List->MouseMove(TShiftState(), 10, List->ClientHeight() + 40);
    EXPECT_EQ(List->ItemIndex(), List->ItemAtPos(TPoint(10, List->ClientHeight() - 1), true));
    // The hovered row is painted highlighted.
    List->MouseMove(TShiftState(), p2.X, p2.Y);
    const QImage img = Render(List);
    EXPECT_EQ(Rgb(img, 90, p2.Y), SysRgb(clHighlight));
    EXPECT_EQ(Rgb(img, 90, RowPoint(3).Y), SysRgb(clWindow));
}

TEST_F(ListFixture, ItemsDecideWhetherAClickClosesTheList)
{
    TColourItem keepsOpen(clLime, false), closes(clRed, true);
    List->SetUseItemObjects(true);
    // Rows 1 and 2 get items that decide on closing; row 3 keeps no object.
    List->Items()->SetObjects(1, &keepsOpen);
    List->Items()->SetObjects(2, &closes);
    int ups = 0;
    List->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++ups; };
    const TPoint p1 = RowPoint(1), p2 = RowPoint(2), p3 = RowPoint(3);
    List->MouseDown(mbLeft, TShiftState{ssLeft}, p1.X, p1.Y);
    List->MouseUp(mbLeft, TShiftState(), p1.X, p1.Y);
    EXPECT_FALSE(List->IsMouseUpCloseListbox());
    EXPECT_EQ(keepsOpen.Clicks, 1);
    List->MouseUp(mbLeft, TShiftState(), p2.X, p2.Y);
    EXPECT_TRUE(List->IsMouseUpCloseListbox());
    List->MouseUp(mbLeft, TShiftState(), p3.X, p3.Y);   // a plain item
    EXPECT_TRUE(List->IsMouseUpCloseListbox());
    // OnMouseUp fires on each release whether the list closes or not.
    EXPECT_EQ(ups, 3);
}

TEST_F(ListFixture, ScrollingByKeysAndWheel)
{
    EXPECT_EQ(List->TopIndex(), 0);
    List->SetItemIndex(0);
    for (int i = 0; i < 8; ++i) {
        Word k = VK_DOWN;
        List->KeyDown(k, TShiftState());
    }
    EXPECT_EQ(List->ItemIndex(), 8);
    // Six rows fit, so reaching row 8 scrolls until it is the last fully visible row.
    EXPECT_EQ(List->LastFullVisibleRow(), 8);
    EXPECT_GT(List->TopIndex(), 0);
    const int top = List->TopIndex();
    // The high word of wParam is the wheel delta: -120 is one notch down, moving the view toward
    // later rows.
    List->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), MAKELPARAM(60, 60));
    EXPECT_GT(List->TopIndex(), top);
    List->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(120)), MAKELPARAM(60, 60));
    List->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(120)), MAKELPARAM(60, 60));
    EXPECT_LT(List->TopIndex(), top);
}

TEST_F(ListFixture, TypingSearchesFromTheStartAndForgetsAfterAPause)
{
    struct TClockList : TPopupListboxEh {
        using TPopupListboxEh::TPopupListboxEh;
        int Now = 100000;
        // Returns the test's own clock so pauses between keys can be made without waiting.
        int SearchClock() override { return Now; }
    };
    auto* lb = Create<TClockList>(Form);
    for (const char* s : {"apple", "banana", "Blueberry", "cherry"})
        lb->Items()->Add(QString::fromLatin1(s));
    auto type = [&](char16_t ch) {
        QChar k(ch);
        lb->KeyPress(k);
        return k;
    };
    // The lambda returns the key after KeyPress; a null key means the list consumed it.
    EXPECT_TRUE(type(u'b').isNull());   // consumed
    EXPECT_EQ(lb->ItemIndex(), 1);
    type(u'L');
    EXPECT_EQ(lb->SearchText(), QStringLiteral("bL"));
    // "bL" matches "Blueberry" regardless of case, searching again from the first item.
    EXPECT_EQ(lb->ItemIndex(), 2);
    // A step of 2001 on the search clock counts as a pause, so the next key starts a new search.
    lb->Now += 2001;
    type(u'c');
    EXPECT_EQ(lb->SearchText(), QStringLiteral("c"));
    EXPECT_EQ(lb->ItemIndex(), 3);
    // Escape clears the search text.
    type(u'\x1b');
    EXPECT_TRUE(lb->SearchText().isEmpty());
    for (int i = 0; i < 40; ++i)
        type(u'z');
    // Forty presses leave at most 32 characters of search text.
    EXPECT_EQ(lb->SearchText().size(), 32);
}

TEST_F(ListFixture, SizeGripMovesToTheCornerAwayFromTheOwner)
{
    using P = TSizeGripPosition;
    struct Case {
        P from;
        TSizeGripChangePosition to;
        P expected;
    } cases[] = {
        {sgpTopRight, sgcpToLeft, sgpTopLeft},     {sgpBottomRight, sgcpToLeft, sgpBottomLeft},
        {sgpTopLeft, sgcpToLeft, sgpTopLeft},      {sgpTopLeft, sgcpToRight, sgpTopRight},
        {sgpBottomLeft, sgcpToRight, sgpBottomRight}, {sgpBottomRight, sgcpToTop, sgpTopRight},
        {sgpBottomLeft, sgcpToTop, sgpTopLeft},    {sgpTopRight, sgcpToBottom, sgpBottomRight},
        {sgpTopLeft, sgcpToBottom, sgpBottomLeft}, {sgpBottomLeft, sgcpToBottom, sgpBottomLeft},
    };
    // The grip moves to the requested side; a grip already on that side stays where it is.
    for (const Case& c : cases) {
        List->SetSizeGripPostion(c.from);
        List->Perform(WM_SIZEGRIPNOTIFY_EH, WPARAM(c.to), 0);
        EXPECT_EQ(List->SizeGripPostion(), c.expected) << int(c.from) << " " << int(c.to);
    }
    // Pins the numeric value of the size grip message.
    EXPECT_EQ(UINT(WM_SIZEGRIPNOTIFY_EH), 1124u);
}

TEST_F(ListFixture, ExternalItemsReplaceTheOwnOnes)
{
    TStringList ext;
    for (const char* s : {"x", "y"})
        ext.Add(QString::fromLatin1(s));
    // External items switch the list to virtual mode and Items then returns the external list
    // itself.
    List->SetExtItems(&ext);
    EXPECT_TRUE(List->VirtualItems());
    EXPECT_EQ(List->Count(), 2);
    EXPECT_EQ(List->Items(), &ext);
    QString t;
    List->GetItemText(1, t);
    EXPECT_EQ(t, QStringLiteral("y"));
    // Removing them restores the list's own twenty items and normal mode.
    List->SetExtItems(nullptr);
    EXPECT_FALSE(List->VirtualItems());
    EXPECT_EQ(List->Count(), 20);
}

TEST_F(ListFixture, MRUListScrollsThroughItsOwnBar)
{
    auto* mru = Create<TMRUListboxEh>(Form);
    mru->SetItemHeight(16);
    mru->SetBounds(40, 40, 150, 4 * 16 + 4);
    mru->SetVisible(true);
    Drain();
    // With no items the bar stays hidden.
    mru->UpdateScrollBar();
    EXPECT_FALSE(mru->ScrollBar()->Visible());
    for (int i = 0; i < 10; ++i)
        mru->Items()->Add(QString::number(i));
    mru->UpdateScrollBar();
    TScrollBar* bar = mru->ScrollBar();
    ASSERT_TRUE(bar->Visible());
    EXPECT_EQ(bar->Max(), 9);
    // Max is the last index, 9, and a page is the 4 rows that fit in 4 * 16 plus the border.
    EXPECT_EQ(bar->PageSize(), 4);
    EXPECT_EQ(bar->Left() + bar->Width(), mru->ClientWidth());
    // The bar sits on the right edge and the column narrows by its width.
    EXPECT_EQ(mru->ColWidths(0), mru->ClientWidth() - bar->Width());
    bar->Scroll(scLineDown, 0);
    EXPECT_EQ(mru->TopIndex(), 1);
    bar->Scroll(scTrack, 5);
    EXPECT_EQ(mru->TopIndex(), 5);
    EXPECT_EQ(bar->Position(), 5);
    bar->Scroll(scBottom, 0);
    // Scrolling to the bottom stops at 10 items minus 4 visible, top index 6.
    EXPECT_EQ(mru->TopIndex(), 6);
    // The list scrolled by the wheel moves the bar.
    mru->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(120)), MAKELPARAM(50, 45));
    EXPECT_LT(mru->TopIndex(), 6);
    // Scrolling the list by the wheel keeps the bar's position equal to the top index.
    EXPECT_EQ(bar->Position(), mru->TopIndex());
}

}  // namespace

namespace {

TEST_F(ListFixture, PlacedAboveAnOwnerAtTheBottomTheGripGoesToTheTop)
{
    const TRect wa = Screen->WorkAreaRect();
    List->SetSizeGripPostion(sgpBottomRight);
    List->SetBounds(0, 0, 120, 5 * 16 + 4);
    // An owner whose bottom edge is the work area's: no room below.
    const TRect owner(wa.Left + 30, wa.Bottom - 22, wa.Left + 180, wa.Bottom);
    TPoint pos;
    PlaceDropDownInWorkArea(owner, List, taLeftJustify, pos);
    // With no room below, the list opens above the owner, left-aligned with it, and its grip moves
    // to the top.
    EXPECT_EQ(pos, TPoint(owner.Left, owner.Top - List->Height()));
    EXPECT_EQ(List->SizeGripPostion(), sgpTopRight);
    // Against the right edge it opens to the left: the grip follows.
    const TRect right(wa.Right - 40, wa.Top + 10, wa.Right, wa.Top + 30);
    PlaceDropDownInWorkArea(right, List, taLeftJustify, pos);
    // Against the right edge the list is shifted left to end at the work area's edge, and the grip
    // moves to the left.
    EXPECT_EQ(pos.X, wa.Right - List->Width());
    EXPECT_EQ(List->SizeGripPostion(), sgpBottomLeft);
}

}  // namespace
