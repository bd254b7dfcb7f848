// Forms, the application object and the screen.
#include "Forms.h"
#include "ComCtrls.h"
#include "Menus.h"
#include "PopupMenus.h"
#include "WaitInput.h"
#include "WindowLoss.h"
#include "platform/rtl/Guards.h"
#include "platform/winapi/CommDlg.h"

#include "platform/rtl/DataModule.h"
#include "platform/rtl/ComponentRef.h"
#include "platform/rtl/Filer.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

// The application and the screen are never freed with the process's static objects: the
// forms they hold refer to the window registries and to Qt, which static destruction takes
// away in an order nobody chooses (and the toolkit ends the process by exit() when the display
// goes). DoneApplication frees the forms and the application before main returns.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;
static QApplication* gQtApplication = nullptr;   // the one Initialize made, freed by DoneApplication
[[maybe_unused]] static const bool gGlobalsConstructed = [] {
    Application = new TApplication(nullptr);
    Screen = new TScreen(nullptr);
    Application->AfterConstruction();
    Screen->AfterConstruction();
    return true;
}();
// Colour names stand for their values in form resources.
[[maybe_unused]] static const bool gColorIdentsRegistered = [] {
    RegisterIntegerIdents([](const QString& ident, int64_t& value) {
        TColor c;
        if (!IdentToColor(ident, c))
            return false;
        value = c;
        return true;
    });
    return true;
}();

TCustomForm* GetParentForm(TControl* Control, bool TopForm)
{
    TCustomForm* found = nullptr;
    for (TControl* c = Control; c; c = c->Parent()) {
        if (auto* f = dynamic_cast<TCustomForm*>(c)) {
            found = f;
            if (!TopForm)
                return f;
        }
    }
    return found;
}

void ShowMessage(const QString& Msg) { Application->MessageBox(Msg, Application->Title, MB_OK); }

namespace {
// Handles what is queued without waiting; false when nothing was.
bool HandleQueued()
{
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
    bool handled = false;
    GuardedCall([&] { handled = d && d->processEvents(QEventLoop::AllEvents); });
    return handled;
}
// Sleeps until an event comes and handles it. (The overload of processEvents with a time
// limit never sleeps: the loop would spin.)
void WaitForEvents()
{
    GuardedCall([] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents); });
}

[[maybe_unused]] const bool gUIWaitRoutinesSet = [] {
    InstallUIWaitInput();
    return true;
}();
}  // namespace

// ---------------------------------------------------------------- TCustomForm

