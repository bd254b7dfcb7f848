/*
 * Turns field values into display text by field type, tests whether fields can be modified, and
 * resolves ";"-separated field-name lists into field pointers that values are read from or written
 * to. FormatVariantByField picks a format for each type: an explicit format first, then a numeric
 * field's display format, then the type's default text. All name-list functions go through
 * AddFieldsByNames, which resolves every name before it touches the caller's list, so an unknown
 * name raises before any field is written.
 */
#include "ToolCtrlsEh_Core.h"

#include "platform/db/DB.h"

namespace {

// Only numeric fields have a display format; any other field gives '', which sends the caller to
// its default text.
QString NumericDisplayFormat(const TField* f)
{
    const auto* n = dynamic_cast<const TNumericField*>(f);
    return n ? n->DisplayFormat() : QString();
}

}  // namespace

QString FormatVariantByField(const Variant& Value, TField* Field, const QString& Format)
{
    if (Value.IsEmpty() || Value.IsNull())
        return QString();
    const bool hasFormat = !Format.isEmpty();
    switch (Field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftLongWord:
    case ftShortint:
    // Without any format, integers print through IntToStr of the 64-bit value; with a format they
    // go through FormatFloat as a double.
    case ftByte: {
        if (hasFormat)
            return FormatFloat(Format, Value.AsDouble());
        const QString df = NumericDisplayFormat(Field);
        return df.isEmpty() ? IntToStr(Value.AsInt64()) : FormatFloat(df, Value.AsDouble());
    }
    case ftFloat:
    case ftCurrency:
    case ftExtended:
    case ftSingle: {
        if (hasFormat)
            return FormatFloat(Format, Value.AsDouble());
        const QString df = NumericDisplayFormat(Field);
        if (!df.isEmpty())
            return FormatFloat(df, Value.AsDouble());
        const auto* ff = dynamic_cast<const TFloatField*>(Field);
        // A field of these types that is not a TFloatField gets 15 significant digits.
        const int precision = ff ? ff->Precision() : 15;
        if (ff && ff->GetCurrency())
            return FloatToStrF(Value.AsDouble(), ffCurrency, precision, FormatSettings.CurrencyDecimals);
        return FloatToStrF(Value.AsDouble(), ffGeneral, precision, 0);
    }
    case ftBCD:
    case ftFMTBcd: {
        if (hasFormat)
            return FormatFloat(Format, Value.AsDouble());
        const QString df = NumericDisplayFormat(Field);
        // The field's display format formats the Currency value here, while an explicit Format
        // above formats it as a double.
        if (!df.isEmpty())
            return FormatCurr(df, Value.AsCurrency());
        const auto* bf = dynamic_cast<const TBCDField*>(Field);
        if (bf && bf->GetCurrency())
            return CurrToStrF(Value.AsCurrency(), ffCurrency, FormatSettings.CurrencyDecimals);
        return CurrToStrF(Value.AsCurrency(), ffGeneral, 0);
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
        QString text;
        QString fmt = Format;
        // With no format, ftDate uses the short date format and ftTime the long time format;
        // ftDateTime keeps the empty format and leaves the choice to DateTimeToString.
        if (!hasFormat) {
            if (Field->DataType() == ftDate)
                fmt = FormatSettings.ShortDateFormat;
            else if (Field->DataType() == ftTime)
                fmt = FormatSettings.LongTimeFormat;
        }
        DateTimeToString(text, fmt, Value.AsDateTime());
        return text;
    }
    default:
        // Strings, booleans and the other remaining types take the plain Variant text.
        return VarToStr(Value);
    }
}

void FormatVariantByField(const Variant& Value, TField* Field, const QString& Format, QString& Text)
{
    Text = FormatVariantByField(Value, Field, Format);
}

bool FieldsCanModify(const std::vector<TField*>& Fields)
{
    // Stops at the first field that cannot be modified; an empty vector never enters the loop and
    // gives true.
    for (const TField* f : Fields)
        if (!f->CanModify())
            return false;
    return true;
}

bool FieldsArrayCanModify(const TFieldsArrEh& Fields)
{
    return FieldsCanModify(Fields);
}

// ---------------------------------------------------------------- field-name lists

void AddFieldsByNames(TFieldsArrEh* List, TDataSet* DataSet, TComponent* Component, const QString& FieldNames)
{
    // Every name is resolved first, so an unknown one leaves the caller's list as it was.
    TFieldsArrEh found;
    for (const QString& name : SplitFieldNames(FieldNames)) {
        TField* f = DataSet->FindField(name);
        if (!f)
            DatabaseErrorFmt(QStringLiteral("Field '%s' not found"), {name}, Component);
        found.push_back(f);
    }
    // A null List still checks every name and raises on an unknown one, but keeps nothing.
    if (List)
        List->insert(List->end(), found.begin(), found.end());
}

TFieldsArrEh GetFieldsArrayByNames(TDataSet* DataSet, TComponent* Component, const QString& FieldNames)
{
    TFieldsArrEh result;
    AddFieldsByNames(&result, DataSet, Component, FieldNames);
    return result;
}

void SetFieldValuesByNames(TDataSet* DataSet, const QString& FieldNames, const Variant& Value)
{
    // No component is passed, so a missing-field error names no component.
    const TFieldsArrEh fields = GetFieldsArrayByNames(DataSet, nullptr, FieldNames);
    // Null clears every named field whatever their number, so the array checks below are skipped.
    if (Value.IsNull()) {
        for (TField* f : fields)
            f->Clear();
        return;
    }
    // A single field takes Value as it is, even when Value is an array.
    if (fields.size() == 1) {
        fields[0]->SetValue(Value);
        return;
    }
    // Only reached with a non-Null Value: an empty name list has nothing to write.
    if (fields.empty())
        return;
    // Element count comes from the bounds: bounds 1..3 give 3 elements, enough for 3 fields, while
    // 4 fields raise before any SetValue. Extra elements are ignored.
    if (!Value.IsArray() || Value.ArrayHighBound() - Value.ArrayLowBound() + 1 < int(fields.size()))
        DatabaseErrorFmt(QStringLiteral("%d fields need an array of as many values"), {int(fields.size())});
    // Field i takes the element at low bound + i, so 1-based arrays work too.
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i]->SetValue(Value.GetElement(Value.ArrayLowBound() + int(i)));
}

Variant GetFieldsArrayValues(TDataSet*, const TFieldsArrEh& Fields)
{
    if (Fields.empty())
        DatabaseError(QStringLiteral("No fields to read values from"));
    // One field gives its value unwrapped; two or more give an array in field order.
    if (Fields.size() == 1)
        return Fields[0]->Value();
    std::vector<Variant> values;
    values.reserve(Fields.size());
    for (TField* f : Fields)
        values.push_back(f->Value());
    return VarArrayOf(values);
}
