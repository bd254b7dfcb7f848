// The filter row: its editor, the rows of its drop-down list, and how the grid starts, places
// and ends the editing of filter cells and opens the filter drop-down under a title.
#include "DBGridEh_FilterEdit.h"
#include "DBGridEh.h"

#include "components/foundation/DropDownFormEh.h"
#include "components/foundation/ToolCtrlsEh.h"
#include "components/foundation/core/DynVarsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/winapi/WinUser.h"

// Lets a grid edit each column's filter condition in a row under the titles, and open a filter
// drop-down form under a title. StartEditFilter makes the combo-box editor once, UpdateFilterEdit
// places and shows it, InitFilterEdit loads the column's condition, and HideFilterEdit or
// StopEditFilter writes the text back through UpdateFilterFromEdit. FillFilterEditList fills the
// editor's list with shared row objects (separator, sort, command and value rows). Those rows keep
// their drag, tick and flag state on the column's filter object, which FilterEditClosingUp reads
// and resets. The title drop-down comes from DBGridFilterDropDownFormProc and is shown without a
// modal loop. When it closes, it posts WM_INTITLEFILTERCLOSED_EH so that the press that closed it
// does not open it again.
const QString SSortAscendingEh = QStringLiteral("(Сортировка по возрастанию)");
const QString SSortDescendingEh = QStringLiteral("(Сортировка по убыванию)");
const QString SClearFilterEh = QStringLiteral("(Очистить фильтр)");
const QString SApplyFilterEh = QStringLiteral("(Применить фильтр)");
const QString SCustomFilterEh = QStringLiteral("(Условие...)");
const QString SAllValuesEh = QStringLiteral("(Все)");
const QString SNotEmptiesEh = QStringLiteral("(Не пустые)");
const QString SEmptiesEh = QStringLiteral("(Пустые)");

// Supplies the title drop-down form. While it is null, ShowInTitleFilterDropDown shows nothing and
// CloseInTitleFilterDropDown does nothing. The close callback calls it again to read the ticked
// values from the form's base list.
TGetDBGridFilterDropDownFormProcEh DBGridFilterDropDownFormProc = nullptr;
// Used only by the dialog command row. While it is null, that row opens no dialog. A true result
// means the condition was set, so the editor's text is refreshed and the filter is applied when
// InstantApply is on.
TShowSimpleFilterDialogProcEh ShowSimpleFilterDialogProc = nullptr;

namespace {

// Posted to the grid when its filter drop-down closes: WParam the grid's window, LParam the
// column. While it waits, the press that closed the form does not open it again.
constexpr UINT WM_INTITLEFILTERCLOSED_EH = WM_USER + 212;

// The width of the check-box strip at the left of every list row is the glyph width plus 2 pixels,
// so a 13-pixel box gives 15.
int GlyphAreaWidth() { return CheckBoxGlyphSize().cx + 2; }

// Returns null for a null column, so row handlers on a list without a column return at once.
TSTColumnFilterEh* FilterOf(TColumnEh* Column) { return Column ? Column->STFilter() : nullptr; }

}  // namespace

// ============================================================================================
// TInplaceFilterEditEh
// ============================================================================================

DOV_PUBLISHED(TInplaceFilterEditEh) {}

TInplaceFilterEditEh::TInplaceFilterEditEh(TComponent* AOwner) : TDBComboBoxEh(AOwner) {}

// Null when the owner is not a grid; each override below then falls back to the combo box's own
// behaviour.
TCustomDBGridEh* TInplaceFilterEditEh::Grid() const { return dynamic_cast<TCustomDBGridEh*>(Owner()); }

// Takes the base edit area one pixel lower at the top. It also gives up one pixel on the side
// where text ends: the left on right-to-left grids, the right otherwise.
TRect TInplaceFilterEditEh::GetEditRect()
{
    TRect r = TDBComboBoxEh::GetEditRect();
    r.Top += 1;
    if (Grid() && Grid()->UseRightToLeftAlignment())
        r.Left += 1;
    else
        r.Right -= 1;
    return r;
}

// An exact-case search runs first, then a case-insensitive one if CaseInsensitiveTextSearch is on.
// For example, typing "ab" with the single row "Abc" fails the exact search and is found by the
// second, so the base locates it. With that option off, the method returns false and nothing
// moves.
bool TInplaceFilterEditEh::LocateItemByText(const QString& AText, bool Prefix)
{
    // The item index keeps the list's row, not the text's: emptying it for a text no row
    // starts with would also empty what was just typed.
    if (FindItem(AText, Prefix, false) < 0 && (!CaseInsensitiveTextSearch() || FindItem(AText, Prefix, true) < 0))
        return false;
    return TDBComboBoxEh::LocateItemByText(AText, Prefix);
}

// While a value row is rewriting the condition (FInFilterListBox set in Execute or MouseUp), a
// close request is dropped and the list stays up.
void TInplaceFilterEditEh::CloseUp(bool Accept)
{
    if (FColumn && FColumn->STFilter()->FInFilterListBox)
        return;
    TDBComboBoxEh::CloseUp(Accept);
}

// Moves the selection only between value rows, skipping sort, command and separator rows. Nothing
// changes when no value row lies in that direction.
void TInplaceFilterEditEh::SelectNextValue(bool IsPrior)
{
    if (!EditCanModify())
        return;
    // The list is asked for its rows first when it has none yet, so stepping also works before it
    // was ever dropped.
    if (Items()->Count() == 0)
        RequestItemsList();
    const auto isData = [this](int i) {
        return dynamic_cast<TPopupListboxItemEhData*>(Items()->Objects(i)) != nullptr;
    };
    const int old = ItemIndex();
    int found = old;
    if (!IsPrior) {
        for (int i = old + 1; i < Items()->Count(); ++i)
            if (isData(i)) {
                found = i;
                break;
            }
    } else {
        // Going back from no selection (-1) starts at the last row; otherwise it starts at the row
        // above. Row 0 is never reached going back.
        const int from = old < 0 ? Items()->Count() - 1 : old - 1;
        found = old < 0 ? -1 : old;
        for (int i = from; i >= 1; --i)
            if (isData(i)) {
                found = i;
                break;
            }
    }
    // For example, with rows [sort, line, value, value], going back from row 3 finds row 2. The
    // text is selected only when the index really changed.
    if (found != old) {
        InternalSetItemIndex(found);
        SelectAll();
    }
}

void TInplaceFilterEditEh::CMMouseWheel(TMessage& M)
{
    // FInWheel is true only while the base handles the wheel, and the guard restores it even if
    // that throws.
    TRestoreGuard<bool> inWheel(FInWheel, true);
    TDBComboBoxEh::CMMouseWheel(M);
}

TColor TInplaceFilterEditEh::GetPopupListboxColor()
{
    // The drop-down list takes the grid's colour and font when it has a grid owner.
    return Grid() ? Grid()->Color() : TDBComboBoxEh::GetPopupListboxColor();
}

TFont* TInplaceFilterEditEh::GetPopupListboxFont()
{
    return Grid() ? Grid()->Font() : TDBComboBoxEh::GetPopupListboxFont();
}

// ============================================================================================
// The rows of filter lists
// ============================================================================================

TColumnEh* TDBGridFilterPopupListboxItemEh::GetColumn(TCustomListboxEh* Listbox)
{
    // A list owned by the grid is the title drop-down, and a list owned by the filter editor is
    // the editor's. Any other owner gives no column.
    if (auto* grid = dynamic_cast<TCustomDBGridEh*>(Listbox->Owner()))
        return grid->InTitleFilterListboxColumn();
    if (auto* edit = dynamic_cast<TInplaceFilterEditEh*>(Listbox->Owner()))
        return edit->Column();
    return nullptr;
}

TGridDataGroupLevelEh* TDBGridFilterPopupListboxItemEh::GetGroupLevel(TCustomListboxEh* Listbox)
{
    // Only the title drop-down can be tied to a group level. The grid's getter also checks that
    // the level still exists.
    if (auto* grid = dynamic_cast<TCustomDBGridEh*>(Listbox->Owner()))
        return grid->InTitleFilterListboxGroupLevel();
    return nullptr;
}

