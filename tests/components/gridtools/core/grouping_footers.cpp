// Group footers: the values of every footer node, their texts, the application's hooks, and
// the footer items matched to the grid's columns.
#include "grouping_support.h"

#include "components/axisgrid/DBAxisGridsEh_Collections.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <limits>
#include <random>

using namespace groupingtest;

namespace {

QString Dec(const char* text)
{
    return QString::fromUtf8(text).replace(u'.', FormatSettings.DecimalSeparator);
}

class GroupFooters : public GroupingFixture {
public:
    // Index of the grid column of a field; footer item i belongs to grid column i.
    int Col(const char* field) { return Column(field)->Index(); }

    TGridDataGroupFooterEh* AddFooter(TGridDataGroupFootersEh* footers, const char* field, TGroupFooterValueTypeEh type)
    {
        TGridDataGroupFooterEh* f = footers->Add();
        f->SetVisible(true);
        f->ColumnItems()->Items(Col(field))->SetValueType(type);
        return f;
    }
    TGridDataGroupFooterColumnItemEh* Item(TGridDataGroupFooterEh* footer, const char* field)
    {
        return footer->ColumnItems()->Items(Col(field));
    }
    Variant Value(std::initializer_list<const char*> group, int footer, const char* field)
    {
        TGroupDataTreeNodeEh* node = group.size() ? GroupNode(group) : Tree()->Root();
        return node->GetFooterItem(footer)->FooterValue().at(size_t(Col(field)));
    }
    QString Text(std::initializer_list<const char*> group, int footer, const char* field)
    {
        TGroupDataTreeNodeEh* node = group.size() ? GroupNode(group) : Tree()->Root();
        TGroupDataTreeNodeEh* f = node->GetFooterItem(footer);
        TGridDataGroupFooterColumnItemEh* item = Item(f->DataGroupFooter(), field);
        return item->ConvertToDisplayText(item->AggrValue(f));
    }
};

TEST_F(GroupFooters, EachValueTypeOverAGroupWithNullsAndAnAllNullGroup)
{
    AddRow("A", "k", 10.5);
    AddRow("A", Variant::Null(), Variant::Null());
    AddRow("A", "m", 2.0);
    AddRow("B", Variant::Null(), Variant::Null());
    Group({"Partner"});
    struct Case {
        TGroupFooterValueTypeEh type;
        const char* textA;
        const char* textB;
    };
    const Case cases[] = {
        {gfvSumEh, "12.5", ""},          {gfvAvgEh, "6.25", ""},          {gfvCountEh, "2", "0"},
        {gfvMaxEh, "10.5", ""},          {gfvMinEh, "2", ""},             {gfvStaticTextEh, "StaticText", "StaticText"},
        {gfvCustomEh, "Custom", "Custom"},
    };
    TGridDataGroupFooterEh* footer = AddFooter(groups->Footers(), "Amount", gfvNonEh);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        Item(footer, "Amount")->SetValueType(c.type);
        EXPECT_EQ(Text({"A"}, 0, "Amount"), Dec(c.textA));
        EXPECT_EQ(Text({"B"}, 0, "Amount"), Dec(c.textB));
    }
    // A count over a text column counts its non-empty values.
    Item(footer, "Kind")->SetValueType(gfvCountEh);
    EXPECT_EQ(Value({"A"}, 0, "Kind").AsInteger(), 2);
    EXPECT_TRUE(Value({"A"}, 0, "Partner").IsNull() || VarToStr(Value({"A"}, 0, "Partner")).isEmpty());
}

// A build takes keys and footer values as the fields give them: a hook of the table that
// changes what is read changes the groups and the sums, with or without one.
TEST_F(GroupFooters, ABuildReadsKeysAndValuesAsTheTablesHookGivesThem)
{
    AddRow("a", "x", 1.0);
    AddRow("B", "x", 2.0);
    AddRow("A", "y", 4.0);
    AddRow("a", "y", 8.0);
    struct Case {
        bool hooked;
        const char* shape;
        double sumA;
    };
    for (const Case& c : {Case{false, "{a: R0 R3} {A: R2} {B: R1}", 4.0}, Case{true, "{A: R0 R2 R3} {B: R1}", 26.0}}) {
        SCOPED_TRACE(c.hooked);
        if (c.hooked)
            table->OnGetFieldValue = [](TCustomMemTableEh*, TField* f, Variant& v) {
                if (f->FieldName() == QStringLiteral("Partner") && !v.IsNull())
                    v = Variant(v.AsString().toUpper());
                else if (f->FieldName() == QStringLiteral("Amount") && !v.IsNull())
                    v = Variant(v.AsDouble() * 2);
            };
        Group({"Partner"});
        AddFooter(groups->Footers(), "Amount", gfvSumEh);
        Rebuild();
        EXPECT_EQ(Shape(), c.shape);
        EXPECT_EQ(Value({"A"}, 0, "Amount").AsDouble(), c.sumA);
        // Records of one group with the very same key keep their own rows in it.
        TGroupDataTreeNodeEh* group = GroupNode({c.hooked ? "A" : "a"});
        TGroupDataTreeNodeEh* last = group->GetDataItem(group->Count() - 1);
        EXPECT_EQ(last->FullKey().GetElement(last->FullKey().ArrayHighBound()).AsInteger(), 3);
        EXPECT_EQ(last->FullKey().GetElement(last->FullKey().ArrayLowBound()).AsString(), c.hooked ? "A" : "a");
        feed->Groups = nullptr;
        groups.reset();
    }
}

