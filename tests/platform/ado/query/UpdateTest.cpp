// Writing through a single-table query, provider-style access, the form resource and a
// connection shared by two threads.
#include "QueryFixture.h"

#include "platform/db/RecordNotFound.h"
#include "platform/rtl/DataModule.h"

#include <QThread>
#include <atomic>
#include <thread>

namespace {

// Fixture that gives each test a DararedSigners table with two rows and a static-cursor query q
// opened over it, sorted by filial then fio. The unique index on (filial, fio) is what the
// key-violation check below runs into.
class UpdateTest : public QueryTest {
protected:
    void SetUp() override
    {
        QueryTest::SetUp();
        // The identity starts at 1, so Иванов gets idRecord 1 and Петров gets 2. Every expected
        // table below is written with those numbers, and dt's default is the date the append check
        // reads back.
        conn->Execute(QStringLiteral(
            "CREATE TABLE DararedSigners(idRecord int IDENTITY(1,1) PRIMARY KEY, filial smallint NOT NULL, "
            "fio varchar(100) NOT NULL, dt datetime DEFAULT '20240101')\n"
            "CREATE UNIQUE INDEX UX_Signers ON DararedSigners(filial, fio)\n"
            "INSERT INTO DararedSigners(filial, fio) VALUES (1, 'Иванов')\n"
            "INSERT INTO DararedSigners(filial, fio) VALUES (2, 'Петров')"));
        q = Q("SelectDararedSingersQ", {"SELECT *", "FROM DararedSigners", "ORDER BY filial, fio"});
        // Set before Open so the result is opened with it; the tests count rows on this result and
        // move through it by record number.
        q->SetCursorType(ctStatic);
        q->Open();
    }
    // Reads through a separate session statement rather than through q, so the checks see what
    // reached the table and not q's own rows. Each row is compared as idRecord|filial|fio, for
    // example "1|1|Иванов".
    QStringList Table()
    {
        auto r = conn->Session().Open(QStringLiteral("SELECT idRecord, filial, fio FROM DararedSigners ORDER BY idRecord"));
        return RenderAll(*r);
    }
    // Null until SetUp assigns it.
    TADOQuery* q = nullptr;
};

TEST_F(UpdateTest, EditInsertDeleteWriteTheTableByKeyAndReReadTheNewRow)
{
    // The query works out its single table and its identity key by itself, and Post writes rows by
    // that key.
    EXPECT_EQ(q->UpdateTableName(), QStringLiteral("DararedSigners"));
    EXPECT_EQ(q->PSGetKeyFields(), QStringLiteral("idRecord"));
    EXPECT_EQ(q->FieldByName("idRecord")->DataType(), ftAutoInc);

    // ASSERT stops the test if Петров is not found, since the Edit below would otherwise change
    // whichever row is current.
    ASSERT_TRUE(q->Locate(QStringLiteral("fio"), Variant(QStringLiteral("Петров")), {}));
    q->Edit();
    q->FieldByName("fio")->SetAsString(QStringLiteral("Петрова"));
    // Only the row with idRecord 2 changes; the expected table shows row 1 untouched.
    q->Post();
    EXPECT_EQ(Table(), (QStringList{"1|1|Иванов", "2|2|Петрова"}));

    q->Append();
    q->FieldByName("filial")->SetAsInteger(3);
    q->FieldByName("fio")->SetAsString(QStringLiteral("Сидоров"));
    // After the insert, the query re-reads the new row so values made by the server appear. The
    // identity is 3 because 1 and 2 are taken, and dt comes from the column default.
    q->Post();
    // the identity and the column default come back into the row
    EXPECT_EQ(q->FieldByName("idRecord")->AsInteger(), 3);
    EXPECT_EQ(q->FieldByName("dt")->AsDateTime(), EncodeDate(2024, 1, 1));
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_EQ(Table(), (QStringList{"1|1|Иванов", "2|2|Петрова", "3|3|Сидоров"}));

    // The first row in filial order is Иванов. After it is deleted the cursor stands on the next
    // row, Петрова, and the count falls from 3 to 2.
    q->First();
    q->Delete();
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(q->FieldByName("fio")->AsString(), QStringLiteral("Петрова"));
    EXPECT_EQ(Table(), (QStringList{"2|2|Петрова", "3|3|Сидоров"}));

    // an unchanged post writes nothing; read-only queries refuse to edit
    q->Edit();
    // No field changed, so the test expects this Post to complete without error.
    q->Post();
    q->Close();
    // The lock type is changed while the query is closed, then the query is reopened with it.
    q->SetLockType(ltReadOnly);
    q->Open();
    EXPECT_THROW(q->Edit(), EDatabaseError);
}

// Rows are kept in blocks of thousands: a result of exactly one full block, and one that ends a
// few rows into its third, read, edited and appended to where a block ends and the next begins.
TEST_F(QueryTest, ResultsOfSeveralBlocksOfRowsAreReadEditedAndAppendedTo)
{
    // digits holds 0 to 9. The cross join of four copies below gives n = a*1000 + b*100 + c*10 + e
    // + 1, which covers 1 to 10000.
    conn->Execute(QStringLiteral("CREATE TABLE digits(d int)"));
    for (int d = 0; d < 10; ++d)
        conn->Execute(QStringLiteral("INSERT INTO digits VALUES (%1)").arg(d));
    // The first size fills exactly one 4096-row block. The second is 2*4096 + 3, three rows into a
    // third block.
    for (const int rows : {4096, 8195}) {
        SCOPED_TRACE(rows);
        // Table b is dropped and remade each round, so the second size starts empty. half is
        // integer division: row 7 has half 3.
        conn->Execute(QStringLiteral("IF OBJECT_ID('b') IS NOT NULL DROP TABLE b\n"
                                     "CREATE TABLE b(id int PRIMARY KEY, name varchar(20), half int)\n"
                                     "INSERT INTO b SELECT n, 'Строка ' + CAST(n AS varchar(10)), n / 2\n"
                                     "FROM (SELECT a.d * 1000 + b.d * 100 + c.d * 10 + e.d + 1 AS n\n"
                                     "      FROM digits a, digits b, digits c, digits e) x\n"
                                     "WHERE n <= %1")
                          .arg(rows));
        TADOQuery* q = Q(QStringLiteral("B%1").arg(rows), {"SELECT * FROM b ORDER BY id"});
        q->SetCursorType(ctStatic);
        q->Open();
        ASSERT_EQ(q->RecordCount(), rows);
        // each row reads back its own values, the last of every block and the first of the next
        for (const int id : {1, 4096, 4097, 8192, 8193, rows}) {
            // Skips boundary ids past the end. With 4096 rows, ids 4097, 8192 and 8193 are
            // skipped.
            if (id > rows)
                continue;
            // Ids run 1..rows in the order of the query, so record number id lands on the row with
            // that id.
            q->SetRecNo(id);
            EXPECT_EQ(q->FieldByName("id")->AsInteger(), id);
            EXPECT_EQ(q->FieldByName("name")->AsString(), QStringLiteral("Строка %1").arg(id));
            EXPECT_EQ(q->FieldByName("half")->AsInteger(), id / 2);
        }
        // a row edited in the first block, one appended after the last
        q->First();
        q->Edit();
        q->FieldByName("name")->SetAsString(QStringLiteral("Первая"));
        q->Post();
        q->Append();
        // rows + 1 is free because the ids run from 1 to rows.
        q->FieldByName("id")->SetAsInteger(rows + 1);
        q->FieldByName("name")->SetAsString(QStringLiteral("Новая"));
        q->Post();
        EXPECT_EQ(q->RecordCount(), rows + 1);
        q->First();
        EXPECT_EQ(q->FieldByName("name")->AsString(), QStringLiteral("Первая"));
        // Found with Locate, so the check does not depend on where the appended row is placed.
        ASSERT_TRUE(q->Locate(QStringLiteral("id"), Variant(rows + 1), {}));
        EXPECT_EQ(q->FieldByName("name")->AsString(), QStringLiteral("Новая"));
        // The former last row is still at record number rows, so the append did not shift the rows
        // before it.
        q->SetRecNo(rows);
        EXPECT_EQ(q->FieldByName("name")->AsString(), QStringLiteral("Строка %1").arg(rows));
        // the table has what the query shows
        auto r = conn->Session().Open(QStringLiteral("SELECT COUNT(*), MIN(name), MAX(id) FROM b"));
        // COUNT and MAX(id) are both rows + 1 because of the appended row. MIN(name) is Новая,
        // since Н sorts before П and С.
        EXPECT_EQ(RenderAll(*r), QStringList{QStringLiteral("%1|Новая|%1").arg(rows + 1)});
        // Closed before the next round drops and remakes b under it.
        q->Close();
    }
}

TEST_F(UpdateTest, ARowThatIsGoneRaisesRecordNotFoundAndAFailedWriteLeavesTheRecordInEdit)
{
    // Removed behind q's back; q still holds Иванов as its first row.
    conn->Execute(QStringLiteral("DELETE FROM DararedSigners WHERE fio = 'Иванов'"));
    q->First();
    q->Edit();
    q->FieldByName("filial")->SetAsInteger(5);
    try {
        // The update by key finds no row, so Post must raise ERecordNotFound.
        q->Post();
        FAIL() << "posted";
    } catch (const ERecordNotFound& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("Record not found"), Qt::CaseInsensitive)) << e.Message().toStdString();
    }
    // The failed write leaves the record in edit, so the caller decides whether to cancel or
    // retry.
    EXPECT_EQ(q->State(), dsEdit);
    q->Cancel();
    // Deleting the same vanished row also fails, and the query keeps both rows it holds.
    EXPECT_THROW(q->Delete(), EDatabaseError);
    EXPECT_EQ(q->RecordCount(), 2);

    // a key violation keeps the server's text, the row stays unwritten
    q->Last();
    // Setting the last row to its own values and cancelling must leave it as it was.
    q->Edit();
    q->FieldByName("filial")->SetAsInteger(2);
    q->FieldByName("fio")->SetAsString(QStringLiteral("Петров"));
    q->Cancel();
    q->Append();
    q->FieldByName("filial")->SetAsInteger(2);
    q->FieldByName("fio")->SetAsString(QStringLiteral("ПЕТРОВ "));   // the same name to the server's collation
    try {
        q->Post();
        FAIL() << "posted";
    } catch (const Exception& e) {
        // The check looks for the server's own "duplicate key" wording, passed through in the
        // message.
        EXPECT_TRUE(e.Message().contains(QLatin1String("duplicate key"))) << e.Message().toStdString();
    }
    // A failed insert stays in insert state, as a failed edit stays in edit.
    EXPECT_EQ(q->State(), dsInsert);
    q->Cancel();
    // Only Петров is left: Иванов was deleted, and neither the update nor the insert reached the
    // table.
    EXPECT_EQ(Table(), QStringList{"2|2|Петров"});
}

