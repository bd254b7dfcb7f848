// .xls (BIFF) through FreeXL, with the cells FreeXL leaves out taken from the workbook stream
// itself: the results a formula cell keeps (FreeXL reads no FORMULA record) and Boolean and
// error cells (which FreeXL gives as integers). FreeXL gives the sheet's declared dimensions;
// the used range is worked out from the cells that hold values, as the declared one may be larger.
// GLib's headers first: Qt's keyword macros would break them.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include "NumberFormats.h"
#include "Workbook.h"

#include <QFile>
#include <QtEndian>
#include <cstring>
#include <freexl.h>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

QString FreeXlError(int rc)
{
    switch (rc) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("файл не найден");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("недостаточно памяти");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
        return QStringLiteral("файл не является книгой Excel 97-2003");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("в файле нет книги Excel");
    case FREEXL_BIFF_OBFUSCATED:
        return QStringLiteral("книга защищена паролем");
    default:
        return QStringLiteral("файл повреждён (код FreeXL %1)").arg(rc);
    }
}

class XlsHandle {
public:
    explicit XlsHandle(const QString& path)
    {
        const int rc = freexl_open(QFile::encodeName(path).constData(), &FHandle);
        if (rc != FREEXL_OK) {
            if (FHandle)
                freexl_close(FHandle);
            FHandle = nullptr;
            FailToRead(path, FreeXlError(rc));
        }
    }
    ~XlsHandle()
    {
        if (FHandle)
            freexl_close(FHandle);
    }
    XlsHandle(const XlsHandle&) = delete;
    XlsHandle& operator=(const XlsHandle&) = delete;
    const void* Get() const { return FHandle; }

private:
    const void* FHandle = nullptr;
};


// GLib objects and errors, released on every way out.
struct GObjectUnref {
    void operator()(void* p) const { g_object_unref(p); }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

QString TakeGError(GError*& err)
{
    const QString text = err && err->message ? QString::fromUtf8(err->message) : QString();
    g_clear_error(&err);
    return text;
}

// The workbook stream of the compound file: "Workbook" (BIFF8), else "Book" (BIFF5); the
// container's names are compared without case. Empty when there is none.
QByteArray ReadWorkbookStream(const QString& path)
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
    GError* err = nullptr;
    GPtr<GsfInput> file(gsf_input_stdio_new(QFile::encodeName(path).constData(), &err));
    if (!file)
        FailToRead(path, QStringLiteral("файл не открывается: %1").arg(TakeGError(err)));
    const gsf_off_t fileSize = gsf_input_size(file.get());
    GPtr<GsfInfile> ole(gsf_infile_msole_new(file.get(), &err));
    if (!ole)
        FailToRead(path, QStringLiteral("файл повреждён: %1").arg(TakeGError(err)));
    GPtr<GsfInput> stream;
    for (const char* wanted : {"Workbook", "Book"}) {
        for (int i = 0, n = gsf_infile_num_children(ole.get()); i < n && !stream; ++i) {
            const char* name = gsf_infile_name_by_index(ole.get(), i);
            if (name && g_ascii_strcasecmp(name, wanted) == 0)
                stream.reset(gsf_infile_child_by_index(ole.get(), i));
        }
        if (stream)
            break;
    }
    // a storage of that name is no stream (the container's streams are infiles without children)
    if (!stream || (GSF_IS_INFILE(stream.get()) && gsf_infile_num_children(GSF_INFILE(stream.get())) >= 0))
        return QByteArray();
    // A stream longer than the file can only come from a damaged sector chain.
    const gsf_off_t size = gsf_input_size(stream.get());
    if (size < 0 || size > fileSize || size > gsf_off_t(std::numeric_limits<int>::max()))
        FailToRead(path, QStringLiteral("файл повреждён: поток книги длиннее самого файла"));
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    for (gsf_off_t at = 0; at < size;) {
        const size_t chunk = size_t(std::min<gsf_off_t>(size - at, 1 << 20));
        if (!gsf_input_read(stream.get(), chunk, reinterpret_cast<guint8*>(data.data() + at)))
            FailToRead(path, QStringLiteral("файл повреждён: поток книги не читается"));
        at += gsf_off_t(chunk);
    }
    return data;
}

enum : uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kCodePage = 0x0042,
    kBoundSheet = 0x0085,
    kXf = 0x00E0,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kArray = 0x0221,
    kTable = 0x0236,
    kFormat = 0x041E,
    kSharedFormula = 0x04BC,
    kBof = 0x0809,
};

struct BiffRecord {
    uint16_t Type = 0;
    const uint8_t* Data = nullptr;
    int Size = 0;
    int U8(int at) const { return at < Size ? Data[at] : 0; }
    int U16(int at) const { return at + 1 < Size ? Data[at] | Data[at + 1] << 8 : 0; }
    uint32_t U32(int at) const { return uint32_t(U16(at)) | uint32_t(U16(at + 2)) << 16; }
};