TEST_F(GroupFooters, TextsTakeFormatsAndFunctionNames)
{
    AddRow("A", "k", 1.0);
    AddRow("A", "k", Variant::Null());
    AddRow("A", "k", 2.0);
    Group({"Partner"});
    TGridDataGroupFooterEh* footer = AddFooter(groups->Footers(), "Amount", gfvAvgEh);
    TGridDataGroupFooterColumnItemEh* item = Item(footer, "Amount");
    EXPECT_EQ(Value({"A"}, 0, "Amount").AsDouble(), 1.5);
    EXPECT_EQ(Text({"A"}, 0, "Amount"), Dec("1.5"));
    // The column's format is not for averages; the item's own is.
    item->Column()->SetDisplayFormat(QStringLiteral("0.000"));
    EXPECT_EQ(Text({"A"}, 0, "Amount"), Dec("1.5"));
    item->SetValueType(gfvSumEh);
    EXPECT_EQ(Text({"A"}, 0, "Amount"), Dec("3.000"));
    item->SetDisplayFormat(QStringLiteral("0.0"));
    EXPECT_EQ(Text({"A"}, 0, "Amount"), Dec("3.0"));

    // The function name from the grouping's default, unless the footer or item has its own.
    groups->FootersDefValues()->SetShowFunctionName(true);
    EXPECT_EQ(Text({"A"}, 0, "Amount"), "Sum = " + Dec("3.0"));
    item->SetValueType(gfvAvgEh);
    EXPECT_EQ(Text({"A"}, 0, "Amount"), "Avg = " + Dec("1.5"));
    item->SetShowFunctionName(false);
    EXPECT_EQ(Text({"A"}, 0, "Amount"), Dec("1.5"));
    item->SetValueType(gfvStaticTextEh);
    item->SetShowFunctionNameStored(false);
    EXPECT_EQ(Text({"A"}, 0, "Amount"), "StaticText");
}

TEST_F(GroupFooters, RootTotalsHiddenFootersAndTheFooterInTheGroupRow)
{
    AddRow("A", "x", 1.0);
    AddRow("B", "x", 2.0);
    AddRow("B", "y", 4.0);
    Group({"Partner", "Kind"});
    AddFooter(groups->Footers(), "Amount", gfvSumEh);
    TGridDataGroupFooterEh* hidden = AddFooter(groups->Footers(), "Amount", gfvCountEh);
    hidden->SetVisible(false);
    EXPECT_EQ(Value({}, 0, "Amount").AsDouble(), 7.0);
    EXPECT_EQ(Value({"B"}, 0, "Amount").AsDouble(), 6.0);
    EXPECT_EQ(Value({"B", "y"}, 0, "Amount").AsDouble(), 4.0);
    // Hidden: its node and values are there, its rows are not.
    EXPECT_EQ(Value({"B"}, 1, "Amount").AsInteger(), 2);
    EXPECT_EQ(Flat(), "G:A G:x R0 F F G:B G:x R1 F G:y R2 F F");

    Level(1)->SetFooterInGroupRow(true);
    EXPECT_EQ(Flat(), "G:A G:x R0 F G:B G:x R1 G:y R2 F");

    // An inner level with footers of its own.
    Level(1)->SetParentFooters(false);
    AddFooter(Level(1)->Footers(), "Amount", gfvMaxEh);
    AddFooter(Level(1)->Footers(), "Amount", gfvMinEh);
    EXPECT_EQ(GroupNode({"B", "x"})->FooterItemCount(), 2);
    EXPECT_EQ(Value({"B", "y"}, 1, "Amount").AsDouble(), 4.0);
    EXPECT_EQ(Tree()->Root()->FooterItemCount(), 2);
    EXPECT_EQ(Flat(), "G:A G:x R0 F F G:B G:x R1 F G:y R2 F F");
}

TEST_F(GroupFooters, ValuesFollowRowChanges)
{
    AddRow("A", "x", 1.0);
    AddRow("B", "x", 2.0);
    AddRow("B", "x", 4.0);
    Group({"Partner"});
    AddFooter(groups->Footers(), "Amount", gfvSumEh);
    table->SetRecNo(3);
    table->Edit();
    table->FieldByName(QStringLiteral("Amount"))->SetAsFloat(10);
    table->Post();
    EXPECT_EQ(Value({"B"}, 0, "Amount").AsDouble(), 12.0);
    table->Edit();
    table->FieldByName(QStringLiteral("Partner"))->SetAsString(QStringLiteral("A"));
    table->Post();
    EXPECT_EQ(Value({"A"}, 0, "Amount").AsDouble(), 11.0);
    EXPECT_EQ(Value({"B"}, 0, "Amount").AsDouble(), 2.0);
    table->First();
    table->Delete();
    EXPECT_EQ(Value({"A"}, 0, "Amount").AsDouble(), 10.0);
    EXPECT_EQ(Value({}, 0, "Amount").AsDouble(), 12.0);
}

