// The records list: the change log of cached updates, immediate apply, auto-increment, moves
// and sorting.
#include "StoreFixture.h"
#include "../ListChangeCases.h"

#include <functional>

namespace {
// Notificator that records every notice it gets from the data object as text: data events as
// "action@index" and moves as "move old->new".
struct Recorder : TRecordsListNotificatorEh {
    // Binds to the data object at once and then starts with an empty log, so only notices sent
    // after construction are compared.
    explicit Recorder(TMemTableDataEh* d) : TRecordsListNotificatorEh(nullptr) { SetDataObject(d); log.clear(); }
    QStringList log;
    void DataEvent(TMemoryRecordEh* r, int i, TRecordsListNotification a) override
    {
        // The base handler still runs before the entry is logged, so recording does not replace
        // the notificator's own handling of the event.
        TRecordsListNotificatorEh::DataEvent(r, i, a);
        log << QStringLiteral("%1@%2").arg(int(a)).arg(i);
    }
    void RecordMoved(TMemoryRecordEh*, int o, int n) override { log << QStringLiteral("move %1->%2").arg(o).arg(n); }
};
}

using ListTest = StoreFixture;

// In cached mode an inserted record that is then deleted leaves the list completely, but its
// change-log slot stays as a null entry. That slot still counts as a cached change until
// CleanupChangedRecs drops it.
TEST_F(ListTest, CachedInsertThenDeleteLeavesAnEmptySlot)
{
    list()->SetCachedUpdates(true);
    TMemoryRecordEh* r = Add(1, "a");
    EXPECT_EQ(r->UpdateStatus(), usInserted);
    // The record has usInserted status, so the delete frees it instead of marking it; the count
    // drops to 0.
    list()->DeleteRecord(r->Index());
    EXPECT_EQ(list()->Count(), 0);
    ASSERT_EQ(list()->DeltaList().size(), 1u);
    EXPECT_EQ(list()->DeltaList()[0], nullptr);
    EXPECT_TRUE(list()->HasCachedChanges());
    list()->CleanupChangedRecs();
    EXPECT_FALSE(list()->HasCachedChanges());
}

TEST_F(ListTest, ModifyThenDeleteThenCancelKeepsTheModifiedValues)
{
    TMemoryRecordEh* r = Add(1, "a");
    list()->SetCachedUpdates(true);
    r->Edit();
    r->SetDataValue(1, dvvValueEh, "b");
    r->Post();
    // The modified record is marked, not removed: it keeps position 0 and the count stays 1.
    list()->DeleteRecord(0);
    EXPECT_EQ(list()->Count(), 1);
    EXPECT_EQ(r->UpdateStatus(), usDeleted);
    // Deleting drops the record's old data. That is why the cancel below can only return it to
    // unmodified with the edited "b", not the original "a".
    EXPECT_FALSE(r->HasOldData());
    // The log's first slot, taken by the edit, is now null and the record sits in a second slot.
    // So the delete appended a new entry rather than reusing the edit's slot.
    ASSERT_EQ(list()->DeltaList().size(), 2u);
    EXPECT_EQ(list()->DeltaList()[0], nullptr);
    EXPECT_EQ(list()->DeltaList()[1], r);
    // A second delete at the same position hits the already marked record and raises an error
    // instead of changing its state.
    EXPECT_EQ(ErrorOf([&] { list()->DeleteRecord(0); }), "Can't MarkDel the Deleted record");
    list()->CancelUpdates();
    EXPECT_EQ(r->UpdateStatus(), usUnmodified);
    EXPECT_EQ(r->UpdateIndex(), -1);
    EXPECT_EQ(Names(), "b");
    EXPECT_FALSE(list()->HasCachedChanges());
}

// One modified, one deleted and one inserted record, each under cached updates, are all undone by
// a single CancelUpdates.
TEST_F(ListTest, CancelUpdatesRestoresEveryKindOfChange)
{
    Add(1, "a");
    Add(2, "b");
    list()->SetCachedUpdates(true);
    TMemoryRecordEh* b = list()->GetRec(1);
    b->Edit();
    b->SetDataValue(1, dvvValueEh, "B");
    b->Post();
    list()->DeleteRecord(0);
    Add(3, "c");
    // The marked "a" still shows, because a cached delete of an unmodified record keeps it in the
    // list.
    EXPECT_EQ(Names(), "a,B,c");
    list()->CancelUpdates();
    EXPECT_EQ(Names(), "a,b");
    // After the inserted "c" is dropped and "a" is unmarked, the positions are numbered again from
    // the current order.
    EXPECT_EQ(list()->GetRec(1)->Index(), 1);
}

