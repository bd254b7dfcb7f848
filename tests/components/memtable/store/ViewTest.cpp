// Records views: incremental maintenance checked against a full rebuild, view events, filters
// and sorting.
#include "StoreFixture.h"

#include <random>

namespace {

// Mirrors the view from its events alone, so event positions are checked too.
struct Mirror {
    // The view's rows, rebuilt only from the view's events.
    std::vector<TMemoryRecordEh*> rows;
    TRecordsViewEh* view = nullptr;
    QStringList kinds;
    void Attach(TRecordsViewEh* v)
    {
        view = v;
        // An addition may land at rows.size(), which appends. A deletion, change or mark for
        // delete must name the record already at that position. Any other notification reloads the
        // whole mirror from the view.
        v->OnViewDataEvent = [this](TMemoryRecordEh* r, int i, TRecordsListNotification a) {
            kinds << QString::number(int(a));
            const bool inside = i >= 0 && size_t(i) < rows.size();
            switch (a) {
            case rlnRecAddedEh:
                ASSERT_TRUE(i >= 0 && size_t(i) <= rows.size());
                rows.insert(rows.begin() + i, r);
                break;
            case rlnRecDeletedEh:
                ASSERT_TRUE(inside && rows[size_t(i)] == r) << "deleted at " << i;
                rows.erase(rows.begin() + i);
                break;
            case rlnRecChangedEh: case rlnRecMarkedForDelEh:
                ASSERT_TRUE(inside && rows[size_t(i)] == r) << "changed at " << i;
                break;
            default:
                Reload();
                break;
            }
        };
        // A move is applied as erase at the old position, then insert at the new one counted after
        // that erase.
        v->OnViewRecordMovedEvent = [this](TMemoryRecordEh* r, int o, int n) {
            ASSERT_TRUE(o >= 0 && size_t(o) < rows.size() && rows[size_t(o)] == r) << "moved from " << o;
            rows.erase(rows.begin() + o);
            rows.insert(rows.begin() + n, r);
        };
        // Starting from the view's current contents lets later events apply to a matching list.
        Reload();
    }
    void Reload()
    {
        rows.clear();
        for (int i = 0; i < view->Count(); ++i)
            rows.push_back(view->GetRec(i));
    }
};

} // namespace

// view is a member of the derived fixture, so it is destroyed before the base fixture's store.
struct ViewTest : StoreFixture {
    std::unique_ptr<TRecordsViewEh> view = CreateUnique<TRecordsViewEh>(nullptr);
    void SetUp() override
    {
        StoreFixture::SetUp();
        view->SetMemTableData(data.get());
    }
    // Reads Name through the view, in the view's order.
    QString ViewNames()
    {
        QStringList s;
        for (int i = 0; i < view->Count(); ++i)
            s << VarToStr(view->GetValue(i, 1));
        return s.join(u',');
    }
};

