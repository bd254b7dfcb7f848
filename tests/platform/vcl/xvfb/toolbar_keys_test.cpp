// A tool bar the keyboard works, keys entering as the window system delivers them: Tab reaches a
// bar that is a tab stop, F10 or Alt alone the bar of a window without a menu bar; the arrows
// move a visible mark over the buttons that can be pressed, Enter and Space press the marked one,
// Down a drop-down one; reached by F10 or Alt, Esc, F10 and Alt alone give the keyboard back.
#include "support/XvfbEnvironment.h"

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "support/ScreenPictures.h"
#include "support/ServerInput.h"

#include <QApplication>
#include <map>

using namespace testsupport;

namespace {

struct TToolBarForm {
    std::unique_ptr<TForm> Form = CreateUnique<TForm>(nullptr);
    TEdit* Edit = nullptr;
    TToolBar* Bar = nullptr;
    std::map<QString, TToolButton*> Buttons;
    QStringList Pressed;

    TToolBarForm()
    {
        Form->SetBounds(60, 60, 460, 160);
        Bar = Create<TToolBar>(Form.get());
        Bar->SetParent(Form.get());
        Bar->SetShowCaptions(true);
        Bar->SetTabStop(true);
        // one switched off and a separator, which the mark passes over
        for (const char* caption : {"Печатать", "Настройка", "-", "Масштаб", "Закрыть"}) {
            auto* b = Create<TToolButton>(Form.get());
            b->SetParent(Bar);
            const QString text = QString::fromUtf8(caption);
            if (text == QLatin1String("-")) {
                b->SetStyle(tbsSeparator);
                continue;
            }
            b->SetCaption(text);
            b->OnClick = TNotifyEvent([this, text](TObject*) { Pressed << text; });
            Buttons[text] = b;
        }
        Buttons[QStringLiteral("Настройка")]->SetEnabled(false);
        Buttons[QStringLiteral("Масштаб")]->SetStyle(tbsDropDown);
        Edit = Create<TEdit>(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetBounds(10, 60, 150, 21);
        Edit->SetTabOrder(0);
        Form->Show();
        WaitFor([&] {
            Form->Widget()->activateWindow();
            Edit->SetFocus();
            return QApplication::focusWidget() == Edit->Widget();
        });
    }
    QWidget* Keyboard() const { return QApplication::focusWidget() ? QApplication::focusWidget() : Form->Widget(); }
    QString Marked() const { return Bar->KeyboardButton() ? Bar->KeyboardButton()->Caption() : QString(); }
    bool BarHasKeyboard() const { return WaitFor([&] { return QApplication::focusWidget() == Bar->Widget(); }, 5000); }
    bool EditHasKeyboard() const { return WaitFor([&] { return QApplication::focusWidget() == Edit->Widget(); }, 5000); }
    void AltAlone()
    {
        QTest::keyPress(ServerWindowOf(Keyboard()), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(ServerWindowOf(Keyboard()), Qt::Key_Alt);
        WaitEvents(50);
    }
};

}  // namespace

TEST(ToolBarKeysOnX, TabReachesTheBarWhoseArrowsMoveTheMarkAndEnterOrSpacePressIt)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    TToolBarForm f;
    ASSERT_TRUE(f.EditHasKeyboard());
    EXPECT_EQ(f.Marked(), QString()) << "a mark without the keyboard";
    TToolButton* print = f.Buttons[QStringLiteral("Печатать")];
    const QImage plain = SettledShot(f.Bar).copy(print->BoundsRect().Left, 0, print->Width(), print->Height());

    ServerKey(f.Keyboard(), Qt::Key_Tab);
    ASSERT_TRUE(f.BarHasKeyboard()) << "Tab did not reach the bar";
    EXPECT_EQ(f.Marked(), QStringLiteral("Печатать"));
    const QImage marked = SettledShot(f.Bar).copy(print->BoundsRect().Left, 0, print->Width(), print->Height());
    EXPECT_NE(marked, plain) << "the marked button looks as before";

