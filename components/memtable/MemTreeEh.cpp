// The general ordered tree under the record tree and the grid's grouping tree.
#include "MemTreeEh.h"

#include <memory>

// ---------------------------------------------------------------- TBaseTreeNodeEh

constinit const TBaseTreeNodeEh::TNoApartEh TBaseTreeNodeEh::kNoApart;

// A new node shares the one empty part, so it has no items and no text of its own until Apart()
// gives it a part.
TBaseTreeNodeEh::TBaseTreeNodeEh() = default;

// Only a node with its own part has children to delete. The items are moved out first, so this
// node already reads as having none while they are deleted. Each child's destructor then deletes
// its own subtree.
TBaseTreeNodeEh::~TBaseTreeNodeEh()
{
    if (!HasApart())
        return;
    TNodeList items;
    items.swap(FApart->Items);
    FApart->VisibleItems.clear();
    for (TBaseTreeNodeEh* n : items)
        delete n;
    delete FApart;
}

// A node without its own part reads the shared empty list, so its count is 0 and every index
// throws.
TBaseTreeNodeEh* TBaseTreeNodeEh::GetItem(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {Index});
    return FApart->Items[size_t(Index)];
}

// Renumbers the shown children in order. With items A (shown), B (hidden) and C (shown), A gets
// visible index 0, C gets 1, VisibleCount becomes 2 and B's visible index is left alone. A node
// without its own part writes nothing, because the shared part must stay as it is.
void TBaseTreeNodeEh::BuildVisibleItems()
{
    FVisibleItemsObsolete = false;
    if (!HasApart()) {
        FHasVisibleChildren = false;
        return;
    }
    TNodeList& visible = FApart->VisibleItems;
    visible.clear();
    for (TBaseTreeNodeEh* n : FApart->Items)
        if (n->FVisible) {
            n->FVisibleIndex = int(visible.size());
            visible.push_back(n);
        }
    FApart->VisibleCount = int(visible.size());
    FHasVisibleChildren = FApart->VisibleCount > 0;
}

// While VisibleCount equals the item count, every child is shown and the items list itself serves
// as the visible list. Add keeps that count up without filling VisibleItems, so VisibleItems is
// read only when some child is hidden.
int TBaseTreeNodeEh::GetVisibleCount()
{
    if (FVisibleItemsObsolete)
        BuildVisibleItems();
    return FApart->VisibleCount == GetCount() ? GetCount() : int(FApart->VisibleItems.size());
}

// Same rule as GetVisibleCount: the full items list when all children are shown, else the rebuilt
// list of shown ones.
const TBaseTreeNodeEh::TNodeList& TBaseTreeNodeEh::GetVisibleItems()
{
    if (FVisibleItemsObsolete)
        BuildVisibleItems();
    return FApart->VisibleCount == GetCount() ? FApart->Items : FApart->VisibleItems;
}

TBaseTreeNodeEh* TBaseTreeNodeEh::GetVisibleItem(int Index)
{
    const TNodeList& l = GetVisibleItems();
    if (Index < 0 || size_t(Index) >= l.size())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {Index});
    return l[size_t(Index)];
}

// Only BuildVisibleItems writes FHasVisibleChildren, so the list is rebuilt here first when it is
// marked obsolete.
bool TBaseTreeNodeEh::GetHasVisibleChildren()
{
    if (FVisibleItemsObsolete)
        BuildVisibleItems();
    return FHasVisibleChildren;
}

// Nothing happens when the value is unchanged or when ExpandedChanging refuses. The changed
// notification comes only after the new value is stored.
void TBaseTreeNodeEh::SetExpanded(bool Value)
{
    if (Value == FExpanded || !ExpandedChanging())
        return;
    FExpanded = Value;
    ExpandedChanged();
}

// Same pattern as SetExpanded. VisibleChanged then lets the parent mark its visible list obsolete.
void TBaseTreeNodeEh::SetVisible(bool Value)
{
    if (Value == FVisible || !VisibleChanging())
        return;
    FVisible = Value;
    VisibleChanged();
}