// 1500 random steps of adds, inserts, edits, deletes, moves, cached-update toggles and direct
// value sets. After each step, both the view and its event mirror must equal the list filtered and
// stable-sorted by the view's own comparison.
TEST_F(ViewTest, IncrementalMaintenanceMatchesAFullRebuild)
{
    // Codes divisible by 3 are hidden, and a Null code is shown.
    view->OnFilterRecord = [](TMemoryRecordEh* r) {
        const Variant c = r->ValueRef(0);
        return c.IsNull() || c.AsInteger() % 3 != 0;
    };
    view->SetSortOrder("Name, Amount DESC");
    Mirror mirror;
    mirror.Attach(view.get());
    std::mt19937 rng(20261210);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    // The names mix Cyrillic, case variants of one word and an empty text, and index 6 of pick(7)
    // gives Null.
    const char* names[] = {"Иванов", "Петров", "abc", "ABC", "Сидоров", ""};
    auto randomName = [&]() -> Variant {
        const int i = pick(7);
        return i == 6 ? Variant::Null() : Variant(names[i]);
    };
    for (int step = 0; step < 1500; ++step) {
        const int n = list()->Count();
        // An empty list only takes case 0, since the other cases pick a position with pick(n),
        // which needs n > 0.
        switch (n == 0 ? 0 : pick(8)) {
        case 0: case 1:
            Add(pick(20), randomName(), Currency::FromInt(pick(5)));
            break;
        // The inserted record goes to a random position and leaves Amount unset.
        case 2: {
            TMemoryRecordEh* r = list()->NewRecord();
            r->SetDataValue(0, dvvValueEh, pick(20));
            r->SetDataValue(1, dvvValueEh, randomName());
            list()->InsertRecord(pick(n + 1), r);
            break;
        }
        case 3: case 4: {
            TMemoryRecordEh* r = list()->GetRec(pick(n));
            r->Edit();
            if (pick(2) == 0)
                r->SetDataValue(0, dvvValueEh, pick(20));
            else
                r->SetDataValue(1, dvvValueEh, randomName());
            if (pick(4) == 0)
                r->SetDataValue(2, dvvValueEh, Currency::FromInt(pick(5)));
            r->Post();
            break;
        }
        // A record already marked deleted under cached updates cannot be deleted again.
        case 5: {
            const int at = pick(n);
            if (list()->CachedUpdates() && list()->GetRec(at)->UpdateStatus() == usDeleted)
                EXPECT_THROW(list()->DeleteRecord(at), Exception);
            else
                list()->DeleteRecord(at);
            break;
        }
        case 6:
            list()->Move(pick(n), pick(n));
            break;
        case 7:
            // About one step in ten toggles cached updates. Of the rest, about one in ten sets an
            // Amount straight through the list.
            if (pick(10) == 0)
                list()->SetCachedUpdates(!list()->CachedUpdates());
            else if (pick(10) == 0)
                list()->SetValue(pick(n), 2, Variant(Currency::FromInt(pick(5))));
            break;
        }
        // The expected view: the records that pass, in the comparison's order.
        std::vector<TMemoryRecordEh*> expected;
        for (TMemoryRecordEh* r : list()->Records())
            if (view->RecordPassesFilter(r))
                expected.push_back(r);
        // stable_sort keeps list order among records the comparison calls equal, so the view must
        // break ties the same way.
        std::stable_sort(expected.begin(), expected.end(), [&](TMemoryRecordEh* a, TMemoryRecordEh* b) {
            return view->CompareViewRecords(a, b) < 0;
        });
        std::vector<TMemoryRecordEh*> actual;
        for (int i = 0; i < view->Count(); ++i)
            actual.push_back(view->GetRec(i));
        ASSERT_EQ(actual, expected) << "step " << step;
        ASSERT_EQ(mirror.rows, expected) << "step " << step;
    }
}

// Under cached updates, a delete sends one deleted event and hides the record. A status filter of
// usDeleted shows only that record, and CancelUpdates brings it back.
TEST_F(ViewTest, CachedDeleteHidesTheRecordUntilCancel)
{
    Add(1, "a");
    Add(2, "b");
    Add(3, "c");
    Mirror m;
    m.Attach(view.get());
    list()->SetCachedUpdates(true);
    m.kinds.clear();
    list()->DeleteRecord(1);
    EXPECT_EQ(m.kinds, QStringList({QString::number(rlnRecDeletedEh)}));
    EXPECT_EQ(ViewNames(), "a,c");
    view->SetStatusFilter({usDeleted});
    EXPECT_EQ(ViewNames(), "b");
    view->SetStatusFilter({usUnmodified, usModified, usInserted});
    list()->CancelUpdates();
    EXPECT_EQ(ViewNames(), "a,b,c");
}

// Setting Name to "hidden" makes the shown record fail the filter, so the view reports a deletion.
// Editing it back reports an addition at its list position.
TEST_F(ViewTest, FilterChangesShowAndHideRecords)
{
    view->OnFilterRecord = [](TMemoryRecordEh* r) { return VarToStr(r->ValueRef(1)) != "hidden"; };
    TMemoryRecordEh* r = Add(1, "shown");
    Add(2, "other");
    Mirror m;
    m.Attach(view.get());
    m.kinds.clear();
    list()->SetValue(0, 1, Variant::FromString("hidden"));
    EXPECT_EQ(m.kinds, QStringList({QString::number(rlnRecDeletedEh)}));
    m.kinds.clear();
    r->Edit();
    r->SetDataValue(1, dvvValueEh, "again");
    r->Post();
    EXPECT_EQ(m.kinds, QStringList({QString::number(rlnRecAddedEh)}));
    EXPECT_EQ(ViewNames(), "again,other");
}

