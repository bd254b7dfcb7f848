// The print preview: recording pages, the window's state, zoom and page navigation by real
// input, stopping a job from the window and printing the recorded pages.
#include "support/AppEnvironment.h"
#include "platform/rtl/Guards.h"
#include "platform/winapi/WinUser.h"
#include "support/DialogScript.h"
#include "support/EventWait.h"
#include "support/FileSizeLimit.h"
#include "support/WidgetInput.h"

#include "components/output/PdfReadBack.h"
#include "components/output/PrvFrmEh.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWheelEvent>

using namespace pdfreadback;
using testsupport::LeftClick;
using testsupport::PressKey;

namespace {

class PreviewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Rec = PrinterPreview();
        Form = PreviewForm();
        ASSERT_NE(Form, nullptr);
        Box = Form->PreviewEh1;
        Form->SetWindowState(wsNormal);
        // The zoom checks below depend on this size, for example a page-width page wider than the
        // box less 60.
        Form->SetBounds(0, 0, 900, 700);
        Box->SetViewMode(vmFullPage);
        // The recorder's own printer is chosen by the PDF printer's name. The 600-dpi page checks
        // and the tests that print recorded pages to a file depend on it.
        Rec->PrivatePrinter()->SetPrinterIndex(Rec->Printers()->IndexOf(TPrinter::PdfPrinterName()));
        Rec->PrivatePrinter()->SetOrientation(poPortrait);
    }
    // Only hiding the window lets the next test see the end of its own job open the window again.
    void TearDown() override { Form->Hide(); }

    // A job of n pages, each with its number written on it.
    void Record(int n, const QString& title = QStringLiteral("Табличная информация"))
    {
        // The title becomes part of the window's caption, as the one-page test shows.
        Rec->SetTitle(title);
        Rec->BeginDoc();
        for (int i = 1; i <= n; ++i) {
            // BeginDoc already starts the first page, so only later pages need NewPage. Record(3)
            // calls it twice.
            if (i > 1)
                Rec->NewPage();
            Rec->Canvas()->Font()->SetSize(14);
            Rec->Canvas()->TextOut(400, 400, QStringLiteral("Лист номер %1").arg(i));
        }
        Rec->EndDoc();
    }

    // Sends a real left click to a tool button through its bar.
    void ClickButton(TToolButton* b)
    {
        // The click goes to the bar's widget at the button's centre in bar coordinates. A button
        // with Left 40 and Width 39 is clicked at x = 40 + 19 = 59.
        LeftClick(Form->tbrMain->Widget(), QPoint(b->Left() + b->Width() / 2, b->Top() + b->Height() / 2));
    }

    void Wheel(int delta)
    {
        QWidget* w = Box->Widget();
        const QPointF at(20, 20);
        // The angle delta is in eighths of a degree, so 120 is one notch. A negative delta scrolls
        // down, which the page tests use to step forward.
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }

    QString Status() { return Form->stbMain->SimpleText(); }

    TPrinterPreview* Rec = nullptr;
    TPreviewFormEh* Form = nullptr;
    TPreviewBox* Box = nullptr;
};

}  // namespace

TEST_F(PreviewFixture, OnePageJobShowsPageOneOfOneWithBothPageButtonsOff)
{
    Record(1);
    EXPECT_TRUE(Form->Visible());   // the end of the job opens the window
    EXPECT_EQ(Rec->PageCount(), 1);
    EXPECT_EQ(Status(), QStringLiteral("Страница 1 из 1"));
    EXPECT_FALSE(Form->tbtPrevPage->Enabled());
    EXPECT_FALSE(Form->tbtNextPage->Enabled());
    EXPECT_FALSE(Form->tbStop->Enabled());
    EXPECT_TRUE(Form->tbClose->Enabled());
    EXPECT_TRUE(Form->tbtPrint->Enabled());
    EXPECT_FALSE(Form->tbtPrinterSetupDialog->Enabled());   // nobody set the job up
    EXPECT_EQ(Form->Caption(), QStringLiteral("Предварительный просмотр - Табличная информация"));
    EXPECT_TRUE(Form->mniFull->Checked);
}

