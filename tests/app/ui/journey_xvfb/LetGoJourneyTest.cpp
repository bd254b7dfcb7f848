// What the window no longer shows is let go, and what the user can still see or come back to
// stays whole: a closed preview's pages, the live result's rows once F6 shows the saved one
// (F5 still saves them), the saved rows read again after a save, and the next workbook's
// reconciliation. Keys enter through the X server; the script answers the dialogs and boxes.
#include "support/KeyboardPlace.h"
#include "support/ProgramUnderWindowManager.h"
#include "support/ServerInput.h"

#include "components/memtable/MemTableEh.h"
#include "components/output/PrViewEh.h"
#include "components/output/PrvFrmEh.h"
#include "components/output/export/ReadBack.h"

#include <QImage>
#include <algorithm>

using namespace journey;
using namespace testsupport;

namespace {

class LetGoJourney : public ProgramWithRealWindows {
protected:
    // A result of a few hundred rows: its print runs over several pages.
    LetGoJourney() { Size = 60; }

    void SetUp() override
    {
        ProgramWithRealWindows::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
        ASSERT_TRUE(GiveKeyboard(Grid()));
    }

    // The e-invoice numbers of a table's rows, in order; an in-memory table is read without
    // moving its current row.
    static QStringList Invoices(TDataSet* Table)
    {
        QStringList out;
        if (auto* t = dynamic_cast<TMemTableEh*>(Table)) {
            for (int r = 0; r < t->InstantReadRowCount(); ++r) {
                t->InstantReadEnter(r);
                out << VarToStr(t->FieldByName(QStringLiteral("invoicefullname"))->Value());
                t->InstantReadLeave();
            }
        } else {
            for (Table->First(); !Table->Eof(); Table->Next())
                out << VarToStr(Table->FieldByName(QStringLiteral("invoicefullname"))->Value());
        }
        out.sort();
        return out;
    }
    QStringList SavedInvoices()
    {
        QStringList out;
        for (const Variant& v : SqlColumn(QStringLiteral("SELECT invoicefullname FROM tmpDararedInv")))
            out << VarToStr(v);
        out.sort();
        return out;
    }
    // F5 pressed, the save run to its end and its box answered.
    void SaveByKey()
    {
        user.Calls.clear();
        user.Then(IDOK);
        ServerKey(w->Widget(), Qt::Key_F5);
        ASSERT_TRUE(WaitForJob());
        ASSERT_EQ(user.Calls.size(), 1u);
        ASSERT_EQ(user.Calls[0].Text, QStringLiteral("Сохранение завершено"));
        user.Calls.clear();
    }
    // Each page of the preview as its window shows it.
    static std::vector<QImage> ShownPages(TPreviewFormEh* Preview)
    {
        std::vector<QImage> out;
        for (int i = 1; i <= Preview->PreviewEh1->PageCount(); ++i) {
            Preview->PreviewEh1->SetPageIndex(i);
            WaitEvents(30);
            out.push_back(Preview->PreviewEh1->Widget()->grab().toImage());
        }
        return out;
    }
};

TEST_F(LetGoJourney, AClosedPreviewLetsGoOfItsPagesAndTheNextShowsEveryPageAgain)
{
    TPreviewFormEh* preview = OpenPreview();
    ASSERT_NE(preview, nullptr) << "Ctrl+P showed no preview";
    const int pages = PrinterPreview()->PageCount();
    ASSERT_GE(pages, 2) << "one page shows too little";
    const std::vector<QImage> first = ShownPages(preview);

    ServerKey(preview->Widget(), Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !preview->Widget()->isVisible(); }));
    EXPECT_EQ(PrinterPreview()->PageCount(), 0) << "the closed preview kept its pages";
    ASSERT_TRUE(HasKeyboard(Grid()));

    preview = OpenPreview();
    ASSERT_NE(preview, nullptr) << "the second Ctrl+P showed no preview";
    ASSERT_EQ(PrinterPreview()->PageCount(), pages);
    EXPECT_EQ(preview->stbMain->SimpleText(), QStringLiteral("Страница 1 из %1").arg(pages));
    const std::vector<QImage> again = ShownPages(preview);
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_TRUE(again[i] == first[i]) << "page " << i + 1;
}

