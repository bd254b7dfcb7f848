// The grouping settings: the grouping object, its group-row defaults and the levels.
#include "DBGridEhGrouping.h"
#include "DBGridEhGrouping_Fonts.h"

#include "components/axisgrid/DBAxisGridsEh_Bars.h"
#include "components/axisgrid/DBAxisGridsEh_Collections.h"
#include "components/axisgrid/DBAxisGridsEh_Grid.h"
#include "components/memtable/MemTableEh.h"
#include "platform/db/DB.h"
#include "platform/rtl/Guards.h"

#include <algorithm>
#include <typeinfo>

// ---------------------------------------------------------------- TItemsInMakingEh

void TItemsInMakingEh::Removed(TCollectionItem* Item)
{
    // Erases every copy of the item, and an item that is not listed leaves the list as it is.
    // Notify calls this for any action other than cnAdded, and the level's destructor calls it
    // too.
    FItems.erase(std::remove(FItems.begin(), FItems.end(), Item), FItems.end());
}

// Removes only the first match. It returns true when the item was still waiting, so a level's
// AfterConstruction calls Changed(false) only if Notify(cnAdded) recorded it and nothing finished
// it since.
bool TItemsInMakingEh::Finished(TCollectionItem* Item)
{
    const auto it = std::find(FItems.begin(), FItems.end(), Item);
    if (it == FItems.end())
        return false;
    FItems.erase(it);
    return true;
}

// ---------------------------------------------------------------- TGridGroupLinePenEh

DOV_PUBLISHED(TGridGroupLinePenEh)
{
    // The Default values shown here are the ones the streaming compares against; Color defaults to
    // clDefault and Width to 1.
    P.Prop("Color", &TGridGroupLinePenEh::Color, &TGridGroupLinePenEh::SetColorProp).Default(clDefault);
    P.Prop("Width", &TGridGroupLinePenEh::Width, &TGridGroupLinePenEh::SetWidthProp).Default(1);
}

// The pen keeps its owner only so that Changed can reach the grouping object through it.
TGridGroupLinePenEh::TGridGroupLinePenEh(TGridDataGroupRowDefValuesEh* AOwner) : FOwner(AOwner) {}

