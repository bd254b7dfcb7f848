// Formulas keeping 0, worked out from the values a sheet keeps: whether a recalculation would
// keep the 0, change it, or cannot be told here, for formulas given as text and as BIFF8 tokens.
#include "platform/sheets/SheetCells.h"

#include <gtest/gtest.h>

namespace {

using R = TFormulaResult;

// Row 1: A 1000,5, B 20, C a text, D TRUE, E an error, F empty; row 2: A 0, B 7.
TSheetCells WorkedOut(const TFormula& formula)
{
    TSheetCellsBuilder b;
    b.SetNumber(1, 1, 1000.5);
    b.SetNumber(1, 2, 20);
    b.SetText(1, 3, u"1000");
    b.SetBoolean(1, 4, true);
    b.SetError(1, 5, 2007);
    b.SetNumber(2, 1, 0);
    b.SetNumber(2, 2, 7);
    b.SetNumber(3, 3, 0);
    b.NoteZeroFormula(3, 3, formula);
    return b.Finish();
}

TEST(SheetFormulas, AKeptZeroIsTestedByWhatItsTextGives)
{
    const struct {
        const char* text;
        R result;
    } cases[] = {
        {"ROUND(A1*B1/100,2)", R::StaleZero},
        {"round( $A$1 * B$1 / 100 , 2 )", R::StaleZero},
        {"A2*B2", R::CheckedZero},
        {"F1+A2", R::CheckedZero},                  // an empty cell gives 0
        {"D1-1", R::CheckedZero},                   // TRUE gives 1
        {"-2^2-4", R::CheckedZero},                 // the sign before the power
        {"2^3^2-64", R::CheckedZero},               // powers from the left
        {"10%*100-10", R::CheckedZero},
        {"0.1+0.2-0.3", R::CheckedZero},            // the last bits are no value
        {"1.5E3-1500", R::CheckedZero},
        {"ROUND(2.675,2)-2.68", R::CheckedZero},    // rounded as shown, from 15 digits
        {"ROUNDUP(0.001,2)", R::StaleZero},
        {"ROUNDDOWN(-0.009,2)", R::CheckedZero},
        {"SUM(A1:C2)-1027.5", R::CheckedZero},      // the text and the Boolean of a range passed over
        {"SUM(A1,B1)", R::StaleZero},
        {"MIN(A1:B2)", R::CheckedZero},
        {"MAX(A2:B2)-ABS(-7)", R::CheckedZero},
        {"C1*2", R::KeptZero},                      // text: not worked out
        {"E1*0", R::KeptZero},                      // an error value
        {"SUM(A1:E1)", R::KeptZero},
        {"1/A2", R::KeptZero},
        {"IF(A1,1,0)", R::KeptZero},
        {"Лист2!A1", R::KeptZero},
        {"A1&B1", R::KeptZero},
        {"A1*", R::KeptZero},
        {"SUM()", R::KeptZero},
        {"A:A", R::KeptZero},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(int(WorkedOut(FormulaFromText(QString::fromUtf8(c.text))).FormulaResult(3, 3)), int(c.result));
    }
}

// A cell of a shared formula takes the text of its first cell, each reference without "$" moved
// as far as the cell lies from that first one.
TEST(SheetFormulas, ASharedFormulasTextMovesWithItsCell)
{
    const struct {
        const char* text;
        int dRow, dCol;
        R result;
    } cases[] = {
        {"B1-20", 0, 0, R::CheckedZero},
        {"B1-20", 1, 1, R::StaleZero},          // C2, empty
        {"$B$1-20", 1, 1, R::CheckedZero},
        {"$B1-7", 1, 1, R::CheckedZero},        // B2
        {"B$1-1000.5", 5, -1, R::CheckedZero},  // A1
        {"A1", -1, 0, R::KeptZero},             // off the sheet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " moved " << c.dRow << ", " << c.dCol);
        EXPECT_EQ(int(WorkedOut(FormulaFromText(QString::fromUtf8(c.text), c.dRow, c.dCol)).FormulaResult(3, 3)), int(c.result));
    }
}

// BIFF8 expressions as writers give them: references, numbers, operators, functions of a fixed
// or a varying count of arguments, SUM of one range as an attribute, spaces kept as attributes,
// a shared formula's references relative to its cell (C3 here); tokens of anything else leave
// the 0 untold.
TEST(SheetFormulas, AKeptZeroIsTestedByWhatItsTokensGive)
{
    const struct {
        const char* name;
        const char* hex;
        R result;
    } cases[] = {
        {"ROUND(A1*B1/100,2)", "4400000000" "4400000100" "05" "1E6400" "06" "1E0200" "411B00", R::StaleZero},
        {"A2*B2 by tokens of the reference class", "2401000000" "2401000100" "05", R::CheckedZero},
        {"A1-1000.5", "4400000000" "1F0000000000448F40" "04", R::CheckedZero},
        {"-B2+7 with a space", "44010001C0" "13" "19400001" "1E0700" "03", R::CheckedZero},
        {"SUM(A1:B2) as an attribute", "25 0000 0100 0000 0100" "19100000" "1F00000000000E9040" "04", R::CheckedZero},
        {"MAX(A2,B2) of two", "4401000000" "4401000100" "22020700" "1E0700" "04", R::CheckedZero},
        {"shared: two rows up and two columns left, minus 1000.5", "4C FEFF FEC0" "1F0000000000448F40" "04", R::CheckedZero},
        {"shared: one row up and one column left, minus 7", "4C FFFF FFC0" "1E0700" "04", R::CheckedZero},
        {"shared: SUM of A1:B1 from two rows up", "2D FEFF FEFF FEC0 FFC0" "19100000" "1F0000000000E48F40" "04", R::CheckedZero},
        {"shared: one row up, as it stands", "4C FFFF FFC0", R::StaleZero},
        {"IF", "4400000000" "19020400" "1E0100", R::KeptZero},
        {"a text", "170100" "41", R::KeptZero},
        {"a name", "2301000000", R::KeptZero},
        {"an operand cut short", "1E01", R::KeptZero},
        {"no operator for two operands", "1E0100" "1E0100", R::KeptZero},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray tokens = QByteArray::fromHex(QByteArray(c.hex).replace(' ', ""));
        const TFormula f = FormulaFromBiff8(reinterpret_cast<const uint8_t*>(tokens.constData()), int(tokens.size()), 3, 3);
        EXPECT_EQ(int(WorkedOut(f).FormulaResult(3, 3)), int(c.result));
    }
}

}  // namespace
