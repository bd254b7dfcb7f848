// The drop-downs of the axis grid's in-place editor: which list belongs to the cell's edit
// style, opening it under the cell and closing it with or without its value, the list of
// recently used texts, and the drop-down forms that a cell's buttons open.
#include "DBAxisGridsEh.h"
#include "DBAxisGridsEh_DropDowns.h"

#include "components/editors/CalculatorEh.h"
#include "components/editors/DBCtrlsEh_ButtonsBox.h"
#include "components/editors/MemoEditFormsEh.h"
#include "components/foundation/DropDownFormEh.h"
#include "components/foundation/core/DynVarsEh.h"
#include "platform/db/DB.h"
#include "platform/rtl/Guards.h"

#include <algorithm>
#include <memory>

// System parameters for a drop-down form. ShowDropDownForm fills them with the axis bar and the
// edit button, and DropDownFormClosed reads them back to learn which bar and which button the
// closed form belongs to.
DOV_PUBLISHED(TAxisGridDropDownFormSysParams) {}

namespace {

// The lookup styles proper; the data-list styles take key and list fields from the drop-down box.
bool IsLookupListStyle(TEditStyle Style)
{
    // Only for these two styles does PrepareDataList take the key field from LookupParams and the
    // shown fields from LookupDisplayFields.
    return Style == esLookupDataList || Style == esAltLookupDataList;
}

// Returns null when List is null or does not implement the data-list interface. The code below
// uses this to tell the data list apart from the pick list, the calendar and the calculator.
IAxisBarDataListEh* DataListOf(TControl* List)
{
    return dynamic_cast<IAxisBarDataListEh*>(List);
}

// A control or one of its children.
bool IsControlOrChild(TControl* Control, TWinControl* Of)
{
    // Returns false if either side is null, so a focus window that FindControl cannot map to a
    // control counts as outside the list.
    return Control && Of && (Control == Of || Of->ContainsControl(Control));
}

// The window that holds the mouse ends its drag before a list goes away.
void CancelMouseCapture()
{
    // WM_CANCELMODE makes the control that holds the capture release it. Capture held by a window
    // that FindControl does not know is left as it is.
    if (HWND capture = GetCapture())
        if (TWinControl* holder = FindControl(capture))
            holder->Perform(WM_CANCELMODE, 0, 0);
}

// Only these five variant types count as numbers. Other integer widths, and strings made of
// digits, return false, so CloseUp ignores a calculator value of such a type.
bool IsNumberVariant(const Variant& V)
{
    switch (V.VarType()) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency: return true;
    default: return false;
    }
}

}  // namespace

// ============================================================================================
// The active list
// ============================================================================================

void TDBAxisGridInplaceEdit::InitActiveList()
{
    // Read before FActiveList is cleared, so a list that is open for the former style can still be
    // closed at the end.
    TWinControl* open = FListVisible ? FActiveList : nullptr;
    TAxisBarEh* bar = GetAxisBar();
    FActiveList = nullptr;
    // The pick list is created on first use and then kept. It stays hidden and has no parent
    // window, so it opens as a top-level pop-up.
    if (IsPickListEditStyle(FEditStyle)) {
        if (!FPickList) {
            FPickList = Create<TPopupListboxEh>(this);
            FPickList->SetVisible(false);
            FPickList->SetParentWindow(nullptr);
            FPickList->OnMouseUp = TMouseEvent(this, &TDBAxisGridInplaceEdit::PickListMouseUp);
            FPickList->OnGetImageIndex =
                TListGetImageIndexEventEh(this, &TDBAxisGridInplaceEdit::PickListGetImageIndex);
            FPickList->SetItemHeight(FPickList->GetTextHeight());
            FPickList->SetCtl3D(true);
        }
        // The image list is set on every call, because the bar behind the cell can change between
        // calls.
        FPickList->SetImageList(bar ? bar->ImageList() : nullptr);
        FActiveList = FPickList;
    } else if (IsLookupEditStyle(FEditStyle)) {
        // The lookup list control belongs to the bar and is shared. It is only set up again when
        // it differs from FDataList: its events are hooked and a free notification is asked for,
        // so this editor hears when the control is freed.
        ILookupListGridEh* lookupList = bar ? bar->DataList() : nullptr;
        TCustomControl* list = lookupList ? lookupList->ListControl() : nullptr;
        if (list && list != FDataList) {
            list->SetVisible(false);
            list->SetParentWindow(nullptr);
            if (IAxisBarDataListEh* dl = DataListOf(list)) {
                dl->SetCtl3D(true);
                dl->SetParentCtl3D(false);
                dl->SetOnMouseCloseUp(TDataListMouseCloseUpEventEh(this, &TDBAxisGridInplaceEdit::DataListMouseCloseUp));
                if (TCustomDBAxisGridEh* grid = GetGrid())
                    dl->SetOnDrawMemoText(grid->DrawMemoText());
            }
            list->FreeNotification(this);
            FDataList = list;
        }
        // This can be null when the bar has no data list. DropDown then does nothing.
        FActiveList = list;
    } else if (IsCalendarEditStyle(FEditStyle)) {
        if (!FPopupMonthCalendar) {
            FPopupMonthCalendar = Create<TPopupMonthCalendarEh>(this);
            FPopupMonthCalendar->SetVisible(false);
            FPopupMonthCalendar->SetParentWindow(nullptr);
            FPopupMonthCalendar->SetParentFont(false);
        }
        FActiveList = FPopupMonthCalendar;
    } else if (IsDropDownEditStyle(FEditStyle) && bar && dynamic_cast<TNumericField*>(bar->Field())) {
        FActiveList = GetPopupCalculator();
    }
    // A list open for the cell's former style has nothing to show for this one.
    if (open && FActiveList != open)
        DropOpenList(open);
}