// The fields are copied directly, not through the setters, so Changed fires exactly once even when
// both values were already equal. Any other source falls to the base Assign.
void TGridGroupLinePenEh::Assign(TPersistent* Source)
{
    if (auto* src = dynamic_cast<TGridGroupLinePenEh*>(Source)) {
        FColor = src->GetColor();
        FWidth = src->GetWidth();
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

TColor TGridGroupLinePenEh::GetColor() const { return FColor; }
int TGridGroupLinePenEh::GetWidth() const { return FWidth; }

// Equal values return early so that setting the current colour does not repaint the grid.
void TGridGroupLinePenEh::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    Changed();
}

void TGridGroupLinePenEh::SetWidth(int Value)
{
    if (Value == FWidth)
        return;
    FWidth = Value;
    Changed();
}

// A pen change repaints the grid through the grouping object. With no owner, or an owner not yet
// tied to a grouping object, it does nothing.
void TGridGroupLinePenEh::Changed()
{
    if (FOwner && FOwner->DataGroups())
        FOwner->DataGroups()->AppearanceChanged();
}

// ---------------------------------------------------------------- TGridDataGroupRowDefValuesEh

DOV_PUBLISHED(TGridDataGroupRowDefValuesEh)
{
    // BottomLine has no Default, so it is written out by the setter and getter pair alone; the
    // other three properties name their defaults.
    P.Prop("BottomLine", &TGridDataGroupRowDefValuesEh::BottomLine, &TGridDataGroupRowDefValuesEh::SetBottomLine);
    P.Prop("FooterInGroupRow", &TGridDataGroupRowDefValuesEh::FooterInGroupRow,
           &TGridDataGroupRowDefValuesEh::SetFooterInGroupRow)
        .Default(false);
    P.Prop("RowHeight", &TGridDataGroupRowDefValuesEh::RowHeight, &TGridDataGroupRowDefValuesEh::SetRowHeight).Default(0);
    P.Prop("RowLines", &TGridDataGroupRowDefValuesEh::RowLines, &TGridDataGroupRowDefValuesEh::SetRowLines).Default(0);
}

// The bottom-line pen is created with this object as its owner, and the destructor frees it.
TGridDataGroupRowDefValuesEh::TGridDataGroupRowDefValuesEh(TGridDataGroupsEh* ADataGroups)
    : FDataGroups(ADataGroups), FBottomLine(Create<TGridGroupLinePenEh>(this))
{
}

TGridDataGroupRowDefValuesEh::~TGridDataGroupRowDefValuesEh() { delete FBottomLine; }

// The three fields are copied directly. The pen's Assign repaints on its own. StructureChanged
// then runs once at the end rather than once per field.
void TGridDataGroupRowDefValuesEh::Assign(TPersistent* Source)
{
    if (auto* src = dynamic_cast<TGridDataGroupRowDefValuesEh*>(Source)) {
        FFooterInGroupRow = src->FFooterInGroupRow;
        FRowHeight = src->FRowHeight;
        FRowLines = src->FRowLines;
        FBottomLine->Assign(src->FBottomLine);
        StructureChanged();
        return;
    }
    TPersistent::Assign(Source);
}

void TGridDataGroupRowDefValuesEh::SetFooterInGroupRow(bool Value)
{
    if (Value == FFooterInGroupRow)
        return;
    FFooterInGroupRow = Value;
    StructureChanged();
}

void TGridDataGroupRowDefValuesEh::SetRowHeight(int Value)
{
    if (Value == FRowHeight)
        return;
    FRowHeight = Value;
    StructureChanged();
}

void TGridDataGroupRowDefValuesEh::SetRowLines(int Value)
{
    if (Value == FRowLines)
        return;
    FRowLines = Value;
    StructureChanged();
}

// The pen is copied into the owned one, so the object keeps owning its own pen and the caller
// keeps the one it passed.
void TGridDataGroupRowDefValuesEh::SetBottomLine(TGridGroupLinePenEh* Value) { FBottomLine->Assign(Value); }

// Any change to these defaults reaches the footers, because levels read row height, row lines and
// footer placement from here unless they store their own.
void TGridDataGroupRowDefValuesEh::StructureChanged()
{
    if (FDataGroups)
        FDataGroups->FooterStructureChanged();
}

// ---------------------------------------------------------------- TGridDataGroupsEh

DOV_PUBLISHED(TGridDataGroupsEh)
{
    // Color is stored only when IsColorStored says so; NoDefault keeps the streaming from
    // comparing it to a fixed value.
    P.Prop("Active", &TGridDataGroupsEh::Active, &TGridDataGroupsEh::SetActive).Default(false);
    P.Prop("Color", &TGridDataGroupsEh::Color, &TGridDataGroupsEh::SetColor).NoDefault().Stored(&TGridDataGroupsEh::IsColorStored);
    P.Prop("DefaultStateExpanded", &TGridDataGroupsEh::DefaultStateExpanded, &TGridDataGroupsEh::SetDefaultStateExpanded)
        .Default(false);
    P.Prop("Font", &TGridDataGroupsEh::Font, &TGridDataGroupsEh::SetFont).Stored(&TGridDataGroupsEh::IsFontStored);
    P.Prop("Footers", &TGridDataGroupsEh::Footers, &TGridDataGroupsEh::SetFooters).Stored(&TGridDataGroupsEh::IsFootersStored);
    P.Prop("FootersDefValues", &TGridDataGroupsEh::FootersDefValues, &TGridDataGroupsEh::SetFootersDefValues);
    P.Prop("GroupLevels", &TGridDataGroupsEh::GroupLevels, &TGridDataGroupsEh::SetGroupLevels)
        .Stored(&TGridDataGroupsEh::IsGroupLevelsStored);
    P.Prop("GroupPanelVisible", &TGridDataGroupsEh::GroupPanelVisible, &TGridDataGroupsEh::SetGroupPanelVisible)
        .Default(false);
    P.Prop("GroupRowDefValues", &TGridDataGroupsEh::GroupRowDefValues, &TGridDataGroupsEh::SetGroupRowDefValues);
    P.Prop("ParentColor", &TGridDataGroupsEh::ParentColor, &TGridDataGroupsEh::SetParentColor).Default(true);
    P.Prop("ParentFont", &TGridDataGroupsEh::ParentFont, &TGridDataGroupsEh::SetParentFont).Default(true);
    P.Prop("ShiftFolldataGroupRow", &TGridDataGroupsEh::ShiftFolldataGroupRow, &TGridDataGroupsEh::SetShiftFolldataGroupRow)
        .Default(true);
}

// Only the grid is stored here; the owned sub-objects are made in AfterConstruction.
TGridDataGroupsEh::TGridDataGroupsEh(TCustomDBAxisGridEh* AGrid) : FGrid(AGrid) {}

// The defaults objects are made before the levels, the tree and the footers. The grid font is
// copied before OnChange is hooked, so this first copy does not reach FontChanged and leaves the
// font marked as inherited.
void TGridDataGroupsEh::AfterConstruction()
{
    TPersistent::AfterConstruction();
    FFootersDefValues = Create<TGridDataGroupFootersDefValuesEh>(this);
    FGroupRowDefValues = Create<TGridDataGroupRowDefValuesEh>(this);
    FGroupLevels = CreateGroupLevels();
    FGroupDataTree = Create<TGridGroupDataTreeEh>(this);
    FFooters = Create<TGridDataGroupFootersEh>(this);
    FFont = new TFont();
    // With no grid, GetGridFont returns FFont itself.
    if (TFont* gridFont = GetGridFont())
        FFont->Assign(gridFont);
    FFont->OnChange = TNotifyEvent(this, &TGridDataGroupsEh::FontChanged);
}

// Each pointer is nulled right after its delete. CheckActiveGroupLevelsChanged returns early when
// the levels or the tree are null, so deleting the levels after the tree does not try to rebuild
// rows.
TGridDataGroupsEh::~TGridDataGroupsEh()
{
    // Nodes refer to levels and footers: they go first.
    if (FGroupDataTree)
        FGroupDataTree->Clear();
    delete FGroupDataTree;
    FGroupDataTree = nullptr;
    delete FFooters;
    FFooters = nullptr;
    delete FGroupLevels;
    FGroupLevels = nullptr;
    delete FGroupRowDefValues;
    delete FFootersDefValues;
    delete FFont;
}

// The grid is reported as the owner in the persistent owner chain.
TPersistent* TGridDataGroupsEh::GetOwner() const { return FGrid; }

// This is null when there is no grid.
IMemTableEh* TGridDataGroupsEh::IntMemTable() const { return FGrid ? FGrid->IntMemTable() : nullptr; }

// This is null when the grid's mem table is not a TDataSet.
TDataSet* TGridDataGroupsEh::DataSet() const { return dynamic_cast<TDataSet*>(IntMemTable()); }

// Assigning to itself returns at once. Parent colour and font are set through the setters, so the
// inherited flags come across too. SetFont fires OnChange, which normally clears FParentFont; the
// explicit SetParentFont(false) covers a font assign that changed nothing. Active is set last,
// once levels and footers are in place.
void TGridDataGroupsEh::Assign(TPersistent* Source)
{
    if (auto* src = dynamic_cast<TGridDataGroupsEh*>(Source)) {
        if (src == this)
            return;
        // The looks and defaults first: the levels and footers read them.
        if (src->FParentColor)
            SetParentColor(true);
        else
            SetColor(src->FColor);
        if (src->FParentFont) {
            SetParentFont(true);
        } else {
            SetFont(src->Font());
            SetParentFont(false);
        }
        SetDefaultStateExpanded(src->FDefaultStateExpanded);
        SetShiftFolldataGroupRow(src->FShiftFolldataGroupRow);
        SetGroupRowDefValues(src->FGroupRowDefValues);
        SetFootersDefValues(src->FFootersDefValues);
        SetFooters(src->FFooters);
        FGroupLevels->Assign(src->FGroupLevels);
        SetGroupPanelVisible(src->FGroupPanelVisible);
        SetActive(src->FActive);
        return;
    }
    TPersistent::Assign(Source);
}

// ActiveChanged runs only on a real change.
void TGridDataGroupsEh::SetActive(bool Value)
{
    if (Value == FActive)
        return;
    FActive = Value;
    ActiveChanged();
}

// With a parent colour this reads the grid's colour on each call, and FColor keeps its last own
// value.
TColor TGridDataGroupsEh::Color() const { return FParentColor ? GetGridColor() : FColor; }

// The early return applies only to an own colour. For example, with FParentColor true and FColor
// clRed, SetColor(clRed) still clears the parent flag and repaints.
void TGridDataGroupsEh::SetColor(TColor Value)
{
    if (!FParentColor && Value == FColor)
        return;
    FColor = Value;
    FParentColor = false;
    AppearanceChanged();
}

void TGridDataGroupsEh::SetParentColor(bool Value)
{
    if (Value == FParentColor)
        return;
    FParentColor = Value;
    AppearanceChanged();
}

// When the font is inherited, the grid font is copied into FFont, passing FFontChanging, the flag
// that FontChanged checks.
void TGridDataGroupsEh::SyncParentFont() const
{
    if (FParentFont)
        CopyParentFontEh(FFont, GetGridFont(), FFontChanging);
}

// An inherited font is refreshed from the grid on every read, so callers see the grid's current
// font.
TFont* TGridDataGroupsEh::Font() const
{
    SyncParentFont();
    return FFont;
}

// The value is copied into the owned font, and its OnChange then runs FontChanged, which makes the
// font the object's own.
void TGridDataGroupsEh::SetFont(TFont* Value) { FFont->Assign(Value); }

// Any font change outside a guarded copy marks the font as set by the user and repaints.
void TGridDataGroupsEh::FontChanged(TObject*)
{
    if (FFontChanging)
        return;
    FParentFont = false;
    AppearanceChanged();
}

// Turning inheritance on copies the grid font at once instead of waiting for the next Font() read.
void TGridDataGroupsEh::SetParentFont(bool Value)
{
    if (Value == FParentFont)
        return;
    FParentFont = Value;
    SyncParentFont();
    AppearanceChanged();
}

// The levels are copied into the owned collection; the passed collection stays with the caller.
void TGridDataGroupsEh::SetGroupLevels(TGridDataGroupLevelsEh* Value) { FGroupLevels->Assign(Value); }

// An empty level collection is not written out.
bool TGridDataGroupsEh::IsGroupLevelsStored() const { return FGroupLevels->Count() > 0; }

// The panel and the row shift change the layout, so these call LayoutChanged rather than only
// repainting.
void TGridDataGroupsEh::SetGroupPanelVisible(bool Value)
{
    if (Value == FGroupPanelVisible)
        return;
    FGroupPanelVisible = Value;
    GridLayoutChanged();
}

void TGridDataGroupsEh::SetShiftFolldataGroupRow(bool Value)
{
    if (Value == FShiftFolldataGroupRow)
        return;
    FShiftFolldataGroupRow = Value;
    GridLayoutChanged();
}

void TGridDataGroupsEh::SetFooters(TGridDataGroupFootersEh* Value) { FFooters->Assign(Value); }

// Empty footers are not written out.
bool TGridDataGroupsEh::IsFootersStored() const { return FFooters->Count() > 0; }

void TGridDataGroupsEh::SetFootersDefValues(TGridDataGroupFootersDefValuesEh* Value) { FFootersDefValues->Assign(Value); }

void TGridDataGroupsEh::SetGroupRowDefValues(TGridDataGroupRowDefValuesEh* Value) { FGroupRowDefValues->Assign(Value); }

// Creates the level collection, owned by this object, which AfterConstruction stores.
TGridDataGroupLevelsEh* TGridDataGroupsEh::CreateGroupLevels() { return Create<TGridDataGroupLevelsEh>(this); }

// With no grid, the own colour stands in for the grid's.
TColor TGridDataGroupsEh::GetGridColor() const { return FGrid ? FGrid->Color() : FColor; }

// Footers inherit straight from the grid, not from this object's own colour or font.
TColor TGridDataGroupsEh::GetFooterParentColor() const { return GetGridColor(); }

TFont* TGridDataGroupsEh::GetFooterParentFont() const { return GetGridFont(); }

TFont* TGridDataGroupsEh::GetGridFont() const { return FGrid ? FGrid->Font() : FFont; }

// Appearance changes only repaint, and do nothing when there is no grid.
void TGridDataGroupsEh::AppearanceChanged()
{
    if (FGrid)
        FGrid->Invalidate();
}

void TGridDataGroupsEh::GridLayoutChanged()
{
    if (FGrid)
        FGrid->LayoutChanged();
}

// A level counts as active only while it has a column, and the active levels keep collection
// order. The two vectors stay parallel: for levels A(column x), B(none), C(column y), the active
// levels are [A, C] and the columns [x, y].
void TGridDataGroupsEh::RebuildActiveGroupLevels()
{
    FActiveGroupLevels.clear();
    FActiveGroupColumns.clear();
    for (int i = 0; i < FGroupLevels->Count(); ++i) {
        TGridDataGroupLevelEh* level = FGroupLevels->Items(i);
        if (level->Column()) {
            FActiveGroupLevels.push_back(level);
            FActiveGroupColumns.push_back(level->Column());
        }
    }
}

// This waits while any level is still being made, and then compares the current levels with column
// against the stored active lists, position by position.
void TGridDataGroupsEh::CheckActiveGroupLevelsChanged()
{
    if (!FGroupLevels || !FGroupDataTree || FGroupLevels->InMaking.Any())
        return;
    // How many leading active levels stay as they are: their groups keep nodes and states.
    size_t unchanged = 0;
    // This counts every current level that has a column.
    size_t withColumn = 0;
    bool same = true;
    for (int i = 0; i < FGroupLevels->Count(); ++i) {
        TGridDataGroupLevelEh* level = FGroupLevels->Items(i);
        if (!level->Column())
            continue;
        if (same && withColumn < FActiveGroupLevels.size() && FActiveGroupLevels[withColumn] == level &&
            FActiveGroupColumns[withColumn] == level->Column())
            ++unchanged;
        else
            same = false;
        ++withColumn;
    }
    // Nothing changes only when every level with a column matches the stored prefix and the counts
    // agree. For example, with [A/x, C/y] stored, moving C to column z gives unchanged 1 and
    // withColumn 2, so the rows are rebuilt with DeleteRecordNodesUpToLevel(2).
    if (same && unchanged == FActiveGroupLevels.size() && withColumn == unchanged)
        return;

    // The active lists first, then the rows, and the grid redraws only when both are current:
    // the levels the lists held and the rows point at may be freed already.
    {
        // Table controls and tree updates are held while the lists and rows change. Finally
        // releases them in reverse order even if a step throws.
        IMemTableEh* table = IntMemTable();
        FGroupDataTree->BeginUpdate();
        if (table)
            table->MTDisableControls();
        auto done = Finally([&] {
            if (table)
                table->MTEnableControls(true);
            FGroupDataTree->EndUpdate();
        });
        RebuildActiveGroupLevels();
        FGroupDataTree->DeleteRecordNodesUpToLevel(int(unchanged) + 1);
    }
    // The grouping structure is reported only after the update scope has closed, and only while
    // grouping is active.
    if (FActive)
        ActiveGroupingStructChanged();
}

void TGridDataGroupsEh::ResortGroupLevel(int LevelIndex, TSortOrderEh SortOrder)
{
    // LevelIndex is an active-level index, not a collection index.
    FGroupDataTree->ResortLevel(LevelIndex, SortOrder);
}

// This recalculates footer values only while grouping works; otherwise the tree is just marked
// stale.
void TGridDataGroupsEh::FooterStructureChanged()
{
    // Footer nodes point at their definitions: a tree that holds nodes follows at once.
    if (IsGroupingWorks() || FGroupDataTree->Root()->GetCount() > 0)
        FGroupDataTree->RebuildFooters();
    else
        FGroupDataTree->FootersBecomeStale();
}

void TGridDataGroupsEh::FooterValuesChanged()
{
    if (IsGroupingWorks())
        FGroupDataTree->RecalculateFootersValues();
    else
        FGroupDataTree->FootersBecomeStale();
}

namespace {
// The grouping's footers and every level's own footers.
template <typename F>
void ForEachFooter(TGridDataGroupsEh* Groups, F&& Step)
{
    // The grouping's footers are visited first, then each level's own footers in collection order.
    // A level that uses its parent's footers still has its own ones visited.
    auto walk = [&](TGridDataGroupFootersEh* footers) {
        for (int i = 0; i < footers->Count(); ++i)
            Step(footers->Items(i));
    };
    walk(Groups->Footers());
    for (int i = 0; i < Groups->GroupLevels()->Count(); ++i)
        walk(Groups->GroupLevels()->Items(i)->Footers());
}
}

// Leaves when grouping is off, when there is no grid, or while a loading grid has not yet reported
// its columns.
void TGridDataGroupsEh::ColumnsChanged()
{
    // A grid built by code is never loaded: its columns count as loaded whenever it is not
    // reading a form, or its footer items would stay behind moved columns.
    if (!FActive || !FGrid || (!FColumsLoaded && FGrid->ComponentState().Contains(csLoading)))
        return;
    bool changed = false;
    // Putting `|| changed` second makes SyncColumnItems run for every footer, even after an
    // earlier one already reported a change.
    ForEachFooter(this, [&](TGridDataGroupFooterEh* footer) { changed = footer->SyncColumnItems(FGrid->AxisBars()) || changed; });
    if (changed)
        FGroupDataTree->RebuildFooters();
}

// The flag is set even with no grid, so a later ColumnsChanged is no longer blocked by loading.
void TGridDataGroupsEh::ColumnsLoaded()
{
    FColumsLoaded = true;
    if (!FGrid)
        return;
    // Footer items are tied to columns by position up to the shorter count. With 5 items and 3
    // columns, items 0 to 2 get a column and a field name, and items 3 and 4 stay as they were.
    TGridAxisBarsEh* columns = FGrid->AxisBars();
    ForEachFooter(this, [&](TGridDataGroupFooterEh* footer) {
        TGridDataGroupFooterColumnItemsEh* items = footer->ColumnItems();
        const int n = std::min(items->Count(), columns->Count());
        for (int i = 0; i < n; ++i) {
            auto* column = static_cast<TAxisBarEh*>(columns->Items(i));
            items->Items(i)->SetColumn(column);
            items->Items(i)->SetFieldName(column->FieldName());
        }
    });
}

// A value that is not an array is ignored. Element i, counted from the low bound, goes to the
// field of active column i. For bounds 1..2 and three active columns, column 0 gets element 1,
// column 1 gets element 2, and column 2 is skipped because 2 > 1. Columns with no field are
// skipped too.
void TGridDataGroupsEh::SetDataSetkeyValue(const Variant& KeyValue)
{
    if (!KeyValue.IsArray())
        return;
    for (size_t i = 0; i < FActiveGroupColumns.size(); ++i) {
        TField* field = FActiveGroupColumns[i]->Field();
        if (field && int(i) <= KeyValue.ArrayHighBound() - KeyValue.ArrayLowBound())
            field->SetValue(KeyValue.GetElement(KeyValue.ArrayLowBound() + int(i)));
    }
}

// ---------------------------------------------------------------- TGridDataGroupLevelsEh

DOV_PUBLISHED(TGridDataGroupLevelsEh) {}

// The item class is passed to TCollection, which makes the items.
TGridDataGroupLevelsEh::TGridDataGroupLevelsEh(TGridDataGroupsEh* ADataGroups, const TClassInfo& ItemClass)
    : TCollection(ItemClass), FDataGroups(ADataGroups)
{
}

TCustomDBAxisGridEh* TGridDataGroupLevelsEh::Grid() const { return FDataGroups ? FDataGroups->Grid() : nullptr; }

TPersistent* TGridDataGroupLevelsEh::GetOwner() const { return FDataGroups; }

// Only an active level is resorted, and it is addressed by its active index. Levels without a
// column are ignored.
void TGridDataGroupLevelsEh::LevelSortOrderChanged(TGridDataGroupLevelEh* Level)
{
    if (!FDataGroups)
        return;
    const int idx = Level->ActiveIndex();
    if (idx >= 0)
        FDataGroups->ResortGroupLevel(idx, Level->SortOrder());
}

// The changed item is not looked at, so every change rechecks all levels. Nothing is checked while
// any level is still being made.
void TGridDataGroupLevelsEh::Update(TCollectionItem*)
{
    if (InMaking.Any())
        return;
    if (FDataGroups)
        FDataGroups->CheckActiveGroupLevelsChanged();
}

// An added item counts as in making until its AfterConstruction finishes it. Every other action
// takes it out of the list.
void TGridDataGroupLevelsEh::Notify(TCollectionItem* Item, TCollectionNotification Action)
{
    if (Action == cnAdded)
        InMaking.Added(Item);
    else
        InMaking.Removed(Item);
}

// ---------------------------------------------------------------- TGridDataGroupLevelEh

DOV_PUBLISHED(TGridDataGroupLevelEh)
{
    P.Prop("SortOrder", &TGridDataGroupLevelEh::SortOrder, &TGridDataGroupLevelEh::SetSortOrder).Default(soAscEh);
}

// The font and footers are made in AfterConstruction, not here.
TGridDataGroupLevelEh::TGridDataGroupLevelEh(TCollection* Collection) : TCollectionItem(Collection) {}

// The font is copied from the grouping object before OnChange is hooked, so it stays inherited.
// Changed(false) runs only after the font and footers exist, so Update first sees the level
// complete.
void TGridDataGroupLevelEh::AfterConstruction()
{
    TCollectionItem::AfterConstruction();
    FFont = new TFont();
    if (TGridDataGroupsEh* groups = DataGroups())
        FFont->Assign(groups->Font());
    FFont->OnChange = TNotifyEvent(this, &TGridDataGroupLevelEh::FontChanged);
    FFooters = Create<TGridDataGroupFootersEh>(this);
    if (auto* levels = GridDataGroupLevels(); levels && levels->InMaking.Finished(this))
        Changed(false);
}

// A level destroyed before it was finished is taken out of InMaking; otherwise InMaking.Any()
// would keep Update from ever checking the levels again.
TGridDataGroupLevelEh::~TGridDataGroupLevelEh()
{
    if (auto* levels = GridDataGroupLevels())
        levels->InMaking.Removed(this);
    delete FFooters;
    delete FFont;
}

TGridDataGroupLevelsEh* TGridDataGroupLevelEh::GridDataGroupLevels() const
{
    // This is null when the level is in no collection or in a collection of another kind.
    return dynamic_cast<TGridDataGroupLevelsEh*>(Collection());
}

TGridDataGroupsEh* TGridDataGroupLevelEh::DataGroups() const
{
    TGridDataGroupLevelsEh* levels = GridDataGroupLevels();
    return levels ? levels->DataGroups() : nullptr;
}

// The font is copied under FFontChanging, so FontChanged does not clear the parent flag, and then
// FParentFont is copied. The column is set directly, and a single Changed(false) lets the
// collection recheck the active levels.
void TGridDataGroupLevelEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TGridDataGroupLevelEh*>(Source);
    if (!src) {
        TCollectionItem::Assign(Source);
        return;
    }
    FColor = src->FColor;
    FParentColor = src->FParentColor;
    {
        FFontChanging = true;
        auto back = Finally([&] { FFontChanging = false; });
        FFont->Assign(src->FFont);
    }
    FParentFont = src->FParentFont;
    FSortOrder = src->FSortOrder;
    FRowHeight = src->FRowHeight;
    FRowHeightStored = src->FRowHeightStored;
    FRowLines = src->FRowLines;
    FRowLinesStored = src->FRowLinesStored;
    FFooterInGroupRow = src->FFooterInGroupRow;
    FFooterInGroupRowStored = src->FFooterInGroupRowStored;
    FParentFooters = src->FParentFooters;
    FFooters->Assign(src->FFooters);
    OnGetKeyValue = src->OnGetKeyValue;
    OnGetTitleText = src->OnGetTitleText;
    FColumn = src->FColumn;
    Changed(false);
}

