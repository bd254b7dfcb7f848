// Column filters, the filter row's settings, and how the grid applies and clears its filters.
#include "DBGridEh.h"
#include "DBGridEh_FilterEdit.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "components/foundation/core/ToolCtrlsEh_Core.h"
#include "platform/rtl/Guards.h"

namespace {

// Depends on the declaration order of the operator enum: every operator declared from foEqual
// through foNotIn counts as comparing against values, so reordering the enum changes which
// operands are type-checked and recoded.
bool IsRelationalOp(TSTFilterOperatorEh Op) { return Op >= foEqual && Op <= foNotIn; }

// Each value of an operand (the elements of a list) through F.
Variant MapOperand(const Variant& Operand, const std::function<Variant(const Variant&)>& F)
{
    // A single value goes straight through F; for a list only the element values are replaced.
    if (!Operand.IsArray())
        return F(Operand);
    // The copy keeps the source's bounds, so every index from ArrayLowBound to ArrayHighBound is
    // valid on the result as well.
    Variant result = Operand;
    for (int i = Operand.ArrayLowBound(); i <= Operand.ArrayHighBound(); ++i)
        result.SetElement(i, F(Operand.GetElement(i)));
    return result;
}

// A value as the filter cell writes it. Numbers and dates go plain, dates with their time;
// inside a list a decimal comma would split the number, so such a text is quoted there.
QString ValueDisplayText(const Variant& V, bool InList)
{
    // The mask leaves the base kind of the value, without its array or reference flags.
    const TVarType type = VarType(V) & varTypeMask;
    // Null is tested first and written as the bare word Null, not quoted as text.
    if (V.IsNull())
        return QStringLiteral("Null");
    // For example, with a decimal comma 1,5 stays 1,5 after = but becomes '1,5' inside a list,
    // where the comma would otherwise split it into the two values 1 and 5.
    if (type == varDouble || type == varDate) {
        const QString t = type == varDouble ? FloatToStr(V.AsDouble()) : DateTimeToStr(V.AsDateTime());
        return InList && t.contains(u',') ? QuotedStr(t) : t;
    }
    // Every other kind, integers and Booleans included, is written quoted.
    return QuotedStr(VarToStr(V));
}

// A text the filter cell must quote so that it reads back as one value.
bool NeedsQuotes(TSTFilterOperatorEh Operator, const QString& Text)
{
    // In an In or NotIn list the comma separates values, so a text containing one must be quoted
    // to stay a single value.
    if ((Operator == foIn || Operator == foNotIn) && Text.contains(u','))
        return true;
    // Texts with a space at either end, or starting with a quote, are quoted so their edges read
    // back exactly as written.
    if (Text.startsWith(u' ') || Text.startsWith(u'\'') || Text.endsWith(u' '))
        return true;
    const QString u = Text.toUpper();
    // Compared upper-cased, so a text like "black or" or "And" is quoted and is not read as a
    // relation joining two conditions.
    return u.endsWith(QLatin1String(" OR")) || u.endsWith(QLatin1String(" AND")) || u == u"OR" || u == u"AND";
}

// The field of the grid's dataset named like the column's field, when it is a lookup field.
TField* GridLookupField(TColumnEh* Column)
{
    // No column or no grid, or a grid whose link is inactive or has no dataset, all give nullptr.
    TCustomDBGridEh* grid = Column ? Column->Grid() : nullptr;
    if (!grid || !grid->DataLink()->Active() || !grid->DataLink()->DataSet())
        return nullptr;
    TField* f = grid->DataLink()->DataSet()->FindField(Column->FieldName());
    // Only a lookup field is returned; for a data field the callers fall through to their next
    // source.
    return f && f->FieldKind() == fkLookup ? f : nullptr;
}

// The column as its title names it to the user.
QString ColumnDisplayName(TColumnEh* Column)
{
    const QString caption = Column->Title()->Caption();
    // For example, caption "Sales|Region" gives "Region"; with no '|' lastIndexOf gives -1 and
    // mid(0) keeps the whole caption.
    const QString name = caption.mid(caption.lastIndexOf(u'|') + 1).trimmed();
    // A caption that is blank after trimming falls back to the field name.
    return name.isEmpty() ? Column->FieldName() : name;
}

// Always throws, so lambdas that call it on a bad value need no value to return after it; the
// phrase is chosen by operand type, with a general one for any other type.
[[noreturn]] void RaiseOperandMismatch(TColumnEh* Column, TSTOperandTypeEh Type, const QString& Value)
{
    QString kind;
    switch (Type) {
    case botNumber: kind = QStringLiteral("не является числом"); break;
    case botDateTime: kind = QStringLiteral("не является датой"); break;
    case botBoolean: kind = QStringLiteral("не является логическим значением (True или False)"); break;
    default: kind = QStringLiteral("не подходит к типу столбца"); break;
    }
    throw Exception(QStringLiteral("Столбец «%1»: значение «%2» %3.").arg(ColumnDisplayName(Column), Value, kind));
}

// A number, date or Boolean column takes only operands of its type: the filters built from its
// condition (the dataset's, the other columns' value lists) would otherwise be refused by the
// expression compiler. A Like pattern is text, which such a column never holds.
void CheckOperandTypes(TSTFilterExpressionEh& E, TColumnEh* Column)
{
    // String and other operand types pass with no check at all.
    const TSTOperandTypeEh type = E.ExpressionType;
    if (!Column || (type != botNumber && type != botDateTime && type != botBoolean))
        return;
    // The lambda may rewrite the operand in place, as when a Boolean list's word Null becomes a
    // real Null.
    const auto check = [&](TSTFilterOperatorEh Op, Variant& Operand) {
        // Like and NotLike are refused before the relational test, whatever their operand.
        if (Op == foLike || Op == foNotLike)
            throw Exception(QStringLiteral("Столбец «%1»: шаблон «%2» применим только к тексту.")
                                .arg(ColumnDisplayName(Column), VarToStr(Operand)));
        // Operators outside the relational range have no values to check.
        if (!IsRelationalOp(Op))
            return;
        // Read before mapping: the word Null counts as Null only inside a list, so a lone "Null"
        // operand on a Boolean column fails TryStrToBool and is refused.
        const bool list = Operand.IsArray();
        Operand = MapOperand(Operand, [&](const Variant& V) -> Variant {
            // An operand the parser already made Null passes untouched.
            if (V.IsNull())
                return V;
            const QString text = VarToStr(V);
            if (type == botBoolean) {
                // Null stands for Null in a list, as in the other types' lists.
                if (list && text.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0)
                    return Variant::Null();
                bool b = false;
                // The parsed Boolean is thrown away; only the text's form is checked and the
                // operand is returned as it came.
                if (!TryStrToBool(text, b))
                    RaiseOperandMismatch(Column, type, text);
            } else if (type == botDateTime && (VarType(V) & varTypeMask) != varDate) {
                // A date column takes only operands the parser already produced as dates; number
                // operands pass here unchanged.
                RaiseOperandMismatch(Column, type, text);
            }
            return V;
        });
    };
    // Both halves of the condition get the same check and may be rewritten.
    check(E.Operator1, E.Operand1);
    check(E.Operator2, E.Operand2);
}

}  // namespace

