// Indexes over a records list: unique keys, maintenance on every change, lookups.
#include "StoreFixture.h"
#include "platform/rtl/Guards.h"

#include <functional>
#include <random>

// Fixture that builds indexes over the store's records list and checks them against the list after
// changes.
struct IndexTest : StoreFixture {
    // Adds an index on the ;-separated field names to the list's collection, sets whether keys
    // must be unique and switches it on.
    TMTIndexEh* AddIndex(const QString& fields, bool unique)
    {
        TMTIndexEh* i = list()->Indexes()->Add();
        i->SetFields(fields);
        i->SetUnical(unique);
        i->SetActive(true);
        return i;
    }
    // Every item names the record at its position and the items are in key order.
    void CheckConsistent(TMTIndexEh* idx)
    {
        // These ASSERTs stop only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
        // stop the test as well.
        ASSERT_EQ(idx->Count(), list()->Count());
        // seen counts how often each list position is named; each must be named exactly once, so
        // no record is missing or doubled.
        std::vector<int> seen(size_t(list()->Count()), 0);
        for (int i = 0; i < idx->Count(); ++i) {
            TIndexItemEh* it = idx->Items(i);
            ASSERT_GE(it->RecIndex, 0);
            ASSERT_LT(it->RecIndex, list()->Count());
            ++seen[size_t(it->RecIndex)];
            // The stored key must equal the record's current values for the index fields, so a key
            // left stale after a change fails here.
            EXPECT_TRUE(VarEqualsEh(it->Value, list()->GetRec(it->RecIndex)->GetDataValues(idx->Fields(), dvvValueEh)));
            if (i > 0) {
                // Equal keys may sit side by side; only a decrease fails.
                ASSERT_LE(CompareValuesEh(idx->Items(i - 1)->Value, it->Value), 0);
            }
        }
        for (int s : seen)
            ASSERT_EQ(s, 1);
    }
};

TEST_F(IndexTest, UniqueIndexRefusesAnExistingKey)
{
    AddIndex("Code", true);
    Add(5, "a");
    // A Null key counts as taken too once a record holds it, as the EDatabaseError below shows.
    Add(Variant::Null(), "n");
    TMemoryRecordEh* r = list()->NewRecord();
    r->SetDataValue(0, dvvValueEh, 5);
    // The refused record is not attached, yet its value can still be changed and Post tried again.
    EXPECT_EQ(ErrorOf([&] { r->Post(); }), "Unique key violation \r FieldNames: Code\r Value: \"5\"");
    EXPECT_FALSE(r->Attached());
    r->SetDataValue(0, dvvValueEh, Variant::Null());
    EXPECT_THROW(r->Post(), EDatabaseError);
    r->Cancel();
    // Cancel drops the refused record, leaving the two added ones.
    EXPECT_EQ(list()->Count(), 2);
}

TEST_F(IndexTest, ChangingToAnotherRecordsKeyIsRefused)
{
    AddIndex("Code", true);
    Add(5, "a");
    TMemoryRecordEh* b = Add(6, "b");
    b->Edit();
    b->SetDataValue(0, dvvValueEh, 5);
    // An edit onto another record's key raises a different message than a new record does; the
    // record stays in edit, so putting back its own key posts it and returns it to browse.
    EXPECT_EQ(ErrorOf([&] { b->Post(); }), "Unical key violation 5");
    b->SetDataValue(0, dvvValueEh, 6);
    b->Post();
    EXPECT_EQ(b->EditState(), resBrowseEh);
}

