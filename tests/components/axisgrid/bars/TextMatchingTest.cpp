// The grid matches texts (value lists, MRU lists, column names) by the same collation the
// in-memory table sorts by, with the same tie-breaks.
#include "components/axisgrid/DBAxisGridsEh_Bars.h"
#include "components/foundation/PlatformBridgeEh.h"
#include "components/memtable/MemTableEh.h"

#include <gtest/gtest.h>

namespace {

// Case, "ё" and "Ё" written as one character and as "е" with a combining diaeresis, a soft
// hyphen the collation ignores, and Latin against Cyrillic.
const QStringList kTexts{
    QStringLiteral("ёж"), QStringLiteral("Ёж"), QStringLiteral("ЁЖ"), QStringLiteral("е\u0308ж"),
    QStringLiteral("Е\u0308ж"), QStringLiteral("еж"), QStringLiteral("Еж"), QStringLiteral("Ель"),
    QStringLiteral("ель"), QStringLiteral("Adams"), QStringLiteral("adams"), QStringLiteral("Яков"),
    QStringLiteral("яков"), QStringLiteral("а\u00ADб"), QStringLiteral("аб"),
};

// The texts in the table's sorted order, after the rows were put in the given order of codes;
// ties keep that order.
QStringList SortedByTable(bool noCase, bool reversed)
{
    auto owner = CreateUnique<TComponent>(nullptr);
    auto* t = Create<TMemTableEh>(owner.get());
    t->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
    t->FieldDefs()->Add(QStringLiteral("Name"), ftWideString, 20);
    if (noCase)
        t->SetOptions({mtoTextFieldsCaseInsensitive});
    t->CreateDataSet();
    for (int i = 0; i < kTexts.size(); ++i)
        t->AppendRecord({Variant(i), Variant(kTexts[i])});
    t->SortByFields(reversed ? QStringLiteral("Code DESC") : QStringLiteral("Code"));
    t->SortByFields(QStringLiteral("Name"));
    QStringList out;
    for (t->First(); !t->Eof(); t->Next())
        out << t->FieldByName(QStringLiteral("Name"))->AsString();
    return out;
}

TEST(GridTextMatching, AgreesWithTheTablesSortOnCaseAndYo)
{
    for (const bool noCase : {false, true}) {
        SCOPED_TRACE(noCase ? "without case" : "with case");
        const QStringList forth = SortedByTable(noCase, false), back = SortedByTable(noCase, true);
        ASSERT_EQ(forth.size(), kTexts.size());
        for (const QString& a : kTexts) {
            for (const QString& b : kTexts) {
                if (a == b)
                    continue;
                // The sort ties two texts when their order follows the rows' order.
                const bool aFirst = forth.indexOf(a) < forth.indexOf(b);
                const int bySort = aFirst != (back.indexOf(a) < back.indexOf(b)) ? 0 : aFirst ? -1 : 1;
                SCOPED_TRACE((a + QStringLiteral(" / ") + b).toStdString());
                EXPECT_EQ(WinCompareWideStr(a, b, 0, noCase), bySort);
                EXPECT_EQ(noCase ? NlsCompareText(a, b) : NlsCompareStr(a, b), bySort);
                if (noCase) {
                    EXPECT_EQ(TextInValueList(QStringLiteral("x;") + a, b), bySort == 0);
                }
            }
        }
    }
}

}  // namespace