// The records of the workbook stream one after another; a record running past the stream's end
// means the file is damaged.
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
            FailToRead(FPath, QStringLiteral("файл повреждён: запись 0x%1 обрывается концом потока").arg(r.Type, 4, 16, QLatin1Char('0')));
        r.Data = p + 4;
        FAt += 4 + r.Size;
        return true;
    }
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

struct BiffGlobals {
    bool Biff8 = true;
    bool Date1904 = false;
    bool Encrypted = false;
    int CodePage = 1252;
    qsizetype FirstSheetAt = -1;
    std::vector<uint16_t> XfFormats;         // number format of each XF, in their order
    std::map<int, QString> FormatCodes;      // the workbook's own format codes by id
    std::vector<bool> DateXfs;

    bool IsDateXf(int xf) const { return xf >= 0 && size_t(xf) < DateXfs.size() && DateXfs[size_t(xf)]; }
};

// What the cells need from the globals substream: the date system, the code page, the XFs
// that show dates, and where the first sheet's substream starts. Not a BIFF5/BIFF8 stream:
// FirstSheetAt stays -1.
BiffGlobals ReadGlobals(const QByteArray& stream, const QString& path)
{
    BiffGlobals g;
    BiffRecords records(stream, 0, path);
    BiffRecord r;
    if (!records.Next(r) || r.Type != kBof || (r.U16(0) != 0x0600 && r.U16(0) != 0x0500))
        return g;
    g.Biff8 = r.U16(0) == 0x0600;
    qsizetype firstSheet = -1;
    while (records.Next(r) && r.Type != kEof) {
        switch (r.Type) {
        case kFilePass:
            g.Encrypted = true;
            return g;
        case kCodePage:
            g.CodePage = r.U16(0);
            break;
        case kDateMode:
            g.Date1904 = r.U16(0) == 1;
            break;
        case kXf:
            g.XfFormats.push_back(uint16_t(r.U16(2)));
            break;
        case kFormat:
            if (g.Biff8 && r.Size >= 5) {
                const int chars = r.U16(2);
                const bool wide = r.U8(4) & 1;
                const int have = std::min(chars, (r.Size - 5) / (wide ? 2 : 1));
                QString code;
                for (int i = 0; i < have; ++i)
                    code += QChar(wide ? char16_t(r.U16(5 + 2 * i)) : char16_t(r.U8(5 + i)));
                g.FormatCodes[r.U16(0)] = code;
            } else if (!g.Biff8 && r.Size >= 3) {
                g.FormatCodes[r.U16(0)] = CodePageText(r.Data + 3, std::min(r.U8(2), r.Size - 3), g.CodePage);
            }
            break;
        case kBoundSheet:
            if (firstSheet < 0 && r.Size >= 4)
                firstSheet = qsizetype(r.U32(0));
            break;
        default:
            break;
        }
    }
    for (const uint16_t f : g.XfFormats) {
        const auto code = g.FormatCodes.find(f);
        g.DateXfs.push_back(code != g.FormatCodes.end() ? IsDateFormatCode(code->second) : IsBuiltinDateFormat(f));
    }
    g.FirstSheetAt = firstSheet;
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

// The text of a STRING record, with the CONTINUE records that carry the rest of it.
QString ReadStringRecord(const BiffRecord& first, BiffRecords& records, const BiffGlobals& g)
{
    const int chars = first.U16(0);
    if (!g.Biff8)
        return CodePageText(first.Data + std::min(2, first.Size), std::min(chars, std::max(0, first.Size - 2)), g.CodePage);
    QString text;
    text.reserve(chars);
    BiffRecord r = first;
    int at = 2;
    bool wide = r.U8(at++) & 1;
    while (text.size() < chars) {
        if (at >= r.Size) {
            // each record that carries on the text starts with its own width flag
            if (records.PeekType() != kContinue || !records.Next(r) || r.Size < 1)
                break;
            at = 0;
            wide = r.U8(at++) & 1;
            continue;
        }
        if (wide) {
            if (at + 1 >= r.Size)
                break;
            text += QChar(char16_t(r.U16(at)));
            at += 2;
        } else {
            text += QChar(char16_t(r.U8(at++)));
        }
    }
    return text;
}

// Puts into cells what FreeXL leaves out of the first sheet: each formula cell's result as
// it was last calculated (number or date, text, Boolean, error) and the Boolean and error cells.
void ReadFormulaResults(const QString& path, TSheetCellsBuilder& cells)
{
    const QByteArray stream = ReadWorkbookStream(path);
    const BiffGlobals g = ReadGlobals(stream, path);
    if (g.Encrypted || g.FirstSheetAt < 0)
        return;
    BiffRecords records(stream, g.FirstSheetAt, path);
    BiffRecord r;
    if (!records.Next(r) || r.Type != kBof || r.U16(2) != 0x0010)
        return;
    // Charts drawn on the sheet bring substreams of their own, each between BOF and EOF.
    int depth = 1;
    int pendingRow = 0, pendingCol = 0;   // a formula whose text result follows in a STRING record
    while (depth > 0 && records.Next(r)) {
        if (r.Type == kBof) {
            ++depth;
            continue;
        }
        if (r.Type == kEof) {
            --depth;
            continue;
        }
        if (depth > 1)
            continue;
        if (r.Type == kString) {
            if (pendingRow > 0)
                cells.SetText(pendingRow, pendingCol, ReadStringRecord(r, records, g));
            pendingRow = 0;
            continue;
        }
        // The definitions a formula shares or heads come between it and its text.
        if (r.Type == kSharedFormula || r.Type == kArray || r.Type == kTable || r.Type == kContinue)
            continue;
        pendingRow = 0;
        if (r.Type == kFormula && r.Size >= 14) {
            const int row = r.U16(0) + 1, col = r.U16(2) + 1, xf = r.U16(4);
            if (r.U16(12) != 0xFFFF) {
                double v;
                std::memcpy(&v, r.Data + 6, sizeof v);
                v = qFromLittleEndian(v);
                TDateTime d;
                if (g.IsDateXf(xf) && SerialToDateTime(v, g.Date1904, d))
                    cells.SetDate(row, col, d);
                else
                    cells.SetNumber(row, col, v);
                continue;
            }
            switch (r.U8(6)) {
            case 0:   // text, in the STRING record that follows
                pendingRow = row;
                pendingCol = col;
                break;
            case 1:
                cells.SetBoolean(row, col, r.U8(8) != 0);
                break;
            case 2:
                cells.SetError(row, col, BiffErrorCode(r.U8(8)));
                break;
            case 3:
                cells.SetText(row, col, QString());
                break;
            default:
                break;
            }
        } else if (r.Type == kBoolErr && r.Size >= 8) {
            const int row = r.U16(0) + 1, col = r.U16(2) + 1;
            if (r.U8(7))
                cells.SetError(row, col, BiffErrorCode(r.U8(6)));
            else
                cells.SetBoolean(row, col, r.U8(6) != 0);
        }
    }
}

} // namespace

