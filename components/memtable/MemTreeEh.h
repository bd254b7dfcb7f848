// A general ordered tree: nodes keep their children in order with a lazily rebuilt list of the
// visible ones; the tree owns an invisible root and attaches, moves, walks and sorts nodes.
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/rtl/Persistent.h"

#include <memory>
#include <vector>

class TTreeListEh;
class TBaseTreeNodeEh;

using TCompareNodesEh = Delegate<int(TBaseTreeNodeEh* Node1, TBaseTreeNodeEh* Node2, TObject* ParamSort)>;
using TTreeNodeNotifyEvent = Delegate<void(TBaseTreeNodeEh* Node)>;
using TTreeNodeNotifyResultEvent = Delegate<bool(TBaseTreeNodeEh* Node)>;

enum TNodeAttachModeEh { naAddEh, naAddFirstEh, naAddChildEh, naAddChildFirstEh, naInsertEh, naAddAfterEh };

class TBaseTreeNodeEh : public TPersistent {
public:
    using TNodeList = std::vector<TBaseTreeNodeEh*>;

    TBaseTreeNodeEh();
    ~TBaseTreeNodeEh() override;

    TObject* Data() const { return FData; }
    void SetData(TObject* v) { FData = v; }
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    bool HasChildren() const { return FHasChildren; }
    int Index() const
    {
        SettlePlace();
        return FIndex;
    }
    int Level() const { return FLevel; }
    TTreeListEh* Owner() const { return FOwner; }
    TBaseTreeNodeEh* Parent() const { return FParent; }
    QString Text() const { return FApart->Text; }
    void SetText(const QString& v);
    int VisibleIndex() const { return FVisibleIndex; }

    int GetCount() const { return int(FApart->Items.size()); }
    int Count() const { return GetCount(); }
    TBaseTreeNodeEh* GetItem(int Index) const;   // EListError outside the range
    int GetVisibleCount();
    TBaseTreeNodeEh* GetVisibleItem(int Index);
    const TNodeList& GetVisibleItems();
    bool GetHasVisibleChildren();
    const TNodeList& Items() const { return FApart->Items; }
    // A node's items lie apart from it: a walk over Items at At fetches a coming item, then its
    // list, meanwhile.
    static void PrefetchAhead(const TNodeList& Items, size_t At)
    {
        if (At + 8 < Items.size())
            __builtin_prefetch(Items[At + 8]);
        if (At + 4 < Items.size())
            __builtin_prefetch(&Items[At + 4]->Items());
    }

    int Add(TBaseTreeNodeEh* Node);
    void Insert(int Index, TBaseTreeNodeEh* Node);
    void Delete(int Index);
    void SetLevel(int Level);
    void Exchange(int Index1, int Index2);
    void QuickSort(int L, int R, const TCompareNodesEh& CompareProg, TObject* ParamSort);
    bool HasAncestor(TBaseTreeNodeEh* Node) const;
    void BuildVisibleItems();

    virtual bool ExpandedChanging();
    virtual bool VisibleChanging() { return true; }
    virtual void VisibleItemsBecomeObsolete() { FVisibleItemsObsolete = true; }
    virtual void ChildVisibleChanged(TBaseTreeNodeEh* Child) { VisibleItemsBecomeObsolete(); }
    virtual void ClearItems();
    virtual void ExpandedChanged();
    virtual void SortData(const TCompareNodesEh& CompareProg, TObject* ParamSort, bool ARecurse);
    virtual void VisibleChanged();

protected:
    // A node class whose parents may leave their items' places untold (a re-sort that moves
    // many nodes and writes none) sets FPlaceMayWait in its nodes; a parent so left has
    // FItemPlacesWaiting until TellItemPlaces puts its items right. Other trees pay the check of
    // FPlaceMayWait alone.
    void SettlePlace() const
    {
        if (FPlaceMayWait && FParent && FParent->FItemPlacesWaiting) [[unlikely]]
            FParent->TellItemPlaces();
    }
    // Writes every item's place (a node class writes what it keeps for its items beside) and
    // clears FItemPlacesWaiting.
    virtual void TellItemPlaces();
    // Before the items change: places told after the change would go to the wrong items.
    void SettleItems()
    {
        if (FItemPlacesWaiting) [[unlikely]]
            TellItemPlaces();
    }

    // What only some nodes carry: items, and a text. Most nodes of large trees (records) have
    // neither and stay small without it: they share one empty part, read like any other (no
    // test on the way to a node's items) and never written.
    struct TApartEh {
        TNodeList Items;
        TNodeList VisibleItems;
        int VisibleCount = 0;
        QString Text;
    };
    bool HasApart() const { return FApart != &kNoApart.Part; }
    TApartEh& Apart()
    {
        if (!HasApart())
            FApart = new TApartEh;
        return *FApart;
    }
    // The items to change in place.
    TNodeList& ItemList() { return Apart().Items; }

    TObject* FData = nullptr;
    TTreeListEh* FOwner = nullptr;
    TBaseTreeNodeEh* FParent = nullptr;
    TApartEh* FApart = const_cast<TApartEh*>(&kNoApart.Part);
    int FIndex = -1;
    int FLevel = 0;
    int FVisibleIndex = -1;
    bool FExpanded = false;
    bool FHasChildren = false;
    bool FHasVisibleChildren = false;
    bool FVisible = true;
    bool FVisibleItemsObsolete = false;
    bool FPlaceMayWait = false;
    bool FItemPlacesWaiting = false;
    // Last: a node class's own small members fill the padding after these.

private:
    // Never destroyed: nodes may outlive the statics.
    union TNoApartEh {
        TApartEh Part;
        constexpr TNoApartEh() : Part() {}
        ~TNoApartEh() {}
    };
    static constinit const TNoApartEh kNoApart;

