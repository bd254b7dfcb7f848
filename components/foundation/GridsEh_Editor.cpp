// The in-place editor and the grid's side of it: when it is shown, moved, loaded and hidden,
// and how its text goes back to the grid.
#include "GridsEh.h"


#include "platform/vcl/Forms.h"
#include "platform/winapi/Messages.h"
#include "platform/winapi/WinUser.h"

#include <QElapsedTimer>

// A monotonic millisecond clock that starts on the first call. The +1 makes every reading at least
// 1, so 0 can mean "no time recorded", which is how WndProc reads FClickTime.
int GridMessageTime()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return int(clock.elapsed()) + 1;
}

// ---------------------------------------------------------------- TInplaceEdit

TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner)
{
    // The editor starts flat, borderless, out of the tab order and hidden. It appears only when
    // the grid places it through Move or UpdateLoc.
    ParentCtl3D = false;
    Ctl3D = false;
    FTabStop = false;
    FBorderStyle = bsNone;
    DoubleBuffered = false;
    AutoSize = false;
    FVisible = false;
}

void TInplaceEdit::CreateParams(TCreateParams& Params)
{
    TCustomMaskEdit::CreateParams(Params);
    // The multiline style is needed because an edit control honours EM_SETRECTNP, which
    // BoundsChanged uses to inset the text, only when it is multiline.
    Params.Style |= ES_MULTILINE;
    // Right to left the text starts at the right end, as left to right at the left one.
    if (UseRightToLeftAlignment())
        Params.Style |= ES_RIGHT;
}

void TInplaceEdit::CMBiDiModeChanged(TMessage& M)
{
    TCustomMaskEdit::CMBiDiModeChanged(M);
    // The alignment style is the window's: made again to take the other side.
    if (HandleAllocated())
        RecreateWnd();
}

void TInplaceEdit::Invalidate()
{
    // Without a window there is nothing to repaint, neither in the editor nor in the grid beneath
    // it.
    if (!HandleAllocated())
        return;
    TCustomMaskEdit::Invalidate();
    // The grid's area under the editor is invalidated too, without erasing, so the cell underneath
    // repaints after the editor moves away or hides.
    if (FGrid && FGrid->HandleAllocated()) {
        const TRect r = BoundsRect();
        InvalidateRect(FGrid->Handle(), &r, false);
    }
}

void TInplaceEdit::Hide()
{
    // A window that was never created, or an editor that is already hidden, needs no work.
    if (!HandleAllocated() || !Visible())
        return;
    // The toolkit's focus counts too: inside nested focus changes the recorded one lags behind,
    // and a hidden focused editor would leave the focus to the form.
    const bool hadFocus = Focused() || HasToolkitFocus();
    // The editor is invalidated before it hides, so the grid repaints the spot it covered.
    Invalidate();
    SetVisible(false);
    if (hadFocus && FGrid && FGrid->CanFocus())
        FGrid->SetFocus();
}

void TInplaceEdit::InternalMove(const TRect& Loc, bool Redraw)
{
    // An empty or inverted rectangle hides the editor. CalcCellRangeRect returns TRect(0,0,0,0)
    // when nothing of the cell shows; here Right 0 <= Left 0, so the editor hides.
    if (Loc.Right <= Loc.Left || Loc.Bottom <= Loc.Top) {
        Hide();
        return;
    }
    HandleNeeded();
    const bool wasVisible = Visible();
    // The old position is invalidated before the bounds change, so the grid redraws where the
    // editor was.
    Invalidate();
    SetBoundsRect(Loc);
    SetVisible(true);
    BoundsChanged();
    // UpdateLoc skips the second repaint when the editor was already showing; Move always
    // repaints, and so does the first show.
    if (Redraw || !wasVisible)
        Invalidate();
    // The focus follows the grid: if the grid holds the focus, the newly placed editor takes it.
    if (FGrid && FGrid->Focused())
        SetFocus();
}

void TInplaceEdit::Move(const TRect& Loc) { InternalMove(Loc, true); }
void TInplaceEdit::UpdateLoc(const TRect& Loc) { InternalMove(Loc, false); }

bool TInplaceEdit::PosEqual(const TRect& Rect)
{
    return BoundsRect() == Rect;
}

void TInplaceEdit::BoundsChanged()
{
    // The text area is inset 2 pixels from the left, top and right. For a 50x20 editor that gives
    // (2,2,48,20). EM_SCROLLCARET then brings the caret back into the new area.
    TRect r(2, 2, Width() - 2, Height());
    Perform(EM_SETRECTNP, 0, LPARAM(&r));
    Perform(EM_SCROLLCARET, 0, 0);
}

