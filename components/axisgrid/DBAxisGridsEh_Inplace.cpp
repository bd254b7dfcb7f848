// The in-place data editor: edit styles, edit buttons, keys, pasting, stepping, the image
// beside the text and the list of recently used texts.
#include "DBAxisGridsEh_Inplace.h"

#include "DBAxisGridsEh_Grid.h"
#include "DBAxisGridsEh_CellParams.h"
#include "DBAxisGridsEh_Draw.h"
#include "DBAxisGridsEh_DropDowns.h"
#include "DBAxisGridsEh_Collections.h"
#include "components/editors/DBCtrlsEh_ButtonsBox.h"
#include "components/foundation/PlatformBridgeEh.h"
#include "components/foundation/ToolCtrlsEh_DropDowns.h"
#include "components/foundation/core/ToolCtrlsEh_Core.h"
#include "platform/db/DB.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/winapi/Messages.h"
#include "platform/winapi/WinUser.h"

namespace {

// True only for a non-null field of date, date-time or timestamp type; a time-only field gives
// false, so it never selects a calendar.
bool IsDateField(TField* F)
{
    return F && (F->DataType() == ftDate || F->DataType() == ftDateTime || F->DataType() == ftTimeStamp);
}

// Covers the integer, float, currency and BCD field types; UpdateImageIndex uses it to decide
// whether a field's value can serve as an image index.
bool IsNumericType(TFieldType T)
{
    return T == ftSmallint || T == ftInteger || T == ftWord || T == ftFloat || T == ftCurrency || T == ftBCD ||
           T == ftFMTBcd;
}

// A null list counts as empty, so callers need not test the pointer first.
bool HasEntries(TStrings* S) { return S && S->Count() > 0; }

// A bar with a pick list and no key list, or with both.
bool IsPickListBar(TAxisBarEh* Bar)
{
    const TAxisBarEhType t = Bar->GetBarType();
    return t == ctPickList || t == ctKeyPickList;
}

// True whenever the drop-down box has a list source, whether or not that source's dataset is open.
bool IsListSourceBar(TAxisBarEh* Bar) { return Bar->DropDownBox()->ListSource() != nullptr; }

// True when the parameters give either a form object or a form class name; null parameters give
// false.
bool FormIsNamed(TDropDownFormCallParamsEh* P)
{
    return P && (P->DropDownForm() || !P->DropDownFormClassName().isEmpty());
}

// SelLength may be negative for a selection made backwards, so the ends are ordered with min and
// max. For example, SelStart 5 and SelLength -3 give the range 2 to 5.
int SelFrom(TCustomEdit* E) { return std::min(E->SelStart(), E->SelStart() + E->SelLength()); }
int SelTo(TCustomEdit* E) { return std::max(E->SelStart(), E->SelStart() + E->SelLength()); }

}  // namespace

// ---------------------------------------------------------------- edit style groups

bool IsLookupEditStyle(TEditStyle Style)
{
    // Lookup and data-list styles, each in its plain and Alt form; these are the styles whose
    // typed text is matched against a list dataset.
    return Style == esLookupDataList || Style == esAltLookupDataList || Style == esDataList ||
           Style == esAltDataList;
}

bool IsPickListEditStyle(TEditStyle Style) { return Style == esPickList || Style == esAltPickList; }
bool IsCalendarEditStyle(TEditStyle Style) { return Style == esDateCalendar || Style == esAltCalendar; }
bool IsUpDownEditStyle(TEditStyle Style) { return Style == esUpDown || Style == esAltUpDown; }
bool IsDropDownEditStyle(TEditStyle Style) { return Style == esDropDown || Style == esAltDropDown; }

// Styles whose button opens a pick list, a data list or a calendar. Plain drop-down and up-down
// are left out, so WndProc routes keys to a list for a drop-down style only on numeric fields.
bool IsListEditStyle(TEditStyle Style)
{
    return IsPickListEditStyle(Style) || IsLookupEditStyle(Style) || IsCalendarEditStyle(Style);
}

// Maps the bar's button style to an edit style, trying the candidates in a fixed order. Under
// cbsAuto the order is lookup, writable pick list, list source, writable date field, named
// drop-down form, then simple. For example, a writable date field with none of the others gets
// esDateCalendar under cbsAuto, but esDropDown under cbsDropDown, which never checks dates. A null
// bar gives esSimple.
TEditStyle GetAxisBarEditStyle(TAxisBarEh* Bar)
{
    if (!Bar)
        return esSimple;
    TField* field = Bar->Field();
    const bool lookup = Bar->LookupParams()->LookupActive();
    // A read-only bar never takes a pick-list style, so a read-only pick-list bar falls through to
    // the later choices.
    const bool pick = IsPickListBar(Bar) && !Bar->ReadOnly();
    const bool listSource = IsListSourceBar(Bar);
    // Under cbsAltDropDown a date field gets the Alt calendar even when the bar is read-only,
    // unlike under cbsAuto.
    switch (Bar->ButtonStyle()) {
    case cbsAuto:
        if (lookup)
            return esLookupDataList;
        if (pick)
            return esPickList;
        if (listSource)
            return esDataList;
        if (IsDateField(field) && !Bar->ReadOnly())
            return esDateCalendar;
        if (FormIsNamed(Bar->EditButton()->DropDownFormParams()))
            return esDropDown;
        return esSimple;
    case cbsEllipsis: return esEllipsis;
    case cbsNone: return esSimple;
    case cbsUpDown: return esUpDown;
    case cbsDropDown:
        if (lookup)
            return esLookupDataList;
        if (pick)
            return esPickList;
        if (listSource)
            return esDataList;
        return esDropDown;
    case cbsAltUpDown: return esAltUpDown;
    case cbsAltDropDown:
        if (lookup)
            return esAltLookupDataList;
        if (pick)
            return esAltPickList;
        if (listSource)
            return esAltDataList;
        if (IsDateField(field))
            return esAltCalendar;
        return esAltDropDown;
    }
    // Reached only for a ButtonStyle value that no case lists.
    return esSimple;
}

// ---------------------------------------------------------------- construction

TDBAxisGridInplaceEdit::TDBAxisGridInplaceEdit(TComponent* AOwner) : TInplaceEdit(AOwner)
{
    DoubleBuffered = false;
}

// Frees the canvas and the buttons box made in AfterConstruction and nulls both pointers.
TDBAxisGridInplaceEdit::~TDBAxisGridInplaceEdit()
{
    delete FCanvas;
    FCanvas = nullptr;
    delete FButtonsBox;
    FButtonsBox = nullptr;
}

// Builds the editor's helpers: a data source whose state changes reach LookupSourceStateChange, a
// canvas for PaintImage and the buttons box, with the box's events wired to the handlers below.
void TDBAxisGridInplaceEdit::AfterConstruction()
{
    TInplaceEdit::AfterConstruction();
    FLookupSource = Create<TDataSource>(this);
    FLookupSource->OnStateChange = TNotifyEvent(this, &TDBAxisGridInplaceEdit::LookupSourceStateChange);
    // The canvas is bound to this control, so PaintImage draws onto the editor's own surface.
    auto* canvas = new TControlCanvas;
    canvas->Control = this;
    FCanvas = canvas;
    FButtonsBox = Create<TEditButtonsBoxEh>(this);
    // The box starts hidden and empty; UpdateEditButtons gives it its real width and position.
    FButtonsBox->SetVisible(false);
    FButtonsBox->SetBounds(0, 0, 0, 0);
    FButtonsBox->SetParent(this);
    FButtonsBox->SetOnDown(TButtonDownEventEh(this, &TDBAxisGridInplaceEdit::ButtonsBoxDown));
    FButtonsBox->SetOnButtonClick(TNotifyEvent(this, &TDBAxisGridInplaceEdit::ButtonsBoxClick));
    FButtonsBox->SetOnButtonMouseMove(TMouseMoveEvent(this, &TDBAxisGridInplaceEdit::ButtonsBoxMouseMove));
    FButtonsBox->SetOnButtonMouseUp(TMouseEvent(this, &TDBAxisGridInplaceEdit::ButtonsBoxMouseUp));
    // The box asks this editor to create each button control, so every button ends up as a child
    // of the editor.
    FButtonsBox->SetOnCreateEditButtonControl(
        TCreateEditButtonControlEvent(this, &TDBAxisGridInplaceEdit::CreateEditButtonControl));
}

// The window style is fixed when the window is created, so SetWordWrap recreates the window for a
// change in wrapping to take effect.
void TDBAxisGridInplaceEdit::CreateParams(TCreateParams& Params)
{
    TInplaceEdit::CreateParams(Params);
    if (FWordWrap) {
        Params.Style &= ~DWORD(ES_AUTOHSCROLL);
        Params.Style |= ES_MULTILINE;
    } else {
        // The edit derives its base style from its current wrapping; an editor that wrapped
        // for the last cell must scroll sideways again for this one.
        Params.Style |= ES_AUTOHSCROLL;
    }
    // The buttons box is a child window of the edit; clipping children keeps the edit's own
    // painting off it.
    Params.Style |= WS_CLIPCHILDREN;
}

