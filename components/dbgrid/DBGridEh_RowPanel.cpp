// Row panel mode: each record as one panel cell holding its columns on lines, the places of the
// columns inside the panel, hit-testing and drawing of the panel cells, and moving and sizing
// the places with the mouse.
#include "DBGridEh.h"

#include "components/foundation/GridToolCtrlsEh.h"
#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/Guards.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

// Computes where each column sits inside the record's panel cell and drives drawing, hit tests,
// editing position and mouse sizing and moving from those places. RelayoutCellsInRowPanel fills
// each column's InRowPanelPlacement and hands the overall bounding size to the grid through
// SetRowPanelMasterCellSize; FMasterCellWidth and FMasterCellHeight then feed fitting, row
// heights, hit tests and the move line. Drawing and hit tests turn placements into screen
// rectangles relative to the panel cell of column IndicatorOffset, mirrored when right to left.
// Title presses go through RowPanelSizingState, then either end in RowPanelSizingMouseUp or start
// a move. A move runs Begin, then Track repeatedly, then End, sharing FRowPanelDragColumn,
// FToMoveColumnIndex, FToMoveInRowLinePos, FTopLeftCellOffset and FDragCellRect.
DOV_PUBLISHED(TGridRowPanelEh)
{
    using T = TGridRowPanelEh;
    // Each property is read and written through its setter, so loading Active runs SetActive and
    // its layout change.
    P.Prop("Active", &T::Active, &T::SetActive).Default(false);
    P.Prop("NavKeysNavigationType", &T::NavKeysNavigationType, &T::SetNavKeysNavigationType)
        .Default(rpntRowToRowEh);
    P.Prop("TabNavigationType", &T::TabNavigationType, &T::SetTabNavigationType).Default(rpntUpToDownPriorityEh);
}

// ============================================================================================
// TGridRowPanelEh
// ============================================================================================

TGridRowPanelEh::TGridRowPanelEh(TCustomDBGridEh* AGrid) : FGrid(AGrid) {}

TPersistent* TGridRowPanelEh::GetOwner() const { return FGrid; }

void TGridRowPanelEh::Assign(TPersistent* Source)
{
    // Settings are copied through the setters rather than field by field, so the target's layout
    // reacts to a changed Active; any other source type goes to the base Assign.
    if (auto* src = dynamic_cast<TGridRowPanelEh*>(Source)) {
        SetActive(src->Active());
        SetNavKeysNavigationType(src->NavKeysNavigationType());
        SetTabNavigationType(src->TabNavigationType());
        return;
    }
    TPersistent::Assign(Source);
}

void TGridRowPanelEh::SetActive(bool Value)
{
    // An unchanged value returns before LayoutChanged, so repeated assignment costs no relayout.
    if (Value == FActive)
        return;
    FActive = Value;
    // When turned on, the current column moves to the first one after the indicator, because the
    // whole record is then drawn in that one grid column; the check skips grids with no data
    // column.
    if (Value && FGrid->ColCount() > FGrid->IndicatorOffset())
        FGrid->SetCol(FGrid->IndicatorOffset());
    FGrid->LayoutChanged();
}

// ============================================================================================
// Column lines
// ============================================================================================

void TColumnEh::SetInRowLinePos(int Value)
{
    // Changed is only raised on a real change; RelayoutCellsInRowPanel reads the line position to
    // place the column.
    if (Value == FInRowLinePos)
        return;
    FInRowLinePos = Value;
    Changed(false);
}

// The value is the number of panel lines the column spans, starting at InRowLinePos.
void TColumnEh::SetInRowLineHeight(int Value)
{
    if (Value == FInRowLineHeight)
        return;
    FInRowLineHeight = Value;
    Changed(false);
}

// ============================================================================================
// Places of the columns
// ============================================================================================

namespace {

// Width of the vertical column lines, or zero when dgColLines is off; used as the gap between
// neighbouring places.
int GridLineOf(TCustomDBGridEh* Grid) { return Grid->Options().Contains(dgColLines) ? Grid->GridLineWidth() : 0; }

}  // namespace

void TDBGridColumnsEh::RelayoutCellsInRowPanel()
{
    TCustomDBGridEh* grid = Grid();
    if (!grid)
        return;
    const int h = grid->InRowPanelLineHeight();
    const int g = GridLineOf(grid);
    // Per line, where the next column may start.
    std::vector<int> lineStarts;
    int masterWidth = 0;
    int masterHeight = 0;
    for (int i = 0; i < Count(); ++i) {
        TColumnEh* c = Items(i);
        const int first = c->InRowLinePos();
        const int last = first + c->InRowLineHeight() - 1;
        if (int(lineStarts.size()) <= last)
            lineStarts.resize(size_t(last) + 1, 0);
        int left = 0;
        for (int line = first; line <= last; ++line)
            left = std::max(left, lineStarts[size_t(line)]);
        TColumnEhInRowPanelPlacement& p = c->InRowPanelPlacement();
        p.Left = left;
        p.Top = first * (g + h);
        p.Width = c->Visible() ? c->Width() : 0;
        // Height covers all spanned lines with their separating lines, less one pixel: 2 lines at
        // h=20, g=1 give 41.
        p.Height = c->InRowLineHeight() * (g + h) - 1;
        p.DataCellLeft = p.Left;
        p.DataCellWidth = p.Width;
        // The group indent sits before the data of a column at the leading edge; its title
        // spans the indent too.
        if (p.Left == 0 && c->Visible() && grid->ExtraFirstColumnWidth() > 0) {
            p.Width += grid->ExtraFirstColumnWidth();
            p.DataCellLeft += grid->ExtraFirstColumnWidth();
        }
        // A hidden column has zero width and does not move the start of its lines, so it shares
        // its Left with the next shown column there.
        const int next = c->Visible() ? p.Left + p.Width + g : p.Left;
        for (int line = first; line <= last; ++line)
            lineStarts[size_t(line)] = next;
        // Hidden columns count for neither master dimension.
        if (c->Visible()) {
            masterWidth = std::max(masterWidth, p.Left + p.Width);
            masterHeight = std::max(masterHeight, p.Top + p.Height);
        }
    }
    // The panel is at least one line tall even when no column is shown.
    grid->SetRowPanelMasterCellSize(masterWidth, std::max(masterHeight, h));
}

