// The print preview window.
#include "PrvFrmEh.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/PopupMenus.h"

// Like the dialog's resource, this is run from PreviewUnitStartUp, not when the file loads.
static void InitPreviewFormResource() { Q_INIT_RESOURCE(PrvFrmEh); }

namespace {
// Timer intervals in milliseconds: a held page button first repeats after 400, then every 100. An
// interval of 100 also tells ClickPage that repeats have happened.
constexpr unsigned kFirstRepeat = 400, kNextRepeats = 100;

void PreviewUnitStartUp()
{
    // Runs once per process, before the first preview form's TForm::AfterConstruction.
    static const bool done = [] {
        InitPreviewFormResource();
        RegisterClasses<TToolBar, TToolButton, TSplitter, TStatusBar, TPopupMenu, TMenuItem, TTimer, TImageList,
                        TPreviewBox, TDrawPanel, TPreviewFormEh>();
        return true;
    }();
    (void)done;
}

// The form PrinterPreview creates and PreviewForm returns; the destructor clears it.
TPreviewFormEh* gPreviewForm = nullptr;
}

DOV_PUBLISHED(TPreviewFormEh)
{
    P.Field("tbrMain", &TPreviewFormEh::tbrMain);
    P.Field("tbtPrint", &TPreviewFormEh::tbtPrint);
    P.Field("tbtPrinterSetupDialog", &TPreviewFormEh::tbtPrinterSetupDialog);
    P.Field("tbtScale", &TPreviewFormEh::tbtScale);
    P.Field("tbtPrevPage", &TPreviewFormEh::tbtPrevPage);
    P.Field("tbtNextPage", &TPreviewFormEh::tbtNextPage);
    P.Field("tbStop", &TPreviewFormEh::tbStop);
    P.Field("tbClose", &TPreviewFormEh::tbClose);
    P.Field("Splitter", &TPreviewFormEh::Splitter);
    P.Field("PreviewEh1", &TPreviewFormEh::PreviewEh1);
    P.Field("stbMain", &TPreviewFormEh::stbMain);
    P.Field("pmnScale", &TPreviewFormEh::pmnScale);
    P.Field("mni500", &TPreviewFormEh::mni500);
    P.Field("mni200", &TPreviewFormEh::mni200);
    P.Field("mni150", &TPreviewFormEh::mni150);
    P.Field("mni100", &TPreviewFormEh::mni100);
    P.Field("mni75", &TPreviewFormEh::mni75);
    P.Field("mni50", &TPreviewFormEh::mni50);
    P.Field("mni25", &TPreviewFormEh::mni25);
    P.Field("mni10", &TPreviewFormEh::mni10);
    P.Field("mniWidth", &TPreviewFormEh::mniWidth);
    P.Field("mniFull", &TPreviewFormEh::mniFull);
    P.Field("Timer1", &TPreviewFormEh::Timer1);
    P.Field("imlMain", &TPreviewFormEh::imlMain);
    P.Method("tbtPrintClick", &TPreviewFormEh::tbtPrintClick);
    P.Method("tbtPrinterSetupDialogClick", &TPreviewFormEh::tbtPrinterSetupDialogClick);
    P.Method("tbtScaleClick", &TPreviewFormEh::tbtScaleClick);
    P.Method("tbtPrevPageClick", &TPreviewFormEh::tbtPrevPageClick);
    P.Method("tbtNextPageClick", &TPreviewFormEh::tbtNextPageClick);
    P.Method("tbStopClick", &TPreviewFormEh::tbStopClick);
    P.Method("tbCloseClick", &TPreviewFormEh::tbCloseClick);
    P.Method("mniScaleClick", &TPreviewFormEh::mniScaleClick);
    P.Method("PageButtonMouseDown", &TPreviewFormEh::PageButtonMouseDown);
    P.Method("PageButtonMouseUp", &TPreviewFormEh::PageButtonMouseUp);
    P.Method("Timer1Timer", &TPreviewFormEh::Timer1Timer);
    P.Method("PreviewEh1PrinterPreviewChanged", &TPreviewFormEh::PreviewEh1PrinterPreviewChanged);
    P.Method("PreviewEh1OpenPreviewer", &TPreviewFormEh::PreviewEh1OpenPreviewer);
    P.Method("tbrMainResize", &TPreviewFormEh::tbrMainResize);
}

TPreviewFormEh::TPreviewFormEh(TComponent* AOwner) : TForm(AOwner) {}

TPreviewFormEh::~TPreviewFormEh()
{
    if (gPreviewForm == this)
        gPreviewForm = nullptr;
}

void TPreviewFormEh::AfterConstruction()
{
    PreviewUnitStartUp();
    TForm::AfterConstruction();
}

