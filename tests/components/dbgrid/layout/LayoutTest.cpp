// Column widths fitted to the client, dragged widths, frozen columns, width optimisation and
// the layout kept in ini files and the registry.
#include "support/DBGridFixtures.h"

#include "components/dbgrid/DBGridEh_Columns.h"
#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Registry.h"
#include "platform/vcl/Forms.h"
#include "support/ErrorCapture.h"

#include <QWidget>
#include <map>
#include <ostream>

using namespace testsupport;

namespace {

// Runs the grid over a memory table with a column for every field. Registry writes are redirected
// into a temporary directory for each test.
class LayoutGrid : public DBGridOverMemTable {
protected:
    // Holds the registry store file and layout.ini. Both go away with the fixture.
    QTemporaryDir dir;
    void SetUp() override
    {
        DBGridOverMemTable::SetUp();
        grid->Columns()->AddAllColumns(true);
        PumpDBGrid();
        SetRegistryStoreFileName(dir.filePath(QStringLiteral("registry.dat")));
    }
    void TearDown() override
    {
        // The registry store is pointed away from the temporary directory before the base fixture
        // tears down.
        SetRegistryStoreFileName(QString());
        DBGridOverMemTable::TearDown();
    }
    TColumnEh* Col(const char* FieldName) const { return grid->FindFieldColumn(QLatin1String(FieldName)); }
    // Lists the field names in collection order, which is the order the restore tests compare.
    QStringList Order() const
    {
        QStringList names;
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            names << grid->Columns()->Items(i)->FieldName();
        return names;
    }
    QString IniFile() const { return dir.filePath(QStringLiteral("layout.ini")); }
    // Writes one entry under key "Grid." plus Key in section S, the form that a column's layout
    // entry is read under.
    void WriteIni(const QString& Key, const QString& Value)
    {
        TIniFile ini(IniFile());
        ini.WriteString(QStringLiteral("S"), QStringLiteral("Grid.") + Key, Value);
    }
    // Three visible fitting columns, each starting from 100.
    void ThreeFittingColumns()
    {
        // Kind is hidden, leaving three visible columns that each have a width of 100 to fit from.
        Col("Kind")->SetVisible(false);
        for (const char* f : {"Code", "Name", "Sum"})
            Col(f)->SetWidth(100);
    }
    // Gives the MinAutoFitWidth at which the three visible columns fit to 302 together. The
    // indicator width without its line, one line per column and 1 more are added on top. For
    // example, with a 1-pixel line and a 12-wide indicator: 302 + 12 - 1 + 3 + 1 = 317.
    int Available302()
    {
        const int line = grid->GridLineWidth();
        return 302 + grid->ColWidths(0) - line + 3 * line + 1;
    }
};

}  // namespace

TEST_F(LayoutGrid, RegistryLayoutGoesUnderTheFormClassAndOwnerPath)
{
    grid->SetName(QStringLiteral("InvDBGridEh"));
    // The section name is the form's class name followed by the grid's name. For a grid owned by a
    // frame, the owner's name and a dot are added before the grid's name.
    EXPECT_EQ(grid->LayoutSectionName(), form->ClassName() + QStringLiteral("InvDBGridEh"));
    auto* frame = Create<TComponent>(form.get());
    frame->SetName(QStringLiteral("Frame1"));
    auto* inner = Create<TDBGridEh>(frame);
    inner->SetName(QStringLiteral("InvDBGridEh"));
    EXPECT_EQ(inner->LayoutSectionName(), form->ClassName() + QStringLiteral("Frame1.InvDBGridEh"));

    Col("Sum")->SetWidth(80);
    TRegIniFile reg(QStringLiteral("Software\\Dovrelin"));
    // A stale value is written into the section first, so the save can be seen to erase it.
    reg.WriteString(grid->LayoutSectionName(), QStringLiteral("Stale"), QStringLiteral("x"));
    grid->SaveColumnsLayout(&reg);
    const QString section = grid->LayoutSectionName();
    // The stored entry for Sum begins with its index 2 and its width 80.
    EXPECT_EQ(reg.ReadString(section, QStringLiteral("InvDBGridEh.Sum"), QString()), QStringLiteral("2,80,0,1,0,7,0,0,1"));
    EXPECT_FALSE(reg.ValueExists(section, QStringLiteral("Stale"))) << "the section is erased first";
}

