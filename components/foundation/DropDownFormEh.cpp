/*
 * Implements the parts every drop-down form carries (a corner close button, a vertical sizing bar
 * and corner size grips) and the form base that places itself against a control and runs.
 * AfterConstruction builds the parts, hides them and, for classes that keep one, registers the
 * first instance as the class's shared one. Execute opens the form and pumps messages until a
 * result, a press outside or the form hiding ends the run, then reads values back on OK.
 * ExecuteNomodal shows the form and stores a callback, which DoClose calls at most once per run
 * after clearing the run's state. While a run is open, keys the owner's window receives are
 * redirected to the form, and Notification ends the run without its callback if the control it
 * belongs to is destroyed.
 */
#include "DropDownFormEh.h"

#include "components/foundation/core/DynVarsEh.h"
#include "platform/rtl/ComponentRef.h"
#include "platform/rtl/Guards.h"
#include "platform/winapi/WinGdi.h"

#include <climits>

// ---------------------------------------------------------------- TDDFCloseButtonEh

DOV_PUBLISHED(TDDFCloseButtonEh) {}

TDDFCloseButtonEh::TDDFCloseButtonEh(TComponent* AOwner) : TWinControl(AOwner)
{
    FTabStop = false;
}

void TDDFCloseButtonEh::AfterConstruction()
{
    TWinControl::AfterConstruction();
    // The button is a square as tall as a small caption button.
    const int size = GetSystemMetrics(SM_CYSMSIZE);
    SetBounds(0, 0, size, size);
    // The speed button fills the control and does all the clicking and drawing.
    FButtonControl = Create<TSpeedButtonEh>(this);
    FButtonControl->SetParent(this);
    FButtonControl->SetAlign(alClient);
    FButtonControl->SetFlat(true);
    FButtonControl->OnClick = TNotifyEvent(this, &TDDFCloseButtonEh::ButtonClick);
    FButtonControl->OnPaint = TNotifyEvent(this, &TDDFCloseButtonEh::PaintButton);
}

void TDDFCloseButtonEh::ButtonClick(TObject*)
{
    // Closing goes through the form's DoClose; with ModalResult still mrNone, a non-modal run
    // reports this as not accepted.
    if (TCustomForm* f = ::GetParentForm(this))
        f->Close();
}

void TDDFCloseButtonEh::PaintButton(TObject*)
{
    TCanvas* c = FButtonControl->Canvas();
    const TRect cr = FButtonControl->ClientRect();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(cr);
    const int size = GetSystemMetrics(SM_CYSMSIZE);
    // Centres a size-by-size glyph in the button, so a button larger than the system size keeps
    // the standard glyph.
    TRect r = Bounds(cr.Left + (cr.Width() - size) / 2, cr.Top + (cr.Height() - size) / 2, size, size);
    UINT state = DFCS_CAPTIONCLOSE | DFCS_FLAT;
    // Hot while hovered, checked while pressed or held down.
    if (FButtonControl->MouseInControl())
        state |= DFCS_HOT;
    if (FButtonControl->PushState() == bsDownEh || FButtonControl->Down())
        state |= DFCS_CHECKED;
    DrawFrameControl(c->Handle(), r, DFC_CAPTION, state);
}

// ---------------------------------------------------------------- TDDFSizingBarEh

DOV_PUBLISHED(TDDFSizingBarEh) {}

TDDFSizingBarEh::TDDFSizingBarEh(TComponent* AOwner) : TPanel(AOwner)
{
    // Mouse capture keeps moves arriving while a drag leaves the bar.
    ControlStyle.Include(csCaptureMouse);
    BevelOuter = bvNone;
    ShowCaption = false;
    FTabStop = false;
}

void TDDFSizingBarEh::Resize()
{
    TPanel::Resize();
    // The grab zone is 10 pixels, or half the bar when it is lower than 10: a 6-pixel bar gives 3.
    FSizingArea = Height() >= 10 ? 10 : Height() / 2;
}

bool TDDFSizingBarEh::InSizingArea(int Y)
{
    // Only the edge facing away from the content grabs: with height 20 and area 10, Y from 10 to
    // 19 on a bottom bar, 0 to 9 on a top bar; any other alignment never grabs.
    if (Align() == alBottom)
        return Y >= Height() - FSizingArea && Y < Height();
    if (Align() == alTop)
        return Y >= 0 && Y < FSizingArea;
    return false;
}

