// Two programs on one summary catalog: the window tests' fixtures. This window works on a
// saved reconciliation while another instance saves, or another program holds the catalog's
// write lock.
#pragma once

#include "support/CatalogLockHolder.h"
#include "support/ProgramOnXServer.h"
#include "support/ServerInput.h"
#include "support/ServerKeyboard.h"
#include "support/ThreadSanitizer.h"

#include "app/ui/uAddUpdDararedSigner.h"
#include "app/ui/uFilterSettings.h"
#include "app/ui/uSearch.h"
#include "platform/ado/SqlEngine.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WaitInput.h"
#include "platform/vcl/WindowLoss.h"

#include <QAbstractButton>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

namespace journey {

inline const QString kWaitNotice = QStringLiteral("Сводная база занята другой программой, ожидание…");
// What a save given up when the window closes says.
inline const QString kSaveGivenUp = QStringLiteral("Сверка не сохранена: вы решили не ждать, пока другая программа освободит "
                                                   "сводную базу данных. Ранее сохранённая сверка не изменена.");

class SharedSummary : public ProgramOnXServer {
protected:
    QString SummaryFolder() const { return dir.filePath(demo::SummaryFolderName()); }
    QString CatalogFile() const { return QDir(SummaryFolder()).filePath(QStringLiteral("maindatabase.sqlite")); }
    // What a statement that met the other program's lock past its time-out says.
    QString BusyText() const
    {
        return QStringLiteral("Файл базы данных \"%1\" занят другой программой. Повторите действие позже.")
            .arg(QDir::toNativeSeparators(CatalogFile()));
    }

    // Another instance saves the same result through a connection of its own: its save deletes
    // the rows not checked and writes them again, under new record numbers.
    void AnotherInstanceSaves()
    {
        const QString columns = QStringLiteral(
            "idPredpr, invoicefullname, datetrans, status, recipientname, signerfio, namepredpr, docnumber, docdate, "
            "ndsexcel, ndsspr, ndsinvoice, totalcostinv, totalcostvatinv, filial, svplace, numbuhspr, numdocpart");
        auto other = TSqlSession::Connect(demo::DemoConnectionString(SummaryFolder(), QStringLiteral("maindatabase")));
        other->BeginTrans();
        other->Execute(QStringLiteral("DECLARE @last int\nSELECT @last = MAX(idRecord) FROM tmpDararedInv\n"
                                      "INSERT INTO tmpDararedInv (%1) SELECT %1 FROM tmpDararedInv WHERE hide = 0\n"
                                      "DELETE FROM tmpDararedInv WHERE hide = 0 AND idRecord <= @last")
                           .arg(columns));
        other->CommitTrans();
    }
    // The saved rows as the catalog holds them: record number, e-invoice, check mark.
    QStringList SavedRows()
    {
        QStringList rows;
        auto r = dm->SvodMDBConnection->Session().Open(
            QStringLiteral("SELECT idRecord, invoicefullname, hide FROM tmpDararedInv ORDER BY idRecord"));
        for (const auto& row : r->FetchAll())
            rows << VarToStr(row[0]) + u'|' + VarToStr(row[1]) + u'|' + VarToStr(row[2]);
        return rows;
    }
    // A record of the saved reconciliation ticked (left in edit) while another program holds
    // the catalog for Seconds; the connection waits for it two seconds at most.
    void TickWhileHeld(testsupport::TCatalogLockHolder& Other, int Seconds)
    {
        StartProgram();
        ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
        ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
        dm->SvodMDBConnection->SetCommandTimeout(2);
        ASSERT_TRUE(Other.Hold(CatalogFile(), Seconds)) << Other.Output().toStdString();
        ASSERT_NO_FATAL_FAILURE(TickARecord());
    }
    // The question a window asked to close while a write waits puts, once it shows.
    static QMessageBox* GiveUpQuestion()
    {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->objectName() == TGiveUpQuestion::Name() && t->isVisible())
                return qobject_cast<QMessageBox*>(t);
        return nullptr;
    }
    // Its button of that caption clicked.
    static void AnswerGiveUpQuestion(const QString& Caption)
    {
        ASSERT_TRUE(testsupport::WaitFor([] { return GiveUpQuestion() != nullptr; })) << "no question";
        for (QAbstractButton* b : GiveUpQuestion()->buttons())
            if (b->text() == Caption) {
                testsupport::ServerClick(b, b->rect().center());
                return;
            }
        FAIL() << "no button " << Caption.toStdString();
    }
    // The ticked record, as the table has it now.
    bool TableHide(const Variant& Key)
    {
        TDataSet* t = GridData(Grid());
        EXPECT_TRUE(t->Locate(QStringLiteral("idRecord"), Key, {}));
        return t->FieldByName(QStringLiteral("hide"))->AsBoolean();
    }
};

// Another program holds the summary catalog's write lock (for a minute at most) as this window
// writes to it on the UI thread (a tick, a signer deleted): the window waits for it without
// freezing. Whatever the test does meanwhile runs from the wait's own handling of events, once
// the status bar says it waits.
class WhileAWriteWaits : public SharedSummary {
protected:
    testsupport::TCatalogLockHolder other;
    QTimer watch;
    bool seen = false;

