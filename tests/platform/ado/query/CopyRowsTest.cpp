// Copying the rows of a query into another statement: reading without opening gives what
// opening, walking and setting the parameters row by row gives, errors and their order included.
#include "QueryFixture.h"

#include "platform/rtl/Guards.h"

namespace {

class CopyRowsTest : public QueryTest {
protected:
    TADOConnection* branch = nullptr;

    void SetUp() override
    {
        QueryTest::SetUp();
        branch = Create<TADOConnection>(&owner);
        branch->SetLoginPrompt(false);
        branch->SetConnectionString(ConnStr(dir.path(), QStringLiteral("branch"), true));
        branch->Open();
    }
    void TearDown() override { TCustomADODataSet::SetCopyWithoutOpen(true); }

    // the source query on the branch, with persistent fields of the given classes
    TADOQuery* Source(const QString& name, const QStringList& lines, const std::vector<std::pair<const char*, TField*>>& fields)
    {
        TADOQuery* q = Q(name, lines);
        q->SetConnection(branch);
        for (const auto& [field, f] : fields) {
            f->SetFieldName(QString::fromLatin1(field));
            f->SetDataSet(q);
        }
        return q;
    }

    TParameter* Param(TADOQuery* q, const char* name, TFieldType type, int size = 0)
    {
        TParameter* p = q->Parameters()->ParamByName(QString::fromLatin1(name));
        p->SetDataType(type);
        p->SetSize(size);
        if (type == ftBCD) {
            p->SetPrecision(18);
            p->SetNumericScale(3);
        }
        return p;
    }

