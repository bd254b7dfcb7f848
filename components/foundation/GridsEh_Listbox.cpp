/*
 * Shows a list of strings as a one-column grid with one row per item. The items come from an owned
 * string list, from an outside list, or from a virtual count with OnData and OnDataObject
 * callbacks. An item object stored beside a string (a TCustomListboxItemEh) can take over that
 * row's display text, drawing, key presses and mouse events. TPopupListboxEh turns the list into a
 * topmost popup window with its own border, a height snapped to whole rows, type-ahead search and
 * hover-to-select. TMRUListboxEh hides the grid's vertical bar and uses a child TScrollBar placed
 * clear of the size grip. The flag FRowSeleced decides whether the current row is painted as
 * chosen.
 */
#include "GridsEh.h"

#include "GridToolCtrlsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/SysUtils.h"
#include "platform/winapi/WinGdi.h"
#include "platform/winapi/WinUser.h"

#include <memory>

// ---------------------------------------------------------------- item objects

void TCustomListboxItemEh::GetDisplayText(TCustomListboxEh* Listbox, int Index, QString& Text)
{
    // The default item shows the listbox's item text unchanged.
    Listbox->GetItemText(Index, Text);
}

void TCustomListboxItemEh::DrawItem(TCustomListboxEh* Listbox, int Index, const TRect& ARect, TGridDrawState State)
{
    // The default item adds nothing to the listbox's own drawing.
    Listbox->DefaultDrawItem(Index, ARect, State);
}

void TPopupListboxItemEh::MouseUp(TCustomListboxEh* Listbox, int Index, bool& CloseListbox, TShiftState, TMouseButton,
                                  TPoint)
{
    // CloseOnExecute decides whether this release closes the popup; TPopupListboxEh::MouseUp
    // passes FIsMouseUpCloseListbox as CloseListbox.
    CloseListbox = CloseOnExecute(Listbox, Index);
}

TPopupListboxItemEh* PopupListboxItemEh()
{
    // A function-local static: one instance is created on the first call and lives until program
    // exit, so every caller gets the same pointer and can put it in any number of Objects slots.
    static const std::unique_ptr<TPopupListboxItemEh> item(new TPopupListboxItemEh);
    return item.get();
}

// ---------------------------------------------------------------- TCustomListboxEh

DOV_PUBLISHED(TCustomListboxEh) {}

TCustomListboxEh::TCustomListboxEh(TComponent* AOwner) : TCustomGridEh(AOwner)
{
    // The listbox owns this list; its OnChange keeps the row count in step with the strings.
    FItems = std::make_unique<TStringList>();
    FItems->OnChange = TNotifyEvent(this, &TCustomListboxEh::ItemsChanged);
}

void TCustomListboxEh::AfterConstruction()
{
    TCustomGridEh::AfterConstruction();
    // The option set is replaced as a whole, so the grid-line options are off and no lines are
    // drawn by default.
    SetOptions(TGridOptionsEh{goDrawFocusSelectedEh});
    SetFixedColCount(0);
    SetColCount(1);
    SetFixedRowCount(0);
    // One row even for an empty list, as in UpdateRowCount.
    SetRowCount(1);
    HorzScrollBar()->SetVisibleMode(sbNeverShowEh);
    SetSizeGripAlwaysShow(true);
    // No item counts as chosen until SetItemIndex or a cell move sets it.
    FRowSeleced = false;
}

TCustomListboxEh::~TCustomListboxEh()
{
    // The handler is detached first, so the list cannot call ItemsChanged while it is being freed.
    FItems->OnChange = nullptr;
    FItems.reset();
}

TStrings* TCustomListboxEh::GetItems()
{
    return FItems.get();
}

void TCustomListboxEh::SetItems(TStrings* Value)
{
    FItems->Assign(Value);
}