void TDDFSizingBarEh::Paint()
{
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    // The bevel faces the form's content.
    DrawEdge(c->Handle(), r, BDR_RAISEDINNER, Align() == alTop ? BF_BOTTOM : BF_TOP);
}

void TDDFSizingBarEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TPanel::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft && InSizingArea(Y))
        FMouseDownPos = TPoint(X, Y);
}

void TDDFSizingBarEh::MouseMove(TShiftState Shift, int X, int Y)
{
    TPanel::MouseMove(Shift, X, Y);
    const bool dragging = FMouseDownPos.X != -1 || FMouseDownPos.Y != -1;
    SetCursor(dragging || InSizingArea(Y) ? crSizeNS : crDefault);
    if (!dragging || !Shift.Contains(ssLeft) || !FHostControl)
        return;
    // The bar moves with the edge it sits on, so the travel is measured from the press point.
    const int dy = Y - FMouseDownPos.Y;
    if (dy == 0)
        return;
    // The form never gets lower than the bar, which so stays within reach.
    const int minHeight = FHostControl->Height() - FHostControl->ClientHeight() + Height();
    if (Align() == alBottom) {
        FHostControl->SetHeight(std::max(FHostControl->Height() + dy, minHeight));
    } else if (Align() == alTop) {
        // A top bar moves the top edge and keeps the bottom: top 100, height 200 and dy -30 give
        // height 230 and top 100 + 200 - 230 = 70.
        const int h = std::max(FHostControl->Height() - dy, minHeight);
        FHostControl->SetBounds(FHostControl->Left(), FHostControl->Top() + FHostControl->Height() - h,
                                FHostControl->Width(), h);
    }
}

void TDDFSizingBarEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TPanel::MouseUp(Button, Shift, X, Y);
    if (Button == mbLeft)
        FMouseDownPos = TPoint(-1, -1);
}

// ---------------------------------------------------------------- TCustomDropDownFormEh

DOV_PUBLISHED(TCustomDropDownFormEh) {}

TCustomDropDownFormEh::TCustomDropDownFormEh(TComponent* AOwner) : TForm(AOwner) {}

TCustomDropDownFormEh::~TCustomDropDownFormEh()
{
    FKeyRedirect.reset();
    // Clears the registry only when this form is still the registered instance, so a later
    // instance's entry is left in place.
    if (FGlobalRefClass && DropDownFormGlobalRef(*FGlobalRefClass) == this)
        SetDropDownFormGlobalRef(*FGlobalRefClass, nullptr);
}

void TCustomDropDownFormEh::AfterConstruction()
{
    // The parts are made before the inherited AfterConstruction and start hidden; InitElements
    // shows the ones FFormElements asks for.
    FCloseButton = Create<TDDFCloseButtonEh>(this);
    FCloseButton->SetVisible(false);
    FCloseButton->SetParent(this);
    FCloseButton->SetAnchors(TAnchors{akTop, akRight});
    FSizingBar = Create<TDDFSizingBarEh>(this);
    FSizingBar->SetVisible(false);
    FSizingBar->SetParent(this);
    FSizingBar->SetHostControl(this);
    FSizeGrip = CreateSizeGrip(sgpBottomRight);
    FSizeGrip2 = CreateSizeGrip(sgpBottomLeft);
    for (TWinControl* g : {FSizeGrip, FSizeGrip2})
        if (g)
            g->SetVisible(false);
    // Every form makes these for itself: its text leaves them out.
    for (TComponent* part : {static_cast<TComponent*>(FCloseButton), static_cast<TComponent*>(FSizingBar),
                             static_cast<TComponent*>(FSizeGrip), static_cast<TComponent*>(FSizeGrip2)})
        if (part)
            part->SetSubComponent(true);
    // All four elements are on by default.
    FFormElements = TDropDownFormElementsEh{ddfeLeftGripEh, ddfeRightGripEh, ddfeCloseButtonEh, ddfeSizingBarEh};
    SetBorderIcons(TBorderIcons{});
    SetBorderStyle(bsNone);
    FDropDownMode = true;
    TForm::AfterConstruction();
    // Only the first instance becomes the shared one; later instances are ordinary forms.
    if (KeepsGlobalRef() && !DropDownFormGlobalRef(ClassInfo())) {
        // Kept apart: the destructor no longer knows the most derived class.
        FGlobalRefClass = &ClassInfo();
        SetDropDownFormGlobalRef(ClassInfo(), this);
        // The shared instance is the process's: it goes with the application.
        FreeWhenApplicationGoesEh([Class = FGlobalRefClass] { delete DropDownFormGlobalRef(*Class); });
    }
}

