// The hint window and the application's hint manager.
#include "HintWindow.h"
#include "platform/rtl/Guards.h"
#include "Forms.h"

#include "platform/winapi/DCGuards.h"

#include <QGuiApplication>
#include <QImage>
#include <QWidget>

// THintManager turns mouse messages from controls into a hint shown in a THintWindow popup.
// ControlMessage passes mouse moves to MouseMoved, which records the control, takes its client
// area in screen coordinates as the cursor rectangle, and either starts the show timer or shows
// the hint at once. ShowTimerExpired and ActivateHint both end in Activate, which fills a
// THintInfo and lets the control and Application->OnShowHint edit or veto it. Activate then sizes
// the window with CalcHintRect and places it with ActivateHintData. Timers arrive through a
// private TimerWnd whose Running flags let late expiries be ignored; CancelHint resets the
// control, active flag and cursor rectangle.
DOV_PUBLISHED(THintWindow) {}

// The class placed in every THintInfo; WindowOfClass falls back to THintWindow when the requested
// class is null, cannot be created or does not derive from THintWindow.
const TClassInfo* HintWindowClass = &THintWindow::StaticClassInfo();

namespace {
// Below the pointer by about the height of the arrow cursor.
constexpr int kCursorHeightMargin = 20;
// Timer ids index TimerWnd::Running, which has three slots, so an id must stay below 3.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kHideTimer = 2;
}

// Returns the text before the first '|', or the whole hint when there is none; "Open|Opens a file"
// gives "Open".
QString GetShortHint(const QString& Hint)
{
    const int bar = Hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? Hint : Hint.left(bar);
}

// Returns the text after the first '|', or the whole hint when there is none; "Open|Opens a file"
// gives "Opens a file".
QString GetLongHint(const QString& Hint)
{
    const int bar = Hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? Hint : Hint.mid(bar + 1);
}

// Walks from the control up through its parents and returns the first non-empty Hint, or an empty
// string when none has one.
QString GetHint(TControl* Control)
{
    for (TControl* c = Control; c; c = c->Parent())
        if (!c->Hint.isEmpty())
            return c->Hint;
    return QString();
}

// ---------------------------------------------------------------- THintWindow

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner)
{
    // Hidden until ActivateHint shows it, and coloured with the application's hint colour rather
    // than the parent's.
    FVisible = false;
    FColor = Application->HintColor;
    FParentColor = false;
}

// The font's change reaches the control's handlers, a descendant's among them.
void THintWindow::AfterConstruction()
{
    TCustomControl::AfterConstruction();
    // FParentFont is cleared after the assignment so the parent's font does not replace the hint
    // font; the canvas font gets the same font separately.
    Font()->Assign(Screen->HintFont());
    FParentFont = false;
    Canvas()->Font()->Assign(Screen->HintFont());
}

THintWindow::~THintWindow() = default;

void THintWindow::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    // A bordered popup that stays on top and takes no activation.
    Params.Style = WS_POPUP | WS_BORDER;
    Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT;
}

void THintWindow::WMNCCalcSize(TMessage& M)
{
    // Shrinks the proposed client rectangle by one pixel on each side, leaving the one-pixel strip
    // that WMNCPaint frames.
    InflateRect(*reinterpret_cast<TRect*>(M.LParam), -1, -1);
}

void THintWindow::WMNCPaint(TMessage& M)
{
    HDC dc = reinterpret_cast<HDC>(M.LParam);
    // The frame covers the whole FWidth by FHeight window, drawn with a temporary brush that is
    // deleted straight after.
    const TRect r(0, 0, FWidth, FHeight);
    HBRUSH b = CreateSolidBrush(ColorToRGB(clWindowFrame));
    FrameRect(dc, r, b);
    DeleteObject(b);
}

void THintWindow::CMTextChanged(TMessage&) { Invalidate(); }

void THintWindow::Paint()
{
    TRect r = ClientRect();
    Canvas()->Brush()->SetColor(FColor);
    Canvas()->FillRect(r);
    // The text is inset 2 pixels; the extra width and height added in CalcHintRect and
    // ActivateHint leave room for this inset and the border.
    r.Left += 2;
    r.Top += 2;
    // Selects the canvas font before the handle is used, so DrawText measures and draws in the
    // hint font.
    Canvas()->RequireFont();
    HDC dc = Canvas()->Handle();
    SetBkMode(dc, TRANSPARENT);
    DrawText(dc, Caption(), -1, r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK | (UseRightToLeftReading() ? UINT(DT_RTLREADING) : 0u));
}

