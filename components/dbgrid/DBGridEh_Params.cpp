// The data grid's parameter objects: defaults derived from the grid, what each change makes
// the grid do, and the effective values the painting reads.
#include "DBGridEh.h"

#include "platform/db/DB.h"
#include "platform/rtl/ComponentRef.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/PopupMenus.h"

namespace {
// Writes a setting that follows a default until it is written; true when the value changed.
template <class T>
bool WriteStoredEh(T& Field, bool& Stored, const T& Value)
{
    // Returns early only when the setting is already stored and equal; a setting that still
    // follows its default is written even when the value matches, so writing the current default
    // pins it and later changes to the default no longer reach it.
    if (Stored && Value == Field)
        return false;
    // The flag is set on every write that gets past the check, so from here on the getter returns
    // the field rather than the derived default.
    Stored = true;
    Field = Value;
    return true;
}

// The grid's options and style the parameter objects follow.
bool TitlesShown(const TCustomDBGridEh* Grid) { return Grid->Options().Contains(dgTitles); }
bool ColLinesOn(const TCustomDBGridEh* Grid) { return Grid->Options().Contains(dgColLines); }
bool RowLinesOn(const TCustomDBGridEh* Grid) { return Grid->Options().Contains(dgRowLines); }
bool Fixed3DOn(const TCustomDBGridEh* Grid) { return Grid->OptionsEh().Contains(dghFixed3D); }
bool Footer3DOn(const TCustomDBGridEh* Grid) { return Grid->OptionsEh().Contains(dghFooter3D); }
// True only when the grid has a style and that style allows gradients in the classic theme; with
// no style, ResolveFillStyle turns an explicit gradient into solid fill whenever themes are off.
bool GradientInClassicTheme(const TCustomDBGridEh* Grid)
{
    return Grid->Style() && Grid->Style()->GradientEnabledInClassicTheme();
}
// With no style set, the title's default sort marker style is smstDefaultEh.
TSortMarkerStyleEh StyleSortMarkerStyle(const TCustomDBGridEh* Grid)
{
    return Grid->Style() ? Grid->Style()->SortMarkerStyle() : smstDefaultEh;
}
// With no style set, the glyph style follows whether themes are enabled: themed glyphs if they
// are, classic ones otherwise.
TTreeViewGlyphStyleEh StyleTreeGlyphStyle(const TCustomDBGridEh* Grid)
{
    if (Grid->Style())
        return Grid->Style()->GetActualTreeGlyphStyle();
    return ThemesEnabledEh() ? tvgsThemedEh : tvgsClassicEh;
}

// dghExtendVertLines on or off; the base grid's extended vertical lines follow it.
void SetExtendVertLines(TCustomDBGridEh* Grid, bool Value)
{
    // The option set is copied, changed and written back whole, because the grid takes its options
    // only as a complete set.
    TDBGridEhOptions opts = Grid->OptionsEh();
    if (Value)
        opts.Include(dghExtendVertLines);
    else
        opts.Exclude(dghExtendVertLines);
    Grid->SetOptionsEh(opts);
    // The base grid's flag is derived from the options as read back after SetOptionsEh, not from
    // Value, so both stay consistent with whatever the grid accepted.
    TGridOptionsEh gridOpts = Grid->GetGridOptions();
    if (Grid->OptionsEh().Contains(dghExtendVertLines))
        gridOpts.Include(goExtendVertLinesEh);
    else
        gridOpts.Exclude(goExtendVertLinesEh);
    Grid->SetGridOptions(gridOpts);
}

// The base grid's options are derived from the grid's again.
void ReapplyOptions(TCustomDBGridEh* Grid) { Grid->SetOptions(Grid->Options()); }

}

// ============================================================================================
// TDBGridAreaParamsEh
// ============================================================================================

DOV_PUBLISHED(TDBGridAreaParamsEh) {}

// Without a font, FFont stays null and every font method below becomes a no-op. The grid's font is
// copied before OnChange is hooked, so this first copy does not run OwnFontChanged and does not
// clear ParentFont.
TDBGridAreaParamsEh::TDBGridAreaParamsEh(TCustomDBGridEh* AGrid, bool WithFont) : FGrid(AGrid)
{
    if (!WithFont)
        return;
    FFont = new TFont;
    FFont->Assign(static_cast<TControl*>(AGrid)->Font());
    FFont->OnChange = TNotifyEvent(this, &TDBGridAreaParamsEh::OwnFontChanged);
}

// OnChange is detached before the font is freed, so no change notice from the font reaches this
// object while it is being destroyed.
TDBGridAreaParamsEh::~TDBGridAreaParamsEh()
{
    if (FFont)
        FFont->OnChange = nullptr;
    delete FFont;
}

// The grid is reported as owner, so the persistence layer treats these parameters as part of the
// grid.
TPersistent* TDBGridAreaParamsEh::GetOwner() const { return static_cast<TControl*>(FGrid); }

// Colours and fill style are copied raw, so clDefault carries over and the target then follows its
// own default. Line flags are copied only when the source has them stored; otherwise the target's
// lines stay as they were.
void TDBGridAreaParamsEh::AssignArea(const TDBGridAreaParamsEh* Source)
{
    SetVertLineColor(Source->FVertLineColor);
    SetHorzLineColor(Source->FHorzLineColor);
    if (Source->FVertLinesStored)
        SetVertLines(Source->FVertLines);
    if (Source->FHorzLinesStored)
        SetHorzLines(Source->FHorzLines);
    SetFillStyle(Source->FFillStyle);
    // SetFont runs the font's change notice, which clears ParentFont outside loading; ParentFont
    // is therefore set afterwards, restoring the source's flag. When the source follows its
    // parent, the font is not copied, and SetParentFont(true) copies the grid's font instead.
    if (FFont && Source->FFont) {
        if (!Source->FParentFont)
            SetFont(Source->FFont);
        SetParentFont(Source->FParentFont);
    }
}

// Repaint only; LayoutChanged below also recomputes sizes, and the setters choose between the two
// by what they change.
void TDBGridAreaParamsEh::Invalidate() const { static_cast<TCustomDBAxisGridEh*>(FGrid)->Invalidate(); }