// An unowned node may always change. An owned one asks its tree, which asks OnExpandedChanging.
bool TBaseTreeNodeEh::ExpandedChanging()
{
    return FOwner ? FOwner->ExpandedChanging(this) : true;
}

void TBaseTreeNodeEh::ExpandedChanged()
{
    if (FOwner)
        FOwner->ExpandedChanged(this);
}

// By default the parent's ChildVisibleChanged marks its visible list obsolete, so the next read of
// visible children rebuilds it.
void TBaseTreeNodeEh::VisibleChanged()
{
    if (FParent)
        FParent->ChildVisibleChanged(this);
}

// Each item's place becomes its position in the list: items [X, Y, Z] get 0, 1 and 2.
void TBaseTreeNodeEh::TellItemPlaces()
{
    FItemPlacesWaiting = false;
    const TNodeList& items = Items();
    for (size_t i = 0; i < items.size(); ++i)
        items[i]->FIndex = int(i);
}

// Pending places are written while the items are still there. Only the lists are emptied; the
// nodes are neither deleted nor told they left, so the caller keeps them (DeleteChildren deletes
// them).
void TBaseTreeNodeEh::ClearItems()
{
    SettleItems();
    if (HasApart()) {
        FApart->Items.clear();
        FApart->VisibleItems.clear();
    }
}

namespace {
[[noreturn]] void DifferentOwners()
{
    throw Exception(QStringLiteral("TBaseTreeNodeEh.Add: Tree nodes can not has different Owners"));
}
}

// Appends the node and returns its new position, which the caller stores as the node's place.
// While every existing item is shown and the new one is too, the all-visible count grows with it.
// With 3 items all shown, a shown node goes to position 3 with visible index 3, and VisibleCount
// becomes 4. The first child gives the node its own part.
int TBaseTreeNodeEh::Add(TBaseTreeNodeEh* Node)
{
    if (Node->FOwner != FOwner)
        DifferentOwners();
    SettleItems();
    TApartEh& apart = Apart();
    const int pos = int(apart.Items.size());
    if (pos == apart.VisibleCount && Node->FVisible) {
        apart.Items.push_back(Node);
        Node->FVisibleIndex = pos;
        ++apart.VisibleCount;
    } else {
        apart.Items.push_back(Node);
    }
    VisibleItemsBecomeObsolete();
    return pos;
}

// Index may equal the count, which appends. Whether all items were shown is judged before the
// insert, and only while the visible list is current; otherwise the list is marked obsolete. The
// places of the items after Index are not rewritten here.
void TBaseTreeNodeEh::Insert(int Index, TBaseTreeNodeEh* Node)
{
    if (Node->FOwner != FOwner)
        DifferentOwners();
    if (Index < 0 || Index > GetCount())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {Index});
    SettleItems();
    TApartEh& apart = Apart();
    const bool allVisible = int(apart.Items.size()) == apart.VisibleCount && !FVisibleItemsObsolete;
    apart.Items.insert(apart.Items.begin() + Index, Node);
    if (allVisible && Node->FVisible)
        ++apart.VisibleCount;
    else
        VisibleItemsBecomeObsolete();
}

// Only the pointer leaves the list; the node itself is not deleted. The visible list is marked
// obsolete, to be rebuilt on the next visible read.
void TBaseTreeNodeEh::Delete(int Index)
{
    if (Index < 0 || Index >= GetCount())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {Index});
    SettleItems();
    FApart->Items.erase(FApart->Items.begin() + Index);
    VisibleItemsBecomeObsolete();
}

// Sets the level down the whole subtree: a node moved to level 3 whose child had level 2 gives
// that child level 4. The walk stops at any node whose level already matches. A leaf reads the
// shared empty list, which ends the recursion.
void TBaseTreeNodeEh::SetLevel(int Level)
{
    if (Level == FLevel)
        return;
    if (FOwner && Level > FOwner->MaxLevel())
        throw Exception(QStringLiteral("TBaseTreeNodeEh.SetLevel: Max level exceed - ") + QString::number(FOwner->MaxLevel()));
    FLevel = Level;
    for (TBaseTreeNodeEh* n : FApart->Items)
        n->SetLevel(Level + 1);
}

