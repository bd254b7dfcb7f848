// Base of the engine's long jobs (workbook import, reconciliation run, saving and loading a
// reconciliation). A job never touches a window control from its own thread: it sets one of
// the hand-off fields and runs the matching method on the UI thread through Synchronize.
#pragma once

#include "platform/rtl/Threads.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TDataSet;
class TADOConnection;
class TLockWaitWatch;
struct TSavedRowsRead;

// The window's side of the jobs: the controls a job disables, enables and updates, and
// whether a job runs. The window's commands ask Running() before they start another job and
// hear OnChange when it changes. Used on the UI thread only (the jobs reach it through
// Synchronize); a control the window frees is forgotten.
class TJobState : public TComponent {
public:
    explicit TJobState(TComponent* AOwner);
    ~TJobState() override;

    // Any of them may be nullptr.
    void SetControls(TProgressBar* AProgressBar, TStatusBar* AStatusBar, TPageControl* APageControl,
                     TButton* ALoadExcelFileBtn, TButton* AUpdateBtn, TPanel* AInsPanel, TMainMenu* AMainMenu);

    // From the moment a job is made over this state until its end is handed back to the UI
    // thread, and while a job has the controls disabled.
    bool Running() const { return FRunning || FJobs > 0; }
    // A job starts (the two buttons, the page control, the tool panel and every top-level
    // menu item disabled) or ends (each of them as it was when the job started).
    void SetRunning(bool Value);
    // The same for a job: what the user gives the pages meanwhile (they go on showing the
    // results as enabled) is kept for the job's end rather than lost. A print's layout takes
    // the controls with SetRunning alone: the commands given then are refused.
    void SetRunningForJob(bool Value);
    // The refresh button is usable from now on (a workbook has been loaded): at once, or when
    // the running job hands the controls back.
    void SetRefreshReady();
    void ShowStatusText(const QString& Text);
    void SetProgressBarStyle(TProgressBarStyle Style);
    // While a job waits for something outside the program, the status bar says so (Notice);
    // an empty Notice gives back the text it covered. The end of the job ends it too.
    void ShowWaitNotice(const QString& Notice);
    // What it says while another program holds the summary catalog.
    static QString LockWaitNotice();
    // From now on a statement of the UI thread (a check mark written, a signer deleted) that
    // waits for another program's lock says so as a job's does (the window's state only).
    void WatchUIThreadWaits();

    // A command that has to wait for the running job runs from the event loop once no job
    // runs any more; one of the same Name still waiting is replaced (the last one pressed).
    void RunAfterJob(const QString& Name, std::function<void()> Command);

    TNotifyEvent OnChange;
    // A job is about to show a box.
    TNotifyEvent OnJobBox;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TProgressBar* FProgressBar = nullptr;
    TStatusBar* FStatusBar = nullptr;
    TPageControl* FPageControl = nullptr;
    TButton* FLoadExcelFileBtn = nullptr;
    TButton* FUpdateBtn = nullptr;
    TPanel* FInsPanel = nullptr;
    TMainMenu* FMainMenu = nullptr;
    bool FRunning = false;
    bool FKeepsInput = false;   // the pages' input is kept while the controls are taken
    // Each control's Enabled when the controls were taken, given back when they are released.
    std::vector<std::pair<TComponent*, bool>> FWasEnabled;
    int FJobs = 0;   // jobs made over this state that have not ended yet
    QString FWaitNotice, FTextBeforeNotice;
    std::vector<std::pair<QString, std::function<void()>>> FAfterJob;
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);   // a queued run finds the state gone
    std::unique_ptr<TLockWaitWatch> FUIThreadWatch;

    friend class TBaseCompThread;
    void AddJob(int Delta);
    void Changed(bool Was);
    void QueueWaitingCommands();
    void RunWaitingCommands();
    void ForEachControl(const std::function<void(TComponent*)>& Proc) const;
};

