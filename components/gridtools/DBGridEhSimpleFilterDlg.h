// The condition dialog of one column: two rows of operator and value joined by And or Or,
// written as the column's filter text.
#pragma once

#include "components/dbgrid/DBGridEh.h"
#include "platform/vcl/Forms.h"

class TLabel;
class TBevel;
class TComboBox;
class TEdit;
class TRadioButton;
class TButton;
class TDBComboBoxEh;
class TDBDateTimeEditEh;
class TDBNumberEditEh;

// A row of the dialog as written: its text, and the condition that text reads back as.
struct TSimpleFilterRowEh {
    QString Text;
    TSTFilterOperatorEh Operator = foNon;
    Variant Operand = Variant::Null();
};

class TDBGridEhSimpleFilterDialog : public TForm {
    DOV_PERSISTENT(TDBGridEhSimpleFilterDialog, TForm)
public:
    explicit TDBGridEhSimpleFilterDialog(TComponent* AOwner);
    ~TDBGridEhSimpleFilterDialog() override;
    void AfterConstruction() override;

    // The form resource's components.
    TLabel* Label1 = nullptr;
    TBevel* Bevel1 = nullptr;
    TComboBox* ComboBox1 = nullptr;
    TEdit* Edit1 = nullptr;
    TRadioButton* rbAnd = nullptr;
    TRadioButton* rbOr = nullptr;
    TComboBox* ComboBox2 = nullptr;
    TEdit* Edit2 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TButton* bOk = nullptr;
    TButton* bCancel = nullptr;
    TDBComboBoxEh* DBComboBoxEh1 = nullptr;
    TDBComboBoxEh* DBComboBoxEh2 = nullptr;
    TDBDateTimeEditEh* DBDateTimeEditEh1 = nullptr;
    TDBDateTimeEditEh* DBDateTimeEditEh2 = nullptr;
    TDBNumberEditEh* DBNumberEditEh1 = nullptr;
    TDBNumberEditEh* DBNumberEditEh2 = nullptr;

    // The column being edited.
    TColumnEh* Column = nullptr;

    // Both rows from the column's filter, the value boxes placed and filled.
    virtual void Init();
    virtual void InitSignComboBox(TComboBox* ComboBox);
    virtual void InitValuesComboBox(TDBComboBoxEh* ComboBox, TEdit* Place);
    virtual void FillDialogFromColumnFilter(TSTColumnFilterEh* ColumnFilter);
    virtual void FillDialogFromColumnFilter1(TSTFilterOperatorEh Operator, const Variant& Operand,
                                             TDBComboBoxEh* ValueBox, TComboBox* SignBox);
    // The two rows into the column filter's text. Values are quoted where the grammar would
    // read them otherwise, every one of them with QuoteAll.
    virtual void SetFilterFromDialog();
    virtual TSimpleFilterRowEh SetFilterFromDialog1(TComboBox* SignBox, TDBComboBoxEh* ValueBox, bool QuoteAll);

    void FormCreate(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void DBComboBoxEh1Change(TObject* Sender) {}

    // The code of the operator chosen in a row (0 for none).
    static int SelectedCode(TComboBox* SignBox);
    static void SelectCode(TComboBox* SignBox, int Code);

private:
    // What the rows showed when filled from the filter, and the text they were read from.
    struct TRowsEh {
        int Code1 = 0;
        QString Value1;
        bool Or = false;
        int Code2 = 0;
        QString Value2;
        bool operator==(const TRowsEh&) const = default;
    };
    TRowsEh RowsShown();

    bool FSettingFilter = false;
    TRowsEh FFilledRows;
    QString FFilledText;
};

// Shows the shared dialog for the column; True when it closed with OK.
bool ShowSimpleFilterDialog(TColumnEh* Column);
// The shared dialog (made on first call, owned by the application).
TDBGridEhSimpleFilterDialog* SimpleFilterDialog();

// The unit's start-up: classes registered and the grid's procedure set; once.
void DBGridEhSimpleFilterDlgUnitStartUp();