// Both swapped nodes get their new places at once, so nothing is left pending for these two.
void TBaseTreeNodeEh::Exchange(int Index1, int Index2)
{
    if (Index1 == Index2)
        return;
    for (const int i : {Index1, Index2})
        if (i < 0 || i >= GetCount())
            throw EListError(QStringLiteral("List index out of bounds (%d)"), {i});
    SettleItems();
    TNodeList& items = ItemList();
    std::swap(items[size_t(Index1)], items[size_t(Index2)]);
    items[size_t(Index1)]->FIndex = Index1;
    items[size_t(Index2)]->FIndex = Index2;
}

// Ranges outside the items, or of fewer than two items, are left as they are. A comparison result
// below zero puts the first node before the second.
void TBaseTreeNodeEh::QuickSort(int L, int R, const TCompareNodesEh& CompareProg, TObject* ParamSort)
{
    // A stable sort of the range: equal siblings keep their order, and any comparison that is a
    // strict weak ordering is safe.
    if (L < 0 || R >= GetCount() || L >= R)
        return;
    // Pending places are written before the order changes. Afterwards each item in the range gets
    // its new position, and the visible list is marked obsolete because the shown items may now
    // lie in another order.
    SettleItems();
    TNodeList& items = FApart->Items;
    std::stable_sort(items.begin() + L, items.begin() + R + 1, [&](TBaseTreeNodeEh* a, TBaseTreeNodeEh* b) {
        return CompareProg(a, b, ParamSort) < 0;
    });
    for (int i = L; i <= R; ++i)
        items[size_t(i)]->FIndex = i;
    VisibleItemsBecomeObsolete();
}

void TBaseTreeNodeEh::SortData(const TCompareNodesEh& CompareProg, TObject* ParamSort, bool ARecurse)
{
    if (GetCount() == 0)
        return;
    QuickSort(0, GetCount() - 1, CompareProg, ParamSort);
    if (ARecurse)
        for (TBaseTreeNodeEh* n : Items())
            n->SortData(CompareProg, ParamSort, ARecurse);
}

// Walks up from this node and tests the node itself too, so a node counts as its own ancestor. The
// loop ends at the parentless node before testing it, so the root is never matched.
bool TBaseTreeNodeEh::HasAncestor(TBaseTreeNodeEh* Node) const
{
    for (const TBaseTreeNodeEh* p = this; p && p->FParent; p = p->FParent)
        if (p == Node)
            return true;
    return false;
}

// ---------------------------------------------------------------- TTreeListEh

TTreeListEh::TTreeListEh(const TTreeNodeClassEh& ItemClass) : TComponent(nullptr), FItemClass(ItemClass)
{
    // The root comes from the same node class as every other node. FRootNode owns it, and it
    // starts at level 0, collapsed.
    FRootNode.reset(FItemClass());
    FRoot = FRootNode.get();
    FRoot->FOwner = this;
    FRoot->FLevel = 0;
    FRoot->FExpanded = false;
}

// Deleting the root deletes every attached node through the node destructor.
TTreeListEh::~TTreeListEh()
{
    FRootNode.reset();
}

bool TTreeListEh::ExpandedChanging(TBaseTreeNodeEh* Node)
{
    return OnExpandedChanging ? OnExpandedChanging(Node) : true;
}

void TTreeListEh::ExpandedChanged(TBaseTreeNodeEh* Node)
{
    if (OnExpandedChanged)
        OnExpandedChanged(Node);
}

// A null text on a node without its own part leaves it sharing the empty part. Any other value, or
// any value on a node that already has a part, is stored in the node's own part.
void TBaseTreeNodeEh::SetText(const QString& v)
{
    if (HasApart() || !v.isNull())
        Apart().Text = v;
}

