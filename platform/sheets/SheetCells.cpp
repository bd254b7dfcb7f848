/*
 * Holds a sheet's cell values in a compact read-only form and builds that form from cells added in
 * any order. TSheetCellsBuilder collects cells, texts, blanks, row problems and formula notes, and
 * builders filled separately can be merged with Append. Finish sorts the cells and removes
 * duplicates, computes the used range and the per-row cell index, then works out the formulas that
 * store 0. TSheetCells answers lookups by range-relative row and column: each row's cells are a
 * slice of FCells found through FRowStart, and texts are offset and length pairs into one shared
 * FChars buffer.
 */
#include "SheetCells.h"

#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <sys/mman.h>

namespace {
// Pairs each error text with its numeric code; both lookup functions below scan this table in
// order.
const struct {
    const char* text;
    int code;
} kSheetErrors[] = {
    {"#NULL!", 2000}, {"#DIV/0!", 2007}, {"#VALUE!", 2015}, {"#REF!", 2023},
    {"#NAME?", 2029}, {"#NUM!", 2036}, {"#N/A", 2042}, {"#GETTING_DATA", 2043},
};
}  // namespace

// Any text not in the table maps to the code of #VALUE!.
int SheetErrorCode(const QString& errorText)
{
    for (const auto& c : kSheetErrors)
        if (errorText == QLatin1String(c.text))
            return c.code;
    return 2015;
}

// Any unknown code gives "#VALUE!", so the two functions round-trip only the codes in the table.
QString SheetErrorText(int code)
{
    for (const auto& c : kSheetErrors)
        if (code == c.code)
            return QLatin1String(c.text);
    return QStringLiteral("#VALUE!");
}

// Letters are built from the right in bijective base 26: col 28 gives (27 % 26) = 'B', then col =
// 27 / 26 = 1 gives 'A', so "AB". Zero or a negative column gives an empty name.
QByteArray SheetColumnName(int col)
{
    QByteArray name;
    for (; col > 0; col = (col - 1) / 26)
        name.prepend(char('A' + (col - 1) % 26));
    return name;
}

// Row and column are 1-based within the used range. The column is shifted by FFirstCol to the
// stored sheet column (FFirstCol 3, col 1 gives column 3) and binary-searched in that row's slice,
// which Finish left sorted by column.
const TSheetCells::Cell* TSheetCells::Find(int row, int col) const
{
    if (row < 1 || row > FRowCount || col < 1 || col > FColCount || FCells.empty())
        return nullptr;
    const auto first = FCells.begin() + FRowStart[row - 1];
    const auto last = FCells.begin() + FRowStart[row];
    const uint16_t sheetCol = uint16_t(col + FFirstCol - 1);
    auto it = std::lower_bound(first, last, sheetCol, [](const Cell& c, uint16_t k) { return c.Col < k; });
    return it != last && it->Col == sheetCol ? &*it : nullptr;
}

// A missing cell reads as Empty.
TCellKind TSheetCells::Kind(int row, int col) const
{
    const Cell* c = Find(row, col);
    return c ? c->Kind : TCellKind::Empty;
}

// An Error cell returns its error code, which SetError stores in Num. A Boolean gives exactly 1 or
// 0, and text, Empty or a missing cell give 0.
double TSheetCells::Number(int row, int col) const
{
    const Cell* c = Find(row, col);
    if (!c)
        return 0;
    switch (c->Kind) {
    case TCellKind::Number:
    case TCellKind::Date:
    case TCellKind::Error:
        return c->Num;
    case TCellKind::Boolean:
        return c->Num != 0 ? 1 : 0;
    default:
        return 0;
    }
}

bool TSheetCells::Boolean(int row, int col) const
{
    const Cell* c = Find(row, col);
    return c && c->Kind == TCellKind::Boolean && c->Num != 0;
}

