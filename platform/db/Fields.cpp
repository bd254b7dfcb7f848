/*
 * Implements the field objects that stand between a dataset's record data and its callers. Each
 * TField reads and writes its value through its TDataSet's GetFieldData and SetFieldData. Typed
 * subclasses convert text, integers, floats, currency, BCD, dates, booleans and bytes to and from
 * the variant stored there, checking ranges before they call SetData. Display and edit text comes
 * from GetText unless an OnGetText handler replaces it. Structural properties require the owning
 * dataset to be inactive, and changes to the field list or layout are announced through DataEvent.
 * TFields keeps a dataset's ordered field list, and lookup fields resolve their values through a
 * second dataset or through a cached TLookupList.
 */
#include "DB.h"
#include "platform/rtl/VarOrder.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Filer.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsTextValue(const Variant& v)
{
    return VarIsStr(v);
}

QByteArray VarToBytes(const Variant& v)
{
    // Null and empty both give an empty byte array, so callers never need to tell the two apart.
    if (v.IsNull() || v.IsEmpty())
        return {};
    // An array is read element by element, and each element's integer value is cut to one char.
    // For example, elements 65, 66 and 67 give the bytes "ABC".
    if (v.IsArray()) {
        QByteArray out;
        const int lo = v.ArrayLowBound(), hi = v.ArrayHighBound();
        out.reserve(hi - lo + 1);
        for (int i = lo; i <= hi; ++i)
            out.append(char(v.GetElement(i).AsInteger()));
        return out;
    }
    // A non-array value goes through its string form, one Latin-1 byte per character.
    return v.AsString().toLatin1();
}

Variant BytesToVar(const QByteArray& b)
{
    // The bounds are 0..size-1, so three bytes give bounds 0..2 and an empty input gives 0..-1,
    // which is an array with no elements.
    Variant arr = VarArrayCreate(0, int(b.size()) - 1, varByte);
    for (int i = 0; i < b.size(); ++i)
        arr.SetElement(i, Variant::FromByte(uint8_t(b[i])));
    return arr;
}

bool SameKey(const Variant& a, const Variant& b)
{
    // Lookup keys are compared with VarOrderEquals in the locale comparison mode, not by exact
    // variant identity.
    return VarOrderEquals(a, b, {vcLocale, true, false});
}

QString NumText(double v)
{
    return FloatToStr(v);
}

}  // namespace

// ---------------------------------------------------------------- TLookupList

void TLookupList::Add(const Variant& Key, const Variant& Value)
{
    // Keys and values are kept in two parallel vectors at the same index. Duplicate keys are kept,
    // and ValueOfKey returns the first one.
    FKeys.push_back(Key);
    FValues.push_back(Value);
}

Variant TLookupList::ValueOfKey(const Variant& Key) const
{
    // A null or empty key never matches. It gives Null without scanning.
    if (Key.IsNull() || Key.IsEmpty())
        return Null();
    // The search is linear, in insertion order.
    for (size_t i = 0; i < FKeys.size(); ++i)
        if (SameKey(FKeys[i], Key))
            return FValues[i];
    return Null();
}

// ---------------------------------------------------------------- TField

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

TField::~TField()
{
    // The field is detached only if it still belongs to a dataset. TFields::Clear and ~TFields set
    // FDataSet to null first, so fields deleted through them skip this block.
    if (FDataSet) {
        TDataSet* ds = FDataSet;
        // FDataSet is cleared before the list is edited, so anything the notification below
        // reaches sees the field as already detached.
        FDataSet = nullptr;
        auto& list = ds->FFields->FList;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        // What the change makes others do may fail; the error is reported, it cannot leave a
        // destructor.
        if (!ds->ComponentState().Contains(csDestroying)) {
            try {
                ds->DataEvent(deFieldListChange, 0);
            } catch (...) {
                if (ApplicationHandleException)
                    ApplicationHandleException(this);
            }
        }
    }
}

void TField::SetDataSet(TDataSet* Value)
{
    if (Value == FDataSet)
        return;
    if (Value) {
        // Both the new and the old dataset must be inactive. CheckInactive is expected to raise
        // otherwise, before anything has changed.
        Value->CheckInactive();
        // The duplicate-name test runs before the field leaves its old dataset, so a failed move
        // leaves the field where it was.
        if (!FFieldName.isEmpty() && Value->FindField(FFieldName))
            DatabaseErrorFmt(QString::fromLatin1(DBMsg::DuplicateFieldName), {FFieldName}, Value);
    }
    if (FDataSet) {
        FDataSet->CheckInactive();
        TDataSet* old = FDataSet;
        old->FFields->Remove(this);
        // The pointer is cleared before the old dataset is told about the change, so its handlers
        // no longer find this field.
        FDataSet = nullptr;
        old->DataEvent(deFieldListChange, 0);
    }
    if (Value) {
        FDataSet = Value;
        Value->FFields->Add(this);
        Value->DataEvent(deFieldListChange, 0);
    }
}

TComponent* TField::GetParentComponent() const
{
    return FDataSet;
}

void TField::SetParentComponent(TComponent* Value)
{
    // While loading, a null parent is ignored, so a field is not detached during streaming. In
    // every other case the parent is cast to a dataset, and a parent that is not a TDataSet
    // detaches the field.
    if (!FComponentState.Contains(csLoading) || Value)
        SetDataSet(dynamic_cast<TDataSet*>(Value));
}

void TField::SetFieldName(const QString& Value)
{
    if (Value == FFieldName)
        return;
    // A change that only alters letter case skips the duplicate test, because FindField compares
    // without case and would find this field itself. For example, "Name" to "NAME" is allowed.
    if (FDataSet && Value.compare(FFieldName, Qt::CaseInsensitive) != 0 && FDataSet->FindField(Value))
        DatabaseErrorFmt(QString::fromLatin1(DBMsg::DuplicateFieldName), {Value}, FDataSet);
    FFieldName = Value;
    // A rename counts as a layout change.
    PropertyChanged(true);
}

void TField::SetFieldKind(TFieldKind Value)
{
    if (FFieldKind == Value)
        return;
    if (FDataSet)
        FDataSet->CheckInactive();
    FFieldKind = Value;
}

int TField::Index() const
{
    // Gives -1 when the field has no dataset. Otherwise it is the field's position in the
    // dataset's list.
    return FDataSet ? FDataSet->FFields->IndexOf(const_cast<TField*>(this)) : -1;
}

void TField::SetIndex(int Value)
{
    if (FDataSet)
        FDataSet->FFields->SetFieldIndex(this, Value);
}

void TField::PropertyChanged(bool LayoutAffected)
{
    // Changes to a field of an inactive dataset are not announced. LayoutAffected chooses between
    // a layout event and a plain data-change event.
    if (FDataSet && FDataSet->Active())
        FDataSet->DataEvent(LayoutAffected ? deLayoutChange : deDataSetChange, 0);
}

void TField::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // This pairs with the FreeNotification in SetLookupDataSet, so a destroyed lookup dataset is
    // never used through this field.
    if (Operation == opRemove && AComponent == FLookupDataSet)
        FLookupDataSet = nullptr;
}

