// Group rows on a real X server: their box and text stay at the left edge while the columns
// scroll under them, so a horizontal scroll must leave the screen as a fresh painting would,
// without pieces of the old picture (digits of the group totals) left over.
#include "support/GridOnXServer.h"

using namespace testsupport;

namespace {

class GroupRowsScroll : public GridOnXServer {
protected:
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid({{QStringLiteral("Kind"), ftString, 5},
                  {QStringLiteral("Name"), ftString, 20},
                  {QStringLiteral("Sum"), ftFloat},
                  {QStringLiteral("Vat"), ftFloat},
                  {QStringLiteral("Note"), ftString, 20}},
                 330, 200);
        const char* kinds = "ABAB";
        for (int i = 0; i < 4; ++i)
            table->AppendRecord({Variant(QString(QChar::fromLatin1(kinds[i]))), Variant(QStringLiteral("Имя %1").arg(i)),
                                 Variant(1000.5 * (i + 1)), Variant(731338.5 + i), Variant(QStringLiteral("x"))});
        table->First();
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            grid->Columns()->Items(i)->SetWidth(110);
        TDBGridEhDataGroupsEh* groups = grid->DataGrouping();
        groups->SetDefaultStateExpanded(true);
        auto* level = static_cast<TDBGridEhDataGroupLevelEh*>(groups->GroupLevels()->Add());
        level->SetColumn(Column(QStringLiteral("Kind")));
        TGridDataGroupFooterEh* footer = groups->Footers()->Add();
        footer->SetVisible(true);
        for (const char* f : {"Sum", "Vat"})
            footer->ColumnItems()->Items(footer->ColumnItems()->ItemIndexByColumn(Column(QString::fromLatin1(f))))
                ->SetValueType(gfvSumEh);
        groups->GroupRowDefValues()->SetFooterInGroupRow(true);
        groups->SetActive(true);
        ShowAndFocus(form.get(), grid);
        WaitEvents(100);
    }
};

TEST_F(GroupRowsScroll, AHorizontalScrollLeavesNoOldPieces)
{
    ASSERT_TRUE(grid->GroupingRowsShown());
    ASSERT_EQ(OffFromOwnPainting(grid, ScreenShot(grid)), 0);
    for (int step = 0; step < 3; ++step) {
        grid->SetLeftCol(grid->LeftCol() + 1);
        WaitEvents(100);
        EXPECT_EQ(OffFromOwnPainting(grid, ScreenShot(grid)), 0) << "after step " << step;
    }
}

}  // namespace
