// The grid's parameter objects: settings that follow the grid until written, fonts that follow
// the grid's font, effective fill styles, line parameters and the empty-data text.
#include "support/DBGridFixtures.h"

#include "platform/rtl/Filer.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/PopupMenus.h"
#include "platform/vcl/Themes.h"

#include <functional>

using namespace testsupport;

namespace {

// Looks the property up by name through the RTTI and asks whether it would be written with the
// form; the tests use this to tell a value that still follows the grid (not stored) from one set
// by hand (stored).
bool Stored(TPersistent* Obj, const char* Prop) { return GetPropInfo(Obj, QString::fromLatin1(Prop))->IsStored(Obj); }

// Themes on for the scope of one test.
struct ThemesScope {
    // Member initialisers run before the constructor body, so Old holds the themes setting from
    // before the switch; the destructor puts it back, so each test or loop pass leaves the global
    // setting as it found it.
    bool Old = StyleServicesEnabled();
    explicit ThemesScope(bool On) { SetStyleServicesEnabled(On); }
    ~ThemesScope() { SetStyleServicesEnabled(Old); }
};

}  // namespace

// Tests of the parameter objects on a grid placed on a form; the fixture supplies grid and form.
class ParamsTest : public DBGridOnForm {};

// Title and indicator are driven through the same sequence: follow, write, unstore, then store by
// hand.
TEST_F(ParamsTest, FixedAreaColoursFollowFixedColorUntilWrittenAndAgainWhenUnstored)
{
    // Bundles each area's getter and setters as lambdas, so one loop body can drive title and
    // indicator, whose setters are separate methods.
    struct Area {
        const char* Name;
        std::function<TColor()> Color;
        std::function<void(TColor)> SetColor;
        std::function<void(bool)> SetStored;
        TPersistent* Obj;
    };
    // The lambdas capture by reference and reach grid through the fixture's this, so they read the
    // grid's live state on every call.
    const Area areas[] = {
        {"title", [&] { return grid->TitleParams()->Color(); }, [&](TColor c) { grid->TitleParams()->SetColor(c); },
         [&](bool s) { grid->TitleParams()->SetColorStored(s); }, grid->TitleParams()},
        {"indicator", [&] { return grid->IndicatorParams()->Color(); },
         [&](TColor c) { grid->IndicatorParams()->SetColor(c); },
         [&](bool s) { grid->IndicatorParams()->SetColorStored(s); }, grid->IndicatorParams()},
    };
    for (const Area& a : areas) {
        SCOPED_TRACE(a.Name);
        // With nothing written, the area reads the grid's fixed colour, and Color is not stored.
        grid->SetFixedColor(clRed);
        EXPECT_EQ(a.Color(), clRed);
        EXPECT_FALSE(Stored(a.Obj, "Color"));
        // Writing an own colour makes Color stored and detaches it from FixedColor, so the green
        // set next does not reach the area.
        a.SetColor(clBlue);
        grid->SetFixedColor(clGreen);
        EXPECT_EQ(a.Color(), clBlue);
        EXPECT_TRUE(Stored(a.Obj, "Color"));
        // Clearing the stored flag makes the area follow FixedColor again, so it shows the current
        // fixed colour, green, not the blue it held.
        a.SetStored(false);
        EXPECT_EQ(a.Color(), clGreen);
        EXPECT_FALSE(Stored(a.Obj, "Color"));
        // Switching it on by hand keeps the colour it showed.
        a.SetStored(true);
        grid->SetFixedColor(clYellow);
        EXPECT_EQ(a.Color(), clGreen);
    }
}

// Unlike the title's main colour, which follows FixedColor, the title's second colour and the
// footer colour follow the grid's own Color.
TEST_F(ParamsTest, TitleSecondColorAndFooterColorFollowTheGridColor)
{
    grid->SetColor(clCream);
    EXPECT_EQ(grid->TitleParams()->SecondColor(), clCream);
    EXPECT_EQ(grid->FooterParams()->Color(), clCream);
    EXPECT_FALSE(Stored(grid->FooterParams(), "Color"));
    // An own footer colour is stored and survives a later change of the grid colour; FooterColor
    // reads the same value.
    grid->FooterParams()->SetColor(clMoneyGreen);
    grid->SetColor(clWindow);
    EXPECT_EQ(grid->FooterParams()->Color(), clMoneyGreen);
    EXPECT_EQ(grid->FooterColor(), clMoneyGreen);
    EXPECT_TRUE(Stored(grid->FooterParams(), "Color"));
    // Writing clDefault gives the colour back to the grid, so the footer shows the grid's current
    // clWindow.
    grid->FooterParams()->SetColor(clDefault);
    EXPECT_EQ(grid->FooterParams()->Color(), clWindow);
}

