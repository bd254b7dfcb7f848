// The dialog hook and the platform message box.
#include "CommDlg.h"
#include "DialogWindows.h"
#include "WinUser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace {

TDialogHook& Hook()
{
    static TDialogHook h;
    return h;
}

QMessageBox::Icon QtIcon(UINT icon)
{
    switch (icon & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

QMessageBox::ButtonRole RoleOf(int result)
{
    switch (result) {
    case IDOK: case IDYES: case IDRETRY: return QMessageBox::AcceptRole;
    case IDNO: return QMessageBox::NoRole;
    case IDCANCEL: case IDABORT: return QMessageBox::RejectRole;
    default: return QMessageBox::ActionRole;
    }
}

// A box as wide as its caption needs in the frame's title bar: the caption in the bold face
// title bars use, beside the frame's icon and its three buttons. A box with a short text
// would otherwise cut the caption short.
void FitCaption(QMessageBox& Box)
{
    auto* grid = qobject_cast<QGridLayout*>(Box.layout());
    if (!grid)
        return;
    QFont font = Box.font();
    font.setBold(true);
    const QFontMetrics fm(font);
    const int buttons = 4 * (fm.height() + 10);
    const int width = fm.horizontalAdvance(Box.windowTitle()) + buttons + 2 * fm.height();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

}  // namespace

void TBoxWindow::keyPressEvent(QKeyEvent* Event)
{
    if (!Event->matches(QKeySequence::Copy)) {
        TInWorkArea<QMessageBox>::keyPressEvent(Event);
        return;
    }
    const QString rule = QStringLiteral("---------------------------\n");
    // the buttons as the box shows them, left to right
    QList<QAbstractButton*> shown = buttons();
    std::sort(shown.begin(), shown.end(),
              [this](QAbstractButton* a, QAbstractButton* b) { return a->mapTo(this, QPoint()).x() < b->mapTo(this, QPoint()).x(); });
    QStringList captions;
    for (QAbstractButton* b : shown)
        captions << QString(b->text()).remove(u'&');
    QGuiApplication::clipboard()->setText(rule + windowTitle() + u'\n' + rule + text() + u'\n' + rule +
                                          captions.join(QStringLiteral("   ")) + u'\n' + rule);
    Event->accept();
}

TDialogHook SetDialogHook(TDialogHook NewHook)
{
    std::swap(Hook(), NewHook);
    return NewHook;
}

std::optional<int> CallDialogHook(TDialogCall& Call)
{
    // Copied, so a hook that replaces itself while answering stays alive until it returns.
    TDialogHook h = Hook();
    if (!h)
        return std::nullopt;
    return h(Call);
}

QWidget* DialogOwnerWidget(HWND Owner)
{
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    if (QWidget* given = Owner && IsWindow(Owner) ? Owner->Widget() : nullptr)
        return given->window();
    return QApplication::activeWindow();
}

void ReturnActivation(QWidget* Owner)
{
    // Asked for even when the owner looks active: a window closed before the news of its own
    // activation came in leaves the owner looking active while the window system's focus went
    // with the closed one.
    if (Owner && Owner->isVisible())
        Owner->activateWindow();
}

bool WindowManagerFrames()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    static const char name[] = "_NET_SUPPORTING_WM_CHECK";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(sizeof name - 1), name), nullptr), &std::free);
    if (!atom || atom->atom == XCB_NONE)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> check(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr), &std::free);
    return check && check->format == 32 && xcb_get_property_value_length(check.get()) == 4;
}

TRect PlatformFrame(bool Sizeable)
{
    const int padded = GetSystemMetrics(SM_CXPADDEDBORDER);
    const int x = GetSystemMetrics(Sizeable ? SM_CXFRAME : SM_CXDLGFRAME) + padded;
    const int y = GetSystemMetrics(Sizeable ? SM_CYFRAME : SM_CYDLGFRAME) + padded;
    return TRect(x, GetSystemMetrics(SM_CYCAPTION) + y, x, y);
}

