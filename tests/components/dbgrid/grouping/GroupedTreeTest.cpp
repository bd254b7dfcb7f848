// Grouping over a table that shows its records as a tree: the group rows hold the records the
// table shows, its open nodes, whichever of the two is switched on first, and follow the nodes
// folded and opened.
#include "support/DBGridFixtures.h"
#include "support/GroupedGrid.h"

#include <set>

using namespace testsupport;

namespace {

// Codes 1..6: 1 over 2 and 3, 3 over 4; 5 over 6. Names in two kinds.
class GroupedTree : public DBGridOnFormOf<> {
public:
    TMemTableEh* table = nullptr;

    void SetUp() override
    {
        DBGridOnFormOf<>::SetUp();
        table = Create<TMemTableEh>(form.get());
        table->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
        table->FieldDefs()->Add(QStringLiteral("Parent"), ftInteger);
        table->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
        table->CreateDataSet();
        const struct {
            int Code;
            Variant Parent;
            const char* Name;
        } rows[] = {{1, Variant::Null(), "x"}, {2, 1, "y"}, {3, 1, "x"}, {4, 3, "y"}, {5, Variant::Null(), "y"}, {6, 5, "x"}};
        for (const auto& r : rows)
            table->AppendRecord({Variant(r.Code), r.Parent, Variant(QString::fromLatin1(r.Name))});
        table->First();
        Bind(table);
    }
    void ShowAsTree()
    {
        table->TreeList()->SetKeyFieldName(QStringLiteral("Code"));
        table->TreeList()->SetRefParentFieldName(QStringLiteral("Parent"));
        table->TreeList()->SetDefaultNodeExpanded(true);
        table->TreeList()->SetActive(true);
        PumpDBGrid();
    }
    void GroupByName()
    {
        GroupRowsBy(grid, grid->FindFieldColumn(QStringLiteral("Name")));
        PumpDBGrid();
    }
    // The codes of the records under the group rows, and of the rows the table shows.
    std::multiset<int> Grouped()
    {
        std::multiset<int> codes;
        std::vector<int> rows;
        grid->DataGrouping()->GroupDataTree()->RecordRowsInOrder(rows);
        for (int r : rows)
            codes.insert(CodeAt(r));
        return codes;
    }
    std::multiset<int> Shown()
    {
        std::multiset<int> codes;
        for (int r = 0; r < table->InstantReadRowCount(); ++r)
            codes.insert(CodeAt(r));
        return codes;
    }
    int CodeAt(int Row)
    {
        TInstantReadGuardEh read(table, Row);
        return table->FieldByName(QStringLiteral("Code"))->AsInteger();
    }
};

TEST_F(GroupedTree, GroupRowsHoldTheRecordsTheTreeShows)
{
    for (bool treeFirst : {true, false}) {
        SCOPED_TRACE(treeFirst ? "the tree, then the groups" : "the groups, then the tree");
        if (treeFirst) {
            ShowAsTree();
            GroupByName();
        } else {
            GroupByName();
            ShowAsTree();
        }
        EXPECT_EQ(Grouped(), Shown());
        EXPECT_EQ(Shown().size(), 6u);
        ASSERT_TRUE(table->Locate(QStringLiteral("Code"), Variant(1), {}));
        table->SetTreeNodeExpanded(false);
        PumpDBGrid();
        EXPECT_EQ(Grouped(), (std::multiset<int>{1, 5, 6}));
        table->SetTreeNodeExpanded(true);
        PumpDBGrid();
        EXPECT_EQ(Grouped(), Shown());
        grid->DataGrouping()->SetActive(false);
        grid->DataGrouping()->GroupLevels()->Clear();
        table->TreeList()->SetActive(false);
    }
}

}  // namespace
