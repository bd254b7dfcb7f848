// Copying the rows of a query into another statement: reading without opening gives what
// opening, walking and setting the parameters row by row gives, errors and their order included.
#include "QueryFixture.h"

#include "platform/rtl/Guards.h"

#include <QDir>
#include <sqlite3.h>

namespace {

// Fixture that adds a second connection, branch, for the source tables and queries, while the
// inserts and the reads of their targets go through the fixture's conn. Each test runs every copy
// twice, once reading without opening (road 0) and once walking the opened query (road 1), and
// compares what the two roads leave behind.
class CopyRowsTest : public QueryTest {
protected:
    // Set up fresh for each test in SetUp and owned through owner by Create, so the test never
    // deletes it.
    TADOConnection* branch = nullptr;

    void SetUp() override
    {
        // The base SetUp runs first because the branch is built from its owner and its dir.
        QueryTest::SetUp();
        branch = Create<TADOConnection>(&owner);
        branch->SetLoginPrompt(false);
        // The branch's catalog lives in the fixture's directory under the name branch; the last
        // test opens branch.sqlite there directly with sqlite3.
        branch->SetConnectionString(ConnStr(dir.path(), QStringLiteral("branch"), true));
        branch->Open();
    }
    // The switch is shared by all data sets and the tests leave it off after road 1, so turning it
    // back on keeps the next test starting from the same setting.
    void TearDown() override { TCustomADODataSet::SetCopyWithoutOpen(true); }

    // the source query on the branch, with persistent fields of the given classes
    TADOQuery* Source(const QString& name, const QStringList& lines, const std::vector<std::pair<const char*, TField*>>& fields)
    {
        // The query is named and filled by Q, then pointed at the branch. Each field is bound to
        // its column by name and attached to the query in the vector's order, before anything
        // opens it.
        TADOQuery* q = Q(name, lines);
        q->SetConnection(branch);
        for (const auto& [field, f] : fields) {
            f->SetFieldName(QString::fromLatin1(field));
            f->SetDataSet(q);
        }
        return q;
    }

    // Looks the parameter up by name and sets its type and size. Size 0 is the default for types
    // that carry no length.
    TParameter* Param(TADOQuery* q, const char* name, TFieldType type, int size = 0)
    {
        TParameter* p = q->Parameters()->ParamByName(QString::fromLatin1(name));
        p->SetDataType(type);
        p->SetSize(size);
        // Every BCD parameter starts at precision 18 and scale 3, to match the decimal(18, 3)
        // target columns. A caller that needs another shape changes both afterwards, as m3 and m4
        // do in the last test.
        if (type == ftBCD) {
            p->SetPrecision(18);
            p->SetNumericScale(3);
        }
        return p;
    }

