// .xls: the workbook stream is taken whole out of its compound document (the container is read
// by libgsf) and its BIFF5/BIFF8 records are read by the scanner below, every length checked
// against the bytes there are. A container or stream that cannot be read whole is refused, and so
// is a sheet whose records are not where their lengths put them or that ends before its rows; a
// damaged cell record refuses its row, naming the cell, and the rest of the sheet is read.
// GLib's headers first: Qt's keyword macros would break them.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include "NumberFormats.h"
#include "Workbook.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

[[noreturn]] void Damaged(const QString& path, const QString& what)
{
    FailToRead(path, QStringLiteral("файл повреждён: ") + what);
}

// GLib objects, released on every way out.
struct GObjectUnref {
    void operator()(void* p) const { g_object_unref(p); }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

// The workbook stream of the compound document, whole: "Workbook" (BIFF8), else "Book" (BIFF5),
// at the container's root, names compared without case. The library's own texts are not
// passed on: they are English and say nothing the user can act on.
QByteArray ReadWorkbookStream(const QString& path)
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
    GError* err = nullptr;
    GPtr<GsfInput> file(gsf_input_stdio_new(QFile::encodeName(path).constData(), &err));
    g_clear_error(&err);
    if (!file)
        FailToRead(path, QStringLiteral("файл не открывается"));
    const gsf_off_t fileSize = gsf_input_size(file.get());
    GPtr<GsfInfile> ole(gsf_infile_msole_new(file.get(), &err));
    g_clear_error(&err);
    if (!ole)
        Damaged(path, QStringLiteral("оглавление файла не читается"));

    int workbook = -1, book = -1, workbooks = 0, books = 0;
    bool encrypted = false;
    for (int i = 0, n = gsf_infile_num_children(ole.get()); i < n; ++i) {
        const char* name = gsf_infile_name_by_index(ole.get(), i);
        if (!name)
            continue;
        if (g_ascii_strcasecmp(name, "Workbook") == 0) {
            workbook = i;
            ++workbooks;
        } else if (g_ascii_strcasecmp(name, "Book") == 0) {
            book = i;
            ++books;
        } else if (std::strcmp(name, "EncryptedPackage") == 0) {
            encrypted = true;
        }
    }
    // Of two books of one name neither is more the workbook than the other: their cells are
    // never read together, nor is one of them picked.
    if (workbooks > 1 || (workbooks == 0 && books > 1))
        Damaged(path, QStringLiteral("в файле два потока книги с одним именем"));
    const int at = workbooks ? workbook : book;
    if (at < 0)
        FailToRead(path, encrypted ? QStringLiteral("книга защищена паролем")
                                   : QStringLiteral("поток книги не найден: файл повреждён или это не книга"));
    GPtr<GsfInput> stream(gsf_infile_child_by_index(ole.get(), at));
    if (!stream)
        Damaged(path, QStringLiteral("поток книги не читается"));
    // A storage of that name is no stream (a stream is an infile without children).
    if (GSF_IS_INFILE(stream.get()) && gsf_infile_num_children(GSF_INFILE(stream.get())) >= 0)
        Damaged(path, QStringLiteral("на месте потока книги другая запись"));
    const gsf_off_t size = gsf_input_size(stream.get());
    if (size < 0 || size > fileSize || size > gsf_off_t(std::numeric_limits<int>::max()))
        Damaged(path, QStringLiteral("поток книги длиннее самого файла"));
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    for (gsf_off_t pos = 0; pos < size;) {
        const size_t chunk = size_t(std::min<gsf_off_t>(size - pos, 1 << 20));
        if (!gsf_input_read(stream.get(), chunk, reinterpret_cast<guint8*>(data.data() + pos)))
            Damaged(path, QStringLiteral("поток книги не читается целиком"));
        pos += gsf_off_t(chunk);
    }
    return data;
}

// Record types.
namespace rec {
enum : uint16_t {
    Formula = 0x0006,
    Eof = 0x000A,
    Note = 0x001C,
    DateMode = 0x0022,
    FilePass = 0x002F,
    Continue = 0x003C,
    CodePage = 0x0042,
    WsBool = 0x0081,
    BoundSheet = 0x0085,
    MulRk = 0x00BD,
    MulBlank = 0x00BE,
    RString = 0x00D6,
    DbCell = 0x00D7,
    Xf = 0x00E0,
    Sst = 0x00FC,
    LabelSst = 0x00FD,
    Dimensions = 0x0200,
    Blank = 0x0201,
    Number = 0x0203,
    Label = 0x0204,
    BoolErr = 0x0205,
    String = 0x0207,
    Row = 0x0208,
    Index = 0x020B,
    Array = 0x0221,
    Table = 0x0236,
    Rk = 0x027E,
    Format = 0x041E,
    SharedFormula = 0x04BC,
    Bof = 0x0809,
};
} // namespace rec

struct BiffRecord {
    uint16_t Type = 0;
    const uint8_t* Data = nullptr;
    int Size = 0;
    // Callers check Size first; past it these give 0.
    int U8(int at) const { return at >= 0 && at < Size ? Data[at] : 0; }
    int U16(int at) const { return U8(at) | U8(at + 1) << 8; }
    uint32_t U32(int at) const { return uint32_t(U16(at)) | uint32_t(U16(at + 2)) << 16; }
    double F64(int at) const
    {
        double v = 0;
        if (at >= 0 && at + 8 <= Size) {
            std::memcpy(&v, Data + at, sizeof v);
            v = qFromLittleEndian(v);
        }
        return v;
    }
};

