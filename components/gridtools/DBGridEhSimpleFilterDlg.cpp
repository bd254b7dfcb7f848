// The condition dialog of a column's filter.
#include "DBGridEhSimpleFilterDlg.h"
#include "FilterDropDownFormsEh.h"

#include "components/editors/DBCtrlsEh.h"
#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/StdCtrls.h"

namespace {

TDBGridEhSimpleFilterDialog* gDialog = nullptr;

// The operators of a row by code, with the sign each writes.
struct TSignEh {
    int Code;
    const char* Text;
    const char* Sign;
};

const TSignEh Signs[] = {
    {0, "", ""},
    {1, "равно", "="},
    {2, "не равно", "<>"},
    {3, "больше", ">"},
    {4, "больше или равно", ">="},
    {5, "меньше", "<"},
    {6, "меньше или равно", "<="},
    {7, "начинается с", "~"},
    {8, "не начинается с", "!~"},
    {9, "заканчивается на", "~"},
    {10, "не заканчивается на", "!~"},
    {11, "содержит", "~"},
    {12, "не содержит", "!~"},
    {13, "подобно", "~"},
    {14, "не подобно", "!~"},
    {15, "в списке", "in"},
    {16, "не в списке", "!in"},
    {17, "пустые", "=Null"},
    {18, "не пустые", "<>Null"},
};

TSTOperandTypeEh ColumnOperandType(TColumnEh* Column)
{
    TField* f = Column ? Column->Field() : nullptr;
    return f ? FieldTypeToSTOperandType(f->DataType()) : botNon;
}

}  // namespace

DOV_PUBLISHED(TDBGridEhSimpleFilterDialog)
{
    using T = TDBGridEhSimpleFilterDialog;
    P.Prop("ClientHeight", [](T* f) { return f->ClientHeight(); }, [](T* f, int v) { f->SetClientHeight(v); })
        .Stored(false);
    P.Prop("ClientWidth", [](T* f) { return f->ClientWidth(); }, [](T* f, int v) { f->SetClientWidth(v); })
        .Stored(false);
    P.Field("Label1", &T::Label1);
    P.Field("Bevel1", &T::Bevel1);
    P.Field("ComboBox1", &T::ComboBox1);
    P.Field("Edit1", &T::Edit1);
    P.Field("rbAnd", &T::rbAnd);
    P.Field("rbOr", &T::rbOr);
    P.Field("ComboBox2", &T::ComboBox2);
    P.Field("Edit2", &T::Edit2);
    P.Field("Label2", &T::Label2);
    P.Field("Label3", &T::Label3);
    P.Field("bOk", &T::bOk);
    P.Field("bCancel", &T::bCancel);
    P.Field("DBComboBoxEh1", &T::DBComboBoxEh1);
    P.Field("DBComboBoxEh2", &T::DBComboBoxEh2);
    P.Field("DBDateTimeEditEh1", &T::DBDateTimeEditEh1);
    P.Field("DBDateTimeEditEh2", &T::DBDateTimeEditEh2);
    P.Field("DBNumberEditEh1", &T::DBNumberEditEh1);
    P.Field("DBNumberEditEh2", &T::DBNumberEditEh2);
    P.Method("FormCreate", &T::FormCreate);
    P.Method("FormCloseQuery", &T::FormCloseQuery);
    P.Method("DBComboBoxEh1Change", &T::DBComboBoxEh1Change);
}

TDBGridEhSimpleFilterDialog::TDBGridEhSimpleFilterDialog(TComponent* AOwner) : TForm(AOwner) {}

TDBGridEhSimpleFilterDialog::~TDBGridEhSimpleFilterDialog()
{
    if (gDialog == this)
        gDialog = nullptr;
}

void TDBGridEhSimpleFilterDialog::AfterConstruction()
{
    DBGridEhSimpleFilterDlgUnitStartUp();
    TForm::AfterConstruction();
}

void TDBGridEhSimpleFilterDialog::FormCreate(TObject*) { Font()->SetName(QStringLiteral("MS Sans Serif")); }

// ---------------------------------------------------------------- filling

