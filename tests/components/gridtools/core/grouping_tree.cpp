// The group data tree over an in-memory table: building, ordering, keys, single-row changes,
// expanding and the flat list of visible rows.
#include "grouping_support.h"

#include "components/foundation/core/ToolCtrlsEh_Core.h"

#include <functional>
#include <random>

using namespace groupingtest;

namespace {

class GroupTree : public GroupingFixture {};

TEST_F(GroupTree, GroupsFollowTheLevelOrderAndKeepRecordsInRowOrder)
{
    struct Case {
        TSortOrderEh order;
        const char* flat;
    };
    for (const Case& c : {Case{soAscEh, "G:A R1 G:B R0 R2"}, Case{soDescEh, "G:B R0 R2 G:A R1"}}) {
        SCOPED_TRACE(c.flat);
        table->EmptyTable();
        AddRow("B");
        AddRow("A");
        AddRow("B");
        groups = CreateUnique<TGridDataGroupsEh>(grid);
        groups->SetDefaultStateExpanded(true);
        TGridDataGroupLevelEh* level = groups->GroupLevels()->Add();
        level->SetSortOrder(c.order);
        level->SetColumn(Column("Partner"));
        Rebuild();
        EXPECT_EQ(Flat(), c.flat);
        // A group remembers the first record that came into it.
        EXPECT_EQ(GroupNode({"B"})->DataSetRecordViewNo(), 0);
        EXPECT_EQ(GroupNode({"B"})->Count(), 2);
    }
}

TEST_F(GroupTree, NullKeyGroupComesFirstInAscendingOrder)
{
    AddRow("B");
    AddRow(Variant::Null());
    AddRow("A");
    Group({"Partner"});
    EXPECT_EQ(Flat(), "G: R1 G:A R2 G:B R0");
    EXPECT_TRUE(Tree()->GetFlatVisibleItem(0)->KeyValue().IsNull());
}

TEST_F(GroupTree, TwoLevelsNestAndTheKeyHoldsEveryLevelAndTheRow)
{
    AddRow("B", "y");
    AddRow("A", "x");
    AddRow("B", "x");
    AddRow("A", "x");
    Group({"Partner", "Kind"});
    EXPECT_EQ(Shape(), "{A: {x: R1 R3}} {B: {x: R2} {y: R0}}");
    const Variant key = Tree()->GetKeyValueForViewRecNo(2);
    ASSERT_TRUE(key.IsArray());
    EXPECT_EQ(key.ArrayCount(), 3);
    EXPECT_EQ(key.GetElement(key.ArrayLowBound()).AsString(), "B");
    EXPECT_EQ(key.GetElement(key.ArrayLowBound() + 1).AsString(), "x");
    EXPECT_EQ(key.GetElement(key.ArrayLowBound() + 2).AsInteger(), 2);
    // Building reads rows without moving the cursor.
    table->First();
    table->Next();
    Rebuild();
    EXPECT_EQ(table->RecNo(), 2);
}

TEST_F(GroupTree, EmptyTableGivesAnEmptyFlatList)
{
    Group({"Partner"});
    EXPECT_EQ(Tree()->FlatVisibleCount(), 0);
    EXPECT_EQ(Tree()->Root()->FullItemCount(), 0);
}

// The search for a key among the data items of a parent: the place found and what to do there.
TEST_F(GroupTree, SearchForKeyFindsThePlaceOrTheEqualItem)
{
    for (const char* p : {"b", "d", "f", "h", "j"})
        AddRow(p);
    Group({"Partner"});
    TGroupDataTreeNodeEh* root = Tree()->Root();
    struct Case {
        const char* key;
        TSortOrderEh order;
        int index;
        TNodeAttachModeEh mode;
    };
    const Case cases[] = {
        {"a", soAscEh, 0, naInsertEh},   {"b", soAscEh, 0, naAddChildEh}, {"c", soAscEh, 1, naInsertEh},
        {"d", soAscEh, 1, naAddChildEh}, {"e", soAscEh, 2, naInsertEh},   {"f", soAscEh, 2, naAddChildEh},
        {"g", soAscEh, 3, naInsertEh},   {"h", soAscEh, 3, naAddChildEh}, {"i", soAscEh, 4, naInsertEh},
        {"j", soAscEh, 4, naAddChildEh}, {"k", soAscEh, 4, naAddEh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TNodeAttachModeEh mode = naAddFirstEh;
        TGroupDataTreeNodeEh* n = Tree()->GetNodeToInsertForKey1(root, Variant(QString::fromUtf8(c.key)), mode, c.order);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n, root->GetDataItem(c.index));
        EXPECT_EQ(mode, c.mode);
    }
    // Against a descending order the same items read backwards.
    TNodeAttachModeEh mode = naAddFirstEh;
    EXPECT_EQ(Tree()->GetNodeToInsertForKey1(root, Variant(QStringLiteral("k")), mode, soDescEh), root->GetDataItem(0));
    EXPECT_EQ(mode, naInsertEh);
}

TEST_F(GroupTree, CollapsedGroupHidesItsRowsAndStaysCollapsedAfterRefresh)
{
    AddRow("A", "x", 1.0);
    AddRow("B", "x", 2.0);
    AddRow("A", "x", 3.0);
    Group({"Partner"});
    TGridDataGroupFooterEh* footer = groups->Footers()->Add();
    footer->SetVisible(true);
    EXPECT_EQ(Flat(), "G:A R0 R2 F G:B R1 F");
    GroupNode({"A"})->SetExpanded(false);
    EXPECT_EQ(Flat(), "G:A G:B R1 F");

    // New data: A still occurs and keeps its state; C is new and takes the default.
    table->First();
    table->Edit();
    table->FieldByName(QStringLiteral("Partner"))->SetAsString(QStringLiteral("C"));
    table->Post();
    table->MTDisableControls();
    table->MTEnableControls(true);   // everything changed
    EXPECT_EQ(Flat(), "G:A G:B R1 F G:C R0 F");
    EXPECT_FALSE(GroupNode({"A"})->Expanded());
}

// A build meets its groups in the order of the rows, not of their keys; each new group goes in
// among the others and, at the end, every item knows its place and the groups are in key order,
// footers last, at every level. A record inserted afterwards still finds its place.
TEST_F(GroupTree, ABuildOfManyGroupsInRowOrderLeavesEveryItemInItsPlace)
{
    AddRow("P000", "x");
    Group({"Partner", "Kind"});
    groups->Footers()->Add()->SetVisible(true);
    // Everything at once: the tree is built afresh.
    table->MTDisableControls();
    for (int i = 0; i < 400; ++i)
        AddRow(i % 37 == 0 ? Variant::Null() : Variant(QStringLiteral("P%1").arg(i * 7919 % 150, 3, 10, QChar(u'0'))),
               QString(QChar(u'x' + i % 3)));
    table->MTEnableControls(true);
    auto expectInPlace = [&] {
        int records = 0;
        std::function<void(TGroupDataTreeNodeEh*)> walk = [&](TGroupDataTreeNodeEh* node) {
            for (int i = 0; i < node->FullItemCount(); ++i) {
                auto* item = static_cast<TGroupDataTreeNodeEh*>(node->Items()[size_t(i)]);
                ASSERT_EQ(item->Index(), i) << "item " << i << " of " << node->DisplayValue().toStdString();
                EXPECT_EQ(item->NodeType() == dntDataGroupFooterEh, i >= node->Count());
                if (item->NodeType() == dntDataSetRecordEh)
                    ++records;
                if (item->NodeType() != dntDataGroupEh)
                    continue;
                if (i > 0) {
                    const Variant before = node->GetDataItem(i - 1)->KeyValue();
                    EXPECT_TRUE(before.IsNull() || before.AsString() < item->KeyValue().AsString())
                        << before.AsString().toStdString() << " before " << item->KeyValue().AsString().toStdString();
                }
                walk(item);
            }
        };
        walk(Tree()->Root());
        EXPECT_EQ(records, table->RecordCount());
    };
    expectInPlace();
    EXPECT_EQ(Tree()->Root()->Count(), 151);
    EXPECT_GT(Tree()->Root()->FullItemCount(), Tree()->Root()->Count());

    table->SetRecNo(200);
    table->Insert();
    table->FieldByName(QStringLiteral("Partner"))->SetAsString(QStringLiteral("P0745"));
    table->FieldByName(QStringLiteral("Kind"))->SetAsString(QStringLiteral("y"));
    table->Post();
    expectInPlace();
    EXPECT_EQ(Tree()->Root()->Count(), 152);
}

// A build finds and orders its groups its own way: it must end where the records added one at a
// time through the table's notices end, whatever the key's kind, order and arrival.
TEST_F(GroupTree, ABuildEndsWhereRecordsAddedOneByOneEnd)
{
    struct Case {
        const char* outer;
        TSortOrderEh outerOrder;
        TSortOrderEh innerOrder;
    };
    for (const Case& c : {Case{"Partner", soAscEh, soAscEh}, Case{"Partner", soDescEh, soAscEh},
                          Case{"Amount", soAscEh, soDescEh}, Case{"Amount", soDescEh, soDescEh}}) {
        SCOPED_TRACE(std::string(c.outer) + (c.outerOrder == soAscEh ? " asc" : " desc"));
        table->EmptyTable();
        groups = CreateUnique<TGridDataGroupsEh>(grid);
        groups->SetDefaultStateExpanded(true);
        groups->Footers()->Add()->SetVisible(true);
        TGridDataGroupLevelEh* outer = groups->GroupLevels()->Add();
        outer->SetColumn(Column(c.outer));
        outer->SetSortOrder(c.outerOrder);
        TGridDataGroupLevelEh* inner = groups->GroupLevels()->Add();
        inner->SetColumn(Column("Kind"));
        inner->SetSortOrder(c.innerOrder);
        groups->SetActive(true);
        Rebuild();
        feed->Groups = groups.get();
        // Keys arrive in an order unrelated to theirs; every 41st is Null.
        for (int i = 0; i < 600; ++i) {
            const int k = i * 7919 % 233;
            const Variant key = i % 41 == 0 ? Variant::Null()
                                : std::string(c.outer) == "Partner" ? Variant(QStringLiteral("P%1").arg(k))
                                                                     : Variant(k * 0.5 - 40);
            AddRow(std::string(c.outer) == "Partner" ? key : Variant(QStringLiteral("P")), QString(QChar(u'x' + i % 3)),
                   std::string(c.outer) == "Partner" ? Variant(1.0) : key);
        }
        ASSERT_GT(Tree()->Root()->Count(), 200);
        feed->Groups = nullptr;
        // A fresh grouping of the same levels makes every group in its build.
        auto built = CreateUnique<TGridDataGroupsEh>(grid);
        built->Footers()->Add()->SetVisible(true);
        for (TGridDataGroupLevelEh* l : {outer, inner}) {
            TGridDataGroupLevelEh* copy = built->GroupLevels()->Add();
            copy->SetColumn(l->Column());
            copy->SetSortOrder(l->SortOrder());
        }
        built->SetActive(true);
        built->GroupDataTree()->RebuildDataTreeEx(grid->IntMemTable());
        EXPECT_EQ(Shape(built->GroupDataTree()->Root()), Shape());
        std::function<void(TGroupDataTreeNodeEh*)> inPlace = [&](TGroupDataTreeNodeEh* node) {
            for (int i = 0; i < node->FullItemCount(); ++i) {
                auto* item = static_cast<TGroupDataTreeNodeEh*>(node->Items()[size_t(i)]);
                ASSERT_EQ(item->Index(), i);
                EXPECT_EQ(item->NodeType() == dntDataGroupFooterEh, i >= node->Count());
                if (item->NodeType() == dntDataGroupEh)
                    inPlace(item);
            }
        };
        inPlace(built->GroupDataTree()->Root());
    }
}

TEST_F(GroupTree, ExpandingAndCollapsingALevel)
{
    AddRow("A", "x");
    AddRow("A", "y");
    AddRow("B", "x");
    Group({"Partner", "Kind"}, false);
    EXPECT_EQ(Flat(), "G:A G:B");
    Level(0)->ExpandNodes();
    EXPECT_EQ(Flat(), "G:A G:x G:y G:B G:x");
    Level(1)->ExpandNodes();
    EXPECT_EQ(Flat(), "G:A G:x R0 G:y R1 G:B G:x R2");
    Level(0)->CollapseNodes();
    EXPECT_EQ(Flat(), "G:A G:B");
    // The path to a record opens all its groups at once.
    Tree()->ExpandNodePathToView(Tree()->GetNodeByRecordViewNo(2));
    EXPECT_EQ(Flat(), "G:A G:B G:x R2");
    EXPECT_EQ(Tree()->IndexOfVisibleNode(Tree()->GetNodeByRecordViewNo(2)), 3);
    // A group row stands for the first record added to it, and comes first.
    EXPECT_EQ(Tree()->IndexOfVisibleRecordViewNo(2), 1);
    EXPECT_EQ(Tree()->IndexOfVisibleRecordViewNo(0), 0);
    EXPECT_EQ(Tree()->IndexOfVisibleNode(GroupNode({"A", "x"})), -1);
}

TEST_F(GroupTree, ReversingALevelReordersItsGroupsAndKeepsTheirState)
{
    AddRow("A", "x");
    AddRow("B", "y");
    AddRow("B", "x");
    Group({"Partner", "Kind"});
    GroupNode({"B", "y"})->SetExpanded(false);
    Level(1)->SetSortOrder(soDescEh);
    EXPECT_EQ(Flat(), "G:A G:x R0 G:B G:y G:x R2");
    Level(0)->SetSortOrder(soDescEh);
    EXPECT_EQ(Flat(), "G:B G:y G:x R2 G:A G:x R0");
}

TEST_F(GroupTree, AReversedLevelHasTheOrderOfAFreshBuild)
{
    for (const Variant& p : {Variant("C"), Variant::Null(), Variant("A"), Variant("D"), Variant("B"), Variant("A")})
        AddRow(p, p.IsNull() ? "y" : "x");
    AddRow("B", "y");
    Group({"Partner", "Kind"});
    const struct {
        int level;
        TSortOrderEh order;
        const char* flat;
    } steps[] = {
        {0, soDescEh, "G:D G:x R3 G:C G:x R0 G:B G:x R4 G:y R6 G:A G:x R2 R5 G: G:y R1"},
        {1, soDescEh, "G:D G:x R3 G:C G:x R0 G:B G:y R6 G:x R4 G:A G:x R2 R5 G: G:y R1"},
        {0, soAscEh, "G: G:y R1 G:A G:x R2 R5 G:B G:y R6 G:x R4 G:C G:x R0 G:D G:x R3"},
        {1, soAscEh, "G: G:y R1 G:A G:x R2 R5 G:B G:x R4 G:y R6 G:C G:x R0 G:D G:x R3"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.flat);
        Level(step.level)->SetSortOrder(step.order);
        EXPECT_EQ(Flat(), step.flat);
        EXPECT_EQ(Shape(), FreshShape());
    }
}

TEST_F(GroupTree, ChangingALevelValueMovesTheSameNodeToItsNewGroup)
{
    AddRow("A", "x");
    AddRow("B", "x");
    AddRow("A", "y");
    Group({"Partner", "Kind"});
    TGroupDataTreeNodeEh* moved = Tree()->GetNodeByRecordViewNo(1);
    table->SetRecNo(2);
    table->Edit();
    table->FieldByName(QStringLiteral("Partner"))->SetAsString(QStringLiteral("C"));
    table->Post();
    // B lost its only record and went; C was made for it.
    EXPECT_EQ(Shape(), "{A: {x: R0} {y: R2}} {C: {x: R1}}");
    EXPECT_EQ(Shape(), FreshShape());
    // The grid may hold the node as its current one: it is still the record's node.
    EXPECT_EQ(Tree()->GetNodeByRecordViewNo(1), moved);
    EXPECT_EQ(moved->FullKey().GetElement(moved->FullKey().ArrayLowBound()).AsString(), "C");

    // A change that leaves the key alone keeps the place.
    table->Edit();
    table->FieldByName(QStringLiteral("Amount"))->SetAsFloat(5);
    table->Post();
    EXPECT_EQ(Tree()->GetNodeByRecordViewNo(1), moved);
    EXPECT_EQ(Shape(), "{A: {x: R0} {y: R2}} {C: {x: R1}}");
}

TEST_F(GroupTree, DeletingTheOnlyRecordRemovesItsGroupsAndShiftsRowNumbers)
{
    AddRow("A", "x");
    AddRow("B", "y");
    AddRow("A", "x");
    AddRow("C", "z");
    Group({"Partner", "Kind"});
    table->SetRecNo(2);
    table->Delete();
    EXPECT_EQ(Shape(), "{A: {x: R0 R1}} {C: {z: R2}}");
    EXPECT_EQ(Shape(), FreshShape());
    TGroupDataTreeNodeEh* last = Tree()->GetNodeByRecordViewNo(2);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->FullKey().GetElement(last->FullKey().ArrayHighBound()).AsInteger(), 2);
    EXPECT_EQ(last->KeyValue().AsInteger(), 2);
}

