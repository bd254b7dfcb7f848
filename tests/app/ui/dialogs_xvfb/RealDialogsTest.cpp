// The program's real dialogs on the X server under a window manager, nobody answering for the
// user: each kind (message boxes, the open and save dialogs, the print and page setup dialogs,
// the list dialogs, the search dialog, the print's setup dialog, the question before a load) is
// shown several times in a row and must get painted each time with nothing else happening
// meanwhile, with its caption in its frame; the open dialog's file-name box takes a typed path
// and the workbook loads; the open dialog lists a folder in Russian.
#include "support/ProgramUnderWindowManager.h"
#include "support/ServerInput.h"

#include "components/output/PrnDbgeh.h"
#include "components/output/PrnDgDlg.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>

#include <map>

using namespace journey;
using namespace testsupport;

namespace {

bool OneColour(const QImage& img)
{
    const QRgb first = img.pixel(0, 0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != first)
                return false;
    return true;
}

// The screen's pixels of a rectangle in global coordinates (as a screenshot of the root
// window holds them).
QImage ScreenRect(const QRect& r)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage().convertToFormat(
        QImage::Format_RGB32);
}

QRect GlobalRect(QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// Whether the screen shows the window's own picture where it stands, not what lay beneath it
// before: nine pixels in ten as the window paints itself.
bool ShowsItself(QWidget* w)
{
    const QImage screen = ScreenRect(GlobalRect(w));
    const QImage own = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (screen.size() != own.size() || OneColour(own))
        return false;
    qsizetype same = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
            same += screen.pixel(x, y) == own.pixel(x, y);
    return same * 10 >= qsizetype(own.width()) * own.height() * 9;
}

class RealDialogs : public ProgramUnderWindowManager {
protected:
    TDialogHook saved;

    void SetUp() override
    {
        ProgramUnderWindowManager::SetUp();
        // nobody scripts the user: every dialog is the real one
        if (!IsSkipped())
            saved = SetDialogHook({});
    }
    void TearDown() override
    {
        SetDialogHook(saved);
        ProgramUnderWindowManager::TearDown();
    }

    // Open shows a dialog and returns once it has closed. Meanwhile the dialog is waited for
    // and held to what the user must come to see with no further input: its own pixels painted
    // on the screen, its caption Title in a painted frame; then Act closes it. Only the events
    // already under way are let run, so a dialog that waits for some later event fails. Over
    // another dialog (Under), that one is the modal window again once it has closed.
    void ShowAndLook(const QString& What, const QString& Title, const std::function<void()>& Open,
                     const std::function<void(QWidget*)>& Act, QWidget* Under = nullptr)
    {
        SCOPED_TRACE(What.toStdString());
        bool seen = false;
        auto poll = std::make_shared<QTimer>();
        poll->setInterval(5);
        QObject::connect(poll.get(), &QTimer::timeout, [&, poll] {
            QWidget* d = QApplication::activeModalWidget();
            if (!d || !d->isVisible() || d == Under)
                return;
            poll->stop();
            seen = true;
            // the frame the manager draws around it holds the caption's ink
            auto captionBar = [d] {
                const QRect frame = ManagedFrame(d), client = GlobalRect(d);
                return QRect(frame.left(), frame.top(), frame.width(), client.top() - frame.top());
            };
            bool painted = false, captioned = false;
            WaitFor([&] {
                painted = ShowsItself(d);
                const QRect bar = captionBar();
                captioned = bar.height() > 5 && !OneColour(ScreenRect(bar));
                return painted && captioned;
            });
            EXPECT_TRUE(painted) << "never painted after it showed";
            EXPECT_TRUE(captioned) << "never captioned after it showed";
            EXPECT_EQ(d->windowTitle(), Title);
            SavePicture(ScreenRect(ManagedFrame(d)), What + QStringLiteral(".png"));
            QPointer<QWidget> shown(d);
            Act(d);
            // A check on the way that failed leaves the answer unsent, and the dialog would wait
            // for good (the test to its time limit): it is closed, the failure already told. (A
            // form's modal loop closes it only once this returns, so no wait for that here.)
            if (HasFatalFailure() && shown && shown->isVisible()) {
                shown->close();
                if (shown && shown->isVisible())
                    shown->hide();
            }
        });
        poll->start();
        Open();
        poll->stop();
        EXPECT_TRUE(seen) << "no dialog showed";
        EXPECT_EQ(QApplication::activeModalWidget(), Under);
    }

    static void Escape(QWidget* d) { ServerKey(d, Qt::Key_Escape); }
    static void Enter(QWidget* d) { ServerKey(d, Qt::Key_Return); }
};

}  // namespace