// DT_CALCRECT wraps the text at MaxWidth and only sets Right and Bottom to its extent, then
// margins are added; text measuring 120 by 30 returns (0,0,126,32). The third parameter is
// ignored.
TRect THintWindow::CalcHintRect(int MaxWidth, const QString& AHint, void*)
{
    TRect r(0, 0, MaxWidth, 0);
    // Measured on a scratch context when the window is not painting.
    QImage scratch(1, 1, QImage::Format_RGB32);
    // Without a canvas handle, a context over the 1x1 scratch image is borrowed so a hint can be
    // measured before the window exists. The guard is declared after it, so the canvas lets go of
    // the handle before the context is deleted, even if DrawText throws.
    TOwnedDC own;
    if (!Canvas()->HandleAllocated()) {
        own.reset(CreateDCForImage(&scratch));
        Canvas()->SetHandle(own.get());
    }
    {
        auto detach = Finally([&] {
            if (own)
                Canvas()->SetHandle(nullptr);
        });
        Canvas()->RequireFont();
        DrawText(Canvas()->Handle(), AHint, -1, r,
                 DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | (UseRightToLeftReading() ? UINT(DT_RTLREADING) : 0u));
    }
    r.Right += 6;
    r.Bottom += 2;
    return r;
}

void THintWindow::ActivateHint(TRect Rect, const QString& AHint)
{
    // Rect.TopLeft() picks the monitor, then the rectangle is slid into its work area; right is
    // checked before left, so a hint wider than the area ends flush with its left edge. With a
    // right edge of 1920 and a rect spanning 1850 to 1990, the offset of -70 gives 1780 to 1920.
    SetCaption(AHint);
    // Room for the border and the text's top and bottom margins.
    Rect.Bottom += 4;
    const TRect area = Screen->MonitorFromPoint(Rect.TopLeft())->WorkareaRect;
    if (Rect.Right > area.Right)
        OffsetRect(Rect, area.Right - Rect.Right, 0);
    if (Rect.Left < area.Left)
        OffsetRect(Rect, area.Left - Rect.Left, 0);
    if (Rect.Bottom > area.Bottom)
        OffsetRect(Rect, 0, area.Bottom - Rect.Bottom);
    if (Rect.Top < area.Top)
        OffsetRect(Rect, 0, area.Top - Rect.Top);
    SetBoundsRect(Rect);
    // A window not yet flagged visible is shown normally; one already flagged visible but without
    // a handle or with a hidden widget is shown again through CM_SHOWINGCHANGED.
    if (!FVisible)
        SetVisible(true);
    else if (!HandleAllocated() || !Widget()->isVisible())
        Perform(CM_SHOWINGCHANGED, 0, 0);
    if (QWidget* w = Widget()) {
        // Mouse events pass through the hint to what lies beneath; raising is skipped on the
        // offscreen platform.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            w->raise();
    }
    Invalidate();
}

// The hint data is not used; the call is the same as ActivateHint.
void THintWindow::ActivateHintData(TRect Rect, const QString& AHint, void*) { ActivateHint(Rect, AHint); }

void THintWindow::ReleaseHandle()
{
    // Hides first, then destroys the handle; HideWindow relies on this to put the hint away.
    SetVisible(false);
    DestroyHandle();
}

// Counts as showing only when flagged visible, with a handle and a visible widget.
bool THintWindow::IsShowing() const { return FVisible && HandleAllocated() && Widget()->isVisible(); }

// ---------------------------------------------------------------- THintManager

// The window the manager's timers are delivered to.
struct THintManager::TimerWnd : HWND__ {
    THintManager* M;
    // Indexed by timer id, with slot 0 unused; set when a timer starts and cleared when it stops.
    bool Running[3] = {false, false, false};
    explicit TimerWnd(THintManager* m) : M(m) { RegisterWindowHandle(this); }
    ~TimerWnd() override { UnregisterWindowHandle(this); }
    LRESULT DeliverMessage(UINT msg, WPARAM w, LPARAM) override
    {
        if (msg != WM_TIMER)
            return 0;
        // Only WM_TIMER is handled, and the expiry handler runs inside GuardedCall.
        GuardedCall([&] {
            if (w == kShowTimer)
                M->ShowTimerExpired();
            else if (w == kHideTimer)
                M->HideTimerExpired();
        });
        return 0;
    }
    QWidget* Widget() const override { return nullptr; }
};

