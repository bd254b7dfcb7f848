// Editing without a driver, and the row notices receivers get, held while controls are disabled.
#include "TableFixture.h"
#include "../ListChangeCases.h"

#include <functional>
#include <thread>

namespace {

// Registers a notice receiver on the fixture's table. Take hands back everything received since
// the last Take and clears the recorded threads, so each check sees only the notices of the step
// before it.
struct NoticeFixture : TableFixture {
    TNoticeReceiver* rcv = Create<TNoticeReceiver>(&owner);
    void SetUp() override
    {
        TableFixture::SetUp();
        t->RegisterEventReceiver(rcv);
    }
    std::vector<Notice> Take()
    {
        std::vector<Notice> g;
        // The swap leaves rcv->Got empty for the next step.
        g.swap(rcv->Got);
        rcv->Threads.clear();
        return g;
    }
};

// The single notice for a change of the whole data, with -1 in both position fields. It comes from
// opening and from held notices merged into one.
const Notice WholeData{-1, mtViewDataChangedEh, -1};

TEST_F(TableFixture, InsertPutsTheRecordAtTheCursorAndAppendAtTheEnd)
{
    OpenWith(3);
    // Insert puts the new row before the current one: at RecNo 2, "ins" becomes row 2 and pushes
    // n2 and n3 down.
    t->SetRecNo(2);
    t->Insert();
    t->FieldByName("Name")->SetAsString(QStringLiteral("ins"));
    t->Post();
    EXPECT_EQ(Cur(), QStringLiteral("ins"));
    EXPECT_EQ(t->RecNo(), 2);
    t->Append();
    t->FieldByName("Name")->SetAsString(QStringLiteral("app"));
    t->Post();
    // Append goes to the end whatever the cursor: 3 rows plus "ins" plus "app" puts it at RecNo 5.
    EXPECT_EQ(t->RecNo(), 5);
    EXPECT_EQ(Names(), QStringLiteral("n1,ins,n2,n3,app"));
    // Without cached updates, posts leave no logged changes.
    EXPECT_FALSE(t->HasCachedChanges());
}

TEST_F(TableFixture, DeletingTheLastRowLeavesTheCursorOnTheNewLastRow)
{
    OpenWith(3);
    // Deleting row 3 leaves the cursor on n2, now the last row. Deleting the first row then moves
    // it onto the next row, which is n2 again.
    t->Last();
    t->Delete();
    EXPECT_EQ(Cur(), QStringLiteral("n2"));
    EXPECT_EQ(t->RecNo(), 2);
    EXPECT_EQ(t->RecordCount(), 2);
    t->First();
    t->Delete();
    EXPECT_EQ(Cur(), QStringLiteral("n2"));
}

TEST_F(TableFixture, WithCachedUpdatesChangesAreLoggedUntilMergedOrCancelled)
{
    OpenWith(2);
    t->SetCachedUpdates(true);
    t->Edit();
    t->FieldByName("Name")->SetAsString(QStringLiteral("x"));
    t->Post();
    EXPECT_TRUE(t->HasCachedChanges());
    EXPECT_EQ(t->UpdateStatus(), usModified);
    // CancelUpdates rolls the posted "x" back to "n1" and empties the log.
    t->CancelUpdates();
    EXPECT_EQ(Names(), QStringLiteral("n1,n2"));
    EXPECT_FALSE(t->HasCachedChanges());
    t->Edit();
    t->FieldByName("Name")->SetAsString(QStringLiteral("y"));
    t->Post();
    EXPECT_EQ(t->ApplyUpdates(-1), 0);   // no driver: the log is merged
    EXPECT_FALSE(t->HasCachedChanges());
    EXPECT_EQ(Names(), QStringLiteral("y,n2"));
}

// Reverting a row to a code another row has taken since is refused, and the rows stay.
TEST_F(TableFixture, RevertingARowToACodeTakenMeanwhileIsRefused)
{
    // A unique index on Code. Row 1 takes code 5 and then row 2 takes code 1, which row 1 held
    // before.
    t->IndexDefs()->Add(QStringLiteral("ixCode"), QStringLiteral("Code"), {ixUnique});
    OpenWith(2);
    t->SetCachedUpdates(true);
    // The order matters: row 1 must leave code 1 before row 2 can take it without a key violation.
    for (auto [row, code] : {std::pair{1, 5}, std::pair{2, 1}}) {
        t->SetRecNo(row);
        t->Edit();
        t->FieldByName("Code")->SetAsInteger(code);
        t->Post();
    }
    t->SetRecNo(1);
    // Reverting row 1 would bring back code 1, which row 2 now holds. It is refused, both rows
    // keep 5 and 1, and row 1 stays modified.
    EXPECT_EQ(ErrorOf([&] { t->RevertRecord(); }), QStringLiteral("Unical key violation 1"));
    EXPECT_EQ(Codes(t), QStringLiteral("5,1"));
    EXPECT_EQ(t->UpdateStatus(), usModified);
    t->First();
    // Locate still finds code 5 on n1, so the index was left matching the rows after the refusal.
    EXPECT_TRUE(t->Locate("Code", Variant(5), {}));
    EXPECT_EQ(Cur(), QStringLiteral("n1"));
    t->CancelUpdates();   // both undone together: no key repeats
    EXPECT_EQ(Codes(t), QStringLiteral("1,2"));
    EXPECT_FALSE(t->HasCachedChanges());
}

TEST_F(NoticeFixture, OpeningSendsOneWholeDataNotice)
{
    TMemoryRecordEh* r = t->RecordsStore()->RecordsList()->NewRecord();
    r->SetDataValue(0, dvvValueEh, Variant(1));
    // A record posted to the store while the table is closed sends nothing. Open then sends
    // exactly one whole-data notice.
    r->Post();   // closed: no notice
    EXPECT_TRUE(rcv->Got.empty());
    t->Open();
    EXPECT_EQ(Take(), std::vector<Notice>{WholeData});
}

TEST_F(NoticeFixture, InsertCancelAndPostInTheMiddleOfTheView)
{
    OpenWith(5);
    t->SetRecNo(3);
    // Discards the notices of opening and of moving the cursor.
    Take();
    t->Insert();
    // Notice rows count from 0: RecNo 3 is row 2, where the insert row appears and, on Cancel,
    // goes away.
    EXPECT_EQ(Take(), (std::vector<Notice>{{2, mtRowInsertedEh, -1}}));
    t->Cancel();
    EXPECT_EQ(Take(), (std::vector<Notice>{{2, mtRowDeletedEh, -1}}));
    t->Insert();
    t->FieldByName("Name")->SetAsString(QStringLiteral("new"));
    // Discards any notice from setting the field, so only Post's notices are compared.
    Take();
    t->Post();
    // the stored record while the insert row still counts, then the insert row going away
    EXPECT_EQ(Take(), (std::vector<Notice>{{3, mtRowInsertedEh, -1}, {2, mtRowDeletedEh, -1}}));
    EXPECT_EQ(Names(), QStringLiteral("n1,n2,new,n3,n4,n5"));
}

TEST_F(NoticeFixture, EditAndDeleteTellTheirRows)
{
    OpenWith(4);
    t->SetRecNo(2);
    Take();
    t->Edit();
    t->FieldByName("Name")->SetAsString(QStringLiteral("x"));
    t->Post();
    // RecNo 2 is row 1 both for the change and for the delete.
    EXPECT_EQ(Take(), (std::vector<Notice>{{1, mtRowChangedEh, -1}}));
    t->Delete();
    EXPECT_EQ(Take(), (std::vector<Notice>{{1, mtRowDeletedEh, -1}}));
}

TEST_F(NoticeFixture, HeldNoticesWhileControlsAreDisabled)
{
    OpenWith(3);
    // The view is kept in Code order, so a changed code can move a row.
    t->SortByFields("Code");
    t->SetSortOrder("Code");
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<Notice> want;
    } cases[] = {
        {"three appends merge", [&] { Add(7, "a"); Add(8, "b"); Add(9, "c"); }, {WholeData}},
        {"one change arrives unchanged",
         [&] {
             t->SetRecNo(2);
             t->Edit();
             t->FieldByName("Name")->SetAsString("z");
             t->Post();
         },
         {{1, mtRowChangedEh, -1}}},
        // a move cannot be told later: it counts, so the change after it merges
        {"a move and a change merge",
         [&] {
             // n1 has code 1; giving it 100 moves it from the first row to the last.
             t->First();
             t->Edit();
             t->FieldByName("Code")->SetAsInteger(100);
             t->Post();
         },
         {WholeData}},
    };
    for (const Case& c : cases) {
        Take();
        // While disabled nothing is delivered. EnableControls delivers what was held: one change
        // as it is, and several changes, or a move with anything, as one whole-data notice.
        t->DisableControls();
        c.change();
        EXPECT_TRUE(rcv->Got.empty()) << c.name;
        t->EnableControls();
        EXPECT_EQ(Take(), c.want) << c.name;
    }
}