// Null when FGrid is not an axis grid; most methods below return early in that case.
TCustomDBAxisGridEh* TDBAxisGridInplaceEdit::GetGrid() const
{
    return dynamic_cast<TCustomDBAxisGridEh*>(FGrid);
}

// The bar of the grid's selected column. It is null when there is no grid, no bar collection, or
// the index is out of range (for example -1).
TAxisBarEh* TDBAxisGridInplaceEdit::GetAxisBar() const
{
    TCustomDBAxisGridEh* grid = GetGrid();
    if (!grid || !grid->AxisBars())
        return nullptr;
    const int i = grid->SelectedIndex();
    if (i < 0 || i >= grid->AxisBars()->Count())
        return nullptr;
    return grid->AxisBars()->Items(i);
}

// Slot 0 of the box holds the bar's main edit button and later slots hold the extra buttons. The
// method returns -1 when no button control is visible.
int TDBAxisGridInplaceEdit::FirstVisibleButtonIndex()
{
    for (int i = 0; i < FButtonsBox->ButtonsCount(); ++i) {
        const TEditButtonControlLineRec& line = FButtonsBox->BtnCtlList()[size_t(i)];
        if (line.EditButtonControl && line.EditButtonControl->Visible())
            return i;
    }
    return -1;
}

// Sets the style directly, without the recomputation that SetEditButtonStyle runs through
// UpdateEditStyle.
void TDBAxisGridInplaceEdit::SetEditStyle(TEditStyle Value)
{
    FEditStyle = Value;
    Invalidate();
}

// Stores the style derived from the bar; UpdateEditStyle then turns it into FEditStyle.
void TDBAxisGridInplaceEdit::SetEditButtonStyle(TEditStyle Value)
{
    FEditButtonStyle = Value;
    UpdateEditStyle();
    Invalidate();
}

// An unchanged value returns early, because each change recreates the window handle.
void TDBAxisGridInplaceEdit::SetWordWrap(bool Value)
{
    if (Value == FWordWrap)
        return;
    FWordWrap = Value;
    RecreateWnd();
}

// The initial bounds of 10 by 17 only size the button until the box lays its buttons out.
void TDBAxisGridInplaceEdit::CreateEditButtonControl(TEditButtonControlEh*& Control)
{
    Control = Create<TEditButtonControlEh>(this);
    Control->ControlStyle.Include(csReplicatable);
    Control->SetBounds(0, 0, 10, 17);
    Control->SetVisible(true);
    Control->SetParent(this);
}

// ---------------------------------------------------------------- style and buttons

void TDBAxisGridInplaceEdit::UpdateEditStyle()
{
    // A non-simple style derived from the bar wins. Otherwise the style follows the first visible
    // button's style. A drop-down button on a lookup bar yields esLookupDataList only when the key
    // fields can be modified and the bar, the grid and its active data link are all writable. When
    // it is not a lookup bar, the button yields a pick list, a calendar or a simple style.
    TAxisBarEh* bar = GetAxisBar();
    if (FEditButtonStyle != esSimple) {
        FEditStyle = FEditButtonStyle;
    } else {
        const int first = FirstVisibleButtonIndex();
        if (first < 0 || !bar) {
            FEditStyle = esSimple;
        } else {
            TEditButtonControlEh* control = FButtonsBox->BtnCtlList()[size_t(first)].EditButtonControl;
            TCustomDBAxisGridEh* grid = GetGrid();
            switch (control->Style()) {
            case ebsDropDownEh:
            case ebsAltDropDownEh:
                if (TField* field = bar->Field()) {
                    TDBLookupDataEh* lookup = bar->LookupParams();
                    if (lookup->LookupIsSetUp()) {
                        const TFieldsArrEh keys = lookup->GetKeyFields();
                        if (!keys.empty() && FieldsArrayCanModify(keys) && !bar->ReadOnly() && grid &&
                            !grid->ReadOnly() && grid->DataLink()->Active() && !grid->DataLink()->ReadOnly())
                            FEditStyle = esLookupDataList;
                    } else if (HasEntries(bar->PickList()) && !bar->ReadOnly()) {
                        FEditStyle = esPickList;
                    } else if (IsDateField(field) && !bar->ReadOnly()) {
                        FEditStyle = esDateCalendar;
                    } else {
                        FEditStyle = esSimple;
                    }
                }
                break;
            case ebsEllipsisEh: FEditStyle = esEllipsis; break;
            case ebsUpDownEh: FEditStyle = esUpDown; break;
            case ebsAltUpDownEh: FEditStyle = esAltUpDown; break;
            default: break;
            }
        }
    }
    // The active list is chosen last, so it matches the style that was finally set.
    InitActiveList();
}

void TDBAxisGridInplaceEdit::UpdateEditButtons()
{
    // Without a bar, the box is hidden and keeps its old buttons.
    TAxisBarEh* bar = GetAxisBar();
    if (!bar) {
        FButtonsBox->SetVisible(false);
        return;
    }
    FButtonsBox->BeginLayout();
    {
        // The guard runs EndLayout when the block is left, even if an assignment throws. The width
        // read below is therefore the laid-out width.
        auto end = Finally([&] { FButtonsBox->EndLayout(); });
        FButtonsBox->SetButtonsCount(bar->EditButtons()->Count() + 1);
        FButtonsBox->SetFlat(FGrid && FGrid->Flat());
        FButtonsBox->SetMaxButtonHeight(Height());
        FButtonsBox->BtnCtlLine(0).EditButton = bar->EditButton();
        for (int i = 0; i < bar->EditButtons()->Count(); ++i)
            FButtonsBox->BtnCtlLine(i + 1).EditButton = bar->EditButtons()->Items(i);
    }
    // A total width of zero hides the box and zeroes its bounds, so GetEditTextRect reserves no
    // room for it.
    const int w = FButtonsBox->ButtonsWidth();
    if (w <= 0) {
        FButtonsBox->SetVisible(false);
        FButtonsBox->SetBounds(0, 0, 0, 0);
        return;
    }
    // The buttons take the full height at the end of the edit where the text ends: the left end
    // for right-to-left alignment, the right end otherwise.
    if (UseRightToLeftAlignment())
        FButtonsBox->SetBounds(0, 0, w, Height());
    else
        FButtonsBox->SetBounds(Width() - w, 0, w, Height());
    FButtonsBox->SetVisible(true);
}

void TDBAxisGridInplaceEdit::UpdateButtonsDefaultActions()
{
    // At most one button gets the parent-defined default action. It goes to the main button when
    // it is visible and the bar has no click or down handler; otherwise it goes to the first extra
    // button with neither OnClick nor OnDown. For example, if the bar has a click handler, button
    // 1 has OnClick and buttons 2 and 3 have none, only button 2 takes it.
    TAxisBarEh* bar = GetAxisBar();
    FButtonsBox->SetBorderActive(true);
    FButtonsBox->UpdateEditButtonControlsState();
    // The box's border and button states are refreshed even without a bar; only the default
    // actions need one.
    if (!bar)
        return;
    bool given = false;
    TEditButtonEh* main = bar->EditButton();
    if (main->GetVisible() && !bar->OnEditButtonClick && !bar->OnEditButtonDown) {
        main->SetParentDefinedDefaultAction(true);
        given = true;
    } else {
        main->SetParentDefinedDefaultAction(false);
    }
    for (int i = 0; i < bar->EditButtons()->Count(); ++i) {
        TEditButtonEh* b = bar->EditButtons()->Items(i);
        const bool take = !given && !b->OnClick() && !b->OnDown();
        b->SetParentDefinedDefaultAction(take);
        given = given || take;
    }
}

// The order matters. The buttons are laid out first, because UpdateEditStyle reads the first
// visible button and GetEditTextRect subtracts the box's width. Only then is the formatting
// rectangle set without a redraw, and the caret scrolled into it.
void TDBAxisGridInplaceEdit::BoundsChanged()
{
    UpdateEditButtons();
    UpdateButtonsDefaultActions();
    UpdateEditStyle();
    TRect r;
    GetEditTextRect(r);
    Perform(EM_SETRECTNP, 0, LPARAM(&r));
    Perform(EM_SCROLLCARET, 0, 0);
}

