// Two programs on one summary catalog: this window works on a saved reconciliation while
// another instance saves, or another program holds the catalog's write lock.
#include "SharedSummary.h"

#include <QFile>

using namespace journey;

namespace {

// This window loaded the saved reconciliation, then another instance saved it again, so the
// rows not checked have new numbers. A tick on one of them cannot be written: the box says
// why and what to do, the tick is taken back, the catalog keeps the other save whole, and the
// window then closes at once. Leaving the row and closing the window both post the tick.
class TickAfterAnotherSave : public SharedSummary {
protected:
    void TickAndThen(bool Close)
    {
        StartProgram();
        ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
        ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
        ASSERT_NO_FATAL_FAILURE(AnotherInstanceSaves());
        const QStringList saved = SavedRows();
        ASSERT_NO_FATAL_FAILURE(TickARecord());
        TDataSet* t = GridData(Grid());
        const Variant key = t->FieldByName(QStringLiteral("idRecord"))->Value();
        const QString invoice = t->FieldByName(QStringLiteral("invoicefullname"))->AsString();

        user.Then(IDOK);
        if (Close)
            AskToClose();
        else
            Key(Qt::Key_Down);
        ASSERT_EQ(user.Calls.size(), 1u);
        EXPECT_EQ(user.Calls[0].Text, QStringLiteral("Отметка «Пров.» ЭСЧФ %1 не записана: сохранённая сверка изменена "
                                                     "другим сохранением. Загрузите сверку заново (F6).")
                                          .arg(invoice));
        EXPECT_EQ(t->State(), dsBrowse);
        EXPECT_FALSE(TableHide(key));
        EXPECT_EQ(SavedRows(), saved);
        if (!Close) {
            AskToClose();
            EXPECT_EQ(user.Calls.size(), 1u) << "closing told something";
        }
        EXPECT_FALSE(w->Widget()->isVisible());
    }
};

TEST_F(TickAfterAnotherSave, LeavingTheRow) { TickAndThen(false); }

TEST_F(TickAfterAnotherSave, ClosingTheWindow) { TickAndThen(true); }

// Another program holds the summary catalog's write lock as a save starts: the save waits for
// it, and the status bar says so meanwhile; once the lock is let go the save goes through, and
// the status bar says again what it said before.
TEST_F(SharedSummary, ASaveThatMeetsAnotherProgramsLockSaysItWaitsAndSavesOnceLetGo)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    const QString before = w->MainStatusBar->SimpleText();
    ASSERT_NE(before, kWaitNotice);
    testsupport::TCatalogLockHolder other;
    ASSERT_TRUE(other.Hold(CatalogFile())) << other.Output().toStdString();

    user.Then(IDOK);
    Key(Qt::Key_F5);
    ASSERT_TRUE(PumpUntil([&] { return w->MainStatusBar->SimpleText() == kWaitNotice; }, 30000))
        << w->MainStatusBar->SimpleText().toStdString();
    EXPECT_TRUE(w->JobState()->Running());
    EXPECT_FALSE(w->StateMMBtn->Enabled());
    EXPECT_TRUE(user.Calls.empty());

    ASSERT_TRUE(other.Release());
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(user.Calls[0].Text, QStringLiteral("Сохранение завершено"));
    EXPECT_EQ(w->MainStatusBar->SimpleText(), before);
    EXPECT_EQ(SqlColumn(QStringLiteral("SELECT COUNT(*) FROM tmpDararedInv")).at(0).AsInt64(),
              int64_t(dm->CompareMemTableEh->RecordCount()));
}

// A tick written while another program holds the summary catalog waits no longer than the
// connection's time-out; then the box says the catalog is busy and which mark was not
// written, and the tick is taken back.
TEST_F(SharedSummary, ATickWhileAnotherProgramHoldsTheCatalogIsToldAfterTheConnectionsTimeOut)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    testsupport::TCatalogLockHolder other;
    // it lets go by itself after a while: a tick that waits longer is written then
    ASSERT_NO_FATAL_FAILURE(TickWhileHeld(other, 30));
    TDataSet* t = GridData(Grid());
    const Variant key = t->FieldByName(QStringLiteral("idRecord"))->Value();
    const QString invoice = t->FieldByName(QStringLiteral("invoicefullname"))->AsString();

    user.Then(IDOK);
    Key(Qt::Key_Down);
    ASSERT_EQ(user.Calls.size(), 1u);
    const QString text = user.Calls[0].Text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Отметка «Пров.» ЭСЧФ %1 не записана: ").arg(invoice))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("занят другой программой"))) << text.toStdString();
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_FALSE(TableHide(key));
    ASSERT_TRUE(other.Release());
    EXPECT_FALSE(SqlColumn(QStringLiteral("SELECT hide FROM tmpDararedInv WHERE idRecord = ") + VarToStr(key)).at(0).AsBoolean());
}


