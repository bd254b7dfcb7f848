// The data grid: construction, options, properties, the indicator width, the grid's own events
// and the grid center.
#include "DBGridEh.h"
#include "components/foundation/core/DynVarsEh.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/Guards.h"

#include <algorithm>

DOV_ENUM_INFO(TDBGridEhAllowedOperation, alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh)

DOV_PUBLISHED(TCustomDBGridEh) {}
DOV_PUBLISHED(TDBGridEhCenter) {}

// Every property and event here is bound to TCustomDBGridEh accessors. A property equal to its
// Default is not written, and the two row colors use Stored predicates.
DOV_PUBLISHED(TDBGridEh)
{
    using G = TCustomDBGridEh;
    P.Prop("DataSource", &G::DataSource, &G::SetDataSource);
    // The default names all four operations, so a grid allowing every one of them stores nothing
    // for this property.
    P.Prop("AllowedOperations", &G::AllowedOperations, &G::SetAllowedOperations)
        .Default(TDBGridEhAllowedOperations{alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh});
    // Options, OptionsEh and IndicatorOptions overlap: dgIndicator and dghShowRecNo mirror
    // indicator flags, and dgColumnResize mirrors a pair in OptionsEh. Their setters keep them in
    // step.
    P.Prop("Options", &G::Options, &G::SetOptions).Default(DBGridDefaultOptions);
    P.Prop("OptionsEh", &G::OptionsEh, &G::SetOptionsEh).Default(DBGridEhDefaultOptionsEh);
    P.Prop("IndicatorOptions", &G::IndicatorOptions, &G::SetIndicatorOptions)
        .Default(TDBGridEhIndicatorOptions{gioShowRowIndicatorEh});
    P.Prop("EditButtonsShowOptions", &G::EditButtonsShowOptions, &G::SetEditButtonsShowOptions)
        .Default(TEditButtonsShowOptionsEh{});
    P.Prop("FooterRowCount", &G::FooterRowCount, &G::SetFooterRowCount).Default(0);
    P.Prop("RowHeight", &G::RowHeight, &G::SetRowHeight).Default(0);
    P.Prop("RowLines", &G::RowLines, &G::SetRowLines).Default(0);
    P.Prop("RowSizingAllowed", &G::RowSizingAllowed, &G::SetRowSizingAllowed).Default(false);
    P.Prop("ContraColCount", &G::ContraColCount, &G::SetContraColCount).Default(0);
    P.Prop("AutoFitColWidths", &G::AutoFitColWidths, &G::SetAutoFitColWidths).Default(false);
    P.Prop("MinAutoFitWidth", &G::MinAutoFitWidth, &G::SetMinAutoFitWidth).Default(0);
    P.Prop("FrozenCols", &G::FrozenCols, &G::SetFrozenCols).Default(0);
    P.Prop("ImeMode", &G::ImeMode, &G::SetImeMode).Default(imDontCare);
    P.Prop("ImeName", &G::ImeName, &G::SetImeName);
    // Stored only after the setter has run once; until then the getter follows the grid's Color.
    P.Prop("EvenRowColor", &G::EvenRowColor, &G::SetEvenRowColor).Stored(&G::EvenRowColorStored);
    P.Prop("OddRowColor", &G::OddRowColor, &G::SetOddRowColor).Stored(&G::OddRowColorStored);
    // Read by name; written by DefineProperties, and only once the columns are customized.
    P.Prop("Columns", &G::Columns, &G::SetColumns).Stored(false);
    P.Prop("ColumnDefValues", &G::ColumnDefValues, &G::SetColumnDefValues);
    P.Prop("TitleParams", &G::TitleParams, &G::SetTitleParams);
    P.Prop("IndicatorParams", &G::IndicatorParams, &G::SetIndicatorParams);
    P.Prop("FooterParams", &G::FooterParams, &G::SetFooterParams);
    P.Prop("TreeViewParams", &G::TreeViewParams, &G::SetTreeViewParams);
    P.Prop("BackgroundData", &G::BackgroundData, &G::SetBackgroundData);
    P.Prop("GridLineParams", &G::GridLineParams, &G::SetGridLineParams);
    // The title parameters under the names older forms used: read, never written.
    P.Prop("UseMultiTitle", &G::UseMultiTitle, &G::SetUseMultiTitle).Stored(false);
    P.Prop("VTitleMargin", &G::VTitleMargin, &G::SetVTitleMargin).Stored(false);
    P.Prop("TitleHeight", &G::TitleHeight, &G::SetTitleHeight).Stored(false);
    P.Prop("TitleLines", &G::TitleLines, &G::SetTitleLines).Stored(false);
    P.Prop("EmptyDataInfo", &G::EmptyDataInfo, &G::SetEmptyDataInfo);
    P.Prop("IndicatorTitle", &G::IndicatorTitle, &G::SetIndicatorTitle);
    P.Prop("HorzScrollBar", &G::HorzScrollBar);
    P.Prop("VertScrollBar", &G::VertScrollBar);
    P.Prop("SearchPanel", &G::SearchPanel, &G::SetSearchPanel);
    P.Prop("STFilter", &G::STFilter, &G::SetSTFilter);
    P.Prop("PopupMenuParams", &G::PopupMenuParams, &G::SetPopupMenuParams);
    // footer values and sum list
    P.Prop("SumList", &G::SumList, &G::SetSumList);
    P.Prop("OnSumListRecalcAll", &G::OnSumListRecalcAll);
    P.Prop("OnSumListAfterRecalcAll", &G::OnSumListAfterRecalcAll);

    // selection and mouse
    P.Prop("AllowedSelections", &G::AllowedSelections, &G::SetAllowedSelections).Default(DBGridEhAllSelections);
    P.Event("OnSortMarkingChanged", &G::OnSortMarkingChanged);
    P.Event("OnSelectionChanged", &G::OnSelectionChanged);

    // cells, columns and titles
    P.Event("OnCellClick", &G::OnCellClick);
    P.Event("OnColEnter", &G::OnColEnter);
    P.Event("OnColExit", &G::OnColExit);
    P.Event("OnColumnMoved", &G::OnColumnMoved);
    P.Event("OnColWidthsChanged", &G::OnColWidthsChanged);
    P.Event("OnTitleClick", &G::OnTitleClick);
    P.Event("OnTitleBtnClick", &G::OnTitleBtnClick);
    P.Event("OnCheckButton", &G::OnCheckButton);
    P.Event("OnGetCellParams", &G::OnGetCellParams);
    P.Event("OnGetFooterParams", &G::OnGetFooterParams);
    P.Event("OnGetRowHeight", &G::OnGetRowHeight);
    P.Event("OnIndicatorTitleMouseDown", &G::OnIndicatorTitleMouseDown);
    P.Event("OnBuildIndicatorTitleMenu", &G::OnBuildIndicatorTitleMenu);
    P.Event("OnNavigatorPanelButtonClick", &G::OnNavigatorPanelButtonClick);

    // grouping
    P.Prop("DataGrouping", &G::DataGrouping, &G::SetDataGrouping);
    P.Prop("OnActiveGroupingStructChanged", &G::OnActiveGroupingStructChanged);
    P.Prop("OnDataGroupGetRowText", &G::OnDataGroupGetRowText);
    P.Prop("OnDataGroupGetRowParams", &G::OnDataGroupGetRowParams);
    P.Prop("OnDataGroupGetFooterParams", &G::OnDataGroupGetFooterParams);
    P.Prop("OnDataGroupFooterAggregateValue", &G::OnDataGroupFooterAggregateValue);
    P.Prop("OnDataGroupFooterFinalizeValue", &G::OnDataGroupFooterFinalizeValue);
    P.Prop("OnDataGroupFooterToDisplayText", &G::OnDataGroupFooterToDisplayText);

    // row detail panel and row panel
    P.Prop("RowDetailPanel", &G::RowDetailPanel, &G::SetRowDetailPanel);
    P.Prop("RowPanel", &G::RowPanel, &G::SetRowPanel);
    P.Event("OnCheckRowHaveDetailPanel", &G::OnCheckRowHaveDetailPanel);
    P.Event("OnRowDetailPanelHide", &G::OnRowDetailPanelHide);
    P.Event("OnRowDetailPanelShow", &G::OnRowDetailPanelShow);
}

