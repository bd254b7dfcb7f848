/*
 * Implements the bookmark list and the sort-order parser. TBMListEh keeps its bookmarks in the
 * order of the dataset's CompareBookmarks, so Find can binary-search them. Each raw edit resets a
 * one-entry cache of the last search. The virtual hooks GetDataSet, Invalidate and UpdateState let
 * an owning control supply its dataset and react to changes. Selection calls need LinkActive(true)
 * first, because GetCurrentBookmark raises otherwise. TOrderByList::ParseOrderByStr reads tokens
 * through GetToken, resolves each name through the virtual GetFieldIndex, and replaces its items
 * only after the whole text has parsed.
 */
#include "ToolCtrlsEh_Core.h"
#include "platform/rtl/Guards.h"

#include "platform/db/DB.h"

#include <memory>

// ---------------------------------------------------------------- TBMListEh

TBMListEh::~TBMListEh()
{
    // Descendants are gone by now: only the base list's own steps run.
    TBMListEh::Clear();
}

// Find relies on the list staying in bookmark order; this write does not re-sort, so keeping that
// order is up to the caller.
void TBMListEh::SetItem(int Index, const TBookmark& Item)
{
    FList[size_t(Index)] = Item;
    InvalidateCache();
}

bool TBMListEh::CurrentRowSelected()
{
    int index;
    return Find(GetCurrentBookmark(), index);
}

void TBMListEh::SetCurrentRowSelected(bool Value)
{
    const TBookmark current = GetCurrentBookmark();
    int index;
    // Find's index is also the insertion point: when the bookmark is missing it is where the
    // bookmark belongs, so the insert keeps the order; when found, it is the position to delete.
    if (Find(current, index) == Value)
        return;
    if (Value)
        InsertItem(index, current);
    else
        DeleteItem(index);
}

// FCacheIndex of -1 marks the cache as empty. An empty bookmark never hits the cache.
bool TBMListEh::Find(const TBookmark& Item, int& Index)
{
    // The same bytes object as last time (not merely equal bytes): the answer is known.
    if (FCacheIndex >= 0 && !Item.isEmpty() && Item.constData() == FCache.constData()) {
        Index = FCacheIndex;
        return FCacheFind;
    }
    TDataSet* ds = GetDataSet();
    bool result = false;
    int lo = 0, hi = Count() - 1;
    // With an empty list the loop never runs, so no dataset is asked. Example: list [A, B, D],
    // searching C: mid 1 (B < C) gives lo 2; mid 2 (D > C) gives hi 1; the loop ends with Index 2
    // and false.
    while (lo <= hi) {
        const int mid = int((unsigned(lo) + unsigned(hi)) >> 1);
        const int c = ds->CompareBookmarks(FList[size_t(mid)], Item);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                result = true;
                // A match ends the loop at once: lo becomes mid while hi is mid - 1, so Index is
                // that match's position.
                lo = mid;
            }
        }
    }
    Index = lo;
    // The next call hits the cache only when its bookmark shares this one's data pointer.
    FCache = Item;
    FCacheIndex = lo;
    FCacheFind = result;
    return result;
}

int TBMListEh::IndexOf(const TBookmark& Item)
{
    int index;
    return Find(Item, index) ? index : -1;
}

void TBMListEh::InsertItem(int Index, const TBookmark& Item)
{
    // Index may equal Count, which appends.
    if (Index < 0 || Index > Count())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {Index});
    FList.insert(FList.begin() + Index, Item);
    InvalidateCache();
}

void TBMListEh::DeleteItem(int Index)
{
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {Index});
    FList.erase(FList.begin() + Index);
    InvalidateCache();
}

void TBMListEh::Clear()
{
    if (FList.empty())
        return;
    FList.clear();
    InvalidateCache();
    Invalidate();
}

