// Keys of the data grid after the user scrolled it with the mouse: a key that finds the current
// cell where it is already takes the view back to it.
#include "support/GridOnXServer.h"
#include "support/ServerInput.h"

#include "components/foundation/GridToolCtrlsEh.h"

#include <QTest>

using namespace testsupport;

namespace {

class ScrolledKeys : public GridOnXServer {
protected:
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid({{QStringLiteral("Code"), ftInteger},
                  {QStringLiteral("Name"), ftString, 40},
                  {QStringLiteral("City"), ftString, 40},
                  {QStringLiteral("Street"), ftString, 40},
                  {QStringLiteral("Note"), ftString, 40}},
                 400, 200);
        for (int i = 0; i < 5; ++i)
            table->AppendRecord({Variant(i + 1), Variant(QStringLiteral("Имя %1").arg(i + 1)), Variant(QStringLiteral("Город")),
                                 Variant(QStringLiteral("Улица")), Variant(QStringLiteral("Примечание"))});
        table->First();
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            grid->Columns()->Items(i)->SetWidth(150);
        ShowAndFocus(form.get(), grid);
        grid->SetFocus();
        WaitEvents(50);
    }
    // The horizontal bar's thumb pressed and drawn past the bar's right end, at the window
    // system's door.
    void DragHorizontalThumbToTheEnd()
    {
        TScrollBar* bar = grid->HorzScrollBarPanelControl()->ScrollBar();
        QWidget* w = bar->Widget();
        const TRect t = bar->ThumbRect();
        const QPoint from = w->mapTo(w->window(), QPoint((t.Left + t.Right) / 2, (t.Top + t.Bottom) / 2));
        const QPoint to = w->mapTo(w->window(), QPoint(w->width() - 1, (t.Top + t.Bottom) / 2));
        QWindow* win = ServerWindowOf(w);
        QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(win, QPoint((from.x() + to.x()) / 2, from.y()));
        QTest::mouseMove(win, to);
        QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, to);
        WaitEvents(30);
    }
};

TEST_F(ScrolledKeys, HomeAfterTheThumbWasDraggedShowsTheFirstColumnAgain)
{
    SelectColumn(QStringLiteral("Code"));
    ASSERT_TRUE(grid->HorzScrollBar()->IsScrollBarShowing());
    const int first = grid->LeftCol();
    ASSERT_EQ(grid->Col(), first);
    DragHorizontalThumbToTheEnd();
    ASSERT_GT(grid->LeftCol(), first) << "the thumb scrolled nothing";
    ASSERT_EQ(SelectedField(), QStringLiteral("Code"));
    ServerKey(grid->Widget(), Qt::Key_Home);
    EXPECT_EQ(SelectedField(), QStringLiteral("Code"));
    EXPECT_EQ(grid->LeftCol(), first);
    EXPECT_EQ(grid->HorzScrollPos(), 0);
}

}  // namespace
