// SQL Server semantics kept by the embedded engine.
#include <cmath>
#include "SqlFixture.h"

#include <atomic>
#include <thread>

namespace {

// Fixture shared by every test below. SetUp builds a fresh "maindatabase" catalog with two tables,
// and s is the session each test works through. Tests that need a second connection call Connect
// with the same name.
class Semantics : public SqlFolder {
protected:
    void SetUp() override
    {
        s = Create(QStringLiteral("maindatabase"));
        // The UNIQUE (filial, fio) key is how tests provoke a "duplicate key" error under the text
        // collation. The IDENTITY column numbers rows 1, 2, … in insert order, which the TOP,
        // SCOPE_IDENTITY and column-metadata checks read back.
        s->Execute(QStringLiteral(
            "CREATE TABLE DararedSigners(idRecord int IDENTITY(1,1) NOT NULL, filial smallint NOT NULL, fio varchar(100) NOT NULL,"
            " CONSTRAINT UQ_DararedSigners UNIQUE (filial, fio))"));
        // Holds one column of each kind the tests probe. decimal(18, 3) keeps three places and 15
        // integer digits. money keeps four places. varchar(20) is the limit that REPLICATE('x',
        // 21) exceeds further down.
        s->Execute(QStringLiteral("CREATE TABLE amounts(id int, amount decimal(18, 3), cash money, d datetime, name varchar(20))"));
    }
    // Owned by the fixture; CommandsAndResultsOutlivingTheirSession resets it to close the session
    // while a command and its row set still exist.
    std::unique_ptr<TSqlSession> s;
};

TEST_F(Semantics, TextComparesWithoutCaseAndTrailingBlanks)
{
    // A single row, so each WHERE below can only count 0 or 1.
    s->Execute(QStringLiteral("INSERT INTO DararedSigners(filial, fio) VALUES (1, 'Иванов И.И.')"));
    struct Case { const char* where; int count; };
    const Case cases[] = {
        {"fio = 'ИВАНОВ И.И.'", 1},
        {"fio = 'иванов и.и.   '", 1},
        {"fio = ' Иванов И.И.'", 0},            // leading blanks count
        {"UPPER(fio) = 'иванов и.и.'", 1},      // computed text compares the same way
        {"ISNULL(fio, '') = 'ИВАНОВ и.и.'", 1},
        {"fio IN ('ПЕТРОВ', 'иванов И.И.')", 1},
        {"fio LIKE 'иван%'", 1},
        {"fio LIKE '[И]%'", 1},
        {"fio > 'ИВАНОВ'", 1},
    };
    // Each clause is appended to the same COUNT(*) query, and the one-row answer is compared as
    // text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        QStringList r = Query(*s, QStringLiteral("SELECT COUNT(*) FROM DararedSigners WHERE ") + QString::fromUtf8(c.where));
        EXPECT_EQ(r, QStringList{QString::number(c.count)});
    }
    // the unique key is case-insensitive too, as the server's
    try {
        // This differs from the stored 'Иванов И.И.' only by letter case and one trailing blank,
        // so for filial 1 it is the same key under the collation and must be refused.
        s->Execute(QStringLiteral("INSERT INTO DararedSigners(filial, fio) VALUES (1, 'ИВАНОВ И.И. ')"));
        // Reached only when the insert did not throw; FAIL ends the test there.
        FAIL() << "duplicate accepted";
    } catch (const ESqlError& e) {
        // Only the "duplicate key" part of the message is checked, not its full wording.
        EXPECT_TRUE(e.Message().contains(QLatin1String("duplicate key"))) << e.Message().toStdString();
    }
}

TEST_F(Semantics, GroupingAndOrderingIgnoreCase)
{
    // б and Б fold into one group, while ё and е stay apart: five values, four groups.
    for (const char* n : {"б", "Б", "а", "ё", "е"})
        s->Execute(QStringLiteral("INSERT INTO amounts(id, name) VALUES (1, :n)"), {{"n", QString::fromUtf8(n)}});
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT COUNT(*) FROM (SELECT name FROM amounts GROUP BY name) g")), QStringList{"4"});
    QStringList ordered = Query(*s, QStringLiteral("SELECT DISTINCT UPPER(name) AS n FROM amounts ORDER BY n"));
    // UPPER plus DISTINCT leaves one spelling per group, and ORDER BY places Ё after Е rather than
    // at a byte position.
    EXPECT_EQ(ordered, (QStringList{"А", "Б", "Е", "Ё"}));
}

TEST_F(Semantics, DecimalSumIsExact)
{
    // Positional '?' markers take parameters with empty names, matched in order.
    auto ins = s->Prepare(QStringLiteral("INSERT INTO amounts(id, amount) VALUES (?, ?)"));
    // The 10000 inserts run inside one transaction that is committed before reading.
    s->BeginTrans();
    // 0.1 arrives as a double but is stored as decimal(18, 3), i.e. exactly 0.100. Ten thousand of
    // them then add to exactly 1000.000, with no binary rounding drift.
    for (int i = 0; i < 10000; ++i) ins->Execute({{QString(), i}, {QString(), 0.1}});
    s->CommitTrans();
    auto r = s->Open(QStringLiteral("SELECT SUM(amount), SUM(amount) - 1000, AVG(amount), MAX(amount) FROM amounts"));
    // SUM over a decimal column stays decimal and keeps the column's scale of 3.
    ASSERT_EQ(r->Columns()[0].Type, TSqlDataType::Decimal);
    EXPECT_EQ(r->Columns()[0].Scale, 3);
    // SUM minus 1000 is exactly 0.000. AVG is rendered with six places (0.100000), while MAX keeps
    // the column's three.
    EXPECT_EQ(RenderAll(*r), QStringList{"1000.000|0.000|0.100000|0.100"});
    // equality with a literal and with a parameter of another kind stays exact
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT COUNT(*) FROM amounts WHERE amount = 0.1")), QStringList{"10000"});
    // Currency::FromRaw(1000) must equal 0.100 for all 10000 rows. A raw value therefore counts
    // ten-thousandths, as raw 123456 rendering 12.3456 in ParametersByNameAndPosition also shows.
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT COUNT(*) FROM amounts WHERE amount = :a"), {{"a", Currency::FromRaw(1000)}}),
              QStringList{"10000"});
}

TEST_F(Semantics, DecimalsRoundToTheColumnScaleAndOverflowIsAnError)
{
    // 2.0005 into scale 3 becomes 2.001. 3.14159 into money becomes 3.1416.
    s->Execute(QStringLiteral("INSERT INTO amounts(id, amount, cash) VALUES (1, 2.0005, 3.14159)"));
    // -2.0005 becomes -2.001: the half rounds away from zero, not upward or to even.
    s->Execute(QStringLiteral("INSERT INTO amounts(id, amount, cash) VALUES (2, -2.0005, NULL)"));
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT amount, cash FROM amounts ORDER BY id")), (QStringList{"2.001|3.1416", "-2.001|NULL"}));
    // 1234567890123456 has 16 integer digits, but decimal(18, 3) leaves room for 15, so the insert
    // is an overflow error, not a truncation.
    EXPECT_THROW(s->Execute(QStringLiteral("INSERT INTO amounts(id, amount) VALUES (3, 1234567890123456)")), ESqlError);
    // Row 1 holds 2.001. Times 3 is 6.003, cast to two places 6.00. Divided by 4 it is 0.50025,
    // printed with the 14 places of the result type.
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT CAST(amount * 3 AS decimal(18, 2)), amount / 4 FROM amounts WHERE id = 1")),
              QStringList{"6.00|0.50025000000000"});   // decimal(18, 3) / 4, an int, is decimal(29, 14)
}

