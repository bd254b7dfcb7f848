// The lookup combo box's index of its list field's texts: typing searches it instead of reading
// every row of the list again for each key.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

class TDataSet;
class TField;

// The texts of one field over every row of a dataset, in list order, sorted twice: as they are
// and case-folded (each character lowered on its own, as the case-insensitive text comparison
// folds). A search answers the first row in list order whose text equals the given one or
// starts with it, reading no row.
class TListTextIndexEh {
public:
    // Reads the field's text and the bookmark of every row; the cursor goes back to its record.
    void Build(TDataSet* DataSet, TField* Field);
    void Clear();
    bool Built() const { return FBuilt; }
    int Count() const { return int(FStarts.empty() ? 0 : FStarts.size() - 1); }

    // The first row in list order whose text equals Text (with Partial: starts with it); folded
    // compares folded texts. -1 for none.
    int Find(const QString& Text, bool Partial, bool Folded) const;
    QByteArray Bookmark(int Row) const;
    // Texts holding surrogate pairs are left to the dataset's own search: a cut through a pair
    // folds differently from the whole text.
    static bool Searchable(const QString& Text);
    static QString Fold(const QString& Text);
    // The test Find applies to one text.
    static bool Matches(const QString& Text, const QString& Key, bool Partial, bool Folded);

private:
    // One sort order of the rows with a tree of the smallest row number over each span of it.
    struct Order {
        std::vector<int> Rows;
        std::vector<int> MinTree;
        void Sort(const QString& Chars, const std::vector<quint32>& Starts);
        int MinRow(int From, int To) const;
    };
    static int Find(const QString& Chars, const std::vector<quint32>& Starts, const Order& O, const QString& Key,
                    bool Partial);

    bool FBuilt = false;
    QString FChars;
    QString FFoldedChars;
    std::vector<quint32> FStarts;
    std::vector<quint32> FFoldedStarts;
    QByteArray FBookmarks;
    std::vector<quint32> FBookmarkStarts;
    Order FExact;
    Order FFolded;
};
