// The user's input while the window's thread waits in the middle of a command.
#include "WaitInput.h"

#include "Buttons.h"
#include "Controls.h"
#include "ComCtrls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Mask.h"
#include "StdCtrls.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Threads.h"
#include "platform/rtl/WaitGiveUp.h"
#include "platform/winapi/CommDlg.h"
#include "platform/winapi/DialogWindows.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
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
// Why what the user did during a wait is not done, and what to do.
const QString kShownChanged =
    QStringLiteral("Пока программа ждала базу данных, то, что показано в окне, изменилось, поэтому сделанное за это время не выполнено:");
const QString kWriteFailed =
    QStringLiteral("Запись в базу данных не выполнена, поэтому сделанное во время ожидания тоже не выполнено:");
const QString kKeptFailed =
    QStringLiteral("Сделанное во время ожидания базы данных привело к ошибке, поэтому остальное не выполнено:");
const QString kJobChanged =
    QStringLiteral("Пока шла обработка данных, то, что показано в окне, изменилось, поэтому сделанное за это время не выполнено:");
const QString kDoAgain = QStringLiteral("Повторите нужное.");
const QString kGivenUp =
    QStringLiteral("Вы решили не ждать базу данных и закрыть окно, поэтому сделанное во время ожидания не выполнено:");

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

// Input that does something where it lands (moves and releases end what a press began).
bool Acts(QEvent::Type T)
{
    switch (T) {
    case QEvent::KeyPress: case QEvent::MouseButtonPress: case QEvent::MouseButtonDblClick: case QEvent::Wheel:
    case QEvent::ContextMenu: case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

bool IsMouse(QEvent::Type T)
{
    return T == QEvent::MouseButtonPress || T == QEvent::MouseButtonRelease || T == QEvent::MouseButtonDblClick ||
           T == QEvent::MouseMove;
}

// Input that lands where the pointer is.
bool HasPoint(QEvent::Type T)
{
    return T == QEvent::MouseButtonPress || T == QEvent::MouseButtonDblClick || T == QEvent::Wheel || T == QEvent::ContextMenu;
}

// Input kept as its values. A pointer event's points are shared with the device's current
// state, which the next input rewrites: its copy to hand back is made anew from the values.
class TInput {
public:
    explicit TInput(const QEvent* E) : FType(E->type())
    {
        if (IsMouse(FType) || FType == QEvent::Wheel) {
            const auto* p = static_cast<const QSinglePointEvent*>(E);
            FLocal = p->position();
            FScene = p->scenePosition();
            FGlobal = p->globalPosition();
            FButton = p->button();
            FButtons = p->buttons();
            FModifiers = p->modifiers();
            FDevice = p->pointingDevice();
            FTimestamp = p->timestamp();
            if (FType == QEvent::Wheel) {
                const auto* w = static_cast<const QWheelEvent*>(E);
                FPixelDelta = w->pixelDelta();
                FAngleDelta = w->angleDelta();
                FPhase = w->phase();
                FInverted = w->inverted();
                FSource = w->source();
            }
            return;
        }
        FOther.reset(E->clone());
        if (FType == QEvent::ContextMenu) {
            FLocal = static_cast<const QContextMenuEvent*>(E)->pos();
            FGlobal = static_cast<const QContextMenuEvent*>(E)->globalPos();
        }
    }

    QEvent::Type Type() const { return FType; }
    // Where input that lands where the pointer is lands, in what it was sent to.
    QPoint Point() const { return FLocal.toPoint(); }
    Qt::MouseButton Button() const { return FButton; }
    Qt::MouseButtons Buttons() const { return FButtons; }
    const QKeyEvent* Key() const
    {
        return FType == QEvent::KeyPress || FType == QEvent::KeyRelease ? static_cast<const QKeyEvent*>(FOther.get()) : nullptr;
    }

    // Where on the screen it lands in Target as that lies now.
    QPointF GlobalIn(QObject* Target) const
    {
        if (auto* w = qobject_cast<QWidget*>(Target))
            return w->mapToGlobal(FLocal);
        if (Target && Target->isWindowType())
            return static_cast<QWindow*>(Target)->mapToGlobal(FLocal);
        return FGlobal;
    }
    // Made for Target as it lies now: the window may have moved since, and what the user aimed
    // at moved with it.
    std::unique_ptr<QEvent> Make(QObject* Target) const
    {
        const QPointF global = GlobalIn(Target);
        if (FType == QEvent::Wheel) {
            auto w = std::make_unique<QWheelEvent>(FLocal, global, FPixelDelta, FAngleDelta, FButtons, FModifiers, FPhase,
                                                   FInverted, FSource, FDevice);
            w->setTimestamp(FTimestamp);
            return w;
        }
        if (IsMouse(FType)) {
            auto m = std::make_unique<QMouseEvent>(FType, FLocal, FScene, global, FButton, FButtons, FModifiers, FDevice);
            m->setTimestamp(FTimestamp);
            return m;
        }
        if (FType == QEvent::ContextMenu) {
            const auto* c = static_cast<const QContextMenuEvent*>(FOther.get());
            return std::make_unique<QContextMenuEvent>(c->reason(), c->pos(), global.toPoint(), c->modifiers());
        }
        return std::unique_ptr<QEvent>(FOther->clone());
    }

private:
    QEvent::Type FType;
    std::unique_ptr<QEvent> FOther;   // input without points (keys, a context request)
    QPointF FLocal, FScene, FGlobal;
    Qt::MouseButton FButton = Qt::NoButton;
    Qt::MouseButtons FButtons;
    Qt::KeyboardModifiers FModifiers;
    const QPointingDevice* FDevice = nullptr;
    quint64 FTimestamp = 0;
    QPoint FPixelDelta, FAngleDelta;
    Qt::ScrollPhase FPhase = Qt::NoScrollPhase;
    bool FInverted = false;
    Qt::MouseEventSource FSource = Qt::MouseEventNotSynthesized;
};

// The top-level widget of a window of the window system.
QWidget* WidgetOfWindow(const QWindow* Window)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == Window)
            return w;
    return nullptr;
}

