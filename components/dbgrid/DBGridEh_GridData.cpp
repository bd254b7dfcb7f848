// The data grid: how data changes reach it (the data link and the in-memory table's row
// events), binding the table, component removal, loading, window creation and painting entry.
#include "DBGridEh.h"
#include "DBGridEh_TitleTree.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/Guards.h"

// ============================================================================================
// TGridDataLinkEh
// ============================================================================================

TGridDataLinkEh::TGridDataLinkEh(TCustomDBGridEh* AGrid) : TAxisGridDataLinkEh(AGrid) {}

TCustomDBGridEh* TGridDataLinkEh::DBGrid() const { return static_cast<TCustomDBGridEh*>(FGrid); }

void TGridDataLinkEh::DisabledStateChanged(bool Disabled)
{
    // Still "coming back" while the held filter refilters, as for the data change before it.
    if (!Disabled)
        DBGrid()->ApplyHeldSearchFilter();
    FControlsDisabled = Disabled;
}

void TGridDataLinkEh::ActiveChanged()
{
    TAxisGridDataLinkEh::ActiveChanged();
    if (!DBGrid()->BeingDestroyed())
        DBGrid()->UpdateScrollBars();
}

// ============================================================================================
// Notifications
// ============================================================================================

void TCustomDBGridEh::DataChanged()
{
    if (FSuppressDataSetChanged)
        return;
    if (FSumList)
        FSumList->RecalcAllIfStale();
    // Selected records and a rectangle's corners follow their records where a sort or a filter
    // moved them; those filtered away, deleted or gone with a refresh leave the selection. A grid
    // without a window yet exports and deletes its selection all the same.
    const TDBGridEhSelectionType kind = FSelection->SelectionType();
    if ((kind == gstRecordBookmarks || kind == gstRectangle) && FDataLink->Active()) {
        const TDataSetState state = FDataLink->DataSet()->State();
        if (state != dsEdit && state != dsInsert && state != dsSetKey)
            FSelection->Refresh();
    }
    // Everything selected ends with the last record: a record added to the emptied table was
    // never selected.
    if (kind == gstAll && FDataLink->Active() && FDataLink->DataSet()->State() == dsBrowse &&
        FDataLink->DataSet()->IsEmpty())
        FSelection->Clear();
    if (!HandleAllocated())
        return;
    CheckRowDetailPanelRecord();
    LayoutChanged();
    UpdateScrollBars();
    if (UpdateLock() == 0 && LayoutLock() == 0) {
        auto* link = dynamic_cast<TGridDataLinkEh*>(FDataLink);
        const bool back = link && link->ControlsComingBack();
        const bool was = std::exchange(FShowingControlsBack, back);
        auto restore = Finally([this, was] { FShowingControlsBack = was; });
        UpdateActiveRow();
    }
    InvalidateEditor();
    UpdateRowDetailPanelControl();
    Invalidate();
    CheckPendingFilterApply();
}

void TCustomDBGridEh::LinkActive(bool Value)
{
    ++FDataStamp;
    if (!Value)
        HideRowDetailPanel();
    CheckLastDataSetFilter();
    UpdateIntMemTable();
    UpdateSumListDataSet();
    // A dataset that a job opened with its controls disabled comes back active without a
    // data change: the totals its events marked stale are counted now.
    if (Value && FSumList)
        FSumList->RecalcAllIfStale();
    if (FIntMemTable) {
        // A grouped grid shows the table in the order of its sort markers from the start.
        if (Value && FDataGrouping->IsGroupingWorks())
            ApplySortMarking();
        if (!IsLoading())
            MTEventReceived(-1, mtViewDataChangedEh, -1);
        UpdateRowCount();
    }
    if (BeingDestroyed())
        return;
    FSelection->LinkActive(Value);
    // The axis grid's own reaction, without its guess at the table: the binding above decides.
    if (!Value)
        HideEdit();
    LayoutChanged();
    if (Value && IsAlwaysShowEditor())
        ShowEditor();
    if (!IsLoading())
        FAxisBars->ActiveChanged();
    ReinstallSearchFilter();
    UpdateScrollBars();
    UpdateIntMemTable();
}

