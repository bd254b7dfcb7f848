// The lookup list grid: a data grid over a list dataset that holds one record's key as its value,
// the way a list box holds its selected item; and the drop-down form of it that the lookup combo
// box and the axis bars' data lists open.
#pragma once

#include "components/axisgrid/DBAxisGridsEh_BarsLook.h"
#include "components/axisgrid/DBAxisGridsEh_DropDowns.h"
#include "components/dbgrid/DBGridEh.h"
#include "platform/rtl/Variants.h"

class TSpecRowEh;
class TDBLookupGridEh;

// What a column shows in the special row: its own text, colour, font and image where they are
// assigned, else the special row's cell text for the column and the row's colour and font.
class TGridColumnSpecCellEh : public TPersistent {
    DOV_PERSISTENT(TGridColumnSpecCellEh, TPersistent)
public:
    explicit TGridColumnSpecCellEh(TColumnEh* Owner = nullptr);
    ~TGridColumnSpecCellEh() override;
    void Assign(TPersistent* Source) override;

    QString Text() const;
    void SetText(const QString& Value);
    TColor Color() const;
    void SetColor(TColor Value);
    // A copy of the special row's font until one is assigned (changing it assigns it).
    TFont* Font();
    void SetFont(TFont* Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    bool TextAssigned() const { return FTextAssigned; }
    bool ColorAssigned() const { return FColorAssigned; }
    bool FontAssigned() const { return FFontAssigned; }

private:
    TColumnEh* FOwner;
    QString FText;
    TColor FColor = clWindow;
    std::unique_ptr<TFont> FFont;
    int FImageIndex = -1;
    bool FTextAssigned = false;
    bool FColorAssigned = false;
    bool FFontAssigned = false;
    bool FRefreshingFont = false;

    TSpecRowEh* SpecRow() const;
    void FontChanged(TObject* Sender);
    void Changed();
};

// A column of the lookup list grid, with its cell of the special row.
class TDBLookupGridColumnEh : public TDBGridColumnEh {
    DOV_PERSISTENT(TDBLookupGridColumnEh, TDBGridColumnEh)
public:
    explicit TDBLookupGridColumnEh(TCollection* Collection);
    ~TDBLookupGridColumnEh() override;
    TGridColumnSpecCellEh* SpecCell() const { return FSpecCell.get(); }
    void SetSpecCell(TGridColumnSpecCellEh* Value) { FSpecCell->Assign(Value); }
    void SetWidth(int Value) override;
    void Assign(TPersistent* Source) override;

private:
    std::unique_ptr<TGridColumnSpecCellEh> FSpecCell;
};

class TDBLookupGridEh : public TCustomDBGridEh {
    DOV_PERSISTENT(TDBLookupGridEh, TCustomDBGridEh)
public:
    explicit TDBLookupGridEh(TComponent* AOwner);
    ~TDBLookupGridEh() override;
    void AfterConstruction() override;

    TDataSource* ListSource() const { return DataSource(); }
    void SetListSource(TDataSource* Value) { SetDataSource(Value); }
    QString KeyField() const { return FKeyFieldName; }
    void SetKeyField(const QString& Value);
    QString ListField() const { return FListFieldName; }
    void SetListField(const QString& Value);
    // Which of the list fields the selected item text is taken from.
    int ListFieldIndex() const { return FListFieldIndex; }
    void SetListFieldIndex(int Value) { FListFieldIndex = Value; }
    TField* ListFieldObj() const { return FListField; }
    const std::vector<TField*>& ListFields() const { return FListFields; }
    bool ListActive() const { return FListActive; }

    Variant KeyValue() const { return FKeyValue; }
    // A different value is stored and the list follows it.
    void SetKeyValue(const Variant& Value);
    // The list field's text of the chosen record (or of the selected special row).
    QString SelectedItem() const { return FSelectedItem; }
    bool KeySelected() const { return FKeySelected; }
    bool KeyRowVisible() const { return FKeyRowVisible; }

    TSpecRowEh* SpecRow() const { return FSpecRow; }
    // Copied, not shared; nullptr hides the special row.
    void SetSpecRow(TSpecRowEh* Value);
    bool SpecRowVisible() const;
    bool SpecRowSelected() const;

