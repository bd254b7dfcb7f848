// Group footer definitions: footers, their column items and defaults; aggregation of one
// record into a footer value and the text of a value.
#include "DBGridEhGrouping.h"
#include "DBGridEhGrouping_Fonts.h"

#include "components/axisgrid/DBAxisGridsEh_Bars.h"
#include "components/axisgrid/DBAxisGridsEh_Collections.h"
#include "components/axisgrid/DBAxisGridsEh_Grid.h"
#include "components/foundation/core/ToolCtrlsEh_Core.h"
#include "platform/db/DB.h"
#include "platform/rtl/Guards.h"

#include <cmath>

// ---------------------------------------------------------------- TGridDataGroupFootersDefValuesEh

DOV_PUBLISHED(TGridDataGroupFootersDefValuesEh)
{
    // These are the fallbacks for footers that store neither their own RunTimeCustomizable nor
    // their own ShowFunctionName: TGridDataGroupFooterEh::DefaultRunTimeCustomizable and
    // ShowFunctionName read them through FootersDefValues.
    P.Prop("RunTimeCustomizable", &TGridDataGroupFootersDefValuesEh::RunTimeCustomizable,
           &TGridDataGroupFootersDefValuesEh::SetRunTimeCustomizable)
        .Default(false);
    P.Prop("ShowFunctionName", &TGridDataGroupFootersDefValuesEh::ShowFunctionName,
           &TGridDataGroupFootersDefValuesEh::SetShowFunctionName)
        .Default(false);
}

// ADataGroups may be null; SetShowFunctionName checks it before notifying.
TGridDataGroupFootersDefValuesEh::TGridDataGroupFootersDefValuesEh(TGridDataGroupsEh* ADataGroups) : FDataGroups(ADataGroups) {}

// RunTimeCustomizable is copied without notice, while ShowFunctionName goes through its setter, so
// the groups hear FooterValuesChanged only when the flag really differs. Any other source is left
// to TPersistent::Assign.
void TGridDataGroupFootersDefValuesEh::Assign(TPersistent* Source)
{
    if (auto* src = dynamic_cast<TGridDataGroupFootersDefValuesEh*>(Source)) {
        FRunTimeCustomizable = src->FRunTimeCustomizable;
        SetShowFunctionName(src->FShowFunctionName);
        return;
    }
    TPersistent::Assign(Source);
}

// Every footer that does not store its own flag shows function names by this value, so a change
// re-runs the footer values through the groups.
void TGridDataGroupFootersDefValuesEh::SetShowFunctionName(bool Value)
{
    if (Value == FShowFunctionName)
        return;
    FShowFunctionName = Value;
    if (FDataGroups)
        FDataGroups->FooterValuesChanged();
}

// ---------------------------------------------------------------- TGridDataGroupFooterColumnItemEh

DOV_PUBLISHED(TGridDataGroupFooterColumnItemEh)
{
    using C = TGridDataGroupFooterColumnItemEh;
    // Inherited settings come in pairs: RunTimeCustomizable and ShowFunctionName are stored only
    // when their ...Stored flag is true, so a reload tells a value of the item's own from one it
    // took from its footer.
    P.Prop("Alignment", &C::Alignment, &C::SetAlignment).Default(taRightJustify);
    P.Prop("Color", &C::Color, &C::SetColor).NoDefault().Stored(&C::IsColorStored);
    P.Prop("DisplayFormat", &C::DisplayFormat, &C::SetDisplayFormat);
    P.Prop("Font", &C::Font, &C::SetFont).Stored(&C::IsFontStored);
    P.Prop("ParentColor", &C::ParentColor, &C::SetParentColor).Default(true);
    P.Prop("ParentFont", &C::ParentFont, &C::SetParentFont).Default(true);
    P.Prop("RunTimeCustomizable", &C::RunTimeCustomizable, &C::SetRunTimeCustomizable)
        .NoDefault()
        .Stored(&C::RunTimeCustomizableStored);
    P.Prop("RunTimeCustomizableStored", &C::RunTimeCustomizableStored, &C::SetRunTimeCustomizableStored).Default(false);
    P.Prop("ShowFunctionName", &C::ShowFunctionName, &C::SetShowFunctionName).NoDefault().Stored(&C::IsShowFunctionNameStored);
    P.Prop("ShowFunctionNameStored", &C::ShowFunctionNameStored, &C::SetShowFunctionNameStored).Default(false);
    P.Prop("ValueType", &C::ValueType, &C::SetValueType).Default(gfvNonEh);
}

TGridDataGroupFooterColumnItemEh::TGridDataGroupFooterColumnItemEh(TCollection* Collection) : TCollectionItem(Collection) {}

