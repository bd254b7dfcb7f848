// Copying properties between data fields and the dataset framework's field objects, and the
// registry of dataset-features objects consulted while a structure is built from fields.
#include "MemTableDataEh.h"

#include <climits>
#include <cmath>
#include <map>

namespace {
// Yields null when Field is not a T, so each subclass block below is skipped for a framework field
// of another class instead of failing.
template <typename T> T* As(TField* f)
{
    return dynamic_cast<T*>(f);
}
}

// Pulls the framework field's common properties into this data field through its setters, so only
// a real difference calls Changed and may notify the owning structure.
void TMTDataFieldEh::AssignProps(TField* Field)
{
    SetAlignment(Field->Alignment());
    SetDefaultExpression(Field->DefaultExpression());
    SetDisplayLabel(Field->GetDisplayLabelProp());
    // Zero here means no width of its own: AssignPropsTo writes a width back only when it is above
    // zero, so a field left at its default width round-trips as default.
    SetDisplayWidth(Field->IsDisplayWidthStored() ? Field->DisplayWidth() : 0);
    SetEditMask(Field->EditMask());
    SetRequired(Field->Required());
    // Only ever turns auto-increment on; a data field already marked stays marked when Field does
    // not auto-generate.
    if (Field->AutoGenerateValue() == arAutoInc)
        SetAutoIncrement(true);
    // Guarded because SetSize raises an invalid-size error on a data field whose size is fixed.
    if (CanDinaSize())
        SetSize(Field->Size());
    SetVisible(Field->Visible());
}

void TMTDataFieldEh::AssignPropsTo(TField* Field)
{
    Field->SetAlignment(GetAlignment());
    Field->SetDefaultExpression(GetDefaultExpression());
    Field->SetDisplayLabel(GetDisplayLabel());
    if (FDisplayWidth > 0)
        Field->SetDisplayWidth(FDisplayWidth);
    Field->SetEditMask(GetEditMask());
    Field->SetRequired(GetRequired());
    // As in the other direction, this only sets auto-generation on Field and never clears it.
    if (GetAutoIncrement())
        Field->SetAutoGenerateValue(arAutoInc);
    if (CanDinaSize())
        Field->SetSize(GetSize());
    Field->SetVisible(GetVisible());
}

void TMTStringDataFieldEh::AssignProps(TField* Field)
{
    // Common properties first; the string-only ones follow only when Field really is a string
    // field.
    TMTDataFieldEh::AssignProps(Field);
    if (auto* f = As<TStringField>(Field)) {
        SetFixedChar(f->FixedChar());
        SetTransliterate(f->Transliterate());
    }
}

void TMTStringDataFieldEh::AssignPropsTo(TField* Field)
{
    TMTDataFieldEh::AssignPropsTo(Field);
    if (auto* f = As<TStringField>(Field)) {
        f->SetFixedChar(FFixedChar);
        f->SetTransliterate(FTransliterate);
    }
}

void TMTNumericDataFieldEh::AssignProps(TField* Field)
{
    TMTDataFieldEh::AssignProps(Field);
    // Formats apply to any numeric field; after them at most one branch below reads limits,
    // precision and scale, chosen by the field's class.
    if (auto* n = As<TNumericField>(Field)) {
        SetDisplayFormat(n->DisplayFormat());
        SetEditFormat(n->EditFormat());
    }
    if (auto* f = As<TLargeintField>(Field)) {
        // Large-integer limits pass through double, which holds integers exactly only up to 2^53;
        // a limit such as 9007199254740993 comes back as 9007199254740992.
        SetMaxValue(double(f->LargeMaxValue()));
        SetMinValue(double(f->LargeMinValue()));
    } else if (auto* i = As<TIntegerField>(Field)) {
        SetMaxValue(i->MaxValue());
        SetMinValue(i->MinValue());
    } else if (auto* fl = As<TFloatField>(Field)) {
        SetCurrency(fl->GetCurrency());
        SetMaxValue(fl->MaxValue());
        SetMinValue(fl->MinValue());
        SetPrecision(fl->Precision());
    } else if (auto* fmt = As<TFMTBCDField>(Field)) {
        SetCurrency(fmt->GetCurrency());
        SetPrecision(fmt->Precision());
        if (CanDinaSize())
            SetScale(fmt->Size());
    } else if (auto* bcd = As<TBCDField>(Field)) {
        SetCurrency(bcd->GetCurrency());
        // The field keeps its limits as money; the data field as plain numbers.
        SetMaxValue(bcd->MaxValue().ToDouble());
        SetMinValue(bcd->MinValue().ToDouble());
        SetPrecision(bcd->Precision());
        if (CanDinaSize())
            SetScale(bcd->Size());
    }
}

