// The data grid's tool controls: the navigator panel beside the horizontal scroll bar (record
// count, navigation buttons, selection totals) and the search panel with its find editor.
#pragma once

#include "DBGridEh.h"

#include "components/editors/DBCtrlsEh.h"
#include "components/foundation/GridToolCtrlsEh.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/PopupMenus.h"

#include <array>

enum TDBGridEhNavigatorFindBtn { gnfbCancelSearchFilterEh, gnfbFindNextEh, gnfbFindPrevEh, gnfbOptionsEh };

class TDBGridEhNavigatorPanel;
class TDBGridSearchPanelControlEh;

// ============================================================================================
// TDBGridEhRes: the small pictures of the navigator and search buttons, and the copy menu of
// the selection totals
// ============================================================================================

class TDBGridEhRes : public TComponent {
public:
    explicit TDBGridEhRes(TComponent* AOwner);

    // 10 x 10: the ten navigator pictures (0..9), then cancel, next, previous, options and
    // apply-filter (10..14); normal and disabled.
    TImageList* IMList10 = nullptr;
    TImageList* IMList10D = nullptr;
    TImageList* IMList10Bmp = nullptr;
    TImageList* IMList10DBmp = nullptr;
    TImageList* IMList12 = nullptr;
    TImageList* IMList12_D = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* Copy1 = nullptr;

    // Puts the item's hint (the value it was opened on) on the clipboard.
    void Copy1Click(TObject* Sender);
};

// The process-wide module, made on first use.
TDBGridEhRes* DBGridEhRes();

// ============================================================================================
// Buttons
// ============================================================================================

using TNavClickEh = Delegate<void(TObject* Sender, TNavigateBtnEh Button)>;

class TNavButtonEh : public TSpeedButton {
    DOV_PERSISTENT(TNavButtonEh, TSpeedButton)
public:
    explicit TNavButtonEh(TComponent* AOwner);
    ~TNavButtonEh() override;

    int Index() const { return FIndex; }
    void SetIndex(int Value) { FIndex = Value; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    TCustomImageList* DisabledImages() const { return FDisabledImages; }
    void SetDisabledImages(TCustomImageList* Value);
    // Held down, the button clicks again after 400 ms and then every 100 ms.
    bool AllowTimer() const { return FAllowTimer; }
    void SetAllowTimer(bool Value) { FAllowTimer = Value; }
    // Draws the button instead of the picture (the panel's info panels).
    Delegate<void(TObject* Sender, TCanvas* Canvas, const TRect& Rect)> OnPaint;
    // Draws a focus rectangle.
    bool ShowFocus = false;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void TimerExpired(TObject* Sender);

    int FIndex = 0;
    int FImageIndex = -1;
    TCustomImageList* FImages = nullptr;
    TCustomImageList* FDisabledImages = nullptr;
    bool FAllowTimer = false;
    TTimer* FRepeatTimer = nullptr;
};

class TNavFindButtonEh : public TNavButtonEh {
    DOV_PERSISTENT(TNavFindButtonEh, TNavButtonEh)
public:
    using TNavButtonEh::TNavButtonEh;
};

// ============================================================================================
// TNavFindEditEh: the search panel's editor
// ============================================================================================

class TNavFindEditEh : public TDBComboBoxEh {
    DOV_PERSISTENT(TNavFindEditEh, TDBComboBoxEh)
public:
    explicit TNavFindEditEh(TComponent* AOwner);

    TCustomDBGridEh* Grid() const { return FGrid; }
    void SetGrid(TCustomDBGridEh* Value) { FGrid = Value; }
    // Filters the grid by the text and keeps it in the history.
    void ApplySearchFilter();
    // Empties the text, leaves search editor mode and cancels the filter.
    void CancelSearchEditorMode();
    // Sets the text as the panel's own change: no search runs.
    void SetTextSilently(const QString& Value);
    // The text the grid's settings hand over (SearchPanel.SearchingText).
    void SetSearchingText(const QString& Value);
    void SetIsEmptyState(bool Value) { FIsEmptyState = Value; }
    bool IsEmptyState() const { return FIsEmptyState; }
    void UpdateModified();
    int GetTextHeight();
    void AddToHistory(const QString& Value);
    // The text shown is the one applied as filter (or nothing is pending).
    bool TextAppliedAsFilter() const { return FTextAppliedAsFilter; }
    bool MiniHeight() const { return FMiniHeight; }
    void SetMiniHeight(bool Value) { FMiniHeight = Value; }
    TNotifyEvent OnUpdateModified;