// Each recorded page keeps the printer's 600 dpi and the printable width the recorder reports.
TEST_F(PreviewFixture, PagesAreRecordedForThePrinter)
{
    Record(3);
    ASSERT_EQ(Rec->PageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        TMetafile* page = Rec->Pages(i);
        ASSERT_FALSE(page->Empty());
        EXPECT_EQ(page->PixelsPerInchX(), 600);
        EXPECT_EQ(page->Width(), Rec->PageWidth());
    }
    // The canvas font kept its point size at the printer's resolution.
    Rec->BeginDoc();
    EXPECT_EQ(Rec->Canvas()->Font()->PixelsPerInch, 600);
    EXPECT_EQ(Rec->PageNumber(), 1);
    Rec->EndDoc();
    // PageNumber is 1 inside a job and -1 outside one. An empty job still leaves its one begun
    // page, replacing the three recorded earlier.
    EXPECT_EQ(Rec->PageNumber(), -1);
    EXPECT_EQ(Rec->PageCount(), 1);   // a new job drops the last one's pages
}

TEST_F(PreviewFixture, PageIndexIsClampedToThePages)
{
    Record(4);
    // Indices clamp to 1..4 for four pages: 0 and -5 give 1, and 9 gives 4.
    struct Case { int set, want; } cases[] = {{0, 1}, {-5, 1}, {3, 3}, {9, 4}, {1, 1}};
    for (const Case& c : cases) {
        Box->SetPageIndex(c.set);
        EXPECT_EQ(Box->PageIndex(), c.want) << c.set;
    }
    // On a middle page both page buttons are on, unlike the first and last pages.
    Box->SetPageIndex(2);
    EXPECT_EQ(Status(), QStringLiteral("Страница 2 из 4"));
    EXPECT_TRUE(Form->tbtPrevPage->Enabled());
    EXPECT_TRUE(Form->tbtNextPage->Enabled());
}

// Page 1 steps to 2 then 3, where Next turns off. Prev returns to 2.
TEST_F(PreviewFixture, PageButtonsAndTheWheelTurnPagesOfAWholePage)
{
    Record(3);
    Box->SetPageIndex(1);
    ClickButton(Form->tbtNextPage);
    EXPECT_EQ(Box->PageIndex(), 2);
    ClickButton(Form->tbtNextPage);
    EXPECT_EQ(Box->PageIndex(), 3);
    EXPECT_FALSE(Form->tbtNextPage->Enabled());
    ClickButton(Form->tbtPrevPage);
    EXPECT_EQ(Box->PageIndex(), 2);

    // The whole page fits: the wheel turns pages.
    Wheel(-120);
    // One notch down from page 2 gives page 3. Two notches up from page 3 give page 1.
    EXPECT_EQ(Box->PageIndex(), 3);
    Wheel(120);
    Wheel(120);
    EXPECT_EQ(Box->PageIndex(), 1);

    // Zoomed in, the wheel scrolls by lines scaled with the zoom.
    Box->SetViewMode(vm200);
    // Changing the view mode starts the zoomed page at the top.
    EXPECT_EQ(Box->VertPosition(), 0);
    Wheel(-120);
    EXPECT_EQ(Box->PageIndex(), 1);
    // One notch scrolls three increments, doubled at 200 %, and the page index stays the same.
    EXPECT_EQ(Box->VertPosition(), TPreviewBox::Increment * 3 * 200 / 100);
}

