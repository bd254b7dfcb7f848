// The result grid over a real run: sorting the live result by the sort markers, check marks
// on the saved reconciliation (written at once, landing on the marked rows while the table is
// filtered and re-sorted), the popup's refusal over the live result, and the detail handlers.
#include "ViewsFixture.h"

#include "platform/ado/ADODB.h"

#include <map>

using namespace viewstests;

namespace {

class ResultViews : public MainWindowViews {
protected:
    void SetUp() override
    {
        Start();
        if (IsSkipped() || HasFatalFailure())
            return;
        Reconcile();
    }
    TDBGridColumnsEh* Columns() const { return w->InvDBGridEh->Columns(); }
    void Mark(int Column, TSortMarkerEh Marker, int Index)
    {
        Columns()->Items(Column)->Title()->SetSortIndex(Index);
        Columns()->Items(Column)->Title()->SetSortMarker(Marker);
    }
    void LoadSaved()
    {
        w->SaveStateMMBtnClick(w->SaveStateMMBtn);
        WaitForJob();
        ASSERT_EQ(JobBoxes, QStringList{QStringLiteral("Сохранение завершено")});
        JobBoxes.clear();
        w->LoadStateMMBtnClick(w->LoadStateMMBtn);
        WaitForJob();
        ASSERT_TRUE(JobBoxes.isEmpty()) << JobBoxes.join(u'\n').toStdString();
        ASSERT_TRUE(w->ShowsSavedResult());
        ASSERT_GT(dm->TmpDararedInvMemTableEh->RecordCount(), 4);
    }
    // idRecord of the saved rows whose check mark is set, as the database holds them.
    QStringList CheckedInDatabase()
    {
        TADOQuery* q = Create<TADOQuery>(dm.get());
        q->SetConnection(dm->SvodMDBConnection);
        q->SQL()->SetText(QStringLiteral("SELECT idRecord FROM tmpDararedInv WHERE hide=1 ORDER BY idRecord"));
        q->Open();
        QStringList ids;
        for (; !q->Eof(); q->Next())
            ids << q->FieldByName(QStringLiteral("idRecord"))->AsString();
        delete q;
        return ids;
    }
};

TEST_F(ResultViews, MarkersSortTheLiveResultByStatusCodeThenDescendingDate)
{
    TMemTableEh* t = dm->CompareMemTableEh;
    Mark(2, smUpEh, 1);     // "ЭСЧФ|Статус"
    Mark(7, smDownEh, 2);   // "Документ|Дата"
    ASSERT_EQ(w->InvDBGridEh->SortMarkedColumns()->Count(), 2);
    w->InvDBGridEhSortMarkingChanged(w->InvDBGridEh);

    const QStringList rows = Rows(t, {"status", "docdate"});
    std::vector<std::pair<int, double>> keys;
    for (t->First(); !t->Eof(); t->Next())
        // a missing status sorts first
        keys.push_back({t->FieldByName("status")->IsNull() ? -1 : t->FieldByName("status")->AsInteger(),
                        t->FieldByName("docdate")->IsNull() ? -1e9 : t->FieldByName("docdate")->AsFloat()});
    std::set<int> codes;
    for (const auto& k : keys) codes.insert(k.first);
    ASSERT_GE(codes.size(), 3u) << "the generated run should carry several statuses";
    for (size_t i = 1; i < keys.size(); ++i) {
        const auto& a = keys[i - 1];
        const auto& b = keys[i];
        EXPECT_TRUE(a.first < b.first || (a.first == b.first && a.second >= b.second)) << rows.join(u' ').toStdString();
    }
}

TEST_F(ResultViews, NoMarkersOrOnlyTheCheckMarkColumnLeaveTheOrder)
{
    TMemTableEh* t = dm->CompareMemTableEh;
    t->SortByFields(QStringLiteral("invoicefullname DESC"));
    const QStringList before = Rows(t, {"invoicefullname"});
    w->InvDBGridEhSortMarkingChanged(w->InvDBGridEh);
    EXPECT_EQ(Rows(t, {"invoicefullname"}), before);
    // the live result has no check-mark field: that marker is left out, not an error
    Mark(16, smUpEh, 1);
    w->InvDBGridEhSortMarkingChanged(w->InvDBGridEh);
    EXPECT_EQ(Rows(t, {"invoicefullname"}), before);
    Mark(1, smUpEh, 2);
    ASSERT_EQ(w->InvDBGridEh->SortMarkedColumns()->Count(), 2);
    w->InvDBGridEhSortMarkingChanged(w->InvDBGridEh);
    QStringList ascending = before;
    std::reverse(ascending.begin(), ascending.end());
    EXPECT_EQ(Rows(t, {"invoicefullname"}), ascending);
}

TEST_F(ResultViews, ThePopupNeverOpensOverTheLiveResult)
{
    EXPECT_THROW(w->StatePMPopup(w->StatePM), EAbort);
    LoadSaved();
    EXPECT_NO_THROW(w->StatePMPopup(w->StatePM));
}

TEST_F(ResultViews, CheckMarksWhileFilteredAndResortedLandOnTheMarkedRows)
{
    LoadSaved();
    TMemTableEh* t = dm->TmpDararedInvMemTableEh;
    w->ShowNotHideStatePMBtn->Checked = true;
    w->ShowAllStatePMBtn->Checked = false;
    w->FilterBtnClick(w->FilterBtn);
    ASSERT_EQ(t->Filter(), QStringLiteral("hide=0"));
    t->SortByFields(QStringLiteral("invoicefullname DESC"));
    const int total = t->RecordCount();

    // the second and the fourth row are selected; the cursor stays elsewhere
    QStringList marked;
    for (int row : {1, 3}) {
        t->First();
        t->MoveBy(row);
        marked << t->FieldByName("idRecord")->AsString();
        w->InvDBGridEh->SelectedRows()->SetCurrentRowSelected(true);
    }
    t->First();
    ASSERT_EQ(w->InvDBGridEh->SelectedRows()->Count(), 2);
    w->SetHidePMBtnClick(w->SetHidePMBtn);

    marked.sort();
    QStringList inDb = CheckedInDatabase();
    EXPECT_EQ(inDb, marked);
    EXPECT_EQ(t->RecordCount(), total - 2);
    EXPECT_EQ(w->InvDBGridEh->SelectedRows()->Count(), 0);
    EXPECT_FALSE(t->ControlsDisabled());

    // without a selection the current row alone is marked; then one is taken back
    t->First();
    const QString current = t->FieldByName("idRecord")->AsString();
    w->SetHidePMBtnClick(w->SetHidePMBtn);
    EXPECT_EQ(CheckedInDatabase().size(), 3);
    EXPECT_TRUE(CheckedInDatabase().contains(current));
    w->ShowAllStatePMBtn->Checked = true;
    w->ShowNotHideStatePMBtn->Checked = false;
    w->ShowAllStatePMBtnClick(w->ShowAllStatePMBtn);
    ASSERT_TRUE(t->Locate(QStringLiteral("idRecord"), Variant(current.toInt()), {}));
    w->SetNotHidePMBtnClick(w->SetNotHidePMBtn);
    inDb = CheckedInDatabase();
    EXPECT_EQ(inDb, marked);
}

TEST_F(ResultViews, AFailedCheckMarkLeavesTheTableUsable)
{
    LoadSaved();
    TMemTableEh* t = dm->TmpDararedInvMemTableEh;
    dm->SvodMDBConnection->Execute(QStringLiteral("DROP TABLE tmpDararedInv"));
    // Shown all, then the unmarked rows only: there the refused mark takes its row out of the
    // view until it is undone.
    for (const bool unmarkedOnly : {false, true}) {
        SCOPED_TRACE(unmarkedOnly);
        w->ShowNotHideStatePMBtn->Checked = unmarkedOnly;
        w->ShowAllStatePMBtn->Checked = !unmarkedOnly;
        w->FilterBtnClick(w->FilterBtn);
        const int total = t->RecordCount();
        t->First();
        const QString first = t->FieldByName("idRecord")->AsString();
        // the error reaches the user through the command's handler
        EXPECT_ANY_THROW(w->SetHidePMBtnClick(w->SetHidePMBtn));
        EXPECT_FALSE(t->ControlsDisabled());
        EXPECT_EQ(t->State(), dsBrowse);
        EXPECT_FALSE(t->HasCachedChanges());
        EXPECT_EQ(t->RecordCount(), total);
        EXPECT_EQ(t->FieldByName("idRecord")->AsString(), first);
        EXPECT_FALSE(t->FieldByName("hide")->AsBoolean());
    }
}

TEST_F(ResultViews, OnlyRowsWithCertificateVatOpenTheirLedgerEntries)
{
    TMemTableEh* t = dm->CompareMemTableEh;
    int without = 0, shown = 0;
    for (t->First(); !t->Eof(); t->Next()) {
        bool has = true;
        w->InvDBGridEhCheckRowHaveDetailPanel(w->InvDBGridEh, has);
        EXPECT_EQ(has, !t->FieldByName("ndsspr")->IsNull());
        if (!has) {
            ++without;
            continue;
        }
        bool canShow = true;
        w->InvDBGridEhRowDetailPanelShow(w->InvDBGridEh, canShow);
        EXPECT_TRUE(canShow);
        TADOQuery* q = dm->SelectSprProvQ;
        ASSERT_TRUE(q->Active());
        // the entries of this row's certificate for its e-invoice, and no other
        const QString inv = t->FieldByName("invoicefullname")->AsString();
        for (q->First(); !q->Eof(); q->Next()) {
            EXPECT_EQ(q->FieldByName("NSF")->AsString().mid(2), inv);
            ++shown;
        }
    }
    EXPECT_GT(without, 0);
    EXPECT_GT(shown, 0);
}

// The saved reconciliation's rows open their saved ledger entries, and every row of the
// organisation-wide duplicates opens the entries of its own certificate.
TEST_F(ResultViews, SavedRowsAndOrganisationDuplicatesOpenTheirOwnLedgerEntries)
{
    // what the detail query is asked with
    auto RowKey = [](TDataSet* Row) {
        QStringList k;
        for (const char* f : {"docnumber", "numdocpart", "numbuhspr", "idPredpr", "invoicefullname", "docdate", "filial"})
            k << Row->FieldByName(QString::fromLatin1(f))->AsString();
        return k.join(u'|');
    };
    // the live entries of each row with certificate VAT
    std::map<QString, QStringList> live;
    auto entries = [](TADOQuery* q) {
        QStringList out;
        for (q->First(); !q->Eof(); q->Next())
            out << q->FieldByName("NSF")->AsString() + u'|' + q->FieldByName("numdoc")->AsString() + u'|' +
                       q->FieldByName("summ")->AsString();
        out.sort();
        return out;
    };
    TMemTableEh* t = dm->CompareMemTableEh;
    for (t->First(); !t->Eof(); t->Next()) {
        if (t->FieldByName("ndsspr")->IsNull())
            continue;
        bool canShow = true;
        w->InvDBGridEhRowDetailPanelShow(w->InvDBGridEh, canShow);
        EXPECT_TRUE(live.emplace(RowKey(t), entries(dm->SelectSprProvQ)).second) << RowKey(t).toStdString();
    }
    ASSERT_FALSE(live.empty());

    TDataSet* dup = dm->SelectSvodDuplesOblpo;
    ASSERT_GT(dup->RecordCount(), 0) << "the generated run has organisation-wide duplicates";
    int dupShown = 0;
    for (dup->First(); !dup->Eof(); dup->Next()) {
        bool canShow = true;
        w->DuplicatesOblpoDBGridEhRowDetailPanelShow(w->DuplicatesOblpoDBGridEh, canShow);
        EXPECT_TRUE(canShow);
        const QString inv = dup->FieldByName("invoicefullname")->AsString();
        for (const QString& e : entries(dm->SelectSprProvQ)) {
            EXPECT_EQ(e.section(u'|', 0, 0).mid(2), inv);
            ++dupShown;
        }
    }
    EXPECT_GT(dupShown, 0);

    ASSERT_NO_FATAL_FAILURE(LoadSaved());
    EXPECT_EQ(w->SubInvDBGridEh->DataSource(), dm->SelectTmpDararedProvDS);
    TMemTableEh* saved = dm->TmpDararedInvMemTableEh;
    int compared = 0;
    for (saved->First(); !saved->Eof(); saved->Next()) {
        bool has = false;
        w->InvDBGridEhCheckRowHaveDetailPanel(w->InvDBGridEh, has);
        EXPECT_EQ(has, !saved->FieldByName("ndsspr")->IsNull());
        if (!has)
            continue;
        bool canShow = true;
        w->InvDBGridEhRowDetailPanelShow(w->InvDBGridEh, canShow);
        ASSERT_TRUE(dm->SelectTmpDararedProv->Active());
        const auto it = live.find(RowKey(saved));
        ASSERT_NE(it, live.end());
        EXPECT_EQ(entries(dm->SelectTmpDararedProv), it->second) << it->first.toStdString();
        ++compared;
    }
    EXPECT_EQ(compared, int(live.size()));
}

}  // namespace

