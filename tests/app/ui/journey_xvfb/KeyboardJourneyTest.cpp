// An accountant's session under a window manager, keys and clicks entering as the window
// system delivers them and the list dialogs and their boxes shown for real: a workbook loaded
// and then its copy, a wrong number refused by a list dialog's record
// form while the main menu takes no clicks, and the program closed; F10 and Alt reach the
// main menu from the result grid and give the grid its keys back.
#include "support/KeyboardPlace.h"
#include "support/ProgramUnderWindowManager.h"
#include "support/MenuWaiting.h"
#include "support/ServerInput.h"

#include "platform/vcl/Buttons.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/PopupMenus.h"
#include "platform/vcl/StdCtrls.h"
#include "app/ui/uAddUpdZeroExclude.h"
#include "app/ui/uZeroExcludeSettings.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

using namespace journey;
using namespace testsupport;

namespace {

class KeyboardJourney : public ProgramAsMainWindow {
protected:
    // The right button pressed and let go on the first shown row's first cell, and the context
    // menu asked for there; a menu that opens runs its loop inside this call.
    void RightClickTheFirstRow()
    {
        QWidget* grid = Grid()->Widget();
        const TRect r =
            Grid()->CellRect(Grid()->DataToRawColumn(Grid()->FirstVisibleColumn()->Index()), Grid()->TopDataOffset());
        const QPoint on(r.Left + 20, (r.Top + r.Bottom) / 2);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(on), QPointF(grid->mapToGlobal(on)), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(grid, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(on), QPointF(grid->mapToGlobal(on)), Qt::RightButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid, &release);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, on, grid->mapToGlobal(on));
        QApplication::sendEvent(grid, &menu);
    }
    // A click on the main menu's first title as the mouse gives it: true when a menu opened
    // (it is closed again).
    bool MainMenuOpensOnAClick()
    {
        QMenuBar* bar = w->MenuBar();
        ServerClick(bar, bar->actionGeometry(bar->actions().at(0)).center());
        WaitEvents(150);
        bool opened = false;
        while (QWidget* popup = QApplication::activePopupWidget()) {
            opened = true;
            popup->close();
            WaitEvents(30);
        }
        return opened;
    }

    // The form of the class on top of the modal ones, once it is up and active.
    template <typename T> T* ActiveForm()
    {
        T* found = nullptr;
        WaitFor([&] {
            found = dynamic_cast<T*>(Screen->ActiveForm());
            return found && found->Widget()->isActiveWindow();
        });
        return found;
    }
};

}  // namespace

