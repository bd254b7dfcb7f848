// The lookup combo box and the mouse: the list dropped down by a press on the text, a press
// dragged from the control onto an entry of the open list, and the wheel over the open list.
#include "DBLookupEh.h"

#include "components/lookup/DBLookupGridsEh.h"

bool TCustomDBLookupComboboxEh::PassMouseToList(TControl* From, UINT Msg, int X, int Y)
{
    if (!FListVisible || !FDataList || !From)
        return false;
    const TPoint p = FDataList->ScreenToClient(From->ClientToScreen(TPoint(X, Y)));
    const LPARAM at = MAKELPARAM(WORD(int16_t(p.X)), WORD(int16_t(p.Y)));
    // The window system keeps sending the press's moves and release to the control that was
    // pressed: once the list tracks the press, they are the list's.
    if (FDataList->MouseCapture()) {
        FDataList->Perform(Msg, Msg == WM_MOUSEMOVE ? WPARAM(MK_LBUTTON) : WPARAM(0), at);
        return true;
    }
    if (Msg == WM_MOUSEMOVE && From->MouseCapture() && PtInRect(FDataList->DataRect(), p)) {
        From->SetMouseCapture(false);
        FDataList->Perform(WM_LBUTTONDOWN, MK_LBUTTON, at);
        return true;
    }
    return false;
}

void TCustomDBLookupComboboxEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (!ListStyleText()) {
        TCustomDBEditEh::MouseDown(Button, Shift, X, Y);
        return;
    }
    // The text is not the user's to edit: no caret, the press opens the list.
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft && Enabled() && !FListVisible && !Shift.Contains(ssDouble)) {
        FNoClickCloseUp = true;
        DropDown();
    }
}

void TCustomDBLookupComboboxEh::MouseMove(TShiftState Shift, int X, int Y)
{
    if (PassMouseToList(this, WM_MOUSEMOVE, X, Y))
        return;
    TCustomDBEditEh::MouseMove(Shift, X, Y);
}

void TCustomDBLookupComboboxEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft && PassMouseToList(this, WM_LBUTTONUP, X, Y))
        return;
    // The click that opened the list leaves it open; the next one on the control closes it.
    if (Button == mbLeft && ListStyleText()) {
        if (FNoClickCloseUp)
            FNoClickCloseUp = false;
        else if (FListVisible && PtInRect(ClientRect(), TPoint(X, Y)))
            CloseUp(false);
    }
    TCustomDBEditEh::MouseUp(Button, Shift, X, Y);
}

void TCustomDBLookupComboboxEh::EditButtonMouseMove(TObject* Sender, TShiftState Shift, int X, int Y)
{
    if (PassMouseToList(dynamic_cast<TControl*>(Sender), WM_MOUSEMOVE, X, Y))
        return;
    TCustomDBEditEh::EditButtonMouseMove(Sender, Shift, X, Y);
}

void TCustomDBLookupComboboxEh::EditButtonMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                                                  int Y)
{
    if (Button == mbLeft && PassMouseToList(dynamic_cast<TControl*>(Sender), WM_LBUTTONUP, X, Y))
        return;
    TCustomDBEditEh::EditButtonMouseUp(Sender, Button, Shift, X, Y);
}

void TCustomDBLookupComboboxEh::WMSetCursor(TMessage& M)
{
    if (ListStyleText()) {
        ShowWindowCursor(crArrow);
        M.Result = 1;
        return;
    }
    TCustomDBEditEh::WMSetCursor(M);
}

void TCustomDBLookupComboboxEh::CMMouseWheel(TMessage& M)
{
    // The open list scrolls; the key stays.
    if (FListVisible && FDataList && FDataList->Perform(CM_MOUSEWHEEL, M.WParam, M.LParam) != 0) {
        M.Result = 1;
        return;
    }
    TCustomDBEditEh::CMMouseWheel(M);
}