void TCustomListboxEh::ItemsChanged(TObject*)
{
    // In virtual mode the rows follow FVirtualRowCount, so edits to the string list are ignored.
    if (FVirtualItems)
        return;
    UpdateRowCount();
    Invalidate();
}

int TCustomListboxEh::Count()
{
    return FVirtualItems ? FVirtualRowCount : GetItems()->Count();
}

void TCustomListboxEh::SetCount(int Value)
{
    if (!FVirtualItems)
        throw Exception(QStringLiteral("Can't assign Count when list is not virtual"));
    // A negative count becomes 0; for example, SetCount(-5) leaves one blank row.
    FVirtualRowCount = std::max(Value, 0);
    UpdateRowCount();
}

void TCustomListboxEh::SetVirtualItems(bool Value)
{
    if (FVirtualItems == Value)
        return;
    FVirtualItems = Value;
    // Count now reads from the other source, so the rows are rebuilt.
    UpdateRowCount();
}

void TCustomListboxEh::SetItemHeight(int Value)
{
    if (FItemHeight == Value)
        return;
    FItemHeight = Value;
    SetDefaultRowHeight(Value);
    // UpdateRowCount also rewrites every row's height to the new default, because rows can carry
    // their own heights.
    UpdateRowCount();
}

void TCustomListboxEh::UpdateRowCount()
{
    // The one row of an empty list holds no item to be current.
    if (Count() == 0)
        FRowSeleced = false;
    // For example, Count 0 gives one row and Count 7 gives seven rows.
    SetRowCount(std::max(Count(), 1));
    const int h = DefaultRowHeight();
    // Every row is reset to the default height; only rows that differ are written.
    for (int i = 0; i < RowCount(); ++i)
        if (RowHeights(i) != h)
            SetRowHeights(i, h);
}

void TCustomListboxEh::SetItemIndex(int Value)
{
    // A negative index or an empty list only clears the chosen flag; the grid's current row does
    // not move.
    if (Value < 0 || Count() == 0) {
        // The row keeps its highlight until it is painted again.
        FRowSeleced = false;
        return;
    }
    // Moves the grid's current row, and marks it chosen so DrawCellContent keeps gdSelected for
    // it.
    SetRow(Value);
    FRowSeleced = true;
}

void TCustomListboxEh::MoveToCell(int ACol, int ARow)
{
    TCustomGridEh::MoveToCell(ACol, ARow);
    // Any move of the current cell through the grid, by key or by mouse, makes the row chosen
    // unless the list is empty.
    FRowSeleced = Count() > 0;
}

int TCustomListboxEh::ItemAtPos(TPoint Pos, bool)
{
    // Only the row of the cell under the point is used; callers treat a negative result as no row.
    return MouseCoord(Pos.X, Pos.Y).Y;
}

// Clamps a point into the client: above the top it gives TopRow, below the bottom it gives the row
// at the last client line, and an X outside the width is read at 0.
int TCustomListboxEh::StrictIndexToClient(int X, int Y)
{
    if (X < 0 || X >= ClientWidth())
        X = 0;
    if (Y < 0)
        return TopRow();
    if (Y >= ClientHeight())
        return ItemAtPos(TPoint(X, ClientHeight() - 1), true);
    return ItemAtPos(TPoint(X, Y), true);
}

void TCustomListboxEh::InvalidateIndex(int Index)
{
    // A negative index stands for no item, so nothing is invalidated.
    if (Index >= 0)
        InvalidateCell(0, Index);
}

int TCustomListboxEh::GetTextHeight()
{
    // The height is tmHeight plus both leadings; for example, 16 + 0 + 3 gives 19. The popup uses
    // it when ItemHeight is 0.
    TTextMetric tm;
    GetTextMetrics(MeasureCanvasEh(Font())->Handle(), tm);
    return tm.tmHeight + tm.tmExternalLeading + tm.tmInternalLeading;
}

