// The user's input while the window's thread waits in the middle of a command.
#include "WaitInput.h"

#include "Controls.h"
#include "platform/rtl/Threads.h"
#include "platform/rtl/WaitGiveUp.h"
#include "platform/winapi/CommDlg.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

// The toolkit's own door for a key with its shortcuts (what a key from the window system goes
// through before it reaches the window): true when a shortcut took it.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace {

// The question a window asked to close during a wait puts.
const QString kWaitCloseText = QStringLiteral("Запись в базу данных ждёт, пока база освободится; окно закроется после записи.\n\n"
                                              "Не ждать записи и закрыть окно?");

bool IsInput(QEvent::Type T)
{
    switch (T) {
    case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::ShortcutOverride: case QEvent::Shortcut:
    case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: case QEvent::Wheel: case QEvent::ContextMenu: case QEvent::InputMethod:
    case QEvent::TouchBegin: case QEvent::TouchUpdate: case QEvent::TouchEnd: case QEvent::TouchCancel:
    case QEvent::NonClientAreaMouseButtonPress: case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick: case QEvent::NonClientAreaMouseMove:
    case QEvent::DragEnter: case QEvent::DragMove: case QEvent::DragLeave: case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The top-level widget of a window of the window system.
QWidget* WidgetOfWindow(const QWindow* Window)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == Window)
            return w;
    return nullptr;
}

class TWaitInput : public QObject {
public:
    static TWaitInput& Get()
    {
        static QPointer<TWaitInput> one;
        if (!one)
            one = new TWaitInput(qApp);
        return *one;
    }

    void Begin()
    {
        FWaiting = true;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !Held(w))
                FHeld.emplace_back(w);
        Filter(true);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }

    void End()
    {
        FWaiting = false;
        QApplication::restoreOverrideCursor();
        FQuestion.Dismiss();
        switch (LastUIWaitOutcome()) {
        case TUIWaitOutcome::Had:
            break;
        case TUIWaitOutcome::TimedOut:
            // the window stays: the box that says the write was not done advises trying again
            std::erase_if(FKept, [](const TKept& k) { return k.Close; });
            break;
        case TUIWaitOutcome::GivenUp: {
            // the user chose to close without the write: what was meant for the window goes with it
            std::vector<QObject*> closing;
            for (const TKept& k : FKept)
                if (k.Close && k.Target)
                    closing.push_back(k.Target);
            std::erase_if(FKept, [&](const TKept& k) { return !k.Close && Into(k, closing); });
            break;
        }
        }
        QueueReplay();
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* E) override
    {
        const QEvent::Type type = E->type();
        if (type == QEvent::Close)
            return FWaiting && HoldClose(Watched, E);
        if (!IsInput(type))
            return false;
        // what is handed back goes through; the input of a wait begun meanwhile is kept after
        // what is still to come
        if (FDelivering && !FWaiting)
            return false;
        if (!FWaiting && FKept.empty())
            return false;
        QWidget* top = nullptr;
        const bool toWindow = Watched->isWindowType();
        if (toWindow)
            top = WidgetOfWindow(static_cast<QWindow*>(Watched));
        else if (auto* w = qobject_cast<QWidget*>(Watched))
            top = w->window();
        if (!top || !Held(top))
            return false;
        switch (type) {
        case QEvent::ShortcutOverride:
            // the key itself comes next, and is kept
            E->accept();
            return true;
        case QEvent::DragEnter: case QEvent::DragMove: case QEvent::Drop:
            // a drop is refused: the pointer shows it
            E->ignore();
            return true;
        case QEvent::Shortcut: case QEvent::DragLeave:
        case QEvent::TouchBegin: case QEvent::TouchUpdate: case QEvent::TouchEnd: case QEvent::TouchCancel:
            return true;
        default:
            break;
        }
        // moves in a row count as the last one
        if (type == QEvent::MouseMove && !FKept.empty() && FKept.back().Target == Watched && FKept.back().Event &&
            FKept.back().Event->type() == QEvent::MouseMove &&
            static_cast<QMouseEvent*>(FKept.back().Event.get())->buttons() == static_cast<QMouseEvent*>(E)->buttons())
            FKept.pop_back();
        FKept.push_back(TKept{Watched, toWindow, false, std::unique_ptr<QEvent>(E->clone())});
        return true;
    }

