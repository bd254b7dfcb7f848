/*
 * Drives the form and control layer with synthesized Qt events and direct handler calls, then
 * checks what probe controls logged. FormFixture builds a shown form holding two focusable TProbe
 * children, A and B, focuses A and clears both logs, so each test sees only its own events. The
 * tests assert key and mouse event order, focus moves, layout through align, anchors and
 * constraints, posted messages and timers, modal loops and application lifetime. Tests that do not
 * use the fixture build and end their own forms.
 */
#include "platform/vcl/VclTestSupport.h"

#include "platform/vcl/Forms.h"
#include "platform/rtl/Filer.h"
#include "support/DialogScript.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QTimer>
#include <QWidget>

using namespace vcltest;

namespace {

// A control that logs what reaches it.
class TProbe : public TCustomControl {
public:
    explicit TProbe(TComponent* owner) : TCustomControl(owner) {}
    // Entries have fixed text such as "down 65" or "mdown 0 5,6 dbl", and the tests compare them
    // literally, so changing a format breaks every expectation that uses it.
    QStringList Log;
    // Returned as the dialog-code answer; tests set DLGC_WANTALLKEYS or DLGC_WANTTAB to keep Tab
    // or Return in the control instead of letting the form take them.
    LRESULT DlgCode = 0;
    // When set, KeyDown zeroes the key, and ClearedKeyDownSuppressesThePress expects that to stop
    // the KeyPress that would follow.
    bool ClearKeyDown = false;
    bool PaintRed = true;

protected:
    void KeyDown(Word& Key, TShiftState Shift) override
    {
        // Logs the virtual key as a number, with " shift" appended only when ssShift is in the
        // state.
        Log << QStringLiteral("down %1%2").arg(Key).arg(Shift.Contains(ssShift) ? QStringLiteral(" shift") : QString());
        if (ClearKeyDown)
            Key = 0;
    }
    void KeyPress(QChar& Key) override { Log << QStringLiteral("press %1").arg(Key.unicode()); }
    void KeyUp(Word& Key, TShiftState) override { Log << QStringLiteral("up %1").arg(Key); }
    void WMGetDlgCode(TMessage& M) override { M.Result = DlgCode; }
    void WMTimer(TMessage& M) override { Log << QStringLiteral("timer %1").arg(M.WParam); }
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override
    {
        // The button is logged as its integer value, so the left button shows as 0; " dbl" marks a
        // press that the platform counted as the second of a double click.
        Log << QStringLiteral("mdown %1 %2,%3%4").arg(int(b)).arg(x).arg(y).arg(s.Contains(ssDouble) ? QStringLiteral(" dbl") : QString());
    }
    void MouseUp(TMouseButton b, TShiftState, int x, int y) override { Log << QStringLiteral("mup %1 %2,%3").arg(int(b)).arg(x).arg(y); }
    void DblClick() override { Log << QStringLiteral("dblclick"); }
    void DoClick() override { Log << QStringLiteral("click"); }
    bool DoMouseWheel(TShiftState, int delta, TPoint) override
    {
        // Logs the delta as received, so the wheel test can check that two notches arrive as -240
        // with no scaling.
        Log << QStringLiteral("wheel %1").arg(delta);
        return true;
    }
    void DoEnter() override { Log << QStringLiteral("enter"); }
    void DoExit() override { Log << QStringLiteral("exit"); }
    void Paint() override
    {
        // Fills the whole client rectangle, so any grabbed pixel inside a probe shows its colour.
        Canvas()->Brush()->SetColor(PaintRed ? clRed : clBlue);
        Canvas()->FillRect(ClientRect());
    }
    void Dispatch(TMessage& M) override
    {
        // Catches WM_USER + 100 before the base class and logs its WParam; every other message
        // goes on to TCustomControl::Dispatch unchanged.
        if (M.Msg == WM_USER + 100) {
            Log << QStringLiteral("user %1").arg(M.WParam);
            return;
        }
        TCustomControl::Dispatch(M);
    }
};

struct FormFixture : ::testing::Test {
    TForm* Form = nullptr;
    TProbe* A = nullptr;
    TProbe* B = nullptr;
    void SetUp() override
    {
        // Clears Shift, Ctrl and Alt before each test, so modifier state left by an earlier test
        // cannot show up as " shift" or change which key codes arrive.
        for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU})
            SetKeyStateForInput(vk, false);
        Form = Create<TForm>(nullptr);
        // In form client coordinates A spans x 0..50 and B spans x 60..110, which the paint and
        // anchor tests rely on.
        Form->SetBounds(10, 10, 200, 100);
        A = Create<TProbe>(Form);
        A->SetParent(Form);
        A->SetBounds(0, 0, 50, 50);
        A->SetTabStop(true);
        B = Create<TProbe>(Form);
        B->SetParent(Form);
        B->SetBounds(60, 0, 50, 50);
        B->SetTabStop(true);
        Form->Show();
        // Focusing A logs "enter", so the logs are cleared afterwards and each test starts empty.
        A->SetFocus();
        A->Log.clear();
        B->Log.clear();
    }
    // Only the form is deleted; the probes were created with it as their owner.
    void TearDown() override { delete Form; }
    static void Drain()
    {
        // Runs a fixed five passes of the event loop without waiting, enough for messages already
        // posted to be delivered.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(FormFixture, KeyPressGivesDownPressUp)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(A->Widget(), &press);
    QCoreApplication::sendEvent(A->Widget(), &release);
    // Qt key A becomes virtual key 65 on down and up, and the text "a" becomes character 97.
    EXPECT_EQ(A->Log, QStringList({"down 65", "press 97", "up 65"}));
}