TCustomListboxItemEh* TCustomListboxEh::ItemObject(int Index)
{
    // Item objects are looked up only when FUseItemObjects is set.
    if (!FUseItemObjects || Index < 0)
        return nullptr;
    TObject* obj = nullptr;
    // The OnDataObject callback takes precedence over the Objects slots, so virtual lists can
    // supply objects.
    if (OnDataObject) {
        OnDataObject(this, Index, obj);
    } else {
        TStrings* items = GetItems();
        if (Index >= items->Count())
            return nullptr;
        // An integer slot reads as no object, whatever its value.
        obj = items->Objects(Index);
    }
    // Any object of another type yields nullptr, so plain data objects in Objects never act as
    // items.
    return dynamic_cast<TCustomListboxItemEh*>(obj);
}

void TCustomListboxEh::GetItemText(int Index, QString& Text)
{
    // OnData replaces the string lookup and receives any index, including out-of-range ones.
    if (OnData) {
        OnData(this, Index, Text);
        return;
    }
    TStrings* items = GetItems();
    // An out-of-range index gives an empty string.
    Text = Index >= 0 && Index < items->Count() ? items->Strings(Index) : QString();
}

void TCustomListboxEh::GetItemDisplayText(int Index, QString& Text)
{
    // An item object can show text that differs from the stored string.
    if (TCustomListboxItemEh* item = ItemObject(Index))
        item->GetDisplayText(this, Index, Text);
    else
        GetItemText(Index, Text);
}

void TCustomListboxEh::DrawCellContent(int, int ARow, TGridDrawState State, const TRect& ARect)
{
    // An empty list has one row, which is only filled with the background colour.
    if (Count() == 0) {
        Canvas()->Brush()->SetColor(Color());
        Canvas()->FillRect(ARect);
        return;
    }
    // The grid always marks the current cell gdSelected, so the flag is removed when no item is
    // chosen.
    if (!FRowSeleced)
        State.Exclude(gdSelected);
    DrawItem(ARow, ARect, State);
}

void TCustomListboxEh::DrawItem(int Index, const TRect& ARect, TGridDrawState State)
{
    if (TCustomListboxItemEh* item = ItemObject(Index))
        item->DrawItem(this, Index, ARect, State);
    else
        DefaultDrawItem(Index, ARect, State);
}

void TCustomListboxEh::DefaultDrawItem(int Index, const TRect& ARect, TGridDrawState State)
{
    TCanvas* c = Canvas();
    // The font is reset for every item, so the highlight text colour from an earlier row does not
    // carry over.
    c->Font()->Assign(Font());
    const bool selected = State.Contains(gdSelected);
    auto colours = [&](bool highlight) {
        c->Brush()->SetColor(highlight ? clHighlight : Color());
        c->Font()->SetColor(highlight ? clHighlightText : Font()->GetColor());
    };
    QString text;
    // Without images, a row is highlighted when it is the ItemIndex or is marked selected.
    if (!FImageList) {
        GetItemDisplayText(Index, text);
        colours(Index == ItemIndex() || selected);
        c->FillRect(ARect);
        c->TextOut(ARect.Left + 2, ARect.Top, text);
        return;
    }
    const int iw = FImageList->Width();
    const bool rtl = UseRightToLeftAlignment();
    // The image strip is highlighted only when the row is marked selected.
    colours(selected);
    // The strip is iw + 4 wide, at the left or at the right end when right-to-left; for example,
    // with iw 16 and a row 0..200, the image takes 0..20 and the text starts at x = 21.
    TRect imageRect = rtl ? TRect(ARect.Right - iw - 4, ARect.Top, ARect.Right, ARect.Bottom)
                          : TRect(0, ARect.Top, iw + 4, ARect.Bottom);
    int imageIndex = Index;
    // The image index defaults to the item index unless OnGetImageIndex changes it.
    if (OnGetImageIndex)
        OnGetImageIndex(EventSender(), Index, imageIndex);
    c->FillRect(imageRect);
    DrawImageCentered(c->Handle(), imageRect, FImageList, imageIndex, selected);
    TRect textRect = ARect;
    if (rtl)
        textRect.Right = imageRect.Left;
    else
        textRect.Left = imageRect.Right;
    // The text part is highlighted for the grid's current row whatever State says.
    if (Index == Row())
        colours(true);
    // Rows past Count get only a filled text area.
    if (Index < Count()) {
        GetItemDisplayText(Index, text);
        // Right-to-left text ends 2 pixels from the right edge; otherwise it starts one pixel past
        // the image strip.
        const int x = rtl ? ARect.Right - c->TextWidth(text) - 2 : iw + 5;
        c->TextRect(textRect, x, ARect.Top, text);
    } else {
        c->FillRect(textRect);
    }
}