// A null QString is returned for anything but a Text cell; otherwise the characters are viewed
// through the cell's offset and length in FChars.
QString TSheetCells::Text(int row, int col) const
{
    const Cell* c = Find(row, col);
    if (!c || c->Kind != TCellKind::Text)
        return QString();
    return QString(reinterpret_cast<const QChar*>(FChars.data() + c->Str.Offset), qsizetype(c->Str.Length));
}

// Compares content rather than layout: texts by their characters, because two builders can store
// the same text at different offsets; Booleans by truth; Empty by kind alone; everything else by
// Num. Because `!(a == b)` is used, a NaN never equals itself.
bool TSheetCells::SameAs(const TSheetCells& other) const
{
    if (FFirstRow != other.FFirstRow || FFirstCol != other.FFirstCol || FRowCount != other.FRowCount
        || FColCount != other.FColCount || FCells.size() != other.FCells.size() || FRowProblems != other.FRowProblems
        || FFormulaNotes != other.FFormulaNotes)
        return false;
    for (size_t i = 0; i < FCells.size(); ++i) {
        const Cell& a = FCells[i];
        const Cell& b = other.FCells[i];
        if (a.Row != b.Row || a.Col != b.Col || a.Kind != b.Kind)
            return false;
        switch (a.Kind) {
        case TCellKind::Text:
            if (std::u16string_view(FChars.data() + a.Str.Offset, a.Str.Length)
                != std::u16string_view(other.FChars.data() + b.Str.Offset, b.Str.Length))
                return false;
            break;
        case TCellKind::Boolean:
            if ((a.Num != 0) != (b.Num != 0))
                return false;
            break;
        case TCellKind::Empty:
            break;
        default:
            if (!(a.Num == b.Num))
                return false;
        }
    }
    return true;
}

// FRowProblems is keyed by sheet row and kept sorted by AddRowProblem, so the range row is shifted
// and binary-searched.
QString TSheetCells::RowProblem(int row) const
{
    const int sheetRow = row + FFirstRow - 1;
    const auto it = std::lower_bound(FRowProblems.begin(), FRowProblems.end(), sheetRow,
                                     [](const auto& p, int r) { return p.first < r; });
    return it != FRowProblems.end() && it->first == sheetRow ? it->second : QString();
}

// Outside the range, or where no note exists, the result is Kept, since Kept is never stored. The
// notes are sorted by (Row, Col) only after Finish.
TFormulaResult TSheetCells::FormulaResult(int row, int col) const
{
    const uint32_t sheetRow = uint32_t(row + FFirstRow - 1);
    const uint16_t sheetCol = uint16_t(col + FFirstCol - 1);
    if (row < 1 || row > FRowCount || col < 1 || col > FColCount)
        return TFormulaResult::Kept;
    const auto it = std::lower_bound(FFormulaNotes.begin(), FFormulaNotes.end(), std::pair(sheetRow, sheetCol),
                                     [](const FormulaNote& n, std::pair<uint32_t, uint16_t> at) {
                                         return std::pair(n.Row, n.Col) < at;
                                     });
    return it != FFormulaNotes.end() && it->Row == sheetRow && it->Col == sheetCol ? it->Result : TFormulaResult::Kept;
}

// Scans the notes in sorted order, so the match is the topmost, then leftmost, one. Its
// coordinates are returned relative to the range, and {0, 0} means there is no match.
std::pair<int, int> TSheetCells::FindFormulaResult(TFormulaResult result) const
{
    for (const FormulaNote& n : FFormulaNotes)
        if (n.Result == result)
            return {int(n.Row) - FFirstRow + 1, int(n.Col) - FFirstCol + 1};
    return {0, 0};
}

// The pair holds the sheet row as stored, not a range row. {0, null} means there are no problems.
std::pair<int, QString> TSheetCells::FirstRowProblem() const
{
    return FRowProblems.empty() ? std::pair<int, QString>{0, QString()} : FRowProblems.front();
}

