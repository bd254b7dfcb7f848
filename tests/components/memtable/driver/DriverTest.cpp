// The dataset driver between an in-memory table and a query over a real SQLite catalog:
// reading in full or on demand, and writing every post back at once by key.
#include "components/memtable/DataDriverEh.h"
#include "support/ErrorCapture.h"
#include "components/memtable/MemTableEh.h"
#include "platform/ado/query/QueryFixture.h"
#include "platform/db/RecordNotFound.h"
#include "support/DriverRows.h"

namespace {

// Each test gets a new SQLite table with six rows and a new query, driver and table chain over it.
// The conn and owner members come from QueryTest.
class DriverTest : public QueryTest {
protected:
    TADOQuery* q = nullptr;
    TDataSetDriverEh* drv = nullptr;
    TMemTableEh* t = nullptr;

    void SetUp() override
    {
        QueryTest::SetUp();
        // The identity key gives inserted rows ids 7, 8 and so on. The unique index on
        // invoicefullname is what makes a duplicate name fail at the server, and hide starts at 0
        // on every row.
        conn->Execute(QStringLiteral(
            "CREATE TABLE tmpDararedInv(idRecord int IDENTITY(1,1) PRIMARY KEY, invoicefullname varchar(25) NOT NULL, "
            "namepredpr varchar(300) NULL, hide bit NOT NULL DEFAULT 0)\n"
            "CREATE UNIQUE INDEX UX_Inv ON tmpDararedInv(invoicefullname)"));
        // Row i gets name INV-i and company number i % 3. Ids 1 to 6 therefore get companies 1, 2,
        // 0, 1, 2, 0, so each company appears on two rows, for example "Предприятие 1" on rows 1
        // and 4.
        for (int i = 1; i <= 6; ++i)
            conn->Execute(QStringLiteral("INSERT INTO tmpDararedInv(invoicefullname, namepredpr) VALUES ('INV-%1', 'Предприятие %2')")
                              .arg(i).arg(i % 3));
        q = Create<TADOQuery>(&owner);
        q->SetConnection(conn);
        q->SetCursorType(ctStatic);
        // Ordering by idRecord makes the order of reading follow the ids, so record number n holds
        // id n until rows are inserted or deleted.
        q->SQL()->Add(QStringLiteral("SELECT idRecord, invoicefullname, namepredpr, hide FROM tmpDararedInv ORDER BY idRecord"));
        drv = Create<TDataSetDriverEh>(&owner);
        drv->SetProviderDataSet(q);
        t = Create<TMemTableEh>(&owner);
        t->SetDataDriver(drv);
    }

    // Reads the table through the session rather than through q, so it shows what is stored on the
    // server. Each row is rendered as "id|name|hide", as in "3|INV-3|1".
    QStringList Db()
    {
        auto r = conn->Session().Open(QStringLiteral("SELECT idRecord, invoicefullname, hide FROM tmpDararedInv ORDER BY idRecord"));
        return RenderAll(*r);
    }

    // Lists the names of the rows the table can show one by one, using a guard that puts each row
    // in place while its field is read. Only rows already fetched are listed, and rows a filter
    // hides are left out.
    QString Names()
    {
        QStringList s;
        for (int i = 0; i < t->InstantReadRowCount(); ++i) {
            TInstantReadGuardEh g(t, i);
            s << t->FieldByName("invoicefullname")->AsString();
        }
        return s.join(u',');
    }

    // Counts the records held in the store, which is the number of rows fetched so far from the
    // provider.
    int Loaded() { return t->RecordsStore()->RecordsList()->Count(); }

