// A picture column without a text editor shows its edit buttons in a box of its own over the
// current cell, at the cell's right end and as high as the cell: in a row panel over the
// column's place, and in a grouped grid on records only.
#include "support/GridOnXServer.h"

#include "components/editors/DBCtrlsEh.h"

using namespace testsupport;

namespace {

// Where the grid puts its cell editor: the current cell, in a row panel the column's place.
struct EditPlace : TDBGridEh {
    static TRect Of(TDBGridEh* Grid, int ACol, int ARow)
    {
        return (Grid->*(&EditPlace::GetEditRect))(ACol, ARow);
    }
};

class PictureButtonsBox : public GridOnXServer {
protected:
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid({{QStringLiteral("Code"), ftInteger}, {QStringLiteral("Name"), ftString, 20},
                  {QStringLiteral("Pic"), ftGraphic}},
                 420, 220);
        for (int i = 1; i <= 4; ++i)
            table->AppendRecord({Variant(i), Variant(QStringLiteral("Запись %1").arg(i)), Variant()});
        table->First();
        grid->SetDrawGraphicData(true);
        TColumnEh* pic = Column(QStringLiteral("Pic"));
        pic->SetTextEditing(false);
        pic->SetWidth(120);
        TEditButtonEh* b = pic->EditButtons()->Add();
        b->SetStyle(ebsEllipsisEh);
        b->SetVisible(true);
        ASSERT_TRUE(pic->EditButtonsBoxNeeded());
    }
    void Show()
    {
        ShowAndFocus(form.get(), grid);
        grid->SetFocus();
        WaitEvents(50);
    }
    TEditButtonsBoxEh* Box() { return grid->GetEditButtonsBox(); }
    // Where the cell of the picture column is in the current row.
    TRect PictureCell() { return EditPlace::Of(grid, grid->Col(), grid->Row()); }
    void ExpectBoxOverTheCell(const char* Route)
    {
        SCOPED_TRACE(Route);
        WaitEvents(30);
        ASSERT_TRUE(Box()->Visible());
        const TRect cell = PictureCell();
        const TRect box = Box()->BoundsRect();
        // The editor's place leaves out the cell's lines, which the box may cover.
        EXPECT_NEAR(box.Right, cell.Right, 1);
        EXPECT_EQ(box.Top, cell.Top);
        EXPECT_NEAR(box.Bottom, cell.Bottom, 1);
        EXPECT_GT(box.Left, cell.Left);
    }
};

TEST_F(PictureButtonsBox, StandsOverTheCellOfARowPanel)
{
    grid->RowPanel()->SetActive(true);
    Show();
    // A click on the picture's place moves the panel's column, not the grid's current cell.
    const TRect place = grid->RowPanelPlaceRect(Column(QStringLiteral("Pic")), grid->Row());
    MouseClick(TPoint((place.Left + place.Right) / 2, (place.Top + place.Bottom) / 2));
    ASSERT_EQ(SelectedField(), QStringLiteral("Pic"));
    ExpectBoxOverTheCell("in a row panel");
}

TEST_F(PictureButtonsBox, LeavesAGroupRow)
{
    GroupOpenBy(QStringLiteral("Name"));
    Show();
    // The first group's record, under its group row.
    MouseClick(CellPoint(RawCol(QStringLiteral("Pic")), grid->TopDataOffset() + 1));
    ASSERT_EQ(grid->CurGroupDataNode()->NodeType(), dntDataSetRecordEh);
    ASSERT_EQ(SelectedField(), QStringLiteral("Pic"));
    ExpectBoxOverTheCell("on a record");
    Key(Qt::Key_Up);
    ASSERT_EQ(grid->CurGroupDataNode()->NodeType(), dntDataGroupEh);
    WaitEvents(30);
    EXPECT_FALSE(Box()->Visible()) << "a group row has no picture";
    Key(Qt::Key_Down);
    ExpectBoxOverTheCell("back on the record");
}

}  // namespace