void TMTNumericDataFieldEh::AssignPropsTo(TField* Field)
{
    TMTDataFieldEh::AssignPropsTo(Field);
    if (auto* n = As<TNumericField>(Field)) {
        n->SetDisplayFormat(FDisplayFormat);
        n->SetEditFormat(FEditFormat);
    }
    if (auto* f = As<TLargeintField>(Field)) {
        f->SetLargeMaxValue(int64_t(FMaxValue));
        f->SetLargeMinValue(int64_t(FMinValue));
    } else if (auto* i = As<TIntegerField>(Field)) {
        // int() truncates toward zero, so a limit of 99.9 becomes 99 and -99.9 becomes -99.
        i->SetMaxValue(int(FMaxValue));
        i->SetMinValue(int(FMinValue));
    } else if (auto* fl = As<TFloatField>(Field)) {
        fl->SetCurrency(FCurrency);
        fl->SetMaxValue(FMaxValue);
        fl->SetMinValue(FMinValue);
        fl->SetPrecision(FPrecision);
    } else if (auto* bcd = As<TBCDField>(Field)) {
        bcd->SetCurrency(FCurrency);
        bcd->SetPrecision(FPrecision);
        // An FMT field also lands in this branch; it gets currency and precision but keeps its own
        // limits.
        if (!As<TFMTBCDField>(Field)) {
            // Currency is built from a raw count of ten-thousandths rounded to nearest: a limit of
            // 12.34567 becomes raw 123457, that is 12.3457.
            bcd->SetMaxValue(Currency::FromRaw(int64_t(std::llround(FMaxValue * 10000))));
            bcd->SetMinValue(Currency::FromRaw(int64_t(std::llround(FMinValue * 10000))));
        }
    }
}

void TMTDateTimeDataFieldEh::AssignProps(TField* Field)
{
    TMTDataFieldEh::AssignProps(Field);
    if (auto* f = As<TDateTimeField>(Field))
        SetDisplayFormat(f->DisplayFormat());
}

void TMTDateTimeDataFieldEh::AssignPropsTo(TField* Field)
{
    TMTDataFieldEh::AssignPropsTo(Field);
    if (auto* f = As<TDateTimeField>(Field))
        f->SetDisplayFormat(FDisplayFormat);
}

void TMTSQLTimeStampDataFieldEh::AssignProps(TField* Field)
{
    TMTDataFieldEh::AssignProps(Field);
    if (auto* f = As<TSQLTimeStampField>(Field))
        SetDisplayFormat(f->DisplayFormat());
}

void TMTSQLTimeStampDataFieldEh::AssignPropsTo(TField* Field)
{
    TMTDataFieldEh::AssignPropsTo(Field);
    if (auto* f = As<TSQLTimeStampField>(Field))
        f->SetDisplayFormat(FDisplayFormat);
}

void TMTBlobDataFieldEh::AssignProps(TField* Field)
{
    TMTDataFieldEh::AssignProps(Field);
    if (auto* f = As<TBlobField>(Field)) {
        // The blob type goes through AssignDataType, which ignores types outside the blob range
        // instead of raising.
        AssignDataType(f->BlobType());
        SetGraphicHeader(f->GraphicHeader());
        SetTransliterate(f->Transliterate());
    }
}

void TMTBlobDataFieldEh::AssignPropsTo(TField* Field)
{
    TMTDataFieldEh::AssignPropsTo(Field);
    if (auto* f = As<TBlobField>(Field)) {
        f->SetGraphicHeader(FGraphicHeader);
        f->SetTransliterate(FTransliterate);
    }
}