TEST_F(Semantics, DatesFollowTheSessionDateFormat)
{
    // Both parameters are text cast under DMY. DATEADD(month, 1) from 31 January and
    // DATEADD(month, -1) from 31 March both clamp to 29 February, 2024 being a leap year. DATEDIFF
    // from March back to February is -1, and style 104 prints dd.mm.yyyy.
    auto r = s->Open(QStringLiteral(
        "SET DATEFORMAT DMY\n"
        "DECLARE @FirstDate DATETIME, @SecondDate DATETIME\n"
        "SET @FirstDate = CAST(:FirstDate AS DATETIME)\n"
        "SET @SecondDate = CAST(:SecondDate AS DATETIME)\n"
        "SELECT @FirstDate, @SecondDate, DATEADD(month, 1, '31.01.2024'), DATEADD(month, -1, @FirstDate), DATEADD(day, 1, @SecondDate),"
        " DATEDIFF(month, @FirstDate, @SecondDate), YEAR(@SecondDate), CONVERT(varchar(10), @SecondDate, 104)"),
        {{"FirstDate", "31.03.2024"}, {"SecondDate", "01.02.2024"}});
    // A CAST to DATETIME reports the DateTime column type, not text.
    EXPECT_EQ(r->Columns()[0].Type, TSqlDataType::DateTime);
    EXPECT_EQ(RenderAll(*r), QStringList{"2024-03-31|2024-02-01|2024-02-29|2024-02-29|2024-02-02|-1|2024|01.02.2024"});
    // MDY reads the same text the other way; a day 13 is then no month
    EXPECT_EQ(Query(*s, QStringLiteral("SET DATEFORMAT MDY SELECT CAST('02.01.2024' AS DATETIME)")), QStringList{"2024-02-01"});
    // This SET DATEFORMAT MDY stays in force for the session, which is why the next insert of
    // '15.02.2024' (month 15) fails until DMY is set again.
    EXPECT_THROW(Query(*s, QStringLiteral("SET DATEFORMAT MDY SELECT CAST('13.01.2024' AS DATETIME)")), ESqlError);
    // the setting stays with the session until changed
    EXPECT_THROW(s->Execute(QStringLiteral("INSERT INTO amounts(id, d) VALUES (1, '15.02.2024 10:30')")), ESqlError);
    // Restores day-first reading for the rest of the test.
    s->Execute(QStringLiteral("SET DATEFORMAT DMY"));
    // a date-time parameter compares with a stored date-time
    s->Execute(QStringLiteral("INSERT INTO amounts(id, d) VALUES (1, '15.02.2024 10:30')"));
    // The fraction .4375 of a day is 10.5 hours, i.e. 10:30. The whole part is the serial rendered
    // as 2024-02-15 elsewhere, so this matches the row just inserted.
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT id FROM amounts WHERE d = :d"), {{"d", Variant::FromDate(45337.4375)}}),
              QStringList{"1"});
    // The upper bound '29.02.2024' is midnight, still later than 15 February 10:30.
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT id FROM amounts WHERE d BETWEEN '01.02.2024' AND '29.02.2024'")), QStringList{"1"});
}

// Date-times compared with values read the column without its numeric affinity and compare
// as bytes; compared with another column or as an expression they keep the general form.
// Both must give the server's answers, NULLs and the reversed range included.
TEST_F(Semantics, DateComparisonsAnswerAlikeWithValuesAndColumns)
{
    // d is datetime and sd is smalldatetime, so column-to-column cases mix the two types.
    s->Execute(QStringLiteral("CREATE TABLE periods(id int, d datetime, sd smalldatetime)"));
    // The index on d lets comparisons of d with a value take the byte form the comment above
    // describes.
    s->Execute(QStringLiteral("CREATE INDEX IX_periods_d ON periods (d)"));
    // Row 3 sits at 29.02 23:59:59.997, just past @Second (midnight). Row 4 has a NULL d and row 3
    // a NULL sd. Row 5's sd is one day earlier than its d.
    s->Execute(QStringLiteral("SET DATEFORMAT DMY\n"
                              "INSERT INTO periods(id, d, sd) VALUES (1, '01.02.2024', '01.02.2024'), (2, '15.02.2024 10:30', '15.02.2024 10:30'),"
                              " (3, '29.02.2024 23:59:59.997', NULL), (4, NULL, '01.03.2024'), (5, '01.03.2024', '29.02.2024')"));
    struct Case { const char* where; const char* ids; };
    // Row 3 is outside BETWEEN @First AND @Second but inside the explicit 23:59:59.997 bound. NOT
    // BETWEEN and <> drop NULL row 4, and d = NULL matches nothing. Cast to smalldatetime, row 3
    // rounds up to the minute 01.03.2024 00:00 and so equals '01.03.2024' alongside row 5.
    const Case cases[] = {
        {"d BETWEEN @First AND @Second", "1,2"},
        {"d NOT BETWEEN @First AND @Second", "3,5"},
        {"d BETWEEN @Second AND @First", ""},
        {"d BETWEEN :from AND '29.02.2024 23:59:59.997'", "1,2,3"},
        {"d = '01.03.2024'", "5"},
        {"d <> '01.03.2024'", "1,2,3"},
        {"d < :at", "1"},
        {"d <= :at", "1,2"},
        {"'29.02.2024' <= d", "3,5"},
        {"d > @First", "2,3,5"},
        {"d = NULL", ""},
        {"sd = '15.02.2024 10:30'", "2"},
        {"sd BETWEEN @First AND d", "1,2,5"},
        // column with column, and expressions: the general form
        {"d = sd", "1,2"},
        {"d > sd", "5"},
        {"sd < d", "5"},
        {"DATEADD(day, 0, d) BETWEEN @First AND @Second", "1,2"},
        {"ISNULL(d, '01.01.1900') < @First", "4"},
        {"CAST(d AS smalldatetime) = '01.03.2024'", "3,5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // Every case runs as a full batch with all four parameters bound, whether or not the
        // clause uses them.
        const QStringList ids = Query(*s, QStringLiteral("SET DATEFORMAT DMY\nDECLARE @First DATETIME, @Second DATETIME\n"
                                                         "SET @First = CAST(:first AS DATETIME)\nSET @Second = CAST(:second AS DATETIME)\n"
                                                         "SELECT id FROM periods WHERE %1 ORDER BY id").arg(QString::fromUtf8(c.where)),
                                      {{"first", "01.02.2024"}, {"second", "29.02.2024"}, {"from", "01.02.2024"}, {"at", "15.02.2024 10:30"}});
        // No matching rows gives an empty join, which is what the "" cases expect.
        EXPECT_EQ(ids.join(u','), QString::fromUtf8(c.ids));
    }
}

// A short piece of text compared with a list of literals without letters or trailing blanks
// compares as bytes; any other list keeps the collation. The answers are the server's.
TEST_F(Semantics, InListsOfShortTextAnswerUnderTheCollation)
{
    // Row 3 '12. ' ends in a blank and row 6 is empty. Row 7 holds a Cyrillic letter, so its bytes
    // are not ASCII. Row 5 is NULL.
    s->Execute(QStringLiteral("INSERT INTO amounts(id, name) VALUES (1, '12.'), (2, '12,'), (3, '12. '), (4, 'Ab'), (5, NULL), (6, ''),"
                              " (7, N'7я.'), (8, '12')"));
    struct Case { const char* where; const char* ids; };
    // RIGHT(name, 1) of row 3 is a blank, not '.', so it falls out of the first IN. NOT IN drops
    // NULL row 5. RIGHT(name, 0) is '' for every non-NULL row. A NULL in the list or a one-value
    // subquery adds no rows.
    const Case cases[] = {
        {"RIGHT(name, 1) IN ('.', ',')", "1,2,7"},
        {"RIGHT(name, 1) NOT IN ('.', ',')", "3,4,6,8"},
        {"RIGHT(name, 2) IN ('.', ',')", "3"},        // '. ' is '.' under the collation
        {"RIGHT(name, 2) IN ('2.', '. ')", "1,3"},       // '. ' of row 3 and '2.' of row 1
        {"RIGHT(name, 3) IN ('2. ', '12')", "3,8"},       // a listed blank keeps the collation
        {"LEFT(name, 1) IN ('a', '1')", "1,2,3,4,8"},     // letters keep it too
        {"RIGHT(name, 0) IN ('')", "1,2,3,4,6,7,8"},
        {"RIGHT(name, 1) IN ('.', NULL)", "1,7"},
        {"RIGHT(name, 1) IN (SELECT '.')", "1,7"},
    };
    // Each clause filters the same rows; the matching ids are compared as one comma-joined string.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(Query(*s, QStringLiteral("SELECT id FROM amounts WHERE %1 ORDER BY id").arg(QString::fromUtf8(c.where))).join(u','),
                  QString::fromUtf8(c.ids));
    }
}