TCustomDBGridEh* TDBGridFilterPopupListboxItemEh::GetGrid(TCustomListboxEh* Listbox)
{
    if (auto* grid = dynamic_cast<TCustomDBGridEh*>(Listbox->Owner()))
        return grid;
    if (auto* edit = dynamic_cast<TInplaceFilterEditEh*>(Listbox->Owner()))
        return edit->Grid();
    // Last resort for other owners: the grid of the column, which is null here because GetColumn
    // found none for such an owner.
    TColumnEh* column = GetColumn(Listbox);
    return column ? column->Grid() : nullptr;
}

// Applies the grid's filter at once only when its InstantApply is set.
void TDBGridFilterPopupListboxItemEh::ApplyIfInstant(TCustomListboxEh* Listbox)
{
    if (TCustomDBGridEh* grid = GetGrid(Listbox))
        if (grid->STFilter()->InstantApply())
            grid->InternalApplyFilter();
}

// ---------------------------------------------------------------- separator

void TPopupListboxItemEhLine::DrawItem(TCustomListboxEh* Listbox, int, const TRect& ARect, TGridDrawState)
{
    // Fills the row, then draws one line across it at the vertical middle. A row from 20 to 36
    // gets its line at y 28.
    TCanvas* c = Listbox->Canvas();
    c->Brush()->SetColor(Listbox->Color());
    c->FillRect(ARect);
    c->Pen()->SetColor(TColor(12632256));
    const int y = (ARect.Top + ARect.Bottom) / 2;
    c->MoveTo(ARect.Left, y);
    c->LineTo(ARect.Right, y);
}

namespace {

// The row's text after the glyph area, in the list's colours or the highlight.
void DrawRowText(TCustomListboxEh* Listbox, int Index, const TRect& ARect, TGridDrawState State, bool Highlight)
{
    TCanvas* c = Listbox->Canvas();
    c->Font()->Assign(Listbox->Font());
    // A row is drawn highlighted when forced (a row inside a drag range), when drawn selected, or
    // when it is the list's current row.
    const bool selected = Highlight || State.Contains(gdSelected) || Index == Listbox->ItemIndex();
    c->Brush()->SetColor(selected ? clHighlight : Listbox->Color());
    c->Font()->SetColor(selected ? clHighlightText : Listbox->Font()->GetColor());
    TRect textRect = ARect;
    // The text starts after the glyph strip, plus 2 more pixels given to TextRect below.
    textRect.Left += GlyphAreaWidth();
    QString text;
    Listbox->GetItemDisplayText(Index, text);
    c->TextRect(textRect, textRect.Left + 2, textRect.Top, text);
}

TRect GlyphRect(const TRect& ARect) { return TRect(ARect.Left, ARect.Top, ARect.Left + GlyphAreaWidth(), ARect.Bottom); }

}  // namespace

// ---------------------------------------------------------------- sort rows

void TPopupListboxItemEhSort::DrawItem(TCustomListboxEh* Listbox, int Index, const TRect& ARect, TGridDrawState State)
{
    // The marker is centred in the glyph strip. A 15x18 strip and an 8x5 marker put it 3 pixels
    // right and 6 down. The grid's own style is used when it has one, else the default style.
    TCanvas* c = Listbox->Canvas();
    const TRect glyph = GlyphRect(ARect);
    c->Brush()->SetColor(Listbox->Color());
    c->FillRect(glyph);
    TColumnEh* column = GetColumn(Listbox);
    if (TCustomDBGridEh* grid = GetGrid(Listbox)) {
        TDBGridEhStyle* style = grid->Style() ? grid->Style() : DBGridEhDefaultStyle();
        const TSize size = style->GetSortMarkerSize(c, grid->TitleParams()->SortMarkerStyle());
        TRect marker(glyph.Left + (glyph.Width() - size.cx) / 2, glyph.Top + (glyph.Height() - size.cy) / 2, 0, 0);
        marker.Right = marker.Left + size.cx;
        marker.Bottom = marker.Top + size.cy;
        style->DrawSortMarker(c, grid->TitleParams()->SortMarkerStyle(), column, FSortState, false, marker);
    }
    DrawRowText(Listbox, Index, ARect, State, false);
}

// A group level takes priority. When the list belongs to one, only that level's order changes and
// the column's title marker is left alone.
void TPopupListboxItemEhSort::Execute(TCustomListboxEh* Listbox, int, TShiftState, TPoint)
{
    TCustomDBGridEh* grid = GetGrid(Listbox);
    TColumnEh* column = GetColumn(Listbox);
    if (!grid)
        return;
    if (TGridDataGroupLevelEh* level = GetGroupLevel(Listbox)) {
        // The same mapping of markers to orders as everywhere else.
        TDBGridEhCenter* center = grid->ActualCenter();
        // Without a center, smUpEh maps to ascending and any other marker to descending.
        level->SetSortOrder(center ? center->GetSortOrderForSortMarker(grid, column, FSortState)
                                   : (FSortState == smUpEh ? soAscEh : soDescEh));
        return;
    }
    if (!column)
        return;
    // Sets the title marker, then ApplySortMarking sorts the data by the markers.
    column->Title()->SetSortMarker(FSortState);
    grid->ApplySortMarking();
}

// ---------------------------------------------------------------- command rows

void TPopupListboxItemEhSpec::DrawItem(TCustomListboxEh* Listbox, int Index, const TRect& ARect, TGridDrawState State)
{
    // Command rows leave the glyph strip blank.
    TCanvas* c = Listbox->Canvas();
    c->Brush()->SetColor(Listbox->Color());
    c->FillRect(GlyphRect(ARect));
    DrawRowText(Listbox, Index, ARect, State, false);
}

void TPopupListboxItemEhSpec::Execute(TCustomListboxEh* Listbox, int, TShiftState, TPoint)
{
    // With no grid, nothing happens. Without a column, the commands that set a condition do
    // nothing, while clear and apply still act on the whole grid.
    TCustomDBGridEh* grid = GetGrid(Listbox);
    TColumnEh* column = GetColumn(Listbox);
    if (!grid)
        return;
    TSTColumnFilterEh* filter = FilterOf(column);
    // A command that sets this column's condition shows it in the editor too, so that leaving
    // the cell does not write the old text back.
    const auto setText = [grid, column, filter](const QString& Text) {
        if (!filter)
            return;
        filter->SetExpressionStr(Text);
        if (grid->FilterEdit() && grid->FilterEdit()->Visible() && grid->FilterColumn() == column)
            grid->FilterEdit()->SetText(Text);
    };
    switch (FType) {
    case ptFilterSpecItemClearFilter:
        grid->ClearFilter();
        break;
    case ptFilterSpecItemAll:
        setText(QString());
        break;
    case ptFilterSpecItemEmpties:
        setText(QStringLiteral("=Null"));
        break;
    case ptFilterSpecItemNotEmties:
        setText(QStringLiteral("<>Null"));
        break;
    case ptFilterSpecItemDialog:
        // Text typed into the filter cell is stored first, so the dialog opens on the condition
        // the user sees.
        if (grid->FilterEditMode() && grid->FilterCol() >= 0)
            grid->UpdateFilterFromEdit(grid->FilterCol());
        if (column && ShowSimpleFilterDialogProc && ShowSimpleFilterDialogProc(column)) {
            if (grid->FilterEdit() && grid->FilterEdit()->Visible() && grid->FilterColumn() == column)
                grid->FilterEdit()->SetText(filter->ExpressionStr());
            if (grid->STFilter()->InstantApply())
                grid->InternalApplyFilter();
        }
        // Returns early, so the shared apply below is left out; the dialog branch applies only
        // when InstantApply is on.
        return;
    case ptFilterApply:
        grid->InternalApplyFilter();
        break;
    }
    // Clearing always applies. The other commands apply when the center asks for it on close-up or
    // InstantApply is on.
    if (FType == ptFilterSpecItemClearFilter ||
        (grid->ActualCenter() && grid->ActualCenter()->FilterEditCloseUpApplyFilter()) || grid->STFilter()->InstantApply())
        grid->InternalApplyFilter();
}

