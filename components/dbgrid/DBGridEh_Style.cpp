/*
 * Implements the grid draw style, a component that one or more grids share: it decides the
 * highlight colours of data and non-data cells, draws the backgrounds of title and fixed cells,
 * and draws sort markers. Each grid joins the style's list through AddChangeNotification, and each
 * property setter calls Changed, which asks every grid still in that list to redraw. A hidden
 * window, made in AfterConstruction, receives WM_SYSCOLORCHANGE and re-reads the screen's colour
 * depth into gScreenNumColors; RichScreen reads that value before any tinting is done.
 * DBGridEhDefaultStyle makes a process-wide default style on first call. gDefaultStyleMade and
 * gDefaultStyleEnded decide whether a freed default is made again.
 */
#include "DBGridEh.h"

#include "platform/rtl/Guards.h"
#include "platform/winapi/Devices.h"

#include <algorithm>

namespace {

// The style DBGridEhDefaultStyle hands out; null before it is made, after it is set to null, or
// after it is freed.
TDBGridEhStyle* gDefaultStyle = nullptr;
// While false, the next DBGridEhDefaultStyle call creates a style; the destructor of the default
// style sets it back to gDefaultStyleEnded.
bool gDefaultStyleMade = false;
// The unit has closed down: a freed default style is not made again.
bool gDefaultStyleEnded = false;
// SysColorChanged stores -1 here for a deep screen, or else the device's NUMCOLORS count; the
// starting value -1 makes the screen count as rich before the first reading.
int gScreenNumColors = -1;

// A rich screen shows more than 256 colours; only there are cells tinted.
bool RichScreen() { return gScreenNumColors == -1; }

// 256/3 and 512/3: a third and two thirds of the way.
constexpr double OneThird = 256.0 / 3.0;
constexpr double TwoThirds = 512.0 / 3.0;

// The displayable colour nearest to Color on the grid's canvas.
TColor Nearest(TCustomDBGridEh* Grid, TColor Color)
{
    // GetNearestColor needs a device context, so a canvas without a handle gets Color back
    // unchanged; ColorToRGB first turns system colour constants into plain RGB.
    TCanvas* canvas = Grid->Canvas();
    if (!canvas->HandleAllocated())
        return Color;
    return TColor(GetNearestColor(canvas->Handle(), ColorToRGB(Color)));
}

// A null font is skipped, so callers may pass no font and get only the background colour.
void SetFontColor(TFont* AFont, TColor Color)
{
    if (AFont)
        AFont->SetColor(Color);
}

// The grid of a column and its line colours; a marker drawn for no column (a menu, a list)
// takes the default line colours.
TDBGridLineParamsEh* ColumnLineParams(TColumnEh* Column)
{
    // The grid is null when there is no column or when Column->Grid() is not a TCustomDBGridEh, so
    // the line colour helpers below fall back to fixed colours.
    auto* grid = Column ? dynamic_cast<TCustomDBGridEh*>(Column->Grid()) : nullptr;
    return grid ? grid->GridLineParams() : nullptr;
}

// Without line parameters the dark colour is clGray and the bright colour is clSilver.
TColor LineDarkColor(TDBGridLineParamsEh* Lines) { return Lines ? Lines->DarkColor() : clGray; }
TColor LineBrightColor(TDBGridLineParamsEh* Lines) { return Lines ? Lines->BrightColor() : clSilver; }

}  // namespace

// ============================================================================================
// The hidden window
// ============================================================================================

struct TDBGridEhStyle::TStyleWindow : HWND__ {
    // The owning style. FWindowHandle owns this window and the style's destructor resets it first,
    // so Style is valid for every delivered message.
    TDBGridEhStyle* Style;
    // Registering makes messages sent to this handle arrive through DeliverMessage; the destructor
    // unregisters it before the memory goes.
    explicit TStyleWindow(TDBGridEhStyle* AStyle) : Style(AStyle) { RegisterWindowHandle(this); }
    ~TStyleWindow() override { UnregisterWindowHandle(this); }
    // Packs the raw message into a TMessage, routes it to the style's WndProc and returns whatever
    // Result WndProc left.
    LRESULT DeliverMessage(UINT msg, WPARAM w, LPARAM l) override
    {
        TMessage m;
        m.Msg = msg;
        m.WParam = w;
        m.LParam = l;
        Style->WndProc(m);
        return m.Result;
    }
    // No widget backs this window; it exists only to receive messages.
    QWidget* Widget() const override { return nullptr; }
};

// ============================================================================================
// TDBGridEhStyle
// ============================================================================================

