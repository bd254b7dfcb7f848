// Giving up a wait for what lies outside the program (another program's lock on a catalog):
// the user chooses to, or the time allowed runs out. What waits asks WaitGivenUp between its
// tries and then fails as a wait that ran out of time does, with GivenUpWaitText.
#pragma once

#include <QString>

#include <atomic>
#include <memory>

// The user gives up the waits of the UI thread under way (on the UI thread): each stops at its
// next try. A wait begun after the outermost one is over waits as usual.
void GiveUpUIWait();
// What waits on the UI thread tells that it stops without what it waited for, just before its
// end: the time ran out, or it was given up.
void UIWaitFailed();

// How the outermost wait of the UI thread that ended last ended (read by its end routine and
// what runs after it).
enum class TUIWaitOutcome { Had, TimedOut, GivenUp };
TUIWaitOutcome LastUIWaitOutcome();

// While it lives on a thread other than the UI thread, the waits of that thread stop once the
// flag is set (from any thread).
class TWaitGiveUpScope {
public:
    explicit TWaitGiveUpScope(std::shared_ptr<const std::atomic<bool>> Flag);
    ~TWaitGiveUpScope();
    TWaitGiveUpScope(const TWaitGiveUpScope&) = delete;
    TWaitGiveUpScope& operator=(const TWaitGiveUpScope&) = delete;

private:
    std::shared_ptr<const std::atomic<bool>> FFlag;
    const std::atomic<bool>* FOuter;
};

// Whether the waits of this thread are to stop now.
bool WaitGivenUp();
// The error text of a wait given up by the user.
QString GivenUpWaitText();