TEST_F(LayoutGrid, GridLayoutRoundTripsThroughAnIniFile)
{
    Col("Name")->SetWidth(140);
    Col("Kind")->SetVisible(false);
    Col("Sum")->Title()->SetSortMarker(smDownEh);
    Col("Sum")->Title()->SetSortIndex(1);
    Col("Code")->SetIndex(3);
    grid->SetRowHeight(30);
    grid->SaveGridLayoutIni(IniFile(), QStringLiteral("S"), true);
    // The default key holds the row height and then the row lines: 30 and 0 here.
    EXPECT_EQ(TIniFile(IniFile()).ReadString(QStringLiteral("S"), QStringLiteral("(Default)"), QString()),
              QStringLiteral("30,0"));

    Col("Name")->SetWidth(60);
    Col("Kind")->SetVisible(true);
    Col("Sum")->Title()->SetSortMarker(smNoneEh);
    Col("Sum")->Title()->SetSortIndex(0);
    Col("Code")->SetIndex(0);
    grid->SetRowHeight(18);

    grid->RestoreGridLayoutIni(IniFile(), QStringLiteral("S"),
                               TDBGridEhRestoreParams{grpColIndexEh, grpColWidthsEh, grpSortMarkerEh, grpColVisibleEh,
                                                      grpRowHeightEh});
    // Every property changed after the save comes back: Code is at index 3, Name is 140 wide, Kind
    // is hidden and Sum is sorted descending as the first sort column.
    EXPECT_EQ(Order(), (QStringList{"Name", "Sum", "Kind", "Code"}));
    EXPECT_EQ(Col("Name")->Width(), 140);
    EXPECT_FALSE(Col("Kind")->Visible());
    EXPECT_EQ(Col("Sum")->Title()->SortMarker(), smDownEh);
    ASSERT_EQ(grid->SortMarkedColumns()->Count(), 1);
    EXPECT_EQ(grid->SortMarkedColumns()->Items(0), Col("Sum"));
    EXPECT_EQ(grid->RowHeight(), 30);
}

TEST_F(LayoutGrid, AnIndexAloneMovesTheColumnAndTheFirstClaimantWins)
{
    const int nameWidth = Col("Name")->Width();
    // An entry of only "3" moves Name to the end. Its width is kept, although widths are restored
    // too.
    WriteIni(QStringLiteral("Name"), QStringLiteral("3"));
    grid->RestoreColumnsLayoutIni(IniFile(), QStringLiteral("S"), TColumnEhRestoreParams{crpColIndexEh, crpColWidthsEh});
    EXPECT_EQ(Order(), (QStringList{"Code", "Sum", "Kind", "Name"}));
    EXPECT_EQ(Col("Name")->Width(), nameWidth);

    // Sum and Kind both claim position 0, Code and Name (no entry: its own place) position 3;
    // the first claimant in collection order gets the place.
    WriteIni(QStringLiteral("Name"), QString());
    WriteIni(QStringLiteral("Code"), QStringLiteral("3"));
    WriteIni(QStringLiteral("Kind"), QStringLiteral("0"));
    WriteIni(QStringLiteral("Sum"), QStringLiteral("0"));
    grid->RestoreColumnsLayoutIni(IniFile(), QStringLiteral("S"), TColumnEhRestoreParams{crpColIndexEh});
    EXPECT_EQ(Order(), (QStringList{"Sum", "Kind", "Name", "Code"}));
}

// A broken stored text for Name. The name field labels the test instance.
struct BadEntry {
    const char* Name;
    const char* Text;
};

class LayoutBadEntries : public LayoutGrid, public ::testing::WithParamInterface<BadEntry> {};

// Each broken entry leaves Name's width, visibility and position untouched. An entry for a field
// with no column, Vanished, is ignored.
TEST_P(LayoutBadEntries, KeepTheColumnAsItIs)
{
    Col("Name")->SetWidth(90);
    WriteIni(QStringLiteral("Name"), QString::fromUtf8(GetParam().Text));
    WriteIni(QStringLiteral("Vanished"), QStringLiteral("0,50,1,0,1,7,0,0,0"));
    grid->RestoreColumnsLayoutIni(IniFile(), QStringLiteral("S"),
                                  TColumnEhRestoreParams{crpColIndexEh, crpColWidthsEh, crpColVisibleEh});
    EXPECT_EQ(Col("Name")->Width(), 90);
    EXPECT_TRUE(Col("Name")->Visible());
    EXPECT_EQ(Order(), (QStringList{"Code", "Name", "Sum", "Kind"}));
}

