/*
 * Backs the automation-style workbook objects in the header. Open reads a file's first worksheet
 * into cells that the workbook's one worksheet, its used range and every value matrix share. A
 * cell becomes a Variant only when the matrix is indexed. ReadFirstWorksheet refuses anything but
 * a regular file, then picks the reader by the leading bytes, and by the csv or txt extension only
 * when neither signature matches. Every refusal is an EExcelError naming the path.
 */
#include "Workbook.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

Variant SheetCellToVariant(const TSheetCells& cells, int row, int col)
{
    switch (cells.Kind(row, col)) {
    case TCellKind::Empty:
        return Variant();
    case TCellKind::Number:
        return Variant(cells.Number(row, col));
    case TCellKind::Date:
        return Variant::FromDate(cells.Number(row, col));
    case TCellKind::Text:
        return Variant(cells.Text(row, col));
    case TCellKind::Boolean:
        return Variant(cells.Boolean(row, col));
    // Error cells keep their code in the number slot; a stored 2007 (0x7D7) comes back as
    // 0x800A07D7.
    case TCellKind::Error:
        // Automation reports a cell error as the facility-10 code of the error number.
        return Variant::FromError(int32_t(0x800A0000u | uint32_t(cells.Number(row, col))));
    }
    // Reached only for a kind outside the cases above, which reads as Empty.
    return Variant();
}

Variant TVariantMatrix::Get(int row, int col) const
{
    // A default-constructed matrix has no cells, so every index fails here. With 3 rows, Get(4, 1)
    // and Get(0, 1) both throw.
    if (!FCells || row < 1 || row > FCells->RowCount() || col < 1 || col > FCells->ColCount())
        throw EVariantBadIndexError(QStringLiteral("Variant or safe array index out of bounds"));
    return SheetCellToVariant(*FCells, row, col);
}

const TSheetCells& TVariantMatrix::Cells() const
{
    // A function-local static, so a matrix without cells still returns a reference that outlives
    // the call.
    static const TSheetCells empty;
    return FCells ? *FCells : empty;
}

TExcelWorkbook::TExcelWorkbook(const QString& path, TSheetCells cells)
    : FPath(path), FFirst(std::make_shared<const TSheetCells>(std::move(cells)))
{
}

QString TExcelWorkbook::Name() const
{
    return QFileInfo(FPath).fileName();
}

TExcelWorksheet& TExcelWorkbook::Worksheets(int index)
{
    if (index != 1)
        throw EExcelError(QStringLiteral("Книга %1: доступен только первый лист, запрошен лист %2")
                              .arg(FPath).arg(index));
    return FFirst;
}

TExcelWorkbook& TExcelWorkbooks::Open(const QString& path, bool readOnly)
{
    // Each call appends, even for a path already open, so the new book's 1-based index equals
    // Count(). If reading throws, nothing is appended.
    FBooks.push_back(std::make_unique<TExcelWorkbook>(path, ReadFirstWorksheet(path)));
    return *FBooks.back();
}

TExcelWorkbook& TExcelWorkbooks::Item(int index)
{
    if (index < 1 || index > Count())
        throw EExcelError(QStringLiteral("Нет открытой книги с номером %1").arg(index));
    // Converts the 1-based index to the vector's 0-based slot.
    return *FBooks[size_t(index - 1)];
}

void FailToRead(const QString& path, const QString& why)
{
    throw EExcelError(QStringLiteral("Не удалось прочитать книгу %1: %2").arg(path, why));
}

void CheckWorkbookFile(const QString& path)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file passes.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        throw EExcelError(QStringLiteral("Файл %1 не найден").arg(path));
    if (S_ISREG(st.st_mode))
        return;
    const QString kind = S_ISDIR(st.st_mode)                         ? QStringLiteral("папка")
                         : S_ISFIFO(st.st_mode)                      ? QStringLiteral("канал")
                         : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? QStringLiteral("устройство")
                                                                     : QStringLiteral("особый файл");
    throw EExcelError(QStringLiteral("%1 не является обычным файлом (это %2)").arg(path, kind));
}

void FailToOpen(const QString& path)
{
    // The file system's own text is English; the only cause left once the file is known to be
    // a regular one is mostly the rights to read it.
    const QString why = QFileInfo(path).isReadable() ? QStringLiteral("файл не открывается")
                                                     : QStringLiteral("нет прав на чтение файла");
    throw EExcelError(QStringLiteral("Файл %1 не удаётся открыть: %2").arg(path, why));
}

TSheetCells ReadFirstWorksheet(const QString& path)
{
    CheckWorkbookFile(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        FailToOpen(path);
    // Eight bytes cover both signatures; a shorter file matches neither and falls through to the
    // extension test.
    const QByteArray head = f.read(8);
    f.close();

    // A zip local-header signature goes to the xlsx reader, even when the extension is csv.
    if (head.startsWith("PK\x03\x04"))
        return ReadXlsxFirstSheet(path);
    if (head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        return ReadXlsFirstSheet(path);
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"csv" || ext == u"txt")
        return ReadCsvFirstSheet(path);
    throw EExcelError(QStringLiteral("Файл %1 не является книгой Excel или файлом CSV").arg(path));
}
