/*
 * Lays out the rows of TCustomDBGridEh: which grid row is title, filter, data or footer, how tall
 * each row is, how many data rows there are and which one is current. It serves both a plain data
 * link and an in-memory table. CalcStdRowAndTitleHeights and CalcTitleRowHeight derive the
 * standard heights from font metrics. InternalLayout runs them before UpdateRowCount, which sets
 * the fixed rows, resets heights, sizes the link's buffer and places the footer rows after
 * RowCount as contra rows. Dataset moves, scroll bars and the wheel keep the current grid row on
 * the active record, and the position can be saved around bulk work by bookmark or key. The last
 * functions build text keys for the grid's content and for a clicked spot, together with words for
 * the user.
 */
#include "DBGridEh.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <cmath>

namespace {

// Raised by GetCellType when a row falls in none of its ranges.
const char* const SAlgorithmError = "Algorithm error in TCustomDBGridEh.GetCellType";

// Height of one text line in a font, with the leading the platform puts between lines.
int FontLineHeight(TFont* AFont)
{
    TTextMetric tm;
    // The metrics come from the canvas that MeasureCanvasEh gives for this font, so they follow
    // AFont rather than whatever font the grid canvas holds.
    GetTextMetrics(MeasureCanvasEh(AFont)->Handle(), tm);
    return tm.tmHeight + tm.tmExternalLeading;
}

// Height of the sample text "Wg" in the font. The standard row, title and filter heights below
// start from this value, which carries no external leading.
int WgHeight(TFont* AFont) { return MeasureCanvasEh(AFont)->TextHeight(QStringLiteral("Wg")); }

} // namespace

// ---------------------------------------------------------------- row layout

int TCustomDBGridEh::GetTitleRowsCount() { return Options().Contains(dgTitles) ? 1 : 0; }

// The filter row takes a row of its own under the titles; inside the titles it is a button.
bool TCustomDBGridEh::FilterRowInTitle()
{
    return STFilter()->Visible() && STFilter()->Location() == stflUnderTitleFilterEh;
}

// Height of a params row (footer and the like). Explicit lines or an explicit height win: Height 4
// with 2 lines of a 16-pixel font gives 4 + 16 * 2 = 36.
int TCustomDBGridEh::ParamsRowFullHeight(TFont* AFont, int Lines, int Height)
{
    if (Lines > 0 || Height > 0)
        return Height + FontLineHeight(AFont) * Lines;
    // With neither lines nor height set, a font as large as the grid's reuses the standard data
    // row height. Any other size is measured anew, plus the interlinear gap.
    if (AFont->GetSize() == Font()->GetSize())
        return FStdDefaultRowHeight;
    return WgHeight(AFont) + FInterlinear;
}

// Grid row index of the first data row, which is also the number of fixed rows. With titles and a
// filter row it is 2: row 0 is the title and row 1 the filter.
int TCustomDBGridEh::TopDataOffset() { return GetTitleRowsCount() + (FilterRowInTitle() ? 1 : 0); }

// Footer rows are the group footers first, then the grid's own footers, in that order (see
// FooterRowHeight).
int TCustomDBGridEh::FullFooterRowCount() { return FooterRowCount() + DataGroupFooterRowCount(); }

int TCustomDBGridEh::DataGroupFooterRowCount()
{
    // Group footers take rows only while grouping rows are shown.
    return GroupingRowsShown() ? FDataGrouping->Footers()->VisibleItemsCount() : 0;
}

TGroupDataTreeNodeEh* TCustomDBGridEh::DataGroupFooterNode(int FooterRow)
{
    // FooterRow numbers only the visible group footers, so any index outside 0..count-1 answers
    // null.
    if (FooterRow < 0 || FooterRow >= DataGroupFooterRowCount())
        return nullptr;
    TGroupDataTreeNodeEh* root = FDataGrouping->GroupDataTree()->Root();
    // Walks the root's footer items and counts only those with a visible group footer. The
    // FooterRow-th of these is returned, so hidden footers are skipped without taking an index.
    for (int i = 0, visible = 0; root && i < root->FooterItemCount(); ++i) {
        TGroupDataTreeNodeEh* node = root->GetFooterItem(i);
        if (node->DataGroupFooter() && node->DataGroupFooter()->Visible() && visible++ == FooterRow)
            return node;
    }
    return nullptr;
}

// Splits a raw grid cell into a column area (indicator or data) and a row area (title, filter,
// data or footer), each with an index inside its area. For example, with one title row, a filter
// row and RowCount 10: row 0 is title 0, row 1 is subtitle 0, row 5 is data 3, row 10 is footer 0
// and row 12 is footer 2.
void TCustomDBGridEh::GetCellType(int ACol, int ARow, TCellAreaHorzTypeEh& HorzType, TCellAreaVertTypeEh& VertType,
                                  int& ColIndex, int& RowIndex)
{
    if (ACol < FIndicatorOffset) {
        HorzType = hctIndicatorEh;
        ColIndex = ACol;
    } else {
        HorzType = hctDataEh;
        ColIndex = ACol - FIndicatorOffset;
    }

    const int titles = GetTitleRowsCount();
    const int top = TopDataOffset();
    // Footer rows lie past RowCount, so the last row inside RowCount is the last data row.
    const int dataBottom = RowCount() - 1;
    if (ARow < titles) {
        VertType = vctTitleEh;
        RowIndex = ARow;
    } else if (ARow < top) {
        VertType = vctSubTitleEh;
        RowIndex = ARow - titles;
    } else if (ARow <= dataBottom) {
        VertType = vctDataEh;
        RowIndex = ARow - top;
    } else if (ARow == dataBottom + 1) {
        VertType = vctFooterEh;
        RowIndex = 0;
    } else if (ARow > dataBottom) {
        VertType = vctFooterEh;
        RowIndex = ARow - (dataBottom + 1);
    } else {
        throw Exception(QString::fromLatin1(SAlgorithmError));
    }
}

// Answers the 1-based record number shown in a data row, or 0 while the link is inactive.
int TCustomDBGridEh::DataRowToRecNo(int DataRow)
{
    if (!FDataLink->Active())
        return 0;
    // In a grouped view the row's node knows its record's place in the view, counted from 0, hence
    // the + 1.
    if (TGroupDataTreeNodeEh* node = GroupDataNodeOfRow(DataRow))
        return node->DataSetRecordViewNo() + 1;
    if (HasIntMemTable())
        return DataRow + 1;
    // With a plain link, the buffer's active record is moved to the row just long enough to read
    // RecNo. The Finally guard puts the old active record back, even if RecNo throws.
    const int old = FDataLink->ActiveRecord();
    auto restore = Finally([this, old] { FDataLink->SetActiveRecord(old); });
    FDataLink->SetActiveRecord(DataRow);
    return FDataLink->DataSet()->RecNo();
}

bool TCustomDBGridEh::IsExtendedScrolling() { return HasIntMemTable(); }

// True only when there is a dataset, the link and the dataset are active, and controls are not
// disabled. Callers check it before they read records or count rows.
bool TCustomDBGridEh::DataRowsReadable()
{
    TDataSet* ds = FDataLink ? FDataLink->DataSet() : nullptr;
    return ds && FDataLink->Active() && ds->Active() && !ds->ControlsDisabled();
}

// ---------------------------------------------------------------- stored heights

int TCustomDBGridEh::DefaultRowHeight() const
{
    // Heights are stored with the row line included when row lines are on. The getters take the
    // line off: a stored 21 with a 1-pixel line reads back as 20.
    int h = TCustomDBAxisGridEh::DefaultRowHeight();
    if (Options().Contains(dgRowLines))
        h -= GridLineWidth();
    return h;
}

void TCustomDBGridEh::SetDefaultRowHeight(int Value)
{
    // The counterpart of DefaultRowHeight: a height given without the line is stored with it, so
    // 20 is stored as 21 with a 1-pixel line.
    if (Options().Contains(dgRowLines))
        Value += GridLineWidth();
    // Counts each reset of every row height.
    ++FRowHeightResets;
    // Gives every row the same length, title and footer rows included; ResetRowsToStdHeight puts
    // those back afterwards.
    FVertAxis->SetAllCelLens(Value);
}

int TCustomDBGridEh::GridRowHeightWithoutLine(int ARow) const
{
    // The same line rule as DefaultRowHeight, for a single row.
    int h = RowHeights(ARow);
    if (Options().Contains(dgRowLines))
        h -= GridLineWidth();
    return h;
}

void TCustomDBGridEh::SetGridRowHeightWithLine(int ARow, int Value)
{
    if (Options().Contains(dgRowLines))
        Value += GridLineWidth();
    SetRowHeights(ARow, Value);
}