// Makes an unattached node of the tree's class, with no parent, place -1 and level 0. The caller
// owns it until it is attached.
TBaseTreeNodeEh* TTreeListEh::CreateNodeApart(const QString& Text, TObject* Data)
{
    TBaseTreeNodeEh* n = FItemClass();
    n->FOwner = this;
    n->FData = Data;
    n->SetText(Text);
    n->FLevel = 0;
    n->FIndex = -1;
    return n;
}

// The unique_ptr deletes the node if AddNode throws for the level limit. Once the node is
// attached, the parent's list holds it and ownership is released.
TBaseTreeNodeEh* TTreeListEh::AddChild(const QString& Text, TBaseTreeNodeEh* Parent, TObject* Data)
{
    std::unique_ptr<TBaseTreeNodeEh> n(CreateNodeApart(Text, Data));
    AddNode(n.get(), Parent ? Parent : FRoot, naAddChildEh, true);
    return n.release();
}

// Returns the largest level in Node's subtree and relies on levels being current: a node at level
// 2 with a grandchild at level 4 gives 4.
int TTreeListEh::SubtreeDepth(TBaseTreeNodeEh* Node)
{
    int d = Node->FLevel;
    for (TBaseTreeNodeEh* c : Node->Items())
        d = std::max(d, SubtreeDepth(c));
    return d;
}

// Sibling modes act on Destination's parent, so they are refused for the root. naAddEh and
// naAddFirstEh recurse as a child append, or a child insert at 0, under that parent. naInsertEh
// places the node at Destination's place, and naAddAfterEh recurses into one of those. The
// recursing branches return before the notification, so each attach is notified once, by the
// innermost call.
void TTreeListEh::AddNode(TBaseTreeNodeEh* Node, TBaseTreeNodeEh* Destination, TNodeAttachModeEh Mode, bool ReIndex)
{
    if (!Node || Node == FRoot)
        return;
    if (!Destination)
        Destination = FRoot;
    if (Destination == FRoot && Mode != naAddChildEh && Mode != naAddChildFirstEh)
        return;
    // The new parent and the node's level; checked against the limit before anything changes,
    // so a refused node is left unattached rather than half-attached.
    TBaseTreeNodeEh* parent = nullptr;
    switch (Mode) {
    case naAddChildEh: case naAddChildFirstEh: parent = Destination; break;
    default: parent = Destination->FParent; break;
    }
    // A sibling mode on an unattached destination has no parent to join, so nothing changes.
    if (!parent)
        return;
    CheckDepthUnder(Node, parent);

    switch (Mode) {
    case naAddEh:
        // Appending moves no sibling, so no renumbering is asked for.
        AddNode(Node, parent, naAddChildEh, false);
        return;
    case naAddFirstEh:
        AddNode(Node, parent, naAddChildFirstEh, ReIndex);
        return;
    case naAddChildEh:
        Node->FParent = Destination;
        Destination->FHasChildren = true;
        Node->FIndex = Destination->Add(Node);
        Node->SetLevel(Destination->FLevel + 1);
        break;
    case naAddChildFirstEh:
        Node->FParent = Destination;
        Destination->FHasChildren = true;
        // Inserting at 0 shifts every sibling by one, so ReIndex renumbers the whole list.
        Destination->Insert(0, Node);
        Node->FIndex = 0;
        Node->SetLevel(Destination->FLevel + 1);
        if (ReIndex)
            UpdateNodeIndexes(Destination, false);
        break;
    case naInsertEh:
        PlaceAt(Node, parent, Destination->Index(), ReIndex);
        break;
    case naAddAfterEh:
        // With 3 items, a Destination at place 2 is last and the node is appended. A Destination
        // at place 0 makes the node go in before the item at place 1.
        if (Destination->Index() >= parent->GetCount() - 1)
            AddNode(Node, Destination, naAddEh, ReIndex);
        else
            AddNode(Node, parent->Items()[size_t(Destination->Index() + 1)], naInsertEh, ReIndex);
        return;
    }
    NodeAttachmentChanged(Node, false, -1, nullptr);
}

