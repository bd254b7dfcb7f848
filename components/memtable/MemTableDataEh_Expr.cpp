// The evaluator of compiled filter and aggregate expressions over memory records and views,
// and the aggregates a view keeps up to date.
#include "MemTableDataEh.h"
#include "platform/rtl/Guards.h"

#include <QtEndian>
#include <cmath>
#include <exception>

// ---------------------------------------------------------------- TDataSetExprParserEh

TDataSetExprParserEh::TDataSetExprParserEh(TDataSet* ADataSet, TDataSetExprParserTypeEh ExprParserType)
    : FDataSet(ADataSet), FExprParserType(ExprParserType)
{
}

TDataSetExprParserEh::~TDataSetExprParserEh() = default;

TFilterOptions TDataSetExprParserEh::EvalOptions() const
{
    // Filter options come from the attached data set when there is one, otherwise from the
    // parser's own FilterOptions.
    return FDataSet ? FDataSet->FilterOptions() : FilterOptions;
}

void TDataSetExprParserEh::ParseExpression(const QString& Expr)
{
    TMTDataStructEh* ds = DataStruct;
    // Field numbers are 1-based (Index()+1), which FieldValue and FieldValueRef undo by
    // subtracting 1. Without a structure, or for an unknown name, the resolver reports failure to
    // the parser.
    TExprFieldResolver resolver = [ds](const QString& name, TExprFieldInfo& info) {
        if (!ds)
            return false;
        TMTDataFieldEh* f = ds->FindField(name);
        if (!f)
            return false;
        info.FieldNo = f->Index() + 1;
        info.DataType = f->DataType();
        info.FieldName = f->GetFieldName();
        return true;
    };
    TParserOptions po{poExtSyntax};
    // Aggregate parsers add poAggregate on top of the extended syntax, so aggregate function calls
    // are accepted.
    if (FExprParserType == dsptAggregateEh)
        po.Include(poAggregate);
    TExprParser parser(resolver, Expr, EvalOptions(), po);
    SetCompiled(parser.FilterData());
}

Variant TDataSetExprParserEh::FieldValue(int FieldNo, const QString& Name)
{
    // A record set for the evaluation wins. Otherwise the view supplies the record at FAggRow, the
    // row that Aggregate steps through.
    TMemoryRecordEh* rec = FRec;
    if (!rec && FView)
        rec = FView->GetAccountableRecord(FAggRow);
    if (rec) {
        // For example, a record holding 3 values accepts FieldNo 1 to 3, and FieldNo 4 raises the
        // error with index 3.
        if (FieldNo < 1 || size_t(FieldNo) > rec->Data().size())
            throw EListError(QStringLiteral("List index out of bounds (%d)"), {FieldNo - 1});
        return rec->ValueRef(FieldNo - 1);
    }
    // With neither a record nor a view, the value is asked of the OnGetFieldValue callback by
    // field name.
    if (OnGetFieldValue)
        return OnGetFieldValue(Name);
    DatabaseErrorFmt(QStringLiteral("Field '%s' not found"), {Name});
}

const Variant* TDataSetExprParserEh::FieldValueRef(int FieldNo)
{
    // a number out of range goes the long way, which reports it
    if (!FRec || FieldNo < 1 || size_t(FieldNo) > FRec->Data().size())
        return nullptr;
    return &FRec->ValueRef(FieldNo - 1);
}

bool TDataSetExprParserEh::IsCurRecordInFilter(TMemoryRecordEh* Rec)
{
    // With nothing compiled, no record passes the filter.
    if (!HasData())
        return false;
    return EvaluateCompiledExpression(nullptr, Rec, 0).AsBoolean();
}

Variant TDataSetExprParserEh::CalcAggregateValue(TRecordsViewEh* RecordsView)
{
    // With nothing compiled, the result is false rather than Null.
    if (!HasData())
        return Variant(false);
    return EvaluateCompiledExpression(RecordsView, nullptr, 0);
}

Variant TDataSetExprParserEh::EvaluateCompiledExpression(TRecordsViewEh* View, TMemoryRecordEh* Rec, int NodeOffset)
{
    TRecordsViewEh* savedView = FView;
    TMemoryRecordEh* savedRec = FRec;
    const int savedRow = FAggRow;
    // A given record clears the view, so field reads use the record and Aggregate yields Null.
    FView = Rec ? nullptr : View;
    FRec = Rec;
    FAggRow = 0;
    // Restore puts back the previous view, record and row on every exit, including when EvalNode
    // throws, so an evaluation started inside another leaves the outer one's state intact.
    struct Restore {
        TDataSetExprParserEh* p; TRecordsViewEh* v; TMemoryRecordEh* r; int row;
        ~Restore() { p->FView = v; p->FRec = r; p->FAggRow = row; }
    } restore{this, savedView, savedRec, savedRow};
    return EvalNode(NodeOffset);
}

