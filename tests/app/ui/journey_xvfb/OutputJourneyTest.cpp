// The visible tab leaves the program the ways a user takes: to .xls and .csv through the menu's
// keys, the save dialog given a Cyrillic name with blanks, and printed through the preview to
// the PDF printer; each file read back by a reader nobody here wrote.
#include "support/ProgramOnXServer.h"

#include "components/output/PdfReadBack.h"
#include "components/output/PrViewEh.h"
#include "components/output/PrvFrmEh.h"
#include "components/output/export/ReadBack.h"
#include "support/FileSizeLimit.h"
#include "support/ServerInput.h"
#include "support/WidgetInput.h"

#include <QDir>
#include <QFile>

using namespace journey;

namespace {

class OutputJourney : public ProgramOnXServer {
protected:
    void TearDown() override
    {
        if (PreviewForm())
            PreviewForm()->Hide();
        ProgramOnXServer::TearDown();
    }
};

TEST_F(OutputJourney, ExportsTheResultToXlsAndCsvAndPrintsItThroughThePreview)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    TDataSet* result = dm->CompareMemTableEh;
    const int records = result->RecordCount();
    const int footers = w->InvDBGridEh->FooterRowCount();
    const QString nameTitle = w->InvDBGridEh->Columns()->Items(0)->Title()->Caption();
    result->First();
    const QString firstName = w->InvDBGridEh->Columns()->Items(0)->Field()->AsString();

    // Ctrl+E: the worksheet.
    const QString xls = dir.filePath(QStringLiteral("Сверка за период отчёта.xls"));
    user.ThenFiles({xls}).Then(IDOK);
    Key(Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(user.Calls.size(), 2u);
    EXPECT_EQ(user.Calls[1].Text, QStringLiteral("Выгрузка в Excel завершена."));
    // Without the reader the other files are still checked; the skip at the end tells.
    if (readback::HaveXlrd()) {
        const readback::Sheet sheet = readback::ReadWorksheetFile(xls);
        EXPECT_EQ(int(sheet.Rows), 1 + records + footers);
        EXPECT_EQ(std::get<QString>(sheet.At(0, 0)), nameTitle);
    }

    // Ctrl+T: the CSV file.
    const QString csv = dir.filePath(QStringLiteral("Сверка за период отчёта.csv"));
    user.Calls.clear();
    user.ThenFiles({csv}).Then(IDOK);
    Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_EQ(user.Calls.size(), 2u);
    EXPECT_EQ(user.Calls[1].Text, QStringLiteral("Выгрузка в CSV завершена."));
    const std::vector<QStringList> rows = readback::ReadCsv(csv);
    ASSERT_EQ(int(rows.size()), 1 + records + footers);
    EXPECT_EQ(rows.front().first(), nameTitle);
    EXPECT_FALSE(w->InvDBGridEh->Columns()->Items(0)->Visible());

    // Ctrl+P: the preview, then its print button to the PDF printer.
    user.Calls.clear();
    Key(Qt::Key_P, Qt::ControlModifier);
    testsupport::WaitEvents(200);
    TPreviewFormEh* preview = PreviewForm();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->Visible());
    TPrinterPreview* pages = PrinterPreview();
    ASSERT_GE(pages->PageCount(), 1);
    const QString pdf = dir.filePath(QStringLiteral("Сверка за период отчёта.pdf"));
    PrintPreviewToPdf(preview, pdf);
    testsupport::WaitEvents(100);
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(user.Calls[0].Kind, TDialogKind::Print);
    ASSERT_TRUE(QFile::exists(pdf));

    // Printed again over that file while the disk fills up: the box names the file in Russian,
    // the file stays as it was and nothing is left beside it.
    QFile earlier(pdf);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    const QByteArray before = earlier.readAll();
    earlier.close();
    user.Calls.clear();
    user.Then(IDOK);
    {
        TFileSizeLimit full(before.size() / 2);
        PrintPreviewToPdf(preview, pdf);
        // Only guards against a hang: the box comes within the click.
        ASSERT_TRUE(testsupport::WaitFor([&] { return user.Calls.size() >= 2; }, 60000));
    }
    EXPECT_EQ(user.Calls[0].Kind, TDialogKind::Print);
    EXPECT_EQ(user.Calls[1].Kind, TDialogKind::MessageBox);
    EXPECT_TRUE(user.Calls[1].Text.startsWith(QStringLiteral("Не удалось записать файл \"%1\"")
                                                  .arg(QDir::toNativeSeparators(pdf))))
        << user.Calls[1].Text.toStdString();
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), before);
    earlier.close();
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.pdf*"), QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Сверка за период отчёта.pdf")});
    if (!pdfreadback::HaveTools())
        GTEST_SKIP() << "poppler-utils are not installed";
    EXPECT_EQ(pdfreadback::PageCount(pdf), pages->PageCount());
    const QStringList text = pdfreadback::PagesText(pdf);
    ASSERT_FALSE(text.isEmpty());
    const QString first = text[0].simplified();
    const QString period = QStringLiteral("за период с %1 по %2")
                               .arg(model.FirstDate.toString(QStringLiteral("dd.MM.yyyy")),
                                    model.SecondDate.toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_TRUE(first.contains(QStringLiteral("Сверка камерального контроля ") + period)) << first.toStdString();
    EXPECT_TRUE(first.contains(firstName.simplified())) << first.toStdString();
    DOV_SKIP_WITHOUT_XLRD();
}

}  // namespace