// The font is made after the base construction and first takes the footer's font. OnChange is
// attached only after that copy, so the copy cannot reach FontChanged and turn ParentFont off.
// Notify recorded the item in InMaking when it was added; Changed is raised here only when
// InMaking.Finished reports this item done.
void TGridDataGroupFooterColumnItemEh::AfterConstruction()
{
    TCollectionItem::AfterConstruction();
    FFont = new TFont();
    if (TGridDataGroupFooterEh* footer = Footer())
        FFont->Assign(footer->Font());
    FFont->OnChange = TNotifyEvent(this, &TGridDataGroupFooterColumnItemEh::FontChanged);
    if (auto* items = dynamic_cast<TGridDataGroupFooterColumnItemsEh*>(Collection()); items && items->InMaking.Finished(this))
        Changed(false);
}

// Taking the item out of InMaking matters because the collection's Update stays silent while
// InMaking.Any() holds.
TGridDataGroupFooterColumnItemEh::~TGridDataGroupFooterColumnItemEh()
{
    if (auto* items = dynamic_cast<TGridDataGroupFooterColumnItemsEh*>(Collection()))
        items->InMaking.Removed(this);
    delete FFont;
}

// Null when the item sits in no column-items collection; every setter's notification then stops
// here.
TGridDataGroupFooterEh* TGridDataGroupFooterColumnItemEh::Footer() const
{
    auto* items = dynamic_cast<TGridDataGroupFooterColumnItemsEh*>(Collection());
    return items ? items->Footer() : nullptr;
}

TGridDataGroupsEh* TGridDataGroupFooterColumnItemEh::DataGroups() const
{
    TGridDataGroupFooterEh* footer = Footer();
    return footer ? footer->DataGroups() : nullptr;
}

// Null when the item has no column.
TField* TGridDataGroupFooterColumnItemEh::Field() const { return FColumn ? FColumn->Field() : nullptr; }

// FFontChanging is held while the font is copied so FontChanged neither resets ParentFont nor
// raises AppearanceChanged; Finally clears it even if Assign throws. All fields are copied first
// and ValuesChanged is raised once at the end. FColumn is not copied, so each item keeps its own
// column.
void TGridDataGroupFooterColumnItemEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TGridDataGroupFooterColumnItemEh*>(Source);
    if (!src) {
        TCollectionItem::Assign(Source);
        return;
    }
    FAlignment = src->FAlignment;
    FColor = src->FColor;
    FDisplayFormat = src->FDisplayFormat;
    {
        FFontChanging = true;
        auto back = Finally([&] { FFontChanging = false; });
        FFont->Assign(src->FFont);
    }
    FParentColor = src->FParentColor;
    FParentFont = src->FParentFont;
    FValueType = src->FValueType;
    FShowFunctionName = src->FShowFunctionName;
    FShowFunctionNameStored = src->FShowFunctionNameStored;
    FRunTimeCustomizable = src->FRunTimeCustomizable;
    FRunTimeCustomizableStored = src->FRunTimeCustomizableStored;
    ValuesChanged();
}

// Alignment only changes how values are drawn, so no values are recomputed.
void TGridDataGroupFooterColumnItemEh::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    AppearanceChanged();
}

// With ParentColor the footer's ItemsParentColor wins; FColor is used when ParentColor is off or
// the item has no footer.
TColor TGridDataGroupFooterColumnItemEh::Color() const
{
    if (FParentColor)
        if (TGridDataGroupFooterEh* footer = Footer())
            return footer->ItemsParentColor();
    return FColor;
}

// Setting a color always unparents: with ParentColor on and FColor clRed, SetColor(clRed) still
// passes the early return and turns ParentColor off.
void TGridDataGroupFooterColumnItemEh::SetColor(TColor Value)
{
    if (!FParentColor && Value == FColor)
        return;
    FColor = Value;
    FParentColor = false;
    AppearanceChanged();
}

// With ParentFont on and a footer present, the footer's ItemsParentFont is copied into FFont on
// every read, so the returned object follows the footer even from this const getter.
TFont* TGridDataGroupFooterColumnItemEh::Font() const
{
    if (FParentFont)
        if (TGridDataGroupFooterEh* footer = Footer())
            CopyParentFontEh(FFont, footer->ItemsParentFont(), FFontChanging);
    return FFont;
}

// If the assignment fires FFont's OnChange, FontChanged turns ParentFont off, so a font set from
// outside becomes the item's own.
void TGridDataGroupFooterColumnItemEh::SetFont(TFont* Value) { FFont->Assign(Value); }

// Copies made by Assign and by the parent-font refresh set FFontChanging and are ignored here; any
// other edit makes the font the item's own.
void TGridDataGroupFooterColumnItemEh::FontChanged(TObject*)
{
    if (FFontChanging)
        return;
    FParentFont = false;
    AppearanceChanged();
}

