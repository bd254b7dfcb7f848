// Searching the grid: the center's road to the text search and to the find dialog, the grid's
// LocateText, the search panel's settings, and the grid's side of the search panel (its editor
// mode, the record filter it applies and its place in the grid).
#include "DBGridEh.h"
#include "DBGridEhToolCtrls.h"

#include "platform/rtl/Guards.h"
#include "platform/rtl/Threads.h"
#include "platform/vcl/Forms.h"

#include <algorithm>

// Hook for showing the find dialog. ExecuteFindDialog calls it only when the grid's dataset has no
// features object; while it stays null, such a grid shows no dialog.
TDBGridEhShowFindDialogProc DBGridEhFindDialogProc = nullptr;

namespace {

// Gives null when the grid, its data source or the dataset is missing, and each caller then takes
// its fallback path.
TDataSet* GridDataSetOf(TCustomDBGridEh* Grid)
{
    return Grid && Grid->DataSource() ? Grid->DataSource()->DataSet() : nullptr;
}

// A record as the table's bookmarks name it: where it lives and its number in its list.
std::pair<quintptr, uint32_t> RecordNameEh(TMemoryRecordEh* Rec)
{
    return {reinterpret_cast<quintptr>(Rec), Rec ? Rec->HashCode() : 0};
}

// Nested searches show the hourglass once; the outermost puts the cursor back.
int gWaitCursorDepth = 0;
// Holds the screen cursor from before the outermost search. It is written only when the depth goes
// from 0 to 1, so nested searches never overwrite it with the hourglass.
TCursor gSavedCursor = crDefault;

// Scoped hourglass that LocateText puts on the stack. Trace: the outer guard sees depth 0, saves
// the cursor, shows the hourglass and leaves depth 1; an inner guard makes depth 2 and changes
// nothing. The inner destructor brings depth back to 1 and leaves the cursor; the outer one
// reaches 0 and restores the saved cursor. The depth is counted even when Screen is null.
class TSearchWaitCursorEh {
public:
    TSearchWaitCursorEh()
    {
        if (gWaitCursorDepth++ == 0 && Screen) {
            gSavedCursor = Screen->Cursor();
            Screen->SetCursor(crHourGlass);
        }
    }
    ~TSearchWaitCursorEh()
    {
        if (--gWaitCursorDepth == 0 && Screen)
            Screen->SetCursor(gSavedCursor);
    }
    // Copies are forbidden, so each guard object raises and lowers the depth exactly once.
    TSearchWaitCursorEh(const TSearchWaitCursorEh&) = delete;
    TSearchWaitCursorEh& operator=(const TSearchWaitCursorEh&) = delete;
};

}  // namespace

// ============================================================================================
// The center
// ============================================================================================

bool TDBGridEhCenter::LocateText(TCustomDBGridEh* Grid, const QString& FieldName, const QString& Text,
                                 TLocateTextOptionsEh Options, TLocateTextDirectionEh Direction,
                                 TLocateTextMatchingEh Matching, TLocateTextTreeFindRangeEh TreeFindRange,
                                 unsigned TimeOut)
{
    // An assigned OnLocateText replaces the whole default path, the dataset features lookup
    // included.
    if (OnLocateText)
        return OnLocateText(Grid, FieldName, Text, Options, Direction, Matching, TreeFindRange, TimeOut);
    return DefaultLocateText(Grid, FieldName, Text, Options, Direction, Matching, TreeFindRange, TimeOut);
}

// A features object registered for the dataset's type does the search. Without one, the generic
// search runs, and that path does not receive TreeFindRange.
bool TDBGridEhCenter::DefaultLocateText(TCustomDBGridEh* Grid, const QString& FieldName, const QString& Text,
                                        TLocateTextOptionsEh Options, TLocateTextDirectionEh Direction,
                                        TLocateTextMatchingEh Matching, TLocateTextTreeFindRangeEh TreeFindRange,
                                        unsigned TimeOut)
{
    if (TDataSet* ds = GridDataSetOf(Grid))
        if (TDataSetFeaturesEh* features = LookupDataSetFeatures(ds))
            return features->LocateText(Grid, FieldName, Text, Options, Direction, Matching, TreeFindRange,
                                        TimeOut);
    return SearchGridDataSetText(Grid, FieldName, Text, Options, Direction, Matching, TimeOut);
}

// The features object takes over the dialog, and the early return keeps the global dialog proc
// from also opening.
void TDBGridEhCenter::ExecuteFindDialog(TCustomDBGridEh* Grid, const QString& Text, const QString& ColumnFieldName,
                                        bool Modal)
{
    if (TDataSet* ds = GridDataSetOf(Grid))
        if (TDataSetFeaturesEh* features = LookupDataSetFeatures(ds)) {
            features->ExecuteFindDialog(Grid, Text, ColumnFieldName, Modal);
            return;
        }
    if (DBGridEhFindDialogProc)
        DBGridEhFindDialogProc(Grid, Text, QString(), Modal, nullptr);
}

// ============================================================================================
// TDBGridEhPopupMenuParams
// ============================================================================================

DOV_PUBLISHED(TDBGridEhPopupMenuParams)
{
    using T = TDBGridEhPopupMenuParams;
    P.Prop("BuildMenuOnPopup", &T::BuildMenuOnPopup).Default(false);
    P.Prop("UseGlobalMenu", &T::UseGlobalMenu).Default(false);
    P.Prop("UseIndicatorMenu", &T::UseIndicatorMenu).Default(false);
}

TPersistent* TDBGridEhPopupMenuParams::GetOwner() const { return static_cast<TControl*>(FGrid); }

// Copies the three flags straight into the fields, so unlike the search panel's Assign no setter
// side effects run. A source of any other type goes to TPersistent::Assign.
void TDBGridEhPopupMenuParams::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TDBGridEhPopupMenuParams*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    BuildMenuOnPopup = src->BuildMenuOnPopup;
    UseGlobalMenu = src->UseGlobalMenu;
    UseIndicatorMenu = src->UseIndicatorMenu;
}

