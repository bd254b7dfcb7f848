// A rich text printed over several pages: every line stands once in the PDF's text, a paragraph
// split by a page break included (read back with poppler's pdftotext; skipped without it).
#include "platform/vcl/VclTestSupport.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Printers.h"
#include "platform/rtl/Guards.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

TEST(RichEditPrint, EachLineIsPrintedOnceAcrossPageBreaks)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("text.pdf"));
    TPrinter pdf;
    pdf.SetPrinterIndex(pdf.Printers()->IndexOf(TPrinter::PdfPrinterName()));
    pdf.SetOutputFileName(file);
    TPrinter* before = SetPrinter(&pdf);
    auto restore = Finally([before] { SetPrinter(before); });

    auto form = CreateUnique<TForm>(nullptr);
    auto* edit = Create<TRichEdit>(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(0, 0, 300, 200);
    // Short paragraphs, then one paragraph long enough to wrap over more than a page, then more
    // short ones: breaks fall between paragraphs and inside the long one.
    QStringList paragraphs;
    for (int i = 1; i <= 60; ++i)
        paragraphs << QStringLiteral("Строка%1").arg(i);
    QStringList words;
    for (int i = 1; i <= 1500; ++i)
        words << QStringLiteral("слово%1").arg(i);
    paragraphs << words.join(u' ');
    for (int i = 61; i <= 120; ++i)
        paragraphs << QStringLiteral("Строка%1").arg(i);
    edit->SetText(paragraphs.join(u'\n'));
    // Laid out page by page into a frame inside the sheet, as a report places text between its
    // margins: what lies past the frame would still be on the sheet.
    pdf.BeginDoc();
    HDC dc = pdf.Handle();
    const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    const TRect sheet(0, 0, pdf.PageWidth() * 1440 / dpiX, pdf.PageHeight() * 1440 / dpiY);
    FORMATRANGE fr{};
    fr.hdc = fr.hdcTarget = dc;
    fr.rcPage = sheet;
    fr.chrg.cpMin = 0;
    fr.chrg.cpMax = -1;
    const int end = int(paragraphs.join(u'\n').size());
    for (int page = 0; page < 100; ++page) {
        fr.rc = TRect(1440, 2880, sheet.Right - 1440, sheet.Bottom - 2880);
        fr.hdc = pdf.Handle();
        const int next = int(edit->Perform(EM_FORMATRANGE, 1, LPARAM(&fr)));
        if (next <= fr.chrg.cpMin || next >= end)
            break;
        fr.chrg.cpMin = next;
        pdf.NewPage();
    }
    pdf.EndDoc();

    QProcess p;
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    ASSERT_GT(text.count(u'\f'), 2) << "the text must run over several pages";
    for (int i = 1; i <= 120; ++i)
        EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("Строка%1\\b").arg(i))), 1) << i;
    for (int i = 1; i <= 1500; ++i)
        EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("слово%1\\b").arg(i))), 1) << i;
}