TEST_F(ListTest, MergingACachedDeleteRemovesTheRecord)
{
    Add(1, "a");
    Add(2, "b");
    auto recHolder = CreateUnique<Recorder>(data.get());
    Recorder& rec = *recHolder;
    list()->SetCachedUpdates(true);
    list()->DeleteRecord(0);
    // The log is cleared so that only the notices sent by the merge are compared.
    rec.log.clear();
    list()->MergeChangeLog();
    // The merge sends exactly two data notices, both at position 0, where the marked record stood.
    EXPECT_EQ(rec.log, QStringList({"4@0", "5@0"}));
    EXPECT_EQ(Names(), "b");
    EXPECT_FALSE(list()->HasCachedChanges());
    // The merge frees the marked record, and the deleted list is emptied with it.
    EXPECT_TRUE(list()->DeletedList().empty());
}

// Two ways of asking for auto-increment, a numeric type and a flag, are expected to draw the same
// per-record value from one counter.
TEST_F(ListTest, AutoIncrementGivesOneValueToEveryIncField)
{
    auto* a = ds()->CreateField<TMTNumericDataFieldEh>();
    a->SetNumericDataType(fdtAutoIncEh);
    a->SetFieldName("Id");
    auto* b = ds()->CreateField<TMTNumericDataFieldEh>();
    b->SetFieldName("Id2");
    b->SetAutoIncrement(true);
    for (int i = 0; i < 3; ++i)
        Add(i, "x");
    for (int i = 0; i < 3; ++i) {
        // Field positions 3 and 4 are the two fields created here. The i-th added record gets -1 -
        // i in both, so records 0, 1 and 2 get -1, -2 and -3.
        EXPECT_EQ(list()->GetRec(i)->GetDataValue(3, dvvValueEh).AsInteger(), -1 - i);
        EXPECT_EQ(list()->GetRec(i)->GetDataValue(4, dvvValueEh).AsInteger(), -1 - i);
    }
    // Fetched records keep their own values.
    TMemoryRecordEh* f = list()->NewRecord();
    f->SetDataValue(3, dvvValueEh, 100);
    list()->FetchRecord(f);
    EXPECT_EQ(f->GetDataValue(3, dvvValueEh).AsInteger(), 100);
    // The counter reads -4 after the three adds, while the fetched record keeps its own 100 in
    // field 3.
    EXPECT_EQ(data->AutoIncrement()->CurValue(), -4);
}

TEST_F(ListTest, MoveRenumbersAndSendsOneNotice)
{
    for (int i = 0; i < 7; ++i)
        Add(i, QString::number(i));
    auto recHolder = CreateUnique<Recorder>(data.get());
    Recorder& rec = *recHolder;
    // The record at 5 is taken out and put at 2: 0..6 becomes 0,1,2,3,4,6 and then 0,1,5,2,3,4,6.
    list()->Move(5, 2);
    EXPECT_EQ(Names(), "0,1,5,2,3,4,6");
    EXPECT_EQ(rec.log, QStringList({"move 5->2"}));
    for (int i = 0; i < list()->Count(); ++i)
        EXPECT_EQ(list()->GetRec(i)->Index(), i);
    // A move to the record's own position sends no notice, so the log still holds the single
    // entry.
    list()->Move(3, 3);
    EXPECT_EQ(rec.log.size(), 1);
}

TEST_F(ListTest, SortKeepsTheOrderOfEqualRecords)
{
    // The records are named 0..4 with codes 2,1,2,1,2. A stable sort puts code 1 first (records 1
    // and 3), then code 2 (records 0, 2 and 4), each group in its original order.
    const int codes[] = {2, 1, 2, 1, 2};
    for (int i = 0; i < 5; ++i)
        Add(codes[i], QString::number(i));
    list()->SortData([](TMemoryRecordEh* a, TMemoryRecordEh* b, TObject*) {
        return CompareValuesEh(a->ValueRef(0), b->ValueRef(0));
    }, nullptr);
    EXPECT_EQ(Names(), "1,3,0,2,4");
}