// Title and footer fonts copy the grid font's size while ParentFont is on, and TitleFont returns
// the title parameters' own font object.
TEST_F(ParamsTest, TitleAndFooterFontsFollowTheGridFontUntilChangedThemselves)
{
    grid->Font()->SetSize(14);
    EXPECT_EQ(grid->TitleParams()->Font()->GetSize(), 14);
    EXPECT_EQ(grid->FooterParams()->Font()->GetSize(), 14);
    EXPECT_EQ(grid->TitleFont(), grid->TitleParams()->Font());
    EXPECT_FALSE(Stored(grid->TitleParams(), "Font"));

    // Changing the title font itself clears ParentFont and makes Font stored; the footer,
    // untouched, still follows, so the grid's 9 reaches it but not the title's 20.
    grid->TitleParams()->Font()->SetSize(20);
    EXPECT_FALSE(grid->TitleParams()->ParentFont());
    EXPECT_TRUE(Stored(grid->TitleParams(), "Font"));
    grid->Font()->SetSize(9);
    EXPECT_EQ(grid->TitleParams()->Font()->GetSize(), 20);
    EXPECT_EQ(grid->FooterParams()->Font()->GetSize(), 9);

    // Turning ParentFont back on copies the grid's current size (9) into the title font at once.
    grid->TitleParams()->SetParentFont(true);
    EXPECT_EQ(grid->TitleParams()->Font()->GetSize(), 9);
}

// csLoading is set straight on the component state to act as if the form were being read; a font
// change during loading must not clear ParentFont.
TEST_F(ParamsTest, FontChangedWhileLoadingKeepsFollowingTheGrid)
{
    grid->FComponentState.Include(csLoading);
    grid->FooterParams()->Font()->SetSize(19);
    grid->FComponentState.Exclude(csLoading);
    EXPECT_TRUE(grid->FooterParams()->ParentFont());
}

// Each area's line switches follow the grid's dgColLines and dgRowLines until VertLines is
// written.
TEST_F(ParamsTest, LineSwitchesFollowTheGridLineOptionsUntilWritten)
{
    struct Area {
        const char* Name;
        TDBGridAreaParamsEh* P;
    };
    const Area areas[] = {{"title", grid->TitleParams()},
                          {"indicator", grid->IndicatorParams()},
                          {"footer", grid->FooterParams()}};
    for (const Area& a : areas) {
        SCOPED_TRACE(a.Name);
        // Removing dgColLines turns vertical lines off in the area while horizontal lines stay on.
        grid->SetOptions(grid->Options() - TDBGridOptions{dgColLines});
        EXPECT_FALSE(a.P->VertLines());
        EXPECT_TRUE(a.P->HorzLines());
        grid->SetOptions(grid->Options() | TDBGridOptions{dgColLines});
        EXPECT_TRUE(a.P->VertLines());
        EXPECT_FALSE(Stored(a.P, "VertLines"));

        // Writing VertLines marks it stored; afterwards dgRowLines still controls HorzLines, but
        // VertLines stays false whatever the options say.
        a.P->SetVertLines(false);
        EXPECT_TRUE(a.P->VertLinesStored());
        EXPECT_TRUE(Stored(a.P, "VertLines"));
        grid->SetOptions(grid->Options() - TDBGridOptions{dgRowLines});
        EXPECT_FALSE(a.P->VertLines());
        EXPECT_FALSE(a.P->HorzLines());
        // dgRowLines is put back so that the next area starts from the same options as this one.
        grid->SetOptions(grid->Options() | TDBGridOptions{dgRowLines});

        // With the stored flag cleared, VertLines reads dgColLines again, which is on, so it shows
        // true.
        a.P->SetVertLinesStored(false);
        EXPECT_TRUE(a.P->VertLines());
        EXPECT_FALSE(Stored(a.P, "VertLines"));
    }
}

// While an area's line colours are default, they read the grid lines' dark colour.
TEST_F(ParamsTest, LineColoursReadTheDarkLineColourWhileDefault)
{
    TDBGridAreaParamsEh* areas[] = {grid->TitleParams(), grid->IndicatorParams(), grid->FooterParams()};
    grid->GridLineParams()->SetDarkColor(clPurple);
    for (TDBGridAreaParamsEh* p : areas) {
        EXPECT_EQ(p->VertLineColor(), clPurple);
        EXPECT_EQ(p->HorzLineColor(), clPurple);
        EXPECT_FALSE(Stored(p, "VertLineColor"));
        p->SetHorzLineColor(clRed);
        EXPECT_EQ(p->HorzLineColor(), clRed);
        EXPECT_TRUE(Stored(p, "HorzLineColor"));
        // Writing clDefault returns the horizontal colour to the dark line colour, purple here.
        p->SetHorzLineColor(clDefault);
        EXPECT_EQ(p->HorzLineColor(), clPurple);
    }
}