namespace {

// dghColumnResize and dghColumnMove form one pair that mirrors the single dgColumnResize option.
const TDBGridEhOptions ColumnSizingPairEh{dghColumnResize, dghColumnMove};

// True only when both members are present; a set holding just dghColumnResize gives false.
bool HoldsColumnSizingPair(TDBGridEhOptions Value) { return (Value & ColumnSizingPairEh) == ColumnSizingPairEh; }

}  // namespace

// ---------------------------------------------------------------- construction

TCustomDBGridEh::TCustomDBGridEh(TComponent* AOwner) : TCustomDBAxisGridEh(AOwner)
{
    // The option fields take their defaults directly, not through the setters, because the
    // sort-marked list and other parts those setters touch are made only in AfterConstruction.
    FOptions = DBGridDefaultOptions;
    FOptionsEh = DBGridEhDefaultOptionsEh;
    FIndicatorOptions = TDBGridEhIndicatorOptions{gioShowRowIndicatorEh};
}

void TCustomDBGridEh::AfterConstruction()
{
    // The axis grid makes the data link, the columns and their default values through the
    // factories below.
    TCustomDBAxisGridEh::AfterConstruction();
    // Must exist before any call to SetOptionsEh, which walks this list.
    FSortMarkedColumns = new TColumnsEhList();
    // Attaches the shared default center, which registers this grid for its change notifications.
    SetCenter(DBGridEhDefaultCenter());
    // The base grid's options are set directly here, not derived from FOptions through SetOptions.
    SetGridOptions(TGridOptionsEh{goColSizingEh, goColMovingEh, goEditingEh, goTabsEh, goThumbTrackingEh,
                                  goExtendVertLinesEh, goContraVertBoundaryLineEh, goContraHorzBoundaryLineEh});
    // Measured once the data link exists. The record-number part is added only when a dataset is
    // attached.
    FRecNoTextWidth = CalcIndicatorColWidth();
    SetStyle(DBGridEhDefaultStyle());
    CalcStdDefaultRowHeight();
    FOldTopLeft = TGridCoord{LeftCol(), TopRow()};
    SetText(QString());
    HideEditor();
    // footer values and sum list
    FSumList.reset(Create<TDBGridEhSumList>(this));
    FSumList->SumListChanged = TNotifyEvent(this, &TCustomDBGridEh::SumListChanged);
    FSumList->OnRecalcAll = TNotifyEvent(this, &TCustomDBGridEh::SumListRecalcAll);
    FSumList->OnAfterRecalcAll = TNotifyEvent(this, &TCustomDBGridEh::SumListAfterRecalcAll);

    // selection and mouse
    FBookmarks = new TBookmarkListEh(this);
    FSelection = new TDBGridEhSelection(this);

    // grouping
    FDataGrouping.reset(Create<TDBGridEhDataGroupsEh>(this));
    FGroupRowParams.reset(new TGroupRowParamsEh);
    FGroupFooterParams.reset(new TGroupFooterParamsEh);

    // row detail panel and row panel
    FRowDetailControl = Create<TRowDetailPanelControlEh>(this);
    FRowDetailControl->SetName(QStringLiteral("RowDetailData"));
    FRowDetailControl->SetVisible(false);
    FRowDetailControl->SetParent(this);

    // text search and the search panel
    FSearchPanelControl = CreateSearchPanelControl();
}

