// The keyboard as an accountant uses it, keys entering as the window system delivers them: F10
// and Alt alone take it to the menu bar, selecting its first title without dropping it; the
// titles and items carry hot keys (Alt and the letter drops a title at once); a focused button is pressed by Space and Enter and shows a focus mark;
// Enter presses the default button and Esc the cancel one; Ctrl+Tab leaves a control that keeps
// Tab; Ctrl+C copies what a box says, the question beside a waiting window too.
#include "support/XvfbEnvironment.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "support/MenuWaiting.h"
#include "support/ScreenPictures.h"
#include "support/ServerInput.h"
#include "support/ServerKeyboard.h"

#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/WaitInput.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

using namespace testsupport;

namespace {

struct TKeyboardForm {
    std::unique_ptr<TForm> Form = CreateUnique<TForm>(nullptr);
    TMainMenu* Menu = nullptr;
    TEdit* Edit = nullptr;
    TButton* Ok = nullptr;
    TButton* Cancel = nullptr;
    TButton* Other = nullptr;
    int OkClicks = 0, CancelClicks = 0, OtherClicks = 0;

    TKeyboardForm()
    {
        Form->SetBounds(60, 60, 420, 200);
        Menu = Create<TMainMenu>(Form.get());
        const std::pair<const char*, std::vector<const char*>> titles[] = {
            {"Сверка", {"Сохранить сверку", "Загрузить сверку"}},
            {"Экспорт", {"Excel", "CSV", "Печать"}},
            {"Настройки", {"Настройка фильтров", "Настройка обнуления ЭЧСФ"}},
        };
        for (const auto& [title, items] : titles) {
            auto* t = Create<TMenuItem>(Menu);
            t->Caption = QString::fromUtf8(title);
            Menu->Items()->Add(t);
            for (const char* i : items) {
                auto* item = Create<TMenuItem>(Menu);
                item->Caption = QString::fromUtf8(i);
                t->Add(item);
            }
        }
        Form->SetMenu(Menu);
        Edit = Add<TEdit>(10, 10, 150, 21);
        Ok = AddButton("OK", 10, 60, &OkClicks);
        Ok->Default = true;
        Cancel = AddButton("Отмена", 100, 60, &CancelClicks);
        Cancel->Cancel = true;
        Other = AddButton("Заполнить", 190, 60, &OtherClicks);
        Form->Show();
        WaitFor([&] {
            Form->Widget()->activateWindow();
            Edit->SetFocus();
            return QApplication::focusWidget() == Edit->Widget();
        });
    }
    template <typename T> T* Add(int l, int t, int w, int h)
    {
        T* c = Create<T>(Form.get());
        c->SetParent(Form.get());
        c->SetBounds(l, t, w, h);
        return c;
    }
    TButton* AddButton(const char* Caption, int Left, int Top, int* Clicks)
    {
        auto* b = Add<TButton>(Left, Top, 80, 25);
        b->SetCaption(QString::fromUtf8(Caption));
        b->OnClick = TNotifyEvent([Clicks](TObject*) { ++*Clicks; });
        return b;
    }
    QWidget* Keyboard() const { return QApplication::focusWidget() ? QApplication::focusWidget() : Form->Widget(); }

    // The menu opened from the bar (its title's text), closed again; "" when none opened.
    QString OpenedTitle()
    {
        WaitEvents(100);
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup)
            return QString();
        QString title;
        for (QAction* a : Form->MenuBar()->actions())
            if (a->menu() == popup)
                title = a->text();
        while (QApplication::activePopupWidget()) {
            QApplication::activePopupWidget()->close();
            WaitEvents(30);
        }
        return title;
    }
};

QStringList Texts(const QList<QAction*>& actions)
{
    QStringList out;
    for (QAction* a : actions)
        out << a->text();
    return out;
}

}  // namespace

