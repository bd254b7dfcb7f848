// Two programs on one summary catalog: this window works on a saved reconciliation while
// another instance saves, or another program holds the catalog's write lock.
#include "support/CatalogLockHolder.h"
#include "support/ProgramOnXServer.h"
#include "support/ThreadSanitizer.h"

#include "platform/ado/SqlEngine.h"
#include "platform/vcl/Menus.h"

using namespace journey;

namespace {

const QString kWaitNotice = QStringLiteral("Сводная база занята другой программой, ожидание…");

class SharedSummary : public ProgramOnXServer {
protected:
    QString SummaryFolder() const { return dir.filePath(demo::SummaryFolderName()); }
    QString CatalogFile() const { return QDir(SummaryFolder()).filePath(QStringLiteral("maindatabase.sqlite")); }

    // The reconciliation saved (F5) and loaded again (F6).
    void SaveAndLoad()
    {
        user.Then(IDOK);
        Key(Qt::Key_F5);
        ASSERT_TRUE(WaitForJob());
        ASSERT_EQ(user.Calls.size(), 1u);
        ASSERT_EQ(user.Calls[0].Text, QStringLiteral("Сохранение завершено"));
        Key(Qt::Key_F6);
        ASSERT_TRUE(WaitForJob());
        ASSERT_EQ(Grid()->DataSource(), dm->TmpDararedInvMemTableEhDS);
        user.Calls.clear();
    }
    // Another instance saves the same result through a connection of its own: its save deletes
    // the rows not checked and writes them again, under new record numbers.
    void AnotherInstanceSaves()
    {
        const QString columns = QStringLiteral(
            "idPredpr, invoicefullname, datetrans, status, recipientname, signerfio, namepredpr, docnumber, docdate, "
            "ndsexcel, ndsspr, ndsinvoice, totalcostinv, totalcostvatinv, filial, svplace, numbuhspr, numdocpart");
        auto other = TSqlSession::Connect(demo::DemoConnectionString(SummaryFolder(), QStringLiteral("maindatabase")));
        other->BeginTrans();
        other->Execute(QStringLiteral("DECLARE @last int\nSELECT @last = MAX(idRecord) FROM tmpDararedInv\n"
                                      "INSERT INTO tmpDararedInv (%1) SELECT %1 FROM tmpDararedInv WHERE hide = 0\n"
                                      "DELETE FROM tmpDararedInv WHERE hide = 0 AND idRecord <= @last")
                           .arg(columns));
        other->CommitTrans();
    }
    // The saved rows as the catalog holds them: record number, e-invoice, check mark.
    QStringList SavedRows()
    {
        QStringList rows;
        auto r = dm->SvodMDBConnection->Session().Open(
            QStringLiteral("SELECT idRecord, invoicefullname, hide FROM tmpDararedInv ORDER BY idRecord"));
        for (const auto& row : r->FetchAll())
            rows << VarToStr(row[0]) + u'|' + VarToStr(row[1]) + u'|' + VarToStr(row[2]);
        return rows;
    }
    // The ticked record, as the table has it now.
    bool TableHide(const Variant& Key)
    {
        TDataSet* t = GridData(Grid());
        EXPECT_TRUE(t->Locate(QStringLiteral("idRecord"), Key, {}));
        return t->FieldByName(QStringLiteral("hide"))->AsBoolean();
    }
};

// This window loaded the saved reconciliation, then another instance saved it again, so the
// rows not checked have new numbers. A tick on one of them cannot be written: the box says
// why and what to do, the tick is taken back, the catalog keeps the other save whole, and the
// window then closes at once. Leaving the row and closing the window both post the tick.
class TickAfterAnotherSave : public SharedSummary {
protected:
    void TickAndThen(bool Close)
    {
        StartProgram();
        ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
        ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
        ASSERT_NO_FATAL_FAILURE(AnotherInstanceSaves());
        const QStringList saved = SavedRows();
        ASSERT_NO_FATAL_FAILURE(TickARecord());
        TDataSet* t = GridData(Grid());
        const Variant key = t->FieldByName(QStringLiteral("idRecord"))->Value();
        const QString invoice = t->FieldByName(QStringLiteral("invoicefullname"))->AsString();

        user.Then(IDOK);
        if (Close)
            AskToClose();
        else
            Key(Qt::Key_Down);
        ASSERT_EQ(user.Calls.size(), 1u);
        EXPECT_EQ(user.Calls[0].Text, QStringLiteral("Отметка «Пров.» ЭСЧФ %1 не записана: сохранённая сверка изменена "
                                                     "другим сохранением. Загрузите сверку заново (F6).")
                                          .arg(invoice));
        EXPECT_EQ(t->State(), dsBrowse);
        EXPECT_FALSE(TableHide(key));
        EXPECT_EQ(SavedRows(), saved);
        if (!Close) {
            AskToClose();
            EXPECT_EQ(user.Calls.size(), 1u) << "closing told something";
        }
        EXPECT_FALSE(w->Widget()->isVisible());
    }
};

TEST_F(TickAfterAnotherSave, LeavingTheRow) { TickAndThen(false); }

TEST_F(TickAfterAnotherSave, ClosingTheWindow) { TickAndThen(true); }

// Another program holds the summary catalog's write lock as a save starts: the save waits for
// it, and the status bar says so meanwhile; once the lock is let go the save goes through, and
// the status bar says again what it said before.
TEST_F(SharedSummary, ASaveThatMeetsAnotherProgramsLockSaysItWaitsAndSavesOnceLetGo)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    const QString before = w->MainStatusBar->SimpleText();
    ASSERT_NE(before, kWaitNotice);
    testsupport::TCatalogLockHolder other;
    ASSERT_TRUE(other.Hold(CatalogFile())) << other.Output().toStdString();

