/*
 * Implements a buffered record cursor on top of descendant-supplied Internal* methods and
 * GetRecord. TDataSet keeps a window of FBuffers: FRecordCount of them are filled, FActiveRecord
 * marks the current one, and the buffer at index FRecordCount is a spare that each read fills.
 * First, Last, MoveBy and Resync refill that window through GetNextRecord/GetPriorRecord. Edit,
 * Insert, Post and Cancel move the dataset between dsBrowse, dsEdit and dsInsert, and SetState
 * reports each change through DataEvent to the attached data sources unless DisableControls holds
 * events back. Calculated and lookup values sit in FCalcValues, keyed by buffer. SetTempState lets
 * field reads and writes target the calc, filter or value buffers, and Locate and Lookup scan into
 * FTempBuffer under dsFilter.
 */
#include "DB.h"
#include "DBCommon.h"
#include "RecordNotFound.h"
#include "platform/rtl/Guards.h"

#include <algorithm>
#include <atomic>

// ---------------------------------------------------------------- errors and helpers

namespace {

// Prefixes the component's name when it has one. For example, a component named "Orders" with
// message "X" gives "Orders: X"; a null or unnamed component leaves the message unchanged.
QString NamedBy(const QString& Message, TComponent* Component)
{
    if (Component && !Component->Name().isEmpty())
        return QStringLiteral("%1: %2").arg(Component->Name(), Message);
    return Message;
}

}  // namespace

// Always throws, so callers such as CheckActive treat the code after a failed check as
// unreachable.
void DatabaseError(const QString& Message, TComponent* Component)
{
    throw EDatabaseError(NamedBy(Message, Component));
}

// Args are substituted into Message before the component name is prefixed.
void DatabaseErrorFmt(const QString& Message, TVarRecs Args, TComponent* Component)
{
    DatabaseError(Format(Message, Args), Component);
}

// Raises the separate ERecordNotFound type, with the same name prefixing as DatabaseError.
void RecordNotFoundError(const QString& Message, TComponent* Component)
{
    throw ERecordNotFound(NamedBy(Message, Component));
}

// Byte-like kinds map to a byte array (varArray | varByte). ftTimeStampOffset and ftObject give
// varEmpty, and any type not listed gives varError.
TVarType FieldTypeVarType(TFieldType t)
{
    switch (t) {
    case ftString: case ftMemo: case ftFmtMemo: case ftFixedChar: case ftGuid: case ftOraClob: case ftOraInterval:
        return varString;
    case ftWideString: case ftFixedWideChar: case ftWideMemo:
        return varOleStr;
    case ftSmallint: return varSmallint;
    case ftInteger: case ftWord: case ftAutoInc: return varInteger;
    case ftShortint: return varShortInt;
    case ftByte: return varByte;
    case ftLongWord: return varLongWord;
    case ftLargeint: return varInt64;
    case ftBoolean: return varBoolean;
    case ftFloat: case ftExtended: return varDouble;
    case ftSingle: return varSingle;
    case ftCurrency: case ftBCD: return varCurrency;
    case ftDate: case ftTime: case ftDateTime: return varDate;
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob:
        return varArray | varByte;
    case ftVariant: return varVariant;
    case ftInterface: return varUnknown;
    case ftIDispatch: return varDispatch;
    case ftTimeStamp: case ftOraTimeStamp: return varSQLTimeStamp;
    case ftFMTBcd: return varFMTBcd;
    case ftTimeStampOffset: case ftObject: return varEmpty;
    default: return varError;
    }
}

// Splits on ';', trims each part and drops empty parts. For example, " A; ;B " gives ["A", "B"],
// and an empty string gives an empty list.
QStringList SplitFieldNames(const QString& Names)
{
    QStringList out;
    for (const QString& part : Names.split(u';')) {
        QString n = part.trimmed();
        if (!n.isEmpty())
            out << n;
    }
    return out;
}

// ---------------------------------------------------------------- TDataSet: life

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner)
{
    // The three collections are created with this dataset as their owner argument and are deleted
    // in the destructor.
    FFields = new TFields(this);
    FFieldList = new TFieldList(this);
    FFieldDefs = new TFieldDefs(this);
}

TDataSet::~TDataSet()
{
    // A descendant closes itself in its own destructor; what is left here can only be dropped.
    FState = dsInactive;
    // The loop relies on SetDataSet(nullptr) taking the source out of FDataSources; otherwise it
    // would never end.
    while (!FDataSources.empty())
        FDataSources.back()->SetDataSet(nullptr);
    // The fields are cleared before their list object is deleted.
    FFields->Clear();
    delete FFields;
    delete FFieldList;
    delete FFieldDefs;
}

// While loading, SetActive only records FStreamedActive, so the actual open happens here. At
// design time a failed open goes to InternalHandleException, which is empty in this class, instead
// of propagating.
void TDataSet::Loaded()
{
    TComponent::Loaded();
    try {
        if (FStreamedActive)
            SetActive(true);
    } catch (...) {
        if (!FComponentState.Contains(csDesigning))
            throw;
        InternalHandleException();
    }
}

// Drops each field's lookup-dataset pointer to a component being removed by writing FLookupDataSet
// directly, so no field keeps a dangling reference.
void TDataSet::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove)
        for (TField* f : FFields->List())
            if (f->FLookupDataSet == AComponent)
                f->FLookupDataSet = nullptr;
}

// Reports only fields whose owner is Root; fields owned by anything else are skipped.
void TDataSet::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    for (TField* f : FFields->List())
        if (f->Owner() == Root)
            Proc(f);
}

// Ignores children that are not fields and fields that belong to another dataset.
void TDataSet::SetChildOrder(TComponent* Child, int Order)
{
    if (auto* f = dynamic_cast<TField*>(Child); f && f->DataSet() == this)
        f->SetIndex(Order);
}

void TDataSet::SetFieldDefs(TFieldDefs* v)
{
    // Copies the contents through Assign; v itself is not kept.
    FFieldDefs->Assign(v);
}

// ---------------------------------------------------------------- state

void TDataSet::CheckActive() const
{
    // dsOpening counts as closed, so calls made while OpenCursor runs fail this check.
    if (FState == dsInactive || FState == dsOpening)
        DatabaseError(QString::fromLatin1(DBMsg::DataSetClosed), const_cast<TDataSet*>(this));
}

void TDataSet::CheckInactive() const
{
    if (Active())
        DatabaseError(QString::fromLatin1(DBMsg::DataSetOpen), const_cast<TDataSet*>(this));
}

// Every real state change clears FModified and sends deUpdateState. Setting the same state does
// neither, which is why SetActive forces dsInactive before calling SetState(dsBrowse).
void TDataSet::SetState(TDataSetState Value)
{
    if (FState != Value) {
        FState = Value;
        FModified = false;
        DataEvent(deUpdateState, 0);
    }
}