DOV_PUBLISHED(TCustomForm)
{
    PublishOwnColor(P, clBtnFace);
    P.Prop("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl);
    P.Prop("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons)
        .Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
    P.Prop("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle).Default(bsSizeable);
    P.Prop("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle).Default(fsNormal);
    P.Prop("KeyPreview", &TCustomForm::KeyPreview).Default(false);
    P.Prop("Menu", &TCustomForm::Menu, &TCustomForm::SetMenu);
    P.Prop("Position", &TCustomForm::Position).Default(poDefaultPosOnly);
    P.Prop("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState).Default(wsNormal);
    P.Event("OnCreate", &TCustomForm::OnCreate);
    P.Event("OnDestroy", &TCustomForm::OnDestroy);
    P.Event("OnShow", &TCustomForm::OnShow);
    P.Event("OnHide", &TCustomForm::OnHide);
    P.Event("OnPaint", &TCustomForm::OnPaint);
    P.Event("OnActivate", &TCustomForm::OnActivate);
    P.Event("OnDeactivate", &TCustomForm::OnDeactivate);
    P.Event("OnClose", &TCustomForm::OnClose);
    P.Event("OnCloseQuery", &TCustomForm::OnCloseQuery);
}

DOV_PUBLISHED(TForm) {}

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner)
{
    FVisible = false;
    FColor = clBtnFace;
    FParentColor = false;
    FWidth = 320;
    FHeight = 240;
    ControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    Screen->AddForm(this);
}

TCustomForm::~TCustomForm()
{
    DoDestroy();
    SetMenu(nullptr);
    Screen->RemoveForm(this);
    if (Application && Application->MainForm() == this)
        Application->SetMainForm(nullptr);
    // Owned components (controls among them) go before the window.
    DestroyComponents();
}

void TCustomForm::AfterConstruction()
{
    TWinControl::AfterConstruction();
    if (!CreatingFromStream())
        LoadFromResource();
    else
        FCreateWhenLoaded = true;
}

void TCustomForm::Loaded()
{
    TWinControl::Loaded();
    if (std::exchange(FCreateWhenLoaded, false))
        DoCreate();
}

void TCustomForm::LoadFromResource()
{
    FResourceClass = InitInheritedComponent(this, TCustomForm::StaticClassInfo(), FResourceClass);
    DoCreate();
}

void TCustomForm::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    if (Root == this)
        for (int i = 0; i < ComponentCount(); ++i)
            if (!Components(i)->HasParent())
                Proc(Components(i));
    TWinControl::GetChildren(Proc, Root);
}

void TCustomForm::DoDestroy()
{
    if (!FCreated || !OnDestroy)
        return;
    const TNotifyEvent handler = std::exchange(OnDestroy, TNotifyEvent());
    GuardedCall([&] { handler(this); });
}

void TCustomForm::DoCreate()
{
    if (FCreated)
        return;
    FCreated = true;
    if (OnCreate)
        OnCreate(this);
}

void TCustomForm::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    Params.Style &= ~WS_CHILD;
    if (FFormStyle == fsStayOnTop)
        Params.ExStyle |= WS_EX_TOPMOST;
    if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin)
        Params.ExStyle |= WS_EX_TOOLWINDOW;
}

void TCustomForm::PaintWindow(HDC DC)
{
    TWinControl::PaintWindow(DC);
    if (OnPaint)
        OnPaint(this);
}

void TCustomForm::CreateWidget(const TCreateParams& Params)
{
    TWinControl::CreateWidget(Params);
    QWidget* w = Widget();
    w->setWindowTitle(FText);
    // The window takes the keyboard when nothing in it does, but never from a click: a press on
    // a control that takes no keyboard (a button, the menu bar, a panel) would otherwise hand
    // the keyboard to the window itself, away from the control that had it.
    w->setFocusPolicy(Qt::TabFocus);
    UpdateMenuBar(true);
}

// ---- the menu bar ----

struct TCustomForm::TMenuBarLink {
    QPointer<QMenuBar> Bar;
    std::vector<TMenuItem*> Shown;   // the top-level items the bar's actions stand for
};

namespace {
int MenuBarHeight()
{
    static int height = 0;
    if (height == 0) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return 20;
        QMenuBar probe;
        probe.setNativeMenuBar(false);
        probe.addMenu(QStringLiteral("Ag"));
        height = probe.sizeHint().height();
    }
    return height;
}

// The shortcut a key message stands for, with the shift keys held with it.
TShortCut KeyShortCut(const TMessage& Message)
{
    const TShiftState shift = KeyDataToShiftState(int32_t(Message.LParam));
    TShortCut sc = TShortCut(Message.WParam & 0xFF);
    if (shift.Contains(ssShift))
        sc |= scShift;
    if (shift.Contains(ssCtrl))
        sc |= scCtrl;
    if (shift.Contains(ssAlt))
        sc |= scAlt;
    return sc;
}

TMenuItem* ItemOf(const QAction* a) { return static_cast<TMenuItem*>(a->data().value<void*>()); }

bool InTree(const TMenuItem* Root, const TMenuItem* Item)
{
    for (int i = 0; i < Root->Count(); ++i)
        if (Root->Items(i) == Item || InTree(Root->Items(i), Item))
            return true;
    return false;
}

std::vector<TMenuItem*> VisibleItems(const TMenuItem* Root)
{
    std::vector<TMenuItem*> items;
    for (int i = 0; i < Root->Count(); ++i)
        if (Root->Items(i)->Visible() && Root->Items(i)->Caption != QLatin1String("-"))
            items.push_back(Root->Items(i));
    return items;
}
}

QMenuBar* TCustomForm::MenuBar() const { return FMenuBar ? FMenuBar->Bar.data() : nullptr; }

void TCustomForm::SetMenu(TMainMenu* Value)
{
    if (Value == FMenu)
        return;
    if (Value && Value->FWindowForm)
        Value->FWindowForm->SetMenu(nullptr);
    const int clientHeight = ClientHeight();
    if (FMenu)
        FMenu->FWindowForm = nullptr;
    SetComponentRef(this, FMenu, Value);
    if (FMenu)
        FMenu->FWindowForm = this;
    if (ComponentState().Contains(csDestroying))
        return;
    ReadNonClient();
    if (!Parent())
        SetBounds(FLeft, FTop, FWidth, clientHeight + FNonClient.Top + FNonClient.Bottom);
    UpdateMenuBar(true);
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FMenu)
        SetMenu(nullptr);
}

void TCustomForm::WMNCCalcSize(TMessage& M)
{
    TWinControl::WMNCCalcSize(M);
    if (FMenu && !Parent()) {
        auto* r = reinterpret_cast<TRect*>(M.LParam);
        r->Top = std::min(r->Top + MenuBarHeight(), r->Bottom);
    }
}

void TCustomForm::MenuChanged()
{
    if (!ComponentState().Contains(csDestroying))
        UpdateMenuBar(false);
}

