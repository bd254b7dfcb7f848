// Grouping of an in-memory table's rows: levels, the group data tree and group footers.
//
// The settings object (TGridDataGroupsEh) owns its levels, its footer definitions and the tree.
// The tree reads the table's rows one by one through instant reading, so building it never moves
// the cursor; it keeps a flat list of the rows a grid shows. Whatever the grid has to do (row
// heights, row recount, repositioning, the footer hooks of the application) goes through the
// virtual "grid hooks" of TGridDataGroupsEh, which the data grid's grouping overrides.
#pragma once

#include "components/gridtools/core/DBGridEhGrouping_Blocks.h"
#include "components/memtable/MemTreeEh.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Persistent.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/Graphics.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

class TAxisBarEh;
class TCustomDBAxisGridEh;
class TDataSet;
class TField;
class TGridAxisBarsEh;
class IMemTableEh;
class TMemoryRecordEh;

class TGridDataGroupsEh;
class TGridDataGroupLevelsEh;
class TGridDataGroupLevelEh;
class TGridGroupDataTreeEh;
class TGroupDataTreeNodeEh;
class TGridDataGroupFootersEh;
class TGridDataGroupFooterEh;
class TGridDataGroupFooterColumnItemsEh;
class TGridDataGroupFooterColumnItemEh;
class TGridDataGroupFootersDefValuesEh;
class TGridDataGroupRowDefValuesEh;

enum TSortOrderEh { soAscEh, soDescEh };
DOV_ENUM_INFO(TSortOrderEh, soAscEh, soDescEh)

enum TGroupDataTreeNodeTypeEh { dntDataSetRecordEh, dntDataGroupEh, dntDataGroupFooterEh };
DOV_ENUM_INFO(TGroupDataTreeNodeTypeEh, dntDataSetRecordEh, dntDataGroupEh, dntDataGroupFooterEh)

enum TGroupFooterValueTypeEh {
    gfvNonEh, gfvSumEh, gfvAvgEh, gfvCountEh, gfvMaxEh, gfvMinEh, gfvStaticTextEh, gfvCustomEh
};
DOV_ENUM_INFO(TGroupFooterValueTypeEh, gfvNonEh, gfvSumEh, gfvAvgEh, gfvCountEh, gfvMaxEh, gfvMinEh,
              gfvStaticTextEh, gfvCustomEh)

// Items of the grouping's collections that are still being made: the collection hears of an
// item (and of its change) from the item's base constructor, before the item's own fields exist,
// so it leaves such items alone until their AfterConstruction reports them finished.
class TItemsInMakingEh {
public:
    void Added(TCollectionItem* Item) { FItems.push_back(Item); }
    void Removed(TCollectionItem* Item);
    // True when Item was waiting (it is then finished).
    bool Finished(TCollectionItem* Item);
    bool Any() const { return !FItems.empty(); }

private:
    std::vector<TCollectionItem*> FItems;
};

// ============================================================================================
// Group rows' defaults and their bottom line
// ============================================================================================

// The line under group rows.
class TGridGroupLinePenEh : public TPersistent {
    DOV_PERSISTENT(TGridGroupLinePenEh, TPersistent)
public:
    explicit TGridGroupLinePenEh(TGridDataGroupRowDefValuesEh* AOwner = nullptr);

    TColor Color() const { return GetColor(); }
    void SetColorProp(TColor Value) { SetColor(Value); }
    int Width() const { return GetWidth(); }
    void SetWidthProp(int Value) { SetWidth(Value); }
    void Assign(TPersistent* Source) override;

    virtual TColor GetColor() const;
    virtual int GetWidth() const;
    virtual void SetColor(TColor Value);
    virtual void SetWidth(int Value);

private:
    TGridDataGroupRowDefValuesEh* FOwner;
    TColor FColor = clDefault;
    int FWidth = 1;
    void Changed();
};

// Defaults of the group rows of every level that keeps them.
class TGridDataGroupRowDefValuesEh : public TPersistent {
    DOV_PERSISTENT(TGridDataGroupRowDefValuesEh, TPersistent)
public:
    explicit TGridDataGroupRowDefValuesEh(TGridDataGroupsEh* ADataGroups = nullptr);
    ~TGridDataGroupRowDefValuesEh() override;
    void Assign(TPersistent* Source) override;

    TGridDataGroupsEh* DataGroups() const { return FDataGroups; }
    bool FooterInGroupRow() const { return FFooterInGroupRow; }
    void SetFooterInGroupRow(bool Value);
    int RowHeight() const { return FRowHeight; }
    void SetRowHeight(int Value);
    int RowLines() const { return FRowLines; }
    void SetRowLines(int Value);
    TGridGroupLinePenEh* BottomLine() const { return FBottomLine; }
    void SetBottomLine(TGridGroupLinePenEh* Value);

private:
    TGridDataGroupsEh* FDataGroups;
    bool FFooterInGroupRow = false;
    int FRowHeight = 0;
    int FRowLines = 0;
    TGridGroupLinePenEh* FBottomLine = nullptr;
    void StructureChanged();
};

// ============================================================================================
// Footer definitions (a grouping's own, or a level's own)
// ============================================================================================

// Defaults of the footers that keep them.
class TGridDataGroupFootersDefValuesEh : public TPersistent {
    DOV_PERSISTENT(TGridDataGroupFootersDefValuesEh, TPersistent)
public:
    explicit TGridDataGroupFootersDefValuesEh(TGridDataGroupsEh* ADataGroups = nullptr);
    void Assign(TPersistent* Source) override;

    bool ShowFunctionName() const { return FShowFunctionName; }
    void SetShowFunctionName(bool Value);
    bool RunTimeCustomizable() const { return FRunTimeCustomizable; }
    void SetRunTimeCustomizable(bool Value) { FRunTimeCustomizable = Value; }

private:
    TGridDataGroupsEh* FDataGroups;
    bool FShowFunctionName = false;
    bool FRunTimeCustomizable = false;
};

// One cell of a footer definition: the aggregate of one grid column.
class TGridDataGroupFooterColumnItemEh : public TCollectionItem {
    DOV_PERSISTENT(TGridDataGroupFooterColumnItemEh, TCollectionItem)
public:
    explicit TGridDataGroupFooterColumnItemEh(TCollection* Collection);
    ~TGridDataGroupFooterColumnItemEh() override;
    void AfterConstruction() override;
    void Assign(TPersistent* Source) override;

