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

// The one filter dialog of the process; its destructor resets this to nullptr.
TDBGridEhSimpleFilterDialog* gDialog = nullptr;

// The operators of a row by code, with the sign each writes and the operator it reads back as.
struct TSignEh {
    int Code;
    const char* Text;
    const char* Sign;
    TSTFilterOperatorEh Operator;
};

// Each entry's Code equals its position, and other functions index Signs by code directly, so the
// order must stay. Codes 7 to 14 share '~' and '!~' and differ by where '%' goes: 7 and 8 at the
// end, 9 and 10 at the start, 11 and 12 at both ends, 13 and 14 as typed. Codes 17 and 18 take no
// value.
const TSignEh Signs[] = {
    {0, "", "", foNon},
    {1, "равно", "=", foEqual},
    {2, "не равно", "<>", foNotEqual},
    {3, "больше", ">", foGreaterThan},
    {4, "больше или равно", ">=", foGreaterOrEqual},
    {5, "меньше", "<", foLessThan},
    {6, "меньше или равно", "<=", foLessOrEqual},
    {7, "начинается с", "~", foLike},
    {8, "не начинается с", "!~", foNotLike},
    {9, "заканчивается на", "~", foLike},
    {10, "не заканчивается на", "!~", foNotLike},
    {11, "содержит", "~", foLike},
    {12, "не содержит", "!~", foNotLike},
    {13, "подобно", "~", foLike},
    {14, "не подобно", "!~", foNotLike},
    {15, "в списке", "in", foIn},
    {16, "не в списке", "!in", foNotIn},
    {17, "пустые", "=Null", foNull},
    {18, "не пустые", "<>Null", foNotNull},
};

TSTOperandTypeEh ColumnOperandType(TColumnEh* Column)
{
    TField* f = Column ? Column->Field() : nullptr;
    // botNon when there is no column or no field.
    return f ? FieldTypeToSTOperandType(f->DataType()) : botNon;
}

bool IsListCode(int Code) { return Code == 15 || Code == 16; }

// The values typed into a list row: separated by commas, a value in single quotes (quotes
// inside doubled) may hold commas and quotes of its own.
QStringList ListRowValues(const QString& Text)
{
    QStringList values;
    qsizetype p = 0;
    const qsizetype n = Text.size();
    for (;;) {
        qsizetype end = Text.indexOf(u',', p);
        if (end < 0)
            end = n;
        QString value = Text.mid(p, end - p);
        if (p < n && Text[p] == u'\'') {
            QString quoted;
            qsizetype q = p + 1;
            for (; q < n; ++q) {
                if (Text[q] == u'\'') {
                    if (q + 1 < n && Text[q + 1] == u'\'') {
                        ++q;
                    } else {
                        break;
                    }
                }
                quoted += Text[q];
            }
            if (q < n && (q + 1 == n || Text[q + 1] == u',')) {
                value = quoted;
                end = q + 1;
            }
        }
        values << value;
        if (end >= n)
            break;
        p = end + 1;
    }
    return values;
}

Variant ListOperand(const QStringList& Values)
{
    // One value stays a plain string; several become a variant array.
    if (Values.size() == 1)
        return Values.front();
    std::vector<Variant> v;
    for (const QString& s : Values)
        v.emplace_back(s);
    return VarArrayOf(v);
}

bool SameOperand(const Variant& A, const Variant& B)
{
    const auto same = [](const Variant& X, const Variant& Y) {
        // Compares null state and string form. A nested array never matches, and arrays must match
        // in count, element by element from each low bound.
        return X.IsNull() == Y.IsNull() && !X.IsArray() && !Y.IsArray() && VarToStr(X) == VarToStr(Y);
    };
    if (A.IsArray() != B.IsArray())
        return false;
    if (!A.IsArray())
        return same(A, B);
    if (A.ArrayCount() != B.ArrayCount())
        return false;
    for (int i = 0; i < A.ArrayCount(); ++i)
        if (!same(A.GetElement(A.ArrayLowBound() + i), B.GetElement(B.ArrayLowBound() + i)))
            return false;
    return true;
}

// Whether Text reads back, before the column's conversions, as exactly the two rows.
bool ReadsBackAs(const QString& Text, const TSimpleFilterRowEh& First, TSTFilterOperatorEh Relation,
                 const TSimpleFilterRowEh& Second)
{
    TSTFilterExpressionEh e;
    // Operands are read as text, before the column's conversions. A text the parser rejects counts
    // as not reading back.
    e.ExpressionType = botString;
    try {
        ParseSTFilterExpressionText(Text, e, fdoAuto);
    } catch (const Exception&) {
        return false;
    }
    return e.Operator1 == First.Operator && SameOperand(e.Operand1, First.Operand) && e.Relation == Relation &&
           e.Operator2 == Second.Operator && SameOperand(e.Operand2, Second.Operand);
}