// An output asked for (by its key, in the result grid) with a tick still in edit while another
// program holds the summary catalog past the connection's time-out: the tick cannot be written
// and is taken back, and the one box says that the output was not made and why; no file is
// written and no preview opens.
struct TOutputKey {
    const char* Name;
    Qt::Key Key;
    const char* File;   // what the save dialog is answered with, if it asks
    const char* NotMade;
};

class OutputWithATickNotWritten : public SharedSummary, public ::testing::WithParamInterface<TOutputKey> {
protected:
    void TearDown() override
    {
        if (PreviewForm())
            PreviewForm()->Hide();
        SharedSummary::TearDown();
    }
};

TEST_P(OutputWithATickNotWritten, IsNotMadeAndSaysSo)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    const TOutputKey output = GetParam();
    testsupport::TCatalogLockHolder other;
    ASSERT_NO_FATAL_FAILURE(TickWhileHeld(other, 60));
    TDataSet* t = GridData(Grid());
    const Variant key = t->FieldByName(QStringLiteral("idRecord"))->Value();
    const QString invoice = t->FieldByName(QStringLiteral("invoicefullname"))->AsString();
    const QString file = output.File ? dir.filePath(QString::fromUtf8(output.File)) : QString();
    if (!file.isEmpty())
        user.ThenFiles({file});
    user.Then(IDOK);

    testsupport::ServerKey(Grid()->Widget(), output.Key, Qt::ControlModifier);
    ASSERT_TRUE(PumpUntil([&] { return !user.Calls.empty() && user.Calls.back().Kind == TDialogKind::MessageBox; }, 30000));
    testsupport::WaitEvents(100);
    ASSERT_EQ(user.Calls.size(), file.isEmpty() ? 1u : 2u);
    EXPECT_EQ(user.Calls.back().Text, QString::fromUtf8(output.NotMade) +
                                          QStringLiteral(": отметка «Пров.» ЭСЧФ %1 не записана: ").arg(invoice) + BusyText());
    if (!file.isEmpty()) {
        EXPECT_FALSE(QFile::exists(file));
    }
    EXPECT_TRUE(!PreviewForm() || !PreviewForm()->Visible()) << "the preview opened";
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_FALSE(TableHide(key));
    ASSERT_TRUE(other.Release());
    EXPECT_FALSE(SqlColumn(QStringLiteral("SELECT hide FROM tmpDararedInv WHERE idRecord = ") + VarToStr(key)).at(0).AsBoolean());
}

INSTANTIATE_TEST_SUITE_P(SharedSummary, OutputWithATickNotWritten,
                         ::testing::Values(TOutputKey{"Csv", Qt::Key_T, "сверка.csv", "Выгрузка в CSV не выполнена"},
                                           TOutputKey{"Xls", Qt::Key_E, "сверка.xls", "Выгрузка в Excel не выполнена"},
                                           TOutputKey{"Print", Qt::Key_P, nullptr, "Печать не выполнена"}),
                         [](const ::testing::TestParamInfo<TOutputKey>& i) { return std::string(i.param.Name); });

