// A column's filter: its text and condition, the texts its value lists produce, and how the grid
// applies and clears the filters of all columns.
#include "support/DBGridFixtures.h"
#include "support/FilterFeatures.h"

#include <functional>

using namespace testsupport;

namespace {

class ColumnFilter : public DBGridOverMemTable {
public:
    TColumnEh* Col(const char* Name) { return grid->FindFieldColumn(QString::fromLatin1(Name)); }
    TSTColumnFilterEh* Filter(const char* Name) { return Col(Name)->STFilter(); }
    int RecordCount()
    {
        int n = 0;
        for (table->First(); !table->Eof(); table->Next())
            ++n;
        return n;
    }
};

// Ticked rows of a value list become the filter's text, which reads back into a condition.
TEST_F(ColumnFilter, TickedValuesBecomeTheFilterText)
{
    struct Case {
        const char* Column;
        QStringList Items;
        std::vector<bool> Ticks;
        const char* Text;
        TSTFilterOperatorEh Op;
    };
    const Case cases[] = {
        {"Code", {"5", "", "7"}, {true, true, false}, "in ('5',Null)", foIn},
        {"Code", {"5", "", "7"}, {false, true, false}, "=Null", foNull},
        {"Name", {"O'Brien", ""}, {true, false}, "='O''Brien'", foEqual},
        {"Name", {"O'Brien", ""}, {false, true}, "=''", foEqual},
        {"Name", {"a", "b"}, {false, false}, "", foNon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        TStringList items;
        for (const QString& s : c.Items)
            items.Add(s);
        Filter(c.Column)->SetExpressionFromListValues(&items, c.Ticks);
        EXPECT_EQ(Filter(c.Column)->ExpressionStr(), QString::fromLatin1(c.Text));
        EXPECT_EQ(Filter(c.Column)->Expression().Operator1, c.Op);
    }
    const Variant operand = Filter("Code")->Expression().Operand1;
    EXPECT_TRUE(operand.IsNull());
}

// The ticks of a value list follow the condition: list values, an equality, Null.
TEST_F(ColumnFilter, TheConditionTicksItsValuesInTheList)
{
    TStringList items;
    for (const char* s : {"1", "2", "3", ""})
        items.Add(QString::fromLatin1(s));
    const struct {
        const char* Text;
        std::vector<bool> Ticks;
    } cases[] = {{"in (1,3)", {true, false, true, false}},
                 {"= Null OR = 2", {false, true, false, true}},
                 {"= 2 OR = 3", {false, true, true, false}},
                 {"= Null", {false, false, false, true}},
                 {"> 1", {false, false, false, false}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        Filter("Code")->SetExpressionStr(QString::fromLatin1(c.Text));
        std::vector<bool> ticks(4, false);
        Filter("Code")->SetListValuesCheckingState(&items, ticks);
        EXPECT_EQ(ticks, c.Ticks);
    }
}

TEST_F(ColumnFilter, AConditionSetDirectlyRendersAsTextThatReadsBack)
{
    TSTFilterExpressionEh e = Filter("Name")->Expression();
    e.ExpressionType = botString;
    e.Operator1 = foEqual;
    e.Operand1 = QStringLiteral("O'Brien");
    Filter("Name")->SetExpression(e);
    EXPECT_EQ(Filter("Name")->ExpressionStr(), "= 'O''Brien'");
    Filter("Name")->SetExpressionStr(Filter("Name")->ExpressionStr());
    EXPECT_EQ(Filter("Name")->Expression().Operator1, foEqual);
    EXPECT_EQ(VarToStr(Filter("Name")->Expression().Operand1), "O'Brien");

    e = Filter("Sum")->Expression();
    e.ExpressionType = botNumber;
    e.Operator1 = foGreaterThan;
    e.Operand1 = 1.5;
    e.Relation = foOR;
    e.Operator2 = foIn;
    e.Operand2 = VarArrayOf({3.0, Variant::Null()});
    Filter("Sum")->SetExpression(e);
    EXPECT_EQ(Filter("Sum")->ExpressionStr(), "> 1,5 OR In (3,Null)");
}

// A text the grammar refuses leaves the filter's text and its condition as they were.
TEST_F(ColumnFilter, ARefusedTextLeavesTextAndConditionAsTheyWere)
{
    Filter("Sum")->SetExpressionStr(QStringLiteral("> 5"));
    EXPECT_THROW(Filter("Sum")->SetExpressionStr(QStringLiteral("< 3 AND")), Exception);
    EXPECT_THROW(Filter("Sum")->SetExpressionStr(QStringLiteral("< 3 OR abc")), Exception);
    EXPECT_EQ(Filter("Sum")->ExpressionStr(), "> 5");
    const TSTFilterExpressionEh e = Filter("Sum")->Expression();
    EXPECT_EQ(e.Operator1, foGreaterThan);
    EXPECT_EQ(e.Operand1.AsDouble(), 5.0);
    EXPECT_EQ(e.Relation, foNon);
    EXPECT_EQ(e.Operator2, foNon);
}

// A grid freed while its filter editor holds a text the column refuses goes quietly: the text
// is dropped with the editor, nothing is raised out of the grid's destruction.
TEST_F(ColumnFilter, AGridFreedWithARefusedTextInItsFilterEditorGoesQuietly)
{
    const auto holdRefusedText = [this] {
        grid->STFilter()->SetVisible(true);
        PumpDBGrid();
        grid->StartEditFilter(Col("Sum")->Index());
        ASSERT_TRUE(grid->FilterEditMode());
        grid->FilterEdit()->SetText(QStringLiteral("> abc"));
    };
    // the table closed under the editor: its columns go, and the text with them
    ASSERT_NO_FATAL_FAILURE(holdRefusedText());
    EXPECT_NO_THROW(table->Close());
    EXPECT_FALSE(grid->FilterEditMode());
    table->Open();
    PumpDBGrid();
    // the form freed, its table closing before its grid goes
    ASSERT_NO_FATAL_FAILURE(holdRefusedText());
    EXPECT_NO_THROW(form.reset());
}

// A text, a number, a date and a Boolean column, with a feature that filters through the
// dataset's filter text.
class TypedColumnFilter : public DBGridOnForm {
public:
    TMemTableEh* table = nullptr;
    std::unique_ptr<TFilterFeaturesScope> features;
    void SetUp() override
    {
        DBGridOnForm::SetUp();
        table = Create<TMemTableEh>(form.get());
        table->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
        table->FieldDefs()->Add(QStringLiteral("Sum"), ftFloat);
        table->FieldDefs()->Add(QStringLiteral("Made"), ftDate);
        table->FieldDefs()->Add(QStringLiteral("Paid"), ftBoolean);
        table->CreateDataSet();
        table->AppendRecord({Variant(QStringLiteral("Альфа")), Variant(1.5), Variant::FromDate(EncodeDate(2024, 2, 1)), Variant(true)});
        table->AppendRecord({Variant(QStringLiteral("Бета")), Variant(7.0), Variant::FromDate(EncodeDate(2023, 5, 9)), Variant(false)});
        table->AppendRecord({Variant(QStringLiteral("Гамма")), Variant::Null(), Variant::Null(), Variant::Null()});
        table->First();
        Bind(table);
        features = std::make_unique<TFilterFeaturesScope>(TMemTableEh::StaticClassInfo());
    }
    void TearDown() override
    {
        features.reset();
        DBGridOnForm::TearDown();
    }
    TSTColumnFilterEh* Filter(const char* Name) { return grid->FindFieldColumn(QString::fromLatin1(Name))->STFilter(); }
    QStringList Names()
    {
        TStringList items;
        grid->DefaultFillSTFilterListDataValues(grid->FindFieldColumn(QStringLiteral("Name")), &items);
        QStringList rows;
        for (int i = 0; i < items.Count(); ++i)
            rows << items.Strings(i);
        return rows;
    }
};

// An operand its column's type cannot take is refused, in Russian and naming the column and the
// value, when the text is taken: it never reaches the filters of the other columns' lists.
TEST_F(TypedColumnFilter, OperandsTheColumnsTypeCannotTakeAreRefusedWhenTheTextIsTaken)
{
    const char* notDate = "не является датой";
    const char* notNumber = "не является числом";
    const char* notBoolean = "не является логическим значением (True или False)";
    const struct {
        const char* Column;
        const char* Text;
        const char* Value;
        const char* Kind;
    } refused[] = {
        {"Made", "> now", "now", notDate},
        {"Made", "= 31.02.2024", "31.02.2024", notDate},
        {"Paid", "= Да", "Да", notBoolean},
        {"Paid", "in (True,Нет)", "Нет", notBoolean},
        {"Sum", "> 1.5", "1.5", notNumber},
        {"Sum", "< 3 OR abc", "abc", notNumber},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Text);
        try {
            Filter(c.Column)->SetExpressionStr(QString::fromUtf8(c.Text));
            ADD_FAILURE() << "taken";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), QStringLiteral("Столбец «%1»: значение «%2» %3.")
                                       .arg(QLatin1String(c.Column), QString::fromUtf8(c.Value), QString::fromUtf8(c.Kind)));
        }
        EXPECT_EQ(Filter(c.Column)->ExpressionStr(), "");
        EXPECT_EQ(Filter(c.Column)->Expression().Operator1, foNon);
        EXPECT_EQ(Names(), QStringList({"Альфа", "Бета", "Гамма"}));
    }
    // A pattern is text, which these columns never hold.
    for (const auto& [column, text, pattern] : {std::tuple{"Paid", "~T%", "T%"}, std::tuple{"Sum", "~7", "7"},
                                                std::tuple{"Made", "> Null", "> Null"}}) {
        SCOPED_TRACE(text);
        try {
            Filter(column)->SetExpressionStr(QString::fromUtf8(text));
            ADD_FAILURE() << "taken";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), QStringLiteral("Столбец «%1»: шаблон «%2» применим только к тексту.")
                                       .arg(QLatin1String(column), QLatin1String(pattern)));
        }
        EXPECT_EQ(Filter(column)->ExpressionStr(), "");
    }
    // What the types take narrows the other lists and the rows.
    Filter("Paid")->SetExpressionStr(QStringLiteral("in (True,Null)"));
    EXPECT_EQ(Names(), QStringList({"Альфа", "Гамма"}));
    Filter("Made")->SetExpressionStr(QStringLiteral("< 01.01.2024 OR = Null"));
    Filter("Sum")->SetExpressionStr(QStringLiteral("= 7"));
    EXPECT_EQ(Names(), QStringList());
    Filter("Paid")->SetExpressionStr(QStringLiteral("= false"));
    EXPECT_EQ(Names(), QStringList({"Бета"}));
    grid->ApplyFilter();
    QStringList rows;
    for (table->First(); !table->Eof(); table->Next())
        rows << table->FieldByName(QStringLiteral("Name"))->AsString();
    EXPECT_EQ(rows, QStringList({"Бета"}));
}

