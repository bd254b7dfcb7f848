// The status bar's text after a saved reconciliation is loaded: the count with the word the
// Russian count takes.
#include "app/engine/uLoadDararedState.h"
#include "support/QStringPrint.h"

#include <gtest/gtest.h>

namespace {

TEST(LoadedStateText, TheRowsWordAgreesWithTheCount)
{
    const struct {
        int Count;
        const char* Rows;
    } cases[] = {
        {0, "0 строк"},     {1, "1 строка"},   {2, "2 строки"},   {4, "4 строки"},     {5, "5 строк"},
        {11, "11 строк"},   {12, "12 строк"},  {14, "14 строк"},  {21, "21 строка"},   {22, "22 строки"},
        {25, "25 строк"},   {101, "101 строка"}, {111, "111 строк"}, {112, "112 строк"}, {613, "613 строк"},
        {1001, "1001 строка"}, {1024, "1024 строки"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadedStateStatusText(c.Count),
                  QStringLiteral("Загружена сохранённая сверка: ") + QString::fromUtf8(c.Rows));
}

}  // namespace
