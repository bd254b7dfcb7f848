// What the user does while a write of the window waits for another program's lock is kept, and
// taken once the write is over only where it still meets what the user aimed at: a click acts on
// the record, column, title, button or menu item it was given on, or is refused in a box that
// says what was not done; once what the window shows changes under the kept input, or the write
// fails, the rest of it goes the same way. Never a tick on a record the user did not click.
#include "SharedSummary.h"

#include "support/FileSizeLimit.h"

#include "components/dbgrid/DBGridEhToolCtrls.h"

#include <mutex>
#include <optional>

using namespace journey;

namespace {

// The box that names what was done during a wait and is not done now.
const QString kNotDoneAfterChange = QStringLiteral("Пока программа ждала базу данных, то, что показано в окне, изменилось");
const QString kNotDoneAfterFailure = QStringLiteral("Запись в базу данных не выполнена");
const QString kNotDoneAfterJob = QStringLiteral("Пока шла обработка данных, то, что показано в окне, изменилось");
const QString kNotDoneAfterGivingUp = QStringLiteral("Вы решили не ждать базу данных и закрыть окно");

// While it lives, message boxes are answered OK and their texts kept; other dialogs go on to the
// hook that was there before (the scripted user).
class TBoxesTold {
public:
    TBoxesTold()
    {
        FOuter = SetDialogHook([this](TDialogCall& c) -> std::optional<int> {
            if (c.Kind != TDialogKind::MessageBox)
                return FOuter ? FOuter(c) : std::nullopt;
            Texts << c.Text;
            return IDOK;
        });
    }
    ~TBoxesTold() { SetDialogHook(FOuter); }
    TBoxesTold(const TBoxesTold&) = delete;
    TBoxesTold& operator=(const TBoxesTold&) = delete;

    QStringList Texts;

private:
    TDialogHook FOuter;
};

// Runs Then once as the window hides: what the user has seen when the program ends with it.
class TWhenHidden : public QObject {
public:
    TWhenHidden(QWidget* Window, std::function<void()> Then) : FWindow(Window), FThen(std::move(Then))
    {
        FWindow->installEventFilter(this);
    }
    ~TWhenHidden() override
    {
        if (FWindow)
            FWindow->removeEventFilter(this);
    }
    bool Happened() const { return !FThen; }

protected:
    bool eventFilter(QObject*, QEvent* E) override
    {
        if (E->type() == QEvent::Hide && FThen)
            std::exchange(FThen, nullptr)();
        return false;
    }

private:
    QPointer<QWidget> FWindow;
    std::function<void()> FThen;
};

class KeptInput : public WhileAWriteWaits {
protected:
    // A click on the title of a column, as the window system gives it.
    void ClickTitle(int DataCol)
    {
        const TPoint p = TitlePoint(DataCol);
        testsupport::ServerClick(Grid()->Widget(), QPoint(p.X, p.Y));
    }
    // Every group open and the keyboard in the "Пров." cell of a record with another record right
    // below it (Row: its grid row).
    void KeyboardInATickCell(int& Row)
    {
        ASSERT_NO_FATAL_FAILURE(OpenEveryGroup());
        const std::vector<int> rows = RecordRowsOnScreen();
        size_t r = 0;
        while (r + 1 < rows.size() && rows[r + 1] != rows[r] + 1)
            ++r;
        ASSERT_LT(r + 1, rows.size()) << "no two records in a row on the screen";
        Row = rows[r];
        testsupport::ServerClick(Grid()->Widget(), CellPoint(kNumberColumn, Row));
        testsupport::ServerKey(Grid()->Widget(), Qt::Key_End);
        ASSERT_EQ(Grid()->Row(), Row);
        ASSERT_EQ(Grid()->SelectedField(), GridData(Grid())->FieldByName(QStringLiteral("hide")));
    }
    // Once kept input has all been handed back (or what is left waits for the user), with no
    // popup left open.
    bool AllTaken() { return PumpUntil([] { return !KeptInputComing() && !QApplication::activePopupWidget(); }); }
    // A key pressed and let go where the keyboard is, with no event handled after it.
    static void KeyWithoutEvents(int QtKey)
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QKeyEvent down(QEvent::KeyPress, QtKey, Qt::NoModifier);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, QtKey, Qt::NoModifier);
        QApplication::sendEvent(target, &up);
    }
};

// When the click on the tick box of a record is given, after a click on the title "Дата" that
// re-sorts the records: during the wait, after it before anything is taken, while the title's
// click is taken, and once the new order shows.
enum class TTickClick { InTheWait, BeforeTheReplay, AfterOneRound, AfterThreeRounds, OnceShown };

class TitleThenTick : public KeptInput, public ::testing::WithParamInterface<TTickClick> {};