QString Address(const void* P)
{
    return QString::number(quintptr(P), 16);
}

QString PlainCaption(QString Text)
{
    // the hot key's mark and a shortcut shown after a tab
    return Text.section(u'\t', 0, 0).remove(u'&').trimmed();
}

// The label the user reads a control by: its own, else the one just before it on its line,
// else the name the control gives itself.
QString LabelOf(TControl* C)
{
    TWinControl* parent = C->Parent();
    if (!parent)
        return C->KeptInputName();
    const TRect at = C->BoundsRect();
    TCustomLabel* before = nullptr;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        auto* label = dynamic_cast<TCustomLabel*>(parent->Controls(i));
        if (!label || !label->Visible() || PlainCaption(label->Caption()).isEmpty())
            continue;
        if (label->FocusControl() == C)
            return PlainCaption(label->Caption());
        const TRect l = label->BoundsRect();
        if (l.Right <= at.Left && l.Top < at.Bottom && at.Top < l.Bottom && (!before || l.Right > before->BoundsRect().Right))
            before = label;
    }
    return before ? PlainCaption(before->Caption()) : C->KeptInputName();
}

// A click on a control in the user's words: a button, a check box and the like by what it is
// and its caption; a field's text is what it holds, its label what it is. Empty: nothing says.
QString ClickWords(TControl* C, const TPoint& At)
{
    // a tab and a button of a radio group by their captions
    if (auto* pages = dynamic_cast<TPageControl*>(C)) {
        const int tab = pages->IndexOfTabAt(At.X, At.Y);
        return tab < 0 ? QString() : QStringLiteral("щелчок по вкладке «%1»").arg(PlainCaption(pages->Pages(tab)->Caption()));
    }
    if (auto* group = dynamic_cast<TCustomRadioGroup*>(C)) {
        for (int i = 0; i < group->Items()->Count(); ++i) {
            if (!PtInRect(group->ButtonRect(i), At))
                continue;
            QString words = QStringLiteral("щелчок по переключателю «%1»").arg(PlainCaption(group->Items()->Strings(i)));
            if (const QString caption = PlainCaption(group->Caption()); !caption.isEmpty())
                words += QStringLiteral(" группы «%1»").arg(caption);
            return words;
        }
    }
    const QString caption = PlainCaption(C->Caption());
    const bool button = dynamic_cast<TButton*>(C) || dynamic_cast<TSpeedButton*>(C);
    const bool captioned = button || dynamic_cast<TButtonControl*>(C) || !dynamic_cast<TWinControl*>(C);
    const QString label = captioned && !caption.isEmpty() ? QString() : LabelOf(C);
    if (!label.isEmpty())
        return QStringLiteral("щелчок по полю «%1»").arg(label);
    if (caption.isEmpty())
        return QString();
    if (button)
        return QStringLiteral("щелчок по кнопке «%1»").arg(caption);
    if (dynamic_cast<TRadioButton*>(C))
        return QStringLiteral("щелчок по переключателю «%1»").arg(caption);
    if (dynamic_cast<TCustomCheckBox*>(C))
        return QStringLiteral("щелчок по флажку «%1»").arg(caption);
    return QStringLiteral("щелчок по «%1»").arg(caption);
}

// The control a widget belongs to (a part of a control has no control of its own).
TWinControl* ControlOfWidget(QWidget* W)
{
    for (; W; W = W->isWindow() ? nullptr : W->parentWidget())
        if (TWinControl* c = FindControlOfWidget(W))
            return c;
    return nullptr;
}