// The depth is the parent's level, plus one, plus the height of Node's subtree. A parent at level
// 5 and a node at level 0 with descendants down to level 2 give 8, which throws when the limit is
// below 8.
void TTreeListEh::CheckDepthUnder(TBaseTreeNodeEh* Node, TBaseTreeNodeEh* Parent) const
{
    // A node without children (every record a grouping places) has nothing below it to measure.
    const int depth = Parent->FLevel + 1 + (Node->GetCount() == 0 ? 0 : SubtreeDepth(Node) - Node->FLevel);
    if (depth > FMaxLevel)
        throw Exception(QStringLiteral("TBaseTreeNodeEh.SetLevel: Max level exceed - ") + QString::number(FMaxLevel));
}

// Only the placed node's own place is written here. With ReIndex, the items from Index to the end
// are renumbered. Callers check the level limit first.
void TTreeListEh::PlaceAt(TBaseTreeNodeEh* Node, TBaseTreeNodeEh* Parent, int Index, bool ReIndex)
{
    Node->FParent = Parent;
    Parent->FHasChildren = true;
    Parent->Insert(Index, Node);
    Node->FIndex = Index;
    Node->SetLevel(Parent->FLevel + 1);
    if (ReIndex)
        UpdateNodeIndexes(Parent, false, Index, -1);
}

// A null node, the root or a null parent is refused quietly. The level check throws before the
// node is placed.
void TTreeListEh::InsertNode(TBaseTreeNodeEh* Node, TBaseTreeNodeEh* Parent, int Index, bool ReIndex)
{
    if (!Node || Node == FRoot || !Parent)
        return;
    CheckDepthUnder(Node, Parent);
    PlaceAt(Node, Parent, Index, ReIndex);
    NodeAttachmentChanged(Node, false, -1, nullptr);
}

// A null Node means the root. A ToIndex below 0 or past the end means the last item, so FromIndex
// 3 on 10 items renumbers places 3 to 9. With Recurse, each renumbered child is renumbered over
// all its own items. VisibleItems is cleared only in a node's own part, and the list is then
// marked obsolete for a rebuild.
void TTreeListEh::UpdateNodeIndexes(TBaseTreeNodeEh* Node, bool Recurse, int FromIndex, int ToIndex)
{
    if (!Node)
        Node = FRoot;
    if (Node->HasApart())
        Node->FApart->VisibleItems.clear();
    if (FromIndex < 0)
        FromIndex = 0;
    if (ToIndex < 0 || ToIndex >= Node->GetCount())
        ToIndex = Node->GetCount() - 1;
    for (int i = FromIndex; i <= ToIndex; ++i) {
        TBaseTreeNodeEh* c = Node->FApart->Items[size_t(i)];
        c->FIndex = i;
        if (Recurse)
            UpdateNodeIndexes(c, true);
    }
    Node->VisibleItemsBecomeObsolete();
}

// The stored place is trusted only when it points at Node, since inserts without ReIndex can leave
// it stale; otherwise the list is searched. A node missing from its parent's list is left alone.
// Renumbering is needed only when the removed item was not last.
void TTreeListEh::DetachNode(TBaseTreeNodeEh* Node, bool ReIndex)
{
    if (!Node || !Node->FParent)
        return;
    TBaseTreeNodeEh* parent = Node->FParent;
    const int oldIndex = Node->Index();
    int at = oldIndex;
    const TBaseTreeNodeEh::TNodeList& items = parent->Items();
    if (at < 0 || at >= parent->GetCount() || items[size_t(at)] != Node) {
        const auto it = std::find(items.begin(), items.end(), Node);
        if (it == items.end())
            return;
        at = int(it - items.begin());
    }
    const bool notLast = at < parent->GetCount() - 1;
    parent->Delete(at);
    parent->FHasChildren = parent->GetCount() > 0;
    if (ReIndex && notLast)
        UpdateNodeIndexes(parent, false);
    NodeAttachmentChanged(Node, true, oldIndex, parent);
}