// ---------------------------------------------------------------- value rows

void TPopupListboxItemEhData::GetDisplayText(TCustomListboxEh* Listbox, int Index, QString& Text)
{
    // An empty value is shown with the SEmptiesEh label instead of a blank row.
    Listbox->GetItemText(Index, Text);
    if (Text.isEmpty())
        Text = SEmptiesEh;
}

void TPopupListboxItemEhData::DrawItem(TCustomListboxEh* Listbox, int Index, const TRect& ARect,
                                       TGridDrawState State)
{
    // When the list has no column, the row is drawn unticked and outside any drag.
    TSTColumnFilterEh* filter = FilterOf(GetColumn(Listbox));
    TCanvas* c = Listbox->Canvas();
    bool ticked = false;
    bool pressed = false;
    bool inDrag = false;
    if (filter) {
        // An index beyond the tick vector counts as unticked.
        ticked = Index < int(filter->FListValuesCheckingState.size()) && filter->FListValuesCheckingState[size_t(Index)];
        const int down = filter->FPopupListboxDownIndex;
        const int hover = filter->FPopupListboxDragHoverIndex;
        // With a press on row 3 and the pointer still on it, only row 3 is drawn pressed. After a
        // drag from row 2 to row 5, rows 2 to 5 are highlighted and none is pressed.
        pressed = down == Index && hover == Index;
        inDrag = down >= 0 && hover >= 0 && down != hover && Index >= std::min(down, hover) &&
                 Index <= std::max(down, hover);
    }
    const TRect glyph = GlyphRect(ARect);
    c->Brush()->SetColor(inDrag ? clHighlight : Listbox->Color());
    c->FillRect(glyph);
    const TSize box = CheckBoxGlyphSize();
    TRect boxRect(glyph.Left + (glyph.Width() - box.cx) / 2, glyph.Top + (glyph.Height() - box.cy) / 2, 0, 0);
    boxRect.Right = boxRect.Left + box.cx;
    boxRect.Bottom = boxRect.Top + box.cy;
    DrawCheckBoxGlyph(c->Handle(), boxRect, ticked ? cbChecked : cbUnchecked, false, pressed, false, true);
    DrawRowText(Listbox, Index, ARect, State, inDrag);
}

void TPopupListboxItemEhData::MouseDown(TCustomListboxEh* Listbox, int Index, TMouseButton Button, TShiftState,
                                        TPoint)
{
    // Only the left button starts a press. It records the row as both the pressed row and the
    // hovered row.
    TSTColumnFilterEh* filter = FilterOf(GetColumn(Listbox));
    if (!filter || Button != mbLeft)
        return;
    filter->FPopupListboxDownIndex = Index;
    filter->FPopupListboxDragHoverIndex = Index;
    Listbox->InvalidateIndex(Index);
}

void TPopupListboxItemEhData::MouseMove(TCustomListboxEh* Listbox, int Index, TShiftState, TPoint)
{
    TSTColumnFilterEh* filter = FilterOf(GetColumn(Listbox));
    // Moves are tracked only while a press is recorded. The whole list repaints because the drag
    // range can grow or shrink.
    if (!filter || filter->FPopupListboxDownIndex < 0 || Index == filter->FPopupListboxDragHoverIndex)
        return;
    filter->FPopupListboxDragHoverIndex = Index;
    Listbox->Invalidate();
}

void TPopupListboxItemEhData::MouseUp(TCustomListboxEh* Listbox, int Index, bool& CloseListbox, TShiftState Shift,
                                      TMouseButton, TPoint Pos)
{
    // Releasing on a value row never closes the list.
    CloseListbox = false;
    TSTColumnFilterEh* filter = FilterOf(GetColumn(Listbox));
    if (!filter)
        return;
    const int down = filter->FPopupListboxDownIndex;
    const int hover = filter->FPopupListboxDragHoverIndex;
    // On every way out, the press is forgotten and the list is repainted.
    auto reset = Finally([filter, Listbox] {
        filter->FPopupListboxDownIndex = -1;
        Listbox->Invalidate();
    });
    // A release on the pressed row toggles only that row. The FEnterNotClearData flag stops
    // Execute from clearing the others. The index is noted so that closing the list does not
    // toggle the row again.
    if (down == Index) {
        filter->FEnterNotClearData = true;
        Execute(Listbox, Index, Shift, Pos);
        Listbox->SetItemIndex(Index);
        filter->FPopupListboxRanInPlaceIndex = Index;
    } else if (down >= 0 && hover >= 0) {
        std::vector<bool>& ticks = filter->FListValuesCheckingState;
        TStrings* items = Listbox->Items();
        if (ticks.size() < size_t(items->Count()))
            ticks.resize(size_t(items->Count()), false);
        // Every row in the drag range gets the opposite of the pressed row's tick. A drag from row
        // 2 (unticked) to row 5 over [F,T,F,T] ticks all four.
        const bool value = !ticks[size_t(down)];
        for (int i = std::min(down, hover); i <= std::max(down, hover); ++i)
            ticks[size_t(i)] = value;
        // The flag stays true while the condition is rebuilt and is restored afterwards.
        // Meanwhile, CloseUp keeps the list open and UpdateFilterEdit only moves the editor.
        TRestoreGuard<bool> inList(filter->FInFilterListBox);
        filter->FInFilterListBox = true;
        filter->SetExpressionFromListValues(items, ticks);
        // The row the drag left selected, when it is one of those the drag set.
        const int selected = Listbox->ItemIndex();
        if (selected >= std::min(down, hover) && selected <= std::max(down, hover))
            filter->FPopupListboxRanInPlaceIndex = selected;
    }
}

void TPopupListboxItemEhData::Execute(TCustomListboxEh* Listbox, int Index, TShiftState, TPoint)
{
    // Nothing happens without a column filter.
    TSTColumnFilterEh* filter = FilterOf(GetColumn(Listbox));
    if (!filter)
        return;
    TRestoreGuard<bool> inList(filter->FInFilterListBox);
    filter->FInFilterListBox = true;
    TStrings* items = Listbox->Items();
    std::vector<bool>& ticks = filter->FListValuesCheckingState;
    if (ticks.size() < size_t(items->Count()))
        ticks.resize(size_t(items->Count()), false);
    // A plain run keeps only the chosen value. Over [F,T,F], running row 2 gives [F,F,T], while
    // with FEnterNotClearData set it gives [F,T,T].
    if (!filter->FEnterNotClearData)
        std::fill(ticks.begin(), ticks.end(), false);
    // An index outside the ticks changes no tick, but the condition is still rebuilt from the
    // ticks as they stand.
    if (Index >= 0 && Index < int(ticks.size()))
        ticks[size_t(Index)] = !ticks[size_t(Index)];
    filter->SetExpressionFromListValues(items, ticks);
}

// ---------------------------------------------------------------- shared rows

TPopupListboxItemEhLine* PopupListboxItemEhLine()
{
    // One object per kind serves every list for the life of the program. Rows keep no per-list
    // state; it lives on the column's filter.
    static const std::unique_ptr<TPopupListboxItemEhLine> item(new TPopupListboxItemEhLine);
    return item.get();
}

TPopupListboxItemEhSort* PopupListboxItemEhSort(TSortMarkerEh SortState)
{
    static const std::unique_ptr<TPopupListboxItemEhSort> up(new TPopupListboxItemEhSort(smUpEh));
    static const std::unique_ptr<TPopupListboxItemEhSort> down(new TPopupListboxItemEhSort(smDownEh));
    // Any marker other than smUpEh gets the descending row.
    return SortState == smUpEh ? up.get() : down.get();
}