TEST_F(ColumnFilter, InstantApplyFollowsLocalUntilWritten)
{
    TSTDBGridEhFilter* f = grid->STFilter();
    EXPECT_FALSE(f->InstantApply());
    f->SetLocal(true);
    EXPECT_TRUE(f->InstantApply());
    f->SetInstantApply(false);
    EXPECT_FALSE(f->InstantApply());
    EXPECT_TRUE(f->IsInstantApplyStored());
}

TEST_F(ColumnFilter, TheGridFilterStringJoinsTheColumnsConditions)
{
    Filter("Code")->SetExpressionStr(QStringLiteral("> 5"));
    QString text;
    Filter("Name")->SetExpressionStr(QStringLiteral("a OR b"));
    BuildGridFilterString(grid, &DefaultSTFilterExpressionToString, nullptr, false, true, 0, text);
    EXPECT_EQ(text, " [Code] > 5 AND ( [Name] Like 'a' OR [Name] Like 'b') ");
    // A hidden column filters too; a column without a condition adds nothing.
    Col("Code")->SetVisible(false);
    BuildGridFilterString(grid, &DefaultSTFilterExpressionToString, nullptr, false, true, 0, text);
    EXPECT_TRUE(text.startsWith(" [Code] > 5 AND"));
    grid->ClearFilter();
    BuildGridFilterString(grid, &DefaultSTFilterExpressionToString, nullptr, false, true, 0, text);
    EXPECT_EQ(text, "");
}

