// A data grid written with its form and read into a fresh one: the default column values, the
// tree, background and line settings, the grid's and its columns' events, and what a column
// keeps beside its bar settings (named values, drop-down form settings, image list) come back as
// they were set; what was left alone is not written at all.
#include "support/DBGridFixtures.h"

#include "components/foundation/core/DynVarsEh.h"
#include "components/foundation/ToolCtrlsEh_DropDowns.h"
#include "platform/rtl/Filer.h"
#include "platform/vcl/ImgList.h"

#include <type_traits>

using namespace testsupport;

namespace {

// Gives each event a compile-time number, so each one can get a handler of its own.
template <int N> using EventTag = std::integral_constant<int, N>;

// Every event the test binds: the form's handler name and the event's place, on the grid or
// on its first column.
template <typename F> void ForEachEvent(F&& f)
{
    // The same list drives publishing, binding and checking, so the three stay in step. Each call
    // passes the tag, the handler name written in the form text, and the event's member pointer.
    f(EventTag<1>{}, "GridSelectionChanged", &TCustomDBGridEh::OnSelectionChanged);
    f(EventTag<2>{}, "GridCellClick", &TCustomDBGridEh::OnCellClick);
    f(EventTag<3>{}, "GridColEnter", &TCustomDBGridEh::OnColEnter);
    f(EventTag<4>{}, "GridColExit", &TCustomDBGridEh::OnColExit);
    f(EventTag<5>{}, "GridColumnMoved", &TCustomDBGridEh::OnColumnMoved);
    f(EventTag<6>{}, "GridColWidthsChanged", &TCustomDBGridEh::OnColWidthsChanged);
    f(EventTag<7>{}, "GridTitleClick", &TCustomDBGridEh::OnTitleClick);
    f(EventTag<8>{}, "GridTitleBtnClick", &TCustomDBGridEh::OnTitleBtnClick);
    f(EventTag<9>{}, "GridCheckButton", &TCustomDBGridEh::OnCheckButton);
    f(EventTag<10>{}, "GridGetCellParams", &TCustomDBGridEh::OnGetCellParams);
    f(EventTag<11>{}, "GridGetFooterParams", &TCustomDBGridEh::OnGetFooterParams);
    f(EventTag<12>{}, "GridGetRowHeight", &TCustomDBGridEh::OnGetRowHeight);
    f(EventTag<13>{}, "GridIndicatorTitleMouseDown", &TCustomDBGridEh::OnIndicatorTitleMouseDown);
    f(EventTag<14>{}, "GridBuildIndicatorTitleMenu", &TCustomDBGridEh::OnBuildIndicatorTitleMenu);
    f(EventTag<15>{}, "GridNavigatorPanelButtonClick", &TCustomDBGridEh::OnNavigatorPanelButtonClick);
    // Events declared on the column class; their holder is the grid's first column.
    f(EventTag<16>{}, "SumAdvDrawDataCell", &TColumnEh::OnAdvDrawDataCell);
    f(EventTag<17>{}, "SumCheckDrawRequiredState", &TColumnEh::OnCheckDrawRequiredState);
    f(EventTag<18>{}, "SumDataHintShow", &TColumnEh::OnDataHintShow);
    f(EventTag<19>{}, "SumGetHideDuplicatesValue", &TColumnEh::OnGetHideDuplicatesValue);
    f(EventTag<20>{}, "SumHintShowPause", &TColumnEh::OnHintShowPause);
    // Declared on the bar base class; HolderOf also sends these to the first column.
    f(EventTag<21>{}, "SumOpenDropDownForm", &TAxisBarEh::OnOpenDropDownForm);
    f(EventTag<22>{}, "SumCloseDropDownForm", &TAxisBarEh::OnCloseDropDownForm);
}

// The Grid and Images fields are published, so reading the form text fills them with the
// components it creates by name.
class TGridSettingsForm : public TForm {
    DOV_PERSISTENT(TGridSettingsForm, TForm)
public:
    explicit TGridSettingsForm(TComponent* AOwner) : TForm(AOwner) {}
    TDBGridEh* Grid = nullptr;
    TImageList* Images = nullptr;
    // One handler per event, kept apart by N, so that two events of one kind cannot swap.
    template <int N, typename R, typename... A> R Handle(A...) { return R(); }
    // The null delegate pointer serves only to deduce the return and argument types; the result is
    // the member pointer to Handle for that N.
    template <int N, typename R, typename... A> static auto HandlerOf(Delegate<R(A...)>*)
    {
        R (TGridSettingsForm::*handler)(A...) = &TGridSettingsForm::Handle<N, R, A...>;
        return handler;
    }
};

// Publishes both component fields and, for every event, a method under its handler name.
DOV_PUBLISHED(TGridSettingsForm)
{
    P.Field("Grid", &TGridSettingsForm::Grid);
    P.Field("Images", &TGridSettingsForm::Images);
    // D is deduced as the event's delegate type from the member pointer, which gives HandlerOf the
    // signature it needs.
    ForEachEvent([&P]<int N, typename H, typename D>(EventTag<N>, const char* name, D H::*) {
        P.Method(name, TGridSettingsForm::HandlerOf<N>(static_cast<D*>(nullptr)));
    });
}

// Events declared on TAxisBarEh or a class derived from it are held by the first column; all
// others by the grid.
template <typename H> H* HolderOf(TDBGridEh* Grid)
{
    if constexpr (std::is_base_of_v<TAxisBarEh, H>)
        return Grid->Columns()->Items(0);
    else
        return Grid;
}

std::unique_ptr<TGridSettingsForm> MakeSettingsForm()
{
    // Registration lets the reader create each class from the name written in the text.
    RegisterClasses<TGridSettingsForm, TDBGridEh, TImageList>();
    auto form = CreateUnique<TGridSettingsForm>(nullptr);
    // Components are written and referred to by name, and the column's ImageList reference is
    // written through "Images".
    form->SetName(QStringLiteral("SettingsForm"));
    form->Images = Create<TImageList>(form.get());
    form->Images->SetName(QStringLiteral("Images"));
    form->Grid = Create<TDBGridEh>(form.get());
    form->Grid->SetName(QStringLiteral("Grid"));
    form->Grid->SetParent(form.get());
    // Sum is changed by the test and Name is left alone, to show that untouched column values stay
    // derived.
    form->Grid->Columns()->Add()->SetFieldName(QStringLiteral("Sum"));
    form->Grid->Columns()->Add()->SetFieldName(QStringLiteral("Name"));
    return form;
}

// Every setting the test changes, away from its default.
void ChangeEverything(TGridSettingsForm* Form)
{
    TDBGridEh* grid = Form->Grid;
    TColumnDefValuesEh* defs = grid->ColumnDefValues();
    defs->SetAlwaysShowEditButton(true);
    defs->SetAutoDropDown(true);
    defs->SetDblClickNextVal(true);
    defs->SetDropDownShowTitles(true);
    defs->SetDropDownSizing(true);
    defs->SetEndEllipsis(true);
    defs->Footer()->SetToolTips(true);
    defs->SetHighlightRequired(true);
    defs->SetLayout(tlCenter);
    defs->SetToolTips(true);
    defs->Title()->SetAlignment(taCenter);
    defs->Title()->SetColor(clAqua);
    defs->Title()->SetEndEllipsis(true);
    defs->Title()->SetOrientation(tohVertical);
    defs->Title()->SetShowImageAndText(true);
    defs->Title()->SetTitleButton(true);
    defs->Title()->SetToolTips(true);

    grid->TreeViewParams()->SetGlyphStyle(tvgsExplorerThemedEh);
    grid->TreeViewParams()->SetShowTreeLines(false);

    TDBGridBackgroundDataEh* back = grid->BackgroundData();
    // A 4x3 bitmap gives the background picture content to write, and the sizes to check on
    // reading.
    back->Picture()->Bitmap()->SetSize(4, 3);
    back->SetPlacement(ipTileEh);
    back->SetHorzMargin(3);
    back->SetVertMargin(4);
    back->SetVisible(true);
    back->SetExcludeTitle(true);
    back->SetExcludeIndicator(true);
    back->SetExcludeFooter(true);

    TDBGridLineParamsEh* lines = grid->GridLineParams();
    lines->SetDarkColor(clMaroon);
    lines->SetBrightColor(clSilver);
    lines->SetDataVertColor(clTeal);
    lines->SetDataHorzColor(clOlive);
    lines->SetDataVertLines(false);
    lines->SetDataHorzLines(false);
    lines->SetDataBoundaryColor(clNavy);
    lines->SetGridBoundaries(true);
    lines->SetColorScheme(glcsFlatEh);
    lines->SetVertEmptySpaceStyle(dessSolidEh);

    // Setters under the old names; the written text must still hold only the title parameters'
    // names.
    grid->SetUseMultiTitle(true);
    grid->SetVTitleMargin(6);
    grid->SetTitleHeight(30);
    grid->SetTitleLines(2);

    TColumnEh* sum = grid->Columns()->Items(0);
    sum->DynProps()->CreateDynVar(QStringLiteral("Счёт"), Variant(5));
    sum->DynProps()->CreateDynVar(QStringLiteral("Примечание"), Variant(QStringLiteral("итог")));
    TDropDownFormCallParamsEh* dd = sum->DropDownFormParams();
    dd->SetAlign(daRight);
    dd->SetFormWidth(320);
    dd->SetFormHeight(240);
    dd->SetPassParams(pspByFieldNamesEh);
    dd->SetPassFieldNames(QStringLiteral("Sum;Name"));
    dd->SetAssignBackFieldNames(QStringLiteral("Sum"));
    dd->SetSaveFormSize(false);
    // A reference to a component on the same form, written by name and reconnected on reading.
    sum->SetImageList(Form->Images);
    sum->SetLimitTextToListValues(true);

    ForEachEvent([Form, grid]<int N, typename H, typename D>(EventTag<N>, const char*, D H::*field) {
        // Builds a delegate bound to the form and the handler for N, and stores it in the event on
        // its holder.
        HolderOf<H>(grid)->*field = D(Form, TGridSettingsForm::HandlerOf<N>(static_cast<D*>(nullptr)));
    });
}

}  // namespace