TEST_F(NoticeFixture, AMoveWithControlsEnabledTellsBothRows)
{
    OpenWith(3);
    t->SetSortOrder("Code");
    t->First();
    Take();
    t->Edit();
    t->FieldByName("Code")->SetAsInteger(100);
    t->Post();
    // n1 goes from row 0 to row 2. The move notice carries 2 and 0, and the change notice follows
    // at the row it now has.
    EXPECT_EQ(Take(), (std::vector<Notice>{{2, mtRowMovedEh, 0}, {2, mtRowChangedEh, -1}}));
    EXPECT_EQ(Names(), QStringLiteral("n2,n3,n1"));
    EXPECT_EQ(Cur(), QStringLiteral("n1"));
}

TEST_F(NoticeFixture, AnOutermostDisableEnablePairOfTheInterfaceSendsAWholeDataNotice)
{
    OpenWith(2);
    Take();
    // Nested twice: the enable with false closes only the inner level and sends nothing. The
    // outermost enable, with true, sends one whole-data notice.
    t->MTDisableControls();
    t->MTDisableControls();
    t->MTEnableControls(false);
    EXPECT_TRUE(rcv->Got.empty());
    t->MTEnableControls(true);
    EXPECT_EQ(Take(), std::vector<Notice>{WholeData});
}