// Created on first use. If the editor already has a window handle, the calculator gets its own
// handle at once, so it is ready for its first drop-down.
TWinControl* TDBAxisGridInplaceEdit::GetPopupCalculator()
{
    if (!FPopupCalculator) {
        auto* calc = Create<TPopupCalculatorEh>(this);
        calc->SetVisible(false);
        calc->SetParentWindow(nullptr);
        FPopupCalculator = calc;
        if (HandleAllocated())
            calc->HandleNeeded();
    }
    return FPopupCalculator;
}

// ============================================================================================
// Opening
// ============================================================================================

bool TDBAxisGridInplaceEdit::PrepareDataList()
{
    TAxisBarEh* bar = GetAxisBar();
    TCustomDBAxisGridEh* grid = GetGrid();
    IAxisBarDataListEh* dl = DataListOf(FDataList);
    // The list dataset: the drop-down box's list source, else the lookup's list.
    TDataSource* listSource = bar ? bar->DropDownBox()->ListSource() : nullptr;
    // The list source's dataset wins when it has one. Otherwise the lookup dataset is used. With
    // neither, there is nothing to list and the list does not open.
    TDataSet* lookupSet = listSource && listSource->DataSet() ? listSource->DataSet()
                          : bar                              ? bar->LookupParams()->LookupDataSet()
                                                             : nullptr;
    if (!dl || !lookupSet)
        return false;
    FDataList->SetColor(Color());
    FDataList->SetFont(Font());
    bar->DataList()->SetSpecRow(bar->DropDownSpecRow());
    const int rows = bar->DropDownRows();
    // RecordCount is only trusted on sequenced datasets. With DropDownRows 7: 3 records show 3
    // rows, while 0 or 12 records show 7.
    const int records = lookupSet->IsSequenced() ? lookupSet->RecordCount() : 0;
    dl->SetRowCount(records > 0 && records < rows ? records : rows);
    dl->SetShowTitles(bar->DropDownShowTitles());
    FLookupSource->SetDataSet(lookupSet);
    if (IsLookupListStyle(FEditStyle)) {
        dl->SetKeyField(bar->LookupParams()->LookupKeyFieldNames());
        dl->SetListFieldIndex(0);
        bar->DataList()->SetListFieldName(bar->LookupDisplayFields());
    } else {
        const QString keyField = bar->GetDropDownBoxListField();
        dl->SetKeyField(keyField);
        dl->SetListFieldIndex(0);
        const QString listFields = bar->DropDownBox()->ListFieldNames();
        // When the drop-down box names no list fields, the key field itself is what the list
        // shows.
        bar->DataList()->SetListFieldName(listFields.isEmpty() ? keyField : listFields);
    }
    dl->SetAutoFitColWidths(false);
    dl->SetUseMultiTitle(bar->DropDownBox()->UseMultiTitle());
    dl->SetListSource(FLookupSource);
    // A width of -1 fits the columns, any other value below 1 takes the editor's width, and a
    // positive value is used as given. The floor below still applies: a width of 80 on a 120-wide
    // editor becomes 120.
    if (bar->DropDownWidth() == -1)
        FDataList->SetClientWidth(dl->GetColumnsWidthToFit());
    else if (bar->DropDownWidth() < 1)
        FDataList->SetWidth(Width());
    else
        FDataList->SetWidth(bar->DropDownWidth());
    if (FDataList->Width() < Width())
        FDataList->SetWidth(Width());
    // Sets the list's key to the grid's current edit key, so the list can start at the cell's
    // current row.
    dl->SetKeyValue(grid->FEditKeyValue);
    // Cleared on each opening, so CloseUp copies the spec row's texts only if columns were moved
    // during this opening.
    FListColumnMothed = false;
    dl->SetOnColumnMoved(TDataListColumnMovedEventEh(this, &TDBAxisGridInplaceEdit::DataListColumnMoved));
    dl->SetSortMarkerStyle(int(grid->GetSortMarkerStyle()));
    return true;
}

void TDBAxisGridInplaceEdit::PrepareCalendar()
{
    TAxisBarEh* bar = GetAxisBar();
    // Today is the fallback. An empty or blank text stays on today. Unreadable text uses the
    // field's value, but only when that value is neither null nor zero.
    TDateTime day = Date();
    const QString text = Text();
    if (!text.trimmed().isEmpty()) {
        TDateTime read;
        if (TryStrToDateTime(text, read))
            day = read;
        else if (TField* f = bar ? bar->Field() : nullptr; f && !f->IsNull() && f->AsDateTime() != 0)
            day = f->AsDateTime();
    }
    FPopupMonthCalendar->SetDate(DateOf(day));
    // The handle is created before MinReqRect is read. The calendar is then resized to exactly
    // that rect and keeps its position.
    FPopupMonthCalendar->HandleNeeded();
    const TRect r = FPopupMonthCalendar->MinReqRect();
    FPopupMonthCalendar->SetBounds(FPopupMonthCalendar->Left(), FPopupMonthCalendar->Top(), r.Width(), r.Height());
}

