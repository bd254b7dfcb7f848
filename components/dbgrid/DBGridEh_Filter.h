// Column filters: the condition a column filters its data by (as text and parsed), where its
// values come from, and the settings of the grid's filter row.
#pragma once

#include "DbUtilsEh.h"
#include "components/foundation/ToolCtrlsEh_DropDowns.h"

#include <memory>
#include <vector>

class TCustomDBGridEh;
class TColumnEh;
class TFieldDataLink;
class IMemTableDataFieldValueListEh;

enum TSTFilterLocationEh { stflUnderTitleFilterEh, stflInTitleFilterEh };
DOV_ENUM_INFO(TSTFilterLocationEh, stflUnderTitleFilterEh, stflInTitleFilterEh)

enum TDBGridFilterButtonDrawTimeEh { fbdtAlwaysEh, fbdtWhenRowHotEh, fbdtWhenCellHotEh };
DOV_ENUM_INFO(TDBGridFilterButtonDrawTimeEh, fbdtAlwaysEh, fbdtWhenRowHotEh, fbdtWhenCellHotEh)

// ============================================================================================
// TSTColumnFilterEh: one column's filter
// ============================================================================================

class TSTColumnFilterEh : public TPersistent {
    DOV_PERSISTENT(TSTColumnFilterEh, TPersistent)
public:
    explicit TSTColumnFilterEh(TColumnEh* AColumn = nullptr);
    ~TSTColumnFilterEh() override;
    // DataField, Visible, KeyField, ListField and ListSource.
    void Assign(TPersistent* Source) override;

    TColumnEh* Column() const { return FColumn; }
    TCustomDBGridEh* Grid() const;

    // ---- the condition ----
    // A copy; writing it renders the text anew and repaints the titles.
    TSTFilterExpressionEh Expression() const { return FExpression; }
    const TSTFilterExpressionEh& ExpressionRef() const { return FExpression; }
    void SetExpression(const TSTFilterExpressionEh& Value);
    // What the filter cell shows. Writing reads the text into the condition; a text the
    // grammar refuses raises and leaves text and condition as they were.
    QString ExpressionStr() const { return FExpressionStr; }
    void SetExpressionStr(const QString& Value);
    // Reads the text into the condition and keeps both, or raises and keeps neither (what
    // ExpressionStr does before it repaints).
    virtual void InternalSetExpressionStr(const QString& Value);
    // Key values Null, the text empty.
    void Clear();
    // The key values when a key field is in use, else the first operand.
    virtual Variant GetOperand1();
    virtual Variant GetOperand2();
    // An operand as the filter cell and the condition dialog show it.
    void GetOperandAsString(TSTFilterOperatorEh Operator, const Variant& Value, QString& Text);
    // One operand value as text, unquoted (a key as its display text).
    QString OperandText(const Variant& Value);

    // ---- published ----
    QString DataField() const { return FDataField; }
    void SetDataField(const QString& Value) { FDataField = Value; }
    QString KeyField() const { return FKeyField; }
    void SetKeyField(const QString& Value);
    QString ListField() const { return FListField; }
    void SetListField(const QString& Value);
    TDataSource* ListSource() const;
    void SetListSource(TDataSource* Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);

    // ---- where the values come from ----
    virtual QString GetFilterFieldName();
    QString CurrentDataField();
    QString CurrentKeyField();
    QString CurrentListField();
    TDataSet* CurrentListDataSet();
    bool ListIsLookup();
    // A new list of the list source's values (the caller owns it), or nullptr.
    IMemTableDataFieldValueListEh* GetFieldValueList();
    // The texts and keys read from the list source.
    TStrings* List() const { return FList.get(); }
    TStrings* Keys() const { return FKeys.get(); }
    Variant KeyValues() const { return FKeyValues; }

    // Values of the column's key list and pick list in place of each other (DisplayToData:
    // pick list to key list).
    virtual void CheckRecodeKeyList(TSTFilterExpressionEh& Expression, bool DisplayToData);
    void SetKeyListValues(const QString& Text, const Variant& KeyValues);
    void SetKeysFromListValues(TStrings* ListValues);

    // ---- the value lists of the filter drop-downs ----
    // Ticks the rows of Items that the condition chooses (ticks are only set).
    void SetListValuesCheckingState(TStrings* Items, std::vector<bool>& Ticks);
    // The ticked rows become the condition; applied at once with InstantApply.
    void SetExpressionFromListValues(TStrings* Items, const std::vector<bool>& Ticks);