// A grouping that counts the records the tree reads for their row heights: a full footer pass
// reads every record, a single row's change reads at most that row.
class TCountingGroupsEh : public TGridDataGroupsEh {
public:
    using TGridDataGroupsEh::TGridDataGroupsEh;
    int RowsRead = 0;
    int GridDataRowHeight() override
    {
        ++RowsRead;
        return 0;
    }
};

class IncrementalFooters : public GroupFooters {
public:
    ~IncrementalFooters() override { TGridGroupDataTreeEh::KeptValuesArrayBytes = FArrayBytes; }
    // A build adds its kept values through the array in tree order whatever the table's size,
    // or never.
    void UseKeptValuesArray(bool On) { TGridGroupDataTreeEh::KeptValuesArrayBytes = On ? 0 : SIZE_MAX; }
    // Sum and count, average, maximum, minimum and a static text: one footer each.
    void DefineFooters(TGridDataGroupsEh* g)
    {
        TGridDataGroupFootersEh* footers = g->Footers();
        TGridDataGroupFooterEh* first = AddFooter(footers, "Amount", gfvSumEh);
        first->ColumnItems()->Items(Col("Kind"))->SetValueType(gfvCountEh);
        first->ColumnItems()->Items(Col("Partner"))->SetValueType(gfvStaticTextEh);
        for (TGroupFooterValueTypeEh t : {gfvAvgEh, gfvMaxEh, gfvMinEh})
            AddFooter(footers, "Amount", t);
    }
    // Every footer value of every group and of the root, with the groups' paths.
    static std::string Footers(TGroupDataTreeNodeEh* node, const std::string& path)
    {
        std::string s;
        for (int i = 0; i < node->FooterItemCount(); ++i) {
            s += path + "#" + std::to_string(i) + ":";
            for (const Variant& v : node->GetFooterItem(i)->FooterValue())
                s += (v.IsNull() ? std::string("null") : VarToStr(v).toStdString()) + ",";
            s += " ";
        }
        for (int i = 0; i < node->Count(); ++i)
            if (node->GetDataItem(i)->NodeType() == dntDataGroupEh)
                s += Footers(node->GetDataItem(i), path + "/" + node->GetDataItem(i)->DisplayValue().toStdString());
        return s;
    }
    // The values a fresh grouping computes over the table as it is now.
    std::string FreshFooters()
    {
        auto fresh = CreateUnique<TGridDataGroupsEh>(grid);
        for (int i = 0; i < groups->GroupLevels()->Count(); ++i)
            fresh->GroupLevels()->Add()->SetColumn(Level(i)->Column());
        fresh->SetActive(true);
        fresh->GroupDataTree()->RebuildDataTreeEx(grid->IntMemTable());
        DefineFooters(fresh.get());
        return Footers(fresh->GroupDataTree()->Root(), "");
    }
    void Set(int recNo, const char* field, const Variant& value)
    {
        table->SetRecNo(recNo);
        table->Edit();
        table->FieldByName(QString::fromUtf8(field))->SetValue(value);
        table->Post();
    }

private:
    std::size_t FArrayBytes = TGridGroupDataTreeEh::KeptValuesArrayBytes;
};

// A build with the footers already defined takes each record's values and height while it reads
// the record for its key; the sums are exact (the amounts below sum to 2, where doubles added in
// row order give 1), and each record is measured once.
TEST_F(IncrementalFooters, ABuildWithFootersDefinedSumsInTreeOrder)
{
    AddRow("B", "x", 1e16);
    AddRow("A", "x", 1.0);
    AddRow("B", "y", -1e16);
    AddRow("A", "y", 1.0);
    AddRow("C", "x", Variant::Null());
    UseKeptValuesArray(true);
    groups = CreateUnique<TCountingGroupsEh>(grid);
    groups->SetDefaultStateExpanded(true);
    groups->GroupLevels()->Add()->SetColumn(Column("Partner"));
    groups->SetActive(true);
    DefineFooters(groups.get());
    auto* counting = static_cast<TCountingGroupsEh*>(groups.get());
    counting->RowsRead = 0;
    Rebuild();
    EXPECT_EQ(counting->RowsRead, 5);
    EXPECT_TRUE(Tree()->FootersIncremental());
    EXPECT_EQ(Value({}, 0, "Amount").AsDouble(), 2.0);
    EXPECT_EQ(Footers(Tree()->Root(), ""), FreshFooters());
}

