// Title, indicator and footer cells of the data grid, and the decisions all fixed cells share:
// 3-D frames, themed fill, fill style and the highlight of selected fixed cells.
#include "DBGridEh.h"
#include "DBGridEh_Paint.h"
#include "DBGridEh_TitleTree.h"
#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/Guards.h"

#include "components/foundation/ToolCtrlsEh.h"

// ============================================================================================
// Rules without a grid
// ============================================================================================

QString IndicatorRecNoTextEh(int RecNo, int Step, int LastRecNo, bool IsCurrent)
{
    // A record number below 1 gives no text; group rows and group footers reach here with 0, so
    // they stay blank.
    if (RecNo < 1)
        return QString();
    // The first row, the last row, the current row and every multiple of the step show their
    // number. With Step 10 and 57 records, rows 1, 10, 20 … 50, 57 and the current row get digits,
    // row 5 gets "-" (10 is even and 5 % 10 == 5), and rows such as 3 get the dot.
    if (RecNo == 1 || RecNo == LastRecNo || IsCurrent || (Step > 0 && RecNo % Step == 0))
        return QString::number(RecNo);
    // A step below 1 has no multiples and no half steps: the other rows only show the dot.
    if (Step > 0 && Step % 2 == 0 && RecNo % Step == Step / 2)
        return QStringLiteral("-");
    // Every remaining row shows a single middle dot.
    return QStringLiteral("\u00B7");
}

// Finds how much of the title's right edge the sort marker and sort index need, giving room back
// in two steps when the text would not fit. Trace with TextLeft 0, IndexWidth 8, NeededWidth 0:
// for TextRight 100 the text ends at 84 and both are drawn. For TextRight 10 the text would end at
// -6, so the marker goes and the text ends at 10 - 16 + 14 - 8 = 0, which fits with the index. If
// it still did not fit, the index goes too and the text gets the whole width back.
TTitleSortRoomEh TitleSortRoomEh(int TextLeft, int TextRight, int IndexWidth, int NeededWidth)
{
    TTitleSortRoomEh room;
    room.TextRight = TextRight - 16;
    room.DrawMarker = true;
    room.DrawIndex = IndexWidth > 0;
    const auto tooNarrow = [&] {
        const int w = room.TextRight - TextLeft;
        // With a needed width (an image standing for the caption) the text area must be at least
        // that wide; otherwise only a negative width counts as too narrow.
        return NeededWidth > 0 ? w < NeededWidth : w < 0;
    };
    if (!tooNarrow())
        return room;
    room.DrawMarker = false;
    // Drops the marker's room but keeps the index's width plus two pixels of gap.
    room.TextRight += 14 - IndexWidth;
    if (!tooNarrow())
        return room;
    room.DrawIndex = false;
    room.TextRight += IndexWidth + 2;
    return room;
}

// ============================================================================================
// Decisions shared by the fixed cells
// ============================================================================================

TDBGridEhStyle* TCustomDBGridEh::ActualStyle() const { return FStyle ? FStyle : DBGridEhDefaultStyle(); }

TColumnEh* TCustomDBGridEh::PaintedColumn(int DataCol) const
{
    // Grid columns follow the collection one to one; a hidden column keeps its grid column at
    // width 0, so the columns after it are not shifted.
    if (DataCol < 0 || !Columns() || DataCol >= Columns()->Count())
        return nullptr;
    return Columns()->Items(DataCol);
}

// Maps the grid's own nested area enums to the global ones that the style and paint code take.
// DataCol and DataRow come back by reference from GetCellType.
TCellAreaTypeEh TCustomDBGridEh::CellAreaType(int ACol, int ARow, int& DataCol, int& DataRow)
{
    TCellAreaHorzTypeEh horz;
    TCellAreaVertTypeEh vert;
    GetCellType(ACol, ARow, horz, vert, DataCol, DataRow);
    TCellAreaTypeEh t;
    // Only the indicator column is told apart; every other horizontal kind counts as data.
    t.HorzType = horz == TCustomDBGridEh::hctIndicatorEh ? ::hctIndicatorEh : ::hctDataEh;
    switch (vert) {
    case TCustomDBGridEh::vctTitleEh: t.VertType = ::vctTitleEh; break;
    case TCustomDBGridEh::vctSubTitleEh: t.VertType = ::vctSubTitleEh; break;
    case TCustomDBGridEh::vctDataEh: t.VertType = ::vctDataEh; break;
    case TCustomDBGridEh::vctFooterEh: t.VertType = ::vctFooterEh; break;
    }
    return t;
}

// Decides per cell whether a 3-D frame is drawn, from the options and the area alone; the
// rectangle is not used.
bool TCustomDBGridEh::CellHave3DFrame(int ACol, int ARow, TGridDrawState State, const TRect&)
{
    int dataCol = 0, dataRow = 0;
    const TCellAreaTypeEh t = CellAreaType(ACol, ARow, dataCol, dataRow);
    const bool footer = t.VertType == ::vctFooterEh;
    // The filter band under the titles never has a frame.
    if (t.VertType == ::vctSubTitleEh)
        return false;
    const TDBGridEhOptions o = OptionsEh();
    // A fixed cell gets a frame with dghFixed3D only in the indicator column or the title rows.
    if (State.Contains(gdFixed) && o.Contains(dghFixed3D) &&
        (t.HorzType == ::hctIndicatorEh || t.VertType == ::vctTitleEh))
        return true;
    // Footer cells are framed only when footer rows exist and the cell is not fixed.
    if (o.Contains(dghFooter3D) && !State.Contains(gdFixed) && footer && FullFooterRowCount() > 0)
        return true;
    // Data cells are framed with dghData3D; the indicator column is excluded by the horizontal
    // check.
    if (o.Contains(dghData3D) && !State.Contains(gdFixed) && !footer && t.HorzType == ::hctDataEh)
        return true;
    return false;
}

// A flat grid fills its fixed cells with a gradient when they are 3-D and solid otherwise; a
// non-flat grid uses the theme when themes are on and a solid fill when they are off.
TGridCellFillStyleEh TCustomDBGridEh::GetFixedCellFillStyle()
{
    if (Flat())
        return OptionsEh().Contains(dghFixed3D) ? cfstGradientEh : cfstSolidEh;
    return ThemesEnabledEh() ? cfstThemedEh : cfstSolidEh;
}