// Changed(false) drives the collection's Update, which rebuilds the active lists when the column
// set differs.
void TGridDataGroupLevelEh::SetColumn(TAxisBarEh* Value)
{
    if (Value == FColumn)
        return;
    FColumn = Value;
    Changed(false);
}

// An inherited colour falls back to FColor when the level has no grouping object.
TColor TGridDataGroupLevelEh::Color() const
{
    if (FParentColor)
        if (TGridDataGroupsEh* groups = DataGroups())
            return groups->Color();
    return FColor;
}

// As in the grouping object, setting the same colour on an inherited level still makes it the
// level's own.
void TGridDataGroupLevelEh::SetColor(TColor Value)
{
    if (!FParentColor && Value == FColor)
        return;
    FColor = Value;
    FParentColor = false;
    AppearanceChanged();
}

void TGridDataGroupLevelEh::SetParentColor(bool Value)
{
    if (Value == FParentColor)
        return;
    FParentColor = Value;
    AppearanceChanged();
}

// An inherited font is refreshed from the grouping object's font, itself possibly the grid's, on
// each read.
TFont* TGridDataGroupLevelEh::Font() const
{
    if (FParentFont)
        if (TGridDataGroupsEh* groups = DataGroups())
            CopyParentFontEh(FFont, groups->Font(), FFontChanging);
    return FFont;
}