// Every footer value of the tree to the last bit: its type and, for numbers, its exact double.
std::string ExactFooters(TGroupDataTreeNodeEh* node)
{
    std::string s;
    std::function<void(const Variant&)> add = [&](const Variant& v) {
        if (v.IsArray()) {
            s += "[";
            for (int i = v.ArrayLowBound(); i <= v.ArrayHighBound(); ++i)
                add(v.GetElement(i));
            s += "]";
            return;
        }
        s += std::to_string(int(v.VarType())) + ":";
        if (VarIsNumeric(v)) {
            char bits[32];
            std::snprintf(bits, sizeof bits, "%a", v.AsDouble());
            s += bits;
        } else if (!v.IsNull() && !v.IsEmpty()) {
            s += VarToStr(v).toStdString();
        }
        s += ",";
    };
    for (int i = 0; i < node->FooterItemCount(); ++i) {
        s += "#" + std::to_string(i) + ":";
        for (const Variant& v : node->GetFooterItem(i)->FooterValue())
            add(v);
        s += " ";
    }
    for (int i = 0; i < node->Count(); ++i)
        if (node->GetDataItem(i)->NodeType() == dntDataGroupEh)
            s += "{" + node->GetDataItem(i)->DisplayValue().toStdString() + " " + ExactFooters(node->GetDataItem(i)) + "}";
    return s;
}

// A build adds its footers up from the values it kept while reading the records for their keys;
// a recalculation reads every record again. Over random tables (one and two levels, empty and null keys, nulls, amounts
// whose sums depend on the order they are added in, records read one by one or all at once)
// both give the very same values, bit for bit, and the build reads each record once.
TEST_F(IncrementalFooters, ABuildsKeptValuesGiveWhatAPassOverTheRecordsGivesOverRandomTables)
{
    const char* partners[] = {"Alfa", "beta", "Beta", "", "Gamma", "delta", "Эпсилон", "zeta"};
    const char* kinds[] = {"x", "y", "zz"};
    struct Case {
        std::vector<const char*> Levels;
        bool Counting;  // rows measured one by one, not all at the fixed height
    };
    const Case cases[] = {{{"Partner", "Kind"}, true}, {{"Partner"}, true}, {{"Partner"}, false},
                          {{"Kind"}, false}, {{"Partner", "Kind"}, false}};
    for (bool array : {true, false})
    for (const Case& c : cases)
        for (unsigned seed : {1u, 7u, 42u}) {
            SCOPED_TRACE(std::string(c.Levels[0]) + " levels " + std::to_string(c.Levels.size()) + " counting " +
                         std::to_string(c.Counting) + " seed " + std::to_string(seed) + " array " + std::to_string(array));
            UseKeptValuesArray(array);
            std::mt19937 rnd(seed);
            table->EmptyTable();
            const int rows = 200 + int(rnd() % 400);
            for (int r = 0; r < rows; ++r) {
                const unsigned k = rnd() % 10;
                const Variant amount = k == 0 ? Variant::Null()
                                       : k == 1 ? Variant(1e15 + double(rnd() % 1000) * 0.1)
                                                : Variant(double(int(rnd() % 20001) - 10000) * 0.01);
                AddRow(partners[rnd() % std::size(partners)], rnd() % 7 == 0 ? Variant::Null() : Variant(kinds[rnd() % 3]), amount);
            }
            if (c.Counting)
                groups = CreateUnique<TCountingGroupsEh>(grid);
            else
                groups = CreateUnique<TGridDataGroupsEh>(grid);
            groups->SetDefaultStateExpanded(rnd() % 2 == 0);
            for (const char* level : c.Levels)
                groups->GroupLevels()->Add()->SetColumn(Column(level));
            groups->SetActive(true);
            DefineFooters(groups.get());
            auto* counting = dynamic_cast<TCountingGroupsEh*>(groups.get());
            if (counting)
                counting->RowsRead = 0;
            Rebuild();
            ASSERT_TRUE(Tree()->FootersIncremental());
            if (counting) {
                EXPECT_EQ(counting->RowsRead, rows);
            }
            const std::string built = ExactFooters(Tree()->Root());
            ASSERT_TRUE(Tree()->RecalculateFootersValues());
            EXPECT_EQ(built, ExactFooters(Tree()->Root()));
            // Built again over the groups already there.
            Rebuild();
            EXPECT_EQ(built, ExactFooters(Tree()->Root()));
            groups.reset();
        }
}

// Amounts that are not finite or whose sums leave the doubles' range part way, and a maximum
// over texts, met in any group or row: a build gives what a recalculation gives, bit for bit,
// or raises the same error.
TEST_F(IncrementalFooters, ABuildMatchesARecalculationOverInfinitiesOverflowsAndTexts)
{
    const double big = 1.5e308;
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<Variant> Amounts;
        bool MaxOfKinds;
    };
    const Case cases[] = {
        {{Variant(big), Variant(1.0), Variant(big), Variant(-big), Variant::Null(), Variant(2.0)}, false},
        {{Variant(1.0), Variant(2.0), Variant(inf), Variant(3.0), Variant::Null(), Variant(4.0)}, false},
        {{Variant(1e16), Variant(1.0), Variant(-1e16), Variant(1.0), Variant::Null(), Variant(0.5)}, true},
    };
    const char* partners[] = {"A", "B", "A", "B", "A", "C"};
    // What a build or a recalculation leaves in the footers, or the error it raises.
    const auto outcome = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception& e) {
            return std::string("raises ") + e.what();
        }
        return ExactFooters(Tree()->Root());
    };
    UseKeptValuesArray(true);
    for (size_t c = 0; c < std::size(cases); ++c) {
        SCOPED_TRACE("case " + std::to_string(c));
        table->EmptyTable();
        for (size_t r = 0; r < cases[c].Amounts.size(); ++r)
            AddRow(partners[r], r == 4 ? Variant::Null() : Variant(r % 2 ? "x" : "y"), cases[c].Amounts[r]);
        groups = CreateUnique<TGridDataGroupsEh>(grid);
        groups->SetDefaultStateExpanded(true);
        groups->GroupLevels()->Add()->SetColumn(Column("Partner"));
        groups->SetActive(true);
        DefineFooters(groups.get());
        if (cases[c].MaxOfKinds)
            AddFooter(groups->Footers(), "Kind", gfvMaxEh);
        const std::string built = outcome([&] { Rebuild(); });
        const std::string again = outcome([&] { Tree()->RecalculateFootersValues(); });
        EXPECT_EQ(built, again);
        groups.reset();
    }
}