void TInplaceEdit::SetFocus()
{
    // Hidden or disabled editors ignore the request, so InternalMove and the grid may call this
    // without checking first.
    if (Visible() && CanFocus())
        TCustomMaskEdit::SetFocus();
}

void TInplaceEdit::Deselect()
{
    // The cached selection fields are set to match the window: the caret sits after the last
    // character with nothing selected. For the text "abc", FSelStart becomes 3 and FSelLength 0.
    Perform(EM_SETSEL, WPARAM(0x7FFFFFFF), LPARAM(-1));
    const int len = int(Text().size());
    FSelStart = len;
    FSelLength = 0;
}

void TInplaceEdit::UpdateContents()
{
    // With no grid there is nothing to load.
    if (!FGrid)
        return;
    // A child takes no reading order from its parent here: the editor reads as its grid.
    SetBiDiMode(FGrid->BiDiMode());
    // Mask, text and length limit all come from the grid's current cell (Col, Row), not from
    // FInplaceCol/FInplaceRow.
    SetEditMask(FGrid->GetEditMask(FGrid->Col(), FGrid->Row()));
    const QString text = FGrid->GetEditText(FGrid->Col(), FGrid->Row());
    // Masked text goes in through SetMaskedText so the mask lays it out. Otherwise the base setter
    // takes the plain text.
    if (IsMasked())
        SetMaskedText(text);
    else
        TCustomMaskEdit::SetEditText(text);
    SetMaxLength(FGrid->GetEditLimit(FGrid->Col(), FGrid->Row()));
    // The loaded text counts as neither a user change nor an undo step.
    Modified = false;
    ClearUndo();
}

bool TInplaceEdit::EditCanModify()
{
    // Without a grid, the editor's own ReadOnly decides.
    return FGrid ? FGrid->CanEditModify() : !ReadOnly();
}

void TInplaceEdit::Change()
{
    TCustomMaskEdit::Change();
    // While the editor is visible, each change is pushed into the grid at once. UpdateEditText
    // writes it to the loaded cell.
    if (FGrid && Visible())
        FGrid->UpdateEditText();
}

void TInplaceEdit::DblClick()
{
    // A double click inside the editor is handled as the grid's double click.
    if (FGrid)
        FGrid->DblClickPublic();
}

bool TInplaceEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    // The grid handles the wheel; without a grid the editor reports the wheel as not handled.
    return FGrid ? FGrid->EditorMouseWheel(Shift, WheelDelta, MousePos) : false;
}

void TInplaceEdit::WMGetDlgCode(TMessage& M)
{
    TCustomMaskEdit::WMGetDlgCode(M);
    // With goTabsEh the editor asks for Tab keys itself, so the dialog does not use them to move
    // focus.
    if (FGrid && FGrid->Options().Contains(goTabsEh))
        M.Result |= DLGC_WANTTAB;
}

void TInplaceEdit::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_SETFOCUS) {
        // The form's focused control is the grid, not its editor; when the form will not
        // take the grid (an exit handler moved the focus away), the message is dropped.
        if (TCustomForm* form = ::GetParentForm(this, false); form && FGrid && !form->SetFocusedControl(FGrid))
            return;
    }
    if (Message.Msg == WM_LBUTTONDOWN) {
        // A quick second click after the one that activated the cell is a double click.
        if (FClickTime != 0 && GridMessageTime() - FClickTime < int(GetDoubleClickTime()))
            Message.Msg = WM_LBUTTONDBLCLK;
        // The recorded click time is cleared on every button-down, so at most one click is turned
        // into a double click. With a 500 ms double-click time, a click 300 ms after the recorded
        // one becomes WM_LBUTTONDBLCLK.
        FClickTime = 0;
    }
    TCustomMaskEdit::WndProc(Message);
}

void TInplaceEdit::WMSetFocus(TMessage&)
{
    // This handler only repaints and does not call the base handler.
    Invalidate();   // the caret shows
}