    // State the filter lists keep here (one list is shown at a time).
    int FDropDownListWidth = 0;
    int FDropDownListRows = 15;
    int FPopupListboxDownIndex = -1;
    int FPopupListboxDragHoverIndex = -1;
    std::vector<bool> FListValuesCheckingState;
    bool FInFilterListBox = false;
    bool FEnterNotClearData = false;
    // The value row the open list last ticked or unticked in place (mouse, Ctrl+Space), -1
    // for none: Enter on it closes the list with the ticks as they stand.
    int FPopupListboxRanInPlaceIndex = -1;
    TStrings* PopupFilterItems() const { return FPopupFilterItems.get(); }
    TDropDownFormCallParamsEh* DropDownFormParams() const { return FDropDownFormParams.get(); }

protected:
    TPersistent* GetOwner() const override;
    // The condition as the filter cell shows it.
    virtual QString GetExpressionAsString();
    virtual bool CanBeFiltered() { return true; }
    void ListLinkActiveChanged(TObject* Sender);
    // The key of a display text through the list dataset (Null when the list is closed or
    // the text not found), and back.
    Variant DisplayToKey(const Variant& Value);
    Variant KeyToDisplay(const Variant& Value);

private:
    // The center leaves this column's own condition out of a value list's filter for a moment.
    friend class TDBGridEhCenter;
    void RepaintGrid();

    TColumnEh* FColumn = nullptr;
    QString FDataField;
    QString FKeyField;
    std::unique_ptr<TStringList> FKeys;
    Variant FKeyValues = Variant::Null();
    std::unique_ptr<TStringList> FList;
    QString FListField;
    std::unique_ptr<TFieldDataLink> FListLink;
    bool FVisible = true;
    std::unique_ptr<TStringList> FPopupFilterItems;
    TSTFilterExpressionEh FExpression;
    QString FExpressionStr;
    std::unique_ptr<TDropDownFormCallParamsEh> FDropDownFormParams;
};

// ============================================================================================
// TSTDBGridEhFilter: the grid's filter row
// ============================================================================================

class TSTDBGridEhFilter : public TPersistent {
    DOV_PERSISTENT(TSTDBGridEhFilter, TPersistent)
public:
    explicit TSTDBGridEhFilter(TCustomDBGridEh* AGrid = nullptr);
    ~TSTDBGridEhFilter() override;
    // Visible and Local.
    void Assign(TPersistent* Source) override;

    TCustomDBGridEh* Grid() const { return FGrid; }

    // Reads Local until written; written once, it is kept with the form.
    bool InstantApply() const { return FIsInstantApplyStored ? FInstantApply : FLocal; }
    void SetInstantApply(bool Value);
    bool IsInstantApplyStored() const { return FIsInstantApplyStored; }
    bool Local() const { return FLocal; }
    void SetLocal(bool Value) { FLocal = Value; }
    TSTFilterLocationEh Location() const { return FLocation; }
    void SetLocation(TSTFilterLocationEh Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool IsColorStored() const { return FColor != clDefault; }
    // While ParentFont, the grid's font as it is now (in the filter row's blue).
    TFont* Font() const;
    void SetFont(TFont* Value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    bool IsFontStored() const { return !FParentFont; }
    TColor HorzLineColor() const { return FHorzLineColor; }
    bool IsHorzLineColorStored() const { return FHorzLineColor != clDefault; }
    void SetHorzLineColor(TColor Value);
    TColor VertLineColor() const { return FVertLineColor; }
    bool IsVertLineColorStored() const { return FVertLineColor != clDefault; }
    void SetVertLineColor(TColor Value);
    int RowHeight() const { return FRowHeight; }
    void SetRowHeight(int Value);
    int RowLines() const { return FRowLines; }
    void SetRowLines(int Value);
    TDBGridFilterButtonDrawTimeEh FilterButtonDrawTime() const { return FFilterButtonDrawTime; }
    void SetFilterButtonDrawTime(TDBGridFilterButtonDrawTimeEh Value);

    // Derived values.
    virtual TColor GetColor();
    virtual TColor GetHorzLineColor();
    virtual TColor GetVertLineColor();
    // The grid font in blue while ParentFont.
    virtual void DefaultFont(TFont* AFont);
    // Takes the grid's font again while ParentFont (the grid's font changed).
    void RefreshDefaultFont();
    int RowFullRowHeight();
    int InplaceEditorButtonHeight() const { return FInplaceEditorButtonHeight; }
    void UpdateInplaceEditorButtonHeight();

    // While above zero the filter editor is neither hidden nor moved.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate() { --FUpdateCount; }
    int UpdateCount() const { return FUpdateCount; }

protected:
    TPersistent* GetOwner() const override;
    void FontChanged(TObject* Sender);
    void LayoutChanged();
    void Repaint();

private:
    TCustomDBGridEh* FGrid = nullptr;
    bool FLocal = false;
    int FUpdateCount = 0;
    bool FVisible = false;
    bool FIsInstantApplyStored = false;
    bool FInstantApply = false;
    TSTFilterLocationEh FLocation = stflUnderTitleFilterEh;
    bool FParentFont = true;
    int FRowLines = 0;
    int FRowHeight = 0;
    TColor FColor = clDefault;
    TColor FHorzLineColor = clDefault;
    TColor FVertLineColor = clDefault;
    TFont* FFont = nullptr;
    TDBGridFilterButtonDrawTimeEh FFilterButtonDrawTime = fbdtAlwaysEh;
    int FInplaceEditorButtonHeight = 0;
    bool FFontChanging = false;
};
