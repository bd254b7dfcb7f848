// Controls over QWidget: message dispatch, Qt event translation, painting, focus and keys.
#include "Controls.h"
#include "Forms.h"
#include "PopupMenus.h"
#include "WaitInput.h"

#include "platform/rtl/ComponentRef.h"
#include "platform/rtl/Guards.h"
#include "platform/winapi/DCGuards.h"
#include "platform/winapi/DeviceContext.h"
#include "platform/winapi/ShellApi.h"

#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPixmap>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>

// ---------------------------------------------------------------- helpers

TShiftState KeysToShiftState(UINT keys)
{
    TShiftState s;
    if (keys & MK_SHIFT) s << ssShift;
    if (keys & MK_CONTROL) s << ssCtrl;
    if (keys & MK_LBUTTON) s << ssLeft;
    if (keys & MK_RBUTTON) s << ssRight;
    if (keys & MK_MBUTTON) s << ssMiddle;
    if (GetKeyState(VK_MENU) < 0) s << ssAlt;
    return s;
}

TShiftState KeyDataToShiftState(int32_t keyData)
{
    // Shift and Ctrl come from the key-state table that HandleKeyPress and HandleKeyRelease update
    // before they send a key message. Alt comes from the key data itself: both set the 0x20000000
    // bit when Alt is held, and this function reads that bit back as ssAlt.
    TShiftState s;
    if (GetKeyState(VK_SHIFT) < 0) s << ssShift;
    if (GetKeyState(VK_CONTROL) < 0) s << ssCtrl;
    if (keyData & 0x20000000) s << ssAlt;
    return s;
}

TShiftState GetShiftState()
{
    // All six states come from the key-state table, where a negative value reads as held, as with
    // the system call. The table only reflects what SetKeyStateForInput last recorded from Qt
    // input, so it matches the event being handled rather than the live hardware.
    TShiftState s;
    if (GetKeyState(VK_SHIFT) < 0) s << ssShift;
    if (GetKeyState(VK_CONTROL) < 0) s << ssCtrl;
    if (GetKeyState(VK_MENU) < 0) s << ssAlt;
    if (GetKeyState(VK_LBUTTON) < 0) s << ssLeft;
    if (GetKeyState(VK_RBUTTON) < 0) s << ssRight;
    if (GetKeyState(VK_MBUTTON) < 0) s << ssMiddle;
    return s;
}

namespace {
// When not null, exceptions thrown while a control handles WM_SETFOCUS during a Qt FocusIn are
// stored here instead of being shown through Application->HandleException. Only the first one is
// kept until the slot is cleared.
std::exception_ptr* gFocusErrorSlot = nullptr;
}

std::exception_ptr* KeepFocusErrorsIn(std::exception_ptr* Slot)
{
    // Installs Slot and returns the slot that was active before, so a caller can put it back after
    // its own focus request and calls can nest. Passing nullptr restores normal reporting.
    std::exception_ptr* old = gFocusErrorSlot;
    gFocusErrorSlot = Slot;
    return old;
}

void GuardedCall(const std::function<void()>& f)
{
    // Every call from Qt's event functions into control code goes through here. An exception
    // becomes Application->HandleException and never leaves the Qt event handler. With no
    // Application object the exception is simply dropped.
    try {
        f();
    } catch (...) {
        if (Application)
            Application->HandleException(nullptr);
    }
}

// An application-wide event filter. While the popup's widget is visible, it takes key events meant
// for any widget in the From window and resends them to whatever control Target names at that
// moment. It lives exactly as long as the TKeyRedirect that owns it.
class TKeyRedirect::TFilter : public QObject {
public:
    TFilter(QWidget* FromWindow, TWinControl* Popup, std::function<TWinControl*()> Target)
        : FFromWindow(FromWindow), FPopup(Popup), FTarget(std::move(Target))
    {
        // Installed on the application rather than on one widget, so it sees key events for every
        // widget before the receiving widget does.
        qApp->installEventFilter(this);
    }
    ~TFilter() override
    {
        // At shutdown the application object may already be gone by the time the redirect is
        // destroyed. In that case there is no filter list left to remove from.
        if (qApp)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Obj, QEvent* E) override
    {
        const auto t = E->type();
        if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride)
            return false;
        auto* w = qobject_cast<QWidget*>(Obj);
        // FFromWindow is a QPointer, so once the From window is destroyed it reads null and every
        // event passes through untouched. Only widgets whose top-level window is the From window
        // are redirected.
        if (!w || !FFromWindow || w->window() != FFromWindow)
            return false;
        QWidget* popup = FPopup->Widget();
        // With the popup hidden, or without a widget, keys reach their own widget as usual.
        if (!popup || !popup->isVisible())
            return false;
        if (t == QEvent::ShortcutOverride) {
            E->accept();   // the key comes as a key press, which goes to the popup
            return true;
        }
        // Target is called anew for every event, so the destination can change while the popup
        // stays open. If Target throws, GuardedCall reports the error and target stays null.
        TWinControl* target = nullptr;
        GuardedCall([&] { target = FTarget(); });
        if (target && target->Widget())
            QApplication::sendEvent(target->Widget(), E);
        // The key is consumed even when there is no target to resend it to: while the popup shows,
        // the From window's widgets never see it.
        return true;
    }

private:
    QPointer<QWidget> FFromWindow;
    TWinControl* FPopup;
    std::function<TWinControl*()> FTarget;
};

TKeyRedirect::TKeyRedirect(TWinControl* From, TWinControl* Popup, std::function<TWinControl*()> Target)
{
    // When Apart is false, no filter is made and the object does nothing, and destroying it has no
    // effect. With a filter, destroying the object removes the filter from the application.
    if (Apart(From, Popup))
        FFilter = std::make_unique<TFilter>(From->Widget()->window(), Popup, std::move(Target));
}

TKeyRedirect::~TKeyRedirect() = default;

bool TKeyRedirect::Apart(TWinControl* From, TWinControl* Popup)
{
    // True only when both controls exist, both have widgets, and the two widgets sit in different
    // top-level windows.
    return From && Popup && From->Widget() && Popup->Widget() && From->Widget()->window() != Popup->Widget()->window();
}

