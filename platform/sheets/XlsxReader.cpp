// .xlsx: the first worksheet streamed from the zip package block by block, never unpacked
// whole, so large sheets load in bounded memory. The sheet and its string table go through a
// small byte scanner; the small parts (workbook, relationships, styles) through QXmlStreamReader.
#include "NumberFormats.h"
#include "Workbook.h"

#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <zip.h>

int XlsxStretchBytes = 256 << 10;
int64_t XlsxMaxPartBytes = int64_t(2) << 30;

namespace {

// A part that inflates past the bound is not a workbook but a zip bomb: refused before it
// fills memory, whatever its header claims.
QString TooLargeText(const QString& part)
{
    return QStringLiteral("часть %1 распаковывается больше чем в %2 МБ — это не книга Excel")
        .arg(part)
        .arg(XlsxMaxPartBytes >> 20);
}

// What libzip says of a failure, in the user's language: its own texts are English.
QString ZipErrorText(int code)
{
    switch (code) {
    case ZIP_ER_NOZIP: return QStringLiteral("это не архив ZIP");
    case ZIP_ER_INCONS: case ZIP_ER_NOENT: return QStringLiteral("оглавление архива противоречиво");
    case ZIP_ER_CRC: return QStringLiteral("контрольная сумма не сходится");
    case ZIP_ER_ZLIB: case ZIP_ER_COMPRESSED_DATA: return QStringLiteral("сжатые данные повреждены");
    case ZIP_ER_EOF: return QStringLiteral("архив обрывается");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("способ сжатия не поддерживается");
    case ZIP_ER_ENCRNOTSUPP: case ZIP_ER_NOPASSWD: case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("архив зашифрован");
    case ZIP_ER_MEMORY: return QStringLiteral("не хватает памяти");
    case ZIP_ER_OPEN: case ZIP_ER_READ: case ZIP_ER_SEEK: return QStringLiteral("ошибка чтения файла");
    default: return QStringLiteral("ошибка архива %1").arg(code);
    }
}

QString ZipErrorText(zip_error_t* error) { return ZipErrorText(zip_error_code_zip(error)); }

// The XML reader's complaint, in the user's language.
QString XmlErrorText(const QXmlStreamReader& xml)
{
    switch (xml.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError: return QStringLiteral("разметка XML обрывается");
    case QXmlStreamReader::UnexpectedElementError: return QStringLiteral("неожиданный элемент XML");
    case QXmlStreamReader::CustomError: return xml.errorString();
    default: return QStringLiteral("разметка XML нарушена");
    }
}

class ZipArchive {
public:
    explicit ZipArchive(const QString& path) : FPath(path)
    {
        int err = 0;
        FZip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
        if (!FZip) {
            const QString why = ZipErrorText(err);
            FailToRead(path, QStringLiteral("файл повреждён или не является архивом книги (%1)").arg(why));
        }
    }
    ~ZipArchive() { zip_discard(FZip); }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    zip_t* Handle() const { return FZip; }
    const QString& Path() const { return FPath; }

    // Part names are compared without case, as the package format wants.
    bool Has(const QString& name) const
    {
        return zip_name_locate(FZip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }
    zip_file_t* OpenEntry(const QString& name) const
    {
        const zip_int64_t idx = zip_name_locate(FZip, name.toUtf8().constData(), ZIP_FL_NOCASE);
        if (idx < 0)
            FailToRead(FPath, QStringLiteral("в архиве нет части %1 — это не книга Excel").arg(name));
        zip_stat_t st;
        if (zip_stat_index(FZip, zip_uint64_t(idx), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)
            && st.size > zip_uint64_t(XlsxMaxPartBytes))
            FailToRead(FPath, TooLargeText(name));
        zip_file_t* f = zip_fopen_index(FZip, zip_uint64_t(idx), 0);
        if (!f)
            FailToRead(FPath, QStringLiteral("часть %1 не читается (%2)")
                            .arg(name, ZipErrorText(zip_get_error(FZip))));
        return f;
    }

private:
    QString FPath;
    zip_t* FZip = nullptr;
};

// One zip entry as a sequential device, so the XML reader pulls it in blocks.
class ZipEntryDevice : public QIODevice {
public:
    ZipEntryDevice(const ZipArchive& zip, const QString& name)
        : FName(name), FFile(zip.OpenEntry(name))
    {
        open(QIODevice::ReadOnly);
    }
    ~ZipEntryDevice() override
    {
        if (FFile)
            zip_fclose(FFile);
    }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return FEof && QIODevice::atEnd(); }
    const QString& Error() const { return FError; }
    const QString& Name() const { return FName; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (FEof)
            return -1;
        if (maxSize <= 0)
            return 0;
        const zip_int64_t n = zip_fread(FFile, data, zip_uint64_t(maxSize));
        if (n < 0) {
            // Not thrown from here: the XML reader sits between us and the caller.
            FError = ZipErrorText(zip_file_get_error(FFile));
            FEof = true;
            return -1;
        }
        if (n == 0) {
            FEof = true;
            return -1;
        }
        FTotal += n;
        if (FTotal > XlsxMaxPartBytes) {
            FError = TooLargeText(FName);
            FEof = true;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QString FName;
    zip_file_t* FFile;
    QString FError;
    bool FEof = false;
    int64_t FTotal = 0;
};

void CheckXml(const QXmlStreamReader& xml, const ZipArchive& zip, const QString& part)
{
    if (auto* dev = dynamic_cast<const ZipEntryDevice*>(xml.device()); dev && !dev->Error().isEmpty())
        FailToRead(zip.Path(), QStringLiteral("часть %1 повреждена (%2)").arg(part, dev->Error()));
    if (xml.hasError())
        FailToRead(zip.Path(), QStringLiteral("часть %1 повреждена: %2 (строка %3)")
                             .arg(part, XmlErrorText(xml)).arg(xml.lineNumber()));
}

// "xl/" + "worksheets/sheet1.xml", with "/abs" and ".." resolved.
QString ResolvePart(const QString& baseDir, const QString& target)
{
    QStringList parts;
    const QString joined = target.startsWith(u'/') ? target.mid(1) : baseDir + target;
    for (const QString& p : joined.split(u'/', Qt::SkipEmptyParts)) {
        if (p == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (p != u".") {
            parts.append(p);
        }
    }
    return parts.join(u'/');
}

QString DirOf(const QString& part)
{
    const int slash = part.lastIndexOf(u'/');
    return slash >= 0 ? part.left(slash + 1) : QString();
}

QString RelsOf(const QString& part)
{
    const int slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

struct Relationship {
    QString Type;     // the last segment of the type URI ("worksheet", "sharedStrings", ...)
    QString Target;   // resolved part name
};

QHash<QString, Relationship> ReadRels(const ZipArchive& zip, const QString& relsPart, const QString& baseDir)
{
    QHash<QString, Relationship> rels;
    if (!zip.Has(relsPart))
        return rels;
    ZipEntryDevice dev(zip, relsPart);
    QXmlStreamReader xml(&dev);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"Relationship")
            continue;
        const auto a = xml.attributes();
        if (a.value(QLatin1String("TargetMode")) == u"External")
            continue;
        const QString type = a.value(QLatin1String("Type")).toString();
        rels.insert(a.value(QLatin1String("Id")).toString(),
                    {type.mid(type.lastIndexOf(u'/') + 1), ResolvePart(baseDir, a.value(QLatin1String("Target")).toString())});
    }
    CheckXml(xml, zip, relsPart);
    return rels;
}

// Decodes the _xHHHH_ escapes the format uses for characters XML cannot hold.
QString Unescape(QString s)
{
    int at = s.indexOf(QLatin1String("_x"));
    if (at < 0)
        return s;
    QString out;
    out.reserve(s.size());
    int from = 0;
    while (at >= 0) {
        bool ok = false;
        const uint code = at + 7 <= s.size() && s[at + 6] == u'_' ? s.mid(at + 2, 4).toUInt(&ok, 16) : 0;
        if (ok) {
            out += QStringView(s).mid(from, at - from);
            out += QChar(char16_t(code));
            from = at + 7;
        } else {
            out += QStringView(s).mid(from, at + 2 - from);
            from = at + 2;
        }
        at = s.indexOf(QLatin1String("_x"), from);
    }
    out += QStringView(s).mid(from);
    return out;
}

// The text of a string item (<si> or <is>): plain <t>, or the <t> of every rich run;
// phonetic hints (<rPh>) are not part of the value.
QString ReadStringItem(QXmlStreamReader& xml)
{
    QString text;
    const QString end = xml.name().toString();
    int skipDepth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh" || xml.name() == u"phoneticPr")
                ++skipDepth;
            else if (xml.name() == u"t" && skipDepth == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh" || xml.name() == u"phoneticPr")
                --skipDepth;
            else if (xml.name() == end)
                break;
        }
    }
    return Unescape(text);
}

std::vector<TStringRef> ReadSharedStringsXml(const ZipArchive& zip, const QString& part, TSheetCellsBuilder& cells)
{
    std::vector<TStringRef> table;
    ZipEntryDevice dev(zip, part);
    QXmlStreamReader xml(&dev);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si")
            table.push_back(cells.AddString(ReadStringItem(xml)));
    }
    CheckXml(xml, zip, part);
    return table;
}

// For each cell style (index of <cellXfs>), whether its number format shows a date or time.
std::vector<bool> ReadDateStyles(const ZipArchive& zip, const QString& part)
{
    QHash<int, QString> customFormats;
    std::vector<int> xfFormats;
    ZipEntryDevice dev(zip, part);
    QXmlStreamReader xml(&dev);
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"numFmt") {
                const auto a = xml.attributes();
                customFormats.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
            } else if (xml.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == u"xf") {
                xfFormats.push_back(xml.attributes().value(QLatin1String("numFmtId")).toInt());
            }
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    CheckXml(xml, zip, part);
    std::vector<bool> isDate(xfFormats.size());
    for (size_t i = 0; i < xfFormats.size(); ++i) {
        const auto custom = customFormats.constFind(xfFormats[i]);
        isDate[i] = custom != customFormats.cend() ? IsDateFormatCode(*custom) : IsBuiltinDateFormat(xfFormats[i]);
    }
    return isDate;
}