// A group row stands for a record of its group (its record number, and the record its row is
// read from): when that record is deleted or moves to another group, another of the group's
// records takes its place, never the record that now has its row number.
TEST_F(GroupTree, AGroupRowKeepsStandingForOneOfItsRecords)
{
    for (const char* p : {"B", "A", "B", "A", "C", "A"})
        AddRow(p, "x");
    Group({"Partner", "Kind"});
    auto expectOwnRecords = [&](const char* step) {
        SCOPED_TRACE(step);
        std::function<void(TGroupDataTreeNodeEh*, const QString&)> walk = [&](TGroupDataTreeNodeEh* node,
                                                                              const QString& partner) {
            for (int i = 0; i < node->Count(); ++i) {
                TGroupDataTreeNodeEh* g = node->GetDataItem(i);
                if (g->NodeType() != dntDataGroupEh)
                    continue;
                const QString own = partner.isEmpty() ? g->KeyValue().AsString() : partner;
                const int row = g->DataSetRecordViewNo();
                ASSERT_GE(row, 0) << own.toStdString();
                table->SetRecNo(row + 1);
                EXPECT_EQ(table->FieldByName(QStringLiteral("Partner"))->AsString(), own) << "row " << row;
                walk(g, own);
            }
        };
        walk(Tree()->Root(), QString());
    };
    expectOwnRecords("built");
    // Row 1 is the first record of A: deleted, row 1 becomes B's.
    table->SetRecNo(2);
    table->Delete();
    expectOwnRecords("A's first record deleted");
    // Row 0 is the first record of B: it moves to C.
    table->SetRecNo(1);
    table->Edit();
    table->FieldByName(QStringLiteral("Partner"))->SetAsString(QStringLiteral("C"));
    table->Post();
    expectOwnRecords("B's first record moved");
    // A change of the inner key alone: the outer group keeps one of its records.
    table->SetRecNo(3);
    table->Edit();
    table->FieldByName(QStringLiteral("Kind"))->SetAsString(QStringLiteral("y"));
    table->Post();
    expectOwnRecords("an inner key changed");
}

