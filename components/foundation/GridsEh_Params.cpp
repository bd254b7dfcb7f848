// The grid's parameter objects: line colours, margins, hot-track spot, background picture,
// the application-wide draw style and the per-grid selection drawing settings.
#include "GridsEh.h"

#include "platform/vcl/Themes.h"

#include <algorithm>
#include <cmath>

// Fallback line colours: the bright colour becomes GrayLine instead of SilverLine when the grid's
// own colour is silver, so lines keep their contrast, and GetDarkColor hands GrayLine to Or
// together with FDarkColor.
static constexpr TColor GrayLine = TColor(RGB(128, 128, 128));
static constexpr TColor SilverLine = TColor(RGB(192, 192, 192));

// ---------------------------------------------------------------- TGridLineColorsEh

TColor TGridLineColorsEh::GetAreaLineColor(int ACol, int ARow)
{
    // Sorts a line crossing into one of four areas. Frozen columns and rows count as data here:
    // with 3 fixed columns of which 1 is frozen, dataCol is 2, so column 2 gets the bright colour
    // like the scrolling ones. The checks run in order, so a spot past both ColCount and RowCount
    // fails the second test, which needs ARow < rc, and takes the vertical contra colour.
    const int cc = FGrid->ColCount(), rc = FGrid->RowCount();
    const int dataCol = FGrid->FixedColCount() - FGrid->FrozenColCount();
    const int dataRow = FGrid->FixedRowCount() - FGrid->FrozenRowCount();
    if (ACol >= dataCol && ARow >= dataRow && ACol < cc && ARow < rc)
        return GetBrightColor();
    if (ACol >= cc && ARow >= dataRow && ARow < rc)
        return GetHorzAreaContraHorzColor();
    if (ARow >= rc)
        return GetVertAreaContraVertColor();
    // Whatever is left, the fixed headers that are not frozen, uses the dark colour.
    return GetDarkColor();
}

TColor TGridLineColorsEh::GetVertLineColor(int ACol)
{
    // Only the line at index ColCount, after the last column, is the border to the contra area;
    // every other index is bright.
    return ACol == FGrid->ColCount() ? GetVertAreaContraBorderColor() : GetBrightColor();
}

TColor TGridLineColorsEh::GetHorzLineColor(int ARow)
{
    return ARow == FGrid->RowCount() ? GetHorzAreaContraBorderColor() : GetBrightColor();
}

TColor TGridLineColorsEh::GetFrozenVertLineColor(int ACol)
{
    // Only with frozen columns, and only at index FixedColCount - 1, the last fixed column, which
    // is the last frozen one: with 3 fixed and 1 frozen, column 2 gets the frozen border colour.
    if (FGrid->FrozenColCount() > 0 && ACol == FGrid->FixedColCount() - 1)
        return GetVertAreaFrozenBorderColor();
    return GetBrightColor();
}

TColor TGridLineColorsEh::GetFrozenHorzLineColor(int ARow)
{
    // The same test for rows, but the frozen row border takes the dark colour rather than a field
    // of its own.
    if (FGrid->FrozenRowCount() > 0 && ARow == FGrid->FixedRowCount() - 1)
        return GetDarkColor();
    return GetBrightColor();
}

TColor TGridLineColorsEh::GetDarkColor()
{
    return Or(FDarkColor, GrayLine);
}

TColor TGridLineColorsEh::GetBrightColor()
{
    // clDefault means no colour was set, so a fallback is picked. ColorToRGB resolves a system
    // colour first, so one that comes out silver counts too. Without a grid, SilverLine is used.
    if (FBrightColor != clDefault)
        return FBrightColor;
    // Lines stay visible on a silver grid.
    if (FGrid && TColor(ColorToRGB(FGrid->Color())) == SilverLine)
        return GrayLine;
    return SilverLine;
}

void TGridLineColorsEh::SetColorField(TColor& Field, TColor Value)
{
    // Equal values end here without a repaint; colours change no sizes, so Invalidate is enough
    // and no layout runs.
    if (Field == Value)
        return;
    Field = Value;
    if (FGrid)
        FGrid->Invalidate();
}