// FColor is kept while ParentColor is on, so turning ParentColor off again brings the last own
// color back.
void TGridDataGroupFooterColumnItemEh::SetParentColor(bool Value)
{
    if (Value == FParentColor)
        return;
    FParentColor = Value;
    AppearanceChanged();
}

void TGridDataGroupFooterColumnItemEh::SetParentFont(bool Value)
{
    if (Value == FParentFont)
        return;
    FParentFont = Value;
    AppearanceChanged();
}

// The value type decides how records are aggregated, so values, not just appearance, are
// recomputed.
void TGridDataGroupFooterColumnItemEh::SetValueType(TGroupFooterValueTypeEh Value)
{
    if (Value == FValueType)
        return;
    FValueType = Value;
    ValuesChanged();
}

// Text is made from the aggregated value at display time in ConvertToDisplayText, so a new format
// needs only a redraw.
void TGridDataGroupFooterColumnItemEh::SetDisplayFormat(const QString& Value)
{
    if (Value == FDisplayFormat)
        return;
    FDisplayFormat = Value;
    AppearanceChanged();
}

// Unstored, the flag comes from the footer, whose own ShowFunctionName may in turn come from
// FootersDefValues; with no footer FShowFunctionName is used.
bool TGridDataGroupFooterColumnItemEh::ShowFunctionName() const
{
    if (!FShowFunctionNameStored)
        if (TGridDataGroupFooterEh* footer = Footer())
            return footer->ShowFunctionName();
    return FShowFunctionName;
}

// Even the inherited value, set again, becomes stored: it then no longer follows the footer.
void TGridDataGroupFooterColumnItemEh::SetShowFunctionName(bool Value)
{
    if (FShowFunctionNameStored && Value == FShowFunctionName)
        return;
    FShowFunctionName = Value;
    FShowFunctionNameStored = true;
    AppearanceChanged();
}

// Turning the flag on first snapshots the value currently inherited, so the shown text does not
// change; turning it off drops back to the footer's value.
void TGridDataGroupFooterColumnItemEh::SetShowFunctionNameStored(bool Value)
{
    if (Value == FShowFunctionNameStored)
        return;
    if (Value)
        FShowFunctionName = ShowFunctionName();
    FShowFunctionNameStored = Value;
    ValuesChanged();
}

bool TGridDataGroupFooterColumnItemEh::RunTimeCustomizable() const
{
    return FRunTimeCustomizableStored ? FRunTimeCustomizable : DefaultRunTimeCustomizable();
}

// No notification follows: nothing in this file draws by this flag.
void TGridDataGroupFooterColumnItemEh::SetRunTimeCustomizable(bool Value)
{
    FRunTimeCustomizable = Value;
    FRunTimeCustomizableStored = true;
}

// As with ShowFunctionNameStored, turning storing on keeps the value that was inherited at that
// moment.
void TGridDataGroupFooterColumnItemEh::SetRunTimeCustomizableStored(bool Value)
{
    if (Value == FRunTimeCustomizableStored)
        return;
    if (Value)
        FRunTimeCustomizable = RunTimeCustomizable();
    FRunTimeCustomizableStored = Value;
}

// False when the item has no footer.
bool TGridDataGroupFooterColumnItemEh::DefaultRunTimeCustomizable() const
{
    TGridDataGroupFooterEh* footer = Footer();
    return footer && footer->RunTimeCustomizable();
}

// Appearance changes go footer, then footers collection, then its level or groups.
void TGridDataGroupFooterColumnItemEh::AppearanceChanged()
{
    if (TGridDataGroupFooterEh* footer = Footer())
        footer->AppearanceChanged();
}

// Value changes go footer, then footers collection, then the master groups' FooterValuesChanged.
void TGridDataGroupFooterColumnItemEh::ValuesChanged()
{
    if (TGridDataGroupFooterEh* footer = Footer())
        footer->ValuesChanged();
}

// These five types are the ones that get a function-name prefix in ConvertToDisplayText.
bool TGridDataGroupFooterColumnItemEh::IsAggregateType(TGroupFooterValueTypeEh Type)
{
    return Type == gfvSumEh || Type == gfvAvgEh || Type == gfvCountEh || Type == gfvMaxEh || Type == gfvMinEh;
}