TEST_F(Semantics, StrictCastsAndConcatenation)
{
    struct Case { const char* expr; const char* result; };
    // Blanks around '  42 ' are ignored, and '' casts to 0. '5' + 1 turns the text into a number.
    // An empty text as a datetime is 1900-01-01. When PATINDEX finds no non-zero digit it gives 0,
    // and SUBSTRING from 0 still returns the whole '0000'. Position 16 in the Cyrillic code counts
    // characters, not bytes. A CAST to varchar(3) truncates quietly.
    const Case ok[] = {
        {"CAST('  42 ' AS int)", "42"},
        {"CAST('' AS int)", "0"},
        {"'A' + '-' + CAST(2024 AS VARCHAR) + '-' + RIGHT('0000000000' + CAST(15 AS VARCHAR), 10)", "A-2024-0000000015"},
        {"1 + 2", "3"},
        {"'5' + 1", "6"},
        {"CAST(NULL AS varchar(10)) + 'x'", "NULL"},
        {"ISNULL(CAST(NULL AS datetime), '')", "1900-01-01"},
        {"ISNULL(CAST(NULL AS decimal(18, 3)), 0)", "0.000"},
        {"LEN('abc   ')", "3"},
        {"SUBSTRING('000123', PATINDEX('%[^0]%', '000123'), 50)", "123"},
        {"SUBSTRING('0000', PATINDEX('%[^0]%', '0000'), 50)", "0000"},
        {"CASE WHEN RIGHT('12,', 1) IN ('.', ',') THEN SUBSTRING('12,', 1, LEN('12,') - 1) ELSE '12,' END", "12"},
        {"CAST(SUBSTRING('АБВ-ГДЕ-2024-0000000015', 16, 10) AS bigint)", "15"},
        {"CAST('ABCDEF' AS varchar(3))", "ABC"},
    };
    // Each expression is a one-column SELECT whose single rendered value is compared; NULL renders
    // as the text NULL.
    for (const Case& c : ok) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(Query(*s, QStringLiteral("SELECT ") + QString::fromUtf8(c.expr)), QStringList{QString::fromUtf8(c.result)});
    }
    // '31.02.2024' is no date whichever way it is read. 'x' + 1 tries to make x a number. 300 is
    // above tinyint's 255. Each must raise ESqlError rather than yield a value.
    const char* bad[] = {"CAST('12x' AS int)", "CAST('1.5' AS int)", "CAST('abc' AS decimal(18, 3))", "CAST('31.02.2024' AS datetime)",
                         "'x' + 1", "CAST(300 AS tinyint)", "1 / 0"};
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        EXPECT_THROW(Query(*s, QStringLiteral("SELECT ") + QString::fromLatin1(b)), ESqlError);
    }
    // too long text for a column is refused, as the server does
    try {
        // 21 characters into varchar(20) raises an error, unlike the silent CAST to varchar(3)
        // above.
        s->Execute(QStringLiteral("INSERT INTO amounts(id, name) VALUES (1, REPLICATE('x', 21))"));
        FAIL();
    } catch (const ESqlError& e) {
        // The whole message text is compared, so any change to its wording breaks this check.
        EXPECT_EQ(e.Message(), QStringLiteral("String or binary data would be truncated."));
    }
}

// Positions and lengths count characters, in ASCII text (read byte for byte) as in Cyrillic.
TEST_F(Semantics, StringFunctionsCountCharacters)
{
    struct Case { const char* expr; const char* result; };
    // SUBSTRING('abcdef', 0, 3) counts position 0 into its length and gives 'ab'; start -2 with
    // length 5 also reaches only position 2. LEN ignores trailing blanks: 2 + 0 + 200 + 0 = 202.
    // PATINDEX: 0 + 3·10 + 3·100 = 330, and 3 + 4·10 + 3·100 = 343 with case-insensitive ranges.
    // Last, 1 + 3·10 + 0·100 + 2·1000 = 2031, since '%b' must end at the text's end.
    const Case cases[] = {
        {"'[' + RIGHT('abc', 5) + '|' + RIGHT('абв', 5) + ']'", "[abc|абв]"},
        {"'[' + RIGHT('abc', 0) + '|' + LEFT('abc', 0) + '|' + LEFT('abc', 2) + '|' + LEFT('аbв', 2) + ']'", "[||ab|аb]"},
        {"'[' + RIGHT('12.', 1) + '|' + RIGHT('1я.', 2) + ']'", "[.|я.]"},
        {"'[' + SUBSTRING('abcdef', 0, 3) + '|' + SUBSTRING('abcdef', -2, 5) + '|' + SUBSTRING('abcdef', 5, 10) + ']'", "[ab|ab|ef]"},
        {"'[' + SUBSTRING('abcdef', 9, 2) + '|' + SUBSTRING('abcdef', 2, 0) + '|' + SUBSTRING('абвгде', 2, 3) + ']'", "[||бвг]"},
        {"'[' + SUBSTRING('ab cd  ', 3, 10) + ']'", "[ cd  ]"},
        {"LEN('ab  ') + LEN('  ') * 10 + LEN('аб ') * 100 + LEN('') * 1000", "202"},
        {"PATINDEX('%[^0]%', '000') + PATINDEX('%[^0]%', '0012') * 10 + PATINDEX('%[^0]%', '00я') * 100", "330"},
        {"PATINDEX('%[B-D]%', 'aac') + PATINDEX('%[^a-c]%', 'ABCd') * 10 + PATINDEX('%Я%', 'абя') * 100", "343"},
        {"PATINDEX('a%', 'abc') + PATINDEX('%c', 'abc') * 10 + PATINDEX('%b', 'abc') * 100 + PATINDEX('%b_%', 'abc') * 1000",
         "2031"},
        {"ISNULL(RIGHT(CAST(NULL AS varchar(5)), 1), 'n') + ISNULL(SUBSTRING(CAST(NULL AS varchar(5)), 1, 1), 'n')", "nn"},
        {"'[' + RIGHT(12345, 2) + '|' + SUBSTRING(12345, 2, 2) + ']'", "[45|23]"},
        // results taken by further functions: cut from the start, the middle and the end, empty, long
        {"'[' + SUBSTRING(SUBSTRING('abcdef', 2, 4), 2, 2) + '|' + RIGHT(LEFT('abcdef', 4), 2) + '|' + LEFT(RIGHT('abcdef', 4), 0) + ']'",
         "[cd|cd|]"},
        {"LEN(SUBSTRING(REPLICATE('ab', 100), 2, 150)) + LEN(RIGHT(REPLICATE('x', 200) + 'yz', 130)) * 1000", "130150"},
        {"PATINDEX('%[^0]%', RIGHT('x00012', 5)) + LEN(LEFT('ab   cd', 5)) * 10", "24"},
        // ASCII where the function takes its characters, other text elsewhere, and the reverse
        {"'[' + RIGHT('абв12', 2) + '|' + RIGHT('12абв', 2) + '|' + LEFT('ab€cd', 2) + '|' + LEFT('€abcd', 2) + ']'", "[12|бв|ab|€a]"},
        {"'[' + SUBSTRING('ab€cd', 1, 2) + '|' + SUBSTRING('ab€cd', 2, 3) + '|' + SUBSTRING('ab€cd', 4, 9) + '|' + RIGHT('я', 5) + ']'",
         "[ab|b€c|cd|я]"},
        // a length or position less a count
        {"'[' + CAST(LEN('') - 1 AS varchar) + '|' + CAST(LEN('abc') - 2147483647 AS varchar) + '|' + CAST(PATINDEX('%x%', 'abc') - 1 AS varchar) + ']'",
         "[-1|-2147483644|-1]"},
    };
    // Same single-value check as in StrictCastsAndConcatenation. Several cases pack many results
    // into one string or sum weighted by powers of ten, so one query tests several functions.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(Query(*s, QStringLiteral("SELECT ") + QString::fromUtf8(c.expr)), QStringList{QString::fromUtf8(c.result)});
    }
    // a NUL inside the text is a character like any other
    const QString withNul = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
    // 'ab', NUL, 'cd' is five characters. RIGHT 3 keeps the NUL and gives length 3, and LEFT 4
    // gives 4, so the NUL neither ends nor shortens the text.
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT LEN(RIGHT(:p, 3)), LEN(SUBSTRING(:p, 2, 3)), LEN(LEFT(:p, 4)), LEN(RIGHT(:p, 2))"), {{"p", withNul}}),
              QStringList{"3|3|4|2"});
    // Negative lengths are errors. The arithmetic ones leave int range: 1 + 2147483647, 2 +
    // 2147483647 and -2147483647 - 2 each overflow by one or more.
    for (const char* b : {"RIGHT('abc', -1)", "LEFT('абв', -1)", "SUBSTRING('abc', 1, -1)", "SUBSTRING('абв', 1, -1)",
                          "LEN('a') - -2147483647", "LEN('ab') + 2147483647", "-2147483647 - LEN('ab')"}) {
        SCOPED_TRACE(b);
        EXPECT_THROW(Query(*s, QStringLiteral("SELECT ") + QString::fromUtf8(b)), ESqlError);
    }
}