TEST_F(IndexTest, MatchedRecordsOfAKey)
{
    TMTIndexEh* idx = AddIndex("Code", false);
    // Codes run 0 to 10, except positions 4, 7 and 9, which all get 42.
    for (int i = 0; i < 11; ++i)
        Add(i == 4 || i == 7 || i == 9 ? 42 : i, QString::number(i));
    std::vector<TMemoryRecordEh*> recs;
    idx->FillMatchedRecsList(Variant(42), recs);
    std::vector<int> positions;
    for (TMemoryRecordEh* r : recs)
        positions.push_back(r->Index());
    // Positions are sorted first, so the test does not depend on the order FillMatchedRecsList
    // gives.
    std::sort(positions.begin(), positions.end());
    EXPECT_EQ(positions, (std::vector<int>{4, 7, 9}));
    int at = 0;
    // FindRecordIndexByKey gives the list position: Code 3 is at position 3.
    EXPECT_TRUE(idx->FindRecordIndexByKey(Variant(3), at));
    EXPECT_EQ(at, 3);
    // A missing key reports where it would go: 100 is above every code, so the position is the
    // item count.
    EXPECT_FALSE(idx->FindKeyValueIndex(Variant(100), at));
    EXPECT_EQ(at, idx->Count());
    // A two-value array cannot be compared with a one-field key and raises.
    EXPECT_EQ(ErrorOf([&] { idx->FindKeyValueIndex(VarArrayOf({Variant(1), Variant(2)}), at); }),
              "TMTIndexEh.FindKeyValueIndex: values is not comparable.");
}

TEST_F(IndexTest, StaysConsistentThroughEveryKindOfChange)
{
    TMTIndexEh* byCode = AddIndex("Code", false);
    TMTIndexEh* byPair = AddIndex("Name;Code", false);
    // A fixed seed replays the same 800 steps, so a step named in a failure can be reproduced.
    std::mt19937 rng(7);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    for (int step = 0; step < 800; ++step) {
        const int n = list()->Count();
        // An empty list always draws an add; otherwise each step picks one of seven kinds of
        // change.
        switch (n == 0 ? 0 : pick(7)) {
        case 0: Add(pick(10), QString::number(pick(4))); break;
        case 1: {
            TMemoryRecordEh* r = list()->NewRecord();
            r->SetDataValue(0, dvvValueEh, pick(10));
            // Inserts at any position from 0 to n, the end included, with only Code set.
            list()->InsertRecord(pick(n + 1), r);
            break;
        }
        case 2: {
            TMemoryRecordEh* r = list()->GetRec(pick(n));
            r->Edit();
            r->SetDataValue(0, dvvValueEh, pick(10));
            r->Post();
            break;
        }
        case 3: list()->DeleteRecord(pick(n)); break;
        case 4: list()->Move(pick(n), pick(n)); break;
        // Sets Name straight in the list without an edit, so the Name;Code index must follow a
        // change made outside Post.
        case 5: list()->SetValue(pick(n), 1, Variant::FromString(QString::number(pick(4)))); break;
        case 6:
            // One time in four the list is sorted by Name, moving records to new positions;
            // otherwise, with more than two records, DeleteRecords runs on a range starting at 0.
            if (pick(4) == 0)
                list()->SortData([](TMemoryRecordEh* a, TMemoryRecordEh* b, TObject*) {
                    return CompareValuesEh(a->ValueRef(1), b->ValueRef(1));
                }, nullptr);
            else if (n > 2)
                list()->DeleteRecords({{0, pick(2)}});
            break;
        }
        // Both indexes are checked after every step, with the step in the message.
        ASSERT_NO_FATAL_FAILURE(CheckConsistent(byCode)) << "step " << step;
        ASSERT_NO_FATAL_FAILURE(CheckConsistent(byPair)) << "step " << step;
    }
}

TEST_F(IndexTest, IndexApartAndLookupByFields)
{
    Add(3, "c");
    Add(1, "a");
    // An index made apart is not in the list's collection; setting its fields fills it from the
    // records already there, in Name order.
    std::unique_ptr<TMTIndexEh> idx(TMTIndexEh::CreateApart(list()));
    idx->SetFields("Name");
    EXPECT_EQ(idx->Count(), 2);
    // Key 0 is a, although that record was added second.
    EXPECT_EQ(VarToStr(idx->GetKeyValue(0)), "a");
    AddIndex("Code", false);
    // Lookup by field names ignores case (CODE finds the Code index) and sees only the collection,
    // so the apart Name index is not found.
    EXPECT_NE(list()->Indexes()->GetIndexForFields("CODE"), nullptr);
    EXPECT_EQ(list()->Indexes()->GetIndexForFields("Name"), nullptr);
    // Resetting the records also empties the index collection.
    data->ResetRecords();
    EXPECT_EQ(list()->Indexes()->Count(), 0);
}