int CursorToQtShape(TCursor c)
{
    // Returns a Qt::CursorShape as an int, which CursorFor casts back. Every cursor not listed,
    // crDefault among them, becomes the arrow.
    switch (c) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: case crSQLWait: return Qt::WaitCursor;
    case crDrag: case crMultiDrag: return Qt::DragCopyCursor;
    case crNoDrop: case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

QCursor CursorFor(TCursor c)
{
    // Cursors registered from resources (positive ids) come as pictures with the hot spot
    // in the middle; the rest map to Qt's shapes.
    if (Screen) {
        const QString res = Screen->CursorResource(c);
        if (!res.isEmpty()) {
            QPixmap pm;
            // Tries the resource name as a file path first, then as a Qt resource at the root,
            // then under ":/cursors/". The first pixmap that loads wins. If none loads, the cursor
            // falls through to the shape mapping below.
            for (const QString& path : {res, QStringLiteral(":/") + res, QStringLiteral(":/cursors/") + res})
                if (pm.load(path))
                    return QCursor(pm);
        }
    }
    return QCursor(Qt::CursorShape(CursorToQtShape(c)));
}

Word QtKeyToVirtualKey(int k, bool keypad)
{
    // Qt's A–Z and 0–9 codes run in order, so an offset maps them onto the ASCII letters and
    // digits used as virtual keys. Example: Qt::Key_C gives 'C'; Qt::Key_5 gives VK_NUMPAD5 with
    // the keypad modifier and '5' without it. Any key not handled here returns 0.
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return Word('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return keypad ? Word(VK_NUMPAD0 + (k - Qt::Key_0)) : Word('0' + (k - Qt::Key_0));
    // Only F1–F12 are mapped; F13 and above return 0.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12)
        return Word(VK_F1 + (k - Qt::Key_F1));
    // Cyrillic letters come from the same keys as the Latin ones on a Russian layout; Qt
    // reports the Latin key code for them only with some layouts, so map the common ones.
    switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Menu: return VK_APPS;
    // Off the keypad, the asterisk reports as the '8' key, and plus shares VK_OEM_PLUS with
    // Qt::Key_Equal further down.
    case Qt::Key_Asterisk: return keypad ? Word(VK_MULTIPLY) : Word('8');
    case Qt::Key_Plus: return keypad ? Word(VK_ADD) : Word(VK_OEM_PLUS);
    case Qt::Key_Minus: return keypad ? Word(VK_SUBTRACT) : Word(VK_OEM_MINUS);
    case Qt::Key_Period: return keypad ? Word(VK_DECIMAL) : Word(VK_OEM_PERIOD);
    case Qt::Key_Slash: return keypad ? Word(VK_DIVIDE) : Word(VK_OEM_2);
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Semicolon: case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash: case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return VK_OEM_7;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    default: return 0;
    }
}

namespace {
// The control that holds the mouse as far as this code tracks it. It can be a graphic control with
// no window; TWinControl::WndProc then routes its parent's mouse messages to it. ~TControl and
// RemoveControl clear it so it does not outlive its control.
TControl* gCaptureControl = nullptr;

// The previous press that could start a double click: the window it hit, its button-down message,
// its client point, and a clock started at that press.
struct LastClick {
    HWND Wnd = nullptr;
    UINT Msg = 0;
    TPoint Pos;
    QElapsedTimer Clock;
};
LastClick& ClickMemory()
{
    // A function-local static, made on first use and shared by every TVclWidget.
    static LastClick c;
    return c;
}
}

// ---------------------------------------------------------------- the widget

namespace {
// The local files a drag carries (other data and remote addresses are not files to open).
QStringList DroppedFiles(const QMimeData* Data)
{
    // Keeps only local file URLs. Null data, or data without URLs, gives an empty list, which the
    // drag and drop handlers treat as "nothing to accept".
    QStringList files;
    if (Data && Data->hasUrls())
        for (const QUrl& url : Data->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    return files;
}
}  // namespace

namespace {

// The toolkit takes the keyboard from a control as it (or a parent) is disabled and never gives
// it back; our controls keep it, as they do where the keyboard stays with a disabled window. Per
// top-level window: the widget that had the keyboard, and where the toolkit put it instead.
struct TKeyboardTaken {
    // All three are QPointers, so a destroyed widget reads null. Entries whose Window or Had has
    // gone are dropped on the next lookup.
    QPointer<QWidget> Window, Had, PutAt;
};
std::vector<TKeyboardTaken> gKeyboardTaken;
int gEnabling = 0;   // the toolkit moves the keyboard on as a control is disabled: not the user

TKeyboardTaken* KeyboardTakenIn(QWidget* Window)
{
    // Pruning happens on every lookup, so callers never get an entry whose window or former focus
    // widget has been destroyed.
    std::erase_if(gKeyboardTaken, [](const TKeyboardTaken& t) { return !t.Window || !t.Had; });
    for (TKeyboardTaken& t : gKeyboardTaken)
        if (t.Window == Window)
            return &t;
    return nullptr;
}

// A null Inner is never inside anything; a widget counts as inside itself.
bool Inside(QWidget* Inner, QWidget* Outer) { return Inner && (Inner == Outer || Outer->isAncestorOf(Inner)); }

// The user put the keyboard somewhere else meanwhile: that stands.
void KeyboardMovedTo(QWidget* W)
{
    if (gEnabling)
        return;
    // A focus change onto the top-level window itself leaves the record alone. Only a child widget
    // taking focus somewhere other than where Qt put it erases the record. Example: an edit loses
    // the keyboard to a button (PutAt); the user then clicks another edit, the record goes, and
    // re-enabling the first edit's container will not pull focus back.
    QWidget* window = W->window();
    if (TKeyboardTaken* t = W != window ? KeyboardTakenIn(window) : nullptr; t && W != t->PutAt)
        std::erase_if(gKeyboardTaken, [&](const TKeyboardTaken& k) { return &k == t; });
}

}  // namespace

QWidget* KeyboardTakenFrom(QWidget* Window)
{
    // Returns the widget that held the keyboard before a disable took it, but only while the
    // window's focus is still nowhere, on the window itself, or where Qt moved it. If the user has
    // put it elsewhere, the result is null.
    TKeyboardTaken* taken = Window ? KeyboardTakenIn(Window) : nullptr;
    if (!taken)
        return nullptr;
    QWidget* now = Window->focusWidget();
    return !now || now == Window || now == taken->PutAt ? taken->Had.data() : nullptr;
}

// The QWidget of a window control: translates Qt's events into messages.
class TVclWidget : public QWidget {
public:
    TVclWidget(TWinControl* control, QWidget* parent, Qt::WindowFlags flags)
        : QWidget(parent, flags), FControl(control)
    {
        // With an opaque paint event and no system background, Qt does not clear the widget before
        // painting. The control covers its whole area through WM_NCPAINT, WM_ERASEBKGND and
        // WM_PAINT.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        // Qt never moves focus here on a click or on Tab; focus comes only from explicit setFocus
        // calls made by the control code. Mouse tracking makes moves without a pressed button
        // arrive as MouseMove events, which feed WM_MOUSEMOVE and WM_SETCURSOR.
        setFocusPolicy(Qt::NoFocus);
        setMouseTracking(true);
    }
    ~TVclWidget() override
    {
        // Qt may free the widget first (the application going down): the control lets go.
        if (FControl) {
            // Resetting FHandleObj destroys the WndHandle, which unregisters the HWND. FWidget is
            // nulled so the control does not keep a dangling pointer. On the normal path
            // DestroyWindowHandle clears FControl first, so this block does nothing there.
            FControl->FHandleObj.reset();
            FControl->FWidget = nullptr;
        }
    }
    // Set to null by DestroyWindowHandle. From then on event() only forwards to QWidget, so a
    // widget waiting for deleteLater sends no messages.
    TWinControl* FControl;
    // Raised by UpdateWidgetBounds around its setGeometry call. It keeps the Resize and Move
    // events that geometry change causes from copying the numbers back into a top-level control's
    // bounds.
    bool FInSetBounds = false;
    // The window of a widget or of the nearest control widget holding it.
    static HWND WindowOfWidget(QWidget* W);

protected:
    bool event(QEvent* e) override;

private:
    void Paint(QPaintEvent* e);
    void Mouse(QMouseEvent* e);
    void Wheel(QWheelEvent* e);
    void Key(QKeyEvent* e, bool press);
    void DropFiles(QDropEvent* e);
};

// The HWND object of a window control. Registering it is what makes IsWindow and message delivery
// find it, and C points back to the owning control.
struct TWinControl::WndHandle : HWND__ {
    TWinControl* C;
    explicit WndHandle(TWinControl* c) : C(c) { RegisterWindowHandle(this); }
    ~WndHandle() override
    {
        // A window made next may be given this one's memory: a press on it is no second click.
        if (ClickMemory().Wnd == this)
            ClickMemory().Wnd = nullptr;
        UnregisterWindowHandle(this);
    }
    LRESULT DeliverMessage(UINT msg, WPARAM w, LPARAM l) override
    {
        // A message delivered to the handle runs through the control's Perform under GuardedCall.
        // If a handler throws, the result is 0.
        LRESULT r = 0;
        GuardedCall([&] { r = C->Perform(msg, w, l); });
        return r;
    }
    QWidget* Widget() const override { return C->FWidget; }
    TRect ClientBounds() const override
    {
        // Gives the client rectangle in window coordinates from the FNonClient margins, using the
        // widget's real size when there is a widget. Example: a 100×50 widget with 2-pixel margins
        // on every side gives (2,2,98,48). The max keeps Right ≥ Left and Bottom ≥ Top when the
        // margins exceed the size.
        const TRect nc = C->FNonClient;
        const int w = C->FWidget ? C->FWidget->width() : C->FWidth;
        const int h = C->FWidget ? C->FWidget->height() : C->FHeight;
        return TRect(nc.Left, nc.Top, std::max<int>(nc.Left, w - nc.Right), std::max<int>(nc.Top, h - nc.Bottom));
    }
};

TWinControl* FindControl(HWND Handle)
{
    // IsWindow is checked first, so a stale or unregistered handle gives null before the cast. A
    // handle that is not a WndHandle also gives null.
    if (!IsWindow(Handle))
        return nullptr;
    auto* h = dynamic_cast<TWinControl::WndHandle*>(Handle);
    return h ? h->C : nullptr;
}

TWinControl* FindControlOfWidget(QWidget* W)
{
    return FindControl(TVclWidget::WindowOfWidget(W));
}

TWinControl* FindVCLWindow(const TPoint& Pos)
{
    if (!QCoreApplication::instance())
        return nullptr;
    // Starts at the topmost widget under the screen point and walks up its parents to the first
    // widget bound to a live control. The result is null when no application exists or no control
    // widget lies there.
    for (QWidget* w = QApplication::widgetAt(Pos.X, Pos.Y); w; w = w->parentWidget())
        if (auto* vw = dynamic_cast<TVclWidget*>(w); vw && vw->FControl)
            return vw->FControl;
    return nullptr;
}

TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled)
{
    TWinControl* w = FindVCLWindow(Pos);
    if (!w)
        return nullptr;
    // The point is converted to the window's client coordinates, and a child control found there
    // wins over the window itself.
    if (TControl* c = w->ControlAtPos(w->ScreenToClient(Pos), AllowDisabled))
        return c;
    return w;
}

HWND TVclWidget::WindowOfWidget(QWidget* W)
{
    // Returns null when no ancestor, the widget included, is a TVclWidget that still has its
    // control.
    for (; W; W = W->parentWidget())
        if (auto* vw = dynamic_cast<TVclWidget*>(W); vw && vw->FControl)
            return vw->FControl->FHandleObj.get();
    return nullptr;
}

bool TVclWidget::event(QEvent* e)
{
    // Once DestroyWindowHandle has detached the widget, it only gets Qt's default handling until
    // deleteLater frees it.
    if (!FControl)
        return QWidget::event(e);
    TWinControl* c = FControl;
    switch (e->type()) {
    case QEvent::Paint:
        GuardedCall([&] { Paint(static_cast<QPaintEvent*>(e)); });
        return true;
    case QEvent::Resize:
        GuardedCall([&] {
            // For a top-level control, Qt's size is the truth, since the user may have resized the
            // window, so it is copied into the control. A child keeps the bounds SetBounds gave
            // it. FInSetBounds marks changes the control made itself.
            if (!FInSetBounds && !c->Parent()) {
                c->FWidth = width();
                c->FHeight = height();
            }
            // Margins are reread before WM_SIZE, because ClientRect depends on them. WM_SIZE
            // carries the client width in the low word and the height in the high word.
            c->ReadNonClient();
            const TRect cr = c->ClientRect();
            c->Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(cr.Width()), WORD(cr.Height())));
        });
        // Returning QWidget::event lets Qt's own resize processing run as well.
        return QWidget::event(e);
    case QEvent::Move:
        GuardedCall([&] {
            // Same rule as for Resize. WM_MOVE carries the widget's position in its parent widget,
            // not the client origin.
            if (!FInSetBounds && !c->Parent()) {
                c->FLeft = x();
                c->FTop = y();
            }
            c->Perform(WM_MOVE, 0, MAKELPARAM(WORD(x()), WORD(y())));
        });
        return QWidget::event(e);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        // Mouse and wheel events are always consumed, so Qt never passes them on to a parent
        // widget.
        GuardedCall([&] { Mouse(static_cast<QMouseEvent*>(e)); });
        return true;
    case QEvent::Wheel:
        GuardedCall([&] { Wheel(static_cast<QWheelEvent*>(e)); });
        return true;
    // Only a window that accepts files (DragAcceptFiles) gets drag events, and only files count.
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Accepting only drags that carry local files makes Qt refuse the drop cursor for anything
        // else. Returning true keeps the event from parent widgets either way.
        auto* d = static_cast<QDropEvent*>(e);
        if (!DroppedFiles(d->mimeData()).isEmpty())
            d->acceptProposedAction();
        else
            d->ignore();
        return true;
    }
    case QEvent::Drop:
        GuardedCall([&] { DropFiles(static_cast<QDropEvent*>(e)); });
        return true;
    case QEvent::KeyPress: {
        // A character a control posted to its editor on the previous key comes before this key.
        QPointer<TVclWidget> alive(this);
        // DispatchPostedBeforeInput may run handlers that destroy this widget or detach its
        // control. The QPointer and FControl checks keep Key from running on a freed widget.
        GuardedCall(DispatchPostedBeforeInput);
        if (alive && FControl)
            GuardedCall([&] { Key(static_cast<QKeyEvent*>(e), true); });
        return true;
    }
    case QEvent::KeyRelease:
        GuardedCall([&] { Key(static_cast<QKeyEvent*>(e), false); });
        return true;
    case QEvent::ShortcutOverride:
        // Without this, Qt could take the key as an application shortcut before KeyPress ever
        // arrives.
        e->accept();   // every key goes to the control first
        return true;
    case QEvent::FocusIn:
        GuardedCall([&] {
            // The window that lost the focus goes with the message (a grid keeps its editor when
            // the focus comes back from it).
            HWND lost = GetFocus();
            // GetFocus still names the previous window here, because NoteFocusWindow runs after
            // it. Focus coming back to the same window sends a null WPARAM.
            if (lost == c->FHandleObj.get())
                lost = nullptr;
            // From here on, GetFocus and Focused report this control's handle. KeyboardMovedTo
            // then drops any pending keyboard-return record this move overrides.
            NoteFocusWindow(c->FHandleObj.get());
            KeyboardMovedTo(this);
            // With no slot installed, an exception from WM_SETFOCUS goes through GuardedCall to
            // Application->HandleException.
            if (!gFocusErrorSlot) {
                c->Perform(WM_SETFOCUS, WPARAM(lost), 0);
                return;
            }
            // The program's focus request raises it to its caller, once.
            try {
                c->Perform(WM_SETFOCUS, WPARAM(lost), 0);
            } catch (...) {
                // Only the first exception is kept; later ones during the same request are dropped
                // without being reported.
                if (!*gFocusErrorSlot)
                    *gFocusErrorSlot = std::current_exception();
            }
        });
        return true;
    // The argument is null when focus leaves to a widget outside any control, or to nothing.
    case QEvent::FocusOut:
        // The toolkit has already moved its focus: the window that takes it goes with the message.
        GuardedCall([&] { c->Perform(WM_KILLFOCUS, WPARAM(WindowOfWidget(QApplication::focusWidget())), 0); });
        return true;
    case QEvent::Enter:
        GuardedCall([&] { c->Perform(CM_MOUSEENTER, 0, 0); });
        return true;
    case QEvent::Leave:
        GuardedCall([&] { c->Perform(CM_MOUSELEAVE, 0, 0); });
        return true;
    case QEvent::Close:
        // For a form, Qt's close is refused and form->Close decides what happens. Other controls
        // close the way QWidget does.
        if (auto* form = dynamic_cast<TCustomForm*>(c)) {
            e->ignore();
            QPointer<QWidget> self(this);
            GuardedCall([&] { form->Close(); });
            return true;
        }
        return QWidget::event(e);
    case QEvent::WindowActivate:
        // Only forms get WM_ACTIVATE. QWidget::event still runs for both activation changes.
        if (auto* form = dynamic_cast<TCustomForm*>(c))
            GuardedCall([&] { form->Perform(WM_ACTIVATE, WA_ACTIVE, 0); });
        return QWidget::event(e);
    case QEvent::WindowDeactivate:
        if (auto* form = dynamic_cast<TCustomForm*>(c))
            GuardedCall([&] { form->Perform(WM_ACTIVATE, WA_INACTIVE, 0); });
        return QWidget::event(e);
    default:
        return QWidget::event(e);
    }
}

void TVclWidget::Paint(QPaintEvent* e)
{
    QPainter p(this);
    // TOwnedDC frees the device context made over the painter when Paint returns, the early return
    // included.
    const TOwnedDC owned(CreateDCForPainter(&p));
    HDC dc = owned.get();
    // The context clips to the event's region, so GetClipBox tells the update area; what
    // was validated since the update was asked for stays as it is.
    QRegion region = e->region();
    // BeginPaintRegion may shrink region to the part of the handle's pending update that is still
    // invalid. If nothing remains, the paint ends without drawing.
    BeginPaintRegion(FControl->FHandleObj.get(), region);
    if (region.isEmpty())
        return;
    // Clipping the context to that region keeps drawing outside it from reaching the screen.
    dc->S.HasClip = true;
    dc->S.Clip = region;
    dc->ApplyClip();
    const TRect nc = FControl->FNonClient;
    // WM_NCPAINT is sent only when the control has a frame. The context's origin is still at the
    // widget's corner at this point.
    if (nc.Left || nc.Top || nc.Right || nc.Bottom)
        FControl->Perform(WM_NCPAINT, 0, LPARAM(dc));
    const TRect cr = FControl->ClientRect();
    // The client area in widget coordinates. Example: margins of 2 and a 96×46 client give
    // QRect(2,2,96,46).
    const QRect client(nc.Left, nc.Top, cr.Width(), cr.Height());
    // A frame-only update does not paint the client.
    if (region.intersects(client)) {
        // The client's context starts at the client's corner: a clip region the control makes
        // from its client coordinates lands where they are.
        dc->SetArea(client);
        // PaintHandler sends WM_ERASEBKGND and then WM_PAINT with this context.
        FControl->PaintHandler(dc);
    }
}