TPopupListboxItemEhSpec* PopupListboxItemEhSpec(TPopupListboxItemEhSpecType Type)
{
    // Indexed by the enum's value, so the order here must follow the order of
    // TPopupListboxItemEhSpecType.
    static const std::unique_ptr<TPopupListboxItemEhSpec> items[] = {
        std::make_unique<TPopupListboxItemEhSpec>(ptFilterSpecItemClearFilter),
        std::make_unique<TPopupListboxItemEhSpec>(ptFilterSpecItemAll),
        std::make_unique<TPopupListboxItemEhSpec>(ptFilterSpecItemEmpties),
        std::make_unique<TPopupListboxItemEhSpec>(ptFilterSpecItemNotEmties),
        std::make_unique<TPopupListboxItemEhSpec>(ptFilterSpecItemDialog),
        std::make_unique<TPopupListboxItemEhSpec>(ptFilterApply)};
    return items[int(Type)].get();
}

TPopupListboxItemEhData* PopupListboxItemEhData()
{
    static const std::unique_ptr<TPopupListboxItemEhData> item(new TPopupListboxItemEhData);
    return item.get();
}

// ============================================================================================
// The grid: editing filter cells
// ============================================================================================

TColumnEh* TCustomDBGridEh::FilterColumn() const
{
    // Null for -1 or for an index left stale after columns were taken out.
    return FFilterCol >= 0 && FFilterCol < Columns()->Count() ? Columns()->Items(FFilterCol) : nullptr;
}

bool TCustomDBGridEh::IsFilterCellEditable(int Index)
{
    if (Index < 0 || Index >= Columns()->Count())
        return false;
    TColumnEh* column = Columns()->Items(Index);
    // Editable only when the column and its filter are both visible and the grid's filter row sits
    // under the titles.
    return column->Visible() && column->STFilter()->Visible() && FSTFilter->Location() == stflUnderTitleFilterEh;
}

QString TCustomDBGridEh::GetFilterCellText(int Index)
{
    if (Index < 0 || Index >= Columns()->Count())
        return QString();
    TColumnEh* column = Columns()->Items(Index);
    // A column without a field name shows an empty filter cell.
    return column->FieldName().isEmpty() ? QString() : column->STFilter()->ExpressionStr();
}

bool TCustomDBGridEh::IsFilterRowCell(int, int ARow)
{
    // The filter row is the row just above the first data row, so TopDataOffset 3 makes it row 2.
    // The column is not looked at.
    return TCustomDBGridEh::FilterRowInTitle() && ARow == TopDataOffset() - 1;
}

// The grid owns the editor.
TInplaceFilterEditEh* TCustomDBGridEh::CreateFilterEdit() { return Create<TInplaceFilterEditEh>(this); }

void TCustomDBGridEh::StartEditFilter(int Index)
{
    // Nothing happens unless the grid's filter row is shown under the titles and the cell can be
    // edited.
    if (!FSTFilter->Visible() || FSTFilter->Location() != stflUnderTitleFilterEh || !IsFilterCellEditable(Index))
        return;
    // The current record leaves any edit or insert state before filtering can change the rows.
    if (FDataLink->Active())
        FDataLink->DataSet()->CheckBrowseMode();
    // The editor is made once, wired to the grid's handlers and reused for every cell.
    if (!FFilterEdit) {
        FFilterEdit = CreateFilterEdit();
        IInplaceEditEh* edit = FFilterEdit;
        edit->SetInplaceEditHolder(this);
        FFilterEdit->SetVisible(false);
        FFilterEdit->SetParent(this);
        edit->SetBorderStyle(bsNone);
        edit->SetFont(FSTFilter->Font());
        edit->SetColor(FSTFilter->GetColor());
        edit->SetOnKeyPress(TKeyPressEvent(this, &TCustomDBGridEh::FilterEditKeyPress));
        edit->SetOnExit(TNotifyEvent(this, &TCustomDBGridEh::FilterEditExit));
        FFilterEdit->SetFlat(Flat());
        // The list draws and acts through the row objects placed on its items.
        if (auto* list = dynamic_cast<TCustomListboxEh*>(FFilterEdit->PopupListbox()))
            list->SetUseItemObjects(true);
    }
    // Moving to another cell hides the old editor first, which writes its text into the old
    // column.
    if (FFilterEditMode && FFilterCol >= 0 && FFilterCol != Index && FFilterEdit->Visible())
        HideFilterEdit();
    FFilterCol = Index;
    FFilterEditMode = true;
    HideEditor();
    {
        // The grid scrolls without repainting. The Finally undoes both locks even if a step
        // throws.
        BeginUpdate();
        LockPaint();
        auto unlock = Finally([this] {
            UnlockPaint();
            EndUpdate();
        });
        TColumnEh* column = Columns()->Items(Index);
        // With row select there is no current column, so the grid only scrolls until the column is
        // fully on screen. Fixed columns never become the left column.
        if (Options().Contains(dgRowSelect)) {
            const int raw = GridColumnOf(column);
            if (raw >= 0 && (raw < LeftCol() || raw > LastFullVisibleCol()) && raw >= FixedColCount())
                SetLeftCol(raw);
        } else {
            SetSelectedIndex(Index);
        }
    }
    // The filter row and the current row are repainted to show the change of mode before the
    // editor is loaded and shown.
    const int filterRow = TopDataOffset() - 1;
    if (filterRow >= 0)
        InvalidateRow(filterRow);
    InvalidateRow(Row());
    UpdateFilterEdit(true);
}

TRect TCustomDBGridEh::FilterEditRect()
{
    TColumnEh* column = FilterColumn();
    const int filterRow = TopDataOffset() - 1;
    // An empty rectangle means there is no column or no filter row.
    if (!column || filterRow < 0)
        return TRect();
    TRect r;
    if (RowPanelActive()) {
        r = RowPanelPlaceRect(column, filterRow);
    } else {
        // The first column's cell already holds the group indent and the detail glyph's room.
        r = CellRect(GridColumnOf(column), filterRow);
    }
    // One pixel is left free at the left edge of the cell.
    r.Left += 1;
    return r;
}

void TCustomDBGridEh::UpdateFilterEdit(bool Reinit)
{
    // While the filter is inside an update, the editor is neither moved nor reloaded.
    if (FSTFilter->UpdateCount() >= 1)
        return;
    // The shown editor belongs to a column, not to a place: columns moved, put in or taken out
    // before it leave it with its column (and what is typed goes there).
    if (FFilterEditMode && FFilterEdit && FFilterEdit->Column() && FFilterEdit->Column()->Collection() == Columns())
        FFilterCol = FFilterEdit->Column()->Index();
    // Filter editing ends when the row is gone, the column can no longer be edited, or the mode is
    // off.
    if (!TCustomDBGridEh::FilterRowInTitle() || !IsFilterCellEditable(FFilterCol) || !FFilterEditMode) {
        SetFilterEditMode(false);
        return;
    }
    if (!FFilterEdit)
        return;
    // The filter row's font and colour may have changed since the editor was made (its own,
    // or the grid's that it follows): the editor shows them as the row does.
    IInplaceEditEh* edit = FFilterEdit;
    // The font and colour are only reset when they differ, so an unchanged editor is not touched.
    if (!FFilterEdit->Font()->Equals(FSTFilter->Font()))
        edit->SetFont(FSTFilter->Font());
    if (FFilterEdit->Color() != FSTFilter->GetColor())
        edit->SetColor(FSTFilter->GetColor());
    const TRect r = FilterEditRect();
    TColumnEh* column = FilterColumn();
    // While a value row rewrites the condition, the editor is only moved. Reloading it would
    // replace its text and its list in mid-click.
    if (column->STFilter()->FInFilterListBox) {
        FFilterEdit->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        return;
    }
    if (!FilterEditCanShow()) {
        HideFilterEdit();
        return;
    }
    if (Reinit)
        FFilterEdit->SetBounds(0, 0, 0, 0);
    // (shown again after a hide, the editor is the column's again)
    FFilterEdit->SetColumn(column);
    // Only a reinit loads the column's condition and selects all its text. A plain update keeps
    // what is typed.
    if (Reinit) {
        InitFilterEdit(FFilterCol);
        if (HandleAllocated())
            FFilterEdit->SelectAll();
    }
    if (HandleAllocated()) {
        FFilterEdit->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        FFilterEdit->SetVisible(true);
        // Shown, the editor takes the keyboard when editing starts (also when it moves from
        // another cell, which hid it) or the grid has it; a refresh of the data must not pull
        // it away from another control.
        if (FFilterEditMode && (Reinit || Focused()) && !FFilterEdit->Focused() && FFilterEdit->CanFocus())
            FFilterEdit->SetFocus();
        // Scrolls the caret into view in the edit control.
        if (FFilterEdit->HandleAllocated())
            FFilterEdit->Perform(EM_SCROLLCARET, 0, 0);
    }
}