// Each kind three times in a row, one test per kind: a machine under load takes long over every
// showing, and all kinds in one test could outlast a test's time limit.
class RealDialogKinds : public RealDialogs, public testing::WithParamInterface<int> {
protected:
    struct Kind {
        const char* Name;
        QString Title;
        std::function<void()> Open;
        std::function<void(QWidget*)> Act;
    };
    Kind KindOf(int i)
    {
        auto close = [](QWidget* d) { d->close(); };
        switch (i) {
        case 0:
            return {"message box", w->Caption(), [this] { w->SaveStateMMBtn->Click(); }, Enter};
        case 1:
            return {"open dialog", QStringLiteral("Открыть"), [this] { Click(w->LoadExcelFileBtn); },
                    [](QWidget* d) {
                        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                        ASSERT_NE(name, nullptr);
                        EXPECT_TRUE(name->isVisible());
                        // painted with its dialog, nothing else happening meanwhile
                        EXPECT_TRUE(WaitFor([&] { return !OneColour(ScreenRect(GlobalRect(name))); }));
                        Escape(d);
                    }};
        case 2:
            return {"save dialog", QStringLiteral("Сохранить как"), [this] { w->XLSSaveDialog->Execute(); }, Escape};
        case 3:
            return {"print dialog", QStringLiteral("Печать"),
                    [this] { CreateUnique<TPrintDialog>(w.get())->Execute(); }, Escape};
        case 4:
            return {"page setup", QStringLiteral("Параметры страницы"),
                    [this] { CreateUnique<TPrinterSetupDialog>(w.get())->Execute(); }, Escape};
        case 5:
            return {"filter list", QStringLiteral("Настройка фильтров"), [this] { w->FilterSettingsMMBtn->Click(); },
                    close};
        case 6:
            return {"zero-exclusion list", QStringLiteral("Настройка обнуления ЭЧСФ"),
                    [this] { w->ZeroExcludeMMBtn->Click(); }, close};
        case 7:
            return {"print setup", QStringLiteral("Настройка принтера"), [this] { w->PrintDBGridEh->PrinterSetupDialog(); },
                    Escape};
        case 9:
            // the question before a load that replaces loaded workbooks, answered No
            return {"load question", QStringLiteral("Загрузка файла"),
                    [this] {
                        dm->LoadedWorkbooks = {{dir.filePath(QStringLiteral("январь.xlsx")), 466},
                                               {dir.filePath(QStringLiteral("февраль.xlsx")), 0}};
                        Click(w->LoadExcelFileBtn);
                    },
                    [](QWidget* d) {
                        auto* box = qobject_cast<QMessageBox*>(d);
                        ASSERT_NE(box, nullptr);
                        EXPECT_TRUE(box->text().contains(QStringLiteral("\nянварь.xlsx — строк: 466\nфевраль.xlsx — строк: 0\n")))
                            << box->text().toStdString();
                        Escape(d);
                    }};
        default:
            return {"search", QStringLiteral("Поиск предприятия"), [this] { Click(w->SearchBtn); }, close};
        }
    }
};

TEST_P(RealDialogKinds, IsPaintedAtOnceEveryTime)
{
    const Kind kind = KindOf(GetParam());
    for (int round = 0; round < 3; ++round)
        ShowAndLook(QStringLiteral("%1 %2").arg(QString::fromUtf8(kind.Name)).arg(round), kind.Title, kind.Open,
                    kind.Act);
}

INSTANTIATE_TEST_SUITE_P(EachKind, RealDialogKinds, testing::Range(0, 10));