// ============================================================================================
// TDBGridSearchPanelEh
// ============================================================================================

DOV_PUBLISHED(TDBGridSearchPanelEh)
{
    using T = TDBGridSearchPanelEh;
    P.Prop("Enabled", &T::Enabled, &T::SetEnabled).Default(false);
    P.Prop("PersistentShowing", &T::PersistentShowing, &T::SetPersistentShowing).Default(true);
    P.Prop("ShortCut", &T::ShortCut, &T::SetShortCut).Default(TShortCut(scCtrl | 'F'));
    P.Prop("Location", &T::Location, &T::SetLocation).Default(splGridTopEh);
    P.Prop("FilterOnTyping", &T::FilterOnTyping, &T::SetFilterOnTyping).Default(false);
    P.Prop("FilterEnabled", &T::FilterEnabled, &T::SetFilterEnabled).Default(true);
}

TPersistent* TDBGridSearchPanelEh::GetOwner() const { return static_cast<TControl*>(FGrid); }

// Goes through the setters so that visibility and placement follow. SetEnabled first computes
// visibility from the old PersistentShowing, and SetPersistentShowing then settles it with the new
// one.
void TDBGridSearchPanelEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TDBGridSearchPanelEh*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    SetEnabled(src->Enabled());
    SetPersistentShowing(src->PersistentShowing());
    SetShortCut(src->ShortCut());
    SetLocation(src->Location());
    SetFilterOnTyping(src->FilterOnTyping());
    SetFilterEnabled(src->FilterEnabled());
}

// Re-places the panel through the grid. This is skipped when there is no grid or the grid is being
// destroyed, since placing would touch child controls being torn down.
void TDBGridSearchPanelEh::Changed()
{
    if (FGrid && !FGrid->ComponentState().Contains(csDestroying))
        FGrid->PlaceSearchPanel();
}

// There is no same-value early return, so visibility is always recomputed. Example: Enabled true,
// PersistentShowing false and an empty text gives hidden; the text "ab" gives visible.
void TDBGridSearchPanelEh::SetEnabled(bool Value)
{
    FEnabled = Value;
    SetVisible((FPersistentShowing || !FSearchingText.isEmpty()) && FEnabled);
}

// Hides the panel only when showing is switched off and no search is active, so an active search
// keeps it on screen. With Value true but the panel disabled, neither branch runs and visibility
// is left as it was.
void TDBGridSearchPanelEh::SetPersistentShowing(bool Value)
{
    FPersistentShowing = Value;
    if ((Value || !FSearchingText.isEmpty()) && FEnabled)
        SetVisible(true);
    else if (!Value && !Active())
        SetVisible(false);
}

// The new location reaches the control first. Changed then lets PlaceSearchPanel move it to the
// grid top or the navigator, or hide it for splExternal.
void TDBGridSearchPanelEh::SetLocation(TSearchPanelLocationEh Value)
{
    if (Value == FLocation)
        return;
    FLocation = Value;
    if (TDBGridSearchPanelControlEh* control = FGrid->SearchPanelControl())
        control->SetLocation(Value);
    Changed();
}

// The control rebuilds which of its child controls it shows before the panel is placed again.
void TDBGridSearchPanelEh::SetFilterEnabled(bool Value)
{
    if (Value == FFilterEnabled)
        return;
    FFilterEnabled = Value;
    if (TDBGridSearchPanelControlEh* control = FGrid->SearchPanelControl())
        control->ResetVisibleControls();
    Changed();
}

// Only a real change re-places the panel, so repeated calls cost nothing.
void TDBGridSearchPanelEh::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    Changed();
}

// An external panel keeps its own flag, set by ActivateSearchPanel. In-grid locations report the
// grid's editor mode.
bool TDBGridSearchPanelEh::Active() const
{
    if (FLocation == splExternal)
        return FActive;
    return FGrid->SearchEditorMode();
}

// In-grid locations go through SetSearchPanelFilterOn, which also records the found column before
// activating. An external panel is activated directly.
void TDBGridSearchPanelEh::SetActive(bool Value)
{
    if (FLocation == splExternal)
        FGrid->ActivateSearchPanel(Value);
    else
        FGrid->SetSearchPanelFilterOn(Value);
}

// The in-grid editor is kept in step, but an external one is not touched. This setter can show the
// panel but never hides it. Invalidate repaints the highlighted matches drawn by
// DrawTextHighlights.
void TDBGridSearchPanelEh::SetSearchingText(const QString& Value)
{
    if (Value == FSearchingText)
        return;
    FSearchingText = Value;
    if (FLocation != splExternal)
        if (TDBGridSearchPanelControlEh* control = FGrid->SearchPanelControl())
            control->FindEditor()->SetSearchingText(Value);
    if (FEnabled && (FPersistentShowing || !Value.isEmpty()))
        SetVisible(true);
    FGrid->Invalidate();
}

void TDBGridSearchPanelEh::SetFoundColumnIndex(int Value)
{
    // The grid's current column stays: the found cell has its own colour in the current row.
    if (Value == FFoundColumnIndex)
        return;
    // Only the current row is repainted, because the found cell lies in it. The handle check
    // avoids painting a grid that has no window yet.
    FFoundColumnIndex = Value;
    if (FGrid->HandleAllocated())
        FGrid->InvalidateRow(FGrid->Row());
}

TLocateTextOptionsEh TDBGridSearchPanelEh::SearchOptions() const
{
    // The cells' edit texts are searched, not their display formats.
    return TLocateTextOptionsEh{ltoCaseInsensitiveEh, ltoAllFieldsEh, ltoIgnoteCurrentPosEh, ltoInsideSelection,
                                ltoRestartAfterLastHit};
}