void TDBGridColumnsEh::ScaleWidths(int Divisor, int Denominator)
{
    TCustomDBGridEh* grid = Grid();
    // A non-positive Divisor is ignored, so the division below never divides by zero.
    if (!grid || Divisor <= 0)
        return;
    const int g = GridLineOf(grid);
    // Widths are scaled by Denominator / Divisor.
    const double k = double(Denominator) / double(Divisor);
    BeginUpdate();
    // Finally runs EndUpdate even if SetWidth throws, so the collection never stays locked.
    auto end = Finally([this] { EndUpdate(); });
    for (int i = 0; i < Count(); ++i) {
        TColumnEh* c = Items(i);
        const TColumnEhInRowPanelPlacement& p = c->InRowPanelPlacement();
        // Both edges are scaled and rounded, not the width, so two neighbours sharing an edge
        // round it alike and keep touching. With g=1 and k=2, a column at Left 0 of width 100 gets
        // right 202 and width 201; its neighbour at Left 101, width 50, gets left 202, right 304
        // and width 101, and relayout puts it at 201+1=202.
        const int right = int(std::nearbyint((p.Left + c->Width() + g) * k));
        // The old placements are read, so the layout must be current before the call.
        const int left = int(std::nearbyint(p.Left * k));
        c->SetWidth(std::max(0, right - left - g));
    }
    // Widths changed, so the placements are recomputed from them.
    RelayoutCellsInRowPanel();
}

void TDBGridColumnsEh::FixupAutoFitColWidths(int GridWidth)
{
    // Line by line: the room the fixed columns leave goes to the fitting ones by their widths.
    int lines = 0;
    // The line count is one past the deepest line any column reaches, hidden columns included.
    for (int i = 0; i < Count(); ++i)
        lines = std::max(lines, Items(i)->InRowLinePos() + Items(i)->InRowLineHeight());
    BeginUpdate();
    auto end = Finally([this] { EndUpdate(); });
    for (int line = 0; line < lines; ++line) {
        int fixedWidth = 0;
        int fitWidth = 0;
        std::vector<TColumnEh*> fitting;
        for (int i = 0; i < Count(); ++i) {
            TColumnEh* c = Items(i);
            // A column spanning several lines counts only on its first line.
            if (!c->Visible() || c->InRowLinePos() != line)
                continue;
            if (c->AutoFitColWidth()) {
                fitting.push_back(c);
                fitWidth += c->Width();
            } else {
                fixedWidth += c->Width();
            }
        }
        // A line with no fitting column, or whose fitting widths sum to zero, is left alone; this
        // also keeps fitWidth from being a zero divisor.
        if (fitting.empty() || fitWidth <= 0)
            continue;
        // Room is what the fixed columns leave, but at least one pixel per fitting column.
        // Example: GridWidth 300, fixed 100, fitting 100 and 300 give room 200 and widths 50 and
        // 150.
        const int room = std::max(int(fitting.size()), GridWidth - fixedWidth);
        for (TColumnEh* c : fitting)
            c->SetWidth(std::max(1, int(int64_t(c->Width()) * room / fitWidth)));
    }
    RelayoutCellsInRowPanel();
}

// ============================================================================================
// The grid's part
// ============================================================================================

void TCustomDBGridEh::SetRowPanel(TGridRowPanelEh* Value)
{
    // A null value changes nothing, except that during loading it turns the panel on.
    if (!Value) {
        if (IsLoading())
            FRowPanel->SetActive(true);
        return;
    }
    // Settings are copied into the grid's own panel object; the passed one stays with the caller.
    FRowPanel->Assign(Value);
}

// Only stores the size; nothing is redrawn or re-laid out here, and callers read it afterwards.
void TCustomDBGridEh::SetRowPanelMasterCellSize(int Width, int Height)
{
    FMasterCellWidth = Width;
    FMasterCellHeight = Height;
}

// Measured on every call from the title font: text height plus 4, plus 1 when not flat; a 16-pixel
// text gives 20, or 21 when not flat.
int TCustomDBGridEh::InRowPanelLineHeight()
{
    TCanvas* c = MeasureCanvasEh(TitleParams()->Font());
    int h = c->TextHeight(QStringLiteral("Wg")) + 4;
    if (!Flat())
        ++h;
    return h;
}

// Pos is relative to the panel cell's top-left. In right-to-left mode x is mirrored against the
// master width so it can be compared with the left-based placements.
TColumnEh* TCustomDBGridEh::GetColumnInRowPanelAtPos(TPoint Pos, bool IsTitleCell)
{
    int x = Pos.X;
    if (UseRightToLeftAlignment())
        x = FMasterCellWidth - x;
    // A place's zone reaches over its trailing column line and the row line below it, so a click
    // on a line belongs to the place before it.
    const int lineRight = Options().Contains(dgColLines) ? GridLineWidth() : 0;
    const int lineDown = Options().Contains(dgRowLines) ? GridLineWidth() : 0;
    for (int i = 0; i < Columns()->Count(); ++i) {
        TColumnEh* c = Columns()->Items(i);
        const TColumnEhInRowPanelPlacement& p = c->InRowPanelPlacement();
        // Titles use the whole place including the group indent; data cells only the part after
        // it.
        const int left = IsTitleCell ? p.Left : p.DataCellLeft;
        const int width = IsTitleCell ? p.Width : p.DataCellWidth;
        // The first column in collection order whose zone holds the point wins.
        if (x >= left && x < left + width + lineRight && Pos.Y >= p.Top && Pos.Y < p.Top + p.Height + lineDown)
            return c;
    }
    return nullptr;
}