TEST_F(GroupTree, InsertedRecordsJoinTheirGroupsAtTheirRowNumbers)
{
    AddRow("A");
    AddRow("B");
    AddRow("A");
    Group({"Partner"});
    table->SetRecNo(2);
    table->Insert();
    table->FieldByName(QStringLiteral("Partner"))->SetAsString(QStringLiteral("A"));
    table->Post();
    table->Last();
    table->Append();
    table->FieldByName(QStringLiteral("Partner"))->SetAsString(QStringLiteral("B"));
    table->Post();
    EXPECT_EQ(Shape(), FreshShape());
    EXPECT_EQ(Shape(), "{A: R0 R1 R3} {B: R2 R4}");
}

TEST_F(GroupTree, AppendingIntoAGroupPrefillsItsKeysAndPlacesTheRecordLast)
{
    AddRow("A", "x");
    AddRow("B", "x");
    AddRow("A", "x");
    AddRow("C", "x");
    Group({"Partner", "Kind"}, false);
    TGroupDataTreeNodeEh* ax = GroupNode({"A", "x"});
    ASSERT_TRUE(ax->CanAppendDataRec());
    EXPECT_FALSE(GroupNode({"A"})->CanAppendDataRec());
    ax->AppendDataRec(grid->IntMemTable(), table);
    ASSERT_EQ(table->State(), dsInsert);
    EXPECT_EQ(table->FieldByName(QStringLiteral("Partner"))->AsString(), "A");
    EXPECT_EQ(table->FieldByName(QStringLiteral("Kind"))->AsString(), "x");
    // Right after the group's last record (row 2), and its groups opened.
    EXPECT_EQ(ax->GetDataItem(ax->Count() - 1)->DataSetRecordViewNo(), 3);
    EXPECT_TRUE(ax->Expanded());
    EXPECT_TRUE(GroupNode({"A"})->Expanded());
    table->Post();
    EXPECT_EQ(Shape(), FreshShape());
    EXPECT_EQ(Shape(), "{A: {x: R0 R2 R3}} {B: {x: R1}} {C: {x: R4}}");
    // The node keeps the record's real key, not the placing one.
    TGroupDataTreeNodeEh* added = Tree()->GetNodeByRecordViewNo(3);
    EXPECT_EQ(added->FullKey().GetElement(added->FullKey().ArrayHighBound()).AsInteger(), 3);
}