INSTANTIATE_TEST_SUITE_P(, LayoutBadEntries,
                         ::testing::Values(BadEntry{"ZeroWidth", "1,0"}, BadEntry{"HugeWidth", "1,1000000"},
                                           BadEntry{"Words", "one,wide,x,yes"}, BadEntry{"Empty", ""},
                                           BadEntry{"Separators", " , ,,  1 ,  , "}),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST_F(LayoutGrid, FrozenColumnsMustLeaveAScrollableOne)
{
    try {
        // Freezing all four columns throws, because at least one column must be left to scroll.
        grid->SetFrozenCols(4);
        FAIL() << "four frozen of four columns";
    } catch (const EInvalidGridOperationEh& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Frozen column count must be less than scrollable column count"));
    }
    grid->SetFrozenCols(2);
    // Two frozen columns plus the indicator give three fixed columns.
    EXPECT_EQ(grid->FixedColCount(), 3);
    // A negative count is ignored, and the earlier 2 stays.
    grid->SetFrozenCols(-1);
    EXPECT_EQ(grid->FrozenCols(), 2);

    auto* bare = Create<TDBGridEh>(form.get());
    bare->SetParent(form.get());
    // A grid created without any columns added takes 3 frozen columns without the check.
    bare->SetFrozenCols(3);
    EXPECT_EQ(bare->FrozenCols(), 3);
}

TEST_F(LayoutGrid, FittingSpreadsTheRoundingFromTheLastColumn)
{
    ThreeFittingColumns();
    grid->SetWidth(200);
    // The grid is only 200 wide, so the minimum fit width is what sets the 302 the columns share.
    grid->SetMinAutoFitWidth(Available302());
    grid->SetAutoFitColWidths(true);
    // Three weights of 100 spread over 302 come to about 100.67 each. The rounding gives 101, 101
    // and 100.
    EXPECT_EQ(Col("Code")->Width(), 101);
    EXPECT_EQ(Col("Name")->Width(), 101);
    EXPECT_EQ(Col("Sum")->Width(), 100);

    grid->SetAutoFitColWidths(false);
    // Switching fitting off gives the 100 back, because each column keeps its initial width.
    EXPECT_EQ(Col("Code")->Width(), 100) << "switching off gives the initial widths back";
}

// A grid read from its form text fits its columns from the widths the text gives them.
TEST_F(LayoutGrid, AFittedGridReadFromItsFormKeepsTheGivenProportions)
{
    // The class is registered so that ReadComponentRes can create the grid from the text.
    RegisterClasses<TDBGridEh>();
    const QString text = QStringLiteral(
        "object Form: TForm\n"
        "  object Fitted: TDBGridEh\n"
        "    Left = 5\n"
        "    Top = 5\n"
        "    Width = 400\n"
        "    Height = 200\n"
        "    AutoFitColWidths = True\n"
        "    Columns = <\n"
        "      item\n"
        "        FieldName = 'Code'\n"
        "        Width = 40\n"
        "      end\n"
        "      item\n"
        "        FieldName = 'Name'\n"
        "        Width = 120\n"
        "      end\n"
        "      item\n"
        "        FieldName = 'Sum'\n"
        "        Width = 80\n"
        "      end>\n"
        "  end\n"
        "end\n");
    auto other = CreateUnique<TForm>(nullptr);
    other->SetBounds(0, 0, 420, 220);
    ReadComponentRes(text.toUtf8(), other.get());
    auto* fitted = dynamic_cast<TDBGridEh*>(other->FindComponent(QStringLiteral("Fitted")));
    ASSERT_NE(fitted, nullptr);
    fitted->SetParent(other.get());
    other->Show();
    fitted->Handle();
    PumpDBGrid();
    TDBGridColumnsEh* cols = fitted->Columns();
    ASSERT_EQ(cols->Count(), 3);
    // The grid is 400 wide, so the columns are stretched beyond their given total of 240.
    const int total = cols->Items(0)->Width() + cols->Items(1)->Width() + cols->Items(2)->Width();
    ASSERT_GT(total, 240) << "the grid is wider than the given widths";
    const int given[] = {40, 120, 80};
    // Each width is its given share of the total, within 1 pixel. For example, a total of 360
    // gives Code 60, Name 180 and Sum 120.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(cols->Items(i)->Width(), double(given[i]) * total / 240, 1.0) << i;
}

TEST_F(LayoutGrid, FittingColumnsWithoutWidthsShareTheRoom)
{
    ThreeFittingColumns();
    grid->SetWidth(200);
    grid->SetMinAutoFitWidth(Available302());
    grid->SetAutoFitColWidths(true);
    for (const char* f : {"Code", "Name", "Sum"})
        Col(f)->SetInitWidth(0);
    grid->LayoutChanged();
    EXPECT_EQ(Col("Code")->Width() + Col("Name")->Width() + Col("Sum")->Width(), 302);
}

TEST_F(LayoutGrid, WideningAFittedColumnTakesTheRoomFromTheRightPart)
{
    ThreeFittingColumns();
    // dghResizeWholeRightPart makes a drag take its room from all the columns to the right, not
    // only the next one.
    grid->SetOptionsEh(grid->OptionsEh().Include(dghResizeWholeRightPart));
    grid->SetWidth(200);
    grid->SetMinAutoFitWidth(Available302());
    grid->SetAutoFitColWidths(true);
    const int raw = grid->DataToRawColumn(Col("Code")->Index());
    // The raw width includes the grid line, and the grid applies it to the column as a drag would.
    grid->SetColWidths(raw, grid->ColWidths(raw) + 20);   // as a dragged border does
    // Code fitted at 101 plus 20 gives 121. Name and Sum share the remaining 302 - 121 = 181, as
    // about 90 and 91.
    EXPECT_EQ(Col("Code")->Width(), 121);
    EXPECT_EQ(Col("Name")->Width() + Col("Sum")->Width(), 181);
    EXPECT_NEAR(Col("Name")->Width(), Col("Sum")->Width(), 1);
}

TEST_F(LayoutGrid, ADraggedWidthReachesTheColumnWithinItsLimits)
{
    Col("Sum")->SetMaxWidth(120);
    const int raw = grid->DataToRawColumn(Col("Name")->Index());
    // A raw width of 77 plus the line reaches the column as 77.
    grid->SetColWidths(raw, 77 + grid->GridLineWidth());
    EXPECT_EQ(Col("Name")->Width(), 77);
    const int sumRaw = grid->DataToRawColumn(Col("Sum")->Index());
    // 300 is clamped to Sum's maximum of 120. The raw width follows the clamp, plus the line.
    grid->SetColWidths(sumRaw, 300);
    EXPECT_EQ(Col("Sum")->Width(), 120);
    EXPECT_EQ(grid->ColWidths(sumRaw), 120 + grid->GridLineWidth());
}

TEST_F(LayoutGrid, OptimisationMeasuresRowsUpToTheLimitAndKeepsThePosition)
{
    table->Last();
    table->Edit();
    table->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Очень длинное имя"));
    table->Post();
    table->First();
    table->Next();
    TColumnEh* name = Col("Name");
    const int longText = MeasureCanvasEh(name->Font())->TextWidth(QStringLiteral("Очень длинное имя"));

    // Only 2 rows are measured, which does not reach the long name in the last record, so the
    // width stays below it.
    grid->OptimizeColsWidth({name}, 2, 0);
    EXPECT_LT(name->Width(), longText);
    // The cursor stays on record 2, and controls are enabled again after measuring.
    EXPECT_EQ(table->FieldByName(QStringLiteral("Code"))->AsInteger(), 2);
    EXPECT_FALSE(table->ControlsDisabled());

    grid->OptimizeAllColsWidth(-1, 0);
    // Measuring every row, with -1 as the limit, fits the long name plus a margin of 5.
    EXPECT_EQ(name->Width(), longText + 5);
    EXPECT_EQ(table->FieldByName(QStringLiteral("Code"))->AsInteger(), 2);

    name->SetMaxWidth(50);
    // The fitted width is clamped to the column's maximum of 50.
    grid->OptimizeColumnWidth(name, 0);
    EXPECT_EQ(name->Width(), 50);
}

// A footer is fitted as the grid paints it: the text, font and alignment the application's
// event gives it, not the footer's own.
TEST_F(LayoutGrid, OptimisationFitsTheFooterTheEventPaints)
{
    grid->SetFooterRowCount(1);
    TColumnEh* kind = Col("Kind");
    kind->Footer()->SetValue(QStringLiteral("A"));
    kind->Footer()->SetValueType(fvtStaticText);
    const QString shown = QStringLiteral("Итого по всем видам записей");
    // For Kind only, the event replaces the footer's text, enlarges its font by 4 and right-aligns
    // it.
    grid->OnGetFooterParams = [&](TObject*, int, int, TColumnEh* Column, TFont* AFont, TColor&,
                                  TAlignment& Alignment, TGridDrawState, QString& Text) {
        if (Column != kind)
            return;
        Text = shown;
        AFont->SetSize(AFont->GetSize() + 4);
        Alignment = taRightJustify;
    };
    TFont big;
    big.Assign(kind->Footer()->Font());
    big.SetSize(big.GetSize() + 4);
    // The footer is measured with the event's text and enlarged font, plus a margin of 6.
    const int expected = 6 + MeasureCanvasEh(&big)->TextWidth(shown);

    grid->OptimizeColsWidth({kind}, -1, 0);
    EXPECT_EQ(kind->Width(), expected);
    // The event's font change does not stay on the footer's own font.
    EXPECT_EQ(kind->Footer()->Font()->GetSize(), big.GetSize() - 4) << "the footer's own font is left alone";
}

// A title wider than its data fits its caption; a filter button inside the title needs its
// room too, one under the titles does not.
TEST_F(LayoutGrid, FittingATitleCountsItsFilterButton)
{
    TColumnEh* code = Col("Code");
    code->Title()->SetCaption(QStringLiteral("Код контрагента в справочнике"));
    const int caption = MeasureCanvasEh(code->Title()->Font())->TextWidth(code->Title()->Caption());
    grid->OptimizeColumnWidth(code, 0);
    // The caption is wider than Code's data, so the fitted width is the caption plus 5.
    EXPECT_EQ(code->Width(), caption + 5);

    grid->STFilter()->SetVisible(true);
    grid->STFilter()->SetLocation(stflInTitleFilterEh);
    const int button = code->Title()->GetFilterButtonAreaWidth();
    ASSERT_GT(button, 0);
    for (bool flat : {false, true}) {
        SCOPED_TRACE(flat);
        grid->SetFlat(flat);
        // The title's filter button is as wide as an edit button on a flat grid, plus 1 without
        // themes, and as wide as a vertical scroll bar otherwise.
        EXPECT_EQ(code->Title()->GetFilterButtonAreaWidth(),
                  flat ? DefaultEditButtonWidth() + (ThemesEnabledEh() ? 0 : 1) : GetSystemMetrics(SM_CXVSCROLL));
        grid->OptimizeColumnWidth(code, 0);
        EXPECT_EQ(code->Width(), caption + 5 + code->Title()->GetFilterButtonAreaWidth());
    }
    // With the column's own filter hidden, no button is counted.
    code->STFilter()->SetVisible(false);
    grid->OptimizeColumnWidth(code, 0);
    EXPECT_EQ(code->Width(), caption + 5);
    code->STFilter()->SetVisible(true);
    // With the filter row placed under the titles, the button is not inside the title, so it is
    // not counted.
    grid->STFilter()->SetLocation(stflUnderTitleFilterEh);
    grid->OptimizeColumnWidth(code, 0);
    EXPECT_EQ(code->Width(), caption + 5);
}

TEST_F(LayoutGrid, ColumnBordersAreGrabbedInTheTitlesOnly)
{
    const TRect code = grid->CellRectEx(grid->DataToRawColumn(Col("Code")->Index()), 0);
    const int y = (code.Top + code.Bottom) / 2;
    int pos = 0, ofs = 0, col = -1;
    // One pixel right of Code's border counts as a grab. pos reports the border, ofs is -1 (the
    // border minus the x) and col is Code's raw column.
    EXPECT_EQ(grid->TitleColSizingHitTest(code.Right + 1, y, pos, ofs, col), dgsColSizing);
    EXPECT_EQ(pos, code.Right);
    EXPECT_EQ(ofs, -1);
    EXPECT_EQ(col, grid->DataToRawColumn(Col("Code")->Index()));
    EXPECT_TRUE(grid->IsSizingPos(code.Right, y));
    // Ten pixels inside the cell is no grab, and neither is the same x in a data row.
    EXPECT_EQ(grid->TitleColSizingHitTest(code.Right - 10, y, pos, ofs, col), dgsNormal);
    const int dataY = grid->CellRectEx(1, grid->TopDataOffset()).Top + 2;
    EXPECT_EQ(grid->TitleColSizingHitTest(code.Right, dataY, pos, ofs, col), dgsNormal);

    // A hidden column has no border of its own: the grab goes to the visible one.
    Col("Name")->SetVisible(false);
    const TRect sum = grid->CellRectEx(grid->DataToRawColumn(Col("Sum")->Index()), 0);
    // With Name hidden, the grab at Sum's right edge belongs to Sum.
    EXPECT_EQ(grid->TitleColSizingHitTest(sum.Right, y, pos, ofs, col), dgsColSizing);
    EXPECT_EQ(col, grid->DataToRawColumn(Col("Sum")->Index()));
}

TEST_F(LayoutGrid, RowsAreSizedOnlyByTheirBordersInTheIndicator)
{
    grid->SetRowSizingAllowed(true);
    const TRect ind = grid->CellRectEx(0, grid->TopDataOffset());
    const TRect data = grid->CellRectEx(2, grid->TopDataOffset());
    // A row border is a grab in the indicator only, not in a data cell.
    EXPECT_TRUE(grid->IsSizingPos((ind.Left + ind.Right) / 2, ind.Bottom));
    EXPECT_FALSE(grid->IsSizingPos((data.Left + data.Right) / 2, data.Bottom));
    // A frozen column is fixed, yet not the indicator.
    grid->SetFrozenCols(1);
    const TRect frozen = grid->CellRectEx(1, grid->TopDataOffset());
    EXPECT_FALSE(grid->IsSizingPos((frozen.Left + frozen.Right) / 2, frozen.Bottom));
}

TEST_F(LayoutGrid, FittedColumnsFollowTheGridsWidth)
{
    ThreeFittingColumns();
    grid->SetAutoFitColWidths(true);
    auto total = [&] { return Col("Code")->Width() + Col("Name")->Width() + Col("Sum")->Width(); };
    const int before = total();
    // Taking 100 off the grid's width takes 100 off the columns' total.
    grid->SetWidth(grid->Width() - 100);
    PumpDBGrid();
    EXPECT_EQ(total(), before - 100);
    // The initial widths stay at 100, so the proportions survive.
    EXPECT_EQ(Col("Code")->InitWidth(), 100) << "the weights stay";
}

namespace {

// The optimised width holds what the cell shows, not the field's bare text.
TEST_F(LayoutGrid, OptimisationMeasuresWhatTheCellShows)
{
    const QString shown = QStringLiteral("Текст из параметров ячейки");
    // The event sets the text the cell shows, and the fit measures that text plus 5 instead of the
    // field's value.
    Col("Name")->SetOnGetCellParams(TGetColCellParamsEventEh(
        [&](TObject*, bool, TColCellParamsEh* Params) { Params->SetText(shown); }));
    grid->OptimizeColumnWidth(Col("Name"), 0);
    EXPECT_EQ(Col("Name")->Width(), 5 + MeasureCanvasEh(Col("Name")->Font())->TextWidth(shown));

    // A check-box column is its glyph (the title is empty).
    TColumnEh* kind = Col("Kind");
    kind->KeyList()->SetText(QStringLiteral("A\nB"));
    // With a two-item key list and checkboxes on, Kind draws as a check box. An empty title leaves
    // only the glyph plus 5.
    kind->SetCheckboxes(true);
    kind->Title()->SetCaption(QString());
    ASSERT_EQ(kind->GetBarType(), ctCheckboxes);
    grid->OptimizeColumnWidth(kind, 0);
    EXPECT_EQ(kind->Width(), 5 + CheckBoxGlyphSize().cx);

    // A title image in place of the caption is as wide as the image list.
    auto* images = Create<TImageList>(form.get());
    images->SetWidth(40);
    images->SetHeight(16);
    grid->SetTitleImages(images);
    TColumnEh* code = Col("Code");
    code->Title()->SetImageIndex(0);
    // The title shows the image without the caption, so the width is the image list's 40 plus 5.
    code->Title()->SetShowImageAndText(false);
    grid->OptimizeColumnWidth(code, 0);
    EXPECT_EQ(code->Width(), 5 + 40);
}

// Fitting one column fits the columns selected with it.
TEST_F(LayoutGrid, OptimisingAColumnFitsTheSelectedColumnsToo)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    for (const char* f : {"Code", "Name", "Sum", "Kind"})
        Col(f)->SetWidth(300);
    // The first Select starts the selection at Code, and the extending Select runs it to Sum. Name
    // lies between the two.
    grid->Selection()->Columns()->Select(Col("Code"), false);
    grid->Selection()->Columns()->Select(Col("Sum"), true);
    ASSERT_EQ(grid->Selection()->SelectionType(), gstColumns);
    // Fitting Name fits every selected column, while Kind, outside the selection, keeps 300.
    grid->OptimizeColumnWidth(Col("Name"), 0);
    EXPECT_LT(Col("Code")->Width(), 300);
    EXPECT_LT(Col("Name")->Width(), 300);
    EXPECT_LT(Col("Sum")->Width(), 300);
    EXPECT_EQ(Col("Kind")->Width(), 300);
}

// The column's own fitting measures every row and fits that column alone, whatever is selected.
TEST_F(LayoutGrid, AColumnFitsItselfOverAllRows)
{
    table->Last();
    table->Edit();
    table->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Очень длинное имя"));
    table->Post();
    table->First();
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    for (const char* f : {"Code", "Name", "Sum", "Kind"})
        Col(f)->SetWidth(300);
    grid->Selection()->Columns()->Select(Col("Code"), false);
    grid->Selection()->Columns()->Select(Col("Name"), true);
    ASSERT_EQ(grid->Selection()->SelectionType(), gstColumns);
    TColumnEh* name = Col("Name");
    // The column's own OptimizeWidth measures every row, including the long last one. It touches
    // no other column, and the cursor stays on record 1.
    name->OptimizeWidth();
    EXPECT_EQ(name->Width(), 5 + MeasureCanvasEh(name->Font())->TextWidth(QStringLiteral("Очень длинное имя")));
    EXPECT_EQ(Col("Code")->Width(), 300);
    EXPECT_EQ(table->FieldByName(QStringLiteral("Code"))->AsInteger(), 1);
}

}  // namespace