// PATINDEX reads an ASCII pattern once per statement and answers ASCII text from it; other
// text takes the character road. Each subject is asked as written and with its x spelled as я
// (no pattern here tells the two apart), so both roads must give the same position.
TEST_F(Semantics, PatindexAnswersAlikeOnBothRoads)
{
    struct Case { const char* pattern; const char* subject; int position; };
    // Empty brackets '[]' and '[]]' match nothing here, and a lone '%' gives 0 even on 'x'. [B]
    // matches b regardless of case. A pattern without a leading '%' must match at position 1, and
    // one without a trailing '%' must end at the text's end.
    const Case cases[] = {
        {"%[^0]%", "000x12", 4}, {"%[^0]%", "000", 0},   {"%[^0]%", "", 0},      {"%0%", "xx0", 3},
        {"%_%", "", 0},          {"%_%", "x", 1},        {"%[0-9]%", "xx7x", 3}, {"%[^0-9]%", "12x", 3},
        {"%[.,]%", "12,5", 3},   {"%[%", "x[", 2},       {"%]%", "x]", 2},       {"%[]%", "x]", 0},
        {"%[B]%", "xbx", 2},     {"%[^0]%%", "0x", 2},   {"%%[^0]%", "0x", 2},   {"%[]]%", "x]", 0},
        {"%0_%", "x0x", 2},      {"0%", "0x", 1},        {"%0", "x0", 2},        {"%", "x", 0},
        {"%", "", 0},            {"", "x", 0},
    };
    for (const Case& c : cases) {
        const QString subject = QString::fromUtf8(c.subject);
        // Each subject is tried twice, as given and with its x replaced by я.
        for (const QString& text : {subject, QString(subject).replace(u'x', QStringLiteral("я"))}) {
            SCOPED_TRACE((QString::fromUtf8(c.pattern) + u' ' + text).toStdString());
            // The same pattern is given once as a parameter and once inlined as a literal, so both
            // readings must return the expected position, "n|n".
            EXPECT_EQ(Query(*s, QStringLiteral("SELECT PATINDEX(:p, :s), PATINDEX('%1', :s)").arg(QString::fromUtf8(c.pattern)),
                            {{"p", QString::fromUtf8(c.pattern)}, {"s", text}}),
                      QStringList{QStringLiteral("%1|%1").arg(c.position)});
        }
    }
    // a pattern that changes from row to row is read again for each
    s->Execute(QStringLiteral("CREATE TABLE pats(id int, pat varchar(10), subj nvarchar(10))"));
    // The pattern column changes between rows 1, 2, 3 and 4, so a reading kept from one row would
    // give a wrong answer on the next. Row 6 has a NULL pattern and row 7 a NULL subject.
    s->Execute(QStringLiteral("INSERT INTO pats(id, pat, subj) VALUES (1, '%[^0]%', '0012'), (2, '%[^1]%', '0012'), (3, '%[^0]%', '0012'),"
                              " (4, '%2%', '0012'), (5, '%[^0]%', N'00я1'), (6, NULL, '0012'), (7, '%[^0]%', NULL), (8, '%[^0]%', '0012')"));
    // The second column uses one fixed literal pattern across all rows and is NULL only where the
    // subject is.
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT PATINDEX(pat, subj), PATINDEX('%[^0]%', subj) FROM pats ORDER BY id")),
              (QStringList{"3|3", "1|3", "3|3", "4|3", "3|3", "NULL|3", "NULL|NULL", "3|3"}));
}

TEST_F(Semantics, TempTablesBelongToTheirConnection)
{
    // Drop-if-exists, then create under the tempdb.. prefix, then insert under the bare #x name;
    // both spellings must reach the same table.
    s->Execute(QStringLiteral("if object_id('tempdb..#x','U') is not NULL\ndrop table tempdb..#x\n\nCREATE TABLE tempdb..#x(a int)\n"
                              "INSERT INTO #x (a) VALUES (1)"));
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT a FROM #x")), QStringList{"1"});
    // The catalog name in upper case opens the same catalog, as the shared dbo.amounts check at
    // the end confirms.
    auto other = Connect(QStringLiteral("MAINDATABASE"));
    // On the other connection OBJECT_ID finds no #x, and reading it is an error: the temp table is
    // private to s.
    EXPECT_EQ(Query(*other, QStringLiteral("SELECT CASE WHEN OBJECT_ID('tempdb..#x') IS NULL THEN 0 ELSE 1 END")), QStringList{"0"});
    EXPECT_THROW(Query(*other, QStringLiteral("SELECT a FROM #x")), ESqlError);
    // the drop-and-create idiom empties the table on the owner
    s->Execute(QStringLiteral("if object_id('tempdb..#x','U') is not NULL\ndrop table tempdb..#x\n\nCREATE TABLE tempdb..#x(a int)"));
    // Running the drop-and-create idiom again on the owner leaves the table empty.
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT COUNT(*) FROM #x")), QStringList{"0"});
    // permanent tables are shared
    s->Execute(QStringLiteral("INSERT INTO amounts(id) VALUES (7)"));
    // The dbo. prefix is accepted, and a row inserted on s is visible on the other connection.
    EXPECT_EQ(Query(*other, QStringLiteral("SELECT id FROM dbo.amounts")), QStringList{"7"});
}

