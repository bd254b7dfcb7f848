// The general tree: attaching, levels, moving, visibility, expansion and walking.
#include "components/memtable/MemTreeEh.h"
#include "support/ErrorCapture.h"
#include "support/QStringPrint.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {
struct Tree : ::testing::Test {
    std::unique_ptr<TTreeListEh> treeHolder = CreateUnique<TTreeListEh>(TreeNodeClass<TBaseTreeNodeEh>());
    TTreeListEh& tree = *treeHolder;
    TBaseTreeNodeEh* Add(const char* text, TBaseTreeNodeEh* parent = nullptr)
    {
        return tree.AddChild(text, parent, nullptr);
    }
    QString Walk()
    {
        QStringList s;
        for (TBaseTreeNodeEh* n = tree.GetFirst(); n; n = tree.GetNext(n))
            s << n->Text();
        return s.join(u' ');
    }
    // The next shown node from a node, folded nodes hiding their subtrees or not.
    struct NextVisibleCase {
        TBaseTreeNodeEh* from;
        bool considerCollapsed;
        TBaseTreeNodeEh* next;
    };
    void ExpectNextVisible(std::initializer_list<NextVisibleCase> Cases)
    {
        for (const NextVisibleCase& k : Cases) {
            SCOPED_TRACE(k.from->Text().toStdString() + (k.considerCollapsed ? " folded" : " unfolded"));
            TBaseTreeNodeEh* got = tree.GetNextVisible(k.from, k.considerCollapsed);
            EXPECT_EQ(got ? got->Text() : QStringLiteral("nil"), k.next ? k.next->Text() : QStringLiteral("nil"));
        }
    }
};
}

TEST_F(Tree, AttachModesRelativeToTheRoot)
{
    TBaseTreeNodeEh* n = tree.CreateNodeApart("n", nullptr);
    tree.AddNode(n, tree.Root(), naAddEh, true);
    EXPECT_EQ(n->Parent(), nullptr);
    tree.AddNode(n, tree.Root(), naAddChildEh, true);
    EXPECT_EQ(n->Parent(), tree.Root());
    EXPECT_EQ(n->Level(), 1);
    TBaseTreeNodeEh* first = tree.CreateNodeApart("first", nullptr);
    tree.AddNode(first, n, naAddFirstEh, true);
    TBaseTreeNodeEh* after = tree.CreateNodeApart("after", nullptr);
    tree.AddNode(after, first, naAddAfterEh, true);
    TBaseTreeNodeEh* child = tree.CreateNodeApart("child", nullptr);
    tree.AddNode(child, n, naAddChildFirstEh, true);
    EXPECT_EQ(Walk(), "first after n child");
    EXPECT_EQ(after->Index(), 1);
}

TEST_F(Tree, InsertWithoutReIndexLeavesStaleIndexes)
{
    TBaseTreeNodeEh* a = Add("a");
    Add("b");
    Add("c");
    TBaseTreeNodeEh* x = tree.CreateNodeApart("x", nullptr);
    tree.AddNode(x, a, naInsertEh, false);
    EXPECT_EQ(x->Index(), 0);
    EXPECT_EQ(a->Index(), 0);
    tree.UpdateNodeIndexes(nullptr, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tree.Root()->GetItem(i)->Index(), i);
    TBaseTreeNodeEh* y = tree.CreateNodeApart("y", nullptr);
    tree.AddNode(y, x, naInsertEh, true);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tree.Root()->GetItem(i)->Index(), i);
}