int TCustomDBGridEh::GridColWidthWithoutLine(int ACol) const
{
    // Column widths follow the same rule, with dgColLines deciding whether the line counts.
    int w = ColWidths(ACol);
    if (Options().Contains(dgColLines))
        w -= GridLineWidth();
    return w;
}

void TCustomDBGridEh::SetGridColWidthWithLine(int ACol, int Value)
{
    if (Options().Contains(dgColLines))
        Value += GridLineWidth();
    SetColWidths(ACol, Value);
}

// ---------------------------------------------------------------- standard heights

void TCustomDBGridEh::CalcStdDefaultRowHeight()
{
    // The margin under the text is 1 pixel in flat style and 3 otherwise, and the row line is
    // added on top. A 16-pixel "Wg" with a 1-pixel line gives 16 + 3 + 1 = 20.
    FStdDefaultRowHeight = WgHeight(Font()) + (Flat() ? 1 : 3);
    if (Options().Contains(dgRowLines))
        FStdDefaultRowHeight += GridLineWidth();
}

void TCustomDBGridEh::CalcStdRowAndTitleHeights()
{
    TTextMetric tm;
    // lineHeight is one text line with the external leading, the unit in which RowLines counts.
    GetTextMetrics(MeasureCanvasEh(Font())->Handle(), tm);
    const int lineHeight = tm.tmHeight + tm.tmExternalLeading;

    int margin = Flat() ? 1 : 3;
    if (Options().Contains(dgRowLines))
        margin += GridLineWidth();

    // An explicit RowHeight or RowLines replaces the measured height: RowHeight 4 with 2 lines of
    // 16 gives 36. In that case no margin is added.
    if (RowHeight() > 0 || RowLines() > 0) {
        FStdDefaultRowHeight = RowHeight() + lineHeight * RowLines();
        FStdDefaultTextHeight = lineHeight;
    } else {
        FStdDefaultTextHeight = WgHeight(Font());
        FStdDefaultRowHeight = FStdDefaultTextHeight + margin;
    }

    // Fitting rounds the height to a whole number of text lines plus the margin (see
    // FitRowHeightToTextEh) and records how many lines that makes.
    if (OptionsEh().Contains(dghFitRowHeightToText) && FStdDefaultTextHeight > 0) {
        int lines = 0;
        FStdDefaultRowHeight = FitRowHeightToTextEh(FStdDefaultRowHeight, margin, FStdDefaultTextHeight, lines);
        FRowLines = lines;
        FNewRowHeight = margin;
    }

    const int buttonWidth = FInplaceEditorButtonWidth;
    // The editor button takes the whole row when one and a half button widths reach the row
    // height. With a 16-pixel button, any row of 24 or less gets a button as tall as the row.
    // Taller rows get 21 in flat style and 16 otherwise.
    if (int(std::lround(1.5 * buttonWidth)) >= FStdDefaultRowHeight)
        FInplaceEditorButtonHeight = FStdDefaultRowHeight;
    else
        FInplaceEditorButtonHeight = Flat() ? int(std::lround(buttonWidth * 4.0 / 3.0)) : buttonWidth;

    STFilter()->UpdateInplaceEditorButtonHeight();
    // Word wrap is allowed only when a full text line, internal leading and interlinear gap
    // included, still fits below the row height.
    FAllowWordWrap = tm.tmHeight + tm.tmExternalLeading + tm.tmInternalLeading + FInterlinear < FStdDefaultRowHeight;

    // Runs last, after the button and word-wrap settings have been derived.
    CalcTitleRowHeight();
}

void TCustomDBGridEh::CalcTitleRowHeight()
{
    // Without titles there is no title row to size.
    if (!Options().Contains(dgTitles)) {
        FTitleRowHeight = 0;
        return;
    }
    TDBGridTitleParamsEh* tp = TitleParams();
    TFont* tallest = TitleFont();
    // The title row is sized by the tallest font among the grid's title font and every column's
    // title font, measured by the "Wg" text.
    int tallestHeight = WgHeight(tallest);
    for (int i = 0; i < Columns()->Count(); ++i) {
        TFont* f = Columns()->Items(i)->Title()->Font();
        const int h = WgHeight(f);
        if (h > tallestHeight) {
            tallestHeight = h;
            tallest = f;
        }
    }
    FTitleRowHeight = tallestHeight + FInterlinear;
    if (tp->RowHeight() > 0 || tp->RowLines() > 0) {
        TTextMetric tm;
        GetTextMetrics(MeasureCanvasEh(tallest)->Handle(), tm);
        // Explicit title params replace the measured height. For example, RowHeight 0 and 2 lines
        // with tmHeight 16 and leading 1 give 0 + 32 + 1 + 2 = 35, and 36 with row lines on.
        FTitleHeightFull = tp->RowHeight();
        if (tp->RowLines() > 0)
            FTitleHeightFull += tp->RowLines() * tm.tmHeight + tm.tmExternalLeading + 2;
        if (Options().Contains(dgRowLines))
            FTitleHeightFull += 1;
        FTitleRowHeight = FTitleHeightFull;
    }

    if (!IsUseMultiTitle())
        return;
    // The header tree is rebuilt from the columns before it is measured, so the heights follow the
    // current captions and widths.
    HeadTree()->CreateFieldTree(this);
    const int full = CalcHeadTreeHeights(HeadTree());
    // A tree nobody measured keeps the single-line height.
    if (full <= 0)
        return;
    // The measured tree height is adjusted by one pixel for the lines. A tree of 40 stays 40 when
    // only the title's horizontal lines are drawn, and becomes 38 when only grid row lines are
    // drawn. A fill-style border takes one more pixel.
    int h = full - 1;
    const bool rowLines = Options().Contains(dgRowLines);
    if (!rowLines && tp->HorzLines())
        h += 1;
    else if (rowLines && !tp->HorzLines())
        h -= 1;
    if (tp->BorderInFillStyle())
        h -= 1;
    FTitleRowHeight = h;
}

// ---------------------------------------------------------------- footer heights

void TCustomDBGridEh::UpdateFooterRowHeights()
{
    // Without a window handle nothing is measured, and FooterRowHeight then falls back to the
    // standard row height.
    if (!HandleAllocated())
        return;
    TDBGridFooterParamsEh* fp = FooterParams();
    const int rows = std::max(0, FooterRowCount());
    // Rebuilt at the current footer count, and every footer row gets the same height from the
    // footer params. A negative count becomes 0.
    FCalculatedFooterRowHeights.assign(size_t(rows), 0);
    for (int i = 0; i < rows; ++i)
        FCalculatedFooterRowHeights[size_t(i)] = ParamsRowFullHeight(fp->Font(), fp->RowLines(), fp->RowHeight());
}

// Group footer rows are sized as they are laid out (GroupFooterRowHeight).
void TCustomDBGridEh::UpdateGroupFooterRowHeights() {}

int TCustomDBGridEh::FooterRowHeight(int FooterRow)
{
    // Group footers come first in the footer numbering and are measured for their own node.
    if (TGroupDataTreeNodeEh* node = DataGroupFooterNode(FooterRow))
        return GroupFooterRowHeight(node->DataGroupFooter());
    // The index is shifted past the group footers. With two of them, footer row 3 reads the second
    // stored height. An index past the stored heights falls back to the standard height; a
    // negative one becomes a huge size_t and falls back too.
    const size_t i = size_t(FooterRow - DataGroupFooterRowCount());
    return i < FCalculatedFooterRowHeights.size() ? FCalculatedFooterRowHeights[i] : FStdDefaultRowHeight;
}

void TCustomDBGridEh::SetupFooterRows()
{
    // Sets the number of contra rows, which sit below RowCount, then gives each its height. Footer
    // i is grid row RowCount() + i.
    const int footers = FullFooterRowCount();
    SetContraRowCount(footers);
    const int first = RowCount();
    for (int i = 0; i < footers; ++i)
        SetGridRowHeightWithLine(first + i, FooterRowHeight(i));
}

// ---------------------------------------------------------------- data row heights

void TCustomDBGridEh::UpdateAllDataRowHeights()
{
    // Skipped while loading or before there is a window. DataRowHeightsChanged then relies on a
    // later layout.
    if (!FDataLink || !HandleAllocated() || IsLoading())
        return;
    // Data rows first, then group footers, then footers. FooterRowHeight reads the stored footer
    // heights only after they are rebuilt.
    UpdateAllGridDataRowHeights();
    UpdateGroupFooterRowHeights();
    UpdateFooterRowHeights();
}

