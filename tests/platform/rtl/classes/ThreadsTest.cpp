/*
 * Checks TThread jobs and the locks. Synchronize runs its method on the UI thread, served either
 * by the Qt event loop or by WaitFor, and OnTerminate reports on that thread. A job's uncaught
 * exception is kept as its fatal exception, and Terminate and FreeOnTerminate are tested too. When
 * the application goes away or its loop quits, Synchronize fails fast with EThread, and
 * WaitForRunningThreads waits out every job that really started. Each ThreadTest gets a new
 * QCoreApplication, so the test thread is the UI thread, and the last fixture test shows that
 * shutdown state starts afresh with it.
 */
#include "platform/rtl/Threads.h"
#include "support/AddressSpaceLimit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A job whose body is given as a function of the thread itself.
class Job : public TThread {
public:
    std::function<void(Job&)> Body;
    // Passing true to TThread leaves the job unstarted until Start, as Started() shows before
    // Start in the first test.
    explicit Job(std::function<void(Job&)> body) : TThread(true), Body(std::move(body)) {}
    // Lets a test see that a job that frees itself has really been deleted.
    ~Job() override { if (Destroyed) *Destroyed = true; }
    using TThread::SetReturnValue;
    void Sync(const TThreadMethod& m) { Synchronize(m); }
    void SyncTick() { Synchronize(&Job::Tick); }
    // Adding 1 on the UI thread and 1000 elsewhere means a total of 1 proves exactly one call,
    // made on the UI thread.
    void Tick() { Ticks += IsUIThread() ? 1 : 1000; }
    int Ticks = 0;
    std::atomic<bool>* Destroyed = nullptr;

protected:
    void Execute() override { Body(*this); }
};

class ThreadTest : public ::testing::Test {
protected:
    // Qt requires argc and argv to stay valid while the application lives. These members are
    // declared before App, so they are built before it and destroyed after it.
    int Argc = 1;
    char Arg0[8] = "test";
    char* Argv[2] = {Arg0, nullptr};
    // App is held by pointer so a test can destroy the application partway through and simulate
    // shutdown.
    std::unique_ptr<QCoreApplication> App = std::make_unique<QCoreApplication>(Argc, Argv);
};

