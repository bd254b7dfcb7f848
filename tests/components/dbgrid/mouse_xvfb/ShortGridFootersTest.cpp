// A grid with footers whose records do not fill it: the footer rows lie after the data rows,
// so the last records take presses, selection drags and record drags like every other.
#include "MouseDrag.h"

using namespace testsupport;

namespace {

class ShortGridFooters : public GridMouseDrag {
protected:
    void SetUp() override
    {
        GridMouseDrag::SetUp();
        if (IsSkipped())
            return;
        grid->SetFooterRowCount(2);
        WaitEvents(30);
        // The last data row is the top data offset plus the record count minus one. RowCount must
        // be exactly one past it, so footer rows are not counted. Row RowCount is then the first
        // footer, which must start more than a row's height below the last record.
        const int last = Top() + InitialRecords() - 1;
        ASSERT_EQ(grid->RowCount(), last + 1);
        ASSERT_LT(grid->CellRect(1, last).Bottom + grid->CellRect(1, last).Height(),
                  grid->CellRect(1, grid->RowCount()).Top)
            << "the records end well above the footers";
    }
    int Top() { return grid->TopDataOffset(); }
    int Last() { return Top() + InitialRecords() - 1; }
};

TEST_F(ShortGridFooters, EveryRecordTakesAClick)
{
    // The test walks from the bottom record up, and each row must make its own code current.
    // PauseClicks keeps neighbouring clicks from pairing into a double click.
    for (int code = InitialRecords(); code >= 1; --code) {
        Press(CellPoint(1, Top() + code - 1));
        Release(CellPoint(1, Top() + code - 1));
        EXPECT_EQ(CurrentCode(), code);
        PauseClicks();
    }
}

TEST_F(ShortGridFooters, ASelectionDragReachesTheLastRecord)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    Press(CellPoint(0, Top()));
    // With multi-select on, a press in the indicator column starts row selecting.
    ASSERT_EQ(grid->DBGridEhState(), dgsRowSelecting);
    MoveTo(CellPoint(0, Last()));
    Release(CellPoint(0, Last()));
    // The drag ends on the last record, which becomes current, and all records are selected.
    EXPECT_EQ(CurrentCode(), InitialRecords());
    EXPECT_EQ(grid->SelectedRows()->Count(), InitialRecords());
}

TEST_F(ShortGridFooters, TheLastRecordIsDraggedAndTakesADrop)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghRecordMoving});
    Press(CellPoint(0, Last()));
    ASSERT_EQ(grid->DBGridEhState(), dgsRowMoving);
    MoveTo(CellPoint(0, Top()));
    Release(CellPoint(0, Top()));
    // The last record, code 5, is dropped on the top row.
    EXPECT_EQ(Codes(), (QList<int>{5, 1, 2, 3, 4}));
    PauseClicks();
    Press(CellPoint(0, Top()));
    ASSERT_EQ(grid->DBGridEhState(), dgsRowMoving);
    MoveTo(CellPoint(0, Last()));
    // The drop target reported is the last data row, not a footer row below it.
    EXPECT_EQ(grid->MoveRowDest(), Last());
    Release(CellPoint(0, Last()));
    EXPECT_EQ(Codes(), (QList<int>{1, 2, 3, 4, 5}));
}

}  // namespace
