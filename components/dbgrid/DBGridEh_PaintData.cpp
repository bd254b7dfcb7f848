// Data cell painting of the data grid: dispatching the cells, the data cell's colours, texts,
// buttons, markers and frames, and the routines the application's painting events call.
#include "DBGridEh.h"
#include "DBGridEh_Paint.h"

#include "components/foundation/core/ToolCtrlsEh_Core.h"

#include <algorithm>

// ============================================================================================
// Rules without a grid
// ============================================================================================

int DataCellButtonTransparencyEh(bool Designing, bool FilterEditing, bool Focused, bool InHighlightedCurrentRow,
                                 bool HotTrack)
{
    // Returns 30 in design mode. Otherwise it returns 0 for a focused cell or a cell in the
    // highlighted current row while no filter is being edited, then 30 when hot-tracked, else 80.
    // Example: filter editing, focused and hot gives 30.
    if (Designing)
        return 30;
    if (!FilterEditing && (Focused || InHighlightedCurrentRow))
        return 0;
    return HotTrack ? 30 : 80;
}

TColor OddEvenRowColorEh(int RecNo, TColor OddColor, TColor EvenColor)
{
    // Odd record numbers take OddColor. Record number 0, negative numbers and even numbers take
    // EvenColor. Example: 3 gives OddColor and 2 gives EvenColor.
    return RecNo > 0 && RecNo % 2 == 1 ? OddColor : EvenColor;
}

int DataCellVertOffsetEh(int HorzOffset, bool Flat, bool Frame3D, bool TextFillsRow)
{
    // Starts from the horizontal offset capped at 2, and each true flag takes one off, never going
    // below 0. Example: offset 3 with Flat and TextFillsRow gives 2, then 1, then 0.
    int offs = std::min(HorzOffset, 2);
    for (const bool less : {Flat, Frame3D, TextFillsRow})
        if (less && offs > 0)
            --offs;
    return offs;
}

// ============================================================================================
// Dispatching the cells
// ============================================================================================

TAxisColCellParamsEh* TCustomDBGridEh::CreateColCellParams() { return Create<TColCellParamsEh>(); }

// One shared parameters object serves every cell, so each paint overwrites the fields set by the
// previous one.
TColCellParamsEh* TCustomDBGridEh::DataCellParams() { return static_cast<TColCellParamsEh*>(GetSharedColCellParams()); }

void TCustomDBGridEh::DrawCellContent(int ACol, int ARow, TGridDrawState State, const TRect& ARect)
{
    TCellAreaHorzTypeEh horz;
    TCellAreaVertTypeEh vert;
    int dataCol = 0, dataRow = 0;
    GetCellType(ACol, ARow, horz, vert, dataCol, dataRow);
    TRect rect = ARect;
    // Indicator and data cells get the copy that went through DrawRowDetailArea; title and footer
    // cells get the original rectangle.
    if (vert == TCustomDBGridEh::vctDataEh && ARow == Row())
        DrawRowDetailArea(ACol, rect);
    const bool panel = RowPanelActive() && horz == TCustomDBGridEh::hctDataEh;
    if (horz == TCustomDBGridEh::hctIndicatorEh)
        DrawIndicatorCell(ACol, ARow, State, rect, dataRow, dataCol);
    else if (vert == TCustomDBGridEh::vctFooterEh && panel)
        DrawRowPanelFooterCell(ACol, ARow, State, ARect, dataRow);
    else if (vert == TCustomDBGridEh::vctFooterEh)
        DrawFooterCell(ACol, ARow, State, ARect, dataRow, dataCol);
    else if (vert == TCustomDBGridEh::vctDataEh) {
        TGroupDataTreeNodeEh* node = GroupDataNodeOfRow(dataRow);
        // Group and group footer rows are checked before the row panel, so they are drawn the same
        // way with or without a panel.
        if (node && node->NodeType() == dntDataGroupEh)
            DrawGroupDataCell(ACol, ARow, node, State, rect);
        else if (node && node->NodeType() == dntDataGroupFooterEh)
            DrawGroupFooterCell(ACol, ARow, dataCol, node, State, rect);
        else if (panel)
            DrawRowPanelDataCell(ACol, ARow, State, rect, dataRow);
        else
            DrawDataCell(ACol, ARow, State, rect, dataRow, dataCol);
    }
    else if (vert == TCustomDBGridEh::vctTitleEh && panel)
        DrawRowPanelTitleCell(ACol, ARow, State, ARect);
    else
        DrawTitleAreaCell(ACol, ARow, State, ARect, dataRow, dataCol);
}