bool TField::GetData(Variant& Value) const
{
    // While Validate runs, reads return the value being validated instead of the stored one. An
    // OnValidate handler can therefore inspect the new value through the ordinary getters.
    if (FValidating) {
        Value = *FValidating;
        // Null or empty counts as no data, which is how IsNull and the typed getters see a missing
        // value.
        return !(Value.IsNull() || Value.IsEmpty());
    }
    // DatabaseErrorFmt is expected to raise, so the dereference below is not reached without a
    // dataset.
    if (!FDataSet)
        DatabaseErrorFmt(QString::fromLatin1(DBMsg::NoDataSet), {DisplayName()});
    return FDataSet->GetFieldData(const_cast<TField*>(this), Value);
}

void TField::SetData(const Variant& Value)
{
    if (!FDataSet)
        DatabaseErrorFmt(QString::fromLatin1(DBMsg::NoDataSet), {DisplayName()});
    FDataSet->SetFieldData(this, Value);
}

bool TField::IsNull() const
{
    Variant v;
    // A field is null exactly when GetData reports no data, which includes a pending null value
    // during validation.
    return !GetData(v);
}

void TField::Validate(const Variant& NewValue)
{
    // Without a handler, no value is exposed and Validate costs nothing.
    if (!OnValidate)
        return;
    // FValidating points at the caller's argument, so it is valid only for the duration of this
    // call.
    FValidating = &NewValue;
    // The guard clears the pointer even if the handler throws, so later reads never see a stale
    // reference.
    auto cleanup = Finally([&] { FValidating = nullptr; });
    OnValidate(this);
}

void TField::Change()
{
    if (OnChange)
        OnChange(this);
}

void TField::FocusControl()
{
    if (FDataSet && FDataSet->Active()) {
        TField* f = this;
        // The address of a local TField pointer is passed as the event's integer argument. It is
        // valid only during this DataEvent call.
        FDataSet->DataEvent(deFocusControl, NativeInt(&f));
    }
}

void TField::Assign(TPersistent* Source)
{
    // Assigning null clears the field instead of copying anything.
    if (!Source) {
        Clear();
        return;
    }
    // Another field is copied by value through its variant, so the conversion rules of this
    // field's SetAsVariant apply.
    if (auto* f = dynamic_cast<TField*>(Source)) {
        SetAsVariant(f->Value());
        return;
    }
    TComponent::Assign(Source);
}

void TField::AccessError(const char* TypeName) const
{
    DatabaseErrorFmt(QString::fromLatin1(DBMsg::FieldAccessError), {DisplayName(), QString::fromLatin1(TypeName)});
}

void TField::RangeError(double Value, double Min, double Max) const
{
    DatabaseErrorFmt(QString::fromLatin1(DBMsg::FieldRangeError),
                     {NumText(Value), DisplayName(), NumText(Min), NumText(Max)});
}

namespace {

constexpr double kMinDateTime = -693593.0;   // 01.01.0001
constexpr double kEndDateTime = 2958466.0;   // 01.01.10000, the first day past the range

}  // namespace

bool IsValidDateTimeValue(double v)
{
    // Values from the first valid day up to, but not including, kEndDateTime pass. Any comparison
    // with NaN is false, so NaN fails.
    return v >= kMinDateTime && v < kEndDateTime;   // false for NaN
}

void DateTimeRangeError(double v, const QString& FieldName)
{
    // The message reports kEndDateTime - 1 as the last allowed value, because the range is
    // half-open.
    DatabaseErrorFmt(QString::fromLatin1(DBMsg::FieldRangeError),
                     {NumText(v), FieldName, DateToStr(kMinDateTime), DateToStr(kEndDateTime - 1)});
}

void TField::SetVarValue(const Variant& v)
{
    // The variant type that matches the field's data type decides whether the incoming value is
    // converted.
    const TVarType vt = FieldTypeVarType(FDataType);
    // Null and empty are both stored as Null.
    if (v.IsNull() || v.IsEmpty())
        SetData(Null());
    else if (vt == varVariant || vt == varError || vt == varEmpty || v.VarType() == vt)
        SetData(v);
    else
        SetData(VarAsType(v, vt));
}

// ---- typed access, base forms: through the variant ----

Variant TField::GetAsVariant() const
{
    Variant v;
    // A missing value becomes Null, never Empty, so the typed getters below only have to test
    // IsNull.
    if (!GetData(v))
        return Null();
    return v;
}

void TField::SetAsVariantImpl(const Variant& v)
{
    SetVarValue(v);
}

QString TField::GetAsString() const { return VarToStr(GetAsVariant()); }
void TField::SetAsStringImpl(const QString& v) { SetAsVariant(Variant(v)); }

int32_t TField::GetAsInteger() const
{
    Variant v = GetAsVariant();
    // The typed getters map null to a neutral default: 0, 0.0, an empty currency, a null BCD or
    // false.
    return v.IsNull() ? 0 : v.AsInteger();
}

int64_t TField::GetAsLargeInt() const
{
    Variant v = GetAsVariant();
    return v.IsNull() ? 0 : v.AsInt64();
}

void TField::SetAsLargeIntImpl(int64_t v) { SetAsVariant(Variant((long long)v)); }

double TField::GetAsFloat() const
{
    Variant v = GetAsVariant();
    return v.IsNull() ? 0.0 : v.AsDouble();
}

void TField::SetAsFloatImpl(double v) { SetAsVariant(Variant(v)); }

Currency TField::GetAsCurrency() const
{
    Variant v = GetAsVariant();
    return v.IsNull() ? Currency() : v.AsCurrency();
}

void TField::SetAsCurrencyImpl(Currency v) { SetAsVariant(Variant(v)); }

TBcd TField::GetAsBCD() const
{
    Variant v = GetAsVariant();
    return v.IsNull() ? NullBcd() : VarToBcd(v);
}

TDateTime TField::GetAsDateTime() const
{
    Variant v = GetAsVariant();
    return v.IsNull() ? 0.0 : v.AsDateTime();
}

void TField::SetAsDateTimeImpl(TDateTime v) { SetAsVariant(Variant::FromDate(v)); }

bool TField::GetAsBoolean() const
{
    Variant v = GetAsVariant();
    return !v.IsNull() && v.AsBoolean();
}

void TField::SetAsBooleanImpl(bool v) { SetAsVariant(Variant(v)); }

TSQLTimeStamp TField::AsSQLTimeStamp() const
{
    Variant v = GetAsVariant();
    if (v.IsNull())
        return TSQLTimeStamp();
    // A value already stored as an SQL timestamp is returned as it is. Other values go through a
    // TDateTime, so their precision is limited to what a TDateTime holds.
    if (VarIsSQLTimeStamp(v))
        return v.AsSQLTimeStamp();
    return DateTimeToSQLTimeStamp(v.AsDateTime());
}

Variant TField::OldValue() const
{
    // Old, new and current values are read through the dataset's state-specific accessor. Without
    // a dataset each one is Null.
    return FDataSet ? FDataSet->GetStateFieldValue(dsOldValue, const_cast<TField*>(this)) : Null();
}

Variant TField::NewValue() const
{
    return FDataSet ? FDataSet->GetStateFieldValue(dsNewValue, const_cast<TField*>(this)) : Null();
}

void TField::SetNewValue(const Variant& v)
{
    if (FDataSet)
        FDataSet->SetStateFieldValue(dsNewValue, this, v);
}

