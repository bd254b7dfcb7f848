// The record store in component streams: the container with its structure and records list as
// children, the records as the list's "Data" property and each value by its field's encoding.
#include "MemTableDataEh.h"
#include "platform/rtl/Guards.h"

// Fields of byte, blob, OLE, cursor, ADT, array, reference and dataset types are streamed as one
// binary value, and every other type goes through the typed variant path. WriteDataToWriter and
// ReadDataFromReader both branch on this test, so a change here changes the stream format in both
// directions at once.
bool TMTDataFieldEh::IsBinaryStreamed() const
{
    switch (GetDataType()) {
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftCursor: case ftADT: case ftArray: case ftReference: case ftDataSet:
        return true;
    default:
        return false;
    }
}

namespace {

void WriteText(TWriter* Writer, const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    // Picks the encoding from the UTF-8 length against two bytes per character. "abc" gives 3 < 6
    // with no byte of 0x80 or more, so it becomes an 8-bit string. "café" gives 5 < 8 with a high
    // byte, so it goes out as UTF-8. Two CJK characters give 6, which is not below 4, so they go
    // out wide. An empty string gives 0 < 0, which is false, so it is written as a wide string.
    if (utf8.size() < 2 * s.size()) {
        bool high = false;
        for (char c : utf8)
            if (uint8_t(c) >= 0x80) {
                high = true;
                break;
            }
        if (high)
            Writer->WriteUTF8Str(s);
        else
            Writer->WriteString(s);   // short or long 8-bit string by length
    } else {
        Writer->WriteWideString(s);
    }
}

Variant ReadVariantValue(TReader* Reader)
{
    // Peeks the tag with NextValue and dispatches on it. Every integer width up to 32 bits comes
    // back as int and vaInt64 as long long. Tags with no case here, such as binary or list, raise
    // EReadError without consuming the value.
    switch (Reader->NextValue()) {
    case vaNil:
        // vaNil has no typed reader, so the tag itself must be consumed with ReadValue or the next
        // field would read it.
        Reader->ReadValue();
        return Variant::Null();
    case vaInt8: case vaInt16: case vaInt32:
        return Variant(int(Reader->ReadInteger()));
    case vaInt64:
        return Variant(static_cast<long long>(Reader->ReadInt64()));
    case vaExtended: case vaDouble:
        return Variant(Reader->ReadFloat());
    case vaSingle:
        return Variant::FromSingle(Reader->ReadSingle());
    case vaCurrency:
        return Variant(Reader->ReadCurrency());
    case vaDate:
        return Variant::FromDate(Reader->ReadDate());
    case vaTrue: case vaFalse:
        return Variant(Reader->ReadBoolean());
    case vaString: case vaLString: case vaWString: case vaUTF8String:
        return Variant(Reader->ReadString());
    default:
        throw EReadError(QStringLiteral("Invalid property value"));
    }
}

} // namespace

void TMTDataFieldEh::WriteDataToWriter(const Variant& Value, TWriter* Writer)
{
    // A Null or Empty value of a binary field is written as a zero-length binary value, the same
    // as an empty byte array. Only vaBinary is accepted back for these fields.
    if (IsBinaryStreamed()) {
        QByteArray bytes;
        if (!Value.IsNull() && !Value.IsEmpty()) {
            Variant arr;
            VarToByteArrayEh(Value, arr);
            // When VarToByteArrayEh produces no array, the value is written as zero-length binary.
            if (arr.IsArray()) {
                const int lo = arr.ArrayLowBound(), hi = arr.ArrayHighBound();
                // Bounds are inclusive, so lo 0 and hi 3 give 4 bytes. Each element is cut to a
                // char.
                bytes.reserve(hi - lo + 1);
                for (int i = lo; i <= hi; ++i)
                    bytes.append(char(arr.GetElement(i).AsInteger()));
            }
        }
        Writer->WriteBinary(bytes);
        return;
    }
    const TVarType t = Value.VarType();
    // Variant arrays are accepted only for binary fields.
    if (t & varArray)
        throw EWriteError(QStringLiteral("Stream write error"));
    switch (t) {
    case varEmpty:
        // Unlike the binary path, an Empty value is an error here, while Null is written as nil.
        throw Exception(QStringLiteral("\"TMemoryRecordEh.WriteData\" - Invalid variant type - varEmpty"));
    case varNull:
        Writer->WriteNil();
        return;
    // Every integer variant type is written as its 64-bit value. On reading, CastToFieldVarTypeEh
    // converts back to the field's variant type.
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
        Writer->WriteInteger(Value.AsInt64());
        return;
    case varSingle:
        // Narrowed to float so the value can come back through vaSingle and Variant::FromSingle.
        Writer->WriteSingle(float(Value.AsDouble()));
        return;
    case varDouble:
        Writer->WriteFloat(Value.AsDouble());
        return;
    case varCurrency:
        Writer->WriteCurrency(Value.AsCurrency());
        return;
    case varDate:
        Writer->WriteDate(Value.AsDateTime());
        return;
    case varBoolean:
        Writer->WriteBoolean(Value.AsBoolean());
        return;
    case varObject: case varUnknown: case varDispatch: case varError:
        throw EWriteError(QStringLiteral("Stream write error"));
    default:
        // Strings and any variant types not listed above are written as text through VarToStr.
        WriteText(Writer, VarToStr(Value));
        return;
    }
}