// Runs the event loop until done() or a generous guard time.
void SpinUntil(const std::function<bool()>& done)
{
    // Each round processes events for at most 10 ms. The 20-second guard ends the wait if done()
    // never becomes true, and the caller's EXPECT then reports the failure.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

TEST_F(ThreadTest, SynchronizeRunsOnTheUIThreadThroughTheEventLoop)
{
    // A plain int works because every Sync call runs on the UI thread, one after another.
    // offThread would catch any call that did not.
    int counter = 0;   // touched only on the UI thread
    std::atomic<int> offThread{0};
    std::atomic<bool> terminated{false};
    Job job([&](Job& self) {
        for (int i = 0; i < 1000; ++i)
            self.Sync([&] {
                if (!IsUIThread())
                    ++offThread;
                ++counter;
            });
    });
    // The handler runs on the UI thread and receives the job itself as its sender.
    job.OnTerminate = [&](TObject* sender) {
        EXPECT_EQ(sender, &job);
        EXPECT_TRUE(IsUIThread());
        terminated = true;
    };
    EXPECT_FALSE(job.Started());
    job.Start();
    SpinUntil([&] { return terminated.load(); });
    EXPECT_TRUE(terminated);
    job.WaitFor();
    EXPECT_EQ(counter, 1000);
    EXPECT_EQ(offThread, 0);
    // A job that has already run cannot be started again.
    EXPECT_THROW(job.Start(), EThread);
}

TEST_F(ThreadTest, WaitForOnTheUIThreadServesSynchronize)
{
    int counter = 0;
    bool terminateRan = false;
    Job job([&](Job& self) {
        for (int i = 0; i < 1000; ++i)
            self.Sync([&] { ++counter; });
        self.SetReturnValue(42);
    });
    job.OnTerminate = [&](TObject*) { terminateRan = true; };
    // The lambda copies the old body before it is replaced, so the new body runs it first and then
    // one Synchronize of a member function.
    job.Body = [&, body = job.Body](Job& self) {
        body(self);
        self.SyncTick();   // a method of the job itself
    };
    job.SetPriority(tpHigher);
    job.Start();
    // No events are processed here. WaitFor itself serves the 1001 pending requests and
    // OnTerminate, then returns the value given to SetReturnValue.
    EXPECT_EQ(job.WaitFor(), 42);   // no event loop: WaitFor itself runs the requests
    EXPECT_EQ(counter, 1000);
    EXPECT_EQ(job.Ticks, 1);
    EXPECT_TRUE(terminateRan);
    EXPECT_TRUE(job.Finished());
}

TEST_F(ThreadTest, SynchronizeOnTheUIThreadIsADirectCall)
{
    bool ran = false;
    // Called from the UI thread with no thread object, the method runs at once, before Synchronize
    // returns.
    TThread::Synchronize(nullptr, TThreadMethod([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST_F(ThreadTest, ExceptionsReachTheJobAndFatalException)
{
    QString caught;
    bool wasConvertError = false;
    Job job([&](Job& self) {
        try {
            // The exception thrown on the UI thread comes back to the job's thread with its type
            // and message intact.
            self.Sync([] { throw EConvertError(QStringLiteral("'x' is not a valid integer value")); });
        } catch (const EConvertError& e) {
            wasConvertError = true;
            caught = e.Message();
        }
        throw EAbort(QStringLiteral("job stopped"));
    });
    job.Start();
    job.WaitFor();
    EXPECT_TRUE(wasConvertError);
    EXPECT_EQ(caught, "'x' is not a valid integer value");
    ASSERT_NE(job.FatalException(), nullptr);
    EXPECT_NE(dynamic_cast<EAbort*>(job.FatalException()), nullptr);
    EXPECT_EQ(job.FatalException()->Message(), "job stopped");

    // Throwing a value that is not an Exception leaves FatalException null, but FatalExceptionPtr
    // still holds what was thrown.
    Job plain([](Job&) { throw 5; });
    plain.Start();
    plain.WaitFor();
    EXPECT_EQ(plain.FatalException(), nullptr);
    EXPECT_TRUE(bool(plain.FatalExceptionPtr()));
}

TEST_F(ThreadTest, TerminateIsSeenByTheJob)
{
    std::atomic<bool> running{false};
    Job job([&](Job& self) {
        running = true;
        while (!self.Terminated())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        self.SetReturnValue(-1);
    });
    job.Start();
    // Waiting until the body is running makes sure Terminate reaches a job that is already
    // looping.
    while (!running)
        std::this_thread::yield();
    // Terminate only sets the flag. The job sees it within about 1 ms and returns -1 on its own.
    job.Terminate();
    EXPECT_EQ(job.WaitFor(), -1);
}

TEST_F(ThreadTest, FreeOnTerminateDeletesTheJob)
{
    std::atomic<bool> destroyed{false};
    bool terminated = false;
    // The job is never deleted here and WaitFor is never called on it, because it deletes itself
    // after OnTerminate.
    auto* job = new Job([](Job& self) { self.Sync([] {}); });
    job->Destroyed = &destroyed;
    job->OnTerminate = [&](TObject*) { terminated = true; };
    job->SetFreeOnTerminate(true);
    job->Start();
    // The event loop must run so the job's Sync and its OnTerminate can be served before the job
    // frees itself.
    SpinUntil([&] { return destroyed.load(); });
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(terminated);
}

TEST_F(ThreadTest, ShutdownMakesSynchronizeFailFast)
{
    // A job blocked in Synchronize when the application goes away is released with EThread.
    std::atomic<bool> waiting{false};
    std::atomic<bool> ranOnUI{false};
    QString blockedError, laterError;
    Job job([&](Job& self) {
        waiting = true;
        try {
            self.Sync([&] { ranOnUI = true; });
        } catch (const EThread& e) {
            blockedError = e.Message();
        }
        try {
            self.Sync([&] { ranOnUI = true; });   // and every later call fails at once
        } catch (const EThread& e) {
            laterError = e.Message();
        }
    });
    job.Start();
    while (!waiting)
        std::this_thread::yield();
    // The sleep gives the job time to queue its request before the application is destroyed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));   // let it queue its request
    App.reset();
    EXPECT_TRUE(SynchronizeShutdown());
    job.WaitFor();
    EXPECT_FALSE(ranOnUI);
    EXPECT_EQ(blockedError, "Synchronize is not possible: the application is shutting down");
    // The later call gets the same message, without reaching the UI thread.
    EXPECT_EQ(laterError, blockedError);
}

// What the program does before freeing its windows: jobs waiting for the UI thread are
// released, and every job, freeing itself or not, has ended before the wait returns.
TEST_F(ThreadTest, WaitingForRunningThreadsOutlastsEveryJob)
{
    std::atomic<bool> destroyed{false};
    std::atomic<bool> waiting{false};
    auto* freeing = new Job([&](Job& self) {
        waiting = true;
        try {
            self.Sync([] {});
        } catch (const EThread&) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    freeing->Destroyed = &destroyed;
    freeing->SetFreeOnTerminate(true);
    std::atomic<bool> plainEnded{false};
    Job plain([&](Job&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        plainEnded = true;
    });
    freeing->Start();
    plain.Start();
    while (!waiting)
        std::this_thread::yield();
    // Without this the freeing job would stay blocked in Sync, because nothing serves the event
    // loop while WaitForRunningThreads waits.
    SetSynchronizeShutdown();
    // The return must come after the self-freeing job is destroyed and after the plain job's 150
    // ms sleep.
    WaitForRunningThreads();
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(plainEnded);
}

// A job the system could not give a thread (no memory for its stack) is no job to wait for:
// the program's end would hang on it.
TEST_F(ThreadTest, AJobThatCouldNotStartIsNotWaitedFor)
{
    if (!TAddressSpaceLimit::Active())
        GTEST_SKIP() << "the sanitizers' shadow memory leaves no address-space limit to set";
    Job job([](Job&) {});
    bool refused = false;
    {
        // The limit applies only inside this block; it is lifted before the wait below.
        const TAddressSpaceLimit limit(rlim_t(1) << 20);   // less than a thread's stack
        try {
            job.Start();
        } catch (const std::system_error&) {
            refused = true;
        }
    }
    // If Start succeeded, the job is waited for and the test is skipped, because the condition it
    // checks never arose.
    if (!refused) {
        job.WaitFor();
        GTEST_SKIP() << "the thread got the stack of one that ended before (run the test alone)";
    }
    // shared: a waiter that hangs outlives the test
    auto returned = std::make_shared<std::atomic<bool>>(false);
    // The waiter copies the shared pointer, so a waiter detached while hanging still writes to a
    // live flag.
    std::thread waiter([returned] {
        WaitForRunningThreads();
        *returned = true;
    });
    // Allows the wait up to 300 rounds of 10 ms, that is 3 seconds.
    for (int i = 0; i < 300 && !*returned; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(*returned) << "the wait hangs on a job that never ran";
    if (*returned)
        waiter.join();
    else
        waiter.detach();
}

TEST_F(ThreadTest, ANewApplicationStartsAfresh)
{
    // The previous test's application shut down, but this new one starts with shutdown cleared.
    EXPECT_FALSE(SynchronizeShutdown());
    int n = 0;
    Job job([&](Job& self) { self.Sync([&] { ++n; }); });
    job.Start();
    job.WaitFor();
    EXPECT_EQ(n, 1);

    // Quitting the event loop counts as shutting down too.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    // exec returns once the zero-delay timer calls quit, and from then on Synchronize counts as
    // shut down.
    QCoreApplication::exec();
    EXPECT_TRUE(SynchronizeShutdown());
    QString err;
    Job late([&](Job& self) {
        try {
            self.Sync([] {});
        } catch (const EThread& e) {
            err = e.Message();
        }
    });
    late.Start();
    late.WaitFor();
    // Only that the message is not empty is checked.
    EXPECT_FALSE(err.isEmpty());
}

TEST(CriticalSection, SerialisesAndNests)
{
    TCriticalSection cs;
    int64_t total = 0;
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                // The same thread takes the lock twice; if it were not recursive, the inner lock
                // would block forever.
                TCriticalSection::Lock outer(cs);
                TCriticalSection::Lock inner(cs);   // recursive
                ++total;
            }
        });
    for (auto& t : ts)
        t.join();
    // Four threads times 10000 increments, with none lost, gives 40000.
    EXPECT_EQ(total, 40000);
}

TEST(RecursiveTimedMutex, NestsSerialisesAndGivesUpAfterItsTime)
{
    TRecursiveTimedMutex m;
    int64_t total = 0;
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                std::unique_lock<TRecursiveTimedMutex> outer(m, std::defer_lock);
                // A failed ASSERT here leaves only the lambda, not the test.
                ASSERT_TRUE(outer.try_lock_for(std::chrono::seconds(30)));
                std::lock_guard<TRecursiveTimedMutex> inner(m);   // recursive
                ++total;
            }
        });
    for (auto& t : ts)
        t.join();
    // Four threads times 5000 increments gives 20000.
    EXPECT_EQ(total, 20000);

    // held twice by one thread, it is free only after both unlocks
    m.lock();
    m.lock();
    bool gotIt = true;
    // The main thread holds two locks, so another thread gives up after 20 ms.
    std::thread([&] { gotIt = m.try_lock_for(std::chrono::milliseconds(20)); }).join();
    EXPECT_FALSE(gotIt);
    m.unlock();
    // One unlock still leaves one lock held, so try_lock fails at once.
    std::thread([&] { gotIt = m.try_lock(); }).join();
    EXPECT_FALSE(gotIt);
    m.unlock();
    // After the second unlock, the other thread gets the mutex and releases it before joining.
    std::thread([&] {
        gotIt = m.try_lock_for(std::chrono::milliseconds(20));
        if (gotIt)
            m.unlock();
    }).join();
    EXPECT_TRUE(gotIt);
}