// Called once per record with the running AValue, which is empty before the first record. The
// groups' DataGroupFooterAggregateValue may take the record and return true, which skips the
// built-in handling. For gfvNonEh the first record leaves Null and every later one an empty
// string; static and custom types set a marker text on the first record and keep it.
void TGridDataGroupFooterColumnItemEh::AggregateValue(Variant& AValue, TGroupDataTreeNodeEh* Node)
{
    if (FValueType != gfvNonEh)
        if (TGridDataGroupsEh* groups = DataGroups())
            if (groups->DataGroupFooterAggregateValue(Footer(), this, AValue, Node))
                return;
    const bool first = AValue.IsEmpty();
    if (FValueType == gfvNonEh || FValueType == gfvStaticTextEh || FValueType == gfvCustomEh) {
        // No record value needed.
        if (FValueType == gfvNonEh)
            AValue = first ? Variant::Null() : Variant(QString());
        else if (first)
            AValue = Variant(FValueType == gfvStaticTextEh ? QStringLiteral("StaticText") : QStringLiteral("Custom"));
        return;
    }
    // Without a field the record counts as a null value.
    TField* field = Field();
    AddRecordValue(FValueType, AValue, field ? field->AsVariant() : Variant::Null());
}

// The first record fixes the start state even when its value is null; after it, null or empty
// values leave AValue untouched. Sum of 5.0, null, 2.5 goes 5.0, 5.0, 7.5; a first null gives
// Null, which the next non-null value replaces.
void TGridDataGroupFooterColumnItemEh::AddRecordValue(TGroupFooterValueTypeEh Type, Variant& AValue, const Variant& V)
{
    const bool first = AValue.IsEmpty();
    const bool vNull = V.IsNull() || V.IsEmpty();
    switch (Type) {
    case gfvNonEh:
    case gfvStaticTextEh:
    case gfvCustomEh:
        break;
    case gfvSumEh:
        if (first) {
            AValue = vNull ? Variant::Null() : V;
        } else if (!vNull) {
            // Amounts are doubles nearly always: added as the variant arithmetic adds them,
            // without its dispatch; anything else (and an overflow) takes that arithmetic.
            double sum = 0;
            // sum is assigned inside the condition only when both values are doubles; an infinite
            // result falls back to the variant arithmetic.
            if (AValue.VarType() == varDouble && V.VarType() == varDouble && std::isfinite(sum = AValue.AsDouble() + V.AsDouble()))
                AValue = Variant(sum);
            else
                AValue = AValue.IsNull() ? V : AValue + V;
        }
        break;
    // The running value is a pair [sum, count of non-null values]. Records 4, null, 6 give [4,1],
    // [4,1], [10,2]; a first null gives [Null, 0].
    case gfvAvgEh:
        if (first)
            AValue = VarArrayOf({vNull ? Variant::Null() : V, Variant(vNull ? 0 : 1)});
        else if (!vNull) {
            const Variant sum = AValue.GetElement(0);
            AValue.SetElement(0, sum.IsNull() ? V : sum + V);
            AValue.SetElement(1, AValue.GetElement(1) + Variant(1));
        }
        break;
    // Only non-null values are counted: records null, 3, null, 7 give 0, 1, 1, 2.
    case gfvCountEh:
        if (first)
            AValue = Variant(vNull ? 0 : 1);
        else if (!vNull)
            AValue = AValue + Variant(1);
        break;
    // A Null running value is replaced by the first non-null one; after that V replaces it when
    // VarOrder(AValue, V) is negative, and for Min when it is positive.
    case gfvMaxEh:
        if (first)
            AValue = vNull ? Variant::Null() : V;
        else if (!vNull && (AValue.IsNull() || VarOrder(AValue, V) < 0))
            AValue = V;
        break;
    case gfvMinEh:
        if (first)
            AValue = vNull ? Variant::Null() : V;
        else if (!vNull && (AValue.IsNull() || VarOrder(AValue, V) > 0))
            AValue = V;
        break;
    }
}

// Runs after the last record, again giving the groups' handler the first turn. An average pair
// becomes sum / count, so [10,2] gives 5.0, and a zero count gives Null. A count that saw no
// record is set to 0; other types stay as aggregated.
void TGridDataGroupFooterColumnItemEh::FinalizeValue(Variant& AValue)
{
    if (FValueType != gfvNonEh)
        if (TGridDataGroupsEh* groups = DataGroups())
            if (groups->DataGroupFooterFinalizeValue(Footer(), this, AValue))
                return;
    if (FValueType == gfvAvgEh && AValue.IsArray()) {
        const Variant count = AValue.GetElement(1);
        AValue = count.AsInteger() == 0 ? Variant::Null() : Variant(AValue.GetElement(0).AsDouble() / count.AsDouble());
    } else if (FValueType == gfvCountEh && AValue.IsEmpty()) {
        AValue = Variant(0);
    }
}

// The footer node holds one value per column: the index is the linked column's Index, else the
// item's own. No node or an index outside the node's values gives an empty Variant.
Variant TGridDataGroupFooterColumnItemEh::AggrValue(TGroupDataTreeNodeEh* FooterNode) const
{
    if (!FooterNode)
        return Variant();
    const int idx = FColumn ? FColumn->Index() : Index();
    const std::vector<Variant>& values = FooterNode->FooterValue();
    return idx >= 0 && size_t(idx) < values.size() ? values[size_t(idx)] : Variant();
}