// A stored value out of range is damage: the grid keeps its own and still paints.
TEST_F(LayoutGrid, ARowSettingOutOfRangeIsIgnoredAndTheGridPaints)
{
    QStringList errors;
    // Exceptions that reach the application are collected. Finally clears the handler even when
    // the test fails.
    Application->OnException = [&](TObject*, Exception* E) { errors << E->Message(); };
    auto restore = Finally([] { Application->OnException = nullptr; });
    const int height = grid->RowHeight(), lines = grid->RowLines();
    // The stored texts hold a huge line count, a negative one, a large one, a huge row height and
    // a non-number.
    const char* const values[] = {"18,2147483647", "18,-1", "18,1000000", "2147483647,0", "18,x"};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        TIniFile(IniFile()).WriteString(QStringLiteral("S"), QStringLiteral("(Default)"), QString::fromLatin1(value));
        // The restore itself raises nothing, and the row lines stay as they were.
        EXPECT_EQ(ErrorOf([&] { grid->RestoreGridLayoutIni(IniFile(), QStringLiteral("S"), TDBGridEhRestoreParams{grpRowHeightEh}); }),
                  QStringLiteral("<no error>"));
        EXPECT_EQ(grid->RowLines(), lines);
        // Painting and grabbing the widget, then pumping, shows that painting with the restored
        // values raises nothing either.
        grid->Repaint();
        (void)grid->Widget()->grab();
        PumpDBGrid();
        EXPECT_EQ(errors, QStringList());
        errors.clear();
        // The row height is reset, so each value is tried from the same state.
        grid->SetRowHeight(height);
    }
    // and in range it is taken
    TIniFile(IniFile()).WriteString(QStringLiteral("S"), QStringLiteral("(Default)"), QStringLiteral("18,2"));
    grid->RestoreGridLayoutIni(IniFile(), QStringLiteral("S"), TDBGridEhRestoreParams{grpRowHeightEh});
    EXPECT_EQ(grid->RowLines(), 2);
}