TColumnEh* TCustomDBGridEh::GetCellRectInRowPanelAtPos(TPoint Pos, TRect& CellRect, bool IncludeLines)
{
    // Lines are added to the rectangle only when asked; no right-to-left mirroring is done here.
    const int lineRight = IncludeLines && Options().Contains(dgColLines) ? GridLineWidth() : 0;
    const int lineDown = IncludeLines && Options().Contains(dgRowLines) ? GridLineWidth() : 0;
    for (int i = 0; i < Columns()->Count(); ++i) {
        TColumnEh* c = Columns()->Items(i);
        const TColumnEhInRowPanelPlacement& p = c->InRowPanelPlacement();
        const TRect r(p.Left, p.Top, p.Left + p.Width + lineRight, p.Top + p.Height + lineDown);
        if (Pos.X >= r.Left && Pos.X < r.Right && Pos.Y >= r.Top && Pos.Y < r.Bottom) {
            CellRect = r;
            return c;
        }
    }
    // On a miss the rectangle is emptied as well as nullptr returned.
    CellRect = TRect(0, 0, 0, 0);
    return nullptr;
}

void TCustomDBGridEh::SetInRowPanelCol(int Value)
{
    // An index outside the columns is ignored.
    if (Value < 0 || Value >= Columns()->Count())
        return;
    // What was typed into the place being left goes into its own field first, as when the
    // current column changes outside the panel; a refused text keeps the place.
    if (Value != FInRowPanelCol && FDataLink->Active()) {
        const int before = FInRowPanelCol;
        // UpdateRecord writes the typed text into its field; if that changed FInRowPanelCol, the
        // method stops instead of overriding it.
        FDataLink->UpdateRecord();
        if (FInRowPanelCol != before)
            return;
    }
    // Scrolling happens before the switch so the editor opens over a visible place.
    ScrollRowPanelColumnIntoView(Value);
    FInRowPanelCol = Value;
    InvalidateEditor();
    // Only the current row is repainted, since only its keyboard column's highlight moves.
    InvalidateRow(Row());
    // The current cell did not move: the panel's column did.
    UpdateEditButtonsBox();
}

// Compares the data part of the place, in panel coordinates, with the visible range starting at
// HorzScrollPos; nothing happens without a window handle.
void TCustomDBGridEh::ScrollRowPanelColumnIntoView(int ColumnIndex)
{
    if (ColumnIndex < 0 || ColumnIndex >= Columns()->Count() || !HandleAllocated())
        return;
    const TColumnEhInRowPanelPlacement& p = Columns()->Items(ColumnIndex)->InRowPanelPlacement();
    const int64_t start = HorzScrollPos();
    const int view = HorzAxis()->RolClientLen();
    const int line = Options().Contains(dgColLines) ? GridLineWidth() : 0;
    const int right = p.DataCellLeft + p.DataCellWidth;
    // Example: view 300, start 0, place at 250 width 100 gives right 350; it fits the view, so the
    // left position becomes 350 + 1 - 300 = 51, showing the trailing line too.
    if (right > start + view) {
        // A place wider than the view is aligned by its leading edge instead.
        if (p.DataCellWidth > view)
            SetLeftPos(p.DataCellLeft);
        else
            SetLeftPos(right + line - view);
    } else if (p.DataCellLeft < start) {
        SetLeftPos(p.DataCellLeft);
    }
}

// In panel mode the one grid column spans the whole record, so horizontal scrolling uses smooth
// steps.
bool TCustomDBGridEh::HorzSmoothStep() { return RowPanelActive() || TCustomDBAxisGridEh::HorzSmoothStep(); }

TRect TCustomDBGridEh::GetEditRect(int ACol, int ARow)
{
    // Outside panel mode, or with no valid keyboard column, the base rectangle is used.
    if (!RowPanelActive() || FInRowPanelCol < 0 || FInRowPanelCol >= Columns()->Count()) {
        TRect r = TCustomDBAxisGridEh::GetEditRect(ACol, ARow);
        // The row's room for an open detail panel lies under its cells, not in them.
        if (ARow >= TopDataOffset())
            r.Bottom = std::max(r.Top, r.Bottom - RowDetailPanelExtraHeight(ARow - TopDataOffset()));
        return r;
    }
    TColumnEh* column = Columns()->Items(FInRowPanelCol);
    // The editor covers the keyboard column's place in this row, the data part for data rows.
    TRect r = RowPanelPlaceRect(column, ARow);
    // The detail panel's glyph strip stays clear at the leading edge of the first column.
    const int strip = RowDetailGlyphAreaWidth();
    // The strip is cut only when the place is wider than it; in right-to-left mode it is taken
    // from the right side.
    if (strip > 0 && column == FirstVisibleColumn() && r.Width() > strip) {
        if (UseRightToLeftAlignment())
            r.Right -= strip;
        else
            r.Left += strip;
    }
    return r;
}

void TCustomDBGridEh::LayoutRowPanelColumns()
{
    TDBGridColumnsEh* columns = Columns();
    // Placements are computed first, since the sort reads them.
    columns->RelayoutCellsInRowPanel();
    // By place: left to right, top to bottom, a hidden column before a shown one at its place.
    std::vector<TColumnEh*> order;
    for (int i = 0; i < columns->Count(); ++i)
        order.push_back(columns->Items(i));
    // stable_sort keeps collection order among columns at the same place.
    std::stable_sort(order.begin(), order.end(), [](TColumnEh* a, TColumnEh* b) {
        const TColumnEhInRowPanelPlacement& pa = a->InRowPanelPlacement();
        const TColumnEhInRowPanelPlacement& pb = b->InRowPanelPlacement();
        if (pa.Left != pb.Left)
            return pa.Left < pb.Left;
        if (pa.Top != pb.Top)
            return pa.Top < pb.Top;
        // At equal Left and Top a hidden column sorts before a shown one.
        return !a->Visible() && b->Visible();
    });
    // The keyboard column is remembered as an object so FInRowPanelCol can follow it through the
    // reordering.
    TColumnEh* keyboard = FInRowPanelCol < columns->Count() ? columns->Items(FInRowPanelCol) : nullptr;
    columns->BeginUpdate();
    auto end = Finally([columns] { columns->EndUpdate(); });
    for (int i = 0; i < int(order.size()); ++i)
        if (order[size_t(i)]->Index() != i)
            order[size_t(i)]->SetIndex(i);
    if (keyboard)
        FInRowPanelCol = keyboard->Index();
}