void TCustomForm::UpdateMenuBar(bool Rebuild)
{
    QWidget* w = Widget();
    if (!FMenu || !w || Parent()) {
        if (FMenuBar && FMenuBar->Bar)
            delete FMenuBar->Bar.data();
        FMenuBar.reset();
        return;
    }
    if (!FMenuBar)
        FMenuBar = std::make_unique<TMenuBarLink>();
    const std::vector<TMenuItem*> items = VisibleItems(FMenu->Items());
    QMenuBar* bar = FMenuBar->Bar;
    // The bar's titles take hot keys of their own, so Alt and a letter opens one.
    QStringList captions;
    for (TMenuItem* item : items)
        captions << item->Caption;
    captions = WithAutomaticHotkeys(captions);
    if (bar && !Rebuild && items == FMenuBar->Shown) {
        const QList<QAction*> actions = bar->actions();
        for (int i = 0; i < actions.size(); ++i) {
            actions[i]->setText(captions.value(i, ItemOf(actions[i])->Caption));
            actions[i]->setEnabled(ItemOf(actions[i])->Enabled());
        }
        return;
    }
    if (!bar) {
        bar = CreateMenuBar(w);
        FMenuBar->Bar = bar;
    }
    bar->clear();
    FMenuBar->Shown = items;
    // A chosen item is clicked once the menu has closed, and only if it is still in the menu.
    auto clickLater = [this, bar](QAction* a) {
        TMenuItem* item = ItemOf(a);
        QTimer::singleShot(0, bar, [this, item] {
            if (FMenu && InTree(FMenu->Items(), item))
                GuardedCall([&] { item->Click(); });
        });
    };
    for (size_t i = 0; i < items.size(); ++i) {
        TMenuItem* item = items[i];
        QAction* a;
        if (item->Count() > 0) {
            QMenu* sub = bar->addMenu(captions[int(i)]);
            a = sub->menuAction();
            // Built as it opens, so it shows the items' states of that moment.
            QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, item, clickLater] {
                sub->clear();
                AddMenuItems(sub, item, true);
                std::vector<QMenu*> menus{sub};
                while (!menus.empty()) {
                    QMenu* m = menus.back();
                    menus.pop_back();
                    for (QAction* x : m->actions()) {
                        if (x->menu())
                            menus.push_back(x->menu());
                        else if (!x->isSeparator())
                            QObject::connect(x, &QAction::triggered, x, [x, clickLater] { clickLater(x); });
                    }
                }
            });
        } else {
            a = bar->addAction(captions[int(i)]);
            QObject::connect(a, &QAction::triggered, a, [a, clickLater] { clickLater(a); });
        }
        a->setData(QVariant::fromValue(static_cast<void*>(item)));
        a->setEnabled(item->Enabled());
    }
    PlaceMenuBar();
    bar->setVisible(true);
}

bool TCustomForm::EnterMenuBar()
{
    // A window without a menu bar offers its tool bar in its place.
    return MenuBar() ? EnterMenuBarMode(MenuBar()) : EnterToolBarMode(this);
}

bool TCustomForm::OpenMenuByHotkey(QChar Key) { return DropMenuBarTitleByHotkey(MenuBar(), Key); }

void TCustomForm::PlaceMenuBar()
{
    if (QMenuBar* bar = MenuBar())
        bar->setGeometry(0, 0, Widget()->width(), MenuBarHeight());
}

bool TCustomForm::IsShortCut(const TMessage& Message)
{
    return FMenu && FMenu->IsShortCut(KeyShortCut(Message));
}

bool IsMenuKey(TWinControl* Control, const TMessage& Message)
{
    const TShortCut sc = KeyShortCut(Message);
    for (TControl* c = Control; c; c = c->Parent())
        if (c->PopupMenu() && c->PopupMenu()->IsShortCut(sc))
            return true;
    TCustomForm* f = GetParentForm(Control);
    return f && f->IsShortCut(Message);
}

void TCustomForm::ApplyWindowStyle()
{
    TWinControl::ApplyWindowStyle();
    QWidget* w = Widget();
    if (!w || Parent())
        return;
    if (IsDropDown()) {
        // Drop-down forms keep the popup window kind they were created with.
        w->setWindowTitle(FText);
        return;
    }
    const bool wasVisible = w->isVisible();
    // The window system marks only dialog-type windows as belonging to another; the frame's
    // buttons follow the hints, not the type.
    Qt::WindowFlags f = FOwnedWindow ? Qt::Dialog : Qt::Window;
    switch (FBorderStyle) {
    case bsNone: f |= Qt::FramelessWindowHint; break;
    case bsDialog: f = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    case bsToolWindow: case bsSizeToolWin: f = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    default:
        f |= Qt::WindowTitleHint;
        if (FBorderIcons.Contains(biSystemMenu)) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (FBorderIcons.Contains(biMinimize)) f |= Qt::WindowMinimizeButtonHint;
        if (FBorderIcons.Contains(biMaximize) && FBorderStyle == bsSizeable) f |= Qt::WindowMaximizeButtonHint;
        break;
    }
    if (FFormStyle == fsStayOnTop)
        f |= Qt::WindowStaysOnTopHint;
    if (w->windowFlags() != f)
        w->setWindowFlags(f);
    ApplySizeLimits();
    w->setWindowTitle(FText);
    if (wasVisible && !w->isVisible())
        w->show();
}

namespace {
// What the frame of a window of this border adds to its own area on the system the forms were
// laid out for: Constraints name the whole window, while a form's bounds here are its own
// area and the window manager draws its frame outside them.
TRect FrameOfBorder(TBorderStyle Style)
{
    if (Style == bsNone)
        return TRect(0, 0, 0, 0);
    return PlatformFrame(Style == bsSizeable || Style == bsSizeToolWin);
}
}  // namespace

void TCustomForm::ConstrainSize(int& AWidth, int& AHeight) const
{
    // the limits hold for the whole window: held to them with the frame, the own area follows
    const TRect frame = Parent() ? TRect(0, 0, 0, 0) : FrameOfBorder(FBorderStyle);
    const int frameX = frame.Left + frame.Right, frameY = frame.Top + frame.Bottom;
    int width = AWidth + frameX, height = AHeight + frameY;
    TWinControl::ConstrainSize(width, height);
    AWidth = width - frameX;
    AHeight = height - frameY;
}

void TCustomForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // a window of fixed size is fixed at the size given it, not at the one it had
    if (FBorderStyle != bsSizeable && FBorderStyle != bsSizeToolWin)
        ApplySizeLimits();
}

void TCustomForm::ConstraintsChanged(TObject* Sender)
{
    // the window's limits first: the toolkit holds a new size to the old ones
    ApplySizeLimits();
    TWinControl::ConstraintsChanged(Sender);
}

bool TCustomForm::IsDropDown()
{
    TCreateParams params;
    CreateParams(params);
    return params.Style & WS_POPUP;
}

void TCustomForm::ApplySizeLimits()
{
    QWidget* w = Widget();
    if (!w || Parent() || !w->isWindow() || IsDropDown())
        return;
    if (FBorderStyle != bsSizeable && FBorderStyle != bsSizeToolWin) {
        w->setFixedSize(std::max(1, FWidth), std::max(1, FHeight));
        return;
    }
    // the least and the greatest size the form takes are the window's
    int leastW = 0, leastH = 0, mostW = QWIDGETSIZE_MAX, mostH = QWIDGETSIZE_MAX;
    ConstrainSize(leastW, leastH);
    ConstrainSize(mostW, mostH);
    w->setMinimumSize(std::max(0, leastW), std::max(0, leastH));
    w->setMaximumSize(std::min(mostW, QWIDGETSIZE_MAX), std::min(mostH, QWIDGETSIZE_MAX));
}