void TCustomDBGridEh::DataRowHeightsChanged()
{
    // The heights come from the standard height, which only the layout computes; inside an
    // update the layout waits for its end, and the heights must not run ahead of it.
    if (UpdateLock() > 0)
        FDataRowHeightsDue = true;
    else
        UpdateAllDataRowHeights();
}

void TCustomDBGridEh::UpdateAllGridDataRowHeights()
{
    // Grouped rows are sized by the grouping code and never take the per-record path below.
    if (GroupingRowsShown()) {
        GroupingUpdateRowHeights();
        return;
    }
    IMemTableEh* mt = FIntMemTable;
    // Each row is fitted on its own only with an in-memory table, readable rows, a non-empty
    // dataset and dghAutoFitRowHeight. Any other case gives every row the standard height.
    const bool perRow = FDataLink->Active() && mt && DataRowsReadable() && !FDataLink->DataSet()->IsEmpty() &&
                        OptionsEh().Contains(dghAutoFitRowHeight);
    if (!perRow) {
        // Every data row shares the standard height.
        ResetRowsToStdHeight();
        return;
    }
    // Painting is held while the rows are measured one by one and released by the guard, even if a
    // measurement throws.
    LockPaint();
    auto unlock = Finally([this] { UnlockPaint(); });
    // Only rows that are both in the grid and readable are sized.
    const int count = std::min(InstantReadRecordCount(), DataRowCount());
    for (int i = 0; i < count; ++i)
        UpdateDataRowHeight(i);
}

void TCustomDBGridEh::UpdateDataRowHeight(int DataRow)
{
    // A data row outside the grid's rows is ignored.
    const int row = DataRow + TopDataOffset();
    if (row < 0 || row >= RowCount())
        return;
    // The row detail panel's extra height is added to the record's own height.
    SetGridRowHeightWithLine(row, GetDataRowHeight(DataRow) + RowDetailPanelExtraHeight(DataRow));
}

int TCustomDBGridEh::GetDataRowHeight(int DataRow)
{
    // Group and group-footer nodes have their own height; record nodes in a grouped view fall
    // through and are fitted like plain records.
    if (TGroupDataTreeNodeEh* node = GroupDataNodeOfRow(DataRow))
        if (node->NodeType() != dntDataSetRecordEh)
            return CalcDataGroupNodeRowHeight(node);
    // The row of an empty dataset holds no record to fit.
    if (!FDataLink->Active() || !OptionsEh().Contains(dghAutoFitRowHeight) || !DataRowsReadable() ||
        FDataLink->DataSet()->IsEmpty())
        return FStdDefaultRowHeight;
    // The record is made current only for the measurement, and the guard restores the previous
    // one.
    InstantReadRecordEnter(DataRow);
    auto leave = Finally([this] { InstantReadRecordLeave(); });
    return CalcCurrentRowHeight();
}

// True, with the standard height in Height, only when rows neither fit their text nor ask
// OnGetRowHeight. Otherwise each row has to be measured.
bool TCustomDBGridEh::CurrentRowHeightFixed(int& Height) const
{
    if (OptionsEh().Contains(dghAutoFitRowHeight) || OnGetRowHeight.Assigned())
        return false;
    Height = FStdDefaultRowHeight;
    return true;
}

int TCustomDBGridEh::CalcCurrentRowHeight()
{
    int h = FStdDefaultRowHeight;
    // Auto fit takes the tallest visible column. If no visible column gives a positive height, for
    // example when none are visible, the standard height is used.
    if (OptionsEh().Contains(dghAutoFitRowHeight)) {
        h = 0;
        for (int i = 0; i < Columns()->Count(); ++i) {
            TColumnEh* c = Columns()->Items(i);
            if (c->Visible())
                h = std::max(h, c->CalcRowHeight());
        }
        if (h <= 0)
            h = FStdDefaultRowHeight;
    }
    // h is passed to OnGetRowHeight before it is returned.
    if (OnGetRowHeight.Assigned())
        OnGetRowHeight(this, h);
    return h;
}

void TCustomDBGridEh::VertAxisChanged()
{
    TCustomDBAxisGridEh::VertAxisChanged();
    // Runs once after the default row height has been changed, and only when rows share one
    // height. The first data row whose height differs from the standard one becomes the new
    // RowHeight and clears RowLines; later rows are not examined.
    if (FDefaultRowChanged && !OptionsEh().Contains(dghAutoFitRowHeight) && !OnGetRowHeight.Assigned()) {
        FDefaultRowChanged = false;
        for (int r = TopDataOffset(); r < RowCount(); ++r) {
            const int h = GridRowHeightWithoutLine(r);
            if (h != FStdDefaultRowHeight) {
                FRowLines = 0;
                SetRowHeight(h);
                break;
            }
        }
        UpdateScrollBars();
    } else if (HasIntMemTable()) {
        UpdateScrollBars();
    }
}

// ---------------------------------------------------------------- row count

void TCustomDBGridEh::SetRowCountSafe(int Value)
{
    // Fewer rows than the current one's: it steps up to the last, leaving the columns where they
    // are scrolled (a group folded by a press would otherwise pull the view sideways).
    if (Row() >= Value && Value > FixedRowCount()) {
        SetCurrentCell(Col(), Value - 1, false, true);
        UpdateEditor();
        Click();
    }
    // The current row has already been moved inside the new count when it would have fallen
    // outside.
    SetRowCount(Value);
}

// Fixed rows, their heights and the rows every data row starts from. Answers the height of
// the fixed rows and footers together (for sizing the data link's buffer).
int TCustomDBGridEh::SetupFixedRows()
{
    // The grid always keeps at least one data row below the fixed ones.
    const int top = TopDataOffset();
    if (RowCount() <= top)
        SetRowCountSafe(top + 1);
    SetFixedRowCount(top);
    // The filter row is frozen, so it stays in place while the titles and data scroll.
    SetFrozenRowCount(FilterRowInTitle() ? 1 : 0);

    // The sum counts each row with its line and one more line after the footers. For example: a
    // 20-pixel title, an 18-pixel filter row and two 18-pixel footers with a 1-pixel line give 21
    // + 19 + 19 + 19 + 1 = 79.
    const int line = Options().Contains(dgRowLines) ? GridLineWidth() : 0;
    int fixedHeight = 0;
    if (GetTitleRowsCount() > 0) {
        SetGridRowHeightWithLine(0, FTitleRowHeight);
        fixedHeight += FTitleRowHeight + line;
    }
    for (int row = GetTitleRowsCount(); row < top; ++row) {
        const int h = FilterRowHeight();
        SetGridRowHeightWithLine(row, h);
        fixedHeight += h + line;
    }
    const int footers = FullFooterRowCount();
    for (int i = 0; i < footers; ++i)
        fixedHeight += FooterRowHeight(i) + line;
    if (footers > 0)
        fixedHeight += line;
    return fixedHeight;
}

// Every row takes the standard height, the title row keeps its own.
void TCustomDBGridEh::ResetRowsToStdHeight()
{
    // The editor is locked while heights change under it and unlocked by the guard.
    LockEditor();
    auto unlock = Finally([this] { UnlockEditor(); });
    // Resetting the default height changes every row, the title row included. Its stored height,
    // line and all, is kept here and put back afterwards.
    const int titleHeight = GetTitleRowsCount() > 0 ? RowHeights(0) : 0;
    SetDefaultRowHeight(FStdDefaultRowHeight);
    if (GetTitleRowsCount() > 0)
        SetRowHeights(0, titleHeight);
    // Filter rows and footer rows are given their own heights again after the reset.
    for (int row = GetTitleRowsCount(); row < TopDataOffset(); ++row)
        SetGridRowHeightWithLine(row, FilterRowHeight());
    SetupFooterRows();
}

// The row under the titles: the filter row's height (the lookup grid's special row takes a
// data row's).
int TCustomDBGridEh::FilterRowHeight()
{
    // Without a filter row under the titles, the row takes a data row's height.
    return TCustomDBGridEh::FilterRowInTitle() ? STFilter()->RowFullRowHeight() : FStdDefaultRowHeight;
}