TEST_F(GroupTree, AddingALevelKeepsTheOuterGroupsAndTheirState)
{
    AddRow("A", "x");
    AddRow("B", "y");
    Group({"Partner"}, false);
    TGroupDataTreeNodeEh* a = GroupNode({"A"});
    a->SetExpanded(true);
    groups->GroupLevels()->Add()->SetColumn(Column("Kind"));
    Rebuild();
    EXPECT_EQ(GroupNode({"A"}), a);
    EXPECT_TRUE(a->Expanded());
    EXPECT_EQ(Shape(), "{A: {x: R0}} {B: {y: R1}}");
    // The outer level losing its column regroups by the inner one alone.
    Level(0)->SetColumn(nullptr);
    Rebuild();
    EXPECT_EQ(Shape(), "{x: R0} {y: R1}");
    EXPECT_EQ(groups->ActiveGroupLevelsCount(), 1);
    EXPECT_EQ(groups->ActiveGroupLevels(0), Level(1));
}

TEST_F(GroupTree, GroupEmptiedByARefreshGoesWithItsEmptyParent)
{
    AddRow("A", "x");
    AddRow("B", "y");
    Group({"Partner", "Kind"});
    table->SetRecNo(2);
    table->Edit();
    table->FieldByName(QStringLiteral("Partner"))->SetAsString(QStringLiteral("A"));
    table->Post();
    table->MTDisableControls();
    table->MTEnableControls(true);
    EXPECT_EQ(Shape(), "{A: {x: R0} {y: R1}}");
    EXPECT_EQ(Flat(), "G:A G:x R0 G:y R1");
}

}  // namespace