QWidget* TCustomForm::OpenerWindow() const
{
    TCustomForm* main = Application->MainForm();
    if (main == this || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    QWidget* own = Widget();
    auto candidate = [own](QWidget* w) { return w && w != own && w->isWindow() && w->isVisible() ? w : nullptr; };
    if (QWidget* active = candidate(QApplication::activeWindow()))
        return active;
    return main && main->HandleAllocated() ? candidate(main->Widget()) : nullptr;
}

void TCustomForm::BelongTo(QWidget* Opener)
{
    QWidget* w = Widget();
    if (!w || Parent() || w->parentWidget())
        return;
    // Drop-downs stay what they are.
    if (IsDropDown())
        return;
    w->winId();
    QWindow* own = w->windowHandle();
    QWindow* opener = Opener ? Opener->windowHandle() : nullptr;
    // Never a ring of windows each above the other.
    if (!own || (opener && own->isAncestorOf(opener, QWindow::IncludeTransients)))
        opener = nullptr;
    if (FOwnedWindow != (opener != nullptr)) {
        FOwnedWindow = opener != nullptr;
        const Qt::WindowModality modality = w->windowModality();
        ApplyWindowStyle();
        if (w->windowModality() != modality)
            w->setWindowModality(modality);
        w->winId();
        own = w->windowHandle();
    }
    if (own)
        own->setTransientParent(opener);
}

void TCustomForm::SetBorderStyle(TBorderStyle v)
{
    if (v == FBorderStyle)
        return;
    FBorderStyle = v;
    RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons v)
{
    if (v == FBorderIcons)
        return;
    FBorderIcons = v;
    RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle v)
{
    if (v == FFormStyle)
        return;
    FFormStyle = v;
    RecreateWnd();
}

bool TCustomForm::RestoredBounds(TRect& Bounds) const
{
    const QWidget* w = Widget();
    const QRect g = w ? w->normalGeometry() : QRect();
    if (!g.isValid())
        return false;
    Bounds = TRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
    return true;
}

void TCustomForm::SetWindowState(TWindowState v)
{
    FWindowState = v;
    if (QWidget* w = Widget(); w && w->isVisible()) {
        if (v == wsMaximized) w->showMaximized();
        else if (v == wsMinimized) w->showMinimized();
        else w->showNormal();
    }
}

bool TCustomForm::Showing() const
{
    if (Parent())
        return TWinControl::Showing();
    return Widget() && Widget()->isVisible();
}

TRect TCustomForm::FrameMargins()
{
    if (Parent() || IsDropDown())
        return TRect(0, 0, 0, 0);
    // the frame the window manager put round the window, once it has
    if (const QWidget* w = Widget(); w && w->windowHandle()) {
        const QMargins m = w->windowHandle()->frameMargins();
        if (!m.isNull())
            return TRect(m.left(), m.top(), m.right(), m.bottom());
    }
    // before that, the platform's frame of the border, where a manager draws frames at all
    return WindowManagerFrames() ? FrameOfBorder(FBorderStyle) : TRect(0, 0, 0, 0);
}

void TCustomForm::PlaceWindow()
{
    if (Parent() || IsDropDown())
        return;
    TRect area = Screen->WorkAreaRect();
    TRect ref = area;
    if (Position == poMainFormCenter || Position == poOwnerFormCenter) {
        TCustomForm* other = Position == poMainFormCenter ? Application->MainForm() : dynamic_cast<TCustomForm*>(Owner());
        if (other && other != this && other->Showing()) {
            ref = other->BoundsRect();
            area = Screen->MonitorFromRect(ref)->WorkareaRect;
        }
    } else if (Position != poScreenCenter && Position != poDesktopCenter) {
        area = Screen->MonitorFromRect(BoundsRect())->WorkareaRect;
    }
    // Inside the work area, frame and caption included, so the window can be seen whole and
    // moved: a window larger than the area shrinks to it as far as its least size allows, and
    // what is still too large keeps its caption and left edge on the screen.
    const TRect frame = FrameMargins();
    int width = FWidth, height = FHeight;
    if (FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin) {
        width = std::min(width, area.Width() - frame.Left - frame.Right);
        height = std::min(height, area.Height() - frame.Top - frame.Bottom);
        ConstrainSize(width, height);
    }
    // where the own area is (Left and Top follow the frame once the window has been shown)
    const QWidget* w = Widget();
    int left = w ? w->geometry().left() : FLeft, top = w ? w->geometry().top() : FTop;
    if (Position == poScreenCenter || Position == poDesktopCenter || Position == poMainFormCenter || Position == poOwnerFormCenter) {
        left = ref.Left + (ref.Width() - width) / 2;
        top = ref.Top + (ref.Height() - height) / 2;
    }
    left = std::max(std::min(left, area.Right - frame.Right - width), area.Left + frame.Left);
    top = std::max(std::min(top, area.Bottom - frame.Bottom - height), area.Top + frame.Top);
    SetBounds(left, top, width, height);
}

void TCustomForm::Show()
{
    HandleNeeded();
    // Captions and images are plain fields of the items: the bar takes them as it shows.
    UpdateMenuBar(false);
    QWidget* w = Widget();
    // Before it is placed: a window changing its kind may be placed anew by the toolkit.
    if (!w->isVisible())
        BelongTo(OpenerWindow());
    if (!FVisible) {
        PlaceWindow();
        FVisible = true;
    }
    if (FWindowState == wsMaximized)
        w->showMaximized();
    else
        w->show();
    w->raise();
    if (!w->testAttribute(Qt::WA_ShowWithoutActivating))
        w->activateWindow();
    DoShow();
    // Without a control of its own choosing a window starts in its first control in tab order
    // that can take the focus, so that what the user types first lands there; a window shown
    // without activation (a drop-down) leaves the keyboard where it is.
    const bool activates = !w->testAttribute(Qt::WA_ShowWithoutActivating) && !Parent();
    if (activates && (!FActiveControl || !FActiveControl->CanFocus()))
        if (TWinControl* first = FindNextControl(nullptr, true, true, false))
            FActiveControl = first;
    if (FActiveControl && FActiveControl->CanFocus())
        FocusControl(FActiveControl);
}

void TCustomForm::Hide()
{
    if (!FVisible)
        return;
    FVisible = false;
    if (QWidget* w = Widget())
        w->hide();
    DoHide();
}

void TCustomForm::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TCustomForm::DoHide()
{
    if (OnHide)
        OnHide(this);
}

TModalResult TCustomForm::ShowModal()
{
    if (FVisible || FModal)
        throw EInvalidOperation(QStringLiteral("Cannot make a visible window modal"));
    FModal = true;
    FModalResult = mrNone;
    ++Application->FModalLevel;
    // The window that had the activation gets it back when the form closes.
    QPointer<QWidget> previous = QApplication::activeWindow();
    QPointer<QWidget> guard;
    auto leave = Finally([&] {
        --Application->FModalLevel;
        Hide();
        // Only once hidden: a window made modeless while shown would stay in the toolkit's
        // list of modal windows and block the others for good.
        if (guard)
            guard->setWindowModality(Qt::NonModal);
        FModal = false;
        ReturnActivation(previous);
    });
    HandleNeeded();
    guard = Widget();
    // The toolkit takes the modality as the window shows; set later it blocks nothing.
    if (guard)
        guard->setWindowModality(Qt::ApplicationModal);
    Show();
    while (true) {
        // A scripted user answers first: the form is up, so the hook may work its controls.
        if (FModalResult == mrNone) {
            TDialogCall call;
            call.Kind = TDialogKind::ModalForm;
            call.Caption = FText;
            call.Form = this;
            if (auto answer = CallDialogHook(call)) {
                if (*answer != mrNone)
                    FModalResult = *answer;
                else if (FModalResult == mrNone)
                    FModalResult = mrCancel;
            }
        }
        while (FModalResult == mrNone && !Application->Terminated())
            WaitForEvents();
        if (Application->Terminated()) {
            if (FModalResult == mrNone)
                FModalResult = mrCancel;
            break;
        }
        // Closing a modal form asks as closing any form does; refusing keeps it open.
        if (!CloseQuery()) {
            FModalResult = mrNone;
            continue;
        }
        TCloseAction action = caHide;
        DoClose(action);
        if (action == caNone) {
            FModalResult = mrNone;
            continue;
        }
        break;
    }
    return FModalResult;
}

bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::DoClose(TCloseAction& Action)
{
    if (OnClose)
        OnClose(this, Action);
}

void TCustomForm::Close()
{
    if (FModal) {
        FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = Application->MainForm() == this ? caFree : caHide;
    DoClose(action);
    if (action == caNone)
        return;
    if (Application->MainForm() == this) {
        Application->Terminate();
        Hide();
        return;
    }
    switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
    }
}

void TCustomForm::Release()
{
    PostMessage(Handle(), CM_RELEASE, 0, 0);
}

void TCustomForm::Dispatch(TMessage& M)
{
    switch (M.Msg) {
    case CM_RELEASE: {
        // Freed from the event loop, after the handler that posted the notice has returned.
        TCustomForm* self = this;
        QTimer::singleShot(0, [self] { delete self; });
        return;
    }
    case WM_ACTIVATE:
        if (LOWORD(M.WParam) != WA_INACTIVE)
            Activate();
        else
            Deactivate();
        return;
    case WM_CLOSE:
        Close();
        return;
    case CM_TEXTCHANGED:
        if (Widget() && !Parent())
            Widget()->setWindowTitle(FText);
        TWinControl::Dispatch(M);
        return;
    case WM_SIZE:
        PlaceMenuBar();
        TWinControl::Dispatch(M);
        return;
    default:
        TWinControl::Dispatch(M);
    }
}

void TCustomForm::Activate()
{
    if (FActive)
        return;
    FActive = true;
    if (OnActivate)
        OnActivate(this);
}

void TCustomForm::Deactivate()
{
    if (!FActive)
        return;
    FActive = false;
    if (OnDeactivate)
        OnDeactivate(this);
}

void TCustomForm::SetActiveControl(TWinControl* Control)
{
    if (Control == FActiveControl)
        return;
    // Read from the form resource: the control takes the focus when the form shows.
    if (ComponentState().Contains(csLoading)) {
        FActiveControl = Control;
        return;
    }
    if (Control && (Control == this || !ContainsControl(Control) || !Control->CanFocus()))
        throw EInvalidOperation(QStringLiteral("Cannot focus a disabled or invisible window"));
    FActiveControl = Control;
    if (Control && Showing())
        FocusControl(Control);
}

namespace {
int gFocusChanges = 0;   // counts focus changes, to notice one made by an exit or enter handler
int gFocusDetours = 0;   // counts exit or enter handlers that kept the focus or sent it elsewhere
std::vector<TWinControl*> gLeaving; // controls whose exit handler is running
}

void TCustomForm::FocusControl(TWinControl* Control)
{
    if (!Control)
        return;
    FActiveControl = Control;
    if (Control->HandleAllocated() || Showing())
        Control->Handle();
    const int detours = gFocusDetours;
    QWidget* w = Control->Widget();
    if (w) {
        // An exit handler refusing the move in the delivered focus event: its error is this
        // request's, raised here once, and the move is not tried again.
        std::exception_ptr refused;
        std::exception_ptr* outer = KeepFocusErrorsIn(&refused);
        {
            auto restore = Finally([&] { KeepFocusErrorsIn(outer); });
            w->setFocus(Qt::OtherFocusReason);
        }
        if (refused)
            std::rethrow_exception(refused);
    }
    // The offscreen and headless platforms may not deliver focus events; record it ourselves,
    // unless the delivered ones met an exit or enter handler that kept the focus or sent it
    // elsewhere: that handler's choice stands.
    if (detours != gFocusDetours && !(w && w->hasFocus()))
        return;
    SetFocusedControl(Control);
}

// Refused (False) while the form is going away, or when an exit or enter handler moved the
// focus somewhere else meanwhile.
bool TCustomForm::SetFocusedControl(TWinControl* Control)
{
    if (ComponentState().Contains(csDestroying))
        return false;
    const int change = ++gFocusChanges;
    if (Control == FFocusedControl) {
        if (Control && Control->HandleIfAllocated())
            NoteFocusWindow(Control->HandleIfAllocated());
        return true;
    }
    // Exit up the old chain to the common parent, enter down the new one. A control being left
    // stays the focused one until its exit handler has returned: a handler that keeps the focus
    // there refuses the move, and the control is neither left nor entered again.
    TWinControl* old = FFocusedControl;
    // The control taking the focus is the active one while the old chain is left, so exit
    // handlers can see where the focus goes.
    FActiveControl = Control;
    if (Control && Control->HandleIfAllocated())
        NoteFocusWindow(Control->HandleIfAllocated());
    while (FFocusedControl && FFocusedControl != this && !(Control && FFocusedControl->ContainsControl(Control))) {
        TWinControl* c = FFocusedControl;
        // An exit handler that moves the focus on starts a nested change: the control whose
        // exit is running counts as left there, or its exit would run again without end.
        if (std::find(gLeaving.begin(), gLeaving.end(), c) != gLeaving.end()) {
            FFocusedControl = c->Parent();
            continue;
        }
        gLeaving.push_back(c);
        struct Pop { ~Pop() { gLeaving.pop_back(); } } pop;
        try {
            c->Perform(CM_EXIT, 0, 0);
        } catch (...) {
            ++gFocusDetours;   // the handler refused the move
            throw;
        }
        if (change != gFocusChanges) {
            ++gFocusDetours;
            return false;
        }
        FFocusedControl = c->Parent();
    }
    FFocusedControl = Control;
    std::vector<TWinControl*> chain;
    for (TWinControl* c = Control; c && c != this && !(old && c->ContainsControl(old)); c = c->Parent())
        chain.push_back(c);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->Perform(CM_ENTER, 0, 0);
        if (change != gFocusChanges) {
            ++gFocusDetours;
            return false;
        }
    }
    Perform(CM_FOCUSCHANGED, 0, LPARAM(Control));
    return true;
}