void TCustomListboxEh::Resize()
{
    TCustomGridEh::Resize();
    // The single column fills the client width; before a window exists, Width() - 1 stands in for
    // it.
    if (ColCount() > 0)
        SetColWidths(0, HandleAllocated() ? ClientWidth() : Width() - 1);
}

void TCustomListboxEh::CreateWnd()
{
    TCustomGridEh::CreateWnd();
    // After the window is recreated, the chosen row is scrolled back into view; with no chosen row
    // the scroll position is left alone.
    if (!FRowSeleced)
        return;
    UpdateBoundaries();
    ScrollCellIntoView(CurCell(), false, true);
}

void TCustomListboxEh::KeyPress(QChar& Key)
{
    // The current row's item object sees the key first; if it sets Key to null, the grid never
    // gets it.
    if (TCustomListboxItemEh* item = ItemObject(ItemIndex())) {
        bool flag = false;
        item->KeyPress(this, ItemIndex(), flag, GetShiftState(), Key);
        if (Key.isNull())
            return;
    }
    TCustomGridEh::KeyPress(Key);
}

void TCustomListboxEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The grid handles the press first, then the item object under the point.
    TCustomGridEh::MouseDown(Button, Shift, X, Y);
    const int index = ItemAtPos(TPoint(X, Y), true);
    if (TCustomListboxItemEh* item = ItemObject(index))
        item->MouseDown(this, index, Button, Shift, TPoint(X, Y));
}

void TCustomListboxEh::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomGridEh::MouseMove(Shift, X, Y);
    const int index = ItemAtPos(TPoint(X, Y), true);
    if (TCustomListboxItemEh* item = ItemObject(index))
        item->MouseMove(this, index, Shift, TPoint(X, Y));
}

void TCustomListboxEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    int index = ItemAtPos(TPoint(X, Y), true);
    // A release outside any row still maps to the nearest visible row through StrictIndexToClient.
    if (index < 0)
        index = StrictIndexToClient(X, Y);
    if (TCustomListboxItemEh* item = ItemObject(index))
        item->MouseUp(this, index, Shift, Button, TPoint(X, Y));
    // Here the item object gets the release before the grid does.
    TCustomGridEh::MouseUp(Button, Shift, X, Y);
}

// ---------------------------------------------------------------- TPopupListboxEh

DOV_PUBLISHED(TPopupListboxEh) {}

TPopupListboxEh::TPopupListboxEh(TComponent* AOwner) : TCustomListboxEh(AOwner)
{
    // Objects are read through GetItemDataObject, so they come from GetItems, which may be the
    // outside list.
    OnDataObject = TLBGetDataObjectEvent(this, &TPopupListboxEh::GetItemDataObject);
    FVisible = false;
}

TStrings* TPopupListboxEh::GetItems()
{
    // An outside list, when set, replaces the owned one for both text and objects.
    return FExtItems ? FExtItems : TCustomListboxEh::GetItems();
}

void TPopupListboxEh::SetItems(TStrings* Value)
{
    // Assigning copies the strings into the outside list, so its owner's strings change.
    if (FExtItems)
        FExtItems->Assign(Value);
    else
        TCustomListboxEh::SetItems(Value);
}