    TGridDataGroupFooterEh* Footer() const;
    TGridDataGroupsEh* DataGroups() const;
    TAxisBarEh* Column() const { return FColumn; }
    void SetColumn(TAxisBarEh* Value) { FColumn = Value; }
    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString& Value) { FFieldName = Value; }
    // The column's field, nullptr without a column or a field.
    TField* Field() const;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TColor Color() const;
    void SetColor(TColor Value);
    TFont* Font() const;
    void SetFont(TFont* Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    TGroupFooterValueTypeEh ValueType() const { return FValueType; }
    void SetValueType(TGroupFooterValueTypeEh Value);
    QString DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& Value);
    bool ShowFunctionName() const;
    void SetShowFunctionName(bool Value);
    bool ShowFunctionNameStored() const { return FShowFunctionNameStored; }
    void SetShowFunctionNameStored(bool Value);
    bool RunTimeCustomizable() const;
    void SetRunTimeCustomizable(bool Value);
    bool RunTimeCustomizableStored() const { return FRunTimeCustomizableStored; }
    void SetRunTimeCustomizableStored(bool Value);
    bool IsColorStored() const { return !FParentColor; }
    bool IsFontStored() const { return !FParentFont; }

    virtual void AppearanceChanged();
    virtual bool DefaultRunTimeCustomizable() const;
    virtual bool IsShowFunctionNameStored() const { return FShowFunctionNameStored; }
    // Adds the record being read to AValue (the footer node's value of this item).
    virtual void AggregateValue(Variant& AValue, TGroupDataTreeNodeEh* Node);
    virtual void FinalizeValue(Variant& AValue);
    // Adds a record's value V to a running value of that type (Empty before the first record).
    static void AddRecordValue(TGroupFooterValueTypeEh Type, Variant& AValue, const Variant& V);
    // Sum, average, count, maximum and minimum: the types that read the records.
    static bool IsAggregateType(TGroupFooterValueTypeEh Type);

    // The footer node's value under this item's column.
    Variant AggrValue(TGroupDataTreeNodeEh* FooterNode) const;
    // The cell text of a footer value.
    QString ConvertToDisplayText(const Variant& AValue);

private:
    TAlignment FAlignment = taRightJustify;
    TFont* FFont = nullptr;
    TColor FColor = clWindow;
    bool FParentColor = true;
    bool FParentFont = true;
    TGroupFooterValueTypeEh FValueType = gfvNonEh;
    TAxisBarEh* FColumn = nullptr;
    QString FFieldName;
    QString FDisplayFormat;
    bool FShowFunctionName = false;
    bool FShowFunctionNameStored = false;
    bool FRunTimeCustomizable = false;
    bool FRunTimeCustomizableStored = false;
    mutable bool FFontChanging = false;
    void FontChanged(TObject* Sender);
    void ValuesChanged();
};

// The column items of a footer definition, one per grid column.
class TGridDataGroupFooterColumnItemsEh : public TCollection {
    DOV_PERSISTENT(TGridDataGroupFooterColumnItemsEh, TCollection)
public:
    explicit TGridDataGroupFooterColumnItemsEh(TGridDataGroupFooterEh* AFooter = nullptr);

    TGridDataGroupFooterEh* Footer() const { return FFooter; }
    TGridDataGroupFooterColumnItemEh* Items(int Index) const { return ItemAs<TGridDataGroupFooterColumnItemEh>(Index); }
    TGridDataGroupFooterColumnItemEh* GetItem(int Index) const { return Items(Index); }
    void SetItem(int Index, TGridDataGroupFooterColumnItemEh* Value) { Items(Index)->Assign(Value); }
    TGridDataGroupFooterColumnItemEh* Add() { return static_cast<TGridDataGroupFooterColumnItemEh*>(TCollection::Add()); }
    // The first item of that column, -1 when none.
    int ItemIndexByColumn(TAxisBarEh* Column) const;
    // Item by item in position, without adding or removing items.
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() const override;

protected:
    void Update(TCollectionItem* Item) override;

public:
    TItemsInMakingEh InMaking;
    // Set while the items are matched to the grid's columns: their changes are not reported.
    bool Syncing = false;

protected:
    void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

private:
    TGridDataGroupFooterEh* FFooter;
};

// A footer definition: one footer row under every group of the levels that use it.
class TGridDataGroupFooterEh : public TCollectionItem {
    DOV_PERSISTENT(TGridDataGroupFooterEh, TCollectionItem)
public:
    explicit TGridDataGroupFooterEh(TCollection* Collection);
    ~TGridDataGroupFooterEh() override;
    // Matches the items to the grid's columns at once unless the grid is loading.
    void AfterConstruction() override;
    void Assign(TPersistent* Source) override;

    TGridDataGroupFootersEh* Footers() const;
    TGridDataGroupsEh* DataGroups() const;
    TGridDataGroupFooterColumnItemsEh* ColumnItems() const { return FColumnItems; }
    void SetColumnItems(TGridDataGroupFooterColumnItemsEh* Value) { FColumnItems->Assign(Value); }
    bool IsColumnItemsStored() const;
    TColor Color() const;
    void SetColor(TColor Value);
    TFont* Font() const;
    void SetFont(TFont* Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    bool ShowFunctionName() const;
    void SetShowFunctionName(bool Value);
    bool ShowFunctionNameStored() const { return FShowFunctionNameStored; }
    void SetShowFunctionNameStored(bool Value);
    bool RunTimeCustomizable() const;
    void SetRunTimeCustomizable(bool Value);
    bool RunTimeCustomizableStored() const { return FRunTimeCustomizableStored; }
    void SetRunTimeCustomizableStored(bool Value);
    bool IsColorStored() const { return !FParentColor; }
    bool IsFontStored() const { return !FParentFont; }
    bool RowHeightNeedUpdate() const { return FRowHeightNeedUpdate; }
    void SetRowHeightNeedUpdate(bool Value) { FRowHeightNeedUpdate = Value; }
    int AutoCalcHeight() const { return FAutoCalcHeight; }
    void SetAutoCalcHeight(int Value) { FAutoCalcHeight = Value; }

    // One item per grid column, in the columns' order; true when anything changed.
    virtual bool SyncColumnItems(TGridAxisBarsEh* Columns);
    virtual void AppearanceChanged();
    virtual void ValuesChanged();
    virtual bool DefaultRunTimeCustomizable() const;

    // The parent colour and font of its column items.
    TColor ItemsParentColor() const { return Color(); }
    TFont* ItemsParentFont() const { return Font(); }

private:
    TGridDataGroupFooterColumnItemsEh* FColumnItems = nullptr;
    TFont* FFont = nullptr;
    TColor FColor = clWindow;
    bool FParentColor = true;
    bool FParentFont = true;
    bool FVisible = false;
    bool FRowHeightNeedUpdate = true;
    bool FShowFunctionName = false;
    bool FRunTimeCustomizable = false;
    bool FRunTimeCustomizableStored = false;
    bool FShowFunctionNameStored = false;
    int FAutoCalcHeight = 0;
    mutable bool FFontChanging = false;
    void FontChanged(TObject* Sender);
};

// The footer definitions of a grouping or of one level.
class TGridDataGroupFootersEh : public TCollection {
    DOV_PERSISTENT(TGridDataGroupFootersEh, TCollection)
public:
    // Owner: the level or the grouping.
    explicit TGridDataGroupFootersEh(TPersistent* AOwner = nullptr);

