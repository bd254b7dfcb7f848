// The places of the records after whole new orders of the records list. A new order (AssignOrder,
// TakeOrder, a sort, the records kept after a range delete or a cancel) tells no record its
// block or its position; the first question does, for all of them. A plain vector follows
// thousands of random new orders, inserts, deletes (marked ones too), range deletes that free
// blocks, moves, edits, replaced records and cancels, with position questions asked now and then
// in between, and every answer (Index, IndexOf, the record at a position, Attached, a view's
// row, an index's record) is checked against it.
#include "StoreFixture.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct Random {
    uint32_t Seed;
    uint32_t operator()(uint32_t n)
    {
        Seed = Seed * 1103515245u + 12345u;
        return (Seed >> 8) % n;
    }
};

enum class Listener { None, View, Index };

struct PlacesModel {
    std::unique_ptr<TMemTableDataEh> Data = CreateUnique<TMemTableDataEh>(nullptr);
    std::unique_ptr<TRecordsViewEh> View;
    TMTIndexEh* CodeIndex = nullptr;
    TRecordsListEh* List = nullptr;
    // The list's records in order, and those it removed but keeps (its deleted list).
    std::vector<TMemoryRecordEh*> Model, Removed;
    Random Next;
    Listener Listens;
    int NextCode = 1;
    int Questions = 0;

    PlacesModel(uint32_t Seed, Listener L) : Next{Seed}, Listens(L)
    {
        AddStoreFields(Data->DataStruct());
        List = Data->RecordsList();
        if (L == Listener::View) {
            View = CreateUnique<TRecordsViewEh>(nullptr);
            View->SetMemTableData(Data.get());
        } else if (L == Listener::Index) {
            CodeIndex = List->Indexes()->Add();
            CodeIndex->SetFields("Code");
            CodeIndex->SetActive(true);
        }
    }

    TMemoryRecordEh* NewRec()
    {
        TMemoryRecordEh* r = List->NewRecord();
        r->SetDataValue(0, dvvValueEh, Variant(NextCode++));
        r->SetDataValue(1, dvvValueEh, Variant(QStringLiteral("n%1").arg(Next(50))));
        // equal amounts are many: a sort must keep their order
        r->SetDataValue(2, dvvValueEh, Next(8) == 0 ? Variant::Null() : Variant(Currency::FromInt(int(Next(40)))));
        return r;
    }

    void Insert(int At)
    {
        TMemoryRecordEh* r = NewRec();
        List->InsertRecord(At, r);
        Model.insert(Model.begin() + At, r);
    }

    int Pick() { return int(Next(uint32_t(Model.size()))); }

    // The bits (1 << status) of the records' statuses.
    uint32_t Statuses() const
    {
        uint32_t s = 0;
        for (TMemoryRecordEh* r : Model)
            s |= 1u << r->UpdateStatus();
        return s;
    }

    // A whole new order of the same records.
    void Reorder()
    {
        switch (Next(5)) {
        case 0: {
            for (size_t i = Model.size(); i > 1; --i)
                std::swap(Model[i - 1], Model[Next(uint32_t(i))]);
            List->AssignOrder(Model);
            break;
        }
        case 1: {
            for (size_t i = Model.size(); i > 1; --i)
                std::swap(Model[i - 1], Model[Next(uint32_t(i))]);
            std::vector<TMemoryRecordEh*> order = Model;
            std::vector<int> from;
            List->TakeOrder(order, from);
            break;
        }
        case 2:
            // the same order again: every record stays where it was, some in other blocks
            List->AssignOrder(Model);
            break;
        case 3: {
            // a few records swap places, the others keep theirs
            for (int k = 0; k < 3 && Model.size() > 1; ++k)
                std::swap(Model[size_t(Pick())], Model[size_t(Pick())]);
            std::vector<TMemoryRecordEh*> order = Model;
            std::vector<int> from;
            List->TakeOrder(order, from);
            break;
        }
        default: {
            auto byAmount = [](TMemoryRecordEh* a, TMemoryRecordEh* b) {
                return CompareValuesEh(a->ValueRef(2), b->ValueRef(2));
            };
            std::stable_sort(Model.begin(), Model.end(), [&](TMemoryRecordEh* a, TMemoryRecordEh* b) {
                return byAmount(a, b) < 0;
            });
            List->SortData([&](TMemoryRecordEh* a, TMemoryRecordEh* b, TObject*) { return byAmount(a, b); }, nullptr);
            return;   // the sort sends its notice
        }
        }
        if (Listens != Listener::None)
            List->NotifyOrderChanged(Next(2) ? Statuses() : TRecordsListEh::AnyStatusEh);
    }

    void Delete()
    {
        const int at = Pick();
        TMemoryRecordEh* r = Model[size_t(at)];
        if (r->UpdateStatus() == usDeleted)
            return;
        // freed, or marked and kept
        const bool gone = !List->CachedUpdates() || r->UpdateStatus() == usInserted;
        // by the record's own position (a question) or by one the caller knows
        List->DeleteRecord(Next(2) ? r->Index() : at);
        if (gone)
            Model.erase(Model.begin() + at);
    }