    QStringList Table(const QString& sql)
    {
        // The counter makes each read query's name unique (Read1, Read2, ...), so reading a table
        // several times in one test never reuses a query. The rows come back as Rows formats them:
        // the columns joined by '|'.
        TADOQuery* q = Q(QStringLiteral("Read%1").arg(++reads), {sql});
        q->Open();
        QStringList rows = Rows(q);
        q->Close();
        return rows;
    }
    // Only ever grows. Tests also use it to name their Src and Ins queries, so names stay distinct
    // across roads and cases.
    int reads = 0;
};

// Seven rows covering narrow and wide text, datetimes, decimals, smallint and bigint. Both roads
// must write identical rows to #dst and leave identical values in the insert's parameters.
TEST_F(CopyRowsTest, ReadingWithoutOpeningWritesWhatTheWalkWrites)
{
    // The rows cover full values (1), all NULLs (2), empty text and small edges (3), Cyrillic with
    // a dash and a numero sign (4), trailing blanks with the latest datetime (5), a character
    // outside the BMP (6), and twenty characters that need more than twenty bytes (7).
    branch->Execute(QStringLiteral(
        "CREATE TABLE src(k int, t varchar(20), w nvarchar(20), d datetime, m decimal(18, 5), s smallint, b bigint)\n"
        "INSERT INTO src VALUES (1, 'Альфа', N'Бета', '20240229 13:45:10.997', 12.345, 7, 1234567890123)\n"
        "INSERT INTO src VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL)\n"
        "INSERT INTO src VALUES (3, '', N'', '19000101', -0.5, -3, 0)\n"
        "INSERT INTO src VALUES (4, 'Длинный текст', N'№ 5 — тире', '17530101', 1.23456, 32767, -1)\n"
        "INSERT INTO src VALUES (5, 'a  ', N'b   ', '20991231 23:59:59.997', 99999.99999, 0, 1)\n"
        "INSERT INTO src VALUES (6, 'x😀', N'😀 y', '20000101', 0, 1, 2)\n"
        "INSERT INTO src VALUES (7, 'ABCDEFGHIJKLMNOPQRSЖ', N'Ж0123456789abcdefgh', '20000101', 0, 1, 2)"));
    // Index 0 holds the results of road 0 and index 1 those of road 1. The rows are the #dst rows,
    // and the parameters are each parameter's "vartype:text" after the copy.
    QStringList written[2], params[2];
    for (int road = 0; road < 2; ++road) {
        SCOPED_TRACE(road);
        TCustomADODataSet::SetCopyWithoutOpen(road == 0);
        // #dst is dropped and recreated on every road, so its identity n restarts at 1 and the
        // rows of the two roads line up by n. The pairs t1/t2, d1/d2 and m1/m2 receive the same
        // source field read in two different ways.
        conn->Execute(QStringLiteral("IF OBJECT_ID('tempdb..#dst') IS NOT NULL DROP TABLE #dst\n"
                                     "CREATE TABLE #dst(n int IDENTITY(1, 1), t1 varchar(20), t2 varchar(20), w nvarchar(20),"
                                     " d1 datetime, d2 datetime, m1 decimal(18, 3), m2 decimal(18, 3), s smallint, b bigint)"));
        TADOQuery* src = Source(QStringLiteral("Src%1").arg(road), {"SELECT k, t, w, d, m, s, b FROM src ORDER BY k"},
                                {{"k", Create<TIntegerField>(&owner)},
                                 {"t", Create<TStringField>(&owner)},
                                 {"w", Create<TWideStringField>(&owner)},
                                 {"d", Create<TDateTimeField>(&owner)},
                                 {"m", Create<TBCDField>(&owner)},
                                 {"s", Create<TSmallintField>(&owner)},
                                 {"b", Create<TLargeintField>(&owner)}});
        TADOQuery* ins = Q(QStringLiteral("Ins%1").arg(road),
                           {"INSERT INTO #dst (t1, t2, w, d1, d2, m1, m2, s, b)",
                            "VALUES (:t1, :t2, :w, :d1, :d2, :m1, :m2, :s, :b)"});
        Param(ins, "t1", ftString, 20);
        Param(ins, "t2", ftString, 20);
        Param(ins, "w", ftWideString, 20);
        Param(ins, "d1", ftDateTime);
        Param(ins, "d2", ftDateTime);
        Param(ins, "m1", ftBCD);
        Param(ins, "m2", ftBCD);
        Param(ins, "s", ftSmallint);
        Param(ins, "b", ftLargeint);
        using R = TCopyRead;
        int arounds = 0;
        const bool withoutOpen = src->CopyRows(ins,
                                               {{"t1", "t", R::AsString}, {"t2", "t", R::Value}, {"w", "w", R::Value},
                                                {"d1", "d", R::AsDateTime}, {"d2", "d", R::Value}, {"m1", "m", R::AsCurrency},
                                                {"m2", "m", R::Value}, {"s", "s", R::AsSmallint}, {"b", "b", R::Value}},
                                               [&](const std::function<void()>& work) {
                                                   ++arounds;
                                                   work();
                                               });
        EXPECT_EQ(withoutOpen, road == 0);
        EXPECT_EQ(arounds, 1);
        // On either road the source is closed again after the copy.
        EXPECT_FALSE(src->Active());
        written[road] = Table(QStringLiteral("SELECT * FROM #dst ORDER BY n"));
        // Records each parameter's variant type and text as the copy left them, so the two roads
        // must agree on the value last set, not only on the rows stored.
        for (int i = 0; i < ins->Parameters()->Count(); ++i) {
            const Variant v = ins->Parameters()->Items(i)->Value();
            params[road] << QString::number(v.VarType()) + u':' + VarToStr(v);
        }
        // the query opens and reads as before
        src->Open();
        EXPECT_EQ(src->RecordCount(), 7);
        src->Close();
    }
    // Each entry is n followed by t1, t2, w and so on, joined by '|'.
    ASSERT_EQ(written[0].size(), 7);
    EXPECT_EQ(written[0], written[1]);
    EXPECT_EQ(params[0], params[1]);
    // the texts as they arrive: NULL as "" or NULL by the read
    EXPECT_TRUE(written[0][0].startsWith(QStringLiteral("1|Альфа|Альфа|Бета|")));
    // In row 2, t1 was read AsString and t2 was read as Value. So the NULL arrives as empty text
    // in t1 ("2||") and as NULL in t2.
    EXPECT_TRUE(written[0][1].startsWith(QStringLiteral("2||NULL|NULL|")));
    EXPECT_TRUE(written[0][3].startsWith(QStringLiteral("4|Длинный текст|Длинный текст|№ 5 — тире|")));
    // twenty characters in more bytes than that fit a parameter of twenty
    EXPECT_TRUE(written[0][6].startsWith(QStringLiteral("7|ABCDEFGHIJKLMNOPQRSЖ|ABCDEFGHIJKLMNOPQRSЖ|Ж0123456789abcdefgh|")))
        << qPrintable(written[0][6]);
}

// A copy interrupted by a failing insert and a copy whose source fails while it is read must end
// alike on both roads: the same error, the same rows kept, and the same parameter value.
TEST_F(CopyRowsTest, AFailedRunKeepsTheRowsBeforeItAndAFailedReadRunsNothing)
{
    branch->Execute(QStringLiteral("CREATE TABLE src(k int, t varchar(10))\n"
                                   "INSERT INTO src VALUES (1, 'a')\nINSERT INTO src VALUES (2, 'b')\n"
                                   "INSERT INTO src VALUES (3, 'a')\nINSERT INTO src VALUES (4, 'c')"));
    // Each case holds the source select, the prefix the error must start with, the rows expected
    // in #u afterwards, and the expected number of wrapper calls.
    struct Case { const char* select; QString error; QStringList rows; int arounds; };
    const Case cases[] = {
        // the third row repeats a key: the run fails there, the two before it stay
        {"SELECT k, t FROM src ORDER BY k", QStringLiteral("run: "), {"a", "b"}, 1},
        // the third row cannot be read: nothing runs
        {"SELECT k, t, CAST(CASE WHEN k = 3 THEN 'x' ELSE '1' END AS int) AS n FROM src", QString(), {}, 0},
    };
    // The first case's keys in t are a, b, a, c. Because #u's primary key is t, the third insert
    // fails, a and b stay, and the handler prefixes the error with "run: ". In the second case the
    // CAST of 'x' fails at k = 3, the wrapper is never called, and #u stays empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        QString errors[2], kept[2];
        for (int road = 0; road < 2; ++road) {
            SCOPED_TRACE(road);
            TCustomADODataSet::SetCopyWithoutOpen(road == 0);
            // Recreated on each road, so both roads start from an empty #u.
            conn->Execute(QStringLiteral("IF OBJECT_ID('tempdb..#u') IS NOT NULL DROP TABLE #u\n"
                                         "CREATE TABLE #u(t varchar(10) PRIMARY KEY)"));
            // Only k and t get persistent fields. The second case's extra column n has none.
            TADOQuery* src = Source(QStringLiteral("Src%1").arg(++reads), {QString::fromLatin1(c.select)},
                                    {{"k", Create<TIntegerField>(&owner)}, {"t", Create<TStringField>(&owner)}});
            TADOQuery* ins = Q(QStringLiteral("Ins%1").arg(reads), {"INSERT INTO #u (t) VALUES (:t)"});
            Param(ins, "t", ftString, 10);
            int arounds = 0;
            try {
                src->CopyRows(
                    ins, {{"t", "t", TCopyRead::AsString}},
                    [&](const std::function<void()>& work) {
                        ++arounds;
                        work();
                    },
                    [](const Exception& e) { throw Exception(QStringLiteral("run: ") + e.Message()); });
                // Reached only if CopyRows returns normally. Both cases must throw.
                ADD_FAILURE() << "no error";
            } catch (const Exception& e) {
                errors[road] = e.Message();
            }
            EXPECT_EQ(arounds, c.arounds);
            EXPECT_FALSE(src->Active());
            const Variant v = ins->Parameters()->ParamByName("t")->Value();
            kept[road] = QString::number(v.VarType()) + u':' + VarToStr(v);
            // Both roads check their own rows here, so a road that kept rows the other did not
            // fails at once.
            EXPECT_EQ(Table(QStringLiteral("SELECT t FROM #u ORDER BY t")), c.rows);
        }
        EXPECT_EQ(errors[0], errors[1]);
        EXPECT_TRUE(errors[0].startsWith(c.error)) << qPrintable(errors[0]);
        // the parameter keeps the value of the row that failed, or none
        EXPECT_EQ(kept[0], kept[1]);
        // The parameter's text is empty only when no row was set. In case 1 the value is "a", from
        // the failed third row, and the rows are not empty, so false equals false. In case 2 the
        // text is empty and the rows are empty, so true equals true.
        EXPECT_EQ(kept[0].endsWith(u':'), c.rows.isEmpty()) << qPrintable(kept[0]);
    }
}

