// The result grid after "Обновить" with its groups closed, fewer rows than the grid has room
// for: every counterparty row takes the mouse, down to the last one above the footers; and a
// second "Обновить", like a saved reconciliation loaded, brings the rows in the order of the
// sort markers the titles show.
#include "support/ProgramOnXServer.h"

#include "components/dbgrid/DBGridEhToolCtrls.h"
#include "platform/rtl/VarOrder.h"
#include "platform/vcl/Menus.h"

#include <QApplication>

#include <algorithm>
#include <functional>
#include <map>

using namespace journey;

namespace {

class ShortResultJourney : public ProgramOnXServer {
protected:
    // The dates of each counterparty's records in the order its group shows them.
    std::map<QString, std::vector<Variant>> DatesByGroup()
    {
        std::map<QString, std::vector<Variant>> out;
        TDataSet* t = GridData(Grid());
        for (t->First(); !t->Eof(); t->Next())
            out[t->FieldByName(QStringLiteral("namepredpr"))->AsString()].push_back(
                t->FieldByName(QStringLiteral("datetrans"))->Value());
        t->First();
        return out;
    }
    static bool Descending(const std::vector<Variant>& Dates)
    {
        for (size_t i = 1; i < Dates.size(); ++i)
            if (VarOrder(Dates[i - 1], Dates[i]) < 0)
                return false;
        return true;
    }
    // Every group's dates descend; true when some group has more than two to keep in order.
    static bool EveryGroupDescends(const std::map<QString, std::vector<Variant>>& Groups)
    {
        bool someOrderToKeep = false;
        for (const auto& [group, dates] : Groups) {
            EXPECT_TRUE(Descending(dates)) << group.toStdString();
            someOrderToKeep = someOrderToKeep || dates.size() > 2;
        }
        return someOrderToKeep;
    }
    // The reconciled rows sorted by a date marker, then brought anew (a refresh, a load): they
    // come in the order of the marker the title still shows, and the marker turned then sorts
    // them the other way.
    void RowsBroughtAnewFollowTheDateMarker(const std::function<void()>& Bring)
    {
        StartProgram();
        ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
        ASSERT_TRUE(GiveKeyboard(Grid()));
        // "ЭСЧФ|Дата соверш.": a date title starts descending
        Click(Grid(), TitlePoint(3));
        ASSERT_EQ(Grid()->Columns()->Items(3)->Title()->SortMarker(), smDownEh);
        const auto before = DatesByGroup();
        ASSERT_TRUE(EveryGroupDescends(before));

        ASSERT_NO_FATAL_FAILURE(Bring());
        ASSERT_EQ(Grid()->Columns()->Items(3)->Title()->SortMarker(), smDownEh) << "the marker stays";
        ASSERT_EQ(Grid()->SortMarkedColumns()->Count(), 1);
        const auto after = DatesByGroup();
        EXPECT_EQ(after.size(), before.size());
        EXPECT_TRUE(EveryGroupDescends(after));

        // a hand's pause, so the press is no double click with the first title click
        testsupport::WaitEvents(int(GetDoubleClickTime()) + 50);
        Click(Grid(), TitlePoint(3));
        ASSERT_EQ(Grid()->Columns()->Items(3)->Title()->SortMarker(), smUpEh);
        for (auto [group, dates] : DatesByGroup()) {
            std::reverse(dates.begin(), dates.end());
            EXPECT_TRUE(Descending(dates)) << "ascending in " << group.toStdString();
        }
    }
    // A date title clicked while a filter hides every row of the result: once the filter
    // lets the rows through again, they stand in the order of the marker the title shows.
    void RowsShownAgainFollowTheMarkerSetWhileHidden(const std::function<void()>& HideAll,
                                                     const std::function<void()>& ShowAll)
    {
        TDataSet* t = GridData(Grid());
        const auto before = DatesByGroup();
        bool unsorted = false;
        for (const auto& [group, dates] : before)
            unsorted = unsorted || !Descending(dates);
        ASSERT_TRUE(unsorted) << "the rows already stand in the marker's order";
        ASSERT_NO_FATAL_FAILURE(HideAll());
        ASSERT_EQ(t->RecordCount(), 0) << "the filter left rows";
        // "ЭСЧФ|Дата соверш.": a date title starts descending
        Click(Grid(), TitlePoint(3));
        ASSERT_EQ(Grid()->Columns()->Items(3)->Title()->SortMarker(), smDownEh);
        ASSERT_NO_FATAL_FAILURE(ShowAll());
        ASSERT_GT(t->RecordCount(), 0);
        const auto after = DatesByGroup();
        EXPECT_EQ(after.size(), before.size());
        EXPECT_TRUE(EveryGroupDescends(after));
    }
};

TEST_F(ShortResultJourney, EveryCounterpartyRowTakesTheMouseDownToTheLast)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    const int count = Tree()->FlatVisibleCount();
    ASSERT_GE(count, 3);
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(Tree()->GetFlatVisibleItem(i)->NodeType(), dntDataGroupEh);
        ASSERT_FALSE(Tree()->GetFlatVisibleItem(i)->Expanded()) << "the groups start closed";
    }
    // the rows end above the footers, with room to spare: the grid is short
    ASSERT_GT(Grid()->FullFooterRowCount(), 0);
    ASSERT_EQ(Grid()->TopRow(), Grid()->TopDataOffset());
    ASSERT_EQ(Grid()->RowCount(), RowOfFlatIndex(count));
    const int col = Grid()->DataToRawColumn(1);
    const TRect last = Grid()->CellRect(col, RowOfFlatIndex(count - 1));
    const TRect footer = Grid()->CellRect(col, Grid()->RowCount());
    ASSERT_FALSE(IsRectEmpty(footer));
    ASSERT_LT(last.Bottom + last.Height(), footer.Top);

    // from the last row up, so the rows under an opened group stay where they are
    for (int i = count - 1; i >= 0; --i) {
        TGroupDataTreeNodeEh* node = Tree()->GetFlatVisibleItem(i);
        const QString name = node->DisplayValue();
        SCOPED_TRACE(name.toStdString());
        ClickRow(i, 1);
        EXPECT_EQ(Grid()->Row(), RowOfFlatIndex(i)) << "a click makes the row current";
        ASSERT_NO_FATAL_FAILURE(ToggleGroup(name));
        EXPECT_TRUE(node->Expanded()) << "its [+] opens it";
        EXPECT_GT(Tree()->FlatVisibleCount(), count);
        // a click elsewhere between, so the second on the box is no double click
        ClickRow(i, 1);
        EXPECT_EQ(Grid()->Row(), RowOfFlatIndex(i));
        ASSERT_NO_FATAL_FAILURE(ToggleGroup(name));
        EXPECT_FALSE(node->Expanded());
        ASSERT_EQ(Tree()->FlatVisibleCount(), count);
    }
}

