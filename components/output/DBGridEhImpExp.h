// Writing what a data grid shows to a stream or a file: the walk over records and columns with
// footer totals over exactly the written records, and the writers of tab-separated text (8-bit
// and UTF-16), semicolon-separated CSV, the Excel BIFF worksheet and RTF.
#pragma once

#include "components/dbgrid/DBGridEh.h"
#include "components/foundation/PlatformBridgeEh.h"
#include "platform/rtl/Streams.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TFreeNotifier;

// Raised when a grid cannot be written in the chosen format (too many rows for a worksheet), or
// has no data to write or to paste into.
class EDBGridEhExportError : public Exception {
public:
    using Exception::Exception;
};

// The grid an exporter or importer works on, kept in the object's own field and let go of when
// the grid is freed: the object then refuses to run rather than reach a freed grid.
class TGridRefEh {
public:
    explicit TGridRefEh(TCustomDBGridEh*& Field);
    ~TGridRefEh();
    TGridRefEh(const TGridRefEh&) = delete;
    TGridRefEh& operator=(const TGridRefEh&) = delete;
    void Set(TCustomDBGridEh* Value);

private:
    TCustomDBGridEh*& FField;
    std::unique_ptr<TFreeNotifier> FWatch;
};

// The cell texts one export formed, for the next exports of the same selection to take in the
// same order instead of forming them again: the clipboard copy writes one selection in several
// formats.
class TExportCellTexts {
public:
    // Room for about Cells texts, so that the store is not moved as it grows.
    void Reserve(size_t Cells)
    {
        FEnds.reserve(Cells);
        FChars.reserve(Cells * 16);
    }
    void Put(QStringView Text)
    {
        FChars.insert(FChars.end(), Text.utf16(), Text.utf16() + Text.size());
        FEnds.push_back(FChars.size());
    }
    // The next text into Text, as a view of the kept characters (valid while this lives);
    // false when none is left. Kept in one block, the texts are read back in order without
    // touching a heap block per cell.
    bool Take(QString& Text)
    {
        if (FNext >= FEnds.size())
            return false;
        const size_t start = FNext == 0 ? 0 : FEnds[FNext - 1];
        const size_t end = FEnds[FNext++];
        if (end == start)
            Text.clear();
        else
            Text.setRawData(reinterpret_cast<const QChar*>(FChars.data() + start), qsizetype(end - start));
        return true;
    }
    // From now on texts are taken, from the first one on.
    void Replay()
    {
        FReplaying = true;
        FNext = 0;
    }
    bool Replaying() const { return FReplaying; }

private:
    std::vector<char16_t> FChars;
    std::vector<size_t> FEnds;
    size_t FNext = 0;
    bool FReplaying = false;
};

class TDBGridEhExport : public TObject {
public:
    TDBGridEhExport();
    ~TDBGridEhExport() override;
    TDBGridEhExport(const TDBGridEhExport&) = delete;
    TDBGridEhExport& operator=(const TDBGridEhExport&) = delete;

    // The grid is let go of when it is freed: an export then refuses.
    TCustomDBGridEh* DBGridEh() const { return FDBGridEh; }
    void SetDBGridEh(TCustomDBGridEh* Value) { FGridRef.Set(Value); }

    virtual void ExportToStream(TStream* AStream, bool IsExportAll);
    // Written to a temporary file beside the target and renamed over it only when the whole
    // export succeeded, so a failure never leaves a partial file under the target name.
    virtual void ExportToFile(const QString& FileName, bool IsExportAll);

    // Cell texts shared with other exports of the same selection (not owned).
    void SetCellTexts(TExportCellTexts* Value) { FCellTexts = Value; }

