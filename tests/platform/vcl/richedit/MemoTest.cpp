// The memo worked through real key events on a shown form: its lines, the keys it keeps for
// itself or leaves to the form, its limits and its scroll bar.
#include "platform/vcl/VclTestSupport.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScrollBars.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Filer.h"
#include "support/Utf8.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

using testsupport::U;

// Each test gets a borderless 300x200 form with one 200x80 memo that holds focus, so the key
// helpers below reach the memo unless a test moves focus elsewhere.
struct MemoFixture : ::testing::Test {
    std::unique_ptr<TForm> Form = CreateUnique<TForm>(nullptr);
    TMemo* Memo = nullptr;
    void SetUp() override
    {
        // Marks Shift, Ctrl and Alt as up for input, so every test's key events start with no
        // modifier held.
        for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU})
            SetKeyStateForInput(vk, false);
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, 300, 200);
        Memo = Create<TMemo>(Form.get());
        Memo->SetParent(Form.get());
        Memo->SetBounds(10, 10, 200, 80);
        Form->Show();
        Form->SetActiveControl(Memo);
    }
    // Falls back to the form's own widget when no control is active, so keys always have a target.
    QWidget* Focus() const { return Form->ActiveControl() ? Form->ActiveControl()->Widget() : Form->Widget(); }
    // Focus is looked up again for the release because the press may move it, as Tab does when it
    // passes focus to the next memo.
    void Key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
        QApplication::sendEvent(Focus(), &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
        QApplication::sendEvent(Focus(), &release);
    }
    void Type(const QString& text)
    {
        // Qt's key codes for ASCII letters equal their upper-case codes, so 'a' goes as key 0x41
        // with text "a"; other characters send their code point as the key.
        for (QChar c : text)
            Key(c.unicode() < 128 ? QChar(c).toUpper().unicode() : c.unicode(), Qt::NoModifier, QString(c));
    }
};

}  // namespace

