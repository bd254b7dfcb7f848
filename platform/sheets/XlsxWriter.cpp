/*
 * Streams worksheet rows as SpreadsheetML XML into one temporary file per sheet, then on Close
 * packs them with generated workbook, relationship, content-type, style and shared-string parts
 * into a zip archive at FPath. BeginSheet opens a sheet, WriteRow appends rows to FBuffer, which
 * is spilled to the sheet's temporary file once past 1 MiB, and EndSheet closes the sheet's XML;
 * WriteRow and Close begin a sheet themselves when none is open. Style indexes from StyleFor and
 * its two wrappers become the cellXfs list written at Close. When FShared is set, text cells from
 * all sheets share FStrings and FStringIndex. WritePackage is a separate path that zips in-memory
 * parts only.
 */
#include "XlsxWriter.h"
#include "SheetCells.h"

#include "platform/rtl/SysUtils.h"

#include <QFile>
#include <QTemporaryFile>
#include <zip.h>

namespace {

// Escapes text for XML element content and double-quoted attributes, and returns it as UTF-8.
QByteArray Escape(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        default:
            // Control characters other than newline, tab and carriage return are not allowed in
            // XML, so they are written in the SpreadsheetML _xHHHH_ form; for example, code 0x01
            // becomes "_x0001_".
            if (c.unicode() < 0x20 && c != u'\n' && c != u'\t' && c != u'\r')
                out += QStringLiteral("_x%1_").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out.toUtf8();
}

QByteArray Num(double v)
{
    // Seventeen significant digits let a double be read back exactly; for example, 0.1 is written
    // as "0.10000000000000001".
    return QByteArray::number(v, 'g', 17);
}

// The content types of the fixed parts; Close appends one Override per worksheet and then the
// closing Types tag.
const char* const kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "<Override PartName=\"/xl/sharedStrings.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";

const char* const kRootRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";

// Relationship type prefix; Close appends "worksheet", "styles" or "sharedStrings" to it.
const char* const kRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

} // namespace

TXlsxWriter::TXlsxWriter(const QString& path) : FPath(path) {}

TXlsxWriter::~TXlsxWriter() = default;

// Returns the cellXfs index for a number format, adding an entry the first time an id is seen; a
// linear search keeps each id once. Index 0 is the style that WriteRow leaves out of the cell XML.
int TXlsxWriter::StyleFor(int numFmtId)
{
    for (size_t i = 0; i < FXfFormats.size(); ++i)
        if (FXfFormats[i] == numFmtId)
            return int(i);
    FXfFormats.push_back(numFmtId);
    return int(FXfFormats.size() - 1);
}

int TXlsxWriter::BuiltinFormatStyle(int numFmtId)
{
    return StyleFor(numFmtId);
}

int TXlsxWriter::CustomFormatStyle(const QString& code)
{
    // A format code that is already registered reuses its id, so identical codes never produce two
    // numFmt entries.
    for (const auto& f : FCustomFormats)
        if (f.second == code)
            return StyleFor(f.first);
    // Ids below 164 are reserved for built-in formats in SpreadsheetML, so custom ids count up
    // from 164: the first code gets 164, the second 165.
    const int id = 164 + int(FCustomFormats.size());
    FCustomFormats.append({id, code});
    return StyleFor(id);
}

// Converts a day count to the serial the workbook expects. In 1904 mode the serial is lowered by
// 1462 days. Otherwise only values from 2 up to, but not including, 61 are lowered by one, because
// of the spreadsheet's fictitious 29 February 1900; 45 gives 44, while 61 stays 61.
double TXlsxWriter::DateSerial(TDateTime d) const
{
    if (FDate1904)
        return d - 1462;
    return d >= 2 && d < 61 ? d - 1 : d;
}

void TXlsxWriter::BeginSheet(const QString& name, bool hidden)
{
    // Only one sheet is open at a time, so an open sheet is finished before a new one starts.
    if (FInSheet)
        EndSheet();
    Sheet s;
    s.Name = name;
    s.Hidden = hidden;
    s.Data = std::make_unique<QTemporaryFile>();
    // Each sheet's XML goes to its own temporary file so large sheets are not kept in memory; the
    // file lives in FSheets until Close has written the archive.
    if (!s.Data->open())
        throw Exception(QStringLiteral("Не удаётся создать временный файл для листа %1").arg(name));
    FSheets.push_back(std::move(s));
    FInSheet = true;
    FBuffer = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    // FDimension is read only here and cleared by EndSheet, so a dimension set beforehand applies
    // only to the sheet begun next.
    if (!FDimension.isEmpty())
        FBuffer += "<dimension ref=\"" + Escape(FDimension) + "\"/>";
    FBuffer += "<sheetData>";
}

void TXlsxWriter::Flush()
{
    // With no sheet there is nowhere to write, and an empty buffer needs no write; either case
    // leaves FBuffer untouched.
    if (FSheets.empty() || FBuffer.isEmpty())
        return;
    if (FSheets.back().Data->write(FBuffer) != FBuffer.size())
        throw Exception(QStringLiteral("Не удаётся записать временный файл листа"));
    FBuffer.clear();
}

