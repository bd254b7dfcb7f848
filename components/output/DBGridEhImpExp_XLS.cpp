// The BIFF worksheet writer: a flat sequence of records, one per cell, between BOF and EOF.
#include "DBGridEhImpExp.h"

#include <cstring>

namespace {

enum : uint16_t {
    BiffBof = 0x0809,
    BiffEof = 0x000A,
    BiffLabel = 0x0204,
    BiffNumber = 0x0203,
    BiffRk = 0x027E,
    BiffBlank = 0x0201,
    BlankFormat = 0x0017,
};

// The RK form keeps an integer in 30 signed bits, so values outside this range are written as
// 8-byte NUMBER records instead.
constexpr int RkMin = -536870912;
constexpr int RkMax = 536870911;
// Labels are cut to this many characters before encoding, because the LABEL record stores the text
// length in a 16-bit field.
constexpr int MaxLabelChars = 255;

// Stores the value low byte first, the byte order of every BIFF field written here.
void PutWord(char* At, uint16_t Value)
{
    At[0] = char(Value & 0xFF);
    At[1] = char(Value >> 8);
}

}  // namespace

// The cell position and the row counter are reset before the base export runs, so a second export
// to another stream starts again at the top-left cell.
void TDBGridEhExportAsXLS::ExportToStream(TStream* AStream, bool IsExportAll)
{
    FCol = 0;
    FRow = 0;
    FRowsWritten = 0;
    TDBGridEhExport::ExportToStream(AStream, IsExportAll);
}

// A count equal to the limit passes; only a larger one throws.
void TDBGridEhExportAsXLS::CheckSize(int ColumnCount, int RowCount)
{
    if (ColumnCount > MaxCols)
        throw EDBGridEhExportError(
            QStringLiteral("Таблица не помещается на лист Excel: %d столбцов, допускается не более %d."),
            {ColumnCount, MaxCols});
    if (RowCount > MaxRows)
        throw EDBGridEhExportError(
            QStringLiteral("Таблица не помещается на лист Excel: %d строк, допускается не более %d."),
            {RowCount, MaxRows});
}

void TDBGridEhExportAsXLS::WritePrefix()
{
    static const char bof[12] = {0x09, 0x08, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00};
    FStream->WriteBuffer(bof, sizeof bof);
    // The labels are 8-bit text: without the code page a reader guesses from its own locale.
    static const char codePage[6] = {0x42, 0x00, 0x02, 0x00, char(1251 & 0xFF), char(1251 >> 8)};
    FStream->WriteBuffer(codePage, sizeof codePage);
}

void TDBGridEhExportAsXLS::WriteSuffix()
{
    static const char eof[4] = {0x0A, 0x00, 0x00, 0x00};
    FStream->WriteBuffer(eof, sizeof eof);
}

// Writes the fixed part shared by every cell record: record id, the length of what follows, row,
// column and format. The length counts the 6 bytes of row, column and format plus the cell's own
// data.
void TDBGridEhExportAsXLS::WriteCellHeader(uint16_t Id, uint16_t Length, uint16_t Format)
{
    // A row past the sheet's last would wrap to row 0 and overwrite the titles.
    if (FRowsWritten >= MaxRows)
        throw EDBGridEhExportError(
            QStringLiteral("Таблица не помещается на лист Excel: допускается не более %d строк."), {MaxRows});
    char head[10];
    PutWord(head, Id);
    PutWord(head + 2, Length);
    PutWord(head + 4, FRow);
    PutWord(head + 6, FCol);
    PutWord(head + 8, Format);
    FStream->WriteBuffer(head, sizeof head);
}

// Cells are written in row-major order. When the last exported column is reached, the position
// wraps to column 0 of the next row. Without an exported column list the row is one cell wide.
// Example: with 3 columns and FCol 2, FCol becomes 0 and FRow and FRowsWritten both grow by one.
void TDBGridEhExportAsXLS::IncColRow()
{
    if (FCol + 1 >= (FExpCols ? FExpCols->Count() : 1)) {
        FCol = 0;
        ++FRow;
        ++FRowsWritten;
    } else {
        ++FCol;
    }
}