void TPopupListboxEh::GetItemText(int Index, QString& Text)
{
    if (!FExtItems) {
        TCustomListboxEh::GetItemText(Index, Text);
        return;
    }
    // With an outside list, OnData is bypassed and the text comes straight from that list.
    Text = Index >= 0 && Index < FExtItems->Count() ? FExtItems->Strings(Index) : QString();
}

void TPopupListboxEh::GetItemDataObject(TWinControl*, int Index, TObject*& DataObject)
{
    TStrings* items = GetItems();
    // An out-of-range index gives no object.
    DataObject = Index >= 0 && Index < items->Count() ? items->Objects(Index) : nullptr;
}

void TPopupListboxEh::SetExtItems(TStrings* Value)
{
    if (FExtItems == Value)
        return;
    FExtItems = Value;
    // The outside list's length is the count until the owner says otherwise.
    FVirtualRowCount = Value ? Value->Count() : 0;
    // SetVirtualItems returns early when the mode is unchanged, so the rows are rebuilt explicitly
    // below.
    SetVirtualItems(Value != nullptr);
    UpdateRowCount();
    Invalidate();
}

// A three-dimensional frame gives 2 * 2 = 4; a flat one gives 2.
int TPopupListboxEh::GetBorderSize()
{
    // Both frames: the raised edge of a three-dimensional list, else a one-pixel border.
    return 2 * (FCtl3D ? FBorderWidth : 1);
}

void TPopupListboxEh::SetCtl3D(bool Value)
{
    if (FCtl3D == Value)
        return;
    FCtl3D = Value;
    // The frame width sets both GetBorderSize and the non-client inset in WMNCCalcSize.
    FBorderWidth = Value ? 2 : 0;
    // CreateParams adds WS_BORDER only for the flat style, so the window is rebuilt.
    if (HandleAllocated())
        RecreateWnd();
}

void TPopupListboxEh::SetRowCount(int Value)
{
    // Sizes the window, not the grid, to the given rows; SetBounds then derives FRowCount. For
    // example, 5 rows of 18 with a flat border give 92, and 0 is treated as 1.
    SetHeight(std::max(Value, 1) * ItemHeight() + GetBorderSize());
}

void TPopupListboxEh::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (!ComponentState().Contains(csReading) && !ComponentState().Contains(csDestroying)) {
        // The minimum is one scroll-bar width by one scroll-bar height, except while loading or
        // being destroyed.
        AWidth = std::max(AWidth, GetSystemMetrics(SM_CXVSCROLL));
        AHeight = std::max(AHeight, GetSystemMetrics(SM_CYVSCROLL));
    }
    const int border = GetBorderSize();
    // An ItemHeight of 0 falls back to the font's text height.
    const int rowHeight = ItemHeight() > 0 ? ItemHeight() : GetTextHeight();
    if (rowHeight > 0) {
        // Whole rows only: a height between two rows snaps to the lower one.
        const int rows = std::max((AHeight - border) / rowHeight, 1);
        FRowCount = rows;
        AHeight = border + rows * rowHeight;
    }
    TCustomListboxEh::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TPopupListboxEh::CreateParams(TCreateParams& Params)
{
    TCustomListboxEh::CreateParams(Params);
    // A top-level popup rather than a child, and out of the tab order; WS_CLIPCHILDREN keeps
    // painting off a child such as the MRU scroll bar.
    Params.Style &= ~(WS_CHILD | WS_TABSTOP);
    Params.Style |= WS_POPUP | WS_CLIPCHILDREN;
    if (!FCtl3D)
        Params.Style |= WS_BORDER;
    // The frame is drawn through the non-client messages instead of a client edge; the tool-window
    // style keeps it off the taskbar, and topmost keeps it above other windows.
    Params.ExStyle &= ~WS_EX_CLIENTEDGE;
    Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
}

