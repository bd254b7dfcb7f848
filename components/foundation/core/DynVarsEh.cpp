/*
 * Named variables held in a collection, with typed access over a Variant value. Every collection
 * keeps one stand-by variable outside its items: GetDynVar hands it out for an unknown name, and
 * the first write of a name or value moves it into the collection through CheckRealize and makes a
 * fresh stand-by. Names are unique without regard to case, checked by SetName, CreateDynVar and
 * AddDynVar. TStringVarsEh adds lookups that throw for missing names and a Name=Value text form.
 */
#include "DynVarsEh.h"
#include "platform/rtl/Guards.h"

#include "platform/rtl/Classes.h"

namespace {

// Names match without regard to letter case, letter for letter (no collation: "е" is not "ё").
bool SameVarName(const QString& a, const QString& b)
{
    // The length is compared first as a shortcut; equal upper-cased forms then decide.
    return a.size() == b.size() && AnsiUpperCase(a) == AnsiUpperCase(b);
}

const QString kDuplicateName = QStringLiteral("Переменная с именем '%s' уже присутствует в Коллекции");

}  // namespace

// ---------------------------------------------------------------- TCustomDynVarEh

DOV_PUBLISHED(TCustomDynVarEh)
{
    P.Prop("Name", &TCustomDynVarEh::Name, &TCustomDynVarEh::SetName);
}

TCustomDynVarEh::TCustomDynVarEh(TCollection* Collection) : TCollectionItem(Collection) {}

TCustomDynVarEh::~TCustomDynVarEh() = default;

TCustomDynVarsEh* TCustomDynVarEh::VarCollection() const
{
    return dynamic_cast<TCustomDynVarsEh*>(Collection());
}

void TCustomDynVarEh::Clear()
{
    FData.Clear();
}

void TCustomDynVarEh::CheckRealize()
{
    // Only a stand-by is realized; its collection must still hold it as the stand-by, or an
    // exception is raised. Once it has joined the collection, a new stand-by replaces it.
    if (!FIsDummy)
        return;
    TCustomDynVarsEh* owner = FOwnerWhenDummy;
    if (!owner || owner->FDummyVar != this)
        throw Exception(QStringLiteral("DummyVar must be same as collection DummyVar"));
    owner->AddDynVar(this);
    FIsDummy = false;
    FOwnerWhenDummy = nullptr;
    owner->NewDummyVar();
}

void TCustomDynVarEh::SetName(const QString& Value)
{
    // A stand-by variable is checked against the collection that keeps it in reserve.
    const TCustomDynVarsEh* coll = FIsDummy ? FOwnerWhenDummy : VarCollection();
    // The duplicate check runs before the name changes; for a stand-by the old name comes back if
    // joining the collection fails.
    if (coll) {
        const TCustomDynVarEh* other = coll->FindDynVar(Value);
        if (other && other != this)
            coll->RaiseDuplicate(Value);
    }
    if (FIsDummy) {
        const QString old = FName;
        FName = Value;
        auto undo = OnFailure([&] { FName = old; });
        CheckRealize();
    } else {
        FName = Value;
    }
    Changed(false);
}

void TCustomDynVarEh::SetValue(const Variant& Value)
{
    // A stand-by is realized first, so the value lands on a collection item.
    CheckRealize();
    FData = Value;
    Changed(false);
}

bool TCustomDynVarEh::IsNull() const
{
    // Empty, Null, or anything comparing equal to a default Variant counts as no value.
    if (FData.IsEmpty() || FData.IsNull())
        return true;
    try {
        return FData == Variant();
    } catch (const EVariantError&) {
        return false;   // arrays and the like are never "no value"
    }
}

