// The virtual printer reaches whichever printer is current when it is called.
#include "support/AppEnvironment.h"

#include "components/output/PrntsEh.h"
#include "components/output/PdfReadBack.h"
#include "platform/rtl/Guards.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace pdfreadback;

namespace {

// Makes the printer current for the test's scope.
auto MakeCurrent(TPrinter* p)
{
    // SetPrinter hands back the printer that was current, and the lambda given to Finally makes
    // that one current again, so later tests see the process's own printer.
    TPrinter* before = SetPrinter(p);
    return Finally([before] { SetPrinter(before); });
}

// A whole document from BeginDoc to EndDoc, so the virtual printer is no longer printing
// afterwards and the output file has been written.
void PrintOnePage(TVirtualPrinter* vp, const QString& text)
{
    vp->BeginDoc();
    vp->Canvas()->Font()->SetSize(14);
    vp->Canvas()->TextOut(300, 300, text);
    vp->EndDoc();
}

}  // namespace

TEST(VirtualPrinter, FullPageIsThePrintableAreaWhenTheDeviceHasNoMargins)
{
    QTemporaryDir dir;
    auto pdf = PdfPrinter(dir.filePath(QStringLiteral("a.pdf")));
    auto current = MakeCurrent(pdf.get());
    TVirtualPrinter* vp = VirtualPrinter();
    // The equality checks below hold only for a device without a physical offset, so the test
    // stops here if the PDF device has one.
    ASSERT_EQ(GetDeviceCaps(pdf->Handle(), PHYSICALOFFSETX), 0);
    EXPECT_EQ(vp->PageWidth(), pdf->PageWidth());
    EXPECT_EQ(vp->FullPageWidth(), vp->PageWidth());
    EXPECT_EQ(vp->FullPageHeight(), vp->PageHeight());
    // Both axes are read separately through the virtual printer, so each is checked against the
    // 600 expected of the PDF printer.
    EXPECT_EQ(vp->PixelsPerInchX(), 600);
    EXPECT_EQ(vp->PixelsPerInchY(), 600);

    // Settings written through it land on the printer, and are read back from it.
    vp->SetOrientation(poLandscape);
    EXPECT_EQ(pdf->Orientation(), poLandscape);
    // The landscape setting is read back through the virtual printer's own page sizes too, showing
    // that reads follow the printer as well as writes.
    EXPECT_GT(vp->FullPageWidth(), vp->FullPageHeight());
    vp->SetTitle(QStringLiteral("Табличная информация"));
    EXPECT_EQ(pdf->Title(), QStringLiteral("Табличная информация"));
    vp->SetCopies(3);
    EXPECT_EQ(vp->Copies(), 3);
    // The virtual printer's index into its printer list must name the PDF printer, that is, the
    // one made current above.
    EXPECT_EQ(vp->Printers()->Strings(vp->PrinterIndex()), TPrinter::PdfPrinterName());
    QString device, driver, port;
    // Only device and port are asserted after the call; the value of mode afterwards is not
    // checked.
    THandle mode = 7;
    vp->GetPrinter(device, driver, mode, port);
    EXPECT_EQ(device, TPrinter::PdfPrinterName());
    EXPECT_EQ(port, pdf->OutputFileName());
}

TEST(VirtualPrinter, ASecondJobGoesToTheNewCurrentPrinter)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("первый отчёт.pdf"));
    const QString second = dir.filePath(QStringLiteral("второй.pdf"));
    auto a = PdfPrinter(first);
    auto b = PdfPrinter(second);
    // Taken once, before either printer is current: the same object must follow whichever printer
    // MakeCurrent installs.
    TVirtualPrinter* vp = VirtualPrinter();
    {
        auto current = MakeCurrent(a.get());
        PrintOnePage(vp, QStringLiteral("Первый"));
    }
    {
        auto current = MakeCurrent(b.get());
        // Set while b is current, so only the second file should carry this title.
        vp->SetTitle(QStringLiteral("Второй документ"));
        PrintOnePage(vp, QStringLiteral("Второй"));
    }
    ASSERT_TRUE(QFile::exists(first));
    ASSERT_TRUE(QFile::exists(second));
    // The files' existence is checked without tools; reading page counts, titles and text needs
    // poppler-utils.
    if (!HaveTools())
        GTEST_SKIP() << "poppler-utils are not installed";
    EXPECT_EQ(PageCount(second), 1);
    EXPECT_EQ(Title(second), QStringLiteral("Второй документ"));
    const QStringList a1 = PagesText(first), b1 = PagesText(second);
    ASSERT_EQ(a1.size(), 1);
    ASSERT_EQ(b1.size(), 1);
    EXPECT_TRUE(a1[0].contains(QStringLiteral("Первый"))) << a1[0].toStdString();
    // Shows that the second job's text did not land in the first file.
    EXPECT_FALSE(a1[0].contains(QStringLiteral("Второй")));
    EXPECT_TRUE(b1[0].contains(QStringLiteral("Второй"))) << b1[0].toStdString();
}

