// Every window of the program, once closed, gives the keyboard back to the control that had it:
// Down moves the result grid's row at once, and a list's grid has its keys back after a record
// form. The windows are the real ones, opened as the user opens them, with clicks and keys that
// enter at the window system's door (a click on a button or on the menu bar, which take no
// keyboard, goes through the toolkit's focus rules as the user's does), and closed with Esc or
// by the window manager, as its close button and Alt+F4 close them.
#include "support/KeyboardPlace.h"
#include "support/MenuWaiting.h"
#include "support/ProgramUnderWindowManager.h"
#include "support/ServerInput.h"

#include "app/ui/uFilterSettings.h"
#include "app/ui/uSearch.h"
#include "app/ui/uZeroExcludeSettings.h"
#include "components/output/PrViewEh.h"
#include "components/output/PrvFrmEh.h"
#include "platform/vcl/ComCtrls.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace journey;
using namespace testsupport;

namespace {

class KeysBackJourney : public ReconciledWithRealWindows {
protected:
    // A click on the middle of a control, at the window system's door.
    static void ServerClick(TControl* c)
    {
        const TRect r = c->BoundsRect();
        const QPoint at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        testsupport::ServerClick(c->Parent()->Widget(), at);
    }
    // The main menu's title pressed, the pointer drawn down to its item and let go there; a
    // dialog the item opens runs its loop inside this call.
    void ClickMenu(int Title, int Item)
    {
        QMenuBar* bar = w->MenuBar();
        QAction* title = bar->actions().at(Title);
        // (a job gives the titles back as it ends)
        ASSERT_TRUE(WaitFor([&] { return title->isEnabled(); }));
        QTest::mousePress(ServerWindowOf(bar), Qt::LeftButton, Qt::NoModifier,
                          bar->mapTo(bar->window(), bar->actionGeometry(title).center()));
        QMenu* m = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
        const QPoint item = MenuItemGeometry(m, m->actions().at(Item)).center();
        QTest::mouseMove(ServerWindowOf(m), item);
        const int shown = FShown;
        QTest::mouseRelease(ServerWindowOf(m), Qt::LeftButton, Qt::NoModifier, item);
        // the item is clicked once its menu has closed
        EXPECT_TRUE(WaitFor([&] { return FShown > shown; })) << "the item opened nothing";
    }
    // The same by keys: F10, Right to the title, Down into its menu, Down to the item, Return.
    void KeyMenu(int Title, int Item)
    {
        ASSERT_TRUE(WaitFor([&] { return w->MenuBar()->actions().at(Title)->isEnabled(); }));
        ServerKey(w->Widget(), Qt::Key_F10);
        for (int i = 0; i < Title; ++i)
            ServerKey(w->Widget(), Qt::Key_Right);
        ServerKey(w->Widget(), Qt::Key_Down);
        QWidget* m = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (m = QApplication::activePopupWidget()) != nullptr; }));
        for (int i = 0; i < Item; ++i)
            ServerKey(m, Qt::Key_Down);
        const int shown = FShown;
        ServerKey(m, Qt::Key_Return);
        EXPECT_TRUE(WaitFor([&] { return FShown > shown; })) << "the item opened nothing";
    }
    // The modal window Open shows is closed by Close once it is up and active; then the grid
    // that had the keyboard has it again and the keys reach it.
    void KeyboardComesBack(const std::function<void()>& Open, const std::function<void(QWidget*)>& Close,
                           TCustomGridEh* Grid)
    {
        ASSERT_TRUE(HasKeyboard(Grid)) << "before";
        WhileModal(
            Open,
            [&](QWidget* d) {
                ++FShown;
                EXPECT_TRUE(WaitFor([&] { return d->isActiveWindow(); }));
            },
            [&](QWidget* d) {
                TCustomForm* form = Screen->ActiveForm();
                if (form && form->Widget() != d)
                    form = nullptr;
                QPointer<QWidget> shown(d);
                Close(d);
                // (a form's loop hides it only once this returns: its answer tells it closes)
                const auto closing = [&] { return !shown || (form ? form->ModalResult() != mrNone : !shown->isVisible()); };
                if (WaitFor(closing))
                    return;
                ADD_FAILURE() << "the window stayed open";
                if (form)
                    form->SetModalResult(mrCancel);
                else
                    shown->close();
            });
        EXPECT_TRUE(HasKeyboard(Grid));
        EXPECT_TRUE(DownMovesTheRow(Grid));
    }

    // Act on the next modal window of the class once it is up and active (one never active is
    // closed, the failure told).
    template <typename T> static void WhenShown(const std::function<void(QWidget*)>& Act)
    {
        auto* poll = new QTimer;
        auto since = std::make_shared<QElapsedTimer>();
        since->start();
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [poll, since, Act] {
            auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
            const bool up = d && d->isActiveWindow();
            if (!up && since->elapsed() < kPatienceMs)
                return;
            poll->stop();
            poll->deleteLater();
            if (up) {
                Act(d);
            } else if (d) {
                ADD_FAILURE() << "the window never took the activation";
                d->close();
            }
        });
        poll->start();
    }

    static void Escape(QWidget* d) { ServerKey(d, Qt::Key_Escape); }
    static void Enter(QWidget* d) { ServerKey(d, Qt::Key_Return); }

    int FShown = 0;   // modal windows seen so far
};