void TCustomDBGridEh::UpdateRowCount()
{
    if (!FDataLink)
        return;
    // An in-memory table counts its rows in MemTableUpdateRowCount.
    if (HasIntMemTable()) {
        MemTableUpdateRowCount();
        return;
    }
    const int oldRowCount = RowCount();
    const int fixedHeight = SetupFixedRows();
    ResetRowsToStdHeight();
    // Scrolled back to the first data row before the count changes.
    if (RowCount() > FixedRowCount())
        SetTopRow(FixedRowCount());

    const int top = TopDataOffset();
    TDataSet* ds = FDataLink->DataSet();
    if (FDataLink->Active() && DataRowsReadable() && !ds->IsEmpty() && HandleAllocated()) {
        const int line = Options().Contains(dgRowLines) ? GridLineWidth() : 0;
        // The link buffers as many records as fit under the fixed rows and footers. With
        // ClientHeight 400, fixed height 79 and a step of 21, that is 321 / 21 = 15. A step below
        // 1 is raised to 1 and the result is at least 1.
        const int step = std::max(1, FStdDefaultRowHeight + line);
        FDataLink->SetBufferCount(std::max(1, (ClientHeight() - fixedHeight) / step));
        // RowCount is set from the records actually buffered, which can be fewer than were asked
        // for.
        SetRowCountSafe(FDataLink->RecordCount() + top);
        SetupFooterRows();
        UpdateActiveRow();
    } else {
        // An inactive, unreadable or empty dataset still shows one (empty) data row.
        SetRowCountSafe(top + 1);
        SetupFooterRows();
    }
    UpdateScrollBars();
    // A full repaint happens only when the row count changed.
    if (RowCount() != oldRowCount)
        Invalidate();
}

void TCustomDBGridEh::MemTableUpdateRowCount()
{
    if (GroupingRowsShown()) {
        GroupingUpdateRowCount();
        return;
    }
    IMemTableEh* mt = FIntMemTable;
    // Here the fixed rows are set up, but the data row heights are left alone unless one of the
    // cases below applies.
    SetupFixedRows();
    if (FullFooterRowCount() > 0)
        SetupFooterRows();

    const bool sharedHeight = !OptionsEh().Contains(dghAutoFitRowHeight);
    // A tree view with shared heights resets every row and takes its count from the table's
    // readable rows, at least 1.
    if (mt->GetViewAsTreeList() && sharedHeight && DataRowsReadable()) {
        ResetRowsToStdHeight();
        SetRowCountSafe(std::max(1, mt->InstantReadRowCount()) + TopDataOffset());
    } else if (sharedHeight && DefaultRowHeight() != FStdDefaultRowHeight) {
        // The standard height changed (font, lines): the rows that share it follow.
        ResetRowsToStdHeight();
    }

    // Deferred height work (column widths changed, or heights marked due inside an update) runs
    // only once the grid's rows match the table's readable rows. Both flags are then cleared.
    if (HandleAllocated() && (FColWidthsChanged || FDataRowHeightsDue) && DataRowsReadable() &&
        DataRowCount() == InstantReadRecordCount()) {
        UpdateAllDataRowHeights();
        FColWidthsChanged = false;
        FDataRowHeightsDue = false;
    }

    // The current grid row is moved to the table's current row before missing records are fetched.
    // The fetch loop then measures the gap with the current row already in place.
    if (DataRowsReadable())
        BringCurrentRowToTable(mt->GetInstantReadCurRow());

    FetchVisibleRecords();
    UpdateScrollBars();
    Invalidate();
}

// The current grid row moves to the table's current row (scrolled into view unless locked).
void TCustomDBGridEh::BringCurrentRowToTable(int TableRow)
{
    const int top = TopDataOffset();
    // Nothing to do when the grid row already shows the table's row.
    if (Row() - top == TableRow && Row() < RowCount())
        return;
    InvalidateRow(Row());
    int target = TableRow + top;
    // A table row that is negative or beyond the grid falls back to the first data row.
    if (TableRow < 0 || target >= RowCount())
        target = FixedRowCount();
    const bool scroll = !FLockAutoShowCurCell;
    // When the current column is fixed (the indicator or a frozen one), the first scrolling column
    // is focused first so the view scrolls there. The grid then returns to the original column
    // without scrolling.
    if (Col() < FixedColCount() && FixedColCount() < ColCount()) {
        const int col = Col();
        FocusCell(FixedColCount(), target, scroll, scroll);
        FocusCell(col, target, false, false);
    } else {
        FocusCell(Col(), target, scroll, scroll);
    }
    InvalidateRow(Row());
}

void TCustomDBGridEh::FetchVisibleRecords()
{
    // Guarded against reentry, against explicit holds and against a dataset that cannot be read.
    // Only an in-memory table fetches here.
    if (FFetchingRecords || FFetchHeld > 0 || !HandleAllocated() || !HasIntMemTable() || !DataRowsReadable())
        return;
    FFetchingRecords = true;
    // The flag stays set through the loop and is cleared by the guard on any exit.
    auto done = Finally([this] { FFetchingRecords = false; });
    // Records read may land above the rows shown (grouped, a record sorted in) while the view
    // keeps its current row in place: the gap is measured again until it is filled or the
    // driver has no more.
    for (;;) {
        const int lastRow = RowCount() - 1;
        // Bottom of the scrolled rows inside the client area against the start of the footers.
        const int bottom = VertAxis()->RolInClientBoundary();
        const int contraStart = VertAxis()->ContraStart();
        // Each pass asks for enough records to cover the empty space, plus one. A 50-pixel gap
        // with 21-pixel rows asks for 50 / 21 + 1 = 3.
        int count = 0;
        if (bottom < contraStart)
            count = (contraStart - bottom) / std::max(1, FStdDefaultRowHeight) + 1;
        else if (bottom == contraStart && LastFullVisibleRow() == lastRow)
            count = 1;
        // Stops when nothing is missing, the driver returns no records, or reading is no longer
        // possible.
        if (count == 0 || FIntMemTable->FetchRecords(count) <= 0 || !DataRowsReadable())
            return;
    }
}

void TCustomDBGridEh::UpdateAfterSizeChange()
{
    // Cleared first, so a layout started from here does not run the deferred work again.
    FSizeChanged = false;
    if (Designing())
        return;
    // A changed indicator width needs a full layout. Otherwise only the row count follows the new
    // height.
    if (IndicatorVisible() && GridColWidthWithoutLine(0) != CalcIndicatorColWidth()) {
        LayoutChanged();
        InvalidateEditor();
    } else {
        UpdateRowCount();
        UpdateScrollBars();
    }
}

void TCustomDBGridEh::Resize()
{
    TCustomDBAxisGridEh::Resize();
    // Inside an update the work is deferred and done when the lock is released.
    if (UpdateLock() > 0) {
        // Laid out for the new size once the lock is gone.
        FSizeChanged = true;
        PostDeferredLayout();
        return;
    }
    if (!HandleAllocated() || IsLoading())
        return;
    // Fitted columns follow the client width.
    if (AutoFitColWidthsActive()) {
        // Boundaries are updated before the layout so the fitted widths use the new client width.
        UpdateBoundaries();
        LayoutChanged();
        InvalidateEditor();
    } else {
        UpdateRowCount();
    }
    // The rows of an in-memory table stay where they were: a lower grid scrolls its current row
    // back into view, as the rows a dataset buffers do.
    if (HasIntMemTable() && !FLockAutoShowCurCell && Row() >= FixedRowCount() && Row() < RowCount())
        ScrollCellIntoView(TGridCoord{Col(), Row()}, false, true);
}

void TCustomDBGridEh::UpdateBoundaries()
{
    TCustomDBAxisGridEh::UpdateBoundaries();
    if (FFilterEditMode)
        UpdateFilterEdit(false);
}

// ---------------------------------------------------------------- current row

void TCustomDBGridEh::UpdateActiveRow()
{
    if (HasIntMemTable()) {
        MemTableUpdateActiveRow(0);
        return;
    }
    if (!FDataLink || !FDataLink->Active() || !HandleAllocated() || IsLoading())
        return;
    // With a plain link the current grid row is the active record's buffer index below the fixed
    // rows.
    const int target = FDataLink->ActiveRecord() + TopDataOffset();
    // A target past the grid's rows is not followed. Moving the row hides the editor unless it is
    // always shown.
    if (target != Row() && target < RowCount()) {
        if (!Options().Contains(dgAlwaysShowEditor))
            HideEditor();
        FocusCell(Col(), target, false, true);
        InvalidateEditor();
    }
}

void TCustomDBGridEh::MemTableUpdateActiveRow(int Distance)
{
    (void)Distance;
    if (!FDataLink || !FDataLink->Active() || !HasIntMemTable())
        return;
    // A grouped view moves its current node through the grouping code.
    if (GroupingRowsShown()) {
        GroupingUpdateActiveRow();
        UpdateScrollBars();
        return;
    }
    InvalidateRow(Row());
    if (HandleAllocated() && !IsLoading() && DataRowsReadable()) {
        int target = FIntMemTable->GetInstantReadCurRow() + TopDataOffset();
        // A table row outside the grid's data rows falls back to the first data row.
        if (target >= RowCount() || target < TopDataOffset())
            target = FixedRowCount();
        if (target != Row()) {
            if (!Options().Contains(dgAlwaysShowEditor))
                HideEditor();
            BringCurrentRowToTable(target - TopDataOffset());
            InvalidateEditor();
        } else if (!FFetchingRecords && !FLockAutoShowCurCell) {
            ScrollCellIntoView(TGridCoord{Col(), Row()}, false, true);
        }
    }
    // Footer totals may depend on the current record, so the footers are repainted.
    InvalidateFooterRows();
    UpdateScrollBars();
}