private:
    struct TKept {
        QPointer<QObject> Target;
        bool ToWindow = false;
        bool Close = false;   // the window asked to close
        std::unique_ptr<QEvent> Event;
    };
    std::deque<TKept> FKept;
    std::vector<QPointer<QWidget>> FHeld;
    TGiveUpQuestion FQuestion;
    bool FWaiting = false;
    bool FFiltering = false;
    bool FReplayQueued = false;
    int FDelivering = 0;

    explicit TWaitInput(QObject* Parent) : QObject(Parent) {}

    bool Held(const QWidget* Window) const { return std::find(FHeld.begin(), FHeld.end(), Window) != FHeld.end(); }

    // Whether the kept input goes to one of the windows.
    static bool Into(const TKept& K, const std::vector<QObject*>& Windows)
    {
        QObject* top = K.Target;
        if (auto* w = qobject_cast<QWidget*>(top))
            top = w->window();
        else if (K.ToWindow)
            top = WidgetOfWindow(static_cast<QWindow*>(top));
        return std::find(Windows.begin(), Windows.end(), top) != Windows.end();
    }

    void Filter(bool On)
    {
        if (On == FFiltering)
            return;
        FFiltering = On;
        if (On)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }

    // A window the wait holds asked to close: it stays up and closes after the input kept before.
    bool HoldClose(QObject* Watched, QEvent* E)
    {
        auto* widget = qobject_cast<QWidget*>(Watched);
        if (!widget || !widget->isWindow() || !Held(widget))
            return false;
        E->ignore();
        const bool asked = std::any_of(FKept.begin(), FKept.end(), [&](const TKept& k) { return k.Close && k.Target == widget; });
        if (!asked)
            FKept.push_back(TKept{widget, false, true, nullptr});
        FQuestion.Ask(widget, kWaitCloseText, [] { GiveUpUIWait(); });
        return true;
    }

    // Hands the kept input back from the event loop, one at a time: each may start a command
    // that waits in its turn (and keeps what follows), and a box one of them opens is answered
    // first.
    void QueueReplay()
    {
        if (FKept.empty()) {
            Quiet();
            return;
        }
        if (FReplayQueued)
            return;
        FReplayQueued = true;
        QueueOnUIThread([self = QPointer<TWaitInput>(this)] {
            RunAfterUIWait([self] {
                if (self)
                    self->ReplayNext();
            });
        });
    }

    void ReplayNext()
    {
        FReplayQueued = false;
        // its end hands on
        if (FWaiting)
            return;
        if (FKept.empty()) {
            Quiet();
            return;
        }
        if (QWidget* box = QApplication::activeModalWidget(); box && !Held(box)) {
            FReplayQueued = true;
            QTimer::singleShot(20, this, [this] { ReplayNext(); });
            return;
        }
        TKept k = std::move(FKept.front());
        FKept.pop_front();
        ++FDelivering;
        GuardedCall([&] { Deliver(k); });
        --FDelivering;
        QueueReplay();
    }

    static void Deliver(TKept& K)
    {
        if (!K.Target)
            return;
        if (K.Close) {
            if (auto* w = qobject_cast<QWidget*>(K.Target.data()); w && w->isVisible())
                w->close();
            return;
        }
        QEvent* e = K.Event.get();
        if (K.ToWindow && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
            // a key goes where the keyboard is now, through the shortcuts first
            QObject* to = QGuiApplication::focusWindow();
            if (!to)
                to = K.Target;
            auto* key = static_cast<QKeyEvent*>(e);
            if (e->type() == QEvent::KeyPress &&
                qt_sendShortcutOverrideEvent(to, key->timestamp(), key->key(), key->modifiers(), key->text(),
                                             key->isAutoRepeat(), ushort(key->count())))
                return;
            QCoreApplication::sendEvent(to, e);
            return;
        }
        QCoreApplication::sendEvent(K.Target, e);
    }

    // Nothing kept and no wait: input goes its usual way.
    void Quiet()
    {
        if (FWaiting || !FKept.empty())
            return;
        Filter(false);
        FHeld.clear();
    }
};

}  // namespace

void InstallUIWaitInput()
{
    TUIWaitRoutines r;
    r.Begin = [] {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            TWaitInput::Get().Begin();
    };
    r.Pause = [](int Ms) {
        bool handled = false;
        if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
            GuardedCall([&] { handled = d->processEvents(QEventLoop::AllEvents); });
        if (!handled)
            QThread::msleep(std::max(1, std::min(Ms, 10)));
    };
    r.End = [] {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            TWaitInput::Get().End();
    };
    SetUIWaitRoutines(std::move(r));
}

// ---------------------------------------------------------------- TGiveUpQuestion

namespace {

// Answered or taken away, the box hands the keyboard back to the window, unless the user has
// gone to another program meanwhile. The program had the keyboard when the box itself was
// active, or when it still took another of its windows for the active one (the box closed
// before the news of its own activation came in).
class TGiveUpBox : public QMessageBox {
public:
    TGiveUpBox(QWidget* Window, const QString& Text)
        : QMessageBox(QMessageBox::Question, Window->windowTitle(), Text, QMessageBox::NoButton, Window), FWindow(Window)
    {
        // a button closes the box without passing done()
        connect(this, &QMessageBox::buttonClicked, this, &TGiveUpBox::NoteKeyboard);
        connect(this, &QDialog::finished, this, [this] {
            if (FHadKeyboard)
                ReturnActivation(FWindow);
        });
    }
    void done(int Result) override
    {
        NoteKeyboard();
        QMessageBox::done(Result);
    }

private:
    void NoteKeyboard() { FHadKeyboard = isActiveWindow() || QApplication::activeWindow(); }
    QPointer<QWidget> FWindow;
    bool FHadKeyboard = false;
};

}  // namespace

void TGiveUpQuestion::Ask(QWidget* Window, const QString& Text, std::function<void()> GiveUp)
{
    if (!FBox) {
        auto* box = new TGiveUpBox(Window, Text);
        box->setObjectName(Name());
        box->setAttribute(Qt::WA_DeleteOnClose);
        QPushButton* giveUp = box->addButton(GiveUpCaption(), QMessageBox::AcceptRole);
        QPushButton* wait = box->addButton(WaitCaption(), QMessageBox::RejectRole);
        box->setDefaultButton(wait);
        box->setEscapeButton(wait);
        QObject::connect(giveUp, &QPushButton::clicked, box, [GiveUp = std::move(GiveUp)] {
            GuardedCall([&] { GiveUp(); });
        });
        FBox = box;
    }
    // beside the window and holding up nothing but it
    FBox->setWindowModality(Qt::WindowModal);
    FBox->show();
    FBox->raise();
    FBox->activateWindow();
}

void TGiveUpQuestion::Dismiss()
{
    if (FBox)
        FBox->close();
    FBox.clear();
}

bool TGiveUpQuestion::Shown() const
{
    return FBox && FBox->isVisible();
}
