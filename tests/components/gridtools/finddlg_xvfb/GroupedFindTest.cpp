// Searching a grouped grid on a real X server: the records are walked in the order the rows
// show them (the group tree's, collapsed groups too), Ctrl+F opens the find dialog on a group
// row and searches on from that row, the hidden column the rows are grouped by is offered and
// searched, a search without a hit says nothing, and each opening looks in the current column.
//   rows: 0 G:A  1 R2  2 R4  3 R5  4 G:B  5 R1  6 R3   (the table's order is R1..R5)
#include "FindOnXServer.h"
#include "support/DialogScript.h"

#include "components/editors/DBCtrlsEh.h"

#include <vector>

using namespace testsupport;

namespace {

class GroupedFind : public FindGridOnXServer {
protected:
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGroupedByKind(560, 260, false);
        // As in the program: the column the rows are grouped by is hidden.
        Column(QStringLiteral("Kind"))->SetVisible(false);
        grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghDialogFind});
        SelectColumn(QStringLiteral("Name"));
        ShowGrid();
    }
    void GoTo(int Code)
    {
        table->Locate(QStringLiteral("Code"), Variant(Code), TLocateOptions());
        WaitEvents(20);
    }
    void CollapseGroups()
    {
        grid->DataGrouping()->GroupLevels()->Items(0)->CollapseNodes();
        WaitEvents(20);
    }
    // The dialog of the process, its choices as a fresh one has them.
    TDBGridEhFindDlg* OpenDialog()
    {
        ShowDBGridEhFindDialog(grid, QString(), QString(), false, nullptr);
        WaitEvents(50);
        TDBGridEhFindDlg* dlg = DBGridEhFindDlg();
        FreshChoices(dlg);
        return dlg;
    }
    // The records found by one press and then Presses - 1 more, with the dialog's choices.
    std::vector<int> Presses(TDBGridEhFindDlg* Dlg, const QString& Text, int Presses)
    {
        Dlg->cbText->SetText(Text);
        std::vector<int> found;
        for (int i = 0; i < Presses; ++i) {
            Dlg->bFindClick(Dlg->bFind);
            found.push_back(Code());
        }
        return found;
    }
    TGroupDataTreeNodeEh* CurNode() { return grid->CurGroupDataNode(); }
};

TEST_F(GroupedFind, FindNextWalksTheRecordsInTheOrderShown)
{
    TDBGridEhFindDlg* dlg = OpenDialog();
    dlg->cbFindIn->SetItemIndex(dlg->cbFindIn->Items()->IndexOf(QStringLiteral("Name")));
    EXPECT_EQ(Presses(dlg, QStringLiteral("Имя"), 6), (std::vector<int>{2, 4, 5, 1, 3, 2}));
    // Upwards from the first row shown the walk wraps to the last.
    dlg->cbFindDirection->SetItemIndex(0);
    EXPECT_EQ(Presses(dlg, QStringLiteral("Имя"), 2), (std::vector<int>{3, 1}));

    // The search panel's next and previous go the same way.
    GoTo(5);
    grid->SearchPanel()->SetSearchingText(QStringLiteral("имя"));
    EXPECT_TRUE(grid->SearchPanel()->FindNext());
    EXPECT_EQ(Code(), 1);
    EXPECT_TRUE(grid->SearchPanel()->FindPrev());
    EXPECT_EQ(Code(), 5);

    // Filtered, the first hit is the first one shown, not the table's first.
    table->SetFilter(QStringLiteral("Code <> 2"));
    table->SetFiltered(true);
    WaitEvents(20);
    dlg->cbFindDirection->SetItemIndex(2);
    EXPECT_EQ(Presses(dlg, QStringLiteral("Имя"), 2), (std::vector<int>{4, 5}));
}

TEST_F(GroupedFind, AHitInACollapsedGroupOpensItAndBecomesTheCurrentRow)
{
    CollapseGroups();
    ASSERT_EQ(grid->DataGrouping()->GroupDataTree()->FlatVisibleCount(), 2);
    TDBGridEhFindDlg* dlg = OpenDialog();
    dlg->cbFindIn->SetItemIndex(dlg->cbFindIn->Items()->IndexOf(QStringLiteral("Name")));
    EXPECT_EQ(Presses(dlg, QStringLiteral("имя"), 2), (std::vector<int>{2, 4}));
    ASSERT_NE(CurNode(), nullptr);
    EXPECT_EQ(CurNode()->NodeType(), dntDataSetRecordEh);
    EXPECT_EQ(CurNode()->DataSetRecordViewNo(), 3);
    EXPECT_TRUE(CurNode()->ParentNode()->Expanded());
}