// Themes draw a cell only while a custom style or system themes are active and the area's params
// resolve to the themed fill. The title check comes first, so the corner cell (indicator column,
// title row) follows the title params. Data cells are never drawn by themes here.
bool TCustomDBGridEh::CellDrawnByThemes(int, int, bool, TCellAreaTypeEh CellType, TGridDrawState, int, int)
{
    if (!ActualStyle()->IsCustomStyleActive() && !ThemesEnabledEh())
        return false;
    if (CellType.VertType == ::vctTitleEh)
        return TitleParams()->GetActualFillStyle() == cfstThemedEh;
    if (CellType.HorzType == ::hctIndicatorEh)
        return IndicatorParams()->GetActualFillStyle() == cfstThemedEh;
    if (CellType.VertType == ::vctFooterEh)
        return FooterParams()->GetActualFillStyle() == cfstThemedEh;
    return false;
}

// Hands the decision to the active style, which may change AColor and the font in place; the
// result tells whether the cell is highlighted. DataCol and DataRow swap places in the call.
bool TCustomDBGridEh::HighlightNonDataCellColor(int ACol, int ARow, TFont* AFont, TColor& AColor,
                                                bool CellMultiSelected, TGridDrawState AState,
                                                TCellAreaTypeEh CellType, int DataRow, int DataCol)
{
    return ActualStyle()->HighlightNonDataCellColor(this, ACol, ARow, DataCol, DataRow, CellType, AState,
                                                    CellMultiSelected, AColor, AFont);
}