void TBMListEh::Delete()
{
    TDataSet* ds = GetDataSet();
    // No dataset (a grid never bound, or its table freed): no record to delete, and the items
    // are left as they are, since none of their records went.
    if (!ds) {
        UpdateState();
        return;
    }
    {
        // Runs from the last item down, so the indexes still to visit stay valid while DeleteItem
        // shrinks the list; the guard holds the dataset's controls disabled for the loop.
        TDisableControlsGuard controls(ds);
        for (int i = Count() - 1; i >= 0; --i) {
            ds->GotoBookmark(FList[size_t(i)]);
            ds->Delete();
            DeleteItem(i);
        }
    }
    UpdateState();
}

bool TBMListEh::Refresh()
{
    TDataSet* ds = GetDataSet();
    // No dataset to ask whether a bookmark is still valid: nothing to refresh.
    if (!ds) {
        UpdateState();
        return false;
    }
    const bool hadItems = Count() > 0;
    bool changed = false;
    // Runs through Finally even when CheckBrowseMode or BookmarkValid raises, so the owner still
    // gets UpdateState and the cursor is resynced.
    auto finish = [&] {
        UpdateState();
        ds->UpdateCursorPos();
        if (hadItems && changed)
            InvalidateCache();
        if (changed)
            Invalidate();
    };
    {
        auto cleanup = Finally([&] { finish(); });
        ds->CheckBrowseMode();
        for (int i = Count() - 1; i >= 0; --i) {
            if (!ds->BookmarkValid(FList[size_t(i)])) {
                DeleteItem(i);
                changed = true;
            }
        }
    }
    return changed;
}

void TBMListEh::SelectAll()
{
    // Without an active link, nothing is selected. Otherwise every row is visited, and
    // SetCurrentRowSelected inserts each bookmark at its sorted place; the starting bookmark is
    // restored afterwards.
    if (!FLinkActive)
        return;
    TDataSet* ds = GetDataSet();
    TDisableControlsGuard controls(ds);
    const TBookmark current = ds->Bookmark();
    ds->First();
    while (!ds->Eof()) {
        SetCurrentRowSelected(true);
        ds->Next();
    }
    ds->GotoBookmark(current);
}

void TBMListEh::QuickSort(int L, int R, TDataSet* DataSet, const TBMListSortCompare& Compare)
{
    int I;
    do {
        I = L;
        int J = R;
        // Compare takes indexes, not values, so the pivot is tracked by its index P, and P follows
        // the pivot item when a swap moves it.
        int P = int((unsigned(L) + unsigned(R)) >> 1);
        do {
            while (Compare(this, DataSet, I, P) < 0)
                ++I;
            while (Compare(this, DataSet, J, P) > 0)
                --J;
            if (I <= J) {
                if (I != J)
                    std::swap(FList[size_t(I)], FList[size_t(J)]);
                if (P == I)
                    P = J;
                else if (P == J)
                    P = I;
                ++I;
                --J;
            }
        } while (I <= J);
        // Recurses into the left part and continues the outer loop on the right part instead of
        // making a second call.
        if (L < J)
            QuickSort(L, J, DataSet, Compare);
        L = I;
    } while (I < R);
}

// Compare may order the items differently from CompareBookmarks, and Find's binary search assumes
// the CompareBookmarks order.
void TBMListEh::CustomSort(TDataSet* DataSet, const TBMListSortCompare& Compare)
{
    if (Count() > 1)
        QuickSort(0, Count() - 1, DataSet, Compare);
    // Positions changed: a cached search answer would point at another item.
    InvalidateCache();
}

void TBMListEh::LinkActive(bool Value)
{
    // The list is cleared on both opening and closing, so no bookmarks carry over to the next
    // dataset state.
    Clear();
    UpdateState();
    FLinkActive = Value;
}

TBookmark TBMListEh::GetCurrentBookmark()
{
    if (!FLinkActive)
        RaiseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    return GetDataSet()->Bookmark();
}