void TCustomDBGridEh::ReinstallSearchFilter()
{
    // The panel still shows its text over a dataset closed and opened, loaded anew or bound in
    // another's place: the records shown follow that text there too, once the columns read the
    // new fields. The rows selected when it was applied are gone with the records read again.
    if (FSearchFilter.isEmpty() || FFilterObj || FLastDataSet || !FDataLink->Active())
        return;
    if (FSearchFilterScope == sfsRowsEh) {
        FSearchFilterScope = sfsShownEh;
        FSearchFilterRecords.clear();
    }
    if (HoldSearchFilterForJob())
        return;
    InstallSearchFilter();
    if (SumList()->Active())
        SumList()->RecalcAll();
}

void TCustomDBGridEh::UpdateIntMemTable()
{
    IMemTableEh* table = nullptr;
    TDataSet* ds = FDataLink ? FDataLink->DataSet() : nullptr;
    if (FTryUseMemTableInt && FDataLink && FDataLink->Active() && ds &&
        !ds->ComponentState().Contains(csDestroying))
        table = dynamic_cast<IMemTableEh*>(ds);
    FIntMemTable = table;
    if (table == FEventSource)
        return;
    // The search panel's filter belongs to the table the grid leaves.
    if (FFilterObj) {
        if (FEventSource && !FEventSourceDataSet->ComponentState().Contains(csDestroying))
            FEventSource->RemoveExtraFilter(FFilterObj);
        FFilterObj = nullptr;
    }
    // A record still read from the table the grid lets go of is left now while the table is
    // whole; a table on its way out reads nothing more.
    if (FInstantReadTable && FInstantReadTable == FEventSource) {
        if (!FEventSourceDataSet->ComponentState().Contains(csDestroying))
            FInstantReadTable->InstantReadLeave();
        FInstantReadTable = nullptr;
    }
    // A table on its way out has already let go of its receivers.
    if (FEventSource && !FEventSourceDataSet->ComponentState().Contains(csDestroying)) {
        FEventSource->UnregisterEventReceiver(this);
        FEventSourceDataSet->RemoveFreeNotification(this);
    }
    FEventSource = table;
    FEventSourceDataSet = table ? ds : nullptr;
    if (!table)
        GroupingTableGone();
    if (table) {
        ds->FreeNotification(this);
        table->RegisterEventReceiver(this);
        MTEventReceived(-1, mtViewDataChangedEh, -1);
    }
}

void TCustomDBGridEh::ApplyFlatRowNotice(int RowNum, TMTViewEventTypeEh Event, int OldRowNum)
{
    const int offset = TopDataOffset();
    const int tableRows = FIntMemTable->InstantReadRowCount();
    switch (Event) {
    case mtRowInsertedEh:
        // An empty table already showed one empty data row.
        if (tableRows > 1) {
            SetRowCount(RowCount() + 1);
            MoveRowExtent(RowCount() - 1, RowNum + offset);
        }
        UpdateDataRowHeight(RowNum);
        break;
    case mtRowChangedEh:
        UpdateDataRowHeight(RowNum);
        break;
    case mtRowDeletedEh:
        if (tableRows > 0 && RowNum + offset < RowCount())
            DeleteRow(RowNum + offset);
        break;
    case mtRowMovedEh:
        MoveRowExtent(OldRowNum + offset, RowNum + offset);
        break;
    case mtViewDataChangedEh: {
        HideRowDetailPanel();
        const bool saved = FWholeGridChanged;
        FWholeGridChanged = true;
        auto restore = Finally([this, saved] { FWholeGridChanged = saved; });
        SetRowCountSafe(tableRows + offset + (tableRows == 0 ? 1 : 0));
        UpdateAllDataRowHeights();
        break;
    }
    }
}