namespace {

// Only values of these types enter SUM and AVG; strings, Null and others are skipped.
bool CountsInSum(const Variant& v)
{
    return VarIsNumeric(v) || VarIsFloat(v) || v.VarType() == varDate || v.VarType() == varBoolean
        || v.VarType() == varCurrency || v.VarType() == varFMTBcd;
}

int CompareTexts(const QString& a, const QString& b)
{
    return CompareTextAs(a, b, vcLocale);
}

} // namespace

Variant TDataSetExprParserEh::Aggregate(const QString& Name, int ArgNode)
{
    if (!FView)
        return Variant::Null();
    const int rows = FView->AccountableItemsCount();
    // ArgNode 0 counts rows without evaluating anything, so an empty view gives 0 here but Null
    // for every other aggregate.
    if (ArgNode == 0)   // COUNT(*)
        return Variant(rows);
    if (rows == 0)
        return Variant::Null();
    // The argument is the value node of the first list element, evaluated once per row.
    const int valueNode = Word(NodeBase(ArgNode) + 8);
    const int savedRow = FAggRow;
    FAggRow = 0;
    // The first row seeds the accumulator: for SUM or AVG a value that does not count becomes 0,
    // for COUNT it becomes 0 or 1, and any other name keeps it as it is.
    Variant acc = EvalNode(valueNode);
    const bool sum = Name == QLatin1String("SUM") || Name == QLatin1String("AVG");
    const bool count = Name == QLatin1String("COUNT");
    const bool isMin = Name == QLatin1String("MIN");
    if (sum)
        acc = CountsInSum(acc) ? acc : Variant(0);
    else if (count)
        acc = Variant(acc.IsNull() || acc.IsEmpty() ? 0 : 1);
    for (int row = 1; row < rows; ++row) {
        FAggRow = row;
        const Variant v = EvalNode(valueNode);
        if (sum) {
            if (CountsInSum(v))
                acc = acc + v;
        } else if (count) {
            if (!v.IsNull() && !v.IsEmpty())
                acc = acc + Variant(1);
        } else {
            int c;
            // If either side is a string, both are compared as text in locale order; otherwise
            // CompareValuesEh decides.
            if (acc.VarType() == varString || v.VarType() == varString)
                c = CompareTexts(VarToStr(v), VarToStr(acc));
            else
                c = CompareValuesEh(v, acc);
            // c compares the new value with the accumulator. MIN replaces on smaller, every other
            // name on larger, so ties keep the earlier row.
            if (isMin ? c < 0 : c > 0)
                acc = v;
        }
    }
    FAggRow = savedRow;
    // AVG divides by all rows, counting skipped ones: for example 2, 4 and a string sum to 6, and
    // 6 / 3 gives 2.
    if (Name == QLatin1String("AVG"))
        return acc / Variant(rows);
    return acc;
}

// ---------------------------------------------------------------- aggregates

DOV_PUBLISHED(TMTAggregateEh)
{
    P.Prop("Active", &TMTAggregateEh::Active, &TMTAggregateEh::SetActive);
    P.Prop("Expression", &TMTAggregateEh::Expression, &TMTAggregateEh::SetExpression);
}

TMTAggregateEh::TMTAggregateEh(TCollection* Collection) : TCollectionItem(Collection)
{
    TMTAggregatesEh* a = Aggregates();
    // Each aggregate owns its own parser, bound to the collection's data set if one exists at
    // construction.
    FAggrExpr = std::make_unique<TDataSetExprParserEh>(a ? a->DataSet() : nullptr, dsptAggregateEh);
}

TMTAggregateEh::~TMTAggregateEh() = default;

TMTAggregatesEh* TMTAggregateEh::Aggregates() const
{
    return dynamic_cast<TMTAggregatesEh*>(Collection());
}

void TMTAggregateEh::SetActive(bool Value)
{
    if (Value == FActive)
        return;
    FActive = Value;
    TMTAggregatesEh* a = Aggregates();
    // Inside BeginUpdate/EndUpdate only the flag changes; outside, the item is recompiled and
    // recomputed at once.
    if (a && a->UpdateCount() == 0) {
        auto undo = OnFailure([this] {
            FActive = false;
            FInUse = false;
            FValue = Variant::Null();
        });
        Reset();
        Recalc();
    }
}