namespace {

// A grouping whose grid hooks answer row heights from the record being read.
class THeightGroupsEh : public TGridDataGroupsEh {
public:
    using TGridDataGroupsEh::TGridDataGroupsEh;
    TDataSet* Table = nullptr;
    int FlatRebuilds = 0;
    std::vector<int> HeightChanged;
    int GridGroupNodeRowHeight(TGroupDataTreeNodeEh* Node) override
    {
        return Node->NodeType() == dntDataGroupEh ? 30 : 40;
    }
    int GridDataRowHeight() override { return 10 + Table->FieldByName(QStringLiteral("Amount"))->AsInteger(); }
    void GridFlatListChanged() override { ++FlatRebuilds; }
    void GridRowHeightChanged(int FlatIndex) override { HeightChanged.push_back(FlatIndex); }
};

class GroupTreeHeights : public GroupingFixture {
public:
    THeightGroupsEh* hooks = nullptr;
    void SetUp() override
    {
        GroupingFixture::SetUp();
        AddRow("B", "x", 5.0);
        AddRow("A", "x", 7.0);
        AddRow("B", "x", 9.0);
        groups = CreateUnique<THeightGroupsEh>(grid);
        hooks = static_cast<THeightGroupsEh*>(groups.get());
        hooks->Table = table;
        groups->SetDefaultStateExpanded(true);
        groups->GroupLevels()->Add()->SetColumn(Column("Partner"));
        groups->SetActive(true);
        Rebuild();
        feed->Groups = groups.get();
    }
    std::vector<int> Heights()
    {
        std::vector<int> h;
        for (TGroupDataTreeNodeEh* n : Tree()->FlatVisibleList())
            h.push_back(n->RowHeight());
        return h;
    }
};

TEST_F(GroupTreeHeights, RecordRowsAreMeasuredWhileTheirOwnRowIsRead)
{
    EXPECT_EQ(Flat(), "G:A R1 G:B R0 R2");
    EXPECT_EQ(Heights(), (std::vector<int>{30, 17, 30, 15, 19}));
    // One changed amount, the key unchanged and no footers: only that row's height is told.
    hooks->FlatRebuilds = 0;
    table->SetRecNo(3);
    table->Edit();
    table->FieldByName(QStringLiteral("Amount"))->SetAsFloat(20);
    table->Post();
    EXPECT_EQ(hooks->HeightChanged, std::vector<int>{4});
    EXPECT_EQ(hooks->FlatRebuilds, 0);
    EXPECT_EQ(Heights(), (std::vector<int>{30, 17, 30, 15, 30}));

    // With footers the heights come from the same pass as the values.
    TGridDataGroupFooterEh* footer = groups->Footers()->Add();
    footer->SetVisible(true);
    table->Edit();
    table->FieldByName(QStringLiteral("Amount"))->SetAsFloat(1);
    table->Post();
    EXPECT_EQ(Flat(), "G:A R1 F G:B R0 R2 F");
    EXPECT_EQ(Heights(), (std::vector<int>{30, 17, 40, 30, 15, 11, 40}));
}

}  // namespace

