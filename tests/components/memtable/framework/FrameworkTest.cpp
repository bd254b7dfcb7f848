// Building a structure from the dataset framework's definitions and fields, and back.
#include "components/memtable/MemTableDataEh.h"
#include "support/QStringPrint.h"

#include <gtest/gtest.h>

#include <ostream>

TEST(Framework, StructureFromFieldDefsAndBack)
{
    TFieldDefs defs(nullptr);
    defs.Add("Code", ftInteger, 0, true);
    defs.Add("Name", ftString, 30);
    // For a BCD definition the size argument carries the scale: the size 2 given here comes back
    // as Scale() 2 on the data field, and precision is set separately.
    TFieldDef* sum = defs.Add("Sum", ftBCD, 2);
    sum->SetPrecision(18);
    defs.Add("Id", ftAutoInc);
    auto dataHolder = CreateUnique<TMemTableDataEh>(nullptr);
    TMemTableDataEh& data = *dataHolder;
    TMTDataStructEh* ds = data.DataStruct();
    ds->BuildStructFromFieldDefs(&defs);
    // The structure holds one data field per definition in definition order, so indexes 0 to 3
    // below are Code, Name, Sum and Id.
    ASSERT_EQ(ds->Count(), 4);
    EXPECT_TRUE(ds->GetDataField(0)->GetRequired());
    EXPECT_EQ(ds->GetDataField(1)->GetSize(), 30);
    // The cast holds because a BCD definition is built as a numeric data field.
    auto* n = static_cast<TMTNumericDataFieldEh*>(ds->GetDataField(2));
    EXPECT_EQ(n->NumericDataType(), fdtBCDEh);
    EXPECT_EQ(n->Precision(), 18);
    EXPECT_EQ(n->Scale(), 2);
    EXPECT_TRUE(ds->GetDataField(3)->GetAutoIncrement());
    // The table data records the position of each auto-increment field; Id at position 3 is the
    // only one here, so the list is {3}.
    EXPECT_EQ(data.IncFieldIndexes(), TIntArray{3});

    TFieldDefs back(nullptr);
    // The reverse build fills an empty TFieldDefs; the checks that follow show that name, size,
    // type, precision and the required flag survive the round trip.
    ds->BuildFieldDefsFromStruct(&back);
    ASSERT_EQ(back.Count(), 4);
    EXPECT_EQ(back.Items(1)->Name(), "Name");
    EXPECT_EQ(back.Items(1)->Size(), 30);
    EXPECT_EQ(back.Items(2)->DataType(), ftBCD);
    EXPECT_EQ(back.Items(2)->Precision(), 18);
    EXPECT_TRUE(back.Items(0)->Required());
}

TEST(Framework, FieldPropertiesBothWays)
{
    auto fHolder = CreateUnique<TStringField>(nullptr);
    TStringField& f = *fHolder;
    f.SetFieldName("Title");
    f.SetSize(30);
    f.SetDisplayLabel("Заголовок");
    f.SetVisible(false);
    f.SetFixedChar(true);
    f.SetAlignment(taCenter);
    auto dataHolder = CreateUnique<TMemTableDataEh>(nullptr);
    TMemTableDataEh& data = *dataHolder;
    // A data field of the kind matching the field's type is built and given the field's display
    // properties (label, visibility, alignment) as well as its data ones.
    TMTDataFieldEh* d = data.DataStruct()->BuildAndCopyDataFieldForField(&f);
    EXPECT_EQ(d->GetFieldName(), "Title");
    EXPECT_EQ(d->GetSize(), 30);
    EXPECT_EQ(d->GetDisplayLabel(), "Заголовок");
    EXPECT_FALSE(d->GetVisible());
    EXPECT_EQ(d->GetAlignment(), taCenter);
    // Fixed-char lives only on the string data field, hence the cast.
    EXPECT_TRUE(static_cast<TMTStringDataFieldEh*>(d)->FixedChar());

    auto gHolder = CreateUnique<TStringField>(nullptr);
    TStringField& g = *gHolder;
    // The target is a fresh field, so every value checked below must have come from the data
    // field.
    d->AssignPropsTo(&g);
    EXPECT_EQ(g.Size(), 30);
    EXPECT_EQ(g.DisplayLabel(), "Заголовок");
    EXPECT_FALSE(g.Visible());
    EXPECT_TRUE(g.FixedChar());

    auto moneyHolder = CreateUnique<TBCDField>(nullptr);
    TBCDField& money = *moneyHolder;
    money.SetFieldName("Money");
    money.SetPrecision(18);
    // As with the definitions, a BCD field's size is its scale, so this 2 shows up as Scale() 2.
    money.SetSize(2);
    money.SetMaxValue(Currency::FromInt(1000));
    TMTDataFieldEh* m = data.DataStruct()->BuildAndCopyDataFieldForField(&money);
    // The Currency maximum of 1000 reads back as the double 1000.0 on the data field and as the
    // same Currency after copying back.
    EXPECT_EQ(static_cast<TMTNumericDataFieldEh*>(m)->MaxValue(), 1000.0);
    EXPECT_EQ(static_cast<TMTNumericDataFieldEh*>(m)->Scale(), 2);
    auto money2Holder = CreateUnique<TBCDField>(nullptr);
    TBCDField& money2 = *money2Holder;
    m->AssignPropsTo(&money2);
    EXPECT_EQ(money2.MaxValue(), Currency::FromInt(1000));
    EXPECT_EQ(money2.Precision(), 18);
}
