// The data-aware edit's layout (text, image and buttons box), height, painting, the flat
// border, the required-field underline, the image index, the MRU list and the tool tips.
#include "components/editors/DBCtrlsEh.h"

#include "components/foundation/GridsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"
#include "platform/winapi/WinGdi.h"
#include "platform/winapi/WinUser.h"

#include <cmath>
#include <limits>

// Lays out a data-aware edit's client area as an image strip on the leading side, a buttons box on
// the trailing side and the text between them, all mirrored for right-to-left reading. It also
// sets the height from the font or the image, draws the flat or sunken frame in the non-client
// area and paints the text itself while the native window would put it at the wrong side. It adds
// a dotted underline for an empty required value, derives the image index from a numeric value,
// and runs a drop-down of recently used entries that is filtered by the typed prefix and driven
// from the keyboard. Tool tips show the whole text when it does not fit. FImageWidth is set in
// AfterCreateWnd and is then read by the rectangle and margin helpers, so a window must be created
// (CreateWnd, then ReadNonClient, then AfterCreateWnd) before the layout is right.
DOV_PUBLISHED(TToolTipsWindow) {}

TRect TToolTipsWindow::CalcHintRect(int MaxWidth, const QString& AHint, void* AData)
{
    // HandleCmHintShow passes the edit's font as the hint data, so the hint is measured in the
    // same font the edit shows before the base class sizes the rectangle.
    if (AData)
        Canvas()->Font()->Assign(static_cast<TFont*>(AData));
    return THintWindow::CalcHintRect(MaxWidth, AHint, AData);
}

namespace {
int FontTextHeight(TFont* Font)
{
    // "Wg" spans both an ascender and a descender, so this gives a full line height; the measuring
    // canvas needs no window handle.
    return MeasureCanvasEh(Font)->TextHeight(QStringLiteral("Wg"));
}
}

// ============================================================================================
// Layout
// ============================================================================================

int TCustomDBEditEh::ButtonsWidth() const
{
    // Zero when the box is missing or hidden, so the edit and paint rectangles then reach the
    // trailing edge.
    return FButtonsBox && FButtonsBox->Visible() ? FButtonsBox->ButtonsWidth() : 0;
}

// Takes the buttons off the trailing side and the image off the leading side. Example: client
// width 120, buttons 17, image 20, left to right: Left 20, Right 103.
TRect TCustomDBEditEh::GetEditRect()
{
    TRect r = ClientRect();
    const int bw = ButtonsWidth();
    const int iw = FEditImage && FEditImage->Visible() && FEditImage->Images() ? FImageWidth : 0;
    if (UseRightToLeftAlignment()) {
        r.Left += bw;
        r.Right -= iw;
    } else {
        r.Right -= bw;
        r.Left += iw;
    }
    return r;
}

TRect TCustomDBEditEh::GetButtonsBoxRect()
{
    // Unlike ButtonsWidth this ignores visibility; UpdateEditButtons calls it only after finding a
    // positive width. Example: client width 120, bw 17 gives 103..120, or 0..17 right to left.
    const int bw = FButtonsBox ? FButtonsBox->ButtonsWidth() : 0;
    const TRect c = ClientRect();
    TRect r(c.Width() - bw, 0, c.Width(), c.Height());
    if (UseRightToLeftAlignment())
        r = TRect(0, 0, bw, c.Height());
    return r;
}

TRect TCustomDBEditEh::GetImageRect()
{
    // An image width of zero gives an empty strip, which WMSetCursor then never hits.
    const TRect c = ClientRect();
    if (UseRightToLeftAlignment())
        return TRect(c.Width() - FImageWidth, 0, c.Width(), c.Height());
    return TRect(0, 0, FImageWidth, c.Height());
}

TRect TCustomDBEditEh::GetPaintTextRect()
{
    const TRect c = ClientRect();
    const int bw = ButtonsWidth();
    // Right to left the mirror image: the pixel kept free beside the buttons is on their right.
    if (UseRightToLeftAlignment())
        return TRect(bw + 1, 0, c.Width() - FImageWidth, c.Height());
    // Example: width 120, bw 17, no image gives 0..102.
    return TRect(FImageWidth, 0, c.Width() - bw - 1, c.Height());
}

void TCustomDBEditEh::GetTextMargins(int& X, int& Y)
{
    TRect fr;
    // The window's formatting rectangle, set by UpdateTextRect, tells how far the text sits from
    // the image strip.
    Perform(EM_GETRECT, 0, LPARAM(&fr));
    Y = fr.Top;
    if (UseRightToLeftAlignment())
        X = ClientWidth() - fr.Right - FImageWidth;
    else
        X = fr.Left - FImageWidth;
    // Example: fr.Left 22 with FImageWidth 20 gives X 2; right to left, ClientWidth 120, fr.Right
    // 98 and image 20 also give 2. A negative offset is clamped to 0.
    if (X < 0)
        X = 0;
}

TPoint TCustomDBEditEh::EditTextMargins()
{
    int x = 0, y = 0;
    GetTextMargins(x, y);
    return TPoint(x, y);
}