// The rows were read by a query with a long time-out; writing one of them back waits for
// another program's write lock no longer than the connection's own time-out, then fails in
// the user's words and leaves the record in edit.
TEST_F(UpdateTest, AnEditWaitsForAnotherProgramsLockNoLongerThanTheConnectionsTimeOut)
{
    // The query allows 600 seconds and the connection 1. The test expects the write to stop after
    // the connection's time-out, not the query's.
    q->SetCommandTimeout(600);
    conn->SetCommandTimeout(1);
    // A second session on the same database file stands in for the other program. Its open
    // transaction holds the write lock.
    auto other = TSqlSession::Connect(ConnStr(dir.path(), QStringLiteral("maindatabase")));
    other->BeginTrans();
    other->Execute(QStringLiteral("INSERT INTO DararedSigners(filial, fio) VALUES (9, 'Другой')"));
    // the other program lets go once the write has ended, or after a while, so a write that
    // waits longer goes through
    std::atomic<bool> written{false};
    // Commits once written is set or after 1500 × 10 ms = 15 s, whichever comes first, so the lock
    // is let go and the join below ends.
    std::thread letGo([&] {
        for (int i = 0; i < 1500 && !written; ++i)
            QThread::msleep(10);
        other->CommitTrans();
    });
    ASSERT_TRUE(q->Locate(QStringLiteral("fio"), Variant(QStringLiteral("Петров")), {}));
    q->Edit();
    q->FieldByName("fio")->SetAsString(QStringLiteral("Петрова"));
    QString error;
    try {
        q->Post();
    } catch (const Exception& e) {
        error = e.Message();
    }
    // Read before written is set, so it shows the state right after the failed Post.
    const QString state = q->State() == dsEdit ? QStringLiteral("edit") : QStringLiteral("browse");
    // Set before the join so the other thread commits at once instead of sleeping out its 15 s.
    written = true;
    letGo.join();
    EXPECT_TRUE(error.contains(QStringLiteral("занят другой программой"))) << error.toStdString();
    EXPECT_EQ(state, QStringLiteral("edit"));
    q->Cancel();
    // Row 3 is the other session's insert, committed by letGo. Петров is unchanged because the
    // post failed and was cancelled.
    EXPECT_EQ(Table(), (QStringList{"1|1|Иванов", "2|2|Петров", "3|9|Другой"}));
}

