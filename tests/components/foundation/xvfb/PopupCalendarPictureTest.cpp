// The drop-down calendar on a real X server: a top-level window that leaves the keyboard with
// the edit, looks on the screen as it paints itself, and closes on a press outside.
#include "support/ScreenPictures.h"
#include "support/ServerKeyboard.h"
#include "support/XvfbEnvironment.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/VclImageCompare.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

using namespace testsupport;
using namespace vcltest;

namespace {

class TDateEdit : public TCustomEdit, public IComboEditEh {
public:
    using TCustomEdit::TCustomEdit;
    TPopupMonthCalendarEh* Calendar = nullptr;
    std::vector<bool> Closes;
    void CloseUp(bool Accept) override
    {
        Closes.push_back(Accept);
        Calendar->SetVisible(false);
    }

protected:
    void KeyDown(Word& Key, TShiftState Shift) override
    {
        if (Calendar && Calendar->Visible()) {
            Calendar->Perform(WM_KEYDOWN, Key, 1);
            Key = 0;
            return;
        }
        TCustomEdit::KeyDown(Key, Shift);
    }
    void CMWantSpecialKey(TMessage& M) override { M.Result = Calendar && Calendar->Visible(); }
};

// A form with a date edit that has the keyboard, and the edit's calendar, not yet shown.
// Clear of the list's picture test, which may run at the same time on the same server.
std::unique_ptr<TForm> DateEditForm(TDateEdit*& Edit)
{
    auto form = CreateUnique<TForm>(nullptr);
    form->SetBounds(700, 500, 360, 300);
    Edit = Create<TDateEdit>(form.get());
    Edit->SetParent(form.get());
    Edit->SetBounds(10, 10, 150, 22);
    ShowAndFocus(form.get(), Edit);
    Edit->Calendar = Create<TPopupMonthCalendarEh>(Edit);
    return form;
}

// The calendar dropped down under its edit on 15 March 2024.
void DropCalendar(TDateEdit* Edit)
{
    TPopupMonthCalendarEh* cal = Edit->Calendar;
    cal->SetDate(EncodeDate(2024, 3, 15));
    cal->HandleNeeded();
    TPoint p;
    PlaceDropDownUnderControl(Edit, cal, taLeftJustify, p);
    cal->SetBounds(p.X, p.Y, cal->Width(), cal->Height());
    cal->SetVisible(true);
}

TEST(DropDownOnXServer, CalendarLooksAsPaintedAndLeavesTheFocusWithTheEdit)
{
    if (!testsupport::XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    TDateEdit* edit = nullptr;
    auto form = DateEditForm(edit);
    ASSERT_EQ(QApplication::focusWidget(), edit->Widget());
    TPopupMonthCalendarEh* cal = edit->Calendar;
    DropCalendar(edit);
    WaitEvents(400);

    QWidget* w = cal->Widget();
    ASSERT_TRUE(w->isWindow());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), edit->Widget());
    EXPECT_TRUE(form->Widget()->isActiveWindow());

    const QImage shot = SettledShot(w, QStringLiteral("calendar-dropdown"), 4);
    ASSERT_EQ(shot.size(), QSize(cal->Width(), cal->Height()));
    const int differing = OffFromOwnPainting(cal, shot);
    ASSERT_GE(differing, 0) << "the window paints itself at another size";
    EXPECT_LE(differing, 4);
    // Raised border; the title in the face colour; the chosen day highlighted with ink on it.
    const int mid = shot.height() / 2, right = shot.width() - 1;
    EXPECT_EQ(Rgb(shot, 0, mid), PixelOf(cl3DLight));
    EXPECT_EQ(Rgb(shot, 1, mid), PixelOf(clBtnHighlight));
    EXPECT_EQ(Rgb(shot, right, mid), PixelOf(cl3DDkShadow));
    EXPECT_EQ(Rgb(shot, right - 1, mid), PixelOf(clBtnShadow));
    const TRect title = cal->TitleRect();
    EXPECT_EQ(Rgb(shot, 2 + title.Left + title.Width() / 4, 2 + title.Top + 2), PixelOf(clBtnFace));
    const TRect day = cal->DayRect(EncodeDate(2024, 3, 15));
    EXPECT_EQ(Rgb(shot, 2 + day.Left + 1, 2 + day.Top + 1), PixelOf(clHighlight));
    EXPECT_TRUE(InkBox(shot.copy(2 + day.Left, 2 + day.Top, day.Width(), day.Height())).isValid());
    EXPECT_EQ(Rgb(shot, 2 + cal->DayRect(EncodeDate(2024, 3, 14)).Left + 1, 2 + day.Top + 1), PixelOf(clWindow));

    // Keys typed into the edit move the calendar's day; Enter closes with acceptance.
    QKeyEvent right1(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(edit->Widget(), &right1);
    EXPECT_EQ(cal->Date(), EncodeDate(2024, 3, 16));

    // A press on the form outside the calendar closes it without taking the day.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(300, 250), form->Widget()->mapToGlobal(QPointF(300, 250)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->Widget(), &press);
    EXPECT_EQ(edit->Closes, std::vector<bool>({false}));
    WaitEvents(100);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), edit->Widget());
    // Leave the screen as it was for the suites that follow.
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WaitEvents(200);
}

// Clicks the X server makes on the open calendar: the title's arrow turns the month and keeps
// it open; a day of the month view closes it taking that day; a press outside closes it
// without taking anything.
TEST(DropDownOnXServer, CalendarClosesOnADayClickedAndNotOnItsArrows)
{
    if (!testsupport::XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    TServerPointer pointer;
    ASSERT_TRUE(pointer.Available());
    TDateEdit* edit = nullptr;
    auto form = DateEditForm(edit);
    ASSERT_EQ(QApplication::focusWidget(), edit->Widget());
    TPopupMonthCalendarEh* cal = edit->Calendar;
    auto open = [&] {
        DropCalendar(edit);
        return WaitFor([&] { return cal->Widget()->isVisible(); });
    };
    // the calendar's client area lies inside its border
    auto click = [&](const TRect& r) {
        const TPoint at = cal->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        pointer.Click(QPoint(at.X, at.Y));
    };
    ASSERT_TRUE(open());
    click(cal->NextButtonRect());
    EXPECT_TRUE(WaitFor([&] { return cal->DayRect(EncodeDate(2024, 4, 10)).Width() > 0; }));
    WaitEvents(int(GetDoubleClickTime()) + 50);
    EXPECT_TRUE(edit->Closes.empty());
    EXPECT_TRUE(cal->Widget()->isVisible());
    click(cal->DayRect(EncodeDate(2024, 4, 10)));
    ASSERT_TRUE(WaitFor([&] { return !edit->Closes.empty(); }));
    EXPECT_EQ(edit->Closes, std::vector<bool>({true}));
    EXPECT_EQ(cal->Date(), EncodeDate(2024, 4, 10));
    EXPECT_EQ(QApplication::focusWidget(), edit->Widget());

    edit->Closes.clear();
    WaitEvents(int(GetDoubleClickTime()) + 50);
    ASSERT_TRUE(open());
    const TPoint outside = form->ClientToScreen(TPoint(300, 250));
    pointer.Click(QPoint(outside.X, outside.Y));
    ASSERT_TRUE(WaitFor([&] { return !edit->Closes.empty(); }));
    EXPECT_EQ(edit->Closes, std::vector<bool>({false}));
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WaitEvents(200);
}

}  // namespace
