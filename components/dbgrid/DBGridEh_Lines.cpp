/*
 * Decides whether each cell border of the grid is drawn and in what colour, and paints what hangs
 * off those borders. GetGridLineParams applies title, filter row, indicator, footer, data and
 * boundary rules in turn, with later steps overriding earlier ones. DrawEmptySpace asks it for the
 * last row's lines and carries them down below the data. DrawCellTreeElements sets the brush, and
 * DrawTreeElements draws one box per tree level, using TreeElementKindEh to pick each glyph. The
 * right-to-left helpers draw text and images inside a TUnmirroredScope, and PaintBorder draws two
 * edges of the scroll bar corner on the window DC.
 */
#include "DBGridEh.h"
#include "DBGridEh_TreeElements.h"

#include "components/foundation/ToolCtrlsEh.h"

#include "platform/rtl/Guards.h"

namespace {

// Width of one tree level's box; level i covers (i-1)*TreeLevelWidth to i*TreeLevelWidth from the
// cell's left edge.
constexpr int TreeLevelWidth = TreeLevelWidthEh;

// The darker of two line colours; a colour that is no line gives way to the other one.
TColor DarkerLine(TColor A, TColor B)
{
    // If both colours are clNone, B is returned, so the result is still clNone.
    if (A == clNone)
        return B;
    if (B == clNone)
        return A;
    return DarkerColor(A, B);
}

// Compares luminance, and only a strictly darker A counts, so on a tie the caller keeps its
// current colour.
bool Darker(TColor A, TColor B) { return ColorLuminance(A) < ColorLuminance(B); }

}  // namespace

// ============================================================================================
// Grid lines
// ============================================================================================