// Whether a column of the picture, between its rows Top and Bottom, holds one colour only.
bool BlankColumn(const QImage& img, int X, int Top, int Bottom)
{
    for (int y = Top; y <= Bottom; ++y)
        if (img.pixel(X, y) != img.pixel(X, Top))
            return false;
    return true;
}

// The print's setup dialog as the user has it: its "Настройка принтера" button shows its whole
// caption, and a top margin past the paper typed in and left by Tab is refused in one box of its
// own; once that box is gone the keyboard is back in the field and no other box follows, and Esc
// then leaves the dialog with the margin as it was.
TEST_F(RealDialogs, ThePrintSetupShowsItsButtonWholeAndRefusesAMarginPastThePaperOnce)
{
    const Currency before = w->PrintDBGridEh->Page()->TopMargin();
    ShowAndLook(QStringLiteral("print setup margin"), QStringLiteral("Настройка принтера"),
                [this] { w->PrintDBGridEh->PrinterSetupDialog(); },
                [&](QWidget* d) {
                    TfPrnDBGridEhSetupDialog* f = PrnDBGridEhSetupDialog();
                    ASSERT_EQ(f->Widget(), d);
                    // the caption's ink keeps clear of the button's sides: a cut caption runs into them
                    QWidget* button = f->bPrinterSetupDialog->Widget();
                    const QImage face = ScreenRect(GlobalRect(button));
                    SavePicture(face, QStringLiteral("print setup button.png"));
                    EXPECT_TRUE(BlankColumn(face, 4, 3, face.height() - 4)) << "the caption is cut on the left";
                    EXPECT_TRUE(BlankColumn(face, face.width() - 5, 3, face.height() - 4))
                        << "the caption is cut on the right";
                    EXPECT_FALSE(OneColour(face.copy(4, 3, face.width() - 8, face.height() - 6)));

                    QWidget* edit = f->seUpMargin->Widget();
                    ASSERT_TRUE(ActivateUntil(d, [&] { return QApplication::focusWidget() == edit; },
                                              [&] { f->seUpMargin->SetFocus(); }));
                    f->seUpMargin->SetText(QString());
                    ServerType(d, QStringLiteral("9999999999999999"));
                    ShowAndLook(QStringLiteral("margin refused"), w->Caption(),
                                [&] { ServerKey(d, Qt::Key_Tab); },
                                [&](QWidget* box) {
                                    auto* m = qobject_cast<QMessageBox*>(box);
                                    ASSERT_NE(m, nullptr);
                                    EXPECT_TRUE(m->text().startsWith(QStringLiteral("Поле «Верхний»: допустим отступ от 0 до ")))
                                        << m->text().toStdString();
                                    Escape(box);
                                },
                                d);
                    ASSERT_TRUE(WaitFor([&] { return d->isActiveWindow() && QApplication::focusWidget() == edit; }));
                    QCoreApplication::processEvents();
                    EXPECT_EQ(QApplication::activeModalWidget(), d) << "another box came";
                    Escape(d);
                });
    EXPECT_EQ(w->PrintDBGridEh->Page()->TopMargin(), before);
}

// the path typed into the open dialog's file-name box is the workbook loaded
TEST_F(RealDialogs, TheOpenDialogTakesATypedPath)
{
    const QString book = dir.filePath(QStringLiteral("desk_audit.xlsx"));
    ShowAndLook(QStringLiteral("open dialog typed"), QStringLiteral("Открыть"), [&] { Click(w->LoadExcelFileBtn); },
                [&](QWidget* d) {
                    auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    ASSERT_NE(name, nullptr);
                    // the box has the keyboard once the manager has made the dialog active
                    ASSERT_TRUE(ActivateUntil(d, [&] { return QApplication::focusWidget() == name; }));
                    ServerType(d, book);
                    EXPECT_EQ(name->text(), book);
                    Enter(d);
                });
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(w->XLSOpenDialog->FileName(), book);
    EXPECT_EQ(w->MainStatusBar->SimpleText(), QStringLiteral("Обработка завершена"));
    EXPECT_TRUE(w->UpdateBtn->Enabled());
}