void TCustomDBGridEh::InvalidateFooterRows()
{
    const int footers = FullFooterRowCount();
    // Footer rows follow RowCount, as placed by SetupFooterRows.
    for (int i = 0; i < footers; ++i)
        InvalidateRow(RowCount() + i);
}

void TCustomDBGridEh::DataSetScrolled(int Distance)
{
    HideRowDetailPanel();
    // Only the search's own moves keep it running.
    if (FInplaceSearching && !FInplaceSearchingInProcess)
        StopInplaceSearch();
    if (HasIntMemTable()) {
        MemTableUpdateActiveRow(Distance);
        return;
    }
    if (!HandleAllocated() || !FDataLink)
        return;
    // Taken before the row moves, so both the old and the new current row get repainted.
    const TRect oldRowRect = CellRangeRect(0, Row(), ColCount() - 1, Row());
    // An active record beyond the grid's data rows means the buffer has grown, so the rows are
    // counted again.
    if (FDataLink->ActiveRecord() >= DataRowCount())
        UpdateRowCount();
    UpdateScrollBars();
    UpdateActiveRow();

    if (BackgroundShowing()) {
        Invalidate();
    } else {
        const TRect newRowRect = CellRangeRect(0, Row(), ColCount() - 1, Row());
        ValidateRect(Handle(), &oldRowRect);
        InvalidateRect(Handle(), &oldRowRect, false);
        InvalidateRect(Handle(), &newRowRect, false);
        if (Distance != 0) {
            HideEditor();
            // A jump of more rows than are visible repaints everything, because nothing on screen
            // can be reused.
            if (std::abs(Distance) > VisibleDataRowCount()) {
                Invalidate();
            } else {
                const int line = Options().Contains(dgRowLines) ? GridLineWidth() : 0;
                const int step = FStdDefaultRowHeight + line;
                const int top = TopDataOffset();
                const TRect area = CellRangeRect(0, top, ColCount() - 1, RowCount() - 1);
                if (IndicatorVisible())
                    InvalidateCell(0, Row() + Distance);
                // The data area is shifted by whole standard rows, and the uncovered strip is
                // invalidated. Distance 2 with a 21-pixel step moves the content up 42 pixels. The
                // indicator cells at the old and new positions are repainted around the shift.
                ScrollWindowEx(Handle(), 0, -step * Distance, &area, &area, nullptr, nullptr, SW_INVALIDATE);
                if (IndicatorVisible())
                    InvalidateCell(0, Row());
            }
            if (Options().Contains(dgAlwaysShowEditor))
                ShowEditor();
        }
    }
    InvalidateFooterRows();
    // Painted now only outside an update, which paints once it ends.
    if (UpdateLock() == 0)
        Update();
}

void TCustomDBGridEh::MoveAnchorBy(int Flags)
{
    if (!FDataLink || !FDataLink->Active())
        return;
    // Bit 4 moves to one record before the start of the link's buffer: with active record 3 that
    // is MoveBy(-4).
    if (Flags & 4)
        FDataLink->MoveBy(-(FDataLink->ActiveRecord() + 1));
    // Bit 8 moves to just past the buffer's end: 10 buffered records and active 3 give MoveBy(7).
    if (Flags & 8)
        FDataLink->MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord());
    // Only the two low bits are passed to the base grid. The buffer moves above are done before it
    // runs.
    const int rest = Flags & 3;
    if (rest != 0)
        TCustomDBAxisGridEh::MoveAnchorBy(rest);
}

void TCustomDBGridEh::ScrollDataBy(int DX, int DY)
{
    // Horizontal first, then vertical, by the given scroll deltas.
    SetLeftPos(HorzScrollPos() + DX);
    SetTopPos(VertScrollPos() + DY);
}

// ---------------------------------------------------------------- instant reading

void TCustomDBGridEh::InstantReadRecordEnter(int DataRow)
{
    if (HasIntMemTable()) {
        // The row that was current is kept for IsCurrentDataRow while another row is read.
        FOldActiveRecord = FIntMemTable->GetInstantReadCurRow();
        // A grouped row reads through its record's place in the view. A node without a record (a
        // negative number) reads record 0.
        if (TGroupDataTreeNodeEh* node = GroupDataNodeOfRow(DataRow))
            DataRow = std::max(0, node->DataSetRecordViewNo());
        FIntMemTable->InstantReadEnter(DataRow);
        // The table that was entered is remembered, so Leave exits the same table even if the
        // grid's table has changed since.
        FInstantReadTable = FIntMemTable;
        FInstantReadByLink = false;
    } else {
        // With a plain link, reading a row means making it the active record; Leave restores the
        // old one.
        FOldActiveRecord = FDataLink->ActiveRecord();
        FDataLink->SetActiveRecord(DataRow);
        FInstantReadByLink = true;
    }
}

void TCustomDBGridEh::InstantReadRecordLeave()
{
    // An event called while the record was read may have taken the table from the grid: the
    // table read from is the one left.
    if (IMemTableEh* table = std::exchange(FInstantReadTable, nullptr))
        table->InstantReadLeave();
    else if (std::exchange(FInstantReadByLink, false))
        FDataLink->SetActiveRecord(FOldActiveRecord);
    // -1 means no row is being read, which IsCurrentDataRow relies on.
    FOldActiveRecord = -1;
}

// Rows that can be read for painting or measuring: visible group nodes in a grouped view, the
// table's readable rows otherwise, and the link's buffered records without a table. An inactive
// dataset gives 0.
int TCustomDBGridEh::InstantReadRecordCount()
{
    if (HasIntMemTable()) {
        TDataSet* ds = FDataLink->DataSet();
        if (ds && ds->Active() && GroupingRowsShown())
            return FDataGrouping->GroupDataTree()->FlatVisibleCount();
        return ds && ds->Active() ? FIntMemTable->InstantReadRowCount() : 0;
    }
    return FDataLink->Active() ? FDataLink->RecordCount() : 0;
}

bool TCustomDBGridEh::IsCurrentDataRow(int DataRow)
{
    if (!FDataLink->Active() || FDataLink->DataSet()->IsEmpty())
        return false;
    // A grouped view compares nodes, because rows do not map one-to-one to records.
    if (GroupingRowsShown())
        return FCurGroupDataNode && GroupDataNodeOfRow(DataRow) == FCurGroupDataNode;
    if (HasIntMemTable())
        return DataRow == FIntMemTable->GetInstantReadCurRow();
    // While a row is read for painting the link's active record is that row, not the current one.
    return DataRow == (FOldActiveRecord >= 0 ? FOldActiveRecord : FDataLink->ActiveRecord());
}

// ---------------------------------------------------------------- position around bulk work

// Buffer index of the middle of the link's window, and the distance of the active record below it.
static int BufferMiddleEh(TDataLink* Link) { const int r = Link->RecordCount(); return r / 2 - (r + 1) % 2; }

// Stores a position to come back to after bulk changes: a bookmark and an offset.
void TCustomDBGridEh::SaveBookmark()
{
    TDataSet* ds = FDataLink->DataSet();
    if (!FDataLink->Active() || !ds)
        return;
    if (HasIntMemTable()) {
        // An in-memory table stores the current record and how many rows it lies below the top
        // row.
        FLockedBookmark = ds->Bookmark();
        FLookedOffset = Row() - TopRow();
        return;
    }
    const int active = FDataLink->ActiveRecord();
    // The bookmark is taken at the middle of the link's buffer, and the offset is the active
    // record's distance from it. With 10 buffered records the middle is 10 / 2 - 1 = 4, so active
    // 7 gives offset 3. With 9 records the middle is 4 as well.
    const int middle = BufferMiddleEh(FDataLink);
    if (middle >= 1 && middle < FDataLink->RecordCount()) {
        FLookedOffset = active - middle;
        // The record is switched only to read its bookmark, and the guard switches it back.
        FDataLink->SetActiveRecord(middle);
        auto back = Finally([this, active] { FDataLink->SetActiveRecord(active); });
        FLockedBookmark = ds->Bookmark();
    } else {
        // A buffer too small for a middle (two or fewer records) stores the active record with no
        // offset.
        FLookedOffset = 0;
        FLockedBookmark = ds->Bookmark();
    }
}