bool TDBGridSearchPanelEh::Locate(TLocateTextDirectionEh Direction, unsigned TimeOut)
{
    // An emptied text looks for an empty cell: a part of a text is found in every cell.
    const TLocateTextMatchingEh matching = FSearchingText.isEmpty() ? ltmWholeEh : ltmAnyPartEh;
    // An empty field name together with ltoAllFieldsEh makes the search look in every field.
    return FGrid->LocateText(QString(), FSearchingText, SearchOptions(), Direction, matching, lttInAllNodesEh,
                             TimeOut);
}

bool TDBGridSearchPanelEh::FindNext() { return Locate(ltdDownEh, 0); }
bool TDBGridSearchPanelEh::FindPrev() { return Locate(ltdUpEh, 0); }
// FindNext and FindPrev search one way with a TimeOut of 0; RestartFind searches the whole range
// with the caller's timeout.
bool TDBGridSearchPanelEh::RestartFind(unsigned TimeOut) { return Locate(ltdAllEh, TimeOut); }
void TDBGridSearchPanelEh::ApplySearchFilter() { FGrid->SearchPanelApplyFilter(FSearchingText); }
void TDBGridSearchPanelEh::CancelSearchFilter() { FGrid->SearchPanelCancelFilter(); }

// Only a visible panel placed at the grid top takes vertical room. Example: control height 24
// gives 24; hidden, external or in the scroll-bar panel gives 0. UpdateTopIndent adds this to the
// group panel height.
int TDBGridSearchPanelEh::InGridVertCaptureSize() const
{
    TDBGridSearchPanelControlEh* control = FGrid->SearchPanelControl();
    if (!FVisible || FLocation != splGridTopEh || !control)
        return 0;
    return control->Height();
}

// ============================================================================================
// The grid: LocateText and the find dialog
// ============================================================================================

bool TCustomDBGridEh::LocateText(const QString& FieldName, const QString& Text, TLocateTextOptionsEh Options,
                                 TLocateTextDirectionEh Direction, TLocateTextMatchingEh Matching,
                                 TLocateTextTreeFindRangeEh TreeFindRange, unsigned TimeOut)
{
    // The hourglass covers the search and the group node selection that follows it.
    TSearchWaitCursorEh wait;
    TDBGridEhCenter* center = ActualCenter();
    const bool found = center->LocateText(this, FieldName, Text, Options, Direction, Matching, TreeFindRange, TimeOut);
    // In a grouped view, a hit moves the grouping selection to the row the table now stands on.
    // This is skipped when the rows cannot be read.
    if (found && GroupingRowsShown() && DataRowsReadable())
        SelectDataGroupNodeByViewNo(FIntMemTable->GetInstantReadCurRow(), true);
    return found;
}

void TCustomDBGridEh::ExecuteFindDialog(const QString& Text, bool Modal)
{
    TDBGridEhCenter* center = ActualCenter();
    center->ExecuteFindDialog(this, Text, QString(), Modal);
}

// Multi-title captions separate their levels with '|', so "Address|City" becomes "Address - City".
// Without multi-titles the caption is returned unchanged.
QString TCustomDBGridEh::ColumnListCaption(TColumnEh* Column)
{
    QString caption = Column->Title()->Caption();
    if (UseMultiTitle())
        caption.replace(u'|', QStringLiteral(" - "));
    return caption;
}

// Hidden columns used by active grouping levels come first, each once. Then come all visible
// columns in column order. A grouping column that is visible is left out of the first loop, so no
// column appears twice.
void TCustomDBGridEh::SearchableColumns(TColumnsEhList* List)
{
    List->Clear();
    if (GroupingRowsShown())
        for (int i = 0; i < FDataGrouping->ActiveGroupLevelsCount(); ++i) {
            TColumnEh* column = FDataGrouping->ActiveDBGroupLevel(i)->Column();
            if (column && !column->Visible() && List->IndexOf(column) < 0)
                List->Add(column);
        }
    // The columns as they are now, not as the last layout left the list of those shown.
    for (int i = 0; i < Columns()->Count(); ++i)
        if (Columns()->Items(i)->Visible())
            List->Add(Columns()->Items(i));
}

// ============================================================================================
// The grid: the search panel
// ============================================================================================

void TCustomDBGridEh::SetSearchPanel(TDBGridSearchPanelEh* Value) { FSearchPanel->Assign(Value); }

// A missing control means no searching state, whatever the panel's flag says.
bool TCustomDBGridEh::IsSearchingState()
{
    return FSearchPanelControl && FSearchPanel->Active() && FSearchPanelControl->IsSearchingState();
}

QString TCustomDBGridEh::GetSearchingText() { return FSearchPanel->SearchingText(); }

void TCustomDBGridEh::SetSearchPanelFilterOn(bool Value)
{
    if (Value == FSearchEditorMode)
        return;
    // The mode is changed before ActivateSearchPanel runs. On leaving, the grid's SetFocus
    // override then focuses the grid rather than sending focus back to the editor.
    FSearchEditorMode = Value;
    if (Value)
        FSearchPanel->SetFoundColumnIndex(SelectedIndex());
    ActivateSearchPanel(Value);
}

// Both branches return when the panel is already in the requested state. Activating an in-grid
// panel shows it and focuses the editor when possible. Deactivating returns focus to the grid and
// hides the panel unless it shows persistently or still holds text. External panels change only
// the flag.
void TCustomDBGridEh::ActivateSearchPanel(bool Value)
{
    TDBGridSearchPanelEh* panel = FSearchPanel.get();
    const bool external = panel->Location() == splExternal;
    if (Value) {
        if (panel->FActive)
            return;
        if (!external) {
            panel->SetVisible(true);
            if (FSearchPanelControl && FSearchPanelControl->Showing() && FSearchPanelControl->FindEditor()->CanFocus())
                FSearchPanelControl->FindEditor()->SetFocus();
        }
        panel->FActive = true;
    } else {
        if (!panel->FActive)
            return;
        panel->FActive = false;
        if (!external) {
            if (HandleAllocated() && CanFocus())
                SetFocus();
            if (!panel->PersistentShowing() && panel->SearchingText().isEmpty())
                panel->SetVisible(false);
        }
    }
    Invalidate();
}