TEST_F(Tree, LevelLimitIsCheckedBeforeAttaching)
{
    TBaseTreeNodeEh* n = nullptr;
    for (int i = 0; i < 1000; ++i)
        n = Add("n", n);
    EXPECT_EQ(n->Level(), 1000);
    TBaseTreeNodeEh* extra = tree.CreateNodeApart("extra", nullptr);
    EXPECT_EQ(ErrorOf([&] { tree.AddNode(extra, n, naAddChildEh, true); }),
              "TBaseTreeNodeEh.SetLevel: Max level exceed - 1000");
    EXPECT_EQ(extra->Parent(), nullptr);
    EXPECT_EQ(n->Count(), 0);
    delete extra;
    // A subtree that would pass the limit when moved deeper is refused whole.
    TBaseTreeNodeEh* top = Add("top");
    Add("leaf", top);
    EXPECT_THROW(tree.MoveTo(top, n->Parent(), naAddChildEh, true), Exception);
    EXPECT_EQ(top->Parent(), tree.Root());
    EXPECT_EQ(top->Level(), 1);
}

TEST_F(Tree, MovesRefuseReferenceLoops)
{
    TBaseTreeNodeEh* a = Add("a");
    TBaseTreeNodeEh* b = Add("b", a);
    TBaseTreeNodeEh* c = Add("c", b);
    TBaseTreeNodeEh* s = Add("s");
    EXPECT_EQ(ErrorOf([&] { tree.MoveTo(a, c, naAddChildEh, true); }), "Reference-loop found");
    EXPECT_EQ(ErrorOf([&] { tree.MoveTo(a, a, naAddChildEh, true); }), "Reference-loop found");
    EXPECT_EQ(Walk(), "a b c s");
    tree.MoveTo(a, s, naAddChildEh, true);
    EXPECT_EQ(Walk(), "s a b c");
    EXPECT_EQ(a->Level(), 2);
    EXPECT_EQ(c->Level(), 4);
    EXPECT_EQ(s->Index(), 0);
    // A node that was never attached is simply attached.
    TBaseTreeNodeEh* loose = tree.CreateNodeApart("loose", nullptr);
    tree.MoveTo(loose, s, naAddChildFirstEh, true);
    EXPECT_EQ(Walk(), "s loose a b c");
}

TEST_F(Tree, VisibleChildren)
{
    TBaseTreeNodeEh* a = Add("a");
    TBaseTreeNodeEh* b = Add("b");
    TBaseTreeNodeEh* c = Add("c");
    TBaseTreeNodeEh* root = tree.Root();
    b->SetVisible(false);
    EXPECT_EQ(root->GetVisibleCount(), 2);
    EXPECT_EQ(root->GetVisibleItem(1), c);
    EXPECT_EQ(tree.GetNextVisibleSibling(a), c);
    b->SetVisible(true);
    EXPECT_EQ(&root->GetVisibleItems(), &root->Items());
    EXPECT_EQ(root->GetVisibleCount(), 3);
}

// A node's items and its text are kept together, made on the first need of either: one must not
// disturb the other, and a node with neither still answers as an empty parent.
TEST_F(Tree, ItemsAndTextOfOneNode)
{
    TBaseTreeNodeEh* p = tree.AddChild(QString(), nullptr, nullptr);
    EXPECT_TRUE(p->Text().isNull());
    EXPECT_EQ(p->GetCount(), 0);
    EXPECT_TRUE(p->Items().empty());
    EXPECT_EQ(p->GetVisibleCount(), 0);
    EXPECT_TRUE(p->GetVisibleItems().empty());
    EXPECT_FALSE(p->GetHasVisibleChildren());
    EXPECT_THROW(p->GetItem(0), EListError);
    EXPECT_EQ(tree.GetFirstChild(p), nullptr);
    EXPECT_EQ(tree.GetNext(p), nullptr);

    TBaseTreeNodeEh* x = Add("x", p);
    EXPECT_TRUE(p->Text().isNull());
    p->SetText("p");
    EXPECT_EQ(p->GetItem(0), x);
    tree.DeleteChildren(p);
    EXPECT_EQ(p->Text(), "p");
    EXPECT_EQ(p->GetCount(), 0);
    p->SetText(QString());
    EXPECT_TRUE(p->Text().isNull());
    TBaseTreeNodeEh* y = Add("y", p);
    EXPECT_EQ(p->GetVisibleCount(), 1);
    EXPECT_EQ(p->GetVisibleItem(0), y);

    // An empty text is a text.
    y->SetText(QStringLiteral(""));
    EXPECT_FALSE(y->Text().isNull());
}