void TVclWidget::Mouse(QMouseEvent* e)
{
    TWinControl* c = FControl;
    const QPoint wp = e->position().toPoint();
    // Client coordinates are widget coordinates minus the left and top margins. Example: a press
    // at (5,5) on a control with a 2-pixel frame gives (3,3).
    TPoint pt(wp.x() - c->FNonClient.Left, wp.y() - c->FNonClient.Top);
    const auto mods = e->modifiers();
    const auto buttons = e->buttons();
    // The key-state table is updated before any message, so GetKeyState and GetShiftState in
    // handlers match this event. Qt's buttons() excludes the button being released, so a release
    // records it as up.
    SetKeyStateForInput(VK_SHIFT, mods & Qt::ShiftModifier);
    SetKeyStateForInput(VK_CONTROL, mods & Qt::ControlModifier);
    SetKeyStateForInput(VK_MENU, mods & Qt::AltModifier);
    SetKeyStateForInput(VK_LBUTTON, buttons & Qt::LeftButton);
    SetKeyStateForInput(VK_RBUTTON, buttons & Qt::RightButton);
    SetKeyStateForInput(VK_MBUTTON, buttons & Qt::MiddleButton);
    // The MK_ flags of the message hold no Alt bit; KeysToShiftState reads Alt from the table set
    // above.
    UINT keys = 0;
    if (mods & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (mods & Qt::ControlModifier) keys |= MK_CONTROL;
    if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
    // The int16_t casts keep negative points, such as a press on the frame above or left of the
    // client, as signed words that GET_X_LPARAM and GET_Y_LPARAM read back.
    const LPARAM lp = MAKELPARAM(WORD(int16_t(pt.X)), WORD(int16_t(pt.Y)));

    if (e->type() == QEvent::MouseMove) {
        // While some window holds the mouse, moves do not pick a new cursor. Otherwise
        // WM_SETCURSOR is sent first with HTCLIENT and WM_MOUSEMOVE, and the control sets the
        // cursor before it sees the move.
        if (!GetCapture())
            c->Perform(WM_SETCURSOR, WPARAM(c->FHandleObj.get()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        c->Perform(WM_MOUSEMOVE, keys, lp);
        return;
    }
    // Qt's own double-click events count as ordinary presses here; the double-click rule below
    // decides instead. Buttons other than left, right and middle are ignored.
    const bool press = e->type() != QEvent::MouseButtonRelease;
    UINT msg;
    switch (e->button()) {
    case Qt::LeftButton: msg = press ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case Qt::RightButton: msg = press ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case Qt::MiddleButton: msg = press ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    default: return;
    }
    const TRect cr = c->ClientRect();
    // A press outside the client area of a framed control becomes the matching non-client press,
    // with HTBORDER and screen coordinates. Adding the button's offset works because the
    // non-client codes are spaced like the client ones. Releases there still go as client
    // messages, with points outside the client.
    if (press && !PtInRect(cr, pt) && (c->FNonClient.Left || c->FNonClient.Top || c->FNonClient.Right || c->FNonClient.Bottom)) {
        const QPoint g = mapToGlobal(wp);
        c->Perform(WM_NCLBUTTONDOWN + (msg - WM_LBUTTONDOWN), HTBORDER, MAKELPARAM(WORD(g.x()), WORD(g.y())));
        return;
    }
    if (press) {
        // Double clicks by time and distance, our own, so that every control sees the same rule.
        LastClick& last = ClickMemory();
        HWND h = c->FHandleObj.get();
        // The allowed movement is half the double-click rectangle each way. Example: with
        // SM_CXDOUBLECLK of 4, dx is 2, so a second press 3 pixels to the right starts a new
        // click.
        const int dx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, dy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        // A double click needs the same window, the same button message, a running clock, and a
        // gap no longer than GetDoubleClickTime.
        const bool dbl = last.Wnd == h && last.Msg == msg && last.Clock.isValid()
            && last.Clock.elapsed() <= qint64(GetDoubleClickTime()) && std::abs(last.Pos.X - pt.X) <= dx
            && std::abs(last.Pos.Y - pt.Y) <= dy;
        if (dbl) {
            // Forgetting the window after a double click makes a quick third press start a new
            // click instead of a second double click.
            last.Wnd = nullptr;
            // The button's double-click message follows its up message, which follows its down
            // message, so down + 2 is the double click. Example: WM_LBUTTONDOWN + 2 =
            // WM_LBUTTONDBLCLK.
            c->Perform(msg + 2, keys, lp);
        } else {
            // Only a single press is remembered; a double click leaves nothing to pair with.
            last.Wnd = h;
            last.Msg = msg;
            last.Pos = pt;
            last.Clock.start();
            c->Perform(msg, keys, lp);
        }
    } else {
        c->Perform(msg, keys, lp);
    }
}

void TVclWidget::DropFiles(QDropEvent* e)
{
    HDROP__ drop;
    drop.Files = DroppedFiles(e->mimeData());
    if (drop.Files.isEmpty()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    const QPoint p = e->position().toPoint();
    // The drop point goes to the handler in client coordinates, like mouse messages.
    drop.Point = TPoint(p.x() - FControl->FNonClient.Left, p.y() - FControl->FNonClient.Top);
    // Sent, not posted: the handle lives on this stack and goes with the drop.
    FControl->Perform(WM_DROPFILES, WPARAM(&drop), 0);
}

void TVclWidget::Wheel(QWheelEvent* e)
{
    // The vertical part wins. The horizontal part is used only when there is no vertical movement,
    // so a sideways scroll also arrives as WM_MOUSEWHEEL. A zero delta sends nothing.
    const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    if (delta == 0)
        return;
    UINT keys = 0;
    if (e->modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
    const QPoint g = e->globalPosition().toPoint();
    // WPARAM holds the MK_ flags in the low word and the signed delta in the high word; LPARAM
    // holds screen coordinates. No button flags are included, only Shift and Ctrl.
    FControl->Perform(WM_MOUSEWHEEL, MAKEWPARAM(WORD(keys), WORD(int16_t(delta))), MAKELPARAM(WORD(g.x()), WORD(g.y())));
}

void TVclWidget::Key(QKeyEvent* e, bool press)
{
    const auto mods = e->modifiers();
    TShiftState shift;
    if (mods & Qt::ShiftModifier) shift << ssShift;
    if (mods & Qt::ControlModifier) shift << ssCtrl;
    if (mods & Qt::AltModifier) shift << ssAlt;
    // Keypad digits and operators come from the keypad modifier, so the same Qt key can give two
    // virtual keys.
    Word vk = QtKeyToVirtualKey(e->key(), mods & Qt::KeypadModifier);
    // When the table has no code for Qt's key, a native lower-case ASCII letter is used in upper
    // case. Example: native 'q' gives 'Q'.
    if (vk == 0 && e->nativeVirtualKey() >= 'a' && e->nativeVirtualKey() <= 'z')
        vk = Word(e->nativeVirtualKey() - 'a' + 'A');
    // A release carries no character; HandleKeyRelease takes only the key and the modifiers.
    if (!press) {
        FControl->HandleKeyRelease(vk, shift);
        return;
    }
    QChar ch;
    // Backspace, Tab, Enter and Escape always produce their control characters (8, 9, 13, 27),
    // whatever text Qt reports.
    switch (vk) {
    case VK_BACK: ch = QChar(8); break;
    case VK_TAB: ch = QChar(9); break;
    case VK_RETURN: ch = QChar(13); break;
    case VK_ESCAPE: ch = QChar(27); break;
    default:
        // Ctrl without Alt gives a control character only for letters: Ctrl+A is 1, Ctrl+Z is 26,
        // and other Ctrl keys give none. Otherwise only keys without Ctrl yield a character: the
        // first character of Qt's text, if it is not below 32 and is not DEL. Ctrl+Alt therefore
        // gives no character.
        if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
            if (vk >= 'A' && vk <= 'Z')
                ch = QChar(vk - 'A' + 1);
        } else if (!e->text().isEmpty() && !(mods & Qt::ControlModifier) && e->text()[0] >= QChar(32) &&
                   e->text()[0] != QChar(127)) {
            // With Alt the character still comes, as WM_SYSCHAR: accelerators take it.
            ch = e->text()[0];
        }
    }
    // A null ch tells HandleKeyPress to send no character message after the key.
    FControl->HandleKeyPress(vk, ch, shift, e->isAutoRepeat());
}

// ---------------------------------------------------------------- TSizeConstraints

DOV_PUBLISHED(TSizeConstraints)
{
    // Zero means no limit; ConstrainSize ignores limits of zero.
    P.Prop("MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight).Default(0);
    P.Prop("MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth).Default(0);
    P.Prop("MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight).Default(0);
    P.Prop("MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth).Default(0);
}

void TSizeConstraints::Set(int& Field, int Value, int& Partner, bool Least)
{
    // Negative values become zero, which means no limit.
    Value = std::max(0, Value);
    if (Field == Value)
        return;
    // A nonzero limit that crosses its nonzero partner drags the partner along. Example: MaxWidth
    // 100, then MinWidth 150 sets MaxWidth to 150. A zero on either side changes nothing.
    Field = Value;
    // a least size above the greatest lifts the greatest with it, and the other way round
    if (Value && Partner && (Least ? Partner < Value : Partner > Value))
        Partner = Value;
    // TControl wires OnChange to ConstraintsChanged, which reapplies the current bounds under the
    // new limits.
    if (OnChange)
        OnChange(this);
}

void TSizeConstraints::Scale(int M, int D)
{
    // MulDiv scales and rounds each limit, and zero stays zero. No OnChange is raised;
    // TControl::ChangeScale calls SetBounds itself right after.
    for (int* limit : {&FMinWidth, &FMinHeight, &FMaxWidth, &FMaxHeight})
        *limit = MulDiv(*limit, M, D);
}

void TSizeConstraints::Assign(TPersistent* Source)
{
    // A source of another class goes to the base Assign. Identical values return before OnChange,
    // so the control is not re-bounded for nothing.
    auto* c = dynamic_cast<TSizeConstraints*>(Source);
    if (!c) {
        TPersistent::Assign(Source);
        return;
    }
    if (c->FMinWidth == FMinWidth && c->FMinHeight == FMinHeight && c->FMaxWidth == FMaxWidth &&
        c->FMaxHeight == FMaxHeight)
        return;
    FMinWidth = c->FMinWidth;
    FMinHeight = c->FMinHeight;
    FMaxWidth = c->FMaxWidth;
    FMaxHeight = c->FMaxHeight;
    if (OnChange)
        OnChange(this);
}

// ---------------------------------------------------------------- TControl

DOV_PUBLISHED(TControl)
{
    P.Prop("Left", &TControl::Left, &TControl::SetLeft);
    P.Prop("Top", &TControl::Top, &TControl::SetTop);
    P.Prop("Width", &TControl::Width, &TControl::SetWidth);
    P.Prop("Height", &TControl::Height, &TControl::SetHeight);
    P.Prop("Align", &TControl::Align, &TControl::SetAlign).Default(alNone);
    P.Prop("Anchors", &TControl::Anchors, &TControl::SetAnchors).Default(TAnchors{akLeft, akTop});
    P.Prop("BiDiMode", &TControl::BiDiMode, &TControl::SetBiDiMode).Default(bdLeftToRight);
    P.Prop("Caption", &TControl::Text, &TControl::SetText);
    P.Prop("Color", &TControl::Color, &TControl::SetColor).Stored(&TControl::IsColorStored);
    P.Prop("Constraints", &TControl::Constraints);
    P.Prop("Cursor", &TControl::Cursor, &TControl::SetCursor).Default(crDefault);
    P.Prop("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
    P.Prop("Font", &TControl::Font);
    P.Prop("Hint", &TControl::Hint);
    P.Prop("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu);
    P.Prop("ParentColor", &TControl::ParentColor, &TControl::SetParentColor).Default(true);
    P.Prop("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true);
    P.Prop("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint).Default(true);
    P.Prop("ShowHint", &TControl::ShowHint, &TControl::SetShowHint).Stored(&TControl::IsShowHintStored);
    P.Prop("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
    P.Event("OnClick", &TControl::OnClick);
    P.Event("OnDblClick", &TControl::OnDblClick);
    P.Event("OnResize", &TControl::OnResize);
    P.Event("OnMouseDown", &TControl::OnMouseDown);
    P.Event("OnMouseUp", &TControl::OnMouseUp);
    P.Event("OnMouseMove", &TControl::OnMouseMove);
}

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner), FFont(std::make_unique<TFont>()), FConstraints(std::make_unique<TSizeConstraints>())
{
    // Every control starts with Tahoma 8 and these styles. Any later change to the font calls
    // FontChanged, which also ends following the parent's font.
    FFont->SetName(QStringLiteral("Tahoma"));
    FFont->SetSize(8);
    FFont->OnChange = TNotifyEvent(this, &TControl::FontChanged);
    FConstraints->OnChange = TNotifyEvent(this, &TControl::ConstraintsChanged);
    ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
}

TControl::~TControl()
{
    // The hint listener hears of the destruction first. Capture is then released and the control
    // leaves its parent, so no global pointer or parent list keeps it.
    if (HintMessageListener)
        HintMessageListener->ControlDestroying(this);
    if (gCaptureControl == this)
        gCaptureControl = nullptr;
    if (FParent)
        FParent->RemoveControl(this);
}

void TControl::SetPopupMenu(TPopupMenu* Value)
{
    SetComponentRef(this, FPopupMenu, Value);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // Together with SetComponentRef, this keeps FPopupMenu from pointing at a menu that has been
    // removed.
    if (Operation == opRemove && AComponent == FPopupMenu)
        FPopupMenu = nullptr;
}

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // Messages run synchronously on the UI thread. The handler's Result becomes the return value.
    DOV_ASSERT_UI_THREAD();
    TMessage m{Msg, WParam, LParam, 0};
    WndProc(m);
    return m.Result;
}

THintMessageListener* HintMessageListener = nullptr;

void TControl::WndProc(TMessage& Message)
{
    // The hint listener sees these input messages before the control handles them; any other
    // message passes it by.
    if (HintMessageListener) {
        switch (Message.Msg) {
        case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
        case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK: case WM_MOUSEWHEEL:
        case WM_KEYDOWN: case WM_SYSKEYDOWN: case CN_KEYDOWN: case CN_SYSKEYDOWN: case CM_MOUSELEAVE:
            HintMessageListener->ControlMessage(this, Message);
            break;
        default: break;
        }
    }
    // A control without double clicks sees the second press as a plain press.
    if (!ControlStyle.Contains(csDoubleClicks) && (Message.Msg == WM_LBUTTONDBLCLK || Message.Msg == WM_RBUTTONDBLCLK ||
                                                   Message.Msg == WM_MBUTTONDBLCLK))
        Message.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
    // By here a double click on a control without csDoubleClicks has become the same button's
    // press. Example: WM_RBUTTONDBLCLK minus the left button's gap gives WM_RBUTTONDOWN, because
    // every button keeps the same spacing.
    Dispatch(Message);
}

void TControl::Dispatch(TMessage& M)
{
    // Messages without a case here go to DefaultHandler. Subclasses override Dispatch and pass
    // their remaining messages down to this one.
    switch (M.Msg) {
    case WM_LBUTTONDOWN: WMLButtonDown(M); break;
    case WM_LBUTTONUP: WMLButtonUp(M); break;
    case WM_LBUTTONDBLCLK: WMLButtonDblClk(M); break;
    case WM_RBUTTONDOWN: WMRButtonDown(M); break;
    case WM_RBUTTONUP: WMRButtonUp(M); break;
    case WM_RBUTTONDBLCLK: WMRButtonDblClk(M); break;
    case WM_MBUTTONDOWN: WMMButtonDown(M); break;
    case WM_MBUTTONUP: WMMButtonUp(M); break;
    case WM_MBUTTONDBLCLK: WMMButtonDblClk(M); break;
    case WM_MOUSEMOVE: WMMouseMove(M); break;
    case WM_MOUSEWHEEL: WMMouseWheel(M); break;
    case WM_CANCELMODE: WMCancelMode(M); break;
    case WM_CONTEXTMENU: WMContextMenu(M); break;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(M); break;
    case CM_MOUSEWHEEL: CMMouseWheel(M); break;
    case CM_MOUSEENTER: CMMouseEnter(M); break;
    case CM_MOUSELEAVE: CMMouseLeave(M); break;
    case CM_ENABLEDCHANGED: CMEnabledChanged(M); break;
    case CM_VISIBLECHANGED: CMVisibleChanged(M); break;
    case CM_FONTCHANGED: CMFontChanged(M); break;
    case CM_COLORCHANGED: CMColorChanged(M); break;
    case CM_TEXTCHANGED: CMTextChanged(M); break;
    case CM_PARENTFONTCHANGED: CMParentFontChanged(M); break;
    case CM_PARENTCOLORCHANGED: CMParentColorChanged(M); break;
    case CM_CURSORCHANGED: CMCursorChanged(M); break;
    case CM_HITTEST: CMHitTest(M); break;
    case CM_CANCELMODE: CMCancelMode(M); break;
    case CM_BIDIMODECHANGED: CMBiDiModeChanged(M); break;
    case CM_SYSCOLORCHANGE: CMSysColorChange(M); break;
    case CM_PARENTSHOWHINTCHANGED: CMParentShowHintChanged(M); break;
    default: DefaultHandler(M); break;
    }
}

void TControl::DefaultHandler(TMessage& M)
{
    switch (M.Msg) {
    // The length counts UTF-16 code units of the text.
    case WM_GETTEXTLENGTH: M.Result = FText.size(); break;
    // The text travels as a QString pointer; WM_GETTEXT copies at most WParam characters.
    case WM_SETTEXT:
        // LParam points at a QString; a null LParam sets an empty text.
        SetText(M.LParam ? *reinterpret_cast<const QString*>(M.LParam) : QString());
        M.Result = 1;
        break;
    case WM_GETTEXT:
        if (auto* out = reinterpret_cast<QString*>(M.LParam)) {
            *out = FText.left(qsizetype(M.WParam));
            M.Result = out->size();
        }
        break;
    default: break;
    }
}

void TControl::SetParent(TWinControl* AParent)
{
    if (AParent == FParent)
        return;
    // The old parent lets go before the new one takes the control, so it never sits in two child
    // lists. SetParent(nullptr) only detaches.
    if (AParent == this)
        throw EInvalidOperation(QStringLiteral("A control cannot have itself as its parent"));
    if (FParent)
        FParent->RemoveControl(this);
    if (AParent) {
        AParent->InsertControl(this);
        // Makes the control take the new parent's ShowHint if ParentShowHint is set.
        Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
    }
}

void TControl::SetShowHint(bool v)
{
    // ParentShowHint is cleared even when the value does not change. Children then re-check their
    // parent's setting, and only those following their parent change.
    FParentShowHint = false;
    if (v == FShowHint)
        return;
    FShowHint = v;
    Perform(CM_SHOWHINTCHANGED, 0, 0);
    if (auto* w = dynamic_cast<TWinControl*>(this))
        for (TControl* c : w->FControls)
            c->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool v)
{
    if (v == FParentShowHint)
        return;
    FParentShowHint = v;
    if (v)
        Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

void TControl::CMParentShowHintChanged(TMessage&)
{
    // Follows the parent's setting while ParentShowHint holds (SetShowHint would clear it).
    if (!FParentShowHint || !FParent)
        return;
    SetShowHint(FParent->ShowHint());
    // SetShowHint cleared the flag, so it is set again: the control keeps following its parent.
    FParentShowHint = true;
}

TComponent* TControl::GetParentComponent() const { return FParent; }
void TControl::SetParentComponent(TComponent* Value)
{
    // A component that is not a window control cannot be a parent and is ignored.
    if (auto* w = dynamic_cast<TWinControl*>(Value))
        SetParent(w);
}

bool TControl::ScalesFonts() const
{
    // Fonts are scaled whenever loading is not under way. During loading they are scaled only when
    // sfFont is set in FScalingFlags.
    return !ComponentState().Contains(csLoading) || FScalingFlags.Contains(sfFont);
}

void TControl::ChangeScale(int M, int D)
{
    // Equal factors change nothing, and a zero divisor is refused before MulDiv.
    if (M == D || D == 0)
        return;
    // the limits first, so that the scaled size is held to the scaled limits
    FConstraints->Scale(M, D);
    // Example: M = 3, D = 2 turns bounds (10,20,100,50) into (15,30,150,75), still held to the
    // scaled limits.
    SetBounds(MulDiv(FLeft, M, D), MulDiv(FTop, M, D), MulDiv(FWidth, M, D), MulDiv(FHeight, M, D));
    // A parent's font reaches the control through its parent.
    if (!FParentFont && ScalesFonts())
        FFont->SetSize(MulDiv(FFont->GetSize(), M, D));
}

void TControl::ConstrainSize(int& AWidth, int& AHeight) const
{
    const TSizeConstraints& c = *FConstraints;
    // The maximum is applied before the minimum, so the minimum wins if the two ever cross.
    // Example: width 300 with MaxWidth 200 becomes 200; with MinWidth 250 as well it becomes 250.
    if (c.MaxWidth() > 0 && AWidth > c.MaxWidth())
        AWidth = c.MaxWidth();
    if (c.MinWidth() > 0 && AWidth < c.MinWidth())
        AWidth = c.MinWidth();
    if (c.MaxHeight() > 0 && AHeight > c.MaxHeight())
        AHeight = c.MaxHeight();
    if (c.MinHeight() > 0 && AHeight < c.MinHeight())
        AHeight = c.MinHeight();
}

void TControl::ConstraintsChanged(TObject*)
{
    // The virtual SetBounds runs with the current bounds, so ConstrainSize can pull them into the
    // new limits.
    SetBounds(FLeft, FTop, FWidth, FHeight);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // Constraints come before the equality test, so a request that clamps to the current bounds
    // does nothing.
    ConstrainSize(AWidth, AHeight);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    // For a graphic control, the whole parent is invalidated before the move so its old place is
    // repainted. The new rectangle is invalidated after. Window controls move their own widgets
    // and skip both.
    if (FParent && !dynamic_cast<TWinControl*>(this))
        FParent->Invalidate();
    const bool resized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = std::max(0, AWidth);
    FHeight = std::max(0, AHeight);
    UpdateAnchorRules();
    if (FParent && !dynamic_cast<TWinControl*>(this))
        Invalidate();
    // Only a graphic control calls Resize here; window controls resize through WM_SIZE.
    // RequestAlign then lets the parent lay out its aligned and anchored children again.
    if (resized && !dynamic_cast<TWinControl*>(this))
        Resize();
    RequestAlign();
}

// The client area of a graphic control is its whole bounds, with its origin at (0,0).
TRect TControl::ClientRect() { return TRect(0, 0, FWidth, FHeight); }

TPoint TControl::ClientOrigin()
{
    if (!FParent)
        return TPoint(FLeft, FTop);
    // Adds this control's position to the parent's client origin, which for a window control
    // includes its frame margins, recursively up to a parentless control.
    const TPoint p = FParent->ClientOrigin();
    return TPoint(p.X + FLeft, p.Y + FTop);
}

TPoint TControl::ClientToScreen(TPoint p)
{
    const TPoint o = ClientOrigin();
    return TPoint(p.X + o.X, p.Y + o.Y);
}

TPoint TControl::ScreenToClient(TPoint p)
{
    const TPoint o = ClientOrigin();
    return TPoint(p.X - o.X, p.Y - o.Y);
}

TPoint TControl::ClientToParent(TPoint p, TWinControl* AParent)
{
    // Both directions go through screen coordinates. Without a parent given or set, they throw.
    if (!AParent)
        AParent = FParent;
    if (!AParent)
        throw EInvalidOperation(QStringLiteral("Control has no parent window"));
    return AParent->ScreenToClient(ClientToScreen(p));
}

TPoint TControl::ParentToClient(TPoint p, TWinControl* AParent)
{
    if (!AParent)
        AParent = FParent;
    if (!AParent)
        throw EInvalidOperation(QStringLiteral("Control has no parent window"));
    return ScreenToClient(AParent->ClientToScreen(p));
}

void TControl::SetAlign(TAlign v)
{
    if (v == FAlign)
        return;
    FAlign = v;
    RequestAlign();
}

void TControl::UpdateAnchorRules()
{
    if (FParent) {
        // Keeps the control's distance from the right and bottom of the parent's client area, and
        // the parent's size then. Example: a 400×300 parent client with the control at (10,20),
        // 100×50, gives rules (290,230). Nothing happens without a parent.
        const TRect pr = FParent->ClientRect();
        FAnchorRules = TPoint(pr.Width() - (FLeft + FWidth), pr.Height() - (FTop + FHeight));
        FOriginalParentSize = TPoint(pr.Width(), pr.Height());
    }
}

void TControl::RequestAlign()
{
    // A request made while the parent is aligning is skipped. Otherwise the SetBounds calls inside
    // AlignControls would start nested alignments.
    if (FParent && !FParent->ControlState.Contains(csAligning))
        FParent->Realign();
}

void TControl::SetVisible(bool v)
{
    if (v == FVisible)
        return;
    FVisible = v;
    // CM_VISIBLECHANGED carries the new state in WParam.
    Perform(CM_VISIBLECHANGED, v, 0);
    RequestAlign();
}

// A graphic control shows only when it is visible and its parent chain shows. TWinControl
// overrides this with the widget's state.
bool TControl::Showing() const { return FVisible && FParent && FParent->Showing(); }

void TControl::SetEnabled(bool v)
{
    if (v == FEnabled)
        return;
    FEnabled = v;
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetText(const QString& v)
{
    if (v == FText)
        return;
    FText = v;
    Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::FontChanged(TObject*)
{
    // Any change to a control's own font ends following the parent's font.
    FParentFont = false;
    Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetParentFont(bool v)
{
    FParentFont = v;
    if (v && FParent) {
        // OnChange is detached while copying, so the copy does not call FontChanged and clear the
        // flag just set. Setting false keeps the current font as it is.
        FFont->OnChange = nullptr;
        FFont->Assign(FParent->Font());
        FFont->OnChange = TNotifyEvent(this, &TControl::FontChanged);
        Perform(CM_FONTCHANGED, 0, 0);
    }
}

void TControl::SetColor(TColor v)
{
    if (v == FColor)
        return;
    FColor = v;
    // ParentColor is cleared only on a real change. SetParentColor writes FColor directly and so
    // keeps its flag.
    FParentColor = false;
    Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool v)
{
    FParentColor = v;
    if (v && FParent) {
        FColor = FParent->Color();
        Perform(CM_COLORCHANGED, 0, 0);
    }
}

void TControl::SetCursor(TCursor v)
{
    if (v == FCursor)
        return;
    FCursor = v;
    Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::SetBiDiMode(TBiDiMode v)
{
    if (v == FBiDiMode)
        return;
    FBiDiMode = v;
    Perform(CM_BIDIMODECHANGED, 0, 0);
}

// One global pointer means at most one control holds capture at a time.
bool TControl::MouseCapture() const { return gCaptureControl == this; }

void TControl::SetMouseCapture(bool v)
{
    if (v == MouseCapture())
        return;
    if (v) {
        // gCaptureControl is set even when no window can be captured. A graphic control captures
        // through its parent's window, and only if that handle exists. Release frees whichever
        // window holds the capture.
        gCaptureControl = this;
        TWinControl* w = dynamic_cast<TWinControl*>(this);
        if (!w)
            w = FParent;
        if (w && w->HandleAllocated())
            SetCapture(w->Handle());
    } else {
        gCaptureControl = nullptr;
        ReleaseCapture();
    }
}

void TControl::Invalidate()
{
    DOV_ASSERT_UI_THREAD();
    // Invalidates the bounds in the parent's client coordinates, erasing unless csOpaque is set.
    // Without a parent, a parent handle, or visibility, nothing happens.
    if (FParent && FParent->HandleAllocated() && FVisible) {
        const TRect r = BoundsRect();
        InvalidateRect(FParent->Handle(), &r, !ControlStyle.Contains(csOpaque));
    }
}

void TControl::Update()
{
    // A graphic control is painted by its parent, so updating means updating the parent.
    if (FParent)
        FParent->Update();
}

void TControl::Repaint()
{
    Invalidate();
    Update();
}

void TControl::BringToFront()
{
    if (!FParent)
        return;
    auto& v = FParent->FControls;
    // The last child is painted last and hit first by ControlAtPos, so moving to the end brings
    // the control to the top. Window controls also raise their widget. The tab order stays the
    // same.
    v.erase(std::find(v.begin(), v.end(), this));
    v.push_back(this);
    if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated())
        w->Widget()->raise();
    Invalidate();
}

void TControl::SendToBack()
{
    if (!FParent)
        return;
    auto& v = FParent->FControls;
    // The mirror of BringToFront: the first child is painted first and hit last.
    v.erase(std::find(v.begin(), v.end(), this));
    v.insert(v.begin(), this);
    if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated())
        w->Widget()->lower();
    Invalidate();
}

TCustomForm* TControl::GetParentForm() const { return ::GetParentForm(const_cast<TControl*>(this)); }

void TControl::DoClick()
{
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y)
{
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    // OnMouseWheel gets the first say. If it leaves handled false, a negative delta goes to the
    // down event and a positive one to the up event. A zero delta is handled only if OnMouseWheel
    // says so.
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
    if (!handled) {
        if (WheelDelta < 0)
            handled = DoMouseWheelDown(Shift, MousePos);
        else if (WheelDelta > 0)
            handled = DoMouseWheelUp(Shift, MousePos);
    }
    return handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    bool handled = false;
    if (OnMouseWheelDown)
        OnMouseWheelDown(this, Shift, MousePos, handled);
    return handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    bool handled = false;
    if (OnMouseWheelUp)
        OnMouseWheelUp(this, Shift, MousePos, handled);
    return handled;
}

void TControl::Resize()
{
    if (OnResize)
        OnResize(this);
}

void TControl::Loaded()
{
    TComponent::Loaded();
    // Anchor distances are measured after the loaded bounds are in place.
    UpdateAnchorRules();
}

void TControl::DoMouseDown(TMessage& M, TMouseButton Button, TShiftState Shift)
{
    TWMMouse m{M};
    // Only a left press captures the mouse, and only with csCaptureMouse. csClicked marks a press
    // that may become OnClick on release. ssDouble from the double-click handlers joins the MK_
    // state.
    if (ControlStyle.Contains(csCaptureMouse) && Button == mbLeft)
        SetMouseCapture(true);
    if (Button == mbLeft && ControlStyle.Contains(csClickEvents))
        ControlState << csClicked;
    MouseDown(Button, Shift | KeysToShiftState(m.Keys()), m.XPos(), m.YPos());
}

void TControl::DoMouseUp(TMessage& M, TMouseButton Button)
{
    TWMMouse m{M};
    // OnClick needs a left press seen by this control and a release inside the client rectangle.
    // Example: pressing a button, dragging off, and releasing outside fires no click.
    if (Button == mbLeft && ControlState.Contains(csClicked)) {
        ControlState >> csClicked;
        if (PtInRect(ClientRect(), m.Pos()))
            DoClick();
    }
    // Capture is released on every left release, whatever the style.
    if (Button == mbLeft)
        SetMouseCapture(false);
    MouseUp(Button, KeysToShiftState(m.Keys()), m.XPos(), m.YPos());
}

void TControl::WMLButtonDown(TMessage& M) { DoMouseDown(M, mbLeft, {}); }
void TControl::WMLButtonUp(TMessage& M) { DoMouseUp(M, mbLeft); }
void TControl::WMLButtonDblClk(TMessage& M)
{
    // The second press of a double click: the press, then the double-click event.
    DoMouseDown(M, mbLeft, {ssDouble});
    // Clearing csClicked means the release that ends a double click fires no OnClick.
    ControlState >> csClicked;
    DblClick();
}
void TControl::WMRButtonDown(TMessage& M) { DoMouseDown(M, mbRight, {}); }
void TControl::WMRButtonUp(TMessage& M)
{
    DoMouseUp(M, mbRight);
    TWMMouse m{M};
    const TPoint s = ClientToScreen(m.Pos());
    // After the right button's up message, a WM_CONTEXTMENU with the point in screen coordinates
    // follows. WMContextMenu turns it back into client coordinates.
    Perform(WM_CONTEXTMENU, 0, MAKELPARAM(WORD(s.X), WORD(s.Y)));
}
void TControl::WMRButtonDblClk(TMessage& M) { DoMouseDown(M, mbRight, {ssDouble}); }
void TControl::WMMButtonDown(TMessage& M) { DoMouseDown(M, mbMiddle, {}); }
void TControl::WMMButtonUp(TMessage& M) { DoMouseUp(M, mbMiddle); }
void TControl::WMMButtonDblClk(TMessage& M) { DoMouseDown(M, mbMiddle, {ssDouble}); }
void TControl::WMMouseMove(TMessage& M)
{
    TWMMouse m{M};
    MouseMove(KeysToShiftState(m.Keys()), m.XPos(), m.YPos());
}
void TControl::WMMouseWheel(TMessage& M)
{
    // The wheel is re-sent as CM_MOUSEWHEEL, which can climb through the parents until one handles
    // it.
    M.Result = Perform(CM_MOUSEWHEEL, M.WParam, M.LParam);
}
void TControl::CMMouseWheel(TMessage& M)
{
    // The high word of WPARAM is the signed delta and the low word holds the MK_ flags. The point
    // is read with the signed LPARAM macros. Unhandled, the message goes to the parent; at the top
    // it is left with Result 0.
    const int delta = int16_t(HIWORD(M.WParam));
    const TPoint pos(GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam));
    if (DoMouseWheel(KeysToShiftState(LOWORD(M.WParam)), delta, pos)) {
        M.Result = 1;
        return;
    }
    if (FParent)
        M.Result = FParent->Perform(CM_MOUSEWHEEL, M.WParam, M.LParam);
}
void TControl::WMCancelMode(TMessage&)
{
    // Cancel mode drops the capture and any pending click, so the next release fires no OnClick.
    if (MouseCapture()) {
        SetMouseCapture(false);
        ControlState >> csClicked;
    }
}
void TControl::WMContextMenu(TMessage& M)
{
    if (M.Result)
        return;
    const TPoint screen(GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam));
    // A keyboard request arrives as (-1,-1) and is passed on unchanged. Any other point is turned
    // into client coordinates. A nonzero Result on entry means the request was already handled.
    const bool fromKeyboard = screen.X == -1 && screen.Y == -1;
    bool handled = false;
    DoContextPopup(fromKeyboard ? screen : ScreenToClient(screen), handled);
    if (handled) {
        M.Result = 1;
        return;
    }
    // Unclaimed requests climb to the parent, as the system passes them on.
    if (FParent)
        M.Result = FParent->Perform(WM_CONTEXTMENU, M.WParam, M.LParam);
}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled)
{
    if (OnContextPopup)
        OnContextPopup(this, MousePos, Handled);
    if (Handled)
        return;
    TPopupMenu* menu = GetPopupMenu();
    if (!menu || !menu->AutoPopup)
        return;
    // Whoever holds the mouse gets cancel mode before the menu opens, so it lets go first.
    if (HWND cap = GetCapture())
        SendMessage(cap, WM_CANCELMODE, 0, 0);
    menu->PopupComponent = this;
    // A keyboard request shows the menu at the control's client top-left corner; a mouse request
    // shows it at the mouse point.
    const TPoint at = MousePos.X == -1 && MousePos.Y == -1 ? ClientToScreen(TPoint(0, 0)) : ClientToScreen(MousePos);
    menu->Popup(at.X, at.Y);
    Handled = true;
}
void TControl::CMMouseEnter(TMessage&)
{
    // FMouseInControl follows Qt's Enter and Leave for window controls.
    FMouseInControl = true;
    if (OnMouseEnter)
        OnMouseEnter(this);
}
void TControl::CMMouseLeave(TMessage&)
{
    FMouseInControl = false;
    if (OnMouseLeave)
        OnMouseLeave(this);
}
// Each of these property changes only asks for a repaint of the control's own area.
void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }
void TControl::CMVisibleChanged(TMessage&)
{
    if (FParent)
        FParent->Invalidate();
}
void TControl::CMFontChanged(TMessage&) { Invalidate(); }
void TControl::CMColorChanged(TMessage&) { Invalidate(); }
void TControl::CMTextChanged(TMessage&) { Invalidate(); }
void TControl::CMParentFontChanged(TMessage&)
{
    // The same pattern as SetParentFont: OnChange is detached while the parent's font is copied,
    // so ParentFont stays set.
    if (FParentFont && FParent) {
        FFont->OnChange = nullptr;
        FFont->Assign(FParent->Font());
        FFont->OnChange = TNotifyEvent(this, &TControl::FontChanged);
        Perform(CM_FONTCHANGED, 0, 0);
    }
}
void TControl::CMParentColorChanged(TMessage&)
{
    if (FParentColor && FParent) {
        FColor = FParent->Color();
        Perform(CM_COLORCHANGED, 0, 0);
    }
}
void TControl::CMCursorChanged(TMessage&)
{
    // Only a window control with a widget shows its cursor directly. WMSetCursor also applies
    // FCursor on mouse moves.
    if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated())
        w->Widget()->setCursor(CursorFor(FCursor));
}
// HTCLIENT means every point in the bounds hits. ControlAtPos counts any nonzero result as a hit,
// so a subclass can return 0 to let a point through.
void TControl::CMHitTest(TMessage& M) { M.Result = HTCLIENT; }

// ---------------------------------------------------------------- TWinControl

DOV_PUBLISHED(TWinControl)
{
    // -1 is what TabOrder reports for a control without a parent.
    P.Prop("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).Default(-1);
    P.Prop("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(false);
    P.Event("OnEnter", &TWinControl::OnEnter);
    P.Event("OnExit", &TWinControl::OnExit);
    P.Event("OnKeyDown", &TWinControl::OnKeyDown);
    P.Event("OnKeyPress", &TWinControl::OnKeyPress);
    P.Event("OnKeyUp", &TWinControl::OnKeyUp);
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl()
{
    FComponentState.Include(csDestroying);
    // csDestroying stops Realign during teardown. A parent form's active and focused pointers are
    // cleared so the form never holds a freed control.
    if (auto* f = ::GetParentForm(this, false); f && f != this) {
        if (f->FActiveControl == this)
            f->FActiveControl = nullptr;
        if (f->FFocusedControl == this)
            f->FFocusedControl = nullptr;
    }
    // Children not owned by anyone still under us are detached, not freed.
    while (!FControls.empty())
        FControls.back()->SetParent(nullptr);
    // The loop above detaches children from the back; each SetParent(nullptr) removes one entry,
    // so the loop ends. The handle is destroyed only after every child is gone.
    DestroyHandle();
}

QWidget* TWinControl::Widget() const { return FWidget; }
HWND TWinControl::HandleIfAllocated() const { return FHandleObj.get(); }

HWND TWinControl::Handle()
{
    // A handle is made on demand, parents first.
    HandleNeeded();
    return FHandleObj.get();
}

void TWinControl::HandleNeeded()
{
    if (FWidget)
        return;
    // The parent's handle comes first, so CreateWidget finds the parent's widget to sit in.
    if (FParent)
        FParent->HandleNeeded();
    CreateHandle();
}

void TWinControl::CreateHandle()
{
    if (FWidget)
        return;
    // Frame margins are read before geometry is set and before children are made, because
    // UpdateWidgetBounds offsets each child by its parent's margins.
    CreateWnd();
    ApplyWindowStyle();
    UpdateNonClient();
    UpdateWidgetBounds();
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c))
            w->CreateHandle();
    // A child's widget takes the control's visibility now. A top-level widget stays hidden until
    // CMShowingChanged or the form shows it.
    if (FParent)
        FWidget->setVisible(FVisible);
}

void TWinControl::CreateParams(TCreateParams& Params)
{
    Params = TCreateParams();
    Params.Caption = FText;
    Params.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (FParent)
        Params.Style |= WS_CHILD;
    if (FVisible)
        Params.Style |= WS_VISIBLE;
    if (!FEnabled)
        Params.Style |= WS_DISABLED;
    if (FTabStop)
        Params.Style |= WS_TABSTOP;
    Params.X = FLeft;
    Params.Y = FTop;
    Params.Width = FWidth;
    Params.Height = FHeight;
    // A child's window parent is its parent's handle when one exists; a top-level control uses
    // FParentWindow. Subclasses override CreateParams to add styles such as WS_POPUP or
    // WS_EX_TRANSPARENT, which CreateWidget reads.
    Params.WndParent = FParent && FParent->FHandleObj ? FParent->FHandleObj.get() : FParentWindow;
    Params.WinClassName = ClassName();
}

void TWinControl::CreateWnd()
{
    TCreateParams p;
    CreateParams(p);
    CreateWindowHandle(p);
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params)
{
    CreateWidget(Params);
    // The widget exists before the WndHandle, so FHandleObj is empty for any event the widget
    // handles while it is being built.
    FHandleObj = std::make_unique<WndHandle>(this);
}

namespace {
// Cancel mode for popups: a press outside a shown popup, or focus moving elsewhere, sends it
// CM_CANCELMODE (drop-downs close themselves on it).
class TPopupWatcher : public QObject {
public:
    // The shown-or-hidden top-level popup controls made through CreateWidget's popup branch.
    // DestroyWindowHandle removes each one.
    std::vector<TWinControl*> Popups;
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        const auto t = e->type();
        // Only presses, double-click presses, and focus changes can cancel a popup.
        if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick && t != QEvent::FocusIn)
            return false;
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w)
            return false;
        // A copy, because a CM_CANCELMODE handler may hide or destroy popups and change the list
        // mid-loop.
        const std::vector<TWinControl*> popups = Popups;
        for (TWinControl* p : popups) {
            QWidget* pw = p->Widget();
            // A popup that is hidden, or that the event happened inside, stays open.
            if (!pw || !pw->isVisible() || pw == w || pw->isAncestorOf(w))
                continue;
            TWinControl* target = nullptr;
            // The control under the event, found through the nearest control widget, goes in
            // LParam, or null if there is none.
            for (QWidget* x = w; x && !target; x = x->parentWidget())
                if (auto* vw = dynamic_cast<TVclWidget*>(x))
                    target = vw->FControl;
            GuardedCall([&] { p->Perform(CM_CANCELMODE, 0, LPARAM(target)); });
        }
        // The event always carries on to its own widget; the watcher only observes.
        return false;
    }
};
TPopupWatcher* PopupWatcher()
{
    // One watcher per application, made once an application exists. The QPointer makes it be made
    // anew if it is ever deleted.
    static QPointer<TPopupWatcher> w;
    if (!w && QCoreApplication::instance()) {
        w = new TPopupWatcher;
        QCoreApplication::instance()->installEventFilter(w);
    }
    return w.data();
}
}

void TWinControl::CreateWidget(const TCreateParams& Params)
{
    QWidget* parentWidget = nullptr;
    if (FParent)
        parentWidget = FParent->FWidget;
    else if (FParentWindow && IsWindow(FParentWindow))
        parentWidget = FParentWindow->Widget();
    // A popup style matters only for a control without a parent control.
    if (!FParent && (Params.Style & WS_POPUP)) {
        // Drop-downs: top-level windows above their owner that never take the activation. A
        // tool window is activated on show by some window systems (the edit under it would lose
        // the focus and close the list at once); a tip-type window never is.
        FWidget = new TVclWidget(this, parentWidget,
                                 Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
        // Shown without activation, the popup leaves the focus with the window that opened it.
        FWidget->setAttribute(Qt::WA_ShowWithoutActivating);
        // A window the mouse passes through: a tool tip shown over the cell under the cursor
        // must not take the mouse from it (the cell's control would lose the hint at once).
        if (Params.ExStyle & WS_EX_TRANSPARENT)
            FWidget->setWindowFlag(Qt::WindowTransparentForInput);
        // Registered so presses and focus changes outside it send CM_CANCELMODE.
        if (TPopupWatcher* pw = PopupWatcher())
            pw->Popups.push_back(this);
        return;
    }
    // With a parent widget this is an ordinary child; otherwise it is a top-level window.
    FWidget = new TVclWidget(this, parentWidget, parentWidget ? Qt::Widget : Qt::Window);
}

void TWinControl::ApplyWindowStyle()
{
    if (!FWidget)
        return;
    FWidget->setEnabled(FEnabled);
    // crDefault leaves the widget's cursor unset.
    if (FCursor != crDefault)
        FWidget->setCursor(CursorFor(FCursor));
}

void TWinControl::DestroyWnd() { DestroyWindowHandle(); }

void TWinControl::DestroyWindowHandle()
{
    if (!FWidget)
        return;
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c))
            w->DestroyHandle();
    // Children's handles go first, then the focus record if it names this window, then the
    // watcher's entry.
    if (GetFocus() == FHandleObj.get())
        NoteFocusWindow(nullptr);
    if (TPopupWatcher* pw = PopupWatcher()) {
        auto it = std::find(pw->Popups.begin(), pw->Popups.end(), this);
        if (it != pw->Popups.end())
            pw->Popups.erase(it);
    }
    // The handle is destroyed before the widget is detached, so nothing can reach the control
    // through a half-torn window.
    FHandleObj.reset();
    TVclWidget* w = FWidget;
    FWidget = nullptr;
    // Clearing FControl first keeps ~TVclWidget and event() away from the control. deleteLater
    // frees the widget from the event loop, not under a handler that may be running on it.
    // setParent(nullptr) takes it out of its parent at once.
    w->FControl = nullptr;
    w->hide();
    w->deleteLater();
    w->setParent(nullptr);
}

void TWinControl::DestroyHandle()
{
    if (!FWidget)
        return;
    // csDestroyingHandle marks the teardown for handlers that run during it.
    ControlState << csDestroyingHandle;
    DestroyWnd();
    ControlState >> csDestroyingHandle;
}

void TWinControl::RecreateWnd()
{
    if (!FWidget)
        return;
    // Re-creating the window re-applies its style to the existing widget.
    ControlState << csRecreating;
    ApplyWindowStyle();
    UpdateNonClient();
    UpdateWidgetBounds();
    Invalidate();
    ControlState >> csRecreating;
}

void TWinControl::SetParentWindow(HWND w)
{
    FParentWindow = w;
    // Only a top-level control moves into the new parent window at once. Otherwise the window is
    // stored for the next CreateParams.
    if (FWidget && !FParent && w && IsWindow(w)) {
        FWidget->setParent(w->Widget());
        FWidget->setVisible(FVisible);
    }
}

void TWinControl::ReadNonClient()
{
    // The frame's margins as WM_NCCALCSIZE leaves them.
    TRect wr(0, 0, FWidget ? FWidget->width() : FWidth, FWidget ? FWidget->height() : FHeight);
    // The WM_NCCALCSIZE handler shrinks cr, and the margins are what it took from each side.
    // Example: a 100×50 window whose handler insets 2 everywhere gives FNonClient (2,2,2,2).
    // Without a handler, the margins are zero.
    TRect cr = wr;
    TMessage m{WM_NCCALCSIZE, 0, LPARAM(&cr), 0};
    WndProc(m);
    FNonClient = TRect(cr.Left - wr.Left, cr.Top - wr.Top, wr.Right - cr.Right, wr.Bottom - cr.Bottom);
}

void TWinControl::UpdateNonClient()
{
    ReadNonClient();
}

void TWinControl::UpdateWidgetBounds()
{
    if (!FWidget)
        return;
    FWidget->FInSetBounds = true;
    // The control's position is in the parent's client coordinates, but the widget sits in the
    // parent's widget, so the parent's frame margins are added. A top-level window's width and
    // height are kept at 1 or more.
    if (FParent)
        FWidget->setGeometry(FLeft + FParent->FNonClient.Left, FTop + FParent->FNonClient.Top, FWidth, FHeight);
    else
        FWidget->setGeometry(FLeft, FTop, std::max(1, FWidth), std::max(1, FHeight));
    FWidget->FInSetBounds = false;
}

void TWinControl::ChangeScale(int M, int D)
{
    if (M == D || D == 0)
        return;
    // Children are scaled with alignment held off. The guard re-enables it even on an exception,
    // and that realigns once at the end. The loop runs over a copy of the child list.
    DisableAlign();
    auto enable = Finally([this] { EnableAlign(); });
    TControl::ChangeScale(M, D);
    for (TControl* c : std::vector<TControl*>(FControls))
        c->ChangeScale(M, D);
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // Constraints come first. With a widget, its geometry and then the margins are updated at
    // once.
    ConstrainSize(AWidth, AHeight);
    const bool resized = AWidth != FWidth || AHeight != FHeight;
    if (ALeft == FLeft && ATop == FTop && !resized)
        return;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = std::max(0, AWidth);
    FHeight = std::max(0, AHeight);
    UpdateAnchorRules();
    if (FWidget) {
        UpdateWidgetBounds();
        ReadNonClient();
    }
    // Without a widget, WM_SIZE is sent from here; with one, the Qt Resize event sends it.
    if (resized) {
        if (!FWidget) {
            const TRect cr = ClientRect();
            Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(cr.Width()), WORD(cr.Height())));
        }
        // With a widget Qt reports the resize itself; realign now so children follow at once.
        Realign();
    }
    // The parent then lays out again, which may move this control once more.
    RequestAlign();
}

TRect TWinControl::ClientRect()
{
    // The bounds minus the frame margins, never negative. Example: 100×50 with 2-pixel margins
    // gives 96×46.
    const int w = FWidth - FNonClient.Left - FNonClient.Right;
    const int h = FHeight - FNonClient.Top - FNonClient.Bottom;
    return TRect(0, 0, std::max(0, w), std::max(0, h));
}

TPoint TWinControl::ClientOrigin()
{
    // A visible widget asks Qt for the global position of its client corner. Otherwise the origin
    // is built from the parent's origin, this control's position, and its margins.
    if (FWidget && FWidget->isVisible()) {
        const QPoint p = FWidget->mapToGlobal(QPoint(FNonClient.Left, FNonClient.Top));
        return TPoint(p.x(), p.y());
    }
    TPoint o = FParent ? FParent->ClientOrigin() : TPoint(0, 0);
    return TPoint(o.X + FLeft + FNonClient.Left, o.Y + FTop + FNonClient.Top);
}

void TWinControl::SetEnabled(bool v)
{
    TControl::SetEnabled(v);
    if (!FWidget)
        return;
    QWidget* window = FWidget->window();
    // The widget holding the keyboard is noted before disabling, since Qt moves the focus away
    // inside setEnabled.
    QWidget* had = v ? nullptr : window->focusWidget();
    {
        // A counter, not a flag, so nested SetEnabled calls stay covered. Focus moves Qt makes in
        // here do not count as the user's.
        ++gEnabling;
        auto done = Finally([] { --gEnabling; });
        FWidget->setEnabled(v);
    }
    // After disabling, a record is made only if the keyboard was inside this control; it replaces
    // any record for the same window. Example: an edit in a panel has focus, the panel is
    // disabled, and Qt moves focus to a button, giving {window, edit, button}.
    if (!v) {
        if (!Inside(had, FWidget))
            return;
        if (TKeyboardTaken* taken = KeyboardTakenIn(window))
            *taken = {window, had, window->focusWidget()};
        else
            gKeyboardTaken.push_back({window, had, window->focusWidget()});
        return;
    }
    // On enabling, only a record whose widget lies inside this control counts.
    TKeyboardTaken* taken = KeyboardTakenIn(window);
    if (!taken || !Inside(taken->Had, FWidget))
        return;
    QWidget* back = taken->Had;
    // still under another disabled control: its enabling gives it back
    if (!back->isEnabled())
        return;
    // If the user has moved the focus elsewhere, or the widget is hidden, the record is dropped
    // and the focus stays where it is.
    QWidget* now = window->focusWidget();
    const bool untouched = !now || now == window || now == taken->PutAt;
    std::erase_if(gKeyboardTaken, [&](const TKeyboardTaken& t) { return &t == taken; });
    if (!untouched || !back->isVisible())
        return;
    // Going through the control's SetFocus lets its form track the change. A widget that is not a
    // control's own goes to Qt directly.
    if (TWinControl* c = FindControl(TVclWidget::WindowOfWidget(back)); c && c->Widget() == back && c->CanFocus())
        c->SetFocus();
    else
        back->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Showing() const
{
    // Qt's isVisible includes the ancestors being shown. A control without a widget never shows.
    if (FWidget)
        return FWidget->isVisible();
    return false;
}

// RDW_FRAME has the frame redrawn with the client area.
void TWinControl::Invalidate()
{
    // The frame is repainted with the client area: frames show focus and state.
    if (FWidget)
        RedrawWindow(FHandleObj.get(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

void TWinControl::Update()
{
    // Sends the top-level window's pending update requests now, so queued paints happen before
    // this returns.
    if (FWidget && FWidget->window())
        QCoreApplication::sendPostedEvents(FWidget->window(), QEvent::UpdateRequest);
}

void TWinControl::Repaint()
{
    // Paints the widget at once, not through the queue.
    if (FWidget)
        FWidget->repaint();
}

void TWinControl::PaintTo(TCanvas* Canvas, int X, int Y)
{
    HDC dc = Canvas->Handle();
    // The guard restores the context's state when PaintTo returns. The origin moves to X,Y and
    // drawing is clipped to the bounds for the frame.
    const TSaveDCGuard saved(dc);
    OffsetViewportOrgEx(dc, X, Y, nullptr);
    IntersectClipRect(dc, 0, 0, FWidth, FHeight);
    if (FNonClient.Left || FNonClient.Top || FNonClient.Right || FNonClient.Bottom)
        Perform(WM_NCPAINT, 0, LPARAM(dc));
    // The origin then moves into the client area, clipped to it, for the background and WM_PAINT,
    // which also paints graphic children. Window children are painted after at their Left and Top,
    // relative to this client origin, because each nested call adds to the current offset.
    OffsetViewportOrgEx(dc, FNonClient.Left, FNonClient.Top, nullptr);
    const TRect cr = ClientRect();
    IntersectClipRect(dc, 0, 0, cr.Width(), cr.Height());
    PaintHandler(dc);
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c); w && w->Visible())
            w->PaintTo(Canvas, w->Left(), w->Top());
}

void TWinControl::PaintHandler(HDC DC)
{
    // Background first, then content, both with the same context.
    Perform(WM_ERASEBKGND, WPARAM(DC), 0);
    Perform(WM_PAINT, WPARAM(DC), 0);
}

void TWinControl::WMEraseBkgnd(TMessage& M)
{
    HDC dc = reinterpret_cast<HDC>(M.WParam);
    // The client area is filled with the control's color unless csOpaque is set. Result 1 reports
    // the background as erased either way.
    if (dc && !ControlStyle.Contains(csOpaque))
        FillRect(dc, ClientRect(), CreateSolidBrush(ColorToRGB(FColor)));
    M.Result = 1;
}

void TWinControl::WMPaint(TMessage& M)
{
    HDC dc = reinterpret_cast<HDC>(M.WParam);
    // A WM_PAINT without a context repaints the widget, which comes back through Paint with one.
    if (!dc) {
        Repaint();
        return;
    }
    PaintWindow(dc);
    PaintControls(dc, nullptr);
}

void TWinControl::PaintWindow(HDC) {}

void TWinControl::PaintControls(HDC DC, TControl* First)
{
    // Painting starts at First, or at the first child when First is null, and goes in list order,
    // so later children draw over earlier ones. If First is not a child, nothing is painted.
    bool started = First == nullptr;
    for (TControl* c : FControls) {
        if (!started) {
            started = c == First;
            if (!started)
                continue;
        }
        // Only visible graphic children with a positive size are painted here; window children
        // paint their own widgets.
        auto* g = dynamic_cast<TGraphicControl*>(c);
        if (!g || !g->Visible() || g->Width() <= 0 || g->Height() <= 0)
            continue;
        // Each child gets the origin at its own corner and a clip to its size, and the guard
        // restores both before the next child.
        const TSaveDCGuard saved(DC);
        OffsetViewportOrgEx(DC, g->Left(), g->Top(), nullptr);
        IntersectClipRect(DC, 0, 0, g->Width(), g->Height());
        g->Perform(WM_PAINT, WPARAM(DC), 0);
    }
}

void TWinControl::WMSize(TMessage&)
{
    // Children are placed before OnResize runs, so the handler sees the final layout.
    Realign();
    Resize();
}

void TWinControl::InsertControl(TControl* AControl)
{
    AControl->FParent = this;
    FControls.push_back(AControl);
    // A window child is also added at the end of the tab order. If this control has a widget, the
    // child's widget is moved into it, or made there if the child had none.
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
        FTabList.push_back(w);
        if (FWidget) {
            if (w->FWidget) {
                w->FWidget->setParent(FWidget);
                w->UpdateWidgetBounds();
                w->FWidget->setVisible(w->FVisible);
            } else {
                w->CreateHandle();
            }
        }
    }
    // A child following the parent's font or color takes it now. OnChange is detached during the
    // copy so ParentFont stays set.
    if (AControl->FParentFont) {
        AControl->FFont->OnChange = nullptr;
        AControl->FFont->Assign(FFont.get());
        AControl->FFont->OnChange = TNotifyEvent(AControl, &TControl::FontChanged);
    }
    if (AControl->FParentColor)
        AControl->FColor = FColor;
    // Anchor distances are measured against the new parent, and an aligned child triggers a
    // layout.
    AControl->UpdateAnchorRules();
    if (AControl->FAlign != alNone)
        Realign();
    AControl->Invalidate();
}

void TWinControl::RemoveControl(TControl* AControl)
{
    // The child's area is invalidated first, while it still has this parent.
    AControl->Invalidate();
    auto it = std::find(FControls.begin(), FControls.end(), AControl);
    if (it != FControls.end())
        FControls.erase(it);
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
        auto t = std::find(FTabList.begin(), FTabList.end(), w);
        if (t != FTabList.end())
            FTabList.erase(t);
        // If the form's active or focused control is the child or lies inside it, the pointer is
        // cleared.
        if (auto* f = ::GetParentForm(this, false)) {
            if (f->FActiveControl && (f->FActiveControl == w || w->ContainsControl(f->FActiveControl)))
                f->FActiveControl = nullptr;
            if (f->FFocusedControl && (f->FFocusedControl == w || w->ContainsControl(f->FFocusedControl)))
                f->FFocusedControl = nullptr;
        }
        // The widget is hidden and detached before its handle goes, so the child leaves the screen
        // at once.
        if (w->FWidget) {
            w->FWidget->hide();
            w->FWidget->setParent(nullptr);
            w->DestroyHandle();
        }
    }
    // FParent is cleared last, after everything above that still used it.
    if (gCaptureControl == AControl)
        gCaptureControl = nullptr;
    AControl->FParent = nullptr;
    if (AControl->FAlign != alNone)
        Realign();
}

bool TWinControl::ContainsControl(TControl* Control) const
{
    // Walks up the Parent chain; a control counts as containing itself.
    while (Control && Control != this)
        Control = Control->Parent();
    return Control == this;
}

TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls)
{
    // Children are tried from the back of the list, so the topmost one wins.
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
        TControl* c = *it;
        if (!AllowWinControls && dynamic_cast<TWinControl*>(c))
            continue;
        if (!c->Visible() || (!AllowDisabled && !c->Enabled()))
            continue;
        if (PtInRect(c->BoundsRect(), Pos)) {
            // The hit test gets the point in the child's own coordinates. Example: a child at
            // (10,10) and a point at (15,12) give (5,2).
            const TPoint local(Pos.X - c->Left(), Pos.Y - c->Top());
            if (c->Perform(CM_HITTEST, 0, MAKELPARAM(WORD(local.X), WORD(local.Y))) != 0)
                return c;
        }
    }
    return nullptr;
}

void TWinControl::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    // Only children whose owner is Root are reported, as streaming needs.
    for (TControl* c : FControls)
        if (c->Owner() == Root)
            Proc(c);
}

void TWinControl::Loaded()
{
    TControl::Loaded();
    // Alignment waited for the end of loading; children loaded before us are placed now.
    Realign();
    for (TControl* c : FControls)
        c->UpdateAnchorRules();
}

void TWinControl::EnableAlign()
{
    // This is paired with DisableAlign, and the layout runs only when the last pairing ends.
    if (--FAlignLevel == 0)
        Realign();
}

void TWinControl::Realign()
{
    // Skipped while alignment is held off, already running, loading, or destroying.
    // AdjustClientRect lets a subclass shrink the area first.
    if (FAlignLevel > 0 || ControlState.Contains(csAligning) || FComponentState.Contains(csLoading)
        || FComponentState.Contains(csDestroying))
        return;
    ControlState << csAligning;
    TRect r = ClientRect();
    AdjustClientRect(r);
    AlignControls(nullptr, r);
    ControlState >> csAligning;
}

void TWinControl::AlignControls(TControl*, TRect& Rect)
{
    // Anchors first (controls without alignment), then alTop, alBottom, alLeft, alRight, alClient.
    const TRect cr = ClientRect();
    // The anchor pass handles only visible controls without alignment whose parent size has been
    // recorded. The first parameter is not used.
    for (TControl* c : FControls) {
        if (c->FAlign != alNone || !c->FVisible)
            continue;
        const TAnchors a = c->FAnchors;
        if (c->FOriginalParentSize.X == 0 && c->FOriginalParentSize.Y == 0)
            continue;
        int l = c->FLeft, t = c->FTop, w = c->FWidth, h = c->FHeight;
        // Example: rules.X = 290, Left = 10, and the parent client width grows to 500. With akLeft
        // and akRight the width becomes 500 − 290 − 10 = 200; with akRight alone, Left becomes 500
        // − 290 − width.
        if (a.Contains(akRight)) {
            if (a.Contains(akLeft))
                w = cr.Width() - c->FAnchorRules.X - l;
            else
                l = cr.Width() - c->FAnchorRules.X - w;
        }
        if (a.Contains(akBottom)) {
            if (a.Contains(akTop))
                h = cr.Height() - c->FAnchorRules.Y - t;
            else
                t = cr.Height() - c->FAnchorRules.Y - h;
        }
        if (l != c->FLeft || t != c->FTop || w != c->FWidth || h != c->FHeight) {
            // SetBounds remeasures the distances through UpdateAnchorRules. Restoring them keeps a
            // size clamped by constraints from shifting the kept distance.
            const TPoint rules = c->FAnchorRules;
            c->SetBounds(l, t, w, h);
            c->FAnchorRules = rules;
        }
    }
    // Bottom-aligned controls stack from the edge inward in the order they stand on the form:
    // the lowest one keeps the very bottom, whatever order they were made in.
    std::vector<TControl*> bottomFirst = FControls;
    // A stable sort on Top, descending. Example: bottom panels at Top 250 and Top 200 place the
    // 250 one first, at the very edge, and equal Tops keep list order.
    std::stable_sort(bottomFirst.begin(), bottomFirst.end(),
                     [](const TControl* a, const TControl* b) { return a->FTop > b->FTop; });
    // Each alignment pass takes its strip from Rect and shrinks Rect for the next.
    for (TAlign al : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* c : al == alBottom ? bottomFirst : FControls) {
            if (c->FAlign != al || !c->FVisible)
                continue;
            switch (al) {
            case alTop:
                c->SetBounds(Rect.Left, Rect.Top, Rect.Width(), c->FHeight);
                Rect.Top += c->FHeight;
                break;
            case alBottom:
                c->SetBounds(Rect.Left, Rect.Bottom - c->FHeight, Rect.Width(), c->FHeight);
                Rect.Bottom -= c->FHeight;
                break;
            case alLeft:
                c->SetBounds(Rect.Left, Rect.Top, c->FWidth, Rect.Height());
                Rect.Left += c->FWidth;
                break;
            case alRight:
                c->SetBounds(Rect.Right - c->FWidth, Rect.Top, c->FWidth, Rect.Height());
                Rect.Right -= c->FWidth;
                break;
            // Every alClient control gets the whole remaining rectangle, never less than zero in
            // size.
            case alClient:
                c->SetBounds(Rect.Left, Rect.Top, std::max(0, Rect.Width()), std::max(0, Rect.Height()));
                break;
            default:
                break;
            }
        }
    }
}

