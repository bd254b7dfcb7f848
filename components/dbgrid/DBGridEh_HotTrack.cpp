// The cell under the mouse: the rows the mouse lights with dghHotTrack, and the title filter
// buttons that show only near the mouse.
#include "DBGridEh.h"

bool TCustomDBGridEh::CellHotTrackable(int ACol, int ARow)
{
    if (ACol < 0 || ARow < 0)
        return false;
    if (FOptionsEh.Contains(dghHotTrack) || ACol < FIndicatorOffset)
        return true;
    const int titleRows = GetTitleRowsCount();
    return titleRows > 0 && ARow == titleRows - 1 && FSTFilter->Visible() &&
           FSTFilter->Location() == stflInTitleFilterEh;
}

void TCustomDBGridEh::UpdateHotTrack(int X, int Y)
{
    const TGridCoord old = FHotTrackCell;
    TCustomDBAxisGridEh::UpdateHotTrack(X, Y);
    const TGridCoord hot = FHotTrackCell;
    if (!HandleAllocated())
        return;
    auto invalidateRow = [this](int ARow) {
        if (ARow >= 0 && ARow < RowCount())
            InvalidateRow(ARow);
    };
    // A lit row follows the mouse from row to row, and between the indicator and the data.
    if (FOptionsEh.Contains(dghHotTrack) &&
        (FOptionsEh.Contains(dghRowHighlight) || FOptions.Contains(dgRowSelect))) {
        const bool crossed = (old.X >= 0 && old.X < FIndicatorOffset) != (hot.X >= 0 && hot.X < FIndicatorOffset);
        if (old.Y != hot.Y || crossed) {
            invalidateRow(old.Y);
            invalidateRow(hot.Y);
        }
    }
    if (FOptions.Contains(dgTitles) && FSTFilter->FilterButtonDrawTime() == fbdtWhenRowHotEh) {
        const bool inRow = hot.Y == 0 && hot.X >= FIndicatorOffset;
        if (inRow != FMouseInTrackRowRect) {
            FMouseInTrackRowRect = inRow;
            invalidateRow(0);
        }
    }
}