// The tick click ticks the record the user clicked, or none and says so: never another.
TEST_P(TitleThenTick, TicksTheRecordClickedOrSaysItDidNot)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    const TTickClick when = GetParam();
    // from the wait on
    std::optional<TBoxesTold> boxes;
    QString first, aimed, aimedInvoice;
    int row = -1;
    const auto tick = [&] {
        const std::vector<int> rows = RecordRowsOnScreen();
        ASSERT_GE(rows.size(), 6u) << "too few records on the screen";
        row = rows[5];
        aimed = RecordAt(row);
        aimedInvoice = InvoiceAt(row);
        testsupport::ServerClick(Grid()->Widget(), CellPoint(kCheckColumn, row));
    };
    TickWaitsWhile(
        [&] {
            boxes.emplace();
            ClickTitle(kDocDateColumn);
            if (when == TTickClick::InTheWait)
                tick();
        },
        [&] {
            first = VarToStr(GridData(Grid())->FieldByName(QStringLiteral("idRecord"))->Value());
            // nothing kept is taken before the test goes on
            KeyWithoutEvents(Qt::Key_Down);
        },
        [&] { OpenEveryGroup(); });
    ASSERT_TRUE(boxes) << "the write never waited";
    switch (when) {
    case TTickClick::InTheWait:
        break;
    case TTickClick::BeforeTheReplay:
        tick();
        break;
    case TTickClick::AfterOneRound:
    case TTickClick::AfterThreeRounds:
        for (int i = when == TTickClick::AfterOneRound ? 1 : 3; i > 0; --i)
            QCoreApplication::processEvents();
        tick();
        break;
    case TTickClick::OnceShown:
        EXPECT_TRUE(PumpUntil([&] { return dm->TmpDararedOrder.contains(QStringLiteral("docdate")); }));
        testsupport::WaitEvents(100);
        tick();
        break;
    }
    ASSERT_GE(row, 0);
    // the tick click puts a record in edit, or a box says it did not
    TDataSet* t = GridData(Grid());
    EXPECT_TRUE(PumpUntil([&] { return t->State() == dsEdit || !boxes->Texts.isEmpty(); })) << "the tick was lost without a word";
    testsupport::WaitEvents(100);
    const QStringList ticked = Ticked();
    EXPECT_TRUE(ticked.contains(first)) << "the waiting tick was not written";
    for (const QString& key : ticked)
        EXPECT_TRUE(key == first || key == aimed) << "record " << key.toStdString() << " ticked; the click was on "
                                                  << aimed.toStdString();
    const QStringList& told = boxes->Texts;
    if (ticked.contains(aimed)) {
        EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
    } else {
        ASSERT_EQ(told.size(), 1) << "the tick was lost without a word";
        EXPECT_TRUE(told[0].startsWith(kNotDoneAfterChange)) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QStringLiteral("«Пров.»"))) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(aimedInvoice)) << told[0].toStdString();
    }
    // a click given in the wait aimed at the order shown then, which the title's click changed
    if (when == TTickClick::InTheWait) {
        EXPECT_FALSE(ticked.contains(aimed));
    }
}

INSTANTIATE_TEST_SUITE_P(FiveTimings, TitleThenTick,
                         ::testing::Values(TTickClick::InTheWait, TTickClick::BeforeTheReplay, TTickClick::AfterOneRound,
                                           TTickClick::AfterThreeRounds, TTickClick::OnceShown));

// A click on another record's tick while the tick waits, then the window asked to close and the
// user not waiting: the window closes without the write, and before it goes a box names the
// click that was not done.
TEST_F(KeptInput, NotWaitingOnCloseNamesTheClickGivenMeanwhile)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    std::optional<TBoxesTold> boxes;
    QString aimedInvoice;
    QStringList toldAtClose;
    std::optional<TWhenHidden> closing;
    TickWaitsWhile(
        [&] {
            boxes.emplace();
            closing.emplace(w->Widget(), [&] { toldAtClose = boxes->Texts; });
            const std::vector<int> rows = RecordRowsOnScreen();
            ASSERT_GE(rows.size(), 3u);
            aimedInvoice = InvoiceAt(rows[2]);
            testsupport::ServerClick(Grid()->Widget(), CellPoint(kCheckColumn, rows[2]));
            AskToClose();
            ASSERT_NO_FATAL_FAILURE(AnswerGiveUpQuestion(TGiveUpQuestion::GiveUpCaption()));
        },
        [&] { Key(Qt::Key_Down); },
        [&] { OpenEveryGroup(); });
    ASSERT_TRUE(boxes) << "the write never waited";
    EXPECT_TRUE(PumpUntil([&] { return closing->Happened(); })) << "the window stayed";
    EXPECT_EQ(boxes->Texts, toldAtClose) << "a box came after the window closed";
    const auto named = std::find_if(toldAtClose.begin(), toldAtClose.end(),
                                    [](const QString& t) { return t.startsWith(kNotDoneAfterGivingUp); });
    ASSERT_NE(named, toldAtClose.end()) << toldAtClose.join(u'\n').toStdString();
    EXPECT_TRUE(named->contains(QStringLiteral("«Пров.»")) && named->contains(aimedInvoice)) << named->toStdString();
    EXPECT_FALSE(named->endsWith(QStringLiteral("Повторите нужное."))) << named->toStdString();
}

// A click on "Обновить" and then on a record's tick box while the tick waits: the refresh runs
// and shows the live result, where no record has a tick box; the tick click is not taken and
// the box says so, naming the record it was given on.
TEST_F(KeptInput, ARefreshThenATickClickRefreshesAndSaysTheTickWasNotDone)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    // from the wait on
    std::optional<TBoxesTold> boxes;
    QString aimedInvoice;
    TickWaitsWhile(
        [&] {
            boxes.emplace();
            testsupport::ServerClick(w->UpdateBtn->Widget(), w->UpdateBtn->Widget()->rect().center());
            const std::vector<int> rows = RecordRowsOnScreen();
            ASSERT_FALSE(rows.empty());
            aimedInvoice = InvoiceAt(rows[0]);
            testsupport::ServerClick(Grid()->Widget(), CellPoint(kCheckColumn, rows[0]));
        },
        [&] { Key(Qt::Key_Down); });
    ASSERT_TRUE(boxes) << "the write never waited";
    EXPECT_TRUE(PumpUntil([&] { return !boxes->Texts.isEmpty() || dm->CompareMemTableEh->State() == dsEdit; }))
        << "the tick click was lost without a word";
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(Grid()->DataSource(), dm->CompareMemTableEhDS) << "the refresh did not run";
    EXPECT_EQ(dm->CompareMemTableEh->State(), dsBrowse) << "the tick click went into the live result";
    const QStringList& told = boxes->Texts;
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told[0].startsWith(kNotDoneAfterChange)) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(aimedInvoice)) << told[0].toStdString();
}

// The menu "Экспорт" clicked open and its item "Excel" clicked where it shows, while the tick
// waits, and the window moved or not before the other program lets go: once the tick is written
// the menu opens and the item is taken (its file dialog asks).
class MenuItemKept : public KeptInput, public ::testing::WithParamInterface<bool> {};