void TCustomDBGridEh::GetGridLineParams(int ACol, int ARow, TGridCellBorderTypeEh BorderType, bool& Visible,
                                        TColor& Color, bool& Extend)
{
    Extend = true;
    const bool vert = BorderType == cbtLeftEh || BorderType == cbtRightEh;
    // A zero-width column's side borders are hidden before any other rule; the ACol < ColCount
    // test lets cells past the last column reach the boundary rules.
    if (vert && ACol < ColCount() && ColWidths(ACol) == 0) {
        Visible = false;
        Color = clNone;
        return;
    }
    TDBGridLineParamsEh* lines = GridLineParams();
    TDBGridTitleParamsEh* title = TitleParams();
    TDBGridIndicatorParamsEh* indicator = IndicatorParams();
    TDBGridFooterParamsEh* footer = FooterParams();
    const bool boundaries = lines->GridBoundaries();
    const TColor dark = lines->DarkColor();

    // These are defaults: dark for fixed cells and bright for the rest. The area branches below
    // replace them.
    Visible = FOptions.Contains(vert ? dgColLines : dgRowLines);
    Color = ACol < FixedColCount() || ARow < FixedRowCount() ? dark : lines->BrightColor();

    TCellAreaHorzTypeEh horz = hctDataEh;
    TCellAreaVertTypeEh area = vctDataEh;
    int colIndex = 0, rowIndex = 0;
    // Sorts the cell into a horizontal area (indicator or data) and a vertical area (title,
    // subtitle, data or footer); rowIndex counts rows within that area.
    GetCellType(ACol, ARow, horz, area, colIndex, rowIndex);
    const bool indicatorCol = horz == hctIndicatorEh;
    const int lastFooterRow = FullFooterRowCount() - 1;
    // These mark the outer edges of the footer block. With two footer rows, lastFooterRow is 1, so
    // only the bottom border of footer row 1 counts as lastFooterBottom.
    const bool firstFooterTop = area == vctFooterEh && rowIndex == 0 && BorderType == cbtTopEh;
    const bool lastFooterBottom = area == vctFooterEh && rowIndex == lastFooterRow && BorderType == cbtBottomEh;

    // The title rule, also for the band under the titles and, on its vertical lines, the
    // indicator corner.
    const auto titleRule = [&] {
        // In fill style the title draws no lines of its own, except the vertical lines of the
        // indicator column.
        if (title->BorderInFillStyle() && (!indicatorCol || !vert)) {
            Visible = false;
            return;
        }
        if (vert) {
            Visible = title->VertLines();
            Color = title->GetVertLineColor();
            // In the indicator corner, when the indicator has a stored vertical colour and the
            // Darker test passes, that colour replaces the title's and forces the line on.
            if (indicatorCol && indicator->IsVertLineColorStored() &&
                Darker(indicator->GetHorzLineColor(), title->GetVertLineColor())) {
                Color = indicator->GetVertLineColor();
                Visible = true;
            }
        } else {
            Visible = title->HorzLines();
            Color = title->GetHorzLineColor();
        }
    };
    const auto footerRule = [&] {
        if (vert) {
            Visible = footer->VertLines();
            // A hidden footer vertical line still gets the indicator's vertical colour rather than
            // keeping the default.
            Color = Visible ? footer->GetVertLineColor() : indicator->GetVertLineColor();
            return;
        }
        Color = footer->GetHorzLineColor();
        // The top line of the footer follows the row-line option or the grid boundaries; the other
        // horizontal footer lines follow the footer's own flag.
        if (BorderType == cbtTopEh)
            Visible = FOptions.Contains(dgRowLines) || boundaries;
        else
            Visible = footer->HorzLines();
        // On the outer edges of the footer, the footer's vertical colour wins when it is darker
        // than the horizontal one.
        if ((firstFooterTop || lastFooterBottom) && Darker(footer->GetVertLineColor(), Color))
            Color = footer->GetVertLineColor();
    };

    if (area == vctTitleEh) {
        titleRule();
    } else if (area == vctSubTitleEh) {
        // The band under the titles: the title's lines in the filter row's colours.
        titleRule();
        // The band keeps the title's visibility but takes the filter row's colour, but only when
        // that colour is stored.
        TSTDBGridEhFilter* filter = STFilter();
        if (vert ? filter->IsVertLineColorStored() : filter->IsHorzLineColorStored())
            Color = vert ? filter->GetVertLineColor() : filter->GetHorzLineColor();
    } else if (indicatorCol && (!vert && area == vctFooterEh && indicator->HorzLines())) {
        // Indicator cells in the footer use the footer's edge rules, but with the indicator's
        // colours.
        Color = indicator->GetHorzLineColor();
        if (firstFooterTop)
            Visible = FOptions.Contains(dgRowLines) || boundaries;
        else if (lastFooterBottom)
            Visible = footer->HorzLines();
        else
            Visible = true;
        if ((firstFooterTop || lastFooterBottom) && Darker(indicator->GetVertLineColor(), Color))
            Color = indicator->GetVertLineColor();
    } else if (indicatorCol && (vert || area != vctFooterEh)) {
        // For a hidden line the colour is left at the default from above.
        Visible = vert ? indicator->VertLines() : indicator->HorzLines();
        if (Visible)
            Color = vert ? indicator->GetVertLineColor() : indicator->GetHorzLineColor();
    } else if (area == vctFooterEh) {
        footerRule();
    } else if (vert && ACol >= FixedColCount() && ACol < FLastVisibleCol && GroupDataNodeOfRow(rowIndex) &&
               GroupDataNodeOfRow(rowIndex)->NodeType() == dntDataGroupEh) {
        // A group row is one band across the data columns.
        Visible = false;
        Color = clNone;
    } else if (vert) {
        // The line between the last fixed column and the first scrolling column is reached from
        // both sides. With FixedColCount 2 these are the right border of column 1 and the left
        // border of column 2. It stays dark even when data vertical lines are off.
        const bool fixedEdge = (BorderType == cbtRightEh && ACol == FixedColCount() - 1) ||
                               (BorderType == cbtLeftEh && ACol == FixedColCount());
        Color = fixedEdge ? dark : lines->DataVertLines() ? lines->GetDataVertColor() : clNone;
        // Visibility follows the colour, so turning off data lines hides them here.
        Visible = Color != clNone;
    } else {
        Color = lines->DataHorzLines() ? lines->GetDataHorzColor() : clNone;
        Visible = Color != clNone;
    }

    // Boundaries: the right line of the last column that shows, the left line of the area past
    // the columns, and with the grid boundaries the bottom line of the last row that shows.
    int lastCol = ColCount() - 1;
    // Trailing zero-width columns are skipped. If every column is hidden, lastCol ends at -1 and
    // no right boundary matches.
    while (lastCol >= 0 && ColWidths(lastCol) == 0)
        --lastCol;
    // The left border of a cell past the last column, drawn only when column lines are on.
    const bool trailingLeft = BorderType == cbtLeftEh && ACol >= ColCount() && FOptions.Contains(dgColLines);
    bool boundary = false;
    if ((BorderType == cbtRightEh && ACol == lastCol) || trailingLeft) {
        TColor color = clNone;
        // In a fitted grid the last column reaches the grid's edge: no boundary of its own there.
        const bool fitted = AutoFitColWidthsActive();
        if (area == vctTitleEh || area == vctSubTitleEh) {
            // The area past the columns always gets a title boundary. The last column gets one
            // with grid boundaries, or with title vertical lines when the grid is not fitted.
            if (boundaries || (!fitted && title->VertLines()) || trailingLeft) {
                boundary = true;
                color = area == vctTitleEh
                            ? DarkerLine(title->GetVertLineColor(), title->GetHorzLineColor())
                            : DarkerLine(STFilter()->GetVertLineColor(), STFilter()->GetHorzLineColor());
            }
        } else if (area == vctFooterEh) {
            if (boundaries || (!fitted && footer->HorzLines() && ACol == lastCol) || trailingLeft) {
                boundary = true;
                color = DarkerLine(footer->GetVertLineColor(), footer->GetHorzLineColor());
            }
        } else if (boundaries || trailingLeft) {
            boundary = true;
            color = lines->GetDataBoundaryColor();
        }
        if (boundary) {
            Visible = true;
            // If both source colours are clNone, the boundary falls back to the dark colour.
            Color = color == clNone ? dark : color;
        }
    }
    // The bottom boundary is drawn only when the empty space style is dessNonEh; it goes on the
    // last row with non-zero height.
    if (boundaries && BorderType == cbtBottomEh && lines->VertEmptySpaceStyle() == dessNonEh) {
        int lastRow = RowCount() - 1;
        while (lastRow >= 0 && RowHeights(lastRow) == 0)
            --lastRow;
        if (ARow == lastRow) {
            boundary = true;
            Visible = true;
            Color = indicatorCol ? dark : lines->GetDataBoundaryColor();
        }
    }
    // The title tree draws the vertical lines inside multi-line titles itself.
    if (area == vctTitleEh && !indicatorCol && vert && !boundary && IsUseMultiTitle())
        Visible = false;
}

