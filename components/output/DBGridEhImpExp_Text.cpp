// The tab-separated text writers (8-bit and UTF-16) and the CSV writer.
#include "DBGridEhImpExp.h"

#include <QVarLengthArray>

namespace {

using TByteBuf = QVarLengthArray<char, 512>;

// Text in cp1251, with Quote (when not 0) doubled. ASCII and the basic Cyrillic letters, nearly
// every cell, are mapped here without a temporary; the rest goes through the code page table.
void AppendCP1251(TByteBuf& Out, QStringView Text, char16_t Quote)
{
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t u = Text[i].unicode();
        if (u < 0x80) {
            Out.append(char(u));
            if (u == Quote)
                Out.append(char(u));
        } else if (u >= 0x410 && u <= 0x44F) {
            Out.append(char(u - 0x410 + 0xC0));
        } else {
            // A surrogate pair is one character, so one '?'.
            const qsizetype n = QChar::isHighSurrogate(u) && i + 1 < Text.size() && Text[i + 1].isLowSurrogate() ? 2 : 1;
            const QByteArray one = UnicodeToCP1251(Text.mid(i, n).toString());
            Out.append(one.constData(), one.size());
            i += n - 1;
        }
    }
}

void WriteUtf16(TStream* Stream, const QString& Text)
{
    // QString holds UTF-16 in the machine's order; the files are little-endian.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "UTF-16 output assumes a little-endian machine");
    Stream->WriteBuffer(Text.utf16(), int64_t(Text.size()) * 2);
}

}  // namespace

// ---------------------------------------------------------------- TDBGridEhExportAsText

void TDBGridEhExportAsText::ExportToStream(TStream* AStream, bool IsExportAll)
{
    FirstRec = true;
    TDBGridEhExport::ExportToStream(AStream, IsExportAll);
}

void TDBGridEhExportAsText::WriteText(const QString& Text)
{
    TByteBuf bytes;
    AppendCP1251(bytes, Text, 0);
    FStream->WriteBuffer(bytes.constData(), bytes.size());
}

void TDBGridEhExportAsText::BeginRow()
{
    if (FirstRec)
        FirstRec = false;
    else
        FStream->WriteBuffer("\r\n", 2);
}

void TDBGridEhExportAsText::BeginCell()
{
    if (FirstCell)
        FirstCell = false;
    else
        FStream->WriteBuffer("\t", 1);
}

void TDBGridEhExportAsText::WriteTitleRow(TColumnsEhList* ColumnsList)
{
    BeginRow();
    FirstCell = true;
    for (int i = 0; i < ColumnsList->Count(); ++i) {
        BeginCell();
        WriteText(ColumnsList->Items(i)->Title()->Caption());
    }
}

void TDBGridEhExportAsText::WriteRecordRow(TColumnsEhList* ColumnsList)
{
    BeginRow();
    FirstCell = true;
    TDBGridEhExport::WriteRecordRow(ColumnsList);
}

void TDBGridEhExportAsText::WriteDataCell(TColumnEh*, TColCellParamsEh* CellParams)
{
    BeginCell();
    WriteText(CellParams->Text());
}

void TDBGridEhExportAsText::WriteFooterRow(TColumnsEhList* ColumnsList, int FooterNo)
{
    BeginRow();
    FirstCell = true;
    TDBGridEhExport::WriteFooterRow(ColumnsList, FooterNo);
}

void TDBGridEhExportAsText::WriteFooterCell(int, int, TColumnEh*, TFont*, TColor, TAlignment, const QString& Text)
{
    BeginCell();
    WriteText(Text);
}

// ---------------------------------------------------------------- TDBGridEhExportAsUnicodeText

void TDBGridEhExportAsUnicodeText::BeginRow()
{
    if (FirstRec)
        FirstRec = false;
    else
        WriteUtf16(FStream, QStringLiteral("\r\n"));
}

void TDBGridEhExportAsUnicodeText::BeginCell()
{
    if (FirstCell)
        FirstCell = false;
    else
        WriteUtf16(FStream, QStringLiteral("\t"));
}

void TDBGridEhExportAsUnicodeText::WriteText(const QString& Text) { WriteUtf16(FStream, Text); }

// ---------------------------------------------------------------- TDBGridEhExportAsCSV

TDBGridEhExportAsCSV::TDBGridEhExportAsCSV() : FSeparator(';'), FQuoteChar('"') {}

void TDBGridEhExportAsCSV::BeginCell()
{
    if (FirstCell)
        FirstCell = false;
    else if (FSeparator != 0)
        FStream->WriteBuffer(&FSeparator, 1);
}

void TDBGridEhExportAsCSV::WriteQuoted(const QString& Text)
{
    if (FQuoteChar == 0) {
        WriteText(Text);
        return;
    }
    TByteBuf bytes;
    bytes.append(FQuoteChar);
    AppendCP1251(bytes, Text, char16_t(uchar(FQuoteChar)));
    bytes.append(FQuoteChar);
    FStream->WriteBuffer(bytes.constData(), bytes.size());
}

void TDBGridEhExportAsCSV::WriteTitleRow(TColumnsEhList* ColumnsList)
{
    BeginRow();
    FirstCell = true;
    for (int i = 0; i < ColumnsList->Count(); ++i) {
        BeginCell();
        WriteQuoted(ColumnsList->Items(i)->Title()->Caption());
    }
}

void TDBGridEhExportAsCSV::WriteDataCell(TColumnEh*, TColCellParamsEh* CellParams)
{
    BeginCell();
    WriteQuoted(CellParams->Text());
}

void TDBGridEhExportAsCSV::WriteFooterCell(int, int, TColumnEh*, TFont*, TColor, TAlignment, const QString& Text)
{
    BeginCell();
    WriteQuoted(Text);
}