namespace {

// A sum of doubles carries the binary residue of its parts (98857.9416 - 8707.6563 - 85611.8973
// gives 4538.38800000001): shown, it is held to the four decimals the grid's own footers total
// in, so both footers of a column read alike.
Variant AsFooterTotal(const Variant& Value)
{
    // Only doubles and singles are rounded; infinities, NaN and magnitudes of 9e14 or more, past
    // what Currency holds, pass through as they are.
    if (Value.VarType() != varDouble && Value.VarType() != varSingle)
        return Value;
    const double v = Value.AsDouble();
    return std::isfinite(v) && std::fabs(v) < 9e14 ? Variant(Currency::FromDouble(v).ToDouble()) : Value;
}

}  // namespace

// The groups' handler gets a copy of the value, so what it does to it does not reach AValue. The
// item's DisplayFormat wins over the column's. Sums and averages are rounded by AsFooterTotal
// before formatting; averages default to "0.####" rather than the column's format; Max and Min are
// formatted as they are; other types, and any value without a field, go through VarToStr.
QString TGridDataGroupFooterColumnItemEh::ConvertToDisplayText(const Variant& AValue)
{
    if (FValueType != gfvNonEh)
        if (TGridDataGroupsEh* groups = DataGroups()) {
            Variant value = AValue;
            QString text;
            if (groups->DataGroupFooterToDisplayText(Footer(), this, value, text))
                return text;
        }
    QString text;
    TField* field = Field();
    if (field) {
        const QString format = !FDisplayFormat.isEmpty() ? FDisplayFormat : (FColumn ? FColumn->DisplayFormat() : QString());
        switch (FValueType) {
        case gfvSumEh:
            text = FormatVariantByField(AsFooterTotal(AValue), field, format);
            break;
        case gfvMaxEh:
        case gfvMinEh:
            text = FormatVariantByField(AValue, field, format);
            break;
        case gfvAvgEh:
            // Averages have decimals the column's own format would hide.
            text = FormatVariantByField(AsFooterTotal(AValue), field,
                                        FDisplayFormat.isEmpty() ? QStringLiteral("0.####") : FDisplayFormat);
            break;
        default:
            text = VarToStr(AValue);
            break;
        }
    } else {
        text = VarToStr(AValue);
    }
    // Only the five aggregate types are prefixed; the prefix is picked from names by FValueType's
    // numeric value.
    if (ShowFunctionName() && IsAggregateType(FValueType)) {
        static const char* const names[] = {"", "Sum = ", "Avg = ", "Cnt = ", "Max = ", "Min = "};
        text = QString::fromLatin1(names[FValueType]) + text;
    }
    return text;
}

// ---------------------------------------------------------------- TGridDataGroupFooterColumnItemsEh

DOV_PUBLISHED(TGridDataGroupFooterColumnItemsEh) {}

TGridDataGroupFooterColumnItemsEh::TGridDataGroupFooterColumnItemsEh(TGridDataGroupFooterEh* AFooter)
    : TCollection(TGridDataGroupFooterColumnItemEh::StaticClassInfo()), FFooter(AFooter)
{
}

// A linear search over the items; -1 when no item has that column.
int TGridDataGroupFooterColumnItemsEh::ItemIndexByColumn(TAxisBarEh* Column) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Column() == Column)
            return i;
    return -1;
}

// Items are copied pairwise up to the shorter count; none are added or removed, as the set of
// items follows the grid's columns. BeginUpdate and EndUpdate bracket the copies, with Finally
// closing the bracket even if a copy throws.
void TGridDataGroupFooterColumnItemsEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TGridDataGroupFooterColumnItemsEh*>(Source);
    if (!src) {
        TCollection::Assign(Source);
        return;
    }
    BeginUpdate();
    auto done = Finally([&] { EndUpdate(); });
    const int n = std::min(Count(), src->Count());
    for (int i = 0; i < n; ++i)
        Items(i)->Assign(src->Items(i));
}

TPersistent* TGridDataGroupFooterColumnItemsEh::GetOwner() const { return FFooter; }

// Silent while any item is still being made or while SyncColumnItems runs; SyncColumnItems' caller
// recomputes once instead.
void TGridDataGroupFooterColumnItemsEh::Update(TCollectionItem*)
{
    if (InMaking.Any() || Syncing)
        return;
    if (FFooter)
        FFooter->ValuesChanged();
}

// Every add and every removal is reported to InMaking, which Update and the items'
// AfterConstruction consult.
void TGridDataGroupFooterColumnItemsEh::Notify(TCollectionItem* Item, TCollectionNotification Action)
{
    if (Action == cnAdded)
        InMaking.Added(Item);
    else
        InMaking.Removed(Item);
}