TEST_P(MenuItemKept, IsTakenWhereverTheWindowHasMoved)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    const bool moved = GetParam();
    bool asked = false;
    TickWaitsWhile(
        [&] {
            QMenuBar* bar = w->MenuBar();
            QAction* title = bar->actions().at(1);
            ASSERT_EQ(title->text(), QStringLiteral("&Экспорт"));
            QMenu* menu = title->menu();
            ASSERT_NE(menu, nullptr);
            // its items are made as it opens
            emit menu->aboutToShow();
            ASSERT_FALSE(menu->actions().isEmpty());
            QAction* excel = menu->actions().at(0);
            ASSERT_TRUE(excel->text().remove(u'&').startsWith(QStringLiteral("Excel\t")));
            const QRect t = bar->actionGeometry(title);
            const QPoint item = bar->mapToGlobal(t.bottomLeft()) + menu->actionGeometry(excel).center();
            testsupport::ServerClick(bar, t.center());
            testsupport::ServerClick(w->Widget(), w->Widget()->mapFromGlobal(item));
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            if (moved) {
                QWidget* window = w->Widget();
                const QPoint was = window->windowHandle()->position();
                window->move(window->pos() + QPoint(60, 40));
                EXPECT_TRUE(testsupport::WaitFor([&] { return window->windowHandle()->position() == was + QPoint(60, 40); }))
                    << "the window did not move";
            }
            user.Then([&](TDialogCall& c) {
                asked = c.Kind == TDialogKind::SaveFile;
                return IDCANCEL;
            });
        },
        [&] { Key(Qt::Key_Down); });
    EXPECT_TRUE(PumpUntil([&] { return user.Calls.size() == 1; })) << "the item clicked was dropped without a word";
    EXPECT_TRUE(asked) << (user.Calls.empty() ? std::string() : user.Calls[0].Text.toStdString());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(KeptInput, MenuItemKept, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Moved" : "InPlace"; });

// A right click on a record while the tick waits, then a click where the popup's first item
// "Отметить проверенным" shows once it opens: the popup opens on the right-clicked record and
// the click chooses the item, so that record is ticked, never the one under the item's place;
// the popup does not wait for the user, and nothing the user does after it (Esc, a click beside
// it) ticks another record. The right click lands on the tick cell (which it ticks as well),
// beside it, or where the item opens over another record's tick cell (the window dragged left,
// so that the popup is not pushed back from the screen's edge).
struct TRightClick {
    const char* Name;
    int Column;
    bool ItemOverATick;
    bool ShutByClick;   // a popup that waits for the user is shut by a click beside it, not Esc
};

class RightClickKept : public KeptInput, public ::testing::WithParamInterface<TRightClick> {
protected:
    // The popup with its first item, as the grid's right click opens it.
    std::unique_ptr<QMenu> Popup()
    {
        std::unique_ptr<QMenu> menu(w->StatePM->BuildQMenu());
        EXPECT_EQ(menu->actions().at(0)->text().remove(u'&'), QStringLiteral("Отметить проверенным"));
        return menu;
    }
    // The window moved left until a popup opened left of the tick cell of Row, its first item
    // over the tick cell of the row below, lies whole on the screen.
    void DragTheWindowLeftOfTheScreensEdge(int Row)
    {
        std::unique_ptr<QMenu> menu = Popup();
        const QRect item = menu->actionGeometry(menu->actions().at(0));
        QWidget* grid = Grid()->Widget();
        const QPoint tick = grid->mapToGlobal(CellPoint(kCheckColumn, Row));
        const int room = grid->screen()->geometry().right() - menu->sizeHint().width() + 1 - 20;
        const int shift = room - (tick.x() - item.left() - 4);
        if (shift >= 0)
            return;
        QWidget* window = w->Widget();
        const QPoint was = window->windowHandle()->position();
        window->move(window->pos() + QPoint(shift, 0));
        EXPECT_TRUE(testsupport::WaitFor([&] { return window->windowHandle()->position() == was + QPoint(shift, 0); }))
            << "the window did not move";
    }
};

TEST_P(RightClickKept, ThePopupsItemTicksTheRightClickedRecordOnly)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    const TRightClick how = GetParam();
    std::optional<TBoxesTold> boxes;
    QString first, rightClicked, underTheItem;
    // the user shuts a popup that waits for them
    bool shut = false;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget(); popup && !KeptInputComing()) {
            shut = true;
            if (how.ShutByClick)
                testsupport::ServerClick(w->MainStatusBar->Widget(), w->MainStatusBar->Widget()->rect().center());
            else
                testsupport::ServerKey(popup, Qt::Key_Escape);
        }
    });
    TickWaitsWhile(
        [&] {
            boxes.emplace();
            closer.start();
            const std::vector<int> rows = RecordRowsOnScreen();
            ASSERT_GE(rows.size(), 4u) << "too few records on the screen";
            // a record with another record right below it
            size_t r = 1;
            while (r + 1 < rows.size() && rows[r + 1] != rows[r] + 1)
                ++r;
            ASSERT_LT(r + 1, rows.size()) << "no two records in a row on the screen";
            const int row = rows[r];
            rightClicked = RecordAt(row);
            if (how.ItemOverATick) {
                ASSERT_NO_FATAL_FAILURE(DragTheWindowLeftOfTheScreensEdge(row));
            }
            std::unique_ptr<QMenu> menu = Popup();
            const QRect item = menu->actionGeometry(menu->actions().at(0));
            QPoint at;
            if (how.ItemOverATick) {
                // the item's place (4 pixels into it) over the middle of the tick cell below
                at = CellPoint(kCheckColumn, row) - QPoint(item.left() + 4, 0);
            } else {
                const TRect cell = Grid()->CellRect(Grid()->DataToRawColumn(how.Column), row);
                ASSERT_GT(cell.Right, cell.Left) << "the column is not on the screen";
                at = QPoint(cell.Left + 4, (cell.Top + cell.Bottom) / 2);
            }
            testsupport::ServerClick(Grid()->Widget(), at, Qt::RightButton);
            // the popup opens with its top left corner where the right click was, moved left as
            // far as it must to stay on the screen
            QPoint corner = Grid()->Widget()->mapToGlobal(at);
            corner.setX(std::min(corner.x(), Grid()->Widget()->screen()->geometry().right() - menu->sizeHint().width() + 1));
            const QPoint itemAt = Grid()->Widget()->mapFromGlobal(corner + QPoint(item.left() + 4, item.center().y()));
            const TGridCoord under = Grid()->MouseCoord(itemAt.x(), itemAt.y());
            ASSERT_GT(under.Y, row) << "the item lies over the right-clicked row";
            if (how.ItemOverATick) {
                ASSERT_EQ(under.X, Grid()->DataToRawColumn(kCheckColumn)) << "the item lies beside the tick cells";
            }
            underTheItem = RecordAt(under.Y);
            testsupport::ServerClick(Grid()->Widget(), itemAt);
        },
        [&] {
            first = VarToStr(GridData(Grid())->FieldByName(QStringLiteral("idRecord"))->Value());
            Key(Qt::Key_Down);
        },
        [&] { OpenEveryGroup(); });
    ASSERT_TRUE(boxes) << "the write never waited";
    EXPECT_TRUE(AllTaken());
    closer.stop();
    EXPECT_FALSE(shut) << "the popup waited for the user";
    // whatever the user does next reaches no record the popup was over
    testsupport::ServerClick(w->MainStatusBar->Widget(), w->MainStatusBar->Widget()->rect().center());
    testsupport::ServerKey(w->Widget(), Qt::Key_Escape);
    QStringList expected{first, rightClicked};
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    EXPECT_EQ(Ticked(), expected) << "record under the item's place: " << underTheItem.toStdString();
    EXPECT_TRUE(boxes->Texts.isEmpty()) << boxes->Texts.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(KeptInput, RightClickKept,
                         ::testing::Values(TRightClick{"OnTheTickCell", kCheckColumn, false, false},
                                           TRightClick{"BesideIt", kPlaceColumn, false, false},
                                           TRightClick{"ItsItemOverAnotherTickThenEsc", kPlaceColumn, true, false},
                                           TRightClick{"ItsItemOverAnotherTickThenAClick", kPlaceColumn, true, true}),
                         [](const ::testing::TestParamInfo<TRightClick>& i) { return std::string(i.param.Name); });

