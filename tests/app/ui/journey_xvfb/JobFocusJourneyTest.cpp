// The long jobs disable the window's controls while they run and give them back at their end;
// the keyboard has to come back with them. Keys enter as the window system delivers them, and
// the boxes the jobs show are the real ones, closed with Return.
#include "support/KeyboardPlace.h"
#include "support/ProgramUnderWindowManager.h"
#include "support/ServerInput.h"

#include "components/output/PrViewEh.h"
#include "components/output/PrvFrmEh.h"

#include <QMessageBox>
#include <QTimer>

using namespace journey;
using namespace testsupport;

namespace {

class JobFocusJourney : public ProgramWithRealWindows {
protected:
    void SetUp() override
    {
        ProgramWithRealWindows::SetUp();
        if (IsSkipped())
            return;
        // message boxes are the real ones; the file dialogs stay the script's
        UseRealWindows(false);
    }

    // Tab (or Shift+Tab) pressed until the control has the keyboard, a round of the window at most.
    ::testing::AssertionResult TabTo(TWinControl* c, bool Back = false)
    {
        for (int i = 0; i < 40 && QApplication::focusWidget() != c->Widget(); ++i)
            ServerKey(w->Widget(), Qt::Key_Tab, Back ? Qt::ShiftModifier : Qt::NoModifier);
        return HasKeyboard(c);
    }
    void TypeIntoPicker(const QDate& Date)
    {
        QString digits = FormatDateTime(FormatSettings.ShortDateFormat, EncodeDate(Date.year(), Date.month(), Date.day()));
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        ServerType(w->Widget(), digits);
    }

    // Key pressed and the job it starts (if any) run to its end; a box shown meanwhile is closed
    // with Return once it is up and active (its text in Boxes). The box shows from inside the
    // wait, so it is looked for from the event loop.
    void KeyClosingBoxes(Qt::Key Key, Qt::KeyboardModifiers Mods = Qt::NoModifier, QStringList* Boxes = nullptr)
    {
        QTimer look;
        look.setInterval(5);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isActiveWindow() || !QApplication::focusWidget())
                return;
            if (Boxes)
                *Boxes << box->text();
            ServerKey(box, Qt::Key_Return);
        });
        look.start();
        ServerKey(w->Widget(), Key, Mods);
        EXPECT_TRUE(WaitForJob());
        look.stop();
        EXPECT_TRUE(WaitFor([&] { return w->Widget()->isActiveWindow() && !QApplication::activeModalWidget(); }))
            << ActiveAndModal();
    }
    // The workbook by Space on its button and the reconciliation by Space on "Обновить": each
    // button has the keyboard back once its job has given the window back.
    void ReconcileByKeys()
    {
        ASSERT_TRUE(HasKeyboard(w->FirstDTP));
        TypeIntoPicker(model.FirstDate);
        ServerKey(w->Widget(), Qt::Key_Tab);
        ASSERT_TRUE(HasKeyboard(w->SecondDTP));
        TypeIntoPicker(model.SecondDate);
        ASSERT_TRUE(TabTo(w->LoadExcelFileBtn));
        user.ThenFiles({dir.filePath(QStringLiteral("desk_audit.xlsx"))});
        KeyClosingBoxes(Qt::Key_Space);
        EXPECT_EQ(w->MainStatusBar->SimpleText(), QStringLiteral("Обработка завершена"));
        EXPECT_TRUE(HasKeyboard(w->LoadExcelFileBtn)) << "after the import";
        ASSERT_TRUE(TabTo(w->UpdateBtn, true));
        KeyClosingBoxes(Qt::Key_Space);
        ASSERT_GT(dm->CompareMemTableEh->RecordCount(), 0);
        EXPECT_TRUE(HasKeyboard(w->UpdateBtn)) << "after the refresh";
    }
};

// F5 where the refresh left the keyboard, its box closed with Return, then F6: the saved result
// takes the keyboard, and Down moves its row at once.
TEST_F(JobFocusJourney, AfterSaveAndLoadDownMovesTheSavedResultsRow)
{
    ASSERT_NO_FATAL_FAILURE(ReconcileByKeys());
    QStringList boxes;
    KeyClosingBoxes(Qt::Key_F5, Qt::NoModifier, &boxes);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Сохранение завершено")});
    EXPECT_TRUE(HasKeyboard(w->UpdateBtn)) << "after the save";
    KeyClosingBoxes(Qt::Key_F6);
    ASSERT_TRUE(w->ShowsSavedResult());
    EXPECT_TRUE(HasKeyboard(Grid())) << "after the load";
    EXPECT_TRUE(DownMovesTheRow(Grid()));
}

// F6 before anything was saved: the load says so in a box, and once it is closed with Return the
// keyboard is in the (empty) result grid the load bound.
TEST_F(JobFocusJourney, ALoadThatFindsNothingLeavesTheKeyboardInTheGrid)
{
    ASSERT_NO_FATAL_FAILURE(ReconcileByKeys());
    QStringList boxes;
    KeyClosingBoxes(Qt::Key_F6, Qt::NoModifier, &boxes);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Сохранённые данные не найдены.")});
    ASSERT_TRUE(w->ShowsSavedResult());
    EXPECT_TRUE(HasKeyboard(Grid()));
}

// The keyboard in the result grid stays there through a save and its box, a load, an export
// and its box, and the print preview closed with Esc.
TEST_F(JobFocusJourney, TheResultGridKeepsTheKeyboardThroughEveryJob)
{
    ASSERT_NO_FATAL_FAILURE(ReconcileByKeys());
    ASSERT_TRUE(TabTo(Grid()));
    ASSERT_TRUE(DownMovesTheRow(Grid()));

    QStringList boxes;
    KeyClosingBoxes(Qt::Key_F5, Qt::NoModifier, &boxes);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Сохранение завершено")});
    EXPECT_TRUE(HasKeyboard(Grid())) << "after the save";
    EXPECT_TRUE(DownMovesTheRow(Grid())) << "after the save";

    KeyClosingBoxes(Qt::Key_F6);
    ASSERT_TRUE(w->ShowsSavedResult());
    EXPECT_TRUE(HasKeyboard(Grid())) << "after the load";
    EXPECT_TRUE(DownMovesTheRow(Grid())) << "after the load";

    boxes.clear();
    user.ThenFiles({dir.filePath(QStringLiteral("result.csv"))});
    KeyClosingBoxes(Qt::Key_T, Qt::ControlModifier, &boxes);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Выгрузка в CSV завершена.")});
    EXPECT_TRUE(HasKeyboard(Grid())) << "after the export";
    EXPECT_TRUE(DownMovesTheRow(Grid())) << "after the export";

    ServerKey(w->Widget(), Qt::Key_P, Qt::ControlModifier);
    TPreviewFormEh* preview = PreviewForm();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(WaitFor([&] { return preview->Widget()->isActiveWindow() && !PrinterPreview()->Printing(); }));
    ServerKey(preview->Widget(), Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !preview->Widget()->isVisible() && w->Widget()->isActiveWindow(); }));
    EXPECT_TRUE(HasKeyboard(Grid())) << "after the print preview";
    EXPECT_TRUE(DownMovesTheRow(Grid())) << "after the print preview";
}

}  // namespace
