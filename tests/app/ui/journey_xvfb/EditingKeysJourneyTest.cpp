// The keys that add and delete rows, pressed in the program's grids: Ctrl+Delete, Insert, and
// Down on the last row. The result grid lets a row be changed but never added or deleted, the
// duplicate lists and the two list dialogs allow nothing; so the keys change no row, stored or
// shown, and no box comes up.
#include "support/ProgramOnXServer.h"

#include "app/ui/uFilterSettings.h"
#include "app/ui/uZeroExcludeSettings.h"
#include "platform/vcl/Menus.h"

using namespace journey;

namespace {

class EditingKeysJourney : public ProgramOnXServer {
protected:
    int64_t StoredRows(const QString& Table)
    {
        return SqlColumn(QStringLiteral("SELECT COUNT(*) FROM ") + Table).at(0).AsInt64();
    }

    // The keys pressed in the grid (on the shown tab); the rows of its dataset and of the table
    // that holds them are the same afterwards, and nothing asked the user.
    void ExpectKeysChangeNothing(TDBGridEh* g, const QString& Table)
    {
        SCOPED_TRACE(g->Name().toStdString());
        TDataSet* ds = GridData(g);
        ASSERT_TRUE(ds && ds->Active());
        const int shown = ds->RecordCount();
        ASSERT_GT(shown, 0);
        const int64_t stored = StoredRows(Table);
        const size_t asked = user.Calls.size();
        ASSERT_TRUE(GiveKeyboard(g));
        ASSERT_TRUE(g->Focused());
        const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Delete, Qt::ControlModifier},
                                                                  {Qt::Key_Insert, Qt::NoModifier},
                                                                  {Qt::Key_End, Qt::ControlModifier},
                                                                  {Qt::Key_Down, Qt::NoModifier},
                                                                  {Qt::Key_Down, Qt::NoModifier}};
        for (const auto& [key, mods] : keys) {
            Key(key, mods);
            EXPECT_EQ(ds->State(), dsBrowse) << "after key " << std::hex << key;
        }
        EXPECT_EQ(ds->RecordCount(), shown);
        EXPECT_EQ(StoredRows(Table), stored);
        for (size_t i = asked; i < user.Calls.size(); ++i)
            ADD_FAILURE() << "asked: " << user.Calls[i].Caption.toStdString() << " / " << user.Calls[i].Text.toStdString();
    }
};

TEST_F(EditingKeysJourney, AddAndDeleteKeysChangeNoRowOfAnyGrid)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());

    // the live result and the duplicate lists, each on its tab
    struct Tab {
        int Page;
        TDBGridEh* Grid;
        const char* Table;
    } tabs[] = {{0, w->InvDBGridEh, "#svod_inv"},
                {1, w->DuplicatesFilialDBGridEh, "#svod_duples"},
                {2, w->DuplicatesOblpoDBGridEh, "#svod_inv"},
                {3, w->InvoicesDuplDBGridEh, "#svod_inv"}};
    for (const Tab& t : tabs) {
        w->MainPageControl->SetActivePageIndex(t.Page);
        testsupport::WaitEvents(50);
        ExpectKeysChangeNothing(t.Grid, QString::fromLatin1(t.Table));
    }
    const int live = dm->CompareMemTableEh->RecordCount();

    // a saved reconciliation, loaded again: its rows are the stored ones
    w->MainPageControl->SetActivePageIndex(0);
    user.Then(IDOK);
    Key(Qt::Key_F5);
    ASSERT_TRUE(WaitForJob());
    Key(Qt::Key_F6);
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(Grid()->DataSource(), dm->TmpDararedInvMemTableEhDS);
    ASSERT_EQ(StoredRows(QStringLiteral("tmpDararedInv")), live);
    ExpectKeysChangeNothing(Grid(), QStringLiteral("tmpDararedInv"));

    // the two list dialogs, as the menu opens them
    user.Then([&](TDialogCall& c) {
        auto* f = dynamic_cast<TfrmFilterSettings*>(c.Form);
        EXPECT_NE(f, nullptr);
        if (f)
            ExpectKeysChangeNothing(f->FilterSettingsDBGridEh, QStringLiteral("DararedSigners"));
        return int(mrCancel);
    });
    w->FilterSettingsMMBtn->Click();
    user.Then([&](TDialogCall& c) {
        auto* f = dynamic_cast<TfrmZeroExcludeSettings*>(c.Form);
        EXPECT_NE(f, nullptr);
        if (f)
            ExpectKeysChangeNothing(f->ZeroExcludeDBGridEh, QStringLiteral("DararedZeroExclude"));
        return int(mrCancel);
    });
    w->ZeroExcludeMMBtn->Click();
}

}  // namespace