// Three notches of the wheel over the grid while the tick waits: all three are taken once it is
// written (what the first does to the grid is what the second meets), and no box says otherwise.
TEST_F(KeptInput, WheelNotchesAreAllTaken)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    std::optional<TBoxesTold> boxes;
    // the notches that reach the grid, or a part of it
    struct Notches : QObject {
        QWidget* Grid = nullptr;
        int Taken = 0;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            auto* w = qobject_cast<QWidget*>(o);
            Taken += e->type() == QEvent::Wheel && w && (w == Grid || Grid->isAncestorOf(w));
            return false;
        }
    } notches;
    TickWaitsWhile(
        [&] {
            boxes.emplace();
            notches.Grid = Grid()->Widget();
            qApp->installEventFilter(&notches);
            const QPoint at = CellPoint(kPlaceColumn, Grid()->TopRow() + Grid()->VisibleRowCount() / 2);
            for (int i = 0; i < 3; ++i)
                testsupport::ServerWheel(Grid()->Widget(), at, -120);
        },
        [&] { Key(Qt::Key_Down); },
        [&] { OpenEveryGroup(); });
    ASSERT_TRUE(boxes) << "the write never waited";
    EXPECT_TRUE(AllTaken());
    qApp->removeEventFilter(&notches);
    EXPECT_EQ(notches.Taken, 3);
    EXPECT_TRUE(boxes->Texts.isEmpty()) << boxes->Texts.join(u'\n').toStdString();
}

// F5 and then a tick while the tick waits: the save goes through and reads the saved
// reconciliation shown again, since it writes its unchecked rows anew; nothing blames another
// save. The rows read again show the same e-invoices where they were: Space ticks the current
// row, and a click on another record's tick box ticks the record it was given on; either is
// written. A tick given then is written too.
class TickKeptAfterF5 : public KeptInput, public ::testing::WithParamInterface<bool> {};

TEST_P(TickKeptAfterF5, IsDoneOnTheRowsReadAgain)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    const bool click = GetParam();
    std::optional<TBoxesTold> boxes;
    QString aimedInvoice;
    TickWaitsWhile(
        [&] {
            boxes.emplace();
            testsupport::ServerKey(Grid()->Widget(), Qt::Key_F5);
            if (!click) {
                testsupport::ServerKey(Grid()->Widget(), Qt::Key_Space);
                return;
            }
            const std::vector<int> rows = RecordRowsOnScreen();
            ASSERT_GE(rows.size(), 3u);
            aimedInvoice = InvoiceAt(rows[2]);
            testsupport::ServerClick(Grid()->Widget(), CellPoint(kCheckColumn, rows[2]));
        },
        [&] { Key(Qt::Key_Down); },
        [&] { OpenEveryGroup(); });
    ASSERT_TRUE(boxes) << "the write never waited";
    EXPECT_TRUE(AllTaken());
    ASSERT_TRUE(WaitForJob());
    const QStringList& told = boxes->Texts;
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told[0], QStringLiteral("Сохранение завершено")) << told.join(u'\n').toStdString();
    TDataSet* t = GridData(Grid());
    EXPECT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    ASSERT_EQ(t->State(), dsEdit) << (click ? "the click was not taken" : "Space was not taken");
    if (click) {
        EXPECT_EQ(t->FieldByName(QStringLiteral("invoicefullname"))->AsString().trimmed(), aimedInvoice);
    }
    {
        const Variant key = t->FieldByName(QStringLiteral("idRecord"))->Value();
        Key(Qt::Key_Down);
        EXPECT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
        EXPECT_TRUE(SqlColumn(QStringLiteral("SELECT hide FROM tmpDararedInv WHERE idRecord = ") + VarToStr(key)).at(0).AsBoolean());
    }
    const qsizetype before = told.size();

    // a tick on the rows read again is written, at once and at the close
    ASSERT_NO_FATAL_FAILURE(TickARecord());
    const Variant key = t->FieldByName(QStringLiteral("idRecord"))->Value();
    Key(Qt::Key_Down);
    AskToClose();
    EXPECT_EQ(told.size(), before) << told.join(u'\n').toStdString();
    EXPECT_TRUE(SqlColumn(QStringLiteral("SELECT hide FROM tmpDararedInv WHERE idRecord = ") + VarToStr(key)).at(0).AsBoolean());
}

