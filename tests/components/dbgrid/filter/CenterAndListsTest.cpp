// The grid center's filter and sort decisions, the dataset-features registry, and the rows of a
// column's filter list: command rows, value rows narrowed by the other columns' filters, and
// what each row does when chosen.
#include "support/DBGridFixtures.h"
#include "support/FilterFeatures.h"

#include "platform/rtl/Guards.h"

using namespace testsupport;

namespace {

// A grid whose filter drop-down can be pointed at a column and a group level.
class TProbeGridEh : public TDBGridEh {
public:
    using TDBGridEh::TDBGridEh;
    // Writes the grid's protected drop-down fields directly, so item objects can be executed
    // without opening a real title list. With a null Level the sort rows act on the column's own
    // marker; with a level they set that level's order, as the sort test below shows.
    void SetInTitleList(TColumnEh* Column, TGridDataGroupLevelEh* Level)
    {
        FInTitleFilterListboxColumn = Column;
        FInTitleFilterListboxGroupLevel = Level;
    }
};

// Fixture over a memory table, with the grid type swapped for the probe so list rows can be
// pointed at a column and level.
class CenterAndLists : public DBGridOverMemTableOf<TProbeGridEh> {
public:
    TColumnEh* Col(const char* Name) { return grid->FindFieldColumn(QString::fromLatin1(Name)); }
    TDBGridEhCenter* Center() { return grid->Center(); }
    // Copies every row text in order into a QStringList, so a whole list compares in one
    // expectation.
    QStringList Rows(TStrings* Items)
    {
        QStringList rows;
        for (int i = 0; i < Items->Count(); ++i)
            rows << Items->Strings(i);
        return rows;
    }
    // Walks from First to Eof, so it counts only the records the dataset's current filter lets
    // through, and leaves the cursor at the end.
    int RecordCount()
    {
        int n = 0;
        for (table->First(); !table->Eof(); table->Next())
            ++n;
        return n;
    }
};

// ---------------------------------------------------------------- decisions

TEST_F(CenterAndLists, DefaultOperatorsFollowTheColumnsType)
{
    TDBGridEhCenter* c = Center();
    TSTFilterExpressionEh e;
    e.ExpressionType = botNumber;
    c->STFilterDefaultNumberOperator = fdoGreaterOrEqual;
    c->STFilterDefaultStringOperator = fdoContains;
    // Finally puts both defaults back to fdoAuto when the test leaves, even if an exception is
    // thrown first.
    auto restore = Finally([c] {
        c->STFilterDefaultNumberOperator = fdoAuto;
        c->STFilterDefaultStringOperator = fdoAuto;
    });
    // A number expression on Sum takes the number default; the string default applies to Name
    // below.
    EXPECT_EQ(c->GetSTFilterDefaultOperator(grid, Col("Sum"), e), fdoGreaterOrEqual);
    e.ExpressionType = botString;
    EXPECT_EQ(c->GetSTFilterDefaultOperator(grid, Col("Name"), e), fdoContains);
    // A filter key field always takes a bare value as equal.
    Col("Name")->STFilter()->SetKeyField(QStringLiteral("Code"));
    EXPECT_EQ(c->GetSTFilterDefaultOperator(grid, Col("Name"), e), fdoEqual);
    Col("Name")->STFilter()->SetKeyField(QString());
    // The column filter reads a bare value with them.
    Col("Name")->STFilter()->SetExpressionStr(QStringLiteral("ет"));
    EXPECT_EQ(VarToStr(Col("Name")->STFilter()->Expression().Operand1), "%ет%");
}

TEST_F(CenterAndLists, SortMarkersAndOrders)
{
    TDBGridEhCenter* c = Center();
    // Up maps to ascending and down to descending; None has no order and throws, so ADD_FAILURE is
    // reached only if no exception comes.
    EXPECT_EQ(c->GetSortOrderForSortMarker(grid, Col("Code"), smUpEh), soAscEh);
    EXPECT_EQ(c->GetSortOrderForSortMarker(grid, Col("Code"), smDownEh), soDescEh);
    try {
        c->GetSortOrderForSortMarker(grid, Col("Code"), smNoneEh);
        ADD_FAILURE();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "SortOrder for SortMarker None is not defined.");
    }
    // The first marker a title click gives differs per column here: Name starts up, Sum starts
    // down.
    EXPECT_EQ(c->GetFirstSortMarkerState(grid, Col("Name")), smUpEh);
    EXPECT_EQ(c->GetFirstSortMarkerState(grid, Col("Sum")), smDownEh);
    EXPECT_TRUE(c->CanColumnValueReadAsText(grid, Col("Sum")));
}

