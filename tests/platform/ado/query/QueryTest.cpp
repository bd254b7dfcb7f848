// Queries: lines and placeholders, parameters, the static cursor, errors, prepared commands.
#include "QueryFixture.h"

#include "platform/rtl/Guards.h"

#include <random>

namespace {

// The comment line "-- Условие" marks where a condition can go, and the last, empty line is the
// one rewritten per run. The line count must stay 4 throughout, showing each rewrite replaces a
// line rather than adding one.
TEST_F(QueryTest, APlaceholderLineIsOverwrittenInPlaceBeforeEachRun)
{
    conn->Execute(QStringLiteral("CREATE TABLE tbPredpr(idPredpr int, NamePredprShort varchar(50))\n"
                                 "INSERT INTO tbPredpr VALUES (1, 'Альфа')\nINSERT INTO tbPredpr VALUES (2, 'Бета')\n"
                                 "INSERT INTO tbPredpr VALUES (3, 'Гамма')"));
    // the last line is empty in the stored text and stays a line of its own
    TADOQuery* q = Q("ExcSumQ", {"SELECT idPredpr, NamePredprShort", "FROM tbPredpr", "-- Условие", ""});
    ASSERT_EQ(q->SQL()->Count(), 4);
    q->SetCursorType(ctStatic);
    q->Open();
    EXPECT_EQ(q->RecordCount(), 3);
    q->Close();

    struct Case { const char* line; QStringList rows; };
    const Case cases[] = {
        {"WHERE idPredpr=2", {"2|Бета"}},
        {"-- Условие филиал", {"1|Альфа", "2|Бета", "3|Гамма"}},
        {"WHERE idPredpr IN (1, 3) ORDER BY idPredpr DESC", {"3|Гамма", "1|Альфа"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Count() - 1 is index 3, the empty last line. The comment line at index 2 is left
        // untouched, so each WHERE follows it.
        q->SQL()->SetStrings(q->SQL()->Count() - 1, QString::fromUtf8(c.line));
        EXPECT_EQ(q->SQL()->Count(), 4);
        q->Open();
        // Rows gives each row as its cells joined by "|", in cursor order.
        EXPECT_EQ(Rows(q), c.rows);
        q->Close();
    }
    // changing a line of an open query closes it (its rows belong to the old text)
    q->Open();
    // Index 2 is the comment line. Rewriting it while the query is open closes the query.
    q->SQL()->SetStrings(2, QStringLiteral("WHERE idPredpr=1"));
    EXPECT_FALSE(q->Active());
}

// The DATEFORMAT line makes the text dates from the parameters read as day.month.year. The
// placeholder sits second from last, so GROUP BY … ORDER BY stays the final line.
TEST_F(QueryTest, ABatchWithDateTextParametersAndAPlaceholderBeforeTheLastLine)
{
    conn->Execute(QStringLiteral("CREATE TABLE sp(mes datetime, Summ decimal(18, 3), idPredpr int)\n"
                                 "INSERT INTO sp VALUES ('20240115', 10.005, 1)\nINSERT INTO sp VALUES ('20240220', 2.5, 2)\n"
                                 "INSERT INTO sp VALUES ('20240301', 7, 1)"));
    TADOQuery* q = Q("SelectSprProvObj", {
        "SET DATEFORMAT DMY",
        "DECLARE @FirstDate DATETIME",
        "DECLARE @SecondDate DATETIME",
        "SET @FirstDate = CAST(:FirstDate AS DATETIME)",
        "SET @SecondDate = CAST(:SecondDate AS DATETIME)",
        "SELECT spr.idPredpr, SUM(spr.Summ) AS Summ",
        "FROM sp spr",
        "WHERE (mes BETWEEN @FirstDate and @SecondDate)",
        "-- Условие для предприятия",
        "GROUP BY spr.idPredpr ORDER BY spr.idPredpr"});
    q->SetCursorType(ctStatic);
    q->SetCommandTimeout(1200);
    for (const char* n : {"FirstDate", "SecondDate"}) {
        q->Parameters()->ParamByName(n)->SetDataType(ftString);
        q->Parameters()->ParamByName(n)->SetSize(10);
    }
    // FormatDateTime turns 1 January 2024 into "01.01.2024", ten characters, which fits the
    // declared size of 10.
    q->Parameters()->ParamByName("FirstDate")->SetValue(FormatDateTime(QStringLiteral("dd.mm.yyyy"), EncodeDate(2024, 1, 1)));
    q->Parameters()->ParamByName("SecondDate")->SetValue(QStringLiteral("29.02.2024"));
    struct Case { const char* line; QStringList rows; };
    const Case cases[] = {
        {"-- Условие для предприятия", {"1|10,005", "2|2,5"}},
        {"AND ISNULL(spr.idPredpr, '')='2'", {"2|2,5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Count() - 2 is index 8, the comment line. Restoring it as the first case brings back the
        // unfiltered query.
        q->SQL()->SetStrings(q->SQL()->Count() - 2, QString::fromUtf8(c.line));
        q->Open();
        EXPECT_EQ(Rows(q), c.rows);
        q->Close();
    }
}

TEST_F(QueryTest, ParametersKeepNullApartFromEmptyTextAndTypedReadsOfNullGiveZeroValues)
{
    conn->Execute(QStringLiteral("CREATE TABLE #t(id int, txt varchar(20), d datetime, n decimal(18, 3))"));
    // Two SQL lines still give four parameters, one for each marker.
    TADOQuery* ins = Q("InsQ", {"INSERT INTO #t(id, txt, d, n)", "VALUES (:id, :txt, :d, :n)"});
    ASSERT_EQ(ins->Parameters()->Count(), 4);
    ins->Parameters()->ParamByName("txt")->SetDataType(ftString);
    ins->Parameters()->ParamByName("txt")->SetSize(20);
    ins->Parameters()->ParamByName("d")->SetDataType(ftDateTime);
    ins->Parameters()->ParamByName("n")->SetDataType(ftBCD);

    struct Row { int id; Variant txt, d, n; };
    const Row rows[] = {
        {1, Null(), Null(), Null()},
        {2, Variant(QString()), Variant::FromDate(EncodeDate(2024, 3, 31)), Variant(Currency::FromDouble(12.5))},
        {3, Variant(QStringLiteral("текст")), Variant(QStringLiteral("01.02.2024")), Variant(QStringLiteral("0,125"))},
    };
    for (const Row& r : rows) {
        ins->Parameters()->ParamByName("ID")->SetValue(r.id);   // names match without case
        ins->Parameters()->ParamByName("txt")->SetValue(r.txt);
        ins->Parameters()->ParamByName("d")->SetValue(r.d);
        ins->Parameters()->ParamByName("n")->SetValue(r.n);
        EXPECT_EQ(ins->ExecSQL(), 1);
    }
    // Three executions with an unchanged text share one prepared statement.
    EXPECT_EQ(ins->PrepareCount(), 1);

    TADOQuery* sel = Q("SelQ", {"SELECT id, txt, d, n, CASE WHEN txt IS NULL THEN 'null' ELSE 'text' END AS kind",
                                "FROM #t ORDER BY id"});
    sel->Open();
    EXPECT_EQ(sel->FieldByName("n")->DataType(), ftBCD);
    EXPECT_EQ(sel->FieldByName("d")->DataType(), ftDateTime);
    sel->First();
    EXPECT_TRUE(sel->FieldByName("txt")->IsNull());
    EXPECT_EQ(sel->FieldByName("kind")->AsString(), QStringLiteral("null"));
    // On the NULL row, string, integer, currency and date reads give the empty or zero value of
    // their type.
    EXPECT_EQ(sel->FieldByName("txt")->AsString(), QString());
    EXPECT_EQ(sel->FieldByName("n")->AsInteger(), 0);
    EXPECT_EQ(sel->FieldByName("n")->AsCurrency(), Currency());
    EXPECT_EQ(sel->FieldByName("d")->AsDateTime(), 0.0);
    sel->Next();
    EXPECT_FALSE(sel->FieldByName("txt")->IsNull());
    EXPECT_EQ(sel->FieldByName("kind")->AsString(), QStringLiteral("text"));
    EXPECT_EQ(sel->FieldByName("d")->AsDateTime(), EncodeDate(2024, 3, 31));
    EXPECT_EQ(sel->FieldByName("n")->AsCurrency(), Currency::FromDouble(12.5));
    sel->Next();
    EXPECT_EQ(sel->FieldByName("txt")->AsString(), QStringLiteral("текст"));
    EXPECT_EQ(sel->FieldByName("d")->AsDateTime(), EncodeDate(2024, 2, 1));
    EXPECT_EQ(sel->FieldByName("n")->AsCurrency(), Currency::FromDouble(0.125));
}

TEST_F(QueryTest, TheStaticCursorNavigatesCountsLocatesAndKeepsBookmarks)
{
    conn->Execute(QStringLiteral("CREATE TABLE #s(id int, name varchar(20), grp int)"));
    TADOQuery* ins = Q("Ins", {"INSERT INTO #s VALUES (:id, :name, :grp)"});
    // grp is i % 3, or NULL where i is a multiple of 3. So ids 1, 4, …, 49 have grp 1 (17 rows),
    // 2, 5, …, 50 have grp 2 (17 rows), and 3, …, 48 have NULL (16 rows). The filter counts below
    // follow from this.
    for (int i = 1; i <= 50; ++i) {
        ins->Parameters()->ParamByName("id")->SetValue(i);
        ins->Parameters()->ParamByName("name")->SetValue(QStringLiteral("Имя %1").arg(i));
        ins->Parameters()->ParamByName("grp")->SetValue(i % 3 == 0 ? Null() : Variant(i % 3));
        ins->ExecSQL();
    }
    TADOQuery* q = Q("Sel", {"SELECT id, name, grp FROM #s ORDER BY id"});
    q->SetCursorType(ctStatic);
    q->Open();
    EXPECT_FALSE(q->IsEmpty());
    EXPECT_EQ(q->RecordCount(), 50);
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 1);
    // Right after Open the cursor is on the first row with Bof set.
    EXPECT_TRUE(q->Bof());
    q->Last();
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 50);
    EXPECT_EQ(q->RecNo(), 50);
    q->SetRecNo(20);
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 20);
    const TBookmark bm = q->Bookmark();
    // MoveBy returns how many rows it actually moved, negative when moving back.
    EXPECT_EQ(q->MoveBy(-5), -5);
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 15);
    // A bookmark of an earlier row compares as -1 against a later one.
    EXPECT_EQ(q->CompareBookmarks(q->Bookmark(), bm), -1);
    q->GotoBookmark(bm);
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 20);