// This tests auto-repeat. A press held past the delay keeps stepping, and the release adds no step
// of its own.
TEST_F(PreviewFixture, HoldingNextPageRepeatsAndTheReleaseAddsNoStep)
{
    Record(10);
    Box->SetPageIndex(1);
    QWidget* bar = Form->tbrMain->Widget();
    TToolButton* b = Form->tbtNextPage;
    const QPointF at(b->Left() + b->Width() / 2, b->Top() + b->Height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Only the press is sent, so the button stays held while events are pumped.
    QApplication::sendEvent(bar, &press);
    QElapsedTimer t;
    t.start();
    // Events are pumped in 20 ms slices for 300 ms, so an early repeat timer would show up as a
    // step.
    while (t.elapsed() < 300)
        testsupport::WaitEvents(20);
    EXPECT_EQ(Box->PageIndex(), 1);   // nothing before 400 ms
    // The 30 s cap keeps a repeat that never fires from hanging the test.
    while (t.elapsed() < 30000 && Box->PageIndex() < 10)
        testsupport::WaitEvents(20);
    const int held = Box->PageIndex();
    // At least 3 means the held press stepped more than once.
    EXPECT_GE(held, 3);
    // The index is moved to 5 first, so any step made by the release would show as 6.
    Box->SetPageIndex(5);
    QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
    EXPECT_EQ(Box->PageIndex(), 5);
    // The keyboard's press of the button then steps once, and so does a short press.
    Form->Show();
    Form->tbrMain->SetFocus();
    // The loop is bounded by the button count. If the button is never reached, the ASSERT fails
    // instead of the loop running forever.
    for (int i = 0; i < Form->tbrMain->ButtonCount() && Form->tbrMain->KeyboardButton() != b; ++i)
        PressKey(bar, Qt::Key_Right);
    ASSERT_EQ(Form->tbrMain->KeyboardButton(), b);
    // A keyboard press steps once, from 5 to 6. A short click then steps from 6 to 7.
    PressKey(bar, Qt::Key_Return);
    EXPECT_EQ(Box->PageIndex(), 6);
    ClickButton(b);
    EXPECT_EQ(Box->PageIndex(), 7);
}

TEST_F(PreviewFixture, KeysScrollAZoomedPage)
{
    Record(2);
    Form->Show();
    Box->SetViewMode(vm200);
    ASSERT_GT(Box->VertRange(), Box->ClientHeight());
    ASSERT_GT(Box->HorzRange(), Box->ClientWidth());
    QWidget* w = Box->Widget();
    // maxV and maxH are the largest scroll positions. pageV is one page step, the client height
    // less one increment.
    const int maxV = Box->VertRange() - Box->ClientHeight(), maxH = Box->HorzRange() - Box->ClientWidth();
    const int pageV = Box->ClientHeight() - TPreviewBox::Increment;
    // The keys run in order from the position the step before left. PageDown from 8 goes to 8 +
    // pageV, capped at maxV. Ctrl+End goes to both maxima and Ctrl+Home back to 0. Ctrl+Up goes up
    // one page from maxV, not below 0.
    struct Step { Qt::Key key; Qt::KeyboardModifiers mods; int h, v; } steps[] = {
        {Qt::Key_Down, Qt::NoModifier, 0, 8},
        {Qt::Key_PageDown, Qt::NoModifier, 0, std::min(maxV, 8 + pageV)},
        {Qt::Key_PageUp, Qt::NoModifier, 0, 8},
        {Qt::Key_Right, Qt::NoModifier, 8, 8},
        {Qt::Key_End, Qt::NoModifier, maxH, 8},
        {Qt::Key_Home, Qt::NoModifier, 0, 8},
        {Qt::Key_End, Qt::ControlModifier, maxH, maxV},
        {Qt::Key_Home, Qt::ControlModifier, 0, 0},
        {Qt::Key_PageDown, Qt::ControlModifier, 0, maxV},
        {Qt::Key_Up, Qt::ControlModifier, 0, std::max(0, maxV - pageV)},
    };
    for (const Step& s : steps) {
        PressKey(w, s.key, s.mods);
        EXPECT_EQ(Box->HorzPosition(), s.h) << s.key;
        EXPECT_EQ(Box->VertPosition(), s.v) << s.key;
        // Unscrolled, the page's top sits 8 pixels down and moves up with the scroll. At v = 8 it
        // is at 0.
        EXPECT_EQ(Box->DrawPanel()->Top(), 8 - s.v) << s.key;
    }
}

TEST_F(PreviewFixture, ZoomModesLayThePageOut)
{
    Record(1);
    Form->Show();
    const double ratio = Rec->PageRatio();
    // Whole page: fits the box, centred.
    TDrawPanel* page = Box->DrawPanel();
    // The whole page fits inside an 8-pixel border on each side, keeping the sheet's
    // height-to-width ratio within 0.02.
    EXPECT_LE(page->Height(), Box->ClientHeight() - 16);
    EXPECT_LE(page->Width(), Box->ClientWidth() - 16);
    EXPECT_NEAR(double(page->Height()) / page->Width(), ratio, 0.02);
    // The shadow lies 4 pixels right of and below the page.
    EXPECT_EQ(Box->ShadowPanel()->Left(), page->Left() + 4);
    EXPECT_EQ(Box->ShadowPanel()->Top(), page->Top() + 4);

    // 100 %: the printable width at its real size on a 96-dpi screen; 50 % is half of it.
    const int ppi = Rec->PixelsPerInchX();
    Box->SetViewMode(vm100);
    const int full = page->Width();
    // At 100 % the width is the printable width converted to 96 dpi. A width of 4676 dots at 600
    // dpi gives 748 pixels.
    EXPECT_NEAR(full, Rec->PageWidth() * 96 / ppi, 1);
    Box->SetViewMode(vm50);
    EXPECT_NEAR(page->Width(), full / 2, 1);
    EXPECT_EQ(Box->ScalePercent(), 50);
    EXPECT_TRUE(Form->mni50->Checked);
    EXPECT_FALSE(Form->mniFull->Checked);

    // Page width: the page spans the box less a scroll bar and a border.
    Box->SetViewMode(vmPageWidth);
    EXPECT_EQ(page->Left(), 8);
    EXPECT_GT(page->Width(), Box->Width() - 60);
    // In page-width mode the scale is derived from the drawn width, truncated to a whole percent.
    EXPECT_EQ(Box->ScalePercent(), int(page->Width() * 100.0 / (Rec->PageWidth() * 96.0 / ppi)));

    // The zoom menu's items choose the mode of their position.
    Form->ZoomItem(vm200)->Click();
    EXPECT_EQ(Box->ViewMode(), vm200);
    EXPECT_EQ(Box->ScalePercent(), 200);
}

// A sheet with margins: without any printer the preview takes its own sheet, whose printable
// width is less than the whole sheet's. A zoom scales the printable width.
TEST_F(PreviewFixture, ZoomsScaleThePrintableWidthOfASheetWithMargins)
{
    // The printer list is emptied so the recorder falls back to its own sheet. A copy is kept to
    // restore the list.
    TStrings* printers = Rec->Printers();
    TStringList kept;
    kept.Assign(printers);
    printers->Clear();
    // The restore also selects the PDF printer again, so later tests find the fixture's printer.
    auto restore = Finally([&] {
        printers->Assign(&kept);
        Rec->PrivatePrinter()->SetPrinterIndex(printers->IndexOf(TPrinter::PdfPrinterName()));
    });
    Record(1);
    Form->Show();
    ASSERT_EQ(Rec->PageWidth(), 4676);
    // The full sheet adds 130 dots of margin on each side, 4676 + 260 = 4936.
    ASSERT_EQ(Rec->FullPageWidth(), 4676 + 2 * 130);
    TDrawPanel* page = Box->DrawPanel();
    // A click on the whole page zooms to 150 %.
    LeftClick(page->Widget(), QPoint(page->Width() / 2, page->Height() / 2));
    ASSERT_EQ(Box->ViewMode(), vm150);
    // 4676 dots at 600 dpi are 748.16 screen pixels. At 150 % that is 1122.24, truncated to 1122.
    EXPECT_EQ(page->Width(), int(150.0 * 4676 * 96 / 600 / 100));
    Form->ZoomItem(vm100)->Click();
    EXPECT_EQ(page->Width(), int(100.0 * 4676 * 96 / 600 / 100));
    Form->ZoomItem(vmPageWidth)->Click();
    // The page-width scale is measured against the printable width, not the full sheet.
    EXPECT_EQ(Box->ScalePercent(), int(page->Width() * 100.0 / (4676 * 96.0 / 600)));
}

TEST_F(PreviewFixture, AClickZoomsAroundThePointAndADragPans)
{
    Record(1);
    Form->Show();
    TDrawPanel* page = Box->DrawPanel();
    // A click on the middle of a whole page zooms to 150 % and scrolls toward the clicked point.
    LeftClick(page->Widget(), QPoint(page->Width() / 2, page->Height() / 2));
    EXPECT_EQ(Box->ViewMode(), vm150);
    EXPECT_GT(Box->VertPosition(), 0);   // scrolled towards the clicked middle
    // A click near the corner of a zoomed page goes back to the whole page.
    LeftClick(page->Widget(), QPoint(10, 10));
    EXPECT_EQ(Box->ViewMode(), vmFullPage);

    // A drag at 150 % pans and keeps the zoom.
    Box->SetViewMode(vm150);
    QWidget* w = page->Widget();
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
        const QPointF at(p);
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    // Moving from (200,200) to (150,120) drags the page 50 left and 80 up. The view therefore
    // scrolls to 50, 80.
    send(QEvent::MouseButtonPress, QPoint(200, 200), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(150, 120), Qt::LeftButton);
    // The hand cursor shows only during the drag. After the release the magnifier returns, and the
    // release does not zoom.
    EXPECT_EQ(page->Cursor(), crHandEh);
    send(QEvent::MouseButtonRelease, QPoint(150, 120), Qt::NoButton);
    EXPECT_EQ(Box->ViewMode(), vm150);
    EXPECT_EQ(Box->HorzPosition(), 50);
    EXPECT_EQ(Box->VertPosition(), 80);
    EXPECT_EQ(page->Cursor(), crMagnifierEh);
}

TEST_F(PreviewFixture, DraggingTheSplitterReshapesTheToolbar)
{
    Form->Show();
    TToolBar* bar = Form->tbrMain;
    TSplitter* split = Form->Splitter;
    QWidget* w = split->Parent()->Widget();
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
        const QPointF at(p);
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    // One drag of the splitter that leaves the bar Height high.
    auto dragTo = [&](int Height) {
        const QPoint start(100, split->Top() + 1);
        // The move is the wanted height less the current one. Starting from 30 and aiming at 45
        // moves the splitter 15 pixels down.
        const QPoint end = start + QPoint(0, Height - bar->Height());
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        send(QEvent::MouseMove, end, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, end, Qt::NoButton);
        ASSERT_EQ(bar->Height(), Height);
    };
    // Seven icons of 32 pixels are available, but the bar starts with captions only and no image
    // list.
    ASSERT_EQ(Form->imlMain->Count(), 7);
    ASSERT_EQ(Form->imlMain->Width(), 32);
    EXPECT_TRUE(bar->ShowCaptions());
    EXPECT_EQ(bar->Images(), nullptr);
    // The captions-only height is kept to check that the last step returns to it exactly.
    const int captionsOnly = Form->tbtPrint->Height();

    struct Step {
        int Height;
        bool Images, Captions;
    };
    // Taller than 40: icons alone; taller than 54: captions come under them; back to 41 or less:
    // captions go again; 24 or less: the captions alone.
    const Step steps[] = {{45, true, false}, {60, true, true}, {35, true, false}, {23, false, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Height);
        dragTo(s.Height);
        EXPECT_EQ(bar->Images() != nullptr, s.Images);
        EXPECT_EQ(bar->ShowCaptions(), s.Captions);
        if (s.Images && !s.Captions) {
            EXPECT_EQ(Form->tbtPrint->Width(), 39);
            EXPECT_EQ(Form->tbtPrint->Height(), 38);
        }
        if (s.Images && s.Captions) {
            EXPECT_GT(Form->tbtPrint->Height(), 38);   // the caption under the icon
        }
    }
    // After the last step the buttons are back at the height they had before any drag.
    EXPECT_EQ(Form->tbtPrint->Height(), captionsOnly);
}

TEST_F(PreviewFixture, StopFromTheWindowEndsAJobStillRecording)
{
    Rec->SetTitle(QStringLiteral("Долгая печать"));
    Rec->BeginDoc();
    int pages = 1;
    // A layout as the grid print runs it: a page at a time, the window's messages in between.
    while (!Rec->Aborted() && pages < 1000) {
        Rec->Canvas()->TextOut(400, 400, QStringLiteral("Лист %1").arg(pages));
        Rec->NewPage();
        ++pages;
        QApplication::processEvents();
        // While the job records, only Stop is on: Close and Print stay off.
        EXPECT_TRUE(Form->Visible());
        EXPECT_TRUE(Form->tbStop->Enabled());
        EXPECT_FALSE(Form->tbClose->Enabled());
        EXPECT_FALSE(Form->tbtPrint->Enabled());
        // The first pass leaves pages at 2 and the second at 3, so the click happens while page 3
        // is recorded.
        if (pages == 3) {
            // The user looks at page 2 while page 3 is recorded, then stops.
            ClickButton(Form->tbtNextPage);
            EXPECT_EQ(Box->PageIndex(), 2);
            ClickButton(Form->tbStop);
        }
    }
    Rec->EndDoc();
    // The stop ends the loop at three pages, the third one begun. The view stays on the page the
    // user chose.
    EXPECT_EQ(pages, 3);
    EXPECT_TRUE(Rec->Aborted());
    EXPECT_FALSE(Form->tbStop->Enabled());
    EXPECT_TRUE(Form->tbClose->Enabled());
    EXPECT_EQ(Status(), QStringLiteral("Страница 2 из 3"));
}

// Nothing opens a closed window again but the next job, which records its own pages: the closed
// window's pages go. A window closed while its job still records (from the window manager) keeps
// them for the job to go on with.
TEST_F(PreviewFixture, AClosedWindowLetsGoOfItsPagesAndTheNextJobShowsEveryOne)
{
    Record(3);
    // Closing through the button drops the pages from both the recorder and the box.
    ClickButton(Form->tbClose);
    EXPECT_FALSE(Form->Visible());
    EXPECT_EQ(Rec->PageCount(), 0);
    EXPECT_EQ(Box->PageCount(), 0);

    Record(3);
    EXPECT_TRUE(Form->Visible());
    ASSERT_EQ(Rec->PageCount(), 3);
    EXPECT_EQ(Status(), QStringLiteral("Страница 1 из 3"));
    EXPECT_TRUE(Form->tbtNextPage->Enabled());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Rec->Pages(i)->Empty()) << i;

    // In this job the window is closed after the first page, while the job still records.
    Rec->BeginDoc();
    Rec->Canvas()->TextOut(400, 400, QStringLiteral("Лист 1"));
    Rec->NewPage();
    Form->Close();
    EXPECT_FALSE(Form->Visible());
    Rec->Canvas()->TextOut(400, 400, QStringLiteral("Лист 2"));
    Rec->EndDoc();
    // EndDoc reopens the window with both pages of the job that went on.
    EXPECT_TRUE(Form->Visible());
    EXPECT_EQ(Rec->PageCount(), 2);
    EXPECT_EQ(Status(), QStringLiteral("Страница 1 из 2"));
}