namespace {

// A column leaving the fit takes back the width it is fitted from; the others share the rest.
TEST_F(LayoutGrid, AColumnLeavingTheFitTakesItsInitialWidth)
{
    ThreeFittingColumns();
    // Code's initial width becomes 50 before fitting, and fitting then stretches it.
    Col("Code")->SetWidth(50);
    grid->SetWidth(200);
    grid->SetMinAutoFitWidth(Available302());
    grid->SetAutoFitColWidths(true);
    ASSERT_NE(Col("Code")->Width(), 50) << "fitted";
    const int init = Col("Code")->InitWidth();
    // Leaving the fit gives Code its initial width back. Name and Sum widen so the three still
    // make 302.
    Col("Code")->SetAutoFitColWidth(false);
    EXPECT_EQ(Col("Code")->Width(), init);
    EXPECT_EQ(Col("Code")->Width() + Col("Name")->Width() + Col("Sum")->Width(), 302);
}

// A width given to a fitted column by code changes its share; the columns still fill the grid.
TEST_F(LayoutGrid, AWidthGivenToAFittedColumnIsFittedAgain)
{
    ThreeFittingColumns();
    grid->SetWidth(200);
    grid->SetMinAutoFitWidth(Available302());
    grid->SetAutoFitColWidths(true);
    // The width given in code becomes Code's new share. The room it gives up goes mostly to Name,
    // the next column.
    Col("Code")->SetWidth(51);
    EXPECT_NEAR(Col("Code")->Width(), 51, 1);
    EXPECT_EQ(Col("Code")->Width() + Col("Name")->Width() + Col("Sum")->Width(), 302);
    EXPECT_GT(Col("Name")->Width(), Col("Sum")->Width()) << "the next column took the room given up";
}

}  // namespace

