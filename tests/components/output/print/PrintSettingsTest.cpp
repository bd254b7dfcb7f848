// The grid print component's settings, its stored form, the header and footer macros and the
// page arithmetic.
#include "components/output/PrnDbgeh.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "support/DBGridFixtures.h"

using namespace testsupport;
using namespace prnlayout;

namespace {

// Each test makes its own component with no owner, and the unique_ptr frees it when the test ends.
std::unique_ptr<TPrintDBGridEh> NewPrint() { return CreateUnique<TPrintDBGridEh>(nullptr); }

TEST(PrintSettings, OnlyMarginsOtherThanTwoAreStored)
{
    auto p = NewPrint();
    p->SetName(QStringLiteral("Prn"));
    // A new component has every margin at 2, so no margin is written at all.
    EXPECT_FALSE(ComponentToText(p.get()).contains(QStringLiteral("Margin")));
    p->Page()->SetLeftMargin(Currency::FromDouble(2.5));
    const QString text = ComponentToText(p.get());
    // Only the changed margin appears, under the dotted Page path. The unchanged top margin and
    // the empty title write nothing.
    EXPECT_TRUE(text.contains(QStringLiteral("Page.LeftMargin = 2.5")));
    EXPECT_FALSE(text.contains(QStringLiteral("TopMargin")));
    EXPECT_FALSE(text.contains(QStringLiteral("Title")));

    auto back = NewPrint();
    // Reading the text back restores 2.5. The top margin, absent from the text, keeps its default
    // of 2.
    ReadComponentRes(text.toUtf8(), back.get());
    EXPECT_EQ(back->Page()->LeftMargin(), Currency::FromDouble(2.5));
    EXPECT_EQ(back->Page()->TopMargin(), Currency::FromInt(2));
}

TEST(PrintSettings, SwitchingUnitsConvertsMarginsButNotWhileLoading)
{
    auto p = NewPrint();
    // Switching to inches divides the default 2 by 2.54: 0.78740… is held to four decimals as
    // 0.7874.
    p->SetUnits(Inches);
    EXPECT_EQ(p->Page()->TopMargin(), Currency::FromDouble(0.7874));
    p->SetUnits(MM);
    // Switching back multiplies the stored 0.7874 by 2.54, so the conversion starts from the
    // rounded value rather than the original 2.
    EXPECT_EQ(p->Page()->TopMargin(), Currency::FromDouble(0.7874 * 2.54));

    auto loaded = NewPrint();
    // Units comes after the margin in the text, yet the margin stays the 1 that was read: while
    // loading, a unit change converts nothing. The unwritten left margin stays at 2.
    ReadComponentRes(QByteArrayLiteral("object Prn: TPrintDBGridEh\n"
                                       "  Page.TopMargin = 1\n"
                                       "  Units = Inches\n"
                                       "end\n"),
                     loaded.get());
    EXPECT_EQ(loaded->Units(), Inches);
    EXPECT_EQ(loaded->Page()->TopMargin(), Currency::FromInt(1));
    EXPECT_EQ(loaded->Page()->LeftMargin(), Currency::FromInt(2));
}

TEST(PrintSettings, HeaderTextsFontAndLineAreCopiedNotShared)
{
    TPageColontitle a;
    a.LeftText()->Add(QStringLiteral("Лист &[Page]"));
    a.Font()->SetName(QStringLiteral("Tahoma"));
    a.SetLineType(pcltDoubleLine);
    auto p = NewPrint();
    // The source is cleared right after the assignment. The header still holding the line shows it
    // keeps its own lists, font and rule.
    p->SetPageHeader(&a);
    a.LeftText()->Clear();
    EXPECT_EQ(p->PageHeader()->LeftText()->Strings(0), QStringLiteral("Лист &[Page]"));
    EXPECT_EQ(p->PageHeader()->Font()->GetName(), QStringLiteral("Tahoma"));
    EXPECT_EQ(p->PageHeader()->LineType(), pcltDoubleLine);
}

// The texts before and after the grid are stored as their rich text, each only when it has a
// line, and come back with their formatting.
TEST(PrintSettings, TextsBeforeAndAfterTheGridAreStoredOnlyWhenTheyHoldText)
{
    auto p = NewPrint();
    p->SetName(QStringLiteral("Prn"));
    // Calling the getter creates the rich text, but with no line in it nothing is stored.
    p->AfterGridText();   // made, but empty
    EXPECT_FALSE(ComponentToText(p.get()).contains(QStringLiteral("GridText_Data")));

    // A rich text with one bold run, whose single plain line reads "Akt sverki".
    TStringStream bold(QStringLiteral("{\\rtf1\\ansi {\\b Akt} sverki}"));
    p->BeforeGridText()->LoadFromStream(&bold);
    const QString text = ComponentToText(p.get());
    EXPECT_TRUE(text.contains(QStringLiteral("BeforeGridText_Data")));
    EXPECT_FALSE(text.contains(QStringLiteral("AfterGridText_Data")));

    auto back = NewPrint();
    ReadComponentRes(text.toUtf8(), back.get());
    ASSERT_EQ(back->BeforeGridText()->Count(), 1);
    EXPECT_EQ(back->BeforeGridText()->Strings(0), QStringLiteral("Akt sverki"));
    EXPECT_EQ(back->AfterGridText()->Count(), 0);

    // Assigning copies the formatted form, not the bare lines.
    auto copy = NewPrint();
    copy->SetAfterGridText(back->BeforeGridText());
    TMemoryStream saved;
    copy->AfterGridText()->SaveToStream(&saved);
    // Wraps the bytes of the saved stream so the rich text control words can be searched.
    const QByteArray rtf(static_cast<const char*>(saved.Memory()), qsizetype(saved.Size()));
    // The bold control word survives the copy, which bare lines would have lost.
    EXPECT_TRUE(rtf.contains("\\b")) << rtf.constData();
    EXPECT_EQ(copy->AfterGridText()->Strings(0), QStringLiteral("Akt sverki"));
}

// A window holding a grid and its print component, with the window's handlers for its events.
class TPrintForm : public TForm {
    DOV_PERSISTENT(TPrintForm, TForm)
public:
    explicit TPrintForm(TComponent* AOwner) : TForm(AOwner) {}
    // These empty handlers give the names Before, After and Setup that the form text below assigns
    // to the print events.
    void Before(TObject*) {}
    void After(TObject*) {}
    void Setup(TObject*) {}
};

}  // namespace