TEST_F(PreviewFixture, RecordedPagesPrintToThePdfPrinter)
{
    QTemporaryDir dir;
    // The Cyrillic name with a space checks that the output path is passed through as given.
    const QString all = dir.filePath(QStringLiteral("все листы.pdf"));
    const QString some = dir.filePath(QStringLiteral("some.pdf"));
    Record(3);
    TPrinter* current = Printer();
    Rec->PrivatePrinter()->SetOutputFileName(all);
    Rec->Print();
    // Printing recorded pages gives the application's current printer back.
    EXPECT_EQ(Printer(), current);
    Rec->PrivatePrinter()->SetOutputFileName(some);
    // A range of 2 to 7 over three pages prints pages 2 and 3 only, as the read-back shows.
    Rec->PrintPages(2, 7);
    EXPECT_EQ(Printer(), current);
    ASSERT_TRUE(QFile::exists(all));
    if (!HaveTools())
        GTEST_SKIP() << "poppler-utils are not installed";
    EXPECT_EQ(PageCount(all), 3);
    EXPECT_EQ(Title(all), QStringLiteral("Табличная информация"));
    const QStringList pages = PagesText(all);
    ASSERT_EQ(pages.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Лист номер %1").arg(i + 1))) << pages[i].toStdString();
    const QStringList two = PagesText(some);
    ASSERT_EQ(two.size(), 2);
    EXPECT_TRUE(two[0].contains(QStringLiteral("Лист номер 2")));
}

TEST_F(PreviewFixture, AFailedPrintGivesTheCurrentPrinterBack)
{
    Record(1);
    TPrinter* current = Printer();
    Rec->PrivatePrinter()->SetOutputFileName(QStringLiteral("/nonexistent-folder/x.pdf"));
    // A folder that does not exist makes Print throw EPrinter. The current printer is still
    // restored and printing has ended.
    EXPECT_THROW(Rec->Print(), EPrinter);
    EXPECT_EQ(Printer(), current);
    EXPECT_FALSE(Rec->PrivatePrinter()->Printing());
}

// Printing over an earlier PDF when the disk fills up on the way: the earlier file stays whole
// and nothing is left beside it; the box says in Russian which file could not be written.
TEST_F(PreviewFixture, APrintOverAnEarlierPdfOnAFullDiskKeepsItAndNamesTheFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Сверка за март.pdf"));
    Record(1);
    Rec->PrivatePrinter()->SetOutputFileName(file);
    Rec->Print();
    QFile earlier(file);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    const QByteArray before = earlier.readAll();
    earlier.close();
    ASSERT_TRUE(before.startsWith("%PDF"));

    // Pages whose document is far larger than the room left on the disk.
    Rec->SetTitle(QStringLiteral("Табличная информация"));
    Rec->BeginDoc();
    // Forty pages of sixty lines make a document far larger than half the earlier file.
    for (int i = 1; i <= 40; ++i) {
        if (i > 1)
            Rec->NewPage();
        for (int line = 0; line < 60; ++line)
            Rec->Canvas()->TextOut(200, 200 + line * 100, QStringLiteral("Строка %1 листа %2 ЁЖЩЫ").arg(line).arg(i));
    }
    Rec->EndDoc();
    testsupport::TDialogScript script;
    // The two answers go to the print dialog and then to the error box, in that order.
    script.Then(IDOK).Then(IDOK);
    {
        // The file-size limit holds only inside this scope, so the checks below can read and list
        // files freely.
        TFileSizeLimit full(before.size() / 2);
        ClickButton(Form->tbtPrint);
    }
    ASSERT_EQ(script.Calls.size(), 2u);
    EXPECT_EQ(script.Calls[0].Kind, TDialogKind::Print);
    const TDialogCall& box = script.Calls[1];
    EXPECT_EQ(box.Kind, TDialogKind::MessageBox);
    EXPECT_TRUE(box.Text.contains(QDir::toNativeSeparators(file))) << box.Text.toStdString();
    EXPECT_TRUE(box.Text.startsWith(QStringLiteral("Не удалось записать файл"))) << box.Text.toStdString();
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), before);
    // Hidden files are listed too, so a leftover temporary file would also fail this check.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Сверка за март.pdf")});
    EXPECT_FALSE(Rec->PrivatePrinter()->Printing());
    if (!HaveTools())
        GTEST_SKIP() << "poppler-utils are not installed";
    EXPECT_EQ(PageCount(file), 1);
}