void TCustomDBGridEh::FitRowPanelColumns()
{
    // The panel's places are scaled so that the panel fills the client width beside the
    // indicator; neighbouring places keep touching.
    const int line = Options().Contains(dgColLines) ? GridLineWidth() : 0;
    // Available width is the client length minus the indicator column, minus one more pixel when
    // column lines are drawn.
    int avail = HorzAxis()->GridClientLen();
    if (FIndicatorOffset > 0)
        avail -= ColWidths(0);
    if (line > 0)
        --avail;
    // A zero or negative width leaves the columns unchanged.
    if (avail <= 0)
        return;
    // Each fit starts from the widths the columns are fitted from, not from the last fit's
    // rounded ones: a grid narrowed to nothing and widened again shows the same places.
    TDBGridColumnsEh* columns = Columns();
    {
        columns->BeginUpdate();
        auto end = Finally([columns] { columns->EndUpdate(); });
        for (int i = 0; i < columns->Count(); ++i) {
            TColumnEh* c = columns->Items(i);
            // Only columns with a positive InitWidth are reset to it.
            if (c->InitWidth() > 0 && c->Width() != c->InitWidth())
                c->SetWidth(c->InitWidth());
        }
        columns->RelayoutCellsInRowPanel();
        if (FMasterCellWidth > 0)
            columns->ScaleWidths(FMasterCellWidth + line, avail);
    }
    // The inner block ends first, so EndUpdate has run before the grid's column widths are
    // updated.
    UpdateColWidths();
}

void TCustomDBGridEh::ApplyRowPanelHeights()
{
    // The standard row height counts its line; titles and footers get theirs added.
    const int line = Options().Contains(dgRowLines) ? GridLineWidth() : 0;
    // Example: master height 41 with a 1-pixel row line gives a standard row height of 42.
    FStdDefaultRowHeight = FMasterCellHeight + line;
    if (Options().Contains(dgTitles))
        FTitleRowHeight = FMasterCellHeight;
    // Every footer row gets the panel height.
    for (int& h : FCalculatedFooterRowHeights)
        h = FMasterCellHeight;
}

namespace {

// A column's place inside a panel cell on the screen (mirrored in right-to-left mode).
TRect PanelPlaceRect(const TRect& Cell, int Left, int Top, int Width, int Height, bool RightToLeft)
{
    // Right to left, Left is measured from the cell's right edge: Cell.Right 500, Left 10, Width
    // 100 give 390 to 490.
    const int top = Cell.Top + Top;
    if (RightToLeft)
        return TRect(Cell.Right - Left - Width, top, Cell.Right - Left, top + Height);
    return TRect(Cell.Left + Left, top, Cell.Left + Left + Width, top + Height);
}

}  // namespace

// Draws in the given color over the place's bottom and trailing column lines, clipped to the cell.
void TCustomDBGridEh::DrawRowPanelPlaceLines(const TRect& Cell, const TRect& Place, TColor Color)
{
    // The line under the place and the one at its trailing edge, where they fall in the cell.
    const int vert = Options().Contains(dgColLines) ? GridLineWidth() : 0;
    const int horz = Options().Contains(dgRowLines) ? GridLineWidth() : 0;
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color);
    // No line is drawn under a place that reaches the cell's bottom; the bottom line spans the
    // trailing line's width too so the corner is filled.
    if (horz > 0 && Place.Bottom < Cell.Bottom)
        c->FillRect(TRect(Place.Left, Place.Bottom, Place.Right + vert, std::min(Cell.Bottom, Place.Bottom + horz)));
    if (vert > 0) {
        // A mirrored canvas turns the trailing edge itself.
        const bool turn = UseRightToLeftAlignment() && !CanvasRightToLeftReflected();
        const int x = turn ? Place.Left - vert : Place.Right;
        // A trailing line that would fall outside the cell, as for the last place, is not drawn.
        if (x >= Cell.Left && x < Cell.Right)
            c->FillRect(TRect(x, Place.Top, x + vert, std::min(Cell.Bottom, Place.Bottom + horz)));
    }
}

TGridDrawState TCustomDBGridEh::RowPanelColumnState(TColumnEh* Column, bool CurrentRow, TGridDrawState AState)
{
    // The grid's selection flags are dropped, so only the keyboard column of the current row looks
    // current.
    TGridDrawState state = AState;
    state.Exclude(gdSelected);
    state.Exclude(gdFocused);
    state.Exclude(gdCurrent);
    const bool keyboard = CurrentRow && Column->Index() == FInRowPanelCol;
    // With dgRowSelect every place of the current row is selected.
    if (keyboard || (CurrentRow && Options().Contains(dgRowSelect)))
        state.Include(gdSelected);
    if (keyboard)
        state.Include(gdCurrent);
    // Focused is only added to a selected place while the grid has focus.
    if (state.Contains(gdSelected) && Focused())
        state.Include(gdFocused);
    return state;
}