TEST_F(FormFixture, ControlCharactersAsThePlatformMakesThem)
{
    struct Case { int Key; Qt::KeyboardModifiers Mods; QString Text; int Vk; int Char; };
    // Each case pairs what Qt sends for the key with the virtual key and character code the
    // control should log; Ctrl+C arrives as text character 3 with virtual key 'C'.
    const Case cases[] = {
        {Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), VK_BACK, 8},
        {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), VK_RETURN, 13},
        {Qt::Key_C, Qt::ControlModifier, QString(QChar(3)), 'C', 3},
    };
    // Without this the form would take Return, and possibly Backspace, before the probe logs
    // anything.
    A->DlgCode = DLGC_WANTALLKEYS;
    for (const Case& c : cases) {
        A->Log.clear();
        QKeyEvent press(QEvent::KeyPress, c.Key, c.Mods, c.Text);
        QCoreApplication::sendEvent(A->Widget(), &press);
        // Exactly a down and a press are expected; the virtual key is streamed so a failure names
        // its case.
        ASSERT_EQ(A->Log.size(), 2) << c.Vk;
        EXPECT_EQ(A->Log[0], QStringLiteral("down %1").arg(c.Vk));
        EXPECT_EQ(A->Log[1], QStringLiteral("press %1").arg(c.Char));
        // The release is sent after the checks, so its "up" entry never enters the checked log;
        // the next pass clears it anyway.
        QKeyEvent release(QEvent::KeyRelease, c.Key, c.Mods, c.Text);
        QCoreApplication::sendEvent(A->Widget(), &release);
    }
}

TEST_F(FormFixture, ClearedKeyDownSuppressesThePress)
{
    A->ClearKeyDown = true;
    A->HandleKeyPress('X', QChar(u'x'), {});
    EXPECT_EQ(A->Log, QStringList({"down 88"}));
}

TEST_F(FormFixture, TabMovesFocusUnlessTheControlWantsTabs)
{
    // With no dialog code A does not want Tab, so the form moves focus to B and A logs only its
    // exit.
    A->HandleKeyPress(VK_TAB, QChar(9), {});
    EXPECT_EQ(A->Log, QStringList({"exit"}));   // the form took the key: no key events
    EXPECT_EQ(Form->ActiveControl(), B);
    EXPECT_EQ(B->Log, QStringList({"enter"}));
    // The release of the first Tab goes to B, where focus now is; its "up 9" is cleared with B's
    // log.
    B->HandleKeyRelease(VK_TAB, {});
    B->Log.clear();
    B->HandleKeyPress(VK_TAB, QChar(9), {ssShift});   // backwards
    A->HandleKeyRelease(VK_TAB, {ssShift});           // the release reaches the new focus
    EXPECT_EQ(Form->ActiveControl(), A);
    EXPECT_EQ(B->Log, QStringList({"exit"}));

    // A's log still holds the exit from the first Tab, then its enter from Shift+Tab, then the
    // release.
    EXPECT_EQ(A->Log, QStringList({"exit", "enter", "up 9"}));
    A->Log.clear();
    A->DlgCode = DLGC_WANTTAB;
    A->HandleKeyPress(VK_TAB, QChar(9), {});
    // With DLGC_WANTTAB the Tab stays in A as ordinary key events, and focus does not move.
    EXPECT_EQ(A->Log, QStringList({"down 9", "press 9"}));
    EXPECT_EQ(Form->ActiveControl(), A);
}