TEST_F(ShortResultJourney, RefreshKeepsTheRowsInTheOrderOfTheSortMarkers)
{
    RowsBroughtAnewFollowTheDateMarker([&] {
        Click(w->UpdateBtn);
        ASSERT_TRUE(WaitForJob());
    });
}

// A saved reconciliation loaded with F6 comes in the order of the markers the titles show, as
// the rows of a refresh do, and a marker turned while it shows sorts its rows.
TEST_F(ShortResultJourney, TheLoadedReconciliationFollowsTheSortMarkers)
{
    RowsBroughtAnewFollowTheDateMarker([&] {
        user.Then(IDOK);
        Key(Qt::Key_F5);
        ASSERT_TRUE(WaitForJob());
        Key(Qt::Key_F6);
        ASSERT_TRUE(WaitForJob());
        ASSERT_TRUE(w->ShowsSavedResult());
    });
}

// The search panel's filter finds nothing: a title click then sorts the rows it hides.
TEST_F(ShortResultJourney, ATitleClickedWhileTheSearchHidesEveryRowSortsThem)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    RowsShownAgainFollowTheMarkerSetWhileHidden(
        [&] {
            ClickRow(0, 1);
            Key(Qt::Key_F, Qt::ControlModifier);
            ASSERT_EQ(QApplication::focusWidget(), Grid()->SearchPanelControl()->FindEditor()->Widget());
            Type(QStringLiteral("ни в одной строке"));
            Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        },
        [&] {
            Key(Qt::Key_F, Qt::ControlModifier);
            ASSERT_EQ(QApplication::focusWidget(), Grid()->SearchPanelControl()->FindEditor()->Widget());
            Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        });
}

// Every row of the saved reconciliation checked and "Скрыть проверенные" chosen: a title click
// then sorts the rows "Показать все" brings back.
TEST_F(ShortResultJourney, ATitleClickedWhileEveryCheckedRowIsHiddenSortsThem)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    user.Then(IDOK);
    Key(Qt::Key_F5);
    ASSERT_TRUE(WaitForJob());
    dm->SvodMDBConnection->Execute(QStringLiteral("UPDATE tmpDararedInv SET hide = 1"));
    Key(Qt::Key_F6);
    ASSERT_TRUE(WaitForJob());
    ASSERT_TRUE(w->ShowsSavedResult());
    RowsShownAgainFollowTheMarkerSetWhileHidden([&] { w->ShowNotHideStatePMBtn->Click(); },
                                               [&] { w->ShowAllStatePMBtn->Click(); });
}

}  // namespace

namespace {

// An export shows the counterparty column and hides the check column while it writes: the
// grid comes back scrolled as it was, its bar and its clicks at the same places, for the live
// result and for the saved one.
TEST_F(ShortResultJourney, AnExportLeavesTheGridScrolledAsItWas)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    TDBGridEh* g = Grid();
    struct View {
        int64_t Pos;
        int BarPos, BarMin, BarMax, BarPage;
        std::vector<int> Cols;
        bool operator==(const View&) const = default;
    };
    auto view = [&] {
        View v{};
        v.Pos = g->HorzScrollPos();
        g->HorzScrollBar()->GetScrollBarParams(v.BarPos, v.BarMin, v.BarMax, v.BarPage);
        const TRect first = g->CellRect(g->DataToRawColumn(1), g->TopDataOffset());
        for (int x = 0; x < g->ClientWidth(); x += 3)
            v.Cols.push_back(g->MouseCoord(x, (first.Top + first.Bottom) / 2).X);
        return v;
    };
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved" : "live");
        if (saved) {
            user.Then(IDOK);
            Key(Qt::Key_F5);
            ASSERT_TRUE(WaitForJob());
            Key(Qt::Key_F6);
            ASSERT_TRUE(WaitForJob());
            ASSERT_TRUE(g->Columns()->Items(16)->Visible());
        }
        // scrolled to the right end, and to the middle
        for (const int64_t want : {int64_t(1) << 40, int64_t(300)}) {
            g->SetHorzScrollPos(g->HorzAxis()->CheckRolStartVisPos(want));
            testsupport::WaitEvents(30);
            const View before = view();
            ASSERT_GT(before.Pos, 0);
            user.Calls.clear();
            user.ThenFiles({dir.filePath(QStringLiteral("Сверка.csv"))}).Then(IDOK);
            Key(Qt::Key_T, Qt::ControlModifier);
            ASSERT_EQ(user.Calls.size(), 2u);
            testsupport::WaitEvents(30);
            const View after = view();
            EXPECT_EQ(after.Pos, before.Pos);
            EXPECT_TRUE(after == before);
        }
    }
}

}  // namespace