void TPopupListboxEh::CreateWnd()
{
    TCustomListboxEh::CreateWnd();
    // Painted as focused although the edit keeps the keyboard.
    TMessage m{WM_SETFOCUS, 0, 0, 0};
    // The base focus handler is called directly with a built message; the window itself is not
    // focused.
    TCustomListboxEh::WMSetFocus(m);
}

void TPopupListboxEh::WndProc(TMessage& Message)
{
    // Size-grip notifications go to the virtual WMSizeGripNotify, which TMRUListboxEh extends.
    if (Message.Msg == WM_SIZEGRIPNOTIFY_EH) {
        WMSizeGripNotify(Message);
        return;
    }
    TCustomListboxEh::WndProc(Message);
}

void TPopupListboxEh::WMNCCalcSize(TMessage& M)
{
    auto* r = reinterpret_cast<TRect*>(M.LParam);
    const int inset = GetBorderSize() / 2;
    // Each side loses half of GetBorderSize: 1 pixel when flat, 2 when three-dimensional.
    InflateRect(*r, -inset, -inset);
}

void TPopupListboxEh::WMNCPaint(TMessage& M)
{
    // The frame is painted over the whole window rectangle, from 0,0 to Width by Height.
    PaintBorder(reinterpret_cast<HDC>(M.LParam));
}

void TPopupListboxEh::PaintBorder(HDC DC)
{
    PaintPopupBorderEh(DC, TRect(0, 0, Width(), Height()), FCtl3D);
}

void TPopupListboxEh::WMSize(TMessage& M)
{
    TCustomListboxEh::WMSize(M);
    // Set on every size change.
    FSizeGripResized = true;
    if (UseRightToLeftAlignment())
        Invalidate();
}

void TPopupListboxEh::WMSizeGripNotify(TMessage& M)
{
    // The grip moves to the corner computed from the current one and the change passed in WParam.
    SetSizeGripPostion(MovedSizeGripPosition(SizeGripPostion(), TSizeGripChangePosition(M.WParam)));
}

void TPopupListboxEh::CMMouseEnter(TMessage& M)
{
    TCustomListboxEh::CMMouseEnter(M);
    // The chosen row is repainted whenever the pointer enters or leaves.
    InvalidateIndex(ItemIndex());
}

void TPopupListboxEh::CMMouseLeave(TMessage& M)
{
    TCustomListboxEh::CMMouseLeave(M);
    InvalidateIndex(ItemIndex());
}

void TPopupListboxEh::KeyPress(QChar& Key)
{
    // A key consumed by an item object comes back null, falls into the control range below and is
    // ignored.
    TCustomListboxEh::KeyPress(Key);
    const char16_t k = Key.unicode();
    // Backspace and Escape reset the search text.
    if (k == 8 || k == 27) {
        FSearchText.clear();
        return;
    }
    // Other control characters neither search nor reset.
    if (k <= 31)
        return;
    const int now = SearchClock();
    // A pause of more than 2000 clock ticks starts a new search; typing "a" and then "b" within it
    // searches for "ab".
    if (now - FSearchTickCount > 2000)
        FSearchText.clear();
    FSearchTickCount = now;
    // The text is capped at 32 characters; further keys are still consumed and the search is
    // repeated.
    if (FSearchText.size() < 32)
        FSearchText += Key;
    // The key is consumed so the grid does not act on it.
    Key = QChar();
    SelectBySearchText();
}

void TPopupListboxEh::SelectBySearchText()
{
    const qsizetype n = FSearchText.size();
    // Scans from the top; the first case-insensitive prefix match is chosen, and no match leaves
    // the selection as it was.
    for (int i = 0; i < Count(); ++i) {
        QString text;
        GetItemDisplayText(i, text);
        // The length check comes first, so a shorter text cannot match a longer search text.
        if (text.size() >= n && AnsiCompareText(text.left(n), FSearchText) == 0) {
            SetItemIndex(i);
            return;
        }
    }
}

