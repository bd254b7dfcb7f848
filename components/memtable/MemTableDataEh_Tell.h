// Telling the listeners of a list, a view or a table, shared by all of them.
#pragma once
#include "MemTableDataEh.h"

#include <algorithm>
#include <vector>

// Tells every listener in a copy of Listeners that is still listed when its turn comes: one told
// may free or add listeners. A few are copied on the stack, as this runs for every record fetched.
template <typename T, typename Tell>
inline void TellListedEh(const std::vector<T*>& Listeners, Tell&& tell)
{
    const size_t count = Listeners.size();
    T* few[4];
    std::vector<T*> many;
    T* const* told = few;
    if (count <= 4) {
        std::copy(Listeners.begin(), Listeners.end(), few);
    } else {
        many = Listeners;
        told = many.data();
    }
    for (size_t k = 0; k < count; ++k)
        if (k == 0 || std::find(Listeners.begin(), Listeners.end(), told[k]) != Listeners.end())
            tell(told[k]);
}

inline void TellDataEventEh(const std::vector<TRecordsListNotificatorEh*>& Notificators, TMemoryRecordEh* MemRec,
                            int Index, TRecordsListNotification Action)
{
    TellListedEh(Notificators, [&](TRecordsListNotificatorEh* n) { n->DataEvent(MemRec, Index, Action); });
}