TEST_F(PreviewFixture, ThePrintButtonAsksForThePagesAndPrintsThoseChosen)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("chosen.pdf"));
    Record(3);
    Rec->PrivatePrinter()->SetOutputFileName(file);
    testsupport::TDialogScript script;
    // The first press is cancelled. The second answers with pages 2 to 3.
    script.Then(IDCANCEL).Then([](TDialogCall& c) {
        c.PageNums = true;
        c.FromPage = 2;
        c.ToPage = 3;
        return IDOK;
    });
    ClickButton(Form->tbtPrint);
    EXPECT_FALSE(QFile::exists(file));   // cancelled: nothing printed
    ClickButton(Form->tbtPrint);
    ASSERT_EQ(script.Calls.size(), 2u);
    // The first call shows what the dialog is offered: all three pages, with the range enabled.
    const TDialogCall& asked = script.Calls[0];
    EXPECT_EQ(asked.Kind, TDialogKind::Print);
    EXPECT_TRUE(asked.PageNumsEnabled);
    EXPECT_EQ(asked.MinPage, 1);
    EXPECT_EQ(asked.MaxPage, 3);
    EXPECT_EQ(asked.FromPage, 1);
    EXPECT_EQ(asked.ToPage, 3);
    // The dialog was offered the preview's own printer.
    EXPECT_EQ(asked.PrinterIndex, Rec->PrinterIndex());
    ASSERT_TRUE(QFile::exists(file));
    if (!HaveTools())
        GTEST_SKIP() << "poppler-utils are not installed";
    const QStringList pages = PagesText(file);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Лист номер 2")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Лист номер 3")));
}