void TPopupListboxEh::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomListboxEh::MouseMove(Shift, X, Y);
    int index = ItemAtPos(TPoint(X, Y), true);
    if (index < 0)
        index = StrictIndexToClient(X, Y);
    // A move event at the same position as the last one changes nothing after the base call.
    if (FMousePos == TPoint(X, Y))
        return;
    // Hovering chooses the row under the pointer and repaints both the old and the new row.
    if (index >= 0 && index != ItemIndex()) {
        InvalidateIndex(ItemIndex());
        SetItemIndex(index);
        InvalidateIndex(index);
    }
    const bool buttonHeld = Shift.Contains(ssLeft) || Shift.Contains(ssRight) || Shift.Contains(ssMiddle);
    // FMouseIndex follows the hovered row only while no button is held.
    if (!buttonHeld && index != FMouseIndex) {
        // The old index may be past Count after the list shrank, so it is checked first.
        if (FMouseIndex >= 0 && FMouseIndex < Count())
            InvalidateIndex(FMouseIndex);
        InvalidateIndex(index);
        FMouseIndex = index;
    }
    FMousePos = TPoint(X, Y);
}

void TPopupListboxEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // A release closes the popup by default; an item object can clear the flag in its MouseUp.
    FIsMouseUpCloseListbox = true;
    TCustomListboxEh::MouseDown(Button, Shift, X, Y);
}

void TPopupListboxEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    FIsMouseUpCloseListbox = true;
    int index = ItemAtPos(TPoint(X, Y), true);
    if (index < 0)
        index = StrictIndexToClient(X, Y);
    // Only popup items handle the release themselves; the base MouseUp is skipped, so grid state
    // is cancelled and OnMouseUp is raised here.
    if (auto* item = dynamic_cast<TPopupListboxItemEh*>(ItemObject(index))) {
        item->MouseUp(this, index, FIsMouseUpCloseListbox, Shift, Button, TPoint(X, Y));
        if (GridState() != gsNormalEh)
            CancelGridState();
        if (OnMouseUp)
            OnMouseUp(this, Button, Shift, X, Y);
        return;
    }
    TCustomListboxEh::MouseUp(Button, Shift, X, Y);
}

bool TPopupListboxEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    if (TCustomListboxEh::DoMouseWheelDown(Shift, MousePos))
        return true;
    // With no handler taking the wheel, it scrolls one row; the event always counts as handled.
    SafeSetTopRow(TopIndex() + 1);
    return true;
}

bool TPopupListboxEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    if (TCustomListboxEh::DoMouseWheelUp(Shift, MousePos))
        return true;
    // Scrolling up stops at row 0.
    SafeSetTopRow(std::max(TopIndex() - 1, 0));
    return true;
}

// ---------------------------------------------------------------- TMRUListboxEh

DOV_PUBLISHED(TMRUListboxEh) {}

TMRUListboxEh::TMRUListboxEh(TComponent* AOwner) : TPopupListboxEh(AOwner) {}

void TMRUListboxEh::AfterConstruction()
{
    TPopupListboxEh::AfterConstruction();
    // The grid's own vertical bar is hidden; a child scroll bar, hidden until needed, takes its
    // place.
    VertScrollBar()->SetVisibleMode(sbNeverShowEh);
    FScrollBar = Create<TScrollBar>(this);
    FScrollBar->SetKind(sbVertical);
    FScrollBar->SetWidth(GetSystemMetrics(SM_CXVSCROLL));
    FScrollBar->SetTabStop(false);
    FScrollBar->SetVisible(false);
    FScrollBar->SetParent(this);
    FScrollBar->OnScroll = TScrollEvent(this, &TMRUListboxEh::BarScroll);
}