TEST_F(FormFixture, KeyPreviewLetsTheFormSeeKeysFirst)
{
    QStringList formLog;
    Form->KeyPreview = true;
    // KeyPreview runs the form's handler before A's; zeroing F5 (116) swallows it, while Q (81)
    // goes on to A as "down 81" and "press 113".
    Form->OnKeyDown = [&](TObject*, Word& k, TShiftState) {
        formLog << QStringLiteral("form %1").arg(k);
        if (k == VK_F5)
            k = 0;
    };
    A->HandleKeyPress(VK_F5, QChar(), {});
    A->HandleKeyPress('Q', QChar(u'q'), {});
    EXPECT_EQ(formLog, QStringList({"form 116", "form 81"}));
    EXPECT_EQ(A->Log, QStringList({"down 81", "press 113"}));
}

TEST_F(FormFixture, MouseClicksDoubleClicksAndCapture)
{
    // The held buttons include left on a press and none on a release; the global point is mapped
    // from A's widget.
    auto send = [&](QEvent::Type t, QPoint p) {
        QMouseEvent e(t, QPointF(p), QPointF(A->Widget()->mapToGlobal(p)), Qt::LeftButton,
                      t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(A->Widget(), &e);
    };
    send(QEvent::MouseButtonPress, QPoint(5, 6));
    EXPECT_TRUE(A->MouseCapture());   // held while the button is down
    send(QEvent::MouseButtonRelease, QPoint(5, 6));
    EXPECT_FALSE(A->MouseCapture());
    // This press is one pixel from the last one and close in time, so it counts as a double click:
    // it logs " dbl" and "dblclick" but no "click".
    send(QEvent::MouseButtonPress, QPoint(6, 6));     // within time and distance
    send(QEvent::MouseButtonRelease, QPoint(6, 6));
    // A third press in a row starts a new click, so its entry carries no " dbl".
    send(QEvent::MouseButtonPress, QPoint(6, 6));     // a third press is a new click
    EXPECT_EQ(A->Log, QStringList({"mdown 0 5,6", "click", "mup 0 5,6", "mdown 0 6,6 dbl", "dblclick", "mup 0 6,6",
                                   "mdown 0 6,6"}));
    // Releasing here keeps the capture from carrying into the next part.
    send(QEvent::MouseButtonRelease, QPoint(6, 6));
    A->Log.clear();
    // (30,30) is far from (5,6), so this press and the next one at (5,6) each count as single
    // clicks.
    send(QEvent::MouseButtonPress, QPoint(30, 30));   // too far from the last press
    send(QEvent::MouseButtonRelease, QPoint(30, 30));
    send(QEvent::MouseButtonPress, QPoint(5, 6));     // and again: two single clicks
    EXPECT_FALSE(A->Log.join(u' ').contains(QStringLiteral("dbl")));
    send(QEvent::MouseButtonRelease, QPoint(5, 6));
}

TEST_F(FormFixture, WheelInUnitsOf120)
{
    QWheelEvent e(QPointF(5, 5), QPointF(A->Widget()->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, -240),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(A->Widget(), &e);
    EXPECT_EQ(A->Log, QStringList({"wheel -240"}));
}

TEST_F(FormFixture, PostedMessagesAndThePendingQuestion)
{
    // The message waits in the queue: PeekMessage with PM_NOREMOVE finds it for A's handle only
    // and leaves it there, and A logs nothing until Drain delivers it.
    PostMessage(A->Handle(), WM_USER + 100, 7, 0);
    TMsg m;
    EXPECT_TRUE(PeekMessage(m, A->Handle(), WM_USER + 100, WM_USER + 100, PM_NOREMOVE));
    EXPECT_FALSE(PeekMessage(m, B->Handle(), WM_USER + 100, WM_USER + 100, PM_NOREMOVE));
    EXPECT_TRUE(A->Log.isEmpty());
    Drain();
    EXPECT_EQ(A->Log, QStringList({"user 7"}));
    EXPECT_FALSE(PeekMessage(m, A->Handle(), WM_USER + 100, WM_USER + 100, PM_NOREMOVE));
}

TEST_F(FormFixture, TimersReachTheControlById)
{
    // Timer id 3 fires every 10 ms; the loop waits up to 60 seconds in 20 ms steps, so a slow
    // machine still passes.
    SetTimer(A->Handle(), 3, 10);
    QElapsedTimer clock;
    clock.start();
    while (A->Log.isEmpty() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // The timer is killed before the assertions, so a failing ASSERT cannot leave it running.
    KillTimer(A->Handle(), 3);
    ASSERT_FALSE(A->Log.isEmpty());
    EXPECT_EQ(A->Log[0], QStringLiteral("timer 3"));
}

TEST_F(FormFixture, PaintingGoesThroughTheCanvas)
{
    // Pixels are in form client coordinates: (10,10) lies in A, (80,10) in B, and (150,80) outside
    // both; ToRgb turns the COLORREF into the image's 0xRRGGBB order.
    const QImage img = Form->Widget()->grab().toImage();
    EXPECT_EQ(Rgb(img, 10, 10), 0xFF0000u);
    EXPECT_EQ(Rgb(img, 80, 10), 0xFF0000u);
    EXPECT_EQ(Rgb(img, 150, 80), ToRgb(GetSysColor(COLOR_BTNFACE)));   // the form's own colour
}

TEST_F(FormFixture, AlignAndAnchorsFollowTheParent)
{
    auto* top = Create<TProbe>(Form);
    top->SetParent(Form);
    top->SetHeight(20);
    top->SetAlign(alTop);
    // alTop keeps the height of 20 and spans the full client width of 200.
    EXPECT_EQ(top->BoundsRect(), TRect(0, 0, 200, 20));
    B->SetAnchors({akTop, akRight});
    Form->SetWidth(300);
    EXPECT_EQ(top->Width(), 300);
    // With akRight, B keeps its 90-pixel gap to the right edge: 300 - 90 - 50 = 160.
    EXPECT_EQ(B->Left(), 160);
}

TEST_F(FormFixture, BottomAlignedControlsStackByTheirPlaceNotTheOrderTheyWereMade)
{
    // A panel made first above a status bar made after it, as a form file lays them out.
    auto* panel = Create<TProbe>(Form);
    panel->SetParent(Form);
    panel->SetBounds(0, 40, 200, 30);
    auto* bar = Create<TProbe>(Form);
    bar->SetParent(Form);
    bar->SetBounds(0, 80, 200, 20);
    // The panel's current top of 40 is above the bar's 80, so the bar takes the bottom 20 pixels
    // and the panel the 30 above it.
    panel->SetAlign(alBottom);
    bar->SetAlign(alBottom);
    const int bottom = Form->ClientHeight();
    EXPECT_EQ(bar->BoundsRect(), TRect(0, bottom - 20, 200, bottom));
    EXPECT_EQ(panel->BoundsRect(), TRect(0, bottom - 50, 200, bottom - 20));
    // Growing the panel keeps it above the bar.
    panel->SetHeight(40);
    EXPECT_EQ(bar->BoundsRect(), TRect(0, bottom - 20, 200, bottom));
    // Height 40 puts the panel from bottom - 60 to bottom - 20, still above the bar.
    EXPECT_EQ(panel->BoundsRect(), TRect(0, bottom - 60, 200, bottom - 20));
}

namespace {
// KeyDown always leaves by an exception, either through Abort or by throwing EInvalidOperation.
class TThrower : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    bool Silent = false;

protected:
    void KeyDown(Word&, TShiftState) override
    {
        if (Silent)
            Abort();
        throw EInvalidOperation(QStringLiteral("Bad key"));
    }
};
}

TEST(Application, ExceptionsStopAtTheDispatchBoundary)
{
    // The script answers IDOK to one message box and records each box it is asked for.
    testsupport::TDialogScript boxes;
    boxes.Then(IDOK);
    auto formHolder = CreateUnique<TForm>(nullptr);
    TForm& form = *formHolder;
    auto* t = Create<TThrower>(&form);
    t->SetParent(&form);
    form.Show();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // The exception must not escape sendEvent; instead one box shows its message with a full stop
    // added.
    EXPECT_NO_THROW(QCoreApplication::sendEvent(t->Widget(), &press));
    ASSERT_EQ(boxes.Calls.size(), 1u);
    EXPECT_EQ(boxes.Calls[0].Text, QStringLiteral("Bad key."));
    t->Silent = true;
    QCoreApplication::sendEvent(t->Widget(), &press);
    EXPECT_EQ(boxes.Calls.size(), 1u);   // EAbort shows nothing
}

TEST(Forms, ShowModalEndsWithModalResultAndCloseQuery)
{
    auto formHolder = CreateUnique<TForm>(nullptr);
    TForm& form = *formHolder;
    int asked = 0;
    // The second result follows the refusal: two timers could both fire before the loop
    // first looks, and the refusal would then leave nothing to end the form.
    form.OnCloseQuery = [&](TObject*, bool& can) {
        // The first ask refuses and the second and later ones allow, so asked ends at exactly 2.
        can = ++asked > 1;
        if (!can)
            QTimer::singleShot(10, [&] { form.SetModalResult(mrOk); });
    };
    // The first attempt to end the loop, which OnCloseQuery refuses.
    QTimer::singleShot(10, [&] { form.SetModalResult(mrOk); });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(asked, 2);   // the first close was refused
    EXPECT_FALSE(form.Visible());
}

TEST(Forms, CloseActions)
{
    auto formHolder = CreateUnique<TForm>(nullptr);
    TForm& form = *formHolder;
    form.Show();
    TCloseAction action = caNone;
    form.OnClose = [&](TObject*, TCloseAction& a) { a = action; };
    // caNone keeps the form shown; caHide on the next close hides it.
    form.Close();
    EXPECT_TRUE(form.Visible());
    action = caHide;
    form.Close();
    EXPECT_FALSE(form.Visible());
}

TEST(Forms, ScreenKnowsFormsAndMonitors)
{
    // Other forms may already exist, so counts are taken relative to this number, and the new form
    // is expected at index before.
    const int before = Screen->FormCount();
    {
        auto fHolder = CreateUnique<TForm>(nullptr);
        TForm& f = *fHolder;
        EXPECT_EQ(Screen->FormCount(), before + 1);
        EXPECT_EQ(Screen->Forms(before), &f);
    }
    // Destroying the form at the end of the scope removes it from Screen's list.
    EXPECT_EQ(Screen->FormCount(), before);
    ASSERT_GE(Screen->MonitorCount(), 1);
    EXPECT_FALSE(IsRectEmpty(Screen->WorkAreaRect()));
}

TEST(Application, RunEndsWhenTheMainFormCloses)
{
    TForm* main = Create<TForm>(nullptr);
    Application->SetMainForm(main);
    bool shown = false;
    main->OnShow = [&](TObject*) { shown = true; };
    // Closed from the first idle call, so the queue's emptying is awaited however slow the
    // machine; the timer only ends a loop whose idle call never comes.
    int idle = 0;
    Application->OnIdle = [&](TObject*, bool&) {
        if (++idle == 1)
            main->Close();
    };
    QTimer::singleShot(5000, [&] { main->Close(); });
    Application->Run();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_GT(idle, 0);
    // The handler captures main and idle by reference, so it is cleared before main is deleted and
    // before they go out of scope.
    Application->OnIdle = nullptr;
    delete main;
    // Deleting the main form also clears Application's main form.
    EXPECT_EQ(Application->MainForm(), nullptr);
    Application->Initialize();   // a fresh start clears the terminated flag
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(FormFixture, EnterGoesToTheFormWhenTheControlDoesNotWantIt)
{
    int formKeys = 0;
    // Claims CM_DIALOGKEY for Return by setting Result 1 and counts each claim through Hits.
    struct TDefault : TCustomControl {
        using TCustomControl::TCustomControl;
        int* Hits = nullptr;
        void Dispatch(TMessage& M) override
        {
            if (M.Msg == CM_DIALOGKEY && M.WParam == VK_RETURN) {
                ++*Hits;
                M.Result = 1;
                return;
            }
            TCustomControl::Dispatch(M);
        }
    };
    auto* def = Create<TDefault>(Form);
    // Hits is dereferenced unchecked, so it is set before any Return can arrive.
    def->Hits = &formKeys;
    def->SetParent(Form);
    A->HandleKeyPress(VK_RETURN, QChar(13), {});
    EXPECT_EQ(formKeys, 1);          // a default button took it
    EXPECT_TRUE(A->Log.isEmpty());   // no key events, no character
    A->DlgCode = DLGC_WANTALLKEYS;
    // With DLGC_WANTALLKEYS, A keeps Return as key events and the count stays at 1.
    A->HandleKeyPress(VK_RETURN, QChar(13), {});
    EXPECT_EQ(formKeys, 1);
    EXPECT_EQ(A->Log, QStringList({"down 13", "press 13"}));
}

TEST_F(FormFixture, AControlKeepsItsSizeWithinItsConstraints)
{
    A->Constraints()->SetMinWidth(30);
    A->Constraints()->SetMaxWidth(80);
    A->Constraints()->SetMinHeight(20);   // no greatest height: 0 is no limit
    struct Case {
        int Width, Height, WantWidth, WantHeight;
    } const cases[] = {{10, 5, 30, 20}, {200, 900, 80, 900}, {55, 45, 55, 45}, {0, 0, 30, 20}};
    for (const Case& c : cases) {
        A->SetBounds(3, 4, c.Width, c.Height);
        EXPECT_EQ(A->BoundsRect(), TRect(3, 4, 3 + c.WantWidth, 4 + c.WantHeight)) << c.Width << "x" << c.Height;
    }
    // A least size above the present one grows the control; a greatest below the least lowers
    // the least with it.
    A->SetBounds(0, 0, 40, 40);
    // A minimum height of 60 above the current 40 grows the height to 60.
    A->Constraints()->SetMinHeight(60);
    EXPECT_EQ(A->Height(), 60);
    // A maximum of 25 below the minimum of 30 lowers the minimum to 25, and the width follows.
    A->Constraints()->SetMaxWidth(25);
    EXPECT_EQ(A->Constraints()->MinWidth(), 25);
    EXPECT_EQ(A->Width(), 25);
    // Alignment asks through the same bounds.
    A->SetAlign(alClient);
    // alClient would stretch to the form's width, but the maximum of 25 still holds.
    EXPECT_EQ(A->Width(), 25);
    // A change of density scales the limits with the size.
    A->SetAlign(alNone);
    A->ScaleBy(2, 1);
    // ScaleBy(2, 1) doubles the limits along with the size: maximum width 25 becomes 50, minimum
    // height 60 becomes 120.
    EXPECT_EQ(A->Constraints()->MaxWidth(), 50);
    EXPECT_EQ(A->Constraints()->MinHeight(), 120);
    EXPECT_EQ(A->Width(), 50);
    // and a least size above the greatest lifts the greatest with it
    A->Constraints()->SetMinWidth(70);
    // A minimum of 70 above the maximum of 50 raises the maximum to 70 and the width with it.
    EXPECT_EQ(A->Constraints()->MaxWidth(), 70);
    EXPECT_EQ(A->Width(), 70);
}

// A form's limits name the whole window, frame and caption included, as the forms were laid
// out for; here the window manager draws the frame outside the form's own area, so the area
// keeps to the limits less that frame (8 pixels a side, a 23-pixel caption).
TEST(FormConstraints, AFormsLimitsAreThoseOfTheWholeWindowAndTravelWithTheForm)
{
    // Minimum whole-window height 300 less 8 + 8 for the frame and 23 for the caption gives a
    // client area of 261; minimum width 513 less 16 gives 497.
    const QByteArray text = "object Limited: TForm\n"
                            "  Left = 0\n"
                            "  Top = 0\n"
                            "  Height = 531\n"
                            "  Width = 497\n"
                            "  Constraints.MinHeight = 300\n"
                            "  Constraints.MinWidth = 513\n"
                            "end\n";
    auto form = CreateUnique<TForm>(nullptr);
    ReadComponentRes(text, form.get());
    EXPECT_EQ(form->Width(), 497);   // the whole window is just as wide as the least
    EXPECT_EQ(form->Height(), 531);
    // A 100x100 request is raised to the area minimum of 497x261.
    form->SetBounds(0, 0, 100, 100);
    EXPECT_EQ(form->Width(), 497);
    EXPECT_EQ(form->Height(), 261);
    form->Show();
    EXPECT_EQ(form->Widget()->minimumSize(), QSize(497, 261));
    // Only minimums are set, so the widget keeps Qt's unlimited maximum.
    EXPECT_EQ(form->Widget()->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    form->Widget()->resize(200, 150);   // the toolkit holds a window to its least size
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Widget()->size(), QSize(497, 261));
    EXPECT_EQ(form->Width(), 497);
    // Written back as read.
    const QString written = ComponentToText(form.get());
    EXPECT_TRUE(written.contains(QStringLiteral("  Constraints.MinHeight = 300\n  Constraints.MinWidth = 513\n")))
        << written.toStdString();
    EXPECT_FALSE(written.contains(QStringLiteral("MaxWidth")));
    // A window of fixed size keeps its own size whatever its limits.
    form->SetBorderStyle(bsDialog);
    form->SetBounds(0, 0, 600, 400);
    EXPECT_EQ(form->Widget()->size(), QSize(600, 400));
}