void TDBAxisGridInplaceEdit::PrepareCalculator()
{
    auto* calc = dynamic_cast<IPopupCalculatorEh*>(FPopupCalculator);
    if (!calc)
        return;
    const QString text = Text();
    // A text that is no number raises the reading's conversion error here.
    calc->SetValue(text.isEmpty() ? Variant(0) : Variant(StrToFloat(text)));
    if (TCustomDBAxisGridEh* grid = GetGrid())
        calc->SetFlat(grid->Flat());
    // The calculator takes the keys; a blinking caret in the cell would say otherwise.
    if (HandleAllocated())
        HideCaret(Handle());
    // Clears the selection so that no highlighted text remains while the calculator is open.
    SetSelLength(0);
}

void TDBAxisGridInplaceEdit::PreparePickList()
{
    TAxisBarEh* bar = GetAxisBar();
    TCustomDBAxisGridEh* grid = GetGrid();
    FPickList->SetColor(Color());
    FPickList->SetFont(Font());
    FPickList->SetItemHeight(FPickList->GetTextHeight());
    TStrings* pick = bar->PickList();
    TStrings* keys = bar->KeyList();
    TStrings* items = FPickList->Items();
    // With a key list, only the first min(picks, keys) items are copied, so 5 pick texts with 3
    // keys give 3 items. The Finally guard ends the update even if copying throws.
    if (keys->Count() > 0) {
        // Items without a key cannot be chosen.
        items->BeginUpdate();
        auto done = Finally([&] { items->EndUpdate(); });
        items->Clear();
        const int n = std::min(pick->Count(), keys->Count());
        for (int i = 0; i < n; ++i)
            items->AddObject(pick->Strings(i), pick->Objects(i));
    } else {
        items->Assign(pick);
    }
    // Height is the number of shown rows times the item height, plus the border. A list with no
    // items gets the border only.
    const int shown = std::min(items->Count(), int(bar->DropDownRows()));
    FPickList->SetHeight(shown * FPickList->ItemHeight() + FPickList->GetBorderSize());
    // A width of 0 or less leaves the editor width that DropDown set before calling this.
    if (bar->DropDownWidth() > 0)
        FPickList->SetWidth(bar->DropDownWidth());
    TField* field = bar->Field();
    // A null field selects nothing. With keys, the text is looked up in the full pick list; its
    // indexes match the items, because the items are a prefix of it.
    if (field && field->IsNull())
        FPickList->SetItemIndex(-1);
    else if (keys->Count() > 0)
        FPickList->SetItemIndex(pick->IndexOf(Text()));
    else
        FPickList->SetItemIndex(items->IndexOf(Text()));
    // The client width grows to the widest item text plus 4 pixels. It never shrinks below the
    // width it already has.
    TCanvas* measure = MeasureCanvasEh(FPickList->Font());
    int widest = 0;
    for (int i = 0; i < items->Count(); ++i)
        widest = std::max(widest, measure->TextWidth(items->Strings(i)));
    // The margin goes on the text only: a list opened again at its saved width keeps it.
    FPickList->SetClientWidth(std::max(FPickList->ClientWidth(), widest + 4));
    (void)grid;
}

void TDBAxisGridInplaceEdit::DropDown()
{
    if (FListVisible || !FActiveList)
        return;
    // The editor's width is set first, and each Prepare method may then change it.
    FActiveList->SetWidth(Width());
    // A top-level list reads as the editor it drops from.
    FActiveList->SetBiDiMode(BiDiMode());
    if (FActiveList == FDataList) {
        // If PrepareDataList fails, the list stays closed and no state is changed.
        if (!PrepareDataList())
            return;
    } else if (FActiveList == FPopupMonthCalendar) {
        PrepareCalendar();
    } else if (FActiveList == FPopupCalculator) {
        PrepareCalculator();
    } else if (FActiveList == FPickList) {
        PreparePickList();
    }
    // The list of recently used texts is closed without taking a value, so two pop-ups never show
    // at once.
    if (FMRUList && FMRUList->DroppedDown())
        CloseMRUList(false);
    TPoint pos;
    // pos receives the screen point under the editor. Right-to-left editors align the list to
    // their right edge.
    PlaceDropDownUnderControl(this, FActiveList, UseRightToLeftAlignment() ? taRightJustify : taLeftJustify, pos);
    TAxisBarEh* bar = GetAxisBar();
    if (IAxisBarDataListEh* dl = FActiveList == FDataList ? DataListOf(FDataList) : nullptr) {
        FDataList->SetBounds(pos.X, pos.Y, FDataList->Width(), FDataList->Height());
        dl->SetSizeGripAlwaysShow(bar->DropDownSizing());
        // Column fitting is off while the list is shown and is turned on only after that, so the
        // widths are fitted to the list at its placed size.
        dl->SetAutoFitColWidths(false);
        FDataList->SetVisible(true);
        dl->SetAutoFitColWidths(true);
        // Cleared here, so CloseUp stores rows and width only if the user resized the list during
        // this opening.
        dl->SetSizeGripResized(false);
    } else {
        FActiveList->SetBounds(pos.X, pos.Y, FActiveList->Width(), FActiveList->Height());
        FActiveList->SetVisible(true);
        if (FActiveList == FPickList) {
            FPickList->SetSizeGripAlwaysShow(bar->DropDownSizing());
            FPickList->SetSizeGripResized(false);
        }
    }
    FListVisible = true;
    Invalidate();
    // Focus stays in the editor, and the first visible button is held down for as long as the list
    // is open.
    SetFocus();
    const int first = FirstVisibleButtonIndex();
    if (first >= 0)
        FButtonsBox->BtnCtlLine(first).EditButtonControl->SetAlwaysDown(true);
    FDroppedDown = true;
}