// A job's thread holds the connection for a statement that waits for another program's write
// lock. The UI thread waits for the connection no longer than the connection's time-out and is
// told the catalog is busy; the job's statement waits on and goes through once the lock is let go.
TEST_F(UpdateTest, TheUIThreadWaitsBehindAStatementHeldUpByAnotherProgramNoLongerThanTheTimeOut)
{
    // The UI side uses the connection's 1-second time-out, while the insert's 600 seconds lets it
    // wait out the lock.
    conn->SetCommandTimeout(1);
    TADOQuery* insert = Q("InsQ", {"INSERT INTO DararedSigners(filial, fio) VALUES (3, 'Сидоров')"});
    insert->SetCommandTimeout(600);
    auto other = TSqlSession::Connect(ConnStr(dir.path(), QStringLiteral("maindatabase")));
    other->BeginTrans();
    other->Execute(QStringLiteral("INSERT INTO DararedSigners(filial, fio) VALUES (9, 'Другой')"));
    // the other program lets go once the UI thread is done, or after a while
    std::atomic<bool> done{false}, waits{false};
    // Same bounded wait as in the test above: it commits when done is set or after 15 s.
    std::thread letGo([&] {
        for (int i = 0; i < 1500 && !done; ++i)
            QThread::msleep(10);
        other->CommitTrans();
    });
    QString jobError;
    std::thread job([&] {
        // The callback keeps waits true once any call passes true, so a later false cannot hide
        // that the job waited.
        TLockWaitWatch watch([&](bool Waiting) { waits = waits || Waiting; });
        try {
            // The job holds the connection from BeginTrans through CommitTrans while its insert
            // waits behind the other session's lock.
            conn->BeginTrans();
            insert->ExecSQL();
            conn->CommitTrans();
        } catch (const Exception& e) {
            jobError = e.Message();
        }
    });
    // Polls for up to 3000 × 10 ms = 30 s until the job reports waiting, so the UI thread asks for
    // the connection only while the job holds it.
    for (int i = 0; i < 3000 && !waits; ++i)
        QThread::msleep(10);
    // Captured now to show the job was waiting when the UI thread tried to open.
    const bool jobWaited = waits;
    q->Close();
    QString error;
    try {
        q->Open();
    } catch (const Exception& e) {
        error = e.Message();
    }
    // The lock is let go only after the UI thread has failed. The job's insert then goes through,
    // and both threads are joined before any check reads their results.
    done = true;
    letGo.join();
    job.join();
    EXPECT_TRUE(jobWaited);
    // The message names the absolute path of maindatabase.sqlite in the test directory, written
    // with native separators.
    EXPECT_EQ(error, QStringLiteral("Файл базы данных \"%1\" занят другой программой. Повторите действие позже.")
                         .arg(QDir::toNativeSeparators(QDir(dir.path()).absoluteFilePath(QStringLiteral("maindatabase.sqlite")))));
    EXPECT_FALSE(q->Active());
    // An empty message means the insert and the commit both went through.
    EXPECT_EQ(jobError, QString());
    // Сидоров gets id 4 because the other session's row was committed first and took 3.
    EXPECT_EQ(Table(), (QStringList{"1|1|Иванов", "2|2|Петров", "3|9|Другой", "4|3|Сидоров"}));
}