TEST_F(PreviewFixture, PrinterSetupGoesToWhoeverSetTheJobUp)
{
    struct TSetupOwner : TComponent {
        using TComponent::TComponent;
        void Setup(TObject*)
        {
            ++Calls;
            // The handler records whether the preview's own printer was current during the call.
            CurrentWasPreviews = ::Printer() == Recorder->PrivatePrinter();
        }
        TPrinterPreview* Recorder = nullptr;
        int Calls = 0;
        bool CurrentWasPreviews = false;
    };
    auto* owner = Create<TSetupOwner>(nullptr);
    owner->Recorder = Rec;
    // The handler and its owner are given to the recorder. The end of the job hands both to the
    // box.
    Rec->OnPrinterSetupDialog = TNotifyEvent(owner, &TSetupOwner::Setup);
    Rec->PrinterSetupOwner = owner;
    Record(2);
    EXPECT_FALSE(Rec->OnPrinterSetupDialog);   // handed over to the box at the end of the job
    EXPECT_EQ(Box->PrinterSetupOwner(), owner);
    EXPECT_TRUE(Form->tbtPrinterSetupDialog->Enabled());
    TPrinter* current = Printer();
    ClickButton(Form->tbtPrinterSetupDialog);
    EXPECT_EQ(owner->Calls, 1);
    EXPECT_TRUE(owner->CurrentWasPreviews);
    // After the handler runs, the application's printer is the one current before.
    EXPECT_EQ(Printer(), current);

    // The owner gone, the box forgets it and its handlers, and the button goes off.
    delete owner;
    EXPECT_EQ(Box->PrinterSetupOwner(), nullptr);
    EXPECT_FALSE(Box->OnPrinterSetupDialog);
    EXPECT_FALSE(Form->tbtPrinterSetupDialog->Enabled());
}