// ============================================================================================
// TSTColumnFilterEh
// ============================================================================================

DOV_PUBLISHED(TSTColumnFilterEh)
{
    using T = TSTColumnFilterEh;
    // Only Visible declares a default (true); the other four are written whenever they differ from
    // their type's empty value.
    P.Prop("DataField", &T::DataField, &T::SetDataField);
    P.Prop("KeyField", &T::KeyField, &T::SetKeyField);
    P.Prop("ListField", &T::ListField, &T::SetListField);
    P.Prop("ListSource", &T::ListSource, &T::SetListSource);
    P.Prop("Visible", &T::Visible, &T::SetVisible).Default(true);
}

TSTColumnFilterEh::TSTColumnFilterEh(TColumnEh* AColumn)
    : FColumn(AColumn),
      FKeys(new TStringList),
      FList(new TStringList),
      FListLink(new TFieldDataLink),
      FPopupFilterItems(new TStringList),
      FDropDownFormParams(new TDropDownFormCallParamsEh)
{
    // Cleared so that GetExpressionAsString returns an empty text until a condition is set.
    ClearSTFilterExpression(FExpression);
    // Each activity change of the list link rebuilds the FList/FKeys pair in
    // ListLinkActiveChanged.
    FListLink->OnActiveChange = TNotifyEvent(this, &TSTColumnFilterEh::ListLinkActiveChanged);
}

// The handler is detached so that no later change on the link calls back into this object.
TSTColumnFilterEh::~TSTColumnFilterEh() { FListLink->OnActiveChange = nullptr; }

void TSTColumnFilterEh::Assign(TPersistent* Source)
{
    // Only the published settings are copied; the condition, its text and any key values stay as
    // they were.
    auto* src = dynamic_cast<TSTColumnFilterEh*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    SetDataField(src->DataField());
    SetVisible(src->Visible());
    SetKeyField(src->KeyField());
    SetListField(src->ListField());
    SetListSource(src->ListSource());
}

// The column owns the filter for persistence.
TPersistent* TSTColumnFilterEh::GetOwner() const { return FColumn; }

TCustomDBGridEh* TSTColumnFilterEh::Grid() const { return FColumn ? FColumn->Grid() : nullptr; }

void TSTColumnFilterEh::RepaintGrid()
{
    // The whole grid is repainted, not just the title.
    if (TCustomDBGridEh* grid = Grid())
        grid->Invalidate();
}

// ---------------------------------------------------------------- published

void TSTColumnFilterEh::SetKeyField(const QString& Value) { FKeyField = Value; }

// Unlike SetVisible, changing the key or list field repaints and relays nothing.
void TSTColumnFilterEh::SetListField(const QString& Value) { FListField = Value; }

TDataSource* TSTColumnFilterEh::ListSource() const { return FListLink->DataSource(); }

// Setting the source may change the link's activity and so rebuild the lists through
// ListLinkActiveChanged.
void TSTColumnFilterEh::SetListSource(TDataSource* Value) { FListLink->SetDataSource(Value); }

void TSTColumnFilterEh::SetVisible(bool Value)
{
    // Skipping an unchanged value avoids a full relayout of the grid.
    if (Value == FVisible)
        return;
    FVisible = Value;
    if (TCustomDBGridEh* grid = Grid())
        grid->LayoutChanged();
}

// ---------------------------------------------------------------- the condition

void TSTColumnFilterEh::SetExpression(const TSTFilterExpressionEh& Value)
{
    // Takes the condition as given, with no parsing or type check, and rebuilds the text from it;
    // SetExpressionStr goes the other way.
    FExpression = Value;
    FExpressionStr = GetExpressionAsString();
    if (TCustomDBGridEh* grid = Grid())
        grid->InvalidateTitle();
}

