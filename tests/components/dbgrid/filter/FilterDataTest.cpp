// Column filters reach the data through the one filter language of datasets: the same texts let
// the same rows through an in-memory table and an ADO query over the same rows.
#include "support/DBGridFixtures.h"
#include "support/FilterFeatures.h"
#include "support/StringsText.h"

#include <set>

using namespace testsupport;

namespace {

// Code, Name, Sum, Made: names with quotes, wildcards, brackets, separators and Cyrillic case
// variants, Nulls in every column but Code.
struct TRowEh {
    int Code;
    Variant Name;
    Variant Sum;
    Variant Made;
};

// Builds a date-only Variant, so its time part is midnight; the round-trip test relies on that
// when a date with a time matches none of these rows.
Variant D(int Y, int M, int Day) { return Variant::FromDate(EncodeDate(Y, M, Day)); }

// Both fixtures load these ten rows, and every expected code set below is traced from them. For
// example, "Sum > 5" lets through 10.5, 20, 7.25 and 100, which are codes 1, 2, 6 and 9; row 3 has
// a Null Sum and is left out.
std::vector<TRowEh> Rows()
{
    const Variant N = Variant::Null();
    return {{1, "O'Brien", 10.5, D(2024, 2, 1)},  {2, "100%", 20.0, D(2024, 3, 15)},
            {3, "a_b", N, D(2023, 1, 1)},         {4, "[x]", -5.0, N},
            {5, "Ёлка", 0.0, D(2023, 12, 31)},    {6, "ёлка", 7.25, D(2024, 2, 1)},
            {7, "Елка", 3.0, D(2022, 6, 30)},     {8, N, 2.0, D(2022, 6, 1)},
            {9, "a;b, c", 100.0, D(2021, 5, 5)},  {10, "ab", 1.0, D(2020, 1, 1)}};
}

// Runs the filter tests on an in-memory table that holds the shared rows.
class OverMemTable : public DBGridOnForm {
public:
    TMemTableEh* ds = nullptr;
    std::unique_ptr<TFilterFeaturesScope> features;
    void SetUp() override
    {
        DBGridOnForm::SetUp();
        // The dataset is created with the form as its argument, so it goes away with the fixture's
        // form.
        ds = Create<TMemTableEh>(form.get());
        ds->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
        ds->FieldDefs()->Add(QStringLiteral("Name"), ftString, 30);
        ds->FieldDefs()->Add(QStringLiteral("Sum"), ftFloat);
        ds->FieldDefs()->Add(QStringLiteral("Made"), ftDateTime);
        // CreateDataSet turns the field definitions into fields and must come before any
        // AppendRecord. Each appended record lists its values in the order the four fields were
        // added.
        ds->CreateDataSet();
        for (const TRowEh& r : Rows())
            ds->AppendRecord({Variant(r.Code), r.Name, r.Sum, r.Made});
        // Moves to the first record before binding, so the grid starts at the top of the ten rows.
        ds->First();
        Bind(ds);
        // The scope is made for the dataset's class after the data is loaded. The first test
        // prints its Features->LastFilter next to a failure, to show the text the dataset
        // received.
        features = std::make_unique<TFilterFeaturesScope>(TMemTableEh::StaticClassInfo());
    }
    void TearDown() override
    {
        // The scope is dropped before the base teardown, which is the reverse of the order SetUp
        // used.
        features.reset();
        DBGridOnForm::TearDown();
    }
    TDataSet* DataSet() { return ds; }
};

// Runs the same filter tests on an ADO query over a table that is filled with the same ten rows
// through SQL.
class OverAdoQuery : public DBGridOnForm {
public:
    // The temporary directory's path becomes the Data Source of the connection string.
    QTemporaryDir dir;
    TADOQuery* ds = nullptr;
    std::unique_ptr<TFilterFeaturesScope> features;
    void SetUp() override
    {
        DBGridOnForm::SetUp();
        auto* conn = Create<TADOConnection>(form.get());
        conn->SetLoginPrompt(false);
        conn->SetConnectionString(
            QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=filters;Data Source=%1;Create Catalog=True").arg(dir.path()));
        conn->Open();
        // Code is the key column; it is the only column the rows never leave Null.
        conn->Execute(QStringLiteral("CREATE TABLE t(Code int PRIMARY KEY, Name nvarchar(30), Sum float, Made datetime)"));
        for (const TRowEh& r : Rows()) {
            // Writes a name as an N-prefixed literal with each quote doubled, so O'Brien becomes
            // N'O''Brien'. A Null name becomes the bare word NULL.
            const auto text = [](const Variant& V) {
                return V.IsNull() ? QStringLiteral("NULL")
                                  : QStringLiteral("N'%1'").arg(VarToStr(V).replace(QLatin1String("'"), QLatin1String("''")));
            };
            // QString::number writes the decimal point no matter what the locale is: 10.5 is
            // written as 10.5 and 7.25 as 7.25.
            const QString sum = r.Sum.IsNull() ? QStringLiteral("NULL") : QString::number(r.Sum.AsDouble());
            // The date is written as a quoted dd.mm.yyyy text, so D(2024, 2, 1) becomes
            // '01.02.2024'.
            const QString made = r.Made.IsNull() ? QStringLiteral("NULL")
                                                 : QStringLiteral("'%1'").arg(FormatDateTime(QStringLiteral("dd.mm.yyyy"), r.Made.AsDateTime()));
            // The first arg fills %1 with the code. The three-string arg then fills %2 to %4 with
            // name, sum and date, in that order.
            conn->Execute(QStringLiteral("INSERT INTO t VALUES (%1, %2, %3, %4)").arg(r.Code).arg(text(r.Name), sum, made));
        }
        ds = Create<TADOQuery>(form.get());
        ds->SetConnection(conn);
        // Orders by Code so the query lists its rows in the same order as the in-memory table.
        ds->SQL()->Add(QStringLiteral("SELECT Code, Name, Sum, Made FROM t ORDER BY Code"));
        ds->Open();
        Bind(ds);
        features = std::make_unique<TFilterFeaturesScope>(TADOQuery::StaticClassInfo());
    }
    void TearDown() override
    {
        features.reset();
        DBGridOnForm::TearDown();
    }
    TDataSet* DataSet() { return ds; }
};

// Puts column lookup and row collection on top of either fixture. Members are reached through
// this-> because T is a dependent base class.
template <class T>
class FilterData : public T {
public:
    TColumnEh* Column(const QString& Name) { return this->grid->FindFieldColumn(Name); }
    // Walks the dataset from First to Eof and collects each Code, so it leaves the cursor at the
    // end. The set ignores row order, which lets the two datasets be compared directly.
    std::set<int> Codes()
    {
        std::set<int> codes;
        TDataSet* ds = this->DataSet();
        ds->First();
        while (!ds->Eof()) {
            codes.insert(ds->FieldByName(QStringLiteral("Code"))->AsInteger());
            ds->Next();
        }
        return codes;
    }
};

using Regimes = ::testing::Types<OverMemTable, OverAdoQuery>;
// Each TYPED_TEST below runs once on the in-memory table and once on the ADO query.
TYPED_TEST_SUITE(FilterData, Regimes);

// Joins the codes with a space after each one for failure output; {1, 6} prints as "1 6 ".
std::string Show(const std::set<int>& S)
{
    std::string s;
    for (int i : S)
        s += std::to_string(i) + " ";
    return s;
}

TYPED_TEST(FilterData, TheSameTextsLetTheSameRowsThrough)
{
    // Each case holds a column, the text typed into its filter and the codes expected to pass. For
    // example, "~a_" lets only "ab" (code 10) through, because _ matches exactly one character and
    // "a_b" has three.
    const struct {
        const char* Column;
        const char* Text;
        std::set<int> Codes;
    } cases[] = {
        {"Name", "='O''Brien'", {1}},
        {"Name", "~O'Brien", {1}},
        {"Name", "= '100%'", {2}},
        {"Name", "~100%", {2}},
        {"Name", "~a_b", {3}},
        {"Name", "~a_", {10}},
        {"Name", "= [x]", {4}},
        {"Name", "~[%", {4}},
        {"Name", "~Ёлка", {5}},
        {"Name", "~ёлка", {6}},
        {"Name", "~%лка", {5, 6, 7}},
        {"Name", "in ('Ёлка','Елка')", {5, 7}},
        // A Null name is none of the listed ones.
        {"Name", "!in ('Ёлка','Елка')", {1, 2, 3, 4, 6, 8, 9, 10}},
        {"Name", "= 'a;b, c'", {9}},
        {"Name", "~%;%", {9}},
        {"Name", "= Null", {8}},
        {"Name", "<> Null AND !~ %лка", {1, 2, 3, 4, 9, 10}},
        {"Sum", "> 5", {1, 2, 6, 9}},
        {"Sum", ">= 0 AND < 10", {5, 6, 7, 8, 10}},
        {"Sum", "in ('3','7,25')", {6, 7}},
        {"Sum", "= Null", {3}},
        {"Sum", "< 0 OR = Null", {3, 4}},
        {"Sum", "10,5", {1}},
        {"Made", "> 01.01.2024", {1, 2, 6}},
        {"Made", "= 01.02.2024", {1, 6}},
        {"Made", "= Null", {4}},
        {"Made", "< 01.01.2023 OR = Null", {4, 7, 8, 9, 10}},
    };
    // Each case clears the grid's filter first, so one case's condition never narrows the next
    // case.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Column) + " " + c.Text);
        this->grid->ClearFilter();
        // The texts are decoded as UTF-8 because several of them hold Cyrillic letters.
        this->Column(QString::fromLatin1(c.Column))->STFilter()->SetExpressionStr(QString::fromUtf8(c.Text));
        this->grid->ApplyFilter();
        // On a mismatch the message shows the codes that did pass and the filter text the dataset
        // last received.
        EXPECT_EQ(this->Codes(), c.Codes) << Show(this->Codes()) << " filter: "
                                          << this->features->Features->LastFilter.toStdString();
    }
}

// A condition given as values is written as filter text that reads back as the same values:
// decimals inside a list, the time of a date-time, texts with quotes and separators.
TYPED_TEST(FilterData, AConditionGivenAsValuesReadsBackFromItsText)
{
    const Variant N = Variant::Null();
    const auto at = [](int Y, int M, int Day, int H, int Min) {
        return Variant::FromDate(EncodeDate(Y, M, Day) + EncodeTime(H, Min, 0, 0));
    };
    // For example, Made equal to 2024-02-01 10:30 lets no row through, because rows 1 and 6 hold
    // that date at midnight, so the time must survive the trip through the text.
    const struct {
        const char* Column;
        TSTOperandTypeEh Type;
        TSTFilterOperatorEh Op;
        Variant Operand;
        std::set<int> Codes;
    } cases[] = {
        {"Sum", botNumber, foIn, VarArrayOf({7.25, 2.0}), {6, 8}},
        {"Sum", botNumber, foIn, VarArrayOf({10.5, N}), {1, 3}},
        {"Sum", botNumber, foNotIn, VarArrayOf({-5.0, 7.25}), {1, 2, 3, 5, 7, 8, 9, 10}},
        {"Sum", botNumber, foEqual, 7.25, {6}},
        {"Made", botDateTime, foEqual, at(2024, 2, 1, 10, 30), {}},
        // Null sorts before every date.
        {"Made", botDateTime, foLessThan, at(2023, 12, 31, 12, 0), {3, 4, 5, 7, 8, 9, 10}},
        {"Made", botDateTime, foIn, VarArrayOf({D(2024, 2, 1), at(2024, 3, 15, 0, 1)}), {1, 6}},
        {"Name", botString, foIn, VarArrayOf({"a;b, c", "O'Brien"}), {1, 9}},
    };
    for (const auto& c : cases) {
        TSTColumnFilterEh* filter = this->Column(QString::fromLatin1(c.Column))->STFilter();
        this->grid->ClearFilter();
        // Starts from a copy of the current expression, so only the type, the first operator and
        // the first operand are changed.
        TSTFilterExpressionEh e = filter->Expression();
        e.ExpressionType = c.Type;
        e.Operator1 = c.Op;
        e.Operand1 = c.Operand;
        filter->SetExpression(e);
        // Renders the condition as text. Reading that text back must give the same operator and
        // operand.
        const QString text = filter->ExpressionStr();
        SCOPED_TRACE(std::string(c.Column) + " " + text.toStdString());
        filter->SetExpressionStr(text);
        EXPECT_EQ(filter->Expression().Operator1, c.Op);
        // The operands are compared through ValueText of each side, not as Variants.
        EXPECT_EQ(ValueText(filter->Expression().Operand1), ValueText(c.Operand));
        // The filter applied is the one read back from the text. For example, an In list of
        // 2024-02-01 and 2024-03-15 00:01 lets codes 1 and 6 through, while row 2 at 2024-03-15
        // 00:00 stays out.
        this->grid->ApplyFilter();
        EXPECT_EQ(this->Codes(), c.Codes) << Show(this->Codes());
    }
}

// A blank of a number or date column is a value row of its own, listed first; picked, it is Null
// and lets the blank rows through, and the condition ticks it again.
class BlankPick : public FilterData<OverMemTable> {};

// Runs only on the in-memory table. The blank rows are code 3 for Sum and code 4 for Made.
TEST_F(BlankPick, ABlankIsAValueRowOfItsOwn)
{
    const struct {
        const char* Column;
        std::set<int> Codes;
    } cases[] = {{"Sum", {3}}, {"Made", {4}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Column);
        this->grid->ClearFilter();
        TColumnEh* col = this->Column(QString::fromLatin1(c.Column));
        TStringList items;
        // Fills the list of values a user can tick for the column.
        this->grid->DefaultFillSTFilterListDataValues(col, &items);
        // There must be at least the blank row and one value. The ASSERT ends the whole test if
        // this fails.
        ASSERT_GT(items.Count(), 1);
        EXPECT_EQ(items.Strings(0), "");
        // Ticks only the blank, the first row.
        std::vector<bool> ticks(size_t(items.Count()), false);
        ticks[0] = true;
        col->STFilter()->SetExpressionFromListValues(&items, ticks);
        EXPECT_EQ(col->STFilter()->ExpressionStr(), "=Null");
        this->grid->ApplyFilter();
        EXPECT_EQ(this->Codes(), c.Codes) << Show(this->Codes());
        std::vector<bool> back(ticks.size(), false);
        // Reads the current condition back into ticks. Only the blank should come back ticked.
        col->STFilter()->SetListValuesCheckingState(&items, back);
        EXPECT_EQ(back, ticks);
    }
}

// With Name "~%лка" the codes 5, 6 and 7 pass. Adding Sum "> 1" removes code 5, whose Sum is 0,
// leaving 6 and 7.
TYPED_TEST(FilterData, FiltersOfSeveralColumnsCombineAndClearingShowsAllAgain)
{
    this->Column(QStringLiteral("Name"))->STFilter()->SetExpressionStr(QStringLiteral("~%лка"));
    this->Column(QStringLiteral("Sum"))->STFilter()->SetExpressionStr(QStringLiteral("> 1"));
    this->grid->ApplyFilter();
    EXPECT_EQ(this->Codes(), (std::set<int>{6, 7}));
    // Clearing leaves the rows until the filters are applied again.
    this->grid->ClearFilter();
    // The cursor still sees only the two rows that passed, because nothing has been applied since
    // the clear.
    EXPECT_EQ(this->Codes(), (std::set<int>{6, 7}));
    EXPECT_TRUE(this->Column(QStringLiteral("Name"))->STFilter()->ExpressionStr().isEmpty());
    this->grid->ApplyFilter();
    // Applying with no conditions shows all ten rows again.
    EXPECT_EQ(this->Codes().size(), 10u);
}

TYPED_TEST(FilterData, CaseVariantsMatchWhenTheDatasetFiltersWithoutCase)
{
    // The option is set on the dataset before the filter is applied, so the matching of "~ёлка"
    // ignores case.
    this->DataSet()->SetFilterOptions(TFilterOptions{foCaseInsensitive});
    this->Column(QStringLiteral("Name"))->STFilter()->SetExpressionStr(QStringLiteral("~ёлка"));
    this->grid->ApplyFilter();
    // Ё and ё are one letter in two cases; Е is another letter.
    EXPECT_EQ(this->Codes(), (std::set<int>{5, 6}));
}

// An operator the column's type cannot take is refused with its text, and the rows stay.
TYPED_TEST(FilterData, AnOperatorTheTypeCannotTakeIsRefusedAndTheRowsStay)
{
    // A working filter comes first, so the test can check that the refused one leaves it in place.
    this->Column(QStringLiteral("Sum"))->STFilter()->SetExpressionStr(QStringLiteral("> 5"));
    this->grid->ApplyFilter();
    ASSERT_EQ(this->Codes(), (std::set<int>{1, 2, 6, 9}));
    // Like cannot be used on a date column. Setting it throws, and the Sum condition stays.
    EXPECT_THROW(this->Column(QStringLiteral("Made"))->STFilter()->SetExpressionStr(QStringLiteral("~01.02.2024")),
                 Exception);
    this->grid->ApplyFilter();
    EXPECT_EQ(this->Codes(), (std::set<int>{1, 2, 6, 9}));
}

}  // namespace