// Tear-down follows a fixed order. The data source is detached first, then the center and style
// registrations are dropped, and only then are owned parts freed.
TCustomDBGridEh::~TCustomDBGridEh()
{
    Destroying();
    FSearchEditorMode = false;
    // Every binding and registration with the dataset goes first.
    SetDataSource(nullptr);
    // Passing nullptr unregisters the grid from the center. While the grid is being destroyed,
    // SetStyle(nullptr) does not substitute the default style and does not relayout.
    SetCenter(nullptr);
    SetStyle(nullptr);
    // row detail panel and row panel
    delete FRowDetailControl;
    FRowDetailControl = nullptr;

    // grouping
    FCurGroupDataNode = nullptr;
    FDataGrouping.reset();

    // selection and mouse
    delete FSelection;
    FSelection = nullptr;
    delete FBookmarks;
    FBookmarks = nullptr;

    // footer values and sum list

    if (FStyle) {
        FStyle->RemoveChangeNotification(this);
        FStyle->RemoveFreeNotification(this);
        FStyle = nullptr;
    }
    // Columns leave the sort-marked list as they go, so they go before it.
    delete FAxisBars;
    FAxisBars = nullptr;
    delete FSortMarkedColumns;
    FSortMarkedColumns = nullptr;
}

// ---------------------------------------------------------------- options

void TCustomDBGridEh::SetOptions(TDBGridOptions Value)
{
    // Rebuilds the base grid options from scratch on every change. Thumb tracking is always on;
    // the line options or the grid-boundaries setting give boundary lines; row sizing and extended
    // lines come from their own properties.
    if (FOptions == Value)
        return;
    TGridOptionsEh grid{goThumbTrackingEh};
    const bool boundaries = GridLineParams() && GridLineParams()->GridBoundaries();
    if (Value.Contains(dgRowLines) || boundaries)
        grid << goContraHorzBoundaryLineEh;
    if (Value.Contains(dgColLines) || boundaries)
        grid << goContraVertBoundaryLineEh;
    if (FRowSizingAllowed)
        grid << goRowSizingEh;
    if (FOptionsEh.Contains(dghExtendVertLines))
        grid << goExtendVertLinesEh;
    if (Value.Contains(dgTabs))
        grid << goTabsEh;
    // Row select excludes editing, and the stored value loses dgEditing and dgAlwaysShowEditor as
    // well. For example, {dgRowSelect, dgEditing} is kept as {dgRowSelect}.
    if (Value.Contains(dgRowSelect)) {
        grid << goRowSelectEh;
        Value >> dgEditing >> dgAlwaysShowEditor;
    }
    if (Value.Contains(dgEditing))
        grid << goEditingEh;
    if (Value.Contains(dgAlwaysShowEditor))
        grid << goAlwaysShowEditorEh;
    // Column sizing and moving stay as they are until the synchronisation below.
    grid = grid | (GetGridOptions() & TGridOptionsEh{goColSizingEh, goColMovingEh});
    SetGridOptions(grid);

    // Without multi-select no selection of several rows or cells may stay behind; cleared
    // while the old options still say the selected rows list is in use.
    if (FOptions.Contains(dgMultiSelect) && !Value.Contains(dgMultiSelect))
        ResetSelection();

    // While loading, the two option sets are taken as streamed, without cross-updating the sizing
    // pair.
    if (!IsLoading())
        SyncColumnSizingOptions(Value, FOptionsEh);

    const TDBGridOptions old = FOptions;
    FOptions = Value;
    if (Value.Contains(dgIndicator))
        FIndicatorOptions << gioShowRowIndicatorEh;
    else
        FIndicatorOptions >> gioShowRowIndicatorEh;

    const TDBGridOptions layoutOptions{dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColLines, dgRowLines,
                                       dgRowSelect, dgAlwaysShowSelection};
    // The symmetric difference holds the options present in exactly one of old and new. A change
    // of only dgTabs triggers no relayout, because dgTabs is not a layout option.
    const TDBGridOptions changed = (old - Value) | (Value - old);
    if (!(changed & layoutOptions).Empty())
        LayoutChanged();
    if (changed.Contains(dgRowLines))
        DataRowHeightsChanged();
    // An open editor is repainted after any option change that gets this far.
    if (InplaceEditorVisible())
        InvalidateEditor();
}