// Typed reads give the zero of their type when there is no value; AsString goes through VarToStr
// in every case.
bool TCustomDynVarEh::AsBoolean() const { return IsNull() ? false : FData.AsBoolean(); }
int32_t TCustomDynVarEh::AsInteger() const { return IsNull() ? 0 : FData.AsInteger(); }
double TCustomDynVarEh::AsFloat() const { return IsNull() ? 0.0 : FData.AsDouble(); }
Currency TCustomDynVarEh::AsCurrency() const { return IsNull() ? Currency() : FData.AsCurrency(); }
TDateTime TCustomDynVarEh::AsDateTime() const { return IsNull() ? 0.0 : FData.AsDateTime(); }
TObject* TCustomDynVarEh::AsRefObject() const
{
    return IsNull() ? nullptr : static_cast<TObject*>(FData.AsObject());
}
QString TCustomDynVarEh::AsString() const { return VarToStr(FData); }

void TCustomDynVarEh::SetAsBoolean(bool v) { SetValue(Variant(v)); }
void TCustomDynVarEh::SetAsInteger(int32_t v) { SetValue(Variant(int(v))); }
void TCustomDynVarEh::SetAsFloat(double v) { SetValue(Variant(v)); }
void TCustomDynVarEh::SetAsCurrency(Currency v) { SetValue(Variant(v)); }
void TCustomDynVarEh::SetAsDateTime(TDateTime v) { SetValue(Variant::FromDate(v)); }
void TCustomDynVarEh::SetAsRefObject(const TObject* v) { SetValue(Variant::FromObject(v)); }

void TCustomDynVarEh::SetAsString(const QString& v)
{
    CheckRealize();
    FData = Variant(v);
}

bool TCustomDynVarEh::IsSameVar(const TCustomDynVarEh* Other) const
{
    // Alike only when Variant types match, values compare equal (skipped when empty), names match
    // exactly including case, and null-ness matches; a comparison that throws counts as different.
    if (!Other || FData.VarType() != Other->FData.VarType())
        return false;
    if (!FData.IsEmpty()) {
        try {
            if (!(FData == Other->FData))
                return false;
        } catch (const EVariantError&) {
            return false;
        }
    }
    return FName == Other->FName && IsNull() == Other->IsNull();
}

void TCustomDynVarEh::AssignTo(TPersistent* Dest) const
{
    // Copying goes through SetName and SetValue, so the duplicate check runs and a stand-by
    // destination is realized.
    if (auto* d = dynamic_cast<TCustomDynVarEh*>(Dest)) {
        d->SetName(FName);
        d->SetValue(FData);
        return;
    }
    TCollectionItem::AssignTo(Dest);
}

// A stored variable keeps its value under the one typed accessor of the value's kind, so it
// comes back as it was; Null, object references and arrays are not stored.
namespace {

namespace Kind {
enum : int { None, Boolean, Integer, Float, Currency, DateTime, String };
}

int StoredKindOf(const Variant& V)
{
    // Maps a Variant type to the one accessor that stores it: a varLongWord of 3000000000 exceeds
    // INT32_MAX and is kept as Float, 5 as varLongWord stays Integer, and varUInt64 is always
    // Float.
    switch (V.VarType()) {
    case varBoolean: return Kind::Boolean;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
        return Kind::Integer;
    case varLongWord: case varInt64: case varUInt64: {
        // Wider than the integer accessor: kept as a float rather than cut.
        const bool fits = V.VarType() != varUInt64 && V.AsInt64() >= INT32_MIN && V.AsInt64() <= INT32_MAX;
        return fits ? Kind::Integer : Kind::Float;
    }
    case varSingle: case varDouble: return Kind::Float;
    case varCurrency: return Kind::Currency;
    case varDate: return Kind::DateTime;
    case varString: case varOleStr: case varUString: return Kind::String;
    default: return Kind::None;
    }
}

}  // namespace

int TDynVarEh::StoredKind() const { return StoredKindOf(Value()); }