TEST_F(QueryTest, ABitColumnIsWrittenAsOneOrZero)
{
    // hide is NOT NULL with default 0, so both rows start at 0.
    conn->Execute(QStringLiteral("CREATE TABLE tmpDararedInv(idRecord int IDENTITY(1,1) PRIMARY KEY, inv varchar(25), hide bit NOT NULL DEFAULT (0))\n"
                                 "INSERT INTO tmpDararedInv(inv) VALUES ('A')\nINSERT INTO tmpDararedInv(inv) VALUES ('B')"));
    // The last line of the text is an SQL comment; the query still has to open and write.
    TADOQuery* q = Q("SelectTmpDararedInv", {"SELECT *", "FROM tmpDararedInv", "-- Условие предприятия"});
    q->Open();
    EXPECT_EQ(q->FieldByName("hide")->DataType(), ftBoolean);
    q->Last();
    q->Edit();
    q->FieldByName("hide")->SetAsBoolean(true);
    q->Post();
    EXPECT_TRUE(q->FieldByName("hide")->AsBoolean());
    q->First();
    q->Edit();
    // False is given as a Variant here rather than through SetAsBoolean; both ways must end up in
    // the column.
    q->FieldByName("hide")->SetAsVariant(Variant(false));
    q->Post();
    // The CAST makes the bit read back as 0 or 1.
    auto r = conn->Session().Open(QStringLiteral("SELECT inv, CAST(hide AS int) FROM tmpDararedInv ORDER BY inv"));
    EXPECT_EQ(RenderAll(*r), (QStringList{"A|0", "B|1"}));
}