// Resolves each area's own fill style against themes, flat mode, the raised option and the style's
// classic-gradient switch; for example the first two cases differ only in Flat, which turns themed
// into gradient.
TEST_F(ParamsTest, ActualFillStyleOfTitleIndicatorAndFooter)
{
    // The style is owned by the form; its classic-gradient switch is the ClassicGradient column of
    // the table.
    auto* style = Create<TDBGridEhStyle>(form.get());
    grid->SetStyle(style);
    enum Area { Title, Indicator, Footer };
    // Raised means the 3D option of the area: dghFooter3D for the footer, dghFixed3D for title and
    // indicator.
    struct Case {
        Area A;
        TGridCellFillStyleEh Own;
        bool Themes, Flat, Raised, ClassicGradient;
        TGridCellFillStyleEh Expected;
    };
    const Case cases[] = {
        // Default style: themed or gradient only when raised and themes are on.
        {Title, cfstDefaultEh, true, false, true, false, cfstThemedEh},
        {Title, cfstDefaultEh, true, true, true, false, cfstGradientEh},
        {Title, cfstDefaultEh, false, false, true, true, cfstSolidEh},
        {Title, cfstDefaultEh, true, false, false, false, cfstSolidEh},
        {Footer, cfstDefaultEh, true, false, true, false, cfstThemedEh},
        {Footer, cfstDefaultEh, true, false, false, false, cfstSolidEh},
        // An own themed title without themes becomes gradient (raised) or solid.
        {Title, cfstThemedEh, false, false, true, true, cfstGradientEh},
        {Title, cfstThemedEh, false, false, true, false, cfstSolidEh},
        {Title, cfstThemedEh, false, false, false, true, cfstSolidEh},
        {Indicator, cfstThemedEh, false, false, true, false, cfstThemedEh},
        // Gradients survive without themes only where the style allows it.
        {Footer, cfstGradientEh, false, false, false, false, cfstSolidEh},
        {Footer, cfstGradientEh, false, false, false, true, cfstGradientEh},
        {Indicator, cfstGradientEh, true, false, false, false, cfstGradientEh},
        {Indicator, cfstSolidEh, true, true, true, true, cfstSolidEh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "area " << c.A << " own " << c.Own << " themes " << c.Themes << " flat "
                                        << c.Flat << " raised " << c.Raised << " classic " << c.ClassicGradient);
        // Declared inside the loop body, so the themes setting is restored at the end of each
        // case.
        ThemesScope themes(c.Themes);
        grid->SetFlat(c.Flat);
        style->SetGradientEnabledInClassicTheme(c.ClassicGradient);
        // Both 3D options are removed first, so that each case raises only the area it names.
        TDBGridEhOptions opts = grid->OptionsEh() - TDBGridEhOptions{dghFixed3D, dghFooter3D};
        if (c.Raised)
            opts.Include(c.A == Footer ? dghFooter3D : dghFixed3D);
        grid->SetOptionsEh(opts);
        // Each branch is cast to the common base, so the conditional expression has one type for
        // all three parameter objects.
        TDBGridAreaParamsEh* p = c.A == Title       ? static_cast<TDBGridAreaParamsEh*>(grid->TitleParams())
                                 : c.A == Indicator ? static_cast<TDBGridAreaParamsEh*>(grid->IndicatorParams())
                                                    : static_cast<TDBGridAreaParamsEh*>(grid->FooterParams());
        p->SetFillStyle(c.Own);
        EXPECT_EQ(p->GetActualFillStyle(), c.Expected);
    }
}

// The title's sort marker follows the grid style's marker until written; clearing the stored flag
// returns it to the style.
TEST_F(ParamsTest, SortMarkerStyleFollowsTheGridStyleUntilWritten)
{
    auto* style = Create<TDBGridEhStyle>(form.get());
    grid->SetStyle(style);
    style->SetSortMarkerStyle(smstSolidEh);
    EXPECT_EQ(grid->TitleParams()->SortMarkerStyle(), smstSolidEh);
    grid->TitleParams()->SetSortMarkerStyle(smstFrameEh);
    style->SetSortMarkerStyle(smstClassicEh);
    EXPECT_EQ(grid->TitleParams()->SortMarkerStyle(), smstFrameEh);
    EXPECT_TRUE(Stored(grid->TitleParams(), "SortMarkerStyle"));
    grid->TitleParams()->SetSortMarkerStyleStored(false);
    EXPECT_EQ(grid->TitleParams()->SortMarkerStyle(), smstClassicEh);
}

// With themes off the default glyph style resolves to classic, while an explicitly themed glyph
// style is kept even then.
TEST_F(ParamsTest, TreeGlyphStyleFallsBackToTheStyle)
{
    ThemesScope themes(false);
    EXPECT_EQ(grid->TreeViewParams()->GetActualGlyphStyle(), tvgsClassicEh);
    grid->TreeViewParams()->SetGlyphStyle(tvgsExplorerThemedEh);
    EXPECT_EQ(grid->TreeViewParams()->GetActualGlyphStyle(), tvgsExplorerThemedEh);
}