// Publishes the three handlers by name, so that reading "OnBeforePrint = Before" can find the
// method on the form.
DOV_PUBLISHED(TPrintForm)
{
    P.Method("Before", &TPrintForm::Before);
    P.Method("After", &TPrintForm::After);
    P.Method("Setup", &TPrintForm::Setup);
}

namespace {

// Every setting the component publishes comes back from its window's form as it was written,
// a margin of none among them: a margin is written whenever it is not the default 2.
TEST(PrintSettings, EverySettingComesBackFromTheWindowsForm)
{
    // The reader must be able to make each class the form text names.
    RegisterClasses<TPrintForm, TDBGridEh, TPrintDBGridEh>();
    const QByteArray form = R"(object PrintForm: TPrintForm
  object Grid: TDBGridEh
  end
  object Prn: TPrintDBGridEh
    DBGridEh = Grid
    Options = [pghFitGridToPageWidth, pghColored, pghRowAutoStretch, pghFitingByColWidths, pghOptimalColWidths]
    Page.BottomMargin = 1.5
    Page.LeftMargin = 0.25
    Page.RightMargin = 3
    Page.TopMargin = 0
    PageFooter.CenterText.Strings = (
      'Лист &[Page] из &[Pages]')
    PageFooter.Font.Height = -13
    PageFooter.Font.Name = 'Tahoma'
    PageFooter.Font.Style = [fsBold]
    PageFooter.LineType = pcltDoubleLine
    PageHeader.LeftText.Strings = (
      'Слева'
      'вторая строка')
    PageHeader.RightText.Strings = (
      '&[Date]')
    PageHeader.Font.Name = 'Arial'
    PageHeader.LineType = pcltSingleLine
    PrintFontName = 'DejaVu Sans'
    Title.Strings = (
      'Сверка')
    Units = Inches
    OnAfterPrint = After
    OnBeforePrint = Before
    OnPrinterSetupDialog = Setup
  end
end
)";
    auto first = CreateUnique<TPrintForm>(nullptr);
    // The form is read, written, read into a fresh form and written again. Equal texts show that
    // writing and reading lose no setting.
    ReadComponentRes(form, first.get());
    const QString text = ComponentToText(first.get());
    auto second = CreateUnique<TPrintForm>(nullptr);
    ReadComponentRes(text.toUtf8(), second.get());
    EXPECT_EQ(ComponentToText(second.get()), text);