// The subtree goes first; then the node leaves its parent and is deleted. The root is refused, and
// Clear empties it instead.
void TTreeListEh::DeleteNode(TBaseTreeNodeEh* Node, bool ReIndex)
{
    if (!Node || Node == FRoot)
        return;
    DeleteChildren(Node);
    DetachNode(Node, ReIndex);
    delete Node;
}

// A null Node means the root. The list is copied because ClearItems empties it, and each deleted
// child's destructor deletes its own subtree.
void TTreeListEh::DeleteChildren(TBaseTreeNodeEh* Node)
{
    if (!Node)
        Node = FRoot;
    TBaseTreeNodeEh::TNodeList items = Node->Items();
    Node->ClearItems();
    for (TBaseTreeNodeEh* n : items)
        delete n;
}

// Refuses a move under the node itself or under any of its descendants. The level limit is checked
// before the node leaves its old parent, so a refused move leaves the tree unchanged. The node
// then attaches through AddNode, which checks the limit again and sends the single attach
// notification.
void TTreeListEh::MoveTo(TBaseTreeNodeEh* Node, TBaseTreeNodeEh* Destination, TNodeAttachModeEh Mode, bool ReIndex)
{
    if (!Node || Node == FRoot || !Destination)
        return;
    if (Destination == FRoot && Mode != naAddChildEh && Mode != naAddChildFirstEh)
        return;
    if (Destination->HasAncestor(Node))
        throw Exception(QStringLiteral("Reference-loop found"));
    TBaseTreeNodeEh* target = (Mode == naAddChildEh || Mode == naAddChildFirstEh) ? Destination : Destination->FParent;
    if (!target)
        return;
    const int depth = target->FLevel + 1 + (SubtreeDepth(Node) - Node->FLevel);
    if (depth > FMaxLevel)
        throw Exception(QStringLiteral("TBaseTreeNodeEh.SetLevel: Max level exceed - ") + QString::number(FMaxLevel));
    // An unattached node has no parent list to leave.
    if (TBaseTreeNodeEh* old = Node->FParent) {
        const TBaseTreeNodeEh::TNodeList& items = old->Items();
        const auto it = std::find(items.begin(), items.end(), Node);
        if (it != items.end()) {
            old->Delete(int(it - items.begin()));
            old->FHasChildren = old->GetCount() > 0;
            if (ReIndex)
                UpdateNodeIndexes(old, false);
        }
        Node->FParent = nullptr;
    }
    AddNode(Node, Destination, Mode, ReIndex);
}

void TTreeListEh::SortData(const TCompareNodesEh& CompareProg, TObject* ParamSort, bool ARecurse)
{
    FRoot->SortData(CompareProg, ParamSort, ARecurse);
}

// Leaves are not expanded, and Expand never sets the root's own flag. The recursion walks a copy
// of the list, so changes made to Node's items while expanding do not disturb the walk.
void TTreeListEh::Expand(TBaseTreeNodeEh* Node, bool Recurse)
{
    if (!Node)
        Node = FRoot;
    if (Node->GetCount() == 0)
        return;
    if (Node != FRoot)
        Node->SetExpanded(true);
    if (!Recurse)
        return;
    const TBaseTreeNodeEh::TNodeList items(Node->Items());
    for (size_t i = 0; i < items.size(); ++i) {
        TBaseTreeNodeEh::PrefetchAhead(items, i);
        Expand(items[i], true);
    }
}

// Unlike Expand, this collapses leaves too, and the root goes through SetExpanded like any other
// node.
void TTreeListEh::Collapse(TBaseTreeNodeEh* Node, bool Recurse)
{
    if (!Node)
        Node = FRoot;
    Node->SetExpanded(false);
    if (!Recurse)
        return;
    const TBaseTreeNodeEh::TNodeList items(Node->Items());
    for (size_t i = 0; i < items.size(); ++i) {
        TBaseTreeNodeEh::PrefetchAhead(items, i);
        Collapse(items[i], true);
    }
}