INSTANTIATE_TEST_SUITE_P(KeptInput, TickKeptAfterF5, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Click" : "Space"; });

// Many clicks while the tick waits after one on "Обновить", the second on the enterprise's field:
// the refresh runs, and the box that says the rest was not done names the field by its label
// and lists the first ten, then how many more, so that it stays within the screen.
TEST_F(KeptInput, ALongListOfWhatWasNotDoneIsCutShortAndNamesTheFieldByItsLabel)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    std::optional<TBoxesTold> boxes;
    TickWaitsWhile(
        [&] {
            boxes.emplace();
            testsupport::ServerClick(w->UpdateBtn->Widget(), w->UpdateBtn->Widget()->rect().center());
            const std::vector<int> rows = RecordRowsOnScreen();
            ASSERT_GE(rows.size(), 6u);
            // never twice in one cell in a row, so no two clicks make a double click; the field
            // after the first, which the refresh's new rows refuse
            for (int i = 0; i < 60; ++i) {
                testsupport::ServerClick(Grid()->Widget(), CellPoint(kPlaceColumn - i % 2, rows[size_t(i / 2) % rows.size()]));
                if (i == 0)
                    testsupport::ServerClick(w->PredprDBLCBEh->Widget(), w->PredprDBLCBEh->Widget()->rect().center());
            }
        },
        [&] { Key(Qt::Key_Down); },
        [&] { OpenEveryGroup(); });
    ASSERT_TRUE(boxes) << "the write never waited";
    EXPECT_TRUE(PumpUntil([&] { return !boxes->Texts.isEmpty(); }));
    ASSERT_TRUE(WaitForJob());
    const QStringList& told = boxes->Texts;
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    const QStringList lines = told[0].split(u'\n');
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^— "))).size(), 10) << told[0].toStdString();
    EXPECT_EQ(lines.value(2), QStringLiteral("— щелчок по полю «Контрагент»;")) << told[0].toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("...и ещё 51."))) << told[0].toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("Повторите нужное."));
}

// The tick cannot be written once the other program lets go (the disk is full): its box says so,
// and then a box says that the keys given meanwhile (a tick on the next record, a move, another
// tick) are not done; no record is ticked and none twice told.
TEST_F(KeptInput, AfterAWriteThatFailsTheKeysGivenMeanwhileAreNotDoneAndSaidSo)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    // from the wait on
    std::optional<TBoxesTold> boxes;
    QString invoice;
    std::optional<TFileSizeLimit> full;
    TickWaitsWhile(
        [&] {
            boxes.emplace();
            QWidget* grid = Grid()->Widget();
            testsupport::ServerKey(grid, Qt::Key_Space);
            testsupport::ServerKey(grid, Qt::Key_Down);
            testsupport::ServerKey(grid, Qt::Key_Space);
            full.emplace(1);
        },
        [&] {
            invoice = GridData(Grid())->FieldByName(QStringLiteral("invoicefullname"))->AsString().trimmed();
            Key(Qt::Key_Down);
        });
    ASSERT_TRUE(boxes) << "the write never waited";
    EXPECT_TRUE(PumpUntil([&] { return boxes->Texts.size() >= 2; }));
    testsupport::WaitEvents(100);
    full.reset();
    const QStringList& told = boxes->Texts;
    ASSERT_EQ(told.size(), 2) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Отметка «Пров.» ЭСЧФ %1 не записана: ").arg(invoice))) << told[0].toStdString();
    EXPECT_TRUE(told[1].startsWith(kNotDoneAfterFailure)) << told[1].toStdString();
    EXPECT_TRUE(told[1].contains(QStringLiteral("клавиша «Пробел»"))) << told[1].toStdString();
    EXPECT_TRUE(told[1].contains(QStringLiteral("клавиша «стрелка вниз»"))) << told[1].toStdString();
    EXPECT_NE(GridData(Grid())->State(), dsEdit);
    EXPECT_EQ(Ticked(), QStringList());
}


// A click into the search box above the results and a text typed there while the tick waits, and
// the tick cannot be written (the disk is full): the box of what was not done names the click and
// the text by the field they were given to, as the user reads it there.
TEST_F(KeptInput, AClickAndTextForTheSearchBoxAreNamedByTheField)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    std::optional<TBoxesTold> boxes;
    std::optional<TFileSizeLimit> full;
    TickWaitsWhile(
        [&] {
            boxes.emplace();
            TNavFindEditEh* box = Grid()->SearchPanelControl()->FindEditor();
            testsupport::ServerClick(box->Widget(), QPoint(5, box->Height() / 2));
            testsupport::ServerType(w->Widget(), QStringLiteral("200008306"));
            full.emplace(1);
        },
        [&] { Key(Qt::Key_Down); });
    ASSERT_TRUE(boxes) << "the write never waited";
    EXPECT_TRUE(PumpUntil([&] { return boxes->Texts.size() >= 2; }));
    testsupport::WaitEvents(100);
    full.reset();
    const QStringList& told = boxes->Texts;
    ASSERT_EQ(told.size(), 2) << told.join(u'\n').toStdString();
    const QStringList lines = told[1].split(u'\n');
    EXPECT_TRUE(told[1].startsWith(kNotDoneAfterFailure)) << told[1].toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("— щелчок по полю «Поиск»;"))) << told[1].toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("— ввод «200008306» в поле «Поиск»."))) << told[1].toStdString();
    EXPECT_TRUE(Grid()->SearchPanelControl()->FindEditor()->Text().isEmpty());
}

}  // namespace

namespace {

// Ticks given in the result grid while F5's save waits for the other program's lock (the job
// holds the window's controls): the rows the save reads again show the same e-invoices where
// they were, so each tick is written once the save is over, and no other record is ticked.
struct TTicksInASave {
    const char* Name;
    bool Space, Down, SpaceAfter;   // keys on the current record, in this order
    bool Click;                     // then a click on the tick cell of a record further down
};

class TicksWhileTheSaveWaits : public KeptInput, public ::testing::WithParamInterface<TTicksInASave> {};

TEST_P(TicksWhileTheSaveWaits, AreWrittenAfterTheSave)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    const TTicksInASave how = GetParam();
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
    int row = -1;
    ASSERT_NO_FATAL_FAILURE(KeyboardInATickCell(row));
    QStringList aimed;
    if (how.Space)
        aimed << InvoiceAt(row);
    if (how.SpaceAfter)
        aimed << InvoiceAt(how.Down ? row + 1 : row);
    const std::vector<int> below = RecordRowsOnScreen();
    ASSERT_GE(below.size(), 6u) << "too few records on the screen";
    if (how.Click)
        aimed << InvoiceAt(below[5]);
    aimed.removeDuplicates();
    aimed.sort();