DOV_PUBLISHED(TDynVarEh)
{
    using V = TDynVarEh;
    // Each property is written only when its kind matches the value's, so at most one is stored.
    P.Prop("AsBoolean", &V::AsBoolean, &V::SetAsBoolean).Stored(&V::IsStoredAs<Kind::Boolean>);
    P.Prop("AsInteger", &V::AsInteger, &V::SetAsInteger).Stored(&V::IsStoredAs<Kind::Integer>);
    P.Prop("AsFloat", &V::AsFloat, &V::SetAsFloat).Stored(&V::IsStoredAs<Kind::Float>);
    P.Prop("AsCurrency", &V::AsCurrency, &V::SetAsCurrency).Stored(&V::IsStoredAs<Kind::Currency>);
    P.Prop("AsDateTime", &V::AsDateTime, &V::SetAsDateTime).AsDate().Stored(&V::IsStoredAs<Kind::DateTime>);
    P.Prop("AsString", &V::AsString, &V::SetAsString).Stored(&V::IsStoredAs<Kind::String>);
}

DOV_PUBLISHED(TStringVarEh)
{
    P.Prop("Value", &TStringVarEh::Value, &TStringVarEh::SetValue);
}

// ---------------------------------------------------------------- TCustomDynVarsEh

DOV_PUBLISHED(TCustomDynVarsEh) {}

TCustomDynVarsEh::TCustomDynVarsEh(TPersistent* AOwner)
    : TCustomDynVarsEh(AOwner, TCustomDynVarEh::StaticClassInfo())
{
}

TCustomDynVarsEh::TCustomDynVarsEh(TPersistent* AOwner, const TClassInfo& ItemClass)
    : TCollection(ItemClass), FOwner(AOwner)
{
    // The stand-by is made at once, so FDummyVar is set for the collection's whole life.
    NewDummyVar();
}

TCustomDynVarsEh::~TCustomDynVarsEh()
{
    // OnChange is cleared first so removing items calls no handler; the stand-by is not an item
    // and is deleted on its own.
    OnChange = nullptr;
    Clear();
    delete FDummyVar;
}

void TCustomDynVarsEh::NewDummyVar()
{
    // The stand-by is made without a collection; only FOwnerWhenDummy ties it to this one.
    const TClassInfo& cls = GetDynVarClass();
    auto* v = static_cast<TCustomDynVarEh*>(cls.CreateItem(nullptr));
    v->FIsDummy = true;
    v->FOwnerWhenDummy = this;
    FDummyVar = v;
}

void TCustomDynVarsEh::RaiseDuplicate(const QString& VarName) const
{
    throw Exception(kDuplicateName, {VarName});
}

TCustomDynVarEh* TCustomDynVarsEh::FindDynVar(const QString& VarName) const
{
    for (int i = 0; i < Count(); ++i) {
        auto* v = GetItem(i);
        if (SameVarName(v->FName, VarName))
            return v;
    }
    return nullptr;
}

TCustomDynVarEh* TCustomDynVarsEh::GetDynVar(const QString& VarName)
{
    // Never null: for an unknown name the stand-by takes that name and is returned, joining the
    // collection only when written; successive unknown names share the same stand-by.
    if (TCustomDynVarEh* v = FindDynVar(VarName))
        return v;
    FDummyVar->FName = VarName;
    return FDummyVar;
}

TCustomDynVarEh* TCustomDynVarsEh::CreateDynVar(const QString& VarName, const Variant& AValue)
{
    // A duplicate name raises before anything is added; if setting the name or value fails, the
    // new item is deleted.
    if (FindDynVar(VarName))
        RaiseDuplicate(VarName);
    auto* v = static_cast<TCustomDynVarEh*>(Add());
    {
        auto undo = OnFailure([&] { delete v; });
        v->SetName(VarName);
        v->SetValue(AValue);
    }
    return v;
}

TCustomDynVarEh* TCustomDynVarsEh::CreateDynVar(const QString& VarName, const TObject* AValue)
{
    return CreateDynVar(VarName, Variant::FromObject(AValue));
}

void TCustomDynVarsEh::AddDynVar(TCustomDynVarEh* Value)
{
    // Adding the very variable already listed under its name is allowed; a different variable of
    // that name raises.
    const TCustomDynVarEh* found = FindDynVar(Value->FName);
    if (found && found != Value)
        RaiseDuplicate(Value->FName);
    Value->SetCollection(this);
}

void TCustomDynVarsEh::RemoveDynVar(TCustomDynVarEh* Value)
{
    // Only detaches an item of this collection; the item is not deleted.
    if (Value && Value->Collection() == this)
        Value->SetCollection(nullptr);
}

