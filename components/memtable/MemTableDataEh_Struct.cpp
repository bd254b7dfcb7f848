// The data structure: the ordered field list, lookups by name, copies and restructuring of
// the stored records when the structure is replaced.
#include "MemTableDataEh.h"
#include "platform/rtl/Guards.h"

DOV_PUBLISHED(TMTDataStructEh) {}

TMTDataStructEh::TMTDataStructEh(TComponent* AOwner) : TComponent(AOwner)
{
    // Null when the owner is not a TMemTableDataEh, for example a copy made by GetCopy. Such a
    // structure never touches records, and its StructChanged only sets FStructChanged.
    FMemTableData = dynamic_cast<TMemTableDataEh*>(AOwner);
}

TMTDataStructEh::~TMTDataStructEh()
{
    // Destroying runs before Clear so that Clear and RemoveField find csDestroying set and skip
    // StructChanged.
    Destroying();
    Clear();
}

TMTDataFieldEh* TMTDataStructEh::GetDataField(int Index) const
{
    // Valid indexes are 0 to Count - 1; any other value throws EListError.
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {Index});
    return FList[size_t(Index)];
}

TMTDataFieldEh* TMTDataStructEh::CreateField(TMTDataFieldClassEh FieldClass)
{
    // The class must have a CreateComponent function, and the component it makes must be a data
    // field.
    if (!FieldClass || !FieldClass->CreateComponent)
        throw Exception(QStringLiteral("Invalid field class"));
    auto* f = dynamic_cast<TMTDataFieldEh*>(FieldClass->CreateComponent(this));
    if (!f)
        throw Exception(QStringLiteral("Invalid field class"));
    f->FDataStruct = this;
    // Ids grow for each field created or inserted in this structure and are not reused after a
    // removal.
    f->FFieldId = FNextFieldId++;
    FList.push_back(f);
    // the records get the new slot now, not when an update bracket closes
    ForEachRecordValues([](TRecDataValues&) {});
    // Inside a BeginUpdate/EndUpdate bracket the notification waits for the closing EndUpdate.
    if (FUpdateCount == 0)
        StructChanged();
    return f;
}

void TMTDataStructEh::InsertField(TMTDataFieldEh* Field)
{
    // A field already in this structure is left as it is. A field owned elsewhere is moved into
    // this component's ownership and gets a new id.
    if (Field->FDataStruct == this)
        return;
    if (Field->Owner() != this) {
        if (Field->Owner())
            Field->Owner()->RemoveComponent(Field);
        InsertComponent(Field);
    }
    Field->FDataStruct = this;
    Field->FFieldId = FNextFieldId++;
    FList.push_back(Field);
    ForEachRecordValues([](TRecDataValues&) {});
    if (FUpdateCount == 0)
        StructChanged();
}

void TMTDataStructEh::ForEachRecordValues(const std::function<void(TRecDataValues&)>& Fn)
{
    // Acts only when this is the structure actually attached to its table and a records list
    // exists. Otherwise the calls that keep record values aligned have nothing to align.
    if (!FMemTableData || FMemTableData->DataStruct() != this || !FMemTableData->RecordsList())
        return;
    TRecordsListEh* list = FMemTableData->RecordsList();
    const size_t n = FList.size();
    // Each visited array is first padded with Null to the field count. That padding is all the
    // empty callbacks in CreateField and InsertField need.
    auto visit = [&](TRecDataValues& a) {
        if (a.size() < n)
            a.resize(n, Variant::Null());
        Fn(a);
    };
    // FData is visited for every record. OldData and TmpOldRecValue are visited only when
    // non-empty, so records without them keep them empty.
    list->ForEachRecord([&](TMemoryRecordEh* r) {
        visit(r->FData);
        if (r->FExtra) {
            if (!r->FExtra->OldData.empty())
                visit(r->FExtra->OldData);
            if (!r->FExtra->TmpOldRecValue.empty())
                visit(r->FExtra->TmpOldRecValue);
        }
    });
    list->DataChanged();
}