// Computes the rectangle the edit formats its text in: a base rectangle with the grid's indent on
// the left, nudged to fit the font, mirrored for right-to-left, then narrowed by the buttons, the
// image and the tree area.
void TDBAxisGridInplaceEdit::GetEditTextRect(TRect& ARect)
{
    TCustomDBAxisGridEh* grid = GetGrid();
    TAxisBarEh* bar = GetAxisBar();
    const bool flat = grid && grid->Flat();
    // A flat grid leaves a one-pixel margin at the top and bottom; otherwise two pixels at the top
    // and none at the bottom. The right edge always leaves two pixels.
    ARect = flat ? TRect(0, 1, Width() - 2, Height() - 1) : TRect(0, 2, Width() - 2, Height());
    ARect.Left = grid ? grid->GetEditorTextIndent(bar) : 3;
    // The absolute value is taken so that a font height of either sign counts as its size.
    const int fontHeight = std::abs(Font()->GetHeight());
    // Example for a flat grid 18 pixels high: the rectangle spans 1 to 17, a height of 16. A
    // 17-pixel font gives 16 >= 16, so the top moves to 0 and the height becomes 17; the bottom
    // then stays, since 17 is not less than 17.
    if (fontHeight - 1 >= ARect.Height())
        --ARect.Top;
    if (ARect.Height() < fontHeight && ARect.Bottom < Height())
        ++ARect.Bottom;
    // The rectangle is mirrored across the width. With a width of 100, Left 3 and Right 98 become
    // Left 2 and Right 97.
    const bool rtl = UseRightToLeftAlignment();
    if (rtl) {
        // The text's indent stands at the right end, the narrow margin at the left.
        const int left = Width() - ARect.Right;
        ARect.Right = Width() - ARect.Left;
        ARect.Left = left;
    }
    // Example: a 16-pixel button box moves the right edge from 98 to 82 in left-to-right mode.
    if (FButtonsBox->Visible()) {
        if (rtl)
            ARect.Left += FButtonsBox->Width();
        else
            ARect.Right -= FButtonsBox->Width();
    }
    // The image takes its width plus a 5-pixel gap on the side where the text starts, matching the
    // spot where PaintImage draws it.
    if (bar && bar->ImageList() && bar->ShowImageAndText()) {
        const int w = bar->ImageList()->Width() + 5;
        if (rtl)
            ARect.Right -= w;
        else
            ARect.Left += w;
    }
    // The tree stands in the first column shown.
    if (grid && bar && grid->HasIntMemTable() && grid->GetCellTreeElmentsAreaWidth() > 0 &&
        grid->VisibleAxisBars()->Count() > 0 && grid->VisibleAxisBars()->Items(0) == bar) {
        const int w = grid->GetCellTreeElmentsAreaWidth();
        if (rtl)
            ARect.Right -= w;
        else
            ARect.Left += w;
    }
}

// ---------------------------------------------------------------- contents

void TDBAxisGridInplaceEdit::UpdateContents()
{
    // Loads the selected cell into the editor. The order is: style, font and reading order; then
    // the cell parameters and their events; then read-only state; wrapping; text through the mask;
    // length limit; and a reset of the change and undo state. Without a grid or bar, only the base
    // behaviour runs.
    FFixedDownButton = -1;
    TCustomDBAxisGridEh* grid = GetGrid();
    TAxisBarEh* bar = GetAxisBar();
    if (!grid || !bar) {
        TInplaceEdit::UpdateContents();
        return;
    }
    // The style is set before anything else, because SetEditButtonStyle reruns UpdateEditStyle and
    // InitActiveList.
    SetEditButtonStyle(GetAxisBarEditStyle(bar));
    Font()->Assign(bar->Font());
    // The editor reads as its column, whose reading order follows the grid's.
    SetBiDiMode(bar->BiDiMode());

    // The grid's shared cell parameters, filled by the bar, then open to the grid's and the
    // bar's cell events.
    TAxisColCellParamsEh spare;
    // When the grid offers no shared parameters, a local object on this stack frame is filled
    // instead.
    TAxisColCellParamsEh* params = grid->GetSharedColCellParams();
    if (!params)
        params = &spare;
    bar->FillColCellParams(params);
    params->FBackground = bar->Color();
    params->FFont = Font();
    // The editor's cell always counts as focused, with no other drawing state.
    params->FState = TGridDrawState{gdFocused};
    params->FText = bar->GetInplaceEditText();
    const bool computedReadOnly = !bar->CanModify(false);
    params->FReadOnly = computedReadOnly;
    grid->GetCellParams(bar, params->FFont, params->FBackground, params->FState);
    // The bar's cell events are skipped while the grid is still loading.
    if (!grid->ComponentState().Contains(csLoading))
        bar->GetColCellParams(true, params);
    const QString text = params->FText;
    SetColor(params->FBackground);
    // The font is reassigned only when a handler replaced the font object; otherwise params->FFont
    // is Font() itself and has already been changed in place.
    if (params->FFont != Font())
        Font()->Assign(params->FFont);
    FImageIndex = params->FImageIndex;
    // A handler that changed the read-only value takes over: the grid's checks then do not
    // consult the editor's own setting for this cell.
    FReadOnlyStored = params->FReadOnly == computedReadOnly;
    if (FReadOnlyStored)
        SetReadOnly(computedReadOnly);

    int col = grid->Col(), row = grid->Row();
    // Wrapping depends on the current row's height, so the same column may wrap in one row and not
    // in another.
    SetWordWrap(bar->CurLineWordWrap(grid->RowHeights(row)));

    // The text is emptied before the new mask is set. The cell's text then enters through
    // SetMaskedText when the mask is in force, and directly otherwise.
    TCustomMaskEdit::SetEditText(QString());
    SetEditMask(bar->GetInplaceEditMask());
    if (IsMasked())
        SetMaskedText(text);
    else
        TCustomMaskEdit::SetEditText(text);
    SetMaxLength(grid->GetEditLimit(col, row));
    // Loading the cell's text counts neither as a user change nor as an undoable step.
    Modified = false;
    ClearUndo();

    FMRUList = bar->MRUList();
    // The main button in slot 0 is released from any held-down state.
    if (FButtonsBox->ButtonsCount() > 0)
        if (TEditButtonControlEh* c = FButtonsBox->BtnCtlList()[0].EditButtonControl)
            c->SetAlwaysDown(false);
}

// ---------------------------------------------------------------- image

void TDBAxisGridInplaceEdit::UpdateImageIndex()
{
    // With no pick list, the field's numeric value is the index. With a pick list, the index is
    // the position of the editor's text in that list. An index of -1 becomes the bar's
    // NotInKeyListIndex. For example, with the list "Low", "Mid", "High", the text "Mid" gives 1,
    // while "Other" gives NotInKeyListIndex.
    TAxisBarEh* bar = GetAxisBar();
    if (!bar || !bar->ImageList())
        return;
    int index = -1;
    TField* field = bar->Field();
    // This branch reads the field, not the typed text, so typing alone does not change the index
    // here.
    if (!HasEntries(bar->PickList())) {
        // The same reading as the cell's image, so the picture does not change when the
        // editor opens or the user types.
        if (field && IsNumericType(field->DataType()) && !field->IsNull())
            index = FieldAsInteger(field, -1);
    } else {
        index = bar->PickList()->IndexOf(Text());
    }
    if (index == -1)
        index = bar->NotInKeyListIndex();
    // The editor is repainted only when the index actually changed.
    if (index != FImageIndex) {
        FImageIndex = index;
        Invalidate();
    }
}

// Draws the cell's image at the start of the editor, vertically centred. Nothing is drawn when the
// editor is hidden, there is no image list, or the index is negative.
void TDBAxisGridInplaceEdit::PaintImage(HDC DC)
{
    TAxisBarEh* bar = GetAxisBar();
    if (!Visible() || !bar || !bar->ImageList() || FImageIndex < 0)
        return;
    TCustomDBAxisGridEh* grid = GetGrid();
    const int w = bar->ImageList()->Width();
    // Example with a width of 100, a 16-pixel image and no tree: x is 2 in left-to-right mode and
    // 100 - 2 - 16 = 82 in right-to-left mode.
    int x = 2;
    // Where the text rectangle makes room for the tree, the image moves with it.
    if (grid && grid->HasIntMemTable() && grid->GetCellTreeElmentsAreaWidth() > 0 &&
        grid->VisibleAxisBars()->Count() > 0 && grid->VisibleAxisBars()->Items(0) == bar)
        x += grid->GetCellTreeElmentsAreaWidth();
    if (grid && grid->UseRightToLeftAlignment())
        x = Width() - x - w;
    TCanvasPaintScope scope(FCanvas, DC);
    // The clamp at 0 makes an image taller than the editor start at the top rather than above it.
    const int y = (Height() - bar->ImageList()->Height()) / 2;
    bar->ImageList()->Draw(FCanvas, x, std::max(0, y), FImageIndex);
}

void TDBAxisGridInplaceEdit::PaintWindow(HDC DC)
{
    TAxisBarEh* bar = GetAxisBar();
    // The edit paints its whole client area; the image beside the text goes on top.
    TInplaceEdit::PaintWindow(DC);
    if (bar && bar->ImageList() && bar->ShowImageAndText())
        PaintImage(DC);
}

