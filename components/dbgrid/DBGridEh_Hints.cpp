// The data grid's hints (pause, title, data and footer tool tips) and the window messages it
// handles itself.
#include "DBGridEh.h"

#include "components/gridtools/core/DBGridEhGrouping.h"
#include "DBGridEh_TitleTree.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/HintWindow.h"
#include "platform/rtl/Guards.h"
#include "platform/winapi/WinUser.h"

#include <algorithm>

// ---------------------------------------------------------------- data area

TRect TCustomDBGridEh::DataRect()
{
    // DataBox and this rectangle name the same cells, so the hint and paint code may use either
    // one.
    const TGridRect box = DataBox();
    return CellRangeRect(box.Left, box.Top, box.Right, box.Bottom);
}

// The data area starts at the first column after the indicator and the first row below the titles.
// It ends at the last row and at the last column, counting the ContraColCount columns after the
// ColCount ones. With ColCount 5 and ContraColCount 1, Right is 5.
TGridRect TCustomDBGridEh::DataBox()
{
    TGridRect box;
    box.Left = FIndicatorOffset;
    box.Top = TopDataOffset();
    box.Right = ColCount() + ContraColCount() - 1;
    box.Bottom = RowCount() - 1;
    return box;
}

// ---------------------------------------------------------------- window procedure