void TSTColumnFilterEh::SetExpressionStr(const QString& Value)
{
    // The text is parsed first; if it is refused the exception leaves before any repaint or
    // filter-edit update.
    InternalSetExpressionStr(Value);
    RepaintGrid();
    if (TCustomDBGridEh* grid = Grid())
        if (grid->FilterEdit() && grid->FilterEdit()->Visible())
            grid->UpdateFilterEdit(false);
}

void TSTColumnFilterEh::InternalSetExpressionStr(const QString& Value)
{
    // The text is read into a copy: a refused text leaves text and condition as they were.
    TSTFilterExpressionEh e = FExpression;
    if (FColumn) {
        // A lookup column compares as text; otherwise the operand type follows the field's data
        // type, and a paired key and pick list forces text again because its operands are recoded
        // as strings.
        if (FColumn->LookupParams()->LookupActive())
            e.ExpressionType = botString;
        else if (TField* f = FColumn->Field())
            e.ExpressionType = FieldTypeToSTOperandType(f->DataType());
        if (FColumn->KeyList()->Count() > 0 && FColumn->PickList()->Count() > 0)
            e.ExpressionType = botString;
    }
    TSTFilterDefaultOperatorEh defaultOperator = fdoAuto;
    // The grid's center may choose the default operator; it sees the expression with its operand
    // type already set.
    if (TCustomDBGridEh* grid = Grid())
        if (TDBGridEhCenter* center = grid->ActualCenter())
            defaultOperator = center->GetSTFilterDefaultOperator(grid, FColumn, e);
    try {
        // A parser operand error is turned into a message naming the column; without a column it
        // propagates unchanged.
        ParseSTFilterExpressionText(Value, e, defaultOperator);
    } catch (const ESTFilterOperandErrorEh& E) {
        if (!FColumn)
            throw;
        RaiseOperandMismatch(FColumn, e.ExpressionType, E.Value);
    }
    // Types are checked on the parsed operands, before any recoding to keys.
    CheckOperandTypes(e, FColumn);
    // Pick-list recoding runs only without a list source, mapping displayed texts to their keys.
    if (!ListSource())
        CheckRecodeKeyList(e, true);
    // Display texts chosen through a lookup list stand for their keys.
    const bool lookupList = !CurrentKeyField().isEmpty() && CurrentListDataSet() && !CurrentListField().isEmpty();
    // Without an active list dataset the operands stay as the display texts that were typed.
    if ((lookupList || (FColumn && FColumn->LookupParams()->LookupActive())) && CurrentListDataSet() &&
        CurrentListDataSet()->Active()) {
        const auto toKey = [this](const Variant& V) { return DisplayToKey(V); };
        if (e.Operator1 != foNon)
            e.Operand1 = MapOperand(e.Operand1, toKey);
        if (e.Operator2 != foNon)
            e.Operand2 = MapOperand(e.Operand2, toKey);
    }
    // The condition and text are committed only here, after every step above succeeded.
    FExpression = e;
    FExpressionStr = Value;
    // A typed condition replaces any key list set through SetKeyListValues.
    FKeyValues = Variant::Null();
    if (TCustomDBGridEh* grid = Grid())
        grid->InvalidateTitle();
}

void TSTColumnFilterEh::Clear()
{
    // SetExpressionStr resets the key values too; clearing first also covers a parse that throws.
    FKeyValues = Variant::Null();
    SetExpressionStr(QString());
}

Variant TSTColumnFilterEh::GetOperand1()
{
    // Key values stored by SetKeyListValues stand in for the parsed operand only when a key field
    // is set.
    if (!FKeyField.isEmpty() && !FKeyValues.IsNull())
        return FKeyValues;
    return FExpression.Operand1;
}

// The second operand is never replaced by key values.
Variant TSTColumnFilterEh::GetOperand2() { return FExpression.Operand2; }

QString TSTColumnFilterEh::GetExpressionAsString()
{
    const TSTFilterExpressionEh& e = FExpression;
    // No operand type or no first operator means no condition, so no text.
    if (e.ExpressionType == botNon || e.Operator1 == foNon)
        return QString();
    // With a list source the text is only the quoted list of the first operand; operators and the
    // second condition are not written.
    if (ListSource())
        return VariantToQuotedListText(e.Operand1);
    const auto condition = [](TSTFilterOperatorEh Op, const Variant& Operand) -> QString {
        if (Op == foNull)
            return QStringLiteral("=Null");
        if (Op == foNotNull)
            return QStringLiteral("<>Null");
        QString text = STFilterOperatorDisplayText(Op);
        // For example, an In operand {'A', 2,5} with a decimal comma becomes the operator text
        // followed by ('A','2,5').
        if (Op == foIn || Op == foNotIn) {
            QStringList items;
            if (Operand.IsArray())
                for (int i = Operand.ArrayLowBound(); i <= Operand.ArrayHighBound(); ++i)
                    items << ValueDisplayText(Operand.GetElement(i), true);
            else
                items << ValueDisplayText(Operand, true);
            return text + QStringLiteral(" (") + items.join(u',') + u')';
        }
        return text + u' ' + ValueDisplayText(Operand, false);
    };
    QString result = condition(e.Operator1, e.Operand1);
    // A relation joins the second condition after the first, each written the same way.
    if (e.Relation != foNon)
        result += u' ' + STFilterOperatorDisplayText(e.Relation) + u' ' + condition(e.Operator2, e.Operand2);
    return result;
}