// ============================================================================================
// Closing
// ============================================================================================

void TDBAxisGridInplaceEdit::CloseUp(bool Accept)
{
    TCustomDBAxisGridEh* grid = GetGrid();
    TAxisBarEh* bar = GetAxisBar();
    // Nothing happens without a grid or a bar, when no column is selected (SelectedIndex below 0),
    // or when no list is open.
    if (!grid || !bar || grid->SelectedIndex() < 0 || !FListVisible)
        return;
    // If focus is inside the list, it moves back to the editor before the list is hidden.
    if (HWND focus = GetFocus(); focus && IsControlOrChild(FindControl(focus), FActiveList))
        SetFocus();
    const int first = FirstVisibleButtonIndex();
    if (first >= 0)
        FButtonsBox->BtnCtlLine(first).EditButtonControl->SetAlwaysDown(false);
    // Under FLockCloseList only the button is released. The list stays open and keeps its value.
    if (FLockCloseList)
        return;
    CancelMouseCapture();

    // The list's values are read before HideOpenList, because that call detaches the list source.
    Variant value = Variant::Null();
    bool located = false;
    IAxisBarDataListEh* dl = FActiveList == FDataList ? DataListOf(FDataList) : nullptr;
    QString selectedItem;
    if (dl) {
        value = dl->KeyValue();
        // The key counts as located when LocateKey succeeds, or when the special row is the
        // selected one.
        located = dl->LocateKey() || (dl->SpecRow() && dl->SpecRow()->Selected());
        selectedItem = dl->SelectedItem();
        // What the user gave the list with its grip and its column order opens it next time.
        if (dl->SizeGripResized()) {
            bar->SetDropDownRows(dl->RowCount());
            bar->SetDropDownWidth(FDataList->Width());
        }
        if (FListColumnMothed && dl->SpecRow())
            bar->DropDownSpecRow()->SetCellsText(dl->SpecRow()->CellsText());
    } else if (FActiveList == FPickList) {
        // With keys, the key at the same index is the value: item 2 gives keys[2]. Without keys,
        // the item text itself is the value.
        const int index = FPickList->ItemIndex();
        if (index >= 0) {
            TStrings* keys = bar->KeyList();
            value = keys->Count() > 0 ? Variant(keys->Strings(index)) : Variant(FPickList->Items()->Strings(index));
        }
        if (FPickList->SizeGripResized()) {
            // Rows come from the client height divided by the item height, so 100 pixels at 16 per
            // item give 6 rows. The max(1, ...) keeps a zero item height from dividing by zero.
            bar->SetDropDownRows(FPickList->ClientHeight() / std::max(1, FPickList->ItemHeight()));
            bar->SetDropDownWidth(FPickList->Width());
        }
    }

    HideOpenList(FActiveList);

    // Clears the list's text filter by applying an empty text. This happens only when the
    // drop-down box filters its list source automatically and that source has a dataset.
    auto resetAutoFilter = [&] {
        TDataSource* listSource = bar->DropDownBox()->ListSource();
        if (bar->DropDownBox()->ListSourceAutoFilter() && listSource && listSource->DataSet())
            ApplyListAutoFilter(QString());
    };
    if (Accept) {
        if (dl) {
            TDataSet* ds = grid->DataLink()->DataSet();
            // Keys count as modifiable only when there is a dataset and every key field can be
            // modified. A dataset with no key fields therefore passes.
            bool keysModifiable = ds != nullptr;
            if (ds) {
                std::vector<TField*> keyFields;
                ds->GetFieldList(keyFields, bar->LookupParams()->KeyFieldNames());
                for (TField* f : keyFields)
                    keysModifiable = keysModifiable && f->CanModify();
            }
            // filterBack clears the filter on every way out of this branch, including when an
            // exception is rethrown.
            auto filterBack = Finally(resetAutoFilter);
            if (keysModifiable && grid->CanEditModifyData() && bar->CanModify(true)) {
                try {
                    ds->Edit();
                    // The key and text go to the grid only if the data link is editing after
                    // Edit().
                    if (grid->DataLink()->Editing()) {
                        grid->DataLink()->Modified();
                        grid->FEditKeyValue = value;
                        if (located)
                            grid->FEditText = selectedItem;
                    }
                } catch (Exception&) {
                    // The cell shows the field's own text again, marked as not taken.
                    TField* f = bar->Field();
                    SetText((f ? f->Text() : QString()) + QLatin1Char(' '));
                    throw;
                }
                if (located)
                    SetText(selectedItem);
                SelectAll();
                // UpdateData runs only on the path where the key was written.
                grid->UpdateData();
            }
        } else if (FActiveList == FPopupMonthCalendar) {
            TField* f = bar->Field();
            if (f && bar->CanModify(true) && grid->CanEditModifyData()) {
                f->DataSet()->Edit();
                // The chosen day keeps the time of day the field holds.
                TDateTime timeOfDay = 0;
                if (!f->IsNull())
                    timeOfDay = TimeOf(f->AsDateTime());
                else if (!TryStrToTime(f->Text(), timeOfDay))
                    timeOfDay = 0;
                TDateTime day = DateOf(FPopupMonthCalendar->Date());
                // Days before the zero date are negative, so their time is subtracted to keep its
                // magnitude: day -2 with time 0.25 gives -2.25.
                day = day < 0 ? day - timeOfDay : day + timeOfDay;
                // The text carries the date only, while the value keeps the time of day.
                bar->UpdateDataValues(DateToStr(DateOf(day)), Variant::FromDate(day), false);
            }
        } else if (FActiveList == FPopupCalculator) {
            auto* calc = dynamic_cast<IPopupCalculatorEh*>(FPopupCalculator);
            const Variant v = calc ? calc->GetValue() : Variant();
            // A result that is null, or of a type IsNumberVariant rejects, leaves the cell
            // unchanged.
            if (bar->CanModify(true) && grid->CanEditModifyData() && IsNumberVariant(v)) {
                SetText(FloatToStr(v.AsDouble()));
                grid->FEditText = Text();
                SelectAll();
                grid->UpdateData();
            }
        } else if (FActiveList == FPickList) {
            // value is null when no item was selected. With keys, the cell shows the item text
            // while value holds the key. Without keys, the text is the value itself.
            if (!value.IsNull() && grid->CanEditModifyData()) {
                const int index = FPickList->ItemIndex();
                if (bar->KeyList()->Count() > 0) {
                    if (index >= 0) {
                        SetText(FPickList->Items()->Strings(index));
                        grid->FEditText = Text();
                        UpdateImageIndex();
                        grid->UpdateData();
                    }
                } else {
                    SetText(value.AsString());
                    grid->FEditText = Text();
                    UpdateImageIndex();
                    grid->UpdateData();
                }
            }
        }
    } else if (dl) {
        SetText(grid->FEditText);
        resetAutoFilter();
    } else if (FActiveList == FPickList) {
        SetText(grid->FEditText);
    }
    // Focus returns to the grid unless the grid is hidden, being destroyed, or unable to take
    // focus.
    if (grid->Visible() && !(grid->ComponentState().Contains(csDestroying)) && grid->CanFocus())
        grid->SetFocus();
}

