// The buttons of a rich edit whose data may not change, clicked on the X server: the rich text
// editor opens read-only, and even when it answers OK with another text the field keeps its value
// and the dataset stays as it was, as with the plain edit's buttons.
#include "support/DialogScript.h"
#include "support/ServerInput.h"
#include "support/XvfbEnvironment.h"

#include "components/editors/DBCtrlsEh.h"
#include "components/editors/RichEditFormsEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <QTextDocument>

#include <functional>

using namespace testsupport;

namespace {

// Fixture that Make rebuilds on each pass: a memory table with one memo record, bound through a
// data source to a rich edit with one visible edit button of the given style. The form owns every
// object, so resetting it frees all of them.
class RichEditButtons : public ::testing::Test {
public:
    std::unique_ptr<TForm> form;
    TMemTableEh* table = nullptr;
    TDBRichEditEh* edit = nullptr;
    TEditButtonEh* button = nullptr;

    // Must run before any other member is used, since it is what sets form, table, edit and
    // button.
    void Make(TEditButtonStyleEh Style)
    {
        form = CreateUnique<TForm>(nullptr);
        form->SetBounds(60, 40, 400, 160);
        table = Create<TMemTableEh>(form.get());
        table->FieldDefs()->Add(QStringLiteral("Note"), ftMemo);
        table->CreateDataSet();
        table->AppendRecord({Variant(QStringLiteral("первая"))});
        auto* src = Create<TDataSource>(form.get());
        src->SetDataSet(table);
        edit = Create<TDBRichEditEh>(form.get());
        edit->SetParent(form.get());
        edit->SetBounds(20, 20, 300, 80);
        edit->SetDataSource(src);
        edit->SetDataField(QStringLiteral("Note"));
        button = edit->EditButtons()->Add();
        button->SetStyle(Style);
        button->SetVisible(true);
    }
    void TearDown() override { form.reset(); }

    QString Note() { return table->FieldByName(QStringLiteral("Note"))->AsString(); }
    void ClickButton()
    {
        TEditButtonControlEh* c = edit->ButtonsBox()->BtnCtlLine(0).EditButtonControl;
        ASSERT_NE(c, nullptr);
        // The click goes through the X server at the button's centre, so it passes through real
        // mouse handling rather than a direct call.
        ServerClick(c->Widget(), QPoint(c->Width() / 2, c->Height() / 2));
    }
    // What the user sees in the open editor, then another text put in and OK taken as its answer.
    static void ExpectReadOnlyAndChange(TRichEditWinEh* Rich)
    {
        EXPECT_FALSE(Rich->OKButton->Enabled());
        EXPECT_TRUE(Rich->Editor->ReadOnly());
        Rich->Editor->SelectAll();
        Rich->Editor->SetSelText(QStringLiteral("другая"));
    }
};

TEST_F(RichEditButtons, AFormOpenedOnDataThatMayNotChangeWritesNothingBack)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    // Each entry forbids changes at a different level: the control, the field or the whole
    // dataset. Every entry runs with both button styles, six passes in all.
    const std::pair<const char*, std::function<void(RichEditButtons&)>> refusals[] = {
        {"read-only control", [](RichEditButtons& s) { s.edit->SetReadOnly(true); }},
        {"read-only field", [](RichEditButtons& s) { s.table->FieldByName(QStringLiteral("Note"))->SetReadOnly(true); }},
        {"read-only dataset", [](RichEditButtons& s) { s.table->SetReadOnly(true); }},
    };
    for (const TEditButtonStyleEh style : {ebsEllipsisEh, ebsDropDownEh}) {
        for (const auto& [name, refuse] : refusals) {
            SCOPED_TRACE(std::string(name) + (style == ebsEllipsisEh ? ", ellipsis" : ", drop-down"));
            Make(style);
            refuse(*this);
            ShowAndFocus(form.get(), edit);
            // The shared editor window is fetched once, before the click, so both branches inspect
            // the same object.
            TRichEditWinEh* rich = TRichEditWinEh::GetGlobalRef();
            // An ellipsis button opens the editor as a dialog answered by the script; a drop-down
            // button shows it as a popup that the code waits for and closes itself.
            if (style == ebsEllipsisEh) {
                TDialogScript user;
                user.Then([&](TDialogCall&) {
                    ExpectReadOnlyAndChange(rich);
                    return mrOk;
                });
                ClickButton();
                EXPECT_EQ(user.Calls.size(), 1u) << "the editor did not open";
            } else {
                ClickButton();
                ASSERT_TRUE(WaitFor([&] { return rich->Showing(); })) << "the editor did not drop down";
                ExpectReadOnlyAndChange(rich);
                // OK is pressed in code, giving the same answer the script gives in the ellipsis
                // branch.
                rich->OKButtonClick(rich->OKButton);
                ASSERT_TRUE(WaitFor([&] { return !rich->Showing(); }));
                WaitEvents(20);
            }
            // Although OK came with other text, the field, the dataset state and the shown
            // document all keep the appended record's value.
            EXPECT_EQ(Note(), QStringLiteral("первая"));
            EXPECT_EQ(table->State(), dsBrowse);
            EXPECT_EQ(edit->Document()->toPlainText(), QStringLiteral("первая"));
            // Frees this pass's form before Make builds the next one; the fixture's own TearDown
            // later only resets an empty pointer.
            TearDown();
        }
    }
}

}  // namespace