// The grid's own title properties write through to TitleParams, and Assign copies them into a
// separate parameter object.
TEST_F(ParamsTest, GridViewsReachTheTitleParameters)
{
    grid->SetUseMultiTitle(true);
    grid->SetTitleHeight(30);
    grid->SetTitleLines(2);
    grid->SetVTitleMargin(4);
    EXPECT_TRUE(grid->TitleParams()->MultiTitle());
    EXPECT_EQ(grid->TitleParams()->RowHeight(), 30);
    EXPECT_EQ(grid->TitleParams()->RowLines(), 2);
    EXPECT_EQ(grid->TitleParams()->VTitleMargin(), 4);

    // Made with new and freed by hand at the end; its colour was never written, so the copy
    // reports it as not stored.
    auto* copy = new TDBGridTitleParamsEh(grid);
    copy->Assign(grid->TitleParams());
    EXPECT_TRUE(copy->MultiTitle());
    EXPECT_EQ(copy->RowLines(), 2);
    EXPECT_FALSE(copy->ColorStored());
    delete copy;
}

// ============================================================================================
// Line parameters
// ============================================================================================

TEST_F(ParamsTest, DataLinesFollowTheGridLineOptions)
{
    // DataHorzLines reads dgRowLines and DataVertLines reads dgColLines, each independent of the
    // other.
    TDBGridLineParamsEh* lines = grid->GridLineParams();
    grid->SetOptions(grid->Options() - TDBGridOptions{dgRowLines});
    EXPECT_FALSE(lines->DataHorzLines());
    EXPECT_TRUE(lines->DataVertLines());
    grid->SetOptions((grid->Options() | TDBGridOptions{dgRowLines}) - TDBGridOptions{dgColLines});
    EXPECT_TRUE(lines->DataHorzLines());
    EXPECT_FALSE(lines->DataVertLines());
}

// VertEmptySpaceStyle drives dghExtendVertLines and the grid option goExtendVertLinesEh together:
// none clears both, solid sets both.
TEST_F(ParamsTest, EmptySpaceStyleSwitchesExtendedVerticalLines)
{
    TDBGridLineParamsEh* lines = grid->GridLineParams();
    lines->SetVertEmptySpaceStyle(dessNonEh);
    EXPECT_FALSE(grid->OptionsEh().Contains(dghExtendVertLines));
    EXPECT_FALSE(grid->GetGridOptions().Contains(goExtendVertLinesEh));
    lines->SetVertEmptySpaceStyle(dessSolidEh);
    EXPECT_TRUE(grid->OptionsEh().Contains(dghExtendVertLines));
    EXPECT_TRUE(grid->GetGridOptions().Contains(goExtendVertLinesEh));
}

// A default scheme resolves to themed with themes on, to flat without themes in a flat grid, and
// otherwise to classic; an own classic scheme is kept.
TEST_F(ParamsTest, ActualColorScheme)
{
    TDBGridLineParamsEh* lines = grid->GridLineParams();
    struct Case {
        TDBGridLinesColorSchemeEh Own;
        bool Themes, Flat;
        TDBGridLinesColorSchemeEh Expected;
    };
    const Case cases[] = {
        {glcsClassicEh, true, true, glcsClassicEh},
        {glcsDefaultEh, true, false, glcsThemedEh},   // the title is themed
        {glcsDefaultEh, false, true, glcsFlatEh},
        {glcsDefaultEh, false, false, glcsClassicEh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Own << " " << c.Themes << " " << c.Flat);
        ThemesScope themes(c.Themes);
        grid->SetFlat(c.Flat);
        lines->SetColorScheme(c.Own);
        EXPECT_EQ(lines->GetActualColorScheme(), c.Expected);
    }
}

// The contra line takes the bright colour only while the footer is flat and clWindow; a 3D footer
// or another footer colour gives the dark colour.
TEST_F(ParamsTest, ContraVerticalLineIsBrightOnlyOverAFlatWindowColouredFooter)
{
    TDBGridLineParamsEh* lines = grid->GridLineParams();
    lines->SetDarkColor(clNavy);
    lines->SetBrightColor(clSilver);
    grid->FooterParams()->SetColor(clWindow);
    EXPECT_EQ(lines->GetVertAreaContraVertColor(), clSilver);
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghFooter3D});
    EXPECT_EQ(lines->GetVertAreaContraVertColor(), clNavy);
    grid->SetOptionsEh(grid->OptionsEh() - TDBGridEhOptions{dghFooter3D});
    grid->FooterParams()->SetColor(clYellow);
    EXPECT_EQ(lines->GetVertAreaContraVertColor(), clNavy);
}

