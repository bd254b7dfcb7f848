// A new record of a grouped grid dropped again, by Esc or by moving off it untouched: it goes,
// nothing half-made stays in the table, the group rows and footers are those of a fresh grouping,
// and the current row is the one the user was next to. Also the table's own steps that take its
// last row away.
#include "support/DBGridFixtures.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <functional>
#include <string>

using namespace testsupport;

namespace {

class CancelInsert : public DBGridOverMemTable {
public:
    TDBGridEhDataGroupsEh* groups() { return grid->DataGrouping(); }
    TColumnEh* Col(const QString& FieldName) { return grid->FindFieldColumn(FieldName); }
    TGridDataGroupFooterColumnItemEh* sumItem = nullptr;

    // Grouped by Kind, all groups open, a group footer and a grid footer summing Sum:
    //   G:A  R1  R3  F:10.5  G:B  R2  F:20
    void Group()
    {
        groups()->SetDefaultStateExpanded(true);
        TGridDataGroupFooterEh* footer = groups()->Footers()->Add();
        footer->SetVisible(true);
        auto* level = static_cast<TDBGridEhDataGroupLevelEh*>(groups()->GroupLevels()->Add());
        level->SetColumn(Col(QStringLiteral("Kind")));
        groups()->SetActive(true);
        sumItem = footer->ColumnItems()->Items(footer->ColumnItems()->ItemIndexByColumn(Col(QStringLiteral("Sum"))));
        sumItem->SetValueType(gfvSumEh);
        PumpDBGrid();
    }
    void GridFooter()
    {
        grid->SetFooterRowCount(1);
        grid->SumList()->SetActive(true);
        Col(QStringLiteral("Sum"))->Footer()->SetValueType(fvtSum);
        PumpDBGrid();
    }
    QString GridFooterText()
    {
        QString text;
        grid->GetFooterValue(0, Col(QStringLiteral("Sum")), text);
        return text;
    }
    TGroupDataTreeNodeEh* RowNode(int DataRow) { return grid->GroupDataNodeOfRow(DataRow); }
    int DataRowCount() { return grid->RowCount() - grid->TopDataOffset(); }
    int CurDataRow() { return grid->Row() - grid->TopDataOffset(); }
    int Code() { return table->FieldByName(QStringLiteral("Code"))->AsInteger(); }
    void Key(int QtKey)
    {
        QKeyEvent press(QEvent::KeyPress, QtKey, Qt::NoModifier);
        QApplication::sendEvent(grid->Widget(), &press);
        QKeyEvent release(QEvent::KeyRelease, QtKey, Qt::NoModifier);
        QApplication::sendEvent(grid->Widget(), &release);
        PumpDBGrid();
    }
    // One word per row: "G:<text>", "R<code>" (read without moving the cursor; "R-" for a record
    // without a code) or "F:<sum>".
    QString RowText(int DataRow)
    {
        TGroupDataTreeNodeEh* n = RowNode(DataRow);
        if (!n)
            return QStringLiteral("-");
        if (n->NodeType() == dntDataGroupEh)
            return QStringLiteral("G:") + n->DataGroupLevel()->GetGroupRowText(n);
        if (n->NodeType() == dntDataGroupFooterEh)
            return QStringLiteral("F:") + VarToStr(sumItem->AggrValue(n));
        table->InstantReadEnter(n->DataSetRecordViewNo());
        TField* code = table->FieldByName(QStringLiteral("Code"));
        const QString text = code->IsNull() ? QStringLiteral("R-") : QStringLiteral("R%1").arg(code->AsInteger());
        table->InstantReadLeave();
        return text;
    }
    QStringList RowList()
    {
        QStringList out;
        for (int i = 0; i < DataRowCount(); ++i)
            out << RowText(i);
        return out;
    }
    std::string Rows() { return RowList().join(QStringLiteral(" | ")).toStdString(); }
    // The rows a grouping built afresh over the table shows.
    std::string FreshRows()
    {
        groups()->SetActive(false);
        PumpDBGrid();
        groups()->SetActive(true);
        PumpDBGrid();
        return Rows();
    }
    int FlatRowOf(const QString& Text) { return int(RowList().indexOf(Text)); }
    void SelectGroupRow(int DataRow)
    {
        grid->SetCurGroupDataNode(RowNode(DataRow), true);
        PumpDBGrid();
    }
    // Steps that start a new record: Insert on a group row, a key on a record.
    std::function<void()> InsertOnGroupRow(int DataRow)
    {
        return [this, DataRow] {
            SelectGroupRow(DataRow);
            Key(Qt::Key_Insert);
        };
    }
    std::function<void()> KeyOnRecord(int Code, int QtKey)
    {
        return [this, Code, QtKey] {
            table->Locate(QStringLiteral("Code"), Variant(Code), TLocateOptions());
            PumpDBGrid();
            Key(QtKey);
        };
    }
};

TEST_F(CancelInsert, EscTakesTheInsertBackAndLeavesTheRecordTheUserWasNextTo)
{
    const std::string withFooters = "G:Kind: A (2) | R1 | R3 | F:10,5 | G:Kind: B (1) | R2 | F:20";
    const std::string withoutFooters = "G:Kind: A (2) | R1 | R3 | G:Kind: B (1) | R2";
    struct Case {
        const char* what;
        bool group;
        bool footers;
        std::function<void()> insert;  // from the first record, ends with the table inserting
        std::string inserting;         // the rows while it inserts ("R-" is the new record)
        bool touched;                  // the new record got a value before Esc
        int code;                      // the current record after Esc
    };
    const Case cases[] = {
        // The new record closes group B, and record 3 of group A follows it in the table.
        {"Insert on a group row whose last record is not the table's last", true, true, InsertOnGroupRow(4),
         "G:Kind: A (2) | R1 | R3 | F:10,5 | G:Kind: B (2) | R2 | R- | F:20", false, 2},
        // Moving to the previous record without cancelling first would post this one.
        {"the same, the new record holding a value", true, true, InsertOnGroupRow(4),
         "G:Kind: A (2) | R1 | R3 | F:10,5 | G:Kind: B (2) | R2 | R- | F:20", true, 2},
        {"Down on the last row, a record that is not the table's last", true, false, KeyOnRecord(2, Qt::Key_Down),
         "G:Kind: A (2) | R1 | R3 | G:Kind: B (2) | R2 | R-", true, 2},
        {"Insert on a group row whose last record is the table's last", true, true, InsertOnGroupRow(0),
         "G:Kind: A (3) | R1 | R3 | R- | F:10,5 | G:Kind: B (1) | R2 | F:20", true, 3},
        {"Insert on a record in the middle of its group", true, true, KeyOnRecord(3, Qt::Key_Insert),
         "G:Kind: A (3) | R1 | R- | R3 | F:10,5 | G:Kind: B (1) | R2 | F:20", true, 3},
        {"Insert without grouping", false, false, KeyOnRecord(2, Qt::Key_Insert), "", true, 2},
    };
    Group();
    GridFooter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        groups()->Footers()->Items(0)->SetVisible(c.footers);
        groups()->SetActive(c.group);
        table->First();
        PumpDBGrid();
        const std::string rows = c.footers ? withFooters : withoutFooters;
        if (c.group) {
            ASSERT_EQ(Rows(), rows);
        }
        c.insert();
        ASSERT_EQ(table->State(), dsInsert);
        if (c.group) {
            ASSERT_EQ(Rows(), c.inserting);
        }
        if (c.touched)
            table->FieldByName(QStringLiteral("Sum"))->SetAsFloat(100);
        Key(Qt::Key_Escape);
        EXPECT_EQ(table->State(), dsBrowse);
        EXPECT_EQ(table->RecordCount(), 3);
        EXPECT_EQ(Code(), c.code);
        EXPECT_EQ(GridFooterText(), QStringLiteral("30,5"));
        if (!c.group) {
            EXPECT_EQ(grid->Row() - grid->TopDataOffset(), table->RecNo() - 1);
            continue;
        }
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(CurDataRow(), FlatRowOf(QStringLiteral("R%1").arg(c.code)));
        EXPECT_EQ(grid->CurGroupDataNode(), RowNode(CurDataRow()));
        EXPECT_EQ(FreshRows(), rows);
    }
}