    TBoxesTold boxes;
    dm->SvodMDBConnection->SetCommandTimeout(120);
    ASSERT_TRUE(other.Hold(CatalogFile(), 60)) << other.Output().toStdString();
    testsupport::ServerKey(Grid()->Widget(), Qt::Key_F5);
    ASSERT_TRUE(PumpUntil([&] { return w->MainStatusBar->SimpleText() == kWaitNotice; }, 30000))
        << w->MainStatusBar->SimpleText().toStdString();
    QWidget* grid = Grid()->Widget();
    if (how.Space)
        testsupport::ServerKey(grid, Qt::Key_Space);
    if (how.Down)
        testsupport::ServerKey(grid, Qt::Key_Down);
    if (how.SpaceAfter)
        testsupport::ServerKey(grid, Qt::Key_Space);
    if (how.Click)
        testsupport::ServerClick(grid, CellPoint(kCheckColumn, below[5]));
    // nothing of it has reached the grid's table while the save waits
    EXPECT_EQ(GridData(Grid())->State(), dsBrowse);
    ASSERT_TRUE(other.Release());
    ASSERT_TRUE(WaitForJob());
    EXPECT_TRUE(AllTaken());
    testsupport::WaitEvents(100);

    EXPECT_EQ(Ticked(true), aimed);
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Сохранение завершено")});
}

INSTANTIATE_TEST_SUITE_P(
    KeptInput, TicksWhileTheSaveWaits,
    ::testing::Values(TTicksInASave{"Space", true, false, false, false}, TTicksInASave{"SpaceDown", true, true, false, false},
                      TTicksInASave{"DownSpace", false, true, true, false}, TTicksInASave{"AClick", false, false, false, true},
                      TTicksInASave{"SpaceDownAndAClick", true, true, false, true}),
    [](const ::testing::TestParamInfo<TTicksInASave>& i) { return std::string(i.param.Name); });

// The saved reconciliation shown is of a longer period than the live result F5 saves: a click on
// the tick of a record outside the live result's period, given while the save waits, meets no
// such record in the rows the save reads again. It is not done, and a box says so, naming the
// record; nothing is ticked.
TEST_F(KeptInput, ATickOnARecordTheSaveTakesAwayIsNamed)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
    TypeDate(w->SecondDTP, model.FirstDate);
    Click(w->UpdateBtn);
    ASSERT_TRUE(WaitForJob());
    QSet<QString> live;
    TMemTableEh* result = dm->CompareMemTableEh;
    for (result->First(); !result->Eof(); result->Next())
        live << result->FieldByName(QStringLiteral("invoicefullname"))->AsString().trimmed();
    Key(Qt::Key_F6);
    ASSERT_TRUE(WaitForJob());
    ASSERT_TRUE(user.Calls.empty()) << user.Calls[0].Text.toStdString();
    int row = -1;
    ASSERT_NO_FATAL_FAILURE(KeyboardInATickCell(row));
    QString gone;
    int at = -1;
    for (int r = row + 1; r < Grid()->RowCount() && at < 0; ++r)
        if (TGroupDataTreeNodeEh* node = Grid()->GroupDataNodeOfRow(r - Grid()->TopDataOffset());
            node && node->NodeType() == dntDataSetRecordEh && !live.contains(InvoiceAt(r))) {
            gone = InvoiceAt(r);
            at = r;
        }
    ASSERT_GE(at, 0) << "every record is in the live result";
    WheelIntoView(at);

    TBoxesTold boxes;
    dm->SvodMDBConnection->SetCommandTimeout(120);
    ASSERT_TRUE(other.Hold(CatalogFile(), 60)) << other.Output().toStdString();
    testsupport::ServerKey(Grid()->Widget(), Qt::Key_F5);
    ASSERT_TRUE(PumpUntil([&] { return w->MainStatusBar->SimpleText() == kWaitNotice; }, 30000))
        << w->MainStatusBar->SimpleText().toStdString();
    testsupport::ServerClick(Grid()->Widget(), CellPoint(kCheckColumn, at));
    ASSERT_TRUE(other.Release());
    ASSERT_TRUE(WaitForJob());
    EXPECT_TRUE(AllTaken());
    const QStringList& told = boxes.Texts;
    ASSERT_EQ(told.size(), 2) << told.join(u'\n').toStdString();
    EXPECT_EQ(told[0], QStringLiteral("Сохранение завершено"));
    EXPECT_TRUE(told[1].startsWith(kNotDoneAfterJob)) << told[1].toStdString();
    EXPECT_TRUE(told[1].contains(QStringLiteral("щелчок по ячейке «Пров.» в строке «%1»").arg(gone))) << told[1].toStdString();
    EXPECT_EQ(Ticked(true), QStringList());
}

// Ticks given while F5's save waits for the other program (Steps: C a click on the tick of a record
// further down, S Space, D Down), then the window asked to close. Its question answered with Esc
// ("Ждать"): once the other program lets go, the save says it is over, and each tick is written
// before the window closes (the program ends with it). Answered "Не ждать": the save says it is
// given up, a box names what was not done, and only then does the window close.
struct TCloseAfterTicks {
    const char* Name;
    const char* Steps;
    bool Wait;
};

class CloseAfterTicksInTheSave : public KeptInput, public ::testing::WithParamInterface<TCloseAfterTicks> {};