TEST(PreviewCursors, TakeTheFirstFreeSlotsAndAMissingPictureIsRefused)
{
    ASSERT_NE(PrinterPreview(), nullptr);
    ASSERT_GT(crMagnifierEh, 0);
    ASSERT_GT(crHandEh, 0);
    EXPECT_NE(crMagnifierEh, crHandEh);
    EXPECT_TRUE(Screen->CursorResource(crMagnifierEh).contains(QStringLiteral("MAGNIFIEREH")));
    EXPECT_EQ(PreviewForm()->PreviewEh1->DrawPanel()->Cursor(), crMagnifierEh);
    const TCursor magnifier = crMagnifierEh, hand = crHandEh;
    // Loading a cursor with no picture throws, and the cursor ids already assigned stay unchanged.
    EXPECT_THROW(LoadPreviewCursors({QStringLiteral("NOSUCHCURSOR")}), Exception);
    EXPECT_EQ(crMagnifierEh, magnifier);
    EXPECT_EQ(crHandEh, hand);
}

TEST_F(PreviewFixture, WithoutASetupHandlerThePlatformSetupTurnsThePreviewsOwnPrinter)
{
    Record(1);
    Form->Show();
    struct TListener : TObject {
        void Changed(TObject*) { ++Calls; }
        int Calls = 0;
    } listener;
    // The listener counts change notifications and shows that a cancelled dialog sends none.
    Box->OnPrinterSetupChanged = TNotifyEvent(&listener, &TListener::Changed);
    const int portraitHeight = Box->DrawPanel()->Height();
    TPrinter* current = Printer();
    const TPrinterOrientation currentOrientation = current->Orientation();
    testsupport::TDialogScript script;
    // The first dialog is cancelled. The second returns orientation 1, which the preview reads as
    // landscape.
    script.Then(IDCANCEL).Then([](TDialogCall& c) {
        c.Orientation = 1;
        return IDOK;
    });
    Box->PrinterSetupDialog();
    EXPECT_EQ(listener.Calls, 0);
    EXPECT_EQ(Rec->Orientation(), poPortrait);
    Box->PrinterSetupDialog();
    ASSERT_EQ(script.Calls.size(), 2u);
    EXPECT_EQ(script.Calls[0].Kind, TDialogKind::PrinterSetup);
    EXPECT_EQ(listener.Calls, 1);
    EXPECT_EQ(Rec->Orientation(), poLandscape);
    // The sheet lies on its side now; the application's printer was not touched.
    EXPECT_LT(Box->DrawPanel()->Height(), portraitHeight);
    EXPECT_GT(Box->DrawPanel()->Width(), Box->DrawPanel()->Height());
    EXPECT_EQ(Printer(), current);
    EXPECT_EQ(current->Orientation(), currentOrientation);
    // The handler is cleared because the listener is a local that ends with the test.
    Box->OnPrinterSetupChanged = nullptr;
}

