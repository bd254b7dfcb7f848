// The data module's result tables: wiring from the form resource, status texts, calculated
// fields, and a check mark written to the saved reconciliation at once.
#include "app/engine/support/DemoCatalogs.h"
#include "app/engine/uCompDM.h"
#include "platform/ado/SqlEngine.h"
#include "components/memtable/DataDriverEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/rtl/FMTBcd.h"
#include "support/QStringPrint.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Fixture that gives each test a fresh data module on the demo catalogs; Save writes rows of the
// saved reconciliation, which the result tables then read.
class ResultTables : public enginetest::DemoCatalogsTest {
protected:
    void SetUp() override
    {
        DemoCatalogsTest::SetUp();
        // The module is built from its form resource here, and CreateError holds any failure of
        // that build; it is empty on success.
        dm = CreateUnique<TCompDM>(nullptr);
        ASSERT_EQ(dm->CreateError, QString());
    }

    // Inserts one reconciliation row through InsertTmpDararedInv. Only the invoice number, the
    // status and the two amounts (excel, spr) vary between calls, so every row shares id 5001, the
    // dates and the signer fields. A null excel or spr stands for a missing amount.
    void Save(const char* inv, int status, const Variant& excel, const Variant& spr)
    {
        dm->InsertTmpDararedInv(Variant(int64_t(5001)), Variant(QString::fromLatin1(inv)), Variant::FromDate(45337),
                                Variant(status), Variant("recipient"), Variant("signer"), Variant("Предприятие"),
                                Variant("1"), Variant::FromDate(45336), excel, spr, Variant::Null(), Variant::Null(),
                                Variant::Null(), Variant(int16_t(1)), Variant("С"), Variant("15"), Variant("7"));
    }
    // Parses decimal text to Currency's raw scale of ten thousandths per unit, rounded to nearest:
    // "100.5" gives 1005000 raw.
    static Variant Money(const char* s) { return Variant(Currency::FromRaw(std::llround(std::atof(s) * 10000))); }
};

// GetStatusText maps codes 0 to 9 to fixed texts. Every other code, whether negative or past 9,
// gives the same unknown-status text.
TEST(StatusTexts, EveryCodeAndTheUnknownOnes)
{
    const std::pair<int, const char*> cases[] = {
        {0, "Нет данных"}, {1, "В разработке"}, {2, "В разработке. Ошибка"}, {3, "Выставлен"}, {4, "На согласовании"},
        {5, "Выставлен.Подписан получателем"}, {6, "Аннулирован"}, {7, "Выставлен.Аннулирован поставщиком"},
        {8, "Не найдено"}, {9, "Ошибка"}, {10, "Неизвестный статус"}, {255, "Неизвестный статус"}, {-1, "Неизвестный статус"}};
    for (const auto& [code, text] : cases)
        EXPECT_EQ(TCompDM::GetStatusText(int16_t(code)), QString::fromUtf8(text)) << code;
    // The longest text among the known codes must equal the StatusText field size checked in the
    // next test. The code-7 text is 33 characters long.
    int longest = 0;
    for (int c = 0; c <= 9; ++c)
        longest = std::max(longest, int(TCompDM::GetStatusText(int16_t(c)).size()));
    EXPECT_EQ(longest, 33);
}

TEST_F(ResultTables, BothTablesComeFromTheFormWiredToTheirDrivers)
{
    ASSERT_NE(dm->CompareMemTableEh, nullptr);
    ASSERT_NE(dm->TmpDararedInvMemTableEh, nullptr);
    // Each memtable reads through its own data driver, and each data source points back at its own
    // table.
    EXPECT_EQ(dm->CompareMemTableEh->DataDriver(), dm->SelectSvodInvDSDEh);
    EXPECT_EQ(dm->TmpDararedInvMemTableEh->DataDriver(), dm->SelectTmpDararedInvDSDEh);
    EXPECT_EQ(dm->CompareMemTableEhDS->DataSet(), dm->CompareMemTableEh);
    EXPECT_EQ(dm->TmpDararedInvMemTableEhDS->DataSet(), dm->TmpDararedInvMemTableEh);
    EXPECT_TRUE(dm->CompareMemTableEh->FetchAllOnOpen());
    EXPECT_FALSE(dm->CompareMemTableEh->Filtered());
    // Only the reconciliation table is filtered. It keeps no cached updates, so posts go straight
    // through, which the check-mark test relies on.
    EXPECT_TRUE(dm->TmpDararedInvMemTableEh->Filtered());
    EXPECT_FALSE(dm->TmpDararedInvMemTableEh->CachedUpdates());
    EXPECT_EQ(dm->CompareMemTableEh->FieldDefs()->Count(), 19);
    EXPECT_EQ(dm->TmpDararedInvMemTableEh->FieldDefs()->Count(), 21);
    TField* st = dm->CompareMemTableEh->FieldByName("StatusText");
    // StatusText is calculated per row, and its size equals the longest status text, so no text is
    // cut.
    EXPECT_EQ(st->FieldKind(), fkCalculated);
    EXPECT_EQ(st->Size(), 33);
    EXPECT_EQ(dm->TmpDararedInvMemTableEh->FieldByName("hide")->DisplayLabel(), QStringLiteral("Пров."));
    EXPECT_FALSE(dm->TmpDararedInvMemTableEh->FieldByName("hide")->ReadOnly());
    EXPECT_FALSE(dm->CompareMemTableEh->FieldByName("idPredpr")->Visible());
}

