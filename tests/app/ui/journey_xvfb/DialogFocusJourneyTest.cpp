// Dialogs open with the keyboard in their first field: what the user types at once lands
// there, and Enter then works on it.
#include "support/ProgramOnXServer.h"
#include "support/ServerInput.h"

#include "app/ui/uAddUpdZeroExclude.h"
#include "app/ui/uSearch.h"
#include "app/ui/uZeroExcludeSettings.h"
#include "components/lookup/DBLookupEh.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/dbctrls/DBCtrls.h"

using namespace journey;
using testsupport::WaitFor;

namespace {

class DialogFocusJourney : public ProgramOnXServer {
protected:
    // The form is up and has the keyboard.
    static bool Active(TCustomForm* f) { return WaitFor([&] { return f->Widget()->isActiveWindow(); }); }
};

TEST_F(DialogFocusJourney, TheRecordFormTakesWhatIsTypedAtOnce)
{
    StartProgram();
    QString typed;
    user.Then([&](TDialogCall& c) {
        auto* list = dynamic_cast<TfrmZeroExcludeSettings*>(c.Form);
        EXPECT_NE(list, nullptr);
        if (!list)
            return int(mrCancel);
        user.Then([&](TDialogCall& r) {
            auto* record = dynamic_cast<TfrmAddUpdZeroExclude*>(r.Form);
            EXPECT_NE(record, nullptr);
            if (record && Active(record)) {
                Type(QStringLiteral("2"));
                typed = record->FilialEdit->Text();
            }
            return int(mrCancel);
        });
        list->AddToolBtn->Click();
        return int(mrCancel);
    });
    w->ZeroExcludeMMBtn->Click();
    EXPECT_EQ(typed, QStringLiteral("2"));
}

TEST_F(DialogFocusJourney, TheSearchDialogSearchesWhatIsTypedAtOnce)
{
    StartProgram();
    QString typed, found;
    user.Then([&](TDialogCall& c) {
        auto* search = dynamic_cast<TfrmSearch*>(c.Form);
        EXPECT_NE(search, nullptr);
        if (search && Active(search)) {
            Type(QStringLiteral("хлеб"));
            typed = search->SearchEdit->Text();
            Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            found = search->SearchStatusBar->SimpleText();
        }
        return int(mrCancel);
    });
    Click(w->SearchBtn);
    EXPECT_EQ(typed, QStringLiteral("хлеб"));
    EXPECT_TRUE(found.contains(QStringLiteral("Хлеб"))) << found.toStdString();
    EXPECT_TRUE(w->PredprDBLCBEh->Text().contains(QStringLiteral("Хлеб"))) << w->PredprDBLCBEh->Text().toStdString();
}

// Choosing the taxpayer-number mode with the mouse hands the keyboard to the search text, so
// the digits typed next are searched by number; the navigator's buttons step through the hits,
// each selected in the counterparty selector.
TEST_F(DialogFocusJourney, TheModeClickedTakesTheKeyboardToTheTextAndTheNavigatorStepsTheHits)
{
    StartProgram();
    // a number whose last three digits occur in the numbers of several enterprises paying for themselves
    QString digits;
    for (const demo::TDemoEnterprise& e : model.Enterprises) {
        if (e.Id != e.IdPlat || e.Unn.size() < 3 || e.Name.isEmpty())
            continue;
        int hits = 0;
        for (const demo::TDemoEnterprise& o : model.Enterprises)
            hits += o.Id == o.IdPlat && !o.Name.isEmpty() && o.Unn.contains(e.Unn.right(3));
        if (hits >= 2) {
            digits = e.Unn.right(3);
            break;
        }
    }
    ASSERT_FALSE(digits.isEmpty());
    bool editFocused = false;
    QString typed, firstStatus, secondStatus;
    Variant firstKey, secondKey, firstRowKey, secondRowKey;
    QString firstUnn;
    user.Then([&](TDialogCall& c) {
        auto* f = dynamic_cast<TfrmSearch*>(c.Form);
        EXPECT_NE(f, nullptr);
        if (!f || !Active(f))
            return int(mrCancel);
        // away from the text first: the search button has the keyboard
        EXPECT_TRUE(GiveKeyboard(f->SearchBtn));
        const TRect r = f->SearchRG->ButtonRect(1);
        Click(f->SearchRG, TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        EXPECT_EQ(f->SearchRG->ItemIndex(), 1);
        editFocused = WaitFor([&] { return f->SearchEdit->Focused(); });
        Type(digits);
        typed = f->SearchEdit->Text();
        Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        firstStatus = f->SearchStatusBar->SimpleText();
        firstKey = w->PredprDBLCBEh->KeyValue();
        firstRowKey = f->SearchQuery->FieldByName(QStringLiteral("idPredpr"))->Value();
        Click(f->DBNavigator1->Button(nbNext));
        secondStatus = f->SearchStatusBar->SimpleText();
        secondKey = w->PredprDBLCBEh->KeyValue();
        secondRowKey = f->SearchQuery->FieldByName(QStringLiteral("idPredpr"))->Value();
        return int(mrOk);
    });
    Click(w->SearchBtn);
    EXPECT_TRUE(editFocused);
    EXPECT_EQ(typed, digits);
    ASSERT_FALSE(firstKey.IsNull());
    EXPECT_EQ(firstKey.AsInt64(), firstRowKey.AsInt64());
    const auto byId = [&](const Variant& k) -> const demo::TDemoEnterprise* {
        for (const demo::TDemoEnterprise& e : model.Enterprises)
            if (!k.IsNull() && e.Id == k.AsInt64())
                return &e;
        return nullptr;
    };
    const demo::TDemoEnterprise* first = byId(firstKey);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->Unn.contains(digits)) << first->Unn.toStdString();
    EXPECT_EQ(firstStatus, first->Name);
    ASSERT_FALSE(secondKey.IsNull());
    EXPECT_NE(secondKey.AsInt64(), firstKey.AsInt64());
    EXPECT_EQ(secondKey.AsInt64(), secondRowKey.AsInt64());
    const demo::TDemoEnterprise* second = byId(secondKey);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->Unn.contains(digits)) << second->Unn.toStdString();
    EXPECT_EQ(secondStatus, second->Name);
    // the selection made last stays when the dialog closes
    EXPECT_EQ(w->SelectedPredprId(), second->Id);
}