TEST_P(CloseAfterTicksInTheSave, DoesThemOrNamesThemFirst)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    const QString steps = QString::fromLatin1(GetParam().Steps);
    const bool wait = GetParam().Wait;
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
    int row = -1;
    ASSERT_NO_FATAL_FAILURE(KeyboardInATickCell(row));
    const std::vector<int> below = RecordRowsOnScreen();
    ASSERT_GE(below.size(), 6u) << "too few records on the screen";
    QStringList aimed;
    for (int at = row; const QChar step : steps) {
        if (step == u'C')
            at = below[5];
        if (step == u'D')
            ++at;
        else
            aimed << InvoiceAt(at);
    }
    ASSERT_EQ(aimed.size(), QSet<QString>(aimed.begin(), aimed.end()).size()) << "a record ticked twice";

    TBoxesTold boxes;
    // what the user has seen and what the catalog holds when the window goes
    QStringList toldAtClose, tickedAtClose;
    TWhenHidden closing(w->Widget(), [&] {
        toldAtClose = boxes.Texts;
        tickedAtClose = Ticked(true, false);
    });
    dm->SvodMDBConnection->SetCommandTimeout(120);
    ASSERT_TRUE(other.Hold(CatalogFile(), 60)) << other.Output().toStdString();
    QWidget* grid = Grid()->Widget();
    testsupport::ServerKey(grid, Qt::Key_F5);
    ASSERT_TRUE(PumpUntil([&] { return w->MainStatusBar->SimpleText() == kWaitNotice; }, 30000))
        << w->MainStatusBar->SimpleText().toStdString();
    for (const QChar step : steps) {
        if (step == u'C')
            testsupport::ServerClick(grid, CellPoint(kCheckColumn, below[5]));
        else
            testsupport::ServerKey(grid, step == u'S' ? Qt::Key_Space : Qt::Key_Down);
    }
    AskToClose();
    ASSERT_TRUE(testsupport::WaitFor([] { return GiveUpQuestion() && GiveUpQuestion()->isActiveWindow(); })) << "no question";
    if (wait) {
        testsupport::ServerKey(GiveUpQuestion(), Qt::Key_Escape);
        ASSERT_TRUE(testsupport::WaitFor([] { return !GiveUpQuestion(); })) << "Esc left the question up";
        EXPECT_TRUE(w->Widget()->isVisible());
        ASSERT_TRUE(other.Release());
    } else {
        ASSERT_NO_FATAL_FAILURE(AnswerGiveUpQuestion(TGiveUpQuestion::GiveUpCaption()));
    }
    ASSERT_TRUE(WaitForJob());
    EXPECT_TRUE(PumpUntil([&] { return closing.Happened(); })) << "the window did not close after the save";
    ASSERT_TRUE(other.Release());

    aimed.sort();
    EXPECT_EQ(boxes.Texts, toldAtClose) << "a box came after the window closed";
    if (wait) {
        EXPECT_EQ(tickedAtClose, aimed);
        EXPECT_EQ(toldAtClose, QStringList{QStringLiteral("Сохранение завершено")});
        return;
    }
    EXPECT_EQ(tickedAtClose, QStringList());
    ASSERT_EQ(toldAtClose.size(), 2) << toldAtClose.join(u'\n').toStdString();
    EXPECT_EQ(toldAtClose[0], kSaveGivenUp);
    EXPECT_TRUE(toldAtClose[1].startsWith(kNotDoneAfterGivingUp)) << toldAtClose[1].toStdString();
    for (const QString& invoice : aimed)
        if (steps.startsWith(u'C'))
            EXPECT_TRUE(toldAtClose[1].contains(invoice)) << toldAtClose[1].toStdString();
}

INSTANTIATE_TEST_SUITE_P(KeptInput, CloseAfterTicksInTheSave,
                         ::testing::Values(TCloseAfterTicks{"AClickAndDown", "CD", true},
                                           TCloseAfterTicks{"TwoTicksByKeys", "SDSD", true},
                                           TCloseAfterTicks{"AClickAndDownNotWaiting", "CD", false}),
                         [](const ::testing::TestParamInfo<TCloseAfterTicks>& i) { return std::string(i.param.Name); });

}  // namespace

namespace {

// Clicks on the window's controls while a tick waits, after one on "Обновить" and one on a record
// that the refresh's new rows refuse: the box names each click by what it landed on, as the user
// reads it there.
struct TNamedClick {
    const char* Name;
    // where it lands on the screen
    std::function<QPoint(TfrmComparer*)> At;
    // "%1": the first item of the branch choice
    const char* Words;
};

// The middle of a client rectangle of the control, on the screen.
QPoint ScreenMiddle(TControl* c, const TRect& r)
{
    const TPoint p = c->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    return QPoint(p.X, p.Y);
}

class ClickNamed : public KeptInput, public ::testing::WithParamInterface<TNamedClick> {};

TEST_P(ClickNamed, InTheBoxOfWhatWasNotDone)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    const TNamedClick how = GetParam();
    std::optional<TBoxesTold> boxes;
    TickWaitsWhile(
        [&] {
            boxes.emplace();
            testsupport::ServerClick(w->UpdateBtn->Widget(), w->UpdateBtn->Widget()->rect().center());
            const std::vector<int> rows = RecordRowsOnScreen();
            ASSERT_FALSE(rows.empty());
            // on the right, clear of the filter panel over the grid's lower left corner
            testsupport::ServerClick(Grid()->Widget(), CellPoint(kPlaceColumn, rows[0]));
            QWidget* top = w->Widget();
            testsupport::ServerClick(top, top->mapFromGlobal(how.At(w.get())));
        },
        [&] { Key(Qt::Key_Down); },
        [&] {
            // the filter panel shown, so that its controls take clicks
            Click(w->ShowFiltersBtn);
            ASSERT_TRUE(w->FiltersPanel->Visible());
        });
    ASSERT_TRUE(boxes) << "the write never waited";
    EXPECT_TRUE(PumpUntil([&] { return !boxes->Texts.isEmpty(); }));
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(boxes->Texts.size(), 1) << boxes->Texts.join(u'\n').toStdString();
    const QStringList lines = boxes->Texts[0].split(u'\n');
    ASSERT_GE(lines.size(), 4) << boxes->Texts[0].toStdString();
    QString words = QString::fromUtf8(how.Words);
    if (words.contains(QStringLiteral("%1")))
        words = words.arg(w->FilialRG->Items()->Strings(0));
    EXPECT_EQ(lines[2], QStringLiteral("— %1.").arg(words)) << boxes->Texts[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    KeptInput, ClickNamed,
    ::testing::Values(
        TNamedClick{"AButton", [](TfrmComparer* f) { return ScreenMiddle(f->ShowFiltersBtn, f->ShowFiltersBtn->ClientRect()); },
                    "щелчок по кнопке «Скрыть фильтры»"},
        TNamedClick{"ATab", [](TfrmComparer* f) { return ScreenMiddle(f->MainPageControl, f->MainPageControl->TabRect(1)); },
                    "щелчок по вкладке «Дубликаты проводок филиал»"},
        TNamedClick{"ACheckBox", [](TfrmComparer* f) { return ScreenMiddle(f->SelfProvCB, f->SelfProvCB->ClientRect()); },
                    "щелчок по флажку «Исключить из выборки проводки на себя»"},
        TNamedClick{"ARadioItem",
                    [](TfrmComparer* f) {
                        const TRect b = f->FilialRG->ButtonRect(0);
                        return ScreenMiddle(f->FilialRG, TRect(b.Left, b.Top, b.Left + 12, b.Bottom));
                    },
                    "щелчок по переключателю «%1» группы «Филиал»"},
        TNamedClick{"AGridFooter",
                    [](TfrmComparer* f) {
                        TDBGridEh* g = f->InvDBGridEh;
                        return ScreenMiddle(g, g->CellRect(g->DataToRawColumn(9), g->RowCount()));
                    },
                    "щелчок по итогам в столбце «Справка»"},
        TNamedClick{"AMenu",
                    [](TfrmComparer* f) {
                        QMenuBar* bar = f->MenuBar();
                        return bar->mapToGlobal(bar->actionGeometry(bar->actions().at(1)).center());
                    },
                    "щелчок по меню «Экспорт»"}),
    [](const ::testing::TestParamInfo<TNamedClick>& i) { return std::string(i.param.Name); });

}  // namespace

