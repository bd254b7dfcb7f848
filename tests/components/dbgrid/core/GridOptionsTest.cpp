// The data grid's option sets and how each setter carries them into the base grid, the
// indicator width, the plain properties and the center and style a grid registers with.
#include "support/DBGridFixtures.h"

#include "components/foundation/ToolCtrlsEh.h"

using namespace testsupport;

namespace {

// gtest builds a new fixture object for each test, so the option changes made in one test start
// from the grid defaults again in the next.
class GridOptions : public DBGridOnForm {};

// The defaults cover the two option sets, the indicator options, the base options derived from
// them, and the grid's registration with the shared default center and style.
TEST_F(GridOptions, ANewGridStartsWithItsDefaultsAndDerivedBaseOptions)
{
    EXPECT_EQ(grid->Options(), (TDBGridOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines,
                                               dgRowLines, dgTabs, dgConfirmDelete, dgCancelOnExit}));
    EXPECT_EQ(grid->OptionsEh(), (TDBGridEhOptions{dghFixed3D, dghHighlightFocus, dghClearSelection, dghDialogFind,
                                                   dghColumnResize, dghColumnMove, dghExtendVertLines}));
    EXPECT_EQ(grid->IndicatorOptions(), TDBGridEhIndicatorOptions{gioShowRowIndicatorEh});
    // The base options are computed from Options and OptionsEh. Each expected flag is checked on
    // its own, and int(o) names the flag that failed.
    const TGridOptionsEh base = grid->GetGridOptions();
    for (TGridOptionEh o : {goColSizingEh, goColMovingEh, goEditingEh, goTabsEh, goThumbTrackingEh,
                            goExtendVertLinesEh, goContraVertBoundaryLineEh, goContraHorzBoundaryLineEh})
        EXPECT_TRUE(base.Contains(o)) << int(o);
    // Neither flag is derived by default: dgRowSelect is not among the default Options, and row
    // sizing has not been allowed.
    EXPECT_FALSE(base.Contains(goRowSelectEh));
    EXPECT_FALSE(base.Contains(goRowSizingEh));
    EXPECT_EQ(grid->Center(), DBGridEhDefaultCenter());
    EXPECT_TRUE(grid->Center()->GridInChangeNotification(grid));
    ASSERT_NE(grid->Style(), nullptr);
    EXPECT_EQ(grid->Style(), DBGridEhDefaultStyle());
    EXPECT_TRUE(grid->Style()->GridInChangeNotification(grid));
    // With dgIndicator among the defaults, the indicator takes one leading column, so data columns
    // start at offset 1.
    EXPECT_EQ(grid->IndicatorOffset(), 1);
    EXPECT_EQ(grid->GetAxisBarsPropertyName(), QStringLiteral("Columns"));
    // The dynamic_casts check the concrete type of each helper object, not only that it exists.
    EXPECT_NE(dynamic_cast<TGridDataLinkEh*>(grid->DataLink()), nullptr);
    EXPECT_NE(dynamic_cast<TDBGridColumnsEh*>(grid->AxisBars()), nullptr);
    EXPECT_NE(dynamic_cast<TColumnDefValuesEh*>(grid->AxisBarDefValues()), nullptr);
}

// dgRowSelect wins over editing. Asking for editing and the always-shown editor in the same call
// still leaves both out, in Options and in the base options.
TEST_F(GridOptions, RowSelectDropsEditingWhateverWasAsked)
{
    grid->SetOptions(grid->Options() << dgRowSelect << dgAlwaysShowEditor);
    EXPECT_TRUE(grid->Options().Contains(dgRowSelect));
    EXPECT_FALSE(grid->Options().Contains(dgEditing));
    EXPECT_FALSE(grid->Options().Contains(dgAlwaysShowEditor));
    const TGridOptionsEh base = grid->GetGridOptions();
    EXPECT_TRUE(base.Contains(goRowSelectEh));
    EXPECT_FALSE(base.Contains(goEditingEh));
    EXPECT_FALSE(base.Contains(goAlwaysShowEditorEh));

    // Dropping row select and asking for editing again brings goEditingEh back, so the earlier
    // removal does not persist.
    grid->SetOptions(grid->Options() >> dgRowSelect << dgEditing);
    EXPECT_TRUE(grid->GetGridOptions().Contains(goEditingEh));
    EXPECT_FALSE(grid->GetGridOptions().Contains(goRowSelectEh));
}

