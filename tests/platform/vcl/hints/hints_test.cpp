/*
 * Tests hints end to end: a mouse move over a control whose ShowHint is set makes it the hint
 * control and sends it CM_HINTSHOWPAUSE with the pause to wait, and when the show timer runs out
 * it gets CM_HINTSHOW with a THintInfo it may change or refuse, Application->OnShowHint may
 * rewrite or stop the text, and a hint window of the class named in the info shows it. Most tests
 * call ShowTimerExpired and HideTimerExpired themselves rather than waiting; one test uses real
 * timers. The Application's hint settings and HintWindowClass are shared by every test, so the
 * fixture sets them in SetUp and resets them in TearDown. The last tests check THintWindow's own
 * measuring, painting and placement.
 */
#include "platform/vcl/VclTestSupport.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/HintWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

using namespace vcltest;

namespace {

// A control whose CM_HINTSHOW / CM_HINTSHOWPAUSE answers the test sets.
class THinted : public TCustomControl {
public:
    explicit THinted(TComponent* owner) : TCustomControl(owner) {}
    // Answers CM_HINTSHOW; its result is the message's result, and nonzero refuses the hint.
    std::function<LRESULT(THintInfo&)> OnHint;
    // At 0 or more it replaces the pause offered; -1 leaves it.
    int PauseOverride = -1;
    int PauseSeen = -1;
    // Whether a hint was already up when the pause was asked (the message's WParam).
    bool ActiveSeen = false;
    // How many times this control was asked for its hint.
    int HintShows = 0;

    // Both hint messages are answered here and not passed on to the base class.
    void WndProc(TMessage& M) override
    {
        if (M.Msg == CM_HINTSHOW) {
            ++HintShows;
            if (OnHint)
                M.Result = OnHint(*reinterpret_cast<THintInfo*>(M.LParam));
            return;
        }
        if (M.Msg == CM_HINTSHOWPAUSE) {
            // LParam points at the pause in milliseconds; writing it changes the wait.
            int& pause = *reinterpret_cast<int*>(M.LParam);
            PauseSeen = pause;
            ActiveSeen = M.WParam != 0;
            if (PauseOverride >= 0)
                pause = PauseOverride;
            return;
        }
        TCustomControl::WndProc(M);
    }
};

// A hint window class of its own: notes the data it is given and paints in its font.
class TFontHintWindow : public THintWindow {
    // Registered with published members, so it has the class info THintInfo::HintWindowClass
    // takes.
    DOV_PERSISTENT(TFontHintWindow, THintWindow)
public:
    explicit TFontHintWindow(TComponent* owner) : THintWindow(owner) {}
    // Static, since the manager makes the window and the test never holds it.
    static inline void* LastData = nullptr;
    TRect CalcHintRect(int MaxWidth, const QString& AHint, void* AData) override
    {
        LastData = AData;
        if (AData)
            Canvas()->Font()->Assign(static_cast<TFont*>(AData));
        return THintWindow::CalcHintRect(MaxWidth, AHint, AData);
    }
};
DOV_PUBLISHED(TFontHintWindow) {}

struct HintFixture : ::testing::Test {
    TForm* Form = nullptr;
    THinted* A = nullptr;
    THinted* B = nullptr;
    THintManager* M = nullptr;

