// A session under a window manager, keys entering as the window system delivers them: the
// reconciled result, every grid given Ctrl+Delete and Insert without a row of the catalogs
// changing, the row details' grids and, in a branch's program, its read-only lists among them;
// a date that does not exist typed into "ПО" and refused in Russian, the period shown being the
// one reconciled and exported; a record form typed into at once; the program closed.
#include "support/ProgramUnderWindowManager.h"
#include "support/ServerInput.h"

#include "app/ui/uAddUpdZeroExclude.h"
#include "app/ui/uFilterSettings.h"
#include "app/ui/uZeroExcludeSettings.h"
#include "platform/vcl/Menus.h"

using namespace journey;
using namespace testsupport;

namespace {

class StrayKeysJourney : public ProgramAsMainWindow {
protected:
    // Every row of the tables the user's keys could reach, as text.
    QStringList Catalogs()
    {
        QStringList out;
        for (const char* table : {"DararedSigners", "DararedZeroExclude", "tmpDararedInv", "tmpDararedProv", "#svod_inv",
                                  "#svod_duples", "#svod_prov"}) {
            auto r = dm->SvodMDBConnection->Session().Open(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(table));
            for (const auto& row : r->FetchAll()) {
                QStringList cells;
                for (const Variant& v : row)
                    cells << VarToStr(v);
                out << QString::fromLatin1(table) + u':' + cells.join(u'|');
            }
        }
        return out;
    }

    // A click into the grid's first data row, then Ctrl+Delete and Insert.
    void StrayKeys(TDBGridEh* g)
    {
        SCOPED_TRACE(g->Name().toStdString());
        const TRect r = g->CellRect(g->DataToRawColumn(g->FirstVisibleColumn()->Index()), g->TopDataOffset());
        ASSERT_FALSE(IsRectEmpty(r));
        ServerClick(g->Widget(), QPoint(r.Left + 20, (r.Top + r.Bottom) / 2));
        ASSERT_TRUE(WaitFor([&] { return g->Focused(); }));
        const int rows = GridData(g)->RecordCount();
        ServerKey(g->Widget(), Qt::Key_Delete, Qt::ControlModifier);
        ServerKey(g->Widget(), Qt::Key_Insert);
        EXPECT_EQ(GridData(g)->State(), dsBrowse);
        EXPECT_EQ(GridData(g)->RecordCount(), rows);
    }

    // The row detail of the result opened on a record with ledger entries, then the keys in
    // its grid.
    void StrayKeysInTheResultsRowDetail()
    {
        w->MainPageControl->SetActivePageIndex(0);
        WaitEvents(50);
        ASSERT_NO_FATAL_FAILURE(OpenSomeEntries());
        ASSERT_GT(GridData(w->SubInvDBGridEh)->RecordCount(), 0);
        StrayKeys(w->SubInvDBGridEh);
    }

    // The list dialogs as the menu opens them, the keys in each one's grid.
    void StrayKeysInTheListDialogs()
    {
        user.Then([&](TDialogCall& c) {
            if (auto* f = ActiveForm<TfrmFilterSettings>(c.Form))
                StrayKeys(f->FilterSettingsDBGridEh);
            else
                ADD_FAILURE() << "the signers list is not up";
            return int(mrCancel);
        });
        w->FilterSettingsMMBtn->Click();
        user.Then([&](TDialogCall& c) {
            if (auto* f = ActiveForm<TfrmZeroExcludeSettings>(c.Form))
                StrayKeys(f->ZeroExcludeDBGridEh);
            else
                ADD_FAILURE() << "the zero-exclusion list is not up";
            return int(mrCancel);
        });
        w->ZeroExcludeMMBtn->Click();
    }