// ---------------------------------------------------------------- the registry

class TDerivedTableEh : public TMemTableEh {
    // Gives the derived table class info whose parent chain the distance and lookup functions
    // walk.
    DOV_PERSISTENT(TDerivedTableEh, TMemTableEh)
public:
    using TMemTableEh::TMemTableEh;
};
DOV_PUBLISHED(TDerivedTableEh) {}

TEST_F(CenterAndLists, TheRegistryServesTheNearestRegisteredClass)
{
    // No feature object is registered yet, so the table gets none.
    EXPECT_EQ(LookupDataSetFeatures(table), nullptr);
    // Distance counts steps up the parent chain and matches the name without regard to case: one
    // step to TMemTableEh, three to TDataSet, INT_MAX for a class not on the chain.
    EXPECT_EQ(ClassNameDistance(&TDerivedTableEh::StaticClassInfo(), QStringLiteral("tmemtableeh")), 1);
    EXPECT_EQ(ClassNameDistance(&TDerivedTableEh::StaticClassInfo(), QStringLiteral("TDataSet")), 3);
    EXPECT_EQ(ClassNameDistance(&TDerivedTableEh::StaticClassInfo(), QStringLiteral("TADOQuery")), INT_MAX);
    // Two registrations at different depths: each lookup takes the nearest, so the derived class
    // (distance 1) gets the table's object and TADOQuery, which only reaches TDataSet, gets the
    // dataset's.
    TFilterFeaturesScope forDataSets(TDataSet::StaticClassInfo());
    TFilterFeaturesScope forTables(TMemTableEh::StaticClassInfo());
    EXPECT_EQ(LookupDataSetFeatures(table), forTables.Features);
    EXPECT_EQ(LookupDataSetFeaturesForClass(&TDerivedTableEh::StaticClassInfo()), forTables.Features);
    EXPECT_EQ(LookupDataSetFeaturesForClass(&TADOQuery::StaticClassInfo()), forDataSets.Features);
    // One object per class.
    EXPECT_THROW(RegisterDataSetFeaturesEh(std::make_unique<TFilterTextFeaturesEh>(TMemTableEh::StaticClassInfo())),
                 EStringListError);
    // The refused duplicate is not added, leaving the two objects from the scopes.
    EXPECT_EQ(RegisteredDataSetFeatures().size(), 2u);
    // A table's structure is still built from its fields with a feature registered.
    auto* copy = Create<TMemTableEh>(form.get());
    copy->CopyStructure(table);
    EXPECT_EQ(copy->FieldDefs()->Count(), 4);
}

// ---------------------------------------------------------------- filter list rows

TEST_F(CenterAndLists, CommandRowsDependOnSortMarkingAndInstantApply)
{
    TStringList items;
    // With no sort marking the rows are clear, apply, condition, all and non-empty.
    grid->DefaultFillSTFilterListCommandValues(Col("Name"), &items);
    EXPECT_EQ(Rows(&items), QStringList({"(Очистить фильтр)", "(Применить фильтр)", "(Условие...)", "(Все)", "(Не пустые)"}));
    // Auto sort marking with a title button adds two sort rows and a separator in front; instant
    // apply drops the apply row, since every change applies anyway.
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghAutoSortMarking});
    Col("Name")->Title()->SetTitleButton(true);
    grid->STFilter()->SetInstantApply(true);
    items.Clear();
    grid->DefaultFillSTFilterListCommandValues(Col("Name"), &items);
    EXPECT_EQ(Rows(&items), QStringList({"(Сортировка по возрастанию)", "(Сортировка по убыванию)", "-", "(Очистить фильтр)",
                                         "(Условие...)", "(Все)", "(Не пустые)"}));
    // Each row's object is what acts when it is chosen: the first sort row carries the up-marker
    // item, the separator the line item.
    EXPECT_EQ(items.Objects(0), PopupListboxItemEhSort(smUpEh));
    EXPECT_EQ(items.Objects(2), PopupListboxItemEhLine());
}

