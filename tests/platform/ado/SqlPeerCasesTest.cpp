// The embedded engine against SQL Server's documented answers, one table of cases per
// group: each statement with the server's result (rows joined by ';', columns by '|') or
// the start of its error message.
#include "SqlFixture.h"

#include "platform/ado/SqlEngine.h"
#include "platform/rtl/Guards.h"

#include <QThread>

namespace {

struct PeerCase {
    const char* sql;
    const char* answer;   // rows, or "!" and the start of the error text
};

class PeerCases : public SqlFolder {
protected:
    void SetUp() override { s = Create(QStringLiteral("maindatabase")); }
    void Run(const std::vector<const char*>& setup, const std::vector<PeerCase>& cases)
    {
        for (const char* q : setup) s->Execute(QString::fromUtf8(q));
        for (const PeerCase& c : cases) {
            SCOPED_TRACE(c.sql);
            const QString want = QString::fromUtf8(c.answer);
            QString got;
            try {
                got = Query(*s, QString::fromUtf8(c.sql)).join(u';');
            } catch (const ESqlError& e) {
                got = u'!' + e.Message();
            }
            if (want.startsWith(u'!')) EXPECT_TRUE(got.startsWith(want)) << got.toStdString();
            else EXPECT_EQ(got, want);
        }
    }
    std::unique_ptr<TSqlSession> s;
};

TEST_F(PeerCases, Text)
{
    Run({"CREATE TABLE signers(id int, fio varchar(50), branch int)",
         "CREATE TABLE book(fio varchar(50), amount int)",
         "INSERT INTO signers VALUES (1, 'Иванов', 10), (2, 'Петров ', 20), (3, 'сидоров', 30)",
         "INSERT INTO book VALUES ('Иванов  ', 1), ('петров', 2), ('СИДОРОВ ', 3), ('Кузнецов', 4)"},
        {
            // joins pair text as equality does: without case and trailing blanks
            {"SELECT b.amount, s.branch FROM book b INNER JOIN signers s ON s.fio = b.fio ORDER BY b.amount", "1|10;2|20;3|30"},
            {"SELECT b.amount, s.branch FROM book b LEFT JOIN signers s ON s.fio = b.fio ORDER BY b.amount", "1|10;2|20;3|30;4|NULL"},
            {"SELECT b.amount, s.branch FROM book b, signers s WHERE s.fio = b.fio ORDER BY b.amount", "1|10;2|20;3|30"},
            {"SELECT b.amount, s.branch FROM book b JOIN (SELECT fio, branch FROM signers) s ON s.fio = b.fio ORDER BY b.amount", "1|10;2|20;3|30"},
            {"SELECT b.amount, s.branch FROM signers s RIGHT JOIN book b ON s.fio = b.fio ORDER BY b.amount", "1|10;2|20;3|30;4|NULL"},
            {"SELECT COUNT(*) FROM book b WHERE EXISTS (SELECT 1 FROM signers s WHERE s.fio = b.fio)", "3"},
            // computed and literal text under the same collation
            {"SELECT COUNT(*) FROM (SELECT DISTINCT LTRIM(fio) AS f FROM (SELECT fio FROM signers UNION ALL SELECT fio FROM book) u) d", "4"},
            {"SELECT COUNT(DISTINCT RTRIM(fio)) FROM (SELECT fio FROM signers UNION ALL SELECT fio FROM book) u", "4"},
            {"SELECT COUNT(*) FROM (SELECT 'abc' AS x UNION SELECT 'ABC ') u", "1"},
            {"SELECT COUNT(*) FROM (SELECT UPPER(fio) AS f FROM signers UNION SELECT LOWER(fio) FROM book) u", "4"},
            {"SELECT COUNT(*) FROM (SELECT LTRIM(fio) AS f, COUNT(*) AS n FROM book GROUP BY LTRIM(fio)) g", "4"},
            {"SELECT COUNT(*) FROM (SELECT f FROM (SELECT LTRIM(fio) AS f FROM signers UNION ALL SELECT LTRIM(fio) FROM book) u GROUP BY f) g", "4"},
            {"SELECT NULLIF('abc', 'ABC  ')", "NULL"},
            {"INSERT INTO book(fio, amount) SELECT UPPER(fio), 9 FROM signers UNION SELECT LOWER(fio), 9 FROM signers; "
             "SELECT COUNT(*) FROM book WHERE amount = 9", "3"},
            {"SELECT NULLIF(fio, 'ИВАНОВ') FROM signers WHERE id = 1", "NULL"},
            {"SELECT ISNULL(CAST(NULL AS varchar(3)), 'abcdef')", "abc"},
            {"SELECT DATALENGTH('ab  '), DATALENGTH(N'ab'), DATALENGTH(CAST(1 AS int)), DATALENGTH(CAST(NULL AS varchar(5)))", "4|4|4|NULL"},
            // REPLICATE stops at 8,000 bytes unless its text is of a max type
            {"SELECT LEN(REPLICATE('x', 9000)), LEN(REPLICATE(CAST('x' AS varchar(max)), 9000)), LEN(REPLICATE(N'я', 5000)), LEN(REPLICATE('ab', 3))",
             "8000|9000|4000|6"},
            // ISNUMERIC: what converts to any number type, money's currency signs and separators included
            {"SELECT ISNUMERIC('$'), ISNUMERIC('+'), ISNUMERIC('-'), ISNUMERIC('.'), ISNUMERIC('1e5'), ISNUMERIC('$1,000.50'), ISNUMERIC(' 12 ')",
             "1|1|1|1|1|1|1"},
            {"SELECT ISNUMERIC('abc'), ISNUMERIC(''), ISNUMERIC(NULL), ISNUMERIC('1e'), ISNUMERIC('12a'), ISNUMERIC(12)", "0|0|0|0|0|1"},
            // ESCAPE makes the character after it literal: a %, _ or [ then matches only itself
            {"SELECT CASE WHEN '10%' LIKE '10!%' ESCAPE '!' THEN 1 ELSE 0 END, CASE WHEN '105' LIKE '10!%' ESCAPE '!' THEN 1 ELSE 0 END",
             "1|0"},
            {"SELECT CASE WHEN 'a_b' LIKE 'a\\_b' ESCAPE '\\' THEN 1 ELSE 0 END, CASE WHEN 'axb' LIKE 'a\\_b' ESCAPE '\\' THEN 1 ELSE 0 END",
             "1|0"},
            {"SELECT CASE WHEN '[x]' LIKE '![x]' ESCAPE '!' THEN 1 ELSE 0 END, CASE WHEN 'x' LIKE '![x]' ESCAPE '!' THEN 1 ELSE 0 END",
             "1|0"},
            {"SELECT CASE WHEN 'a!b' LIKE 'a!!b' ESCAPE '!' THEN 1 ELSE 0 END, CASE WHEN 'A%B' LIKE 'a#%%' ESCAPE '#' THEN 1 ELSE 0 END",
             "1|1"},
            {"SELECT COUNT(*) FROM signers WHERE fio NOT LIKE '%!%%' ESCAPE '!'", "3"},
            {"SELECT CASE WHEN 'ab' LIKE 'ab!' ESCAPE '!' THEN 1 ELSE 0 END", "0"},   // an escape with nothing after it
            {"SELECT CASE WHEN 'a' LIKE 'a' ESCAPE '!!' THEN 1 ELSE 0 END",
             "!The invalid escape character \"!!\" was specified in a LIKE predicate."},
        });
}

TEST_F(PeerCases, Subqueries)
{
    Run({"CREATE TABLE org(id int)", "INSERT INTO org VALUES (7), (8)", "CREATE TABLE one(id int)", "INSERT INTO one VALUES (7)"},
        {
            {"SELECT (SELECT id FROM org)", "!Subquery returned more than 1 value. This is not permitted when the subquery follows =, !=, <, <= , >, >= or when the subquery is used as an expression."},
            {"SELECT COUNT(*) FROM one WHERE id = (SELECT id FROM org)", "!Subquery returned more than 1 value."},
            {"SELECT (SELECT id FROM one)", "7"},
            {"SELECT (SELECT id FROM org WHERE id > 100)", "NULL"},
            {"SELECT (SELECT MAX(id) FROM org)", "8"},
            {"SELECT (SELECT TOP 1 id FROM org ORDER BY id DESC)", "8"},
            {"SELECT COUNT(*) FROM org o WHERE o.id IN (SELECT id FROM org)", "2"},
            {"SELECT o.id, (SELECT COUNT(*) FROM org x WHERE x.id <= o.id) FROM org o ORDER BY o.id", "7|1;8|2"},
        });
}

TEST_F(PeerCases, Numbers)
{
    Run({"CREATE TABLE n(i int, b bigint, s smallint, t tinyint)", "INSERT INTO n VALUES (2147483647, 9223372036854775807, 32767, 255)",
         "CREATE TABLE big35(v decimal(38, 0))",
         "INSERT INTO big35 VALUES (12345678901234567890123456789012345), (87654321098765432109876543210987655)",
         "CREATE TABLE nines(v decimal(38, 0))", "INSERT INTO nines VALUES (99999999999999999999999999999999999999)",
         "CREATE TABLE cash(m money)", "INSERT INTO cash VALUES (1), (0), (0)",
         "CREATE TABLE tenths(v decimal(38, 10))", "INSERT INTO tenths VALUES (1), (0), (0)",
         "CREATE TABLE fine(a decimal(38, 20), b decimal(10, 2))",
         "INSERT INTO fine VALUES (1.5, 1.50), (2, 2), (-0.00000000000000000001, 0), (123456789012345678.5, NULL), (-123456789012345678.5, NULL)"},
        {
            {"SELECT 2147483647 + 1", "!Arithmetic overflow error converting expression to data type int."},
            {"SELECT i + 1 FROM n", "!Arithmetic overflow error converting expression to data type int."},
            {"SELECT i * 2 FROM n", "!Arithmetic overflow error converting expression to data type int."},
            {"SELECT -2147483647 - 2", "!Arithmetic overflow error converting expression to data type int."},
            {"SELECT CAST(i AS bigint) + 1 FROM n", "2147483648"},
            {"SELECT b + 1 FROM n", "!Arithmetic overflow error converting expression to data type bigint."},
            {"SELECT s + 1 FROM n", "32768"},
            {"SELECT SUM(i) FROM (SELECT i FROM n UNION ALL SELECT i FROM n) x", "!Arithmetic overflow error converting expression to data type int."},
            {"SELECT SUM(CAST(i AS bigint)) FROM (SELECT i FROM n UNION ALL SELECT i FROM n) x", "4294967294"},
            {"SELECT CAST(300 AS tinyint)", "!Arithmetic overflow error for data type tinyint, value = 300."},
            {"SELECT CAST(40000 AS smallint)", "!Arithmetic overflow error for data type smallint, value = 40000."},
            {"SELECT 7 % 0", "!Divide by zero error encountered."},
            {"SELECT 7 % 3, -7 % 3", "1|-1"},
            {"SELECT 7 / 2, -7 / 2", "3|-3"},
            {"SELECT ROUND(748.58, -3)", "!Arithmetic overflow error converting expression to data type numeric."},
            {"SELECT ROUND(748.58, -2), ROUND(748.58, 1), ROUND(748.58, 1, 1), ROUND(-748.58, 0, 1)", "700.00|748.60|748.50|-748.00"},
            {"SELECT CAST(CAST(2.5 AS decimal(10, 3)) AS varchar(20)), CAST(CAST(1234.5678 AS money) AS varchar(20))", "2.500|1234.57"},
            {"SELECT CONVERT(varchar(20), CAST(7 AS decimal(9, 2)))", "7.00"},
            // exact results take the server's precision and scale
            {"SELECT 1.0 / 3, -1.0 / 3, 1 / 3.0", "0.333333333333|-0.333333333333|0.333333"},
            {"SELECT CAST(1.5 AS decimal(10, 2)) * CAST(2.25 AS decimal(10, 3))", "3.37500"},
            {"SELECT CAST(10 AS money) / 4, CAST(10 AS money) * 3", "2.5000|30.0000"},
            {"SELECT CAST(2.5 AS decimal(5, 1)) + CAST(1.25 AS decimal(5, 2))", "3.75"},
            // decimals of up to 38 digits; each answer by the server's rules for the result's
            // type: e1 + e2 has scale max(s1, s2) and precision max(s1, s2) + max(p1 - s1, p2 - s2) + 1,
            // e1 * e2 scale s1 + s2 and precision p1 + p2 + 1, e1 / e2 scale max(6, s1 + p2 + 1) and
            // precision p1 - s1 + s2 + scale; past 38 the precision is 38 and the scale gives way
            // to the integer digits (down to min(scale, 6), for / to 6); an int, literal or not, is
            // numeric(10, 0), an integer literal past int's range numeric of its digits
            {"SELECT 1 / 3", "0"},   // int / int: integer division
            {"SELECT CAST(1 AS decimal(10, 0)) / 3", "0.33333333333"},   // decimal(21, 11)
            {"SELECT CAST(1 AS decimal(18, 3)) / 3, CAST(1 AS decimal(18, 3)) / (3), CAST(2 AS decimal(18, 3)) / -3",
             "0.33333333333333|0.33333333333333|-0.66666666666666"},   // decimal(29, 14)
            {"SELECT CAST(1 AS decimal(18, 3)) / 30000000000", "0.000000000033333"},   // by numeric(11, 0): decimal(30, 15)
            {"SELECT CAST(1 AS decimal(38, 30)) * 2, CAST(1 AS decimal(38, 30)) + 1, CAST(1 AS decimal(38, 30)) - 1",
             "2.0000000000000000000|2.000000000000000000000000000|0.000000000000000000000000000"},   // 49, 41, 41 digits
            {"SELECT 0.123456789, -0.000000001", "0.123456789|-0.000000001"},   // numeric(9, 9)
            {"SELECT CAST(1e-10 AS decimal(38, 20))", "0.00000000010000000000"},
            {"SELECT CAST(1 AS decimal(38, 20))", "1.00000000000000000000"},
            {"SELECT CAST(1 AS decimal(10, 2)) / CAST(3 AS int)", "0.3333333333333"},   // decimal(21, 13)
            {"SELECT CAST(2 AS decimal(10, 2)) / CAST(3 AS int)", "0.6666666666666"},   // quotients are cut
            {"SELECT CAST(1 AS decimal(38, 20)) / 3", "0.33333333333333333333"},   // 49 digits: decimal(38, 20)
            {"SELECT CAST(1.5 AS decimal(38, 20)) + CAST(1 AS decimal(38, 0))", "2.500000"},   // 59 digits: decimal(38, 6)
            {"SELECT CAST(0.123456789 AS decimal(38, 20)) * CAST(0.5 AS decimal(38, 20))", "0.061728"},   // 77: decimal(38, 6)
            {"SELECT CAST('12345678901234567890123456789012345' AS decimal(38, 0)) + 1", "12345678901234567890123456789012346"},
            // operands whose digits together pass 38: 107 and 95 digits give decimal(38, 6), 76 too
            {"SELECT CAST('12345678901234567890' AS decimal(38, 0)) / CAST(3 AS decimal(38, 30)), "
             "CAST('12345678901234567890' AS decimal(38, 0)) / CAST(3 AS decimal(38, 18)), CAST(-7 AS decimal(38, 0)) / CAST(2 AS decimal(38, 30))",
             "4115226300411522630.000000|4115226300411522630.000000|-3.500000"},
            {"SELECT CAST(1 AS decimal(38, 37)) + CAST('10000000000000000000' AS decimal(38, 0))", "10000000000000000001.000000"},
            {"SELECT SUM(v) FROM big35", "100000000000000000000000000000000000"},   // SUM of decimal(38, 0) is decimal(38, 0)
            {"SELECT MIN(v), MAX(v), COUNT(DISTINCT v) FROM big35", "12345678901234567890123456789012345|87654321098765432109876543210987655|2"},
            {"SELECT CAST('99999999999999999999999999999999999999' AS decimal(38, 0)) * 10", "!Arithmetic overflow error converting expression to data type numeric."},
            {"SELECT CAST('99999999999999999999999999999999999999' AS decimal(38, 0)) + 1", "!Arithmetic overflow error converting expression to data type numeric."},
            {"SELECT SUM(v) FROM (SELECT v FROM nines UNION ALL SELECT v FROM nines) x", "!Arithmetic overflow error converting expression to data type numeric."},
            {"SELECT CAST('123456789012345678901234567890123456789' AS decimal(38, 0))", "!Arithmetic overflow error converting varchar to data type numeric."},
            {"SELECT CAST(123.45 AS decimal(4, 2))", "!Arithmetic overflow error converting numeric to data type numeric."},
            {"SELECT CAST(1e16 AS money)", "!Arithmetic overflow error converting float to data type money."},
            {"SELECT 123456789012345678901234567890123456789", "!The number '123456789012345678901234567890123456789' is out of the range for numeric representation (maximum precision 38)."},
            {"SELECT CAST(1 AS money) / 3, CAST(10 AS money) / 3, CAST(1 AS money) / 3 * 3", "0.3333|3.3333|0.9999"},   // money / int is money
            {"SELECT SUM(m), AVG(m) FROM cash", "1.0000|0.3333"},   // SUM and AVG of money are money
            {"SELECT AVG(v) FROM tenths", "0.3333333333"},   // AVG of decimal(38, 10): decimal(38, 10), the sum cut by the count
            {"SELECT CAST(10.5 AS decimal(38, 20)) % 3", "1.50000000000000000000"},   // scale max(s1, s2)
            {"SELECT ROUND(CAST(2.123456789012345678905 AS decimal(38, 20)), 19)", "2.12345678901234567890"},   // CAST rounds: ...891
            {"SELECT ABS(CAST('-12345678901234567890123456789012345' AS decimal(38, 0)))", "12345678901234567890123456789012345"},
            {"SELECT CAST(CAST(0.123456789 AS decimal(38, 20)) AS float), CAST(CAST(2.99999999999 AS decimal(38, 20)) AS int)", "0.123456789|2"},
            {"SELECT CAST(CAST(1.5 AS decimal(38, 20)) AS varchar(40)), CAST(CAST(2.5 AS decimal(10, 1)) AS decimal(38, 37))",
             "1.50000000000000000000|2.5000000000000000000000000000000000000"},
            // comparisons, order and equality by value, whatever the places
            {"SELECT COUNT(*) FROM fine WHERE a = b", "2"},
            {"SELECT a FROM fine ORDER BY a", "-123456789012345678.50000000000000000000;-0.00000000000000000001;1.50000000000000000000;"
                                               "2.00000000000000000000;123456789012345678.50000000000000000000"},
            {"SELECT COUNT(*) FROM fine WHERE a > 0.00000000000000000001 AND a < CAST('123456789012345678.6' AS decimal(38, 1))", "3"},
            {"SELECT CAST(3000000000 AS int)", "!Arithmetic overflow error converting expression to data type int."},
        });
}

TEST_F(PeerCases, SmallIntegersKeepTheirType)
{
    // tinyint with tinyint stays tinyint, smallint with smallint or tinyint smallint: past their
    // range the server raises the overflow error of that type, as it does for ABS of a
    // type's smallest value and for the negation of smallint's
    Run({"CREATE TABLE n(i int, b bigint, s smallint, t tinyint)", "INSERT INTO n VALUES (2147483647, 9223372036854775807, 32767, 255)",
         "CREATE TABLE lows(i int, b bigint, s smallint, t tinyint)", "INSERT INTO lows VALUES (-2147483648, -9223372036854775808, -32768, 0)"},
        {
            {"SELECT s + s FROM n", "!Arithmetic overflow error converting expression to data type smallint."},
            {"SELECT s + t FROM n", "!Arithmetic overflow error converting expression to data type smallint."},
            {"SELECT s * CAST(2 AS smallint) FROM n", "!Arithmetic overflow error converting expression to data type smallint."},
            {"SELECT t + t FROM n", "!Arithmetic overflow error converting expression to data type tinyint."},
            {"SELECT CAST(1 AS tinyint) - CAST(2 AS tinyint)", "!Arithmetic overflow error converting expression to data type tinyint."},
            {"SELECT s / CAST(-1 AS smallint) FROM lows", "!Arithmetic overflow error converting expression to data type smallint."},
            {"SELECT -s FROM lows", "!Arithmetic overflow error converting expression to data type smallint."},
            {"SELECT b / CAST(-1 AS bigint) FROM lows", "!Arithmetic overflow error converting expression to data type bigint."},
            {"SELECT i / -1 FROM lows", "!Arithmetic overflow error converting expression to data type int."},
            {"SELECT s - t, t - CAST(5 AS tinyint), s + 1, t + 1, -t FROM n", "32512|250|32768|256|-255"},
            {"SELECT ABS(i) FROM lows", "!Arithmetic overflow error converting expression to data type int."},
            {"SELECT ABS(b) FROM lows", "!Arithmetic overflow error converting expression to data type bigint."},
            {"SELECT ABS(s) FROM lows", "!Arithmetic overflow error converting expression to data type smallint."},
            {"SELECT ABS(i + 1), ABS(b + 1), ABS(s + CAST(1 AS smallint)), ABS(t) FROM lows", "2147483647|9223372036854775807|32767|0"},
        });
}

TEST_F(PeerCases, Dates)
{
    // the session reads dates day first (SET DATEFORMAT dmy), as the program's server does
    Run({"CREATE TABLE d(id int, at datetime)", "INSERT INTO d VALUES (1, '20240331 23:59:59.999'), (2, '20240331 10:00:00.001'),"
         " (3, '20240331 10:00:00.005')"},
        {
            {"SELECT at FROM d ORDER BY id", "2024-04-01;2024-03-31 10:00:00.000;2024-03-31 10:00:00.007"},
            {"SELECT CAST('20240331 23:59:59.998' AS datetime)", "2024-03-31 23:59:59.997"},
            {"SELECT at + 1, at - 1 FROM d WHERE id = 2", "2024-04-01 10:00:00.000|2024-03-30 10:00:00.000"},
            {"SELECT at + 0.5 FROM d WHERE id = 2", "2024-03-31 22:00:00.000"},
            {"SELECT DATENAME(month, at), DATENAME(weekday, at), DATENAME(year, at), DATENAME(dd, at) FROM d WHERE id = 2", "March|Sunday|2024|31"},
            {"SELECT COUNT(DISTINCT GETDATE()) FROM d", "1"},
            {"SELECT CASE WHEN ABS(DATEDIFF(second, CURRENT_TIMESTAMP, GETDATE())) < 2 THEN 1 ELSE 0 END", "1"},
            // under dmy the year-first form with separators reads year, day, month for datetime;
            // date, the unseparated form and the form with T are read as ISO
            {"SELECT CAST('2026-03-05' AS datetime), CAST('2026-03-05 10:30' AS datetime), CAST('2026/03/05' AS smalldatetime)",
             "2026-05-03|2026-05-03 10:30:00.000|2026-05-03"},
            {"SELECT CAST('2026-03-05' AS date), CAST('20260305' AS datetime), CAST('2026-03-05T10:30:00' AS datetime)",
             "2026-03-05|2026-03-05|2026-03-05 10:30:00.000"},
            {"DECLARE @d datetime = '2026-03-05'; SELECT @d", "2026-05-03"},
            {"SELECT CONVERT(datetime, '2026-03-05 10:30:00', 120), CONVERT(datetime, '2026.03.05', 102), CONVERT(datetime, '05.03.2026', 104)",
             "2026-03-05 10:30:00.000|2026-03-05|2026-03-05"},
            {"SELECT COUNT(*) FROM d WHERE at >= '2024-01-04'", "1"},   // 1 April 2024
            {"SET DATEFORMAT mdy; SELECT CAST('2026-03-05' AS datetime); SET DATEFORMAT dmy", "2026-03-05"},
            // datetime starts in 1753, smalldatetime in 1900; date reaches back to year 1
            {"SELECT CAST('17530101' AS datetime), CAST('15000101' AS date), CAST('19000101' AS smalldatetime)", "1753-01-01|1500-01-01|1900-01-01"},
            {"SELECT CAST('17521231' AS datetime)", "!The conversion of a varchar data type to a datetime data type resulted in an out-of-range value."},
            {"SELECT CAST('18991231' AS smalldatetime)", "!The conversion of a varchar data type to a smalldatetime data type resulted in an out-of-range value."},
            {"SELECT CAST(-53690 AS datetime), CAST(-53689.5 AS datetime)", "1753-01-01|1753-01-01 12:00:00.000"},
            {"SELECT CAST(-53691 AS datetime)", "!Arithmetic overflow error converting expression to data type datetime."},
            {"SELECT DATEADD(day, -1, CAST('17530101' AS datetime))", "!Adding a value to a 'datetime' column caused an overflow."},
            // money shown by style: 0 two places, 1 with thousands commas, 2 and 126 four places
            {"SELECT CONVERT(varchar(30), CAST(1234567.891 AS money), 1), CONVERT(varchar(30), CAST(1234567.891 AS money), 2),"
             " CONVERT(varchar(30), CAST(1234567.891 AS money), 0), CONVERT(varchar(30), CAST(1234567.891 AS money))",
             "1,234,567.89|1234567.8910|1234567.89|1234567.89"},
            {"SELECT CONVERT(varchar(30), CAST(-1234.5 AS money), 1), CONVERT(varchar(30), CAST(12 AS money), 1), CONVERT(varchar(30), CAST(-0.5 AS money), 126)",
             "-1,234.50|12.00|-0.5000"},
            {"SELECT CONVERT(varchar(30), CAST(1 AS money), 3)", "!3 is not a valid style number when converting from money to a character string."},
            // float as text: up to six digits, scientific past them with a three-digit exponent
            {"SELECT CAST(1000000e0 AS varchar(20)), CAST(123456e0 AS varchar(20)), CAST(1234567e0 AS varchar(20)), CAST(0.0001e0 AS varchar(20)),"
             " CAST(0.00001e0 AS varchar(20)), CAST(3.14159265e0 AS varchar(20)), CAST(-0.5e0 AS varchar(20)), CAST(1e300 AS varchar(20))",
             "1e+006|123456|1.23457e+006|0.0001|1e-005|3.14159|-0.5|1e+300"},
            {"SELECT CONVERT(varchar(30), 1000000e0), CONVERT(varchar(30), 1000000e0, 1), CONVERT(varchar(30), 1000000e0, 2), LEN(1234567e0)",
             "1e+006|1.0000000e+006|1.000000000000000e+006|12"},
        });
}

// datetime keeps time in 1/300 s: the server's table rounds milliseconds ending in 0 and 1 to 0,
// 2 to 4 to 3, 5 to 8 to 7 and 9 up to the next 0, whatever the time of day
TEST_F(PeerCases, DatetimeTicksDoNotDependOnTheTimeOfDay)
{
    const int shown[10] = {0, 0, 3, 3, 3, 7, 7, 7, 7, 10};
    for (const char* time : {"00:00:00", "10:00:00", "12:34:56", "17:59:58", "23:00:01"}) {
        for (int tens : {0, 99, 120, 990}) {
            for (int last = 0; last < 10; ++last) {
                const int ms = tens / 10 * 10 + last;
                const QString text = QStringLiteral("20240331 %1.%2").arg(QLatin1String(time)).arg(ms, 3, 10, QLatin1Char('0'));
                SCOPED_TRACE(text.toStdString());
                const QStringList got = Query(*s, QStringLiteral("SELECT DATEDIFF(millisecond, '20240331 %1', CAST('%2' AS datetime))")
                                                      .arg(QLatin1String(time), text));
                EXPECT_EQ(got, QStringList{QString::number(ms / 10 * 10 + shown[last])});
            }
        }
    }
}

// GETDATE() is read once per statement: rows of one statement stepped apart in time share it,
// the next statement reads the clock again
TEST_F(PeerCases, GetdateIsReadOncePerStatement)
{
    s->Execute(QStringLiteral("CREATE TABLE r(id int)"));
    s->Execute(QStringLiteral("INSERT INTO r VALUES (1), (2), (3)"));
    auto res = s->Open(QStringLiteral("SELECT id, GETDATE() FROM r"));   // unsorted: each row is computed as it is read
    std::vector<Variant> row;
    QStringList seen;
    while (res->Next(row)) {
        seen << Render(row[1]);
        QThread::msleep(30);   // further than a datetime tick and a clock step apart
        // another statement of the session in between reads its own time
        const QString other = Query(*s, QStringLiteral("SELECT GETDATE()")).value(0);
        EXPECT_GT(other, seen.last());
    }
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], seen[2]);
}