namespace {

// The first column also holds the row detail glyph and the group indent: fitted, the columns
// still end at the grid's right edge and nothing scrolls sideways.
TEST_F(LayoutGrid, FittedColumnsFillTheGridWithTheDetailGlyphAndTheGroupIndent)
{
    struct Case {
        const char* Name;
        bool Detail, Grouped;
    } cases[] = {{"plain", false, false}, {"detail", true, false}, {"grouped", false, true}, {"both", true, true}};
    ThreeFittingColumns();
    grid->SetWidth(400);
    grid->SetAutoFitColWidths(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        grid->RowDetailPanel()->SetActive(c.Detail);
        TDBGridEhDataGroupsEh* groups = grid->DataGrouping();
        // The levels are cleared on every case, so grouping from an earlier case does not pile up.
        groups->GroupLevels()->Clear();
        if (c.Grouped)
            static_cast<TDBGridEhDataGroupLevelEh*>(groups->GroupLevels()->Add())->SetColumn(Col("Kind"));
        groups->SetActive(c.Grouped);
        PumpDBGrid();
        ASSERT_EQ(grid->RowDetailGlyphAreaWidth() > 0, c.Detail);
        ASSERT_EQ(grid->GroupingRowsShown(), c.Grouped);
        // The columns' total length equals the client length, so there is nothing to scroll
        // sideways.
        EXPECT_EQ(grid->HorzAxis()->RolLen(), grid->HorzAxis()->RolClientLen());
    }
}

}  // namespace