void TMTDataFieldEh::ReadDataFromReader(Variant& Value, TReader* Reader)
{
    if (IsBinaryStreamed()) {
        // A mismatched value is skipped before raising, so the reader is left past it.
        if (Reader->NextValue() != vaBinary) {
            Reader->SkipValue();
            throw EReadError(QStringLiteral("Invalid property value"));
        }
        const QByteArray b = Reader->ReadBinary();
        // For an empty binary value the bounds are 0 and -1, an array with no elements, which
        // ByteArrayToVarEh receives like any other.
        Variant arr = VarArrayCreate(0, int(b.size()) - 1, varByte);
        for (int i = 0; i < b.size(); ++i)
            arr.SetElement(i, Variant::FromByte(uint8_t(b[i])));
        ByteArrayToVarEh(arr, Value, FVarDataType);
        return;
    }
    const Variant v = ReadVariantValue(Reader);
    // Null is stored as it is without the type cast, so a Null survives for a field of any type.
    if (v.IsNull()) {
        Value = v;
        return;
    }
    CastToFieldVarTypeEh(Value, v, FVarDataType);
}

void TMemoryRecordEh::WriteData(TWriter* Writer)
{
    // One list per record, with entries in FData order, each encoded by the field at the same
    // index. FData must therefore match the structure's field order.
    Writer->WriteListBegin();
    for (size_t i = 0; i < FData.size(); ++i)
        DataStruct()->GetDataField(int(i))->WriteDataToWriter(FData[i], Writer);
    Writer->WriteListEnd();
}

void TMemoryRecordEh::ReadData(TReader* Reader)
{
    Reader->ReadListBegin();
    TMTDataStructEh* ds = DataStruct();
    const int n = ds->Count();
    // Sized to the structure's field count before reading, so every field gets a slot however long
    // the stored record was.
    FData.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        ds->GetDataField(i)->ReadDataFromReader(FData[size_t(i)], Reader);
    Reader->ReadListEnd();
}

// ---------------------------------------------------------------- records list "Data"

void TRecordsListEh::WriteDataProp(TWriter* Writer)
{
    // The "Data" property is a list of per-record lists, in the order ForEachRecord visits them.
    Writer->WriteListBegin();
    ForEachRecord([Writer](TMemoryRecordEh* r) { r->WriteData(Writer); });
    Writer->WriteListEnd();
}

void TRecordsListEh::ReadDataProp(TReader* Reader)
{
    // Reading replaces all existing records.
    Clear();
    Reader->ReadListBegin();
    while (!Reader->EndOfList()) {
        // The unique_ptr frees the record if ReadData throws. Ownership passes to the list only
        // after the record has been read.
        std::unique_ptr<TMemoryRecordEh> r(NewRecord());
        r->ReadData(Reader);
        FetchRecord(r.release());
    }
    Reader->ReadListEnd();
}

void TRecordsListEh::DefineProperties(TFiler* Filer)
{
    // Stored whenever there are records. When writing against an ancestor, both lists are
    // serialized into memory and the property is stored only if the bytes differ.
    bool hasData = Count() > 0;
    if (auto* ancestor = dynamic_cast<TRecordsListEh*>(Filer->Ancestor())) {
        auto bytes = [](TRecordsListEh* l) {
            TMemoryStream ms;
            TWriter w(&ms);
            l->WriteDataProp(&w);
            return QByteArray(static_cast<const char*>(ms.Memory()), qsizetype(ms.Size()));
        };
        hasData = bytes(this) != bytes(ancestor);
    }
    Filer->DefineProperty(QStringLiteral("Data"), [this](TReader* r) { ReadDataProp(r); },
                          [this](TWriter* w) { WriteDataProp(w); }, hasData);
}

// ---------------------------------------------------------------- container

void TMemTableDataEh::DefineProperties(TFiler* Filer)
{
    TComponent::DefineProperties(Filer);
    // Stored only when the counter has moved away from its initial value.
    Filer->DefineProperty(QStringLiteral("AutoIncCurValue"),
                          [this](TReader* r) { FAutoIncrement->SetCurValue(r->ReadInteger()); },
                          [this](TWriter* w) { w->WriteInteger(FAutoIncrement->CurValue()); },
                          FAutoIncrement->CurValue() != FAutoIncrement->InitValue());
}

void TMemTableDataEh::GetChildren(const TGetChildProc& Proc, TComponent*)
{
    // These flags decide whether the structure and the records list are streamed as children.
    // SaveToStream sets both for the duration of a save.
    if (StoreStructInStream)
        Proc(FDataStruct);
    if (StoreRecordsInStream)
        Proc(FRecordsList.get());
}

