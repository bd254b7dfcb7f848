// Connection strings, the choice of provider and a clean failure without a server.
#include "SqlFixture.h"

#include "platform/rtl/Guards.h"
#include "support/AsOtherUser.h"
#include "support/FileSizeLimit.h"
#include "support/JournalWithoutIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <sqlite3.h>
#include <malloc.h>
#include "support/Sanitizers.h"
#if defined(DOV_ADDRESS_SANITIZER)
#include <sanitizer/allocator_interface.h>
#endif

namespace {

TEST(SqlConnection, ParsesTheDataModulesConnectionStrings)
{
    auto i = TSqlConnectionInfo::Parse(QStringLiteral(
        "Provider=SQLOLEDB.1;Password=morvelink;Persist Security Info=True;User ID=transport;Initial Catalog=maindatabase;Data Source=srv01"));
    EXPECT_EQ(i.Provider, QStringLiteral("SQLOLEDB.1"));
    EXPECT_EQ(i.Password, QStringLiteral("morvelink"));
    EXPECT_EQ(i.UserId, QStringLiteral("transport"));
    EXPECT_EQ(i.Catalog, QStringLiteral("maindatabase"));
    EXPECT_EQ(i.DataSource, QStringLiteral("srv01"));
    EXPECT_EQ(i.Port, 1433);
    EXPECT_EQ(i.Values.value(QStringLiteral("persist security info")), QStringLiteral("True"));
    EXPECT_FALSE(i.IsFolder());
    EXPECT_EQ(i.OdbcConnectionString(), QStringLiteral(
        "DRIVER={FreeTDS};SERVER=srv01;PORT=1433;DATABASE=maindatabase;UID=transport;PWD=morvelink;TDS_Version=7.4;ClientCharset=UTF-8;"));

    // keys without case, quoted values, a port after a comma, a named instance, an empty data source
    auto j = TSqlConnectionInfo::Parse(QStringLiteral("data source=10.0.0.5,1500; PASSWORD=\"a;b\" ;initial catalog=MainDataBase"));
    EXPECT_EQ(j.DataSource, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(j.Port, 1500);
    EXPECT_EQ(j.Password, QStringLiteral("a;b"));
    EXPECT_TRUE(j.OdbcConnectionString().contains(QLatin1String("PORT=1500;")));
    EXPECT_TRUE(j.OdbcConnectionString().contains(QLatin1String("PWD={a;b};")));
    auto k = TSqlConnectionInfo::Parse(QStringLiteral("Data Source=HOST\\SQLEXPRESS;Initial Catalog=x"));
    EXPECT_FALSE(k.IsFolder());
    EXPECT_FALSE(k.OdbcConnectionString().contains(QLatin1String("PORT=")));
    EXPECT_THROW(TSqlSession::Connect(QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=x;Data Source=")), ESqlError);
}

// A folder of any name a file system allows goes into the connection string quoted as its
// syntax asks and comes back whole: the catalogs in it open, the sibling ones by three-part names.
TEST(SqlConnection, AFolderOfAnyLegalNameOpensThroughItsQuotedValue)
{
    QTemporaryDir dir;
    const QString names[] = {
        QStringLiteral("Сверка; копия=2"), QStringLiteral(" blank first"), QStringLiteral("blank last "), QStringLiteral("it's"),
        QStringLiteral("say \"hi\""), QStringLiteral("both \" and '"), QStringLiteral("'single'"), QStringLiteral("\"double"),
        QStringLiteral("a=b;c"), QStringLiteral("{brace} 100% #1?"), QStringLiteral("tab\t"), QStringLiteral("plain"),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString folder = dir.filePath(name);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString value = TSqlConnectionInfo::QuoteValue(folder);
        const QString cs = QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=maindatabase;Data Source=") + value + QStringLiteral(";Mode=Read");
        const TSqlConnectionInfo info = TSqlConnectionInfo::Parse(cs);
        EXPECT_EQ(info.DataSource, folder);
        EXPECT_EQ(info.Catalog, QStringLiteral("maindatabase"));
        EXPECT_TRUE(info.ReadOnly);
        EXPECT_EQ(info.Values.size(), 4);
        EXPECT_EQ(TSqlConnectionInfo::Parse(QStringLiteral("Data Source=") + value).DataSource, folder);   // last in the string
        if (name == QLatin1String("plain")) {
            EXPECT_EQ(value, folder);
        }

        TSqlSession::Connect(TSqlConnectionInfo::QuoteValue(folder).prepend(QStringLiteral("Initial Catalog=branch;Create Catalog=True;Data Source=")))
            ->Execute(QStringLiteral("CREATE TABLE b(v varchar(10)); INSERT INTO b VALUES ('branch')"));
        auto s = TSqlSession::Connect(QStringLiteral("Initial Catalog=maindatabase;Create Catalog=True;Data Source=") + value);
        s->Execute(QStringLiteral("CREATE TABLE t(v varchar(10)); INSERT INTO t VALUES ('main')"));
        EXPECT_EQ(Query(*s, QStringLiteral("SELECT t.v, b.v FROM t, branch.dbo.b b")), QStringList{"main|branch"});
    }
}

TEST(SqlConnection, AFolderSelectsTheEmbeddedEngine)
{
    QTemporaryDir dir;
    struct Case { QString source; bool folder; };
    const Case cases[] = {
        {dir.path(), true}, {QStringLiteral("./data"), true}, {QStringLiteral("../demo/db"), true}, {QStringLiteral("/no/such/folder"), true},
        {QStringLiteral("srv01"), false}, {QStringLiteral("192.168.0.10"), false}, {QStringLiteral("srv01\\INST"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        TSqlConnectionInfo i;
        i.DataSource = c.source;
        EXPECT_EQ(i.IsFolder(), c.folder);
    }
    auto s = TSqlSession::Connect(ConnStr(dir.path(), QStringLiteral("MainDataBase"), true));
    EXPECT_EQ(s->ProviderName(), QStringLiteral("SQLite"));
    s.reset();
    // catalog files are found without case; a missing catalog or folder is an error
    EXPECT_NO_THROW(TSqlSession::Connect(ConnStr(dir.path(), QStringLiteral("maindatabase"))));
    EXPECT_THROW(TSqlSession::Connect(ConnStr(dir.path(), QStringLiteral("other"))), ESqlError);
    EXPECT_THROW(TSqlSession::Connect(ConnStr(dir.path() + QStringLiteral("/missing"), QStringLiteral("x"))), ESqlError);
}

TEST(SqlConnection, SiblingCatalogsByThreePartNames)
{
    QTemporaryDir dir;
    TSqlSession::Connect(ConnStr(dir.path(), QStringLiteral("Buh"), true))->Execute(QStringLiteral(
        "CREATE TABLE tbSpravka(NSF varchar(30), Summ decimal(18, 3))\nINSERT INTO tbSpravka VALUES ('x', 1.5)"));
    auto s = TSqlSession::Connect(ConnStr(dir.path(), QStringLiteral("MainDataBase"), true));
    s->Execute(QStringLiteral("CREATE TABLE dbo.tbPredpr(idPredpr int)"));
    s->Execute(QStringLiteral("INSERT INTO MainDataBase.dbo.tbPredpr VALUES (1)"));
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT spr.NSF, spr.Summ, p.idPredpr FROM buh.dbo.tbSpravka spr, maindatabase.dbo.tbPredpr p")),
              QStringList{"x|1.500|1"});
}

// Other files of the folder (notes, a damaged copy of a catalog) are never opened: a session
// reads its own catalog and the sibling ones its statements name, each when first named, also
// inside a transaction. A named file that is no catalog is said to be damaged, by its path.
TEST(SqlConnection, OnlyTheCatalogsStatementsNameAreOpened)
{
    QTemporaryDir dir;
    const auto path = [&](const char* name) { return QFileInfo(dir.filePath(QString::fromUtf8(name))).absoluteFilePath(); };
    {
        auto m = TSqlSession::Connect(ConnStr(dir.path(), QStringLiteral("MainDataBase"), true));
        m->Execute(QStringLiteral("CREATE TABLE a (id int)\nINSERT INTO a VALUES (1)"));
        TSqlSession::Connect(ConnStr(dir.path(), QStringLiteral("buh"), true))->Execute(QStringLiteral("CREATE TABLE s (id int)\nINSERT INTO s VALUES (7)"));
        TSqlSession::Connect(ConnStr(dir.path(), QStringLiteral("arch"), true))->Execute(QStringLiteral("CREATE TABLE t (id int)"));
    }
    {
        QFile notes(path("notes.sqlite"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("Не забыть: сверка за февраль.\n");
    }
    ASSERT_TRUE(QFile::copy(path("MainDataBase.sqlite"), path("maindatabase_copy.sqlite")));
    {
        QFile copy(path("maindatabase_copy.sqlite"));
        ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
        copy.seek(100);
        copy.write(QByteArray(4096 - 100, char(0x5A)));
    }
    const TSqlConnectionInfo info = TSqlConnectionInfo::Parse(ConnStr(dir.path(), QStringLiteral("MainDataBase")));
    EXPECT_EQ(DamagedCatalogFiles(info), QStringList());
    auto c = TSqlSession::Connect(info);
    EXPECT_EQ(Query(*c, QStringLiteral("SELECT a.id, s.id FROM a, BUH.dbo.s s")), QStringList{"1|7"});
    c->BeginTrans();
    c->Execute(QStringLiteral("INSERT INTO arch.dbo.t SELECT id FROM buh.dbo.s"));
    c->CommitTrans();
    EXPECT_EQ(Query(*c, QStringLiteral("SELECT id FROM arch.dbo.t")), QStringList{"7"});

    for (const char* file : {"notes", "maindatabase_copy"}) {
        SCOPED_TRACE(file);
        try {
            c->Open(QStringLiteral("SELECT COUNT(*) FROM %1.dbo.a").arg(QString::fromUtf8(file)))->FetchAll();
            ADD_FAILURE() << "read";
        } catch (const ESqlError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Файл базы данных \"%1\" повреждён.").arg(path(file) + QStringLiteral(".sqlite")));
        }
    }
    // the session goes on with the catalogs it has
    EXPECT_EQ(Query(*c, QStringLiteral("SELECT COUNT(*) FROM buh.dbo.s")), QStringList{"1"});
}

TEST(SqlConnection, AnUnreachableServerFailsWithAClearMessage)
{
    auto start = std::chrono::steady_clock::now();
    try {
        TSqlSession::Connect(QStringLiteral("Provider=SQLOLEDB.1;Password=p;User ID=u;Initial Catalog=maindatabase;Data Source=127.0.0.1,1"));
        FAIL() << "connected";
    } catch (const ESqlError& e) {
        EXPECT_TRUE(e.Message().startsWith(QLatin1String("Cannot connect to SQL Server '127.0.0.1': "))) << e.Message().toStdString();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

} // namespace

QString OdbcParameterMarkers(const QString& sql, QStringList& names);

TEST(SqlConnection, NamedParametersBecomeOdbcMarkers)
{
    QStringList names;
    QString sql = OdbcParameterMarkers(QStringLiteral(
        "SELECT ':not', [a:b], x FROM t -- :comment\nWHERE a=:numdoc AND b = ? AND c=:FirstDate /* :x */ AND d::int"), names);
    EXPECT_EQ(sql, QStringLiteral("SELECT ':not', [a:b], x FROM t -- :comment\nWHERE a=? AND b = ? AND c=? /* :x */ AND d::int"));
    EXPECT_EQ(names, (QStringList{"numdoc", "", "FirstDate"}));
}

#include "platform/ado/SqlFieldTypes.h"

TEST(SqlConnection, ColumnsMapToTheServersFieldTypes)
{
    QTemporaryDir dir;
    auto s = TSqlSession::Connect(ConnStr(dir.path(), QStringLiteral("m"), true));
    s->Execute(QStringLiteral("CREATE TABLE t(id int IDENTITY(1,1), b bit, st tinyint, f smallint, n int, g bigint, d decimal(18, 3),"
                              " w decimal(38, 10), c money, x float, s varchar(25), u nvarchar(10), dt datetime, sd smalldatetime)"));
    auto r = s->Open(QStringLiteral("SELECT *, s + 'x' AS s2, ISNULL(d, 0) AS d2, CAST(n AS varchar(max)) AS m FROM t"));
    std::vector<TFieldType> types;
    for (const TSqlColumn& c : r->Columns()) types.push_back(SqlFieldType(c));
    EXPECT_EQ(types, (std::vector<TFieldType>{ftAutoInc, ftBoolean, ftWord, ftSmallint, ftInteger, ftLargeint, ftBCD, ftFMTBcd, ftCurrency,
                                              ftFloat, ftString, ftWideString, ftDateTime, ftDateTime, ftString, ftBCD, ftMemo}));
    EXPECT_EQ(r->Columns()[14].Size, 26);
}

namespace {

// The journal mode a catalog file records in its header (bytes 18 and 19: 2 for WAL).
int HeaderJournal(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return uchar(f.read(20).at(18));
}

}  // namespace

// A connection asked to read leaves the catalogs as they are, reads while another session
// writes, and still has temporary tables of its own.
TEST(SqlConnection, AReadOnlyConnectionReadsTheCatalogsAsTheyAre)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("MainDataBase.sqlite"));
    {
        auto w = TSqlSession::Connect(ConnStr(dir.path(), QStringLiteral("MainDataBase"), true));
        w->Execute(QStringLiteral("CREATE TABLE t (id int, name varchar(10))"));
        w->Execute(QStringLiteral("INSERT INTO t VALUES (1, 'a')"));
    }
    ASSERT_EQ(HeaderJournal(file), 2);   // the writer's catalog is in WAL
    {
        auto writer = TSqlSession::Connect(ConnStr(dir.path(), QStringLiteral("MainDataBase")));
        writer->BeginTrans();
        writer->Execute(QStringLiteral("INSERT INTO t VALUES (2, 'b')"));
        auto r = TSqlSession::Connect(ConnStr(dir.path(), QStringLiteral("maindatabase")) + QStringLiteral(";Mode=Read"));
        EXPECT_EQ(r->Open(QStringLiteral("SELECT COUNT(*) FROM t"))->FetchAll().at(0).at(0).AsInt64(), 1);
        r->Execute(QStringLiteral("CREATE TABLE #tmp (id int)"));
        r->Execute(QStringLiteral("INSERT INTO #tmp SELECT id FROM t"));
        EXPECT_EQ(r->Open(QStringLiteral("SELECT COUNT(*) FROM #tmp"))->FetchAll().at(0).at(0).AsInt64(), 1);
        try {
            r->Execute(QStringLiteral("INSERT INTO t VALUES (3, 'c')"));
            ADD_FAILURE() << "wrote";
        } catch (const ESqlError& e) {
            // said in the user's words, naming the file
            EXPECT_EQ(e.Message(), QStringLiteral("Файл базы данных \"%1\" доступен только для чтения: записать в него нельзя.")
                                       .arg(QFileInfo(file).absoluteFilePath()));
        }
        writer->CommitTrans();
        EXPECT_EQ(r->Open(QStringLiteral("SELECT COUNT(*) FROM t"))->FetchAll().at(0).at(0).AsInt64(), 2);
    }
    // a catalog kept with a rollback journal is not switched to WAL by reading it
    QTemporaryDir other;
    const QString buh = other.filePath(QStringLiteral("buh.sqlite"));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(buh).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE s (id int); INSERT INTO s VALUES (7)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_EQ(HeaderJournal(buh), 1);
    {
        auto r = TSqlSession::Connect(ConnStr(other.path(), QStringLiteral("buh")) + QStringLiteral(";Mode=Read"));
        EXPECT_EQ(r->Open(QStringLiteral("SELECT id FROM s"))->FetchAll().at(0).at(0).AsInt64(), 7);
    }
    EXPECT_EQ(HeaderJournal(buh), 1);
    EXPECT_EQ(QDir(other.path()).entryList(QDir::Files), QStringList{QStringLiteral("buh.sqlite")});
    // a catalog that is not there is not made
    EXPECT_THROW(TSqlSession::Connect(ConnStr(other.path(), QStringLiteral("none"), true) + QStringLiteral(";Mode=Read")), ESqlError);
}

// A failure of a catalog's file is said in the user's words and names the file; the engine's
// number stays for the callers that tell failures apart.
TEST(SqlConnection, AFailingCatalogFileIsNamedAndSaidInTheUsersWords)
{
    QTemporaryDir dir;
    const QString file = QFileInfo(dir.filePath(QStringLiteral("MainDataBase.sqlite"))).absoluteFilePath();
    const QString buh = QFileInfo(dir.filePath(QStringLiteral("buh.sqlite"))).absoluteFilePath();
    {
        auto w = TSqlSession::Connect(ConnStr(dir.path(), QStringLiteral("MainDataBase"), true));
        w->Execute(QStringLiteral("CREATE TABLE a (id int, name varchar(100))"));
        w->Execute(QStringLiteral("CREATE TABLE b (id int, name varchar(100))"));
        w->Execute(QStringLiteral("INSERT INTO a VALUES (1, 'a')"));
        w->Execute(QStringLiteral("INSERT INTO b VALUES (1, 'b')"));
        auto s = TSqlSession::Connect(ConnStr(dir.path(), QStringLiteral("buh"), true));
        s->Execute(QStringLiteral("CREATE TABLE s (id int)"));
    }
    const auto failure = [](const std::function<void()>& Work) -> std::pair<QString, int> {
        try {
            Work();
        } catch (const ESqlError& e) {
            return {e.Message(), e.NativeError & 0xFF};
        }
        return {QStringLiteral("no error"), 0};
    };

    // the disk fills up under a write
    {
        auto c = TSqlSession::Connect(ConnStr(dir.path(), QStringLiteral("MainDataBase")));
        TFileSizeLimit full(QFileInfo(file).size() + 4096);
        const auto [text, code] = failure([&] {
            for (int i = 0; i < 2000; ++i)
                c->Execute(QStringLiteral("INSERT INTO a VALUES (%1, REPLICATE('x', 100))").arg(i));
        });
        if (code == SQLITE_FULL)
            EXPECT_EQ(text, QStringLiteral("Не хватает места на диске для файла базы данных \"%1\".").arg(file));
        else
            EXPECT_EQ(text, QStringLiteral("Ошибка чтения или записи файла базы данных \"%1\".").arg(file)) << code;
    }

    // the disk is full when the catalog is opened: the journal's index beside it cannot be made
    {
        ASSERT_FALSE(QFileInfo::exists(file + QStringLiteral("-shm")));
        TFileSizeLimit full(1024);
        const auto [text, code] = failure([&] {
            TSqlSession::Connect(ConnStr(dir.path(), QStringLiteral("MainDataBase")))->Open(QStringLiteral("SELECT COUNT(*) FROM a"))->FetchAll();
        });
        EXPECT_EQ(text, QStringLiteral("Не хватает места на диске для файла базы данных \"%1\".").arg(file)) << code;
    }

    // a page of the sibling catalog damaged: the sibling is named, not the session's own
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(buh).constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QFile f(buh);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GE(f.size(), 8192);
        f.seek(4096);   // the table's page, after the schema's
        f.write(QByteArray(4096, char(0x5A)));
    }
    auto c = TSqlSession::Connect(ConnStr(dir.path(), QStringLiteral("MainDataBase")));
    EXPECT_EQ(c->Open(QStringLiteral("SELECT COUNT(*) FROM b"))->FetchAll().at(0).at(0).AsInt64(), 1);
    const auto [text, code] = failure([&] { c->Open(QStringLiteral("SELECT COUNT(*) FROM buh.dbo.s"))->FetchAll(); });
    EXPECT_EQ(text, QStringLiteral("Файл базы данных \"%1\" повреждён.").arg(buh));
    EXPECT_EQ(code, SQLITE_CORRUPT);
    // the quick check reads the connection's own catalog alone
    EXPECT_EQ(DamagedCatalogFiles(TSqlConnectionInfo::Parse(ConnStr(dir.path(), QStringLiteral("MainDataBase")))), QStringList());
    EXPECT_EQ(DamagedCatalogFiles(TSqlConnectionInfo::Parse(ConnStr(dir.path(), QStringLiteral("buh")))), QStringList{buh});
}

// A catalog copied with its journal but not the journal's index to a folder the user may only
// read: the index cannot be made there, so the catalog cannot be read, which is said of that
// file, the session's own or a sibling one named by a statement. The catalogs without a
// journal beside them are read as they are. Runs as a user who is not root.
TEST(SqlConnection, AJournalWithoutItsIndexInAReadOnlyFolderIsSaidOfItsFile)
{
    QTemporaryDir dir;
    if (!testsupport::InUnprivilegedRun()) {
        testsupport::RunAgainAsUnprivileged(dir.path());
        return;
    }
    const QString folder = QFileInfo(dir.path()).absoluteFilePath();
    for (const char* catalog : {"MainDataBase", "buh", "arch"})
        TSqlSession::Connect(ConnStr(folder, QString::fromUtf8(catalog), true))->Execute(QStringLiteral("CREATE TABLE t (id int)\nINSERT INTO t VALUES (1)"));
    const QString buh = QDir(folder).filePath(QStringLiteral("buh.sqlite")), arch = QDir(folder).filePath(QStringLiteral("arch.sqlite"));
    ASSERT_NO_FATAL_FAILURE(testsupport::LeaveJournalWithoutIndex(buh));
    ASSERT_NO_FATAL_FAILURE(testsupport::LeaveJournalWithoutIndex(arch));
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    auto writable = Finally([&] { QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); });
    const auto said = [&](const QString& file) {
        return QStringLiteral("Файл базы данных \"%1\" нельзя прочитать: для чтения его журнала \"%1-wal\" нужен файл \"%1-shm\", "
                              "а создать его нельзя, так как папка \"%2\" доступна только для чтения.")
            .arg(file, folder);
    };
    const auto failure = [](const std::function<void()>& Work) {
        try {
            Work();
        } catch (const ESqlError& e) {
            return e.Message();
        }
        return QStringLiteral("no error");
    };
    auto c = TSqlSession::Connect(ConnStr(folder, QStringLiteral("MainDataBase")));
    EXPECT_EQ(Query(*c, QStringLiteral("SELECT COUNT(*) FROM t")), QStringList{"1"});
    EXPECT_EQ(failure([&] { Query(*c, QStringLiteral("SELECT COUNT(*) FROM buh.dbo.t")); }), said(buh));
    EXPECT_EQ(failure([&] { Query(*TSqlSession::Connect(ConnStr(folder, QStringLiteral("arch"))), QStringLiteral("SELECT COUNT(*) FROM t")); }),
              said(arch));
}

namespace {

// Two connections on one catalog folder, as two instances of the program. A transaction that
// meets another connection's write waits for it to end and then goes through whole, whether
// it reads first or not; one that touches temporary tables alone does not wait at all.
class TwoWriters : public SqlFolder {
protected:
    void SetUp() override
    {
        Create(QStringLiteral("maindatabase"))->Execute(QStringLiteral("CREATE TABLE saved(n int, who varchar(10))"));
        a = Connect(QStringLiteral("maindatabase"));
        b = Connect(QStringLiteral("maindatabase"));
    }
    // Runs second on b in a thread while a holds a write in its transaction; a commits once b
    // has ended, or has been seen waiting for a second. Returns b's error, if any.
    QString WhileAWrites(const std::function<void()>& second, bool* waited = nullptr)
    {
        a->BeginTrans();
        a->Execute(QStringLiteral("INSERT INTO saved VALUES (1, 'a')"));
        std::atomic<bool> done{false};
        QString error;
        std::thread t([&] {
            try {
                second();
            } catch (const ESqlError& e) {
                error = e.Message();
            }
            done = true;
        });
        const auto start = std::chrono::steady_clock::now();
        while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) QThread::msleep(5);
        if (waited) *waited = !done;
        a->CommitTrans();
        t.join();
        return error;
    }
    std::unique_ptr<TSqlSession> a, b;
};

TEST_F(TwoWriters, ASecondTransactionWaitsForTheFirstAndGoesThroughWhole)
{
    struct Case {
        const char* what;
        std::function<QStringList()> run;   // what b read inside its transaction
    };
    const Case cases[] = {
        {"reads, then writes",
         [&] {
             b->BeginTrans();
             const QStringList seen = Query(*b, QStringLiteral("SELECT COUNT(*) FROM saved"));
             b->Execute(QStringLiteral("INSERT INTO saved VALUES (2, 'b')"));
             b->CommitTrans();
             return seen;
         }},
        {"writes at once",
         [&] {
             b->BeginTrans();
             b->Execute(QStringLiteral("DELETE FROM saved WHERE who = 'b'"));
             const QStringList seen = Query(*b, QStringLiteral("SELECT COUNT(*) FROM saved"));
             b->Execute(QStringLiteral("INSERT INTO saved VALUES (2, 'b')"));
             b->CommitTrans();
             return seen;
         }},
        {"a batch of its own",
         [&] {
             return Query(*b, QStringLiteral("BEGIN TRAN; DECLARE @n int; SELECT @n = COUNT(*) FROM saved; "
                                             "INSERT INTO saved VALUES (2, 'b'); COMMIT; SELECT @n"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a->Execute(QStringLiteral("DELETE FROM saved"));
        QStringList seen;
        bool waited = false;
        const QString error = WhileAWrites([&] { seen = c.run(); }, &waited);
        EXPECT_EQ(error, QString());
        EXPECT_TRUE(waited);
        EXPECT_EQ(seen, QStringList{"1"});   // it read after a's transaction ended
        EXPECT_FALSE(b->InTransaction());
        EXPECT_EQ(Query(*a, QStringLiteral("SELECT n, who FROM saved ORDER BY n")), (QStringList{"1|a", "2|b"}));
    }
}

TEST_F(TwoWriters, TemporaryTablesAloneDoNotWaitAndAWaitEndsWithItsCommandsTimeOut)
{
    bool waited = true;
    QString error = WhileAWrites(
        [&] {
            b->BeginTrans();
            b->Execute(QStringLiteral("CREATE TABLE #t(n int); INSERT INTO #t VALUES (5)"));
            b->CommitTrans();
        },
        &waited);
    EXPECT_EQ(error, QString());
    EXPECT_FALSE(waited);
    EXPECT_EQ(Query(*b, QStringLiteral("SELECT n FROM #t")), QStringList{"5"});

    // a command waits no longer than its time-out
    a->Execute(QStringLiteral("DELETE FROM saved"));
    a->BeginTrans();
    a->Execute(QStringLiteral("INSERT INTO saved VALUES (1, 'a')"));
    b->BeginTrans();
    try {
        b->Execute(QStringLiteral("INSERT INTO saved VALUES (2, 'b')"), {}, 1);
    } catch (const ESqlError& e) {
        error = e.Message();
    }
    EXPECT_TRUE(error.contains(QStringLiteral("занят другой программой"))) << error.toStdString();
    b->RollbackTrans();
    a->CommitTrans();
    EXPECT_EQ(Query(*b, QStringLiteral("SELECT n, who FROM saved")), QStringList{"1|a"});
}

// A statement that meets the other connection's write says so on its own thread, once as the
// wait begins and once it is over, whether the lock came or the wait was given up; one that
// does not wait says nothing.
TEST_F(TwoWriters, AWaitIsToldWhenItBeginsAndWhenItIsOver)
{
    std::vector<bool> told;
    const auto watched = [&](const std::function<void()>& Work) {
        return [&told, Work] {
            TLockWaitWatch watch([&told](bool Waiting) { told.push_back(Waiting); });
            Work();
        };
    };
    const auto insert = [&](int Timeout) {
        b->BeginTrans();
        b->Execute(QStringLiteral("INSERT INTO saved VALUES (2, 'b')"), {}, Timeout);
        b->CommitTrans();
    };

    // the lock comes
    bool waited = false;
    EXPECT_EQ(WhileAWrites(watched([&] { insert(30); }), &waited), QString());
    EXPECT_TRUE(waited);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));

    // the wait is given up
    told.clear();
    a->BeginTrans();
    a->Execute(QStringLiteral("INSERT INTO saved VALUES (3, 'a')"));
    QString error;
    try {
        watched([&] { insert(1); })();
    } catch (const ESqlError& e) {
        error = e.Message();
    }
    EXPECT_TRUE(error.contains(QStringLiteral("занят другой программой"))) << error.toStdString();
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    if (b->InTransaction())
        b->RollbackTrans();
    a->CommitTrans();

    // nobody else writes
    told.clear();
    watched([&] { insert(30); })();
    EXPECT_TRUE(told.empty());
}

}  // namespace

namespace {
// The heap handed out now (what is freed is not counted, whatever the allocator keeps of it).
long HeapInUseMb()
{
#if defined(DOV_ADDRESS_SANITIZER)
    return long(__sanitizer_get_current_allocated_bytes() / (1024 * 1024));
#else
    const struct mallinfo2 m = mallinfo2();
    return long((m.uordblks + m.hblkhd) / (1024 * 1024));
#endif
}
}  // namespace

// The summary tables of a large reconciliation are temporary tables: they go to a file behind
// a bounded cache, not wholly into the process's memory, and read back whole.
TEST(SqlConnection, ATemporaryTableLargerThanItsCacheIsNotHeldInMemory)
{
    QTemporaryDir dir;
    auto s = TSqlSession::Connect(ConnStr(dir.path(), QStringLiteral("MainDataBase"), true));
    s->Execute(QStringLiteral("CREATE TABLE #big (n int, s varchar(1000))"));
    s->Execute(QStringLiteral("INSERT INTO #big VALUES (1, '%1')").arg(QString(1000, u'x')));
    const long before = HeapInUseMb();
    // 65,536 rows of 1,000 characters: 64 MB of rows
    for (int i = 0; i < 16; ++i) s->Execute(QStringLiteral("INSERT INTO #big SELECT n + 1, s FROM #big"));
    const long grown = HeapInUseMb() - before;
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT COUNT(*), SUM(LEN(s)) FROM #big")), QStringList{"65536|65536000"});
    EXPECT_LT(grown, 40) << "MB held for 64 MB of temporary rows";
}