    TGridDataGroupFooterEh* Items(int Index) const { return ItemAs<TGridDataGroupFooterEh>(Index); }
    TGridDataGroupFooterEh* GetFooter(int Index) const { return Items(Index); }
    void SetFooter(int Index, TGridDataGroupFooterEh* Value) { Items(Index)->Assign(Value); }
    TGridDataGroupFooterEh* Add() { return static_cast<TGridDataGroupFooterEh*>(TCollection::Add()); }
    int VisibleItemsCount() const { return int(FVisibleFooters.size()); }
    TGridDataGroupFooterEh* GetVisibleFooter(int Index) const { return FVisibleFooters.at(size_t(Index)); }
    // The owning level, or nullptr.
    TGridDataGroupLevelEh* GroupLevel() const;
    // The owning grouping, or nullptr.
    TGridDataGroupsEh* Groups() const;
    // The grouping either way.
    TGridDataGroupsEh* GetMasterGroups() const;
    TPersistent* GetOwner() const override { return FOwner; }

    virtual void FootersAppearanceChanged();
    virtual void FootersStructureChanged();
    virtual void FootersValuesChanged();

protected:
    void Update(TCollectionItem* Item) override;
    void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

public:
    TItemsInMakingEh InMaking;

private:
    TPersistent* FOwner;
    std::vector<TGridDataGroupFooterEh*> FVisibleFooters;
    void RebuildVisibleFooters();
};

// ============================================================================================
// Levels
// ============================================================================================

class TGridDataGroupLevelEh : public TCollectionItem {
    DOV_PERSISTENT(TGridDataGroupLevelEh, TCollectionItem)
public:
    explicit TGridDataGroupLevelEh(TCollection* Collection);
    ~TGridDataGroupLevelEh() override;
    // Takes the grouping's font and tells the collection that the item is finished.
    void AfterConstruction() override;
    void Assign(TPersistent* Source) override;

    TGridDataGroupLevelsEh* GridDataGroupLevels() const;
    TGridDataGroupsEh* DataGroups() const;

    TAxisBarEh* Column() const { return FColumn; }
    void SetColumn(TAxisBarEh* Value);
    TColor Color() const;
    void SetColor(TColor Value);
    TFont* Font() const;
    void SetFont(TFont* Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    TRect GroupPanelRect() const { return FGroupPanelRect; }
    void SetGroupPanelRect(const TRect& Value) { FGroupPanelRect = Value; }
    TSortOrderEh SortOrder() const { return FSortOrder; }
    void SetSortOrder(TSortOrderEh Value);
    int RowHeight() const;
    void SetRowHeight(int Value);
    bool RowHeightStored() const { return FRowHeightStored; }
    void SetRowHeightStored(bool Value);
    int RowLines() const;
    void SetRowLines(int Value);
    bool RowLinesStored() const { return FRowLinesStored; }
    void SetRowLinesStored(bool Value);
    bool FooterInGroupRow() const;
    void SetFooterInGroupRow(bool Value);
    bool FooterInGroupRowStored() const { return FFooterInGroupRowStored; }
    void SetFooterInGroupRowStored(bool Value);
    bool IsRowHeightStored() const { return FRowHeightStored; }
    bool IsRowLinesStored() const { return FRowLinesStored; }
    bool IsColorStored() const { return !FParentColor; }
    bool IsFontStored() const { return !FParentFont; }
    TGridDataGroupFootersEh* Footers() const { return FFooters; }
    void SetFooters(TGridDataGroupFootersEh* Value);
    bool ParentFooters() const { return FParentFooters; }
    void SetParentFooters(bool Value);

    TNotifyEvent OnGetKeyValue;
    TNotifyEvent OnGetTitleText;

    virtual TColor GetFooterParentColor() const;
    virtual TFont* GetFooterParentFont() const;
    virtual void AppearanceChanged();
    virtual QString GetGroupRowText(TGroupDataTreeNodeEh* GroupDataTreeNode);
    // The key of the record being read: its column's field value while that dataset is open.
    virtual Variant GetKeyValue();
    virtual QString GetKeyValueAsText(TGroupDataTreeNodeEh* GroupDataTreeNode);
    // The field whose stored value alone is the key (no hook, no computed field), else nullptr.
    virtual TField* StoredKeyField();

    void CollapseNodes();
    void ExpandNodes();
    // The footers this level shows: its own, or the grouping's while ParentFooters is on.
    TGridDataGroupFootersEh* UsedFooters() const;
    TGridDataGroupFooterEh* GetVisibleFooter(int Index) const;
    int VisibleFootersCount() const;
    // The index among the active levels, -1 while not active.
    int ActiveIndex() const;

protected:
    void ExtractNodes(bool Expand);
    // The column's field while it holds stored values (not computed ones).
    TField* StoredFieldOfColumn() const;

private:
    TColor FColor = clWindow;
    TAxisBarEh* FColumn = nullptr;
    TFont* FFont = nullptr;
    TRect FGroupPanelRect;
    bool FParentColor = true;
    bool FParentFont = true;
    int FRowHeight = 0;
    int FRowLines = 0;
    TSortOrderEh FSortOrder = soAscEh;
    TGridDataGroupFootersEh* FFooters = nullptr;
    bool FParentFooters = true;
    bool FFooterInGroupRow = false;
    bool FFooterInGroupRowStored = false;
    bool FRowHeightStored = false;
    bool FRowLinesStored = false;
    mutable bool FFontChanging = false;
    void FontChanged(TObject* Sender);
    void StructureChanged();
};

class TGridDataGroupLevelsEh : public TCollection {
    DOV_PERSISTENT(TGridDataGroupLevelsEh, TCollection)
public:
    // The items are of ItemClass (the data grid's level class in a data grid).
    explicit TGridDataGroupLevelsEh(TGridDataGroupsEh* ADataGroups = nullptr,
                                    const TClassInfo& ItemClass = TGridDataGroupLevelEh::StaticClassInfo());

    TGridDataGroupsEh* DataGroups() const { return FDataGroups; }
    TCustomDBAxisGridEh* Grid() const;
    TGridDataGroupLevelEh* Items(int Index) const { return ItemAs<TGridDataGroupLevelEh>(Index); }
    TGridDataGroupLevelEh* GetDataGroup(int Index) const { return Items(Index); }
    TGridDataGroupLevelEh* DataGroup(int Index) const { return Items(Index); }
    TGridDataGroupLevelEh* Add() { return static_cast<TGridDataGroupLevelEh*>(TCollection::Add()); }
    TPersistent* GetOwner() const override;