int TBMListEh::CompareItems(const TBookmark& Item1, const TBookmark& Item2) const
{
    return GetDataSet()->CompareBookmarks(Item1, Item2);
}

void TBMListEh::RaiseError(const QString& Msg)
{
    throw Exception(Msg);
}

void TBMListEh::InvalidateCache()
{
    FCache = TBookmark();
    FCacheIndex = -1;
}

// ---------------------------------------------------------------- TOrderByList

namespace {

bool IsTokenEnd(QChar c)
{
    // A NUL character also ends a plain name.
    return c == u' ' || c == u',' || c == u';' || c == QChar(0);
}

}  // namespace

// Example on "name, [Date] DESC" from 1: returns "name" with FromIndex 5, then "," with 6, then
// skips the blank and returns "Date" with FromIndex 13, just past "]".
QString TOrderByList::GetToken(const QString& Exp, int& FromIndex)
{
    const int len = int(Exp.size());
    while (FromIndex <= len && Exp.at(FromIndex - 1) == u' ')
        ++FromIndex;
    if (FromIndex > len)
        return QString();
    const QChar c = Exp.at(FromIndex - 1);
    if (c == u',' || c == u';') {
        ++FromIndex;
        return QString(c);
    }
    if (c == u'[') {
        ++FromIndex;
        const int start = FromIndex;
        // An unclosed bracket takes the rest of the text as the name.
        while (FromIndex <= len && Exp.at(FromIndex - 1) != u']' && Exp.at(FromIndex - 1) != QChar(0))
            ++FromIndex;
        const QString token = Exp.mid(start - 1, FromIndex - start);
        if (FromIndex <= len && Exp.at(FromIndex - 1) == u']')
            ++FromIndex;
        return token;
    }
    const int start = FromIndex;
    while (FromIndex <= len && !IsTokenEnd(Exp.at(FromIndex - 1)))
        ++FromIndex;
    return Exp.mid(start - 1, FromIndex - start);
}

void TOrderByList::ParseOrderByStr(const QString& OrderByStr)
{
    // The new items are held in unique_ptrs until the end, so an exception frees them and leaves
    // the list's old items in place.
    std::vector<std::unique_ptr<TOrderByItemEh>> parsed;
    auto fieldOf = [this](const QString& token) {
        const int field = GetFieldIndex(token);
        if (field == -1)
            throw Exception(QStringLiteral(" Field - \"") + token + QStringLiteral("\" not found."));
        return field;
    };

    int from = 1;
    QString token = GetToken(OrderByStr, from);
    // Empty or all-blank text gives no items, and the list is still cleared.
    if (!token.isEmpty()) {
        int field = fieldOf(token);
        bool desc = false;
        // After a name, ASC changes nothing and DESC marks the key descending. A separator or the
        // end of the text closes the key. Example: "name, [Date] DESC; sum" gives three keys, with
        // only Date descending.
        for (;;) {
            token = GetToken(OrderByStr, from);
            const QString upper = AnsiUpperCase(token);
            if (upper == QLatin1String("ASC"))
                continue;
            if (upper == QLatin1String("DESC")) {
                desc = true;
                continue;
            }
            if (token != QLatin1String(";") && token != QLatin1String(",") && !token.isEmpty())
                throw Exception(QStringLiteral(" Invalid token - \"") + token + u'"');
            auto item = std::make_unique<TOrderByItemEh>();
            item->FieldIndex = field;
            item->MTFieldIndex = field;
            item->Desc = desc;
            parsed.push_back(std::move(item));
            token = GetToken(OrderByStr, from);
            // An empty token after a separator ends the list, so a trailing "," or ";" raises
            // nothing.
            if (token.isEmpty())
                break;
            field = fieldOf(token);
            desc = false;
        }
    }

    // The list owns its items, so Clear frees the old ones and Add hands the new ones over.
    Clear();
    for (auto& item : parsed)
        Add(item.release());
}