TEST_F(ListTest, ImmediateApplySeesTheChangeAndCanFillValues)
{
    Add(1, "a");
    auto applierHolder = CreateUnique<TRecordsListNotificatorEh>(nullptr);
    TRecordsListNotificatorEh& applier = *applierHolder;
    QStringList seen;
    bool fail = false;
    // Each entry shows the change's status number and its oldest name. If fail is set, the handler
    // throws on the first change it sees.
    applier.OnApplyUpdates = [&](TMemTableDataEh* shadow) {
        TRecordsListEh* l = shadow->RecordsList();
        for (TMemoryRecordEh* r : l->DeltaList()) {
            seen << QStringLiteral("%1:%2").arg(int(r->UpdateStatus())).arg(VarToStr(r->GetDataValue(1, dvvOldestValue)));
            if (fail)
                throw Exception("server refused");
            if (r->UpdateStatus() == usInserted)
                r->SetDataValue(0, dvvValueEh, 99);   // a key made by the server
        }
    };
    applier.SetDataObject(data.get());
    TMemoryRecordEh* r = list()->GetRec(0);
    r->Edit();
    r->SetDataValue(1, dvvValueEh, "A");
    r->Post();
    TMemoryRecordEh* n = Add(Variant::Null(), "new");
    EXPECT_EQ(n->GetDataValue(0, dvvValueEh).AsInteger(), 99);
    list()->DeleteRecord(0);
    // The delete shows "A" as its oldest value, so the applied edit became the record's base value
    // instead of staying an old/new pair.
    EXPECT_EQ(seen, QStringList({"1:a", "2:new", "3:A"}));
    EXPECT_FALSE(list()->HasCachedChanges());

    // From here on every apply throws. The change that triggered it is still posted and stays in
    // the change log.
    fail = true;
    r = list()->GetRec(0);
    r->Edit();
    r->SetDataValue(1, dvvValueEh, "changed");
    EXPECT_EQ(ErrorOf([&] { r->Post(); }), "server refused");
    // refused, the change stays posted and logged until it is undone
    EXPECT_EQ(r->EditState(), resBrowseEh);
    EXPECT_EQ(r->UpdateStatus(), usModified);
    EXPECT_EQ(Names(), "changed");
    EXPECT_TRUE(list()->HasCachedChanges());
    list()->CancelUpdates();
    // Cancel restores the second record's text. The first record was already deleted and applied,
    // so only "new" remains.
    EXPECT_EQ(Names(), "new");
    EXPECT_FALSE(list()->HasCachedChanges());
    TMemoryRecordEh* refused = list()->NewRecord();
    // When the add is refused, the record is not attached and the count stays 1. The caller still
    // owns it and must Cancel it.
    EXPECT_THROW(list()->AddRecord(refused), Exception);
    EXPECT_FALSE(refused->Attached());
    EXPECT_EQ(list()->Count(), 1);
    refused->Cancel();
}

TEST_F(ListTest, RangeDeletesAndAttachErrors)
{
    for (int i = 0; i < 6; ++i)
        Add(i, QString::number(i));
    // Ranges are inclusive pairs. Taking 1..2 and 4..4 from 0..5 leaves 0, 3 and 5, numbered again
    // as 0..2.
    list()->DeleteRecords({{1, 2}, {4, 4}});
    EXPECT_EQ(Names(), "0,3,5");
    EXPECT_EQ(list()->GetRec(2)->Index(), 2);
    // A range that runs past the end throws before anything is removed, so the names are
    // unchanged.
    EXPECT_THROW(list()->DeleteRecords({{2, 9}}), EListError);
    EXPECT_EQ(Names(), "0,3,5");
    list()->SetCachedUpdates(true);
    EXPECT_EQ(ErrorOf([&] { list()->DeleteRecords({{0, 0}}); }),
              "Delete a range of record in CachedUpdates mode is not supported");
    TMemoryRecordEh* r = list()->GetRec(0);
    EXPECT_EQ(ErrorOf([&] { list()->AddRecord(r); }), "The record is already attached to RecordsList.");
    auto otherHolder = CreateUnique<TMemTableDataEh>(nullptr);
    TMemTableDataEh& other = *otherHolder;
    TMemoryRecordEh* foreign = other.RecordsList()->NewRecord();
    EXPECT_EQ(ErrorOf([&] { list()->AddRecord(foreign); }), "Record.RecordsList is not the same.");
    delete foreign;
    auto notAContainerHolder = CreateUnique<TComponent>(nullptr);
    TComponent& notAContainer = *notAContainerHolder;
    // A records list whose owner is not a data container fails at construction, and the message
    // names the owner's class.
    EXPECT_EQ(ErrorOf([&] { TRecordsListEh l(&notAContainer); }), "TComponent");
    data->BeginRestruct();
    EXPECT_EQ(ErrorOf([&] { data->BeginRestruct(); }), "MemTableData already in RestructMode.");
    // The open restructure is cancelled so the fixture's data is left usable.
    data->CancelRestruct();
}