void TMTAggregateEh::SetExpression(const QString& Value)
{
    if (Value == FExpression)
        return;
    FExpression = Value;
    Reset();
    TMTAggregatesEh* a = Aggregates();
    // Reset always runs, so the item leaves use right away, but the value is recomputed only
    // outside an update or when the item has no collection.
    if (!a || a->UpdateCount() == 0)
        Recalc();
}

void TMTAggregateEh::Reset()
{
    FInUse = false;
    TMTAggregatesEh* a = Aggregates();
    // The item is compiled only when all four conditions hold; in every other case it stays out of
    // use with a Null value.
    if (a && a->CanCalculate() && FActive && !FExpression.isEmpty() && a->Active()) {
        TRecordsViewEh* view = a->RecordsView();
        // Names resolve against the view's table structure; without one, every field name fails to
        // resolve.
        FAggrExpr->DataStruct = view && view->MemTableData() ? view->MemTableData()->DataStruct() : nullptr;
        auto undo = OnFailure([this] { FValue = Variant::Null(); });
        FAggrExpr->ParseExpression(FExpression);
        // The data type is set to ftFloat whatever the expression yields.
        FDataType = ftFloat;
        FInUse = true;
    } else {
        FValue = Variant::Null();
    }
}

void TMTAggregateEh::Recalc()
{
    TMTAggregatesEh* a = Aggregates();
    // A value needs a prior successful Reset, which is what sets FInUse.
    if (FInUse && a)
        FValue = FAggrExpr->CalcAggregateValue(a->RecordsView());
    else
        FValue = Variant::Null();
}

void TMTAggregateEh::Assign(TPersistent* Source)
{
    // Only Active and Expression are copied, so the compiled state and value stay as they were
    // until Reset.
    if (auto* s = dynamic_cast<TMTAggregateEh*>(Source)) {
        FActive = s->FActive;
        FExpression = s->FExpression;
        return;
    }
    // An aggregate field of the table, read through its published properties.
    if (Source && Source->ClassInfo().InheritsFrom(QStringLiteral("TAggregateField"))) {
        FActive = GetOrdProp(Source, QStringLiteral("Active")) != 0;
        FExpression = GetStrProp(Source, QStringLiteral("Expression"));
        return;
    }
    TCollectionItem::Assign(Source);
}

QString TMTAggregateEh::DisplayName() const
{
    return FExpression.isEmpty() ? TCollectionItem::DisplayName() : FExpression;
}

DOV_PUBLISHED(TMTAggregatesEh) {}

TMTAggregatesEh::TMTAggregatesEh(TRecordsViewEh* AOwner)
    : TCollection(TMTAggregateEh::StaticClassInfo()), FOwner(AOwner)
{
}

TDataSet* TMTAggregatesEh::DataSet() const
{
    return FOwner ? FOwner->DataSet() : nullptr;
}

TPersistent* TMTAggregatesEh::GetOwner() const
{
    return FOwner;
}

bool TMTAggregatesEh::CanCalculate() const
{
    TDataSet* ds = DataSet();
    // Without a data set, calculation depends only on the owner having table data.
    if (!ds)
        return FOwner && FOwner->MemTableData();
    // The table compiles and computes its aggregates while it opens, before it reads as active.
    return (ds->Active() || ds->State() == dsOpening) && !ds->ComponentState().Contains(csLoading);
}

void TMTAggregatesEh::SetActive(bool Value)
{
    if (Value == FActive)
        return;
    FActive = Value;
    Reset();
}

void TMTAggregatesEh::Reset()
{
    // One rejected expression leaves only its own item out of use; the first error is raised
    // once the others are compiled and computed.
    std::exception_ptr error;
    // While the update count is raised, Recalc nulls every value, so the one Recalc after
    // EndUpdate computes them all together.
    BeginUpdate();
    for (int i = 0; i < Count(); ++i) {
        try {
            Items(i)->Reset();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    EndUpdate();
    Recalc();
    if (error)
        std::rethrow_exception(error);
}

void TMTAggregatesEh::Recalc()
{
    if (Count() == 0)
        return;
    // While in an update or unable to calculate, every item's value is Null, including items still
    // in use.
    const bool can = CanCalculate() && UpdateCount() == 0;
    for (int i = 0; i < Count(); ++i) {
        TMTAggregateEh* a = Items(i);
        if (can)
            a->Recalc();
        else
            a->FValue = Variant::Null();
    }
}