    // The footer totals of the last export.
    const TFooterValues& FooterValues() const { return FFooterValues; }
    // The raw total of footer row Row of the column at position Col of ExpCols.
    Currency FooterValue(int Row, int Col) const;
    TColumnsEhList* ExpCols() const { return FExpCols; }

protected:
    virtual void AccumulateFooterValues();
    virtual void WritePrefix() {}
    virtual void WriteSuffix() {}
    virtual void WriteTitleRow(TColumnsEhList* ColumnsList) {}
    virtual void WriteRecordRow(TColumnsEhList* ColumnsList);
    virtual void WriteDataCell(TColumnEh* Column, TColCellParamsEh* CellParams) {}
    virtual void WriteFooterRow(TColumnsEhList* ColumnsList, int FooterNo);
    virtual void WriteFooterCell(int DataCol, int Row, TColumnEh* Column, TFont* AFont, TColor Background,
                                 TAlignment Alignment, const QString& Text)
    {
    }
    // Called once the columns and the number of records to write are known, before anything is
    // written; a format with limits refuses here.
    virtual void CheckSize(int ColumnCount, int RowCount) {}
    // False for a format that writes values, not texts: cells without events then form none.
    virtual bool UsesCellTexts() const { return true; }
    // True for a class of this unit, which reads of a cell without events no more than its text
    // (UsesCellTexts) and font (FCellFontUsed): the rest is then left unformed. Any other class,
    // one derived from a writer of this unit too, is given every parameter as the grid paints it.
    virtual bool LeanCells() const;
    // What a writer formed but has not yet written to the stream; written when the export fails
    // part-way, so a caller's stream keeps everything before the failure, as cell by cell.
    virtual void WriteFormed() {}
    // Writes to the stream; what a failed write left is never written again.
    void WriteOut(const void* Buffer, int64_t Count);

    // The text of the exporter's own total of a sum or count footer.
    QString FooterTotalText(int Row, int Col, TColumnEh* Column);
    TDataSet* DataSet() const;

    TStream* FStream = nullptr;
    TCustomDBGridEh* FDBGridEh = nullptr;
    // The record row gives the cell parameters the column's font even without a cell event.
    bool FCellFontUsed = false;
    TColumnsEhList* FExpCols = nullptr;
    std::unique_ptr<TColCellParamsEh> FColCellParamsEh;
    TFooterValues FFooterValues;

    // The font the column gives its cells: read once per export while no cell event runs.
    TFont* ColumnFont(TColumnEh* Column);
    // The position in the row's column list of the cell WriteDataCell is given.
    int FCellCol = -1;

private:
    // What a column gives each of its cells; nothing changes it during an export without events.
    struct TColumnLook {
        TColumnEh* Column;
        TFont* Font;
        TColor Color;
        TAlignment Alignment;
    };
    void SetCellText(TColumnEh* Column, bool ColumnEvent, QString& Text);
    const TColumnLook& Look(TColumnsEhList* Columns, int Index);
    void Prepare(TColumnsEhList* Columns, int RowCount);
    void WriteFooterRows(TColumnsEhList* Columns);
    void WriteAllRecords(TColumnsEhList* Columns);
    // The grid's own texts of the footers that are not the export's totals, taken before the
    // walk moves the cursor: a field value footer shows the current record, as on the screen.
    void TakeGridFooterTexts();

    std::unique_ptr<TColumnsEhList> FOwnedExpCols;
    std::map<std::pair<int, TColumnEh*>, QString> FGridFooterTexts;   // by footer row and column
    TGridRefEh FGridRef{FDBGridEh};
    bool FLeanCells = true;
    bool FStreamFailed = false;
    TExportCellTexts* FCellTexts = nullptr;
    std::vector<TColumnLook> FLooks;
    TColumnsEhList* FLooksOf = nullptr;
    const TColumnLook* FCellLook = nullptr;
    std::vector<TColumnEh*> FFooterColumns;
};

using TDBGridEhExportClass = std::unique_ptr<TDBGridEhExport> (*)();

template <class T>
std::unique_ptr<TDBGridEhExport> MakeExporter()
{
    return std::make_unique<T>();
}

// Tab-separated text in the 8-bit code page; CR LF between rows, none after the last.
class TDBGridEhExportAsText : public TDBGridEhExport {
public:
    void ExportToStream(TStream* AStream, bool IsExportAll) override;

protected:
    void WriteTitleRow(TColumnsEhList* ColumnsList) override;
    void WriteRecordRow(TColumnsEhList* ColumnsList) override;
    void WriteDataCell(TColumnEh* Column, TColCellParamsEh* CellParams) override;
    void WriteFooterRow(TColumnsEhList* ColumnsList, int FooterNo) override;
    void WriteFooterCell(int DataCol, int Row, TColumnEh* Column, TFont* AFont, TColor Background,
                         TAlignment Alignment, const QString& Text) override;
    void WriteSuffix() override;
    void WriteFormed() override;
    virtual void BeginRow();
    virtual void BeginCell();
    virtual void WriteText(const QString& Text);
    // What is written goes here first, and to the stream some rows at a time.
    void FlushOut();

    bool FirstRec = true;
    bool FirstCell = true;
    std::string FOut;
};

