/*
 * Implements the UI-thread record of which window controls a job has taken and whether any job
 * runs (TJobState), and the job base (TBaseCompThread), whose Sync* calls store a value in a
 * hand-off field and then run the matching method on the UI thread through Synchronize. A job made
 * over the window's state counts itself in from construction (AddJob(1)) and out in
 * ReleaseControls, which DoTerminate runs on the UI thread before TThread::DoTerminate.
 * TControlWatch nulls FState when the window frees its state, and the shared FAlive token lets
 * queued calls see that a state is gone. Commands left with RunAfterJob are queued each time
 * Running() turns false.
 */
#include "uBaseCompThread.h"

#include "JobErrors.h"

#include "platform/ado/ADODB.h"
#include "platform/ado/SqlEngine.h"
#include "platform/db/DB.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/WaitInput.h"

#include <algorithm>
#include <vector>

TBaseCompThread::TMessageBoxRoutine TBaseCompThread::MessageBoxRoutine;

void TBaseCompThread::InTransaction(TADOConnection* Connection, const std::function<void()>& Work)
{
    // Rows written stay committed even when Work throws; a failed commit is thrown as
    // ECommitError.
    CommitWhatWasWritten(*Connection, Work);
}

TJobState::TJobState(TComponent* AOwner) : TComponent(AOwner) {}

TJobState::~TJobState()
{
    // No later Changed will run for this state, so the input keeping that Changed and SetRunning
    // switched on is undone here.
    if (Running()) {
        KeptInputWaitsForJob(this, false);
        if (FPageControl)
            KeepInputForJob(FPageControl->Widget(), false);
    }
    FUIThreadWatch.reset();
    // Without this, a control freed after the state would notify an object that no longer exists.
    ForEachControl([this](TComponent* c) { c->RemoveFreeNotification(this); });
}

void TJobState::ForEachControl(const std::function<void(TComponent*)>& Proc) const
{
    for (TComponent* c : {static_cast<TComponent*>(FProgressBar), static_cast<TComponent*>(FStatusBar),
                          static_cast<TComponent*>(FPageControl), static_cast<TComponent*>(FLoadExcelFileBtn),
                          static_cast<TComponent*>(FUpdateBtn), static_cast<TComponent*>(FInsPanel),
                          static_cast<TComponent*>(FMainMenu)})
        if (c)
            Proc(c);
}

void TJobState::SetControls(TProgressBar* AProgressBar, TStatusBar* AStatusBar, TPageControl* APageControl,
                            TButton* ALoadExcelFileBtn, TButton* AUpdateBtn, TPanel* AInsPanel, TMainMenu* AMainMenu)
{
    DOV_ASSERT_UI_THREAD();
    // The old controls stop notifying before the fields are replaced, and each new non-null
    // control is registered once below.
    ForEachControl([this](TComponent* c) { c->RemoveFreeNotification(this); });
    FProgressBar = AProgressBar;
    FStatusBar = AStatusBar;
    FPageControl = APageControl;
    FLoadExcelFileBtn = ALoadExcelFileBtn;
    FUpdateBtn = AUpdateBtn;
    FInsPanel = AInsPanel;
    FMainMenu = AMainMenu;
    ForEachControl([this](TComponent* c) { c->FreeNotification(this); });
}

void TJobState::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // Only opRemove, a component being freed, matters; the ifs are independent, so every field
    // equal to the freed component is cleared.
    if (Operation != opRemove)
        return;
    if (AComponent == FProgressBar) FProgressBar = nullptr;
    if (AComponent == FStatusBar) FStatusBar = nullptr;
    if (AComponent == FPageControl) FPageControl = nullptr;
    if (AComponent == FLoadExcelFileBtn) FLoadExcelFileBtn = nullptr;
    if (AComponent == FUpdateBtn) FUpdateBtn = nullptr;
    if (AComponent == FInsPanel) FInsPanel = nullptr;
    if (AComponent == FMainMenu) FMainMenu = nullptr;
}