// What a click at a point of a widget acts on, for comparing, and Words for the user. Whole:
// the control as a whole, not the part of it under the point (a wheel turns the control).
QString AimAt(QWidget* Under, QPoint Local, QString& Words, bool Whole = false)
{
    Words.clear();
    if (!Under)
        return QStringLiteral("nothing");
    const QString widget = Address(Under);
    if (auto* bar = qobject_cast<QMenuBar*>(Under)) {
        QAction* a = bar->actionAt(Local);
        if (a)
            Words = QStringLiteral("щелчок по меню «%1»").arg(PlainCaption(a->text()));
        return widget + u' ' + Address(a);
    }
    if (auto* menu = qobject_cast<QMenu*>(Under)) {
        QAction* a = menu->actionAt(Local);
        if (a)
            Words = QStringLiteral("щелчок по пункту меню «%1»").arg(PlainCaption(a->text()));
        return widget + u' ' + Address(a);
    }
    TWinControl* c = ControlOfWidget(Under);
    if (!c)
        return widget;
    if (Whole)
        return widget + u' ' + Address(c);
    const QPoint global = Under->mapToGlobal(Local);
    TControl* target = c;
    if (TControl* inner = c->ControlAtPos(c->ScreenToClient(TPoint(global.x(), global.y())), true))
        target = inner;
    const TPoint at = target->ScreenToClient(TPoint(global.x(), global.y()));
    QString aim;
    try {
        aim = target->KeptInputAim(at.X, at.Y, Words);
    } catch (...) {
        // what cannot be told is never met again
        static quint64 failed = 0;
        aim = QStringLiteral("unknown %1").arg(++failed);
    }
    if (Words.isEmpty())
        Words = ClickWords(target, at);
    // a tab or a button of a group is what the click chooses
    if (dynamic_cast<TPageControl*>(target) || dynamic_cast<TCustomRadioGroup*>(target))
        aim += u' ' + Words;
    return widget + u' ' + Address(target) + u' ' + aim;
}

// How the window's controls lay out what they show (KeptInputView).
QStringList ShownIn(QWidget* Window)
{
    QStringList views;
    if (!Window)
        return views;
    for (QWidget* w : Window->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        TWinControl* c = FindControlOfWidget(w);
        if (!c || c->Widget() != w)
            continue;
        try {
            const QString v = c->KeptInputView();
            if (!v.isEmpty())
                views << Address(c) + u' ' + v;
        } catch (...) {
            static quint64 failed = 0;
            views << QStringLiteral("unknown %1").arg(++failed);
        }
    }
    return views;
}

// The label of the field a widget belongs to (empty: none).
QString FieldOfWidget(QWidget* W)
{
    TWinControl* c = ControlOfWidget(W);
    return c ? LabelOf(c) : QString();
}

// A text box the user types into, not the cell editor of a view: what is typed there means the
// same whatever the window's views show.
bool IsTextBox(QWidget* W)
{
    TWinControl* c = ControlOfWidget(W);
    if (!dynamic_cast<TCustomEdit*>(c) || !c->KeptInputView().isEmpty())
        return false;
    TWinControl* holder = c->Parent();
    return !holder || holder->KeptInputView().isEmpty();
}

// A key in words: the names the keyboard shows.
QString KeyWords(const QKeyEvent* K)
{
    static const QHash<int, QString> names = {
        {Qt::Key_Space, QStringLiteral("Пробел")},        {Qt::Key_Return, QStringLiteral("Enter")},
        {Qt::Key_Enter, QStringLiteral("Enter")},         {Qt::Key_Escape, QStringLiteral("Esc")},
        {Qt::Key_Up, QStringLiteral("стрелка вверх")},    {Qt::Key_Down, QStringLiteral("стрелка вниз")},
        {Qt::Key_Left, QStringLiteral("стрелка влево")},  {Qt::Key_Right, QStringLiteral("стрелка вправо")},
        {Qt::Key_Backtab, QStringLiteral("Tab")},
    };
    QString name = names.value(K->key());
    if (name.isEmpty())
        name = QKeySequence(K->key()).toString(QKeySequence::NativeText);
    QString mods;
    if (K->modifiers() & Qt::ControlModifier)
        mods += QStringLiteral("Ctrl+");
    if (K->modifiers() & Qt::AltModifier)
        mods += QStringLiteral("Alt+");
    if (K->modifiers() & Qt::ShiftModifier)
        mods += QStringLiteral("Shift+");
    return QStringLiteral("клавиша «%1%2»").arg(mods, name);
}

bool IsModifierKey(int Key)
{
    return Key == Qt::Key_Shift || Key == Qt::Key_Control || Key == Qt::Key_Alt || Key == Qt::Key_Meta ||
           Key == Qt::Key_AltGr || Key == Qt::Key_CapsLock || Key == Qt::Key_NumLock;
}