    // Opens the table in full, takes row 2 away from the provider and ticks it in the table.
    void TickRowGoneFromTheProvider()
    {
        t->SetFetchAllOnOpen(true);
        drv->SetKeyFields("idRecord");
        t->Open();
        ASSERT_TRUE(q->Locate("idRecord", Variant(2), {}));
        q->Delete();
        t->SetRecNo(2);
        t->Edit();
        t->FieldByName("hide")->SetAsBoolean(true);
    }
};

TEST_F(DriverTest, OpeningReadsEveryRowAndTheQueryOpensAndClosesWithTheTable)
{
    t->SetFetchAllOnOpen(true);
    t->Open();
    EXPECT_TRUE(q->Active());
    EXPECT_EQ(Loaded(), 6);
    EXPECT_TRUE(drv->ProviderEOF());
    EXPECT_EQ(t->FieldByName("idRecord")->DataType(), ftAutoInc);
    EXPECT_EQ(t->FieldByName("namepredpr")->Size(), 300);
    EXPECT_EQ(t->FieldByName("invoicefullname")->AsString(), QStringLiteral("INV-1"));
    t->Close();
    EXPECT_FALSE(q->Active());
    t->Open();   // a second open reads the rows again, not in addition
    EXPECT_EQ(Loaded(), 6);
}

TEST_F(DriverTest, OnDemandRowsComeAsTheCursorMovesAndLastReadsTheRest)
{
    t->Open();
    // Without fetch-all, opening reads only part of the six rows.
    EXPECT_LT(Loaded(), 6);
    t->Next();
    t->Next();
    EXPECT_EQ(t->FieldByName("invoicefullname")->AsString(), QStringLiteral("INV-3"));
    // Moving onto the third row reads at most one row further on.
    EXPECT_LE(Loaded(), 4);
    t->Last();
    EXPECT_EQ(Loaded(), 6);
    EXPECT_EQ(t->FieldByName("invoicefullname")->AsString(), QStringLiteral("INV-6"));
}

// Calls the driver directly, without opening the table. With a count of 1, each of the first six
// calls reads one row and returns 1. The seventh call finds the end, returns 0 and adds no record,
// and every later call also returns 0.
TEST_F(DriverTest, ReadDataWithCountOneSetsTheEndOnTheCallThatFindsItWithoutARecord)
{
    TMemTableDataEh* store = t->RecordsStore();
    drv->BuildDataStruct(store->DataStruct());
    drv->GetDataReader();
    std::vector<int> got;
    for (int i = 0; i < 8; ++i)
        got.push_back(drv->ReadData(store, 1));
    EXPECT_EQ(got, (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(store->RecordsList()->Count(), 6);
    EXPECT_TRUE(drv->ProviderEOF());
}

TEST_F(DriverTest, LocateFetchesUntilTheRowIsRead)
{
    t->Open();
    // A locate fetches rows until it has read the match, so the fifth row brings the count to
    // exactly 5. A failed search reads the rest (6) and leaves the cursor where it was, on id 5.
    ASSERT_LT(Loaded(), 5);
    EXPECT_TRUE(t->Locate("invoicefullname", Variant("INV-5"), {}));
    EXPECT_EQ(t->FieldByName("idRecord")->AsInteger(), 5);
    EXPECT_EQ(Loaded(), 5);
    EXPECT_FALSE(t->Locate("invoicefullname", Variant("INV-99"), {}));
    EXPECT_EQ(Loaded(), 6);
    EXPECT_EQ(t->FieldByName("idRecord")->AsInteger(), 5);
}

// Under a standing order each fetched row takes its sorted place, not the last one.
TEST_F(DriverTest, ASortedTableFindsARowWhereverTheFetchPutsIt)
{
    // The descending order puts every fetched row at its sorted place, so the row the search finds
    // need not be the last one read.
    t->SetSortOrder("idRecord DESC");
    // Turns a row index into that row's id, or "-" when the index is negative, as FindRec gives
    // when nothing matches.
    auto idAt = [&](int row) {
        if (row < 0)
            return QStringLiteral("-");
        TInstantReadGuardEh g(t, row);
        return t->FieldByName("idRecord")->AsString();
    };
    struct Case {
        const char* name;
        std::function<QString()> find;
        const char* want;
        int loaded;
    };
    // For each case, the expected load is how many rows must be read before the answer is certain.
    // A row found by id k needs k rows. LookupAll and a failed search need all six, which is also
    // why LookupAll returns "4,1", rows 4 and 1 in descending order.
    const std::vector<Case> cases = {
        {"Locate", [&] { return t->Locate("invoicefullname", Variant("INV-5"), {}) ? t->FieldByName("idRecord")->AsString()
                                                                                       : QStringLiteral("-"); },
         "5", 5},
        {"Locate by a part", [&] { return t->Locate("invoicefullname", Variant("inv-4"), {loPartialKey, loCaseInsensitive})
                                             ? t->FieldByName("idRecord")->AsString() : QStringLiteral("-"); },
         "4", 4},
        {"Lookup", [&] { return VarToStr(t->Lookup("invoicefullname", Variant("INV-4"), "idRecord")); }, "4", 4},
        {"FindRec", [&] { return idAt(t->FindRec("idRecord", Variant(3), {}, 0, true)); }, "3", 3},
        {"LookupAll", [&] {
             const Variant all = t->LookupAll("namepredpr", Variant(QStringLiteral("Предприятие 1")), "idRecord");
             QStringList s;
             // The IsArray test in the loop condition makes a result that is not an array give an
             // empty string instead of being indexed.
             for (int i = all.ArrayLowBound(); all.IsArray() && i <= all.ArrayHighBound(); ++i)
                 s << VarToStr(all.GetElement(i));
             return s.join(u',');
         },
         "4,1", 6},
        {"not there", [&] { return idAt(t->FindRec("idRecord", Variant(99), {}, 0, true)); }, "-", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t->Close();
        t->Open();
        // Closing and reopening resets each case to fewer than three fetched rows, so one case's
        // reading does not help the next.
        ASSERT_LT(Loaded(), 3);
        EXPECT_EQ(c.find(), QString::fromLatin1(c.want));
        EXPECT_EQ(Loaded(), c.loaded);
        // The fetched rows are ids 1 to loaded, shown in descending order. With 4 loaded, mid(2)
        // gives "INV-4,INV-3,INV-2,INV-1".
        EXPECT_EQ(Names(), QStringList({"INV-6", "INV-5", "INV-4", "INV-3", "INV-2", "INV-1"}).mid(6 - c.loaded).join(u','));
    }
}

TEST_F(DriverTest, AppendingReadsTheRemainingRowsFirstSoTheNewRowComesLast)
{
    t->Open();
    ASSERT_LT(Loaded(), 6);
    // Append first reads every remaining row, so the new record comes after all six.
    t->Append();
    EXPECT_EQ(Loaded(), 6);
    t->FieldByName("invoicefullname")->SetAsString("INV-7");
    t->Post();
    EXPECT_EQ(t->FieldByName("idRecord")->AsInteger(), 7);   // the identity came back
    EXPECT_EQ(t->RecNo(), 7);
    EXPECT_EQ(Db().last(), QStringLiteral("7|INV-7|0"));
}

// With key fields set, the post is written to the provider at once and nothing stays pending in
// the table.
TEST_F(DriverTest, ACheckMarkPostedReachesTheTableAtOnceThroughTheKey)
{
    drv->SetKeyFields("idRecord");
    t->SetFetchAllOnOpen(true);
    t->Open();
    t->SetRecNo(3);
    t->Edit();
    t->FieldByName("hide")->SetAsBoolean(true);
    t->Post();
    // Index 2 is the third row, id 3.
    EXPECT_EQ(Db()[2], QStringLiteral("3|INV-3|1"));
    EXPECT_FALSE(t->HasCachedChanges());
    EXPECT_EQ(t->UpdateStatus(), usUnmodified);
    EXPECT_TRUE(t->FieldByName("hide")->AsBoolean());
    EXPECT_EQ(t->RecNo(), 3);
}

TEST_F(DriverTest, InsertAndDeleteReachTheProviderAtOnce)
{
    t->SetFetchAllOnOpen(true);
    t->Open();
    t->SetRecNo(2);
    // Insert at record 2 places the new row before INV-2. After INV-1 is deleted, INV-X therefore
    // comes first in Names.
    t->Insert();
    t->FieldByName("invoicefullname")->SetAsString("INV-X");
    t->Post();
    // The new row gets identity 7 from the server, even though it sits second in the table.
    EXPECT_EQ(t->FieldByName("idRecord")->AsInteger(), 7);
    EXPECT_EQ(Db().size(), 7);
    t->SetRecNo(1);
    t->Delete();
    EXPECT_EQ(Db().first(), QStringLiteral("2|INV-2|0"));
    EXPECT_EQ(t->RecordCount(), 6);
    EXPECT_EQ(Names(), QStringLiteral("INV-X,INV-2,INV-3,INV-4,INV-5,INV-6"));
}

TEST_F(DriverTest, APostOfARowGoneFromTheProviderRaisesAndTheEditStaysUntilCancelled)
{
    ASSERT_NO_FATAL_FAILURE(TickRowGoneFromTheProvider());
    // Every post is tried again at the provider. The second post raises the same failure, this
    // time checked by exception type.
    EXPECT_EQ(ErrorOf([&] { t->Post(); }), QStringLiteral("record not found"));
    EXPECT_THROW(t->Post(), ERecordNotFound);
    EXPECT_EQ(t->State(), dsEdit);
    EXPECT_TRUE(t->FieldByName("hide")->AsBoolean());
    // The provider's half-done edit is cancelled, while the table stays in edit.
    EXPECT_EQ(q->State(), dsBrowse);
    // the edit is posted in memory, its change logged with the value it replaced
    EXPECT_TRUE(t->HasCachedChanges());
    // Record 1 in the list is the second row, id 2, which was ticked.
    TMemoryRecordEh* r = t->RecordsStore()->RecordsList()->GetRec(1);
    const int hide = t->RecordsStore()->DataStruct()->FieldIndex("hide");
    EXPECT_EQ(r->UpdateStatus(), usModified);
    EXPECT_TRUE(r->GetDataValue(hide, dvvValueEh).AsBoolean());
    EXPECT_FALSE(r->GetDataValue(hide, dvvOldValueEh).AsBoolean());
    // Cancel restores the old value that was logged with the change and clears the log.
    t->Cancel();
    EXPECT_FALSE(t->FieldByName("hide")->AsBoolean());
    EXPECT_FALSE(r->GetDataValue(hide, dvvValueEh).AsBoolean());
    EXPECT_FALSE(t->HasCachedChanges());
}

// A refused tick on a table filtered by the tick takes its row out of the view while the
// table still edits it: posting again goes to that row, not to the one now in its place.
TEST_F(DriverTest, ARefusedTickOnAFilteredTableStaysWithItsRowUntilCancelled)
{
    // With the filter set, the tick makes row 2 no longer match once it is posted in memory.
    t->SetFilter("hide=0");
    t->SetFiltered(true);
    ASSERT_NO_FATAL_FAILURE(TickRowGoneFromTheProvider());
    EXPECT_THROW(t->Post(), ERecordNotFound);
    EXPECT_EQ(t->RecordCount(), 5) << "posted in memory: the filter hides it";
    EXPECT_TRUE(t->HasCachedChanges());
    EXPECT_THROW(t->Post(), ERecordNotFound);
    // After id 2 was deleted at the server, index 1 is id 3. It keeps hide 0, which shows the
    // repeated post still looked up id 2.
    EXPECT_EQ(Db()[1], QStringLiteral("3|INV-3|0")) << "the row in its place is not touched";
    EXPECT_EQ(Names(), QStringLiteral("INV-1,INV-3,INV-4,INV-5,INV-6"));
    t->Cancel();
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_FALSE(t->HasCachedChanges());
    EXPECT_EQ(Names(), QStringLiteral("INV-1,INV-2,INV-3,INV-4,INV-5,INV-6"));
    // After cancel, the row matches the filter again and the cursor is back on it.
    EXPECT_EQ(t->FieldByName("invoicefullname")->AsString(), QStringLiteral("INV-2"));
    EXPECT_FALSE(t->FieldByName("hide")->AsBoolean());
}

TEST_F(DriverTest, AProviderErrorCancelsTheProvidersEditAndLeavesTheTableEditing)
{
    t->SetFetchAllOnOpen(true);
    t->Open();
    t->SetRecNo(2);
    t->Edit();
    t->FieldByName("invoicefullname")->SetAsString("INV-1");   // the unique index refuses it
    // The unique index on invoicefullname makes the server refuse a second "INV-1".
    EXPECT_TRUE(ErrorOf([&] { t->Post(); }).contains(QStringLiteral("duplicate key")));
    // The query is back in browse, so a later post can start a new edit there.
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(t->State(), dsEdit);
    EXPECT_TRUE(t->HasCachedChanges());
    // put right and posted again, the change reaches the provider and leaves nothing logged
    t->FieldByName("invoicefullname")->SetAsString("INV-9");
    t->Post();
    EXPECT_EQ(Db()[1], QStringLiteral("2|INV-9|0"));
    EXPECT_FALSE(t->HasCachedChanges());
    EXPECT_EQ(t->UpdateStatus(), usUnmodified);
    EXPECT_EQ(t->RecNo(), 2);
    // A second refusal followed by Cancel brings back INV-9, the last value that was posted, and
    // writes nothing more.
    t->Edit();
    t->FieldByName("invoicefullname")->SetAsString("INV-1");
    EXPECT_ANY_THROW(t->Post());
    t->Cancel();
    EXPECT_EQ(t->FieldByName("invoicefullname")->AsString(), QStringLiteral("INV-9"));
    EXPECT_EQ(Db()[1], QStringLiteral("2|INV-9|0"));
    EXPECT_FALSE(t->HasCachedChanges());
}

TEST_F(DriverTest, WithCachedUpdatesAnUpdateErrorActionKeepsTheFailedChangePending)
{
    t->SetFetchAllOnOpen(true);
    t->SetCachedUpdates(true);
    drv->SetKeyFields("idRecord");
    // The handler reads its action from actions[0]. The action chosen, continue-skip, lets the
    // apply go on past a failed row.
    std::vector<TUpdateErrorActionEh> actions{ueaCountinueSkip};
    drv->OnUpdateError = [&](TDataDriverEh*, TMemTableDataEh*, TMemoryRecordEh*, TUpdateErrorActionEh& a) { a = actions[0]; };
    t->Open();
    ASSERT_TRUE(q->Locate("idRecord", Variant(1), {}));
    q->Delete();   // row 1 is gone from the provider
    // Row 1 no longer exists at the server and row 3 does. One of the two changes therefore fails
    // and the other is written, which ApplyUpdates reports as 1.
    for (int row : {1, 3}) {
        t->SetRecNo(row);
        t->Edit();
        t->FieldByName("hide")->SetAsBoolean(true);
        t->Post();
    }
    EXPECT_TRUE(t->HasCachedChanges());
    EXPECT_EQ(t->ApplyUpdates(-1), 1);
    EXPECT_EQ(Db()[1], QStringLiteral("3|INV-3|1"));
    ASSERT_EQ(t->RecordsStore()->RecordsList()->DeltaList().size(), 1u);
    // Only the failed record stays in the delta list, and it carries the exception raised for it.
    TMemoryRecordEh* failed = t->RecordsStore()->RecordsList()->DeltaList()[0];
    ASSERT_NE(failed->UpdateError(), nullptr);
    EXPECT_TRUE(failed->UpdateError()->GetException()->Message().contains(QStringLiteral("record not found")));
    // the default action raises and the change stays pending
    drv->OnUpdateError = {};
    EXPECT_TRUE(ErrorOf([&] { t->ApplyUpdates(-1); }).contains(QStringLiteral("record not found")));
    EXPECT_TRUE(t->HasCachedChanges());
}

// A value the provider hands back after writing that the record's field cannot take: the
// apply fails, and the record is left as it was, out of its refresh and still checked by its
// indexes.
TEST_F(DriverTest, AValueComingBackThatWillNotConvertLeavesTheRecordAsItWas)
{
    // Every row's namepredpr becomes '7', so it reads into the integer field built below as 7.
    conn->Execute(QStringLiteral("UPDATE tmpDararedInv SET namepredpr = '7'"));
    // The structure is built by hand with namepredpr as an integer. The value 'abc' that the
    // server sends back later cannot be converted to it. Fields are indexed in build order: 0
    // idRecord, 1 invoicefullname, 2 namepredpr, 3 hide.
    drv->OnBuildDataStruct = [](TDataDriverEh*, TMTDataStructEh* st) {
        st->BuildDataFieldForDef("idRecord", ftInteger, 0, 0);
        st->BuildDataFieldForDef("invoicefullname", ftString, 25, 0);
        st->BuildDataFieldForDef("namepredpr", ftInteger, 0, 0);
        st->BuildDataFieldForDef("hide", ftBoolean, 0, 0);
    };
    drv->SetKeyFields("idRecord");
    // The unique index on the table is what checks the later edit that tries to use "INV-1".
    t->IndexDefs()->Add(QStringLiteral("ixInvoice"), QStringLiteral("invoicefullname"), {ixUnique});
    t->SetFetchAllOnOpen(true);
    t->SetCachedUpdates(true);
    t->Open();
    // another writer changes row 3 and the provider reads it again; the two fields are the
    // server's to write, so the provider's values come back
    conn->Execute(QStringLiteral("UPDATE tmpDararedInv SET invoicefullname = 'INV-3b', namepredpr = 'abc' WHERE idRecord = 3"));
    q->Requery();
    q->FieldByName("invoicefullname")->SetReadOnly(true);
    q->FieldByName("namepredpr")->SetReadOnly(true);
    t->SetRecNo(3);
    t->Edit();
    t->FieldByName("hide")->SetAsBoolean(true);
    t->Post();

    // ErrorOf returns "<no error>" when nothing was thrown, so a different text means the apply
    // raised.
    EXPECT_NE(ErrorOf([&] { t->ApplyUpdates(-1); }), QStringLiteral("<no error>"));
    // Record 2 in the list is id 3, the row that was edited.
    TMemoryRecordEh* r = t->RecordsStore()->RecordsList()->GetRec(2);
    EXPECT_EQ(r->EditState(), resBrowseEh);
    EXPECT_EQ(VarToStr(r->GetDataValue(1, dvvValueEh)), QStringLiteral("INV-3"));
    EXPECT_EQ(r->GetDataValue(2, dvvValueEh).AsInteger(), 7);
    t->First();
    // The index still finds the row by its old name and not by the name the server sent back.
    ASSERT_TRUE(t->Locate("invoicefullname", Variant("INV-3"), {}));
    EXPECT_EQ(t->FieldByName("idRecord")->AsInteger(), 3);
    EXPECT_FALSE(t->Locate("invoicefullname", Variant("INV-3b"), {}));

    // a later edit of the record goes through the unique check and is logged again
    t->Edit();
    t->FieldByName("invoicefullname")->SetAsString("INV-1");
    // The table's own unique index refuses the duplicate name before anything reaches the
    // provider.
    EXPECT_EQ(ErrorOf([&] { t->Post(); }), QStringLiteral("Unical key violation INV-1"));
    t->Cancel();
    t->Edit();
    t->FieldByName("hide")->SetAsBoolean(false);
    t->Post();
    EXPECT_EQ(r->EditState(), resBrowseEh);
    EXPECT_EQ(r->UpdateStatus(), usModified);
    EXPECT_FALSE(r->GetDataValue(3, dvvValueEh).AsBoolean());
}

// A range delete written row by row: when the provider refuses one, the rows it has deleted
// already leave the table too; the refused one and the rest stay in both.
TEST_F(DriverTest, ARangeDeleteThatFailsPartWayLeavesTheTableAsTheProvider)
{
    t->SetFetchAllOnOpen(true);
    drv->SetKeyFields("idRecord");
    t->Open();
    int calls = 0;
    // Lets the first two deletes go through the default writer and refuses the third.
    drv->OnUpdateRecord = [&](TDataDriverEh* d, TMemTableDataEh* data, TMemoryRecordEh* rec) {
        if (++calls == 3)
            throw Exception("server refused");
        d->DefaultUpdateRecord(data, rec);
    };
    TRecordsListEh* list = t->RecordsStore()->RecordsList();
    // The two ranges are read as inclusive index ranges, which matches the result: rows INV-1,
    // INV-3, INV-4 and INV-5. INV-1 and INV-3 are deleted, INV-4 is refused, and INV-5 is never
    // tried. The server and the table both end with INV-2, INV-4, INV-5 and INV-6.
    EXPECT_EQ(ErrorOf([&] { list->DeleteRecords({{0, 0}, {2, 4}}); }), QStringLiteral("server refused"));
    EXPECT_EQ(calls, 3);
    QStringList db;
    // Keeps only the name column of each rendered "id|name|hide" row.
    for (const QString& row : Db())
        db << row.section(u'|', 1, 1);
    EXPECT_EQ(db.join(u','), QStringLiteral("INV-2,INV-4,INV-5,INV-6"));
    EXPECT_EQ(Names(), QStringLiteral("INV-2,INV-4,INV-5,INV-6"));
    EXPECT_EQ(Loaded(), 4);
}

TEST_F(DriverTest, FieldsAreMatchedByNameIgnoringCaseAndFieldsWithoutAReaderFieldKeepTheirValue)
{
    TMemTableDataEh* store = t->RecordsStore();
    // The store is built by hand. "IDRECORD" matches the reader's idRecord despite the different
    // case, and "Extra" has no reader field to take a value from.
    store->DataStruct()->BuildDataFieldForDef("IDRECORD", ftInteger, 0, 0);
    store->DataStruct()->BuildDataFieldForDef("Extra", ftString, 10, 0);
    drv->GetDataReader();
    TMemoryRecordEh* r = store->RecordsList()->NewRecord();
    // The value set before reading must survive, because no reader field writes into Extra.
    r->SetDataValue(1, dvvValueEh, Variant("keep"));
    bool eof = false;
    drv->DefaultReadRecord(store, r, eof);
    EXPECT_FALSE(eof);
    EXPECT_EQ(r->GetDataValue(0, dvvValueEh).AsInteger(), 1);
    EXPECT_EQ(VarToStr(r->GetDataValue(1, dvvValueEh)), QStringLiteral("keep"));
    delete r;
}

TEST_F(DriverTest, ReadValuesTakeTheStoresTypesAndMissingOnesAreNull)
{
    conn->Execute(QStringLiteral("UPDATE tmpDararedInv SET namepredpr = NULL WHERE idRecord = 1"));
    TMemTableDataEh* store = t->RecordsStore();
    // A float field for an integer column checks that the read value takes the store's type and
    // not the reader's type.
    store->DataStruct()->BuildDataFieldForDef("idRecord", ftFloat, 0, 0);
    store->DataStruct()->BuildDataFieldForDef("namepredpr", ftString, 300, 0);
    drv->GetDataReader();
    for (int row = 1; row <= 2; ++row) {
        TMemoryRecordEh* r = store->RecordsList()->NewRecord();
        // The value set beforehand is overwritten, and row 1's NULL at the server replaces it with
        // null.
        r->SetDataValue(1, dvvValueEh, Variant("left over"));
        bool eof = false;
        drv->DefaultReadRecord(store, r, eof);
        EXPECT_EQ(r->ValueRef(0).VarType(), store->DataStruct()->DataFields(0)->VarDataType());
        EXPECT_EQ(r->ValueRef(0).AsDouble(), double(row));
        if (row == 1)
            EXPECT_TRUE(r->ValueRef(1).IsNull());
        else
            EXPECT_EQ(r->ValueRef(1).AsString(), QStringLiteral("Предприятие 2"));
        delete r;
    }
}

// Refresh reads the rows anew, as far as the row the cursor was on, and stays on that row.
TEST_F(DriverTest, RefreshReadsTheRowsAgainAndStaysOnTheRow)
{
    // Runs the same steps once with all rows fetched on open and once on demand, closing between
    // the two runs.
    for (bool all : {true, false}) {
        SCOPED_TRACE(all ? "all on open" : "on demand");
        t->SetFetchAllOnOpen(all);
        t->Open();
        // Moving by 3 from the first row lands on record 4, id 4.
        t->MoveBy(3);
        ASSERT_EQ(t->RecNo(), 4);
        conn->Execute(QStringLiteral("UPDATE tmpDararedInv SET namepredpr = 'renamed' WHERE idRecord = 4"));
        t->Refresh();
        EXPECT_EQ(t->RecNo(), 4);
        EXPECT_EQ(t->FieldByName("invoicefullname")->AsString(), "INV-4");
        EXPECT_EQ(t->FieldByName("namepredpr")->AsString(), "renamed");
        t->Next();
        EXPECT_EQ(t->FieldByName("invoicefullname")->AsString(), "INV-5");
        t->Close();
    }
}

TEST_F(DriverTest, RefreshRecordNeedsKeyFieldsAndReReadsTheRow)
{
    t->SetFetchAllOnOpen(true);
    t->Open();
    t->SetRecNo(4);
    // Without key fields the driver cannot find the row at the provider, so the refresh is refused
    // with this message.
    EXPECT_EQ(ErrorOf([&] { t->RefreshRecord(); }),
              QStringLiteral("It is required to set DataDriver.KeyFields to refresh record values"));
    drv->SetKeyFields("idRecord");
    ASSERT_TRUE(q->Locate("idRecord", Variant(4), {}));
    q->Edit();
    q->FieldByName("namepredpr")->SetAsString("new name");
    q->Post();
    t->RefreshRecord();
    EXPECT_EQ(t->FieldByName("namepredpr")->AsString(), QStringLiteral("new name"));
    // a key the table lacks is named, and the row is left as it was
    drv->SetKeyFields("idRecord;idInvoice");
    EXPECT_EQ(ErrorOf([&] { t->RefreshRecord(); }), QStringLiteral("Field 'idInvoice' not found"));
    EXPECT_EQ(t->FieldByName("namepredpr")->AsString(), QStringLiteral("new name"));
}

TEST_F(DriverTest, ARefreshedRowIsLocatedThroughTheTablesIndexByItsNewValueOnly)
{
    // The unique index must move the refreshed row from its old name to its new one. Otherwise the
    // old name would still be found and a second row could not take it.
    t->IndexDefs()->Add(QStringLiteral("ixInvoice"), QStringLiteral("invoicefullname"), {ixUnique});
    t->SetFetchAllOnOpen(true);
    drv->SetKeyFields("idRecord");
    t->Open();
    ASSERT_TRUE(q->Locate("idRecord", Variant(4), {}));
    q->Edit();
    q->FieldByName("invoicefullname")->SetAsString("INV-40");
    q->Post();
    t->SetRecNo(4);
    t->RefreshRecord();
    ASSERT_EQ(t->FieldByName("invoicefullname")->AsString(), QStringLiteral("INV-40"));

    t->First();
    EXPECT_FALSE(t->Locate("invoicefullname", Variant("INV-4"), {}));
    ASSERT_TRUE(t->Locate("invoicefullname", Variant("INV-40"), {}));
    EXPECT_EQ(t->FieldByName("idRecord")->AsInteger(), 4);
    // the name the row had is free for another row of the table
    t->SetRecNo(5);
    t->Edit();
    t->FieldByName("invoicefullname")->SetAsString("INV-4");
    EXPECT_EQ(ErrorOf([&] { t->Post(); }), QStringLiteral("<no error>"));
}

TEST_F(DriverTest, AssigningADriverThatServesAnotherTableDetachesItThere)
{
    auto otherHolder = CreateUnique<TMemTableEh>(&owner);
    TMemTableEh& other = *otherHolder;
    // Giving the driver to another table takes it away from t.
    other.SetDataDriver(drv);
    EXPECT_EQ(t->DataDriver(), nullptr);
    EXPECT_EQ(other.DataDriver(), drv);
    // Making a table that the driver serves into the driver's own provider is refused.
    EXPECT_EQ(ErrorOf([&] { drv->SetProviderDataSet(&other); }),
              QStringLiteral("Circular of ProviderDataSet and TMemTableEh.DataDriver assigning is not allowed"));
}

}  // namespace

namespace {

// A reader the driver was handed and does not own may go before the rows are all read: the
// table reads no further from it, and the driver hands out a new one when asked.
TEST(DriverReader, AReaderFreedByItsOwnerIsForgotten)
{
    // The rows belong to a separate owner, so freeing that owner destroys them while drv and t
    // live on.
    auto ownerHolder = CreateUnique<TComponent>(nullptr);
    auto readersOwner = CreateUnique<TComponent>(nullptr);
    TDataSetDriverEh* source = testsupport::MakeDriverOverNamedRows(readersOwner.get(), 5);
    TDataSet* rows = source->ProviderDataSet();
    auto* drv = Create<TDataSetDriverEh>(ownerHolder.get());
    int produced = 0;
    // Hands the driver rows it must not free at the end, and counts how often a reader is asked
    // for.
    drv->OnProduceDataReader = [&](TDataDriverEh*, TDataSet*& Reader, bool& FreeOnEof) {
        ++produced;
        Reader = rows;
        FreeOnEof = false;
    };
    auto* t = Create<TMemTableEh>(ownerHolder.get());
    t->SetDataDriver(drv);
    t->Open();
    ASSERT_LT(t->RecordsStore()->RecordsList()->Count(), 5);
    readersOwner.reset();   // the rows' owner goes, and the rows with it
    EXPECT_EQ(drv->ReaderDataSet(), nullptr);
    // Moving to the last row fetches nothing more from the freed reader and asks for no new one.
    // The count stays below five and produced stays at 1.
    t->Last();
    EXPECT_LT(t->RecordsStore()->RecordsList()->Count(), 5);
    EXPECT_EQ(produced, 1);
}

}  // namespace

// A row written to a provider whose filter hides it then: the provider stands on another row,
// whose values must not come back into the record written.
TEST_F(DriverTest, ARowTheProvidersFilterHidesAfterTheWriteKeepsItsOwnValues)
{
    // With this filter, posting hide = 1 takes the row out of the provider's view, and the
    // provider then stands on some other row.
    q->SetFilter("hide = 0");
    q->SetFiltered(true);
    t->SetFetchAllOnOpen(true);
    drv->SetKeyFields("idRecord");
    t->Open();
    t->SetRecNo(2);
    t->Edit();
    t->FieldByName("hide")->SetAsBoolean(true);
    t->Post();
    EXPECT_EQ(t->FieldByName("idRecord")->AsInteger(), 2);
    EXPECT_EQ(Names(), QStringLiteral("INV-1,INV-2,INV-3,INV-4,INV-5,INV-6"));
    EXPECT_EQ(Db()[1], QStringLiteral("2|INV-2|1"));

    t->Append();
    t->FieldByName("invoicefullname")->SetAsString("INV-X");
    t->FieldByName("hide")->SetAsBoolean(true);
    t->Post();
    EXPECT_EQ(Names(), QStringLiteral("INV-1,INV-2,INV-3,INV-4,INV-5,INV-6,INV-X"));
    // The appended row is hidden as soon as it is written, so it must not take the values of the
    // row the provider moves to, such as id 6.
    EXPECT_NE(t->FieldByName("idRecord")->AsInteger(), 6);
    EXPECT_EQ(Db().last(), QStringLiteral("7|INV-X|1"));
    // rows the filter lets through still bring the server's values back
    t->Append();
    t->FieldByName("invoicefullname")->SetAsString("INV-Y");
    t->Post();
    // A row that still matches the filter gets the identity the server assigned, id 8.
    EXPECT_EQ(t->FieldByName("idRecord")->AsInteger(), 8);
}

// An open that fails part way through the rows leaves no half-read provider behind: the next
// open reads from the first row.
TEST_F(DriverTest, AnOpenThatFailsPartWayReadsFromTheFirstRowNextTime)
{
    // Company numbers repeat (ids 1 and 4 both hold "Предприятие 1"), so a unique index on
    // namepredpr fails part way through the fetch-all open.
    t->IndexDefs()->Add(QStringLiteral("ixName"), QStringLiteral("namepredpr"), {ixUnique});
    t->SetFetchAllOnOpen(true);
    EXPECT_TRUE(ErrorOf([&] { t->Open(); }).startsWith(QStringLiteral("Unique key violation")));
    EXPECT_FALSE(t->Active());
    EXPECT_FALSE(q->Active());
    // Copying the names makes every namepredpr distinct, so the second open reads all six rows
    // from the first row.
    conn->Execute(QStringLiteral("UPDATE tmpDararedInv SET namepredpr = invoicefullname"));
    t->Open();
    EXPECT_EQ(t->RecordCount(), 6);
    EXPECT_EQ(Names(), QStringLiteral("INV-1,INV-2,INV-3,INV-4,INV-5,INV-6"));
}