TEST_F(PeerCases, Statements)
{
    Run({"CREATE TABLE inv(id int, signer varchar(50), branch int)", "CREATE TABLE sg(fio varchar(50), branch int)",
         "INSERT INTO inv VALUES (1, 'Иванов', NULL), (2, 'Петров', NULL), (3, 'Сидоров', NULL)",
         "INSERT INTO sg VALUES ('ИВАНОВ ', 10), ('петров', 20)",
         "UPDATE i SET i.branch = s.branch FROM inv i INNER JOIN sg s ON s.fio = i.signer WHERE i.id < 3",
         "UPDATE inv SET branch = 0 FROM inv LEFT JOIN sg ON sg.fio = inv.signer WHERE sg.fio IS NULL",
         "DELETE i FROM inv i JOIN sg s ON s.fio = i.signer WHERE s.branch = 20",
         "DROP TABLE IF EXISTS nothere",
         "CREATE TABLE big(t varchar(max), n nvarchar(max))",
         "INSERT INTO big VALUES (REPLICATE(CAST('x' AS varchar(max)), 9000), N'я')",
         "CREATE TABLE nums(n int)", "INSERT INTO nums VALUES (3), (1), (5), (2), (4)"},
        {
            {"SELECT id, branch FROM inv ORDER BY id", "1|10;3|0"},
            {"SELECT LEN(t), n FROM big", "9000|я"},
            {"SELECT TOP 50 PERCENT id FROM inv", "!construct TOP ... PERCENT is not supported by the embedded engine"},
            {"SELECT TOP 1 WITH TIES id FROM inv ORDER BY id", "!construct TOP ... WITH TIES is not supported by the embedded engine"},
            {"SELECT i.id FROM inv i OUTER APPLY (SELECT TOP 1 fio FROM sg) x", "!construct OUTER APPLY is not supported by the embedded engine"},
            {"SELECT i.id FROM inv i CROSS APPLY (SELECT TOP 1 fio FROM sg) x", "!construct CROSS APPLY is not supported by the embedded engine"},
            {"SELECT * FROM sg PIVOT (SUM(branch) FOR fio IN ([a])) p", "!construct PIVOT is not supported by the embedded engine"},
            {"SELECT TRY_CAST('x' AS int)", "!construct TRY_CAST is not supported by the embedded engine"},
            {"SELECT (SELECT fio, branch FROM sg)", "!Only one expression can be specified in the select list"},
            {"SELECT v.n FROM (VALUES (1), (2)) AS v(n)", "!construct table value constructor (VALUES in FROM) is not supported by the embedded engine"},
            {"SELECT COUNT(*) FROM inv i JOIN (VALUES (1, 'a')) AS v(id, t) ON v.id = i.id",
             "!construct table value constructor (VALUES in FROM) is not supported by the embedded engine"},
            // IIF is CASE with one condition: the result takes the higher of the two types
            {"SELECT IIF(1 > 2, 'a', 'b'), IIF(NULL = 1, 1, 2), IIF(n = 1, 10, 2.5) FROM nums WHERE n = 1", "b|2|10.0"},
            {"SELECT IIF(n > 2, NULL, n) FROM nums ORDER BY n", "1;2;NULL;NULL;NULL"},
            {"SELECT IIF(1 = 1, NULL, NULL)", "!At least one of the result expressions in a CASE expression must be an expression other than the NULL constant."},
            {"SELECT CASE WHEN 1 = 1 THEN NULL END", "!At least one of the result expressions in a CASE expression must be an expression other than the NULL constant."},
            // OFFSET ... FETCH pages an ordered result
            {"SELECT n FROM nums ORDER BY n OFFSET 1 ROWS FETCH NEXT 2 ROWS ONLY", "2;3"},
            {"SELECT n FROM nums ORDER BY n DESC OFFSET 0 ROWS FETCH FIRST 1 ROW ONLY", "5"},
            {"SELECT n AS k FROM nums ORDER BY k OFFSET 3 ROWS", "4;5"},
            {"SELECT n FROM nums ORDER BY n OFFSET 10 ROWS", ""},
            {"DECLARE @k int = 2; SELECT n FROM nums ORDER BY n OFFSET @k ROWS FETCH NEXT @k - 1 ROWS ONLY", "3"},
            {"SELECT COUNT(*) FROM (SELECT n FROM nums ORDER BY n OFFSET 2 ROWS) x", "3"},
            {"SELECT TOP 2 n FROM nums ORDER BY n OFFSET 1 ROWS", "!A TOP can not be used in the same query or sub-query as a OFFSET."},
            {"SELECT n FROM nums ORDER BY n OFFSET -1 ROWS", "!The offset specified in a OFFSET clause may not be negative."},
            {"SELECT n FROM nums ORDER BY n OFFSET 0 ROWS FETCH NEXT 0 ROWS ONLY", "!The number of rows provided for a FETCH clause must be greater then zero."},
            // common table expressions that do not refer to themselves
            {"WITH big AS (SELECT n FROM nums WHERE n > 3) SELECT COUNT(*) FROM big", "2"},
            {"WITH c(x, y) AS (SELECT n, n * 2 FROM nums) SELECT SUM(y) FROM c WHERE x < 3", "6"},
            {"WITH a AS (SELECT n FROM nums WHERE n > 1), b AS (SELECT n FROM a WHERE n < 5) SELECT COUNT(*) FROM b", "3"},
            {"WITH a AS (SELECT n FROM nums WHERE n % 2 = 0) SELECT COUNT(*) FROM nums WHERE n IN (SELECT n FROM a)", "2"},
            {"WITH a AS (SELECT n FROM nums WHERE n < 3) SELECT COUNT(*) FROM nums x FULL JOIN a ON a.n = x.n WHERE a.n IS NULL", "3"},
            {"WITH a AS (SELECT fio FROM sg) SELECT COUNT(*) FROM inv JOIN a ON a.fio = inv.signer", "1"},
            {"WITH a AS (SELECT n FROM nums WHERE n = 5) INSERT INTO nums SELECT n + 1 FROM a; SELECT MAX(n) FROM nums", "6"},
            {"WITH a AS (SELECT n FROM nums WHERE n = 6) SELECT n INTO #six FROM a; SELECT n FROM #six", "6"},
            {"WITH c AS (SELECT n + 1 FROM nums) SELECT * FROM c", "!No column name was specified for column 1 of 'c'."},
            {"WITH r AS (SELECT 1 AS k UNION ALL SELECT k + 1 FROM r WHERE k < 3) SELECT k FROM r",
             "!construct recursive common table expression is not supported by the embedded engine"},
            // valid T-SQL the engine does not build is refused by name
            {"MERGE INTO nums AS t USING nums AS s ON t.n = s.n WHEN MATCHED THEN DELETE;", "!construct MERGE is not supported by the embedded engine"},
            {"INSERT INTO nums OUTPUT inserted.n VALUES (9)", "!construct OUTPUT is not supported by the embedded engine"},
            {"UPDATE nums SET n = n OUTPUT inserted.n WHERE n = 1", "!construct OUTPUT is not supported by the embedded engine"},
            {"DELETE FROM nums OUTPUT deleted.n WHERE n = 1", "!construct OUTPUT is not supported by the embedded engine"},
            {"SELECT n FROM nums FOR XML PATH('')", "!construct FOR XML is not supported by the embedded engine"},
            {"SELECT STUFF((SELECT ',' + fio FROM sg FOR XML PATH('')), 1, 1, '')", "!construct FOR XML is not supported by the embedded engine"},
            {"SAVE TRANSACTION before_change", "!construct SAVE TRANSACTION is not supported by the embedded engine"},
            {"SELECT ROW_NUMBER() OVER (ORDER BY n) FROM nums", "!construct ROW_NUMBER is not supported by the embedded engine"},
            {"SELECT SUM(n) OVER () FROM nums", "!construct SUM ... OVER is not supported by the embedded engine"},
            {"SELECT STRING_AGG(fio, ',') FROM sg", "!construct STRING_AGG is not supported by the embedded engine"},
            {"SELECT CONCAT(fio, 'x') FROM sg", "!construct CONCAT is not supported by the embedded engine"},
            {"WHILE 1 = 0 SELECT 1", "!construct WHILE is not supported by the embedded engine"},
            {"EXEC sp_who", "!construct EXEC is not supported by the embedded engine"},
            {"BEGIN TRY SELECT 1 END TRY BEGIN CATCH SELECT 2 END CATCH", "!construct BEGIN TRY is not supported by the embedded engine"},
            {"SELECT CAST('10:30' AS time)", "!construct data type time is not supported by the embedded engine"},
            {"DECLARE @d datetime2 = '2026-03-05'", "!construct data type datetime2 is not supported by the embedded engine"},
            {"SELECT dbo_missing_function(1)", "!'dbo_missing_function' is not a recognized built-in function name."},
        });
}

