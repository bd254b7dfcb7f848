// A grid column's drop-down box in the form stream: the settings of its data list (columns,
// their defaults, options, local sorting) come back, and writing a grid makes no data list
// for a column that never had one.
#include "components/lookup/DBLookupGridsEh.h"

#include "components/dbgrid/DBGridEh.h"
#include "platform/rtl/Filer.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

namespace {

// A form and grid with fixed names, so that after the text is read back the copy's grid can be
// found with FindComponent("Grid").
struct GridForm {
    std::unique_ptr<TForm> form = CreateUnique<TForm>(nullptr);
    TDBGridEh* grid = nullptr;
    GridForm()
    {
        form->SetName(QStringLiteral("ListForm"));
        grid = Create<TDBGridEh>(form.get());
        grid->SetName(QStringLiteral("Grid"));
        grid->SetParent(form.get());
    }
};

TEST(ColumnDropDownStream, TheDataListsSettingsComeBackAndAnUnusedListIsNotMade)
{
    // Registering the grid class lets ReadComponentRes build the grid from the class name written
    // in the text.
    DBLookupGridsEhUnitStartUp();
    RegisterClasses<TDBGridEh>();
    GridForm source;
    TColumnEh* used = source.grid->Columns()->Add();
    used->SetFieldName(QStringLiteral("Kind"));
    // A second column whose drop-down box is never touched, so it can be checked that writing the
    // form creates no data list for it.
    TColumnEh* plain = source.grid->Columns()->Add();
    plain->SetFieldName(QStringLiteral("Name"));
    TColumnDropDownBoxEh* box = used->DropDownBox();
    box->Columns()->Add()->SetFieldName(QStringLiteral("Title"));
    box->ColumnDefValues()->SetAutoDropDown(true);
    box->SetOptions(TDBLookupGridEhOptions{dlgRowLinesEh, dlgAutoSortMarkingEh});
    box->SetSortLocal(true);
    // The special row's cell of a list column: its own text, colour and font.
    auto* titled = dynamic_cast<TDBLookupGridColumnEh*>(box->Columns()->Items(0));
    ASSERT_NE(titled, nullptr);
    titled->SpecCell()->SetText(QStringLiteral("Все"));
    titled->SpecCell()->SetColor(clYellow);
    titled->SpecCell()->Font()->SetStyle(TFontStyles{fsBold});

    const QString text = ComponentToText(source.form.get());
    // This is checked straight after ComponentToText, because writing is the step that could
    // create a list for the plain column.
    EXPECT_FALSE(plain->DataListExists()) << "writing made a data list for the plain column";
    // Each setting must be written exactly once, under the used column's DropDownBox path, so the
    // plain column adds nothing.
    EXPECT_EQ(text.count(QStringLiteral("DropDownBox.SortLocal")), 1) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("DropDownBox.Options")), 1) << text.toStdString();

    auto copy = CreateUnique<TForm>(nullptr);
    ReadComponentRes(text.toUtf8(), copy.get());
    auto* grid = dynamic_cast<TDBGridEh*>(copy->FindComponent(QStringLiteral("Grid")));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Columns()->Count(), 2) << text.toStdString();
    EXPECT_FALSE(grid->Columns()->Items(1)->DataListExists());
    TColumnDropDownBoxEh* back = grid->Columns()->Items(0)->DropDownBox();
    ASSERT_NE(back->Columns(), nullptr);
    ASSERT_EQ(back->Columns()->Count(), 1) << text.toStdString();
    EXPECT_EQ(back->Columns()->Items(0)->FieldName(), QStringLiteral("Title"));
    EXPECT_TRUE(back->ColumnDefValues()->AutoDropDown());
    EXPECT_EQ(back->Options(), (TDBLookupGridEhOptions{dlgRowLinesEh, dlgAutoSortMarkingEh}));
    EXPECT_TRUE(back->SortLocal());
    auto* cell = dynamic_cast<TDBLookupGridColumnEh*>(back->Columns()->Items(0))->SpecCell();
    EXPECT_EQ(cell->Text(), QStringLiteral("Все"));
    EXPECT_EQ(cell->Color(), clYellow);
    EXPECT_TRUE(cell->FontAssigned());
    EXPECT_EQ(cell->Font()->GetStyle(), TFontStyles{fsBold});
    // Writing the copy must give the same text again, so every setting that was read back is
    // written out unchanged.
    EXPECT_EQ(ComponentToText(copy.get()).toStdString(), text.toStdString());
}

}  // namespace