void TCustomDBEditEh::UpdateTextRect()
{
    // EM_SETRECTNP goes to the window, so nothing happens before a handle exists; AfterCreateWnd
    // and WMSize call this again later.
    if (!HandleAllocated())
        return;
    TRect r = GetEditRect();
    Perform(EM_SETRECTNP, 0, LPARAM(&r));
}

void TCustomDBEditEh::UpdateEditButtons()
{
    if (!FButtonsBox)
        return;
    // Clearing the pending flag first means the layout done here counts as the flushed change.
    FButtonsChangePending = false;
    FButtonsBox->BeginLayout();
    {
        // EndLayout runs even if the setup below throws, so the box is never left stuck in layout
        // mode.
        auto end = Finally([&] { FButtonsBox->EndLayout(); });
        FButtonsBox->SetButtonsCount(FEditButtons->Count() + 1);
        FButtonsBox->SetFlat(FFlat);
        // Buttons are capped at the client height so they fit inside the frame.
        FButtonsBox->SetMaxButtonHeight(ClientHeight());
        FButtonsBox->BtnCtlLine(0).EditButton = FEditButton;
        for (int i = 0; i < FEditButtons->Count(); ++i)
            FButtonsBox->BtnCtlLine(i + 1).EditButton = FEditButtons->Items(i);
    }
    // A box with no width is hidden, which makes ButtonsWidth return 0 and gives the text the full
    // width.
    if (FButtonsBox->ButtonsWidth() <= 0) {
        FButtonsBox->SetVisible(false);
    } else {
        FButtonsBox->SetBoundsRect(GetButtonsBoxRect());
        FButtonsBox->SetVisible(true);
    }
}

void TCustomDBEditEh::CreateParams(TCreateParams& Params)
{
    TCustomMaskEdit::CreateParams(Params);
    if (FWordWrap)
        Params.Style &= ~DWORD(ES_AUTOHSCROLL);
    // The formatting-rectangle messages apply only to multiline edit windows, so the style is
    // added unless a password character is set; changing the password character therefore needs a
    // new window.
    if (PasswordChar().isNull())
        Params.Style |= ES_MULTILINE;
    // Keeps the edit's own painting from drawing over the buttons box, which is a child window.
    Params.Style |= WS_CLIPCHILDREN;
    const TAlignment a = Alignment();
    const bool rtl = UseRightToLeftAlignment();
    DWORD align = ES_LEFT;
    // Unwrapped text always starts at the reading side. Wrapped text follows Alignment, with left
    // and right swapped for right to left. Example: wrapped, taRightJustify, rtl true gives (true
    // != true) = false, so ES_LEFT.
    if (!FWordWrap)
        align = rtl ? ES_RIGHT : ES_LEFT;
    else if (a == taCenter)
        align = ES_CENTER;
    else if ((a == taRightJustify) != rtl)
        align = ES_RIGHT;
    Params.Style |= align;
}

bool TCustomDBEditEh::WindowAlignmentOutdated()
{
    // Rebuilds the style as a new window would get it and compares only the alignment bits with
    // FTextAlign.
    TCreateParams p;
    CreateParams(p);
    return (p.Style & (ES_CENTER | ES_RIGHT)) != FTextAlign;
}

void TCustomDBEditEh::CreateWnd()
{
    TCustomMaskEdit::CreateWnd();
    // The layout is made in the client area, inside the frame.
    ReadNonClient();
    AfterCreateWnd();
}

void TCustomDBEditEh::AfterCreateWnd()
{
    // The height and the buttons come first; FImageWidth is then computed before UpdateTextRect
    // reads it through GetEditRect.
    UpdateHeightStyle();
    UpdateBorderActive();
    UpdateEditButtons();
    UpdateEditButtonsState();
    FImageWidth = 0;
    // The 4 extra pixels match the 2-pixel inset on each side in PaintImage. Example: list width
    // 16 and image Width 0 give 20.
    if (FEditImage->Visible() && FEditImage->Images())
        FImageWidth = (FEditImage->Width() > 0 ? FEditImage->Width() : FEditImage->Images()->Width()) + 4;
    UpdateImageIndex();
    UpdateTextRect();
    UpdateReadOnlyState();
}

void TCustomDBEditEh::RecreateWindow()
{
    if (HandleAllocated())
        RecreateWnd();
}

void TCustomDBEditEh::ApplyWindowStyle()
{
    TCustomMaskEdit::ApplyWindowStyle();
    // The window keeps its widget: the layout is made again after the edit styles.
    if (ControlState.Contains(csRecreating)) {
        ReadNonClient();
        AfterCreateWnd();
    }
}

void TCustomDBEditEh::WMSize(TMessage& M)
{
    // The buttons are laid out again for the new client height before the text rectangle, which
    // depends on their width, is set.
    TCustomMaskEdit::WMSize(M);
    UpdateEditButtons();
    UpdateTextRect();
}

void TCustomDBEditEh::HandleEditImageChanged(TMessage&)
{
    // A new window runs AfterCreateWnd, which recomputes FImageWidth, the index and the text
    // rectangle.
    RecreateWindow();
}

void TCustomDBEditEh::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TCustomMaskEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
    // The label follows every move or resize of the edit.
    AdjustLabelBounds();
}

void TCustomDBEditEh::SetParent(TWinControl* AParent)
{
    TCustomMaskEdit::SetParent(AParent);
    if (FControlLabel) {
        FControlLabel->UpdateParent();
        FControlLabel->UpdateVisibility();
        FControlLabel->UpdateCaption();
    }
}