// The window paints while the tick waits: the notice reaches the screen, a part of the window
// another window covered is painted again once it is uncovered, and the mouse pointer shows the
// wait. Once the other program lets go, the tick is written and the status bar says again what
// it said.
TEST_F(WhileAWriteWaits, ATickLeavesTheWindowPaintingAndIsWrittenOnceLetGo)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    QString before;
    Variant key;
    int paintsWhileWaiting = -1;
    TickWaitsWhile(
        [&] {
            ExpectOnTheScreen(w->MainStatusBar);
            // another window over the grid, then gone: what it covered is painted again
            QWidget* grid = Grid()->Widget();
            QWidget cover;
            cover.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
            cover.setStyleSheet(QStringLiteral("background: magenta"));
            cover.setGeometry(QRect(grid->mapToGlobal(QPoint(0, 0)), QSize(grid->width() / 2, grid->height() / 2)));
            cover.show();
            EXPECT_TRUE(testsupport::WaitFor([&] {
                return testsupport::ScreenShot(grid).pixel(5, 5) == QColor(Qt::magenta).rgb();
            })) << "the cover never showed";
            struct Count : QObject {
                int Paints = 0;
                bool eventFilter(QObject*, QEvent* e) override
                {
                    Paints += e->type() == QEvent::Paint;
                    return false;
                }
            } paints;
            grid->installEventFilter(&paints);
            cover.hide();
            EXPECT_TRUE(testsupport::WaitFor([&] { return testsupport::OffFromOwnPainting(grid, testsupport::ScreenShot(grid)) == 0; }))
                << "the uncovered grid was never painted again";
            grid->removeEventFilter(&paints);
            paintsWhileWaiting = paints.Paints;
            ASSERT_NE(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        },
        [&] {
            before = w->MainStatusBar->SimpleText();
            TDataSet* t = GridData(Grid());
            key = t->FieldByName(QStringLiteral("idRecord"))->Value();
            Key(Qt::Key_Down);
        });
    EXPECT_GT(paintsWhileWaiting, 0);
    EXPECT_TRUE(user.Calls.empty()) << user.Calls.front().Text.toStdString();
    EXPECT_EQ(GridData(Grid())->State(), dsBrowse);
    EXPECT_TRUE(TableHide(key));
    EXPECT_TRUE(SqlColumn(QStringLiteral("SELECT hide FROM tmpDararedInv WHERE idRecord = ") + VarToStr(key)).at(0).AsBoolean());
    EXPECT_EQ(w->MainStatusBar->SimpleText(), before);
    EXPECT_FALSE(w->JobState()->Running());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// While the tick waits the user clicks the menu "Сверка" twice (open and shut), ticks the next
// record (the row the key that started the write leads to), presses F5, clicks into the period's
// first date and types a date. None of it runs meanwhile; once the tick is written all of it is
// taken in order: the menu opens and shuts, the second tick is posted by F5, whose save goes
// through, and the date is the one typed.
TEST_F(WhileAWriteWaits, WhatTheUserDoesMeanwhileIsTakenInOrderOnceTheTickIsWritten)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    struct MenuShows : QObject {
        QStringList Titles;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show)
                if (auto* m = qobject_cast<QMenu*>(o))
                    Titles << m->menuAction()->text();
            return false;
        }
    } shows;
    Variant first, second;
    QDate typed;
    TickWaitsWhile(
        [&] {
            ASSERT_NE(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            qApp->installEventFilter(&shows);
            QMenuBar* bar = w->MenuBar();
            const QPoint title = bar->actionGeometry(bar->actions().at(0)).center();
            testsupport::ServerClick(bar, title);
            testsupport::ServerClick(bar, title);
            testsupport::ServerKey(Grid()->Widget(), Qt::Key_Space);
            testsupport::ServerKey(Grid()->Widget(), Qt::Key_F5);
            QWidget* picker = w->FirstDTP->Widget();
            const TRect part = w->FirstDTP->PartRect(0);
            testsupport::ServerClick(picker, picker->mapFromGlobal(Global(w->FirstDTP, TPoint((part.Left + part.Right) / 2,
                                                                                               (part.Top + part.Bottom) / 2))));
            typed = model.SecondDate;
            QString digits = FormatDateTime(FormatSettings.ShortDateFormat, EncodeDate(typed.year(), typed.month(), typed.day()));
            digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
            testsupport::ServerType(picker, digits);
            // nothing of it has run
            EXPECT_TRUE(shows.Titles.isEmpty());
            EXPECT_FALSE(w->JobState()->Running());
            EXPECT_NE(w->FirstDTP->Date(), EncodeDate(typed.year(), typed.month(), typed.day()));
            EXPECT_TRUE(user.Calls.empty());
            user.Then(IDOK);
        },
        [&] {
            TDataSet* t = GridData(Grid());
            first = t->FieldByName(QStringLiteral("idRecord"))->Value();
            const int next = Grid()->Row() + 1 - Grid()->TopDataOffset();
            ASSERT_LT(next, Tree()->FlatVisibleCount());
            ASSERT_EQ(Tree()->GetFlatVisibleItem(next)->NodeType(), dntDataSetRecordEh) << "the ticked record is its group's last";
            Key(Qt::Key_Down);
            second = t->FieldByName(QStringLiteral("idRecord"))->Value();
        });
    ASSERT_NE(VarToStr(first), VarToStr(second));
    const TDateTime date = EncodeDate(typed.year(), typed.month(), typed.day());
    EXPECT_TRUE(PumpUntil([&] { return user.Calls.size() == 1 && !w->JobState()->Running() && w->FirstDTP->Date() == date; }))
        << user.Calls.size() << " boxes";
    qApp->removeEventFilter(&shows);
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(user.Calls[0].Text, QStringLiteral("Сохранение завершено"));
    EXPECT_EQ(shows.Titles, QStringList{QStringLiteral("&Сверка")});
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the second click did not shut the menu";
    for (const Variant& key : {first, second})
        EXPECT_TRUE(SqlColumn(QStringLiteral("SELECT hide FROM tmpDararedInv WHERE idRecord = ") + VarToStr(key)).at(0).AsBoolean())
            << VarToStr(key).toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}