// Switches state without an event and raises FDisableCount, so DataEvent forwards nothing until
// RestoreState. Each call must be paired with RestoreState; callers do this through Finally or
// OnFailure.
TDataSetState TDataSet::SetTempState(TDataSetState Value)
{
    TDataSetState old = FState;
    FState = Value;
    ++FDisableCount;
    return old;
}

void TDataSet::RestoreState(TDataSetState Value)
{
    FState = Value;
    --FDisableCount;
}

void TDataSet::CheckCanModify()
{
    if (!CanModify())
        DatabaseError(QString::fromLatin1(DBMsg::DataSetReadOnly), this);
}

void TDataSet::CheckFieldWrite(TField* Field)
{
    // Only the listed states accept writes. A read-only data field can still be written in
    // dsSetKey, dsFilter, dsCalcFields and dsInternalCalc, but writing it in dsEdit raises
    // FieldReadOnly.
    switch (FState) {
    case dsEdit: case dsInsert: case dsSetKey: case dsCalcFields: case dsFilter: case dsNewValue: case dsInternalCalc:
        break;
    default:
        DatabaseError(QString::fromLatin1(DBMsg::NotEditing), this);
    }
    if (Field->IsDataField() && Field->ReadOnly() && FState != dsSetKey && FState != dsFilter
        && FState != dsCalcFields && FState != dsInternalCalc)
        DatabaseErrorFmt(QString::fromLatin1(DBMsg::FieldReadOnly), {Field->DisplayName()}, this);
}