TEST_F(KeysBackJourney, TheResultGridHasItBackAfterEveryWindowOfTheMainWindow)
{
    struct Case {
        const char* Name;
        std::function<void()> Open;
        std::function<void(QWidget*)> Close;
    };
    const Case cases[] = {
        // the workbook already loaded: the question, answered No with Esc
        {"question box", [&] { ServerClick(w->LoadExcelFileBtn); }, Escape},
        {"open dialog", [&] { ServerClick(w->LoadExcelFileBtn); },
         [&](QWidget* box) {
             // Yes, then the open dialog (it shows once the box has gone), left with Esc
             WhenShown<QFileDialog>(Escape);
             Enter(box);
         }},
        {"export's save dialog", [&] { ServerKey(w->Widget(), Qt::Key_E, Qt::ControlModifier); }, Escape},
        {"enterprise search left with Esc", [&] { ServerClick(w->SearchBtn); }, Escape},
        {"enterprise search after a pick", [&] { ServerClick(w->SearchBtn); },
         [&](QWidget* d) {
             ServerType(d, QStringLiteral("хлеб"));
             Enter(d);
             EXPECT_TRUE(w->PredprDBLCBEh->Text().contains(QStringLiteral("Хлеб"))) << "nothing picked";
             Escape(d);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(KeyboardComesBack(c.Open, c.Close, Grid()));
    }

    SCOPED_TRACE("print preview");
    ServerKey(w->Widget(), Qt::Key_P, Qt::ControlModifier);
    TPreviewFormEh* preview = PreviewForm();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(WaitFor([&] { return preview->Widget()->isActiveWindow() && !PrinterPreview()->Printing(); }));
    Escape(preview->Widget());
    EXPECT_TRUE(HasKeyboard(Grid()));
    EXPECT_TRUE(DownMovesTheRow(Grid()));
}

// The menu «Экспорт» clicked open and left by Esc, then Ctrl+P: the preview, closed by the
// window manager (as Alt+F4 closes it) or with Esc, gives the result grid its keys back.
TEST_F(KeysBackJourney, TheResultGridHasItBackAfterThePreviewOpenedPastAMenuLeftByEsc)
{
    for (const bool byManager : {true, false}) {
        SCOPED_TRACE(byManager ? "closed by the manager" : "closed with Esc");
        QMenuBar* bar = w->MenuBar();
        QAction* title = bar->actions().at(1);
        ASSERT_TRUE(WaitFor([&] { return title->isEnabled(); }));
        QTest::mouseClick(ServerWindowOf(bar), Qt::LeftButton, Qt::NoModifier,
                          bar->mapTo(bar->window(), bar->actionGeometry(title).center()));
        QWidget* menu = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (menu = QApplication::activePopupWidget()) != nullptr; }));
        Escape(menu);
        ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
        ServerKey(w->Widget(), Qt::Key_P, Qt::ControlModifier);
        TPreviewFormEh* preview = PreviewForm();
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(WaitFor([&] { return preview->Widget()->isActiveWindow() && !PrinterPreview()->Printing(); }))
            << "Ctrl+P showed no preview";
        if (byManager)
            CloseByManager(preview->Widget());
        else
            Escape(preview->Widget());
        EXPECT_TRUE(WaitFor([&] { return !preview->Widget()->isVisible(); }));
        EXPECT_TRUE(HasKeyboard(Grid()));
        EXPECT_TRUE(DownMovesTheRow(Grid()));
    }
}

