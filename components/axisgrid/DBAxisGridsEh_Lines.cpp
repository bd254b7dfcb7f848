// Line parameters and the window border of the axis grid, and the process-wide center that runs
// the default actions of edit buttons and builds the system menu of a column.
#include "DBAxisGridsEh.h"

#include "components/editors/MemoEditFormsEh.h"
#include "components/editors/PictureEditFormsEh.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/Themes.h"

#include <algorithm>

// ============================================================================================
// TDBAxisGridLineParamsEh
// ============================================================================================

DOV_PUBLISHED(TDBAxisGridLineParamsEh)
{
    // The colours as set, so that a derived one stays derived in the form.
    using L = TDBAxisGridLineParamsEh;
    // The getter gives the colour as the user set it, so a left-derived colour (clNone or
    // clDefault) is stored as such and not as the colour it currently resolves to.
    P.Prop("DarkColor", &L::OwnDarkColor, &L::SetDarkColor).Default(clDefault);
    P.Prop("BrightColor", &L::OwnBrightColor, &L::SetBrightColor).Default(clDefault);
    P.Prop("DataVertColor", &L::OwnDataVertColor, &L::SetDataVertColor).Default(clDefault);
    P.Prop("DataHorzColor", &L::OwnDataHorzColor, &L::SetDataHorzColor).Default(clDefault);
    P.Prop("ColorScheme", &TDBAxisGridLineParamsEh::ColorScheme, &TDBAxisGridLineParamsEh::SetColorScheme)
        .Default(glcsDefaultEh);
    P.Prop("DataBoundaryColor", &TDBAxisGridLineParamsEh::DataBoundaryColor,
           &TDBAxisGridLineParamsEh::SetDataBoundaryColor)
        .Default(clNone);
    // Written only while DataHorzLinesStored is on; reading it back goes through SetDataHorzLines,
    // which turns the switch on again, so the switch needs no stream entry of its own.
    P.Prop("DataHorzLines", &TDBAxisGridLineParamsEh::DataHorzLines, &TDBAxisGridLineParamsEh::SetDataHorzLines)
        .Stored(&TDBAxisGridLineParamsEh::DataHorzLinesStored);
    P.Prop("DataVertLines", &TDBAxisGridLineParamsEh::DataVertLines, &TDBAxisGridLineParamsEh::SetDataVertLines)
        .Stored(&TDBAxisGridLineParamsEh::DataVertLinesStored);
    // The switches follow the values they belong to and are never written themselves.
    P.Prop("DataHorzLinesStored", &L::DataHorzLinesStored, &L::SetDataHorzLinesStored).Stored(false);
    P.Prop("DataVertLinesStored", &L::DataVertLinesStored, &L::SetDataVertLinesStored).Stored(false);
    P.Prop("GridBoundaries", &TDBAxisGridLineParamsEh::GridBoundaries, &TDBAxisGridLineParamsEh::SetGridBoundaries)
        .Default(false);
    P.Prop("VertEmptySpaceStyle", &TDBAxisGridLineParamsEh::VertEmptySpaceStyle,
           &TDBAxisGridLineParamsEh::SetVertEmptySpaceStyle)
        .Default(dessGradiendEh);
    // Each lines value sits just before its switch, and the colours come before the scheme and the
    // empty-space style.
    P.StreamOrder({"DarkColor", "BrightColor", "DataVertColor", "DataVertLines", "DataVertLinesStored", "DataHorzColor",
                   "DataHorzLines", "DataHorzLinesStored", "DataBoundaryColor", "GridBoundaries", "ColorScheme",
                   "VertEmptySpaceStyle"});
}

namespace {
// A colour the user left to be derived.
bool Derived(TColor c) { return c == clNone || c == clDefault; }
constexpr TColor FlatDarkLine = 8421504;      // RGB 128, 128, 128
constexpr TColor ThemedDarkLine = 12109771;   // RGB 203, 199, 184
}  // namespace

TDBAxisGridLineParamsEh::TDBAxisGridLineParamsEh(TCustomDBAxisGridEh* AGrid) : TGridLineColorsEh(AGrid) {}

