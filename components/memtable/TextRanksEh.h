// Texts of a sort key replaced by their rank among the distinct texts, so that a sort compares
// integers and each distinct text meets the collation only while the ranks are made.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QHash>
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

// Ranks of a sort key's texts when they repeat (names, statuses): Text(i) gives row i's text
// (nullptr for none, whose rank is -1); each distinct text is folded to lower case (Fold) and
// ranked once. False, Ranks untouched, once more than max(1024, Count / 4) distinct texts
// turn up: those texts repeat too little to pay for it.
template <class TextOf>
bool RankRepeatedTextsEh(size_t Count, bool Fold, TextOf&& Text, std::vector<int>& Ranks)
{
    const int limit = int(std::max<size_t>(1024, Count / 4));
    QHash<QString, int> idOfText, idOfKey;
    std::vector<QString> keys;
    std::vector<int> idOf(Count, -1);
    for (size_t i = 0; i < Count; ++i) {
        const QString* t = Text(i);
        if (!t)
            continue;
        auto it = idOfText.constFind(*t);
        if (it == idOfText.constEnd()) {
            if (idOfText.size() >= limit)
                return false;
            int id = int(keys.size());
            if (!Fold) {
                keys.push_back(*t);
            } else {
                // texts that differ in case alone share their folded key
                QString key = AnsiLowerCase(*t);
                if (auto k = idOfKey.constFind(key); k != idOfKey.constEnd()) {
                    id = k.value();
                } else {
                    idOfKey.insert(key, id);
                    keys.push_back(std::move(key));
                }
            }
            it = idOfText.insert(*t, id);
        }
        idOf[i] = it.value();
    }
    const std::vector<int> rankOfId = RankDistinctTextsEh(keys);
    Ranks.assign(Count, -1);
    for (size_t i = 0; i < Count; ++i)
        if (idOf[i] >= 0)
            Ranks[i] = rankOfId[size_t(idOf[i])];
    return true;
}