void TInplaceEdit::KeyDown(Word& Key, TShiftState Shift)
{
    // Keys the grid treats as navigation go to the grid and are swallowed here.
    if (FGrid && FGrid->EditorKeyNavigates(Key, Shift)) {
        FGrid->KeyDown(Key, Shift);
        Key = 0;
        return;
    }
    const bool onlyShift = Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
    // Shift+Insert and Delete are dropped when the grid forbids changes.
    if (((Key == VK_INSERT && onlyShift) || Key == VK_DELETE) && !(FGrid && FGrid->CanEditModify()))
        Key = 0;
    // Ctrl+A selects the whole text and then goes on through the normal key path.
    if (Key == 'A' && Shift.Contains(ssCtrl) && !Shift.Contains(ssShift) && !Shift.Contains(ssAlt))
        SelectAll();
    // F2 goes to the grid's OnKeyDown first. If the key is still F2 afterwards, the caret moves to
    // the end of the text and the key goes no further.
    if (Key == VK_F2) {
        if (FGrid && FGrid->OnKeyDown)
            FGrid->OnKeyDown(FGrid, Key, Shift);
        if (Key == VK_F2) {
            Deselect();
            return;
        }
    }
    // Any other key, or one a handler changed, goes to the grid's handler. It reaches the base
    // edit only if the handler leaves it non-zero.
    if (Key != 0) {
        if (FGrid && FGrid->OnKeyDown)
            FGrid->OnKeyDown(FGrid, Key, Shift);
        if (Key != 0)
            TCustomMaskEdit::KeyDown(Key, Shift);
    }
}

void TInplaceEdit::KeyPress(QChar& Key)
{
    // The grid sees every character before the editor does.
    if (FGrid)
        FGrid->KeyPress(Key);
    const char16_t c = Key.unicode();
    // A printable character (code 32 or above) that the grid rejects is dropped, with a beep.
    if (c >= 32 && FGrid && !FGrid->CanEditAcceptKey(Key)) {
        Key = QChar(0);
        MessageBeep(0);
    }
    switch (Key.unicode()) {
    // Enter switches between selecting everything and deselecting. The selection is first ordered,
    // because FSelLength may be negative. For "abc" with 0..3 selected the editor deselects; for
    // any other selection it selects all.
    case 13: {
        const int len = int(Text().size());
        const int a = std::min(FSelStart, FSelStart + FSelLength), b = std::max(FSelStart, FSelStart + FSelLength);
        if (a == 0 && b == len)
            Deselect();
        else
            SelectAll();
        Key = QChar(0);
        break;
    }
    // Tab and Escape never reach the edit control.
    case 9:
    case 27: Key = QChar(0); break;
    default: break;
    }
    const char16_t k = Key.unicode();
    // Backspace (8), Ctrl+V (22), Ctrl+X (24) and printable characters change the text, so they
    // are dropped when the grid allows no changes.
    if ((k == 8 || k == 22 || k == 24 || k >= 32) && !(FGrid && FGrid->CanEditModify()))
        Key = QChar(0);
    if (!Key.isNull())
        TCustomMaskEdit::KeyPress(Key);
}

void TInplaceEdit::KeyUp(Word& Key, TShiftState Shift)
{
    if (FGrid)
        FGrid->KeyUp(Key, Shift);
}

// ---------------------------------------------------------------- the grid's side

TInplaceEdit* TCustomGridEh::CreateEditor()
{
    return Create<TInplaceEdit>(this);
}

bool TCustomGridEh::CanEditShow()
{
    // The editor shows only when editing is on, rows are not selected whole, editor mode is set,
    // the grid is not being designed and has a window. In addition, the grid must either be the
    // active control or always show the editor.
    return FOptions.Contains(goEditingEh) && !FOptions.Contains(goRowSelectEh) && FEditorMode && !Designing() &&
           HandleAllocated() && (FOptions.Contains(goAlwaysShowEditorEh) || IsActiveControl());
}

TRect TCustomGridEh::GetEditRect(int ACol, int ARow)
{
    TRect r = CellRectEx(ACol, ARow);
    const TRect full = CalcCellRangeRect(TGridRect{ACol, ARow, ACol, ARow}, false);
    const bool rtl = UseRightToLeftAlignment();
    // The grid line on the cell's right (left under right-to-left) is left uncovered only when the
    // visible width equals the full cell width. A cell cut at the view edge keeps its whole
    // visible width.
    if (IsGridLineVisible(ACol, ARow, cbtRightEh) && r.Width() == full.Width()) {
        if (rtl)
            ++r.Left;
        else
            --r.Right;
    }
    if (IsGridLineVisible(ACol, ARow, cbtBottomEh))
        --r.Bottom;
    return r;
}

void TCustomGridEh::ShowEditor()
{
    // The mode flag is set first, because UpdateEditor shows the editor only when CanEditShow sees
    // it.
    FEditorMode = true;
    UpdateEditor();
}