    void TearDown() override
    {
        watch.stop();
        other.Release();
        SharedSummary::TearDown();
    }
    // Write meets the other program's lock; Meanwhile runs once it waits, then the other
    // program lets go.
    void WriteWaitsWhile(const std::function<void()>& Meanwhile, const std::function<void()>& Write)
    {
        // the other program is not waited for longer than it holds the lock
        dm->SvodMDBConnection->SetCommandTimeout(120);
        ASSERT_TRUE(other.Hold(CatalogFile(), 60)) << other.Output().toStdString();
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&, Meanwhile] {
            if (seen || w->MainStatusBar->SimpleText() != kWaitNotice)
                return;
            seen = true;
            watch.stop();
            Meanwhile();
            EXPECT_TRUE(other.Release());
        });
        watch.start();
        Write();
        watch.stop();
        EXPECT_TRUE(seen) << "the window never said it waits";
    }
    // A record of the saved reconciliation ticked, to be written as the row is left; Before
    // runs on the loaded reconciliation before the tick.
    void TickWaitsWhile(const std::function<void()>& Meanwhile, const std::function<void()>& Leave,
                        const std::function<void()>& Before = {})
    {
        StartProgram();
        ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
        ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
        if (Before) {
            ASSERT_NO_FATAL_FAILURE(Before());
        }
        ASSERT_NO_FATAL_FAILURE(TickARecord());
        WriteWaitsWhile(Meanwhile, Leave);
    }
    // A click on a tool bar's button, where it lies on its bar.
    static void ClickToolButton(TControl* Button)
    {
        Click(Button->Parent(), TPoint(Button->Left() + Button->Width() / 2, Button->Top() + Button->Height() / 2));
    }
    // What the control shows on the screen is what it paints now.
    static void ExpectOnTheScreen(TWinControl* c)
    {
        QWidget* widget = c->Widget();
        EXPECT_TRUE(
            testsupport::WaitFor([&] { return testsupport::OffFromOwnPainting(widget, testsupport::ScreenShot(widget)) == 0; }))
            << c->Name().toStdString() << " is not on the screen as it paints itself";
    }
};

// Another program holds the summary catalog's write lock and this window's save (F5) waits for
// it inside a statement, holding the connection. What the window then does on the connection
// waits for the save no longer than the connection's time-out: a box names the busy file and
// what was not done, and the window stays usable and closes at once.
class WhileASaveWaits : public SharedSummary {
protected:
    testsupport::TCatalogLockHolder other;

    void TearDown() override
    {
        other.Release();
        SharedSummary::TearDown();
    }
    // The save started while the other program holds the lock (for a minute at most), waiting.
    void SaveMeetsAnotherProgramsLock()
    {
        dm->SvodMDBConnection->SetCommandTimeout(2);
        ASSERT_TRUE(other.Hold(CatalogFile(), 60)) << other.Output().toStdString();
        Key(Qt::Key_F5);
        ASSERT_TRUE(PumpUntil([&] { return w->MainStatusBar->SimpleText() == kWaitNotice; }, 30000))
            << w->MainStatusBar->SimpleText().toStdString();
        ASSERT_TRUE(w->JobState()->Running());
    }
    // The window asked to close stays up while the save waits, asking whether it is to be given
    // up; once the other program lets go, the save goes through, says so in place of the
    // question, and the window closes.
    void ClosesOnceTheSaveEnds()
    {
        const size_t told = user.Calls.size();
        AskToClose();
        EXPECT_TRUE(w->Widget()->isVisible()) << "the window went before its save";
        EXPECT_TRUE(testsupport::WaitFor([] { return GiveUpQuestion() != nullptr; })) << "no question";
        EXPECT_EQ(user.Calls.size(), told) << "closing told something";
        EXPECT_TRUE(w->JobState()->Running()) << "the save did not wait for the other program";
        // one box at a time: the question goes as the save's box comes
        bool questionGone = false;
        user.Then([&](TDialogCall&) {
            questionGone = GiveUpQuestion() == nullptr;
            return IDOK;
        });
        ASSERT_TRUE(other.Release());
        ASSERT_TRUE(WaitForJob());
        ASSERT_EQ(user.Calls.size(), told + 1);
        EXPECT_EQ(user.Calls.back().Text, QStringLiteral("Сохранение завершено"));
        EXPECT_TRUE(questionGone) << "the box came over the question";
        EXPECT_TRUE(testsupport::WaitFor([&] { return !w->Widget()->isVisible(); })) << "the window did not close after the save";
        EXPECT_EQ(GiveUpQuestion(), nullptr);
    }
    // The save given up as the window was asked to close: the window goes, the last of Boxes
    // boxes says in plain words what was not saved, and the saved reconciliation is as it was.
    void ClosesWithoutTheSave(const QStringList& Saved, size_t Boxes)
    {
        ASSERT_TRUE(WaitForJob());
        EXPECT_TRUE(testsupport::WaitFor([&] { return !w->Widget()->isVisible(); })) << "the window stayed";
        ASSERT_EQ(user.Calls.size(), Boxes);
        EXPECT_EQ(user.Calls.back().Text, kSaveGivenUp);
        ASSERT_TRUE(other.Release());
        EXPECT_EQ(SavedRows(), Saved);
    }
};

}  // namespace journey
