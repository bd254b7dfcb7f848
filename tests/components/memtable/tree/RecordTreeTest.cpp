// The record tree of a view: parents found by key, reference loops, filtering and ordering.
#include "components/memtable/MemTableDataEh.h"
#include "support/QStringPrint.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>

namespace {
// The three fields are made in the order Id, ParentId, Name, so SetDataValue and GetDataValue
// address them as 0, 1 and 2; the view builds its tree by matching each ParentId against the other
// records' Id.
struct RecordTree : ::testing::Test {
    std::unique_ptr<TMemTableDataEh> dataHolder = CreateUnique<TMemTableDataEh>(nullptr);
    TMemTableDataEh& data = *dataHolder;
    // view is declared after dataHolder, so it is destroyed before the data it shows.
    std::unique_ptr<TRecordsViewEh> view = CreateUnique<TRecordsViewEh>(nullptr);
    void SetUp() override
    {
        TMTDataStructEh* ds = data.DataStruct();
        ds->CreateField<TMTNumericDataFieldEh>()->SetFieldName("Id");
        ds->CreateField<TMTNumericDataFieldEh>()->SetFieldName("ParentId");
        ds->CreateField<TMTStringDataFieldEh>()->SetFieldName("Name");
        view->SetMemTableData(&data);
        view->SetTreeViewKeyFieldName("Id");
        view->SetTreeViewRefParentFieldName("ParentId");
        // New nodes start expanded, so Shown lists every record until a node is collapsed.
        view->MemoryTreeList()->DefaultNodeExpanded = true;
    }
    // The name defaults to the id as text, so Shape reads as the tree of ids unless a name is
    // given.
    TMemoryRecordEh* Add(int id, const Variant& parent, const QString& name = QString())
    {
        TMemoryRecordEh* r = data.RecordsList()->NewRecord();
        r->SetDataValue(0, dvvValueEh, id);
        r->SetDataValue(1, dvvValueEh, parent);
        r->SetDataValue(2, dvvValueEh, name.isEmpty() ? QString::number(id) : name);
        r->Post();
        return r;
    }
    // The change goes through Edit and Post, so the view sees it as an edit of an existing record.
    void Set(TMemoryRecordEh* r, int field, const Variant& v)
    {
        r->Edit();
        r->SetDataValue(field, dvvValueEh, v);
        r->Post();
    }
    // The tree as text: "1(2(3) 4) 5".
    QString Shape(TBaseTreeNodeEh* node = nullptr)
    {
        // Without an argument the walk starts at the root; children are listed in node order, and
        // parentheses appear only around nodes that have children.
        if (!node)
            node = view->MemoryTreeList()->Root();
        QStringList parts;
        for (TBaseTreeNodeEh* c : node->Items()) {
            auto* m = static_cast<TMemRecViewEh*>(c);
            QString s = VarToStr(m->Rec()->GetDataValue(2, dvvValueEh));
            if (m->NodesCount() > 0)
                s += "(" + Shape(m) + ")";
            parts << s;
        }
        return parts.join(u' ');
    }
    // Lists the view's rows in order, so collapsed and filtered-out records are missing.
    QString Shown()
    {
        QStringList s;
        for (int i = 0; i < view->Count(); ++i)
            s << VarToStr(view->GetValue(i, 2));
        return s.join(u' ');
    }
};
}

TEST_F(RecordTree, DepthFirstRecordsBuildTheTree)
{
    view->SetViewAsTreeList(true);
    Add(1, Variant::Null());
    Add(2, 1);
    Add(3, 2);
    Add(4, 1);
    Add(5, 99);   // names no record
    EXPECT_EQ(Shape(), "1(2(3) 4) 5");
    EXPECT_EQ(Shown(), "1 2 3 4 5");
    auto* tree = view->MemoryTreeList();
    // The five shown rows have indexes 0 to 4, so index 5 is past the end.
    EXPECT_EQ(tree->GetVisibleExpandedItem(5), nullptr);
    // GetRec(1) is the second record, id 2, so collapsing it hides 3; the visible list is marked
    // obsolete so that Shown recomputes it.
    tree->Collapse(tree->GetNode(nullptr, data.RecordsList()->GetRec(1)), false);
    tree->VisibleItemsBecomeObsolete();
    EXPECT_EQ(Shown(), "1 2 4 5");
    // Collapsing hides a row but does not remove its record from the five counted.
    EXPECT_EQ(view->AccountableItemsCount(), 5);
}

TEST_F(RecordTree, RebuildFromExistingRecordsWithAnIndex)
{
    // Records 4 and 3 are added before their parents 1 and 2.
    Add(4, 1);
    Add(1, Variant::Null());
    Add(3, 2);
    Add(2, 1);
    TMTIndexEh* idx = data.RecordsList()->Indexes()->Add();
    idx->SetFields("Id");
    idx->SetActive(true);
    view->SetViewAsTreeList(true);
    // Children seen before their parent stay at the root without a full build check...
    EXPECT_EQ(Shape(), "4 1(2) 3");
    // The rebuild with the check on moves 4 under 1 ahead of 2, since 4 is record 0 and 2 is
    // record 3.
    view->MemoryTreeList()->FullBuildCheck = true;
    view->RebuildMemoryTreeList();
    // ...and are gathered under it, ordered by record position, with one.
    EXPECT_EQ(Shape(), "1(4 2(3))");
}

