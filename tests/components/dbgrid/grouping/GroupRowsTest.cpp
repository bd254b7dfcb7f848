// The grouped data grid over an in-memory table: its rows are the group tree's flat list, the
// current row and the table's cursor follow each other, the keys on group rows expand, collapse
// and move, appending joins the last group, and group rows are painted as one band.
#include "support/DBGridFixtures.h"
#include "support/GroupedGrid.h"
#include "support/QStringPrint.h"

#include "components/dbgrid/DBGridEh_GroupView.h"
#include "components/foundation/ToolCtrlsEh.h"

#include <QApplication>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <QImage>
#include <QKeyEvent>
#include <QMap>
#include <QWidget>

using namespace testsupport;

namespace {

class GroupedGrid : public DBGridOverMemTable {
public:
    TDBGridEhDataGroupsEh* groups() { return grid->DataGrouping(); }
    TColumnEh* Col(const QString& FieldName) { return grid->FindFieldColumn(FieldName); }

    TDBGridEhDataGroupLevelEh* AddLevel(const QString& FieldName)
    {
        auto* level = static_cast<TDBGridEhDataGroupLevelEh*>(groups()->GroupLevels()->Add());
        level->SetColumn(Col(FieldName));
        return level;
    }
    // Every group expanded, with one group footer shown.
    TGridDataGroupFooterEh* ExpandedWithAFooter()
    {
        groups()->SetDefaultStateExpanded(true);
        TGridDataGroupFooterEh* footer = groups()->Footers()->Add();
        footer->SetVisible(true);
        return footer;
    }
    // Grouped by Kind, expanded, with a group footer summing the Sum column: its item.
    TGridDataGroupFooterColumnItemEh* SumByKind()
    {
        TGridDataGroupFooterEh* footer = ExpandedWithAFooter();
        AddLevel(QStringLiteral("Kind"));
        groups()->SetActive(true);
        TGridDataGroupFooterColumnItemEh* item =
            footer->ColumnItems()->Items(footer->ColumnItems()->ItemIndexByColumn(Col(QStringLiteral("Sum"))));
        item->SetValueType(gfvSumEh);
        return item;
    }
    // Records may be selected; grouped by Kind, expanded, with a yellow group footer.
    void SelectableByKindWithYellowFooters()
    {
        grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
        ExpandedWithAFooter()->SetColor(clYellow);
        AddLevel(QStringLiteral("Kind"));
        groups()->SetActive(true);
        PumpDBGrid();
        ASSERT_EQ(Rows(), QStringList({"G:Kind: A (2)", "R1", "R3", "F", "G:Kind: B (1)", "R2", "F"}));
    }
    void GroupByKind(bool Expanded)
    {
        groups()->SetDefaultStateExpanded(Expanded);
        AddLevel(QStringLiteral("Kind"));
        groups()->SetActive(true);
        PumpDBGrid();
    }
    TGroupDataTreeNodeEh* RowNode(int DataRow) { return grid->GroupDataNodeOfRow(DataRow); }
    int DataRowCount() { return grid->RowCount() - grid->TopDataOffset(); }
    int CurDataRow() { return grid->Row() - grid->TopDataOffset(); }
    int Code() { return table->FieldByName(QStringLiteral("Code"))->AsInteger(); }
    // A key pressed and released in the grid's window.
    void Key(int QtKey, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, QtKey, Mods);
        QApplication::sendEvent(grid->Widget(), &press);
        QKeyEvent release(QEvent::KeyRelease, QtKey, Mods);
        QApplication::sendEvent(grid->Widget(), &release);
        PumpDBGrid();
    }
    // What each data row is: "G:<text>" for a group row, "R<code>" for a record, "F" for a footer.
    // Records are read without moving the cursor.
    QStringList Rows()
    {
        QStringList out;
        for (int i = 0; i < DataRowCount(); ++i) {
            TGroupDataTreeNodeEh* n = RowNode(i);
            if (!n)
                out << QStringLiteral("-");
            else if (n->NodeType() == dntDataGroupEh)
                out << QStringLiteral("G:") + n->DataGroupLevel()->GetGroupRowText(n);
            else if (n->NodeType() == dntDataGroupFooterEh)
                out << QStringLiteral("F");
            else {
                table->InstantReadEnter(n->DataSetRecordViewNo());
                out << QStringLiteral("R%1").arg(table->FieldByName(QStringLiteral("Code"))->AsInteger());
                table->InstantReadLeave();
            }
        }
        return out;
    }
};

}  // namespace

TEST_F(GroupedGrid, RowsAreTheFlatListOfGroupsAndRecords)
{
    GroupByKind(false);
    EXPECT_EQ(Rows(), QStringList({"G:Kind: A (2)", "G:Kind: B (1)"}));
    EXPECT_EQ(grid->ExtraFirstColumnWidth(), 18);

    groups()->DBGroupLevel(0)->ExpandNodes();
    grid->UpdateAllDataRowHeights();
    PumpDBGrid();
    EXPECT_EQ(Rows(), QStringList({"G:Kind: A (2)", "R1", "R3", "G:Kind: B (1)", "R2"}));

    // A changed key moves its record to the other group and the texts count again.
    table->Locate(QStringLiteral("Code"), Variant(3), TLocateOptions());
    table->Edit();
    table->FieldByName(QStringLiteral("Kind"))->SetAsString(QStringLiteral("B"));
    table->Post();
    PumpDBGrid();
    EXPECT_EQ(Rows(), QStringList({"G:Kind: A (1)", "R1", "G:Kind: B (2)", "R2", "R3"}));

    // Switching grouping off gives the plain table back.
    groups()->SetActive(false);
    PumpDBGrid();
    EXPECT_EQ(DataRowCount(), 3);
    EXPECT_EQ(grid->ExtraFirstColumnWidth(), 0);
}

TEST_F(GroupedGrid, CurrentRowAndCursorFollowEachOther)
{
    GroupByKind(false);
    // The cursor on a record of a collapsed group: its group row is current.
    EXPECT_EQ(CurDataRow(), 0);
    EXPECT_EQ(grid->CurGroupDataNode(), RowNode(0));

    // Moving the cursor from outside opens the group that holds the record.
    table->Locate(QStringLiteral("Code"), Variant(2), TLocateOptions());
    PumpDBGrid();
    EXPECT_EQ(Rows(), QStringList({"G:Kind: A (2)", "G:Kind: B (1)", "R2"}));
    EXPECT_EQ(CurDataRow(), 2);

    // Up to the group row of B: the cursor stays on that group's first record; up again to A:
    // the cursor goes to A's first record.
    Key(Qt::Key_Up);
    EXPECT_EQ(CurDataRow(), 1);
    EXPECT_EQ(Code(), 2);
    Key(Qt::Key_Up);
    EXPECT_EQ(CurDataRow(), 0);
    EXPECT_EQ(Code(), 1);
    EXPECT_TRUE(grid->CurGroupDataListBof() == false);
    Key(Qt::Key_Up);
    EXPECT_TRUE(grid->CurGroupDataListBof());
}

TEST_F(GroupedGrid, KeysOnAGroupRowExpandCollapseAndToggle)
{
    GroupByKind(false);
    struct Step {
        int Key;
        Qt::KeyboardModifiers Mods;
        QStringList Rows;
    };
    const Qt::KeyboardModifiers pad = Qt::KeypadModifier;
    const std::vector<Step> steps = {
        {Qt::Key_Right, {}, {"G:Kind: A (2)", "R1", "R3", "G:Kind: B (1)"}},
        {Qt::Key_Left, {}, {"G:Kind: A (2)", "G:Kind: B (1)"}},
        {Qt::Key_Asterisk, pad, {"G:Kind: A (2)", "R1", "R3", "G:Kind: B (1)"}},
        {Qt::Key_Minus, pad, {"G:Kind: A (2)", "G:Kind: B (1)"}},
        {Qt::Key_Plus, pad | Qt::ControlModifier, {"G:Kind: A (2)", "R1", "R3", "G:Kind: B (1)", "R2"}},
        {Qt::Key_Asterisk, pad | Qt::ControlModifier, {"G:Kind: A (2)", "G:Kind: B (1)"}},
    };
    for (const Step& s : steps) {
        ASSERT_EQ(grid->CurGroupDataNode(), RowNode(0));
        Key(s.Key, s.Mods);
        EXPECT_EQ(Rows(), s.Rows) << "key " << s.Key;
    }
}

// Esc on a group row drops the selection whatever dghClearSelection says; Tab and Insert drop
// it as a click does, that is only with dghClearSelection.
TEST_F(GroupedGrid, KeysOnAGroupRowClearTheSelectionAsOnARecord)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgEditing});
    GroupByKind(false);
    struct Case {
        const char* name;
        int Key;
        bool clearOption;
        bool cleared;
    };
    const Case cases[] = {
        {"Esc", Qt::Key_Escape, false, true},
        {"Tab", Qt::Key_Tab, true, true},
        {"Tab keeping the selection", Qt::Key_Tab, false, false},
        {"Insert", Qt::Key_Insert, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->SetOptionsEh(c.clearOption ? grid->OptionsEh() | TDBGridEhOptions{dghClearSelection}
                                         : grid->OptionsEh() - TDBGridEhOptions{dghClearSelection});
        grid->SetRow(grid->TopDataOffset());
        PumpDBGrid();
        ASSERT_EQ(grid->CurGroupDataNode()->NodeType(), dntDataGroupEh);
        grid->Selection()->SelectAll();
        ASSERT_EQ(grid->Selection()->SelectionType(), gstAll);
        Key(c.Key);
        EXPECT_EQ(grid->Selection()->SelectionType(), c.cleared ? gstNon : gstAll);
        if (table->State() == dsInsert)
            table->Cancel();
        PumpDBGrid();
    }
}