TEST_F(PeerCases, Batches)
{
    // Without XACT_ABORT a duplicate key, a NULL for a NOT NULL column or too long text ends
    // its statement only: the batch goes on, @@ERROR tells the next statement, and the error
    // is reported when the batch is done. A conversion error ends the whole batch.
    Run({"CREATE TABLE k(id int PRIMARY KEY, v varchar(3) NOT NULL)", "INSERT INTO k VALUES (1, 'a')", "CREATE TABLE log(e int, r int)",
         "CREATE TABLE nums(n int)", "INSERT INTO nums VALUES (1), (2), (3), (4), (5)"},
        {
            {"INSERT INTO k VALUES (1, 'b'); INSERT INTO log VALUES (@@ERROR, @@ROWCOUNT); INSERT INTO k VALUES (2, 'c')",
             "!Violation of PRIMARY KEY constraint"},
            {"SELECT COUNT(*), MAX(id) FROM k", "2|2"},
            {"SELECT e, r FROM log", "2627|0"},
            {"INSERT INTO k VALUES (3, 'abcd'); INSERT INTO log VALUES (@@ERROR, 0); INSERT INTO k(id) VALUES (4); INSERT INTO k VALUES (5, 'e')",
             "!String or binary data would be truncated."},
            {"SELECT COUNT(*), MAX(id) FROM k", "3|5"},
            {"SELECT MAX(e), COUNT(*) FROM log", "8152|2"},
            {"INSERT INTO k VALUES (1, 'z'); SELECT 7", "!Violation of PRIMARY KEY constraint"},
            {"INSERT INTO k VALUES (6, 'f'); INSERT INTO log VALUES (@@ERROR, @@ROWCOUNT); SELECT e, r FROM log WHERE e = 0", "0|1"},
            {"INSERT INTO k VALUES (CAST('x' AS int), 'g'); INSERT INTO k VALUES (7, 'g')",
             "!Conversion failed when converting the varchar value 'x' to data type int."},
            {"SELECT COUNT(*) FROM k", "4"},
            // a text assigned to a shorter variable is cut without a word
            {"DECLARE @v varchar(3), @n nvarchar(2); SET @v = 'abcdef'; SET @n = N'эюя'; SELECT @v, @n", "abc|эю"},
            {"DECLARE @v varchar(3) = 'abcdef'; SELECT @v", "abc"},
            {"DECLARE @v varchar(3); SELECT @v = 'xyzw'; SELECT @v", "xyz"},
            // @@ROWCOUNT: a SET of a variable counts one, a SET option none, a query its rows
            {"DECLARE @v int; UPDATE nums SET n = n; SET @v = 5; SELECT @@ROWCOUNT", "1"},
            {"UPDATE nums SET n = n WHERE n < 3; SELECT @@ROWCOUNT", "2"},
            {"UPDATE nums SET n = n; SET NOCOUNT ON; SELECT @@ROWCOUNT", "0"},
            {"DECLARE @v int; SELECT @v = n FROM nums WHERE n > 1; SELECT @@ROWCOUNT", "4"},
            {"DECLARE @v int; SELECT @v = COUNT(*) FROM nums; SELECT @@ROWCOUNT, @v", "1|5"},
            // SET options: the defaults the engine keeps are taken, settings it cannot honour refused
            {"SET ANSI_NULLS ON; SET CONCAT_NULL_YIELDS_NULL ON; SET ANSI_WARNINGS ON; SET QUOTED_IDENTIFIER ON; SET ARITHABORT ON;"
             " SET XACT_ABORT OFF; SET ANSI_PADDING ON; SET DATEFIRST 7; SET ROWCOUNT 0; SET IMPLICIT_TRANSACTIONS OFF;"
             " SET TRANSACTION ISOLATION LEVEL READ COMMITTED; SET NOCOUNT OFF; SELECT 1",
             "1"},
            {"SET ANSI_NULLS, QUOTED_IDENTIFIER, ANSI_WARNINGS ON; SELECT 2", "2"},
            {"SET ANSI_NULLS OFF", "!construct SET ANSI_NULLS OFF is not supported by the embedded engine"},
            {"SET CONCAT_NULL_YIELDS_NULL OFF", "!construct SET CONCAT_NULL_YIELDS_NULL OFF is not supported by the embedded engine"},
            {"SET ANSI_NULLS, CONCAT_NULL_YIELDS_NULL OFF", "!construct SET ANSI_NULLS OFF is not supported by the embedded engine"},
            {"SET XACT_ABORT ON", "!construct SET XACT_ABORT ON is not supported by the embedded engine"},
            {"SET ROWCOUNT 2", "!construct SET ROWCOUNT 2 is not supported by the embedded engine"},
            {"SET DATEFIRST 1", "!construct SET DATEFIRST 1 is not supported by the embedded engine"},
            {"SET LANGUAGE Russian", "!construct SET LANGUAGE Russian is not supported by the embedded engine"},
            {"SET SHOWPLAN_ALL ON", "!construct SET SHOWPLAN_ALL ON is not supported by the embedded engine"},
            {"SET CONTEXT_INFO 0x01", "!construct SET CONTEXT_INFO is not supported by the embedded engine"},
            // us_english reads dates month first, as its DATEFORMAT mdy
            {"SET LANGUAGE us_english; SELECT CAST('02.01.2024' AS datetime), DATENAME(month, '2024-02-01T00:00:00'); SET DATEFORMAT dmy",
             "2024-02-01|February"},
            {"SELECT CAST('02.01.2024' AS datetime)", "2024-01-02"},
            // GO separates batches in client tools; the server does not know it
            {"SELECT 1\nGO\nSELECT 2", "!construct GO is not supported by the embedded engine"},
        });
}