TEST_F(RecordTree, ReferenceLoopsAreRefused)
{
    view->SetViewAsTreeList(true);
    TMemoryRecordEh* a = Add(1, Variant::Null());
    TMemoryRecordEh* b = Add(2, 1);
    Add(3, 2);
    auto* tree = view->MemoryTreeList();
    // Making 3 the parent of a would close a loop, as 3 descends from a; naming a itself is also a
    // loop, and a Null parent never is.
    EXPECT_TRUE(tree->CheckReferenceLoop(a, Variant(3)));
    EXPECT_TRUE(tree->CheckReferenceLoop(a, Variant(1)));
    EXPECT_FALSE(tree->CheckReferenceLoop(b, Variant::Null()));
    a->Edit();
    a->SetDataValue(1, dvvValueEh, 3);
    try {
        a->Post();
        FAIL() << "a loop was accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Reference-loop found");
    }
    // Cancel takes back the refused change, so the shape is as before.
    a->Cancel();
    EXPECT_EQ(Shape(), "1(2(3))");
    // A record naming its own Id as its parent is refused when posted.
    TMemoryRecordEh* self = data.RecordsList()->NewRecord();
    self->SetDataValue(0, dvvValueEh, 9);
    self->SetDataValue(1, dvvValueEh, 9);
    EXPECT_THROW(self->Post(), Exception);
    self->Cancel();
}

TEST_F(RecordTree, ChangesMoveNodesAndDeletesFreeChildren)
{
    view->SetViewAsTreeList(true);
    Add(1, Variant::Null());
    TMemoryRecordEh* b = Add(2, 1);
    Add(3, 2);
    Add(4, Variant::Null());
    // Moving 2 under 4 carries its child 3 along.
    Set(b, 1, 4);
    EXPECT_EQ(Shape(), "1 4(2(3))");
    data.RecordsList()->DeleteRecord(b->Index());
    EXPECT_EQ(Shape(), "1 3 4");   // siblings in record order
}

TEST_F(RecordTree, SiblingsFollowTheSortOrder)
{
    view->SetViewAsTreeList(true);
    Add(1, Variant::Null(), "root");
    TMemoryRecordEh* c = Add(2, 1, "c");
    Add(3, 1, "a");
    Add(4, 1, "b");
    EXPECT_EQ(Shape(), "root(c a b)");
    // With a sort order, an edited or added record takes its place among siblings by name.
    view->SetSortOrder("Name");
    EXPECT_EQ(Shape(), "root(a b c)");
    Set(c, 2, "0");
    EXPECT_EQ(Shape(), "root(0 a b)");
    Add(5, 1, "aa");
    EXPECT_EQ(Shape(), "root(0 a aa b)");
    EXPECT_EQ(Shown(), "root 0 a aa b");
    // A change that sorts after every sibling goes to the end.
    Set(c, 2, "zz");
    EXPECT_EQ(Shape(), "root(a aa b zz)");
    view->SetSortOrder("");   // back to record order
    // Clearing the sort order returns to record order: c (now zz), a, b, aa.
    EXPECT_EQ(Shape(), "root(zz a b aa)");
    Set(c, 2, "c");
    EXPECT_EQ(Shape(), "root(c a b aa)");
}

TEST_F(RecordTree, CachedDeleteAndRevertInTreeMode)
{
    view->SetViewAsTreeList(true);
    Add(1, Variant::Null());
    TMemoryRecordEh* b = Add(2, 1);
    Add(3, 2);
    data.RecordsList()->SetCachedUpdates(true);
    // With cached updates on, the deleted record's child 3 moves to the root; reverting 2 restores
    // it under 1 but leaves 3 at the root until CancelUpdates.
    data.RecordsList()->DeleteRecord(b->Index());
    EXPECT_EQ(Shape(), "1 3");
    EXPECT_EQ(Shown(), "1 3");
    data.RecordsList()->RevertRecord(b->Index());
    EXPECT_EQ(Shape(), "1(2) 3");
    data.RecordsList()->CancelUpdates();
    EXPECT_EQ(Shape(), "1(2(3))");
}

TEST_F(RecordTree, FilterShowsAncestorsOfMatches)
{
    // Only names starting with "hit" match, yet their ancestors g and p are shown; "below" appears
    // only once FilterNodeIfParentVisible is false and the filtered list is refreshed.
    view->OnFilterRecord = [](TMemoryRecordEh* r) { return VarToStr(r->GetDataValue(2, dvvValueEh)).startsWith("hit"); };
    Add(1, Variant::Null(), "g");
    Add(2, 1, "p");
    Add(3, 2, "hit");
    Add(4, 2, "miss");
    Add(5, 1, "other");
    Add(6, Variant::Null(), "hit top");
    Add(7, 6, "below");
    view->SetViewAsTreeList(true);
    EXPECT_EQ(Shown(), "g p hit hit top");
    view->MemoryTreeList()->FilterNodeIfParentVisible = false;
    view->RefreshFilteredRecsList();
    EXPECT_EQ(Shown(), "g p hit hit top below");
}