// WndProc tests the flag after the base handler to open or close the recently-used list; the image
// may follow the new text at once.
void TDBAxisGridInplaceEdit::UserChange()
{
    FUserTextChanged = true;
    UpdateImageIndex();
}

// ---------------------------------------------------------------- data changes

void TDBAxisGridInplaceEdit::StartDataEdit()
{
    // The grid must be non-null, and every caller checks this. The record is marked modified only
    // if the data link actually entered edit mode.
    TCustomDBAxisGridEh* grid = GetGrid();
    grid->DataLink()->Edit();
    if (grid->DataLink()->Editing())
        grid->DataLink()->Modified();
}

// Shows an accepted text and selects it from SelFromPos to the end, so the next typed character
// replaces the completed part. For example, typing "Ca" that finds "Canada" leaves "nada"
// selected. Then the grid receives the text, and the key too when SetKey is set.
void TDBAxisGridInplaceEdit::ShowAcceptedText(const QString& Text, int SelFromPos, const Variant& Key, bool SetKey)
{
    TCustomDBAxisGridEh* grid = GetGrid();
    TCustomMaskEdit::SetEditText(Text);
    SetSelStart(SelFromPos);
    SetSelLength(int(Text.size()) - SelFromPos);
    if (SetKey) {
        grid->SetEditKeyValue(Key);
        ShowDataListKey(Key);
    }
    grid->SetEditText(grid->Col(), grid->Row(), Text);
    UpdateImageIndex();
}

// Only the data list needs the key; pick-list callers pass SetKey false to ShowAcceptedText.
void TDBAxisGridInplaceEdit::ShowDataListKey(const Variant& Key)
{
    // Enter takes the list's key, so an open list must show what the editor now holds.
    if (FListVisible && FDataList && FActiveList == FDataList)
        if (auto* dl = dynamic_cast<IAxisBarDataListEh*>(FDataList))
            dl->SetKeyValue(Key);
}

// An index of -1 passes the check and is sent whenever typed text matches no item.
void TDBAxisGridInplaceEdit::ShowPickListIndex(int Index)
{
    // The pick list holds the bar's items only while it is open.
    if (FPickList && Index < FPickList->Items()->Count())
        FPickList->SetItemIndex(Index);
}

// A missing bar counts as not limited.
bool TDBAxisGridInplaceEdit::IsLimitedToList()
{
    TAxisBarEh* bar = GetAxisBar();
    return bar && bar->LimitTextToListValues();
}

// The list dataset of a lookup or list-source bar, its list field and its key fields.
static bool LookupListOf(TAxisBarEh* Bar, TDataSet*& DataSet, QString& ListField, QString& KeyFields)
{
    // A list source takes precedence over lookup parameters, and then its list field also serves
    // as the key field. On a false result, DataSet may still have been set.
    DataSet = nullptr;
    if (TDataSource* src = Bar->DropDownBox()->ListSource()) {
        DataSet = src->DataSet();
        ListField = Bar->DropDownBox()->GetActualListField();
        KeyFields = ListField;
    } else if (Bar->LookupParams()->LookupIsSetUp()) {
        DataSet = Bar->LookupParams()->LookupDataSet();
        ListField = Bar->LookupParams()->LookupDisplayFieldName();
        KeyFields = Bar->LookupParams()->LookupKeyFieldNames();
    }
    // The result is true only when an active dataset and a non-empty list field were found.
    return DataSet && DataSet->Active() && !ListField.isEmpty();
}

// Moves the list dataset's current record to the first row whose list field starts with Text. Then
// it reads that row's full display text and the values of its key fields. Empty text returns false
// without searching.
bool TDBAxisGridInplaceEdit::LocateLookupText(const QString& Text, QString& FoundText, Variant& FoundKey)
{
    TAxisBarEh* bar = GetAxisBar();
    TDataSet* ds = nullptr;
    QString listField, keyFields;
    if (!bar || Text.isEmpty() || !LookupListOf(bar, ds, listField, keyFields))
        return false;
    // A case-sensitive prefix search runs first; the case-insensitive one runs only if the bar
    // allows it.
    bool found = ds->Locate(listField, Variant(Text), TLocateOptions{loPartialKey});
    if (!found && bar->CaseInsensitiveTextSearch())
        found = ds->Locate(listField, Variant(Text), TLocateOptions{loPartialKey, loCaseInsensitive});
    if (!found)
        return false;
    FoundText = ds->FieldByName(listField)->Text();
    FoundKey = GetFieldsArrayValues(ds, GetFieldsArrayByNames(ds, nullptr, keyFields));
    return true;
}

// Handles a typed character for list-bound cells. Clearing S consumes the character: KeyPress then
// zeroes the key, and the edit never inserts it. Other cells leave S untouched.
void TDBAxisGridInplaceEdit::ProcessCharKeyStr(QString& S)
{
    // Control characters other than backspace pass through untouched.
    if (S.size() == 1 && S[0].unicode() < 32 && S[0].unicode() != 8)
        return;
    TCustomDBAxisGridEh* grid = GetGrid();
    TAxisBarEh* bar = GetAxisBar();
    if (!grid || !bar)
        return;
    const bool backspace = S.size() == 1 && S[0].unicode() == 8;
    // The typed prefix is the text before the selection, because a completed tail stays selected
    // and is replaced by the new character.
    const QString prefix = Text().left(SelFrom(this));
    TDataSet* listDs = nullptr;
    QString listField, keyFields;
    // The lookup path is taken only for a lookup style, a modifiable grid and an open list
    // dataset; otherwise pick-list bars take the second path.
    const bool hasListDs = LookupListOf(bar, listDs, listField, keyFields);
    if (IsLookupEditStyle(FEditStyle) && grid->CanEditModifyData() && grid->DataEditAllowed() && hasListDs) {
        // The auto filter applies only while the drop-down list is open and the box asks for it.
        const bool autoFilter = FListVisible && bar->DropDownBox()->ListSourceAutoFilter();
        if (backspace) {
            if (autoFilter)
                ApplyListAutoFilter(prefix);
            if (IsLimitedToList())
                S.clear();
            return;
        }
        // Example: with "Ca" before the caret, typing "n" searches "Can". If "Canada" is found, it
        // is shown with "ada" selected and its key is set.
        const QString typed = prefix + S;
        QString text;
        Variant key;
        const bool found = LocateLookupText(typed, text, key);
        // A cell limited to the list ignores text the list does not hold, but the character is
        // still consumed.
        if (found || !IsLimitedToList()) {
            if (autoFilter)
                ApplyListAutoFilter(QString());
            StartDataEdit();
            if (grid->DataLink()->Editing()) {
                if (found)
                    ShowAcceptedText(text, int(typed.size()), key, true);
                else
                    ShowAcceptedText(typed, int(typed.size()), Variant::Null(), true);
                if (autoFilter)
                    ApplyListAutoFilter(prefix);
            }
        }
        // The character is consumed on every lookup path, because ShowAcceptedText has already
        // written the text.
        S.clear();
        return;
    }
    // Pick-list and key pick-list bars continue below; other bars let the edit take the character
    // normally.
    if (!IsPickListBar(bar) || !grid->CanEditModifyData())
        return;
    // Backspace is swallowed for limited and key pick lists, because KeyDown already handled it or
    // does not allow it.
    if (backspace) {
        if (IsLimitedToList() || bar->GetBarType() == ctKeyPickList)
            S.clear();
        return;
    }
    const QString typed = prefix + S;
    // A match selects the item's own text, in the item's case, with the completion selected.
    const int index = bar->LocatePickList(typed, true);
    if (index >= 0) {
        S.clear();
        StartDataEdit();
        ShowAcceptedText(bar->PickList()->Strings(index), int(typed.size()), Variant(), false);
        ShowPickListIndex(index);
    } else if (IsLimitedToList()) {
        S.clear();
    } else {
        StartDataEdit();
        ShowAcceptedText(typed, int(typed.size()), Variant::Null(), true);
        ShowPickListIndex(-1);
        S.clear();
    }
}

// After an edit by deletion, sends the current text to the grid. In a lookup style, it also
// recomputes the key by an exact, case-insensitive search for the whole text. For example,
// "canada" finds the "Canada" row's key, but "Cana" gives Null.
void TDBAxisGridInplaceEdit::SyncEditKeyValue()
{
    TCustomDBAxisGridEh* grid = GetGrid();
    TAxisBarEh* bar = GetAxisBar();
    if (!grid || !bar || !bar->CanModify(true))
        return;
    grid->SetEditText(grid->Col(), grid->Row(), Text());
    if (!IsLookupEditStyle(FEditStyle))
        return;
    TDataSet* ds = nullptr;
    QString listField, keyFields;
    Variant key = Variant::Null();
    if (!Text().isEmpty() && LookupListOf(bar, ds, listField, keyFields) &&
        ds->Locate(listField, Variant(Text()), TLocateOptions{loCaseInsensitive}))
        key = GetFieldsArrayValues(ds, GetFieldsArrayByNames(ds, nullptr, keyFields));
    grid->SetEditKeyValue(key);
    ShowDataListKey(key);
}