// ============================================================================================
// Empty-data text
// ============================================================================================

class EmptyDataInfoTest : public DBGridOverMemTable {};

// The text shows only when active, over an open, empty dataset whose controls are enabled and
// which is reached through a data source.
TEST_F(EmptyDataInfoTest, ShowsOnlyOverAnOpenEmptyDataset)
{
    TGridEmptyDataInfoEh* info = grid->EmptyDataInfo();
    EXPECT_FALSE(info->Showing());   // not active
    info->SetActive(true);
    // The fixture's table holds three rows, so the text stays hidden until the table is emptied.
    EXPECT_FALSE(info->Showing());   // three rows
    table->EmptyTable();
    EXPECT_TRUE(info->Showing());
    // With no own text set, the effective text is the built-in one.
    EXPECT_EQ(info->EffectiveText(), QStringLiteral("Нет данных"));
    // A table being filled elsewhere (controls disabled) is not read.
    table->DisableControls();
    EXPECT_FALSE(info->Showing());
    table->EnableControls();
    EXPECT_TRUE(info->Showing());
    // A closed table counts as no data to describe, so nothing shows; neither does a grid without
    // a data source.
    table->Close();
    EXPECT_FALSE(info->Showing());
    grid->SetDataSource(nullptr);
    EXPECT_FALSE(info->Showing());
}

// The centre is checked by comparing sums of edges, which avoids halving and leaves 1 pixel for an
// odd difference; the width is the text width plus 10.
TEST_F(EmptyDataInfoTest, TextIsCentredInTheClientArea)
{
    TGridEmptyDataInfoEh* info = grid->EmptyDataInfo();
    info->SetText(QStringLiteral("Пусто"));
    const TRect r = info->InfoRect();
    const TRect client = grid->ClientRect();
    EXPECT_LE(std::abs((r.Left + r.Right) - (client.Left + client.Right)), 1);
    EXPECT_LE(std::abs((r.Top + r.Bottom) - (client.Top + client.Bottom)), 1);
    EXPECT_EQ(r.Width(), MeasureCanvasEh(info->Font())->TextWidth(QStringLiteral("Пусто")) + 10);
}

// The font takes the grid's size but keeps its grey colour, even when the grid font turns red,
// while ParentFont stays on.
TEST_F(EmptyDataInfoTest, FontFollowsTheGridFontButStaysGrey)
{
    TGridEmptyDataInfoEh* info = grid->EmptyDataInfo();
    EXPECT_EQ(info->Font()->GetColor(), clGray);
    grid->Font()->SetSize(16);
    grid->Font()->SetColor(clRed);
    EXPECT_EQ(info->Font()->GetSize(), 16);
    EXPECT_EQ(info->Font()->GetColor(), clGray);
    EXPECT_TRUE(info->ParentFont());

    // An own size clears ParentFont and makes Font stored, so the grid's later 12 no longer
    // reaches it.
    info->Font()->SetSize(8);
    EXPECT_FALSE(info->ParentFont());
    EXPECT_TRUE(Stored(info, "Font"));
    grid->Font()->SetSize(12);
    EXPECT_EQ(info->Font()->GetSize(), 8);
}

// While the empty-data text follows the grid's size and name, its colour, style and pitch stay
// its own: they go with the form, and it still follows the grid once read.
TEST_F(ParamsTest, EmptyDataTextKeepsItsOwnColourAndStyleThroughTheForm)
{
    // The classes are registered so that the reader can build them by their class names.
    RegisterClasses<TForm, TDBGridEh, TDataSource>();
    form->SetName(QStringLiteral("GridForm"));
    // With nothing of its own set, no EmptyDataInfo properties are written at all.
    EXPECT_FALSE(ComponentToText(form.get()).contains(QStringLiteral("EmptyDataInfo.")));

    TGridEmptyDataInfoEh* info = grid->EmptyDataInfo();
    info->Font()->SetColor(clMaroon);
    info->Font()->SetStyle(TFontStyles{fsBold});
    info->Font()->SetPitch(fpFixed);
    // ParentFont is switched on after the colour, style and pitch are set; these must stay, while
    // the size, 14, comes from the grid.
    info->SetParentFont(true);
    grid->Font()->SetSize(14);
    const QString text = ComponentToText(form.get());

    // Read into a new form; the grid is found under the name it was written with.
    auto copy = CreateUnique<TForm>(nullptr);
    ReadComponentRes(text.toUtf8(), copy.get());
    auto* read = dynamic_cast<TDBGridEh*>(copy->FindComponent(QStringLiteral("Grid")));
    ASSERT_NE(read, nullptr);
    TGridEmptyDataInfoEh* back = read->EmptyDataInfo();
    EXPECT_TRUE(back->ParentFont()) << text.toStdString();
    EXPECT_EQ(back->Font()->GetColor(), clMaroon) << text.toStdString();
    EXPECT_TRUE(back->Font()->GetStyle() == TFontStyles{fsBold});
    EXPECT_EQ(back->Font()->GetPitch(), fpFixed);
    EXPECT_EQ(back->Font()->GetSize(), 14);
    // ParentFont is still live after reading: the grid's new size reaches the empty-data font.
    read->Font()->SetSize(10);
    EXPECT_EQ(back->Font()->GetSize(), 10);
}