// Each summed footer of the duplicate tabs is the total of what its column shows, as the job
// left it (walking the rows first would make the grid recount).
TEST_F(ResultViews, DuplicateTabsFootersSumTheirColumns)
{
    struct Shown {
        TDBGridEh* grid;
        TColumnEh* column;
        QString footer;
    };
    std::vector<Shown> shown;
    for (TDBGridEh* g : {w->DuplicatesFilialDBGridEh, w->DuplicatesOblpoDBGridEh})
        for (int i = 0; i < g->Columns()->Count(); ++i)
            if (TColumnEh* c = g->Columns()->Items(i); c->Footer()->ValueType() == fvtSum) {
                QString text;
                g->GetFooterValue(0, c, text);
                shown.push_back({g, c, text.remove(QChar(0xA0)).remove(u' ').replace(u',', u'.')});
            }
    ASSERT_EQ(shown.size(), 3u);
    for (const Shown& s : shown) {
        TDataSet* ds = s.grid->DataSource()->DataSet();
        TField* f = s.column->Field();
        ASSERT_NE(f, nullptr) << s.column->FieldName().toStdString();
        double total = 0;
        for (ds->First(); !ds->Eof(); ds->Next())
            total += f->AsFloat();
        ASSERT_GT(total, 0) << "the generated run has duplicates under " << s.column->FieldName().toStdString();
        EXPECT_DOUBLE_EQ(s.footer.toDouble(), total) << s.grid->Name().toStdString() << "." << s.column->FieldName().toStdString();
    }
}
