// The column collection: change reactions, navigation, stored-property interceptors and the
// routines of the column unit.
#include "ColumnsFixtures.h"

#include "components/foundation/PropFilerEh.h"
#include "platform/rtl/Guards.h"

using namespace testsupport;

TEST_F(ColumnsOverMemTable, FooterChangesInsideAnUpdateCauseOneLayoutChange)
{
    TColumnEh* col = Col("Sum");
    const int before = grid->Layouts;
    // Between BeginUpdate and EndUpdate, footer changes on several columns cause no layout change.
    // EndUpdate then causes exactly one.
    grid->Cols()->BeginUpdate();
    col->Footer()->SetValue(QStringLiteral("100"));
    col->Footer()->SetValueType(fvtStaticText);
    Col("Code")->Footer()->SetValue(QStringLiteral("x"));
    EXPECT_EQ(grid->Layouts, before);
    grid->Cols()->EndUpdate();
    EXPECT_EQ(grid->Layouts, before + 1);
    EXPECT_TRUE(grid->Cols()->ExistFooterValueType(fvtStaticText));
    EXPECT_FALSE(grid->Cols()->ExistFooterValueType(fvtSum));
}

class TabNavigation : public ColumnsOverMemTable {
public:
    // Five editable columns over the table's fields (Code twice).
    void SetUp() override
    {
        ColumnsOverMemTable::SetUp();
        // Adds a fifth column bound to Code, after the fixture's Code, Name, Sum and Kind columns.
        // The ASSERT in SetUp stops the test if the count differs.
        TColumnEh* extra = grid->Cols()->Add();
        extra->SetFieldName(QStringLiteral("Code"));
        ASSERT_EQ(grid->Cols()->Count(), 5);
    }
    TColumnEh* At(int I) const { return grid->Cols()->Items(I); }
};

TEST_F(TabNavigation, TabStepsOverNonEditableColumnsAndDoesNotWrap)
{
    TDBGridColumnsEh* cols = grid->Cols();
    EXPECT_EQ(cols->GetFirstTabColumn(), At(0));
    EXPECT_EQ(cols->GetLastTabColumn(), At(4));
    // Tab stops at the last column and Shift+Tab stops at the first: neither wraps around.
    EXPECT_EQ(cols->GetNextTabColumn(At(4), true), At(4));
    EXPECT_EQ(cols->GetNextTabColumn(At(0), false), At(0));

    // Column 1 is read-only and column 2 is hidden, so both are skipped in either direction.
    At(1)->SetReadOnly(true);
    At(2)->SetVisible(false);
    EXPECT_EQ(cols->GetNextTabColumn(At(0), true), At(3));
    EXPECT_EQ(cols->GetNextTabColumn(At(3), false), At(0));

    // The first and last tab columns move inward past columns that are read-only or hidden.
    At(4)->SetReadOnly(true);
    EXPECT_EQ(cols->GetLastTabColumn(), At(3));
    At(0)->SetVisible(false);
    EXPECT_EQ(cols->GetFirstTabColumn(), At(3));
}

TEST_F(TabNavigation, TrailingColumnsAreNoTabStops)
{
    // One contra column turns column 4 into a trailing column, so column 3 becomes the last tab
    // stop and Tab from it stays there.
    grid->SetContraColCount(1);
    EXPECT_EQ(grid->Cols()->GetLastTabColumn(), At(3));
    EXPECT_EQ(grid->Cols()->GetNextTabColumn(At(3), true), At(3));
}

TEST_F(ColumnsOverMemTable, ColumnsIndexInterceptorReadsAndReordersByFieldName)
{
    // Interceptors are looked up by class info, so they must be registered before the factory can
    // be found.
    RegisterColumnPropertyInterceptors();
    TStoragePropertyInterceptorClass make = StoragePropertyInterceptorFor(&TDBGridColumnsEh::StaticClassInfo());
    ASSERT_NE(make, nullptr);
    std::unique_ptr<TStoragePropertyInterceptor> icpt(make(grid->Cols()));
    // ColumnsIndex reads as the field names, quoted and comma-separated, in column order.
    EXPECT_EQ(GetStrProp(icpt.get(), QStringLiteral("ColumnsIndex")),
              QStringLiteral("\"Code\",\"Name\",\"Sum\",\"Kind\""));
    // Names match exactly; unknown ones are skipped.
    SetStrProp(icpt.get(), QStringLiteral("ColumnsIndex"), QStringLiteral("\"Kind\",\"nosuch\",\"sum\",\"Name\""));
    EXPECT_EQ(GetStrProp(icpt.get(), QStringLiteral("ColumnsIndex")),
              QStringLiteral("\"Kind\",\"Code\",\"Sum\",\"Name\""));

    make = StoragePropertyInterceptorFor(&TColumnEh::StaticClassInfo());
    ASSERT_NE(make, nullptr);
    std::unique_ptr<TStoragePropertyInterceptor> colIcpt(make(Col("Sum")));
    // Width set through the column's interceptor reaches the column directly when the grid does
    // not fit its columns.
    SetOrdProp(colIcpt.get(), QStringLiteral("Width"), 77);
    EXPECT_EQ(Col("Sum")->Width(), 77);
}