TEST_F(Semantics, PreparedCommandsSurviveRecreatedTables)
{
    const QString create = QStringLiteral("if object_id('tempdb..#c','U') is not NULL\ndrop table tempdb..#c\n\nCREATE TABLE tempdb..#c(a int, b varchar(5))");
    // All three commands are prepared once, before the table they use exists, and are reused after
    // each drop and re-create.
    auto cr = s->Prepare(create);
    auto ins = s->Prepare(QStringLiteral("INSERT INTO #c (a, b) VALUES (:a, :b)"));
    auto sel = s->Prepare(QStringLiteral("SELECT COUNT(*), MAX(b) FROM #c"));
    // Run r re-creates #c and inserts r + 1 rows with b = r, so the select must report r + 1 rows
    // with maximum r. A stale binding to an earlier table would show leftover rows.
    for (int run = 0; run < 3; ++run) {
        cr->Execute();
        // Execute returns the number of rows affected, one per insert.
        for (int i = 0; i <= run; ++i) EXPECT_EQ(ins->Execute({{"a", i}, {"b", QString::number(run)}}), 1);
        EXPECT_EQ(RenderAll(*sel->Open()), QStringList{QStringLiteral("%1|%2").arg(run + 1).arg(run)});
    }
    // statements after the row set run once it has been read
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT a FROM #c WHERE a = 0\nDELETE FROM #c")), QStringList{"0"});
    // The DELETE in the previous batch ran only after the SELECT's rows had been read, and it
    // emptied the table.
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT COUNT(*) FROM #c")), QStringList{"0"});
    // GETDATE() compares with a text date, which is converted for the comparison.
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT CASE WHEN GETDATE() > '01.01.2024' THEN 1 ELSE 0 END")), QStringList{"1"});
}

TEST_F(Semantics, BatchVariablesTableVariablesAndIf)
{
    QStringList r = Query(*s, QStringLiteral(
        "SET NOCOUNT ON\n"
        "DECLARE @n int, @t varchar(10)\n"
        "DECLARE @dup TABLE (v varchar(25))\n"
        "SET @n = 2\n"
        "INSERT INTO @dup (v) VALUES ('a')\n"
        "INSERT INTO @dup (v) SELECT 'b'\n"
        "IF @n > 1 SET @t = 'big' ELSE SET @t = 'small'\n"
        "IF NOT EXISTS (SELECT v FROM @dup WHERE v = 'c')\n"
        "BEGIN\n INSERT INTO @dup (v) VALUES ('c')\n SET @n = @n + 10\nEND\n"
        "SELECT @t AS t, @n AS n, (SELECT COUNT(*) FROM @dup) AS c"));
    // @n starts at 2, IF picks 'big', and the EXISTS branch adds 'c' and 10. The result is 12 with
    // three rows in @dup.
    EXPECT_EQ(r, QStringList{"big|12|3"});
    // table variables live for one batch only
    EXPECT_THROW(Query(*s, QStringLiteral("SELECT v FROM @dup")), ESqlError);
    // A variable never declared in the batch is an error, not a NULL.
    EXPECT_THROW(Query(*s, QStringLiteral("SELECT @undeclared")), ESqlError);
}

TEST_F(Semantics, GeneratedTableScriptsAreAccepted)
{
    // Server-generated script clauses are accepted: COLLATE, ON [PRIMARY], WITH (...) options,
    // CLUSTERED/NONCLUSTERED and a named DEFAULT.
    s->Execute(QStringLiteral(
        "CREATE TABLE [dbo].[DararedZeroExclude](\n"
        "  [idRecord] [int] IDENTITY(1,1) NOT NULL,\n"
        "  [filial] [smallint] NOT NULL,\n"
        "  [invoice] [varchar](25) COLLATE Cyrillic_General_CI_AS NOT NULL,\n"
        "  [hide] [bit] NOT NULL CONSTRAINT [DF_hide] DEFAULT ((0)),\n"
        " CONSTRAINT [PK_DararedZeroExclude] PRIMARY KEY CLUSTERED ([idRecord] ASC)\n"
        "  WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF) ON [PRIMARY]\n"
        ") ON [PRIMARY]\n"
        "CREATE NONCLUSTERED INDEX [IX_invoice] ON [dbo].[DararedZeroExclude] ([invoice] ASC) WITH (SORT_IN_TEMPDB = OFF) ON [PRIMARY]"));
    s->Execute(QStringLiteral("INSERT INTO DararedZeroExclude(filial, invoice) VALUES (1, 'X')"));
    // identity 1, filial 1, 'X', and hide filled from DEFAULT ((0)).
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT * FROM [dbo].[DararedZeroExclude]")), QStringList{"1|1|X|0"});
}

TEST_F(Semantics, IdentityTopAndFullJoin)
{
    // Б is inserted first and gets idRecord 1; А gets 2.
    s->Execute(QStringLiteral("INSERT INTO DararedSigners(filial, fio) VALUES (2, 'Б')"));
    s->Execute(QStringLiteral("INSERT INTO DararedSigners(filial, fio) VALUES (1, 'А')"));
    // Sorting by filial puts А (idRecord 2) first.
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT * FROM DararedSigners ORDER BY filial, fio")), (QStringList{"2|1|А", "1|2|Б"}));
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT TOP 1 fio FROM DararedSigners ORDER BY idRecord DESC")), QStringList{"А"});
    s->Execute(QStringLiteral("INSERT INTO amounts(id, name) VALUES (1, 'а')"));
    s->Execute(QStringLiteral("INSERT INTO amounts(id, name) VALUES (3, 'в')"));
    QStringList r = Query(*s, QStringLiteral(
        "SELECT ISNULL(sig.fio, a.name), sig.filial, a.id FROM DararedSigners sig FULL JOIN amounts a ON sig.fio = a.name ORDER BY 1"));
    EXPECT_EQ(r, (QStringList{"А|1|1", "Б|2|NULL", "в|NULL|3"}));
    // Column metadata comes from the row set, read here without taking any rows.
    auto cols = s->Open(QStringLiteral("SELECT * FROM DararedSigners"))->Columns();
    ASSERT_EQ(cols.size(), 3u);
    // idRecord is flagged as both auto-increment and key, while fio is not a key.
    EXPECT_TRUE(cols[0].AutoIncrement);
    EXPECT_TRUE(cols[0].Key);
    EXPECT_FALSE(cols[2].Key);
    EXPECT_EQ(cols[2].BaseTable, QStringLiteral("DararedSigners"));
    EXPECT_EQ(cols[2].BaseColumn, QStringLiteral("fio"));
    // a computed column has no base; a derived table passes its base through
    auto d = s->Open(QStringLiteral("SELECT x.fio AS name, UPPER(x.fio) AS up FROM (SELECT fio FROM dbo.DararedSigners) x"))->Columns();
    EXPECT_EQ(d[0].Name, QStringLiteral("name"));
    EXPECT_EQ(d[0].BaseColumn, QStringLiteral("fio"));
    EXPECT_TRUE(d[1].BaseTable.isEmpty());
    EXPECT_EQ(cols[1].Type, TSqlDataType::SmallInt);
    EXPECT_EQ(cols[2].Type, TSqlDataType::VarChar);
    EXPECT_EQ(cols[2].Size, 100);
}