TEST_F(NoticeFixture, AJobThreadFillingTheTableIsHeardOnlyOnTheThreadThatEnablesControls)
{
    OpenWith(1);
    Take();
    t->DisableControls();
    // Disabling controls is what makes the table report a refill in progress.
    EXPECT_TRUE(t->DataRefilling());
    // The job closes, reopens, adds 100 rows and re-sorts on its own thread while controls are
    // disabled, so none of it is delivered there.
    std::thread job([&] {
        t->Close();
        t->Open();
        for (int i = 0; i < 100; ++i)
            Add(10 + i, "job");
        t->SortByFields("Code DESC");
    });
    job.join();
    EXPECT_TRUE(rcv->Got.empty());
    t->EnableControls();
    EXPECT_FALSE(t->DataRefilling());
    // Exactly one delivery, on the thread that called EnableControls, and it is whole-data. The
    // table then holds 1 plus 100 rows.
    ASSERT_EQ(rcv->Threads.size(), 1u);
    EXPECT_EQ(rcv->Threads[0], std::this_thread::get_id());
    EXPECT_EQ(Take(), std::vector<Notice>{WholeData});
    EXPECT_EQ(t->RecordCount(), 101);
}

TEST_F(NoticeFixture, UnregisteredReceiversHearNothing)
{
    OpenWith(1);
    // After unregistering, the receiver gets nothing and the table counts no receivers.
    t->UnregisterEventReceiver(rcv);
    Take();
    Add(2, "b");
    EXPECT_TRUE(rcv->Got.empty());
    EXPECT_EQ(t->EventReceiverCount(), 0);
}

}  // namespace