TCustomDropDownFormEh* TCustomDropDownFormEh::GetGlobalRef(const TClassInfo& FormClass)
{
    // nullptr when the class has no registered instance or the registered object is not a
    // drop-down form.
    return dynamic_cast<TCustomDropDownFormEh*>(DropDownFormGlobalRef(FormClass));
}

TWinControl* TCustomDropDownFormEh::CreateSizeGrip(TSizeGripPosition Position)
{
    TSizeGripEh* Grip = Create<TSizeGripEh>(this);
    Grip->SetParent(this);
    Grip->SetHostControl(this);
    Grip->SetPosition(Position);
    return Grip;
}

void TCustomDropDownFormEh::SetSizeGripPosition(TWinControl* Grip, TSizeGripPosition Position)
{
    // Grips that are not size-grip controls are left where they are.
    if (auto* SizeGrip = dynamic_cast<TSizeGripEh*>(Grip))
        SizeGrip->SetPosition(Position);
}

void TCustomDropDownFormEh::SetGripCorners(bool AtBottom)
{
    // Grips go on the side away from the control: a form below the control gets the bottom
    // corners.
    FRightGripPosition = AtBottom ? sgpBottomRight : sgpTopRight;
    FLeftGripPosition = AtBottom ? sgpBottomLeft : sgpTopLeft;
    if (FSizeGrip)
        SetSizeGripPosition(FSizeGrip, FRightGripPosition);
    if (FSizeGrip2)
        SetSizeGripPosition(FSizeGrip2, FLeftGripPosition);
}

void TCustomDropDownFormEh::ShowGrips()
{
    for (TWinControl* g : {FSizeGrip, FSizeGrip2})
        if (g && g->Visible()) {
            SetSizeGripPosition(g, g == FSizeGrip ? FRightGripPosition : FLeftGripPosition);
            g->BringToFront();
        }
}

void TCustomDropDownFormEh::SetDropDownMode(bool Value)
{
    if (FDropDownMode == Value)
        return;
    FDropDownMode = Value;
    // A drop-down and an ordinary window are different kinds of window: make it anew.
    if (HandleAllocated()) {
        if (Showing())
            Hide();
        DestroyHandle();
    }
}

void TCustomDropDownFormEh::CreateParams(TCreateParams& Params)
{
    TForm::CreateParams(Params);
    if (FDropDownMode && !ComponentState().Contains(csDesigning)) {
        Params.Style |= WS_POPUP;
        // No-activate keeps the owner's window active and focused while the popup shows; tool
        // window keeps it off the taskbar.
        Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    }
}

void TCustomDropDownFormEh::CreateHandle()
{
    // The border width must be set before the window exists, since WMNCCalcSize reserves it on the
    // first size calculation.
    FBorderWidth = 3;
    TForm::CreateHandle();
    ShowGrips();
}

void TCustomDropDownFormEh::Loaded()
{
    TForm::Loaded();
    // The form's own parts, made before its text was read and left out of it, go last in the tab
    // order: the read controls keep the places their text gives them.
    for (TWinControl* part : {static_cast<TWinControl*>(FCloseButton), static_cast<TWinControl*>(FSizingBar),
                              FSizeGrip, FSizeGrip2})
        if (part)
            part->SetTabOrder(INT_MAX);
    ShowGrips();
}

void TCustomDropDownFormEh::WMSize(TMessage& M)
{
    TForm::WMSize(M);
    if (FDropDownMode)
        Invalidate();
    ShowGrips();
}

void TCustomDropDownFormEh::WMNCCalcSize(TMessage& M)
{
    if (!FDropDownMode || ComponentState().Contains(csDesigning))
        return;
    auto* r = reinterpret_cast<TRect*>(M.LParam);
    // Reserves FBorderWidth pixels on every side for PaintBorder: with 3, the client is 6 pixels
    // narrower and 6 lower than the window.
    InflateRect(*r, -FBorderWidth, -FBorderWidth);
}