// ---------------------------------------------------------------- TGridDataGroupFooterEh

DOV_PUBLISHED(TGridDataGroupFooterEh)
{
    using C = TGridDataGroupFooterEh;
    // ColumnItems is stored only when the grid's bars are customized; otherwise the items are
    // rebuilt from the columns by SyncColumnItems. Visible defaults to false.
    P.Prop("Color", &C::Color, &C::SetColor).NoDefault().Stored(&C::IsColorStored);
    P.Prop("ColumnItems", &C::ColumnItems, &C::SetColumnItems).Stored(&C::IsColumnItemsStored);
    P.Prop("Font", &C::Font, &C::SetFont).Stored(&C::IsFontStored);
    P.Prop("ParentColor", &C::ParentColor, &C::SetParentColor).Default(true);
    P.Prop("ParentFont", &C::ParentFont, &C::SetParentFont).Default(true);
    P.Prop("RunTimeCustomizable", &C::RunTimeCustomizable, &C::SetRunTimeCustomizable)
        .NoDefault()
        .Stored(&C::RunTimeCustomizableStored);
    P.Prop("RunTimeCustomizableStored", &C::RunTimeCustomizableStored, &C::SetRunTimeCustomizableStored).Default(false);
    P.Prop("ShowFunctionName", &C::ShowFunctionName, &C::SetShowFunctionName).NoDefault().Stored(&C::ShowFunctionNameStored);
    P.Prop("ShowFunctionNameStored", &C::ShowFunctionNameStored, &C::SetShowFunctionNameStored).Default(false);
    P.Prop("Visible", &C::Visible, &C::SetVisible).Default(false);
}

TGridDataGroupFooterEh::TGridDataGroupFooterEh(TCollection* Collection) : TCollectionItem(Collection) {}

// The column items exist before anything can reach them. When ParentFont is on, Font() copies the
// level's or groups' footer font into FFont. OnChange is attached afterwards, so that copy leaves
// ParentFont on. Column items are matched to the grid's columns only when the grid is not loading;
// while it loads, the stored items come from the stream.
void TGridDataGroupFooterEh::AfterConstruction()
{
    TCollectionItem::AfterConstruction();
    FColumnItems = Create<TGridDataGroupFooterColumnItemsEh>(this);
    FFont = new TFont();
    if (TFont* parent = Font())
        FFont->Assign(parent);
    FFont->OnChange = TNotifyEvent(this, &TGridDataGroupFooterEh::FontChanged);
    TGridDataGroupsEh* groups = DataGroups();
    TCustomDBAxisGridEh* grid = groups ? groups->Grid() : nullptr;
    if (grid && !grid->ComponentState().Contains(csLoading))
        SyncColumnItems(grid->AxisBars());
    if (TGridDataGroupFootersEh* footers = Footers(); footers && footers->InMaking.Finished(this))
        Changed(false);
}

// The column items go first; their items' destructors still reach this footer's column-items
// collection.
TGridDataGroupFooterEh::~TGridDataGroupFooterEh()
{
    if (TGridDataGroupFootersEh* footers = Footers())
        footers->InMaking.Removed(this);
    delete FColumnItems;
    delete FFont;
}

TGridDataGroupFootersEh* TGridDataGroupFooterEh::Footers() const { return dynamic_cast<TGridDataGroupFootersEh*>(Collection()); }

// The master groups are found whether the footers belong to a group level or to the groups
// themselves.
TGridDataGroupsEh* TGridDataGroupFooterEh::DataGroups() const
{
    TGridDataGroupFootersEh* footers = Footers();
    return footers ? footers->GetMasterGroups() : nullptr;
}

// False when there is no grid or no bars; default columns give items that SyncColumnItems can
// rebuild.
bool TGridDataGroupFooterEh::IsColumnItemsStored() const
{
    TGridDataGroupsEh* groups = DataGroups();
    TCustomDBAxisGridEh* grid = groups ? groups->Grid() : nullptr;
    return grid && grid->AxisBars() && grid->AxisBars()->State() == csCustomized;
}

// Column items and Visible are copied with the rest, then one Changed(false) reaches the footers'
// Update, which rebuilds the visible list and reports a structure change.
void TGridDataGroupFooterEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TGridDataGroupFooterEh*>(Source);
    if (!src) {
        TCollectionItem::Assign(Source);
        return;
    }
    FColor = src->FColor;
    {
        FFontChanging = true;
        auto back = Finally([&] { FFontChanging = false; });
        FFont->Assign(src->FFont);
    }
    FParentColor = src->FParentColor;
    FParentFont = src->FParentFont;
    FShowFunctionName = src->FShowFunctionName;
    FShowFunctionNameStored = src->FShowFunctionNameStored;
    FRunTimeCustomizable = src->FRunTimeCustomizable;
    FRunTimeCustomizableStored = src->FRunTimeCustomizableStored;
    FColumnItems->Assign(src->FColumnItems);
    FVisible = src->FVisible;
    Changed(false);
}