void TDBGridAreaParamsEh::LayoutChanged() const { static_cast<TCustomDBAxisGridEh*>(FGrid)->LayoutChanged(); }

// True while the grid is being read from a stream; Font and OwnFontChanged use it to leave the
// font alone during reading.
bool TDBGridAreaParamsEh::GridLoading() const
{
    return static_cast<TComponent*>(static_cast<TControl*>(FGrid))->ComponentState().Contains(csLoading);
}

// The default line colour is the grid line parameters' dark colour; horizontal lines use the same
// default.
TColor TDBGridAreaParamsEh::DefaultVertLineColor() const
{
    return static_cast<TCustomDBAxisGridEh*>(FGrid)->GridLineParams()->DarkColor();
}

TColor TDBGridAreaParamsEh::DefaultHorzLineColor() const { return DefaultVertLineColor(); }

// clDefault in the field means "follow the default", which is resolved on each read, so a change
// of the grid's line colours shows without any write here.
TColor TDBGridAreaParamsEh::GetVertLineColor() const
{
    return FVertLineColor == clDefault ? DefaultVertLineColor() : FVertLineColor;
}

TColor TDBGridAreaParamsEh::GetHorzLineColor() const
{
    return FHorzLineColor == clDefault ? DefaultHorzLineColor() : FHorzLineColor;
}

// The check compares against the raw field, so setting an explicit colour that equals the resolved
// default still replaces clDefault and is repainted.
void TDBGridAreaParamsEh::SetVertLineColor(TColor Value)
{
    if (Value == FVertLineColor)
        return;
    FVertLineColor = Value;
    Invalidate();
}

void TDBGridAreaParamsEh::SetHorzLineColor(TColor Value)
{
    if (Value == FHorzLineColor)
        return;
    FHorzLineColor = Value;
    Invalidate();
}

// By default the vertical lines follow dgColLines and the horizontal lines follow dgRowLines in
// the grid's options.
bool TDBGridAreaParamsEh::DefaultVertLines() const { return ColLinesOn(FGrid); }
bool TDBGridAreaParamsEh::DefaultHorzLines() const { return RowLinesOn(FGrid); }
// While not stored, each read reflects the grid's current options.
bool TDBGridAreaParamsEh::VertLines() const { return FVertLinesStored ? FVertLines : DefaultVertLines(); }
bool TDBGridAreaParamsEh::HorzLines() const { return FHorzLinesStored ? FHorzLines : DefaultHorzLines(); }

// Goes through WriteStoredEh, so the first write pins the value even when it equals the current
// default.
void TDBGridAreaParamsEh::SetVertLines(bool Value)
{
    if (WriteStoredEh(FVertLines, FVertLinesStored, Value))
        LinesChanged();
}

void TDBGridAreaParamsEh::SetHorzLines(bool Value)
{
    if (WriteStoredEh(FHorzLines, FHorzLinesStored, Value))
        LinesChanged();
}

// The current default is copied into the field before the flag changes, so switching to stored
// keeps what is shown: with dgColLines on, FVertLines becomes true and VertLines() still returns
// true. LinesChanged runs even when the flag did not change.
void TDBGridAreaParamsEh::SetVertLinesStored(bool Value)
{
    FVertLines = DefaultVertLines();
    FVertLinesStored = Value;
    LinesChanged();
}

void TDBGridAreaParamsEh::SetHorzLinesStored(bool Value)
{
    FHorzLines = DefaultHorzLines();
    FHorzLinesStored = Value;
    LinesChanged();
}

// The base repaints; the title override relays out instead when MultiTitle is on.
void TDBGridAreaParamsEh::LinesChanged() { Invalidate(); }

// The raw style is kept, including cfstDefaultEh; GetActualFillStyle resolves it on each read.
void TDBGridAreaParamsEh::SetFillStyle(TGridCellFillStyleEh Value)
{
    if (Value == FFillStyle)
        return;
    FFillStyle = Value;
    Invalidate();
}

// Base areas raise with dghFixed3D; the footer overrides this to follow dghFooter3D.
bool TDBGridAreaParamsEh::Raised3D() const { return Fixed3DOn(FGrid); }

// An explicit style is kept, except that a gradient becomes solid when themes are off and the
// style does not allow gradients in the classic theme. For the default, a raised area with themes
// on gets a gradient on a flat grid and themed fill otherwise; every other case gets solid fill.
// Example: default, dghFixed3D on, themes on, Flat true, gives cfstGradientEh.
TGridCellFillStyleEh TDBGridAreaParamsEh::ResolveFillStyle(TGridCellFillStyleEh Own) const
{
    const bool themes = ThemesEnabledEh();
    if (Own != cfstDefaultEh) {
        if (Own == cfstGradientEh && !themes && !GradientInClassicTheme(FGrid))
            return cfstSolidEh;
        return Own;
    }
    if (Raised3D() && themes)
        return static_cast<TCustomGridEh*>(FGrid)->Flat() ? cfstGradientEh : cfstThemedEh;
    return cfstSolidEh;
}

// The base resolves the stored style directly; the title override maps cfstThemedEh first.
TGridCellFillStyleEh TDBGridAreaParamsEh::GetActualFillStyle() const { return ResolveFillStyle(FFillStyle); }

// Returns null when the object was built without a font. While ParentFont is on, the grid's font
// is copied again on each read outside loading, so a change to the grid's font needs no separate
// notice here.
TFont* TDBGridAreaParamsEh::Font() const
{
    // A form being read sets the font property by property before its ParentFont = False:
    // copying the grid's font on each read would undo the ones already set.
    if (FFont && FParentFont && !GridLoading())
        CopyDefaultFont(FFont, static_cast<TControl*>(FGrid)->Font());
    return FFont;
}

// Assigning raises the font's change notice, which runs OwnFontChanged: outside loading this turns
// ParentFont off and calls FontChanged.
void TDBGridAreaParamsEh::SetFont(TFont* Value)
{
    if (FFont)
        FFont->Assign(Value);
}

// The flag is set before RefreshDefaultFont, so the grid's font is copied only when switching
// ParentFont on.
void TDBGridAreaParamsEh::SetParentFont(bool Value)
{
    if (!FFont || Value == FParentFont)
        return;
    FParentFont = Value;
    RefreshDefaultFont();
    // The grid's font taken back may be of another height: the rows follow as after any font change.
    if (Value)
        FontChanged();
    Invalidate();
}