TEST_F(ListTest, CommittedRestructureReachesTheRecords)
{
    Add(5, "five");
    TMTDataStructEh* next = data->BeginRestruct();
    // The Code field is deleted in the restructure copy. After commit, the live records have two
    // fields and the name moves to position 0.
    delete next->FieldByName("Code");
    data->CommitRestruct();
    ASSERT_EQ(ds()->Count(), 2);
    EXPECT_EQ(VarToStr(list()->GetRec(0)->GetDataValue(0, dvvValueEh)), "five");
}

TEST_F(ListTest, RepeatedTextsAreKeptOnce)
{
    // The text is copied into its own buffer, so any shared buffer seen later comes from the list
    // and not from Qt's implicit sharing.
    auto fresh = [](const char* s) {
        const QString t = QString::fromUtf8(s);
        return Variant::FromString(QString(t.constData(), t.size()));   // its own buffer
    };
    Add(1, fresh("Филиал Пермь"));
    Add(2, fresh("Филиал Пермь"));
    Add(3, fresh("Другой"));
    const QString a = list()->GetRec(0)->ValueRef(1).AsString();
    const QString b = list()->GetRec(1)->ValueRef(1).AsString();
    EXPECT_EQ(a, b);
    // Equal texts end up with one shared buffer, not just equal contents.
    EXPECT_EQ(a.constData(), b.constData());
    EXPECT_EQ(list()->GetRec(1)->ValueRef(1).VarType(), varString);
    // A column of distinct texts is left alone after a while, and values stay right.
    for (int i = 0; i < 1100; ++i)
        Add(i, Variant::FromString(QString::number(i)));
    // Record 1102 is the 1100th added in the loop (3 earlier + 1099), so its text must be "1099".
    EXPECT_EQ(VarToStr(list()->GetRec(1102)->ValueRef(1)), "1099");
}

namespace {

// Thousands of inserts, deletes and moves at random places (the list keeps its records in
// blocks and its positions lazily): every record's Index, the list's order and a sorted view's
// rows stay those of a plain vector doing the same.
TEST_F(StoreFixture, PositionsAndViewRowsFollowManyChangesInTheMiddle)
{
    auto viewHolder = CreateUnique<TRecordsViewEh>(nullptr);
    TRecordsViewEh& view = *viewHolder;
    view.SetMemTableData(data.get());
    view.SetSortOrder("Name");
    std::vector<TMemoryRecordEh*> mirror;
    uint32_t seed = 3;
    // A linear congruential step. It returns a value in [0, n), so n must be at least 1.
    auto next = [&](uint32_t n) { seed = seed * 1103515245u + 12345u; return (seed >> 8) % n; };
    for (int step = 0; step < 6000; ++step) {
        const uint32_t what = next(10);
        // Insertion is forced while fewer than 10 records exist, so deletes, moves and edits
        // always have a record to pick.
        if (what < 6 || mirror.size() < 10) {
            TMemoryRecordEh* r = list()->NewRecord();
            r->SetDataValue(0, dvvValueEh, step);
            r->SetDataValue(1, dvvValueEh, QStringLiteral("n%1").arg(next(500)));
            const int at = int(next(uint32_t(mirror.size() + 1)));
            list()->InsertRecord(at, r);
            mirror.insert(mirror.begin() + at, r);
        } else if (what < 8) {
            const int at = int(next(uint32_t(mirror.size())));
            list()->DeleteRecord(at);
            mirror.erase(mirror.begin() + at);
        } else if (what < 9) {
            const int from = int(next(uint32_t(mirror.size()))), to = int(next(uint32_t(mirror.size())));
            list()->Move(from, to);
            TMemoryRecordEh* r = mirror[size_t(from)];
            mirror.erase(mirror.begin() + from);
            mirror.insert(mirror.begin() + to, r);
        } else {
            TMemoryRecordEh* r = mirror[next(uint32_t(mirror.size()))];
            r->Edit();
            r->SetDataValue(1, dvvValueEh, QStringLiteral("n%1").arg(next(500)));
            r->Post();
        }
        // Every 250 steps, starting at 125, the whole list is shuffled. Steps 125, 625, ... use
        // AssignOrder and steps 375, 875, ... use TakeOrder.
        if (step % 250 == 125) {
            // The whole list put in a new order, its blocks reused at their new sizes.
            for (size_t i = mirror.size(); i > 1; --i)
                std::swap(mirror[i - 1], mirror[next(uint32_t(i))]);
            std::vector<TMemoryRecordEh*> order = mirror;
            if (step % 500 == 125) {
                list()->AssignOrder(order);
            } else {
                std::vector<int> from;
                list()->TakeOrder(order, from);
            }
            // The explicit list-changed notice here is the only notice the view is given for the
            // new order.
            list()->Notify(nullptr, -1, rlnListChangedEh);
        }
        // Checks run every 500 steps, right after each shuffle, and on the last step.
        if (step % 500 == 0 || step % 250 == 125 || step == 5999) {
            ASSERT_EQ(list()->Records(), mirror) << step;
            for (size_t i = 0; i < mirror.size(); ++i)
                ASSERT_EQ(mirror[i]->Index(), int(i)) << step;
            ASSERT_EQ(view.Count(), int(mirror.size()));
            for (int row = 0; row < view.Count(); ++row) {
                ASSERT_EQ(view.IndexOf(view.GetRec(row)), row) << step;
                if (row > 0) {
                    ASSERT_LT(view.CompareViewRecords(view.GetRec(row - 1), view.GetRec(row)), 0) << step;
                }
            }
        }
    }
}

}  // namespace