// The table's own steps that take its last row away: the grid must not pick a row while the
// dataset has no cursor yet, or it moves the dataset to the first record.
TEST_F(CancelInsert, TheLastRowGoingLeavesTheCursorOnTheRecordBeforeIt)
{
    struct Case {
        const char* what;
        std::function<void()> step;
        std::string rows;
        int code;
    };
    const Case cases[] = {
        {"an append cancelled by the application",
         [&] {
             table->Append();
             PumpDBGrid();
             table->Cancel();
         },
         "G:Kind: A (2) | R1 | R3 | F:10,5 | G:Kind: B (1) | R2 | F:20", 3},
        {"the last record deleted", [&] { table->Delete(); },
         "G:Kind: A (1) | R1 | F:10,5 | G:Kind: B (1) | R2 | F:20", 2},
    };
    Group();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table->Last();
        PumpDBGrid();
        c.step();
        PumpDBGrid();
        EXPECT_EQ(Code(), c.code);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(CurDataRow(), FlatRowOf(QStringLiteral("R%1").arg(c.code)));
    }
}

// Up or Down from a new record nobody touched drops it and moves from where it stood, not from
// the record it had pushed down.
TEST_F(CancelInsert, AMoveFromAnUntouchedNewRecordStartsWhereItStood)
{
    const std::string rows = "G:Kind: A (2) | R1 | R3 | F:10,5 | G:Kind: B (1) | R2 | F:20";
    struct Case {
        const char* what;
        std::function<void()> insert;
        int key;
        int row;   // the current flat row after the move
        int code;  // the record the table is on
    };
    const Case cases[] = {
        {"Up from the end of group B, record 3 of group A after it", InsertOnGroupRow(4), Qt::Key_Up, 5, 2},
        {"Down from the end of group B: the group's footer", InsertOnGroupRow(4), Qt::Key_Down, 6, 2},
        {"Up from the end of the table", InsertOnGroupRow(0), Qt::Key_Up, 2, 3},
        {"Up from the middle of group A", KeyOnRecord(3, Qt::Key_Insert), Qt::Key_Up, 1, 1},
        {"Down from the middle of group A", KeyOnRecord(3, Qt::Key_Insert), Qt::Key_Down, 2, 3},
    };
    Group();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table->First();
        PumpDBGrid();
        c.insert();
        ASSERT_EQ(table->State(), dsInsert);
        Key(c.key);
        EXPECT_EQ(table->State(), dsBrowse);
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(CurDataRow(), c.row);
        EXPECT_EQ(grid->CurGroupDataNode(), RowNode(c.row));
        EXPECT_EQ(Code(), c.code);
    }
}

}  // namespace