// Does nothing while the font is the area's own or there is no font.
void TDBGridAreaParamsEh::RefreshDefaultFont()
{
    if (FFont && FParentFont)
        CopyDefaultFont(FFont, static_cast<TControl*>(FGrid)->Font());
}

// Outside loading, any change to the font makes it the area's own. During loading the flag is left
// for the stream to set, while FontChanged still runs in both cases.
void TDBGridAreaParamsEh::OwnFontChanged(TObject*)
{
    if (!GridLoading())
        FParentFont = false;
    FontChanged();
}

// The base relays out the grid; the title override does so only while titles are shown.
void TDBGridAreaParamsEh::FontChanged() { LayoutChanged(); }

// ============================================================================================
// TDBGridTitleParamsEh
// ============================================================================================

DOV_PUBLISHED(TDBGridTitleParamsEh)
{
    using T = TDBGridTitleParamsEh;
    // NoDefault with a Stored predicate means Color is written only while it is pinned; a colour
    // that follows FixedColor is derived again after loading.
    P.Prop("Color", &T::Color, &T::SetColor).NoDefault().Stored(&T::ColorStored);
    P.Prop("Font", &T::Font, &T::SetFont).Stored(&T::IsFontStored);
    // With Default(true), a ParentFont left on is not written, and the font is then taken from the
    // grid.
    P.Prop("ParentFont", &T::ParentFont, &T::SetParentFont).Default(true);
    P.Prop("PopupMenu", &T::PopupMenu, &T::SetPopupMenu);
    P.Prop("SecondColor", &T::SecondColor, &T::SetSecondColor).NoDefault().Stored(&T::SecondColorStored);
    P.Prop("Images", &T::Images, &T::SetImages);
    P.Prop("MultiTitle", &T::MultiTitle, &T::SetMultiTitle).Default(false);
    P.Prop("RowHeight", &T::RowHeight, &T::SetRowHeight).Default(0);
    P.Prop("RowLines", &T::RowLines, &T::SetRowLines).Default(0);
    P.Prop("SortMarkerStyle", &T::SortMarkerStyle, &T::SetSortMarkerStyle).NoDefault().Stored(&T::SortMarkerStyleStored);
    P.Prop("VTitleMargin", &T::VTitleMargin, &T::SetVTitleMargin).Default(10);
    P.Prop("VertLineColor", &T::VertLineColor, &T::SetVertLineColor).NoDefault().Stored(&T::IsVertLineColorStored);
    // The line flags are written only while stored, so unstored lines keep following dgColLines
    // and dgRowLines after loading.
    P.Prop("VertLines", &T::VertLines, &T::SetVertLines).NoDefault().Stored(&T::VertLinesStored);
    P.Prop("HorzLineColor", &T::HorzLineColor, &T::SetHorzLineColor).NoDefault().Stored(&T::IsHorzLineColorStored);
    P.Prop("HorzLines", &T::HorzLines, &T::SetHorzLines).NoDefault().Stored(&T::HorzLinesStored);
    P.Prop("FillStyle", &T::FillStyle, &T::SetFillStyle).Default(cfstDefaultEh);
    P.Prop("BorderInFillStyle", &T::BorderInFillStyle, &T::SetBorderInFillStyle).Default(false);
}

// Tells the title parameters when the menu or image list they name is freed.
class TDBGridTitleParamsEh::TRefWatcher : public TFreeNotifier {
    using TFreeNotifier::TFreeNotifier;
};

// The watcher passes every freed component it hears about to ComponentRemoved, which clears
// whichever of the two references named it.
TDBGridTitleParamsEh::TDBGridTitleParamsEh(TCustomDBGridEh* AGrid)
    : TDBGridAreaParamsEh(AGrid, true), FWatcher(Create<TRefWatcher>([this](TComponent* Freed) { ComponentRemoved(Freed); }))
{
}

// Only the watcher is freed here; the font belongs to the base and is freed by its destructor.
TDBGridTitleParamsEh::~TDBGridTitleParamsEh() { delete FWatcher; }

// The old component's notice is removed only when neither the menu nor the image field still
// refers to it. A new component notifies both the watcher and the grid itself when it is freed.
void TDBGridTitleParamsEh::Watch(TComponent* Old, TComponent* New)
{
    if (Old && Old != FPopupMenu && Old != FImages)
        Old->RemoveFreeNotification(FWatcher);
    if (New) {
        New->FreeNotification(FWatcher);
        New->FreeNotification(static_cast<TControl*>(FGrid));
    }
}

// The menu is simply cleared. The images go through SetImages, so the watcher is updated and the
// layout is recomputed without them.
void TDBGridTitleParamsEh::ComponentRemoved(TComponent* AComponent)
{
    if (AComponent == FPopupMenu)
        FPopupMenu = nullptr;
    if (AComponent == FImages)
        SetImages(nullptr);
}

// Other source types go to the base Assign. Colour, second colour and sort marker style are copied
// only when pinned on the source, so a source that follows its defaults leaves the target's stored
// state unchanged.
void TDBGridTitleParamsEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TDBGridTitleParamsEh*>(Source);
    if (!src) {
        TDBGridAreaParamsEh::Assign(Source);
        return;
    }
    if (src->ColorStored())
        SetColor(src->Color());
    AssignArea(src);
    SetPopupMenu(src->PopupMenu());
    if (src->SecondColorStored())
        SetSecondColor(src->SecondColor());
    SetImages(src->Images());
    SetMultiTitle(src->MultiTitle());
    SetRowHeight(src->RowHeight());
    SetRowLines(src->RowLines());
    if (src->SortMarkerStyleStored())
        SetSortMarkerStyle(src->SortMarkerStyle());
    SetVTitleMargin(src->VTitleMargin());
    SetBorderInFillStyle(src->BorderInFillStyle());
}