    auto* p = dynamic_cast<TPrintDBGridEh*>(second->FindComponent(QStringLiteral("Prn")));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->DBGridEh(), second->FindComponent(QStringLiteral("Grid")));
    EXPECT_EQ(p->Options().Bits(), TPrintDBGridEhOptions({pghFitGridToPageWidth, pghColored, pghRowAutoStretch,
                                                          pghFitingByColWidths, pghOptimalColWidths})
                                       .Bits());
    // Read as written in inches, not converted.
    EXPECT_EQ(p->Units(), Inches);
    // Currency() is zero. The top margin of 0 was written because it differs from the default 2,
    // and it comes back as zero rather than as the default.
    EXPECT_EQ(p->Page()->TopMargin(), Currency()) << text.toStdString();
    EXPECT_EQ(p->Page()->BottomMargin(), Currency::FromDouble(1.5));
    EXPECT_EQ(p->Page()->LeftMargin(), Currency::FromDouble(0.25));
    EXPECT_EQ(p->Page()->RightMargin(), Currency::FromInt(3));
    EXPECT_EQ(p->PageFooter()->CenterText()->Strings(0), QStringLiteral("Лист &[Page] из &[Pages]"));
    EXPECT_EQ(p->PageFooter()->Font()->GetHeight(), -13);
    EXPECT_EQ(p->PageFooter()->LineType(), pcltDoubleLine);
    EXPECT_EQ(p->PageHeader()->LeftText()->Count(), 2);
    EXPECT_EQ(p->PageHeader()->RightText()->Strings(0), QStringLiteral("&[Date]"));
    EXPECT_EQ(p->PageHeader()->Font()->GetName(), QStringLiteral("Arial"));
    EXPECT_EQ(p->PageHeader()->LineType(), pcltSingleLine);
    EXPECT_EQ(p->PrintFontName(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(p->Title()->Strings(0), QStringLiteral("Сверка"));
    EXPECT_TRUE(p->OnBeforePrint);
    EXPECT_TRUE(p->OnAfterPrint);
    EXPECT_TRUE(p->OnPrinterSetupDialog);
}

class PrintGridBinding : public DBGridOverMemTable {};

TEST_F(PrintGridBinding, FreeingTheGridEmptiesTheProperty)
{
    auto p = NewPrint();
    p->SetDBGridEh(grid);
    EXPECT_EQ(p->DBGridEh(), grid);
    // Deleting the grid must clear the component's link. The fixture's pointer is cleared so it is
    // not used after the free.
    delete grid;
    grid = nullptr;
    EXPECT_EQ(p->DBGridEh(), nullptr);
}

TEST(PrintMacros, EachMacroWhateverItsCase)
{
    TPrintMacrosEh m;
    m.Page = 3;
    m.Pages = 12;
    m.When = EncodeDate(2026, 3, 5) + EncodeTime(14, 7, 9, 0);
    struct Case {
        const char* In;
        const char* Out;
    } cases[] = {
        {"Лист &[Page] из &[Pages]", "Лист 3 из 12"},
        {"&[PAGES]/&[page]", "12/3"},
        {"&[ShortDate]", "05.03.2026"},
        {"&[Date]", "05.03.2026"},
        {"&[Time]", "14:07:09"},
        {"&&[Page] stays", "&&[Page] stays"},
        {"&[Pag]", "&[Pag]"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.Apply(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
    // The long date follows the locale, so only its leading day, not zero-padded, is checked.
    EXPECT_TRUE(m.Apply(QStringLiteral("&[LongDate]")).startsWith(QStringLiteral("5 ")));
    // UsesPages ignores case and is true for the total page count only, not for the current page.
    EXPECT_TRUE(TPrintMacrosEh::UsesPages(QStringLiteral("из &[pages]")));
    EXPECT_FALSE(TPrintMacrosEh::UsesPages(QStringLiteral("&[Page]")));
}

TEST(PrintSubstitutes, AValueHoldingItsOwnNameEnds)
{
    auto p = NewPrint();
    // The list holds name and value pairs, and names match in any case. The value of %Org%
    // contains %org%, yet it is not expanded again, so substitution ends after one pass.
    p->SetSubstitutes({QStringLiteral("%Org%"), QStringLiteral("ООО %org% и филиалы"), QStringLiteral("%Y%"),
                       QStringLiteral("2026")});
    EXPECT_EQ(p->Substituted(QStringLiteral("Отчёт %ORG% за %y%, %Org%")),
              QStringLiteral("Отчёт ООО %org% и филиалы за 2026, ООО %org% и филиалы"));
    // A new list replaces the old one whole, so %Org% is no longer known and stays as written.
    p->SetSubstitutes({QStringLiteral("%Y%"), QStringLiteral("2027")});
    EXPECT_EQ(p->Substituted(QStringLiteral("%Org% %Y%")), QStringLiteral("%Org% 2027"));
    // A list with an odd count has a name without a value and throws.
    EXPECT_THROW(p->SetSubstitutes({QStringLiteral("odd")}), EPrintLayoutEh);
}

TEST(PrintPage, MarginsAtThePrinterResolutionLessTheUnprintableOffset)
{
    TPageParams page;
    page.SetLeftMargin(Currency::FromInt(1));
    page.SetTopMargin(Currency::FromInt(1));
    page.SetRightMargin(Currency::FromInt(1));
    page.SetBottomMargin(Currency::FromInt(1));
    // A4 at 600 dpi with 100 unprintable pixels on each side.
    const TPageRect r = PageRect(&page, MM, 600, 600, 4760, 6816, 4960, 7016);
    EXPECT_EQ(r.Left, 236 - 100);
    EXPECT_EQ(r.Top, 236 - 100);
    EXPECT_EQ(r.Right, 4760 + 100 - 236);
    EXPECT_EQ(r.Bottom, 6816 + 100 - 236);
    // Each axis uses its own resolution: 1 inch is 300 pixels across and 600 down. With the paper
    // equal to the printable area, there is no offset.
    const TPageRect inches = PageRect(&page, Inches, 300, 600, 2480, 3508, 2480, 3508);
    EXPECT_EQ(inches.Left, 300);
    EXPECT_EQ(inches.Top, 600);
}

TEST(PrintPage, MarginsLargerThanThePaperAreRefused)
{
    TPageParams page;
    page.SetLeftMargin(Currency::FromInt(15));
    page.SetRightMargin(Currency::FromInt(15));
    // 15 + 15 = 30 across 4960 pixels at 600 dpi, which is a sheet 21 units wide, so the margins
    // are refused.
    EXPECT_THROW(PageRect(&page, MM, 600, 600, 4960, 7016, 4960, 7016), EPrintLayoutEh);
    TPageParams tall;
    tall.SetTopMargin(Currency::FromInt(40));
    EXPECT_THROW(PageRect(&tall, MM, 600, 600, 4960, 7016, 4960, 7016), EPrintLayoutEh);
    // Margins far past the paper, up to the largest the value holds, are refused too rather
    // than laid out as no margin at all.
    for (const Currency huge : {Currency::FromDouble(1e14), Currency::FromRaw(INT64_MAX)}) {
        for (void (TPageParams::*set)(Currency) : {&TPageParams::SetTopMargin, &TPageParams::SetBottomMargin,
                                                   &TPageParams::SetLeftMargin, &TPageParams::SetRightMargin}) {
            TPageParams one;
            (one.*set)(huge);
            EXPECT_THROW(PageRect(&one, MM, 600, 600, 4760, 6816, 4960, 7016), EPrintLayoutEh) << huge.ToDouble();
            EXPECT_THROW(PageRect(&one, MM, 600, 600, 4960, 7016, 4960, 7016), EPrintLayoutEh) << huge.ToDouble();
        }
    }
}

// A line is about a hundredth of an inch, and a coarse printer still draws one dot.
TEST(PrintPage, ALineIsAHundredthOfAnInchAndNeverVanishes)
{
    // 600 / 100 = 6 dots. 72 / 100 = 0.72 would round to nothing, so it is raised to 1.
    EXPECT_EQ(LineWidth(600, 600), 6);
    EXPECT_EQ(LineWidth(72, 72), 1);
}

TEST(PrintPage, ColumnsSplitIntoBandsAtColumnBoundaries)
{
    struct Case {
        std::vector<int> Widths;
        std::vector<int> Ends;
    } cases[] = {
        {{100, 100, 100}, {2}},
        {{400, 400, 400}, {1, 2}},
        {{2000, 100}, {0, 1}},      // a column wider than the page stands alone
        {{100, 2000, 100}, {0, 1, 2}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bands(c.Widths, 0, 1000, 6), c.Ends);
}

TEST(PrintPage, FittingByWidthsShrinksProportionallyAndTheLastColumnTakesTheRest)
{
    std::vector<int> w{300, 300, 401};
    // The total is 1001 and must shrink to 500. Each width scales by 500/1001 and is truncated:
    // 300 → 149 and 401 → 200.
    FitWidths(w, 500);
    EXPECT_EQ(w, (std::vector<int>{149, 149, 200}));
    std::vector<int> narrow{100, 100};
    // Widths that already fit are left unchanged.
    FitWidths(narrow, 500);
    EXPECT_EQ(narrow, (std::vector<int>{100, 100}));
}

TEST(PrintPage, ABlockTakesRowsWhileTheyFitAndAlwaysItsFirst)
{
    const std::vector<int> h{50, 50, 50, 500, 50};
    // 50 + 50 + 50 = 150 fits in 160, and adding the 500 would not, so the block takes 3 rows.
    EXPECT_EQ(BlockRows(h, 0, 160), 3);
    EXPECT_EQ(BlockRows(h, 3, 160), 1);   // taller than the page: alone, cut to it
    EXPECT_EQ(BlockRows(h, 4, 160), 1);
    // A start at the end of the list gives an empty block.
    EXPECT_EQ(BlockRows(h, 5, 160), 0);
}

TEST(PrintPage, HeaderHeightGrowsWithItsRule)
{
    // No text and no rule take no height. A 40-pixel text gets 30 more with no rule, 60 with a
    // single rule and 80 with a double one.
    EXPECT_EQ(ColontitleHeight(0, pcltNon, 600), 0);
    EXPECT_EQ(ColontitleHeight(40, pcltNon, 600), 70);
    EXPECT_EQ(ColontitleHeight(40, pcltSingleLine, 600), 100);
    EXPECT_EQ(ColontitleHeight(40, pcltDoubleLine, 600), 120);
}

}  // namespace