// Under a column, below the last row: the column's colour and its vertical line go on down,
// fading into the grid's colour in the gradient style.
void TCustomDBGridEh::DrawEmptySpace(int ACol, int ARow, const TRect& ARect)
{
    // ARow -1 is the strip under a column. Indicator columns, columns past ColCount and columns
    // with no data column fall through to the base class.
    const int dataCol = ARow == -1 && ACol >= FIndicatorOffset && ACol < ColCount() ? RawToDataColumn(ACol) : -1;
    if (dataCol < 0 || dataCol >= Columns()->Count() || IsRectEmpty(ARect)) {
        TCustomDBAxisGridEh::DrawEmptySpace(ACol, ARow, ARect);
        return;
    }
    TColumnEh* column = Columns()->Items(dataCol);
    TCanvas* c = Canvas();
    const bool gradient = GridLineParams()->VertEmptySpaceStyle() == dessGradiendEh;
    const TColor internal = InternalColor();
    // When a background is showing it stays visible. Otherwise a column whose colour differs from
    // the grid's fades to the internal colour in gradient style, or is filled solid; other columns
    // get the internal colour.
    if (!BackgroundShowing()) {
        if (column->Color() != Color() && gradient) {
            FillGradientRect(c, ARect, column->Color(), internal);
        } else {
            c->Brush()->SetStyle(bsSolid);
            c->Brush()->SetColor(column->Color() != Color() ? column->Color() : internal);
            c->FillRect(ARect);
        }
    }
    // Lines are carried below the data only with goExtendVertLinesEh.
    if (!GetGridOptions().Contains(goExtendVertLinesEh))
        return;
    const int lastRow = RowCount() - 1;
    // Takes the border of the last row in this column, so the extension matches the line just
    // above it.
    const auto line = [&](TGridCellBorderTypeEh Side, int X) {
        bool visible = false, extend = false;
        TColor color = clNone;
        GetGridLineParams(ACol, lastRow, Side, visible, color, extend);
        if (!visible || color == clNone)
            return;
        if (gradient) {
            // In gradient style a one-pixel-wide strip is faded instead of drawing a pen line.
            const int x = UseRightToLeftAlignment() ? X + 1 : X;
            FillGradientRect(c, TRect(x, ARect.Top, x + 1, ARect.Bottom), color, internal);
        } else {
            c->Pen()->SetColor(color);
            PolylineRTL({TPoint(X, ARect.Top), TPoint(X, ARect.Bottom)});
        }
    };
    // Each column draws its right line. Only column 0 adds a left line, because every other left
    // edge is the previous column's right line.
    line(cbtRightEh, ARect.Right - 1);
    if (ACol == 0)
        line(cbtLeftEh, ARect.Left);
}