bool TCustomDBGridEh::FilterEditCanShow()
{
    if (!FFilterEditMode)
        return false;
    // The editor is hidden while the grid has a selection and dghClearSelection is set. A click
    // clears such a selection.
    return Selection()->SelectionType() == gstNon || !OptionsEh().Contains(dghClearSelection);
}

void TCustomDBGridEh::InitFilterEdit(int Index)
{
    if (!FFilterEdit || Index < 0 || Index >= Columns()->Count())
        return;
    // Skipped while the item list is being filled, since clearing it here would empty it mid-fill.
    if (auto* items = dynamic_cast<TStringList*>(FFilterEdit->Items()))
        if (items->UpdateCount() > 0)
            return;
    TColumnEh* column = Columns()->Items(Index);
    TSTColumnFilterEh* filter = column->STFilter();
    FFilterEdit->SetColumn(column);
    // The old column's rows are dropped, so the next drop-down fills the list again through
    // FilterEditGetItemsList.
    FFilterEdit->Items()->Clear();
    FFilterEdit->OnCloseUp = TCloseUpEventEh(this, &TCustomDBGridEh::FilterEditCloseUp);
    FFilterEdit->OnClosingUp = TAcceptEventEh(this, &TCustomDBGridEh::FilterEditClosingUp);
    FFilterEdit->OnGetItemsList = TNotifyEvent(this, &TCustomDBGridEh::FilterEditGetItemsList);
    FFilterEdit->SetText(QString());
    // Text and value are reset before loading, so nothing from the previous column remains. A
    // value is set only when the filter has a key field.
    FFilterEdit->SetValue(Variant::Null());
    FFilterEdit->EditButton()->SetOnClick(TButtonClickEventEh());
    FFilterEdit->EditButton()->SetVisible(true);
    FFilterEdit->DropDownBox()->SetSizable(true);
    if (!filter->CurrentKeyField().isEmpty())
        FFilterEdit->SetValue(filter->KeyValues());
    FFilterEdit->SetText(filter->ExpressionStr());
    // Width and rows come from the last close of this column's list, or default to 100 pixels and
    // 17 rows.
    FFilterEdit->DropDownBox()->SetWidth(filter->FDropDownListWidth > 0 ? filter->FDropDownListWidth : 100);
    FFilterEdit->DropDownBox()->SetRows(filter->FDropDownListRows > 0 ? filter->FDropDownListRows : 17);
}

void TCustomDBGridEh::HideFilterEdit()
{
    if (!FFilterEdit)
        return;
    // The text is stored while the editor still shows it: a refused text raises with the
    // editor, its text and the focus where they were. An editor let go of its column (the
    // column is going) or of a grid being freed drops its text instead.
    const bool shown = FFilterEdit->Visible();
    const bool validCol = FFilterCol >= 0 && FFilterCol < Columns()->Count();
    if (shown && validCol && !BeingDestroyed() && FFilterEdit->Column() == Columns()->Items(FFilterCol))
        UpdateFilterFromEdit(FFilterCol);
    // The column is let go in every case, even when the editor was already hidden.
    FFilterEdit->SetColumn(nullptr);
    if (!shown)
        return;
    // Focus goes back to the grid before the editor hides, so it does not fall to another control.
    if (Visible() && CanFocus() && FFilterEdit->Focused())
        SetFocus();
    FFilterEdit->SetVisible(false);
    if (validCol) {
        const int filterRow = TopDataOffset() - 1;
        // Only this cell is repainted, so the grid draws the stored condition where the editor
        // was.
        if (filterRow >= 0)
            InvalidateCell(GridColumnOf(Columns()->Items(FFilterCol)), filterRow);
    }
}

void TCustomDBGridEh::UpdateFilterFromEdit(int Index)
{
    if (!FFilterEdit || Index < 0 || Index >= Columns()->Count())
        return;
    TColumnEh* column = Columns()->Items(Index);
    // A column without a field name keeps its condition, matching the empty text GetFilterCellText
    // shows for it.
    if (column->FieldName().isEmpty())
        return;
    column->STFilter()->InternalSetExpressionStr(FFilterEdit->Text());
}

void TCustomDBGridEh::StopEditFilter()
{
    // During a filter update the editor stays as it is.
    if (FSTFilter->UpdateCount() > 0)
        return;
    // Hiding first stores the typed text. A refused text throws here, before the mode changes.
    HideFilterEdit();
    if (!FFilterEditMode)
        return;
    FFilterEditMode = false;
    const int filterRow = TopDataOffset() - 1;
    if (HandleAllocated()) {
        if (filterRow >= 0 && filterRow < RowCount())
            InvalidateRow(filterRow);
        InvalidateRow(Row());
    }
    // The data cell editor comes back when dgAlwaysShowEditor asks for it, but not on a grid being
    // freed.
    if (Options().Contains(dgAlwaysShowEditor) && !BeingDestroyed())
        ShowEditor();
    else
        HideEditor();
}

void TCustomDBGridEh::SetFilterEditMode(bool Value)
{
    if (Value == FFilterEditMode)
        return;
    // Turning the mode on starts on the current column.
    if (Value)
        StartEditFilter(SelectedIndex());
    else
        StopEditFilter();
}

// ---------------------------------------------------------------- the editor's events

void TCustomDBGridEh::FilterEditKeyPress(TObject*, QChar& Key)
{
    // Enter applies the grid's filter and is swallowed, so the editor does not see it.
    if (Key == QChar(13)) {
        Key = QChar();
        InternalApplyFilter();
        return;
    }
    // Ctrl+Space runs the list's current row in place when the list is dropped.
    if (Key == QChar(u' ') && GetShiftState() == TShiftState{ssCtrl} && RunFilterListRowInPlace())
        Key = QChar();
}

bool TCustomDBGridEh::RunFilterListRowInPlace()
{
    // Works only on a dropped list whose current row has a row object.
    TCustomListboxEh* list = FFilterEdit ? FFilterEdit->DroppedList() : nullptr;
    const int index = list ? list->ItemIndex() : -1;
    auto* item = list ? dynamic_cast<TPopupListboxItemEh*>(list->ItemObject(index)) : nullptr;
    if (!item)
        return false;
    // Rows that would close the list are not run here, only noted. The key is still swallowed
    // because true is returned.
    const bool inPlace = !item->CloseOnExecute(list, index);
    if (inPlace)
        item->Execute(list, index, GetShiftState(), TPoint(-1, -1));
    if (TColumnEh* column = FilterColumn()) {
        // Set even for rows that were not run, so a later plain run keeps the other ticks. The
        // index is noted only for a row that did run.
        column->STFilter()->FEnterNotClearData = true;
        if (inPlace)
            column->STFilter()->FPopupListboxRanInPlaceIndex = index;
    }
    list->SetItemIndex(index);
    return true;
}