namespace {

TEST_F(NoticeFixture, AReceiverDestroyedWithoutUnregisteringIsNotCalled)
{
    OpenWith(1);
    // Created without an owner, so the delete below is its only end.
    auto* gone = Create<TNoticeReceiver>(nullptr);
    t->RegisterEventReceiver(gone);
    EXPECT_EQ(t->EventReceiverCount(), 2);
    delete gone;
    // Destroying the receiver takes it out of the table's list (2 down to 1), so later notices do
    // not call it.
    EXPECT_EQ(t->EventReceiverCount(), 1);
    Take();
    Add(2, "b");
    EXPECT_FALSE(Take().empty());   // the remaining receiver still hears
}

}  // namespace

// The records' data version: a reader that kept it may trust what it read while it stays. It must
// move with every change of a value or of the set of records, and may stay through a new order.
TEST_F(TableFixture, TheDataVersionMovesWithEveryChangeAndStaysThroughASort)
{
    // Each step records the version of its own table and of the other table, then runs and checks
    // whether its own version moved.
    OpenWith(600);   // large enough for the sort by prepared keys
    std::unique_ptr<TComponent> smallOwner = CreateUnique<TComponent>(nullptr);
    auto* small = Create<TMemTableEh>(smallOwner.get());
    small->FieldDefs()->Add("Code", ftInteger);
    small->CreateDataSet();
    for (int i = 0; i < 5; ++i)
        small->AppendRecord({Variant(i)});
    struct Step {
        const char* what;
        TMemTableEh* table;
        bool changes;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"a sort by a number", t, false, [&] { t->SortByFields("Code DESC"); }},
        {"a sort by a text", t, false, [&] { t->SortByFields("Name"); }},
        {"a sort by two fields", t, false, [&] { t->SortByFields("Amount DESC, Name"); }},
        {"a sort of a small table", small, false, [&] { small->SortByFields("Code DESC"); }},
        {"an edit cancelled", t, false, [&] {
             t->Edit();
             t->FieldByName("Name")->SetAsString("x");
             t->Cancel();
         }},
        {"an edit posted", t, true, [&] {
             t->Edit();
             t->FieldByName("Name")->SetAsString("x");
             t->Post();
         }},
        {"an edit posted with controls disabled", t, true, [&] {
             t->DisableControls();
             t->Edit();
             t->FieldByName("Amount")->SetValue(Variant(Currency::FromInt(1)));
             t->Post();
             t->EnableControls();
         }},
        {"a value set in the store", t, true, [&] { t->RecordsStore()->RecordsList()->SetValue(3, 1, Variant("y")); }},
        {"a record appended", t, true, [&] { Add(1000, "new"); }},
        {"a record deleted", t, true, [&] { t->Delete(); }},
        {"a small table's record appended", small, true, [&] { small->AppendRecord({Variant(9)}); }},
        {"cached edits cancelled", t, true, [&] {
             t->SetCachedUpdates(true);
             t->Edit();
             t->FieldByName("Name")->SetAsString("z");
             t->Post();
             // The version after the logged post. CancelUpdates changes the values back, so the
             // version must move again.
             const quint64 posted = t->RecordsDataVersion();
             t->CancelUpdates();
             EXPECT_NE(t->RecordsDataVersion(), posted);
             t->SetCachedUpdates(false);
         }},
        {"emptied", t, true, [&] { t->EmptyTable(); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const quint64 before = s.table->RecordsDataVersion();
        // The other table's version, used to check that the stepped table never takes the same
        // value.
        const quint64 other = (s.table == t ? static_cast<TMemTableEh*>(small) : t)->RecordsDataVersion();
        // A version of 0 is not expected for an open table.
        ASSERT_NE(before, 0u);
        s.run();
        EXPECT_EQ(s.table->RecordsDataVersion() != before, s.changes);
        // No two tables share a version.
        EXPECT_NE(s.table->RecordsDataVersion(), other);
    }
}

namespace {

// A receiver whose handler may change the receiver list while a notice goes round.
class TListChangingReceiver : public TComponent, public IMTEventReceiverEh {
public:
    TListChangingReceiver(QString AName, QStringList& ALog) : TComponent(nullptr), Name(std::move(AName)), Log(ALog) {}
    void MTEventReceived(int, TMTViewEventTypeEh, int) override
    {
        Log << Name;
        // Moving the handler into a local first keeps the callable alive even if it frees this
        // receiver while it runs.
        if (auto once = std::exchange(OnNotice, nullptr))
            once();
    }
    QString Name;
    QStringList& Log;
    std::function<void()> OnNotice;
};

// A handler that frees a receiver or registers one: the notice goes on to the receivers still
// registered, and the next notice reaches exactly the registered ones.
TEST_F(TableFixture, AReceiverChangingTheReceiverListDuringANotice)
{
    OpenWith(2);
    // Each case gives a target (below 0: register a new receiver, otherwise free r[target]) and
    // the expected logs of the first and the next notice.
    for (const ListChangeCase& c : ListChangeCases) {
        SCOPED_TRACE(c.name);
        QStringList log;
        std::vector<TListChangingReceiver*> r;
        for (int i = 0; i < 3; ++i) {
            r.push_back(Create<TListChangingReceiver>(QString::number(i), log));
            t->RegisterEventReceiver(r.back());
        }
        TListChangingReceiver* added = nullptr;
        // Only receiver 1's handler changes the list, in the middle of the first notice round.
        r[1]->OnNotice = [&] {
            if (c.target < 0) {
                added = Create<TListChangingReceiver>(QStringLiteral("3"), log);
                t->RegisterEventReceiver(added);
            } else {
                // The slot is nulled so the cleanup loop deletes a null pointer for it instead of
                // the freed receiver.
                delete std::exchange(r[size_t(c.target)], nullptr);
            }
        };
        // an edit posted is one notice
        auto change = [&](const char* name) {
            t->Edit();
            t->FieldByName("Name")->SetAsString(name);
            t->Post();
        };
        change("x");
        EXPECT_EQ(log.join(u' '), c.first);
        log.clear();
        change("y");
        EXPECT_EQ(log.join(u' '), c.next);
        for (TListChangingReceiver* k : r)
            delete k;
        delete added;
        // Every receiver, including one added during a notice, has left the list once freed.
        EXPECT_EQ(t->EventReceiverCount(), 0);
    }
}

// The receiver frees a table that shows the same records: the store goes on telling the tables
// still there, and the freed table's view is not told.
TEST_F(TableFixture, AReceiverFreeingATableThatSharesTheRecords)
{
    OpenWith(2);
    // Created without an owner: the receiver's handler freeing it is its only end.
    TMemTableEh* sharing = Create<TMemTableEh>(nullptr);
    sharing->SetExternalMemData(t);
    sharing->Open();
    QStringList log;
    auto* r = Create<TListChangingReceiver>(QStringLiteral("grid"), log);
    t->RegisterEventReceiver(r);
    // Frees the sharing table during the first notice of the post, while the store is still
    // telling the views in turn.
    r->OnNotice = [&] { delete std::exchange(sharing, nullptr); };
    t->Edit();   // a posted edit: the store tells every table's view in turn
    t->FieldByName("Name")->SetAsString("x");
    t->Post();
    EXPECT_EQ(sharing, nullptr);
    log.clear();
    // After the round, t and its receiver go on working: the next append is heard and the codes
    // read 1,2,3.
    Add(3, "c");
    EXPECT_FALSE(log.isEmpty());
    EXPECT_EQ(Codes(t), "1,2,3");
    delete r;
}

}  // namespace