// ============================================================================================
// Right-to-left drawing
// ============================================================================================

void TCustomDBGridEh::WriteTextHighlightedRTL(TCanvas* ACanvas, const TRect& ARect, int HorzMargin, int TopOffset,
                                              const QString& Text, TAlignment Alignment, bool CenterVert,
                                              bool MultyL, const QString& SearchText, bool IgnoreCase,
                                              TColor HighlightColor, bool RightToLeftColumn)
{
    TRect r = ARect;
    // When the scope is active, r is in unmirrored coordinates. A right-to-left column then swaps
    // left and right justification so the text stays on its side; centre alignment is unchanged.
    const TUnmirroredScope unmirrored(ACanvas, UseRightToLeftAlignment(), r);
    if (unmirrored.Active() && RightToLeftColumn) {
        if (Alignment == taLeftJustify)
            Alignment = taRightJustify;
        else if (Alignment == taRightJustify)
            Alignment = taLeftJustify;
    }
    WriteTextHighlighted(ACanvas, r, HorzMargin, TopOffset, Text, Alignment, CenterVert, MultyL, 0, 0, 0, 0,
                         SearchText, IgnoreCase, HighlightColor, 0, 0);
}

void TCustomDBGridEh::DrawImageRTL(TCustomImageList* ImageList, TBitmap* Bitmap, TCanvas* ACanvas,
                                   const TRect& ARect, int ImageIndex, int Offset, TAlignment Alignment,
                                   const TRect& VisibleRect)
{
    TRect r = ARect;
    TRect visible = VisibleRect;
    // The visible rectangle is converted by a scope that ends at once, before the canvas is
    // unmirrored for the image. Doing it under the main scope would convert it in the wrong state.
    if (UseRightToLeftAlignment() && ACanvas->Mirrored() && !IsRectEmpty(visible)) {
        // The visible part is converted while the canvas is still mirrored.
        const TUnmirroredScope probe(ACanvas, true, visible);
    }
    // This scope lasts until DrawClippedImage returns.
    const TUnmirroredScope unmirrored(ACanvas, UseRightToLeftAlignment(), r);
    DrawClippedImage(ImageList, Bitmap, ACanvas, r, ImageIndex, Offset, Alignment, visible);
}

