// The drop-down calendar: an edit owns it and keeps the keyboard; keys, clicks, presses outside
// and a lost focus close it through the edit's combo interface.
#include "components/foundation/popups/TwoScreens.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Mask.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace {

// A date edit in miniature: it drops the calendar down under itself, passes its keys on while
// the calendar is open and records how the calendar closed it.
class TComboEdit : public TCustomEdit, public IComboEditEh {
public:
    using TCustomEdit::TCustomEdit;
    // Made on the first DropDown with the edit as its owner, and reused afterwards.
    TPopupMonthCalendarEh* Calendar = nullptr;
    // One entry per CloseUp call, holding its Accept flag, in call order.
    std::vector<bool> Closes;
    // The calendar's date at the last accepted close; zero until then.
    TDateTime Taken = 0;

    void DropDown()
    {
        if (!Calendar)
            Calendar = Create<TPopupMonthCalendarEh>(this);
        // Every drop resets the date to 15 March 2024 plus a 0.75 time fraction, so each case
        // starts from the same day.
        Calendar->SetDate(EncodeDate(2024, 3, 15) + 0.75);
        TPoint p;
        // The calendar's window is created first; then its screen position, left-aligned under the
        // edit, is computed into p.
        Calendar->HandleNeeded();
        PlaceDropDownUnderControl(this, Calendar, taLeftJustify, p);
        Calendar->SetBounds(p.X, p.Y, Calendar->Width(), Calendar->Height());
        Calendar->SetVisible(true);
    }
    bool DroppedDown() const { return Calendar && Calendar->Visible(); }
    // The flag is recorded before anything else and the date is read only on accept. Hiding the
    // calendar afterwards makes DroppedDown false.
    void CloseUp(bool Accept) override
    {
        Closes.push_back(Accept);
        if (Accept)
            Taken = Calendar->Date();
        Calendar->SetVisible(false);
    }

protected:
    void KeyDown(Word& Key, TShiftState Shift) override
    {
        if (DroppedDown()) {
            // While the calendar is open, each key is passed to it as a key-down message and
            // zeroed, so the edit itself does nothing with it.
            Calendar->Perform(WM_KEYDOWN, Key, 1);
            Key = 0;
            return;
        }
        TCustomEdit::KeyDown(Key, Shift);
    }
    // Answering 1 while open asks for special keys such as Return, Escape and arrows, so they
    // reach KeyDown and from there the calendar.
    void CMWantSpecialKey(TMessage& M) override { M.Result = DroppedDown() ? 1 : 0; }
};