// ---------------------------------------------------------------- stepping

void TDBAxisGridInplaceEdit::UpDownClick(TObject*, bool UpButton)
{
    // Does nothing without a grid and bar, or when the bar cannot be modified.
    TCustomDBAxisGridEh* grid = GetGrid();
    TAxisBarEh* bar = GetAxisBar();
    if (!grid || !bar || !bar->CanModify(true))
        return;
    // Typed text that is not yet stored is written first, so the step starts from what the user
    // sees.
    if (bar->EditText() != Text()) {
        grid->SetEditText(grid->Col(), grid->Row(), Text());
        grid->UpdateData();
    }
    double step = bar->Increment();
    // List bars step the other way. With an Increment of 1, Up gives +1 on a common bar but -1 on
    // a pick-list bar, and Down the reverse.
    const bool listBar = bar->GetBarType() != ctCommon;
    if (UpButton == listBar)
        step = -step;
    bar->SetNextFieldValue(step);
    // The editor shows the stepped value at once, so the next step starts from it.
    const QString stepped = bar->GetInplaceEditText();
    if (stepped != Text()) {
        TCustomMaskEdit::SetEditText(stepped);
        SelectAll();
        UpdateImageIndex();
    }
}

// The base handler runs first. A left double-click on a bar with DblClickNextVal then steps the
// value by 1, or by -1 when Shift is held.
void TDBAxisGridInplaceEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TInplaceEdit::MouseDown(Button, Shift, X, Y);
    TAxisBarEh* bar = GetAxisBar();
    if (Button == mbLeft && Shift.Contains(ssDouble) && bar && bar->DblClickNextVal())
        bar->SetNextFieldValue(Shift.Contains(ssShift) ? -1 : 1);
}

// ---------------------------------------------------------------- buttons

void TDBAxisGridInplaceEdit::EditButtonDownDefault(bool UpPressed, bool& Handled)
{
    // Up-down styles step the value. Other styles open the list if it is closed, and count as
    // handled only if it really opened.
    if (IsUpDownEditStyle(FEditStyle)) {
        UpDownClick(this, UpPressed);
        Handled = true;
    } else if (!FListVisible) {
        DropDown();
        Handled = FListVisible;
        // The click that follows this same press must not close the list it just opened;
        // ButtonsBoxClick tests and resets the flag.
        FNoClickCloseUp = true;
    }
}

// Runs a chain of handlers on a button press, each only while nothing has handled it yet. For the
// main button: the bar's down event, then a drop-down form, then the default drop or step, then
// the grid's default action, the last two only with DefaultAction.
void TDBAxisGridInplaceEdit::ButtonsBoxDown(TObject* Control, bool UpPressed, bool& AutoRepeat, bool& Handled)
{
    TCustomDBAxisGridEh* grid = GetGrid();
    TAxisBarEh* bar = GetAxisBar();
    // Focus moves to the editor first, so the keys and lists that follow belong to it.
    SetFocus();
    Handled = false;
    if (!grid || !bar)
        return;
    auto* control = static_cast<TEditButtonControlEh*>(Control);
    const TEditButtonControlList& list = FButtonsBox->BtnCtlList();
    if (!list.empty() && list[0].EditButtonControl == control) {
        TEditButtonEh* main = bar->EditButton();
        if (bar->OnEditButtonDown)
            bar->OnEditButtonDown(control, UpPressed, AutoRepeat, Handled);
        if (!Handled)
            ShowDropDownForm(nullptr, control, Handled);
        if (!Handled && main->DefaultAction())
            EditButtonDownDefault(UpPressed, Handled);
        if (!Handled && main->DefaultAction())
            grid->EditButtonDefaultAction(bar, Handled, true, control, main, this);
        return;
    }
    // Extra buttons are found by their control in slots 1 onward; each runs its own OnDown, then a
    // drop-down form, then its popup menu.
    for (int i = 1; i < int(list.size()); ++i) {
        if (list[size_t(i)].EditButtonControl != control)
            continue;
        TEditButtonEh* button = list[size_t(i)].EditButton;
        if (button->OnDown())
            button->OnDown()(control, UpPressed, AutoRepeat, Handled);
        if (!Handled)
            ShowDropDownForm(button, control, Handled);
        if (!Handled) {
            if (TPopupMenu* menu = button->DropdownMenu()) {
                TPoint p = control->ClientToScreen(TPoint(0, control->Height()));
                // The menu opens at the button's bottom-left corner, or its bottom-right corner
                // for right alignment.
                if (menu->Alignment == paRight)
                    p.X += control->Width();
                menu->Popup(p.X, p.Y);
                // The button is sent a left-button release so it does not stay pressed after the
                // menu.
                control->Perform(WM_LBUTTONUP, 0, 0);
            } else if (i == FirstVisibleButtonIndex()) {
                EditButtonDownDefault(UpPressed, Handled);
            }
        }
        return;
    }
}

// Handles a completed click. The main button in an ellipsis or drop-down style first tells the
// grid, then runs the bar's click event, then the grid's default action. An extra button runs its
// Click, then the default action.
void TDBAxisGridInplaceEdit::ButtonsBoxClick(TObject* Control)
{
    TCustomDBAxisGridEh* grid = GetGrid();
    TAxisBarEh* bar = GetAxisBar();
    // The flag is cleared on every way out, so only the click of the press that opened the list is
    // exempt.
    auto clear = Finally([&] { FNoClickCloseUp = false; });
    if (!grid || !bar)
        return;
    auto* control = static_cast<TEditButtonControlEh*>(Control);
    const TEditButtonControlList& list = FButtonsBox->BtnCtlList();
    const bool isMain = !list.empty() && list[0].EditButtonControl == control;
    if (isMain && (FEditStyle == esEllipsis || IsDropDownEditStyle(FEditStyle)))
        grid->EditButtonClick();
    bool handled = false;
    int index = -1;
    if (isMain) {
        index = 0;
        if (bar->OnEditButtonClick)
            bar->OnEditButtonClick(control, handled);
        if (!handled && bar->EditButton()->DefaultAction())
            grid->EditButtonDefaultAction(bar, handled, false, control, bar->EditButton(), this);
    } else {
        for (int i = 1; i < int(list.size()); ++i) {
            if (list[size_t(i)].EditButtonControl != control)
                continue;
            index = i;
            TEditButtonEh* button = list[size_t(i)].EditButton;
            button->Click(control, handled);
            if (!handled && button->DefaultAction())
                grid->EditButtonDefaultAction(bar, handled, false, control, button, this);
            break;
        }
    }
    // Example: the first press opens the list and its click leaves it open; a second press finds
    // the list visible, does nothing, and its click closes the list without accepting.
    if (!handled && FListVisible && !FNoClickCloseUp && (index == 0 || index == FirstVisibleButtonIndex()))
        CloseUp(false);
}

// Moving into the list while the main button holds the mouse lets a press, drag and release choose
// a row.
void TDBAxisGridInplaceEdit::ButtonsBoxMouseMove(TObject* Control, TShiftState, int X, int Y)
{
    const TEditButtonControlList& list = FButtonsBox->BtnCtlList();
    if (!list.empty() && list[0].EditButtonControl == Control)
        DragButtonIntoList(static_cast<TEditButtonControlEh*>(Control), X, Y);
}

void TDBAxisGridInplaceEdit::ButtonsBoxMouseUp(TObject* Control, TMouseButton, TShiftState, int X, int Y)
{
    // A release outside the button produces no click, so the flag is cleared here instead.
    auto* control = static_cast<TControl*>(Control);
    if (!PtInRect(control->ClientRect(), TPoint(X, Y)))
        FNoClickCloseUp = false;
}

void TDBAxisGridInplaceEdit::DragButtonIntoList(TEditButtonControlEh* Control, int X, int Y)
{
    if (!FListVisible || !FActiveList || !Control->MouseCapture())
        return;
    // The point is converted from button coordinates to list coordinates; for a data list only its
    // data rectangle counts.
    TPoint p = FActiveList->ScreenToClient(Control->ClientToScreen(TPoint(X, Y)));
    // Only the rows select: the titles of a data list do not.
    IAxisBarDataListEh* dl = FActiveList == FDataList ? dynamic_cast<IAxisBarDataListEh*>(FDataList) : nullptr;
    if (!PtInRect(dl ? dl->DataRect() : FActiveList->ClientRect(), p))
        return;
    // The button's mouse mode is cancelled before the list receives the press at the same point.
    Control->Perform(WM_CANCELMODE, 0, 0);
    FActiveList->Perform(WM_LBUTTONDOWN, 0, MAKELPARAM(WORD(p.X), WORD(p.Y)));
}

// ---------------------------------------------------------------- MRU list