// A value goes plain when its row alone reads back with the value as typed, else in quotes.
// Quote asks for quotes anyway.
QString WrittenValue(int Code, const QString& Value, bool Quote)
{
    if (Quote)
        return QuotedStr(Value);
    const bool list = IsListCode(Code);
    TSimpleFilterRowEh row;
    // The one-row text is "in(value)" for both list codes, else the code's sign followed by the
    // value. Code 1 with "5" is tested as "=5".
    row.Text = list ? QStringLiteral("in(") + Value + u')' : QString::fromUtf8(Signs[Code].Sign) + Value;
    row.Operator = list ? foIn : Signs[Code].Operator;
    row.Operand = Value;
    // Any other operator or operand after parsing, for instance a value the grammar splits, makes
    // the value quoted.
    return ReadsBackAs(row.Text, row, foNon, TSimpleFilterRowEh()) ? Value : QuotedStr(Value);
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
    // The unit's one-time start-up runs before the form's own AfterConstruction.
    DBGridEhSimpleFilterDlgUnitStartUp();
    TForm::AfterConstruction();
}

void TDBGridEhSimpleFilterDialog::FormCreate(TObject*) { Font()->SetName(QStringLiteral("MS Sans Serif")); }

// ---------------------------------------------------------------- filling

int TDBGridEhSimpleFilterDialog::SelectedCode(TComboBox* SignBox)
{
    const int i = SignBox->ItemIndex();
    // The code lives in the item's integer, set by InitSignComboBox. Pattern rows can be left out,
    // so an item index need not equal its code. No selection gives 0, the blank row.
    return i < 0 ? 0 : int(SignBox->Items()->Integers(i));
}

void TDBGridEhSimpleFilterDialog::SelectCode(TComboBox* SignBox, int Code)
{
    // A code missing from the box, such as a pattern code in a numeric column, selects row 0, the
    // blank operator.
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
    // Pattern codes 7 to 14 are left out only for number, date-time and boolean columns; a column
    // without a field keeps them.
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
    // The value box is laid over the edit's place, taking its left, top and width but keeping its
    // own height.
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
    // Column must be set, and the four boxes must be filled before the filter is shown, because
    // filling selects codes and sets texts in them.
    FillDialogFromColumnFilter(Column->STFilter());
}

void TDBGridEhSimpleFilterDialog::FillDialogFromColumnFilter(TSTColumnFilterEh* ColumnFilter)
{
    TSTFilterExpressionEh e = ColumnFilter->Expression();
    if (!ColumnFilter->ListSource())
        ColumnFilter->CheckRecodeKeyList(e, false);
    FillDialogFromColumnFilter1(e.Operator1, e.Operand1, DBComboBoxEh1, ComboBox1);
    // Any relation other than foOR shows as And.
    if (e.Relation == foOR)
        rbOr->SetChecked(true);
    else
        rbAnd->SetChecked(true);
    FillDialogFromColumnFilter1(e.Operator2, e.Operand2, DBComboBoxEh2, ComboBox2);
    // What was shown is recorded so SetFilterFromDialog can tell when nothing changed.
    FFilledText = ColumnFilter->ExpressionStr();
    FFilledRows = RowsShown();
}