int TWinControl::TabOrder() const
{
    if (!FParent)
        return -1;
    const auto& v = FParent->FTabList;
    auto it = std::find(v.begin(), v.end(), this);
    // The index in the parent's tab list, or -1 without a parent.
    return it == v.end() ? -1 : int(it - v.begin());
}

void TWinControl::SetTabOrder(int v)
{
    if (!FParent)
        return;
    auto& list = FParent->FTabList;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end())
        return;
    list.erase(it);
    // The index is clamped after the control is removed. Example: three entries, set to 10: after
    // the removal there are two, 10 clamps to 2, and the control goes last.
    v = std::clamp(v, 0, int(list.size()));
    list.insert(list.begin() + v, this);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List)
{
    // Depth first: each control, then its own descendants, before the next sibling.
    for (TWinControl* c : FTabList) {
        List.push_back(c);
        c->GetTabOrderList(List);
    }
}

bool TWinControl::CanFocus() const
{
    // This control and every ancestor must be visible and enabled. Whether a handle exists is not
    // checked.
    const TControl* c = this;
    while (c) {
        if (!c->Visible() || !c->Enabled())
            return false;
        if (!c->Parent())
            break;
        c = c->Parent();
    }
    return true;
}

// Focused compares with the focus this code recorded through NoteFocusWindow; HasToolkitFocus asks
// Qt.
bool TWinControl::Focused() const { return FHandleObj && GetFocus() == FHandleObj.get(); }
bool TWinControl::HasToolkitFocus() const { return FWidget && FWidget->hasFocus(); }