TEST_F(UpdateTest, AJoinedResultCannotBeWrittenBack)
{
    conn->Execute(QStringLiteral("CREATE TABLE f(filial smallint, name varchar(10))\nINSERT INTO f VALUES (1, 'A')"));
    // The result comes from two tables, so there is no single table to write a row back to.
    TADOQuery* j = Q("J", {"SELECT s.fio, f.name FROM DararedSigners s JOIN f ON f.filial = s.filial"});
    j->Open();
    EXPECT_EQ(j->UpdateTableName(), QString());
    // Edit and the field change are accepted; only Post, which needs a table to write to, raises.
    j->Edit();
    j->FieldByName("fio")->SetAsString(QStringLiteral("X"));
    EXPECT_THROW(j->Post(), EDatabaseError);
    j->Cancel();
}

TEST_F(UpdateTest, ProviderStyleParameterAccess)
{
    TADOQuery* p = Q("SelectSignersByFilialQ", {"SELECT fio", "FROM DararedSigners", "WHERE filial=:filial"});
    p->Parameters()->ParamByName("filial")->SetDataType(ftSmallint);
    p->Parameters()->ParamByName("filial")->SetValue(1);
    // Gives back the query's own parameter with the name, type and value set above.
    TParams* params = p->PSGetParams();
    ASSERT_NE(params, nullptr);
    ASSERT_EQ(params->Count(), 1);
    EXPECT_EQ(params->Items(0)->Name(), QStringLiteral("filial"));
    EXPECT_EQ(params->Items(0)->DataType(), ftSmallint);
    EXPECT_EQ(params->Items(0)->AsInteger(), 1);
    TParams other;
    // The name differs only in case. After PSSetParams the query runs with filial 2 and returns
    // Петров.
    other.CreateParam(ftSmallint, QStringLiteral("FILIAL"), ptInput)->SetValue(2);
    p->PSSetParams(&other);
    p->Open();
    EXPECT_EQ(Rows(p), QStringList{"Петров"});
    TParams exec;
    exec.CreateParam(ftInteger, QStringLiteral("f"), ptInput)->SetValue(2);
    // Runs a separate statement with its own parameters and returns the rows it affected: the one
    // row of filial 2.
    EXPECT_EQ(p->PSExecuteStatement(QStringLiteral("DELETE FROM DararedSigners WHERE filial = :f"), &exec), 1);
}