// FGrid is kept as the base grid type; the cast relies on the constructor taking only a
// TCustomDBAxisGridEh.
TCustomDBAxisGridEh* TDBAxisGridLineParamsEh::Grid() const { return static_cast<TCustomDBAxisGridEh*>(FGrid); }

void TDBAxisGridLineParamsEh::InvalidateGrid()
{
    // With no grid there is nothing to repaint, and the value change still takes effect.
    if (FGrid)
        FGrid->Invalidate();
}

bool TDBAxisGridLineParamsEh::DefaultDataHorzLines()
{
    // This and the next two methods must be overridden: any unstored lines value, or any derived
    // colour that needs the actual scheme, reaches them and throws here.
    throw Exception(QStringLiteral("Realize DefaultDataHorzLines in an inherited class"));
}

bool TDBAxisGridLineParamsEh::DefaultDataVertLines()
{
    throw Exception(QStringLiteral("Realize DefaultDataVertLines in an inherited class"));
}

TDBGridLinesColorSchemeEh TDBAxisGridLineParamsEh::GetActualColorScheme()
{
    throw Exception(QStringLiteral("Realize GetActualColorScheme in an inherited class"));
}

bool TDBAxisGridLineParamsEh::DataHorzLines()
{
    // The field counts only once the value has been set explicitly; until then the answer is
    // recomputed on every call from the derived default.
    return FDataHorzLinesStored ? FDataHorzLines : DefaultDataHorzLines();
}

bool TDBAxisGridLineParamsEh::DataVertLines()
{
    return FDataVertLinesStored ? FDataVertLines : DefaultDataVertLines();
}

void TDBAxisGridLineParamsEh::SetDataHorzLines(bool Value)
{
    // The early return happens only when the value is already explicit and equal. Setting a value
    // equal to the default still marks it stored, so it is written to the stream.
    if (FDataHorzLinesStored && FDataHorzLines == Value)
        return;
    FDataHorzLinesStored = true;
    FDataHorzLines = Value;
    InvalidateGrid();
}

void TDBAxisGridLineParamsEh::SetDataVertLines(bool Value)
{
    if (FDataVertLinesStored && FDataVertLines == Value)
        return;
    FDataVertLinesStored = true;
    FDataVertLines = Value;
    InvalidateGrid();
}

void TDBAxisGridLineParamsEh::SetDataHorzLinesStored(bool Value)
{
    if (Value == FDataHorzLinesStored)
        return;
    // The current default is fixed into the field before the switch changes. Turning the switch on
    // therefore keeps the lines looking as they did, and turning it off leaves a value that will
    // be ignored.
    FDataHorzLines = DefaultDataHorzLines();
    FDataHorzLinesStored = Value;
    InvalidateGrid();
}

void TDBAxisGridLineParamsEh::SetDataVertLinesStored(bool Value)
{
    if (Value == FDataVertLinesStored)
        return;
    // Same as the horizontal case: the default is captured first, so switching to stored keeps the
    // value that was shown.
    FDataVertLines = DefaultDataVertLines();
    FDataVertLinesStored = Value;
    InvalidateGrid();
}

void TDBAxisGridLineParamsEh::SetGridBoundaries(bool Value) { SetAndInvalidate(FGridBoundaries, Value); }

void TDBAxisGridLineParamsEh::SetColorScheme(TDBGridLinesColorSchemeEh Value) { SetAndInvalidate(FColorScheme, Value); }

void TDBAxisGridLineParamsEh::SetVertEmptySpaceStyle(TDrawEmptySpaceStyle Value) { SetAndInvalidate(FVertEmptySpaceStyle, Value); }

void TDBAxisGridLineParamsEh::SetDataBoundaryColor(TColor Value) { SetAndInvalidate(FDataBoundaryColor, Value); }

TColor TDBAxisGridLineParamsEh::GetBrightColor()
{
    // An explicit colour wins. A derived one under an enabled theme with the themed scheme is the
    // button face; otherwise the base class decides.
    if (!Derived(FBrightColor))
        return FBrightColor;
    if (ThemesEnabledEh() && GetActualColorScheme() == glcsThemedEh)
        return clBtnFace;
    return TGridLineColorsEh::GetBrightColor();
}

