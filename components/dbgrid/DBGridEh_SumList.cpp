// The grid's footer sum list and the maker that gives column footers their totals in it.
#include "DBGridEh.h"

#include "platform/rtl/Guards.h"

DOV_PUBLISHED(TDBGridEhSumList)
{
    using S = TDBGridEhSumList;
    P.Prop("Active", &S::Active, &S::SetActive).Default(false);
    P.Prop("ExternalRecalc", &S::ExternalRecalc, &S::SetExternalRecalc).Default(false);
    P.Prop("OnRecalcAll", &S::OnRecalcAll);
    P.Prop("OnAfterRecalcAll", &S::OnAfterRecalcAll);
    P.Prop("SumListChanged", &S::SumListChanged);
    P.Prop("VirtualRecords", &S::VirtualRecords, &S::SetVirtualRecords).Default(false);
}

TDBGridEhSumList::TDBGridEhSumList(TComponent* AOwner) : TDBSumListProducer(AOwner)
{
    FDesignTimeWork = true;
    SetActive(false);
}

TCustomDBGridEh* TDBGridEhSumList::Grid() const { return dynamic_cast<TCustomDBGridEh*>(FOwner); }

// A grid's sum list takes only its settings from another: its dataset is its grid's, its totals
// belong to its grid's footers (which free them) and its events are wired to its grid.
void TDBGridEhSumList::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TDBSumListProducer*>(Source);
    if (!src || !Grid()) {
        TDBSumListProducer::Assign(Source);
        return;
    }
    if (src == this)
        return;
    SetExternalRecalc(src->ExternalRecalc());
    SetVirtualRecords(src->VirtualRecords());
    SetActive(src->Active());
}

void TDBGridEhSumList::RecalcAll()
{
    if (!OwnerLoading() && Grid())
        TDBSumListProducer::RecalcAll();
}

// In a form designer the totals come from full recalculations; the designer's dataset keeps
// its own events.
void TDBGridEhSumList::SetDataSetEvents()
{
    if (OwnerDesigning())
        FEventsOverloaded = true;
    else
        TDBSumListProducer::SetDataSetEvents();
}

void TDBGridEhSumList::RestoreDataSetEvents()
{
    if (OwnerDesigning())
        FEventsOverloaded = false;
    else
        TDBSumListProducer::RestoreDataSetEvents();
}

void TDBGridEhSumList::AccumulateFooterValues(const std::vector<TColumnEh*>& Columns, int FooterRows,
                                              TFooterValues& Values)
{
    TCustomDBGridEh* grid = Grid();
    TDataSet* ds = grid && grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
    if (!ds)
        return;
    const size_t cols = Columns.size();
    for (int r = 0; r < FooterRows; ++r)
        for (size_t c = 0; c < cols; ++c) {
            TColumnFooterEh* footer = Columns[c]->UsedFooter(r);
            if (!footer || (footer->ValueType() != fvtSum && footer->ValueType() != fvtCount))
                continue;
            // Runs for every exported or printed record: the column's own field is bound already.
            TField* field = footer->FieldName().isEmpty() ? Columns[c]->Field() : ds->FindField(footer->FieldName());
            if (!field)
                continue;
            Currency& total = Values.at(c + size_t(r) * cols);
            if (footer->ValueType() == fvtCount)
                total = AddToTotalEh(total, 1);
            else
                total = AddAmountToTotalEh(total, field);
        }
}

namespace {

IFooterSumEh* MakeGridFooterSum(TCustomDBGridEh* Grid, TGroupOperation Operation, const QString& FieldName)
{
    if (!Grid || !Grid->SumList())
        return nullptr;
    TDBSumCollection* sums = Grid->SumList()->SumCollection();
    // One recalculation for the new item, not one per setting.
    sums->BeginUpdate();
    auto endUpdate = Finally([sums] { sums->EndUpdate(); });
    TDBSum* sum = sums->Add();
    sum->SetGroupOperation(Operation);
    sum->SetFieldName(FieldName);
    return sum;
}

}  // namespace

void RegisterGridFooterSumMakerEh()
{
    SetFooterSumMakerEh(&MakeGridFooterSum);
}
