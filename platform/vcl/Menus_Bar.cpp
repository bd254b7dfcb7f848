// A window's menu bar that the keyboard reaches.
#include "Menus.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyleOptionMenuItem>
#include <QTimer>

namespace {

class TKeyboardMenuBar : public QMenuBar {
public:
    explicit TKeyboardMenuBar(QWidget* Window) : QMenuBar(Window), FKeys(this), FTitles(this)
    {
        setNativeMenuBar(false);
    }
    ~TKeyboardMenuBar() override
    {
        if (FState != sOff)
            qApp->removeEventFilter(&FKeys);
    }

    bool Enter()
    {
        if (!isVisible() || QApplication::activePopupWidget())
            return false;
        QAction* first = Step(nullptr, +1);
        if (!first)
            return false;
        FHot = first;
        SetState(sBar);
        return true;
    }

    void Drop(QAction* Title)
    {
        FHot = Title;
        if (!Title->menu()) {
            // a title without items is a command of its own
            SetState(sOff);
            Title->trigger();
            return;
        }
        SetState(sDropped);
        setActiveAction(Title);
        QMenu* menu = Title->menu();
        if (!menu->isVisible()) {
            SetState(sOff);
            return;
        }
        // dropped from the keyboard, the menu starts on its first item
        for (QAction* a : menu->actions())
            if (a->isEnabled() && a->isVisible() && !a->isSeparator()) {
                menu->setActiveAction(a);
                break;
            }
    }

    bool DropByHotkey(QChar Key)
    {
        if (!isVisible() || Key.isNull())
            return false;
        for (QAction* a : actions())
            if (Choosable(a) && CaptionHotkey(a->text()) == Key.toUpper()) {
                Drop(a);
                return true;
            }
        return false;
    }

protected:
    void actionEvent(QActionEvent* E) override
    {
        QMenuBar::actionEvent(E);
        if (E->type() == QEvent::ActionAdded && E->action()->menu())
            E->action()->menu()->installEventFilter(&FTitles);
    }

    void initStyleOption(QStyleOptionMenuItem* Option, const QAction* Action) const override
    {
        QMenuBar::initStyleOption(Option, Action);
        if (FState == sBar && Action == FHot)
            Option->state |= QStyle::State_Selected | QStyle::State_Sunken;
    }

private:
    enum TState { sOff, sBar, sDropped };

    // While the mode lasts it sees every event of the application first: the keys of the
    // bar's window are the bar's, not the focused control's.
    class TKeys : public QObject {
    public:
        explicit TKeys(TKeyboardMenuBar* Bar) : FBar(Bar) {}

    protected:
        bool eventFilter(QObject* Obj, QEvent* E) override { return FBar->Filter(Obj, E); }

    private:
        TKeyboardMenuBar* FBar;
    };

    // A title's menu dropped by the mouse starts the mode as one dropped from the keyboard: Esc
    // in it goes back to its title in the mode. Left to the toolkit, the bar would take the
    // keyboard itself, and its window would hand it back to the bar, not to the control that
    // had it, when it is activated again.
    class TTitles : public QObject {
    public:
        explicit TTitles(TKeyboardMenuBar* Bar) : FBar(Bar) {}

    protected:
        bool eventFilter(QObject* Obj, QEvent* E) override
        {
            if (E->type() == QEvent::Show)
                FBar->TitleDropped(static_cast<QMenu*>(Obj));
            return false;
        }

    private:
        TKeyboardMenuBar* FBar;
    };

    void TitleDropped(QMenu* Menu)
    {
        if (!isVisible() || !actions().contains(Menu->menuAction()))
            return;
        FHot = Menu->menuAction();
        SetState(sDropped);
    }

    static bool IsShortCutKey(const QKeyEvent* E)
    {
        const int key = E->key();
        return (E->modifiers() & Qt::ControlModifier) && key != Qt::Key_Control && key != Qt::Key_Shift
            && key != Qt::Key_Alt && key != Qt::Key_Meta && key != Qt::Key_AltGr;
    }

    static bool Choosable(const QAction* a) { return a->isEnabled() && a->isVisible() && !a->isSeparator(); }

    // The next title that can be chosen after From in the direction, round the end; the first
    // one without From.
    QAction* Step(QAction* From, int Direction) const
    {
        const QList<QAction*> all = actions();
        const int n = int(all.size());
        const int at = From ? int(all.indexOf(From)) : -1;
        for (int i = 1; i <= n; ++i) {
            const int k = at < 0 ? (Direction > 0 ? i - 1 : n - i) : ((at + Direction * i) % n + n) % n;
            if (Choosable(all[k]))
                return all[k];
        }
        return nullptr;
    }

