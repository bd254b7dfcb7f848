// A block of cells chosen in the result grid as the program shows it after "Обновить": grouped by
// counterparty, two groups open, sorted by a title click. Chosen with Shift and the arrows across
// the two groups, or by a mouse drag within one group and across two; Ctrl+C (which the form does
// not offer until copying is switched on) puts exactly the records the block paints, in the order
// shown, with the column footers after them; Esc drops a block also on a group row; and the
// window's CSV export still writes the whole result.
#include "support/ProgramUnderWindowManager.h"

#include "components/output/export/ReadBack.h"
#include "platform/vcl/Clipbrd.h"
#include <QThread>

using namespace journey;

namespace {

class SelectionJourney : public ProgramAsMainWindow {
protected:
    TMemTableEh* Result() { return dm->CompareMemTableEh; }

    // The record a row of the flat list shows: its bookmark and invoice number.
    TBookmark BookmarkOfRow(int FlatIndex, QString* Invoice = nullptr)
    {
        TInstantReadGuardEh read(Result(), Tree()->GetFlatVisibleItem(FlatIndex)->DataSetRecordViewNo());
        if (Invoice)
            *Invoice = Result()->FieldByName(QStringLiteral("invoicefullname"))->AsString();
        return Result()->Bookmark();
    }
    // The invoice numbers of the records whose cell in the column is painted as selected, top
    // to bottom as shown.
    QStringList PaintedSelected(int DataCol)
    {
        QStringList out;
        for (int i = 0; i < Tree()->FlatVisibleCount(); ++i) {
            if (Tree()->GetFlatVisibleType(i) != dntDataSetRecordEh)
                continue;
            QString invoice;
            const TBookmark bm = BookmarkOfRow(i, &invoice);
            if (Grid()->Selection()->DataCellSelected(DataCol, bm))
                out << invoice;
        }
        return out;
    }
    // The flat indexes of the records of a counterparty's group.
    std::vector<int> RecordRowsOf(const QString& Group)
    {
        std::vector<int> rows;
        const int at = FlatIndexOfGroup(Group);
        for (int i = at + 1; at >= 0 && i < Tree()->FlatVisibleCount() && Tree()->GetFlatVisibleType(i) == dntDataSetRecordEh; ++i)
            rows.push_back(i);
        return rows;
    }
    // Two neighbouring counterparties with at least two records each, both groups opened.
    std::pair<QString, QString> OpenTwoNeighbouringGroups()
    {
        std::vector<QString> groups;
        for (int i = 0; i < Tree()->FlatVisibleCount(); ++i)
            if (Tree()->GetFlatVisibleType(i) == dntDataGroupEh)
                groups.push_back(Tree()->GetFlatVisibleItem(i)->DisplayValue());
        for (size_t g = 0; g + 1 < groups.size(); ++g) {
            for (size_t k = g; k <= g + 1; ++k) {
                TGroupDataTreeNodeEh* node = Tree()->GetFlatVisibleItem(FlatIndexOfGroup(groups[k]));
                if (!node->Expanded())
                    ToggleGroup(groups[k]);
            }
            if (RecordRowsOf(groups[g]).size() >= 2 && RecordRowsOf(groups[g + 1]).size() >= 2)
                return {groups[g], groups[g + 1]};
        }
        return {};
    }

