/*
 * Turns a formula, given either as A1-style text or as a BIFF8 token stream, into the postfix
 * steps of a TFormula, and gives an empty formula for anything it does not know. The text parser
 * descends recursively through the precedence levels, pushing each operand's steps into FOut
 * before the operator that joins them. The BIFF8 reader walks tokens that are already in postfix
 * order and maps each one to a step. Both readers share the step builders, the sheet-limit check
 * and the function table.
 */
#include "SheetFormulas.h"

#include "SheetCells.h"

#include <cmath>
#include <cstring>

namespace {

using TOp = TFormulaStep::TOp;

// Args is narrowed to 8 bits, so callers keep the argument count at 255 or below.
TFormulaStep Step(TOp op, int args = 0)
{
    TFormulaStep s;
    s.Op = op;
    s.Args = uint8_t(args);
    return s;
}

// Op keeps its default Number, so only the value is set.
TFormulaStep NumberStep(double v)
{
    TFormulaStep s;
    s.Num = v;
    return s;
}

// The coordinates are 64-bit so that a reference plus its shared-formula offset is checked before
// it could overflow an int.
bool OnSheet(int64_t row, int64_t col)
{
    return row >= 1 && row <= TSheetCellsBuilder::MaxRows && col >= 1 && col <= TSheetCellsBuilder::MaxCols;
}

// A single cell is stored as a one-cell range: First equals Last, and Col equals LastCol.
TFormulaStep CellStep(int row, int col)
{
    TFormulaStep s;
    s.Op = TOp::Cell;
    s.Col = s.LastCol = uint16_t(col);
    s.Rows = {uint32_t(row), uint32_t(row)};
    return s;
}

// The functions known, by name and by their number in a BIFF8 expression; Args -1: any count.
struct TFunction {
    const char* Name;
    int Biff;
    TOp Op;
    int Args;
};
// Both readers search this table linearly, the text reader by name (ignoring case) and the BIFF8
// reader by number.
constexpr TFunction kFunctions[] = {{"SUM", 4, TOp::Sum, -1},         {"MIN", 6, TOp::Min, -1},
                                    {"MAX", 7, TOp::Max, -1},         {"ABS", 24, TOp::Abs, 1},
                                    {"ROUND", 27, TOp::Round, 2},     {"ROUNDUP", 212, TOp::RoundUp, 2},
                                    {"ROUNDDOWN", 213, TOp::RoundDown, 2}};

// An A1-style formula text read by recursive descent, in the operators' order of precedence:
// + - below * / below ^ below % below the signs.
class TTextParser {
public:
    // dRow and dCol are added only to the parts of a reference that have no "$".
    TTextParser(QStringView text, int dRow, int dCol) : FText(text), FDRow(dRow), FDCol(dCol) {}