TEST_F(Tree, ExpandAndCollapse)
{
    TBaseTreeNodeEh* a = Add("a");
    TBaseTreeNodeEh* leaf = Add("leaf", a);
    QStringList events;
    tree.OnExpandedChanged = [&](TBaseTreeNodeEh* n) { events << n->Text(); };
    tree.Expand(leaf, false);
    EXPECT_FALSE(leaf->Expanded());
    tree.Collapse(leaf, false);
    EXPECT_FALSE(leaf->Expanded());
    tree.Expand(nullptr, true);
    EXPECT_TRUE(a->Expanded());
    EXPECT_EQ(events, QStringList({"a"}));
    tree.OnExpandedChanging = [](TBaseTreeNodeEh*) { return false; };
    tree.Collapse(a, false);
    EXPECT_TRUE(a->Expanded());
    EXPECT_EQ(events.size(), 1);
}

TEST_F(Tree, WalkingForwardAndBackward)
{
    TBaseTreeNodeEh* a = Add("a");
    TBaseTreeNodeEh* b = Add("b", a);
    Add("c", b);
    Add("d", a);
    Add("e");
    EXPECT_EQ(Walk(), "a b c d e");
    QStringList back;
    for (TBaseTreeNodeEh* n = tree.GetLast(); n; n = tree.GetPrevious(n))
        back << n->Text();
    EXPECT_EQ(back.join(u' '), "e d c b a");
    EXPECT_EQ(tree.GetLast(a)->Text(), "d");
    EXPECT_EQ(tree.FindNode(nullptr, nullptr), a);
    // Visible walking: a collapsed node hides its children.
    QStringList shown;
    for (TBaseTreeNodeEh* n = tree.GetFirstVisible(); n; n = tree.GetNextVisible(n, true))
        shown << n->Text();
    EXPECT_EQ(shown.join(u' '), "a e");
    tree.Expand(nullptr, true);
    b->SetVisible(false);
    shown.clear();
    for (TBaseTreeNodeEh* n = tree.GetFirstVisible(); n; n = tree.GetNextVisible(n, true))
        shown << n->Text();
    EXPECT_EQ(shown.join(u' '), "a d e");
}

// From a node that is not shown the walk goes on after it, never back to a row before it.
TEST_F(Tree, NextVisibleFromANodeThatIsNotShown)
{
    // a; b (hidden) -> b1 -> b2; c -> c1 (hidden), c2 -> c21; d collapsed -> d1; e
    TBaseTreeNodeEh* a = Add("a");
    TBaseTreeNodeEh* b = Add("b");
    TBaseTreeNodeEh* b1 = Add("b1", b);
    TBaseTreeNodeEh* b2 = Add("b2", b1);
    TBaseTreeNodeEh* c = Add("c");
    TBaseTreeNodeEh* c1 = Add("c1", c);
    TBaseTreeNodeEh* c2 = Add("c2", c);
    TBaseTreeNodeEh* c21 = Add("c21", c2);
    TBaseTreeNodeEh* d = Add("d");
    TBaseTreeNodeEh* d1 = Add("d1", d);
    TBaseTreeNodeEh* e = Add("e");
    tree.Expand(nullptr, true);
    tree.Collapse(d, false);
    b->SetVisible(false);
    c1->SetVisible(false);
    ExpectNextVisible({
        {b, true, c},   {b1, true, c},    {b2, false, c},     // under a hidden top-level node
        {c1, true, c2}, {c1, false, c2},                      // a hidden child of a shown node
        {d1, true, e},  {d1, false, e},                       // folded away; shown when folding is ignored
        {c21, true, d}, {a, true, c},     {d, true, e},       // shown nodes walk as before
        {e, true, nullptr},
    });
    // A node that is in no tree has no next one.
    TBaseTreeNodeEh* loose = tree.CreateNodeApart("loose", nullptr);
    EXPECT_EQ(tree.GetNextVisible(loose, true), nullptr);
    delete loose;
}