// Finds the first cell in row-major order whose text, with surrounding whitespace trimmed, equals
// Text. Cells shorter than Text are skipped early, because trimming can only shorten them.
std::pair<int, int> TSheetCells::FindText(QStringView Text) const
{
    for (const Cell& c : FCells) {
        if (c.Kind != TCellKind::Text || c.Str.Length < uint32_t(Text.size()))
            continue;
        const QStringView s(reinterpret_cast<const QChar*>(FChars.data() + c.Str.Offset), qsizetype(c.Str.Length));
        if (s.trimmed() == Text)
            return {int(c.Row) - FFirstRow + 1, int(c.Col) - FFirstCol + 1};
    }
    return {0, 0};
}

// Keeps the list sorted by row, with one text per row: the first problem added for a row stays and
// later ones are dropped.
void TSheetCellsBuilder::AddRowProblem(int row, const QString& text)
{
    auto& problems = FOut.FRowProblems;
    const auto it = std::lower_bound(problems.begin(), problems.end(), row, [](const auto& p, int r) { return p.first < r; });
    if (it == problems.end() || it->first != row)
        problems.insert(it, {row, text});
}

// Kept is not stored, because a missing note already reads as Kept. Notes are appended unsorted
// and sorted by Finish.
void TSheetCellsBuilder::NoteFormulaResult(int row, int col, TFormulaResult result)
{
    CheckOnSheet(row, col);
    if (result != TFormulaResult::Kept)
        FOut.FFormulaNotes.push_back({uint32_t(row), uint16_t(col), result});
}

// The formula's steps are appended to the shared FZeroSteps, and the record keeps their start
// index and count. An empty formula is only noted and is never worked out.
void TSheetCellsBuilder::NoteZeroFormula(int row, int col, const TFormula& formula)
{
    NoteFormulaResult(row, col, TFormulaResult::KeptZero);
    if (formula.empty())
        return;
    FZeroFormulas.push_back({uint32_t(row), uint16_t(col), uint32_t(FZeroSteps.size()), uint32_t(formula.size())});
    FZeroSteps.insert(FZeroSteps.end(), formula.begin(), formula.end());
}

// A text over MaxCellChars becomes the OverlongString reference instead of being stored. Offsets
// are 32-bit, so the shared buffer may not pass UINT32_MAX characters. The offset refers to this
// builder's FChars.
TStringRef TSheetCellsBuilder::AddString(QStringView s)
{
    if (s.size() > MaxCellChars)
        return OverlongString();
    auto& chars = FOut.FChars;
    if (chars.size() + size_t(s.size()) > UINT32_MAX)
        throw Exception(QStringLiteral("Слишком много текста на листе"));
    TStringRef ref{uint32_t(chars.size()), uint32_t(s.size())};
    chars.insert(chars.end(), s.utf16(), s.utf16() + s.size());
    return ref;
}

// Local marks the offset as relative to this builder's buffer, so Append knows to rebase it. This
// depends on SetStringRef leaving the new cell last in FCells.
void TSheetCellsBuilder::SetText(int row, int col, QStringView s)
{
    const TStringRef ref = AddString(s);
    SetStringRef(row, col, ref);
    if (ref.Length <= uint32_t(MaxCellChars))
        FOut.FCells.back().Local = 1;
}