void TMemTableDataEh::ReadState(TReader* Reader)
{
    // The previous create handler is captured before it is replaced, so the new handler can pass
    // on classes it does not handle. The guards restore both handlers on exit, including when
    // reading throws.
    auto savedCreate = Reader->OnCreateComponent;
    TRestoreGuard keepCreate(Reader->OnCreateComponent);
    TRestoreGuard keepFind(Reader->OnFindComponentClass);
    // The stored structure and records list are read into the existing FDataStruct and
    // FRecordsList instead of into newly created components.
    Reader->OnCreateComponent = [this, savedCreate](TReader* r, TComponentClass cls, TComponent*& c) {
        if (cls && cls->InheritsFrom(&TMTDataStructEh::StaticClassInfo()))
            c = FDataStruct;
        else if (cls && cls->InheritsFrom(&TRecordsListEh::StaticClassInfo()))
            c = FRecordsList.get();
        else if (savedCreate)
            savedCreate(r, cls, c);
    };
    TComponent::ReadState(Reader);
}

void TMemTableDataEh::SaveToStream(TStream* Stream)
{
    // The classes must be registered so the writer and the reader can resolve them by name. The
    // two guards restore the caller's flags after the write.
    RegisterMemTableDataClasses();
    TRestoreGuard keepStruct(StoreStructInStream, true);
    TRestoreGuard keepRecords(StoreRecordsInStream, true);
    TWriter w(Stream);
    w.WriteRootComponent(this);
}

void TMemTableDataEh::LoadFromStream(TStream* Stream)
{
    RegisterMemTableDataClasses();
    TMemoryStream bin;
    // The input may be in text or binary form. It is converted to binary and rewound before
    // reading.
    ObjectTextOrBinaryToBinary(Stream, &bin);
    bin.SetPosition(0);
    // The stream is read whole into a store of its own first: a damaged or foreign stream
    // raises there and this store keeps its structure and records.
    auto read = CreateUnique<TMemTableDataEh>(nullptr);
    // The auto-increment settings are copied first, so the stream's AutoIncCurValue, when present,
    // overrides them and the rest keep their current values.
    read->AutoIncrement()->Assign(FAutoIncrement.get());
    {
        TReader reader(&bin);
        reader.ReadRootComponent(read.get());
    }
    // Runs only when reading succeeded. The temporary store is freed when the function returns.
    TakeOver(read.get());
}

void TMemTableDataEh::TakeOver(TMemTableDataEh* Source)
{
    // Takes Source's counter before this table is destroyed and refilled, and sets it as the last
    // step.
    const int counter = Source->FAutoIncrement->CurValue();
    DestroyTable();
    FDataStruct->Assign(Source->FDataStruct);
    const size_t n = size_t(FDataStruct->Count());
    {
        // Record additions are bracketed by an update guard. Values are moved by swap and not
        // copied, which leaves Source's records empty; ResetRecords clears them afterwards.
        TUpdateGuard<TRecordsListEh> update(FRecordsList.get());
        for (TMemoryRecordEh* from : Source->FRecordsList->Records()) {
            std::unique_ptr<TMemoryRecordEh> r(FRecordsList->NewRecord());
            r->Data().swap(from->Data());
            // Pads with Null when a record holds fewer values than the structure has fields, and
            // truncates when it holds more.
            r->Data().resize(n, Variant::Null());
            FRecordsList->FetchRecord(r.get());
            r.release();
        }
    }
    Source->ResetRecords();
    FAutoIncrement->SetCurValue(counter);
}

// ---------------------------------------------------------------- registration

void RegisterMemTableDataClasses()
{
    // All 13 classes are registered here, and UnregisterMemTableDataClasses removes the same 13.
    RegisterClasses<TMemTableDataEh, TMTDataStructEh, TRecordsListEh, TMTDataFieldEh, TMTStringDataFieldEh,
                    TMTNumericDataFieldEh, TMTDateTimeDataFieldEh, TMTBlobDataFieldEh, TMTBooleanDataFieldEh,
                    TMTInterfaceDataFieldEh, TMTVariantDataFieldEh, TMTRefObjectFieldEh, TMTSQLTimeStampDataFieldEh>();
}

void UnregisterMemTableDataClasses()
{
    for (const TClassInfo* c : {&TMemTableDataEh::StaticClassInfo(), &TMTDataStructEh::StaticClassInfo(),
                                &TRecordsListEh::StaticClassInfo(), &TMTDataFieldEh::StaticClassInfo(),
                                &TMTStringDataFieldEh::StaticClassInfo(), &TMTNumericDataFieldEh::StaticClassInfo(),
                                &TMTDateTimeDataFieldEh::StaticClassInfo(), &TMTBlobDataFieldEh::StaticClassInfo(),
                                &TMTBooleanDataFieldEh::StaticClassInfo(), &TMTInterfaceDataFieldEh::StaticClassInfo(),
                                &TMTVariantDataFieldEh::StaticClassInfo(), &TMTRefObjectFieldEh::StaticClassInfo(),
                                &TMTSQLTimeStampDataFieldEh::StaticClassInfo()})
        UnRegisterClass(*c);
}