// "BC12" -> column 55, row 12. False when it is no cell reference.
bool ParseCellRef(QStringView ref, int& row, int& col)
{
    int i = 0, c = 0, r = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        const char16_t ch = ref[i].toUpper().unicode();
        if (ch < u'A' || ch > u'Z' || c > TSheetCellsBuilder::MaxCols)
            return false;
        c = c * 26 + (ch - u'A' + 1);
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    for (; i < ref.size(); ++i) {
        if (!ref[i].isDigit() || r > TSheetCellsBuilder::MaxRows)
            return false;
        r = r * 10 + ref[i].digitValue();
    }
    row = r;
    col = c;
    return true;
}

struct WorkbookInfo {
    QString FirstSheetPart;
    QString SharedStringsPart;
    QString StylesPart;
    bool Date1904 = false;
    // The program that wrote the file asks for every formula to be calculated on opening: a 0
    // kept for one is what such programs put in place of results they never calculated.
    bool FullCalcOnLoad = false;
};

WorkbookInfo ReadWorkbook(const ZipArchive& zip)
{
    // The package's root relationships name the workbook part.
    QString workbookPart;
    for (const auto& rel : ReadRels(zip, QStringLiteral("_rels/.rels"), QString()))
        if (rel.Type == u"officeDocument")
            workbookPart = rel.Target;
    if (workbookPart.isEmpty())
        workbookPart = QStringLiteral("xl/workbook.xml");

    WorkbookInfo info;
    QList<std::pair<QString, QString>> sheets;   // (relationship id, name) in tab order
    {
        ZipEntryDevice dev(zip, workbookPart);
        QXmlStreamReader xml(&dev);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"workbookPr") {
                const auto v = xml.attributes().value(QLatin1String("date1904"));
                info.Date1904 = v == u"1" || v == u"true";
            } else if (xml.name() == u"calcPr") {
                const auto v = xml.attributes().value(QLatin1String("fullCalcOnLoad"));
                info.FullCalcOnLoad = v == u"1" || v == u"true";
            } else if (xml.name() == u"sheet") {
                QString id;
                for (const auto& a : xml.attributes())
                    if (a.name() == u"id")
                        id = a.value().toString();
                sheets.append({id, xml.attributes().value(QLatin1String("name")).toString()});
            }
        }
        CheckXml(xml, zip, workbookPart);
    }
    if (sheets.isEmpty())
        FailToRead(zip.Path(), QStringLiteral("в книге нет ни одного листа"));

    const auto rels = ReadRels(zip, RelsOf(workbookPart), DirOf(workbookPart));
    for (const auto& rel : rels) {
        if (rel.Type == u"sharedStrings")
            info.SharedStringsPart = rel.Target;
        else if (rel.Type == u"styles")
            info.StylesPart = rel.Target;
    }
    // The first sheet of cells in tab order, whatever its state (visible or hidden): chart
    // sheets, dialog sheets and macro sheets are passed over.
    for (const auto& [id, name] : sheets) {
        const auto sheet = rels.constFind(id);
        if (sheet == rels.cend() || !zip.Has(sheet->Target))
            FailToRead(zip.Path(), QStringLiteral("лист «%1» не найден в архиве").arg(name));
        if (sheet->Type == u"worksheet") {
            info.FirstSheetPart = sheet->Target;
            return info;
        }
    }
    FailToRead(zip.Path(), QStringLiteral("в книге нет ни одного листа с ячейками"));
}

struct SheetContext {
    const ZipArchive& Zip;
    const WorkbookInfo& Info;
    const std::vector<TStringRef>& Shared;
    const std::vector<bool>& DateStyles;
};

// A number is stored as a date where its style shows dates and it lies in the calendar.
inline void StoreNumber(TSheetCellsBuilder& cells, const SheetContext& ctx, int style, int row, int col, double num)
{
    TDateTime d;
    if (style > 0 && size_t(style) < ctx.DateStyles.size() && ctx.DateStyles[size_t(style)]
        && SerialToDateTime(num, ctx.Info.Date1904, d))
        cells.SetDate(row, col, d);
    else
        cells.SetNumber(row, col, num);
}

// The formula of a cell, as its <f> gives it: its text, and for a cell of a shared formula
// (t="shared") the formula's number; the first cell of a shared formula holds its text.
struct CellFormula {
    enum class Kind { Own, Shared, Other } Type = Kind::Own;   // Other: an array or a data table
    int Si = -1;
    QString Text;
    void Attribute(std::string_view name, std::string_view value)
    {
        if (name == "t")
            Type = value == "shared" ? Kind::Shared : value == "normal" ? Kind::Own : Kind::Other;
        else if (name == "si")
            Si = QByteArray(value.data(), qsizetype(value.size())).trimmed().toInt();
    }
};

// The formulas of a sheet's cells keeping 0, for the cells to work them out once the sheet is
// read: a cell of a shared formula takes the text of the formula's first cell, moved to it.
class ZeroFormulas {
public:
    // Every cell of a formula: the first cell of a shared one holds its text.
    void Formula(int row, int col, const CellFormula& f)
    {
        if (f.Type == CellFormula::Kind::Shared && !f.Text.isEmpty() && f.Si >= 0)
            FFirst[f.Si] = {row, col, f.Text};
    }
    // A cell whose formula keeps 0.
    void Zero(TSheetCellsBuilder& cells, int row, int col, const CellFormula& f)
    {
        if (f.Type == CellFormula::Kind::Other) {
            cells.NoteFormulaResult(row, col, TFormulaResult::KeptZero);
        } else if (f.Type == CellFormula::Kind::Shared && f.Text.isEmpty()) {
            cells.NoteFormulaResult(row, col, TFormulaResult::KeptZero);
            FSharedZeros.push_back({row, col, f.Si});
        } else {
            cells.NoteZeroFormula(row, col, FormulaFromText(f.Text));
        }
    }
    void Finish(TSheetCellsBuilder& cells)
    {
        for (const auto& [row, col, si] : FSharedZeros)
            if (const auto it = FFirst.find(si); it != FFirst.end())
                cells.NoteZeroFormula(row, col, FormulaFromText(it->second.Text, row - it->second.Row, col - it->second.Col));
    }

private:
    struct First {
        int Row, Col;
        QString Text;
    };
    std::map<int, First> FFirst;
    struct SharedZero {
        int Row, Col, Si;
    };
    std::vector<SharedZero> FSharedZeros;
};

// The rows and cells of a worksheet by the general XML reader, for sheets the scanner leaves
// to it (another encoding than UTF-8, a DTD subset).
void ParseSheetXml(QXmlStreamReader& xml, const SheetContext& ctx, TSheetCellsBuilder& cells)
{
    const QString& part = ctx.Info.FirstSheetPart;
    const std::vector<TStringRef>& shared = ctx.Shared;
    int row = 0, col = 0;
    auto bad = [&](const QString& what) {
        FailToRead(ctx.Zip.Path(), QStringLiteral("часть %1, строка XML %2: %3").arg(part).arg(xml.lineNumber()).arg(what));
    };
    const QLatin1String attrR("r"), attrT("t"), attrS("s");
    QString value;   // reused: the hot loop allocates as little as it can
    ZeroFormulas zeros;

    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        if (name == u"row") {
            const auto r = xml.attributes().value(attrR);
            bool ok = true;
            row = r.isEmpty() ? row + 1 : r.toInt(&ok);
            if (!ok || row < 1)
                bad(QStringLiteral("неверный номер строки"));
            col = 0;
            continue;
        }
        if (name != u"c")
            continue;

        // Attributes of interest: r (reference), t (type), s (style).
        QStringView ref, type;
        int style = 0;
        const QXmlStreamAttributes attrs = xml.attributes();
        for (const QXmlStreamAttribute& at : attrs) {
            const QStringView n = at.name();
            if (n == attrR)
                ref = at.value();
            else if (n == attrT)
                type = at.value();
            else if (n == attrS)
                style = at.value().toInt();
        }
        if (ref.isEmpty()) {
            ++col;
            if (row == 0)
                row = 1;
        } else if (!ParseCellRef(ref, row, col)) {
            bad(QStringLiteral("неверная ссылка на ячейку \"%1\"").arg(ref));
        }

        // Children: <v> (value or cached formula result), <is> (inline string), <f>.
        bool hasValue = false, hasInline = false, hasFormula = false;
        CellFormula formula;
        QString inlineText;
        value.clear();
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (xml.name() == u"v") {
                    hasValue = true;
                    // Text comes in one piece unless entities or CDATA split it.
                    while (xml.readNext() == QXmlStreamReader::Characters || xml.tokenType() == QXmlStreamReader::EntityReference)
                        value += xml.text();
                } else if (xml.name() == u"is") {
                    inlineText = ReadStringItem(xml);
                    hasInline = true;
                } else if (xml.name() == u"f") {
                    hasFormula = true;
                    for (const QXmlStreamAttribute& at : xml.attributes())
                        if (at.namespaceUri().isEmpty())
                            formula.Attribute(at.name().toUtf8().toStdString(), at.value().toUtf8().toStdString());
                    formula.Text = xml.readElementText(QXmlStreamReader::SkipChildElements);
                } else {
                    xml.skipCurrentElement();
                }
            } else if (token == QXmlStreamReader::EndElement) {
                break;   // </c>
            }
        }
        if (xml.hasError())
            break;

        if (hasFormula)
            zeros.Formula(row, col, formula);
        if (hasInline) {
            cells.SetText(row, col, inlineText);
            continue;
        }
        const QStringView v = QStringView(value).trimmed();
        if (!hasValue || (v.isEmpty() && type != u"str" && type != u"inlineStr")) {
            cells.SetBlank(row, col);   // styled but empty: still part of the used range
            if (hasFormula)
                cells.NoteFormulaResult(row, col, TFormulaResult::Missing);
            continue;
        }
        if (type == u"s") {
            bool ok = false;
            const uint idx = v.toUInt(&ok);
            if (!ok || idx >= shared.size())
                bad(QStringLiteral("ссылка на несуществующую общую строку %1").arg(value));
            cells.SetStringRef(row, col, shared[idx]);
        } else if (type == u"str" || type == u"inlineStr") {
            cells.SetText(row, col, Unescape(value));
            if (hasFormula && value.isEmpty())
                cells.NoteFormulaResult(row, col, TFormulaResult::EmptyText);
        } else if (type == u"b") {
            cells.SetBoolean(row, col, v == u"1" || v == u"true");
        } else if (type == u"e") {
            cells.SetError(row, col, SheetErrorCode(v.toString()));
        } else if (type == u"d") {
            TDateTime d;
            if (!IsoTextToDateTime(v.toString(), d))
                bad(QStringLiteral("неверная дата \"%1\"").arg(value));
            cells.SetDate(row, col, d);
        } else {
            bool ok = false;
            const double num = v.toDouble(&ok);
            if (!ok)
                bad(QStringLiteral("неверное число \"%1\"").arg(value));
            StoreNumber(cells, ctx, style, row, col, num);
            if (hasFormula && num == 0 && ctx.Info.FullCalcOnLoad)
                cells.NoteFormulaResult(row, col, TFormulaResult::Missing);
            else if (hasFormula && num == 0)
                zeros.Zero(cells, row, col, formula);
        }
    }
    CheckXml(xml, ctx.Zip, part);
    zeros.Finish(cells);
}