TBaseTreeNodeEh* TTreeListEh::GetFirstChild(TBaseTreeNodeEh* Node) const
{
    return Node && Node->GetCount() > 0 ? Node->FApart->Items.front() : nullptr;
}

TBaseTreeNodeEh* TTreeListEh::GetLastChild(TBaseTreeNodeEh* Node) const
{
    return Node && Node->GetCount() > 0 ? Node->FApart->Items.back() : nullptr;
}

namespace {
// Uses the stored place when it still points at Node, else searches the parent's list. Returns -1
// when Node is not there. Node must have a parent.
int PositionInParent(TBaseTreeNodeEh* Node)
{
    TBaseTreeNodeEh* p = Node->Parent();
    const int i = Node->Index();
    if (i >= 0 && i < p->Count() && p->Items()[size_t(i)] == Node)
        return i;
    const auto& items = p->Items();
    const auto it = std::find(items.begin(), items.end(), Node);
    return it == items.end() ? -1 : int(it - items.begin());
}
}

TBaseTreeNodeEh* TTreeListEh::GetPrevSibling(TBaseTreeNodeEh* Node) const
{
    if (!Node || !Node->FParent)
        return nullptr;
    const int i = PositionInParent(Node);
    return i > 0 ? Node->FParent->FApart->Items[size_t(i - 1)] : nullptr;
}

TBaseTreeNodeEh* TTreeListEh::GetNextSibling(TBaseTreeNodeEh* Node) const
{
    if (!Node || !Node->FParent)
        return nullptr;
    const int i = PositionInParent(Node);
    return i >= 0 && i + 1 < Node->FParent->GetCount() ? Node->FParent->FApart->Items[size_t(i + 1)] : nullptr;
}

TBaseTreeNodeEh* TTreeListEh::GetFirst() const
{
    return GetFirstChild(FRoot);
}

// Walks in preorder, ignoring visibility and expansion: the first child, else the next sibling of
// the node or of its nearest ancestor that has one. When A holds A1 and A2 and is followed by B,
// the next node after A2 is B.
TBaseTreeNodeEh* TTreeListEh::GetNext(TBaseTreeNodeEh* Node) const
{
    if (!Node || Node == FRoot)
        return Node;
    if (Node->GetCount() > 0)
        return Node->FApart->Items.front();
    for (TBaseTreeNodeEh* n = Node; n && n != FRoot; n = n->FParent)
        if (TBaseTreeNodeEh* s = GetNextSibling(n))
            return s;
    return nullptr;
}

// Walks in reverse preorder: the previous sibling's deepest last descendant, else the parent.
// Nothing comes before the first top-level node.
TBaseTreeNodeEh* TTreeListEh::GetPrevious(TBaseTreeNodeEh* Node) const
{
    if (!Node || Node == FRoot)
        return Node;
    if (TBaseTreeNodeEh* s = GetPrevSibling(Node)) {
        while (s->GetCount() > 0)
            s = s->FApart->Items.back();
        return s;
    }
    return Node->FParent == FRoot ? nullptr : Node->FParent;
}

// Returns the deepest last descendant of Node, or of the root by default. It is null when Node has
// no children, so Node itself is never returned.
TBaseTreeNodeEh* TTreeListEh::GetLast(TBaseTreeNodeEh* Node) const
{
    if (!Node)
        Node = FRoot;
    if (Node->GetCount() == 0)
        return nullptr;
    while (Node->GetCount() > 0)
        Node = Node->FApart->Items.back();
    return Node;
}

bool TTreeListEh::HasChildNodes(TBaseTreeNodeEh* Node) const
{
    return (Node ? Node : FRoot)->GetCount() > 0;
}

// Searches depth-first in preorder, comparing Data pointers. The starting node itself is not
// tested, and the first match wins.
TBaseTreeNodeEh* TTreeListEh::FindNode(TBaseTreeNodeEh* Node, TObject* Data) const
{
    for (TBaseTreeNodeEh* c : (Node ? Node : FRoot)->Items()) {
        if (c->FData == Data)
            return c;
        if (TBaseTreeNodeEh* f = FindNode(c, Data))
            return f;
    }
    return nullptr;
}

