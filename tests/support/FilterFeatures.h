// A dataset feature that filters a dataset by the grid's column filters through the dataset's
// own Filter text, as an application would register one (the program registers none), and a
// scope that keeps it registered for one test.
#pragma once

#include "components/dbgrid/DBGridEh.h"
#include "components/dbgrid/DbUtilsEh.h"

#include <memory>

namespace testsupport {

class TFilterTextFeaturesEh : public TDataSetFeaturesEh {
public:
    using TDataSetFeaturesEh::TDataSetFeaturesEh;
    int Applied = 0;
    QString LastFilter;

    void ApplyFilter(TCustomDBGridEh* Grid, TDataSet* DataSet, bool) override
    {
        QString text;
        BuildGridFilterString(Grid, &DefaultSTFilterExpressionToString, nullptr, false, true, 0, text);
        LastFilter = text.trimmed();
        DataSet->SetFilter(LastFilter);
        DataSet->SetFiltered(!LastFilter.isEmpty());
        ++Applied;
    }
    // The value lists stay the grid's own.
    void FillSTFilterListDataValues(TCustomDBGridEh* Grid, TColumnEh* Column, TStrings* Items) override
    {
        Grid->Center()->StandardFillSTFilterListDataValues(Grid, Column, Items);
    }
};

// Registers a filter feature for DataSetClass while it lives.
class TFilterFeaturesScope {
public:
    explicit TFilterFeaturesScope(const TClassInfo& DataSetClass) : FClass(DataSetClass)
    {
        auto f = std::make_unique<TFilterTextFeaturesEh>(DataSetClass);
        Features = f.get();
        RegisterDataSetFeaturesEh(std::move(f));
    }
    ~TFilterFeaturesScope() { UnregisterDataSetFeaturesEh(FClass); }
    TFilterFeaturesScope(const TFilterFeaturesScope&) = delete;
    TFilterFeaturesScope& operator=(const TFilterFeaturesScope&) = delete;

    TFilterTextFeaturesEh* Features = nullptr;

private:
    const TClassInfo& FClass;
};

}  // namespace testsupport
