// Workbooks named by typing into the real open dialog, under a window manager: every name typed
// into its file-name box is loaded, in a folder that holds .xls and .xlsx files of the same
// names, with full paths or with bare names, for the head body and in branch mode; a typed name
// that names no file, an empty one or one typed twice is told and the dialog stays; a pasted
// list of any length is read whole. Every box is the real one, seen whole on the screen.
#include "support/ProgramUnderWindowManager.h"
#include "support/ServerInput.h"
#include "support/WindowManager.h"

#include "platform/sheets/BiffFixture.h"
#include "platform/sheets/XlsxWriter.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

using namespace journey;
using namespace testsupport;

namespace {

// An e-invoice row of a desk-audit workbook: its number and the branch it was issued to.
struct TBookRow {
    QString Invoice;
    QString DopUnn;
};

constexpr int kColumns = 44;

// The caption row and the rows, as the tax authority lays them out, in either format.
void WriteDeskAudit(const QString& Path, const std::vector<TBookRow>& Rows)
{
    const QDate day(2026, 2, 10);
    const double serial = double(QDate(1899, 12, 30).daysTo(day));
    if (Path.endsWith(QStringLiteral(".xls"))) {
        BiffBook book;
        auto text = [&](int row, int col, const QString& v) {
            BiffCell c;
            c.Row = row;
            c.Col = col - 1;
            c.CellKind = BiffCell::Label;
            c.Text = v;
            book.Cells.push_back(c);
        };
        auto number = [&](int row, int col, double v, int xf = 0) {
            BiffCell c;
            c.Row = row;
            c.Col = col - 1;
            c.Num = v;
            c.Xf = xf;
            book.Cells.push_back(c);
        };
        text(0, 1, QStringLiteral("Код страны поставщика"));
        text(0, 15, QStringLiteral("Номер ЭСЧФ"));
        text(0, kColumns, QStringLiteral("Стоимость с НДС"));
        for (int i = 0; i < int(Rows.size()); ++i) {
            const int r = i + 1;
            text(r, 1, QStringLiteral("112"));
            text(r, 2, QStringLiteral("190000001"));
            text(r, 4, QStringLiteral("ООО \"Ромашка\""));
            text(r, 10, Rows[size_t(i)].DopUnn);
            text(r, 15, Rows[size_t(i)].Invoice);
            number(r, 20, serial, 1);
            number(r, 41, 1000);
            number(r, 43, 200);
            number(r, 44, 1200);
        }
        book.DimLastRow = int(Rows.size());
        book.DimLastCol = kColumns - 1;
        QFile f(Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(MakeXls(book));
        return;
    }
    TXlsxWriter w(Path);
    const int date = w.DateStyle();
    w.BeginSheet(QStringLiteral("Лист1"));
    w.WriteRow(1, {TXlsxCell::MakeText(1, QStringLiteral("Код страны поставщика")),
                   TXlsxCell::MakeText(15, QStringLiteral("Номер ЭСЧФ")),
                   TXlsxCell::MakeText(kColumns, QStringLiteral("Стоимость с НДС"))});
    for (int i = 0; i < int(Rows.size()); ++i)
        w.WriteRow(i + 2, {TXlsxCell::MakeText(1, QStringLiteral("112")), TXlsxCell::MakeText(2, QStringLiteral("190000001")),
                           TXlsxCell::MakeText(4, QStringLiteral("ООО \"Ромашка\"")),
                           TXlsxCell::MakeText(10, Rows[size_t(i)].DopUnn), TXlsxCell::MakeText(15, Rows[size_t(i)].Invoice),
                           TXlsxCell::MakeNumber(20, serial, date), TXlsxCell::MakeNumber(41, 1000),
                           TXlsxCell::MakeNumber(43, 200), TXlsxCell::MakeNumber(44, 1200)});
    w.EndSheet();
    w.Close();
}

// A box as it stood on the screen.
struct TShownBox {
    QString Caption, Text;
    QRect Frame, Button, Screen;
};

class TypedWorkbookNames : public ProgramUnderWindowManager, public testing::WithParamInterface<const char*> {
protected:
    TDialogHook saved;
    // The message boxes the program showed meanwhile, each answered with its first button.
    std::vector<TDialogCall> boxes;
    // The same boxes as the window manager framed them.
    std::vector<TShownBox> shown;
    QString folder;
    // Each workbook's rows, by its file name.
    std::map<QString, std::vector<TBookRow>> books;

    void SetUp() override
    {
        Branch = QString::fromLatin1(GetParam());
        Branches = 4;
        ProgramUnderWindowManager::SetUp();
        if (IsSkipped())
            return;
        // the boxes are seen here and shown for real, as is the open dialog
        saved = SetDialogHook([this](TDialogCall& Call) -> std::optional<int> {
            if (Call.Kind == TDialogKind::MessageBox)
                boxes.push_back(Call);
            return std::nullopt;
        });
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [this] { AnswerTheBox(); });
        watch.start();
        folder = dir.filePath(QStringLiteral("kk"));
        ASSERT_TRUE(QDir().mkpath(folder));
        // each workbook its own numbers: two rows of branch 5, one of branch 3
        int block = 0;
        for (const char* name : {"kk_lo_2026-02.xls", "kk_lo_2026-03.xls", "kk_lo_2026-02.xlsx", "kk_lo_2026-03.xlsx",
                                 "kk_openpyxl_2026-02.xlsx", "kk \"mart\".xls"}) {
            std::vector<TBookRow> rows;
            for (int i = 1; i <= 3; ++i)
                rows.push_back({QStringLiteral("190000001-2026-%1").arg(block * 10 + i, 10, 10, QLatin1Char('0')),
                                i == 3 ? QStringLiteral("3") : QStringLiteral("5")});
            ++block;
            books[QString::fromLatin1(name)] = rows;
            ASSERT_NO_FATAL_FAILURE(WriteDeskAudit(Full(QString::fromLatin1(name)), rows));
        }
        w->XLSOpenDialog->SetInitialDir(folder);
    }
    void TearDown() override
    {
        watch.stop();
        if (!IsSkipped())
            SetDialogHook(saved);
        ProgramUnderWindowManager::TearDown();
    }

    // A box of the program, once the manager has framed it and given it the keyboard, is taken
    // down with its place on the screen and answered with its first button, clicked. A box of
    // the toolkit's own, which the program's hook never sees, would wait for an answer inside
    // the key that opened it: it is told and closed.
    QTimer watch;
    bool answering = false;
    void AnswerTheBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (answering || !box || !box->isVisible())
            return;
        const QPointer<QMessageBox> open(box);
        answering = true;
        if (boxes.empty() || box->text() != boxes.back().Text) {
            ADD_FAILURE() << "a box of the toolkit's own: " << box->text().toStdString();
            box->reject();
            answering = false;
            return;
        }
        EXPECT_TRUE(WaitFor([&] { return !open || (open->isActiveWindow() && ManagedFrame(open) != GlobalRect(open)); }))
            << "the box was never framed and active";
        if (!open) {
            answering = false;
            return;
        }
        QAbstractButton* first = nullptr;
        for (QAbstractButton* b : box->buttons())
            if (b->text() == boxes.back().ButtonCaptions.value(0))
                first = b;
        TShownBox seen{box->windowTitle(), box->text(), ManagedFrame(box), first ? GlobalRect(first) : QRect(),
                       box->screen()->availableGeometry()};
        shown.push_back(seen);
        EXPECT_TRUE(seen.Screen.contains(seen.Frame)) << "a box of " << seen.Frame.width() << " x " << seen.Frame.height()
                                                      << " at " << seen.Frame.x() << ", " << seen.Frame.y();
        EXPECT_TRUE(seen.Screen.contains(seen.Button)) << "its button is out of reach";
        if (first)
            ServerClick(first, first->rect().center());
        if (open && open->isVisible()) {
            ADD_FAILURE() << "the box stayed after its button was clicked";
            open->reject();
        }
        answering = false;
    }