    TRect GetEditRect() override;

protected:
    void Change() override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(QChar& Key) override;
    void WndProc(TMessage& Message) override;
    void CMWantSpecialKey(TMessage& M) override;
    void WMSetFocus(TMessage& M) override;
    void CreateWnd() override;
    void CMEnter(TMessage& M) override;
    void CMExit(TMessage& M) override;
    void CMMouseEnter(TMessage& M) override;
    void CMMouseLeave(TMessage& M) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    TDBGridSearchPanelControlEh* Panel() const;
    TColor IdleColor() const;

    TCustomDBGridEh* FGrid = nullptr;
    bool FInternalChanging = false;
    bool FIsEmptyState = true;
    bool FMiniHeight = false;
    bool FTextAppliedAsFilter = true;
};

// ============================================================================================
// TDBGridSearchPanelControlEh: the search panel's window
// ============================================================================================

class TDBGridSearchPanelControlEh : public TCustomControl {
    DOV_PERSISTENT(TDBGridSearchPanelControlEh, TCustomControl)
public:
    explicit TDBGridSearchPanelControlEh(TComponent* AOwner);
    void AfterConstruction() override;

    TCustomDBGridEh* Grid() const { return FGrid; }
    TNavFindEditEh* FindEditor() const { return FFindEditor; }
    TNavFindButtonEh* FindButton(int Index) const { return FindButtons[size_t(Index)]; }
    int ButtonWidth() const { return FButtonWidth; }
    TSearchPanelLocationEh Location() const { return FLocation; }
    void SetLocation(TSearchPanelLocationEh Value);

    void InitItems();
    // The editor's text height + 7.
    int CalcAutoHeight();
    int CalcAutoWidthForHeight(int AHeight) { return 4 * AHeight + 100; }
    void ResetVisibleControls();
    QString GetSearchingText();
    // The editor has the focus and a text.
    bool IsSearchingState();
    void UpdateFindButtons(TObject* Sender);
    void FindNext();
    void FindPrev();
    void ArrangeControls(int AWidth, int AHeight);
    virtual void PaintBorder();
    virtual void ExecuteButton(int Index);

protected:
    void Paint() override;
    void Resize() override;
    void WndProc(TMessage& Message) override;
    void ButtonClick(TObject* Sender);
    void ButtonMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

private:
    TCustomDBGridEh* FGrid;
    TNavFindEditEh* FFindEditor = nullptr;
    std::array<TNavFindButtonEh*, 4> FindButtons{};
    int FButtonWidth = 0;
    TPoint MinBtnSize{10, 10};
    TSearchPanelLocationEh FLocation = splGridTopEh;
};

// ============================================================================================
// TDBGridEhNavigatorPanel: record count, navigation buttons, selection totals
// ============================================================================================

class TNavDataLinkEh : public TDataLink {
public:
    explicit TNavDataLinkEh(TDBGridEhNavigatorPanel* ANav) : FNavigator(ANav) {}

protected:
    void EditingChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int Distance) override;
    void ActiveChanged() override;

private:
    TDBGridEhNavigatorPanel* FNavigator;
};

struct TSelectionInfoPanelDataItemEh {
    QString Text;
    int StartPos = 0;
    int EndPos = 0;
};

class TDBGridEhNavigatorPanel : public TCustomControl {
    DOV_PERSISTENT(TDBGridEhNavigatorPanel, TCustomControl)
public:
    explicit TDBGridEhNavigatorPanel(TComponent* AOwner);
    ~TDBGridEhNavigatorPanel() override;
    void AfterConstruction() override;

    TCustomDBGridEh* Grid() const;
    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* Value);
    TNavButtonSetEh VisibleButtons() const { return FVisibleButtons; }
    void SetVisibleButtons(TNavButtonSetEh Value);
    TGridSBItemsEh VisibleItems() const { return FVisibleItems; }
    void SetVisibleItems(TGridSBItemsEh Value);
    TStrings* Hints() const { return FHints; }
    void SetHints(TStrings* Value);
    // The hint a button shows: the user's line for it, else the default.
    QString ButtonHint(TNavigateBtnEh Button);
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    TCustomImageList* DisabledImages() const { return FDisabledImages; }
    void SetDisabledImages(TCustomImageList* Value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);
    TDBGridSearchPanelControlEh* SearchPanelControl() const { return FSearchPanelControl; }
    void SetSearchPanelControl(TDBGridSearchPanelControlEh* Value);
    TNavButtonEh* NavButton(TNavigateBtnEh Button) const { return NavButtons[size_t(Button)]; }
    TNavButtonEh* RecordsInfo() const { return RecordsInfoPanel; }
    TNavButtonEh* SelectionInfo() const { return SelectionInfoPanel; }
    TNavigateBtnEh FocusedButton() const { return FFocusedButton; }

    int OptimalWidth();
    // The optimal width, within what the hosting bar's panel leaves it.
    int FittedWidth();
    void ResetWidth();
    static constexpr int DividerWidth() { return 7; }
    void NavBtnClick(TNavigateBtnEh Button);
    // "Delete record?" when the grid confirms deletes; false when the user cancelled.
    bool CheckConfirmDelete();
    QString GetSelectionInfoPanelText() const { return FSelectionInfoPanelText; }
    const std::vector<TSelectionInfoPanelDataItemEh>& SelectionInfoPanelData() const { return SelectionInfoPanelDataEh; }
    QString RecordsInfoText();
    // The grid's selection changed: the totals and the record count follow.
    void GridSelectionChanged();
    // Button states from the dataset, then the info panels.
    void ActiveChanged();
    void DataChanged();
    void EditingChanged();
    // The button states alone: a move to another record changes no count or total.
    void UpdateButtonStates();
    void UpdateInfoPanels();
    // Lays out the children for the panel's size.
    void ArrangeControls();

    TNavClickEh OnNavClick;
    TNavClickEh BeforeAction;