void TCustomDBGridEh::SearchPanelApplyFilter(const QString& Text)
{
    // Every text holds the empty one: an emptied panel shows every record, as typing it empty
    // does, and not only those with an empty cell. Blanks alone are as good as nothing: the
    // panel would look empty over a grid showing no row.
    if (Text.trimmed().isEmpty()) {
        SearchPanelCancelFilter();
        return;
    }
    // The text is stored before anything else. A job that holds the filter, or a later
    // ApplyHeldSearchFilter, works from this field.
    FSearchFilter = Text;
    // The scope is read from the selection before the selection is cleared. Selected records are
    // already kept by name, and a column selection is not cleared because the filter reads it
    // live.
    TakeSearchFilterScope();
    const TDBGridEhSelectionType kind = Selection()->SelectionType();
    if (kind == gstRecordBookmarks || kind == gstRectangle)
        Selection()->Clear();
    // While a job refills the data, the text is only kept. The matcher is dropped so it is rebuilt
    // from FSearchFilter when ApplyHeldSearchFilter installs the filter.
    if (HoldSearchFilterForJob()) {
        FSearchFilterMatcher.reset();
        return;
    }
    InstallSearchFilter();
    // The rows left are shown from the first: the filtered table stands on its first record,
    // and the group rows above that record are on the screen too.
    if (HasIntMemTable() && HandleAllocated() && DataRowsReadable()) {
        SetTopRowFor(Row() - TopDataOffset());
        // Group rows above it may push that record's row below the screen.
        ShowCurrentRow();
    }
    // Footer sums follow the filtered set of rows.
    if (SumList()->Active())
        SumList()->RecalcAll();
    Invalidate();
}

// Maps the selection kind to a scope: a column selection gives sfsColumnsEh, record bookmarks give
// sfsRowsEh with each selected record's name, and anything else gives sfsShownEh. Names from an
// earlier scope are cleared first.
void TCustomDBGridEh::TakeSearchFilterScope()
{
    FSearchFilterRecords.clear();
    switch (Selection()->SelectionType()) {
    case gstColumns: FSearchFilterScope = sfsColumnsEh; return;
    case gstRecordBookmarks: break;
    default: FSearchFilterScope = sfsShownEh; return;
    }
    // Only the selected rows are looked at; they are known by their records, which stay the
    // same while the rows shown change. Rows that cannot be read (a job has the table) name
    // none.
    FSearchFilterScope = sfsRowsEh;
    TDataSet* ds = FDataLink->DataSet();
    if (!FDataLink->Active() || !ds || !HasIntMemTable() || !DataRowsReadable())
        return;
    const int count = FIntMemTable->InstantReadRowCount();
    for (int r = 0; r < count; ++r) {
        // Inside the guard's scope row r is the one read, so the bookmark and record below are
        // taken from it.
        TInstantReadGuardEh read(FIntMemTable, r);
        if (SelectedRows()->IndexOf(ds->Bookmark()) >= 0)
            FSearchFilterRecords.insert(RecordNameEh(FIntMemTable->GetRec()));
    }
}

// Returns true at the first row whose record was named when the text was applied. An empty table
// gives false. Callers check HasIntMemTable first.
bool TCustomDBGridEh::AnySearchFilterRecordShown()
{
    const int count = FIntMemTable->InstantReadRowCount();
    for (int r = 0; r < count; ++r) {
        TInstantReadGuardEh read(FIntMemTable, r);
        if (FSearchFilterRecords.count(RecordNameEh(FIntMemTable->GetRec())))
            return true;
    }
    return false;
}

// Runs the filter again when the texts it compares may have changed. It returns early when there
// is no text, no installed filter (neither an extra filter nor a hooked dataset), an inactive
// link, or a grid being destroyed.
void TCustomDBGridEh::RejudgeSearchFilter()
{
    if (FSearchFilter.isEmpty() || (!FFilterObj && !FLastDataSet) || !FDataLink->Active() || BeingDestroyed())
        return;
    if (HoldSearchFilterForJob())
        return;
    // A text held while a job had the rows is taken up as the job's end takes it up.
    if (FSearchFilterHeld) {
        ApplyHeldSearchFilter();
        return;
    }
    // Installing again resets the matcher, and every row is judged once more.
    InstallSearchFilter();
    // The record under the cursor may have been filtered away: the grid's row follows the one
    // the table stands on now, on the screen.
    if (HasIntMemTable() && HandleAllocated() && DataRowsReadable()) {
        UpdateActiveRow();
        ShowCurrentRow();
    }
    if (SumList()->Active())
        SumList()->RecalcAll();
    Invalidate();
}

// ColumnRemoved only raises the flag; the filter is judged again here once layout is unlocked and
// loading has ended. The flag is cleared before the call so nested calls do not repeat the work.
void TCustomDBGridEh::RejudgeSearchFilterForColumns()
{
    if (!FSearchColumnsChanged || LayoutLock() > 0 || IsLoading())
        return;
    FSearchColumnsChanged = false;
    RejudgeSearchFilter();
}

void TCustomDBGridEh::ColumnRemoved(TColumnEh* Column)
{
    if (BeingDestroyed() || !FSelection)
        return;
    // The selection forgets the column, so a column-scoped filter never reads a removed column.
    FSelection->Columns()->Forget(Column);
    // A block is held by column positions: without the column they stand for other columns.
    if (FSelection->SelectionType() == gstRectangle)
        FSelection->Clear();
    FSearchColumnsChanged = true;
}

void TCustomDBGridEh::LookupTextsChanged() { RejudgeSearchFilter(); }