    QString Full(const QString& Name) const { return folder + u'/' + Name; }

    // The numbers of the workbooks that the import keeps: in branch mode those of branch 5.
    QStringList Expected(const QStringList& Names)
    {
        QStringList out;
        for (const QString& n : Names)
            for (const TBookRow& r : books[n])
                if (Branch.isEmpty() || r.DopUnn == Branch)
                    out << r.Invoice;
        out.sort();
        return out;
    }
    QStringList Loaded()
    {
        QStringList out;
        for (const Variant& v : SqlColumn(QStringLiteral("SELECT invoicefullname FROM #svexceltmp")))
            out << VarToStr(v);
        out.sort();
        return out;
    }

    // "Загрузить файлы КК" clicked; once the real open dialog shows, Act works it (and closes it).
    void WithTheOpenDialog(const std::function<void(QFileDialog*)>& Act)
    {
        bool seen = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            poll.stop();
            seen = true;
            const QPointer<QFileDialog> open(d);
            Act(d);
            // a check that failed on the way leaves it open: closed, the failure told
            if (open && open->isVisible())
                open->reject();
        });
        poll.start();
        Click(w->LoadExcelFileBtn);
        poll.stop();
        EXPECT_TRUE(seen) << "no open dialog showed";
    }

    // Text typed (or pasted) into the open dialog's file-name box, then Return. Returns whether
    // the dialog closed on it; Look sees the dialog still open otherwise, before Esc closes it.
    bool TypeIntoTheOpenDialog(const QString& Text, const std::function<void(QFileDialog*)>& Look = {}, bool Paste = false)
    {
        bool closed = false;
        WithTheOpenDialog([&](QFileDialog* d) {
            auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            ASSERT_TRUE(ActivateUntil(d, [&] { return QApplication::focusWidget() == name; }))
                << "the file-name box never had the keyboard";
            EXPECT_TRUE(WaitFor([&] { return ManagedFrame(d) != GlobalRect(d); }));
            EXPECT_TRUE(d->screen()->availableGeometry().contains(ManagedFrame(d)));
            // whatever the box holds from before is typed over
            ServerKey(d, Qt::Key_A, Qt::ControlModifier);
            if (Paste) {
                QApplication::clipboard()->setText(Text);
                ServerKey(d, Qt::Key_V, Qt::ControlModifier);
            } else {
                ServerType(d, Text);
            }
            EXPECT_TRUE(WaitFor([&] { return name->text() == Text; }, 5000))
                << name->text().size() << " characters of " << Text.size() << ": " << name->text().left(200).toStdString();
            const QPointer<QFileDialog> open(d);
            ServerKey(d, Qt::Key_Return);
            // the dialog closes, or says why not, while it takes the key
            closed = !open || !open->isVisible();
            if (!closed) {
                if (Look)
                    Look(open);
                ServerKey(open, Qt::Key_Escape);
            }
        });
        return closed;
    }
    bool PasteIntoTheOpenDialog(const QString& Text, const std::function<void(QFileDialog*)>& Look = {})
    {
        return TypeIntoTheOpenDialog(Text, Look, true);
    }
};

}  // namespace