TEST_F(QueryTest, QueriesComeFromAFormResourceWithParametersAndPersistentFields)
{
    conn->Execute(QStringLiteral("CREATE TABLE DararedZeroExclude(idRecord int IDENTITY(1,1) PRIMARY KEY, filial smallint, invoice varchar(25))\n"
                                 "INSERT INTO DararedZeroExclude(filial, invoice) VALUES (3, '100-2024-0000000001')"));
    const QByteArray form = QStringLiteral(R"(object CompDM: TDataModule
  object ObjMDBConnection: TADOConnection
    LoginPrompt = False
    Mode = cmReadWrite
    CommandTimeout = 60
  end
  object InsertZeroExcludeQ: TADOQuery
    Connection = ObjMDBConnection
    CommandTimeout = 45
    Parameters = <
      item
        Name = 'filial'
        Attributes = [paSigned]
        DataType = ftSmallint
        Precision = 5
        Size = 2
        Value = Null
      end
      item
        Name = 'invoice'
        DataType = ftString
        Size = 25
        Value = 'начальное'
      end
      item
        Name = 'unused'
        DataType = ftInteger
      end>
    SQL.Strings = (
      'INSERT INTO DararedZeroExclude(filial, invoice)'
      'VALUES (:filial, :invoice)'
      '')
  end
  object SelectZeroExcludeQ: TADOQuery
    Connection = ObjMDBConnection
    CursorType = ctStatic
    SQL.Strings = (
      'SELECT *'
      'FROM DararedZeroExclude'
      'ORDER BY filial, invoice')
    object SelectZeroExcludeQidRecord: TAutoIncField
      FieldName = 'idRecord'
      ReadOnly = True
    end
    object SelectZeroExcludeQfilial: TSmallintField
      FieldName = 'filial'
    end
    object SelectZeroExcludeQinvoice: TStringField
      DisplayLabel = 'ЭСЧФ|Номер'
      FieldName = 'invoice'
      Size = 25
    end
  end
end
)").toUtf8();
    RegisterClasses<TDataModule>();
    auto* dm = Create<TDataModule>(&owner);
    // Reads the form text into dm. The components are then looked up by the names the form gives
    // them.
    ReadComponentRes(form, dm, QStringLiteral("CompDM"));
    auto* c = dynamic_cast<TADOConnection*>(dm->FindComponent(QStringLiteral("ObjMDBConnection")));
    auto* ins = dynamic_cast<TADOQuery*>(dm->FindComponent(QStringLiteral("InsertZeroExcludeQ")));
    auto* sel = dynamic_cast<TADOQuery*>(dm->FindComponent(QStringLiteral("SelectZeroExcludeQ")));
    ASSERT_TRUE(c && ins && sel);
    EXPECT_FALSE(c->LoginPrompt());
    EXPECT_EQ(c->Mode(), cmReadWrite);
    EXPECT_EQ(c->CommandTimeout(), 60);
    EXPECT_EQ(ins->Connection(), c);
    EXPECT_EQ(ins->CommandTimeout(), 45);
    // The empty string after the VALUES line is kept as a third line of its own.
    EXPECT_EQ(ins->SQL()->Count(), 3);
    EXPECT_EQ(ins->SQL()->Strings(2), QString());
    // The parameters come from the form's list, not from the names in the SQL text.
    ASSERT_EQ(ins->Parameters()->Count(), 3);   // a declared parameter the text does not use stays
    TParameter* filial = ins->Parameters()->ParamByName("filial");
    EXPECT_EQ(filial->DataType(), ftSmallint);
    EXPECT_EQ(filial->Attributes(), TParameterAttributes{paSigned});
    // Value = Null in the form reads back as a null value.
    EXPECT_TRUE(filial->Value().IsNull());
    EXPECT_EQ(ins->Parameters()->ParamByName("invoice")->Value().AsString(), QStringLiteral("начальное"));
    EXPECT_EQ(sel->CursorType(), ctStatic);
    EXPECT_EQ(sel->FieldCount(), 3);

    // The form's connection gets the test connection's string before any of its statements runs.
    c->SetConnectionString(conn->ConnectionString());
    filial->SetValue(7);
    ins->Parameters()->ParamByName("invoice")->SetValue(QStringLiteral("200-2024-0000000002"));
    EXPECT_EQ(ins->ExecSQL(), 1);
    sel->Open();
    // The fields come from the form, so none were made by default on open.
    EXPECT_FALSE(sel->DefaultFields());
    EXPECT_EQ(sel->FieldByName("invoice")->DisplayLabel(), QStringLiteral("ЭСЧФ|Номер"));
    // Sorted by filial: the form's row with filial 3, then the one inserted with 7.
    EXPECT_EQ(Rows(sel), (QStringList{"1|3|100-2024-0000000001", "2|7|200-2024-0000000002"}));
    sel->Close();
    EXPECT_EQ(sel->FieldCount(), 3);   // persistent fields stay
    // written back out, the queries keep what the form said
    const QString text = ComponentToText(dm);
    EXPECT_TRUE(text.contains(QLatin1String("CursorType = ctStatic")));
    EXPECT_TRUE(text.contains(QLatin1String("Name = 'unused'")));
}