void TGridLineColorsEh::SetBrightColor(TColor Value) { SetColorField(FBrightColor, Value); }
void TGridLineColorsEh::SetDarkColor(TColor Value) { SetColorField(FDarkColor, Value); }
void TGridLineColorsEh::SetDataHorzColor(TColor Value) { SetColorField(FDataHorzColor, Value); }
void TGridLineColorsEh::SetDataVertColor(TColor Value) { SetColorField(FDataVertColor, Value); }

void TGridLineColorsEh::Assign(TPersistent* Source)
{
    auto* s = dynamic_cast<TGridLineColorsEh*>(Source);
    if (!s) {
        TPersistent::Assign(Source);
        return;
    }
    // Fields are written directly rather than through the setters, so the grid repaints once at
    // the end instead of once per colour. FGrid is not copied, so the target stays bound to its
    // own grid.
    TCustomGridEh* grid = FGrid;
    FBrightColor = s->FBrightColor; FDarkColor = s->FDarkColor;
    FDataHorzColor = s->FDataHorzColor; FDataVertColor = s->FDataVertColor;
    FFixedHorzColor = s->FFixedHorzColor; FFixedVertColor = s->FFixedVertColor;
    FHorzAreaContraBorderColor = s->FHorzAreaContraBorderColor;
    FHorzAreaContraHorzColor = s->FHorzAreaContraHorzColor;
    FHorzAreaContraVertColor = s->FHorzAreaContraVertColor;
    FHorzAreaFrozenBorderColor = s->FHorzAreaFrozenBorderColor;
    FHorzAreaFrozenHorzColor = s->FHorzAreaFrozenHorzColor;
    FHorzAreaFrozenVertColor = s->FHorzAreaFrozenVertColor;
    FVertAreaContraBorderColor = s->FVertAreaContraBorderColor;
    FVertAreaContraHorzColor = s->FVertAreaContraHorzColor;
    FVertAreaContraVertColor = s->FVertAreaContraVertColor;
    FVertAreaFrozenBorderColor = s->FVertAreaFrozenBorderColor;
    FVertAreaFrozenHorzColor = s->FVertAreaFrozenHorzColor;
    FVertAreaFrozenVertColor = s->FVertAreaFrozenVertColor;
    if (grid)
        grid->Invalidate();
}

// ---------------------------------------------------------------- TGridOutBoundaryDataEh

void TGridOutBoundaryDataEh::SetLayoutValue(int& Field, int Value)
{
    // Indents feed the grid client bounds that UpdateBoundaries computes, so a change needs a
    // layout pass, not only a repaint.
    if (Field == Value)
        return;
    Field = Value;
    if (FGrid)
        FGrid->LayoutChanged();
}

// Corner priorities decide which strip owns each corner square in GetOutBoundaryRect, so they too
// call for a new layout.
static void SetPriority(TCornerDrawPriorityEh& Field, TCornerDrawPriorityEh Value, TCustomGridEh* Grid)
{
    if (Field == Value)
        return;
    Field = Value;
    if (Grid)
        Grid->LayoutChanged();
}

void TGridOutBoundaryDataEh::SetLeftTopDrawPriority(TCornerDrawPriorityEh Value) { SetPriority(FLeftTopDrawPriority, Value, FGrid); }
void TGridOutBoundaryDataEh::SetRightTopDrawPriority(TCornerDrawPriorityEh Value) { SetPriority(FRightTopDrawPriority, Value, FGrid); }
void TGridOutBoundaryDataEh::SetLeftBottomDrawPriority(TCornerDrawPriorityEh Value) { SetPriority(FLeftBottomDrawPriority, Value, FGrid); }
void TGridOutBoundaryDataEh::SetRightBottomDrawPriority(TCornerDrawPriorityEh Value) { SetPriority(FRightBottomDrawPriority, Value, FGrid); }

