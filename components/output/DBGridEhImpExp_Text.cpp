// The tab-separated text writers (8-bit and UTF-16) and the CSV writer.
#include "DBGridEhImpExp.h"

#include <string>

namespace {

// Text in cp1251, with Quote (when not 0) doubled. ASCII and the basic Cyrillic letters, nearly
// every cell, are mapped here without a temporary; the rest goes through the code page table.
void AppendCP1251(std::string& Out, QStringView Text, char16_t Quote)
{
    size_t at = Out.size();
    // Room for every character doubled; trimmed at the end.
    Out.resize(at + size_t(Text.size()) * 2);
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t u = Text[i].unicode();
        if (u < 0x80) {
            Out[at++] = char(u);
            if (u == Quote)
                Out[at++] = char(u);
        } else if (u >= 0x410 && u <= 0x44F) {
            Out[at++] = char(u - 0x410 + 0xC0);
        } else {
            // A surrogate pair is one character, so one '?'.
            const qsizetype n = QChar::isHighSurrogate(u) && i + 1 < Text.size() && Text[i + 1].isLowSurrogate() ? 2 : 1;
            const QByteArray one = UnicodeToCP1251(Text.mid(i, n).toString());
            Out.resize(at);
            Out.append(one.constData(), size_t(one.size()));
            at = Out.size();
            Out.resize(at + size_t(Text.size() - i) * 2);
            i += n - 1;
        }
    }
    Out.resize(at);
}

void AppendUtf16(std::string& Out, QStringView Text)
{
    // QString holds UTF-16 in the machine's order; the files are little-endian.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "UTF-16 output assumes a little-endian machine");
    Out.append(reinterpret_cast<const char*>(Text.data()), size_t(Text.size()) * 2);
}

}  // namespace

// ---------------------------------------------------------------- TDBGridEhExportAsText

void TDBGridEhExportAsText::ExportToStream(TStream* AStream, bool IsExportAll)
{
    FirstRec = true;
    FOut.clear();
    TDBGridEhExport::ExportToStream(AStream, IsExportAll);
}

void TDBGridEhExportAsText::FlushOut()
{
    WriteOut(FOut.data(), int64_t(FOut.size()));
    FOut.clear();
}

void TDBGridEhExportAsText::WriteFormed() { FlushOut(); }

void TDBGridEhExportAsText::WriteSuffix() { FlushOut(); }

void TDBGridEhExportAsText::WriteText(const QString& Text) { AppendCP1251(FOut, Text, 0); }

void TDBGridEhExportAsText::BeginRow()
{
    // Rows gather in memory and go to the stream some at a time: one write per cell is slow.
    if (FOut.size() >= 64 * 1024)
        FlushOut();
    if (FirstRec)
        FirstRec = false;
    else
        FOut.append("\r\n", 2);
}

void TDBGridEhExportAsText::BeginCell()
{
    if (FirstCell)
        FirstCell = false;
    else
        FOut += '\t';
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

void TDBGridEhExportAsText::WriteDataCell(TColumnEh* Column, TColCellParamsEh* CellParams)
{
    BeginCell();
    // Where the grid prefers numbers in their edit form, the text carries them so too: a pasted
    // or read-back number then keeps its digits without the display format's decorations.
    if (Column && dynamic_cast<TNumericField*>(Column->Field()) &&
        FDBGridEh->ActualCenter()->PreferEditFormatForNumberFields)
        WriteText(Column->EditText());
    else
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
    if (FOut.size() >= 64 * 1024)
        FlushOut();
    if (FirstRec)
        FirstRec = false;
    else
        AppendUtf16(FOut, u"\r\n");
}

void TDBGridEhExportAsUnicodeText::BeginCell()
{
    if (FirstCell)
        FirstCell = false;
    else
        AppendUtf16(FOut, u"\t");
}

void TDBGridEhExportAsUnicodeText::WriteText(const QString& Text) { AppendUtf16(FOut, Text); }

// ---------------------------------------------------------------- TDBGridEhExportAsCSV

TDBGridEhExportAsCSV::TDBGridEhExportAsCSV() : FSeparator(';'), FQuoteChar('"') {}

void TDBGridEhExportAsCSV::BeginCell()
{
    if (FirstCell)
        FirstCell = false;
    else if (FSeparator != 0)
        FOut += FSeparator;
}

void TDBGridEhExportAsCSV::WriteQuoted(const QString& Text)
{
    if (FQuoteChar == 0) {
        WriteText(Text);
        return;
    }
    FOut += FQuoteChar;
    AppendCP1251(FOut, Text, char16_t(uchar(FQuoteChar)));
    FOut += FQuoteChar;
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
