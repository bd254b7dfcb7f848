// Telling a list's or a view's listeners of a data event, shared by both.
#pragma once
#include "MemTableDataEh.h"

#include <algorithm>
#include <vector>

inline void TellDataEventEh(const std::vector<TRecordsListNotificatorEh*>& Notificators, TMemoryRecordEh* MemRec,
                            int Index, TRecordsListNotification Action)
{
    // told from a copy (a listener may leave while told); a few are copied on the stack, as
    // this runs for every record fetched
    const size_t count = Notificators.size();
    if (count <= 4) {
        TRecordsListNotificatorEh* listeners[4];
        std::copy(Notificators.begin(), Notificators.end(), listeners);
        for (size_t k = 0; k < count; ++k)
            listeners[k]->DataEvent(MemRec, Index, Action);
        return;
    }
    const auto listeners = Notificators;
    for (TRecordsListNotificatorEh* n : listeners)
        n->DataEvent(MemRec, Index, Action);
}
