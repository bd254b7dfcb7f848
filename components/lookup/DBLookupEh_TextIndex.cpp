// The sorted texts of a lookup list: binary search for the typed prefix, then the smallest row
// number over the matching span.
#include "DBLookupEh_TextIndex.h"

#include "platform/db/DB.h"
#include "platform/rtl/Guards.h"

#include <algorithm>
#include <compare>
#include <numeric>

namespace {

// Row Row's text is the span of Chars from Starts[Row] up to Starts[Row + 1], so Starts holds one
// entry more than there are rows. For example, texts "ab" and "c" give Chars "abc" and Starts {0,
// 2, 3}, and row 1 is mid(2, 1), which is "c".
QStringView TextAt(const QString& Chars, const std::vector<quint32>& Starts, int Row)
{
    return QStringView(Chars).mid(Starts[size_t(Row)], Starts[size_t(Row) + 1] - Starts[size_t(Row)]);
}

// Ordinal order of UTF-16 units, the order in which every text starting with a prefix follows
// the prefix without a gap.
std::strong_ordering UnitsCompare(QStringView a, QStringView b)
{
    // Compares raw UTF-16 code units one by one, with no locale and no case rules, and a shorter
    // text sorts before any longer text it begins.
    return std::lexicographical_compare_three_way(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
}

bool UnitsLess(QStringView a, QStringView b)
{
    return UnitsCompare(a, b) < 0;
}

bool StartsWith(QStringView Text, QStringView Prefix)
{
    // The length test comes first so std::equal never reads past the end of Text; an empty Prefix
    // matches every text.
    return Text.size() >= Prefix.size() && std::equal(Prefix.utf16(), Prefix.utf16() + Prefix.size(), Text.utf16());
}

}  // namespace

QString TListTextIndexEh::Fold(const QString& Text)
{
    QString r;
    r.reserve(Text.size());
    // Walks code points rather than units: a high surrogate followed by a low one is joined into
    // one code point before lowering, and any other unit is lowered on its own.
    for (qsizetype i = 0; i < Text.size();) {
        char32_t c = Text[i].unicode();
        ++i;
        if (QChar::isHighSurrogate(c) && i < Text.size() && Text[i].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), Text[i++].unicode());
        const char32_t lower = QChar::toLower(c);
        // A lowered code point outside the basic plane is written back as a surrogate pair.
        if (QChar::requiresSurrogates(lower)) {
            r.append(QChar(QChar::highSurrogate(lower)));
            r.append(QChar(QChar::lowSurrogate(lower)));
        } else {
            r.append(QChar(char16_t(lower)));
        }
    }
    return r;
}

bool TListTextIndexEh::Matches(const QString& Text, const QString& Key, bool Partial, bool Folded)
{
    // Both sides are folded the same way Build folds the stored texts, so this gives the same
    // answer Find would give for a single text.
    const QString text = Folded ? Fold(Text) : Text;
    const QString key = Folded ? Fold(Key) : Key;
    return Partial ? StartsWith(text, key) : text == key;
}

bool TListTextIndexEh::Searchable(const QString& Text)
{
    // True only when no unit of Text is a surrogate, high or low.
    return std::none_of(Text.begin(), Text.end(), [](QChar c) { return c.isSurrogate(); });
}

void TListTextIndexEh::Clear()
{
    // After Clear, Find answers -1 and Count() is 0 until Build runs again.
    FBuilt = false;
    FChars.clear();
    FFoldedChars.clear();
    FStarts.clear();
    FFoldedStarts.clear();
    FBookmarks.clear();
    FBookmarkStarts.clear();
    FExact = Order();
    FFolded = Order();
}

