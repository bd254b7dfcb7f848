// Searching the reconciled result the way a user does: Ctrl+F in the result grid puts the
// keyboard into its search panel, the user types part of an invoice number, which is found,
// finds the next with Down and goes back with Up, then leaves the panel with Esc.
#include "support/ProgramOnXServer.h"

#include "components/editors/DBCtrlsEh.h"
#include "components/dbgrid/DBGridEhToolCtrls.h"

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

    // The result grid has the keyboard; Ctrl+F puts it into the grid's search panel.
    const int row = Tree()->FlatVisibleCount() - 1;
    ClickRow(row, Grid()->FindFieldColumn(QStringLiteral("invoicefullname"))->Index());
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

}  // namespace