TEST_F(IndexTest, ARefreshedRecordIsFoundByItsNewKeyOnly)
{
    // Codes 1, 2 and 3; the routes below move the record at position 1 to key 11, 12 and 13 in
    // turn.
    TMTIndexEh* byCode = AddIndex("Code", true);
    Add(1, "a");
    Add(2, "b");
    Add(3, "c");
    struct Case {
        const char* what;
        std::function<void(TMemoryRecordEh*, int)> refresh;
    };
    const Case cases[] = {
        {"post", [](TMemoryRecordEh* r, int key) {
             r->EditForRefresh();
             r->SetDataValue(0, dvvValueEh, key);
             r->Post();
         }},
        // a failed refresh keeps what it read
        {"cancel", [](TMemoryRecordEh* r, int key) {
             r->EditForRefresh();
             r->SetDataValue(0, dvvValueEh, key);
             r->Cancel();
         }},
        {"from a record", [this](TMemoryRecordEh* r, int key) {
             TMemoryRecordEh* fresh = list()->NewRecord();
             fresh->SetDataValue(0, dvvValueEh, key);
             fresh->SetDataValue(1, dvvValueEh, r->GetDataValue(1, dvvValueEh));
             list()->RefreshRecord(r->Index(), fresh);
             fresh->Cancel();
         }},
    };
    int key = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryRecordEh* r = list()->GetRec(1);
        // was is the key before the refresh: 2 on the first pass, then the key the previous pass
        // gave.
        const Variant was = r->GetDataValue(0, dvvValueEh);
        c.refresh(r, ++key);
        ASSERT_NO_FATAL_FAILURE(CheckConsistent(byCode));
        std::vector<TMemoryRecordEh*> found;
        byCode->FillMatchedRecsList(was, found);
        // The old key finds nothing and the new one exactly this record, whichever route refreshed
        // it.
        EXPECT_TRUE(found.empty());
        byCode->FillMatchedRecsList(Variant(key), found);
        EXPECT_EQ(found, std::vector<TMemoryRecordEh*>{r});
        // the old key is free for another record
        list()->GetRec(0)->Edit();
        list()->GetRec(0)->SetDataValue(0, dvvValueEh, was);
        EXPECT_NO_THROW(list()->GetRec(0)->Post());
        ASSERT_NO_FATAL_FAILURE(CheckConsistent(byCode));
    }
}

// A record deleted while changes are kept stays in the list but not in the index, so its key is
// free again; every route that rebuilds the index must leave it out the same way.
TEST_F(IndexTest, KeyOfARecordDeletedInCachedUpdatesStaysFreeAfterARebuild)
{
    // Three ways of leaving or rebuilding the index after the delete: none, an empty
    // BeginUpdate/EndUpdate bracket, and sorting the list by Name in descending order.
    const std::pair<const char*, std::function<void()>> routes[] = {
        {"no rebuild", [] {}},
        {"update bracket", [this] { list()->BeginUpdate(); list()->EndUpdate(); }},
        {"new order of the list", [this] {
             list()->SortData([](TMemoryRecordEh* a, TMemoryRecordEh* b, TObject*) {
                 return CompareValuesEh(b->ValueRef(1), a->ValueRef(1));
             }, nullptr);
         }},
    };
    for (const auto& [name, rebuild] : routes) {
        SCOPED_TRACE(name);
        // Each route starts from an empty list, so no record or cached change carries over from
        // the previous route.
        data->ResetRecords();
        TMTIndexEh* idx = AddIndex("Code", true);
        Add(1, "a");
        Add(2, "b");
        Add(3, "c");
        list()->SetCachedUpdates(true);
        // Deletes the record with key 2 while changes are cached.
        list()->DeleteRecord(1);
        rebuild();
        // The index holds only the two records that were not deleted.
        EXPECT_EQ(idx->Count(), 2);
        // ErrorOf gives <no error> when the call completes, so key 2 must be accepted again.
        EXPECT_EQ(ErrorOf([&] { Add(2, "again"); }), "<no error>");
        int at = -1;
        ASSERT_TRUE(idx->FindRecordIndexByKey(Variant(2), at));
        EXPECT_EQ(VarToStr(list()->GetRec(at)->ValueRef(1)), "again");
        // Cached updates are switched off before the next route resets the records.
        list()->SetCachedUpdates(false);
    }
}