// A field's text longer than the parameter it goes to arrives whole, on both roads: its column
// takes it without the blanks past its size, and refuses other excess, which ends the copy.
TEST_F(CopyRowsTest, AFieldLongerThanItsParameterLandsAsTheServerHasIt)
{
    // 'ab' fits the column. 'abcde   ' is eight characters, but only blanks go past varchar(5).
    // 'abcdefgh' overflows with letters, and 'cd' is never reached.
    branch->Execute(QStringLiteral("CREATE TABLE src(k int, t varchar(10))\n"
                                   "INSERT INTO src VALUES (1, 'ab')\nINSERT INTO src VALUES (2, 'abcde   ')\n"
                                   "INSERT INTO src VALUES (3, 'abcdefgh')\nINSERT INTO src VALUES (4, 'cd')"));
    for (int road = 0; road < 2; ++road) {
        SCOPED_TRACE(road);
        TCustomADODataSet::SetCopyWithoutOpen(road == 0);
        conn->Execute(QStringLiteral("IF OBJECT_ID('tempdb..#u') IS NOT NULL DROP TABLE #u\nCREATE TABLE #u(t varchar(5))"));
        TADOQuery* src = Source(QStringLiteral("Src%1").arg(++reads), {"SELECT k, t FROM src ORDER BY k"},
                                {{"k", Create<TIntegerField>(&owner)}, {"t", Create<TStringField>(&owner)}});
        TADOQuery* ins = Q(QStringLiteral("Ins%1").arg(reads), {"INSERT INTO #u (t) VALUES (:t)"});
        // The size of 3 is smaller than row 2's text, yet 'abcde' arrives whole, so the
        // parameter's size does not cut what the field gives.
        Param(ins, "t", ftString, 3);
        QString error;
        try {
            src->CopyRows(ins, {{"t", "t", TCopyRead::AsString}}, [](const std::function<void()>& work) { work(); });
        } catch (const Exception& e) {
            error = e.Message();
        }
        EXPECT_TRUE(error.startsWith(QLatin1String("String or binary data would be truncated"))) << qPrintable(error);
        // Appending '|' makes dropped blanks visible. Row 2 reads back as "abcde|", not "abcde
        // |", and only rows 1 and 2 are there.
        EXPECT_EQ(Table(QStringLiteral("SELECT t + '|' FROM #u")), (QStringList{"ab|", "abcde|"}));
    }
}