void TDBAxisGridInplaceEdit::FilterMRUItem(const QString& Item, bool& Accept)
{
    // Compares the item's head, cut to the length of the current text. For example, text "ab"
    // accepts the item "Abc" when the comparison ignores case, and rejects it when it is
    // case-sensitive. The bar's handler may then change the decision.
    const QString text = Text();
    const QString head = Item.left(text.size());
    if (FMRUList && FMRUList->CaseSensitive())
        Accept = NlsCompareStr(head, text) == 0;
    else
        Accept = NlsCompareText(head, text) == 0;
    if (FMRUList && FMRUList->OnFilterItem)
        FMRUList->OnFilterItem(GetAxisBar(), Accept);
}

// Copies the open popup's fitting row count and width back into the MRU list settings; nothing
// happens unless it is dropped down in a popup list box.
void TDBAxisGridInplaceEdit::UpdateMRUListSize()
{
    auto* box = dynamic_cast<TPopupListboxEh*>(FMRUListControl);
    if (!FMRUList || !FMRUList->DroppedDown() || !box)
        return;
    FMRUList->SetRows(box->FittingRowCount());
    FMRUList->SetWidth(box->Width());
}

// ---------------------------------------------------------------- keys

bool TDBAxisGridInplaceEdit::DoDropDownKeys(Word& Key, TShiftState Shift)
{
    // Enter and Escape close an open list other than the calculator: Enter accepts and Escape does
    // not. When the key is consumed, it is zeroed and the method returns true.
    const bool alt = Shift.Contains(ssAlt);
    if ((Key == VK_RETURN || Key == VK_ESCAPE) && FListVisible && !alt && FActiveList != FPopupCalculator) {
        bool accept = Key == VK_RETURN;
        TAxisBarEh* bar = GetAxisBar();
        // With an OnNotInList handler, Enter on a data list accepts only when the text exactly
        // matches a list row, ignoring case.
        if (accept && FDataList && FActiveList == FDataList && bar && bar->OnNotInList) {
            TDataSet* ds = nullptr;
            QString listField, keyFields;
            if (!(LookupListOf(bar, ds, listField, keyFields) &&
                  ds->Locate(listField, Variant(Text()), TLocateOptions{loCaseInsensitive})))
                accept = false;
        }
        CloseUp(accept);
        Key = 0;
        return true;
    }
    // Ctrl+Enter opens a closed list; Alt+Up or Alt+Down toggles it, and closing this way accepts.
    if (Key == VK_RETURN && Shift == TShiftState{ssCtrl} && !FListVisible) {
        DropDown();
        Key = 0;
        return true;
    }
    if ((Key == VK_UP || Key == VK_DOWN) && alt) {
        if (FListVisible)
            CloseUp(true);
        else
            DropDown();
        Key = 0;
        return true;
    }
    return false;
}

void TDBAxisGridInplaceEdit::WndProc(TMessage& Message)
{
    // Decides where a key or mouse message goes before and after the edit's own handling: to an
    // open drop-down list, to the recently-used list, or to nobody.
    TAxisBarEh* bar = GetAxisBar();
    const UINT msg = Message.Msg;
    const bool numericField = bar && dynamic_cast<TNumericField*>(bar->Field());
    // Lists take keys for list styles, and for drop-down styles only on numeric fields.
    const bool listRouting =
        IsListEditStyle(FEditStyle) || (IsDropDownEditStyle(FEditStyle) && numericField);
    if (listRouting && (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN || msg == WM_CHAR)) {
        Word key = Word(Message.WParam);
        const TShiftState shift = GetShiftState();
        if (msg != WM_CHAR && DoDropDownKeys(key, shift))
            return;
        // With AutoDropDown, a printable character opens the list and then still reaches the edit
        // as text.
        if (msg == WM_CHAR && key >= 32 && !FListVisible && bar && bar->AutoDropDown())
            DropDown();
        if (FListVisible && FActiveList) {
            // The calculator receives printable ASCII characters, backspace, Enter and Escape as
            // characters; the edit never sees them.
            if (FActiveList == FPopupCalculator) {
                if ((msg == WM_CHAR && ((key >= 32 && key <= 126) || key == 8 || key == 13 || key == 27))) {
                    FActiveList->Perform(msg, Message.WParam, Message.LParam);
                    return;
                }
            } else if (msg == WM_KEYDOWN) {
                // Other lists receive Page Up, Page Down, Up and Down without Shift, Ctrl+Home and
                // Ctrl+End, and Left and Right only for a calendar.
                const bool ctrl = shift.Contains(ssCtrl);
                const bool routed = ((key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN) &&
                                     !shift.Contains(ssShift)) ||
                                    ((key == VK_END || key == VK_HOME) && ctrl) ||
                                    (IsCalendarEditStyle(FEditStyle) && (key == VK_LEFT || key == VK_RIGHT));
                if (routed) {
                    FActiveList->Perform(msg, Message.WParam, Message.LParam);
                    if (IsLookupEditStyle(FEditStyle) && FDataList && FActiveList == FDataList) {
                        // The cell shows the row the list moved to; Escape takes the old text back.
                        if (auto* dl = dynamic_cast<IAxisBarDataListEh*>(FDataList); dl && dl->SelectedItem() != Text()) {
                            TCustomMaskEdit::SetEditText(dl->SelectedItem());
                            SelectAll();
                        }
                    } else if (IsPickListEditStyle(FEditStyle) && FPickList && FActiveList == FPickList) {
                        const int i = FPickList->ItemIndex();
                        if (i >= 0 && i < FPickList->Items()->Count() && FPickList->Items()->Strings(i) != Text()) {
                            TCustomMaskEdit::SetEditText(FPickList->Items()->Strings(i));
                            SelectAll();
                        }
                    }
                    return;
                }
            }
        }
    }
    // While the MRU list is dropped down, it takes the navigation keys, except Alt+arrows in list
    // styles, which toggle the drop-down list instead.
    if (FMRUList && FMRUList->DroppedDown() && FMRUListControl) {
        const Word key = Word(Message.WParam);
        const TShiftState shift = GetShiftState();
        if (msg == WM_KEYDOWN &&
            (((key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN) &&
              !(IsListEditStyle(FEditStyle) && shift.Contains(ssAlt))) ||
             ((key == VK_END || key == VK_HOME) && shift.Contains(ssCtrl)))) {
            FMRUListControl->Perform(msg, Message.WParam, Message.LParam);
            return;
        }
        // Enter and Escape as characters close the MRU list; Enter accepts the item.
        if (msg == WM_CHAR && (key == 13 || key == 27)) {
            CloseMRUList(key == 13);
            return;
        }
        // Enter and Escape belong to the open list, not to the grid's navigation.
        if (msg == WM_KEYDOWN && (key == VK_RETURN || key == VK_ESCAPE) && shift.Empty()) {
            CloseMRUList(key == VK_RETURN);
            TMsg m;
            // The character that this key-down would produce is removed, so Enter or Escape is not
            // handled a second time as a character.
            PeekMessage(m, Handle(), WM_CHAR, WM_CHAR, PM_REMOVE);
            return;
        }
    }
    // Presses beside the text (on the image or the margins) do not move the caret.
    if ((msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) &&
        !MouseCapture() && !InTextRectX(GET_X_LPARAM(Message.LParam)))
        return;
    // Presses inside the text, or any press while the mouse is captured, reach the edit, so a drag
    // selection keeps working.
    TInplaceEdit::WndProc(Message);
    // The edit's change notice reaches the grid as the command of its child window.
    if (msg == CN_COMMAND && HIWORD(Message.WParam) == EN_CHANGE && FGrid)
        FGrid->Perform(WM_COMMAND, Message.WParam, LPARAM(Handle()));
    // Once the text returns to empty (or to the mask's blank text), the MRU list closes; non-empty
    // text opens it when it is active and no drop-down list is shown.
    if (FUserTextChanged) {
        FUserTextChanged = false;
        if (FMRUList && FMRUList->DroppedDown() && Text() == (IsMasked() ? BlankText() : QString())) {
            CloseMRUList(false);
        } else if (FMRUList && FMRUList->Active() && Visible() && !FListVisible &&
                   Text() != (IsMasked() ? BlankText() : QString())) {
            ShowMRUList();
        }
    }
}

void TDBAxisGridInplaceEdit::DefaultHandler(TMessage& Message) { TInplaceEdit::DefaultHandler(Message); }

// Tests only the horizontal position against the formatting rectangle set from GetEditTextRect;
// the left edge is included and the right edge is not.
bool TDBAxisGridInplaceEdit::InTextRectX(int X)
{
    TRect r;
    Perform(EM_GETRECT, 0, LPARAM(&r));
    return X >= r.Left && X < r.Right;
}

