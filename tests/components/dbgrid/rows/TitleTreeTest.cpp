// The title tree built from captions with "|" levels, and the node operations it rests on.
#include "support/DBGridFixtures.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "platform/vcl/ImgList.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// The subtree under a node as text: each node's text, its children in brackets.
QString Shape(THeadTreeNode* Node)
{
    QString out;
    THeadTreeNode* first = Node->Child;
    if (!first)
        return out;
    THeadTreeNode* n = first;
    do {
        if (n != first)
            out += u',';
        out += n->Text;
        if (n->Child)
            out += u'[' + Shape(n) + u']';
        n = n->Next;
    } while (n != first);
    return out;
}

struct Built {
    std::unique_ptr<THeadTreeNode> root{THeadTreeNode::CreateText(QStringLiteral("Root"), 0, 10)};
    TLeafFieldArrEh leaves;
};

// Leaves 50 wide, 40 high, with a vertical line of 1 pixel each.
std::unique_ptr<Built> Build(const QStringList& captions, int width = 50)
{
    auto b = std::make_unique<Built>();
    std::vector<THeadLeafSourceEh> src;
    for (const QString& c : captions) {
        THeadLeafSourceEh s;
        s.Text = c;
        s.Width = width;
        s.Height = 40;
        s.VLineWidth = 1;
        src.push_back(s);
    }
    BuildHeadTreeEh(b->root.get(), src, b->leaves);
    return b;
}

} // namespace

TEST(TitleTree, CaptionsGiveSharedHeaders)
{
    struct Case {
        QStringList captions;
        QString shape;
    };
    const Case cases[] = {
        {{"НДС|КК - Excel", "НДС|Справка", "НДС|ЭСЧФ", "НДС|Разница"}, "НДС[КК - Excel,Справка,ЭСЧФ,Разница]"},
        // The same first word on both sides of another word: two headers.
        {{"A|x", "B|y", "A|z"}, "A[x],B[y],A[z]"},
        // One word, whatever the separators around it.
        {{"|A", "A|", "Plain"}, "|A,A|,Plain"},
        // Empty parts between separators are skipped.
        {{"A||B"}, "A[B]"},
        {{"A|B|x", "A|B|y", "A|z"}, "A[B[x,y],z]"},
        // Different depths never share a header, even when the next words agree.
        {{"A|B|x", "B|y"}, "A[B[x]],B[y]"},
        // The same depth under different headers: each keeps its own middle header.
        {{"A|B|x", "C|B|y"}, "A[B[x]],C[B[y]]"},
        // A caption ending where its neighbours go on: its leaf under the header is empty.
        {{"A|x", "A"}, "A[x,]"},
        // Many levels with empty parts anywhere.
        {{"|A||B|C|||x|", "A|B|C|y", "A|B|z"}, "A[B[C[x|,y],z]]"},
    };
    for (const Case& c : cases) {
        auto b = Build(c.captions);
        EXPECT_EQ(Shape(b->root.get()), c.shape) << c.captions.join(u';').toStdString();
        ASSERT_EQ(b->leaves.size(), size_t(c.captions.size()));
    }
}

TEST(TitleTree, HeaderSpansItsLeavesWithTheirLines)
{
    auto b = Build({"НДС|КК - Excel", "НДС|Справка", "НДС|ЭСЧФ", "НДС|Разница"}, 60);
    THeadTreeNode* header = b->root->Child;
    ASSERT_EQ(header->Text, QStringLiteral("НДС"));
    // Four widths plus their lines, less the header's own line.
    EXPECT_EQ(header->Width, 4 * (60 + 1) - 1);
    EXPECT_EQ(header->VLineWidth, 1);
    EXPECT_EQ(header->Height, 20);
    // Leaves keep the rest of the title height, in column order, under the header.
    for (size_t i = 0; i < b->leaves.size(); ++i) {
        EXPECT_EQ(b->leaves[i].FLeaf->Host, header);
        EXPECT_EQ(b->leaves[i].FLeaf->Height, 20);
        EXPECT_EQ(b->leaves[i].FLeaf->GetLevel(), 2);
    }
    EXPECT_EQ(b->leaves[3].FLeaf->Next, b->leaves[0].FLeaf);
}