DOV_PUBLISHED(TDBGridEhStyle)
{
    // The Default values below match the members' starting state, so only changed values are
    // stored.
    P.Prop("LuminateSelection", &TDBGridEhStyle::LuminateSelection, &TDBGridEhStyle::SetLuminateSelection)
        .Default(true);
    // The getter follows DefaultIsDrawFocusRect until a value is set, so storing is decided by
    // IsDrawFocusRectStored and not by a fixed default.
    P.Prop("IsDrawFocusRect", &TDBGridEhStyle::IsDrawFocusRect, &TDBGridEhStyle::SetIsDrawFocusRect)
        .NoDefault()
        .Stored(&TDBGridEhStyle::IsDrawFocusRectStored);
    P.Prop("InTitleFitlerButtonStyle", &TDBGridEhStyle::InTitleFitlerButtonStyle,
           &TDBGridEhStyle::SetInTitleFitlerButtonStyle);
    P.Prop("ThemeTitleFillElement", &TDBGridEhStyle::ThemeTitleFillElement,
           &TDBGridEhStyle::SetThemeTitleFillElement);
    P.Event("OnGetSubtitleRowColor", &TDBGridEhStyle::OnGetSubtitleRowColor);
    // clDefault makes GetSelectionColor substitute clHighlight; the font colour and inactive
    // colour getters do the same with their own fallbacks.
    P.Prop("SelectionColor", &TDBGridEhStyle::SelectionColor, &TDBGridEhStyle::SetSelectionColor)
        .Default(clDefault);
    P.Prop("SelectionFontColor", &TDBGridEhStyle::SelectionFontColor, &TDBGridEhStyle::SetSelectionFontColor)
        .Default(clDefault);
    P.Prop("SelectionInactiveColor", &TDBGridEhStyle::SelectionInactiveColor,
           &TDBGridEhStyle::SetSelectionInactiveColor)
        .Default(clDefault);
    P.Prop("SortMarkerStyle", &TDBGridEhStyle::SortMarkerStyle, &TDBGridEhStyle::SetSortMarkerStyle);
    // Any negative value, -1 by default, makes GetDataCellHorzOffset use 3 pixels.
    P.Prop("DataCellHorzOffset", &TDBGridEhStyle::DataCellHorzOffset, &TDBGridEhStyle::SetDataCellHorzOffset)
        .Default(-1);
    P.Prop("GradientEnabledInClassicTheme", &TDBGridEhStyle::GradientEnabledInClassicTheme,
           &TDBGridEhStyle::SetGradientEnabledInClassicTheme)
        .Default(false);
    P.Prop("DefaultSortMarkerStyle", &TDBGridEhStyle::DefaultSortMarkerStyle,
           &TDBGridEhStyle::SetDefaultSortMarkerStyle)
        .Default(smstFrameEh);
    P.Prop("StartLoadingStatusRenderDuration", &TDBGridEhStyle::StartLoadingStatusRenderDuration,
           &TDBGridEhStyle::SetStartLoadingStatusRenderDuration);
    P.Prop("FinishLoadingStatusRenderDuration", &TDBGridEhStyle::FinishLoadingStatusRenderDuration,
           &TDBGridEhStyle::SetFinishLoadingStatusRenderDuration);
}

// Does nothing more than the base constructor; the hidden window and the screen reading wait for
// AfterConstruction.
TDBGridEhStyle::TDBGridEhStyle(TComponent* AOwner) : TComponent(AOwner) {}

void TDBGridEhStyle::AfterConstruction()
{
    TComponent::AfterConstruction();
    FWindowHandle = std::make_unique<TStyleWindow>(this);
    // Reads the screen's colour depth now, so RichScreen is right before any grid paints with this
    // style.
    SysColorChanged();
}

TDBGridEhStyle::~TDBGridEhStyle()
{
    // The window goes first, so no WM_SYSCOLORCHANGE can reach a style that is partly destroyed.
    FWindowHandle.reset();
    // Freed while grids still paint: they take a new default style, made when first asked for.
    if (gDefaultStyle == this) {
        gDefaultStyle = nullptr;
        // Before the unit ends gDefaultStyleEnded is false, so the next DBGridEhDefaultStyle call
        // makes a new default; after FreeDBGridEhDefaultStyle it is true, and nothing is made
        // again.
        gDefaultStyleMade = gDefaultStyleEnded;
    }
    // Each grid, last first, falls back to the default style (or to none once the unit ended).
    while (!FGrids.empty()) {
        // RemoveChangeNotification after SetStyle makes sure the grid leaves FGrids, so the loop
        // ends whatever SetStyle does with the list.
        TCustomDBGridEh* grid = FGrids.back();
        grid->SetStyle(nullptr);
        RemoveChangeNotification(grid);
    }
}

// Null before AfterConstruction has run.
HWND TDBGridEhStyle::WindowHandle() const { return FWindowHandle.get(); }

void TDBGridEhStyle::Changed()
{
    // A grid laid out anew may free other grids of the list (a column's drop-down list): only
    // those still in it hear.
    const std::vector<TCustomDBGridEh*> grids = FGrids;
    // The copy fixes the set of grids before any of them redraws; the membership test then skips
    // any grid that left the list during the loop.
    for (TCustomDBGridEh* grid : grids)
        if (GridInChangeNotification(grid))
            grid->DrawStyleChanged();
}

void TDBGridEhStyle::AddChangeNotification(TCustomDBGridEh* Grid)
{
    // Null and duplicate grids are ignored, so each grid is in FGrids at most once and hears each
    // change once.
    if (Grid && !GridInChangeNotification(Grid))
        FGrids.push_back(Grid);
}

void TDBGridEhStyle::RemoveChangeNotification(TCustomDBGridEh* Grid)
{
    // Removes every copy of Grid; a grid that is not in the list leaves it unchanged.
    FGrids.erase(std::remove(FGrids.begin(), FGrids.end(), Grid), FGrids.end());
}

bool TDBGridEhStyle::GridInChangeNotification(TCustomDBGridEh* Grid) const
{
    return std::find(FGrids.begin(), FGrids.end(), Grid) != FGrids.end();
}

// ---- properties ----

void TDBGridEhStyle::SetLuminateSelection(bool Value)
{
    // Setting the same value returns early, so grids redraw only on a real change; the other
    // setters below follow the same pattern.
    if (FLuminateSelection == Value)
        return;
    FLuminateSelection = Value;
    Changed();
}