// Keeps dgColumnResize in Options and the dghColumnResize/dghColumnMove pair in OptionsEh in step.
// The arguments are the incoming values; FOptions and FOptionsEh still hold the current ones.
// Result is the Eh set that will end up stored.
void TCustomDBGridEh::SyncColumnSizingOptions(TDBGridOptions AOptions, TDBGridEhOptions AOptionsEh)
{
    TDBGridEhOptions result = AOptionsEh;
    // Called from SetOptions, the Eh argument equals FOptionsEh, so only these first two branches
    // can fire. From SetOptionsEh, the Options argument equals FOptions, so only the last two can.
    if (AOptions.Contains(dgColumnResize) && !FOptions.Contains(dgColumnResize)) {
        FOptionsEh = FOptionsEh | ColumnSizingPairEh;
        result = FOptionsEh;
    } else if (!AOptions.Contains(dgColumnResize) && FOptions.Contains(dgColumnResize)) {
        FOptionsEh = FOptionsEh - ColumnSizingPairEh;
        result = FOptionsEh;
    } else if (HoldsColumnSizingPair(AOptionsEh) && !HoldsColumnSizingPair(FOptionsEh)) {
        FOptions << dgColumnResize;
    } else if (!HoldsColumnSizingPair(AOptionsEh) && HoldsColumnSizingPair(FOptionsEh)) {
        FOptions >> dgColumnResize;
    }
    // With the incoming values equal to the current ones and resize on, the pair is restored whole
    // in FOptionsEh.
    if (AOptions == FOptions && AOptionsEh == FOptionsEh && FOptions.Contains(dgColumnResize)) {
        FOptionsEh = FOptionsEh | ColumnSizingPairEh;
        result = FOptionsEh;
    }
    // The base grid follows the Eh pair as it will be stored (the OptionsEh setter stores its
    // value right after this).
    TGridOptionsEh grid = GetGridOptions();
    if (result.Contains(dghColumnResize))
        grid << goColSizingEh;
    else
        grid >> goColSizingEh;
    if (result.Contains(dghColumnMove))
        grid << goColMovingEh;
    else
        grid >> goColMovingEh;
    SetGridOptions(grid);
}

// Turning multi-sort off keeps only the first sort marker: each later column in the sort-marked
// list loses its marker. The loop walks backwards and rechecks the count on every step.
void TCustomDBGridEh::SetOptionsEh(TDBGridEhOptions Value)
{
    if (FOptionsEh == Value)
        return;
    if (FOptionsEh.Contains(dghMultiSortMarking) && !Value.Contains(dghMultiSortMarking))
        for (int i = FSortMarkedColumns->Count() - 1; i >= 1; --i)
            if (i < FSortMarkedColumns->Count() && FSortMarkedColumns->Items(i))
                FSortMarkedColumns->Items(i)->Title()->SetSortMarker(smNoneEh);
    // Outside loading, the pair may flip dgColumnResize in FOptions. FOptionsEh is overwritten by
    // Value right after.
    if (!IsLoading())
        SyncColumnSizingOptions(FOptions, Value);

    const TDBGridEhOptions old = FOptionsEh;
    FOptionsEh = Value;
    if (Value.Contains(dghShowRecNo))
        FIndicatorOptions << gioShowRecNoEh;
    else
        FIndicatorOptions >> gioShowRecNoEh;

    const bool extendOld = old.Contains(dghExtendVertLines);
    const bool extendNew = Value.Contains(dghExtendVertLines);
    TGridOptionsEh grid = GetGridOptions();
    if (extendNew)
        grid << goExtendVertLinesEh;
    else
        grid >> goExtendVertLinesEh;
    SetGridOptions(grid);
    // When extended vertical lines are toggled, the vertical empty-space style follows. Outside
    // loading, switching on turns a none style into a gradient, and switching off clears any
    // style. While loading, only a gradient is cleared when lines go off, so a streamed explicit
    // style survives.
    if (TDBAxisGridLineParamsEh* lines = GridLineParams(); lines && extendOld != extendNew) {
        if (!IsLoading()) {
            if (extendNew && lines->VertEmptySpaceStyle() == dessNonEh)
                lines->SetVertEmptySpaceStyle(dessGradiendEh);
            else if (!extendNew && lines->VertEmptySpaceStyle() != dessNonEh)
                lines->SetVertEmptySpaceStyle(dessNonEh);
        } else if (!extendNew && lines->VertEmptySpaceStyle() == dessGradiendEh) {
            lines->SetVertEmptySpaceStyle(dessNonEh);
        }
    }

    if (old.Contains(dghAutoFitRowHeight) != Value.Contains(dghAutoFitRowHeight))
        DataRowHeightsChanged();
    if (old.Contains(dghShowRecNo) != Value.Contains(dghShowRecNo))
        CheckIndicatorColWidthChanged();
    // Relayout runs on every change, unlike SetOptions, which checks which options changed.
    LayoutChanged();
}