TEST_F(PeerCases, Identity)
{
    // SQL Server: SCOPE_IDENTITY() is the last identity value inserted in the scope, which an
    // insert into a table without identity leaves alone; after such an insert @@IDENTITY is
    // NULL; several rows give the last value.
    Run({"CREATE TABLE ident(id int IDENTITY(1,1), v varchar(10))",
         "CREATE TABLE other(id int IDENTITY(1,1), v varchar(10))",
         "INSERT INTO other(v) VALUES ('x'), ('y'), ('z'), ('w'), ('u')",
         "CREATE TABLE plain(id int PRIMARY KEY, v varchar(10))",
         "INSERT INTO plain VALUES (7, 'p'), (8, 'q'), (9, 'r')"},
        {
            {"INSERT INTO ident(v) VALUES ('a'); INSERT INTO plain VALUES (70, 'b'); SELECT SCOPE_IDENTITY(), @@IDENTITY", "1|NULL"},
            {"INSERT INTO ident(v) VALUES ('c'), ('d'); SELECT SCOPE_IDENTITY(), @@IDENTITY", "3|3"},
            {"INSERT INTO other(v) SELECT v FROM ident; SELECT SCOPE_IDENTITY(), @@IDENTITY", "8|8"},
            {"INSERT INTO ident(v) SELECT v FROM ident WHERE 1 = 0; SELECT SCOPE_IDENTITY()", "8"},
            {"INSERT INTO plain(id, v) SELECT id + 100, v FROM plain; SELECT SCOPE_IDENTITY(), @@IDENTITY", "8|NULL"},
            {"INSERT INTO ident(v) VALUES ('e'); SELECT id FROM ident WHERE id = SCOPE_IDENTITY()", "4"},
        });
}

