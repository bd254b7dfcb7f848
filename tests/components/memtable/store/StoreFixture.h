// A small store shared by the record-store tests: Code (integer), Name (text), Amount (money).
#pragma once

#include "components/memtable/MemTableDataEh.h"
#include "../StoreFields.h"
#include "support/ErrorCapture.h"
#include "support/QStringPrint.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Add writes by field index 0, 1 and 2, so it relies on AddStoreFields creating Code, Name and
// Amount in that order. Every test gets its own fresh store.
struct StoreFixture : ::testing::Test {
    std::unique_ptr<TMemTableDataEh> data = CreateUnique<TMemTableDataEh>(nullptr);
    TMTDataStructEh* ds() { return data->DataStruct(); }
    TRecordsListEh* list() { return data->RecordsList(); }

    void SetUp() override { AddStoreFields(ds()); }

    // Amount defaults to Null. The record is posted before it is returned.
    TMemoryRecordEh* Add(const Variant& code, const Variant& name, const Variant& amount = Variant::Null())
    {
        TMemoryRecordEh* r = list()->NewRecord();
        r->SetDataValue(0, dvvValueEh, code);
        r->SetDataValue(1, dvvValueEh, name);
        r->SetDataValue(2, dvvValueEh, amount);
        r->Post();
        return r;
    }

    // Joins the Name values of the list's records in list order, separated by commas.
    QString Names()
    {
        QStringList s;
        for (TMemoryRecordEh* r : list()->Records())
            s << VarToStr(r->GetDataValue(1, dvvValueEh));
        return s.join(u',');
    }
};