void TCustomDBGridEh::FilterEditGetItemsList(TObject*)
{
    TColumnEh* column = FilterColumn();
    if (!FFilterEdit || !column)
        return;
    TSTColumnFilterEh* filter = column->STFilter();
    // The drop-down width is passed in and can only grow while the list is filled.
    int width = FFilterEdit->DropDownBox()->Width();
    FillFilterEditList(filter, FFilterEdit->Items(), width,
                       dynamic_cast<TCustomListboxEh*>(FFilterEdit->PopupListbox()));
    FFilterEdit->DropDownBox()->SetWidth(width);
    // The ticks are then set from the column's current condition, after FillFilterEditList cleared
    // them.
    filter->SetListValuesCheckingState(FFilterEdit->Items(), filter->FListValuesCheckingState);
}

void TCustomDBGridEh::FillFilterEditList(TSTColumnFilterEh* Filter, TStrings* Items, int& Width,
                                         TCustomListboxEh* Listbox)
{
    TColumnEh* column = Filter->Column();
    bool processed = false;
    // Handlers run in the order grid, column, center. Each sees the processed flag that the
    // earlier ones left, and the default fill runs only if none set it.
    if (OnFillSTFilterListValues)
        OnFillSTFilterListValues(this, column, Items, processed);
    if (column->OnFillSTFilterListValues)
        column->OnFillSTFilterListValues(this, column, Items, processed);
    if (FCenter && FCenter->OnFillSTFilterListValues)
        FCenter->OnFillSTFilterListValues(this, column, Items, processed);
    if (!processed)
        DefaultFillSTFilterListValues(column, Items);

    TFont* font = Listbox ? Listbox->Font() : Font();
    TCanvas* canvas = MeasureCanvasEh(font);
    const int border = Listbox && dynamic_cast<TPopupListboxEh*>(Listbox)
                           ? static_cast<TPopupListboxEh*>(Listbox)->GetBorderSize()
                           : 2;
    // Only command and sort rows are measured: text width plus box, scroll bar, both borders and 4
    // pixels. With text 80, box 13, scroll bar 17 and border 2, that gives 118.
    for (int i = 0; i < Items->Count(); ++i) {
        auto* item = dynamic_cast<TCustomListboxItemEh*>(Items->Objects(i));
        if (!item || item->IsDataItem())
            continue;
        const int w = canvas->TextWidth(Items->Strings(i)) + CheckBoxGlyphSize().cx +
                      GetSystemMetrics(SM_CXVSCROLL) + 2 * border + 4;
        Width = std::max(Width, w);
    }
    Filter->FPopupListboxDownIndex = -1;
    Filter->FPopupListboxRanInPlaceIndex = -1;
    // Rows left without an object become value rows, so every row draws and acts through a row
    // object.
    for (int i = 0; i < Items->Count(); ++i)
        if (!dynamic_cast<TCustomListboxItemEh*>(Items->Objects(i)))
            Items->SetObjects(i, PopupListboxItemEhData());
    // There is one unticked entry per row, and no press or earlier in-place run is left over from
    // the last list.
    Filter->FListValuesCheckingState.assign(size_t(Items->Count()), false);
}

void TCustomDBGridEh::FilterEditClosingUp(TObject*, bool& Accept)
{
    TColumnEh* column = FilterColumn();
    if (!column || !FFilterEdit)
        return;
    TSTColumnFilterEh* filter = column->STFilter();
    filter->FPopupListboxDownIndex = -1;
    auto* list = dynamic_cast<TPopupListboxEh*>(FFilterEdit->PopupListbox());
    // A shown editor remembers the list's width and rows on the column's filter for the next
    // InitFilterEdit.
    if (FFilterEdit->Visible() && list) {
        filter->FDropDownListWidth = list->Width();
        filter->FDropDownListRows = list->FittingRowCount();
    }
    const int index = list ? list->ItemIndex() : -1;
    // For example, ticking row 4 with Ctrl+Space and then pressing Enter on it only applies the
    // filter. Running it again would untick it.
    const bool ranInPlace = index >= 0 && index == filter->FPopupListboxRanInPlaceIndex;
    filter->FPopupListboxRanInPlaceIndex = -1;
    if (Accept && list && index >= 0) {
        if (TCustomListboxItemEh* item = list->ItemObject(index)) {
            // A row already ticked in place is not run again: the ticks are applied as they stand.
            if (ranInPlace && item->IsDataItem())
                InternalApplyFilter();
            else
                item->Execute(list, index, GetShiftState(), TPoint(0, 0));
            // The close is reported as not accepted once a row has handled it.
            Accept = false;
        }
    }
    // The next plain run of a value row clears the other ticks again.
    filter->FEnterNotClearData = false;
}

void TCustomDBGridEh::FilterEditCloseUp(TObject*, bool Accept)
{
    // An accepted close applies the filter only when the center asks for it.
    if (Accept && FCenter && FCenter->FilterEditCloseUpApplyFilter())
        InternalApplyFilter();
}

// ---------------------------------------------------------------- the rows of filter lists

void TCustomDBGridEh::DefaultFillSTFilterListValues(TColumnEh* Column, TStrings* Items)
{
    // Command rows come first, then the data values. Without a center, both add nothing.
    DefaultFillSTFilterListCommandValues(Column, Items);
    DefaultFillSTFilterListDataValues(Column, Items);
}

void TCustomDBGridEh::DefaultFillSTFilterListCommandValues(TColumnEh* Column, TStrings* Items)
{
    if (FCenter)
        FCenter->DefaultFillSTFilterListCommandValues(this, Column, Items);
}

void TCustomDBGridEh::DefaultFillSTFilterListDataValues(TColumnEh* Column, TStrings* Items)
{
    if (FCenter)
        FCenter->DefaultFillSTFilterListDataValues(this, Column, Items);
}

// ============================================================================================
// The filter drop-down under a title
// ============================================================================================

TGridDataGroupLevelEh* TCustomDBGridEh::InTitleFilterListboxGroupLevel() const
{
    // The level may have been freed while its list was up: only one the grouping still holds counts.
    if (!FInTitleFilterListboxGroupLevel)
        return nullptr;
    // A linear search over the grouping's levels.
    TGridDataGroupLevelsEh* levels = FDataGrouping->GroupLevels();
    for (int i = 0; i < levels->Count(); ++i)
        if (levels->Items(i) == FInTitleFilterListboxGroupLevel)
            return FInTitleFilterListboxGroupLevel;
    return nullptr;
}

void TCustomDBGridEh::DropDownInTitleFilter(TColumnEh* Column)
{
    // Any level left from an earlier list is cleared first.
    FInTitleFilterListboxGroupLevel = nullptr;
    const int raw = GridColumnOf(Column);
    // Nothing opens for a column that is not shown or a grid without title rows.
    if (raw < 0 || GetTitleRowsCount() == 0)
        return;
    TRect r = CellRect(raw, 0);
    // With a row panel, the column's place is used, but it never starts left of the title cell.
    if (RowPanelActive()) {
        const TRect cell = r;
        r = RowPanelPlaceRect(Column, 0);
        r.Left = std::max(r.Left, cell.Left);
    }
    ShowInTitleFilterDropDown(Column, r);
    InvalidateTitle();
}