int TDBGridEhSimpleFilterDialog::SelectedCode(TComboBox* SignBox)
{
    const int i = SignBox->ItemIndex();
    return i < 0 ? 0 : int(SignBox->Items()->Integers(i));
}

void TDBGridEhSimpleFilterDialog::SelectCode(TComboBox* SignBox, int Code)
{
    for (int i = 0; i < SignBox->Items()->Count(); ++i)
        if (int(SignBox->Items()->Integers(i)) == Code) {
            SignBox->SetItemIndex(i);
            return;
        }
    SignBox->SetItemIndex(0);
}

void TDBGridEhSimpleFilterDialog::InitSignComboBox(TComboBox* ComboBox)
{
    TStrings* items = ComboBox->Items();
    items->Clear();
    const TSTOperandTypeEh type = ColumnOperandType(Column);
    const bool patterns = type != botNumber && type != botDateTime && type != botBoolean;
    for (const TSignEh& s : Signs) {
        if (s.Code >= 7 && s.Code <= 14 && !patterns)
            continue;
        items->AddInteger(QString::fromUtf8(s.Text), s.Code);
    }
    ComboBox->SetDropDownCount(items->Count());
}

void TDBGridEhSimpleFilterDialog::InitValuesComboBox(TDBComboBoxEh* ComboBox, TEdit* Place)
{
    ComboBox->SetBounds(Place->Left(), Place->Top(), Place->Width(), ComboBox->Height());
    ComboBox->SetVisible(true);
    ComboBox->Items()->Clear();
    if (IMemTableDataFieldValueListEh* values = Column ? Column->GetCurrentFieldValueList() : nullptr)
        ComboBox->Items()->Assign(values->GetValues());
    ComboBox->DropDownBox()->SetRows(17);
    ComboBox->DropDownBox()->SetSizable(true);
    ComboBox->SetText(QString());
}

void TDBGridEhSimpleFilterDialog::Init()
{
    InitSignComboBox(ComboBox1);
    InitSignComboBox(ComboBox2);
    InitValuesComboBox(DBComboBoxEh1, Edit1);
    InitValuesComboBox(DBComboBoxEh2, Edit2);
    FillDialogFromColumnFilter(Column->STFilter());
}

void TDBGridEhSimpleFilterDialog::FillDialogFromColumnFilter(TSTColumnFilterEh* ColumnFilter)
{
    TSTFilterExpressionEh e = ColumnFilter->Expression();
    if (!ColumnFilter->ListSource())
        ColumnFilter->CheckRecodeKeyList(e, false);
    FillDialogFromColumnFilter1(e.Operator1, e.Operand1, DBComboBoxEh1, ComboBox1);
    if (e.Relation == foOR)
        rbOr->SetChecked(true);
    else
        rbAnd->SetChecked(true);
    FillDialogFromColumnFilter1(e.Operator2, e.Operand2, DBComboBoxEh2, ComboBox2);
}

void TDBGridEhSimpleFilterDialog::FillDialogFromColumnFilter1(TSTFilterOperatorEh Operator, const Variant& Operand,
                                                              TDBComboBoxEh* ValueBox, TComboBox* SignBox)
{
    QString text;
    if (Operator != foNon && Operator != foNull && Operator != foNotNull)
        Column->STFilter()->GetOperandAsString(Operator, Operand, text);
    int code = 0;
    switch (Operator) {
    case foEqual: code = 1; break;
    case foNotEqual: code = 2; break;
    case foGreaterThan: code = 3; break;
    case foGreaterOrEqual: code = 4; break;
    case foLessThan: code = 5; break;
    case foLessOrEqual: code = 6; break;
    case foIn: code = 15; break;
    case foNotIn: code = 16; break;
    case foNull: code = 17; break;
    case foNotNull: code = 18; break;
    case foLike:
    case foNotLike: {
        // A single "%" at an end stands for the begins/ends/contains forms.
        const qsizetype n = text.size();
        const bool begins = n >= 1 && text[0] == u'%' && !(n >= 2 && text[1] == u'%');
        const bool ends = n >= 2 && text[n - 1] == u'%' && text[n - 2] != u'%';
        const int notShift = Operator == foNotLike ? 1 : 0;
        if (begins && ends) {
            code = 11 + notShift;
            text = text.mid(1, n - 2);
        } else if (begins) {
            code = 9 + notShift;
            text = text.mid(1);
        } else if (ends) {
            code = 7 + notShift;
            text.chop(1);
        } else {
            code = 13 + notShift;
        }
        break;
    }
    default: break;
    }
    ValueBox->SetText(text);
    SelectCode(SignBox, code);
}