Variant TField::CurValue() const
{
    return FDataSet ? FDataSet->GetStateFieldValue(dsCurValue, const_cast<TField*>(this)) : Null();
}

void TField::GetText(QString& Text, bool) const
{
    Text = GetAsString();
}

QString TField::Text() const
{
    QString s;
    // An OnGetText handler replaces GetText completely. The second argument tells it whether
    // display text (true) or edit text (false) is wanted.
    if (OnGetText)
        OnGetText(const_cast<TField*>(this), s, false);
    else
        GetText(s, false);
    return s;
}

QString TField::DisplayText() const
{
    QString s;
    if (OnGetText)
        OnGetText(const_cast<TField*>(this), s, true);
    else
        GetText(s, true);
    return s;
}

void TField::SetText(const QString& v)
{
    // OnSetText likewise replaces the field's own parsing.
    if (OnSetText)
        OnSetText(this, v);
    else
        SetTextImpl(v);
}

bool TField::IsValidChar(QChar c) const
{
    // Numeric fields clear FValidCharsAll and list their allowed characters in FValidChars.
    return FValidCharsAll || FValidChars.contains(c);
}

// ---- properties ----

void TField::SetDisplayLabel(const QString& v)
{
    // A label equal to the field name is stored as empty.
    QString nv = v == FFieldName ? QString() : v;
    if (nv != FDisplayLabel) {
        FDisplayLabel = nv;
        PropertyChanged(true);
    }
}

void TField::SetDisplayWidth(int v)
{
    if (v != FDisplayWidth) {
        FDisplayWidth = v;
        PropertyChanged(true);
    }
}

void TField::SetAlignment(TAlignment v)
{
    if (v != FAlignment) {
        FAlignment = v;
        PropertyChanged(false);
    }
}

void TField::SetVisible(bool v)
{
    if (v != FVisible) {
        FVisible = v;
        PropertyChanged(true);
    }
}

void TField::SetReadOnly(bool v)
{
    if (v != FReadOnly) {
        FReadOnly = v;
        PropertyChanged(false);
    }
}

bool TField::CanModify() const
{
    // A read-only field, a field without a dataset, or a field of an inactive dataset can never be
    // modified.
    if (FReadOnly || !FDataSet || !FDataSet->Active())
        return false;
    switch (FFieldKind) {
    case fkData:
    case fkInternalCalc:
        return FDataSet->CanModify();
    // A lookup field is edited through its key fields. It is modifiable only when it has key
    // fields and every one of them exists and can itself be modified.
    case fkLookup: {
        if (FKeyFields.isEmpty())
            return false;
        for (const QString& n : SplitFieldNames(FKeyFields)) {
            TField* k = FDataSet->FindField(n);
            if (!k || !k->CanModify())
                return false;
        }
        return true;
    }
    // Every other field kind is read-only.
    default:
        return false;
    }
}

void TField::CheckSize(int v) const
{
    // The base field accepts only a size of 0. Subclasses with a meaningful size widen this test.
    if (v != 0)
        DatabaseError(QString::fromLatin1(DBMsg::InvalidFieldSize));
}

void TField::SetSize(int v)
{
    // The dataset must be inactive, and the size is checked before it is stored, so a rejected
    // size leaves FSize unchanged.
    if (FDataSet)
        FDataSet->CheckInactive();
    CheckSize(v);
    FSize = v;
}

void TField::SetKeyFields(const QString& v)
{
    if (FDataSet)
        FDataSet->CheckInactive();
    FKeyFields = v;
}

void TField::SetLookupDataSet(TDataSet* v)
{
    if (v == FLookupDataSet)
        return;
    if (FDataSet)
        FDataSet->CheckInactive();
    // A field cannot look up values in its own dataset.
    if (v && v == FDataSet)
        DatabaseError(QString::fromLatin1(DBMsg::CircularDataLink), this);
    // The free-notification link is moved from the old lookup dataset to the new one.
    if (FLookupDataSet)
        FLookupDataSet->RemoveFreeNotification(this);
    FLookupDataSet = v;
    if (v)
        v->FreeNotification(this);
    // Cached pairs from the previous lookup dataset no longer apply, so the cache is cleared.
    FLookupList.Clear();
}

void TField::SetLookupKeyFields(const QString& v)
{
    if (FDataSet)
        FDataSet->CheckInactive();
    FLookupKeyFields = v;
}

void TField::SetLookupResultField(const QString& v)
{
    if (FDataSet)
        FDataSet->CheckInactive();
    FLookupResultField = v;
}

void TField::SetLookupCache(bool v)
{
    FLookupCache = v;
    // Turning the cache off drops it. Turning it on fills it at once, but only while the field's
    // own dataset is active.
    if (!v)
        FLookupList.Clear();
    else if (FDataSet && FDataSet->Active())
        RefreshLookupList();
}

void TField::RefreshLookupList()
{
    // The cache is emptied first, so any early return leaves it empty and not stale.
    FLookupList.Clear();
    TDataSet* ds = FLookupDataSet;
    if (!ds || !ds->Active() || FLookupKeyFields.isEmpty() || FLookupResultField.isEmpty())
        return;
    // The lookup dataset is put into browse mode before its records are scanned.
    ds->CheckBrowseMode();
    ds->ScanRecords([&] {
        // Each scanned record adds one pair: the lookup key value (an array when several key
        // fields are named) and the result field value.
        FLookupList.Add(ds->FieldValues(FLookupKeyFields), ds->FieldValues(FLookupResultField));
        return true;
    });
}

Variant TField::CalcLookupValue()
{
    if (!FDataSet || FKeyFields.isEmpty())
        return Null();
    // The key values come from this field's own dataset, from the fields named in FKeyFields.
    const Variant keys = FDataSet->FieldValues(FKeyFields);
    // With the cache on, the answer comes only from the list. A key missing from the cache gives
    // Null, and the lookup dataset is not searched.
    if (FLookupCache)
        return FLookupList.ValueOfKey(keys);
    if (FLookupDataSet && FLookupDataSet->Active()) {
        Variant v = FLookupDataSet->Lookup(FLookupKeyFields, keys, FLookupResultField);
        // An empty result from Lookup is reported as Null.
        return v.IsEmpty() ? Null() : v;
    }
    return Null();
}

// ---------------------------------------------------------------- text fields

TStringField::TStringField(TComponent* AOwner) : TField(AOwner)
{
    SetDataType(ftString);
    // A new string field defaults to a size of 20.
    FSize = 20;
}

void TStringField::SetFixedChar(bool v)
{
    FFixedChar = v;
    // The wide or narrow character type is kept and only the fixed-length choice changes. For
    // example, ftWideString with true becomes ftFixedWideChar, and ftFixedChar with false becomes
    // ftString.
    const bool wide = DataType() == ftWideString || DataType() == ftFixedWideChar;
    SetDataType(v ? (wide ? ftFixedWideChar : ftFixedChar) : (wide ? ftWideString : ftString));
}

QString TStringField::GetAsString() const
{
    Variant v;
    if (!GetData(v))
        return {};
    // A value that is already a string is returned directly. Other stored values are converted
    // with VarToStr.
    return VarIsStr(v) ? v.AsString() : VarToStr(v);
}