    void SetState(TState State)
    {
        if (State == FState)
            return;
        if (FState == sOff)
            qApp->installEventFilter(&FKeys);
        else if (State == sOff)
            qApp->removeEventFilter(&FKeys);
        FState = State;
        FAltAlone = false;
        if (State == sOff)
            FHot = nullptr;
        update();
    }

    bool IsTitleMenu(QObject* Obj) const
    {
        auto* menu = qobject_cast<QMenu*>(Obj);
        return menu && actions().contains(menu->menuAction());
    }

    bool Filter(QObject* Obj, QEvent* E)
    {
        switch (E->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            if (FState == sDropped) {
                // Esc in a title's own menu goes back to the title, not out of the mode
                auto* k = static_cast<QKeyEvent*>(E);
                if (E->type() == QEvent::KeyPress && k->key() == Qt::Key_Escape && IsTitleMenu(Obj)) {
                    auto* menu = static_cast<QMenu*>(Obj);
                    FHot = menu->menuAction();
                    SetState(sBar);
                    menu->hide();
                    return true;
                }
                return false;
            }
            if (auto* w = qobject_cast<QWidget*>(Obj); !w || w->window() != window() || QApplication::activePopupWidget())
                return false;
            if (IsShortCutKey(static_cast<QKeyEvent*>(E))) {
                // a shortcut ends the mode and does what it does outside it
                if (E->type() == QEvent::KeyPress)
                    SetState(sOff);
                return false;
            }
            if (E->type() == QEvent::ShortcutOverride) {
                E->accept();   // the key comes as a key press, which the bar takes
                return true;
            }
            if (E->type() == QEvent::KeyPress)
                BarKey(static_cast<QKeyEvent*>(E));
            else if (static_cast<QKeyEvent*>(E)->key() == Qt::Key_Alt && FAltAlone)
                SetState(sOff);
            return true;
        case QEvent::Hide:
            // The menu closed by a choice or a click elsewhere ends the mode; one closed for
            // the next title's (Left, Right) does not.
            if (FState == sDropped && IsTitleMenu(Obj))
                QTimer::singleShot(0, this, [self = QPointer<TKeyboardMenuBar>(this)] {
                    if (self && self->FState == sDropped && !QApplication::activePopupWidget())
                        self->SetState(sOff);
                });
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
            if (FState == sBar)
                SetState(sOff);
            return false;
        case QEvent::WindowDeactivate:
            // A menu closed by Esc may still take the activation after it is gone (its focus
            // comes late from a busy server): that is no leaving of the window.
            if (FState == sBar && Obj == window() && !qobject_cast<QMenu*>(QApplication::activeWindow()))
                SetState(sOff);
            return false;
        default:
            return false;
        }
    }

    void BarKey(QKeyEvent* E)
    {
        const int key = E->key();
        if (key == Qt::Key_Alt) {
            if (!E->isAutoRepeat())
                FAltAlone = true;
            return;
        }
        FAltAlone = false;
        const bool reversed = isRightToLeft();
        switch (key) {
        case Qt::Key_Escape:
        case Qt::Key_F10:
            SetState(sOff);
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (QAction* next = Step(FHot, (key == Qt::Key_Right) != reversed ? +1 : -1)) {
                FHot = next;
                update();
            }
            return;
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (QAction* hot = FHot ? FHot.data() : Step(nullptr, +1))
                Drop(hot);
            return;
        default:
            break;
        }
        QChar ch = E->text().size() == 1 ? E->text().at(0) : QChar();
        if (ch.isNull() && key > 0 && key < 0x10000 && QChar(char16_t(key)).isLetterOrNumber())
            ch = QChar(char16_t(key));
        if (ch.isLetterOrNumber())
            DropByHotkey(ch);
    }

    TKeys FKeys;
    TTitles FTitles;
    TState FState = sOff;
    QPointer<QAction> FHot;
    bool FAltAlone = false;
};

TKeyboardMenuBar* KeyboardBar(QMenuBar* Bar) { return dynamic_cast<TKeyboardMenuBar*>(Bar); }

}  // namespace

QMenuBar* CreateMenuBar(QWidget* Window) { return new TKeyboardMenuBar(Window); }

bool EnterMenuBarMode(QMenuBar* Bar)
{
    TKeyboardMenuBar* bar = KeyboardBar(Bar);
    return bar && bar->Enter();
}

bool DropMenuBarTitleByHotkey(QMenuBar* Bar, QChar Hotkey)
{
    TKeyboardMenuBar* bar = KeyboardBar(Bar);
    return bar && bar->DropByHotkey(Hotkey);
}
