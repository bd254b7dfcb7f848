// Group rows on a real X server: their box and text stay at the left edge while the columns
// scroll under them, so a horizontal scroll must leave the screen as a fresh painting would,
// without pieces of the old picture (digits of the group totals) left over.
#include "support/GridOnXServer.h"

#include "components/foundation/ToolCtrlsEh.h"

#include <QWheelEvent>

using namespace testsupport;

namespace {

class GroupRowsScroll : public GridOnXServer {
protected:
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid({{QStringLiteral("Kind"), ftString, 5},
                  {QStringLiteral("Name"), ftString, 20},
                  {QStringLiteral("Sum"), ftFloat},
                  {QStringLiteral("Vat"), ftFloat},
                  {QStringLiteral("Note"), ftString, 20}},
                 330, 200);
        const char* kinds = "ABAB";
        for (int i = 0; i < 4; ++i)
            table->AppendRecord({Variant(QString(QChar::fromLatin1(kinds[i]))), Variant(QStringLiteral("Имя %1").arg(i)),
                                 Variant(1000.5 * (i + 1)), Variant(731338.5 + i), Variant(QStringLiteral("x"))});
        table->First();
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            grid->Columns()->Items(i)->SetWidth(110);
        TDBGridEhDataGroupsEh* groups = grid->DataGrouping();
        TGridDataGroupFooterEh* footer = groups->Footers()->Add();
        footer->SetVisible(true);
        for (const char* f : {"Sum", "Vat"})
            footer->ColumnItems()->Items(footer->ColumnItems()->ItemIndexByColumn(Column(QString::fromLatin1(f))))
                ->SetValueType(gfvSumEh);
        groups->GroupRowDefValues()->SetFooterInGroupRow(true);
        GroupOpenBy(QStringLiteral("Kind"));
        ShowAndFocus(form.get(), grid);
        WaitEvents(100);
    }
};

TEST_F(GroupRowsScroll, AHorizontalScrollLeavesNoOldPieces)
{
    ASSERT_TRUE(grid->GroupingRowsShown());
    // Old pieces stay until something paints over them; nothing does, so the screen must come
    // to show what the grid paints.
    const auto showsItsPainting = [&] { return OffFromOwnPainting(grid, ScreenShot(grid)) == 0; };
    ASSERT_TRUE(WaitFor(showsItsPainting));
    for (int step = 0; step < 3; ++step) {
        grid->SetLeftCol(grid->LeftCol() + 1);
        EXPECT_TRUE(WaitFor(showsItsPainting)) << "after step " << step;
    }
}

// A total in a column that runs past the right edge (as the last columns do once rows added to
// a group bring the vertical scroll bar) keeps its place at the column's right end: the edge
// cuts its right part, as it cuts the texts of the data rows, not its left part.
TEST_F(GroupRowsScroll, ATotalInAColumnCutByTheRightEdgeKeepsItsPlace)
{
    for (int i = 0; i < grid->Columns()->Count(); ++i)
        grid->Columns()->Items(i)->SetWidth(80);
    for (int i = 0; i < 12; ++i)
        table->AppendRecord({Variant(QStringLiteral("A")), Variant(QStringLiteral("Ещё %1").arg(i)), Variant(1.0),
                             Variant(2.0), Variant(QStringLiteral("y"))});
    // The wheel turned up to the first row, the group row.
    QWidget* widget = grid->Widget();
    const QPoint local(widget->width() / 2, widget->height() / 2);
    for (int i = 0; i < 20; ++i) {
        QWheelEvent wheel(local, widget->mapToGlobal(local), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
    }
    WaitEvents(150);
    const int vat = RawCol(QStringLiteral("Vat"));
    const int groupRow = grid->TopDataOffset();
    ASSERT_TRUE(grid->DataGrouping()->GroupDataTree()->GetFlatVisibleItem(0)->NodeType() == dntDataGroupEh);
    const TRect full = grid->CalcCellRangeRect(TGridRect{vat, groupRow, vat, groupRow}, false);
    const TRect shown = grid->CellRect(vat, groupRow);
    ASSERT_LT(shown.Right, full.Right) << "the column must run past the right edge";
    ASSERT_GT(shown.Right, shown.Left);
    const QImage shot = SettledShot(grid);
    const int first = InkColumns(shot, shown.Top + 2, shown.Bottom - 2, shown.Left + 1, shown.Right).first;
    ASSERT_GE(first, 0) << "no total painted";
    // Right-aligned in the whole cell with its margin.
    const int textWidth = MeasureCanvasEh(grid->Font())->TextWidth(QStringLiteral("1462705"));
    EXPECT_LE(std::abs(first - (full.Right - textWidth - 2)), 4) << first << " " << full.Right << " " << textWidth;
}

}  // namespace