// The mirrored flags are copied straight into the fields, so no layout, selection or sizing-pair
// work of those setters runs here. The width is rechecked and the layout rebuilt once.
void TCustomDBGridEh::SetIndicatorOptions(TDBGridEhIndicatorOptions Value)
{
    if (FIndicatorOptions == Value)
        return;
    FIndicatorOptions = Value;
    // The mirrors are copied without running the option setters.
    if (Value.Contains(gioShowRowIndicatorEh))
        FOptions << dgIndicator;
    else
        FOptions >> dgIndicator;
    if (Value.Contains(gioShowRecNoEh))
        FOptionsEh << dghShowRecNo;
    else
        FOptionsEh >> dghShowRecNo;
    CheckIndicatorColWidthChanged();
    LayoutChanged();
}

// Only a repaint; the layout is not rebuilt.
void TCustomDBGridEh::SetEditButtonsShowOptions(TEditButtonsShowOptionsEh Value)
{
    if (FEditButtonsShowOptions == Value)
        return;
    FEditButtonsShowOptions = Value;
    Invalidate();
}

// ---------------------------------------------------------------- properties

void TCustomDBGridEh::SetDataSource(TDataSource* Value)
{
    // The sum list follows the new dataset only after the base grid has switched the source.
    if (Value == DataSource())
        return;
    TCustomDBAxisGridEh::SetDataSource(Value);
    UpdateSumListDataSet();
}

// The bars come from CreateAxisBars, which makes a TDBGridColumnsEh, so the downcast matches the
// grid's own collection.
TDBGridColumnsEh* TCustomDBGridEh::Columns() const { return static_cast<TDBGridColumnsEh*>(FAxisBars); }
void TCustomDBGridEh::SetColumns(TDBGridColumnsEh* Value) { SetAxisBars(Value); }
TColumnDefValuesEh* TCustomDBGridEh::ColumnDefValues() const
{
    return static_cast<TColumnDefValuesEh*>(FColumnDefValues);
}
void TCustomDBGridEh::SetColumnDefValues(TColumnDefValuesEh* Value) { SetAxisBarDefValues(Value); }

// Negative counts are ignored, not clamped. A new count updates the internal mem table and the
// layout.
void TCustomDBGridEh::SetFooterRowCount(int Value)
{
    if (Value < 0 || Value == FFooterRowCount)
        return;
    FFooterRowCount = Value;
    UpdateIntMemTable();
    LayoutChanged();
}

// Clamped to 0 at least. ChangeScale scales only a positive height.
void TCustomDBGridEh::SetRowHeight(int Value)
{
    Value = std::max(Value, 0);
    if (Value == FNewRowHeight)
        return;
    FNewRowHeight = Value;
    LayoutChanged();
    DataRowHeightsChanged();
}

void TCustomDBGridEh::SetRowLines(int Value)
{
    Value = std::max(Value, 0);
    if (Value == FRowLines)
        return;
    FRowLines = Value;
    LayoutChanged();
    DataRowHeightsChanged();
}

// Only the base grid's row-sizing flag follows. SetOptions also reads FRowSizingAllowed whenever
// it rebuilds the base options.
void TCustomDBGridEh::SetRowSizingAllowed(bool Value)
{
    if (Value == FRowSizingAllowed)
        return;
    FRowSizingAllowed = Value;
    TGridOptionsEh grid = GetGridOptions();
    if (Value)
        grid << goRowSizingEh;
    else
        grid >> goRowSizingEh;
    SetGridOptions(grid);
}

// Outside loading, the count must be non-negative. Once the columns are known (active data or
// customized columns), it must also be below the scrollable count: with 6 columns and 1 fixed, 5
// or more throws. While loading, no check runs.
void TCustomDBGridEh::SetContraColCount(int Value)
{
    if (Value == ContraColCount())
        return;
    if (!IsLoading()) {
        if (Value < 0)
            throw EInvalidGridOperationEh(QStringLiteral("Grid index out of range"));
        if ((FDataLink->Active() || FAxisBars->State() == csCustomized) &&
            Value >= FAxisBars->Count() - FixedColCount())
            throw EInvalidGridOperationEh(
                QStringLiteral("Contra column count must be less than scrollable column count"));
    }
    TCustomGridEh::SetContraColCount(Value);
    LayoutChanged();
}

void TCustomDBGridEh::SetStyle(TDBGridEhStyle* Value)
{
    // None given: the process-wide default style.
    if (!Value && !BeingDestroyed())
        Value = DBGridEhDefaultStyle();
    if (Value == FStyle)
        return;
    // A new style registers the grid for its change and free notifications and redraws. With no
    // style left, the layout is rebuilt, but only outside tear-down.
    if (FStyle) {
        FStyle->RemoveChangeNotification(this);
        FStyle->RemoveFreeNotification(this);
    }
    FStyle = Value;
    if (FStyle) {
        FStyle->AddChangeNotification(this);
        FStyle->FreeNotification(this);
        DrawStyleChanged();
    } else if (!BeingDestroyed()) {
        LayoutChanged();
    }
}

// Only change notifications are registered. The center's destructor detaches itself from every
// grid still listed.
void TCustomDBGridEh::SetCenter(TDBGridEhCenter* Value)
{
    if (Value == FCenter)
        return;
    if (FCenter)
        FCenter->RemoveChangeNotification(this);
    FCenter = Value;
    if (FCenter)
        FCenter->AddChangeNotification(this);
}