    friend class TTreeListEh;
};

// Makes a node of the tree's node class (the virtual constructor of the node class).
using TTreeNodeClassEh = std::function<TBaseTreeNodeEh*()>;

template <typename N> TTreeNodeClassEh TreeNodeClass() { return [] { return new N(); }; }

class TTreeListEh : public TComponent {
public:
    explicit TTreeListEh(const TTreeNodeClassEh& ItemClass);
    ~TTreeListEh() override;

    TBaseTreeNodeEh* Root() const { return FRoot; }
    int MaxLevel() const { return FMaxLevel; }
    void SetMaxLevel(int v) { FMaxLevel = v; }
    TTreeNodeNotifyResultEvent OnExpandedChanging;
    TTreeNodeNotifyEvent OnExpandedChanged;

    TBaseTreeNodeEh* CreateNodeApart(const QString& Text, TObject* Data);
    TBaseTreeNodeEh* AddChild(const QString& Text, TBaseTreeNodeEh* Parent, TObject* Data);
    void AddNode(TBaseTreeNodeEh* Node, TBaseTreeNodeEh* Destination, TNodeAttachModeEh Mode, bool ReIndex);
    // Attaches Node as Parent's item at Index (0 to Parent's count). Without ReIndex the items
    // after it keep their old positions until UpdateNodeIndexes: a builder that inserts many
    // among many renumbers once.
    void InsertNode(TBaseTreeNodeEh* Node, TBaseTreeNodeEh* Parent, int Index, bool ReIndex);
    void DetachNode(TBaseTreeNodeEh* Node, bool ReIndex);
    void DeleteNode(TBaseTreeNodeEh* Node, bool ReIndex);
    void DeleteChildren(TBaseTreeNodeEh* Node);
    void Clear() { DeleteChildren(FRoot); }
    void Expand(TBaseTreeNodeEh* Node, bool Recurse);
    void Collapse(TBaseTreeNodeEh* Node, bool Recurse);
    void UpdateNodeIndexes(TBaseTreeNodeEh* Node, bool Recurse, int FromIndex = -1, int ToIndex = -1);

    TBaseTreeNodeEh* GetFirstChild(TBaseTreeNodeEh* Node) const;
    TBaseTreeNodeEh* GetLastChild(TBaseTreeNodeEh* Node) const;
    TBaseTreeNodeEh* GetPrevSibling(TBaseTreeNodeEh* Node) const;
    TBaseTreeNodeEh* GetNextSibling(TBaseTreeNodeEh* Node) const;
    TBaseTreeNodeEh* GetFirst() const;
    TBaseTreeNodeEh* GetNext(TBaseTreeNodeEh* Node) const;
    TBaseTreeNodeEh* GetPrevious(TBaseTreeNodeEh* Node) const;
    TBaseTreeNodeEh* GetLast(TBaseTreeNodeEh* Node = nullptr) const;
    bool HasChildNodes(TBaseTreeNodeEh* Node) const;
    TBaseTreeNodeEh* FindNode(TBaseTreeNodeEh* Node, TObject* Data) const;
    TBaseTreeNodeEh* GetFirstVisible() const;
    bool GetPathVisible(TBaseTreeNodeEh* Node, bool ConsiderCollapsed) const;
    TBaseTreeNodeEh* GetVisibleAncestor(TBaseTreeNodeEh* Node, bool ConsiderCollapsed) const;
    TBaseTreeNodeEh* GetNextVisible(TBaseTreeNodeEh* Node, bool ConsiderCollapsed) const;
    TBaseTreeNodeEh* GetNextVisibleSibling(TBaseTreeNodeEh* Node) const;

    virtual bool ExpandedChanging(TBaseTreeNodeEh* Node);
    virtual void ExpandedChanged(TBaseTreeNodeEh* Node);
    virtual int CompareTreeNodes(TBaseTreeNodeEh* Rec1, TBaseTreeNodeEh* Rec2, TObject* ParamSort) { return 0; }
    virtual void MoveTo(TBaseTreeNodeEh* Node, TBaseTreeNodeEh* Destination, TNodeAttachModeEh Mode, bool ReIndex);
    virtual void SortData(const TCompareNodesEh& CompareProg, TObject* ParamSort, bool ARecurse);
    virtual void NodeAttachmentChanged(TBaseTreeNodeEh* Node, bool Detached, int OldIndex, TBaseTreeNodeEh* OldParent) {}

protected:
    TTreeNodeClassEh FItemClass;
    int FMaxLevel = 1000;
    TBaseTreeNodeEh* FRoot = nullptr;   // the node FRootNode holds

private:
    std::unique_ptr<TBaseTreeNodeEh> FRootNode;
    // The deepest level below Node (Node's own level when it has no children).
    static int SubtreeDepth(TBaseTreeNodeEh* Node);
    // Throws, before anything changes, when Node's subtree under Parent would pass the level limit.
    void CheckDepthUnder(TBaseTreeNodeEh* Node, TBaseTreeNodeEh* Parent) const;
    void PlaceAt(TBaseTreeNodeEh* Node, TBaseTreeNodeEh* Parent, int Index, bool ReIndex);
};