// Inside a folded subtree every node's next shown one is the node after that subtree, however
// deep the node lies and however many folded ancestors it has.
TEST_F(Tree, NextVisibleFromInsideAFoldedSubtree)
{
    // a1 folded -> a11, a12 -> a121; a2 -> a21 folded -> a211 folded -> a2111, a22; a3 folded -> a31, a32
    TBaseTreeNodeEh* a1 = Add("a1");
    TBaseTreeNodeEh* a11 = Add("a11", a1);
    TBaseTreeNodeEh* a12 = Add("a12", a1);
    TBaseTreeNodeEh* a121 = Add("a121", a12);
    TBaseTreeNodeEh* a2 = Add("a2");
    TBaseTreeNodeEh* a21 = Add("a21", a2);
    TBaseTreeNodeEh* a211 = Add("a211", a21);
    TBaseTreeNodeEh* a2111 = Add("a2111", a211);
    TBaseTreeNodeEh* a22 = Add("a22", a2);
    TBaseTreeNodeEh* a3 = Add("a3");
    TBaseTreeNodeEh* a31 = Add("a31", a3);
    TBaseTreeNodeEh* a32 = Add("a32", a3);
    tree.Expand(nullptr, true);
    for (TBaseTreeNodeEh* n : {a1, a21, a211, a3})
        tree.Collapse(n, false);
    ExpectNextVisible({
        {a11, true, a2},     {a12, true, a2},     {a121, true, a2},   // folded parent, grandparent
        {a211, true, a22},   {a2111, true, a22},                      // two folded ancestors
        {a31, true, nullptr}, {a32, true, nullptr},                   // the last subtree
        {a1, true, a2},      {a21, true, a22},                        // the folded nodes themselves
        {a11, false, a12},   {a12, false, a121},  {a121, false, a2},  {a2111, false, a22},
    });
    QStringList shown;
    for (TBaseTreeNodeEh* n = tree.GetFirstVisible(); n; n = tree.GetNextVisible(n, true))
        shown << n->Text();
    EXPECT_EQ(shown.join(u' '), "a1 a2 a21 a22 a3");
}

TEST_F(Tree, NodesOfAnotherTreeAreRefused)
{
    auto otherHolder = CreateUnique<TTreeListEh>(TreeNodeClass<TBaseTreeNodeEh>());
    TTreeListEh& other = *otherHolder;
    TBaseTreeNodeEh* foreign = other.CreateNodeApart("f", nullptr);
    EXPECT_EQ(ErrorOf([&] { tree.Root()->Add(foreign); }), "TBaseTreeNodeEh.Add: Tree nodes can not has different Owners");
    delete foreign;
}

TEST_F(Tree, SortingSiblingsIsStable)
{
    for (const char* t : {"b2", "a1", "b1", "a2"})
        Add(t);
    tree.SortData([](TBaseTreeNodeEh* x, TBaseTreeNodeEh* y, TObject*) {
        return int(x->Text()[0].unicode()) - int(y->Text()[0].unicode());
    }, nullptr, true);
    EXPECT_EQ(Walk(), "a1 a2 b2 b1");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tree.Root()->GetItem(i)->Index(), i);
}

TEST_F(Tree, ExchangeChecksBothPositions)
{
    TBaseTreeNodeEh* a = Add("a");
    TBaseTreeNodeEh* b = Add("b");
    for (auto [i, j] : {std::pair{0, 2}, std::pair{2, 0}, std::pair{-1, 1}, std::pair{1, -1}})
        EXPECT_THROW(tree.Root()->Exchange(i, j), EListError) << i << ", " << j;
    EXPECT_EQ(Walk(), "a b");
    tree.Root()->Exchange(1, 0);
    EXPECT_EQ(Walk(), "b a");
    EXPECT_EQ(a->Index(), 1);
    EXPECT_EQ(b->Index(), 0);
}