// 4100 source rows must come through complete and in the select's order on both roads.
TEST_F(CopyRowsTest, RowsPastTheFirstBlockOfReadRowsArriveInOrder)
{
    branch->Execute(QStringLiteral("CREATE TABLE src(k int, t varchar(10), d datetime)"));
    // The 4100 inserts run in one transaction and are committed together before any copy starts.
    branch->BeginTrans();
    for (int k = 0; k < 4100; ++k)
        branch->Execute(QStringLiteral("INSERT INTO src VALUES (%1, '%2', DATEADD(day, %1, '20000101'))").arg(k).arg(k * 7));
    branch->CommitTrans();
    QStringList written[2];
    for (int road = 0; road < 2; ++road) {
        TCustomADODataSet::SetCopyWithoutOpen(road == 0);
        conn->Execute(QStringLiteral("IF OBJECT_ID('tempdb..#dst') IS NOT NULL DROP TABLE #dst\n"
                                     "CREATE TABLE #dst(n int IDENTITY(1, 1), t varchar(10), d datetime)"));
        // Descending order makes k = 0 the last row read, so it must land as n = 4100.
        TADOQuery* src = Source(QStringLiteral("Src%1").arg(road), {"SELECT k, t, d FROM src ORDER BY k DESC"},
                                {{"k", Create<TIntegerField>(&owner)}, {"t", Create<TStringField>(&owner)},
                                 {"d", Create<TDateTimeField>(&owner)}});
        TADOQuery* ins = Q(QStringLiteral("Ins%1").arg(road), {"INSERT INTO #dst (t, d) VALUES (:t, :d)"});
        Param(ins, "t", ftString, 10);
        Param(ins, "d", ftDateTime);
        // With no wrapper or handler passed, the copy still reports whether it read without
        // opening.
        EXPECT_EQ(src->CopyRows(ins, {{"t", "t", TCopyRead::AsString}, {"d", "d", TCopyRead::Value}}), road == 0);
        written[road] = Table(QStringLiteral("SELECT n, t, d FROM #dst ORDER BY n"));
    }
    ASSERT_EQ(written[0].size(), 4100);
    EXPECT_EQ(written[0], written[1]);
    // The last row written is n = 4100 with k = 0: t is '0' and d is 01.01.2000. This shows the
    // order held to the very end.
    EXPECT_TRUE(written[0][4099].startsWith(QStringLiteral("4100|0|01.01.2000"))) << qPrintable(written[0][4099]);
}

}  // namespace