// ============================================================================================
// Data cells
// ============================================================================================

namespace {

// Leaves the row read without moving the cursor, also when painting fails half way.
class TInstantReadScope {
public:
    // The destructor leaves the read even when painting throws, so the dataset is not left reading
    // a painted row.
    TInstantReadScope(TCustomDBGridEh* Grid, int DataRow) : FGrid(Grid) { FGrid->InstantReadRecordEnter(DataRow); }
    ~TInstantReadScope() { FGrid->InstantReadRecordLeave(); }
    TInstantReadScope(const TInstantReadScope&) = delete;
    TInstantReadScope& operator=(const TInstantReadScope&) = delete;

private:
    TCustomDBGridEh* FGrid;
};

bool IsTextKind(TAxisBarEhType Kind)
{
    return Kind == ctCommon || Kind == ctPickList || Kind == ctLookupField || Kind == ctKeyPickList ||
           Kind == ctDataList;
}

bool DataSetEditing(TDataSet* DataSet)
{
    return DataSet && (DataSet->State() == dsEdit || DataSet->State() == dsInsert);
}

}  // namespace

bool TCustomDBGridEh::DataCellHas3DFrame(int ACol, int ARow, TGridDrawState State)
{
    return CellHave3DFrame(ACol, ARow, State, TRect());
}

void TCustomDBGridEh::FillDataCellTextParams(TColumnEh* Column, TColCellParamsEh* Params, TFont* Font,
                                             TColor Background, TGridDrawState State, const QString& Text,
                                             bool EventsSee)
{
    Params->FState = State;
    Params->FFont = Font;
    Params->FAlignment = Column->Alignment();
    Params->FBackground = Background;
    Params->FSuppressActiveCellColor = false;
    Params->FText = Text;
    // The image's index reads the field again: only where images are drawn or an event sees it.
    Params->FImageIndex = EventsSee || Column->ImageList() ? Column->GetImageIndex() : -1;
    Params->FCheckboxState = Column->GetBarType() == ctCheckboxes ? Column->CheckboxState() : cbUnchecked;
    Params->FBlankCell = false;
}

QString TCustomDBGridEh::ShownDataCellText(TColumnEh* Column, TFont* Font)
{
    // Gives the text the events would show for the current record. It has no cell position (-1)
    // and an empty rectangle, and it overwrites the shared painting parameters.
    TColCellParamsEh* params = DataCellParams();
    FillDataCellTextParams(Column, params, Font, Column->Color(), TGridDrawState(), Column->DisplayText(), true);
    params->FCol = -1;
    params->FRow = -1;
    params->FCellRect = TRect();
    params->FTextEditing = Column->TextEditing();
    params->FReadOnly = !Column->CanModify(false);
    TColor color = params->FBackground;
    TGridDrawState state = params->FState;
    GetCellParams(Column, Font, color, state);
    params->FBackground = color;
    Column->GetColCellParams(false, params);
    return params->FText;
}