    TFormula Parse()
    {
        // A complete expression followed by anything but spaces fails the whole text. For example,
        // "A1 B1" stops after A1 with "B1" unread, and the result is empty.
        if (!Expression() || (Space(), FPos != FText.size()))
            return {};
        return std::move(FOut);
    }

private:
    void Space()
    {
        // Only space, line feed and carriage return are skipped; a tab ends an operand.
        while (FPos < FText.size() && (FText[FPos] == u' ' || FText[FPos] == u'\n' || FText[FPos] == u'\r'))
            ++FPos;
    }
    bool Take(char16_t c)
    {
        Space();
        if (FPos < FText.size() && FText[FPos] == c) {
            ++FPos;
            return true;
        }
        return false;
    }
    bool Expression() { return Joined(&TTextParser::Term, u'+', TOp::Add, u'-', TOp::Sub); }
    bool Term() { return Joined(&TTextParser::Power, u'*', TOp::Mul, u'/', TOp::Div); }
    // Both operators are "^", so powers join from the left: "2^3^2" gives 2 3 ^ 2 ^, which is
    // (2^3)^2.
    bool Power() { return Joined(&TTextParser::Postfix, u'^', TOp::Pow, u'^', TOp::Pow); }
    // Operands of one level joined from the left by its operators.
    bool Joined(bool (TTextParser::*operand)(), char16_t c1, TOp op1, char16_t c2, TOp op2)
    {
        if (!(this->*operand)())
            return false;
        for (;;) {
            // Number serves as the "no operator here" mark, because no level uses it as an
            // operator.
            const TOp op = Take(c1) ? op1 : Take(c2) ? op2 : TOp::Number;
            if (op == TOp::Number)
                return true;
            if (!(this->*operand)())
                return false;
            // The operator step follows both operands, which gives postfix order: "1-2-3" becomes
            // 1 2 - 3 -.
            FOut.push_back(Step(op));
        }
    }
    // Signs bind tighter than "%": "-2%" becomes 2 Neg Percent.
    bool Postfix()
    {
        if (!Unary())
            return false;
        while (Take(u'%'))
            FOut.push_back(Step(TOp::Percent));
        return true;
    }
    // A plus sign adds no step, and signs nest: "--1" becomes 1 Neg Neg.
    bool Unary()
    {
        if (Take(u'-')) {
            if (!Unary())
                return false;
            FOut.push_back(Step(TOp::Neg));
            return true;
        }
        if (Take(u'+'))
            return Unary();
        return Primary();
    }
    bool Primary()
    {
        Space();
        // The text ended where an operand was due, as in "1+".
        if (FPos >= FText.size())
            return false;
        // Parentheses add no step of their own; they only group the steps inside them.
        if (Take(u'(')) {
            return Expression() && Take(u')');
        }
        const QChar c = FText[FPos];
        if (c.isDigit() || c == u'.')
            return Number();
        // A name: a function before "(", else a cell or a range.
        qsizetype end = FPos;
        // A character that can start no name, such as "*", leaves the name empty, and Reference
        // then rejects it.
        while (end < FText.size() && (FText[end].isLetterOrNumber() || FText[end] == u'.' || FText[end] == u'_' || FText[end] == u'$'))
            ++end;
        const QStringView name = FText.mid(FPos, end - FPos);
        qsizetype after = end;
        // Only spaces may stand between a function's name and its "(".
        while (after < FText.size() && FText[after] == u' ')
            ++after;
        if (after < FText.size() && FText[after] == u'(') {
            FPos = after + 1;
            return Function(name);
        }
        int row = 0, col = 0;
        if (!Reference(name, row, col))
            return false;
        FPos = end;
        // A range needs its ":" directly after the first reference. "B5:A1" is stored as columns 1
        // to 2 and rows 1 to 5, whichever corner comes first.
        if (FPos < FText.size() && FText[FPos] == u':') {
            qsizetype last = ++FPos;
            while (last < FText.size() && (FText[last].isLetterOrNumber() || FText[last] == u'$'))
                ++last;
            int lastRow = 0, lastCol = 0;
            if (!Reference(FText.mid(FPos, last - FPos), lastRow, lastCol))
                return false;
            FPos = last;
            TFormulaStep s;
            s.Op = TOp::Range;
            s.Col = uint16_t(std::min(col, lastCol));
            s.LastCol = uint16_t(std::max(col, lastCol));
            s.Rows = {uint32_t(std::min(row, lastRow)), uint32_t(std::max(row, lastRow))};
            FOut.push_back(s);
            return true;
        }
        FOut.push_back(CellStep(row, col));
        return true;
    }
    bool Number()
    {
        qsizetype end = FPos;
        while (end < FText.size() && (FText[end].isDigit() || FText[end] == u'.'))
            ++end;
        // An exponent is taken only when digits follow it. In "1e" the "e" is left unread, so
        // Parse fails.
        if (end < FText.size() && (FText[end] == u'E' || FText[end] == u'e')) {
            qsizetype e = end + 1;
            if (e < FText.size() && (FText[e] == u'+' || FText[e] == u'-'))
                ++e;
            if (e < FText.size() && FText[e].isDigit()) {
                while (e < FText.size() && FText[e].isDigit())
                    ++e;
                end = e;
            }
        }
        bool ok = false;
        // Runs of digits and dots such as "1.2.3" are collected whole and then fail here.
        const double v = FText.mid(FPos, end - FPos).toDouble(&ok);
        if (!ok)
            return false;
        FPos = end;
        FOut.push_back(NumberStep(v));
        return true;
    }
    bool Function(QStringView name)
    {
        // Programs mark functions newer than the file format; none of those is known here.
        for (const TFunction& f : kFunctions) {
            if (name.compare(QLatin1String(f.Name), Qt::CaseInsensitive) != 0)
                continue;
            int args = 0;
            if (!Take(u')')) {
                do {
                    if (!Expression())
                        return false;
                    ++args;
                } while (Take(u','));
                if (!Take(u')'))
                    return false;
            }
            // An empty call such as "SUM()" fails, and so does a fixed-count function given the
            // wrong count, such as ROUND(1).
            if ((f.Args >= 0 && args != f.Args) || args == 0 || args > 255)
                return false;
            FOut.push_back(Step(f.Op, args));
            return true;
        }
        // A name not in the table fails the whole formula.
        return false;
    }
    // A1, $A$1, A$1 or $A1; the parts without "$" moved as the formula is.
    bool Reference(QStringView ref, int& row, int& col)
    {
        qsizetype i = 0;
        const bool colFixed = i < ref.size() && ref[i] == u'$';
        i += colFixed;
        int64_t c = 0;
        const qsizetype letters = i;
        // Only ASCII letters count, at most three. For example, "BC" gives 2*26+3 = 55, and a
        // column past 16384, such as "ZZZ", fails OnSheet below.
        for (; i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128; ++i)
            c = c * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        if (i == letters || i - letters > 3)
            return false;
        const bool rowFixed = i < ref.size() && ref[i] == u'$';
        i += rowFixed;
        int64_t r = 0;
        const qsizetype digits = i;
        for (; i < ref.size() && ref[i].isDigit() && ref[i].unicode() < 128; ++i)
            r = r * 10 + ref[i].digitValue();
        // Anything after the row digits fails the reference, as in "A1B". A row of 0, as in "A0",
        // fails OnSheet after any offset has been added.
        if (i != ref.size() || i == digits || i - digits > 7)
            return false;
        if (!colFixed)
            c += FDCol;
        if (!rowFixed)
            r += FDRow;
        if (!OnSheet(r, c))
            return false;
        row = int(r);
        col = int(c);
        return true;
    }