// Until a value is set, the result follows the grid draw style's DrawFocusFrame setting, or true
// if there is no draw style.
bool TDBGridEhStyle::IsDrawFocusRect() { return FIsDrawFocusRectStored ? FIsDrawFocusRect : DefaultIsDrawFocusRect(); }

void TDBGridEhStyle::SetIsDrawFocusRect(bool Value)
{
    // The stored flag is set even when Value equals the current value, so any explicit set pins
    // the value and it is saved from then on.
    FIsDrawFocusRectStored = true;
    if (FIsDrawFocusRect == Value)
        return;
    FIsDrawFocusRect = Value;
    Changed();
}

void TDBGridEhStyle::SetSelectionColor(TColor Value)
{
    if (FSelectionColor == Value)
        return;
    FSelectionColor = Value;
    Changed();
}

void TDBGridEhStyle::SetSelectionFontColor(TColor Value)
{
    if (FSelectionFontColor == Value)
        return;
    FSelectionFontColor = Value;
    Changed();
}

void TDBGridEhStyle::SetSortMarkerStyle(TSortMarkerStyleEh Value)
{
    if (FSortMarkerStyle == Value)
        return;
    FSortMarkerStyle = Value;
    Changed();
}

void TDBGridEhStyle::SetGradientEnabledInClassicTheme(bool Value)
{
    if (FGradientEnabledInClassicTheme == Value)
        return;
    FGradientEnabledInClassicTheme = Value;
    Changed();
}

// ---- virtual operations ----

bool TDBGridEhStyle::HighlightDataCellColor(TCustomDBGridEh* Grid, int ACol, int ARow, int DataCol, int DataRow,
                                            const QString&, TGridDrawState AState, bool CellMultiSelected,
                                            TColor& AColor, TFont* AFont)
{
    // Returns true when the cell is drawn as selected and AColor (and AFont, if given) now carry
    // the selection look; false means at most a hot-track tint was applied. orig keeps the
    // incoming colour for the blends below.
    const TColor orig = AColor;
    const TDBGridOptions options = Grid->Options();
    const TDBGridEhOptions optionsEh = Grid->OptionsEh();
    const bool rowSelect = options.Contains(dgRowSelect);
    const bool alwaysShowSelection = options.Contains(dgAlwaysShowSelection);
    bool focusHighlight = false;
    bool highlighted;
    // With an active data link, a multi-selected cell is always highlighted and is treated as
    // gdSelected from here on.
    if (Grid->DataLink()->Active() && CellMultiSelected) {
        highlighted = true;
        AState.Include(gdSelected);
    } else {
        focusHighlight = Grid->Focused() && optionsEh.Contains(dghHighlightFocus);
        const bool editorFocused = Grid->InplaceEditor() && Grid->InplaceEditor()->Focused();
        // While something is selected only the selection is highlighted, not the current row.
        if (optionsEh.Contains(dghRowHighlight) && DataRow + Grid->TopDataOffset() == Grid->Row() &&
            Grid->Selection()->SelectionType() == gstNon && DataCol != Grid->SelectedIndex() &&
            (alwaysShowSelection || focusHighlight || editorFocused)) {
            // Row highlighting: other cells of the current row (DataRow plus TopDataOffset gives
            // the grid row) count as focus-highlighted while nothing is multi-selected and the
            // grid shows its selection. The cell in the selected column is left out.
            focusHighlight = true;
            AState.Include(gdSelected);
        }
        // Highlighted needs a selected state (or the current row under dgRowSelect), a grid that
        // shows its selection, and either no update lock or row select.
        highlighted = (AState.Contains(gdSelected) || (ARow == Grid->Row() && rowSelect)) &&
                      (alwaysShowSelection || focusHighlight) && (Grid->UpdateLock() == 0 || rowSelect);
    }
    const bool themed = Grid->IsThemedSelectionDataCell(ACol, ARow, AState);
    const TGridCoord hot = Grid->FHotTrackCell;
    const bool hotRow = hot.Y == ARow;
    const bool hotCol = hot.X == ACol;
    // Under dgRowSelect every cell of the current row counts as the current cell.
    const bool currentCell = ARow == Grid->Row() && (ACol == Grid->Col() || rowSelect);
    const bool hotTrack = optionsEh.Contains(dghHotTrack);
    // A themed cell keeps its own colour, since the theme paints the selection, unless it is
    // multi-selected; then it moves a third of the way toward the selection colour. Unthemed cells
    // use the plain selection colour.
    const TColor selColor = themed ? (CellMultiSelected ? BlendColors(AColor, GetSelectionColor(), OneThird) : orig)
                                   : GetSelectionColor();
    const TColor selFontColor = GetSelectionFontColor();

    // Cells that are not highlighted are tinted only on a rich screen, in the hot row, and at or
    // right of the indicator. With row highlighting or row select the whole hot row is lightened,
    // then blended two thirds back toward orig except for the hot cell itself when rows are not
    // selected whole.
    if (!highlighted) {
        if (RichScreen() && hotTrack && hotRow && Grid->CellHotTrackable(ACol, ARow) &&
            hot.X >= Grid->IndicatorOffset()) {
            if (optionsEh.Contains(dghRowHighlight) || rowSelect) {
                AColor = Nearest(Grid, LightenColor(AColor, selColor, true));
                if (!(hotCol && !rowSelect))
                    AColor = BlendColors(AColor, orig, TwoThirds);
            } else if (hotCol) {
                AColor = Nearest(Grid, LightenColor(AColor, selColor, true));
            }
        }
        return false;
    }

    // The hot-tracked cell (or row) of an inactive grid is tinted toward the selection.
    const auto inactiveHotTrack = [&] {
        // Only the hot cell, or the whole hot row under row select, is moved two thirds of the way
        // toward its lightened colour.
        if (hotTrack && hotRow && (hotCol || rowSelect))
            AColor = BlendColors(AColor, LightenColor(AColor, selColor, true), TwoThirds);
    };
    const bool searchPanelActive = Grid->SearchPanel()->Active();
    // Selection shown as active: the current cell takes the solid selection colours unless the
    // search panel is active.
    if (Grid->GetSelectionActive()) {
        if (currentCell && !searchPanelActive) {
            AColor = selColor;
            SetFontColor(AFont, selFontColor);
        } else if (FLuminateSelection && RichScreen()) {
            if (!currentCell) {
                AColor = Nearest(Grid, LightenColor(AColor, selColor, true));
                if (hotTrack && optionsEh.Contains(dghRowHighlight) && hotRow &&
                    ((hotCol && ACol != Grid->Col()) || rowSelect))
                    AColor = BlendColors(AColor, selColor, OneThird);
            } else if (hotRow && Grid->CellHotTrackable(ACol, ARow)) {
                AColor = Nearest(Grid, LightenColor(AColor, selColor, true));
            }
            if (searchPanelActive)
                AColor = BlendColors(AColor, GetSelectionInactiveColor(), OneThird);
        } else {
            // Without lumination or on a poor screen, every highlighted cell takes the solid
            // selection colours.
            AColor = selColor;
            SetFontColor(AFont, selFontColor);
        }
    } else if (currentCell && (alwaysShowSelection || focusHighlight)) {
        // On an inactive grid the current cell takes the inactive selection colour unless it is
        // themed; a themed cell keeps its colour.
        if (!themed) {
            SetFontColor(AFont, selFontColor);
            AColor = GetSelectionInactiveColor();
            inactiveHotTrack();
        }
    } else if (RichScreen()) {
        // Other highlighted cells of an inactive grid are lightened toward button shadow without
        // ungraying, or are plain clBtnFace on a poor screen.
        AColor = Nearest(Grid, LightenColor(AColor, clBtnShadow, false));
        inactiveHotTrack();
    } else {
        AColor = clBtnFace;
    }
    // The cell the search panel found, in the current row.
    const int found = Grid->SearchPanel()->FoundColumnIndex();
    // The found column of the current row overrides every colour chosen above with a blend of the
    // selection and inactive colours.
    if (searchPanelActive && found >= 0 && ARow == Grid->Row() && DataCol == found) {
        AColor = BlendColors(selColor, GetSelectionInactiveColor(), TwoThirds);
        SetFontColor(AFont, selFontColor);
    }
    return true;
}