void TCustomDBGridEh::DrawDataCell(int ACol, int ARow, TGridDrawState AState, const TRect& ARect, int DataRow,
                                   int DataCol)
{
    TCanvas* c = Canvas();
    TColumnEh* column = PaintedColumn(DataCol);
    c->Font()->Assign(column ? column->Font() : Font());
    c->Font()->SetColor(column ? GetColumnFontColor(column, AState) : Font()->GetColor());
    c->Brush()->SetColor(column ? GetColumnColor(column, AState) : Color());
    c->Brush()->SetStyle(bsSolid);

    TDataSet* ds = DataLink()->Active() ? DataLink()->DataSet() : nullptr;
    // A table a job is filling is not read: the cell stays empty until its controls come back.
    if (!column || !ds || !ds->Active() || !DataRowsReadable() || DataRow < 0 ||
        (DataRow >= InstantReadRecordCount() && !ds->IsEmpty())) {
        if (!BackgroundShowing())
            c->FillRect(ARect);
        return;
    }

    // The data stamp is taken before any event runs. StopPaintIfDataWent compares against it after
    // each event in case a handler changed the data.
    const uint32_t stamp = FDataStamp;
    TInstantReadScope reading(this, DataRow);
    TColCellParamsEh* params = DataCellParams();
    // The incremental search over numbers matches their edit text when the center prefers it:
    // the searched column then shows that text, so the typed part lands on what it matched.
    TField* field = column->Field();
    // Edit text is shown only for the column being searched in place, with a non-lookup numeric
    // field, and only when the center prefers the edit format.
    const bool editText = FInplaceSearching && ACol == Col() && field && field->FieldKind() != fkLookup &&
                          dynamic_cast<TNumericField*>(field) && ActualCenter()->PreferEditFormatForNumberFields;
    const QString text = editText ? column->EditText() : column->DisplayText();

    // Odd and even rows only colour columns that keep the grid's colour.
    TColor background = c->Brush()->GetColor();
    // Alternating colours need a column that uses the grid's colour, two different row colours,
    // and a sequenced dataset, because record numbers are needed.
    if (column->Color() == Color() && OddRowColor() != EvenRowColor() && ds->IsSequenced())
        background = OddEvenRowColorEh(DataRowToRecNo(DataRow), OddRowColor(), EvenRowColor());
    c->Brush()->SetColor(background);

    // Whether the cell may be edited is of no use to painting: it is worked out only for the
    // events that are handed the parameters.
    const bool eventsSee =
        column->HasCellParamsEvent() || OnAdvDrawDataCell.Assigned() || column->OnAdvDrawDataCell.Assigned();
    FillDataCellTextParams(column, params, c->Font(), background, AState, text, eventsSee);
    params->FCol = ACol;
    params->FRow = ARow;
    params->FCellRect = ARect;
    params->FTextEditing = eventsSee ? column->TextEditing() : false;
    // Without events the cell is marked read-only, so CanModify is never called.
    params->FReadOnly = eventsSee ? !column->CanModify(false) : true;
    params->FThe3DRect = DataCellHas3DFrame(ACol, ARow, AState);
    params->FDrawCellByThemes = false;
    // A 3D frame takes one pixel, so the text offset drops from 2 to 1.
    params->FXFrameOffs = params->FThe3DRect ? 1 : 2;
    params->FYFrameOffs = DataCellVertOffsetEh(params->FXFrameOffs, Flat(), false,
                                               StdDefaultTextHeight() >= StdDefaultRowHeight() - 1);

    TColor paramColor = params->FBackground;
    TGridDrawState state = params->FState;
    // The event works on copies; the colour is written back and the state is dropped.
    GetCellParams(column, c->Font(), paramColor, state);
    StopPaintIfDataWent(stamp);
    params->FBackground = paramColor;
    column->GetColCellParams(false, params);
    StopPaintIfDataWent(stamp);

    TRect areaRect = ARect;
    // In a row panel the indent is the panel's, before the column's place.
    if (FExtraFirstColumnWidth > 0 && column == FirstVisibleColumn() && !RowPanelActive())
        if (TGroupDataTreeNodeEh* node = GroupDataNodeOfRow(DataRow)) {
            DrawDataCellGroupIndent(DataRow, node, areaRect);
            areaRect.Left += FExtraFirstColumnWidth;
        }
    if (HasIntMemTable() && IntMemTable()->GetViewAsTreeList() && column == FirstVisibleColumn()) {
        DrawCellTreeElements(DataCol, DataRow, params->FThe3DRect, areaRect, AState);
        areaRect.Left += GetCellTreeElmentsAreaWidth();
    }
    if (column == FirstVisibleColumn())
        areaRect.Left += DrawRowDetailStrip(DataRow, areaRect, AState);

    bool processed = false;
    const TGridCoord cell{ACol, ARow};
    const TGridCoord areaCell{DataCol, DataRow};
    // The grid's handler runs first, then the column's; either one can set processed to skip the
    // default drawing.
    if (OnAdvDrawDataCell.Assigned())
        OnAdvDrawDataCell(this, cell, areaCell, column, areaRect, params, processed);
    if (!processed && column->OnAdvDrawDataCell.Assigned())
        column->OnAdvDrawDataCell(this, cell, areaCell, column, areaRect, params, processed);
    if (!processed)
        DefaultDrawColumnDataCell(cell, areaCell, column, areaRect, params);
    StopPaintIfDataWent(stamp);

    // The focus rectangle needs all of the following: default drawing, a focused cell, a focused
    // grid outside design mode, no row select, no update lock, the focus-frame option, and the
    // grid being the active control.
    if (DefaultDrawing() && params->FState.Contains(gdFocused) && Focused() &&
        !ComponentState().Contains(csDesigning) && !Options().Contains(dgRowSelect) && UpdateLock() == 0 &&
        GetDrawFocusFrame()) {
        if (IsActiveControl()) {
            c->Brush()->SetStyle(bsSolid);
            c->DrawFocusRect(areaRect);
        }
    }
}

void TCustomDBGridEh::StopPaintIfDataWent(uint32_t Stamp)
{
    // When the stamp changed, the grid is invalidated so it repaints with the new data, and Abort
    // stops the rest of this paint.
    if (Stamp == FDataStamp)
        return;
    Invalidate();
    Abort();
}

