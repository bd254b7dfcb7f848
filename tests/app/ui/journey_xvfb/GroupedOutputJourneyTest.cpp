// The grouped result as it leaves the program: a print leaves the grid as the user had it (the
// groups opened by keys and mouse, the current row, the scroll).
#include "support/ProgramOnXServer.h"

#include "components/output/PrViewEh.h"
#include "components/output/PrvFrmEh.h"
#include "support/WidgetInput.h"

using namespace journey;
using testsupport::WaitFor;

namespace {

class GroupedOutputJourney : public ProgramOnXServer {
protected:
    void TearDown() override
    {
        if (PreviewForm())
            PreviewForm()->Hide();
        ProgramOnXServer::TearDown();
    }

    // The counterparties whose groups stand open, in the grid's order.
    QStringList OpenGroups()
    {
        QStringList open;
        for (int i = 0; i < Tree()->FlatVisibleCount(); ++i) {
            TGroupDataTreeNodeEh* n = Tree()->GetFlatVisibleItem(i);
            if (n->NodeType() == dntDataGroupEh && n->Expanded())
                open << n->DisplayValue();
        }
        return open;
    }
    // The group rows' counterparties, top to bottom.
    QStringList GroupsShown()
    {
        QStringList names;
        for (int i = 0; i < Tree()->FlatVisibleCount(); ++i)
            if (Tree()->GetFlatVisibleItem(i)->NodeType() == dntDataGroupEh)
                names << Tree()->GetFlatVisibleItem(i)->DisplayValue();
        return names;
    }
    // What the user sees of the grid: the open groups, the current row and its record, the scroll.
    struct TView {
        QStringList Open;
        int CurrentRow;
        TGroupDataTreeNodeTypeEh CurrentType;
        QString Invoice;
        int64_t Scroll;
        int TopRow;
    };
    TView View()
    {
        return {OpenGroups(), Grid()->Row(), Grid()->CurGroupDataNode()->NodeType(),
                GridData(Grid())->FieldByName(QStringLiteral("invoicefullname"))->AsString(), Grid()->VertScrollPos(),
                Grid()->TopRow()};
    }
    // A toolbar button of the preview pressed with the mouse.
    static void ClickTool(TPreviewFormEh* Preview, TToolButton* Button)
    {
        testsupport::LeftClick(Preview->tbrMain->Widget(),
                               QPoint(Button->Left() + Button->Width() / 2, Button->Top() + Button->Height() / 2));
    }
};

}  // namespace

namespace {

// "Контрагент: (11)" current and every group closed after the print was the fault.
TEST_F(GroupedOutputJourney, APrintLeavesTheOpenedGroupsTheCurrentRowAndTheScroll)
{
    StartProgram(60);
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_TRUE(GiveKeyboard(Grid()));
    ASSERT_EQ(Grid()->CurGroupDataNode()->NodeType(), dntDataGroupEh);
    // Ctrl+Numpad minus on a group row closes every group; Right opens the first one.
    Key(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    ASSERT_TRUE(OpenGroups().isEmpty());
    const QStringList groups = GroupsShown();
    ASSERT_GE(groups.size(), 5);
    Key(Qt::Key_Right);
    // The fourth group opened with the mouse on its expand box, and one of its records clicked.
    ASSERT_NO_FATAL_FAILURE(ToggleGroup(groups[3]));
    ASSERT_EQ(OpenGroups(), (QStringList{groups[0], groups[3]}));
    ClickRow(FlatIndexOfGroup(groups[3]) + 3, 1);
    ASSERT_EQ(Grid()->CurGroupDataNode()->NodeType(), dntDataSetRecordEh);
    Wheel(true);
    const TView before = View();
    ASSERT_GT(before.Scroll, 0) << "the grid was not scrolled";

    Key(Qt::Key_P, Qt::ControlModifier);
    TPreviewFormEh* preview = PreviewForm();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(WaitFor([&] { return preview->Visible() && !preview->PreviewEh1->Printer()->Printing(); }));
    ASSERT_GT(preview->PreviewEh1->PageCount(), 1) << "the closed groups' records were not printed";
    ClickTool(preview, preview->tbClose);
    ASSERT_TRUE(WaitFor([&] { return !preview->Visible(); }));
    testsupport::WaitEvents(50);

    const TView after = View();
    EXPECT_EQ(after.Open, before.Open);
    EXPECT_EQ(after.CurrentRow, before.CurrentRow);
    EXPECT_EQ(after.CurrentType, before.CurrentType);
    EXPECT_EQ(after.Invoice, before.Invoice);
    EXPECT_EQ(after.Scroll, before.Scroll);
    EXPECT_EQ(after.TopRow, before.TopRow);
}

}  // namespace