void TWinControl::SetFocus()
{
    // Inside a form, the form decides and moves the focus; otherwise Qt's focus is set directly.
    if (TCustomForm* f = ::GetParentForm(this, false); f && f != this) {
        f->FocusControl(this);
        return;
    }
    if (FWidget)
        FWidget->setFocus(Qt::OtherFocusReason);
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent)
{
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty())
        return nullptr;
    // If CurControl is not in the list, the start is placed so the first step lands on the first
    // entry going forward, or on the last going back. Example: four entries going forward start at
    // 3, and the first step reaches 0.
    int start = -1;
    for (int i = 0; i < int(list.size()); ++i)
        if (list[size_t(i)] == CurControl)
            start = i;
    if (start < 0)
        start = GoForward ? int(list.size()) - 1 : 0;
    int i = start;
    const int n = int(list.size());
    // At most one full circle. CheckParent limits the result to direct children; CheckTabStop
    // limits it to tab stops.
    for (int step = 0; step < n; ++step) {
        i = GoForward ? (i + 1) % n : (i - 1 + n) % n;
        TWinControl* c = list[size_t(i)];
        if (c == CurControl && step > 0)
            break;
        if ((!CheckTabStop || c->FTabStop) && (!CheckParent || c->FParent == this) && c->CanFocus())
            return c;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop)
{
    // A tab-stop search looks at every descendant; a search without tab stops looks at direct
    // children only.
    if (TWinControl* c = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop))
        c->SetFocus();
}

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