// Without a feature object for the dataset's class, applying changes the painted filters and
// the footers, not the records; the grid's own event replaces the center's policy.
TEST_F(ColumnFilter, ApplyingWithoutAFeatureLeavesTheRecords)
{
    Filter("Code")->SetExpressionStr(QStringLiteral("= 1"));
    grid->ApplyFilter();
    EXPECT_EQ(RecordCount(), 3);
    int applied = 0;
    grid->OnApplyFilter = [&applied](TCustomDBGridEh*) { ++applied; };
    TFilterFeaturesScope features(TMemTableEh::StaticClassInfo());
    grid->ApplyFilter();
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(features.Features->Applied, 0);
    EXPECT_EQ(RecordCount(), 3);
    grid->OnApplyFilter = nullptr;
    grid->ApplyFilter();
    EXPECT_EQ(features.Features->Applied, 1);
    EXPECT_EQ(RecordCount(), 1);
}

TEST_F(ColumnFilter, FootersFollowTheAppliedFilter)
{
    TFilterFeaturesScope features(TMemTableEh::StaticClassInfo());
    grid->SetFooterRowCount(1);
    grid->SumList()->SetActive(true);
    Col("Sum")->Footer()->SetValueType(fvtSum);
    QString text;
    grid->GetFooterValue(0, Col("Sum"), text);
    EXPECT_EQ(text, "30,5");
    Filter("Kind")->SetExpressionStr(QStringLiteral("= A"));
    grid->ApplyFilter();
    grid->GetFooterValue(0, Col("Sum"), text);
    EXPECT_EQ(text, "10,5");
    grid->ClearFilter();
    grid->ApplyFilter();
    grid->GetFooterValue(0, Col("Sum"), text);
    EXPECT_EQ(text, "30,5");
}