void TCustomDBGridEh::RestoreBookmark()
{
    TDataSet* ds = FDataLink->DataSet();
    // An invalid bookmark, for example one whose record was deleted, leaves the position where it
    // is.
    if (!FDataLink->Active() || !ds || !ds->BookmarkValid(FLockedBookmark))
        return;
    if (HasIntMemTable()) {
        // Paint is held while jumping and setting the top row, then the whole grid is repainted
        // once.
        LockPaint();
        {
            auto unlock = Finally([this] { UnlockPaint(); });
            ds->GotoBookmark(FLockedBookmark);
            SetTopRowFor(FLookedOffset);
        }
        Invalidate();
        return;
    }
    ds->GotoBookmark(FLockedBookmark);
    // The dataset goes to the middle record, then moves by the offset back to the record that was
    // active.
    ds->MoveBy(FLookedOffset);
}

void TCustomDBGridEh::SaveVertPos(const QString& KeyFieldNames)
{
    TDataSet* ds = FDataLink->DataSet();
    if (!FDataLink->Active() || !ds)
        return;
    if (HasIntMemTable()) {
        // The key values of the current record are stored with its row distance below the top row.
        FLookedKeyValue = ds->FieldValues(KeyFieldNames);
        FLookedOffset = Row() - TopRow();
        return;
    }
    const int middle = BufferMiddleEh(FDataLink);
    // As with the bookmark, the key is read at the buffer's middle. The dataset moves there and
    // the guard moves it back by the same offset.
    FLookedOffset = middle >= 1 ? FDataLink->ActiveRecord() - middle : 0;
    ds->MoveBy(-FLookedOffset);
    auto back = Finally([ds, this] { ds->MoveBy(FLookedOffset); });
    FLookedKeyValue = ds->FieldValues(KeyFieldNames);
}

void TCustomDBGridEh::RestoreVertPos(const QString& KeyFieldNames)
{
    TDataSet* ds = FDataLink->DataSet();
    if (!FDataLink->Active() || !ds)
        return;
    if (HasIntMemTable()) {
        LockPaint();
        {
            auto unlock = Finally([this] { UnlockPaint(); });
            // A key that is no longer found leaves the position and the top row unchanged.
            if (ds->Locate(KeyFieldNames, FLookedKeyValue, TLocateOptions()))
                SetTopRowFor(FLookedOffset);
        }
        Invalidate();
        return;
    }
    if (ds->Locate(KeyFieldNames, FLookedKeyValue, TLocateOptions()))
        ds->MoveBy(FLookedOffset);
}

// The top row so that the current row shows Offset rows below it (as far as the rows allow).
void TCustomDBGridEh::SetTopRowFor(int Offset)
{
    // The grid row is first brought to the active record. The top row is then that row minus the
    // offset, but never above the first data row: row 12 with offset 5 gives 7. A negative offset
    // counts as 0.
    UpdateActiveRow();
    const int top = std::max(FixedRowCount(), Row() - std::max(0, Offset));
    SafeSetTopRow(top);
}

void TCustomDBGridEh::ShowCurrentRow()
{
    // Without a window, while auto-showing is locked, or with the current row outside the data
    // rows, nothing scrolls.
    if (!HandleAllocated() || FLockAutoShowCurCell || Row() < FixedRowCount() || Row() >= RowCount())
        return;
    if (Row() < TopRow() || Row() > LastFullVisibleRow())
        ScrollCellIntoView(GridCoord(Col(), Row()), false, true);
}

// ---------------------------------------------------------------- scroll bars and wheel

TGridScrollBarEh* TCustomDBGridEh::CreateScrollBar(TScrollBarKind AKind)
{
    // Each scroll bar kind gets its own class; anything other than vertical is treated as
    // horizontal.
    if (AKind == sbVertical)
        return new TVertDBGridEhScrollBar(this, AKind);
    return new THorzDBGridEhScrollBar(this, AKind);
}

void TCustomDBGridEh::GetVertScrollBarParams(int64_t& APosition, int64_t& AMin, int64_t& APageSize, int64_t& AMax)
{
    // An in-memory table scrolls by rows, through the base grid's axis.
    if (IsExtendedScrolling()) {
        TCustomDBAxisGridEh::GetVertScrollBarParams(APosition, AMin, APageSize, AMax);
        return;
    }
    TDataSet* ds = FDataLink ? FDataLink->DataSet() : nullptr;
    // Without an open dataset the bar shows a fixed, empty range.
    if (!ds || !FDataLink->Active() || !ds->Active()) {
        AMin = 0;
        APageSize = 2;
        AMax = 1;
        APosition = 0;
        return;
    }
    // A sequenced dataset maps the bar to record numbers. The range is 1 to RecordCount + page -
    // 1, so the last page still fills the bar.
    if (ds->IsSequenced() && DataRowsReadable()) {
        AMin = 1;
        APageSize = VisibleDataRowCount();
        AMax = int64_t(ds->RecordCount()) + APageSize - 1;
        // RecNo is taken only in states ordered before dsInsert; during an insert or edit the last
        // stored number is shown.
        if (ds->State() < dsInsert)
            FVertScrollRecNo = ds->RecNo();
        APosition = FVertScrollRecNo;
        return;
    }
    // Without record numbers the bar has three positions: 0 at the start, 4 at the end, and 2
    // anywhere between.
    AMin = 0;
    APageSize = 0;
    AMax = 4;
    if (ds->Bof())
        APosition = 0;
    else if (ds->Eof())
        APosition = 4;
    else
        APosition = 2;
}

void TCustomDBGridEh::UpdateScrollBars()
{
    // Skipped while layout or paint is locked; their release updates the bars.
    if (LayoutLock() > 0 || PaintLockCount() > 0)
        return;
    TCustomDBAxisGridEh::UpdateScrollBars();
    // The search panel is placed again after the bars change the client area.
    if (HandleAllocated())
        PlaceSearchPanel();
}

bool TCustomDBGridEh::DoWheel(bool Down, TShiftState Shift, TPoint MousePos)
{
    // One body for both directions: sign 1 moves down the dataset and -1 moves up.
    const TMouseWheelUpDownEvent& event = Down ? OnMouseWheelDown : OnMouseWheelUp;
    const int sign = Down ? 1 : -1;
    if (HasIntMemTable() && FDataLink->Active() && IsExtendedScrolling()) {
        // Without Shift the wheel scrolls the in-memory table's rows like the base grid. With
        // Shift it moves the current record.
        if (!Shift.Contains(ssShift))
            return Down ? TCustomDBAxisGridEh::DoMouseWheelDown(Shift, MousePos)
                        : TCustomDBAxisGridEh::DoMouseWheelUp(Shift, MousePos);
        bool handled = false;
        if (event.Assigned())
            event(this, Shift, MousePos, handled);
        if (!handled) {
            // Ctrl moves by a page of visible data rows, otherwise by one record. An assigned
            // event that sets handled does neither.
            if (Shift.Contains(ssCtrl))
                FDataLink->DataSet()->MoveBy(sign * VisibleDataRowCount());
            else
                FDataLink->DataSet()->MoveBy(sign);
        }
        return true;
    }
    // With a plain link the wheel always moves the current record by one, unless the event handles
    // it.
    bool handled = false;
    if (event.Assigned())
        event(this, Shift, MousePos, handled);
    if (!handled && FDataLink->Active())
        FDataLink->DataSet()->MoveBy(sign);
    // The wheel counts as handled even when nothing moved.
    return true;
}

bool TCustomDBGridEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) { return DoWheel(true, Shift, MousePos); }
bool TCustomDBGridEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) { return DoWheel(false, Shift, MousePos); }

// ---------------------------------------------------------------- layout

void TCustomDBGridEh::FlatChanged()
{
    TCustomDBAxisGridEh::FlatChanged();
    // Flat style changes the standard height's margin (1 or 3), so it is recomputed before the
    // layout. Data row heights are then rebuilt from it.
    CalcStdDefaultRowHeight();
    FColWidthsChanged = true;
    LayoutChanged();
    UpdateAllDataRowHeights();
}

// ---------------------------------------------------------------- title tree

// The row panel lays its titles out by its own cells: no tree of headers there.
bool TCustomDBGridEh::IsUseMultiTitle() { return TitleParams()->MultiTitle() && !RowPanelActive(); }