void TStringField::SetAsStringImpl(const QString& v)
{
    // Fields whose type maps to the OLE string variant get an OLE string. All others get a plain
    // string variant.
    if (FieldTypeVarType(DataType()) == varOleStr)
        SetData(Variant::FromOleStr(v));
    else
        SetData(Variant::FromString(v));
}

int32_t TStringField::GetAsInteger() const
{
    QString s = GetAsString();
    // Blank or whitespace-only text reads as 0 instead of going to the parser. Other text is
    // parsed as it is.
    return s.trimmed().isEmpty() ? 0 : StrToInt(s);
}

int64_t TStringField::GetAsLargeInt() const
{
    QString s = GetAsString();
    return s.trimmed().isEmpty() ? 0 : StrToInt64(s);
}

double TStringField::GetAsFloat() const
{
    QString s = GetAsString();
    return s.trimmed().isEmpty() ? 0.0 : StrToFloat(s);
}

bool TStringField::GetAsBoolean() const
{
    QString s = GetAsString();
    // Only an empty string reads as false without parsing. Whitespace is passed to StrToBool.
    return !s.isEmpty() && StrToBool(s);
}

TDateTime TStringField::GetAsDateTime() const
{
    QString s = GetAsString();
    return s.trimmed().isEmpty() ? 0.0 : StrToDateTime(s);
}

void TStringField::SetAsVariantImpl(const Variant& v)
{
    // Any non-null value is stored through its string form.
    if (v.IsNull() || v.IsEmpty())
        SetData(Null());
    else
        SetAsStringImpl(VarToStr(v));
}

void TStringField::CheckSize(int v) const
{
    // String fields accept any non-negative size, including 0.
    if (v < 0)
        DatabaseError(QString::fromLatin1(DBMsg::InvalidFieldSize));
}

TWideStringField::TWideStringField(TComponent* AOwner) : TStringField(AOwner)
{
    SetDataType(ftWideString);
}

TGuidField::TGuidField(TComponent* AOwner) : TStringField(AOwner)
{
    SetDataType(ftGuid);
    FSize = 38;
}

void TGuidField::CheckSize(int v) const
{
    // GUID fields need room for at least 38 characters, the default size set above.
    if (v < 38)
        DatabaseError(QString::fromLatin1(DBMsg::InvalidFieldSize));
}

// ---------------------------------------------------------------- numbers

TNumericField::TNumericField(TComponent* AOwner) : TField(AOwner)
{
    // Numeric fields are right-aligned by default.
    FAlignment = taRightJustify;
}

void TNumericField::SetDisplayFormat(const QString& v)
{
    if (v != FDisplayFormat) {
        FDisplayFormat = v;
        PropertyChanged(false);
    }
}

void TNumericField::SetEditFormat(const QString& v)
{
    if (v != FEditFormat) {
        FEditFormat = v;
        PropertyChanged(false);
    }
}

// The range arguments give the limits of the storage type. CheckRange enforces them on every
// integer write.
TIntegerField::TIntegerField(TComponent* AOwner) : TIntegerField(AOwner, ftInteger, INT32_MIN, INT32_MAX) {}

TIntegerField::TIntegerField(TComponent* AOwner, TFieldType Type, int64_t MinRange, int64_t MaxRange)
    : TNumericField(AOwner), FMinRange(MinRange), FMaxRange(MaxRange)
{
    SetDataType(Type);
    FValidCharsAll = false;
    // Only signs and decimal digits are accepted as typed characters.
    FValidChars = QStringLiteral("+-0123456789");
}

TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner, ftSmallint, INT16_MIN, INT16_MAX) {}
TShortintField::TShortintField(TComponent* AOwner) : TIntegerField(AOwner, ftShortint, INT8_MIN, INT8_MAX) {}
TByteField::TByteField(TComponent* AOwner) : TIntegerField(AOwner, ftByte, 0, UINT8_MAX) {}
TWordField::TWordField(TComponent* AOwner) : TIntegerField(AOwner, ftWord, 0, UINT16_MAX) {}
TAutoIncField::TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner, ftAutoInc, INT32_MIN, INT32_MAX)
{
    SetAutoGenerateValue(arAutoInc);
}
TLongWordField::TLongWordField(TComponent* AOwner) : TIntegerField(AOwner, ftLongWord, 0, UINT32_MAX) {}
TLargeintField::TLargeintField(TComponent* AOwner) : TIntegerField(AOwner, ftLargeint, INT64_MIN, INT64_MAX) {}

QString TIntegerField::GetAsString() const
{
    Variant v;
    if (!GetData(v))
        return {};
    // The stored value is read as a 64-bit integer, so every width of integer field formats the
    // same way.
    return IntToStr(v.AsInt64());
}

void TIntegerField::GetText(QString& Text, bool DisplayText) const
{
    Variant v;
    if (!GetData(v)) {
        Text.clear();
        return;
    }
    // Edit text uses FEditFormat when one is set. Display text, and edit text with no edit format,
    // use FDisplayFormat. An empty result means plain IntToStr.
    const QString& fmt = DisplayText || FEditFormat.isEmpty() ? FDisplayFormat : FEditFormat;
    Text = fmt.isEmpty() ? IntToStr(v.AsInt64()) : FormatFloat(fmt, double(v.AsInt64()));
}

void TIntegerField::CheckRange(int64_t v) const
{
    // The storage range is always checked. For example, 300 in a TByteField exceeds 255 and
    // raises.
    if (v < FMinRange || v > FMaxRange)
        RangeError(double(v), double(FMinRange), double(FMaxRange));
    // FMinValue and FMaxValue both 0 mean no user limit. Otherwise the value must also lie within
    // them.
    if ((FMinValue != 0 || FMaxValue != 0) && (v < FMinValue || v > FMaxValue))
        RangeError(double(v), FMinValue, FMaxValue);
}

void TIntegerField::SetAsLargeIntImpl(int64_t v)
{
    CheckRange(v);
    // The checked value is converted to the variant type of the field's storage width before it is
    // stored.
    SetData(VarAsType(Variant((long long)v), FieldTypeVarType(DataType())));
}

void TLargeintField::SetAsLargeIntImpl(int64_t v)
{
    // The storage range is the whole int64 range, so only the user limits FLargeMin and FLargeMax
    // are checked. Both 0 mean no limit.
    if ((FLargeMin != 0 || FLargeMax != 0) && (v < FLargeMin || v > FLargeMax))
        RangeError(double(v), double(FLargeMin), double(FLargeMax));
    SetData(Variant((long long)v));
}

void TIntegerField::SetAsFloatImpl(double v)
{
    // checked before the conversion, which has no answer for NaN or a value past 64 bits
    const double r = std::round(v);
    // For the int64 range, FMaxRange as a double rounds up to 2^63, which would pass the upper
    // test. The strict r < 2^63 bound excludes that value. NaN fails every comparison and is
    // rejected here.
    if (!(r >= double(FMinRange) && r <= double(FMaxRange) && r < 0x1p63))
        RangeError(v, double(FMinRange), double(FMaxRange));
    SetAsLargeIntImpl(int64_t(r));
}