bool TDBGridEhStyle::HighlightNonDataCellColor(TCustomDBGridEh* Grid, int, int, int, int, TCellAreaTypeEh CellType,
                                               TGridDrawState, bool CellMultiSelected, TColor& AColor, TFont* AFont)
{
    // Only multi-selected cells change; any other cell keeps AColor and returns false.
    if (!CellMultiSelected)
        return false;
    // Marked cells are the indicator column except the row above the footer, the title and
    // subtitle cells of data columns, and footer cells whose colour equals the fixed colour.
    const bool marked =
        (CellType.HorzType == hctIndicatorEh && CellType.VertType != vctAboveFooterEh) ||
        (CellType.HorzType == hctDataEh && (CellType.VertType == vctTitleEh || CellType.VertType == vctSubTitleEh)) ||
        (CellType.HorzType == hctDataEh && CellType.VertType == vctFooterEh &&
         Grid->FooterColor() == Grid->FixedColor());
    if (marked) {
        // Marked cells get a dark grey mixed with the highlight colour at weight 63, and white
        // text.
        AColor = BlendColors(TColor(RGB(64, 64, 64)), clHighlight, 63);
        SetFontColor(AFont, clWhite);
    } else if (Grid->GetSelectionActive()) {
        if (FLuminateSelection && RichScreen()) {
            AColor = LightenColor(AColor, clHighlight, true);
        } else {
            AColor = clHighlight;
            SetFontColor(AFont, clHighlightText);
        }
    } else {
        AColor = RichScreen() ? LightenColor(AColor, clBtnShadow, false) : clBtnFace;
    }
    return true;
}

bool TDBGridEhStyle::DefaultIsDrawFocusRect()
{
    TGridDrawStyleEh* drawStyle = GetDefaultGridDrawStyle();
    // With no grid draw style, focus rectangles are drawn.
    return drawStyle ? drawStyle->DrawFocusFrame() : true;
}

void TDBGridEhStyle::WndProc(TMessage& Message)
{
    // Only WM_SYSCOLORCHANGE is handled, running SysColorChanged through GuardedCall; every other
    // message gets Result 0.
    if (Message.Msg == WM_SYSCOLORCHANGE)
        GuardedCall([this] { SysColorChanged(); });
    else
        Message.Result = 0;
}