bool TGridOutBoundaryDataEh::GetOutBoundaryRect(TRect& ARect, TGridCellBorderTypeEh OutBoundaryType)
{
    const int w = FGrid->ClientWidth(), h = FGrid->ClientHeight();
    // Vertical priority at a corner gives that corner to the left or right strip, which then runs
    // to the window edge, while the top or bottom strip stops at the indent. Take a 200 x 100
    // client, all indents 10, and only the left-top corner vertical: the top strip is
    // (10,0,200,10), the left strip is (0,0,10,90), and the bottom-left square goes to the bottom
    // strip.
    const bool ltV = FLeftTopDrawPriority == crpVerticalDataPriorityEh;
    const bool rtV = FRightTopDrawPriority == crpVerticalDataPriorityEh;
    const bool lbV = FLeftBottomDrawPriority == crpVerticalDataPriorityEh;
    const bool rbV = FRightBottomDrawPriority == crpVerticalDataPriorityEh;
    switch (OutBoundaryType) {
    case cbtTopEh:
        // A zero or negative indent has no strip and returns false with ARect untouched; any other
        // border type falls through to false too.
        if (FTopIndent < 1)
            return false;
        ARect = TRect(ltV ? FLeftIndent : 0, 0, rtV ? w - FRightIndent : w, FTopIndent);
        return true;
    case cbtBottomEh:
        if (FBottomIndent <= 0)
            return false;
        ARect = TRect(lbV ? FLeftIndent : 0, h - FBottomIndent, rbV ? w - FRightIndent : w, h);
        return true;
    case cbtLeftEh:
        if (FLeftIndent <= 0)
            return false;
        ARect = TRect(0, ltV ? 0 : FTopIndent, FLeftIndent, lbV ? h : h - FBottomIndent);
        return true;
    case cbtRightEh:
        if (FRightIndent < 1)
            return false;
        ARect = TRect(w - FRightIndent, rtV ? 0 : FTopIndent, w, rbV ? h : h - FBottomIndent);
        return true;
    }
    return false;
}

void TGridOutBoundaryDataEh::InvalidateOutBoundary(TGridCellBorderTypeEh OutBoundaryType)
{
    TRect r;
    // Nothing is invalidated when the strip is empty or the window has no handle yet; false leaves
    // the background unerased.
    if (GetOutBoundaryRect(r, OutBoundaryType) && FGrid->HandleAllocated())
        InvalidateRect(FGrid->Handle(), &r, false);
}

// ---------------------------------------------------------------- TGridHotTrackSpotEh

void TGridHotTrackSpotEh::Assign(TPersistent* Source)
{
    auto* s = dynamic_cast<TGridHotTrackSpotEh*>(Source);
    if (!s) {
        TPersistent::Assign(Source);
        return;
    }
    // Copies only the spot's cell and in-cell coordinates; a source of another type goes to the
    // base Assign.
    Col = s->Col;
    Row = s->Row;
    InCellX = s->InCellX;
    InCellY = s->InCellY;
}

// ---------------------------------------------------------------- TGridBackgroundDataEh

DOV_PUBLISHED(TGridBackgroundDataEh)
{
    using B = TGridBackgroundDataEh;
    P.Prop("Picture", &B::Picture, &B::SetPicture);
    P.Prop("Placement", &B::Placement, &B::SetPlacement).Default(ipCenterCenterEh);
    P.Prop("HorzMargin", &B::HorzMargin, &B::SetHorzMargin).Default(0);
    P.Prop("VertMargin", &B::VertMargin, &B::SetVertMargin).Default(0);
    P.Prop("Visible", &B::Visible, &B::SetVisible).Default(false);
}

// The picture belongs to this object, and its OnChange points back here, so loading or editing the
// picture repaints the grid through PictureChanged.
TGridBackgroundDataEh::TGridBackgroundDataEh(TCustomGridEh* AGrid) : FPicture(std::make_unique<TPicture>()), FGrid(AGrid)
{
    FPicture->OnChange = TNotifyEvent(this, &TGridBackgroundDataEh::PictureChanged);
}

TGridBackgroundDataEh::~TGridBackgroundDataEh() = default;