TColor TDBAxisGridLineParamsEh::GetDarkColor()
{
    // Derived dark colour by scheme. Themed gives ThemedDarkLine, flat gives FlatDarkLine, classic
    // with themes on gives the 3D dark shadow, and anything else gives black.
    if (!Derived(FDarkColor))
        return FDarkColor;
    const TDBGridLinesColorSchemeEh scheme = GetActualColorScheme();
    // The header's edge-fill colour of the platform theme is the themed scheme's own grey.
    if (scheme == glcsThemedEh)
        return ThemedDarkLine;
    if (scheme == glcsFlatEh)
        return FlatDarkLine;
    if (scheme == glcsClassicEh && ThemesEnabledEh())
        return cl3DDkShadow;
    return clBlack;
}

TColor TDBAxisGridLineParamsEh::GetVertAreaContraVertColor() { return TGridLineColorsEh::GetVertAreaContraVertColor(); }

TColor TDBAxisGridLineParamsEh::GetDataBoundaryColor()
{
    if (!Derived(FDataBoundaryColor))
        return FDataBoundaryColor;
    // A derived data colour counts as the bright colour here, so two derived colours compare
    // equal.
    const TColor vert = Derived(FDataVertColor) ? GetBrightColor() : FDataVertColor;
    const TColor horz = Derived(FDataHorzColor) ? GetBrightColor() : FDataHorzColor;
    // Equal line colours would make the boundary invisible, so the dark colour is used. Example:
    // both data colours derived, so both equal GetBrightColor(), and the result is GetDarkColor().
    if (vert == horz && vert != clDefault)
        return GetDarkColor();
    // Otherwise the darker of the two data colours is used. Example: vertical set to clSilver and
    // horizontal derived to the bright colour: whichever has the lower ColorLuminance is returned,
    // so a tie returns the vertical one.
    return ColorLuminance(horz) < ColorLuminance(vert) ? horz : vert;
}

void TDBAxisGridLineParamsEh::Assign(TPersistent* Source)
{
    // The base copies the line colours. The fields below are copied directly, not through their
    // setters, so the grid is invalidated once at the end.
    TGridLineColorsEh::Assign(Source);
    if (auto* s = dynamic_cast<TDBAxisGridLineParamsEh*>(Source)) {
        FColorScheme = s->FColorScheme;
        FDataBoundaryColor = s->FDataBoundaryColor;
        FDataHorzLines = s->FDataHorzLines;
        FDataHorzLinesStored = s->FDataHorzLinesStored;
        FDataVertLines = s->FDataVertLines;
        FDataVertLinesStored = s->FDataVertLinesStored;
        FGridBoundaries = s->FGridBoundaries;
        FVertEmptySpaceStyle = s->FVertEmptySpaceStyle;
        InvalidateGrid();
    }
}

// ============================================================================================
// TControlBorderEh
// ============================================================================================

DOV_PUBLISHED(TControlBorderEh)
{
    P.Prop("Color", &TControlBorderEh::Color, &TControlBorderEh::SetColor).Default(clNone);
    P.Prop("Ctl3D", &TControlBorderEh::Ctl3D, &TControlBorderEh::SetCtl3D).Default(true);
    P.Prop("EdgeBorders", &TControlBorderEh::EdgeBorders, &TControlBorderEh::SetEdgeBorders)
        .Default(TEdgeBorders{ebLeft, ebTop, ebRight, ebBottom});
    P.Prop("ExtendedDraw", &TControlBorderEh::ExtendedDraw, &TControlBorderEh::SetExtendedDraw)
        .Stored(&TControlBorderEh::ExtendedDrawStored);
    P.Prop("Style", &TControlBorderEh::Style, &TControlBorderEh::SetStyle).Default(bsSingle);
}

TControlBorderEh::TControlBorderEh(TCustomDBAxisGridEh* AGrid) : FGrid(AGrid) {}