void TListTextIndexEh::Build(TDataSet* DataSet, TField* Field)
{
    Clear();
    // Each offset list starts with 0, so the row count is size() - 1 even for an empty dataset,
    // which gives Sort n = 0.
    FStarts.push_back(0);
    FFoldedStarts.push_back(0);
    FBookmarkStarts.push_back(0);
    // Space is reserved only when the dataset is sequenced and reports a positive record count;
    // otherwise the lists grow as rows are read.
    if (const int expected = DataSet->IsSequenced() ? DataSet->RecordCount() : 0; expected > 0) {
        FStarts.reserve(size_t(expected) + 1);
        FFoldedStarts.reserve(size_t(expected) + 1);
        FBookmarkStarts.reserve(size_t(expected) + 1);
    }
    {
        // The position is saved before DisableControls. The Finally re-enables controls even if
        // reading a row throws, and in that case FBuilt stays false from Clear.
        const TBookmark was = DataSet->GetBookmark();
        DataSet->DisableControls();
        auto enable = Finally([&] { DataSet->EnableControls(); });
        for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) {
            // the text Locate compares: a Null reads as the empty text
            const QString text = VarToStr(Field->Value());
            FChars += text;
            // Each row adds its end offset, so row i's text ends where row i + 1's begins.
            FStarts.push_back(quint32(FChars.size()));
            FFoldedChars += Fold(text);
            FFoldedStarts.push_back(quint32(FFoldedChars.size()));
            // Bookmarks are packed into one byte array with their own end offsets, and Bookmark
            // reads them back by row.
            FBookmarks += DataSet->GetBookmark();
            FBookmarkStarts.push_back(quint32(FBookmarks.size()));
        }
        // When there was no bookmark to go back to, the cursor stays past the last row.
        if (!was.isEmpty())
            DataSet->GotoBookmark(was);
    }
    // The exact order and the folded order are each sorted from their own character store, and
    // FBuilt is set only once both exist.
    FExact.Sort(FChars, FStarts);
    FFolded.Sort(FFoldedChars, FFoldedStarts);
    FBuilt = true;
}

QByteArray TListTextIndexEh::Bookmark(int Row) const
{
    // There is no range check here: Row must be from 0 to Count() - 1, as Find returns.
    const quint32 from = FBookmarkStarts[size_t(Row)];
    return FBookmarks.mid(from, FBookmarkStarts[size_t(Row) + 1] - from);
}

void TListTextIndexEh::Order::Sort(const QString& Chars, const std::vector<quint32>& Starts)
{
    const int n = int(Starts.size()) - 1;
    Rows.resize(size_t(n));
    std::iota(Rows.begin(), Rows.end(), 0);
    // stable: equal texts stay in list order (and a list sorted by name sorts fast)
    std::stable_sort(Rows.begin(), Rows.end(), [&](int a, int b) {
        return UnitsLess(TextAt(Chars, Starts, a), TextAt(Chars, Starts, b));
    });
    // leaves at n..2n-1 in sorted order; each inner node the smaller of its two children
    MinTree.assign(size_t(2 * n), 0);
    std::copy(Rows.begin(), Rows.end(), MinTree.begin() + n);
    for (int k = n - 1; k > 0; --k)
        MinTree[size_t(k)] = std::min(MinTree[size_t(2 * k)], MinTree[size_t(2 * k + 1)]);
}

int TListTextIndexEh::Order::MinRow(int From, int To) const
{
    const int n = int(Rows.size());
    int result = -1;
    auto take = [&](int v) {
        if (result < 0 || v < result)
            result = v;
    };
    // Queries the half-open span [From, To) of sorted positions. For example, with n = 3, From 1
    // and To 3: l = 4 and r = 6 climb to l = 2 and r = 3, r odd takes MinTree[2] = 0, then l = r =
    // 1 stops. An empty span answers -1.
    for (int l = From + n, r = To + n; l < r; l /= 2, r /= 2) {
        if (l & 1)
            take(MinTree[size_t(l++)]);
        if (r & 1)
            take(MinTree[size_t(--r)]);
    }
    return result;
}

int TListTextIndexEh::Find(const QString& Chars, const std::vector<quint32>& Starts, const Order& O,
                           const QString& Key, bool Partial)
{
    const QStringView key(Key);
    // Finds the first sorted position whose text is not less than the key. Under ordinal order,
    // every text that equals the key or starts with it follows contiguously from there.
    const auto first = std::lower_bound(O.Rows.begin(), O.Rows.end(), key, [&](int row, QStringView k) {
        return UnitsLess(TextAt(Chars, Starts, row), k);
    });
    // The matching texts form the front of [first, end), so the predicate is true and then false.
    // An exact search additionally requires the same length, which means the text equals the key.
    const auto last = std::partition_point(first, O.Rows.end(), [&](int row) {
        const QStringView text = TextAt(Chars, Starts, row);
        return Partial ? StartsWith(text, key) : text.size() == key.size() && StartsWith(text, key);
    });
    if (first == last)
        return -1;
    // The span's texts may differ from one another, so the first row in list order is the smallest
    // row number over the span, not its first element.
    return O.MinRow(int(first - O.Rows.begin()), int(last - O.Rows.begin()));
}

int TListTextIndexEh::Find(const QString& Text, bool Partial, bool Folded) const
{
    if (!FBuilt)
        return -1;
    // The key is folded once here and searched in the folded store and order.
    return Folded ? Find(FFoldedChars, FFoldedStarts, FFolded, Fold(Text), Partial)
                  : Find(FChars, FStarts, FExact, Text, Partial);
}
