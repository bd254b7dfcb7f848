// Painting of the filter row under the titles and of the filter button and mark in a title.
#include "DBGridEh.h"

#include "components/axisgrid/DBAxisGridsEh_Draw.h"
#include "components/foundation/ToolCtrlsEh.h"
#include "platform/winapi/WinUser.h"

namespace {

// The button's width: the flat edit button (one more pixel without styles), else a scroll
// bar's width.
int FilterButtonWidth(bool Flat)
{
    return Flat ? DefaultEditButtonWidth() + (ThemesEnabledEh() ? 0 : 1) : GetSystemMetrics(SM_CXVSCROLL);
}

}  // namespace

bool TCustomDBGridEh::TitleFilterShown(TColumnEh* Column)
{
    return Column && FSTFilter->Visible() && FSTFilter->Location() == stflInTitleFilterEh && Column->STFilter()->Visible();
}

bool TCustomDBGridEh::TitleFilterButtonShown(TColumnEh* Column, int ACol, int ARow)
{
    if (!TitleFilterShown(Column))
        return false;
    // At design time the button shows whatever draw-time setting is chosen, so it can be seen
    // while the grid is laid out.
    if (Designing())
        return true;
    switch (FSTFilter->FilterButtonDrawTime()) {
    case fbdtAlwaysEh:
        return true;
    // Near the mouse, and while the list is open.
    case fbdtWhenCellHotEh:
        return (FHotTrackCell.X == ACol && FHotTrackCell.Y == ARow) ||
               (FInTitleFilterListboxVisible && FInTitleFilterListboxColumn == Column);
    // Any hot-tracked spot in the title row, or an open list, shows the buttons of every filtered
    // title in that row.
    case fbdtWhenRowHotEh:
        return FMouseInTrackRowRect || FInTitleFilterListboxVisible;
    }
    // A draw-time value not handled above hides the button.
    return false;
}

TRect TCustomDBGridEh::TitleFilterButtonRect(const TRect& Inner, const TRect& CellRect, bool The3DRect)
{
    // The button takes at most half the inner width: with an inner width of 30 and a button width
    // of 17, it gets 15.
    const int width = std::min(FilterButtonWidth(Flat()), Inner.Width() / 2);
    TRect r(Inner.Right - width, Inner.Top, Inner.Right, Inner.Bottom);
    // Without a 3D frame the rectangle moves one pixel left and is kept one pixel inside the
    // cell's top and bottom.
    if (!The3DRect) {
        OffsetRect(r, -1, 0);
        r.Top = std::max(r.Top, CellRect.Top + 1);
        r.Bottom = std::min(r.Bottom, CellRect.Bottom - 1);
    }
    const int h = InplaceEditorButtonHeight();
    // A positive editor button height smaller than the space centres the button vertically: a
    // height of 20 and h of 16 give Top += 2 and Bottom = Top + 16.
    if (h > 0 && h < r.Height()) {
        r.Top += (r.Height() - h) / 2;
        r.Bottom = r.Top + h;
    }
    return r;
}

TRect TCustomDBGridEh::TitleFilterButtonAt(int ACol, int ARow)
{
    // An empty rectangle means no button: rows below the titles and the indicator columns never
    // have one.
    if (ARow < 0 || ARow >= GetTitleRowsCount() || ACol < FIndicatorOffset)
        return TRect();
    TColumnEh* column = PaintedColumn(RawToDataColumn(ACol));
    if (!TitleFilterButtonShown(column, ACol, ARow))
        return TRect();
    return TitleFilterButtonInCell(ACol, ARow, TitleLeafRect(ACol, ARow));
}

TRect TCustomDBGridEh::TitleFilterButtonInCell(int ACol, int ARow, const TRect& Cell)
{
    // A framed cell is shrunk by one pixel on every side before the button is placed; that
    // rectangle is then told of the frame so it skips its own one-pixel adjustments.
    const bool frame = CellHave3DFrame(ACol, ARow, TGridDrawState{gdFixed}, Cell);
    TRect inner = Cell;
    if (frame)
        InflateRect(inner, -1, -1);
    TRect r = TitleFilterButtonRect(inner, Cell, frame);
    // The cell is painted through a mirrored canvas right to left: the button the user sees
    // stands at the cell's other end.
    if (UseRightToLeftAlignment() && !CanvasRightToLeftReflected())
        r = TRect(Cell.Left + Cell.Right - r.Right, r.Top, Cell.Left + Cell.Right - r.Left, r.Bottom);
    return r;
}

TRect TCustomDBGridEh::TitleFilterButtonAtPos(int X, int Y, TColumnEh** Column)
{
    const TGridCoord cell = MouseCoord(X, Y);
    // The out-column is cleared first, so every path that finds no button leaves it null.
    if (Column)
        *Column = nullptr;
    if (cell.Y < 0 || cell.Y >= GetTitleRowsCount() || cell.X < FIndicatorOffset)
        return TRect();
    // Without the row panel each title is its own grid cell, so the column comes straight from the
    // cell's column.
    if (!RowPanelActive()) {
        if (Column)
            *Column = PaintedColumn(RawToDataColumn(cell.X));
        return TitleFilterButtonAt(cell.X, cell.Y);
    }
    // The panel's titles share one grid cell: the button sits in the place, as it is painted.
    TColumnEh* column = RowPanelColumnAt(X, Y);
    if (!TitleFilterButtonShown(column, cell.X, cell.Y))
        return TRect();
    if (Column)
        *Column = column;
    return TitleFilterButtonInCell(cell.X, cell.Y, RowPanelPlaceRect(column, cell.Y));
}