// An explicit themed style with themes off becomes gradient on a raised title and solid otherwise.
// ResolveFillStyle may then turn that gradient into solid as well: for example, themed, themes
// off, dghFixed3D on and no classic-theme gradient in the style gives cfstSolidEh.
TGridCellFillStyleEh TDBGridTitleParamsEh::GetActualFillStyle() const
{
    TGridCellFillStyleEh own = FillStyle();
    if (own == cfstThemedEh && !ThemesEnabledEh())
        own = Raised3D() ? cfstGradientEh : cfstSolidEh;
    return ResolveFillStyle(own);
}

// By default, title cells take the grid's FixedColor.
TColor TDBGridTitleParamsEh::DefaultColor() const { return static_cast<TCustomGridEh*>(FGrid)->FixedColor(); }
TColor TDBGridTitleParamsEh::Color() const { return FColorStored ? FColor : DefaultColor(); }

void TDBGridTitleParamsEh::SetColor(TColor Value)
{
    if (WriteStoredEh(FColor, FColorStored, Value))
        Invalidate();
}

// The same snapshot pattern as the line flags: the field receives the current default before the
// flag changes, so the visible colour does not jump.
void TDBGridTitleParamsEh::SetColorStored(bool Value)
{
    FColor = DefaultColor();
    FColorStored = Value;
    Invalidate();
}

// The field is updated before Watch, so Watch's check for remaining references already sees the
// new menu.
void TDBGridTitleParamsEh::SetPopupMenu(TPopupMenu* Value)
{
    if (Value == FPopupMenu)
        return;
    TPopupMenu* old = FPopupMenu;
    FPopupMenu = Value;
    Watch(old, Value);
}

// By default, the second colour is the grid's own Color.
TColor TDBGridTitleParamsEh::DefaultSecondColor() const { return static_cast<TControl*>(FGrid)->Color(); }
TColor TDBGridTitleParamsEh::SecondColor() const { return FSecondColorStored ? FSecondColor : DefaultSecondColor(); }

void TDBGridTitleParamsEh::SetSecondColor(TColor Value)
{
    if (WriteStoredEh(FSecondColor, FSecondColorStored, Value))
        Invalidate();
}

void TDBGridTitleParamsEh::SetSecondColorStored(bool Value)
{
    FSecondColor = DefaultSecondColor();
    FSecondColorStored = Value;
    Invalidate();
}

// Like the menu, the images are watched for freeing; a change also relays out the grid.
void TDBGridTitleParamsEh::SetImages(TCustomImageList* Value)
{
    if (Value == FImages)
        return;
    TCustomImageList* old = FImages;
    FImages = Value;
    Watch(old, Value);
    LayoutChanged();
}

void TDBGridTitleParamsEh::SetMultiTitle(bool Value)
{
    if (Value == FMultiTitle)
        return;
    FMultiTitle = Value;
    LayoutChanged();
}

// Both RowHeight and RowLines go through HeightChanged, which takes the group panel into account.
void TDBGridTitleParamsEh::SetRowHeight(int Value)
{
    if (Value == FRowHeight)
        return;
    FRowHeight = Value;
    HeightChanged();
}

void TDBGridTitleParamsEh::SetRowLines(int Value)
{
    if (Value == FRowLines)
        return;
    FRowLines = Value;
    HeightChanged();
}

// By default, the sort marker style is taken from the grid's style, or smstDefaultEh when there is
// none.
TSortMarkerStyleEh TDBGridTitleParamsEh::DefaultSortMarkerStyle() const { return StyleSortMarkerStyle(FGrid); }

TSortMarkerStyleEh TDBGridTitleParamsEh::SortMarkerStyle() const
{
    return FSortMarkerStyleStored ? FSortMarkerStyle : DefaultSortMarkerStyle();
}

void TDBGridTitleParamsEh::SetSortMarkerStyle(TSortMarkerStyleEh Value)
{
    if (WriteStoredEh(FSortMarkerStyle, FSortMarkerStyleStored, Value))
        Invalidate();
}

void TDBGridTitleParamsEh::SetSortMarkerStyleStored(bool Value)
{
    FSortMarkerStyle = DefaultSortMarkerStyle();
    FSortMarkerStyleStored = Value;
    Invalidate();
}

// The margin, like BorderInFillStyle below, relays out the grid rather than only repainting it.
void TDBGridTitleParamsEh::SetVTitleMargin(int Value)
{
    if (Value == FVTitleMargin)
        return;
    FVTitleMargin = Value;
    LayoutChanged();
}

void TDBGridTitleParamsEh::SetBorderInFillStyle(bool Value)
{
    if (Value == FBorderInFillStyle)
        return;
    FBorderInFillStyle = Value;
    LayoutChanged();
}

void TDBGridTitleParamsEh::HeightChanged()
{
    // The group panel's level boxes take the title row's height: with the panel shown its own
    // relayout lays out the grid and the boxes again.
    TDBGridEhDataGroupsEh* grouping = FGrid->DataGrouping();
    // With no data grouping object, or with its panel hidden, a plain relayout is enough.
    if (grouping && grouping->GroupPanelVisible())
        FGrid->GroupPanelChanged();
    else
        LayoutChanged();
}

// With multi-line titles, a change of lines relays out the grid; otherwise a repaint is enough.
void TDBGridTitleParamsEh::LinesChanged()
{
    if (FMultiTitle)
        LayoutChanged();
    else
        Invalidate();
}

// With titles hidden, a title font change neither relays out nor repaints.
void TDBGridTitleParamsEh::FontChanged()
{
    if (TitlesShown(FGrid))
        LayoutChanged();
}

// ============================================================================================
// TDBGridIndicatorParamsEh
// ============================================================================================

DOV_PUBLISHED(TDBGridIndicatorParamsEh)
{
    using T = TDBGridIndicatorParamsEh;
    P.Prop("Color", &T::Color, &T::SetColor).NoDefault().Stored(&T::ColorStored);
    P.Prop("HorzLineColor", &T::HorzLineColor, &T::SetHorzLineColor).NoDefault().Stored(&T::IsHorzLineColorStored);
    P.Prop("HorzLines", &T::HorzLines, &T::SetHorzLines).NoDefault().Stored(&T::HorzLinesStored);
    P.Prop("VertLineColor", &T::VertLineColor, &T::SetVertLineColor).NoDefault().Stored(&T::IsVertLineColorStored);
    P.Prop("VertLines", &T::VertLines, &T::SetVertLines).NoDefault().Stored(&T::VertLinesStored);
    P.Prop("FillStyle", &T::FillStyle, &T::SetFillStyle).Default(cfstDefaultEh);
    // RecNoShowStep is written only when it differs from 1; the other properties follow the same
    // Stored pattern as the title's.
    P.Prop("RecNoShowStep", &T::RecNoShowStep, &T::SetRecNoShowStep).Default(1);
}

