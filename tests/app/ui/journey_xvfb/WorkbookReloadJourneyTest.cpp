// The day's workbooks loaded again after one of them was refused for formulas without values: the
// boxes are the real ones, read and answered through the X server; the file dialog is the script's.
#include "support/KeyboardPlace.h"
#include "support/ProgramUnderWindowManager.h"
#include "support/ServerInput.h"

#include "platform/sheets/SheetFixtures.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>

using namespace journey;
using namespace testsupport;

namespace {

class WorkbookReloadJourney : public ProgramWithRealWindows {
protected:
    void SetUp() override
    {
        ProgramWithRealWindows::SetUp();
        if (!IsSkipped())
            UseRealWindows(false);
    }

    // A desk-audit workbook of Rows e-invoices numbered from First. Uncalculated: its VAT is a
    // formula the file keeps 0 for and asks to be calculated on opening, as programs that
    // calculate nothing write it.
    QString Book(const QString& Name, int First, int Rows, bool Uncalculated = false)
    {
        auto text = [](const QString& at, const QString& v) {
            return QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(at, v);
        };
        XlsxParts p;
        p.XfNumFmtIds = {0, 14};
        p.FullCalcOnLoad = Uncalculated;
        p.SheetData = QStringLiteral("<row r=\"1\">") + text(QStringLiteral("A1"), QStringLiteral("Код страны поставщика")) +
                      QStringLiteral("</row>");
        for (int r = 2; r < Rows + 2; ++r) {
            const QString n = QString::number(r);
            const QString vat = Uncalculated ? QStringLiteral("<c r=\"AQ%1\"><f>AO%1*AP%1/100</f><v>0</v></c>").arg(n)
                                             : QStringLiteral("<c r=\"AQ%1\"><v>200</v></c>").arg(n);
            p.SheetData += QStringLiteral("<row r=\"%1\">").arg(n) + text(u'A' + n, QStringLiteral("112")) +
                           text(u'B' + n, QStringLiteral("190000001")) + text(u'D' + n, QStringLiteral("ООО Ромашка")) +
                           text(u'O' + n, QStringLiteral("190000001-2024-%1").arg(First + r, 10, 10, QLatin1Char('0'))) +
                           QStringLiteral("<c r=\"T%1\" s=\"1\"><v>45332</v></c><c r=\"AO%1\"><v>1000</v></c>"
                                          "<c r=\"AP%1\"><v>20</v></c>").arg(n) +
                           vat + QStringLiteral("<c r=\"AR%1\"><v>1200</v></c></row>").arg(n);
        }
        const QString path = dir.filePath(Name);
        WriteXlsx(path, p);
        return path;
    }

    // A click on the button, then the job it starts run to its end. Each box shown meanwhile is
    // read (its caption, icon, buttons and text, and where it opened) and answered with Answer once it is up and has
    // the keyboard.
    struct TSeenBox {
        QString Title, Text;
        QMessageBox::Icon Icon;
        QStringList Buttons;
    };
    std::vector<TSeenBox> ClickAnswering(TWinControl* c, Qt::Key Answer)
    {
        std::vector<TSeenBox> seen;
        QPointer<QMessageBox> answered;
        QTimer look;
        look.setInterval(5);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == answered || !box->isActiveWindow() || !QApplication::focusWidget())
                return;
            answered = box;
            // over the window, as the toolkit centres it, not where its first size put it
            const QPoint off = box->geometry().center() - w->Widget()->geometry().center();
            EXPECT_TRUE(std::abs(off.x()) <= 16 && std::abs(off.y()) <= 40)
                << box->windowTitle().toStdString() << " opened off the window's centre by " << off.x() << ", "
                << off.y() << " (" << w->Widget()->geometry().width() << " wide)";
            TSeenBox b{box->windowTitle(), box->text(), box->icon(), {}};
            for (QAbstractButton* button : box->buttons())
                b.Buttons << button->text();
            seen.push_back(b);
            ServerKey(box, Answer);
        });
        look.start();
        Click(c);
        EXPECT_TRUE(WaitForJob());
        look.stop();
        EXPECT_TRUE(WaitFor([&] { return w->Widget()->isActiveWindow() && !QApplication::activeModalWidget(); }))
            << ActiveAndModal();
        return seen;
    }

    int LoadedRows()
    {
        auto q = CreateUnique<TADOQuery>(nullptr);
        q->SetConnection(dm->SvodMDBConnection);
        q->SQL()->SetText(QStringLiteral("SELECT COUNT(*) AS n FROM #svexceltmp"));
        q->Open();
        return q->FieldByName(QStringLiteral("n"))->AsInteger();
    }
};

}  // namespace