// Shared repaint path for the picture and every setter; the setters pass nullptr as sender, and
// the sender is not used.
void TGridBackgroundDataEh::PictureChanged(TObject*)
{
    if (FGrid)
        FGrid->Invalidate();
}

// Like the other setters below, an unchanged value skips the repaint.
void TGridBackgroundDataEh::SetHorzMargin(int Value)
{
    if (FImageHorzMargin != Value) {
        FImageHorzMargin = Value;
        PictureChanged(nullptr);
    }
}

void TGridBackgroundDataEh::SetVertMargin(int Value)
{
    if (FImageVertMargin != Value) {
        FImageVertMargin = Value;
        PictureChanged(nullptr);
    }
}

void TGridBackgroundDataEh::SetPlacement(TImagePlacementEh Value)
{
    if (FImagePlacement != Value) {
        FImagePlacement = Value;
        PictureChanged(nullptr);
    }
}

void TGridBackgroundDataEh::SetVisible(bool Value)
{
    if (FVisible != Value) {
        FVisible = Value;
        PictureChanged(nullptr);
    }
}

TRect TGridBackgroundDataEh::BoundRect()
{
    // The area inside the out-boundary indents and, once UpdateBoundaries has run, inside the
    // scroll bars, which shrink each axis's GridClientStop.
    return TRect(FGrid->HorzAxis()->GridClientStart(), FGrid->VertAxis()->GridClientStart(),
                 FGrid->HorzAxis()->GridClientStop(), FGrid->VertAxis()->GridClientStop());
}

TRect TGridBackgroundDataEh::CalcImageRectFor(const TRect& Bound, int w, int h, TImagePlacementEh Placement,
                                              int HorzMargin, int VertMargin)
{
    // Places a w x h picture in Bound by the placement rule, then shifts it by the margins:
    // positive margins move it right and down, negative ones left and up.
    TRect r = ImagePlacementRect(Bound, w, h, Placement);
    OffsetRect(r, HorzMargin, VertMargin);
    return r;
}

TRect TGridBackgroundDataEh::CalcImageRect()
{
    return CalcImageRectFor(BoundRect(), FPicture->Width(), FPicture->Height(), FImagePlacement, FImageHorzMargin,
                            FImageVertMargin);
}

void TGridBackgroundDataEh::PaintBackgroundData()
{
    // The whole client area is filled with the grid colour first, so a missing graphic leaves a
    // plain background and tiles or a small picture sit on that colour.
    TCanvas* c = FGrid->Canvas();
    c->Pen()->SetStyle(psSolid);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(FGrid->Color());
    c->FillRect(FGrid->ClientRect());
    if (!FPicture->Graphic())
        return;
    const TRect r = CalcImageRect();
    // Tiles start at the placed image's top-left and step by the picture size up to the client's
    // right and bottom edges; the positive size check keeps the loops from standing still. With
    // r.Left 10, width 100 and ClientWidth 250, tiles go at x 10, 110 and 210.
    if (FImagePlacement == ipTileEh && FPicture->Width() > 0 && FPicture->Height() > 0) {
        const int cw = FGrid->ClientWidth(), ch = FGrid->ClientHeight();
        for (int y = r.Top; y < ch; y += FPicture->Height())
            for (int x = r.Left; x < cw; x += FPicture->Width())
                c->Draw(x, y, FPicture->Graphic());
    } else {
        // Every other placement draws the graphic scaled into the computed rectangle.
        c->StretchDraw(r, FPicture->Graphic());
    }
}

// ---------------------------------------------------------------- TGridDrawStyleEh

// The default in use, and the one created here: it lives until program exit even when
// replaced, since grids attached to it keep pointing at it. Never freed with the static
// objects: its destruction calls on grids, which may be gone or half gone by then.
static TGridDrawStyleEh* GDefaultDrawStyle = nullptr;
// Remembers the style made here, apart from the one in use, so the destructor can tell which
// global slots point to it.
static TGridDrawStyleEh* GCreatedDrawStyle = nullptr;
// Separates never asked from set to nullptr on purpose: after SetDefaultGridDrawStyle(nullptr) the
// getter returns nullptr and makes nothing.
static bool GDefaultDrawStyleCreated = false;

