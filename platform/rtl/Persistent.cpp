/*
 * Provides runtime type information and the object model built on it: enum name tables, property
 * descriptors that reach values through optional getter and setter callbacks, class infos chained
 * by parent links, and a process-wide registry of class infos looked up by case-insensitive name.
 * TClassInfo::Properties lazily merges a class's own properties into its parent's list under a
 * shared recursive lock, and the name-based Get/Set helpers look a property up there and throw
 * when it is missing or lacks the needed callback. Components form an ownership tree: an owner
 * deletes its children last-first when destroyed and keeps two-way free-notification lists with
 * peers. Collections own their items, give each an increasing ID, and suppress Update calls while
 * FUpdateCount is above zero.
 */
#include "Persistent.h"
#include "ClassRegistry.h"
#include "Guards.h"
#include "Filer.h"
#include "Variants.h"

#include <QHash>
#include <exception>
#include <QMutex>
#include <QRecursiveMutex>

// ---------------------------------------------------------------- TEnumInfo

TEnumInfo::TEnumInfo(const char* typeName, const char* commaSeparatedNames)
    : TypeName(QString::fromLatin1(typeName))
{
    // Empty or blank entries are skipped, so a name's value is its position among the kept names:
    // "a,,b" gives a = 0 and b = 1.
    for (const QString& n : QString::fromLatin1(commaSeparatedNames).split(u','))
        if (!n.trimmed().isEmpty())
            Names << n.trimmed();
}

QString TEnumInfo::NameOf(int64_t value) const
{
    // A negative or too large value gives an empty string rather than throwing.
    return value >= 0 && value < Names.size() ? Names[int(value)] : QString();
}