void TCustomDBGridEh::ShowInTitleFilterDropDown(TColumnEh* Column, TRect Rect)
{
    if (HandleAllocated()) {
        TMsg msg;
        // A pending close message for this grid and column means the same press just closed the
        // form, so it is not opened again.
        if (PeekMessage(msg, Handle(), WM_INTITLEFILTERCLOSED_EH, WM_INTITLEFILTERCLOSED_EH, PM_NOREMOVE) &&
            msg.wParam == WPARAM(Handle()) && msg.lParam == LPARAM(Column))
            return;
    }
    if (!DBGridFilterDropDownFormProc)
        return;
    IDBGridFilterDropDownFormEh* form = DBGridFilterDropDownFormProc();
    if (!form)
        return;
    const TPoint topLeft = ClientToScreen(TPoint(Rect.Left, Rect.Top));
    const TPoint bottomRight = ClientToScreen(TPoint(Rect.Right, Rect.Bottom));
    const TRect screenRect(topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y);
    TSTColumnFilterEh* filter = Column->STFilter();
    TCustomForm* f = form->Form();
    f->SetBiDiMode(BiDiMode());
    form->SetColumn(Column);
    form->BaseList()->Clear();
    // The form's list holds data values only, with ticks taken from the column's current
    // condition.
    DefaultFillSTFilterListDataValues(Column, form->BaseList());
    form->InitDataForBaseList();
    filter->SetListValuesCheckingState(form->BaseList(), form->ListValuesCheckingState());

    // The grid owns these variables until the close callback frees them.
    FInTitleFilterDynVars = std::make_unique<TDynVarsEh>(this);
    FInTitleFilterDynVars->CreateDynVar(QStringLiteral("Column"), Column);
    // The form is not freed on close. The column is carried as the edit button object so the close
    // callback can find it.
    auto sys = CreateUnique<TEditControlDropDownFormSysParams>();
    sys->SetFreeFormOnClose(false);
    sys->SetEditControl(this);
    sys->SetEditButton(nullptr);
    sys->SetEditButtonObj(Column);
    auto* dd = dynamic_cast<IDropDownFormEh*>(f);
    // Without the drop-down interface, nothing is shown and the parameters are freed here.
    if (!dd)
        return;
    dd->SetReadOnly(false);
    if (filter->DropDownFormParams()->SaveFormSize())
        filter->DropDownFormParams()->RememberFormSize(f);
    FInTitleFilterListboxColumn = Column;
    FInTitleFilterListboxVisible = true;
    const TDropDownAlign align = UseRightToLeftAlignment() ? daRight : daLeft;
    // The parameters are released to the form, and InTitleFilterDropDownClosed takes them back
    // when it closes.
    dd->ExecuteNomodal(screenRect, nullptr, align, FInTitleFilterDynVars.get(), sys.release(),
                       TDropDownFormCallbackProcEh(this, &TCustomDBGridEh::InTitleFilterDropDownClosed));
}

void TCustomDBGridEh::InTitleFilterDropDownClosed(TCustomForm* Form, bool Accept, TDynVarsEh*,
                                                  TDropDownFormSysParams* SysParams)
{
    // Takes back ownership of the parameters given to ExecuteNomodal, freeing them on every
    // return.
    std::unique_ptr<TDropDownFormSysParams> sys(SysParams);
    auto* params = dynamic_cast<TEditControlDropDownFormSysParams*>(SysParams);
    auto* column = params ? dynamic_cast<TColumnEh*>(params->EditButtonObj()) : nullptr;
    // This message is peeked by ShowInTitleFilterDropDown and then consumed by FilterWndProc.
    if (column && HandleAllocated())
        PostMessage(Handle(), WM_INTITLEFILTERCLOSED_EH, WPARAM(Handle()), LPARAM(column));
    FInTitleFilterDynVars.reset();
    FInTitleFilterListboxVisible = false;
    FInTitleFilterListboxGroupLevel = nullptr;
    // The grid is repainted on every return, so the title's drop-down state redraws.
    auto repaint = Finally([this] { Invalidate(); });
    if (!column)
        return;
    TSTColumnFilterEh* filter = column->STFilter();
    if (filter->DropDownFormParams()->SaveFormSize() && Form)
        filter->DropDownFormParams()->StoreFormSize(Form);
    IDBGridFilterDropDownFormEh* form = DBGridFilterDropDownFormProc ? DBGridFilterDropDownFormProc() : nullptr;
    // An accepted close builds the condition from the form's ticks. The apply is left out here
    // when InstantApply is on.
    if (Accept && form) {
        filter->SetExpressionFromListValues(form->BaseList(), form->ListValuesCheckingState());
        if (!FSTFilter->InstantApply())
            InternalApplyFilter();
    }
}

// ============================================================================================
// The grid: keys and window messages of the filter row
// ============================================================================================

namespace {

// Posted to the grid when a job that filled the dataset ends and a filter apply waited for it.
constexpr UINT WM_PENDINGFILTERAPPLY_EH = WM_USER + 213;

}  // namespace

bool TCustomDBGridEh::UpKeyEntersFilterRow(TShiftState Shift)
{
    // The Up key enters the filter row only with an active dataset and the filter row under the
    // titles.
    if (!TCustomDBGridEh::FilterRowInTitle() || !FDataLink->Active())
        return false;
    TDataSet* ds = FDataLink->DataSet();
    const bool ctrl = Shift.Contains(ssCtrl);
    // Without Ctrl, the key enters only from the first record: a flat group index of 0 or below,
    // or Bof or a RecNo of 1 or below.
    const bool firstRecord = GroupingRowsShown() ? CurGroupFlatIndex() <= 0 : (ds->Bof() || ds->RecNo() <= 1);
    if (!ctrl && !firstRecord)
        return false;
    int index = SelectedIndex();
    if (Options().Contains(dgRowSelect)) {
        // The filter cell used last when it is on screen, else the first one from the left.
        index = -1;
        const auto onScreen = [this](int i) {
            const int raw = GridColumnOf(Columns()->Items(i));
            return raw >= LeftCol() && raw <= LastFullVisibleCol();
        };
        // The search starts at the last filter column when it can be edited and is fully on
        // screen; otherwise it searches again from the first column.
        for (int i = std::max(0, FFilterCol); i < Columns()->Count() && index < 0; ++i)
            if (IsFilterCellEditable(i) && onScreen(i))
                index = i;
        for (int i = 0; i < Columns()->Count() && index < 0; ++i)
            if (IsFilterCellEditable(i) && onScreen(i))
                index = i;
    }
    if (index < 0 || !IsFilterCellEditable(index))
        return false;
    StartEditFilter(index);
    return true;
}

void TCustomDBGridEh::StepFilterCell(int Step)
{
    const int count = Columns()->Count();
    if (count == 0 || FFilterCol < 0)
        return;
    for (int i = 1; i < count; ++i) {
        // The index wraps in both directions. From column 4 of 5 with Step 1 it reaches 0, and
        // from 0 with Step -1 it reaches 4.
        const int index = ((FFilterCol + Step * i) % count + count) % count;
        if (index == FFilterCol)
            return;
        if (IsFilterCellEditable(index)) {
            StartEditFilter(index);
            return;
        }
    }
}

void TCustomDBGridEh::JumpFilterCell(bool Last)
{
    const int count = Columns()->Count();
    for (int i = 0; i < count; ++i) {
        // Picks the first editable cell from the right or the left; when that is already the
        // edited cell, nothing happens.
        const int index = Last ? count - 1 - i : i;
        if (IsFilterCellEditable(index)) {
            if (index != FFilterCol)
                StartEditFilter(index);
            return;
        }
    }
}