// Built without a font, so AssignArea's font branch and every font method do nothing for the
// indicator.
TDBGridIndicatorParamsEh::TDBGridIndicatorParamsEh(TCustomDBGridEh* AGrid) : TDBGridAreaParamsEh(AGrid, false) {}

// Color is copied only when pinned on the source; lines and fill style come through AssignArea.
void TDBGridIndicatorParamsEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TDBGridIndicatorParamsEh*>(Source);
    if (!src) {
        TDBGridAreaParamsEh::Assign(Source);
        return;
    }
    if (src->ColorStored())
        SetColor(src->Color());
    AssignArea(src);
    SetRecNoShowStep(src->RecNoShowStep());
}

// The indicator defaults to the grid's FixedColor, like the titles.
TColor TDBGridIndicatorParamsEh::DefaultColor() const { return static_cast<TCustomGridEh*>(FGrid)->FixedColor(); }
TColor TDBGridIndicatorParamsEh::Color() const { return FColorStored ? FColor : DefaultColor(); }

void TDBGridIndicatorParamsEh::SetColor(TColor Value)
{
    if (WriteStoredEh(FColor, FColorStored, Value))
        Invalidate();
}

void TDBGridIndicatorParamsEh::SetColorStored(bool Value)
{
    FColor = DefaultColor();
    FColorStored = Value;
    Invalidate();
}

// No range is enforced here; a change only repaints.
void TDBGridIndicatorParamsEh::SetRecNoShowStep(int Value)
{
    if (Value == FRecNoShowStep)
        return;
    FRecNoShowStep = Value;
    Invalidate();
}

// ============================================================================================
// TDBGridFooterParamsEh
// ============================================================================================

DOV_PUBLISHED(TDBGridFooterParamsEh)
{
    using T = TDBGridFooterParamsEh;
    P.Prop("Color", &T::Color, &T::SetColor).NoDefault().Stored(&T::IsColorStored);
    P.Prop("FillStyle", &T::FillStyle, &T::SetFillStyle).Default(cfstDefaultEh);
    P.Prop("Font", &T::Font, &T::SetFont).Stored(&T::IsFontStored);
    P.Prop("ParentFont", &T::ParentFont, &T::SetParentFont).Default(true);
    P.Prop("RowHeight", &T::RowHeight, &T::SetRowHeight).Default(0);
    P.Prop("RowLines", &T::RowLines, &T::SetRowLines).Default(0);
    P.Prop("HorzLineColor", &T::HorzLineColor, &T::SetHorzLineColor).NoDefault().Stored(&T::IsHorzLineColorStored);
    P.Prop("HorzLines", &T::HorzLines, &T::SetHorzLines).NoDefault().Stored(&T::HorzLinesStored);
    P.Prop("VertLineColor", &T::VertLineColor, &T::SetVertLineColor).NoDefault().Stored(&T::IsVertLineColorStored);
    P.Prop("VertLines", &T::VertLines, &T::SetVertLines).NoDefault().Stored(&T::VertLinesStored);
}

// The footer has its own font, which follows the grid's font while ParentFont is on.
TDBGridFooterParamsEh::TDBGridFooterParamsEh(TCustomDBGridEh* AGrid) : TDBGridAreaParamsEh(AGrid, true) {}

// Unlike the title and indicator, the footer copies its raw colour field, so clDefault carries
// over and the target then follows the grid's Color.
void TDBGridFooterParamsEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TDBGridFooterParamsEh*>(Source);
    if (!src) {
        TDBGridAreaParamsEh::Assign(Source);
        return;
    }
    SetColor(src->FColor);
    AssignArea(src);
    SetRowHeight(src->RowHeight());
    SetRowLines(src->RowLines());
}

// clDefault resolves to the grid's Color on each read.
TColor TDBGridFooterParamsEh::GetColor() const
{
    return FColor == clDefault ? static_cast<TControl*>(FGrid)->Color() : FColor;
}

void TDBGridFooterParamsEh::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    Invalidate();
}

// Row height and row lines relay out the grid directly; unlike the titles, the group panel is not
// consulted.
void TDBGridFooterParamsEh::SetRowHeight(int Value)
{
    if (Value == FRowHeight)
        return;
    FRowHeight = Value;
    LayoutChanged();
}

void TDBGridFooterParamsEh::SetRowLines(int Value)
{
    if (Value == FRowLines)
        return;
    FRowLines = Value;
    LayoutChanged();
}

// Footer cells are raised and filled by dghFooter3D rather than dghFixed3D.
bool TDBGridFooterParamsEh::Raised3D() const { return Footer3DOn(FGrid); }

// ============================================================================================
// TDBGridLineParamsEh
// ============================================================================================

DOV_PUBLISHED(TDBGridLineParamsEh) {}

TDBGridLineParamsEh::TDBGridLineParamsEh(TCustomDBGridEh* AGrid) : TDBAxisGridLineParamsEh(AGrid) {}

TCustomDBGridEh* TDBGridLineParamsEh::Grid() const { return static_cast<TCustomDBGridEh*>(TDBAxisGridLineParamsEh::Grid()); }

// The data lines default to the same grid options as the area lines: dgRowLines for horizontal and
// dgColLines for vertical lines.
bool TDBGridLineParamsEh::DefaultDataHorzLines() { return RowLinesOn(Grid()); }
bool TDBGridLineParamsEh::DefaultDataVertLines() { return ColLinesOn(Grid()); }

// An explicit scheme wins. Otherwise themed title fill gives the themed scheme, themes on or a
// flat grid gives the flat scheme, and anything else gives classic. The title check comes first,
// so themed titles win over the flat check.
TDBGridLinesColorSchemeEh TDBGridLineParamsEh::GetActualColorScheme()
{
    if (ColorScheme() != glcsDefaultEh)
        return ColorScheme();
    if (Grid()->TitleParams()->GetActualFillStyle() == cfstThemedEh)
        return glcsThemedEh;
    if (ThemesEnabledEh() || static_cast<TCustomGridEh*>(Grid())->Flat())
        return glcsFlatEh;
    return glcsClassicEh;
}

