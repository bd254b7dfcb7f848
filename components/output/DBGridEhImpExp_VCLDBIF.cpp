// The interchange stream "VCLDBIF": typed cell values between grids through the clipboard.
#include "DBGridEhImpExp.h"

#include "platform/rtl/Guards.h"

#include <cstring>

namespace {

// Eight bytes open every stream; ReadPrefix compares only the first seven of them with this array
// and copies all eight into Prefix.Signatura.
constexpr char Signature[8] = {'V', 'C', 'L', 'D', 'B', 'I', 'F', 1};

// Always little-endian, whatever the machine: the value goes through uint32_t so the shifts of a
// negative number are defined, e.g. -1 becomes FF FF FF FF and 258 becomes 02 01 00 00.
void PutInt32(QByteArray& Out, int32_t Value)
{
    const uint32_t v = uint32_t(Value);
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    Out.append(b, 4);
}

// One tag byte, a 32-bit byte count, then the bytes: the layout that length() in
// ReadValueFromVCLDBIFStream reads back.
void PutBytes(QByteArray& Out, uint8_t Tag, const QByteArray& Bytes)
{
    Out.append(char(Tag));
    PutInt32(Out, int32_t(Bytes.size()));
    Out.append(Bytes);
}

void PutWideString(QByteArray& Out, const QString& Text)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "UTF-16 values are little-endian");
    Out.append(char(VCLDBIF_WideString));
    // The count is in bytes, two per UTF-16 code unit: "ab" is written with a length of 4.
    PutInt32(Out, int32_t(Text.size() * 2));
    Out.append(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
}

// 8-bit text, or UTF-16 when the code page lacks one of its characters: a value is never lost.
void PutText(QByteArray& Out, const QString& Text)
{
    // ASCII and the basic Cyrillic letters, nearly every text, map one to one: written here
    // without the round trip through the code page.
    bool plain = true;
    for (QChar c : Text) {
        const char16_t u = c.unicode();
        // Any character outside ASCII and U+0410..U+044F sends the text through the code page
        // instead.
        if (u >= 0x80 && (u < 0x410 || u > 0x44F)) {
            plain = false;
            break;
        }
    }
    if (plain) {
        Out.append(char(VCLDBIF_String));
        PutInt32(Out, int32_t(Text.size()));
        qsizetype at = Out.size();
        Out.resize(at + Text.size());
        char* p = Out.data();
        for (QChar c : Text) {
            const char16_t u = c.unicode();
            // The basic Cyrillic block maps in order onto 0xC0..0xFF: U+0410 becomes 0xC0, U+044F
            // becomes 0xFF.
            p[at++] = char(u < 0x80 ? u : u - 0x410 + 0xC0);
        }
        return;
    }
    const QByteArray bytes = UnicodeToCP1251(Text);
    // If decoding the bytes gives back the same text, the 8-bit form loses nothing; otherwise the
    // UTF-16 form is written.
    if (CP1251ToUnicode(bytes) == Text)
        PutBytes(Out, VCLDBIF_String, bytes);
    else
        PutWideString(Out, Text);
}

// The field's bytes: binary fields hold one character per byte, text blobs are text.
QByteArray FieldBytes(TField* Field)
{
    // Other types go through toLatin1, one byte per code unit; the reader decodes Bytes with
    // fromLatin1, the inverse for code units below 256.
    if (Field->DataType() == ftFmtMemo)
        return UnicodeToCP1251(Field->AsString());
    return Field->AsString().toLatin1();
}

// AssignValue uses this to turn an empty string bound for a numeric field into Null.
bool IsEmptyText(const Variant& Value) { return Value.IsNull() || (VarIsStr(Value) && Value.AsString().isEmpty()); }

}  // namespace

// ---------------------------------------------------------------- TDBGridEhExportAsVCLDBIF