bool TCustomDBGridEh::EditButtonsShownInCell(TColumnEh* Column, int ACol, int ARow)
{
    // Each show option only narrows the cells where the buttons appear. A column without
    // AlwaysShowEditButton never shows them in a cell.
    if (!Column->AlwaysShowEditButton())
        return false;
    const TEditButtonsShowOptionsEh opts = EditButtonsShowOptions();
    if (opts.Contains(sebShowOnlyForCurCellEh) && !(ACol == Col() && ARow == Row()))
        return false;
    if (opts.Contains(sebShowOnlyForCurRowEh) && ARow != Row())
        return false;
    if (opts.Contains(sebShowOnlyWhenGridActiveEh) && !Focused())
        return false;
    if (opts.Contains(sebShowOnlyWhenDataEditingEh) &&
        !(DataLink()->Active() && DataSetEditing(DataLink()->DataSet())))
        return false;
    return true;
}

void TCustomDBGridEh::DefaultDrawColumnDataCell(TGridCoord Cell, TGridCoord AreaCell, TColumnEh* Column,
                                                const TRect& AreaRect, TColCellParamsEh* Params)
{
    TCanvas* c = Canvas();
    bool frame = DataCellHas3DFrame(Cell.X, Cell.Y, Params->FState);
    if (Params->FBlankCell && !frame)
        frame = OptionsEh().Contains(dghFixed3D);

    TRect fillRect = AreaRect;
    // Without a style the text offset is 3. A frame takes one pixel off it. A flat frame moves
    // only the left and top edges of the fill, while a raised frame shrinks it on all sides.
    int horzOffs = FStyle ? FStyle->GetDataCellHorzOffset(this, Column) : 3;
    if (frame) {
        --horzOffs;
        if (Flat()) {
            ++fillRect.Left;
            ++fillRect.Top;
        } else {
            InflateRect(fillRect, -1, -1);
        }
    }
    const int vertOffs =
        DataCellVertOffsetEh(horzOffs, Flat(), frame, StdDefaultTextHeight() >= StdDefaultRowHeight() - 1);
    // Flat buttons without themes get a 1-pixel gap between them.
    const int buttonGap = Flat() && !ThemesEnabledEh() ? 1 : 0;

    TRect textRect = fillRect;
    const bool buttons = !Params->FBlankCell && EditButtonsShownInCell(Column, Cell.X, Cell.Y);
    if (buttons)
        textRect.Right -= Column->EditButtonsWidth();

    if (Params->FBlankCell && !Params->FSuppressActiveCellColor)
        Params->FBackground = FixedColor();

    // The current cell is the whole row when row select is on.
    const bool currentCell =
        AreaCell.Y + TopDataOffset() == Row() && (Cell.X == Col() || Options().Contains(dgRowSelect));
    bool highlighted = false;
    // A suppressed active colour leaves the current cell's background unhighlighted.
    if (!(Params->FSuppressActiveCellColor && currentCell)) {
        TColor color = Params->FBackground;
        highlighted = HighlightDataCellColor(AreaCell.X, AreaCell.Y, Params->FText, Params->FState, color, c->Font());
        Params->FBackground = color;
        if (highlighted)
            Params->FState.Include(gdSelected);
    }
    c->Brush()->SetColor(Params->FBackground);

    QString text = Params->FText;
    const bool rowLines = Options().Contains(dgRowLines);
    // visibleRow is the row's index among the visible data rows. Example: TopRow 5 and
    // TopDataOffset 2 make data row 3 visible row 0.
    const int visibleRow = AreaCell.Y - (TopRow() - TopDataOffset());
    bool lineUnderSame = false, lineAboveSame = false;
    if (Column->HideDuplicates() && !Params->FBlankCell) {
        // The array is grown to visibleRow + 2 so that index visibleRow + 1 can be written.
        if (visibleRow >= 0 && size_t(visibleRow + 1) >= Column->FCheckedDuplicates.size())
            Column->FCheckedDuplicates.resize(size_t(visibleRow) + 2, false);
        // The line flags only record what this paint did: a partial repaint must still paint
        // its lines over, so they are not consulted before painting.
        if (CheckColumnDuplicateValues(Column, AreaCell.Y, false, text)) {
            lineUnderSame = true;
            if (visibleRow >= 0)
                Column->FCheckedDuplicates[size_t(visibleRow + 1)] = true;
        }
        // When the previous row repeats the value, the text and image are dropped. The line above
        // is covered only when the cell is not at the top edge.
        if (CheckColumnDuplicateValues(Column, AreaCell.Y, true, text)) {
            text.clear();
            Params->FImageIndex = -1;
            if (visibleRow >= 0 && AreaRect.Top > 0) {
                lineAboveSame = true;
                Column->FCheckedDuplicates[size_t(visibleRow)] = true;
            }
        }
    }

    bool filled = CheckFillDataCell(Cell, AreaCell, Column, fillRect, Params);
    // A fill in the grid's own colour is left to the shown background.
    if (BackgroundShowing() && c->Brush()->GetColor() == InternalColor())
        filled = true;

    const TAxisBarEhType kind = Column->GetBarType();
    if (!Params->FBlankCell && DefaultDrawing() && !IsRectEmpty(textRect)) {
        if (Column->ImageList() && Column->ShowImageAndText() && kind != ctKeyImageList) {
            // The image box is the image width plus 4, clipped to the text area, and the text
            // starts one pixel past it.
            const int boxWidth = Column->ImageList()->Width() + 4;
            if (!filled) {
                // A selected cell keeps the selection's colour, or its light text would not show.
                c->Brush()->SetColor(highlighted ? Params->FBackground : Column->Color());
                c->FillRect(fillRect);
                filled = true;
            }
            const TRect box(textRect.Left, textRect.Top, std::min(textRect.Left + boxWidth, textRect.Right),
                            textRect.Bottom);
            DrawClippedImage(Column->ImageList(), nullptr, c, box, Params->FImageIndex, 0, taCenter, box);
            textRect.Left = box.Right + 1;
            c->Brush()->SetColor(Params->FBackground);
        }
        if (IsTextKind(kind)) {
            // Wrapping needs the column option and a cell tall enough, as judged by
            // CurLineWordWrap.
            const bool wrap = Column->WordWrap() && Column->CurLineWordWrap(AreaRect.Height());
            WriteCellText(Column, c, !wrap, 0, 0, Column->EndEllipsis(), wrap, Column->Layout(),
                          Params->FAlignment, text, vertOffs, horzOffs, !filled, textRect);
            DrawTextHighlights(Column, c, Params, text, wrap, vertOffs, horzOffs, textRect);
            DrawInplaceSearchMatch(Column, c, Params, text, wrap, vertOffs, horzOffs, textRect, AreaCell.Y);
        } else if (kind == ctKeyImageList) {
            if (!filled)
                c->FillRect(fillRect);
            if (Column->ImageList())
                DrawClippedImage(Column->ImageList(), nullptr, c, textRect, Params->FImageIndex, 0, taCenter,
                                 textRect);
        } else if (kind == ctCheckboxes) {
            if (!filled)
                c->FillRect(fillRect);
            const TSize g = CheckBoxGlyphSize();
            // Centred, or from the left edge and clipped when the cell is narrower than the box.
            const int left = textRect.Width() < g.cx ? textRect.Left : textRect.Left + (textRect.Width() - g.cx) / 2;
            const int top = textRect.Height() < g.cy ? textRect.Top : textRect.Top + (textRect.Height() - g.cy) / 2;
            const TRect box(left, top, left + g.cx, top + g.cy);
            HRGN saved = SelectClipRectEh(c, textRect);
            CanvasDrawTextRTL(c, box, Params->FCheckboxState, true, false, Flat(), false, bcsCheckboxEh,
                              c->Brush()->GetColor());
            RestoreClipRegionEh(c, saved);
        } else if (kind == ctGraphicData) {
            DrawGraphicFieldData(Column, textRect, !filled, Params->FBackground);
        }
    } else if (!filled) {
        c->FillRect(fillRect);
    }

    if (buttons) {
        // The buttons leave parts of their strip bare (the columns beside them, the room under
        // buttons lower than the cell): the cell's background goes there first.
        if (!filled) {
            c->Brush()->SetColor(Params->FBackground);
            // The strip under the buttons is filled first, because the buttons may not cover it.
            c->FillRect(TRect(textRect.Right, fillRect.Top, fillRect.Right, fillRect.Bottom));
        }
        const int transparency = GetEditButtonTransparency(Cell.X, Cell.Y, Params, AreaRect);
        int x = textRect.Right;
        TAxisBarMainEditButtonEh* main = Column->EditButton();
        if (main && main->GetVisible()) {
            const int w = Column->GetEditButtonDefaultWidth();
            TRect b(x, fillRect.Top, x + w, std::min(fillRect.Top + InplaceEditorButtonHeight(), AreaRect.Bottom));
            // A button that would have no height takes the full cell height.
            if (b.Height() <= 0)
                b.Bottom = AreaRect.Bottom;
            // Inside a frame the main button is shifted one pixel right and up.
            if (frame)
                OffsetRect(b, 1, -1);
            PaintCellEditButton(Column, c, -1, nullptr, transparency, nullptr, Params->FBackground, false, Flat(),
                                false, false, AreaRect, b, main->Style());
            x += w + buttonGap;
        }
        if (TEditButtonsEh* more = Column->EditButtons())
            for (int i = 0; i < more->Count(); ++i) {
                TEditButtonEh* eb = more->Items(i);
                if (!eb->GetVisible())
                    continue;
                const int w = eb->Width() < 1 ? InplaceEditorButtonWidth() : eb->Width() + buttonGap;
                const TRect b(x, fillRect.Top, x + w,
                              std::min(fillRect.Top + InplaceEditorButtonHeight(), AreaRect.Bottom));
                PaintCellEditButton(Column, c, -1, nullptr, transparency, eb->Glyph(), Params->FBackground, false,
                                    Flat(), false, false, AreaRect, b, eb->Style());
                x += w + buttonGap;
            }
    }

    if (!Params->FBlankCell) {
        TDataSet* ds = DataLink()->DataSet();
        TField* field = Column->Field();
        // A dotted line under the cell marks a required null field of the current row while the
        // dataset is being edited or inserted. The handler can change that decision either way.
        bool due = Column->HighlightRequired() && IsCurrentDataRow(AreaCell.Y) && DataSetEditing(ds) && field &&
                   field->Required() && field->IsNull();
        if (Column->OnCheckDrawRequiredState.Assigned())
            Column->OnCheckDrawRequiredState(Column, Params->FText, due);
        if (due) {
            const TColor oldColor = c->Pen()->GetColor();
            const TPenStyle oldStyle = c->Pen()->GetStyle();
            c->Pen()->SetColor(TColor(255));
            c->Pen()->SetStyle(psDot);
            c->MoveTo(fillRect.Left + 2, fillRect.Bottom - 1);
            c->LineTo(fillRect.Right - 3, fillRect.Bottom - 1);
            c->Pen()->SetColor(oldColor);
            c->Pen()->SetStyle(oldStyle);
        }
    }

    // The older data cell event only fires while the axis bars are in their default state.
    if (AxisBars()->State() == csDefault)
        DoDrawDataCell(fillRect, Column->Field(), Params->FState);
    DoDrawColumnCell(fillRect, AreaCell.X, Column, Params->FState);

    // The lines between duplicate values are painted in the column's colour over the row lines.
    if (rowLines && (lineUnderSame || lineAboveSame)) {
        const TColor oldBrush = c->Brush()->GetColor();
        c->Brush()->SetColor(Column->Color());
        if (lineAboveSame)
            c->FillRect(TRect(fillRect.Left, AreaRect.Top - 1, fillRect.Right, AreaRect.Top));
        if (lineUnderSame)
            c->FillRect(TRect(fillRect.Left, AreaRect.Bottom, fillRect.Right, AreaRect.Bottom + 1));
        c->Brush()->SetColor(oldBrush);
    }

    if (Params->FBlankCell)
        DrawBlankCell(Cell.X, Cell.Y, AreaRect, Params->FState);

    if (frame)
        DrawCellEdge(c, AreaRect, Flat(), true, true, highlighted, false);
}

