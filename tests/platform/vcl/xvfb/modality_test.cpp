// Modal forms on the X server, with input entering as the window system delivers it: while a
// form is modal the other windows of the program take no clicks or keys (the main menu stays
// shut), and a message box shown over a modal form gives the activation back to that form.
#include "support/XvfbEnvironment.h"

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WaitInput.h"
#include "support/ScreenPictures.h"
#include "support/ServerInput.h"
#include "support/ServerKeyboard.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include <optional>
#include <xcb/xcb.h>

using namespace testsupport;

namespace {

// A main window with a menu whose "Списки" item opens a list; the list opens a record form.
struct TModalForms {
    std::unique_ptr<TForm> Main = CreateUnique<TForm>(nullptr);
    TMainMenu* Menu = nullptr;
    TMenuItem* Lists = nullptr;
    TMenuItem* Open = nullptr;
    TForm* List = nullptr;
    TForm* Record = nullptr;
    TEdit* RecordEdit = nullptr;
    int Opens = 0;
    TCustomForm* PreviousMain = nullptr;

    TModalForms()
    {
        PreviousMain = Application->MainForm();
        Application->SetMainForm(Main.get());
        Main->SetBounds(40, 40, 500, 300);
        Main->SetCaption(QStringLiteral("Главное окно"));
        Menu = Create<TMainMenu>(Main.get());
        Lists = Create<TMenuItem>(Menu);
        Lists->Caption = QStringLiteral("Списки");
        Menu->Items()->Add(Lists);
        Open = Create<TMenuItem>(Menu);
        Open->Caption = QStringLiteral("Настройка");
        Open->OnClick = TNotifyEvent([this](TObject*) { ++Opens; });
        Lists->Add(Open);
        Main->SetMenu(Menu);
        List = Create<TForm>(Main.get());
        List->SetBounds(120, 100, 300, 160);
        List->SetCaption(QStringLiteral("Список"));
        Record = Create<TForm>(List);
        Record->SetBorderStyle(bsDialog);
        Record->SetBounds(160, 140, 240, 100);
        Record->SetCaption(QStringLiteral("Запись"));
        RecordEdit = Create<TEdit>(Record);
        RecordEdit->SetParent(Record);
        RecordEdit->SetBounds(10, 10, 150, 21);
        Main->Show();
        WaitFor([&] {
            Main->Widget()->activateWindow();
            return Main->Widget()->isActiveWindow();
        });
    }
    ~TModalForms() { Application->SetMainForm(PreviousMain); }

    // A click on the "Списки" title of the main window's bar, as the user's mouse gives it.
    void ClickMainMenu()
    {
        QMenuBar* bar = Main->MenuBar();
        ASSERT_NE(bar, nullptr);
        ServerClick(bar, bar->actionGeometry(bar->actions().at(0)).center());
        WaitEvents(150);
    }
    // Whether the menu opened: waited for, since a loaded server may take a while to show it.
    bool MenuOpens()
    {
        if (!WaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 30000))
            return false;
        QApplication::activePopupWidget()->close();
        return true;
    }
    bool MenuShut()
    {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return false;
        }
        return true;
    }
};

// Runs the body while the form is up in its modal loop, then closes it with the result.
void WhileModal(TForm* Form, const std::function<void()>& Body)
{
    auto previous = SetDialogHook([&](TDialogCall& call) -> std::optional<int> {
        if (call.Kind != TDialogKind::ModalForm || call.Form != Form)
            return std::nullopt;
        Body();
        return int(mrOk);
    });
    Form->ShowModal();
    SetDialogHook(previous);
}

// Counts the mouse presses that reach a widget or any of its children.
struct PressCounter : QObject {
    QWidget* Target;
    int& Presses;
    PressCounter(QWidget* W, int& Count) : Target(W), Presses(Count) { QApplication::instance()->installEventFilter(this); }
    ~PressCounter() override { QApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress)
            if (auto* w = qobject_cast<QWidget*>(o); w && (w == Target || Target->isAncestorOf(w)))
                ++Presses;
        return false;
    }
};

// Answers the next real message box with Enter once it is up.
void EnterOnNextBox()
{
    auto tries = std::make_shared<int>(0);
    auto step = std::make_shared<std::function<void()>>();
    *step = [tries, step] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            ServerKey(box, Qt::Key_Return);
            return;
        }
        if (++*tries < 300)
            QTimer::singleShot(10, *step);
    };
    QTimer::singleShot(10, *step);
}

// Holds back the window system's word that a window took the input focus, as a loaded machine
// delivers it late: the window is answered and closed before the program learns it had the focus.
struct LateFocusNews : QAbstractNativeEventFilter {
    std::function<QWidget*()> Window;
    std::function<void()> Answer;
    bool Held = false;
    LateFocusNews(std::function<QWidget*()> W, std::function<void()> A) : Window(std::move(W)), Answer(std::move(A))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~LateFocusNews() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override
    {
        if (Held || Type != "xcb_generic_event_t")
            return false;
        const auto* e = static_cast<const xcb_focus_in_event_t*>(Message);
        QWidget* w = Window();
        if ((e->response_type & 0x7f) != XCB_FOCUS_IN || !w || !w->isVisible() || e->event != w->effectiveWinId())
            return false;
        Held = true;
        QTimer::singleShot(0, [this] { Answer(); });
        return true;
    }
};

}  // namespace