void KeepInWorkArea(QWidget* Window)
{
    QScreen* screen = Window->screen();
    if (!screen || !Window->isWindow())
        return;
    const QRect area = screen->availableGeometry();
    // the frame the window manager reports, else the one it will put round a window of the kind
    QMargins frame = Window->windowHandle() ? Window->windowHandle()->frameMargins() : QMargins();
    if (frame.isNull() && WindowManagerFrames()) {
        const TRect f = PlatformFrame(Window->minimumSize() != Window->maximumSize());
        frame = QMargins(f.Left, f.Top, f.Right, f.Bottom);
    }
    QRect g = Window->geometry();
    const QPoint centre = g.center();
    g.setSize(g.size()
                  .boundedTo(QSize(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom()))
                  .expandedTo(Window->minimumSize()));
    // where the toolkit centred it, as far as the area allows
    g.moveCenter(centre);
    const int left = std::max(std::min(g.left(), area.left() + area.width() - frame.right() - g.width()), area.left() + frame.left());
    const int top = std::max(std::min(g.top(), area.top() + area.height() - frame.bottom() - g.height()), area.top() + frame.top());
    g.moveTo(left, top);
    if (g != Window->geometry())
        Window->setGeometry(g);
}

int ShowMessageBoxCall(HWND Owner, TDialogCall& Call, int EscapeResult)
{
    Call.Kind = TDialogKind::MessageBox;
    if (auto answer = CallDialogHook(Call))
        return *answer;
    const int fallback = EscapeResult != 0 || Call.Buttons.empty() ? EscapeResult : Call.Buttons.back();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return fallback;
    QPointer<QWidget> owner = DialogOwnerWidget(Owner);
    TBoxWindow box(owner);
    box.setText(Call.Text);
    box.setWindowTitle(Call.Caption);
    box.setIcon(QtIcon(Call.Icon));
    std::vector<QAbstractButton*> buttons;
    for (size_t i = 0; i < Call.Buttons.size(); ++i) {
        const QString caption = i < size_t(Call.ButtonCaptions.size()) ? Call.ButtonCaptions[int(i)] : QString();
        QPushButton* b = box.addButton(caption, RoleOf(Call.Buttons[i]));
        buttons.push_back(b);
        if (int(i) == Call.DefaultButton)
            box.setDefaultButton(b);
        if (Call.Buttons[i] == EscapeResult)
            box.setEscapeButton(b);
    }
    FitCaption(box);
    box.exec();
    ReturnActivation(owner);
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return Call.Buttons[i];
    return fallback;
}

int MessageBox(HWND owner, const QString& text, const QString& caption, UINT type)
{
    TDialogCall call;
    call.Text = text;
    call.Caption = caption;
    call.Icon = type & 0xF0;
    struct B { int Id; const char16_t* Caption; };
    static const B ok{IDOK, u"OK"}, cancel{IDCANCEL, u"Отмена"}, abort{IDABORT, u"&Прервать"},
        retry{IDRETRY, u"&Повторить"}, ignore{IDIGNORE, u"&Пропустить"}, yes{IDYES, u"&Да"}, no{IDNO, u"&Нет"};
    std::vector<B> buttons;
    // Esc gives Cancel where there is one and OK in a lone OK box; a Yes/No box has no Cancel,
    // so the box's own choice (No) stands in.
    int escape = IDCANCEL;
    switch (type & 0xF) {
    case MB_OKCANCEL: buttons = {ok, cancel}; break;
    case MB_ABORTRETRYIGNORE: buttons = {abort, retry, ignore}; escape = 0; break;
    case MB_YESNOCANCEL: buttons = {yes, no, cancel}; break;
    case MB_YESNO: buttons = {yes, no}; escape = 0; break;
    case MB_RETRYCANCEL: buttons = {retry, cancel}; break;
    default: buttons = {ok}; escape = IDOK; break;
    }
    for (const B& b : buttons) {
        call.Buttons.push_back(b.Id);
        call.ButtonCaptions << QString::fromUtf16(b.Caption);
    }
    const int def = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
    call.DefaultButton = def < int(buttons.size()) ? def : 0;
    return ShowMessageBoxCall(owner, call, escape);
}