void TMTBooleanDataFieldEh::AssignProps(TField* Field)
{
    TMTDataFieldEh::AssignProps(Field);
    if (auto* f = As<TBooleanField>(Field))
        SetDisplayValues(f->DisplayValues());
}

void TMTBooleanDataFieldEh::AssignPropsTo(TField* Field)
{
    TMTDataFieldEh::AssignPropsTo(Field);
    if (auto* f = As<TBooleanField>(Field))
        f->SetDisplayValues(FDisplayValues);
}

// ---------------------------------------------------------------- dataset features

namespace {

// The registry in registration order; a class name has at most one object.
std::vector<std::unique_ptr<TDataSetFeaturesEh>>& FeaturesRegistry()
{
    // Created on first use and owning every registered object; an entry lives until it is
    // unregistered or until static destruction at exit.
    static std::vector<std::unique_ptr<TDataSetFeaturesEh>> registry;
    return registry;
}

bool SameClassName(const TClassInfo* A, const TClassInfo* B)
{
    // Classes match by name only, case-insensitively, so two distinct classes with the same name
    // count as one.
    return A->Name.compare(B->Name, Qt::CaseInsensitive) == 0;
}

}  // namespace

void TDataSetFeaturesEh::BuildDataStructFieldForField(TMTDataStructEh* DataStruct, TField* Field)
{
    DataStruct->BuildAndCopyDataFieldForField(Field);
}

void RegisterDataSetFeaturesEh(std::unique_ptr<TDataSetFeaturesEh> Features)
{
    // A null argument is ignored. A duplicate name throws before the push, and the rejected object
    // is destroyed with the parameter; entries keep registration order.
    if (!Features)
        return;
    for (const auto& f : FeaturesRegistry())
        if (SameClassName(f->DataSetClass(), Features->DataSetClass()))
            throw EStringListError(QStringLiteral("String list does not allow duplicates"));
    FeaturesRegistry().push_back(std::move(Features));
}

void UnregisterDataSetFeaturesEh(const TClassInfo& DataSetClass)
{
    auto& r = FeaturesRegistry();
    for (auto it = r.begin(); it != r.end(); ++it)
        if (SameClassName((*it)->DataSetClass(), &DataSetClass)) {
            // Destroys the features object, so pointers got from RegisteredDataSetFeatures or the
            // lookups must not be used afterwards; only the first match is removed.
            r.erase(it);
            return;
        }
}

std::vector<TDataSetFeaturesEh*> RegisteredDataSetFeatures()
{
    // A non-owning snapshot in registration order; it does not follow later registrations or
    // removals.
    std::vector<TDataSetFeaturesEh*> result;
    for (const auto& f : FeaturesRegistry())
        result.push_back(f.get());
    return result;
}

int ClassNameDistance(const TClassInfo* Class, const QString& Name)
{
    // Steps are counted up the Parent chain, 0 for Class itself: with TC under TB under TA, Name
    // "ta" gives 2; a name not on the chain, or a null Class, gives INT_MAX.
    int distance = 0;
    for (const TClassInfo* c = Class; c; c = c->Parent, ++distance)
        if (c->Name.compare(Name, Qt::CaseInsensitive) == 0)
            return distance;
    return INT_MAX;
}

TDataSetFeaturesEh* LookupDataSetFeaturesForClass(const TClassInfo* DataSetClass)
{
    // The nearest registered class up the chain; the first registered on equal distances.
    TDataSetFeaturesEh* best = nullptr;
    int bestDistance = INT_MAX;
    for (const auto& f : FeaturesRegistry()) {
        const int d = ClassNameDistance(DataSetClass, f->DataSetClass()->Name);
        // Strict less-than keeps the earlier entry on a tie and never takes an entry at INT_MAX,
        // so no match returns null. With TA then TB registered, a TC under TB under TA gets TB at
        // distance 1.
        if (d < bestDistance) {
            best = f.get();
            bestDistance = d;
        }
    }
    return best;
}

TDataSetFeaturesEh* LookupDataSetFeatures(TDataSet* DataSet)
{
    // A null dataset has no features.
    return DataSet ? LookupDataSetFeaturesForClass(&DataSet->ClassInfo()) : nullptr;
}
