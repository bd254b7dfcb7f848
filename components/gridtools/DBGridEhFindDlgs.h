// The find dialog of the data grid: a text, the column to look in (or all), how the text must
// match, the direction, case and displayed format, and for tables shown as trees which
// branches. One dialog serves the process; it keeps its history and choices between uses.
#pragma once

#include "components/dbgrid/DBGridEh.h"
#include "platform/vcl/Forms.h"

class TLabel;
class TButton;
class TDBComboBoxEh;
class TDBCheckBoxEh;

// A caption and the column it stands for.
struct TColumnFieldEh {
    QString Caption;
    TColumnEh* Column = nullptr;
};
using TColumnFieldsArrEh = std::vector<TColumnFieldEh>;

class TDBGridEhFindDlg : public TForm {
    DOV_PERSISTENT(TDBGridEhFindDlg, TForm)
public:
    explicit TDBGridEhFindDlg(TComponent* AOwner);
    ~TDBGridEhFindDlg() override;
    // The handlers and first choices of the controls the form text made (from the resource, or
    // from a text the form was written to).
    void Loaded() override;

    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TDBComboBoxEh* cbText = nullptr;
    TDBComboBoxEh* cbFindIn = nullptr;
    TDBComboBoxEh* cbMatchinType = nullptr;
    TDBComboBoxEh* cbFindDirection = nullptr;
    TDBCheckBoxEh* cbCharCase = nullptr;
    TDBCheckBoxEh* cbUseFormat = nullptr;
    TButton* bFind = nullptr;
    TButton* bCancel = nullptr;
    TDBComboBoxEh* dbcTreeFindRange = nullptr;

    // Shows the dialog for Grid with Text to look for; the column list and field name are
    // accepted and not used.
    void Execute(TCustomDBGridEh* Grid, const QString& Text, bool Modal, TColumnsEhList* ColumnList = nullptr,
                 const QString& ColumnFieldName = QString());

    void bFindClick(TObject* Sender);
    void bCancelClick(TObject* Sender);
    void cbFindInChange(TObject* Sender);
    void cbTextChange(TObject* Sender);
    void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FillColumnsList();
    void FillFindColumnsList();

    TCustomDBGridEh* Grid() const { return FGrid; }
    // No hit since the dialog opened or a search setting changed.
    bool IsFirstTry() const { return FIsFirstTry; }
    TColumnsEhList* FindColumnsList() const { return FFindColumnsList.get(); }
    int SourceHeight() const { return FSourceHeight; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void DoShow() override;

private:
    TCustomDBGridEh* FGrid = nullptr;
    bool FIsFirstTry = true;
    int FSourceHeight = 0;
    std::unique_ptr<TColumnsEhList> FFindColumnsList;
    TColumnFieldsArrEh FColumnFields;
    bool FTextFirst = false;
    // Lists the grid's columns again when they are no longer the ones listed.
    void FollowGridColumns();
};

// The dialog of the process (made on first use, owned by the application), or nullptr.
TDBGridEhFindDlg* DBGridEhFindDlg();
// Creates the dialog when needed and runs Execute; the grid unit calls it through
// DBGridEhFindDialogProc.
void ShowDBGridEhFindDialog(TCustomDBGridEh* Grid, const QString& Text, const QString& ColumnFieldName, bool Modal,
                            TColumnsEhList* ColumnList);
// Registers ShowDBGridEhFindDialog with the grid unit (also when the unit starts).
void DBGridEhFindDlgsUnitStartUp();