int TEnumInfo::ValueOf(const QString& name) const
{
    // Case-insensitive linear search; with duplicate names the first one's index wins.
    for (int i = 0; i < Names.size(); ++i)
        if (Names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    // -1 marks an unknown name; SetEnumProp turns it into EConvertError.
    return -1;
}

QString PropKindName(TPropKind k)
{
    // Indexed by the TPropKind value, so the order here must follow the order of the enumerators.
    static const char* names[] = {"integer", "int64", "float", "currency", "date", "string", "enumeration",
                                  "set", "boolean", "class", "component", "collection", "event", "variant"};
    return QString::fromLatin1(names[k]);
}

// ---------------------------------------------------------------- TPropInfo

bool TPropInfo::IsStored(const TPersistent* obj) const
{
    // A StoredFn callback, when present, overrides StoredFlag.
    if (StoredFn)
        return StoredFn(obj);
    return StoredFlag;
}

bool TPropInfo::Writable() const
{
    switch (Kind) {
    // Writability means the setter callback that matches the kind is present; for example, an
    // enumeration with no SetOrd reports false.
    case pkInteger: case pkInt64: case pkEnum: case pkSet: case pkBoolean: return bool(SetOrd);
    case pkFloat: case pkDate: return bool(SetFloat);
    case pkCurrency: return bool(SetCurr);
    case pkString: return bool(SetStr);
    case pkComponent: return bool(SetObj);
    case pkClass: case pkCollection: return true;   // read into the existing object
    case pkEvent: return bool(SetEvent);
    case pkVariant: return bool(SetVar);
    }
    // Reached only for a kind value outside the listed enumerators.
    return false;
}

// ---------------------------------------------------------------- TClassInfo

void dov_detail::FillClassInfo(TClassInfo& info, const char* name, const TClassInfo* parent)
{
    info.Name = QString::fromLatin1(name);
    info.Parent = parent;
}

bool TClassInfo::InheritsFrom(const TClassInfo* other) const
{
    // The walk starts at this class, so a class inherits from itself.
    for (const TClassInfo* c = this; c; c = c->Parent)
        if (c == other)
            return true;
    return false;
}

bool TClassInfo::InheritsFrom(const QString& className) const
{
    // Same walk as above but by name, ignoring case.
    for (const TClassInfo* c = this; c; c = c->Parent)
        if (c->Name.compare(className, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const std::vector<const TPropInfo*>& TClassInfo::Properties() const
{
    // Class infos are built once at first use and never change afterwards.
    static QRecursiveMutex lock;   // the parent's list is built under the same lock
    // The lock is recursive because Parent->Properties() below locks it again on the same thread.
    QMutexLocker guard(&lock);
    if (!FAllPropsReady) {
        // Start from the parent's finished list; an own property replaces a same-named parent
        // entry in place, and new names are appended. Parent [A, B] with own [b, C] gives [b, A's
        // slot kept first: A, b, C].
        std::vector<const TPropInfo*> all;
        if (Parent)
            all = Parent->Properties();
        for (const TPropInfo& p : OwnProps) {
            auto it = std::find_if(all.begin(), all.end(), [&](const TPropInfo* q) {
                return q->Name.compare(p.Name, Qt::CaseInsensitive) == 0;
            });
            if (it != all.end())
                *it = &p;
            else
                all.push_back(&p);
        }
        // StreamOrder puts its named properties first, in its order, and keeps the rest in their
        // previous order. With [A, B, C] and StreamOrder [C, X] the result is [C, A, B]; X matches
        // nothing and is ignored.
        if (!StreamOrder.isEmpty()) {
            std::vector<const TPropInfo*> ordered;
            ordered.reserve(all.size());
            for (const QString& name : StreamOrder) {
                auto it = std::find_if(all.begin(), all.end(), [&](const TPropInfo* q) {
                    return q && q->Name.compare(name, Qt::CaseInsensitive) == 0;
                });
                // A matched entry is nulled so a name listed twice in StreamOrder cannot add the
                // same property twice.
                if (it != all.end()) {
                    ordered.push_back(*it);
                    *it = nullptr;
                }
            }
            for (const TPropInfo* q : all)
                if (q)
                    ordered.push_back(q);
            all = std::move(ordered);
        }
        // The cached list is never rebuilt, so the reference returned stays valid for callers.
        FAllProps = std::move(all);
        FAllPropsReady = true;
    }
    return FAllProps;
}

const TPropInfo* TClassInfo::FindProperty(const QString& name) const
{
    // Searches the merged list, so an overriding property is found instead of its parent's.
    for (const TPropInfo* p : Properties())
        if (p->Name.compare(name, Qt::CaseInsensitive) == 0)
            return p;
    return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(const QString& name) const
{
    // Own methods are searched before the parent's, so a derived class hides a same-named ancestor
    // method.
    for (const TClassInfo* c = this; c; c = c->Parent)
        for (const TMethodInfo& m : c->OwnMethods)
            if (m.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &m;
    return nullptr;
}

const TFieldInfo* TClassInfo::FindField(const QString& name) const
{
    // Same derived-first, case-insensitive search as FindMethod, over published fields.
    for (const TClassInfo* c = this; c; c = c->Parent)
        for (const TFieldInfo& f : c->OwnFields)
            if (f.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &f;
    return nullptr;
}

// ---------------------------------------------------------------- class registry

namespace {
struct ClassRegistry {
    QMutex Lock;
    // One entry per upper-cased name; registering another class under the same name replaces the
    // earlier one.
    QHash<QString, const TClassInfo*> ByName;   // upper-cased names
};
ClassRegistry& Registry()
{
    // Created on first use, so registrations from static initializers in other files find it
    // ready.
    static ClassRegistry r;
    return r;
}
}

void RegisterClass(const TClassInfo& cls)
{
    ClassRegistry& r = Registry();
    QMutexLocker guard(&r.Lock);
    // Registration stores a pointer, so the class info must outlive its registration.
    r.ByName.insert(cls.Name.toUpper(), &cls);
}

void RegisterClasses(std::initializer_list<const TClassInfo*> classes)
{
    for (const TClassInfo* c : classes)
        RegisterClass(*c);
}

void UnRegisterClass(const TClassInfo& cls)
{
    ClassRegistry& r = Registry();
    QMutexLocker guard(&r.Lock);
    auto it = r.ByName.find(cls.Name.toUpper());
    // Removal only happens when the entry is this very info, so unregistering a class that a
    // same-named one has replaced leaves the newer entry in place.
    if (it != r.ByName.end() && it.value() == &cls)
        r.ByName.erase(it);
}

TPersistentClass GetClass(const QString& name)
{
    ClassRegistry& r = Registry();
    QMutexLocker guard(&r.Lock);
    // Returns nullptr for an unknown name; FindClass below throws instead.
    return r.ByName.value(name.toUpper(), nullptr);
}

std::vector<TPersistentClass> RegisteredClasses()
{
    ClassRegistry& r = Registry();
    QMutexLocker guard(&r.Lock);
    // Sorting the upper-cased keys orders the result by name, ignoring case.
    QStringList names = r.ByName.keys();
    names.sort();
    std::vector<TPersistentClass> classes;
    for (const QString& n : names)
        classes.push_back(r.ByName.value(n));
    return classes;
}

TPersistentClass FindClass(const QString& name)
{
    TPersistentClass c = GetClass(name);
    if (!c)
        throw EClassNotFound(QStringLiteral("Class %s not found"), {name});
    return c;
}

// ---------------------------------------------------------------- property access by name

const TPropInfo* GetPropInfo(const TPersistent* obj, const QString& name)
{
    // A null object yields nullptr instead of throwing.
    return obj ? obj->ClassInfo().FindProperty(name) : nullptr;
}

namespace {
const TPropInfo& NeedProp(const TPersistent* obj, const QString& name)
{
    // Every by-name accessor below goes through here, so an unknown property raises
    // EComponentError before any kind check.
    const TPropInfo* p = GetPropInfo(obj, name);
    if (!p)
        throw EComponentError(QStringLiteral("Property %s does not exist"), {name});
    return *p;
}
[[noreturn]] void KindMismatch(const TPropInfo& p)
{
    // Raised when the property exists but lacks the callback that the accessor needs.
    throw EInvalidCast(QStringLiteral("Property %s is of kind %s"), {p.Name, PropKindName(p.Kind)});
}
}

int64_t GetOrdProp(const TPersistent* obj, const QString& name)
{
    const TPropInfo& p = NeedProp(obj, name);
    // The check is on the callback, not on Kind, so any kind that supplies GetOrd can be read
    // here.
    if (!p.GetOrd)
        KindMismatch(p);
    return p.GetOrd(obj);
}

void SetOrdProp(TPersistent* obj, const QString& name, int64_t v)
{
    const TPropInfo& p = NeedProp(obj, name);
    if (!p.SetOrd)
        KindMismatch(p);
    p.SetOrd(obj, v);
}

QString GetStrProp(const TPersistent* obj, const QString& name)
{
    const TPropInfo& p = NeedProp(obj, name);
    if (!p.GetStr)
        KindMismatch(p);
    return p.GetStr(obj);
}

void SetStrProp(TPersistent* obj, const QString& name, const QString& v)
{
    const TPropInfo& p = NeedProp(obj, name);
    if (!p.SetStr)
        KindMismatch(p);
    p.SetStr(obj, v);
}

double GetFloatProp(const TPersistent* obj, const QString& name)
{
    const TPropInfo& p = NeedProp(obj, name);
    // A currency property is accepted too and converted to double.
    if (p.GetFloat)
        return p.GetFloat(obj);
    if (p.GetCurr)
        return p.GetCurr(obj).ToDouble();
    KindMismatch(p);
}

void SetFloatProp(TPersistent* obj, const QString& name, double v)
{
    const TPropInfo& p = NeedProp(obj, name);
    if (p.SetFloat)
        return p.SetFloat(obj, v);
    // A double written to a currency property goes through Currency::FromDouble.
    if (p.SetCurr)
        return p.SetCurr(obj, Currency::FromDouble(v));
    KindMismatch(p);
}

Variant GetVariantProp(const TPersistent* obj, const QString& name)
{
    const TPropInfo& p = NeedProp(obj, name);
    if (!p.GetVar)
        KindMismatch(p);
    return p.GetVar(obj);
}

void SetVariantProp(TPersistent* obj, const QString& name, const Variant& v)
{
    const TPropInfo& p = NeedProp(obj, name);
    if (!p.SetVar)
        KindMismatch(p);
    p.SetVar(obj, v);
}

TPersistent* GetObjectProp(const TPersistent* obj, const QString& name)
{
    const TPropInfo& p = NeedProp(obj, name);
    if (!p.GetObj)
        KindMismatch(p);
    return p.GetObj(obj);
}

QString GetEnumProp(const TPersistent* obj, const QString& name)
{
    const TPropInfo& p = NeedProp(obj, name);
    // Booleans read as "True" or "False"; SetEnumProp below does not accept them.
    if (p.Kind == pkBoolean)
        return p.GetOrd(obj) ? QStringLiteral("True") : QStringLiteral("False");
    if (p.Kind != pkEnum)
        KindMismatch(p);
    // An ordinal outside the name table comes back as an empty string.
    return p.Enum->NameOf(p.GetOrd(obj));
}

void SetEnumProp(TPersistent* obj, const QString& name, const QString& ident)
{
    const TPropInfo& p = NeedProp(obj, name);
    if (p.Kind != pkEnum || !p.SetOrd)
        KindMismatch(p);
    // ValueOf ignores case, so "ALCLIENT" and "alClient" select the same value.
    const int v = p.Enum->ValueOf(ident);
    if (v < 0)
        throw EConvertError(QStringLiteral("Invalid enumeration value %s"), {ident});
    p.SetOrd(obj, v);
}

// ---------------------------------------------------------------- TPersistent

const TClassInfo& TPersistent::StaticClassInfo()
{
    // The info is allocated once and never freed, so the returned reference stays valid for the
    // program's whole run.
    static const TClassInfo& info = *[] {
        auto* ci = new TClassInfo;
        dov_detail::FillClassInfo(*ci, "TPersistent", nullptr);
        dov_detail::MakeFactories<TPersistent>(*ci);
        return ci;
    }();
    return info;
}

void TPersistent::Assign(TPersistent* Source)
{
    // Double dispatch: the source decides through AssignTo whether it can copy itself into this
    // object; a null source fails at once with "nil" as its class name.
    if (Source)
        Source->AssignTo(this);
    else
        AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) const
{
    // The default AssignTo fails through the destination, so the message names both classes in
    // source-then-destination order.
    Dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* Source) const
{
    const QString sourceName = Source ? Source->ClassName() : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Cannot assign a %s to a %s"), {sourceName, ClassName()});
}

void TPersistent::DefineProperties(TFiler*) {}

QString TPersistent::GetNamePath() const
{
    return ClassName();
}

// ---------------------------------------------------------------- TComponent

bool IsValidIdent(const QString& ident)
{
    if (ident.isEmpty())
        return false;
    // Only ASCII letters and underscore may start a name, and ASCII digits may follow: "_a1"
    // passes, "1a" and names with accented letters fail.
    auto alpha = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; };
    if (!alpha(ident[0]))
        return false;
    for (QChar c : ident)
        if (!alpha(c) && !(c >= u'0' && c <= u'9'))
            return false;
    return true;
}

DOV_PUBLISHED(TComponent)
{
    P.Prop("Tag", &TComponent::Tag, &TComponent::SetTag).Default(0);
}

TComponent::TComponent(TComponent* AOwner)
{
    // A fresh component has no name yet, so joining the owner only runs ValidateInsert and the
    // insert notifications.
    if (AOwner)
        AOwner->InsertComponent(this);
}

void TComponent::AfterConstruction()
{
    TPersistent::AfterConstruction();
    // Checked by the debug-build test in the destructor.
    FAfterConstructed = true;
}

TComponent::~TComponent()
{
    // A component made by a bare new (or an override that skipped its ancestor's step)
    // never ran its second phase; a constructor that threw never reaches it either.
#ifndef NDEBUG
    if (!FAfterConstructed && std::uncaught_exceptions() == 0)
        qFatal("%s: created without Create<T> or its class factory", qPrintable(ClassName()));
#endif
    // Marks the whole subtree as destroying before anything is freed, so RemoveComponent below
    // stops clearing published fields.
    Destroying();
    // Peers that asked to hear about our end drop their references now.
    while (!FFreeNotifies.isEmpty()) {
        TComponent* peer = FFreeNotifies.takeLast();
        peer->RemoveNotification(this);   // ours about them is no longer needed either
        // The base Notification then calls RemoveFreeNotification, which finds both lists already
        // stripped.
        peer->Notification(this, opRemove);
    }
    // Children go first; this component then leaves its own owner.
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::SetName(const QString& NewName)
{
    // The exact comparison lets a change of case alone go through.
    if (FName == NewName)
        return;
    if (!NewName.isEmpty() && !IsValidIdent(NewName))
        throw EComponentError(QStringLiteral("'%s' is not a valid component name"), {NewName});
    // With an owner, uniqueness is checked among its children; without one, ValidateRename
    // receives a null component and checks nothing.
    if (FOwner)
        FOwner->ValidateRename(this, FName, NewName);
    else
        ValidateRename(nullptr, FName, NewName);
    // The owner's published pointer of the new name refers to this component from now on.
    const TFieldInfo* newField = FOwner && !NewName.isEmpty() ? FOwner->ClassInfo().FindField(NewName) : nullptr;
    if (newField && !newField->Set(FOwner, this))
        throw EComponentError(QStringLiteral("Component %s of class %s does not fit the field of %s"),
                              {NewName, ClassName(), FOwner->ClassName()});
    if (FOwner && !FName.isEmpty())
        if (const TFieldInfo* oldField = FOwner->ClassInfo().FindField(FName))
            if (oldField != newField && oldField->Get(FOwner) == this)
                oldField->Set(FOwner, nullptr);
    ChangeName(NewName);
}

void TComponent::ValidateRename(TComponent* AComponent, const QString& CurName, const QString& NewName)
{
    // A change of case alone, or a rename to empty, never clashes.
    if (AComponent && CurName.compare(NewName, Qt::CaseInsensitive) != 0 && !NewName.isEmpty()) {
        TComponent* other = FindComponent(NewName);
        if (other && other != AComponent)
            throw EComponentError(QStringLiteral("A component named %s already exists"), {NewName});
    }
}

TComponent* TComponent::Components(int Index) const
{
    if (Index < 0 || Index >= FComponents.size())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {Index});
    return FComponents[Index];
}

int TComponent::ComponentIndex() const
{
    // -1 when the component has no owner.
    return FOwner ? int(FOwner->FComponents.indexOf(const_cast<TComponent*>(this))) : -1;
}

void TComponent::SetComponentIndex(int Value)
{
    if (!FOwner)
        return;
    const int cur = ComponentIndex();
    // Out-of-range targets are clamped: with three siblings, 10 becomes 2 and -1 becomes 0.
    Value = std::clamp(Value, 0, int(FOwner->FComponents.size()) - 1);
    if (cur >= 0 && cur != Value)
        FOwner->FComponents.move(cur, Value);
}

TComponent* TComponent::FindComponent(const QString& AName) const
{
    // An empty name never matches, so unnamed children cannot be found; otherwise the first
    // case-insensitive match wins.
    if (AName.isEmpty())
        return nullptr;
    for (TComponent* c : FComponents)
        if (c->FName.compare(AName, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent)
{
    // Checks come before any change, so a rejected insert leaves the component with its old owner.
    ValidateInsert(AComponent);
    if (!AComponent->FName.isEmpty())
        ValidateRename(AComponent, QString(), AComponent->FName);
    if (AComponent->FOwner)
        AComponent->FOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    NotifyAll(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent)
{
    // A component owned elsewhere is ignored.
    if (AComponent->FOwner != this)
        return;
    NotifyAll(AComponent, opRemove);
    // A published pointer of this root that names the component must not dangle.
    if (!FComponentState.Contains(csDestroying) && !AComponent->FName.isEmpty())
        if (const TFieldInfo* f = ClassInfo().FindField(AComponent->FName))
            if (f->Get(this) == AComponent)
                f->Set(this, nullptr);
    Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent)
{
    FComponents.append(AComponent);
    AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent)
{
    FComponents.removeOne(AComponent);
    AComponent->FOwner = nullptr;
}

void TComponent::NotifyAll(TComponent* AComponent, TOperation Operation)
{
    // The owner and everything it owns hear about arrivals and departures.
    Notification(AComponent, Operation);
    // Handlers may add or remove children, so iteration runs over a copy and skips any child
    // removed meanwhile.
    const QList<TComponent*> snapshot = FComponents;
    for (TComponent* c : snapshot)
        if (c != AComponent && FComponents.contains(c))
            c->Notification(AComponent, Operation);
}

void TComponent::DestroyComponents()
{
    while (!FComponents.isEmpty()) {
        // Remove runs before delete, so the child's destructor finds FOwner null and does not call
        // back into this list.
        TComponent* c = FComponents.last();
        Remove(c);
        delete c;
    }
}

void TComponent::Destroying()
{
    // The flag makes the call idempotent and stops repeat walks of subtrees already marked.
    if (FComponentState.Contains(csDestroying))
        return;
    FComponentState.Include(csDestroying);
    for (TComponent* c : FComponents)
        c->Destroying();
}

void TComponent::FreeNotification(TComponent* AComponent)
{
    if (!AComponent || AComponent == this)
        return;
    // Links are kept on both sides: A adding B calls B->FreeNotification(A), whose call back to A
    // stops because A already lists B.
    if (!FFreeNotifies.contains(AComponent)) {
        FFreeNotifies.append(AComponent);
        AComponent->FreeNotification(this);
    }
    FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent)
{
    if (!AComponent)
        return;
    // Unlinks both directions.
    RemoveNotification(AComponent);
    AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent)
{
    FFreeNotifies.removeAll(AComponent);
    // csFreeNotification is set only while the list is non-empty.
    if (FFreeNotifies.isEmpty())
        FComponentState.Exclude(csFreeNotification);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation)
{
    // Base behaviour drops the two-way link to a departing component; overrides that clear their
    // own references should still call it.
    if (Operation == opRemove && AComponent)
        RemoveFreeNotification(AComponent);
}

void TComponent::Loaded()
{
    // Only csLoading is cleared here.
    FComponentState.Exclude(csLoading);
}

void TComponent::GetChildren(const TGetChildProc&, TComponent*) {}

void TComponent::SetDesigning(bool Value, bool SetChildren)
{
    if (Value)
        FComponentState.Include(csDesigning);
    else
        FComponentState.Exclude(csDesigning);
    // Recursion into children is optional here, unlike SetAncestor below, and SetInline never
    // recurses.
    if (SetChildren)
        for (TComponent* c : FComponents)
            c->SetDesigning(Value, true);
}

void TComponent::SetInline(bool Value)
{
    if (Value)
        FComponentState.Include(csInline);
    else
        FComponentState.Exclude(csInline);
}

void TComponent::SetAncestor(bool Value)
{
    if (Value)
        FComponentState.Include(csAncestor);
    else
        FComponentState.Exclude(csAncestor);
    for (TComponent* c : FComponents)
        c->SetAncestor(Value);
}

QString TComponent::GetNamePath() const
{
    // May be empty for an unnamed component.
    return FName;
}

// ---------------------------------------------------------------- TCollectionItem

DOV_PUBLISHED(TCollectionItem) {}

TCollectionItem::TCollectionItem(TCollection* Collection)
{
    // The item's own class is not complete yet, so its type is checked by whoever creates it.
    if (Collection)
        Collection->InsertItem(this, false);
}

TCollectionItem::~TCollectionItem()
{
    // The item unlinks itself, which sends cnExtracting and Changed to the collection.
    if (FCollection)
        FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* Value)
{
    if (FCollection == Value)
        return;
    // The class check applies only when the item class supplies IsInstance.
    if (Value && Value->FItemClass->IsInstance && !Value->FItemClass->IsInstance(this))
        throw EComponentError(QStringLiteral("Collection of %s cannot hold a %s"), {Value->FItemClass->Name, ClassName()});
    // Moving to another collection gives the item a new ID there.
    if (FCollection)
        FCollection->RemoveItem(this);
    if (Value)
        Value->InsertItem(this, true);
}

int TCollectionItem::Index() const
{
    return FCollection ? int(FCollection->FItems.indexOf(const_cast<TCollectionItem*>(this))) : -1;
}

void TCollectionItem::SetIndex(int Value)
{
    const int cur = Index();
    // An item outside any collection, or already at Value, is left alone.
    if (cur < 0 || cur == Value)
        return;
    // Value is checked against the current count; unlike SetComponentIndex nothing is clamped.
    if (Value < 0 || Value >= FCollection->FItems.size())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {Value});
    FCollection->FItems.move(cur, Value);
    Changed(true);
}

QString TCollectionItem::DisplayName() const
{
    return ClassName();
}

QString TCollectionItem::GetNamePath() const
{
    // Gives paths such as "Form1.Columns[2]".
    if (FCollection)
        return QStringLiteral("%1[%2]").arg(FCollection->GetNamePath()).arg(Index());
    return ClassName();
}

void TCollectionItem::Changed(bool AllItems)
{
    // Update receives nullptr for a change to all items and this item otherwise; nothing is sent
    // while FUpdateCount is above zero.
    if (FCollection && FCollection->FUpdateCount == 0)
        FCollection->Update(AllItems ? nullptr : this);
}

TPersistent* TCollectionItem::GetOwner() const
{
    return FCollection;
}

// ---------------------------------------------------------------- TCollection

DOV_PUBLISHED(TCollection) {}

TCollection::TCollection(const TClassInfo& ItemClass) : FItemClass(&ItemClass) {}

TCollection::~TCollection()
{
    // Items are taken off the list and unlinked before delete, so their destructors do not call
    // RemoveItem.
    FUpdateCount = 1;   // no Update calls into a half-destroyed descendant
    while (!FItems.isEmpty()) {
        TCollectionItem* item = FItems.takeLast();
        item->FCollection = nullptr;
        delete item;
    }
}

TCollectionItem* TCollection::Items(int Index) const
{
    if (Index < 0 || Index >= FItems.size())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {Index});
    return FItems[Index];
}

TCollectionItem* TCollection::CreateItem()
{
    // The item class factory builds the item; Add itself performs no insertion.
    if (!FItemClass->CreateItem)
        throw EComponentError(QStringLiteral("Cannot create an item of class %s"), {FItemClass->Name});
    return FItemClass->CreateItem(this);
}

TCollectionItem* TCollection::Add()
{
    TCollectionItem* item = CreateItem();
    return item;
}

TCollectionItem* TCollection::Insert(int Index)
{
    // Index may equal the count, meaning append: with three items, Insert(3) creates the item at 3
    // and SetIndex finds it already there.
    if (Index < 0 || Index > FItems.size())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {Index});
    TUpdateGuard update(this);
    TCollectionItem* item = CreateItem();
    item->SetIndex(Index);
    return item;
}

void TCollection::Delete(int Index)
{
    TCollectionItem* item = Items(Index);
    // Observers hear cnDeleting before the destructor sends cnExtracting through RemoveItem.
    Notify(item, cnDeleting);
    delete item;   // removes itself
}

void TCollection::Clear()
{
    if (FItems.isEmpty())
        return;
    TUpdateGuard update(this);
    // Each delete removes the item from FItems, so the loop ends.
    while (!FItems.isEmpty())
        delete FItems.last();
}

TCollectionItem* TCollection::FindItemID(int ID) const
{
    // IDs come from FNextID, which only grows, so a deleted item's ID is never reused.
    for (TCollectionItem* i : FItems)
        if (i->FID == ID)
            return i;
    return nullptr;
}

void TCollection::BeginUpdate()
{
    ++FUpdateCount;
}

void TCollection::EndUpdate()
{
    // Unmatched extra calls are ignored; Changed fires only when the count returns to zero.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

void TCollection::Changed()
{
    if (FUpdateCount == 0)
        Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* Item, bool CheckClass)
{
    // The item constructor passes false because the item's class is not complete yet.
    if (CheckClass && FItemClass->IsInstance && !FItemClass->IsInstance(Item))
        throw EComponentError(QStringLiteral("Collection of %s cannot hold a %s"), {FItemClass->Name, Item->ClassName()});
    FItems.append(Item);
    Item->FCollection = this;
    Item->FID = FNextID++;
    Notify(Item, cnAdded);
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item)
{
    // Removing an item this collection does not hold does nothing.
    if (!FItems.contains(Item))
        return;
    Notify(Item, cnExtracting);
    FItems.removeOne(Item);
    Item->FCollection = nullptr;
    Changed();
}

void TCollection::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TCollection*>(Source);
    // A non-collection source falls back to the TPersistent double dispatch.
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // Self-assignment returns early; Clear would otherwise empty the source before it is copied.
    if (src == this)
        return;
    TUpdateGuard update(this);
    Clear();
    for (TCollectionItem* i : src->FItems)
        Add()->Assign(i);
}

QString TCollection::FindPropName() const
{
    // FPropName, when set, is used without searching the owner.
    if (!FPropName.isEmpty())
        return FPropName;
    TPersistent* owner = GetOwner();
    if (!owner)
        return QString();
    // Otherwise the owner's collection-kind property whose getter returns this collection names
    // it.
    for (const TPropInfo* p : owner->ClassInfo().Properties())
        if (p->Kind == pkCollection && p->GetObj(owner) == this)
            return p->Name;
    return QString();
}

QString TCollection::GetNamePath() const
{
    TPersistent* owner = GetOwner();
    if (!owner)
        return ClassName();
    const QString ownerPath = owner->GetNamePath();
    const QString prop = FindPropName();
    // Without an owner path or property name the class name stands in; otherwise paths read like
    // "Form1.Columns".
    if (ownerPath.isEmpty() || prop.isEmpty())
        return ClassName();
    return ownerPath + u'.' + prop;
}

DOV_PUBLISHED(TOwnedCollection) {}