void TCustomForm::SetFocus()
{
    if (QWidget* w = Widget()) {
        w->activateWindow();
        w->setFocus(Qt::OtherFocusReason);
    }
}

void TCustomForm::CMDialogKey(TMessage& M)
{
    const Word key = Word(M.WParam);
    if (key == VK_TAB && GetKeyState(VK_CONTROL) >= 0) {
        SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
        M.Result = 1;
        return;
    }
    if ((key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) && FActiveControl && FActiveControl->Parent()) {
        FActiveControl->Parent()->SelectNext(FActiveControl, key == VK_RIGHT || key == VK_DOWN, false);
        M.Result = 1;
        return;
    }
    TWinControl::CMDialogKey(M);
}

// ---------------------------------------------------------------- TApplication

DOV_PUBLISHED(TApplication) {}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner)
{
    HintMessageListener = HintManager();
    ApplicationHandleException = TNotifyEvent(this, &TApplication::HandleException);
}

THintManager* TApplication::HintManager()
{
    // Made on first use and kept as long as the application: every control's destruction
    // reaches it.
    if (!FHintManager)
        FHintManager = new THintManager;
    return FHintManager;
}

void TApplication::ActivateHint(TPoint CursorPos) { HintManager()->ActivateHint(CursorPos); }
void TApplication::CancelHint()
{
    if (FHintManager)
        FHintManager->CancelHint();
}
TApplication::~TApplication()
{
    ApplicationHandleException = TNotifyEvent();
    // Forms still owned by the application go before Qt does.
    DestroyComponents();
    if (HintMessageListener == FHintManager)
        HintMessageListener = nullptr;
    delete FHintManager;
}