// Undoing a cached change must not bring back a key another record holds by now: the undo is
// refused with the key violation and changes nothing.
TEST_F(IndexTest, UndoingAChangeIsRefusedWhenItsKeyIsTakenMeanwhile)
{
    // change frees key 1 from a and gives it to b; undo tries to bring a's key 1 back; aStatus is
    // a's update status, which the refused undo must keep.
    struct Case {
        const char* what;
        std::function<void(TMemoryRecordEh* a, TMemoryRecordEh* b)> change;   // a gives up key 1
        std::function<void(TMemoryRecordEh* a)> undo;
        TUpdateStatus aStatus;
    };
    auto setCode = [](TMemoryRecordEh* r, int code) {
        r->Edit();
        r->SetDataValue(0, dvvValueEh, code);
        r->Post();
    };
    // In the last case b's change is merged, so CancelUpdates keeps b on key 1 while it tries to
    // undo a's move to 5.
    const Case cases[] = {
        {"revert of a modified record",
         [&](TMemoryRecordEh* a, TMemoryRecordEh* b) { setCode(a, 5); setCode(b, 1); },
         [this](TMemoryRecordEh* a) { list()->RevertRecord(a->Index()); }, usModified},
        {"revert of a deleted record",
         [&](TMemoryRecordEh* a, TMemoryRecordEh* b) { list()->DeleteRecord(a->Index()); setCode(b, 1); },
         [this](TMemoryRecordEh* a) { list()->RevertRecord(a->Index()); }, usDeleted},
        {"cancel of every change after one was applied",
         [&](TMemoryRecordEh* a, TMemoryRecordEh* b) { setCode(a, 5); setCode(b, 1); b->MergeChanges(); },
         [this](TMemoryRecordEh*) { list()->CancelUpdates(); }, usModified},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data->ResetRecords();
        TMTIndexEh* idx = AddIndex("Code", true);
        // a starts on key 1 and b on 2.
        TMemoryRecordEh* a = Add(1, "a");
        TMemoryRecordEh* b = Add(2, "b");
        list()->SetCachedUpdates(true);
        c.change(a, b);
        // aCode is a's value after the change, which the refused undo must leave in place.
        const Variant aCode = a->GetDataValue(0, dvvValueEh);
        EXPECT_EQ(ErrorOf([&] { c.undo(a); }), "Unical key violation 1");
        EXPECT_EQ(a->UpdateStatus(), c.aStatus);
        EXPECT_TRUE(VarEqualsEh(a->GetDataValue(0, dvvValueEh), aCode));
        EXPECT_EQ(a->EditState(), resBrowseEh);
        EXPECT_EQ(b->GetDataValue(0, dvvValueEh).AsInteger(), 1);
        // The refused undo leaves the changes pending and key 1 held by b alone.
        EXPECT_TRUE(list()->HasCachedChanges());
        std::vector<TMemoryRecordEh*> holders;
        idx->FillMatchedRecsList(Variant(1), holders);
        EXPECT_EQ(holders, std::vector<TMemoryRecordEh*>{b});
        // once the key is free again the undo goes through
        setCode(b, 9);
        // Merging b's move to 9 makes 9 its kept value, so CancelUpdates in the last case no
        // longer puts b back on key 1.
        b->MergeChanges();
        EXPECT_EQ(ErrorOf([&] { c.undo(a); }), "<no error>");
        // a is back on key 1 with nothing pending for it.
        EXPECT_EQ(a->GetDataValue(0, dvvValueEh).AsInteger(), 1);
        EXPECT_EQ(a->UpdateStatus(), usUnmodified);
        list()->SetCachedUpdates(false);
    }
}

