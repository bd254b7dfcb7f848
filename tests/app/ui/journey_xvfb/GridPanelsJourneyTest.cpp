// The grids as the forms set them up: the result, duplicate and list grids carry a search panel
// that Ctrl+F enters, and the grids that fit their columns show every column inside the grid,
// none under the vertical scroll bar.
#include "support/ProgramOnXServer.h"

#include "app/ui/uFilterSettings.h"
#include "app/ui/uZeroExcludeSettings.h"
#include "components/dbgrid/DBGridEhToolCtrls.h"
#include "platform/vcl/Menus.h"

using namespace journey;

namespace {

class GridPanelsJourney : public ProgramOnXServer {
protected:
    // Ctrl+F in the grid puts the keyboard into its search panel's editor, and Esc brings it
    // back; no dialog comes up.
    void ExpectCtrlFEntersTheSearchPanel(TDBGridEh* g)
    {
        SCOPED_TRACE(g->Name().toStdString());
        ASSERT_TRUE(g->SearchPanel()->Enabled());
        EXPECT_TRUE(g->SearchPanelControl()->Visible());
        const size_t asked = user.Calls.size();
        // A dialog just shown may not hold the keyboard yet on a busy machine.
        ASSERT_TRUE(testsupport::WaitFor([&] { return g->Widget()->window()->isActiveWindow(); }));
        g->SetFocus();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::focusWidget() == g->Widget(); }));
        ASSERT_TRUE(g->Focused());
        Key(Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(testsupport::WaitFor([&] { return g->SearchEditorMode(); }));
        EXPECT_EQ(QApplication::focusWidget(), g->SearchPanelControl()->FindEditor()->Widget());
        Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        EXPECT_FALSE(g->SearchEditorMode());
        EXPECT_TRUE(g->Focused());
        EXPECT_EQ(user.Calls.size(), asked);
    }

    // The fitted widths keep the proportions of the widths the form gives its columns (each
    // within the pixel that rounding and the spread of the remainder may move it).
    static void ExpectFittedInProportion(TDBGridEh* g, const std::vector<int>& FormWidths)
    {
        SCOPED_TRACE(g->Name().toStdString());
        std::vector<TColumnEh*> shown;
        for (int i = 0; i < g->Columns()->Count(); ++i)
            if (g->Columns()->Items(i)->Visible())
                shown.push_back(g->Columns()->Items(i));
        ASSERT_EQ(shown.size(), FormWidths.size());
        int fitted = 0, given = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            fitted += shown[i]->Width();
            given += FormWidths[i];
        }
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_NEAR(shown[i]->Width(), double(FormWidths[i]) * fitted / given, 1.5)
                << shown[i]->Title()->Caption().toStdString();
    }

    // Every visible column lies inside the grid's client area.
    static void ExpectColumnsInside(TDBGridEh* g)
    {
        SCOPED_TRACE(g->Name().toStdString());
        for (int i = 0; i < g->Columns()->Count(); ++i) {
            if (!g->Columns()->Items(i)->Visible())
                continue;
            const TRect r = g->CellRect(g->DataToRawColumn(i), 0);
            EXPECT_FALSE(IsRectEmpty(r)) << "column " << i << " off the screen";
            EXPECT_LE(r.Right, g->ClientWidth()) << "column " << i;
        }
    }
};

TEST_F(GridPanelsJourney, CtrlFEntersTheSearchPanelOfEveryListGrid)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    // (the result grid's current row is a group row, which takes its keys itself; Ctrl+F on
    // its records is the find journey's)
    const std::pair<int, TDBGridEh*> tabs[] = {{1, w->DuplicatesFilialDBGridEh},
                                               {2, w->DuplicatesOblpoDBGridEh},
                                               {3, w->InvoicesDuplDBGridEh}};
    for (const auto& [page, grid] : tabs) {
        w->MainPageControl->SetActivePageIndex(page);
        testsupport::WaitEvents(50);
        ExpectCtrlFEntersTheSearchPanel(grid);
    }
    user.Then([&](TDialogCall& c) {
        if (auto* f = dynamic_cast<TfrmFilterSettings*>(c.Form))
            ExpectCtrlFEntersTheSearchPanel(f->FilterSettingsDBGridEh);
        else
            ADD_FAILURE() << "not the signers list";
        return int(mrCancel);
    });
    w->FilterSettingsMMBtn->Click();
    user.Then([&](TDialogCall& c) {
        if (auto* f = dynamic_cast<TfrmZeroExcludeSettings*>(c.Form))
            ExpectCtrlFEntersTheSearchPanel(f->ZeroExcludeDBGridEh);
        else
            ADD_FAILURE() << "not the zero-exclusion list";
        return int(mrCancel);
    });
    w->ZeroExcludeMMBtn->Click();
}

TEST_F(GridPanelsJourney, FittedGridsShowEveryColumnInside)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    w->MainPageControl->SetActivePageIndex(3);
    testsupport::WaitEvents(50);
    ExpectColumnsInside(w->InvoicesDuplDBGridEh);
    {
        // the branch column, given no width, has the default one
        TDBGridEh* g = w->InvoicesDuplDBGridEh;
        ExpectFittedInProportion(g, {86, 240, g->Columns()->Items(2)->InitWidth()});
        EXPECT_GT(g->Columns()->Items(1)->Width(), 2 * g->Columns()->Items(0)->Width());
    }
    // and the list dialog's
    user.Then([&](TDialogCall& c) {
        if (auto* f = dynamic_cast<TfrmZeroExcludeSettings*>(c.Form)) {
            TDBGridEh* g = f->ZeroExcludeDBGridEh;
            ExpectColumnsInside(g);
            ExpectFittedInProportion(g, {90, 320});
        } else {
            ADD_FAILURE() << "not the zero-exclusion list";
        }
        return int(mrCancel);
    });
    w->ZeroExcludeMMBtn->Click();
    user.Then([&](TDialogCall& c) {
        if (auto* f = dynamic_cast<TfrmFilterSettings*>(c.Form))
            ExpectFittedInProportion(f->FilterSettingsDBGridEh, {90, 320});
        else
            ADD_FAILURE() << "not the signers list";
        return int(mrCancel);
    });
    w->FilterSettingsMMBtn->Click();
    // the ledger entries under a result row
    w->MainPageControl->SetActivePageIndex(0);
    testsupport::WaitEvents(50);
    ASSERT_NO_FATAL_FAILURE(OpenSomeEntries());
    ExpectFittedInProportion(w->SubInvDBGridEh, {105, 95, 95, 89, 111, 203});
}

}  // namespace