void TMTDataStructEh::RemoveField(TMTDataFieldEh* Field)
{
    if (Field->FDataStruct != this)
        return;
    const auto it = std::find(FList.begin(), FList.end(), Field);
    if (it != FList.end()) {
        const size_t at = size_t(it - FList.begin());
        // The value slot at the field's index is dropped from every record before the field leaves
        // FList, so the two stay aligned. Padding runs first with the field still counted.
        ForEachRecordValues([at](TRecDataValues& a) { a.erase(a.begin() + std::ptrdiff_t(at)); });
        FList.erase(FList.begin() + std::ptrdiff_t(at));
    }
    Field->FDataStruct = nullptr;
    if (Field->Owner() == this)
        RemoveComponent(Field);
    if (FUpdateCount == 0 && !ComponentState().Contains(csDestroying))
        StructChanged();
}

void TMTDataStructEh::MoveField(TMTDataFieldEh* Field, int NewIndex)
{
    const int cur = Field->Index();
    // A field not found, an index out of range or no change returns without notifying anyone.
    if (cur < 0 || NewIndex < 0 || NewIndex >= Count() || cur == NewIndex)
        return;
    // With fields A,B,C, moving A (cur 0) to NewIndex 2 gives B,C,A, and each record's values are
    // rotated the same way. This method notifies even inside an update bracket.
    ForEachRecordValues([cur, NewIndex](TRecDataValues& a) {
        Variant v = std::move(a[size_t(cur)]);
        a.erase(a.begin() + cur);
        a.insert(a.begin() + NewIndex, std::move(v));
    });
    FList.erase(FList.begin() + cur);
    FList.insert(FList.begin() + NewIndex, Field);
    StructChanged();
}

void TMTDataStructEh::Clear()
{
    std::vector<TMTDataFieldEh*> fields;
    // The list is emptied before any field is deleted, and each field's back pointer is cleared
    // first. Notification happens only if there were fields.
    fields.swap(FList);
    for (TMTDataFieldEh* f : fields) {
        f->FDataStruct = nullptr;
        delete f;
    }
    if (!fields.empty() && FUpdateCount == 0 && !ComponentState().Contains(csDestroying))
        StructChanged();
}

TMTDataFieldEh* TMTDataStructEh::FindField(const QString& FieldName) const
{
    // Returns the first field whose name matches under AnsiSameText, or null.
    for (TMTDataFieldEh* f : FList)
        if (AnsiSameText(f->GetFieldName(), FieldName))
            return f;
    return nullptr;
}

TMTDataFieldEh* TMTDataStructEh::FieldByName(const QString& FieldName) const
{
    TMTDataFieldEh* f = FindField(FieldName);
    // A missing name is reported through DatabaseErrorFmt and not by returning null.
    if (!f)
        DatabaseErrorFmt(QStringLiteral("Field '%s' not found"), {FieldName});
    return f;
}

int TMTDataStructEh::FieldIndex(const QString& FieldName) const
{
    for (size_t i = 0; i < FList.size(); ++i)
        if (SameText(FList[i]->GetFieldName(), FieldName))
            return int(i);
    return -1;
}

TIntArray TMTDataStructEh::FieldsIndex(const QString& FieldNames) const
{
    TIntArray r;
    // With a ';' every non-empty part must name a field: "A; B" gives the indexes of A and B. A
    // single name without ';' that is not found gives an empty array.
    if (FieldNames.contains(u';')) {
        for (const QString& part : FieldNames.split(u';')) {
            const QString name = part.trimmed();
            if (name.isEmpty())
                continue;
            r.push_back(FieldByName(name)->Index());
        }
        return r;
    }
    const int i = FieldIndex(FieldNames.trimmed());
    if (i >= 0)
        r.push_back(i);
    return r;
}

void TMTDataStructEh::GetFieldList(std::vector<TMTDataFieldEh*>& List, const QString& FieldNames) const
{
    // Appends to List without clearing it. Parts must name existing fields, and empty parts are
    // skipped.
    for (const QString& part : FieldNames.split(u';')) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            List.push_back(FieldByName(name));
    }
}

TMTDataFieldEh* TMTDataStructEh::FindFieldByGIUD(const QString& GUID) const
{
    for (TMTDataFieldEh* f : FList)
        if (f->FGUID == GUID)
            return f;
    return nullptr;
}

void TMTDataStructEh::CheckFieldName(const QString& Name) const
{
    // Empty names and names already present under FindField's case-insensitive match are rejected.
    if (Name.isEmpty())
        DatabaseError(QStringLiteral("Field name missing"));
    if (FindField(Name))
        DatabaseErrorFmt(QStringLiteral("Duplicate field name '%s'"), {Name});
}