void TGridDataGroupLevelEh::SetFont(TFont* Value) { FFont->Assign(Value); }

void TGridDataGroupLevelEh::FontChanged(TObject*)
{
    if (FFontChanging)
        return;
    FParentFont = false;
    AppearanceChanged();
}

void TGridDataGroupLevelEh::SetParentFont(bool Value)
{
    if (Value == FParentFont)
        return;
    FParentFont = Value;
    AppearanceChanged();
}

// A sort change only resorts this level's groups, through the collection; no structure change is
// sent.
void TGridDataGroupLevelEh::SetSortOrder(TSortOrderEh Value)
{
    if (Value == FSortOrder)
        return;
    FSortOrder = Value;
    if (TGridDataGroupLevelsEh* levels = GridDataGroupLevels())
        levels->LevelSortOrderChanged(this);
}

// An unstored height reads the group-row defaults; a level with no grouping object returns its own
// FRowHeight.
int TGridDataGroupLevelEh::RowHeight() const
{
    if (!FRowHeightStored)
        if (TGridDataGroupsEh* groups = DataGroups())
            return groups->GroupRowDefValues()->RowHeight();
    return FRowHeight;
}

// Setting a value always marks it as stored. With an inherited 0, SetRowHeight(0) still stores 0
// and notifies.
void TGridDataGroupLevelEh::SetRowHeight(int Value)
{
    if (FRowHeightStored && Value == FRowHeight)
        return;
    FRowHeight = Value;
    FRowHeightStored = true;
    StructureChanged();
}