void TDBAxisGridInplaceEdit::HideOpenList(TWinControl* List)
{
    // List may be null; the flags are reset in either case.
    if (List)
        List->SetVisible(false);
    FDroppedDown = false;
    FListVisible = false;
    if (IAxisBarDataListEh* dl = DataListOf(List)) {
        dl->SetAutoFitColWidths(false);
        // Detaching the list source and the lookup dataset leaves a closed list following no
        // dataset.
        dl->SetListSource(nullptr);
    }
    FLookupSource->SetDataSet(nullptr);
    Invalidate();
    // Shows the caret again, because PrepareCalculator hid it.
    if (HandleAllocated())
        ShowCaret(Handle());
}

void TDBAxisGridInplaceEdit::DropOpenList(TWinControl* List)
{
    // Closes a list without taking a value and without clearing the list's filter.
    if (!FListVisible)
        return;
    if (HWND focus = GetFocus(); focus && List && IsControlOrChild(FindControl(focus), List))
        SetFocus();
    const int first = FirstVisibleButtonIndex();
    if (first >= 0)
        FButtonsBox->BtnCtlLine(first).EditButtonControl->SetAlwaysDown(false);
    CancelMouseCapture();
    HideOpenList(List);
    // The cell shows its own text again, not the row a list had moved to.
    if (TCustomDBAxisGridEh* grid = GetGrid(); grid && (!List || List == FPickList || DataListOf(List)))
        SetText(grid->FEditText);
}

void TDBAxisGridInplaceEdit::LookupSourceStateChange(TObject*)
{
    // The open list's table was closed or freed.
    if (FListVisible && FActiveList && FActiveList == FDataList && FLookupSource->State() == dsInactive &&
        !ComponentState().Contains(csDestroying))
        DropOpenList(FActiveList);
}

void TDBAxisGridInplaceEdit::PickListMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y)
{
    // A release inside the list's client area accepts; a release outside closes without a value.
    if (Button == mbLeft && FPickList)
        CloseUp(PtInRect(FPickList->ClientRect(), TPoint(X, Y)));
}

void TDBAxisGridInplaceEdit::PickListGetImageIndex(TObject*, int, int&) {}

void TDBAxisGridInplaceEdit::DataListMouseCloseUp(TObject*, bool Accept)
{
    // Forwards the data list's close request and its Accept flag to CloseUp.
    CloseUp(Accept);
}