void TCustomDynVarsEh::DeleteDynVar(const QString& VarName)
{
    // An unknown name deletes nothing.
    delete FindDynVar(VarName);
}

void TCustomDynVarsEh::AssignValues(const TCustomDynVarsEh* Value)
{
    // Only names present in both collections are copied; names found only in Value are ignored and
    // this collection's order is kept.
    for (int i = 0; i < Value->Count(); ++i) {
        const TCustomDynVarEh* src = Value->GetItem(i);
        if (TCustomDynVarEh* dest = FindDynVar(src->FName)) {
            dest->SetName(src->FName);
            dest->SetValue(src->FData);
        }
    }
}

bool TCustomDynVarsEh::IsEqual(const TCustomDynVarsEh* Value) const
{
    // Compared position by position, so the same variables in another order are unequal.
    if (!Value || Count() != Value->Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (!GetItem(i)->IsSameVar(Value->GetItem(i)))
            return false;
    return true;
}

void TCustomDynVarsEh::AssignTo(TPersistent* Dest) const
{
    if (auto* d = dynamic_cast<TCustomDynVarsEh*>(Dest)) {
        d->Assign(const_cast<TCustomDynVarsEh*>(this));
        return;
    }
    TCollection::AssignTo(Dest);
}

void TCustomDynVarsEh::Update(TCollectionItem*)
{
    // Any item change or collection update calls OnChange with the collection.
    if (OnChange)
        OnChange(this);
}

// ---------------------------------------------------------------- TDynVarsEh

DOV_PUBLISHED(TDynVarsEh) {}

TDynVarsEh::TDynVarsEh(TPersistent* AOwner) : TCustomDynVarsEh(AOwner, TDynVarEh::StaticClassInfo()) {}

// ---------------------------------------------------------------- TStringVarsEh

DOV_PUBLISHED(TStringVarsEh) {}

TStringVarsEh::TStringVarsEh(TPersistent* AOwner) : TCustomDynVarsEh(AOwner, TStringVarEh::StaticClassInfo()) {}

TStringVarEh* TStringVarsEh::CreateDynVar(const QString& VarName, const QString& AValue)
{
    return static_cast<TStringVarEh*>(TCustomDynVarsEh::CreateDynVar(VarName, Variant(AValue)));
}

QString TStringVarsEh::GetVarValue(const QString& VarName) const
{
    const TStringVarEh* v = FindDynVar(VarName);
    if (!v)
        throw Exception(QStringLiteral("A Variable named '%s' doesn't exist in the Collection '%s'"),
                        {VarName, QStringLiteral("TStringVarsEh")});
    return v->Value();
}

void TStringVarsEh::SetVarValue(const QString& VarName, const QString& Value)
{
    TStringVarEh* v = FindDynVar(VarName);
    if (!v)
        throw Exception(QStringLiteral("A Variable named '%s' doesn't exist in the Collection '%s'"),
                        {VarName, QStringLiteral("TStringVarsEh")});
    v->SetValue(Value);
}

QString TStringVarsEh::GetAsTextString() const
{
    TStringList lines;
    // One Name=Value line per variable, in collection order.
    for (int i = 0; i < Count(); ++i)
        lines.Add(GetItem(i)->Name() + u'=' + GetItem(i)->Value());
    return lines.Text();
}

void TStringVarsEh::SetFromTextString(const QString& TextString)
{
    // Rebuilt from scratch within one update: a line without '=' becomes a name with an empty
    // value, and only the first '=' splits, so "a=b=c" gives name "a" and value "b=c"; a repeated
    // name raises the duplicate error partway through.
    TUpdateGuard update(this);
    Clear();
    TStringList lines;
    lines.SetText(TextString);
    for (int i = 0; i < lines.Count(); ++i) {
        const QString line = lines.Strings(i);
        const int eq = int(line.indexOf(u'='));
        if (eq < 0)
            CreateDynVar(line, QString());
        else
            CreateDynVar(line.left(eq), line.mid(eq + 1));
    }
}
