// The grid center's policies for filters, sorting and moving records, and the rows of the
// column filter lists.
#include "DBGridEh.h"
#include "DBGridEh_FilterEdit.h"

#include "components/foundation/core/ToolCtrlsEh_Core.h"
#include "platform/rtl/Guards.h"

namespace {

// The grid's dataset, when it has a data source with one.
TDataSet* GridDataSet(TCustomDBGridEh* Grid)
{
    // Null when the grid or its data source is missing; otherwise whatever dataset the source
    // holds, which may itself be null, so every caller still tests the result.
    return Grid && Grid->DataSource() ? Grid->DataSource()->DataSet() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the dataset-features registry

void TDBGridEhCenter::ApplyFilter(TCustomDBGridEh* Grid)
{
    // A set OnApplyFilter replaces the default entirely: DefaultApplyFilter runs only when no
    // handler is assigned.
    if (OnApplyFilter)
        OnApplyFilter(Grid);
    else
        DefaultApplyFilter(Grid);
}

void TDBGridEhCenter::DefaultApplyFilter(TCustomDBGridEh* Grid)
{
    TDataSet* ds = GridDataSet(Grid);
    if (!ds)
        return;
    // The features registered for the dataset do the work and are told whether the dataset is
    // active; a dataset without registered features is left unfiltered without error.
    if (TDataSetFeaturesEh* features = LookupDataSetFeatures(ds))
        features->ApplyFilter(Grid, ds, ds->Active());
}

void TDBGridEhCenter::DefaultApplySorting(TCustomDBGridEh* Grid)
{
    TDataSet* ds = GridDataSet(Grid);
    if (!ds)
        return;
    // Same lookup as for filters: without registered features, no sorting is applied.
    if (TDataSetFeaturesEh* features = LookupDataSetFeatures(ds))
        features->ApplySorting(Grid, ds, ds->Active());
}

bool TDBGridEhCenter::MoveRecords(TCustomDBGridEh* Grid, TBMListEh* BookmarkList, int ToRecNo, bool CheckOnly)
{
    return DefaultMoveRecords(Grid, BookmarkList, ToRecNo, CheckOnly);
}

bool TDBGridEhCenter::DefaultMoveRecords(TCustomDBGridEh* Grid, TBMListEh* BookmarkList, int ToRecNo, bool CheckOnly)
{
    TDataSet* ds = GridDataSet(Grid);
    TDataSetFeaturesEh* features = ds ? LookupDataSetFeatures(ds) : nullptr;
    // False when there is no dataset or no registered features; otherwise the features decide,
    // with CheckOnly passed through unchanged.
    return features && features->MoveRecords(Grid, BookmarkList, ToRecNo, CheckOnly);
}

void TDBGridEhCenter::DataSetTextOperation(TCustomDBGridEh* Grid, const QString& Text1, const QString& Text2,
                                           bool Flag)
{
    TDataSet* ds = GridDataSet(Grid);
    if (!ds)
        return;
    // No dataset or no registered features: the operation is dropped silently.
    if (TDataSetFeaturesEh* features = LookupDataSetFeatures(ds))
        features->DataSetTextOperation(ds, Text1, Text2, Flag);
}

// ---------------------------------------------------------------- filter and sort decisions

TSTFilterDefaultOperatorEh TDBGridEhCenter::GetSTFilterDefaultOperator(TCustomDBGridEh*, TColumnEh* Column,
                                                                      const TSTFilterExpressionEh& Expression)
{
    // Lookup columns and filters with a key field compare whole keys, so they use equality
    // whatever the value type; other columns take the default operator for the expression's type,
    // with strings as the fallback for any unlisted type.
    if (Column && (Column->LookupParams()->LookupActive() || !Column->STFilter()->KeyField().isEmpty()))
        return fdoEqual;
    switch (Expression.ExpressionType) {
    case botNumber: return STFilterDefaultNumberOperator;
    case botDateTime: return STFilterDefaultDateTimeOperator;
    case botBoolean: return STFilterDefaultBooleanOperator;
    default: return STFilterDefaultStringOperator;
    }
}

TSortOrderEh TDBGridEhCenter::GetSortOrderForSortMarker(TCustomDBGridEh*, TColumnEh*, TSortMarkerEh Marker)
{
    switch (Marker) {
    case smUpEh: return soAscEh;
    case smDownEh: return soDescEh;
    case smNoneEh: break;
    }
    // smNoneEh has no sort order, so callers must not pass it: it raises an Exception instead of
    // returning.
    throw Exception(QStringLiteral("SortOrder for SortMarker None is not defined."));
}

TSortMarkerEh TDBGridEhCenter::GetFirstSortMarkerState(TCustomDBGridEh*, TColumnEh* Column)
{
    TField* f = Column ? Column->Field() : nullptr;
    if (!f)
        return smDownEh;
    const TFieldType t = f->DataType();
    // String fields and the memo types start ascending; any other type, and a column without a
    // field, start descending.
    if (dynamic_cast<TStringField*>(f) || t == ftMemo || t == ftFmtMemo || t == ftWideMemo)
        return smUpEh;
    return smDownEh;
}

bool TDBGridEhCenter::CanColumnValueReadAsText(TCustomDBGridEh* Grid, TColumnEh* Column)
{
    // The same field types read as text as compare.
    return TDBGridEhCenter::ColumnValueTypeIsComparable(Grid, Column);
}

// ---------------------------------------------------------------- cell events

void TDBGridEhCenter::CellMouseClick(TCustomGridEh* Grid, TGridCoord Cell, TMouseButton Button, TShiftState Shift,
                                     int X, int Y)
{
    // A handler that sets processed to true suppresses the default click handling; left false, the
    // default still runs after the handler.
    bool processed = false;
    if (OnCellMouseClick)
        OnCellMouseClick(Grid, Cell, Button, Shift, X, Y, processed);
    if (!processed)
        DefaultCellMouseClick(Grid, Cell, Button, Shift, X, Y);
}

// ---------------------------------------------------------------- the rows of filter lists

void TDBGridEhCenter::DefaultFillSTFilterListValues(TCustomDBGridEh* Grid, TColumnEh* Column, TStrings* Items)
{
    Grid->DefaultFillSTFilterListValues(Column, Items);
}

void TDBGridEhCenter::DefaultFillSTFilterListCommandValues(TCustomDBGridEh* Grid, TColumnEh* Column,
                                                           TStrings* Items)
{
    TUpdateGuard<TStrings> update(Items);
    // Sort commands appear only when the grid marks sorting automatically and the title acts as a
    // button, and they are followed by a separator line.
    if (Grid->OptionsEh().Contains(dghAutoSortMarking) && Column->Title()->TitleButton()) {
        Items->AddObject(SSortAscendingEh, PopupListboxItemEhSort(smUpEh));
        Items->AddObject(SSortDescendingEh, PopupListboxItemEhSort(smDownEh));
        Items->AddObject(QStringLiteral("-"), PopupListboxItemEhLine());
    }
    Items->AddObject(SClearFilterEh, PopupListboxItemEhSpec(ptFilterSpecItemClearFilter));
    // With instant apply the filter takes effect on each choice, so no Apply command is offered.
    if (!Grid->STFilter()->InstantApply())
        Items->AddObject(SApplyFilterEh, PopupListboxItemEhSpec(ptFilterApply));
    Items->AddObject(SCustomFilterEh, PopupListboxItemEhSpec(ptFilterSpecItemDialog));
    Items->AddObject(SAllValuesEh, PopupListboxItemEhSpec(ptFilterSpecItemAll));
    Items->AddObject(SNotEmptiesEh, PopupListboxItemEhSpec(ptFilterSpecItemNotEmties));
}

void TDBGridEhCenter::DefaultFillSTFilterListDataValues(TCustomDBGridEh* Grid, TColumnEh* Column, TStrings* Items)
{
    TDataSet* ds = GridDataSet(Grid);
    // Registered features fill the list themselves; without them the standard fill below is used.
    if (TDataSetFeaturesEh* features = ds ? LookupDataSetFeatures(ds) : nullptr)
        features->FillSTFilterListDataValues(Grid, Column, Items);
    else
        StandardFillSTFilterListDataValues(Grid, Column, Items);
}

void TDBGridEhCenter::StandardFillSTFilterListDataValues(TCustomDBGridEh* Grid, TColumnEh* Column, TStrings* Items)
{
    TSTColumnFilterEh* filter = Column->STFilter();
    // The value list is built once per column and cached; the first source that fits wins: the
    // lookup display field, then the filter's list source, then the internal mem table's values
    // for the field. With none of them, values stays null and the list gets no data rows.
    if (!Column->FieldValueListCache()) {
        if (Column->LookupParams()->LookupActive() && Column->LookupParams()->LookupDisplayField()) {
            auto* list = new TDatasetFieldValueListEh;
            list->SetDataSet(Column->LookupParams()->LookupDataSet());
            list->SetFieldName(Column->LookupParams()->LookupDisplayFieldName());
            // Case sensitivity is the inverse of the column's case-insensitive search option.
            list->SetCaseSensitive(!Column->CaseInsensitiveTextSearch());
            Column->SetFieldValueListCache(list);
        } else if (filter->ListSource()) {
            Column->SetFieldValueListCache(filter->GetFieldValueList());
        } else if (Grid->GridHasIntMemTable()) {
            Column->SetFieldValueListCache(Grid->IntMemTable()->GetFieldValueList(Column->FieldName()));
        }
    }
    IMemTableDataFieldValueListEh* values = Column->FieldValueListCache();

    TUpdateGuard<TStrings> update(Items);
    if (values) {
        // The values of the records the other columns' filters let through.
        QString filterText;
        {
            TSTFilterExpressionEh& e = filter->FExpression;
            const TSTFilterOperatorEh op1 = e.Operator1;
            const TSTFilterOperatorEh relation = e.Relation;
            // Clearing this column's operator and relation drops its own condition from the built
            // string, so its list is not narrowed by the choice it is about to change; Finally
            // puts both back even if building the string throws.
            e.Operator1 = foNon;
            e.Relation = foNon;
            auto restore = Finally([&e, op1, relation] {
                e.Operator1 = op1;
                e.Relation = relation;
            });
            BuildGridFilterString(Grid, &DefaultSTFilterExpressionToString, nullptr, false, true, 0, filterText);
        }
        values->SetFilter(filterText);
        const bool suppressed = Grid->SuppressDataSetChanged();
        // Dataset-change notifications are suppressed while the values are read, and the previous
        // flag is restored when this scope ends, after the copy loop.
        Grid->SetSuppressDataSetChanged(true);
        auto restore = Finally([Grid, suppressed] { Grid->SetSuppressDataSetChanged(suppressed); });
        TStrings* texts = values->GetValues();
        for (int i = 0; i < texts->Count(); ++i)
            Items->Add(texts->Strings(i));
    }
    // Without a list source, raw values are shown through the pick list: with KeyList "1","2" and
    // PickList "Yes","No", an item "2" becomes "No", while "3" (no key) stays as it is.
    if (!filter->ListSource() && Column->KeyList()->Count() > 0 && Column->PickList()->Count() > 0) {
        for (int i = 0; i < Items->Count(); ++i) {
            const int k = Column->KeyList()->IndexOf(Items->Strings(i));
            // The bound check keeps a key list longer than the pick list from indexing past its
            // end; such items keep their raw text.
            if (k >= 0 && k < Column->PickList()->Count())
                Items->SetStrings(i, Column->PickList()->Strings(k));
        }
    }
}