// Sends press and release straight to the control's widget with no text, without going through the
// display server.
void Key(TWinControl* c, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(c->Widget(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(c->Widget(), &release);
}

// Client coordinates become screen ones and then the widget's own, so points off the client area
// such as (-1, 10) still map. The event's button is always left; buttons gives the held state.
void Mouse(TWinControl* c, QEvent::Type type, TPoint client, Qt::MouseButtons buttons)
{
    const TPoint s = c->ClientToScreen(client);
    const QPointF g(s.X, s.Y);
    QMouseEvent e(type, c->Widget()->mapFromGlobal(g), g, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(c->Widget(), &e);
}

void Click(TWinControl* c, TPoint client)
{
    Mouse(c, QEvent::MouseButtonPress, client, Qt::LeftButton);
    Mouse(c, QEvent::MouseButtonRelease, client, Qt::NoButton);
}

TPoint Center(const TRect& r) { return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }

struct PopupCalendar : ::testing::Test {
    std::unique_ptr<TForm> Form = CreateUnique<TForm>(nullptr);
    TComboEdit* Edit = nullptr;
    TPopupMonthCalendarEh* Cal = nullptr;
    // The form is shown, activated and its events processed before SetFocus, so the edit can
    // really take focus; DropDown then opens the calendar that the cases reach through Cal.
    void SetUp() override
    {
        Form->SetBounds(100, 100, 400, 300);
        Edit = Create<TComboEdit>(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetBounds(10, 10, 150, 22);
        Form->Show();
        Form->Widget()->activateWindow();
        QApplication::processEvents();
        Edit->SetFocus();
        Edit->DropDown();
        Cal = Edit->Calendar;
    }
};

}  // namespace

TEST_F(PopupCalendar, OpensAsATopLevelWindowAndLeavesTheFocusWithTheEdit)
{
    EXPECT_TRUE(Cal->Widget()->isWindow());
    EXPECT_TRUE(Cal->Widget()->isVisible());
    EXPECT_TRUE(Edit->Focused());
    EXPECT_FALSE(Cal->CanFocus());
    // The smallest month plus the raised border on every side, under the edit.
    const TRect r = Cal->MinReqRect();
    // The raised border adds two pixels on each side: width and height are the minimal month
    // rectangle plus 4, and the client area is exactly that rectangle.
    EXPECT_EQ(Cal->Width(), r.Width() + 4);
    EXPECT_EQ(Cal->Height(), r.Height() + 4);
    EXPECT_EQ(Cal->ClientRect(), TRect(0, 0, r.Width(), r.Height()));
    TRect own;
    GetControlScreenRect(Edit, own);
    EXPECT_EQ(Cal->Top(), own.Bottom);
    EXPECT_EQ(Cal->Left(), own.Left);
    // A flat calendar has a one-pixel frame.
    Cal->SetCtl3D(false);
    EXPECT_EQ(Cal->BorderWidthEh(), 0);
    EXPECT_EQ(Cal->Width(), r.Width() + 2);
    Cal->SetCtl3D(true);
    EXPECT_EQ(Cal->Width(), r.Width() + 4);
}

TEST_F(PopupCalendar, DateIsTheChosenDayWithoutItsTime)
{
    EXPECT_EQ(Cal->Date(), EncodeDate(2024, 3, 15));
    // Calling the base TMonthCalendar::Date directly skips the override and shows the stored 0.75
    // fraction that Date drops.
    EXPECT_EQ(Cal->TMonthCalendar::Date(), EncodeDate(2024, 3, 15) + 0.75);
    // A date the window would refuse (out of its range) raises nothing.
    Cal->SetMaxDate(EncodeDate(2024, 3, 20));
    EXPECT_NO_THROW(Cal->SetDate(EncodeDate(2025, 1, 1)));
    // The out-of-range date is clamped to the maximum instead of raising.
    EXPECT_EQ(Cal->Date(), EncodeDate(2024, 3, 20));
}

TEST_F(PopupCalendar, KeysMoveTheDateAndEnterOrEscapeClose)
{
    // From Friday 15 March, Right gives the 16th and Down a week later the 23rd. PageDown then
    // gives the same day of the next month, 23 April, and none of these keys closes.
    Key(Edit, Qt::Key_Right);
    Key(Edit, Qt::Key_Down);
    Key(Edit, Qt::Key_PageDown);
    EXPECT_TRUE(Edit->Closes.empty());
    Key(Edit, Qt::Key_Return);
    ASSERT_EQ(Edit->Closes, std::vector<bool>({true}));
    EXPECT_EQ(Edit->Taken, EncodeDate(2024, 4, 23));
    EXPECT_FALSE(Edit->DroppedDown());

    Edit->DropDown();
    Key(Edit, Qt::Key_Left);
    Key(Edit, Qt::Key_Escape);
    EXPECT_EQ(Edit->Closes, std::vector<bool>({true, false}));
    EXPECT_TRUE(Edit->Focused());
}

TEST_F(PopupCalendar, ClicksCloseOnlyOnADayOfTheMonthView)
{
    struct Case {
        const char* what;
        TRect (*where)(TMonthCalendar*);
    } stays[] = {
        {"next page", [](TMonthCalendar* m) { return m->NextButtonRect(); }},
        {"previous page", [](TMonthCalendar* m) { return m->PrevButtonRect(); }},
    };
    for (const Case& c : stays) {
        // The paging buttons move the view but do not close it; next followed by previous returns
        // to March, as the check below shows.
        Click(Cal, Center(c.where(Cal)));
        EXPECT_TRUE(Edit->Closes.empty()) << c.what;
    }
    EXPECT_EQ(Cal->VisibleMonth(), EncodeDate(2024, 3, 1));
    // A day-of-week header does not close.
    const TRect monday = Cal->DayRect(EncodeDate(2024, 2, 26));
    // Eight pixels above the cell for Monday 26 February lies the day-of-week header.
    Click(Cal, TPoint(monday.Left + 3, monday.Top - 8));
    EXPECT_TRUE(Edit->Closes.empty());
    // The title zooms out; a month picked in the year view zooms in and stays open.
    Click(Cal, Center(Cal->TitleRect()));
    EXPECT_EQ(Cal->CurrentView(), int(MCMV_YEAR));
    EXPECT_TRUE(Edit->Closes.empty());
    // In the year view, DayRect for 1 July gives July's cell. Picking it returns to the month
    // view, and DownViewType records the view it came from.
    Click(Cal, Center(Cal->DayRect(EncodeDate(2024, 7, 1))));
    EXPECT_EQ(Cal->DownViewType(), int(MCMV_YEAR));
    EXPECT_EQ(Cal->CurrentView(), int(MCMV_MONTH));
    EXPECT_TRUE(Edit->Closes.empty());
    // A day of the month view closes it, taking the day.
    Click(Cal, Center(Cal->DayRect(EncodeDate(2024, 7, 9))));
    EXPECT_EQ(Edit->Closes, std::vector<bool>({true}));
    EXPECT_EQ(Edit->Taken, EncodeDate(2024, 7, 9));
}

TEST_F(PopupCalendar, PressOutsideClosesWithoutTakingButNotOnTheEdit)
{
    Click(Edit, TPoint(5, 5));
    EXPECT_TRUE(Edit->Closes.empty());
    Click(Form.get(), TPoint(300, 250));
    EXPECT_EQ(Edit->Closes, std::vector<bool>({false}));
    // A press on the calendar's own border is inside it.
    Edit->DropDown();
    // Client x of -1 lies on the calendar's left border, outside its client area but inside its
    // window, so no close is added.
    Mouse(Cal, QEvent::MouseButtonPress, TPoint(-1, 10), Qt::LeftButton);
    Mouse(Cal, QEvent::MouseButtonRelease, TPoint(-1, 10), Qt::NoButton);
    EXPECT_EQ(Edit->Closes, std::vector<bool>({false}));
}

TEST_F(PopupCalendar, LosingTheFocusClosesWhenTheMessageArrives)
{
    // Losing the focus only posts WM_CLOSEUP_ON_FOCUS_LOST; PeekMessage with PM_NOREMOVE checks
    // that it is queued without taking it.
    Cal->Perform(WM_KILLFOCUS, 0, 0);
    EXPECT_TRUE(Edit->Closes.empty());   // posted, not yet delivered
    TMsg m;
    EXPECT_TRUE(PeekMessage(m, Cal->Handle(), TPopupMonthCalendarEh::WM_CLOSEUP_ON_FOCUS_LOST,
                            TPopupMonthCalendarEh::WM_CLOSEUP_ON_FOCUS_LOST, PM_NOREMOVE));
    // Dispatches every posted message; delivering the close-up message closes without accepting.
    while (DispatchNextPostedMessage()) {
    }
    EXPECT_EQ(Edit->Closes, std::vector<bool>({false}));
}

TEST_F(PopupCalendar, WheelMovesADay)
{
    auto wheel = [&](int dy) {
        const QPointF local = Cal->Widget()->mapFromGlobal(QPointF(Cal->Left() + 20, Cal->Top() + 60));
        QWheelEvent e(local, Cal->Widget()->mapToGlobal(local), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(Cal->Widget(), &e);
    };
    // A downward notch (-120) moves one day forward and each upward notch one day back: 15, 16,
    // 15, 14.
    wheel(-120);
    EXPECT_EQ(Cal->Date(), EncodeDate(2024, 3, 16));
    wheel(120);
    wheel(120);
    EXPECT_EQ(Cal->Date(), EncodeDate(2024, 3, 14));
    EXPECT_TRUE(Edit->Closes.empty());
}

TEST(PopupCalendarOwner, WithoutTheComboInterfaceKeysCloseNothing)
{
    // With no IComboEditEh owner, Return is swallowed without raising or closing, while arrow keys
    // still move the date.
    auto form = CreateUnique<TForm>(nullptr);
    auto* cal = Create<TPopupMonthCalendarEh>(form.get());
    cal->HandleNeeded();
    cal->SetDate(EncodeDate(2024, 3, 15));
    EXPECT_NO_THROW(cal->Perform(WM_KEYDOWN, VK_RETURN, 1));
    cal->Perform(WM_KEYDOWN, VK_RIGHT, 1);
    EXPECT_EQ(cal->Date(), EncodeDate(2024, 3, 16));
    // All bits of the 0x83 mask must be set in the calendar's dialog code.
    EXPECT_EQ(cal->Perform(WM_GETDLGCODE) & 0x83, 0x83);
}