// With no sort order, the view's order is the list's, including a record inserted at position 0. A
// record inserted through the view at 2 lands at list position 2.
TEST_F(ViewTest, UnsortedViewFollowsListOrder)
{
    Add(1, "a");
    Add(2, "b");
    TMemoryRecordEh* r = list()->NewRecord();
    r->SetDataValue(1, dvvValueEh, "first");
    list()->InsertRecord(0, r);
    Add(3, "last");
    EXPECT_EQ(ViewNames(), "first,a,b,last");
    view->InsertRecord(2, list()->NewRecord());
    EXPECT_EQ(list()->GetRec(2)->GetDataValue(1, dvvValueEh).IsNull(), true);
}

// Ties keep list order. Code DESC keeps "b" before "a" among the 2s, and the case-insensitive Name
// sort keeps "b" before "B". A sort text naming an unknown field raises and leaves the order text
// and rows as they were.
TEST_F(ViewTest, SortIsStableAndABadSortTextChangesNothing)
{
    Add(2, "b");
    Add(1, "a");
    Add(2, "a");
    Add(1, "B");
    view->SetSortOrder("Code DESC");
    EXPECT_EQ(ViewNames(), "b,a,a,B");
    view->SetSortOrderCaseInsensitive(true);
    view->SetSortOrder("Name");
    EXPECT_EQ(ViewNames(), "a,a,b,B");
    EXPECT_THROW(view->SetSortOrder("Name, Nope"), Exception);
    EXPECT_EQ(view->SortOrder(), "Name");
    EXPECT_EQ(ViewNames(), "a,a,b,B");
}

// The view's sort prepares its text keys (ranks of texts that repeat, texts folded once when they
// do not): whichever way, the order is the one value comparison's, record by record.
TEST_F(ViewTest, TextSortOrdersAsComparingRecordsOneByOne)
{
    const QString words[] = {QStringLiteral("ёлка"), QStringLiteral("Ёлка"), QStringLiteral("ЕЛЬ"), QStringLiteral("ель"),
                             QStringLiteral("Альфа"), QStringLiteral("альфа"), QStringLiteral("Zeta"), QStringLiteral("zeta"),
                             QStringLiteral("«Вектор»"), QStringLiteral("вектор"), QStringLiteral("")};
    struct Case {
        int distinct;   // few texts repeat; past a thousand each text is folded alone
        bool caseIns;
        const char* order;
    } cases[] = {{11, true, "Name, Code DESC"}, {11, false, "Name DESC, Code"}, {3000, true, "Name, Code"},
                 {3000, false, "Name DESC, Code DESC"}};
    for (const Case& c : cases) {
        // The old view is freed before the store it is attached to is replaced.
        view.reset();
        data = CreateUnique<TMemTableDataEh>(nullptr);
        AddStoreFields(ds());
        view = CreateUnique<TRecordsViewEh>(nullptr);
        view->SetMemTableData(data.get());
        std::mt19937 rng(5);
        for (int i = 0; i < 6000; ++i) {
            // w lies in [0, distinct) and picks words[w % 11]. With 3000 distinct values, the
            // suffix w / 11 (0 to 272) makes each w its own text, for example w = 200 gives
            // words[2] + "18". Every w divisible by 97 stores Null.
            const int w = int(rng() % unsigned(c.distinct));
            const QString word = words[w % 11];
            Add(int(rng() % 4), w % 97 == 0 ? Variant::Null()
                                            : Variant(c.distinct > 11 ? word + QString::number(w / 11) : word));
        }
        view->SetSortOrderCaseInsensitive(c.caseIns);
        view->SetSortOrder(QString::fromLatin1(c.order));
        // No filter is set, so every record is expected in the view.
        std::vector<TMemoryRecordEh*> expected = list()->Records();
        std::stable_sort(expected.begin(), expected.end(), [&](TMemoryRecordEh* a, TMemoryRecordEh* b) {
            return view->CompareViewRecords(a, b) < 0;
        });
        ASSERT_EQ(view->Count(), int(expected.size()));
        int wrong = 0;
        for (int i = 0; i < view->Count(); ++i)
            wrong += view->GetRec(i) != expected[size_t(i)];
        EXPECT_EQ(wrong, 0) << c.distinct << " texts, " << c.order << (c.caseIns ? " without case" : "");
    }
}