// ---------------------------------------------------------------- writing back

void TDBGridEhSimpleFilterDialog::SetFilterFromDialog1(QString& Text, TComboBox* SignBox, TDBComboBoxEh* ValueBox)
{
    if (SignBox->ItemIndex() < 0)
        SignBox->SetItemIndex(0);
    const int code = SelectedCode(SignBox);
    Text.clear();
    if (code <= 0)
        return;
    Text = QString::fromUtf8(Signs[code].Sign);
    if (code == 17 || code == 18)
        return;
    const QString value = ValueBox->Text();
    if (value.isEmpty())
        return;
    // The pattern is made first and then quoted as one value, so that its wildcards stay
    // inside the quotes and its quotes read back as themselves.
    QString pattern = value;
    if (code == 7 || code == 8 || code == 11 || code == 12)
        pattern += u'%';
    if (code >= 9 && code <= 12)
        pattern = u'%' + pattern;
    if (code == 15 || code == 16) {
        Text += u'(' + pattern + u')';
        return;
    }
    const bool quote = (ColumnOperandType(Column) == botString && value.startsWith(u' ')) || value.contains(u'(') ||
                       value.contains(u')') || value.startsWith(u'\'') || value.endsWith(u' ');
    Text += quote ? QuotedStr(pattern) : pattern;
}

void TDBGridEhSimpleFilterDialog::SetFilterFromDialog()
{
    QString first, second;
    SetFilterFromDialog1(first, ComboBox1, DBComboBoxEh1);
    SetFilterFromDialog1(second, ComboBox2, DBComboBoxEh2);
    if (!second.isEmpty())
        Column->STFilter()->SetExpressionStr(first + (rbOr->Checked() ? QStringLiteral(" OR ") : QStringLiteral(" AND ")) +
                                             second);
    else
        Column->STFilter()->SetExpressionStr(first);
}

void TDBGridEhSimpleFilterDialog::FormCloseQuery(TObject*, bool& CanClose)
{
    if (FSettingFilter) {
        CanClose = false;
        return;
    }
    if (ModalResult() != mrOk)
        return;
    TRestoreGuard<bool> setting(FSettingFilter);
    FSettingFilter = true;
    try {
        SetFilterFromDialog();
    } catch (...) {
        // The user's entries stay for another try; the reason shows in the error box.
        CanClose = false;
        Application->HandleException(this);
    }
}

// ---------------------------------------------------------------- the shared dialog

TDBGridEhSimpleFilterDialog* SimpleFilterDialog()
{
    if (!gDialog) {
        gDialog = Create<TDBGridEhSimpleFilterDialog>(Application);
        FreeWhenApplicationGoesEh([] { delete gDialog; });
    }
    return gDialog;
}

bool ShowSimpleFilterDialog(TColumnEh* Column)
{
    TDBGridEhSimpleFilterDialog* dialog = SimpleFilterDialog();
    dialog->Column = Column;
    dialog->Init();
    return dialog->ShowModal() == mrOk;
}

void DBGridEhSimpleFilterDlgUnitStartUp()
{
    static const bool done = [] {
        FilterDropDownFormsUnitStartUp();
        RegisterClasses<TLabel, TBevel, TComboBox, TEdit, TRadioButton, TButton, TDBComboBoxEh, TDBDateTimeEditEh,
                        TDBNumberEditEh, TDBGridEhSimpleFilterDialog>();
        ShowSimpleFilterDialogProc = &ShowSimpleFilterDialog;
        return true;
    }();
    (void)done;
}

namespace {
const bool gSimpleFilterDlgStarted = [] {
    DBGridEhSimpleFilterDlgUnitStartUp();
    return true;
}();
}  // namespace