namespace {

// Fills a panel cell, then draws the lines of each shown column's place and the column itself at
// its place (its data place for data cells).
template <class DrawPlace>
void DrawPanelPlaces(TCustomDBGridEh* Grid, const TRect& Cell, TColor Background, TColor Line, bool DataPlaces,
                     DrawPlace Draw)
{
    // The whole cell is filled first, so gaps between places show the background.
    TCanvas* c = Grid->Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Background);
    c->FillRect(Cell);
    // Painting right to left goes through a mirrored canvas, which turns the places itself.
    const bool rtl = Grid->UseRightToLeftAlignment() && !Grid->CanvasRightToLeftReflected();
    // Only shown columns are drawn, in the order of the visible bars.
    TAxisBarsEhList* shown = Grid->VisibleAxisBars();
    for (int i = 0; i < shown->Count(); ++i) {
        auto* column = static_cast<TColumnEh*>(shown->Items(i));
        const TColumnEhInRowPanelPlacement& p = column->InRowPanelPlacement();
        // Lines are drawn before the place's content.
        Grid->DrawRowPanelPlaceLines(Cell, PanelPlaceRect(Cell, p.Left, p.Top, p.Width, p.Height, rtl), Line);
        Draw(column, DataPlaces ? PanelPlaceRect(Cell, p.DataCellLeft, p.Top, p.DataCellWidth, p.Height, rtl)
                                : PanelPlaceRect(Cell, p.Left, p.Top, p.Width, p.Height, rtl));
    }
}

}  // namespace

void TCustomDBGridEh::DrawRowPanelTitleCell(int ACol, int ARow, TGridDrawState AState, const TRect& ARect)
{
    // Titles use the title background, dark lines and the full places including the group indent.
    DrawPanelPlaces(this, ARect, ColumnDefValues()->Title()->Color(), GridLineParams()->GetDarkColor(), false,
                    [&](TColumnEh* Column, const TRect& Place) {
                        // The column's index is passed as the data column, so title drawing sees
                        // the column, not the panel's grid column.
                        DrawTitleAreaCell(ACol, ARow, AState, Place, ARow, Column->Index());
                    });
}

void TCustomDBGridEh::DrawRowPanelDataCell(int ACol, int ARow, TGridDrawState AState, const TRect& ARect, int DataRow)
{
    // The current record is found by comparing the grid row with Row.
    const bool current = DataRow + TopDataOffset() == Row();
    // The inner lines of other records are paler, unless a panel has one line only.
    TColor line = GridLineParams()->GetBrightColor();
    // Only panels taller than one line plus a grid line get paler lines; with h=20 and g=1, a
    // one-line master height of 20 is not above 21 and keeps bright lines.
    if (!current && FMasterCellHeight > InRowPanelLineHeight() + GridLineWidth())
        line = BlendColorsPercent(line, clWindow, 66);
    DrawPanelPlaces(this, ARect, Color(), line, true, [&](TColumnEh* Column, const TRect& Place) {
        DrawDataCell(ACol, ARow, RowPanelColumnState(Column, current, AState), Place, DataRow, Column->Index());
    });
    // The group indent is drawn over the cell after the places, only for rows that belong to a
    // group node.
    if (FExtraFirstColumnWidth > 0)
        if (TGroupDataTreeNodeEh* node = GroupDataNodeOfRow(DataRow))
            DrawDataCellGroupIndent(DataRow, node, ARect);
}

void TCustomDBGridEh::DrawRowPanelFooterCell(int ACol, int ARow, TGridDrawState AState, const TRect& ARect,
                                             int FooterRow)
{
    // Footers use the grid color with bright lines and the full places.
    DrawPanelPlaces(this, ARect, Color(), GridLineParams()->GetBrightColor(), false,
                    [&](TColumnEh* Column, const TRect& Place) {
                        DrawFooterCell(ACol, ARow, AState, Place, FooterRow, Column->Index());
                    });
}

// ---------------------------------------------------------------- mouse: places under the mouse

namespace {

// Pixels on each side of an edge that count as grabbing it, also used as the snapping distance.
constexpr int RowPanelSizingZoneEh = 3;

// The panel cell of a grid row, not clipped by the scrolled-off part.
TRect PanelCellRectEh(TCustomDBGridEh* Grid, int ARow)
{
    // Built from the grid column IndicatorOffset, which holds the panel; false asks for the
    // rectangle without clipping by the scrolled-off part.
    return Grid->CalcCellRangeRect(TGridRect{Grid->IndicatorOffset(), ARow, Grid->IndicatorOffset(), ARow}, false);
}

}  // namespace

TRect TCustomDBGridEh::RowPanelPlaceRect(TColumnEh* Column, int ARow)
{
    const TRect cell = PanelCellRectEh(this, ARow);
    const TColumnEhInRowPanelPlacement& p = Column->InRowPanelPlacement();
    // Title rows use the full place, data rows the part after the group indent.
    const bool title = ARow < GetTitleRowsCount();
    return PanelPlaceRect(cell, title ? p.Left : p.DataCellLeft, p.Top, title ? p.Width : p.DataCellWidth, p.Height,
                          UseRightToLeftAlignment());
}

TColumnEh* TCustomDBGridEh::RowPanelColumnAt(int X, int Y)
{
    const TGridCoord cell = MouseCoord(X, Y);
    // Clicks on the indicator or outside the cells find no column.
    if (cell.X < FIndicatorOffset || cell.Y < 0)
        return nullptr;
    // The hit test mirrors against the panel's width itself.
    const TRect r = PanelCellRectEh(this, cell.Y);
    return GetColumnInRowPanelAtPos(TPoint(X - r.Left, Y - r.Top), cell.Y < GetTitleRowsCount());
}

// ---------------------------------------------------------------- mouse: sizing