// Uses two paths. With the internal memory table, the grid's record test is registered once as an
// extra filter and updated afterwards. Otherwise the dataset's OnFilterRecord is hooked once, and
// refiltering is forced. In both cases the matcher is reset so the next record builds it from the
// current text.
void TCustomDBGridEh::InstallSearchFilter()
{
    FSearchFilterMatcher.reset();
    FSearchFilterHeld = false;
    TDataSet* ds = FDataLink->DataSet();
    if (HasIntMemTable()) {
        const TFilterRecordEvent proc(this, &TCustomDBGridEh::SearchPanelFilterRecord);
        if (!FFilterObj)
            FFilterObj = FIntMemTable->AddExtraFilter(QString(), proc);
        else
            FIntMemTable->UpdateExtraFilter(FFilterObj, QString(), proc);
    } else if (FDataLink->Active() && ds) {
        // The old handler is saved only on the first hook. Saving again would store the grid's own
        // handler, and SearchPanelFilterRecord would then call itself.
        if (!FLastDataSet) {
            FLastDataSet = ds;
            FLastFilterPanelEvent = ds->OnFilterRecord();
            ds->SetOnFilterRecord(TFilterRecordEvent(this, &TCustomDBGridEh::SearchPanelFilterRecord));
        }
        // A dataset that is already filtered is switched off and on so the records are judged
        // again. Controls stay disabled meanwhile, and Finally re-enables them even when an
        // exception is thrown.
        if (ds->Filtered()) {
            ds->DisableControls();
            auto enable = Finally([ds] { ds->EnableControls(); });
            ds->SetFiltered(false);
            ds->SetFiltered(true);
        } else {
            ds->SetFiltered(true);
        }
    }
}

void TCustomDBGridEh::SearchPanelCancelFilter()
{
    // During a job only the state is cleared. The installed filter stays until
    // ApplyHeldSearchFilter sees the empty text and cancels.
    if (HoldSearchFilterForJob()) {
        FSearchFilter.clear();
        FSearchFilterMatcher.reset();
        FSearchFilterScope = sfsShownEh;
        FSearchFilterRecords.clear();
        return;
    }
    if (HasIntMemTable() && FFilterObj) {
        TDataSet* ds = FDataLink->DataSet();
        LockPaint();
        {
            // Finally unlocks painting even if removing the filter throws; Invalidate then
            // repaints once.
            auto unlock = Finally([this] { UnlockPaint(); });
            // The current row's distance below the top row is kept, 12 - 8 = 4 for example, and
            // handed to SetTopRowFor once the filter is gone.
            const int offset = Row() - TopRow();
            // The current record is remembered so the table can return to it after more rows
            // reappear. An empty dataset gives null, and no GotoRec follows.
            TMemoryRecordEh* rec = ds->IsEmpty() ? nullptr : FIntMemTable->GetRec();
            TMemTableFilterItemEh* filter = FFilterObj;
            // The field is cleared before removal, so any call made meanwhile sees no installed
            // filter.
            FFilterObj = nullptr;
            FIntMemTable->RemoveExtraFilter(filter);
            if (rec)
                FIntMemTable->GotoRec(rec);
            SetTopRowFor(offset);
        }
        Invalidate();
    } else {
        RestoreDataSetFilterEvent();
    }
    FSearchFilter.clear();
    FSearchFilterMatcher.reset();
    FSearchFilterScope = sfsShownEh;
    FSearchFilterRecords.clear();
    if (SumList()->Active())
        SumList()->RecalcAll();
}

// Gives back the handler that was there before the hook and forgets the dataset. An active dataset
// that is not being destroyed is then refiltered: it is switched off, and on again only if it has
// its own filter text or handler.
void TCustomDBGridEh::RestoreDataSetFilterEvent()
{
    TDataSet* ds = FLastDataSet;
    if (!ds)
        return;
    FLastDataSet = nullptr;
    ds->SetOnFilterRecord(FLastFilterPanelEvent);
    FLastFilterPanelEvent = TFilterRecordEvent();
    if (ds->ComponentState().Contains(csDestroying) || !ds->Active())
        return;
    ds->SetFiltered(false);
    if (!ds->Filter().isEmpty() || ds->OnFilterRecord())
        ds->SetFiltered(true);
}

// Unhooks when the grid now shows another dataset or the hooked one has closed.
void TCustomDBGridEh::CheckLastDataSetFilter()
{
    if (FLastDataSet && (FLastDataSet != FDataLink->DataSet() || !FLastDataSet->Active()))
        RestoreDataSetFilterEvent();
}

// Holds while either the grid's dataset or the hooked one is refilling. It only sets the held
// flag; InstallSearchFilter and ApplyHeldSearchFilter clear it.
bool TCustomDBGridEh::HoldSearchFilterForJob()
{
    TDataSet* ds = FDataLink->DataSet();
    if (!(ds && ds->DataRefilling()) && !(FLastDataSet && FLastDataSet->DataRefilling()))
        return false;
    FSearchFilterHeld = true;
    return true;
}

void TCustomDBGridEh::ApplyHeldSearchFilter()
{
    if (!FSearchFilterHeld || BeingDestroyed())
        return;
    if (HoldSearchFilterForJob())
        return;
    FSearchFilterHeld = false;
    // Text cleared while held: the filter is removed only if one is still installed.
    if (FSearchFilter.isEmpty()) {
        if (FFilterObj || FLastDataSet)
            SearchPanelCancelFilter();
        return;
    }
    // A closed dataset has lost the filter; it is taken up again when the dataset opens.
    if (!FDataLink->Active())
        return;
    // Rows a job read again hold none of the records selected when the text was applied (the
    // job's thread let every row through): the text goes to every row, as after a reopening.
    if (FSearchFilterScope == sfsRowsEh && HasIntMemTable() && !AnySearchFilterRecordShown()) {
        FSearchFilterScope = sfsShownEh;
        FSearchFilterRecords.clear();
    }
    InstallSearchFilter();
    if (SumList()->Active())
        SumList()->RecalcAll();
    Invalidate();
}

