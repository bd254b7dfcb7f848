// What the user does while the window's thread waits in the middle of a command (a statement
// held up by another program's lock): nothing is lost and nothing runs into what waits.
#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class QMessageBox;
class QObject;
class QWidget;

// The routines of the UI thread's waits (SetUIWaitRoutines) for the windows: they go on
// painting; the user's keys and clicks for the windows that were up when the wait began are
// kept and reach them in order once it is over (as keys typed ahead into a busy program);
// the mouse pointer shows the wait. Kept input is taken only while it meets what the user gave
// it on (what the command that waited does once its write is over being what the user
// expected): once what the window's controls show is laid out anew (KeptInputView: sorted,
// refilled, another table), or a click would land on another record, column or control than it
// did (KeptInputAim), or the write fails (an error told, the wait out of time), the rest is
// not taken and a box says what of it was not done. What is typed into a text box (not a view's
// cell editor) means the same whatever the views show, and what it changes there is what the
// user expected. A click on an item of a menu that kept input opened (a context menu too)
// chooses the item; a click beside it shuts it and is not taken. Positions are the window's own,
// wherever it has moved meanwhile. A window asked to close meanwhile stays up, asks whether
// the write is to be given up, and closes once the wait is over, unless the wait ran out of
// time (the box that says so advises trying again); given up, what was kept for it is named in
// a box before it goes. Windows shown during the wait (a box) take input as usual.
void InstallUIWaitInput();

// The application tells an error: kept input that is still to be taken counted on what failed.
void ErrorToldWhileInputKept();

// Whether input kept during a wait is still to be handed back: false once it all has been,
// or while what is left waits for the user (behind a popup the user is to close).
bool KeptInputComing();

// The user chose not to wait for a write (or a job's) and to close Window: what was given to it
// meanwhile and is still to be handed back is not done, and a box says what before it closes.
void GiveUpKeptInput(QWidget* Window);

// Then runs from the event loop once no input kept during a wait or a job is still to be handed
// back (KeptInputComing false), at once when none is; never once Context is gone.
void RunAfterKeptInput(QObject* Context, std::function<void()> Then);

// A job holds the window's controls (Held), from the command that makes it until it has given
// them back; Job names it. Kept input still to be handed back after the input that started
// the job waits for its end: it would meet the controls the job disabled and be lost, or land
// on what the job is changing.
void KeptInputWaitsForJob(const void* Job, bool Held);

// A job holds Part of a window (Held) until it gives it back: a control it disabled that goes on
// showing what the user works on (the pages of results). What the user gives it meanwhile (a
// click, a wheel, keys while the keyboard it had is still where the toolkit put it or after a
// click kept on it) is kept as in a wait and handed back once the part is given back, where it
// still meets what the user aimed at; a box names what does not. The window's other input goes
// its usual way.
void KeepInputForJob(QWidget* Part, bool Held);

// The widget that had the keyboard of the window before a control holding it was disabled,
// while the keyboard is still where the toolkit put it then (the user has put it nowhere else):
// the keys the user types are meant for that widget. nullptr: none such. (Controls.cpp)
QWidget* KeyboardTakenFrom(QWidget* Window);

// The user chose not to wait for a write and to close the window: from the answer until the
// close asked meanwhile has been taken. What the window does then starts no new write.
bool ClosingWithoutWaiting(const QWidget* Window);

// A question beside a window that is asked to close while a write it waits for is under way.
// It holds nothing up: the write, the window's painting and its job go on, and Dismiss takes
// the question away once it is moot. GiveUp runs when the user answers that the write is to
// be given up.
class TGiveUpQuestion {
public:
    TGiveUpQuestion() = default;
    ~TGiveUpQuestion() { Dismiss(); }
    TGiveUpQuestion(const TGiveUpQuestion&) = delete;
    TGiveUpQuestion& operator=(const TGiveUpQuestion&) = delete;

    void Ask(QWidget* Window, const QString& Text, std::function<void()> GiveUp);
    void Dismiss();
    bool Shown() const;
    // Its object name, for whoever looks for it among the windows.
    static QString Name() { return QStringLiteral("GiveUpQuestion"); }
    static QString GiveUpCaption() { return QStringLiteral("Не ждать"); }
    static QString WaitCaption() { return QStringLiteral("Ждать"); }

private:
    QPointer<QMessageBox> FBox;
};