// A listener whose handler frees a listener or adds one while the store or a view tells of a
// change: the change goes on to the listeners still there, the next reaches exactly those.
TEST_F(StoreFixture, AListenerChangingTheListenersWhileTold)
{
    auto viewHolder = CreateUnique<TRecordsViewEh>(nullptr);
    TRecordsViewEh* view = viewHolder.get();
    view->SetMemTableData(data.get());
    view->SetSortOrder("Code");
    struct Source {
        const char* name;
        TComponent* object;
        bool moves;
    } sources[] = {{"store, added record", data.get(), false}, {"view, added record", view, false},
                   {"store, moved record", data.get(), true}, {"view, moved record", view, true}};
    Add(1, "a");
    Add(2, "b");
    for (const Source& s : sources)
        for (const ListChangeCase& c : ListChangeCases) {
            SCOPED_TRACE(std::string(s.name) + ": " + c.name);
            QStringList log;
            std::vector<TRecordsListNotificatorEh*> l;
            std::function<void()> once;
            // Binds a notificator to the current source and logs its name whenever it hears the
            // change. Only the changer (listener 1) runs the pending action, and std::exchange
            // clears it first, so the action runs at most once.
            auto listen = [&](TRecordsListNotificatorEh* n, const QString& name, bool changer) {
                n->SetDataObject(s.object);
                auto heard = [&log, &once, name, changer] {
                    log << name;
                    if (changer && once)
                        std::exchange(once, nullptr)();
                };
                if (s.moves)
                    n->OnRecordMoved = [heard](TMemoryRecordEh*, int, int) { heard(); };
                else
                    n->OnDataEvent = [heard](TMemoryRecordEh*, int, TRecordsListNotification a) {
                        // Only added-record events count, so other data notices that come with the
                        // add leave the log alone.
                        if (a == rlnRecAddedEh)
                            heard();
                    };
            };
            for (int i = 0; i < 3; ++i) {
                l.push_back(Create<TRecordsListNotificatorEh>(nullptr));
                listen(l[size_t(i)], QString::number(i), i == 1);
            }
            TRecordsListNotificatorEh* added = nullptr;
            // The action either adds listener "3" or deletes the targeted listener. The deleted
            // listener's slot is set to null, so the cleanup loop's delete of it does nothing.
            once = [&] {
                if (c.target < 0) {
                    added = Create<TRecordsListNotificatorEh>(nullptr);
                    listen(added, QStringLiteral("3"), false);
                } else {
                    delete std::exchange(l[size_t(c.target)], nullptr);
                }
            };
            // the view sorts by code: a first row given the highest code moves to the end
            auto change = [&] {
                if (!s.moves) {
                    Add(3, "c");
                } else if (s.object == data.get()) {
                    list()->Move(0, 1);
                } else {
                    TMemoryRecordEh* r = view->GetRec(0);
                    r->Edit();
                    // Adding 100 gives the view's first row the highest code, which moves it to
                    // the end of the view.
                    r->SetDataValue(0, dvvValueEh, r->GetDataValue(0, dvvValueEh).AsInteger() + 100);
                    r->Post();
                }
            };
            change();
            EXPECT_EQ(log.join(u' '), c.first);
            log.clear();
            change();
            // The second change reaches only the listeners left after the first one.
            EXPECT_EQ(log.join(u' '), c.next);
            for (TRecordsListNotificatorEh* n : l)
                delete n;
            // added stays null unless the case adds a listener; deleting null does nothing.
            delete added;
        }
}