TEST(KeyboardOnX, F10SelectsTheFirstTitleWithoutDroppingItAndTheKeysMoveFromThere)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    TKeyboardForm f;
    ASSERT_EQ(QApplication::focusWidget(), f.Edit->Widget());
    QMenuBar* bar = f.Form->MenuBar();
    EXPECT_EQ(Texts(bar->actions()), (QStringList{"&Сверка", "&Экспорт", "&Настройки"}));
    EXPECT_EQ(SelectedTitles(bar), QStringList());

    ServerKey(f.Keyboard(), Qt::Key_F10);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "F10 dropped a menu";
    EXPECT_EQ(SelectedTitles(bar), QStringList{"&Сверка"});
    // Left and Right go round the titles
    ServerKey(f.Keyboard(), Qt::Key_Left);
    EXPECT_EQ(SelectedTitles(bar), QStringList{"&Настройки"});
    ServerKey(f.Keyboard(), Qt::Key_Right);
    ServerKey(f.Keyboard(), Qt::Key_Right);
    EXPECT_EQ(SelectedTitles(bar), QStringList{"&Экспорт"});

    // Down drops the selected title on its first item; items of a level take different letters
    ServerKey(f.Keyboard(), Qt::Key_Down);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr) << "Down dropped nothing";
    EXPECT_EQ(popup->menuAction()->text(), QStringLiteral("&Экспорт"));
    EXPECT_EQ(Texts(popup->actions()), (QStringList{"&Excel", "&CSV", "&Печать"}));
    ASSERT_NE(popup->activeAction(), nullptr);
    EXPECT_EQ(popup->activeAction()->text(), QStringLiteral("&Excel"));

    // Esc goes back to the title, the second one out of the mode
    ServerKey(popup, Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(SelectedTitles(bar), QStringList{"&Экспорт"});
    ServerKey(f.Keyboard(), Qt::Key_Escape);
    EXPECT_EQ(SelectedTitles(bar), QStringList());
    EXPECT_EQ(f.CancelClicks, 0) << "an Esc of the menu reached the form";

    // a letter drops the title with that hot key
    ServerKey(f.Keyboard(), Qt::Key_F10);
    ServerType(f.Keyboard(), QStringLiteral("н"));
    EXPECT_EQ(f.OpenedTitle(), QStringLiteral("&Настройки"));
    // a click elsewhere ends the mode
    ServerKey(f.Keyboard(), Qt::Key_F10);
    ASSERT_EQ(SelectedTitles(bar), QStringList{"&Сверка"});
    ServerClick(f.Edit->Widget(), QPoint(5, 5));
    EXPECT_EQ(SelectedTitles(bar), QStringList());

    // the keyboard is the edit's again, and nothing typed on the way reached it
    EXPECT_EQ(QApplication::focusWidget(), f.Edit->Widget());
    EXPECT_EQ(f.Edit->Text(), QString());
    ServerType(f.Keyboard(), QStringLiteral("ок"));
    EXPECT_EQ(f.Edit->Text(), QStringLiteral("ок"));
}

TEST(KeyboardOnX, AltAloneTogglesTheModeAndAltWithALetterDropsItsTitleAtOnce)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    TKeyboardForm f;
    ASSERT_EQ(QApplication::focusWidget(), f.Edit->Widget());
    QMenuBar* bar = f.Form->MenuBar();
    int saved = 0;
    f.Menu->Items()->Items(0)->Items(0)->OnClick = TNotifyEvent([&](TObject*) { ++saved; });
    auto altAlone = [&] {
        ASSERT_TRUE(WaitFor([&] { return f.Form->Widget()->isActiveWindow(); }));
        QTest::keyPress(ServerWindowOf(f.Keyboard()), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(ServerWindowOf(f.Keyboard()), Qt::Key_Alt);
        WaitEvents(50);
    };

    altAlone();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Alt dropped a menu";
    EXPECT_EQ(SelectedTitles(bar), QStringList{"&Сверка"});
    altAlone();
    EXPECT_EQ(SelectedTitles(bar), QStringList());
    EXPECT_EQ(QApplication::focusWidget(), f.Edit->Widget());

    // Alt and a title's letter drops that title; Esc leaves it selected
    QTest::sendKeyEvent(QTest::Click, ServerWindowOf(f.Keyboard()), Qt::Key(QChar(u'Э').unicode()), QStringLiteral("э"),
                        Qt::AltModifier);
    WaitEvents(50);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr) << "Alt and a letter dropped nothing";
    EXPECT_EQ(popup->menuAction()->text(), QStringLiteral("&Экспорт"));
    ServerKey(popup, Qt::Key_Escape);
    EXPECT_EQ(SelectedTitles(bar), QStringList{"&Экспорт"});
    altAlone();
    EXPECT_EQ(SelectedTitles(bar), QStringList());

    // Enter drops the title and chooses its first item, which ends the mode
    altAlone();
    ServerKey(f.Keyboard(), Qt::Key_Return);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    ServerKey(QApplication::activePopupWidget(), Qt::Key_Return);
    EXPECT_TRUE(WaitFor([&] { return saved == 1; }));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(SelectedTitles(bar), QStringList());
    EXPECT_EQ(f.OkClicks, 0) << "an Enter of the menu reached the form";
    ServerType(f.Keyboard(), QStringLiteral("да"));
    EXPECT_EQ(f.Edit->Text(), QStringLiteral("да"));
}