namespace {

// The flat positions, row types and the row-to-node index against what a plain walk of the tree
// and of the flat list gives.
class GroupTreeIndexes : public GroupingFixture {
public:
    void ExpectIndexesTrue()
    {
        const auto& flat = Tree()->FlatVisibleList();
        for (size_t i = 0; i < flat.size(); ++i) {
            EXPECT_EQ(Tree()->IndexOfVisibleNode(flat[i]), int(i)) << "flat row " << i;
            EXPECT_EQ(Tree()->GetFlatVisibleType(int(i)), flat[i]->NodeType()) << "flat row " << i;
        }
        for (int row = 0; row < table->RecordCount(); ++row) {
            TGroupDataTreeNodeEh* first = nullptr;
            for (TGroupDataTreeNodeEh* n = Tree()->GetFirst(); n && !first; n = Tree()->GetNext(n))
                if (n->NodeType() == dntDataSetRecordEh && n->DataSetRecordViewNo() == row)
                    first = n;
            ASSERT_NE(first, nullptr) << "row " << row;
            EXPECT_EQ(Tree()->GetNodeByRecordViewNo(row), first) << "row " << row;
            EXPECT_EQ(first->KeyValue().AsInteger(), row);
            EXPECT_EQ(first->FullKey().GetElement(first->FullKey().ArrayHighBound()).AsInteger(), row);
            // Shown or not, as its groups say.
            const bool shown = Tree()->GetPathVisible(first, true) && first->Visible();
            EXPECT_EQ(Tree()->IndexOfVisibleNode(first) >= 0, shown) << "row " << row;
            int firstFlat = -1;
            for (size_t i = 0; i < flat.size() && firstFlat < 0; ++i)
                if (flat[i]->DataSetRecordViewNo() == row)
                    firstFlat = int(i);
            EXPECT_EQ(Tree()->IndexOfVisibleRecordViewNo(row), firstFlat) << "row " << row;
        }
        EXPECT_EQ(Tree()->GetNodeByRecordViewNo(table->RecordCount()), nullptr);
        EXPECT_EQ(Shape(), FreshShape());
    }
    void Insert(int recNo, const char* partner, const char* kind)
    {
        table->SetRecNo(recNo);
        table->Insert();
        table->FieldByName(QStringLiteral("Partner"))->SetAsString(QString::fromUtf8(partner));
        table->FieldByName(QStringLiteral("Kind"))->SetAsString(QString::fromUtf8(kind));
        table->Post();
    }
    void Delete(int recNo)
    {
        table->SetRecNo(recNo);
        table->Delete();
    }
    void SetPartner(int recNo, const char* partner)
    {
        table->SetRecNo(recNo);
        table->Edit();
        table->FieldByName(QStringLiteral("Partner"))->SetAsString(QString::fromUtf8(partner));
        table->Post();
    }
    // Opens or closes the group Pick chooses among the count it is given.
    template <class TPick>
    void ToggleGroup(TPick&& Pick)
    {
        std::vector<TGroupDataTreeNodeEh*> groups;
        for (TGroupDataTreeNodeEh* n = Tree()->GetFirst(); n; n = Tree()->GetNext(n))
            if (n->NodeType() == dntDataGroupEh)
                groups.push_back(n);
        TGroupDataTreeNodeEh* g = groups[size_t(Pick(int(groups.size())))];
        g->SetExpanded(!g->Expanded());
    }
};

}  // namespace

TEST_F(GroupTreeIndexes, FlatPositionsAndTheRowIndexStayTrueThroughSingleRowChanges)
{
    for (const char* p : {"B", "A", "C", "A", "B", "A", "D", "C"})
        AddRow(p, p[0] == 'A' ? "x" : "y");
    Group({"Partner", "Kind"});
    // The index is asked before the changes, so they must keep it rather than rebuild it.
    ASSERT_NE(Tree()->GetNodeByRecordViewNo(0), nullptr);
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"built", [] {}},
        {"inserted first", [&] { Insert(1, "C", "y"); }},
        {"inserted in the middle into a new group", [&] { Insert(4, "E", "z"); }},
        {"appended", [&] { AddRow("A", "x"); }},
        {"the first row deleted", [&] { Delete(1); }},
        {"the only record of a group deleted",
         [&] {
             ASSERT_TRUE(table->Locate(QStringLiteral("Partner"), Variant("E"), TLocateOptions()));
             table->Delete();
         }},
        {"the last row deleted", [&] { Delete(table->RecordCount()); }},
        {"a record moved to another group", [&] { SetPartner(2, "D"); }},
        {"a record moved to a group of its own", [&] { SetPartner(3, "F"); }},
        {"a group collapsed", [&] { GroupNode({"A"})->SetExpanded(false); }},
        {"an inner group collapsed", [&] { GroupNode({"C", "y"})->SetExpanded(false); }},
        {"inserted into a collapsed group", [&] { Insert(1, "A", "x"); }},
        {"a level collapsed and expanded", [&] {
             Level(0)->CollapseNodes();
             Level(0)->ExpandNodes();
         }},
        {"a level reversed", [&] { Level(0)->SetSortOrder(soDescEh); }},
        {"the table re-sorted", [&] { table->SortByFields(QStringLiteral("Kind DESC, Partner")); }},
        {"a record hidden", [&] {
             Tree()->GetNodeByRecordViewNo(2)->SetVisible(false);
             Tree()->RebuildFlatVisibleList();
         }},
        {"inserted after a record was hidden", [&] { Insert(2, "B", "y"); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        ExpectIndexesTrue();
    }
    // The hidden record is no row; its neighbours keep theirs.
    EXPECT_EQ(Tree()->IndexOfVisibleNode(Tree()->GetNodeByRecordViewNo(3)), -1);
}