    // Locate without case, by prefix, by several fields; a miss keeps the position
    EXPECT_TRUE(q->Locate(QStringLiteral("name"), Variant(QStringLiteral("имя 33")), {loCaseInsensitive}));
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 33);
    EXPECT_TRUE(q->Locate(QStringLiteral("name"), Variant(QStringLiteral("Имя 4")), {loPartialKey}));
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 4);
    EXPECT_FALSE(q->Locate(QStringLiteral("id"), Variant(77), {}));
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 4);
    // Id 9 is a multiple of 3, so its grp is NULL. A NULL in the key values matches a NULL field,
    // and the cursor lands on record 9.
    EXPECT_TRUE(q->Locate(QStringLiteral("grp;id"), VarArrayOf({Null(), Variant(9)}), {}));
    EXPECT_EQ(q->RecNo(), 9);

    // filters: a text, an event, both; counts and record numbers follow
    struct Case { const char* filter; bool event; int count; int first; };
    const Case cases[] = {
        {"grp = 1", false, 17, 1},
        {"grp IS NULL", false, 16, 3},
        {"grp = 2 and id > 40", false, 4, 41},
        {"name = 'имя 1*'", false, 0, 0},
        {"", true, 25, 2},
        {"grp is not null", true, 17, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        // Filtering is switched off before filter text and event change, so each case starts from
        // an unfiltered set and is then applied afresh.
        q->SetFiltered(false);
        q->SetFilter(QString::fromUtf8(c.filter));
        // When a case has no event, an empty handler clears the previous case's handler.
        q->SetOnFilterRecord(c.event ? TFilterRecordEvent([](TDataSet* ds, bool& accept) {
            accept = ds->FieldByName(QStringLiteral("id"))->AsInteger() % 2 == 0;
        }) : TFilterRecordEvent());
        q->SetFiltered(true);
        EXPECT_EQ(q->RecordCount(), c.count);
        EXPECT_EQ(q->IsEmpty(), c.count == 0);
        if (c.count) {
            EXPECT_EQ(q->FieldByName("id")->AsInteger(), c.first);
            // RecNo counts within the filtered rows, so the first row that passes is record 1.
            EXPECT_EQ(q->RecNo(), 1);
        }
    }
    // under a filter only the rows it lets through are found
    q->SetOnFilterRecord(TFilterRecordEvent());
    q->SetFilter(QStringLiteral("grp = 1"));
    EXPECT_FALSE(q->Locate(QStringLiteral("id"), Variant(3), {}));
    EXPECT_TRUE(q->Locate(QStringLiteral("id"), Variant(4), {}));
    EXPECT_EQ(q->RecNo(), 2);
    q->SetFilterOptions({foCaseInsensitive});
    q->SetOnFilterRecord(TFilterRecordEvent());
    q->SetFilter(QStringLiteral("name = 'имя 1*'"));
    // Without case, the trailing * acts as a prefix match on "имя 1", which fits ids 1 and 10 to
    // 19.
    EXPECT_EQ(q->RecordCount(), 11);   // 1, 10..19
    q->SetFilterOptions({foCaseInsensitive, foNoPartialCompare});
    // foNoPartialCompare makes the * a literal character, so no name matches.
    EXPECT_EQ(q->RecordCount(), 0);
    EXPECT_THROW(q->SetFilter(QStringLiteral("nosuch = 1")), EDatabaseError);
    // A filter that does not compile leaves the one before in force.
    EXPECT_EQ(q->Filter(), QStringLiteral("name = 'имя 1*'"));
    EXPECT_EQ(q->RecordCount(), 0);
    q->SetFiltered(false);
    EXPECT_EQ(q->RecordCount(), 50);
}