void TCustomDBEditEh::SetName(const QString& NewName)
{
    TCustomMaskEdit::SetName(NewName);
    // A label that shows the name (no field, no caption of its own) must not keep the old one;
    // a caption of another size places the label again by itself.
    if (FControlLabel)
        FControlLabel->UpdateCaption();
}

void TCustomDBEditEh::AdjustLabelBounds()
{
    // Needs both a label and a location; the label keeps its size and only moves.
    if (!FControlLabel || !FControlLabelLocation)
        return;
    TPoint p;
    FControlLabelLocation->CalcLabelPosForControl(FControlLabel->Width(), FControlLabel->Height(), p);
    FControlLabel->SetBounds(p.X, p.Y, FControlLabel->Width(), FControlLabel->Height());
}

void TCustomDBEditEh::LabelLocationChanged()
{
    // While loading, the sizes it depends on may not be final yet.
    if (!ComponentState().Contains(csLoading))
        AdjustLabelBounds();
}

int TCustomDBEditEh::GetControlTextBaseLine()
{
    // The sunken edit writes its text a pixel lower than the flat one.
    return FontTextHeight(Font()) + 2 * GetSystemMetrics(SM_CYBORDER) + (FFlat ? 0 : 1);
}

// ============================================================================================
// Height and settings that change the window
// ============================================================================================

void TCustomDBEditEh::UpdateHeightStyle()
{
    // A fixed height is enforced only for an auto-sized single border; otherwise the height stays
    // free to set.
    if (AutoSize() && BorderStyle() == bsSingle) {
        ControlStyle.Include(csFixedHeight);
        UpdateHeight();
    } else {
        ControlStyle.Exclude(csFixedHeight);
    }
}

void TCustomDBEditEh::UpdateHeight()
{
    // Eight border units with Ctl3D, six without, two fewer when flat. Example: SM_CYBORDER 1,
    // Ctl3D, not flat, text 16 gives 24; with UseImageHeight and a 20-pixel image it gives 28.
    const int extra = GetSystemMetrics(SM_CYBORDER) * ((Ctl3D ? 8 : 6) - (FFlat ? 2 : 0));
    const int textHeight = FontTextHeight(Font());
    TCustomImageList* images = FEditImage->Images();
    if (images && FEditImage->UseImageHeight() && images->Height() > textHeight)
        SetHeight(extra + images->Height());
    else
        SetHeight(extra + textHeight);
}

void TCustomDBEditEh::SetAutoSize(bool Value)
{
    // Setting the same value again does nothing, so the height style is not recomputed.
    if (TCustomEdit::AutoSize == Value)
        return;
    TCustomEdit::AutoSize = Value;
    UpdateHeightStyle();
}

void TCustomDBEditEh::SetFlat(bool Value)
{
    if (FFlat == Value)
        return;
    FFlat = Value;
    // RecreateWindow does nothing without a handle, so the buttons box is still told the new flat
    // setting directly.
    RecreateWindow();
    UpdateEditButtons();
}

void TCustomDBEditEh::SetWordWrap(bool Value)
{
    if (FWordWrap == Value)
        return;
    FWordWrap = Value;
    // ES_AUTOHSCROLL and the alignment bits are fixed at creation, so only a new window picks this
    // up.
    RecreateWindow();
}

void TCustomDBEditEh::SetPasswordChar(QChar Value)
{
    if (PasswordChar() == Value)
        return;
    TCustomMaskEdit::SetPasswordChar(Value);
    // The password character decides ES_MULTILINE in CreateParams, so the window is remade.
    RecreateWindow();
}

void TCustomDBEditEh::SetAlwaysShowBorder(bool Value)
{
    if (FAlwaysShowBorder == Value)
        return;
    FAlwaysShowBorder = Value;
    // A change repaints the flat border at once when it is shown.
    UpdateBorderActive();
}

void TCustomDBEditEh::SetEditImage(TEditImageEh* Value)
{
    FEditImage->Assign(Value);
}

TCustomImageList* TCustomDBEditEh::Images() const
{
    return FEditImage->Images();
}

void TCustomDBEditEh::SetImages(TCustomImageList* Value)
{
    FEditImage->SetImages(Value);
    // Giving a list also turns the image on.
    FEditImage->SetVisible(true);
}

void TCustomDBEditEh::SetOnGetImageIndex(const TGetImageIndexEventEh& Value)
{
    FOnGetImageIndex = Value;
    // The index is recomputed at once so the new handler takes effect without a value change.
    UpdateImageIndex();
}

void TCustomDBEditEh::SetEmptyDataInfo(TControlEmptyDataInfoEh* Value)
{
    FEmptyDataInfo->Assign(Value);
}

void TCustomDBEditEh::SetMRUList(TMRUListEh* Value)
{
    FMRUList->Assign(Value);
}

void TCustomDBEditEh::SetControlLabel(TControlLabelEh* Value)
{
    FControlLabel->Assign(Value);
}

void TCustomDBEditEh::SetControlLabelLocation(TControlLabelLocationEh* Value)
{
    FControlLabelLocation->Assign(Value);
}

