// Searching the reconciled result the way a user does: Ctrl+F in the result grid puts the
// keyboard into its search panel, the user types part of an invoice number, which is found,
// finds the next with Down and goes back with Up, then leaves the panel with Esc. And, under a
// window manager, the find dialog over the grid grouped by counterparty and sorted by another
// column: Ctrl+F on the first group row, the hits in the order the rows show, a counterparty
// found by name, a search without a hit told, the program closed.
#include "support/ProgramOnXServer.h"
#include "support/ProgramUnderWindowManager.h"
#include "support/ServerInput.h"

#include "components/editors/DBCtrlsEh.h"
#include "components/dbgrid/DBGridEhToolCtrls.h"
#include "components/gridtools/DBGridEhFindDlgs.h"

#include <algorithm>

using namespace journey;

namespace {

class FindJourney : public ProgramOnXServer {
protected:
    QString Invoice() { return dm->CompareMemTableEh->FieldByName(QStringLiteral("invoicefullname"))->AsString(); }
    int RecNo() { return dm->CompareMemTableEh->RecNo(); }
};

TEST_F(FindJourney, CtrlFTypeFindNextPreviousAndLeave)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    TDataSet* result = dm->CompareMemTableEh;
    ASSERT_GT(result->RecordCount(), 3);

    // A piece of an invoice number that two to five records hold, and those records in the
    // table's order.
    result->First();
    const QString first = Invoice();
    QString text;
    std::vector<int> holders;
    for (int n = first.size(); n > 2 && text.isEmpty(); --n) {
        const QString piece = first.left(n);
        std::vector<int> recs;
        for (result->First(); !result->Eof(); result->Next())
            if (Invoice().contains(piece, Qt::CaseInsensitive))
                recs.push_back(RecNo());
        if (recs.size() >= 2 && recs.size() <= 5) {
            text = piece;
            holders = recs;
        }
    }
    ASSERT_FALSE(text.isEmpty()) << "no piece of " << first.toStdString() << " shared by a few records";

    // The result grid has the keyboard; Ctrl+F puts it into the grid's search panel. The click
    // goes to a record other than the current one: a click on the current cell opens its editor.
    int row = Tree()->FlatVisibleCount() - 1;
    while (row > 0 && (RowOfFlatIndex(row) == Grid()->Row() ||
                       Tree()->GetFlatVisibleItem(row)->NodeType() != dntDataSetRecordEh))
        --row;
    ClickRow(row, Grid()->FindFieldColumn(QStringLiteral("invoicefullname"))->Index());
    ASSERT_FALSE(Grid()->InplaceEditorVisible());
    Key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(user.Calls.empty()) << "Ctrl+F opened a dialog";
    QWidget* editor = Grid()->SearchPanelControl()->FindEditor()->Widget();
    ASSERT_EQ(QApplication::focusWidget(), editor);

    // Typing finds the first holder, Down the next one, Up goes back.
    Type(text);
    const int typedAt = RecNo();
    Key(Qt::Key_Down);
    const int nextAt = RecNo();
    Key(Qt::Key_Up);
    const int backAt = RecNo();
    EXPECT_EQ(typedAt, holders[0]) << "typing searches from the first record";
    EXPECT_EQ(nextAt, holders[1]) << "Down goes on down";
    EXPECT_EQ(backAt, holders[0]) << "Up turns back up";

    // Esc leaves the panel: the keyboard is back in the grid, which shows the found record.
    Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    EXPECT_TRUE(Grid()->Focused());
    TGroupDataTreeNodeEh* node = Grid()->CurGroupDataNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->NodeType(), dntDataSetRecordEh);
    EXPECT_EQ(node->DataSetRecordViewNo() + 1, holders[0]);
}

class GroupedFindJourney : public ProgramAsMainWindow {
protected:
    TMemTableEh* Result() { return dm->CompareMemTableEh; }
    // The records in the order the grid shows them, groups open or not.
    std::vector<int> RowsAsShown()
    {
        std::vector<int> rows;
        for (TGroupDataTreeNodeEh* n = Tree()->GetFirst(); n; n = Tree()->GetNext(n))
            if (n->NodeType() == dntDataSetRecordEh)
                rows.push_back(n->DataSetRecordViewNo());
        return rows;
    }
    // Whether a shown cell of the record, or its counterparty, holds the text (case aside).
    bool RecordHolds(int Row, const QString& Text)
    {
        Result()->InstantReadEnter(Row);
        bool holds = false;
        for (int i = 0; i < Grid()->Columns()->Count() && !holds; ++i) {
            TColumnEh* c = Grid()->Columns()->Items(i);
            if (c->Visible() || c->FieldName() == QStringLiteral("namepredpr"))
                holds = c->DisplayText().contains(Text, Qt::CaseInsensitive);
        }
        Result()->InstantReadLeave();
        return holds;
    }
    int CurrentRow() { return Result()->InstantReadCurRow(); }
};