// Turning storing on freezes the current effective value first. With a default of 20 and an own
// value of 0, FRowHeight becomes 20. Turning it off keeps FRowHeight but makes the getter read the
// default again.
void TGridDataGroupLevelEh::SetRowHeightStored(bool Value)
{
    if (Value == FRowHeightStored)
        return;
    if (Value)
        FRowHeight = RowHeight();
    FRowHeightStored = Value;
    StructureChanged();
}

// This follows the same stored-or-default rule as RowHeight.
int TGridDataGroupLevelEh::RowLines() const
{
    if (!FRowLinesStored)
        if (TGridDataGroupsEh* groups = DataGroups())
            return groups->GroupRowDefValues()->RowLines();
    return FRowLines;
}

void TGridDataGroupLevelEh::SetRowLines(int Value)
{
    if (FRowLinesStored && Value == FRowLines)
        return;
    FRowLines = Value;
    FRowLinesStored = true;
    StructureChanged();
}

// As with row height, turning storing on keeps the inherited line count.
void TGridDataGroupLevelEh::SetRowLinesStored(bool Value)
{
    if (Value == FRowLinesStored)
        return;
    if (Value)
        FRowLines = RowLines();
    FRowLinesStored = Value;
    StructureChanged();
}

// An unstored flag reads the group-row defaults.
bool TGridDataGroupLevelEh::FooterInGroupRow() const
{
    if (!FFooterInGroupRowStored)
        if (TGridDataGroupsEh* groups = DataGroups())
            return groups->GroupRowDefValues()->FooterInGroupRow();
    return FFooterInGroupRow;
}

