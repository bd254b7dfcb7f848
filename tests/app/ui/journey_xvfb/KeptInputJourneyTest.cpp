// What the user does while a write of the window waits for another program's lock is kept, and
// taken once the write is over only where it still meets what the user aimed at: a click acts on
// the record, column, title, button or menu item it was given on, or is refused in a box that
// says what was not done; once what the window shows changes under the kept input, or the write
// fails, the rest of it goes the same way. Never a tick on a record the user did not click.
#include "SharedSummary.h"

#include "support/FileSizeLimit.h"

#include <optional>

using namespace journey;

namespace {

// The box that names what was done during a wait and is not done now.
const QString kNotDoneAfterChange = QStringLiteral("Пока программа ждала базу данных, то, что показано в окне, изменилось");
const QString kNotDoneAfterFailure = QStringLiteral("Запись в базу данных не выполнена");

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

class KeptInput : public WhileAWriteWaits {
protected:
    static constexpr int kCheckColumn = 16, kNumberColumn = 1, kDocDateColumn = 7;

    // The grid rows of the records on the screen, below the current one.
    std::vector<int> RecordRowsOnScreen()
    {
        std::vector<int> rows;
        const int last = std::min(Grid()->RowCount(), Grid()->TopRow() + Grid()->VisibleRowCount());
        for (int row = std::max(Grid()->TopRow(), Grid()->Row() + 1); row < last; ++row)
            if (TGroupDataTreeNodeEh* node = Grid()->GroupDataNodeOfRow(row - Grid()->TopDataOffset());
                node && node->NodeType() == dntDataSetRecordEh)
                rows.push_back(row);
        return rows;
    }
    // Every counterparty's records shown, so that more records than one group's are on the screen.
    void OpenEveryGroup()
    {
        for (int i = Tree()->FlatVisibleCount() - 1; i >= 0; --i) {
            TGroupDataTreeNodeEh* node = Tree()->GetFlatVisibleItem(i);
            if (node->NodeType() == dntDataGroupEh && !node->Expanded() && !node->DisplayValue().isEmpty()) {
                ASSERT_NO_FATAL_FAILURE(ToggleGroup(node->DisplayValue()));
            }
        }
    }
    // A field of the record a grid row shows now.
    Variant ValueAt(int Row, const QString& Field)
    {
        Grid()->InstantReadRecordEnter(Row - Grid()->TopDataOffset());
        const Variant v = GridData(Grid())->FieldByName(Field)->Value();
        Grid()->InstantReadRecordLeave();
        return v;
    }
    QString RecordAt(int Row) { return VarToStr(ValueAt(Row, QStringLiteral("idRecord"))); }
    QString InvoiceAt(int Row) { return VarToStr(ValueAt(Row, QStringLiteral("invoicefullname"))).trimmed(); }
    // The middle of a cell of the grid.
    QPoint CellPoint(int DataCol, int Row)
    {
        const TRect r = Grid()->CellRect(Grid()->DataToRawColumn(DataCol), Row);
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    // A click on the title of a column, as the window system gives it.
    void ClickTitle(int DataCol)
    {
        const TPoint p = TitlePoint(DataCol);
        testsupport::ServerClick(Grid()->Widget(), QPoint(p.X, p.Y));
    }
    // The records ticked, as the catalog holds them once a tick still in edit is written.
    QStringList Ticked()
    {
        TDataSet* t = GridData(Grid());
        if (t->State() == dsEdit)
            t->Post();
        QStringList keys;
        for (const Variant& v : SqlColumn(QStringLiteral("SELECT idRecord FROM tmpDararedInv WHERE hide = 1 ORDER BY idRecord")))
            keys << VarToStr(v);
        return keys;
    }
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
// waits: once the tick is written the menu opens and the item is taken (its file dialog asks).
TEST_F(KeptInput, AMenuItemClickedMeanwhileIsTaken)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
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

}  // namespace