namespace {

// Resized while the grid is being updated, fitted columns follow the new width once the update
// ends, with no second resize needed.
TEST_F(LayoutGrid, FittedColumnsFollowAResizeMadeDuringAnUpdate)
{
    ThreeFittingColumns();
    grid->SetWidth(400);
    grid->SetAutoFitColWidths(true);
    PumpDBGrid();
    ASSERT_EQ(grid->HorzAxis()->RolLen(), grid->HorzAxis()->RolClientLen());
    // The width changes inside an update, and the columns must refit when EndUpdate runs, with no
    // further resize.
    grid->BeginUpdate();
    grid->SetWidth(300);
    grid->EndUpdate();
    PumpDBGrid();
    EXPECT_EQ(grid->HorzAxis()->RolLen(), grid->HorzAxis()->RolClientLen());
    grid->BeginUpdate();
    grid->SetWidth(500);
    grid->EndUpdate();
    PumpDBGrid();
    EXPECT_EQ(grid->HorzAxis()->RolLen(), grid->HorzAxis()->RolClientLen());
}

}  // namespace

namespace {

// A column's place in the row panel. Its equality lets two maps of places be compared in one
// check.
struct Place {
    int left, top, width, height;
    bool operator==(const Place&) const = default;
};

// Prints a place in failed checks as (left,top widthxheight).
std::ostream& operator<<(std::ostream& os, const Place& p)
{
    return os << '(' << p.left << ',' << p.top << ' ' << p.width << 'x' << p.height << ')';
}

}  // namespace