void TWinControl::WMSetFocus(TMessage&)
{
    // The form learns which control now holds the focus.
    if (TCustomForm* f = ::GetParentForm(this, false); f && f != this)
        f->SetFocusedControl(this);
}

void TWinControl::WMKillFocus(TMessage&) {}

void TWinControl::WMSetCursor(TMessage& M)
{
    // A screen-wide cursor other than crDefault wins over the control's own.
    TCursor c = Screen ? Screen->Cursor() : TCursor(crDefault);
    if (c == crDefault)
        c = FCursor;
    ShowWindowCursor(c);
    M.Result = 1;
}

void TWinControl::ShowWindowCursor(TCursor c)
{
    if (FWidget)
        FWidget->setCursor(CursorFor(c));
}

// ---- keyboard ----

namespace {
// Alt pressed with no other key since: letting it go takes the keyboard to the menu bar.
bool gAltAlone = false;

// A context menu asked for from the keyboard carries no point (-1, -1): the control that
// shows it places it itself.
void RequestKeyboardContextMenu(TWinControl* Control)
{
    // GET_X_LPARAM and GET_Y_LPARAM read the 0xFFFF words back as -1.
    Control->Perform(WM_CONTEXTMENU, WPARAM(Control->HandleIfAllocated()), MAKELPARAM(0xFFFF, 0xFFFF));
}
}

