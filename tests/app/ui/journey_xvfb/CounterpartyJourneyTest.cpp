// Choosing a counterparty on the real X server: the start of its short name typed into the
// selector and the entry taken from its drop-down by keys, the period reconciled for it alone,
// then another enterprise found through the search dialog and selected.
#include "support/ProgramOnXServer.h"

#include "app/engine/run/Reference.h"
#include "app/ui/uSearch.h"
#include "components/lookup/DBLookupEh.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/StdCtrls.h"

using namespace journey;

namespace {

QStringList Invoices(TDataSet* t)
{
    QStringList out;
    for (t->First(); !t->Eof(); t->Next())
        out << t->FieldByName(QStringLiteral("invoicefullname"))->AsString();
    t->First();
    out.sort();
    return out;
}

class CounterpartyJourney : public ProgramOnXServer {
protected:
    // The shortest start of the name that the selector completes to this enterprise: the first
    // in list order whose name starts so, without case.
    QString UniquePrefix(const QString& name)
    {
        TDataSet* list = dm->SelectPlatPredpr;
        for (int k = 1; k <= name.size(); ++k) {
            const QString prefix = name.left(k);
            for (list->First(); !list->Eof(); list->Next()) {
                const QString n = list->FieldByName(QStringLiteral("NamePredprShort"))->AsString();
                if (n.startsWith(prefix, Qt::CaseInsensitive)) {
                    if (n == name)
                        return prefix;
                    break;
                }
            }
        }
        return name;
    }
};

}  // namespace

TEST_F(CounterpartyJourney, TypesACounterpartyReconcilesForItAndFindsAnotherBySearch)
{
    StartProgram();
    user.ThenFiles({dir.filePath(QStringLiteral("desk_audit.xlsx"))});
    Click(w->LoadExcelFileBtn);
    ASSERT_TRUE(WaitForJob());

    // a counterparty paying for itself that has rows of its own in the period
    const runref::TReference all = runref::Compute(model, {});
    const demo::TDemoEnterprise* chosen = nullptr;
    for (const demo::TDemoEnterprise& e : model.Enterprises)
        if (!chosen && e.Id == e.IdPlat && !e.ShortName.isEmpty())
            for (const runref::TResultRow& r : all.Result)
                if (r.IdPredpr == e.Id) {
                    chosen = &e;
                    break;
                }
    ASSERT_NE(chosen, nullptr);

    Click(w->PredprDBLCBEh);
    ASSERT_TRUE(w->PredprDBLCBEh->Focused());
    // a press on the selector's text opens its list; Esc closes it, taking nothing
    ASSERT_TRUE(w->PredprDBLCBEh->ListVisible());
    Key(Qt::Key_Escape);
    ASSERT_FALSE(w->PredprDBLCBEh->ListVisible());
    const QString prefix = UniquePrefix(chosen->ShortName);
    Type(prefix.toLower());
    EXPECT_EQ(w->PredprDBLCBEh->Text(), chosen->ShortName);
    EXPECT_EQ(w->PredprDBLCBEh->SelText(), chosen->ShortName.mid(prefix.size()));
    // Up steps the closed selector to the entry before (Down when it is the first); then the
    // drop-down, opened by Alt+Down, steps back to it and Enter takes it
    Key(Qt::Key_Up);
    const bool first = w->SelectedPredprId() == chosen->Id;
    if (first)
        Key(Qt::Key_Down);
    ASSERT_NE(w->SelectedPredprId(), chosen->Id);
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(w->PredprDBLCBEh->ListVisible());
    Key(first ? Qt::Key_Up : Qt::Key_Down);
    ASSERT_TRUE(w->PredprDBLCBEh->ListVisible()) << "the list stays open while it steps";
    EXPECT_NE(w->SelectedPredprId(), chosen->Id) << "the selector waits for Enter";
    Key(Qt::Key_Return);
    EXPECT_FALSE(w->PredprDBLCBEh->ListVisible());
    ASSERT_EQ(w->SelectedPredprId(), chosen->Id);
    EXPECT_EQ(w->PredprDBLCBEh->Text(), chosen->ShortName);

    TypeDate(w->FirstDTP, model.FirstDate);
    TypeDate(w->SecondDTP, model.SecondDate);
    Click(w->UpdateBtn);
    ASSERT_TRUE(WaitForJob());
    runref::TOptions only;
    only.IdPredpr = chosen->Id;
    const runref::TReference ref = runref::Compute(model, only);
    QStringList expected;
    for (const runref::TResultRow& r : ref.Result)
        expected << r.Invoice;
    expected.sort();
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_LT(expected.size(), int(all.Result.size()));
    EXPECT_EQ(Invoices(GridData(Grid())), expected);

    // "Итого за период" is that of the rows shown: "Разница" sums their differences, "КК - Excel"
    // counts the counterparty's workbook rows alone
    Currency differences;
    TDataSet* shown = GridData(Grid());
    for (shown->First(); !shown->Eof(); shown->Next())
        differences += shown->FieldByName(QStringLiteral("ndsdiff"))->AsCurrency();
    shown->First();
    const auto footer = [this](int col) {
        QString text;
        Grid()->GetFooterValue(0, Grid()->Columns()->Items(col), text);
        return text;
    };
    EXPECT_EQ(footer(11), CurrToStr(differences));
    EXPECT_EQ(StrToCurr(footer(8)), Currency::FromRaw(ref.ExcSum * 10)) << footer(8).toStdString();
    EXPECT_LT(ref.ExcSum, all.ExcSum);

    // another enterprise found by a part of its full name
    const demo::TDemoEnterprise* other = nullptr;
    for (const demo::TDemoEnterprise& e : model.Enterprises)
        if (e.Id == e.IdPlat && e.Id != chosen->Id && !e.Name.isEmpty()) {
            int same = 0;
            for (const demo::TDemoEnterprise& o : model.Enterprises)
                same += o.Id == o.IdPlat && o.Name.contains(e.Name, Qt::CaseInsensitive);
            if (same == 1)
                other = &e;
        }
    ASSERT_NE(other, nullptr);
    user.Then([&](TDialogCall& c) {
        auto* f = dynamic_cast<TfrmSearch*>(c.Form);
        EXPECT_NE(f, nullptr);
        if (!f)
            return int(mrCancel);
        EXPECT_TRUE(GiveKeyboard(f->SearchEdit)) << "the search dialog's box never got the keyboard";
        Type(other->Name.mid(1));
        Click(f->SearchBtn);
        EXPECT_EQ(f->SearchStatusBar->SimpleText(), other->Name);
        return int(mrOk);
    });
    Click(w->SearchBtn);
    ASSERT_EQ(user.Calls.size(), 2u);
    EXPECT_EQ(w->SelectedPredprId(), other->Id);
    EXPECT_EQ(w->PredprDBLCBEh->Text(), other->ShortName);
}
