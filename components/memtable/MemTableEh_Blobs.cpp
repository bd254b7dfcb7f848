// The in-memory table's blob streams and object reference fields.
#include "MemTableEh.h"

#include <cstring>

namespace {

// Types whose stream bytes are read back as one byte per character through the code page
// conversion in StreamAsFieldValue.
bool EightBitText(TFieldType t)
{
    return t == ftMemo || t == ftFmtMemo || t == ftFixedChar || t == ftOraClob;
}

// Types whose stream bytes are read back as two bytes per character by FromUtf16Bytes.
bool WideText(TFieldType t)
{
    return t == ftFixedWideChar || t == ftWideMemo;
}

// Writes each UTF-16 unit low byte first, so the byte count is twice the length: for example "A"
// (0x0041) becomes 0x41, 0x00.
QByteArray Utf16Bytes(const QString& s)
{
    QByteArray b(int(s.size()) * 2, Qt::Uninitialized);
    for (int i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        b[2 * i] = char(c & 0xFF);
        b[2 * i + 1] = char(c >> 8);
    }
    return b;
}

// Inverse of Utf16Bytes; size / 2 truncates, so an odd trailing byte is dropped, for example 5
// bytes give 2 characters.
QString FromUtf16Bytes(const char* p, int64_t size)
{
    QString s(int(size / 2), Qt::Uninitialized);
    for (int i = 0; i < s.size(); ++i)
        s[i] = QChar(char16_t(uint8_t(p[2 * i]) | (uint8_t(p[2 * i + 1]) << 8)));
    return s;
}

// Both the blob stream constructor and its members rely on this: a null field, or a field of a
// dataset that is not this table type, raises EInvalidCast before anything is stored.
TCustomMemTableEh* TableOf(TField* Field)
{
    auto* t = Field ? dynamic_cast<TCustomMemTableEh*>(Field->DataSet()) : nullptr;
    if (!t)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return t;
}

}  // namespace

// ---------------------------------------------------------------- TMemBlobStreamEh

TMemBlobStreamEh::TMemBlobStreamEh(TBlobField* Field, TBlobStreamMode Mode)
    : FField(Field), FDataSet(TableOf(Field)), FFieldNo(Field->FieldNo() - 1)
{
    // Clears the pointer to whichever object is freed, so a later StoreFieldData (run from the
    // destructor) raises instead of touching a freed dataset or field.
    FWatch = CreateUnique<TFreeNotifier>([this](TComponent* Gone) {
        if (Gone == FDataSet)
            FDataSet = nullptr;
        if (Gone == FField)
            FField = nullptr;
    });
    FDataSet->FreeNotification(FWatch.get());
    FField->FreeNotification(FWatch.get());
    // The counter, state, buffer and record taken here are what StoreFieldData compares against
    // before writing anything back.
    FEditsDropped = FDataSet->EditsDropped();
    // Without a current record buffer the stream stays empty, the edit checks are skipped, and any
    // later store is refused.
    if (!FDataSet->GetCurrentRecBuf(FBuffer))
        FBuffer = nullptr;
    FState = FDataSet->State();
    if (!FBuffer)
        return;
    FRec = FBuffer->MemRec;
    // Any mode other than bmRead needs a writable field and a dataset in edit or insert.
    if (Mode != bmRead) {
        if (FField->ReadOnly())
            DatabaseErrorFmt(QString::fromLatin1(DBMsg::FieldReadOnly), {FField->DisplayName()}, FDataSet);
        const TDataSetState s = FDataSet->State();
        if (s != dsEdit && s != dsInsert)
            DatabaseError(QString::fromLatin1(DBMsg::NotEditing), FDataSet);
    }
    // A stream opened for writing starts empty; the field changes only once it is written.
    if (Mode != bmWrite)
        LoadFieldData();
}

// Writes back only a modified stream; an exception here goes to the application handler rather
// than leaving the destructor.
TMemBlobStreamEh::~TMemBlobStreamEh()
{
    if (FModified) {
        try {
            StoreFieldData();
        } catch (...) {
            if (ApplicationHandleException)
                ApplicationHandleException(FDataSet);
        }
    }
}

void TMemBlobStreamEh::LoadFieldData()
{
    Variant v;
    FDataSet->GetFieldValue(FField, v);
    QByteArray bytes;
    // A null or empty value leaves the stream at size 0.
    if (v.IsNull() || v.IsEmpty())
        return;
    // A varOleStr in a wide memo is kept as UTF-16 bytes, the form WideText fields are decoded
    // from.
    if (v.VarType() == varOleStr && FField->DataType() == ftWideMemo)
        bytes = Utf16Bytes(v.AsString());
    else if (VarIsStr(v))
        // One byte a character: a wide text in an 8-bit field goes through the code page
        // rather than as half of its UTF-16 bytes.
        bytes = UnicodeToCP1251(v.AsString());
    else
        bytes = VarArrayToBytes(v);
    // The base Write is used so that loading the current value does not set FModified.
    TMemoryStream::Write(bytes.constData(), bytes.size());
    // Rewinds so a reader starts at the first loaded byte.
    Seek(0, soBeginning);
}