void TCustomDropDownFormEh::WMNCPaint(TMessage& M)
{
    if (FDropDownMode && !ComponentState().Contains(csDesigning))
        PaintBorder(reinterpret_cast<HDC>(M.LParam));
}

void TCustomDropDownFormEh::PaintBorder(HDC DC)
{
    // Three nested frames: the outer dark, the inner two light.
    TRect r(0, 0, Width(), Height());
    const TColor colors[] = {cl3DDkShadow, cl3DLight, cl3DLight};
    // Draws at most three one-pixel frames, each one pixel inside the last, filling the width
    // reserved by WMNCCalcSize.
    for (int i = 0; i < FBorderWidth && i < 3; ++i) {
        HBRUSH b = CreateSolidBrush(ColorToRGB(colors[i]));
        FrameRect(DC, r, b);
        DeleteObject(b);
        InflateRect(r, -1, -1);
    }
}

bool TCustomDropDownFormEh::PlaceAgainst(const TRect& R, TDropDownAlign Align)
{
    // The work area of the control's own screen, so that a form of an edit on a second screen
    // opens there.
    const TRect wa = WorkAreaNearestToRect(R);
    // Starts just below the control, left edges aligned; daRight aligns the right edges and
    // daCenter centres the form on the control.
    int left = R.Left, top = R.Bottom + 1;
    int width = Width(), height = Height();
    if (Align == daRight)
        left = R.Right - width;
    else if (Align == daCenter)
        left = R.Left - (width - R.Width()) / 2;
    // The form is narrowed to the work area, then shifted inside it horizontally.
    width = std::min(width, wa.Width());
    if (left + width > wa.Right)
        left = wa.Right - width;
    if (left < wa.Left)
        left = wa.Left;
    bool below = true;
    // The form flips above only when it does not fit below and there is more room above: work area
    // 0 to 1040, control 900 to 920, form 300 high gives 1221 > 1040 and 120 < 900, so top 600.
    if (top + height > wa.Bottom && wa.Bottom - R.Bottom < R.Top - wa.Top) {
        top = R.Top - height;
        below = false;
    }
    // Whichever side is chosen, the height is cut to what is left of the work area; a height below
    // zero becomes 0.
    if (top < wa.Top) {
        height -= wa.Top - top;
        top = wa.Top;
    }
    if (top + height > wa.Bottom)
        height = wa.Bottom - top;
    SetBounds(left, top, width, std::max(0, height));
    FDropLayout = below ? dlUnderControlEh : dlAboveControlEh;
    // The grips take the corners away from the control.
    SetGripCorners(below);
    return below;
}

namespace {
TRect ControlWindowScreenRect(TControl* Control)
{
    // Left and Top are in the parent's client coordinates; a control without a parent keeps them
    // as they are.
    TPoint p(Control->Left(), Control->Top());
    if (Control->Parent())
        p = Control->Parent()->ClientToScreen(p);
    return Bounds(p.X, p.Y, Control->Width(), Control->Height());
}
}

bool TCustomDropDownFormEh::Execute(TControl* RelativePosControl, TControl*, TDropDownAlign Align, TDynVarsEh* DynParams)
{
    // FModalMode keeps Deactivate from closing the form; CMCancelMode only flags the loop instead.
    // Mode, border style and elements are left as they are.
    FModalMode = true;
    FDynParams = DynParams;
    if (Showing())
        Hide();
    Position = poDesigned;
    PlaceAgainst(ControlWindowScreenRect(RelativePosControl), Align);
    InitForm(nullptr, DynParams);
    SetModalResult(mrNone);
    FModalCancelled = false;
    // The cleanup also runs when a handler in the loop throws; the steps repeated after the loop
    // only take effect sooner.
    auto done = Finally([this] {
        StopKeyRedirect();
        Hide();
        FModalMode = false;
        FKeyOwner = nullptr;
    });
    // RelativePosControl must not be null; a non-windowed control lends its parent's window for
    // the keys.
    FKeyOwner = dynamic_cast<TWinControl*>(RelativePosControl);
    if (!FKeyOwner)
        FKeyOwner = RelativePosControl->Parent();
    TForm::Show();
    StartKeyRedirect();
    // A press outside ends the run as a deactivation would.
    while (Showing() && ModalResult() == mrNone && !FModalCancelled && !Application->Terminated())
        Application->HandleMessage();
    StopKeyRedirect();
    Hide();
    if (ModalResult() != mrOk)
        return false;
    ReturnParams(nullptr, DynParams);
    return true;
}

