// What a column takes from its data grid: the grid's input method (which the grid writes with
// its form and reads back), and the data grid's own row height as the limit of its editor
// buttons' height.
#include "support/DBGridFixtures.h"

#include "platform/rtl/Filer.h"

using namespace testsupport;

TEST_F(DBGridOverMemTable, ColumnsFollowTheGridsInputMethodWhichGoesWithTheForm)
{
    RegisterClasses<TForm, TDBGridEh, TDataSource, TMemTableEh>();
    form->SetName(QStringLiteral("GridForm"));
    TColumnEh* own = grid->Columns()->Items(0);
    TColumnEh* following = grid->Columns()->Items(1);
    own->SetImeMode(imOpen);
    EXPECT_FALSE(ComponentToText(form.get()).contains(QStringLiteral("  ImeMode = imDontCare")));

    grid->SetImeMode(imClose);
    grid->SetImeName(QStringLiteral("Раскладка"));
    EXPECT_EQ(following->DefaultImeMode(), imClose);
    EXPECT_EQ(following->ImeMode(), imClose);
    EXPECT_EQ(following->ImeName(), QStringLiteral("Раскладка"));
    EXPECT_EQ(own->ImeMode(), imOpen);

    const QString text = ComponentToText(form.get());
    auto copy = CreateUnique<TForm>(nullptr);
    ReadComponentRes(text.toUtf8(), copy.get());
    auto* read = dynamic_cast<TDBGridEh*>(copy->FindComponent(QStringLiteral("Grid")));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ImeMode(), imClose) << text.toStdString();
    EXPECT_EQ(read->ImeName(), QStringLiteral("Раскладка"));
    const auto gridPart = [](const QString& T) { return T.mid(T.indexOf(QStringLiteral("object Grid:"))).toStdString(); };
    EXPECT_EQ(gridPart(ComponentToText(copy.get())), gridPart(text));
}

TEST_F(DBGridOverMemTable, EditorButtonsOfAColumnAreAtMostTheDataGridsOwnRowHeight)
{
    ASSERT_TRUE(grid->Options().Contains(dgRowLines));
    grid->SetDefaultRowHeight(24);
    // the base grid's rows hold the line under them; the data grid's own height does not
    ASSERT_LT(grid->DefaultRowHeight(), grid->TCustomGridEh::DefaultRowHeight());
    TColumnEh* column = grid->Columns()->Items(1);
    column->EditButton()->SetWidth(40);
    column->EditButtons()->Add()->SetWidth(50);
    // 1.5 x 40 = 60, above both heights
    EXPECT_EQ(column->CalcInplaceEditorButtonHeight(), grid->DefaultRowHeight());
}