void TDBGridEhExportAsXLS::WriteBlankCell()
{
    WriteCellHeader(BiffBlank, 6, BlankFormat);
    IncColRow();
}

void TDBGridEhExportAsXLS::WriteNumberCell(double Value)
{
    WriteCellHeader(BiffNumber, 14, 0);
    static_assert(sizeof(double) == 8 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "BIFF numbers are little-endian doubles");
    FStream->WriteBuffer(&Value, 8);
    IncColRow();
}

void TDBGridEhExportAsXLS::WriteRkCell(int Value)
{
    // Values outside the RK range take the NUMBER path, which also advances the position, so this
    // returns at once.
    if (Value < RkMin || Value > RkMax) {
        WriteNumberCell(Value);
        return;
    }
    WriteCellHeader(BiffRk, 10, 0);
    // The value sits in the upper 30 bits. Bit 1 set marks an integer, and bit 0 clear marks it as
    // not scaled by 100. Example: 5 gives 22; -1 gives 0xFFFFFFFE.
    const uint32_t rk = uint32_t(Value) * 4u + 2u;
    const char bytes[4] = {char(rk & 0xFF), char((rk >> 8) & 0xFF), char((rk >> 16) & 0xFF), char(rk >> 24)};
    FStream->WriteBuffer(bytes, 4);
    IncColRow();
}

void TDBGridEhExportAsXLS::WriteLabelCell(const QString& Text)
{
    // Truncation happens before conversion. The record length field then counts the row, column,
    // format and 2-byte text length (8 bytes) plus the converted bytes.
    const QByteArray bytes = UnicodeToCP1251(Text.size() > MaxLabelChars ? Text.left(MaxLabelChars) : Text);
    WriteCellHeader(BiffLabel, uint16_t(bytes.size() + 8), 0);
    char length[2];
    PutWord(length, uint16_t(bytes.size()));
    FStream->WriteBuffer(length, 2);
    FStream->WriteBuffer(bytes.constData(), bytes.size());
    IncColRow();
}

void TDBGridEhExportAsXLS::WriteTitleRow(TColumnsEhList* ColumnsList)
{
    for (int i = 0; i < ColumnsList->Count(); ++i)
        WriteLabelCell(ColumnsList->Items(i)->Title()->Caption());
}

// The order of the checks matters. A key pick-list column is written as its displayed text before
// the null test, so a null key still gets its text. Other null fields become blank cells. Integer
// types go to RK, floating and BCD types to NUMBER, and anything else is written as displayed
// text.
void TDBGridEhExportAsXLS::WriteDataCell(TColumnEh* Column, TColCellParamsEh* CellParams)
{
    TField* field = Column->Field();
    if (!field) {
        WriteBlankCell();
        return;
    }
    if (Column->GetBarType() == ctKeyPickList) {
        WriteLabelCell(CellParams->Text());
        return;
    }
    if (field->IsNull()) {
        WriteBlankCell();
        return;
    }
    switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBytes:
    case ftAutoInc:
        WriteRkCell(field->AsInteger());
        break;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        WriteNumberCell(field->AsFloat());
        break;
    default:
        WriteLabelCell(CellParams->Text());
        break;
    }
}

// Sum and count footers are written as numbers taken from FooterValue. A column with no used
// footer, or any other footer type, gets the footer's displayed text.
void TDBGridEhExportAsXLS::WriteFooterCell(int DataCol, int Row, TColumnEh* Column, TFont*, TColor, TAlignment,
                                           const QString& Text)
{
    TColumnFooterEh* footer = Column->UsedFooter(Row);
    if (footer && (footer->ValueType() == fvtSum || footer->ValueType() == fvtCount))
        WriteNumberCell(FooterValue(Row, DataCol).ToDouble());
    else
        WriteLabelCell(Text);
}