void TIntegerField::SetAsStringImpl(const QString& v)
{
    // Blank text stores Null.
    if (v.trimmed().isEmpty()) {
        SetData(Null());
        return;
    }
    int64_t n;
    // Text that is not an integer raises EConvertError with the text in its message.
    if (!TryStrToInt64(v, n))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v));
    SetAsLargeIntImpl(n);
}

void TIntegerField::SetAsVariantImpl(const Variant& v)
{
    if (v.IsNull() || v.IsEmpty())
        SetData(Null());
    else if (IsTextValue(v))
        SetAsStringImpl(v.AsString());
    else if (VarIsFloat(v) || v.VarType() == varCurrency)
        SetAsFloatImpl(v.AsDouble());
    else
        SetAsLargeIntImpl(v.AsInt64());
}

TFloatField::TFloatField(TComponent* AOwner) : TFloatField(AOwner, ftFloat) {}

TFloatField::TFloatField(TComponent* AOwner, TFieldType Type) : TNumericField(AOwner)
{
    SetDataType(Type);
    FValidCharsAll = false;
    // The decimal separator is taken from FormatSettings when the field is constructed.
    FValidChars = QStringLiteral("+-0123456789Ee") + FormatSettings.DecimalSeparator;
}

TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner, ftCurrency)
{
    FCurrency = true;
}
TExtendedField::TExtendedField(TComponent* AOwner) : TFloatField(AOwner, ftExtended) {}
TSingleField::TSingleField(TComponent* AOwner) : TFloatField(AOwner, ftSingle)
{
    // Single-precision fields default to 7 significant digits.
    FPrecision = 7;
}

void TFloatField::SetCurrency(bool v)
{
    if (v != FCurrency) {
        FCurrency = v;
        PropertyChanged(false);
    }
}

void TFloatField::SetPrecision(int v)
{
    // Precision is clamped to 2..15. For example, 20 becomes 15 and 1 becomes 2.
    if (v < 2)
        v = 2;
    if (v > 15)
        v = 15;
    if (v != FPrecision) {
        FPrecision = v;
        PropertyChanged(false);
    }
}

QString TFloatField::GetAsString() const
{
    Variant v;
    if (!GetData(v))
        return {};
    // Plain string form with FloatToStr. Precision and currency settings affect only GetText.
    return FloatToStr(v.AsDouble());
}

void TFloatField::GetText(QString& Text, bool DisplayText) const
{
    Variant v;
    if (!GetData(v)) {
        Text.clear();
        return;
    }
    const double d = v.AsDouble();
    const QString& fmt = DisplayText || FEditFormat.isEmpty() ? FDisplayFormat : FEditFormat;
    // Precedence is an explicit format first, then the currency style (currency symbol for
    // display, fixed for editing, both with the locale's currency decimals), then general format
    // at FPrecision digits.
    if (!fmt.isEmpty())
        Text = FormatFloat(fmt, d);
    else if (FCurrency)
        Text = FloatToStrF(d, DisplayText ? ffCurrency : ffFixed, FPrecision, FormatSettings.CurrencyDecimals);
    else
        Text = FloatToStrF(d, ffGeneral, FPrecision, 0);
}

void TFloatField::SetAsFloatImpl(double v)
{
    // FMinValue and FMaxValue both 0 mean no limit. The value is then converted to the field's
    // variant type, for example a narrower float type.
    if ((FMinValue != 0 || FMaxValue != 0) && (v < FMinValue || v > FMaxValue))
        RangeError(v, FMinValue, FMaxValue);
    SetData(VarAsType(Variant(v), FieldTypeVarType(DataType())));
}

void TFloatField::SetAsStringImpl(const QString& v)
{
    if (v.trimmed().isEmpty()) {
        SetData(Null());
        return;
    }
    double d;
    // Unparsable text raises EConvertError. Blank text was stored as Null above.
    if (!TryStrToFloat(v, d))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(v));
    SetAsFloatImpl(d);
}

void TFloatField::SetAsVariantImpl(const Variant& v)
{
    if (v.IsNull() || v.IsEmpty())
        SetData(Null());
    else if (IsTextValue(v))
        SetAsStringImpl(v.AsString());
    else
        SetAsFloatImpl(v.AsDouble());
}

TBCDField::TBCDField(TComponent* AOwner) : TBCDField(AOwner, ftBCD) {}

TBCDField::TBCDField(TComponent* AOwner, TFieldType Type) : TNumericField(AOwner)
{
    SetDataType(Type);
    // BCD fields default to a size of 4. The size is checked against 0..32 here and 0..63 for
    // FMTBCD.
    FSize = 4;
    FValidCharsAll = false;
    FValidChars = QStringLiteral("+-0123456789") + FormatSettings.DecimalSeparator;
}

TFMTBCDField::TFMTBCDField(TComponent* AOwner) : TBCDField(AOwner, ftFMTBcd)
{
    FSize = 8;
}

void TFMTBCDField::CheckSize(int v) const
{
    if (v < 0 || v > 63)
        DatabaseError(QString::fromLatin1(DBMsg::InvalidFieldSize));
}

void TBCDField::SetCurrency(bool v)
{
    if (v != FCurrency) {
        FCurrency = v;
        PropertyChanged(false);
    }
}

void TBCDField::SetPrecision(int v)
{
    // Negative precision becomes 0. There is no upper clamp.
    if (v < 0)
        v = 0;
    if (v != FPrecision) {
        FPrecision = v;
        PropertyChanged(false);
    }
}

void TBCDField::CheckSize(int v) const
{
    if (v < 0 || v > 32)
        DatabaseError(QString::fromLatin1(DBMsg::InvalidFieldSize));
}

QString TBCDField::GetAsString() const
{
    Variant v;
    if (!GetData(v))
        return {};
    // The stored value is read as Currency, so its text has at most the Currency type's four
    // decimal places.
    return CurrToStr(v.AsCurrency());
}

void TBCDField::GetText(QString& Text, bool DisplayText) const
{
    Variant v;
    if (!GetData(v)) {
        Text.clear();
        return;
    }
    const ::Currency c = v.AsCurrency();
    const QString& fmt = DisplayText || FEditFormat.isEmpty() ? FDisplayFormat : FEditFormat;
    // The same precedence as for float fields applies: explicit format, then the currency style
    // with the locale's currency decimals, then CurrToStr.
    if (!fmt.isEmpty())
        Text = FormatCurr(fmt, c);
    else if (FCurrency)
        Text = CurrToStrF(c, DisplayText ? ffCurrency : ffFixed, FormatSettings.CurrencyDecimals);
    else
        Text = CurrToStr(c);
}

void TBCDField::SetAsCurrencyImpl(::Currency v)
{
    // Limits in FMinValue and FMaxValue apply unless both are zero. They are compared as Currency
    // and reported as doubles.
    if ((FMinValue.Value != 0 || FMaxValue.Value != 0) && (v < FMinValue || v > FMaxValue))
        RangeError(v.ToDouble(), FMinValue.ToDouble(), FMaxValue.ToDouble());
    // FMTBCD fields store a BCD variant built from the currency value. Plain BCD fields store the
    // currency variant.
    if (DataType() == ftFMTBcd)
        SetData(VarFMTBcdCreate(CurrToBcd(v)));
    else
        SetData(Variant(v));
}