THintManager::THintManager() = default;

THintManager::~THintManager()
{
    // Deletes the hint window; the timer window is freed with its unique_ptr.
    delete FWindow;
}

void THintManager::StartTimer(UINT_PTR Id, int Ms)
{
    // The timer window is created on the first timer start.
    if (!FTimerWnd)
        FTimerWnd = std::make_unique<TimerWnd>(this);
    FTimerWnd->Running[Id] = true;
    // Delays are clamped to at least 1 ms; starting a running id again restarts it.
    SetTimer(FTimerWnd.get(), Id, UINT(std::max(1, Ms)));
}

void THintManager::StopTimer(UINT_PTR Id)
{
    // Does nothing when no timer window exists or the timer is not marked running.
    if (!FTimerWnd || !FTimerWnd->Running[Id])
        return;
    FTimerWnd->Running[Id] = false;
    KillTimer(FTimerWnd.get(), Id);
}

bool THintManager::HintShowing() const { return FWindow && FWindow->IsShowing(); }

void THintManager::ControlMessage(TControl* Control, const TMessage& M)
{
    switch (M.Msg) {
    case WM_MOUSEMOVE: {
        // The message's client coordinates are turned into screen coordinates for MouseMoved.
        const TPoint p(GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam));
        MouseMoved(Control, Control->ClientToScreen(p));
        break;
    }
    case CM_MOUSELEAVE:
        // The window holding the hinted control lost the mouse.
        for (TControl* c = FControl; c; c = c->Parent())
            if (c == Control) {
                CancelHint();
                break;
            }
        break;
    default:
        // Presses, the wheel and keys put the hint away.
        if (FControl || HintShowing())
            CancelHint();
        break;
    }
}

void THintManager::ControlDestroying(TControl* Control)
{
    // The hint window being destroyed is forgotten, not deleted; destroying the hinted control or
    // any of its parents cancels the hint.
    if (Control == FWindow) {
        FWindow = nullptr;
        return;
    }
    for (TControl* c = FControl; c; c = c->Parent())
        if (c == Control) {
            CancelHint();
            return;
        }
}

void THintManager::MouseMoved(TControl* Control, TPoint ScreenPos)
{
    // The cursor position is kept even when hints are off.
    FCursorPos = ScreenPos;
    if (!Application->ShowHint || !Control || !Control->ShowHint()) {
        if (FControl || HintShowing())
            CancelHint();
        return;
    }
    // Moves inside the current cursor rectangle change nothing, so a show timer already running
    // keeps its time.
    if (Control == FControl && PtInRect(FCursorRect, ScreenPos))
        return;
    // A new control or a new part of it: a short pause while hints are on the move.
    int pause = FActive ? Application->HintShortPause : Application->HintPause;
    Control->Perform(CM_HINTSHOWPAUSE, WPARAM(FActive), LPARAM(&pause));
    HideWindow();
    StopTimer(kHideTimer);
    FControl = Control;
    const TPoint o = Control->ClientToScreen(TPoint(0, 0));
    // Until Activate narrows it, the cursor rectangle is the control's whole client area in screen
    // coordinates.
    FCursorRect = Bounds(o.X, o.Y, Control->ClientWidth(), Control->ClientHeight());
    // A pause of zero or less shows the hint immediately.
    if (pause <= 0) {
        StopTimer(kShowTimer);
        Activate();
    } else {
        StartTimer(kShowTimer, pause);
    }
}

void THintManager::ActivateHint(TPoint CursorPos)
{
    FCursorPos = CursorPos;
    // A control under CursorPos that shows hints replaces FControl; otherwise the current control
    // is kept, and with none nothing happens.
    if (TControl* c = FindDragTarget(CursorPos, true))
        if (c->ShowHint())
            FControl = c;
    if (!FControl)
        return;
    StopTimer(kShowTimer);
    Activate();
}

bool THintManager::TimerPending(UINT_PTR Id) const { return FTimerWnd && FTimerWnd->Running[Id]; }