// Ctl3D and Style have no copy in the border: they read and write the grid's own properties.
bool TControlBorderEh::Ctl3D() const { return FGrid->Ctl3D(); }
void TControlBorderEh::SetCtl3D(bool Value) { FGrid->SetCtl3D(Value); }
TBorderStyle TControlBorderEh::Style() const { return FGrid->BorderStyle(); }
void TControlBorderEh::SetStyle(TBorderStyle Value) { FGrid->SetBorderStyle(Value); }

bool TControlBorderEh::DefaultExtendedDraw() const
{
    // A non-flat grid never gets the extended border by default.
    if (!FGrid->Flat())
        return false;
    // A flat grid draws its own border when it is 3D, when a border colour is set, or when any of
    // the four edges is left out.
    return FGrid->Ctl3D() || FColor != clNone || !(FEdgeBorders == TEdgeBorders{ebLeft, ebTop, ebRight, ebBottom});
}

// An explicit value, once set, wins over the derived one.
bool TControlBorderEh::ExtendedDraw() const { return FExtendedDrawStored ? FExtendedDraw : DefaultExtendedDraw(); }

void TControlBorderEh::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    // The default is taken before the change, so UpdateExtendedDraw can see whether this change
    // flipped it.
    FOldExtendedDraw = DefaultExtendedDraw();
    FColor = Value;
    FrameChanged();
    UpdateExtendedDraw();
}

void TControlBorderEh::SetEdgeBorders(TEdgeBorders Value)
{
    if (FEdgeBorders == Value)
        return;
    FOldExtendedDraw = DefaultExtendedDraw();
    FEdgeBorders = Value;
    FrameChanged();
    UpdateExtendedDraw();
}

void TControlBorderEh::SetExtendedDraw(bool Value)
{
    if (FExtendedDrawStored && FExtendedDraw == Value)
        return;
    FExtendedDrawStored = true;
    FExtendedDraw = Value;
    // The window is recreated because CreateParams decides from ExtendedDraw whether the system
    // border styles stay.
    FGrid->RecreateBorderWnd();
}

void TControlBorderEh::SetExtendedDrawStored(bool Value)
{
    if (Value == FExtendedDrawStored)
        return;
    // The current default becomes the stored value, so switching storing on shows no change. Only
    // a repaint follows, not a window recreation.
    FExtendedDraw = DefaultExtendedDraw();
    FExtendedDrawStored = Value;
    FGrid->Invalidate();
}

void TControlBorderEh::FrameChanged() { FGrid->BorderFrameChanged(); }

void TControlBorderEh::UpdateExtendedDraw()
{
    // The window is recreated only when the derived default flipped. Example: on a flat grid with
    // Ctl3D off and all four edges, setting a colour turns the default from false to true and
    // recreates the window.
    if (FOldExtendedDraw != DefaultExtendedDraw())
        FGrid->RecreateBorderWnd();
}

void TControlBorderEh::Assign(TPersistent* Source)
{
    // Only another border is copied. Any other source goes to the base Assign.
    auto* s = dynamic_cast<TControlBorderEh*>(Source);
    if (!s) {
        TPersistent::Assign(Source);
        return;
    }
    // Copying goes through the setters, so each change can update the frame and recreate the
    // window. The stored switch is copied as well: an unstored source leaves this border deriving
    // too.
    SetColor(s->FColor);
    SetEdgeBorders(s->FEdgeBorders);
    if (s->FExtendedDrawStored)
        SetExtendedDraw(s->FExtendedDraw);
    else
        SetExtendedDrawStored(false);
}

// ============================================================================================
// The grid's side of the border
// ============================================================================================

void TCustomDBAxisGridEh::UpdateBorderWidth()
{
    // The width is 1 pixel only when the grid draws its own border in single style. At 0, both the
    // non-client sizing and PaintBorder do nothing.
    FBorderWidth = FBorder && FBorder->ExtendedDraw() && BorderStyle() == bsSingle ? 1 : 0;
}

void TCustomDBAxisGridEh::CreateParams(TCreateParams& Params)
{
    TCustomGridEh::CreateParams(Params);
    UpdateBorderWidth();
    if (FBorder && FBorder->ExtendedDraw()) {
        // The system border and client edge are dropped so that the one-pixel border drawn in
        // PaintBorder takes their place.
        Params.Style &= ~DWORD(WS_BORDER);
        Params.ExStyle &= ~DWORD(WS_EX_CLIENTEDGE);
    }
    // Child windows are kept out of the grid's painting.
    Params.Style |= WS_CLIPCHILDREN;
}