TEST_F(IncrementalFooters, EachSingleRowStepGivesWhatAFreshPassGivesWithoutReadingTheOtherRows)
{
    AddRow("A", "x", 1.5);
    AddRow("A", "x", 4.0);
    AddRow("A", "y", Variant::Null());
    AddRow("B", "x", 2.25);
    AddRow("B", "y", 8.0);
    AddRow("C", "x", 3.0);
    Group<TCountingGroupsEh>({"Partner", "Kind"});
    DefineFooters(groups.get());
    auto* counting = static_cast<TCountingGroupsEh*>(groups.get());
    ASSERT_TRUE(Tree()->FootersIncremental());

    struct Step {
        const char* what;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"the maximum of its group gets smaller", [&] { Set(2, "Amount", Variant(0.5)); }},
        {"the only value of a group becomes null", [&] { Set(4, "Amount", Variant::Null()); }},
        {"a null becomes a value", [&] { Set(3, "Amount", Variant(6.0)); }},
        {"the minimum of the table goes up", [&] { Set(2, "Amount", Variant(9.75)); }},
        {"a record moves to another group", [&] { Set(1, "Partner", Variant("B")); }},
        {"the only record of a group moves to a new one", [&] { Set(6, "Partner", Variant("D")); }},
        {"an inner key changes", [&] { Set(5, "Kind", Variant("x")); }},
        {"a record is added to a group", [&] { AddRow("A", "y", 2.5); }},
        {"a record starts a new group", [&] { AddRow("E", "z", Variant::Null()); }},
        {"a record is inserted among the others",
         [&] {
             table->SetRecNo(2);
             table->Insert();
             table->FieldByName(QStringLiteral("Partner"))->SetAsString(QStringLiteral("A"));
             table->FieldByName(QStringLiteral("Kind"))->SetAsString(QStringLiteral("x"));
             table->FieldByName(QStringLiteral("Amount"))->SetAsFloat(0.25);
             table->Post();
         }},
        {"the maximum of a group is deleted",
         [&] {
             ASSERT_TRUE(table->Locate(QStringLiteral("Amount"), Variant(9.75), TLocateOptions()));
             table->Delete();
         }},
        {"the last record of a group is deleted",
         [&] {
             ASSERT_TRUE(table->Locate(QStringLiteral("Partner"), Variant("E"), TLocateOptions()));
             table->Delete();
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        counting->RowsRead = 0;
        step.run();
        // A new record is read twice: as the insert row, and as the posted record that replaces it.
        EXPECT_LE(counting->RowsRead, 2);
        EXPECT_TRUE(Tree()->FootersIncremental());
        // Fresh groupings of the grid make the table report a change of everything: the tree
        // under test must not hear of it, or every step would start from a full pass.
        feed->Groups = nullptr;
        EXPECT_EQ(Footers(Tree()->Root(), ""), FreshFooters());
        EXPECT_EQ(Shape(), FreshShape());
        feed->Groups = groups.get();
    }
    // What the footers show at the end, in the figures a user sees.
    EXPECT_EQ(Text({"A"}, 0, "Amount"), Dec("8.75"));
    EXPECT_EQ(Text({"B"}, 2, "Amount"), "8");
    EXPECT_EQ(Text({"B", "x"}, 1, "Amount"), Dec("4.75"));
    EXPECT_EQ(GroupNode({"B", "y"}), nullptr);
}

// A re-sort of the table keeps the groups, their state and footers, and only re-orders the
// records; a re-sort that comes with changed values (one notice for both) is built afresh.
TEST_F(IncrementalFooters, AReSortReordersRecordsAndAChangedValueUnderItRebuilds)
{
    AddRow("A", "x", 1.5);
    AddRow("B", "y", 8.0);
    AddRow("A", "y", 4.0);
    AddRow("C", "x", 3.0);
    AddRow("B", "x", 2.25);
    AddRow("A", "x", 0.5);
    Group<TCountingGroupsEh>({"Partner", "Kind"});
    DefineFooters(groups.get());
    auto* counting = static_cast<TCountingGroupsEh*>(groups.get());
    GroupNode({"C"})->SetExpanded(false);
    auto check = [&] {
        feed->Groups = nullptr;
        EXPECT_EQ(Footers(Tree()->Root(), ""), FreshFooters());
        EXPECT_EQ(Shape(), FreshShape());
        feed->Groups = groups.get();
        // A group's row is its first record's in the table.
        std::function<int(TGroupDataTreeNodeEh*)> lowest = [&](TGroupDataTreeNodeEh* n) {
            int low = INT_MAX;
            for (int i = 0; i < n->Count(); ++i) {
                TGroupDataTreeNodeEh* c = n->GetDataItem(i);
                low = std::min(low, c->NodeType() == dntDataGroupEh ? lowest(c) : c->DataSetRecordViewNo());
            }
            return low;
        };
        for (const char* g : {"A", "B", "C"})
            EXPECT_EQ(GroupNode({g})->DataSetRecordViewNo(), lowest(GroupNode({g}))) << g;
        for (int row = 0; row < table->RecordCount(); ++row)
            EXPECT_EQ(Tree()->GetNodeByRecordViewNo(row)->DataSetRecordViewNo(), row);
    };

    counting->RowsRead = 0;
    table->SortByFields(QStringLiteral("Amount DESC"));
    EXPECT_EQ(Shape(), "{A: {x: R4 R5} {y: R1}} {B: {x: R3} {y: R0}} {C: {x: R2}}");
    EXPECT_EQ(counting->RowsRead, 0);
    check();

    // The records' new rows are the ones later single-row changes find.
    Set(6, "Amount", Variant(20.0));
    check();
    EXPECT_EQ(Text({"A", "x"}, 0, "Amount"), Dec("21.5"));

    struct Change {
        const char* what;
        const char* field;
        Variant value;
    };
    for (const Change& c : {Change{"an amount", "Amount", Variant(7.0)}, Change{"a key", "Partner", Variant("C")}}) {
        SCOPED_TRACE(c.what);
        table->MTDisableControls();
        table->SetRecNo(2);
        table->Edit();
        table->FieldByName(QString::fromUtf8(c.field))->SetValue(c.value);
        table->Post();
        table->SortByFields(QStringLiteral("Amount"));
        counting->RowsRead = 0;
        table->MTEnableControls(true);
        EXPECT_GT(counting->RowsRead, 0);
        check();
        EXPECT_FALSE(GroupNode({"C"})->Expanded());
    }
}

TEST_F(IncrementalFooters, DefinitionsChangedWhileTheGroupingRestsAreRecomputedOnTheNextChange)
{
    AddRow("A", "x", 1.0);
    AddRow("A", "x", 2.0);
    Group({"Partner"});
    DefineFooters(groups.get());
    groups->SetActive(false);
    Item(groups->Footers()->Items(0), "Amount")->SetValueType(gfvMaxEh);
    EXPECT_FALSE(Tree()->FootersIncremental());
    // The tree was not rebuilt: the change must not build on the old definitions.
    groups->SetActive(true);
    Set(2, "Amount", Variant(0.5));
    EXPECT_EQ(Value({"A"}, 0, "Amount").AsDouble(), 1.0);
}

// Footers over a calculated field, Scaled = Amount times a factor: a re-sort may keep what the
// footers summed only while the records and the table's calculated values stay as they were.
class CalculatedFooters : public IncrementalFooters {
public:
    double factor = 1;

    void SetUp() override
    {
        IncrementalFooters::SetUp();
        table->Close();
        TFieldDefs defs(table);
        table->RecordsStore()->DataStruct()->BuildFieldDefsFromStruct(&defs);
        for (int i = 0; i < defs.Count(); ++i)
            defs.Items(i)->CreateField(table);
        auto* scaled = Create<TFloatField>(table);
        scaled->SetFieldName(QStringLiteral("Scaled"));
        scaled->SetFieldKind(fkCalculated);
        scaled->SetDataSet(table);
        table->OnCalcFields = [this](TDataSet* d) {
            TField* amount = d->FieldByName(QStringLiteral("Amount"));
            d->FieldByName(QStringLiteral("Scaled"))->SetValue(amount->IsNull() ? Variant::Null() : Variant(amount->AsFloat() * factor));
        };
        table->CreateDataSet();
    }
    // Each group's sum of Scaled, and the total, as the program writes numbers: "A=.. B=.. =..".
    std::string Sums()
    {
        std::string s;
        for (const char* g : {"A", "B"})
            s += std::string(g) + "=" + VarToStr(Value({g}, 0, "Scaled")).toStdString() + " ";
        return s + "=" + VarToStr(Value({}, 0, "Scaled")).toStdString();
    }
};

TEST_F(CalculatedFooters, AReSortSumsTheCalculatedValuesTheTableHasComputed)
{
    AddRow("A", "x", 1.5);
    AddRow("B", "y", 8.0);
    AddRow("A", "y", 4.0);
    AddRow("B", "x", Variant::Null());
    Group({"Partner"});
    AddFooter(groups->Footers(), "Scaled", gfvSumEh);
    ASSERT_EQ(Sums(), "A=5,5 B=8 =13,5");
    for (const char* order : {"Amount DESC", "Kind, Amount", "Amount DESC"}) {
        table->SortByFields(QString::fromLatin1(order));
        EXPECT_EQ(Sums(), "A=5,5 B=8 =13,5") << order;
    }

    // Whatever makes the table compute its calculated values anew also makes the next re-sort
    // read them again.
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* sums;
    };
    const Case cases[] = {
        {"a layout change", [&] { table->FieldByName(QStringLiteral("Amount"))->SetDisplayLabel(QStringLiteral("Сумма")); },
         "A=11 B=16 =27"},
        {"a record edited", [&] { Set(1, "Kind", Variant("z")); }, "A=16,5 B=24 =40,5"},
        {"a refresh", [&] { table->Refresh(); }, "A=22 B=32 =54"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        factor += 1;
        c.change();
        table->SortByFields(QStringLiteral("Kind DESC"));
        EXPECT_EQ(Sums(), c.sums);
        table->SortByFields(QStringLiteral("Amount"));
        EXPECT_EQ(Sums(), c.sums);
    }
}

// A grouping whose application hooks take over the Amount column.
class THookedGroupsEh : public TGridDataGroupsEh {
public:
    using TGridDataGroupsEh::TGridDataGroupsEh;
    int Asked = 0;
    bool FooterValueHooksAssigned() const override { return true; }
    bool DataGroupFooterAggregateValue(TGridDataGroupFooterEh*, TGridDataGroupFooterColumnItemEh* Item, Variant& AValue,
                                       TGroupDataTreeNodeEh* Node) override
    {
        ++Asked;
        if (Item->FieldName() != QStringLiteral("Amount"))
            return false;
        AValue = Variant((AValue.IsEmpty() ? 0 : AValue.AsInteger()) + 100 + Node->DataSetRecordViewNo());
        return true;
    }
    bool DataGroupFooterFinalizeValue(TGridDataGroupFooterEh*, TGridDataGroupFooterColumnItemEh* Item, Variant& AValue) override
    {
        if (Item->FieldName() != QStringLiteral("Amount"))
            return false;
        AValue = AValue + Variant(1);
        return true;
    }
    bool DataGroupFooterToDisplayText(TGridDataGroupFooterEh*, TGridDataGroupFooterColumnItemEh* Item, Variant& AValue,
                                      QString& DisplayValue) override
    {
        if (Item->FieldName() != QStringLiteral("Amount"))
            return false;
        DisplayValue = QStringLiteral("<%1>").arg(VarToStr(AValue));
        return true;
    }
};

TEST_F(GroupFooters, ApplicationHooksReplaceTheBuiltInSteps)
{
    AddRow("A", "x", 1.0);
    AddRow("A", "y", 2.0);
    groups = CreateUnique<THookedGroupsEh>(grid);
    auto* hooked = static_cast<THookedGroupsEh*>(groups.get());
    groups->GroupLevels()->Add()->SetColumn(Column("Partner"));
    groups->SetActive(true);
    Rebuild();
    TGridDataGroupFooterEh* footer = AddFooter(groups->Footers(), "Amount", gfvSumEh);
    Item(footer, "Kind")->SetValueType(gfvCountEh);
    hooked->Asked = 0;
    Tree()->RecalculateFootersValues();
    // Two records, two footers each (group and root), two typed items: the untyped one is never asked.
    EXPECT_EQ(hooked->Asked, 8);
    EXPECT_EQ(Value({"A"}, 0, "Amount").AsInteger(), 100 + 101 + 1);
    EXPECT_EQ(Text({"A"}, 0, "Amount"), "<202>");
    EXPECT_EQ(Value({"A"}, 0, "Kind").AsInteger(), 2);

    // Values the application makes are never taken back row by row: a new record asks again.
    feed->Groups = groups.get();
    AddRow("A", "x", 2.5);
    EXPECT_EQ(Value({"A"}, 0, "Amount").AsInteger(), 100 + 101 + 102 + 1);
    EXPECT_FALSE(Tree()->FootersIncremental());
}

TEST_F(GroupFooters, TheDataGridReportsTheApplicationsFooterHooks)
{
    grid->AxisBars()->AddAllBars(true);
    TDBGridEhDataGroupsEh* g = grid->DataGrouping();
    EXPECT_FALSE(g->FooterValueHooksAssigned());
    auto* amount = static_cast<TColumnEh*>(Column("Amount"));
    amount->OnDataGroupFooterFinalizeValue = [](TCustomDBGridEh*, TColumnEh*, TGridDataGroupFooterEh*,
                                                 TGridDataGroupFooterColumnItemEh*, Variant&, bool&) {};
    EXPECT_TRUE(g->FooterValueHooksAssigned());
    amount->OnDataGroupFooterFinalizeValue = nullptr;
    grid->OnDataGroupFooterAggregateValue = [](TCustomDBGridEh*, TColumnEh*, TGridDataGroupFooterEh*,
                                                TGridDataGroupFooterColumnItemEh*, Variant&, TGroupDataTreeNodeEh*, bool&) {};
    EXPECT_TRUE(g->FooterValueHooksAssigned());
}

TEST_F(GroupFooters, ItemsFollowTheGridColumns)
{
    grid->AxisBars()->AddAllBars(true);
    AddRow("A", "x", 1.0);
    AddRow("A", "y", 2.0);
    Group({"Partner"});
    TGridDataGroupFooterEh* footer = AddFooter(groups->Footers(), "Amount", gfvSumEh);
    TAxisBarEh* amount = Column("Amount");
    ASSERT_EQ(footer->ColumnItems()->Count(), grid->AxisBars()->Count());
    for (int i = 0; i < grid->AxisBars()->Count(); ++i)
        EXPECT_EQ(footer->ColumnItems()->Items(i)->Column(), grid->AxisBars()->Items(i));

    groups->ColumnsLoaded();
    amount->SetIndex(0);
    groups->ColumnsChanged();
    EXPECT_EQ(footer->ColumnItems()->Items(0)->Column(), amount);
    EXPECT_EQ(footer->ColumnItems()->Items(0)->ValueType(), gfvSumEh);
    EXPECT_EQ(Value({"A"}, 0, "Amount").AsDouble(), 3.0);

    grid->AxisBars()->Delete(1);
    groups->ColumnsChanged();
    EXPECT_EQ(footer->ColumnItems()->Count(), grid->AxisBars()->Count());
    EXPECT_EQ(footer->ColumnItems()->ItemIndexByColumn(amount), 0);
    EXPECT_EQ(Value({"A"}, 0, "Amount").AsDouble(), 3.0);
}

}  // namespace