// The window asked to close while the tick waits stays up and asks whether the write is to be
// given up; the user waits, the question goes and the keyboard is the window's again (no window
// manager here gives it back), the tick is written once the other program lets go and the
// window closes then without a word.
TEST_F(WhileAWriteWaits, AskedToCloseWhileATickWaitsTheWindowStaysAndClosesOnceItIsWritten)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    Variant key;
    bool shownMeanwhile = false;
    testsupport::TServerKeyboard keyboard;
    TickWaitsWhile(
        [&] {
            AskToClose();
            ASSERT_NO_FATAL_FAILURE(AnswerGiveUpQuestion(TGiveUpQuestion::WaitCaption()));
            shownMeanwhile = w->Widget()->isVisible() && GiveUpQuestion() == nullptr;
            const WId window = w->Widget()->effectiveWinId();
            EXPECT_TRUE(testsupport::WaitFor([&] { return keyboard.FocusWindow() == window; }))
                << "the keyboard went to window " << keyboard.FocusWindow();
        },
        [&] {
            key = GridData(Grid())->FieldByName(QStringLiteral("idRecord"))->Value();
            Key(Qt::Key_Down);
        });
    EXPECT_TRUE(shownMeanwhile);
    EXPECT_TRUE(testsupport::WaitFor([&] { return !w->Visible(); }));
    EXPECT_EQ(GiveUpQuestion(), nullptr);
    EXPECT_TRUE(user.Calls.empty()) << user.Calls.front().Text.toStdString();
    EXPECT_TRUE(SqlColumn(QStringLiteral("SELECT hide FROM tmpDararedInv WHERE idRecord = ") + VarToStr(key)).at(0).AsBoolean());
}

// Ctrl+T with a tick in edit while the other program holds the catalog, which lets go before the
// connection's time-out: the tick is written, and then the export, which says it is done.
TEST_F(WhileAWriteWaits, AnExportWaitsForItsTickAndIsMadeOnceItIsWritten)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    Variant key;
    const QString csv = dir.filePath(QStringLiteral("сверка.csv"));
    TickWaitsWhile([] {},
                   [&] {
                       key = GridData(Grid())->FieldByName(QStringLiteral("idRecord"))->Value();
                       user.ThenFiles({csv}).Then(IDOK);
                       testsupport::ServerKey(Grid()->Widget(), Qt::Key_T, Qt::ControlModifier);
                   });
    ASSERT_TRUE(PumpUntil([&] { return user.Calls.size() == 2u; })) << user.Calls.size() << " dialogs";
    EXPECT_EQ(user.Calls[1].Text, QStringLiteral("Выгрузка в CSV завершена."));
    EXPECT_TRUE(QFile::exists(csv));
    EXPECT_TRUE(SqlColumn(QStringLiteral("SELECT hide FROM tmpDararedInv WHERE idRecord = ") + VarToStr(key)).at(0).AsBoolean());
}

// Asked to close while a tick waits, the user chooses not to wait: the window closes, and the
// one box says which mark was not written, advising nothing the closing makes impossible.
class GivenUpOnClose : public WhileAWriteWaits {
protected:
    Variant key;
    QStringList saved;