void TCustomDBGridEh::MTEventReceived(int RowNum, TMTViewEventTypeEh Event, int OldRowNum)
{
    if (!FIntMemTable || BeingDestroyed())
        return;
    // A tree view keeps its row count by the layout; grouped, its rows are the group tree's,
    // which follows the nodes folded and opened as any other change of the rows.
    if (FIntMemTable->GetViewAsTreeList() && !FOptionsEh.Contains(dghAutoFitRowHeight) &&
        !(FDataGrouping && FDataGrouping->Active()))
        return;
    auto apply = [&] {
        // Grouped rows are the group tree's flat list.
        if (!GroupingMTEventReceived(RowNum, Event))
            ApplyFlatRowNotice(RowNum, Event, OldRowNum);
        if (auto* columns = Columns())
            for (int i = 0; i < columns->Count(); ++i)
                columns->Items(i)->UpdateLookupValuesCache(RowNum, Event, OldRowNum);
        Invalidate();
        if (Event == mtViewDataChangedEh)
            CheckPendingFilterApply();
    };
    // Rows another table showing the same records added or took away moved the record being
    // edited, which hears of no data event meanwhile: the current row goes with it, and text
    // typed into its cell stays.
    auto* link = dynamic_cast<TAxisGridDataLinkEh*>(FDataLink);
    const TDataSetState state = FDataLink->Active() ? FDataLink->DataSet()->State() : dsInactive;
    if (Event != mtRowChangedEh && link && HandleAllocated() && (state == dsEdit || state == dsInsert)) {
        link->KeepTyping([&] {
            apply();
            MemTableUpdateActiveRow(0);
        });
        return;
    }
    apply();
}

void TCustomDBGridEh::ResetBarLookupValues(TAxisBarEh* Bar)
{
    auto* column = dynamic_cast<TColumnEh*>(Bar);
    if (!column || !column->LookupParams())
        return;
    const int rows = FIntMemTable ? FIntMemTable->InstantReadRowCount() : 0;
    column->LookupParams()->FLookupValues.assign(size_t(std::max(rows, 0)), Variant());
}

// ============================================================================================
// Component removal, loading, streaming, window and painting
// ============================================================================================

void TCustomDBGridEh::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomDBAxisGridEh::Notification(AComponent, Operation);
    if (Operation != opRemove || !AComponent)
        return;
    if (FTitleParams && TitleImages() == AComponent)
        SetTitleImages(nullptr);
    if (FIndicatorTitle && FIndicatorTitle->DropdownMenu == AComponent)
        FIndicatorTitle->DropdownMenu = nullptr;
    if (FRowDetailPanel && FRowDetailPanel->ActiveControl() == AComponent)
        FRowDetailPanel->SetActiveControl(nullptr);
    if (FStyle && AComponent == FStyle) {
        // The style is going: take the default one, or none when that is the one going.
        FStyle = nullptr;
        TDBGridEhStyle* def = DBGridEhDefaultStyle();
        SetStyle(def == AComponent ? nullptr : def);
    }
    if (AComponent == FEventSourceDataSet) {
        // The table is in its destructor: it forgets its receivers itself.
        if (FInstantReadTable == FEventSource)
            FInstantReadTable = nullptr;
        FEventSource = nullptr;
        FEventSourceDataSet = nullptr;
        FIntMemTable = nullptr;
        if (!BeingDestroyed()) {
            UpdateIntMemTable();
            LayoutChanged();
        }
    }
}