// A handler that was there before the hook is asked first and can reject the record. Off the UI
// thread, Accept is left as it came and the held flag is set. Otherwise the record is rejected
// unless it is in scope and one searched column's text matches. The first match accepts it.
void TCustomDBGridEh::SearchPanelFilterRecord(TDataSet* DataSet, bool& Accept)
{
    if (FLastFilterPanelEvent) {
        FLastFilterPanelEvent(DataSet, Accept);
        if (!Accept)
            return;
    }
    // A job's thread filling the dataset: the columns, their fields and display texts belong to
    // the UI thread. The row passes now and is judged when the dataset is handed back.
    if (!IsUIThread()) {
        FSearchFilterHeld = true;
        return;
    }
    Accept = false;
    if (!FSearchFilterMatcher)
        FSearchFilterMatcher = std::make_unique<TTextMatcherEh>(FSearchFilter, ltmAnyPartEh, true);
    if (FSearchFilterScope == sfsRowsEh &&
        (!HasIntMemTable() || !FSearchFilterRecords.count(RecordNameEh(FIntMemTable->GetRec()))))
        return;
    const TTextMatcherEh& matcher = *FSearchFilterMatcher;
    // The selected columns as the grid holds them now; once it selects none, the cells shown.
    TColumnsEhList searchable;
    // Points either at the local list or at the selection's live column list, so neither list is
    // copied.
    TColumnsEhList* columns = &searchable;
    if (FSearchFilterScope == sfsColumnsEh && Selection()->SelectionType() == gstColumns)
        columns = Selection()->Columns();
    else
        SearchableColumns(&searchable);
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->Items(i);
        QString text;
        TDBLookupDataEh* lookup = column->LookupParams();
        // Lookup columns are compared by their looked-up value. While the lookup dataset is
        // closed, their text stays empty.
        if (lookup && lookup->LookupActive() && lookup->LookupDataSet()) {
            if (lookup->LookupDataSet()->Active())
                text = VarToStr(lookup->GetLookupValue());
        } else {
            text = column->DisplayText();
        }
        if (matcher.Matches(text)) {
            Accept = true;
            return;
        }
    }
}

// ---------------------------------------------------------------- placing the panel

TDBGridSearchPanelControlEh* TCustomDBGridEh::CreateSearchPanelControl()
{
    // Created hidden with the grid as parent; PlaceSearchPanel decides when it shows and where.
    auto* control = Create<TDBGridSearchPanelControlEh>(this);
    control->SetName(QStringLiteral("FSearchPanelControl"));
    control->SetVisible(false);
    control->SetParent(this);
    return control;
}

// The top indent is the search panel height plus the group panel height, and the group panel sits
// below the search panel. Example: 24 + 30 gives indent 54 and group panel top 24. It returns true
// only on a change, so callers relayout only then.
bool TCustomDBGridEh::UpdateTopIndent()
{
    if (!HandleAllocated())
        return false;
    int indent = FSearchPanel->InGridVertCaptureSize();
    if (FDataGrouping && FDataGrouping->GroupPanelVisible()) {
        FDataGrouping->SetTop(indent);
        indent += GroupPanelHeight();
    }
    if (OutBoundaryData()->TopIndent() == indent)
        return false;
    OutBoundaryData()->SetTopIndent(indent);
    return true;
}

void TCustomDBGridEh::PlaceSearchPanel()
{
    TDBGridSearchPanelControlEh* control = FSearchPanelControl;
    if (!control || !HandleAllocated() || ComponentState().Contains(csLoading))
        return;
    if (!FSearchPanel->Visible() || FSearchPanel->Location() == splExternal) {
        const bool wasVisible = control->Visible();
        control->SetVisible(false);
        // UpdateTopIndent comes first in the condition so it always runs. Putting wasVisible first
        // would skip it by short-circuit.
        if (UpdateTopIndent() || wasVisible)
            LayoutChanged();
        return;
    }
    // In the navigator the control is moved in once and shown. The navigator resizes for it, and
    // the top indent drops the panel height because InGridVertCaptureSize returns 0 here.
    if (FSearchPanel->Location() == splHorzScrollBarExtraPanelEh) {
        if (auto* sb = dynamic_cast<TDBGridEhScrollBarPanelControl*>(HorzScrollBarPanelControl())) {
            TDBGridEhNavigatorPanel* nav = sb->ExtraPanel();
            if (control->Parent() != nav) {
                control->SetParent(nav);
                nav->SetSearchPanelControl(control);
            }
            control->SetVisible(true);
            nav->ResetWidth();
        }
        if (UpdateTopIndent())
            LayoutChanged();
        return;
    }
    // Coming back from the navigator, the navigator forgets the control and shrinks before the
    // grid takes it back.
    if (control->Parent() != this) {
        if (auto* sb = dynamic_cast<TDBGridEhScrollBarPanelControl*>(HorzScrollBarPanelControl()))
            if (sb->ExtraPanel()->SearchPanelControl() == control) {
                sb->ExtraPanel()->SetSearchPanelControl(nullptr);
                sb->ExtraPanel()->ResetWidth();
            }
        control->SetParent(this);
    }
    control->Font()->Assign(Font());
    const int height = control->CalcAutoHeight();
    int vertPanel = 0;
    if (TGridScrollBarPanelControlEh* v = VertScrollBarPanelControl())
        if (v->Visible())
            vertPanel = v->Width();
    // Right to left the vertical bar stands at the left edge: the panel starts after it and
    // runs to the right edge.
    const bool rtl = UseRightToLeftAlignment();
    // Example: ClientWidth 500, RightIndent 0 and a 17-pixel vertical panel give left to right
    // right 483 and left 0. Right to left they give right 500, and left 17 if GridClientStop is
    // 483.
    const int right = ClientWidth() - OutBoundaryData()->RightIndent() - (rtl ? 0 : vertPanel);
    const int left = rtl ? std::max(0, ClientWidth() - HorzAxis()->GridClientStop()) : 0;
    const TRect old = control->BoundsRect();
    const bool wasHidden = !control->Visible();
    control->SetBounds(left, 0, std::max(0, right - left), height);
    control->SetVisible(true);
    // The indent is updated before the test for the same short-circuit reason as above.
    const bool indentChanged = UpdateTopIndent();
    if (old != control->BoundsRect() || wasHidden || indentChanged)
        LayoutChanged();
}