void TGridDataGroupLevelEh::SetFooterInGroupRow(bool Value)
{
    if (FFooterInGroupRowStored && Value == FFooterInGroupRow)
        return;
    FFooterInGroupRow = Value;
    FFooterInGroupRowStored = true;
    StructureChanged();
}

// Turning storing on captures the effective flag before switching.
void TGridDataGroupLevelEh::SetFooterInGroupRowStored(bool Value)
{
    if (Value == FFooterInGroupRowStored)
        return;
    if (Value)
        FFooterInGroupRow = FooterInGroupRow();
    FFooterInGroupRowStored = Value;
    StructureChanged();
}

// Level row settings reach the footers through the grouping object, because footer layout reads
// them.
void TGridDataGroupLevelEh::StructureChanged()
{
    if (TGridDataGroupsEh* groups = DataGroups())
        groups->FooterStructureChanged();
}

void TGridDataGroupLevelEh::SetFooters(TGridDataGroupFootersEh* Value) { FFooters->Assign(Value); }

// This switches which collection UsedFooters returns, so the footer structure is rebuilt.
void TGridDataGroupLevelEh::SetParentFooters(bool Value)
{
    if (Value == FParentFooters)
        return;
    FParentFooters = Value;
    StructureChanged();
}

// Footers take the grid colour through the grouping object, not this level's colour. Only a level
// with no grouping object uses its own.
TColor TGridDataGroupLevelEh::GetFooterParentColor() const
{
    TGridDataGroupsEh* groups = DataGroups();
    return groups ? groups->GetFooterParentColor() : Color();
}