// The records of the workbook stream one after another; a record running past the stream's end
// means the stream is damaged.
class BiffRecords {
public:
    BiffRecords(const QByteArray& stream, qsizetype at, const QString& path) : FStream(stream), FAt(at), FPath(path) {}
    bool Next(BiffRecord& r)
    {
        if (FAt < 0 || FAt + 4 > FStream.size())
            return false;
        const auto* p = reinterpret_cast<const uint8_t*>(FStream.constData()) + FAt;
        r.Type = uint16_t(p[0] | p[1] << 8);
        r.Size = p[2] | p[3] << 8;
        if (FAt + 4 + r.Size > FStream.size())
            Damaged(FPath, QStringLiteral("запись с байта %1 потока книги обрывается его концом").arg(FAt));
        r.Data = p + 4;
        FAt += 4 + r.Size;
        return true;
    }
    qsizetype At() const { return FAt; }   // where the next record starts
    int PeekType() const
    {
        if (FAt < 0 || FAt + 4 > FStream.size())
            return -1;
        const auto* p = reinterpret_cast<const uint8_t*>(FStream.constData()) + FAt;
        return p[0] | p[1] << 8;
    }

private:
    const QByteArray& FStream;
    qsizetype FAt;
    const QString& FPath;
};

// Single-byte texts of a BIFF5 workbook in its code page; Latin-1 where GLib has no converter.
QString CodePageText(const uint8_t* bytes, int size, int codePage)
{
    if (size <= 0)
        return QString();
    QByteArray charset = codePage == 367                         ? QByteArrayLiteral("ASCII")
                         : codePage == 10000 || codePage == 32768 ? QByteArrayLiteral("MACINTOSH")
                         : codePage == 32769                      ? QByteArrayLiteral("CP1252")
                                                                  : "CP" + QByteArray::number(codePage);
    gsize written = 0;
    gchar* utf8 = g_convert(reinterpret_cast<const gchar*>(bytes), gssize(size), "UTF-8", charset.constData(), nullptr,
                            &written, nullptr);
    if (!utf8)
        return QString::fromLatin1(reinterpret_cast<const char*>(bytes), size);
    const QString text = QString::fromUtf8(utf8, qsizetype(written));
    g_free(utf8);
    return text;
}