void TPreviewFormEh::Loaded()
{
    TForm::Loaded();
    // Stops if the popup, timer or preview is missing, or if the popup has fewer items than there
    // are view modes, because ZoomItem indexes items by mode. The items must be in TViewMode order
    // up to vmFullPage.
    if (!pmnScale || !Timer1 || !PreviewEh1 || pmnScale->Items()->Count() <= int(vmFullPage))
        return;
    // Each zoom item's tag is its view mode.
    for (int i = 0; i <= vmFullPage; ++i)
        ZoomItem(TViewMode(i))->SetTag(i);
    // Starting at the first interval makes a click before any hold step one page.
    Timer1->SetInterval(kFirstRepeat);
    // Sets the buttons, status text and caption for the preview's current state.
    PreviewEh1PrinterPreviewChanged(PreviewEh1);
}

TMenuItem* TPreviewFormEh::ZoomItem(TViewMode Mode) const { return pmnScale->Items()->Items(int(Mode)); }

void TPreviewFormEh::tbtPrintClick(TObject*) { PreviewEh1->PrintDialog(); }
void TPreviewFormEh::tbtPrinterSetupDialogClick(TObject*) { PreviewEh1->PrinterSetupDialog(); }

void TPreviewFormEh::tbtScaleClick(TObject*)
{
    const TPoint p = tbtScale->ClientToScreen(TPoint(0, tbtScale->Height()));
    pmnScale->Popup(p.X, p.Y);
}

void TPreviewFormEh::StepPage(TToolButton* Button)
{
    // Any button other than tbtNextPage steps back.
    PreviewEh1->SetPageIndex(PreviewEh1->PageIndex() + (Button == tbtNextPage ? 1 : -1));
}

// The click a held button sends on its release adds no step to the repeats; a short press
// moves one page through it, and so does every click after (the keyboard's too).
void TPreviewFormEh::ClickPage(TToolButton* Button)
{
    // An interval of 100 means the timer fired during the hold. Resetting it to 400 swallows this
    // release click and readies the next press.
    if (Timer1->Interval() == kNextRepeats) {
        Timer1->SetInterval(kFirstRepeat);
        return;
    }
    StepPage(Button);
}

void TPreviewFormEh::tbtPrevPageClick(TObject*) { ClickPage(tbtPrevPage); }
void TPreviewFormEh::tbtNextPageClick(TObject*) { ClickPage(tbtNextPage); }

void TPreviewFormEh::PageButtonMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int, int)
{
    if (Button != mbLeft)
        return;
    // FPressedButton is null for a sender that is not a tool button, and Timer1Timer then steps
    // nothing.
    FPressedButton = dynamic_cast<TToolButton*>(Sender);
    Timer1->SetInterval(kFirstRepeat);
    Timer1->SetEnabled(true);
}

void TPreviewFormEh::PageButtonMouseUp(TObject*, TMouseButton Button, TShiftState, int, int)
{
    if (Button != mbLeft)
        return;
    // Disabling the timer stops the repeats but leaves its interval alone, which is what ClickPage
    // checks on the click that follows.
    Timer1->SetEnabled(false);
    FPressedButton = nullptr;
}

void TPreviewFormEh::Timer1Timer(TObject*)
{
    // The first tick switches to the faster rate even when no button is held.
    Timer1->SetInterval(kNextRepeats);
    if (!FPressedButton)
        return;
    // If StepPage throws, OnFailure disables the timer so the failing step is not retried every
    // 100.
    auto stop = OnFailure([this] { Timer1->SetEnabled(false); });
    StepPage(FPressedButton);
}

// Stops the job through the preview's printer; PreviewEh1PrinterPreviewChanged then decides the
// status text.
void TPreviewFormEh::tbStopClick(TObject*) { PreviewEh1->Printer()->Abort(); }
void TPreviewFormEh::tbCloseClick(TObject*) { Close(); }

void TPreviewFormEh::CMDialogKey(TMessage& M)
{
    TForm::CMDialogKey(M);
    // Acts only on Escape when the base left it unhandled. Clicking tbClose, which is disabled
    // while printing, means Escape cannot close the window during a job.
    if (M.Result != 0 || M.WParam != VK_ESCAPE)
        return;
    M.Result = 1;
    if (tbClose->Enabled())
        tbClose->Click();
}

void TPreviewFormEh::KeyDown(Word& Key, TShiftState Shift)
{
    TForm::KeyDown(Key, Shift);
    // Requires Ctrl alone with P; zeroing Key keeps other handlers from acting on it.
    if (Key != 'P' || Shift != TShiftState{ssCtrl})
        return;
    Key = 0;
    if (tbtPrint->Enabled())
        tbtPrint->Click();
}