// With ParentColor on, the group level's footer color comes first, then the groups'; otherwise, or
// without either owner, FColor.
TColor TGridDataGroupFooterEh::Color() const
{
    if (FParentColor)
        if (TGridDataGroupFootersEh* footers = Footers()) {
            if (TGridDataGroupLevelEh* level = footers->GroupLevel())
                return level->GetFooterParentColor();
            if (TGridDataGroupsEh* groups = footers->Groups())
                return groups->GetFooterParentColor();
        }
    return FColor;
}

void TGridDataGroupFooterEh::SetColor(TColor Value)
{
    if (!FParentColor && Value == FColor)
        return;
    FColor = Value;
    FParentColor = false;
    AppearanceChanged();
}

// With ParentFont on, the level's footer font is copied into FFont, else the groups'; the refresh
// happens on every read.
TFont* TGridDataGroupFooterEh::Font() const
{
    if (FParentFont && FFont)
        if (TGridDataGroupFootersEh* footers = Footers()) {
            TFont* parent = nullptr;
            if (TGridDataGroupLevelEh* level = footers->GroupLevel())
                parent = level->GetFooterParentFont();
            else if (TGridDataGroupsEh* groups = footers->Groups())
                parent = groups->GetFooterParentFont();
            CopyParentFontEh(FFont, parent, FFontChanging);
        }
    return FFont;
}

void TGridDataGroupFooterEh::SetFont(TFont* Value) { FFont->Assign(Value); }

void TGridDataGroupFooterEh::FontChanged(TObject*)
{
    if (FFontChanging)
        return;
    FParentFont = false;
    AppearanceChanged();
}

void TGridDataGroupFooterEh::SetParentColor(bool Value)
{
    if (Value == FParentColor)
        return;
    FParentColor = Value;
    AppearanceChanged();
}

void TGridDataGroupFooterEh::SetParentFont(bool Value)
{
    if (Value == FParentFont)
        return;
    FParentFont = Value;
    AppearanceChanged();
}

// Visibility changes which footers are shown, so it goes through Changed, whose Update leads to
// RebuildVisibleFooters, rather than through AppearanceChanged.
void TGridDataGroupFooterEh::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    Changed(false);
}

// Unstored, the flag comes from the groups' FootersDefValues; without groups FShowFunctionName is
// used.
bool TGridDataGroupFooterEh::ShowFunctionName() const
{
    if (!FShowFunctionNameStored)
        if (TGridDataGroupsEh* groups = DataGroups())
            return groups->FootersDefValues()->ShowFunctionName();
    return FShowFunctionName;
}

void TGridDataGroupFooterEh::SetShowFunctionName(bool Value)
{
    if (FShowFunctionNameStored && Value == FShowFunctionName)
        return;
    FShowFunctionName = Value;
    FShowFunctionNameStored = true;
    AppearanceChanged();
}

void TGridDataGroupFooterEh::SetShowFunctionNameStored(bool Value)
{
    if (Value == FShowFunctionNameStored)
        return;
    if (Value)
        FShowFunctionName = ShowFunctionName();
    FShowFunctionNameStored = Value;
    ValuesChanged();
}

bool TGridDataGroupFooterEh::RunTimeCustomizable() const
{
    return FRunTimeCustomizableStored ? FRunTimeCustomizable : DefaultRunTimeCustomizable();
}

void TGridDataGroupFooterEh::SetRunTimeCustomizable(bool Value)
{
    FRunTimeCustomizable = Value;
    FRunTimeCustomizableStored = true;
}

void TGridDataGroupFooterEh::SetRunTimeCustomizableStored(bool Value)
{
    if (Value == FRunTimeCustomizableStored)
        return;
    if (Value)
        FRunTimeCustomizable = RunTimeCustomizable();
    FRunTimeCustomizableStored = Value;
}

bool TGridDataGroupFooterEh::DefaultRunTimeCustomizable() const
{
    TGridDataGroupsEh* groups = DataGroups();
    return groups && groups->FootersDefValues()->RunTimeCustomizable();
}