// Looks only among the top-level nodes.
TBaseTreeNodeEh* TTreeListEh::GetFirstVisible() const
{
    for (TBaseTreeNodeEh* c : FRoot->Items())
        if (c->FVisible)
            return c;
    return nullptr;
}

// Only the ancestors' visibility is tested, not Node's own. A chain that ends without reaching the
// root, the root itself and null all give false.
bool TTreeListEh::GetPathVisible(TBaseTreeNodeEh* Node, bool ConsiderCollapsed) const
{
    if (!Node || Node == FRoot)
        return false;
    for (TBaseTreeNodeEh* p = Node->FParent; p; p = p->FParent) {
        if (p == FRoot)
            return true;
        if (!p->FVisible || (ConsiderCollapsed && !p->FExpanded))
            return false;
    }
    return false;
}

TBaseTreeNodeEh* TTreeListEh::GetVisibleAncestor(TBaseTreeNodeEh* Node, bool ConsiderCollapsed) const
{
    // The nearest ancestor that is itself shown.
    for (TBaseTreeNodeEh* a = Node ? Node->FParent : nullptr; a; a = a->FParent) {
        if (a == FRoot)
            return FRoot;
        if (a->FVisible && GetPathVisible(a, ConsiderCollapsed))
            return a;
    }
    return FRoot;
}

// For a shown node on a shown path, the result is its first child, when it has children, is
// expanded (or folding is ignored) and that child is shown. Otherwise it is the first shown later
// sibling of that child, of the node, or of their nearest ancestor that has one.
TBaseTreeNodeEh* TTreeListEh::GetNextVisible(TBaseTreeNodeEh* Node, bool ConsiderCollapsed) const
{
    if (!Node || Node == FRoot)
        return nullptr;
    TBaseTreeNodeEh* cur = Node;
    if (!Node->FVisible || !GetPathVisible(Node, ConsiderCollapsed)) {
        // A node that is not shown goes on after the outermost hidden node or folded ancestor
        // of its path, with all of that node's subtree: what lies before it (its shown
        // ancestors' earlier children) was walked already.
        TBaseTreeNodeEh* p = Node;
        // Each later assignment on the way up is higher in the tree, so cur ends at the outermost
        // hidden node or folded parent.
        for (; p && p != FRoot; p = p->FParent) {
            TBaseTreeNodeEh* up = p->FParent;
            if (ConsiderCollapsed && up && up != FRoot && !up->FExpanded)
                cur = up;
            else if (!p->FVisible)
                cur = p;
        }
        if (!p)
            return nullptr;   // not in the tree
    } else if (Node->GetCount() > 0 && (Node->FExpanded || !ConsiderCollapsed)) {
        cur = Node->FApart->Items.front();
        if (cur->FVisible)
            return cur;
    }
    // Only the siblings' own flags are tested here, so a hidden sibling is skipped together with
    // its subtree.
    while (cur && cur != FRoot) {
        for (TBaseTreeNodeEh* s = GetNextSibling(cur); s; s = GetNextSibling(s))
            if (s->FVisible)
                return s;
        cur = cur->FParent;
    }
    return nullptr;
}

// When every child is shown, the plain next sibling is the answer. Otherwise it is the entry after
// Node's visible index in the list of shown children, or null past its end. GetVisibleCount
// rebuilds that list first if it is obsolete.
TBaseTreeNodeEh* TTreeListEh::GetNextVisibleSibling(TBaseTreeNodeEh* Node) const
{
    if (!Node || !Node->FParent)
        return nullptr;
    TBaseTreeNodeEh* p = Node->FParent;
    if (p->GetVisibleCount() == p->GetCount())
        return GetNextSibling(Node);
    const auto& vis = p->GetVisibleItems();
    const int i = Node->FVisibleIndex + 1;
    return i >= 0 && size_t(i) < vis.size() ? vis[size_t(i)] : nullptr;
}