TEST_F(GridOptions, BaseOptionsFollowTabsLinesAndRowSizing)
{
    // Each of these three options drives one base flag: dgTabs drives goTabsEh, dgRowLines the
    // horizontal contra boundary line, and dgColLines the vertical one.
    grid->SetOptions(grid->Options() >> dgTabs >> dgRowLines >> dgColLines);
    TGridOptionsEh base = grid->GetGridOptions();
    EXPECT_FALSE(base.Contains(goTabsEh));
    EXPECT_FALSE(base.Contains(goContraHorzBoundaryLineEh));
    EXPECT_FALSE(base.Contains(goContraVertBoundaryLineEh));
    // Sizing and moving of columns are not touched by unrelated options.
    EXPECT_TRUE(base.Contains(goColSizingEh));
    EXPECT_TRUE(base.Contains(goColMovingEh));

    // Row sizing comes from its own property. A later SetOptions that changes something else must
    // keep it on, and only SetRowSizingAllowed(false) turns it off.
    grid->SetRowSizingAllowed(true);
    EXPECT_TRUE(grid->GetGridOptions().Contains(goRowSizingEh));
    grid->SetOptions(grid->Options() << dgTabs);
    EXPECT_TRUE(grid->GetGridOptions().Contains(goRowSizingEh));
    grid->SetRowSizingAllowed(false);
    EXPECT_FALSE(grid->GetGridOptions().Contains(goRowSizingEh));
}