QString TSTColumnFilterEh::OperandText(const Variant& Value)
{
    Variant v = Value;
    if (ListIsLookup()) {
        // The key field may name several fields separated by ';'; for example "Id;Kind" counts 2.
        const int keyCount = int(CurrentKeyField().split(u';', Qt::SkipEmptyParts).size());
        // A Null multi-field key becomes an array of that many Nulls, so the lookup gets one value
        // per key field.
        if (v.IsNull() && keyCount > 1) {
            std::vector<Variant> nulls(size_t(keyCount), Variant::Null());
            v = VarArrayOf(nulls);
        }
        v = KeyToDisplay(v);
    }
    return VarToStr(v);
}

void TSTColumnFilterEh::GetOperandAsString(TSTFilterOperatorEh Operator, const Variant& Value, QString& Text)
{
    const bool lookup = ListIsLookup();
    const int keyCount = int(CurrentKeyField().split(u';', Qt::SkipEmptyParts).size());
    const bool inList = Operator == foIn || Operator == foNotIn;
    const auto one = [&](const Variant& V) -> QString {
        // A blank in a list is written as the list's word for it, which reads back as Null.
        if (inList && V.IsNull() && !lookup)
            return QStringLiteral("Null");
        const QString t = OperandText(V);
        // Quotes are added only where NeedsQuotes finds the text would not read back as one value.
        return NeedsQuotes(Operator, t) ? QuotedStr(t) : t;
    };
    // A multi-field key is an array of values; a list of them is an array of arrays.
    const bool listOfKeys = Value.IsArray() && (!lookup || keyCount <= 1 ||
                                                (Value.ArrayCount() > 0 && Value.GetElement(Value.ArrayLowBound()).IsArray()));
    if (listOfKeys) {
        QStringList parts;
        for (int i = Value.ArrayLowBound(); i <= Value.ArrayHighBound(); ++i)
            parts << one(Value.GetElement(i));
        Text = parts.join(u',');
    } else {
        Text = one(Value);
    }
}

// ---------------------------------------------------------------- where the values come from

QString TSTColumnFilterEh::GetFilterFieldName() { return CurrentDataField(); }

QString TSTColumnFilterEh::CurrentKeyField()
{
    // Each of these resolvers tries the explicit setting first, then the grid dataset's lookup
    // field, then the column's lookup parameters.
    if (!FKeyField.isEmpty())
        return FKeyField;
    if (TField* f = GridLookupField(FColumn))
        return f->LookupKeyFields();
    if (FColumn && FColumn->LookupParams()->LookupActive())
        return FColumn->LookupParams()->LookupKeyFieldNames();
    return QString();
}

QString TSTColumnFilterEh::CurrentDataField()
{
    // With nothing else configured the column's own field name is used, so this never returns
    // empty while a column exists and has one.
    if (!FDataField.isEmpty())
        return FDataField;
    if (TField* f = GridLookupField(FColumn))
        return f->KeyFields();
    if (FColumn && FColumn->LookupParams()->LookupActive())
        return FColumn->LookupParams()->KeyFieldNames();
    return FColumn ? FColumn->FieldName() : QString();
}

TDataSet* TSTColumnFilterEh::CurrentListDataSet()
{
    // The list source, when set, wins over every lookup source.
    if (ListSource())
        return ListSource()->DataSet();
    if (TField* f = GridLookupField(FColumn))
        return f->LookupDataSet();
    if (FColumn && FColumn->LookupParams()->LookupActive())
        return FColumn->LookupParams()->LookupDataSet();
    return nullptr;
}

QString TSTColumnFilterEh::CurrentListField()
{
    if (!FListField.isEmpty())
        return FListField;
    if (TField* f = GridLookupField(FColumn))
        return f->LookupResultField();
    if (FColumn && FColumn->LookupParams()->LookupActive())
        return FColumn->LookupParams()->LookupDisplayFieldName();
    return QString();
}

bool TSTColumnFilterEh::ListIsLookup()
{
    // All three must resolve for the column's values to be shown through a lookup list.
    return !CurrentKeyField().isEmpty() && CurrentListDataSet() && !CurrentListField().isEmpty();
}

Variant TSTColumnFilterEh::DisplayToKey(const Variant& Value)
{
    TDataSet* ds = CurrentListDataSet();
    // Without an open list dataset the value is returned unchanged, so operands stay display texts
    // until the list opens.
    if (!ds || !ds->Active())
        return Value;
    // Searches the list field for the display value and returns the key field's values.
    return ds->Lookup(CurrentListField(), Value, CurrentKeyField());
}

Variant TSTColumnFilterEh::KeyToDisplay(const Variant& Value)
{
    TDataSet* ds = CurrentListDataSet();
    if (!ds || !ds->Active())
        return Value;
    // The reverse search: key fields in, display field out.
    return ds->Lookup(CurrentKeyField(), Value, CurrentListField());
}

IMemTableDataFieldValueListEh* TSTColumnFilterEh::GetFieldValueList()
{
    TCustomDBGridEh* grid = Grid();
    TDataSource* src = ListSource();
    // A value list is made only when the grid's link is active and the list source's dataset is
    // open.
    if (!grid || !grid->DataLink()->Active() || !src || !src->DataSet() || !src->DataSet()->Active())
        return nullptr;
    // The list field, or else the column's field name, must exist in the list dataset.
    const QString name = !FListField.isEmpty() ? FListField : FColumn->FieldName();
    if (!src->DataSet()->FindField(name))
        return nullptr;
    // A new list is created on each call.
    auto* list = new TDatasetFieldValueListEh;
    list->SetFieldName(name);
    list->SetDataSource(src);
    return list;
}