protected:
    void Paint() override;
    void Resize() override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void CMWantSpecialKey(TMessage& M) override;
    void WndProc(TMessage& Message) override;
    void BtnClick(TObject* Sender);
    void BtnMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void RecordsInfoPaint(TObject* Sender, TCanvas* Canvas, const TRect& Rect);
    void SelectionInfoPaint(TObject* Sender, TCanvas* Canvas, const TRect& Rect);
    void SelectionInfoMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void DividerPaint(TObject* Sender, TCanvas* Canvas, const TRect& Rect);
    // Where an info text starts in its panel, for painting and for the mouse.
    int InfoTextLeft(TCanvas* Canvas, const TRect& Rect, const QString& Text, bool Centred);
    void CMBiDiModeChanged(TMessage& M) override;
    void UpdateVisibility();
    void UpdateSelectionInfo();
    TFont* InfoFont();

private:
    // The link's dataset while it is open. A closing dataset tells the grid before the
    // navigator's link hears of it, and the grid's reaction reaches the navigator: the link
    // still says active then.
    TDataSet* OpenDataSet() const;

    TNavDataLinkEh* FDataLink = nullptr;
    TNavButtonSetEh FVisibleButtons = NavAllButtonsEh;
    TGridSBItemsEh FVisibleItems = GridSBAllItemsEh;
    TStringList* FHints = nullptr;
    bool FFlat = false;
    TCustomImageList* FImages = nullptr;
    TCustomImageList* FDisabledImages = nullptr;
    TColor FBorderColor = clBtnShadow;
    QString FSelectionInfoPanelText;
    TDBGridSearchPanelControlEh* FSearchPanelControl = nullptr;
    TNavigateBtnEh FFocusedButton = nbFirstEh;
    TNavButtonEh* FindEditDivider = nullptr;
    std::array<TNavButtonEh*, 10> NavButtons{};
    TNavButtonEh* NavButtonsDivider = nullptr;
    TNavButtonEh* RecordsInfoPanel = nullptr;
    TNavButtonEh* SelectionInfoDivider = nullptr;
    TNavButtonEh* SelectionInfoPanel = nullptr;
    std::vector<TSelectionInfoPanelDataItemEh> SelectionInfoPanelDataEh;
    // The items' widths together, as the last arrangement found them.
    int FContentWidth = 0;
    std::unique_ptr<TFont> FInfoFont;
};

// ============================================================================================
// TDBGridEhScrollBarPanelControl: the horizontal bar's panel with the navigator beside it
// ============================================================================================

class TDBGridEhScrollBarPanelControl : public TGridScrollBarPanelControlEh {
public:
    TDBGridEhScrollBarPanelControl(TCustomDBGridEh* AGrid, TScrollBarKind AKind);
    void AfterConstruction() override;

    TDBGridEhNavigatorPanel* ExtraPanel() const { return FExtraPanel; }
    // The navigator at the start of the bar's panel, the bar over the rest.
    void ArrangeExtraPanel();
    void GridSelectionChanged();
    void DataSetChanged();
    void Invalidate() override;

protected:
    void Resize() override;

private:
    TDBGridEhNavigatorPanel* FExtraPanel = nullptr;
};

// The texts of the navigator's buttons and the search panel (string resources).
QString NavigatorDefaultHintEh(TNavigateBtnEh Button);
extern const QString SSearchPanelEditorEmptyTextEh;     // "Поиск..."
extern const QString SSearchPanelApplyFilterHintEh;     // "Показать все записи, которые содержат текст"
extern const QString SSearchPanelFindNextHintEh;        // "Искать следующее совпадение"
extern const QString SSearchPanelFindPrevHintEh;        // "Искать предыдущее совпадение"
extern const QString SSearchPanelOptionsHintEh;         // "Показать опции поиска"
extern const QString SSearchPanelCancelFilterHintEh;    // "Отменить фильтр и очистить строку поиска"