TMTDataFieldEh* TMTDataStructEh::BuildDataFieldForDef(const QString& Name, TFieldType DataType, int Size, int Precision)
{
    TMTDataFieldClassEh cls = DefaultDataFieldClassForType(DataType);
    if (!cls)
        DatabaseErrorFmt(QStringLiteral("Field '%s' is of an unsupported type (%s)"), {Name, FieldTypeName(DataType)});
    TMTDataFieldEh* f = CreateField(cls);
    // If any setter below throws, the failure guard deletes the new field.
    auto drop = OnFailure([f] { delete f; });
    f->AssignDataType(DataType);
    f->SetFieldName(Name);
    // Precision is applied only to numeric fields and only when it is nonzero. Size is applied
    // only to fields that report CanDinaSize.
    if (auto* n = dynamic_cast<TMTNumericDataFieldEh*>(f); n && Precision != 0)
        n->SetPrecision(Precision);
    if (f->CanDinaSize())
        f->SetSize(Size);
    if (DataType == ftAutoInc)
        f->SetAutoIncrement(true);
    return f;
}

TMTDataFieldEh* TMTDataStructEh::BuildDataFieldForFieldDef(TFieldDef* AFieldDef)
{
    TMTDataFieldEh* f = BuildDataFieldForDef(AFieldDef->Name(), AFieldDef->DataType(), AFieldDef->Size(),
                                             AFieldDef->Precision());
    f->SetRequired(AFieldDef->Required());
    return f;
}

void TMTDataStructEh::BuildStructFromFieldDefs(TFieldDefs* FieldDefs)
{
    // Existing table data is destroyed before the structure is rebuilt. The bracket is closed by
    // Finally, so StructChanged fires once even if a definition throws midway.
    if (FMemTableData)
        FMemTableData->DestroyTable();
    BeginUpdate();
    auto endUpdate = Finally([this] { EndUpdate(true); });
    for (int i = 0; i < FieldDefs->Count(); ++i)
        BuildDataFieldForFieldDef(FieldDefs->Items(i));
}

void TMTDataStructEh::EndUpdate(bool AStructChanged)
{
    // The count does not go below zero. Notification happens only when the outermost bracket
    // closes and the caller asks for it.
    if (FUpdateCount > 0)
        --FUpdateCount;
    if (FUpdateCount == 0 && AStructChanged)
        StructChanged();
}

void TMTDataStructEh::StructChanged()
{
    // The attached table is told directly; a detached structure just remembers the change.
    // OnStructChanged runs in both cases.
    if (FMemTableData && FMemTableData->DataStruct() == this)
        FMemTableData->NotifyStructChanged();
    else
        FStructChanged = true;
    if (OnStructChanged)
        OnStructChanged(this);
}

TMTDataStructEh* TMTDataStructEh::GetCopy()
{
    // The copy has no owner, so building it touches no records. Each field keeps its GUID so
    // RestructRecordsData can pair it back later. The caller owns the copy.
    auto* copy = Create<TMTDataStructEh>(nullptr);
    copy->BeginUpdate();
    for (TMTDataFieldEh* f : FList) {
        TMTDataFieldEh* nf = copy->CreateField(&f->ClassInfo());
        nf->Assign(f);
        nf->FGUID = f->FGUID;
    }
    copy->EndUpdate(false);
    return copy;
}

void TMTDataStructEh::EndRestructure(TMTDataStructEh*& NewStrcuture, bool ApplyNewStrcuture)
{
    // NewStrcuture is deleted and the caller's pointer cleared on every path, even when Assign
    // throws or ApplyNewStrcuture is false.
    auto drop = Finally([&] {
        delete NewStrcuture;
        NewStrcuture = nullptr;
    });
    if (ApplyNewStrcuture)
        Assign(NewStrcuture);
}