TEST_F(PreviewFixture, ScrollBarsShowForAZoomedPageAndScrollIt)
{
    Record(1);
    Form->Show();
    auto bars = [&] {
        std::vector<TScrollBar*> found;
        // The scroll bars are found among the box's child controls by type.
        for (int i = 0; i < Box->ControlCount(); ++i)
            if (auto* b = dynamic_cast<TScrollBar*>(Box->Controls(i)))
                found.push_back(b);
        return found;
    };
    ASSERT_EQ(bars().size(), 2u);
    for (TScrollBar* b : bars())
        EXPECT_FALSE(b->Visible());   // the whole page fits
    Box->SetViewMode(vm200);
    TScrollBar* vert = nullptr;
    for (TScrollBar* b : bars()) {
        EXPECT_TRUE(b->Visible());
        if (b->Kind() == sbVertical)
            vert = b;
    }
    ASSERT_NE(vert, nullptr);
    // The bar's maximum is the largest scroll position, the range less the client height.
    EXPECT_EQ(vert->Max(), Box->VertRange() - Box->ClientHeight());
    // A track event, as when dragging the thumb, scrolls at once without waiting for the release.
    vert->Scroll(scTrack, 120);   // dragging the thumb scrolls at once
    EXPECT_EQ(Box->VertPosition(), 120);
    PressKey(Box->Widget(), Qt::Key_Down);
    // A key that scrolls the box moves the bar's thumb too, from 120 to 128.
    EXPECT_EQ(vert->Position(), 128);
}