// Names typed one after another, each choice loaded whole in place of the one before: the pair
// of .xls files beside .xlsx files of the same names, an .xlsx and an .xls, the same in the
// other order, two bare names of the folder the dialog shows, and a name that holds quotes.
TEST_P(TypedWorkbookNames, EveryTypedNameIsLoaded)
{
    const QString lo02 = QStringLiteral("kk_lo_2026-02.xls"), lo03 = QStringLiteral("kk_lo_2026-03.xls"),
                  py02 = QStringLiteral("kk_openpyxl_2026-02.xlsx"), mart = QStringLiteral("kk \"mart\".xls");
    auto quoted = [](const QString& s) { return u'"' + s + u'"'; };
    struct TPair {
        QString Text;
        QStringList Books;
    };
    const TPair pairs[] = {
        {quoted(Full(lo02)) + u' ' + quoted(Full(lo03)), {lo02, lo03}},
        {quoted(Full(py02)) + u' ' + quoted(Full(lo03)), {py02, lo03}},
        {quoted(Full(lo03)) + u' ' + quoted(Full(py02)), {lo03, py02}},
        {quoted(lo02) + u' ' + quoted(lo03), {lo02, lo03}},
        // a name that holds quotes, typed alone or in quotes among others
        {mart, {mart}},
        {quoted(mart) + u' ' + quoted(lo02), {mart, lo02}},
    };
    for (const TPair& p : pairs) {
        SCOPED_TRACE(p.Text.toStdString());
        boxes.clear();
        ASSERT_TRUE(TypeIntoTheOpenDialog(p.Text));
        ASSERT_TRUE(WaitForJob());
        EXPECT_EQ(Loaded(), Expected(p.Books));
        QStringList chosen;
        for (const QString& b : p.Books)
            chosen << Full(b);
        QStringList files;
        for (int i = 0; i < w->XLSOpenDialog->Files()->Count(); ++i)
            files << w->XLSOpenDialog->Files()->Strings(i);
        EXPECT_EQ(files, chosen);
        // no box but the question whether to load again
        for (const TDialogCall& b : boxes)
            EXPECT_EQ(b.Caption, QStringLiteral("Загрузка файла")) << b.Text.toStdString();
    }
}