TEST(GridFormStream, EverySettingChangedComesBackInAFreshForm)
{
    const auto source = MakeSettingsForm();
    ChangeEverything(source.get());
    const QString text = ComponentToText(source.get());
    // The title settings under their old names go with the title parameters only.
    for (const char* old : {" UseMultiTitle =", " VTitleMargin =", " TitleHeight =", " TitleLines =",
                            "LinesStored ="})
        EXPECT_FALSE(text.contains(QLatin1String(old))) << old << "\n" << text.toStdString();

    // A fresh form has no Grid or Images until the read creates and assigns them.
    auto copy = CreateUnique<TGridSettingsForm>(nullptr);
    ReadComponentRes(text.toUtf8(), copy.get());
    ASSERT_NE(copy->Grid, nullptr);
    ASSERT_NE(copy->Images, nullptr);
    TDBGridEh* grid = copy->Grid;

    TColumnDefValuesEh* defs = grid->ColumnDefValues();
    EXPECT_TRUE(defs->AlwaysShowEditButton());
    EXPECT_TRUE(defs->AutoDropDown());
    EXPECT_TRUE(defs->DblClickNextVal());
    EXPECT_TRUE(defs->DropDownShowTitles());
    EXPECT_TRUE(defs->DropDownSizing());
    EXPECT_TRUE(defs->EndEllipsis());
    EXPECT_TRUE(defs->Footer()->ToolTips());
    EXPECT_TRUE(defs->HighlightRequired());
    EXPECT_EQ(defs->Layout(), tlCenter);
    EXPECT_TRUE(defs->ToolTips());
    EXPECT_EQ(defs->Title()->Alignment(), taCenter);
    EXPECT_EQ(defs->Title()->Color(), clAqua);
    EXPECT_TRUE(defs->Title()->EndEllipsis());
    EXPECT_EQ(defs->Title()->Orientation(), tohVertical);
    EXPECT_TRUE(defs->Title()->ShowImageAndText());
    EXPECT_TRUE(defs->Title()->TitleButton());
    EXPECT_TRUE(defs->Title()->ToolTips());

    EXPECT_EQ(grid->TreeViewParams()->GlyphStyle(), tvgsExplorerThemedEh);
    EXPECT_FALSE(grid->TreeViewParams()->ShowTreeLines());

    TDBGridBackgroundDataEh* back = grid->BackgroundData();
    EXPECT_EQ(back->Picture()->Width(), 4);
    EXPECT_EQ(back->Picture()->Height(), 3);
    EXPECT_EQ(back->Placement(), ipTileEh);
    EXPECT_EQ(back->HorzMargin(), 3);
    EXPECT_EQ(back->VertMargin(), 4);
    EXPECT_TRUE(back->Visible());
    EXPECT_TRUE(back->ExcludeTitle());
    EXPECT_TRUE(back->ExcludeIndicator());
    EXPECT_TRUE(back->ExcludeFooter());

    TDBGridLineParamsEh* lines = grid->GridLineParams();
    EXPECT_EQ(lines->OwnDarkColor(), clMaroon);
    EXPECT_EQ(lines->OwnBrightColor(), clSilver);
    EXPECT_EQ(lines->OwnDataVertColor(), clTeal);
    EXPECT_EQ(lines->OwnDataHorzColor(), clOlive);
    // The Stored flags show that both line switches were set explicitly, not derived from the
    // scheme.
    EXPECT_TRUE(lines->DataVertLinesStored());
    EXPECT_FALSE(lines->DataVertLines());
    EXPECT_TRUE(lines->DataHorzLinesStored());
    EXPECT_FALSE(lines->DataHorzLines());
    EXPECT_EQ(lines->DataBoundaryColor(), clNavy);
    EXPECT_TRUE(lines->GridBoundaries());
    EXPECT_EQ(lines->ColorScheme(), glcsFlatEh);
    EXPECT_EQ(lines->VertEmptySpaceStyle(), dessSolidEh);
    // Reading the line and title settings must leave both option sets as the source had them.
    EXPECT_EQ(grid->Options(), source->Grid->Options());
    EXPECT_EQ(grid->OptionsEh(), source->Grid->OptionsEh());

    EXPECT_TRUE(grid->UseMultiTitle());
    EXPECT_EQ(grid->VTitleMargin(), 6);
    EXPECT_EQ(grid->TitleHeight(), 30);
    EXPECT_EQ(grid->TitleLines(), 2);

    ASSERT_EQ(grid->Columns()->Count(), 2);
    TColumnEh* sum = grid->Columns()->Items(0);
    ASSERT_EQ(sum->DynProps()->Count(), 2);
    EXPECT_EQ(sum->DynProps()->FindDynVar(QStringLiteral("Счёт"))->AsInteger(), 5);
    EXPECT_EQ(sum->DynProps()->FindDynVar(QStringLiteral("Примечание"))->AsString(), QStringLiteral("итог"));
    TDropDownFormCallParamsEh* dd = sum->DropDownFormParams();
    EXPECT_EQ(dd->Align(), daRight);
    EXPECT_EQ(dd->FormWidth(), 320);
    EXPECT_EQ(dd->FormHeight(), 240);
    EXPECT_EQ(dd->PassParams(), pspByFieldNamesEh);
    EXPECT_EQ(dd->PassFieldNames(), QStringLiteral("Sum;Name"));
    EXPECT_EQ(dd->AssignBackFieldNames(), QStringLiteral("Sum"));
    EXPECT_FALSE(dd->SaveFormSize());
    // The reference resolves to the copy's own image list, not the source's.
    EXPECT_EQ(sum->ImageList(), copy->Images);
    EXPECT_TRUE(sum->LimitTextToListValuesStored());
    EXPECT_TRUE(sum->LimitTextToListValues());
    // The second column was left alone and keeps following the grid.
    EXPECT_FALSE(grid->Columns()->Items(1)->LimitTextToListValuesStored());
    EXPECT_EQ(grid->Columns()->Items(1)->ImageList(), nullptr);

    // Each event is bound to its own handler of the new form.
    ForEachEvent([&copy, grid]<int N, typename H, typename D>(EventTag<N>, const char* name, D H::*field) {
        // The expected delegate binds the copy and the handler for the same N, so any two events
        // that swapped would fail here.
        const D expected(copy.get(), TGridSettingsForm::HandlerOf<N>(static_cast<D*>(nullptr)));
        EXPECT_TRUE(HolderOf<H>(grid)->*field == expected) << name;
    });

    // Written again, the copy reads the same.
    EXPECT_EQ(ComponentToText(copy.get()).toStdString(), text.toStdString());
}