// Typed text, as opposed to a key that commands.
bool IsTyping(const QKeyEvent* K)
{
    return !K->text().isEmpty() && K->text().at(0).isPrint() && K->key() != Qt::Key_Space &&
           !(K->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

class TWaitInput : public QObject {
public:
    static TWaitInput& Get()
    {
        if (!Instance())
            new TWaitInput(qApp);
        return *Instance();
    }
    // nullptr before the first wait
    static TWaitInput* Existing() { return Instance(); }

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
        FRebase = true;
        QApplication::restoreOverrideCursor();
        FQuestion.Dismiss();
        const TUIWaitOutcome outcome = LastUIWaitOutcome();
        // the answer not to wait came too late: the write is over, or failed on its own
        if (outcome != TUIWaitOutcome::GivenUp)
            FClosingWithoutWaiting.clear();
        switch (outcome) {
        case TUIWaitOutcome::Had:
            break;
        case TUIWaitOutcome::TimedOut:
            // the window stays: the box that says the write was not done advises trying again,
            // and what was done meanwhile counted on the write
            std::erase_if(FKept, [](const TKept& k) { return k.Close; });
            Refuse(kWriteFailed);
            break;
        case TUIWaitOutcome::GivenUp: {
            // the user chose to close without the write: what was meant for the window goes with
            // it, and a box says what before it closes
            std::vector<QObject*> closing;
            for (TKept& k : FKept)
                if (k.Close && k.Target) {
                    closing.push_back(k.Target);
                    k.GivenUp = true;
                }
            Refuse(kGivenUp, std::nullopt, &closing, false);
            break;
        }
        }
        QueueReplay();
    }

    // An error was told: what waits to be taken counted on what failed (the write that waited,
    // or kept input being handed back).
    void ErrorTold()
    {
        // told while a job holds a part of the window: about no input kept for it
        if (FWaiting || FKept.empty() || (JobsHold() && !FDelivering))
            return;
        Refuse(FDelivering ? kKeptFailed : kWriteFailed);
        QueueReplay();
    }

    bool ClosingWithoutWaiting(const QWidget* Window) const { return Window && FClosingWithoutWaiting == Window; }

    bool Coming() const
    {
        return FWaiting || (!FKept.empty() && (FReplayQueued || !FJobs.empty() || JobsHold()));
    }

    // The user chose not to wait and to close Window: the box comes once a job holding a part of
    // it is over (after the job's own box).
    void GiveUp(QWidget* Window)
    {
        const std::vector<QObject*> closing{Window};
        const size_t before = FKept.size();
        Refuse(kGivenUp, std::nullopt, &closing, false);
        if (FKept.size() != before && !FKept.empty() && !FKept.front().NotDone.isEmpty())
            FKept.front().ForJob = true;
        QueueReplay();
    }

    void AfterKept(QObject* Context, std::function<void()> Then)
    {
        FAfterKept.emplace_back(Context, std::move(Then));
        RunAfterKept();
    }

    // A job holds Part (or gives it back): input for it is kept meanwhile.
    void JobPart(QWidget* Part, bool Held)
    {
        std::erase_if(FJobParts, [](const QPointer<QWidget>& p) { return !p; });
        const auto at = std::find(FJobParts.begin(), FJobParts.end(), Part);
        if (Held) {
            if (at == FJobParts.end())
                FJobParts.emplace_back(Part);
            Filter(true);
            return;
        }
        if (at == FJobParts.end())
            return;
        FJobParts.erase(at);
        if (JobsHold())
            return;
        FJobButtons = Qt::NoButton;
        // the user gave the input knowing the job runs: what it changed is what the input meets,
        // and a click is taken where it still lands on what it landed on
        FRebase = true;
        QueueReplay();
    }

    // Only a job that input handed back started holds the rest up: one the user started
    // before keeps its own way with what the wait kept (a close asked meanwhile gives it up).
    void JobHolds(const void* Job, bool Held)
    {
        if (Held) {
            if (FDelivering && !FWaiting)
                FJobs.push_back(Job);
            return;
        }
        if (std::erase(FJobs, Job) && FJobs.empty()) {
            // what the job did is what the user asked for by the input that started it
            FRebase = true;
            QueueReplay();
        }
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* E) override
    {
        const QEvent::Type type = E->type();
        if (type == QEvent::Close)
            return FWaiting && HoldClose(Watched, E);
        if (type == QEvent::Show && FDelivering && !FWaiting && Watched->isWidgetType() &&
            static_cast<QWidget*>(Watched)->windowType() == Qt::Popup) {
            // a popup kept input opens (a context menu runs its own loop) takes what follows
            QueueReplay();
            return false;
        }
        if (!IsInput(type))
            return false;
        // what is handed back goes through; the input of a wait begun meanwhile is kept after
        // what is still to come
        if (FDelivering && !FWaiting)
            return false;
        if (!FWaiting && JobsHold() && KeepForJob(Watched, E))
            return true;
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
        if (type == QEvent::MouseMove && !FKept.empty() && FKept.back().Target == Watched && FKept.back().Input &&
            FKept.back().Input->Type() == QEvent::MouseMove &&
            FKept.back().Input->Buttons() == static_cast<QMouseEvent*>(E)->buttons())
            FKept.pop_back();
        TKept k;
        k.Target = Watched;
        k.ToWindow = toWindow;
        k.Input.emplace(E);
        k.Window = top;
        // given in a wait to what a job holds: it waits for the job's end as well
        k.ForJob = JobsHold() && ForHeldPart(Watched, E, top);
        return Keep(std::move(k), type);
    }

private:
    struct TKept {
        QPointer<QObject> Target;
        bool ToWindow = false;
        bool Close = false;     // the window asked to close
        bool GivenUp = false;   // ... and the user chose not to wait for the write
        bool ForJob = false;    // kept while a job held what it was given to
        std::optional<TInput> Input;
        // input that acts: the window it was given in and what that showed then
        QPointer<QWidget> Window;
        std::shared_ptr<const QStringList> Shown;
        // input that lands where the pointer is: what it landed on
        bool Aimed = false;
        QPointer<QWidget> Under;
        QString Aim, Words;
        // a key: the label of the field it is typed into
        QString Field;
        // a box that says what was not done, shown in its turn
        QString NotDone;
    };
    std::deque<TKept> FKept;
    std::vector<QPointer<QWidget>> FHeld;
    TGiveUpQuestion FQuestion;
    std::shared_ptr<const QStringList> FLastShown;
    QPointer<QWidget> FClosingWithoutWaiting;
    Qt::MouseButtons FButtonsDown;   // pressed by input handed back, not yet let go
    bool FWaiting = false;
    // what the command that waited does once its write is over is what the user expected
    // meanwhile: what the windows show then is what the kept input meets
    bool FRebase = false;
    bool FFiltering = false;
    bool FReplayQueued = false;
    int FDelivering = 0;
    std::vector<const void*> FJobs;   // jobs kept input started, holding the window's controls
    // Parts of windows jobs hold (KeepInputForJob), and the mouse buttons pressed in them whose
    // releases are kept with the presses.
    std::vector<QPointer<QWidget>> FJobParts;
    Qt::MouseButtons FJobButtons;
    // What waits for the kept input to be handed back (RunAfterKeptInput).
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> FAfterKept;
    bool FAfterKeptQueued = false;

    // Runs what waits for the kept input once none is coming, from the event loop.
    void RunAfterKept()
    {
        if (FAfterKept.empty() || FAfterKeptQueued || Coming())
            return;
        FAfterKeptQueued = true;
        QueueOnUIThread([self = QPointer<TWaitInput>(this)] {
            RunAfterUIWait([self] {
                if (!self)
                    return;
                self->FAfterKeptQueued = false;
                // input kept meanwhile comes first
                if (self->Coming())
                    return;
                for (auto& [context, then] : std::exchange(self->FAfterKept, {}))
                    if (context)
                        GuardedCall([&] { then(); });
            });
        });
    }

    bool JobsHold() const
    {
        return std::any_of(FJobParts.begin(), FJobParts.end(), [](const QPointer<QWidget>& p) { return !p.isNull(); });
    }
    bool PartHeld(const QWidget* W) const
    {
        return W && std::any_of(FJobParts.begin(), FJobParts.end(),
                                [W](const QPointer<QWidget>& p) { return p && (p == W || p->isAncestorOf(W)); });
    }

    static bool IsKey(QEvent::Type T)
    {
        return T == QEvent::KeyPress || T == QEvent::KeyRelease || T == QEvent::ShortcutOverride || T == QEvent::Shortcut ||
               T == QEvent::InputMethod;
    }
    // Input for a part a job holds: a press, a wheel or a context request that lands on it, a key
    // while the keyboard the job took from it is still where the toolkit put it.
    bool ForHeldPart(QObject* Watched, QEvent* E, QWidget* Top) const
    {
        const QEvent::Type type = E->type();
        // keys given after a press on the part go where it puts the keyboard
        if (IsKey(type))
            return PartHeld(KeyboardTakenFrom(Top)) || PressComing(Top, true);
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::Wheel &&
            type != QEvent::ContextMenu)
            return false;
        QWidget* under = qobject_cast<QWidget*>(Watched);
        if (Watched->isWindowType()) {
            const QPoint at = type == QEvent::ContextMenu ? static_cast<QContextMenuEvent*>(E)->pos()
                                                          : static_cast<QSinglePointEvent*>(E)->position().toPoint();
            under = Top->childAt(at);
        }
        return PartHeld(under);
    }

    // The last press in the window still to be handed back (kept for a job: ForJob), nullptr
    // when none is.
    const TKept* PressComing(const QWidget* Top, bool ForJob) const
    {
        for (auto k = FKept.rbegin(); k != FKept.rend(); ++k)
            if ((k->ForJob || !ForJob) && k->Window == Top && k->Input &&
                (k->Input->Type() == QEvent::MouseButtonPress || k->Input->Type() == QEvent::MouseButtonDblClick))
                return &*k;
        return nullptr;
    }

    // Input while jobs hold parts of windows: a click, a wheel or a context request on a part
    // is kept, and so are the keys while the keyboard the job took from a part is still where
    // the toolkit put it (the keys go where the keyboard is once the job gives it back). Any
    // other input goes its usual way: the window's other controls stay usable.
    bool KeepForJob(QObject* Watched, QEvent* E)
    {
        const QEvent::Type type = E->type();
        const bool toWindow = Watched->isWindowType();
        QWidget* top = nullptr;
        if (toWindow)
            top = WidgetOfWindow(static_cast<QWindow*>(Watched));
        else if (auto* w = qobject_cast<QWidget*>(Watched))
            top = w->window();
        if (!top || !top->windowHandle())
            return false;
        const bool key = IsKey(type);
        if (type == QEvent::MouseButtonRelease) {
            const Qt::MouseButton button = static_cast<QMouseEvent*>(E)->button();
            if (!(FJobButtons & button))
                return false;
            FJobButtons &= ~button;
        } else if (!ForHeldPart(Watched, E, top)) {
            return false;
        } else if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            FJobButtons |= static_cast<QMouseEvent*>(E)->button();
        }
        if (type == QEvent::ShortcutOverride) {
            // the key itself comes next, and is kept
            E->accept();
            return true;
        }
        if (type == QEvent::Shortcut)
            return true;
        TKept k;
        // a key goes to the window, and from there where the keyboard is when it is handed back
        k.Target = key ? static_cast<QObject*>(top->windowHandle()) : Watched;
        k.ToWindow = key || toWindow;
        k.ForJob = true;
        k.Input.emplace(E);
        k.Window = top;
        return Keep(std::move(k), type);
    }

    // Keeps the input with what it meets now, as the window shows it to the user.
    bool Keep(TKept K, QEvent::Type Type)
    {
        if (Type == QEvent::KeyPress && K.Window) {
            // where the keyboard goes once the press before it is taken, else where it is
            if (const TKept* press = PressComing(K.Window, false))
                K.Field = FieldOfWidget(press->Under);
            else if (QWidget* from = KeyboardTakenFrom(K.Window))
                K.Field = FieldOfWidget(from);
            else if (QApplication::focusWidget() && QApplication::focusWidget()->window() == K.Window)
                K.Field = FieldOfWidget(QApplication::focusWidget());
        }
        if (Acts(Type)) {
            K.Shown = ShownNow(K.Window);
            if (HasPoint(Type))
                AimNow(K);
        }
        FKept.push_back(std::move(K));
        return true;
    }

    explicit TWaitInput(QObject* Parent) : QObject(Parent) { Instance() = this; }
    ~TWaitInput() override { Instance() = nullptr; }
    static TWaitInput*& Instance()
    {
        static TWaitInput* one = nullptr;
        return one;
    }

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

    std::shared_ptr<const QStringList> ShownNow(QWidget* Window)
    {
        QStringList views = ShownIn(Window);
        if (!FLastShown || *FLastShown != views)
            FLastShown = std::make_shared<const QStringList>(std::move(views));
        return FLastShown;
    }

    void Rebase()
    {
        for (TKept& k : FKept)
            if (k.Shown && k.Window)
                k.Shown = ShownNow(k.Window);
    }

    // The widget under the point of input that lands where the pointer is, and the point in it.
    static QWidget* UnderPoint(const TKept& K, QPoint& Local)
    {
        const QPoint at = K.Input->Point();
        if (K.ToWindow) {
            QWidget* top = K.Window;
            if (!top)
                return nullptr;
            QWidget* under = top->childAt(at);
            if (!under)
                under = top;
            Local = under->mapFrom(top, at);
            return under;
        }
        Local = at;
        return qobject_cast<QWidget*>(K.Target.data());
    }

    static void AimNow(TKept& K)
    {
        QPoint local;
        QWidget* under = UnderPoint(K, local);
        K.Aimed = true;
        K.Under = under;
        K.Aim = AimAt(under, local, K.Words, K.Input->Type() == QEvent::Wheel);
        if (K.Input->Type() == QEvent::Wheel)
            K.Words = QStringLiteral("прокрутка колёсиком мыши");
        else if (K.Words.isEmpty())
            K.Words = QStringLiteral("щелчок мышью");
    }

    // A popup opened by input handed back (a menu) takes the pointer's input, as the window
    // system hands it to a popup.
    bool PopupTakes(const TKept& K) const
    {
        QWidget* popup = QApplication::activePopupWidget();
        return popup && !Held(popup) && K.Input && (IsMouse(K.Input->Type()) || K.Input->Type() == QEvent::Wheel);
    }

    // A press beside a popup that input handed back opened, but for one on a menu bar (which
    // shuts or switches the bar's menu).
    bool PopupMissed(const TKept& K) const
    {
        if (!PopupTakes(K) || (K.Input->Type() != QEvent::MouseButtonPress && K.Input->Type() != QEvent::MouseButtonDblClick))
            return false;
        if (qobject_cast<QMenuBar*>(K.Under.data()))
            return false;
        QWidget* popup = QApplication::activePopupWidget();
        return !popup->rect().contains(popup->mapFromGlobal(K.Input->GlobalIn(K.Target).toPoint()));
    }

    // A key handed back now goes into a text box.
    static bool KeyIntoTextBox(const TKept& K)
    {
        if (!K.Input || !K.Input->Key() || !K.ToWindow)
            return false;
        QWidget* focus = QApplication::focusWidget();
        return focus && focus->window()->windowHandle() == KeyboardWindow(K) && IsTextBox(focus);
    }

    // Whether kept input still meets what it was given on. What is typed into a text box means the
    // same whatever the views show.
    bool StillAimed(const TKept& K)
    {
        if (!K.Shown || PopupTakes(K) || KeyIntoTextBox(K))
            return true;
        if (!K.Window || *K.Shown != *ShownNow(K.Window))
            return false;
        if (!K.Aimed)
            return true;
        QPoint local;
        QWidget* under = UnderPoint(K, local);
        QString words;
        return under == K.Under && AimAt(under, local, words, K.Input->Type() == QEvent::Wheel) == K.Aim;
    }

    // What the user did that is not done, in words: clicks by what they landed on, keys by
    // their names, typing by its text.
    static QStringList NotDoneWords(const std::deque<TKept>& Kept)
    {
        QStringList items;
        QString typed, field;
        const auto endTyping = [&] {
            if (!typed.isEmpty())
                items << (field.isEmpty() ? QStringLiteral("ввод «%1»").arg(typed)
                                          : QStringLiteral("ввод «%1» в поле «%2»").arg(typed, field));
            typed.clear();
        };
        for (const TKept& k : Kept) {
            if (k.Close || !k.Input || !Acts(k.Input->Type()))
                continue;
            if (const QKeyEvent* key = k.Input->Key()) {
                if (IsModifierKey(key->key()))
                    continue;
                if (IsTyping(key)) {
                    if (k.Field != field)
                        endTyping();
                    field = k.Field;
                    typed += key->text();
                    continue;
                }
                endTyping();
                items << KeyWords(key);
                continue;
            }
            endTyping();
            if (k.Aimed && (items.isEmpty() || items.back() != k.Words || k.Input->Type() != QEvent::Wheel))
                items << k.Words;
        }
        endTyping();
        return items;
    }

    // The kept input is not taken: a box says what of it is not done, and why. The window's
    // closes stay, and the releases of buttons that input handed back pressed.
    // Only: just what goes to these windows (all when nullptr). DoAgain: the box advises doing
    // it again (not when the window closes).
    void Refuse(const QString& Why, std::optional<TKept> First = std::nullopt,
                const std::vector<QObject*>* Only = nullptr, bool DoAgain = true)
    {
        std::deque<TKept> dropped, kept;
        if (First)
            dropped.push_back(std::move(*First));
        Qt::MouseButtons down = FButtonsDown;
        for (TKept& k : FKept) {
            const bool release = k.Input && k.Input->Type() == QEvent::MouseButtonRelease && (down & k.Input->Button());
            if (release)
                down &= ~k.Input->Button();
            if (k.Close || release || !k.NotDone.isEmpty() || (Only && !Into(k, *Only)))
                kept.push_back(std::move(k));
            else
                dropped.push_back(std::move(k));
        }
        const QStringList items = NotDoneWords(dropped);
        FKept = std::move(kept);
        if (items.isEmpty())
            return;
        // as long a list as a box keeps on the screen
        QStringList lines = BoxListLines(items);
        const QString more = items.size() > kBoxListShown ? lines.takeLast() : QString();
        TKept box;
        box.NotDone = Why + QStringLiteral("\n— ") + lines.join(QStringLiteral(";\n— ")) + u'.';
        for (const QString& line : {more, DoAgain ? kDoAgain : QString()})
            if (!line.isEmpty())
                box.NotDone += u'\n' + line;
        FKept.push_front(std::move(box));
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
        if (!asked) {
            TKept close;
            close.Target = widget;
            close.Close = true;
            FKept.push_back(std::move(close));
        }
        FQuestion.Ask(widget, kWaitCloseText, [self = QPointer<TWaitInput>(this), window = QPointer<QWidget>(widget)] {
            if (self)
                self->FClosingWithoutWaiting = window;
            GiveUpUIWait();
        });
        return true;
    }

    // Hands the kept input back from the event loop, one at a time: each may start a command
    // that waits in its turn (and keeps what follows), and a box one of them opens is answered
    // first.
    void QueueReplay()
    {
        if (FKept.empty()) {
            Quiet();
            RunAfterKept();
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
        if (FWaiting || !FJobs.empty())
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
        // input kept for a job waits for its end
        if (FKept.front().ForJob && JobsHold())
            return;
        if (std::exchange(FRebase, false))
            Rebase();
        TKept k = std::move(FKept.front());
        FKept.pop_front();
        if (!k.NotDone.isEmpty()) {
            GuardedCall([&] {
                ::MessageBox(Application ? Application->ActiveFormHandle() : nullptr, k.NotDone,
                             Application ? Application->Title : QString(), MB_OK | MB_ICONWARNING);
            });
        } else if (!k.Close && PopupMissed(k)) {
            // the popup kept input opened is part of what the user aimed at: a click beside it
            // shuts it and reaches nothing under it
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            Refuse(kShownChanged, std::move(k));
        } else if (!k.Close && !StillAimed(k)) {
            // what the window shows is no longer what the user gave it on
            const bool forJob = k.ForJob;
            Refuse(forJob ? kJobChanged : kShownChanged, std::move(k));
        } else {
            // what a key does in a text box (a search it runs) is what the user asked for
            if (KeyIntoTextBox(k))
                FRebase = true;
            ++FDelivering;
            GuardedCall([&] { Deliver(k); });
            --FDelivering;
        }
        QueueReplay();
    }

    void Deliver(TKept& K)
    {
        if (!K.Target)
            return;
        if (K.Close) {
            auto* w = qobject_cast<QWidget*>(K.Target.data());
            if (!w || !w->isVisible())
                return;
            if (K.GivenUp)
                FClosingWithoutWaiting = w;
            auto done = Finally([this] { FClosingWithoutWaiting.clear(); });
            w->close();
            return;
        }
        const std::unique_ptr<QEvent> made = K.Input->Make(K.Target);
        QEvent* e = made.get();
        if (IsMouse(e->type()) && PopupTakes(K) && TakeInMenu(static_cast<QMouseEvent*>(e)))
            return;
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
            FButtonsDown |= K.Input->Button();
        else if (e->type() == QEvent::MouseButtonRelease)
            FButtonsDown &= ~K.Input->Button();
        if (K.ToWindow && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
            // a key goes where the keyboard is now, through the shortcuts first
            QObject* to = KeyboardWindow(K);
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

    // Where a key handed back goes: a popup or box that input handed back opened, else the
    // window with the keyboard. A window the keyboard is leaving is not that (the window system
    // tells of a popup's end after it): nor is one gone.
    static QObject* KeyboardWindow(const TKept& K)
    {
        QWidget* opened = QApplication::activePopupWidget();
        if (!opened)
            opened = QApplication::activeModalWidget();
        if (opened && opened->isVisible() && opened->windowHandle())
            return opened->windowHandle();
        QWindow* focus = QGuiApplication::focusWindow();
        return focus && focus->isVisible() ? focus : K.Target.data();
    }

    // A click that lands on an item of a menu opened by input handed back chooses the item, as
    // the user saw it open: a press marks it, its release takes it (the menu's own mouse
    // handling would not, the pointer being elsewhere by now). False: not on the menu.
    static bool TakeInMenu(QMouseEvent* E)
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        const QPoint global = E->globalPosition().toPoint();
        if (!menu || !menu->rect().contains(menu->mapFromGlobal(global)))
            return false;
        QAction* action = menu->actionAt(menu->mapFromGlobal(global));
        switch (E->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            menu->setActiveAction(action);
            break;
        case QEvent::MouseButtonRelease:
            if (action && action == menu->activeAction() && action->isEnabled() && !action->isSeparator()) {
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(menu, &enter);
            }
            break;
        default:
            break;
        }
        return true;
    }

    // Nothing kept and no wait: input goes its usual way.
    void Quiet()
    {
        if (FWaiting || !FKept.empty())
            return;
        // a job that holds a part of a window still keeps what is given to it
        if (!JobsHold())
            Filter(false);
        FHeld.clear();
        FButtonsDown = Qt::NoButton;
        FClosingWithoutWaiting.clear();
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

void ErrorToldWhileInputKept()
{
    if (TWaitInput* input = TWaitInput::Existing())
        input->ErrorTold();
}

bool KeptInputComing()
{
    TWaitInput* input = TWaitInput::Existing();
    return input && input->Coming();
}

void GiveUpKeptInput(QWidget* Window)
{
    if (TWaitInput* input = TWaitInput::Existing(); input && Window)
        input->GiveUp(Window);
}

void RunAfterKeptInput(QObject* Context, std::function<void()> Then)
{
    if (!Context)
        return;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        TWaitInput::Get().AfterKept(Context, std::move(Then));
        return;
    }
    QueueOnUIThread([context = QPointer<QObject>(Context), then = std::move(Then)] {
        if (context)
            GuardedCall([&] { then(); });
    });
}

void KeptInputWaitsForJob(const void* Job, bool Held)
{
    if (TWaitInput* input = TWaitInput::Existing())
        input->JobHolds(Job, Held);
}

void KeepInputForJob(QWidget* Part, bool Held)
{
    if (Part && qobject_cast<QApplication*>(QCoreApplication::instance()))
        TWaitInput::Get().JobPart(Part, Held);
}

bool ClosingWithoutWaiting(const QWidget* Window)
{
    TWaitInput* input = TWaitInput::Existing();
    return input && input->ClosingWithoutWaiting(Window);
}

// ---------------------------------------------------------------- TGiveUpQuestion

namespace {

// Answered or taken away, the box hands the keyboard back to the window, unless the user has
// gone to another program meanwhile. The program had the keyboard when the box itself was
// active, or when it still took another of its windows for the active one (the box closed
// before the news of its own activation came in). Ctrl+C copies it as any box of the program.
class TGiveUpBox : public TBoxWindow {
public:
    TGiveUpBox(QWidget* Window, const QString& Text)
        : TBoxWindow(QMessageBox::Question, Window->windowTitle(), Text, QMessageBox::NoButton, Window), FWindow(Window)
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
        TBoxWindow::done(Result);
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