void TDBAxisGridInplaceEdit::DataListColumnMoved(TObject*, int, int)
{
    // Marks the columns as moved, so CloseUp copies the special row's texts to the bar.
    FListColumnMothed = true;
}

void TDBAxisGridInplaceEdit::ApplyListAutoFilter(const QString& Text)
{
    TAxisBarEh* bar = GetAxisBar();
    if (!bar)
        return;
    TColumnDropDownBoxEh* box = bar->DropDownBox();
    TDataSource* listSource = box->ListSource();
    IAxisBarDataListEh* dl = DataListOf(FDataList);
    // The filter acts on the list's current list field. If there is no data list, the field name
    // is empty.
    const QString fieldName = dl ? dl->ListFieldName(dl->ListFieldIndex()) : QString();
    // Without a list source, null is passed as the dataset.
    bar->DropDownBoxApplyTextFilter(listSource ? listSource->DataSet() : nullptr, fieldName, Text,
                                    box->ListSourceAutoFilterType());
    // Only a "contains" filter updates the highlighted substring in the list.
    if (dl && box->ListSourceAutoFilterType() == lsftContainsEh)
        dl->ResetHighlightSubstr(Text);
}

// ============================================================================================
// The list of recently used texts
// ============================================================================================

void TDBAxisGridInplaceEdit::CreateMRUListControl()
{
    // The box is sorted, hidden and without a parent window, so it shows as a top-level pop-up.
    auto* box = Create<TMRUListboxEh>(this);
    box->SetVisible(false);
    box->SetCtl3D(false);
    box->SetParentWindow(nullptr);
    box->SetSorted(true);
    box->OnMouseUp = TMouseEvent(this, &TDBAxisGridInplaceEdit::MRUListMouseUp);
    FMRUListControl = box;
}

TWinControl* TDBAxisGridInplaceEdit::GetMRUListControl()
{
    // Created on first use.
    if (!FMRUListControl)
        CreateMRUListControl();
    return FMRUListControl;
}

TRect TDBAxisGridInplaceEdit::EditTextScreenRect()
{
    TRect r;
    GetEditTextRect(r);
    // The edit text rect moved to screen coordinates, with its size unchanged.
    const TPoint topLeft = ClientToScreen(TPoint(r.Left, r.Top));
    return Bounds(topLeft.X, topLeft.Y, r.Width(), r.Height());
}

void TDBAxisGridInplaceEdit::PlaceMRUList(TWinControl* Box)
{
    TPoint pos;
    // The box is placed left-justified under the edit text and kept inside the work area.
    PlaceDropDownInWorkArea(EditTextScreenRect(), Box, taLeftJustify, pos);
    Box->SetBounds(pos.X, pos.Y, Box->Width(), Box->Height());
    Box->SetVisible(true);
}

void TDBAxisGridInplaceEdit::ShowMRUList()
{
    if (!FMRUList)
        return;
    auto* box = static_cast<TMRUListboxEh*>(GetMRUListControl());
    TStrings* items = box->Items();
    bool whole = true;
    // The box is refilled with the entries that FilterItemsTo keeps for the current text. A false
    // result makes the list object close up without accepting.
    box->Refill([&](TStrings* Items) { whole = FMRUList->FilterItemsTo(Items, Text()); });
    if (!whole)
        FMRUList->CloseUp(false);
    const int rows = FMRUList->Rows();
    // If the box is already open, an empty result closes it. Otherwise it is resized to the
    // matches and placed again.
    if (FMRUList->DroppedDown()) {
        if (items->Count() == 0) {
            CloseMRUList(false);
            return;
        }
        box->SetRowCount(std::min(items->Count(), rows));
        // Placed again under the text; what the user did with the grip stays.
        const bool resized = box->SizeGripResized();
        PlaceMRUList(box);
        box->SetSizeGripResized(resized);
        return;
    }
    // Nothing opens when there are no matches, or while a drop-down list is open.
    if (items->Count() == 0 || FListVisible)
        return;
    box->SetColor(Color());
    box->SetFont(Font());
    box->SetItemHeight(box->GetTextHeight());
    box->SetItemIndex(-1);
    box->SetRowCount(std::min(items->Count(), rows));
    const int textWidth = EditTextScreenRect().Width();
    // The saved width is used only when it is wider than the edit text: 150 against 120 gives 150,
    // and a saved 0 gives 120.
    box->SetWidth(FMRUList->Width() > 0 && FMRUList->Width() > textWidth ? FMRUList->Width() : textWidth);
    PlaceMRUList(box);
    box->SetSizeGripAlwaysShow(true);
    FMRUList->SetDroppedDown(true);
    // Cleared, so a later refill can tell whether the user has used the grip.
    box->SetSizeGripResized(false);
}

void TDBAxisGridInplaceEdit::AxisBarRemoving(TAxisBarEh* Bar)
{
    // Acts only when the removed bar owns this editor's list. The pointer is then cleared, so
    // nothing reaches the list afterwards.
    if (!FMRUList || !Bar || FMRUList != Bar->MRUList())
        return;
    CloseMRUList(false);
    FMRUList = nullptr;
}