TFont* TGridDataGroupLevelEh::GetFooterParentFont() const
{
    TGridDataGroupsEh* groups = DataGroups();
    return groups ? groups->GetFooterParentFont() : Font();
}

void TGridDataGroupLevelEh::AppearanceChanged()
{
    if (TGridDataGroupsEh* groups = DataGroups())
        if (groups->Grid())
            groups->Grid()->Invalidate();
}

// Returns an empty text.
QString TGridDataGroupLevelEh::GetGroupRowText(TGroupDataTreeNodeEh*) { return QString(); }

// A key is read only from a column whose field belongs to an active dataset; otherwise the result
// is an empty Variant.
Variant TGridDataGroupLevelEh::GetKeyValue()
{
    if (FColumn)
        if (TField* field = FColumn->Field(); field && field->DataSet() && field->DataSet()->Active())
            return field->AsVariant();
    return Variant();
}

TField* TGridDataGroupLevelEh::StoredKeyField()
{
    // A class of its own may make its key some other way.
    if (typeid(*this) != typeid(TGridDataGroupLevelEh))
        return nullptr;
    return StoredFieldOfColumn();
}

TField* TGridDataGroupLevelEh::StoredFieldOfColumn() const
{
    TField* field = FColumn ? FColumn->Field() : nullptr;
    // A field of any kind other than fkData gives null.
    return field && field->FieldKind() == fkData ? field : nullptr;
}