void TDBAxisGridInplaceEdit::KeyDown(Word& Key, TShiftState Shift)
{
    TCustomDBAxisGridEh* grid = GetGrid();
    TAxisBarEh* bar = GetAxisBar();
    if (!grid || !bar) {
        TInplaceEdit::KeyDown(Key, Shift);
        return;
    }
    // The bar type, not the edit style, decides which cells treat Delete and Backspace as list
    // edits.
    const TAxisBarEhType type = bar->GetBarType();
    const bool lookupBar = type == ctLookupField || type == ctDataList;
    const bool keyPickBar = type == ctKeyPickList;
    const bool limited = bar->LimitTextToListValues();

    // a. Ctrl+Enter on an ellipsis or drop-down cell is the button's click.
    if ((FEditStyle == esEllipsis || FEditStyle == esDropDown) && Key == VK_RETURN && Shift == TShiftState{ssCtrl}) {
        // Ctrl+Enter also queues a line-feed character; it is removed so it is not typed into the
        // cell.
        TMsg m;
        PeekMessage(m, Handle(), WM_CHAR, WM_CHAR, PM_REMOVE);
        grid->EditButtonClick();
        Key = 0;
        return;
    }
    // b. Delete on a list-bound cell.
    if (Key == VK_DELETE && Shift.Empty() && (lookupBar || keyPickBar || (type == ctPickList && limited)) &&
        bar->CanModify(false)) {
        // Example: with "Canada" fully selected, Delete empties a lookup cell and sets its key to
        // Null; a key pick list only empties the text.
        const bool whole = SelFrom(this) == 0 && SelTo(this) == int(Text().size());
        if (whole && bar->CanModify(true)) {
            if (IsLookupEditStyle(FEditStyle)) {
                // The key is cleared only when the key fields can be written, or for a data-list
                // bar.
                if (FieldsArrayCanModify(bar->LookupParams()->GetKeyFields()) || type == ctDataList) {
                    StartDataEdit();
                    grid->SetEditKeyValue(Variant::Null());
                    grid->SetEditText(grid->Col(), grid->Row(), QString());
                    TCustomMaskEdit::SetEditText(QString());
                    ShowDataListKey(Variant::Null());
                    if (FListVisible && bar->DropDownBox()->ListSourceAutoFilter())
                        ApplyListAutoFilter(QString());
                }
            } else if (IsPickListEditStyle(FEditStyle) && keyPickBar) {
                TCustomMaskEdit::SetEditText(QString());
                grid->SetEditText(grid->Col(), grid->Row(), QString());
            }
            Key = 0;
            return;
        }
        // With an OnNotInList handler, a partial selection is deleted and the key is found again
        // for the text that is left. Other partial deletes in list-bound cells are swallowed.
        if (bar->OnNotInList && !whole) {
            if (bar->CanModify(true)) {
                const int from = SelFrom(this), to = SelTo(this);
                const QString t = Text().left(from) + Text().mid(to);
                TCustomMaskEdit::SetEditText(t);
                SetSelStart(from);
                SetSelLength(0);
                SyncEditKeyValue();
            }
            TInplaceEdit::KeyDown(Key, Shift);
            return;
        }
        Key = 0;
        return;
    }
    // c. Backspace on a list-bound cell.
    if (Key == VK_BACK && (type == ctPickList || lookupBar || keyPickBar)) {
        // A limited cell turns Backspace into Left, so the caret moves back instead of deleting.
        if (limited) {
            Key = VK_LEFT;
            TInplaceEdit::KeyDown(Key, Shift);
            return;
        }
        // Example: with "Cana" and the caret at 4 with nothing selected, one character is removed,
        // giving "Can" with the caret at 3; a selection is removed whole.
        if ((lookupBar || keyPickBar) && bar->CanModify(true)) {
            StartDataEdit();
            int from = SelFrom(this);
            const int to = SelTo(this);
            QString t = Text().left(from) + Text().mid(to);
            if (from == to && from > 0) {
                --from;
                t = Text().left(from) + Text().mid(to);
            }
            TCustomMaskEdit::SetEditText(t);
            SetSelStart(from);
            SetSelLength(0);
            SyncEditKeyValue();
            // KeyPress drops the backspace character that follows, because the deletion is already
            // done.
            FBackspaceDone = true;
            Key = 0;
            return;
        }
    }
    // d. Up and Down move between the lines of a wrapped text.
    if (FWordWrap && (Key == VK_UP || Key == VK_DOWN) && Shift.Empty()) {
        // Inside a wrapped text, Up and Down stay in the edit. With goAlwaysShowEditorEh, they
        // pass on to the grid only at the first or last line, or when the whole text is selected.
        const bool whole = SelFrom(this) == 0 && SelTo(this) == int(Text().size());
        // The line the caret shows on: at a wrap its index also starts the next line.
        const int line = LineFromChar(-1);
        const int lines = int(Perform(EM_GETLINECOUNT, 0, 0));
        const bool edge = (Key == VK_UP && line == 0) || (Key == VK_DOWN && line >= lines - 1);
        if (!(grid->Options().Contains(goAlwaysShowEditorEh) && (edge || whole))) {
            TCustomMaskEdit::KeyDown(Key, Shift);
            Key = 0;
            return;
        }
    }
    // e. The special row's shortcut in a lookup cell.
    if (IsLookupEditStyle(FEditStyle) && bar->DropDownSpecRow()->Visible() &&
        ShortCutOfKeyEh(Key, Shift) == bar->DropDownSpecRow()->ShortCut() && bar->DropDownSpecRow()->ShortCut() != 0 &&
        bar->CanModify(false)) {
        // The shortcut is consumed even when the cell cannot be modified; the special row's text
        // and value are set only when it can.
        if (bar->CanModify(true)) {
            const QString t = bar->DropDownSpecRow()->GetCellText(0);
            TCustomMaskEdit::SetEditText(t);
            grid->SetEditText(grid->Col(), grid->Row(), t);
            grid->SetEditKeyValue(bar->DropDownSpecRow()->Value());
            ShowDataListKey(bar->DropDownSpecRow()->Value());
            SelectAll();
        }
        Key = 0;
        return;
    }
    // f. An extra button's shortcut clicks it.
    const TShortCut sc = ShortCutOfKeyEh(Key, Shift);
    for (int i = 0; i < bar->EditButtons()->Count(); ++i) {
        TEditButtonEh* b = bar->EditButtons()->Items(i);
        // Extra button i sits in slot i+1 of the box. A shortcut of 0 never matches, and a missing
        // slot is skipped.
        if (b->ShortCut() == 0 || b->ShortCut() != sc || i + 1 >= FButtonsBox->ButtonsCount())
            continue;
        TEditButtonControlEh* control = FButtonsBox->BtnCtlList()[size_t(i + 1)].EditButtonControl;
        if (control && control->Visible()) {
            bool autoRepeat = false;
            // The press is simulated and the click handler is called directly, so the shortcut
            // runs the same chain as a mouse click.
            control->EditButtonDown(true, autoRepeat);
            ButtonsBoxClick(control);
            Key = 0;
            return;
        }
    }
    TInplaceEdit::KeyDown(Key, Shift);
}

void TDBAxisGridInplaceEdit::KeyPress(QChar& Key)
{
    TAxisBarEh* bar = GetAxisBar();
    // A point or comma typed into a numeric field becomes the locale's decimal separator.
    if (bar && dynamic_cast<TNumericField*>(bar->Field()) && (Key == u'.' || Key == u','))
        Key = FormatSettings.DecimalSeparator;
    if (FBackspaceDone && Key == QChar(8)) {
        // Backspace already did its work on key-down.
        FBackspaceDone = false;
        Key = QChar(0);
        return;
    }
    FBackspaceDone = false;
    FCharKeyStr = QString(Key);
    // A high surrogate takes the waiting low surrogate from the queue, so ProcessCharKeyStr sees
    // the whole character.
    if (Key.isHighSurrogate()) {
        TMsg m;
        if (PeekMessage(m, Handle(), WM_CHAR, WM_CHAR, PM_NOREMOVE)) {
            FCharKeyStr += QChar(char16_t(m.wParam));
            PeekMessage(m, Handle(), WM_CHAR, WM_CHAR, PM_REMOVE);
        }
    }
    // A consumed string means the list logic has already written the text, so the key is zeroed.
    if (!Key.isNull()) {
        ProcessCharKeyStr(FCharKeyStr);
        if (FCharKeyStr.isEmpty()) {
            Key = QChar(0);
            return;
        }
    }
    // Ctrl+Enter's line feed is dropped unless the text wraps, where it can break a line.
    if (Key == QChar(10) && !FWordWrap && GetShiftState() == TShiftState{ssCtrl}) {
        Key = QChar(0);
        return;
    }
    // Backspace in an empty cell calls up the recently used texts.
    const bool wasEmpty = Text().isEmpty();
    TInplaceEdit::KeyPress(Key);
    // The MRU list opens only when Backspace finds the cell empty both before and after the base
    // handler.
    if (Key == QChar(8) && wasEmpty && Text().isEmpty() && FMRUList && FMRUList->Active() && Visible() &&
        !FListVisible)
        ShowMRUList();
}