// ---------------------------------------------------------------- the scroll-bar panels

TGridScrollBarPanelControlEh* TCustomDBGridEh::CreateHorzScrollBarPanel()
{
    return Create<TDBGridEhScrollBarPanelControl>(this, sbHorizontal);
}

TGridScrollBarPanelControlEh* TCustomDBGridEh::CreateVertScrollBarPanel()
{
    return Create<TDBGridEhScrollBarPanelControl>(this, sbVertical);
}

// The base class lays out the panels first. The navigator is then synced with the data source, the
// line colour and the bar's ExtraPanel visibility; ActiveChanged runs only on a visibility change.
void TCustomDBGridEh::LayoutScrollBarPanels()
{
    TCustomDBAxisGridEh::LayoutScrollBarPanels();
    auto* panel = dynamic_cast<TDBGridEhScrollBarPanelControl*>(HorzScrollBarPanelControl());
    auto* bar = dynamic_cast<THorzDBGridEhScrollBar*>(HorzScrollBar());
    if (!panel || !bar || !panel->ExtraPanel())
        return;
    TDBGridEhNavigatorPanel* nav = panel->ExtraPanel();
    const bool visible = bar->ExtraPanel()->Visible();
    nav->SetDataSource(DataSource());
    nav->SetBorderColor(GridLineParams()->GetBrightColor());
    if (nav->Visible() != visible) {
        nav->SetVisible(visible);
        nav->ActiveChanged();
    } else if (visible) {
        // The grid's read-only flag and allowed operations rule the buttons as the dataset does,
        // and change without a word from the dataset.
        nav->UpdateButtonStates();
    }
    panel->ArrangeExtraPanel();
}

void TCustomDBGridEh::ScrollBarPanelsSelectionChanged()
{
    if (auto* panel = dynamic_cast<TDBGridEhScrollBarPanelControl*>(HorzScrollBarPanelControl()))
        panel->GridSelectionChanged();
}

// Does nothing without an active link or the user's confirmation. With everything selected,
// records are deleted from the first until the dataset is empty, so an empty dataset deletes none.
// Other selections delete through SelectedRows.
void TCustomDBGridEh::DeleteSelectionRecords()
{
    TDataSet* ds = FDataLink->DataSet();
    if (!FDataLink->Active() || !ds || !ConfirmDelete())
        return;
    if (Selection()->SelectionType() == gstAll) {
        ds->DisableControls();
        auto enable = Finally([ds] { ds->EnableControls(); });
        ds->First();
        while (!ds->IsEmpty())
            ds->Delete();
        Selection()->Clear();
        return;
    }
    SelectedRows()->Delete();
}

void TCustomDBGridEh::SetFocus()
{
    // In editor mode with a visible panel, focus goes to the find editor, or nowhere if it cannot
    // take focus, and never to the grid.
    if (FSearchEditorMode && FSearchPanelControl && FSearchPanelControl->Visible()) {
        if (FSearchPanelControl->FindEditor()->CanFocus())
            FSearchPanelControl->FindEditor()->SetFocus();
        return;
    }
    TCustomDBAxisGridEh::SetFocus();
}

// ---------------------------------------------------------------- the horizontal bar's extra panel

DOV_PUBLISHED(TDBGridEhScrollBarPanel)
{
    using T = TDBGridEhScrollBarPanel;
    P.Prop("Visible", &T::Visible, &T::SetVisible).Default(false);
    P.Prop("NavigatorButtons", &T::NavigatorButtons, &T::SetNavigatorButtons).Default(NavAllButtonsEh);
    P.Prop("VisibleItems", &T::VisibleItems, &T::SetVisibleItems).Default(GridSBAllItemsEh);
}

namespace {

// Gives null for a null grid, a scroll-bar panel of another type, or a panel without a navigator.
TDBGridEhNavigatorPanel* NavigatorOf(TCustomGridEh* Grid)
{
    auto* panel = Grid ? dynamic_cast<TDBGridEhScrollBarPanelControl*>(Grid->HorzScrollBarPanelControl()) : nullptr;
    return panel ? panel->ExtraPanel() : nullptr;
}

}  // namespace

TCustomGridEh* TDBGridEhScrollBarPanel::Grid() const { return FBar->Grid(); }

void TDBGridEhScrollBarPanel::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TDBGridEhScrollBarPanel*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    SetVisible(src->Visible());
    SetNavigatorButtons(src->NavigatorButtons());
    SetVisibleItems(src->VisibleItems());
}

// The bar's need and box size depend on this flag, so the grid's boundaries are recomputed.
void TDBGridEhScrollBarPanel::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    Grid()->UpdateBoundaries();
}

// Reads the navigator's live set; without a navigator every button is reported. The setter below
// then has nowhere to put the value.
TNavButtonSetEh TDBGridEhScrollBarPanel::NavigatorButtons() const
{
    TDBGridEhNavigatorPanel* nav = NavigatorOf(Grid());
    return nav ? nav->VisibleButtons() : NavAllButtonsEh;
}

void TDBGridEhScrollBarPanel::SetNavigatorButtons(TNavButtonSetEh Value)
{
    if (TDBGridEhNavigatorPanel* nav = NavigatorOf(Grid()))
        nav->SetVisibleButtons(Value);
}