// Moves everything from part into this builder and leaves part empty. Its texts land after the
// existing ones, so each Local text offset is raised by base. For example, 100 existing characters
// and a part offset of 5 give 105.
void TSheetCellsBuilder::Append(TSheetCellsBuilder&& part)
{
    auto& chars = FOut.FChars;
    if (chars.size() + part.FOut.FChars.size() > UINT32_MAX)
        throw Exception(QStringLiteral("Слишком много текста на листе"));
    const uint32_t base = uint32_t(chars.size());
    chars.insert(chars.end(), part.FOut.FChars.begin(), part.FOut.FChars.end());
    part.FOut.FChars = {};
    auto& cells = FOut.FCells;
    if (cells.empty())
        cells.reserve(part.FOut.FCells.size());
    // FSorted stays true only while each appended cell lies strictly after the previous last cell
    // in row-major order. A repeated position also clears it, so that Finish removes the
    // duplicate.
    for (TSheetCells::Cell c : part.FOut.FCells) {
        if (c.Kind == TCellKind::Text && c.Local) {
            c.Str.Offset += base;
            c.Local = 0;
        }
        if (FSorted && !cells.empty()) {
            const auto& b = cells.back();
            if (b.Row > c.Row || (b.Row == c.Row && b.Col >= c.Col))
                FSorted = false;
        }
        cells.push_back(c);
    }
    // Notes are appended unsorted. The zero-formula starts are rebased by the step count before
    // part's steps are appended, so they point into the merged FZeroSteps.
    FSorted = FSorted && part.FSorted;
    part.FOut.FCells = {};
    FBlanks.Add(part.FBlanks);
    for (const auto& [row, text] : part.FOut.FRowProblems)
        AddRowProblem(row, text);
    FOut.FFormulaNotes.insert(FOut.FFormulaNotes.end(), part.FOut.FFormulaNotes.begin(), part.FOut.FFormulaNotes.end());
    for (ZeroFormula f : part.FZeroFormulas) {
        f.First += uint32_t(FZeroSteps.size());
        FZeroFormulas.push_back(f);
    }
    FZeroSteps.insert(FZeroSteps.end(), part.FZeroSteps.begin(), part.FZeroSteps.end());
    part.FZeroFormulas = {};
    part.FZeroSteps = {};
}

namespace {

// Megabytes written once from start to end: in pages of 2 MiB where the system allows it, a
// first write costs one fault per 2 MiB instead of one per 4 KiB.
void AdviseLargePages(const void* data, size_t bytes)
{
    // Only whole 2 MiB pages inside the block are advised: begin is rounded up and end rounded
    // down. For example, 5 MiB from 0x1000 covers the span from 2 MiB to 4 MiB.
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t end = begin + bytes;
    const uintptr_t from = (begin + kHuge - 1) & ~(kHuge - 1), to = end & ~(kHuge - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);   // only advice: failure is harmless
}

} // namespace

// Only grows. The advice follows reserve because reserve can move the buffer.
void TSheetCellsBuilder::Reserve(size_t n)
{
    auto& cells = FOut.FCells;
    if (n <= cells.capacity())
        return;
    cells.reserve(n);
    AdviseLargePages(cells.data(), cells.capacity() * sizeof(TSheetCells::Cell));
}

// The same as Reserve, applied to the text buffer.
void TSheetCellsBuilder::ReserveChars(size_t n)
{
    auto& chars = FOut.FChars;
    if (n <= chars.capacity())
        return;
    chars.reserve(n);
    AdviseLargePages(chars.data(), chars.capacity() * sizeof(char16_t));
}

void TSheetCellsBuilder::OffSheet(int row, int col)
{
    throw Exception(QStringLiteral("Ячейка вне листа: строка %1, столбец %2").arg(row).arg(col));
}

// Widens the box to contain the point.
void TSheetCellsBuilder::TBox::Add(uint32_t row, uint32_t col)
{
    MinRow = std::min(MinRow, row);
    MaxRow = std::max(MaxRow, row);
    MinCol = std::min(MinCol, col);
    MaxCol = std::max(MaxCol, col);
}

// A box whose MinRow is above MaxRow contains no point and leaves this one unchanged; otherwise
// its two corners are added.
void TSheetCellsBuilder::TBox::Add(const TBox& b)
{
    if (b.MinRow > b.MaxRow)
        return;
    Add(b.MinRow, b.MinCol);
    Add(b.MaxRow, b.MaxCol);
}

// A blank only widens the used range; it adds no cell.
void TSheetCellsBuilder::SetBlank(int row, int col)
{
    CheckOnSheet(row, col);
    FBlanks.Add(uint32_t(row), uint32_t(col));
}