// The same as the text writer, in UTF-16 little-endian code units without a byte-order mark.
class TDBGridEhExportAsUnicodeText : public TDBGridEhExportAsText {
protected:
    void BeginRow() override;
    void BeginCell() override;
    void WriteText(const QString& Text) override;
};

// Every title, data and footer cell quoted, inner quotes doubled, cells separated by ";".
class TDBGridEhExportAsCSV : public TDBGridEhExportAsText {
public:
    TDBGridEhExportAsCSV();
    char Separator() const { return FSeparator; }
    void SetSeparator(char Value) { FSeparator = Value; }

protected:
    void WriteTitleRow(TColumnsEhList* ColumnsList) override;
    void WriteDataCell(TColumnEh* Column, TColCellParamsEh* CellParams) override;
    void WriteFooterCell(int DataCol, int Row, TColumnEh* Column, TFont* AFont, TColor Background,
                         TAlignment Alignment, const QString& Text) override;
    void BeginCell() override;
    void WriteQuoted(const QString& Text);

    char FSeparator;
    char FQuoteChar;
};

// One worksheet of BIFF records: numbers as numbers, everything else as text.
class TDBGridEhExportAsXLS : public TDBGridEhExport {
public:
    void ExportToStream(TStream* AStream, bool IsExportAll) override;

    // A sheet's row numbers are 16-bit.
    static constexpr int MaxRows = 65536;
    static constexpr int MaxCols = 256;

protected:
    void WritePrefix() override;
    void WriteSuffix() override;
    void WriteTitleRow(TColumnsEhList* ColumnsList) override;
    void WriteDataCell(TColumnEh* Column, TColCellParamsEh* CellParams) override;
    void WriteFooterCell(int DataCol, int Row, TColumnEh* Column, TFont* AFont, TColor Background,
                         TAlignment Alignment, const QString& Text) override;
    void CheckSize(int ColumnCount, int RowCount) override;

    void WriteBlankCell();
    void WriteNumberCell(double Value);
    void WriteRkCell(int Value);
    void WriteLabelCell(const QString& Text);

    uint16_t FCol = 0;
    uint16_t FRow = 0;

private:
    void WriteCellHeader(uint16_t Id, uint16_t Length, uint16_t Format);
    void IncColRow();
    int FRowsWritten = 0;
};

// One RTF table: title rows, record rows and footer rows with borders, shading, fonts, colours
// and the grid's column widths. The body is built first, since the colour and font tables that
// precede it are complete only once every cell is formed.
class TDBGridEhExportAsRTF : public TDBGridEhExport {
public:
    TDBGridEhExportAsRTF();
    void ExportToStream(TStream* AStream, bool IsExportAll) override;
    // The same document as one byte array, written in place (empty when nothing is written).
    QByteArray ExportToBytes(bool IsExportAll);

    // Text as RTF characters: "\", "{" and "}" escaped, line breaks as \line, code units from
    // 128 on as \u escapes, so the document is plain ASCII.
    static void AppendEncoded(std::string& Out, QStringView Text);

protected:
    void WriteSuffix() override;
    void WriteTitleRow(TColumnsEhList* ColumnsList) override;
    void WriteRecordRow(TColumnsEhList* ColumnsList) override;
    void WriteDataCell(TColumnEh* Column, TColCellParamsEh* CellParams) override;
    void WriteFooterRow(TColumnsEhList* ColumnsList, int FooterNo) override;
    void WriteFooterCell(int DataCol, int Row, TColumnEh* Column, TFont* AFont, TColor Background,
                         TAlignment Alignment, const QString& Text) override;

    int ColorIndex(TColor Color);
    int FontIndex(const QString& Name);

private:
    struct TBorders {
        bool Left, Top, Bottom, Right;
    };
    static constexpr TBorders AllBorders{true, true, true, true};
    struct TCell {
        TAlignment Alignment = taLeftJustify;
        std::unique_ptr<TFont> Font = std::make_unique<TFont>();
        TColor Background = clWindow;
        QString Text;
    };
    // The rows into the cache after HeadRoom bytes, gathering the colour and font tables.
    void WriteBody(bool IsExportAll, int64_t HeadRoom);
    // The document's start with the colour and font tables.
    std::string Head();
    void WriteMultiTitleRows(TColumnsEhList* ColumnsList);
    void BeginRowDefinition();
    void AppendCellDefinition(int Right, TColor Shading, TBorders Borders = AllBorders);
    void AppendCellStart(std::string& Out, TAlignment Alignment, int Space, TFont* Font, TColor Background);
    void AppendCell(TAlignment Alignment, int Space, TFont* Font, TColor Background, QStringView Text);
    void EndRow();
    void FlushRow();
    const std::vector<int>& CellEdges(TColumnsEhList* ColumnsList);
    int CellSpace() const;