// A search the database refuses is told in the application's error box; the dialog stays open
// and the selection stays as it was.
TEST_F(DialogFocusJourney, ARefusedSearchIsToldAndTheDialogStays)
{
    StartProgram();
    bool stillShown = false;
    QString status = QStringLiteral("-");
    user.Then([&](TDialogCall& c) {
        auto* f = dynamic_cast<TfrmSearch*>(c.Form);
        EXPECT_NE(f, nullptr);
        if (!f || !Active(f))
            return int(mrCancel);
        dm->SvodMDBConnection->Execute(QStringLiteral("DROP TABLE tbPredpr"));
        user.Then(IDOK);
        Type(QStringLiteral("хлеб"));
        Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        stillShown = f->Visible() && f->Widget()->isVisible();
        status = f->SearchStatusBar->SimpleText();
        return int(mrCancel);
    });
    Click(w->SearchBtn);
    ASSERT_EQ(user.Calls.size(), 2u);
    EXPECT_EQ(user.Calls[1].Kind, TDialogKind::MessageBox);
    EXPECT_EQ(user.Calls[1].Icon, UINT(MB_ICONERROR)) << user.Calls[1].Text.toStdString();
    EXPECT_TRUE(stillShown);
    EXPECT_EQ(status, QString());
    EXPECT_TRUE(w->PredprDBLCBEh->KeyValue().IsNull());
}

}  // namespace