void TWinControl::HandleKeyPress(Word Key, QChar Ch, TShiftState Shift, bool AutoRepeat)
{
    // Every press that is not an auto-repeat decides anew whether Alt stands alone, so any other
    // key pressed after Alt clears it.
    if (Key != 0 && !AutoRepeat)
        gAltAlone = Key == VK_MENU;
    // Modifiers are recorded before any message, so handlers reading the key state see this key's
    // modifiers.
    SetKeyStateForInput(VK_SHIFT, Shift.Contains(ssShift));
    SetKeyStateForInput(VK_CONTROL, Shift.Contains(ssCtrl));
    SetKeyStateForInput(VK_MENU, Shift.Contains(ssAlt));
    // The key data carries the Alt bit that KeyDataToShiftState reads and the repeat bit for
    // auto-repeated keys.
    LPARAM keyData = 1;
    if (Shift.Contains(ssAlt))
        keyData |= 0x20000000;
    if (AutoRepeat)
        keyData |= 0x40000000;
    // A handler may destroy the widget; after each step, having had a widget but no longer having
    // one ends the sequence.
    QPointer<QWidget> alive(FWidget);
    const bool hadWidget = FWidget != nullptr;
    if (Key != 0) {
        SetKeyStateForInput(Key, true);
        // A nonzero CN_KEYDOWN means the menu, form, or a container took the key, and neither
        // WM_KEYDOWN nor a character follows.
        if (Perform(CN_KEYDOWN, Key, keyData) != 0)
            return;
        if (hadWidget && !alive)
            return;
        // Alt without Ctrl gives the system variants; Ctrl+Alt goes as a plain key message.
        const bool sys = Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl);
        TMessage m{UINT(sys ? WM_SYSKEYDOWN : WM_KEYDOWN), Key, keyData, 0};
        WndProc(m);
        if (m.WParam == 0)
            return;   // the key was cleared: no character follows
        if (hadWidget && !alive)
            return;
        // Shift+F10 left to the default handling asks for the context menu, as the mouse's
        // right button does, at no point: the control places it itself.
        if (Key == VK_F10 && Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) {
            RequestKeyboardContextMenu(this);
            return;
        }
    }
    // A character goes out even when there was no virtual key, so text from keys without a code
    // still arrives.
    if (!Ch.isNull()) {
        // A nonzero CN_CHAR means a dialog char or accelerator took it, and no WM_CHAR follows.
        if (Perform(CN_CHAR, Ch.unicode(), keyData) != 0)
            return;
        Perform(Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl) ? WM_SYSCHAR : WM_CHAR, Ch.unicode(), keyData);
    }
}

void TWinControl::HandleKeyRelease(Word Key, TShiftState Shift)
{
    // The released key is marked up before any message.
    SetKeyStateForInput(Key, false);
    LPARAM keyData = LPARAM(0xC0000001);
    if (Shift.Contains(ssAlt))
        keyData |= 0x20000000;
    QPointer<QWidget> alive(FWidget);
    const bool hadWidget = FWidget != nullptr;
    if (Key != 0) {
        TMessage m{UINT(Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl) ? WM_SYSKEYUP : WM_KEYUP), Key, keyData, 0};
        // m.WParam reads 0 afterwards if a KeyUp handler cleared the key.
        WndProc(m);
        // The menu key asks for the context menu once let go, unless the control took it.
        if (Key == VK_APPS && m.WParam != 0 && !(hadWidget && !alive) && !QApplication::activePopupWidget())
            RequestKeyboardContextMenu(this);
    }
    // (a hot key the menu bar took meanwhile has a menu open already)
    if (Key == VK_MENU && gAltAlone && alive && !QApplication::activePopupWidget()) {
        // Alt let go with no other key since and no popup open takes the keyboard to the form's
        // menu bar. The flag is cleared first, so the next Alt starts fresh.
        gAltAlone = false;
        if (TCustomForm* f = ::GetParentForm(this))
            f->EnterMenuBar();
    }
    // The released key counts as up whatever the modifiers say.
    SetKeyStateForInput(VK_SHIFT, Shift.Contains(ssShift) && Key != VK_SHIFT);
    SetKeyStateForInput(VK_CONTROL, Shift.Contains(ssCtrl) && Key != VK_CONTROL);
    SetKeyStateForInput(VK_MENU, Shift.Contains(ssAlt) && Key != VK_MENU);
}