void TDBGridEhExportAsVCLDBIF::WritePrefix()
{
    // Cleared first so that cells buffered by an earlier export do not follow this head.
    FCell.clear();
    QByteArray head(Signature, 8);
    // With no export columns, the head is the signature and a count of zero.
    const int count = FExpCols ? FExpCols->Count() : 0;
    PutInt32(head, count);
    // Names are not written: values go to the target's columns by position.
    for (int i = 0; i < count; ++i) {
        // Each descriptor is a visibility byte and a zero byte, the terminator of an empty name
        // that ReadPrefix searches for.
        head.append(char(FExpCols->Items(i)->Visible() ? 1 : 0));
        head.append(char(0));
    }
    WriteOut(head.constData(), head.size());
}

void TDBGridEhExportAsVCLDBIF::WriteSuffix()
{
    // The End tag follows the last cell; the reader's pass over the values stops only at it.
    FCell.append(char(VCLDBIF_End));
    WriteFormed();
}

void TDBGridEhExportAsVCLDBIF::WriteFormed()
{
    WriteOut(FCell.constData(), FCell.size());
    FCell.clear();
}

void TDBGridEhExportAsVCLDBIF::WriteDataCell(TColumnEh* Column, TColCellParamsEh*)
{
    // Cells gather in memory and go to the stream some rows at a time.
    if (FCell.size() >= 64 * 1024) {
        WriteOut(FCell.constData(), FCell.size());
        FCell.resize(0);
    }
    TField* field = Column->Field();
    TDBLookupDataEh* lookup = Column->LookupParams();
    // A lookup column carries its key field values as comma text; AssignValue splits them back
    // with SetCommaText.
    if (lookup && lookup->LookupActive() && DataSet()) {
        TStringList keys;
        for (TField* key : GetFieldsArrayByNames(DataSet(), nullptr, lookup->KeyFieldNames()))
            keys.Add(key->AsString());
        PutWideString(FCell, keys.CommaText());
    } else if (!field) {
        FCell.append(char(VCLDBIF_NoValue));
    } else if (field->IsNull()) {
        FCell.append(char(VCLDBIF_Null));
    } else {
        switch (field->DataType()) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
        case ftShortint:
        case ftByte:
            FCell.append(char(VCLDBIF_Integer));
            PutInt32(FCell, field->AsInteger());
            break;
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftDate:
        case ftTime:
        case ftDateTime:
        case ftTimeStamp:
        case ftFMTBcd: {
            // Date and time types keep their AsDateTime number; the other types here take AsFloat.
            const double v = field->DataType() == ftDate || field->DataType() == ftTime ||
                                     field->DataType() == ftDateTime || field->DataType() == ftTimeStamp
                                 ? field->AsDateTime()
                                 : field->AsFloat();
            FCell.append(char(VCLDBIF_Double));
            static_assert(sizeof(double) == 8 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "doubles are little-endian");
            // The raw eight bytes of the double; the reader copies them back with memcpy.
            FCell.append(reinterpret_cast<const char*>(&v), 8);
            break;
        }
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
        case ftGraphic:
        case ftFmtMemo:
        case ftParadoxOle:
        case ftDBaseOle:
        case ftTypedBinary:
        case ftOraBlob:
            PutBytes(FCell, VCLDBIF_Bytes, FieldBytes(field));
            break;
        case ftWideString:
        case ftFixedWideChar:
        case ftWideMemo:
            PutWideString(FCell, field->AsString());
            break;
        case ftUnknown:
        case ftCursor:
        case ftADT:
        case ftArray:
        case ftReference:
        case ftDataSet:
        case ftVariant:
        case ftInterface:
        case ftIDispatch:
        case ftConnection:
        case ftParams:
        case ftStream:
        case ftTimeStampOffset:
        case ftObject:
        case ftSingle:
            // These types carry no value; the reader leaves the Variant cleared and AssignValue
            // then skips the column.
            FCell.append(char(VCLDBIF_NoValue));
            break;
        default:
            // Every type not listed, for instance the 8-bit string types, goes as text through
            // PutText.
            PutText(FCell, field->AsString());
            break;
        }
    }
}

// ---------------------------------------------------------------- TDBGridEhImportAsVCLDBIF

void TDBGridEhImportAsVCLDBIF::FormatError() const
{
    throw Exception(QStringLiteral("TDBGridEhImportAsVCLDBIF.ReadPrefix: Неверный формат VCLDBIF"));
}