void TJobState::SetRunning(bool Value)
{
    DOV_ASSERT_UI_THREAD();
    // Only the change from not running records the controls; a second SetRunning(true) would
    // otherwise record them already disabled and never enable them again.
    if (Value && !FRunning) {
        // what each control was, so the end of the job (or of a print) gives back just that:
        // a refresh button not yet usable stays so
        FWasEnabled.clear();
        for (TControl* c : {static_cast<TControl*>(FLoadExcelFileBtn), static_cast<TControl*>(FUpdateBtn),
                            static_cast<TControl*>(FPageControl), static_cast<TControl*>(FInsPanel)})
            if (c) {
                FWasEnabled.emplace_back(c, c->Enabled());
                c->SetEnabled(false);
            }
        // Only the main menu's top-level items are disabled and recorded.
        if (FMainMenu)
            for (int i = 0; i < FMainMenu->Items()->Count(); ++i) {
                TMenuItem* item = FMainMenu->Items()->Items(i);
                FWasEnabled.emplace_back(item, item->Enabled());
                item->SetEnabled(false);
            }
        if (FPageControl && FKeepsInput)
            KeepInputForJob(FPageControl->Widget(), true);
    } else if (!Value && FRunning) {
        // a control freed meanwhile is no longer among the window's
        const auto alive = [this](TComponent* c) {
            // A control field still equal to c means it was not freed, because Notification nulls
            // the field of a freed control; menu items get no free notification, so they count as
            // alive while they are still among the menu's items.
            if (c == FLoadExcelFileBtn || c == FUpdateBtn || c == FPageControl || c == FInsPanel)
                return c != nullptr;
            if (FMainMenu)
                for (int i = 0; i < FMainMenu->Items()->Count(); ++i)
                    if (FMainMenu->Items()->Items(i) == c)
                        return true;
            return false;
        };
        for (const auto& [c, enabled] : FWasEnabled) {
            if (!alive(c))
                continue;
            // FWasEnabled holds controls and menu items alike as TComponent, so each entry is cast
            // back to its own kind.
            if (auto* control = dynamic_cast<TControl*>(c))
                control->SetEnabled(enabled);
            else if (auto* item = dynamic_cast<TMenuItem*>(c))
                item->SetEnabled(enabled);
        }
        FWasEnabled.clear();
        ShowWaitNotice(QString());
        FKeepsInput = false;
    }
    // Running() also counts FJobs: with FJobs = 1, SetRunning(false) leaves Running() true, so
    // Changed does nothing.
    const bool was = Running();
    FRunning = Value;
    Changed(was);
}

void TJobState::SetRunningForJob(bool Value)
{
    // Set before SetRunning, so its take-over branch sees it and keeps the pages' input.
    if (Value && !FRunning)
        FKeepsInput = true;
    SetRunning(Value);
}

void TJobState::SetRefreshReady()
{
    DOV_ASSERT_UI_THREAD();
    if (!FUpdateBtn)
        return;
    // With no job running the button is enabled at once; otherwise its recorded value is set to
    // true, so releasing the controls enables it.
    if (!FRunning) {
        FUpdateBtn->SetEnabled(true);
        return;
    }
    for (auto& [c, enabled] : FWasEnabled)
        if (c == FUpdateBtn)
            enabled = true;
}

void TJobState::AddJob(int Delta)
{
    DOV_ASSERT_UI_THREAD();
    const bool was = Running();
    FJobs += Delta;
    Changed(was);
}

void TJobState::Changed(bool Was)
{
    // OnChange and the waiting commands fire once for each change of Running(), not for each call.
    if (Running() == Was)
        return;
    KeptInputWaitsForJob(this, Running());
    // What the user gave the pages meanwhile is handed back once the job is over: it gives the
    // controls back before the tables it fills.
    if (!Running() && FPageControl)
        KeepInputForJob(FPageControl->Widget(), false);
    if (OnChange)
        OnChange(this);
    if (!Running())
        QueueWaitingCommands();
}

void TJobState::RunAfterJob(const QString& Name, std::function<void()> Command)
{
    DOV_ASSERT_UI_THREAD();
    // Erasing the earlier entry and appending puts the command last: filter A, sort, then filter B
    // leaves sort followed by filter B.
    auto same = std::find_if(FAfterJob.begin(), FAfterJob.end(), [&](const auto& c) { return c.first == Name; });
    if (same != FAfterJob.end())
        FAfterJob.erase(same);
    FAfterJob.emplace_back(Name, std::move(Command));
    // Even with no job running the command is queued, not run here.
    if (!Running())
        QueueWaitingCommands();
}

// Not run here: the end of a job is handed over inside the job's synchronous call, and the
// command (a filter, say) belongs to the event loop, with its errors shown as any command's.
void TJobState::QueueWaitingCommands()
{
    if (FAfterJob.empty())
        return;
    // The weak_ptr expires when the state and its FAlive are freed, so a late run never touches
    // this.
    QueueOnUIThread([this, alive = std::weak_ptr<int>(FAlive)] {
        // nor inside a statement of the UI thread that waits (the job's end may come meanwhile)
        RunAfterUIWait([this, alive] {
            if (!alive.expired())
                RunWaitingCommands();
        });
    });
}

void TJobState::RunWaitingCommands()
{
    // another job may have started since: its end runs them
    if (Running())
        return;
    // The list is emptied before the commands run, so a command that calls RunAfterJob adds to a
    // fresh list rather than to the one being walked.
    auto commands = std::move(FAfterJob);
    FAfterJob.clear();
    for (auto& command : commands) {
        try {
            command.second();
        } catch (...) {
            // An error of one command is shown, and the commands after it still run.
            Application->HandleException(this);
        }
    }
}

