// Field classes of the data structure: properties, data types, variant types of the values
// and the routines by which values are cast into record slots.
#include "MemTableDataEh.h"

#include <QUuid>

// ---------------------------------------------------------------- value converters

bool VarIsByteArrayEh(const Variant& v)
{
    return v.VarType() == varByteArrayEh;
}

// Fits Source to a slot of type VarType. Null and empty pass through unchanged, as does anything
// when the slot takes any variant or the types already match; a byte array read as a string
// decodes from code page 1251; only byte arrays and strings become byte arrays and anything else
// there throws a cast error; all other pairs go to VarAsType, whose failures reach the caller.
void CastToFieldVarTypeEh(Variant& Dest, const Variant& Source, TVarType VarType)
{
    const TVarType st = Source.VarType();
    if (st == varNull || st == varEmpty || VarType == varVariant || st == VarType) {
        Dest = Source;
        return;
    }
    if (VarType == varString && VarIsByteArrayEh(Source)) {
        ByteArrayToVarEh(Source, Dest, varString);
        return;
    }
    if (VarType == varByteArrayEh) {
        Variant r;
        VarToByteArrayEh(Source, r);
        // An empty result means the source was neither a byte array nor a string.
        if (r.IsEmpty())
            throw EVariantTypeCastError(QStringLiteral("Could not convert variant of type (%s) into type (%s)"),
                                        {VarTypeAsText(st), VarTypeAsText(VarType)});
        Dest = r;
        return;
    }
    Dest = VarAsType(Source, VarType);
}

// A string is encoded to code page 1251 and laid out one byte per element with bounds 0..n-1, so
// "abc" gives elements 0..2. Any other type leaves Result empty, which CastToFieldVarTypeEh turns
// into an error.
void VarToByteArrayEh(const Variant& Value, Variant& Result)
{
    if (VarIsByteArrayEh(Value)) {
        Result = Value;
        return;
    }
    if (Value.VarType() == varString) {
        const QByteArray bytes = UnicodeToCP1251(Value.AsString());
        Variant a = VarArrayCreate(0, int(bytes.size()) - 1, varByte);
        for (int i = 0; i < bytes.size(); ++i)
            a.SetElement(i, Variant::FromByte(uint8_t(bytes[i])));
        Result = a;
        return;
    }
    Result = Variant();
}

// Only byte-array and string targets are handled; for any other VarType Result keeps whatever it
// held.
void ByteArrayToVarEh(const Variant& Bytes, Variant& Result, TVarType VarType)
{
    if (VarType == varByteArrayEh) {
        Result = Bytes;
        return;
    }
    if (VarType == varString) {
        QByteArray b;
        // A Bytes that is not an array decodes as no bytes, giving an empty string.
        if (Bytes.IsArray()) {
            const int lo = Bytes.ArrayLowBound(), hi = Bytes.ArrayHighBound();
            b.reserve(hi - lo + 1);
            // Each element is read as an integer and narrowed to char, so only its low 8 bits
            // survive: 300 becomes 44.
            for (int i = lo; i <= hi; ++i)
                b.append(char(Bytes.GetElement(i).AsInteger()));
        }
        Result = Variant::FromString(CP1251ToUnicode(b));
    }
}

namespace {
bool IsStringField(TMTDataFieldEh* f)
{
    return dynamic_cast<TMTStringDataFieldEh*>(f) != nullptr;
}
}

// Carries one value across a restructure from OldField to NewField. A cast that throws a variant
// or conversion error yields Null, so an uncastable value is dropped rather than stopping the
// restructure; other exceptions still propagate.
Variant ConvertRestructValueEh(TMTDataFieldEh* OldField, const Variant& Value, TMTDataFieldEh* NewField)
{
    Variant r;
    try {
        CastToFieldVarTypeEh(r, Value, NewField->VarDataType());
    } catch (const EVariantError&) {
        return Variant::Null();
    } catch (const EConvertError&) {
        return Variant::Null();
    }
    if (r.IsNull() || r.IsEmpty())
        return r;
    // Truncation happens only when the new field is a string and either the old one was not or the
    // new size is smaller: an old size-30 string holding "Hello world" with new size 5 gives
    // "Hello". Length counts QString characters.
    if (IsStringField(NewField) && (!IsStringField(OldField) || NewField->GetSize() < OldField->GetSize())) {
        const int n = NewField->GetSize();
        const QString s = r.AsString();
        if (s.size() > n) {
            // The truncated value keeps the variant kind of the cast result.
            if (r.VarType() == varOleStr)
                r = Variant::FromOleStr(s.left(n));
            else if (r.VarType() == varString)
                r = Variant::FromString(s.left(n));
            else
                r = Variant(s.left(n));
        }
    }
    return r;
}

TVarType DataTypeToVarTypeEh(TFieldType DataType)
{
    // The store keeps no single-precision slot: such a field has no variant type here.
    // An object reference keeps its full width (never a 32-bit integer).
    if (DataType == ftUnknown)
        return varObject;
    return DataType == ftSingle ? varEmpty : FieldTypeVarType(DataType);
}