void TCustomDropDownFormEh::ExecuteNomodal(const TRect& RelativePosRect, TControl*, TDropDownAlign Align,
                                           TDynVarsEh* DynParams, TDropDownFormSysParams* SysParams,
                                           const TDropDownFormCallbackProcEh& CallbackProc)
{
    // A run still open ends first, as a cancel, so its caller hears of it exactly once.
    if (FCallbackProc && Showing())
        CloseDeactivated();
    SetBorderStyle(bsNone);
    SetDropDownMode(true);
    // Shown as a dialog before, the form was centred on the screen: a drop-down stands where
    // it is placed.
    Position = poDesigned;
    FModalMode = false;
    FDynParams = DynParams;
    FSysParams = SysParams;
    // The master form gets the focus back on close; without an active form, the edit control's
    // form is used.
    TCustomForm* master = Screen->ActiveForm();
    FKeyOwner = nullptr;
    if (auto* sys = dynamic_cast<TEditControlDropDownFormSysParams*>(SysParams))
        FKeyOwner = dynamic_cast<TWinControl*>(sys->EditControl());
    if (!master && FKeyOwner)
        master = ::GetParentForm(FKeyOwner);
    // Kept through SetComponentRef; Notification forgets it when that form goes.
    SetComponentRef<TCustomForm>(this, FMasterForm, master);
    if (Showing())
        Hide();
    PlaceAgainst(RelativePosRect, Align);
    InitElements();
    InitForm(nullptr, DynParams);
    SetModalResult(mrNone);
    TForm::Show();
    // Showing the form noted its active control as focused; the owner keeps the keyboard.
    if (FMasterForm && FMasterForm->ActiveControl())
        FMasterForm->FocusControl(FMasterForm->ActiveControl());
    // Stored only after the form is shown and the focus restored, so a close during those steps
    // finds no callback to call.
    FCallbackProc = CallbackProc;
    StartKeyRedirect();
}

void TCustomDropDownFormEh::Show()
{
    // Leaving drop-down mode recreates the window as an ordinary one.
    SetDropDownMode(false);
    TForm::Show();
}

TModalResult TCustomDropDownFormEh::ShowModal()
{
    SetDropDownMode(false);
    SetBorderStyle(bsDialog);
    Position = poScreenCenter;
    SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
    // Values come from SetDynParams; they are read back only on mrOk.
    InitForm(nullptr, FDynParams);
    const TModalResult result = TForm::ShowModal();
    if (result == mrOk)
        ReturnParams(nullptr, FDynParams);
    return result;
}

void TCustomDropDownFormEh::InitForm(TWinControl*, TDynVarsEh* DynParams)
{
    if (OnInitForm)
        OnInitForm(this, DynParams);
}

void TCustomDropDownFormEh::ReturnParams(TWinControl*, TDynVarsEh* DynParams)
{
    if (OnReturnParams)
        OnReturnParams(this, DynParams);
}

