// A checked row of the saved reconciliation whose counterparty has no id keeps its ledger
// entries through a save of another counterparty's result, on the real X server.
#include "support/ProgramOnXServer.h"

#include "components/lookup/DBLookupEh.h"

#include <algorithm>

using namespace journey;

namespace {

class KeptEntriesJourney : public ProgramOnXServer {
protected:
    // The workbook leaves out the e-invoices of the supplier every branch marks unmatched (its
    // code ends in "*"): their rows have no counterparty id and no name.
    void ChangeModel(demo::TDemoModel& m) override
    {
        const QString unn = m.Enterprises[3].Unn;
        std::erase_if(m.Workbook, [&](const demo::TDemoWorkbookRow& r) { return r.SupplierUnn == unn; });
    }
    // The ledger entries the open detail panel shows, as "NSF|sum".
    QStringList PanelEntries()
    {
        QStringList out;
        TDataSet* entries = GridData(w->SubInvDBGridEh);
        if (!entries || !entries->Active())
            return out;
        for (entries->First(); !entries->Eof(); entries->Next())
            out << entries->FieldByName(QStringLiteral("NSF"))->AsString() + u'|' +
                       entries->FieldByName(QStringLiteral("summ"))->AsString();
        out.sort();
        return out;
    }
    // Counterparty chosen by typing its short name into the selector (empty: the text cleared).
    void ChooseCounterparty(const QString& Name)
    {
        Click(w->PredprDBLCBEh);
        if (w->PredprDBLCBEh->ListVisible())
            Key(Qt::Key_Escape);
        Key(Qt::Key_Home);
        Key(Qt::Key_End, Qt::ShiftModifier);
        Key(Qt::Key_Delete);
        Type(Name);
        if (w->PredprDBLCBEh->ListVisible())
            Key(Qt::Key_Escape);
    }
};

}  // namespace

// The group without a name: a record with certificate VAT is ticked in the saved reconciliation,
// another counterparty is reconciled and saved alone, and after F6 the record's detail panel
// shows the same entries as before.
TEST_F(KeptEntriesJourney, AnUnknownCounterpartysCheckedRowShowsItsEntriesAfterAnotherIsSaved)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_NO_FATAL_FAILURE(SaveAndLoad());

    const int group = FlatIndexOfGroup(QString());
    ASSERT_GE(group, 0) << "no group without a counterparty";
    if (!Tree()->GetFlatVisibleItem(group)->Expanded()) {
        ASSERT_NO_FATAL_FAILURE(ToggleGroup(QString()));
    }
    ASSERT_NO_FATAL_FAILURE(OpenRowDetail(QString()));
    TDataSet* t = GridData(Grid());
    ASSERT_TRUE(t->FieldByName(QStringLiteral("idPredpr"))->IsNull());
    const QString invoice = t->FieldByName(QStringLiteral("invoicefullname"))->AsString();
    const QStringList entries = PanelEntries();
    ASSERT_FALSE(entries.isEmpty()) << "the detail panel of " << invoice.toStdString() << " shows no entries";

    // the panel closed by its glyph; the record ticked in its "Пров." cell, and written as the
    // keyboard leaves the row
    const TPoint glyph = FindInRow(Grid()->Row(), [&](int X, int Y) { return Grid()->IsPointInRowDetailGlyph(X, Y); });
    ASSERT_GE(glyph.X, 0);
    Click(Grid(), glyph);
    ASSERT_FALSE(Grid()->RowDetailPanel()->Visible());
    ASSERT_TRUE(GiveKeyboard(Grid()));
    Key(Qt::Key_End);
    ASSERT_EQ(Grid()->SelectedField(), t->FieldByName(QStringLiteral("hide")));
    Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    Key(Qt::Key_Down);
    ASSERT_EQ(t->State(), dsBrowse);
    ASSERT_TRUE(SqlColumn(QStringLiteral("SELECT hide FROM tmpDararedInv WHERE invoicefullname = '%1'").arg(invoice)).at(0).AsBoolean());

    const demo::TDemoEnterprise& other = model.Enterprises[1];
    ASSERT_NO_FATAL_FAILURE(ChooseCounterparty(other.ShortName));
    ASSERT_EQ(w->SelectedPredprId(), other.Id);
    Click(w->UpdateBtn);
    ASSERT_TRUE(WaitForJob());
    user.Then(IDOK);
    Key(Qt::Key_F5);
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(user.Calls[0].Text, QStringLiteral("Сохранение завершено"));

    ASSERT_NO_FATAL_FAILURE(ChooseCounterparty(QString()));
    ASSERT_EQ(w->SelectedPredprId(), 0);
    Key(Qt::Key_F6);
    ASSERT_TRUE(WaitForJob());
    if (!Tree()->GetFlatVisibleItem(FlatIndexOfGroup(QString()))->Expanded()) {
        ASSERT_NO_FATAL_FAILURE(ToggleGroup(QString()));
    }
    ASSERT_NO_FATAL_FAILURE(OpenRowDetail(QString()));
    ASSERT_EQ(t->FieldByName(QStringLiteral("invoicefullname"))->AsString(), invoice);
    EXPECT_TRUE(t->FieldByName(QStringLiteral("hide"))->AsBoolean());
    EXPECT_EQ(PanelEntries(), entries);
    EXPECT_TRUE(w->SubInvDBGridEh->Widget()->isVisible());
}