QString TGridDataGroupLevelEh::GetKeyValueAsText(TGroupDataTreeNodeEh* GroupDataTreeNode)
{
    // A null node gives an empty text.
    return GroupDataTreeNode ? VarToStr(GroupDataTreeNode->KeyValue()) : QString();
}

void TGridDataGroupLevelEh::CollapseNodes() { ExtractNodes(false); }

void TGridDataGroupLevelEh::ExpandNodes() { ExtractNodes(true); }

// Levels without an active index do nothing. Tree levels are one above active indexes, so active
// level 0 walks tree level 1. The flat visible list is rebuilt only after EndUpdate.
void TGridDataGroupLevelEh::ExtractNodes(bool Expand)
{
    TGridDataGroupsEh* groups = DataGroups();
    const int idx = ActiveIndex();
    if (!groups || idx < 0)
        return;
    TGridGroupDataTreeEh* tree = groups->GroupDataTree();
    {
        tree->BeginUpdate();
        auto done = Finally([&] { tree->EndUpdate(); });
        for (TGroupDataTreeNodeEh* n = tree->GetFirstNodeAtLevel(idx + 1); n; n = tree->GetNextNodeAtLevel(n, idx + 1))
            n->SetExpanded(Expand);
    }
    tree->RebuildFlatVisibleList();
}

// Inherited footers come from the grouping object; a level with no grouping object falls back to
// its own.
TGridDataGroupFootersEh* TGridDataGroupLevelEh::UsedFooters() const
{
    if (FParentFooters)
        if (TGridDataGroupsEh* groups = DataGroups())
            return groups->Footers();
    return FFooters;
}

// Index is not range-checked here.
TGridDataGroupFooterEh* TGridDataGroupLevelEh::GetVisibleFooter(int Index) const { return UsedFooters()->Items(Index); }

int TGridDataGroupLevelEh::VisibleFootersCount() const { return UsedFooters()->Count(); }

// This is a linear search of the active levels. The result is -1 when the level has no grouping
// object or is not active, for example because it has no column.
int TGridDataGroupLevelEh::ActiveIndex() const
{
    TGridDataGroupsEh* groups = DataGroups();
    if (!groups)
        return -1;
    for (int i = 0; i < groups->ActiveGroupLevelsCount(); ++i)
        if (groups->ActiveGroupLevels(i) == this)
            return i;
    return -1;
}