// A component that publishes a grid-less grouping, as a form resource sets it.
class TGroupingHolderEh : public TComponent {
    DOV_PERSISTENT(TGroupingHolderEh, TComponent)
public:
    explicit TGroupingHolderEh(TComponent* AOwner) : TComponent(AOwner) {}
    void AfterConstruction() override
    {
        TComponent::AfterConstruction();
        FGroups.reset(Create<TGridDataGroupsEh>(nullptr));
    }
    TGridDataGroupsEh* DataGrouping() const { return FGroups.get(); }

private:
    std::unique_ptr<TGridDataGroupsEh> FGroups;
};

DOV_PUBLISHED(TGroupingHolderEh)
{
    P.Prop("DataGrouping", &TGroupingHolderEh::DataGrouping);
}

namespace {

TEST(GroupingStreaming, SettingsAreReadFromAFormResourceAndWrittenBack)
{
    const QByteArray text =
        "object Holder: TGroupingHolderEh\n"
        "  DataGrouping.Active = True\n"
        "  DataGrouping.GroupLevels = <\n"
        "    item\n"
        "      SortOrder = soDescEh\n"
        "    end>\n"
        "  DataGrouping.Footers = <\n"
        "    item\n"
        "      ColumnItems = <\n"
        "        item\n"
        "          ValueType = gfvSumEh\n"
        "        end\n"
        "        item\n"
        "          DisplayFormat = '#,##0.00'\n"
        "          ValueType = gfvCountEh\n"
        "        end>\n"
        "      Visible = True\n"
        "    end>\n"
        "  DataGrouping.GroupRowDefValues.FooterInGroupRow = True\n"
        "  DataGrouping.GroupRowDefValues.BottomLine.Color = 255\n"
        "  DataGrouping.FootersDefValues.ShowFunctionName = True\n"
        "end\n";
    auto holder = CreateUnique<TGroupingHolderEh>(nullptr);
    ReadComponentRes(text, holder.get());
    TGridDataGroupsEh* g = holder->DataGrouping();
    EXPECT_TRUE(g->Active());
    ASSERT_EQ(g->GroupLevels()->Count(), 1);
    EXPECT_EQ(g->GroupLevels()->Items(0)->SortOrder(), soDescEh);
    ASSERT_EQ(g->Footers()->Count(), 1);
    TGridDataGroupFooterEh* footer = g->Footers()->Items(0);
    EXPECT_TRUE(footer->Visible());
    ASSERT_EQ(footer->ColumnItems()->Count(), 2);
    EXPECT_EQ(footer->ColumnItems()->Items(0)->ValueType(), gfvSumEh);
    EXPECT_EQ(footer->ColumnItems()->Items(1)->DisplayFormat(), QStringLiteral("#,##0.00"));
    EXPECT_TRUE(g->GroupRowDefValues()->FooterInGroupRow());
    EXPECT_TRUE(g->GroupLevels()->Items(0)->FooterInGroupRow());
    EXPECT_EQ(g->GroupRowDefValues()->BottomLine()->Color(), clRed);
    EXPECT_TRUE(footer->ColumnItems()->Items(0)->ShowFunctionName());

    const QString written = ComponentToText(holder.get());
    auto again = CreateUnique<TGroupingHolderEh>(nullptr);
    ReadComponentRes(written.toUtf8(), again.get());
    EXPECT_EQ(ComponentToText(again.get()), written);
    EXPECT_TRUE(again->DataGrouping()->Active());
    EXPECT_EQ(again->DataGrouping()->GroupLevels()->Items(0)->SortOrder(), soDescEh);
    EXPECT_TRUE(again->DataGrouping()->GroupRowDefValues()->FooterInGroupRow());
}

}  // namespace