// One leaf per column, in column order, for the header tree to group captions over.
void TCustomDBGridEh::FillHeadLeafSources(std::vector<THeadLeafSourceEh>& Sources)
{
    const bool colLines = Options().Contains(dgColLines);
    const bool vertLines = TitleParams()->VertLines();
    // Each leaf starts from the current title row height, that of row 0.
    const int height = RowCount() > 0 ? RowHeights(0) : 0;
    Sources.clear();
    for (int i = 0; i < Columns()->Count(); ++i) {
        TColumnEh* c = Columns()->Items(i);
        THeadLeafSourceEh s;
        s.Text = c->Title()->Caption();
        s.Height = height;
        s.Column = c;
        // A hidden column has width 0, or -1 when column lines are on, which the adjustment below
        // can bring back to 0.
        s.Width = c->Visible() ? c->FullWidth() : (colLines ? -1 : 0);
        TColumnTitleEh* title = c->Title();
        // Space is reserved beside the text: 16 pixels for a sort marker, plus the filter button's
        // width when that button is always drawn.
        if (title->SortMarker() != smNoneEh)
            s.WIndent = 16;
        // A filter button drawn only while the mouse is near lies over the text then.
        if (const int button = title->GetFilterButtonAreaWidth();
            button > 0 && STFilter()->FilterButtonDrawTime() == fbdtAlwaysEh)
            s.WIndent += button;
        // The leaf width is corrected for the difference between title vertical lines and grid
        // column lines. Each adds or takes back one pixel when only one of the two is on.
        if (vertLines) {
            s.VLineWidth = 1;
            if (!colLines)
                s.Width -= 1;
        } else {
            s.VLineWidth = 0;
            if (colLines)
                s.Width += 1;
        }
        Sources.push_back(s);
    }
}

void THeadTreeNode::CreateFieldTree(TCustomDBGridEh* AGrid)
{
    std::vector<THeadLeafSourceEh> sources;
    // Leaves are gathered fresh from the grid and the tree is built over them, filling the grid's
    // leaf array.
    AGrid->FillHeadLeafSources(sources);
    BuildHeadTreeEh(this, sources, AGrid->LeafFieldArr());
}

// Owns the header tree's root and its leaf array. HeadTree creates it on first use.
struct TCustomDBGridEh::TTitleTreeStoreEh {
    std::unique_ptr<THeadTreeNode> Root{THeadTreeNode::CreateText(QStringLiteral("Root"), 0, 10)};
    TLeafFieldArrEh Leaves;
};

void TCustomDBGridEh::TTitleTreeStoreFreeEh::operator()(TTitleTreeStoreEh* Store) const { delete Store; }

THeadTreeNode* TCustomDBGridEh::HeadTree()
{
    // Created on first call and kept until the grid frees it.
    if (!FTitleTree)
        FTitleTree.reset(new TTitleTreeStoreEh);
    return FTitleTree->Root.get();
}

TLeafFieldArrEh& TCustomDBGridEh::LeafFieldArr()
{
    // Called only to make sure the store exists before its leaves are returned.
    HeadTree();
    return FTitleTree->Leaves;
}

// Rounds a height to whole text lines plus the margin. A remainder of up to half a line is dropped
// and anything more adds a line. With margin 3 and 16-pixel text, 40 becomes 35 (2 lines), 30
// becomes 35 as well, and 10 becomes 19 (1 line, since e is 0). TextHeight must be positive.
int FitRowHeightToTextEh(int Height, int Margin, int TextHeight, int& Lines)
{
    const int e = (Height - Margin) / TextHeight;
    const int r = (Height - Margin) % TextHeight;
    const int fitted = (r <= TextHeight / 2 && e != 0) ? e * TextHeight + Margin : (e + 1) * TextHeight + Margin;
    Lines = (fitted - Margin) / TextHeight;
    return fitted;
}

// ---------------------------------------------------------------- the layout

void TCustomDBGridEh::UpdateColWidths()
{
    const bool colLines = Options().Contains(dgColLines);
    const int line = colLines ? GridLineWidth() : 0;
    // In row panel mode there is a single data column, as wide as the master cell.
    const bool panel = RowPanelActive() && ColCount() == FIndicatorOffset + 1;
    if (panel)
        SetGridColWidthWithLine(FIndicatorOffset, FMasterCellWidth);
    for (int i = 0; i < Columns()->Count() && !panel; ++i) {
        TColumnEh* c = Columns()->Items(i);
        // Stops at the first column beyond the grid's columns.
        const int col = DataToRawColumn(i);
        if (col >= ColCount())
            break;
        // A column narrowed to nothing takes no room, not even its line.
        const int w = c->Visible() && c->FullWidth() > 0 ? c->FullWidth() + line : 0;
        // A width is set only when it differs, which avoids needless axis changes.
        if (ColWidths(col) != w)
            SetColWidths(col, w);
    }
    if (FIndicatorOffset > 0 && HandleAllocated()) {
        // The indicator width is measured only with a window and an indicator column.
        FRecNoTextWidth = CalcIndicatorColWidth();
        SetGridColWidthWithLine(0, FRecNoTextWidth);
    }
    FLastVisibleCol = 0;
    // The last column with any width; 0 when none has width.
    for (int c = ColCount() - 1; c >= 0; --c)
        if (ColWidths(c) > 0) {
            FLastVisibleCol = c;
            break;
        }
}

void TCustomDBGridEh::InternalLayout()
{
    // A new stamp each layout, so values stamped earlier can be told apart from current ones.
    ++FDataStamp;
    // The columns shown before, only to be told from those shown after.
    std::vector<const void*> shownBefore;
    for (int i = 0; i < VisibleAxisBars()->Count(); ++i)
        shownBefore.push_back(VisibleAxisBars()->Items(i));
    TCustomDBAxisGridEh::InternalLayout();
    // The grid's own part is skipped while loading or being destroyed.
    if (IsLoading() || BeingDestroyed())
        return;
    bool rejudge = false;
    LockPaint();
    {
        auto unlock = Finally([this] { UnlockPaint(); });
        const int oldOffset = FIndicatorOffset;
        const TGridCoord oldCur = FCurCell, oldAnchor = FAnchorCell;
        FIndicatorOffset = IndicatorVisible() ? 1 : 0;
        // In row panel mode one cell holds every column of a record.
        const bool panel = RowPanelActive() && HandleAllocated();
        // Frozen columns count only once the grid shows data or its own columns, and not in the
        // panel, which leaves nothing beside it to scroll.
        const int frozen = !panel && FFrozenCols > 0 &&
                                   (DataLink()->Active() || Columns()->State() == csCustomized) &&
                                   FFrozenCols < Columns()->Count()
                               ? FFrozenCols
                               : 0;
        // Fixed columns are the indicator plus the frozen columns. ColCount is raised first when
        // needed, so that a scrolling column remains.
        if (FixedColCount() != FIndicatorOffset + frozen) {
            // The base grid keeps at least one scrolling column.
            if (ColCount() <= FIndicatorOffset + frozen)
                SetColCount(FIndicatorOffset + frozen + 1);
            SetFixedColCount(FIndicatorOffset + frozen);
        }
        if (FrozenColCount() != frozen)
            SetFrozenColCount(frozen);
        if (panel)
            LayoutRowPanelColumns();
        // The column count follows the columns (at least one), or is a single panel column.
        SetColCount(FIndicatorOffset + (panel ? 1 : std::max(1, Columns()->Count())));
        // The indicator shown or hidden shifts every column: the current cell, the selection's
        // anchor and an open editor stay with their column, without leaving it.
        if (const int shift = int(FIndicatorOffset) - oldOffset; shift != 0) {
            const auto follow = [&](int OldX) {
                // Example: the indicator turned on (shift +1) moves column 2 to 3, limited to
                // between the first data column and the last column. Positions that were in the
                // indicator stay where they are.
                return OldX >= oldOffset ? std::clamp(OldX + shift, int(FIndicatorOffset), std::max(0, ColCount() - 1))
                                         : OldX;
            };
            FCurCell.X = follow(oldCur.X);
            FAnchorCell.X = follow(oldAnchor.X);
            if (FInplaceCol >= 0)
                FInplaceCol = follow(FInplaceCol);
        }
        // The columns that show, in order: what painting and the column lookups walk.
        VisibleAxisBars()->Clear();
        for (int i = 0; i < Columns()->Count(); ++i)
            if (Columns()->Items(i)->Visible())
                VisibleAxisBars()->Add(Columns()->Items(i));
        if (FSelection && FSelection->SelectionType() == gstColumns)
            FSelection->Columns()->FollowColumns();
        // The search text looks in the columns shown: another set of them (one hidden or
        // shown, the columns made anew) judges every record again. A move alone changes nothing.
        std::vector<const void*> shownNow;
        for (int i = 0; i < VisibleAxisBars()->Count(); ++i)
            shownNow.push_back(VisibleAxisBars()->Items(i));
        // Sorted, so the comparison ignores order. Only a different set of shown columns triggers
        // the re-judging.
        std::sort(shownBefore.begin(), shownBefore.end());
        std::sort(shownNow.begin(), shownNow.end());
        rejudge = std::exchange(FSearchColumnsChanged, false) || shownBefore != shownNow;
        // Widths come before fitting, and fitting before the heights, since fitted widths can
        // change how tall text needs to be. The row count comes last and uses every height.
        UpdateColWidths();
        if (AutoFitColWidthsActive() && HandleAllocated()) {
            if (panel)
                FitRowPanelColumns();
            else
                AutoFitColumns();
        }
        CalcStdRowAndTitleHeights();
        UpdateFooterRowHeights();
        if (panel)
            ApplyRowPanelHeights();
        UpdateRowCount();
        RowDetailPanelLayoutChanged();
    }
    // Judged once the rows are laid out, so that the grid's row can follow the table's.
    if (rejudge)
        RejudgeSearchFilter();
}