// dgColumnResize and the pair dghColumnResize + dghColumnMove agree whichever side is set.
TEST_F(GridOptions, ColumnSizingOptionsAgreeBothWays)
{
    // One step of a table run in order on the same grid. Each row starts from the state the
    // previous row left.
    struct Case {
        const char* what;
        bool setOptions;               // through Options (else OptionsEh)
        bool resize;                   // dgColumnResize asked (Options) ...
        bool ehResize, ehMove;         // ... or the Eh pair asked (OptionsEh)
        // The expected states of both option sets and both derived base flags after this step.
        bool wantResize, wantEhResize, wantEhMove, wantSizing, wantMoving;
    };
    // The rows show that dgColumnResize is on only while both Eh flags are on. Take "Eh move off":
    // it starts with everything on, and clearing dghColumnMove also clears dgColumnResize and
    // goColMovingEh, while dghColumnResize and goColSizingEh stay. "Options off" clears
    // dgColumnResize and takes both Eh flags and both base flags with it.
    const Case cases[] = {
        {"Options off", true, false, true, true, false, false, false, false, false},
        {"Options on again", true, true, false, false, true, true, true, true, true},
        {"Eh move off", false, true, true, false, false, true, false, true, false},
        {"Eh resize off", false, true, false, true, false, false, true, false, true},
        {"Eh pair on", false, false, true, true, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        if (c.setOptions) {
            TDBGridOptions o = grid->Options();
            c.resize ? o << dgColumnResize : o >> dgColumnResize;
            grid->SetOptions(o);
        } else {
            TDBGridEhOptions o = grid->OptionsEh();
            c.ehResize ? o << dghColumnResize : o >> dghColumnResize;
            c.ehMove ? o << dghColumnMove : o >> dghColumnMove;
            grid->SetOptionsEh(o);
        }
        // Each expectation is tagged with the row's name so a failure shows which step broke.
        EXPECT_EQ(grid->Options().Contains(dgColumnResize), c.wantResize) << c.what;
        EXPECT_EQ(grid->OptionsEh().Contains(dghColumnResize), c.wantEhResize) << c.what;
        EXPECT_EQ(grid->OptionsEh().Contains(dghColumnMove), c.wantEhMove) << c.what;
        EXPECT_EQ(grid->GetGridOptions().Contains(goColSizingEh), c.wantSizing) << c.what;
        EXPECT_EQ(grid->GetGridOptions().Contains(goColMovingEh), c.wantMoving) << c.what;
    }
}

// dghShowRecNo pairs with gioShowRecNoEh and dgIndicator pairs with gioShowRowIndicatorEh.
// Changing either side updates the other.
TEST_F(GridOptions, IndicatorOptionsMirrorTheirOptionsBothWays)
{
    grid->SetOptionsEh(grid->OptionsEh() << dghShowRecNo);
    EXPECT_TRUE(grid->IndicatorOptions().Contains(gioShowRecNoEh));
    grid->SetOptions(grid->Options() >> dgIndicator);
    EXPECT_FALSE(grid->IndicatorOptions().Contains(gioShowRowIndicatorEh));

    // SetIndicatorOptions replaces the whole set. Passing only the row indicator turns dgIndicator
    // on and dghShowRecNo off, and the reverse set does the opposite.
    grid->SetIndicatorOptions(TDBGridEhIndicatorOptions{gioShowRowIndicatorEh});
    EXPECT_TRUE(grid->Options().Contains(dgIndicator));
    EXPECT_FALSE(grid->OptionsEh().Contains(dghShowRecNo));
    grid->SetIndicatorOptions(TDBGridEhIndicatorOptions{gioShowRecNoEh});
    EXPECT_FALSE(grid->Options().Contains(dgIndicator));
    EXPECT_TRUE(grid->OptionsEh().Contains(dghShowRecNo));
    // The indicator stays visible while any indicator option is on. The empty set hides it.
    EXPECT_TRUE(grid->IndicatorVisible());
    grid->SetIndicatorOptions(TDBGridEhIndicatorOptions{});
    EXPECT_FALSE(grid->IndicatorVisible());
}

TEST_F(GridOptions, ExtendVertLinesDrivesTheEmptySpaceStyle)
{
    auto* lines = grid->GridLineParams();
    // Switching the option off sets the vertical empty-space style to dessNonEh. Switching it on
    // again from dessNonEh gives dessGradiendEh.
    grid->SetOptionsEh(grid->OptionsEh() >> dghExtendVertLines);
    EXPECT_EQ(lines->VertEmptySpaceStyle(), dessNonEh);
    EXPECT_FALSE(grid->GetGridOptions().Contains(goExtendVertLinesEh));
    grid->SetOptionsEh(grid->OptionsEh() << dghExtendVertLines);
    EXPECT_EQ(lines->VertEmptySpaceStyle(), dessGradiendEh);
    // A solid style chosen by the user survives switching the option on again.
    grid->SetOptionsEh(grid->OptionsEh() >> dghExtendVertLines);
    // A style other than dessNonEh, chosen while the option is off, is kept when the option comes
    // back on.
    lines->SetVertEmptySpaceStyle(dessSolidEh);
    grid->SetOptionsEh(grid->OptionsEh() << dghExtendVertLines);
    EXPECT_EQ(lines->VertEmptySpaceStyle(), dessSolidEh);
}

// The three setters handle bad values differently. A negative row height is clamped to 0, and so
// are negative row lines. A negative footer row count is ignored, leaving the previous 2.
TEST_F(GridOptions, PlainPropertiesClampOrIgnoreBadValues)
{
    grid->SetRowHeight(-5);
    EXPECT_EQ(grid->RowHeight(), 0);
    grid->SetRowLines(-1);
    EXPECT_EQ(grid->RowLines(), 0);
    grid->SetRowLines(2);
    EXPECT_EQ(grid->RowLines(), 2);
    grid->SetFooterRowCount(2);
    grid->SetFooterRowCount(-1);
    EXPECT_EQ(grid->FooterRowCount(), 2);
}

// Until it is set, EvenRowColor reports the grid's Color and is not marked stored.
TEST_F(GridOptions, RowColoursFollowTheGridColourUntilSet)
{
    grid->SetColor(clYellow);
    EXPECT_EQ(grid->EvenRowColor(), clYellow);
    EXPECT_FALSE(grid->EvenRowColorStored());
    // Setting the value it already shows still marks it stored.
    grid->SetEvenRowColor(clYellow);
    EXPECT_TRUE(grid->EvenRowColorStored());
    // Once the even colour is stored, changing the grid colour moves only the odd rows, which
    // still follow it.
    grid->SetColor(clAqua);
    EXPECT_EQ(grid->EvenRowColor(), clYellow);
    EXPECT_EQ(grid->OddRowColor(), clAqua);
    grid->SetOddRowColor(clRed);
    EXPECT_EQ(grid->OddRowColor(), clRed);
    EXPECT_TRUE(grid->OddRowColorStored());
}

TEST_F(GridOptions, ContraColCountRefusesCountsThatLeaveNoScrollableColumn)
{
    // Columns are added between BeginLayout and EndLayout so the grid lays them out once, with all
    // three present.
    grid->BeginLayout();
    for (const char* f : {"A", "B", "C"})
        grid->Columns()->Add()->SetFieldName(QString::fromLatin1(f));
    grid->EndLayout();
    // try/catch with ADD_FAILURE is used, rather than EXPECT_THROW, so the exception's message can
    // be checked as well.
    try {
        grid->SetContraColCount(-1);
        ADD_FAILURE() << "a negative count was taken";
    } catch (const EInvalidGridOperationEh& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Grid index out of range"));
    }
    try {
        // With three columns, a contra count of 3 would leave no scrollable column, so it is
        // refused.
        grid->SetContraColCount(3);
        ADD_FAILURE() << "a count leaving no scrollable column was taken";
    } catch (const EInvalidGridOperationEh& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Contra column count must be less than scrollable column count"));
    }
    // Both refused calls leave the count at its default of 0. A count of 1 leaves two scrollable
    // columns and is accepted.
    EXPECT_EQ(grid->ContraColCount(), 0);
    grid->SetContraColCount(1);
    EXPECT_EQ(grid->ContraColCount(), 1);
}

TEST_F(GridOptions, MultiSortMarkingOffKeepsOnlyTheFirstMarker)
{
    grid->SetOptionsEh(grid->OptionsEh() << dghMultiSortMarking);
    grid->BeginLayout();
    for (const char* f : {"A", "B", "C", "D"})
        grid->Columns()->Add()->SetFieldName(QString::fromLatin1(f));
    grid->EndLayout();
    auto* cols = grid->Columns();
    // The markers are set in the order 2, 0, 3. Column 2 is marked first, so it comes first in
    // SortMarkedColumns, whatever its index.
    cols->Items(2)->Title()->SetSortMarker(smDownEh);
    cols->Items(0)->Title()->SetSortMarker(smUpEh);
    cols->Items(3)->Title()->SetSortMarker(smDownEh);
    // ASSERT stops the test here, before Items(0) is indexed below.
    ASSERT_EQ(grid->SortMarkedColumns()->Count(), 3);

    // Turning multi-sort marking off keeps only the first marked column, here column 2 with its
    // down marker, and sets the other two to smNoneEh.
    grid->SetOptionsEh(grid->OptionsEh() >> dghMultiSortMarking);
    ASSERT_EQ(grid->SortMarkedColumns()->Count(), 1);
    EXPECT_EQ(grid->SortMarkedColumns()->Items(0), cols->Items(2));
    EXPECT_EQ(cols->Items(2)->Title()->SortMarker(), smDownEh);
    EXPECT_EQ(cols->Items(0)->Title()->SortMarker(), smNoneEh);
    EXPECT_EQ(cols->Items(3)->Title()->SortMarker(), smNoneEh);
}

// ---------------------------------------------------------------- the indicator's width

class IndicatorWidth : public DBGridOnForm {
public:
    // Width of n zeros in a copy of the grid's font made one point smaller, measured with
    // MeasureCanvasEh. The expected widths below are built from this.
    int SmallZeros(int n)
    {
        TFont small;
        small.Assign(grid->Font());
        small.SetSize(small.GetSize() - 1);
        return MeasureCanvasEh(&small)->TextWidth(QString(n, QLatin1Char('0')));
    }
};

TEST_F(IndicatorWidth, RecordNumbersTakeOneZeroPerDigitOfTheRecordCount)
{
    TMemTableEh* table = Create<TMemTableEh>(form.get());
    table->FieldDefs()->Add(QStringLiteral("N"), ftInteger);
    table->CreateDataSet();
    // Controls are disabled while 12345 records are appended, a five-digit count, so the grid is
    // not refreshed for each record.
    table->DisableControls();
    for (int i = 0; i < 12345; ++i)
        table->AppendRecord({Variant(i)});
    table->EnableControls();
    Bind(table);
    grid->SetOptionsEh(grid->OptionsEh() << dghShowRecNo);

    // The number area is the width of five small zeros plus 2, but at least 11. For example, if
    // five zeros measure 30, the area is 32 and the column, with the 11-wide row indicator added,
    // is 43. Without the indicator the margin becomes 4 and the column is the area alone.
    const int area = std::max(SmallZeros(5) + 2, 11);
    EXPECT_EQ(grid->DefaultCalcIndicatorRowNumAreaWidth(), area);
    EXPECT_EQ(grid->CalcIndicatorColWidth(), 11 + area);
    grid->SetOptions(grid->Options() >> dgIndicator);
    EXPECT_EQ(grid->DefaultCalcIndicatorRowNumAreaWidth(), std::max(SmallZeros(5) + 4, 11));
    EXPECT_EQ(grid->CalcIndicatorColWidth(), grid->DefaultCalcIndicatorRowNumAreaWidth());
}

TEST_F(IndicatorWidth, WidthIsElevenAloneAndNeverNarrowerForFewRecords)
{
    // The row indicator alone is 11 wide, and record numbers without a dataset add nothing.
    EXPECT_EQ(grid->CalcIndicatorColWidth(), 11);
    // Without a dataset the record numbers take no room.
    grid->SetOptionsEh(grid->OptionsEh() << dghShowRecNo);
    EXPECT_EQ(grid->CalcIndicatorColWidth(), 11);
    TMemTableEh* table = MakeDBGridTable(form.get());
    Bind(table);
    // One small zero is expected here, against the 11 minimum.
    EXPECT_EQ(grid->DefaultCalcIndicatorRowNumAreaWidth(), std::max(SmallZeros(1) + 2, 11));
    grid->SetOptions(grid->Options() >> dgIndicator);
    grid->SetOptionsEh(grid->OptionsEh() >> dghShowRecNo);
    // With both the indicator and record numbers off, the column takes no width.
    EXPECT_EQ(grid->CalcIndicatorColWidth(), 0);
    grid->SetIndicatorOptions(TDBGridEhIndicatorOptions{gioShowRowselCheckboxesEh});
    // Row-select checkboxes alone take one small zero plus the checkbox glyph's width.
    EXPECT_EQ(grid->CalcIndicatorColWidth(), SmallZeros(1) + CheckBoxGlyphSize().cx);
    EXPECT_EQ(grid->RowselCheckboxesWidth(), SmallZeros(1) + CheckBoxGlyphSize().cx);
}

TEST_F(IndicatorWidth, ChangeIsReportedOnce)
{
    TMemTableEh* table = MakeDBGridTable(form.get());
    Bind(table);
    // This first call clears any pending change, so the next call must report none.
    grid->CheckIndicatorColWidthChanged();
    EXPECT_FALSE(grid->CheckIndicatorColWidthChanged());
    for (int i = 0; i < 10; ++i)
        AddDBGridRow(table, i, QStringLiteral("x"), Variant(1.0), QStringLiteral("A"));
    grid->SetOptionsEh(grid->OptionsEh() << dghShowRecNo);
    // After ten rows are added and record numbers are turned on, this call picks up the new width.
    // The record-number width then equals the whole column, and a second check reports nothing.
    grid->CheckIndicatorColWidthChanged();
    EXPECT_EQ(grid->RecNoTextWidth(), grid->CalcIndicatorColWidth());
    EXPECT_FALSE(grid->CheckIndicatorColWidthChanged());
}

// ---------------------------------------------------------------- events, center and style

TEST_F(GridOptions, EventsReachTheApplicationOnlyForValidColumns)
{
    grid->BeginLayout();
    grid->Columns()->Add()->SetFieldName(QStringLiteral("A"));
    grid->EndLayout();
    TColumnEh* seen = nullptr;
    int checks = 0;
    // The handlers record what reaches the application: the clicked column, and how many button
    // checks ran.
    grid->OnTitleClick = [&](TColumnEh* c) { seen = c; };
    grid->OnCheckButton = [&](TObject*, int, TColumnEh*, bool& Enabled) {
        ++checks;
        Enabled = false;
    };
    grid->TitleClick(grid->Columns()->Items(0));
    EXPECT_EQ(seen, grid->Columns()->Items(0));
    bool enabled = true;
    // Only a valid column index calls OnCheckButton, which may clear Enabled. Indices 1 and -1
    // return false without calling it and leave enabled untouched, so checks stays at 1.
    EXPECT_TRUE(grid->CheckTitleButton(0, enabled));
    EXPECT_FALSE(enabled);
    enabled = true;
    EXPECT_FALSE(grid->CheckTitleButton(1, enabled));
    EXPECT_FALSE(grid->CheckTitleButton(-1, enabled));
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(enabled);
}

TEST_F(GridOptions, SortingGoesThroughTheCenterAndAFreedCenterLeavesNone)
{
    auto center = std::make_unique<TDBGridEhCenter>();
    TCustomDBGridEh* applied = nullptr;
    center->OnApplySorting = [&](TCustomDBGridEh* g) { applied = g; };
    // Setting a center moves the grid's registration from the default center to the new one, and
    // sorting is then routed to its OnApplySorting.
    grid->SetCenter(center.get());
    EXPECT_FALSE(DBGridEhDefaultCenter()->GridInChangeNotification(grid));
    EXPECT_TRUE(center->GridInChangeNotification(grid));
    grid->DefaultApplySorting();
    EXPECT_EQ(applied, grid);
    // Freeing the center leaves the grid with no center at all, not the default one.
    // DefaultApplySorting must still run, and the width check after it shows the grid still works.
    center.reset();
    EXPECT_EQ(grid->Center(), nullptr);
    grid->DefaultApplySorting();
    EXPECT_EQ(grid->CalcIndicatorColWidth(), 11);
}

TEST_F(GridOptions, AFreedStyleGivesTheGridBackTheDefaultOne)
{
    TDBGridEhStyle* own = Create<TDBGridEhStyle>(form.get());
    grid->SetStyle(own);
    EXPECT_TRUE(own->GridInChangeNotification(grid));
    EXPECT_FALSE(DBGridEhDefaultStyle()->GridInChangeNotification(grid));
    // Freeing the grid's own style gives it back the default style and registers it there again.
    // SetStyle(nullptr) has the same result.
    delete own;
    EXPECT_EQ(grid->Style(), DBGridEhDefaultStyle());
    EXPECT_TRUE(DBGridEhDefaultStyle()->GridInChangeNotification(grid));
    grid->SetStyle(Create<TDBGridEhStyle>(form.get()));
    grid->SetStyle(nullptr);
    EXPECT_EQ(grid->Style(), DBGridEhDefaultStyle());
}

TEST_F(GridOptions, AFreedGridLeavesItsCenterAndStyle)
{
    auto* other = Create<TDBGridEh>(form.get());
    EXPECT_TRUE(DBGridEhDefaultCenter()->GridInChangeNotification(other));
    // Freeing a grid removes it from the default center and style. The old pointer is only
    // compared here.
    delete other;
    EXPECT_FALSE(DBGridEhDefaultCenter()->GridInChangeNotification(other));
    EXPECT_FALSE(DBGridEhDefaultStyle()->GridInChangeNotification(other));
}

}  // namespace