TEST_F(QueryTest, TwoThreadsShareOneConnectionUnderItsLock)
{
    // A # table belongs to the connection's session, so both threads must reach it through conn.
    conn->Execute(QStringLiteral("CREATE TABLE #shared(who int, n int)"));
    constexpr int kRows = 300;
    // the components are made on this thread, as the data module makes them; only their use is shared
    TADOQuery* ins[2];
    TADOQuery* sel[2];
    for (int k = 0; k < 2; ++k) {
        ins[k] = Q(QStringLiteral("Ins%1").arg(k), {"INSERT INTO #shared(who, n) VALUES (:who, :n)"});
        sel[k] = Q(QStringLiteral("Sel%1").arg(k), {"SELECT COUNT(*) AS c FROM #shared WHERE who = :who"});
        // Set once here, because the threads only read through sel.
        sel[k]->Parameters()->ParamByName("who")->SetValue(k + 1);
    }
    // Each thread uses only its own pair ins[k] and sel[k], so no parameter is set from two
    // threads; only the connection is shared.
    auto work = [&](int k) {
        for (int i = 0; i < kRows; ++i) {
            ins[k]->Parameters()->ParamByName("who")->SetValue(k + 1);
            ins[k]->Parameters()->ParamByName("n")->SetValue(i);
            ins[k]->ExecSQL();
            // Every 50 rows (i = 49, 99, …) the thread's own count must be exactly i + 1, whatever
            // the other thread has inserted.
            if (i % 50 == 49) {
                sel[k]->Open();
                EXPECT_EQ(sel[k]->FieldByName("c")->AsInteger(), i + 1);
                sel[k]->Close();
            }
        }
    };
    // The job thread writes who = 1, and this thread writes who = 2 at the same time.
    std::thread job(work, 0);
    work(1);
    job.join();
    TADOQuery* total = Q("Total", {"SELECT who, COUNT(*) AS c, SUM(n) AS s FROM #shared GROUP BY who ORDER BY who"});
    total->Open();
    // Each thread inserted n = 0..299, which is 300 rows summing to 299 × 300 / 2 = 44850.
    EXPECT_EQ(Rows(total), (QStringList{"1|300|44850", "2|300|44850"}));
}

}  // namespace