QString TJobState::LockWaitNotice()
{
    return QStringLiteral("Сводная база занята другой программой, ожидание…");
}

void TJobState::WatchUIThreadWaits()
{
    DOV_ASSERT_UI_THREAD();
    // One watch per state; repeated calls do nothing.
    if (FUIThreadWatch)
        return;
    // told in the middle of the statement, which holds the connection: the status bar's text
    // is set at once and painted by the wait's pauses
    FUIThreadWatch = std::make_unique<TLockWaitWatch>([this](bool Waiting) { ShowWaitNotice(Waiting ? LockWaitNotice() : QString()); });
}

void TJobState::ShowStatusText(const QString& Text)
{
    DOV_ASSERT_UI_THREAD();
    if (FStatusBar)
        FStatusBar->SetSimpleText(Text);
}

void TJobState::SetProgressBarStyle(TProgressBarStyle Style)
{
    DOV_ASSERT_UI_THREAD();
    if (FProgressBar)
        FProgressBar->SetStyle(Style);
}

void TJobState::ShowWaitNotice(const QString& Notice)
{
    DOV_ASSERT_UI_THREAD();
    if (!Notice.isEmpty()) {
        // Only the first notice saves the text it covers: with "A" shown, notice N1 then N2 still
        // keep "A" to give back.
        if (FWaitNotice.isEmpty())
            FTextBeforeNotice = FStatusBar ? FStatusBar->SimpleText() : QString();
        FWaitNotice = Notice;
        ShowStatusText(Notice);
        return;
    }
    if (FWaitNotice.isEmpty())
        return;
    // a text the job has set since stays
    if (FStatusBar && FStatusBar->SimpleText() == FWaitNotice)
        FStatusBar->SetSimpleText(FTextBeforeNotice);
    FWaitNotice.clear();
}

// Lives on the UI thread's side: the window frees its state object and its parts there, and
// the hand-off methods reach them there too, so a freed one is never reached.
class TBaseCompThread::TControlWatch : public TComponent {
public:
    explicit TControlWatch(TBaseCompThread* owner) : TComponent(nullptr), FOwner(owner) {}
    void Detach() { FOwner = nullptr; }

    // Duplicates are ignored, so each part is registered once and Release unregisters it once.
    void Watch(TComponent* Part)
    {
        if (!Part || Watches(Part))
            return;
        Part->FreeNotification(this);
        FParts.push_back(Part);
    }
    bool Watches(const TComponent* Part) const { return std::find(FParts.begin(), FParts.end(), Part) != FParts.end(); }
    void Release()
    {
        for (TComponent* c : FParts)
            c->RemoveFreeNotification(this);
        FParts.clear();
    }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        if (Operation != opRemove)
            return;
        // A freed part is dropped so Release never touches it; FOwner is nullptr after Detach, so
        // a detached watch changes no job.
        std::erase(FParts, AComponent);
        if (FOwner && AComponent == FOwner->FState)
            FOwner->FState = nullptr;
    }

private:
    TBaseCompThread* FOwner;
    std::vector<TComponent*> FParts;
};

TBaseCompThread::TBaseCompThread(bool CreateSuspended, TJobState* State)
    : TThread(CreateSuspended), FState(State), FWatch(Create<TControlWatch>(this))
{
    // Watching the state lets its freeing null FState; AddJob(1) makes Running() true from the
    // job's construction.
    FWatch->Watch(FState);
    if (FState)
        FState->AddJob(1);
    // Kept apart from FState, which only the UI thread changes; QueueWaitNotice reads these two
    // from the job's thread.
    FNoticeState = FState;
    if (FState)
        FNoticeStateAlive = FState->FAlive;
}

TBaseCompThread::TBaseCompThread(bool CreateSuspended, TProgressBar* AProgressBar, TStatusBar* AStatusBar,
                                 TPageControl* APageControl, TButton* ALoadExcelFileBtn, TButton* AUpdateBtn,
                                 TPanel* AInsPanel, TMainMenu* AMainMenu)
    : TThread(CreateSuspended), FOwnState(CreateUnique<TJobState>(nullptr)), FWatch(Create<TControlWatch>(this))
{
    // This state is not counted with AddJob: it runs only between the job's SetRunning calls.
    FOwnState->SetControls(AProgressBar, AStatusBar, APageControl, ALoadExcelFileBtn, AUpdateBtn, AInsPanel, AMainMenu);
    FState = FOwnState.get();
    FNoticeState = FState;
    FNoticeStateAlive = FState->FAlive;
}