    user.Then(IDOK);
    Key(Qt::Key_F5);
    ASSERT_TRUE(PumpUntil([&] { return w->MainStatusBar->SimpleText() == kWaitNotice; }, 30000))
        << w->MainStatusBar->SimpleText().toStdString();
    EXPECT_TRUE(w->JobState()->Running());
    EXPECT_FALSE(w->StateMMBtn->Enabled());
    EXPECT_TRUE(user.Calls.empty());

    ASSERT_TRUE(other.Release());
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(user.Calls[0].Text, QStringLiteral("Сохранение завершено"));
    EXPECT_EQ(w->MainStatusBar->SimpleText(), before);
    EXPECT_EQ(SqlColumn(QStringLiteral("SELECT COUNT(*) FROM tmpDararedInv")).at(0).AsInt64(),
              int64_t(dm->CompareMemTableEh->RecordCount()));
}

// A tick written while another program holds the summary catalog waits no longer than the
// connection's time-out; then the box says the catalog is busy and which mark was not
// written, and the tick is taken back.
TEST_F(SharedSummary, ATickWhileAnotherProgramHoldsTheCatalogIsToldAfterTheConnectionsTimeOut)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
    dm->SvodMDBConnection->SetCommandTimeout(2);
    testsupport::TCatalogLockHolder other;
    // it lets go by itself after a while: a tick that waits longer is written then
    ASSERT_TRUE(other.Hold(CatalogFile(), 30)) << other.Output().toStdString();
    ASSERT_NO_FATAL_FAILURE(TickARecord());
    TDataSet* t = GridData(Grid());
    const Variant key = t->FieldByName(QStringLiteral("idRecord"))->Value();
    const QString invoice = t->FieldByName(QStringLiteral("invoicefullname"))->AsString();

    user.Then(IDOK);
    Key(Qt::Key_Down);
    ASSERT_EQ(user.Calls.size(), 1u);
    const QString text = user.Calls[0].Text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Отметка «Пров.» ЭСЧФ %1 не записана: ").arg(invoice))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("занят другой программой"))) << text.toStdString();
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_FALSE(TableHide(key));
    ASSERT_TRUE(other.Release());
    EXPECT_FALSE(SqlColumn(QStringLiteral("SELECT hide FROM tmpDararedInv WHERE idRecord = ") + VarToStr(key)).at(0).AsBoolean());
}

}  // namespace