    virtual void LevelSortOrderChanged(TGridDataGroupLevelEh* Level);

protected:
    void Update(TCollectionItem* Item) override;
    void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

public:
    TItemsInMakingEh InMaking;

private:
    TGridDataGroupsEh* FDataGroups;
};

// ============================================================================================
// The group data tree
// ============================================================================================

// A record's kept values: a few variants taken from blocks of equal slots, one pool per number
// of values, instead of an allocation of their own each (which the general allocator would
// give a header and an array count).
class TKeptValuesEh {
public:
    TKeptValuesEh() = default;
    TKeptValuesEh(const TKeptValuesEh&) = delete;
    TKeptValuesEh& operator=(const TKeptValuesEh&) = delete;
    TKeptValuesEh(TKeptValuesEh&& O) noexcept : FValues(std::exchange(O.FValues, nullptr)) {}
    TKeptValuesEh& operator=(TKeptValuesEh&& O) noexcept
    {
        if (this != &O) {
            reset();
            FValues = std::exchange(O.FValues, nullptr);
        }
        return *this;
    }
    ~TKeptValuesEh() { reset(); }
    // Count Empty values in place of those held.
    void Make(std::size_t Count);
    void reset() noexcept;
    Variant* get() const { return reinterpret_cast<Variant*>(reinterpret_cast<std::uintptr_t>(FValues) & ~std::uintptr_t(1)); }
    explicit operator bool() const { return FValues != nullptr; }
    Variant& operator[](std::size_t Index) const { return get()[Index]; }

private:
    Variant* FValues = nullptr;
};

// A running sum of doubles held exactly, in units of 2^-64 in 128 bits, while every double that
// came and went fits that form (below 2^62, nothing finer than 2^-64): a sum so held is the same
// whatever order its values came and went in, and is shown rounded once.
struct TExactSumEh {
    __int128 Raw = 0;
    bool Exact = true;
    // Adds V, or takes it out; a value that does not fit ends the exact sum.
    void Add(double V, bool TakeOut = false)
    {
        if (!Exact)
            return;
        const double scaled = V * 0x1p64;
        if (!(scaled < 0x1p126 && scaled > -0x1p126) || scaled != std::trunc(scaled)) {
            Exact = false;
            return;
        }
        const __int128 units = __int128(scaled);
        if (TakeOut ? __builtin_sub_overflow(Raw, units, &Raw) : __builtin_add_overflow(Raw, units, &Raw))
            Exact = false;
    }
    double Value() const { return double(Raw) * 0x1p-64; }
};

class TGroupDataTreeNodeEh : public TBaseTreeNodeEh {
public:
    TGroupDataTreeNodeEh();
    // Nodes are made by the hundred thousand at once: they come from blocks of slots.
    static void* operator new(std::size_t Size);
    // The size a node is freed with tells a slot from the general allocator's memory.
    static void operator delete(void* P, std::size_t Size) noexcept;
    // Where in a node lie the fields a re-sort writes (its place among its parent's items, its
    // row) and reads: [first byte, end). The slots put them in one cache line.
    static std::pair<std::size_t, std::size_t> ReSortFields();

    TGridGroupDataTreeEh* Tree() const;
    TGroupDataTreeNodeEh* ParentNode() const { return static_cast<TGroupDataTreeNodeEh*>(Parent()); }
    TGridDataGroupLevelEh* DataGroupLevel() const { return FPart ? FPart->Level : nullptr; }
    TGridDataGroupFooterEh* DataGroupFooter() const { return FPart ? FPart->Footer : nullptr; }
    // A record's row may wait in its group after a re-sort, or rows may have moved since the
    // node was last numbered: reading it settles both.
    inline int DataSetRecordViewNo() const;
    QString DisplayValue() const { return FPart ? FPart->DisplayValue : QString(); }
    int FooterItemCount() const { return FPart ? FPart->FooterItemCount : 0; }
    std::vector<Variant>& FooterValue() { return Part().FooterValue; }
    const std::vector<Variant>& FooterValue() const;
    // A record's key ends in its row number, which only FDataSetRecordViewNo keeps up to date
    // (shifting rows then touches one integer per record).
    Variant FullKey() const;
    TGroupDataTreeNodeTypeEh NodeType() const { return FGroupDataTreeNodeType; }
    // A group's key of its level; a record's row number.
    Variant KeyValue() const { return IsPlacedRecord() ? Variant(DataSetRecordViewNo()) : GroupKey(); }
    // The cached height, recomputed first when marked.
    int RowHeight();
    bool RowHeightNeedUpdate() const { return FRowHeightNeedUpdate; }
    // Marks the cached height for recomputing.
    void RowDataChanged() { FRowHeightNeedUpdate = true; }

    // Data items: children less the footers at the end.
    int Count() const;
    TGroupDataTreeNodeEh* GetDataItem(int Index) const;
    TGroupDataTreeNodeEh* GetFooterItem(int Index) const;
    int FullItemCount() const { return GetCount(); }
    bool RecordNodeLastInGroup() const;

    // Footer nodes, one per footer of the level (of the grouping for the root), values cleared.
    void ResetFooters();
    // Appends a record to this group through the dataset.
    void AppendDataRec(IMemTableEh* AIntMemTable, TDataSet* ADataSet);
    bool CanAppendDataRec() const;

private:
    // What group and footer nodes carry and record nodes do not, kept apart so that the many
    // record nodes stay small.
    struct TGroupPartEh {
        // A group's level and key; a footer node's definition.
        TGridDataGroupLevelEh* Level = nullptr;
        TGridDataGroupFooterEh* Footer = nullptr;
        Variant KeyValue;
        QString DisplayValue;
        std::vector<Variant> FooterValue;
        // A footer's running values before finalizing, and its non-null values per item.
        std::vector<Variant> FooterAccum;
        std::vector<int> FooterFilled;
        // The sums of doubles behind the running sums and averages, exactly.
        std::vector<TExactSumEh> FooterExact;
        // After a re-sort, the rows of the records among the data items, in their order, until
        // the records are told them (TellItemPlaces).
        std::vector<int> ItemRows;
        // The footer nodes at the end of the children.
        int FooterItemCount = 0;
    };
    TGroupPartEh& Part()
    {
        if (!FPart)
            FPart = std::make_unique<TGroupPartEh>();
        return *FPart;
    }
    const Variant& GroupKey() const
    {
        static const Variant none;
        return FPart ? FPart->KeyValue : none;
    }
    // A node becoming a record keeps no level, footer or key.
    void ForgetGroupPart()
    {
        if (FPart) {
            FPart->Level = nullptr;
            FPart->Footer = nullptr;
            FPart->KeyValue = Variant();
        }
    }

    // The order keeps a node at two cache lines: the flag fills the base's tail padding, and
    // the fields a re-sort reads and writes of every record node (with the base's position
    // among the parent's items) come next.
    bool FRowHeightNeedUpdate = true;
    mutable int FDataSetRecordViewNo = -1;
    TGroupDataTreeNodeTypeEh FGroupDataTreeNodeType = dntDataSetRecordEh;
    int FRowHeight = 0;
    // The table's record a record node stands for, as last read; a re-ordered view finds its
    // node by it.
    TMemoryRecordEh* FRec = nullptr;
    mutable int FFlatIndex = -1;   // position in the flat list of build FFlatGeneration
    mutable uint32_t FFlatStamp = 0;   // the count of the list's shifts FFlatIndex follows
    int FFlatGeneration = 0;
    // The count of the tree's row shifts FDataSetRecordViewNo already follows.
    mutable uint32_t FRowStamp = 0;
    Variant FFullKey;
    // A record's values of the tree's aggregated columns, as it last added them to its footers.
    TKeptValuesEh FAggrSource;
    std::unique_ptr<TGroupPartEh> FPart;