// ============================================================================================
// Tree elements
// ============================================================================================

void TCustomDBGridEh::DrawCellTreeElements(int DataCol, int DataRow, bool, const TRect& ARect, TGridDrawState AState)
{
    TBrush* brush = Canvas()->Brush();
    const TColor oldBrush = brush->GetColor();
    // The brush colour is put back on every exit, including when drawing throws.
    const auto restore = Finally([&] { brush->SetColor(oldBrush); });
    TColor color = InternalColor();
    // A selected cell takes the style's highlight colour, so the tree boxes match the rest of the
    // selected row; the indices are converted to raw grid coordinates first.
    if (AState.Contains(gdSelected) && FStyle)
        FStyle->HighlightDataCellColor(this, DataToRawColumn(DataCol), DataRow + TopDataOffset(), DataCol, DataRow,
                                       QString(), AState, false, color, nullptr);
    brush->SetColor(color);
    DrawTreeElements(Canvas(), ARect, false, true);
}

void TCustomDBGridEh::DrawTreeElements(TCanvas* ACanvas, const TRect& ARect, bool LinesOnly, bool DrawRowLines)
{
    IMemTableEh* table = IntMemTable();
    // Nothing is drawn without a tree table or for a node whose level is below 1.
    if (!table)
        return;
    const int level = table->GetTreeNodeLevel();
    if (level < 1)
        return;
    const int nextLevel = table->GetNextTreeNodeLevel();
    const bool hasNextRow = nextLevel >= 0;
    const bool showLines = TreeViewParams()->ShowTreeLines();
    const TTreeViewGlyphStyleEh glyphStyle = TreeViewParams()->GetActualGlyphStyle();
    const bool rtl = UseRightToLeftAlignment();
    // The phase is 1 only when both the default row height and the top row are odd. For example,
    // height 17 with top row 3 gives 1, while height 18 gives 0.
    const int dotPhase = (DefaultRowHeight() % 2 != 0 && TopRow() % 2 != 0) ? 1 : 0;
    // The row line under the elements is painted over, so the tree's lines run on unbroken.
    const bool coverRowLines = DrawRowLines && FOptions.Contains(dgRowLines) &&
                               !(GridLineParams()->GridBoundaries() && !hasNextRow);
    // The grid's own canvas goes through PolylineRTL; any other canvas takes the points as given.
    const auto polyline = [&](std::vector<TPoint> Points) {
        if (ACanvas == Canvas())
            PolylineRTL(Points);
        else
            ACanvas->Polyline(Points);
    };

    TRect nodeBox;
    // For a node at level 3, boxes 1 and 2 carry the ancestors' lines and box 3 holds the node's
    // own glyph.
    for (int i = 1; i <= level; ++i) {
        TRect box(ARect.Left + (i - 1) * TreeLevelWidth, ARect.Top, ARect.Left + i * TreeLevelWidth, ARect.Bottom);
        // A box grows one pixel down over the row line at level 1, on the last row, and at levels
        // the next row also reaches, so tree lines cross row borders there.
        if (coverRowLines && (i == 1 || !hasNextRow || i <= nextLevel))
            ++box.Bottom;
        if (i == level)
            nodeBox = box;
        const int kind = TreeElementKindEh(table, i, showLines, LinesOnly);
        // A box that runs past the cell's right edge is drawn under a clip one pixel taller than
        // the cell. The clip is restored at the end of each pass.
        const bool clipped = box.Right > ARect.Right;
        HRGN savedClip = nullptr;
        if (clipped)
            savedClip = SelectClipRectEh(ACanvas, TRect(ARect.Left, ARect.Top, ARect.Right, ARect.Bottom + 1));
        const auto restoreClip = Finally([&] {
            if (clipped)
                RestoreClipRegionEh(ACanvas, savedClip);
        });
        // Fills with the caller's current brush, such as the colour set by DrawCellTreeElements.
        ACanvas->FillRect(box);
        // Kind -1 leaves the box empty.
        if (kind >= 0) {
            TRect glyph = box;
            // Active() tells the glyph drawer whether mirroring was undone for this rectangle.
            const TUnmirroredScope unmirrored(ACanvas, rtl, glyph);
            DrawTreeViewGlyph(ACanvas, glyph, kind, dotPhase, 1, 1, unmirrored.Active(), true, glyphStyle);
        }
    }
    // Uses the last box, the node's own, which was saved in the loop.
    if (DrawRowLines && GridLineParams()->DataHorzLines()) {
        ACanvas->Pen()->SetColor(GridLineParams()->GetDataHorzColor());
        polyline({TPoint(nodeBox.Right - 1, nodeBox.Bottom), TPoint(nodeBox.Right - 1, nodeBox.Top - 2)});
    }
}