namespace {

// Text typed into the search box above the results while "Обновить" or F6 runs (a statement of
// the job held up: this thread holds the summary connection, whose lock lets the window's own
// statements through): it reaches the box once the job is over, Enter filters the rows by it, and
// no box says anything was not done. The keyboard is in the box before the job, or a click puts
// it there during it.
struct TTypedInAJob {
    const char* Name;
    bool Load;          // F6 over the saved reconciliation, else "Обновить" over the live result
    bool ClickFirst;    // a click into the box during the job, else the keyboard is there before
};

class TypedWhileAJobRuns : public KeptInput, public ::testing::WithParamInterface<TTypedInAJob> {
protected:
    TNavFindEditEh* Box() { return Grid()->SearchPanelControl()->FindEditor(); }
    void ClickIntoTheBox() { testsupport::ServerClick(Box()->Widget(), QPoint(5, Box()->Height() / 2)); }
    // The e-invoices of the rows the grid's table lets through where a shown cell or the
    // counterparty holds Text (every one for an empty Text).
    QStringList Invoices(const QString& Text = QString())
    {
        QStringList numbers;
        auto* t = dynamic_cast<TMemTableEh*>(GridData(Grid()));
        for (int r = 0; r < t->InstantReadRowCount(); ++r) {
            t->InstantReadEnter(r);
            bool holds = Text.isEmpty();
            for (int i = 0; i < Grid()->Columns()->Count(); ++i) {
                TColumnEh* c = Grid()->Columns()->Items(i);
                if (c->Visible() || c->FieldName() == QStringLiteral("namepredpr"))
                    holds = holds || c->DisplayText().contains(Text, Qt::CaseInsensitive);
            }
            if (holds)
                numbers << t->FieldByName(QStringLiteral("invoicefullname"))->AsString().trimmed();
            t->InstantReadLeave();
        }
        numbers.sort();
        return numbers;
    }
};

TEST_P(TypedWhileAJobRuns, ReachesTheBoxAndFilters)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    const TTypedInAJob how = GetParam();
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    if (how.Load) {
        ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
    }
    // the last counterparty's code: a part of the rows hold it
    const QString text = Tree()->Root()->GetDataItem(Tree()->Root()->Count() - 1)->DisplayValue().section(u' ', 0, 0);
    const QStringList holding = Invoices(text);
    ASSERT_FALSE(holding.isEmpty()) << text.toStdString();
    ASSERT_LT(holding.size(), Invoices().size());
    if (!how.ClickFirst) {
        ClickIntoTheBox();
        ASSERT_EQ(QApplication::focusWidget(), Box()->Widget());
    }

    TBoxesTold boxes;
    {
        std::unique_lock<TRecursiveTimedMutex> held(dm->SvodMDBConnection->Mutex());
        if (how.Load)
            testsupport::ServerKey(w->Widget(), Qt::Key_F6);
        else
            testsupport::ServerClick(w->UpdateBtn->Widget(), w->UpdateBtn->Widget()->rect().center());
        ASSERT_TRUE(PumpUntil([&] { return !w->MainPageControl->Enabled(); })) << "the job did not start";
        if (how.ClickFirst)
            ClickIntoTheBox();
        testsupport::ServerType(w->Widget(), text);
        testsupport::ServerKey(w->Widget(), Qt::Key_Return);
        // nothing of it reached the box while the job runs
        EXPECT_TRUE(Box()->Text().isEmpty()) << Box()->Text().toStdString();
        ASSERT_TRUE(w->JobState()->Running());
    }
    ASSERT_TRUE(WaitForJob());
    EXPECT_TRUE(AllTaken());
    EXPECT_EQ(Box()->Text(), text);
    EXPECT_EQ(Invoices(), holding);
    EXPECT_EQ(Grid()->DataSource(), how.Load ? dm->TmpDararedInvMemTableEhDS : dm->CompareMemTableEhDS);
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(KeptInput, TypedWhileAJobRuns,
                         ::testing::Values(TTypedInAJob{"AClickAndTypingInTheRefresh", false, true},
                                           TTypedInAJob{"TypingInTheBoxInTheRefresh", false, false},
                                           TTypedInAJob{"AClickAndTypingInTheLoad", true, true},
                                           TTypedInAJob{"TypingInTheBoxInTheLoad", true, false}),
                         [](const ::testing::TestParamInfo<TTypedInAJob>& i) { return std::string(i.param.Name); });

}  // namespace