    bool IsPlacedRecord() const { return FGroupDataTreeNodeType == dntDataSetRecordEh && Parent(); }
    // FFlatIndex with the list's shifts since it was set applied.
    int FlatIndexNow() const;
    // Applies the row shifts made since the node was last numbered.
    void SettleRow() const;
    // A row number right as of now.
    void SetRowNo(int Row);
    // A group a re-sort left waiting: its records take their places and rows from ItemRows.
    void TellItemPlaces() override;
    void SortDataItems(TSortOrderEh SortOrder);
    // Puts the data items in Order: the same nodes, each once.
    void SetDataItemsOrder(const std::vector<TGroupDataTreeNodeEh*>& Order);
    void VisibleChanged() override;
    // Deletes the record nodes among the children at once.
    void DropRecordChildren();

    friend class TGridGroupDataTreeEh;
};

class TGridGroupDataTreeEh : public TTreeListEh {
public:
    explicit TGridGroupDataTreeEh(TGridDataGroupsEh* AGridDataGroups);
    ~TGridGroupDataTreeEh() override;

    TGridDataGroupsEh* GridDataGroups() const { return FGridDataGroups; }
    TGroupDataTreeNodeEh* Root() const { return static_cast<TGroupDataTreeNodeEh*>(FRoot); }

    // ---- the flat list of visible rows ----
    int FlatVisibleCount() const { return int(FFlatVisibleList.size()); }
    TGroupDataTreeNodeEh* GetFlatVisibleItem(int Index) const { return FFlatVisibleList.at(size_t(Index)); }
    // The node type of a flat row, read without touching the node.
    TGroupDataTreeNodeTypeEh GetFlatVisibleType(int Index) const
    {
        return TGroupDataTreeNodeTypeEh(FFlatTypes.at(size_t(Index)));
    }
    // Indexed and iterated like a vector; a copy as one with ToVector().
    using TFlatListEh = TBlockListEh<TGroupDataTreeNodeEh*>;
    const TFlatListEh& FlatVisibleList() const { return FFlatVisibleList; }
    void RebuildFlatVisibleList();
    void UpdateAllDataRowHeights();

    // ---- update bracket (only counts) ----
    void BeginUpdate() { ++FUpateCount; }
    void EndUpdate() { --FUpateCount; }
    int UpdateCount() const { return FUpateCount; }

    // ---- keys ----
    // [key of level 1, ..., key of level n, row number] of the table's row.
    Variant GetKeyValueForViewRecNo(int ViewRecNo);
    // Among ParentNode's data items; InsertMode naAddChildEh with a result means "found".
    // Position: the result's place among the data items.
    TGroupDataTreeNodeEh* GetNodeToInsertForKey1(TGroupDataTreeNodeEh* ParentNode, const Variant& Key,
                                                 TNodeAttachModeEh& InsertMode, TSortOrderEh SortOrder,
                                                 int* Position = nullptr);

    // ---- building ----
    TGroupDataTreeNodeEh* AddRecordNodeForKey(const Variant& AKey, int RecViewNo);
    void RebuildDataTreeEx(IMemTableEh* AIntMemTable);
    void DeleteRecordNodes();
    // AfterBuild: right after a build, whose records all lie below the innermost level.
    void DeleteEmptyNodes(bool AfterBuild = false);
    // Deletes every group node at tree depth Level with everything below it.
    void DeleteRecordNodesUpToLevel(int Level);
    void ResortLevel(int LevelIndex, TSortOrderEh SortOrder);

    // ---- single-row changes (row numbers of the table's view) ----
    void RecordInserted(int RecNum);
    void RecordChanged(int RecordViewNo);
    void RecordDeleted(int RecNum);
    void UpdateRecordNodePosInTree(TGroupDataTreeNodeEh* Node);
    // Deletes a record node and the ancestors it leaves without data items.
    void DeleteRecordNode(TGroupDataTreeNodeEh* Node);

    // ---- footers ----
    void RebuildFooters();
    // A column gone: a footer plan that names it is dropped, and the next change counts the
    // footers anew.
    void ColumnGone(TAxisBarEh* Column);
    // True while footer values follow single-row changes without a pass over the table.
    bool FootersIncremental() const { return FFootersIncremental; }
    // A build whose kept values take at least this many bytes adds them to its footers through
    // an array in tree order; below it the records stay in the caches and are walked in place.
    static inline std::size_t KeptValuesArrayBytes = std::size_t(2) << 20;
    // The next change recomputes every footer value (definitions changed unseen).
    void FootersBecomeStale() { FFootersIncremental = false; }
    // False (and nothing done) when no footer is defined anywhere.
    bool RecalculateFootersValues();
    // Recomputes the node's cached height (group and footer rows ask the grid; records are
    // read instantly and ask the grid for the height of the record being read).
    void UpdateRowHeight(TGroupDataTreeNodeEh* Node);

    // ---- expanding ----
    void ExpandNodePathToView(TGroupDataTreeNodeEh* Node);
    void ExpandedChanged(TBaseTreeNodeEh* Node) override;

    // ---- search ----
    TGroupDataTreeNodeEh* GetNodeByRecordViewNo(int RecordViewNo);
    int IndexOfVisibleNode(TGroupDataTreeNodeEh* Node) const;
    int IndexOfVisibleRecordViewNo(int RecordViewNo);
    // The table rows of the records in the tree's order, those of collapsed groups too. With
    // Mark, *MarkPos becomes the number of records before Mark in that order (-1: not met).
    void RecordRowsInOrder(std::vector<int>& Rows, const TGroupDataTreeNodeEh* Mark = nullptr,
                           int* MarkPos = nullptr);
    TGroupDataTreeNodeEh* GetFirst() const { return Node(TTreeListEh::GetFirst()); }
    TGroupDataTreeNodeEh* GetNext(TBaseTreeNodeEh* ANode) const { return Node(TTreeListEh::GetNext(ANode)); }
    TGroupDataTreeNodeEh* GetPrevious(TBaseTreeNodeEh* ANode) const { return Node(TTreeListEh::GetPrevious(ANode)); }
    TGroupDataTreeNodeEh* GetFirstVisible() const { return Node(TTreeListEh::GetFirstVisible()); }
    TGroupDataTreeNodeEh* GetNextVisible(TBaseTreeNodeEh* ANode, bool ConsiderCollapsed) const
    {
        return Node(TTreeListEh::GetNextVisible(ANode, ConsiderCollapsed));
    }
    // The first group node at tree depth Level (1 for the outer level), in tree order.
    TGroupDataTreeNodeEh* GetFirstNodeAtLevel(int Level) const;
    TGroupDataTreeNodeEh* GetNextNodeAtLevel(TGroupDataTreeNodeEh* ANode, int Level) const;

    // The ordering of ResortLevel: group nodes by key, reversed for soDescEh.
    static int CompareNodes(TGroupDataTreeNodeEh* Node1, TGroupDataTreeNodeEh* Node2, TSortOrderEh SortOrder);