bool TCustomDBGridEh::CheckFillDataCell(TGridCoord Cell, TGridCoord, TAxisBarEh*, const TRect& AreaRect,
                                        TAxisColCellParamsEh* Params)
{
    const bool themes = ThemesEnabledEh();
    const bool inCurrentRow = Cell.Y == Row();
    bool gradientFill = false;
    // With themes, a gradient fills the current row's other cells when row highlight is on, and
    // fills hot-tracked cells.
    if (themes && OptionsEh().Contains(dghRowHighlight) && inCurrentRow && !Params->FState.Contains(gdCurrent))
        gradientFill = true;
    else if (themes && Params->FState.Contains(gdHotTrack))
        gradientFill = true;
    if (gradientFill) {
        TCanvas* c = Canvas();
        // A focused cell gets a plain fill instead of the gradient.
        if (Params->FState.Contains(gdFocused))
            c->FillRect(AreaRect);
        else
            FillGradientRect(c, AreaRect, BlendColors(c->Brush()->GetColor(), clBtnHighlight, 85),
                             c->Brush()->GetColor());
        return true;
    }
    // A 3D-framed cell that is not selected is filled like a fixed cell when it is drawn by
    // themes, or when it is flat with themes on.
    if (Params->FThe3DRect && !Params->FState.Contains(gdSelected) &&
        (Params->FDrawCellByThemes || (Flat() && themes))) {
        FillCell(Params->FDrawCellByThemes ? cfstThemedEh : GetFixedCellFillStyle(), AreaRect, clDefault, false,
                 true, TRect(), false, false);
        return true;
    }
    return false;
}