// A column's value list shows the values of the records the other columns' filters let
// through, whatever its own filter.
TEST_F(CenterAndLists, ValueRowsFollowTheOtherColumnsFilters)
{
    TStringList items;
    grid->DefaultFillSTFilterListDataValues(Col("Name"), &items);
    EXPECT_EQ(Rows(&items), QStringList({"Альфа", "Бета", "Гамма"}));
    // Code > 1 removes Альфа from Name's list, while Name's own = Бета does not narrow it: Гамма
    // still shows.
    Col("Code")->STFilter()->SetExpressionStr(QStringLiteral("> 1"));
    Col("Name")->STFilter()->SetExpressionStr(QStringLiteral("= Бета"));
    items.Clear();
    grid->DefaultFillSTFilterListDataValues(Col("Name"), &items);
    EXPECT_EQ(Rows(&items), QStringList({"Бета", "Гамма"}));
    EXPECT_EQ(Col("Name")->STFilter()->Expression().Operator1, foEqual);
    // Texts of a key list show as their pick-list texts.
    grid->ClearFilter();
    Col("Kind")->KeyList()->Add(QStringLiteral("A"));
    Col("Kind")->PickList()->Add(QStringLiteral("Первый"));
    items.Clear();
    grid->DefaultFillSTFilterListDataValues(Col("Kind"), &items);
    // Key A shows as its pick-list text; B has no pick-list text at its place and shows as the key
    // itself.
    EXPECT_EQ(Rows(&items), QStringList({"Первый", "B"}));
}

// A feature object of the dataset fills the value rows in its place.
TEST_F(CenterAndLists, AFeatureFillsTheValueRows)
{
    // Overrides the data-value fill with one fixed row, to show that a registered feature replaces
    // the grid's own reading of the records.
    struct TFixedRowsEh : TFilterTextFeaturesEh {
        using TFilterTextFeaturesEh::TFilterTextFeaturesEh;
        void FillSTFilterListDataValues(TCustomDBGridEh*, TColumnEh*, TStrings* Items) override
        {
            Items->Add(QStringLiteral("из функции"));
        }
    };
    RegisterDataSetFeaturesEh(std::make_unique<TFixedRowsEh>(TMemTableEh::StaticClassInfo()));
    // Unregisters at scope exit, so the feature does not outlive this test.
    auto unregister = Finally([] { UnregisterDataSetFeaturesEh(TMemTableEh::StaticClassInfo()); });
    TStringList items;
    grid->DefaultFillSTFilterListDataValues(Col("Name"), &items);
    EXPECT_EQ(Rows(&items), QStringList({"из функции"}));
}

// A popup list of six value rows, the fourth empty, each carrying the data-row item object, over
// Name's filter with six unticked boxes.
class ListRows : public CenterAndLists {
public:
    TPopupListboxEh* list = nullptr;
    void SetUp() override
    {
        CenterAndLists::SetUp();
        list = Create<TPopupListboxEh>(grid);
        list->SetUseItemObjects(true);
        grid->SetInTitleList(Col("Name"), nullptr);
        TStrings* items = list->Items();
        for (const char* s : {"Альфа", "Бета", "Гамма", "", "Дельта", "Эпсилон"})
            items->AddObject(QString::fromUtf8(s), PopupListboxItemEhData());
        // The tick vector must match the row count, since the item objects read and write it by
        // row index.
        Col("Name")->STFilter()->FListValuesCheckingState.assign(6, false);
    }
    std::vector<bool>& Ticks() { return Col("Name")->STFilter()->FListValuesCheckingState; }
};