void TBCDField::SetAsFloatImpl(double v)
{
    // Float and integer writes are turned into Currency first, so the same range check and storage
    // rules apply to them.
    SetAsCurrencyImpl(::Currency::FromDouble(v));
}

void TBCDField::SetAsLargeIntImpl(int64_t v)
{
    SetAsCurrencyImpl(::Currency::FromInt(v));
}

void TBCDField::SetAsStringImpl(const QString& v)
{
    if (v.trimmed().isEmpty()) {
        SetData(Null());
        return;
    }
    ::Currency c;
    if (!TryStrToCurr(v, c))
        throw EConvertError(QStringLiteral("'%1' is not a valid BCD value").arg(v));
    SetAsCurrencyImpl(c);
}

void TBCDField::SetAsVariantImpl(const Variant& v)
{
    if (v.IsNull() || v.IsEmpty())
        SetData(Null());
    else if (IsTextValue(v))
        SetAsStringImpl(v.AsString());
    else
        SetAsCurrencyImpl(v.AsCurrency());
}

QString TFMTBCDField::GetAsString() const
{
    Variant v;
    if (!GetData(v))
        return {};
    // FMTBCD text is made directly from the BCD value and does not pass through Currency.
    return BcdToStr(VarToBcd(v));
}

void TFMTBCDField::GetText(QString& Text, bool DisplayText) const
{
    Variant v;
    if (!GetData(v)) {
        Text.clear();
        return;
    }
    const QString& fmt = DisplayText || FEditFormat.isEmpty() ? FDisplayFormat : FEditFormat;
    if (!fmt.isEmpty())
        Text = FormatFloat(fmt, BcdToDouble(VarToBcd(v)));
    else
        Text = BcdToStr(VarToBcd(v));
}

void TFMTBCDField::SetAsStringImpl(const QString& v)
{
    if (v.trimmed().isEmpty()) {
        SetData(Null());
        return;
    }
    TBcd b;
    // Text is parsed straight into a TBcd and stored without passing through Currency.
    if (!TryStrToBcd(v, b))
        throw EConvertError(QStringLiteral("'%1' is not a valid BCD value").arg(v));
    SetData(VarFMTBcdCreate(b));
}

void TFMTBCDField::SetAsVariantImpl(const Variant& v)
{
    if (v.IsNull() || v.IsEmpty())
        SetData(Null());
    else if (IsTextValue(v))
        SetAsStringImpl(v.AsString());
    else
        SetData(VarFMTBcdCreate(VarToBcd(v)));
}

// ---------------------------------------------------------------- Boolean

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner)
{
    SetDataType(ftBoolean);
}

void TBooleanField::SetDisplayValues(const QString& v)
{
    FDisplayValues = v;
    // The two texts are separated by the first ';'. "Yes;No" gives "Yes" and "No". "Yes" gives
    // true text "Yes" and empty false text. An empty string, or one that starts with ';' such as
    // ";No", restores "True" and "False".
    int sep = int(v.indexOf(u';'));
    if (v.isEmpty() || sep == 0) {
        FTrueText = QStringLiteral("True");
        FFalseText = QStringLiteral("False");
    } else if (sep < 0) {
        FTrueText = v;
        FFalseText.clear();
    } else {
        FTrueText = v.left(sep);
        FFalseText = v.mid(sep + 1);
    }
    // Changed texts can change column width, so this is a layout change.
    PropertyChanged(true);
}

QString TBooleanField::GetAsString() const
{
    Variant v;
    if (!GetData(v))
        return {};
    // When the false text is empty, a false value reads as an empty string.
    return v.AsBoolean() ? FTrueText : FFalseText;
}

void TBooleanField::SetAsStringImpl(const QString& v)
{
    if (v.isEmpty()) {
        SetData(Null());
        return;
    }
    // Input matches when it equals the start of a display text, without regard to case. With
    // "Yes;No", both "y" and "YES" mean true. "Yess" matches nothing, because the compared prefix
    // is then the whole word "Yes". An empty display text never matches.
    auto matches = [&](const QString& text) { return !text.isEmpty() && AnsiSameText(v, text.left(v.size())); };
    // False is tried first, so input that is a prefix of both texts gives false. Input that
    // matches neither text raises NotABoolean.
    if (matches(FFalseText))
        SetData(Variant(false));
    else if (matches(FTrueText))
        SetData(Variant(true));
    else
        DatabaseErrorFmt(QString::fromLatin1(DBMsg::NotABoolean), {v, DisplayName()});
}

void TBooleanField::SetAsVariantImpl(const Variant& v)
{
    if (v.IsNull() || v.IsEmpty())
        SetData(Null());
    else if (IsTextValue(v))
        SetAsStringImpl(v.AsString());
    else
        SetData(Variant(v.AsBoolean()));
}

int TBooleanField::GetDefaultWidth() const
{
    // The default width fits the longer of the two display texts.
    return int(std::max(FTrueText.size(), FFalseText.size()));
}

// ---------------------------------------------------------------- dates

TDateTimeField::TDateTimeField(TComponent* AOwner) : TDateTimeField(AOwner, ftDateTime) {}

TDateTimeField::TDateTimeField(TComponent* AOwner, TFieldType Type) : TField(AOwner)
{
    SetDataType(Type);
}

TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner, ftDate) {}
TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner, ftTime) {}

void TDateTimeField::SetDisplayFormat(const QString& v)
{
    if (v != FDisplayFormat) {
        FDisplayFormat = v;
        PropertyChanged(false);
    }
}

QString TDateTimeField::GetAsString() const
{
    QString s;
    // The string form is the edit text, so FDisplayFormat does not affect it.
    GetText(s, false);
    return s;
}

void TDateTimeField::GetText(QString& Text, bool DisplayText) const
{
    Variant v;
    if (!GetData(v)) {
        Text.clear();
        return;
    }
    const TDateTime d = v.AsDateTime();
    // FDisplayFormat applies only to display text. Otherwise the data type chooses the date, time
    // or date-and-time conversion.
    if (DisplayText && !FDisplayFormat.isEmpty())
        Text = FormatDateTime(FDisplayFormat, d);
    else if (DataType() == ftDate)
        Text = DateToStr(d);
    else if (DataType() == ftTime)
        Text = TimeToStr(d);
    else
        Text = DateTimeToStr(d);
}

void TDateTimeField::SetAsDateTimeImpl(TDateTime v)
{
    // The range is checked on the full value, before any part of it is dropped.
    if (!IsValidDateTimeValue(v))
        DateTimeRangeError(v, DisplayName());
    if (DataType() == ftDate)
        v = std::trunc(v);
    else if (DataType() == ftTime)
        v = std::fabs(v - std::trunc(v));
    SetData(Variant::FromDate(v));
}

void TDateTimeField::SetAsStringImpl(const QString& v)
{
    if (v.trimmed().isEmpty()) {
        SetData(Null());
        return;
    }
    TDateTime d;
    // The parser matches the field's data type, so a time field does not accept a date string
    // through this path.
    if (DataType() == ftDate)
        d = StrToDate(v);
    else if (DataType() == ftTime)
        d = StrToTime(v);
    else
        d = StrToDateTime(v);
    SetAsDateTimeImpl(d);
}