bool TCustomDBGridEh::HighlightDataCellColor(int DataCol, int DataRow, const QString& Value, TGridDrawState State,
                                             TColor& AColor, TFont* AFont)
{
    TDBGridEhStyle* style = FStyle ? FStyle : DBGridEhDefaultStyle();
    // Called while the painted row is being read, so its bookmark is the dataset's.
    TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    // Multi-selection only counts with a non-empty dataset and a selection type other than none.
    bool multiSelected = FSelection && FSelection->SelectionType() != gstNon && ds && !ds->IsEmpty();
    TGroupDataTreeNodeEh* node = multiSelected && GroupingRowsShown() ? GroupDataNodeOfRow(DataRow) : nullptr;
    if (node && node->NodeType() == dntDataGroupFooterEh) {
        // A group footer row reads no record: the dataset's current one says nothing of it. It
        // goes with everything and with its column only; a block holds records.
        const TDBGridEhSelectionType kind = FSelection->SelectionType();
        multiSelected = (kind == gstAll || kind == gstColumns) && FSelection->DataCellSelected(DataCol, TBookmark());
    } else if (multiSelected) {
        multiSelected = FSelection->DataCellSelected(DataCol, ds->Bookmark());
    }
    // The style gets both the raw column and row and the data column and row.
    return style->HighlightDataCellColor(this, DataToRawColumn(DataCol), DataRow + TopDataOffset(), DataCol, DataRow,
                                         Value, State, multiSelected, AColor, AFont);
}

