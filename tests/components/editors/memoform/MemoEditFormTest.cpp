// The memo editor form: one shared instance from its form resource; the text goes in and comes
// back through the named values only when the user closes it with OK, modally and as a
// drop-down; the hook edits a string modally.
#include "support/AppEnvironment.h"
#include "platform/winapi/WinUser.h"
#include "support/DialogScript.h"

#include "components/editors/DBCtrlsEh.h"
#include "components/editors/MemoEditFormsEh.h"
#include "components/foundation/core/DynVarsEh.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Mask.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

namespace {

// Runs the event loop five times so that queued shows, closes and focus changes are handled before
// the next check. The count is fixed; the loop does not wait for any condition.
void Pump()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Clicks the button by sending a left press and then a release to the widget of its parent. The
// point is in the parent's coordinates, taken from the button's bounds.
void ClickButton(TSpeedButton* Button)
{
    TWinControl* host = Button->Parent();
    // The parent must have a widget to receive the mouse events. If it has none, the assertion
    // ends the helper here.
    ASSERT_NE(host->Widget(), nullptr);
    // Worked example: sbOk at Bounds(6, 15, 68, 22) is clicked at (6 + 34, 15 + 11) = (40, 26) in
    // Panel1.
    const QPointF at(Button->Left() + Button->Width() / 2, Button->Top() + Button->Height() / 2);
    QWidget* w = host->Widget();
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Sends one key press and its release, with the key's text, to the given widget. The receiving
// widget's own key handling decides what the key does.
void TypeInto(QWidget* W, int QtKey, const QString& Text)
{
    QKeyEvent press(QEvent::KeyPress, QtKey, Qt::NoModifier, Text);
    QApplication::sendEvent(W, &press);
    QKeyEvent release(QEvent::KeyRelease, QtKey, Qt::NoModifier, Text);
    QApplication::sendEvent(W, &release);
}

// The shared form as the process starts: one that earlier tests opened, resized and filled (in
// this run or a repeated one) goes first.
TMemoEditWinEh* FreshSharedForm()
{
    // Frees the current global instance, if any, so that GetGlobalRef builds a new one from the
    // resource. Deleting a null pointer does nothing in C++, so this also works when no form
    // exists yet.
    delete DropDownFormGlobalRef(TMemoEditWinEh::StaticClassInfo());
    return TMemoEditWinEh::GetGlobalRef();
}

TEST(MemoEditForm, OneSharedInstanceFromItsResource)
{
    // The form comes from FreshSharedForm, so every check here sees the state the resource gives,
    // not one left by an earlier test.
    TMemoEditWinEh* form = FreshSharedForm();
    ASSERT_NE(form, nullptr);
    // A second lookup returns the same object.
    EXPECT_EQ(TMemoEditWinEh::GetGlobalRef(), form);
    EXPECT_EQ(form->Owner(), Application);
    // Both the registration by class name and the hook's target are checked here. The hook tests
    // below call EditMemoTextHook and expect ShowMemoEditor to open this form.
    EXPECT_EQ(GetClass(QStringLiteral("TMemoEditWinEh")), &TMemoEditWinEh::StaticClassInfo());
    EXPECT_EQ(EditMemoTextHook, &ShowMemoEditor);

    EXPECT_EQ(form->Caption(), "MemoEditWinEh");
    ASSERT_NE(form->Memo1, nullptr);
    ASSERT_NE(form->Panel1, nullptr);
    ASSERT_NE(form->Bevel1, nullptr);
    EXPECT_EQ(form->Memo1->Align(), alClient);
    EXPECT_EQ(form->Memo1->ScrollBars(), ssVertical);
    EXPECT_EQ(form->Memo1->BorderStyle(), bsNone);
    ASSERT_EQ(form->Memo1->Lines()->Count(), 1);
    EXPECT_EQ(form->Memo1->Lines()->Strings(0), "Memo1");
    EXPECT_EQ(form->Panel1->Align(), alRight);
    EXPECT_EQ(form->Panel1->Width(), 80);
    EXPECT_EQ(form->Bevel1->Shape(), bsLeftLine);
    EXPECT_EQ(form->Bevel1->Width(), 2);
    EXPECT_EQ(form->Bevel1->Align(), alRight);
    ASSERT_NE(form->sbOk, nullptr);
    EXPECT_EQ(form->sbOk->Parent(), form->Panel1);
    EXPECT_EQ(form->sbOk->Caption(), "OK");
    // Bounds takes left, top, width and height. The two buttons are 68 wide and 22 high, with tops
    // at 15 and 40.
    EXPECT_EQ(form->sbOk->BoundsRect(), Bounds(6, 15, 68, 22));
    EXPECT_EQ(form->SpeedButton2->Caption(), "Cancel");
    EXPECT_EQ(form->SpeedButton2->BoundsRect(), Bounds(6, 40, 68, 22));
    EXPECT_FALSE(form->sbOk->Glyph()->Empty());
    EXPECT_FALSE(form->SpeedButton2->Glyph()->Empty());
    // The glyphs are the resource's pictures: a green tick and a maroon cross on a ground of
    // the transparent colour.
    for (auto [button, ink] : {std::pair{form->sbOk, clGreen}, std::pair{form->SpeedButton2, clMaroon}}) {
        TBitmap* glyph = button->Glyph();
        ASSERT_EQ(glyph->Width(), 12);
        // The bottom-left pixel is the transparent ground colour.
        EXPECT_EQ(glyph->Canvas()->Pixels(0, 11), clFuchsia);
        // Counts the pixels of the button's ink colour over all 144 pixels of the 12 by 12 glyph.
        // The count must be more than 12.
        int inked = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                inked += glyph->Canvas()->Pixels(x, y) == ink;
        EXPECT_GT(inked, 12) << button->Name().toStdString();
    }
    // The form resource itself must hold exactly two glyph data blocks.
    QFile resource(QStringLiteral(":/forms/TMemoEditWinEh.form"));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    EXPECT_EQ(resource.readAll().count("Glyph.Data = {"), 2);
    // The memo fills what the panel and the bevel leave.
    EXPECT_EQ(form->Memo1->Width() + form->Bevel1->Width() + form->Panel1->Width(), form->ClientWidth());
}

TEST(MemoEditForm, InitFormReadsTheFirstValueAndTellsHowParametersCame)
{
    // Uses the current shared form without making a new one, because each InitForm call sets the
    // memo text again.
    TMemoEditWinEh* form = TMemoEditWinEh::GetGlobalRef();
    TDynVarsEh none(nullptr);
    // With no values at all, the mode is set to by field names.
    form->InitForm(nullptr, &none);
    EXPECT_EQ(form->PassParams(), pspByFieldNamesEh);
    TDynVarsEh one(nullptr);
    // A single value with an empty name is read as the field value.
    one.CreateDynVar(QString(), Variant(QStringLiteral("строка")));
    form->InitForm(nullptr, &one);
    EXPECT_EQ(form->PassParams(), pspFieldValueEh);
    EXPECT_EQ(form->Memo1->Text(), "строка");
    TDynVarsEh two(nullptr);
    two.CreateDynVar(QStringLiteral("A"), Variant(QStringLiteral("первая")));
    two.CreateDynVar(QStringLiteral("B"), Variant(QStringLiteral("вторая")));
    // With two named values, the first one fills the memo and the mode becomes record values.
    form->InitForm(nullptr, &two);
    EXPECT_EQ(form->PassParams(), pspRecordValuesEh);
    EXPECT_EQ(form->Memo1->Text(), "первая");
    TDynVarsEh nullValue(nullptr);
    // A null value leaves the memo empty.
    nullValue.CreateDynVar(QString(), Variant::Null());
    form->InitForm(nullptr, &nullValue);
    EXPECT_EQ(form->Memo1->Text(), "");
}

// Its form text reads back into a form of the same components, each once (the close button,
// sizing bar and grips are the form's own, made by the read form as by any other), that takes
// its text in as the shared one does.
TEST(MemoEditForm, ItsFormTextReadsBackIntoTheSameForm)
{
    TMemoEditWinEh* shared = FreshSharedForm();
    // Writes the fresh shared form out as form text, then reads that text back into a new
    // component with no owner. The unique_ptr frees it when the test ends.
    const QString text = ComponentToText(shared);
    std::unique_ptr<TComponent> read;
    ASSERT_NO_THROW(read.reset(ReadComponentRes(text.toUtf8(), nullptr)));
    auto* back = dynamic_cast<TMemoEditWinEh*>(read.get());
    ASSERT_NE(back, nullptr);
    // Reading a second form of this class must not replace the global reference.
    EXPECT_EQ(TMemoEditWinEh::GetGlobalRef(), shared);
    // Lists each owned component as "name:class" and sorts the list, so creation order does not
    // matter. Any extra or duplicated component makes the two lists differ.
    auto components = [](TComponent* root) {
        QStringList all;
        for (int i = 0; i < root->ComponentCount(); ++i)
            all << root->Components(i)->Name() + u':' + root->Components(i)->ClassInfo().Name;
        all.sort();
        return all;
    };
    EXPECT_EQ(components(back), components(shared));
    ASSERT_NE(back->CloseButton(), nullptr);
    EXPECT_EQ(back->Memo1->Parent(), back);
    EXPECT_EQ(back->sbOk->Caption(), "OK");
    // The form that was read back writes the same text it was read from.
    EXPECT_EQ(ComponentToText(back), text);
    TDynVarsEh one(nullptr);
    one.CreateDynVar(QString(), Variant(QStringLiteral("прочитана")));
    back->InitForm(nullptr, &one);
    EXPECT_EQ(back->Memo1->Text(), "прочитана");
}

// ---- the modal hook ----

TEST(MemoEditForm, HookReturnsTheEditedTextOnOkOnly)
{
    // The text has CRLF breaks and one empty line. It must come back from the memo unchanged.
    const QString lines = QStringLiteral("первая строка\r\nвторая\r\n\r\nчетвёртая");
    // Each Then step answers one modal call, in order. The three steps serve the three hook calls
    // below.
    testsupport::TDialogScript script;
    script
        .Then([&](TDialogCall& call) {
            auto* form = dynamic_cast<TMemoEditWinEh*>(call.Form);
            EXPECT_NE(form, nullptr);
            // Without a memo form, the step returns cancel and does not dereference null.
            if (!form)
                return mrCancel;
            EXPECT_FALSE(form->DropDownMode());
            EXPECT_EQ(form->Memo1->Text(), "было");
            EXPECT_TRUE(form->sbOk->Enabled());
            EXPECT_FALSE(form->Memo1->ReadOnly());
            form->Memo1->SetText(lines);
            ClickButton(form->sbOk);
            // The step returns the modal result that the click set, so the button decides the
            // outcome.
            return int(form->ModalResult());
        })
        .Then([&](TDialogCall& call) {
            auto* form = static_cast<TMemoEditWinEh*>(call.Form);
            form->Memo1->SetText(QStringLiteral("отменено"));
            ClickButton(form->SpeedButton2);
            return int(form->ModalResult());
        })
        .Then([&](TDialogCall& call) {
            auto* form = static_cast<TMemoEditWinEh*>(call.Form);
            form->Memo1->SetText(QStringLiteral("брошено"));
            form->Memo1->SetFocus();
            // Escape goes to the memo's widget. The result returned is whatever modal result that
            // key leaves.
            TypeInto(form->Memo1->Widget(), Qt::Key_Escape, QStringLiteral("\x1b"));
            return int(form->ModalResult());
        });
    QString text = QStringLiteral("было");
    // An empty rect and false, meaning not read-only. The hook returns true only on OK, and only
    // then writes the memo text into the string.
    EXPECT_TRUE(EditMemoTextHook(text, TRect(), false));
    EXPECT_EQ(text, lines);   // the same line breaks come back
    // On Cancel the hook returns false and the string keeps the text from the first call, even
    // though the memo was changed.
    EXPECT_FALSE(EditMemoTextHook(text, TRect(), false));
    EXPECT_EQ(text, lines);
    EXPECT_FALSE(EditMemoTextHook(text, TRect(), false));
    EXPECT_EQ(text, lines);
}

TEST(MemoEditForm, ReadOnlyShowsTheTextWithOkDisabled)
{
    testsupport::TDialogScript script;
    script.Then([&](TDialogCall& call) {
        auto* form = static_cast<TMemoEditWinEh*>(call.Form);
        EXPECT_EQ(form->Memo1->Text(), "только читать");
        EXPECT_FALSE(form->sbOk->Enabled());
        EXPECT_TRUE(form->Memo1->ReadOnly());
        form->Memo1->SetFocus();
        // A key typed into the read-only memo must not change its text.
        TypeInto(form->Memo1->Widget(), Qt::Key_X, QStringLiteral("x"));
        EXPECT_EQ(form->Memo1->Text(), "только читать");
        ClickButton(form->sbOk);   // disabled: nothing
        EXPECT_EQ(form->ModalResult(), mrNone);
        // Cancel stays enabled and is the only way this step closes the dialog.
        ClickButton(form->SpeedButton2);
        return int(form->ModalResult());
    });
    QString text = QStringLiteral("только читать");
    EXPECT_FALSE(ShowMemoEditor(text, TRect(), true));
    EXPECT_EQ(text, "только читать");
    // The next use is writable again.
    script.Then([&](TDialogCall& call) {
        auto* form = static_cast<TMemoEditWinEh*>(call.Form);
        EXPECT_TRUE(form->sbOk->Enabled());
        return int(mrCancel);
    });
    EXPECT_FALSE(ShowMemoEditor(text, TRect(), false));
}

// ---- drop-down runs ----

class MemoDropDownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host form shows an edit control that has the focus. The drop-down is tied to this
        // edit and placed against it.
        Host = CreateUnique<TForm>(nullptr);
        Host->SetBounds(100, 100, 400, 300);
        Edit = Create<TCustomEdit>(Host.get());
        Edit->SetParent(Host.get());
        Edit->SetBounds(10, 10, 200, 22);
        Host->Show();
        Edit->SetFocus();
        Pump();
        Form = TMemoEditWinEh::GetGlobalRef();
        // The shared form may still be read-only from an earlier test.
        Form->SetReadOnly(false);
        Params = std::make_unique<TDynVarsEh>(nullptr);
        // One value named "Note". The drop-down reads it on opening and writes it back only on OK.
        Params->CreateDynVar(QStringLiteral("Note"), Variant(QStringLiteral("в поле")));
        Sys = std::make_unique<TEditControlDropDownFormSysParams>();
        // Ties the drop-down to the edit, so keys typed into the edit reach the memo.
        Sys->SetEditControl(Edit);
    }
    void Open()
    {
        // The edit's top-left in screen coordinates. The drop-down is placed against a rect of the
        // edit's size there, aligned left.
        TPoint p = Edit->ClientToScreen(TPoint(0, 0));
        // Records the accept flag of every close in Results, in order.
        const TDropDownFormCallbackProcEh done = [this](TCustomForm*, bool Accept, TDynVarsEh* DynParams,
                                                        TDropDownFormSysParams*) {
            Results.push_back(Accept);
            // What an edit control does: the field takes the value on OK only.
            if (Accept)
                Field = DynParams->GetItem(0)->AsString();
        };
        // ExecuteNomodal returns without waiting for a close. Pump lets the form actually show
        // before the checks.
        Form->ExecuteNomodal(Bounds(p.X, p.Y, Edit->Width(), Edit->Height()), nullptr, daLeft, Params.get(),
                             Sys.get(), done);
        Pump();
    }
    void TearDown() override
    {
        // Closes a form left open by a failed check, so the next test starts with the shared form
        // hidden.
        if (Form->Showing())
            Form->Close();
        Pump();
    }
    std::unique_ptr<TForm> Host;
    TCustomEdit* Edit = nullptr;
    TMemoEditWinEh* Form = nullptr;
    std::unique_ptr<TDynVarsEh> Params;
    std::unique_ptr<TEditControlDropDownFormSysParams> Sys;
    std::vector<bool> Results;
    QString Field = QStringLiteral("в поле");
};