TEST(TitleTree, HiddenColumnKeepsItsLeafInsideAHeader)
{
    auto b = std::make_unique<Built>();
    std::vector<THeadLeafSourceEh> src(3);
    src[0] = {QStringLiteral("A|x"), 50, 40, 1, 0, nullptr};
    src[1] = {QStringLiteral("A|hidden"), -1, 40, 1, 0, nullptr};  // hidden, with column lines
    src[2] = {QStringLiteral("A|y"), 30, 40, 1, 0, nullptr};
    BuildHeadTreeEh(b->root.get(), src, b->leaves);
    EXPECT_EQ(Shape(b->root.get()), QStringLiteral("A[x,hidden,y]"));
    EXPECT_EQ(b->root->Child->Width, (50 + 1) + (-1 + 1) + (30 + 1) - 1);
}

TEST(TitleTree, RebuildFreesTheOldTree)
{
    auto b = Build({"A|x", "A|y"});
    std::vector<THeadLeafSourceEh> src(1);
    src[0] = {QStringLiteral("Z"), 50, 40, 0, 0, nullptr};
    BuildHeadTreeEh(b->root.get(), src, b->leaves);
    EXPECT_EQ(Shape(b->root.get()), QStringLiteral("Z"));
    ASSERT_EQ(b->leaves.size(), 1u);
    EXPECT_EQ(b->leaves[0].FLeaf, b->root->Child);
}