TEST_F(GroupedFindJourney, CtrlFOnAGroupRowFindsInTheOrderShownAndTheCounterpartyByName)
{
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    // "Обновить" leaves the first group row current.
    ASSERT_NE(Grid()->CurGroupDataNode(), nullptr);
    ASSERT_EQ(Grid()->CurGroupDataNode()->NodeType(), dntDataGroupEh);
    // Sorted by "КК - Excel", the table's order runs across the counterparties' groups.
    ASSERT_TRUE(GiveKeyboard(Grid()));
    const int excelCol = Grid()->FindFieldColumn(QStringLiteral("ndsexcel"))->Index();
    Click(Grid(), TitlePoint(excelCol));
    ASSERT_NE(Grid()->Columns()->Items(excelCol)->Title()->SortMarker(), smNoneEh);
    const std::vector<int> shown = RowsAsShown();
    std::vector<int> errors;
    for (int row : shown)
        if (RecordHolds(row, QStringLiteral("Ошибка")))
            errors.push_back(row);
    ASSERT_GE(errors.size(), 2u) << "too few records say «Ошибка»";
    ASSERT_FALSE(std::is_sorted(errors.begin(), errors.end())) << "the table's order is the one shown";

    // Back up to the first group row.
    ASSERT_TRUE(GiveKeyboard(Grid()));
    for (int i = 0; i < 200 && Tree()->IndexOfVisibleNode(Grid()->CurGroupDataNode()) > 0; ++i)
        Key(Qt::Key_Up);
    ASSERT_NE(Grid()->CurGroupDataNode(), nullptr);
    ASSERT_EQ(Grid()->CurGroupDataNode()->NodeType(), dntDataGroupEh);
    ASSERT_EQ(Tree()->IndexOfVisibleNode(Grid()->CurGroupDataNode()), 0);
    // A counterparty other than the first one's, by its name.
    QString counterparty;
    for (int i = Tree()->FlatVisibleCount() - 1; i > 0 && counterparty.isEmpty(); --i) {
        TGroupDataTreeNodeEh* n = Tree()->GetFlatVisibleItem(i);
        if (n->NodeType() == dntDataGroupEh)
            counterparty = n->DisplayValue();
    }
    ASSERT_FALSE(counterparty.isEmpty());

    std::vector<int> found;
    int byName = -1;
    int notFoundAt = -1;
    size_t notFoundCalls = 0;
    bool closed = false;
    user.Then([&](TDialogCall& call) {
        auto* dlg = dynamic_cast<TDBGridEhFindDlg*>(call.Form);
        if (!dlg)
            return int(mrCancel);
        // "Все" any part of a field, case aside, as the shown text reads
        dlg->cbMatchinType->SetItemIndex(0);
        dlg->cbFindDirection->SetItemIndex(2);
        dlg->cbCharCase->SetChecked(false);
        dlg->cbUseFormat->SetChecked(true);
        dlg->cbFindIn->SetItemIndex(dlg->cbFindIn->Items()->Count() - 1);
        // The keys go where the keyboard is: only once the window manager has activated the
        // dialog and its text box holds the keyboard (the control counts as focused before).
        EXPECT_TRUE(GiveKeyboard(dlg->cbText)) << "the find dialog's text box never got the keyboard";
        Type(QStringLiteral("Ошибка"));
        EXPECT_TRUE(testsupport::WaitFor([&] { return dlg->cbText->Text() == QStringLiteral("Ошибка"); }))
            << "typed into the find dialog: «" << dlg->cbText->Text().toStdString() << "»";
        // Return searches. What it leads to: the next hit becomes the grid's current row (the
        // first one may be the record under the group row: the row moves onto it). (The box's
        // list of searches outlives the dialog: a text searched in an earlier use joins it no
        // more.)
        // A late answer of the window manager to an earlier request may take the activation
        // away meanwhile: it is asked back before each key.
        const auto search = [&] {
            EXPECT_TRUE(GiveKeyboard(dlg->cbText)) << "the keyboard left the find dialog";
            const TGroupDataTreeNodeEh* from = Grid()->CurGroupDataNode();
            Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            EXPECT_TRUE(testsupport::WaitFor([&] { return Grid()->CurGroupDataNode() != from; }))
                << "Return did not search";
        };
        for (size_t i = 0; i < errors.size(); ++i) {
            search();
            found.push_back(CurrentRow());
        }
        dlg->cbText->SetText(counterparty);
        search();
        byName = CurrentRow();
        // A text no row holds: Return leaves the row where it is and says nothing.
        dlg->cbText->SetText(QStringLiteral("Такого текста нет"));
        EXPECT_TRUE(GiveKeyboard(dlg->cbText)) << "the keyboard left the find dialog";
        Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        notFoundAt = CurrentRow();
        notFoundCalls = user.Calls.size();
        Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        closed = testsupport::WaitFor([&] { return dlg->ModalResult() == mrCancel; });
        return int(mrNone);
    });
    // Ctrl+F belongs to the search panel where a grid has one; without it, to the find dialog.
    Grid()->SearchPanel()->SetEnabled(false);
    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_GE(user.Calls.size(), 1u) << "Ctrl+F on the group row opened nothing";
    EXPECT_EQ(user.Calls[0].Caption, QStringLiteral("Поиск"));
    EXPECT_EQ(found, errors) << "the hits come in the order the rows show";
    ASSERT_GE(byName, 0);
    Result()->InstantReadEnter(byName);
    EXPECT_EQ(Result()->FieldByName(QStringLiteral("namepredpr"))->AsString(), counterparty);
    Result()->InstantReadLeave();
    EXPECT_EQ(notFoundAt, byName) << "a search without a hit moved the row";
    EXPECT_EQ(notFoundCalls, 1u) << "a search without a hit showed a box";
    EXPECT_EQ(user.Calls.size(), 1u);
    EXPECT_TRUE(closed) << "Esc closed the dialog";
    // The found record is the grid's current row, its group open.
    TGroupDataTreeNodeEh* node = Grid()->CurGroupDataNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->NodeType(), dntDataSetRecordEh);
    EXPECT_EQ(node->DataSetRecordViewNo(), byName);

    // Closing the window ends the program.
    w->Close();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(w->Widget()->isVisible());
}

}  // namespace