// Choosing a value row from the keyboard ticks only it; a click keeps the others.
TEST_F(ListRows, ChoosingAndClickingValueRows)
{
    // Choosing a row from the keyboard replaces the ticks: row 1 gives ='Бета', then row 2 alone
    // gives ='Гамма'.
    PopupListboxItemEhData()->Execute(list, 1, TShiftState(), TPoint());
    EXPECT_EQ(Col("Name")->STFilter()->ExpressionStr(), "='Бета'");
    PopupListboxItemEhData()->Execute(list, 2, TShiftState(), TPoint());
    EXPECT_EQ(Col("Name")->STFilter()->ExpressionStr(), "='Гамма'");
    TSTColumnFilterEh* f = Col("Name")->STFilter();
    // With FEnterNotClearData set, choosing row 0 keeps Гамма ticked and adds Альфа.
    f->FEnterNotClearData = true;
    PopupListboxItemEhData()->Execute(list, 0, TShiftState(), TPoint());
    EXPECT_EQ(f->ExpressionStr(), "in ('Альфа','Гамма')");
    bool close = true;
    // A click toggles the row and clears close, so the list stays open for more ticks; the empty
    // row adds '' to the list and displays as (Пустые).
    PopupListboxItemEhData()->MouseDown(list, 3, mbLeft, TShiftState(), TPoint());
    PopupListboxItemEhData()->MouseUp(list, 3, close, TShiftState(), mbLeft, TPoint());
    EXPECT_FALSE(close);
    EXPECT_EQ(f->ExpressionStr(), "in ('Альфа','Гамма','')");
    QString text;
    PopupListboxItemEhData()->GetDisplayText(list, 3, text);
    EXPECT_EQ(text, "(Пустые)");
}

// A drag from one row to another ticks the range with the opposite of the first row's tick.
TEST_F(ListRows, ADragTicksARange)
{
    bool close = true;
    // The drag starts on row 2, which is unticked, so rows 2 to 5 all become ticked.
    PopupListboxItemEhData()->MouseDown(list, 2, mbLeft, TShiftState(), TPoint());
    PopupListboxItemEhData()->MouseMove(list, 4, TShiftState{ssLeft}, TPoint());
    PopupListboxItemEhData()->MouseMove(list, 5, TShiftState{ssLeft}, TPoint());
    PopupListboxItemEhData()->MouseUp(list, 5, close, TShiftState(), mbLeft, TPoint());
    EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, true, true, true, true}));
    EXPECT_EQ(Col("Name")->STFilter()->ExpressionStr(), "in ('Гамма','','Дельта','Эпсилон')");
    // Starting on row 3, now ticked, unticks 3 and 4 and leaves 2 and 5.
    PopupListboxItemEhData()->MouseDown(list, 3, mbLeft, TShiftState(), TPoint());
    PopupListboxItemEhData()->MouseMove(list, 4, TShiftState{ssLeft}, TPoint());
    PopupListboxItemEhData()->MouseUp(list, 4, close, TShiftState(), mbLeft, TPoint());
    EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, true, false, false, true}));
}