    // The tick is written as LeaveKey is pressed.
    void LeaveAndGiveUp(int LeaveKey)
    {
        QString invoice;
        TickWaitsWhile(
            [&] {
                AskToClose();
                user.Then(IDOK);
                ASSERT_NO_FATAL_FAILURE(AnswerGiveUpQuestion(TGiveUpQuestion::GiveUpCaption()));
            },
            [&] {
                TDataSet* t = GridData(Grid());
                key = t->FieldByName(QStringLiteral("idRecord"))->Value();
                invoice = t->FieldByName(QStringLiteral("invoicefullname"))->AsString();
                Key(LeaveKey);
            },
            [&] { saved = SavedRows(); });
        EXPECT_TRUE(testsupport::WaitFor([&] { return !w->Visible(); })) << "the window stayed";
        EXPECT_EQ(GiveUpQuestion(), nullptr);
        ASSERT_EQ(user.Calls.size(), 1u);
        EXPECT_EQ(user.Calls[0].Text, QStringLiteral("Отметка «Пров.» ЭСЧФ %1 не записана: Ожидание базы данных прервано.").arg(invoice));
        EXPECT_FALSE(SqlColumn(QStringLiteral("SELECT hide FROM tmpDararedInv WHERE idRecord = ") + VarToStr(key)).at(0).AsBoolean());
    }
};

TEST_F(GivenUpOnClose, ATickLeftByAMove)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    LeaveAndGiveUp(Qt::Key_Down);
}

// F5 posts the tick before its save starts: the save is given up with it, not started after it,
// and no second question comes.
TEST_F(GivenUpOnClose, ATickPostedByF5AndTheSave)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    LeaveAndGiveUp(Qt::Key_F5);
    EXPECT_FALSE(w->JobState()->Running()) << "the save started";
    EXPECT_EQ(SavedRows(), saved);
}

// Asked to close while a tick waits, and the connection's time-out comes first: the box says
// the catalog is busy and advises trying later, and the window stays up so the user can.
TEST_F(SharedSummary, AskedToCloseWhileATickWaitsTillItsTimeOutTheWindowStays)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    testsupport::TCatalogLockHolder other;
    ASSERT_NO_FATAL_FAILURE(TickWhileHeld(other, 60));
    bool asked = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (asked || w->MainStatusBar->SimpleText() != kWaitNotice)
            return;
        asked = true;
        watch.stop();
        AskToClose();
    });
    watch.start();
    user.Then(IDOK);
    Key(Qt::Key_Down);
    watch.stop();
    ASSERT_TRUE(asked);
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_TRUE(user.Calls[0].Text.endsWith(QStringLiteral("Повторите действие позже."))) << user.Calls[0].Text.toStdString();
    testsupport::WaitEvents(200);
    EXPECT_TRUE(w->Widget()->isVisible());
    EXPECT_EQ(GiveUpQuestion(), nullptr);
    EXPECT_TRUE(other.Release());
}

// A signer deleted from the signers list waits for the other program as a tick does: the list
// and the main window's notice are painted meanwhile, and the entry goes once it lets go; a
// click on «Добавить» meanwhile opens the signer's form after that.
TEST_F(WhileAWriteWaits, ASignerDeletedWaitsWithTheListPaintedAndGoesOnceLetGo)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    StartProgram();
    const QString fio = model.Signers.at(0).Fio;
    const auto count = [&] {
        return SqlColumn(QStringLiteral("SELECT COUNT(*) FROM DararedSigners WHERE fio = '%1'").arg(fio)).at(0).AsInt64();
    };
    ASSERT_EQ(count(), 1);
    TfrmFilterSettings* list = nullptr;
    bool addForm = false;
    user.Then([&](TDialogCall& c) {
        list = dynamic_cast<TfrmFilterSettings*>(c.Form);
        EXPECT_NE(list, nullptr);
        if (!list)
            return int(mrCancel);
        testsupport::ActivateUntil(list->Widget(), [&] { return list->Widget()->isActiveWindow(); });
        EXPECT_TRUE(dm->SelectDararedSingersQ->Locate(QStringLiteral("fio"), Variant(fio), {}));
        user.Then(IDYES);
        WriteWaitsWhile(
            [&] {
                ExpectOnTheScreen(w->MainStatusBar);
                ExpectOnTheScreen(list->FilterSettingsDBGridEh);
                // its buttons take a click meanwhile once the deletion is over
                user.Then([&](TDialogCall& c) {
                    addForm = dynamic_cast<TfrmAddUpdDararedSigner*>(c.Form) != nullptr;
                    return int(mrCancel);
                });
                ClickToolButton(list->AddToolBtn);
                EXPECT_EQ(user.Calls.size(), 2u);
            },
            [&] { ClickToolButton(list->DeleteToolBtn); });
        EXPECT_TRUE(PumpUntil([&] { return user.Calls.size() == 3u; })) << "the click on «Добавить» was lost";
        return int(mrCancel);
    });
    w->FilterSettingsMMBtn->Click();
    ASSERT_EQ(user.Calls.size(), 3u);
    EXPECT_EQ(user.Calls[1].Text, QStringLiteral("Вы действительно хотите удалить запись?"));
    EXPECT_TRUE(addForm) << "not the signer's form";
    EXPECT_EQ(count(), 0);
}