void TDateTimeField::SetAsVariantImpl(const Variant& v)
{
    if (v.IsNull() || v.IsEmpty())
        SetData(Null());
    else if (IsTextValue(v))
        SetAsStringImpl(v.AsString());
    else
        SetAsDateTimeImpl(v.AsDateTime());
}

TSQLTimeStampField::TSQLTimeStampField(TComponent* AOwner) : TSQLTimeStampField(AOwner, ftTimeStamp) {}

TSQLTimeStampField::TSQLTimeStampField(TComponent* AOwner, TFieldType Type) : TField(AOwner)
{
    SetDataType(Type);
}

void TSQLTimeStampField::SetDisplayFormat(const QString& v)
{
    if (v != FDisplayFormat) {
        FDisplayFormat = v;
        PropertyChanged(false);
    }
}

TDateTime TSQLTimeStampField::GetAsDateTime() const
{
    Variant v;
    if (!GetData(v))
        return 0;
    // The stored value may be an SQL timestamp variant or an ordinary date value. Both are read as
    // a TDateTime.
    return VarIsSQLTimeStamp(v) ? SQLTimeStampToDateTime(v.AsSQLTimeStamp()) : v.AsDateTime();
}

void TSQLTimeStampField::SetAsDateTimeImpl(TDateTime v)
{
    if (!IsValidDateTimeValue(v))
        DateTimeRangeError(v, DisplayName());
    // The range is checked before the timestamp variant is built.
    SetData(VarSQLTimeStampCreate(v));
}

QString TSQLTimeStampField::GetAsString() const
{
    QString s;
    GetText(s, false);
    return s;
}

void TSQLTimeStampField::GetText(QString& Text, bool DisplayText) const
{
    Variant v;
    if (!GetData(v)) {
        Text.clear();
        return;
    }
    // GetData only tests for null here. The value itself is read again, as a TDateTime, through
    // GetAsDateTime.
    const TDateTime d = GetAsDateTime();
    Text = DisplayText && !FDisplayFormat.isEmpty() ? FormatDateTime(FDisplayFormat, d) : DateTimeToStr(d);
}

void TSQLTimeStampField::SetAsStringImpl(const QString& v)
{
    if (v.trimmed().isEmpty())
        SetData(Null());
    else
        SetAsDateTimeImpl(StrToDateTime(v));
}

void TSQLTimeStampField::SetAsVariantImpl(const Variant& v)
{
    if (v.IsNull() || v.IsEmpty())
        SetData(Null());
    else if (IsTextValue(v))
        SetAsStringImpl(v.AsString());
    else if (VarIsSQLTimeStamp(v))
        SetData(v);
    else
        SetAsDateTimeImpl(v.AsDateTime());
}

// ---------------------------------------------------------------- binary and blobs

TBinaryField::TBinaryField(TComponent* AOwner, TFieldType Type) : TField(AOwner)
{
    SetDataType(Type);
    // Binary fields default to a size of 16 bytes. Any non-negative size is accepted.
    FSize = 16;
}

TBytesField::TBytesField(TComponent* AOwner) : TBinaryField(AOwner, ftBytes) {}
TVarBytesField::TVarBytesField(TComponent* AOwner) : TBinaryField(AOwner, ftVarBytes) {}

void TBinaryField::CheckSize(int v) const
{
    if (v < 0)
        DatabaseError(QString::fromLatin1(DBMsg::InvalidFieldSize));
}

QString TBinaryField::GetAsString() const
{
    Variant v;
    if (!GetData(v))
        return {};
    // Bytes map to characters one to one through Latin-1. SetAsStringImpl reverses the mapping.
    return QString::fromLatin1(VarToBytes(v));
}

void TBinaryField::SetAsStringImpl(const QString& v)
{
    SetData(v.isEmpty() ? Null() : BytesToVar(v.toLatin1()));
}

void TBinaryField::SetAsVariantImpl(const Variant& v)
{
    if (v.IsNull() || v.IsEmpty())
        SetData(Null());
    else if (v.IsArray())
        SetData(v);
    else
        SetAsStringImpl(VarToStr(v));
}

void TBinaryField::GetText(QString& Text, bool) const
{
    // The text is always the type name in parentheses, never the bytes.
    Text = QStringLiteral("(%1)").arg(QLatin1String(FieldTypeName(DataType())));
}

TBlobField::TBlobField(TComponent* AOwner) : TBlobField(AOwner, ftBlob) {}

TBlobField::TBlobField(TComponent* AOwner, TFieldType Type) : TField(AOwner)
{
    SetDataType(Type);
}

TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner, ftMemo)
{
    // Memo fields start with FTransliterate set to true.
    FTransliterate = true;
}
TWideMemoField::TWideMemoField(TComponent* AOwner) : TBlobField(AOwner, ftWideMemo) {}
TGraphicField::TGraphicField(TComponent* AOwner) : TBlobField(AOwner, ftGraphic) {}

void TBlobField::SetBlobType(TBlobType v)
{
    // Changing the blob type changes the data type, so the dataset must be inactive.
    if (DataSet())
        DataSet()->CheckInactive();
    SetDataType(v);
}

QByteArray TBlobField::AsBytes() const
{
    Variant v;
    if (!GetData(v))
        return {};
    if (VarIsStr(v))
        return v.VarType() == varString ? UnicodeToCP1251(v.AsString()) : v.AsString().toUtf8();
    return VarToBytes(v);
}

void TBlobField::SetAsBytes(const QByteArray& v)
{
    // SetAsBytes decodes in the same way as AsBytes encodes, chosen by the field's variant type,
    // so bytes read from one field can be written to another of the same type.
    const TVarType vt = FieldTypeVarType(DataType());
    if (v.isEmpty())
        SetData(Null());
    else if (vt == varString)
        SetData(Variant::FromString(CP1251ToUnicode(v)));
    else if (vt == varOleStr)
        SetData(Variant::FromOleStr(QString::fromUtf8(v)));
    else
        SetData(BytesToVar(v));
}

void TBlobField::Assign(TPersistent* Source)
{
    // A blob source is copied as bytes, so the copy does not depend on either field's text
    // conversion.
    if (auto* b = dynamic_cast<TBlobField*>(Source)) {
        SetAsBytes(b->AsBytes());
        return;
    }
    // Null and non-blob fields use the general field assignment.
    if (!Source || dynamic_cast<TField*>(Source)) {
        TField::Assign(Source);
        return;
    }
    TMemoryStream data;
    // Any other object is asked to write its data into a memory stream. If it cannot,
    // TField::Assign handles it.
    if (!WritePersistentData(Source, &data)) {
        TField::Assign(Source);
        return;
    }
    // The stream's contents are copied into a byte array and stored.
    SetAsBytes(QByteArray(static_cast<const char*>(data.Memory()), qsizetype(data.Size())));
}

void TBlobField::AssignTo(TPersistent* Dest) const
{
    const QByteArray bytes = AsBytes();
    TMemoryStream data;
    if (!bytes.isEmpty())
        data.WriteBuffer(bytes.constData(), bytes.size());
    // The stream is rewound so that the destination reads from the first byte.
    data.SetPosition(0);
    // If the destination cannot read its data from the stream, the general field assignment takes
    // over.
    if (!ReadPersistentData(Dest, &data))
        TField::AssignTo(Dest);
}