    QStringView FText;
    qsizetype FPos = 0;
    int FDRow, FDCol;
    TFormula FOut;
};

}  // namespace

TFormula FormulaFromText(QStringView text, int dRow, int dCol)
{
    return TTextParser(text, dRow, dCol).Parse();
}

TFormula FormulaFromBiff8(const uint8_t* tokens, int size, int row, int col)
{
    TFormula out;
    // Two bytes read as an unsigned little-endian number.
    const auto u16 = [&](int at) { return int(tokens[at] | tokens[at + 1] << 8); };
    // A relative row or column of a shared formula: an offset from the cell (a 16-bit row, an
    // 8-bit column), an absolute one as it stands; 0-based in the file.
    const auto rowOf = [&](int rw, int colField, bool shared) {
        // Bit 15 of the column field marks a relative row. With row 10 and rw 0xFFFF, the row is
        // 10 + (-1) = 9.
        return shared && (colField & 0x8000) ? int64_t(row) + int16_t(rw) : int64_t(rw) + 1;
    };
    const auto colOf = [&](int colField, bool shared) {
        // Bit 14 marks a relative column, whose low byte is a signed offset. With col 3 and a
        // field of 0x40FE, the column is 3 + (-2) = 1. An absolute column is the low 14 bits plus
        // 1.
        return shared && (colField & 0x4000) ? int64_t(col) + int8_t(colField & 0xFF) : int64_t(colField & 0x3FFF) + 1;
    };
    int at = 0;
    while (at < size) {
        const int ptg = tokens[at++];
        const int left = size - at;
        // Tokens from 0x20 up carry a class in bits 5 and 6. Folding them to 0x20 plus the low
        // five bits reads the reference, value and array forms alike: 0x44 and 0x64 both become
        // 0x24.
        switch (ptg < 0x20 ? ptg : 0x20 | (ptg & 0x1F)) {
        case 0x03: out.push_back(Step(TOp::Add)); break;
        case 0x04: out.push_back(Step(TOp::Sub)); break;
        case 0x05: out.push_back(Step(TOp::Mul)); break;
        case 0x06: out.push_back(Step(TOp::Div)); break;
        case 0x07: out.push_back(Step(TOp::Pow)); break;
        case 0x12: break;   // unary plus
        case 0x13: out.push_back(Step(TOp::Neg)); break;
        case 0x14: out.push_back(Step(TOp::Percent)); break;
        case 0x15: break;   // parentheses, as written
        case 0x19: {        // an attribute: spaces and the like, or SUM of one argument
            // The attribute token is a kind byte followed by two bytes of data, and all three are
            // skipped.
            if (left < 3)
                return {};
            const int kind = tokens[at];
            if (kind & (0x02 | 0x04 | 0x08))   // IF, CHOOSE and their jumps
                return {};
            if (kind & 0x10)
                out.push_back(Step(TOp::Sum, 1));
            at += 3;
            break;
        }
        // A 16-bit unsigned integer constant.
        case 0x1E:
            if (left < 2)
                return {};
            out.push_back(NumberStep(u16(at)));
            at += 2;
            break;
        // An 8-byte double; an infinity or NaN fails the formula.
        case 0x1F: {
            if (left < 8)
                return {};
            double v;
            std::memcpy(&v, tokens + at, 8);   // little-endian, as the machine
            if (!std::isfinite(v))
                return {};
            out.push_back(NumberStep(v));
            at += 8;
            break;
        }
        // 0x21 is a call with a fixed argument count; 0x22 carries its own count, masked to 7
        // bits. A variable-count function such as SUM is refused in the fixed form.
        case 0x21:
        case 0x22: {
            const bool var = (ptg & 0x1F) == 0x02;
            if (left < (var ? 3 : 2))
                return {};
            const int args = var ? tokens[at] & 0x7F : -1;
            const int number = u16(at + (var ? 1 : 0)) & 0x7FFF;
            at += var ? 3 : 2;
            const TFunction* known = nullptr;
            for (const TFunction& f : kFunctions)
                if (f.Biff == number)
                    known = &f;
            if (!known || (!var && known->Args < 0) || (var && known->Args >= 0 && args != known->Args) || args == 0)
                return {};
            out.push_back(Step(known->Op, var ? args : known->Args));
            break;
        }
        // 0x24 holds absolute sheet coordinates. Only the shared form, 0x2C, reads the relative
        // bits as offsets from row and col.
        case 0x24:
        case 0x2C: {
            if (left < 4)
                return {};
            const bool shared = (ptg & 0x1F) == 0x0C;
            const int64_t r = rowOf(u16(at), u16(at + 2), shared), c = colOf(u16(at + 2), shared);
            at += 4;
            if (!OnSheet(r, c))
                return {};
            out.push_back(CellStep(int(r), int(c)));
            break;
        }
        case 0x25:
        case 0x2D: {
            if (left < 8)
                return {};
            const bool shared = (ptg & 0x1F) == 0x0D;
            // The two rows come first and the two column fields follow; each row takes its
            // relative bit from the column field that matches it.
            const int64_t r1 = rowOf(u16(at), u16(at + 4), shared), r2 = rowOf(u16(at + 2), u16(at + 6), shared);
            const int64_t c1 = colOf(u16(at + 4), shared), c2 = colOf(u16(at + 6), shared);
            at += 8;
            if (!OnSheet(r1, c1) || !OnSheet(r2, c2))
                return {};
            TFormulaStep s;
            s.Op = TOp::Range;
            s.Col = uint16_t(std::min(c1, c2));
            s.LastCol = uint16_t(std::max(c1, c2));
            s.Rows = {uint32_t(std::min(r1, r2)), uint32_t(std::max(r1, r2))};
            out.push_back(s);
            break;
        }
        default:
            // Any other token (names, strings, references to other sheets and the like) leaves the
            // formula not worked out.
            return {};
        }
    }
    return out;
}