// Each setter stores its value in Num through Add: a Boolean as 1 or 0, and an error as its code.
void TSheetCellsBuilder::SetNumber(int row, int col, double v) { Add(row, col, TCellKind::Number, v, {}); }
void TSheetCellsBuilder::SetDate(int row, int col, TDateTime v) { Add(row, col, TCellKind::Date, v, {}); }
void TSheetCellsBuilder::SetBoolean(int row, int col, bool v) { Add(row, col, TCellKind::Boolean, v ? 1 : 0, {}); }
void TSheetCellsBuilder::SetError(int row, int col, int code) { Add(row, col, TCellKind::Error, code, {}); }

void TSheetCellsBuilder::SetOverlong(int row, int col)
{
    // The cell is there, so it still counts for the used range.
    SetBlank(row, col);
    // Names the cell in letter form, for example "AB7", and records the problem on that row.
    AddRowProblem(row, QStringLiteral("в ячейке %1%2 текст длиннее %3 знаков")
                           .arg(QLatin1String(SheetColumnName(col)))
                           .arg(row)
                           .arg(MaxCellChars));
}

// Must be called once, after all cells are added; the builder's output is moved out and returned.
TSheetCells TSheetCellsBuilder::Finish()
{
    auto& cells = FOut.FCells;
    if (!FSorted) {
        // Stable, so of two cells at one position the one added later comes last and stays.
        std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
            return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col;
        });
        // After a stable sort a repeated position is replaced in place, so the last one added
        // wins.
        std::vector<TSheetCells::Cell> unique;
        unique.reserve(cells.size());
        for (const auto& c : cells) {
            if (!unique.empty() && unique.back().Row == c.Row && unique.back().Col == c.Col)
                unique.back() = c;
            else
                unique.push_back(c);
        }
        cells.swap(unique);
    }
    // Of two notes at one cell the later stays, as of two cells.
    auto& notes = FOut.FFormulaNotes;
    std::stable_sort(notes.begin(), notes.end(),
                     [](const auto& a, const auto& b) { return std::pair(a.Row, a.Col) < std::pair(b.Row, b.Col); });
    // Compacts in place: when a note shares the cell of the last kept note, kept steps back so the
    // later note overwrites it.
    size_t kept = 0;
    for (size_t i = 0; i < notes.size(); ++i) {
        if (kept > 0 && notes[kept - 1].Row == notes[i].Row && notes[kept - 1].Col == notes[i].Col)
            --kept;
        notes[kept++] = notes[i];
    }
    notes.resize(kept);
    // Room somewhat over the count (a reader's estimate) is left as it is: shrinking copies
    // every cell, while room never written costs no memory.
    if (cells.capacity() - cells.size() > cells.size() / 4)
        cells.shrink_to_fit();
    // The same for the texts, whose room a reader takes by the size of its string table, or
    // which grew by doubling.
    if (auto& chars = FOut.FChars; chars.capacity() - chars.size() > chars.size())
        chars.shrink_to_fit();

    // The used range: the bounding box of the values and the blanks together. Sorted by row
    // by now, so the rows' bounds are known before the one pass that takes the columns' bounds
    // and counts each row's cells.
    TBox box = FBlanks;
    // Because the cells are sorted, the first and last cells give the lowest and highest rows.
    // Columns are taken in the pass below.
    if (!cells.empty()) {
        box.Add(cells.front().Row, cells.front().Col);
        box.Add(cells.back().Row, cells.front().Col);
    }
    // With no cells and no blanks the range is a single cell at row 1, column 1, and FRowStart {0,
    // 0} gives row 1 an empty slice.
    if (box.MinRow > box.MaxRow) {
        FOut.FFirstRow = FOut.FFirstCol = FOut.FRowCount = FOut.FColCount = 1;
        FOut.FRowStart.assign(2, 0);
        return std::move(FOut);
    }
    // firstRow may come from a blank above every cell, so some rows get an empty slice.
    const uint32_t firstRow = box.MinRow;
    FOut.FRowCount = int(box.MaxRow - box.MinRow + 1);
    FOut.FRowStart.assign(size_t(FOut.FRowCount) + 1, 0);
    // Counting pass, then prefix sums: FRowStart[r] is the first cell of range row r + 1.
    uint32_t* const rowStart = FOut.FRowStart.data();
    uint16_t minCol = UINT16_MAX, maxCol = 0;
    for (const auto& c : cells) {
        minCol = std::min(minCol, c.Col);
        maxCol = std::max(maxCol, c.Col);
        // For rows 5, 5 and 7 with firstRow 5, the counts become [0, 2, 0, 1], and the prefix sums
        // give [0, 2, 2, 3].
        ++rowStart[c.Row - firstRow + 1];
    }
    if (!cells.empty()) {
        box.Add(box.MinRow, minCol);
        box.Add(box.MinRow, maxCol);
    }
    for (size_t i = 1; i < FOut.FRowStart.size(); ++i)
        FOut.FRowStart[i] += FOut.FRowStart[i - 1];
    // FFirstRow, the counts and FRowStart must be set before WorkOutZeroFormulas, because it reads
    // cells through Find and FRowStart.
    FOut.FFirstRow = int(box.MinRow);
    FOut.FFirstCol = int(box.MinCol);
    FOut.FColCount = int(box.MaxCol - box.MinCol + 1);
    WorkOutZeroFormulas();
    return std::move(FOut);
}