void TDBGridEhImportAsVCLDBIF::ImportFromStream(TStream* AStream, bool IsImportAll)
{
    // ReadPrefix sets UseFieldNames again when any descriptor has a non-empty name.
    UseFieldNames = false;
    FieldNames.clear();
    // The stream's copy and the names are freed even when the import throws.
    auto forget = Finally([this] {
        FieldNames.clear();
        FData.clear();
    });
    TDBGridEhImport::ImportFromStream(AStream, IsImportAll);
}

void TDBGridEhImportAsVCLDBIF::ReadValueFromVCLDBIFStream(Variant* Value)
{
    // Cleared first, so NoValue and End leave the value empty.
    if (Value)
        Value->Clear();
    if (FPos >= FEnd)
        FormatError();
    const uint8_t tag = uint8_t(FData[FPos++]);
    // Counted after the tag byte: every need() check is against what follows the tag.
    const qsizetype left = FEnd - FPos;
    auto need = [&](qsizetype Count) {
        if (Count < 0 || Count > left)
            FormatError();
    };
    auto length = [&] {
        need(4);
        int32_t n;
        std::memcpy(&n, FData.constData() + FPos, 4);
        FPos += 4;
        // Every length is checked against what the stream still holds before it is used.
        if (n < 0 || n > FEnd - FPos)
            FormatError();
        return qsizetype(n);
    };
    const char* at = FData.constData() + FPos;
    switch (tag) {
    case VCLDBIF_End:
        // FPos stays past the End tag; ReadPrefix rewinds FPos after its checking pass.
        Eos = true;
        break;
    case VCLDBIF_NoValue:
        break;
    case VCLDBIF_Null:
        if (Value)
            *Value = Variant::Null();
        break;
    case VCLDBIF_Integer: {
        need(4);
        int32_t v;
        std::memcpy(&v, at, 4);
        FPos += 4;
        if (Value)
            *Value = Variant(int(v));
        break;
    }
    case VCLDBIF_Double: {
        need(8);
        double v;
        std::memcpy(&v, at, 8);
        FPos += 8;
        if (Value)
            *Value = Variant(v);
        break;
    }
    case VCLDBIF_String:
    case VCLDBIF_Bytes: {
        const qsizetype n = length();
        // With no Value, as in the checking pass, the bytes are skipped without a copy.
        const QByteArray bytes = Value ? QByteArray(FData.constData() + FPos, n) : QByteArray();
        FPos += n;
        if (Value)
            *Value = Variant::FromString(tag == VCLDBIF_String ? CP1251ToUnicode(bytes) : QString::fromLatin1(bytes));
        break;
    }
    case VCLDBIF_WideString: {
        const qsizetype n = length();
        // An odd byte count cannot hold whole UTF-16 code units.
        if (n % 2 != 0)
            FormatError();
        // Copied first: the stream holds the code units at any byte.
        QString text(n / 2, Qt::Uninitialized);
        std::memcpy(text.data(), FData.constData() + FPos, size_t(n));
        // Surrogates come in pairs, or the text is not UTF-16.
        if (!text.isValidUtf16())
            FormatError();
        if (Value)
            *Value = Variant(text);
        FPos += n;
        break;
    }
    default:
        throw Exception(QStringLiteral("ReadValueFromVCLDBIFStream: Unixpected value type: %1").arg(int(tag)));
    }
}