bool TCustomDBGridEh::RowPanelSizingState(int X, int Y, TGridStateEh& State, int& Index, int& Pos, int& Ofs)
{
    // Returns false when the panel does not handle the press, so normal grid handling goes on.
    if (!RowPanelActive())
        return false;
    State = gsNormalEh;
    Index = -1;
    TGridOptionsEh opts = TCustomGridEh::Options();
    // At design time the design options are added to the grid's options.
    if (Designing())
        opts = opts | FDesignOptionsBoost;
    if (!opts.Contains(goColSizingEh) && !opts.Contains(goRowSizingEh))
        return false;
    const TGridCoord cell = MouseCoord(X, Y);
    // Sizing is only started from the panel's title rows.
    if (cell.X < FIndicatorOffset || cell.Y < 0 || cell.Y >= GetTitleRowsCount())
        return false;
    const TRect panel = PanelCellRectEh(this, cell.Y);
    // Right to left, both the mouse and the panel are mirrored against the client width, so r
    // below is always the trailing edge.
    const int x = UseRightToLeftAlignment() ? ClientWidth() - X : X;
    const int left = UseRightToLeftAlignment() ? ClientWidth() - panel.Right : panel.Left;
    for (int i = 0; i < Columns()->Count(); ++i) {
        TColumnEh* c = Columns()->Items(i);
        if (!c->Visible())
            continue;
        const TColumnEhInRowPanelPlacement& p = c->InRowPanelPlacement();
        const int l = left + p.Left, r = l + p.Width, t = panel.Top + p.Top, b = t + p.Height;
        // The trailing edge is tested before the bottom edge, per column in collection order; the
        // first hit wins. Ofs is the distance from mouse to edge: r 200 and x 198 give 2.
        if (Y >= t && Y <= b && std::abs(x - r) <= RowPanelSizingZoneEh) {
            State = gsColSizingEh;
            Index = i;
            Pos = r;
            Ofs = r - x;
            return true;
        }
        if (x >= l && x <= r && std::abs(Y - b) <= RowPanelSizingZoneEh) {
            State = gsRowSizingEh;
            Index = i;
            Pos = b;
            Ofs = b - Y;
            return true;
        }
    }
    // Inside the panel's titles nothing else is sized.
    return true;
}

// Only with Shift held at the press is the sizing line limited to the place itself: across its
// width for row sizing, its height for column sizing.
void TCustomDBGridEh::GetSizingBounds(int& Start, int& Stop)
{
    if (!RowPanelActive() || !FRowPanelSizingShift.Contains(ssShift) || FSizingIndex < 0 ||
        FSizingIndex >= Columns()->Count()) {
        TCustomDBAxisGridEh::GetSizingBounds(Start, Stop);
        return;
    }
    // Bounds come from the place in the title row.
    const TRect r = RowPanelPlaceRect(Columns()->Items(FSizingIndex), 0);
    if (GridState() == gsRowSizingEh) {
        Start = r.Left;
        Stop = r.Right;
    } else {
        Start = r.Top;
        Stop = r.Bottom;
    }
}

void TCustomDBGridEh::RowPanelSizingMouseUp(TGridStateEh State, TShiftState Shift, int X, int Y)
{
    // The sizing line is drawn once more before the state returns to normal.
    DrawSizingLine();
    FGridState = gsNormalEh;
    const int index = FSizingIndex;
    if (index < 0 || index >= Columns()->Count())
        return;
    TColumnEh* sized = Columns()->Items(index);
    const int g = Options().Contains(dgColLines) ? GridLineWidth() : 0;
    if (State == gsRowSizingEh) {
        const int h = InRowPanelLineHeight();
        const int lines = sized->InRowLineHeight();
        // The height is rounded to whole lines: h=20, one line, dragged 25 down gives 45/20
        // rounded to 2 lines.
        const int count = int(std::lround(double(h * lines + Y - FDownMousePos.Y) / h));
        if (count <= 0)
            return;
        const int change = count - lines;
        const int bottom = sized->InRowLinePos() + lines;
        Columns()->BeginUpdate();
        auto end = Finally([this] { Columns()->EndUpdate(); });
        // Without Shift, the other columns ending on the same line change by the same count, if
        // they stay at least one line, so the panel's lower edge stays aligned.
        if (!Shift.Contains(ssShift))
            for (int i = 0; i < Columns()->Count(); ++i) {
                TColumnEh* c = Columns()->Items(i);
                if (c != sized && c->InRowLinePos() + c->InRowLineHeight() == bottom &&
                    c->InRowLineHeight() + change > 0)
                    c->SetInRowLineHeight(c->InRowLineHeight() + change);
            }
        sized->SetInRowLineHeight(count);
        // Only grids backed by an in-memory table recompute their data row heights here.
        if (HasIntMemTable())
            UpdateAllDataRowHeights();
        return;
    }
    // Movement is taken in the reading direction, so dragging the trailing edge outward always
    // grows the width.
    const int dx = UseRightToLeftAlignment() ? FDownMousePos.X - X : X - FDownMousePos.X;
    int width = sized->Width() + dx;
    const TColumnEhInRowPanelPlacement& sp = sized->InRowPanelPlacement();
    if (!Shift.Contains(ssCtrl)) {
        // The dragged edge snaps to another place's right edge it comes within 3 pixels of.
        const int edge = sp.Left + width;
        for (int i = 0; i < Columns()->Count(); ++i) {
            TColumnEh* c = Columns()->Items(i);
            if (c == sized || !c->Visible())
                continue;
            const int other = c->InRowPanelPlacement().Left + c->Width();
            if (std::abs(edge - other) <= RowPanelSizingZoneEh) {
                width = other - sp.Left;
                break;
            }
        }
    }
    // A width of one pixel or less is ignored.
    if (width <= 1)
        return;
    const int change = width - sized->Width();
    // Old trailing edge including its line; without Shift, shown columns ending there move with
    // the sized one if they stay wider than one pixel.
    const int right = sp.Left + sized->Width() + g;
    Columns()->BeginUpdate();
    auto end = Finally([this] { Columns()->EndUpdate(); });
    if (!Shift.Contains(ssShift))
        for (int i = 0; i < Columns()->Count(); ++i) {
            TColumnEh* c = Columns()->Items(i);
            if (c != sized && c->Visible() && c->InRowPanelPlacement().Left + c->Width() + g == right &&
                c->Width() + change > 1)
                c->SetWidth(c->Width() + change);
        }
    sized->SetWidth(width);
}