// F6 shows the saved reconciliation in the result tab: the live rows go, their table stays open
// and F5 saves them all from the query they were read from; the saved rows shown are read again
// after it, the tick typed before it kept on its row.
TEST_F(LetGoJourney, AfterF6TheLiveRowsGoAndF5StillSavesEveryOne)
{
    const QStringList live = Invoices(dm->CompareMemTableEh);
    ASSERT_FALSE(live.isEmpty());
    ASSERT_NO_FATAL_FAILURE(SaveByKey());
    ServerKey(w->Widget(), Qt::Key_F6);
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(Grid()->DataSource(), dm->TmpDararedInvMemTableEhDS);
    EXPECT_TRUE(dm->CompareMemTableEh->Active());
    EXPECT_EQ(dm->CompareMemTableEh->RecordsStore()->RecordsList()->Count(), 0) << "the live rows were kept";
    TDataSet* saved = GridData(Grid());
    EXPECT_EQ(Invoices(saved), SavedInvoices());
    EXPECT_EQ(Invoices(saved), live);
    ExpectGroupRowsSumTheirRecords();

    ASSERT_NO_FATAL_FAILURE(TickARecord());
    const QString ticked = saved->FieldByName(QStringLiteral("invoicefullname"))->AsString();
    ASSERT_NO_FATAL_FAILURE(SaveByKey());
    ASSERT_EQ(GridData(Grid()), saved);
    EXPECT_EQ(SavedInvoices(), live);
    EXPECT_EQ(Invoices(saved), live);
    EXPECT_EQ(saved->FieldByName(QStringLiteral("invoicefullname"))->AsString(), ticked);
    EXPECT_TRUE(saved->FieldByName(QStringLiteral("hide"))->AsBoolean());
    const std::vector<Variant> ticks = SqlColumn(QStringLiteral("SELECT invoicefullname FROM tmpDararedInv WHERE hide=1"));
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(VarToStr(ticks[0]), ticked);
    ExpectGroupRowsSumTheirRecords();
}

// The next workbook loaded while the saved reconciliation is shown, then "Обновить": the result
// tab shows the new comparison, and the file written from it holds every row it shows.
TEST_F(LetGoJourney, TheNextWorkbooksRefreshShowsItsRowsAndTheFileHoldsThem)
{
    const QStringList before = Invoices(dm->CompareMemTableEh);
    ASSERT_NO_FATAL_FAILURE(SaveByKey());
    ServerKey(w->Widget(), Qt::Key_F6);
    ASSERT_TRUE(WaitForJob());

    demo::TDemoModel next = model;
    next.Workbook.resize(next.Workbook.size() / 2);
    const QString book = dir.filePath(QStringLiteral("next_desk_audit.xlsx"));
    demo::WriteDemoWorkbook(next, book);
    user.Then(IDYES).ThenFiles({book});
    Click(w->LoadExcelFileBtn);
    ASSERT_TRUE(WaitForJob());
    Click(w->UpdateBtn);
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(Grid()->DataSource(), dm->CompareMemTableEhDS);
    const QStringList after = Invoices(dm->CompareMemTableEh);
    EXPECT_EQ(after, Invoices(dm->SelectSvodInv));
    EXPECT_NE(after, before);
    ExpectGroupRowsSumTheirRecords();

    ASSERT_TRUE(GiveKeyboard(Grid()));
    const QString csv = dir.filePath(QStringLiteral("Следующая сверка.csv"));
    user.Calls.clear();
    user.ThenFiles({csv}).Then(IDOK);
    ServerKey(Grid()->Widget(), Qt::Key_T, Qt::ControlModifier);
    ASSERT_EQ(user.Calls.size(), 2u);
    EXPECT_EQ(user.Calls[1].Text, QStringLiteral("Выгрузка в CSV завершена."));
    const std::vector<QStringList> rows = readback::ReadCsv(csv);
    ASSERT_EQ(int(rows.size()), 1 + after.size() + Grid()->FooterRowCount());
    const int invoiceCol = int(rows.front().indexOf(Grid()->Columns()->Items(1)->Title()->Caption()));
    ASSERT_GE(invoiceCol, 0) << rows.front().join(u';').toStdString();
    QStringList written;
    for (size_t r = 1; r + Grid()->FooterRowCount() < rows.size(); ++r)
        written << rows[r].value(invoiceCol);
    written.sort();
    EXPECT_EQ(written, after);
}

}  // namespace