void TDBGridEhStyle::SysColorChanged()
{
    // The screen DC is deleted by the Finally guard even if a later call throws.
    HDC dc = CreateDCForDevice(nullptr, TDeviceCaps());
    const auto release = Finally([dc] { DeleteDC(dc); });
    int colors = GetDeviceCaps(dc, NUMCOLORS);
    // A colour count above 1 on a screen deeper than 8 bits per pixel is folded to -1, so
    // RichScreen holds there. A count of 0 or 1 is stored as it is and counts as a poor screen.
    if (colors > 1 && GetDeviceCaps(dc, BITSPIXEL) > 8)
        colors = -1;
    gScreenNumColors = colors;
    // Cached button bitmaps were drawn in the old system colours, so they are dropped.
    ResetButtonsBitmapCache();
}

TColor TDBGridEhStyle::LightenColor(TColor AColor, TColor GlassColor, bool Ungray)
{
    // Every lightening in the highlight methods goes through this virtual hook, so one override
    // changes all tints.
    return BlendColorsLight(AColor, GlassColor, Ungray);
}

TColor TDBGridEhStyle::GetColumnFontColor(TColumnEh* Column, TGridDrawState) { return Column->Font()->GetColor(); }

TColor TDBGridEhStyle::GetColumnColor(TColumnEh* Column) { return Column->Color(); }

TColor TDBGridEhStyle::GetSubtitleRowColor(TCustomDBGridEh* Grid)
{
    TColor color = DefaultGetSubtitleRowColor(Grid);
    // The handler receives the default colour by reference and may replace it.
    if (OnGetSubtitleRowColor)
        OnGetSubtitleRowColor(Grid, color);
    return color;
}

TColor TDBGridEhStyle::DefaultGetSubtitleRowColor(TCustomDBGridEh* Grid)
{
    // The grid colour blended with the fixed colour at weight 8.
    return BlendColors(Grid->Color(), Grid->FixedColor(), 8);
}

TColor TDBGridEhStyle::GetGroupPanelColor(TCustomDBGridEh* Grid)
{
    return BlendColors(Grid->FixedColor(), Grid->GridLineParams()->BrightColor(), 128);
}

TColor TDBGridEhStyle::GetSelectionColor() { return FSelectionColor == clDefault ? clHighlight : FSelectionColor; }

TColor TDBGridEhStyle::GetSelectionFontColor()
{
    return FSelectionFontColor == clDefault ? clHighlightText : FSelectionFontColor;
}

TColor TDBGridEhStyle::GetSelectionInactiveColor()
{
    // The inactive default is the grey of the effective selection colour, so a custom
    // SelectionColor also changes the inactive colour when it is left at clDefault.
    return FSelectionInactiveColor == clDefault ? GrayColor(GetSelectionColor()) : FSelectionInactiveColor;
}

TSortMarkerStyleEh TDBGridEhStyle::ActualSortMarkerStyle(TSortMarkerStyleEh SMStyle) const
{
    // The default is resolved before the theme check. For example, with DefaultSortMarkerStyle set
    // to smstThemeDefinedEh, a call with smstDefaultEh ends as smstFrameEh.
    if (SMStyle == smstDefaultEh)
        SMStyle = FDefaultSortMarkerStyle;
    // The platform's themes have no header sort arrow: the frame marker stands in for it.
    if (SMStyle == smstThemeDefinedEh)
        SMStyle = smstFrameEh;
    return SMStyle;
}

TSize TDBGridEhStyle::GetSortMarkerSize(TCanvas*, TSortMarkerStyleEh SMStyle)
{
    // Sizes follow the resolved style; smst3DFrameEh and any other style give 8 by 7.
    switch (ActualSortMarkerStyle(SMStyle)) {
    case smstFrameEh: return TSize(7, 8);
    case smstSolidEh: return TSize(9, 5);
    default: return TSize(8, 7);
    }
}

int TDBGridEhStyle::GetDataCellHorzOffset(TCustomDBGridEh*, TColumnEh*)
{
    return FDataCellHorzOffset >= 0 ? FDataCellHorzOffset : 3;
}

TTreeViewGlyphStyleEh TDBGridEhStyle::GetActualTreeGlyphStyle()
{
    return ThemesEnabledEh() ? tvgsThemedEh : tvgsClassicEh;
}

// The base version ignores the fill style and fills ARect with plain AColor.
void TDBGridEhStyle::DrawCustomStyleCellBackground(TCustomDBGridEh*, TCanvas* Canvas, const TRect& ARect,
                                                   TGridCellFillStyleEh, TColor AColor, TGridDrawState, int, int,
                                                   bool, const TRect&)
{
    Canvas->Brush()->SetColor(AColor);
    Canvas->FillRect(ARect);
}

void TDBGridEhStyle::DrawTitleCellBackground(TCustomDBGridEh* Grid, TColumnEh*, TCanvas* Canvas, const TRect& ARect,
                                             bool FillInside, TRect& InsideRect, TGridDrawState AState,
                                             const TDBGirdDrawTitleStateEh& ATitleState, const TRect& ClipRect)
{
    // Converts the title state and the grid's title parameters into a fixed-cell state. The
    // gradient start comes from SecondColor only when it is stored, and the end is left to
    // clDefault.
    TDBGridTitleParamsEh* title = Grid->TitleParams();
    TDBGirdDrawFixedStateEh st;
    st.Pressed = ATitleState.Down;
    st.Selected = ATitleState.CellMultiSelected;
    st.HotTrack = AState.Contains(gdHotTrack);
    st.The3DRect = ATitleState.The3DRect;
    st.FillStyle = title->GetActualFillStyle();
    st.FillColor = ATitleState.BackColor;
    st.StartGradientColor = title->SecondColorStored() ? title->SecondColor() : clDefault;
    st.EndGradientColor = clDefault;
    st.DrawByThemesOverLines = ATitleState.DrawByThemesOverLines;
    st.FontColor = ATitleState.FontColor;
    st.VertBorderInFillStyle = ATitleState.VertBorderInFillStyle;
    st.HorzBorderInFillStyle = ATitleState.HorzBorderInFillStyle;
    st.HorzLineColor = title->GetHorzLineColor();
    st.VertLineColor = title->GetVertLineColor();
    st.ClipRect = ClipRect;
    DrawFixedCellBackground(Grid, Canvas, ARect, FillInside, InsideRect, AState, st);
}