    // Visible data rows the height is made for (1..100).
    int RowCount() const { return FRowCount; }
    void SetRowCount(int Value);
    bool ShowTitles() const;
    void SetShowTitles(bool Value);
    bool UseMultiTitle() const { return FUseMultiTitle; }
    void SetUseMultiTitle(bool Value);
    bool AutoFitColWidths() const { return FLookupAutoFit; }
    void SetAutoFitColWidths(bool Value);
    TDBLookupGridEhOptions LookupOptions() const { return FLookupOptions; }
    void SetLookupOptions(TDBLookupGridEhOptions Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool Popup() const { return FPopup; }

    // Puts the list on the key's record; false when the key names none (errors count as none).
    virtual bool LocateKey();
    // The data cells' rectangle, with the special row when it shows.
    TRect DataRect();
    // The sum of the visible columns' widths with their lines.
    int GetColumnsWidthToFit();
    // True while the grid itself moves the list.
    bool InrenalListDataChanging() const { return FInternalListChange > 0; }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // The typed prefix of the incremental search (at most 31 characters).
    QString SearchText() const { return FSearchText; }

    // The timer of the automatic scrolling while the mouse is held above or below the rows.
    static constexpr UINT_PTR AutoScrollTimerId = 7;
    bool AutoScrolling() const { return FAutoScrolling; }

protected:
    virtual bool CanModifyKey();
    virtual bool KeyValueFitsKeyFields() { return true; }
    virtual int GetBorderHeight();
    virtual int GetSpecRowHeight();
    virtual int GetLookupDataRowHeight();
    virtual void KeyValueChanged();
    virtual void UpdateRecordInfo();
    virtual void SelectKeyValue(const Variant& Value);
    virtual void SpecRowChanged(TObject* Sender);
    virtual void FitColumnWidths();
    virtual void ListFieldsChanged();
    virtual void SetSelectedItem(bool Found);
    virtual bool HighlightLookupGridCellColor(TColor& AColor, TFont* AFont);

    // The key of the list's current record (an array for several key fields).
    Variant CurrentRecordKey() const;
    bool CurrentRecordHasKey() const;
    void SelectCurrentRecord();
    void SelectSpecRow();
    void SelectRecordAtPoint(int X, int Y);
    int TitleHeight();
    int LineWidth() const;
    void ApplyRowCount();
    TDataSet* ListDataSet() const;

    TGridAxisBarsEh* CreateAxisBars() override;
    void WndProc(TMessage& Message) override;
    // One step of the automatic scrolling at the remembered mouse height; it schedules the next.
    void AutoScrollStep() override;
    void StopAutoScroll();
    void MoveSpecRowCell(int From, int To);
    // Without scrolling by row number the list is moved; with it, the grid's own bar applies.
    void ScrollVert(int Code, int64_t Pos) override;
    void GetVertScrollBarParams(int64_t& APosition, int64_t& AMin, int64_t& APageSize, int64_t& AMax) override;
    void LinkActive(bool Value) override;
    void DataChanged() override;
    bool IsCurrentRowSelectionVisible() override { return FKeyRowVisible; }
    void UpdateActiveRow() override;
    bool FilterRowInTitle() override;
    bool DrawSubTitleRowCell(int ACol, int ARow, bool& Highlight, TGridDrawState AState, const TRect& ARect,
                             TCellAreaTypeEh CellType, int DataRow, int DataCol) override;
    bool HighlightDataCellColor(int DataCol, int DataRow, const QString& Value, TGridDrawState State,
                                TColor& AColor, TFont* AFont) override;
    bool CellHave3DFrame(int ACol, int ARow, TGridDrawState State, const TRect& ARect) override;
    void DefineFieldMap() override;
    void GetBarFieldList(std::vector<TField*>& List) override;
    // The special row's texts follow a moved column; the list fields follow a moved automatic one.
    void ColumnMoved(int FromIndex, int ToIndex) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
    void DoEnter() override;
    void CreateWnd() override;
    void CreateHandle() override;
    // Over the special row the grid shows the plain cursor: a press there chooses the row.
    void WMSetCursor(TMessage& M) override;
    // With fitting on, the columns fill every new size of the window.
    void Resize() override;
    // A column border dragged with fitting on takes the window's edge along.
    void HorzAxisChanged() override;

    Variant FKeyValue;
    QString FKeyFieldName;
    QString FListFieldName;
    std::vector<TField*> FKeyFields;
    std::vector<TField*> FListFields;
    TField* FListField = nullptr;
    int FListFieldIndex = 0;
    bool FListActive = false;
    int FRecordIndex = 0;
    int FRecordCount = 0;
    bool FKeySelected = false;
    bool FKeyRowVisible = false;
    QString FSearchText;
    TSpecRowEh* FSpecRow = nullptr;
    TDBLookupGridEhOptions FLookupOptions{dlgColLinesEh};
    bool FPopup = false;
    int FRowCount = 7;
    bool FLockPosition = false;
    bool FTracking = false;
    bool FAutoScrolling = false;
    int FAutoScrollY = 0;
    bool FReadOnly = false;
    bool FUseMultiTitle = false;
    bool FLookupAutoFit = false;
    bool FFitting = false;
    bool FUserColSizing = false;
    bool FInternalWidthChange = false;
    QString FSelectedItem;
    int FInternalListChange = 0;
};

// The lookup grid as a top-most tool window that never takes the focus: the selection follows
// the mouse, a release on a row accepts it, and the size grip sits away from the owner.
class TPopupDataGridEh : public TDBLookupGridEh, public ILookupListGridEh, public IAxisBarDataListEh {
    DOV_PERSISTENT(TPopupDataGridEh, TDBLookupGridEh)
public:
    explicit TPopupDataGridEh(TComponent* AOwner);
    void AfterConstruction() override;

