// The data-aware rich edit on an in-memory table: a blob loads as RTF or plain text and goes
// back as RTF, the first real change puts the dataset into edit state without losing the
// typing, a blob waits for Enter or a double click without AutoDisplay, and plain fields stay
// plain.
#include "components/editors/DBCtrlsEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/RichEditRtf.h"
#include "platform/rtl/SysUtils.h"
#include "support/AppEnvironment.h"
#include "support/Utf8.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextDocument>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using testsupport::U;

// RTF text stored as the Note of record 1 and passed to SetRtfText. The tests expect the caret at
// position 1 to read back bold and position 8 to read back plain, so any change to this string
// must keep both checks true. fromLatin1 maps each byte to one char, so the escapes reach the
// field unchanged.
const char* const BoldRtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0\\fs20 "
                            "\\b \\'c8\\'f2\\'ee\\'e3\\'ee\\b0  \\'ea \\'ee\\'ef\\'eb\\'e0\\'f2\\'e5}";

// A form owns a memory table of two records, a data source and a rich edit bound to the memo field
// Note. Every object except Form is created with Form as owner, so the raw pointers stay valid
// until the fixture is destroyed.
struct RichDataFixture : ::testing::Test {
    std::unique_ptr<TForm> Form = CreateUnique<TForm>(nullptr);
    TMemTableEh* Table = nullptr;
    TDataSource* Source = nullptr;
    TDBRichEditEh* Edit = nullptr;

    void SetUp() override
    {
        // Shift, Ctrl and Alt are cleared so that key state left by an earlier test cannot turn
        // the sent keys into shortcuts or shifted input.
        for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU})
            SetKeyStateForInput(vk, false);
        Table = Create<TMemTableEh>(Form.get());
        Table->FieldDefs()->Add("Id", ftInteger);
        Table->FieldDefs()->Add("Note", ftMemo);
        Table->FieldDefs()->Add("Name", ftString, 40);
        Table->CreateDataSet();
        // When AutoDisplay is off, the edit shows this display label in parentheses in place of
        // the blob.
        Table->FieldByName("Note")->SetDisplayLabel(U("Примечание"));
        // Record 1 holds RTF in the memo and record 2 holds plain text. The values follow the
        // order of the FieldDefs above.
        Table->AppendRecord({Variant(1), Variant(QString::fromLatin1(BoldRtf)), Variant(U("Поставщик"))});
        Table->AppendRecord({Variant(2), Variant(U("просто текст")), Variant(U("Покупатель"))});
        // First makes record 1 current, so every test starts on the RTF record.
        Table->First();
        Source = Create<TDataSource>(Form.get());
        Source->SetDataSet(Table);
        Form->SetBounds(0, 0, 400, 300);
        Edit = Create<TDBRichEditEh>(Form.get());
        Edit->SetName("NoteEdit");
        Edit->SetParent(Form.get());
        Edit->SetBounds(10, 10, 300, 120);
        // The edit loads the blob once both the data source and the data field are set and the
        // form is shown.
        Edit->SetDataSource(Source);
        Edit->SetDataField("Note");
        Form->Show();
    }
    // The document's text without formatting, used to compare contents whether the field held RTF
    // or plain text.
    QString Plain() const { return Edit->Document()->toPlainText(); }
    // Press and release go to the focused control's widget, or to the form when nothing has focus,
    // so a test must call Focus() before the edit can receive keys.
    void Key(int qtKey, const QString& text = QString())
    {
        QWidget* w = Form->ActiveControl() ? Form->ActiveControl()->Widget() : Form->Widget();
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
        QApplication::sendEvent(w, &release);
    }
    void Focus() { Form->SetActiveControl(Edit); }
};

}  // namespace