TEST_F(MemoDropDownTest, OkReturnsTheTypedText)
{
    Open();
    ASSERT_TRUE(Form->Showing());
    EXPECT_TRUE(Form->DropDownMode());
    EXPECT_EQ(Form->Memo1->Text(), "в поле");
    // Keys typed while the edit keeps the focus go to the memo.
    Form->Memo1->SetSelStart(int(Form->Memo1->Text().size()));
    // The key is sent to the edit's widget, not to the memo's.
    TypeInto(Edit->Widget(), Qt::Key_Exclam, QStringLiteral("!"));
    EXPECT_EQ(Form->Memo1->Text(), "в поле!");
    ClickButton(Form->sbOk);
    Pump();
    EXPECT_FALSE(Form->Showing());
    EXPECT_EQ(Results, std::vector<bool>({true}));
    // On OK the memo text is written into Params before the callback runs, so the callback copies
    // the new text into Field.
    EXPECT_EQ(Params->GetItem(0)->AsString(), "в поле!");
    EXPECT_EQ(Field, "в поле!");
}

TEST_F(MemoDropDownTest, CancelAndEscapeLeaveTheValueAlone)
{
    Open();
    Form->Memo1->SetText(QStringLiteral("другое"));
    ClickButton(Form->SpeedButton2);
    Pump();
    EXPECT_FALSE(Form->Showing());
    // Reopening shows the value from Params, not the text that was discarded.
    Open();
    EXPECT_EQ(Form->Memo1->Text(), "в поле");
    Form->Memo1->SetText(QStringLiteral("ещё другое"));
    // Escape through the edit closes the drop-down without accepting.
    TypeInto(Edit->Widget(), Qt::Key_Escape, QStringLiteral("\x1b"));
    Pump();
    EXPECT_FALSE(Form->Showing());
    // Two closes, each reported as not accepted.
    EXPECT_EQ(Results, std::vector<bool>({false, false}));
    EXPECT_EQ(Params->GetItem(0)->AsString(), "в поле");
    EXPECT_EQ(Field, "в поле");
}