TEST_F(QueryTest, RequeryReadsTheRowsAgainAndKeepsTheRowNumber)
{
    conn->Execute(QStringLiteral("CREATE TABLE r(a int)\nINSERT INTO r VALUES (1)\nINSERT INTO r VALUES (2)\nINSERT INTO r VALUES (3)"));
    // No cursor type is set here, yet the query sees only its own copy of the rows, as the check
    // after the server change shows.
    TADOQuery* q = Q("R", {"SELECT a FROM r ORDER BY a"});
    q->Open();
    q->SetRecNo(2);
    // Every value becomes ten times itself and a row with 40 is added, so after Requery the second
    // row reads 20.
    conn->Execute(QStringLiteral("UPDATE r SET a = a * 10\nINSERT INTO r VALUES (40)"));
    EXPECT_EQ(q->FieldByName("a")->AsInteger(), 2);   // the static cursor does not see the server
    q->Requery();
    EXPECT_EQ(q->RecordCount(), 4);
    // Requery keeps the record number and fetches that position's new value.
    EXPECT_EQ(q->RecNo(), 2);
    EXPECT_EQ(q->FieldByName("a")->AsInteger(), 20);
    EXPECT_EQ(Rows(q), (QStringList{"10", "20", "30", "40"}));
}

TEST_F(QueryTest, AnEmptyResultIsEmptyAndDefaultFieldsFollowTheServerTypes)
{
    conn->Execute(QStringLiteral("CREATE TABLE t(a tinyint, b smallint, c int, d bigint, e decimal(18, 3), f decimal(28, 6), "
                                 "g money, h float, i varchar(25), j nvarchar(10), k datetime, l bit, m char(3))"));
    TADOQuery* q = Q("Q", {"SELECT * FROM t"});
    q->Open();
    EXPECT_TRUE(q->IsEmpty());
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->RecordCount(), 0);
    // One field type for each column of t, in column order: tinyint becomes ftWord, decimal(28, 6)
    // becomes ftFMTBcd, money becomes ftCurrency, char becomes ftFixedChar.
    const TFieldType want[] = {ftWord, ftSmallint, ftInteger, ftLargeint, ftBCD, ftFMTBcd, ftCurrency, ftFloat,
                               ftString, ftWideString, ftDateTime, ftBoolean, ftFixedChar};
    ASSERT_EQ(q->FieldCount(), 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(q->Fields()->Fields(i)->DataType(), want[i]) << i;
    EXPECT_EQ(q->FieldByName("i")->Size(), 25);
    // For a decimal field Size holds the scale (3) and Precision holds the total digits (18).
    EXPECT_EQ(q->FieldByName("e")->Size(), 3);
    EXPECT_EQ(static_cast<TBCDField*>(q->FieldByName("e"))->Precision(), 18);
    q->Close();
    EXPECT_EQ(q->FieldCount(), 0);   // default fields go with the cursor
}