// An explicit colour wins. Otherwise the bright colour is used when the footer is not 3D and its
// colour is clWindow, and the dark colour in every other case.
TColor TDBGridLineParamsEh::GetVertAreaContraVertColor()
{
    if (FVertAreaContraVertColor != clDefault)
        return FVertAreaContraVertColor;
    if (!Footer3DOn(Grid()) && Grid()->FooterParams()->Color() == clWindow)
        return GetBrightColor();
    return GetDarkColor();
}

void TDBGridLineParamsEh::SetGridBoundaries(bool Value)
{
    // The change is measured before the base setter, because afterwards GridBoundaries() already
    // returns the new value; options are reapplied only on a real change.
    const bool changed = Value != GridBoundaries();
    TDBAxisGridLineParamsEh::SetGridBoundaries(Value);
    if (changed)
        ReapplyOptions(Grid());
}

// Every style except dessNonEh turns on the grid's extended vertical lines and the matching base
// grid option.
void TDBGridLineParamsEh::SetVertEmptySpaceStyle(TDrawEmptySpaceStyle Value)
{
    if (Value == VertEmptySpaceStyle())
        return;
    TDBAxisGridLineParamsEh::SetVertEmptySpaceStyle(Value);
    SetExtendVertLines(Grid(), Value != dessNonEh);
    InvalidateGrid();
}

// ============================================================================================
// TGridTreeViewParamsEh
// ============================================================================================

DOV_PUBLISHED(TGridTreeViewParamsEh)
{
    using T = TGridTreeViewParamsEh;
    P.Prop("GlyphStyle", &T::GlyphStyle, &T::SetGlyphStyle).Default(tvgsDefaultEh);
    P.Prop("ShowTreeLines", &T::ShowTreeLines, &T::SetShowTreeLines).Default(true);
}

// Other source types go to TPersistent::Assign.
void TGridTreeViewParamsEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TGridTreeViewParamsEh*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    SetGlyphStyle(src->GlyphStyle());
    SetShowTreeLines(src->ShowTreeLines());
}

TPersistent* TGridTreeViewParamsEh::GetOwner() const { return static_cast<TControl*>(FGrid); }

void TGridTreeViewParamsEh::SetGlyphStyle(TTreeViewGlyphStyleEh Value)
{
    if (Value == FGlyphStyle)
        return;
    FGlyphStyle = Value;
    static_cast<TCustomDBAxisGridEh*>(FGrid)->Invalidate();
}

void TGridTreeViewParamsEh::SetShowTreeLines(bool Value)
{
    if (Value == FShowTreeLines)
        return;
    FShowTreeLines = Value;
    static_cast<TCustomDBAxisGridEh*>(FGrid)->Invalidate();
}

// An explicit style wins; cfstDefault-like tvgsDefaultEh resolves through the grid's style, or
// through the theme state when there is no style.
TTreeViewGlyphStyleEh TGridTreeViewParamsEh::GetActualGlyphStyle() const
{
    return FGlyphStyle != tvgsDefaultEh ? FGlyphStyle : StyleTreeGlyphStyle(FGrid);
}

// ============================================================================================
// TDBGridBackgroundDataEh
// ============================================================================================

DOV_PUBLISHED(TDBGridBackgroundDataEh)
{
    using T = TDBGridBackgroundDataEh;
    P.Prop("ExcludeTitle", &T::ExcludeTitle, &T::SetExcludeTitle).Default(false);
    P.Prop("ExcludeIndicator", &T::ExcludeIndicator, &T::SetExcludeIndicator).Default(false);
    P.Prop("ExcludeFooter", &T::ExcludeFooter, &T::SetExcludeFooter).Default(false);
}

TDBGridBackgroundDataEh::TDBGridBackgroundDataEh(TCustomDBGridEh* AGrid) : TGridBackgroundDataEh(AGrid) {}

// Each setting is copied through its setter, so the target reacts to each change as if set one by
// one.
void TDBGridBackgroundDataEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TDBGridBackgroundDataEh*>(Source);
    if (!src) {
        TGridBackgroundDataEh::Assign(Source);
        return;
    }
    SetPicture(src->Picture());
    SetPlacement(src->Placement());
    SetHorzMargin(src->HorzMargin());
    SetVertMargin(src->VertMargin());
    SetVisible(src->Visible());
    SetExcludeTitle(src->ExcludeTitle());
    SetExcludeIndicator(src->ExcludeIndicator());
    SetExcludeFooter(src->ExcludeFooter());
}

// Each exclusion moves one edge of the base rectangle. Footer: the bottom is set to where the
// footer starts. Indicator: the left edge is the fixed boundary minus the frozen length, e.g. 60 −
// 40 = 20. Title: the top is the vertical fixed boundary.
TRect TDBGridBackgroundDataEh::BoundRect()
{
    TRect r = TGridBackgroundDataEh::BoundRect();
    TGridAxisDataEh* horz = FGrid->HorzAxis();
    TGridAxisDataEh* vert = FGrid->VertAxis();
    // The axes' boundaries are client positions that already include the grid's margins.
    if (FExcludeFooter)
        r.Bottom = vert->ContraStart();
    if (FExcludeIndicator)
        r.Left = horz->FixedBoundary() - horz->FrozenLen();
    if (FExcludeTitle)
        r.Top = vert->FixedBoundary();
    return r;
}

// Each exclusion flag reuses the picture-change path with no sender, so the background is
// recomputed just as when the picture changes.
void TDBGridBackgroundDataEh::SetExcludeTitle(bool Value)
{
    if (Value == FExcludeTitle)
        return;
    FExcludeTitle = Value;
    PictureChanged(nullptr);
}

void TDBGridBackgroundDataEh::SetExcludeIndicator(bool Value)
{
    if (Value == FExcludeIndicator)
        return;
    FExcludeIndicator = Value;
    PictureChanged(nullptr);
}

