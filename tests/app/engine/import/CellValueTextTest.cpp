// How a workbook cell's value is named in the import's error messages.
#include "app/engine/uLoadExcelThread.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// A date cell whose number is no day a date can show names that number; a showable date, a
// number and a text show as they are.
TEST(CellValueText, ADateCellThatIsNoShowableDayShowsItsNumber)
{
    const struct {
        Variant Cell;
        const char* Shown;
    } cases[] = {
        {Variant::FromDate(1e308), "1E308"},
        {Variant::FromDate(-1e308), "-1E308"},
        {Variant::FromDate(std::nan("")), "NAN"},
        {Variant::FromDate(std::numeric_limits<double>::infinity()), "INF"},
        {Variant::FromDate(3000000), "3000000"},
        {Variant::FromDate(-700000), "-700000"},
        {Variant::FromDate(EncodeDate(1752, 12, 31)), "31.12.1752"},
        {Variant::FromDate(EncodeDate(2024, 4, 30) + 0.5), "30.04.2024 12:00:00"},
        {Variant(1e308), "1E308"},
        {Variant(QStringLiteral("31.12.1752")), "31.12.1752"},
        {Variant(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TLoadExcelProcess::CellValueText(c.Cell), QString::fromUtf8(c.Shown)) << c.Shown;
}

}  // namespace