namespace {

// The ledger entries of a result row are open when the search panel's filter (Enter) keeps
// only the rows that hold the row's invoice number: the record's row moves up among the group
// rows. The entries close with the filter, or stay under that row; they are never left over
// other rows.
TEST_F(GridPanelsJourney, OpenEntriesAreNeverLeftOverOtherRowsBySearchFilter)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_NO_FATAL_FAILURE(OpenSomeEntries());
    TDataSet* t = GridData(Grid());
    const QString invoice = t->FieldByName(QStringLiteral("invoicefullname"))->AsString();
    const int rowBefore = Grid()->Row();
    TWinControl* panel = Grid()->RowDetailPanelControl();
    ASSERT_TRUE(panel->Visible());

    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), Grid()->SearchPanelControl()->FindEditor()->Widget());
    Type(invoice);
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    testsupport::WaitEvents(50);
    ASSERT_EQ(t->FieldByName(QStringLiteral("invoicefullname"))->AsString(), invoice);
    ASSERT_LT(Grid()->Row(), rowBefore) << "the filter left the rows as they were";
    EXPECT_EQ(panel->Widget()->isVisible(), Grid()->RowDetailPanel()->Visible());
    if (panel->Widget()->isVisible()) {
        const int dataHeight = Grid()->GetDataRowHeight(Grid()->Row() - Grid()->TopDataOffset());
        const TRect cell = Grid()->CellRect(Grid()->DataToRawColumn(1), Grid()->Row());
        EXPECT_EQ(panel->Top(), cell.Top + dataHeight);
        EXPECT_GE(Grid()->RowHeights(Grid()->Row()), dataHeight + panel->Height());
    }
    EXPECT_TRUE(user.Calls.empty());
}

}  // namespace

namespace {

// In a short window the ledger entries of the last result row shown open at their whole height,
// the rows scrolling up to show them, and F2 in that row edits above them without covering them.
TEST_F(GridPanelsJourney, EntriesOfTheLastRowShownOpenWholeAndF2KeepsAboveThem)
{
    StartProgram(4, kClientWidth, 380);
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    for (int i = 0; i < Tree()->FlatVisibleCount(); ++i)
        if (Tree()->GetFlatVisibleItem(i)->NodeType() == dntDataGroupEh && !Tree()->GetFlatVisibleItem(i)->Expanded())
            Tree()->GetFlatVisibleItem(i)->SetExpanded(true);
    testsupport::WaitEvents(50);
    // the last record with entries, brought to the bottom of the rows
    TDataSet* t = GridData(Grid());
    int flat = -1;
    for (int i = Tree()->FlatVisibleCount() - 1; i >= 0 && flat < 0; --i) {
        TGroupDataTreeNodeEh* node = Tree()->GetFlatVisibleItem(i);
        if (node->NodeType() != dntDataSetRecordEh)
            continue;
        GridData(Grid())->SetRecNo(node->DataSetRecordViewNo() + 1);
        if (!t->FieldByName(QStringLiteral("ndsspr"))->IsNull())
            flat = i;
    }
    ASSERT_GE(flat, 0) << "no row with entries";
    const int row = RowOfFlatIndex(flat);
    Grid()->SetTopRow(std::max(Grid()->TopDataOffset(), row - Grid()->VisibleDataRowCount() + 1));
    testsupport::WaitEvents(30);
    ClickRow(flat, 2);
    ASSERT_EQ(Grid()->Row(), row);
    const int panelHeight = Grid()->RowDetailPanel()->Height();
    ASSERT_LT(Grid()->VertAxis()->ContraStart() - Grid()->CellRect(Grid()->DataToRawColumn(2), row).Bottom, panelHeight)
        << "room enough under the row: it is not near the bottom";
    const TPoint glyph = FindInRow(row, [&](int X, int Y) { return Grid()->IsPointInRowDetailGlyph(X, Y); });
    ASSERT_GE(glyph.X, 0);
    Click(Grid(), glyph);
    testsupport::WaitEvents(50);
    TWinControl* panel = Grid()->RowDetailPanelControl();
    ASSERT_TRUE(panel->Visible());
    EXPECT_EQ(panel->Height(), panelHeight);
    EXPECT_LE(panel->Top() + panel->Height(), Grid()->VertAxis()->ContraStart());
    const TRect cell = Grid()->CellRect(Grid()->DataToRawColumn(2), Grid()->Row());
    EXPECT_EQ(panel->Top(), cell.Top + Grid()->GetDataRowHeight(Grid()->Row() - Grid()->TopDataOffset()));

    // F2 on the status of that row
    Grid()->SetSelectedIndex(2);
    Key(Qt::Key_F2);
    TWinControl* editor = Grid()->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->Widget()->isVisible());
    EXPECT_LE(editor->Top() + editor->Height(), panel->Top());
    Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    EXPECT_TRUE(user.Calls.empty());
}

}  // namespace
