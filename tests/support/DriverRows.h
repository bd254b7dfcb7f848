// A data driver over rows of Code and Name ("Имя 1", "Имя 2", ...): an in-memory table on it
// reads only the rows asked of it, the rest stay with the driver.
#pragma once

#include "components/memtable/DataDriverEh.h"
#include "components/memtable/MemTableEh.h"

namespace testsupport {

inline TDataSetDriverEh* MakeDriverOverNamedRows(TComponent* Owner, int Count)
{
    auto* source = Create<TMemTableEh>(Owner);
    source->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
    source->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
    source->CreateDataSet();
    for (int i = 1; i <= Count; ++i)
        source->AppendRecord({Variant(i), Variant(QStringLiteral("Имя %1").arg(i))});
    source->First();
    auto* driver = Create<TDataSetDriverEh>(Owner);
    driver->SetProviderDataSet(source);
    return driver;
}

}  // namespace testsupport