TEST_F(PeerCases, Transactions)
{
    s->Execute(QStringLiteral("CREATE TABLE t(id int PRIMARY KEY)"));
    const std::vector<PeerCase> cases = {
        {"SELECT @@TRANCOUNT, SCOPE_IDENTITY()", "0|NULL"},   // nothing inserted yet
        {"BEGIN TRAN; BEGIN TRAN; INSERT INTO t VALUES (1); SELECT @@TRANCOUNT", "2"},
        {"COMMIT; SELECT @@TRANCOUNT", "1"},
        {"COMMIT; SELECT @@TRANCOUNT", "0"},
        {"SELECT COUNT(*) FROM t", "1"},
        // a duplicate key ends its statement only: the batch goes on to its COMMIT
        {"BEGIN TRAN; INSERT INTO t VALUES (2); INSERT INTO t VALUES (1); COMMIT", "!Violation of PRIMARY KEY constraint"},
        {"SELECT @@TRANCOUNT, (SELECT COUNT(*) FROM t)", "0|2"},
        // and leaves the transaction open when the batch does not end it
        {"BEGIN TRAN; INSERT INTO t VALUES (3); INSERT INTO t VALUES (1)", "!Violation of PRIMARY KEY constraint"},
        {"SELECT @@TRANCOUNT, (SELECT COUNT(*) FROM t)", "1|3"},
        {"IF @@TRANCOUNT > 0 ROLLBACK; SELECT @@TRANCOUNT, (SELECT COUNT(*) FROM t)", "0|2"},
        // a batch that fails as a whole rolls back the transaction it opened, and only that one
        {"BEGIN TRAN; INSERT INTO t VALUES (4); INSERT INTO t VALUES (CAST('x' AS int)); COMMIT", "!Conversion failed"},
        {"SELECT @@TRANCOUNT, (SELECT COUNT(*) FROM t)", "0|2"},
        {"COMMIT", "!The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."},
        {"ROLLBACK", "!The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."},
        {"BEGIN TRAN; INSERT INTO t VALUES (3); BEGIN TRAN; ROLLBACK; SELECT @@TRANCOUNT, (SELECT COUNT(*) FROM t)", "0|2"},
    };
    for (const PeerCase& c : cases) {
        SCOPED_TRACE(c.sql);
        QString got;
        try {
            auto r = s->Prepare(QString::fromUtf8(c.sql));
            if (QString::fromUtf8(c.sql).contains(QLatin1String("SELECT"))) got = RenderAll(*r->Open()).join(u';');
            else r->Execute();
        } catch (const ESqlError& e) {
            got = u'!' + e.Message();
        }
        const QString want = QString::fromUtf8(c.answer);
        if (want.startsWith(u'!')) EXPECT_TRUE(got.startsWith(want)) << got.toStdString();
        else EXPECT_EQ(got, want);
    }
    // the caller's own transaction outlives a failed batch of its
    s->BeginTrans();
    EXPECT_THROW(s->Execute(QStringLiteral("BEGIN TRAN; INSERT INTO t VALUES (5); INSERT INTO t VALUES (CAST('x' AS int))")), ESqlError);
    EXPECT_TRUE(s->InTransaction());
    EXPECT_EQ(Query(*s, QStringLiteral("SELECT @@TRANCOUNT")), QStringList{"1"});
    s->RollbackTrans();
    EXPECT_FALSE(s->InTransaction());
}