// Picks the data field class used for a framework type; any type with no case here returns null,
// so callers must check before creating a field.
TMTDataFieldClassEh DefaultDataFieldClassForType(TFieldType DataType)
{
    switch (DataType) {
    case ftUnknown: return &TMTRefObjectFieldEh::StaticClassInfo();
    case ftString: case ftFixedChar: case ftWideString: case ftGuid: case ftFixedWideChar: case ftOraInterval:
        return &TMTStringDataFieldEh::StaticClassInfo();
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftAutoInc:
    case ftLargeint: case ftFMTBcd: case ftLongWord: case ftShortint: case ftByte: case ftExtended:
        return &TMTNumericDataFieldEh::StaticClassInfo();
    case ftBoolean: return &TMTBooleanDataFieldEh::StaticClassInfo();
    case ftDate: case ftTime: case ftDateTime: return &TMTDateTimeDataFieldEh::StaticClassInfo();
    case ftBytes: case ftVarBytes: case ftVariant: return &TMTVariantDataFieldEh::StaticClassInfo();
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle: case ftTypedBinary:
    case ftOraBlob: case ftOraClob: case ftWideMemo:
        return &TMTBlobDataFieldEh::StaticClassInfo();
    case ftInterface: case ftIDispatch: return &TMTInterfaceDataFieldEh::StaticClassInfo();
    case ftTimeStamp: case ftOraTimeStamp: return &TMTSQLTimeStampDataFieldEh::StaticClassInfo();
    default: return nullptr;
    }
}

// ---------------------------------------------------------------- TMTDataFieldEh

DOV_PUBLISHED(TMTDataFieldEh)
{
    P.Prop("FieldName", &TMTDataFieldEh::FieldNameProp, &TMTDataFieldEh::SetFieldNameProp);
}