TGridDrawStyleEh* GetDefaultGridDrawStyle()
{
    // A style is made on the first call only, with no owner, and only if no default was set
    // before.
    if (!GDefaultDrawStyleCreated) {
        GDefaultDrawStyleCreated = true;
        GCreatedDrawStyle = Create<TGridDrawStyleEh>(nullptr);
        GDefaultDrawStyle = GCreatedDrawStyle;
    }
    return GDefaultDrawStyle;
}

void SetDefaultGridDrawStyle(TGridDrawStyleEh* Value)
{
    GDefaultDrawStyleCreated = true;
    GDefaultDrawStyle = Value;
}

bool ListViewThemedSelectionAvailable()
{
    return StyleServicesEnabled();
}

TGridDrawStyleEh::TGridDrawStyleEh(TComponent* AOwner) : TComponent(AOwner) {}

TGridDrawStyleEh::~TGridDrawStyleEh()
{
    // Clearing both slots keeps the getter from handing out a freed style;
    // GDefaultDrawStyleCreated stays true, so later calls return nullptr instead of making a new
    // one.
    if (GDefaultDrawStyle == this)
        GDefaultDrawStyle = nullptr;
    if (GCreatedDrawStyle == this)
        GCreatedDrawStyle = nullptr;   // freed by someone else
    // Taken from the list one at a time: a grid's new layout may free other grids of the list
    // (a column's drop-down list), which leave it as they go.
    while (!FGrids.empty()) {
        TCustomGridEh* g = FGrids.back();
        FGrids.pop_back();
        // The grid is already off the list when it is told, so a call back into
        // RemoveChangeNotification finds nothing to erase.
        g->SetDrawStyle(nullptr);
    }
}

void TGridDrawStyleEh::AddChangeNotification(TCustomGridEh* Grid)
{
    // A grid is listed at most once; repeat calls are ignored.
    if (!GridInChangeNotification(Grid))
        FGrids.push_back(Grid);
}

void TGridDrawStyleEh::RemoveChangeNotification(TCustomGridEh* Grid)
{
    // Erases every entry for the grid; for a grid that is not listed this does nothing.
    FGrids.erase(std::remove(FGrids.begin(), FGrids.end(), Grid), FGrids.end());
}

bool TGridDrawStyleEh::GridInChangeNotification(TCustomGridEh* Grid) const
{
    return std::find(FGrids.begin(), FGrids.end(), Grid) != FGrids.end();
}

void TGridDrawStyleEh::Changed()
{
    // A grid laid out anew may free or make other grids of the list: only those still in it hear.
    const std::vector<TCustomGridEh*> grids = FGrids;
    // Membership is checked again for each grid, so one removed by an earlier grid's relayout is
    // skipped, and a grid added meanwhile is not told.
    for (TCustomGridEh* g : grids)
        if (GridInChangeNotification(g))
            g->DrawStyleChanged();
}

TGridSelectionDrawStyleEh TGridDrawStyleEh::GetDefaultActualSelectionStyle()
{
    // Order of preference: grid-themed under a custom style, list-view themed when style services
    // are on, classic otherwise.
    if (StyleServicesEnabled() && CustomStyleActiveFlag())
        return gsdsGridThemedEh;
    if (ListViewThemedSelectionAvailable())
        return gsdsListViewThemedEh;
    return gsdsClassicEh;
}

TGridSelectionDrawStyleEh TGridDrawStyleEh::GetActualSelectionStyle()
{
    // An explicit list-view themed style falls back to the default when style services are off;
    // other explicit styles are returned as they are.
    if (FSelectionStyle == gsdsDefaultEh ||
        (FSelectionStyle == gsdsListViewThemedEh && !ListViewThemedSelectionAvailable()))
        return GetDefaultActualSelectionStyle();
    return FSelectionStyle;
}

void TGridDrawStyleEh::SetSelectionStyle(TGridSelectionDrawStyleEh Value)
{
    if (FSelectionStyle == Value)
        return;
    FSelectionStyle = Value;
    Changed();
}