TEST_F(KeyboardJourney, WorkbooksAListDialogsRefusalAndClosing)
{
    // 29 February typed whole into "ПО" while it holds a day of a common year, and left by Tab
    w->SecondDTP->SetDate(EncodeDate(2023, 3, 31));
    const TRect part = w->SecondDTP->PartRect(0);
    ServerClick(w->SecondDTP->Widget(), QPoint((part.Left + part.Right) / 2, (part.Top + part.Bottom) / 2));
    ASSERT_TRUE(WaitFor([&] { return w->SecondDTP->Focused(); }));
    ServerType(w->SecondDTP->Widget(), QStringLiteral("29022024"));
    ServerKey(w->SecondDTP->Widget(), Qt::Key_Tab);
    EXPECT_EQ(DateToStr(w->SecondDTP->Date()), QStringLiteral("29.02.2024"));
    EXPECT_FALSE(w->SecondDTP->Focused());

    // the workbook, then its copy: the second load asks first and replaces the first one
    const QString book = dir.filePath(QStringLiteral("desk_audit.xlsx"));
    const QString copy = dir.filePath(QStringLiteral("desk_audit (копия).xlsx"));
    ASSERT_TRUE(QFile::copy(book, copy));
    user.ThenFiles({book});
    Click(w->LoadExcelFileBtn);
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(w->MainStatusBar->SimpleText(), QStringLiteral("Обработка завершена"));
    user.Then(IDYES).ThenFiles({copy});
    Click(w->LoadExcelFileBtn);
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(user.Calls.size(), 3u);
    EXPECT_EQ(user.Calls[1].Caption, QStringLiteral("Загрузка файла"));
    EXPECT_EQ(w->XLSOpenDialog->FileName(), copy);
    EXPECT_EQ(w->MainStatusBar->SimpleText(), QStringLiteral("Обработка завершена"));
    EXPECT_TRUE(w->UpdateBtn->Enabled());

    // from here on every dialog is the real one
    const TDialogHook saved = SetDialogHook({});
    bool refusedUnderTheBox = false, boxSeen = false, refusedUnderTheForm = false, refusedUnderTheList = false;
    QString boxText;
    // the list dialog, its record form and the box are driven from inside their loops
    QTimer::singleShot(0, [&] {
        auto* list = ActiveForm<TfrmZeroExcludeSettings>();
        ASSERT_NE(list, nullptr);
        refusedUnderTheList = !MainMenuOpensOnAClick();
        QTimer::singleShot(0, [&] {
            auto* record = ActiveForm<TfrmAddUpdZeroExclude>();
            ASSERT_NE(record, nullptr);
            record->FilialEdit->SetFocus();
            ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == record->FilialEdit->Widget(); }));
            ServerType(record->FilialEdit->Widget(), QStringLiteral("1"));
            ServerKey(record->FilialEdit->Widget(), Qt::Key_Tab);
            ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == record->InvoiceEdit->Widget(); }));
            // a number too short, saved with Enter (the form's default button)
            ServerType(record->InvoiceEdit->Widget(), QStringLiteral("123"));
            QTimer::singleShot(0, [&] {
                QMessageBox* box = nullptr;
                WaitFor([&] {
                    box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    return box && box->isActiveWindow();
                });
                ASSERT_NE(box, nullptr);
                boxSeen = true;
                boxText = box->text();
                refusedUnderTheBox = !MainMenuOpensOnAClick();
                ServerKey(box, Qt::Key_Return);
            });
            ServerKey(record->InvoiceEdit->Widget(), Qt::Key_Return);
            // the box gave the activation back to the record form
            EXPECT_TRUE(WaitFor([&] { return record->Widget()->isActiveWindow(); }));
            refusedUnderTheForm = !MainMenuOpensOnAClick();
            ServerKey(record->InvoiceEdit->Widget(), Qt::Key_Escape);
        });
        list->AddToolBtn->Click();
        EXPECT_TRUE(WaitFor([&] { return list->Widget()->isActiveWindow(); }));
        list->Widget()->close();
    });
    w->ZeroExcludeMMBtn->Click();
    SetDialogHook(saved);

    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(boxText, QStringLiteral("Номер ЭСЧФ введён неправильно"));
    EXPECT_TRUE(refusedUnderTheList) << "the main menu opened under the list dialog";
    EXPECT_TRUE(refusedUnderTheForm) << "the main menu opened under the record form after the box";
    EXPECT_TRUE(refusedUnderTheBox) << "the main menu opened under the box";
    // the list is closed: the main window has the activation back and nothing blocks it
    EXPECT_TRUE(WaitFor([&] { return w->Widget()->isActiveWindow() && !QApplication::activeModalWidget(); }))
        << ActiveAndModal();
    EXPECT_TRUE(MainMenuOpensOnAClick()) << "the main menu stays refused after the list closed";

    // closing the window ends the program
    w->Close();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(w->Widget()->isVisible());
}

TEST_F(KeyboardJourney, F10AndAltSelectTheMainMenusFirstTitleAndEscTwiceGivesTheGridItsKeysBack)
{
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ClickRow(0, Grid()->FindFieldColumn(QStringLiteral("invoicefullname"))->Index());
    QWidget* grid = Grid()->Widget();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == grid; }));
    TDataSet* rows = GridData(Grid());
    QMenuBar* bar = w->MenuBar();

    auto altAlone = [&] {
        QTest::keyPress(ServerWindowOf(grid), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(ServerWindowOf(grid), Qt::Key_Alt);
        WaitEvents(50);
    };
    const std::pair<const char*, std::function<void()>> entries[] = {
        {"F10", [&] { ServerKey(grid, Qt::Key_F10); }},
        {"Alt", altAlone},
    };
    for (const auto& [name, enter] : entries) {
        SCOPED_TRACE(name);
        const auto at = rows->GetBookmark();
        enter();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu dropped down";
        EXPECT_EQ(SelectedTitles(bar), QStringList{"&Сверка"});

        ServerKey(grid, Qt::Key_Down);
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr) << "Down dropped nothing";
        EXPECT_EQ(popup->menuAction()->text(), QStringLiteral("&Сверка"));
        ServerKey(popup, Qt::Key_Escape);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(SelectedTitles(bar), QStringList{"&Сверка"});
        ServerKey(grid, Qt::Key_Escape);
        EXPECT_EQ(SelectedTitles(bar), QStringList());

        // the grid has the keyboard where it had it, and the menu's keys moved none of its rows
        EXPECT_EQ(QApplication::focusWidget(), grid);
        EXPECT_TRUE(Grid()->Focused());
        EXPECT_EQ(rows->CompareBookmarks(rows->GetBookmark(), at), 0);
        ServerKey(grid, Qt::Key_Down);
        EXPECT_NE(rows->CompareBookmarks(rows->GetBookmark(), at), 0) << "Down after the menu did not reach the grid";
    }
}