    // The left button pressed on one cell, the mouse moved to another and let go there.
    void Drag(int FromFlat, int FromCol, int ToFlat, int ToCol)
    {
        // Esc first: a press on a cell of the block before would not start a new one
        Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        const TPoint from = CellCentre(FromFlat, FromCol);
        const TPoint to = CellCentre(ToFlat, ToCol);
        QWidget* widget = Grid()->Widget();
        auto send = [&](QEvent::Type type, TPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
            const QPoint g = Global(Grid(), p);
            QMouseEvent e(type, widget->mapFromGlobal(g), g, button, buttons, Qt::NoModifier);
            QApplication::sendEvent(widget, &e);
            testsupport::WaitEvents(30);
        };
        // A drag starts with a single press: the hand rests longer than the double-click time
        // since an earlier click (ClickRow on the same cell makes one when the steps between are
        // quick), as a user's would.
        QThread::msleep(GetDoubleClickTime() + 50);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // through the middle of the way, as a hand moves
        send(QEvent::MouseMove, TPoint((from.X + to.X) / 2, (from.Y + to.Y) / 2), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    // Ctrl+C in the grid: the text put on the clipboard, by lines.
    QStringList CopiedLines()
    {
        Clipboard()->SetAsText(QStringLiteral("nothing copied"));
        Key(Qt::Key_C, Qt::ControlModifier);
        return Clipboard()->AsText().split(QStringLiteral("\r\n"));
    }
    // The copied block holds the records painted as selected, in their order, between the
    // title line and the column footers of the block's columns (one footer line, no group's).
    void ExpectCopyIsThePaintedBlock(int LeftCol, int RightCol, const QStringList& Painted)
    {
        const QStringList lines = CopiedLines();
        ASSERT_EQ(lines.size(), 1 + Painted.size() + Grid()->FooterRowCount()) << lines.join(u'\n').toStdString();
        QStringList titles, copied;
        for (int c = LeftCol; c <= RightCol; ++c)
            titles << Grid()->Columns()->Items(c)->Title()->Caption();
        EXPECT_EQ(lines.front(), titles.join(u'\t'));
        for (qsizetype i = 1; i <= Painted.size(); ++i) {
            const QStringList cells = lines[i].split(u'\t');
            EXPECT_EQ(cells.size(), RightCol - LeftCol + 1) << lines[i].toStdString();
            copied << cells.front();
        }
        EXPECT_EQ(copied, Painted);
        QStringList footer;
        for (int c = LeftCol; c <= RightCol; ++c) {
            QString text;
            Grid()->GetFooterValue(0, Grid()->Columns()->Items(c), text);
            footer << text;
        }
        EXPECT_EQ(lines.back(), footer.join(u'\t'));
    }
};

TEST_F(SelectionJourney, BlocksAcrossGroupsCopyTheRecordsTheyPaint)
{
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_TRUE(GiveKeyboard(Grid()));
    // sorted by "КК - Excel": within a group the records follow the table's new order
    Click(Grid(), TitlePoint(Grid()->FindFieldColumn(QStringLiteral("ndsexcel"))->Index()));
    const auto [first, second] = OpenTwoNeighbouringGroups();
    ASSERT_FALSE(second.isEmpty()) << "no two neighbouring groups of two records";

    // Shift and the arrows, from the last but one record of the first group into the second:
    // the block crosses the second group's row.
    {
        SCOPED_TRACE("Shift and the arrows");
        const std::vector<int> rows = RecordRowsOf(first);
        ClickRow(rows[rows.size() - 2], 1);
        Key(Qt::Key_Right, Qt::ShiftModifier);
        Key(Qt::Key_Right, Qt::ShiftModifier);
        for (int i = 0; i < 4; ++i)
            Key(Qt::Key_Down, Qt::ShiftModifier);
        ASSERT_EQ(Grid()->Selection()->SelectionType(), gstRectangle);
        const QStringList painted = PaintedSelected(1);
        QString lastOfFirst, firstOfSecond;
        BookmarkOfRow(rows.back(), &lastOfFirst);
        BookmarkOfRow(RecordRowsOf(second).front(), &firstOfSecond);
        EXPECT_TRUE(painted.contains(lastOfFirst) && painted.contains(firstOfSecond)) << painted.join(u' ').toStdString();
        EXPECT_EQ(PaintedSelected(4), QStringList()) << "a column right of the block";
        // The form offers no copying in the result grid; switched on, it shows what a block holds.
        EXPECT_EQ(CopiedLines(), QStringList{QStringLiteral("nothing copied")});
        Grid()->SetEditActions(TGridEditActionsEh{geaCopyEh});
        ExpectCopyIsThePaintedBlock(1, 3, painted);

        // the window's export writes the whole result, whatever block is chosen
        const QString csv = dir.filePath(QStringLiteral("Блок.csv"));
        user.ThenFiles({csv}).Then(IDOK);
        Key(Qt::Key_T, Qt::ControlModifier);
        EXPECT_EQ(int(readback::ReadCsv(csv).size()), 1 + Result()->RecordCount() + Grid()->FooterRowCount());
    }

    // Back up onto the second group's row, the block still standing: Esc there drops it as it
    // does on a record.
    {
        SCOPED_TRACE("Esc on a group row");
        ASSERT_TRUE(GiveKeyboard(Grid()));
        Key(Qt::Key_Up, Qt::ShiftModifier);
        Key(Qt::Key_Up, Qt::ShiftModifier);
        ASSERT_EQ(Grid()->CurGroupDataNode()->NodeType(), dntDataGroupEh);
        ASSERT_EQ(Grid()->Selection()->SelectionType(), gstRectangle);
        Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        EXPECT_EQ(Grid()->Selection()->SelectionType(), gstNon);
        EXPECT_EQ(PaintedSelected(1), QStringList());
    }

    // A drag from one record to the next of the same group takes both.
    {
        SCOPED_TRACE("a drag within one group");
        const std::vector<int> rows = RecordRowsOf(first);
        QString a, b;
        BookmarkOfRow(rows[0], &a);
        BookmarkOfRow(rows[1], &b);
        Drag(rows[0], 1, rows[1], 2);
        ASSERT_EQ(Grid()->Selection()->SelectionType(), gstRectangle);
        EXPECT_EQ(PaintedSelected(1), (QStringList{a, b}));
        ExpectCopyIsThePaintedBlock(1, 2, {a, b});
    }

    // And across the two groups: the records shown between, in that order.
    {
        SCOPED_TRACE("a drag across two groups");
        const std::vector<int> rows = RecordRowsOf(first);
        const std::vector<int> next = RecordRowsOf(second);
        QStringList expected;
        for (int r : {rows[rows.size() - 1], next[0], next[1]}) {
            QString invoice;
            BookmarkOfRow(r, &invoice);
            expected << invoice;
        }
        Drag(rows.back(), 2, next[1], 1);
        ASSERT_EQ(Grid()->Selection()->SelectionType(), gstRectangle);
        EXPECT_EQ(PaintedSelected(1), expected);
        ExpectCopyIsThePaintedBlock(1, 2, expected);
    }
}

// Shift+End and Shift+Home take a record's cells to the last or first column shown; a plain step
// aside drops the block.
TEST_F(SelectionJourney, ShiftEndAndHomeTakeTheRecordsCellsToTheEdgeColumns)
{
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_TRUE(GiveKeyboard(Grid()));
    const auto [first, second] = OpenTwoNeighbouringGroups();
    ASSERT_FALSE(first.isEmpty()) << "no two neighbouring groups of two records";
    const std::vector<int> rows = RecordRowsOf(first);
    int last = -1;
    for (int i = 0; i < Grid()->Columns()->Count(); ++i)
        if (Grid()->Columns()->Items(i)->Visible())
            last = i;
    const int firstShown = Grid()->FirstVisibleColumn()->Index();
    const int start = firstShown + 1;
    ASSERT_TRUE(Grid()->Columns()->Items(start)->Visible());
    ASSERT_GT(last, start);
    QString invoice;
    BookmarkOfRow(rows[0], &invoice);
    ClickRow(rows[0], start);

    Key(Qt::Key_End, Qt::ShiftModifier);
    ASSERT_EQ(Grid()->Selection()->SelectionType(), gstRectangle);
    EXPECT_EQ(Grid()->Selection()->Rect()->LeftCol(), start);
    EXPECT_EQ(Grid()->Selection()->Rect()->RightCol(), last);
    EXPECT_EQ(PaintedSelected(last), QStringList{invoice});
    Key(Qt::Key_Home, Qt::ShiftModifier);
    ASSERT_EQ(Grid()->Selection()->SelectionType(), gstRectangle);
    EXPECT_EQ(Grid()->Selection()->Rect()->LeftCol(), firstShown);
    EXPECT_EQ(Grid()->Selection()->Rect()->RightCol(), start);
    EXPECT_EQ(Grid()->SelectedIndex(), firstShown);
    EXPECT_EQ(PaintedSelected(firstShown), QStringList{invoice});

    Key(Qt::Key_Right);
    EXPECT_EQ(Grid()->Selection()->SelectionType(), gstNon);
    EXPECT_EQ(PaintedSelected(start), QStringList());
}

}  // namespace
