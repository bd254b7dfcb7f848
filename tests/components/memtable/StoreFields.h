// The three fields of the memtable tests' small store.
#pragma once

#include "components/memtable/MemTableDataEh.h"

// Code (integer), Name (text of 40), Amount (money).
inline void AddStoreFields(TMTDataStructEh* ds)
{
    auto* code = ds->CreateField<TMTNumericDataFieldEh>();
    code->SetFieldName("Code");
    auto* name = ds->CreateField<TMTStringDataFieldEh>();
    name->SetFieldName("Name");
    name->SetSize(40);
    auto* amount = ds->CreateField<TMTNumericDataFieldEh>();
    amount->SetNumericDataType(fdtCurrencyEh);
    amount->SetFieldName("Amount");
}