// A text parameter declared with a size keeps its whole value; where it lands decides, as on
// the server: a column cuts blanks past its size and refuses other excess (its statement
// ends, the batch goes on), a declared variable cuts, a comparison sees the whole text.
TEST_F(PeerCases, ParameterTextLandsAsTheServerHasIt)
{
    s->Execute(QStringLiteral("CREATE TABLE t(c varchar(5), n nvarchar(5))"));
    struct Case {
        const char* sql;
        const char* value;   // of :p, declared varchar(5)
        const char* answer;
    };
    const Case cases[] = {
        {"INSERT INTO t(c) VALUES (:p); SELECT c, DATALENGTH(c) FROM t", "abcde   ", "abcde|5"},
        {"UPDATE t SET c = :p; SELECT c, DATALENGTH(c) FROM t", "vwxyz ", "vwxyz|5"},
        {"INSERT INTO t(n) SELECT :p; SELECT COUNT(*) FROM t WHERE n = N'эюяъы'", "эюяъы  ", "1"},
        {"INSERT INTO t(c) VALUES (:p); INSERT INTO t(c) VALUES ('after')", "abcdef", "!String or binary data would be truncated."},
        {"SELECT COUNT(*), SUM(CASE WHEN c = 'after' THEN 1 ELSE 0 END) FROM t", "", "3|1"},
        {"UPDATE t SET c = :p", "abcde f", "!String or binary data would be truncated."},
        {"INSERT INTO t(c) SELECT :p", "a     b", "!String or binary data would be truncated."},
        // a parameter used twice is converted in the statement, as the server converts it
        {"INSERT INTO t(c) VALUES (:p); INSERT INTO t(n) VALUES (:p); SELECT COUNT(*) FROM t WHERE c = :p", "12345 ", "1"},
        {"INSERT INTO t(c) VALUES (:p); INSERT INTO t(n) VALUES (:p)", "123456", "!String or binary data would be truncated."},
        {"DECLARE @v varchar(3); SET @v = :p; SELECT @v", "abcdef", "abc"},
        {"DECLARE @v varchar(3) = :p; SELECT @v", "xyzw", "xyz"},
        {"DECLARE @v varchar(3); SELECT @v = :p; SELECT @v", "klmno", "klm"},
        // a comparison sees the whole value, not the value cut to the declared size
        {"SELECT COUNT(*) FROM t WHERE c = :p", "vwxyzQ", "0"},
        {"SELECT COUNT(*) FROM t WHERE c = :p", "vwxyz   ", "1"},
        {"SELECT LEN(:p)", "abcdefgh", "8"},
        {"INSERT INTO t(c) VALUES (:p); SELECT COUNT(*) FROM t WHERE c = 'ab'", "ab", "1"},
        // an expression of a parameter lands as the parameter does
        {"INSERT INTO t(c) VALUES (ISNULL(:p, '')); SELECT COUNT(*) FROM t WHERE c = 'ab'", "ab   ", "2"},
        {"INSERT INTO t(c) VALUES (ISNULL(:p, ''))", "abcdef", "!String or binary data would be truncated."},
        {"DECLARE @v varchar(3); SET @v = ISNULL(:p, ''); SELECT @v", "abcdef", "abc"},
    };
    // the same whether a value that fits is bound as it is or converted
    auto restore = Finally([] { SetDirectConversions(true); });
    for (int road = 0; road < 2; ++road) {
        SCOPED_TRACE(road);
        SetDirectConversions(road == 0);
        s->Execute(QStringLiteral("DELETE FROM t"));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.sql);
            TSqlParam p(QStringLiteral("p"), *c.value ? Variant(QString::fromUtf8(c.value)) : Null(), TSqlDataType::VarChar);
            p.Size = 5;
            QString got;
            try {
                got = Query(*s, QString::fromUtf8(c.sql), {p}).join(u';');
            } catch (const ESqlError& e) {
                got = u'!' + e.Message();
                EXPECT_EQ(e.NativeError, 8152);
            }
            const QString want = QString::fromUtf8(c.answer);
            if (want.startsWith(u'!')) EXPECT_TRUE(got.startsWith(want)) << got.toStdString();
            else EXPECT_EQ(got, want);
        }
        // nothing of a refused text was stored cut
        EXPECT_EQ(Query(*s, QStringLiteral("SELECT COUNT(*) FROM t WHERE c IN ('abcde', 'a', '12345') OR n = '12345'")), QStringList{"2"});
    }
}