void DoneApplication()
{
    if (!Application)
        return;
    Application->CancelHint();
    // Jobs still running use the forms and data modules: their next call on the UI thread
    // fails, so they end, and they are waited for.
    SetSynchronizeShutdown();
    WaitForRunningThreads();
    // Forms first, while the application they call on is still there.
    Application->DestroyComponents();
    delete std::exchange(Application, nullptr);
    // Then the toolkit's application: what the components keep for the application's life
    // goes with it, still before main returns.
    delete std::exchange(gQtApplication, nullptr);
}

void TApplication::Initialize()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "dovrelin";
        static char* argv[] = {name, nullptr};
        gQtApplication = new QApplication(argc, argv);
    }
    WatchWindowsLostFromOutside();
    // The toolkit's own dialogs (files, printing) speak Russian like the program, its words
    // and the names it takes from the locale (kinds of files, paper sizes) alike.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    static QPointer<QTranslator> translator;   // goes with the Qt application
    if (!translator) {
        translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(translator);
    }
    FTerminated = false;
}

bool TApplication::Active() const { return QApplication::activeWindow() != nullptr; }

void TApplication::Run()
{
    FRunning = true;
    if (FMainForm && ShowMainForm)
        FMainForm->Show();
    while (!FTerminated) {
        HandleMessage();
        if (!FMainForm && !FTerminated && QApplication::topLevelWidgets().isEmpty())
            break;
    }
    FRunning = false;
}

void TApplication::ProcessMessages()
{
    GuardedCall([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
}

void TApplication::HandleMessage()
{
    if (HandleQueued())
        return;
    // The queue is empty: idle time, once, then sleep unless the handler wants more of it.
    bool done = true;
    if (OnIdle)
        GuardedCall([&] { OnIdle(this, done); });
    if (done && !FTerminated)
        WaitForEvents();
}

void TApplication::Terminate()
{
    FTerminated = true;
    if (QCoreApplication::instance())
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::None));   // wakes the loop
}

void TApplication::HandleException(TObject* Sender)
{
    std::exception_ptr p = std::current_exception();
    if (!p)
        return;
    try {
        std::rethrow_exception(p);
    } catch (EAbort&) {
        // silent
        return;
    } catch (...) {
    }
    // input kept while a write waited counted on what failed
    ErrorToldWhileInputKept();
    try {
        std::rethrow_exception(p);
    } catch (Exception& e) {
        if (OnException)
            OnException(Sender, &e);
        else
            ShowException(&e);
    } catch (std::exception& e) {
        Exception wrapped(QString::fromUtf8(e.what()));
        if (OnException)
            OnException(Sender, &wrapped);
        else
            ShowException(&wrapped);
    } catch (...) {
        Exception wrapped(QStringLiteral("Unknown error"));
        ShowException(&wrapped);
    }
}

void TApplication::ShowException(Exception* E)
{
    QString msg = E->Message();
    if (!msg.isEmpty() && msg.back() > QChar(u'.'))
        msg += u'.';
    ShowErrorBox(msg);
}