TCanvas* TCustomDBEditEh::GetCanvas()
{
    // Created on first use and tied to this control; PaintEditWindow binds it to the paint
    // context.
    if (!FCanvas) {
        FCanvas = new TControlCanvas;
        FCanvas->Control = this;
    }
    return FCanvas;
}

void TCustomDBEditEh::Deselect()
{
    // A start beyond the text clamps to its end and an end of -1 means the text's end, so the
    // selection collapses to a caret at the end.
    Perform(EM_SETSEL, WPARAM(std::numeric_limits<int>::max()), LPARAM(-1));
}

// ============================================================================================
// Border, focus and mouse
// ============================================================================================

void TCustomDBEditEh::UpdateBorderActive()
{
    // Skipped while loading; nothing is repainted and the buttons' state is not updated then.
    if (ComponentState().Contains(csLoading))
        return;
    // In the designer the border always counts as active so the control stays visible.
    const bool active = ComponentState().Contains(csDesigning) || FFocused || Focused() || FMouseAboveControl ||
                        FAlwaysShowBorder;
    if (active != FBorderActive) {
        FBorderActive = active;
        // Only a flat, single 3D frame looks different when active, so only then is it repainted;
        // the buttons' state is updated on every call.
        if (Ctl3D && BorderStyle() == bsSingle && FFlat && HandleAllocated())
            PaintFlatBorder(nullptr, active);
    }
    UpdateEditButtonsState();
}

void TCustomDBEditEh::PaintFlatBorder(HDC DC, bool Active)
{
    // Draws two one-pixel frames: the outer one is a sunken edge when active and the button face
    // otherwise, and the inner one is always the button face.
    if (!HandleAllocated() || !Ctl3D || BorderStyle() != bsSingle)
        return;
    // The frame lives inside the window here: without a context it is painted with the rest.
    if (!DC) {
        Invalidate();
        return;
    }
    TRect r(0, 0, Width(), Height());
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    if (Active) {
        TRect e = r;
        DrawEdge(DC, e, BDR_SUNKENOUTER, BF_RECT);
    } else {
        FrameRect(DC, r, face);
    }
    InflateRect(r, -1, -1);
    FrameRect(DC, r, face);
}

bool TCustomDBEditEh::HasClientEdge()
{
    // The same test decides both the 2-pixel non-client frame and whether WM_NCPAINT draws it.
    return Ctl3D && BorderStyle() == bsSingle;
}

void TCustomDBEditEh::WMNCCalcSize(TMessage& M)
{
    // The sunken 3D frame lies outside the client area, where WM_NCPAINT draws it.
    if (HasClientEdge())
        InflateRect(*reinterpret_cast<TRect*>(M.LParam), -2, -2);
}

void TCustomDBEditEh::WMNCPaint(TMessage& M)
{
    HDC dc = reinterpret_cast<HDC>(M.LParam);
    // The device context comes in LParam; without one nothing is drawn.
    if (!HasClientEdge() || !dc)
        return;
    if (FFlat) {
        // Result 1 marks the message handled for the flat style; the sunken style below draws a
        // two-pixel edge that fills the reserved frame.
        PaintFlatBorder(dc, FBorderActive);
        M.Result = 1;
        return;
    }
    TRect r(0, 0, Width(), Height());
    DrawEdge(dc, r, EDGE_SUNKEN, BF_RECT);
}

void TCustomDBEditEh::WMSetFocus(TMessage& M)
{
    TCustomMaskEdit::WMSetFocus(M);
    // PaintEditWindow picks window painting or self painting by focus, so the whole control is
    // repainted.
    UpdateBorderActive();
    Invalidate();
}

void TCustomDBEditEh::WMKillFocus(TMessage& M)
{
    const HWND to = HWND(M.WParam);
    // Moving the focus into the open list keeps it open; moving it anywhere else closes it without
    // taking an item.
    if (FMRUList->DroppedDown() && !(FMRUListControl && FMRUListControl->HandleAllocated() &&
                                     to == FMRUListControl->HandleIfAllocated()))
        FMRUList->CloseUp(false);
    TCustomMaskEdit::WMKillFocus(M);
    // Any child or button still holding the mouse capture is told to cancel, so no button stays
    // pressed after the focus leaves.
    for (int i = 0; i < ControlCount(); ++i)
        if (Controls(i)->MouseCapture())
            Controls(i)->Perform(WM_CANCELMODE, 0, 0);
    if (FButtonsBox)
        for (int i = 0; i < FButtonsBox->ControlCount(); ++i)
            if (FButtonsBox->Controls(i)->MouseCapture())
                FButtonsBox->Controls(i)->Perform(WM_CANCELMODE, 0, 0);
    UpdateBorderActive();
    Invalidate();
}

void TCustomDBEditEh::WMLButtonDown(TMessage& M)
{
    TCustomMaskEdit::WMLButtonDown(M);
    // A press that leaves the edit holding the capture without the focus lets it go.
    if (MouseCapture() && !Focused())
        SetMouseCapture(false);
}