// Freeing a popup menu or image list clears the title's reference to it; the images are reached
// both through the grid and through TitleParams.
TEST_F(ParamsTest, TitleForgetsItsMenuAndImagesWhenTheyAreFreed)
{
    auto* menu = Create<TPopupMenu>(form.get());
    auto* images = Create<TImageList>(form.get());
    grid->TitleParams()->SetPopupMenu(menu);
    grid->SetTitleImages(images);
    EXPECT_EQ(grid->TitleParams()->Images(), images);
    delete menu;
    delete images;
    EXPECT_EQ(grid->TitleParams()->PopupMenu(), nullptr);
    EXPECT_EQ(grid->TitleImages(), nullptr);
}

// The scroll bars' settings and the indicator title's menu are written with the form and come
// back as written; settings left at their defaults are not written at all.
TEST_F(ParamsTest, ScrollBarSettingsAndTheIndicatorMenuGoWithTheForm)
{
    RegisterClasses<TForm, TDBGridEh, TPopupMenu, TDataSource>();
    form->SetName(QStringLiteral("GridForm"));
    // Scroll bars and indicator title left at their defaults write no properties at all.
    const QString plain = ComponentToText(form.get());
    EXPECT_FALSE(plain.contains(QStringLiteral("ScrollBar."))) << plain.toStdString();
    EXPECT_FALSE(plain.contains(QStringLiteral("DropdownMenu"))) << plain.toStdString();

    auto* menu = Create<TPopupMenu>(form.get());
    menu->SetName(QStringLiteral("TitleMenu"));
    // DropdownMenu is a field set directly, not through a setter.
    grid->IndicatorTitle()->DropdownMenu = menu;
    // Cast to the horizontal bar class to reach its extra panel.
    auto* horz = static_cast<THorzDBGridEhScrollBar*>(grid->HorzScrollBar());
    horz->SetSmoothStep(false);
    horz->SetTracking(false);
    horz->SetSize(11);
    horz->ExtraPanel()->SetVisible(true);
    grid->VertScrollBar()->SetSmoothStep(true);
    grid->VertScrollBar()->SetVisibleMode(sbAlwaysShowEh);
    grid->VertScrollBar()->SetSize(13);
    const QString text = ComponentToText(form.get());
    // The bar's visibility is written as VisibleMode, never as the old Visible property.
    EXPECT_FALSE(text.contains(QStringLiteral("ScrollBar.Visible ="))) << text.toStdString();

    auto copy = CreateUnique<TForm>(nullptr);
    ReadComponentRes(text.toUtf8(), copy.get());
    auto* read = dynamic_cast<TDBGridEh*>(copy->FindComponent(QStringLiteral("Grid")));
    ASSERT_NE(read, nullptr);
    // The reference is resolved by name to the menu read into the copy, not the original menu.
    EXPECT_EQ(read->IndicatorTitle()->DropdownMenu, copy->FindComponent(QStringLiteral("TitleMenu")));
    EXPECT_NE(read->IndicatorTitle()->DropdownMenu, nullptr);
    auto* readHorz = static_cast<THorzDBGridEhScrollBar*>(read->HorzScrollBar());
    EXPECT_FALSE(readHorz->SmoothStep());
    EXPECT_FALSE(readHorz->Tracking());
    EXPECT_EQ(readHorz->Size(), 11);
    EXPECT_TRUE(readHorz->ExtraPanel()->Visible());
    EXPECT_TRUE(read->VertScrollBar()->SmoothStep());
    EXPECT_EQ(read->VertScrollBar()->VisibleMode(), sbAlwaysShowEh);
    EXPECT_EQ(read->VertScrollBar()->Size(), 13);
    // Tracking of the vertical bar was never changed and reads back as on.
    EXPECT_TRUE(read->VertScrollBar()->Tracking());
    // The grid reads back exactly as written (the forms differ only in being shown).
    const auto gridPart = [](const QString& T) { return T.mid(T.indexOf(QStringLiteral("object Grid:"))).toStdString(); };
    // Only the text from the grid's object onward is compared, since the two forms differ before
    // it.
    EXPECT_EQ(gridPart(ComponentToText(copy.get())), gridPart(text));

    // Old forms that hide a bar through Visible still hide it.
    ReadComponentRes("object Grid: TDBGridEh\n  VertScrollBar.Visible = False\nend\n", read);
    // The old Visible = False is read as the never-show mode.
    EXPECT_EQ(read->VertScrollBar()->VisibleMode(), sbNeverShowEh);

    // A freed menu is forgotten.
    delete menu;
    // Deleting the menu notifies the grid, which clears the field.
    EXPECT_EQ(grid->IndicatorTitle()->DropdownMenu, nullptr);
}