namespace {
// The border's edges where they stand in the window. Right to left the grid is the mirror image
// of itself left to right, its border too: the left edge stands at the right.
TEdgeBorders ShownEdgeBorders(TEdgeBorders edges, bool RightToLeft)
{
    // A swap is needed only when exactly one side edge is set: with both or neither, the mirror
    // image has the same edges. Example: {ebLeft, ebTop} right to left becomes {ebRight, ebTop}.
    if (RightToLeft && edges.Contains(ebLeft) != edges.Contains(ebRight)) {
        const bool left = edges.Contains(ebLeft);
        edges.Exclude(left ? ebLeft : ebRight);
        edges.Include(left ? ebRight : ebLeft);
    }
    return edges;
}
}  // namespace

void TCustomDBAxisGridEh::WMNCCalcSize(TMessage& M)
{
    TCustomGridEh::WMNCCalcSize(M);
    // The border's settings may have changed since the window was made.
    UpdateBorderWidth();
    if (FBorderWidth <= 0)
        return;
    // LParam points to the proposed client rectangle, which is shrunk by the border width on each
    // shown edge. Example: width 1 with edges left and top moves Left and Top in by 1 each.
    auto* r = reinterpret_cast<TRect*>(M.LParam);
    const TEdgeBorders edges = ShownEdgeBorders(FBorder->EdgeBorders(), UseRightToLeftAlignment());
    if (edges.Contains(ebLeft))
        r->Left += FBorderWidth;
    if (edges.Contains(ebTop))
        r->Top += FBorderWidth;
    if (edges.Contains(ebRight))
        r->Right -= FBorderWidth;
    if (edges.Contains(ebBottom))
        r->Bottom -= FBorderWidth;
}

void TCustomDBAxisGridEh::CMBiDiModeChanged(TMessage& M)
{
    TCustomGridEh::CMBiDiModeChanged(M);
    // A border drawn on one side only goes to the other side with the turn.
    BorderFrameChanged();
}

void TCustomDBAxisGridEh::WMNCPaint(TMessage& M)
{
    TCustomGridEh::WMNCPaint(M);
    // The border is drawn after the base painting, so it lies over whatever the base drew at the
    // window's edge.
    PaintBorder(reinterpret_cast<HDC>(M.LParam));
}

void TCustomDBAxisGridEh::PaintBorder(HDC WindowDC)
{
    // Zero width, or no device context, draws nothing.
    if (FBorderWidth <= 0 || !WindowDC)
        return;
    const TRect r(0, 0, Width(), Height());
    // The window's context is not turned right to left: the edges go where they stand.
    const TEdgeBorders edges = ShownEdgeBorders(FBorder->EdgeBorders(), UseRightToLeftAlignment());
    // Without a colour the system edge is drawn. BF_MONO turns it into a flat line when the grid
    // is not 3D.
    if (FBorder->Color() == clNone) {
        UINT flags = 0;
        if (edges.Contains(ebLeft))
            flags |= BF_LEFT;
        if (edges.Contains(ebTop))
            flags |= BF_TOP;
        if (edges.Contains(ebRight))
            flags |= BF_RIGHT;
        if (edges.Contains(ebBottom))
            flags |= BF_BOTTOM;
        if (!Ctl3D())
            flags |= BF_MONO;
        TRect e = r;
        DrawEdge(WindowDC, e, BDR_SUNKENOUTER, flags);
        return;
    }
    TCanvas* c = Canvas();
    // The canvas is lent the window's context. Its own handle, or none, is restored when the scope
    // ends, even if drawing throws.
    const HDC own = c->HandleAllocated() ? c->Handle() : nullptr;
    c->SetHandle(WindowDC);
    const auto restore = Finally([c, own] { c->SetHandle(own); });
    c->Pen()->SetColor(FBorder->Color());
    c->Pen()->SetWidth(1);
    c->Pen()->SetStyle(psSolid);
    if (edges.Contains(ebLeft))
        c->Polyline({TPoint(r.Left, r.Bottom - 1), TPoint(r.Left, r.Top - 1)});
    if (edges.Contains(ebTop))
        c->Polyline({TPoint(r.Left, r.Top), TPoint(r.Right, r.Top)});
    if (edges.Contains(ebRight))
        c->Polyline({TPoint(r.Right - 1, r.Top), TPoint(r.Right - 1, r.Bottom)});
    if (edges.Contains(ebBottom))
        c->Polyline({TPoint(r.Right - 1, r.Bottom - 1), TPoint(r.Left - 1, r.Bottom - 1)});
}