// Inserts, deletes and moves between groups, with groups collapsed and expanded between them:
// the flat list and the rows its nodes know stay those a fresh build of the list gives. The
// list is built again only every few steps, so that a fault left by one change shows in the next.
TEST_F(GroupTreeIndexes, SingleRowChangesLeaveTheFlatListAFreshBuildWouldGive)
{
    const char* const partners[] = {"A", "B", "C", "D"};
    const char* const kinds[] = {"x", "y", "z"};
    std::mt19937 rnd(47);
    auto pick = [&](int n) { return int(rnd() % unsigned(n)); };
    for (int i = 0; i < 30; ++i)
        AddRow(partners[pick(4)], kinds[pick(3)], i);
    Group({"Partner", "Kind"});
    // The outer level's footer is a row of its own, the inner level's sits in its group row.
    for (int l = 0; l < 2; ++l) {
        TGridDataGroupFooterEh* f = Level(l)->Footers()->Add();
        f->SetVisible(true);
        f->ColumnItems()->Items(Column("Amount")->Index())->SetValueType(gfvSumEh);
    }
    Level(1)->SetFooterInGroupRow(true);
    ASSERT_NE(Tree()->GetNodeByRecordViewNo(0), nullptr);
    for (int step = 0; step < 400; ++step) {
        const int rows = table->RecordCount();
        switch (pick(7)) {
        case 0:
        case 1: Insert(1 + pick(rows), partners[pick(4)], kinds[pick(3)]); break;
        case 2: AddRow(partners[pick(4)], kinds[pick(3)], step); break;
        case 3:
        case 4:
            if (rows > 5)
                Delete(1 + pick(rows));
            break;
        case 5: SetPartner(1 + pick(rows), partners[pick(4)]); break;
        case 6: ToggleGroup(pick); break;
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + Flat());
        const std::vector<TGroupDataTreeNodeEh*> flat = Tree()->FlatVisibleList().ToVector();
        for (size_t i = 0; i < flat.size(); ++i) {
            ASSERT_EQ(Tree()->IndexOfVisibleNode(flat[i]), int(i)) << "flat row " << i;
            ASSERT_EQ(Tree()->GetFlatVisibleType(int(i)), flat[i]->NodeType()) << "flat row " << i;
        }
        if (step % 5 == 4) {
            Tree()->RebuildFlatVisibleList();
            ASSERT_EQ(Tree()->FlatVisibleList(), flat);
        }
    }
    EXPECT_EQ(Shape(), FreshShape());
}

