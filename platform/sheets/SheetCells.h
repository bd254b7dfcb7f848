// The cells of one worksheet as the readers record them, apart from any Variant, so the
// readers can be checked on their own. Cells are kept sparse and sorted by row and column:
// a 200,000-row sheet costs 16 bytes a cell holding a value plus its text, kept in one
// store; blanks only widen the used range.
#pragma once

#include "SheetFormulas.h"
#include "platform/rtl/System.h"

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

enum class TCellKind : uint8_t {
    Empty,    // no cell, or a cell recorded without a value (a styled blank)
    Number,   // a double
    Date,     // a date-time in the runtime's day numbering (TDateTime)
    Text,
    Boolean,
    Error,    // a spreadsheet error value such as #N/A; Number() holds its code (2042)
};

// What the file holds of a formula cell's result. A program that writes workbooks without
// calculating them leaves no result, or one that only stands in for it.
enum class TFormulaResult : uint8_t {
    Kept,        // the result as last calculated, or no formula at all
    Missing,     // no result: the cell reads as it stands (empty, or the 0 put in its place)
    EmptyText,   // the empty text, which is also what such programs put in place of a result
    KeptZero,    // the number 0 of a formula not worked out here: calculated, or left by a program
                 // that saved the formulas without calculating them (opened and saved again
                 // without recalculating)
    StaleZero,   // the number 0 where the formula, worked out from the values the file keeps,
                 // gives another: a recalculation would change it
    CheckedZero, // the number 0, which the formula worked out from the values the file keeps
                 // gives too
};

// A text kept in the sheet's character store; cells that share a text share its ref.
struct TStringRef {
    uint32_t Offset;
    uint32_t Length;
};

// Spreadsheet error codes as automation reports them (added to 0x800A0000 in a Variant).
int SheetErrorCode(const QString& errorText);   // "#N/A" -> 2042; unknown texts -> 2015 (#VALUE!)
QString SheetErrorText(int code);               // 2042 -> "#N/A"; unknown codes -> "#VALUE!"
// The letters of a 1-based column: 1 -> "A", 55 -> "BC".
QByteArray SheetColumnName(int col);

class TSheetCells {
public:
    // The used range: the bounding box of the recorded cells. A sheet without cells has the
    // one-cell range A1, as a spreadsheet reports it.
    int FirstRow() const { return FFirstRow; }     // sheet row of the range's first cell, 1-based
    int FirstCol() const { return FFirstCol; }
    int RowCount() const { return FRowCount; }
    int ColCount() const { return FColCount; }
    size_t CellCount() const { return FCells.size(); }   // cells holding a value

    // Addressed from (1,1) at the range's first cell. Outside the range: Empty.
    TCellKind Kind(int row, int col) const;
    double Number(int row, int col) const;   // Number, Date, Error code; 0 otherwise
    bool Boolean(int row, int col) const;
    QString Text(int row, int col) const;    // Text only; "" otherwise

    // What kept a row from being read faithfully (a csv line holding bytes that are no
    // UTF-8, replaced by U+FFFD; a text longer than a cell holds), addressed like the cells;
    // "" for a sound row.
    QString RowProblem(int row) const;
    // The sheet's first such problem with its sheet row; {0, ""} when every row is sound.
    std::pair<int, QString> FirstRowProblem() const;

    // What the file holds of the result of the formula at a cell, addressed like the cells.
    TFormulaResult FormulaResult(int row, int col) const;
    // The first formula, row by row, whose result is noted so, addressed like the cells (it may
    // lie outside the range: above or left of it, 0 or less); {0, 0} when there is none.
    std::pair<int, int> FindFormulaResult(TFormulaResult result) const;

    // The first cell, row by row, holding Text between blanks, addressed like the cells;
    // {0, 0} when no cell does.
    std::pair<int, int> FindText(QStringView Text) const;

    // The same range, cells (kind, value, text), formula results and row problems: what reading every cell of
    // both would find equal, without visiting the empty ones of a wide range.
    bool SameAs(const TSheetCells& other) const;

private:
    friend class TSheetCellsBuilder;
#pragma pack(push, 4)
    struct Cell {
        uint32_t Row;        // sheet coordinates, 1-based
        uint16_t Col;
        TCellKind Kind;
        uint8_t Local;       // text in a part builder's own store, rebased by Append
        union {
            double Num;
            TStringRef Str;  // into FChars
        };
    };
#pragma pack(pop)
    static_assert(sizeof(Cell) == 16);
    const Cell* Find(int row, int col) const;

    std::vector<Cell> FCells;            // sorted by (Row, Col), one per position; values only
    std::vector<uint32_t> FRowStart;     // FRowCount + 1 offsets into FCells
    std::vector<char16_t> FChars;        // every text, one after another
    int FFirstRow = 1, FFirstCol = 1, FRowCount = 1, FColCount = 1;
    std::vector<std::pair<int, QString>> FRowProblems;   // by sheet row, one each
    struct FormulaNote {
        uint32_t Row;
        uint16_t Col;
        TFormulaResult Result;
        bool operator==(const FormulaNote&) const = default;
    };
    std::vector<FormulaNote> FFormulaNotes;   // formulas without a kept result, by sheet row and column
};

