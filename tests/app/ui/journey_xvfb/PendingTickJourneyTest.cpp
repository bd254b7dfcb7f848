// A check mark ticked with Space stays in edit until its row is left. Whatever command comes
// next keeps it: a load of the saved reconciliation (F6), a save (F5), a refresh and then
// closing the window all find the mark written to the saved row.
#include "support/ProgramOnXServer.h"

using namespace journey;

namespace {

class PendingTickJourney : public ProgramOnXServer {
protected:
    // The saved row's check mark as the catalog holds it.
    bool SavedHide(const Variant& Key)
    {
        const std::vector<Variant> v =
            SqlColumn(QStringLiteral("SELECT hide FROM tmpDararedInv WHERE idRecord = ") + VarToStr(Key));
        return !v.empty() && v.at(0).AsBoolean();
    }
    // The saved reconciliation loaded and one record ticked in its "Пров." cell; its key.
    void TickAfterSaveAndLoad(Variant& Key)
    {
        StartProgram();
        ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
        ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
        ASSERT_NO_FATAL_FAILURE(TickARecord());
        Key = GridData(Grid())->FieldByName(QStringLiteral("idRecord"))->Value();
        ASSERT_FALSE(SavedHide(Key));
    }
};

TEST_F(PendingTickJourney, F6LoadsTheSavedReconciliationWithTheTickWritten)
{
    Variant key;
    ASSERT_NO_FATAL_FAILURE(TickAfterSaveAndLoad(key));
    Key(Qt::Key_F6);
    ASSERT_TRUE(WaitForJob());
    EXPECT_TRUE(user.Calls.empty()) << user.Calls[0].Text.toStdString();
    EXPECT_TRUE(SavedHide(key));
    TDataSet* t = GridData(Grid());
    ASSERT_TRUE(t->Locate(QStringLiteral("idRecord"), key, {}));
    EXPECT_TRUE(t->FieldByName(QStringLiteral("hide"))->AsBoolean());
}

TEST_F(PendingTickJourney, F5SavesWithTheTickedRowKept)
{
    Variant key;
    ASSERT_NO_FATAL_FAILURE(TickAfterSaveAndLoad(key));
    user.Then(IDOK);
    Key(Qt::Key_F5);
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(user.Calls[0].Text, QStringLiteral("Сохранение завершено"));
    EXPECT_TRUE(SavedHide(key));
    AskToClose();
    EXPECT_EQ(user.Calls.size(), 1u) << user.Calls.back().Text.toStdString();
    EXPECT_TRUE(SavedHide(key));
}

TEST_F(PendingTickJourney, ARefreshAndThenClosingKeepTheTick)
{
    Variant key;
    ASSERT_NO_FATAL_FAILURE(TickAfterSaveAndLoad(key));
    Click(w->UpdateBtn);
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(Grid()->DataSource(), dm->CompareMemTableEhDS);
    AskToClose();
    EXPECT_FALSE(w->Widget()->isVisible());
    EXPECT_TRUE(user.Calls.empty()) << user.Calls[0].Text.toStdString();
    EXPECT_TRUE(SavedHide(key));
}

}  // namespace