TEST_F(GroupedGrid, DownOnTheLastRecordAppendsIntoTheLastGroupWithItsKey)
{
    GroupByKind(true);
    table->Locate(QStringLiteral("Code"), Variant(2), TLocateOptions());
    PumpDBGrid();
    ASSERT_EQ(Rows().last(), QStringLiteral("R2"));
    ASSERT_EQ(CurDataRow(), DataRowCount() - 1);
    Key(Qt::Key_Down);
    ASSERT_EQ(table->State(), dsInsert);
    EXPECT_EQ(table->FieldByName(QStringLiteral("Kind"))->AsString(), QStringLiteral("B"));
    table->FieldByName(QStringLiteral("Code"))->SetAsInteger(4);
    table->Post();
    PumpDBGrid();
    EXPECT_EQ(Rows(), QStringList({"G:Kind: A (2)", "R1", "R3", "G:Kind: B (2)", "R2", "R4"}));
    EXPECT_EQ(grid->CurGroupDataNode(), RowNode(5));
}

TEST_F(GroupedGrid, InsertOnAGroupRowAddsARecordToThatGroup)
{
    GroupByKind(false);
    ASSERT_EQ(grid->CurGroupDataNode(), RowNode(0));
    Key(Qt::Key_Insert);
    ASSERT_EQ(table->State(), dsInsert);
    EXPECT_EQ(table->FieldByName(QStringLiteral("Kind"))->AsString(), QStringLiteral("A"));
    table->FieldByName(QStringLiteral("Code"))->SetAsInteger(9);
    table->Post();
    PumpDBGrid();
    EXPECT_EQ(table->RecordCount(), 4);
    EXPECT_EQ(Rows(), QStringList({"G:Kind: A (3)", "R1", "R3", "R9", "G:Kind: B (1)"}));
}

TEST_F(GroupedGrid, GroupRowHeightFollowsTheLevelsLinesAndHeight)
{
    GroupByKind(false);
    TDBGridEhDataGroupLevelEh* level = groups()->DBGroupLevel(0);
    const int wg = MeasureCanvasEh(level->Font())->TextHeight(QStringLiteral("Wg"));
    const int plain = grid->CalcDataGroupNodeRowHeight(RowNode(0));
    EXPECT_GT(plain, wg);
    level->SetRowLines(2);
    level->SetRowHeight(4);
    PumpDBGrid();
    EXPECT_EQ(grid->CalcDataGroupNodeRowHeight(RowNode(0)), 2 * wg + 4);
    EXPECT_EQ(grid->GridRowHeightWithoutLine(grid->TopDataOffset()), 2 * wg + 4);
}

TEST_F(GroupedGrid, DeletingTheLevelsColumnRegroupsWithoutIt)
{
    GroupByKind(false);
    ASSERT_EQ(DataRowCount(), 2);
    delete Col(QStringLiteral("Kind"));
    PumpDBGrid();
    EXPECT_EQ(groups()->ActiveGroupLevelsCount(), 0);
    EXPECT_EQ(DataRowCount(), 3);
    EXPECT_EQ(RowNode(0), nullptr);
}

TEST_F(GroupedGrid, ThreeLevelsPaintTheEnclosingLevelsColoursInFront)
{
    groups()->SetDefaultStateExpanded(true);
    AddLevel(QStringLiteral("Kind"))->SetColor(clRed);
    AddLevel(QStringLiteral("Name"))->SetColor(clLime);
    AddLevel(QStringLiteral("Code"))->SetColor(clYellow);
    groups()->SetActive(true);
    PumpDBGrid();
    // Rows: A, Альфа, 1, rec 1, ...; the third row is a group of the third level.
    TGroupDataTreeNodeEh* third = RowNode(2);
    ASSERT_TRUE(third && third->NodeType() == dntDataGroupEh);
    ASSERT_EQ(third->Level(), 3);
    QImage img(grid->Width(), grid->Height(), QImage::Format_RGB32);
    grid->Widget()->render(&img);
    const TRect cell = grid->CellRect(grid->FixedColCount(), grid->TopDataOffset() + 2);
    const int y = (cell.Top + cell.Bottom) / 2;
    auto at = [&](int x) { return ColorToRGB(TColor(img.pixel(x, y) & 0xFFFFFF)); };
    const auto rgb = [](QRgb c) { return RGB(qRed(c), qGreen(c), qBlue(c)); };
    EXPECT_EQ(rgb(img.pixel(cell.Left + 9, y)), ColorToRGB(clRed));
    EXPECT_EQ(rgb(img.pixel(cell.Left + 18 + 9, y)), ColorToRGB(clLime));
    // The expand box and the band take the row's own level colour (the row is not current).
    EXPECT_EQ(rgb(img.pixel(cell.Left + 36 + 1, y)), ColorToRGB(clYellow));
    EXPECT_EQ(rgb(img.pixel(cell.Right + 5, y)), ColorToRGB(clYellow));
    (void)at;
}

TEST_F(GroupedGrid, GroupFootersFollowTheGroupsAndTheFirstCanMoveIntoTheGroupRow)
{
    TGridDataGroupFooterEh* footer = ExpandedWithAFooter();
    TDBGridEhDataGroupLevelEh* level = AddLevel(QStringLiteral("Kind"));
    level->SetColor(clYellow);
    groups()->SetActive(true);
    TColumnEh* sum = Col(QStringLiteral("Sum"));
    TGridDataGroupFooterColumnItemEh* item = footer->ColumnItems()->Items(footer->ColumnItems()->ItemIndexByColumn(sum));
    item->SetValueType(gfvSumEh);
    PumpDBGrid();
    EXPECT_EQ(Rows(), QStringList({"G:Kind: A (2)", "R1", "R3", "F", "G:Kind: B (1)", "R2", "F"}));
    // The Null of record 3 is skipped.
    EXPECT_EQ(item->AggrValue(RowNode(3)).AsDouble(), 10.5);
    EXPECT_EQ(item->AggrValue(RowNode(6)).AsDouble(), 20.0);

    // The application's text: the column's event goes first and stops the grid's.
    int gridCalls = 0;
    grid->OnDataGroupFooterToDisplayText = [&](TCustomDBGridEh*, TColumnEh*, TGridDataGroupFooterEh*,
                                               TGridDataGroupFooterColumnItemEh*, Variant&, QString& Text,
                                               bool& Processed) {
        ++gridCalls;
        Text = QStringLiteral("grid");
        Processed = true;
    };
    Variant v(1.0);
    EXPECT_EQ(item->ConvertToDisplayText(v), QStringLiteral("grid"));
    sum->OnDataGroupFooterToDisplayText = [](TCustomDBGridEh*, TColumnEh*, TGridDataGroupFooterEh*,
                                             TGridDataGroupFooterColumnItemEh*, Variant&, QString& Text,
                                             bool& Processed) {
        Text = QStringLiteral("column");
        Processed = true;
    };
    EXPECT_EQ(item->ConvertToDisplayText(v), QStringLiteral("column"));
    EXPECT_EQ(gridCalls, 1);
    sum->OnDataGroupFooterToDisplayText = nullptr;
    grid->OnDataGroupFooterToDisplayText = nullptr;

    // Inside the group row: no footer rows; the band's text stops where the sum column begins and
    // the sum is painted in that column in the footer's colours.
    groups()->GroupRowDefValues()->SetFooterInGroupRow(true);
    PumpDBGrid();
    EXPECT_EQ(Rows(), QStringList({"G:Kind: A (2)", "R1", "R3", "G:Kind: B (1)", "R2"}));
    table->Locate(QStringLiteral("Code"), Variant(2), TLocateOptions());
    PumpDBGrid();
    QImage img(grid->Width(), grid->Height(), QImage::Format_RGB32);
    grid->Widget()->render(&img);
    const int row = grid->TopDataOffset();
    const TRect sumCell = grid->CellRect(grid->DataToRawColumn(sum->Index()), row);
    const TRect nameCell = grid->CellRect(grid->DataToRawColumn(Col(QStringLiteral("Name"))->Index()), row);
    const auto rgb = [&](int x, int y) {
        const QRgb c = img.pixel(x, y);
        return RGB(qRed(c), qGreen(c), qBlue(c));
    };
    const int y = sumCell.Top + 2;
    EXPECT_EQ(rgb(nameCell.Right - 3, y), ColorToRGB(clYellow));
    EXPECT_EQ(rgb(sumCell.Left + 3, y), ColorToRGB(grid->FooterParams()->Color()));
}

// A new level or footer builds the tree anew and frees the record nodes, the current one
// among them, and new nodes take their memory: the grid must not keep the freed pointer (it
// would name another record's node), but stand on the cursor's record again.
TEST_F(GroupedGrid, ARebuildUnderTheCurrentRecordLeavesTheGridOnThatRecord)
{
    GroupByKind(true);
    for (const int code : {3, 2, 1}) {
        SCOPED_TRACE(code);
        table->Locate(QStringLiteral("Code"), Variant(code), TLocateOptions());
        PumpDBGrid();
        ASSERT_EQ(grid->CurGroupDataNode(), RowNode(CurDataRow()));
        if (code == 2)
            groups()->Footers()->Add()->SetVisible(true);
        else
            AddLevel(code == 3 ? QStringLiteral("Name") : QStringLiteral("Sum"));
        PumpDBGrid();
        ASSERT_NE(grid->CurGroupDataNode(), nullptr);
        const int row = CurDataRow();
        ASSERT_GE(row, 0);
        ASSERT_LT(row, DataRowCount());
        EXPECT_EQ(grid->CurGroupDataNode(), RowNode(row));
        EXPECT_EQ(Rows()[row], QStringLiteral("R%1").arg(code)) << Rows().join(' ').toStdString();
        EXPECT_EQ(Code(), code);
    }
}