    void DeleteRanges()
    {
        // one range, at times half of the list or more: blocks are freed
        const int n = int(Model.size());
        const int len = n > 900 && Next(6) == 0 ? n / 2 + int(Next(uint32_t(n / 2))) : 1 + int(Next(8));
        const int first = int(Next(uint32_t(n - std::min(len, n - 1))));
        const int last = std::min(first + len - 1, n - 1);
        TRecordsRangesEh ranges{{first, last}};
        if (last + 10 < n && Next(2))
            ranges.emplace_back(last + 2, last + 2 + int(Next(8)));
        if (List->CachedUpdates())
            List->PersistDeleteRecords(ranges);
        else
            List->DeleteRecords(ranges);
        for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
            Model.erase(Model.begin() + it->first, Model.begin() + it->second + 1);
        if (len > 8 && !Model.empty()) {
            // the blocks that held most of the records are freed: a question right away
            const int at = Pick();
            ASSERT_EQ(List->IndexOf(Model[size_t(at)]), at);
        }
    }

    void Edit()
    {
        TMemoryRecordEh* r = Model[size_t(Pick())];
        if (r->UpdateStatus() == usDeleted)
            return;
        r->Edit();
        r->SetDataValue(2, dvvValueEh, Variant(Currency::FromInt(int(Next(40)))));
        r->Post();
    }

    void Move()
    {
        const int from = Pick(), to = Pick();
        List->Move(from, to);
        TMemoryRecordEh* r = Model[size_t(from)];
        Model.erase(Model.begin() + from);
        Model.insert(Model.begin() + to, r);
    }

    void PersistRemove()
    {
        const int at = Pick();
        List->PersistRemoveRecord(at);
        Removed.push_back(Model[size_t(at)]);
        Model.erase(Model.begin() + at);
    }

    // A record replaced by a new one leaves the list and is the caller's (no listener hears it).
    void Replace()
    {
        const int at = Pick();
        TMemoryRecordEh* old = Model[size_t(at)];
        if (old->UpdateIndex() >= 0)
            return;   // the change log holds it
        TMemoryRecordEh* r = NewRec();
        List->SetRec(at, r);
        Model[size_t(at)] = r;
        std::unique_ptr<TMemoryRecordEh> gone(old);
        ASSERT_FALSE(old->Attached());
        ASSERT_EQ(old->Index(), -1);
        ASSERT_EQ(List->IndexOf(old), -1);
        ASSERT_EQ(r->Index(), at);
    }

    void CancelUpdates()
    {
        std::vector<TMemoryRecordEh*> kept;
        for (TMemoryRecordEh* r : Model)
            if (r->UpdateStatus() != usInserted)
                kept.push_back(r);
        List->CancelUpdates();
        Model = kept;
    }

    void MergeChangeLog()
    {
        std::vector<TMemoryRecordEh*> kept;
        for (TMemoryRecordEh* r : Model)
            if (r->UpdateStatus() != usDeleted || r->UpdateIndex() < 0)
                kept.push_back(r);
        List->MergeChangeLog();
        Model = kept;
        Removed.clear();   // freed with the deleted list
    }

    void Ask(TMemoryRecordEh* r, int At)
    {
        ++Questions;
        switch (Next(3)) {
        case 0:
            ASSERT_EQ(r->Index(), At);
            break;
        case 1:
            ASSERT_EQ(List->IndexOf(r), At);
            break;
        default:
            ASSERT_EQ(List->GetRec(At), r);
            ASSERT_EQ(r->Index(), At);
        }
        ASSERT_TRUE(r->Attached());
    }

    // One to three questions about single records, in and out of the list.
    void AskSome()
    {
        for (uint32_t k = 1 + Next(3); k > 0; --k) {
            if (!Removed.empty() && Next(4) == 0) {
                TMemoryRecordEh* r = Removed[Next(uint32_t(Removed.size()))];
                ASSERT_FALSE(r->Attached());
                ASSERT_EQ(r->Index(), -1);
                ASSERT_EQ(List->IndexOf(r), -1);
                continue;
            }
            const int at = Pick();
            ASSERT_NO_FATAL_FAILURE(Ask(Model[size_t(at)], at));
            if (CodeIndex && Model[size_t(at)]->UpdateStatus() != usDeleted) {
                int pos = -1;
                ASSERT_TRUE(CodeIndex->FindRecordIndexByKey(Model[size_t(at)]->ValueRef(0), pos));
                ASSERT_EQ(pos, at);
            }
        }
    }

    void CheckView()
    {
        std::vector<TMemoryRecordEh*> shown;
        for (TMemoryRecordEh* r : Model)
            if (r->UpdateStatus() != usDeleted)
                shown.push_back(r);
        ASSERT_EQ(View->MemoryViewList(), shown);
        if (shown.empty())
            return;
        for (int k = 0; k < 3; ++k) {
            const int row = int(Next(uint32_t(shown.size())));
            ASSERT_EQ(View->IndexOf(shown[size_t(row)]), row);
        }
    }