// Null sorts below any value. Ascending gives y (Null), z (-5), x (5), and descending reverses it.
TEST_F(ViewTest, NullsSortFirstAscendingAndLastDescending)
{
    Add(1, "x", Currency::FromInt(5));
    Add(2, "y", Variant::Null());
    Add(3, "z", Currency::FromInt(-5));
    view->SetSortOrder("Amount");
    EXPECT_EQ(ViewNames(), "y,z,x");
    view->SetSortOrder("Amount DESC");
    EXPECT_EQ(ViewNames(), "x,z,y");
}

// On an empty view, SUM is 0 and MIN is Null. With 10, Null and 20, the Null is skipped by SUM and
// COUNT(Amount), while "*" counts 3 rows and AVG gives 30 / 3 = 10. Function names are matched
// exactly, so "sum" is rejected.
TEST_F(ViewTest, DirectAggregatesOverShownRecords)
{
    EXPECT_EQ(view->CalcAggrFieldFunc("Amount", "SUM").AsInteger(), 0);
    EXPECT_TRUE(view->CalcAggrFieldFunc("Amount", "MIN").IsNull());
    Add(1, "a", Currency::FromInt(10));
    Add(2, "b", Variant::Null());
    Add(3, "c", Currency::FromInt(20));
    EXPECT_EQ(view->CalcAggrFieldFunc("Amount", "SUM").AsCurrency(), Currency::FromInt(30));
    EXPECT_EQ(view->CalcAggrFieldFunc("Amount", "AVG").AsDouble(), 10.0);
    EXPECT_EQ(view->CalcAggrFieldFunc("Amount", "COUNT").AsInteger(), 2);
    EXPECT_EQ(view->CalcAggrFieldFunc("*", "COUNT").AsInteger(), 3);
    EXPECT_EQ(view->CalcAggrFieldFunc("Amount", "MAX").AsCurrency(), Currency::FromInt(20));
    EXPECT_EQ(view->CalcAggrFieldFunc("Name", "MIN").AsString(), "a");
    EXPECT_EQ(ErrorOf([&] { view->CalcAggrFieldFunc("Amount", "sum"); }), "Unsupported aggrigate function: sum");
    EXPECT_EQ(ErrorOf([&] { view->CalcAggrFieldFunc("Nope", "SUM"); }), "Invalid field name: Nope");
}

TEST_F(ViewTest, ListenersOfTheViewAndPrefilteredLists)
{
    Add(1, "a");
    Add(2, "b");
    // The prefiltered list holds only record b, so the refresh shows just "b".
    std::vector<TMemoryRecordEh*> only{list()->GetRec(1)};
    view->OnGetPrefilteredList = [&]() -> const std::vector<TMemoryRecordEh*>* { return &only; };
    view->RefreshFilteredRecsList();
    EXPECT_EQ(ViewNames(), "b");
    auto listenerHolder = CreateUnique<TRecordsListNotificatorEh>(nullptr);
    TRecordsListNotificatorEh& listener = *listenerHolder;
    QStringList seen;
    listener.OnDataEvent = [&](TMemoryRecordEh*, int i, TRecordsListNotification a) {
        seen << QStringLiteral("%1@%2").arg(int(a)).arg(i);
    };
    // A listener attached to the view reports the view's store as its data. The added c is
    // announced at view position 1, after b.
    listener.SetDataObject(view.get());
    EXPECT_EQ(listener.MemTableData(), data.get());
    Add(3, "c");
    EXPECT_EQ(seen.last(), QStringLiteral("%1@1").arg(int(rlnRecAddedEh)));
    // Freeing the view detaches the listener, so its data object reads nullptr.
    view.reset();   // the listener is let go, not left pointing at a dead view
    EXPECT_EQ(listener.DataObject(), nullptr);
}