// A BIFF5 text of size bytes in the workbook's code page; false where the bytes are no text in
// it. Code page 1200 (UTF-16) has no texts of single bytes, yet a workbook converted from a newer
// one may keep it: its writer then counts each text in bytes and gives it in UTF-16, or a byte a
// character where it is plain ASCII. Printable ASCII reads as such (as UTF-16 it would read as East
// Asian characters and symbols), any other text as UTF-16 where its bytes make whole characters,
// else as ASCII with control characters.
bool Biff5Text(const uint8_t* bytes, int size, int codePage, QString& out)
{
    if (codePage != 1200) {
        out = CodePageText(bytes, size, codePage);
        return true;
    }
    const auto all = [&](auto test) { return std::all_of(bytes, bytes + size, test); };
    if (all([](uint8_t b) { return (b >= 0x20 && b < 0x7F) || b == '\t' || b == '\n' || b == '\r'; })) {
        out = QString::fromLatin1(reinterpret_cast<const char*>(bytes), size);
        return true;
    }
    if (size % 2 == 0) {
        out = QString(size / 2, Qt::Uninitialized);
        for (int i = 0; i < size / 2; ++i)
            out[i] = QChar(char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
        bool whole = true;
        for (qsizetype i = 0; i < out.size() && whole; ++i) {
            if (out[i].isHighSurrogate())
                whole = i + 1 < out.size() && out[++i].isLowSurrogate();
            else
                whole = !out[i].isLowSurrogate();
        }
        if (whole)
            return true;
    }
    if (!all([](uint8_t b) { return b < 0x80; }))
        return false;
    out = QString::fromLatin1(reinterpret_cast<const char*>(bytes), size);
    return true;
}

// A record and the CONTINUE records after it read as one run of bytes, as the string table and
// a formula's text are stored. A text's characters start each CONTINUE with a byte that gives
// their width again. Every read is false where the bytes run out.
class ContinuedBytes {
public:
    ContinuedBytes(const BiffRecord& first, BiffRecords* records) : FRecords(records), FRec(first) {}

    bool U8(int& v)
    {
        if (!Room())
            return false;
        v = FRec.Data[FAt++];
        return true;
    }
    bool U16(int& v)
    {
        int lo, hi;
        if (!U8(lo) || !U8(hi))
            return false;
        v = lo | hi << 8;
        return true;
    }
    bool U32(uint32_t& v)
    {
        int lo, hi;
        if (!U16(lo) || !U16(hi))
            return false;
        v = uint32_t(lo) | uint32_t(hi) << 16;
        return true;
    }
    bool Skip(uint32_t n)
    {
        while (n > 0) {
            if (!Room())
                return false;
            const uint32_t take = std::min<uint32_t>(n, uint32_t(FRec.Size - FAt));
            FAt += int(take);
            n -= take;
        }
        return true;
    }
    // count characters, one or two bytes each as wide says at first and each CONTINUE anew.
    bool Chars(int count, bool wide, QString& out)
    {
        out.clear();
        out.reserve(count);
        while (out.size() < count) {
            if (FAt == FRec.Size) {
                int flags;
                if (!NextPart() || !U8(flags))
                    return false;
                wide = flags & 1;
                continue;
            }
            const int left = FRec.Size - FAt;
            const int n = std::min<int>(count - int(out.size()), wide ? left / 2 : left);
            if (n == 0)
                return false;   // half a character before the record's end
            for (int i = 0; i < n; ++i, FAt += wide ? 2 : 1)
                out += QChar(wide ? char16_t(FRec.Data[FAt] | FRec.Data[FAt + 1] << 8) : char16_t(FRec.Data[FAt]));
        }
        return true;
    }

private:
    // Bytes left in this record or the next CONTINUE.
    bool Room() { return FAt < FRec.Size || (NextPart() && FAt < FRec.Size); }
    bool NextPart()
    {
        while (FAt == FRec.Size) {
            if (!FRecords || FRecords->PeekType() != rec::Continue || !FRecords->Next(FRec))
                return false;
            FAt = 0;
            if (FRec.Size > 0)
                return true;
        }
        return true;
    }

    BiffRecords* FRecords;   // null: the record stands alone
    BiffRecord FRec;
    int FAt = 0;
};

// A BIFF8 text (count, width flag, characters) from bytes; the string table's items also carry
// formatting runs and phonetic data, skipped.
bool ReadBiff8Text(ContinuedBytes& in, bool tableItem, QString& out)
{
    int count, flags;
    if (!in.U16(count) || !in.U8(flags))
        return false;
    int runs = 0;
    uint32_t extra = 0;
    if (tableItem && (flags & 0x08) && !in.U16(runs))
        return false;
    if (tableItem && (flags & 0x04) && !in.U32(extra))
        return false;
    return in.Chars(count, flags & 1, out) && in.Skip(uint32_t(runs) * 4) && in.Skip(extra);
}

struct SstItem {
    TStringRef Ref;
    bool HasNul;
};

// A sheet as the workbook lists it, in tab order.
struct BoundSheet {
    qsizetype At = 0;   // where its substream starts in the workbook stream
    int Kind = 0;       // 0 a sheet of cells (or a dialog), 1 a macro sheet, 2 a chart, 6 a module
    QString Name;
};

struct BiffGlobals {
    bool Biff8 = true;
    bool Date1904 = false;
    int CodePage = 1252;
    std::vector<BoundSheet> Sheets;
    std::vector<SstItem> Sst;
    bool SstCut = false;            // the table ends before the count it gives
    std::vector<bool> DateXfs;

    bool IsDateXf(int xf) const { return xf >= 0 && size_t(xf) < DateXfs.size() && DateXfs[size_t(xf)]; }
};

// The length a record of a fixed size has; -1 for a record whose length varies. A record of
// another length puts every record after it somewhere else than where it stands.
int FixedSize(uint16_t type, bool biff8)
{
    switch (type) {
    case rec::Eof: return 0;
    case rec::CodePage: case rec::DateMode: return 2;
    case rec::Xf: return biff8 ? 20 : 16;
    case rec::Blank: return 6;
    case rec::BoolErr: return 8;
    case rec::Rk: case rec::LabelSst: return 10;
    case rec::Number: return 14;
    case rec::Row: return 16;
    default: return -1;
    }
}

// What a record of a fixed size holds, for the refusal.
QString RecordKind(uint16_t type)
{
    switch (type) {
    case rec::CodePage: return QStringLiteral("кодовой страницы");
    case rec::DateMode: return QStringLiteral("системы дат");
    case rec::Xf: return QStringLiteral("стиля ячеек");
    case rec::Blank: return QStringLiteral("пустой ячейки");
    case rec::BoolErr: return QStringLiteral("логического значения или ошибки");
    case rec::Rk: case rec::Number: return QStringLiteral("числа");
    case rec::LabelSst: return QStringLiteral("ссылки на таблицу строк");
    case rec::Row: return QStringLiteral("строки листа");
    case rec::Dimensions: return QStringLiteral("размеров листа");
    default: return QString();
    }
}

// where: "" for the workbook's own records, else "на листе «…» ".
void CheckRecordSize(const QString& path, const QString& where, const BiffRecord& r, qsizetype at, bool biff8)
{
    int size = FixedSize(r.Type, biff8);
    // Its length differs by writer (10 or 14 bytes in either version, or none); it is never read.
    if (r.Type == rec::Dimensions && r.Size != 0 && r.Size != 10 && r.Size != 14)
        size = biff8 ? 14 : 10;
    if (size < 0 || r.Size == size)
        return;
    const QString kind = r.Type != rec::Eof ? RecordKind(r.Type)
                         : where.isEmpty()  ? QStringLiteral("конца общей части книги")
                                            : QStringLiteral("конца листа");
    Damaged(path, QStringLiteral("%1запись %2 длиной %3 вместо %4 (с байта %5 потока книги)")
                      .arg(where, kind).arg(r.Size).arg(size).arg(at));
}

// A sheet's name in its BOUNDSHEET record, from byte 6 on; why it cannot be read, "" where it can.
QString SheetName(const BiffRecord& r, bool biff8, int codePage, QString& name)
{
    const int count = r.U8(6);
    ContinuedBytes in({r.Type, r.Data + std::min(8, r.Size), std::max(0, r.Size - 8)}, nullptr);
    if (biff8 ? r.Size < 8 || !in.Chars(count, r.U8(7) & 1, name) : r.Size < 7 + count)
        return QStringLiteral("запись листа короче, чем в ней указано");
    if (!biff8 && !Biff5Text(r.Data + 7, count, codePage, name))
        return QStringLiteral("имя листа не в кодировке книги (UTF-16)");
    return QString();
}

// What the cells need from the globals substream: the date system, the code page, the string
// table, the XFs that show dates, and the sheets.
BiffGlobals ReadGlobals(const QByteArray& stream, const QString& path, TSheetCellsBuilder& cells)
{
    BiffGlobals g;
    BiffRecords records(stream, 0, path);
    BiffRecord r;
    if (!records.Next(r) || r.Type != rec::Bof || r.Size < 4)
        Damaged(path, QStringLiteral("в потоке книги нет её начала"));
    if (r.U16(0) != 0x0600 && r.U16(0) != 0x0500)
        FailToRead(path, QStringLiteral("книга в формате, который не читается (версия %1)").arg(r.U16(0)));
    g.Biff8 = r.U16(0) == 0x0600;
    std::vector<uint16_t> xfFormats;
    std::map<int, QString> formatCodes;
    std::vector<BiffRecord> sheets;   // named once the code page is known
    for (;;) {
        const qsizetype at = records.At();
        if (!records.Next(r))
            Damaged(path, QStringLiteral("поток книги обрывается до первого листа"));
        CheckRecordSize(path, QString(), r, at, g.Biff8);
        if (r.Type == rec::Eof)
            break;
        switch (r.Type) {
        case rec::FilePass:
            FailToRead(path, QStringLiteral("книга защищена паролем"));
        case rec::CodePage:
            g.CodePage = r.U16(0);
            break;
        case rec::DateMode:
            g.Date1904 = r.U16(0) == 1;
            break;
        case rec::Xf:
            xfFormats.push_back(uint16_t(r.U16(2)));
            break;
        case rec::Format: {
            // A format code that is not there whole would decide wrongly which cells are dates.
            QString code;
            bool whole;
            if (g.Biff8) {
                ContinuedBytes in({r.Type, r.Data + std::min(2, r.Size), std::max(0, r.Size - 2)}, nullptr);
                whole = r.Size >= 2 && ReadBiff8Text(in, false, code);
            } else {
                whole = r.Size >= 3 && 3 + r.U8(2) <= r.Size;
                if (whole && !Biff5Text(r.Data + 3, r.U8(2), g.CodePage, code))
                    Damaged(path, QStringLiteral("формат чисел не в кодировке книги (UTF-16)"));
            }
            if (!whole)
                Damaged(path, QStringLiteral("запись формата чисел короче, чем в ней указано"));
            formatCodes[r.U16(0)] = code;
            break;
        }
        case rec::BoundSheet:
            sheets.push_back(r);
            break;
        case rec::Sst: {
            if (!g.Biff8)
                break;
            ContinuedBytes in(r, &records);
            uint32_t total, unique;
            if (!in.U32(total) || !in.U32(unique)) {
                g.SstCut = true;
                break;
            }
            QString text;
            // The count is the file's word; the items are as many as its bytes hold.
            for (uint32_t i = 0; i < unique; ++i) {
                if (!ReadBiff8Text(in, true, text)) {
                    g.SstCut = true;
                    break;
                }
                g.Sst.push_back({cells.AddString(text), text.contains(QChar(0))});
            }
            break;
        }
        default:
            break;
        }
    }
    if (sheets.empty())
        FailToRead(path, QStringLiteral("в книге нет ни одного листа"));
    for (const BiffRecord& s : sheets) {
        BoundSheet sheet{qsizetype(s.U32(0)), s.U8(5), QString()};
        if (const QString why = SheetName(s, g.Biff8, g.CodePage, sheet.Name); !why.isEmpty())
            Damaged(path, why);
        g.Sheets.push_back(sheet);
    }
    for (const uint16_t f : xfFormats) {
        const auto code = formatCodes.find(f);
        g.DateXfs.push_back(code != formatCodes.end() ? IsDateFormatCode(code->second) : IsBuiltinDateFormat(f));
    }
    return g;
}

// The automation code of a BIFF error byte; an unknown byte stands for #VALUE!.
int BiffErrorCode(int byte)
{
    switch (byte) {
    case 0x00: case 0x07: case 0x0F: case 0x17: case 0x1D: case 0x24: case 0x2A: case 0x2B:
        return 2000 + byte;
    default:
        return 2015;
    }
}

double RkValue(uint32_t rk)
{
    double v;
    if (rk & 0x02) {
        v = double(int32_t(rk) >> 2);
    } else {
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return rk & 0x01 ? v / 100 : v;
}

// count characters of one or two bytes each.
QString Chars(const uint8_t* p, int count, bool wide)
{
    QString out(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        out[i] = QChar(wide ? char16_t(p[2 * i] | p[2 * i + 1] << 8) : char16_t(p[i]));
    return out;
}

using Part = std::pair<const uint8_t*, int>;   // the bytes of a record or of a CONTINUE after it

// A record's bytes from byte from on, then those of each CONTINUE record after it.
std::vector<Part> WithContinues(const BiffRecord& r, int from, BiffRecords& records)
{
    std::vector<Part> parts{{r.Data + std::min(from, r.Size), std::max(0, r.Size - from)}};
    BiffRecord c;
    while (records.PeekType() == rec::Continue && records.Next(c))
        parts.push_back({c.Data, c.Size});
    return parts;
}

QByteArray Joined(const std::vector<Part>& parts)
{
    QByteArray all;
    for (const auto& [p, n] : parts)
        all.append(reinterpret_cast<const char*>(p), n);
    return all;
}

// A BIFF8 text carried on from its record in CONTINUE records, in either layout writers use:
// each CONTINUE opening with a byte that gives the width of its characters anew (as the string
// table goes on), or the record's bytes simply going on, the width kept. The text is the one of
// the layout that gives exactly count characters out of every byte; where both could, the
// first's (the other would end in a character whose low byte is 0). False where neither does.
bool LongBiff8Text(const std::vector<Part>& parts, int count, bool wide, QString& out)
{
    out.clear();
    bool w = wide;
    for (size_t i = 0; i < parts.size(); ++i) {
        const uint8_t* p = parts[i].first;
        int n = parts[i].second;
        if (i > 0) {
            if (n == 0 || (p[0] & 0xFE) != 0)
                break;
            w = p[0] & 1;
            ++p;
            --n;
        }
        if (w && n % 2 != 0)
            break;
        const int chars = w ? n / 2 : n;
        if (out.size() + chars > count)
            break;
        out += Chars(p, chars, w);
        if (i + 1 == parts.size() && out.size() == count)
            return true;
    }
    const QByteArray bytes = Joined(parts);
    if (bytes.size() != qsizetype(count) * (wide ? 2 : 1))
        return false;
    out = Chars(reinterpret_cast<const uint8_t*>(bytes.constData()), count, wide);
    return true;
}

// Whether a record is one of a cell (or of several cells of a row).
bool IsCell(uint16_t type)
{
    switch (type) {
    case rec::Formula: case rec::MulRk: case rec::MulBlank: case rec::RString: case rec::LabelSst: case rec::Blank:
    case rec::Number: case rec::Label: case rec::BoolErr: case rec::Rk:
        return true;
    default:
        return false;
    }
}

// The type of the substream that starts at a sheet's entry (its BOF's type), -1 where none does.
int SubstreamTypeAt(const QByteArray& stream, qsizetype at)
{
    const auto* p = reinterpret_cast<const uint8_t*>(stream.constData());
    if (at < 0 || at + 8 > stream.size() || (p[at] | p[at + 1] << 8) != rec::Bof || (p[at + 2] | p[at + 3] << 8) < 4)
        return -1;
    return p[at + 6] | p[at + 7] << 8;
}

// A dialog sheet is stored as a sheet of cells; only its settings (WSBOOL, before any cell) tell it.
bool IsDialogSheet(const QByteArray& stream, qsizetype at, const QString& path)
{
    BiffRecords records(stream, at, path);
    BiffRecord r;
    records.Next(r);   // its BOF
    while (records.Next(r) && r.Type != rec::Eof && r.Type != rec::Bof && r.Type != rec::Dimensions && r.Type != rec::Row
           && !IsCell(r.Type))
        if (r.Type == rec::WsBool)
            return r.U8(0) & 0x10;
    return false;
}

// The cells of a sheet's substream.
class SheetReader {
public:
    SheetReader(const QString& path, const BiffGlobals& g, const BoundSheet& sheet, TSheetCellsBuilder& cells)
        : FPath(path), G(g), FSheet(sheet), Cells(cells)
    {
    }

    void Read(const QByteArray& stream)
    {
        BiffRecords records(stream, FSheet.At, FPath);
        BiffRecord r;
        records.Next(r);   // its BOF, checked by the caller
        // Charts drawn on the sheet bring substreams of their own, each between BOF and EOF.
        int depth = 1;
        while (depth > 0) {
            const qsizetype at = records.At();
            if (!records.Next(r))
                Damaged(FPath, QStringLiteral("лист «%1» обрывается до своего конца").arg(FSheet.Name));
            ++FRecordNo;
            if (r.Type == rec::Bof) {
                FWentOn = FRecordNo;
                ++depth;
                continue;
            }
            if (depth > 1) {
                depth -= r.Type == rec::Eof;
                continue;
            }
            CheckRecordSize(FPath, QStringLiteral("на листе «%1» ").arg(FSheet.Name), r, at, G.Biff8);
            if (r.Type == rec::Eof) {
                --depth;
                continue;
            }
            if (!IsCell(r.Type) && r.Type != rec::Row && r.Type != rec::String && r.Type != rec::SharedFormula &&
                r.Type != rec::Array && r.Type != rec::Table && r.Type != rec::Continue)
                FWentOn = FRecordNo;
            if (r.Type == rec::String) {
                if (FPendingRow >= 0)
                    FormulaText(r, records);
                FPendingRow = -1;
                continue;
            }
            // The definitions a formula shares or heads come between it and its text.
            if (r.Type == rec::SharedFormula)
                SharedFormula(r);
            if (r.Type == rec::SharedFormula || r.Type == rec::Array || r.Type == rec::Table || r.Type == rec::Continue)
                continue;
            NoFormulaText();
            if (r.Type == rec::Index)
                Index(r);
            else if (r.Type == rec::DbCell)
                DbCell(r);
            else if (r.Type == rec::Row)
                Row(r);
            else if (r.Type == rec::Dimensions)
                Dimensions(r);
            else if ((IsCell(r.Type) || r.Type == rec::Note) && r.Size >= 2)
                Held(r.U16(0));
            Cell(r, records);
        }
        NoFormulaText();
        CheckWhole(stream, records.At());
        SharedZeroFormulas();
    }

private:
    // The sheet's index of its rows lists the DBCELL that closes each block of them, and gives
    // the row past its last.
    void Index(const BiffRecord& r)
    {
        const int head = G.Biff8 ? 16 : 12;
        if (r.Size < head || (r.Size - head) % 4 != 0)
            Damaged(FPath, QStringLiteral("на листе «%1» запись указателя строк повреждена").arg(FSheet.Name));
        FIndexBlocks = (r.Size - head) / 4;
        FIndexRows = G.Biff8 ? RowsEnd(r.U32(4), r.U32(8)) : RowsEnd(uint32_t(r.U16(4)), uint32_t(r.U16(6)));
    }
    // Its length tells its layout: 32-bit rows in 14 bytes, 16-bit in 10; none says nothing.
    void Dimensions(const BiffRecord& r)
    {
        if (r.Size == 14)
            FDimensionRows = RowsEnd(r.U32(0), r.U32(4));
        else if (r.Size == 10)
            FDimensionRows = RowsEnd(uint32_t(r.U16(0)), uint32_t(r.U16(2)));
    }
    static uint32_t RowsEnd(uint32_t first, uint32_t pastLast) { return pastLast > first ? pastLast : 0; }
    // A ROW record may stand for a row of formatting alone. Its first and last columns hint
    // whether the row holds cells: equal, it holds none; a row of formatting alone given column A
    // alone (as one writer gives every row column A first) is taken as none either; and one
    // writer gives every row it keeps a height of the sheet's columns, cells or none.
    void Row(const BiffRecord& r)
    {
        const int row = r.U16(0), first = r.U16(2), pastLast = r.U16(4);
        FLastRow = std::max(FLastRow, row);
        if (pastLast > first && !(first == 0 && pastLast == 1))
            FRowsWithCells.push_back({row, FRecordNo});
    }
    void Held(int row)
    {
        FLastRow = std::max(FLastRow, row);
        FLastCellRow = std::max(FLastCellRow, row);
        FCellRows[size_t(row)] = true;
    }
    void DbCell(const BiffRecord& r)
    {
        if (r.Size < 4 || r.Size % 2 != 0)
            Damaged(FPath, QStringLiteral("на листе «%1» запись блока строк повреждена").arg(FSheet.Name));
        ++FDbCells;
    }
    // A sheet whose end comes before the rows its records give it (the blocks its index lists,
    // cells its ROW records say a row holds, the rows of its index or dimensions), or before its
    // own records (they go on after its end, where the next sheet or the stream's end should be),
    // is read in part.
    void CheckWhole(const QByteArray& stream, qsizetype after)
    {
        const QString early = QStringLiteral("лист «%1» кончается раньше своих строк: ").arg(FSheet.Name);
        if (FIndexBlocks > FDbCells)
            Damaged(FPath, early + QStringLiteral("прочитано блоков строк %1 из %2, указанных в его указателе строк")
                                       .arg(FDbCells).arg(FIndexBlocks));
        // Writers may pad the stream with zeros.
        qsizetype at = after;
        while (at < stream.size() && stream[at] == 0)
            ++at;
        if (at < stream.size() && SubstreamTypeAt(stream, at) < 0)
            Damaged(FPath, QStringLiteral("за концом листа «%1» (байт %2 потока книги) идут ещё записи, а не другой лист")
                               .arg(FSheet.Name).arg(after));
        // Without blocks (writers that keep no index or DBCELL) a sheet cut short is told by its
        // rows: ROW records saying rows hold cells that are not there, or an index or dimensions
        // giving rows past every row there is. Such a row tells only where its cells would be the
        // last thing the sheet holds: past every cell there is, and with nothing after its ROW
        // record but rows and cells (cells come row by row; a block's DBCELL or the records that
        // follow the cells show the writer went past them).
        std::vector<int> missing;
        for (const auto& [row, recordNo] : FRowsWithCells)
            if (!FCellRows[size_t(row)] && row > FLastCellRow && recordNo > FWentOn)
                missing.push_back(row + 1);
        if (!missing.empty()) {
            std::sort(missing.begin(), missing.end());
            Damaged(FPath, early + (missing.size() == 1 ? QStringLiteral("в строке %1 нет ячеек, указанных в её записи строки")
                                                            .arg(missing.front())
                                                      : QStringLiteral("в строках %1-%2 (всего %3) нет ячеек, указанных в "
                                                                       "их записях строк")
                                                            .arg(missing.front()).arg(missing.back()).arg(missing.size())));
        }
        // An empty sheet is given one row by some writers.
        const uint32_t rows = uint32_t(FLastRow + 1);
        const auto promised = [&](uint32_t count) { return count > rows && !(rows == 0 && count == 1); };
        if (promised(FIndexRows))
            Damaged(FPath, early + QStringLiteral("прочитано строк %1 из %2, указанных в его указателе строк").arg(rows).arg(FIndexRows));
        if (promised(FDimensionRows))
            Damaged(FPath, early + QStringLiteral("прочитано строк %1 из %2, указанных в его размерах").arg(rows).arg(FDimensionRows));
    }

    // A cell record too short to name its cell cannot be told by its row: the file is refused.
    bool Sized(const BiffRecord& r, int size)
    {
        if (r.Size < 4)
            Damaged(FPath, QStringLiteral("запись ячейки короче, чем нужно для её адреса"));
        CheckColumn(r.U16(2));
        if (r.Size >= size)
            return true;
        Refuse(r.U16(0), r.U16(2), QStringLiteral("запись ячейки повреждена (короче, чем нужно)"));
        return false;
    }
    void CheckColumn(int col)
    {
        if (col >= TSheetCellsBuilder::MaxCols)
            Damaged(FPath, QStringLiteral("ячейка за последним столбцом листа (столбец %1)").arg(col + 1));
    }
    // The cell stays in the used range and its row is refused, naming it (0-based as stored).
    void Refuse(int row, int col, const QString& what)
    {
        Cells.SetBlank(row + 1, col + 1);
        Cells.AddRowProblem(row + 1, QStringLiteral("в ячейке %1%2 %3").arg(QLatin1String(SheetColumnName(col + 1))).arg(row + 1).arg(what));
    }
    void Number(int row, int col, int xf, double v)
    {
        TDateTime d;
        if (G.IsDateXf(xf) && SerialToDateTime(v, G.Date1904, d))
            Cells.SetDate(row + 1, col + 1, d);
        else
            Cells.SetNumber(row + 1, col + 1, v);
    }
    void Text(int row, int col, const QString& text)
    {
        if (text.contains(QChar(0)))
            Refuse(row, col, QStringLiteral("текст содержит нулевой знак"));
        else
            Cells.SetText(row + 1, col + 1, text);
    }
    // A BIFF5 cell's text; its row is refused where the bytes are no text in the code page.
    void Biff5Cell(int row, int col, const uint8_t* bytes, int size)
    {
        QString text;
        if (Biff5Text(bytes, size, G.CodePage, text))
            Text(row, col, text);
        else
            Refuse(row, col, QStringLiteral("текст не в кодировке книги (UTF-16)"));
    }
    // The text of a LABEL or RSTRING record, from its byte 6 on.
    void Label(const BiffRecord& r, BiffRecords& records)
    {
        const int row = r.U16(0), col = r.U16(2);
        const QString cut = QStringLiteral("текст короче, чем в нём указано");
        if (G.Biff8) {
            QString text;
            ContinuedBytes in({r.Type, r.Data + 6, r.Size - 6}, nullptr);
            if (ReadBiff8Text(in, false, text))
                Text(row, col, text);
            else
                Refuse(row, col, cut);
            return;
        }
        // A text longer than its record goes on in CONTINUE records.
        const int count = r.U16(6);
        if (r.Size >= 8 + count)
            return Biff5Cell(row, col, r.Data + 8, count);
        const QByteArray bytes = Joined(WithContinues(r, 8, records));
        if (bytes.size() >= count)
            Biff5Cell(row, col, reinterpret_cast<const uint8_t*>(bytes.constData()), count);
        else
            Refuse(row, col, cut);
    }

    // How many cells a record of several holds, bytesEach a cell, from the column at its byte 2
    // to the one its last two bytes name; -1 when the two disagree (its row is refused).
    int CellRun(const BiffRecord& r, int bytesEach)
    {
        if (!Sized(r, 6))
            return -1;
        const int first = r.U16(2), count = (r.Size - 6) / bytesEach;
        if ((r.Size - 6) % bytesEach != 0 || r.U16(r.Size - 2) != first + count - 1) {
            Refuse(r.U16(0), first, QStringLiteral("запись ячеек повреждена (длина не сходится с числом ячеек)"));
            return -1;
        }
        CheckColumn(first + count - 1);
        return count;
    }

    void Cell(const BiffRecord& r, BiffRecords& records)
    {
        switch (r.Type) {
        case rec::Number:
            if (Sized(r, 14))
                Number(r.U16(0), r.U16(2), r.U16(4), r.F64(6));
            break;
        case rec::Rk:
            if (Sized(r, 10))
                Number(r.U16(0), r.U16(2), r.U16(4), RkValue(r.U32(6)));
            break;
        case rec::MulRk: {
            const int row = r.U16(0), first = r.U16(2);
            for (int i = 0, count = CellRun(r, 6); i < count; ++i)
                Number(row, first + i, r.U16(4 + 6 * i), RkValue(r.U32(6 + 6 * i)));
            break;
        }
        case rec::Blank:
            if (Sized(r, 6))
                Cells.SetBlank(r.U16(0) + 1, r.U16(2) + 1);
            break;
        case rec::MulBlank:
            if (const int count = CellRun(r, 2); count > 0) {
                Cells.SetBlank(r.U16(0) + 1, r.U16(2) + 1);
                Cells.SetBlank(r.U16(0) + 1, r.U16(2) + count);
            }
            break;
        case rec::LabelSst: {
            if (!Sized(r, 10))
                break;
            const uint32_t index = r.U32(6);
            if (index >= G.Sst.size())
                Refuse(r.U16(0), r.U16(2),
                       G.SstCut ? QStringLiteral("текст не прочитан: таблица строк книги оборвана")
                                : QStringLiteral("ссылка на несуществующую строку таблицы строк"));
            else if (G.Sst[index].HasNul)
                Refuse(r.U16(0), r.U16(2), QStringLiteral("текст содержит нулевой знак"));
            else
                Cells.SetStringRef(r.U16(0) + 1, r.U16(2) + 1, G.Sst[index].Ref);
            break;
        }
        case rec::Label:
        case rec::RString:
            if (Sized(r, 8))
                Label(r, records);
            break;
        case rec::BoolErr:
            if (!Sized(r, 8))
                break;
            if (r.U8(7))
                Cells.SetError(r.U16(0) + 1, r.U16(2) + 1, BiffErrorCode(r.U8(6)));
            else
                Cells.SetBoolean(r.U16(0) + 1, r.U16(2) + 1, r.U8(6) != 0);
            break;
        case rec::Formula:
            Formula(r);
            break;
        default:
            break;
        }
    }

    // A formula's result as it was last calculated, kept in the record: a number, or by the
    // kind in its first byte a text (in the STRING record that follows), a Boolean, an error or
    // the empty text.
    void Formula(const BiffRecord& r)
    {
        Sized(r, 4);
        const int row = r.U16(0), col = r.U16(2);
        if (r.Size < 22 || 22 + r.U16(20) > r.Size) {
            Refuse(row, col, QStringLiteral("запись формулы оборвана"));
            return;
        }
        if (r.U16(12) != 0xFFFF) {
            const double result = r.F64(6);
            Number(row, col, r.U16(4), result);
            if (result == 0)
                ZeroFormula(r, row, col);
            return;
        }
        switch (r.U8(6)) {
        case 0:
            FPendingRow = row;
            FPendingCol = col;
            break;
        case 1:
            Cells.SetBoolean(row + 1, col + 1, r.U8(8) != 0);
            break;
        case 2:
            Cells.SetError(row + 1, col + 1, BiffErrorCode(r.U8(8)));
            break;
        case 3:
            // What a calculated formula keeps for "", and what programs that calculate nothing
            // put in place of every result.
            Cells.SetText(row + 1, col + 1, QString());
            Cells.NoteFormulaResult(row + 1, col + 1, TFormulaResult::EmptyText);
            break;
        default:
            Refuse(row, col, QStringLiteral("у формулы неизвестный вид результата (%1)").arg(r.U8(6)));
            break;
        }
    }

    // A formula keeping 0, with its expression as far as it is known, for the cells to work it
    // out once the sheet is read. A cell of a shared formula gives the first cell of its range,
    // whose definition follows that cell's record.
    void ZeroFormula(const BiffRecord& r, int row, int col)
    {
        const uint8_t* tokens = r.Data + 22;
        const int size = r.U16(20);
        if (G.Biff8 && size == 5 && tokens[0] == 0x01) {
            Cells.NoteFormulaResult(row + 1, col + 1, TFormulaResult::KeptZero);
            FSharedZeros.push_back({row, col, tokens[1] | tokens[2] << 8, tokens[3] | tokens[4] << 8});
            return;
        }
        Cells.NoteZeroFormula(row + 1, col + 1, G.Biff8 ? FormulaFromBiff8(tokens, size, row + 1, col + 1) : TFormula());
    }
    void SharedFormula(const BiffRecord& r)
    {
        if (!G.Biff8 || r.Size < 10 || 10 + r.U16(8) > r.Size)
            return;
        FShared[{r.U16(0), r.U8(4)}] = {r.U16(2), r.U8(5), QByteArray(reinterpret_cast<const char*>(r.Data + 10), r.U16(8))};
    }
    void SharedZeroFormulas()
    {
        for (const TSharedZero& z : FSharedZeros) {
            const auto it = FShared.find({z.FirstRow, z.FirstCol});
            if (it == FShared.end() || z.Row < z.FirstRow || z.Row > it->second.LastRow || z.Col < z.FirstCol ||
                z.Col > it->second.LastCol)
                continue;
            const QByteArray& tokens = it->second.Tokens;
            Cells.NoteZeroFormula(z.Row + 1, z.Col + 1,
                                  FormulaFromBiff8(reinterpret_cast<const uint8_t*>(tokens.constData()), int(tokens.size()),
                                                   z.Row + 1, z.Col + 1));
        }
    }

    void FormulaText(const BiffRecord& r, BiffRecords& records)
    {
        // BIFF8: a count, a width byte, the characters; BIFF5: a count and bytes in the code page.
        const int head = G.Biff8 ? 3 : 2, count = r.U16(0);
        const bool wide = G.Biff8 && (r.U8(2) & 1);
        if (r.Size >= head && head + count * (wide ? 2 : 1) <= r.Size) {
            if (G.Biff8)
                Text(FPendingRow, FPendingCol, Chars(r.Data + head, count, wide));
            else
                Biff5Cell(FPendingRow, FPendingCol, r.Data + head, count);
            return;
        }
        // A text longer than its record goes on in CONTINUE records.
        const std::vector<Part> parts = WithContinues(r, head, records);
        const bool continued = r.Size >= head && parts.size() > 1;
        QString text;
        if (continued && G.Biff8 && LongBiff8Text(parts, count, wide, text))
            return Text(FPendingRow, FPendingCol, text);
        if (continued && !G.Biff8) {
            const QByteArray bytes = Joined(parts);
            if (bytes.size() == count)
                return Biff5Cell(FPendingRow, FPendingCol, reinterpret_cast<const uint8_t*>(bytes.constData()), count);
        }
        Refuse(FPendingRow, FPendingCol, parts.size() > 1 ? QStringLiteral("текст результата формулы не сходится с длиной его записей")
                                                          : QStringLiteral("текст результата формулы короче, чем в нём указано"));
    }

    // A formula whose text result should have come in the record after it.
    void NoFormulaText()
    {
        if (FPendingRow >= 0)
            Refuse(FPendingRow, FPendingCol, QStringLiteral("нет текста результата формулы"));
        FPendingRow = -1;
    }

    const QString& FPath;
    const BiffGlobals& G;
    const BoundSheet& FSheet;
    TSheetCellsBuilder& Cells;
    int FPendingRow = -1, FPendingCol = 0;   // a formula whose text result follows in a STRING record
    int FIndexBlocks = 0, FDbCells = 0;
    uint32_t FIndexRows = 0, FDimensionRows = 0;   // rows their records give the sheet, 0 where none
    int FLastRow = -1;                             // the last row of a cell or a ROW record, 0-based
    int FLastCellRow = -1;                         // the last row of a cell record
    int FRecordNo = 0;                             // records of the sheet read so far
    int FWentOn = 0;                               // the last record that is no row or cell
    std::vector<std::pair<int, int>> FRowsWithCells;   // rows whose ROW record says they hold cells, and its number
    // Shared formulas by the first cell of their range, and the cells of one keeping 0.
    struct TShared {
        int LastRow, LastCol;
        QByteArray Tokens;
    };
    std::map<std::pair<int, int>, TShared> FShared;
    struct TSharedZero {
        int Row, Col, FirstRow, FirstCol;
    };
    std::vector<TSharedZero> FSharedZeros;
    std::vector<bool> FCellRows = std::vector<bool>(65536);   // rows of a cell record
};

} // namespace

TSheetCells ReadXlsFirstSheet(const QString& path)
{
    CheckWorkbookFile(path);
    try {
        const QByteArray stream = ReadWorkbookStream(path);
        TSheetCellsBuilder cells;
        const BiffGlobals g = ReadGlobals(stream, path, cells);
        // The first sheet of cells in tab order, hidden or not: charts, macro sheets, modules and
        // dialogs are passed over.
        for (const BoundSheet& sheet : g.Sheets) {
            const int type = SubstreamTypeAt(stream, sheet.At);
            if (sheet.Kind != 0) {
                // A sheet of cells listed as another kind would be passed over for the next one.
                if (type == 0x0010)
                    Damaged(path, QStringLiteral("лист «%1» записан как лист с ячейками, а в списке листов книги он другого вида")
                                      .arg(sheet.Name));
                continue;
            }
            if (type < 0)
                Damaged(path, QStringLiteral("лист «%1» не найден в потоке книги").arg(sheet.Name));
            if (type != 0x0010)
                Damaged(path, QStringLiteral("лист «%1» в списке листов книги — лист с ячейками, а записан как лист другого вида")
                                  .arg(sheet.Name));
            if (IsDialogSheet(stream, sheet.At, path))
                continue;
            SheetReader(path, g, sheet, cells).Read(stream);
            return cells.Finish();
        }
        FailToRead(path, QStringLiteral("в книге нет ни одного листа с ячейками"));
    } catch (const EExcelError&) {
        throw;
    } catch (const Exception& e) {
        FailToRead(path, e.Message());
    }
}
