#include "platform/sheets/SheetCells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// A small sheet: texts, a number, a date, a Boolean, an error, a blank widening the range.
TSheetCells SmallSheet(const std::function<void(TSheetCellsBuilder&)>& change = {})
{
    TSheetCellsBuilder b;
    b.SetText(2, 2, u"Контрагент");
    b.SetNumber(2, 3, 1234.5);
    b.SetText(3, 2, u"ООО «Ромашка»");
    b.SetDate(3, 3, 45321.0);
    b.SetBoolean(4, 2, true);
    b.SetError(4, 3, 7);
    b.SetBlank(5, 40);
    if (change)
        change(b);
    return b.Finish();
}

TEST(SheetCellsSameAs, TellsEveryDifferenceAReadOfEachCellWouldFind)
{
    const TSheetCells base = SmallSheet();
    EXPECT_TRUE(base.SameAs(SmallSheet()));
    // The same text from another string store is the same cell.
    EXPECT_TRUE(base.SameAs(SmallSheet([](TSheetCellsBuilder& b) {
        b.SetStringRef(3, 2, b.AddString(u"ООО «Ромашка»"));
    })));

    const struct {
        const char* name;
        std::function<void(TSheetCellsBuilder&)> change;
    } cases[] = {
        {"another text", [](TSheetCellsBuilder& b) { b.SetText(3, 2, u"ООО «Ромашка» "); }},
        {"another number", [](TSheetCellsBuilder& b) { b.SetNumber(2, 3, 1234.51); }},
        {"a date for a number", [](TSheetCellsBuilder& b) { b.SetDate(2, 3, 1234.5); }},
        {"false for true", [](TSheetCellsBuilder& b) { b.SetBoolean(4, 2, false); }},
        {"another error", [](TSheetCellsBuilder& b) { b.SetError(4, 3, 42); }},
        {"a number for its text", [](TSheetCellsBuilder& b) { b.SetNumber(2, 2, 0); }},
        {"one cell more", [](TSheetCellsBuilder& b) { b.SetText(5, 2, u"x"); }},
        {"a wider range", [](TSheetCellsBuilder& b) { b.SetBlank(5, 41); }},
        {"a range starting higher", [](TSheetCellsBuilder& b) { b.SetBlank(1, 2); }},
        {"a row problem", [](TSheetCellsBuilder& b) { b.AddRowProblem(3, QStringLiteral("не UTF-8")); }},
        {"a formula without its result", [](TSheetCellsBuilder& b) { b.NoteFormulaResult(2, 3, TFormulaResult::Missing); }},
    };
    for (const auto& c : cases) {
        const TSheetCells other = SmallSheet(c.change);
        EXPECT_FALSE(base.SameAs(other)) << c.name;
        EXPECT_FALSE(other.SameAs(base)) << c.name;
    }
    // A number that is not a number equals nothing, as reading it would show.
    const TSheetCells nan = SmallSheet([](TSheetCellsBuilder& b) { b.SetNumber(2, 3, std::nan("")); });
    EXPECT_FALSE(nan.SameAs(nan));
}

// A formula noted where the file keeps no result is told at its cell, addressed like the cells;
// of two notes at one cell the later stands, as of two cells.
TEST(SheetCellsFormulaResult, ToldAtItsCell)
{
    const TSheetCells cells = SmallSheet([](TSheetCellsBuilder& b) {
        b.NoteFormulaResult(3, 3, TFormulaResult::Missing);
        b.NoteFormulaResult(2, 3, TFormulaResult::Missing);
        b.NoteFormulaResult(2, 3, TFormulaResult::EmptyText);
        b.NoteFormulaResult(4, 2, TFormulaResult::Kept);
    });
    EXPECT_EQ(cells.FormulaResult(1, 2), TFormulaResult::EmptyText);   // C2, the range starting at B2
    EXPECT_EQ(cells.FormulaResult(2, 2), TFormulaResult::Missing);
    EXPECT_EQ(cells.FormulaResult(3, 1), TFormulaResult::Kept);
    EXPECT_EQ(cells.FormulaResult(1, 1), TFormulaResult::Kept);
    EXPECT_EQ(cells.FormulaResult(0, 2), TFormulaResult::Kept);
}

}   // namespace