// Makes the items mirror the columns, one per column in column order. Columns [A,B,C] and items
// [B,X,A]: X is deleted, giving [B,A]; A moves to 0, giving [A,B]; B already sits at 1 and gets
// its field name refreshed; C is added and moved to 2. The result says whether anything changed;
// Update stays silent meanwhile, so notifying is left to the caller.
bool TGridDataGroupFooterEh::SyncColumnItems(TGridAxisBarsEh* Columns)
{
    if (!Columns)
        return false;
    bool changed = false;
    // Whoever asked for the matching recomputes once for all footers.
    FColumnItems->Syncing = true;
    auto done = Finally([&] { FColumnItems->Syncing = false; });
    auto isColumn = [&](TAxisBarEh* c) {
        for (int i = 0; i < Columns->Count(); ++i)
            if (Columns->Items(i) == c)
                return true;
        return false;
    };
    // Deleting from the back keeps the indexes still to visit valid.
    for (int i = FColumnItems->Count() - 1; i >= 0; --i)
        if (!isColumn(FColumnItems->Items(i)->Column())) {
            FColumnItems->Delete(i);
            changed = true;
        }
    for (int i = 0; i < Columns->Count(); ++i) {
        auto* column = static_cast<TAxisBarEh*>(Columns->Items(i));
        const int idx = FColumnItems->ItemIndexByColumn(column);
        if (idx == i) {
            TGridDataGroupFooterColumnItemEh* item = FColumnItems->Items(i);
            if (item->FieldName() != column->FieldName()) {
                item->SetFieldName(column->FieldName());
                changed = true;
            }
        } else if (idx < 0) {
            // Add appends; SetIndex then moves the new item to the column's place, positions 0 to
            // i - 1 already matching their columns.
            TGridDataGroupFooterColumnItemEh* item = FColumnItems->Add();
            item->SetColumn(column);
            item->SetFieldName(column->FieldName());
            item->SetIndex(i);
            changed = true;
        } else {
            FColumnItems->Items(idx)->SetIndex(i);
            changed = true;
        }
    }
    return changed;
}

void TGridDataGroupFooterEh::AppearanceChanged()
{
    if (TGridDataGroupFootersEh* footers = Footers())
        footers->FootersAppearanceChanged();
}

void TGridDataGroupFooterEh::ValuesChanged()
{
    if (TGridDataGroupFootersEh* footers = Footers())
        footers->FootersValuesChanged();
}

// ---------------------------------------------------------------- TGridDataGroupFootersEh

DOV_PUBLISHED(TGridDataGroupFootersEh) {}

// The owner is either a group level or the groups themselves; GroupLevel and Groups tell which.
TGridDataGroupFootersEh::TGridDataGroupFootersEh(TPersistent* AOwner)
    : TCollection(TGridDataGroupFooterEh::StaticClassInfo()), FOwner(AOwner)
{
}

TGridDataGroupLevelEh* TGridDataGroupFootersEh::GroupLevel() const { return dynamic_cast<TGridDataGroupLevelEh*>(FOwner); }

TGridDataGroupsEh* TGridDataGroupFootersEh::Groups() const { return dynamic_cast<TGridDataGroupsEh*>(FOwner); }

// For a level's footers the master groups are the level's DataGroups.
TGridDataGroupsEh* TGridDataGroupFootersEh::GetMasterGroups() const
{
    if (TGridDataGroupsEh* groups = Groups())
        return groups;
    TGridDataGroupLevelEh* level = GroupLevel();
    return level ? level->DataGroups() : nullptr;
}

// Appearance changes go only to the direct owner; structure and value changes always go to the
// master groups.
void TGridDataGroupFootersEh::FootersAppearanceChanged()
{
    if (TGridDataGroupLevelEh* level = GroupLevel())
        level->AppearanceChanged();
    else if (TGridDataGroupsEh* groups = Groups())
        groups->AppearanceChanged();
}

// The visible list is rebuilt first so the groups see the current footers when they react.
void TGridDataGroupFootersEh::FootersStructureChanged()
{
    RebuildVisibleFooters();
    if (TGridDataGroupsEh* groups = GetMasterGroups())
        groups->FooterStructureChanged();
}

void TGridDataGroupFootersEh::FootersValuesChanged()
{
    if (TGridDataGroupsEh* groups = GetMasterGroups())
        groups->FooterValuesChanged();
}

// The visible footers keep their order in the collection.
void TGridDataGroupFootersEh::RebuildVisibleFooters()
{
    FVisibleFooters.clear();
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Visible())
            FVisibleFooters.push_back(Items(i));
}

// Silent while any footer is still being made; its AfterConstruction raises Changed once it is
// finished.
void TGridDataGroupFootersEh::Update(TCollectionItem*)
{
    if (InMaking.Any())
        return;
    FootersStructureChanged();
}

// A removed footer also leaves the visible list, so that list never keeps a footer the collection
// has let go; an added one joins it only at the next rebuild.
void TGridDataGroupFootersEh::Notify(TCollectionItem* Item, TCollectionNotification Action)
{
    if (Action == cnAdded) {
        InMaking.Added(Item);
    } else {
        InMaking.Removed(Item);
        FVisibleFooters.erase(std::remove(FVisibleFooters.begin(), FVisibleFooters.end(), Item), FVisibleFooters.end());
    }
}