void TCustomDBGridEh::WndProc(TMessage& Message)
{
    // A message the filter takes ends here, and neither the cases below nor the base window
    // procedure see it.
    if (FilterWndProc(Message))
        return;
    switch (Message.Msg) {
    case WM_MOUSEMOVE:
        // The hint manager asks for the pause before the move reaches the grid.
        FHitTest = TPoint(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
        // This is a break, not a return, so the move still reaches the base grid at the end.
        break;
    // Both hint messages are answered here and never reach the base call at the end; CMHintShow
    // calls the base procedure itself first.
    case CM_HINTSHOWPAUSE: CMHintShowPause(Message); return;
    case CM_HINTSHOW: CMHintShow(Message); return;
    case CM_CHANGED: Message.Result = 0; return;
    case WM_KILLFOCUS:
        // Ctrl-clicked titles wait for Ctrl to be let go: leaving the grid settles them, going
        // into the cell editor does not.
        if (FSortMarking && !EditorOwnsWindow(HWND(Message.WParam))) {
            FSortMarking = false;
            ApplySortMarking();
        }
        break;
    case WM_GETDLGCODE:
        // The base result comes first so that DLGC_WANTCHARS can be added to it; the return skips
        // the second base call below.
        TCustomDBAxisGridEh::WndProc(Message);
        if (FOptionsEh.Contains(dghPreferIncSearch))
            Message.Result |= DLGC_WANTCHARS;
        return;
    default: break;
    }
    TCustomDBAxisGridEh::WndProc(Message);
}

// The wheel goes to the first of these that is open: the editor's drop-down list, then the filter
// edit, then the in-title filter list box. Only when none of them takes it does the base grid
// handle it.
void TCustomDBGridEh::CMMouseWheel(TMessage& M)
{
    auto* editor = dynamic_cast<TDBAxisGridInplaceEdit*>(InplaceEditor());
    if (editor && editor->Visible() && editor->ListVisible() && editor->ActiveList()) {
        // While the editor's list is open the grid never handles the wheel; Result becomes 1 only
        // when the list reports that it handled it.
        if (editor->ActiveList()->Perform(CM_MOUSEWHEEL, M.WParam, M.LParam) != 0)
            M.Result = 1;
        return;
    }
    // While the filter edit reports InWheel it is passed over, and the wheel falls to the in-title
    // list or the base grid.
    if (FFilterEditMode && FFilterEdit && FFilterEdit->Visible() && !FFilterEdit->InWheel()) {
        M.Result = FFilterEdit->Perform(CM_MOUSEWHEEL, M.WParam, M.LParam);
        return;
    }
    if (FInTitleFilterListboxVisible && DBGridFilterDropDownFormProc) {
        if (TCustomListboxEh* list = DBGridFilterDropDownFormProc()->FilterList()) {
            M.Result = list->Perform(CM_MOUSEWHEEL, M.WParam, M.LParam);
            return;
        }
    }
    TCustomDBAxisGridEh::CMMouseWheel(M);
}

// ---------------------------------------------------------------- hints

namespace {

// Gives the grid cell under P and accepts it only when its column is at or past IndicatorOffset
// and its row is not negative.
bool HintCellOf(TCustomDBGridEh* Grid, TPoint P, int IndicatorOffset, TGridCoord& Cell)
{
    Cell = Grid->MouseCoord(P.X, P.Y);
    return Cell.X >= IndicatorOffset && Cell.Y >= 0;
}

}  // namespace

// LParam points at the pause the hint manager will wait. The grid's handler and then the column's
// handler may set it. Otherwise a footer, data or last title cell that has a tool tip to show gets
// a pause of 0, and any other cell gets the application's pause.
void TCustomDBGridEh::CMHintShowPause(TMessage& M)
{
    int* pause = reinterpret_cast<int*>(M.LParam);
    TGridCoord cell;
    // When there is no pointer, cell or column, nothing is written and the pause passed in stands.
    if (!pause || !HintCellOf(this, FHitTest, FIndicatorOffset, cell))
        return;
    TColumnEh* column = HintColumnAt(cell);
    if (!column)
        return;
    const TRect r = HintCellRect(cell, column);
    // The mouse is given relative to the cell's top-left corner: a mouse at (130,45) over a cell
    // at (100,40) gives (30,5).
    const TPoint inCell(FHitTest.X - r.Left, FHitTest.Y - r.Top);
    bool processed = false;
    int hintPause = Application->HintPause;
    if (OnHintShowPause.Assigned())
        OnHintShowPause(this, FHitTest, cell, inCell, column, hintPause, processed);
    // The column's handler runs only when the grid's handler left processed false.
    if (!processed && column->OnHintShowPause.Assigned())
        column->OnHintShowPause(this, FHitTest, cell, inCell, column, hintPause, processed);
    if (!processed) {
        const int top = TopDataOffset();
        bool atOnce = false;
        // Footer rows follow the data rows and the data group footer rows. With RowCount 20 and 2
        // group footer rows, grid row 23 is footer 1.
        if (cell.Y >= RowCount() + DataGroupFooterRowCount() && FooterRowCount() > 0) {
            TColumnFooterEh* footer = column->UsedFooter(cell.Y - RowCount() - DataGroupFooterRowCount());
            atOnce = footer && footer->ToolTips();
        } else if (cell.Y >= top && cell.Y < top + DataRowCount()) {
            atOnce = FDataLink->Active() && column->ToolTips();
        } else if (cell.Y + 1 == GetTitleRowsCount()) {
            // A title with its own Hint keeps the normal pause, because CMHintShow shows that hint
            // instead of the tool tip.
            atOnce = column->Title()->ToolTips() && column->Title()->Hint().isEmpty();
        }
        hintPause = atOnce ? 0 : Application->HintPause;
    }
    *pause = hintPause;
}

// The base grid answers first; a non-zero Result or a missing info pointer leaves that answer as
// it is.
void TCustomDBGridEh::CMHintShow(TMessage& M)
{
    TCustomDBAxisGridEh::WndProc(M);
    auto* info = reinterpret_cast<THintInfo*>(M.LParam);
    if (M.Result != 0 || !info)
        return;
    // The position the hint manager reports replaces the one saved from the last mouse move.
    FHitTest = info->CursorPos;
    TGridCoord cell;
    if (!HintCellOf(this, FHitTest, FIndicatorOffset, cell))
        return;
    TColumnEh* column = HintColumnAt(cell);
    if (!column)
        return;
    // Each cell (each place of a row panel) asks for its own hint, also when this one shows none.
    info->CursorRect = HintCellRect(cell, column);

    const bool lastTitleRow = cell.Y + 1 == GetTitleRowsCount();
    // A title's own hint wins over tool tips, and it shows even during a drag or with Ctrl down,
    // since it comes before that check.
    if (lastTitleRow && !column->Title()->Hint().isEmpty()) {
        info->HintStr = GetShortHint(column->Title()->Hint());
        return;
    }
    // No tool tip while a drag holds the mouse or Ctrl is down.
    if (GetCapture() || (GetKeyState(VK_CONTROL) & 0x8000)) {
        info->HintStr.clear();
        return;
    }
    // The font is created on first use and kept; it reaches the hint window through HintData.
    if (!FHintFont)
        FHintFont = new TFont();

    bool shown = false;
    const int top = TopDataOffset();
    // One kind applies per cell, checked in this order: the last title row, then data rows with an
    // active link, then rows at or below RowCount that have footers.
    if (lastTitleRow && column->Title()->ToolTips())
        shown = TitleToolTip(cell, column, *info);
    else if (cell.Y >= top && cell.Y < top + DataRowCount() && FDataLink->Active())
        shown = DataHint(cell, column, *info);
    else if (cell.Y >= RowCount() && FullFooterRowCount() > 0)
        shown = FooterToolTip(cell, column, *info);
    // A cell with nothing to show gets an empty string, so no hint appears over it.
    if (!shown)
        info->HintStr.clear();
    // The tool-tip window class and the font are set even when the string is empty.
    info->HintWindowClass = &TGridToolTipsWindowEh::StaticClassInfo();
    info->HintData = FHintFont;
}

namespace {

// Reflects R across the client's vertical centre: in a client 300 wide, R from 10 to 60 becomes
// 240 to 290.
TRect MirroredInClient(TCustomDBGridEh* Grid, TRect R)
{
    const int w = Grid->ClientWidth();
    return TRect(w - R.Right, R.Top, w - R.Left, R.Bottom);
}

// Shows Caption over R when it does not fit, or when a right-aligned text lost room to a marker
// or a button (R.Right short of RightEdge). Right to left, R and RightEdge are taken as they
// read from the cell's leading edge, and the hint window stands mirrored over the cell.
bool ShowCellToolTip(TCustomDBGridEh* Grid, TCanvas* Canvas, bool RightToLeft, const TRect& R, int RightEdge,
                     TAlignment Alignment, bool WordWrap, int Interlinear, const QString& Caption, TFont* HintFont,
                     THintInfo& Info)
{
    int textWidth = 0, textHeight = 0;
    const bool notFit = DrawGridText(0, Canvas, WordWrap ? 2 : 0, false, Alignment, textHeight, textWidth,
                                     !WordWrap, WordWrap, R, Caption, Interlinear);
    // No hint is shown when the text fits and, for right alignment, R reaches within 2 pixels of
    // RightEdge.
    if (!(notFit || (Alignment == taRightJustify && R.Right < RightEdge - 2)))
        return false;
    // The hint stands d pixels above the cell's top: one pixel, or two on a flat grid.
    const int d = Grid->Flat() ? 2 : 1;
    int x;
    // Right-aligned text starts textWidth plus 6 to the left of RightEdge: RightEdge 200 with text
    // 80 wide gives x 114.
    if (Alignment == taRightJustify)
        x = RightEdge - textWidth - 6;
    else if (Alignment == taCenter)
        x = RightEdge - textWidth - 5 + textWidth / 2 - (RightEdge - R.Left - 4) / 2;
    else
        x = R.Left - 1;
    // Wrapped text keeps the cell's width less 4, so the hint breaks its lines as the cell does.
    if (WordWrap)
        Info.HintMaxWidth = R.Width() - 4;
    Info.HintStr = Caption;
    Info.CursorRect = R;
    if (RightToLeft) {
        // Right to left, x is recomputed from the client width and the hint's size. The cursor
        // rectangle is mirrored again, which turns the caller's mirrored R back into client
        // coordinates.
        x = RightToLeftToolTipX(Grid->ClientWidth(), x, Info.HintMaxWidth, Caption, HintFont);
        Info.CursorRect = MirroredInClient(Grid, R);
    }
    Info.HintPos = Grid->ClientToScreen(TPoint(x, R.Top - d));
    return true;
}

}  // namespace

TColumnEh* TCustomDBGridEh::HintColumnAt(TGridCoord Cell)
{
    // A row panel is one grid column: the place under the mouse names the column.
    if (RowPanelActive())
        return RowPanelColumnAt(FHitTest.X, FHitTest.Y);
    // Outside a row panel, the raw grid column maps to a data column and then to the column
    // painted there.
    return PaintedColumn(RawToDataColumn(Cell.X));
}

TRect TCustomDBGridEh::HintCellRect(TGridCoord Cell, TColumnEh* Column)
{
    return RowPanelActive() ? RowPanelPlaceRect(Column, Cell.Y) : CellRect(Cell.X, Cell.Y);
}

// Narrows the title cell to the caption's own area before measuring: the margins, the image, the
// sort marker and the filter button are taken off. A caption clipped by any of them then shows in
// full.
bool TCustomDBGridEh::TitleToolTip(TGridCoord Cell, TColumnEh* Column, THintInfo& Info)
{
    auto* title = static_cast<TColumnTitleEh*>(Column->Title());
    TRect r = HintCellRect(Cell, Column);
    // A panel's place is mirrored inside its cell already.
    const bool rtl = Column->UseRightToLeftAlignment() && !RowPanelActive();
    if (rtl)
        r = MirroredInClient(this, r);
    // rightEdge starts at the column's full width and loses the same right-hand cuts as r, but not
    // the image area on the left.
    int rightEdge = r.Left + Column->Width();

    int margin = 0;
    if (title->Alignment() != taCenter)
        margin = FOptionsEh.Contains(dghFixed3D) ? (GetFixedCellFillStyle() == cfstThemedEh ? 3 : 2) : 3;
    r.Right -= margin;
    rightEdge -= margin;
    r.Left += title->ImageAreaWidth();
    // A sort marker 2 pixels wide or less takes no room; a wider one, for example 14, cuts 12.
    if (title->GetSortMarkingWidth() > 2) {
        r.Right -= title->GetSortMarkingWidth() - 2;
        rightEdge -= title->GetSortMarkingWidth() - 2;
    }
    // The filter button takes at most half of the width that is left.
    if (const int button = std::min(title->GetFilterButtonAreaWidth(), r.Width() / 2); button > 0) {
        r.Right -= button;
        rightEdge -= button;
    }

    QString caption;
    // Right to left, the mouse x is mirrored like r, so the test against r.Right reads from the
    // cell's leading edge.
    const int hitX = rtl ? ClientWidth() - 1 - FHitTest.X : FHitTest.X;
    // A mouse past r.Right, over the marker or the button, leaves the caption empty.
    if (hitX <= r.Right) {
        if (IsUseMultiTitle()) {
            const int dataCol = RawToDataColumn(Cell.X);
            // A data column outside the leaf array, or one without a leaf, gets no tool tip.
            if (dataCol < 0 || size_t(dataCol) >= LeafFieldArr().size() || !LeafFieldArr()[size_t(dataCol)].FLeaf)
                return false;
            THeadTreeNode* leaf = LeafFieldArr()[size_t(dataCol)].FLeaf;
            caption = leaf->Text;
            // Only the leaf's own band at the bottom of the title counts; a mouse over an upper
            // band gets no tool tip.
            r.Top = r.Bottom - leaf->Height + 1;
            if (FHitTest.Y < r.Top)
                return false;
        } else {
            caption = title->Caption();
        }
    }
    bool wordWrap = IsUseMultiTitle() || TitleLines() != 0;
    FHintFont->Assign(title->Font());
    Canvas()->Font()->Assign(title->Font());
    // Vertical text is measured with width and height swapped and without wrapping.
    if (title->Orientation() == tohVertical) {
        wordWrap = false;
        r = TRect(r.Left, r.Top, r.Left + r.Height(), r.Top + r.Width());
    }
    // Without a window handle, the text is measured on a canvas made for the hint font.
    TCanvas* canvas = Canvas()->HandleAllocated() ? Canvas() : MeasureCanvasEh(FHintFont);
    return ShowCellToolTip(this, canvas, rtl, r, rightEdge, title->Alignment(), wordWrap, FInterlinear, caption,
                           FHintFont, Info);
}

// Handles the data group footer rows just below the data first, then the column footers after
// them. Both end in ShowCellToolTip with the cell's own font and alignment.
bool TCustomDBGridEh::FooterToolTip(TGridCoord Cell, TColumnEh* Column, THintInfo& Info)
{
    // The whole data's group footer rows come first: a total too wide for its cell shows whole.
    if (TGroupDataTreeNodeEh* node = DataGroupFooterNode(Cell.Y - RowCount())) {
        TGridDataGroupFooterEh* groupFooter = node->DataGroupFooter();
        const int idx = groupFooter->ColumnItems()->ItemIndexByColumn(Column);
        if (idx < 0)
            return false;
        TGridDataGroupFooterColumnItemEh* item = groupFooter->ColumnItems()->Items(idx);
        const Variant value = FDataLink && FDataLink->Active() ? item->AggrValue(node) : Variant::Null();
        TRect r = HintCellRect(Cell, Column);
        const bool rtl = Column->UseRightToLeftAlignment() && !RowPanelActive();
        if (rtl)
            r = MirroredInClient(this, r);
        FHintFont->Assign(item->Font());
        Canvas()->Font()->Assign(item->Font());
        Canvas()->Brush()->SetColor(item->Color());
        TCanvas* canvas = Canvas()->HandleAllocated() ? Canvas() : MeasureCanvasEh(FHintFont);
        return ShowCellToolTip(this, canvas, rtl, r, r.Left + Column->Width(), item->Alignment(), false, FInterlinear,
                               item->ConvertToDisplayText(value), FHintFont, Info);
    }
    // The footer index counts past the data rows and the group footer rows; a negative index means
    // no footer.
    const int footerRow = Cell.Y - RowCount() - DataGroupFooterRowCount();
    TColumnFooterEh* footer = footerRow >= 0 ? Column->UsedFooter(footerRow) : nullptr;
    if (!footer || !footer->ToolTips())
        return false;
    TRect r = HintCellRect(Cell, Column);
    const bool rtl = Column->UseRightToLeftAlignment() && !RowPanelActive();
    if (rtl)
        r = MirroredInClient(this, r);
    const int rightEdge = r.Left + Column->Width();
    FHintFont->Assign(footer->Font());
    TAlignment alignment = footer->Alignment();
    QString caption;
    // GetFooterValue gives the text. GetFooterParams may then change the font, background,
    // alignment and text as painting would, with an empty draw state.
    GetFooterValue(footerRow, Column, caption);
    TColor background = footer->Color();
    GetFooterParams(RawToDataColumn(Cell.X), footerRow, Column, FHintFont, background, alignment, TGridDrawState(),
                    caption);
    // The canvas takes the font only after GetFooterParams, so measuring uses the adjusted font.
    Canvas()->Font()->Assign(FHintFont);
    TCanvas* canvas = Canvas()->HandleAllocated() ? Canvas() : MeasureCanvasEh(FHintFont);
    return ShowCellToolTip(this, canvas, rtl, r, rightEdge, alignment, footer->WordWrap(), FInterlinear, caption,
                           FHintFont, Info);
}

// Builds the hint for a data cell. It reads the row's record in place and passes Info to the
// handlers in client coordinates. The grid's handler, then the column's handler, then the default
// fill (for tool-tip columns only) may set the hint, and the result is copied back to Info.
bool TCustomDBGridEh::DataHint(TGridCoord Cell, TColumnEh* Column, THintInfo& Info)
{
    const int dataRow = Cell.Y - TopDataOffset();
    if (!DataRowsReadable())
        return false;
    // Group rows and group footer rows get no data hint.
    if (GroupingRowsShown())
        if (TGroupDataTreeNodeEh* node = GroupDataNodeOfRow(dataRow))
            if (node->NodeType() == dntDataGroupEh || node->NodeType() == dntDataGroupFooterEh)
                return false;
    TRect r = HintCellRect(Cell, Column);
    // With a visible detail panel, the current row's rectangle is cut to the data row's height, so
    // the panel under it does not count as the cell.
    if (RowDetailPanel()->Visible() && IsCurrentDataRow(dataRow))
        r.Bottom = std::min(r.Bottom, r.Top + GetDataRowHeight(dataRow));
    const TPoint inCell(FHitTest.X - r.Left, FHitTest.Y - r.Top);

    InstantReadRecordEnter(dataRow);
    // The guard leaves the instant read on every way out of this method.
    auto leave = Finally([this] { InstantReadRecordLeave(); });
    TDBGridEhDataHintParams params;
    // HintPos goes to client coordinates for the handlers and back to screen coordinates when it
    // is copied back.
    params.HintPos = ScreenToClient(Info.HintPos);
    params.HintMaxWidth = Info.HintMaxWidth;
    params.HintColor = Info.HintColor;
    params.ReshowTimeout = Info.ReshowTimeout;
    params.HideTimeout = Info.HideTimeout;
    params.CursorRect = r;
    // The hint font starts again from the screen's hint font each time there is one.
    if (Screen && Screen->HintFont())
        FHintFont->Assign(Screen->HintFont());
    params.HintFont = FHintFont;

    bool processed = false;
    if (OnDataHintShow.Assigned())
        OnDataHintShow(this, FHitTest, Cell, inCell, Column, params, processed);
    if (!processed && Column->OnDataHintShow.Assigned())
        Column->OnDataHintShow(this, FHitTest, Cell, inCell, Column, params, processed);
    if (!processed && Column->ToolTips())
        DefaultFillDataHintShowInfo(FHitTest, Cell, params, Column);

    Info.CursorRect = params.CursorRect;
    Info.HintPos = ClientToScreen(params.HintPos);
    Info.HintMaxWidth = params.HintMaxWidth;
    Info.HintColor = params.HintColor;
    Info.ReshowTimeout = params.ReshowTimeout;
    Info.HideTimeout = params.HideTimeout;
    Info.HintStr = params.HintStr;
    // Returns true only when some step left a non-empty hint string.
    return !params.HintStr.isEmpty();
}
