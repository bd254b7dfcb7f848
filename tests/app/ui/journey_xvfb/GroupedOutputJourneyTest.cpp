// The grouped result as it leaves the program and comes back: a print leaves the grid as the
// user had it (the groups opened by keys and mouse, the current row, the scroll), a .csv written
// after a title click holds the rows as the grid shows them, group after group, and a saved
// reconciliation loaded with F6 says so in the status bar.
#include "support/ProgramOnXServer.h"

#include "app/engine/uLoadDararedState.h"
#include "components/output/PrViewEh.h"
#include "components/output/PrvFrmEh.h"
#include "components/output/export/ReadBack.h"
#include "support/WidgetInput.h"

#include <QDate>

using namespace journey;
using testsupport::WaitFor;

namespace {

class GroupedOutputJourney : public ProgramOnXServer {
protected:
    void TearDown() override
    {
        if (PreviewForm())
            PreviewForm()->Hide();
        ProgramOnXServer::TearDown();
    }

    // The counterparties whose groups stand open, in the grid's order.
    QStringList OpenGroups()
    {
        QStringList open;
        for (int i = 0; i < Tree()->FlatVisibleCount(); ++i) {
            TGroupDataTreeNodeEh* n = Tree()->GetFlatVisibleItem(i);
            if (n->NodeType() == dntDataGroupEh && n->Expanded())
                open << n->DisplayValue();
        }
        return open;
    }
    // The group rows' counterparties, top to bottom.
    QStringList GroupsShown()
    {
        QStringList names;
        for (int i = 0; i < Tree()->FlatVisibleCount(); ++i)
            if (Tree()->GetFlatVisibleItem(i)->NodeType() == dntDataGroupEh)
                names << Tree()->GetFlatVisibleItem(i)->DisplayValue();
        return names;
    }
    // What the user sees of the grid: the open groups, the current row and its record, the scroll.
    struct TView {
        QStringList Open;
        int CurrentRow;
        TGroupDataTreeNodeTypeEh CurrentType;
        QString Invoice;
        int64_t Scroll;
        int TopRow;
    };
    TView View()
    {
        return {OpenGroups(), Grid()->Row(), Grid()->CurGroupDataNode()->NodeType(),
                GridData(Grid())->FieldByName(QStringLiteral("invoicefullname"))->AsString(), Grid()->VertScrollPos(),
                Grid()->TopRow()};
    }
    void ExpectTheView(const TView& Before)
    {
        const TView after = View();
        EXPECT_EQ(after.Open, Before.Open);
        EXPECT_EQ(after.CurrentRow, Before.CurrentRow);
        EXPECT_EQ(after.CurrentType, Before.CurrentType);
        EXPECT_EQ(after.Invoice, Before.Invoice);
        EXPECT_EQ(after.Scroll, Before.Scroll);
        EXPECT_EQ(after.TopRow, Before.TopRow);
    }
    // A toolbar button of the preview pressed with the mouse.
    static void ClickTool(TPreviewFormEh* Preview, TToolButton* Button)
    {
        testsupport::LeftClick(Preview->tbrMain->Widget(),
                               QPoint(Button->Left() + Button->Width() / 2, Button->Top() + Button->Height() / 2));
    }
};

}  // namespace