// Until set, the even row color follows the grid's Color. Setting it once, even to the current
// value, marks it stored.
TColor TCustomDBGridEh::EvenRowColor() const { return FEvenRowColorStored ? FEvenRowColor : Color(); }

void TCustomDBGridEh::SetEvenRowColor(TColor Value)
{
    FEvenRowColorStored = true;
    if (Value == FEvenRowColor)
        return;
    FEvenRowColor = Value;
    Invalidate();
}

TColor TCustomDBGridEh::OddRowColor() const { return FOddRowColorStored ? FOddRowColor : Color(); }

void TCustomDBGridEh::SetOddRowColor(TColor Value)
{
    FOddRowColorStored = true;
    if (Value == FOddRowColor)
        return;
    FOddRowColor = Value;
    Invalidate();
}

void TCustomDBGridEh::SetTryUseMemTableInt(bool Value)
{
    if (Value == FTryUseMemTableInt)
        return;
    FTryUseMemTableInt = Value;
    UpdateIntMemTable();
    LayoutChanged();
}

// ---------------------------------------------------------------- scaling

namespace {

// MulDiv scales by M/D with rounding. For example, size 9 going from 96 to 144 gives 14, since
// 13.5 rounds up.
void ScaleFont(TFont* Font, int M, int D) { Font->SetSize(MulDiv(Font->GetSize(), M, D)); }

}  // namespace

// Works only for a real change with a positive divisor. Fonts and widths are scaled only when the
// grid scales fonts; pixel row heights are scaled regardless. The base class scales afterwards in
// every case.
void TCustomDBGridEh::ChangeScale(int M, int D)
{
    if (M != D && D > 0) {
        if (ScalesFonts()) {
            if (!FFooterParams->ParentFont())
                ScaleFont(FooterFont(), M, D);
            TDBGridColumnsEh* cols = Columns();
            cols->BeginUpdate();
            // Column updates are batched, and Finally ends the batch even if scaling throws.
            auto end = Finally([cols] { cols->EndUpdate(); });
            // Widths are scaled on their running sums, so rounding never adds up along the row.
            int sum = 0, scaledSum = 0;
            int initSum = 0, scaledInitSum = 0;
            for (int i = 0; i < cols->Count(); ++i) {
                TColumnEh* col = cols->Items(i);
                // The widths fitting started from are given back when it is switched off: they
                // belong to the new density as much as the widths do.
                initSum += col->InitWidth();
                // Initial widths use the same running-sum scheme, summed over every column,
                // including those without an assigned width.
                const int scaledInit = MulDiv(initSum, M, D) - scaledInitSum;
                col->SetInitWidth(scaledInit);
                scaledInitSum += scaledInit;
                if (col->Footer()->AssignedValues().Contains(cvFooterFont))
                    ScaleFont(col->Footer()->Font(), M, D);
                for (int f = 0; f < col->Footers()->Count(); ++f)
                    if (col->Footers()->Items(f)->AssignedValues().Contains(cvFooterFont))
                        ScaleFont(col->Footers()->Items(f)->Font(), M, D);
                // limits first, or an unscaled maximum would clip the scaled width
                if (col->MaxWidth() > 0)
                    col->SetMaxWidth(MulDiv(col->MaxWidth(), M, D));
                if (col->MinWidth() > 0)
                    col->SetMinWidth(MulDiv(col->MinWidth(), M, D));
                if (!col->AssignedValues().Contains(cvWidth))
                    continue;   // a default width follows the scaled font
                // Only assigned widths enter this running sum.
                sum += col->Width();
                // Widths 5 and 5 scaled by 3/2 give sums 5 and 10, which scale to 8 and 15. The
                // widths become 8 and 7, keeping the total at 15, where scaling each width alone
                // would give 16.
                const int scaled = MulDiv(sum, M, D) - scaledSum;
                col->SetWidth(scaled);
                scaledSum += scaled;
            }
            // The group font, each level's font and each level's footers are scaled only when they
            // do not follow their parent. The grid-wide group footers are always walked.
            TGridDataGroupsEh* groups = FDataGrouping.get();
            if (!groups->ParentFont())
                ScaleFont(groups->Font(), M, D);
            auto scaleFooters = [M, D](TGridDataGroupFootersEh* footers) {
                for (int i = 0; i < footers->Count(); ++i)
                    if (!footers->Items(i)->ParentFont())
                        ScaleFont(footers->Items(i)->Font(), M, D);
            };
            for (int i = 0; i < groups->GroupLevels()->Count(); ++i) {
                TGridDataGroupLevelEh* level = groups->GroupLevels()->Items(i);
                if (!level->ParentFont())
                    ScaleFont(level->Font(), M, D);
                if (!level->ParentFooters())
                    scaleFooters(level->Footers());
            }
            scaleFooters(groups->Footers());
        }
        // Heights set in pixels: a row of a larger font would otherwise be cut.
        if (FNewRowHeight > 0)
            SetRowHeight(MulDiv(FNewRowHeight, M, D));
        if (FTitleParams->RowHeight() > 0)
            FTitleParams->SetRowHeight(MulDiv(FTitleParams->RowHeight(), M, D));
        if (FFooterParams->RowHeight() > 0)
            FFooterParams->SetRowHeight(MulDiv(FFooterParams->RowHeight(), M, D));
        HandleNeeded();
    }
    TCustomDBAxisGridEh::ChangeScale(M, D);
}