TEST_F(WhileASaveWaits, ASearchIsToldBusyAndNotRun)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_NO_FATAL_FAILURE(SaveMeetsAnotherProgramsLock());

    QString hit = QStringLiteral("unset");
    user.Then([&](TDialogCall& c) {
        auto* f = dynamic_cast<TfrmSearch*>(c.Form);
        EXPECT_NE(f, nullptr);
        if (!f)
            return int(mrCancel);
        f->SearchEdit->SetFocus();
        testsupport::WaitEvents(30);
        Type(QStringLiteral("1"));
        Click(f->SearchBtn);
        hit = f->SearchStatusBar->SimpleText();
        return int(mrCancel);
    });
    user.Then(IDOK);
    Click(w->SearchBtn);
    ASSERT_EQ(user.Calls.size(), 2u);
    EXPECT_EQ(user.Calls[1].Text, QStringLiteral("Поиск не выполнен: ") + BusyText());
    EXPECT_EQ(hit, QString());
    EXPECT_EQ(w->SelectedPredprId(), 0);
    ASSERT_NO_FATAL_FAILURE(ClosesOnceTheSaveEnds());
}

TEST_F(WhileASaveWaits, ABranchFilterIsToldBusyAndNotApplied)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    Click(w->ShowFiltersBtn);
    ASSERT_TRUE(w->FiltersPanel->Visible());
    const QString branch = QString::number(model.Branches.at(1).Number);
    const int index = w->FilialRG->Items()->IndexOf(branch);
    ASSERT_GE(index, 0);
    const TRect box = w->FilialRG->ButtonRect(index);
    Click(w->FilialRG, TPoint(box.Left + 6, (box.Top + box.Bottom) / 2));
    ASSERT_EQ(w->FilialRG->ItemIndex(), index);
    ASSERT_NO_FATAL_FAILURE(SaveMeetsAnotherProgramsLock());

    user.Then(IDOK);
    Click(w->FilterBtn);
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(user.Calls[0].Text, QStringLiteral("Фильтр по филиалу %1 не применён: ").arg(branch) + BusyText());
    for (TDBGridEh* g : {w->InvDBGridEh, w->DuplicatesFilialDBGridEh, w->DuplicatesOblpoDBGridEh})
        EXPECT_FALSE(GridData(g)->Filtered()) << g->Name().toStdString();
    ASSERT_NO_FATAL_FAILURE(ClosesOnceTheSaveEnds());
}

// A tick left in edit, then F5 while another program holds the catalog: the tick is posted before
// the save starts (the save would delete its row as unchecked), cannot be written within the
// connection's time-out, and is told busy and taken back; the save then waits for the other
// program, and the window closes once the save is over.
TEST_F(WhileASaveWaits, ATickPostedBeforeTheSaveIsToldBusyAndTakenBack)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
    ASSERT_NO_FATAL_FAILURE(TickARecord());
    TDataSet* t = GridData(Grid());
    const QString invoice = t->FieldByName(QStringLiteral("invoicefullname"))->AsString();
    user.Then(IDOK);
    ASSERT_NO_FATAL_FAILURE(SaveMeetsAnotherProgramsLock());
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(user.Calls[0].Text, QStringLiteral("Отметка «Пров.» ЭСЧФ %1 не записана: ").arg(invoice) + BusyText());
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_FALSE(t->FieldByName(QStringLiteral("hide"))->AsBoolean());
    ASSERT_NO_FATAL_FAILURE(ClosesOnceTheSaveEnds());
    EXPECT_EQ(SqlColumn(QStringLiteral("SELECT COUNT(*) FROM tmpDararedInv WHERE hide = 1")).at(0).AsInt64(), 0);
}