void TSTColumnFilterEh::ListLinkActiveChanged(TObject*)
{
    // Both field names are needed; the two lists are filled in parallel, so entry i of FList pairs
    // with entry i of FKeys.
    if (FListLink->Active() && !FListField.isEmpty() && !FKeyField.isEmpty()) {
        TDataSet* ds = FListLink->DataSet();
        // Controls stay disabled during the scan and are enabled again when the guard ends.
        TDisableControlsGuard<TDataSet> disabled(ds);
        FList->Clear();
        FKeys->Clear();
        ds->First();
        TField* listField = ds->FieldByName(FListField);
        TField* keyField = ds->FieldByName(FKeyField);
        while (!ds->Eof()) {
            FList->Add(listField->AsString());
            FKeys->Add(keyField->AsString());
            ds->Next();
        }
        // The list dataset is left on its first record after the scan.
        ds->First();
    }
    // The column's value list is reset even when the link has gone inactive.
    if (FColumn)
        FColumn->ResetFieldValueList();
}

// ---------------------------------------------------------------- key lists

namespace {

// The entry with exactly this text: pick lists may hold texts that differ in case only, and
// each stands for its own key.
int ExactIndexOf(TStrings* List, const QString& Text)
{
    // Compares case-sensitively, unlike a plain IndexOf on the list.
    for (int i = 0; i < List->Count(); ++i)
        if (List->Strings(i) == Text)
            return i;
    return -1;
}

}  // namespace

void TSTColumnFilterEh::CheckRecodeKeyList(TSTFilterExpressionEh& Expression, bool DisplayToData)
{
    // Recoding needs both lists; texts are paired by position.
    if (!FColumn || FColumn->KeyList()->Count() == 0 || FColumn->PickList()->Count() == 0)
        return;
    TStrings* from = DisplayToData ? FColumn->PickList() : FColumn->KeyList();
    TStrings* to = DisplayToData ? FColumn->KeyList() : FColumn->PickList();
    const auto recode = [from, to](const Variant& V) -> Variant {
        if (V.IsNull())
            return V;
        const int i = ExactIndexOf(from, VarToStr(V));
        // For example, with pick list [Yes, No] and key list [1, 0], "No" becomes "0"; "Maybe", or
        // a position beyond the target list, stays as it was.
        return i >= 0 && i < to->Count() ? Variant(to->Strings(i)) : V;
    };
    // Only operands of relational operators hold values to recode.
    if (IsRelationalOp(Expression.Operator1))
        Expression.Operand1 = MapOperand(Expression.Operand1, recode);
    if (IsRelationalOp(Expression.Operator2))
        Expression.Operand2 = MapOperand(Expression.Operand2, recode);
}

void TSTColumnFilterEh::SetKeyListValues(const QString& Text, const Variant& KeyValues)
{
    // Clearing through SetExpressionStr also resets FKeyValues, so Null keys leave no condition.
    SetExpressionStr(QString());
    if (KeyValues.IsNull()) {
        FKeyValues = KeyValues;
        return;
    }
    // Operand1 holds the joined display text as one string, not an array; the keys are kept beside
    // it.
    TSTFilterExpressionEh e = FExpression;
    e.ExpressionType = botString;
    e.Operator1 = foIn;
    e.Operand1 = Text;
    SetExpression(e);
    // Stored after SetExpression, which does not reset the key values, so GetOperand1 returns them
    // when a key field is set.
    FKeyValues = KeyValues;
}

void TSTColumnFilterEh::SetKeysFromListValues(TStrings* ListValues)
{
    if (!FListLink->Active() || FListField.isEmpty())
        return;
    TDataSet* ds = FListLink->DataSet();
    // Without a key field the list field serves as the key.
    const QString keyField = !FKeyField.isEmpty() ? FKeyField : FListField;
    std::vector<Variant> keys;
    QStringList texts;
    for (int i = 0; i < ListValues->Count(); ++i) {
        const QString value = ListValues->Strings(i);
        // Each key is stored as text; a value not found in the list goes through VarToStr as
        // Lookup returned it.
        keys.push_back(Variant(VarToStr(ds->Lookup(FListField, Variant(value), keyField))));
        texts << QuotedStr(value);
    }
    // For example, Red and Green give the text 'Red','Green' and a two-element key array; an empty
    // list clears the filter.
    SetKeyListValues(texts.join(u','), keys.empty() ? Variant::Null() : VarArrayOf(keys));
}

// ---------------------------------------------------------------- the value lists