// ---------------------------------------------------------------- indicator

bool TCustomDBGridEh::IndicatorVisible()
{
    // The indicator column shows when any of its three parts is on: the row indicator, record
    // numbers, or row-select check boxes.
    return FOptions.Contains(dgIndicator) || FOptionsEh.Contains(dghShowRecNo) ||
           FIndicatorOptions.Contains(gioShowRowselCheckboxesEh);
}

int TCustomDBGridEh::CalcIndicatorColWidth()
{
    // Sums the parts: 11 for the row indicator and the record-number area when a dataset is
    // attached. Check boxes add a digit's width in a font one point smaller plus the glyph width.
    // FRowselCheckboxesWidth is updated as a side effect.
    int width = FOptions.Contains(dgIndicator) ? 11 : 0;
    if (FOptionsEh.Contains(dghShowRecNo) && FDataLink && FDataLink->DataSet())
        width += FCenter ? FCenter->CalcIndicatorRowNumAreaWidth(this) : DefaultCalcIndicatorRowNumAreaWidth();
    if (FIndicatorOptions.Contains(gioShowRowselCheckboxesEh)) {
        TFont small;
        small.Assign(Font());
        small.SetSize(small.GetSize() - 1);
        FRowselCheckboxesWidth = MeasureCanvasEh(&small)->TextWidth(QStringLiteral("0")) + CheckBoxGlyphSize().cx;
        width += FRowselCheckboxesWidth;
    } else {
        FRowselCheckboxesWidth = 0;
    }
    return width;
}

int TCustomDBGridEh::DefaultCalcIndicatorRowNumAreaWidth()
{
    // One digit below 10 records, else the count's decimal length. For example, 1234 records
    // measure "0000" in a font one point smaller, plus 2, plus 2 more without the row indicator,
    // and never less than 11.
    int digits = 1;
    TDataSet* ds = FDataLink ? FDataLink->DataSet() : nullptr;
    if (ds && ds->Active()) {
        const int count = ds->RecordCount();
        if (count >= 10)
            digits = int(QString::number(count).size());
    }
    digits = std::min(digits, 102);
    TFont small;
    small.Assign(Font());
    small.SetSize(small.GetSize() - 1);
    int width = MeasureCanvasEh(&small)->TextWidth(QString(digits, QLatin1Char('0'))) + 2;
    if (!FOptions.Contains(dgIndicator))
        width += 2;
    return std::max(width, 11);
}

// Recomputes the width; when it differs, stores it and flags a size change. Returns whether it
// changed and leaves the relayout to the caller.
bool TCustomDBGridEh::CheckIndicatorColWidthChanged()
{
    const int width = CalcIndicatorColWidth();
    if (width == FRecNoTextWidth)
        return false;
    FRecNoTextWidth = width;
    FSizeChanged = true;
    return true;
}

// ---------------------------------------------------------------- lookups and requests

TColumnEh* TCustomDBGridEh::FindFieldColumn(const QString& FieldName) const
{
    // Narrows the axis grid's lookup to TColumnEh, as every bar this grid creates is a column.
    return static_cast<TColumnEh*>(TCustomDBAxisGridEh::FindFieldColumn(FieldName));
}

TColumnEh* TCustomDBGridEh::GetFieldColumns(const QString& FieldName) const
{
    return static_cast<TColumnEh*>(TCustomDBAxisGridEh::GetFieldAxisBars(FieldName));
}

// Without a center, nothing is sorted.
void TCustomDBGridEh::DefaultApplySorting()
{
    if (FCenter)
        FCenter->ApplySorting(this);
}

// A style, when set, decides the colors; otherwise the column's own font color and color are used.
TColor TCustomDBGridEh::GetColumnFontColor(TColumnEh* Column, TGridDrawState State)
{
    return FStyle ? FStyle->GetColumnFontColor(Column, State) : Column->Font()->GetColor();
}

TColor TCustomDBGridEh::GetColumnColor(TColumnEh* Column, TGridDrawState)
{
    return FStyle ? FStyle->GetColumnColor(Column) : Column->Color();
}

// ---------------------------------------------------------------- the grid's own events

void TCustomDBGridEh::CellClick(TColumnEh* Column)
{
    if (OnCellClick)
        OnCellClick(Column);
}

// An index out of range returns false without calling the handler. Otherwise the handler may
// change Enabled, and true is returned.
bool TCustomDBGridEh::CheckTitleButton(int ACol, bool& Enabled)
{
    if (ACol < 0 || ACol >= FAxisBars->Count())
        return false;
    if (OnCheckButton)
        OnCheckButton(this, ACol, Columns()->Items(ACol), Enabled);
    return true;
}

void TCustomDBGridEh::ColEnter()
{
    // The IME is updated only while the grid has focus.
    if (Focused())
        UpdateIme();
    if (OnColEnter)
        OnColEnter(this);
}

void TCustomDBGridEh::ColExit()
{
    if (OnColExit)
        OnColExit(this);
}