// What the reconciliation's statements build on: trailing blanks, the document-number cleaning,
// ISNULL over dates and its type, text against numbers, no-break spaces, money into decimal(18, 3),
// keys under the collation.
TEST_F(PeerCases, TheReconciliationStatementsConstructs)
{
    Run({"CREATE TABLE sv(inv varchar(25), doc varchar(50), dd datetime, s decimal(18,3), n decimal(18,3))",
         "INSERT INTO sv VALUES ('x', NULL, NULL, 1, 2), ('x', NULL, NULL, 1, 2), ('x', NULL, '19000101', 1, 2)",
         "CREATE TABLE m(v decimal(18,3))",
         "CREATE TABLE pk(v varchar(25) PRIMARY KEY)",
         "CREATE TABLE uq(f smallint NOT NULL, fio varchar(100) NOT NULL, CONSTRAINT UQ_x UNIQUE (f, fio))"},
        {
            {"SELECT LEN('ab  '), LEN('  ab'), LEN('')", "2|4|0"},
            {"SELECT '[' + RIGHT('ab  ', 1) + ']', '[' + RIGHT('ab.', 1) + ']'", "[ ]|[.]"},
            {"SELECT CAST(' 123 ' AS bigint)", "123"},
            {"SELECT substring('000', patindex('%[^0]%', '000'), 50), patindex('%[^0]%', '0012'), substring('0012', patindex('%[^0]%', '0012'), 50)", "000|3|12"},
            {"SELECT ISNULL(CAST(NULL AS datetime), '')", "1900-01-01"},
            {"SELECT COUNT(*) FROM sv a INNER JOIN (SELECT inv, doc, dd, s, n FROM sv WHERE s IS NOT NULL AND n IS NOT NULL GROUP BY inv, doc, dd, s, n HAVING COUNT(*)>1) d"
             " ON ISNULL(a.inv,'')=ISNULL(d.inv,'') AND ISNULL(a.doc,'')=ISNULL(d.doc,'') AND ISNULL(a.dd,'')=ISNULL(d.dd,'') AND a.s=d.s AND a.n=d.n", "3"},
            {"SELECT COUNT(*) FROM (SELECT NULL AS a, 1 AS b UNION SELECT NULL, 1) u", "1"},
            {"SELECT COUNT(*) FROM (SELECT CAST(1 AS decimal(18,3)) AS v UNION SELECT CAST(1.0 AS decimal(5,1))) u", "1"},
            {"SELECT CASE WHEN CAST(123 AS bigint) = '123' THEN 1 ELSE 0 END, CASE WHEN CAST(123 AS bigint) = ' 123 ' THEN 1 ELSE 0 END", "1|1"},
            {"SELECT CASE WHEN ISNULL(CAST(NULL AS bigint), CAST(5 AS bigint)) = '5' THEN 1 ELSE 0 END", "1"},
            {"SELECT '123' + ' ' + CAST(CAST(5 AS smallint) AS VARCHAR) + ' - ' + 'Имя'", "123 5 - Имя"},
            {"SELECT ISNULL(ISNULL(CAST(NULL AS smallint), CAST(NULL AS smallint)), CAST(40000 AS int))", "!Arithmetic overflow error"},
            {"SELECT ISNULL(CAST(NULL AS smallint), CAST(4000 AS int)) + 30000", "34000"},
            {"SELECT CASE WHEN 'ab ' = 'ab' THEN 1 ELSE 0 END, LEN('ab '), CASE WHEN 'Иванов И.' = 'Иванов И.' THEN 1 ELSE 0 END, CASE WHEN 'ab ' LIKE 'ab' THEN 1 ELSE 0 END", "0|3|0|0"},
            {"CREATE TABLE sg(fio varchar(20)); INSERT INTO sg VALUES ('Иванов '); SELECT COUNT(*) FROM sg WHERE fio = 'Иванов'", "0"},
            {"SELECT COUNT(*) FROM (SELECT 'ab' AS x UNION SELECT 'ab ') u", "2"},
            {"SELECT CASE WHEN 'ё' = 'Ё' THEN 1 ELSE 0 END", "1"},
            {"SELECT CAST('' AS int), CAST(' ' AS bigint)", "0|0"},
            {"SELECT CAST('5.0' AS int)", "!Conversion failed when converting the varchar value '5.0' to data type int."},
            {"SELECT CASE WHEN 'abc ' IN ('ABC') THEN 1 ELSE 0 END", "1"},
            {"INSERT INTO m VALUES (CAST(0.1235 AS money)), (CAST(-0.1235 AS money)), (CAST(0.1225 AS money)); SELECT v FROM m", "0.124;-0.124;0.123"},
            {"INSERT INTO pk VALUES ('abc'); INSERT INTO pk VALUES ('ABC ')", "!Violation of PRIMARY KEY constraint"},
            {"INSERT INTO uq VALUES (1, 'Иванов'); INSERT INTO uq VALUES (1, 'иванов ')", "!Violation of UNIQUE KEY constraint"},
            {"SELECT SUM(v) FROM (SELECT CAST(999999999999999.999 AS decimal(18,3)) AS v UNION ALL SELECT CAST(999999999999999.999 AS decimal(18,3))) t", "1999999999999999.998"},
            {"SELECT SUM(v) FROM (SELECT CAST(1 AS decimal(18,3)) AS v) t WHERE 1 = 0", "NULL"},
            {"SELECT CAST(CAST(40000 AS int) AS smallint)", "!Arithmetic overflow error"},
        });
}

} // namespace