// Appends one row element to the open sheet's buffer. Rows and cells are written in the order
// given; nothing here sorts them or checks for duplicates.
void TXlsxWriter::WriteRow(int row, const std::vector<TXlsxCell>& cells)
{
    // A row written with no sheet open starts a sheet named from the next sheet number.
    if (!FInSheet)
        BeginSheet(QStringLiteral("Лист%1").arg(FSheets.size() + 1));
    const QByteArray rowNum = QByteArray::number(row);
    FBuffer += "<row r=\"" + rowNum + "\">";
    for (const TXlsxCell& c : cells) {
        // The cell reference is SheetColumnName's column name followed by the row number.
        FBuffer += "<c r=\"" + SheetColumnName(c.Col) + rowNum + "\"";
        if (c.Style != 0)
            FBuffer += " s=\"" + QByteArray::number(c.Style) + "\"";
        switch (c.CellKind) {
        case TXlsxCell::Number:
            FBuffer += "><v>" + Num(c.Num) + "</v></c>";
            break;
        case TXlsxCell::Text:
            // Shared mode stores each distinct text once: a new string gets the next index in
            // FStrings and is recorded in FStringIndex, and a repeated string reuses its index.
            if (FShared) {
                auto it = FStringIndex.constFind(c.Str);
                int idx;
                if (it == FStringIndex.cend()) {
                    idx = int(FStrings.size());
                    FStrings.append(c.Str);
                    FStringIndex.insert(c.Str, idx);
                } else {
                    idx = *it;
                }
                FBuffer += " t=\"s\"><v>" + QByteArray::number(idx) + "</v></c>";
            } else {
                // Without shared strings the text is written inline, with xml:space preserve so
                // leading and trailing spaces survive.
                FBuffer += " t=\"inlineStr\"><is><t xml:space=\"preserve\">" + Escape(c.Str) + "</t></is></c>";
            }
            break;
        case TXlsxCell::Boolean:
            // Any non-zero Num counts as true.
            FBuffer += " t=\"b\"><v>" + QByteArray(c.Num != 0 ? "1" : "0") + "</v></c>";
            break;
        case TXlsxCell::Blank:
            FBuffer += "/>";
            break;
        case TXlsxCell::Error:
            FBuffer += " t=\"e\"><v>" + Escape(c.Str) + "</v></c>";
            break;
        case TXlsxCell::FormulaNumber:
            // The value after the formula is the cached result that readers show until they
            // recalculate.
            FBuffer += "><f>" + Escape(c.Formula) + "</f><v>" + Num(c.Num) + "</v></c>";
            break;
        case TXlsxCell::FormulaText:
            FBuffer += " t=\"str\"><f>" + Escape(c.Formula) + "</f><v>" + Escape(c.Str) + "</v></c>";
            break;
        }
    }
    FBuffer += "</row>";
    // Keeps memory per sheet near 1 MiB by spilling the buffer once it grows past 1 << 20 bytes.
    if (FBuffer.size() > (1 << 20))
        Flush();
}

void TXlsxWriter::EndSheet()
{
    if (!FInSheet)
        return;
    // The closing tags must reach the temporary file before Close reads it, hence the Flush and
    // the file flush here.
    FBuffer += "</sheetData></worksheet>";
    Flush();
    FSheets.back().Data->flush();
    FInSheet = false;
    // Clearing FDimension here stops a dimension from carrying over to later sheets.
    FDimension.clear();
}

