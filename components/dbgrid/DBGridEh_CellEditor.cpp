// The data grid's cell editor: the grid's shortcuts reach the grid from inside the editor, and
// a required field still empty is underlined while the record is edited.
#include "DBGridEh_CellEditor.h"
#include "DBGridEh.h"

#include "components/axisgrid/DBAxisGridsEh_Draw.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Graphics.h"
#include "platform/winapi/Messages.h"
#include "platform/winapi/WinUser.h"

namespace {
constexpr int TreeNodeElementWidth = 18;
}

TDBGridInplaceEdit::TDBGridInplaceEdit(TComponent* AOwner) : TDBAxisGridInplaceEdit(AOwner) {}

TDBGridInplaceEdit::~TDBGridInplaceEdit() = default;

TCustomDBGridEh* TDBGridInplaceEdit::DataGrid() const { return dynamic_cast<TCustomDBGridEh*>(GetGrid()); }

void TDBGridInplaceEdit::KeyDown(Word& Key, TShiftState Shift)
{
    TCustomDBGridEh* grid = DataGrid();
    if (!grid) {
        TDBAxisGridInplaceEdit::KeyDown(Key, Shift);
        return;
    }
    const bool ctrlOnly = Shift == TShiftState{ssCtrl};
    // Enter as Tab and the value from the previous record are the grid's keys; the MRU list
    // keeps its Enter.
    const bool mruOpen = MRUList() && MRUList()->DroppedDown();
    if ((Key == VK_RETURN && grid->OptionsEh().Contains(dghEnterAsTab) && !mruOpen) ||
        (Key == VK_OEM_7 && ctrlOnly)) {
        grid->KeyDown(Key, Shift);
        Key = 0;
        return;
    }
    const TDBGridEhOptions opts = grid->OptionsEh();
    if (Key == 'F' && ctrlOnly && opts.Contains(dghIncSearch)) {
        if (grid->InplaceSearching() && opts.Contains(dghDialogFind) && DBGridEhInplaceSearchKey == DBGridEhFindDialogKey) {
            grid->StopInplaceSearch();
            Key = 0;
            grid->ExecuteFindDialog(SelText(), grid->IsFindDialogShowAsModal());
        } else if (!grid->InplaceSearching()) {
            grid->StartInplaceSearch(QString(), -1, ltdAllEh);
        }
        Key = 0;
        return;
    }
    if (Key == 'F' && ctrlOnly && opts.Contains(dghDialogFind)) {
        Key = 0;
        grid->ExecuteFindDialog(SelText(), grid->IsFindDialogShowAsModal());
        return;
    }
    TDBAxisGridInplaceEdit::KeyDown(Key, Shift);
}

void TDBGridInplaceEdit::CloseUp(bool Accept)
{
    TDBAxisGridInplaceEdit::CloseUp(Accept);
    TCustomDBGridEh* grid = DataGrid();
    if (grid && Visible() && grid->Focused())
        SetFocus();
}

bool TDBGridInplaceEdit::RequiredUnderlineDue()
{
    TCustomDBGridEh* grid = DataGrid();
    TColumnEh* column = grid ? dynamic_cast<TColumnEh*>(GetAxisBar()) : nullptr;
    if (!column)
        return false;
    bool due = false;
    TField* field = column->Field();
    if (column->HighlightRequired() && grid->DataLink()->Active() && field) {
        const TDataSetState s = grid->DataLink()->DataSet()->State();
        due = (s == dsEdit || s == dsInsert) && field->Required() && field->IsNull();
    }
    if (column->OnCheckDrawRequiredState)
        column->OnCheckDrawRequiredState(this, Text(), due);
    return due;
}

void TDBGridInplaceEdit::PaintRequiredUnderline(TCanvas* Canvas)
{
    if (!RequiredUnderlineDue())
        return;
    TRect r;
    GetEditTextRect(r);
    Canvas->Pen()->SetColor(TColor(255));
    Canvas->Pen()->SetStyle(psDot);
    Canvas->MoveTo(r.Left + 2, ClientHeight() - 1);
    Canvas->LineTo(r.Right - 3, ClientHeight() - 1);
}

bool TDBGridInplaceEdit::InTreeCell()
{
    TCustomDBGridEh* grid = DataGrid();
    return grid && grid->HasIntMemTable() && grid->IntMemTable()->GetViewAsTreeList() && GetAxisBar() &&
           GetAxisBar() == grid->FirstVisibleColumn();
}

bool TDBGridInplaceEdit::OnTreeNodeElement(int X)
{
    if (!InTreeCell())
        return false;
    const int width = DataGrid()->GetCellTreeElmentsAreaWidth();
    if (width <= 0)
        return false;
    if (DataGrid()->UseRightToLeftAlignment())
        return X > ClientWidth() - width && X <= ClientWidth() - width + TreeNodeElementWidth;
    return X >= width - TreeNodeElementWidth && X < width;
}

void TDBGridInplaceEdit::WndProc(TMessage& Message)
{
    // Presses beside the text never reach MouseDown (the editor drops them to keep the caret),
    // so the node element of a tree row is pressed here.
    if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) &&
        OnTreeNodeElement(GET_X_LPARAM(Message.LParam))) {
        TCustomDBGridEh* grid = DataGrid();
        // Folding rereads the rows and with them the record's buffer: the edit is written and
        // posted first, as a press on the grid's own node element does.
        grid->DataLink()->UpdateRecord();
        grid->DataLink()->DataSet()->CheckBrowseMode();
        IMemTableEh* table = grid->IntMemTable();
        table->SetTreeNodeExpandedAtRow(grid->Row() - grid->TopDataOffset(), !table->GetTreeNodeExpanded());
        Invalidate();
    }
    TDBAxisGridInplaceEdit::WndProc(Message);
}

void TDBGridInplaceEdit::Invalidate()
{
    TCustomDBGridEh* grid = DataGrid();
    if (grid && grid->RowPanelActive()) {
        if (HandleAllocated())
            TCustomMaskEdit::Invalidate();
        return;
    }
    TDBAxisGridInplaceEdit::Invalidate();
}

void TDBGridInplaceEdit::PaintWindow(HDC DC)
{
    // The edit paints its whole client area, so the tree elements and the underline go on top.
    TDBAxisGridInplaceEdit::PaintWindow(DC);
    if (!FUnderlineCanvas) {
        auto* canvas = new TControlCanvas;
        canvas->Control = this;
        FUnderlineCanvas.reset(canvas);
    }
    {
        TCanvasPaintScope scope(FUnderlineCanvas.get(), DC);
        TCanvas* canvas = FUnderlineCanvas.get();
        if (InTreeCell()) {
            TCustomDBGridEh* grid = DataGrid();
            const bool rtl = grid->UseRightToLeftAlignment();
            canvas->Brush()->SetColor(grid->InternalColor());
            if (rtl)
                SetCanvasRightToLeft(canvas, true, Width(), Height());
            grid->DrawTreeElements(canvas, TRect(0, 0, Width(), Height()), false, false);
            if (rtl)
                SetCanvasRightToLeft(canvas, false, Width(), Height());
        }
        PaintRequiredUnderline(canvas);
    }
}