bool TGridDrawStyleEh::DefaultDrawFocusFrame()
{
    // By default the frame is drawn only for classic selection with no custom style active.
    return GetActualSelectionStyle() == gsdsClassicEh && !IsCustomStyleActive();
}

bool TGridDrawStyleEh::DrawFocusFrame()
{
    // While not stored, the value follows the current default, so a theme change alters it; once
    // stored, it is fixed.
    return FDrawFocusFrameStored ? FDrawFocusFrame : DefaultDrawFocusFrame();
}

void TGridDrawStyleEh::SetDrawFocusFrame(bool Value)
{
    // Setting any value marks it stored, even one equal to the default, and Changed then runs;
    // only a stored equal value is ignored.
    if (FDrawFocusFrameStored && FDrawFocusFrame == Value)
        return;
    FDrawFocusFrameStored = true;
    FDrawFocusFrame = Value;
    Changed();
}

void TGridDrawStyleEh::SetDrawFocusFrameStored(bool Value)
{
    if (FDrawFocusFrameStored == Value)
        return;
    FDrawFocusFrameStored = Value;
    // The field is refreshed to the default either way: turning storing on freezes the current
    // default, turning it off shows the live default again.
    FDrawFocusFrame = DefaultDrawFocusFrame();
    Changed();
}

bool TGridDrawStyleEh::IsCustomStyleActive()
{
    return CustomStyleActiveFlag();
}

// ---------------------------------------------------------------- TGridSelectionDrawParamsEh

TGridSelectionDrawStyleEh TGridSelectionDrawParamsEh::GetActualSelectionStyle()
{
    if (FSelectionStyle == gsdsDefaultEh ||
        (FSelectionStyle == gsdsListViewThemedEh && !ListViewThemedSelectionAvailable()))
        return FGrid->GetSelectionStyle();
    return FSelectionStyle;
}

bool TGridSelectionDrawParamsEh::DefaultDrawFocusFrame()
{
    // An explicit style gives a frame only when it resolves to classic, with no custom-style check
    // here; with the default style the grid decides.
    if (FSelectionStyle != gsdsDefaultEh)
        return GetActualSelectionStyle() == gsdsClassicEh;
    return FGrid->GetDrawFocusFrame();
}

void TGridSelectionDrawParamsEh::SetSelectionStyle(TGridSelectionDrawStyleEh Value)
{
    if (FSelectionStyle == Value)
        return;
    FSelectionStyle = Value;
    // These parameters belong to one grid, so a change repaints that grid instead of notifying a
    // list.
    FGrid->Invalidate();
}

bool TGridSelectionDrawParamsEh::DrawFocusFrame()
{
    return FDrawFocusFrameStored ? FDrawFocusFrame : DefaultDrawFocusFrame();
}

void TGridSelectionDrawParamsEh::SetDrawFocusFrame(bool Value)
{
    if (FDrawFocusFrameStored && FDrawFocusFrame == Value)
        return;
    FDrawFocusFrameStored = true;
    FDrawFocusFrame = Value;
    FGrid->Invalidate();
}

void TGridSelectionDrawParamsEh::SetDrawFocusFrameStored(bool Value)
{
    if (FDrawFocusFrameStored == Value)
        return;
    FDrawFocusFrameStored = Value;
    // As in the draw style, the field takes the current default in both directions.
    FDrawFocusFrame = DefaultDrawFocusFrame();
    FGrid->Invalidate();
}

void TGridSelectionDrawParamsEh::Assign(TPersistent* Source)
{
    auto* s = dynamic_cast<TGridSelectionDrawParamsEh*>(Source);
    if (!s) {
        TPersistent::Assign(Source);
        return;
    }
    // Copies the style and both focus-frame fields, so a stored state goes across as stored; FGrid
    // stays this object's own.
    FSelectionStyle = s->FSelectionStyle;
    FDrawFocusFrame = s->FDrawFocusFrame;
    FDrawFocusFrameStored = s->FDrawFocusFrameStored;
    FGrid->Invalidate();
}
