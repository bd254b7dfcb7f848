// The print preview worked by the keyboard alone, under the window manager with the program's
// own windows: Ctrl+P there brings the print dialog, whose Enter prints to the PDF printer; Tab,
// F10 and Alt alone take the keyboard to its tool bar, where the arrows and Enter turn pages,
// zoom from the scale menu and close the window; the result grid then has the keyboard back.
#include "support/KeyboardPlace.h"
#include "support/MenuWaiting.h"
#include "support/ProgramUnderWindowManager.h"
#include "support/ServerInput.h"

#include "components/output/PdfReadBack.h"
#include "components/output/PrViewEh.h"
#include "components/output/PrvFrmEh.h"
#include "platform/vcl/ComCtrls.h"

#include <QFile>
#include <QMenu>
#include <QPrintDialog>

using namespace journey;
using namespace testsupport;

namespace {

class PreviewKeysJourney : public ReconciledWithRealWindows {
protected:
    static bool Has(TWinControl* c)
    {
        return WaitFor([&] { return QApplication::focusWidget() == c->Widget(); }, 5000);
    }
    static void AltAlone(QWidget* w)
    {
        QTest::keyPress(ServerWindowOf(w), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(ServerWindowOf(w), Qt::Key_Alt);
        WaitEvents(50);
    }
    // Right in the bar until the button is marked (the ones switched off are passed over).
    static bool MarkByKeys(TPreviewFormEh* p, TToolButton* b)
    {
        for (int i = 0; i < p->tbrMain->ButtonCount() && p->tbrMain->KeyboardButton() != b; ++i)
            ServerKey(p->Widget(), Qt::Key_Right);
        return p->tbrMain->KeyboardButton() == b;
    }
};

TEST_F(PreviewKeysJourney, ThePreviewIsPrintedAndWorkedByTheKeyboardAlone)
{
    TPreviewFormEh* p = OpenPreview();
    ASSERT_NE(p, nullptr) << "Ctrl+P showed no preview";
    TPrinterPreview* pages = PrinterPreview();
    const int recorded = pages->PageCount();
    const QString pdf = dir.filePath(QStringLiteral("Сверка с клавиатуры.pdf"));
    pages->PrivatePrinter()->SetPrinterIndex(pages->Printers()->IndexOf(TPrinter::PdfPrinterName()));
    pages->PrivatePrinter()->SetOutputFileName(pdf);

    // Ctrl+P: the print dialog over the preview; Enter prints
    WhileModal([&] { ServerKey(p->Widget(), Qt::Key_P, Qt::ControlModifier); },
               [&](QWidget* d) {
                   EXPECT_NE(qobject_cast<QPrintDialog*>(d), nullptr) << d->metaObject()->className();
                   EXPECT_TRUE(WaitFor([&] { return d->isActiveWindow(); }));
               },
               [&](QWidget* d) { ServerKey(d, Qt::Key_Return); });
    ASSERT_TRUE(QFile::exists(pdf)) << "nothing was printed";
    EXPECT_TRUE(Has(p->PreviewEh1)) << "the keyboard did not come back to the page";

    // Tab: the tool bar, marked on its first button; the scale menu dropped by Down
    ServerKey(p->Widget(), Qt::Key_Tab);
    ASSERT_TRUE(Has(p->tbrMain)) << "Tab did not reach the tool bar";
    EXPECT_NE(p->tbrMain->KeyboardButton(), nullptr);
    ASSERT_TRUE(MarkByKeys(p, p->tbtScale));
    bool zoomed = false;
    WhenMenuShows([&](QMenu* m) {
        QAction* hundred = m->actions().at(vm100);
        for (int i = 0; i < m->actions().size() && m->activeAction() != hundred; ++i)
            ServerKey(m, Qt::Key_Down);
        zoomed = m->activeAction() == hundred;
        ServerKey(m, Qt::Key_Return);
    });
    ServerKey(p->Widget(), Qt::Key_Down);
    EXPECT_TRUE(WaitFor([&] { return p->PreviewEh1->ViewMode() == vm100; })) << "the zoom stayed";
    EXPECT_TRUE(zoomed);
    // the pages, turned from the bar's page buttons
    if (pages->PageCount() > 1) {
        ASSERT_TRUE(MarkByKeys(p, p->tbtNextPage));
        ServerKey(p->Widget(), Qt::Key_Return);
        EXPECT_EQ(p->PreviewEh1->PageIndex(), 2);
        ASSERT_TRUE(MarkByKeys(p, p->tbtPrevPage));
        ServerKey(p->Widget(), Qt::Key_Space);
        EXPECT_EQ(p->PreviewEh1->PageIndex(), 1);
    }
    // Tab back to the page
    ServerKey(p->Widget(), Qt::Key_Tab);
    ASSERT_TRUE(Has(p->PreviewEh1));

    // F10 and Alt alone: the bar, and back to the page
    ServerKey(p->Widget(), Qt::Key_F10);
    EXPECT_TRUE(Has(p->tbrMain)) << "F10";
    EXPECT_EQ(p->tbrMain->KeyboardButton(), p->tbtPrint);
    ServerKey(p->Widget(), Qt::Key_Escape);
    EXPECT_TRUE(Has(p->PreviewEh1)) << "Esc after F10";
    EXPECT_TRUE(p->Visible());
    AltAlone(p->Widget());
    EXPECT_TRUE(Has(p->tbrMain)) << "Alt";
    // and its close button closes the window
    ASSERT_TRUE(MarkByKeys(p, p->tbClose));
    ServerKey(p->Widget(), Qt::Key_Return);
    EXPECT_TRUE(WaitFor([&] { return !p->Widget()->isVisible(); }));
    EXPECT_TRUE(HasKeyboard(Grid()));
    EXPECT_TRUE(DownMovesTheRow(Grid()));

    if (!pdfreadback::HaveTools())
        GTEST_SKIP() << "poppler-utils are not installed";
    EXPECT_EQ(pdfreadback::PageCount(pdf), recorded);
}

}  // namespace