// A typed name that names no file is told by its path, and the dialog waits for a better one;
// the load before stays.
TEST_P(TypedWorkbookNames, ANameOfNoFileIsToldAndTheDialogStays)
{
    const QString lo02 = QStringLiteral("kk_lo_2026-02.xls");
    ASSERT_TRUE(TypeIntoTheOpenDialog(u'"' + Full(lo02) + u'"'));
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(Loaded(), Expected({lo02}));

    boxes.clear();
    bool stayed = false;
    EXPECT_FALSE(TypeIntoTheOpenDialog(QStringLiteral("\"kk_lo_2026-03.xls\" \"kk_lo_2026-04.xls\""),
                                       [&](QFileDialog*) { stayed = true; }));
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxes.size(), 2u);   // the question, then the refusal
    EXPECT_EQ(boxes[1].Caption, Application->Title);
    EXPECT_TRUE(boxes[1].Text.contains(Full(QStringLiteral("kk_lo_2026-04.xls")) + QStringLiteral(" — файл не найден")))
        << boxes[1].Text.toStdString();
    EXPECT_FALSE(boxes[1].Text.contains(QStringLiteral("kk_lo_2026-03.xls"))) << boxes[1].Text.toStdString();
    EXPECT_FALSE(w->JobState()->Running());
    EXPECT_EQ(Loaded(), Expected({lo02}));
}

// Two workbooks picked in the list with the mouse, the second with Ctrl held: both load, the
// first picked first.
TEST_P(TypedWorkbookNames, TwoPickedWithTheMouseAreLoaded)
{
    const QString lo03 = QStringLiteral("kk_lo_2026-03.xls"), py02 = QStringLiteral("kk_openpyxl_2026-02.xlsx");
    WithTheOpenDialog([&](QFileDialog* d) {
        auto* list = d->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(list, nullptr);
        QAbstractItemModel* m = list->model();
        // the folder is read in the background
        auto rowOf = [&](const QString& Name) {
            for (int r = 0; r < m->rowCount(list->rootIndex()); ++r)
                if (m->index(r, 0, list->rootIndex()).data().toString() == Name)
                    return m->index(r, 0, list->rootIndex());
            return QModelIndex();
        };
        ASSERT_TRUE(WaitFor([&] { return rowOf(lo03).isValid() && rowOf(py02).isValid(); }));
        auto click = [&](const QString& Name, Qt::KeyboardModifiers Mods) {
            const QModelIndex at = rowOf(Name);
            list->scrollTo(at);
            const QPoint p = list->viewport()->mapTo(d, list->visualRect(at).center());
            QTest::mouseClick(d->windowHandle(), Qt::LeftButton, Mods, p);
        };
        click(lo03, Qt::NoModifier);
        click(py02, Qt::ControlModifier);
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(WaitFor([&] { return name->text() == QStringLiteral("\"%1\" \"%2\"").arg(lo03, py02); }))
            << name->text().toStdString();
        ServerKey(d, Qt::Key_Return);
    });
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(Loaded(), Expected({lo03, py02}));
    ASSERT_EQ(w->XLSOpenDialog->Files()->Count(), 2);
    EXPECT_EQ(w->XLSOpenDialog->Files()->Strings(0), Full(lo03));
    EXPECT_EQ(w->XLSOpenDialog->Files()->Strings(1), Full(py02));
}

// How many names a refusal of the open dialog tells: those it lists and those it counts.
int NamesTold(const QString& Text, const QString& Why)
{
    int told = 0;
    for (const QString& line : Text.split(u'\n')) {
        if (line.endsWith(Why))
            ++told;
        else if (line.startsWith(QStringLiteral("...и ещё ")))
            told += line.mid(9).chopped(1).toInt();
    }
    return told;
}