namespace {

// The stored bytes of a catalog's table, read past the engine: "type:hex" per column.
QStringList StoredBytes(const QString& file, const QString& select)
{
    // Opens the file read-only through SQLite, bypassing the engine. If the open fails, the handle
    // is still closed, and the single "cannot open" entry makes any comparison fail visibly.
    sqlite3* db = nullptr;
    QStringList out;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("cannot open")};
    }
    sqlite3_stmt* st = nullptr;
    // If prepare fails, the error message becomes the only entry. st stays null, so the loop is
    // skipped, and finalizing a null statement does nothing.
    if (sqlite3_prepare_v2(db, select.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        out << QString::fromUtf8(sqlite3_errmsg(db));
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        QStringList cells;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            // Every cell is taken as SQLite gives it. A NULL gives zero bytes and so an empty hex,
            // and the prefix is SQLite's type code: 1 integer, 3 text, 4 blob, 5 null.
            const QByteArray b(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
            cells << QString::number(sqlite3_column_type(st, i)) + u':' + QString::fromLatin1(b.toHex());
        }
        out << cells.join(u'|');
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Date-times and decimals that both ends keep in the same form may pass as the stored bytes:
// the target columns hold the very bytes the fields' values give, whatever the source holds.
TEST_F(CopyRowsTest, DateTimesAndDecimalsArriveAsTheFieldsValuesWriteThem)
{
    // When raw is set, the row is written into branch.sqlite directly. The date then goes in as
    // stored text and the money as a literal, both as given.
    struct Case {
        const char* date;    // a literal, or the stored text put past the engine
        const char* money;   // a literal, or the stored bytes put past the engine
        bool raw = false;
    };
    const Case cases[] = {
        {"'20240229 13:45:10.997'", "12.345"},
        {"NULL", "NULL"},
        {"'19000101'", "-0.5"},                        // no time
        {"'17530101'", "1.23456"},                     // the first day a datetime holds; five places
        {"'20991231 23:59:59.997'", "99999.99999"},    // rounded to Currency on the way
        {"'20000101 00:00:00.003'", "0"},
        {"'18991229 23:59:59.990'", "-123.4"},         // before day 0, with a time
        {"'20240615 08:30'", "123456789012345.678"},
        {"'20240101 00:00:00.007'", "-0.001"},
        {"'99991231 23:59:59.997'", "-123456789012345.6789"},
        {"'20240615 00:00:01'", "0.1"},
        {"'20790606 23:59:29.997'", "0.12"},
        {"'20240615'", "100"},
        {"'20240615'", "-100.5"},
        {"'20240615'", "0.0001"},
        {"'20240615'", "999.99"},                      // the most decimal(5, 2) holds
        {"'20240615'", "-1000"},                       // past it
        {"'20240615'", "-922337203685477.5808"},       // and its smallest
        {"'20240615'", "922337203685477.5807"},        // Currency's largest
        // stored forms the engine itself does not write
        {"2024-01-01 25:00:00.000", "X'4E8000000000000001C801'", true},             // hour 25; a place digit past 99
        {"2024-01-01 10:00:00.001", "7", true},                                      // off the ticks; an integer
        {"2024-03-01T10:00:00.000", "X'4D80000000000000000000000000000001'", true},  // not the stored text; 1 in the long form
    };
    // sd is left NULL here and is filled later only where the date fits a smalldatetime.
    branch->Execute(QStringLiteral("CREATE TABLE src(k int, d datetime, m decimal(20, 5), sd smalldatetime)"));
    int k = 0;
    for (const Case& c : cases) {
        ++k;
        // Raw rows are skipped in this pass and inserted later. k still counts them, so every row
        // keeps its case's position.
        if (!c.raw)
            branch->Execute(QStringLiteral("INSERT INTO src (k, d, m) VALUES (%1, %2, %3)").arg(k).arg(QLatin1String(c.date), QLatin1String(c.money)));
    }
    // a smalldatetime keeps the minutes of the dates it holds
    branch->Execute(QStringLiteral("UPDATE src SET sd = d WHERE d BETWEEN '19000101' AND '20790606'"));
    {
        // The raw rows go straight into the branch's catalog file. Each date is quoted as text,
        // each money literal goes in unchanged, and sd is NULL.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QDir(dir.path()).absoluteFilePath(QStringLiteral("branch.sqlite")).toUtf8().constData(), &db), SQLITE_OK);
        k = 0;
        for (const Case& c : cases) {
            ++k;
            if (c.raw) {
                const QString sql = QStringLiteral("INSERT INTO src VALUES (%1, '%2', %3, NULL)").arg(k).arg(QLatin1String(c.date), QLatin1String(c.money));
                EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
            }
        }
        sqlite3_close(db);
    }
    // dst and dsts are created through conn. Their stored bytes are read back from this file with
    // StoredBytes.
    const QString mainFile = QDir(dir.path()).absoluteFilePath(QStringLiteral("maindatabase.sqlite"));
    // Per road: dst's bytes, dsts's bytes, both inserts' final parameters, #narrow's rows and the
    // error of the narrow copy.
    QStringList written[2], small[2], params[2], narrow[2];
    QString narrowError[2];
    for (int road = 0; road < 2; ++road) {
        SCOPED_TRACE(road);
        TCustomADODataSet::SetCopyWithoutOpen(road == 0);
        // the summary's columns: datetime, smalldatetime, decimal(18, 3), and others beside them
        conn->Execute(QStringLiteral("IF OBJECT_ID('dst') IS NOT NULL DROP TABLE dst\n"
                                     "IF OBJECT_ID('dsts') IS NOT NULL DROP TABLE dsts\n"
                                     "IF OBJECT_ID('tempdb..#narrow') IS NOT NULL DROP TABLE #narrow\n"
                                     "CREATE TABLE dst(n int IDENTITY(1, 1), d1 datetime, d2 datetime, d3 datetime, m1 decimal(18, 3),"
                                     " m2 decimal(18, 3), m3 decimal(20, 5), m4 decimal(20, 2))\n"
                                     "CREATE TABLE dsts(n int IDENTITY(1, 1), s smalldatetime, m decimal(18, 3))\n"
                                     "CREATE TABLE #narrow(m decimal(5, 2))"));
        // Each call makes a new query with a fresh name and four persistent fields matching the
        // columns k, d, m and sd.
        const auto source = [&](const char* select) {
            return Source(QStringLiteral("Src%1").arg(++reads), {QString::fromLatin1(select)},
                          {{"k", Create<TIntegerField>(&owner)}, {"d", Create<TDateTimeField>(&owner)}, {"m", Create<TBCDField>(&owner)},
                           {"sd", Create<TDateTimeField>(&owner)}});
        };
        // Each source row fills one dst row. d1 is d read as a date, d2 is d as Value, d3 is sd as
        // a date, m1 and m4 are m as currency, and m2 and m3 are m as Value.
        TADOQuery* ins = Q(QStringLiteral("Ins%1").arg(++reads), {"INSERT INTO dst (d1, d2, d3, m1, m2, m3, m4)",
                                                                  "VALUES (:d1, :d2, :d3, :m1, :m2, :m3, :m4)"});
        Param(ins, "d1", ftDateTime);
        Param(ins, "d2", ftDateTime);
        Param(ins, "d3", ftDateTime);
        Param(ins, "m1", ftBCD);
        Param(ins, "m2", ftBCD);
        // Param set the parameter to precision 18 and scale 3. Here m3 becomes 20 and 5 and m4
        // becomes 20 and 2, to match their columns.
        Param(ins, "m3", ftBCD)->SetPrecision(20);
        ins->Parameters()->ParamByName("m3")->SetNumericScale(5);
        Param(ins, "m4", ftBCD)->SetPrecision(20);
        ins->Parameters()->ParamByName("m4")->SetNumericScale(2);
        using R = TCopyRead;
        EXPECT_EQ(source("SELECT k, d, m, sd FROM src ORDER BY k")
                      ->CopyRows(ins, {{"d1", "d", R::AsDateTime}, {"d2", "d", R::Value}, {"d3", "sd", R::AsDateTime}, {"m1", "m", R::AsCurrency},
                                       {"m2", "m", R::Value}, {"m3", "m", R::Value}, {"m4", "m", R::AsCurrency}}),
                  road == 0);
        // a smalldatetime takes the datetime parameter's value converted
        TADOQuery* insSmall = Q(QStringLiteral("Ins%1").arg(++reads), {"INSERT INTO dsts (s, m) VALUES (:s, :m)"});
        Param(insSmall, "s", ftDateTime);
        Param(insSmall, "m", ftBCD);
        EXPECT_EQ(source("SELECT k, d, m, sd FROM src WHERE d IS NULL OR d BETWEEN '19000101' AND '20790606' ORDER BY k")
                      ->CopyRows(insSmall, {{"s", "d", R::Value}, {"m", "m", R::AsCurrency}}),
                  road == 0);
        // a value past the column's digits fails as it does through the fields
        TADOQuery* insNarrow = Q(QStringLiteral("Ins%1").arg(++reads), {"INSERT INTO #narrow (m) VALUES (:m)"});
        Param(insNarrow, "m", ftBCD)->SetPrecision(5);
        insNarrow->Parameters()->ParamByName("m")->SetNumericScale(2);
        try {
            // Descending order puts 999.99 first, and it lands. Then -1000 exceeds decimal(5, 2)
            // and ends the copy, so #narrow keeps "999,99".
            source("SELECT k, d, m, sd FROM src WHERE m IN (999.99, -1000) ORDER BY m DESC")->CopyRows(insNarrow, {{"m", "m", R::Value}});
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            narrowError[road] = e.Message();
        }
        narrow[road] = Table(QStringLiteral("SELECT m FROM #narrow"));
        // The stored bytes are compared rather than the values as read, so a difference in stored
        // form between the roads shows even when the engine would read both the same.
        written[road] = StoredBytes(mainFile, QStringLiteral("SELECT n, d1, d2, d3, m1, m2, m3, m4 FROM dst ORDER BY n"));
        small[road] = StoredBytes(mainFile, QStringLiteral("SELECT n, s, m FROM dsts ORDER BY n"));
        for (TADOQuery* q : {ins, insSmall})
            for (int i = 0; i < q->Parameters()->Count(); ++i) {
                const Variant v = q->Parameters()->Items(i)->Value();
                params[road] << QString::number(v.VarType()) + u':' + VarToStr(v);
            }
        // Row 1: d3 keeps only the minutes (13:45:00), m1 rounds to 12,345 and m4 to 12,35. Row 4:
        // sd is NULL, so d3 is 30.12.1899, and 1.23456 becomes 1,235 in m1 and 1,2346 in m3. Row
        // 20, hour 25, reads as 1:00 on the next day.
        if (road == 0) {
            // the values as the engine reads them back
            EXPECT_EQ(Table(QStringLiteral("SELECT d1, d3, m1, m3, m4 FROM dst WHERE n IN (1, 4, 20, 21) ORDER BY n")),
                      (QStringList{"29.02.2024 13:45:10|29.02.2024 13:45:00|12,345|12,345|12,35",
                                   "01.01.1753|30.12.1899|1,235|1,2346|1,23", "02.01.2024 1:00:00|30.12.1899|3|3,0001|3",
                                   "01.01.2024 10:00:00|30.12.1899|7|7|7"}));
        }
    }
    // There is one dst row per case on each road, 22 in all.
    ASSERT_EQ(written[0].size(), int(std::size(cases)));
    EXPECT_EQ(written[0], written[1]);
    EXPECT_EQ(small[0].size(), 17);
    EXPECT_EQ(small[0], small[1]);
    EXPECT_EQ(params[0], params[1]);
    EXPECT_EQ(narrow[0], QStringList{QStringLiteral("999,99")});
    EXPECT_EQ(narrow[0], narrow[1]);
    EXPECT_EQ(narrowError[0], narrowError[1]);
    EXPECT_FALSE(narrowError[0].isEmpty());
    // NULL stays NULL read as Value, and is day 0 and 0 read as a date and as money
    EXPECT_TRUE(written[0][1].startsWith(QStringLiteral("1:32|3:") + QString::fromLatin1(QByteArray("1899-12-30 00:00:00.000").toHex())
                                         + QStringLiteral("|5:|3:") + QString::fromLatin1(QByteArray("1899-12-30 00:00:00.000").toHex())
                                         + QStringLiteral("|4:4e8000000000000000|5:|")))
        << qPrintable(written[0][1]);
}

}  // namespace