void TMRUListboxEh::BarScroll(TObject*, TScrollCode Code, int& Pos)
{
    // A page is at least one row.
    const int page = std::max(VisibleRowCount(), 1);
    int top = TopIndex();
    switch (Code) {
    case scLineUp: --top; break;
    case scLineDown: ++top; break;
    case scPageUp: top -= page; break;
    case scPageDown: top += page; break;
    case scPosition:
    case scTrack: top = Pos; break;
    case scTop: top = 0; break;
    // Count is clamped below to the last row.
    case scBottom: top = Count(); break;
    // The end of a scroll moves nothing, and Pos is left as the bar set it.
    case scEndScroll: return;
    }
    // For example, with Count 10, -1 becomes 0 and 12 becomes 9; an empty list gives 0.
    SafeSetTopRow(std::clamp(top, 0, std::max(Count() - 1, 0)));
    UpdateScrollBar();
    // Pos is written back so the thumb matches the top row that was really set.
    Pos = FScrollBar->Position();
}

// Was false clears the selection; otherwise the first exact, case-sensitive match is chosen.
void TMRUListboxEh::KeepChosen(bool Was, const QString& Text)
{
    int index = -1;
    for (int i = 0; Was && i < Items()->Count() && index < 0; ++i)
        if (Items()->Strings(i) == Text)
            index = i;
    SetItemIndex(index);
    Invalidate();
}

void TMRUListboxEh::UpdateScrollBar()
{
    if (!FScrollBar)
        return;
    const int count = Count();
    const int page = std::max(VisibleRowCount(), 1);
    // For example, 12 items with 8 visible rows show the bar; 8 items hide it.
    const bool need = count > page;
    if (need) {
        // The page size is zeroed first so it cannot exceed the new range while that range is
        // being set.
        FScrollBar->SetPageSize(0);
        // The range is 0..count-1 and the position is the top row.
        FScrollBar->SetParams(TopIndex(), 0, count - 1);
        FScrollBar->SetPageSize(page);
        FScrollBar->LargeChange = page;
    }
    // Only a change of visibility re-lays the bar and the column width.
    if (FScrollBar->Visible() != need) {
        FScrollBar->SetVisible(need);
        UpdateScrollBarPos();
    }
}

void TMRUListboxEh::UpdateScrollBarPos()
{
    // The flag stops nested calls while the bar and the column are being moved.
    if (!FScrollBar || FScrollBarLockMove)
        return;
    FScrollBarLockMove = true;
    // Clears the flag on every exit, including an exception.
    auto unlock = Finally([this] { FScrollBarLockMove = false; });
    const int w = GetSystemMetrics(SM_CXVSCROLL);
    // The grip square stays free at the bottom or the top of the bar's column.
    const int grip = GetSystemMetrics(SM_CYHSCROLL);
    const TSizeGripPosition g = SizeGripPostion();
    const bool gripRight = g == sgpBottomRight || g == sgpTopRight;
    const bool gripTop = g == sgpTopRight || g == sgpTopLeft;
    // With the grip at the top right the bar starts one grip height down; at the bottom right it
    // ends one grip height up; with a left-side grip it takes the full height.
    const int top = gripRight && gripTop ? grip : 0;
    const int bottom = ClientHeight() - (gripRight && !gripTop ? grip : 0);
    FScrollBar->SetBounds(ClientWidth() - w, top, w, std::max(bottom - top, 0));
    // The single column narrows by the bar's width while the bar is visible.
    SetColWidths(0, std::max(ClientWidth() - (FScrollBar->Visible() ? w : 0), 0));
}

void TMRUListboxEh::Resize()
{
    TPopupListboxEh::Resize();
    // Visibility is updated before position, since the column width depends on it.
    UpdateScrollBar();
    UpdateScrollBarPos();
}

void TMRUListboxEh::WMSizeGripNotify(TMessage& M)
{
    TPopupListboxEh::WMSizeGripNotify(M);
    // A moved grip can change where the bar must stop.
    UpdateScrollBar();
    UpdateScrollBarPos();
}