// Rows that come above the current one (group footers shown, a group opened by the program)
// push it down: it stays in view, on its record.
TEST_F(GroupedGrid, RowsThatComeAboveTheCurrentRowKeepItInView)
{
    grid->SetBounds(5, 5, 580, 200);
    table->EmptyTable();
    // Code 1 in the last group, after twenty records of three groups.
    for (int code = 1; code <= 21; ++code)
        AddDBGridRow(table, code, code == 1 ? QStringLiteral("Я") : QStringLiteral("А%1").arg(code % 3), Variant(1.0),
                     QStringLiteral("A"));
    table->First();
    GroupRowsBy(grid, Col(QStringLiteral("Name")));
    TGroupDataTreeNodeEh* first = grid->DataGrouping()->GroupDataTree()->Root()->GetDataItem(0);
    first->SetExpanded(false);
    PumpDBGrid();
    auto inView = [&] { return grid->Row() >= grid->TopRow() && grid->Row() < grid->TopRow() + grid->VisibleRowCount(); };
    ASSERT_TRUE(inView());
    const struct {
        const char* What;
        std::function<void()> Change;
    } changes[] = {{"the group footers shown", [&] { groups()->Footers()->Add()->SetVisible(true); }},
                   {"the first group opened", [&] { first->SetExpanded(true); }}};
    for (const auto& c : changes) {
        SCOPED_TRACE(c.What);
        const int before = grid->Row();
        c.Change();
        PumpDBGrid();
        EXPECT_GT(grid->Row(), before);
        EXPECT_TRUE(inView()) << "row " << grid->Row() << ", rows " << grid->TopRow() << " to "
                              << grid->TopRow() + grid->VisibleRowCount() - 1;
        EXPECT_EQ(Rows()[CurDataRow()], QStringLiteral("R1"));
    }
}

// The current row at the foot of the screen stays on it when footers shown under the groups
// and under the whole data take room, though its own row number stays the same.
TEST_F(GroupedGrid, FootersTakingRoomBelowTheCurrentRowKeepItInView)
{
    grid->SetBounds(5, 5, 580, 200);
    table->EmptyTable();
    for (int code = 1; code <= 21; ++code)
        AddDBGridRow(table, code, QStringLiteral("А"), Variant(1.0), QStringLiteral("A"));
    GroupRowsBy(grid, Col(QStringLiteral("Name")));
    table->Last();
    PumpDBGrid();
    auto inView = [&] { return grid->Row() >= grid->TopRow() && grid->Row() < grid->TopRow() + grid->VisibleRowCount(); };
    ASSERT_TRUE(inView());
    ASSERT_EQ(grid->Row(), grid->TopRow() + grid->VisibleRowCount() - 1);
    const int before = grid->Row();
    groups()->Footers()->Add()->SetVisible(true);
    PumpDBGrid();
    EXPECT_EQ(grid->Row(), before);
    EXPECT_TRUE(inView()) << "row " << grid->Row() << ", rows " << grid->TopRow() << " to "
                          << grid->TopRow() + grid->VisibleRowCount() - 1;
    EXPECT_EQ(Rows()[CurDataRow()], QStringLiteral("R21"));
}

// A grid made lower scrolls its current row back into view, grouped or not: the keys and the
// next click act on a row the user sees.
TEST_F(GroupedGrid, AGridMadeLowerKeepsTheCurrentRowInView)
{
    table->EmptyTable();
    for (int code = 1; code <= 21; ++code)
        AddDBGridRow(table, code, QStringLiteral("А%1").arg(code % 3), Variant(1.0), QStringLiteral("A"));
    auto inView = [&] { return grid->Row() >= grid->TopRow() && grid->Row() < grid->TopRow() + grid->VisibleRowCount(); };
    for (bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "grouped" : "plain");
        grid->SetBounds(5, 5, 580, 500);
        if (grouped)
            GroupRowsBy(grid, Col(QStringLiteral("Name")));
        table->Last();
        PumpDBGrid();
        ASSERT_TRUE(inView());
        grid->SetBounds(5, 5, 580, 120);
        PumpDBGrid();
        EXPECT_TRUE(inView()) << "row " << grid->Row() << ", rows " << grid->TopRow() << " to "
                              << grid->TopRow() + grid->VisibleRowCount() - 1;
        EXPECT_EQ(table->FieldByName(QStringLiteral("Code"))->AsInteger(), 21);
    }
}

// The grid leaves a record posted into a folded group for a row it shows: the footers still
// take the record posted, not the one the cursor rests on then.
TEST_F(GroupedGrid, ARecordPostedIntoAFoldedGroupCountsInTheFooters)
{
    grid->SetFooterRowCount(1);
    Col(QStringLiteral("Sum"))->Footer()->SetValueType(fvtSum);
    grid->SumList()->SetActive(true);
    auto total = [&] {
        QString text;
        grid->GetFooterValue(0, Col(QStringLiteral("Sum")), text);
        return text;
    };
    ASSERT_EQ(total(), QStringLiteral("30,5"));
    GroupByKind(true);
    const struct {
        const char* How;
        const char* Total;
    } cases[] = {{"append", "32,5"}, {"insert", "34,5"}};
    for (const auto& c : cases) {
        const char* how = c.How;
        SCOPED_TRACE(how);
        groups()->GroupDataTree()->Root()->GetDataItem(0)->SetExpanded(false);
        PumpDBGrid();
        if (QByteArray(how) == "append")
            table->Append();
        else
            table->Insert();
        table->FieldByName(QStringLiteral("Code"))->SetAsInteger(9);
        table->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Новый"));
        table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(2.0);
        table->FieldByName(QStringLiteral("Kind"))->SetAsString(QStringLiteral("A"));
        table->Post();
        PumpDBGrid();
        EXPECT_EQ(total(), QString::fromLatin1(c.Total));
    }
}

TEST_F(GroupedGrid, AnEditedAmountReachesItsGroupFooterAndAMovedKeyRegroups)
{
    TGridDataGroupFooterColumnItemEh* item = SumByKind();
    PumpDBGrid();
    const QStringList rows({"G:Kind: A (2)", "R1", "R3", "F", "G:Kind: B (1)", "R2", "F"});
    ASSERT_EQ(Rows(), rows);

    table->Locate(QStringLiteral("Code"), Variant(3), TLocateOptions());
    PumpDBGrid();
    ASSERT_EQ(CurDataRow(), 2);
    table->Edit();
    table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(4.5);
    table->Post();
    PumpDBGrid();
    EXPECT_EQ(item->AggrValue(RowNode(3)).AsDouble(), 15.0);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(CurDataRow(), 2);
    EXPECT_EQ(Code(), 3);

    table->Edit();
    table->FieldByName(QStringLiteral("Kind"))->SetAsString(QStringLiteral("B"));
    table->Post();
    PumpDBGrid();
    EXPECT_EQ(Rows(), QStringList({"G:Kind: A (1)", "R1", "F", "G:Kind: B (2)", "R2", "R3", "F"}));
    EXPECT_EQ(item->AggrValue(RowNode(2)).AsDouble(), 10.5);
    EXPECT_EQ(item->AggrValue(RowNode(6)).AsDouble(), 24.5);
    EXPECT_EQ(Code(), 3);
    EXPECT_EQ(RowNode(CurDataRow())->DataSetRecordViewNo(), RowNode(5)->DataSetRecordViewNo());
}

// A group's sum is the sum of its records' amounts however they came and went: no rounding
// residue of a large amount that left stays behind (0,2 and not 0,199999999953434), in the
// groups and in the whole data's footer, over random edits, moves, inserts and deletes. The
// reference adds the amounts in 113 bits, where amounts of cents below 2^35 add exactly.
TEST_F(GroupedGrid, AGroupsSumIsTheExactSumOfItsRecordsAfterEveryChange)
{
    TGridDataGroupFooterColumnItemEh* item = SumByKind();
    const char* kinds[] = {"A", "B", "C"};
    const int64_t large[] = {100000001, 1234567890, -99999999999};
    for (unsigned seed = 1; seed <= 36; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rnd(seed);
        table->EmptyTable();
        // Amounts in cents by code, and each code's kind.
        std::map<int, std::pair<int64_t, QString>> rows;
        int next = 1;
        auto amount = [&] { return rnd() % 5 == 0 ? large[rnd() % 3] : int64_t(rnd() % 2001) - 1000; };
        for (int op = 0; op < 40; ++op) {
            const unsigned what = rows.size() < 3 ? 0 : rnd() % 4;
            if (what == 0) {
                const int64_t cents = amount();
                const QString kind = QString::fromLatin1(kinds[rnd() % 3]);
                AddDBGridRow(table, next, QStringLiteral("Р%1").arg(next), Variant(double(cents) / 100), kind);
                rows[next++] = {cents, kind};
            } else {
                auto it = std::next(rows.begin(), long(rnd() % rows.size()));
                ASSERT_TRUE(table->Locate(QStringLiteral("Code"), Variant(it->first), {}));
                if (what == 3) {
                    table->Delete();
                    rows.erase(it);
                } else {
                    table->Edit();
                    if (what == 1)
                        table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(double(it->second.first = amount()) / 100);
                    else
                        table->FieldByName(QStringLiteral("Kind"))->SetAsString(it->second.second = QString::fromLatin1(kinds[rnd() % 3]));
                    table->Post();
                }
            }
            std::map<QString, __float128> totals;
            __float128 whole = 0;
            for (const auto& [code, row] : rows) {
                totals[QStringLiteral("Kind: ") + row.second] += double(row.first) / 100;
                whole += double(row.first) / 100;
            }
            // Each sum to the last bit, and its text in the footers' four decimals.
            auto exact = [](const Variant& v) { return QString::number(v.AsDouble(), 'g', 17); };
            auto text = [](__float128 v) { return FloatToStr(Currency::FromDouble(double(v)).ToDouble()); };
            QStringList shown, expected;
            TGroupDataTreeNodeEh* root = groups()->GroupDataTree()->Root();
            for (int i = 0; i < root->Count(); ++i) {
                TGroupDataTreeNodeEh* group = root->GetDataItem(i);
                const QString key = group->DataGroupLevel()->GetGroupRowText(group).section(QStringLiteral(" ("), 0, 0);
                const Variant sum = item->AggrValue(group->GetFooterItem(0));
                shown << key + u'=' + exact(sum) + u' ' + item->ConvertToDisplayText(sum);
                expected << key + u'=' + exact(Variant(double(totals[key]))) + u' ' + text(totals[key]);
            }
            const Variant sum = item->AggrValue(root->GetFooterItem(0));
            shown << exact(sum) + u' ' + item->ConvertToDisplayText(sum);
            expected << exact(Variant(double(whole))) + u' ' + text(whole);
            if (shown != expected) {
                EXPECT_EQ(shown, expected) << "after step " << op;
                break;
            }
        }
    }
}