TEST_F(GroupedFind, CtrlFOnAGroupRowOpensTheDialogThatSearchesOnFromThatRow)
{
    CollapseGroups();
    Key(Qt::Key_Down);
    ASSERT_NE(CurNode(), nullptr);
    ASSERT_EQ(CurNode()->NodeType(), dntDataGroupEh);
    ASSERT_EQ(CurNode()->DataGroupLevel()->GetKeyValueAsText(CurNode()), QStringLiteral("B"));
    TDialogScript user;
    std::vector<int> found;
    user.Then([&](TDialogCall& call) {
        auto* dlg = dynamic_cast<TDBGridEhFindDlg*>(call.Form);
        if (!dlg)
            return int(mrCancel);
        FreshChoices(dlg);
        dlg->cbFindIn->SetItemIndex(dlg->cbFindIn->Items()->IndexOf(QStringLiteral("Name")));
        // Down; the Ctrl of Ctrl+F, while still held, turns the direction of a press.
        dlg->cbFindDirection->SetItemIndex(GetKeyState(VK_CONTROL) < 0 ? 0 : 1);
        found = Presses(dlg, QStringLiteral("Имя"), 2);
        return int(mrCancel);
    });
    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(user.Calls.size(), 1u) << "Ctrl+F on a group row opened nothing";
    EXPECT_EQ(user.Calls[0].Caption, QStringLiteral("Поиск"));
    EXPECT_EQ(found, (std::vector<int>{1, 3})) << "down from the group row: its own records first";
}

TEST_F(GroupedFind, TheHiddenColumnTheRowsAreGroupedByIsOfferedAndSearched)
{
    TDBGridEhFindDlg* dlg = OpenDialog();
    const int kindRow = dlg->cbFindIn->Items()->IndexOf(QStringLiteral("Kind"));
    ASSERT_GE(kindRow, 0) << "the group column is not offered";
    dlg->cbMatchinType->SetItemIndex(1);
    dlg->cbFindIn->SetItemIndex(dlg->cbFindIn->Items()->Count() - 1);
    EXPECT_EQ(Presses(dlg, QStringLiteral("b"), 2), (std::vector<int>{1, 3}));
    dlg->cbFindIn->SetItemIndex(kindRow);
    EXPECT_EQ(Presses(dlg, QStringLiteral("A"), 1), (std::vector<int>{2}));
    EXPECT_EQ(SelectedField(), QStringLiteral("Name")) << "a hidden column cannot be current";
}

TEST_F(GroupedFind, ASearchWithoutAHitSaysNothingAndLeavesTheRecord)
{
    GoTo(4);
    TDBGridEhFindDlg* dlg = OpenDialog();
    TDialogScript user;
    EXPECT_EQ(Presses(dlg, QStringLiteral("Омега"), 1), (std::vector<int>{4}));
    EXPECT_TRUE(user.Calls.empty()) << "a box was shown";
    EXPECT_TRUE(dlg->IsFirstTry());
}

// Each opening looks in the grid's current column, whatever was chosen the time before; a
// multi-line title is listed as the menus list it.
TEST_F(GroupedFind, EachOpeningLooksInTheCurrentColumnAndListsMultiLineTitlesAsMenusDo)
{
    grid->TitleParams()->SetMultiTitle(true);
    Column(QStringLiteral("Name"))->Title()->SetCaption(QStringLiteral("Клиент|Имя"));
    WaitEvents(20);
    TDBGridEhFindDlg* dlg = OpenDialog();
    EXPECT_EQ(dlg->cbFindIn->Text(), QStringLiteral("Клиент - Имя")) << "the current column";
    dlg->cbFindIn->SetItemIndex(dlg->cbFindIn->Items()->Count() - 1);
    dlg->Close();
    WaitEvents(20);
    dlg = OpenDialog();
    EXPECT_EQ(dlg->cbFindIn->Text(), QStringLiteral("Клиент - Имя")) << "the grid's column again, not the last choice";
    dlg->Close();
    SelectColumn(QStringLiteral("Code"));
    WaitEvents(20);
    dlg = OpenDialog();
    EXPECT_EQ(dlg->cbFindIn->Text(), QStringLiteral("Code"));
}

}  // namespace