    QStringList Table(const QString& sql)
    {
        TADOQuery* q = Q(QStringLiteral("Read%1").arg(++reads), {sql});
        q->Open();
        QStringList rows = Rows(q);
        q->Close();
        return rows;
    }
    int reads = 0;
};

TEST_F(CopyRowsTest, ReadingWithoutOpeningWritesWhatTheWalkWrites)
{
    branch->Execute(QStringLiteral(
        "CREATE TABLE src(k int, t varchar(20), w nvarchar(20), d datetime, m decimal(18, 5), s smallint, b bigint)\n"
        "INSERT INTO src VALUES (1, 'Альфа', N'Бета', '20240229 13:45:10.997', 12.345, 7, 1234567890123)\n"
        "INSERT INTO src VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL)\n"
        "INSERT INTO src VALUES (3, '', N'', '19000101', -0.5, -3, 0)\n"
        "INSERT INTO src VALUES (4, 'Длинный текст', N'№ 5 — тире', '17530101', 1.23456, 32767, -1)\n"
        "INSERT INTO src VALUES (5, 'a  ', N'b   ', '20991231 23:59:59.997', 99999.99999, 0, 1)\n"
        "INSERT INTO src VALUES (6, 'x😀', N'😀 y', '20000101', 0, 1, 2)"));
    QStringList written[2], params[2];
    for (int road = 0; road < 2; ++road) {
        SCOPED_TRACE(road);
        TCustomADODataSet::SetCopyWithoutOpen(road == 0);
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
        Param(ins, "t1", ftString, 5);   // shorter than some texts: cut as a parameter is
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
        EXPECT_FALSE(src->Active());
        written[road] = Table(QStringLiteral("SELECT * FROM #dst ORDER BY n"));
        for (int i = 0; i < ins->Parameters()->Count(); ++i) {
            const Variant v = ins->Parameters()->Items(i)->Value();
            params[road] << QString::number(v.VarType()) + u':' + VarToStr(v);
        }
        // the query opens and reads as before
        src->Open();
        EXPECT_EQ(src->RecordCount(), 6);
        src->Close();
    }
    ASSERT_EQ(written[0].size(), 6);
    EXPECT_EQ(written[0], written[1]);
    EXPECT_EQ(params[0], params[1]);
    // the texts as they arrive: cut to the parameter's size, NULL as "" or NULL by the read
    EXPECT_TRUE(written[0][0].startsWith(QStringLiteral("1|Альфа|Альфа|Бета|")));
    EXPECT_TRUE(written[0][1].startsWith(QStringLiteral("2||NULL|NULL|")));
    EXPECT_TRUE(written[0][3].startsWith(QStringLiteral("4|Длинн|Длинный текст|№ 5 — тире|")));
}

TEST_F(CopyRowsTest, AFailedRunKeepsTheRowsBeforeItAndAFailedReadRunsNothing)
{
    branch->Execute(QStringLiteral("CREATE TABLE src(k int, t varchar(10))\n"
                                   "INSERT INTO src VALUES (1, 'a')\nINSERT INTO src VALUES (2, 'b')\n"
                                   "INSERT INTO src VALUES (3, 'a')\nINSERT INTO src VALUES (4, 'c')"));
    struct Case { const char* select; QString error; QStringList rows; int arounds; };
    const Case cases[] = {
        // the third row repeats a key: the run fails there, the two before it stay
        {"SELECT k, t FROM src ORDER BY k", QStringLiteral("run: "), {"a", "b"}, 1},
        // the third row cannot be read: nothing runs
        {"SELECT k, t, CAST(CASE WHEN k = 3 THEN 'x' ELSE '1' END AS int) AS n FROM src", QString(), {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        QString errors[2], kept[2];
        for (int road = 0; road < 2; ++road) {
            SCOPED_TRACE(road);
            TCustomADODataSet::SetCopyWithoutOpen(road == 0);
            conn->Execute(QStringLiteral("IF OBJECT_ID('tempdb..#u') IS NOT NULL DROP TABLE #u\n"
                                         "CREATE TABLE #u(t varchar(10) PRIMARY KEY)"));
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
                ADD_FAILURE() << "no error";
            } catch (const Exception& e) {
                errors[road] = e.Message();
            }
            EXPECT_EQ(arounds, c.arounds);
            EXPECT_FALSE(src->Active());
            const Variant v = ins->Parameters()->ParamByName("t")->Value();
            kept[road] = QString::number(v.VarType()) + u':' + VarToStr(v);
            EXPECT_EQ(Table(QStringLiteral("SELECT t FROM #u ORDER BY t")), c.rows);
        }
        EXPECT_EQ(errors[0], errors[1]);
        EXPECT_TRUE(errors[0].startsWith(c.error)) << qPrintable(errors[0]);
        // the parameter keeps the value of the row that failed, or none
        EXPECT_EQ(kept[0], kept[1]);
        EXPECT_EQ(kept[0].endsWith(u':'), c.rows.isEmpty()) << qPrintable(kept[0]);
    }
}

TEST_F(CopyRowsTest, RowsPastTheFirstBlockOfReadRowsArriveInOrder)
{
    branch->Execute(QStringLiteral("CREATE TABLE src(k int, t varchar(10), d datetime)"));
    branch->BeginTrans();
    for (int k = 0; k < 4100; ++k)
        branch->Execute(QStringLiteral("INSERT INTO src VALUES (%1, '%2', DATEADD(day, %1, '20000101'))").arg(k).arg(k * 7));
    branch->CommitTrans();
    QStringList written[2];
    for (int road = 0; road < 2; ++road) {
        TCustomADODataSet::SetCopyWithoutOpen(road == 0);
        conn->Execute(QStringLiteral("IF OBJECT_ID('tempdb..#dst') IS NOT NULL DROP TABLE #dst\n"
                                     "CREATE TABLE #dst(n int IDENTITY(1, 1), t varchar(10), d datetime)"));
        TADOQuery* src = Source(QStringLiteral("Src%1").arg(road), {"SELECT k, t, d FROM src ORDER BY k DESC"},
                                {{"k", Create<TIntegerField>(&owner)}, {"t", Create<TStringField>(&owner)},
                                 {"d", Create<TDateTimeField>(&owner)}});
        TADOQuery* ins = Q(QStringLiteral("Ins%1").arg(road), {"INSERT INTO #dst (t, d) VALUES (:t, :d)"});
        Param(ins, "t", ftString, 10);
        Param(ins, "d", ftDateTime);
        EXPECT_EQ(src->CopyRows(ins, {{"t", "t", TCopyRead::AsString}, {"d", "d", TCopyRead::Value}}), road == 0);
        written[road] = Table(QStringLiteral("SELECT n, t, d FROM #dst ORDER BY n"));
    }
    ASSERT_EQ(written[0].size(), 4100);
    EXPECT_EQ(written[0], written[1]);
    EXPECT_TRUE(written[0][4099].startsWith(QStringLiteral("4100|0|01.01.2000"))) << qPrintable(written[0][4099]);
}

}  // namespace