    // The form of the class on top, once it is active.
    template <typename T> T* ActiveForm(TObject* Form)
    {
        auto* f = dynamic_cast<T*>(Form);
        return f && WaitFor([&] { return f->Widget()->isActiveWindow(); }) ? f : nullptr;
    }
};

TEST_F(StrayKeysJourney, StrayKeysARefusedDateARecordFormAndClosing)
{
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    const QString reconciled = w->MainStatusBar->SimpleText();
    // a saved reconciliation, so that its table is in the catalogs too
    user.Then(IDOK);
    w->SaveStateMMBtn->Click();
    ASSERT_TRUE(WaitForJob());
    const QStringList before = Catalogs();
    ASSERT_FALSE(before.isEmpty());

    // Ctrl+Delete and Insert in every grid of the window, then in the two list dialogs
    const std::pair<int, TDBGridEh*> tabs[] = {{0, w->InvDBGridEh},
                                               {1, w->DuplicatesFilialDBGridEh},
                                               {2, w->DuplicatesOblpoDBGridEh},
                                               {3, w->InvoicesDuplDBGridEh}};
    for (const auto& [page, grid] : tabs) {
        w->MainPageControl->SetActivePageIndex(page);
        WaitEvents(50);
        StrayKeys(grid);
    }
    // and in the row details of the result and of the organisation's duplicates
    ASSERT_NO_FATAL_FAILURE(StrayKeysInTheResultsRowDetail());
    w->MainPageControl->SetActivePageIndex(2);
    WaitEvents(50);
    {
        TDBGridEh* g = w->DuplicatesOblpoDBGridEh;
        const int row = g->TopDataOffset();
        const TRect r = g->CellRect(g->DataToRawColumn(g->FirstVisibleColumn()->Index()), row);
        const int y = (r.Top + r.Bottom) / 2;
        int x = r.Left;
        while (x < r.Right && !g->IsPointInRowDetailGlyph(x, y))
            ++x;
        ASSERT_LT(x, r.Right) << "no row-detail glyph";
        ServerClick(g->Widget(), QPoint(x + 2, y));
        ASSERT_TRUE(g->RowDetailPanel()->Visible());
        StrayKeys(w->SubDuplicatesOblpoDBGridEh);
    }
    w->MainPageControl->SetActivePageIndex(0);
    StrayKeysInTheListDialogs();
    EXPECT_EQ(Catalogs(), before);
    ASSERT_EQ(user.Calls.size(), 3u) << user.Calls.back().Caption.toStdString() << " / "
                                     << user.Calls.back().Text.toStdString();

    // 31 February typed into "ПО" and the field left with Tab: refused in Russian, and the field
    // shows the date it holds
    const TDateTime held = w->SecondDTP->Date();
    user.Then(IDOK);
    const TRect part = w->SecondDTP->PartRect(0);
    ServerClick(w->SecondDTP->Widget(), QPoint((part.Left + part.Right) / 2, (part.Top + part.Bottom) / 2));
    ASSERT_TRUE(WaitFor([&] { return w->SecondDTP->Focused(); }));
    ServerType(w->SecondDTP->Widget(), QStringLiteral("31022023"));
    ServerKey(w->SecondDTP->Widget(), Qt::Key_Tab);
    ASSERT_EQ(user.Calls.size(), 4u);
    EXPECT_EQ(user.Calls.back().Text, QStringLiteral("Дата \"31.02.2023\" введена неверно."));
    EXPECT_EQ(w->SecondDTP->Date(), held);
    EXPECT_EQ(w->SecondDTP->DisplayText(), DateToStr(held));
    // the period shown is the one exported and reconciled
    EXPECT_EQ(w->DefaultExportFileName(), QStringLiteral("Камеральный контроль ") + w->FirstDTP->DisplayText() +
                                              QStringLiteral(" - ") + w->SecondDTP->DisplayText());
    ServerClick(w->UpdateBtn->Widget(), QPoint(10, 10));
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(user.Calls.size(), 4u);
    EXPECT_EQ(w->MainStatusBar->SimpleText(), reconciled);

    // "Добавить" in the zero-exclusion list: what is typed at once is the branch
    QString typed;
    user.Then([&](TDialogCall& c) {
        auto* list = ActiveForm<TfrmZeroExcludeSettings>(c.Form);
        if (!list) {
            ADD_FAILURE() << "the zero-exclusion list is not up";
            return int(mrCancel);
        }
        user.Then([&](TDialogCall& r) {
            if (auto* record = ActiveForm<TfrmAddUpdZeroExclude>(r.Form)) {
                ServerType(record->Widget(), QStringLiteral("2"));
                typed = record->FilialEdit->Text();
            }
            return int(mrCancel);
        });
        ServerClick(list->AddToolBtn->Parent()->Widget(), QPoint(list->AddToolBtn->Left() + 10, list->AddToolBtn->Top() + 10));
        return int(mrCancel);
    });
    w->ZeroExcludeMMBtn->Click();
    EXPECT_EQ(typed, QStringLiteral("2"));
    EXPECT_EQ(Catalogs(), before);

    // closing the window ends the program, asking nothing
    w->Close();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(w->Widget()->isVisible());
    EXPECT_EQ(user.Calls.size(), 6u);
}

// A branch's program: its lists can be viewed, not changed, and the keys change nothing there or
// in the result's row detail.
class BranchStrayKeysJourney : public StrayKeysJourney {
protected:
    BranchStrayKeysJourney() { Branch = QStringLiteral("2"); }
};

TEST_F(BranchStrayKeysJourney, StrayKeysInTheRowDetailAndTheListsChangeNoCatalog)
{
    ASSERT_TRUE(dm->IsFilial);
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    const QStringList before = Catalogs();
    ASSERT_FALSE(before.isEmpty());
    ASSERT_NO_FATAL_FAILURE(StrayKeysInTheResultsRowDetail());
    StrayKeysInTheListDialogs();
    EXPECT_EQ(Catalogs(), before);
    // the two lists and no box besides
    ASSERT_EQ(user.Calls.size(), 2u) << user.Calls.back().Caption.toStdString() << " / "
                                     << user.Calls.back().Text.toStdString();
}

}  // namespace