    void SetUp() override
    {
        // A first move must offer 500, a move while a hint is up 50, and the hide timeout handed
        // out is 2500.
        Application->HintPause = 500;
        Application->HintShortPause = 50;
        Application->HintHidePause = 2500;
        Application->ShowHint = true;
        // A handler or class a previous test set would still be in place.
        Application->OnShowHint = {};
        HintWindowClass = &THintWindow::StaticClassInfo();
        M = Application->HintManager();
        // No owner: TearDown frees the form with its controls. A's hint has a bar, so only the
        // part before it shows.
        Form = Create<TForm>(nullptr);
        Form->SetBounds(100, 100, 300, 200);
        Form->SetShowHint(true);
        A = Create<THinted>(Form);
        A->SetParent(Form);
        A->SetBounds(0, 0, 100, 50);
        A->Hint = QStringLiteral("Сохранить|Сохраняет сверку в файл");
        B = Create<THinted>(Form);
        B->SetParent(Form);
        B->SetBounds(150, 0, 100, 50);
        B->Hint = QStringLiteral("Обновить");
        Form->Show();
        // Lets the shown form's events run before the first move.
        Drain();
    }
    void TearDown() override
    {
        Application->CancelHint();
        delete Form;
        Application->OnShowHint = {};
        HintWindowClass = &THintWindow::StaticClassInfo();
    }
    static void Drain()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // WM_MOUSEMOVE goes straight to the control with client coordinates packed in LParam, so no
    // real cursor is needed.
    static void Move(TControl* c, int x, int y) { c->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
    bool Showing() const { return M->HintShowing(); }
    // The window's caption is the text shown; empty when there is no window.
    QString Shown() const { return M->Window() ? M->Window()->Caption() : QString(); }
};

} // namespace

TEST_F(HintFixture, ShowsShortHintAfterPauseBelowCursor)
{
    Move(A, 10, 20);
    EXPECT_FALSE(Showing());
    EXPECT_EQ(M->HintControl(), A);
    // A first hint waits the long pause, and none is up yet.
    EXPECT_EQ(A->PauseSeen, 500);
    EXPECT_FALSE(A->ActiveSeen);
    M->ShowTimerExpired();
    ASSERT_TRUE(Showing());
    EXPECT_EQ(Shown(), QStringLiteral("Сохранить"));
    const TPoint cursor = A->ClientToScreen(TPoint(10, 20));
    THintWindow* w = M->Window();
    // The hint opens at the cursor's x, below it, and takes no focus.
    EXPECT_EQ(w->Left(), cursor.X);
    EXPECT_GT(w->Top(), cursor.Y);
    EXPECT_TRUE(w->Widget()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(w->Widget()->testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST_F(HintFixture, RealTimersShowAndHide)
{
    Application->HintPause = 20;
    Application->HintHidePause = 60;
    Move(A, 10, 10);
    QElapsedTimer clock;
    clock.start();
    // Polls in 10 ms waits; the long limits only bound a hang.
    while (!Showing() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    ASSERT_TRUE(Showing());
    while (Showing() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    EXPECT_FALSE(Showing());
}

TEST_F(HintFixture, ShowHintFollowsParentUntilSetOwn)
{
    EXPECT_TRUE(A->ShowHint());
    EXPECT_TRUE(A->ParentShowHint());
    Form->SetShowHint(false);
    EXPECT_FALSE(A->ShowHint());
    // Setting its own value clears ParentShowHint, so the form's later changes do not reach B.
    B->SetShowHint(true);
    EXPECT_FALSE(B->ParentShowHint());
    Form->SetShowHint(true);
    Form->SetShowHint(false);
    EXPECT_TRUE(B->ShowHint());   // its own setting stays

    // A control without ShowHint gets no hint, and the pending one goes.
    Move(B, 5, 5);
    EXPECT_EQ(M->HintControl(), B);
    // A now follows the form's false, so moving onto it drops B as the hint control and the timer
    // shows nothing.
    Move(A, 5, 5);
    EXPECT_EQ(M->HintControl(), nullptr);
    M->ShowTimerExpired();
    EXPECT_FALSE(Showing());

    // A child placed later takes its parent's setting.
    auto* late = Create<THinted>(Form);
    late->SetParent(B);
    // B's own true reaches a child placed on it.
    EXPECT_TRUE(late->ShowHint());
}

TEST_F(HintFixture, HintTextComesFromParentChain)
{
    A->Hint.clear();
    Form->Hint = QStringLiteral("Окно сверки|подробно");
    Move(A, 5, 5);
    M->ShowTimerExpired();
    // With no hint of its own, A takes the form's, short part only.
    EXPECT_EQ(Shown(), QStringLiteral("Окно сверки"));
    // The long part is what follows the bar; without a bar the short hint is the whole text.
    EXPECT_EQ(GetLongHint(Form->Hint), QStringLiteral("подробно"));
    EXPECT_EQ(GetShortHint(QStringLiteral("без черты")), QStringLiteral("без черты"));
}

TEST_F(HintFixture, HintShowMayChangeOrRefuse)
{
    struct Case {
        const char* name;
        std::function<LRESULT(THintInfo&)> handler;
        bool shows;
        QString text;
    };
    const std::vector<Case> cases = {
        {"refused", [](THintInfo&) { return LRESULT(1); }, false, {}},
        {"emptied", [](THintInfo& i) { i.HintStr.clear(); return LRESULT(0); }, false, {}},
        {"replaced", [](THintInfo& i) { i.HintStr = QStringLiteral("Полный текст ячейки"); return LRESULT(0); }, true,
         QStringLiteral("Полный текст ячейки")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no hint up, so each waits for the show timer again.
        Application->CancelHint();
        A->OnHint = c.handler;
        Move(A, 5, 5);
        M->ShowTimerExpired();
        EXPECT_EQ(Showing(), c.shows);
        if (c.shows) {
            EXPECT_EQ(Shown(), c.text);
        }
    }
}

TEST_F(HintFixture, HintInfoDefaultsAndPosition)
{
    THintInfo seen;
    A->OnHint = [&](THintInfo& i) {
        // Copied before the handler moves HintPos, so these are the values the manager filled in.
        seen = i;
        i.HintPos = A->ClientToScreen(TPoint(0, A->Height()));
        return LRESULT(0);
    };
    Application->HintColor = clYellow;
    Move(A, 7, 9);
    M->ShowTimerExpired();
    // The colour is reset before the checks, yet the window stays yellow: it was taken when the
    // hint showed.
    Application->HintColor = clInfoBk;
    EXPECT_EQ(seen.HintControl, A);
    // CursorPos is in A's client coordinates.
    EXPECT_EQ(seen.CursorPos, TPoint(7, 9));
    EXPECT_EQ(seen.CursorRect, A->ClientRect());
    EXPECT_EQ(seen.HintColor, clYellow);
    EXPECT_EQ(seen.HideTimeout, 2500);
    EXPECT_EQ(seen.HintWindowClass, &THintWindow::StaticClassInfo());
    EXPECT_EQ(seen.HintStr, QStringLiteral("Сохранить"));
    ASSERT_TRUE(Showing());
    const TPoint corner = A->ClientToScreen(TPoint(0, A->Height()));
    EXPECT_EQ(M->Window()->Left(), corner.X);
    EXPECT_EQ(M->Window()->Top(), corner.Y);
    EXPECT_EQ(M->Window()->Color(), clYellow);
}

TEST_F(HintFixture, CursorRectScopesTheHint)
{
    // Per-cell hints: the hint stays inside its cell and is asked again outside it.
    A->OnHint = [](THintInfo& i) {
        // 50-pixel cells: x 10 is cell 0 with rect 0 to 50, x 60 is cell 1 with rect 50 to 100.
        const int cell = i.CursorPos.X / 50;
        i.CursorRect = TRect(cell * 50, 0, cell * 50 + 50, 50);
        i.HintStr = QStringLiteral("ячейка %1").arg(cell);
        return LRESULT(0);
    };
    Move(A, 10, 10);
    M->ShowTimerExpired();
    EXPECT_EQ(Shown(), QStringLiteral("ячейка 0"));
    Move(A, 40, 30);
    EXPECT_TRUE(Showing());
    // The move to (40, 30) stays inside the cell's rect, so A is not asked again.
    EXPECT_EQ(A->HintShows, 1);
    Move(A, 60, 10);
    // A hint was up: the next one waits the short pause only.
    EXPECT_TRUE(A->ActiveSeen);
    // Leaving the rect asks again, with a hint up, so the pause is the short one.
    EXPECT_EQ(A->PauseSeen, 50);
    M->ShowTimerExpired();
    EXPECT_EQ(Shown(), QStringLiteral("ячейка 1"));
}

TEST_F(HintFixture, ShortPauseBetweenControlsAndPauseOverride)
{
    Application->HintShortPause = 0;
    Move(A, 5, 5);
    M->ShowTimerExpired();
    ASSERT_TRUE(Showing());
    Move(B, 5, 5);
    // A short pause of 0 shows B's hint on the move itself, without the timer.
    EXPECT_TRUE(Showing());   // no wait
    EXPECT_EQ(Shown(), QStringLiteral("Обновить"));

    Application->CancelHint();
    B->PauseOverride = 0;   // a control may ask for its tool tip at once
    Move(B, 6, 6);
    // After a cancel the long pause is offered, but the override of 0 shows the hint at once.
    EXPECT_EQ(B->PauseSeen, 500);
    EXPECT_TRUE(Showing());
}

TEST_F(HintFixture, HiddenByKeyClickLeaveTimeoutAndDestruction)
{
    struct Case {
        const char* name;
        std::function<void(HintFixture&)> act;
    };
    const std::vector<Case> cases = {
        {"key", [](HintFixture& f) { f.A->Perform(WM_KEYDOWN, VK_DOWN, 0); }},
        {"click", [](HintFixture& f) { f.A->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)); }},
        {"leave", [](HintFixture& f) { f.A->Perform(CM_MOUSELEAVE, 0, 0); }},
        {"form leave", [](HintFixture& f) { f.Form->Perform(CM_MOUSELEAVE, 0, 0); }},
        {"cancel", [](HintFixture&) { Application->CancelHint(); }},
        {"timeout", [](HintFixture& f) { f.M->HideTimerExpired(); }},
    };
    // Each case shows a hint on A and then hides it by its own action; the timeout case runs last
    // on purpose.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Application->CancelHint();
        Move(A, 5, 5);
        M->ShowTimerExpired();
        ASSERT_TRUE(Showing());
        c.act(*this);
        EXPECT_FALSE(Showing());
    }
    // After the timeout (the last case) the hint does not come back while the mouse stays.
    Move(A, 6, 6);
    M->ShowTimerExpired();
    EXPECT_FALSE(Showing());

    Application->CancelHint();
    Move(B, 5, 5);
    M->ShowTimerExpired();
    ASSERT_TRUE(Showing());
    delete B;
    B = nullptr;
    // Freeing the control whose hint is up hides the hint and clears the hint control.
    EXPECT_FALSE(Showing());
    EXPECT_EQ(M->HintControl(), nullptr);
}

TEST_F(HintFixture, ApplicationSwitchAndOnShowHint)
{
    // With the application's switch off, a move does not even make A the hint control.
    Application->ShowHint = false;
    Move(A, 5, 5);
    EXPECT_EQ(M->HintControl(), nullptr);
    Application->ShowHint = true;

    bool refuse = false;
    struct Sink {
        bool* Refuse;
        QString Seen;
        void Handle(QString& s, bool& can, THintInfo& info)
        {
            Seen = s;
            // A handler refuses by clearing can, or rewrites the text; the suffix is 1 when the
            // info names a control.
            if (*Refuse)
                can = false;
            else
                s = QStringLiteral("%1 (%2)").arg(s).arg(info.HintControl == nullptr ? 0 : 1);
        }
    } sink{&refuse, {}};
    Application->OnShowHint = TShowHintEvent(&sink, &Sink::Handle);
    Move(A, 5, 5);
    M->ShowTimerExpired();
    EXPECT_EQ(sink.Seen, QStringLiteral("Сохранить"));
    // The handler saw the short hint, and its rewrite is what shows.
    EXPECT_EQ(Shown(), QStringLiteral("Сохранить (1)"));
    Application->CancelHint();
    refuse = true;
    Move(A, 5, 5);
    M->ShowTimerExpired();
    EXPECT_FALSE(Showing());
}

TEST_F(HintFixture, ActivateHintShowsAtOnceForTheControlUnderThePoint)
{
    Move(A, 5, 5);
    // Shows at once for the control under the point, replacing A, whose hint was still waiting.
    Application->ActivateHint(B->ClientToScreen(TPoint(5, 5)));
    EXPECT_TRUE(Showing());
    EXPECT_EQ(M->HintControl(), B);
    EXPECT_EQ(Shown(), QStringLiteral("Обновить"));
    EXPECT_EQ(FindDragTarget(B->ClientToScreen(TPoint(5, 5)), true), B);
    // A point on the form clear of A and B finds the form itself.
    EXPECT_EQ(FindVCLWindow(Form->ClientToScreen(TPoint(290, 190))), Form);
}

TEST_F(HintFixture, WindowClassAndDataFromHintInfo)
{
    TFont big;
    big.SetSize(20);
    A->OnHint = [&](THintInfo& i) {
        // The window class and data come from the info, so the manager makes a TFontHintWindow and
        // hands it the font.
        i.HintWindowClass = &TFontHintWindow::StaticClassInfo();
        i.HintData = &big;
        return LRESULT(0);
    };
    Move(A, 5, 5);
    M->ShowTimerExpired();
    ASSERT_TRUE(Showing());
    EXPECT_NE(dynamic_cast<TFontHintWindow*>(M->Window()), nullptr);
    EXPECT_EQ(TFontHintWindow::LastData, &big);
    const int bigHeight = M->Window()->Height();

    // Back to the plain class for the next control: a smaller window of the plain kind.
    Move(B, 5, 5);
    M->ShowTimerExpired();
    ASSERT_TRUE(Showing());
    EXPECT_EQ(dynamic_cast<TFontHintWindow*>(M->Window()), nullptr);
    EXPECT_LT(M->Window()->Height(), bigHeight);
}

// ---------------------------------------------------------------- the window itself

TEST(HintWindow, CalcHintRectWrapsAtMaxWidth)
{
    auto wHolder = CreateUnique<THintWindow>(nullptr);
    THintWindow& w = *wHolder;
    const QString word = QStringLiteral("Счёт-фактура");
    // The rect starts at the origin and is the text's size plus margins of 6 across and 2 down: a
    // 80 by 13 word gives 86 by 15.
    const TRect one = w.CalcHintRect(1000, word, nullptr);
    EXPECT_EQ(one.Left, 0);
    EXPECT_EQ(one.Top, 0);
    TBitmap bmp(10, 10);
    bmp.Canvas()->Font()->Assign(Screen->HintFont());
    const int tw = bmp.Canvas()->TextWidth(word);
    const int th = bmp.Canvas()->TextHeight(word);
    // The measured text plus the margins.
    EXPECT_EQ(one.Width(), tw + 6);
    EXPECT_EQ(one.Height(), th + 2);

    const QString many = QStringLiteral("%1 %1 %1 %1").arg(word);
    const TRect wide = w.CalcHintRect(1000, many, nullptr);
    // At a width of tw + 20 two words with a space cannot share a line, so the four words take
    // four lines: 4 * th + 2.
    const TRect narrow = w.CalcHintRect(tw + 20, many, nullptr);
    EXPECT_EQ(wide.Height(), one.Height());
    EXPECT_LE(narrow.Width(), tw + 20 + 6);
    EXPECT_EQ(narrow.Height(), 4 * th + 2);
}

TEST(HintWindow, PaintsFrameColourAndText)
{
    auto wHolder = CreateUnique<THintWindow>(nullptr);
    THintWindow& w = *wHolder;
    w.SetColor(clInfoBk);
    TRect r = w.CalcHintRect(400, QStringLiteral("Подсказка"), nullptr);
    OffsetRect(r, 50, 60);
    w.ActivateHint(r, QStringLiteral("Подсказка"));
    ASSERT_TRUE(w.IsShowing());
    EXPECT_EQ(w.Left(), 50);
    EXPECT_EQ(w.Top(), 60);
    // The shown window is 4 pixels taller than the rect it was given.
    EXPECT_EQ(w.Height(), r.Height() + 4);
    const QImage img = w.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const uint32_t frame = ToRgb(ColorToRGB(clWindowFrame));
    const uint32_t back = ToRgb(ColorToRGB(clInfoBk));
    // Corner pixels are the frame colour, those just inside are the background.
    EXPECT_EQ(Rgb(img, 0, 0), frame);
    EXPECT_EQ(Rgb(img, img.width() - 1, img.height() - 1), frame);
    EXPECT_EQ(Rgb(img, 1, 1), back);
    EXPECT_EQ(Rgb(img, 2, img.height() - 2), back);
    // Ink is searched inside the one-pixel frame, so its offsets count from the client area.
    const QRect ink = InkBox(img.copy(1, 1, img.width() - 2, img.height() - 2), QColor::fromRgb(back));
    ASSERT_FALSE(ink.isEmpty());
    // Text starts inside the 2-pixel margin of the client area and stays clear of the border.
    EXPECT_GE(ink.left(), 2);
    EXPECT_GE(ink.top(), 2);
    EXPECT_LE(ink.right(), img.width() - 3);
    // Releasing the handle hides the window and frees its handle.
    w.ReleaseHandle();
    EXPECT_FALSE(w.IsShowing());
    EXPECT_FALSE(w.HandleAllocated());
}

TEST(HintWindow, KeptInsideTheWorkArea)
{
    auto wHolder = CreateUnique<THintWindow>(nullptr);
    THintWindow& w = *wHolder;
    const TRect area = Screen->MonitorFromPoint(TPoint(0, 0))->WorkareaRect;
    TRect r = w.CalcHintRect(400, QStringLiteral("У края экрана"), nullptr);
    // Placed just inside the work area's bottom right corner; the window is moved back so it ends
    // within the area.
    OffsetRect(r, area.Right - 5, area.Bottom - 3);
    w.ActivateHint(r, QStringLiteral("У края экрана"));
    EXPECT_LE(w.Left() + w.Width(), area.Right);
    EXPECT_LE(w.Top() + w.Height(), area.Bottom);
    w.ReleaseHandle();
}

TEST_F(HintFixture, ReshowTimeoutAsksAgain)
{
    int n = 0;
    A->OnHint = [&](THintInfo& i) {
        // Only the first answer asks for a reshow after 100 ms.
        i.ReshowTimeout = n == 0 ? 100 : 0;
        i.HintStr = QStringLiteral("остаток %1").arg(++n);
        return LRESULT(0);
    };
    Move(A, 5, 5);
    M->ShowTimerExpired();
    EXPECT_EQ(Shown(), QStringLiteral("остаток 1"));
    // The next expiry is the reshow timer, so A is asked again and the new text shows.
    M->ShowTimerExpired();   // the reshow timer
    EXPECT_EQ(Shown(), QStringLiteral("остаток 2"));
    M->ShowTimerExpired();   // no reshow asked the second time
    // The second answer asked no reshow, so a further expiry asks nothing: two CM_HINTSHOW in all.
    EXPECT_EQ(A->HintShows, 2);
}