void TDBGridBackgroundDataEh::SetExcludeFooter(bool Value)
{
    if (Value == FExcludeFooter)
        return;
    FExcludeFooter = Value;
    PictureChanged(nullptr);
}

// ============================================================================================
// TDBGridEhIndicatorTitle
// ============================================================================================

DOV_PUBLISHED(TDBGridEhIndicatorTitle)
{
    using T = TDBGridEhIndicatorTitle;
    // DropdownMenu, TitleButton and UseGlobalMenu are plain fields with no setter: writing them
    // repaints nothing.
    P.Prop("DropdownMenu", &T::DropdownMenu);
    P.Prop("ShowDropDownSign", &T::ShowDropDownSign, &T::SetShowDropDownSign).Default(false);
    P.Prop("TitleButton", &T::TitleButton).Default(false);
    P.Prop("UseGlobalMenu", &T::UseGlobalMenu).Default(true);
}

TPersistent* TDBGridEhIndicatorTitle::GetOwner() const { return static_cast<TControl*>(FGrid); }

void TDBGridEhIndicatorTitle::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TDBGridEhIndicatorTitle*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    SetShowDropDownSign(src->ShowDropDownSign());
    DropdownMenu = src->DropdownMenu;
    TitleButton = src->TitleButton;
    UseGlobalMenu = src->UseGlobalMenu;
}

// Only cell (0,0) is repainted, since that cell is where the sign is drawn.
void TDBGridEhIndicatorTitle::SetShowDropDownSign(bool Value)
{
    if (Value == FShowDropDownSign)
        return;
    FShowDropDownSign = Value;
    static_cast<TCustomGridEh*>(FGrid)->InvalidateCell(0, 0);
}

// ============================================================================================
// TGridEmptyDataInfoEh
// ============================================================================================

DOV_PUBLISHED(TGridEmptyDataInfoEh)
{
    using T = TGridEmptyDataInfoEh;
    P.Prop("Active", &T::Active, &T::SetActive).Default(false);
    P.Prop("Font", &T::Font, &T::SetFont).Stored(&T::IsFontStored);
    P.Prop("ParentFont", &T::ParentFont, &T::SetParentFont).NoDefault().Stored(&T::IsFontStored);
    P.Prop("Text", &T::Text, &T::SetText);
}

// The text colour is set to gray after copying the grid's font, and FStartFont records this
// starting state. Both happen before OnChange is hooked, so the setup does not turn ParentFont
// off.
TGridEmptyDataInfoEh::TGridEmptyDataInfoEh(TCustomDBGridEh* AGrid) : FGrid(AGrid)
{
    FFont = new TFont;
    FFont->Assign(static_cast<TControl*>(AGrid)->Font());
    FFont->SetColor(clGray);
    FStartFont = TEmptyDataOwnFontEh::Of(FFont);
    FFont->OnChange = TNotifyEvent(this, &TGridEmptyDataInfoEh::OwnFontChanged);
}

TGridEmptyDataInfoEh::~TGridEmptyDataInfoEh()
{
    FFont->OnChange = nullptr;
    delete FFont;
}

TPersistent* TGridEmptyDataInfoEh::GetOwner() const { return static_cast<TControl*>(FGrid); }

void TGridEmptyDataInfoEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TGridEmptyDataInfoEh*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // Assigning to itself returns early, so its font is never assigned from itself.
    if (src == this)
        return;
    SetActive(src->Active());
    // The colour, style and pitch are the text's own even while it follows the grid's font.
    SetFont(src->Font());
    SetParentFont(src->ParentFont());
    SetText(src->Text());
}

void TGridEmptyDataInfoEh::SetActive(bool Value)
{
    if (Value == FActive)
        return;
    FActive = Value;
    static_cast<TCustomDBAxisGridEh*>(FGrid)->Invalidate();
}

// Each read first brings height, name and charset up to date with the grid while ParentFont is on.
TFont* TGridEmptyDataInfoEh::Font() const
{
    RefreshDefaultFont();
    return FFont;
}

// Through OnChange this turns ParentFont off, with no check for loading.
void TGridEmptyDataInfoEh::SetFont(TFont* Value) { FFont->Assign(Value); }

void TGridEmptyDataInfoEh::SetParentFont(bool Value)
{
    if (Value == FParentFont)
        return;
    FParentFont = Value;
    RefreshDefaultFont();
    static_cast<TCustomDBAxisGridEh*>(FGrid)->Invalidate();
}

void TGridEmptyDataInfoEh::SetText(const QString& Value)
{
    if (Value == FText)
        return;
    FText = Value;
    static_cast<TCustomDBAxisGridEh*>(FGrid)->Invalidate();
}

// Unlike the area parameters, every change clears ParentFont, including changes made while the
// grid is loading.
void TGridEmptyDataInfoEh::OwnFontChanged(TObject*)
{
    FParentFont = false;
    static_cast<TCustomDBAxisGridEh*>(FGrid)->Invalidate();
}

// Only height, name and charset follow the grid; colour, style and pitch stay the text's own. When
// all three already match, nothing is written. OnChange is detached during the copy so these
// writes do not clear ParentFont, and Finally restores it even if a setter throws.
void TGridEmptyDataInfoEh::RefreshDefaultFont() const
{
    if (!FParentFont)
        return;
    TFont* gridFont = static_cast<TControl*>(FGrid)->Font();
    if (FFont->GetHeight() == gridFont->GetHeight() && FFont->GetName() == gridFont->GetName() &&
        FFont->GetCharset() == gridFont->GetCharset())
        return;
    TNotifyEvent saved = FFont->OnChange;
    FFont->OnChange = nullptr;
    auto restore = Finally([&] { FFont->OnChange = saved; });
    FFont->SetHeight(gridFont->GetHeight());
    FFont->SetName(gridFont->GetName());
    FFont->SetCharset(gridFont->GetCharset());
}

QString TGridEmptyDataInfoEh::EffectiveText() const
{
    // An empty Text falls back to a built-in text.
    return FText.isEmpty() ? QStringLiteral("Нет данных") : FText;
}