void TCustomDBEditEh::WMSetCursor(TMessage& M)
{
    TPoint cursor;
    GetCursorPos(cursor);
    const TPoint p = ScreenToClient(cursor);
    // The buttons and the image strip get the arrow cursor; Result 1 keeps the base handler from
    // setting the I-beam over them.
    if ((FButtonsBox && FButtonsBox->Visible() && PtInRect(GetButtonsBoxRect(), p)) ||
        (FImageWidth > 0 && PtInRect(GetImageRect(), p))) {
        ShowWindowCursor(crArrow);
        M.Result = 1;
        return;
    }
    TCustomMaskEdit::WMSetCursor(M);
}

void TCustomDBEditEh::CMMouseEnter(TMessage& M)
{
    TCustomMaskEdit::CMMouseEnter(M);
    // Hovering counts toward the active border.
    FMouseAboveControl = true;
    UpdateBorderActive();
}

void TCustomDBEditEh::CMMouseLeave(TMessage& M)
{
    TCustomMaskEdit::CMMouseLeave(M);
    FMouseAboveControl = false;
    UpdateBorderActive();
}

void TCustomDBEditEh::CMMouseWheel(TMessage& M)
{
    // While the list is dropped down the wheel scrolls it, not the edit.
    if (FMRUList->DroppedDown() && FMRUListControl) {
        FMRUListControl->Perform(CM_MOUSEWHEEL, M.WParam, M.LParam);
        M.Result = 1;
        return;
    }
    TCustomMaskEdit::CMMouseWheel(M);
}

void TCustomDBEditEh::CMCancelMode(TMessage& M)
{
    TCustomMaskEdit::CMCancelMode(M);
    // LParam names the control that caused the cancel; the list stays open when that is this edit,
    // the list or a child of the list.
    auto* sender = reinterpret_cast<TControl*>(M.LParam);
    if (FMRUList->DroppedDown() && sender != this && sender != FMRUListControl &&
        !(FMRUListControl && sender && sender->Parent() == FMRUListControl))
        FMRUList->CloseUp(false);
    for (int i = 0; i < ControlCount(); ++i)
        if (Controls(i)->MouseCapture())
            Controls(i)->Perform(WM_CANCELMODE, 0, 0);
}

void TCustomDBEditEh::CMRecreateWnd(TMessage& M)
{
    // Focus is read before the window is remade, and only a focused edit checks its border again
    // afterwards.
    const bool focused = Focused();
    TCustomMaskEdit::CMRecreateWnd(M);
    if (focused)
        UpdateBorderActive();
}

void TCustomDBEditEh::CMFontChanged(TMessage& M)
{
    TCustomMaskEdit::CMFontChanged(M);
    // The height is not recomputed while the designer is loading the form.
    if (ControlStyle.Contains(csFixedHeight) &&
        !(ComponentState().Contains(csDesigning) && ComponentState().Contains(csLoading)))
        UpdateHeight();
    UpdateTextRect();
    // The empty-data hint picks up the new default font, and the label may need to move.
    if (FEmptyDataInfo)
        FEmptyDataInfo->RefreshDefaultFont();
    AdjustLabelBounds();
}

void TCustomDBEditEh::CMColorChanged(TMessage& M)
{
    TCustomMaskEdit::CMColorChanged(M);
    // Color and enabled changes both affect how the buttons are drawn.
    UpdateEditButtonsState();
}

void TCustomDBEditEh::CMEnabledChanged(TMessage& M)
{
    TCustomMaskEdit::CMEnabledChanged(M);
    UpdateEditButtonsState();
}

void TCustomDBEditEh::CMVisibleChanged(TMessage& M)
{
    TCustomMaskEdit::CMVisibleChanged(M);
    if (FControlLabel)
        FControlLabel->UpdateVisibility();
}

void TCustomDBEditEh::CMBiDiModeChanged(TMessage& M)
{
    TCustomMaskEdit::CMBiDiModeChanged(M);
    if (FControlLabel)
        FControlLabel->SetBiDiMode(BiDiMode());
    // The row of buttons is mirrored with the edit.
    if (FButtonsBox)
        FButtonsBox->SetBiDiMode(BiDiMode());
    // The buttons, the image and the window's alignment style change sides: lay out again.
    RecreateWindow();
}

void TCustomDBEditEh::CMSysColorChange(TMessage& M)
{
    TCustomMaskEdit::CMSysColorChange(M);
    // The cached button bitmaps are built from system colors, so they are dropped.
    ResetButtonsBitmapCache();
}

// ============================================================================================
// Painting
// ============================================================================================

void TCustomDBEditEh::PaintWindow(HDC DC)
{
    PaintEditWindow(DC);
}

void TCustomDBEditEh::PaintImage(TCanvas* ACanvas)
{
    // A negative index draws nothing.
    if (!FEditImage->Visible() || !FEditImage->Images() || FEditImage->ImageIndex() < 0)
        return;
    TRect r = GetImageRect();
    // The 2-pixel horizontal inset matches the 4 pixels added to FImageWidth in AfterCreateWnd.
    InflateRect(r, -2, -1);
    DrawImageCentered(ACanvas->Handle(), r, FEditImage->Images(), FEditImage->ImageIndex(), false);
}