// Builds the package parts and writes the archive. It does nothing on a second call, and it always
// produces at least one worksheet.
void TXlsxWriter::Close()
{
    if (FClosed)
        return;
    if (FSheets.empty())
        BeginSheet(QStringLiteral("Лист1"));
    EndSheet();
    FClosed = true;

    // The parts list holds the byte arrays that zip_source_buffer points at without copying them,
    // which is why the list stays alive until zip_close.
    QList<QPair<QString, QByteArray>> parts;
    QByteArray types = kContentTypes;
    QByteArray book = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    if (FDate1904)
        book += "<workbookPr date1904=\"1\"/>";
    book += "<sheets>";
    QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // Sheet n gets sheetId n, relationship rIdn, the part worksheets/sheetn.xml and its own
    // content-type Override, all numbered from 1 in the order the sheets were begun.
    for (size_t i = 0; i < FSheets.size(); ++i) {
        const QByteArray n = QByteArray::number(qulonglong(i + 1));
        book += "<sheet name=\"" + Escape(FSheets[i].Name) + "\" sheetId=\"" + n + "\"";
        if (FSheets[i].Hidden)
            book += " state=\"hidden\"";
        book += " r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRelType + "worksheet\" Target=\"worksheets/sheet" + n
                + ".xml\"/>";
        types += "<Override PartName=\"/xl/worksheets/sheet" + n
                 + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    }
    book += "</sheets></workbook>";
    // Styles and shared strings take the two ids after the sheets; with three sheets they are rId4
    // and rId5.
    rels += "<Relationship Id=\"rId" + QByteArray::number(qulonglong(FSheets.size() + 1)) + "\" Type=\"" + kRelType
            + "styles\" Target=\"styles.xml\"/>";
    rels += "<Relationship Id=\"rId" + QByteArray::number(qulonglong(FSheets.size() + 2)) + "\" Type=\"" + kRelType
            + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    rels += "</Relationships>";
    types += "</Types>";

    QByteArray styles = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    if (!FCustomFormats.isEmpty()) {
        styles += "<numFmts count=\"" + QByteArray::number(FCustomFormats.size()) + "\">";
        for (const auto& f : FCustomFormats)
            styles += "<numFmt numFmtId=\"" + QByteArray::number(f.first) + "\" formatCode=\"" + Escape(f.second)
                      + "\"/>";
        styles += "</numFmts>";
    }
    styles += "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
              "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
              "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
              "<borders count=\"1\"><border/></borders>"
              "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
              "<cellXfs count=\"" + QByteArray::number(qulonglong(FXfFormats.size())) + "\">";
    // One xf is written per FXfFormats entry, in order, so each index returned by StyleFor names
    // the matching xf; only non-zero format ids mark applyNumberFormat.
    for (int id : FXfFormats)
        styles += "<xf numFmtId=\"" + QByteArray::number(id) + "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\""
                  + (id ? " applyNumberFormat=\"1\"" : "") + "/>";
    styles += "</cellXfs></styleSheet>";

    // count and uniqueCount are both the number of distinct strings held in FStrings.
    QByteArray sst = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\""
                     + QByteArray::number(FStrings.size()) + "\" uniqueCount=\"" + QByteArray::number(FStrings.size())
                     + "\">";
    for (const QString& s : FStrings)
        sst += "<si><t xml:space=\"preserve\">" + Escape(s) + "</t></si>";
    sst += "</sst>";
    // The strings are already serialised into sst, so the tables can be released before the
    // archive is written.
    FStrings.clear();
    FStringIndex.clear();

    parts.append({QStringLiteral("[Content_Types].xml"), types});
    parts.append({QStringLiteral("_rels/.rels"), kRootRels});
    parts.append({QStringLiteral("xl/workbook.xml"), book});
    parts.append({QStringLiteral("xl/_rels/workbook.xml.rels"), rels});
    parts.append({QStringLiteral("xl/styles.xml"), styles});
    parts.append({QStringLiteral("xl/sharedStrings.xml"), sst});
    // Sheets go in from their temporary files, not through memory.
    QList<QPair<QString, QByteArray>> sheetFiles;
    // Only the temporary file names are collected here; zip_source_file reads each file when
    // zip_close writes the archive.
    for (size_t i = 0; i < FSheets.size(); ++i)
        sheetFiles.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                           QFile::encodeName(FSheets[i].Data->fileName())});

    int err = 0;
    // Any existing file is removed first, and the archive is also opened with ZIP_TRUNCATE, so
    // nothing from an older file survives.
    QFile::remove(FPath);
    zip_t* zip = zip_open(QFile::encodeName(FPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!zip)
        throw Exception(QStringLiteral("Не удаётся создать файл %1").arg(FPath));
    // Every write failure discards the archive without writing it and throws with the libzip
    // reason, so no partial archive is committed.
    auto fail = [&](const QString& what) {
        const QString why = QString::fromUtf8(zip_strerror(zip));
        zip_discard(zip);
        throw Exception(QStringLiteral("Не удаётся записать %1 в %2: %3").arg(what, FPath, why));
    };
    for (const auto& p : parts) {
        zip_source_t* src = zip_source_buffer(zip, p.second.constData(), zip_uint64_t(p.second.size()), 0);
        if (!src || zip_file_add(zip, p.first.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            fail(p.first);
        }
    }
    for (const auto& p : sheetFiles) {
        zip_source_t* src = zip_source_file(zip, p.second.constData(), 0, -1);
        if (!src || zip_file_add(zip, p.first.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            fail(p.first);
        }
    }
    // The buffers above must live until the archive is written.
    if (zip_close(zip) < 0)
        fail(QStringLiteral("архив"));
    // The temporary sheet files are released only now, because zip_close reads them.
    FSheets.clear();
}

// Writes a zip made only of the given in-memory parts, each stored under its UTF-8 name. The
// caller's byte arrays must stay valid until this returns, and any failure discards the archive
// and throws.
void TXlsxWriter::WritePackage(const QString& path, const QList<QPair<QString, QByteArray>>& parts)
{
    int err = 0;
    QFile::remove(path);
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!zip)
        throw Exception(QStringLiteral("Не удаётся создать файл %1").arg(path));
    for (const auto& p : parts) {
        zip_source_t* src = zip_source_buffer(zip, p.second.constData(), zip_uint64_t(p.second.size()), 0);
        if (!src || zip_file_add(zip, p.first.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(zip);
            throw Exception(QStringLiteral("Не удаётся записать %1 в %2").arg(p.first, path));
        }
    }
    if (zip_close(zip) < 0) {
        const QString why = QString::fromUtf8(zip_strerror(zip));
        zip_discard(zip);
        throw Exception(QStringLiteral("Не удаётся записать %1: %2").arg(path, why));
    }
}