void TDBAxisGridInplaceEdit::CloseMRUList(bool Accept)
{
    if (!FMRUList || !FMRUList->DroppedDown())
        return;
    CancelMouseCapture();
    auto* box = static_cast<TMRUListboxEh*>(GetMRUListControl());
    // Read before hiding, so focus goes back to the editor only when the box had it.
    const bool hadFocus = box->Focused();
    box->SetVisible(false);
    if (hadFocus)
        SetFocus();
    FMRUList->SetDroppedDown(false);
    TCustomDBAxisGridEh* grid = GetGrid();
    // Text is taken only when accepting, when the editor is not read-only, and when the data
    // link's Edit() returns true. With no item selected the text stays, but the editor still
    // selects all of it.
    if (Accept && !ReadOnly() && grid && grid->DataLink()->Edit()) {
        const int index = box->ItemIndex();
        if (index >= 0) {
            SetText(box->Items()->Strings(index));
            grid->FEditText = Text();
        }
        if (Focused())
            SelectAll();
    }
}

void TDBAxisGridInplaceEdit::MRUListMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y)
{
    // Only a left-button release counts; inside the client area it accepts.
    if (Button == mbLeft && FMRUListControl)
        CloseMRUList(PtInRect(FMRUListControl->ClientRect(), TPoint(X, Y)));
}

// ============================================================================================
// Drop-down forms
// ============================================================================================

TDropDownFormCallParamsEh* TDBAxisGridInplaceEdit::DropDownFormParamsOf(TEditButtonEh* EditButton)
{
    // The button's own form parameters come first. Without a button, the bar's parameters are
    // used.
    if (EditButton)
        return EditButton->DropDownFormParams();
    TAxisBarEh* bar = GetAxisBar();
    return bar ? bar->DropDownFormParams() : nullptr;
}

void TDBAxisGridInplaceEdit::ReleaseButtonControls()
{
    // Releases every button that is held down, not just the one that opened the form.
    for (const TEditButtonControlLineRec& line : FButtonsBox->BtnCtlList())
        if (line.EditButtonControl)
            line.EditButtonControl->SetAlwaysDown(false);
}

void TDBAxisGridInplaceEdit::ShowDropDownForm(TEditButtonEh* EditButton, TEditButtonControlEh* ButtonControl,
                                              bool& Handled)
{
    TAxisBarEh* bar = GetAxisBar();
    TCustomDBAxisGridEh* grid = GetGrid();
    if (!bar || !grid)
        return;
    // While the main button is held down by an open list, no form opens.
    if (FButtonsBox->ButtonsCount() > 0) {
        TEditButtonControlEh* main = FButtonsBox->BtnCtlLine(0).EditButtonControl;
        if (main && main->AlwaysDown())
            return;
    }
    // The tag names the button, or the bar when there is no button. It matches the lParam that
    // DropDownFormClosed posts.
    const LPARAM tag = EditButton ? LPARAM(EditButton) : LPARAM(bar);
    if (FFixedDownButton == 0 && HandleAllocated()) {
        TMsg msg;
        // The click that closed the form must not open it again.
        if (PeekMessage(msg, Handle(), WM_AXISGRIDFORMCLOSED_EH, WM_AXISGRIDFORMCLOSED_EH, PM_NOREMOVE) &&
            msg.wParam == WPARAM(Handle()) && msg.lParam == tag) {
            Handled = true;
            return;
        }
    }
    TDropDownFormCallParamsEh* params = DropDownFormParamsOf(EditButton);
    if (!params)
        return;
    bool freeOnClose = false;
    // FormOfSettings returns the form and sets whether it is freed when it closes.
    TCustomForm* form = params->FormOfSettings(this, freeOnClose);
    auto sysParams = CreateUnique<TAxisGridDropDownFormSysParams>();
    sysParams->SetAxisBar(bar);
    sysParams->SetEditButton(EditButton);
    // The system parameters move into opening. DropDownFormClosed deletes them together with the
    // dynamic parameters.
    TDropDownFormOpeningEh opening(this, ButtonControl, std::move(sysParams));
    // The cell's text is read only when the filler asks for the value.
    opening.InitDynParams = [&](TDynVarsEh* DynParams) {
        params->FillDynParams(DynParams, grid->DataLink()->DataSet(), bar->FieldName(),
                              [this] { return Variant(Text()); });
    };
    opening.DataReadOnly = [&] {
        TField* f = bar->Field();
        return f && f->ReadOnly();
    };
    // The opening hook is installed only when the bar has a handler. It passes a null button,
    // unlike BarOpenDropDownForm.
    if (bar->OnOpenDropDownForm)
        opening.Opening = [&](TCustomForm*& Form, TDynVarsEh* DynParams) {
            bar->OnOpenDropDownForm(grid, bar, nullptr, Form, DynParams);
        };
    // Starting resets FFixedDownButton, so the check for a closing click applies again.
    opening.Starting = [this] { FFixedDownButton = 0; };
    GetControlScreenRect(this, opening.Bounds);
    opening.Callback = TDropDownFormCallbackProcEh(this, &TDBAxisGridInplaceEdit::DropDownFormClosed);
    OpenDropDownFormEh(*params, form, freeOnClose, opening, Handled);
}