void TDBGridEhStyle::DrawFixedCellBackground(TCustomDBGridEh* Grid, TCanvas* Canvas, const TRect& ARect,
                                             bool FillInside, TRect& InsideRect, TGridDrawState,
                                             TDBGirdDrawFixedStateEh& AFixedState)
{
    const TDBGirdDrawFixedStateEh& st = AFixedState;
    // InsideRect starts as ARect and shrinks as each border is drawn, leaving the caller the area
    // for text.
    InsideRect = ARect;
    TRect& r = InsideRect;
    // An empty ClipRect means no clipping; otherwise the saved clip region is restored by Finally
    // on every return path.
    const bool clipped = !IsRectEmpty(st.ClipRect);
    HRGN savedClip = clipped ? SelectClipRectEh(Canvas, st.ClipRect) : nullptr;
    const auto restoreClip = Finally([&] {
        if (clipped)
            RestoreClipRegionEh(Canvas, savedClip);
    });
    const auto line = [&](TColor Color, int X1, int Y1, int X2, int Y2) {
        Canvas->Pen()->SetColor(Color);
        Grid->PolylineRTL({TPoint(X1, Y1), TPoint(X2, Y2)});
    };
    // Bevels are drawn raised only on grids that are not flat and whose fill is not a gradient.
    const bool bevelled = !Grid->Flat() && st.FillStyle != cfstGradientEh;
    const bool eitherBorder = st.VertBorderInFillStyle || st.HorzBorderInFillStyle;

    // The theme paints the whole cell. If the borders are not both part of the fill and themes do
    // not draw over lines, the fill rectangle is widened past the missing borders and clipped to
    // ARect. The inside then shrinks: for example, 0,0,80,20 becomes 2,1,78,19, and the bottom is
    // 18 with a horizontal border.
    if (st.FillStyle == cfstThemedEh) {
        TRect fill = ARect;
        TRect clip;
        if (!(st.VertBorderInFillStyle && st.HorzBorderInFillStyle) && !st.DrawByThemesOverLines) {
            clip = ARect;
            GetThemeTitleFillRect(fill, !st.VertBorderInFillStyle, !st.HorzBorderInFillStyle);
        }
        Grid->FillCell(cfstThemedEh, fill, st.StartGradientColor, false, st.The3DRect, clip, st.Selected, st.Pressed);
        InflateRect(r, -2, -1);
        if (st.HorzBorderInFillStyle)
            --r.Bottom;
        return;
    }

    // The horizontal border takes the bottom pixel row; with clNone it is neither drawn nor taken
    // from the rectangle.
    if (st.HorzBorderInFillStyle && st.HorzLineColor != clNone) {
        line(st.HorzLineColor, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1);
        --r.Bottom;
    }
    // With a border, the edge covers only the top and bottom. Otherwise it frames the whole cell;
    // a non-bevelled solid fill then paints its right column in the fill colour.
    if (st.The3DRect) {
        Canvas->Brush()->SetColor(st.FillColor);
        if (eitherBorder) {
            Grid->DrawCellEdge(Canvas, r, !bevelled, false, false, st.Pressed, st.Pressed);
            ++r.Top;
            --r.Bottom;
        } else {
            Grid->DrawCellEdge(Canvas, r, !bevelled, bevelled, true, st.Pressed, st.Pressed);
            ++r.Top;
            --r.Bottom;
            ++r.Left;
            if (bevelled) {
                --r.Right;
            } else if (st.FillStyle == cfstSolidEh) {
                line(st.FillColor, r.Right - 1, r.Top, r.Right - 1, r.Bottom);
                --r.Right;
            }
        }
    }
    const bool highlightEdge = st.The3DRect && !Grid->Flat() && st.FillStyle != cfstGradientEh;
    // After filling, the vertical border takes the right column and a highlight strip is drawn on
    // the left. A text margin follows: for example, a flat cell with no 3D rectangle and no
    // borders, from 0 to 80, ends from 2 to 78.
    if (FillInside) {
        Canvas->Brush()->SetColor(st.FillColor);
        Grid->FillCell(st.FillStyle, r, st.StartGradientColor, false, false, TRect(), st.Selected, st.Pressed);
        if (st.VertBorderInFillStyle) {
            line(st.VertLineColor, r.Right - 1, r.Top + 2, r.Right - 1, r.Bottom - 2);
            --r.Right;
        }
        if (eitherBorder && highlightEdge)
            line(clBtnHighlight, r.Left, r.Top + 2, r.Left, r.Bottom - 2);
        ++r.Left;
        --r.Right;
        if (!bevelled) {
            --r.Right;
            if (!st.The3DRect)
                ++r.Left;
        }
        return;
    }
    // The caller fills the inside: only the border columns are drawn here.
    if (st.VertBorderInFillStyle) {
        const int x = r.Right - 1;
        line(st.FillColor, x, r.Top, x, r.Top + 2);
        line(st.FillColor, x, r.Bottom - 2, x, r.Bottom);
        line(st.VertLineColor, x, r.Top + 2, x, r.Bottom - 2);
        --r.Right;
    }
    // The left column gets a highlight strip inset by 2 pixels when bevelled and in 3D, and plain
    // fill colour over its whole height otherwise.
    if (eitherBorder) {
        const int x = r.Left;
        if (highlightEdge) {
            line(st.FillColor, x, r.Top, x, r.Top + 2);
            line(st.FillColor, x, r.Bottom - 2, x, r.Bottom);
            line(clBtnHighlight, x, r.Top + 2, x, r.Bottom - 2);
        } else {
            line(st.FillColor, x, r.Top, x, r.Bottom);
        }
        ++r.Left;
    }
}