void TWinControl::CNKeyDown(TMessage& M)
{
    // Starts as consumed; only reaching the end sets 0 and lets WM_KEYDOWN follow. The order is:
    // menu keys, F10, Ctrl+Tab, containers, then dialog keys. F10 with no Shift, Ctrl or Alt
    // enters the menu bar, and if the form has none to enter, the key carries on.
    M.Result = 1;
    if (IsMenuKey(this, M))
        return;
    const Word key = Word(M.WParam);
    // F10 alone takes the keyboard to the window's menu bar
    if (key == VK_F10 && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 && (M.LParam & 0x20000000) == 0)
        if (TCustomForm* f = ::GetParentForm(this); f && f->EnterMenuBar())
            return;
    // Ctrl+Tab and Ctrl+Shift+Tab take the keyboard out of a control that keeps Tab for itself,
    // to the next or previous control of the form, before a parent (a page control) takes them.
    if (key == VK_TAB && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0 &&
        (Perform(CM_WANTSPECIALKEY, key, 0) != 0 || (Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB) != 0))
        if (TCustomForm* f = ::GetParentForm(this)) {
            // (from the control the form names: a grid for its cell editor)
            TWinControl* from = f->ActiveControl() && f->ActiveControl()->ContainsControl(this) ? f->ActiveControl() : this;
            // Only a control that keeps Tab for itself gets here. Without Shift the next control
            // is chosen, with Shift the previous one, starting from the form's active control if
            // it contains this one.
            f->SelectNext(from, GetKeyState(VK_SHIFT) >= 0, true);
            return;
        }
    // CM_CHILDKEY climbs through the containers, innermost first, until one returns nonzero.
    if (Perform(CM_CHILDKEY, key, LPARAM(this)) != 0)
        return;
    // The key the control must claim for each special key. Example: VK_RETURN in a control whose
    // dialog code lacks DLGC_WANTALLKEYS goes to the form as CM_DIALOGKEY, and if the form takes
    // it, it goes no further.
    LRESULT mask = 0;
    switch (key) {
    case VK_TAB: mask = DLGC_WANTTAB; break;
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: mask = DLGC_WANTARROWS; break;
    case VK_RETURN: case VK_ESCAPE: case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
    default: break;
    }
    if (mask != 0 && Perform(CM_WANTSPECIALKEY, key, 0) == 0 && (Perform(WM_GETDLGCODE, 0, 0) & mask) == 0) {
        if (TCustomForm* f = ::GetParentForm(this); f && f->Perform(CM_DIALOGKEY, key, M.LParam) != 0)
            return;
    }
    M.Result = 0;
}

void TWinControl::CNChar(TMessage& M)
{
    // Result 1 drops the character before WM_CHAR.
    M.Result = 0;
    if (M.WParam == 9 || M.WParam == 13 || M.WParam == 27) {
        // Characters of keys the control did not want went to the form as dialog keys.
        const Word key = M.WParam == 9 ? VK_TAB : M.WParam == 13 ? VK_RETURN : VK_ESCAPE;
        // Tab, Enter and Escape characters are dropped unless the control wants the key or
        // characters; their key has already been offered to the form in CNKeyDown.
        const LRESULT mask = key == VK_TAB ? DLGC_WANTTAB : DLGC_WANTALLKEYS;
        if (Perform(CM_WANTSPECIALKEY, key, 0) == 0 && (Perform(WM_GETDLGCODE, 0, 0) & (mask | DLGC_WANTCHARS)) == 0)
            M.Result = 1;
        return;
    }
    // Accelerators: a character with Alt, or a plain one on a button-like control that takes
    // no characters, is offered to the form's controls first.
    if (M.WParam < 32)
        return;
    // Other control characters below 32 pass untouched. A plain character is offered only when the
    // control takes no characters and reports itself as a button, radio button or static.
    const bool alt = (M.LParam & 0x20000000) != 0;
    if (!alt) {
        const LRESULT code = Perform(WM_GETDLGCODE, 0, 0);
        if ((code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) != 0 || (code & (DLGC_BUTTON | DLGC_RADIOBUTTON | DLGC_STATIC)) == 0)
            return;
    }
    // The form's controls get it first as CM_DIALOGCHAR; with Alt, a menu-bar hot key is tried
    // next.
    if (TCustomForm* f = ::GetParentForm(this); f && f->Perform(CM_DIALOGCHAR, M.WParam, M.LParam) != 0)
        M.Result = 1;
    else if (f && alt && f->OpenMenuByHotkey(QChar(char16_t(M.WParam))))
        M.Result = 1;
}

// A form that previews keys sees the key first; a key it clears goes no further.
bool TWinControl::DoKeyEvent(TMessage& M, void (TWinControl::*Handler)(Word&, TShiftState))
{
    // The handler may change or clear the key, and M.WParam is updated either way, so
    // HandleKeyPress sees a cleared key as 0. A key cleared by the previewing form never reaches
    // this control.
    const TShiftState shift = KeyDataToShiftState(int32_t(M.LParam));
    Word k = Word(M.WParam);
    if (TCustomForm* f = ::GetParentForm(this); f && f != this && f->KeyPreview) {
        (f->*Handler)(k, shift);
        M.WParam = k;
        if (k == 0)
            return true;
    }
    (this->*Handler)(k, shift);
    M.WParam = k;
    return k == 0;
}

bool TWinControl::DoKeyDown(TMessage& M) { return DoKeyEvent(M, &TWinControl::KeyDown); }

bool TWinControl::DoKeyPress(TMessage& M)
{
    // The same as DoKeyEvent, for characters: a null character means cleared.
    if (TCustomForm* f = ::GetParentForm(this); f && f != this && f->KeyPreview) {
        QChar c(char16_t(M.WParam));
        f->KeyPress(c);
        M.WParam = c.unicode();
        if (c.isNull())
            return true;
    }
    QChar c(char16_t(M.WParam));
    KeyPress(c);
    M.WParam = c.unicode();
    return c.isNull();
}

bool TWinControl::DoKeyUp(TMessage& M) { return DoKeyEvent(M, &TWinControl::KeyUp); }

void TWinControl::KeyDown(Word& Key, TShiftState Shift)
{
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyPress(QChar& Key)
{
    if (OnKeyPress)
        OnKeyPress(this, Key);
}

void TWinControl::KeyUp(Word& Key, TShiftState Shift)
{
    if (OnKeyUp)
        OnKeyUp(this, Key, Shift);
}

void TWinControl::WMKeyDown(TMessage& M) { DoKeyDown(M); }
void TWinControl::WMKeyUp(TMessage& M) { DoKeyUp(M); }
void TWinControl::WMChar(TMessage& M) { DoKeyPress(M); }

// Dialog keys and characters are offered to every shown, enabled child until one takes them.
// Characters go to graphic controls too (a label's accelerator focuses its control).
static void OfferToChildren(const std::vector<TControl*>& Controls, UINT Msg, TMessage& M)
{
    // Children are asked in list order, and the first nonzero answer stops the offer. Result holds
    // the last answer, 0 if none took it.
    for (TControl* c : Controls) {
        if (Msg == CM_DIALOGCHAR && c->Visible() && c->Enabled() && !dynamic_cast<TWinControl*>(c)) {
            M.Result = c->Perform(Msg, M.WParam, M.LParam);
            if (M.Result != 0)
                return;
            continue;
        }
        if (auto* w = dynamic_cast<TWinControl*>(c); w && w->Visible() && w->Enabled()) {
            M.Result = w->Perform(Msg, M.WParam, M.LParam);
            if (M.Result != 0)
                return;
        }
    }
}

void TWinControl::CMDialogKey(TMessage& M) { OfferToChildren(FControls, CM_DIALOGKEY, M); }
void TWinControl::CMDialogChar(TMessage& M) { OfferToChildren(FControls, CM_DIALOGCHAR, M); }

void TWinControl::CMFocusChanged(TMessage& M)
{
    // Every window descendant hears of the change, recursively.
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c))
            w->Perform(CM_FOCUSCHANGED, M.WParam, M.LParam);
}

void TWinControl::CMShowingChanged(TMessage&)
{
    // A child's widget follows FVisible; a form's showing is left to the form.
    if (FParent) {
        if (FWidget)
            FWidget->setVisible(FVisible);
        return;
    }
    // A top-level control that is not a form (a popup) shows and hides its own window.
    if (dynamic_cast<TCustomForm*>(this))
        return;
    // A top-level non-form gets its handle on first show, and its bounds are applied before the
    // widget appears.
    if (FVisible) {
        HandleNeeded();
        UpdateWidgetBounds();
        FWidget->show();
    } else if (FWidget) {
        FWidget->hide();
    }
}

void TWinControl::WndProc(TMessage& M)
{
    // Mouse messages for a graphic child (captured, or under the pointer) go to it.
    if ((M.Msg >= WM_MOUSEFIRST && M.Msg <= WM_MOUSELAST && M.Msg != WM_MOUSEWHEEL && M.Msg != WM_MOUSEHWHEEL)) {
        // Captured, a graphic child of this window gets every mouse message, even outside its
        // bounds. With no capture, or capture on this window, the enabled child under the point
        // gets it. The wheel is excluded.
        TControl* target = nullptr;
        if (gCaptureControl && gCaptureControl->Parent() == this && dynamic_cast<TGraphicControl*>(gCaptureControl))
            target = gCaptureControl;
        else if (!gCaptureControl || gCaptureControl == this)
            target = ControlAtPos(TWMMouse{M}.Pos(), false);
        if (target) {
            const TPoint p = TWMMouse{M}.Pos();
            // The point is moved into the child's coordinates. Example: a press at (30,40) over a
            // label at (20,30) reaches the label as (10,10).
            M.Result = target->Perform(M.Msg, M.WParam, MAKELPARAM(WORD(p.X - target->Left()), WORD(p.Y - target->Top())));
            return;
        }
    }
    TControl::WndProc(M);
}

void TWinControl::Dispatch(TMessage& M)
{
    switch (M.Msg) {
    case WM_PAINT: WMPaint(M); return;
    case WM_ERASEBKGND: WMEraseBkgnd(M); return;
    case WM_NCPAINT: WMNCPaint(M); return;
    case WM_NCCALCSIZE: WMNCCalcSize(M); return;
    case WM_NCHITTEST: WMNCHitTest(M); return;
    case WM_SIZE: WMSize(M); return;
    case WM_MOVE: WMMove(M); return;
    case WM_SETFOCUS: WMSetFocus(M); return;
    case WM_KILLFOCUS: WMKillFocus(M); return;
    case WM_KEYDOWN: WMKeyDown(M); return;
    case WM_KEYUP: WMKeyUp(M); return;
    case WM_CHAR: WMChar(M); return;
    case WM_SYSKEYDOWN: WMSysKeyDown(M); return;
    case WM_SYSKEYUP: WMSysKeyUp(M); return;
    case WM_GETDLGCODE: WMGetDlgCode(M); return;
    case WM_TIMER: WMTimer(M); return;
    case WM_SETCURSOR: WMSetCursor(M); return;
    case WM_HSCROLL: WMHScroll(M); return;
    case WM_VSCROLL: WMVScroll(M); return;
    case CN_KEYDOWN: case CN_SYSKEYDOWN: CNKeyDown(M); return;
    case CN_CHAR: case CN_SYSCHAR: CNChar(M); return;
    case CM_ENTER: CMEnter(M); return;
    case CM_EXIT: CMExit(M); return;
    case CM_DIALOGKEY: CMDialogKey(M); return;
    case CM_DIALOGCHAR: CMDialogChar(M); return;
    case CM_WANTSPECIALKEY: CMWantSpecialKey(M); return;
    case CM_CHILDKEY:
        // The focused control's key is offered to its containers, innermost first.
        CMChildKey(M);
        // Without a taker, the key goes to the parent, and so on up to the top.
        if (M.Result == 0 && FParent)
            M.Result = FParent->Perform(CM_CHILDKEY, M.WParam, M.LParam);
        return;
    case CM_FOCUSCHANGED: CMFocusChanged(M); return;
    case CM_SHOWINGCHANGED: CMShowingChanged(M); return;
    case CM_RECREATEWND: CMRecreateWnd(M); return;
    // The base repaints the parent, then the widget's visibility is brought into line.
    case CM_VISIBLECHANGED:
        TControl::Dispatch(M);
        CMShowingChanged(M);
        return;
    case CM_FONTCHANGED:
    case CM_COLORCHANGED: {
        TControl::Dispatch(M);
        // After the control's own handling, every child hears that its parent's font or color
        // changed, and those following it take it.
        const UINT child = M.Msg == CM_FONTCHANGED ? CM_PARENTFONTCHANGED : CM_PARENTCOLORCHANGED;
        for (TControl* c : FControls)
            c->Perform(child, 0, 0);
        return;
    }
    default: TControl::Dispatch(M); return;
    }
}

void TWinControl::DefaultHandler(TMessage& M)
{
    // Nothing window-specific is added; the text messages are answered by TControl.
    TControl::DefaultHandler(M);
}

// ---------------------------------------------------------------- TCustomControl, TGraphicControl

DOV_PUBLISHED(TCustomControl) {}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>())
{
    // The canvas belongs to this control and paints on whatever context each paint hands it.
    FCanvas->Control = this;
}

TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintWindow(HDC DC)
{
    // The canvas is bound to the context for the scope, takes the control's font and color, and
    // Paint draws through it.
    TCanvasPaintScope scope(FCanvas.get(), DC);
    FCanvas->Font()->Assign(FFont.get());
    FCanvas->Brush()->SetColor(FColor);
    Paint();
}

DOV_PUBLISHED(TGraphicControl) {}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), FCanvas(std::make_unique<TControlCanvas>())
{
    // The same canvas setup as TCustomControl; the context comes from the parent's PaintControls.
    FCanvas->Control = this;
}

TGraphicControl::~TGraphicControl()
{
    // Leaves the parent while the object is still a graphic control. RemoveControl clears FParent,
    // so ~TControl finds nothing left to remove.
    if (FParent)
        FParent->RemoveControl(this);
}

void TGraphicControl::Dispatch(TMessage& M)
{
    // WM_PAINT goes to the canvas painting below; everything else goes to TControl.
    if (M.Msg == WM_PAINT) {
        WMPaint(M);
        return;
    }
    TControl::Dispatch(M);
}

void TGraphicControl::WMPaint(TMessage& M)
{
    HDC dc = reinterpret_cast<HDC>(M.WParam);
    // A graphic control has no window to repaint on its own, so a WM_PAINT without a context draws
    // nothing.
    if (!dc)
        return;
    TCanvasPaintScope scope(FCanvas.get(), dc);
    FCanvas->Font()->Assign(FFont.get());
    FCanvas->Brush()->SetColor(FColor);
    Paint();
}