bool TDataSet::GetActiveRecBuf(TRecordBuffer& Buffer) const
{
    // The buffer depends on the state. Browse fails on an empty dataset. The calc states use
    // FCalcBuffer, which GetCalcFields sets, and dsFilter uses FTempBuffer. A zero buffer fails in
    // every case.
    switch (FState) {
    case dsBrowse:
        if (IsEmpty())
            return false;
        Buffer = ActiveBuffer();
        return Buffer != 0;
    case dsEdit: case dsInsert: case dsNewValue: case dsOldValue: case dsCurValue:
        Buffer = ActiveBuffer();
        return Buffer != 0;
    case dsCalcFields: case dsInternalCalc:
        Buffer = FCalcBuffer;
        return Buffer != 0;
    case dsFilter:
        Buffer = FTempBuffer;
        return Buffer != 0;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- opening and closing

void TDataSet::SetActive(bool Value)
{
    // While loading, the requested value is only stored for Loaded.
    if (FComponentState.Contains(csLoading)) {
        FStreamedActive = Value;
        return;
    }
    if (Active() == Value)
        return;
    if (Value) {
        DoBeforeOpen();
        // The dsOpening state keeps CheckActive failing until the open has finished.
        FState = dsOpening;
        {
            // A failed open closes what it had opened (an error of the close is dropped: the
            // open's error is the one to report), then tells the links.
            auto notify = OnFailure([this] { DataEvent(deUpdateState, 0); });
            auto close = OnFailure([this] {
                FState = dsInactive;
                CloseCursor();
            });
            OpenCursor(false);
        }
        FState = dsInactive;  // so SetState reports the change
        SetState(dsBrowse);
        if (AfterOpen)
            AfterOpen(this);
        // AfterScroll fires on open only when there is a record to be on.
        if (!IsEmpty())
            DoAfterScroll();
    } else {
        // During destruction BeforeClose and AfterClose are skipped. The links see dsInactive
        // before the buffers are freed.
        const bool destroying = FComponentState.Contains(csDestroying);
        if (!destroying && BeforeClose)
            BeforeClose(this);
        SetState(dsInactive);
        CloseCursor();
        if (!destroying && AfterClose)
            AfterClose(this);
    }
}

void TDataSet::OpenCursor(bool InfoQuery)
{
    // An info query only describes the fields and does not open the cursor for reading.
    if (InfoQuery)
        InternalInitFieldDefs();
    else
        DoInternalOpen();
}

void TDataSet::DoInternalOpen()
{
    // jobs open datasets on their own threads
    static std::atomic<uint64_t> openings{0};
    // The atomic counter gives each open a distinct stamp, even when datasets open on different
    // threads.
    FOpenStamp = ++openings;
    // Records whether no fields existed before InternalOpen ran.
    FDefaultFields = FieldCount() == 0;
    InternalOpen();
    FInternalOpenComplete = true;
    // The window starts empty. UpdateBufferCount then allocates the buffers and, through
    // SetBufferCount, reads the first records.
    FRecordCount = 0;
    FActiveRecord = 0;
    FCurrentRecord = -1;
    UpdateBufferCount();
    FBOF = true;
}

void TDataSet::CloseCursor()
{
    // Buffers are freed before InternalClose. InternalClose runs only if the cursor is still open.
    // BOF and EOF both true make IsEmpty report true afterwards.
    FreeAllBuffers();
    FInternalOpenComplete = false;
    FFieldDefs->SetUpdated(false);
    if (IsCursorOpen())
        InternalClose();
    FBOF = FEOF = true;
}

void TDataSet::FreeAllBuffers()
{
    // FCalcValues is keyed by buffer value, so each buffer's entry is erased together with the
    // buffer.
    for (TRecordBuffer& b : FBuffers)
        if (b) {
            FCalcValues.erase(b);
            FreeRecordBuffer(b);
        }
    FBuffers.clear();
    FBufferCount = 0;
    FRecordCount = 0;
    FActiveRecord = 0;
    FCurrentRecord = -1;
    if (FTempBuffer) {
        FCalcValues.erase(FTempBuffer);
        FreeRecordBuffer(FTempBuffer);
        FTempBuffer = 0;
    }
    FCalcValues.clear();
}

void TDataSet::InitFieldDefs()
{
    // With the cursor closed, the cursor is opened in info mode just to read the definitions. The
    // defs are marked updated in both cases.
    if (IsCursorOpen())
        InternalInitFieldDefs();
    else {
        OpenCursor(true);
        // the descendant may have opened its source just to describe it
        if (IsCursorOpen())
            InternalClose();
    }
    FFieldDefs->SetUpdated(true);
}

void TDataSet::InternalHandleException()
{
}

void TDataSet::Refresh()
{
    // Pending edits are posted or canceled first. The descendant's cursor is aligned to the active
    // record before InternalRefresh, so that Resync can find that record again.
    CheckBrowseMode();
    if (BeforeRefresh)
        BeforeRefresh(this);
    UpdateCursorPos();
    InternalRefresh();
    Resync({});
    if (AfterRefresh)
        AfterRefresh(this);
}

// ---------------------------------------------------------------- fields

const TClassInfo* TDataSet::GetFieldClass(TFieldType t) const
{
    // Returns nullptr for types with no field class, such as ftInterface, ftObject and
    // ftTimeStampOffset. CreateFields skips those types, and BindFields lets any field class bind
    // to them.
    switch (t) {
    case ftString: case ftFixedChar: return &TStringField::StaticClassInfo();
    case ftWideString: case ftFixedWideChar: return &TWideStringField::StaticClassInfo();
    case ftGuid: return &TGuidField::StaticClassInfo();
    case ftSmallint: return &TSmallintField::StaticClassInfo();
    case ftInteger: return &TIntegerField::StaticClassInfo();
    case ftWord: return &TWordField::StaticClassInfo();
    case ftAutoInc: return &TAutoIncField::StaticClassInfo();
    case ftLargeint: return &TLargeintField::StaticClassInfo();
    case ftLongWord: return &TLongWordField::StaticClassInfo();
    case ftShortint: return &TShortintField::StaticClassInfo();
    case ftByte: return &TByteField::StaticClassInfo();
    case ftBoolean: return &TBooleanField::StaticClassInfo();
    case ftFloat: return &TFloatField::StaticClassInfo();
    case ftExtended: return &TExtendedField::StaticClassInfo();
    case ftSingle: return &TSingleField::StaticClassInfo();
    case ftCurrency: return &TCurrencyField::StaticClassInfo();
    case ftBCD: return &TBCDField::StaticClassInfo();
    case ftFMTBcd: return &TFMTBCDField::StaticClassInfo();
    case ftDate: return &TDateField::StaticClassInfo();
    case ftTime: return &TTimeField::StaticClassInfo();
    case ftDateTime: return &TDateTimeField::StaticClassInfo();
    case ftTimeStamp: case ftOraTimeStamp: return &TSQLTimeStampField::StaticClassInfo();
    case ftBytes: return &TBytesField::StaticClassInfo();
    case ftVarBytes: return &TVarBytesField::StaticClassInfo();
    case ftBlob: case ftParadoxOle: case ftDBaseOle: case ftTypedBinary: case ftOraBlob:
        return &TBlobField::StaticClassInfo();
    case ftMemo: case ftFmtMemo: case ftOraClob: return &TMemoField::StaticClassInfo();
    case ftWideMemo: return &TWideMemoField::StaticClassInfo();
    case ftGraphic: return &TGraphicField::StaticClassInfo();
    case ftVariant: return &TVariantField::StaticClassInfo();
    default: return nullptr;
    }
}

void TDataSet::CreateFields()
{
    // Creates one field per definition, in FieldDefs order.
    for (int i = 0; i < FFieldDefs->Count(); ++i) {
        TFieldDef* def = FFieldDefs->Items(i);
        if (GetFieldClass(def->DataType()))  // object kinds and the like have no field class
            def->CreateField(this);
    }
}

void TDataSet::DestroyFields()
{
    FFields->Clear();
}

void TDataSet::BindFields(bool Binding)
{
    // Data and internal-calc fields take the FieldNo of their definition. A missing definition is
    // an error for fkData but is tolerated for fkInternalCalc, which gets FieldNo -1. Every other
    // kind takes the next calc slot: fields [data A, calc B, lookup C] give B offset 0, C offset 1
    // and FCalcFieldsCount 2.
    FCalcFieldsCount = 0;
    for (TField* f : FFields->List()) {
        if (Binding) {
            if (f->FieldKind() == fkData || f->FieldKind() == fkInternalCalc) {
                int i = FFieldDefs->IndexOf(f->FieldName());
                if (i < 0) {
                    if (f->FieldKind() == fkData)
                        DatabaseErrorFmt(QString::fromLatin1(DBMsg::FieldNotFound), {f->DisplayName()}, this);
                    f->FFieldNo = -1;
                } else {
                    TFieldDef* def = FFieldDefs->Items(i);
                    f->FFieldNo = def->FieldNo();
                    // a field of the type's class, of one of its ancestors or descendants fits
                    const TClassInfo* want = GetFieldClass(def->DataType());
                    const TClassInfo& have = f->ClassInfo();
                    // For example, a field bound to an ftLargeint definition must be a
                    // TLargeintField or a class related to it by inheritance in either direction.
                    if (want && !have.InheritsFrom(want) && !want->InheritsFrom(&have))
                        DatabaseErrorFmt(QString::fromLatin1(DBMsg::FieldTypeMismatch),
                                         {f->DisplayName(), QString::fromLatin1(FieldTypeName(f->DataType())),
                                          QString::fromLatin1(FieldTypeName(def->DataType()))}, this);
                }
                f->FOffset = -1;
            } else {
                f->FFieldNo = -1;
                f->FOffset = FCalcFieldsCount++;
            }
            // A cached lookup field reloads its list on every bind.
            if (f->FieldKind() == fkLookup && f->LookupCache())
                f->RefreshLookupList();
        } else {
            // Unbinding leaves the offset at -1 and the FieldNo at 0.
            f->FOffset = -1;
            f->FFieldNo = 0;
        }
    }
    if (!Binding)
        FCalcFieldsCount = 0;
}

// Throws instead of returning null, so callers never get a null field.
TField* TDataSet::FieldByName(const QString& FieldName) const
{
    TField* f = FFields->FindField(FieldName);
    if (!f)
        DatabaseErrorFmt(QString::fromLatin1(DBMsg::FieldNotFound), {FieldName}, const_cast<TDataSet*>(this));
    return f;
}

// Appends to List without clearing it. An unknown name throws after the earlier names have already
// been added.
void TDataSet::GetFieldList(std::vector<TField*>& List, const QString& FieldNames) const
{
    for (const QString& n : SplitFieldNames(FieldNames))
        List.push_back(FieldByName(n));
}

Variant TDataSet::FieldValues(const QString& FieldName) const
{
    // Any ';' selects the array path. "A;B" returns a two-element variant array, and "A;" returns
    // a one-element array.
    if (FieldName.contains(u';')) {
        std::vector<TField*> list;
        GetFieldList(list, FieldName);
        std::vector<Variant> values;
        for (TField* f : list)
            values.push_back(f->Value());
        return VarArrayOf(values);
    }
    return FieldByName(FieldName)->Value();
}

void TDataSet::SetFieldValues(const QString& FieldName, const Variant& Value)
{
    if (FieldName.contains(u';')) {
        std::vector<TField*> list;
        GetFieldList(list, FieldName);
        // Field i takes element low bound + i of Value, so Value must be an array with at least as
        // many elements as names.
        for (int i = 0; i < int(list.size()); ++i)
            list[i]->SetValue(Value.GetElement(Value.ArrayLowBound() + i));
    } else {
        FieldByName(FieldName)->SetValue(Value);
    }
}

std::vector<Variant>& TDataSet::CalcSlots(TRecordBuffer Buffer)
{
    // Creates the entry on first use and pads it with Null up to FCalcFieldsCount. The entry never
    // shrinks.
    std::vector<Variant>& values = FCalcValues[Buffer];
    if (int(values.size()) < FCalcFieldsCount)
        values.resize(FCalcFieldsCount, Null());
    return values;
}

bool TDataSet::GetFieldData(TField* Field, Variant& Value)
{
    TRecordBuffer buf;
    // Only fields with a calc slot are served here; a data field, with offset -1, always reads as
    // Null.
    if (Field->FOffset < 0 || !GetActiveRecBuf(buf)) {
        Value = Null();
        return false;
    }
    auto it = FCalcValues.find(buf);
    if (it == FCalcValues.end() || Field->FOffset >= int(it->second.size())) {
        Value = Null();
        return false;
    }
    Value = it->second[Field->FOffset];
    // A slot that exists but holds Null or Empty still returns false.
    return !(Value.IsNull() || Value.IsEmpty());
}

void TDataSet::SetFieldData(TField* Field, const Variant& Value)
{
    // Data fields are refused, so only slot fields are stored this way. The state checks are
    // skipped in the calc and filter states, so that OnCalcFields and filter handlers can write.
    if (Field->FOffset < 0 || Field->IsDataField())
        DatabaseErrorFmt(QString::fromLatin1(DBMsg::FieldReadOnly), {Field->DisplayName()}, this);
    if (FState != dsCalcFields && FState != dsInternalCalc && FState != dsFilter)
        CheckFieldWrite(Field);
    TRecordBuffer buf;
    if (!GetActiveRecBuf(buf))
        return;
    Field->Validate(Value);
    CalcSlots(buf)[Field->FOffset] = Value;
    // No deFieldChange is sent in the calc, filter or new-value states, so calculating a field
    // does not mark the record modified.
    if (FState != dsCalcFields && FState != dsInternalCalc && FState != dsFilter && FState != dsNewValue)
        DataEvent(deFieldChange, NativeInt(Field));
}

Variant TDataSet::GetStateFieldValue(TDataSetState State, TField* Field)
{
    // The temporary state makes GetData read the buffer that State selects. Finally restores the
    // old state even if GetData throws.
    TDataSetState old = SetTempState(State);
    Variant v;
    {
        auto cleanup = Finally([&] { RestoreState(old); });
        if (!Field->GetData(v))
            v = Null();
    }
    return v;
}

void TDataSet::SetStateFieldValue(TDataSetState State, TField* Field, const Variant& Value)
{
    TDataSetState old = SetTempState(State);
    auto cleanup = Finally([&] { RestoreState(old); });
    Field->SetAsVariant(Value);
}

void TDataSet::ClearCalcFields(TRecordBuffer Buffer)
{
    // A buffer without an entry is left alone; an existing entry keeps its size and is filled with
    // Null.
    auto it = FCalcValues.find(Buffer);
    if (it != FCalcValues.end())
        std::fill(it->second.begin(), it->second.end(), Null());
}

void TDataSet::CalculateFields(TRecordBuffer Buffer)
{
    ClearCalcFields(Buffer);
    // Lookup values are set before OnCalcFields runs, so the handler can read them.
    for (TField* f : FFields->List())
        if (f->FieldKind() == fkLookup)
            f->SetData(f->CalcLookupValue());
    if (OnCalcFields)
        OnCalcFields(this);
}

void TDataSet::GetCalcFields(TRecordBuffer Buffer)
{
    // Skips the work when there are no calc fields. When FAutoCalcFields is off, it also skips
    // unless the state is dsEdit, dsInsert or dsBrowse.
    if (FCalcFieldsCount == 0 || (!FAutoCalcFields && FState != dsEdit && FState != dsInsert && FState != dsBrowse))
        return;
    // The previous calc buffer is saved and restored, so nested calculation leaves the outer
    // FCalcBuffer intact.
    TRecordBuffer oldCalc = FCalcBuffer;
    FCalcBuffer = Buffer;
    TDataSetState old = SetTempState(dsCalcFields);
    auto cleanup = Finally([&] {
        RestoreState(old);
        FCalcBuffer = oldCalc;
    });
    CalculateFields(Buffer);
}

void TDataSet::CalcFieldsChanged()
{
    // Recalculates the active record after a data field changes. This happens only with auto-calc
    // on, records in the window, and a state other than dsSetKey.
    if (FState != dsSetKey && FCalcFieldsCount > 0 && FAutoCalcFields && FRecordCount > 0 && ActiveBuffer())
        GetCalcFields(ActiveBuffer());
}

void TDataSet::InitRecord(TRecordBuffer Buffer)
{
    InternalInitRecord(Buffer);
    ClearCalcFields(Buffer);
    // A new record starts flagged bfInserted; DoInsertAppend may overwrite the flag afterwards.
    SetBookmarkFlag(Buffer, bfInserted);
}

bool TDataSet::DoFilterRecord()
{
    // Without a handler every record is accepted. The handler runs under dsFilter, so its field
    // reads see FTempBuffer.
    bool accept = true;
    if (!FOnFilterRecord)
        return accept;
    TDataSetState old = SetTempState(dsFilter);
    {
        auto cleanup = Finally([&] { RestoreState(old); });
        FOnFilterRecord(this, accept);
    }
    return accept;
}

void TDataSet::SetOnFilterRecord(const TFilterRecordEvent& Value)
{
    FOnFilterRecord = Value;
}

// ---------------------------------------------------------------- buffers

void TDataSet::UpdateBufferCount()
{
    if (!IsCursorOpen())
        return;
    // Uses the largest buffer count that any link of any source asks for, with a minimum of 1. For
    // example, links wanting 1 and 10 give 10. The temp buffer is allocated once per open.
    int count = 1;
    for (TDataSource* ds : FDataSources)
        for (TDataLink* link : ds->FDataLinks)
            if (link->FBufferCount > count)
                count = link->FBufferCount;
    if (!FTempBuffer)
        FTempBuffer = AllocRecordBuffer();
    SetBufferCount(count);
}

void TDataSet::SetBufferCount(int Value)
{
    if (Value == FBufferCount)
        return;
    // Shrinking keeps the active record in view. For example, with Value 3, FRecordCount 8 and
    // FActiveRecord 5, drop is 3: the first three buffers rotate behind the others, the count
    // becomes 5 and active becomes 2, then the count is clipped to 3, leaving active as the last
    // slot.
    if (Value < FBufferCount && FRecordCount > 0) {
        // keep the active record inside the smaller window
        int drop = std::max(0, FActiveRecord - (Value - 1));
        if (drop > 0) {
            std::rotate(FBuffers.begin(), FBuffers.begin() + drop, FBuffers.begin() + FRecordCount);
            FRecordCount -= drop;
            FActiveRecord -= drop;
            CursorPosChanged();
        }
        if (FRecordCount > Value)
            FRecordCount = Value;
    }
    // The window keeps Value buffers plus one spare, which reads fill at index FRecordCount.
    const int want = Value > 0 ? Value + 1 : 0;
    while (int(FBuffers.size()) > want) {
        TRecordBuffer b = FBuffers.back();
        FBuffers.pop_back();
        FCalcValues.erase(b);
        FreeRecordBuffer(b);
    }
    while (int(FBuffers.size()) < want)
        FBuffers.push_back(AllocRecordBuffer());
    FBufferCount = Value;
    if (FCurrentRecord >= FRecordCount)
        CursorPosChanged();
    // Refills after a resize, except while editing or inserting, so the edited buffer is not
    // overwritten. Records before the active one are added only when reading forward leaves room,
    // and they shift FActiveRecord by their count.
    if (Value > 0 && IsCursorOpen() && FState != dsInsert && FState != dsEdit) {
        GetNextRecords();
        if (FRecordCount < FBufferCount && FRecordCount > 0)
            FActiveRecord += GetPriorRecords();
    }
    for (TDataSource* ds : FDataSources)
        for (TDataLink* link : ds->FDataLinks)
            if (link->FActive)
                link->UpdateRange();
}

void TDataSet::ClearBuffers()
{
    // The buffers stay allocated; only the counters reset. With BOF and EOF both true, IsEmpty
    // reports true.
    FRecordCount = 0;
    FActiveRecord = 0;
    FCurrentRecord = -1;
    FBOF = true;
    FEOF = true;
}

void TDataSet::ActivateBuffers()
{
    // Makes exactly one record visible, at index 0, and marks it as the current one.
    FRecordCount = 1;
    FActiveRecord = 0;
    FCurrentRecord = 0;
    FBOF = false;
    FEOF = false;
}

void TDataSet::MoveBuffer(int CurIndex, int NewIndex)
{
    // Removes the buffer and reinserts it, with NewIndex counted after the removal. For example,
    // [a,b,c,d] with MoveBuffer(0,3) becomes [b,c,d,a].
    if (CurIndex == NewIndex)
        return;
    TRecordBuffer b = FBuffers[CurIndex];
    FBuffers.erase(FBuffers.begin() + CurIndex);
    FBuffers.insert(FBuffers.begin() + NewIndex, b);
}

void TDataSet::SetCurrentRecord(int Index)
{
    // Positions the descendant's cursor on the buffer's record according to its bookmark flag, and
    // skips the work when it is already there. Flags not listed move nothing, but the index is
    // still recorded.
    if (FCurrentRecord == Index)
        return;
    TRecordBuffer b = FBuffers[Index];
    switch (GetBookmarkFlag(b)) {
    case bfCurrent:
    case bfInserted:
        InternalSetToRecord(b);
        break;
    case bfBOF:
        InternalFirst();
        break;
    case bfEOF:
        InternalLast();
        break;
    }
    FCurrentRecord = Index;
}

void TDataSet::UpdateCursorPos()
{
    if (FRecordCount > 0)
        SetCurrentRecord(FActiveRecord);
}

bool TDataSet::GetNextRecord()
{
    // Aligns the cursor to the last buffered record and reads the next one into the spare. With a
    // full window of 3, [r1,r2,r3,new] becomes [r2,r3,new,r1]: the oldest record drops out and
    // becomes the spare. A failed read marks the position stale because the descendant's cursor
    // moved.
    if (FRecordCount > 0)
        SetCurrentRecord(FRecordCount - 1);
    TRecordBuffer spare = FBuffers[FRecordCount];
    bool ok = GetRecord(spare, gmNext, true) == grOK;
    if (ok) {
        if (FRecordCount == 0)
            ActivateBuffers();
        else if (FRecordCount < FBufferCount)
            ++FRecordCount;
        else
            MoveBuffer(0, FRecordCount);
        FCurrentRecord = FRecordCount - 1;
    } else {
        CursorPosChanged();
    }
    return ok;
}

bool TDataSet::GetPriorRecord()
{
    // Mirrors GetNextRecord. The record read moves to the front; in a full window, [r1,r2,r3,new]
    // becomes [new,r1,r2,r3], and r3 is the new spare.
    if (FRecordCount > 0)
        SetCurrentRecord(0);
    TRecordBuffer spare = FBuffers[FRecordCount];
    bool ok = GetRecord(spare, gmPrior, true) == grOK;
    if (ok) {
        if (FRecordCount == 0) {
            ActivateBuffers();
        } else {
            MoveBuffer(FRecordCount, 0);
            if (FRecordCount < FBufferCount)
                ++FRecordCount;
        }
        FCurrentRecord = 0;
    } else {
        CursorPosChanged();
    }
    return ok;
}

int TDataSet::GetNextRecords()
{
    int n = 0;
    // Stops when the window is full or no more records come.
    while (FRecordCount < FBufferCount && GetNextRecord())
        ++n;
    return n;
}

int TDataSet::GetPriorRecords()
{
    int n = 0;
    while (FRecordCount < FBufferCount && GetPriorRecord())
        ++n;
    return n;
}

// ---------------------------------------------------------------- navigation

bool TDataSet::IsEmpty() const
{
    // Insert and SetKey never count as empty, because their new buffer is on show even with BOF
    // and EOF set.
    return FBOF && FEOF && FState != dsInsert && FState != dsSetKey;
}

void TDataSet::First()
{
    CheckBrowseMode();
    DoBeforeScroll();
    ReadFromFirst();
    DoAfterScroll();
}

void TDataSet::ReadFromFirst()
{
    // FBuffers is empty only when no buffers were ever allocated. Finally sets BOF and sends the
    // change event even if a read throws.
    ClearBuffers();
    if (FBuffers.empty())
        return;  // no cursor, nothing buffered
    auto cleanup = Finally([&] {
        FBOF = true;
        DataEvent(deDataSetChange, 0);
    });
    InternalFirst();
    GetNextRecord();
    GetNextRecords();
}

void TDataSet::Last()
{
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    {
        // Whatever was read, the active record ends as the last one in the window and EOF is set.
        auto cleanup = Finally([&] {
            FEOF = true;
            FActiveRecord = std::max(0, FRecordCount - 1);
            DataEvent(deDataSetChange, 0);
        });
        InternalLast();
        GetPriorRecord();
        GetPriorRecords();
    }
    DoAfterScroll();
}

int TDataSet::MoveBy(int Distance)
{
    CheckBrowseMode();
    // Returns the number of steps actually taken: MoveBy(5) with only 2 records ahead returns 2
    // and sets EOF. No move is tried toward an edge already reached.
    int result = 0;
    DoBeforeScroll();
    if ((Distance > 0 && !FEOF) || (Distance < 0 && !FBOF)) {
        FBOF = false;
        FEOF = false;
        const int oldRecordCount = FRecordCount;
        int scrolled = 0;
        {
            auto undo = OnFailure([&] { DataEvent(deDataSetChange, 0); });
            while (Distance > 0) {
                if (FActiveRecord < FRecordCount - 1) {
                    ++FActiveRecord;
                } else {
                    // When a forward read happens with the window already full, the oldest record
                    // scrolls off. Each such shift counts -1 in scrolled, while each backward read
                    // counts +1. The total goes to the links as deDataSetScroll info.
                    const bool full = FRecordCount == FBufferCount;
                    if (!GetNextRecord()) {
                        FEOF = true;
                        break;
                    }
                    if (full)
                        --scrolled;
                    FActiveRecord = FRecordCount - 1;
                }
                --Distance;
                ++result;
            }
            while (Distance < 0) {
                if (FActiveRecord > 0) {
                    --FActiveRecord;
                } else {
                    if (!GetPriorRecord()) {
                        FBOF = true;
                        break;
                    }
                    ++scrolled;
                    FActiveRecord = 0;
                }
                ++Distance;
                --result;
            }
        }
        // A window that grew or shrank needs a full change event rather than a scroll event.
        if (FRecordCount != oldRecordCount)
            DataEvent(deDataSetChange, 0);
        else
            DataEvent(deDataSetScroll, scrolled);
        DoAfterScroll();
    }
    return result;
}

void TDataSet::Resync(TResyncMode Mode)
{
    if (FBuffers.empty())
        return;  // no cursor, nothing buffered
    // rmExact requires the current record itself. Otherwise the next record, then the prior one,
    // is accepted, and if none is found the window is emptied.
    if (Mode.Contains(rmExact)) {
        CursorPosChanged();
        if (GetRecord(FBuffers[FRecordCount], gmCurrent, true) != grOK)
            DatabaseError(QString::fromLatin1(DBMsg::RecordNotFound), this);
    } else if (GetRecord(FBuffers[FRecordCount], gmCurrent, false) != grOK
               && GetRecord(FBuffers[FRecordCount], gmNext, false) != grOK
               && GetRecord(FBuffers[FRecordCount], gmPrior, false) != grOK) {
        ClearBuffers();
        DataEvent(deDataSetChange, 0);
        return;
    }
    // This is computed before ActivateBuffers resets FActiveRecord. rmCenter puts (FBufferCount -
    // 1) / 2 records before the current one (4 of 10, for example); otherwise the record keeps its
    // previous index.
    int count = Mode.Contains(rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
    // The record just read moves from the spare slot to the front and becomes a window of one.
    // Records before it are read first, then records after it, then more before if room remains.
    MoveBuffer(FRecordCount, 0);
    ActivateBuffers();
    auto cleanup = Finally([&] { DataEvent(deDataSetChange, 0); });
    while (count > 0 && GetPriorRecord()) {
        --count;
        ++FActiveRecord;
    }
    GetNextRecords();
    FActiveRecord += GetPriorRecords();
}

// ---------------------------------------------------------------- bookmarks

bool TDataSet::BookmarkAvailable() const
{
    // Only a browsed record flagged bfCurrent has a usable bookmark; inserted, BOF and EOF buffers
    // do not.
    return FState == dsBrowse && FRecordCount > 0 && ActiveBuffer()
           && const_cast<TDataSet*>(this)->GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark()
{
    // Returns an empty bookmark when none is available, and GotoBookmark ignores empty bookmarks.
    TBookmark bm;
    if (BookmarkAvailable())
        GetBookmarkData(ActiveBuffer(), bm);
    return bm;
}

void TDataSet::GotoBookmark(const TBookmark& Bookmark)
{
    if (Bookmark.isEmpty())
        return;
    CheckBrowseMode();
    DoBeforeScroll();
    InternalGotoBookmark(Bookmark);
    Resync({rmExact, rmCenter});
    DoAfterScroll();
}

int TDataSet::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2)
{
    // Two empty bookmarks are equal, and an empty one sorts before a non-empty one. Otherwise the
    // bytes are compared, with the shorter prefix first: "ab" against "abc" gives -1. Results are
    // reduced to -1, 0 or 1.
    if (Bookmark1.isEmpty() || Bookmark2.isEmpty())
        return Bookmark1.isEmpty() == Bookmark2.isEmpty() ? 0 : (Bookmark1.isEmpty() ? -1 : 1);
    int c = std::memcmp(Bookmark1.constData(), Bookmark2.constData(),
                        size_t(std::min(Bookmark1.size(), Bookmark2.size())));
    if (c == 0)
        c = int(Bookmark1.size() - Bookmark2.size());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---------------------------------------------------------------- editing

void TDataSet::CheckOperation(void (TDataSet::*Operation)(), const TDataSetErrorEvent& ErrorEvent)
{
    // Realigns the cursor and runs the operation. On a database error the handler chooses: daFail
    // rethrows, daAbort goes to Abort(), and otherwise the loop runs the operation again.
    for (;;) {
        try {
            UpdateCursorPos();
            (this->*Operation)();
            return;
        } catch (EDatabaseError& e) {
            TDataAction action = daFail;
            if (ErrorEvent)
                ErrorEvent(this, e, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                Abort();
        }
    }
}

void TDataSet::Edit()
{
    // Does nothing when already editing or inserting; an empty window turns Edit into Insert.
    if (FState == dsEdit || FState == dsInsert)
        return;
    if (FRecordCount == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    if (BeforeEdit)
        BeforeEdit(this);
    CheckOperation(&TDataSet::InternalEdit, OnEditError);
    // Calculated values are refreshed before the state becomes dsEdit.
    GetCalcFields(ActiveBuffer());
    SetState(dsEdit);
    DataEvent(deRecordChange, 0);
    if (AfterEdit)
        AfterEdit(this);
}

void TDataSet::Insert()
{
    DoInsertAppend(false);
}

void TDataSet::Append()
{
    DoInsertAppend(true);
}

void TDataSet::DoInsertAppend(bool Append)
{
    CheckBrowseMode();
    CheckCanModify();
    if (BeforeInsert)
        BeforeInsert(this);
    DoBeforeScroll();
    // The record's bookmark is kept so the new buffer carries the insert position, flagged
    // bfInserted. Without a current record it is flagged bfEOF. For example, in window [a,b,c]
    // with active 1, the spare s moves to give [a,s,b,c]. If the window was full, the count stays
    // the same and c drops to the spare slot.
    if (!Append) {
        // The new buffer takes the place of the active record, which moves down.
        TBookmark below;
        const bool hasBelow = FRecordCount > 0 && GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
        if (hasBelow)
            GetBookmarkData(ActiveBuffer(), below);
        if (FRecordCount > 0)
            UpdateCursorPos();
        MoveBuffer(FRecordCount, FActiveRecord);
        TRecordBuffer buf = ActiveBuffer();
        InitRecord(buf);
        if (hasBelow) {
            SetBookmarkData(buf, below);
            SetBookmarkFlag(buf, bfInserted);
        } else {
            SetBookmarkFlag(buf, bfEOF);
        }
        if (FRecordCount == 0)
            ActivateBuffers();
        else if (FRecordCount < FBufferCount)
            ++FRecordCount;
        FBOF = false;
        FEOF = false;
        // The descendant's cursor is not on the new buffer, so the position is marked unknown.
        FCurrentRecord = -1;
        InternalInsert();
    } else {
        // Append: the window shows the last records with the new one after them.
        ClearBuffers();
        InternalLast();
        TRecordBuffer buf = FBuffers[0];
        InitRecord(buf);
        SetBookmarkFlag(buf, bfEOF);
        FRecordCount = 1;
        FBOF = false;
        FActiveRecord = 0;
        FCurrentRecord = -1;
        // the records before it come in front (the first read goes to the end: its flag is EOF)
        GetPriorRecords();
        FActiveRecord = FRecordCount - 1;
        FCurrentRecord = -1;
        FEOF = true;  // descendants tell an append from an insert by it
        InternalInsert();
    }
    // If OnNewRecord throws, the insert is undone: back to browse, then a resync.
    SetState(dsInsert);
    {
        auto undo = OnFailure([&] {
            UpdateCursorPos();
            SetState(dsBrowse);
            Resync({});
        });
        DoOnNewRecord();
    }
    // Values set in OnNewRecord do not count as changes, so a later CheckBrowseMode cancels the
    // record unless something else modifies it.
    FModified = false;
    DataEvent(deDataSetChange, 0);
    if (AfterInsert)
        AfterInsert(this);
    DoAfterScroll();
}

void TDataSet::DoOnNewRecord()
{
    if (OnNewRecord)
        OnNewRecord(this);
}

void TDataSet::UpdateRecord()
{
    // Lets the links push control edits into the fields. dsSetKey is also accepted here.
    if (FState != dsEdit && FState != dsInsert && FState != dsSetKey)
        DatabaseError(QString::fromLatin1(DBMsg::NotEditing), this);
    DataEvent(deUpdateRecord, 0);
}

void TDataSet::CheckRequiredFields()
{
    // Focuses the first required, writable data field that is null, then throws.
    for (TField* f : FFields->List())
        if (f->Required() && !f->ReadOnly() && f->FieldKind() == fkData && f->IsNull()) {
            f->FocusControl();
            DatabaseErrorFmt(QString::fromLatin1(DBMsg::FieldRequired), {f->DisplayName()}, this);
        }
}

void TDataSet::Post()
{
    UpdateRecord();
    // In dsSetKey, Post stops after UpdateRecord.
    if (FState != dsEdit && FState != dsInsert)
        return;
    DataEvent(deCheckBrowseMode, 0);
    if (BeforePost)
        BeforePost(this);
    CheckOperation(&TDataSet::InternalPost, OnPostError);
    SetState(dsBrowse);
    Resync({});
    if (AfterPost)
        AfterPost(this);
}

void TDataSet::Cancel()
{
    if (FState != dsEdit && FState != dsInsert)
        return;
    DataEvent(deCheckBrowseMode, 0);
    if (BeforeCancel)
        BeforeCancel(this);
    // The insert flag is read before InternalCancel, which may change state-dependent data.
    const bool inserting = FState == dsInsert;
    UpdateCursorPos();
    InternalCancel();
    if (inserting && FRecordCount > 0) {
        // the new buffer leaves the window; the record it pushed down comes back
        MoveBuffer(FActiveRecord, FRecordCount);
        --FRecordCount;
        if (FActiveRecord >= FRecordCount && FActiveRecord > 0)
            --FActiveRecord;
        CursorPosChanged();
    }
    SetState(dsBrowse);
    // Canceling the only record of an empty dataset restores BOF and EOF, so IsEmpty reports true.
    if (inserting && FRecordCount == 0)
        ClearBuffers();
    Resync({});
    if (AfterCancel)
        AfterCancel(this);
}

void TDataSet::Delete()
{
    CheckActive();
    // While inserting or setting a key, Delete calls Cancel instead of deleting.
    if (FState == dsInsert || FState == dsSetKey) {
        Cancel();
        return;
    }
    if (FRecordCount == 0)
        DatabaseError(QString::fromLatin1(DBMsg::DataSetEmpty), this);
    DataEvent(deCheckBrowseMode, 0);
    if (BeforeDelete)
        BeforeDelete(this);
    DoBeforeScroll();
    CheckOperation(&TDataSet::InternalDelete, OnDeleteError);
    SetState(dsBrowse);
    Resync({});
    if (AfterDelete)
        AfterDelete(this);
    DoAfterScroll();
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(deCheckBrowseMode, 0);
    // An unmodified edit or insert is canceled rather than posted. For example, Append followed by
    // First with no field set discards the new record.
    switch (FState) {
    case dsEdit:
    case dsInsert:
        UpdateRecord();
        if (FModified)
            Post();
        else
            Cancel();
        break;
    case dsSetKey:
        Post();
        break;
    default:
        break;
    }
}

void TDataSet::SetFields(const std::vector<Variant>& Values)
{
    // aggregate fields hold no record value and take no position in the list
    size_t k = 0;
    // An Empty element leaves its field unchanged, and extra values beyond the fields are ignored.
    // For example, fields [A, Agg, B] with values [1, 2] give A=1 and B=2.
    for (int i = 0; i < FieldCount() && k < Values.size(); ++i) {
        TField* f = FFields->Fields(i);
        if (f->FieldKind() == fkAggregate) continue;
        if (!Values[k].IsEmpty())
            f->SetAsVariant(Values[k]);
        ++k;
    }
}

void TDataSet::AppendRecord(const std::vector<Variant>& Values)
{
    DoInsertAppend(true);
    SetFields(Values);
    Post();
}

void TDataSet::InsertRecord(const std::vector<Variant>& Values)
{
    DoInsertAppend(false);
    SetFields(Values);
    Post();
}

void TDataSet::ClearFields()
{
    if (FState != dsEdit && FState != dsInsert)
        DatabaseError(QString::fromLatin1(DBMsg::NotEditing), this);
    // Only writable data fields are cleared.
    for (TField* f : FFields->List())
        if (f->IsDataField() && !f->ReadOnly())
            f->Clear();
}

// ---------------------------------------------------------------- events and links

void TDataSet::DisableControls()
{
    // Only the outermost call records the state and resets the pending event to deDataSetChange.
    // It is also the only call that sends deDisabledStateChange with Info 1, which DataEvent lets
    // through while disabled.
    if (FDisableCount == 0) {
        FDisableState = FState;
        FEnableEvent = deDataSetChange;
    }
    ++FDisableCount;
    if (FDisableCount == 1) {
        // Release ordering publishes the flag for readers on other threads.
        FRefilling.store(true, std::memory_order_release);
        DataEvent(deDisabledStateChange, 1);
    }
}

void TDataSet::EnableControls()
{
    // Unbalanced calls are ignored. Only the last call resends events: the state change if the
    // state differs, then the pending event unless either state is inactive, then
    // deDisabledStateChange with Info 0.
    if (FDisableCount == 0)
        return;
    if (FDisableCount == 1) {
        --FDisableCount;
        // the filling is over: the events below let the controls read the new rows
        FRefilling.store(false, std::memory_order_release);
        if (FDisableState != FState)
            DataEvent(deUpdateState, 0);
        if (FDisableState != dsInactive && FState != dsInactive)
            DataEvent(FEnableEvent, 0);
        DataEvent(deDisabledStateChange, 0);
        return;
    }
    --FDisableCount;
}

void TDataSet::DataEvent(TDataEvent Event, NativeInt Info)
{
    switch (Event) {
    case deFieldChange: {
        // For deFieldChange, Info carries the TField pointer. Only data fields mark the record
        // modified. In dsSetKey, neither recalculation nor the field's Change runs.
        auto* f = reinterpret_cast<TField*>(Info);
        if (f && f->IsDataField())
            FModified = true;
        if (FState != dsSetKey) {
            if (f && f->FieldKind() == fkData)
                CalcFieldsChanged();
            if (f)
                f->Change();
        }
        break;
    }
    case dePropertyChange:
        // A property change marks the field definitions as out of date.
        FFieldDefs->SetUpdated(false);
        break;
    default:
        break;
    }
    if (FDisableCount == 0 || Event == deDisabledStateChange) {
        // A copy of the list is iterated, so sources may detach while the event is being sent.
        for (TDataSource* ds : std::vector<TDataSource*>(FDataSources))
            ds->DataEvent(Event, Info);
    } else if (Event == deLayoutChange || Event == deFieldListChange) {
        // While disabled, a layout or field-list change upgrades the event that EnableControls
        // will send later.
        FEnableEvent = deLayoutChange;
    }
}

bool TDataSet::IsLinkedTo(TDataSource* DataSource) const
{
    // follows master sources upwards from this dataset
    const TDataSet* ds = this;
    // The step guard ends the walk after 1000 masters, so a cycle of master links cannot loop
    // forever.
    for (int guard = 0; ds && guard < 1000; ++guard) {
        TDataSource* src = ds->GetDataSource();
        if (!src)
            return false;
        if (src == DataSource)
            return true;
        ds = src->DataSet();
    }
    return false;
}

// ---------------------------------------------------------------- search

bool IsLocateTextType(TFieldType t)
{
    // These kinds are compared as text with the locate options; every other kind is compared by
    // value.
    return t == ftString || t == ftWideString || t == ftFixedChar || t == ftFixedWideChar || t == ftGuid
           || t == ftMemo || t == ftWideMemo;
}

bool LocateValueMatches(const Variant& Value, const Variant& Key, bool TextField, TLocateOptions Options)
{
    if (!TextField) {
        // A null or empty key matches only a null or empty value.
        const bool keyNull = Key.IsNull() || Key.IsEmpty(), valueNull = Value.IsNull() || Value.IsEmpty();
        if (keyNull || valueNull)
            return keyNull == valueNull;
        return VarOrderEquals(Value, Key, {vcLocale, true, false});
    }
    const QString keyText = VarToStr(Key);
    QString text = VarToStr(Value);
    // With loPartialKey the value is cut to the key's length, so key "Sm" matches "Smith".
    if (Options.Contains(loPartialKey))
        text.truncate(keyText.size());
    return CompareTextAs(text, keyText, Options.Contains(loCaseInsensitive) ? vcLocaleNoCase : vcLocale) == 0;
}

Variant LocateKeyAt(const Variant& KeyValues, int i, int n)
{
    // A single field with a scalar key uses the key itself; otherwise element i is counted from
    // the array's low bound.
    if (n == 1 && !KeyValues.IsArray())
        return KeyValues;
    return KeyValues.GetElement(KeyValues.ArrayLowBound() + i);
}

bool TDataSet::RecordMatches(const std::vector<TField*>& Fields, const Variant& KeyValues, TLocateOptions Options)
{
    const int n = int(Fields.size());
    // Every field must match, and checking stops at the first mismatch.
    for (int i = 0; i < n; ++i) {
        TField* f = Fields[i];
        if (!LocateValueMatches(f->Value(), LocateKeyAt(KeyValues, i, n), IsLocateTextType(f->DataType()), Options))
            return false;
    }
    return true;
}

// Both searches read the records one by one into the temporary buffer (filter state), so
// nothing moves and no event fires until a Locate has found its record.
void TDataSet::ScanRecords(const std::function<bool()>& Visit)
{
    // Does nothing without a temp buffer, as before any open. Visit returns false to stop the
    // scan.
    if (!FTempBuffer)
        return;
    const TDataSetState old = SetTempState(dsFilter);
    {
        auto undo = OnFailure([&] {
            RestoreState(old);
            CursorPosChanged();
        });
        InternalFirst();
        while (GetRecord(FTempBuffer, gmNext, false) == grOK && Visit()) {
        }
    }
    // The state is restored and the position marked stale on both the normal and the failing path.
    RestoreState(old);
    CursorPosChanged();  // the descendant's cursor moved; the next operation puts it back
}

bool TDataSet::FindRecord(const std::vector<TField*>& Fields, const Variant& KeyValues, TLocateOptions Options)
{
    bool found = false;
    // Stops at the first match, which leaves that record in FTempBuffer.
    ScanRecords([&] {
        found = RecordMatches(Fields, KeyValues, Options);
        return !found;
    });
    return found;
}

bool TDataSet::Locate(const QString& KeyFields, const Variant& KeyValues, TLocateOptions Options)
{
    CheckBrowseMode();
    std::vector<TField*> fields;
    GetFieldList(fields, KeyFields);
    // Nothing scrolls and no scroll event fires when nothing is found.
    if (IsEmpty() || !FindRecord(fields, KeyValues, Options))
        return false;
    TBookmark bm;
    // The bookmark comes from the matching record still in FTempBuffer, and the exact, centered
    // resync builds the window around it.
    GetBookmarkData(FTempBuffer, bm);
    DoBeforeScroll();
    InternalGotoBookmark(bm);
    Resync({rmExact, rmCenter});
    DoAfterScroll();
    return true;
}

Variant TDataSet::Lookup(const QString& KeyFields, const Variant& KeyValues, const QString& ResultFields)
{
    CheckBrowseMode();
    std::vector<TField*> fields;
    GetFieldList(fields, KeyFields);
    // Always matches whole keys, case-sensitively. An unassigned Variant is returned when nothing
    // matches, and the cursor position stays where it was.
    if (IsEmpty() || !FindRecord(fields, KeyValues, {}))
        return Variant();
    // Under dsFilter, FieldValues reads the found record from FTempBuffer, so "A;B" returns both
    // values from that record.
    const TDataSetState old = SetTempState(dsFilter);
    Variant result;
    {
        auto cleanup = Finally([&] { RestoreState(old); });
        result = FieldValues(ResultFields);
    }
    return result;
}
