// Grouping a test grid's rows, and a record's bookmark found by a field's value: what the tests of
// walks over grouped grids share.
#pragma once

#include "components/dbgrid/DBGridEh.h"

#include <gtest/gtest.h>

namespace testsupport {

// Groups the grid's rows by the column at one level, every group expanded.
inline void GroupRowsBy(TDBGridEh* Grid, TColumnEh* Column)
{
    TDBGridEhDataGroupsEh* groups = Grid->DataGrouping();
    groups->SetDefaultStateExpanded(true);
    auto* level = static_cast<TDBGridEhDataGroupLevelEh*>(groups->GroupLevels()->Add());
    level->SetColumn(Column);
    groups->SetActive(true);
}

// The bookmark of the record whose field holds the value; that record becomes the current one.
inline TBookmark BookmarkWhere(TDataSet* DS, const QString& Field, const Variant& Value)
{
    EXPECT_TRUE(DS->Locate(Field, Value, {})) << Field.toStdString();
    return DS->GetBookmark();
}

}  // namespace testsupport
