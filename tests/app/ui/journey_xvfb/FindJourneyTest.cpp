// Searching the reconciled result the way a user does: Ctrl+F in the result grid opens the find
// dialog on the current column, the user types part of an invoice number, finds it, finds the
// next and goes back with Ctrl held, then closes the dialog with Esc.
#include "support/ProgramOnXServer.h"

#include "components/editors/DBCtrlsEh.h"
#include "components/gridtools/DBGridEhFindDlgs.h"

using namespace journey;

namespace {

class FindJourney : public ProgramOnXServer {
protected:
    QString Invoice() { return dm->CompareMemTableEh->FieldByName(QStringLiteral("invoicefullname"))->AsString(); }
    int RecNo() { return dm->CompareMemTableEh->RecNo(); }
};

TEST_F(FindJourney, CtrlFTypeFindNextPreviousAndClose)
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

    // The invoice number column of a row made current by a click.
    const int invoiceCol = Grid()->FindFieldColumn(QStringLiteral("invoicefullname"))->Index();
    const int row = Tree()->FlatVisibleCount() - 1;
    ClickRow(row, invoiceCol);
    ASSERT_EQ(Grid()->SelectedIndex(), invoiceCol);
    result->Last();
    testsupport::WaitEvents(50);

    std::vector<int> seen;
    bool columnChosen = false;
    bool closed = false;
    user.Then([&](TDialogCall& call) {
        auto* dlg = dynamic_cast<TDBGridEhFindDlg*>(call.Form);
        if (!dlg)
            return int(mrCancel);
        columnChosen = dlg->cbFindIn->Text() == Grid()->Columns()->Items(invoiceCol)->Title()->Caption();
        // The window manager activates the dialog; the keyboard is in the text box then.
        testsupport::WaitEvents(50);
        EXPECT_EQ(dlg->ActiveControl(), dlg->cbText);
        Type(text);
        Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        seen.push_back(RecNo());
        Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        seen.push_back(RecNo());
        Key(Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\r"));
        seen.push_back(RecNo());
        Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        closed = dlg->ModalResult() == mrCancel;
        return int(mrNone);
    });
    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(user.Calls.size(), 1u) << "Ctrl+F opened no dialog";
    EXPECT_EQ(user.Calls[0].Caption, QStringLiteral("Поиск"));
    EXPECT_TRUE(columnChosen) << "the dialog looks in the current column";
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], holders[0]) << "the first press searches from the first record";
    EXPECT_EQ(seen[1], holders[1]) << "the next press goes on down";
    EXPECT_EQ(seen[2], holders[0]) << "Ctrl turns back up";
    EXPECT_TRUE(closed) << "Esc closed the dialog";
    EXPECT_FALSE(DBGridEhFindDlg()->Visible());
    // The grid shows the found record as its current row.
    TGroupDataTreeNodeEh* node = Grid()->CurGroupDataNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->NodeType(), dntDataSetRecordEh);
    EXPECT_EQ(node->DataSetRecordViewNo() + 1, holders[0]);
}

}  // namespace