// Over a table sorted by the amounts, a posted record takes another row than it had: an edited
// one moves, a new one lands ahead of the row it was inserted in. The groups and their sums
// follow it, and no group is left over for the new record's row.
TEST_F(GroupedGrid, ARecordPostedToAnotherRowOfASortedTableKeepsTheGroupsAndSumsRight)
{
    TGridDataGroupFooterColumnItemEh* item = SumByKind();
    AddDBGridRow(table, 4, QStringLiteral("Дельта"), Variant(5.0), QStringLiteral("B"));
    table->SetSortOrder(QStringLiteral("Sum DESC"));
    PumpDBGrid();
    // Each group's key, records and sum, then the whole data's sum.
    auto groupsAndSums = [&] {
        QStringList out;
        TGroupDataTreeNodeEh* root = groups()->GroupDataTree()->Root();
        for (int i = 0; i < root->Count(); ++i) {
            TGroupDataTreeNodeEh* g = root->GetDataItem(i);
            out << QStringLiteral("%1:%2=%3").arg(VarToStr(g->KeyValue())).arg(g->Count()).arg(VarToStr(item->AggrValue(g->GetFooterItem(0))));
        }
        return out << VarToStr(item->AggrValue(root->GetFooterItem(0)));
    };
    const struct {
        const char* What;
        std::function<void()> Post;
        QStringList Expected;
    } cases[] = {
        {"an edit moves the record to the top",
         [&] {
             ASSERT_TRUE(table->Locate(QStringLiteral("Code"), Variant(4), {}));
             table->Edit();
             table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(100.0);
             table->Post();
         },
         {"A:2=10,5", "B:2=120", "130,5"}},
        {"an appended record lands ahead of the last rows",
         [&] { AddDBGridRow(table, 5, QStringLiteral("Эпсилон"), Variant(15.0), QStringLiteral("A")); },
         {"A:3=25,5", "B:2=120", "145,5"}},
        {"a record inserted at the top lands below it",
         [&] {
             table->First();
             table->Insert();
             table->FieldByName(QStringLiteral("Code"))->SetAsInteger(6);
             table->FieldByName(QStringLiteral("Kind"))->SetAsString(QStringLiteral("B"));
             table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(1.0);
             table->Post();
         },
         {"A:3=25,5", "B:3=121", "146,5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        c.Post();
        PumpDBGrid();
        EXPECT_EQ(groupsAndSums(), c.Expected);
    }
}

// Groups folded, the grid stands on a group row while the table's cursor is on a record in it.
// A post that moves that record in a sorted table tells the grid mid-post; the grid follows
// without moving the table, which would post the record a second time over the record that
// took its old row.
TEST_F(GroupedGrid, APostThatMovesARecordUnderFoldedGroupsWritesNoOtherRecord)
{
    AddDBGridRow(table, 4, QStringLiteral("Дельта"), Variant(5.0), QStringLiteral("B"));
    AddDBGridRow(table, 5, QStringLiteral("Эпсилон"), Variant(15.0), QStringLiteral("A"));
    table->SetSortOrder(QStringLiteral("Sum DESC"));
    GroupByKind(false);
    ASSERT_TRUE(table->Locate(QStringLiteral("Code"), Variant(4), {}));
    table->Edit();
    table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(100.0);
    table->Post();
    PumpDBGrid();
    QStringList rows;
    table->First();
    for (; !table->Eof(); table->Next())
        rows << table->FieldByName(QStringLiteral("Code"))->AsString() + u':' + table->FieldByName(QStringLiteral("Sum"))->AsString();
    EXPECT_EQ(rows, QStringList({"4:100", "2:20", "5:15", "1:10,5", "3:"}));
}

// A re-sort keeps the group tree without reading the records again only while each key is the
// stored value of its field. A key that a hook makes can change with nothing written to the
// table (here: the region of each kind); the re-sort then groups by what the hook says now.
TEST_F(GroupedGrid, AReSortRegroupsByKeysThatAHookMakesAnew)
{
    QMap<QString, QString> region{{QStringLiteral("A"), QStringLiteral("North")}, {QStringLiteral("B"), QStringLiteral("South")}};
    auto toRegion = [&](Variant& Key) { Key = Variant(region.value(Key.AsString())); };
    // "<key>: <codes>" per group, in row order.
    auto groupsNow = [&] {
        QStringList out;
        QString* current = nullptr;
        for (TGroupDataTreeNodeEh* n : grid->DataGrouping()->GroupDataTree()->FlatVisibleList()) {
            if (n->NodeType() == dntDataGroupEh) {
                out << n->KeyValue().AsString() + QStringLiteral(":");
                current = &out.last();
            } else if (n->NodeType() == dntDataSetRecordEh && current) {
                table->InstantReadEnter(n->DataSetRecordViewNo());
                *current += QStringLiteral(" %1").arg(Code());
                table->InstantReadLeave();
            }
        }
        return out.join(QStringLiteral(" | ")).toStdString();
    };
    struct Case {
        const char* what;
        std::function<void(TDBGridEhDataGroupLevelEh*)> hook;
    };
    const Case cases[] = {
        {"the level's hook",
         [&](TDBGridEhDataGroupLevelEh* Level) {
             Level->OnGetKeyValue = [&](TCustomDBGridEh*, TDBGridEhDataGroupLevelEh*, Variant& Key) { toRegion(Key); };
         }},
        {"the column's hook",
         [&](TDBGridEhDataGroupLevelEh*) {
             Col(QStringLiteral("Kind"))->OnGroupGetKeyValue = [&](TCustomDBGridEh*, TColumnEh*, Variant& Key) { toRegion(Key); };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        region[QStringLiteral("B")] = QStringLiteral("South");
        table->SortByFields(QStringLiteral("Code"));
        groups()->SetDefaultStateExpanded(true);
        c.hook(AddLevel(QStringLiteral("Kind")));
        groups()->SetActive(true);
        PumpDBGrid();
        ASSERT_EQ(groupsNow(), "North: 1 3 | South: 2");

        region[QStringLiteral("B")] = QStringLiteral("North");
        table->SortByFields(QStringLiteral("Code DESC"));
        PumpDBGrid();
        EXPECT_EQ(groupsNow(), "North: 3 2 1");

        groups()->SetActive(false);
        groups()->GroupLevels()->Clear();
        Col(QStringLiteral("Kind"))->OnGroupGetKeyValue = nullptr;
        PumpDBGrid();
    }
}

// Re-sorts of a table large enough for the sort to tell where each record was: every record
// row stays the node of its own record, whatever way the tree followed the new order. A node
// on another record's row would show in its group's key, or in the group's sum once that
// record is edited (the footer takes out the value its node kept).
TEST_F(GroupedGrid, ReSortsOfALargeTableKeepEachRowOnItsOwnRecord)
{
    for (int code = 4; code <= 700; ++code)
        AddDBGridRow(table, code, QStringLiteral("N%1").arg(code), Variant(double(code * 37 % 101) / 4),
                     QString(QChar(u'A' + code * 7 % 13)));
    TGridDataGroupFooterEh* footer = ExpandedWithAFooter();
    TDBGridEhDataGroupLevelEh* level = AddLevel(QStringLiteral("Kind"));
    TGridDataGroupFooterColumnItemEh* item =
        footer->ColumnItems()->Items(footer->ColumnItems()->ItemIndexByColumn(Col(QStringLiteral("Sum"))));
    item->SetValueType(gfvSumEh);
    groups()->SetActive(true);
    PumpDBGrid();
    TField* kind = table->FieldByName(QStringLiteral("Kind"));
    TField* sum = table->FieldByName(QStringLiteral("Sum"));
    auto expectTrue = [&] {
        QMap<QString, double> sums;
        for (int row = 0; row < table->RecordCount(); ++row) {
            TInstantReadGuardEh read(table, row);
            sums[kind->AsString()] += sum->AsFloat();
        }
        TGridGroupDataTreeEh* tree = groups()->GroupDataTree();
        std::vector<int> seen(size_t(table->RecordCount()), 0);
        for (int g = 0; g < tree->Root()->Count(); ++g) {
            TGroupDataTreeNodeEh* group = tree->Root()->GetDataItem(g);
            int last = -1;
            for (int i = 0; i < group->Count(); ++i) {
                const int row = group->GetDataItem(i)->DataSetRecordViewNo();
                ASSERT_GT(row, last);
                ASSERT_LT(row, int(seen.size()));
                last = row;
                ++seen[size_t(row)];
                EXPECT_EQ(tree->GetNodeByRecordViewNo(row), group->GetDataItem(i));
                TInstantReadGuardEh read(table, row);
                ASSERT_EQ(kind->AsString(), group->KeyValue().AsString()) << "row " << row;
            }
            EXPECT_DOUBLE_EQ(item->AggrValue(group->GetFooterItem(0)).AsDouble(), sums.value(group->KeyValue().AsString()))
                << group->KeyValue().AsString().toStdString();
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), long(seen.size()));
    };
    struct Step {
        const char* what;
        std::function<void()> before;
    };
    auto sort = [&](const char* order) {
        table->SortByFields(QString::fromLatin1(order));
        PumpDBGrid();
    };
    // Each step starts from a sort, which reads the records again after the last step's edit.
    const Step steps[] = {
        {"after the first build", [] {}},
        {"after grouping switched off and on", [&] {
             sort("Code");
             groups()->SetActive(false);
             groups()->SetActive(true);
             PumpDBGrid();
         }},
        {"after a sort made while not grouped", [&] {
             sort("Code");
             groups()->SetActive(false);
             sort("Code DESC");
             groups()->SetActive(true);
             PumpDBGrid();
         }},
        {"after two sorts made while not grouped", [&] {
             sort("Code");
             groups()->SetActive(false);
             sort("Sum");
             sort("Name DESC");
             groups()->SetActive(true);
             PumpDBGrid();
         }},
        {"after the level's order reversed", [&] {
             sort("Code");
             level->SetSortOrder(soDescEh);
             PumpDBGrid();
         }},
        {"after a record inserted", [&] {
             sort("Code");
             table->Last();
             AddDBGridRow(table, 701, QStringLiteral("N701"), Variant(7.25), QStringLiteral("C"));
             PumpDBGrid();
         }},
    };
    int edits = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.before();
        expectTrue();
        for (const char* order : {"Sum", "Kind DESC, Code", "Sum DESC"}) {
            SCOPED_TRACE(order);
            sort(order);
            expectTrue();
        }
        // An edit goes through the node the last sort left on the record's row.
        ASSERT_TRUE(table->Locate(QStringLiteral("Code"), Variant(100 + 37 * edits++), TLocateOptions()));
        table->Edit();
        sum->SetAsFloat(sum->AsFloat() + 1000);
        table->Post();
        PumpDBGrid();
        expectTrue();
    }
}

TEST_F(GroupedGrid, CurrentGroupRowIsHighlightedWithOrWithoutFocus)
{
    groups()->SetDefaultStateExpanded(false);
    AddLevel(QStringLiteral("Kind"))->SetColor(clYellow);
    groups()->SetActive(true);
    PumpDBGrid();
    ASSERT_EQ(CurDataRow(), 0);
    const auto bandColor = [&](int DataRow) {
        QImage img(grid->Width(), grid->Height(), QImage::Format_RGB32);
        grid->Widget()->render(&img);
        const TRect cell = grid->CellRect(grid->DataToRawColumn(Col(QStringLiteral("Sum"))->Index()),
                                          grid->TopDataOffset() + DataRow);
        const QRgb c = img.pixel(cell.Right - 3, cell.Top + 2);
        return RGB(qRed(c), qGreen(c), qBlue(c));
    };
    TDBGridEhStyle* style = grid->Style();
    grid->SetFocus();
    PumpDBGrid();
    ASSERT_TRUE(grid->Focused());
    EXPECT_EQ(bandColor(0), ColorToRGB(style->GetSelectionColor()));
    EXPECT_EQ(bandColor(1), ColorToRGB(clYellow));
    form->SetFocus();
    PumpDBGrid();
    if (!grid->Focused()) {
        EXPECT_EQ(bandColor(0), ColorToRGB(style->GetSelectionInactiveColor()));
    }
}

// Layouts after record edits reuse the row heights of the last walk over the flat list; every
// change a height depends on must still reach the rows.
TEST_F(GroupedGrid, RowHeightsFollowWhatTheyDependOnThroughRecordEdits)
{
    TGridDataGroupFooterEh* footer = ExpandedWithAFooter();
    TDBGridEhDataGroupLevelEh* level = AddLevel(QStringLiteral("Kind"));
    groups()->SetActive(true);
    PumpDBGrid();
    ASSERT_EQ(Rows(), QStringList({"G:Kind: A (2)", "R1", "R3", "F", "G:Kind: B (1)", "R2", "F"}));
    const auto heightsMatchNodes = [&]() {
        QStringList wrong;
        for (int i = 0; i < DataRowCount(); ++i) {
            TGroupDataTreeNodeEh* n = RowNode(i);
            const int want = n->NodeType() == dntDataSetRecordEh ? grid->DefaultRowHeight()
                                                                   : grid->CalcDataGroupNodeRowHeight(n);
            if (grid->GridRowHeightWithoutLine(grid->TopDataOffset() + i) != want)
                wrong << QStringLiteral("%1: %2 not %3")
                             .arg(i)
                             .arg(grid->GridRowHeightWithoutLine(grid->TopDataOffset() + i))
                             .arg(want);
        }
        return wrong.join(QStringLiteral("; ")).toStdString();
    };
    const auto editSum = [&](int Code, double Sum) {
        table->Locate(QStringLiteral("Code"), Variant(Code), TLocateOptions());
        table->Edit();
        table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(Sum);
        table->Post();
        PumpDBGrid();
    };
    const int groupRow = grid->CalcDataGroupNodeRowHeight(RowNode(0));
    const struct {
        const char* change;
        std::function<void()> apply;
    } steps[] = {
        {"record edit", [&] { editSum(1, 7.5); }},
        {"level font", [&] { level->Font()->SetSize(level->Font()->GetSize() * 2); grid->LayoutChanged(); }},
        {"record edit after the font", [&] { editSum(3, 1.0); }},
        {"level font back", [&] { level->Font()->SetSize(level->Font()->GetSize() / 2); grid->LayoutChanged(); }},
        {"level font again", [&] { level->Font()->SetSize(level->Font()->GetSize() * 2); grid->LayoutChanged(); }},
        {"footer font", [&] {
             footer->ColumnItems()->Items(0)->Font()->SetSize(30);
             grid->LayoutChanged();
         }},
        {"row lines off", [&] { grid->SetOptions(grid->Options() - TDBGridOptions{dgRowLines}); }},
        {"grid font", [&] { grid->Font()->SetSize(grid->Font()->GetSize() + 6); }},
        {"collapse", [&] { level->CollapseNodes(); PumpDBGrid(); }},
        {"record edit while collapsed", [&] { editSum(2, 3.0); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        step.apply();
        PumpDBGrid();
        EXPECT_EQ(heightsMatchNodes(), "");
    }
    EXPECT_GT(grid->CalcDataGroupNodeRowHeight(RowNode(0)), groupRow);
}

// The whole data's group footers are footer rows of their own, ahead of the column footers:
// painted from the root's values, and the column footers keep their own row numbers.
TEST_F(GroupedGrid, TheWholeDatasGroupFootersAreShownAheadOfTheColumnFooters)
{
    grid->SetFooterRowCount(1);
    Col(QStringLiteral("Name"))->Footer()->SetValueType(fvtStaticText);
    Col(QStringLiteral("Name"))->Footer()->SetValue(QStringLiteral("Итого за период:"));
    TGridDataGroupFooterEh* footer = ExpandedWithAFooter();
    groups()->Footers()->Add();   // an invisible footer takes no row
    AddLevel(QStringLiteral("Kind"));
    groups()->SetActive(true);
    TColumnEh* sum = Col(QStringLiteral("Sum"));
    footer->ColumnItems()->Items(footer->ColumnItems()->ItemIndexByColumn(sum))->SetValueType(gfvSumEh);
    PumpDBGrid();
    ASSERT_EQ(grid->FullFooterRowCount(), 2);

    QStringList wholeData, columnFooters;
    grid->OnDataGroupGetFooterParams = [&](TCustomDBGridEh*, TGroupDataTreeNodeEh* Node,
                                           TGridDataGroupFooterColumnItemEh*, TGroupFooterParamsEh* Params) {
        if (Node->ParentNode() == groups()->GroupDataTree()->Root())
            wholeData << Params->Text();
    };
    grid->OnGetFooterParams = [&](TObject*, int, int Row, TColumnEh* Column, TFont*, TColor&, TAlignment&,
                                  TGridDrawState, QString& Text) {
        columnFooters << QStringLiteral("%1:%2:%3").arg(Row).arg(Column->FieldName(), Text);
    };
    grid->Invalidate();
    grid->Repaint();
    EXPECT_TRUE(wholeData.contains(QStringLiteral("30,5")))
        << wholeData.join(u'|').toStdString() << " / " << columnFooters.join(u'|').toStdString();
    EXPECT_TRUE(columnFooters.contains(QStringLiteral("0:Name:Итого за период:")))
        << columnFooters.join(u'|').toStdString();

    // Switched off, the grouping takes its footer rows along.
    groups()->SetActive(false);
    PumpDBGrid();
    EXPECT_EQ(grid->FullFooterRowCount(), 1);
}

// A build over the table's records taken in one pass, with a row opened for reading only for a
// new group's text, ends as the build that reads each row through the table (taken by a second
// grid, which asks the application for each row's height): the same groups, texts, records,
// heights and footer values, over random tables with two levels, Null keys and Null amounts.
TEST_F(GroupedGrid, ABuildTakingTheRecordsStraightEndsAsOneReadingEachRow)
{
    // The group text reads the record that made the group: its code goes into the text.
    TField* code = table->FieldByName(QStringLiteral("Code"));
    table->FieldByName(QStringLiteral("Kind"))->OnGetText = [code](TField* Sender, QString& Text, bool) {
        Text = Sender->AsString() + QStringLiteral("#") + code->AsString();
    };
    auto* reading = Create<TDBGridEh>(form.get());
    reading->SetParent(form.get());
    reading->SetBounds(5, 5, 580, 380);
    reading->SetDataSource(src);
    reading->OnGetRowHeight = [](TObject*, int&) {};
    for (TDBGridEh* g : {grid, reading}) {
        TDBGridEhDataGroupsEh* groups = g->DataGrouping();
        groups->SetDefaultStateExpanded(true);
        TGridDataGroupFooterEh* footer = groups->Footers()->Add();
        footer->SetVisible(true);
        for (const char* f : {"Kind", "Name"})
            groups->GroupLevels()->Add()->SetColumn(g->FindFieldColumn(QString::fromLatin1(f)));
        for (const char* f : {"Sum", "Code"}) {
            const int at = footer->ColumnItems()->ItemIndexByColumn(g->FindFieldColumn(QString::fromLatin1(f)));
            footer->ColumnItems()->Items(at)->SetValueType(f[0] == 'S' ? gfvSumEh : gfvCountEh);
        }
    }
    // Every row: its kind, text, row, height and footer values (doubles by their bits).
    const auto snapshot = [](TDBGridEh* g) {
        QStringList out;
        for (TGroupDataTreeNodeEh* n : g->DataGrouping()->GroupDataTree()->FlatVisibleList()) {
            QString s = QString::number(int(n->NodeType())) + QLatin1Char(' ') + n->DisplayValue() + QLatin1Char(' ') +
                        QString::number(n->DataSetRecordViewNo()) + QLatin1Char(' ') + QString::number(n->RowHeight());
            for (const Variant& v : n->FooterValue()) {
                const double d = v.VarType() == varDouble ? v.AsDouble() : 0;
                quint64 bits = 0;
                std::memcpy(&bits, &d, sizeof d);
                s += QLatin1Char(' ') + QString::number(int(v.VarType())) + QLatin1Char(':') + VarToStr(v) +
                     QLatin1Char(':') + QString::number(bits, 16);
            }
            out << s;
        }
        return out.join(QLatin1Char('\n')).toStdString();
    };
    std::mt19937 rnd(8117);
    const QStringList kinds{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("Д"),
                            QStringLiteral("д"), QString()};
    const QStringList names{QStringLiteral("Альфа"), QStringLiteral("альфа"), QStringLiteral("Бета"), QStringLiteral("x")};
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        grid->DataGrouping()->SetActive(false);
        reading->DataGrouping()->SetActive(false);
        table->EmptyTable();
        const int rows = 40 + int(rnd() % 300);
        for (int r = 0; r < rows; ++r) {
            const Variant sum = rnd() % 5 == 0 ? Variant::Null() : Variant(double(int(rnd() % 100000)) / 7.0);
            AddDBGridRow(table, r + 1, names[int(rnd() % names.size())], sum, kinds[int(rnd() % kinds.size())]);
        }
        table->MoveBy(rows / 2);
        grid->DataGrouping()->SetActive(true);
        reading->DataGrouping()->SetActive(true);
        PumpDBGrid();
        const std::string straight = snapshot(grid);
        ASSERT_GT(std::count(straight.begin(), straight.end(), '\n'), rows);
        EXPECT_EQ(snapshot(reading), straight);
    }
}

// A group footer row stands for no record: it shows as selected with its column or with
// everything, never with a block of cells or with selected records, whatever it lies between.
TEST_F(GroupedGrid, AGroupFooterRowShowsSelectedOnlyWithItsColumnOrEverything)
{
    ASSERT_NO_FATAL_FAILURE(SelectableByKindWithYellowFooters());
    grid->SetFocus();
    PumpDBGrid();
    const int name = Col(QStringLiteral("Name"))->Index();
    const auto footerColor = [&](int DataRow) {
        QImage img(grid->Width(), grid->Height(), QImage::Format_RGB32);
        grid->Widget()->render(&img);
        const TRect cell = grid->CellRect(grid->DataToRawColumn(name), grid->TopDataOffset() + DataRow);
        const QRgb c = img.pixel(cell.Left + 3, cell.Top + 2);
        return RGB(qRed(c), qGreen(c), qBlue(c));
    };
    const auto block = [&](int From, int To) {
        grid->Selection()->Rect()->Select(name, BookmarkWhere(table, QStringLiteral("Code"), Variant(From)), false);
        table->Locate(QStringLiteral("Code"), Variant(To), TLocateOptions());
        grid->Selection()->Rect()->Select(name, table->GetBookmark(), true);
        PumpDBGrid();
        ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
    };
    const TColor yellow = ColorToRGB(clYellow);
    // R1 to R3: both footers lie outside
    ASSERT_NO_FATAL_FAILURE(block(1, 3));
    EXPECT_EQ(footerColor(3), yellow);
    EXPECT_EQ(footerColor(6), yellow);
    // R3 to R2: the first group's footer lies between
    ASSERT_NO_FATAL_FAILURE(block(3, 2));
    EXPECT_EQ(footerColor(3), yellow);
    EXPECT_EQ(footerColor(6), yellow);
    // selected records, the current one among them
    grid->Selection()->Clear();
    for (int code : {1, 3, 2}) {
        table->Locate(QStringLiteral("Code"), Variant(code), TLocateOptions());
        grid->SelectedRows()->SetCurrentRowSelected(true);
    }
    PumpDBGrid();
    ASSERT_EQ(grid->Selection()->SelectionType(), gstRecordBookmarks);
    EXPECT_EQ(footerColor(3), yellow);
    EXPECT_EQ(footerColor(6), yellow);
    // its column, and everything
    grid->Selection()->Columns()->Select(Col(QStringLiteral("Name")), false);
    PumpDBGrid();
    ASSERT_EQ(grid->Selection()->SelectionType(), gstColumns);
    EXPECT_NE(footerColor(3), yellow);
    EXPECT_NE(footerColor(6), yellow);
    grid->Selection()->SelectAll();
    PumpDBGrid();
    EXPECT_NE(footerColor(3), yellow);
    EXPECT_NE(footerColor(6), yellow);
}

// The group footer's items stand under their columns: a column moved or added by code takes its
// item along or gets one, and the total in the group row goes with its column.
TEST_F(GroupedGrid, GroupFooterItemsFollowTheColumns)
{
    TGridDataGroupFooterEh* footer = ExpandedWithAFooter();
    AddLevel(QStringLiteral("Kind"));
    groups()->SetActive(true);
    TColumnEh* sum = Col(QStringLiteral("Sum"));
    footer->ColumnItems()->Items(footer->ColumnItems()->ItemIndexByColumn(sum))->SetValueType(gfvSumEh);
    PumpDBGrid();

    sum->SetIndex(0);
    PumpDBGrid();
    ASSERT_EQ(sum->Index(), 0);
    EXPECT_EQ(footer->ColumnItems()->ItemIndexByColumn(sum), 0);
    EXPECT_EQ(footer->ColumnItems()->Items(0)->ValueType(), gfvSumEh);

    TColumnEh* added = grid->Columns()->Add();
    added->SetFieldName(QStringLiteral("Code"));
    PumpDBGrid();
    EXPECT_EQ(footer->ColumnItems()->Count(), grid->Columns()->Count());
    EXPECT_EQ(footer->ColumnItems()->ItemIndexByColumn(added), added->Index());
}

// A summed column freed while the columns are being made anew, and the table re-sorted before
// they are done: the group footers read no column that is gone, and sum again once the column
// is back.
TEST_F(GroupedGrid, ASummedColumnFreedInAColumnsUpdateLeavesTheFootersNothingToRead)
{
    grid->Columns()->SetState(csCustomized);
    TGridDataGroupFooterColumnItemEh* item = SumByKind();
    PumpDBGrid();
    ASSERT_EQ(VarToStr(item->AggrValue(grid->DataGrouping()->GroupDataTree()->Root()->GetDataItem(0)->GetFooterItem(0))),
              QStringLiteral("10,5"));
    grid->Columns()->BeginUpdate();
    delete Col(QStringLiteral("Sum"));
    table->SortByFields(QStringLiteral("Name DESC"));
    grid->Columns()->Add()->SetFieldName(QStringLiteral("Sum"));
    grid->Columns()->EndUpdate();
    PumpDBGrid();
    TGridDataGroupFooterEh* footer = groups()->Footers()->Items(0);
    footer->ColumnItems()->Items(footer->ColumnItems()->ItemIndexByColumn(Col(QStringLiteral("Sum"))))->SetValueType(gfvSumEh);
    PumpDBGrid();
    EXPECT_EQ(Rows(), QStringList({"G:Kind: A (2)", "R3", "R1", "F", "G:Kind: B (1)", "R2", "F"}));
    TGroupDataTreeNodeEh* groupA = grid->DataGrouping()->GroupDataTree()->Root()->GetDataItem(0);
    TGridDataGroupFooterColumnItemsEh* items = footer->ColumnItems();
    EXPECT_EQ(VarToStr(items->Items(items->ItemIndexByColumn(Col(QStringLiteral("Sum"))))->AggrValue(groupA->GetFooterItem(0))),
              QStringLiteral("10,5"));
}

// A grouped grid that gets its table again sorts it by its markers; an ungrouped grid, or one
// whose titles do not drive sorting, leaves the order to whoever opened the table.
TEST_F(GroupedGrid, ATableBoundToAGroupedGridIsSortedByTheMarkers)
{
    // Stored columns, as a form has them, outlive the rebinding below.
    grid->Columns()->SetState(csCustomized);
    groups()->SetDefaultStateExpanded(true);
    AddLevel(QStringLiteral("Kind"));
    struct Case {
        bool grouped, autoSortMarking;
        int sorts;
    };
    for (const Case c : {Case{true, true, 1}, Case{false, true, 0}, Case{true, false, 0}}) {
        SCOPED_TRACE(testing::Message() << "grouped " << c.grouped << ", auto sort marking " << c.autoSortMarking);
        groups()->SetActive(c.grouped);
        grid->SetOptionsEh(c.autoSortMarking ? grid->OptionsEh() << dghAutoSortMarking
                                             : grid->OptionsEh() >> dghAutoSortMarking);
        table->SortByFields(QStringLiteral("Code"));
        Col(QStringLiteral("Code"))->Title()->SetSortMarker(smDownEh);
        int sorts = 0;
        grid->OnSortMarkingChanged = TNotifyEvent([&](TObject*) {
            ++sorts;
            EXPECT_EQ(grid->DataLink()->DataSet(), table) << "the grid already sees the table";
            table->SortByFields(QStringLiteral("Code DESC"));
        });

        grid->SetDataSource(nullptr);
        grid->SetDataSource(src);
        PumpDBGrid();
        grid->OnSortMarkingChanged = TNotifyEvent();
        EXPECT_EQ(sorts, c.sorts);
        if (c.sorts) {
            EXPECT_EQ(Rows(), QStringList({"G:Kind: A (2)", "R3", "R1", "G:Kind: B (1)", "R2"}));
        }
        Col(QStringLiteral("Code"))->Title()->SetSortMarker(smNoneEh);
    }
}

// A group row reads as its group's first record, but no record repeats a group row: the value
// of each group's first record shows, the repeats under it do not.
TEST_F(GroupedGrid, HiddenDuplicatesStartAgainUnderEveryGroupRow)
{
    TColumnEh* kind = Col(QStringLiteral("Kind"));
    kind->SetHideDuplicates(true);
    GroupByKind(true);
    ASSERT_EQ(Rows(), QStringList({"G:Kind: A (2)", "R1", "R3", "G:Kind: B (1)", "R2"}));
    grid->SetCol(grid->DataToRawColumn(Col(QStringLiteral("Code"))->Index()));
    PumpDBGrid();
    QImage img(grid->Width(), grid->Height(), QImage::Format_RGB32);
    grid->Widget()->render(&img);
    const auto ink = [&](int DataRow) {
        const TRect r = grid->CellRect(grid->DataToRawColumn(kind->Index()), grid->TopDataOffset() + DataRow);
        int n = 0;
        for (int y = r.Top; y < r.Bottom - 1; ++y)
            for (int x = r.Left; x < r.Right - 1; ++x)
                n += qGray(img.pixel(x, y)) < 110;
        return n;
    };
    EXPECT_GT(ink(1), 0) << "R1 under its group row";
    EXPECT_EQ(ink(2), 0) << "R3 repeats R1";
    EXPECT_GT(ink(4), 0) << "R2 under its group row";
}

// A row number that no node has (a record the tree does not hold) makes no other row current:
// the grid stays on its row and the table's cursor on its record.
TEST_F(GroupedGrid, ARowNumberWithoutANodeMovesNoRow)
{
    GroupByKind(true);
    table->Locate(QStringLiteral("Code"), Variant(2), TLocateOptions());
    PumpDBGrid();
    ASSERT_EQ(Rows(), QStringList({"G:Kind: A (2)", "R1", "R3", "G:Kind: B (1)", "R2"}));
    ASSERT_EQ(CurDataRow(), 4);
    for (const int viewNo : {-1, table->RecordCount() + 5})
        for (const bool showAll : {true, false}) {
            grid->SelectDataGroupNodeByViewNo(viewNo, showAll);
            PumpDBGrid();
            EXPECT_EQ(CurDataRow(), 4) << viewNo << " " << showAll;
            EXPECT_EQ(Code(), 2) << viewNo << " " << showAll;
        }
}

namespace {

// Group rows and group footers stand for no single record: their indicator cells show no
// record number, and they take the selection's colour only while everything is selected.
TEST_F(GroupedGrid, IndicatorCellsOfGroupRowsShowNoRecordAndNoRowSelection)
{
    grid->SetOptionsEh(grid->OptionsEh().Include(dghShowRecNo));
    ASSERT_NO_FATAL_FAILURE(SelectableByKindWithYellowFooters());
    // The current row is a record, away from the rows looked at.
    table->Locate(QStringLiteral("Code"), Variant(2), TLocateOptions());
    PumpDBGrid();
    for (int code : {1, 3, 2}) {
        table->Locate(QStringLiteral("Code"), Variant(code), TLocateOptions());
        grid->SelectedRows()->SetCurrentRowSelected(true);
    }
    PumpDBGrid();
    ASSERT_EQ(grid->Selection()->SelectionType(), gstRecordBookmarks);
    QImage img(grid->Width(), grid->Height(), QImage::Format_RGB32);
    grid->Widget()->render(&img);
    const auto number = [&](int DataRow) {
        const TRect r = grid->CellRect(0, grid->TopDataOffset() + DataRow);
        int ink = 0;
        for (int y = r.Top + 2; y < r.Bottom - 2; ++y)
            for (int x = r.Left + 2; x < r.Right - 11; ++x)
                ink += qGray(img.pixel(x, y)) < 110;
        return ink;
    };
    const auto back = [&](int DataRow) {
        const TRect r = grid->CellRect(0, grid->TopDataOffset() + DataRow);
        const QRgb c = img.pixel(r.Left + 2, r.Bottom - 3);
        return RGB(qRed(c), qGreen(c), qBlue(c));
    };
    EXPECT_GT(number(1), 0) << "a record row";
    const TColor plain = ColorToRGB(grid->IndicatorParams()->Color());
    EXPECT_NE(back(1), plain) << "a selected record row";
    for (int row : {0, 3, 4, 6}) {
        EXPECT_EQ(number(row), 0) << row;
        EXPECT_EQ(back(row), plain) << row;
    }
    grid->Selection()->SelectAll();
    PumpDBGrid();
    grid->Widget()->render(&img);
    for (int row : {0, 3})
        EXPECT_EQ(back(row), back(1)) << row;
}

// The view a print or an export takes before it opens every group and walks the table comes
// back whole: the groups the user opened, and only those, the current row (a record, a group
// row, a group footer) and the scroll; also after the tree was built anew meanwhile.
TEST_F(GroupedGrid, AKeptViewComesBackAfterEveryGroupWasOpenedAndTheTableWalked)
{
    for (int code = 4; code < 64; ++code)
        AddDBGridRow(table, code, QStringLiteral("N%1").arg(code), Variant(double(code)), QString(QChar(u'A' + code % 6)));
    ExpandedWithAFooter();
    GroupByKind(false);
    groups()->DBGroupLevel(0)->CollapseNodes();
    PumpDBGrid();
    const auto groupRow = [&](const QString& Kind) {
        for (int i = 0; i < DataRowCount(); ++i)
            if (Rows()[i].startsWith(QStringLiteral("G:Kind: ") + Kind + u' '))
                return RowNode(i);
        return static_cast<TGroupDataTreeNodeEh*>(nullptr);
    };
    const auto openGroups = [&] {
        QStringList open;
        for (int i = 0; i < DataRowCount(); ++i)
            if (RowNode(i) && RowNode(i)->NodeType() == dntDataGroupEh && RowNode(i)->Expanded())
                open << Rows()[i];
        return open;
    };
    const auto footerAfter = [&](const QString& Kind) {
        for (int i = grid->DataGrouping()->GroupDataTree()->IndexOfVisibleNode(groupRow(Kind)); i < DataRowCount(); ++i)
            if (Rows()[i] == QStringLiteral("F"))
                return RowNode(i);
        return static_cast<TGroupDataTreeNodeEh*>(nullptr);
    };
    groupRow(QStringLiteral("B"))->SetExpanded(true);
    groupRow(QStringLiteral("D"))->SetExpanded(true);
    PumpDBGrid();
    ASSERT_GT(grid->VertAxis()->RolLen(), grid->VertAxis()->RolClientLen()) << "nothing to scroll";

    const struct {
        const char* Name;
        std::function<TGroupDataTreeNodeEh*()> Row;
        bool Rebuild;
    } cases[] = {
        {"a record of D", [&] { return RowNode(DataRowCount() - 8); }, false},
        {"the group row of B", [&] { return groupRow(QStringLiteral("B")); }, false},
        {"the closed group row of E", [&] { return groupRow(QStringLiteral("E")); }, false},
        {"the footer of B", [&] { return footerAfter(QStringLiteral("B")); }, false},
        {"a record of B, the tree built anew", [&] { return RowNode(3); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        grid->SetCurGroupDataNode(c.Row(), true);
        PumpDBGrid();
        grid->SetVertScrollPos(grid->VertAxis()->CheckRolStartVisPos(37));
        PumpDBGrid();
        const QStringList open = openGroups();
        const QString current = Rows()[CurDataRow()];
        const int row = CurDataRow();
        const int64_t scroll = grid->VertScrollPos();
        const int code = Code();
        ASSERT_EQ(open.size(), 2);

        {
            TDBGridEhGroupViewEh view(grid);
            groups()->DBGroupLevel(0)->ExpandNodes();
            for (table->First(); !table->Eof(); table->Next()) {
            }
            if (c.Rebuild) {
                groups()->SetActive(false);
                groups()->SetActive(true);
            }
            PumpDBGrid();
            groups()->DBGroupLevel(0)->CollapseNodes();
            PumpDBGrid();
            view.Restore();
        }
        PumpDBGrid();
        EXPECT_EQ(openGroups(), open);
        EXPECT_EQ(CurDataRow(), row);
        EXPECT_EQ(Rows()[CurDataRow()], current);
        EXPECT_EQ(grid->VertScrollPos(), scroll);
        EXPECT_EQ(Code(), code);
    }
}

}  // namespace

// A grouped grid that loses its table, however it loses it, keeps no node of the table's records
// nor the groups they leave empty, and groups the table's rows again when it gets it back.
TEST_F(GroupedGrid, LosingItsTableLeavesTheGroupTreeEmpty)
{
    // Columns of its own, which stay when the table goes.
    for (int i = 0; i < grid->Columns()->Count(); ++i)
        grid->Columns()->Items(i)->SetStored(true);
    GroupByKind(true);
    const QStringList grouped{"G:Kind: A (2)", "R1", "R3", "G:Kind: B (1)", "R2"};
    ASSERT_EQ(Rows(), grouped);
    TGridGroupDataTreeEh* tree = groups()->GroupDataTree();
    const struct {
        const char* Way;
        std::function<void()> Lose, GetBack;
    } ways[] = {
        {"the table closed", [&] { table->Close(); }, [&] { table->Open(); }},
        {"the source's table unset", [&] { src->SetDataSet(nullptr); }, [&] { src->SetDataSet(table); }},
        {"the grid's source unset", [&] { grid->SetDataSource(nullptr); }, [&] { grid->SetDataSource(src); }},
        {"the table freed", [&] { delete table; }, nullptr},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        way.Lose();
        PumpDBGrid();
        EXPECT_EQ(tree->Root()->Count(), 0);
        EXPECT_EQ(tree->FlatVisibleCount(), 0);
        EXPECT_EQ(grid->GroupDataNodeOfRow(0), nullptr);
        grid->Widget()->grab();
        Key(Qt::Key_Down);
        if (!way.GetBack)
            break;
        way.GetBack();
        PumpDBGrid();
        EXPECT_EQ(Rows(), grouped);
    }
}

namespace {

// A grid grouped by a variant field whose values are of different kinds.
class GroupedByMixedKeys : public DBGridOnFormOf<> {
public:
    TMemTableEh* table = nullptr;

    void SetUp() override
    {
        DBGridOnFormOf<>::SetUp();
        table = Create<TMemTableEh>(form.get());
        table->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
        table->FieldDefs()->Add(QStringLiteral("Part"), ftString, 5);
        table->FieldDefs()->Add(QStringLiteral("Key"), ftVariant);
        table->CreateDataSet();
        const Variant keys[] = {Variant(QStringLiteral("B")), Variant(7), Variant(QStringLiteral("A")), Variant(7),
                                Variant::Null(), Variant(2.5)};
        int code = 0;
        for (const Variant& key : keys) {
            table->AppendRecord({Variant(code + 1), Variant(QLatin1String(code < 3 ? "X" : "Y")), key});
            ++code;
        }
        table->First();
        Bind(table);
        grid->DataGrouping()->SetDefaultStateExpanded(true);
    }
    void GroupBy(const char* Field)
    {
        static_cast<TDBGridEhDataGroupLevelEh*>(grid->DataGrouping()->GroupLevels()->Add())
            ->SetColumn(grid->FindFieldColumn(QLatin1String(Field)));
    }
    // "G:<key>" for a group row, "R<code>" for a record.
    QStringList Rows()
    {
        QStringList out;
        for (int i = grid->TopDataOffset(); i < grid->RowCount(); ++i) {
            TGroupDataTreeNodeEh* n = grid->GroupDataNodeOfRow(i - grid->TopDataOffset());
            if (!n)
                out << QStringLiteral("-");
            else if (n->NodeType() == dntDataGroupEh)
                out << QStringLiteral("G:") + n->DisplayValue();
            else if (n->NodeType() == dntDataSetRecordEh) {
                table->InstantReadEnter(n->DataSetRecordViewNo());
                out << QStringLiteral("R%1").arg(table->FieldByName(QStringLiteral("Code"))->AsInteger());
                table->InstantReadLeave();
            }
        }
        return out;
    }
};

}  // namespace

// Keys of different kinds are put in the one order of values (empty first, numbers, texts): each
// key gets its group and every record stays in the grid, through edits and refreshes.
TEST_F(GroupedByMixedKeys, EveryKeyGetsItsGroupInTheOneOrderOfValues)
{
    GroupBy("Key");
    ASSERT_NO_THROW(grid->DataGrouping()->SetActive(true));
    PumpDBGrid();
    EXPECT_EQ(Rows(), QStringList({"G:", "R5", "G:2,5", "R6", "G:7", "R2", "R4", "G:A", "R3", "G:B", "R1"}));
    grid->DataGrouping()->GroupLevels()->Items(0)->SetSortOrder(soDescEh);
    PumpDBGrid();
    EXPECT_EQ(Rows(), QStringList({"G:B", "R1", "G:A", "R3", "G:7", "R2", "R4", "G:2,5", "R6", "G:", "R5"}));
    grid->DataGrouping()->GroupLevels()->Items(0)->SetSortOrder(soAscEh);
    PumpDBGrid();

    // A record whose key changes kind moves to the group of its new key.
    ASSERT_TRUE(table->Locate(QStringLiteral("Code"), Variant(3), {}));
    table->Edit();
    table->FieldByName(QStringLiteral("Key"))->SetValue(Variant(7));
    ASSERT_NO_THROW(table->Post());
    PumpDBGrid();
    EXPECT_EQ(Rows(), QStringList({"G:", "R5", "G:2,5", "R6", "G:7", "R2", "R3", "R4", "G:B", "R1"}));
    ASSERT_NO_THROW(table->Refresh());
    PumpDBGrid();
    EXPECT_EQ(Rows(), QStringList({"G:", "R5", "G:2,5", "R6", "G:7", "R2", "R3", "R4", "G:B", "R1"}));
    grid->Widget()->grab();
}

// The largest and smallest of values of different kinds, in the same order, follow the records
// that come and go.
TEST_F(GroupedByMixedKeys, GroupFootersTakeTheLargestAndSmallestInTheOneOrderOfValues)
{
    GroupBy("Part");
    TDBGridEhDataGroupsEh* groups = grid->DataGrouping();
    TGridDataGroupFooterEh* most = groups->Footers()->Add();
    TGridDataGroupFooterEh* least = groups->Footers()->Add();
    most->SetVisible(true);
    least->SetVisible(true);
    TColumnEh* key = grid->FindFieldColumn(QStringLiteral("Key"));
    TGridDataGroupFooterColumnItemEh* max = most->ColumnItems()->Items(most->ColumnItems()->ItemIndexByColumn(key));
    TGridDataGroupFooterColumnItemEh* min = least->ColumnItems()->Items(least->ColumnItems()->ItemIndexByColumn(key));
    max->SetValueType(gfvMaxEh);
    min->SetValueType(gfvMinEh);
    ASSERT_NO_THROW(groups->SetActive(true));
    PumpDBGrid();
    auto footers = [&] {
        QStringList out;
        for (int i = 0; i < grid->RowCount() - grid->TopDataOffset(); ++i) {
            TGroupDataTreeNodeEh* n = grid->GroupDataNodeOfRow(i);
            if (n && n->NodeType() == dntDataGroupFooterEh)
                out << VarToStr((n->DataGroupFooter() == most ? max : min)->AggrValue(n));
        }
        return out;
    };
    EXPECT_EQ(footers(), QStringList({"B", "7", "7", "2,5"}));
    ASSERT_TRUE(table->Locate(QStringLiteral("Code"), Variant(1), {}));
    ASSERT_NO_THROW(table->Delete());
    PumpDBGrid();
    EXPECT_EQ(footers(), QStringList({"A", "7", "7", "2,5"}));
    grid->Widget()->grab();
}

// A group footer reads as the grid's own footer of its column does, over every number type: a
// sum of doubles without the residue of its parts, the item's format on each type, and an
// average to four decimals unless the item's format says otherwise.
TEST_F(GroupedGrid, GroupFootersShowEveryNumberTypeAsTheGridsOwnFootersDo)
{
    const QString nbsp = FormatSettings.ThousandSeparator;
    const char* const formats[] = {"", "0.####", "#,##0.00"};
    struct TKind {
        std::vector<Variant> Values;
        QStringList Sum, Avg;   // by format
    };
    const TKind whole{{Variant(1), Variant(1), Variant(2)}, {"4", "4", "4,00"}, {"1,3333", "1,3333", "1,33"}};
    // 98857,9416 - 8707,6563 - 85611,8973 as doubles leave a residue in the fifteenth digit.
    const TKind fraction{{Variant(98857.9416), Variant(-8707.6563), Variant(-85611.8973)},
                         {"4538,388", "4538,388", "4" + nbsp + "538,39"},
                         {"1512,796", "1512,796", "1" + nbsp + "512,80"}};
    // A currency field without a format shows money.
    TKind money = fraction;
    money.Sum[0] = FloatToStrF(4538.388, ffCurrency, 15, FormatSettings.CurrencyDecimals);
    struct TType {
        const char* Field;
        TFieldType Type;
        int Size;
        const TKind* Kind;
    };
    const TType types[] = {{"Small", ftSmallint, 0, &whole},     {"Int", ftInteger, 0, &whole},
                           {"Large", ftLargeint, 0, &whole},     {"Word", ftWord, 0, &whole},
                           {"LongW", ftLongWord, 0, &whole},     {"Short", ftShortint, 0, &whole},
                           {"Byte", ftByte, 0, &whole},          {"Flt", ftFloat, 0, &fraction},
                           {"Ext", ftExtended, 0, &fraction},    {"Cur", ftCurrency, 0, &money},
                           {"Bcd", ftBCD, 4, &fraction},         {"Fmt", ftFMTBcd, 4, &fraction}};
    auto* typed = Create<TMemTableEh>(form.get());
    typed->FieldDefs()->Add(QStringLiteral("Kind"), ftString, 5);
    for (const TType& t : types)
        typed->FieldDefs()->Add(QString::fromLatin1(t.Field), t.Type, t.Size);
    typed->CreateDataSet();
    for (size_t r = 0; r < 3; ++r) {
        typed->Append();
        typed->FieldByName(QStringLiteral("Kind"))->SetAsString(QStringLiteral("A"));
        for (const TType& t : types)
            typed->FieldByName(QString::fromLatin1(t.Field))->SetValue(t.Kind->Values[r]);
        typed->Post();
    }
    Bind(typed);
    grid->Columns()->Clear();
    for (int i = 0; i < typed->FieldCount(); ++i) {
        TColumnEh* c = grid->Columns()->Add();
        c->SetFieldName(typed->Fields()->Fields(i)->FieldName());
        c->SetWidth(38);
        c->Footer()->SetValueType(i > 0 ? fvtSum : fvtNon);
    }
    grid->SetFooterRowCount(1);
    grid->SumList()->SetActive(true);
    TGridDataGroupFooterEh* sums = ExpandedWithAFooter();
    TGridDataGroupFooterEh* avgs = groups()->Footers()->Add();
    avgs->SetVisible(true);
    AddLevel(QStringLiteral("Kind"));
    groups()->SetActive(true);
    for (int i = 1; i < grid->Columns()->Count(); ++i) {
        sums->ColumnItems()->Items(i)->SetValueType(gfvSumEh);
        avgs->ColumnItems()->Items(i)->SetValueType(gfvAvgEh);
    }
    // The texts the grid paints in the group footers, by footer item.
    std::map<TGridDataGroupFooterColumnItemEh*, QString> painted;
    grid->OnDataGroupGetFooterParams = [&](TCustomDBGridEh*, TGroupDataTreeNodeEh*, TGridDataGroupFooterColumnItemEh* Item,
                                           TGroupFooterParamsEh* Params) { painted[Item] = Params->FText; };
    for (int f = 0; f < 3; ++f) {
        const QString format = QString::fromLatin1(formats[f]);
        for (int i = 1; i < grid->Columns()->Count(); ++i) {
            sums->ColumnItems()->Items(i)->SetDisplayFormat(format);
            avgs->ColumnItems()->Items(i)->SetDisplayFormat(format);
            grid->Columns()->Items(i)->Footer()->SetDisplayFormat(format);
        }
        painted.clear();
        grid->Invalidate();
        grid->Repaint();
        for (size_t t = 0; t < std::size(types); ++t) {
            const int i = int(t) + 1;
            const QString what = QStringLiteral("%1 with \"%2\"").arg(QLatin1String(types[t].Field), format);
            EXPECT_EQ(painted[sums->ColumnItems()->Items(i)], types[t].Kind->Sum[f]) << "sum of " << what.toStdString();
            EXPECT_EQ(painted[avgs->ColumnItems()->Items(i)], types[t].Kind->Avg[f]) << "average of " << what.toStdString();
            QString own;
            grid->GetFooterValue(0, grid->Columns()->Items(i), own);
            EXPECT_EQ(own, types[t].Kind->Sum[f]) << "the grid's own sum of " << what.toStdString();
        }
    }
}
