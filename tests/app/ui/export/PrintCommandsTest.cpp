// The window's print command over a real run: the visible tab laid out into the preview and
// printed to the PDF printer, every result group open only for the layout, and the window's
// other commands held while the pages are laid out.
#include "app/ui/views/ViewsFixture.h"
#include "components/dbgrid/DBGridEh_Grouping.h"
#include "components/output/PdfReadBack.h"
#include "components/output/PrViewEh.h"
#include "components/output/PrnDbgeh.h"
#include "components/output/PrvFrmEh.h"
#include "support/WidgetInput.h"

#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <map>

using namespace viewstests;
using namespace testsupport;

namespace {

class PrintCommands : public MainWindowViews {
protected:
    TDialogScript script;

    void SetUp() override
    {
        Start();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Keys and clicks need the window's widgets.
        w->Show();
        QCoreApplication::processEvents();
        Preview = PrinterPreview();
        Preview->PrivatePrinter()->SetPrinterIndex(Preview->Printers()->IndexOf(TPrinter::PdfPrinterName()));
    }
    void TearDown() override
    {
        if (PreviewForm())
            PreviewForm()->Hide();
        MainWindowViews::TearDown();
    }
    int VisibleRows() const { return w->InvDBGridEh->DataGrouping()->GroupDataTree()->FlatVisibleCount(); }
    TGridDataGroupLevelEh* FirstLevel() const { return w->InvDBGridEh->DataGrouping()->GroupLevels()->Items(0); }
    static QString Dmy(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

    TPrinterPreview* Preview = nullptr;

    // Runs Proc once the layout has begun, inside the print.
    struct TDuring : TObject {
        std::function<void()> Proc;
        void Fire(TObject*) { Proc(); }
    } during;
    void WhileLayingOut(std::function<void()> Proc)
    {
        during.Proc = std::move(Proc);
        w->PrintDBGridEh->OnBeforePrint = TNotifyEvent(&during, &TDuring::Fire);
    }
};

TEST_F(PrintCommands, TheResultTabPrintsEveryRowUnderItsTitleAndLeavesTheGroupsAsTheUserOpenedThem)
{
    Reconcile();
    if (HasFatalFailure())
        return;
    FirstLevel()->CollapseNodes();
    const int collapsed = VisibleRows();
    FirstLevel()->ExpandNodes();
    const int expanded = VisibleRows();
    ASSERT_GT(expanded, collapsed);
    // One group opened by the user: after the print it alone stands open again.
    FirstLevel()->CollapseNodes();
    TGroupDataTreeNodeEh* opened = w->InvDBGridEh->DataGrouping()->GroupDataTree()->GetFlatVisibleItem(0);
    opened->SetExpanded(true);
    const int oneOpen = VisibleRows();
    ASSERT_GT(oneOpen, collapsed);

    int rowsWhilePrinting = -1;
    WhileLayingOut([&] { rowsWhilePrinting = VisibleRows(); });
    PressKey(w->InvDBGridEh->Widget(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(rowsWhilePrinting, expanded);
    EXPECT_EQ(VisibleRows(), oneOpen);
    EXPECT_TRUE(w->InvDBGridEh->DataGrouping()->GroupDataTree()->GetFlatVisibleItem(0)->Expanded());
    EXPECT_TRUE(script.Calls.empty());
    EXPECT_FALSE(w->Printing());
    EXPECT_TRUE(w->MainPageControl->Enabled());
    EXPECT_TRUE(w->ExportMMBtn->Enabled());
    ASSERT_NE(PreviewForm(), nullptr);
    EXPECT_TRUE(PreviewForm()->Visible());
    ASSERT_GE(Preview->PageCount(), 1);

    const QString pdf = dir.filePath(QStringLiteral("сверка за период.pdf"));
    Preview->PrivatePrinter()->SetOutputFileName(pdf);
    Preview->Print();
    ASSERT_TRUE(QFile::exists(pdf));
    if (!pdfreadback::HaveTools())
        GTEST_SKIP() << "poppler-utils are not installed";
    EXPECT_EQ(pdfreadback::PageCount(pdf), Preview->PageCount());
    const QString text = pdfreadback::PagesText(pdf).join(u'\n').simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Сверка камерального контроля за период с %1 по %2")
                                  .arg(Dmy(model.FirstDate), Dmy(model.SecondDate))))
        << text.left(400).toStdString();
    // Every record's counterparty is on paper, also those of groups left collapsed on screen.
    TDataSet* ds = dm->CompareMemTableEh;
    const TField* name = w->InvDBGridEh->Columns()->Items(0)->Field();
    ASSERT_NE(name, nullptr);
    for (ds->First(); !ds->Eof(); ds->Next())
        EXPECT_TRUE(text.contains(name->AsString().simplified())) << name->AsString().toStdString();
}

// Words as pdftotext finds them, line by line: a text is whole when its words stand next to
// each other on one line, and a single word is whole only as a word of its own.
struct TPrintedLines {
    std::vector<QStringList> Lines;
    explicit TPrintedLines(const std::vector<pdfreadback::TWordBox>& Words)
    {
        std::map<std::pair<int, int>, std::vector<pdfreadback::TWordBox>> byLine;
        for (const pdfreadback::TWordBox& w : Words)
            byLine[{w.Page, int(std::lround(w.YMax))}].push_back(w);
        for (auto& [at, words] : byLine) {
            std::sort(words.begin(), words.end(), [](const auto& a, const auto& b) { return a.XMin < b.XMin; });
            QStringList line;
            for (const auto& w : words)
                line << w.Text;
            Lines.push_back(line);
        }
    }
    bool Whole(const QString& Text) const
    {
        const QStringList want = Text.simplified().split(u' ');
        for (const QStringList& line : Lines)
            for (qsizetype i = 0; i + want.size() <= line.size(); ++i)
                if (line.mid(i, want.size()) == want)
                    return true;
        return false;
    }
};

TEST_F(PrintCommands, EveryPrintedAmountTitleWordAndCellStaysWholeAndApart)
{
    Reconcile();
    if (HasFatalFailure())
        return;
    TDBGridEh* grid = w->InvDBGridEh;
    // What the grouped print shows: every record, every group footer and the grand total.
    FirstLevel()->ExpandNodes();
    QStringList texts, titleWords;
    std::vector<std::pair<QString, QString>> neighbours;
    std::vector<TColumnEh*> cols;
    for (int c = 0; c < grid->Columns()->Count(); ++c)
        if (grid->Columns()->Items(c)->Visible())
            cols.push_back(grid->Columns()->Items(c));
    for (TColumnEh* col : cols)
        titleWords << col->Title()->Caption().split(QRegularExpression(QStringLiteral("[|\\s]+")), Qt::SkipEmptyParts);
    TDataSet* ds = dm->CompareMemTableEh;
    for (ds->First(); !ds->Eof(); ds->Next())
        for (size_t c = 0; c < cols.size(); ++c) {
            texts << cols[c]->DisplayText();
            // Two one-word cells side by side: two words next to each other on one line.
            const QString left = cols[c]->DisplayText(), right = c + 1 < cols.size() ? cols[c + 1]->DisplayText() : QString();
            if (!left.isEmpty() && !right.isEmpty() && !left.contains(u' ') && !right.contains(u' '))
                neighbours.emplace_back(left, right);
        }
    std::vector<TGroupDataTreeNodeEh*> footers;
    TGridGroupDataTreeEh* tree = grid->DataGrouping()->GroupDataTree();
    for (int i = 0; i < tree->FlatVisibleCount(); ++i)
        if (tree->GetFlatVisibleItem(i)->NodeType() == dntDataGroupFooterEh)
            footers.push_back(tree->GetFlatVisibleItem(i));
    for (int r = 0; r < grid->DataGroupFooterRowCount(); ++r)
        footers.push_back(grid->DataGroupFooterNode(r));
    QStringList totals;
    for (TGroupDataTreeNodeEh* node : footers) {
        TGridDataGroupFooterEh* footer = node->DataGroupFooter();
        for (TColumnEh* col : cols) {
            const int idx = footer->ColumnItems()->ItemIndexByColumn(col);
            if (idx < 0)
                continue;
            TGridDataGroupFooterColumnItemEh* item = footer->ColumnItems()->Items(idx);
            const QString text = item->ConvertToDisplayText(item->AggrValue(node));
            if (!text.isEmpty())
                totals << text;
        }
    }
    FirstLevel()->CollapseNodes();
    ASSERT_FALSE(totals.isEmpty());

    PressKey(grid->Widget(), Qt::Key_P, Qt::ControlModifier);
    const QString pdf = dir.filePath(QStringLiteral("целиком.pdf"));
    Preview->PrivatePrinter()->SetOutputFileName(pdf);
    Preview->Print();
    ASSERT_TRUE(QFile::exists(pdf));
    if (!pdfreadback::HaveTools())
        GTEST_SKIP() << "poppler-utils are not installed";
    const TPrintedLines printed(pdfreadback::Words(pdf));
    texts.removeAll(QString());
    for (const QString& t : texts + totals)
        EXPECT_TRUE(printed.Whole(t)) << t.toStdString();
    for (const QString& t : titleWords)
        EXPECT_TRUE(printed.Whole(t)) << t.toStdString();
    // Cells next to each other never run together.
    for (const auto& [left, right] : neighbours)
        EXPECT_TRUE(printed.Whole(left + u' ' + right)) << (left + u' ' + right).toStdString();
}

TEST_F(PrintCommands, TheDuplicateTabsCarryTheirTitlesAndTheInformationTabPrintsNothing)
{
    w->FirstDTP->SetDateTime(EncodeDate(2020, 4, 1));
    w->SecondDTP->SetDateTime(EncodeDate(2020, 4, 30));
    Reconcile();
    if (HasFatalFailure())
        return;
    const QString period = QStringLiteral(" за период с %1 по %2").arg(Dmy(model.FirstDate), Dmy(model.SecondDate));
    const struct {
        int Tab;
        TDBGridEh* Grid;
        QString Title;
    } cases[] = {
        {1, w->DuplicatesFilialDBGridEh, QStringLiteral("Дубликаты проводок в филиалах") + period},
        {2, w->DuplicatesOblpoDBGridEh, QStringLiteral("Дубликаты проводок в облпо") + period},
    };
    for (const auto& c : cases) {
        w->MainPageControl->SetActivePageIndex(c.Tab);
        w->ExportPrintMMBtnClick(w->ExportPrintMMBtn);
        EXPECT_EQ(w->PrintDBGridEh->DBGridEh(), c.Grid);
        EXPECT_EQ(w->PrintDBGridEh->Title()->Text().trimmed(), c.Title);
    }

    // The information tab: no preview, no message, the component stays where it was.
    PreviewForm()->Hide();
    w->MainPageControl->SetActivePageIndex(3);
    w->ExportPrintMMBtnClick(w->ExportPrintMMBtn);
    EXPECT_FALSE(PreviewForm()->Visible());
    EXPECT_TRUE(script.Calls.empty());
    EXPECT_EQ(w->PrintDBGridEh->DBGridEh(), w->DuplicatesOblpoDBGridEh);
}

TEST_F(PrintCommands, WhileThePagesAreLaidOutTheWindowsOtherCommandsDoNothing)
{
    Reconcile();
    if (HasFatalFailure())
        return;
    QWidget* grid = w->InvDBGridEh->Widget();
    const TRect tab = w->MainPageControl->TabRect(1);
    const QPoint tabCentre((tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);

    // The same inputs outside a print do reach their commands.
    script.Then(IDCANCEL);
    PressKey(grid, Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(script.Calls.size(), 1u);
    LeftClick(w->MainPageControl->Widget(), tabCentre);
    ASSERT_EQ(w->MainPageControl->ActivePageIndex(), 1);
    w->MainPageControl->SetActivePageIndex(0);
    script.Calls.clear();

    int prints = 0;
    bool heldDuringLayout = false;
    WhileLayingOut([&] {
        ++prints;
        heldDuringLayout = w->Printing() && !w->MainPageControl->Enabled() && !w->UpdateBtn->Enabled();
        watch.Changes = 0;
        PressKey(grid, Qt::Key_P, Qt::ControlModifier);   // a second print
        PressKey(grid, Qt::Key_E, Qt::ControlModifier);   // an export
        PressKey(grid, Qt::Key_T, Qt::ControlModifier);
        w->ExportCSVMMBtnClick(w->ExportCSVMMBtn);
        w->ExportPrintMMBtnClick(w->ExportPrintMMBtn);
        LeftClick(w->MainPageControl->Widget(), tabCentre);   // a tab change
        LeftClick(w->UpdateBtn->Widget(), QPoint(5, 5));      // a job
        w->UpdateBtnClick(w->UpdateBtn);
        w->LoadStateMMBtnClick(w->LoadStateMMBtn);
        w->SaveStateMMBtnClick(w->SaveStateMMBtn);
    });
    w->ExportPrintMMBtnClick(w->ExportPrintMMBtn);
    EXPECT_EQ(prints, 1);
    EXPECT_TRUE(heldDuringLayout);
    EXPECT_TRUE(script.Calls.empty());
    EXPECT_EQ(w->MainPageControl->ActivePageIndex(), 0);
    // Only the print's own release changed the job state; no job was made.
    EXPECT_EQ(watch.Changes, 1);
    EXPECT_FALSE(w->JobState()->Running());
    EXPECT_TRUE(w->ShowsLiveResult());
    EXPECT_TRUE(w->UpdateBtn->Enabled());
}

// Right after start-up nothing is loaded and the refresh is off: a print gives the window back
// as it found it, the refresh still off.
TEST_F(PrintCommands, APrintRightAfterStartUpLeavesTheRefreshOff)
{
    ASSERT_FALSE(w->UpdateBtn->Enabled());
    watch.Changes = 0;
    w->ExportPrintMMBtnClick(w->ExportPrintMMBtn);
    EXPECT_EQ(watch.Changes, 2);   // the window's controls were taken and given back
    EXPECT_FALSE(w->Printing());
    EXPECT_FALSE(w->UpdateBtn->Enabled());
    EXPECT_TRUE(w->LoadExcelFileBtn->Enabled());
    EXPECT_TRUE(w->MainPageControl->Enabled());
    EXPECT_TRUE(w->ExportMMBtn->Enabled());
}

TEST_F(PrintCommands, APrintIsRefusedWhileAJobRuns)
{
    w->JobState()->SetRunning(true);
    w->ExportPrintMMBtnClick(w->ExportPrintMMBtn);
    EXPECT_FALSE(PreviewForm() && PreviewForm()->Visible());
    w->JobState()->SetRunning(false);
}

}  // namespace