void TDBGridEhImportAsVCLDBIF::ReadPrefix()
{
    const int64_t left = FStream->Size() - FStream->Position();
    // The rest of the stream is read into FData at once; all parsing works on this copy with FPos
    // and FEnd.
    FData = left > 0 ? FStream->ReadBytes(left) : QByteArray();
    FEnd = FData.size();
    FPos = 0;
    // Twelve bytes at least: the eight-byte signature and the four-byte column count.
    if (FEnd < qsizetype(sizeof Prefix.Signatura) + 4 || std::memcmp(FData.constData(), Signature, 7) != 0)
        FormatError();
    // Byte by byte: the stream's length was checked above.
    for (int i = 0; i < 8; ++i)
        Prefix.Signatura[i] = FData.at(i);
    // Assembled little-endian, the order PutInt32 writes.
    Prefix.ColCount = int32_t(uint32_t(uchar(FData.at(8))) | uint32_t(uchar(FData.at(9))) << 8 |
                              uint32_t(uchar(FData.at(10))) << 16 | uint32_t(uchar(FData.at(11))) << 24);
    FPos = 12;
    // A descriptor takes two bytes at least: a count the stream cannot hold is refused before
    // anything is made for it.
    if (Prefix.ColCount < 0 || Prefix.ColCount > (FEnd - FPos) / 2)
        FormatError();
    for (int i = 0; i < Prefix.ColCount; ++i) {
        ++FPos;   // the visibility flag
        // A name ends at the next zero byte; the writer puts that zero right after the flag, so
        // its names are empty.
        const qsizetype zero = FData.indexOf('\0', FPos);
        if (zero < 0)
            FormatError();
        const QString name = CP1251ToUnicode(FData.mid(FPos, zero - FPos));
        UseFieldNames = UseFieldNames || !name.isEmpty();
        FieldNames.append(name);
        FPos = zero + 1;
    }
    // The whole stream is checked before any value is set.
    const qsizetype values = FPos;
    Eos = false;
    int count = 0;
    // Each value is parsed with no target; a malformed value or a missing End tag throws here,
    // before anything is assigned.
    while (!Eos) {
        ReadValueFromVCLDBIFStream(nullptr);
        ++count;
    }
    // Values without columns could never be read.
    if (Prefix.ColCount == 0 && count > 1)
        FormatError();
    // Back to the first value, which is read ahead into LastValue; ReadRecord always holds one
    // value in advance.
    FPos = values;
    Eos = false;
    ReadValueFromVCLDBIFStream(&LastValue);
}

void TDBGridEhImportAsVCLDBIF::ReadRecord(TColumnsEhList* ColumnsList)
{
    // The value read ahead is assigned after the next one is read, so Eos turns true when the End
    // tag follows. With two columns and A, B, End: A is read ahead, then i=0 reads B and assigns
    // A, i=1 reads End and assigns B.
    for (int i = 0; i < Prefix.ColCount && !Eos; ++i) {
        const Variant value = LastValue;
        ReadValueFromVCLDBIFStream(&LastValue);
        // Stream columns beyond the grid's columns are read and dropped.
        if (i < ColumnsList->Count())
            AssignValue(ColumnsList->Items(i), value);
    }
}

void TDBGridEhImportAsVCLDBIF::AssignValue(TColumnEh* Column, const Variant& Value)
{
    // An empty Variant, from NoValue or End, changes nothing; neither does a column that cannot be
    // modified.
    if (Value.IsEmpty() || !Column || !Column->CanModify(false))
        return;
    TDBLookupDataEh* lookup = Column->LookupParams();
    const bool lookupActive = lookup && lookup->LookupActive();
    // A lookup column is set through Column->SetValueAsVariant without its field, so the grid's
    // DataSet() is the one checked and put into Edit.
    TField* field = lookupActive ? nullptr : Column->Field();
    TDataSet* ds = field ? field->DataSet() : DataSet();
    if (!ds || !ds->CanModify())
        return;
    try {
        ds->Edit();
        // If Edit left the dataset neither editing nor inserting, no value is set.
        if (ds->State() != dsEdit && ds->State() != dsInsert)
            return;
        if (lookupActive) {
            TStringList items;
            items.SetCommaText(VarToStr(Value));
            std::vector<Variant> keys;
            for (int i = 0; i < items.Count(); ++i)
                keys.push_back(Variant(items.Strings(i)));
            // One key is set as a single value; several keys, as from a multi-field key, go as a
            // variant array.
            Column->SetValueAsVariant(keys.size() == 1 ? keys[0] : VarArrayOf(keys));
        } else if (IsNumericFieldType(field->DataType()) && IsEmptyText(Value)) {
            Column->SetValueAsVariant(Variant::Null());
        } else {
            Column->SetValueAsVariant(Value);
        }
    } catch (const Exception& e) {
        // A failure while setting the value is handed to AskToIgnoreError instead of escaping
        // ImportFromStream directly.
        AskToIgnoreError(e);
    }
}