void TDBAxisGridInplaceEdit::DropDownFormClosed(TCustomForm* Form, bool Accept, TDynVarsEh* DynParams,
                                                TDropDownFormSysParams* SysParams)
{
    auto* sys = dynamic_cast<TAxisGridDropDownFormSysParams*>(SysParams);
    TAxisBarEh* bar = sys ? sys->AxisBar() : GetAxisBar();
    TEditButtonEh* button = sys ? sys->EditButton() : nullptr;
    TCustomDBAxisGridEh* grid = GetGrid();
    ReleaseButtonControls();
    // Both parameter objects are deleted on every way out, including the early return below.
    auto finish = Finally([&] {
        delete DynParams;
        delete SysParams;
    });
    if (!bar || !grid)
        return;
    TDropDownFormCallParamsEh* params = button ? button->DropDownFormParams() : bar->DropDownFormParams();
    try {
        // Values come back when the form passes the field value or the record values, or when it
        // names fields to assign back.
        const bool writesBack = params->PassParams() == pspFieldValueEh ||
                                params->PassParams() == pspRecordValuesEh || !params->AssignBackFieldNames().isEmpty();
        TDataSet* ds = grid->DataLink()->DataSet();
        auto* ddForm = dynamic_cast<IDropDownFormEh*>(Form);
        TField* barField = bar->Field();
        // Read-only data takes nothing back, whatever the form returned.
        const bool readOnly = (ddForm && ddForm->GetReadOnly()) || !bar->CanModify(false);
        if (Accept && writesBack && ds && !readOnly) {
            bool startedEdit = false;
            // An edit is started and posted only when the dataset was not already editing or
            // inserting. An edit that was already in progress stays open.
            if (ds->State() != dsEdit && ds->State() != dsInsert) {
                ds->Edit();
                startedEdit = true;
            }
            if (!params->AssignBackFieldNames().isEmpty()) {
                std::vector<TField*> fields;
                ds->GetFieldList(fields, params->AssignBackFieldNames());
                // A field the form returned nothing for keeps its value.
                for (TField* f : fields)
                    if (TDynVarEh* v = DynParams->FindDynVar(f->FieldName()); v && !f->ReadOnly())
                        f->SetValue(v->Value());
            } else if (barField) {
                if (TDynVarEh* v = DynParams->FindDynVar(barField->FieldName()))
                    barField->SetAsString(v->Value().IsNull() ? QString() : v->Value().AsString());
            }
            if (startedEdit)
                ds->Post();
        }
        Form->Hide();
        if (params->SaveFormSize())
            params->StoreFormSize(Form);
        if (bar->OnCloseDropDownForm)
            bar->OnCloseDropDownForm(grid, bar, nullptr, Accept, Form, DynParams);
        // The posted message lets ShowDropDownForm ignore the click that closed this form.
        if (HandleAllocated())
            PostMessage(Handle(), WM_AXISGRIDFORMCLOSED_EH, WPARAM(Handle()),
                        button ? LPARAM(button) : LPARAM(bar));
    } catch (...) {
        // Any exception is reported against the form and not rethrown.
        ReportDropDownFormError(Form, this);
    }
}

void TDBAxisGridInplaceEdit::BarOpenDropDownForm(TControl*, TEditButtonEh* Button, TCustomForm*& DropDownForm,
                                                 TDynVarsEh* DynParams)
{
    TAxisBarEh* bar = GetAxisBar();
    // Passes the clicked button on to the bar's handler.
    if (bar && bar->OnOpenDropDownForm)
        bar->OnOpenDropDownForm(GetGrid(), bar, Button, DropDownForm, DynParams);
}

void TDBAxisGridInplaceEdit::BarCloseDropDownForm(TControl*, TEditButtonEh* Button, bool Accept,
                                                  TCustomForm* DropDownForm, TDynVarsEh* DynParams)
{
    // Buttons are released before the bar's handler runs.
    ReleaseButtonControls();
    TAxisBarEh* bar = GetAxisBar();
    if (bar && bar->OnCloseDropDownForm)
        bar->OnCloseDropDownForm(GetGrid(), bar, Button, Accept, DropDownForm, DynParams);
}

void TDBAxisGridInplaceEdit::SetVarValue(const Variant& Value)
{
    // Null and empty variants both become empty text, and the bar then takes that text.
    SetText(Value.IsNull() || Value.IsEmpty() ? QString() : Value.AsString());
    if (TAxisBarEh* bar = GetAxisBar())
        bar->SetValueAsText(Text());
}

void TDBAxisGridInplaceEdit::GetVarValue(Variant& Value)
{
    // The value is always the cell's text as a string variant.
    Value = Variant(Text());
}

void TDBAxisGridInplaceEdit::GetActualDropDownForm(TCustomForm*& Form, bool& FreeOnClose)
{
    Form = nullptr;
    TAxisBarEh* bar = GetAxisBar();
    TField* f = bar ? bar->Field() : nullptr;
    // A graphic field gets no form.
    if (f && f->DataType() == ftGraphic)
        return;
    Form = TMemoEditWinEh::GetGlobalRef();
    // The shared memo form is never freed on close. When there is no form, FreeOnClose is left
    // unchanged.
    if (Form)
        FreeOnClose = false;
}