    // Hides the base's: also forgets the lists that point at nodes.
    void Clear();
    // A node was hidden: the flat list reads every node from then on.
    void NodeHidden() { ++FHiddenNodes; }
    // A node was shown or hidden: the flat list's rows are no longer known to be the tree's.
    void FlatShapeChanged() { FFlatShapeKept = false; }
    // Whether nodes left the tree (and may have been freed) since the last call: whoever
    // holds one looks for it among the shown rows before reading it.
    bool TakeNodesLeft() { return std::exchange(FNodesLeft, false); }

protected:
    void NodeAttachmentChanged(TBaseTreeNodeEh* Node, bool Detached, int OldIndex, TBaseTreeNodeEh* OldParent) override;

private:
    TGridDataGroupsEh* FGridDataGroups;
    // The per-row lists are blocked: a row coming or going moves one block of each, not
    // every row after it.
    TFlatListEh FFlatVisibleList;
    TBlockListEh<unsigned char, 4096> FFlatTypes;     // node type per flat row
    int FUpateCount = 0;
    int FFlatGeneration = 0;
    std::vector<int> FFlatByViewNo;                   // first flat index per row number
    bool FFlatByViewNoValid = false;
    TBlockListEh<TGroupDataTreeNodeEh*> FRecordIndex; // first record node per row number
    bool FRecordIndexValid = false;
    bool FRecordIndexExact = false;                   // every record in it, none twice
    // Nodes ever hidden: while there are none, a group's records enter the flat list as one
    // block, without reading each record node.
    int FHiddenNodes = 0;
    // True from a rebuild of the flat list until anything that changes which rows it holds:
    // a re-sort then copies each shown group's records into the list where they were.
    bool FFlatShapeKept = false;
    bool FNodesLeft = false;
    // Copies Group's records over the ones the flat list shows after its row; false when they
    // are not found there.
    bool RefreshFlatBlock(TGroupDataTreeNodeEh* Group);
    // One record coming or going changes one row of the flat list: while the list is known to
    // be the tree's and every record is shown in its group's block, that row is spliced in or
    // out instead of the list being built again.
    bool CanSpliceFlat() const
    {
        return FFlatShapeKept && FHiddenNodes == 0 && !FPlacesWaiting && FFlatShifts.size() < kMaxFlatShifts;
    }
    // The row of a placed record, -1 when it is none (a group above it collapsed).
    int FlatRowOfRecord(TGroupDataTreeNodeEh* Rec) const;
    // The highest node that holds nothing but Rec's path: Rec itself, or the outermost group
    // made for it (or left empty without it).
    TGroupDataTreeNodeEh* NewestAncestor(TGroupDataTreeNodeEh* Rec) const;
    // The flat row where the rows after Node and everything under it begin.
    int FlatRowAfter(TGroupDataTreeNodeEh* Node) const;
    // Whether Parent's item at Index is a row while Parent's are shown.
    bool IsFlatRow(const TGroupDataTreeNodeEh* Parent, int Index) const;
    // Puts the rows of Top (new, or not yet listed) and everything under it into the flat list.
    void SpliceSubtreeIn(TGroupDataTreeNodeEh* Top);
    // The rows from From on moved by Delta. Group and footer rows know their places in the list
    // (records take theirs from their group's): rather than every one after the change being
    // written, the shift is logged and a node applies the ones it missed when its place is
    // read. A list spliced that often is built again instead.
    struct RowShift {
        int From;
        int Delta;
    };
    void ShiftFlatRows(int From, int Delta);
    void ForgetFlatShifts();
    static constexpr size_t kMaxFlatShifts = 256;
    std::vector<RowShift> FFlatShifts;
    uint32_t FFlatShiftBase = 0;
    uint32_t FlatShiftCount() const { return FFlatShiftBase + uint32_t(FFlatShifts.size()); }
    // The grid follows a list spliced since generation Gen, or the list is rebuilt when something
    // else changed its shape meanwhile.
    void FinishSplice(int Gen);
    // UpdateRecordNodePosInTree splicing the record's row out and in (Spliced) when neither the
    // group it leaves nor the one it enters comes or goes.
    void MoveRecordNodeSplicing(TGroupDataTreeNodeEh* Node, bool& Spliced);
    // Puts a record node taken out of the tree back under Key, its row Row being read.
    void PlaceDetachedRecord(TGroupDataTreeNodeEh* Node, const Variant& Key, int Row);

    // Incremental footers: the columns whose values record nodes keep, and per footer
    // definition the slot of each column item (-1: no field, -2: reads no record).
    struct FooterPlan {
        TGridDataGroupFooterEh* Footer;
        std::vector<int> Slots;
    };
    std::vector<TAxisBarEh*> FAggrColumns;
    std::vector<FooterPlan> FFooterPlans;
    bool FFootersIncremental = false;
    bool CanKeepFootersIncremental() const;
    bool IncrementalNow() const;
    // Single: one record's change, after which a sum that is not exact is added up afresh.
    void AddToFooterNode(TGroupDataTreeNodeEh* F, const FooterPlan& Plan, TGroupDataTreeNodeEh* Rec, int Sign,
                         bool Single = false);
    // Whether the footers' exact sums were kept by the pass that made their values.
    bool FExactSums = false;
    void FinalizeFooterNode(TGroupDataTreeNodeEh* F);
    void PlanFooters();
    const FooterPlan* PlanOf(TGroupDataTreeNodeEh* FooterNode) const;
    // The record's values of the aggregated columns, read from the record being read.
    void ReadAggrSource(TGroupDataTreeNodeEh* Rec);
    // Adds the record's kept values to (Sign > 0) or takes them out of (Sign < 0) the footers of
    // From and every node above it; false when a footer has no plan.
    bool ApplyRecordToFooters(TGroupDataTreeNodeEh* Rec, TGroupDataTreeNodeEh* From, int Sign);
    // Recomputes the items marked for it from the kept values and finalizes the touched footers.
    void FinishTouchedFooters();
    // The lowest ancestor that keeps data items once the record is gone.
    TGroupDataTreeNodeEh* SurvivingAncestor(TGroupDataTreeNodeEh* Rec) const;
    std::vector<TGroupDataTreeNodeEh*> FTouchedFooters;
    std::vector<std::pair<TGroupDataTreeNodeEh*, int>> FFooterItemsToRecompute;

    // Groups by the exact text of their key, per parent node.
    struct TextIndex;
    std::unique_ptr<TextIndex> FGroupsByText;
    // The data item of Parent whose key is the text Key, nullptr when none is known that way;
    // any other key goes through the ordered search.
    TGroupDataTreeNodeEh* FindGroupByText(TGroupDataTreeNodeEh* Parent, const Variant& Key);
    void GroupAdded(TGroupDataTreeNodeEh* Parent, TGroupDataTreeNodeEh* Group);
    // A group left OldParent, perhaps to be freed with everything below it.
    void GroupLeft(TGroupDataTreeNodeEh* Group, TGroupDataTreeNodeEh* OldParent);
    void ForgetGroupsByText();