TSheetCells ReadXlsFirstSheet(const QString& path)
{
    CheckWorkbookFile(path);
    XlsHandle xls(path);
    unsigned int info = 0;
    if (freexl_get_info(xls.Get(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        FailToRead(path, FreeXlError(FREEXL_BIFF_OBFUSCATED));
    if (freexl_get_info(xls.Get(), FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0)
        FailToRead(path, QStringLiteral("в книге нет ни одного листа"));
    int rc = freexl_select_active_worksheet(xls.Get(), 0);
    if (rc != FREEXL_OK)
        FailToRead(path, FreeXlError(rc));
    unsigned int rows = 0;
    unsigned short cols = 0;
    rc = freexl_worksheet_dimensions(xls.Get(), &rows, &cols);
    if (rc != FREEXL_OK)
        FailToRead(path, FreeXlError(rc));

    TSheetCellsBuilder cells;
    try {
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                rc = freexl_get_cell_value(xls.Get(), r, c, &v);
                if (rc != FREEXL_OK)
                    FailToRead(path, FreeXlError(rc));
                const int row = int(r) + 1, col = int(c) + 1;
                TDateTime d;
                switch (v.type) {
                case FREEXL_CELL_INT:
                    cells.SetNumber(row, col, v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    cells.SetNumber(row, col, v.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cells.SetText(row, col, QString::fromUtf8(v.value.text_value));
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                    if (IsoTextToDateTime(QString::fromLatin1(v.value.text_value), d))
                        cells.SetDate(row, col, d);
                    else
                        cells.SetText(row, col, QString::fromUtf8(v.value.text_value));
                    break;
                case FREEXL_CELL_TIME: {
                    const QString t = QString::fromLatin1(v.value.text_value);
                    if (IsoTextToDateTime(QStringLiteral("1899-12-30T") + t, d))
                        cells.SetDate(row, col, d);
                    else
                        cells.SetText(row, col, t);
                    break;
                }
                default:
                    break;   // no value: not part of the used range
                }
            }
        }
        ReadFormulaResults(path, cells);
    } catch (const EExcelError&) {
        throw;
    } catch (const Exception& e) {
        FailToRead(path, e.Message());
    }
    return cells.Finish();
}