void TCustomDBGridEh::InplaceEditorKeyDown(TWinControl* Control, Word& Key, TShiftState Shift)
{
    // Left and Right are swapped on right-to-left grids, so they follow the screen.
    if (UseRightToLeftAlignment()) {
        if (Key == VK_LEFT)
            Key = VK_RIGHT;
        else if (Key == VK_RIGHT)
            Key = VK_LEFT;
    }
    auto* filterEdit = dynamic_cast<TInplaceFilterEditEh*>(Control);
    if (!filterEdit)
        return;
    // While the list is dropped, keys go to the list, apart from Ctrl+Space.
    if (filterEdit->ListVisible()) {
        // The keyboard gives Ctrl+Space no character: the key itself ticks the list's row.
        if (Key == VK_SPACE && Shift == TShiftState{ssCtrl} && RunFilterListRowInPlace())
            Key = 0;
        return;
    }
    const int len = int(filterEdit->Text().size());
    const int selStart = std::min(filterEdit->SelStart(), filterEdit->SelStart() + filterEdit->SelLength());
    const int selEnd = std::max(filterEdit->SelStart(), filterEdit->SelStart() + filterEdit->SelLength());
    // The caret decides, not the selection alone: a whole text selected on entering the cell
    // has its caret at the end, so Left and Home still move inside the text first.
    const int caret = filterEdit->CaretPos();
    // With "abc" fully selected on entry, selStart is 0, selEnd 3 and the caret 3. So atEnd is
    // true and atStart false: Right steps to the next cell, while Left moves inside the text.
    const bool atEnd = caret == len && selEnd == len && (selStart == selEnd || selStart == 0);
    const bool atStart = caret == 0 && selStart == 0 && (selEnd == 0 || selEnd == len);
    const bool ctrl = Shift.Contains(ssCtrl);
    const bool none = Shift == TShiftState();
    switch (Key) {
    case VK_TAB:
        // Tab moves between filter cells only when the grid's dgTabs option is set.
        if (Options().Contains(dgTabs)) {
            Key = 0;
            StepFilterCell(Shift.Contains(ssShift) ? -1 : 1);
        }
        break;
    case VK_END:
        if (ctrl || atEnd) {
            Key = 0;
            JumpFilterCell(true);
        }
        break;
    case VK_HOME:
        if (ctrl || atStart) {
            Key = 0;
            JumpFilterCell(false);
        }
        break;
    case VK_LEFT:
        if (ctrl) {
            Key = 0;
            JumpFilterCell(false);
        } else if (atStart) {
            Key = 0;
            StepFilterCell(-1);
        }
        break;
    case VK_RIGHT:
        if (ctrl) {
            Key = 0;
            JumpFilterCell(true);
        } else if (atEnd) {
            Key = 0;
            StepFilterCell(1);
        }
        break;
    case VK_UP:
        // A plain Up is swallowed, since the filter row is already the top row.
        if (none)
            Key = 0;
        break;
    case VK_DOWN:
        if ((none || Shift == TShiftState{ssCtrl}) && FDataLink->Active()) {
            const int col = FFilterCol;
            Key = 0;
            // A refused text stops here, before the records move.
            if (filterEdit->Visible())
                UpdateFilterFromEdit(col);
            if (none) {
                // The in-memory table's rows are read in place: the rows on screen are the window.
                const int distance = HasIntMemTable() ? TopRow() - Row() : -FDataLink->ActiveRecord();
                if (HasIntMemTable())
                    MoveBy(distance);
                else
                    FDataLink->DataSet()->MoveBy(distance);
            }
            // Editing ends, the filtered column becomes current in the data rows, and the grid
            // takes the focus.
            StopEditFilter();
            if (col >= 0)
                SetSelectedIndex(col);
            if (CanFocus())
                SetFocus();
        }
        break;
    case VK_F2:
        // F2 puts the caret at the end and drops the selection.
        filterEdit->SetSelStart(len);
        filterEdit->SetSelLength(0);
        Key = 0;
        break;
    default:
        break;
    }
}

void TCustomDBGridEh::InplaceEditorKeyPress(TWinControl* Control, QChar& Key)
{
    // The Tab character is dropped in the filter editor, because the key-down handler already
    // acted on Tab.
    if (dynamic_cast<TInplaceFilterEditEh*>(Control) && Key == QChar(9))
        Key = QChar();
}

void TCustomDBGridEh::ShowEditor()
{
    // Filter editing ends before the data cell editor shows.
    if (FFilterEditMode)
        StopEditFilter();
    // The place being edited may have been scrolled out of sight since it became current.
    if (RowPanelActive())
        ScrollRowPanelColumnIntoView(FInRowPanelCol);
    TCustomDBAxisGridEh::ShowEditor();
}

void TCustomDBGridEh::InvalidateEditor()
{
    TCustomDBAxisGridEh::InvalidateEditor();
    // Only placed again: loading it anew would select the text the user is typing.
    if (FFilterEditMode)
        UpdateFilterEdit(false);
}

bool TCustomDBGridEh::FilterWndProc(TMessage& Message)
{
    // Returns true when the message was handled here, false to let the grid handle it.
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        if (!TCustomDBGridEh::FilterRowInTitle())
            return false;
        const TPoint p(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
        const TGridCoord cell = MouseCoord(p.X, p.Y);
        // A press in the indicator column, or outside the filter row, is left to the grid.
        if (cell.X < FIndicatorOffset || !IsFilterRowCell(cell.X, cell.Y))
            return false;
        TColumnEh* column = RowPanelActive() ? RowPanelColumnAt(p.X, p.Y) : PaintedColumn(RawToDataColumn(cell.X));
        if (!column || !IsFilterCellEditable(column->Index()))
            return false;
        ClearSelectionOnClick();
        StartEditFilter(column->Index());
        // The press handed on is no second click of itself: it is noted for the editor only
        // after it went there, so that the next click on the editor makes a double click.
        FDownMouseMessageTime = 0;
        // The press and release are sent to the editor in its own coordinates. WORD casts keep
        // each coordinate in 16 bits.
        if (Message.Msg == WM_LBUTTONDOWN && FFilterEdit && FFilterEdit->Visible()) {
            // The caret goes where the press was.
            const TPoint at(p.X - FFilterEdit->Left(), p.Y - FFilterEdit->Top());
            FFilterEdit->Perform(WM_LBUTTONDOWN, Message.WParam, MAKELPARAM(WORD(at.X), WORD(at.Y)));
            FFilterEdit->Perform(WM_LBUTTONUP, 0, MAKELPARAM(WORD(at.X), WORD(at.Y)));
        }
        FDownMouseMessageTime = GridMessageTime();
        FDownMousePos = p;
        return true;
    }
    case WM_INTITLEFILTERCLOSED_EH:
        // Consumed here: it only serves as a mark to peek for while it waits.
        return true;
    case WM_PENDINGFILTERAPPLY_EH:
        // The apply runs only if it is still pending and the rows can be read when the message
        // arrives.
        if (FFilterApplyPending && DataRowsReadable()) {
            FFilterApplyPending = false;
            InternalApplyFilter();
        }
        return true;
    case WM_SETFOCUS:
        // The grid handles the focus first, then passes it to the shown editor. Focus arriving
        // from the editor itself is left with the grid.
        if (FFilterEditMode && FFilterEdit && FFilterEdit->Visible() &&
            HWND(Message.WParam) != FFilterEdit->HandleIfAllocated()) {
            TCustomDBAxisGridEh::WndProc(Message);
            if (FFilterEdit->CanFocus())
                FFilterEdit->SetFocus();
            return true;
        }
        return false;
    case CM_CANCELMODE:
        // The editor is cancelled too, and false lets the grid handle the message as well.
        if (FFilterEdit)
            FFilterEdit->Perform(CM_CANCELMODE, Message.WParam, Message.LParam);
        return false;
    default:
        return false;
    }
}

// The dataset's filter waits while a job fills it: the grid keeps its hands off the rows.
bool TCustomDBGridEh::FilterApplyMustWait()
{
    // True only for an active dataset whose controls are disabled.
    TDataSet* ds = FDataLink && FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    return ds && ds->ControlsDisabled();
}

void TCustomDBGridEh::CheckPendingFilterApply()
{
    // Posted rather than run at once; the handler checks both conditions again when the message
    // arrives.
    if (FFilterApplyPending && HandleAllocated() && DataRowsReadable())
        PostMessage(Handle(), WM_PENDINGFILTERAPPLY_EH, 0, 0);
}

void TCustomDBGridEh::TitleFilterButtonMouseDown(TColumnEh* Column, const TRect& ButtonRect)
{
    // A press on the title's filter button toggles the drop-down, closing it when shown and
    // opening it otherwise.
    FTrackingStateRect = ButtonRect;
    if (FInTitleFilterListboxVisible)
        CloseInTitleFilterDropDown();
    else
        DropDownInTitleFilter(Column);
    InvalidateTitle();
}

void TCustomDBGridEh::CloseInTitleFilterDropDown()
{
    // Asks the form to close, which leads to the form's own close handling.
    if (IDBGridFilterDropDownFormEh* form = DBGridFilterDropDownFormProc ? DBGridFilterDropDownFormProc() : nullptr)
        form->Form()->Close();
}