// A width stored for a column of a fitted grid is the column's share: it comes back as the width
// the column is fitted from, and the fitting then decides the width itself.
TEST_F(ColumnsOverMemTable, AStoredWidthOfAFittedGridsColumnComesBackAsItsShare)
{
    RegisterColumnPropertyInterceptors();
    grid->SetAutoFitColWidths(true);
    PumpDBGrid();
    TColumnEh* sum = Col("Sum");
    const int fitted = sum->Width();
    std::unique_ptr<TStoragePropertyInterceptor> icpt(
        StoragePropertyInterceptorFor(&TColumnEh::StaticClassInfo())(sum));
    // In a fitted grid, the stored width becomes the column's InitWidth share, and the current
    // width stays as it is until the next layout.
    SetOrdProp(icpt.get(), QStringLiteral("Width"), 3 * fitted);
    EXPECT_EQ(sum->InitWidth(), 3 * fitted);
    EXPECT_EQ(sum->Width(), fitted);
    // The new layout refits Sum from its larger share. It ends up wider than before but below the
    // raw 3 * fitted.
    grid->LayoutChanged();
    EXPECT_GT(sum->Width(), fitted) << "a larger share takes more of the grid";
    EXPECT_LT(sum->Width(), 3 * fitted);
}

TEST(VariantToQuotedListText, PlainValuesAndArrays)
{
    // A single value is written plainly, without quotes even around an apostrophe. Array elements
    // are each put in single quotes and joined by commas, even when the array has one element.
    EXPECT_EQ(VariantToQuotedListText(Variant(5)), QStringLiteral("5"));
    EXPECT_EQ(VariantToQuotedListText(Variant(QStringLiteral("a'b"))), QStringLiteral("a'b"));
    EXPECT_EQ(VariantToQuotedListText(VarArrayOf({Variant(1), Variant(QStringLiteral("x"))})),
              QStringLiteral("'1','x'"));
    EXPECT_EQ(VariantToQuotedListText(VarArrayOf({Variant(7)})), QStringLiteral("'7'"));
}

TEST_F(ColumnsOverMemTable, DropDownBoxFilterGoesToTheEventOrTheDefault)
{
    TColumnEh* col = Col("Name");
    std::unique_ptr<TMemTableEh> owned(MakeDBGridTable(nullptr));
    TMemTableEh* list = owned.get();
    // Without a handler the default builds the Filter expression itself, here a like pattern for
    // begins-with.
    col->DropDownBoxApplyTextFilter(list, QStringLiteral("Name"), QStringLiteral("Б"), lsftBeginsWithEh);
    EXPECT_EQ(list->Filter(), QStringLiteral("[Name] like 'Б*'"));

    QString seen;
    // Once a handler is set, it receives the grid, column, dataset, field, text and operation. The
    // dataset's Filter keeps the value set earlier.
    col->OnDropDownBoxApplyTextFilter = [&](TCustomDBGridEh* Sender, TColumnEh* Column, TDataSet* DataSet,
                                            const QString& FieldName, TLSAutoFilterTypeEh Operation,
                                            const QString& FilterText) {
        EXPECT_EQ(Sender, grid);
        EXPECT_EQ(Column, col);
        EXPECT_EQ(DataSet, list);
        seen = FieldName + u'|' + FilterText + u'|' + QString::number(int(Operation));
    };
    col->DropDownBoxApplyTextFilter(list, QStringLiteral("Name"), QStringLiteral("x"), lsftContainsEh);
    EXPECT_EQ(seen, QStringLiteral("Name|x|1"));
    EXPECT_EQ(list->Filter(), QStringLiteral("[Name] like 'Б*'"));
}

TEST_F(ColumnsOverMemTable, DropDownBoxEventsKeepTheirValueWithoutADataList)
{
    TColumnEh* col = Col("Name");
    int clicks = 0;
    // Handlers set on the column are kept and returned as set, even though the column has no
    // drop-down data list.
    col->SetOnDropDownBoxTitleBtnClick([&](TObject*, int, TColumnEh*) { ++clicks; });
    ASSERT_TRUE(col->OnDropDownBoxTitleBtnClick());
    col->OnDropDownBoxTitleBtnClick()(nullptr, 0, col);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(col->OnDropDownBoxSortMarkingChanged());
}

// The grid's center fills the cell parameters before the column's own handler changes them.
TEST_F(ColumnsOverMemTable, TheCenterFillsCellParametersBeforeTheColumnsHandler)
{
    class TMarkingCenter : public TDBGridEhCenter {
    public:
        void GetColCellParams(TCustomDBGridEh*, TColumnEh*, TColCellParamsEh* Params) override
        {
            Params->FText += QStringLiteral("+center");
        }
    } center;
    grid->SetCenter(&center);
    // restore is declared after center, so it runs first and puts the default center back while
    // the local center still exists.
    auto restore = Finally([this] { grid->SetCenter(DBGridEhDefaultCenter()); });
    TColumnEh* col = Col("Name");
    col->SetOnGetCellParams([](TObject*, bool, TColCellParamsEh* Params) { Params->FText += QStringLiteral("+column"); });
    TColCellParamsEh params;
    params.FText = QStringLiteral("text");
    // The center appends its mark before the column's OnGetCellParams runs, which gives
    // "text+center+column".
    col->GetColCellParams(false, &params);
    EXPECT_EQ(params.FText, QStringLiteral("text+center+column"));
}