// The right side of a FULL JOIN is read from an indexed copy (SQLite indexes nothing
// there by itself): the copy follows the data and parameters of every run, keeps text
// keys case- and trailing-blank-insensitive and decimals exact, and is made again after
// a rolled-back transaction took it away.
TEST_F(Semantics, FullJoinOnAComputedKeyOfADerivedTable)
{
    s->Execute(QStringLiteral("CREATE TABLE refs(nsf varchar(30), summ decimal(18, 3), mes datetime)"));
    s->Execute(QStringLiteral("INSERT INTO amounts(id, name) VALUES (1, 'ab-1'), (2, 'AB-2  '), (3, 'ab-3')"));
    // '1-ab-1' and '1-AB-1' fall into one group under the collation, summing 1.105 + 2.2 = 3.305.
    // SUBSTRING from 3 turns '1-ab-2' into 'ab-2', which matches 'AB-2  ' despite case and
    // trailing blanks. 'zz-9' matches nothing. Row 3's reference is dated March.
    s->Execute(QStringLiteral("INSERT INTO refs(nsf, summ, mes) VALUES ('1-ab-1', 1.105, '01.02.2024'), ('1-AB-1', 2.2, '01.02.2024'),"
                              " ('1-ab-2', 0.001, '01.02.2024'), ('1-zz-9', 5, '01.02.2024'), ('1-ab-3', 7, '01.03.2024')"));
    const QString sql = QStringLiteral(
        "SELECT a.id, spr.Summ, spr.NSF FROM amounts a\n"
        "FULL JOIN (SELECT r.NSF, SUM(r.summ) AS Summ FROM refs r WHERE r.mes = CAST(:mes AS DATETIME) GROUP BY r.NSF) spr\n"
        "ON a.name = SUBSTRING(spr.NSF, 3, 25)\n"
        "ORDER BY 1, 3");
    // Prepared once; each Open below binds a different :mes, so the indexed copy must follow the
    // parameter of each run.
    auto q = s->Prepare(sql);
    // ORDER BY 1, 3 sorts the NULL id of the unmatched '1-zz-9' first.
    const QStringList feb{"NULL|5.000|1-zz-9", "1|3.305|1-ab-1", "2|0.001|1-ab-2", "3|NULL|NULL"};
    EXPECT_EQ(RenderAll(*q->Open({{"mes", "01.02.2024"}})), feb);
    // Only '1-ab-3' is dated March, so ids 1 and 2 lose their match.
    EXPECT_EQ(RenderAll(*q->Open({{"mes", "01.03.2024"}})), (QStringList{"1|NULL|NULL", "2|NULL|NULL", "3|7.000|1-ab-3"}));
    s->Execute(QStringLiteral("DELETE FROM refs WHERE nsf = '1-zz-9'"));
    // After the delete, the same February run must lose exactly the '1-zz-9' row; a copy kept from
    // before would still show it.
    EXPECT_EQ(RenderAll(*q->Open({{"mes", "01.02.2024"}})), feb.mid(1));
    // a RIGHT JOIN compiled in a transaction that is rolled back
    auto right = s->Prepare(QString(sql).replace(QLatin1String("FULL JOIN"), QLatin1String("RIGHT JOIN")));
    const QStringList matched{"1|3.305|1-ab-1", "2|0.001|1-ab-2"};
    // The RIGHT JOIN is first opened inside a transaction that is then rolled back. The second
    // Open must give the same matched rows.
    s->BeginTrans();
    EXPECT_EQ(RenderAll(*right->Open({{"mes", "01.02.2024"}})), matched);
    s->RollbackTrans();
    EXPECT_EQ(RenderAll(*right->Open({{"mes", "01.02.2024"}})), matched);
    // the same through INSERT..SELECT
    s->Execute(QStringLiteral("CREATE TABLE #r(id int, summ decimal(18, 3))"));
    // ORDER BY and the NSF column are cut off and the SELECT feeds an INSERT. Execute reports
    // three rows written.
    EXPECT_EQ(s->Execute(QStringLiteral("INSERT INTO #r (id, summ) ") + sql.left(sql.indexOf(QLatin1String("ORDER"))).replace(
                             QLatin1String(", spr.NSF"), QString()), {{"mes", "01.02.2024"}}), 3);
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT id, summ FROM #r ORDER BY id")), (QStringList{"1|3.305", "2|0.001", "3|NULL"}));
    // and through SELECT..INTO, which runs in parts
    s->Execute(sql.left(sql.indexOf(QLatin1String("ORDER"))).replace(QLatin1String(" FROM amounts"), QLatin1String(" INTO #si FROM amounts")),
               {{"mes", "01.03.2024"}});
    // SELECT..INTO with the March parameter creates #si holding ids 1 and 2 without a match and id
    // 3 with 7.000.
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT id, Summ FROM #si ORDER BY id")), (QStringList{"1|NULL", "2|NULL", "3|7.000"}));
}

TEST_F(Semantics, SelectIntoIdentityValuesAndHints)
{
    s->Execute(QStringLiteral("INSERT INTO DararedSigners(filial, fio) VALUES (1, 'Иванов')"));
    // The second signer gets idRecord 2; SCOPE_IDENTITY() and @@IDENTITY both report it in the
    // same batch.
    EXPECT_EQ(Query(*s, QStringLiteral("INSERT INTO DararedSigners(filial, fio) VALUES (2, 'Петров')\nSELECT SCOPE_IDENTITY(), @@IDENTITY")),
              QStringList{"2|2"});
    // The bare (NOLOCK) table hint is accepted. SELECT..INTO gives #copy fio's varchar(100) and
    // the cast's decimal type.
    s->Execute(QStringLiteral("SELECT filial, fio, CAST(filial * 2 AS decimal(10, 2)) AS dbl INTO #copy FROM DararedSigners (NOLOCK) WHERE filial > 0"));
    // The WITH (NOLOCK) form and an alias are accepted, and 'ПЕТРОВ' finds 'Петров' under the
    // collation.
    auto r = s->Open(QStringLiteral("SELECT * FROM #copy c WITH (NOLOCK) WHERE fio = 'ПЕТРОВ'"));
    EXPECT_EQ(r->Columns()[1].Type, TSqlDataType::VarChar);
    EXPECT_EQ(r->Columns()[1].Size, 100);
    EXPECT_EQ(r->Columns()[2].Type, TSqlDataType::Decimal);
    EXPECT_EQ(RenderAll(*r), QStringList{"2|Петров|4.00"});
    s->Execute(QStringLiteral("CREATE TABLE #other(a int)"));
    // One DROP TABLE with two names removes both.
    s->Execute(QStringLiteral("DROP TABLE #copy, #other"));
    EXPECT_THROW(Query(*s, QStringLiteral("SELECT * FROM #other")), ESqlError);
}