// ============================================================================================
// Background
// ============================================================================================

class BackgroundTest : public DBGridOverMemTable {};

TEST_F(BackgroundTest, ExcludedAreasMoveTheEdgesToTheDataCells)
{
    // A footer row is added so that there is a footer area to exclude.
    grid->SetFooterRowCount(1);
    PumpDBGrid();
    TDBGridBackgroundDataEh* bg = grid->BackgroundData();
    const TRect whole = bg->BoundRect();
    const TRect firstData = grid->CellRect(grid->IndicatorOffset(), grid->TopDataOffset());
    // The footer row is at raw row index RowCount, just past the rows CellRect was given for data.
    const TRect footer = grid->CellRect(grid->IndicatorOffset(), grid->RowCount());
    ASSERT_GT(firstData.Top, whole.Top);
    ASSERT_GT(firstData.Left, whole.Left);
    ASSERT_LT(footer.Top, whole.Bottom);

    // Each area is excluded alone and switched back before the next, so each check moves exactly
    // one edge to the data cells.
    bg->SetExcludeTitle(true);
    EXPECT_EQ(bg->BoundRect(), TRect(whole.Left, firstData.Top, whole.Right, whole.Bottom));
    bg->SetExcludeTitle(false);
    bg->SetExcludeIndicator(true);
    EXPECT_EQ(bg->BoundRect(), TRect(firstData.Left, whole.Top, whole.Right, whole.Bottom));
    bg->SetExcludeIndicator(false);
    bg->SetExcludeFooter(true);
    EXPECT_EQ(bg->BoundRect(), TRect(whole.Left, whole.Top, whole.Right, footer.Top));
}

// Columns are few and wide, rows many: the horizontal bar moves by pixels, the vertical one by
// whole rows, and the bar's line, end and thumb land where they say.
class ScrollBarDefaultsTest : public DBGridOverMemTable {};

TEST_F(ScrollBarDefaultsTest, ColumnsScrollByPixelsAndRowsByWholeRows)
{
    EXPECT_TRUE(grid->HorzScrollBar()->SmoothStep());
    EXPECT_FALSE(grid->VertScrollBar()->SmoothStep());
    // At 250 pixels each the columns are wider than the client area, as the assertion below
    // requires.
    for (int i = 0; i < grid->Columns()->Count(); ++i)
        grid->Columns()->Items(i)->SetWidth(250);
    PumpDBGrid();
    TGridAxisDataEh* h = grid->HorzAxis();
    const int left = grid->LeftCol();
    ASSERT_GT(h->RolLen(), h->RolClientLen());

    // One line right moves the position by one pixel step; the first column is only partly
    // scrolled out, so LeftCol is unchanged.
    grid->ScrollByCode(false, SB_LINERIGHT, 0, true);
    EXPECT_EQ(grid->HorzScrollPos(), h->GetScrollStep());
    EXPECT_EQ(grid->LeftCol(), left) << "the first column only partly scrolled out";
    grid->ScrollByCode(false, SB_THUMBPOSITION, 37, true);
    EXPECT_EQ(grid->HorzScrollPos(), 37);
    // SB_RIGHT stops at content length minus client length, where the last column ends at the
    // edge.
    grid->ScrollByCode(false, SB_RIGHT, 0, true);
    EXPECT_EQ(grid->HorzScrollPos(), h->RolLen() - h->RolClientLen()) << "the last column ends at the edge";
    grid->SetLeftCol(grid->LeftCol() + 1);
    EXPECT_EQ(grid->HorzScrollPos(), h->RolLen() - h->RolClientLen()) << "no empty band after the last column";
    // Widening the grid by 10 pixels shrinks the largest position, and the scroll position is
    // pulled back to it.
    grid->SetBounds(grid->Left(), grid->Top(), grid->Width() + 10, grid->Height());
    PumpDBGrid();
    EXPECT_EQ(grid->HorzScrollPos(), h->RolLen() - h->RolClientLen()) << "a wider grid pulls back to the new end";
}
namespace {

// The title and footer rows are as high as their fonts need, also when a font of their own is
// given up for the grid's again.
TEST_F(DBGridOverMemTable, TitleAndFooterRowsFollowTheirFontsBackToTheGrids)
{
    grid->SetFooterRowCount(1);
    PumpDBGrid();
    const int footer = grid->RowCount();
    // Pairs the title row height with the footer cell's height, so one comparison checks both
    // rows.
    const auto heights = [&] { return std::pair{grid->RowHeights(0), grid->CellRect(0, footer).Height()}; };
    const auto plain = heights();
    grid->TitleParams()->Font()->SetSize(20);
    grid->FooterParams()->Font()->SetSize(20);
    PumpDBGrid();
    const auto large = heights();
    ASSERT_GT(large.first, plain.first);
    ASSERT_GT(large.second, plain.second);
    // Giving the own fonts up for the grid's must shrink both rows back to the plain heights.
    grid->TitleParams()->SetParentFont(true);
    grid->FooterParams()->SetParentFont(true);
    PumpDBGrid();
    EXPECT_EQ(heights(), plain);
}

}  // namespace