void TPreviewFormEh::DoHide()
{
    TForm::DoHide();
    // Hiding the window drops the recorded pages. This is skipped while the form is being
    // destroyed.
    if (PreviewEh1 && !ComponentState().Contains(csDestroying))
        PreviewEh1->Printer()->DropPages();
}

void TPreviewFormEh::mniScaleClick(TObject* Sender)
{
    // The item's Tag, set in Loaded, is its view mode.
    if (auto* item = dynamic_cast<TMenuItem*>(Sender))
        PreviewEh1->SetViewMode(TViewMode(item->Tag()));
}

void TPreviewFormEh::PreviewEh1PrinterPreviewChanged(TObject*)
{
    TPrinterPreview* rec = PreviewEh1->Printer();
    const bool printing = rec->Printing();
    tbStop->SetEnabled(printing);
    tbClose->SetEnabled(!printing);
    // Printing needs no job in progress, a printer behind the preview and at least one recorded
    // page.
    tbtPrint->SetEnabled(!printing && rec->HasPrinter() && rec->PageCount() > 0);
    tbtPrinterSetupDialog->SetEnabled(!printing && (PreviewEh1->OnPrinterSetupDialog || PreviewEh1->OnPrinterSetupChanged)
                                      && PreviewEh1->PrinterSetupOwner());
    // Page indices start at 1: Prev needs an index above 1, Next one below the page count.
    tbtPrevPage->SetEnabled(PreviewEh1->PageIndex() > 1);
    tbtNextPage->SetEnabled(PreviewEh1->PageIndex() < PreviewEh1->PageCount());
    // Progress text wins while printing. After an aborted job with no pages the stopped message
    // shows. Otherwise it shows the page and the count.
    if (printing && !rec->Progress().isEmpty())
        stbMain->SetSimpleText(rec->Progress());
    else if (!printing && rec->Aborted() && rec->PageCount() == 0)
        stbMain->SetSimpleText(QStringLiteral("Печать остановлена"));
    else
        stbMain->SetSimpleText(QStringLiteral("Страница %1 из %2").arg(PreviewEh1->PageIndex()).arg(PreviewEh1->PageCount()));
    for (int i = 0; i <= vmFullPage; ++i)
        ZoomItem(TViewMode(i))->Checked = i == PreviewEh1->ViewMode();
    SetCaption(QStringLiteral("Предварительный просмотр - ") + rec->Title());
}

void TPreviewFormEh::PreviewEh1OpenPreviewer(TObject*)
{
    // Not modal: the job goes on recording while the window is up.
    if (WindowState() == wsMinimized)
        SetWindowState(wsNormal);
    // The focus moves only when the window first appears, so a window already showing keeps its
    // focus.
    if (!Visible()) {
        Show();
        // a job opens on its page, wherever the keyboard was when the window closed
        if (PreviewEh1->CanFocus())
            PreviewEh1->SetFocus();
    }
    BringToFront();
}

void TPreviewFormEh::tbrMainResize(TObject*)
{
    const int n = tbrMain->Height();
    const bool images = tbrMain->Images() != nullptr;
    const bool captions = tbrMain->ShowCaptions();
    auto shape = [this](TImageList* Images, bool Captions, int Width, int Height) {
        tbrMain->SetImages(Images);
        tbrMain->SetShowCaptions(Captions);
        tbrMain->SetButtonWidth(Width);
        tbrMain->SetButtonHeight(Height);
    };
    // Each branch needs the bar's current shape as well as its height, so one resize moves through
    // at most one shape change.
    if (!images && captions && n > 40)
        shape(imlMain, false, 39, 38);
    else if (images && !captions && n > 54)
        shape(imlMain, true, 39, 38);
    else if (images && !captions && n <= 24)
        // Back to the bar's first shape, whose buttons fit its height.
        shape(nullptr, true, 66, 21);
    else if (images && captions && n <= 41)
        shape(imlMain, false, 39, 38);
}

TPrinterPreview* PrinterPreview()
{
    if (!gPreviewForm) {
        // Created on the first call; later calls reuse it until it is destroyed, when the
        // destructor clears gPreviewForm.
        gPreviewForm = Create<TPreviewFormEh>(Application);
        // Gone with the application, while its windowing still stands.
        FreeWhenApplicationGoesEh([] { delete gPreviewForm; });
    }
    return gPreviewForm->PreviewEh1->Printer();
}

// Null until PrinterPreview first runs, and again once the form has been destroyed.
TPreviewFormEh* PreviewForm() { return gPreviewForm; }