// Draws one title's filter button; the button is shown as open while the drop-down list belongs to
// this column.
void TCustomDBGridEh::DrawTitleFilterButton(TColumnEh* Column, const TRect& ButtonRect, const TRect& CellRect,
                                            const TDBGirdDrawTitleStateEh& DrawState, TGridDrawState AState,
                                            bool Plain)
{
    TCanvas* c = Canvas();
    const bool open = FInTitleFilterListboxVisible && FInTitleFilterListboxColumn == Column;
    // A pressed title shifts the button one pixel right and down, with the rest of the title.
    const int pressedOffset = DrawState.Down ? 1 : 0;
    TRect r = ButtonRect;
    OffsetRect(r, pressedOffset, pressedOffset);
    // Plain titles get their button area filled with the title's back colour first, since nothing
    // else has painted it.
    if (Plain) {
        c->Brush()->SetColor(DrawState.BackColor);
        c->Brush()->SetStyle(bsSolid);
        c->FillRect(r);
    }
    const bool hot = AState.Contains(gdHotTrack) && FDBGridEhState == dgsNormal;
    // Design time wins over an open list, and an open list wins over hot-tracking; a button in
    // none of these states keeps the highest transparency.
    int transparency = 80;
    if (Designing())
        transparency = 30;
    else if (open)
        transparency = 0;
    else if (hot)
        transparency = 30;
    PaintCellEditButton(Column, c, -1, nullptr, transparency, nullptr, DrawState.BackColor, open || hot, Flat(),
                        open || hot, open || DrawState.FilterButtonDown, CellRect, r,
                        ActualStyle()->InTitleFitlerButtonStyle());
}

// The filter cell under a column's title: the filter text in the filter row's font and colour,
// the drop-down button at the right.
void TCustomDBGridEh::DrawFilterRowCell(TColumnEh* Column, int ACol, int ARow, const TRect& ARect,
                                        TGridDrawState AState)
{
    TCanvas* c = Canvas();
    c->Pen()->SetColor(clBlack);
    const int buttonWidth = FilterButtonWidth(Flat());
    const int separator = Flat() ? 1 : 0;
    TRect textRect = ARect;
    // The text area stops before the button and its separator but never gets a negative width: in
    // a 10-pixel cell with a 17-pixel button, Right equals Left.
    textRect.Right = std::max(textRect.Left, textRect.Right - buttonWidth - separator);
    c->Font()->Assign(FSTFilter->Font());
    TColor color = FSTFilter->GetColor();
    // Only the column being edited counts as editing, yet the transparency below turns to 0 for
    // every column's button while edit mode is on.
    const bool editing = FFilterEditMode && FFilterCol == Column->Index();
    // With a style, the font and colour may be changed for highlighting before the brush takes the
    // colour.
    if (ActualStyle())
        HighlightNonDataCellColor(ACol, ARow, c->Font(), color, false, AState, CellAreaTypeOf(ACol, ARow), -1,
                                  Column->Index());
    c->Brush()->SetColor(color);
    c->Brush()->SetStyle(bsSolid);
    WriteCellText(Column, c, true, 0, 0, true, false, Column->Layout(), taLeftJustify, GetFilterCellText(Column->Index()),
                  1, 2, true, textRect);
    if (separator > 0) {
        c->Brush()->SetColor(color);
        c->FrameRect(TRect(textRect.Right, ARect.Top, textRect.Right + 1, ARect.Bottom));
    }
    TRect button(ARect.Right - buttonWidth, ARect.Top, ARect.Right, ARect.Top);
    // The button is at least one pixel high and never taller than the cell.
    button.Bottom = std::min(ARect.Bottom, ARect.Top + std::max(1, FSTFilter->InplaceEditorButtonHeight()));
    if (Flat() && !ThemesEnabledEh())
        --button.Left;
    // Any part of the column under a short button is filled with the cell colour, so no old paint
    // shows there.
    if (button.Bottom < ARect.Bottom) {
        c->Brush()->SetColor(color);
        c->FillRect(TRect(button.Left, button.Bottom, button.Right, ARect.Bottom));
    }
    int transparency = 80;
    if (Designing())
        transparency = 30;
    else if (FFilterEditMode)
        transparency = 0;
    else if (AState.Contains(gdHotTrack))
        transparency = 30;
    PaintCellEditButton(Column, c, -1, nullptr, transparency, nullptr, color, editing, Flat(), false, false, ARect,
                        button, ebsDropDownEh);
}

// Only the area type is needed; the data column and row it reports are dropped.
TCellAreaTypeEh TCustomDBGridEh::CellAreaTypeOf(int ACol, int ARow)
{
    int dataCol = 0, dataRow = 0;
    return CellAreaType(ACol, ARow, dataCol, dataRow);
}