    IMemTableEh* IntMemTable() const;
    // The key of the record being read.
    Variant KeyOfReadRecord(int Row);
    // The same records with the same keys and footer values in a new order: record nodes take
    // their new rows and order, groups and footers stay. False (nothing changed) otherwise.
    bool ReorderRecordNodes(IMemTableEh* Table);
    // The fields whose stored values alone make the keys and the footers' values, into Fields;
    // false when any of them is computed or passes a hook, or the dataset is not browsing.
    // Calculated: footers' fields may be calculated fields too (Calculated is then set when
    // any is).
    bool StoredValueFields(std::vector<TField*>& Fields);
    bool StoredValueFields(std::vector<TField*>& Fields, bool& Calculated);
    // Every node holds what Table's records held at Version (0: nothing known), and the values
    // of its calculated fields at the table's CalculatedValuesVersion: a re-sort while the
    // versions and the fields stay need not read the records again.
    void NoteRecordsRead(IMemTableEh* Table, quint64 Version);
    // Whether the nodes still hold what Table's records hold.
    bool RecordsReadHold(IMemTableEh* Table, quint64 Version);
    quint64 FRecordsReadVersion = 0;
    quint64 FRecordsReadCalcVersion = 0;
    // The re-sort's record-to-node slots, kept from one re-sort to the next: fresh memory the
    // size of the table costs a page fault every 4 KB.
    std::vector<std::pair<const void*, uintptr_t>> FNodeByRecordSlots;
    std::vector<TField*> FRecordsReadFields;
    // Each row's record, node and group when the record nodes last took their rows in row
    // order (a build or a re-sort), valid while no node has come, gone or taken another
    // record: a re-sort then finds each row's node from the table's LastSortFrom, without
    // visiting the nodes.
    struct KeptRow {
        TMemoryRecordEh* Rec;
        TGroupDataTreeNodeEh* Node;
        TGroupDataTreeNodeEh* Group;
    };
    std::vector<KeptRow> FKeptRows;
    bool FKeptRowsValid = false;
    // A re-sort writes no record node: each group keeps its records' rows beside its items
    // and tells them when one is first asked (TGroupDataTreeNodeEh::TellItemPlaces). Work that
    // changes the tree or reads many records' places or rows tells every group first.
    bool FPlacesWaiting = false;
    void TellAllPlaces();
    // Where a re-sort puts a group's next record, by group (its slots are kept in the tree).
    struct GroupFill {
        const void* Group;
        TBaseTreeNodeEh** Items;
        int* Rows;
        int Next;
        unsigned Use;   // the re-sort that filled the slot
    };
    class GroupFills;
    std::vector<GroupFill> FGroupFills;
    unsigned FGroupFillUse = 0;
    // Storage for the next kept rows and the table's records, kept for the same reason as
    // the slots.
    std::vector<KeptRow> FNextKeptRows;
    std::vector<TMemoryRecordEh*> FTableRecs;
    // The rows' new order from the kept one: the kept rows and the record index follow it,
    // and Unchanged tells that the order is the kept one. False (nothing changed) when the
    // table's rows are not the kept records in an order it can tell.
    bool FollowKeptRows(IMemTableEh* Table, int Rows, bool& Unchanged);
    void AttachDataNode(TGroupDataTreeNodeEh* Node, TGroupDataTreeNodeEh* Parent, TGroupDataTreeNodeEh* Place,
                        TNodeAttachModeEh Mode);
    // While a build places its records, a new group goes last among its parent's data items
    // and is found by key in an ordered map of the parent's groups (put in its place among
    // thousands it would move every group after it, and renumber them): the parent is listed,
    // and its groups are put in order and renumbered once, by SortGrownParents, when the build
    // ends.
    bool FBuilding = false;
    // A build that takes the records straight from the table opens a row for instant reading
    // only when a new group's text is read through its column.
    struct ReadOnDemand;
    ReadOnDemand* FReadOnDemand = nullptr;
    std::vector<TGroupDataTreeNodeEh*> FGrownParents;
    struct BuildGroups;
    std::unique_ptr<BuildGroups> FBuildGroups;
    // The group of Parent whose key equals Key in Level's order, nullptr when there is none yet.
    TGroupDataTreeNodeEh* FindBuildGroup(TGroupDataTreeNodeEh* Parent, const Variant& Key, TGridDataGroupLevelEh* Level);
    void AddBuildGroup(TGroupDataTreeNodeEh* Parent, TGroupDataTreeNodeEh* Group, const Variant& Key);
    void SortGrownParents();
    // A group row stands for the record that first came into the group (its row Row): when
    // that record left (deleted, or Rec moved elsewhere), the groups from From up that no
    // longer hold it stand for their first record instead.
    void GroupsLostRecord(TGroupDataTreeNodeEh* From, int Row, TGroupDataTreeNodeEh* Rec);
    // Finds or makes the groups of AKey and attaches Rec as a record under the innermost one
    // (Group, when a build knows it already).
    void PlaceRecordNode(TGroupDataTreeNodeEh* Rec, const Variant& AKey, int RecViewNo, TGroupDataTreeNodeEh* Group = nullptr);
    void ShiftRowNumbers(int From, int Delta);
    // Rows inserted or deleted move the numbers of the rows after them: rather than every node
    // after the change being written, each shift is logged and a node applies the ones it has
    // not seen when its number is read. The log is applied to every node at once (through the
    // record index) when it grows long or something reads every node.
    std::vector<RowShift> FRowShifts;
    uint32_t FRowShiftBase = 0;    // the shift count at FRowShifts' first entry
    bool RowShiftsPending() const { return !FRowShifts.empty(); }
    uint32_t RowShiftCount() const { return FRowShiftBase + uint32_t(FRowShifts.size()); }
    void SettleAllRows();
    // The record index follows rows shifted from From on.
    void MoveRecordSlots(int From, int Delta);
    // Takes a record node out, with the ancestors it leaves without data items.
    void DetachRecordNode(TGroupDataTreeNodeEh* Node);
    bool HasFooters() const;
    // RecordsRead: every record node holds its values and height, read as it was placed.
    bool CalcFooterValues(bool AndRowHeights, bool RecordsRead = false);
    // CalcFooterValues' two ways: reading each record again, or (after a build that kept every
    // record's values) from the kept values alone; both list the groups in tree order.
    void AggregateRecords(bool AndRowHeights, bool Incremental, std::vector<TGroupDataTreeNodeEh*>& Groups);
    void AddKeptValuesToFooters(std::vector<TGroupDataTreeNodeEh*>& Groups);
    void RecalcValuesAndHeights();
    void InvalidateRecordIndex();
    // The record index follows a record placed with its row number (or invalidates itself).
    void RecordPlaced(TGroupDataTreeNodeEh* Rec);
    void DropFlatList();

    static TGroupDataTreeNodeEh* Node(TBaseTreeNodeEh* N) { return static_cast<TGroupDataTreeNodeEh*>(N); }
    friend class TGroupDataTreeNodeEh;
};

inline int TGroupDataTreeNodeEh::DataSetRecordViewNo() const
{
    SettlePlace();
    if (const auto* tree = static_cast<const TGridGroupDataTreeEh*>(Owner()); tree && tree->RowShiftsPending()) [[unlikely]]
        SettleRow();
    return FDataSetRecordViewNo;
}

// ============================================================================================
// The grouping settings
// ============================================================================================

class TGridDataGroupsEh : public TPersistent {
    DOV_PERSISTENT(TGridDataGroupsEh, TPersistent)
public:
    explicit TGridDataGroupsEh(TCustomDBAxisGridEh* AGrid = nullptr);
    ~TGridDataGroupsEh() override;
    // Makes the members that come from virtual factories (the level collection).
    void AfterConstruction() override;
    // Active, the levels and GroupPanelVisible.
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() const override;