    std::unique_ptr<TBytesStream> FCacheStream;
    std::vector<COLORREF> ColorTblList;
    QStringList FontTblList;
    std::string FRow;
    std::vector<TCell> FFooterCells;
    std::vector<int> FEdges;
    TColumnsEhList* FEdgesOf = nullptr;
    std::string FRecordRow;
    TColumnsEhList* FRecordRowOf = nullptr;
    struct TCellStart {
        TColumnEh* Column = nullptr;
        TAlignment Alignment = taLeftJustify;
        TColor Background = clNone;
        std::string Text;
    };
    // By the cell's position in the row.
    std::vector<TCellStart> FCellStarts;
    size_t FFooterCellCount = 0;
};

// Typed cell values in the interchange stream "VCLDBIF": a header, one descriptor per column,
// then one tagged value per cell, row after row, and an end tag.
class TDBGridEhExportAsVCLDBIF : public TDBGridEhExport {
protected:
    void WritePrefix() override;
    void WriteSuffix() override;
    void WriteDataCell(TColumnEh* Column, TColCellParamsEh* CellParams) override;
    void WriteFooterRow(TColumnsEhList* ColumnsList, int FooterNo) override {}
    bool UsesCellTexts() const override { return false; }
    void WriteFormed() override;

private:
    QByteArray FCell;
};

// The interchange stream's value tags.
enum : uint8_t {
    VCLDBIF_End = 0,
    VCLDBIF_NoValue = 1,
    VCLDBIF_Null = 2,
    VCLDBIF_Integer = 3,
    VCLDBIF_Double = 4,
    VCLDBIF_String = 5,
    VCLDBIF_Bytes = 6,
    VCLDBIF_WideString = 7,
};

// ---------------------------------------------------------------- import

// Writes values from a stream into the records of the grid's dataset, column by column, along
// the grid's selection. A paste is all or nothing per record: when it stops in a record (an
// error, or the user's No), that record's values are taken back.
class TDBGridEhImport : public TObject {
public:
    TDBGridEhImport();
    ~TDBGridEhImport() override;
    TDBGridEhImport(const TDBGridEhImport&) = delete;
    TDBGridEhImport& operator=(const TDBGridEhImport&) = delete;

    // The grid is let go of when it is freed: an import then refuses.
    TCustomDBGridEh* DBGridEh() const { return FDBGridEh; }
    void SetDBGridEh(TCustomDBGridEh* Value) { FGridRef.Set(Value); }

    virtual void ImportFromStream(TStream* AStream, bool IsImportAll);
    virtual void ImportFromFile(const QString& FileName, bool IsImportAll);

protected:
    virtual void ReadPrefix() {}
    virtual void ReadSuffix() {}
    virtual void ReadRecord(TColumnsEhList* ColumnsList);
    virtual void ReadValue(TColumnEh* Column) {}

    // The question after a value that could not be set; No ends the import silently.
    void AskToIgnoreError(const Exception& E);
    TDataSet* DataSet() const;

    TCustomDBGridEh* FDBGridEh = nullptr;
    TStream* FStream = nullptr;
    TColumnsEhList* FImpCols = nullptr;
    bool Eos = false;
    bool FIgnoreAll = false;

private:
    void InsertLoop(bool Append);
    TGridRefEh FGridRef{FDBGridEh};
};

using TDBGridEhImportClass = std::unique_ptr<TDBGridEhImport> (*)();

template <class T>
std::unique_ptr<TDBGridEhImport> MakeImporter()
{
    return std::make_unique<T>();
}

enum TImportTextSreamState { itssChar, itssTab, itssNewLine, itssEof };

// Tab-separated text in the 8-bit code page: records end with CR LF or LF, the text with a zero
// byte or the end of the stream. Fields are taken as they stand, quotes included, as the copy
// writes them.
class TDBGridEhImportAsText : public TDBGridEhImport {
protected:
    void ReadPrefix() override;
    void ReadRecord(TColumnsEhList* ColumnsList) override;
    void ReadValue(TColumnEh* Column) override;
    // The whole text up to its end, decoded; a text it cannot be raises the format error.
    virtual QString DecodeText(const QByteArray& Bytes);
    virtual QString ErrorPlace() const;
    [[noreturn]] void FormatError() const;

