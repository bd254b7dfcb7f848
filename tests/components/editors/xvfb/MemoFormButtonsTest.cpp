// An edit's ellipsis and drop-down buttons, clicked on the real X server in a process that has not
// made the memo editor yet: the default action makes the shared editor, the application's, and
// opens it on the field's text, modally from the ellipsis and dropped down from the other.
#include "support/ServerInput.h"
#include "support/XvfbEnvironment.h"

#include "components/editors/DBCtrlsEh.h"
#include "components/editors/MemoEditFormsEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <QApplication>
#include <QTimer>

using namespace testsupport;

namespace {

TMemoEditWinEh* SharedMemoForm()
{
    return dynamic_cast<TMemoEditWinEh*>(DropDownFormGlobalRef(TMemoEditWinEh::StaticClassInfo()));
}

class MemoFormButtons : public ::testing::Test {
public:
    std::unique_ptr<TForm> form;
    TMemTableEh* t = nullptr;
    TDBEditEh* edit = nullptr;

    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        // The process as it starts: no memo editor yet (one an earlier test made goes, as it
        // would with the application).
        delete SharedMemoForm();
        ASSERT_EQ(SharedMemoForm(), nullptr);
        form = CreateUnique<TForm>(nullptr);
        form->SetBounds(60, 40, 400, 120);
        t = Create<TMemTableEh>(form.get());
        t->FieldDefs()->Add(QStringLiteral("Note"), ftString, 60);
        t->CreateDataSet();
        t->AppendRecord({Variant(QStringLiteral("первая"))});
        auto* src = Create<TDataSource>(form.get());
        src->SetDataSet(t);
        edit = Create<TDBEditEh>(form.get());
        edit->SetParent(form.get());
        edit->SetBounds(20, 20, 240, 24);
        edit->SetDataSource(src);
        edit->SetDataField(QStringLiteral("Note"));
        edit->EditButton()->SetVisible(true);
    }

    QString Note() { return t->FieldByName(QStringLiteral("Note"))->AsString(); }

    // The edit's button clicked as the user clicks it.
    void ClickButton()
    {
        TEditButtonControlEh* c = edit->GetEditButtonControlByEditButton(edit->EditButton());
        ASSERT_NE(c, nullptr);
        ServerClick(c->Widget(), QPoint(c->Width() / 2, c->Height() / 2));
    }

    // In the open editor: the typed text after the field's, then OK. The keys go to the window
    // that has the keyboard: the modal editor's own, or the edit under a dropped-down one.
    static void TypeAndAccept(TMemoEditWinEh* memo, QWidget* keyboard, const QString& typed)
    {
        ServerKey(keyboard, Qt::Key_End);
        ServerType(keyboard, typed);
        ASSERT_TRUE(WaitFor([&] { return memo->Memo1->Text().endsWith(typed); }));
        ServerClick(memo->Panel1->Widget(), QPoint(memo->sbOk->Left() + 10, memo->sbOk->Top() + 10));
    }
};

TEST_F(MemoFormButtons, TheEllipsisMakesTheSharedEditorAndOpensItModally)
{
    edit->EditButton()->SetStyle(ebsEllipsisEh);
    ShowAndFocus(form.get(), edit);
    TMemoEditWinEh* seen = nullptr;
    bool modal = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TMemoEditWinEh* memo = SharedMemoForm();
        if (!memo || !memo->Showing() || seen)
            return;
        seen = memo;
        modal = QApplication::activeModalWidget() == memo->Widget();
        QWidget* text = memo->Memo1->Widget();
        ASSERT_TRUE(ActivateUntil(
            memo->Widget(), [&] { return memo->Widget()->isActiveWindow() && QApplication::focusWidget() == text; },
            [&] { memo->Memo1->SetFocus(); }));
        TypeAndAccept(memo, text, QStringLiteral(" и вторая"));
    });
    poll.start();
    ClickButton();
    ASSERT_TRUE(WaitFor([&] { return seen && !seen->Showing(); })) << "the editor never opened, or stayed";
    poll.stop();
    EXPECT_TRUE(modal);
    EXPECT_EQ(SharedMemoForm(), seen);
    EXPECT_EQ(seen->Owner(), Application);
    EXPECT_EQ(Note(), QStringLiteral("первая и вторая"));
}

TEST_F(MemoFormButtons, TheDropDownButtonMakesTheSharedEditorAndDropsItDown)
{
    edit->EditButton()->SetStyle(ebsDropDownEh);
    ShowAndFocus(form.get(), edit);
    ClickButton();
    TMemoEditWinEh* memo = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (memo = SharedMemoForm()) && memo->Showing(); })) << "the editor never opened";
    EXPECT_EQ(memo->Owner(), Application);
    EXPECT_TRUE(memo->DropDownMode());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Under the edit.
    EXPECT_EQ(memo->Top(), edit->ClientToScreen(TPoint(0, edit->Height())).Y + 1);
    EXPECT_EQ(memo->Memo1->Text(), QStringLiteral("первая"));
    EXPECT_EQ(QApplication::focusWidget(), edit->Widget());
    TypeAndAccept(memo, edit->Widget(), QStringLiteral(", вторая"));
    ASSERT_TRUE(WaitFor([&] { return !memo->Showing(); }));
    EXPECT_EQ(Note(), QStringLiteral("первая, вторая"));
}

}  // namespace