TBaseCompThread::~TBaseCompThread()
{
    // ReleaseControls has already run and freed both, so there is nothing left to let go.
    if (!FWatch && !FOwnState)
        return;
    if (IsUIThread()) {
        ReleaseControls();
        return;
    }
    // Only when the UI thread could not be reached at the end (the application going
    // down): the controls' lists cannot be touched from here, so the watch and the state
    // stay behind, deaf, rather than pointing at a freed job.
    if (FWatch)
        FWatch->Detach();
    (void)FWatch.release();
    (void)FOwnState.release();
}

void TBaseCompThread::ReleaseControls()
{
    // Only a borrowed window state was counted in the constructor; the job's own state is simply
    // freed.
    if (FState && !FOwnState)
        FState->AddJob(-1);
    if (FWatch)
        FWatch->Release();
    FWatch.reset();
    FOwnState.reset();
    FState = nullptr;
}

void TBaseCompThread::DoTerminate()
{
    try {
        // Synchronize throws EThread when the UI thread cannot be reached; the destructor then
        // leaves the watch behind.
        Synchronize(&TBaseCompThread::ReleaseControls);
    } catch (const EThread&) {
        // shutting down: the destructor leaves the watch behind
    }
    TThread::DoTerminate();
}

void TBaseCompThread::Borrow(TComponent* Part)
{
    DOV_ASSERT_UI_THREAD();
    if (FWatch)
        FWatch->Watch(Part);
}

bool TBaseCompThread::Alive(const TComponent* Part) const
{
    DOV_ASSERT_UI_THREAD();
    // False for every part once ReleaseControls has freed the watch.
    return FWatch && FWatch->Watches(Part);
}

int TBaseCompThread::ShowMessageBox(const QString& Text, const QString& Caption, UINT Flags)
{
    if (MessageBoxRoutine)
        return MessageBoxRoutine(Text, Caption, Flags);
    return Application->MessageBox(Text, Caption, Flags);
}

void TBaseCompThread::SetControlsEnabled()
{
    // Enabled false means the job takes the controls: SyncControlsEnabled(false) ends in
    // SetRunningForJob(true).
    if (FState)
        FState->SetRunningForJob(!Enabled);
}

void TBaseCompThread::ShowStatusText()
{
    if (FState)
        FState->ShowStatusText(StatusText);
}

void TBaseCompThread::SetProgressBarStyle()
{
    if (FState)
        FState->SetProgressBarStyle(PBStyle);
}

void TBaseCompThread::ShowErrorDialog()
{
    // The window's OnJobBox runs before the box appears.
    BoxShows();
    ShowMessageBox(DialogMessage, Application->Title, MB_OK | MB_ICONERROR);
}

void TBaseCompThread::ShowInfoDialog()
{
    BoxShows();
    ShowMessageBox(DialogMessage, Application->Title, MB_OK | MB_ICONINFORMATION);
}

void TBaseCompThread::BoxShows()
{
    if (FState && FState->OnJobBox)
        FState->OnJobBox(FState);
}

void TBaseCompThread::SyncControlsEnabled(bool AEnabled)
{
    // Synchronize runs the method on the UI thread and waits for it, so the field is read before
    // the job can write it again.
    Enabled = AEnabled;
    Synchronize(&TBaseCompThread::SetControlsEnabled);
}

void TBaseCompThread::SyncStatusText(const QString& AText)
{
    StatusText = AText;
    Synchronize(&TBaseCompThread::ShowStatusText);
}

void TBaseCompThread::SyncProgressBarStyle(TProgressBarStyle AStyle)
{
    PBStyle = AStyle;
    Synchronize(&TBaseCompThread::SetProgressBarStyle);
}

void TBaseCompThread::SyncRefreshReady()
{
    // A lambda needs no hand-off field.
    Synchronize(TThreadMethod([this] {
        if (FState)
            FState->SetRefreshReady();
    }));
}

void TBaseCompThread::SyncErrorDialog(const QString& AMessage)
{
    DialogMessage = AMessage;
    Synchronize(&TBaseCompThread::ShowErrorDialog);
}

void TBaseCompThread::SyncInfoDialog(const QString& AMessage)
{
    DialogMessage = AMessage;
    Synchronize(&TBaseCompThread::ShowInfoDialog);
}

void TBaseCompThread::SyncDisableControls(TDataSet* DataSet)
{
    // The dataset's own method runs on the UI thread, where its grids live.
    Synchronize(TThreadMethod(DataSet, &TDataSet::DisableControls));
}

void TBaseCompThread::SyncEnableControls(TDataSet* DataSet)
{
    Synchronize(TThreadMethod(DataSet, &TDataSet::EnableControls));
}

void TBaseCompThread::QueueWaitNotice(const QString& Notice)
{
    // Queued without waiting; if the window has freed that state before the call runs, the token
    // has expired and nothing is shown.
    QueueOnUIThread([state = FNoticeState, alive = FNoticeStateAlive, Notice] {
        if (!alive.expired())
            state->ShowWaitNotice(Notice);
    });
}