void TDBAxisGridInplaceEdit::KeyUp(Word& Key, TShiftState Shift)
{
    TInplaceEdit::KeyUp(Key, Shift);
    // Releasing Ctrl is forwarded to the open data list of a lookup style.
    if (IsLookupEditStyle(FEditStyle) && FListVisible && FDataList && Key == VK_CONTROL)
        FDataList->Perform(WM_KEYUP, Key, 0);
}

// ---------------------------------------------------------------- clipboard

void TDBAxisGridInplaceEdit::WMPaste(TMessage& M)
{
    // Pastes by rebuilding the text around the selection. Nothing happens without a grid and bar,
    // or when data editing or the bar forbids changes.
    TCustomDBAxisGridEh* grid = GetGrid();
    TAxisBarEh* bar = GetAxisBar();
    if (!grid || !bar || !grid->DataEditAllowed() || !bar->CanModify(false))
        return;
    const TAxisBarEhType type = bar->GetBarType();
    const bool limited = bar->LimitTextToListValues();
    const bool lookupBar = type == ctLookupField || type == ctDataList;
    // Plain cells are those without a lookup bar, a key pick list, or a limited pick list.
    const bool plain = !lookupBar && type != ctKeyPickList && !((type == ctPickList || type == ctDataList) && limited);
    const int from = SelFrom(this), to = SelTo(this);
    const QString prefix = Text().left(from), tail = Text().mid(to);
    if (plain) {
        // The edit's own paste runs when the grid cannot modify the cell or the clipboard holds no
        // text.
        if (!grid->CanEditModify() || !(Clipboard()->HasFormat(CF_TEXT) || Clipboard()->HasFormat(CF_UNICODETEXT))) {
            TInplaceEdit::WMPaste(M);
            return;
        }
        const QString pasted = Clipboard()->AsText();
        // Example: with MaxLength 10, a 3-character prefix and a 4-character tail, the room is 3,
        // so pasting "abcdef" into a text cell inserts "abc". A MaxLength of 0 gives -1, meaning
        // no limit.
        const int room = MaxLength() > 0 ? std::max(0, MaxLength() - int(prefix.size() + tail.size())) : -1;
        QString inserted;
        if (TField* field = bar->Field(); dynamic_cast<TNumericField*>(field)) {
            // The filter of typed keys would change a number by dropping characters, and so
            // would cutting it to the room left: read whole or refused.
            if (!ReadPastedNumber(field, pasted, inserted) || (room >= 0 && inserted.size() > room)) {
                MessageBeep(0);
                return;
            }
        } else {
            // The bar filters the pasted text for this column before it is cut to fit the room.
            inserted = bar->GetAcceptableEditText(pasted);
            if (room >= 0)
                inserted = inserted.left(room);
        }
        const QString t = prefix + inserted + tail;
        StartDataEdit();
        TCustomMaskEdit::SetEditText(t);
        // The caret lands just after the inserted text.
        SetSelStart(int(prefix.size() + inserted.size()));
        SetSelLength(0);
        grid->SetEditText(grid->Col(), grid->Row(), t);
        Perform(EM_SCROLLCARET, 0, 0);
        UpdateImageIndex();
        return;
    }
    if (!Clipboard()->HasFormat(CF_TEXT))
        return;
    // In list cells, the pasted text replaces the selection, and the combined text is matched like
    // typed text.
    const QString typed = prefix + Clipboard()->AsText() + tail;
    TDataSet* ds = nullptr;
    QString listField, keyFields;
    if (lookupBar && LookupListOf(bar, ds, listField, keyFields)) {
        QString text;
        Variant key;
        if (LocateLookupText(typed, text, key)) {
            StartDataEdit();
            ShowAcceptedText(text, int(typed.size()), key, true);
        } else if (!limited) {
            StartDataEdit();
            ShowAcceptedText(typed, int(typed.size()), Variant::Null(), true);
        }
        return;
    }
    const int index = bar->LocatePickList(typed, true);
    // A pick-list match also requires a grid that can modify data.
    if (index >= 0 && grid->CanEditModifyData()) {
        StartDataEdit();
        // Example: pasting "Hi" that matches "High" selects "gh"; the start is capped at the
        // item's length.
        ShowAcceptedText(bar->PickList()->Strings(index), std::min(int(typed.size()), int(bar->PickList()->Strings(index).size())),
                         Variant(), false);
        ShowPickListIndex(index);
    } else if (index < 0 && !limited) {
        StartDataEdit();
        ShowAcceptedText(typed, int(typed.size()), Variant::Null(), true);
        ShowPickListIndex(-1);
    }
}

void TDBAxisGridInplaceEdit::WMCut(TMessage& M)
{
    // A limited cell ignores a partial cut, so only the whole text can be removed.
    if (IsLimitedToList() && !(SelFrom(this) == 0 && SelTo(this) == int(Text().size())))
        return;
    TInplaceEdit::WMCut(M);
}

void TDBAxisGridInplaceEdit::WMClear(TMessage& M)
{
    // The same rule as cutting: a limited cell clears only a whole-text selection.
    if (IsLimitedToList() && !(SelFrom(this) == 0 && SelTo(this) == int(Text().size())))
        return;
    TInplaceEdit::WMClear(M);
}

// ---------------------------------------------------------------- mouse and focus

void TDBAxisGridInplaceEdit::WMSetCursor(TMessage& M)
{
    TPoint p;
    GetCursorPos(p);
    p = ScreenToClient(p);
    // Over the text columns, the edit's own cursor is used; over the image, the buttons or the
    // margins, an arrow is shown.
    if (InTextRectX(p.X)) {
        TInplaceEdit::WMSetCursor(M);
        return;
    }
    ShowWindowCursor(crArrow);
    // A result of 1 tells Windows the cursor has been set.
    M.Result = 1;
}

bool TDBAxisGridInplaceEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    // While a list is open, the wheel is reported as handled without calling the base handler, so
    // it goes no further.
    if (FListVisible)
        return true;
    return TInplaceEdit::DoMouseWheel(Shift, WheelDelta, MousePos);
}

bool TDBAxisGridInplaceEdit::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    if (FListVisible)
        return true;
    return TInplaceEdit::DoMouseWheelDown(Shift, MousePos);
}

bool TDBAxisGridInplaceEdit::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    if (FListVisible)
        return true;
    return TInplaceEdit::DoMouseWheelUp(Shift, MousePos);
}

void TDBAxisGridInplaceEdit::WMSetFocus(TMessage& M)
{
    // The grid is told before focus changes, so it can redraw its selection state.
    if (TCustomDBAxisGridEh* grid = GetGrid())
        grid->SelectionActiveChanged();
    TInplaceEdit::WMSetFocus(M);
}

void TDBAxisGridInplaceEdit::WMKillFocus(TMessage& M)
{
    if (TCustomDBAxisGridEh* grid = GetGrid())
        grid->SelectionActiveChanged();
    TInplaceEdit::WMKillFocus(M);
    // WM_KILLFOCUS carries the window that receives focus in WParam.
    auto* to = FindControl(HWND(M.WParam));
    // The drop-down list stays open only when focus moves into it; the MRU list stays open only
    // when focus moves to its own control.
    if (FListVisible && !(FActiveList && to && (to == FActiveList || FActiveList->ContainsControl(to))))
        CloseUp(false);
    if (FMRUList && FMRUList->DroppedDown() && !(to && to == FMRUListControl))
        CloseMRUList(false);
}

void TDBAxisGridInplaceEdit::CMCancelMode(TMessage& M)
{
    // LParam carries the control that cancels the mode. Cancels from this editor or its children,
    // such as the buttons box, are ignored.
    auto* sender = reinterpret_cast<TControl*>(M.LParam);
    if (sender == this || (sender && ContainsControl(sender)))
        return;
    // Each list closes without accepting unless the cancel comes from that list or a control
    // inside it.
    if (FListVisible && !(FActiveList && sender && (sender == FActiveList || FActiveList->ContainsControl(sender))))
        CloseUp(false);
    if (FMRUList && FMRUList->DroppedDown() &&
        !(FMRUListControl && sender && (sender == FMRUListControl || FMRUListControl->ContainsControl(sender))))
        CloseMRUList(false);
}

void TDBAxisGridInplaceEdit::Notification(TComponent* AComponent, TOperation Operation)
{
    TInplaceEdit::Notification(AComponent, Operation);
    // When the data list component is removed, the pointer to it is cleared; if it was the active
    // list, the open list is dropped as well.
    if (Operation == opRemove && FDataList && AComponent == FDataList) {
        FDataList = nullptr;
        if (FActiveList == AComponent) {
            FActiveList = nullptr;
            DropOpenList(nullptr);
        }
        // The style falls back to simple unless the editor itself is being destroyed.
        if (!ComponentState().Contains(csDestroying))
            SetEditStyle(esSimple);
    }
}