// For positions above the node's level, returns 11 when that ancestor has a next sibling and lines
// are shown, otherwise -1. For the node's own level, a node with children gets 0 (expanded) or 4
// (collapsed), plus 1 when it has no next sibling; a node without children gets 8 or 9. Without
// lines, 0–2 map to 3, 3–7 to 7 and the rest to -1. In LinesOnly mode only 0, 4 and 8 with lines
// become 11. For example, a collapsed last node gives 5, or 7 without lines.
int TreeElementKindEh(IMemTableEh* Table, int Position, bool ShowLines, bool LinesOnly)
{
    const int level = Table->GetTreeNodeLevel();
    if (Position < level)
        return Table->TreeNodeAncestorHasNextSibling(Position) && ShowLines ? 11 : -1;
    const bool hasNext = Table->TreeNodeAncestorHasNextSibling(level);
    int kind = Table->GetTreeNodeHasVisibleChildren() ? (Table->GetTreeNodeExpanded() ? 0 : 4) + (hasNext ? 0 : 1)
                                                       : hasNext ? 8 : 9;
    if (!ShowLines)
        kind = kind <= 2 ? 3 : kind <= 7 ? 7 : -1;
    if (LinesOnly)
        kind = (ShowLines && (kind == 0 || kind == 4 || kind == 8)) ? 11 : -1;
    return kind;
}

// ============================================================================================
// Border
// ============================================================================================

void TCustomDBGridEh::PaintBorder(HDC WindowDC)
{
    // The extra edges are drawn only over the base border, left to right, with both scroll bars
    // showing.
    TCustomDBAxisGridEh::PaintBorder(WindowDC);
    if (!WindowDC || BorderWidthDrawn() <= 0 || UseRightToLeftAlignment() || !FVertScrollBarIsShowing ||
        !FHorzScrollBarIsShowing)
        return;
    // The square between the two scroll bars gets its left and top edges in the face colour.
    const int border = BorderWidthDrawn();
    // With Width 200, border 2 and FScrollBarSize 17, the corner runs from x 180 to 197.
    const TRect corner(Width() - border - FScrollBarSize - 1, Height() - border - FScrollBarSize - 1,
                       Width() - border - 1, Height() - border - 1);
    TCanvas* c = Canvas();
    // The canvas briefly draws on the window DC. Finally puts back its own handle, or null if it
    // had none.
    const HDC own = c->HandleAllocated() ? c->Handle() : nullptr;
    c->SetHandle(WindowDC);
    const auto restore = Finally([c, own] { c->SetHandle(own); });
    c->Pen()->SetColor(clBtnFace);
    // The line goes from the bottom-left up to the top-left, then across to the top-right.
    c->Polyline({TPoint(corner.Left, corner.Bottom - 1), TPoint(corner.Left, corner.Top), TPoint(corner.Right, corner.Top)});
}
