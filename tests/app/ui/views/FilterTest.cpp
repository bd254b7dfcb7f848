// The filter panel: the texts the filter command gives each table, what "Сброс" leaves, the
// panel's button, and a table a job is filling keeping its filter.
#include "ViewsFixture.h"

using namespace viewstests;

namespace {

// Tests drive the main window's filter commands and check the exact filter text each table
// receives, and which rows then remain. FilterBtnClick builds its text from four inputs: the
// ShowMatchesCB check box, the hide radio pair, the FilialRG index, and whether the grid shows the
// live or the saved table. ClearFilterBtnClick resets these filters. SetUp gives branch 0 two
// signers and branch 1 none, so both forms of the branch clause appear. kMismatch is the text
// expected whenever matches are hidden.
const QString kMismatch = QStringLiteral(
    "(((ndsexcel IS NULL) OR (ndsspr IS NULL)) OR ((ndsspr IS NOT NULL) AND (ndsexcel IS NOT NULL) AND (ndsspr<>ndsexcel)))");

class FilterPanel : public MainWindowViews {
protected:
    QString Branch, Other;   // a branch with two signers and one without any

    // Start may skip the test or fail fatally, and then the window is absent, so SetUp returns
    // before touching it. Deleting every signer first leaves exactly these two. The apostrophe in
    // the second name has to come out doubled inside the quoted list of the expected text.
    void SetUp() override
    {
        Start();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_GE(w->FilialRG->Items()->Count(), 2);
        Branch = w->FilialRG->Items()->Strings(0);
        Other = w->FilialRG->Items()->Strings(1);
        dm->SvodMDBConnection->Execute(QStringLiteral("DELETE FROM DararedSigners"));
        dm->InsertDararedSigner(int16_t(Branch.toInt()), QStringLiteral("Иванов И.И."));
        dm->InsertDararedSigner(int16_t(Branch.toInt()), QStringLiteral("Д'Артаньян Ш."));
    }
    // The grid's current data source decides which table the filter command works on, so this
    // switches along with ShowSaved.
    TDataSet* Result() const { return w->InvDBGridEh->DataSource()->DataSet(); }
    void ShowSaved() { w->InvDBGridEh->SetDataSource(dm->TmpDararedInvMemTableEhDS); }
    // "Скрыть проверенные" or "Показать все" as the radio pair leaves them.
    void HideChecked(bool Value)
    {
        w->ShowNotHideStatePMBtn->Checked = Value;
        w->ShowAllStatePMBtn->Checked = !Value;
    }
    // Reports "<off>" for an unfiltered table, so leftover Filter text on a table that is not
    // filtered still compares as off.
    QString State(TDataSet* ds) const { return ds->Filtered() ? ds->Filter() : QStringLiteral("<off>"); }
};

TEST_F(FilterPanel, TheCommandBuildsEachTextExactly)
{
    // The expected text lists Д'Артаньян before Иванов even though Иванов was inserted first, so
    // the command does not keep insertion order.
    const QString withSigners = QStringLiteral("(filial=") + Branch +
                                QStringLiteral(" OR (filial is NULL AND signerfio in ('Д''Артаньян Ш.','Иванов И.И.')) OR "
                                               "(filial is NULL AND signerfio IS NULL))");
    const QString without = QStringLiteral("filial=") + Other + QStringLiteral(" OR filial is NULL");
    // In each case, saved picks the saved table and showMatches drops the mismatch clause. Hide
    // adds "hide=0" only on the saved table, as the two live mismatch cases show.
    struct Case {
        const char* name;
        bool saved, showMatches, hide;
        int branch;   // -1 none, 0 with signers, 1 without
        QString expected;
    } cases[] = {
        {"live, mismatches", false, false, false, -1, kMismatch},
        {"live, mismatches, hide has no say", false, false, true, -1, kMismatch},
        {"saved, hide checked", true, true, true, -1, QStringLiteral("hide=0")},
        {"saved, mismatches, hide checked", true, false, true, -1, kMismatch + QStringLiteral(" AND (hide=0)")},
        {"saved, show all", true, true, false, -1, QStringLiteral("<off>")},
        {"saved, mismatches, show all", true, false, false, -1, kMismatch},
        {"live, branch with signers", false, true, false, 0, withSigners},
        {"live, branch without signers", false, true, false, 1, without},
        {"saved, branch with signers, hide", true, true, true, 0, withSigners + QStringLiteral(" AND hide=0")},
        {"saved, branch without signers, hide", true, true, true, 1, u'(' + without + QStringLiteral(") AND hide=0")},
        {"live, mismatches within a branch", false, false, false, 1, kMismatch + QStringLiteral(" AND (") + without + u')'},
        {"saved, mismatches within a branch, hide", true, false, true, 0,
         kMismatch + QStringLiteral(" AND ") + withSigners + QStringLiteral(" AND hide=0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->InvDBGridEh->SetDataSource(c.saved ? dm->TmpDararedInvMemTableEhDS : dm->CompareMemTableEhDS);
        // Each case clears the previous one's filter first, so a stale text cannot pass for the
        // expected one.
        Result()->SetFiltered(false);
        Result()->SetFilter(QString());
        w->ShowMatchesCB->SetChecked(c.showMatches);
        HideChecked(c.hide);
        // Index -1 leaves no branch selected, and then the duplicate tables stay unfiltered.
        w->FilialRG->SetItemIndex(c.branch);
        w->FilterBtnClick(w->FilterBtn);
        EXPECT_EQ(State(Result()), c.expected);
        // When branch is -1, n is taken from Other but is never compared, because both
        // expectations then want "<off>".
        const QString n = c.branch == 0 ? Branch : Other;
        // The two duplicate tables get the same branch under different field names: "dopUNN=" and
        // "Filial=".
        EXPECT_EQ(State(dm->SelectSvodDuplesFilial), c.branch < 0 ? QStringLiteral("<off>") : QStringLiteral("dopUNN=") + n);
        EXPECT_EQ(State(dm->SelectSvodDuplesOblpo), c.branch < 0 ? QStringLiteral("<off>") : QStringLiteral("Filial=") + n);
        // The duplicate tables keep their filters across cases, so they are switched off here by
        // hand.
        dm->SelectSvodDuplesFilial->SetFiltered(false);
        dm->SelectSvodDuplesOblpo->SetFiltered(false);
    }
}

// The second command has matches shown and no branch, so it has nothing to add. It leaves both the
// result's earlier text and the duplicate filter in place, and only Clear removes them.
TEST_F(FilterPanel, LiveResultShowingMatchesWithoutBranchLeavesFiltersAndClearRemovesThem)
{
    w->FilialRG->SetItemIndex(1);
    w->ShowMatchesCB->SetChecked(false);
    w->FilterBtnClick(w->FilterBtn);
    const QString before = Result()->Filter();
    ASSERT_TRUE(Result()->Filtered());

    w->ShowMatchesCB->SetChecked(true);
    w->FilialRG->SetItemIndex(-1);
    w->FilterBtnClick(w->FilterBtn);
    EXPECT_EQ(State(Result()), before);
    EXPECT_TRUE(dm->SelectSvodDuplesFilial->Filtered());

    w->FilialRG->SetItemIndex(1);
    // FilialRG is set to 1 just before Clear so the test can see Clear reset it to -1. The check
    // box stays checked.
    w->ClearFilterBtnClick(w->ClearFilterBtn);
    EXPECT_EQ(w->FilialRG->ItemIndex(), -1);
    EXPECT_TRUE(w->ShowMatchesCB->Checked());
    EXPECT_FALSE(Result()->Filtered());
    EXPECT_FALSE(dm->SelectSvodDuplesFilial->Filtered());
    EXPECT_FALSE(dm->SelectSvodDuplesOblpo->Filtered());
}

// On the saved table, Clear still applies "hide=0" while the hide radio item is checked. Only
// after that item is unchecked does a second Clear switch the filter off.
TEST_F(FilterPanel, ClearKeepsTheSavedTablesCheckMarkFilter)
{
    ShowSaved();
    HideChecked(true);
    w->FilialRG->SetItemIndex(0);
    w->FilterBtnClick(w->FilterBtn);
    w->ClearFilterBtnClick(w->ClearFilterBtn);
    EXPECT_EQ(State(Result()), QStringLiteral("hide=0"));
    HideChecked(false);
    w->ClearFilterBtnClick(w->ClearFilterBtn);
    EXPECT_EQ(State(Result()), QStringLiteral("<off>"));
}

TEST_F(FilterPanel, ThePopupsRadioItemsRunTheFilterCommand)
{
    ShowSaved();
    // the item has checked itself when its handler runs
    HideChecked(true);
    w->ShowNotHideStatePMBtnClick(w->ShowNotHideStatePMBtn);
    EXPECT_EQ(State(Result()), QStringLiteral("hide=0"));
    HideChecked(false);
    w->ShowAllStatePMBtnClick(w->ShowAllStatePMBtn);
    EXPECT_EQ(State(Result()), QStringLiteral("<off>"));
}

// The panel starts hidden, and each click flips both its visibility and the button caption.
TEST_F(FilterPanel, TheButtonShowsAndHidesThePanel)
{
    EXPECT_FALSE(w->FiltersPanel->Visible());
    w->ShowFiltersBtnClick(w->ShowFiltersBtn);
    EXPECT_TRUE(w->FiltersPanel->Visible());
    EXPECT_EQ(w->ShowFiltersBtn->Caption(), QStringLiteral("Скрыть фильтры"));
    w->ShowFiltersBtnClick(w->ShowFiltersBtn);
    EXPECT_FALSE(w->FiltersPanel->Visible());
    EXPECT_EQ(w->ShowFiltersBtn->Caption(), QStringLiteral("Показать фильтры"));
}

// A job filling a table keeps the filter command away from every table until it ends: the
// status line says the command waits, and it runs then; "Сброс" pressed meanwhile replaces it.
TEST_F(FilterPanel, WhileAJobFillsATableTheCommandWaitsForTheJobsEnd)
{
    // CompareMemTableEh is read directly because the grid shows the live table here.
    TDataSet* tables[] = {dm->CompareMemTableEh, dm->SelectSvodDuplesFilial, dm->SelectSvodDuplesOblpo};
    auto states = [&] {
        QStringList out;
        for (TDataSet* ds : tables)
            out << State(ds);
        return out;
    };
    // Five rounds of event processing let the deferred command, queued through the event loop, be
    // delivered.
    auto pump = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    w->ShowMatchesCB->SetChecked(false);
    w->FilialRG->SetItemIndex(0);
    w->FilterBtnClick(w->FilterBtn);
    const QStringList filtered = states();
    ASSERT_EQ(filtered[0], kMismatch + QStringLiteral(" AND ") + QStringLiteral("(filial=") + Branch +
                               QStringLiteral(" OR (filial is NULL AND signerfio in ('Д''Артаньян Ш.','Иванов И.И.')) OR "
                                              "(filial is NULL AND signerfio IS NULL))"));
    // Clear resets FilialRG to -1, so index 0 is chosen again to make the deferred command match
    // the first one.
    w->ClearFilterBtnClick(w->ClearFilterBtn);
    const QStringList cleared = states();
    w->FilialRG->SetItemIndex(0);

    // The job is simulated with both a running job state and disabled controls on the table. The
    // controls are enabled again before the job state stops, and only then does the waiting
    // command run.
    w->JobState()->SetRunning(true);
    dm->CompareMemTableEh->DisableControls();
    w->FilterBtnClick(w->FilterBtn);
    pump();
    EXPECT_EQ(states(), cleared);
    EXPECT_EQ(w->MainStatusBar->SimpleText(), QStringLiteral("Фильтр будет применён после окончания обработки"));
    dm->CompareMemTableEh->EnableControls();
    w->JobState()->SetRunning(false);
    pump();
    EXPECT_EQ(states(), filtered);

    w->JobState()->SetRunning(true);
    dm->CompareMemTableEh->DisableControls();
    w->FilterBtnClick(w->FilterBtn);
    // Clear, pressed while the command waits, takes its place. The tables keep the earlier
    // filtered state until the job ends, and are then cleared with FilialRG back at -1.
    w->ClearFilterBtnClick(w->ClearFilterBtn);
    EXPECT_EQ(w->MainStatusBar->SimpleText(), QStringLiteral("Фильтры будут сброшены после окончания обработки"));
    pump();
    EXPECT_EQ(states(), filtered);
    dm->CompareMemTableEh->EnableControls();
    w->JobState()->SetRunning(false);
    pump();
    EXPECT_EQ(states(), cleared);
    EXPECT_EQ(w->FilialRG->ItemIndex(), -1);
}

// The texts select the rows they name over a reconciled period: a branch's rows, rows without
// a branch that one of its signers signed or that nobody signed, and within them the mismatches.
TEST_F(FilterPanel, TheFiltersShowTheRowsTheirConditionsName)
{
    ASSERT_NO_FATAL_FAILURE(Reconcile());
    TDataSet* t = dm->CompareMemTableEh;
    // The table is unfiltered so the walk sees every row of the reconciliation.
    t->SetFiltered(false);
    // Three rows of other branches lose their branch: one signed by the person who becomes the
    // chosen branch's only signer, one signed by nobody, one signed by someone else.
    const int n = Branch.toInt();
    QString signer;
    int moved = 0;
    TField* filial = t->FieldByName("filial");
    TField* fio = t->FieldByName("signerfio");
    // The two fields may be read-only in the table, so their flags are saved, lifted for the edits
    // and restored afterwards.
    const bool filialReadOnly = filial->ReadOnly(), fioReadOnly = fio->ReadOnly();
    filial->SetReadOnly(false);
    fio->SetReadOnly(false);
    // changed here only, not in the reconciliation's table behind it
    TMemTableEh* live = dm->CompareMemTableEh;
    TDataDriverEh* driver = live->DataDriver();
    live->SetDataDriver(nullptr);
    // Only rows of another branch that have a signer are used. Row 0 loses its branch and gives
    // the remembered signer. Row 1 must have a different signer. Row 2 loses its signer as well.
    for (t->First(); !t->Eof() && moved < 3; t->Next()) {
        if (filial->IsNull() || filial->AsInteger() == n || fio->IsNull())
            continue;
        if (moved == 1 && fio->AsString() == signer)
            continue;
        t->Edit();
        filial->Clear();
        if (moved == 0)
            signer = fio->AsString();
        else if (moved == 2)
            fio->Clear();
        t->Post();
        ++moved;
    }
    live->SetDataDriver(driver);
    filial->SetReadOnly(filialReadOnly);
    fio->SetReadOnly(fioReadOnly);
    ASSERT_EQ(moved, 3);
    // The remembered signer becomes the branch's only signer. Moved row 0 then belongs to the
    // branch, row 2 does too (nobody signed it), and row 1 does not.
    dm->SvodMDBConnection->Execute(QStringLiteral("DELETE FROM DararedSigners"));
    dm->InsertDararedSigner(int16_t(n), signer);

    struct TRow {
        QString key;
        Variant filial, signer, excel, spr;
    };
    // The snapshot is taken before any filter, so each expectation is computed over every row.
    // Keys join invoice name, document number and branch.
    std::vector<TRow> all;
    for (t->First(); !t->Eof(); t->Next())
        all.push_back({t->FieldByName("invoicefullname")->AsString() + u'|' + t->FieldByName("docnumber")->AsString() + u'|' +
                           t->FieldByName("filial")->AsString(),
                       t->FieldByName("filial")->Value(), t->FieldByName("signerfio")->Value(),
                       t->FieldByName("ndsexcel")->Value(), t->FieldByName("ndsspr")->Value()});
    auto shown = [&] {
        QStringList out;
        for (t->First(); !t->Eof(); t->Next())
            out << t->FieldByName("invoicefullname")->AsString() + u'|' + t->FieldByName("docnumber")->AsString() + u'|' +
                       t->FieldByName("filial")->AsString();
        out.sort();
        return out;
    };
    auto expected = [&](const std::function<bool(const TRow&)>& Keep) {
        QStringList out;
        for (const TRow& r : all)
            if (Keep(r))
                out << r.key;
        out.sort();
        return out;
    };
    // This mirrors the branch clause. A row with a branch must match n, and a row without one
    // counts only if it is unsigned or signed by the remembered signer.
    auto ofBranch = [&](const TRow& r) {
        if (!r.filial.IsNull())
            return r.filial.AsInteger() == n;
        return r.signer.IsNull() || r.signer.AsString() == signer;
    };
    // This mirrors kMismatch: a missing value on either side, or two values that differ.
    auto mismatch = [](const TRow& r) {
        return r.excel.IsNull() || r.spr.IsNull() || r.excel.AsDouble() != r.spr.AsDouble();
    };

    w->ShowMatchesCB->SetChecked(false);
    w->FilialRG->SetItemIndex(-1);
    w->FilterBtnClick(w->FilterBtn);
    const QStringList mismatches = expected(mismatch);
    EXPECT_EQ(shown(), mismatches);
    // The filter must drop at least one row, or the comparison proves nothing.
    EXPECT_LT(mismatches.size(), int(all.size()));

    w->ShowMatchesCB->SetChecked(true);
    w->FilialRG->SetItemIndex(0);
    w->FilterBtnClick(w->FilterBtn);
    const QStringList branch = expected(ofBranch);
    EXPECT_EQ(shown(), branch);
    EXPECT_FALSE(branch.isEmpty());
    EXPECT_LT(branch.size(), int(all.size()));

    w->ShowMatchesCB->SetChecked(false);
    w->FilterBtnClick(w->FilterBtn);
    // Both conditions must hold at once, as in the "mismatches within a branch" text.
    EXPECT_EQ(shown(), expected([&](const TRow& r) { return ofBranch(r) && mismatch(r); }));
}

}  // namespace