// Inside an update bracket a record with a key that exists is refused at once, as outside it:
// the records before it stay, and no two records share a key when the bracket closes.
TEST_F(IndexTest, AnUpdateBracketChecksUniqueKeysAtOnce)
{
    TMTIndexEh* idx = AddIndex("Code", true);
    // Code is unique and Name is not; both are checked once the bracket closes.
    TMTIndexEh* byName = AddIndex("Name", false);
    Add(1, "a");
    {
        // The guard brackets list updates for this block; unique keys must still be checked at
        // each Post inside it.
        TUpdateGuard<TRecordsListEh> bracket(list());
        Add(2, "b");
        TMemoryRecordEh* again = list()->NewRecord();
        again->SetDataValue(0, dvvValueEh, 2);
        // A new record with key 2 is refused at Post inside the bracket, with the same message as
        // outside it.
        EXPECT_EQ(ErrorOf([&] { again->Post(); }), "Unique key violation \r FieldNames: Code\r Value: \"2\"");
        again->Cancel();
        // Moves b to the front, giving b, a, c once c is added.
        list()->Move(1, 0);
        TMemoryRecordEh* c = Add(3, "c");
        c->Edit();
        c->SetDataValue(0, dvvValueEh, 1);
        // An edit of c onto a's key 1 is refused as well; Cancel leaves c on key 3.
        EXPECT_EQ(ErrorOf([&] { c->Post(); }), "Unical key violation 1");
        c->Cancel();
    }
    // Only the refused records are missing, and the others keep the moved order.
    EXPECT_EQ(Names(), "b,a,c");
    ASSERT_NO_FATAL_FAILURE(CheckConsistent(idx));
    ASSERT_NO_FATAL_FAILURE(CheckConsistent(byName));
}

