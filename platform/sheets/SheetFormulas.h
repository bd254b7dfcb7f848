// Formulas as far as a reader can work them out again from the values a workbook keeps: what
// tells the 0 a formula gives from a 0 kept by a program that saved it without calculating.
// Only the arithmetic of desk-audit workbooks is known: numbers, cells and ranges of the
// formula's own sheet, + - * / ^, signs, %, and SUM, ROUND, ROUNDUP, ROUNDDOWN, ABS, MIN and MAX.
// A formula of anything else is not worked out.
#pragma once

#include <QStringView>
#include <cstdint>
#include <vector>

struct TFormulaStep {
    enum class TOp : uint8_t { Number, Cell, Range, Neg, Percent, Add, Sub, Mul, Div, Pow, Sum, Round, RoundUp, RoundDown, Abs, Min, Max };
    struct TRows {
        uint32_t First, Last;
    };
    TOp Op = TOp::Number;
    uint8_t Args = 0;                 // of a function
    uint16_t Col = 0, LastCol = 0;    // 1-based sheet columns of a cell or a range
    union {
        double Num = 0;
        TRows Rows;                   // 1-based sheet rows of a cell (First) or a range
    };
};
static_assert(sizeof(TFormulaStep) == 16);

// In postfix order; empty: a formula that is not worked out.
using TFormula = std::vector<TFormulaStep>;

// A formula's text in A1 style as an .xlsx keeps it (no "="); references without "$" moved by
// dRow rows and dCol columns, as for a cell of a shared formula.
TFormula FormulaFromText(QStringView text, int dRow = 0, int dCol = 0);

// A BIFF8 formula's expression (its parsed tokens); references relative to a cell, as a shared
// formula gives them, are taken from row and col (1-based).
TFormula FormulaFromBiff8(const uint8_t* tokens, int size, int row, int col);