void TSTColumnFilterEh::SetListValuesCheckingState(TStrings* Items, std::vector<bool>& Ticks)
{
    std::vector<Variant> chosen;
    const TSTFilterExpressionEh& e = FExpression;
    // A second condition ticks another value only when it is an Equal joined by OR.
    const bool secondEqual = e.Relation == foOR && e.Operator2 == foEqual;
    switch (e.Operator1) {
    case foIn: {
        // GetOperand1 may return the stored key values rather than the parsed operand.
        const Variant v = GetOperand1();
        if (v.IsArray())
            for (int i = v.ArrayLowBound(); i <= v.ArrayHighBound(); ++i)
                chosen.push_back(v.GetElement(i));
        else
            chosen.push_back(v);
        break;
    }
    case foEqual:
        chosen.push_back(GetOperand1());
        if (secondEqual)
            chosen.push_back(e.Operand2);
        break;
    case foNull:
        chosen.push_back(Variant::Null());
        if (secondEqual)
            chosen.push_back(e.Operand2);
        break;
    default:
        // Any other operator leaves the ticks untouched, before they are resized.
        return;
    }
    QStringList texts;
    const bool lookup = ListIsLookup();
    for (const Variant& v : chosen)
        texts << VarToStr(lookup && !v.IsNull() ? KeyToDisplay(v) : v);

    const bool keyPick = FColumn && FColumn->GetBarType() == ctKeyPickList;
    // Ticks only grow, with false, to the item count; existing entries are kept.
    if (Ticks.size() < size_t(Items->Count()))
        Ticks.resize(size_t(Items->Count()), false);
    for (int i = 0; i < Items->Count(); ++i) {
        auto* item = dynamic_cast<TCustomListboxItemEh*>(Items->Objects(i));
        // Items that are not data items are never ticked.
        if (item && !item->IsDataItem())
            continue;
        QString text = Items->Strings(i);
        // A key pick list's items are translated to keys through their exact pick-list position,
        // since the operands hold keys after recoding.
        if (keyPick) {
            const int p = ExactIndexOf(FColumn->PickList(), text);
            if (p >= 0 && p < FColumn->KeyList()->Count())
                text = FColumn->KeyList()->Strings(p);
        }
        if (texts.contains(text))
            Ticks[size_t(i)] = true;
    }
}

void TSTColumnFilterEh::SetExpressionFromListValues(TStrings* Items, const std::vector<bool>& Ticks)
{
    const TSTOperandTypeEh type =
        FColumn && FColumn->Field() ? FieldTypeToSTOperandType(FColumn->Field()->DataType()) : botNon;
    QStringList entries;
    // Items beyond the end of Ticks are ignored.
    for (int i = 0; i < Items->Count() && i < int(Ticks.size()); ++i) {
        if (!Ticks[size_t(i)])
            continue;
        auto* item = dynamic_cast<TCustomListboxItemEh*>(Items->Objects(i));
        if (item && !item->IsDataItem())
            continue;
        const QString text = Items->Strings(i);
        // In a number, date or Boolean column an empty item means Null; everything else is quoted.
        if (text.isEmpty() && (type == botNumber || type == botDateTime || type == botBoolean))
            entries << QStringLiteral("Null");
        else
            entries << QuotedStr(text);
    }
    QString text;
    // For example, one tick on 'A' gives ='A', ticks on "5" and an empty item of a number column
    // give in ('5',Null), and no tick gives an empty text that clears the condition.
    if (entries.size() == 1)
        text = u'=' + entries.front();
    else if (entries.size() > 1)
        text = QStringLiteral("in (") + entries.join(u',') + u')';
    SetExpressionStr(text);
    TCustomDBGridEh* grid = Grid();
    if (!grid)
        return;
    // An open filter editor shows the new text.
    if (grid->FilterEdit() && grid->FilterEdit()->Visible())
        grid->FilterEdit()->SetText(text);
    // The filter is applied at once only when InstantApply is set.
    if (grid->STFilter()->InstantApply())
        grid->InternalApplyFilter();
}

// ============================================================================================
// TSTDBGridEhFilter
// ============================================================================================

DOV_PUBLISHED(TSTDBGridEhFilter)
{
    using T = TSTDBGridEhFilter;
    // Colours and InstantApply have no default; they are written only when the Is...Stored test
    // says so.
    P.Prop("Color", &T::Color, &T::SetColor).NoDefault().Stored(&T::IsColorStored);
    P.Prop("FilterButtonDrawTime", &T::FilterButtonDrawTime, &T::SetFilterButtonDrawTime).Default(fbdtAlwaysEh);
    P.Prop("Font", &T::Font, &T::SetFont).Stored(&T::IsFontStored);
    P.Prop("HorzLineColor", &T::HorzLineColor, &T::SetHorzLineColor).NoDefault().Stored(&T::IsHorzLineColorStored);
    P.Prop("InstantApply", &T::InstantApply, &T::SetInstantApply).NoDefault().Stored(&T::IsInstantApplyStored);
    P.Prop("Local", &T::Local, &T::SetLocal).Default(false);
    P.Prop("Location", &T::Location, &T::SetLocation).Default(stflUnderTitleFilterEh);
    P.Prop("ParentFont", &T::ParentFont, &T::SetParentFont).Default(true);
    P.Prop("RowHeight", &T::RowHeight, &T::SetRowHeight).Default(0);
    P.Prop("RowLines", &T::RowLines, &T::SetRowLines).Default(0);
    P.Prop("VertLineColor", &T::VertLineColor, &T::SetVertLineColor).NoDefault().Stored(&T::IsVertLineColorStored);
    P.Prop("Visible", &T::Visible, &T::SetVisible).Default(false);
}

TSTDBGridEhFilter::TSTDBGridEhFilter(TCustomDBGridEh* AGrid) : FGrid(AGrid), FFont(new TFont)
{
    // The grid's font is copied before OnChange is hooked, so this first copy never reaches
    // FontChanged.
    if (FGrid)
        DefaultFont(FFont);
    FFont->OnChange = TNotifyEvent(this, &TSTDBGridEhFilter::FontChanged);
}