TMTDataFieldEh::TMTDataFieldEh(TComponent* AOwner) : TComponent(AOwner)
{
    // Each instance gets a fresh braced upper-case GUID string at construction.
    FGUID = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// The variant type comes from the most derived class's answer.
void TMTDataFieldEh::AfterConstruction()
{
    TComponent::AfterConstruction();
    // Not done in the constructor, where virtual calls still resolve to this base class.
    UpdateVarDataType();
}

TMTDataFieldEh::~TMTDataFieldEh()
{
    if (!FDataStruct)
        return;
    // Leaving the structure reopens the open tables over it; one that cannot open without this
    // field (a persistent field or a tree key names it) stays closed, as after RemoveField. Its
    // error must not leave a destructor: it is shown, and the field is gone all the same.
    try {
        FDataStruct->RemoveField(this);
    } catch (...) {
        if (ApplicationHandleException)
            ApplicationHandleException(this);
    }
}

TVarType TMTDataFieldEh::GetVarDataType() const
{
    return DataTypeToVarTypeEh(GetDataType());
}

// Leaves the old structure before joining the new one, so the field is not listed in two
// structures; FDataStruct itself is not assigned in this method.
void TMTDataFieldEh::SetDataStruct(TMTDataStructEh* Value)
{
    if (Value == FDataStruct)
        return;
    if (FDataStruct)
        FDataStruct->RemoveField(this);
    if (Value)
        Value->InsertField(this);
}

// Position in the structure's list by linear search; -1 when detached or not listed.
int TMTDataFieldEh::Index() const
{
    if (!FDataStruct)
        return -1;
    const auto& l = FDataStruct->FList;
    const auto it = std::find(l.begin(), l.end(), this);
    return it == l.end() ? -1 : int(it - l.begin());
}

void TMTDataFieldEh::SetIndex(int Value)
{
    // A detached field has no position to change, so the call is ignored.
    if (FDataStruct)
        FDataStruct->MoveField(this, Value);
}

// Notifies the structure only when attached and outside an update block, that is with FUpdateCount
// at zero; a change made inside such a block sends nothing from here.
void TMTDataFieldEh::Changed()
{
    if (FDataStruct && FDataStruct->FUpdateCount == 0)
        FDataStruct->StructChanged();
}

// Each generated setter returns early on an equal value, so reassigning a property never calls
// Changed.
#define DOV_SETTER(Name, Type, Member)                   \
    void TMTDataFieldEh::Set##Name(Type Value)           \
    {                                                    \
        if (Member == Value)                             \
            return;                                      \
        Member = Value;                                  \
        Changed();                                       \
    }
DOV_SETTER(Alignment, TAlignment, FAlignment)
DOV_SETTER(AutoIncrement, bool, FAutoIncrement)
DOV_SETTER(DefaultExpression, const QString&, FDefaultExpression)
DOV_SETTER(DisplayLabel, const QString&, FDisplayLabel)
DOV_SETTER(DisplayWidth, int, FDisplayWidth)
DOV_SETTER(EditMask, const QString&, FEditMask)
DOV_SETTER(ReadOnly, bool, FReadOnly)
DOV_SETTER(Required, bool, FRequired)
DOV_SETTER(Visible, bool, FVisible)
#undef DOV_SETTER

void TMTDataFieldEh::SetSize(int Value)
{
    // The sizable check comes before the equality test, so even setting the current size on a
    // fixed-size field raises.
    if (!CanDinaSize())
        DatabaseError(QStringLiteral("Invalid field size"));
    if (FSize == Value)
        return;
    FSize = Value;
    Changed();
}

// Builds a unique component name from a field name. Only ASCII letters, digits and underscore are
// kept; an empty or digit-led result is prefixed with the class name minus its first character.
// Then base, base2, base3 and so on are tried against the other fields' names case-insensitively,
// and the first free one wins: with "Qty" taken the result is "Qty2", and "Qty1" is never
// produced.
QString TMTDataFieldEh::MakeComponentName(const QString& FieldName) const
{
    auto clean = [](const QString& s) {
        QString r;
        for (QChar c : s) {
            const char16_t u = c.unicode();
            if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_')
                r += c;
        }
        return r;
    };
    QString base = clean(FieldName);
    // Example: "1st qty" cleans to "1stqty", which starts with a digit, so for a class named TX it
    // becomes "X1stqty".
    if (base.isEmpty() || base[0].isDigit())
        base = clean(ClassName().mid(1) + base);
    for (int n = 1;; ++n) {
        const QString candidate = n == 1 ? base : base + QString::number(n);
        bool taken = false;
        // A detached field has no siblings, so the bare base is always free.
        if (FDataStruct)
            for (TMTDataFieldEh* f : FDataStruct->FList)
                if (f != this && AnsiSameText(f->Name(), candidate)) {
                    taken = true;
                    break;
                }
        if (!taken)
            return candidate;
    }
}

void TMTDataFieldEh::SetFieldName(const QString& Value)
{
    if (Value == FFieldName)
        return;
    // A change of case only skips the structure's name check, so renaming "qty" to "Qty" does not
    // collide with the field itself.
    if (FDataStruct && !AnsiSameText(Value, FFieldName))
        FDataStruct->CheckFieldName(Value);
    FFieldName = Value;
    // While reading, the streamed component name is kept rather than regenerated.
    if (!ComponentState().Contains(csReading))
        SetName(MakeComponentName(Value));
    Changed();
}

TComponent* TMTDataFieldEh::GetParentComponent() const
{
    return FDataStruct;
}

void TMTDataFieldEh::SetParentComponent(TComponent* Value)
{
    // Any parent that is not a structure becomes null here.
    auto* s = dynamic_cast<TMTDataStructEh*>(Value);
    // While loading, the field is inserted into the structure's list and a non-structure parent is
    // ignored; otherwise only the pointer is stored, with no insertion or removal.
    if (ComponentState().Contains(csLoading)) {
        if (s)
            SetDataStruct(s);
    } else {
        FDataStruct = s;
    }
}

// The field name goes first and may raise through the structure's name check if another field
// there has it. Size is copied only when both fields are sizable. The raw FDisplayWidth is copied,
// so zero, meaning no width of its own, carries over.
void TMTDataFieldEh::CopyBaseProps(TMTDataFieldEh* Source)
{
    SetFieldName(Source->GetFieldName());
    if (CanDinaSize() && Source->CanDinaSize())
        SetSize(Source->GetSize());
    SetAlignment(Source->GetAlignment());
    SetDefaultExpression(Source->GetDefaultExpression());
    SetDisplayLabel(Source->GetDisplayLabel());
    SetDisplayWidth(Source->FDisplayWidth);
    SetEditMask(Source->GetEditMask());
    SetRequired(Source->GetRequired());
    SetVisible(Source->GetVisible());
    SetAutoIncrement(Source->GetAutoIncrement());
}

void TMTDataFieldEh::Assign(TPersistent* Source)
{
    // Only data-field sources are copied here; anything else is handed to TComponent::Assign.
    if (auto* f = dynamic_cast<TMTDataFieldEh*>(Source)) {
        CopyBaseProps(f);
        return;
    }
    TComponent::Assign(Source);
}

void TMTDataFieldEh::AssignDataType(TFieldType)
{
    // Reached by any class that does not override it.
    DatabaseError(QStringLiteral("Can't assign DataType from Field"));
}

namespace {
// Common failure of the subclasses' AssignDataType for a framework type the class cannot hold.
[[noreturn]] void CantAssignType()
{
    DatabaseError(QStringLiteral("Can not assign DataType from Field"));
}
}

// ---------------------------------------------------------------- string

DOV_PUBLISHED(TMTStringDataFieldEh)
{
    P.Prop("StringDataType", &TMTStringDataFieldEh::StringDataType, &TMTStringDataFieldEh::SetStringDataType);
    P.Prop("Alignment", &TMTDataFieldEh::GetAlignment, &TMTDataFieldEh::SetAlignment).Default(taLeftJustify);
    P.Prop("DefaultExpression", &TMTDataFieldEh::GetDefaultExpression, &TMTDataFieldEh::SetDefaultExpression);
    P.Prop("DisplayLabel", &TMTDataFieldEh::GetDisplayLabel, &TMTDataFieldEh::SetDisplayLabel);
    // Whether the width is streamed is decided by IsDisplayWidthStored, the same test AssignProps
    // uses on framework fields.
    P.Prop("DisplayWidth", &TMTDataFieldEh::DisplayWidthProp, &TMTDataFieldEh::SetDisplayWidth)
        .Stored(&TMTDataFieldEh::IsDisplayWidthStored);
    P.Prop("EditMask", &TMTDataFieldEh::GetEditMask, &TMTDataFieldEh::SetEditMask);
    P.Prop("Required", &TMTDataFieldEh::GetRequired, &TMTDataFieldEh::SetRequired).Default(false);
    P.Prop("Visible", &TMTDataFieldEh::GetVisible, &TMTDataFieldEh::SetVisible).Default(true);
    P.Prop("FixedChar", &TMTStringDataFieldEh::FixedChar, &TMTStringDataFieldEh::SetFixedChar).Default(false);
    // The default of 20 matches the string constructor; the two must change together.
    P.Prop("Size", &TMTDataFieldEh::GetSize, &TMTDataFieldEh::SetSize).Default(20);
    P.Prop("Transliterate", &TMTStringDataFieldEh::Transliterate, &TMTStringDataFieldEh::SetTransliterate).Default(false);
}

TMTStringDataFieldEh::TMTStringDataFieldEh(TComponent* AOwner) : TMTDataFieldEh(AOwner)
{
    FSize = 20;
}

TFieldType TMTStringDataFieldEh::GetDataType() const
{
    // Indexed by FStringDataType, so the table must list types in the order of the enumerators
    // that AssignDataType maps each type to.
    static const TFieldType map[] = {ftString, ftFixedChar, ftWideString, ftGuid, ftFixedWideChar, ftOraInterval};
    return map[FStringDataType];
}

void TMTStringDataFieldEh::SetStringDataType(TMTStringDataTypeEh v)
{
    if (v == FStringDataType)
        return;
    FStringDataType = v;
    // The variant type is refreshed before Changed, so a listener on the structure already sees
    // the new one.
    UpdateVarDataType();
    Changed();
}

void TMTStringDataFieldEh::SetFixedChar(bool v)
{
    if (v != FFixedChar) { FFixedChar = v; Changed(); }
}

void TMTStringDataFieldEh::SetTransliterate(bool v)
{
    if (v != FTransliterate) { FTransliterate = v; Changed(); }
}

void TMTStringDataFieldEh::AssignDataType(TFieldType FieldType)
{
    switch (FieldType) {
    case ftString: SetStringDataType(fdtStringEh); break;
    case ftFixedChar: SetStringDataType(fdtFixedCharEh); break;
    case ftWideString: SetStringDataType(fdtWideStringEh); break;
    case ftGuid: SetStringDataType(fdtGuidEh); break;
    case ftFixedWideChar: SetStringDataType(fdtFixedWideCharEh); break;
    case ftOraInterval: SetStringDataType(fdtOraIntervalEh); break;
    default: CantAssignType();
    }
}

void TMTStringDataFieldEh::Assign(TPersistent* Source)
{
    // Base properties, size included, are copied first; the string kind and flags follow only when
    // Source is a string field.
    TMTDataFieldEh::Assign(Source);
    if (auto* s = dynamic_cast<TMTStringDataFieldEh*>(Source)) {
        SetStringDataType(s->FStringDataType);
        SetFixedChar(s->FFixedChar);
        SetTransliterate(s->FTransliterate);
    }
}

// ---------------------------------------------------------------- numeric

DOV_PUBLISHED(TMTNumericDataFieldEh)
{
    P.Prop("NumericDataType", &TMTNumericDataFieldEh::NumericDataType, &TMTNumericDataFieldEh::SetNumericDataType);
    P.Prop("AutoIncrement", &TMTDataFieldEh::GetAutoIncrement, &TMTDataFieldEh::SetAutoIncrement);
    // Right justification as default matches the numeric constructor.
    P.Prop("Alignment", &TMTDataFieldEh::GetAlignment, &TMTDataFieldEh::SetAlignment).Default(taRightJustify);
    P.Prop("DefaultExpression", &TMTDataFieldEh::GetDefaultExpression, &TMTDataFieldEh::SetDefaultExpression);
    P.Prop("DisplayLabel", &TMTDataFieldEh::GetDisplayLabel, &TMTDataFieldEh::SetDisplayLabel);
    P.Prop("DisplayWidth", &TMTDataFieldEh::DisplayWidthProp, &TMTDataFieldEh::SetDisplayWidth)
        .Stored(&TMTDataFieldEh::IsDisplayWidthStored);
    P.Prop("EditMask", &TMTDataFieldEh::GetEditMask, &TMTDataFieldEh::SetEditMask);
    P.Prop("Required", &TMTDataFieldEh::GetRequired, &TMTDataFieldEh::SetRequired).Default(false);
    P.Prop("Visible", &TMTDataFieldEh::GetVisible, &TMTDataFieldEh::SetVisible).Default(true);
    P.Prop("DisplayFormat", &TMTNumericDataFieldEh::DisplayFormat, &TMTNumericDataFieldEh::SetDisplayFormat);
    P.Prop("EditFormat", &TMTNumericDataFieldEh::EditFormat, &TMTNumericDataFieldEh::SetEditFormat);
    P.Prop("currency", &TMTNumericDataFieldEh::IsCurrency, &TMTNumericDataFieldEh::SetCurrency);
    P.Prop("MaxValue", &TMTNumericDataFieldEh::MaxValue, &TMTNumericDataFieldEh::SetMaxValue);
    P.Prop("MinValue", &TMTNumericDataFieldEh::MinValue, &TMTNumericDataFieldEh::SetMinValue);
    P.Prop("Precision", &TMTNumericDataFieldEh::Precision, &TMTNumericDataFieldEh::SetPrecision);
    P.Prop("Scale", &TMTNumericDataFieldEh::Scale, &TMTNumericDataFieldEh::SetScale)
        .Stored(&TMTNumericDataFieldEh::IsScaleStored);
}

TMTNumericDataFieldEh::TMTNumericDataFieldEh(TComponent* AOwner) : TMTDataFieldEh(AOwner)
{
    FAlignment = taRightJustify;
}

TFieldType TMTNumericDataFieldEh::GetDataType() const
{
    // Same table as in AssignDataType; both must stay identical and in the order of the numeric
    // enumerators.
    static const TFieldType map[] = {ftSmallint, ftInteger, ftWord, ftFloat, ftCurrency, ftBCD, ftAutoInc,
                                     ftLargeint, ftFMTBcd, ftLongWord, ftShortint, ftByte, ftExtended};
    return map[FNumericDataType];
}

int TMTNumericDataFieldEh::GetDefaultWidth() const
{
    // Large integers get 15; BCD kinds with a precision p get p + 1, so precision 18 gives 19;
    // everything else, BCD without a precision included, gets 10.
    if (FNumericDataType == fdtLargeintEh)
        return 15;
    if ((FNumericDataType == fdtBCDEh || FNumericDataType == fdtFMTBcdEh) && FPrecision > 0)
        return FPrecision + 1;
    return 10;
}

void TMTNumericDataFieldEh::SetNumericDataType(TMTNumericDataTypeEh v)
{
    if (v == FNumericDataType)
        return;
    FNumericDataType = v;
    UpdateVarDataType();
    Changed();
}

#define DOV_NSETTER(Name, Type, Member)                       \
    void TMTNumericDataFieldEh::Set##Name(Type v)             \
    {                                                         \
        if (Member == v)                                      \
            return;                                           \
        Member = v;                                           \
        Changed();                                            \
    }
DOV_NSETTER(DisplayFormat, const QString&, FDisplayFormat)
DOV_NSETTER(EditFormat, const QString&, FEditFormat)
DOV_NSETTER(Currency, bool, FCurrency)
DOV_NSETTER(MaxValue, double, FMaxValue)
DOV_NSETTER(MinValue, double, FMinValue)
DOV_NSETTER(Precision, int, FPrecision)
#undef DOV_NSETTER

void TMTNumericDataFieldEh::AssignDataType(TFieldType FieldType)
{
    static const TFieldType map[] = {ftSmallint, ftInteger, ftWord, ftFloat, ftCurrency, ftBCD, ftAutoInc,
                                     ftLargeint, ftFMTBcd, ftLongWord, ftShortint, ftByte, ftExtended};
    // Linear search of the table; position i becomes enumerator i, so ftLargeint at position 7
    // selects the eighth numeric kind. Any type not listed raises.
    for (int i = 0; i < 13; ++i)
        if (map[i] == FieldType) {
            SetNumericDataType(TMTNumericDataTypeEh(i));
            // money, as the framework's currency field is, unless a field says otherwise
            if (FieldType == ftCurrency)
                SetCurrency(true);
            return;
        }
    CantAssignType();
}

void TMTNumericDataFieldEh::Assign(TPersistent* Source)
{
    auto* s = dynamic_cast<TMTNumericDataFieldEh*>(Source);
    if (s)
        SetNumericDataType(s->FNumericDataType);   // first, so that Scale is sizable
    TMTDataFieldEh::Assign(Source);
    if (s) {
        SetDisplayFormat(s->FDisplayFormat);
        SetEditFormat(s->FEditFormat);
        SetCurrency(s->FCurrency);
        SetMaxValue(s->FMaxValue);
        SetMinValue(s->FMinValue);
        SetPrecision(s->FPrecision);
        // Scale is copied only when the kind just set is sizable.
        if (CanDinaSize())
            SetScale(s->Scale());
    }
}

// ---------------------------------------------------------------- date/time

DOV_PUBLISHED(TMTDateTimeDataFieldEh)
{
    P.Prop("DateTimeDataType", &TMTDateTimeDataFieldEh::DateTimeDataType, &TMTDateTimeDataFieldEh::SetDateTimeDataType);
    P.Prop("Alignment", &TMTDataFieldEh::GetAlignment, &TMTDataFieldEh::SetAlignment).Default(taLeftJustify);
    P.Prop("DefaultExpression", &TMTDataFieldEh::GetDefaultExpression, &TMTDataFieldEh::SetDefaultExpression);
    P.Prop("DisplayLabel", &TMTDataFieldEh::GetDisplayLabel, &TMTDataFieldEh::SetDisplayLabel);
    P.Prop("DisplayWidth", &TMTDataFieldEh::DisplayWidthProp, &TMTDataFieldEh::SetDisplayWidth)
        .Stored(&TMTDataFieldEh::IsDisplayWidthStored);
    P.Prop("EditMask", &TMTDataFieldEh::GetEditMask, &TMTDataFieldEh::SetEditMask);
    P.Prop("Required", &TMTDataFieldEh::GetRequired, &TMTDataFieldEh::SetRequired).Default(false);
    P.Prop("Visible", &TMTDataFieldEh::GetVisible, &TMTDataFieldEh::SetVisible).Default(true);
    P.Prop("DisplayFormat", &TMTDateTimeDataFieldEh::DisplayFormat, &TMTDateTimeDataFieldEh::SetDisplayFormat);
}

TMTDateTimeDataFieldEh::TMTDateTimeDataFieldEh(TComponent* AOwner) : TMTDataFieldEh(AOwner)
{
}

TFieldType TMTDateTimeDataFieldEh::GetDataType() const
{
    static const TFieldType map[] = {ftDate, ftTime, ftDateTime};
    return map[FDateTimeDataType];
}

void TMTDateTimeDataFieldEh::SetDateTimeDataType(TMTDateTimeDataTypeEh v)
{
    if (v == FDateTimeDataType)
        return;
    FDateTimeDataType = v;
    UpdateVarDataType();
    Changed();
}

void TMTDateTimeDataFieldEh::SetDisplayFormat(const QString& v)
{
    if (v != FDisplayFormat) { FDisplayFormat = v; Changed(); }
}

void TMTDateTimeDataFieldEh::AssignDataType(TFieldType FieldType)
{
    // Only date, time and date-time are accepted; any other type raises.
    switch (FieldType) {
    case ftDate: SetDateTimeDataType(fdtDateEh); break;
    case ftTime: SetDateTimeDataType(fdtTimeEh); break;
    case ftDateTime: SetDateTimeDataType(fdtDateTimeEh); break;
    default: CantAssignType();
    }
}

void TMTDateTimeDataFieldEh::Assign(TPersistent* Source)
{
    TMTDataFieldEh::Assign(Source);
    if (auto* s = dynamic_cast<TMTDateTimeDataFieldEh*>(Source)) {
        SetDateTimeDataType(s->FDateTimeDataType);
        SetDisplayFormat(s->FDisplayFormat);
    }
}

// ---------------------------------------------------------------- blob

DOV_PUBLISHED(TMTBlobDataFieldEh)
{
    P.Prop("Alignment", &TMTDataFieldEh::GetAlignment, &TMTDataFieldEh::SetAlignment).Default(taLeftJustify);
    P.Prop("DefaultExpression", &TMTDataFieldEh::GetDefaultExpression, &TMTDataFieldEh::SetDefaultExpression);
    P.Prop("DisplayLabel", &TMTDataFieldEh::GetDisplayLabel, &TMTDataFieldEh::SetDisplayLabel);
    P.Prop("DisplayWidth", &TMTDataFieldEh::DisplayWidthProp, &TMTDataFieldEh::SetDisplayWidth)
        .Stored(&TMTDataFieldEh::IsDisplayWidthStored);
    P.Prop("EditMask", &TMTDataFieldEh::GetEditMask, &TMTDataFieldEh::SetEditMask);
    P.Prop("Required", &TMTDataFieldEh::GetRequired, &TMTDataFieldEh::SetRequired).Default(false);
    P.Prop("Visible", &TMTDataFieldEh::GetVisible, &TMTDataFieldEh::SetVisible).Default(true);
    P.Prop("BlobType", &TMTBlobDataFieldEh::BlobType, &TMTBlobDataFieldEh::SetBlobType);
    P.Prop("GraphicHeader", &TMTBlobDataFieldEh::GraphicHeader, &TMTBlobDataFieldEh::SetGraphicHeader);
    P.Prop("Transliterate", &TMTBlobDataFieldEh::Transliterate, &TMTBlobDataFieldEh::SetTransliterate);
}

TMTBlobDataFieldEh::TMTBlobDataFieldEh(TComponent* AOwner) : TMTDataFieldEh(AOwner)
{
}

void TMTBlobDataFieldEh::SetBlobType(TBlobType v)
{
    if (v == FBlobType)
        return;
    FBlobType = v;
    UpdateVarDataType();
    Changed();
}

void TMTBlobDataFieldEh::SetGraphicHeader(bool v)
{
    if (v != FGraphicHeader) { FGraphicHeader = v; Changed(); }
}

void TMTBlobDataFieldEh::SetTransliterate(bool v)
{
    if (v != FTransliterate) { FTransliterate = v; Changed(); }
}

void TMTBlobDataFieldEh::AssignDataType(TFieldType FieldType)
{
    // Types outside this open range are ignored without error, unlike the sibling classes, and the
    // blob type stays as it was.
    if (FieldType > ftAutoInc && FieldType < ftOraTimeStamp)
        SetBlobType(FieldType);
}

void TMTBlobDataFieldEh::Assign(TPersistent* Source)
{
    TMTDataFieldEh::Assign(Source);
    if (auto* s = dynamic_cast<TMTBlobDataFieldEh*>(Source)) {
        SetBlobType(s->FBlobType);
        SetGraphicHeader(s->FGraphicHeader);
        SetTransliterate(s->FTransliterate);
    }
}

// ---------------------------------------------------------------- Boolean

DOV_PUBLISHED(TMTBooleanDataFieldEh)
{
    P.Prop("Alignment", &TMTDataFieldEh::GetAlignment, &TMTDataFieldEh::SetAlignment).Default(taLeftJustify);
    P.Prop("DefaultExpression", &TMTDataFieldEh::GetDefaultExpression, &TMTDataFieldEh::SetDefaultExpression);
    P.Prop("DisplayLabel", &TMTDataFieldEh::GetDisplayLabel, &TMTDataFieldEh::SetDisplayLabel);
    P.Prop("DisplayWidth", &TMTDataFieldEh::DisplayWidthProp, &TMTDataFieldEh::SetDisplayWidth)
        .Stored(&TMTDataFieldEh::IsDisplayWidthStored);
    P.Prop("EditMask", &TMTDataFieldEh::GetEditMask, &TMTDataFieldEh::SetEditMask);
    P.Prop("Required", &TMTDataFieldEh::GetRequired, &TMTDataFieldEh::SetRequired).Default(false);
    P.Prop("Visible", &TMTDataFieldEh::GetVisible, &TMTDataFieldEh::SetVisible).Default(true);
    P.Prop("DisplayValues", &TMTBooleanDataFieldEh::DisplayValues, &TMTBooleanDataFieldEh::SetDisplayValues);
}

TMTBooleanDataFieldEh::TMTBooleanDataFieldEh(TComponent* AOwner) : TMTDataFieldEh(AOwner)
{
}

int TMTBooleanDataFieldEh::GetDefaultWidth() const
{
    // Length of the longer of "True" and "False": 5.
    return int(std::max(QStringLiteral("True").size(), QStringLiteral("False").size()));
}

void TMTBooleanDataFieldEh::SetDisplayValues(const QString& v)
{
    if (v != FDisplayValues) { FDisplayValues = v; Changed(); }
}

void TMTBooleanDataFieldEh::Assign(TPersistent* Source)
{
    TMTDataFieldEh::Assign(Source);
    if (auto* s = dynamic_cast<TMTBooleanDataFieldEh*>(Source))
        SetDisplayValues(s->FDisplayValues);
}

// ---------------------------------------------------------------- interface

DOV_PUBLISHED(TMTInterfaceDataFieldEh)
{
    P.Prop("Alignment", &TMTDataFieldEh::GetAlignment, &TMTDataFieldEh::SetAlignment).Default(taLeftJustify);
    P.Prop("DefaultExpression", &TMTDataFieldEh::GetDefaultExpression, &TMTDataFieldEh::SetDefaultExpression);
    P.Prop("DisplayLabel", &TMTDataFieldEh::GetDisplayLabel, &TMTDataFieldEh::SetDisplayLabel);
    P.Prop("DisplayWidth", &TMTDataFieldEh::DisplayWidthProp, &TMTDataFieldEh::SetDisplayWidth)
        .Stored(&TMTDataFieldEh::IsDisplayWidthStored);
    P.Prop("InterfaceDataType", &TMTInterfaceDataFieldEh::InterfaceDataType, &TMTInterfaceDataFieldEh::SetInterfaceDataType);
    P.Prop("Required", &TMTDataFieldEh::GetRequired, &TMTDataFieldEh::SetRequired).Default(false);
    P.Prop("Visible", &TMTDataFieldEh::GetVisible, &TMTDataFieldEh::SetVisible).Default(true);
}

TMTInterfaceDataFieldEh::TMTInterfaceDataFieldEh(TComponent* AOwner) : TMTDataFieldEh(AOwner)
{
}

void TMTInterfaceDataFieldEh::SetInterfaceDataType(TMTInterfaceDataTypeEh v)
{
    if (v == FInterfaceDataType)
        return;
    FInterfaceDataType = v;
    UpdateVarDataType();
    Changed();
}

void TMTInterfaceDataFieldEh::AssignDataType(TFieldType FieldType)
{
    if (FieldType == ftInterface)
        SetInterfaceDataType(fdtInterfaceEh);
    else if (FieldType == ftIDispatch)
        SetInterfaceDataType(fdtIDispatchEh);
    else
        CantAssignType();
}

// ---------------------------------------------------------------- variant

DOV_PUBLISHED(TMTVariantDataFieldEh)
{
    P.Prop("Alignment", &TMTDataFieldEh::GetAlignment, &TMTDataFieldEh::SetAlignment).Default(taLeftJustify);
    P.Prop("DefaultExpression", &TMTDataFieldEh::GetDefaultExpression, &TMTDataFieldEh::SetDefaultExpression);
    P.Prop("DisplayLabel", &TMTDataFieldEh::GetDisplayLabel, &TMTDataFieldEh::SetDisplayLabel);
    P.Prop("DisplayWidth", &TMTDataFieldEh::DisplayWidthProp, &TMTDataFieldEh::SetDisplayWidth)
        .Stored(&TMTDataFieldEh::IsDisplayWidthStored);
    P.Prop("VariantDataType", &TMTVariantDataFieldEh::VariantDataType, &TMTVariantDataFieldEh::SetVariantDataType);
    P.Prop("Required", &TMTDataFieldEh::GetRequired, &TMTDataFieldEh::SetRequired).Default(false);
    P.Prop("Size", &TMTDataFieldEh::GetSize, &TMTDataFieldEh::SetSize).Stored(&TMTVariantDataFieldEh::IsSizeStored);
    P.Prop("Visible", &TMTDataFieldEh::GetVisible, &TMTDataFieldEh::SetVisible).Default(true);
}

TMTVariantDataFieldEh::TMTVariantDataFieldEh(TComponent* AOwner) : TMTDataFieldEh(AOwner)
{
}

TFieldType TMTVariantDataFieldEh::GetDataType() const
{
    // Indexed by FVariantDataType in the order of the enumerators AssignDataType maps to.
    static const TFieldType map[] = {ftVariant, ftBytes, ftVarBytes};
    return map[FVariantDataType];
}

void TMTVariantDataFieldEh::SetVariantDataType(TMTVariantDataTypeEh v)
{
    if (v == FVariantDataType)
        return;
    FVariantDataType = v;
    UpdateVarDataType();
    Changed();
}

void TMTVariantDataFieldEh::AssignDataType(TFieldType FieldType)
{
    switch (FieldType) {
    case ftVariant: SetVariantDataType(fdtVariant); break;
    case ftBytes: SetVariantDataType(fdtBytes); break;
    case ftVarBytes: SetVariantDataType(fdtVarBytes); break;
    default: CantAssignType();
    }
}

// ---------------------------------------------------------------- object reference

DOV_PUBLISHED(TMTRefObjectFieldEh)
{
    P.Prop("Alignment", &TMTDataFieldEh::GetAlignment, &TMTDataFieldEh::SetAlignment).Default(taLeftJustify);
    P.Prop("DisplayLabel", &TMTDataFieldEh::GetDisplayLabel, &TMTDataFieldEh::SetDisplayLabel);
    P.Prop("DisplayWidth", &TMTDataFieldEh::DisplayWidthProp, &TMTDataFieldEh::SetDisplayWidth)
        .Stored(&TMTDataFieldEh::IsDisplayWidthStored);
    P.Prop("Required", &TMTDataFieldEh::GetRequired, &TMTDataFieldEh::SetRequired).Default(false);
    P.Prop("Visible", &TMTDataFieldEh::GetVisible, &TMTDataFieldEh::SetVisible).Default(true);
}

TMTRefObjectFieldEh::TMTRefObjectFieldEh(TComponent* AOwner) : TMTDataFieldEh(AOwner)
{
}

void TMTRefObjectFieldEh::AssignDataType(TFieldType FieldType)
{
    // The class holds a single type, so ftUnknown needs no change and any other type raises.
    if (FieldType != ftUnknown)
        CantAssignType();
}

// ---------------------------------------------------------------- SQL time stamp

DOV_PUBLISHED(TMTSQLTimeStampDataFieldEh)
{
    P.Prop("SQLTimeStampDataFieldType", &TMTSQLTimeStampDataFieldEh::SQLTimeStampDataFieldType,
           &TMTSQLTimeStampDataFieldEh::SetSQLTimeStampDataFieldType);
    P.Prop("Alignment", &TMTDataFieldEh::GetAlignment, &TMTDataFieldEh::SetAlignment).Default(taLeftJustify);
    P.Prop("DefaultExpression", &TMTDataFieldEh::GetDefaultExpression, &TMTDataFieldEh::SetDefaultExpression);
    P.Prop("DisplayLabel", &TMTDataFieldEh::GetDisplayLabel, &TMTDataFieldEh::SetDisplayLabel);
    P.Prop("DisplayWidth", &TMTDataFieldEh::DisplayWidthProp, &TMTDataFieldEh::SetDisplayWidth)
        .Stored(&TMTDataFieldEh::IsDisplayWidthStored);
    P.Prop("EditMask", &TMTDataFieldEh::GetEditMask, &TMTDataFieldEh::SetEditMask);
    P.Prop("Required", &TMTDataFieldEh::GetRequired, &TMTDataFieldEh::SetRequired).Default(false);
    P.Prop("Visible", &TMTDataFieldEh::GetVisible, &TMTDataFieldEh::SetVisible).Default(true);
    P.Prop("DisplayFormat", &TMTSQLTimeStampDataFieldEh::DisplayFormat, &TMTSQLTimeStampDataFieldEh::SetDisplayFormat);
}

TMTSQLTimeStampDataFieldEh::TMTSQLTimeStampDataFieldEh(TComponent* AOwner) : TMTDataFieldEh(AOwner)
{
}

void TMTSQLTimeStampDataFieldEh::SetSQLTimeStampDataFieldType(TMTSQLTimeStampDataTypeEh v)
{
    if (v == FSQLTimeStampDataFieldType)
        return;
    FSQLTimeStampDataFieldType = v;
    UpdateVarDataType();
    Changed();
}

void TMTSQLTimeStampDataFieldEh::SetDisplayFormat(const QString& v)
{
    if (v != FDisplayFormat) { FDisplayFormat = v; Changed(); }
}

void TMTSQLTimeStampDataFieldEh::AssignDataType(TFieldType FieldType)
{
    if (FieldType == ftTimeStamp)
        SetSQLTimeStampDataFieldType(fdtTimeStampEh);
    else if (FieldType == ftOraTimeStamp)
        SetSQLTimeStampDataFieldType(fdtOraTimeStampEh);
    else
        CantAssignType();
}

void TMTSQLTimeStampDataFieldEh::Assign(TPersistent* Source)
{
    TMTDataFieldEh::Assign(Source);
    if (auto* s = dynamic_cast<TMTSQLTimeStampDataFieldEh*>(Source)) {
        SetSQLTimeStampDataFieldType(s->FSQLTimeStampDataFieldType);
        SetDisplayFormat(s->FDisplayFormat);
    }
}