void TCustomDBGridEh::TitleBtnClick(int ACol, TColumnEh* Column)
{
    if (OnTitleBtnClick)
        OnTitleBtnClick(this, ACol, Column);
}

void TCustomDBGridEh::TitleClick(TColumnEh* Column)
{
    if (OnTitleClick)
        OnTitleClick(Column);
}

void TCustomDBGridEh::DoSelectionChanged()
{
    // No selection event is raised during tear-down.
    if (BeingDestroyed())
        return;
    if (OnSelectionChanged)
        OnSelectionChanged(this);
}

void TCustomDBGridEh::GetCellParams(TAxisBarEh* Bar, TFont* AFont, TColor& Background, TGridDrawState& State)
{
    // The bars come from CreateAxisBars as columns, so the handler receives the bar as a
    // TColumnEh.
    if (OnGetCellParams)
        OnGetCellParams(this, static_cast<TColumnEh*>(Bar), AFont, Background, State);
}

// The name the axis grid streams its bars under, matching the published Columns.
QString TCustomDBGridEh::GetAxisBarsPropertyName() { return QStringLiteral("Columns"); }

// The columns outlive the title parameters while the grid is torn down.
TAlignment TCustomDBGridEh::GetDefaultTitleAlignment()
{
    return FTitleParams && FTitleParams->MultiTitle() ? taCenter : taLeftJustify;
}
// Same guard as above: without title parameters, the fixed color is used.
TColor TCustomDBGridEh::GetDefaultTitleColor() { return FTitleParams ? FTitleParams->Color() : FixedColor(); }

// Factories the axis grid calls from its AfterConstruction, giving this grid its own data link,
// column and default-value classes.
TAxisGridDataLinkEh* TCustomDBGridEh::CreateDataLink() { return Create<TGridDataLinkEh>(this); }

TGridAxisBarsEh* TCustomDBGridEh::CreateAxisBars()
{
    return Create<TDBGridColumnsEh>(this, TDBGridColumnEh::StaticClassInfo());
}

TAxisBarDefValuesEh* TCustomDBGridEh::CreateAxisBarDefValues() { return Create<TColumnDefValuesEh>(this); }

// ============================================================================================
// TDBGridEhCenter
// ============================================================================================

TDBGridEhCenter::~TDBGridEhCenter()
{
    // Grids that still use this center are left without one.
    const std::vector<TCustomDBGridEh*> grids = FGrids;
    // The list is copied first because SetCenter(nullptr) removes each grid from FGrids while it
    // is being walked.
    for (TCustomDBGridEh* grid : grids)
        grid->SetCenter(nullptr);
}

void TDBGridEhCenter::AddChangeNotification(TCustomDBGridEh* Grid)
{
    // Duplicates are refused, so a grid is listed at most once and one removal is enough.
    if (!GridInChangeNotification(Grid))
        FGrids.push_back(Grid);
}

void TDBGridEhCenter::RemoveChangeNotification(TCustomDBGridEh* Grid)
{
    FGrids.erase(std::remove(FGrids.begin(), FGrids.end(), Grid), FGrids.end());
}

bool TDBGridEhCenter::GridInChangeNotification(TCustomDBGridEh* Grid) const
{
    return std::find(FGrids.begin(), FGrids.end(), Grid) != FGrids.end();
}

void TDBGridEhCenter::ApplySorting(TCustomDBGridEh* Grid)
{
    // An assigned handler replaces the default sorting entirely.
    if (OnApplySorting)
        OnApplySorting(Grid);
    else
        DefaultApplySorting(Grid);
}


int TDBGridEhCenter::CalcIndicatorRowNumAreaWidth(TCustomDBGridEh* Grid)
{
    // The default hands the work back to the grid's own calculation.
    return Grid->DefaultCalcIndicatorRowNumAreaWidth();
}

void TDBGridEhCenter::GetGroupLevelCaption(TCustomDBGridEh*, TColumnEh* Column, QString& Text)
{
    Text = Column ? Column->Title()->Caption() : QString();
}

bool TDBGridEhCenter::ColumnValueTypeIsComparable(TCustomDBGridEh*, TColumnEh* Column)
{
    // A column without a field counts as comparable; otherwise only the listed types do, so for
    // example ftBlob is not.
    TField* field = Column ? Column->Field() : nullptr;
    if (!field)
        return true;
    switch (field->DataType()) {
    case ftString: case ftSmallint: case ftInteger: case ftWord: case ftBoolean: case ftFloat: case ftCurrency:
    case ftBCD: case ftDate: case ftTime: case ftDateTime: case ftAutoInc: case ftMemo: case ftFmtMemo:
    case ftFixedChar: case ftWideString: case ftLargeint: case ftADT: case ftVariant: case ftGuid:
    case ftTimeStamp: case ftFMTBcd: case ftFixedWideChar: case ftWideMemo: case ftOraTimeStamp:
    case ftOraInterval: case ftLongWord: case ftShortint: case ftByte: case ftExtended:
        return true;
    default:
        return false;
    }
}

// The default handlers leave the flag unchanged.
void TDBGridEhCenter::RowDetailPanelShow(TCustomDBGridEh*, bool&) {}

void TDBGridEhCenter::RowDetailPanelHide(TCustomDBGridEh*, bool&) {}