void TDBGridEhStyle::GetSortMarkerColors(TSortMarkerStyleEh SMStyle, TColumnEh* Column, TSortMarkerEh, bool Selected,
                                         TColor& FrameBrightColor, TColor& FrameDarkColor, TColor& FillColor)
{
    // Each style sets only the colours its shape uses; the rest, and all three colours for any
    // other style, stay clDefault.
    FrameBrightColor = clDefault;
    FrameDarkColor = clDefault;
    FillColor = clDefault;
    TDBGridLineParamsEh* lines = ColumnLineParams(Column);
    switch (SMStyle) {
    case smstFrameEh:
        // A selected frame marker takes the selection font colour; otherwise the line dark colour
        // is blended with the 3D dark shadow at weight 50.
        FrameDarkColor = Selected ? GetSelectionFontColor() : BlendColors(LineDarkColor(lines), cl3DDkShadow, 50);
        break;
    case smst3DFrameEh:
        FrameBrightColor = clWindow;
        FrameDarkColor = BlendColors(LineDarkColor(lines), cl3DDkShadow, 85);
        break;
    case smstSolidEh: {
        if (Selected) {
            FillColor = GetSelectionFontColor();
            break;
        }
        auto* grid = Column ? dynamic_cast<TCustomDBGridEh*>(Column->Grid()) : nullptr;
        const bool themedTitles = grid && grid->TitleParams()->GetActualFillStyle() == cfstThemedEh;
        // lines is read only when a grid was found, because themedTitles is false without one;
        // with themed titles and no own dark colour, the plain line dark colour is used.
        if (themedTitles && lines->OwnDarkColor() == clDefault)
            FillColor = LineDarkColor(lines);
        else
            FillColor = BlendColors(LineDarkColor(lines), LineBrightColor(lines), 128);
        break;
    }
    default:
        break;
    }
}

void TDBGridEhStyle::DrawSortMarkerNew(TCanvas* Canvas, TSortMarkerStyleEh SMStyle, TSortMarkerEh Direction,
                                       bool Selected, const TRect& ARect, TColor FrameBrightColor,
                                       TColor FrameDarkColor, TColor FillColor)
{
    // A column that is not sorted draws nothing.
    if (Direction == smNoneEh)
        return;
    SMStyle = ActualSortMarkerStyle(SMStyle);
    // Colours left to the style are those of a marker without a grid.
    TColor bright = clDefault, dark = clDefault, fill = clDefault;
    // Any colour the caller passes as clDefault falls back to the colours of a marker without a
    // column, which come from the fixed gray and silver.
    GetSortMarkerColors(SMStyle, nullptr, Direction, Selected, bright, dark, fill);
    DrawMarkerShape(Canvas, SMStyle, Direction, ARect, FrameBrightColor == clDefault ? bright : FrameBrightColor,
                    FrameDarkColor == clDefault ? dark : FrameDarkColor, FillColor == clDefault ? fill : FillColor);
}

void TDBGridEhStyle::GetDefaultFixedGradientColor(TColor& AStartColor, TColor& AEndColor, bool, bool)
{
    // The base style supplies no gradient; clNone leaves the choice to the caller.
    AStartColor = clNone;
    AEndColor = clNone;
}

void TDBGridEhStyle::GetCustomStyleFixedColors(TColor& AFillColor, TColor& ATextColor, TColor& AStartColor,
                                               TColor& AEndColor, TGridCellFillStyleEh, bool, bool)
{
    // The base style defines no custom-style colours; each output is clNone.
    AFillColor = clNone;
    ATextColor = clNone;
    AStartColor = clNone;
    AEndColor = clNone;
}

// ---- static operations ----

bool TDBGridEhStyle::IsCustomStyleActive() { return CustomStyleActive(); }

TThemeTitleFillDetailsEh TDBGridEhStyle::GetThemeTitleFillElement(bool AIsDown, bool AIsSelected)
{
    TThemeTitleFillDetailsEh details;
    details.Element = FThemeTitleFillElement;
    // A pressed or selected title draws as pressed; a split button element at rest draws in its
    // hot state, and any other element draws as normal.
    if (AIsDown || AIsSelected)
        details.State = tpsPressed;
    else
        details.State = FThemeTitleFillElement == gtfeSplitButtonEh ? tpsHot : tpsNormal;
    return details;
}