TEST_F(Semantics, ParametersByNameAndPosition)
{
    // Parameter names match without regard to case ("NAME" binds :name), and their order in the
    // list does not matter.
    s->Execute(QStringLiteral("INSERT INTO amounts(id, amount, cash, d, name) VALUES (:id, :amount, :cash, :d, :name)"),
               {{"NAME", "Текст"}, {"id", 1}, {"amount", Bcd("12.345")},
                {"cash", Currency::FromRaw(123456)}, {"d", Variant::FromDate(45337.5)}});
    // Positional binding: Variant::Null() and an empty Variant() both store NULL, while "" stays
    // an empty text.
    s->Execute(QStringLiteral("INSERT INTO amounts(id, amount, cash, d, name) VALUES (?, ?, ?, ?, ?)"),
               {{QString(), 2}, {QString(), Variant::Null()}, {QString(), Variant()}, {QString(), Variant::Null()}, {QString(), ""}});
    auto r = s->Open(QStringLiteral("SELECT id, amount, cash, d, name FROM amounts ORDER BY id"));
    EXPECT_EQ(r->Columns()[1].Type, TSqlDataType::Decimal);
    EXPECT_EQ(r->Columns()[2].Type, TSqlDataType::Money);
    EXPECT_EQ(r->Columns()[3].Type, TSqlDataType::DateTime);
    std::vector<Variant> row;
    ASSERT_TRUE(r->Next(row));
    EXPECT_EQ(row[0].VarType(), varInteger);
    EXPECT_EQ(row[1].VarType(), varFMTBcd);
    EXPECT_EQ(row[2].VarType(), varCurrency);
    EXPECT_EQ(row[3].VarType(), varDate);
    // FromDate(45337.5) is noon of that day. Raw currency 123456 is 12.3456.
    EXPECT_EQ(RenderRow(row), QStringLiteral("1|12.345|12.3456|2024-02-15 12:00:00.000|Текст"));
    ASSERT_TRUE(r->Next(row));
    EXPECT_EQ(RenderRow(row), QStringLiteral("2|NULL|NULL|NULL|"));   // an empty text stays empty, not NULL
    EXPECT_FALSE(r->Next(row));
    r.reset();
    // type hints convert the value first: text to a date under the session's format, a double to an exact decimal
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT :d, :n, :m"), {{"d", "15.02.2024", TSqlDataType::DateTime}, {"n", 2.675, TSqlDataType::Decimal},
                                                              {"m", "1.23456", TSqlDataType::Money}}),
              QStringList{"2024-02-15|2.675|1.2346"});
    // a parameter without a value is an error, named in the message
    try {
        // No parameters are passed at all, so :missing has no value and the error must name it.
        s->Execute(QStringLiteral("DELETE FROM amounts WHERE id = :missing"));
        FAIL();
    } catch (const ESqlError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("missing")));
    }
}

// ISNULL(column, literal) = value is run in an index-friendly form; it must keep the
// server's truth values, NULL included, for text and exact numbers, also under NOT.
TEST_F(Semantics, IsNullEqualityKeepsItsTruthValues)
{
    s->Execute(QStringLiteral("CREATE INDEX IX_amounts_name ON amounts (name)"));
    // Rows cover a NULL name and amount, an empty name with zero, 'Абв' with 5.5, and 'абв ' with
    // a NULL amount.
    s->Execute(QStringLiteral("INSERT INTO amounts(id, amount, name) VALUES (1, NULL, NULL), (2, 0, ''), (3, 5.5, 'Абв'), (4, NULL, 'абв ')"));
    struct Case { const char* isnull; const char* reference; };
    // Each ISNULL form is paired with a CASE spelling of the same logic, which serves as the
    // reference answer for every p and n below.
    const Case forms[] = {
        {"ISNULL(name, '') = ISNULL(:p, '')", "(CASE WHEN name IS NULL THEN '' ELSE name END) = (CASE WHEN :p IS NULL THEN '' ELSE :p END)"},
        {"ISNULL(name, '') = :p", "(CASE WHEN name IS NULL THEN '' ELSE name END) = :p"},
        {":p = ISNULL(name, 'x')", ":p = (CASE WHEN name IS NULL THEN 'x' ELSE name END)"},
        {"NOT (ISNULL(name, '') = :p)", "NOT ((CASE WHEN name IS NULL THEN '' ELSE name END) = :p)"},
        {"ISNULL(amount, 0) = ISNULL(:n, 0)", "(CASE WHEN amount IS NULL THEN 0 ELSE amount END) = (CASE WHEN :n IS NULL THEN 0 ELSE :n END)"},
        {"NOT (ISNULL(amount, 0) = :n)", "NOT ((CASE WHEN amount IS NULL THEN 0 ELSE amount END) = :n)"},
        // built on the ISNULL: compared as a whole
        {"ISNULL(name, '') + 'в' = :p", "(CASE WHEN name IS NULL THEN '' ELSE name END) + 'в' = :p"},
        {"ISNULL(amount, 0) - 5.5 = :n", "(CASE WHEN amount IS NULL THEN 0 ELSE amount END) - 5.5 = :n"},
        {"ISNULL(id, 0) | 1 = 3", "(CASE WHEN id IS NULL THEN 0 ELSE id END) | 1 = 3"},
    };
    // texts holds NULL, empty, a case variant of 'Абв', a value matching nothing, and 'в' and
    // 'абвв' for the concatenation form.
    const Variant texts[] = {Variant::Null(), Variant(QString()), Variant(QStringLiteral("АБВ")), Variant(QStringLiteral("x")),
                             Variant(QStringLiteral("в")), Variant(QStringLiteral("абвв"))};
    // '5.500' and 5.5 are the same value at different scales, and '-5.5' and '4' serve the
    // subtraction form.
    const Variant numbers[] = {Variant::Null(), Bcd("0"), Bcd("5.500"), Bcd("7"), Bcd("-5.5"), Bcd("4")};
    // Both parameters are bound on every query with explicit type hints, even where the clause
    // uses only one.
    auto ids = [&](const char* where, const Variant& p, const Variant& n) {
        return Query(*s, QStringLiteral("SELECT id FROM amounts WHERE ") + QString::fromUtf8(where) + QStringLiteral(" ORDER BY id"),
                     {{"p", p, TSqlDataType::VarChar}, {"n", n, TSqlDataType::Decimal}});
    };
    // Every form is tried with every text and every number: 9 × 6 × 6 pairs of queries.
    for (const Case& c : forms)
        for (const Variant& p : texts)
            for (const Variant& n : numbers) {
                SCOPED_TRACE(std::string(c.isnull) + " p=" + Render(p).toStdString() + " n=" + Render(n).toStdString());
                EXPECT_EQ(ids(c.isnull, p, n), ids(c.reference, p, n));
            }
    // With a NULL parameter, ISNULL(:p, '') is '', which matches the NULL name of row 1 and the
    // empty name of row 2.
    EXPECT_EQ(ids("ISNULL(name, '') = ISNULL(:p, '')", Variant::Null(), Variant::Null()), (QStringList{"1", "2"}));
    // 'абв' matches 'Абв' and 'абв ' under the case- and trailing-blank-insensitive collation.
    EXPECT_EQ(ids("ISNULL(name, '') = ISNULL(:p, '')", QStringLiteral("абв"), Variant::Null()), (QStringList{"3", "4"}));
}