// While a job fills the table with its controls disabled, an apply waits and runs once the
// job has ended; the grid does not touch the rows meanwhile.
TEST_F(ColumnFilter, AnApplyWaitsWhileAJobFillsTheTable)
{
    TFilterFeaturesScope features(TMemTableEh::StaticClassInfo());
    Filter("Code")->SetExpressionStr(QStringLiteral("> 1"));
    table->DisableControls();
    grid->ApplyFilter();
    EXPECT_EQ(features.Features->Applied, 0);
    EXPECT_FALSE(table->Filtered());
    table->EnableControls();
    PumpDBGrid();
    EXPECT_EQ(features.Features->Applied, 1);
    EXPECT_EQ(RecordCount(), 2);
}

// The key list and pick list of a column: the user types what the column shows, the filter
// holds the keys.
TEST_F(ColumnFilter, PickListTextsStandForTheirKeys)
{
    Col("Kind")->KeyList()->Add(QStringLiteral("A"));
    Col("Kind")->KeyList()->Add(QStringLiteral("B"));
    Col("Kind")->PickList()->Add(QStringLiteral("Альфа-вид"));
    Col("Kind")->PickList()->Add(QStringLiteral("Бета-вид"));
    Filter("Kind")->SetExpressionStr(QStringLiteral("= Бета-вид"));
    EXPECT_EQ(VarToStr(Filter("Kind")->Expression().Operand1), "B");
    TSTFilterExpressionEh e = Filter("Kind")->Expression();
    Filter("Kind")->CheckRecodeKeyList(e, false);
    EXPECT_EQ(VarToStr(e.Operand1), "Бета-вид");
    TFilterFeaturesScope features(TMemTableEh::StaticClassInfo());
    grid->ApplyFilter();
    EXPECT_EQ(RecordCount(), 1);
}

// Pick-list texts that differ in case only each stand for their own key: the exact text decides,
// in the condition and in the ticks of the value list.
TEST_F(ColumnFilter, PickListTextsDifferingInCaseOnlyStandForTheirOwnKeys)
{
    Col("Kind")->KeyList()->Add(QStringLiteral("1"));
    Col("Kind")->KeyList()->Add(QStringLiteral("2"));
    Col("Kind")->PickList()->Add(QStringLiteral("a"));
    Col("Kind")->PickList()->Add(QStringLiteral("A"));
    const struct {
        const char* Text;
        const char* Key;
        std::vector<bool> Ticks;
    } cases[] = {{"='A'", "2", {false, true}}, {"='a'", "1", {true, false}}, {"in ('A','a')", "", {true, true}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        Filter("Kind")->SetExpressionStr(QString::fromLatin1(c.Text));
        const Variant operand = Filter("Kind")->Expression().Operand1;
        if (!operand.IsArray()) {
            EXPECT_EQ(VarToStr(operand), QString::fromLatin1(c.Key));
        }
        TStringList items;
        items.Add(QStringLiteral("a"));
        items.Add(QStringLiteral("A"));
        std::vector<bool> ticks(2, false);
        Filter("Kind")->SetListValuesCheckingState(&items, ticks);
        EXPECT_EQ(ticks, c.Ticks);
    }
    TSTFilterExpressionEh e = Filter("Kind")->Expression();
    Filter("Kind")->CheckRecodeKeyList(e, false);
    EXPECT_EQ(VarToStr(e.Operand1.GetElement(e.Operand1.ArrayLowBound())), "A");
}

// Quoting of an operand for the filter cell and the condition dialog.
TEST_F(ColumnFilter, OperandTextsAreQuotedOnlyWhereTheyWouldReadOtherwise)
{
    const struct {
        TSTFilterOperatorEh Op;
        Variant Value;
        const char* Text;
    } cases[] = {{foEqual, "abc", "abc"},
                 {foEqual, " abc", "' abc'"},
                 {foEqual, "abc ", "'abc '"},
                 {foEqual, "it's", "it's"},
                 {foEqual, "'q", "'''q'"},
                 {foEqual, "Tom or", "'Tom or'"},
                 {foEqual, "AND", "'AND'"},
                 {foIn, VarArrayOf({"a,b", "c"}), "'a,b',c"},
                 {foEqual, "a,b", "a,b"}};
    for (const auto& c : cases) {
        QString text;
        Filter("Name")->GetOperandAsString(c.Op, c.Value, text);
        EXPECT_EQ(text, QString::fromUtf8(c.Text));
    }
}

}  // namespace