namespace {

// Selections the grid may no longer hold go: a kind no longer allowed, rows when several rows
// may no longer be selected, and a selected record deleted from the table.
class GridSelectionOptions : public DBGridOverMemTable {};

TEST_F(GridSelectionOptions, SelectionsTheGridMayNoLongerHoldAreDropped)
{
    // Selecting the current row under dgMultiSelect gives a bookmark selection. Removing bookmarks
    // from the allowed kinds then clears the selection to gstNon.
    grid->SetOptions(grid->Options() << dgMultiSelect);
    grid->SelectedRows()->SetCurrentRowSelected(true);
    ASSERT_EQ(grid->Selection()->SelectionType(), gstRecordBookmarks);
    grid->SetAllowedSelections(TDBGridEhAllowedSelections{gstRectangle, gstAll});
    EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);

    grid->SetAllowedSelections(TDBGridEhAllowedSelections{gstRecordBookmarks, gstRectangle, gstAll});
    grid->SelectedRows()->SetCurrentRowSelected(true);
    // Turning dgMultiSelect off clears a row selection even while bookmarks are allowed.
    grid->SetOptions(grid->Options() >> dgMultiSelect);
    EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);
    EXPECT_EQ(grid->SelectedRows()->Count(), 0);

    grid->SetOptions(grid->Options() << dgMultiSelect);
    ASSERT_TRUE(table->Locate(QStringLiteral("Code"), Variant(2), {}));
    grid->SelectedRows()->SetCurrentRowSelected(true);
    // Deleting the selected record removes it from the selection once PumpDBGrid has run.
    table->Delete();
    PumpDBGrid();
    EXPECT_EQ(grid->SelectedRows()->Count(), 0);
}

}  // namespace