TEST_F(RichDataFixture, BlobLoadsAsRtfOrPlainTextAndGoesBackAsRtf)
{
    EXPECT_TRUE(Edit->MemoLoaded());
    EXPECT_EQ(Plain(), U("Итого к оплате"));
    // The caret at 1 lies inside the bold run; at 8 it lies in the plain part.
    Edit->SetSelStart(1);
    EXPECT_EQ(Edit->SelAttributes()->Style(), TFontStyles{fsBold});
    Edit->SetSelStart(8);
    EXPECT_EQ(Edit->SelAttributes()->Style(), TFontStyles());
    // Loading alone must not start editing.
    EXPECT_EQ(Table->State(), dsBrowse);
    EXPECT_TRUE(Edit->ReadOnly() == false);

    Table->Next();
    EXPECT_EQ(Plain(), U("просто текст"));
    Focus();
    Edit->SetSelStart(0);
    // Delete at position 0 removes the first character, the smallest change that should move the
    // dataset into dsEdit.
    Key(Qt::Key_Delete);   // one real change
    EXPECT_EQ(Table->State(), dsEdit);
    Table->Post();
    // After Post the field holds what the edit wrote back, which must be RTF even though this
    // record was loaded from plain text.
    const QString stored = Table->FieldByName("Note")->AsString();
    EXPECT_TRUE(IsRtfTextEh(stored)) << stored.toStdString();
    QTextDocument back;
    // ReadRtf takes bytes, so the stored string is first converted with UnicodeToCP1251.
    RichEditRtf::ReadRtf(UnicodeToCP1251(stored), &back);
    EXPECT_EQ(back.toPlainText(), U("росто текст"));
}

TEST_F(RichDataFixture, FirstCharacterPutsTheDatasetIntoEditAndKeepsTheTyping)
{
    Focus();
    Edit->SetSelStart(5);   // after "Итого"
    // The first typed character must both start edit mode and stay in the text; if it were
    // dropped, the plain text would not contain the "!".
    Key(Qt::Key_Exclam, "!");
    EXPECT_EQ(Table->State(), dsEdit);
    EXPECT_EQ(Plain(), U("Итого! к оплате"));
    Edit->SetSelStart(1);
    EXPECT_EQ(Edit->SelAttributes()->Style(), TFontStyles{fsBold});   // formatting kept
    Key(Qt::Key_Escape, "\x1b");   // Esc takes the stored value again
    // Cancel returns the dataset to browse mode, and the edit must show the stored value again.
    Table->Cancel();
    EXPECT_EQ(Plain(), U("Итого к оплате"));

    // A dataset that cannot edit drops the typing.
    Table->SetReadOnly(true);
    // With the table read-only, neither inserting nor deleting may change the text or move the
    // dataset out of browse mode.
    Edit->SetSelStart(0);
    Key(Qt::Key_X, "x");
    Key(Qt::Key_Delete);
    EXPECT_EQ(Plain(), U("Итого к оплате"));
    EXPECT_EQ(Table->State(), dsBrowse);
}

TEST_F(RichDataFixture, WithoutAutoDisplayTheBlobWaitsForEnterOrADoubleClick)
{
    // With AutoDisplay off, moving to another record does not load the blob; the edit shows the
    // placeholder instead.
    Edit->SetAutoDisplay(false);
    Table->Next();
    EXPECT_FALSE(Edit->MemoLoaded());
    EXPECT_EQ(Edit->Text(), U("(Примечание)"));
    Focus();
    Key(Qt::Key_A, "a");   // dropped while not loaded
    EXPECT_EQ(Edit->Text(), U("(Примечание)"));
    // Enter loads the blob without putting the dataset into edit mode.
    Key(Qt::Key_Return, "\r");
    EXPECT_TRUE(Edit->MemoLoaded());
    EXPECT_EQ(Plain(), U("просто текст"));
    EXPECT_EQ(Table->State(), dsBrowse);

    // Going back to record 1 shows the placeholder again, because that record's blob is not loaded
    // either.
    Table->Prior();
    EXPECT_EQ(Edit->Text(), U("(Примечание)"));
    // Two press and release pairs at the same point make the double click that loads the RTF
    // record.
    for (int i = 0; i < 2; ++i) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), Edit->Widget()->mapToGlobal(QPointF(20, 20)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Edit->Widget(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 20), Edit->Widget()->mapToGlobal(QPointF(20, 20)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Edit->Widget(), &release);
    }
    EXPECT_EQ(Plain(), U("Итого к оплате"));
    // Turning AutoDisplay on loads at once.
    Table->Next();
    Edit->SetAutoDisplay(true);
    EXPECT_EQ(Plain(), U("просто текст"));
}

TEST_F(RichDataFixture, PlainFieldIsShownAndWrittenAsPlainText)
{
    // Rebinding to the string field Name shows its value as plain text.
    Edit->SetDataField("Name");
    EXPECT_EQ(Edit->Text(), U("Поставщик"));
    Focus();
    // The caret sits after the ninth and last character of the name, so the typed 1 is appended.
    Edit->SetSelStart(9);
    Key(Qt::Key_1, "1");
    Table->Post();
    // The posted value is the old text plus the digit, with no RTF markup.
    EXPECT_EQ(Table->FieldByName("Name")->AsString(), U("Поставщик1"));
}