namespace {

// "Контрагент: (11)" current and every group closed after the print was the fault.
TEST_F(GroupedOutputJourney, APrintLeavesTheOpenedGroupsTheCurrentRowAndTheScroll)
{
    StartProgram(60);
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_TRUE(GiveKeyboard(Grid()));
    ASSERT_EQ(Grid()->CurGroupDataNode()->NodeType(), dntDataGroupEh);
    // Ctrl+Numpad minus on a group row closes every group; Right opens the first one.
    Key(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    ASSERT_TRUE(OpenGroups().isEmpty());
    const QStringList groups = GroupsShown();
    ASSERT_GE(groups.size(), 5);
    Key(Qt::Key_Right);
    // The fourth group opened with the mouse on its expand box, and one of its records clicked.
    ASSERT_NO_FATAL_FAILURE(ToggleGroup(groups[3]));
    ASSERT_EQ(OpenGroups(), (QStringList{groups[0], groups[3]}));
    ClickRow(FlatIndexOfGroup(groups[3]) + 3, 1);
    ASSERT_EQ(Grid()->CurGroupDataNode()->NodeType(), dntDataSetRecordEh);
    Wheel(true);
    const TView before = View();
    ASSERT_GT(before.Scroll, 0) << "the grid was not scrolled";

    Key(Qt::Key_P, Qt::ControlModifier);
    TPreviewFormEh* preview = PreviewForm();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(WaitFor([&] { return preview->Visible() && !preview->PreviewEh1->Printer()->Printing(); }));
    ASSERT_GT(preview->PreviewEh1->PageCount(), 1) << "the closed groups' records were not printed";
    ClickTool(preview, preview->tbClose);
    ASSERT_TRUE(WaitFor([&] { return !preview->Visible(); }));
    testsupport::WaitEvents(50);

    ExpectTheView(before);
}

// F5 with every group closed but the fourth and a closed group's row current: the save walks the
// table, and the grid came back with the first group opened and one of its records current.
TEST_F(GroupedOutputJourney, ASaveLeavesTheClosedGroupsClosedAndTheGroupRowCurrent)
{
    StartProgram(60);
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_TRUE(GiveKeyboard(Grid()));
    Key(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    ASSERT_TRUE(OpenGroups().isEmpty());
    const QStringList groups = GroupsShown();
    ASSERT_GE(groups.size(), 5);
    ASSERT_NO_FATAL_FAILURE(ToggleGroup(groups[3]));
    ClickRow(FlatIndexOfGroup(groups[1]), 1);
    ASSERT_EQ(Grid()->CurGroupDataNode()->NodeType(), dntDataGroupEh);
    const TView before = View();
    ASSERT_EQ(before.Open, QStringList{groups[3]});

    user.Then(IDOK);
    Key(Qt::Key_F5);
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(user.Calls.size(), 1u);
    ASSERT_EQ(user.Calls[0].Text, QStringLiteral("Сохранение завершено"));

    ExpectTheView(before);
}

// After a title click the table runs by date across the counterparties; the file holds one run
// per counterparty in the order of the group rows, each run by date as the marker says.
TEST_F(GroupedOutputJourney, ACsvWrittenAfterATitleClickHoldsTheRowsGroupAfterGroup)
{
    StartProgram(60);
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_TRUE(GiveKeyboard(Grid()));
    // "ЭСЧФ|Дата соверш.": a date title starts descending.
    Click(Grid(), TitlePoint(3));
    ASSERT_EQ(Grid()->Columns()->Items(3)->Title()->SortMarker(), smDownEh);
    const QStringList groups = GroupsShown();
    TDataSet* t = GridData(Grid());
    const int records = t->RecordCount();
    int tableRuns = 0;
    QString last;
    for (t->First(); !t->Eof(); t->Next()) {
        const QString name = t->FieldByName(QStringLiteral("namepredpr"))->AsString();
        tableRuns += int(tableRuns == 0 || name != last);
        last = name;
    }
    ASSERT_GT(tableRuns, groups.size()) << "the table's own order is the grid's";

    const QString csv = dir.filePath(QStringLiteral("Сверка по дате.csv"));
    user.ThenFiles({csv}).Then(IDOK);
    Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_EQ(user.Calls.size(), 2u);
    ASSERT_EQ(user.Calls[1].Text, QStringLiteral("Выгрузка в CSV завершена."));
    const std::vector<QStringList> rows = readback::ReadCsv(csv);
    ASSERT_EQ(int(rows.size()), 1 + records + Grid()->FooterRowCount());
    // The date's place among the columns written: the counterparty's column is written too.
    int dateAt = -1;
    for (int i = 0, at = 0; i < Grid()->Columns()->Count() && dateAt < 0; ++i) {
        TColumnEh* c = Grid()->Columns()->Items(i);
        if (i != 0 && !c->Visible())
            continue;
        if (c->FieldName() == QStringLiteral("datetrans"))
            dateAt = at;
        ++at;
    }
    ASSERT_GE(dateAt, 0);

    QStringList runs;
    QDate previous;
    for (int r = 1; r <= records; ++r) {
        const QString name = rows[size_t(r)].value(0);
        const QDate date = QDate::fromString(rows[size_t(r)].value(dateAt), QStringLiteral("dd.MM.yyyy"));
        if (runs.isEmpty() || runs.back() != name) {
            runs << name;
            previous = QDate();
        } else if (date.isValid() && previous.isValid()) {
            EXPECT_GE(previous, date) << "row " << r << " of " << name.toStdString();
        }
        if (date.isValid())
            previous = date;
    }
    EXPECT_EQ(runs, groups);
}

// F6 after "Обновить": the status bar no longer counts the refresh's rows but the saved ones shown.
TEST_F(GroupedOutputJourney, F6SaysTheSavedReconciliationIsShownWithItsRowCount)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_TRUE(GiveKeyboard(Grid()));
    ASSERT_TRUE(w->MainStatusBar->SimpleText().startsWith(QStringLiteral("Формирование завершено.")));
    ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
    const std::vector<Variant> saved = SqlColumn(QStringLiteral("SELECT COUNT(*) FROM tmpDararedInv"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(w->MainStatusBar->SimpleText(), LoadedStateStatusText(saved[0].AsInteger()));
}

}  // namespace