void TCustomDBGridEh::RowPanelFitColumnWidth(int ColumnIndex)
{
    if (ColumnIndex < 0 || ColumnIndex >= Columns()->Count())
        return;
    TColumnEh* column = Columns()->Items(ColumnIndex);
    const TColumnEhInRowPanelPlacement& p = column->InRowPanelPlacement();
    const int g = Options().Contains(dgColLines) ? GridLineWidth() : 0;
    // The column's first and last panel lines, for finding neighbours that share a line.
    const int first = column->InRowLinePos(), last = first + column->InRowLineHeight() - 1;
    const int right = p.Left + column->Width() + g;
    // With no neighbour, the place extends to the master width, one pixel beyond it, less the
    // line.
    int target = FMasterCellWidth + 1;
    for (int i = 0; i < Columns()->Count(); ++i) {
        TColumnEh* c = Columns()->Items(i);
        const TColumnEhInRowPanelPlacement& q = c->InRowPanelPlacement();
        const int cFirst = c->InRowLinePos(), cLast = cFirst + c->InRowLineHeight() - 1;
        // Only shown columns sharing a line with this one and starting at or beyond its current
        // trailing edge count.
        if (c == column || !c->Visible() || cLast < first || cFirst > last || q.Left < right)
            continue;
        target = std::min(target, q.Left);
    }
    // Example: Left 0, g=1, nearest neighbour at 150 gives width 149.
    const int width = target - g - p.Left;
    if (width > 1)
        column->SetWidth(width);
}

// ---------------------------------------------------------------- mouse: title presses

void TCustomDBGridEh::RowPanelTitleMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TGridStateEh state = gsNormalEh;
    int index = -1, pos = 0, ofs = 0;
    // Sizing is tested first; the sizing state decides whether the press sizes, fits or presses a
    // title.
    RowPanelSizingState(X, Y, state, index, pos, ofs);
    if (state != gsNormalEh) {
        // A left double-click on a trailing edge fits the width to the next place and starts no
        // sizing.
        if (Button == mbLeft && Shift.Contains(ssDouble) && state == gsColSizingEh) {
            RowPanelFitColumnWidth(index);
            TCustomControlEh::MouseDown(Button, Shift, X, Y);
            return;
        }
        // The Shift state is kept for GetSizingBounds during the drag; the base grid's MouseDown
        // begins the sizing.
        FRowPanelSizingShift = Shift;
        TCustomDBAxisGridEh::MouseDown(Button, Shift, X, Y);
        return;
    }
    if (Button == mbLeft && !Designing()) {
        TColumnEh* filtered = nullptr;
        const TRect button = TitleFilterButtonAtPos(X, Y, &filtered);
        // A press on a title filter button goes to the filter and nothing else.
        if (filtered && PtInRect(button, TPoint(X, Y))) {
            TitleFilterButtonMouseDown(filtered, button);
            TCustomControlEh::MouseDown(Button, Shift, X, Y);
            return;
        }
    }
    TColumnEh* column = Button == mbLeft ? RowPanelColumnAt(X, Y) : nullptr;
    if (column) {
        // The pressed column is recorded even when its title button is off.
        FPressedDataCol = column->Index();
        bool enabled = column->Title()->TitleButton();
        CheckTitleButton(column->Index(), enabled);
        // Tracking starts only for an enabled title button while the mouse is captured and not
        // designing.
        if (enabled && MouseCapture() && !Designing()) {
            FTracking = true;
            FPressedCol = MouseCoord(X, Y).X;
            TrackTitleButton(X, Y);
        }
    }
    TCustomControlEh::MouseDown(Button, Shift, X, Y);
}

// ---------------------------------------------------------------- mouse: moving columns

void TCustomDBGridEh::BeginRowPanelColumnMoving(TShiftState Shift, int X, int ColumnIndex, int Y)
{
    // The drag box starts from the column's place in the title row.
    const TRect r = RowPanelPlaceRect(Columns()->Items(ColumnIndex), 0);
    BeginRowPanelColumnMovingAt(Shift, X, r, ColumnIndex, Y);
}

void TCustomDBGridEh::BeginRowPanelColumnMovingAt(TShiftState, int X, const TRect& Rect, int ColumnIndex, int Y)
{
    // A title button being tracked is cancelled and repainted before the move begins.
    if (FTracking) {
        CancelTracking();
        Repaint();
    }
    SetMouseCapture(true);
    FGridState = gsColMovingEh;
    FRowPanelDragColumn = ColumnIndex;
    FToMoveColumnIndex = ColumnIndex;
    FToMoveInRowLinePos = Columns()->Items(ColumnIndex)->InRowLinePos();
    // Offset from the press point to the place's top-left, so the box keeps the point where it was
    // grabbed.
    FTopLeftCellOffset = TPoint(Rect.Left - FDownMousePos.X, Rect.Top - FDownMousePos.Y);
    DrawRowPanelMoveMark(true);
    const TPoint topLeft(X + FTopLeftCellOffset.X, Y + FTopLeftCellOffset.Y);
    FDragCellRect = TRect(topLeft.X, topLeft.Y, topLeft.X + Rect.Width(), topLeft.Y + Rect.Height());
    // The drag box is shown only once the window exists.
    if (HandleAllocated())
        GetGridDragBox()->StartShow(this, topLeft, Rect.Width(), Rect.Height());
}