// Each list, opened by the mouse or by the keys, closed with Esc or by the window manager.
TEST_F(KeysBackJourney, TheResultGridHasItBackAfterEachListClosedEitherWay)
{
    struct Case {
        const char* Name;
        int Item;      // of "Настройки"
        bool ByMouse;
        bool ByManager;
    };
    const Case cases[] = {
        {"signers, clicked, Esc", 0, true, false},
        {"signers, keys, closed by the manager", 0, false, true},
        {"zero exclusion, keys, Esc", 1, false, false},
        {"zero exclusion, clicked, closed by the manager", 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(KeyboardComesBack(
            [&] {
                if (c.ByMouse)
                    ClickMenu(2, c.Item);
                else
                    KeyMenu(2, c.Item);
            },
            [&](QWidget* d) {
                if (c.ByManager)
                    CloseByManager(d);
                else
                    Escape(d);
            },
            Grid()));
    }
}

// A record form clicked open from a list's tool bar and closed gives the list's grid its keys
// back; the list, closed in turn, gives them to the result grid.
TEST_F(KeysBackJourney, AListsGridHasItBackAfterItsRecordForm)
{
    dm->InsertZeroExclude(int16_t(1), QStringLiteral("1234567890123456789012345"));
    dm->InsertZeroExclude(int16_t(2), QStringLiteral("2234567890123456789012345"));
    dm->InsertDararedSigner(int16_t(1), QStringLiteral("Первая Анна Петровна"));
    dm->InsertDararedSigner(int16_t(2), QStringLiteral("Вторая Вера Ивановна"));
    struct Case {
        const char* Name;
        int Item;   // of "Настройки"
        std::function<TCustomGridEh*()> ListGrid;
        std::function<TControl*()> Button;
        bool ByManager;
    };
    auto signers = [] { return dynamic_cast<TfrmFilterSettings*>(Screen->ActiveForm()); };
    auto zeros = [] { return dynamic_cast<TfrmZeroExcludeSettings*>(Screen->ActiveForm()); };
    const Case cases[] = {
        {"signers' add form, Esc", 0, [&] { return signers()->FilterSettingsDBGridEh; },
         [&]() -> TControl* { return signers()->AddToolBtn; }, false},
        {"signers' edit form, closed by the manager", 0, [&] { return signers()->FilterSettingsDBGridEh; },
         [&]() -> TControl* { return signers()->EditToolBtn; }, true},
        {"zero exclusion's add form, closed by the manager", 1,
         [&] { return zeros()->ZeroExcludeDBGridEh; }, [&]() -> TControl* { return zeros()->AddToolBtn; }, true},
        {"zero exclusion's edit form, Esc", 1, [&] { return zeros()->ZeroExcludeDBGridEh; },
         [&]() -> TControl* { return zeros()->EditToolBtn; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(KeyboardComesBack(
            [&] { KeyMenu(2, c.Item); },
            [&](QWidget* list) {
                TCustomGridEh* grid = c.ListGrid();
                ASSERT_NE(grid, nullptr);
                KeyboardComesBack([&] { ServerClick(c.Button()); },
                                  [&](QWidget* form) {
                                      if (c.ByManager)
                                          CloseByManager(form);
                                      else
                                          Escape(form);
                                  },
                                  grid);
                Escape(list);
            },
            Grid()));
    }
}

}  // namespace