    bool Focused() const override { return true; }
    bool CanFocus() const override { return false; }
    // Highlights Text, case-insensitively, in the first column; empty clears it.
    void ResetHighlightSubstr(const QString& Text) override;
    QString HighlightSubstr() const { return FHighlightText; }
    TColor HighlightSubstrColor() const { return FHighlightColor; }
    bool SizeGripResized() override { return FSizeGripResized; }
    void SetSizeGripResized(bool Value) override { FSizeGripResized = Value; }
    bool UserKeyValueChanged() const { return FUserKeyValueChanged; }

    TDataListMouseCloseUpEventEh OnMouseCloseUp;
    TNotifyEvent OnUserKeyValueChange;

    // ---- ILookupListGridEh ----
    TCustomControl* ListControl() override { return this; }
    TDBLookupGridEhOptions LookupOptions() const override { return TDBLookupGridEh::LookupOptions(); }
    void SetLookupOptions(TDBLookupGridEhOptions Value) override { TDBLookupGridEh::SetLookupOptions(Value); }
    TGridAxisBarsEh* ListColumns() override;
    TAxisBarDefValuesEh* ListColumnDefValues() override;
    bool SortLocal() const override { return FSortLocal; }
    void SetSortLocal(bool Value) override { FSortLocal = Value; }
    void SetListFieldName(const QString& Value) override { SetListField(Value); }
    void SetSpecRow(TSpecRowEh* Value) override { TDBLookupGridEh::SetSpecRow(Value); }

    // ---- IAxisBarDataListEh ----
    TSpecRowEh* SpecRow() override { return TDBLookupGridEh::SpecRow(); }
    int RowCount() override { return TDBLookupGridEh::RowCount(); }
    void SetRowCount(int Value) override { TDBLookupGridEh::SetRowCount(Value); }
    void SetShowTitles(bool Value) override { TDBLookupGridEh::SetShowTitles(Value); }
    void SetKeyField(const QString& Value) override { TDBLookupGridEh::SetKeyField(Value); }
    int ListFieldIndex() override { return TDBLookupGridEh::ListFieldIndex(); }
    void SetListFieldIndex(int Value) override { TDBLookupGridEh::SetListFieldIndex(Value); }
    QString ListFieldName(int Index) override;
    void SetAutoFitColWidths(bool Value) override { TDBLookupGridEh::SetAutoFitColWidths(Value); }
    void SetUseMultiTitle(bool Value) override { TDBLookupGridEh::SetUseMultiTitle(Value); }
    void SetListSource(TDataSource* Value) override { TDBLookupGridEh::SetListSource(Value); }
    int GetColumnsWidthToFit() override { return TDBLookupGridEh::GetColumnsWidthToFit(); }
    // The owning grid's marker style, kept where the titles read it.
    void SetSortMarkerStyle(int Value) override { TitleParams()->SetSortMarkerStyle(TSortMarkerStyleEh(Value)); }
    void SetSizeGripAlwaysShow(bool Value) override { TCustomDBGridEh::SetSizeGripAlwaysShow(Value); }
    void SetCtl3D(bool Value) override;
    void SetParentCtl3D(bool Value) override { FParentCtl3D = Value; }
    Variant KeyValue() override { return TDBLookupGridEh::KeyValue(); }
    void SetKeyValue(const Variant& Value) override { TDBLookupGridEh::SetKeyValue(Value); }
    bool LocateKey() override { return TDBLookupGridEh::LocateKey(); }
    QString SelectedItem() override { return TDBLookupGridEh::SelectedItem(); }
    TRect DataRect() override { return TDBLookupGridEh::DataRect(); }
    void SetOnMouseCloseUp(const TDataListMouseCloseUpEventEh& Value) override;
    void SetOnColumnMoved(const TDataListColumnMovedEventEh& Value) override { FOnColumnMoved = Value; }
    void SetOnDrawMemoText(bool Value) override { SetDrawMemoText(Value); }

    bool Ctl3D() const { return FCtl3D; }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void WndProc(TMessage& Message) override;
    // With 3D on, the window's one-pixel frame is a raised edge, as a list standing above the form.
    void PaintBorder(HDC WindowDC) override;
    void Resize() override;
    void KeyValueChanged() override;
    void ColumnMoved(int FromIndex, int ToIndex) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // The cell's text drawn, the filter text is painted over it in the highlight colour.
    void DoDrawColumnCell(const TRect& Rect, int DataCol, TColumnEh* Column, TGridDrawState State) override;

    // The pressed control is the list, its owner, or inside one of them.
    bool PressBelongsToList(TControl* Target) const;

    bool FSizeGripResized = false;
    bool FUserKeyValueChanged = false;
    bool FKeySelection = false;
    bool FCtl3D = true;
    bool FParentCtl3D = true;
    bool FSortLocal = false;
    QString FHighlightText;
    TColor FHighlightColor = clNone;
    TDataListColumnMovedEventEh FOnColumnMoved;
};

// Registers the drop-down data grid as the axis bars' data list maker (also run before main).
void DBLookupGridsEhUnitStartUp();