namespace {
// The tree of a view as text, by record ids.
QString ShapeOf(TBaseTreeNodeEh* node)
{
    // Uses field 0, the Id, because the random test names every record "x".
    QStringList parts;
    for (TBaseTreeNodeEh* c : node->Items()) {
        auto* m = static_cast<TMemRecViewEh*>(c);
        QString s = VarToStr(m->Rec()->GetDataValue(0, dvvValueEh));
        if (m->NodesCount() > 0)
            s += "(" + ShapeOf(m) + ")";
        parts << s;
    }
    return parts.join(u' ');
}
}

TEST_F(RecordTree, IncrementalTreeMatchesARebuild)
{
    // Both the kept tree and each fresh one use FullBuildCheck, so they follow the same rules.
    view->MemoryTreeList()->FullBuildCheck = true;
    view->SetViewAsTreeList(true);
    std::mt19937 rng(77);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    int nextId = 1;
    TRecordsListEh* list = data.RecordsList();
    for (int step = 0; step < 1000; ++step) {
        const int n = list->Count();
        // The parent is Null on an empty list or in about one case in four; otherwise it is the Id
        // of a random existing record.
        const Variant parent = n == 0 || pick(4) == 0 ? Variant::Null()
                                                     : list->GetRec(pick(n))->GetDataValue(0, dvvValueEh);
        // Below 3 records the step always inserts, so the list can grow.
        switch (n < 3 ? 0 : pick(5)) {
        case 0: case 1: {
            TMemoryRecordEh* r = list->NewRecord();
            r->SetDataValue(0, dvvValueEh, nextId++);
            // nextId has already been advanced, so nextId + 3 is an id not yet given; a later
            // record can become the parent of an earlier one.
            r->SetDataValue(1, dvvValueEh, pick(5) == 0 ? Variant(nextId + 3) : parent);   // sometimes ahead
            r->SetDataValue(2, dvvValueEh, "x");
            try {
                // The position runs 0..n; an insert that closes a loop throws, and the record is
                // cancelled.
                list->InsertRecord(pick(n + 1), r);
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), "Reference-loop found");
                r->Cancel();
            }
            break;
        }
        case 2: {
            TMemoryRecordEh* r = list->GetRec(pick(n));
            r->Edit();
            r->SetDataValue(1, dvvValueEh, parent);
            try {
                // An edit that would close a loop is refused at Post and cancelled, leaving the
                // tree unchanged.
                r->Post();
            } catch (const Exception&) {
                r->Cancel();
            }
            break;
        }
        case 3: list->DeleteRecord(pick(n)); break;
        case 4: list->Move(pick(n), pick(n)); break;
        }
        // A new view over the same data at every step gives the tree that a build from scratch
        // yields.
        auto freshHolder = CreateUnique<TRecordsViewEh>(nullptr);
        TRecordsViewEh& fresh = *freshHolder;
        fresh.SetMemTableData(&data);
        fresh.SetTreeViewKeyFieldName("Id");
        fresh.SetTreeViewRefParentFieldName("ParentId");
        fresh.MemoryTreeList()->FullBuildCheck = true;
        fresh.SetViewAsTreeList(true);
        ASSERT_EQ(ShapeOf(view->MemoryTreeList()->Root()), ShapeOf(fresh.MemoryTreeList()->Root())) << "step " << step;
        // Every record stays counted, whether collapsed or not.
        ASSERT_EQ(view->AccountableItemsCount(), list->Count());
    }
}

TEST_F(RecordTree, AChainDeeperThanTheLevelLimitGoesOnFromTheRoot)
{
    // Records arrive deepest first, so the tree is built from existing records in one pass.
    for (int id = 1005; id >= 1; --id)
        Add(id, id == 1 ? Variant::Null() : Variant(id - 1));
    view->MemoryTreeList()->FullBuildCheck = true;
    view->SetViewAsTreeList(true);
    TMemoryTreeListEh* tree = view->MemoryTreeList();
    // Level 1000 is the limit, so ids 1 to 1000 form one chain and 1001 starts over at the root,
    // giving two top-level nodes.
    ASSERT_EQ(tree->Root()->NodesCount(), 2);
    EXPECT_EQ(VarToStr(tree->Root()->NodeItems(0)->Rec()->GetDataValue(0, dvvValueEh)), "1");
    EXPECT_EQ(VarToStr(tree->Root()->NodeItems(1)->Rec()->GetDataValue(0, dvvValueEh)), "1001");
    EXPECT_EQ(tree->AccountableCount(), 1005);
    // Accountable item 999 is id 1000 at the deepest level; item 1004 is id 1005, fifth in the
    // chain that restarts at 1001.
    EXPECT_EQ(tree->GetAccountableItem(999)->NodeLevel(), 1000);
    EXPECT_EQ(tree->GetAccountableItem(1004)->NodeLevel(), 5);
}