namespace {

// x rounded to digits decimals as spreadsheets round: from the 15 significant digits they keep
// (so 2.675 rounds up, as it shows), halves away from zero; Away or Toward zero for ROUNDUP and
// ROUNDDOWN.
enum class TRounding { Nearest, Away, Toward };
// v is printed with 15 significant digits and parsed back. For example, 2.675 * 100 is
// 267.49999999999997, which prints as "267.5" and rounds to 268, giving 2.68. Digits are
// truncated, and more than 300 in either direction gives no value.
std::optional<double> Rounded(double x, double digits, TRounding how)
{
    digits = std::trunc(digits);
    if (std::fabs(digits) > 300)
        return std::nullopt;
    const double scale = std::pow(10.0, digits);
    double v = x * scale;
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 15);
    if (written.ec != std::errc() || std::from_chars(text, written.ptr, v).ec != std::errc())
        return std::nullopt;
    switch (how) {
    case TRounding::Nearest: v = std::round(v); break;
    case TRounding::Away: v = v < 0 ? std::floor(v) : std::ceil(v); break;
    case TRounding::Toward: v = std::trunc(v); break;
    }
    return v / scale;
}

}  // namespace

// Each formula keeping 0 is worked out from the values the sheet keeps (the cells it refers to
// as they stand, formulas' included): a recalculation of a workbook that was never calculated
// changes the 0 where the formula gives another value from them.
void TSheetCellsBuilder::WorkOutZeroFormulas()
{
    // budget is shared by every formula in this pass, so a large early range can leave later
    // formulas unchecked.
    if (FZeroFormulas.empty())
        return;
    const TSheetCells& sheet = FOut;
    using TOp = TFormulaStep::TOp;
    // Cells of ranges visited in all: past it the rest are not worked out.
    int64_t budget = int64_t(1) << 26;
    // Range is non-null for a range operand, whose Num is unused; otherwise the operand is the
    // number in Num.
    struct TOperand {
        double Num;
        const TFormulaStep* Range;
    };
    std::vector<TOperand> stack;
    // A cell's value as a formula takes it; false for text or an error value.
    const auto cellValue = [&](uint32_t row, uint16_t col, double& v) {
        const TSheetCells::Cell* c = sheet.Find(int(row) - sheet.FFirstRow + 1, int(col) - sheet.FFirstCol + 1);
        if (!c) {
            v = 0;
            return true;
        }
        switch (c->Kind) {
        case TCellKind::Number:
        case TCellKind::Date:
            v = c->Num;
            return true;
        case TCellKind::Boolean:
            v = c->Num != 0 ? 1 : 0;
            return true;
        case TCellKind::Empty:
            v = 0;
            return true;
        default:
            return false;
        }
    };
    // The numbers of a range as SUM, MIN and MAX take them: text, Booleans and empty cells are
    // passed over, an error value gives no result.
    const auto rangeNumbers = [&](const TFormulaStep& r, const auto& take) {
        // Ranges larger than 2^20 cells by area are refused before any scanning. Rows are clamped
        // to the used range, and in each row only stored cells from r.Col to r.LastCol are
        // visited, each using up one unit of budget.
        if ((uint64_t(r.Rows.Last - r.Rows.First) + 1) * (uint64_t(r.LastCol - r.Col) + 1) > (uint64_t(1) << 20))
            return false;
        const uint32_t first = std::max<uint32_t>(r.Rows.First, uint32_t(sheet.FFirstRow));
        const uint32_t last = std::min<uint32_t>(r.Rows.Last, uint32_t(sheet.FFirstRow + sheet.FRowCount - 1));
        for (uint32_t row = first; row <= last; ++row) {
            const auto begin = sheet.FCells.begin() + sheet.FRowStart[row - uint32_t(sheet.FFirstRow)];
            const auto end = sheet.FCells.begin() + sheet.FRowStart[row - uint32_t(sheet.FFirstRow) + 1];
            auto it = std::lower_bound(begin, end, r.Col, [](const TSheetCells::Cell& c, uint16_t k) { return c.Col < k; });
            for (; it != end && it->Col <= r.LastCol; ++it) {
                if (--budget < 0 || it->Kind == TCellKind::Error)
                    return false;
                if (it->Kind == TCellKind::Number || it->Kind == TCellKind::Date)
                    take(it->Num);
            }
        }
        return true;
    };
    // Evaluates postfix steps on a stack. largest records the greatest magnitude of any input or
    // intermediate value, for the check against rounding noise below.
    const auto workOut = [&](const TFormulaStep* steps, uint32_t count, double& largest) -> std::optional<double> {
        stack.clear();
        // A range operand cannot be popped as a number, so ranges are consumed only by Sum, Min
        // and Max.
        const auto pop = [&](double& v) {
            if (stack.empty() || stack.back().Range)
                return false;
            v = stack.back().Num;
            stack.pop_back();
            return true;
        };
        for (uint32_t i = 0; i < count; ++i) {
            const TFormulaStep& s = steps[i];
            double a = 0, b = 0, v = 0;
            switch (s.Op) {
            case TOp::Number:
                v = s.Num;
                break;
            case TOp::Cell:
                if (!cellValue(s.Rows.First, s.Col, v))
                    return std::nullopt;
                break;
            case TOp::Range:
                stack.push_back({0, &s});
                continue;
            case TOp::Neg:
            case TOp::Percent:
            case TOp::Abs:
                if (!pop(a))
                    return std::nullopt;
                v = s.Op == TOp::Neg ? -a : s.Op == TOp::Percent ? a / 100 : std::fabs(a);
                break;
            case TOp::Add:
            case TOp::Sub:
            case TOp::Mul:
            case TOp::Div:
            case TOp::Pow:
            case TOp::Round:
            case TOp::RoundUp:
            case TOp::RoundDown: {
                // Operands pop in reverse order, so b is the right-hand operand. Division by zero
                // gives no value.
                if (!pop(b) || !pop(a) || (s.Op == TOp::Div && b == 0))
                    return std::nullopt;
                std::optional<double> r;
                switch (s.Op) {
                case TOp::Add: r = a + b; break;
                case TOp::Sub: r = a - b; break;
                case TOp::Mul: r = a * b; break;
                case TOp::Div: r = a / b; break;
                case TOp::Pow: r = std::pow(a, b); break;
                case TOp::Round: r = Rounded(a, b, TRounding::Nearest); break;
                case TOp::RoundUp: r = Rounded(a, b, TRounding::Away); break;
                default: r = Rounded(a, b, TRounding::Toward); break;
                }
                if (!r)
                    return std::nullopt;
                v = *r;
                break;
            }
            case TOp::Sum:
            case TOp::Min:
            case TOp::Max: {
                // Takes the top Args operands, numbers and ranges alike. v starts at 0, so a Sum
                // over nothing is 0, and so is a Min or Max that finds no numbers.
                if (stack.size() < s.Args)
                    return std::nullopt;
                bool any = false;
                const auto take = [&](double x) {
                    largest = std::max(largest, std::fabs(x));
                    v = s.Op == TOp::Sum ? v + x : !any ? x : s.Op == TOp::Min ? std::min(v, x) : std::max(v, x);
                    any = true;
                };
                for (size_t k = stack.size() - s.Args; k < stack.size(); ++k) {
                    if (stack[k].Range) {
                        if (!rangeNumbers(*stack[k].Range, take))
                            return std::nullopt;
                    } else {
                        take(stack[k].Num);
                    }
                }
                stack.resize(stack.size() - s.Args);
                break;
            }
            }
            // A non-finite result at any step gives no value for the whole formula.
            if (!std::isfinite(v))
                return std::nullopt;
            largest = std::max(largest, std::fabs(v));
            stack.push_back({v, nullptr});
        }
        // A valid formula leaves exactly one number on the stack.
        double result = 0;
        if (!pop(result) || !stack.empty())
            return std::nullopt;
        return result;
    };

    // Of two formulas at one cell the later is the cell's, as of two notes.
    std::stable_sort(FZeroFormulas.begin(), FZeroFormulas.end(),
                     [](const auto& a, const auto& b) { return std::pair(a.Row, a.Col) < std::pair(b.Row, b.Col); });
    auto& notes = FOut.FFormulaNotes;
    // After sorting, only the last record at each cell is evaluated: earlier ones are skipped when
    // the next record has the same position.
    for (size_t i = 0; i < FZeroFormulas.size(); ++i) {
        const ZeroFormula& f = FZeroFormulas[i];
        if (i + 1 < FZeroFormulas.size() && FZeroFormulas[i + 1].Row == f.Row && FZeroFormulas[i + 1].Col == f.Col)
            continue;
        const auto note = std::lower_bound(notes.begin(), notes.end(), std::pair(f.Row, f.Col), [](const auto& n, const auto& at) {
            return std::pair(n.Row, n.Col) < at;
        });
        // Only a 0 the cell still keeps: a later record of the cell may have replaced it.
        if (note == notes.end() || note->Row != f.Row || note->Col != f.Col || note->Result != TFormulaResult::KeptZero)
            continue;
        // The stored value must still be a numeric 0; otherwise the formula keeps a different
        // value.
        const TSheetCells::Cell* cell = sheet.Find(int(f.Row) - sheet.FFirstRow + 1, int(f.Col) - sheet.FFirstCol + 1);
        if (!cell || (cell->Kind != TCellKind::Number && cell->Kind != TCellKind::Date) || cell->Num != 0)
            continue;
        double largest = 0;
        const std::optional<double> v = workOut(FZeroSteps.data() + f.First, f.Count, largest);
        if (!v)
            continue;
        // A difference of the last bits of the numbers it was worked out from is no value.
        note->Result = std::fabs(*v) > 1e-12 * std::max(1.0, largest) ? TFormulaResult::StaleZero : TFormulaResult::CheckedZero;
    }
    // The formula records and steps are released; the notes now carry the results.
    FZeroFormulas = {};
    FZeroSteps = {};
}