void ReadWorksheetXml(const SheetContext& ctx, TSheetCellsBuilder& cells)
{
    ZipEntryDevice dev(ctx.Zip, ctx.Info.FirstSheetPart);
    QXmlStreamReader xml(&dev);
    ParseSheetXml(xml, ctx, cells);
}

// Character classes of the scanner's inner loops, one table look-up instead of a chain of tests.
constexpr uint8_t kSpace = 1, kTagEnd = 2, kEquals = 4, kLetter = 8, kValueStop = 16, kTextStop = 32, kNumber = 64;
constexpr std::array<uint8_t, 256> kCharClass = [] {
    std::array<uint8_t, 256> t{};
    for (char c : {' ', '\n', '\r', '\t'})
        t[uchar(c)] |= kSpace;
    for (char c : {'>', '/'})
        t[uchar(c)] |= kTagEnd;
    t[uchar('=')] |= kEquals;
    for (int c = 'a'; c <= 'z'; ++c)
        t[size_t(c)] = t[size_t(c - 'a' + 'A')] = kLetter;
    // Where a plain attribute value or a plain cell value stops (0: the block's end).
    for (char c : {'"', '\'', '<', '&', '\0'})
        t[uchar(c)] |= kValueStop;
    for (char c : {'<', '&', '\n', '\0'})
        t[uchar(c)] |= kTextStop;
    // What a number's text is made of.
    for (char c : {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '.', '+', '-', 'e', 'E'})
        t[uchar(c)] |= kNumber;
    return t;
}();
inline uint8_t CharClass(char c) { return kCharClass[uchar(c)]; }

// The first c in [b, e) or null. Cell texts and attribute values are mostly a few bytes, shorter
// than it takes to call memchr; longer runs still go to it.
inline const char* FindByte(const char* b, const char* e, char c)
{
    for (const char* stop = e - b > 32 ? b + 32 : e; b < stop; ++b)
        if (*b == c)
            return b;
    return b < e ? static_cast<const char*>(memchr(b, c, size_t(e - b))) : nullptr;
}

// Whether the text at q begins with lit. Safe up to a block's end, where a 0 differs from it.
inline bool Follows(const char* q, const char* lit)
{
    for (; *lit; ++q, ++lit)
        if (*q != *lit)
            return false;
    return true;
}

// The bytes the scanner's block may be read past its end, its 0 included: a comparison of a
// few bytes at once may start anywhere up to the 0.
constexpr size_t kPad = 16;

// Whether the text at q begins with lit, compared in one go. q is at most the block's end:
// lit holds no 0, so a comparison reaching past the end differs there.
template <size_t N>
inline bool At(const char* q, const char (&lit)[N])
{
    static_assert(N - 1 <= kPad);
    return memcmp(q, lit, N - 1) == 0;
}

// The decimal digits at p, eight looked at in one go: how many there are (8: eight or more)
// and, below eight, their value. The bytes after a block's 0 may be read (see At): the 0 stops
// the digits.
inline int Digits8(const char* p, uint32_t& value)
{
    static_assert(std::endian::native == std::endian::little);
    uint64_t w;
    memcpy(&w, p, sizeof w);
    // A byte is a digit when it is at least '0' and, less '0', below 10. A byte below '0'
    // borrows from the bytes after it, never from those before, which are digits.
    const uint64_t x = w - 0x3030303030303030u;
    const uint64_t stop = (x | (x + 0x7676767676767676u)) & 0x8080808080808080u;
    const int n = stop ? std::countr_zero(stop) / 8 : 8;
    if (n == 0) {
        value = 0;
        return 0;
    }
    // The digits moved to the top, first digit lowest, then put together in pairs, fours, eights.
    uint64_t v = x << (8 * (8 - n));
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFu;
    v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFu;
    value = uint32_t(v);
    return n;
}

// Names compared byte by byte: they are a letter or two, where a call to memcmp costs more.
inline bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Signals a sheet in an encoding other than UTF-8 (or with a DTD subset): read by the general
// XML reader instead of the byte scanner.
struct NeedsGeneralReader {};

// A small XML scanner over the UTF-8 bytes of one zip entry, read in blocks; made for the
// sheet's rows and cells, where a general reader spends most of the load time. It checks
// what makes a document well formed for our purposes (tags nest and match, quoted attributes,
// known entities) and hands start tags, end tags and the text the handler asks for.
class XmlScanner {
public:
    struct Attr {
        std::string_view Name;    // qualified
        std::string_view Value;   // raw: entities not decoded
    };