TEST(TitleTree, NodesFromAnotherTreeAreRefused)
{
    std::unique_ptr<THeadTreeNode> root(THeadTreeNode::CreateText(QStringLiteral("Root"), 0, 10));
    std::unique_ptr<THeadTreeNode> other(THeadTreeNode::CreateText(QStringLiteral("Other"), 0, 10));
    THeadTreeNode* stranger = other->AddChild(other.get(), QStringLiteral("s"), 10, 10);
    THeadTreeNode* a = root->AddChild(root.get(), QStringLiteral("a"), 10, 10);
    THeadTreeNode* b = root->AddChild(root.get(), QStringLiteral("b"), 10, 10);

    auto message = [](auto&& call) {
        try {
            call();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("no error");
    };
    EXPECT_EQ(message([&] { root->Add(stranger, "x", 1, 1); }), QStringLiteral("Node not in Tree"));
    EXPECT_EQ(message([&] { root->AddChild(stranger, "x", 1, 1); }), QStringLiteral("Node not in Tree"));
    EXPECT_EQ(message([&] { root->Union(stranger, stranger, 1, "x"); }), QStringLiteral("Node not in Tree"));
    // b comes after a; a is not reached from b before the ring starts over.
    EXPECT_EQ(message([&] { root->Union(b, a, 1, "x"); }), QStringLiteral("ATo not in level"));
    EXPECT_EQ(Shape(root.get()), QStringLiteral("a,b"));
}

TEST(TitleTree, WalksEveryNodeDepthFirst)
{
    auto b = Build({"A|B|x", "A|B|y", "A|z", "w"});
    QStringList seen;
    b->root->DoForAllNode([&](THeadTreeNode* n) { seen << n->Text; });
    EXPECT_EQ(seen.join(u' '), QStringLiteral("A B x y z w"));
    EXPECT_TRUE(b->root->Find(b->leaves[1].FLeaf));
    EXPECT_EQ(b->root->GetDepth(b->leaves[0].FLeaf), 3);
}

// The grid builds the tree from its columns' captions at each layout: hidden columns keep
// their leaf, and each leaf knows its column.
class GridTitleTree : public testsupport::DBGridOverMemTable {};

TEST_F(GridTitleTree, LayoutBuildsTheTreeFromColumnCaptions)
{
    const char* fields[] = {"Code", "Name", "Sum", "Kind"};
    const char* captions[] = {"Код", "НДС|Справка", "НДС|ЭСЧФ", "НДС|Разница"};
    grid->Columns()->Clear();
    for (int i = 0; i < 4; ++i) {
        TColumnEh* c = grid->Columns()->Add();
        c->SetFieldName(QString::fromLatin1(fields[i]));
        c->Title()->SetCaption(QString::fromUtf8(captions[i]));
        c->SetWidth(60);
    }
    grid->Columns()->Items(2)->SetVisible(false);
    grid->TitleParams()->SetMultiTitle(true);
    grid->LayoutChanged();

    EXPECT_EQ(Shape(grid->HeadTree()), QStringLiteral("Код,НДС[Справка,ЭСЧФ,Разница]"));
    ASSERT_EQ(grid->LeafFieldArr().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(grid->LeafFieldArr()[size_t(i)].FColumn, grid->Columns()->Items(i));
        EXPECT_EQ(grid->LeafFieldArr()[size_t(i)].FLeaf->Column, grid->Columns()->Items(i));
    }
    THeadTreeNode* hidden = grid->LeafFieldArr()[2].FLeaf;
    EXPECT_LE(hidden->Width, 0);

    // Switching multi-line titles off leaves the single-line title height.
    grid->TitleParams()->SetMultiTitle(false);
    grid->LayoutChanged();
    EXPECT_FALSE(grid->IsUseMultiTitle());
    EXPECT_GT(grid->TitleRowHeight(), 0);
}

namespace {

class GridTitleLeaves : public testsupport::DBGridOverMemTable {
protected:
    // Code, then Name under the header НДС.
    void SetUp() override
    {
        testsupport::DBGridOverMemTable::SetUp();
        grid->Columns()->Clear();
        for (const char* f : {"Code", "Name"}) {
            TColumnEh* c = grid->Columns()->Add();
            c->SetFieldName(QString::fromLatin1(f));
            c->SetWidth(120);
        }
        grid->Columns()->Items(1)->Title()->SetCaption(QStringLiteral("НДС|Справка"));
        grid->TitleParams()->SetMultiTitle(true);
        grid->LayoutChanged();
    }
    TColumnEh* Name() { return grid->Columns()->Items(1); }
    THeadTreeNode* NameLeaf() { return grid->LeafFieldArr()[1].FLeaf; }
    void FilterRow(TDBGridFilterButtonDrawTimeEh DrawTime, bool InTitles = true)
    {
        grid->STFilter()->SetVisible(true);
        grid->STFilter()->SetLocation(InTitles ? stflInTitleFilterEh : stflUnderTitleFilterEh);
        grid->STFilter()->SetFilterButtonDrawTime(DrawTime);
        grid->LayoutChanged();
    }
};

// The room kept right of a leaf's text: the sort marker's, and the filter button's while the
// button is always drawn in the title.
TEST_F(GridTitleLeaves, ALeafKeepsRoomForItsSortMarkerAndItsFilterButton)
{
    FilterRow(fbdtAlwaysEh);
    const int button = Name()->Title()->GetFilterButtonAreaWidth();
    ASSERT_GT(button, 0);
    struct Case {
        bool marker;
        bool filterShown;
        TDBGridFilterButtonDrawTimeEh drawTime;
        int indent;
    } cases[] = {
        {false, true, fbdtAlwaysEh, button},      {true, true, fbdtAlwaysEh, 16 + button},
        {true, true, fbdtWhenRowHotEh, 16},       {false, true, fbdtWhenCellHotEh, 0},
        {true, false, fbdtAlwaysEh, 16},          {false, false, fbdtAlwaysEh, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "marker " << c.marker << ", filter " << c.filterShown << ", draw time "
                                        << int(c.drawTime));
        Name()->Title()->SetSortMarker(c.marker ? smDownEh : smNoneEh);
        FilterRow(c.drawTime, c.filterShown);
        EXPECT_EQ(NameLeaf()->WIndent, c.indent);
    }
}

// A caption that fits beside the marker but not beside marker and button takes two lines, so
// the titles grow for the text as it is drawn.
TEST_F(GridTitleLeaves, TheTitleGrowsWhenTheFilterButtonLeavesTooLittleRoom)
{
    Name()->Title()->SetSortMarker(smDownEh);
    FilterRow(fbdtWhenRowHotEh);
    const int button = Name()->Title()->GetFilterButtonAreaWidth();
    const QString leafText = QStringLiteral("Справка о доходах");
    Name()->Title()->SetCaption(QStringLiteral("НДС|") + leafText);
    const int textWidth = MeasureCanvasEh(Name()->Title()->Font())->TextWidth(leafText);
    // The leaf's width is the column's with its line: 4 of margin, 16 of marker and a few spare.
    Name()->SetWidth(textWidth + 4 + 16 + 4);
    grid->LayoutChanged();
    ASSERT_LT(textWidth + 4 + 16, NameLeaf()->Width);
    ASSERT_GT(textWidth + 4 + 16 + button, NameLeaf()->Width);
    const int oneLine = NameLeaf()->Height;
    const int titleOneLine = grid->TitleRowHeight();

    FilterRow(fbdtAlwaysEh);
    EXPECT_GT(NameLeaf()->Height, oneLine);
    EXPECT_GT(grid->TitleRowHeight(), titleOneLine);
}

TEST_F(GridTitleLeaves, RowPanelTitlesAreSingleLine)
{
    ASSERT_TRUE(grid->IsUseMultiTitle());
    grid->RowPanel()->SetActive(true);
    EXPECT_FALSE(grid->IsUseMultiTitle());
    grid->RowPanel()->SetActive(false);
    EXPECT_TRUE(grid->IsUseMultiTitle());
}

}  // namespace

namespace {

// A title image beside the caption narrows its room as it is drawn; an image in place of the
// caption leaves one line whatever the caption.
TEST_F(GridTitleLeaves, ATitleImageBesideTheCaptionNarrowsItsRoom)
{
    const QString leafText = QStringLiteral("Справка о доходах");
    Name()->Title()->SetCaption(QStringLiteral("НДС|") + leafText);
    const int textWidth = MeasureCanvasEh(Name()->Title()->Font())->TextWidth(leafText);
    Name()->SetWidth(textWidth + 4 + 6);
    grid->LayoutChanged();
    const int oneLine = NameLeaf()->Height;

    auto* images = Create<TImageList>(form.get());
    images->SetWidth(20);
    images->SetHeight(16);
    grid->SetTitleImages(images);
    Name()->Title()->SetImageIndex(0);
    Name()->Title()->SetShowImageAndText(true);
    grid->LayoutChanged();
    EXPECT_GT(NameLeaf()->Height, oneLine);

    Name()->Title()->SetShowImageAndText(false);
    Name()->SetWidth(30);
    grid->LayoutChanged();
    EXPECT_EQ(NameLeaf()->Height, oneLine);
}

}  // namespace

namespace {

// The border drawn in the fill style takes a pixel in each top header and gives one back under
// the titles: the title row is as high with it as without. Code's title and the header НДС
// over Справка are one line each: two lines with their margins, less the line under them.
TEST_F(GridTitleLeaves, BorderInFillStyleKeepsTheTitleRowHeight)
{
    TDBGridTitleParamsEh* tp = grid->TitleParams();
    TRect r(0, 0, 100, 0);
    DrawText(MeasureCanvasEh(tp->Font())->Handle(), QStringLiteral("НДС"), -1, r,
             DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    const int twoLines = 2 * (r.Height() + tp->VTitleMargin()) - 1;
    tp->SetMultiTitle(false);
    grid->LayoutChanged();
    const int oneLine = grid->TitleRowHeight();
    struct Case {
        bool multi, border;
        int height;
    } cases[] = {{false, false, oneLine}, {false, true, oneLine}, {true, false, twoLines}, {true, true, twoLines}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "multi " << c.multi << ", border " << c.border);
        tp->SetMultiTitle(c.multi);
        tp->SetBorderInFillStyle(c.border);
        grid->LayoutChanged();
        EXPECT_EQ(grid->TitleRowHeight(), c.height);
    }
}

}  // namespace