TEST(KeyboardOnX, AFocusedButtonIsPressedBySpaceAndEnterAndShowsItsFocus)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    TKeyboardForm f;
    const QImage before = f.Other->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    f.Other->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == f.Other->Widget(); }));
    const QImage focused = SettledShot(f.Other);
    // the dotted mark runs inside the frame, three pixels in
    int marked = 0;
    for (int x = 4; x < focused.width() - 4; ++x)
        marked += focused.pixel(x, 3) != before.pixel(x, 3);
    EXPECT_GT(marked, (focused.width() - 8) / 3) << "no focus mark on the focused button";

    ServerKey(f.Keyboard(), Qt::Key_Space);
    EXPECT_EQ(f.OtherClicks, 1);
    ServerKey(f.Keyboard(), Qt::Key_Return);
    EXPECT_EQ(f.OtherClicks, 2);
    EXPECT_EQ(f.OkClicks, 0) << "Enter pressed the default button instead of the focused one";

    // from the edit, Enter presses the default button and Esc the cancel one
    f.Edit->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == f.Edit->Widget(); }));
    ServerKey(f.Keyboard(), Qt::Key_Return);
    EXPECT_EQ(f.OkClicks, 1);
    ServerKey(f.Keyboard(), Qt::Key_Escape);
    EXPECT_EQ(f.CancelClicks, 1);
    EXPECT_EQ(f.OtherClicks, 2);
}