void TCustomDBEditEh::PaintEditWindow(HDC DC)
{
    // A pending buttons change is applied before anything is drawn.
    FlushEditButtonsChange();
    TCanvas* canvas = GetCanvas();
    TCanvasPaintScope scope(canvas, DC);
    PaintImage(canvas);
    TAlignment a = Alignment();
    // The alignment is mirrored so that the position math below works in screen terms.
    if (UseRightToLeftAlignment()) {
        if (a == taLeftJustify)
            a = taRightJustify;
        else if (a == taRightJustify)
            a = taLeftJustify;
    }
    const bool designName = ComponentState().Contains(csDesigning) && !FDataLink->Active();
    const bool paintCopy = ControlState.Contains(csPaintCopy);
    // Unwrapped, the window puts its text at the left, or right to left at the right: the
    // other alignments it leaves to this control while it has no focus.
    const TAlignment windowSide = UseRightToLeftAlignment() ? taRightJustify : taLeftJustify;
    // The window paints itself when it would already place the text correctly, when focused or
    // when wrapped, but never for a paint copy or for the designer's name.
    if ((a == windowSide || FFocused || Focused() || FWordWrap) && !paintCopy && !designName) {
        // The image and the underline are drawn again after the base paint so they end up on top
        // of it.
        DrawRequiredState(canvas);
        TCustomMaskEdit::PaintWindow(DC);
        canvas->SetHandle(DC);
        PaintImage(canvas);
        DrawRequiredState(canvas);
        if (FEmptyDataInfo->Showing())
            FEmptyDataInfo->PaintEmptyDataInfo();
        return;
    }
    // Self painting starts here: the text area is filled with the control color, and a disabled
    // edit uses gray text.
    canvas->Font()->Assign(Font());
    TRect r = ClientRect();
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(GetPaintTextRect());
    r = GetPaintTextRect();
    if (!Enabled())
        canvas->Font()->SetColor(clGrayText);
    QString s = GetDisplayTextForPaintCopy();
    // A password shows one password character for each character of the text.
    if (!PasswordChar().isNull())
        s = QString(s.size(), PasswordChar());
    int mx = 0, my = 0;
    GetTextMargins(mx, my);
    // Example: r spans 0..102 (width 102), w 40, mx 2: right gives x = 60 and centered gives
    // 0+(102-40)/2 = 31.
    const int w = canvas->TextWidth(s);
    int x = r.Left + mx;
    if (a == taRightJustify)
        x = r.Right - w - mx;
    else if (a == taCenter)   // an odd pixel left over goes to the trailing side
        x = UseRightToLeftAlignment() ? r.Right - w - (r.Width() - w) / 2 : r.Left + (r.Width() - w) / 2;
    canvas->TextRect(r, x, my, s);
    DrawRequiredState(canvas);
    if (FEmptyDataInfo->Showing())
        FEmptyDataInfo->PaintEmptyDataInfo();
}

QString TCustomDBEditEh::GetDisplayTextForPaintCopy()
{
    // In the designer with no active link the control shows its name; a paint copy with a field
    // shows the field's display text in the edit's case; otherwise it shows the edit text.
    if (ComponentState().Contains(csDesigning) && !FDataLink->Active())
        return Name();
    if (ControlState.Contains(csPaintCopy) && Field()) {
        const QString s = Field()->DisplayText();
        if (CharCase() == ecUpperCase)
            return s.toUpper();
        if (CharCase() == ecLowerCase)
            return s.toLower();
        return s;
    }
    return EditText();
}

void TCustomDBEditEh::DrawRequiredState(TCanvas* ACanvas)
{
    bool draw = false;
    // The underline is considered only with highlighting on and an active link.
    if (FHighlightRequired && FDataLink->Active()) {
        if (DataIndepended()) {
            // Data-independent mode treats a null value or empty text as missing.
            draw = FDataLink->DataIndependentValue.IsNull() || Text().isEmpty();
        } else if (TField* f = Field()) {
            TDataSet* ds = FDataLink->DataSet();
            // Bound mode marks only a required null field while the dataset is in edit or insert
            // state.
            draw = ds && (ds->State() == dsEdit || ds->State() == dsInsert) && f->Required() && f->IsNull();
        }
    }
    if (OnCheckDrawRequiredState)
        OnCheckDrawRequiredState(this, draw);
    if (!draw)
        return;
    const TRect r = GetEditRect();
    ACanvas->Pen()->SetColor(clRed);
    ACanvas->Pen()->SetStyle(psDot);
    // A red dotted line on the last client row, from 2 pixels inside the edit rectangle's left to
    // 3 before its right; the pen is set back to solid afterwards.
    ACanvas->MoveTo(r.Left + 2, ClientHeight() - 1);
    ACanvas->LineTo(r.Right - 3, ClientHeight() - 1);
    ACanvas->Pen()->SetStyle(psSolid);
}

void TCustomDBEditEh::UpdateImageIndex()
{
    if (!FEditImage || !FEditImage->Visible() || !FEditImage->Images())
        return;
    int index = DefaultImageIndex();
    const Variant v = Value();
    // Only numeric variants change the default index; any other type keeps it.
    switch (v.VarType()) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency: {
        // A value no image index can hold (NaN, beyond the integers) keeps the default.
        const double r = std::nearbyint(v.AsDouble());
        if (r >= double(std::numeric_limits<int>::min()) && r <= double(std::numeric_limits<int>::max()))
            index = int(r);
        break;
    }
    default: break;
    }
    if (FOnGetImageIndex)
        FOnGetImageIndex(this, index);
    FEditImage->SetImageIndex(index);
}