Variant TMemBlobStreamEh::StreamAsFieldValue() const
{
    auto* self = const_cast<TMemBlobStreamEh*>(this);
    const int64_t size = self->Size();
    // An empty stream gives Null, so truncating or writing nothing clears the field.
    if (size == 0)
        return Variant::Null();
    const char* p = static_cast<const char*>(Memory());
    const TFieldType t = FField->DataType();
    if (EightBitText(t))
        return Variant::FromString(CP1251ToUnicode(QByteArray(p, int(size))));
    if (WideText(t))
        return Variant::FromOleStr(FromUtf16Bytes(p, size));
    return VarArrayFromBytes(QByteArray(p, int(size)));
}

// The bytes go to the record buffer the stream was opened on, and only while it still stands
// for the same record in the edit it was opened in: after a cancel or a close the framework
// hands the buffer to another edit, perhaps of another record, where they must not land.
void TMemBlobStreamEh::StoreFieldData()
{
    if (!FDataSet)
        DatabaseError(QString::fromLatin1(DBMsg::NotEditing));
    TMTRecBuf* cur = nullptr;
    const TDataSetState s = FDataSet->State();
    // Refuses if the dataset or field was freed, the edit was cancelled (the counter moved), the
    // state changed, or the current buffer is another one or now holds another record.
    if (!FBuffer || !FField || FDataSet->EditsDropped() != FEditsDropped || (s != dsEdit && s != dsInsert)
        || s != FState || !FDataSet->GetCurrentRecBuf(cur) || cur != FBuffer || cur->MemRec != FRec)
        DatabaseError(QString::fromLatin1(DBMsg::NotEditing), FDataSet);
    FDataSet->SetFieldData(FField, StreamAsFieldValue());
}

int64_t TMemBlobStreamEh::Write(const void* Buffer, int64_t Count)
{
    // Write, SetSize and Truncate all set FModified, so even an emptied stream is stored when the
    // stream is destroyed.
    const int64_t n = TMemoryStream::Write(Buffer, Count);
    FModified = true;
    return n;
}

void TMemBlobStreamEh::SetSize(int64_t NewSize)
{
    TMemoryStream::SetSize(NewSize);
    FModified = true;
}

void TMemBlobStreamEh::Truncate()
{
    Clear();
    FModified = true;
}

// The caller owns the returned stream; what it writes reaches the field when the stream is
// destroyed.
TStream* TCustomMemTableEh::CreateBlobStream(TField* Field, TBlobStreamMode Mode)
{
    auto* blob = dynamic_cast<TBlobField*>(Field);
    if (!blob)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return new TMemBlobStreamEh(blob, Mode);
}

void TCustomMemTableEh::InternalHandleException()
{
    if (ApplicationHandleException)
        ApplicationHandleException(this);
}

// ---------------------------------------------------------------- TRefObjectField

DOV_PUBLISHED(TRefObjectField) {}

TRefObjectField::TRefObjectField(TComponent* AOwner) : TField(AOwner)
{
    // GetFieldClass maps ftUnknown back to this class.
    SetDataType(ftUnknown);
}

TObject* TRefObjectField::Value() const
{
    auto* t = dynamic_cast<TCustomMemTableEh*>(DataSet());
    // With a dataset that is not this table type, no error is raised and the value is null.
    if (!DataSet())
        DatabaseErrorFmt(QString::fromLatin1(DBMsg::NoDataSet), {DisplayName()});
    TObject* o = nullptr;
    if (t)
        t->GetFieldDataAsObject(const_cast<TRefObjectField*>(this), o);
    return o;
}

void TRefObjectField::SetValue(TObject* Value)
{
    auto* t = dynamic_cast<TCustomMemTableEh*>(DataSet());
    if (!DataSet())
        DatabaseErrorFmt(QString::fromLatin1(DBMsg::NoDataSet), {DisplayName()});
    // A dataset of another type leaves the call without effect.
    if (t)
        t->SetFieldDataAsObject(this, Value);
}

Variant TRefObjectField::GetAsVariant() const
{
    TObject* o = Value();
    return o ? Variant::FromObject(o) : Variant::Null();
}

void TRefObjectField::SetAsVariantImpl(const Variant& v)
{
    // A null or empty variant clears the reference.
    SetValue(v.IsNull() || v.IsEmpty() ? nullptr : static_cast<TObject*>(v.AsObject()));
}