void THintManager::ShowTimerExpired()
{
    // Ignores a timer message that arrives after the timer was stopped; stopping it makes the show
    // one-shot.
    if (!TimerPending(kShowTimer))
        return;
    StopTimer(kShowTimer);
    Activate();
}

void THintManager::HideTimerExpired()
{
    // The hint goes, the control stays: it does not come back until the mouse moves on.
    if (!TimerPending(kHideTimer))
        return;
    StopTimer(kHideTimer);
    HideWindow();
    // With FActive cleared, the next control waits the full HintPause.
    FActive = false;
}

THintWindow* THintManager::WindowOfClass(const TClassInfo* Class)
{
    if (!Class || !Class->CreateComponent || !Class->InheritsFrom(&THintWindow::StaticClassInfo()))
        Class = &THintWindow::StaticClassInfo();
    // A window of another class is replaced. FWindow is cleared before the delete, so a
    // ControlDestroying call made while the window is destroyed finds nothing to clear.
    if (FWindow && &FWindow->ClassInfo() != Class) {
        THintWindow* old = FWindow;
        FWindow = nullptr;
        delete old;
    }
    if (!FWindow)
        FWindow = static_cast<THintWindow*>(Class->CreateComponent(nullptr));
    return FWindow;
}

void THintManager::Activate()
{
    TControl* control = FControl;
    if (!control)
        return;
    THintInfo info;
    info.HintControl = control;
    info.HintWindowClass = HintWindowClass;
    // The hint appears under the pointer and may be as wide as the screen; a cursor at (300,400)
    // gives a HintPos of (300,420).
    info.HintPos = TPoint(FCursorPos.X, FCursorPos.Y + kCursorHeightMargin);
    info.HintMaxWidth = Screen->Width();
    info.HintColor = Application->HintColor;
    info.CursorRect = control->ClientRect();
    info.CursorPos = control->ScreenToClient(FCursorPos);
    info.HideTimeout = Application->HintHidePause;
    info.HintStr = GetShortHint(GetHint(control));

    // A nonzero reply to CM_HINTSHOW vetoes the hint; OnShowHint is asked only when the control
    // allowed it and may still clear canShow.
    bool canShow = control->Perform(CM_HINTSHOW, 0, LPARAM(&info)) == 0;
    if (canShow && Application->OnShowHint)
        Application->OnShowHint(info.HintStr, canShow, info);
    // The handlers can change FControl, for example through CancelHint, and this call then stops.
    if (FControl != control)   // the handlers moved the hint elsewhere
        return;
    FActive = canShow;
    // The cursor rectangle the handlers may have edited is taken back to screen coordinates
    // relative to info.HintControl, or the hinted control when that is null.
    TControl* owner = info.HintControl ? info.HintControl : control;
    const TPoint o = owner->ClientToScreen(info.CursorRect.TopLeft());
    FCursorRect = Bounds(o.X, o.Y, info.CursorRect.Width(), info.CursorRect.Height());

    // An empty hint string hides any shown hint instead.
    if (canShow && !info.HintStr.isEmpty()) {
        THintWindow* w = WindowOfClass(info.HintWindowClass);
        w->SetColor(info.HintColor);
        TRect r = w->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
        // CalcHintRect measures from the origin, so the rectangle is moved to HintPos before it is
        // shown.
        OffsetRect(r, info.HintPos.X, info.HintPos.Y);
        w->ActivateHintData(r, info.HintStr, info.HintData);
        // The hide timer restarts with each shown hint; a HideTimeout of zero or less leaves the
        // hint up.
        StopTimer(kHideTimer);
        if (info.HideTimeout > 0)
            StartTimer(kHideTimer, info.HideTimeout);
    } else {
        HideWindow();
    }
    // A positive ReshowTimeout runs Activate again after that delay.
    if (canShow && info.ReshowTimeout > 0)
        StartTimer(kShowTimer, info.ReshowTimeout);
}

void THintManager::HideWindow()
{
    // Only a window with a handle is hidden.
    if (FWindow && FWindow->HandleAllocated())
        FWindow->ReleaseHandle();
}

void THintManager::CancelHint()
{
    StopTimer(kShowTimer);
    StopTimer(kHideTimer);
    HideWindow();
    FControl = nullptr;
    FActive = false;
    // An empty cursor rectangle makes the next mouse move count as a new control.
    FCursorRect = TRect();
}