    TImportTextSreamState FLastState = itssNewLine;
    QString FLastString;

private:
    void ReadField();
    QString FText;
    qsizetype FPos = 0;
};

// The same in UTF-16 little-endian code units; a leading byte-order mark is skipped.
class TDBGridEhImportAsUnicodeText : public TDBGridEhImportAsText {
protected:
    QString DecodeText(const QByteArray& Bytes) override;
    QString ErrorPlace() const override;
};

// Reads the interchange stream. The whole stream is checked before the first value is set, so
// a damaged one changes nothing.
class TDBGridEhImportAsVCLDBIF : public TDBGridEhImport {
public:
    void ImportFromStream(TStream* AStream, bool IsImportAll) override;

    struct TVCLDBIF_BOF {
        char Signatura[8];
        int32_t ColCount;
    };
    TVCLDBIF_BOF Prefix{};
    QStringList FieldNames;
    bool UseFieldNames = false;

protected:
    void ReadPrefix() override;
    void ReadRecord(TColumnsEhList* ColumnsList) override;
    void AssignValue(TColumnEh* Column, const Variant& Value);

    Variant LastValue;

private:
    // Reads one value at FPos into Value (nullptr: only checks it); the end tag sets Eos.
    void ReadValueFromVCLDBIFStream(Variant* Value);
    [[noreturn]] void FormatError() const;
    QByteArray FData;
    qsizetype FPos = 0;
    qsizetype FEnd = 0;
};

// ---------------------------------------------------------------- module routines

// Posts the record the grid's table holds in edit (a tick not yet left, a cell being typed)
// while the table's controls are live, so the grid's group rows and totals follow the post.
// Every output that walks the records calls it first: posted inside the walk, with the controls
// disabled, the edit would leave the rows laid out from the tree as it was before. An edit that
// cannot be written is taken back by its table and raises EDBGridEhExportError: NotMade (the
// output named, "Выгрузка не выполнена") and the reason, so that the user learns that nothing
// was written, copied or printed (a silent abort stays silent).
void PostPendingGridEdit(TCustomDBGridEh* DBGridEh, const QString& NotMade = QStringLiteral("Выгрузка не выполнена"));
// Raises EDBGridEhExportError for a grid with no data to write or paste into: none (or freed), no
// data source or dataset, or a closed one. Action names what is refused ("Выгрузка", "Вставка").
void CheckGridHasData(TCustomDBGridEh* DBGridEh, const QString& Action = QStringLiteral("Выгрузка"));
// The same before a paste or another import into the grid.
inline void CheckGridTakesImport(TCustomDBGridEh* DBGridEh) { CheckGridHasData(DBGridEh, QStringLiteral("Вставка")); }

void ExportGridToStream(TDBGridEhExportClass ExpClass, TCustomDBGridEh* DBGridEh, TStream* Stream, bool IsExportAll);
void ExportGridToFile(TDBGridEhExportClass ExpClass, TCustomDBGridEh* DBGridEh, const QString& FileName,
                      bool IsExportAll);
void ImportGridFromStream(TDBGridEhImportClass ImpClass, TCustomDBGridEh* DBGridEh, TStream* Stream, bool IsImportAll);

// The clipboard formats registered by name.
extern UINT CF_VCLDBIF;
extern UINT CF_CSV;
extern UINT CF_RICH_TEXT;

// The selection, or everything, on the clipboard in every format at once: 8-bit and UTF-16
// text, CSV, RTF and the interchange format.
void CopyGridSelectionToClipboard(TCustomDBGridEh* DBGridEh, bool IsExportAll);
void CutGridSelectionToClipboard(TCustomDBGridEh* DBGridEh, bool IsAll);
// The interchange format when the clipboard holds it, else UTF-16 text, else 8-bit text.
void PasteClipboardIntoGrid(TCustomDBGridEh* DBGridEh, bool IsImportAll);
// Deletes the selected records, clears the selected cells or columns, or deletes everything.
void DeleteGridSelection(TCustomDBGridEh* DBGridEh, bool IsAll);

// Registers the clipboard formats and gives the grid its edit actions; runs once.
void DBGridEhImpExpUnitStartUp();