// ---------------------------------------------------------------- input kept while the window waits

namespace {

// A number that differs each time: what a job is filling shows nothing that can be met again.
uint64_t NextBusyMark()
{
    // Counts up on each call, so no two marks are equal.
    static uint64_t mark = 0;
    return ++mark;
}

// The title line a column is known by ("Дата" of "Документ|Дата").
QString ColumnTitleWords(TColumnEh* Column)
{
    QString caption = Column->Title()->Caption();
    // Falls back from the caption to the field's display label, then to the field name.
    if (caption.isEmpty() && Column->Field())
        caption = Column->Field()->DisplayLabel();
    if (caption.isEmpty())
        caption = Column->FieldName();
    // Only the part after the last '|' is kept, trimmed: "A|B " gives "B". A caption without '|'
    // is kept whole.
    return caption.section(u'|', -1).trimmed();
}

}  // namespace

// Builds a key for what the grid shows. The key stays the same while the dataset, its opening, the
// visible columns, the rows and the grouping tree stay the same.
QString TCustomDBGridEh::KeptInputView()
{
    TDataSet* ds = FDataLink && FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    // The dataset's address in hex names the grid's source.
    QString view = QStringLiteral("grid of %1").arg(quintptr(ds), 0, 16);
    if (!ds || !ds->Active())
        return view + QStringLiteral(" closed");
    // A dataset with disabled controls gets a new mark on every call, so a busy view never matches
    // an earlier one.
    if (ds->ControlsDisabled())
        return view + QStringLiteral(" busy %1").arg(NextBusyMark());
    view += QStringLiteral(" opening %1 columns").arg(ds->OpenStamp());
    for (int i = 0; i < Columns()->Count(); ++i)
        if (Columns()->Items(i)->Visible())
            view += u' ' + Columns()->Items(i)->FieldName();
    // Rows are mixed into a 64-bit hash: each value is xored in, then the hash is multiplied by a
    // constant.
    quint64 h = 14695981039346656037ull;
    const auto mix = [&h](quint64 x) { h = (h ^ x) * 1099511628211ull; };
    if (HasIntMemTable()) {
        std::vector<TMemoryRecordEh*> records;
        // An in-memory table hashes its readable records' addresses in order, so any change of
        // order or content shows. A plain link hashes only the record count.
        FIntMemTable->InstantReadRecords(records);
        for (TMemoryRecordEh* r : records)
            mix(quintptr(r));
    } else {
        mix(quint64(ds->RecordCount()));
    }
    if (GroupingRowsShown()) {
        TGridGroupDataTreeEh* tree = FDataGrouping->GroupDataTree();
        for (int i = 0; i < tree->FlatVisibleCount(); ++i) {
            TGroupDataTreeNodeEh* node = tree->GetFlatVisibleItem(i);
            // Each visible group node adds its type and expansion state, then its record's place
            // or the hash of its display value.
            mix(quint64(node->NodeType()) << 1 | quint64(node->Expanded()));
            if (node->NodeType() == dntDataSetRecordEh)
                mix(quint64(node->DataSetRecordViewNo()));
            else
                mix(qHash(node->DisplayValue()));
        }
    }
    return view + QStringLiteral(" rows %1").arg(h, 0, 16);
}

// Answers a key for the spot clicked at X, Y and sets Words to a user-facing description of it.
QString TCustomDBGridEh::KeptInputAim(int X, int Y, QString& Words)
{
    // the grid as a whole, by the page or the box it lies in
    Words = QStringLiteral("щелчок по таблице");
    // The description names the nearest enclosing tab sheet or group box by its caption, with the
    // '&' marks removed. Only the first such parent counts.
    for (TWinControl* p = Parent(); p; p = p->Parent())
        if (dynamic_cast<TTabSheet*>(p) || dynamic_cast<TCustomGroupBox*>(p)) {
            if (const QString place = QString(p->Caption()).remove(u'&').trimmed(); !place.isEmpty())
                Words += QStringLiteral(" «%1»").arg(place);
            break;
        }
    const TGridCoord cell = MouseCoord(X, Y);
    // A spot outside every cell has a fixed key, and the Words set above stay.
    if (cell.X < 0 || cell.Y < 0)
        return QStringLiteral("outside the cells");
    // The indicator column has no column object.
    TColumnEh* column = cell.X >= FIndicatorOffset ? PaintedColumn(RawToDataColumn(cell.X)) : nullptr;
    const QString where = column ? QStringLiteral("column ") + column->FieldName() : QStringLiteral("indicator");
    // Fixed rows (titles and filter) are keyed by row index and column.
    if (cell.Y < TopDataOffset()) {
        if (column)
            Words = QStringLiteral("щелчок по заголовку «%1»").arg(ColumnTitleWords(column));
        return QStringLiteral("title row %1 %2").arg(cell.Y).arg(where);
    }
    // Footer rows are keyed by their index below RowCount.
    if (cell.Y >= RowCount()) {
        if (column)
            Words = QStringLiteral("щелчок по итогам в столбце «%1»").arg(ColumnTitleWords(column));
        return QStringLiteral("footer row %1 %2").arg(cell.Y - RowCount()).arg(where);
    }
    TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    // Unreadable data gets a new mark each time, so such a spot never matches.
    if (!ds || !DataRowsReadable())
        return QStringLiteral("busy %1").arg(NextBusyMark());
    const int dataRow = cell.Y - TopDataOffset();
    TGroupDataTreeNodeEh* node = GroupingRowsShown() ? GroupDataNodeOfRow(dataRow) : nullptr;
    // Group rows are keyed by level, node type and display value. Group footers are described
    // without a value.
    if (node && node->NodeType() != dntDataSetRecordEh) {
        Words = node->NodeType() == dntDataGroupEh ? QStringLiteral("щелчок по строке группы «%1»").arg(node->DisplayValue())
                                                   : QStringLiteral("щелчок по итогам группы");
        return QStringLiteral("group row %1 %2 %3 %4")
            .arg(quintptr(node->DataGroupLevel()), 0, 16)
            .arg(int(node->NodeType()))
            .arg(node->DisplayValue(), where);
    }
    // The record is the row the user sees: what it shows that cannot be changed in the grid (a
    // tick given to it meanwhile leaves it the same row), all it shows when everything can. A
    // table read again that shows the same rows there has the same records there.
    QStringList fixed, all;
    // The clicked record is read through the Enter and Leave pair, and the guard restores the
    // current row even if reading throws.
    InstantReadRecordEnter(dataRow);
    {
        auto leave = Finally([this] { InstantReadRecordLeave(); });
        for (int i = 0; i < Columns()->Count(); ++i) {
            TColumnEh* c = Columns()->Items(i);
            if (!c->Visible())
                continue;
            const QString text = c->DisplayText();
            all << text;
            TField* f = c->Field();
            // Texts the user cannot change in this grid are kept apart: a read-only column, no
            // field, a read-only field, or a field that is not a data field.
            if (c->ReadOnly() || !f || f->ReadOnly() || f->FieldKind() != fkData)
                fixed << text;
        }
    }
    // the row is named by its first text, as the user reads it
    QString first;
    // The first visible text that is not blank names the row. If every text is blank, first ends
    // up empty.
    for (const QString& text : all)
        if (first = text.trimmed(); !first.isEmpty())
            break;
    Words = column ? QStringLiteral("щелчок по ячейке «%1» в строке «%2»").arg(ColumnTitleWords(column), first)
                   : QStringLiteral("щелчок по строке «%1»").arg(first);
    // When no shown column is fixed, all visible texts form the key, joined by a control
    // character.
    return QStringLiteral("record of %1 «%2» %3")
        .arg(quintptr(ds), 0, 16)
        .arg((fixed.isEmpty() ? all : fixed).join(QChar(0x1f)), where);
}