// Groups made and emptied all the time (most inner groups hold one or two records, the first
// and last groups among them), at two levels, with collapsed groups, footers as rows or in the
// group row, and more inserts and deletes than the row shifts a node catches up with when read:
// after every step each row's node, number and flat row are those a fresh build gives, each
// group row stands for one of its own records, and every few steps the flat list is the one a
// rebuild makes.
TEST_F(GroupTreeIndexes, GroupsMadeAndEmptiedKeepRowsAndNumbersOfAFreshBuild)
{
    struct Setup {
        const char* what;
        bool expanded;
        bool outerFooterInRow;
        bool innerFooterVisible;
    };
    const Setup setups[] = {
        {"expanded, outer footer a row, inner in the group row", true, false, true},
        {"collapsed new groups, outer footer in the group row", false, true, true},
        {"expanded, inner footer hidden", true, true, false},
    };
    const char* const partners[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
    const char* const kinds[] = {"x", "y", "z"};
    for (const Setup& setup : setups) {
        SCOPED_TRACE(setup.what);
        TearDown();
        form = CreateUnique<TForm>(nullptr);
        SetUp();
        std::mt19937 rnd(4713);
        auto pick = [&](int n) { return int(rnd() % unsigned(n)); };
        for (int i = 0; i < 12; ++i)
            AddRow(partners[pick(8)], kinds[pick(3)], i);
        Group({"Partner", "Kind"}, setup.expanded);
        for (int l = 0; l < 2; ++l) {
            TGridDataGroupFooterEh* f = Level(l)->Footers()->Add();
            f->SetVisible(l == 0 || setup.innerFooterVisible);
            f->ColumnItems()->Items(Column("Amount")->Index())->SetValueType(gfvSumEh);
        }
        Level(0)->SetFooterInGroupRow(setup.outerFooterInRow);
        Level(1)->SetFooterInGroupRow(true);
        Rebuild();
        ASSERT_NE(Tree()->GetNodeByRecordViewNo(0), nullptr);
        for (int step = 0; step < 700; ++step) {
            const int rows = table->RecordCount();
            // Few rows: groups come and go; the table stays between 4 and 40 rows.
            const int what = rows < 4 ? 0 : rows > 40 ? 3 : pick(8);
            switch (what) {
            case 0:
            case 1: Insert(1 + pick(rows + 1 > 1 ? rows : 1), partners[pick(8)], kinds[pick(3)]); break;
            case 2: AddRow(partners[pick(8)], kinds[pick(3)], step); break;
            case 3:
            case 4:
            case 5: Delete(1 + pick(rows)); break;
            case 6: SetPartner(1 + pick(rows), partners[pick(8)]); break;
            case 7: ToggleGroup(pick); break;
            }
            SCOPED_TRACE("step " + std::to_string(step) + ": " + Flat());
            // Reading every row's number through its node applies what the node missed; the
            // full check also brings every node up to date at once, so it runs less often.
            for (int row = 0; row < table->RecordCount(); ++row) {
                TGroupDataTreeNodeEh* rec = Tree()->GetNodeByRecordViewNo(row);
                ASSERT_NE(rec, nullptr) << "row " << row;
                ASSERT_EQ(rec->DataSetRecordViewNo(), row);
            }
            const auto& shown = Tree()->FlatVisibleList();
            for (size_t i = 0; i < shown.size(); ++i)
                ASSERT_EQ(Tree()->IndexOfVisibleNode(shown[i]), int(i)) << "flat row " << i;
            if (step % 7 == 6) {
                ASSERT_NO_FATAL_FAILURE(ExpectIndexesTrue());
                if (HasFailure())
                    return;
            }
            for (TGroupDataTreeNodeEh* n = Tree()->GetFirst(); n; n = Tree()->GetNext(n)) {
                if (n->NodeType() != dntDataGroupEh)
                    continue;
                TGroupDataTreeNodeEh* first = Tree()->GetNodeByRecordViewNo(n->DataSetRecordViewNo());
                while (first && first != n)
                    first = first->ParentNode();
                ASSERT_EQ(first, n) << "group " << n->DisplayValue().toStdString() << " stands for row "
                                    << n->DataSetRecordViewNo();
            }
            if (step % 3 == 2) {
                const std::vector<TGroupDataTreeNodeEh*> flat = Tree()->FlatVisibleList().ToVector();
                Tree()->RebuildFlatVisibleList();
                ASSERT_EQ(Tree()->FlatVisibleList(), flat);
            }
        }
    }
}

namespace {

// Every record under the group of its own key at every level, the groups of one parent
// strictly ordered as their level says (so no key has two groups), every row once.
void ExpectGroupsHoldTheirKeys(TGridDataGroupsEh* groups, TGroupDataTreeNodeEh* node, int depth,
                               std::vector<TGroupDataTreeNodeEh*>& path, int& records)
{
    for (int i = 0; i < node->Count(); ++i) {
        TGroupDataTreeNodeEh* c = node->GetDataItem(i);
        if (c->NodeType() == dntDataSetRecordEh) {
            ++records;
            ASSERT_EQ(depth, groups->ActiveGroupLevelsCount());
            const Variant key = c->FullKey();
            for (int l = 0; l < depth; ++l)
                EXPECT_EQ(VarCompareEh(key.GetElement(key.ArrayLowBound() + l), path[size_t(l)]->KeyValue()), vrEqual)
                    << "row " << c->DataSetRecordViewNo() << " under " << path[size_t(l)]->DisplayValue().toStdString();
            continue;
        }
        if (i > 0) {
            const TVariantRelationship r = VarCompareEh(node->GetDataItem(i - 1)->KeyValue(), c->KeyValue());
            EXPECT_EQ(r, groups->ActiveGroupLevels(depth)->SortOrder() == soAscEh ? vrLessThan : vrGreaterThan)
                << c->DisplayValue().toStdString() << " after " << node->GetDataItem(i - 1)->DisplayValue().toStdString();
        }
        path.push_back(c);
        ExpectGroupsHoldTheirKeys(groups, c, depth + 1, path, records);
        path.pop_back();
    }
}

}  // namespace

// Texts that differ in case, in a trailing blank or in a letter the collation orders apart
// from its code; groups emptied (and so forgotten) and made again between single-row changes.
TEST_F(GroupTreeIndexes, RecordsFindTheGroupOfTheirKeyThroughChanges)
{
    const char* const partners[] = {"ёж", "b", "B", "еж", "a ", "a", "A", "b", "ёж", "Ж"};
    for (size_t i = 0; i < std::size(partners); ++i)
        AddRow(partners[i], i % 3 == 0 ? "x" : "y");
    AddRow(Variant::Null(), "x");
    Group({"Partner", "Kind"});
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"built", [] {}},
        {"inserted into existing groups", [&] {
             Insert(2, "B", "y");
             Insert(5, "ёж", "x");
         }},
        {"the only record of a group moved out", [&] { SetPartner(0, "b"); }},
        {"a group of its own made and joined", [&] {
             SetPartner(3, "Б");
             Insert(1, "Б", "x");
         }},
        {"the only record of a group deleted, its key inserted again", [&] {
             ASSERT_TRUE(table->Locate(QStringLiteral("Partner"), Variant("Ж"), TLocateOptions()));
             table->Delete();
             Insert(4, "Ж", "y");
         }},
        {"a level reversed, then records added", [&] {
             Level(0)->SetSortOrder(soDescEh);
             Insert(3, "a", "y");
             AddRow("Я", "x");
         }},
        {"rebuilt", [&] { Rebuild(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        std::vector<TGroupDataTreeNodeEh*> path;
        int records = 0;
        ExpectGroupsHoldTheirKeys(groups.get(), Tree()->Root(), 0, path, records);
        EXPECT_EQ(records, table->RecordCount());
        EXPECT_EQ(Shape(), FreshShape());
    }
}

// A re-sort that comes with changes made while the table's controls were off (one notice for
// all) keeps the tree only when every row's record still has its node and its keys: a record
// without a node, a node whose record is gone or a changed key build it afresh.
TEST_F(GroupTreeIndexes, AReSortWithChangesMadeUnheardEndsAsAFreshBuild)
{
    for (const char* p : {"B", "A", "C", "A", "B", "A", "D", "C"})
        AddRow(p, p[0] == 'A' ? "x" : "y");
    Group({"Partner", "Kind"});
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"only the sort", [] {}},
        {"a record deleted and another appended", [&] {
             Delete(3);
             AddRow("A", "y");
         }},
        {"a record appended", [&] { AddRow("E", "x"); }},
        {"a record deleted", [&] { Delete(1); }},
        {"a partner changed", [&] { SetPartner(4, "D"); }},
        {"a kind changed", [&] {
             table->SetRecNo(2);
             table->Edit();
             table->FieldByName(QStringLiteral("Kind"))->SetAsString(QStringLiteral("z"));
             table->Post();
         }},
        {"only the sort again", [] {}},
    };
    bool descending = false;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        table->MTDisableControls();
        step.run();
        table->SortByFields(descending ? QStringLiteral("Partner DESC, Kind") : QStringLiteral("Kind, Partner DESC"));
        descending = !descending;
        table->MTEnableControls(true);
        ExpectIndexesTrue();
    }
}
