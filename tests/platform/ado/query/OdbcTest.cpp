// The ODBC route of the query components. There is no SQL Server here, so the mechanics
// (markers, binding, fetching, types, NULL, errors, time-out, writing back) run against the
// SQLite ODBC driver with plain SQL; the tests skip when that driver is not installed.
#include "QueryFixture.h"

#include "platform/rtl/Guards.h"

#include <QFileInfo>
#include <sql.h>
#include <sqlext.h>

namespace {

// Looks only at these two fixed library paths. A driver installed anywhere else counts as absent,
// and SetUp then skips every test in the file.
bool SqliteOdbcInstalled()
{
    for (const char* lib : {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so"})
        if (QFileInfo::exists(QString::fromLatin1(lib)))
            return true;
    return false;
}

// Each test gets a fresh temporary directory for the SQLite file, an owner that holds every
// component the test creates, and an open ODBC connection with the inv table already made.
class OdbcTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Members are destroyed in reverse order of declaration, so the owner and its components go
    // before the temporary directory is removed.
    std::unique_ptr<TComponent> ownerHolder = CreateUnique<TComponent>(nullptr);
    TComponent& owner = *ownerHolder;
    TADOConnection* conn = nullptr;

    // The skip comes before any component is created, so a skipped test leaves conn null and
    // creates nothing.
    void SetUp() override
    {
        if (!SqliteOdbcInstalled())
            GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        conn = Create<TADOConnection>(&owner);
        conn->SetName(QStringLiteral("OdbcConnection"));
        // The Initial Catalog value is the database file's path inside the temporary directory.
        // The assertion below checks that this connection string puts the connection on the ODBC
        // route.
        conn->SetConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Driver={SQLite3};Data Source=localhost;Initial Catalog=%1/odbc.db")
                                      .arg(dir.path()));
        conn->Open();
        ASSERT_EQ(conn->ProviderName(), QStringLiteral("ODBC"));
        // Because id is AUTOINCREMENT on a new table, rows get ids 1, 2, … in insert order, which
        // the ORDER BY id reads rely on. The UNIQUE on num lets the error test provoke a driver
        // error.
        conn->Execute(QStringLiteral("CREATE TABLE inv(id integer PRIMARY KEY AUTOINCREMENT, num varchar(25) UNIQUE, "
                                     "status smallint, dt datetime, sum numeric(18, 3), rate double, note varchar(50))"));
    }
    // Each line of the list becomes one SQL line of a new query, owned by the fixture's owner and
    // bound to conn. The name chosen here is the one that error messages carry.
    TADOQuery* Q(const QString& name, const QStringList& lines)
    {
        auto* q = Create<TADOQuery>(&owner);
        q->SetName(name);
        q->SetConnection(conn);
        q->SQL()->AddStrings(lines);
        return q;
    }
};

TEST_F(OdbcTest, ParametersBindAndRowsComeBackTyped)
{
    // The marker after the "--" comment is not counted and the two empty lines stay in the text,
    // so exactly six parameters result.
    TADOQuery* ins = Q("InsQ", {"INSERT INTO inv(num, status, dt, sum, rate, note)",
                                "VALUES (:num, :status, :dt, :sum, :rate, :note)  -- a :comment is no marker",
                                "", ""});
    ASSERT_EQ(ins->Parameters()->Count(), 6);
    // Only sum and note get an explicit type before their values are set; the other parameters
    // take theirs from the values given.
    ins->Parameters()->ParamByName("sum")->SetDataType(ftBCD);
    ins->Parameters()->ParamByName("note")->SetDataType(ftString);
    // The second row holds NULL in four columns and empty text in note, so NULL and empty text can
    // be told apart when read back.
    struct Row { const char* num; Variant status, dt, sum, rate, note; };
    const Row rows[] = {
        {"A-1", Variant(5), Variant::FromDate(EncodeDate(2024, 3, 31) + 0.5), Variant(Currency::FromRaw(123450)), Variant(0.25),
         Variant(QStringLiteral("Счёт ':x'"))},
        {"A-2", Null(), Null(), Null(), Null(), Variant(QString())},
    };
    for (const Row& r : rows) {
        ins->Parameters()->ParamByName("num")->SetValue(QString::fromLatin1(r.num));
        ins->Parameters()->ParamByName("status")->SetValue(r.status);
        ins->Parameters()->ParamByName("dt")->SetValue(r.dt);
        ins->Parameters()->ParamByName("sum")->SetValue(r.sum);
        ins->Parameters()->ParamByName("rate")->SetValue(r.rate);
        ins->Parameters()->ParamByName("note")->SetValue(r.note);
        // ExecSQL returns the number of rows affected, one per insert here.
        EXPECT_EQ(ins->ExecSQL(), 1);
    }
    // Both runs keep the same text, so the statement is prepared once and reused for the second
    // row.
    EXPECT_EQ(ins->PrepareCount(), 1);

    TADOQuery* sel = Q("SelQ", {"SELECT id, num, status, dt, sum, rate, note, note IS NULL AS nullnote FROM inv ORDER BY id"});
    // The static cursor is what lets RecordCount report the full count right after Open.
    sel->SetCursorType(ctStatic);
    sel->Open();
    EXPECT_EQ(sel->RecordCount(), 2);
    EXPECT_EQ(sel->FieldByName("num")->DataType(), ftString);
    EXPECT_EQ(sel->FieldByName("status")->DataType(), ftSmallint);
    EXPECT_EQ(sel->FieldByName("dt")->DataType(), ftDateTime);
    EXPECT_EQ(sel->FieldByName("rate")->DataType(), ftFloat);
    // The id is 1 because the table was created in SetUp and starts its AUTOINCREMENT there.
    EXPECT_EQ(sel->FieldByName("id")->AsInteger(), 1);
    EXPECT_EQ(sel->FieldByName("status")->AsInteger(), 5);
    EXPECT_EQ(sel->FieldByName("dt")->AsDateTime(), EncodeDate(2024, 3, 31) + 0.5);
    EXPECT_EQ(sel->FieldByName("sum")->AsCurrency(), Currency::FromRaw(123450));
    EXPECT_EQ(sel->FieldByName("rate")->AsFloat(), 0.25);
    EXPECT_EQ(sel->FieldByName("note")->AsString(), QStringLiteral("Счёт ':x'"));
    sel->Next();
    for (const char* f : {"status", "dt", "sum", "rate"})
        EXPECT_TRUE(sel->FieldByName(f)->IsNull()) << f;
    EXPECT_FALSE(sel->FieldByName("note")->IsNull());   // empty text is not NULL
    // nullnote is computed by SQLite itself, so a 0 shows the driver stored empty text, not NULL.
    EXPECT_EQ(sel->FieldByName("nullnote")->AsInteger(), 0);
    // Typed reads of a NULL field give zero values rather than raising, as the integer and date
    // reads here show.
    EXPECT_EQ(sel->FieldByName("status")->AsInteger(), 0);
    EXPECT_EQ(sel->FieldByName("dt")->AsDateTime(), 0.0);
}

TEST_F(OdbcTest, ErrorsCarryTheDriversMessage)
{
    // Returns the message of an Exception thrown by f, or a fixed text when nothing is thrown.
    // Other exception types are not caught and fail the test.
    auto message = [](const std::function<void()>& f) -> QString {
        try {
            f();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(no error)");
    };
    TADOQuery* bad = Q("BadQ", {"SELECT * FROM nosuchtable"});
    // The streamed message runs Open a second time only when the expectation fails, so the
    // driver's text appears in the failure output.
    EXPECT_TRUE(message([&] { bad->Open(); }).contains(QLatin1String("nosuchtable"))) << message([&] { bad->Open(); }).toStdString();
    TADOQuery* ins = Q("InsQ", {"INSERT INTO inv(num) VALUES (:num)"});
    ins->Parameters()->ParamByName("num")->SetValue(QStringLiteral("X"));
    // The first insert of "X" succeeds. Repeating it breaks the UNIQUE constraint on num, and the
    // driver's own wording has to reach the exception.
    ins->ExecSQL();
    EXPECT_TRUE(message([&] { ins->ExecSQL(); }).contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive));
    TADOQuery* count = Q("CountQ", {"SELECT COUNT(*) AS n FROM inv"});
    count->Open();
    // A count of 1 shows the failed duplicate insert left no row behind.
    EXPECT_EQ(count->FieldByName("n")->AsInteger(), 1);
}

TEST_F(OdbcTest, ASingleTableResultIsWrittenBackThroughTheDriver)
{
    // SQLite has no identity function the way the server has, so the table here keys by text
    conn->Execute(QStringLiteral("CREATE TABLE doc(num varchar(25) PRIMARY KEY, status smallint)"));
    conn->Execute(QStringLiteral("INSERT INTO doc(num, status) VALUES ('N-1', 1)"));
    // A select from a single table lets the query work out which table to write to, as
    // UpdateTableName then confirms.
    TADOQuery* q = Q("EditQ", {"SELECT num, status FROM doc"});
    q->SetCursorType(ctStatic);
    q->Open();
    EXPECT_EQ(q->UpdateTableName(), QStringLiteral("doc"));
    q->Edit();
    q->FieldByName("status")->SetAsInteger(7);
    q->Post();
    // The appended row sets only num, so its status stays NULL in the table.
    q->Append();
    q->FieldByName("num")->SetAsString(QStringLiteral("N-2"));
    q->Post();
    // The check below expects only N-2 to remain, so First lands on N-1, and Delete removes that
    // row together with its edited status.
    q->First();
    q->Delete();
    // A separate query reads what the driver holds rather than the edited query's own rows.
    TADOQuery* check = Q("CheckQ", {"SELECT num, status FROM doc"});
    check->Open();
    EXPECT_EQ(check->RecordCount(), 1);
    EXPECT_EQ(check->FieldByName("num")->AsString(), QStringLiteral("N-2"));
    EXPECT_TRUE(check->FieldByName("status")->IsNull());
}

// Rows copied between an ODBC connection and the embedded engine, either way: both roads of
// CopyRows write the same rows (text never goes as bytes to or from the driver).
TEST_F(OdbcTest, CopiedRowsAreTheSameOnBothRoadsAcrossEngines)
{
    // A second connection on the embedded engine, made from the fixture's ConnStr inside the same
    // temporary directory.
    auto* local = Create<TADOConnection>(&owner);
    local->SetLoginPrompt(false);
    local->SetConnectionString(ConnStr(dir.path(), QStringLiteral("maindatabase"), true));
    local->Open();
    conn->Execute(QStringLiteral("INSERT INTO inv(num, status, note) VALUES ('A-1', 5, 'Альфа')"));
    conn->Execute(QStringLiteral("INSERT INTO inv(num, status, note) VALUES ('A-2', NULL, NULL)"));
    local->Execute(QStringLiteral("CREATE TABLE src(num varchar(25), status smallint, note varchar(50))\n"
                                  "INSERT INTO src VALUES ('B-1', 7, 'Бета')\nINSERT INTO src VALUES ('B-2', NULL, '')"));
    // Each way names the source connection, the destination connection, the source select, a
    // statement that resets the destination before each road, and the select that reads the result
    // back.
    struct Way { TADOConnection* from; TADOConnection* to; const char* select; const char* create; const char* read; };
    // The first way writes into a temporary #dst on the embedded side, dropping it first if
    // present. The second way clears inv on the ODBC side.
    const Way ways[] = {
        {conn, local, "SELECT num, status, note FROM inv ORDER BY id",
         "IF OBJECT_ID('tempdb..#dst') IS NOT NULL DROP TABLE #dst\nCREATE TABLE #dst(num varchar(25), status smallint, note varchar(50))",
         "SELECT num, status, note FROM #dst"},
        {local, conn, "SELECT num, status, note FROM src ORDER BY num", "DELETE FROM inv", "SELECT num, status, note FROM inv ORDER BY id"},
    };
    // Counts the source queries so each query created in the loops gets a distinct name.
    int made = 0;
    for (const Way& w : ways) {
        SCOPED_TRACE(w.select);
        QStringList written[2];
        for (int road = 0; road < 2; ++road) {
            // Road 0 copies without opening the source and road 1 with it opened. Finally puts the
            // default (true) back when the road's scope ends.
            TCustomADODataSet::SetCopyWithoutOpen(road == 0);
            auto restore = Finally([] { TCustomADODataSet::SetCopyWithoutOpen(true); });
            // The destination is reset before each road so that both roads write into the same
            // empty starting state.
            w.to->Execute(QString::fromLatin1(w.create));
            TADOQuery* src = Q(QStringLiteral("Src%1").arg(++made), {QString::fromLatin1(w.select)});
            src->SetConnection(w.from);
            // Persistent fields fix the source's field types: num and note as text fields, status
            // as a smallint field.
            for (const char* name : {"num", "note"}) {
                auto* f = Create<TStringField>(&owner);
                f->SetFieldName(QString::fromLatin1(name));
                f->SetDataSet(src);
            }
            auto* status = Create<TSmallintField>(&owner);
            status->SetFieldName(QStringLiteral("status"));
            status->SetDataSet(src);
            TADOQuery* ins = Q(QStringLiteral("Ins%1").arg(made), {w.to == conn ? "INSERT INTO inv(num, status, note) VALUES (:num, :status, :note)"
                                                                             : "INSERT INTO #dst(num, status, note) VALUES (:num, :status, :note)"});
            ins->SetConnection(w.to);
            // Types and sizes match the destination columns, so parameters do not depend on the
            // first value copied.
            ins->Parameters()->ParamByName("num")->SetDataType(ftString);
            ins->Parameters()->ParamByName("num")->SetSize(25);
            ins->Parameters()->ParamByName("status")->SetDataType(ftSmallint);
            ins->Parameters()->ParamByName("note")->SetDataType(ftString);
            ins->Parameters()->ParamByName("note")->SetSize(50);
            // Each triple maps a source field to a parameter with a read mode. The expected result
            // is true on road 0 and false on road 1, which is what the test asserts CopyRows
            // returns.
            EXPECT_EQ(src->CopyRows(ins, {{"num", "num", TCopyRead::Value}, {"status", "status", TCopyRead::AsSmallint},
                                          {"note", "note", TCopyRead::AsString}}),
                      road == 0);
            TADOQuery* read = Q(QStringLiteral("Read%1").arg(made), {QString::fromLatin1(w.read)});
            read->SetConnection(w.to);
            read->Open();
            // Each destination row becomes one string of its cells joined by "|", with NULL
            // written out as the word.
            for (read->First(); !read->Eof(); read->Next()) {
                QStringList cells;
                for (int i = 0; i < read->FieldCount(); ++i)
                    cells << (read->Fields()->Fields(i)->IsNull() ? QStringLiteral("NULL") : read->Fields()->Fields(i)->AsString());
                written[road] << cells.join(u'|');
            }
            read->Close();
        }
        ASSERT_EQ(written[0].size(), 2);
        EXPECT_EQ(written[0], written[1]);
        // For example, A-2 has NULL status and note; read AsSmallint and AsString they are written
        // as 0 and empty, giving "A-2|0|". B-2 with NULL status and empty note gives "B-2|0|" the
        // same way.
        EXPECT_EQ(written[0][1].section(u'|', 1), QStringLiteral("0|"));   // NULL read as a number and as text
    }
}

}  // namespace