void TCustomDropDownFormEh::InitElements()
{
    const bool under = FDropLayout == dlUnderControlEh;
    if (FFormElements.Contains(ddfeSizingBarEh)) {
        FSizingBar->SetVisible(false);
        FSizingBar->BringToFront();
        // Placing the bar past the edge before aligning it puts it beyond every other control on
        // that edge.
        if (under) {
            FSizingBar->SetTop(Height() + 1);
            FSizingBar->SetAlign(alBottom);
        } else {
            FSizingBar->SetTop(-1);
            FSizingBar->SetAlign(alTop);
        }
        // The bar is a scroll bar's height plus 3.
        FSizingBar->SetHeight(GetSystemMetrics(SM_CYVSCROLL) + 3);
        FSizingBar->SetVisible(true);
    } else {
        FSizingBar->SetVisible(false);
    }
    if (FFormElements.Contains(ddfeCloseButtonEh)) {
        TDDFCloseButtonEh* b = FCloseButton;
        b->BringToFront();
        b->SetBounds(ClientWidth() - b->Width() - 3, 2, b->Width(), b->Height());
        b->SetVisible(true);
        // Above the control the grips are on top, so the button keeps 17 pixels clear of the
        // top-right corner.
        if (!under) {
            b->SetBounds(ClientWidth() - b->Width() - 17, 1, b->Width(), b->Height());
            b->SetAnchors(TAnchors{akTop, akRight});
        } else if (FFormElements.Contains(ddfeSizingBarEh)) {
            b->SetBounds(FFormElements.Contains(ddfeLeftGripEh) ? 17 : 2, ClientHeight() - b->Height() - 1, b->Width(),
                         b->Height());
            b->SetAnchors(TAnchors{akLeft, akBottom});
        } else {
            b->SetBounds(ClientWidth() - b->Width() - 3, b->Top(), b->Width(), b->Height());
            b->SetAnchors(TAnchors{akTop, akRight});
        }
    } else {
        FCloseButton->SetVisible(false);
    }
    if (FSizeGrip)
        FSizeGrip->SetVisible(FFormElements.Contains(ddfeRightGripEh));
    if (FSizeGrip2)
        FSizeGrip2->SetVisible(FFormElements.Contains(ddfeLeftGripEh));
}

TWinControl* TCustomDropDownFormEh::KeyTarget()
{
    TWinControl* c = ActiveControl();
    // Only an enabled, visible control of this form counts; otherwise keys go to the form itself.
    if (c && c != this && c->Visible() && c->Enabled() && ContainsControl(c))
        return c;
    return this;
}

// While the drop-down is open its owner keeps the keyboard focus; the keys the owner's window
// receives go to the drop-down instead.
void TCustomDropDownFormEh::StartKeyRedirect()
{
    // At most one redirect exists: the old one is dropped first.
    FKeyRedirect.reset();
    // The key owner is preferred, then the master form, each only while it has a window; with
    // neither, no redirect is made.
    TWinControl* owner = FKeyOwner && FKeyOwner->HandleAllocated()       ? FKeyOwner
                         : FMasterForm && FMasterForm->HandleAllocated() ? FMasterForm
                                                                         : nullptr;
    if (TKeyRedirect::Apart(owner, this))
        FKeyRedirect = std::make_unique<TKeyRedirect>(owner, this, [this] { return KeyTarget(); });
}

void TCustomDropDownFormEh::StopKeyRedirect()
{
    FKeyRedirect.reset();
}

void TCustomDropDownFormEh::DoClose(TCloseAction& Action)
{
    if (!ComponentState().Contains(csDesigning)) {
        if (FSysParams && FSysParams->FreeFormOnClose())
            Action = caFree;
        // Closed as the control it was opened for is being destroyed (its window going takes
        // the focus away): that control hears nothing any more.
        if (RunOwnerGoing())
            DropRun();
        if (!FModalMode && FCallbackProc) {
            // Keys typed from here on belong to the owner again.
            StopKeyRedirect();
            bool accept = ModalResult() == mrOk;
            if (accept) {
                try {
                    ReturnParams(nullptr, FDynParams);
                } catch (...) {
                    // Values that could not be read out are not written back; the caller still
                    // hears that the run ended.
                    accept = false;
                    // While the error is shown, FKeepFormVisible stops Deactivate and CMCancelMode
                    // from closing the form again.
                    const bool keep = FKeepFormVisible;
                    FKeepFormVisible = true;
                    auto restore = Finally([&] { FKeepFormVisible = keep; });
                    Application->HandleException(this);
                }
            }
            // Run state is copied out and cleared before the call, so a callback that opens a new
            // run on this form, or closes it, finds no run to end twice.
            const TDropDownFormCallbackProcEh callback = FCallbackProc;
            TDynVarsEh* dynParams = FDynParams;
            TDropDownFormSysParams* sysParams = FSysParams;
            SetRunOwner(nullptr);
            FCallbackProc = nullptr;
            FSysParams = nullptr;
            FDynParams = nullptr;
            callback(this, accept, dynParams, sysParams);
        }
    }
    TForm::DoClose(Action);
    TCustomForm* master = FMasterForm;
    SetComponentRef<TCustomForm>(this, FMasterForm, nullptr);
    // A close caused by deactivation skips this: the focus has already gone where the user put it.
    if (master && !FActivateClosing) {
        if (master->ActiveControl())
            master->FocusControl(master->ActiveControl());
        else
            master->SetFocus();
    }
}