// Ten thousand names of no file pasted into the box: the box takes them all, and one box, whole
// on the screen, names the first and counts the others; the dialog stays.
TEST_P(TypedWorkbookNames, TenThousandPastedNamesAreAllTold)
{
    QStringList names;
    for (int i = 1; i <= 10'000; ++i)
        names << QStringLiteral("\"net_%1.xls\"").arg(i, 5, 10, QLatin1Char('0'));
    const QString text = names.join(u' ');
    ASSERT_GT(text.size(), 32'767);
    bool stayed = false;
    EXPECT_FALSE(PasteIntoTheOpenDialog(text, [&](QFileDialog*) { stayed = true; }));
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, Application->Title);
    EXPECT_EQ(NamesTold(boxes[0].Text, QStringLiteral(" — файл не найден")), 10'000) << boxes[0].Text.toStdString();
    EXPECT_TRUE(boxes[0].Text.contains(Full(QStringLiteral("net_00001.xls")) + QStringLiteral(" — файл не найден")));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(w->JobState()->Running());
}

// What the box cannot take is told and the dialog stays: empty quotes (never the folder shown),
// a file named twice; the boxes carry the program's name.
TEST_P(TypedWorkbookNames, EmptyQuotesAndNamesTwiceAreTold)
{
    const QString lo02 = QStringLiteral("kk_lo_2026-02.xls"), mart = QStringLiteral("kk \"mart\".xls");
    struct TRefused {
        QString Text, Said;
    };
    const TRefused refused[] = {
        {QStringLiteral("\"\""), QStringLiteral("Не названо ни одного файла: в кавычках нет имени.")},
        {QStringLiteral("\"\" \"\""), QStringLiteral("Не названо ни одного файла: в кавычках нет имени.")},
        {QStringLiteral("\"%1\" \"%2\" \"%1\"").arg(lo02, mart),
         QStringLiteral("Не удаётся открыть:\n%1 — назван больше одного раза\nПроверьте имена файлов.").arg(Full(lo02))},
        {QStringLiteral("\"%1\" \"%2\"").arg(lo02, Full(lo02)),
         QStringLiteral("Не удаётся открыть:\n%1 — назван больше одного раза\nПроверьте имена файлов.").arg(Full(lo02))},
    };
    for (const TRefused& r : refused) {
        SCOPED_TRACE(r.Text.toStdString());
        boxes.clear();
        shown.clear();
        bool stayed = false;
        EXPECT_FALSE(TypeIntoTheOpenDialog(r.Text, [&](QFileDialog*) { stayed = true; }));
        EXPECT_TRUE(stayed);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text, r.Said);
        EXPECT_EQ(boxes[0].Caption, Application->Title);
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_FALSE(w->JobState()->Running());
        EXPECT_TRUE(w->XLSOpenDialog->FileName().isEmpty());
    }
}

// An import of many workbooks that give no row ends in one box, whole on the screen, that names
// the first of them and counts the others.
TEST_P(TypedWorkbookNames, TheBoxAfterAnImportOfManyFilesStaysOnTheScreen)
{
    constexpr int kEmpty = 300;
    const QString lo02 = QStringLiteral("kk_lo_2026-02.xls");
    QStringList names{u'"' + lo02 + u'"'};
    for (int i = 1; i <= kEmpty; ++i) {
        const QString name = QStringLiteral("empty_%1.xls").arg(i, 3, 10, QLatin1Char('0'));
        ASSERT_NO_FATAL_FAILURE(WriteDeskAudit(Full(name), {}));
        names << u'"' + name + u'"';
    }
    ASSERT_TRUE(PasteIntoTheOpenDialog(names.join(u' ')));
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(Loaded(), Expected({lo02}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(NamesTold(boxes[0].Text, QStringLiteral("ниже строки заголовка нет строк.")), kEmpty)
        << boxes[0].Text.toStdString();
    EXPECT_TRUE(boxes[0].Text.startsWith(QStringLiteral("Из файла empty_001.xls не загружено ни одной строки")))
        << boxes[0].Text.toStdString();
    EXPECT_EQ(shown.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(HeadAndBranch, TypedWorkbookNames, testing::Values("", "5"),
                         [](const testing::TestParamInfo<const char*>& i) {
                             return std::string(*i.param ? "Branch5" : "HeadBody");
                         });