void TDBGridEhStyle::GetThemeTitleFillRect(TRect& AFillRect, bool IncVerBoundary, bool IncHorzBoundary)
{
    // A split button grows 1 pixel on every side. Otherwise each requested boundary grows by 2:
    // for example, 0,0,80,20 with both requested becomes 0,0,82,22.
    if (FThemeTitleFillElement == gtfeSplitButtonEh) {
        InflateRect(AFillRect, 1, 1);
        return;
    }
    if (IncHorzBoundary)
        AFillRect.Bottom += 2;
    if (IncVerBoundary)
        AFillRect.Right += 2;
}

void TDBGridEhStyle::DrawSortMarker(TCanvas* Canvas, TSortMarkerStyleEh SMStyle, TColumnEh* Column,
                                    TSortMarkerEh Direction, bool Selected, const TRect& ARect)
{
    if (Direction == smNoneEh)
        return;
    SMStyle = ActualSortMarkerStyle(SMStyle);
    TColor bright = clDefault, dark = clDefault, fill = clDefault;
    // Unlike DrawSortMarkerNew, every colour comes from the column's grid lines.
    GetSortMarkerColors(SMStyle, Column, Direction, Selected, bright, dark, fill);
    DrawMarkerShape(Canvas, SMStyle, Direction, ARect, bright, dark, fill);
}

void TDBGridEhStyle::DrawMarkerShape(TCanvas* Canvas, TSortMarkerStyleEh SMStyle, TSortMarkerEh Direction,
                                     const TRect& ARect, TColor FrameBrightColor, TColor FrameDarkColor,
                                     TColor FillColor)
{
    TPen* pen = Canvas->Pen();
    const TColor oldPen = pen->GetColor();
    // The pen colour is put back on every path, so callers keep their own pen.
    const auto restorePen = Finally([&] { pen->SetColor(oldPen); });
    const int left = ARect.Left, top = ARect.Top, right = ARect.Right, bottom = ARect.Bottom;
    const int mid = (left + right) / 2;
    const bool up = Direction == smUpEh;
    switch (SMStyle) {
    // A closed triangle outline, pointing up to the middle of the top edge or down to the middle
    // of the bottom edge.
    case smstFrameEh:
        pen->SetColor(FrameDarkColor);
        if (up)
            Canvas->Polyline({TPoint(mid, top), TPoint(right, bottom), TPoint(left, bottom), TPoint(mid, top)});
        else
            Canvas->Polyline({TPoint(mid, bottom), TPoint(left, top), TPoint(right, top), TPoint(mid, bottom)});
        break;
    // Two strokes in the bright and dark colours give the triangle a raised look.
    case smst3DFrameEh:
        if (up) {
            pen->SetColor(FrameBrightColor);
            Canvas->Polyline({TPoint(left + 1, bottom), TPoint(right, bottom), TPoint(mid + 1, top - 1)});
            pen->SetColor(FrameDarkColor);
            Canvas->Polyline({TPoint(left, bottom), TPoint(mid, top - 1)});
        } else {
            pen->SetColor(FrameDarkColor);
            Canvas->Polyline({TPoint(mid, bottom), TPoint(left, top), TPoint(right, top)});
            pen->SetColor(FrameBrightColor);
            Canvas->Polyline({TPoint(mid + 1, bottom), TPoint(right + 1, top - 1)});
        }
        break;
    case smstSolidEh: {
        // Five rows narrowing toward the point of the arrow.
        std::vector<TPoint> rows;
        // Row i spans x from i to 9 minus i, so rows narrow from 10 points to 2. When up, the
        // narrowest row is at y 0: for example, i equal to 4 gives x 4 to 5 at the top.
        for (int i = 0; i < 5; ++i) {
            const int y = up ? 4 - i : i;
            rows.push_back(TPoint(i, y));
            rows.push_back(TPoint(9 - i, y));
        }
        FillGradientByPoints(Canvas, TPoint(left, top), rows, FillColor, FillColor, int(rows.size()) - 1);
        break;
    }
    default:
        // Other styles draw an image from the sort marker image list, index 4 for up and 3 for
        // down, and nothing if there is no list.
        if (TCustomImageList* images = DBGridEhSortMarkerImages())
            images->Draw(Canvas, left, top, up ? 4 : 3, true);
        break;
    }
}

// ============================================================================================
// The process-wide default style and the screen's colours
// ============================================================================================

TDBGridEhStyle* DBGridEhDefaultStyle()
{
    // The style is made on the first call only; once gDefaultStyleMade is true, a null
    // gDefaultStyle is returned as it is.
    if (!gDefaultStyleMade) {
        gDefaultStyleMade = true;
        gDefaultStyle = Create<TDBGridEhStyle>(nullptr);
    }
    return gDefaultStyle;
}

void SetDBGridEhDefaultStyle(TDBGridEhStyle* Value)
{
    // Marking the default as made stops DBGridEhDefaultStyle from replacing a null Value with a
    // new style.
    gDefaultStyleMade = true;
    gDefaultStyle = Value;
}

void FreeDBGridEhDefaultStyle()
{
    // Both flags are set before the delete, so the destructor's reset keeps gDefaultStyleMade true
    // and no default is made afterwards.
    gDefaultStyleEnded = true;
    gDefaultStyleMade = true;
    delete gDefaultStyle;
    gDefaultStyle = nullptr;
}

int ScreenNumColors() { return gScreenNumColors; }

// The value holds until the next WM_SYSCOLORCHANGE; -1 makes RichScreen true.
void SetScreenNumColors(int Value) { gScreenNumColors = Value; }
