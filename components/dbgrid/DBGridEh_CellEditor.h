// The data grid's in-place cell editor.
#pragma once

#include "components/axisgrid/DBAxisGridsEh_Inplace.h"

#include <memory>

class TCanvas;
class TCustomDBGridEh;

class TDBGridInplaceEdit : public TDBAxisGridInplaceEdit {
public:
    explicit TDBGridInplaceEdit(TComponent* AOwner);
    ~TDBGridInplaceEdit() override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    // The closed list hands the focus to the grid; the editor still over the cell takes it.
    void CloseUp(bool Accept) override;
    // A required field left empty while the record is edited: a red dotted line under the text.
    virtual void PaintRequiredUnderline(TCanvas* Canvas);
    // Whether the underline is due now (the column's event may overrule it).
    bool RequiredUnderlineDue();
    // In a row panel the grid under the editor is the panel's to repaint.
    void Invalidate() override;

protected:
    void PaintWindow(HDC DC) override;
    void WndProc(TMessage& Message) override;

private:
    TCustomDBGridEh* DataGrid() const;
    // The editor shows the first column of a table viewed as a tree: its tree elements lie at
    // the editor's leading edge.
    bool InTreeCell();
    // A press at X lies on the node element (the last level's box) of the tree area.
    bool OnTreeNodeElement(int X);
    std::unique_ptr<TCanvas> FUnderlineCanvas;
};