void TCustomDBAxisGridEh::SetCtl3D(bool Value)
{
    if (FCtl3D == Value)
        return;
    // Ctl3D feeds both the drawn edge and the default for extended drawing, so the window is
    // recreated rather than only repainted.
    FCtl3D = Value;
    RecreateBorderWnd();
}

void TCustomDBAxisGridEh::BorderFrameChanged()
{
    // Without a window there is nothing to resize. The new width is picked up when CreateParams
    // and WM_NCCALCSIZE run for the new window.
    if (!HandleAllocated())
        return;
    UpdateBorderWidth();
    UpdateNonClient();
    UpdateWidgetBounds();
    Invalidate();
}

void TCustomDBAxisGridEh::RecreateBorderWnd()
{
    // The width is updated even without a window, so a later CreateParams and WM_NCCALCSIZE agree
    // with the new settings.
    UpdateBorderWidth();
    if (HandleAllocated())
        RecreateWnd();
}

// ============================================================================================
// TDBAxisGridEhCenter
// ============================================================================================

DOV_PUBLISHED(TDBAxisGridEhCenter) {}
DOV_PUBLISHED(TAxisBarEhMenuItem) {}

namespace {

// Only these field types take the memo editor or a drop-down form by default. Numeric, date and
// blob fields get no text action.
bool IsTextFieldType(TFieldType Type)
{
    switch (Type) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString:
    case ftOraClob:
    case ftGuid:
    case ftFixedWideChar:
    case ftWideMemo:
        return true;
    default:
        return false;
    }
}

// A null button is neither style, so both helpers return false for it.
bool IsDropDownStyle(TEditButtonEh* Button)
{
    return Button && (Button->Style() == ebsDropDownEh || Button->Style() == ebsAltDropDownEh);
}

bool IsEllipsisStyle(TEditButtonEh* Button) { return Button && Button->Style() == ebsEllipsisEh; }

// Returns null when the sender is not a column menu item, and the handlers then do nothing.
TAxisBarEh* MenuItemBar(TObject* Sender)
{
    auto* item = dynamic_cast<TAxisBarEhMenuItem*>(Sender);
    return item ? item->AxisBar : nullptr;
}

}  // namespace

void TDBAxisGridEhCenter::EditButtonDefaultAction(TCustomDBAxisGridEh* Grid, TAxisBarEh* AxisBar, bool& Handled,
                                                  bool IsMouseDown, TEditButtonControlEh* EditButtonControl,
                                                  TEditButtonEh* EditButton, TWinControl* EditControl)
{
    // Handled is left as the caller passed it whenever no action applies.
    if (!AxisBar)
        return;
    const TAxisBarEhType type = AxisBar->GetBarType();
    // A graphic column takes the picture actions, unless it is being edited as text.
    if (type == ctGraphicData && !AxisBar->TextEditing()) {
        EditButtonDefaultActionForImage(Grid, AxisBar, Handled, IsMouseDown, EditButtonControl, EditButton);
        return;
    }
    TField* field = AxisBar->Field();
    // Only a common column without an image list whose field holds text takes the text actions.
    // Every other column is left to the caller.
    if (type == ctCommon && !AxisBar->ImageList() && field && IsTextFieldType(field->DataType()))
        EditButtonDefaultActionText(Grid, AxisBar, Handled, IsMouseDown, EditButtonControl, EditButton, EditControl);
}