TSTDBGridEhFilter::~TSTDBGridEhFilter()
{
    // The handler is detached before the font is deleted.
    FFont->OnChange = nullptr;
    delete FFont;
}

TPersistent* TSTDBGridEhFilter::GetOwner() const { return static_cast<TControl*>(FGrid); }

void TSTDBGridEhFilter::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TSTDBGridEhFilter*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // Assigning to itself changes nothing.
    if (src == this)
        return;
    SetVisible(src->Visible());
    SetLocal(src->Local());
    // A source whose InstantApply is not stored leaves this value as it was but marks it not
    // stored as well.
    if (src->IsInstantApplyStored())
        SetInstantApply(src->InstantApply());
    else
        FIsInstantApplyStored = false;
    SetLocation(src->Location());
    SetRowHeight(src->RowHeight());
    SetRowLines(src->RowLines());
    // The raw fields are copied, so clDefault stays clDefault and is resolved against this grid.
    SetColor(src->FColor);
    SetHorzLineColor(src->FHorzLineColor);
    SetVertLineColor(src->FVertLineColor);
    SetFilterButtonDrawTime(src->FilterButtonDrawTime());
    // A font of its own is copied; a parent one stays this grid's.
    if (src->ParentFont()) {
        SetParentFont(true);
    } else {
        // SetFont reaches FontChanged, which clears ParentFont unless the grid is loading;
        // SetParentFont(false) makes that hold either way.
        SetFont(src->Font());
        SetParentFont(false);
    }
}

void TSTDBGridEhFilter::LayoutChanged()
{
    if (!FGrid)
        return;
    // The level boxes of a shown group panel make room for the filter buttons in the titles.
    TDBGridEhDataGroupsEh* grouping = FGrid->DataGrouping();
    // With a group panel shown the grid rebuilds through GroupPanelChanged, otherwise through
    // LayoutChanged.
    if (grouping && grouping->GroupPanelVisible())
        FGrid->GroupPanelChanged();
    else
        FGrid->LayoutChanged();
}

void TSTDBGridEhFilter::Repaint()
{
    if (FGrid)
        FGrid->Invalidate();
}

void TSTDBGridEhFilter::SetInstantApply(bool Value)
{
    // Always marks the value stored, even when unchanged, and causes no relayout or repaint.
    FInstantApply = Value;
    FIsInstantApplyStored = true;
}

void TSTDBGridEhFilter::SetLocation(TSTFilterLocationEh Value)
{
    if (Value == FLocation)
        return;
    FLocation = Value;
    LayoutChanged();
}

void TSTDBGridEhFilter::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    if (!FGrid)
        return;
    // Filter editing stops before the row disappears from the layout.
    if (!Value)
        FGrid->StopEditFilter();
    LayoutChanged();
    // An open in-place editor is invalidated so it is placed again against the new layout.
    if (FGrid->InplaceEditorVisible())
        FGrid->InvalidateEditor();
}

void TSTDBGridEhFilter::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    Repaint();
    // The filter row's editor, when shown, takes the new colour as it is placed again.
    if (FGrid)
        FGrid->InvalidateEditor();
}

// Assign fires OnChange, so through FontChanged a font set here turns ParentFont off unless the
// grid is loading.
void TSTDBGridEhFilter::SetFont(TFont* Value) { FFont->Assign(Value); }

void TSTDBGridEhFilter::SetParentFont(bool Value)
{
    if (Value == FParentFont)
        return;
    FParentFont = Value;
    // Turning ParentFont on copies the grid's font again at once.
    RefreshDefaultFont();
    Repaint();
}

void TSTDBGridEhFilter::DefaultFont(TFont* AFont)
{
    // Without a grid the font is left untouched.
    if (!FGrid)
        return;
    CopyDefaultFont(AFont, static_cast<TControl*>(FGrid)->Font());
    // The colour is fixed after the copy, so it always differs from the grid's own.
    AFont->SetColor(TColor(16711680));
}

TFont* TSTDBGridEhFilter::Font() const
{
    // The grid's font may change after the filter took it (a form sets it when it streams in);
    // the grid lays itself out anew then, so taking it again needs telling no one.
    if (!FParentFont || !FGrid || FFontChanging)
        return FFont;
    TFont* gridFont = static_cast<TControl*>(FGrid)->Font();
    TNotifyEvent saved = FFont->OnChange;
    // OnChange is detached while the colour is swapped for the comparison and for any copy, so
    // FontChanged never turns ParentFont off here; Finally restores it even if a call throws.
    FFont->OnChange = nullptr;
    auto restore = Finally([&] { FFont->OnChange = saved; });
    // While they agree only the colour tells the two apart.
    const TColor own = FFont->GetColor();
    FFont->SetColor(gridFont->GetColor());
    const bool same = FFont->Equals(gridFont);
    FFont->SetColor(own);
    if (!same)
        const_cast<TSTDBGridEhFilter*>(this)->DefaultFont(FFont);
    return FFont;
}

void TSTDBGridEhFilter::RefreshDefaultFont()
{
    if (!FParentFont)
        return;
    // The flag keeps FontChanged from turning ParentFont off while the default is copied; Finally
    // clears it even if copying throws.
    FFontChanging = true;
    auto done = Finally([this] { FFontChanging = false; });
    DefaultFont(FFont);
}