TEST_F(QueryTest, ACommandIsPreparedOncePerTextAndSession)
{
    conn->Execute(QStringLiteral("CREATE TABLE #p(a int)"));
    TADOQuery* q = Q("InsQ", {"INSERT INTO #p(a)", "VALUES (:a)"});
    // Twenty runs with only a new parameter value compile the command once.
    for (int i = 0; i < 20; ++i) {
        q->Parameters()->ParamByName("a")->SetValue(i);
        q->ExecSQL();
    }
    EXPECT_EQ(q->PrepareCount(), 1);
    EXPECT_EQ(q->RowsAffected(), 1);
    // A changed line is a new text, so the next run compiles again.
    q->SQL()->SetStrings(1, QStringLiteral("VALUES (:a + 100)"));
    q->ExecSQL();
    EXPECT_EQ(q->PrepareCount(), 2);
    // a new session compiles again (and its temporary tables are new)
    conn->Close();
    conn->Open();
    conn->Execute(QStringLiteral("CREATE TABLE #p(a int)"));
    q->ExecSQL();
    EXPECT_EQ(q->PrepareCount(), 3);
    // DELETE affects 1 row, so only the insert run after reopening is in the new #p.
    EXPECT_EQ(conn->Execute(QStringLiteral("DELETE FROM #p")), 1);
}