// A question of one short word keeps its whole caption in the frame: the title bar holds the
// caption in the manager's bold title face beside the frame's icon and three buttons, each as
// wide as the bar is high.
TEST_F(RealDialogs, AShortQuestionKeepsItsWholeCaption)
{
    int room = 0, needed = 0;
    ShowAndLook(QStringLiteral("short question"), w->Caption(),
                [&] { MessageDlg(QStringLiteral("Удалить?"), mtConfirmation, {mbOK, mbCancel}); },
                [&](QWidget* d) {
                    const QRect frame = ManagedFrame(d), client = GlobalRect(d);
                    const int bar = client.top() - frame.top();
                    room = frame.width() - 4 * bar;
                    QFont title(QStringLiteral("sans"));
                    title.setPointSize(8);
                    title.setBold(true);
                    needed = QFontMetrics(title).horizontalAdvance(d->windowTitle());
                    Escape(d);
                });
    EXPECT_GE(room, needed);
}

// The open dialog lists a folder in Russian, as the rest of the program speaks: the column
// titles, a folder's kind, a workbook's kind, its size in kilobytes and its date written
// day first with digits only.
TEST_F(RealDialogs, TheOpenDialogListsTheFolderInRussian)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Архив")));
    const QString book = dir.filePath(QStringLiteral("desk_audit.xlsx"));
    w->XLSOpenDialog->SetInitialDir(dir.path());
    QStringList titles;
    std::map<QString, QStringList> rows;
    ShowAndLook(QStringLiteral("open dialog in Russian"), QStringLiteral("Открыть"), [&] { Click(w->LoadExcelFileBtn); },
                [&](QWidget* d) {
                    auto* list = d->findChild<QTreeView*>(QStringLiteral("treeView"));
                    ASSERT_NE(list, nullptr);
                    QAbstractItemModel* m = list->model();
                    const QModelIndex root = list->rootIndex();
                    // the folder is read in the background: both entries, their dates known
                    ASSERT_TRUE(WaitFor([&] {
                        rows.clear();
                        for (int r = 0; r < m->rowCount(root); ++r) {
                            QStringList cells;
                            for (int c = 0; c < m->columnCount(root); ++c)
                                cells << m->index(r, c, root).data().toString();
                            rows[cells.first()] = cells;
                        }
                        return rows.count(QStringLiteral("Архив")) && rows.count(QStringLiteral("desk_audit.xlsx")) &&
                               !rows[QStringLiteral("desk_audit.xlsx")].value(3).isEmpty();
                    }));
                    for (int c = 0; c < m->columnCount(root); ++c)
                        titles << m->headerData(c, Qt::Horizontal).toString();
                    // the size and the date stand whole in their columns, not cut short
                    const QStringList& cells = rows[QStringLiteral("desk_audit.xlsx")];
                    for (int c : {1, 3})
                        EXPECT_GE(list->header()->sectionSize(c), list->fontMetrics().horizontalAdvance(cells[c]))
                            << cells[c].toStdString();
                    Escape(d);
                });
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Имя"), QStringLiteral("Размер"), QStringLiteral("Тип"),
                                   QStringLiteral("Дата изменения")}));
    const QStringList folder = rows[QStringLiteral("Архив")], workbook = rows[QStringLiteral("desk_audit.xlsx")];
    ASSERT_EQ(folder.size(), 4);
    ASSERT_EQ(workbook.size(), 4);
    EXPECT_EQ(folder[2], QStringLiteral("Папка"));
    EXPECT_EQ(folder[1], QString());
    const QFileInfo info(book);
    EXPECT_EQ(workbook[1], QString::number((info.size() + 1023) / 1024) + QStringLiteral(" КБ"));
    EXPECT_TRUE(workbook[2].contains(QRegularExpression(QStringLiteral("^[А-Яа-яЁё]")))) << workbook[2].toStdString();
    // a date and time as the program writes them: day first, the hour without a leading zero
    EXPECT_EQ(workbook[3], info.lastModified().toString(QStringLiteral("dd.MM.yyyy H:mm")));
    EXPECT_EQ(folder[3], QFileInfo(dir.filePath(QStringLiteral("Архив"))).lastModified().toString(QStringLiteral("dd.MM.yyyy H:mm")));
}
