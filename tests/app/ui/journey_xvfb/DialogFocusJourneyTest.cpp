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

}  // namespace