    TCustomDBAxisGridEh* Grid() const { return FGrid; }
    // The grid's in-memory table, nullptr without one.
    IMemTableEh* IntMemTable() const;
    // The same table as a dataset.
    TDataSet* DataSet() const;

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    TColor Color() const;
    void SetColor(TColor Value);
    TFont* Font() const;
    void SetFont(TFont* Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    bool IsColorStored() const { return !FParentColor; }
    bool IsFontStored() const { return !FParentFont; }
    TGridDataGroupLevelsEh* GroupLevels() const { return FGroupLevels; }
    void SetGroupLevels(TGridDataGroupLevelsEh* Value);
    bool IsGroupLevelsStored() const;
    bool GroupPanelVisible() const { return FGroupPanelVisible; }
    void SetGroupPanelVisible(bool Value);
    bool DefaultStateExpanded() const { return FDefaultStateExpanded; }
    void SetDefaultStateExpanded(bool Value) { FDefaultStateExpanded = Value; }
    bool ShiftFolldataGroupRow() const { return FShiftFolldataGroupRow; }
    void SetShiftFolldataGroupRow(bool Value);
    TGridDataGroupFootersEh* Footers() const { return FFooters; }
    void SetFooters(TGridDataGroupFootersEh* Value);
    bool IsFootersStored() const;
    TGridDataGroupFootersDefValuesEh* FootersDefValues() const { return FFootersDefValues; }
    void SetFootersDefValues(TGridDataGroupFootersDefValuesEh* Value);
    TGridDataGroupRowDefValuesEh* GroupRowDefValues() const { return FGroupRowDefValues; }
    void SetGroupRowDefValues(TGridDataGroupRowDefValuesEh* Value);
    TGridGroupDataTreeEh* GroupDataTree() const { return FGroupDataTree; }
    bool ColumsLoaded() const { return FColumsLoaded; }
    const Variant& InsertingKeyValue() const { return FInsertingKeyValue; }
    void SetInsertingKeyValue(const Variant& Value) { FInsertingKeyValue = Value; }

    // The levels that have a column, in collection order, and their columns.
    int ActiveGroupLevelsCount() const { return int(FActiveGroupLevels.size()); }
    TGridDataGroupLevelEh* ActiveGroupLevels(int Index) const { return FActiveGroupLevels.at(size_t(Index)); }
    TAxisBarEh* ActiveGroupColumns(int Index) const { return FActiveGroupColumns.at(size_t(Index)); }
    // Runs after any change of the level collection.
    void CheckActiveGroupLevelsChanged();
    // Writes the elements of the inserting key into the level columns' fields.
    void SetDataSetkeyValue(const Variant& KeyValue);

    // ---- virtual operations ----
    virtual TGridDataGroupLevelsEh* CreateGroupLevels();
    virtual TColor GetGridColor() const;
    virtual TColor GetFooterParentColor() const;
    virtual TFont* GetFooterParentFont() const;
    virtual TFont* GetGridFont() const;
    virtual void ActiveChanged() {}
    virtual void ActiveGroupingStructChanged() {}
    virtual void AppearanceChanged();
    virtual void RebuildActiveGroupLevels();
    virtual void ResortGroupLevel(int LevelIndex, TSortOrderEh SortOrder);
    virtual bool IsGroupingWorks() const { return FActive; }
    virtual void FooterStructureChanged();
    virtual void FooterValuesChanged();
    virtual void ColumnsChanged();
    virtual void ColumnsLoaded();

    // ---- grid hooks (the data grid's grouping overrides them; here they do nothing) ----
    // Height of a group or footer row in pixels.
    virtual int GridGroupNodeRowHeight(TGroupDataTreeNodeEh* Node) { return 0; }
    // Height of the record that is being read instantly.
    virtual int GridDataRowHeight() { return 0; }
    // True, with the height, when every record's height is that one, whatever it holds: a
    // build then need not read each record for it.
    virtual bool GridDataRowHeightFixed(int& Height) { return false; }
    // The flat visible list was rebuilt: the grid recounts its rows and repaints.
    virtual void GridFlatListChanged() {}
    // Values shown in the rows changed, the rows themselves did not: a grid repaints them.
    virtual void GridRowValuesChanged() { GridFlatListChanged(); }
    // The height of the row at that flat index may have changed.
    virtual void GridRowHeightChanged(int FlatIndex) {}
    // The grid's layout (group panel, indents) changed; here: the grid's layout change.
    virtual void GridLayoutChanged();
    // Around a dataset move made for the grid: Begin answers whether it set the grid's
    // "no repositioning" flag; End clears it and selects the node of the current record.
    virtual bool BeginGridDataSetMove() { return false; }
    virtual void EndGridDataSetMove() {}
    // True when the application aggregates or finalizes footer values itself: such values
    // cannot be taken back row by row.
    virtual bool FooterValueHooksAssigned() const { return false; }
    // The application's footer hooks; true when the hook processed the value itself.
    virtual bool DataGroupFooterAggregateValue(TGridDataGroupFooterEh* GroupFooter,
                                               TGridDataGroupFooterColumnItemEh* FooterColumnItem,
                                               Variant& AValue, TGroupDataTreeNodeEh* Node)
    {
        return false;
    }
    virtual bool DataGroupFooterFinalizeValue(TGridDataGroupFooterEh* GroupFooter,
                                              TGridDataGroupFooterColumnItemEh* FooterColumnItem, Variant& AValue)
    {
        return false;
    }
    virtual bool DataGroupFooterToDisplayText(TGridDataGroupFooterEh* GroupFooter,
                                              TGridDataGroupFooterColumnItemEh* FooterColumnItem,
                                              Variant& AValue, QString& DisplayValue)
    {
        return false;
    }

protected:
    bool FActive = false;
    std::vector<TAxisBarEh*> FActiveGroupColumns;
    std::vector<TGridDataGroupLevelEh*> FActiveGroupLevels;
    TColor FColor = clWindow;
    TFont* FFont = nullptr;
    TCustomDBAxisGridEh* FGrid;
    TGridGroupDataTreeEh* FGroupDataTree = nullptr;
    TGridDataGroupLevelsEh* FGroupLevels = nullptr;
    bool FGroupPanelVisible = false;
    Variant FInsertingKeyValue;
    bool FParentColor = true;
    bool FParentFont = true;
    bool FDefaultStateExpanded = false;
    TGridDataGroupFootersEh* FFooters = nullptr;
    TGridDataGroupFootersDefValuesEh* FFootersDefValues = nullptr;
    TGridDataGroupRowDefValuesEh* FGroupRowDefValues = nullptr;
    bool FShiftFolldataGroupRow = true;
    bool FColumsLoaded = false;

private:
    mutable bool FFontChanging = false;
    void FontChanged(TObject* Sender);
    // Re-copies the grid's font into the own one while ParentFont is on and they differ.
    void SyncParentFont() const;
};