void TDBAxisGridEhCenter::EditButtonDefaultActionForImage(TCustomDBAxisGridEh* Grid, TAxisBarEh* AxisBar,
                                                          bool& Handled, bool IsMouseDown,
                                                          TEditButtonControlEh* EditButtonControl,
                                                          TEditButtonEh* EditButton)
{
    // A drop-down button acts on the press, an ellipsis button on the release.
    if (IsDropDownStyle(EditButton) && IsMouseDown) {
        TPopupMenu* menu = AxisBar->GetPopupMenu();
        if (!menu || !EditButtonControl)
            return;
        // The menu opens under the button: at its left edge, or at its right edge when the menu
        // aligns right. The point is then turned into screen coordinates.
        TPoint p(menu->Alignment == paRight ? EditButtonControl->Width() : 0, EditButtonControl->Height());
        p = EditButtonControl->ClientToScreen(p);
        menu->PopupComponent = Grid;
        menu->Popup(p.X, p.Y);
        // The button saw its press but not the release: the menu took the mouse.
        if (EditButtonControl->HandleAllocated())
            SendMessage(EditButtonControl->Handle(), WM_LBUTTONUP, 0, 0);
        else
            EditButtonControl->Perform(WM_LBUTTONUP, 0, 0);
        Handled = true;
        return;
    }
    if (IsEllipsisStyle(EditButton) && !IsMouseDown) {
        // Without the picture editor there is nothing to open.
        if (!EditPictureHook)
            return;
        TField* field = AxisBar->Field();
        auto picture = std::make_unique<TPicture>();
        AssignBlobFieldToPicture(field, picture.get());
        // The field is written only if the editor accepted the picture, there is a field, and the
        // data link could enter edit mode.
        if (EditPictureHook(picture.get()) && field && Grid->DataLink()->Edit())
            field->Assign(picture->Graphic());
    }
}

void TDBAxisGridEhCenter::FormSystemPopupMenuForColumn(TCustomDBAxisGridEh* Grid, TAxisBarEh* AxisBar,
                                                       TPopupMenu* APopupMenu)
{
    TField* field = AxisBar->Field();
    // Modifying items need a field, a writable column, a writable grid and a field that can be
    // modified.
    const bool modifiable = field && !AxisBar->ReadOnly() && !Grid->ReadOnly() && field->CanModify();
    // Each item is owned by the menu and carries its column, so one shared handler knows which
    // column to act on. A null handler leaves the item without a click, as with the separator.
    const auto add = [&](const QString& Caption, void (TDBAxisGridEhCenter::*Handler)(TObject*)) {
        auto* item = Create<TAxisBarEhMenuItem>(APopupMenu);
        item->Caption = Caption;
        item->AxisBar = AxisBar;
        if (Handler)
            item->OnClick = TNotifyEvent(this, Handler);
        APopupMenu->Items()->Add(item);
    };
    if (modifiable)
        add(QStringLiteral("Cut"), &TDBAxisGridEhCenter::MenuItemCut);
    // Copy is offered even for a column without a field.
    add(QStringLiteral("Copy"), &TDBAxisGridEhCenter::MenuItemCopy);
    // Paste is offered only while the clipboard holds a bitmap.
    if (modifiable && Clipboard()->HasFormat(CF_BITMAP))
        add(QStringLiteral("Paste"), &TDBAxisGridEhCenter::MenuItemPaste);
    if (modifiable)
        add(QStringLiteral("Delete"), &TDBAxisGridEhCenter::MenuItemDelete);
    add(QStringLiteral("-"), nullptr);
    if (modifiable)
        add(QStringLiteral("Load..."), &TDBAxisGridEhCenter::MenuItemLoad);
    // Save needs a value to save, whether or not the field can be modified.
    if (field && !field->IsNull())
        add(QStringLiteral("Save..."), &TDBAxisGridEhCenter::MenuItemSave);
}

void TDBAxisGridEhCenter::MenuItemCopy(TObject* Sender)
{
    if (TAxisBarEh* bar = MenuItemBar(Sender))
        bar->CopyValueToClipboard();
}

void TDBAxisGridEhCenter::MenuItemCut(TObject* Sender)
{
    if (TAxisBarEh* bar = MenuItemBar(Sender))
        bar->CutValueToClipboard();
}