TEST(VirtualPrinter, PagesAndAbortReachThePrinter)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pages.pdf"));
    auto pdf = PdfPrinter(file);
    auto current = MakeCurrent(pdf.get());
    TVirtualPrinter* vp = VirtualPrinter();
    EXPECT_FALSE(vp->Printing());
    vp->BeginDoc();
    EXPECT_TRUE(vp->Printing());
    vp->Canvas()->TextOut(300, 300, QStringLiteral("Страница 1"));
    vp->NewPage();
    // NewPage moves the job from page 1 to page 2, and the number is read from the printer through
    // vp.
    EXPECT_EQ(vp->PageNumber(), 2);
    vp->Canvas()->TextOut(300, 300, QStringLiteral("Страница 2"));
    vp->EndDoc();
    EXPECT_FALSE(vp->Printing());
    if (HaveTools()) {
        EXPECT_EQ(PageCount(file), 2);
        const QStringList pages = PagesText(file);
        ASSERT_EQ(pages.size(), 2);
        EXPECT_TRUE(pages[1].contains(QStringLiteral("Страница 2")));
    }

    // A stopped document keeps nothing of itself: the earlier file stays as it was, and a new
    // name gets no file.
    QFile earlier(file);
    // The finished file's bytes are kept so they can be compared after the aborted jobs.
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    const QByteArray printed = earlier.readAll();
    earlier.close();
    const QString other = dir.filePath(QStringLiteral("other.pdf"));
    // The first aborted job targets the existing file and the second a new name; in both, Abort
    // must leave Aborted set and Printing cleared.
    for (const QString& target : {file, other}) {
        pdf->SetOutputFileName(target);
        vp->BeginDoc();
        vp->Canvas()->TextOut(300, 300, QStringLiteral("Остановлено"));
        vp->Abort();
        EXPECT_TRUE(vp->Aborted());
        EXPECT_FALSE(vp->Printing());
    }
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), printed);
    // Hidden files are listed too, so a file left behind by either aborted job would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("pages.pdf")});
}

TEST(VirtualPrinter, ThePrintersErrorsReachTheCaller)
{
    QTemporaryDir dir;
    auto pdf = PdfPrinter(dir.filePath(QStringLiteral("e.pdf")));
    auto current = MakeCurrent(pdf.get());
    TVirtualPrinter* vp = VirtualPrinter();
    // With no document begun, NewPage and EndDoc raise EPrinter; Count() is one past the last
    // valid index.
    EXPECT_THROW(vp->NewPage(), EPrinter);
    EXPECT_THROW(vp->EndDoc(), EPrinter);
    EXPECT_THROW(vp->SetPrinterIndex(vp->Printers()->Count()), EPrinter);
    EXPECT_THROW(vp->SetPrinter(QStringLiteral("нет такого"), QString(), 0, QString()), EPrinter);
}

// A printer made current and freed without the earlier one put back, also in the middle of a
// document: the next call reaches the printer that was current before it.
TEST(VirtualPrinter, AFreedCurrentPrinterLeavesTheOneBeforeIt)
{
    QTemporaryDir dir;
    // The printer that was current at the start, which freeing the PDF printer must make current
    // again.
    TPrinter* before = Printer();
    TVirtualPrinter* vp = VirtualPrinter();
    for (const bool printing : {false, true}) {
        SCOPED_TRACE(printing ? "freed while printing" : "freed between documents");
        auto pdf = PdfPrinter(dir.filePath(QStringLiteral("freed.pdf")));
        // The earlier printer is not kept for restoring, so only freeing pdf can bring it back.
        SetPrinter(pdf.get());
        if (printing)
            vp->BeginDoc();
        // Confirms that vp reaches pdf before it is freed, so the later checks show the switch
        // back.
        ASSERT_EQ(vp->Handle(), pdf->Handle());
        pdf.reset();
        EXPECT_EQ(Printer(), before);
        EXPECT_FALSE(vp->Printing());
        EXPECT_EQ(vp->PageWidth(), before->PageWidth());
        // The full height is the printable height plus the physical top offset at both edges: for
        // example, a height of 6000 with an offset of 100 gives 6200.
        EXPECT_EQ(vp->FullPageHeight(), before->PageHeight() + 2 * GetDeviceCaps(before->Handle(), PHYSICALOFFSETY));
        EXPECT_EQ(vp->Title(), before->Title());
    }
}