TEST(ModalityOnX, OtherWindowsTakeNoInputAndABoxGivesTheActivationBack)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    TModalForms f;
    ASSERT_TRUE(f.Main->Widget()->isActiveWindow());
    // the main menu opens while nothing is modal
    f.ClickMainMenu();
    EXPECT_TRUE(f.MenuOpens());

    WhileModal(f.List, [&] {
        EXPECT_TRUE(WaitFor([&] { return f.List->Widget()->isActiveWindow(); }, 30000));
        f.ClickMainMenu();
        EXPECT_TRUE(f.MenuShut()) << "the main menu opened under a modal list";
        WhileModal(f.Record, [&] {
            EXPECT_TRUE(WaitFor([&] { return f.Record->Widget()->isActiveWindow(); }, 30000));
            f.RecordEdit->SetFocus();
            ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == f.RecordEdit->Widget(); }, 30000));
            EnterOnNextBox();
            Application->MessageBox(QStringLiteral("Номер ЭСЧФ введён неправильно"), QStringLiteral("Внимание"),
                                    MB_OK | MB_ICONWARNING);
            EXPECT_TRUE(WaitFor([&] { return f.Record->Widget()->isActiveWindow(); }, 30000))
                << "the box gave the activation to "
                << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "nothing");
            EXPECT_EQ(QApplication::focusWidget(), f.RecordEdit->Widget());
            // and a box of the other kind, over the same form
            EnterOnNextBox();
            MessageDlg(QStringLiteral("Ошибка"), mtError, {mbOK});
            EXPECT_TRUE(WaitFor([&] { return f.Record->Widget()->isActiveWindow(); }, 30000));
            f.ClickMainMenu();
            EXPECT_TRUE(f.MenuShut()) << "the main menu opened after the box";
            // What the list takes is counted where it arrives; the activation may wander for a
            // moment while the server settles after the boxes, so it is waited for.
            int listPresses = 0;
            PressCounter counter(f.List->Widget(), listPresses);
            ServerClick(f.List->Widget(), QPoint(150, 140));
            EXPECT_EQ(listPresses, 0) << "the list under the record form took a click";
            EXPECT_TRUE(WaitFor([&] { return f.Record->Widget()->isActiveWindow(); }, 30000))
                << "the click gave the activation to "
                << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "nothing");
        });
        EXPECT_TRUE(WaitFor([&] { return f.List->Widget()->isActiveWindow(); }, 30000));
        f.ClickMainMenu();
        EXPECT_TRUE(f.MenuShut());
    });
    EXPECT_EQ(f.Opens, 0);
    // once the list is closed the main window takes input again
    EXPECT_TRUE(WaitFor([&] { return f.Main->Widget()->isActiveWindow(); }, 30000));
    f.ClickMainMenu();
    EXPECT_TRUE(f.MenuOpens());
}

// A box or a modal form closed before the program heard that it had the focus: the window under
// it still looks active to the program, yet the window system's focus went with the closed one.
// The keyboard must come back to the window under it all the same.
TEST(ModalityOnX, AWindowClosedBeforeItsFocusIsHeardOfGivesTheKeyboardBack)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    TServerKeyboard keyboard;
    ASSERT_TRUE(keyboard.Available());
    for (const bool box : {true, false}) {
        SCOPED_TRACE(box ? "a message box" : "a modal form");
        TModalForms f;
        ASSERT_TRUE(WaitFor([&] { return keyboard.FocusWindow() == f.Main->Widget()->effectiveWinId(); }, 30000));
        std::optional<LateFocusNews> late;
        if (box) {
            late.emplace([] { return QApplication::activeModalWidget(); },
                         [] {
                             if (QWidget* b = QApplication::activeModalWidget())
                                 ServerKey(b, Qt::Key_Return);
                         });
            Application->MessageBox(QStringLiteral("Период не выбран"), QStringLiteral("Внимание"), MB_OK);
        } else {
            late.emplace([&] { return f.List->Widget(); }, [&] { f.List->SetModalResult(mrOk); });
            f.List->ShowModal();
        }
        ASSERT_TRUE(late->Held);
        EXPECT_TRUE(WaitFor([&] { return keyboard.FocusWindow() == f.Main->Widget()->effectiveWinId(); }, 30000))
            << "the window system's focus is on window " << keyboard.FocusWindow();
        EXPECT_TRUE(WaitFor([&] { return f.Main->Widget()->isActiveWindow(); }, 30000));
    }
}

// The question beside a window that waits for a write takes the keyboard while it is up; once
// answered "Ждать", or taken away when the write is done, the keyboard is the window's again.
TEST(ModalityOnX, TheQuestionBesideAWaitingWindowGivesTheKeyboardBack)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    TServerKeyboard keyboard;
    ASSERT_TRUE(keyboard.Available());
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered" : "taken away");
        TModalForms f;
        QWidget* main = f.Main->Widget();
        TGiveUpQuestion question;
        question.Ask(main, QStringLiteral("Сверка ещё сохраняется."), [] {});
        QWidget* box = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            box = QApplication::activeWindow();
            return box && box != main && keyboard.FocusWindow() == box->effectiveWinId();
        }, 30000));
        if (answered)
            ServerKey(box, Qt::Key_Return);
        else
            question.Dismiss();
        EXPECT_TRUE(WaitFor([&] { return !question.Shown(); }, 30000));
        EXPECT_TRUE(WaitFor([&] { return keyboard.FocusWindow() == main->effectiveWinId(); }, 30000))
            << "the window system's focus is on window " << keyboard.FocusWindow();
        EXPECT_TRUE(WaitFor([&] { return main->isActiveWindow(); }, 30000));
    }
}