    XmlScanner(const ZipArchive& zip, const QString& part)
        : FZip(zip), FPart(part), FFile(zip.OpenEntry(part)), FBlock(size_t(std::max(1024, XlsxStretchBytes)))
    {
        // A large part is inflated on a thread of its own while this one scans the block before.
        zip_stat_t st;
        if (zip_stat(zip.Handle(), part.toUtf8().constData(), ZIP_FL_NOCASE, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            FPartSize = int64_t(std::min<zip_uint64_t>(st.size, zip_uint64_t(XlsxMaxPartBytes)));
        if (FPartSize >= int64_t(4 * FBlock))
            FInflater = std::thread([this] { Inflate(); });
    }
    ~XmlScanner()
    {
        if (FInflater.joinable()) {
            {
                std::lock_guard lock(FMutex);
                FStop = true;
            }
            FChanged.notify_all();
            FInflater.join();
        }
        zip_fclose(FFile);
    }
    XmlScanner(const XmlScanner&) = delete;
    XmlScanner& operator=(const XmlScanner&) = delete;

    // The part's size as its header gives it (0 unknown), and how much of it is scanned.
    int64_t PartSize() const { return FPartSize; }
    // Memory the handler is going to write: the inflating thread has the system fault it in
    // while it would otherwise wait for the scanner, instead of the scanner stopping at each
    // new page while the system clears it. Only advice: nothing is written there.
    void PrefaultAhead(char* begin, size_t bytes)
    {
        if (!FInflater.joinable())
            return;
        {
            std::lock_guard lock(FMutex);
            FPrefault = begin;
            FPrefaultEnd = begin + bytes;
        }
        FChanged.notify_all();
    }

    // at: a position in the block where the handler has read to, or null for where the scanner is.
    int64_t Scanned(const char* at = nullptr) const { return FInflated - (FEnd - (at ? at : FPos)); }

    int Line() const { return int(FLinesBefore + CountLines(FBase, FPos) + 1); }
    [[noreturn]] void Error(const QString& what) const
    {
        FailToRead(FZip.Path(), QStringLiteral("часть %1 повреждена: %2 (строка %3)").arg(FPart, what).arg(Line()));
    }

    static std::string_view Local(std::string_view name)
    {
        for (size_t i = name.size(); i > 0; --i)
            if (name[i - 1] == ':')
                return name.substr(i);
        return name;
    }

    // Decodes the five named entities and character references of [b, e) onto out (UTF-8).
    void Decode(const char* b, const char* e, std::string& out) const
    {
        while (b < e) {
            const char* amp = FindByte(b, e, '&');
            if (!amp) {
                out.append(b, size_t(e - b));
                return;
            }
            out.append(b, size_t(amp - b));
            const char* semi = static_cast<const char*>(memchr(amp, ';', size_t(e - amp)));
            if (!semi)
                Error(QStringLiteral("ссылка на символ без «;»"));
            const std::string_view ent(amp + 1, size_t(semi - amp - 1));
            if (ent == "amp") out += '&';
            else if (ent == "lt") out += '<';
            else if (ent == "gt") out += '>';
            else if (ent == "quot") out += '"';
            else if (ent == "apos") out += '\'';
            else if (ent.size() > 1 && ent[0] == '#') {
                const bool hex = ent[1] == 'x';
                uint32_t code = 0;
                const char* d = ent.data() + (hex ? 2 : 1);
                const char* de = ent.data() + ent.size();
                auto [ptr, ec] = std::from_chars(d, de, code, hex ? 16 : 10);
                if (d == de || ec != std::errc() || ptr != de || code == 0 || code > 0x10FFFF
                    || (code >= 0xD800 && code < 0xE000))
                    Error(QStringLiteral("неверная ссылка на символ &%1;").arg(QString::fromUtf8(ent.data(), qsizetype(ent.size()))));
                AppendUtf8(out, code);
            } else {
                Error(QStringLiteral("неизвестная сущность &%1;").arg(QString::fromUtf8(ent.data(), qsizetype(ent.size()))));
            }
            b = semi + 1;
        }
    }

    // Handler: void Start(std::string_view local, const std::vector<Attr>&); void End(std::string_view local);
    // std::string* Capture() — where text goes now, or null to skip it;
    // const char* Whole(const char* at, const char* end, std::string_view open) — for an element
    // starting at `at` and ending within the block, of a shape simple enough to read straight
    // (perhaps with more such after it, and the end of the open element, named `open`, and the
    // start of another of the same name between them): reads it as the calls above would and
    // returns where it ends; null leaves it to them. *end is 0, so a loop that stops at 0 stops
    // at the block's end too; the kPad - 1 bytes after it may be read as well (see At), never
    // relied on.
    template <class H>
    void Run(H& h)
    {
        Fill();
        if (FEnd - FPos >= 2 && ((uchar(FPos[0]) == 0xFF && uchar(FPos[1]) == 0xFE) || (uchar(FPos[0]) == 0xFE && uchar(FPos[1]) == 0xFF)))
            throw NeedsGeneralReader{};
        if (FEnd - FPos >= 3 && uchar(FPos[0]) == 0xEF && uchar(FPos[1]) == 0xBB && uchar(FPos[2]) == 0xBF)
            FPos += 3;
        size_t depth = 0;
        bool seenRoot = false;
        for (;;) {
            if (FPos == FEnd && !Fill())
                break;
            if (*FPos != '<') {
                const char* lt = FindByte(FPos, FEnd, '<');
                const char* stop = lt ? lt : FEnd;
                if (!lt && !FEof) {
                    // The block may end inside an entity: leave it for the next block.
                    for (const char* q = stop; q > FPos && stop - q < 16; --q)
                        if (q[-1] == ';' || q[-1] == '>')
                            break;
                        else if (q[-1] == '&') {
                            stop = q - 1;
                            break;
                        }
                    if (stop == FPos) {
                        More();
                        continue;
                    }
                }
                if (depth == 0) {
                    for (const char* q = FPos; q < stop; ++q)
                        if (!IsSpace(*q))
                            Error(QStringLiteral("текст вне корневого элемента"));
                } else if (std::string* out = h.Capture()) {
                    Decode(FPos, stop, *out);
                } else if (FindByte(FPos, stop, '&')) {
                    FScratch.clear();
                    Decode(FPos, stop, FScratch);   // checked even when not kept
                }
                FPos = stop;
                continue;
            }
            if (FEnd - FPos < 2) {
                More();
                continue;
            }
            const char c1 = FPos[1];
            if (c1 == '?') {
                const char* e = Find("?>", 2);
                if (FEnd - FPos >= 5 && std::string_view(FPos, 5) == "<?xml") {
                    const std::string_view decl(FPos, size_t(e - FPos));
                    const size_t enc = decl.find("encoding");
                    if (enc != std::string_view::npos) {
                        QByteArray v = QByteArray(decl.data() + enc, qsizetype(decl.size() - enc)).toLower();
                        if (!v.contains("utf-8") && !v.contains("utf8"))
                            throw NeedsGeneralReader{};
                    }
                }
                FPos = e + 2;
            } else if (c1 == '!') {
                if (Starts("<!--")) {
                    FPos = Find("-->", 4) + 3;
                } else if (Starts("<![CDATA[")) {
                    if (depth == 0)
                        Error(QStringLiteral("CDATA вне корневого элемента"));
                    // Handed on block by block, like other text: a section may be gigabytes long.
                    FPos += 9;
                    for (;;) {
                        const std::string_view have(FPos, size_t(FEnd - FPos));
                        const size_t at = have.find("]]>");
                        const size_t take = at != std::string_view::npos ? at : have.size() - std::min<size_t>(have.size(), 2);
                        if (std::string* out = h.Capture())
                            out->append(FPos, take);
                        FPos += take;
                        if (at != std::string_view::npos) {
                            FPos += 3;
                            break;
                        }
                        More();
                    }
                } else {
                    const char* e = Find(">", 2);
                    if (memchr(FPos, '[', size_t(e - FPos)))
                        throw NeedsGeneralReader{};   // an internal DTD subset
                    FPos = e + 1;
                }
            } else if (c1 == '/') {
                // Mostly "</name>" whole in the block; otherwise found the long way.
                const char* n = FPos + 2;
                const char* e = n;
                while (e < FEnd && *e != '>' && !IsSpace(*e))
                    ++e;
                const char* ne = e;
                if (e == FEnd || *e != '>') {
                    e = Find(">", 2);
                    n = FPos + 2;
                    ne = n;
                    while (ne < e && !IsSpace(*ne))
                        ++ne;
                    for (const char* q = ne; q < e; ++q)
                        if (!IsSpace(*q))
                            Error(QStringLiteral("лишнее в закрывающем теге"));
                }
                const std::string_view name(n, size_t(ne - n));
                if (depth == 0)
                    Error(QStringLiteral("закрывающий тег </%1> без открывающего").arg(QString::fromUtf8(n, ne - n)));
                if (!SameName(FStack[depth - 1], name))
                    Error(QStringLiteral("ожидался </%1>, а не </%2>")
                              .arg(QString::fromStdString(FStack[depth - 1]), QString::fromUtf8(n, ne - n)));
                --depth;
                h.End(Local(name));
                FPos = e + 1;
            } else {
                // A whole element the handler takes in one go, markup and all, or null.
                if (depth > 0)
                    if (const char* after = h.Whole(FPos, FEnd, FStack[depth - 1])) {
                        FPos = after;
                        continue;
                    }
                const char* e = ParseStartTag();
                if (!e) {
                    More();
                    continue;
                }
                if (depth == 0 && seenRoot)
                    Error(QStringLiteral("второй корневой элемент"));
                seenRoot = true;
                const bool empty = e[-1] == '/';
                const std::string_view name = FName;
                h.Start(Local(name), FAttrs);
                if (empty) {
                    h.End(Local(name));
                } else {
                    if (FStack.size() <= depth)
                        FStack.resize(depth + 1);
                    // A level mostly holds the same element again and again: no copy then.
                    if (!SameName(FStack[depth], name))
                        FStack[depth].assign(name);
                    ++depth;
                }
                FPos = e + 1;
            }
        }
        if (depth > 0)
            Error(QStringLiteral("документ оборван: не закрыт <%1>").arg(QString::fromStdString(FStack[depth - 1])));
        if (!seenRoot)
            Error(QStringLiteral("документ пуст"));
    }

private:
    static bool IsSpace(char c) { return CharClass(c) & kSpace; }

    // Sheets are mostly one line: counting by memchr hops costs next to nothing there.
    static qint64 CountLines(const char* b, const char* e)
    {
        qint64 n = 0;
        while (b < e && (b = static_cast<const char*>(memchr(b, '\n', size_t(e - b))))) {
            ++n;
            ++b;
        }
        return n;
    }

    static void AppendUtf8(std::string& out, uint32_t c)
    {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }

    bool Starts(std::string_view s)
    {
        while (size_t(FEnd - FPos) < s.size())
            More();
        return std::string_view(FPos, s.size()) == s;
    }

    // The position of pat at or after FPos + from, reading more blocks as needed.
    const char* Find(std::string_view pat, size_t from)
    {
        for (;;) {
            const std::string_view have(FPos, size_t(FEnd - FPos));
            const size_t at = have.find(pat, from);
            if (at != std::string_view::npos)
                return FPos + at;
            More();
        }
    }

    // The start tag at FPos into FName and FAttrs; the position of its '>', or null when the
    // block ends inside it.
    const char* ParseStartTag()
    {
        const char* q = FPos + 1;
        const char* n = q;
        while (q < FEnd && !(CharClass(*q) & (kSpace | kTagEnd)))
            ++q;
        if (q == FEnd)
            return nullptr;
        if (q == n || *n == '<' || *n == '=')
            Error(QStringLiteral("неверное имя элемента"));
        FName = std::string_view(n, size_t(q - n));
        FAttrs.clear();
        for (;;) {
            while (q < FEnd && IsSpace(*q))
                ++q;
            if (q == FEnd)
                return nullptr;
            if (*q == '>')
                return q;
            if (*q == '/') {
                if (q + 1 == FEnd)
                    return nullptr;
                if (q[1] != '>')
                    Error(QStringLiteral("ожидался конец тега <%1>").arg(QString::fromUtf8(n, FName.size())));
                return q + 1;
            }
            const char* an = q;
            while (q < FEnd && !(CharClass(*q) & (kSpace | kTagEnd | kEquals)))
                ++q;
            const char* ane = q;
            while (q < FEnd && IsSpace(*q))
                ++q;
            if (q == FEnd)
                return nullptr;
            if (*q != '=' || ane == an)
                Error(QStringLiteral("неверный атрибут в теге <%1>").arg(QString::fromUtf8(n, FName.size())));
            ++q;
            while (q < FEnd && IsSpace(*q))
                ++q;
            if (q == FEnd)
                return nullptr;
            if (*q != '"' && *q != '\'')
                Error(QStringLiteral("значение атрибута без кавычек в теге <%1>").arg(QString::fromUtf8(n, FName.size())));
            const char* v = q + 1;
            const char* ve = FindByte(v, FEnd, *q);
            if (!ve)
                return nullptr;
            if (FindByte(v, ve, '<'))
                Error(QStringLiteral("знак < в значении атрибута"));
            FAttrs.push_back({std::string_view(an, size_t(ane - an)), std::string_view(v, size_t(ve - v))});
            q = ve + 1;
        }
    }

    // A block of the inflating thread: kHead bytes of room, then Length inflated ones, in
    // kHead + FBlock + kPad bytes.
    struct Block {
        std::unique_ptr<char[]> Bytes;
        size_t Length = 0;
    };

    void More()
    {
        if (!Fill())
            Error(QStringLiteral("документ оборван"));
    }

    // Keeps the unread bytes and reads the next block after them; false at the entry's end.
    bool Fill()
    {
        if (FEof)
            return false;
        const size_t keep = size_t(FEnd - FPos);
        if (FPos)
            FLinesBefore += CountLines(FBase, FPos);
        if (FInflater.joinable())
            return FillFromInflater(keep);
        if (FPos)
            memmove(FBuf.data(), FPos, keep);
        // Room for the 0 that follows the data and the bytes At may read past it.
        if (FBuf.size() < keep + FBlock + kPad)
            FBuf.resize(keep + FBlock + kPad);
        const zip_int64_t n = zip_fread(FFile, FBuf.data() + keep, FBlock);
        if (n < 0)
            FReadError = ZipErrorText(zip_file_get_error(FFile));
        return Filled(FBuf.data(), keep, n);
    }

    // The next block of the inflating thread, scanned where it was inflated: the few unread
    // bytes go into the room before its data. Longer unread bytes (a tag or a text running
    // over many blocks) and the block are put together in FBuf instead.
    bool FillFromInflater(size_t keep)
    {
        Block block;
        zip_int64_t n;
        {
            std::unique_lock lock(FMutex);
            FChanged.wait(lock, [this] { return !FReady.empty(); });
            block = std::move(FReady.front());
            FReady.pop_front();
            n = zip_int64_t(block.Length);
            if (FReadFailed && FReady.empty() && n == 0)
                n = -1;
        }
        FChanged.notify_all();
        char* base;
        if (keep <= kHead) {
            base = block.Bytes.get() + kHead - keep;
            if (keep)
                memcpy(base, FPos, keep);
            Recycle(std::exchange(FCurrent, std::move(block)));
        } else {
            if (FScanningBuf)
                memmove(FBuf.data(), FPos, keep);
            if (FBuf.size() < keep + block.Length + kPad)
                FBuf.resize(keep + block.Length + kPad);
            if (!FScanningBuf)
                memcpy(FBuf.data(), FPos, keep);
            memcpy(FBuf.data() + keep, block.Bytes.get() + kHead, block.Length);
            base = FBuf.data();
            Recycle(std::move(block));
            Recycle(std::exchange(FCurrent, Block()));
        }
        return Filled(base, keep, n);
    }

    void Recycle(Block b)
    {
        if (!b.Bytes)
            return;
        std::lock_guard lock(FMutex);
        FSpare.push_back(std::move(b));
    }

    // The bytes from base on are the kept ones and then n inflated ones (negative: a failure).
    bool Filled(char* base, size_t keep, zip_int64_t n)
    {
        if (n < 0)
            FailToRead(FZip.Path(), QStringLiteral("часть %1 повреждена (%2)").arg(FPart, FReadError));
        FInflated += n;
        if (FInflated > XlsxMaxPartBytes)
            FailToRead(FZip.Path(), TooLargeText(FPart));
        FBase = FPos = base;
        FScanningBuf = base == FBuf.data();
        FEnd = FPos + keep + n;
        memset(const_cast<char*>(FEnd), 0, kPad);
        if (n == 0)
            FEof = true;
        return n > 0;
    }

    // Blocks inflated ahead of the scanner: enough that a thread woken late on a busy machine
    // still finds work waiting on either side.
    static constexpr size_t kAhead = 16;
    // Room before a block's data for the bytes the scanner has not read of the block before.
    static constexpr size_t kHead = 4096;

    // The inflating thread: blocks of the part in order, an empty one at its end or on failure.
    void Inflate()
    {
        for (;;) {
            Block block;
            {
                std::unique_lock lock(FMutex);
                while (!FStop && FReady.size() >= kAhead) {
                    if (FPrefault == FPrefaultEnd) {
                        FChanged.wait(lock);
                        continue;
                    }
                    // Up to the next 2 MiB boundary: the size of a large page.
                    constexpr uintptr_t kChunk = uintptr_t(2) << 20, kPage = 4096;
                    const uintptr_t from = reinterpret_cast<uintptr_t>(FPrefault);
                    const uintptr_t to = std::min((from + kChunk) & ~(kChunk - 1), reinterpret_cast<uintptr_t>(FPrefaultEnd));
                    FPrefault += to - from;
                    lock.unlock();
                    madvise(reinterpret_cast<void*>(from & ~(kPage - 1)), to - (from & ~(kPage - 1)), MADV_POPULATE_WRITE);
                    lock.lock();
                }
                if (FStop)
                    return;
                if (!FSpare.empty()) {
                    block = std::move(FSpare.back());
                    FSpare.pop_back();
                }
            }
            if (!block.Bytes)
                block.Bytes.reset(new char[kHead + FBlock + kPad]);
            const zip_int64_t n = zip_fread(FFile, block.Bytes.get() + kHead, FBlock);
            block.Length = size_t(std::max<zip_int64_t>(n, 0));
            std::lock_guard lock(FMutex);
            if (n < 0) {
                FReadError = ZipErrorText(zip_file_get_error(FFile));
                FReadFailed = true;
            }
            FReady.push_back(std::move(block));
            FChanged.notify_all();
            if (n <= 0)
                return;
        }
    }

    const ZipArchive& FZip;
    QString FPart;
    int64_t FInflated = 0;
    int64_t FPartSize = 0;
    zip_file_t* FFile;
    size_t FBlock;
    std::thread FInflater;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<Block> FReady;
    std::vector<Block> FSpare;
    Block FCurrent;   // the block being scanned, when it is scanned in place
    char* FPrefault = nullptr;      // what is left of the memory to fault in
    char* FPrefaultEnd = nullptr;
    bool FStop = false;
    bool FReadFailed = false;
    QString FReadError;
    std::vector<char> FBuf;
    const char* FBase = nullptr;   // the first byte of the block being scanned
    bool FScanningBuf = false;     // whether that block is in FBuf
    const char* FPos = nullptr;
    const char* FEnd = nullptr;
    bool FEof = false;
    qint64 FLinesBefore = 0;
    std::vector<std::string> FStack;   // qualified names of the open elements
    std::string_view FName;
    std::vector<Attr> FAttrs;
    std::string FScratch;
};

// UTF-8 to UTF-16 into a reused buffer; false on a malformed sequence.
bool Utf8ToUtf16(std::string_view s, std::u16string& out)
{
    out.resize(s.size());
    char16_t* o = out.data();
    const auto* p = reinterpret_cast<const uchar*>(s.data());
    const auto* e = p + s.size();
    while (p < e) {
        uint32_t c = *p++;
        if (c >= 0x80) {
            int more;
            uint32_t min;
            if ((c & 0xE0) == 0xC0) { c &= 0x1F; more = 1; min = 0x80; }
            else if ((c & 0xF0) == 0xE0) { c &= 0x0F; more = 2; min = 0x800; }
            else if ((c & 0xF8) == 0xF0) { c &= 0x07; more = 3; min = 0x10000; }
            else return false;
            if (e - p < more)
                return false;
            for (int i = 0; i < more; ++i) {
                if ((p[i] & 0xC0) != 0x80)
                    return false;
                c = (c << 6) | (p[i] & 0x3F);
            }
            p += more;
            if (c < min || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
                return false;
            if (c >= 0x10000) {
                c -= 0x10000;
                *o++ = char16_t(0xD800 + (c >> 10));
                c = 0xDC00 + (c & 0x3FF);
            }
        }
        *o++ = char16_t(c);
    }
    out.resize(size_t(o - out.data()));
    return true;
}

// The text of a string item as a view over buf, with _xHHHH_ escapes decoded.
QStringView ItemText(const XmlScanner& sc, std::string_view utf8, std::u16string& buf, QString& escaped)
{
    if (!Utf8ToUtf16(utf8, buf))
        sc.Error(QStringLiteral("неверная последовательность UTF-8"));
    const QStringView v(buf.data(), qsizetype(buf.size()));
    if (utf8.find("_x") == std::string_view::npos)
        return v;
    escaped = Unescape(v.toString());
    return escaped;
}

// The UTF-8 of one cell's text as the scanner hands it on. Once it is surely longer than a
// cell holds it is no longer kept, only marked: a text that inflates to gigabytes must not
// fill memory. An _xHHHH_ escape takes 7 bytes for one character, the most any character takes.
struct CellTextBytes {
    static constexpr size_t MaxBytes = 7 * size_t(TSheetCellsBuilder::MaxCellChars);
    std::string Text;
    bool Overlong = false;

    void Clear()
    {
        Text.clear();
        Overlong = false;
    }
    bool Long() const { return Overlong || Text.size() > MaxBytes; }
    // Where the next piece goes; the scanner adds at most a block at a time.
    std::string* Sink()
    {
        if (Text.size() > MaxBytes) {
            Overlong = true;
            Text.clear();
        }
        return &Text;
    }
};

// <si> items of the string table, or the <t> of an inline string: plain <t>, or the <t> of
// every rich run; phonetic hints (<rPh>) are not part of the value.
struct StringItemState {
    int ItemDepth = 0;   // depth of the <si>/<is>; 0 outside one
    int TDepth = 0;      // depth of the <t> being kept
    int SkipDepth = 0;   // inside rPh / phoneticPr
    CellTextBytes Text;

    void Begin(int depth)
    {
        ItemDepth = depth;
        TDepth = SkipDepth = 0;
        Text.Clear();
    }
    void Start(std::string_view local, int depth)
    {
        if (SameName(local, "rPh") || SameName(local, "phoneticPr"))
            ++SkipDepth;
        else if (SameName(local, "t") && SkipDepth == 0 && TDepth == 0)
            TDepth = depth;
    }
    // True when the item itself ends.
    bool End(std::string_view local, int depth)
    {
        if (depth == ItemDepth) {
            ItemDepth = 0;
            return true;
        }
        if (depth == TDepth)
            TDepth = 0;
        else if (SameName(local, "rPh") || SameName(local, "phoneticPr"))
            --SkipDepth;
        return false;
    }
    std::string* Capture() { return TDepth ? Text.Sink() : nullptr; }
};

struct SharedStringsHandler {
    SharedStringsHandler(XmlScanner& sc, TSheetCellsBuilder& cells, std::vector<TStringRef>& table)
        : Sc(sc), Cells(cells), Table(table)
    {
    }
    XmlScanner& Sc;
    TSheetCellsBuilder& Cells;
    std::vector<TStringRef>& Table;
    int Depth = 0;
    StringItemState Item;
    std::u16string Buf;
    QString Escaped;

    // The usual item in one piece: <si><t>text</t></si>, the <t> perhaps keeping its spaces,
    // the text on one line.
    const char* Whole(const char* p, const char* end, std::string_view)
    {
        if (Item.ItemDepth || !At(p, "<si><t"))
            return nullptr;
        const char* q = p + 6;
        if (*q == '>')
            ++q;
        else if (At(q, " xml:space=") && At(q + 11, "\"preserve\">"))
            q += 22;
        else
            return nullptr;
        // Mostly text without references or line breaks up to the item's end: converted from
        // where it lies, as End would convert it once Capture had copied it.
        const char* plain = q;
        while (!(CharClass(*plain) & kTextStop))
            ++plain;
        if (*plain == '<' && At(plain, "</t></si>")) {
            const std::string_view text(q, size_t(plain - q));
            Table.push_back(text.size() > CellTextBytes::MaxBytes ? TSheetCellsBuilder::OverlongString()
                                                                  : Cells.AddString(ItemText(Sc, text, Buf, Escaped)));
            return plain + 9;
        }
        const char* stop = FindByte(q, end, '<');
        if (!stop || !Follows(stop, "</t></si>") || FindByte(q, stop, '\n'))
            return nullptr;
        static const std::vector<XmlScanner::Attr> none;
        Start("si", none);
        Start("t", none);
        if (stop > q)
            if (std::string* out = Capture())
                Sc.Decode(q, stop, *out);
        End("t");
        End("si");
        return stop + 9;
    }
    void Start(std::string_view local, const std::vector<XmlScanner::Attr>&)
    {
        ++Depth;
        if (Item.ItemDepth)
            Item.Start(local, Depth);
        else if (SameName(local, "si"))
            Item.Begin(Depth);
    }
    void End(std::string_view local)
    {
        if (Item.ItemDepth && Item.End(local, Depth))
            Table.push_back(Item.Text.Long() ? TSheetCellsBuilder::OverlongString()
                                             : Cells.AddString(ItemText(Sc, Item.Text.Text, Buf, Escaped)));
        --Depth;
    }
    std::string* Capture() { return Item.Capture(); }
};

std::vector<TStringRef> ReadSharedStrings(const ZipArchive& zip, const QString& part, TSheetCellsBuilder& cells)
{
    std::vector<TStringRef> table;
    try {
        XmlScanner sc(zip, part);
        // Room by the part's size, so that neither the table nor its texts are copied as they
        // grow: an item takes 16 bytes at least ("<si><t>x</t></si>"), mostly over 40, and a
        // character at least one. Room never written costs no memory.
        constexpr int64_t kMostChars = int64_t(1) << 25;
        table.reserve(size_t(std::min(sc.PartSize() / 40, kMostChars / 4)));
        cells.ReserveChars(size_t(std::min(sc.PartSize() / 2, kMostChars)));
        SharedStringsHandler h(sc, cells, table);
        sc.Run(h);
    } catch (const NeedsGeneralReader&) {
        table.clear();
        table = ReadSharedStringsXml(zip, part, cells);
    }
    return table;
}

inline std::string_view TrimSpaces(std::string_view s)
{
    auto sp = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    while (!s.empty() && sp(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && sp(s.back()))
        s.remove_suffix(1);
    return s;
}

// Decimal digits only, after an optional '+'; false on anything else or past 32 bits.
bool ParseDigits(std::string_view s, uint32_t& v)
{
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    uint64_t n = 0;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + uint64_t(c - '0');
        if (n > UINT32_MAX)
            return false;
    }
    v = uint32_t(n);
    return true;
}

// The same between blanks.
bool ParseUInt(std::string_view s, uint32_t& v) { return ParseDigits(TrimSpaces(s), v); }

bool ParseDouble(std::string_view s, double& v)
{
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

// "BC12" -> column 55, row 12. False when it is no cell reference.
bool ParseCellRef(std::string_view ref, int& row, int& col)
{
    // Up to three letters and seven digits no prefix can pass the sheet's bounds, so the
    // usual reference needs no checks along the way.
    if (ref.size() <= 10) {
        const char* p = ref.data();
        const char* e = p + ref.size();
        int c = 0;
        for (; p < e && (CharClass(*p) & kLetter); ++p)
            c = c * 26 + ((*p & ~0x20) - 'A' + 1);
        const char* digits = p;
        int r = 0;
        for (; p < e && uchar(*p - '0') <= 9; ++p)
            r = r * 10 + (*p - '0');
        if (p == e && digits - ref.data() >= 1 && digits - ref.data() <= 3 && e - digits >= 1 && e - digits <= 7) {
            row = r;
            col = c;
            return true;
        }
    }
    size_t i = 0;
    int c = 0, r = 0;
    while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        if (c > TSheetCellsBuilder::MaxCols)
            return false;
        c = c * 26 + ((ref[i] & ~0x20) - 'A' + 1);
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    for (; i < ref.size(); ++i) {
        if (ref[i] < '0' || ref[i] > '9' || r > TSheetCellsBuilder::MaxRows)
            return false;
        r = r * 10 + (ref[i] - '0');
    }
    row = r;
    col = c;
    return true;
}

// The rows and cells of a worksheet.
struct SheetHandler {
    enum class Type { Number, Shared, Str, InlineStr, Bool, Error, Date };

    SheetHandler(XmlScanner& sc, const SheetContext& ctx, TSheetCellsBuilder& cells) : Sc(sc), Ctx(ctx), Cells(cells) {}
    XmlScanner& Sc;
    const SheetContext& Ctx;
    TSheetCellsBuilder& Cells;
    int Depth = 0;
    int Row = 0, Col = 0;
    int CellDepth = 0;   // depth of the open <c>; 0 outside one
    int ValueDepth = 0;  // depth of the open <v> of the cell
    Type CellType = Type::Number;
    int Style = 0;
    bool HasValue = false, HasInline = false, HasFormula = false;
    int FormulaDepth = 0;   // depth of the open <f> of the cell
    CellTextBytes FormulaBytes;
    CellFormula Formula;
    ZeroFormulas Zeros;
    CellTextBytes Value;
    std::string Decoded;   // an attribute value with entities
    StringItemState Inline;
    std::u16string Buf;
    QString Escaped;

    [[noreturn]] void Bad(const QString& what)
    {
        FailToRead(Ctx.Zip.Path(), QStringLiteral("часть %1, строка XML %2: %3").arg(Ctx.Info.FirstSheetPart).arg(Sc.Line()).arg(what));
    }
    std::string_view AttrValue(std::string_view raw)
    {
        if (!FindByte(raw.data(), raw.data() + raw.size(), '&'))
            return raw;
        Decoded.clear();
        Sc.Decode(raw.data(), raw.data() + raw.size(), Decoded);
        return Decoded;
    }
    static QString Q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

    void Start(std::string_view local, const std::vector<XmlScanner::Attr>& attrs)
    {
        ++Depth;
        if (CellDepth) {
            if (Inline.ItemDepth)
                Inline.Start(local, Depth);
            else if (Depth == CellDepth + 1 && SameName(local, "v")) {
                HasValue = true;
                ValueDepth = Depth;
            } else if (Depth == CellDepth + 1 && SameName(local, "is")) {
                HasInline = true;
                Inline.Begin(Depth);
            } else if (Depth == CellDepth + 1 && SameName(local, "f")) {
                HasFormula = true;
                FormulaDepth = Depth;
                for (const auto& a : attrs)
                    if (!a.Name.starts_with("xmlns"))
                        Formula.Attribute(XmlScanner::Local(a.Name), AttrValue(a.Value));
            }
            return;
        }
        if (SameName(local, "row")) {
            std::string_view r;
            for (const auto& a : attrs)
                if (SameName(XmlScanner::Local(a.Name), "r") && !a.Name.starts_with("xmlns"))
                    r = AttrValue(a.Value);
            if (r.empty()) {
                ++Row;
            } else {
                uint32_t n = 0;
                if (!ParseUInt(r, n) || n < 1 || n > uint32_t(INT_MAX))
                    Bad(QStringLiteral("неверный номер строки"));
                Row = int(n);
            }
            Col = 0;
            return;
        }
        if (SameName(local, "c"))
            StartCell<false>(attrs.data(), attrs.data() + attrs.size());
    }

    // Plain: the names are unprefixed and the values hold no references, as Whole finds them.
    template <bool Plain>
    void StartCell(const XmlScanner::Attr* begin, const XmlScanner::Attr* end)
    {
        // Attributes of interest: r (reference), t (type), s (style).
        std::string_view ref;
        CellType = Type::Number;
        Style = 0;
        for (const XmlScanner::Attr* it = begin; it != end; ++it) {
            const XmlScanner::Attr& a = *it;
            const std::string_view n = Plain ? a.Name : XmlScanner::Local(a.Name);
            if (n.size() != 1 || (!Plain && a.Name.starts_with("xmlns")))
                continue;
            const auto AttrValue = [&](std::string_view raw) { return Plain ? raw : this->AttrValue(raw); };
            if (SameName(n, "r")) {
                ref = AttrValue(a.Value);
                if (!ref.empty() && !ParseCellRef(ref, Row, Col))
                    Bad(QStringLiteral("неверная ссылка на ячейку \"%1\"").arg(Q(ref)));
            } else if (SameName(n, "t")) {
                const std::string_view t = AttrValue(a.Value);
                CellType = SameName(t, "s") ? Type::Shared : SameName(t, "str") ? Type::Str : SameName(t, "inlineStr") ? Type::InlineStr
                         : SameName(t, "b") ? Type::Bool : SameName(t, "e") ? Type::Error : SameName(t, "d") ? Type::Date : Type::Number;
            } else if (SameName(n, "s")) {
                uint32_t s = 0;
                Style = ParseUInt(AttrValue(a.Value), s) && s <= uint32_t(INT_MAX) ? int(s) : 0;
            }
        }
        if (ref.empty()) {
            ++Col;
            if (Row == 0)
                Row = 1;
        }
        CellDepth = Depth;
        ValueDepth = 0;
        HasValue = HasInline = HasFormula = false;
        FormulaDepth = 0;
        FormulaBytes.Clear();
        Formula = {};
        Value.Clear();
    }

    // The row digits of the last plain reference, with the quote after them, as bytes read at
    // once (the first byte the lowest); RefRowLength 0: none yet.
    static_assert(std::endian::native == std::endian::little);
    int RefRowLength = 0, RefRow = 0;
    uint64_t RefRowMask = 0, RefRowBytes = 0;

    // The cells nearly every sheet is made of, one after another, each read in one pass:
    // attributes r (a plain reference), t ("s" or "n") and s (a style number), each once, in
    // any order, after one space; then "/>", "></c>" or "><v>value</v></c>", the value a
    // string index or a number. The first cell of another shape ends the run and is
    // left to the roads below, which read these shapes the same way. Where the run ends.
    // A plain reference from v on, ended by the quote: where it ends, the quote passed, or null.
    [[gnu::always_inline]] const char* PlainRef(const char* v, char quote, int& row, int& col)
    {
        int cc = 0, r = 0;
        const char* d = v;
        // Up to three letters, one test each.
        if (CharClass(d[0]) & kLetter) {
            cc = (d[0] & ~0x20) - 'A' + 1;
            ++d;
            if (CharClass(d[0]) & kLetter) {
                cc = cc * 26 + ((d[0] & ~0x20) - 'A' + 1);
                ++d;
                if (CharClass(d[0]) & kLetter) {
                    cc = cc * 26 + ((d[0] & ~0x20) - 'A' + 1);
                    ++d;
                }
            }
        }
        const char* digits = d;
        // Mostly the row of the cell before: its digits and the quote, compared at once.
        uint64_t word;
        memcpy(&word, digits, sizeof word);
        if (RefRowLength && (word & RefRowMask) == RefRowBytes) {
            r = RefRow;
            d += RefRowLength;
        } else {
            while (uchar(*d - '0') <= 9 && d - digits < 7)
                r = r * 10 + (*d++ - '0');
            if (d != digits && *d == quote) {
                RefRowLength = int(d - digits);
                RefRowMask = RefRowLength == 7 ? ~uint64_t(0) : (uint64_t(1) << (8 * (RefRowLength + 1))) - 1;
                RefRowBytes = word & RefRowMask;
                RefRow = r;
            }
        }
        if (d == digits || digits == v || *d != quote)
            return nullptr;
        row = r;
        col = cc;
        return d + 1;
    }

    // inRow: the open element is an unprefixed row, which NextRow may end and start again.
    const char* PlainCells(const char* p, bool inRow)
    {
        const std::vector<TStringRef>& shared = Ctx.Shared;
        const char* q = p;
        // Each test stops at the 0 after the block, so nothing past it is read.
        while (q[0] == '<' && q[1] == 'c' && (q[2] == ' ' || q[2] == '/' || q[2] == '>')) {
            const char* c = q + 2;
            int row = 0, col = 0, style = 0;
            bool hasRef = false, hasType = false, hasStyle = false, isShared = false;
            // Mostly the reference comes first, then perhaps the shared-string type: taken at
            // once, as the loop below would take them.
            if (At(c, " r=\"")) {
                if (!(c = PlainRef(c + 4, '"', row, col)))
                    return q;
                hasRef = true;
                if (At(c, " t=\"s\"")) {
                    isShared = hasType = true;
                    c += 6;
                }
            }
            while (*c == ' ') {
                const char name = c[1];
                if ((name != 'r' && name != 't' && name != 's') || c[2] != '=')
                    return q;
                const char quote = c[3];
                if (quote != '"' && quote != '\'')
                    return q;
                const char* v = c + 4;
                if (name == 'r' && !hasRef) {
                    if (!(c = PlainRef(v, quote, row, col)))
                        return q;
                    hasRef = true;
                } else if (name == 't' && !hasType) {
                    if ((v[0] != 's' && v[0] != 'n') || v[1] != quote)
                        return q;
                    isShared = v[0] == 's';
                    hasType = true;
                    c = v + 2;
                } else if (name == 's' && !hasStyle) {
                    const char* d = v;
                    int n = 0;
                    while (uchar(*d - '0') <= 9 && d - v < 9)
                        n = n * 10 + (*d++ - '0');
                    if (d == v || *d != quote)
                        return q;
                    style = n;
                    hasStyle = true;
                    c = d + 1;
                } else {
                    return q;
                }
            }
            if (!hasRef) {
                row = Row ? Row : 1;
                col = Col + 1;
            }
            const char* next;
            if (c[0] == '/' && c[1] == '>') {
                Cells.SetBlank(row, col);
                next = c + 2;
            } else if (c[0] != '>') {
                return q;
            } else if (At(c + 1, "</c>")) {
                Cells.SetBlank(row, col);
                next = c + 5;
            } else if (At(c + 1, "<v>")) {
                const char* v = c + 4;
                const char* d = v;
                if (isShared) {
                    uint32_t idx;
                    const int n = Digits8(v, idx);
                    d = v + n;
                    // Eight digits or more are left to the long road.
                    if (n == 0 || n == 8 || idx >= shared.size() || !At(d, "</v></c>"))
                        return q;
                    Cells.SetStringRef(row, col, shared[idx]);
                } else {
                    // Up to 15 digits and at most one point: the digits make an exact integer and
                    // the point an exact power of ten, so one division rounds as the full
                    // conversion does.
                    const bool negative = *d == '-';
                    d += negative;
                    uint64_t m = 0;
                    int digits = 0, fraction = -1;
                    for (;; ++d) {
                        if (uchar(*d - '0') <= 9) {
                            m = m * 10 + uint64_t(*d - '0');
                            ++digits;
                            if (fraction >= 0)
                                ++fraction;
                        } else if (*d == '.' && fraction < 0 && digits > 0) {
                            fraction = 0;
                        } else {
                            break;
                        }
                    }
                    double num;
                    if (digits > 0 && digits <= 15 && fraction != 0 && At(d, "</v></c>")) {
                        static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
                        num = fraction > 0 ? double(m) / kPow10[fraction] : double(m);
                        if (negative)
                            num = -num;
                    } else {
                        // More digits (a sheet writes up to 17), an exponent, a sign: the full
                        // conversion of the same text, as the long road makes it.
                        while (CharClass(*d) & kNumber)
                            ++d;
                        if (!At(d, "</v></c>") || !ParseDouble(std::string_view(v, size_t(d - v)), num))
                            return q;
                    }
                    StoreNumber(Cells, Ctx, style, row, col, num);
                }
                next = d + 8;
            } else {
                return q;
            }
            Row = row;
            Col = col;
            q = next;
            if (++Counted == kEstimateAt)
                EstimateCells(q);
            if (q[0] == '<' && q[1] == '/' && inRow)
                if (const char* after = NextRow(q))
                    q = after;
        }
        return q;
    }

    // Mostly a row is followed straight on by the next: "</row><row r=\"N\"", perhaps more
    // attributes (none of them r, plain names and values, after one space each), and ">".
    // Taken as End and Start would take them; where the next row's cells start, or null for
    // any other shape (an error among them too), left to those.
    const char* NextRow(const char* q)
    {
        if (!At(q, "</row><row r=\""))
            return nullptr;
        uint32_t row;
        const int n = Digits8(q + 14, row);
        const char* a = q + 14 + n;
        if (n == 0 || n == 8 || row < 1 || *a != '"')
            return nullptr;
        ++a;
        while (*a == ' ') {
            const char* name = a + 1;
            const char* e = name;
            while (!(CharClass(*e) & (kSpace | kTagEnd | kEquals | kValueStop)))
                ++e;
            if (e == name || *e != '=' || (e[1] != '"' && e[1] != '\''))
                return nullptr;
            if (XmlScanner::Local(std::string_view(name, size_t(e - name))) == "r")
                return nullptr;
            const char quote = e[1];
            const char* v = e + 2;
            while (!(CharClass(*v) & kValueStop))
                ++v;
            if (*v != quote)
                return nullptr;   // also '<', a reference, the other quote or the block's end
            a = v + 1;
        }
        if (*a != '>')
            return nullptr;
        Row = int(row);
        Col = 0;
        return a + 1;
    }

    // The usual cell of a sheet in one piece: <c a="..." ...>, then nothing, "/>", or
    // "><v>value</v></c>" where the value is short plain text; unprefixed names, plain
    // spaces between attributes, values without references or '<'. Anything else is left
    // to the general road, which reads these the same way.
    const char* Whole(const char* p, const char* end, std::string_view open)
    {
        if (CellDepth)
            return nullptr;
        if (const char* after = PlainCells(p, SameName(open, "row")); after != p)
            return after;
        if (end - p < 4 || p[1] != 'c' || (p[2] != ' ' && p[2] != '>' && p[2] != '/'))
            return nullptr;
        constexpr int kMaxAttrs = 4;
        XmlScanner::Attr attrs[kMaxAttrs];
        int count = 0;
        const char* q = p + 2;
        for (;;) {
            while (*q == ' ')
                ++q;
            if (*q == '>' || *q == '/')
                break;
            const char* an = q;
            while (CharClass(*q) & kLetter)
                ++q;
            if (q == an || *q != '=' || (q[1] != '"' && q[1] != '\'') || count == kMaxAttrs)
                return nullptr;
            const char quote = q[1];
            const char* v = q + 2;
            const char* ve = v;
            while (!(CharClass(*ve) & kValueStop))
                ++ve;
            if (*ve != quote)
                return nullptr;   // the block's end, a reference, '<', or the other quote
            attrs[count++] = {std::string_view(an, size_t(q - an)), std::string_view(v, size_t(ve - v))};
            q = ve + 1;
        }
        std::string_view value;
        bool hasValue = false;
        if (*q == '/') {
            if (q[1] != '>')
                return nullptr;
            q += 2;
        } else {
            ++q;
            if (q[0] == '<' && q[1] == 'v' && q[2] == '>') {
                const char* v = q + 3;
                const char* ve = v;
                while (!(CharClass(*ve) & kTextStop) && ve - v <= 64)
                    ++ve;
                q = ve;
                if (!Follows(q, "</v>"))
                    return nullptr;   // also the block's end, a reference, a line break, a long text
                q += 4;
                value = std::string_view(v, size_t(ve - v));
                hasValue = true;
            }
            if (!Follows(q, "</c>"))
                return nullptr;
            q += 4;
        }
        // As Start, Capture and End would have it for <c>, <v>, its text, </v> and </c>.
        ++Depth;
        StartCell<true>(attrs, attrs + count);
        HasValue = hasValue;
        CellDepth = 0;
        EndCell(false, value);
        --Depth;
        return q;
    }

    void End(std::string_view local)
    {
        if (CellDepth) {
            if (Depth == CellDepth) {
                CellDepth = 0;
                EndCell(Value.Long(), Value.Text);
            } else if (Inline.ItemDepth) {
                Inline.End(local, Depth);
            } else if (Depth == ValueDepth) {
                ValueDepth = 0;
            } else if (Depth == FormulaDepth) {
                FormulaDepth = 0;
            }
        }
        --Depth;
    }

    std::string* Capture()
    {
        if (ValueDepth)
            return Value.Sink();
        if (FormulaDepth)
            return FormulaBytes.Sink();
        return Inline.ItemDepth ? Inline.Capture() : nullptr;
    }

    // Once the first cells show how many bytes of the part a cell takes, room for the whole
    // sheet is taken at once: growing by doubling copied and touched the cells three times.
    static constexpr size_t kEstimateAt = 1 << 16;
    size_t Counted = 0;
    void EstimateCells(const char* at)
    {
        const int64_t scanned = Sc.Scanned(at), size = Sc.PartSize();
        if (scanned <= 0 || size <= scanned)
            return;
        // No cell holding a value takes fewer than 15 bytes ("<c><v>1</v></c>").
        const double estimate = double(Cells.Count()) * double(size) / double(scanned) * 1.03;
        Cells.Reserve(size_t(std::min(estimate, double(size) / 15)));
        const auto [room, bytes] = Cells.Room();
        Sc.PrefaultAhead(room, bytes);
    }

    // The value's text as kept by Capture, or known too long to keep.
    void EndCell(bool valueLong, std::string_view valueText)
    {
        if (++Counted == kEstimateAt)
            EstimateCells(nullptr);
        // Only a shared formula's first cell, or a 0 to work out, needs the text; one longer
        // than any a program writes is not worked out.
        if (HasFormula && FormulaBytes.Long())
            Formula.Type = CellFormula::Kind::Other;
        if (HasFormula && Formula.Type == CellFormula::Kind::Shared && !FormulaBytes.Text.empty()) {
            Formula.Text = Q(FormulaBytes.Text);
            Zeros.Formula(Row, Col, Formula);
        }
        if (HasInline) {
            if (Inline.Text.Long())
                Cells.SetStringRef(Row, Col, TSheetCellsBuilder::OverlongString());
            else
                Cells.SetText(Row, Col, ItemText(Sc, Inline.Text.Text, Buf, Escaped));
            return;
        }
        if (valueLong) {
            if (CellType != Type::Str && CellType != Type::InlineStr)
                Bad(QStringLiteral("значение ячейки %1%2 длиннее %3 байт")
                        .arg(QLatin1String(SheetColumnName(Col)))
                        .arg(Row)
                        .arg(CellTextBytes::MaxBytes));
            Cells.SetStringRef(Row, Col, TSheetCellsBuilder::OverlongString());
            return;
        }
        const std::string_view v = TrimSpaces(valueText);
        if (!HasValue || (v.empty() && CellType != Type::Str && CellType != Type::InlineStr)) {
            Cells.SetBlank(Row, Col);   // styled but empty: still part of the used range
            if (HasFormula)
                Cells.NoteFormulaResult(Row, Col, TFormulaResult::Missing);
            return;
        }
        switch (CellType) {
        case Type::Shared: {
            uint32_t idx = 0;
            if (!ParseDigits(v, idx) || idx >= Ctx.Shared.size())
                Bad(QStringLiteral("ссылка на несуществующую общую строку %1").arg(Q(valueText)));
            Cells.SetStringRef(Row, Col, Ctx.Shared[idx]);
            break;
        }
        case Type::Str:
        case Type::InlineStr:
            Cells.SetText(Row, Col, ItemText(Sc, valueText, Buf, Escaped));
            if (HasFormula && valueText.empty())
                Cells.NoteFormulaResult(Row, Col, TFormulaResult::EmptyText);
            break;
        case Type::Bool:
            Cells.SetBoolean(Row, Col, v == "1" || v == "true");
            break;
        case Type::Error:
            Cells.SetError(Row, Col, SheetErrorCode(Q(v)));
            break;
        case Type::Date: {
            TDateTime d;
            if (!IsoTextToDateTime(Q(v), d))
                Bad(QStringLiteral("неверная дата \"%1\"").arg(Q(valueText)));
            Cells.SetDate(Row, Col, d);
            break;
        }
        case Type::Number: {
            double num = 0;
            if (!ParseDouble(v, num))
                Bad(QStringLiteral("неверное число \"%1\"").arg(Q(valueText)));
            StoreNumber(Cells, Ctx, Style, Row, Col, num);
            if (HasFormula && num == 0 && Ctx.Info.FullCalcOnLoad)
                Cells.NoteFormulaResult(Row, Col, TFormulaResult::Missing);
            else if (HasFormula && num == 0) {
                Formula.Text = Q(FormulaBytes.Text);
                Zeros.Zero(Cells, Row, Col, Formula);
            }
            break;
        }
        }
    }
};

void ReadWorksheet(const SheetContext& ctx, TSheetCellsBuilder& cells)
{
    try {
        XmlScanner sc(ctx.Zip, ctx.Info.FirstSheetPart);
        SheetHandler h(sc, ctx, cells);
        sc.Run(h);
        h.Zeros.Finish(cells);
    } catch (const NeedsGeneralReader&) {
        ReadWorksheetXml(ctx, cells);   // raised before any cell was recorded
    }
}

} // namespace

TSheetCells ReadXlsxFirstSheet(const QString& path)
{
    CheckWorkbookFile(path);
    try {
        ZipArchive zip(path);
        const WorkbookInfo info = ReadWorkbook(zip);
        TSheetCellsBuilder cells;
        std::vector<TStringRef> shared;
        if (!info.SharedStringsPart.isEmpty() && zip.Has(info.SharedStringsPart))
            shared = ReadSharedStrings(zip, info.SharedStringsPart, cells);
        std::vector<bool> dateStyles;
        if (!info.StylesPart.isEmpty() && zip.Has(info.StylesPart))
            dateStyles = ReadDateStyles(zip, info.StylesPart);
        const SheetContext ctx{zip, info, shared, dateStyles};
        ReadWorksheet(ctx, cells);
        return cells.Finish();
    } catch (const EExcelError&) {
        throw;
    } catch (const Exception& e) {
        FailToRead(path, e.Message());
    }
}