    // round the buttons that can be pressed: past the switched-off one and the separator
    struct Step { Qt::Key Key; const char* Marked; } steps[] = {
        {Qt::Key_Right, "Масштаб"}, {Qt::Key_Right, "Закрыть"}, {Qt::Key_Right, "Печатать"},
        {Qt::Key_Left, "Закрыть"},  {Qt::Key_Home, "Печатать"}, {Qt::Key_End, "Закрыть"},
        {Qt::Key_Left, "Масштаб"},
    };
    for (const Step& s : steps) {
        ServerKey(f.Keyboard(), s.Key);
        EXPECT_EQ(f.Marked(), QString::fromUtf8(s.Marked)) << s.Key;
    }
    EXPECT_TRUE(f.Pressed.isEmpty());

    // Down presses a drop-down button only; Enter and Space any
    ServerKey(f.Keyboard(), Qt::Key_Down);
    ServerKey(f.Keyboard(), Qt::Key_Right);
    ServerKey(f.Keyboard(), Qt::Key_Down);
    ServerKey(f.Keyboard(), Qt::Key_Return);
    ServerKey(f.Keyboard(), Qt::Key_Space);
    EXPECT_EQ(f.Pressed, (QStringList{"Масштаб", "Закрыть", "Закрыть"}));
    EXPECT_TRUE(f.BarHasKeyboard());

    // the mark passes on from a button switched off under it; Tab goes on round the window
    f.Buttons[QStringLiteral("Закрыть")]->SetEnabled(false);
    EXPECT_EQ(f.Marked(), QStringLiteral("Печатать"));
    ServerKey(f.Keyboard(), Qt::Key_Tab);
    EXPECT_TRUE(f.EditHasKeyboard());
    EXPECT_EQ(f.Marked(), QString());
}

TEST(ToolBarKeysOnX, F10AndAltAloneTakeTheKeyboardToTheBarAndBack)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    TToolBarForm f;
    // not a tab stop: only F10 and Alt reach it
    f.Bar->SetTabStop(false);
    ASSERT_TRUE(f.EditHasKeyboard());
    struct Way { const char* Name; std::function<void()> In, Out; };
    const Way ways[] = {
        {"F10, Esc", [&] { ServerKey(f.Keyboard(), Qt::Key_F10); }, [&] { ServerKey(f.Keyboard(), Qt::Key_Escape); }},
        {"F10, F10", [&] { ServerKey(f.Keyboard(), Qt::Key_F10); }, [&] { ServerKey(f.Keyboard(), Qt::Key_F10); }},
        {"Alt, Alt", [&] { f.AltAlone(); }, [&] { f.AltAlone(); }},
        {"Alt, Esc", [&] { f.AltAlone(); }, [&] { ServerKey(f.Keyboard(), Qt::Key_Escape); }},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.Name);
        w.In();
        ASSERT_TRUE(f.BarHasKeyboard());
        EXPECT_EQ(f.Marked(), QStringLiteral("Печатать"));
        ServerKey(f.Keyboard(), Qt::Key_Right);
        EXPECT_EQ(f.Marked(), QStringLiteral("Масштаб"));
        w.Out();
        EXPECT_TRUE(f.EditHasKeyboard());
    }
    // what is typed then reaches the edit, and nothing on the way was pressed
    ServerType(f.Keyboard(), QStringLiteral("да"));
    EXPECT_EQ(f.Edit->Text(), QStringLiteral("да"));
    EXPECT_TRUE(f.Pressed.isEmpty());

    // a button pressed from there leaves the keyboard in the bar
    ServerKey(f.Keyboard(), Qt::Key_F10);
    ServerKey(f.Keyboard(), Qt::Key_Return);
    EXPECT_EQ(f.Pressed, QStringList{"Печатать"});
    EXPECT_TRUE(f.BarHasKeyboard());
    ServerKey(f.Keyboard(), Qt::Key_Escape);
    EXPECT_TRUE(f.EditHasKeyboard());
}