// A layout stored with the row panel on brings every column back to its place in the panel,
// whatever the user made of the places and the order since.
TEST_F(LayoutGrid, ARowPanelLayoutBringsEveryPlaceBack)
{
    struct Spec {
        const char* field;
        int width, line, lines;
    };
    // The column changes are batched, so the panel lays out once at EndUpdate.
    grid->Columns()->BeginUpdate();
    for (const Spec& s : {Spec{"Code", 50, 0, 1}, Spec{"Name", 80, 0, 1}, Spec{"Sum", 150, 1, 1},
                          Spec{"Kind", 40, 0, 2}}) {
        Col(s.field)->SetWidth(s.width);
        Col(s.field)->SetInRowLinePos(s.line);
        Col(s.field)->SetInRowLineHeight(s.lines);
    }
    grid->Columns()->EndUpdate();
    grid->RowPanel()->SetActive(true);
    PumpDBGrid();
    auto places = [this] {
        std::map<QString, Place> out;
        for (int i = 0; i < grid->Columns()->Count(); ++i) {
            TColumnEh* c = grid->Columns()->Items(i);
            const TColumnEhInRowPanelPlacement& p = c->InRowPanelPlacement();
            out[c->FieldName()] = Place{p.Left, p.Top, p.Width, p.Height};
        }
        return out;
    };
    const auto stored = places();
    const QStringList order = Order();
    const int masterWidth = grid->RowPanelMasterCellWidth();
    const int masterHeight = grid->RowPanelMasterCellHeight();
    grid->SaveGridLayoutIni(IniFile(), QStringLiteral("S"), true);

    // Everything on one line, in another order, one place wider.
    grid->Columns()->BeginUpdate();
    for (const char* f : {"Code", "Name", "Sum", "Kind"}) {
        Col(f)->SetInRowLinePos(0);
        Col(f)->SetInRowLineHeight(1);
    }
    Col("Sum")->SetWidth(30);
    Col("Kind")->SetIndex(0);
    grid->Columns()->EndUpdate();
    PumpDBGrid();
    // This check makes sure the places really changed, so the restore has something to bring back.
    ASSERT_NE(places(), stored);

    grid->RestoreGridLayoutIni(IniFile(), QStringLiteral("S"),
                               TDBGridEhRestoreParams{grpColIndexEh, grpColWidthsEh, grpColVisibleEh,
                                                      grpRowPanelColPlacementEh});
    PumpDBGrid();
    EXPECT_EQ(places(), stored);
    EXPECT_EQ(Order(), order);
    EXPECT_EQ(grid->RowPanelMasterCellWidth(), masterWidth);
    EXPECT_EQ(grid->RowPanelMasterCellHeight(), masterHeight);
    // The raw column at the indicator offset is the panel's master cell, as wide as the master
    // width plus the line.
    EXPECT_EQ(grid->ColWidths(grid->IndicatorOffset()), masterWidth + grid->GridLineWidth());
}

// The grid layout read back from each store the grid writes to, on a right to left grid whose
// columns changed in between: a column gone and a second column of a field added. What was
// stored comes back as it was stored, for every column of the field.
TEST_F(LayoutGrid, AGridLayoutComesBackFromEveryStoreOverChangedColumns)
{
    enum Store { Registry, IniFileName, IniObject };
    const TDBGridEhRestoreParams all{grpColIndexEh,   grpColWidthsEh,     grpSortMarkerEh,          grpColVisibleEh,
                                     grpRowHeightEh,  grpDropDownRowsEh,  grpDropDownWidthEh,       grpRowPanelColPlacementEh};
    for (Store store : {Registry, IniFileName, IniObject}) {
        SCOPED_TRACE(int(store));
        // Each pass rebuilds the columns from the fields, so changes left by the previous pass do
        // not carry over.
        grid->SetBiDiMode(bdRightToLeft);
        grid->Columns()->RebuildColumns();
        grid->Columns()->AddAllColumns(true);
        PumpDBGrid();
        Col("Sum")->SetIndex(0);
        Col("Name")->SetWidth(133);
        Col("Name")->SetDropDownRows(12);
        Col("Name")->SetDropDownWidth(210);
        Col("Code")->SetVisible(false);
        Col("Sum")->Title()->SetSortMarker(smUpEh);
        grid->SetRowHeight(27);
        grid->SetRowLines(2);
        TRegIniFile reg(QStringLiteral("Software\\Dovrelin"));
        TIniFile ini(IniFile());
        switch (store) {
        case Registry: grid->SaveGridLayout(&reg); break;
        case IniFileName: grid->SaveGridLayoutIni(IniFile(), QStringLiteral("S"), true); break;
        case IniObject: grid->SaveGridLayout(&ini, QStringLiteral("S")); break;
        }

        // Kind goes; a second column of Name comes first.
        delete Col("Kind");
        TColumnEh* added = grid->Columns()->Add();
        added->SetFieldName(QStringLiteral("Name"));
        added->SetIndex(0);
        // The added column is at 0, so Sum is at index 1.
        grid->Columns()->Items(1)->SetIndex(3);   // Sum to the end
        Col("Code")->SetVisible(true);
        // Row height and lines are set to 0 before the restore, so the restore is what brings back
        // 27 and 2.
        grid->SetRowHeight(0);
        grid->SetRowLines(0);
        PumpDBGrid();
        switch (store) {
        case Registry: grid->RestoreGridLayout(&reg, all); break;
        case IniFileName: grid->RestoreGridLayoutIni(IniFile(), QStringLiteral("S"), all); break;
        case IniObject: grid->RestoreGridLayout(&ini, QStringLiteral("S"), all); break;
        }
        PumpDBGrid();
        // Both Name columns read the one entry: the first of them in the collection takes its
        // place, the other stays behind it.
        EXPECT_EQ(Order(), (QStringList{"Sum", "Code", "Name", "Name"}));
        // The added column, first in the collection, takes Name's stored place at index 2. The
        // original Name column follows it at index 3.
        EXPECT_EQ(grid->Columns()->Items(2), added);
        for (int i : {2, 3}) {
            TColumnEh* name = grid->Columns()->Items(i);
            EXPECT_EQ(name->Width(), 133);
            EXPECT_EQ(name->DropDownRows(), 12u);
            EXPECT_EQ(name->DropDownWidth(), 210);
        }
        EXPECT_FALSE(Col("Code")->Visible());
        EXPECT_EQ(Col("Sum")->Title()->SortMarker(), smUpEh);
        EXPECT_EQ(grid->RowHeight(), 27);
        EXPECT_EQ(grid->RowLines(), 2);
    }
}