// Four workbooks, one of them written without calculated values: its box says how to have a
// spreadsheet program store the values and that the day's workbooks go in again together. The
// recalculated one chosen alone is asked about first, naming every workbook it would replace with
// the rows each gave; No keeps them. All four chosen together load whole.
TEST_F(WorkbookReloadJourney, TheQuestionNamesTheWorkbooksALoadReplaces)
{
    const QString jan = Book(QStringLiteral("январь.xlsx"), 100, 3), feb = Book(QStringLiteral("февраль.xlsx"), 200, 2),
                  mar = Book(QStringLiteral("март.xlsx"), 300, 4),
                  apr = Book(QStringLiteral("апрель.xlsx"), 400, 5, true),
                  recalculated = Book(QStringLiteral("апрель (пересчитан).xlsx"), 400, 5);
    user.ThenFiles({jan, feb, mar, apr});
    std::vector<TSeenBox> boxes = ClickAnswering(w->LoadExcelFileBtn, Qt::Key_Return);
    ASSERT_EQ(boxes.size(), 1u);
    const QString advice = boxes[0].Text.split(u'\n').value(0);
    EXPECT_TRUE(advice.startsWith(QStringLiteral("В файле апрель.xlsx у формул нет вычисленных значений (строк: 5)")))
        << advice.toStdString();
    for (const QString& step : {QStringLiteral("пересчитайте все формулы"), QStringLiteral("Пересчитать безусловно, Ctrl+Shift+F9"),
                                QStringLiteral("Правка → Пересчитать, F9"), QStringLiteral("загрузите все файлы КК снова вместе")})
        EXPECT_TRUE(advice.contains(step)) << step.toStdString() << " / " << advice.toStdString();
    ASSERT_EQ(LoadedRows(), 9);

    // the recalculated workbook alone: the question, answered No
    boxes = ClickAnswering(w->LoadExcelFileBtn, Qt::Key_Escape);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Title, QStringLiteral("Загрузка файла"));
    EXPECT_EQ(boxes[0].Icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[0].Buttons, (QStringList{QStringLiteral("&Да"), QStringLiteral("&Нет")}));
    EXPECT_EQ(boxes[0].Text.split(u'\n'),
              (QStringList{QStringLiteral("Файлы камерального контроля уже были загружены в программу:"),
                           QStringLiteral("январь.xlsx — строк: 3"), QStringLiteral("февраль.xlsx — строк: 2"),
                           QStringLiteral("март.xlsx — строк: 4"), QStringLiteral("апрель.xlsx — строк: 0"),
                           QStringLiteral("Новая загрузка заменит их все: выберите вместе все нужные файлы."),
                           QStringLiteral("Продолжить?")}));
    EXPECT_EQ(user.Calls.size(), 1u) << "the files were asked for after No";
    EXPECT_EQ(LoadedRows(), 9);

    // all four together: Yes, and every row loads with no other box
    user.ThenFiles({jan, feb, mar, recalculated});
    boxes = ClickAnswering(w->LoadExcelFileBtn, Qt::Key_Return);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Title, QStringLiteral("Загрузка файла"));
    EXPECT_EQ(LoadedRows(), 14);
    EXPECT_EQ(w->MainStatusBar->SimpleText(), QStringLiteral("Обработка завершена"));
}