int TCustomDBGridEh::GetEditButtonTransparency(int ACol, int ARow, TAxisColCellParamsEh* Params, const TRect&)
{
    // Without parameters the state is empty, so neither focus nor hot-tracking applies.
    const TGridDrawState state = Params ? Params->FState : TGridDrawState();
    return DataCellButtonTransparencyEh(ComponentState().Contains(csDesigning), FFilterEditMode, state.Contains(gdFocused),
                                        OptionsEh().Contains(dghRowHighlight) && ARow == Row(),
                                        state.Contains(gdHotTrack));
}

bool TCustomDBGridEh::CheckColumnDuplicateValues(TColumnEh* Column, int DataRow, bool CheckPrevRow,
                                                 const QString& Text)
{
    // The caller must be reading DataRow. The method leaves that read, reads the neighbour, and
    // enters DataRow again before returning.
    const int other = CheckPrevRow ? DataRow - 1 : DataRow + 1;
    if (other < 0 || other >= InstantReadRecordCount())
        return false;
    // The previous row only counts while it is on the screen.
    if (CheckPrevRow && other + TopDataOffset() < TopRow())
        return false;
    // A group row reads as its first record and a footer as the record above it: neither is a
    // neighbour whose value a record repeats.
    if (GroupingRowsShown())
        for (const int row : {DataRow, other}) {
            TGroupDataTreeNodeEh* node = GroupDataNodeOfRow(row);
            if (!node || node->NodeType() != dntDataSetRecordEh)
                return false;
        }
    Variant value;
    const bool byEvent = Column->OnGetHideDuplicatesValue.Assigned();
    // With the event, both texts are mapped through it and compared as variants; otherwise the
    // plain display texts are compared.
    if (byEvent) {
        value = Variant(Text);
        Column->OnGetHideDuplicatesValue(this, Column, value);
    }
    InstantReadRecordLeave();
    bool same = false;
    {
        TInstantReadScope reading(this, other);
        const QString otherText = Column->DisplayText();
        if (byEvent) {
            Variant otherValue(otherText);
            Column->OnGetHideDuplicatesValue(this, Column, otherValue);
            same = VarCompareEh(value, otherValue) == vrEqual;
        } else {
            same = otherText == Text;
        }
    }
    InstantReadRecordEnter(DataRow);
    return same;
}