// A grid left as made writes none of these settings: derived colours and line switches stay
// derived, empty named values and default drop-down settings are not written.
TEST(GridFormStream, SettingsLeftAsMadeAreNotWritten)
{
    const auto form = MakeSettingsForm();
    const QString text = ComponentToText(form.get());
    // The leading space in " On" catches any event property at all. None is bound on this form.
    for (const char* name : {"ColumnDefValues", "TreeViewParams", "BackgroundData", "GridLineParams", "DynProps",
                             "DropDownFormParams", " ImageList =", "LimitTextToListValues", " UseMultiTitle", " VTitleMargin",
                             " TitleHeight", " TitleLines", " On"})
        EXPECT_FALSE(text.contains(QLatin1String(name))) << name << "\n" << text.toStdString();
}

class GridColumnImages : public DBGridOverMemTable {};

// A column's image list may live on another form, which can go first.
TEST_F(GridColumnImages, AColumnLetsGoOfAFreedImageList)
{
    // The image list is owned by another form, and freeing that form frees the list.
    auto other = CreateUnique<TForm>(nullptr);
    auto* images = Create<TImageList>(other.get());
    TColumnEh* sum = grid->FindFieldColumn(QStringLiteral("Sum"));
    ASSERT_NE(sum, nullptr);
    sum->SetImageList(images);
    // The column must drop its reference when the list is freed, or the repaint below would use
    // it.
    other.reset();
    EXPECT_EQ(sum->ImageList(), nullptr);
    grid->Repaint();
}