TGridSBItemsEh TDBGridEhScrollBarPanel::VisibleItems() const
{
    TDBGridEhNavigatorPanel* nav = NavigatorOf(Grid());
    return nav ? nav->VisibleItems() : GridSBAllItemsEh;
}

void TDBGridEhScrollBarPanel::SetVisibleItems(TGridSBItemsEh Value)
{
    if (TDBGridEhNavigatorPanel* nav = NavigatorOf(Grid()))
        nav->SetVisibleItems(Value);
}

// The bars' settings go with the form; Visible is read from old forms but never written, its
// value lives in VisibleMode.
DOV_PUBLISHED(THorzDBGridEhScrollBar)
{
    using T = THorzDBGridEhScrollBar;
    P.Prop("Visible", &T::GetVisible, &T::SetVisible).Default(true).Stored(false);
    P.Prop("ExtraPanel", &T::ExtraPanel, &T::SetExtraPanel);
    P.Prop("Height", &T::Size, &T::SetSize).Default(0);
    P.Prop("SmoothStep", &T::SmoothStep, &T::SetSmoothStep).Default(true);
    P.Prop("VisibleMode", &T::VisibleMode, &T::SetVisibleMode).Default(sbAutoShowEh);
    P.Prop("Tracking", &T::Tracking, &T::SetTracking).Default(true);
}

DOV_PUBLISHED(TVertDBGridEhScrollBar)
{
    using T = TVertDBGridEhScrollBar;
    P.Prop("Visible", &T::GetVisible, &T::SetVisible).Default(true).Stored(false);
    P.Prop("SmoothStep", &T::SmoothStep, &T::SetSmoothStep).Default(false);
    P.Prop("VisibleMode", &T::VisibleMode, &T::SetVisibleMode).Default(sbAutoShowEh);
    P.Prop("Width", &T::Size, &T::SetSize).Default(0);
    P.Prop("Tracking", &T::Tracking, &T::SetTracking).Default(true);
}

// The panel keeps a back pointer to this bar, and the unique_ptr owns the panel.
THorzDBGridEhScrollBar::THorzDBGridEhScrollBar(TCustomGridEh* AGrid, TScrollBarKind AKind)
    : TGridScrollBarEh(AGrid, AKind), FExtraPanel(new TDBGridEhScrollBarPanel(this))
{
    // Columns are wide and few: they scroll by pixels.
    SetSmoothStep(true);
}

THorzDBGridEhScrollBar::~THorzDBGridEhScrollBar() = default;

// The base settings are copied first; copying a bar onto itself leaves the panel alone.
void THorzDBGridEhScrollBar::Assign(TPersistent* Source)
{
    TGridScrollBarEh::Assign(Source);
    if (auto* src = dynamic_cast<THorzDBGridEhScrollBar*>(Source); src && src != this)
        FExtraPanel->Assign(src->FExtraPanel.get());
}

bool THorzDBGridEhScrollBar::IsScrollBarNeeded()
{
    // A visible navigator keeps the bar on screen even when every column fits.
    return FExtraPanel->Visible() || TGridScrollBarEh::IsScrollBarNeeded();
}

bool THorzDBGridEhScrollBar::IsKeepMaxSizeInDefault()
{
    // Keeps the full size only while the navigator shows and the vertical bar has its default size
    // 0.
    return FExtraPanel->Visible() && FGrid->VertScrollBar()->Size() == 0;
}

// Example: with a vertical size of 12 and an actual size of 17 the box is 12. A vertical size of
// 0, or 20, which is not below 17, gives the base size.
int THorzDBGridEhScrollBar::ActualScrollBarBoxSize()
{
    const int vert = FGrid->VertScrollBar()->Size();
    if (!IsKeepMaxSizeInDefault() && vert > 0 && vert < ActualSize())
        return vert;
    return TGridScrollBarEh::ActualScrollBarBoxSize();
}

// ---------------------------------------------------------------- highlighted text

namespace {

// The background of found text in the cells: light yellow.
constexpr TColor SearchHighlightColorEh = TColor(0x0096FFFF);

}  // namespace

// Null and duplicate requests are ignored. The list keeps the pointer, and Remove only takes it
// off the list.
void TCustomDBGridEh::AddHighlightTextParams(TGridHighlightTextParamsEh* Params)
{
    if (!Params || std::find(FHighlightTextParamsList.begin(), FHighlightTextParamsList.end(), Params) !=
                       FHighlightTextParamsList.end())
        return;
    FHighlightTextParamsList.push_back(Params);
    Invalidate();
}

void TCustomDBGridEh::RemoveHighlightTextParams(TGridHighlightTextParamsEh* Params)
{
    const auto it = std::find(FHighlightTextParamsList.begin(), FHighlightTextParamsList.end(), Params);
    if (it == FHighlightTextParamsList.end())
        return;
    FHighlightTextParamsList.erase(it);
    Invalidate();
}

// While searching, the search text is marked in every cell. Each registered request is then marked
// only in the columns it lists, in the same colour and over the same rectangle, so marks can
// overlap.
void TCustomDBGridEh::DrawTextHighlights(TColumnEh* Column, TCanvas* Canvas, TColCellParamsEh* Params,
                                         const QString& CellText, bool WordWrap, int TopMargin, int LeftMargin,
                                         const TRect& TextRect)
{
    const bool rtlColumn = UseRightToLeftAlignment();
    if (IsSearchingState())
        WriteTextHighlightedRTL(Canvas, TextRect, LeftMargin, TopMargin, CellText, Params->FAlignment, false, WordWrap,
                                GetSearchingText(), true, SearchHighlightColorEh, rtlColumn);
    for (TGridHighlightTextParamsEh* request : FHighlightTextParamsList)
        if (request->ColumnsList()->IndexOf(Column) >= 0)
            WriteTextHighlightedRTL(Canvas, TextRect, LeftMargin, TopMargin, CellText, Params->FAlignment, false,
                                    WordWrap, request->SearchText, true, SearchHighlightColorEh, rtlColumn);
}