void TCustomDBGridEh::DefaultDrawColumnCell(const TRect& Rect, int DataCol, TColumnEh* Column, TGridDrawState State)
{
    if (!Column)
        return;
    TCanvas* c = Canvas();
    TRect r = Rect;
    int margin = 2;
    // With the 3D footer option the margin is 1 and the rectangle shrinks by one pixel on each
    // side.
    if (OptionsEh().Contains(dghFooter3D)) {
        margin = 1;
        InflateRect(r, -1, -1);
    }
    const int top = Flat() ? margin - 1 : margin;
    const TAxisBarEhType kind = Column->GetBarType();
    if (kind == ctCommon || kind == ctPickList || kind == ctLookupField || kind == ctKeyPickList) {
        const bool wrap = Column->WordWrap() && Column->CurLineWordWrap(StdDefaultRowHeight());
        QString text = Column->DisplayText();
        // Handlers call this while a row is being painted; the row is the one the cell
        // parameters were filled for, so a repeat of the row above stays hidden here too.
        if (Column->HideDuplicates() && HasIntMemTable() && DataRowsReadable()) {
            // FRow holds a raw row, so the data row offset is taken off. Data row 0 has no row
            // above to repeat.
            const int dataRow = DataCellParams()->FRow - TopDataOffset();
            if (dataRow > 0 && CheckColumnDuplicateValues(Column, dataRow, true, text))
                text.clear();
        }
        WriteCellText(Column, c, !wrap, 0, 0, Column->EndEllipsis(), wrap, Column->Layout(), Column->Alignment(),
                      text, top, margin, true, r);
    } else if (kind == ctKeyImageList) {
        c->FillRect(r);
        int index = Column->GetImageIndex();
        if (Column->ImageList())
            DrawClippedImage(Column->ImageList(), nullptr, c, r, index, 0, taCenter, r);
    } else if (kind == ctCheckboxes) {
        c->FillRect(r);
        const TSize g = CheckBoxGlyphSize();
        // Unlike the data cell, the checkbox is centred without clipping.
        const TRect box(r.Left + (r.Width() - g.cx) / 2, r.Top + (r.Height() - g.cy) / 2,
                        r.Left + (r.Width() - g.cx) / 2 + g.cx, r.Top + (r.Height() - g.cy) / 2 + g.cy);
        CanvasDrawTextRTL(c, box, Column->CheckboxState(), true, false, Flat(), false, bcsCheckboxEh,
                          c->Brush()->GetColor());
    } else if (kind == ctGraphicData) {
        DrawGraphicFieldData(Column, r, true, c->Brush()->GetColor());
    }
    (void)DataCol;
    (void)State;
}

void TCustomDBGridEh::DefaultDrawDataCell(const TRect& Rect, TField* Field, TGridDrawState)
{
    // Without a field the cell gets an empty, left-aligned text.
    const QString text = Field ? Field->DisplayText() : QString();
    const TAlignment alignment = Field ? Field->Alignment() : taLeftJustify;
    WriteCellText(nullptr, Canvas(), true, 0, 0, false, false, tlTop, alignment, text, 2, 2, true, Rect);
}

void TCustomDBGridEh::DoDrawColumnCell(const TRect& Rect, int DataCol, TColumnEh* Column, TGridDrawState State)
{
    if (OnDrawColumnCell.Assigned())
        OnDrawColumnCell(this, Rect, DataCol, Column, State);
}

void TCustomDBGridEh::DoDrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State)
{
    if (OnDrawDataCell.Assigned())
        OnDrawDataCell(this, Rect, Field, State);
}

bool TCustomDBGridEh::IsCurrentRowSelectionVisible()
{
    // The current-row selection shows only outside design mode, with row select, default drawing
    // and a focused grid.
    return !ComponentState().Contains(csDesigning) && Options().Contains(dgRowSelect) && DefaultDrawing() &&
           Focused();
}

bool TCustomDBGridEh::IsThemedSelectionDataCell(int, int, TGridDrawState State) { return IsThemedSelectionCell(State); }

void TCustomDBGridEh::DrawThemedSelectionCell(int ACol, int ARow, bool, TGridDrawState State, const TRect& ARect)
{
    DrawThemedSelection(ACol, ARow, State, ARect);
}

QString TCustomDBGridEh::GetEditMask(int ACol, int)
{
    // The raw column is turned into a data column. A cell with no painted column has no mask.
    const int dataCol = RawToDataColumn(ACol);
    TColumnEh* column = PaintedColumn(dataCol);
    return column ? column->GetInplaceEditMask() : QString();
}

QString TCustomDBGridEh::GetEditText(int ACol, int)
{
    const int dataCol = RawToDataColumn(ACol);
    TColumnEh* column = PaintedColumn(dataCol);
    // Without an active data link or a column the edit text is empty.
    return DataLink()->Active() && column ? column->EditText() : QString();
}