// The filter row writes in the grid's font, in blue, until its own font is set; a grid font set
// after the grid was made (as a form does when it streams its fonts in) is followed too.
TEST_F(ColumnFilter, TheFilterRowFontFollowsTheGridFontUntilSet)
{
    TSTDBGridEhFilter* f = grid->STFilter();
    grid->Font()->SetSize(14);
    grid->Font()->SetName(QStringLiteral("Tahoma"));
    EXPECT_EQ(f->Font()->GetSize(), 14);
    EXPECT_EQ(f->Font()->GetName(), "Tahoma");
    EXPECT_EQ(f->Font()->GetColor(), TColor(16711680));
    EXPECT_TRUE(f->ParentFont());
    // The filter row stands as high as the data rows of that font.
    f->SetVisible(true);
    const int filterRow = grid->TopDataOffset() - 1;
    EXPECT_EQ(grid->RowHeights(filterRow), grid->RowHeights(filterRow + 1));

    f->Font()->SetSize(20);
    EXPECT_FALSE(f->ParentFont());
    grid->Font()->SetSize(9);
    EXPECT_EQ(f->Font()->GetSize(), 20);
    f->SetParentFont(true);
    EXPECT_EQ(f->Font()->GetSize(), 9);
    EXPECT_EQ(f->Font()->GetColor(), TColor(16711680));
}

// The filter editor stays with its column when the columns change under it by code (a column
// moved, removed or put in front): what was typed goes into that column's filter, no other.
TEST_F(ColumnFilter, TheFilterEditorKeepsItsColumnWhenTheColumnsChange)
{
    const std::pair<const char*, std::function<void(TDBGridColumnsEh*)>> changes[] = {
        {"moved to the front", [](TDBGridColumnsEh* c) { c->Items(3)->SetIndex(0); }},
        {"a column before it removed", [](TDBGridColumnsEh* c) { delete c->Items(0); }},
        {"a column put in front", [](TDBGridColumnsEh* c) { c->Add()->SetIndex(0); }},
        {"moved inside an update", [](TDBGridColumnsEh* c) {
             c->BeginUpdate();
             c->Items(3)->SetIndex(1);
             c->EndUpdate();
         }},
    };
    grid->STFilter()->SetVisible(true);
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        grid->Columns()->RebuildColumns();
        PumpDBGrid();
        grid->ClearFilter();
        ASSERT_EQ(grid->Columns()->Items(3), Col("Kind"));
        grid->StartEditFilter(3);
        ASSERT_TRUE(grid->FilterEditMode());
        grid->FilterEdit()->SetText(QStringLiteral("= A"));
        change(grid->Columns());
        PumpDBGrid();
        ASSERT_TRUE(grid->FilterEditMode());
        EXPECT_EQ(grid->FilterEdit()->Column(), Col("Kind"));
        EXPECT_EQ(grid->FilterEdit()->Text(), "= A");
        const TRect cell = grid->CellRect(grid->GridColumnOf(Col("Kind")), grid->TopDataOffset() - 1);
        EXPECT_EQ(grid->FilterEdit()->Left(), cell.Left + 1);
        grid->StopEditFilter();
        for (int i = 0; i < grid->Columns()->Count(); ++i) {
            TColumnEh* column = grid->Columns()->Items(i);
            EXPECT_EQ(column->STFilter()->ExpressionStr(), column == Col("Kind") ? "= A" : "") << i;
        }
    }
}
