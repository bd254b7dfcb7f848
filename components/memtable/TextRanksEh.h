// Texts of a sort key replaced by their rank among the distinct texts, so that a sort compares
// integers and each distinct text meets the collation only while the ranks are made.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QString>
#include <algorithm>
#include <vector>

// The rank of each of Keys (distinct texts) under AnsiCompareStr.
inline std::vector<int> RankDistinctTextsEh(const std::vector<QString>& Keys)
{
    std::vector<int> order(Keys.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = int(k);
    std::sort(order.begin(), order.end(), [&](int x, int y) { return AnsiCompareStr(Keys[size_t(x)], Keys[size_t(y)]) < 0; });
    std::vector<int> rankOfId(Keys.size());
    for (size_t k = 0; k < order.size(); ++k)
        rankOfId[size_t(order[k])] = int(k);
    return rankOfId;
}