// Shown only while active with text, and only for an active dataset that is empty, reached through
// the data source.
bool TGridEmptyDataInfoEh::Showing() const
{
    if (!FActive || EffectiveText().isEmpty())
        return false;
    TDataSource* ds = static_cast<TCustomDBAxisGridEh*>(FGrid)->DataSource();
    TDataSet* dataSet = ds ? ds->DataSet() : nullptr;
    // While another thread fills the dataset its controls are disabled: it is not read then.
    return dataSet && dataSet->Active() && !dataSet->ControlsDisabled() && dataSet->IsEmpty();
}

// The text is centred in the client area and then padded 5 on each side. Example: client 400×300
// at the origin, text 100 wide and 14 high, so h = 16, Left = 150, Top = 142, giving the rectangle
// (145, 137, 255, 163).
TRect TGridEmptyDataInfoEh::InfoRect() const
{
    auto* grid = static_cast<TCustomDBAxisGridEh*>(FGrid);
    TCanvas* canvas = MeasureCanvasEh(Font());
    const QString text = EffectiveText();
    const int w = canvas->TextWidth(text);
    const int h = canvas->TextHeight(text) + 2;
    const TRect client = grid->ClientRect();
    TRect r;
    r.Left = client.Left + (client.Width() - w) / 2;
    r.Top = client.Top + (client.Height() - h) / 2;
    r.Right = r.Left + w;
    r.Bottom = r.Top + h;
    return TRect(r.Left - 5, r.Top - 5, r.Right + 5, r.Bottom + 5);
}

// The rectangle is cleared with the grid's colour before the text is written, so grid lines do not
// show through it. A frame one pixel outside is drawn only while goExtendVertLinesEh is set, in a
// blend of the text colour and the grid's colour.
void TGridEmptyDataInfoEh::PaintEmptyDataInfo()
{
    auto* grid = static_cast<TCustomDBAxisGridEh*>(FGrid);
    const TRect r = InfoRect();
    TCanvas* canvas = grid->Canvas();
    canvas->Font()->Assign(Font());
    canvas->Brush()->SetColor(grid->Color());
    canvas->FillRect(r);
    WriteTextInRect(canvas, r, false, 6, 6, EffectiveText(), taCenter, tlCenter, false, false, 0, 0, false, true);
    if (static_cast<TCustomGridEh*>(grid)->Options().Contains(goExtendVertLinesEh)) {
        canvas->Brush()->SetColor(BlendColors(FFont->GetColor(), grid->Color(), 192));
        canvas->FrameRect(TRect(r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1));
    }
}

// ============================================================================================
// TGridHighlightTextParamsEh
// ============================================================================================

DOV_PUBLISHED(TGridHighlightTextParamsEh) {}

// The object owns its list and frees it with itself.
TGridHighlightTextParamsEh::TGridHighlightTextParamsEh() : FColumnsList(std::make_unique<TColumnsEhList>()) {}
TGridHighlightTextParamsEh::~TGridHighlightTextParamsEh() = default;

// The items are copied rather than the pointer, so the caller keeps its own list; null just
// empties this one.
void TGridHighlightTextParamsEh::SetColumnsList(TColumnsEhList* Value)
{
    if (Value == FColumnsList.get())
        return;
    FColumnsList->Clear();
    if (Value)
        for (int i = 0; i < Value->Count(); ++i)
            FColumnsList->Add(Value->Items(i));
}

// ============================================================================================
// TCustomDBGridEh: parameter objects
// ============================================================================================

TDBGridLineParamsEh* TCustomDBGridEh::GridLineParams() const
{
    // The cast holds because CreateGridLineColors below creates a TDBGridLineParamsEh.
    return static_cast<TDBGridLineParamsEh*>(GridLineColors());
}

void TCustomDBGridEh::SetGridLineParams(TDBGridLineParamsEh* Value) { SetGridLineColors(Value); }

// The cast holds because CreateBackgroundData below creates a TDBGridBackgroundDataEh.
TDBGridBackgroundDataEh* TCustomDBGridEh::BackgroundData() const
{
    return static_cast<TDBGridBackgroundDataEh*>(TCustomGridEh::BackgroundData());
}

// The existing object is kept and its settings are copied in.
void TCustomDBGridEh::SetBackgroundData(TDBGridBackgroundDataEh* Value) { BackgroundData()->Assign(Value); }

// These grid properties only forward to the footer and title parameters, so they follow the same
// default, font-following and relayout rules.
TFont* TCustomDBGridEh::FooterFont() const { return FFooterParams->Font(); }
void TCustomDBGridEh::SetFooterFont(TFont* Value) { FFooterParams->SetFont(Value); }
TColor TCustomDBGridEh::FooterColor() const { return FFooterParams->Color(); }
void TCustomDBGridEh::SetFooterColor(TColor Value) { FFooterParams->SetColor(Value); }
TCustomImageList* TCustomDBGridEh::TitleImages() const { return FTitleParams->Images(); }
void TCustomDBGridEh::SetTitleImages(TCustomImageList* Value) { FTitleParams->SetImages(Value); }
bool TCustomDBGridEh::UseMultiTitle() const { return FTitleParams->MultiTitle(); }
void TCustomDBGridEh::SetUseMultiTitle(bool Value) { FTitleParams->SetMultiTitle(Value); }
int TCustomDBGridEh::VTitleMargin() const { return FTitleParams->VTitleMargin(); }
void TCustomDBGridEh::SetVTitleMargin(int Value) { FTitleParams->SetVTitleMargin(Value); }
int TCustomDBGridEh::TitleHeight() const { return FTitleParams->RowHeight(); }
void TCustomDBGridEh::SetTitleHeight(int Value) { FTitleParams->SetRowHeight(Value); }
int TCustomDBGridEh::TitleLines() const { return FTitleParams->RowLines(); }
void TCustomDBGridEh::SetTitleLines(int Value) { FTitleParams->SetRowLines(Value); }
void TCustomDBGridEh::SetTitleFont(TFont* Value) { FTitleParams->SetFont(Value); }
TFont* TCustomDBGridEh::GetTitleFont() { return FTitleParams->Font(); }

TGridLineColorsEh* TCustomDBGridEh::CreateGridLineColors() { return new TDBGridLineParamsEh(this); }
TGridBackgroundDataEh* TCustomDBGridEh::CreateBackgroundData() { return new TDBGridBackgroundDataEh(this); }