QString TBlobField::GetAsString() const
{
    Variant v;
    if (!GetData(v))
        return {};
    if (VarIsStr(v))
        return v.AsString();
    // Non-text blob data is shown as one Latin-1 character per byte.
    return QString::fromLatin1(VarToBytes(v));
}

void TBlobField::SetAsStringImpl(const QString& v)
{
    const TVarType vt = FieldTypeVarType(DataType());
    if (v.isEmpty())
        SetData(Null());
    else if (vt == varString)
        SetData(Variant::FromString(v));
    else if (vt == varOleStr)
        SetData(Variant::FromOleStr(v));
    else
        SetData(BytesToVar(v.toLatin1()));
}

void TBlobField::SetAsVariantImpl(const Variant& v)
{
    if (v.IsNull() || v.IsEmpty())
        SetData(Null());
    else if (v.IsArray()) {
        const TVarType vt = FieldTypeVarType(DataType());
        // A byte array written to a text blob is decoded as Latin-1 text. For other blob types it
        // is stored as it is.
        if (vt == varString || vt == varOleStr)
            SetAsStringImpl(QString::fromLatin1(VarToBytes(v)));
        else
            SetData(v);
    } else
        SetAsStringImpl(VarToStr(v));
}

void TBlobField::GetText(QString& Text, bool DisplayText) const
{
    const bool isNull = IsNull();
    // Memo-like types are labelled "Memo", graphic fields "Graphic" and all others "Blob".
    const char* kind = DataType() == ftMemo || DataType() == ftWideMemo || DataType() == ftFmtMemo || DataType() == ftOraClob
                           ? "Memo"
                           : DataType() == ftGraphic ? "Graphic" : "Blob";
    QString k = QString::fromLatin1(kind);
    // Only plain and wide memos show their contents, and only as edit text.
    if (!DisplayText && (DataType() == ftMemo || DataType() == ftWideMemo)) {
        Text = GetAsString();
        return;
    }
    // Display text is a placeholder: upper case when there is data and lower case when the field
    // is null. For example, a null graphic shows "(graphic)".
    Text = QStringLiteral("(%1)").arg(isNull ? k.toLower() : k.toUpper());
}

// ---------------------------------------------------------------- variant and aggregate

TVariantField::TVariantField(TComponent* AOwner) : TField(AOwner)
{
    SetDataType(ftVariant);
}

void TVariantField::SetAsVariantImpl(const Variant& v)
{
    // Only Empty is turned into Null. Every other variant, including arrays, is stored unchanged.
    SetData(v.IsEmpty() ? Null() : v);
}

TAggregateField::TAggregateField(TComponent* AOwner) : TField(AOwner)
{
    SetFieldKind(fkAggregate);
    // Aggregate fields start hidden.
    SetVisible(false);
}

void TAggregateField::SetExpression(const QString& v)
{
    FExpression = v;
    PropertyChanged(false);
}

void TAggregateField::SetActive(bool v)
{
    FActive = v;
    PropertyChanged(false);
}

void TAggregateField::SetDisplayFormat(const QString& v)
{
    FDisplayFormat = v;
    PropertyChanged(false);
}

void TAggregateField::GetText(QString& Text, bool DisplayText) const
{
    Variant v = GetAsVariant();
    if (v.IsNull()) {
        Text.clear();
        return;
    }
    // The display format applies only to display text of numeric or date values. Other values, and
    // all edit text, use VarToStr.
    if (DisplayText && !FDisplayFormat.isEmpty() && (VarIsNumeric(v) || v.VarType() == varDate))
        Text = v.VarType() == varDate ? FormatDateTime(FDisplayFormat, v.AsDateTime()) : FormatFloat(FDisplayFormat, v.AsDouble());
    else
        Text = VarToStr(v);
}

// ---------------------------------------------------------------- TFields, TFieldList

TFields::TFields(TDataSet* DataSet) : FDataSet(DataSet) {}

TFields::~TFields()
{
    // Each field is detached without being deleted, so a field that outlives the list never
    // touches it.
    for (TField* f : FList)
        f->FDataSet = nullptr;
}

TField* TFields::Fields(int Index) const
{
    // An index outside 0..Count-1 raises EListError.
    if (Index < 0 || Index >= int(FList.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FList[Index];
}

void TFields::Add(TField* Field)
{
    FList.push_back(Field);
}

void TFields::Remove(TField* Field)
{
    // Every occurrence of the field is removed. A field that is not in the list is ignored.
    FList.erase(std::remove(FList.begin(), FList.end(), Field), FList.end());
}

void TFields::Clear()
{
    while (!FList.empty()) {
        TField* f = FList.back();
        FList.pop_back();
        // Clearing the back-pointer before deleting the field makes its destructor skip removal
        // and notification, because the field has already been taken out of the list.
        f->FDataSet = nullptr;
        delete f;
    }
}

TField* TFields::FindField(const QString& FieldName) const
{
    // field names are unique without case: an exact match (the cheap test, and the usual
    // spelling) is the match
    for (TField* f : FList)
        if (f->FFieldName == FieldName)
            return f;
    // Case-insensitive fallback, used only when there is no exact match.
    for (TField* f : FList)
        if (f->FFieldName.compare(FieldName, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TField* TFields::FieldByName(const QString& FieldName) const
{
    TField* f = FindField(FieldName);
    // DatabaseErrorFmt is expected to raise, so callers of FieldByName do not see a null pointer.
    if (!f)
        DatabaseErrorFmt(QString::fromLatin1(DBMsg::FieldNotFound), {FieldName}, FDataSet);
    return f;
}

TField* TFields::FieldByNumber(int FieldNo) const
{
    // The search is linear by FFieldNo and returns the first match, or nullptr.
    for (TField* f : FList)
        if (f->FFieldNo == FieldNo)
            return f;
    return nullptr;
}

int TFields::IndexOf(TField* Field) const
{
    auto it = std::find(FList.begin(), FList.end(), Field);
    return it == FList.end() ? -1 : int(it - FList.begin());
}

void TFields::GetFieldNames(QStringList& List) const
{
    for (TField* f : FList)
        List << f->FFieldName;
}

void TFields::SetFieldIndex(TField* Field, int Value)
{
    int cur = IndexOf(Field);
    if (cur < 0)
        return;
    // The target index is clamped into the list. With 5 fields, 9 becomes 4 and -3 becomes 0.
    Value = std::clamp(Value, 0, int(FList.size()) - 1);
    if (cur == Value)
        return;
    // After the erase, inserting at Value leaves the field exactly at index Value. For example,
    // moving index 1 to 3 in A,B,C,D,E gives A,C,D,B,E.
    FList.erase(FList.begin() + cur);
    FList.insert(FList.begin() + Value, Field);
    if (FDataSet)
        FDataSet->DataEvent(deFieldListChange, 0);
}

// These forward to the dataset's current TFields, so they always reflect its live field list.
int TFieldList::Count() const { return FDataSet->Fields()->Count(); }
TField* TFieldList::Fields(int Index) const { return FDataSet->Fields()->Fields(Index); }
TField* TFieldList::Find(const QString& Name) const { return FDataSet->Fields()->FindField(Name); }
TField* TFieldList::FieldByName(const QString& Name) const { return FDataSet->Fields()->FieldByName(Name); }