void TApplication::ShowErrorBox(const QString& Message)
{
    ::MessageBox(Application->ActiveFormHandle(), Message, Application->Title, MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const QString& Text, const QString& Caption, UINT Flags)
{
    return ::MessageBox(ActiveFormHandle(), Text, Caption, Flags);
}

HWND TApplication::ActiveFormHandle() const
{
    for (TCustomForm* f : {Screen->ActiveForm(), FMainForm})
        if (f && !f->Parent() && f->HandleAllocated() && f->Showing())
            return f->Handle();
    return nullptr;
}

// ---------------------------------------------------------------- TScreen

DOV_PUBLISHED(TScreen) {}

TScreen::TScreen(TComponent* AOwner)
    : TComponent(AOwner), FIconFont(std::make_unique<TFont>()), FMenuFont(std::make_unique<TFont>()),
      FHintFont(std::make_unique<TFont>())
{
    FHintFont->SetColor(clInfoText);
}
TScreen::~TScreen() = default;

void TScreen::AddForm(TCustomForm* f) { FForms.push_back(f); }
void TScreen::RemoveForm(TCustomForm* f)
{
    auto it = std::find(FForms.begin(), FForms.end(), f);
    if (it != FForms.end())
        FForms.erase(it);
}

TCustomForm* TScreen::ActiveForm() const
{
    QWidget* a = QCoreApplication::instance() ? QApplication::activeWindow() : nullptr;
    for (TCustomForm* f : FForms)
        if (f->HandleAllocated() && f->Widget() == a)
            return f;
    for (TCustomForm* f : FForms)
        if (f->Active())
            return f;
    return nullptr;
}

TWinControl* TScreen::ActiveControl() const
{
    if (HWND h = GetFocus())
        return FindControl(h);
    return nullptr;
}

void TScreen::UpdateMonitors()
{
    FMonitors.clear();
    const auto screens = qGuiApp ? QGuiApplication::screens() : QList<QScreen*>();
    int n = 0;
    for (QScreen* s : screens) {
        auto m = std::make_unique<TMonitor>();
        m->MonitorNum = n++;
        m->Primary = s == QGuiApplication::primaryScreen();
        const QRect g = s->geometry(), a = s->availableGeometry();
        m->BoundsRect = Bounds(g.x(), g.y(), g.width(), g.height());
        m->WorkareaRect = Bounds(a.x(), a.y(), a.width(), a.height());
        FMonitors.push_back(std::move(m));
    }
    if (FMonitors.empty()) {
        auto m = std::make_unique<TMonitor>();
        m->BoundsRect = TRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        m->WorkareaRect = TRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - 40);
        FMonitors.push_back(std::move(m));
    }
}

int TScreen::MonitorCount()
{
    UpdateMonitors();
    return int(FMonitors.size());
}

TMonitor* TScreen::Monitors(int i)
{
    UpdateMonitors();
    return FMonitors.at(size_t(i)).get();
}

TMonitor* TScreen::MonitorFromPoint(TPoint p)
{
    UpdateMonitors();
    for (auto& m : FMonitors)
        if (PtInRect(m->BoundsRect, p))
            return m.get();
    for (auto& m : FMonitors)
        if (m->Primary)
            return m.get();
    return FMonitors.front().get();
}

TMonitor* TScreen::MonitorFromRect(const TRect& r)
{
    UpdateMonitors();
    TMonitor* best = nullptr;
    int bestArea = -1;
    for (auto& m : FMonitors) {
        TRect i;
        const int area = IntersectRect(i, m->BoundsRect, r) ? i.Width() * i.Height() : 0;
        if (area > bestArea) {
            bestArea = area;
            best = m.get();
        }
    }
    return bestArea > 0 ? best : MonitorFromPoint(r.TopLeft());
}

TRect TScreen::WorkAreaRect()
{
    UpdateMonitors();
    for (auto& m : FMonitors)
        if (m->Primary)
            return m->WorkareaRect;
    return FMonitors.front()->WorkareaRect;
}

TRect TScreen::DesktopRect()
{
    UpdateMonitors();
    TRect r;
    for (auto& m : FMonitors)
        UnionRect(r, r, m->BoundsRect);
    return r;
}

int TScreen::Width() { return Monitors(0)->Width(); }
int TScreen::Height() { return Monitors(0)->Height(); }

void TScreen::SetCursor(TCursor c)
{
    if (c == FCursor)
        return;
    FCursor = c;
    if (qGuiApp) {
        if (c == crDefault)
            while (QGuiApplication::overrideCursor())
                QGuiApplication::restoreOverrideCursor();
        else {
            if (QGuiApplication::overrideCursor())
                QGuiApplication::changeOverrideCursor(CursorFor(c));
            else
                QGuiApplication::setOverrideCursor(CursorFor(c));
        }
    }
}

void TScreen::SetCursors(TCursor id, const QString& resourceName)
{
    for (auto& p : FCursorResources)
        if (p.first == id) {
            p.second = resourceName;
            return;
        }
    FCursorResources.emplace_back(id, resourceName);
}

QString TScreen::CursorResource(TCursor id) const
{
    for (auto& p : FCursorResources)
        if (p.first == id)
            return p.second;
    return QString();
}

QStringList TScreen::Fonts() { return qGuiApp ? QFontDatabase::families() : QStringList(); }