class TBaseCompThread : public TThread {
public:
    // Publishes the job through the window's state object, which outlives the job or whose
    // end the job hears of.
    TBaseCompThread(bool CreateSuspended, TJobState* State);
    // The window's controls, borrowed (never freed): the job makes a state of its own over them.
    TBaseCompThread(bool CreateSuspended, TProgressBar* ProgressBar, TStatusBar* StatusBar, TPageControl* PageControl,
                    TButton* LoadExcelFileBtn, TButton* UpdateBtn, TPanel* InsPanel, TMainMenu* MainMenu);
    ~TBaseCompThread() override;

    // Every box a job shows goes through here (on the UI thread); empty: the application's
    // message box. Tests answer the boxes by setting it.
    using TMessageBoxRoutine = std::function<int(const QString& Text, const QString& Caption, UINT Flags)>;
    static TMessageBoxRoutine MessageBoxRoutine;
    static int ShowMessageBox(const QString& Text, const QString& Caption, UINT Flags);

protected:
    // Hand-off fields: written by the job just before the synchronous call that reads them.
    TProgressBarStyle PBStyle = pbstNormal;
    QString StatusText;
    bool Enabled = true;
    QString DialogMessage;

    // Hand-off methods; run them only through Synchronize.
    void SetControlsEnabled();
    void ShowStatusText();
    void SetProgressBarStyle();
    void ShowErrorDialog();
    void ShowInfoDialog();
    // Tells the window's state that a box of the job shows (OnJobBox).
    void BoxShows();

    // The job-side calls of the frame: set the field, run the method on the UI thread.
    void SyncControlsEnabled(bool AEnabled);
    void SyncStatusText(const QString& AText);
    void SyncProgressBarStyle(TProgressBarStyle AStyle);
    // The refresh button is usable once the job hands the controls back (a loaded workbook).
    void SyncRefreshReady();
    void SyncErrorDialog(const QString& AMessage);
    void SyncInfoDialog(const QString& AMessage);
    // A dataset's data-aware controls are switched on the UI thread, so its grids learn of
    // the new rows there.
    void SyncDisableControls(TDataSet* DataSet);
    void SyncEnableControls(TDataSet* DataSet);
    // The wait notice (TJobState::ShowWaitNotice) handed over without waiting for the UI
    // thread: it is said from inside a statement that holds the connection the UI thread may
    // itself be waiting for.
    void QueueWaitNotice(const QString& Notice);

    // Runs Work in one transaction of Connection and commits what was written, also when
    // Work fails; a failed commit is the job's error (CommitWhatWasWritten).
    static void InTransaction(TADOConnection* Connection, const std::function<void()>& Work);

    // Lets go of the window's controls on the UI thread before the job ends.
    void DoTerminate() override;

    // The saved reconciliation read into TmpDararedInvMemTableEh (uLoadDararedState.cpp), its
    // controls off meanwhile, the status bar saying what was read; a failure is told in a box.
    // The load does it, and a save that rewrote the rows the window shows.
    void ReadSavedRows(const TSavedRowsRead& What);

    // A part of the window the job writes to besides the state's controls (call on the UI
    // thread, in the constructor). The window may free it while the job runs: ask Alive on
    // the UI thread before each write.
    void Borrow(TComponent* Part);
    bool Alive(const TComponent* Part) const;

private:
    TJobState* FState = nullptr;            // nullptr once the window has freed it
    // For notices queued from the job's thread: the state as the job was made over it, and
    // whether it still lives (asked on the UI thread only).
    TJobState* FNoticeState = nullptr;
    std::weak_ptr<int> FNoticeStateAlive;
    std::unique_ptr<TJobState> FOwnState;   // made by the seven-control constructor
    void ReleaseControls();
    // Forgets the window's state object when the window frees it while the job still runs.
    class TControlWatch;
    std::unique_ptr<TControlWatch> FWatch;
    friend class TControlWatch;
};