TEST_F(ListRows, CommandRowsSetTheFilterAndApply)
{
    // The feature object counts applies, so each check below sees whether a row applied.
    TFilterFeaturesScope features(TMemTableEh::StaticClassInfo());
    TSTColumnFilterEh* f = Col("Name")->STFilter();
    // Without instant apply the non-empty row only sets the text; the apply row then applies once.
    PopupListboxItemEhSpec(ptFilterSpecItemNotEmties)->Execute(list, 0, TShiftState(), TPoint());
    EXPECT_EQ(f->ExpressionStr(), "<>Null");
    EXPECT_EQ(features.Features->Applied, 0);
    PopupListboxItemEhSpec(ptFilterApply)->Execute(list, 0, TShiftState(), TPoint());
    EXPECT_EQ(features.Features->Applied, 1);
    grid->STFilter()->SetInstantApply(true);
    f->SetExpressionStr(QStringLiteral("= Альфа"));
    // With instant apply the empties row replaces = Альфа and applies at once; no Name is null, so
    // no record passes.
    PopupListboxItemEhSpec(ptFilterSpecItemEmpties)->Execute(list, 0, TShiftState(), TPoint());
    EXPECT_EQ(f->ExpressionStr(), "=Null");
    EXPECT_EQ(features.Features->Applied, 2);
    EXPECT_EQ(RecordCount(), 0);
    PopupListboxItemEhSpec(ptFilterSpecItemAll)->Execute(list, 0, TShiftState(), TPoint());
    EXPECT_EQ(f->ExpressionStr(), "");
    EXPECT_EQ(RecordCount(), 3);
    // The clear row empties Code's filter too and applies even with instant apply off, taking the
    // count from 3 to 4.
    Col("Code")->STFilter()->SetExpressionStr(QStringLiteral("= 2"));
    grid->STFilter()->SetInstantApply(false);
    PopupListboxItemEhSpec(ptFilterSpecItemClearFilter)->Execute(list, 0, TShiftState(), TPoint());
    EXPECT_EQ(Col("Code")->STFilter()->ExpressionStr(), "");
    EXPECT_EQ(features.Features->Applied, 4);
}

// A sort row sets the column's marker, or for a group level its order by the same mapping of
// markers to orders as the center's.
TEST_F(ListRows, SortRowsMapMarkersLikeTheCenter)
{
    // The level is null here, so the row sets the Name column's marker.
    PopupListboxItemEhSort(smDownEh)->Execute(list, 0, TShiftState(), TPoint());
    EXPECT_EQ(Col("Name")->Title()->SortMarker(), smDownEh);
    // Pointing the list at a group level makes the same sort rows set that level's order.
    auto* level = static_cast<TGridDataGroupLevelEh*>(grid->DataGrouping()->GroupLevels()->Add());
    grid->SetInTitleList(Col("Name"), level);
    PopupListboxItemEhSort(smDownEh)->Execute(list, 0, TShiftState(), TPoint());
    EXPECT_EQ(level->SortOrder(), soDescEh);
    PopupListboxItemEhSort(smUpEh)->Execute(list, 0, TShiftState(), TPoint());
    EXPECT_EQ(level->SortOrder(), soAscEh);
}

// Rows without an object are value rows; the list is widened for the command rows.
TEST_F(CenterAndLists, FillingTheEditorsListMarksValueRowsAndWidensForCommands)
{
    TStringList items;
    int width = 10;
    // Eight rows: five command rows first, then the three Name values from index 5; the width
    // starts at 10 and grows to fit the command texts.
    grid->FillFilterEditList(Col("Name")->STFilter(), &items, width, nullptr);
    ASSERT_EQ(items.Count(), 8);
    EXPECT_EQ(items.Strings(5), "Альфа");
    EXPECT_EQ(items.Objects(5), PopupListboxItemEhData());
    EXPECT_GT(width, 100);
    // The tick vector is resized to the full row count, command rows included.
    EXPECT_EQ(Col("Name")->STFilter()->FListValuesCheckingState.size(), 8u);
    // The grid's, the column's and the center's events fill it instead.
    int calls = 0;
    // Setting Processed makes the column's event replace the default fill, called once per fill.
    Col("Name")->OnFillSTFilterListValues = [&calls](TCustomDBGridEh*, TColumnEh*, TStrings* Items, bool& Processed) {
        ++calls;
        Items->Add(QStringLiteral("свой"));
        Processed = true;
    };
    items.Clear();
    grid->FillFilterEditList(Col("Name")->STFilter(), &items, width, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Rows(&items), QStringList({"свой"}));
}

}  // namespace