namespace {

// The area settings written with the form come back as written: an own title or footer font
// whole (every one of its properties, not only the last read), switches and colours that were
// written stay put, and those left unwritten follow the grid again after reading.
TEST_F(ParamsTest, AreaSettingsAndOwnFontsComeBackFromTheForm)
{
    // Title, footer, indicator, empty-data and line settings are all changed so that one round
    // trip through the form text covers them.
    RegisterClasses<TForm, TDBGridEh, TPopupMenu, TDataSource>();
    form->SetName(QStringLiteral("GridForm"));
    grid->TitleParams()->SetColor(clRed);
    grid->TitleParams()->SetVertLines(false);
    grid->TitleParams()->SetSortMarkerStyle(smstFrameEh);
    grid->TitleParams()->Font()->SetSize(14);
    grid->TitleParams()->Font()->SetStyle(TFontStyles{fsBold});
    grid->FooterParams()->Font()->SetName(QStringLiteral("DejaVu Serif"));
    grid->FooterParams()->Font()->SetSize(11);
    grid->FooterParams()->SetHorzLines(false);
    grid->IndicatorParams()->SetRecNoShowStep(5);
    grid->EmptyDataInfo()->SetText(QStringLiteral("пусто"));
    grid->EmptyDataInfo()->SetActive(true);
    grid->GridLineParams()->SetVertEmptySpaceStyle(dessNonEh);
    // The text holds only what was written; unwritten settings such as the indicator colour are
    // left out.
    const QString text = ComponentToText(form.get());

    auto copy = CreateUnique<TForm>(nullptr);
    ReadComponentRes(text.toUtf8(), copy.get());
    auto* read = dynamic_cast<TDBGridEh*>(copy->FindComponent(QStringLiteral("Grid")));
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->TitleParams()->ParentFont());
    EXPECT_EQ(read->TitleParams()->Font()->GetSize(), 14);
    EXPECT_EQ(read->TitleParams()->Font()->GetStyle(), TFontStyles{fsBold});
    EXPECT_FALSE(read->FooterParams()->ParentFont());
    EXPECT_EQ(read->FooterParams()->Font()->GetName(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(read->FooterParams()->Font()->GetSize(), 11);
    EXPECT_EQ(read->TitleParams()->Color(), clRed);
    EXPECT_FALSE(read->TitleParams()->VertLines());
    EXPECT_EQ(read->TitleParams()->SortMarkerStyle(), smstFrameEh);
    EXPECT_FALSE(read->FooterParams()->HorzLines());
    EXPECT_EQ(read->IndicatorParams()->RecNoShowStep(), 5);
    EXPECT_EQ(read->EmptyDataInfo()->Text(), QStringLiteral("пусто"));
    EXPECT_TRUE(read->EmptyDataInfo()->Active());
    EXPECT_EQ(read->GridLineParams()->VertEmptySpaceStyle(), dessNonEh);
    // The empty-space style read back also clears dghExtendVertLines, as setting it does.
    EXPECT_FALSE(read->OptionsEh().Contains(dghExtendVertLines));
    const auto gridPart = [](const QString& T) { return T.mid(T.indexOf(QStringLiteral("object Grid:"))).toStdString(); };
    EXPECT_EQ(gridPart(ComponentToText(copy.get())), gridPart(text));

    // What was not written follows the grid read back; what was written does not.
    read->SetFixedColor(clYellow);
    // The indicator colour was not written and follows the new fixed colour; the title's written
    // red stays.
    EXPECT_EQ(read->IndicatorParams()->Color(), clYellow);
    EXPECT_EQ(read->TitleParams()->Color(), clRed);
    // The title font was written whole, so the grid's 20 does not reach it until ParentFont is
    // turned back on.
    read->Font()->SetSize(20);
    EXPECT_EQ(read->TitleParams()->Font()->GetSize(), 14);
    read->TitleParams()->SetParentFont(true);
    EXPECT_EQ(read->TitleParams()->Font()->GetSize(), 20);
}

}  // namespace