void TSTDBGridEhFilter::FontChanged(TObject*)
{
    // Only a change made while not loading and not refreshing counts as a font of the user's own.
    if (!FFontChanging && FGrid && !FGrid->ComponentState().Contains(csLoading))
        FParentFont = false;
    // Any font change relays the grid, since row heights depend on the font.
    LayoutChanged();
}

void TSTDBGridEhFilter::SetHorzLineColor(TColor Value)
{
    if (Value == FHorzLineColor)
        return;
    // Line colours only repaint; they do not change the layout.
    FHorzLineColor = Value;
    Repaint();
}

void TSTDBGridEhFilter::SetVertLineColor(TColor Value)
{
    if (Value == FVertLineColor)
        return;
    FVertLineColor = Value;
    Repaint();
}

void TSTDBGridEhFilter::SetRowHeight(int Value)
{
    if (Value == FRowHeight)
        return;
    FRowHeight = Value;
    LayoutChanged();
}

void TSTDBGridEhFilter::SetRowLines(int Value)
{
    if (Value == FRowLines)
        return;
    FRowLines = Value;
    LayoutChanged();
}

void TSTDBGridEhFilter::SetFilterButtonDrawTime(TDBGridFilterButtonDrawTimeEh Value)
{
    if (Value == FFilterButtonDrawTime)
        return;
    // The button draw time only changes painting.
    FFilterButtonDrawTime = Value;
    Repaint();
}

TColor TSTDBGridEhFilter::GetColor()
{
    // A set colour is returned as it is; clDefault is resolved from the grid each time it is read.
    if (FColor != clDefault || !FGrid)
        return FColor;
    // The default background blends the window colour with the grid's fixed colour, weight 8.
    return BlendColors(clWindow, FGrid->FixedColor(), 8);
}

TColor TSTDBGridEhFilter::GetHorzLineColor()
{
    if (FHorzLineColor != clDefault || !FGrid)
        return FHorzLineColor;
    // Both default line colours follow the grid's dark line colour.
    return FGrid->GridLineParams()->GetDarkColor();
}

TColor TSTDBGridEhFilter::GetVertLineColor()
{
    if (FVertLineColor != clDefault || !FGrid)
        return FVertLineColor;
    return FGrid->GridLineParams()->GetDarkColor();
}

int TSTDBGridEhFilter::RowFullRowHeight()
{
    if (!FGrid)
        return 0;
    // Reading Font() here may first copy the grid's font again when ParentFont is on.
    return FGrid->ParamsRowFullHeight(Font(), FRowLines, FRowHeight);
}

void TSTDBGridEhFilter::UpdateInplaceEditorButtonHeight()
{
    if (!FGrid)
        return;
    int h = RowFullRowHeight();
    const int buttonWidth = FGrid->InplaceEditorButtonWidth();
    // For example, with a button width of 16 the limit is 24: a row height of 30 gives 16, or 21
    // on a flat grid, while 20 stays 20.
    if (h > RoundEh(buttonWidth * 1.5)) {
        h = buttonWidth;
        if (FGrid->Flat())
            h = RoundEh(h * 4 / 3.0);
    }
    FInplaceEditorButtonHeight = h;
}

// ============================================================================================
// The grid: applying and clearing
// ============================================================================================

void TCustomDBGridEh::ApplyFilter() { InternalApplyFilter(); }

void TCustomDBGridEh::DefaultApplyFilter()
{
    // Painting stays locked while the center applies the filter; Finally unlocks, updates scroll
    // bars and repaints even when applying throws.
    LockPaint();
    auto done = Finally([this] {
        UnlockPaint();
        UpdateScrollBars();
        Invalidate();
    });
    // Without a center only the repaint happens.
    if (FCenter)
        FCenter->ApplyFilter(this);
}

void TCustomDBGridEh::InternalApplyFilter()
{
    // Text still in the filter editor is first moved into its column's filter, so it is part of
    // what gets applied.
    if (FFilterEditMode && FFilterEdit && FFilterEdit->Visible())
        UpdateFilterFromEdit(FFilterCol);
    // When applying must wait, the request is only flagged and the grid repainted.
    if (FilterApplyMustWait()) {
        FFilterApplyPending = true;
        Invalidate();
        return;
    }
    FFilterApplyPending = false;
    // The horizontal scroll position is kept and restored after applying, checked against the new
    // column extents.
    const int64_t horzPos = HorzScrollPos();
    auto after = Finally([this, horzPos] {
        SetHorzScrollPos(HorzAxis()->CheckRolStartVisPos(horzPos));
        UpdateFilterEdit(false);
        // An active sum list is recalculated, since its totals depend on the filtered records.
        if (SumList()->Active())
            SumList()->RecalcAll();
        Invalidate();
    });
    // A handler for OnApplyFilter replaces the default apply entirely.
    if (OnApplyFilter)
        OnApplyFilter(this);
    else
        DefaultApplyFilter();
}

void TCustomDBGridEh::ClearFilter()
{
    // The editor is touched only outside a filter update; the columns are cleared in either case.
    if (FSTFilter->UpdateCount() == 0) {
        // The text being typed is cleared with the rest, refused or not.
        if (FFilterEditMode && FFilterEdit && FFilterEdit->Visible())
            FFilterEdit->SetText(QString());
        StopEditFilter();
    }
    for (int i = 0; i < Columns()->Count(); ++i)
        Columns()->Items(i)->STFilter()->Clear();
    Invalidate();
    // The footer is repainted as well, since its values follow the filter.
    InvalidateFooter();
}