TEST_F(MemoDropDownTest, ModalDropDownRunReturnsOnOkOnly)
{
    // The modal drop-down run: its own loop, ended by the buttons.
    QTimer::singleShot(0, [this] {
        Form->Memo1->SetText(QStringLiteral("через цикл"));
        ClickButton(Form->sbOk);
    });
    // On OK, Execute returns true and writes the memo text into Params.
    EXPECT_TRUE(Form->Execute(Edit, nullptr, daLeft, Params.get()));
    EXPECT_EQ(Params->GetItem(0)->AsString(), "через цикл");
    QTimer::singleShot(0, [this] {
        Form->Memo1->SetText(QStringLiteral("не то"));
        ClickButton(Form->SpeedButton2);
    });
    // On Cancel, Execute returns false and Params keeps the earlier text.
    EXPECT_FALSE(Form->Execute(Edit, nullptr, daLeft, Params.get()));
    EXPECT_EQ(Params->GetItem(0)->AsString(), "через цикл");
}

}  // namespace

namespace {

// The edit's ellipsis button opens the shared memo editor on the edit's text.
TEST(MemoEditForm, EllipsisButtonOfAnEditUsesTheSharedForm)
{
    // The edit opens its memo editor through this class reference.
    EXPECT_EQ(DBEditEhMemoEditFormClass, &TMemoEditWinEh::StaticClassInfo());
    // Makes sure the shared form exists before the button opens it.
    TMemoEditWinEh::GetGlobalRef();
    auto form = CreateUnique<TForm>(nullptr);
    auto* edit = Create<TDBEditEh>(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 10, 200, 21);
    edit->EditButton()->SetStyle(ebsEllipsisEh);
    edit->EditButton()->SetVisible(true);
    form->Show();
    Pump();
    edit->SetText(QStringLiteral("до"));
    TEditButtonControlEh* button = edit->GetEditButtonControlByEditButton(edit->EditButton());
    ASSERT_NE(button, nullptr);
    testsupport::TDialogScript script;
    script
        .Then([](TDialogCall& call) {
            auto* memoForm = static_cast<TMemoEditWinEh*>(call.Form);
            EXPECT_EQ(memoForm->Memo1->Text(), "до");
            memoForm->Memo1->SetText(QStringLiteral("отменено"));
            // Returning cancel with no click ends the dialog unaccepted. The edit keeps "до".
            return int(mrCancel);
        })
        .Then([](TDialogCall& call) {
            auto* memoForm = static_cast<TMemoEditWinEh*>(call.Form);
            memoForm->Memo1->SetText(QStringLiteral("после"));
            ClickButton(memoForm->sbOk);
            return int(memoForm->ModalResult());
        });
    // Each click runs the next script step, in order.
    button->Click();
    EXPECT_EQ(edit->Text(), "до");
    button->Click();
    EXPECT_EQ(edit->Text(), "после");
}

}  // namespace