// Asked to close while F5 waits, the user chooses not to wait: the save is cancelled, its box
// says in plain words that the reconciliation was not saved and the saved one is as it was, and
// the window closes.
TEST_F(WhileASaveWaits, AskedToCloseTheUserGivesTheSaveUpIsToldAndTheWindowCloses)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
    const QStringList saved = SavedRows();
    dm->SvodMDBConnection->SetCommandTimeout(120);
    ASSERT_TRUE(other.Hold(CatalogFile(), 60)) << other.Output().toStdString();
    Key(Qt::Key_F5);
    ASSERT_TRUE(PumpUntil([&] { return w->MainStatusBar->SimpleText() == kWaitNotice; }, 30000));
    AskToClose();
    EXPECT_TRUE(w->Widget()->isVisible());
    user.Then(IDOK);
    ASSERT_NO_FATAL_FAILURE(AnswerGiveUpQuestion(TGiveUpQuestion::GiveUpCaption()));
    ASSERT_NO_FATAL_FAILURE(ClosesWithoutTheSave(saved, 1));
}

// While F5 waits for the other program, "Отфильтровать" waits for the save's connection; the
// window asked to close meanwhile asks once, and not waiting gives up both the filter and the
// save: the filter is told, the save's box says in plain words what was not saved, no second
// question comes, and the window closes.
TEST_F(WhileASaveWaits, NotWaitingOnCloseGivesUpAWaitingFilterAndTheSave)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
    const QStringList saved = SavedRows();
    Click(w->ShowFiltersBtn);
    const TRect box = w->FilialRG->ButtonRect(0);
    Click(w->FilialRG, TPoint(box.Left + 6, (box.Top + box.Bottom) / 2));
    ASSERT_NO_FATAL_FAILURE(SaveMeetsAnotherProgramsLock());
    dm->SvodMDBConnection->SetCommandTimeout(120);
    int questions = 0;
    struct QuestionShows : QObject {
        int* Count;
        explicit QuestionShows(int* C) : Count(C) {}
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show && o->objectName() == TGiveUpQuestion::Name())
                ++*Count;
            return false;
        }
    } shows(&questions);
    qApp->installEventFilter(&shows);
    bool asked = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (asked || !UIWaiting())
            return;
        asked = true;
        watch.stop();
        AskToClose();
        user.Then(IDOK).Then(IDOK);
        AnswerGiveUpQuestion(TGiveUpQuestion::GiveUpCaption());
    });
    watch.start();
    Click(w->FilterBtn);
    watch.stop();
    ASSERT_TRUE(asked) << "the filter never waited";
    ASSERT_NO_FATAL_FAILURE(ClosesWithoutTheSave(saved, 2));
    qApp->removeEventFilter(&shows);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(user.Calls[0].Text.startsWith(QStringLiteral("Фильтр по филиалу "))) << user.Calls[0].Text.toStdString();
}

// The window destroyed from outside (a tool that takes windows away) while F5 waits: it is
// asked to close as the user would, stays for its save, and so shows again in a window of its
// own rather than leave the program without one; it closes once the save is over.
TEST_F(WhileASaveWaits, DestroyedFromOutsideTheWindowShowsAgainAndClosesOnceTheSaveEnds)
{
    if (testsupport::kUnderThreadSanitizer)
        GTEST_SKIP() << testsupport::kStartsAProcess;
    // as the program's start does
    WatchWindowsLostFromOutside();
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_NO_FATAL_FAILURE(SaveMeetsAnotherProgramsLock());
    QWindow* window = w->Widget()->windowHandle();
    const WId old = window->winId();
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(x));
    const auto mapped = [&](WId Id) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> a(
            xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, xcb_window_t(Id)), nullptr), &free);
        return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    };
    ASSERT_TRUE(mapped(old));
    xcb_destroy_window(x, xcb_window_t(old));
    xcb_flush(x);
    EXPECT_TRUE(testsupport::WaitFor([&] {
        QWindow* now = w->Widget()->windowHandle();
        return now && now->winId() != old && mapped(now->winId()) && GiveUpQuestion() != nullptr;
    })) << "the window did not show again";
    xcb_disconnect(x);
    EXPECT_TRUE(w->JobState()->Running());
    ASSERT_NO_FATAL_FAILURE(ClosesOnceTheSaveEnds());
}

}  // namespace