void TCustomGridEh::HideEdit()
{
    // The flag is cleared before the editor hides, so nothing in HideEditor can bring it back.
    FEditorMode = false;
    HideEditor();
}

void TCustomGridEh::SetEditorMode(bool Value)
{
    if (Value) {
        ShowEditor();
        // Turning the mode on leaves the caret at the end of the text, not on the whole text that
        // UpdateEditor selects.
        if (FInplaceEdit)
            FInplaceEdit->Deselect();
    } else {
        HideEdit();
    }
}

bool TCustomGridEh::EnsureInplaceEdit()
{
    // This returns true only when it has just made the editor. UpdateEditor relies on that to load
    // the first contents.
    if (FInplaceEdit)
        return false;
    FInplaceEdit = CreateEditor();
    FInplaceEdit->SetGrid(this);
    FInplaceEdit->SetParent(this);
    return true;
}

void TCustomGridEh::HideEditor()
{
    if (!FInplaceEdit)
        return;
    // The editor's text is written back to its cell before the cell is forgotten. The -1 marks
    // then stop later UpdateEditText calls and force the next UpdateEditor to reload.
    UpdateEditText();
    FInplaceCol = -1;
    FInplaceRow = -1;
    FInplaceEdit->Hide();
}

void TCustomGridEh::UpdateEditor()
{
    // Until AfterConstruction has finished, the grid is not laid out and has no editor to place.
    if (!FConstructed)
        return;
    if (!CanEditShow()) {
        HideEditor();
        return;
    }
    auto load = [this]() {
        FInplaceCol = FCurCell.X;
        FInplaceRow = FCurCell.Y;
        FInplaceEdit->UpdateContents();
        // A length limit of -1 from GetEditLimit turns modification off for the loaded cell.
        // FCanEditModify is what CanEditModify's callers in the editor read.
        FCanEditModify = FInplaceEdit->MaxLength() != -1;
        FInplaceEdit->SelectAll();
    };
    if (EnsureInplaceEdit()) {
        load();
    } else if (FCurCell.X != FInplaceCol || FCurCell.Y != FInplaceRow) {
        HideEditor();
        load();
    }
    // CanEditShow is checked again before moving, since loading ran the grid's virtual methods and
    // the editor's handlers.
    if (CanEditShow())
        FInplaceEdit->Move(GetEditRect(FCurCell.X, FCurCell.Y));
}

void TCustomGridEh::UpdateEditText()
{
    // Text is written only while a cell is loaded; when the editor is masked, the masked text is
    // written.
    if (FInplaceEdit && FInplaceCol != -1 && FInplaceRow != -1)
        SetEditText(FInplaceCol, FInplaceRow, FInplaceEdit->IsMasked() ? FInplaceEdit->MaskedText() : FInplaceEdit->Text());
}

void TCustomGridEh::InvalidateEditor()
{
    // Forgetting the loaded cell makes UpdateEditor's HideEditor skip the write-back. The editor's
    // text is dropped, and the current cell is loaded afresh.
    FInplaceCol = -1;
    FInplaceRow = -1;
    UpdateEditor();
}

void TCustomGridEh::ShowEditorChar(QChar Ch)
{
    ShowEditor();
    // The character is posted, not sent, so it arrives through the editor's KeyPress after the
    // show has finished. If the editor did not become visible, nothing is posted.
    if (FInplaceEdit && FInplaceEdit->Visible())
        PostMessage(FInplaceEdit->Handle(), WM_CHAR, WPARAM(Ch.unicode()), 0);
}

bool TCustomGridEh::EditorSelection(int& SelStart, int& SelEnd, int& Len)
{
    if (!FInplaceEdit)
        return false;
    // The selection is returned ordered, whatever its direction; Len is the text length.
    SelStart = std::min(FInplaceEdit->SelStart(), FInplaceEdit->SelStart() + FInplaceEdit->SelLength());
    SelEnd = std::max(FInplaceEdit->SelStart(), FInplaceEdit->SelStart() + FInplaceEdit->SelLength());
    Len = int(FInplaceEdit->Text().size());
    return true;
}

bool TCustomGridEh::EditorOwnsWindow(HWND W)
{
    // Both a null window and an editor without a window give false.
    return FInplaceEdit && FInplaceEdit->HandleAllocated() && W && W == FInplaceEdit->Handle();
}

void TCustomGridEh::EditorFontChanged()
{
    if (FInplaceEdit)
        FInplaceEdit->SetFont(Font());
}