TEST_F(ResultTables, StatusTextAndDifferenceAreCalculatedPerRow)
{
    // Row A has only the excel amount, B has both and C has only spr. Statuses 10 and 255 exercise
    // the unknown-code branch of the calculated field.
    Save("INV-A", 10, Money("100"), Variant::Null());
    Save("INV-B", 255, Money("100"), Money("40"));
    Save("INV-C", 5, Variant::Null(), Money("40"));
    TMemTableEh* t = dm->TmpDararedInvMemTableEh;
    t->Open();
    // Opening the table opens its underlying query, and closing it closes that query again.
    EXPECT_TRUE(dm->SelectTmpDararedInv->Active());
    ASSERT_EQ(t->RecordCount(), 3);
    // Sorting by invoice number fixes the order A, B, C for the comparison below.
    t->SortByFields("invoicefullname");
    QStringList got;
    for (t->First(); !t->Eof(); t->Next())
        got << t->FieldByName("StatusText")->AsString() + "|" + t->FieldByName("ndsdiff")->AsString();
    // ndsdiff is excel minus spr, with a missing amount counted as 0: 100-0=100, 100-40=60 and
    // 0-40=-40.
    EXPECT_EQ(got, (QStringList{"Неизвестный статус|100", "Неизвестный статус|60", "Выставлен.Подписан получателем|-40"}));
    t->Close();
    EXPECT_FALSE(dm->SelectTmpDararedInv->Active());
}

TEST_F(ResultTables, ACheckMarkPostedReachesTheSavedReconciliationAtOnce)
{
    Save("INV-A", 1, Money("1"), Money("1"));
    Save("INV-B", 1, Money("2"), Money("2"));
    TMemTableEh* t = dm->TmpDararedInvMemTableEh;
    t->Open();
    ASSERT_TRUE(t->Locate("invoicefullname", Variant("INV-B"), {}));
    t->Edit();
    t->FieldByName("hide")->SetAsBoolean(true);
    t->Post();
    // With cached updates off, the post leaves nothing pending. The SQL read on the same
    // connection then shows the flag already stored.
    EXPECT_FALSE(t->HasCachedChanges());
    // The CAST turns the stored flag into 0 or 1, so each row can be compared as text.
    auto r = dm->SvodMDBConnection->Session().Open(
        QStringLiteral("SELECT invoicefullname, CAST(hide AS int) FROM tmpDararedInv ORDER BY invoicefullname"));
    QStringList rows;
    for (const std::vector<Variant>& row : r->FetchAll())
        rows << row[0].AsString() + "|" + QString::number(row[1].AsInteger());
    EXPECT_EQ(rows, (QStringList{"INV-A|0", "INV-B|1"}));
    // reloading shows it still checked
    t->Close();
    // Reopening re-reads through the driver, so the check survives only if the post reached the
    // table.
    t->Open();
    ASSERT_TRUE(t->Locate("invoicefullname", Variant("INV-B"), {}));
    EXPECT_TRUE(t->FieldByName("hide")->AsBoolean());
}

}  // namespace

namespace {

TEST_F(ResultTables, TheMainWindowsMismatchFilterOverAmountsReadFromTheDatabase)
{
    Save("INV-A", 1, Money("100"), Money("100"));
    Save("INV-B", 1, Money("100"), Variant::Null());
    Save("INV-C", 1, Variant::Null(), Money("40"));
    Save("INV-D", 1, Money("100.5"), Money("100.25"));
    Save("INV-E", 1, Variant::Null(), Variant::Null());
    TMemTableEh* t = dm->TmpDararedInvMemTableEh;
    t->Open();
    t->SortByFields("invoicefullname");
    // The mismatch filter shows a row when either amount is missing or the two differ, and only
    // while it is unchecked. A is equal and hidden; D differs (100.5 vs 100.25); E has both
    // amounts null and is shown.
    t->SetFilter(QStringLiteral(
        "(((ndsexcel IS NULL) OR (ndsspr IS NULL)) OR ((ndsspr IS NOT NULL) AND (ndsexcel IS NOT NULL) AND (ndsspr<>ndsexcel)))"
        " AND (hide=0)"));
    QStringList got;
    for (t->First(); !t->Eof(); t->Next())
        got << t->FieldByName("invoicefullname")->AsString();
    EXPECT_EQ(got, (QStringList{"INV-B", "INV-C", "INV-D", "INV-E"}));
    // a check mark posted under the filter takes the row out of it
    t->First();
    t->Edit();
    t->FieldByName("hide")->SetAsBoolean(true);
    t->Post();
    // Setting hide=1 under the filter drops the current row from it, leaving three rows. The
    // cursor moves on to the next visible row, INV-C.
    EXPECT_EQ(t->RecordCount(), 3);
    EXPECT_EQ(t->FieldByName("invoicefullname")->AsString(), QStringLiteral("INV-C"));
}

TEST_F(ResultTables, RefreshReadsTheProviderAgain)
{
    Save("INV-A", 1, Money("1"), Money("1"));
    TMemTableEh* t = dm->TmpDararedInvMemTableEh;
    t->Open();
    EXPECT_EQ(t->RecordCount(), 1);
    Save("INV-B", 1, Money("2"), Money("2"));
    // Refresh re-reads through the driver, so a row saved after Open appears without reopening the
    // table.
    t->Refresh();
    EXPECT_EQ(t->RecordCount(), 2);
}

}  // namespace