// A key of another kind than the field's is looked up as comparing the two values reads it: a
// text among numbers as the number it spells (a text that spells none is an error, as comparing
// it is), a number among texts as its text.
TEST_F(IndexTest, AKeyOfAnotherKindIsLookedUpAsTheValueItSpells)
{
    TMTIndexEh* byCode = AddIndex("Code", false);
    TMTIndexEh* byName = AddIndex("Name", false);
    TMTIndexEh* byAmount = AddIndex("Amount", false);
    TMTIndexEh* byPair = AddIndex("Code;Name", false);
    // Codes in key order are 1, 3, 3, 10; names are a, 5, b, c; the second record holds the amount
    // that 7,5 matches, the last two none.
    Add(1, "a", Currency::FromInt(12));
    Add(3, "5", Variant(Currency::FromRaw(75000)));
    Add(3, "b");
    Add(10, "c");
    // A text among codes reads as its number, spaces trimmed and a comma as decimal mark, so 3,0
    // finds both 3s; a number among names reads as its text, so 5 finds the name 5; a pair is read
    // field by field.
    struct Case {
        TMTIndexEh* index;
        Variant key;
        int records;   // -1: raises
    } cases[] = {
        {byCode, Variant("3"), 2},
        {byCode, Variant(" 10 "), 1},
        {byCode, Variant("3,0"), 2},
        {byCode, Variant("2"), 0},
        {byCode, Variant(3.0), 2},
        {byCode, Variant("abc"), -1},
        {byName, Variant(5), 1},
        {byName, Variant(6), 0},
        {byAmount, Variant("7,5"), 1},
        {byAmount, Variant(12), 1},
        {byPair, VarArrayOf({Variant("3"), Variant("b")}), 1},
        {byPair, VarArrayOf({Variant(3), Variant(5)}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index->Fields().toStdString() + " " + VarArrayToText(c.key).toStdString());
        int at = -1;
        std::vector<TMemoryRecordEh*> recs;
        // A key that spells no number raises from both lookups instead of finding nothing.
        if (c.records < 0) {
            EXPECT_THROW(c.index->FindKeyValueIndex(c.key, at), EVariantError);
            EXPECT_THROW(c.index->FillMatchedRecsList(c.key, recs), EVariantError);
            continue;
        }
        EXPECT_EQ(c.index->FindKeyValueIndex(c.key, at), c.records > 0);
        c.index->FillMatchedRecsList(c.key, recs);
        EXPECT_EQ(int(recs.size()), c.records);
        // Where exactly one record matches, the position found must hold that record.
        if (c.records == 1) {
            ASSERT_TRUE(c.index->FindRecordIndexByKey(c.key, at));
            EXPECT_EQ(list()->GetRec(at), recs[0]);
        }
    }
    // where a key of another kind would go
    int at = -1;
    // Text 4 among codes 1, 3, 3, 10 is not found and would go at position 3, after both 3s.
    EXPECT_FALSE(byCode->FindKeyValueIndex(Variant("4"), at));
    EXPECT_EQ(at, 3);
}

// Switching on an index that is on builds it anew: an index apart from the list hears of no
// change and is brought up to date so.
TEST_F(IndexTest, SwitchingOnAnIndexThatIsOnRebuildsIt)
{
    // The apart index is switched on with one record; the record added afterwards is not seen, so
    // the count stays 1.
    Add(3, "c");
    std::unique_ptr<TMTIndexEh> idx(TMTIndexEh::CreateApart(list()));
    idx->SetFields("Code");
    idx->SetActive(true);
    Add(1, "a");
    EXPECT_EQ(idx->Count(), 1);
    // Switching it on again while on rebuilds it from the list: 2 items, with key 1 at list
    // position 1.
    idx->SetActive(true);
    EXPECT_EQ(idx->Count(), 2);
    int at = -1;
    ASSERT_TRUE(idx->FindRecordIndexByKey(Variant(1), at));
    EXPECT_EQ(at, 1);
}

// A value set straight into the list is checked against unique keys like an edit's: refused
// before it is stored.
TEST_F(IndexTest, AValueSetIntoTheListIsRefusedWhenItsKeyIsTaken)
{
    TMTIndexEh* idx = AddIndex("Code", true);
    TMTIndexEh* byName = AddIndex("Name", false);
    Add(1, "a");
    Add(2, "b");
    // Setting Code at position 1 to 1, the key of position 0, is refused and the stored value
    // stays 2.
    EXPECT_EQ(ErrorOf([&] { list()->SetValue(1, 0, Variant(1)); }), "Unical key violation 1");
    EXPECT_EQ(list()->GetValue(1, 0).AsInteger(), 2);
    ASSERT_NO_FATAL_FAILURE(CheckConsistent(idx));
    // its own key, a free one, and a field outside the key
    EXPECT_EQ(ErrorOf([&] { list()->SetValue(1, 0, Variant(2)); }), "<no error>");
    EXPECT_EQ(ErrorOf([&] { list()->SetValue(1, 0, Variant(5)); }), "<no error>");
    EXPECT_EQ(ErrorOf([&] { list()->SetValue(0, 1, Variant("b")); }), "<no error>");
    ASSERT_NO_FATAL_FAILURE(CheckConsistent(idx));
    ASSERT_NO_FATAL_FAILURE(CheckConsistent(byName));
    std::vector<TMemoryRecordEh*> recs;
    // The index follows the stored value: key 5 finds the record at position 1, which SetValue
    // leaves in browse.
    idx->FillMatchedRecsList(Variant(5), recs);
    EXPECT_EQ(recs, std::vector<TMemoryRecordEh*>{list()->GetRec(1)});
    EXPECT_EQ(list()->GetRec(1)->EditState(), resBrowseEh);
}