void TCustomDBGridEh::TrackRowPanelColumnMoving(TShiftState, int X, int Y, bool ByTimer)
{
    // Does nothing unless a move is in progress.
    if (FRowPanelDragColumn < 0)
        return;
    const TRect panel = PanelCellRectEh(this, 0);
    const int g = Options().Contains(dgColLines) ? GridLineWidth() : 0;
    const int pitch = InRowPanelLineHeight() + g;
    const int y = std::max(0, Y + FTopLeftCellOffset.Y);
    // The line under the box's top, clamped between the first and last panel line.
    const int line = std::clamp((y - panel.Top) / pitch, 0, std::max(0, FMasterCellHeight / pitch));
    // The target is the place on the line under the box that ends furthest right, left of the mouse.
    int target = -1, targetRight = INT_MIN;
    for (int i = 0; i < Columns()->Count(); ++i) {
        TColumnEh* c = Columns()->Items(i);
        if (!c->Visible())
            continue;
        const TColumnEhInRowPanelPlacement& p = c->InRowPanelPlacement();
        const int panelY = y - panel.Top;
        const TRect r = RowPanelPlaceRect(c, 0);
        const int right = UseRightToLeftAlignment() ? ClientWidth() - r.Left : r.Right;
        const int x = UseRightToLeftAlignment() ? ClientWidth() - X : X;
        // Right to left, edges and mouse are mirrored so "right" always means trailing. With no
        // match the target stays -1, meaning the start of the line.
        if (panelY >= p.Top && panelY <= p.Top + p.Height && right < x && right > targetRight) {
            target = i;
            targetRight = right;
        }
    }
    // The box follows the mouse; past the side the mouse moves to, the grid scrolls instead.
    const int width = FDragCellRect.Width(), height = FDragCellRect.Height();
    TRect box(X + FTopLeftCellOffset.X, Y + FTopLeftCellOffset.Y, 0, 0);
    box.Right = box.Left + width;
    box.Bottom = box.Top + height;
    const int movedX = X - FMoveMousePos.X;
    const int step = std::max(1, HorzAxis()->GetScrollStep() / 2);
    int scroll = 0;
    // Scrolling starts when the box passes a client edge while the mouse moves that way, or on
    // each timer tick.
    if (box.Right > ClientWidth() && (movedX > 0 || ByTimer))
        scroll = step;
    else if (box.Left < 0 && (movedX < 0 || ByTimer))
        scroll = -step;
    if (UseRightToLeftAlignment())
        scroll = -scroll;
    if (scroll != 0) {
        const int64_t before = HorzScrollPos();
        SetHorzScrollPos(HorzAxis()->CheckRolStartVisPos(before + scroll));
        // The timer is restarted only while scrolling actually moves, so repeated ticks stop at
        // the scroll limit.
        if (HorzScrollPos() != before) {
            Update();
            StartMouseTimer(RowPanelMoveTimerId, 60);
        }
    } else {
        StopMouseTimer(RowPanelMoveTimerId);
    }
    FDragCellRect = box;
    if (HandleAllocated())
        GetGridDragBox()->MoveToFor(this, TPoint(box.Left, box.Top));
    // The mark is redrawn only when target or line changed, and hidden when the target is the
    // dragged column itself.
    if ((target != FToMoveColumnIndex || line != FToMoveInRowLinePos)) {
        FToMoveColumnIndex = target;
        FToMoveInRowLinePos = line;
        DrawRowPanelMoveMark(target != FRowPanelDragColumn);
    }
}

void TCustomDBGridEh::DrawRowPanelMoveMark(bool Show)
{
    // The flag is kept even without a window, where nothing is drawn.
    FRowPanelMoveMarkShown = Show;
    if (!HandleAllocated())
        return;
    TGridMoveLineEh* line = GetGridMoveLine();
    if (!Show || FRowPanelDragColumn < 0) {
        line->SetVisible(false);
        return;
    }
    const TRect panel = PanelCellRectEh(this, 0);
    const int g = Options().Contains(dgColLines) ? GridLineWidth() : 0;
    // At the target's trailing edge, which lies on the left of its place when right to left.
    const bool rtl = UseRightToLeftAlignment();
    // With no target, the line goes just before the panel's leading edge.
    int x = rtl ? panel.Right : panel.Left - 1;
    if (FToMoveColumnIndex >= 0 && FToMoveColumnIndex < Columns()->Count()) {
        const TRect r = RowPanelPlaceRect(Columns()->Items(FToMoveColumnIndex), 0);
        x = rtl ? r.Left - 1 : r.Right;
    }
    const int y = panel.Top + (InRowPanelLineHeight() + g) * FToMoveInRowLinePos;
    const int height = Columns()->Items(FRowPanelDragColumn)->InRowPanelPlacement().Height;
    // A shown vertical line is moved rather than shown anew.
    if (line->Visible() && line->IsVert())
        line->MoveToFor(this, TPoint(x, y));
    else
        line->StartShow(this, TPoint(x, y), true, height, nullptr);
}

void TCustomDBGridEh::EndRowPanelColumnMoving(bool Accept)
{
    const int dragged = FRowPanelDragColumn;
    // Only ends a move that was started.
    if (dragged < 0)
        return;
    StopMouseTimer(RowPanelMoveTimerId);
    FRowPanelDragColumn = -1;
    // Timer, line and box are cleared whether the drop is accepted or not.
    if (HandleAllocated()) {
        GetGridMoveLine()->SetVisible(false);
        GetGridDragBox()->SetVisible(false);
    }
    FRowPanelMoveMarkShown = false;
    FGridState = gsNormalEh;
    const int target = FToMoveColumnIndex;
    // A rejected drop, or one on the column itself, leaves the columns unchanged.
    if (!Accept || target == dragged || dragged >= Columns()->Count())
        return;
    TColumnEh* column = Columns()->Items(dragged);
    Columns()->BeginUpdate();
    auto end = Finally([this] { Columns()->EndUpdate(); });
    // The new line is set before the index, inside one update.
    column->SetInRowLinePos(FToMoveInRowLinePos);
    // After the last column (in collection order) that ends no further right than the target.
    int after = -1;
    if (target >= 0 && target < Columns()->Count()) {
        TColumnEh* t = Columns()->Items(target);
        const int targetRight = t->InRowPanelPlacement().Left + t->Width();
        for (int i = 0; i < Columns()->Count(); ++i) {
            TColumnEh* c = Columns()->Items(i);
            // Right edges here leave out the column line.
            if (c->InRowPanelPlacement().Left + c->Width() <= targetRight)
                after = i;
        }
    }
    // Moving forward uses after itself, because removing the column shifts the ones behind it down
    // by one; a target of -1 moves the column to index 0.
    if (dragged < after)
        column->SetIndex(after);
    else if (dragged > after + 1)
        column->SetIndex(after + 1);
}