void TMTDataStructEh::RestructRecordsData(TMTDataStructEh* NewStruct)
{
    TRecordsListEh* list = FMemTableData->RecordsList();
    const int n = NewStruct->Count();
    std::vector<TMTDataFieldEh*> pair(size_t(n), nullptr);
    std::vector<int> pairIndex(size_t(n), -1);
    // Pairs each new field with the old field of the same GUID. Old [A g1, B g2] and new [B' g2, C
    // g3] turn each record [a, b] into [converted b, Null].
    for (int i = 0; i < n; ++i) {
        TMTDataFieldEh* nf = NewStruct->FList[size_t(i)];
        for (size_t j = 0; j < FList.size(); ++j)
            if (FList[j]->FGUID == nf->FGUID) {
                pair[size_t(i)] = FList[j];
                pairIndex[size_t(i)] = int(j);
                break;
            }
    }
    auto convert = [&](const TRecDataValues& src) {
        TRecDataValues dst(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            // A new field without a partner, or an index past a short record, gets Null.
            if (pair[size_t(i)] && size_t(pairIndex[size_t(i)]) < src.size())
                dst[size_t(i)] = ConvertRestructValueEh(pair[size_t(i)], src[size_t(pairIndex[size_t(i)])],
                                                        NewStruct->FList[size_t(i)]);
            else
                dst[size_t(i)] = Variant::Null();
        }
        return dst;
    };
    // Convert every record first, then swap, so a failure leaves the store as it was.
    std::vector<TRecDataValues> data, old, copy;
    data.reserve(size_t(list->Count()));
    for (TMemoryRecordEh* r : list->Records()) {
        data.push_back(convert(r->Data()));
        // Records without old data or an edit copy get an empty placeholder, so all three vectors
        // stay indexed by record.
        old.push_back(r->HasOldData() ? convert(r->OldData()) : TRecDataValues());
        // an edit in progress goes back to its copy on cancel: it must have the new layout too
        copy.push_back(r->HasEditCopy() ? convert(r->FExtra->TmpOldRecValue) : TRecDataValues());
    }
    for (int i = 0; i < list->Count(); ++i) {
        TMemoryRecordEh* r = list->Records()[size_t(i)];
        r->Data().swap(data[size_t(i)]);
        if (r->HasOldData())
            r->FExtra->OldData.swap(old[size_t(i)]);
        if (r->HasEditCopy())
            r->FExtra->TmpOldRecValue.swap(copy[size_t(i)]);
    }
}

void TMTDataStructEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TMTDataStructEh*>(Source);
    // Any other source goes to the base class, and assigning a structure to itself does nothing.
    if (!src) {
        TComponent::Assign(Source);
        return;
    }
    if (src == this)
        return;
    BeginUpdate();
    auto endUpdate = Finally([this] { EndUpdate(true); });
    // Records are converted while the old fields still exist, because pairing them with the new
    // fields needs their GUIDs and positions. The bracket defers notification until the fields are
    // rebuilt.
    if (FMemTableData && FMemTableData->DataStruct() == this && FMemTableData->RecordsList()->Count() > 0)
        RestructRecordsData(src);
    Clear();
    for (TMTDataFieldEh* f : src->FList) {
        TMTDataFieldEh* nf = CreateField(&f->ClassInfo());
        nf->Assign(f);
    }
}

TMTDataFieldEh* TMTDataStructEh::ChangeFieldType(const QString& FieldName, TMTDataFieldClassEh FieldClass)
{
    TMTDataFieldEh* old = FieldByName(FieldName);
    const int idx = old->Index();
    // The stored values of the field, to come back converted to the new type.
    std::vector<Variant> kept;
    // Collects the field's value from every visited array in visiting order. The second pass
    // visits them in the same order, so kept[k] returns to the array it came from.
    ForEachRecordValues([&](TRecDataValues& a) { kept.push_back(a[size_t(idx)]); });
    TMTDataFieldEh* nf = CreateField(FieldClass);
    // With the old field at index 1 of 3, the new field is appended at 3 and moved to 1, which
    // pushes the old one to 2. RemoveField then drops slot 2.
    MoveField(nf, idx);
    RemoveField(old);
    nf->FFieldName.clear();
    nf->Assign(old);
    // The new field takes the old field's properties, except an alignment that was the old type's
    // default, which resets to the new type's default.
    if (old->DefaultAlignment() != nf->DefaultAlignment())
        nf->SetAlignment(nf->DefaultAlignment());
    nf->FGUID = old->FGUID;
    if (!kept.empty()) {
        size_t k = 0;
        ForEachRecordValues([&](TRecDataValues& a) {
            a[size_t(idx)] = ConvertRestructValueEh(old, kept[k++], nf);
        });
    }
    // The name is read before the old field is freed and set last on the new field.
    const QString name = old->GetFieldName();
    delete old;
    nf->FFieldName.clear();
    nf->SetFieldName(name);
    return nf;
}

void TMTDataStructEh::GetChildren(const TGetChildProc& Proc, TComponent*)
{
    // The fields, in list order, are the structure's streamed children.
    for (TMTDataFieldEh* f : FList)
        Proc(f);
}