// ============================================================================================
// The MRU list
// ============================================================================================

TWinControl* TCustomDBEditEh::CreateMRUListControl()
{
    // Sorted and hidden, with no parent window; a mouse release on it closes the drop-down.
    auto* list = Create<TMRUListboxEh>(this);
    list->SetVisible(false);
    list->SetCtl3D(false);
    list->SetSorted(true);
    list->SetParentWindow(nullptr);
    list->OnMouseUp = TMouseEvent(this, &TCustomDBEditEh::MRUListControlMouseUp);
    return list;
}

TWinControl* TCustomDBEditEh::MRUListControl()
{
    // Created on first use and kept afterwards.
    if (!FMRUListControl)
        FMRUListControl = CreateMRUListControl();
    return FMRUListControl;
}

void TCustomDBEditEh::MRUListControlMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y)
{
    if (Button == mbLeft)
        FMRUList->CloseUp(PtInRect(FMRUListControl->ClientRect(), TPoint(X, Y)));
}

void TCustomDBEditEh::FilterMRUItem(const QString& AText, bool& Accept)
{
    const QString t = Text();
    // Each item is compared over the length of the typed text. Example: text "ab" and item "Abc"
    // give head "Ab", which matches when case is ignored; item "a" gives "a" and does not match.
    const QString head = AText.left(t.size());
    // the tables' collation, not the desktop's locale
    Accept = (FMRUList->CaseSensitive() ? AnsiCompareStr(head, t) : AnsiCompareText(head, t)) == 0;
    if (FMRUList->OnFilterItem)
        FMRUList->OnFilterItem(this, Accept);
}

void TCustomDBEditEh::MRUListDropDown(TObject*)
{
    auto* list = static_cast<TMRUListboxEh*>(MRUListControl());
    // Read before refilling, since the value is kept below only when the list was already open.
    const bool resized = list->SizeGripResized();
    list->Refill([&](TStrings* Items) {
        Items->BeginUpdate();
        auto end = Finally([&] { Items->EndUpdate(); });
        Items->Clear();
        for (int i = 0; i < FMRUList->Items()->Count(); ++i) {
            bool accept = true;
            FilterMRUItem(FMRUList->Items()->Strings(i), accept);
            if (accept)
                Items->Add(FMRUList->Items()->Strings(i));
        }
    });
    const int count = list->Items()->Count();
    // With nothing left after filtering, an open list closes and a closed one stays closed.
    if (count == 0) {
        if (FMRUList->DroppedDown())
            FMRUList->CloseUp(false);
        return;
    }
    // Example: 3 matching items with Rows 7 gives 3 rows.
    const int rows = count < FMRUList->Rows() ? count : FMRUList->Rows();
    TRect fr;
    Perform(EM_GETRECT, 0, LPARAM(&fr));
    const TPoint tl = ClientToScreen(TPoint(fr.Left, 0));
    // The owner rectangle starts at the text's formatting rectangle and spans the control's
    // height, so the list lines up under the text.
    const TRect ownerRect(tl.X, ClientOrigin().Y, tl.X + fr.Width(), ClientOrigin().Y + Height());
    // Colors, font, item height, selection and width are set only when the list first opens; while
    // it is open, typing changes only the row count.
    if (!FMRUList->DroppedDown()) {
        list->SetColor(Color());
        list->SetFont(Font());
        list->SetItemHeight(FontTextHeight(Font()));
        list->SetItemIndex(-1);
        list->SetRowCount(rows);
        list->SetWidth(FMRUList->Width() > 0 ? FMRUList->Width() : fr.Width());
    } else {
        list->SetRowCount(rows);
    }
    TPoint pos;
    PlaceDropDownInWorkArea(ownerRect, list, taLeftJustify, pos);
    list->SetBounds(pos.X, pos.Y, list->Width(), list->Height());
    if (!FMRUList->DroppedDown()) {
        list->SetVisible(true);
        list->UpdateScrollBar();
        FMRUList->SetDroppedDown(true);
        // A fresh drop-down clears the resize flag; an open one carries the list's own flag.
        FMRUSizeGripResized = false;
    } else {
        FMRUSizeGripResized = resized;
    }
}

void TCustomDBEditEh::MRUListCloseUp(TObject*, bool Accept)
{
    // Closing a list that is not dropped down does nothing.
    if (!FMRUList->DroppedDown())
        return;
    auto* list = static_cast<TMRUListboxEh*>(FMRUListControl);
    if (list && list->MouseCapture())
        list->Perform(WM_CANCELMODE, 0, 0);
    if (list)
        list->SetVisible(false);
    FMRUList->SetDroppedDown(false);
    // The item is taken only when accepted, not read only, with an item selected and with the link
    // able to enter edit mode.
    if (Accept && !FReadOnly && list && list->ItemIndex() >= 0 && FDataLink->Edit())
        InternalSetText(list->Items()->Strings(list->ItemIndex()));
    // Selecting all lets the next keystroke replace the chosen text.
    if (Focused())
        SelectAll();
}

