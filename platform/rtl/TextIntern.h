// One block for the texts that repeat in a column of many rows (branch names, statuses,
// counterparties): a text equal to one seen before takes that one's block. A column whose texts
// hardly repeat (numbers of documents) stops being looked at once it has shown that, so its
// texts are not all held a second time by the map.
#pragma once

#include "Variants.h"

#include <QHash>

class TColumnTextIntern {
public:
    // V takes the block of an equal text seen before in the column (Last: the value of the row
    // before, compared first: rows often come grouped, by a query's ORDER BY), or is remembered.
    void Share(Variant& V, const Variant* Last)
    {
        // Past a thousand distinct texts a column is judged by windows of texts: one where
        // fewer than half were known already keeps more texts in the map than it shares.
        constexpr int kJudgeFrom = 1024, kWindow = 8192;
        if (FOff)
            return;
        const TVarType vt = V.VarType();
        if (vt != varString && vt != varOleStr && vt != varUString)
            return;
        const bool judged = FMap.size() >= kJudgeFrom;
        if (Last && Last->VarType() == vt && *Last->StringRef() == *V.StringRef()) {
            V = *Last;
            FKnown += judged;
        } else if (const auto it = FMap.constFind(*V.StringRef()); it != FMap.constEnd()) {
            FKnown += judged;
            if (it.value().VarType() == vt)
                V = it.value();
        } else {
            FMap.insert(*V.StringRef(), V);
        }
        if (judged && ++FSeen == kWindow) {
            if (FKnown < kWindow / 2) {
                FOff = true;
                FMap = QHash<QString, Variant>();
            }
            FSeen = FKnown = 0;
        }
    }

private:
    QHash<QString, Variant> FMap;
    int FSeen = 0;   // texts looked up in the current window, and how many were known
    int FKnown = 0;
    bool FOff = false;
};