    void CheckAll()
    {
        for (size_t i = 0; i < Model.size(); ++i) {
            ASSERT_EQ(Model[i]->Index(), int(i));
            ASSERT_EQ(List->IndexOf(Model[i]), int(i));
        }
        for (TMemoryRecordEh* r : Removed)
            ASSERT_EQ(List->IndexOf(r), -1);
    }

    void Run(int Steps)
    {
        for (int i = 0; i < 1000; ++i)
            Insert(i);
        // A record of another list is in none of this one's places.
        auto other = CreateUnique<TMemTableDataEh>(nullptr);
        TNewRecordEh foreign(other->RecordsList()->NewRecord());
        for (int step = 0; step < Steps; ++step) {
            SCOPED_TRACE(step);
            const uint32_t what = Next(100);
            if (Model.size() < 250 || (what < 22 && Model.size() < 2500)) {
                Insert(int(Next(uint32_t(Model.size() + 1))));
            } else if (what < 28) {
                Insert(int(Model.size()));
            } else if (what < 42) {
                Reorder();
            } else if (what < 50) {
                Delete();
            } else if (what < 52) {
                ASSERT_NO_FATAL_FAILURE(DeleteRanges());
            } else if (what < 59) {
                Edit();
            } else if (what < 63) {
                Move();
            } else if (what < 64) {
                PersistRemove();
            } else if (what < 66) {
                if (Listens == Listener::None) {
                    ASSERT_NO_FATAL_FAILURE(Replace());
                }
            } else if (what < 67) {
                if (List->CachedUpdates())
                    CancelUpdates();
            } else if (what < 68) {
                MergeChangeLog();
            } else if (what < 70) {
                List->SetCachedUpdates(!List->CachedUpdates());
            } else if (what < 92) {
                ASSERT_NO_FATAL_FAILURE(AskSome());
            } else if (what < 93) {
                ASSERT_NO_FATAL_FAILURE(CheckAll());
            }
            // The order itself is read without asking any record its place.
            ASSERT_EQ(List->Count(), int(Model.size()));
            ASSERT_EQ(List->Records(), Model);
            ASSERT_EQ(List->IndexOf(static_cast<TMemoryRecordEh*>(foreign.get())), -1);
            if (View && step % 7 == 0) {
                ASSERT_NO_FATAL_FAILURE(CheckView());
            }
        }
        ASSERT_NO_FATAL_FAILURE(CheckAll());
    }
};

TEST(PlacesTest, EveryAnswerAfterNewOrdersIsThatOfAPlainVector)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        PlacesModel m(seed, Listener::None);
        ASSERT_NO_FATAL_FAILURE(m.Run(6000));
        EXPECT_GT(m.Questions, 1500);
    }
}

TEST(PlacesTest, AViewFollowsNewOrdersItsRecordsWereNotToldOf)
{
    for (uint32_t seed : {4u, 5u}) {
        SCOPED_TRACE(seed);
        PlacesModel m(seed, Listener::View);
        ASSERT_NO_FATAL_FAILURE(m.Run(3000));
    }
}

TEST(PlacesTest, AnIndexFollowsNewOrdersItsRecordsWereNotToldOf)
{
    for (uint32_t seed : {6u, 7u}) {
        SCOPED_TRACE(seed);
        PlacesModel m(seed, Listener::Index);
        ASSERT_NO_FATAL_FAILURE(m.Run(3000));
    }
}

// Questions right after a new order, before anything else: a record in a block that the new
// order freed, a record that kept its block, and one that was inserted after the new order.
TEST_F(StoreFixture, TheFirstQuestionAfterANewOrderFindsEveryRecord)
{
    std::vector<TMemoryRecordEh*> recs;
    for (int i = 0; i < 2000; ++i)
        recs.push_back(Add(i, QString::number(i)));
    // all in reverse, then the first 300 kept: the blocks that held them are freed
    std::vector<TMemoryRecordEh*> reversed(recs.rbegin(), recs.rend());
    list()->AssignOrder(reversed);
    list()->PersistDeleteRecords({{300, 1999}});
    const std::vector<TMemoryRecordEh*> keep(reversed.begin(), reversed.begin() + 300);
    ASSERT_EQ(list()->Count(), 300);
    TMemoryRecordEh* late = list()->NewRecord();
    list()->InsertRecord(100, late);
    EXPECT_EQ(late->Index(), 100);
    // keep[0] (record 1999) was told the list's last block before, freed now
    EXPECT_EQ(list()->IndexOf(keep[0]), 0);
    EXPECT_EQ(list()->IndexOf(keep[299]), 300);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(keep[size_t(i)]->Index(), i < 100 ? i : i + 1);
}

}  // namespace