void TCustomDBEditEh::MRUListControlResized(TObject*)
{
    if (!FMRUList->DroppedDown() || !FMRUListControl)
        return;
    auto* list = static_cast<TMRUListboxEh*>(FMRUListControl);
    // The size the user dragged to is kept for the next drop-down.
    FMRUList->SetRows(list->FittingRowCount());
    FMRUList->SetWidth(list->Width());
}

void TCustomDBEditEh::UserTextChanged()
{
    // A masked edit counts its blank mask text as empty.
    const QString empty = IsMasked() ? EmptyMaskedText() : QString();
    if (FMRUList->DroppedDown() && Text() == empty)
        FMRUList->CloseUp(false);
    else if (FMRUList->Active() && Showing() && !FDroppedDown && Text() != empty && Focused())
        FMRUList->DropDown();
}

QString TCustomDBEditEh::EmptyMaskedText() const
{
    // What Text gives for a masked edit nothing was typed into.
    QString s;
    // Each input position gives a space; a literal is kept only when literals are saved. Example:
    // input, input, '-', input gives "  - " with saving and three spaces without.
    for (const TMaskChar& m : FMask)
        if (!m.Kind.isNull())
            s += QLatin1Char(' ');
        else if (FSaveLiterals)
            s += m.Literal;
    return s;
}

bool TCustomDBEditEh::RouteKeyToMRUList(TMessage& Message)
{
    if (!FMRUList->DroppedDown() || !FMRUListControl)
        return false;
    const Word key = Word(Message.WParam);
    // A key state below zero means the key is held down.
    const bool alt = GetKeyState(VK_MENU) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    auto* list = static_cast<TMRUListboxEh*>(FMRUListControl);
    // Paging and arrow keys without Alt, and Ctrl+Home or Ctrl+End, move within the list.
    if (((key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN) && !alt) ||
        ((key == VK_HOME || key == VK_END) && ctrl)) {
        const int count = list->Items()->Count();
        // The first step into a list with nothing selected lands on its first or last item.
        if (list->ItemIndex() < 0 && count > 0)
            list->SetItemIndex(key == VK_UP || key == VK_PRIOR || key == VK_HOME ? count - 1 : 0);
        else
            FMRUListControl->Perform(Message.Msg, Message.WParam, Message.LParam);
    } else if (key == VK_RETURN) {
        // Enter takes the selected item and Escape closes without taking it; any other key returns
        // false and stays with the edit.
        FMRUList->CloseUp(true);
    } else if (key == VK_ESCAPE) {
        FMRUList->CloseUp(false);
    } else {
        return false;
    }
    Message.WParam = 0;   // taken here: no character follows
    return true;
}

// ============================================================================================
// Tool tips and hints
// ============================================================================================

void TCustomDBEditEh::SetTooltips(bool Value)
{
    if (FTooltips == Value)
        return;
    FTooltips = Value;
    // Recomputes the effective hint flag.
    UpdateHintShowing();
}

void TCustomDBEditEh::SetShowHint(bool Value)
{
    // A flag of its own no longer follows the parent's, as the platform's writer has it.
    FParentShowHint = false;
    if (FShowHint == Value)
        return;
    FShowHint = Value;
    UpdateHintShowing();
}

void TCustomDBEditEh::UpdateHintShowing()
{
    // The platform's flag directly: its writer would drop ParentShowHint and notify again.
    TControl::FShowHint = FTooltips || FShowHint;
}

void TCustomDBEditEh::CMParentShowHintChanged(TMessage& M)
{
    // The own flag is copied from the parent only while it follows the parent.
    if (ParentShowHint() && Parent())
        FShowHint = Parent()->ShowHint();
    UpdateHintShowing();
}

bool TCustomDBEditEh::TextFitsCheck()
{
    const TRect r = GetEditRect();
    TCanvas* measure = MeasureCanvasEh(Font());
    // Width at least 1, so DT_CALCRECT never measures against an empty width.
    TRect m(0, 0, std::max(1, r.Width()), 0);
    UINT flags = DT_CALCRECT | DT_NOPREFIX;
    if (FWordWrap)
        flags |= DT_WORDBREAK;
    if (UseRightToLeftReading())
        flags |= DT_RTLREADING;
    DrawText(measure->Handle(), DisplayText(), -1, m, flags);
    // The text fits only within the edit width minus 2 and the edit height. Example: edit width
    // 100 and text width 99 gives 98 < 99, so it does not fit.
    return !(r.Width() - 2 < m.Width() || r.Height() < m.Height());
}

void TCustomDBEditEh::HandleCmHintShow(TMessage& M)
{
    auto* info = reinterpret_cast<THintInfo*>(M.LParam);
    // The tool tip replaces the normal hint only when tool tips are on and the text does not fit.
    if (FTooltips && info && !TextFitsCheck()) {
        // As the edit shows it: a password stays hidden in the tool tip too.
        info->HintStr = DisplayText();
        // Placed just under the edit's left edge, using TToolTipsWindow with the edit's font.
        info->HintPos = ClientToScreen(TPoint(0, Height()));
        info->HintWindowClass = &TToolTipsWindow::StaticClassInfo();
        info->HintData = Font();
        M.Result = 0;
        return;
    }
    // Result 1 suppresses the normal hint when the control's own flag is off; 0 lets it show.
    if (!FShowHint) {
        M.Result = 1;
        return;
    }
    M.Result = 0;
}