void TDBAxisGridEhCenter::MenuItemPaste(TObject* Sender)
{
    if (TAxisBarEh* bar = MenuItemBar(Sender))
        bar->PasteValueFromClipboard();
}

void TDBAxisGridEhCenter::MenuItemDelete(TObject* Sender)
{
    if (TAxisBarEh* bar = MenuItemBar(Sender))
        bar->ClearValue();
}

void TDBAxisGridEhCenter::MenuItemLoad(TObject* Sender)
{
    if (TAxisBarEh* bar = MenuItemBar(Sender))
        bar->LoadFromFileDialog();
}

void TDBAxisGridEhCenter::MenuItemSave(TObject* Sender)
{
    if (TAxisBarEh* bar = MenuItemBar(Sender))
        bar->SaveToFileDialog();
}

void TDBAxisGridEhCenter::EditButtonDefaultActionText(TCustomDBAxisGridEh* Grid, TAxisBarEh* AxisBar, bool& Handled,
                                                      bool IsMouseDown, TEditButtonControlEh* EditButtonControl,
                                                      TEditButtonEh* EditButton, TWinControl* EditControl)
{
    // A cell's own buttons come without an editor: there is then no editor's text to open in
    // the memo editor and none to hang a drop-down form on, so nothing is done.
    if (!EditControl)
        return;
    auto* editor = dynamic_cast<TDBAxisGridInplaceEdit*>(EditControl);
    // An editor of any other class is an error here, not a reason to skip the action.
    if (!editor)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    if (IsDropDownStyle(EditButton) && IsMouseDown) {
        TDropDownFormCallParamsEh* params = EditButton->DropDownFormParams();
        if (!params)
            return;
        // The parameters point every drop-down call back to this editor, so the form reads and
        // writes its value through the editor and opens and closes through it.
        params->SetEditButton(EditButton);
        params->SetEditButtonControl(EditButtonControl);
        params->SetEditControl(editor);
        params->SetOnOpenDropDownFormProc(
            TEditControlShowDropDownFormEventEh(editor, &TDBAxisGridInplaceEdit::BarOpenDropDownForm));
        params->SetOnCloseDropDownFormProc(
            TEditControlCloseDropDownFormEventEh(editor, &TDBAxisGridInplaceEdit::BarCloseDropDownForm));
        params->SetDataLink(Grid->DataLink());
        params->SetField(AxisBar->Field());
        params->SetOnSetVarValueProc(TSetVarValueProcEh(editor, &TDBAxisGridInplaceEdit::SetVarValue));
        params->SetOnGetVarValueProc(TGetVarValueProcEh(editor, &TDBAxisGridInplaceEdit::GetVarValue));
        params->SetOnGetActualDropDownFormProc(
            TGetDropDownFormEventEh(editor, &TDBAxisGridInplaceEdit::GetActualDropDownForm));
        // ShowDropDownForm decides Handled itself.
        params->ShowDropDownForm(Handled);
        return;
    }
    if (IsEllipsisStyle(EditButton) && !IsMouseDown) {
        // Without the memo editor there is nothing to open.
        if (!EditMemoTextHook)
            return;
        // The memo editor opens read-only when the column cannot be modified.
        const bool readOnly = !AxisBar->CanModify(false);
        QString text = editor->Text();
        if (!EditMemoTextHook(text, TRect(), readOnly))
            return;
        // A text the user could only look at is not written back.
        if (readOnly || !Grid->DataLink()->Edit())
            return;
        // Order matters: the editor gets the new text first, the grid then takes it into its edit
        // text, and UpdateData writes it to the field.
        editor->SetText(text);
        Grid->UpdateEditText();
        Grid->UpdateData();
        Handled = true;
    }
}

// ============================================================================================
// TBaseColumnsEh
// ============================================================================================

DOV_PUBLISHED(TBaseColumnsEh) {}

// Items are kept as the base collection item type and cast back to columns.
TBaseColumnEh* TBaseColumnsEh::GetColumn(int Index) const { return static_cast<TBaseColumnEh*>(Items(Index)); }

void TBaseColumnsEh::SetColumn(int Index, TBaseColumnEh* Value) { SetItems(Index, Value); }