// Gives every node of the title tree its Height, bottom-up, and returns the tallest stack of
// caption heights below Node. Children form a ring through Next, so the loop stops on returning to
// the first child. Each child's own caption height is added to its subtree's height. Leaves then
// take the whole maximum, and group nodes take the maximum minus their subtree, so all leaves end
// on one bottom line. Example: leaf A with h 20, group B with h 18 over a subtree of 20, best =
// 38, so A.Height = 38 and B.Height = 18.
int TCustomDBGridEh::CalcHeadTreeHeights(THeadTreeNode* Node)
{
    if (!Node || !Node->Child)
        return 0;
    int best = 0;
    std::vector<std::pair<THeadTreeNode*, int>> sums;
    THeadTreeNode* child = Node->Child;
    do {
        const int sub = CalcHeadTreeHeights(child);
        // Measured on the shared measuring canvas: the grid's own canvas has no device outside
        // a paint, where the layout runs, and would measure every text as empty.
        TCanvas* c = MeasureCanvasEh(child->Column ? child->Column->Title()->Font() : TitleFont());
        int h = 0;
        // Caption room is the node's width less 4 pixels and its WIndent.
        int room = child->Width - 4 - child->WIndent;
        QString text = child->Text;
        // A leaf's title image takes its room beside the caption, or stands in its place.
        if (child->Column) {
            TColumnTitleEh* title = child->Column->Title();
            room -= title->ImageAreaWidth();
            if (title->ImageAreaWidth() > 0 && !title->ShowImageAndText())
                text.clear();
        }
        // The measuring width is held to at least one pixel, even for nodes narrower than their
        // margins.
        const int width = std::max(1, room);
        // A node of width 0 adds no caption height of its own.
        if (child->Width > 0) {
            TRect r(0, 0, width, 0);
            // An empty caption is measured as a single space, so it still takes one line.
            if (text.isEmpty())
                text = QStringLiteral(" ");
            // DT_CALCRECT only measures: it sets the rectangle's height to the wrapped text at the
            // given width, and nothing is drawn.
            DrawText(c->Handle(), text, -1, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
            h = r.Height() + VTitleMargin();
        }
        // A border drawn in the fill style takes a pixel of each top header; the title row
        // gives it back below (CalcTitleRowHeight).
        if (Node == HeadTree() && TitleParams()->BorderInFillStyle())
            h += 1;
        sums.emplace_back(child, sub);
        best = std::max(best, h + sub);
        child = child->Next;
    } while (child && child != Node->Child);
    for (auto& [node, sub] : sums)
        node->Height = node->Child ? best - sub : best;
    return best;
}

// The indicator glyph shows the edit and insert states, so the indicator cell of the row where it
// was last drawn (FSelRow, set in DrawIndicatorCell) is repainted after the base class handles the
// change.
void TCustomDBGridEh::EditingChanged()
{
    TCustomDBAxisGridEh::EditingChanged();
    if (Options().Contains(dgIndicator) && FSelRow >= 0 && HandleAllocated())
        InvalidateCell(0, FSelRow);
}

// ============================================================================================
// Title area
// ============================================================================================

TRect TCustomDBGridEh::TitleLeafRect(int ACol, int ARow)
{
    // With multi-line titles, a data column's title cell is cut to its leaf. Example: a cell from
    // 0 to 60 with a leaf of Height 20 gets Top = max(0, 60 - 20 + 1) = 41; the part above belongs
    // to the group captions.
    TRect r = CellRect(ACol, ARow);
    const int dataCol = RawToDataColumn(ACol);
    if (IsUseMultiTitle() && ARow == 0 && ACol >= FIndicatorOffset && dataCol >= 0 &&
        dataCol < int(LeafFieldArr().size()))
        if (THeadTreeNode* leaf = LeafFieldArr()[size_t(dataCol)].FLeaf)
            r.Top = std::max(r.Top, r.Bottom - leaf->Height + 1);
    return r;
}

// True when the point lies in the title row of a data column but above that column's leaf, that
// is, on a group caption.
bool TCustomDBGridEh::InMultiTitleHeaders(int X, int Y)
{
    if (!IsUseMultiTitle())
        return false;
    const TGridCoord cell = MouseCoord(X, Y);
    if (cell.Y != 0 || cell.X < FIndicatorOffset || cell.Y >= GetTitleRowsCount())
        return false;
    return Y < TitleLeafRect(cell.X, cell.Y).Top;
}

// Paints one title-area cell. The frame, theme and colour state is gathered first; the filter band
// is then handed to DrawSubTitleRowCell, and a cell without a column draws nothing. Otherwise the
// caption, sort marker, fonts and highlight are collected into st for DrawTitleCell, and the group
// captions of a multi-line title are drawn last.
void TCustomDBGridEh::DrawTitleAreaCell(int ACol, int ARow, TGridDrawState AState, const TRect& ARect, int DataRow,
                                        int DataCol)
{
    int dc = 0, dr = 0;
    const TCellAreaTypeEh cellType = CellAreaType(ACol, ARow, dc, dr);
    TDBGirdDrawTitleStateEh st;
    st.The3DRect = CellHave3DFrame(ACol, ARow, AState, ARect);
    st.DrawByThemes = CellDrawnByThemes(ACol, ARow, st.The3DRect, cellType, AState, DataRow, DataCol);
    // Only the split-button theme element paints over the title's lines, which then are not drawn
    // again.
    st.DrawByThemesOverLines = st.DrawByThemes && ActualStyle()->ThemeTitleFillElement() == gtfeSplitButtonEh;
    TColumnEh* column = PaintedColumn(DataCol);
    st.BackColor = column ? column->Title()->Color() : FixedColor();
    // An active custom style replaces the title colour with the grid's internal fixed colour.
    if (ActualStyle()->IsCustomStyleActive())
        st.BackColor = InternalFixedColor();

    if (cellType.VertType == ::vctSubTitleEh) {
        bool highlight = false;
        DrawSubTitleRowCell(ACol, ARow, highlight, AState, ARect, cellType, DataRow, DataCol);
        return;
    }
    if (!column)
        return;
    // A title looks pressed while it is the one clicked in the title-down state, or while tracking
    // a pressed column.
    st.Down = DataCol == FPressedDataCol && FPressedCol == ACol && DBGridEhState() == dgsTitleDown;
    st.Down = st.Down || (FTracking && FPressed && FPressedCol == ACol);
    TRect captionRect = ARect;
    st.Caption = column->Title()->Caption();
    // With multi-line titles the cell shows the column's leaf of the title tree at its bottom;
    // the leaf draws its own right line, cut to the leaf, so group captions above run across.
    THeadTreeNode* leaf = nullptr;
    if (IsUseMultiTitle() && DataCol >= 0 && DataCol < int(LeafFieldArr().size()))
        leaf = LeafFieldArr()[size_t(DataCol)].FLeaf;
    if (leaf) {
        TDBGridTitleParamsEh* tp = TitleParams();
        // The last column's right line is the boundary, which a fitted grid without its
        // boundaries does not draw: there the leaf draws it too.
        bool lastVisible = !AutoFitColWidthsActive() || GridLineParams()->GridBoundaries();
        // lastVisible stays true only when the grid draws its boundary (not fitted, or boundaries
        // on) and no visible column follows; only then is the leaf's right line left to the
        // boundary.
        for (int i = DataCol + 1; i < Columns()->Count() && lastVisible; ++i)
            lastVisible = !Columns()->Items(i)->Visible();
        if (tp->VertLines() && !tp->BorderInFillStyle() && !lastVisible) {
            // The line takes the caption's last pixel column so the caption does not paint over
            // it.
            captionRect.Right -= 1;
            TCanvas* lc = Canvas();
            lc->Pen()->SetColor(tp->GetVertLineColor());
            lc->Pen()->SetWidth(1);
            // As every grid line, through the right-to-left polyline: a plain line on the
            // mirrored canvas lands a pixel beside its cell and leaves its own place unpainted.
            PolylineRTL({TPoint(captionRect.Right, ARect.Bottom - 1), TPoint(captionRect.Right, ARect.Bottom - leaf->Height - 1)});
        }
        // Matches TitleLeafRect: the caption keeps only the leaf's band at the bottom of the cell.
        captionRect.Top = ARect.Bottom - leaf->Height + 1;
        st.Caption = leaf->Text;
    }
    st.SortMarker = static_cast<TColumnTitleEh*>(column->Title())->SortMarker();
    st.DrawSortIndex = true;
    TCanvas* c = Canvas();
    TColor back = st.BackColor;
    if (column->Field() && OnGetBtnParams.Assigned())
        OnGetBtnParams(this, column, c->Font(), back, st.SortMarker, st.Down);
    c->Font()->Assign(column->Title()->Font());
    if (column->Field() && OnGetBtnParams.Assigned())
        OnGetBtnParams(this, column, c->Font(), back, st.SortMarker, st.Down);
    st.BackColor = back;
    // Under themes the row panel marks the title of its current column a tenth darker.
    if (RowPanelActive() && ThemesEnabledEh() && DataCol == FInRowPanelCol)
        st.BackColor = BlendColorsPercent(st.BackColor, clBlack, 10);
    // An empty bookmark asks about the column's title rather than a record.
    st.CellMultiSelected = CellMultiSelected(ACol, ARow, TBookmark(), DataCol);
    st.Highlight = HighlightNonDataCellColor(ACol, ARow, c->Font(), st.BackColor, st.CellMultiSelected, AState,
                                             cellType, DataRow, DataCol);
    st.FontCharset = c->Font()->GetCharset();
    st.FontColor = c->Font()->GetColor();
    st.FontHeight = c->Font()->GetHeight();
    st.FontName = c->Font()->GetName();
    st.FontStyle = c->Font()->GetStyle();
    st.MultyTitle = IsUseMultiTitle();
    // Word wrap is on whenever titles can be taller than one line: multi-line titles, a set title
    // height or a set line count.
    st.WordWrap = st.MultyTitle || TitleHeight() > 0 || TitleLines() > 0;
    st.Orientation = column->Title()->Orientation();
    st.HorzBorderInFillStyle = TitleParams()->BorderInFillStyle();
    // A fill-style vertical border is drawn only where another column follows.
    st.VertBorderInFillStyle = st.HorzBorderInFillStyle && PaintedColumn(DataCol + 1) != nullptr;
    st.Layout = st.WordWrap ? tlCenter : tlTop;
    st.DrawFilterButton = TitleFilterButtonShown(column, ACol, ARow);
    DrawTitleCell(column, captionRect, st, AState);
    // Group captions are written in the grid's title font, not the column's own title font.
    if (leaf) {
        Canvas()->Font()->Assign(TitleFont());
        DrawTitleGroupCaptions(leaf, column, captionRect, st, AState);
    }
}

// Draws the group captions above one leaf, climbing the tree from the leaf up to the children of
// the root. A header can span several leaves, so Drawn marks it once it is painted, and the other
// leaves skip it. Colour, fill and font come from the defaults rather than the column, and the
// pressed state and sort marker are cleared.
void TCustomDBGridEh::DrawTitleGroupCaptions(THeadTreeNode* Leaf, TColumnEh* Column, const TRect& LeafRect,
                                             const TDBGirdDrawTitleStateEh& LeafState, TGridDrawState AState)
{
    TCanvas* c = Canvas();
    TDBGridTitleParamsEh* tp = TitleParams();
    const bool vertLines = tp->VertLines();
    TDBGirdDrawTitleStateEh st = LeafState;
    st.Down = false;
    st.SortMarker = smNoneEh;
    st.Highlight = false;
    st.BackColor = ColumnDefValues()->Title()->Color();
    if (ActualStyle()->IsCustomStyleActive() && st.BackColor == clBtnFace)
        st.BackColor = InternalFixedColor();
    // A header belongs to the selection only when everything is selected.
    if (FSelection && FSelection->SelectionType() == gstAll) {
        const int col = DataToRawColumn(Column->Index());
        int dataCol = 0, dataRow = 0;
        const TCellAreaTypeEh cellType = CellAreaType(col, 0, dataCol, dataRow);
        st.CellMultiSelected = true;
        st.Highlight =
            HighlightNonDataCellColor(col, 0, c->Font(), st.BackColor, true, AState, cellType, dataRow, dataCol);
    }
    const bool gradient = tp->GetActualFillStyle() == cfstGradientEh &&
                          (ThemesEnabledEh() || ActualStyle()->GradientEnabledInClassicTheme());
    const bool plain = !st.DrawByThemes && !gradient;
    // The font is captured once and put back before each caption, so every header is written from
    // the same font.
    const TFontDataEh font = [&] { TFontDataEh d; AssignFontToFontData(c->Font(), d); return d; }();

    // Each header starts where its first child starts, so it is found from the leaf's left edge
    // by stepping back over the siblings before the node it was reached from.
    int left = LeafRect.Left;
    int bottom = LeafRect.Top;
    // The loop stops when the host has no host of its own, so the root is never drawn.
    for (THeadTreeNode* node = Leaf; node->Host && node->Host->Host; node = node->Host) {
        THeadTreeNode* host = node->Host;
        // Example: with vertical lines and two earlier siblings of widths 50 and 40, the header
        // starts 51 + 41 pixels left of the node's left.
        for (THeadTreeNode* s = host->Child; s && s != node; s = s->Next)
            left -= s->Width + (vertLines ? 1 : 0);
        // The header lies directly above the band already placed, reaching host->Height up from
        // bottom.
        const TRect r(left, bottom - host->Height, left + host->Width, bottom);
        // bottom moves up before the Drawn check, so the headers above a skipped one are still
        // placed correctly.
        bottom = r.Top;
        if (host->Drawn)
            continue;
        host->Drawn = true;
        TRect inner = r;
        c->Brush()->SetColor(st.BackColor);
        c->Brush()->SetStyle(bsSolid);
        // A plain caption fills its own background as it writes; a gradient the style fills.
        ActualStyle()->DrawTitleCellBackground(this, Column, c, r, gradient, inner, AState, st, r);
        AssignFontDataToFont(font, c->Font());
        c->Brush()->SetColor(st.BackColor);
        // Captions are centred both ways with a horizontal margin of 2 and may wrap; the plain
        // flag lets the writer fill the background itself.
        WriteCellText(Column, c, false, 0, 0, Column->Title()->EndEllipsis(), true, tlCenter, taCenter, host->Text, 0, 2,
                      plain, inner);
        c->Pen()->SetWidth(1);
        if (vertLines && !tp->BorderInFillStyle()) {
            c->Pen()->SetColor(tp->GetVertLineColor());
            PolylineRTL({TPoint(r.Right, r.Top), TPoint(r.Right, r.Bottom)});
        }
        if (tp->HorzLines() && !st.DrawByThemesOverLines) {
            c->Pen()->SetColor(tp->GetHorzLineColor());
            // The bottom line runs one pixel past r.Right to meet the vertical line.
            PolylineRTL({TPoint(r.Left, r.Bottom - 1), TPoint(r.Right + 1, r.Bottom - 1)});
        }
    }
}

// Draws one title caption with its image, sort marker, sort index, filter button and filter mark
// inside ARect. The right side is taken first by the filter button, then by the sort room from
// TitleSortRoomEh. The image and caption go into what remains, and the marker and index are placed
// from the content's right edge. Every drawn part moves by the pressed offset.
void TCustomDBGridEh::DrawTitleCell(TColumnEh* Column, const TRect& ARect, TDBGirdDrawTitleStateEh& DrawState,
                                    TGridDrawState AState)
{
    TCanvas* c = Canvas();
    c->Font()->Assign(Column->Title()->Font());
    c->Brush()->SetColor(DrawState.BackColor);
    c->Brush()->SetStyle(bsSolid);
    TRect inner = ARect;
    const bool gradient = TitleParams()->GetActualFillStyle() == cfstGradientEh &&
                          (ThemesEnabledEh() || ActualStyle()->GradientEnabledInClassicTheme());
    const bool plain = !DrawState.DrawByThemes && !gradient;
    // A plain caption fills its own background as it writes; a gradient the style fills.
    ActualStyle()->DrawTitleCellBackground(this, Column, c, ARect, gradient, inner, AState, DrawState, ARect);
    // Plain fills keep a text margin of 1 inside a 3-D frame and 2 without one; themed and
    // gradient fills keep none.
    const int horzMargin = plain ? (DrawState.The3DRect ? 1 : 2) : 0;
    // A framed, non-themed cell loses a pixel at the top, so the written top margin becomes -1 + 2
    // = 1.
    const int vertMargin = DrawState.The3DRect && !DrawState.DrawByThemes ? -1 : 0;

    const bool singleLine = !IsUseMultiTitle() && TitleHeight() == 0 && TitleLines() == 0;
    // A pressed caption moves 1 pixel for single-line titles and 2 for taller ones.
    const int pressed = DrawState.Down ? (singleLine ? 1 : 2) : 0;

    TCustomImageList* images = TitleImages();
    const int imageIndex = Column->Title()->ImageIndex();
    // An image replaces the caption only when the column's title has an image and is not set to
    // show both.
    const bool imageReplaces = images && imageIndex != -1 && !Column->Title()->ShowImageAndText();
    QString caption = imageReplaces ? QString() : DrawState.Caption;

    // The filter button and mark take the right of the content.
    TRect filterButton, filterMark;
    if (DrawState.DrawFilterButton) {
        filterButton = TitleFilterButtonRect(inner, ARect, DrawState.The3DRect);
        inner.Right = filterButton.Left;
    }
    if (TitleFilterShown(Column) && !Column->STFilter()->ExpressionStr().isEmpty())
        filterMark = TRect(inner.Right - 6, inner.Top, inner.Right, inner.Top + 6);
    TRect textRect = inner;
    // The right edge before the sort room is taken; the marker and the index are placed from it.
    const int contentRight = textRect.Right;
    bool drawMarker = false, drawIndex = false;
    int indexWidth = 0;
    auto* title = static_cast<TColumnTitleEh*>(Column->Title());
    if (DrawState.SortMarker != smNoneEh) {
        // The sort index is drawn only when two or more columns are sort-marked, measured in the
        // sort marker font, with the canvas font put back afterwards.
        if (DrawState.DrawSortIndex && SortMarkedColumns() && SortMarkedColumns()->Count() >= 2) {
            const TFontDataEh saved = [&] { TFontDataEh d; AssignFontToFontData(c->Font(), d); return d; }();
            c->Font()->Assign(DBGridEhSortMarkerFont());
            indexWidth = c->TextWidth(QString::number(title->SortIndex()));
            AssignFontDataToFont(saved, c->Font());
        }
        const TTitleSortRoomEh room =
            TitleSortRoomEh(textRect.Left, textRect.Right, indexWidth, imageReplaces ? images->Width() : 0);
        textRect.Right = room.TextRight;
        drawMarker = room.DrawMarker;
        drawIndex = room.DrawIndex;
    }

    c->Font()->SetColor(DrawState.FontColor);
    if (plain) {
        // A plain caption fills only its own text rectangle, so the strip taken by the sort marker
        // and index is filled here.
        c->FillRect(TRect(textRect.Right, inner.Top, inner.Right, inner.Bottom));
    }
    if (images && imageIndex != -1) {
        TRect imageRect = textRect;
        if (Column->Title()->ShowImageAndText()) {
            // Beside a caption the image gets its width plus one pixel, but never past the text's
            // right edge; the text starts where the image ends.
            imageRect.Right = std::min(textRect.Right, textRect.Left + images->Width() + 1);
            textRect.Left = imageRect.Right;
        }
        OffsetRect(imageRect, pressed, pressed);
        DrawClippedImage(images, nullptr, c, imageRect, imageIndex, 0,
                         IsUseMultiTitle() ? taCenter : Column->Title()->Alignment(), imageRect);
    }
    if (!imageReplaces) {
        TRect r = textRect;
        OffsetRect(r, pressed, pressed);
        if (DrawState.Orientation == tohVertical)
            WriteRotatedText(c, r, plain, 0, 0, caption, Column->Title()->Alignment(), DrawState.Layout, false, false);
        else
            // A caption is no number of the field: it turns with the grid, not by the column's rule.
            WriteCellText(nullptr, c, !DrawState.WordWrap, 0, 0, Column->Title()->EndEllipsis(), DrawState.WordWrap,
                          DrawState.Layout, Column->Title()->Alignment(), caption, vertMargin + 2, horzMargin, plain,
                          r);
    }
    if (drawMarker) {
        const TSize size = ActualStyle()->GetSortMarkerSize(c, TitleParams()->SortMarkerStyle());
        // The marker sits against the content's right edge, left of the index and 2 pixels of gap.
        // Example: contentRight 100, marker 8 wide, index 7 wide, not pressed: x = 83.
        const int x = contentRight + pressed - size.cx - indexWidth - 2;
        const int y = inner.Top + (inner.Height() - size.cy) / 2 + pressed;
        ActualStyle()->DrawSortMarker(c, TitleParams()->SortMarkerStyle(), Column, DrawState.SortMarker,
                                      DrawState.CellMultiSelected, TRect(x, y, x + size.cx, y + size.cy));
    }
    if (drawIndex && indexWidth > 0) {
        const TFontDataEh saved = [&] { TFontDataEh d; AssignFontToFontData(c->Font(), d); return d; }();
        // A clear brush writes the digits without a background box over the marker area.
        const TBrushStyle oldStyle = c->Brush()->GetStyle();
        c->Brush()->SetStyle(bsClear);
        c->Font()->Assign(DBGridEhSortMarkerFont());
        // A highlighted title shows the index in white; otherwise it uses a mix of the grid's dark
        // line colour and the dark 3-D shadow.
        c->Font()->SetColor(DrawState.Highlight ? TColor(clWhite)
                                                : BlendColors(GridLineParams()->GetDarkColor(), cl3DDkShadow, 128));
        const TSize size = ActualStyle()->GetSortMarkerSize(c, TitleParams()->SortMarkerStyle());
        const int x = contentRight + pressed - indexWidth - 2;
        const int y = inner.Top + (inner.Height() - size.cy) / 2 + pressed;
        c->TextOut(x, y, QString::number(title->SortIndex()));
        c->Brush()->SetStyle(oldStyle);
        AssignFontDataToFont(saved, c->Font());
    }
    if (!IsRectEmpty(filterButton))
        DrawTitleFilterButton(Column, filterButton, ARect, DrawState, AState, plain);
    if (!IsRectEmpty(filterMark)) {
        TRect mark = filterMark;
        OffsetRect(mark, pressed, pressed);
        DrawTitleFilterMark(mark, DrawState.Highlight);
    }
}

// Draws a cell of the band under the titles. Data columns with a visible filter show the filter
// row there; other cells are filled with the column's title colour or the fixed colour. Highlight
// is always cleared and the result is always false.
bool TCustomDBGridEh::DrawSubTitleRowCell(int ACol, int ARow, bool& Highlight, TGridDrawState AState,
                                          const TRect& ARect, TCellAreaTypeEh CellType, int, int DataCol)
{
    TCanvas* c = Canvas();
    TColumnEh* column = PaintedColumn(DataCol);
    if (TCustomDBGridEh::FilterRowInTitle() && CellType.HorzType == ::hctDataEh && column && column->STFilter()->Visible()) {
        DrawFilterRowCell(column, ACol, ARow, ARect, AState);
        Highlight = false;
        return false;
    }
    c->Brush()->SetColor(column ? column->Title()->Color() : FixedColor());
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(ARect);
    Highlight = false;
    return false;
}

// ============================================================================================
// Indicator
// ============================================================================================

void TCustomDBGridEh::DrawIndicatorBackground(int ACol, int ARow, TGridDrawState AState, const TRect& ARect,
                                              TCellAreaTypeEh CellType, int DataRow, int DataCol, TColor Color,
                                              bool Selected, bool Pressed)
{
    TCanvas* c = Canvas();
    TDBGridIndicatorParamsEh* ip = IndicatorParams();
    TDBGirdDrawFixedStateEh st;
    st.Pressed = Pressed;
    st.Selected = Selected;
    st.HotTrack = AState.Contains(gdHotTrack);
    st.The3DRect = CellHave3DFrame(ACol, ARow, AState, ARect);
    st.FillStyle = ip->GetActualFillStyle();
    // The themed style is used only where CellDrawnByThemes allows it.
    if (CellDrawnByThemes(ACol, ARow, st.The3DRect, CellType, AState, DataRow, DataCol))
        st.FillStyle = cfstThemedEh;
    else if (st.FillStyle == cfstThemedEh)
        st.FillStyle = cfstSolidEh;  // its own themed style with the themes off: plain, keeping the frame
    st.FillColor = Color;
    st.HorzLineColor = ip->GetHorzLineColor();
    st.VertLineColor = ip->GetVertLineColor();
    st.ClipRect = ARect;
    c->Brush()->SetColor(Color);
    c->Brush()->SetStyle(bsSolid);
    TRect inner;
    // The style fills and frames the cell from st; the inner rectangle it returns is not used.
    ActualStyle()->DrawFixedCellBackground(this, c, ARect, true, inner, AState, st);
}

// Paints one indicator cell. Non-data rows (corner, filter band, footers) get a background, the
// corner's drop-down sign and the record count. Data rows are read through the instant-read window
// to find their record number, current state and selection, then draw the background, row check
// box, state glyph and number, from right to left.
void TCustomDBGridEh::DrawIndicatorCell(int ACol, int ARow, TGridDrawState AState, const TRect& ARect, int DataRow,
                                        int DataCol)
{
    TCanvas* c = Canvas();
    int dc = 0, dr = 0;
    const TCellAreaTypeEh cellType = CellAreaType(ACol, ARow, dc, dr);
    // The corner cell takes the title colour; every other indicator cell takes the indicator
    // colour.
    TColor color = cellType.VertType == ::vctTitleEh ? TitleParams()->Color() : IndicatorParams()->Color();
    const bool showRecNo = OptionsEh().Contains(dghShowRecNo);
    if (cellType.VertType != ::vctDataEh) {
        // The corner, the filter band and the footer rows: highlighted while everything is
        // selected; the corner sinks while its menu is up.
        bool highlighted = false;
        if (FSelection && FSelection->SelectionType() == gstAll)
            highlighted = HighlightNonDataCellColor(ACol, ARow, c->Font(), color, true, AState, cellType, DataRow,
                                                    DataCol);
        const bool corner = cellType.VertType == ::vctTitleEh;
        const bool pressed = corner && FIndicatorTitleDown;
        DrawIndicatorBackground(ACol, ARow, AState, ARect, cellType, DataRow, DataCol, color, highlighted, pressed);
        if (corner && IndicatorTitle()->ShowDropDownSign()) {
            // The sign takes the right 12 pixels of the corner and moves 2 pixels down and right
            // while pressed.
            TRect sign(ARect.Right - 12, ARect.Top, ARect.Right, ARect.Bottom);
            if (pressed)
                OffsetRect(sign, 2, 2);
            DrawIndicatorDropDownSign(sign, highlighted);
        }
        // The record count under the numbers, unless the scroll bar's panel tells it already.
        if (cellType.VertType == ::vctFooterEh && DataRow == 0 && showRecNo) {
            auto* bar = dynamic_cast<THorzDBGridEhScrollBar*>(HorzScrollBar());
            const bool infoShown = bar && bar->ExtraPanel()->Visible() &&
                                   bar->ExtraPanel()->VisibleItems().Contains(gsbiRecordsInfoEh);
            TDataSet* ds = DataLink()->Active() ? DataLink()->DataSet() : nullptr;
            const int count = ds && ds->Active() && DataRowsReadable() ? ds->RecordCount() : 0;
            if (!infoShown && count >= 1) {
                c->Font()->Assign(Font());
                // The count is written one point smaller than the grid font, and the grid font is
                // put back right after.
                c->Font()->SetSize(c->Font()->GetSize() - 1);
                WriteCellText(nullptr, c, true, 0, 0, false, false, tlCenter, taCenter, QString::number(count), 0, 0,
                              false, ARect);
                c->Font()->Assign(Font());
            }
        }
        return;
    }

    // The glyph area is 9 pixels wide with record numbers and 11 without, and 0 when the grid has
    // no indicator.
    const int glyphWidth = Options().Contains(dgIndicator) ? (showRecNo ? 9 : 11) : 0;
    const int glyphOffset = showRecNo ? 0 : 1;
    TDataSet* ds = DataLink()->Active() ? DataLink()->DataSet() : nullptr;
    // Rows outside the instantly readable records, or with no active dataset, get only the
    // background.
    if (!ds || !ds->Active() || !DataRowsReadable() || DataRow < 0 || DataRow >= InstantReadRecordCount()) {
        DrawIndicatorBackground(ACol, ARow, AState, ARect, cellType, DataRow, DataCol, color, false, false);
        return;
    }

    int recNo = 0;
    bool current = false;
    bool selected = false;
    // Group rows and group footers stand for no single record: no number, and selected only
    // with everything.
    const TGroupDataTreeNodeEh* node = GroupDataNodeOfRow(DataRow);
    const bool recordRow = !node || node->NodeType() == dntDataSetRecordEh;
    {
        // Positions the dataset on the row's record; the guard's destructor leaves again on every
        // way out of this block, so the dataset never stays on the row.
        InstantReadRecordEnter(DataRow);
        struct Leave {
            TCustomDBGridEh* G;
            ~Leave() { G->InstantReadRecordLeave(); }
        } leave{this};
        recNo = recordRow ? ds->RecNo() : 0;
        current = IsCurrentDataRow(DataRow);
        // Selection counts only in multi-select grids with records.
        if (Options().Contains(dgMultiSelect) && !ds->IsEmpty())
            selected = recordRow ? CellMultiSelected(ACol, ARow, ds->Bookmark(), -1)
                                 : FSelection && FSelection->SelectionType() == gstAll;
    }
    c->Font()->Assign(Font());
    // Under themes the current row's indicator stands out a little darker; a selected one
    // takes the highlight over that.
    TColor back = current && ThemesEnabledEh() ? BlendColorsPercent(color, clBlack, 10) : color;
    // The style may replace back with its highlight colour.
    if (selected)
        HighlightNonDataCellColor(ACol, ARow, c->Font(), back, true, AState, cellType, DataRow, DataCol);
    DrawIndicatorBackground(ACol, ARow, AState, ARect, cellType, DataRow, DataCol, back, selected, false);
    // The row-selection check box ends where the glyph area starts.
    const int checkWidth = RowselCheckboxesWidth();
    if (checkWidth > 0 && recordRow) {
        // The check box sits just left of the glyph area; group rows get none.
        const TRect box(ARect.Right - glyphWidth - checkWidth, ARect.Top, ARect.Right - glyphWidth, ARect.Bottom);
        TRect glyph;
        GetAlignedCheckBoxRect(box, taCenter, tlCenter, glyph);
        DrawCheckBoxGlyph(c->Handle(), glyph, selected ? cbChecked : cbUnchecked, false, false, Flat(), true);
    }
    if (glyphWidth > 0 && current) {
        // The glyph kinds are 0 current, 1 selected, 4 in-place search, 2 edit and 3 insert; edit
        // and insert override the others.
        int kind = selected ? 1 : (FInplaceSearching ? 4 : 0);
        if (ds->State() == dsEdit)
            kind = 2;
        else if (ds->State() == dsInsert)
            kind = 3;
        const TRect box(ARect.Right - glyphWidth, ARect.Top, ARect.Right, ARect.Bottom);
        DrawIndicatorGlyph(box, kind, glyphOffset, 0);
        // Remembers which grid row holds the current-record glyph, for EditingChanged to repaint.
        FSelRow = ARow;
    }
    if (showRecNo) {
        // A row being inserted shows no number.
        const bool inserting = current && ds->State() == dsInsert;
        const QString text =
            inserting ? QString()
                      : IndicatorRecNoTextEh(recNo, IndicatorParams()->RecNoShowStep(), ds->RecordCount(), current);
        if (!text.isEmpty()) {
            // The number is centred in what is left of the cell after the glyph and check-box
            // areas.
            const TRect area(ARect.Left, ARect.Top, ARect.Right - glyphWidth - checkWidth, ARect.Bottom);
            c->Font()->SetSize(c->Font()->GetSize() - 1);
            WriteCellText(nullptr, c, true, 0, 0, false, false, tlCenter, taCenter, text, 0, 0, false, area);
            c->Font()->Assign(Font());
        }
    }
}

// Draws the indicator glyph of one kind. Without themes, every kind comes from the indicator image
// list through the table, and a kind outside 0 to 4 draws nothing. With themes, edit and insert
// still use images, while the other kinds are drawn as a small gradient arrow.
void TCustomDBGridEh::DrawIndicatorGlyph(const TRect& ARect, int GlyphKind, int OffsetX, int OffsetY)
{
    TCanvas* c = Canvas();
    if (!ThemesEnabledEh()) {
        static const int map[] = {0, 5, 1, 2, 6};
        TCustomImageList* images = DBGridEhIndicators();
        if (!images || GlyphKind < 0 || GlyphKind > 4)
            return;
        TRect r = ARect;
        OffsetRect(r, OffsetX, OffsetY);
        // A mirrored canvas clips to the cell and draws the image turned and centred, putting the
        // clip region back afterwards.
        if (c->Mirrored()) {
            // Right to left the arrow points the other way, as the whole row does.
            HRGN saved = SelectClipRectEh(c, r);
            auto restore = Finally([&] { RestoreClipRegionEh(c, saved); });
            images->DrawTurned(c, (r.Left + r.Right - images->Width()) / 2,
                               (r.Top + r.Bottom - images->Height()) / 2, map[GlyphKind]);
            return;
        }
        DrawClippedImage(images, nullptr, c, r, map[GlyphKind], 0, taCenter, r);
        return;
    }
    if (GlyphKind == 2 || GlyphKind == 3) {
        TCustomImageList* images = DBGridEhIndicators();
        if (images) {
            TRect r = ARect;
            OffsetRect(r, OffsetX, OffsetY);
            DrawClippedImage(images, nullptr, c, r, GlyphKind == 2 ? 1 : 2, 0, taCenter, r);
        }
        return;
    }
    // By default the arrow shades from a darkened 3-D shadow to the shadow colour; selected rows
    // use near-white to white, and in-place search uses one solid colour.
    TColor from = BlendColorsPercent(cl3DDkShadow, clBlack, 30), to = cl3DDkShadow;
    if (GlyphKind == 1) {
        from = BlendColorsPercent(clWhite, clBlack, 7);
        to = clWhite;
    } else if (GlyphKind == 4) {
        from = to = DBGridEhInplaceSearchColor;
    }
    // A right-pointing triangle of nine rows, 1 to 5 pixels long.
    const int x = ARect.Left + (ARect.Width() - 5) / 2 + OffsetX;
    const int y = ARect.Top + (ARect.Height() - 9) / 2 + OffsetY;
    std::vector<TPoint> pts;
    for (int i = 0; i < 9; ++i) {
        // Row lengths grow from 1 to 5 and back: rows 0, 4 and 8 are 1, 5 and 1 pixels long.
        const int len = i < 5 ? i + 1 : 9 - i;
        pts.emplace_back(0, i);
        pts.emplace_back(len, i);
    }
    FillGradientByPoints(c, TPoint(x, y), pts, from, to, int(pts.size()) - 1);
}

// Draws the corner's drop-down sign: an image without themes, or with themes a gradient triangle
// pointing down whose rows are 8, 6, 4 and 2 pixels wide, centred. Cells under 7 pixels high get
// no themed sign.
void TCustomDBGridEh::DrawIndicatorDropDownSign(const TRect& ARect, bool Highlighted)
{
    TCanvas* c = Canvas();
    if (!ThemesEnabledEh()) {
        if (TCustomImageList* images = DBGridEhSortMarkerImages())
            DrawClippedImage(images, nullptr, c, ARect, 2, 0, taCenter, ARect);
        return;
    }
    if (ARect.Height() < 7)
        return;
    const TColor from = Highlighted ? BlendColorsPercent(clWhite, clBlack, 7) : BlendColorsPercent(cl3DDkShadow, clBlack, 30);
    const TColor to = Highlighted ? TColor(clWhite) : TColor(cl3DDkShadow);
    const int x = ARect.Left + (ARect.Width() - 8) / 2 + 1;
    const int y = ARect.Top + (ARect.Height() - 4) / 2;
    std::vector<TPoint> pts;
    for (int i = 0; i < 4; ++i) {
        pts.emplace_back(i, i);
        pts.emplace_back(8 - i, i);
    }
    FillGradientByPoints(c, TPoint(x, y), pts, from, to, int(pts.size()) - 1);
}

// Draws the funnel that marks a filtered column: six rows of widths 6, 4, 2, 2, 2, 1, each centred
// on a 6-pixel width (the 1-pixel row starts at 2). It is white-toned when highlighted and
// dark-line-toned otherwise.
void TCustomDBGridEh::DrawTitleFilterMark(const TRect& ARect, bool Highlighted)
{
    TCanvas* c = Canvas();
    const TColor dark = GridLineParams()->GetDarkColor();
    const TColor from = Highlighted ? BlendColorsPercent(clWhite, dark, 7) : BlendColorsPercent(dark, clBlack, 30);
    const TColor to = Highlighted ? TColor(clWhite) : dark;
    static const int widths[] = {6, 4, 2, 2, 2, 1};
    const int x = ARect.Left + (ARect.Width() - 6) / 2 + 1;
    const int y = ARect.Top + (ARect.Height() - 6) / 2;
    std::vector<TPoint> pts;
    for (int i = 0; i < 6; ++i) {
        const int left = (6 - widths[i]) / 2;
        pts.emplace_back(left, i);
        pts.emplace_back(left + widths[i], i);
    }
    FillGradientByPoints(c, TPoint(x, y), pts, from, to, int(pts.size()) - 1);
}

// ============================================================================================
// Footer cells
// ============================================================================================

void TCustomDBGridEh::DrawFooterCell(int ACol, int ARow, TGridDrawState AState, const TRect& ARect, int FooterRow,
                                     int DataCol)
{
    TCanvas* c = Canvas();
    const bool frame = CellHave3DFrame(ACol, ARow, AState, ARect);
    TGridDrawState state = AState;
    // A framed footer is drawn with the fixed state.
    if (frame)
        state.Include(gdFixed);
    TColumnEh* column = PaintedColumn(DataCol);
    TRect r = ARect;
    int margin = 2;
    if (frame) {
        // Inside a frame the text keeps a margin of 1 and the cell is inset by a pixel on each
        // side.
        margin = 1;
        InflateRect(r, -1, -1);
    }
    // Flat grids keep one pixel less at the top.
    const int top = Flat() ? margin - 1 : margin;
    if (TGroupDataTreeNodeEh* node = DataGroupFooterNode(FooterRow)) {
        DrawDataGroupFooterCell(node, column, state, r, top, margin);
        if (frame)
            DrawCellEdge(c, ARect, Flat(), true, true, false, false);
        return;
    }
    // Column footers are numbered after the data group's rows: with 2 group footer rows, footer
    // row 3 is column footer 1.
    FooterRow -= DataGroupFooterRowCount();
    // The column's footer of the row gives font, colour, alignment, wrapping and ellipsis.
    TColumnFooterEh* footer = column ? column->UsedFooter(FooterRow) : nullptr;
    c->Font()->Assign(footer ? footer->Font() : FooterFont());
    TColor background = footer ? footer->Color() : FooterColor();
    // Without a column footer the text is left-justified.
    TAlignment alignment = footer ? footer->Alignment() : taLeftJustify;
    QString text;
    if (column)
        GetFooterValue(FooterRow, column, text);
    if (OnGetFooterParams.Assigned())
        OnGetFooterParams(this, DataCol, FooterRow, column, c->Font(), background, alignment, state, text);
    int dataCol = 0, dataRow = 0;
    const TCellAreaTypeEh cellType = CellAreaType(ACol, ARow, dataCol, dataRow);
    const bool selected = CellMultiSelected(ACol, ARow, TBookmark(), DataCol);
    HighlightNonDataCellColor(ACol, ARow, c->Font(), background, selected, state, cellType, dataRow, DataCol);
    c->Brush()->SetColor(background);
    c->Brush()->SetStyle(bsSolid);
    if (DefaultDrawing()) {
        // Text wraps only when the footer asks for it and the grid allows word wrap; otherwise it
        // stays on one line.
        const bool wrap = footer && footer->WordWrap() && AllowWordWrap();
        // A footer turns with the grid, as titles do: its own alignment, not the field's, says
        // where its text stands.
        WriteCellText(nullptr, c, !wrap, 0, 0, footer ? footer->EndEllipsis() : true, wrap,
                      column ? column->Layout() : tlTop, alignment, text, top, margin, true, r);
    }
    if (frame)
        DrawCellEdge(c, ARect, Flat(), true, true, false, false);
    if (OnDrawFooterCell.Assigned())
        OnDrawFooterCell(this, DataCol, FooterRow, column, ARect, state);
}

// A cell of the whole data's group footer: the footer item of the column with the root's value.
void TCustomDBGridEh::DrawDataGroupFooterCell(TGroupDataTreeNodeEh* Node, TColumnEh* Column, TGridDrawState State,
                                              const TRect& ARect, int TopMargin, int Margin)
{
    TCanvas* c = Canvas();
    TGridDataGroupFooterEh* footer = Node->DataGroupFooter();
    // Columns without an item in the group footer fall back to the footer's own colour and font
    // and show no text.
    const int idx = Column ? footer->ColumnItems()->ItemIndexByColumn(Column) : -1;
    TGridDataGroupFooterColumnItemEh* item = idx >= 0 ? footer->ColumnItems()->Items(idx) : nullptr;
    // One params object is reused for every cell, so each field is reset here before the item's
    // values go in.
    TGroupFooterParamsEh* params = FGroupFooterParams.get();
    params->FColor = item ? item->Color() : footer->Color();
    params->FFont->Assign(item ? item->Font() : footer->Font());
    params->FValue = Variant();
    params->FText.clear();
    params->FState = State;
    // The aggregate is computed and turned to display text only while the grid's data link is
    // active.
    if (item && FDataLink && FDataLink->Active()) {
        params->FValue = item->AggrValue(Node);
        params->FText = item->ConvertToDisplayText(params->FValue);
    }
    // The event may change colour, font and text, but is raised only for cells with an item.
    if (OnDataGroupGetFooterParams && item)
        OnDataGroupGetFooterParams(this, Node, item, params);
    c->Font()->Assign(params->FFont);
    c->Brush()->SetColor(params->FColor);
    c->Brush()->SetStyle(bsSolid);
    // Item values default to right alignment; without an item the text is right-justified and
    // empty.
    WriteCellText(nullptr, c, true, 0, 0, Column && Column->EndEllipsis(), false, Column ? Column->Layout() : tlTop,
                  item ? item->Alignment() : taRightJustify, params->FText, TopMargin, Margin, true, ARect);
}