TEST_F(MemoFixture, LinesAreTheParagraphsOfTheText)
{
    struct Case { const char* Text; QStringList Lines; };
    // A single trailing break ends the last line without adding one ("a\r\n" is one line), but a
    // second gives an empty line; a bare LF or CR also splits.
    const Case cases[] = {
        {"", {}},
        {"одна", {U("одна")}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\nb\rc", {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        Memo->SetText(U(c.Text));
        EXPECT_EQ(Memo->Lines()->ToStringList(), c.Lines) << c.Text;
    }
    // Lines written change the text, with CR LF between them.
    Memo->Lines()->Clear();
    Memo->Lines()->Add(U("Счёт-фактура"));
    Memo->Lines()->Add(U("№ 15"));
    EXPECT_EQ(Memo->Text(), U("Счёт-фактура\r\n№ 15\r\n"));
    // Insert gives y, x, "№ 15" after SetStrings replaces the first line; Delete(2) then drops "№
    // 15".
    Memo->Lines()->Insert(1, "x");
    Memo->Lines()->SetStrings(0, "y");
    Memo->Lines()->Delete(2);
    EXPECT_EQ(Memo->Text(), U("y\r\nx\r\n"));
    // LF from the assigned text comes back as CR LF, and no final break is added when the source
    // has none.
    Memo->Lines()->SetText("p\nq");
    EXPECT_EQ(Memo->Text(), U("p\r\nq"));
    // Only two lines exist, so index 5 is out of range and throws.
    EXPECT_THROW(Memo->Lines()->Delete(5), Exception);
}

TEST_F(MemoFixture, EnterMakesALineAndLineBreaksGoAsAWhole)
{
    int changes = 0;
    // Typing 'a', 'b', Return and 'c' is four edits, each firing OnChange once.
    Memo->OnChange = TNotifyEvent([&](TObject*) { ++changes; });
    Type("ab");
    Key(Qt::Key_Return, Qt::NoModifier, "\r");
    Type("c");
    EXPECT_EQ(Memo->Text(), U("ab\r\nc"));
    EXPECT_EQ(Memo->CaretPos(), TPoint(1, 1));
    EXPECT_EQ(changes, 4);
    // Left from the start of a line lands at the end of the one above, never inside CR LF.
    Key(Qt::Key_Left);
    // The first Left goes from offset 5 to the line's start at 4, the second skips the whole CR LF
    // to 2.
    Key(Qt::Key_Left);
    EXPECT_EQ(Memo->SelStart(), 2);
    Key(Qt::Key_Right);
    EXPECT_EQ(Memo->SelStart(), 4);
    // Backspace at offset 4 removes both characters of the break at once.
    Key(Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(Memo->Text(), U("abc"));
    Key(Qt::Key_Return, Qt::NoModifier, "\r");
    Key(Qt::Key_Left);
    // Return at offset 2 splits "abc" again; Left returns before the break and Delete removes it
    // whole.
    Key(Qt::Key_Delete);
    EXPECT_EQ(Memo->Text(), U("abc"));
    EXPECT_TRUE(Memo->Modified);
}

TEST_F(MemoFixture, TabsAndReturnsGoToTheFormUnlessWanted)
{
    auto* next = Create<TMemo>(Form.get());
    next->SetParent(Form.get());
    next->SetBounds(10, 100, 200, 40);
    // Tabs are not wanted by default, so the form takes Tab and moves focus to the next memo.
    Key(Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(Form->ActiveControl(), next);
    Form->SetActiveControl(Memo);
    Memo->SetWantTabs(true);
    Key(Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(Form->ActiveControl(), Memo);
    EXPECT_EQ(Memo->Text(), U("\t"));
    EXPECT_NE(Memo->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB, 0);
    // Without WantReturns the dialog code drops DLGC_WANTALLKEYS and Return inserts nothing.
    Memo->SetWantReturns(false);
    EXPECT_EQ(Memo->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, 0);
    Key(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(Memo->Text(), U("\t"));
}

TEST_F(MemoFixture, ReadOnlyAndMaxLengthGuardTyping)
{
    // The break counts as two characters: "abc" plus CR LF reaches five, so "defg" is refused.
    Memo->SetMaxLength(5);
    Type("abc");
    Key(Qt::Key_Return, Qt::NoModifier, "\r");
    Type("defg");
    EXPECT_EQ(Memo->Text(), U("abc\r\n"));
    // Read-only blocks deleting and typing while selection still works.
    Memo->SetReadOnly(true);
    Memo->SelectAll();
    Key(Qt::Key_Delete);
    Type("z");
    EXPECT_EQ(Memo->Text(), U("abc\r\n"));
    Memo->SetSelStart(1);
    Memo->SetSelLength(2);
    EXPECT_EQ(Memo->SelText(), U("bc"));
}

TEST_F(MemoFixture, WordWrapBreaksLongParagraphsAndTheScrollBarFollowsTheCaret)
{
    const QString para = U("Сверка счетов-фактур филиала за квартал по книге покупок");
    Memo->SetText(para);
    // The paragraph is wider than 200 pixels, so the control shows several display lines while
    // Lines still counts one paragraph.
    EXPECT_GT(Memo->Perform(EM_GETLINECOUNT, 0, 0), 1);
    EXPECT_EQ(Memo->Lines()->Count(), 1);
    Memo->SetWordWrap(false);
    EXPECT_EQ(Memo->Perform(EM_GETLINECOUNT, 0, 0), 1);

    Memo->SetScrollBars(ssVertical);
    QStringList many;
    for (int i = 0; i < 30; ++i)
        many << QString::number(i);
    Memo->Lines()->SetText(many.join("\n"));
    ASSERT_NE(Memo->VertScrollBar(), nullptr);
    EXPECT_TRUE(Memo->VertScrollBar()->Visible());
    // Thirty lines numbered 0 to 29 give a range whose maximum is the last line's index.
    EXPECT_EQ(Memo->VertScrollBar()->Max(), 29);
    // Ctrl+End moves the caret to the last line, scrolling the bar past 20.
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_GT(Memo->VertScrollBar()->Position(), 20);
    // The text leaves room for the bar.
    EXPECT_LE(Memo->FormatRect().Right, Memo->ClientWidth() - Memo->VertScrollBar()->Width());
    Memo->VertScrollBar()->SetPosition(0);
    EXPECT_EQ(Memo->TopLine(), 0);
}

// Border, scroll bars and lines go through a form resource; the defaults stay out of it.
TEST(MemoStreaming, BorderScrollBarsAndLinesRoundTrip)
{
    // Registration lets the reader create TMemo from its class name.
    RegisterClasses<TMemo>();
    auto form = CreateUnique<TForm>(nullptr);
    auto* source = Create<TMemo>(form.get());
    source->SetName(QStringLiteral("Memo1"));
    source->SetParent(form.get());
    // Default border style and scroll bars are not written.
    EXPECT_FALSE(ComponentToText(form.get()).contains(QStringLiteral("BorderStyle = bs")));
    EXPECT_FALSE(ComponentToText(form.get()).contains(QStringLiteral("ScrollBars")));

    source->SetBorderStyle(bsNone);
    source->SetScrollBars(ssVertical);
    // Three lines, the middle one empty; the trailing break adds no fourth.
    source->Lines()->SetText(U("первая\r\n\r\nтретья\r\n"));
    const QString text = ComponentToText(form.get());
    EXPECT_TRUE(text.contains(QStringLiteral("BorderStyle = bsNone"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ScrollBars = ssVertical"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Lines.Strings = ("))) << text.toStdString();

    auto copyForm = CreateUnique<TForm>(nullptr);
    ReadComponentRes(ComponentToBinary(form.get()), copyForm.get());
    auto* copy = dynamic_cast<TMemo*>(copyForm->FindComponent(QStringLiteral("Memo1")));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->BorderStyle(), bsNone);
    EXPECT_EQ(copy->ScrollBars(), ssVertical);
    ASSERT_EQ(copy->Lines()->Count(), 3);
    EXPECT_EQ(copy->Lines()->Strings(0), U("первая"));
    EXPECT_EQ(copy->Lines()->Strings(1), QString());
    EXPECT_EQ(copy->Lines()->Strings(2), U("третья"));
}

// The memo's text comes back exactly, written once: as its lines when reading them back gives the
// same text (each line ends with a break), otherwise whole as the caption.
TEST(MemoStreaming, TheTextComesBackAsItWasWrittenOnce)
{
    struct Case { const char* text; bool asLines; };
    // Lines are used only when the text ends with a break; "а\nб" goes as a caption since its
    // lines would read back with CR LF.
    const Case cases[] = {
        {"первая\r\nвторая", false}, {"первая\r\nвторая\r\n", true}, {"одна", false},
        {"\r\n", true}, {"а\nб", false}, {"\r\n\r\nтретья\r\n", true},
    };
    RegisterClasses<TMemo>();
    for (const Case& c : cases) {
        auto form = CreateUnique<TForm>(nullptr);
        auto* source = Create<TMemo>(form.get());
        source->SetName(QStringLiteral("Memo1"));
        source->SetParent(form.get());
        source->SetText(U(c.text));
        const QString held = source->Text();
        const QString written = ComponentToText(form.get());
        EXPECT_EQ(written.contains(QStringLiteral("Lines.Strings")), c.asLines) << written.toStdString();
        // Exactly one of Caption and Lines.Strings is written.
        EXPECT_NE(written.contains(QStringLiteral("Caption")), c.asLines) << written.toStdString();

        auto copyForm = CreateUnique<TForm>(nullptr);
        ReadComponentRes(written.toUtf8(), copyForm.get());
        auto* copy = dynamic_cast<TMemo*>(copyForm->FindComponent(QStringLiteral("Memo1")));
        ASSERT_NE(copy, nullptr);
        // The copy is compared with the text as the memo held it after SetText, not the source
        // string.
        EXPECT_EQ(copy->Text(), held) << c.text;
    }
}