void TCustomDropDownFormEh::SetRunOwner(TComponent* Value)
{
    SetComponentRef(this, FRunOwner, Value);
}

void TCustomDropDownFormEh::Notification(TComponent* AComponent, TOperation Operation)
{
    TForm::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // The master form pointer is dropped so the close step never focuses a destroyed form.
    if (AComponent == FMasterForm)
        FMasterForm = nullptr;
    if (AComponent != FRunOwner)
        return;
    FRunOwner = nullptr;
    // Read before DropRun, which deletes the system parameters.
    const bool freeForm = FSysParams && FSysParams->FreeFormOnClose();
    DropRun();
    // While the form is itself being destroyed, hiding or releasing it is skipped.
    if (ComponentState().Contains(csDestroying))
        return;
    Hide();
    if (freeForm)
        Release();
}

bool TCustomDropDownFormEh::RunOwnerGoing() const
{
    return FRunOwner && FRunOwner->ComponentState().Contains(csDestroying);
}

void TCustomDropDownFormEh::DropRun()
{
    // The callback and the values belong to the control that goes: the run ends without them,
    // and nothing of that control is touched again.
    SetRunOwner(nullptr);
    StopKeyRedirect();
    FKeyOwner = nullptr;
    SetComponentRef<TCustomForm>(this, FMasterForm, nullptr);
    // The values and system parameters are deleted only when a non-modal callback was still
    // pending, that is, when they would otherwise have gone to it.
    if (FCallbackProc) {
        FCallbackProc = nullptr;
        delete FDynParams;
        delete FSysParams;
    }
    FDynParams = nullptr;
    FSysParams = nullptr;
}

void TCustomDropDownFormEh::CloseDeactivated()
{
    // Close can raise deactivation and cancel-mode messages that arrive here again; the flag makes
    // those calls do nothing and tells DoClose the close came from deactivation.
    if (FActivateClosing)
        return;
    FActivateClosing = true;
    auto reset = Finally([this] { FActivateClosing = false; });
    Close();
}

void TCustomDropDownFormEh::Deactivate()
{
    TForm::Deactivate();
    // Only a non-modal drop-down run closes on deactivation; a modal run and a form kept visible
    // stay open.
    if (FDropDownMode && !ComponentState().Contains(csDesigning) && !FModalMode && !FKeepFormVisible)
        CloseDeactivated();
}

void TCustomDropDownFormEh::CMCancelMode(TMessage& M)
{
    TForm::CMCancelMode(M);
    // The platform's word for a press outside or the focus moving elsewhere.
    if (!FDropDownMode || ComponentState().Contains(csDesigning) || !Showing() || FKeepFormVisible)
        return;
    if (FModalMode)
        FModalCancelled = true;
    else
        CloseDeactivated();
}

void TCustomDropDownFormEh::CMDialogKey(TMessage& M)
{
    if (FDropDownMode && Word(M.WParam) == VK_ESCAPE && Showing()) {
        // In a modal run the result alone ends the loop; a non-modal run closes and reports not
        // accepted. Result 1 marks the key handled.
        SetModalResult(mrCancel);
        if (!FModalMode)
            Close();
        M.Result = 1;
        return;
    }
    TForm::CMDialogKey(M);
}

void TCustomDropDownFormEh::Dispatch(TMessage& M)
{
    if (M.Msg == WM_SIZEGRIPNOTIFY_EH) {
        const auto where = TSizeGripChangePosition(M.WParam);
        // The grip's notice flips both grips to the top or bottom corners; other notices are
        // dropped without the inherited dispatch.
        if (where == sgcpToTop || where == sgcpToBottom)
            SetGripCorners(where == sgcpToBottom);
        return;
    }
    TForm::Dispatch(M);
}

// ---------------------------------------------------------------- registration

void RegisterDropDownFormClasses()
{
    // Registered by name so forms can be created from their class name.
    RegisterClasses<TCustomDropDownFormEh>();
}

void UnregisterDropDownFormClasses()
{
    // Removes the registration made by RegisterDropDownFormClasses.
    UnRegisterClass(TCustomDropDownFormEh::StaticClassInfo());
}