TEST_F(RichDataFixture, RtfTextWritesTheFieldAndPlainValuesLoadAsText)
{
    // SetRtfText with plain text both starts edit mode and writes the field.
    Edit->SetRtfText(U("новый текст"));
    EXPECT_EQ(Table->State(), dsEdit);
    EXPECT_EQ(Plain(), U("новый текст"));
    Table->Post();
    // After Post the field holds RTF, although plain text was passed in.
    EXPECT_TRUE(IsRtfTextEh(Table->FieldByName("Note")->AsString()));
    EXPECT_EQ(Plain(), U("новый текст"));
    Edit->SetRtfText(QString::fromLatin1(BoldRtf));
    Table->Post();
    Edit->SetSelStart(1);
    EXPECT_EQ(Edit->SelAttributes()->Style(), TFontStyles{fsBold});
    // As these checks require, IsRtfTextEh rejects text with a leading space and also accepts
    // "{urtf1".
    EXPECT_FALSE(IsRtfTextEh(" {\\rtf1}"));
    EXPECT_TRUE(IsRtfTextEh("{urtf1 x}"));
}

// A rich edit of no field keeps its document in the form; a bound one leaves it to the field.
TEST_F(RichDataFixture, ADocumentOfItsOwnIsStoredWithTheForm)
{
    // Registration lets ReadComponentRes create the form and rich edit classes by name when the
    // stream is read back.
    RegisterClasses<TForm, TDBRichEditEh>();
    auto own = CreateUnique<TForm>(nullptr);
    own->SetBounds(0, 0, 300, 200);
    auto* edit = Create<TDBRichEditEh>(own.get());
    edit->SetName("LetterEdit");
    edit->SetParent(own.get());
    edit->SetBounds(10, 10, 200, 100);
    own->Show();
    edit->SetRtfText(QString::fromLatin1(BoldRtf));
    // The handle must exist so the document lives in the control when the form is streamed.
    ASSERT_TRUE(edit->HandleAllocated());
    const QString text = ComponentToText(own.get());
    // An unbound edit with content writes an RtfText property.
    EXPECT_TRUE(text.contains(QStringLiteral("RtfText ="))) << text.toStdString();

    auto back = CreateUnique<TForm>(nullptr);
    // Round trip through the binary form stream into a fresh form.
    ReadComponentRes(ComponentToBinary(own.get()), back.get());
    auto* read = dynamic_cast<TDBRichEditEh*>(back->FindComponent(QStringLiteral("LetterEdit")));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Document()->toPlainText(), U("Итого к оплате"));
    // The bold control word shows that the formatting survived, not only the text.
    EXPECT_TRUE(read->RtfText().contains(QStringLiteral("\\b"))) << "the bold part came back plain";

    // Empty, nothing is stored; bound to a field, neither.
    edit->SetRtfText(QString());
    EXPECT_FALSE(ComponentToText(own.get()).contains(QStringLiteral("RtfText")));
    // The fixture's edit is bound to Note, so its form stores no RtfText at all.
    EXPECT_FALSE(ComponentToText(Form.get()).contains(QStringLiteral("RtfText")));
}

namespace {

// Right to left the buttons go to the left side and their row is mirrored: the first button
// at the row's right end, next to the text.
TEST_F(RichDataFixture, RightToLeftMirrorsTheRowOfButtons)
{
    // Two visible buttons, 16 and 30 pixels wide.
    for (int w : {16, 30}) {
        TEditButtonEh* b = Edit->EditButtons()->Add();
        b->SetVisible(true);
        b->SetWidth(w);
    }
    // Lets the layout settle before positions are read.
    QApplication::processEvents();
    TEditButtonsBoxEh* box = Edit->ButtonsBox();
    TControl* first = box->BtnCtlLine(0).EditButtonControl;
    TControl* second = box->BtnCtlLine(1).EditButtonControl;
    ASSERT_TRUE(box->Visible());
    // Left to right, the first button starts at the box's left edge.
    ASSERT_EQ(first->Left(), 0);
    Edit->SetBiDiMode(bdRightToLeft);
    QApplication::processEvents();
    // Right to left, the box moves to the edit's left side; one pixel of slack is allowed.
    EXPECT_LE(box->Left(), 1);
    // The first button's right edge meets the box's right end, next to the text.
    EXPECT_EQ(first->Left() + first->Width(), box->ButtonsWidth());
    // The second button moves to the box's left edge.
    EXPECT_EQ(second->Left(), 0);
}

}  // namespace