// A title's menu clicked open and left by Esc goes back to its title in menu-bar mode, as one
// dropped from the keyboard: the keyboard stays with the control that had it (the bar never
// takes it, so its window cannot hand it to the bar when activated again), and a shortcut
// pressed in the mode ends it and does its work.
TEST(KeyboardOnX, AMenuClickedOpenAndLeftByEscKeepsTheKeyboardWhereItWas)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    TKeyboardForm f;
    ASSERT_EQ(QApplication::focusWidget(), f.Edit->Widget());
    QMenuBar* bar = f.Form->MenuBar();
    TMenuItem* print = f.Menu->Items()->Items(1)->Items(2);
    print->ShortCut = scCtrl | 'P';
    int printed = 0;
    print->OnClick = TNotifyEvent([&](TObject*) { ++printed; });
    auto clickOpen = [&] {
        const QPoint at = bar->mapTo(bar->window(), bar->actionGeometry(bar->actions().at(1)).center());
        QTest::mouseClick(ServerWindowOf(bar), Qt::LeftButton, Qt::NoModifier, at);
        QMenu* m = nullptr;
        EXPECT_TRUE(WaitFor([&] { return (m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
        return m;
    };

    QMenu* menu = clickOpen();
    ASSERT_NE(menu, nullptr);
    ServerKey(menu, Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_EQ(SelectedTitles(bar), QStringList{"&Экспорт"});
    EXPECT_EQ(QApplication::focusWidget(), f.Edit->Widget()) << "the bar took the keyboard";
    ServerKey(f.Keyboard(), Qt::Key_Escape);
    EXPECT_EQ(SelectedTitles(bar), QStringList());
    EXPECT_EQ(f.CancelClicks, 0) << "an Esc of the menu reached the form";

    menu = clickOpen();
    ASSERT_NE(menu, nullptr);
    ServerKey(menu, Qt::Key_Escape);
    ServerKey(f.Keyboard(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(WaitFor([&] { return printed == 1; }, 5000)) << "the shortcut did nothing";
    EXPECT_EQ(SelectedTitles(bar), QStringList());
    EXPECT_EQ(QApplication::focusWidget(), f.Edit->Widget());
    ServerType(f.Keyboard(), QStringLiteral("ок"));
    EXPECT_EQ(f.Edit->Text(), QStringLiteral("ок"));
}

// Ctrl+Tab and Ctrl+Shift+Tab take the keyboard out of a control that keeps Tab for itself to
// the next or previous control of the form; Tab stays the control's own. Keys through the X server.
TEST(KeyboardOnX, CtrlTabLeavesAControlThatKeepsTabForItself)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    TServerKeyboard keyboard;
    ASSERT_TRUE(keyboard.Available()) << "the X server has no test extension";
    const xcb_keycode_t tab = keyboard.KeyCodeOf(0xff09), ctrl = keyboard.KeyCodeOf(0xffe3),
                        shift = keyboard.KeyCodeOf(0xffe1);
    TKeyboardForm f;
    // last in the tab order: after it comes the edit, before it the last button
    auto* memo = f.Add<TMemo>(10, 100, 200, 60);
    memo->SetWantTabs(true);
    ASSERT_TRUE(WaitFor([&] { return keyboard.FocusWindow() == f.Form->Widget()->effectiveWinId(); }));
    const auto focused = [](TWinControl* c) { return WaitFor([c] { return QApplication::focusWidget() == c->Widget(); }); };
    memo->SetFocus();
    ASSERT_TRUE(focused(memo));
    keyboard.Click(tab);
    EXPECT_TRUE(WaitFor([&] { return memo->Text() == QStringLiteral("\t"); })) << "Tab typed no tab into the memo";
    EXPECT_EQ(QApplication::focusWidget(), memo->Widget());
    keyboard.Click(tab, {ctrl});
    EXPECT_TRUE(focused(f.Edit)) << "Ctrl+Tab left the keyboard in the memo";
    memo->SetFocus();
    ASSERT_TRUE(focused(memo));
    keyboard.Click(tab, {ctrl, shift});
    EXPECT_TRUE(focused(f.Other)) << "Ctrl+Shift+Tab left the keyboard in the memo";
    EXPECT_EQ(memo->Text(), QStringLiteral("\t"));
}

// Ctrl+C on a box copies its caption, its text and its buttons as a block of plain text, as the
// desktop's boxes do, whichever call showed the box; the box stays until answered. Keys through
// the X server.
TEST(KeyboardOnX, CtrlCOnABoxCopiesWhatItSays)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    TServerKeyboard keyboard;
    ASSERT_TRUE(keyboard.Available()) << "the X server has no test extension";
    const xcb_keycode_t c = keyboard.KeyCodeOf('c'), ctrl = keyboard.KeyCodeOf(0xffe3), esc = keyboard.KeyCodeOf(0xff1b);
    TKeyboardForm f;
    f.Form->SetCaption(QStringLiteral("Сверка"));
    const QString title = Application->Title;
    Application->Title = QStringLiteral("Сверка");
    const QString rule = QStringLiteral("---------------------------\n");
    const auto block = [&](const QString& Caption, const QString& Text, const QString& Buttons) {
        return rule + Caption + u'\n' + rule + Text + u'\n' + rule + Buttons + u'\n' + rule;
    };
    const std::pair<std::function<void()>, QString> boxes[] = {
        {[] { MessageDlg(QStringLiteral("Сохранить изменения?"), mtConfirmation, {mbYes, mbNo, mbCancel}); },
         block(QStringLiteral("Сверка"), QStringLiteral("Сохранить изменения?"), QStringLiteral("Да   Нет   Отмена"))},
        {[] {
             Application->MessageBox(QStringLiteral("Файл не найден.\nПроверьте имя."), QStringLiteral("Загрузка"),
                                     MB_OKCANCEL | MB_ICONWARNING);
         },
         block(QStringLiteral("Загрузка"), QStringLiteral("Файл не найден.\nПроверьте имя."), QStringLiteral("OK   Отмена"))},
        {[] { ShowMessage(QStringLiteral("Выгрузка в Excel завершена.")); },
         block(QStringLiteral("Сверка"), QStringLiteral("Выгрузка в Excel завершена."), QStringLiteral("OK"))},
        // the question beside a window whose write waits, which holds nothing else up
        {[&] {
             TGiveUpQuestion question;
             question.Ask(f.Form->Widget(), QStringLiteral("Сверка ещё сохраняется."), [] {});
             WaitFor([&] { return !question.Shown(); }, 30000);
         },
         block(QStringLiteral("Сверка"), QStringLiteral("Сверка ещё сохраняется."), QStringLiteral("Не ждать   Ждать"))},
    };
    for (const auto& [show, copied] : boxes) {
        SCOPED_TRACE(copied.toStdString());
        Clipboard()->SetAsText(QStringLiteral("прежний текст"));
        QString got;
        bool stayed = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || keyboard.FocusWindow() != box->effectiveWinId())
                return;
            poll.stop();
            keyboard.Click(c, {ctrl});
            WaitFor([&] { return Clipboard()->AsText() != QStringLiteral("прежний текст"); });
            got = Clipboard()->AsText();
            stayed = QApplication::activeModalWidget() == box;
            keyboard.Click(esc);
        });
        poll.start();
        show();
        EXPECT_EQ(got, copied);
        EXPECT_TRUE(stayed);
    }
    Application->Title = title;
}