void TDBGridEhSimpleFilterDialog::FillDialogFromColumnFilter1(TSTFilterOperatorEh Operator, const Variant& Operand,
                                                              TDBComboBoxEh* ValueBox, TComboBox* SignBox)
{
    // A single value shows as itself; a list as its values joined by commas, quoted where
    // a value would otherwise split.
    QString text;
    // Operators without a value (foNon, foNull and foNotNull) leave the text empty.
    if (Operator == foIn || Operator == foNotIn)
        Column->STFilter()->GetOperandAsString(Operator, Operand, text);
    else if (Operator != foNon && Operator != foNull && Operator != foNotNull)
        text = Column->STFilter()->OperandText(Operand);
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
        // One "%" at an end stands for the begins/ends/contains forms, as they write it:
        // "%50%%" is "contains 50%". A sign that would leave no value is the value itself.
        const qsizetype n = text.size();
        const bool begins = n >= 2 && text[0] == u'%';
        const bool ends = n >= 2 && text[n - 1] == u'%';
        const int notShift = Operator == foNotLike ? 1 : 0;
        // Traces: "%a%" gives 11 and "a", "%a" gives 9 and "a", "a%" gives 7 and "a", and "%"
        // gives 13 and "%". "%%" falls to the begins branch, giving 9 and "%". foNotLike adds one
        // to each code.
        if (begins && ends && n >= 3) {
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

TDBGridEhSimpleFilterDialog::TRowsEh TDBGridEhSimpleFilterDialog::RowsShown()
{
    // A snapshot of both rows (codes and typed texts) and the Or choice, compared as a whole in
    // SetFilterFromDialog.
    return TRowsEh{SelectedCode(ComboBox1), DBComboBoxEh1->Text(), rbOr->Checked(), SelectedCode(ComboBox2),
                   DBComboBoxEh2->Text()};
}

// ---------------------------------------------------------------- writing back

TSimpleFilterRowEh TDBGridEhSimpleFilterDialog::SetFilterFromDialog1(TComboBox* SignBox, TDBComboBoxEh* ValueBox,
                                                                     bool QuoteAll)
{
    // No selection is treated as the blank row, and code 0 returns an empty row, whose text is
    // empty.
    if (SignBox->ItemIndex() < 0)
        SignBox->SetItemIndex(0);
    const int code = SelectedCode(SignBox);
    TSimpleFilterRowEh row;
    if (code <= 0)
        return row;
    row.Operator = Signs[code].Operator;
    row.Text = QString::fromUtf8(Signs[code].Sign);
    const QString value = ValueBox->Text();
    // Codes 17 and 18 and an empty value write only the sign, with no operand.
    if (code == 17 || code == 18 || value.isEmpty())
        return row;
    // A typed value is a value: it is quoted wherever the grammar would read it otherwise, and
    // always when it begins with a blank in a text column or holds a bracket.
    const bool textColumn = ColumnOperandType(Column) == botString;
    // Decided on the value as typed, not on the pattern built from it.
    const auto quoted = [QuoteAll, textColumn](const QString& Typed) {
        return QuoteAll || (textColumn && Typed.startsWith(u' ')) || Typed.contains(u'(') || Typed.contains(u')');
    };
    // Each list value is written on its own and joined inside parentheses: code 16 with a and b
    // gives "!in(a,b)". The operand holds the values unquoted.
    if (IsListCode(code)) {
        const QStringList values = ListRowValues(value);
        QStringList written;
        for (const QString& v : values)
            written << WrittenValue(code, v, quoted(v));
        row.Text += u'(' + written.join(u',') + u')';
        row.Operand = ListOperand(values);
        return row;
    }
    // The pattern is made first and then written as one value, so that its wildcards stay
    // inside the quotes and its quotes read back as themselves.
    QString pattern = value;
    // Code 11 with "50" gives the pattern "%50%", written as "~%50%" when that reads back, else as
    // "~" followed by the quoted pattern.
    if (code == 7 || code == 8 || code == 11 || code == 12)
        pattern += u'%';
    if (code >= 9 && code <= 12)
        pattern = u'%' + pattern;
    row.Text += WrittenValue(code, pattern, quoted(value));
    row.Operand = pattern;
    return row;
}

void TDBGridEhSimpleFilterDialog::SetFilterFromDialog()
{
    // Rows left as they were shown keep the text they were read from.
    if (RowsShown() == FFilledRows && Column->STFilter()->ExpressionStr() == FFilledText)
        return;
    TSimpleFilterRowEh first, second;
    TSTFilterOperatorEh relation = foNon;
    QString text;
    const auto build = [&](bool QuoteAll) {
        first = SetFilterFromDialog1(ComboBox1, DBComboBoxEh1, QuoteAll);
        second = SetFilterFromDialog1(ComboBox2, DBComboBoxEh2, QuoteAll);
        // An empty second row means no relation, and the text is then the first row's alone.
        relation = second.Text.isEmpty() ? foNon : rbOr->Checked() ? foOR : foAND;
        text = first.Text;
        if (relation != foNon)
            text += (relation == foOR ? QStringLiteral(" OR ") : QStringLiteral(" AND ")) + second.Text;
    };
    build(false);
    // Values that read back alone can still run into each other; then every value is quoted.
    if (!ReadsBackAs(text, first, relation, second))
        build(true);
    Column->STFilter()->SetExpressionStr(text);
}

void TDBGridEhSimpleFilterDialog::FormCloseQuery(TObject*, bool& CanClose)
{
    // Blocks a second close while the filter is being set; the guard restores the previous value
    // on every exit, exceptions included.
    if (FSettingFilter) {
        CanClose = false;
        return;
    }
    // Any result other than OK closes without writing the filter.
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
        // Made lazily and owned by Application, then deleted when the application goes; the
        // destructor resets gDialog.
        gDialog = Create<TDBGridEhSimpleFilterDialog>(Application);
        FreeWhenApplicationGoesEh([] { delete gDialog; });
    }
    return gDialog;
}

bool ShowSimpleFilterDialog(TColumnEh* Column)
{
    TDBGridEhSimpleFilterDialog* dialog = SimpleFilterDialog();
    // Column is set before Init, which reads it. True only when OK closed the dialog, which
    // FormCloseQuery allows once the filter was written.
    dialog->Column = Column;
    dialog->Init();
    return dialog->ShowModal() == mrOk;
}

void DBGridEhSimpleFilterDlgUnitStartUp()
{
    // The setup runs once per process. It starts the filter drop-down forms unit, registers the
    // controls' classes and points ShowSimpleFilterDialogProc at ShowSimpleFilterDialog.
    static const bool done = [] {
        FilterDropDownFormsUnitStartUp();
        RegisterClasses<TLabel, TBevel, TComboBox, TEdit, TRadioButton, TButton, TDBComboBoxEh, TDBDateTimeEditEh,
                        TDBNumberEditEh, TDBGridEhSimpleFilterDialog>();
        ShowSimpleFilterDialogProc = &ShowSimpleFilterDialog;
        return true;
    }();
    (void)done;
}
