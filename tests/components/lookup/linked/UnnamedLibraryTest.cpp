// A program that links the lookup library as a static archive and names nothing of it (the
// build links this suite so): a grid column with a drop-down list source still gets its data
// list, which that library makes.
#include "support/AppEnvironment.h"

#include "components/dbgrid/DBGridEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Forms.h"

namespace {

TEST(UnnamedLookupLibrary, AColumnWithAListSourceGetsItsDropDownDataList)
{
    auto form = CreateUnique<TForm>(nullptr);
    auto* kinds = Create<TMemTableEh>(form.get());
    kinds->FieldDefs()->Add(QStringLiteral("Kind"), ftString, 5);
    kinds->CreateDataSet();
    auto* source = Create<TDataSource>(form.get());
    source->SetDataSet(kinds);
    auto* grid = Create<TDBGridEh>(form.get());
    grid->SetParent(form.get());
    TColumnEh* column = grid->Columns()->Add();
    column->DropDownBox()->SetListSource(source);
    ILookupListGridEh* list = column->DataList();
    ASSERT_NE(list, nullptr) << "the column has no drop-down data list";
    EXPECT_EQ(list->ListControl()->ClassName(), QStringLiteral("TPopupDataGridEh"));
}

}  // namespace