// Collects cells in any order (a later cell at the same position replaces an earlier one)
// and sorts them once at the end.
class TSheetCellsBuilder {
public:
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxCols = 16384;
    // The most characters (UTF-16 units) a cell holds. A longer text is not kept: a cell given
    // one stays empty and its row gets a problem naming the cell.
    static constexpr int MaxCellChars = 32767;

    // Strings shared by many cells (a workbook's string table) are added once and referred
    // to by their ref. A text longer than a cell holds gives OverlongString().
    TStringRef AddString(QStringView s);
    // Stands for a text longer than a cell holds, which a reader may give without keeping it.
    static constexpr TStringRef OverlongString() { return {0, uint32_t(MaxCellChars) + 1}; }

    // Coordinates are 1-based sheet coordinates; outside the sheet's limits they raise.
    // A blank (a cell recorded without a value) is not kept, it only widens the used range:
    // a sheet of millions of styled blanks costs nothing per blank.
    void SetBlank(int row, int col);
    void SetNumber(int row, int col, double v);
    void SetDate(int row, int col, TDateTime v);
    void SetText(int row, int col, QStringView s);
    // Inline: the xlsx reader's most frequent call, once per cell of a shared string.
    [[gnu::always_inline]] void SetStringRef(int row, int col, TStringRef s)
    {
        if (s.Length <= uint32_t(MaxCellChars))
            Add(row, col, TCellKind::Text, 0, s);
        else
            SetOverlong(row, col);
    }
    void SetBoolean(int row, int col, bool v);
    void SetError(int row, int col, int code);
    // The first problem noted for a sheet row is the one kept.
    void AddRowProblem(int row, const QString& text);
    // A formula at the cell whose result the file does not keep (Kept notes nothing); the
    // cell's value is set as for any other cell.
    void NoteFormulaResult(int row, int col, TFormulaResult result);
    // A formula at the cell keeping the number 0, as far as it is known (empty: not at all).
    // Finish works it out from the sheet's values and notes the 0 KeptZero, StaleZero or
    // CheckedZero.
    void NoteZeroFormula(int row, int col, const TFormula& formula);

    // Moves in the cells of a builder that read a later stretch of the same sheet; texts it
    // added itself move into this store, refs to this builder's texts stay as they are.
    void Append(TSheetCellsBuilder&& part);

    TSheetCells Finish();

    size_t Count() const { return FOut.FCells.size(); }
    // Room for n cells in all, when a reader can tell how many are coming.
    void Reserve(size_t n);
    // The room taken for cells and not written yet, in bytes: a reader may have its pages
    // faulted in on a spare thread.
    std::pair<char*, size_t> Room()
    {
        auto& cells = FOut.FCells;
        return {reinterpret_cast<char*>(cells.data() + cells.size()), (cells.capacity() - cells.size()) * sizeof(TSheetCells::Cell)};
    }
    // Room for n characters of text in all.
    void ReserveChars(size_t n);

private:
    // Inline: a reader calls it once a cell.
    [[gnu::always_inline]] void Add(int row, int col, TCellKind kind, double num, TStringRef str)
    {
        CheckOnSheet(row, col);
        TSheetCells::Cell c;
        c.Row = uint32_t(row);
        c.Col = uint16_t(col);
        c.Kind = kind;
        c.Local = 0;
        if (kind == TCellKind::Text)
            c.Str = str;
        else
            c.Num = num;
        auto& cells = FOut.FCells;
        if (FSorted && !cells.empty()) {
            const auto& b = cells.back();
            if (b.Row > c.Row || (b.Row == c.Row && b.Col >= c.Col))
                FSorted = false;
        }
        cells.push_back(c);
    }
    static void CheckOnSheet(int row, int col)
    {
        if (row < 1 || row > MaxRows || col < 1 || col > MaxCols)
            OffSheet(row, col);
    }
    [[noreturn]] static void OffSheet(int row, int col);
    void SetOverlong(int row, int col);
    void WorkOutZeroFormulas();
    TSheetCells FOut;
    bool FSorted = true;
    // The formulas of NoteZeroFormula, one after another, and where each starts.
    struct ZeroFormula {
        uint32_t Row;
        uint16_t Col;
        uint32_t First, Count;
    };
    std::vector<ZeroFormula> FZeroFormulas;
    std::vector<TFormulaStep> FZeroSteps;
    // The bounding box of the blanks; empty while MinRow > MaxRow.
    struct TBox {
        uint32_t MinRow = UINT32_MAX, MaxRow = 0, MinCol = UINT32_MAX, MaxCol = 0;
        void Add(uint32_t row, uint32_t col);
        void Add(const TBox& b);
    } FBlanks;
};