// Tab onto "Исключить из выборки…" shows its focus mark at once: the screen shows the face the
// box paints while focused, which differs from its face before.
TEST_F(KeyboardJourney, TabOntoTheCheckBoxShowsItsFocusMark)
{
    TCheckBox* box = w->SelfProvCB;
    w->LoadExcelFileBtn->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return w->LoadExcelFileBtn->Focused(); }));
    ASSERT_TRUE(WaitFor([&] { return OffFromOwnPainting(box, ScreenShot(box)) == 0; }));
    const QImage before = ScreenShot(box);
    ServerKey(w->LoadExcelFileBtn->Widget(), Qt::Key_Tab);
    ASSERT_TRUE(WaitFor([&] { return box->Focused(); }));
    EXPECT_TRUE(WaitFor([&] {
        const QImage shot = ScreenShot(box);
        return shot != before && OffFromOwnPainting(box, shot) == 0;
    })) << "the screen kept the face without the focus mark";
    // The mark is the only change: the box itself is not stepped by Tab.
    EXPECT_FALSE(box->Checked());
}

// The saved result's menu, right-clicked: "Показать все" and "Скрыть проверенные" stand in a
// column of their own after a bar as one radio pair, the first one marked; the other one,
// clicked in that column, takes the mark and hides the checked rows.
TEST_F(KeyboardJourney, TheResultsMenuGivesItsTwoViewsAsARadioPairInAColumnOfTheirOwn)
{
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    user.Then(IDOK);
    w->SaveStateMMBtn->Click();
    ASSERT_TRUE(WaitForJob());
    w->LoadStateMMBtn->Click();
    ASSERT_TRUE(WaitForJob());
    ASSERT_TRUE(w->ShowsSavedResult());

    QStringList texts;
    QList<QRect> at;
    QList<bool> marked;
    bool onePair = false;
    WhenMenuShows([&](QMenu* m) {
        // the screen shows the columns the menu paints, once the server has mapped it
        EXPECT_TRUE(WaitFor([&] {
            return vcltest::MaxDiff(m->grab().toImage().convertToFormat(QImage::Format_RGB32), ScreenShot(m)) <= 8;
        }));
        ScreenShot(m, QStringLiteral("result_menu"));
        const QList<QAction*> a = m->actions();
        for (QAction* i : a) {
            texts << i->text();
            at << MenuItemGeometry(m, i);
            marked << i->isChecked();
        }
        onePair = a.size() == 4 && a[2]->actionGroup() && a[2]->actionGroup() == a[3]->actionGroup() &&
                  a[2]->actionGroup()->isExclusive() && !a[0]->actionGroup();
        if (a.size() == 4)
            ClickMenuAction(m, a[3]);
        else
            m->close();
    });
    RightClickTheFirstRow();
    WaitEvents(20);

    ASSERT_EQ(texts, (QStringList{QStringLiteral("Отметить проверенным"), QStringLiteral("Отметить непроверенным"),
                                  QStringLiteral("Показать все"), QStringLiteral("Скрыть проверенные")}));
    EXPECT_TRUE(onePair);
    EXPECT_EQ(marked, (QList<bool>{false, false, true, false}));
    EXPECT_EQ(at[2].top(), at[0].top());
    EXPECT_GT(at[2].left(), at[0].right());
    EXPECT_EQ(at[3].left(), at[2].left());
    EXPECT_EQ(at[3].top(), at[2].bottom() + 1);
    EXPECT_TRUE(w->ShowNotHideStatePMBtn->Checked);
    EXPECT_FALSE(w->ShowAllStatePMBtn->Checked);
    EXPECT_EQ(GridData(Grid())->Filter(), QStringLiteral("hide=0"));
    EXPECT_TRUE(GridData(Grid())->Filtered());
}

// Right-clicked over the live result, the result's menu does not open, and nothing is said.
TEST_F(KeyboardJourney, TheResultsMenuStaysClosedOverTheLiveResult)
{
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_TRUE(w->ShowsLiveResult());
    const size_t boxes = user.Calls.size();
    bool shown = false;
    WhenMenuShows([&](QMenu* m) {
        shown = true;
        m->close();
    });
    RightClickTheFirstRow();
    EXPECT_FALSE(shown);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(user.Calls.size(), boxes);
}