void TCustomDBGridEh::Loaded()
{
    SyncColumnSizingOptions(FOptions, FOptionsEh);
    if (FAxisBars->Count() > 0)
        SetColCount(FAxisBars->Count() + FixedColCount());
    // The widths read from the stream are the weights the columns are fitted by; without this
    // every column would keep the width it was created with, and all would come out alike.
    if (AutoFitColWidthsActive()) {
        Columns()->BeginUpdate();
        auto end = Finally([this] { Columns()->EndUpdate(); });
        StoreInitWidths();
    }
    Columns()->SetSortMarkedColumns();
    FDataGrouping->GridColumnsLoaded();
    TCustomDBAxisGridEh::Loaded();
    FSumList->ActivateIfAssigned();
}

void TCustomDBGridEh::DefineProperties(TFiler* Filer)
{
    TCustomDBAxisGridEh::DefineProperties(Filer);
    // The footer colour of older streams, read into the footer parameters and never written.
    Filer->DefineProperty(QStringLiteral("FooterColor"), [this](TReader* R) { ReadOldFooterColor(R); },
                          TWriterProc(), false);
}

void TCustomDBGridEh::ReadOldFooterColor(TReader* Reader)
{
    TColor color = clWindow;
    if (Reader->NextValue() == vaIdent) {
        const QString ident = Reader->ReadIdent();
        if (!IdentToColor(ident, color))
            throw EReadError(QStringLiteral("Invalid property value"));
    } else {
        color = TColor(Reader->ReadInteger());
    }
    FooterParams()->SetColor(color);
}

void TCustomDBGridEh::CreateWnd()
{
    BeginUpdate();
    {
        auto end = Finally([this] { EndUpdate(); });
        TCustomDBAxisGridEh::CreateWnd();
    }
    CalcStdDefaultRowHeight();
    const int buttonWidth = FInplaceEditorButtonWidth;
    if (qRound(buttonWidth * 1.5) >= FStdDefaultRowHeight)
        FInplaceEditorButtonHeight = FStdDefaultRowHeight;
    else
        FInplaceEditorButtonHeight = Flat() ? qRound(buttonWidth * 4.0 / 3.0) : buttonWidth;
    if (LayoutLock() == 0 && !IsLoading()) {
        // The quick height knows nothing of row settings given before the window existed (in
        // code or by a form): the layout computes it from them. The panel's places are laid out
        // only with a window.
        const bool rowSettings = RowHeight() > 0 || RowLines() > 0 || OptionsEh().Contains(dghFitRowHeightToText);
        if (RowPanelActive() || rowSettings)
            LayoutChanged();
        UpdateColWidths();
        UpdateRowCount();
        UpdateActiveRow();
        // Rows fitted to their text are measured once the columns know their fields and widths.
        if (rowSettings || OptionsEh().Contains(dghAutoFitRowHeight))
            DataRowHeightsChanged();
    }
    UpdateScrollBars();
}

void TCustomDBGridEh::Paint()
{
    if (PaintLoadingOverlay())
        return;
    // While a job fills the table (its controls disabled) nothing of it is read: the grid
    // shows an empty area until the controls are enabled again.
    TDataSet* ds = FDataLink ? FDataLink->DataSet() : nullptr;
    if (ds && ds->Active() && ds->ControlsDisabled()) {
        Canvas()->Brush()->SetColor(Color());
        Canvas()->FillRect(ClientRect());
        return;
    }
    FDrawnGroupList.clear();
    // Duplicate hiding starts afresh with every paint.
    bool hides = false;
    for (int i = 0; i < FAxisBars->Count() && !hides; ++i)
        hides = Columns()->Items(i)->HideDuplicates();
    if (hides)
        for (int i = 0; i < FAxisBars->Count(); ++i)
            Columns()->Items(i)->FCheckedDuplicates.assign(size_t(VisibleDataRowCount() + 2), false);
    // Each group caption of the title tree is painted once per paint, by its first leaf.
    if (IsUseMultiTitle())
        HeadTree()->DoForAllNode([](THeadTreeNode* n) { n->Drawn = false; });
    TCustomDBAxisGridEh::Paint();
    if (EmptyDataInfo()->Showing())
        EmptyDataInfo()->PaintEmptyDataInfo();
}