TEST_F(Semantics, BadSqlRaisesTheEnginesMessage)
{
    struct Case { const char* sql; const char* message; };
    const Case cases[] = {
        {"SELEC 1", "Incorrect syntax near 'SELEC'."},
        {"SELECT nosuch FROM amounts", "Invalid column name 'nosuch'."},
        {"SELECT * FROM nosuch", "Invalid object name 'nosuch'."},
        {"SELECT x.id FROM amounts a", "The multi-part identifier \"x.id\" could not be bound."},
        {"SELECT * FROM other.dbo.t", "Database 'other' does not exist. Make sure that the name is entered correctly."},
        {"SELECT 'abc", "Unclosed quotation mark after the character string 'abc'."},
        {"SELECT NOFUNC(1)", "'NOFUNC' is not a recognized built-in function name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            Query(*s, QString::fromUtf8(c.sql));
            // ADD_FAILURE records the failure but lets the loop go on to the next statement.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
}

TEST_F(Semantics, TwoThreadsShareOneConnection)
{
    s->Execute(QStringLiteral("CREATE TABLE counter(n int)"));
    s->Execute(QStringLiteral("INSERT INTO counter(n) VALUES (0)"));
    std::atomic<int> errors{0};
    auto work = [&] {
        try {
            for (int i = 0; i < 200; ++i) {
                // read-modify-write under the session's lock: no update is lost
                std::lock_guard<std::recursive_mutex> g(s->Mutex());
                // Reading n and writing n + 1 happen while the lock is held. Without it, both
                // threads could read the same n and one increment would be lost, breaking the 400
                // total.
                auto r = s->Open(QStringLiteral("SELECT n FROM counter"));
                std::vector<Variant> row;
                r->Next(row);
                int n = row[0].AsInteger();
                // The row set is closed before the UPDATE runs on the same session.
                r.reset();
                s->Execute(QStringLiteral("UPDATE counter SET n = :n"), {{"n", n + 1}});
                // .arg(0) gives #t_0, created by the main thread before the workers start. The
                // threads share session s, so the temp table belongs to their connection and both
                // can write it.
                s->Execute(QStringLiteral("INSERT INTO #t_%1 VALUES (1)").arg(0), {});
            }
        } catch (...) {
            ++errors;
        }
    };
    s->Execute(QStringLiteral("CREATE TABLE #t_0(a int)"));
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(errors.load(), 0);
    // Two threads times 200 increments each: 400.
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT n FROM counter")), QStringList{"400"});
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT COUNT(*) FROM #t_0")), QStringList{"400"});
}

TEST_F(Semantics, AJobThreadAndTheUiThreadInterleaveStatements)
{
    // no lock taken by the callers: each call is serialised by the session itself
    s->Execute(QStringLiteral("CREATE TABLE #job(a int, b varchar(10))"));
    std::atomic<int> errors{0};
    std::thread job([&] {
        try {
            // Prepared and executed entirely on the job thread while the main thread opens row
            // sets on the same session.
            auto ins = s->Prepare(QStringLiteral("INSERT INTO #job (a, b) VALUES (?, ?)"));
            // Values 0..999 give 1000 rows summing to 999 · 1000 / 2 = 499500.
            for (int i = 0; i < 1000; ++i) ins->Execute({{QString(), i}, {QString(), QString::number(i)}});
        } catch (...) {
            ++errors;
        }
    });
    int reads = 0;
    try {
        for (int i = 0; i < 200; ++i) {
            // DararedSigners is empty here, so each Open only runs the statement and reads to its
            // end.
            auto r = s->Open(QStringLiteral("SELECT fio FROM DararedSigners WHERE filial = :f"), {{"f", i}});
            std::vector<Variant> row;
            while (r->Next(row)) {}
            ++reads;
        }
    } catch (...) {
        ++errors;
    }
    job.join();
    EXPECT_EQ(errors.load(), 0);
    EXPECT_EQ(reads, 200);
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT COUNT(*), SUM(a) FROM #job")), QStringList{"1000|499500"});
}

TEST_F(Semantics, CommandsAndResultsOutlivingTheirSession)
{
    s->Execute(QStringLiteral("INSERT INTO DararedSigners(filial, fio) VALUES (1, 'a')"));
    s->Execute(QStringLiteral("INSERT INTO DararedSigners(filial, fio) VALUES (1, 'b')"));
    auto cmd = s->Prepare(QStringLiteral("SELECT fio FROM DararedSigners"));
    auto r = cmd->Open();
    std::vector<Variant> row;
    ASSERT_TRUE(r->Next(row));
    // The session is destroyed while a command and a partly read row set still hold references to
    // it.
    s.reset();
    try {
        // Reading further now raises "The connection is closed." instead of returning rows.
        r->Next(row);
        FAIL();
    } catch (const ESqlError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The connection is closed."));
    }
    EXPECT_THROW(cmd->Execute(), ESqlError);
    // The row set and command are released only after their session is gone.
    r.reset();
    cmd.reset();
}

TEST_F(Semantics, TimeOutInterruptsALongQuery)
{
    // Prepared while the table is empty. After 60 inserts the five-way cross join spans 60^5 =
    // 777,600,000 combinations, far longer than the timeout.
    auto cmd = s->Prepare(QStringLiteral(
        "SELECT COUNT(*) FROM DararedSigners a, DararedSigners b, DararedSigners c, DararedSigners d, DararedSigners e"));
    for (int i = 0; i < 60; ++i)
        s->Execute(QStringLiteral("INSERT INTO DararedSigners(filial, fio) VALUES (1, :f)"), {{"f", QString::number(i)}});
    // The timeout set on the command applies to the Open below.
    cmd->SetTimeout(1);
    try {
        auto r = cmd->Open();
        FAIL() << "finished";
    } catch (const ESqlError& e) {
        // The exact timeout message is checked, so the query was interrupted rather than finished.
        EXPECT_EQ(e.Message(), QStringLiteral("Query timeout expired"));
    }
}

} // namespace

namespace {

// A statement that fails part-way leaves nothing behind: the rows it wrote before the
// failing one are gone with it.
TEST_F(Semantics, AFailedStatementWritesNothing)
{
    // 'Петров' under filial 1 is the key that 'ПЕТРОВ' will collide with.
    s->Execute(QStringLiteral("INSERT INTO DararedSigners(filial, fio) VALUES (1, 'Петров')"));
    s->Execute(QStringLiteral("INSERT INTO amounts(id, name) VALUES (1, 'Иванов'), (2, 'Сидоров'), (3, 'ПЕТРОВ'), (4, 'Орлов')"));
    try {
        // Rows are taken in id order: 'Иванов' and 'Сидоров' go in first, then 'ПЕТРОВ' is a
        // duplicate under the collation.
        s->Execute(QStringLiteral("INSERT INTO DararedSigners(filial, fio) SELECT 1, name FROM amounts ORDER BY id"));
        FAIL() << "duplicate accepted";
    } catch (const ESqlError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("duplicate key"))) << e.Message().toStdString();
    }
    // The two rows written before the failing one are gone too, leaving only the original.
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT COUNT(*) FROM DararedSigners")), QStringList{"1"});
    try {
        // Ids 1 and 2 cast '1' and ids 3 and 4 cast 'x', which fails; none of the updates may
        // remain.
        s->Execute(QStringLiteral("UPDATE amounts SET amount = CAST(CASE WHEN id < 3 THEN '1' ELSE 'x' END AS decimal(18, 3))"));
        FAIL() << "bad cast accepted";
    } catch (const ESqlError&) {
    }
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT COUNT(*) FROM amounts WHERE amount IS NOT NULL")), QStringList{"0"});
}

} // namespace

// A date parameter the calendar cannot hold is refused, never wrapped into a garbage date.
TEST_F(Semantics, DateParametersOutsideTheCalendarAreRefused)
{
    // NaN and ±1e308 are no day at all. 3000000 lies past 2958465 (9999-12-31), and -693594 lies
    // one day before -693593 (0001-01-01), both boundaries checked below.
    for (double dt : {std::nan(""), 1e308, -1e308, 3000000.0, -693594.0}) {
        SCOPED_TRACE(dt);
        EXPECT_THROW(s->Execute(QStringLiteral("INSERT INTO amounts(id, d) VALUES (9, :d)"), {{"d", Variant::FromDate(dt)}}), ESqlError);
    }
    // None of the refused inserts left a row with id 9.
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT COUNT(*) FROM amounts WHERE id = 9")), QStringList{"0"});
    // the first and last days of the calendar still pass
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT :a, :b"), {{"a", Variant::FromDate(-693593.0)}, {"b", Variant::FromDate(2958465.0)}}),
              QStringList{"0001-01-01|9999-12-31"});
}