TEST_F(QueryTest, BadInputRaisesClearErrors)
{
    conn->Execute(QStringLiteral("CREATE TABLE tbPredpr(idPredpr int PRIMARY KEY, n varchar(5))"));
    TADOQuery* q = Q("InsertPredprQ", {"INSERT INTO tbPredpr(idPredpr, n) VALUES (:id, :n)"});
    q->Parameters()->ParamByName("id")->SetDataType(ftInteger);

    auto message = [](const std::function<void()>& f) -> QString {
        try {
            f();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(no error)");
    };
    // unknown parameter and a value of the wrong type name the query
    EXPECT_EQ(message([&] { q->Parameters()->ParamByName("nosuch"); }),
              QStringLiteral("InsertPredprQ: Parameter 'nosuch' not found"));
    // The text "abc" cannot convert to the Integer type declared for id, and the error names the
    // query, the parameter and the value.
    q->Parameters()->ParamByName("id")->SetValue(QStringLiteral("abc"));
    EXPECT_EQ(message([&] { q->ExecSQL(); }),
              QStringLiteral("InsertPredprQ: Parameter 'id': the value 'abc' is not a valid Integer"));
    // the engine's own messages come through unchanged
    q->Parameters()->ParamByName("id")->SetValue(1);
    q->Parameters()->ParamByName("n")->SetValue(QStringLiteral("a"));
    q->ExecSQL();
    // Inserting id 1 a second time hits the primary key, and the engine's message passes through
    // unchanged.
    EXPECT_TRUE(message([&] { q->ExecSQL(); }).contains(QLatin1String("duplicate key")));
    q->Parameters()->ParamByName("id")->SetValue(2);
    q->Parameters()->ParamByName("n")->SetValue(QStringLiteral("toolong"));
    // "toolong" has seven characters for the varchar(5) column n.
    EXPECT_TRUE(message([&] { q->ExecSQL(); }).contains(QLatin1String("truncated")));
    // The UPDATE touches every row, so a count of 1 shows neither failed insert wrote anything.
    EXPECT_EQ(conn->Execute(QStringLiteral("UPDATE tbPredpr SET n = n")), 1);   // nothing of the failed ones was written
    TADOQuery* bad = Q("BadQ", {"SELECT * FROM nosuchtable"});
    EXPECT_TRUE(message([&] { bad->Open(); }).contains(QLatin1String("nosuchtable")));
    // A failed Open leaves the query closed with no fields.
    EXPECT_FALSE(bad->Active());
    EXPECT_EQ(bad->FieldCount(), 0);

    // no connection, an empty connection string, a missing catalog
    auto* lone = Create<TADOQuery>(&owner);
    lone->SetName(QStringLiteral("LoneQ"));
    lone->SQL()->Add(QStringLiteral("SELECT 1 AS x"));
    // A query without a connection, and one whose connection has an empty connection string, raise
    // the same prefixed message.
    EXPECT_EQ(message([&] { lone->Open(); }), QStringLiteral("LoneQ: Missing Connection or ConnectionString"));
    auto* other = Create<TADOConnection>(&owner);
    lone->SetConnection(other);
    EXPECT_EQ(message([&] { lone->Open(); }), QStringLiteral("LoneQ: Missing Connection or ConnectionString"));
    other->SetConnectionString(ConnStr(dir.path(), QStringLiteral("nosuchcatalog")));
    const QString missing = message([&] { lone->Open(); });
    EXPECT_TRUE(missing.startsWith(QLatin1String("LoneQ: ")) && missing.contains(QLatin1String("nosuchcatalog"))) << missing.toStdString();
    // A missing catalog raises a message carrying the query's name and the catalog's name, and the
    // connection stays closed.
    EXPECT_FALSE(other->Connected());
    // closing the connection closes its queries
    TADOQuery* open = Q("OpenQ", {"SELECT idPredpr FROM tbPredpr"});
    open->Open();
    conn->Close();
    EXPECT_FALSE(open->Active());
    // The message uses the name of the fixture's connection.
    EXPECT_EQ(message([&] { conn->Session(); }), QStringLiteral("SvodMDBConnection: Connection is closed"));
}

// A text longer than its parameter's declared size is not cut by it: a column takes it without
// the blanks past its size and refuses other excess (its statement only), a variable cuts it.
TEST_F(QueryTest, ATextLongerThanItsParameterLandsAsTheServerHasIt)
{
    conn->Execute(QStringLiteral("CREATE TABLE names(n varchar(10))"));
    struct Case {
        const char* name;
        QStringList sql;
        const char* value;
        QStringList stored;   // the table afterwards
        bool refused;
    };
    // The value is 10 characters plus 3 blanks; that fits varchar(10) once the blanks are dropped.
    // The 12-character "ЖЖЖЖЖЖЖЖЖя ь" has non-blank excess and is refused. Through the varchar(8)
    // variable it is cut to eight Ж. In the last case the refusal stops only the first statement,
    // and "after" is still stored.
    const Case cases[] = {
        {"InsQ", {"INSERT INTO names(n) VALUES (:fio)"}, "ЖЖЖЖЖЖЖЖЖя   ", {"ЖЖЖЖЖЖЖЖЖя"}, false},
        {"InsQ", {"INSERT INTO names(n) VALUES (:fio)"}, "ЖЖЖЖЖЖЖЖЖя ь", {}, true},
        {"VarQ", {"DECLARE @fio varchar(8)", "SET @fio = :fio", "INSERT INTO names(n) VALUES (@fio)"}, "ЖЖЖЖЖЖЖЖЖя ь", {"ЖЖЖЖЖЖЖЖ"}, false},
        {"AfterQ", {"INSERT INTO names(n) VALUES (:fio)", "INSERT INTO names(n) VALUES ('after')"}, "ЖЖЖЖЖЖЖЖЖяь", {"after"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        conn->Execute(QStringLiteral("DELETE FROM names"));
        // Adding the case index keeps the query names distinct across cases.
        TADOQuery* q = Q(QStringLiteral("%1%2").arg(QLatin1String(c.name)).arg(quint64(&c - cases)), c.sql);
        q->Parameters()->ParamByName("fio")->SetDataType(ftString);
        // The declared size of 5 is smaller than every value here, yet the whole text is sent and
        // the server decides.
        q->Parameters()->ParamByName("fio")->SetSize(5);
        q->Parameters()->ParamByName("fio")->SetValue(QString::fromUtf8(c.value));
        QString error;
        try {
            q->ExecSQL();
        } catch (const Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(error.contains(QLatin1String("String or binary data would be truncated")), c.refused) << error.toStdString();
        // Appending "|" makes any trailing blanks in a stored value visible in the comparison.
        TADOQuery* read = Q(QStringLiteral("Stored%1").arg(quint64(&c - cases)), {"SELECT n + '|' FROM names"});
        read->Open();
        QStringList want;
        for (const QString& n : c.stored) want << n + u'|';
        EXPECT_EQ(Rows(read), want);
    }
}

TEST_F(QueryTest, AStatementPastItsTimeOutIsInterrupted)
{
    conn->Execute(QStringLiteral("CREATE TABLE big(a int)"));
    TADOQuery* ins = Q("Ins", {"INSERT INTO big VALUES (:a)"});
    for (int i = 0; i < 80; ++i) {
        ins->Parameters()->ParamByName("a")->SetValue(i);
        ins->ExecSQL();
    }
    // With 80 rows the five-way cross join has 80^5 combinations to count, which cannot finish
    // within the one-second time-out.
    TADOQuery* q = Q("SlowQ", {"SELECT COUNT(*) AS n FROM big a, big b, big c, big d, big e"});
    q->SetCommandTimeout(1);
    const auto start = std::chrono::steady_clock::now();
    try {
        q->Open();
        FAIL() << "finished";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Query timeout expired"));
    }
    // The interruption must come well within 10 seconds, not when the count ends.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // the connection goes on working
    EXPECT_EQ(conn->Execute(QStringLiteral("DELETE FROM big WHERE a < 10")), 10);
}

}  // namespace

TEST_F(QueryTest, ThirtyEightDigitDecimalsRoundTripThroughParametersIntoFields)
{
    conn->Execute(QStringLiteral("CREATE TABLE #w(id int, n decimal(38, 10), f decimal(38, 38), m money)"));
    TADOQuery* ins = Q("InsQ", {"INSERT INTO #w(id, n, f, m) VALUES (:id, :n, :f, :m)"});
    ins->Parameters()->ParamByName("n")->SetDataType(ftFMTBcd);
    ins->Parameters()->ParamByName("f")->SetDataType(ftFMTBcd);
    ins->Parameters()->ParamByName("m")->SetDataType(ftCurrency);
    // n, f, m, and n * 1: decimal(38, 10) * int (numeric(10, 0)) has 49 digits, 39 of them
    // integer ones, so the server makes it decimal(38, 6), rounded
    const char* const values[][4] = {
        {"1234567890123456789012345678.9012345678", "0.12345678901234567890123456789012345678", "922337203685477.5807",
         "1234567890123456789012345678.901235"},
        {"-9999999999999999999999999999.9999999999", "-0.99999999999999999999999999999999999999", "-0.0001",
         "-10000000000000000000000000000.000000"},
    };
    int id = 0;
    for (const auto& v : values) {
        ins->Parameters()->ParamByName("id")->SetValue(++id);
        ins->Parameters()->ParamByName("n")->SetValue(Bcd(v[0]));
        ins->Parameters()->ParamByName("f")->SetValue(Bcd(v[1]));
        // The Currency raw value is the text with the point removed: "-0.0001" becomes -1, and the
        // largest value becomes all its digits read as one integer.
        ins->Parameters()->ParamByName("m")->SetValue(Variant(Currency::FromRaw(QString::fromLatin1(v[2]).remove(u'.').toLongLong())));
        EXPECT_EQ(ins->ExecSQL(), 1);
    }
    TADOQuery* sel = Q("SelQ", {"SELECT n, f, m, n * 1 AS product FROM #w ORDER BY id"});
    sel->Open();
    EXPECT_EQ(sel->FieldByName("n")->DataType(), ftFMTBcd);
    EXPECT_EQ(static_cast<TBCDField*>(sel->FieldByName("n"))->Precision(), 38);
    // For this decimal(38, 10) column, Precision is 38 and Size is the scale, 10.
    EXPECT_EQ(sel->FieldByName("n")->Size(), 10);
    EXPECT_EQ(sel->FieldByName("m")->DataType(), ftCurrency);
    for (const auto& v : values) {
        SCOPED_TRACE(v[0]);
        EXPECT_EQ(Render(sel->FieldByName("n")->AsVariant()), QString::fromLatin1(v[0]));
        EXPECT_EQ(Render(sel->FieldByName("f")->AsVariant()), QString::fromLatin1(v[1]));
        EXPECT_EQ(Render(sel->FieldByName("m")->AsVariant()), QString::fromLatin1(v[2]));
        EXPECT_EQ(sel->FieldByName("n")->AsBCD(), Bcd(v[0]).AsBcd());
        EXPECT_EQ(Render(sel->FieldByName("product")->AsVariant()), QString::fromLatin1(v[3]));
        sel->Next();
    }
}

namespace {

// A decimal read for a field that stores money comes as Currency at once where that is exact;
// every value must read the same as through the general conversion: default and persistent
// fields, places from none to four, values past Currency's range, NULL, a requery.
TEST_F(QueryTest, DecimalsReadForMoneyFieldsAreTheSameOnBothRoads)
{
    conn->Execute(QStringLiteral("CREATE TABLE t(k int, a decimal(18, 3), b decimal(18, 4), c decimal(18, 0), d decimal(28, 6), e money)"));
    // A fixed seed gives the same 200 rows on every run, so both roads read the same data.
    std::mt19937_64 rnd(47);
    // n digits with a nonzero first digit, so the requested number of integer digits is kept.
    auto digits = [&](int n) {
        QString s = QString::number(std::uniform_int_distribution<int>(1, 9)(rnd));
        for (int i = 1; i < n; ++i) s += QChar(u'0' + std::uniform_int_distribution<int>(0, 9)(rnd));
        return s;
    };
    // About one value in ten is NULL. The others have a random sign, 1 to integer digits before
    // the point and exactly places digits after it.
    auto number = [&](int integer, int places) {
        if (std::uniform_int_distribution<int>(0, 9)(rnd) == 0) return QStringLiteral("NULL");
        const int n = std::uniform_int_distribution<int>(1, integer)(rnd);
        QString s = (rnd() % 2 ? QStringLiteral("-") : QString()) + digits(n);
        return places ? s + u'.' + digits(places) : s;
    };
    for (int k = 0; k < 200; ++k)
        conn->Execute(QStringLiteral("INSERT INTO t VALUES (%1, %2, %3, %4, %5, %6)")
                          .arg(k)
                          .arg(number(15, 3), number(14, 4), number(18, 0), number(22, 6), number(14, 4)));

    // Reads every row twice (after Open and after Requery) under the chosen conversion road. Each
    // cell becomes its variant type, a colon and its text, or the exception's message.
    auto read = [&](bool direct, bool persistent) {
        SetDirectConversions(direct);
        TADOQuery* q = Q(QStringLiteral("Q%1%2").arg(int(direct)).arg(int(persistent)), {"SELECT * FROM t ORDER BY k"});
        if (persistent) {
            for (const char* name : {"k", "a", "b", "c", "d", "e"}) {
                // With persistent fields, k is an integer field, d an FMTBCD field, e a currency
                // field, and a, b and c BCD fields. Here q owns the fields rather than the
                // fixture's owner.
                TField* f = *name == 'k' ? static_cast<TField*>(Create<TIntegerField>(q))
                            : *name == 'd' ? static_cast<TField*>(Create<TFMTBCDField>(q))
                            : *name == 'e' ? static_cast<TField*>(Create<TCurrencyField>(q))
                                           : static_cast<TField*>(Create<TBCDField>(q));
                f->SetFieldName(QString::fromLatin1(name));
                f->SetDataSet(q);
            }
        }
        QStringList out;
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 0) q->Open();
            else q->Requery();
            // a value past Currency's range raises when its field reads it, on both roads
            for (q->First(); !q->Eof(); q->Next()) {
                QString cells;
                for (int i = 0; i < q->FieldCount(); ++i) {
                    TField* f = q->Fields()->Fields(i);
                    try {
                        cells += QString::number(f->AsVariant().VarType()) + u':' + (f->IsNull() ? QStringLiteral("NULL") : f->AsString());
                    } catch (const Exception& e) {
                        cells += e.Message();
                    }
                    cells += u'|';
                }
                out << cells;
            }
        }
        q->Close();
        return out;
    };
    // Puts direct conversions back on when the test ends, whichever road ran last.
    auto restore = Finally([] { SetDirectConversions(true); });
    for (bool persistent : {false, true}) {
        // The general conversion serves as the reference; the direct road must give identical
        // cells, including types and error messages.
        const QStringList plain = read(false, persistent);
        EXPECT_EQ(read(true, persistent), plain) << persistent;
        const QString all = plain.join(u' ');
        // These checks make sure the data really contained NULLs and values that overflow
        // Currency, so the comparison covered both.
        EXPECT_TRUE(all.contains(QLatin1String("NULL")));
        EXPECT_TRUE(all.contains(QLatin1String("Overflow")));
    }
}

}  // namespace
