// The check-mark commands of the result grid's menu over a group row: a group row is no row
// of the saved reconciliation, so they mark nothing there.
#include "support/MenuWaiting.h"
#include "support/ProgramOnXServer.h"

#include "platform/vcl/Menus.h"

#include <QMenu>

using namespace journey;

namespace {

class GroupRowMarksJourney : public ProgramOnXServer {
protected:
    // A right click on the grid row; the enabled state of each item of the menu that shows,
    // and the item of that caption chosen when it can be.
    bool ChooseFromPopup(int FlatIndex, const QString& Caption, QMap<QString, bool>* Enabled = nullptr)
    {
        const TRect r = Grid()->CellRect(Grid()->DataToRawColumn(1), RowOfFlatIndex(FlatIndex));
        return ChooseFromPopupAt(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), Caption, Enabled);
    }
    bool ChooseFromPopupAt(TPoint At, const QString& Caption, QMap<QString, bool>* Enabled)
    {
        bool shown = false;
        testsupport::WhenMenuShows([&](QMenu* m) {
            shown = true;
            QAction* chosen = nullptr;
            for (QAction* a : m->actions()) {
                const QString text = a->text().remove(u'&');
                if (Enabled && !a->isSeparator())
                    (*Enabled)[text] = a->isEnabled();
                if (text == Caption && a->isEnabled())
                    chosen = a;
            }
            if (chosen)
                testsupport::ClickMenuAction(m, chosen);
            else
                m->close();
        });
        Click(Grid(), At, Qt::RightButton);
        testsupport::WaitEvents(100);
        return shown;
    }
    int64_t Checked() { return SqlColumn(QStringLiteral("SELECT COUNT(*) FROM tmpDararedInv WHERE hide <> 0")).at(0).AsInt64(); }
};

TEST_F(GroupRowMarksJourney, TheMarkCommandsMarkNoRowFromAGroupRow)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
    const QString group = GroupWithEntries();
    const int at = FlatIndexOfGroup(group);
    ASSERT_GE(at, 0);
    // the group closed, its row clicked: the group row is current
    if (Tree()->GetFlatVisibleItem(at)->Expanded()) {
        ASSERT_NO_FATAL_FAILURE(ToggleGroup(group));
    }
    ClickRow(at, 1);
    ASSERT_EQ(Tree()->GetFlatVisibleItem(Grid()->Row() - Grid()->TopDataOffset())->NodeType(), dntDataGroupEh);

    QMap<QString, bool> enabled;
    ASSERT_TRUE(ChooseFromPopup(at, QStringLiteral("Отметить проверенным"), &enabled));
    EXPECT_EQ(Checked(), 0) << "a record the user never saw was ticked";
    EXPECT_FALSE(enabled.value(QStringLiteral("Отметить проверенным"), true));
    EXPECT_FALSE(enabled.value(QStringLiteral("Отметить непроверенным"), true));
    EXPECT_TRUE(enabled.value(QStringLiteral("Скрыть проверенные"), false));
    EXPECT_TRUE(user.Calls.empty());

    // a record of the group opened: the commands are back
    ASSERT_NO_FATAL_FAILURE(ToggleGroup(group));
    ClickRow(at + 1, 1);
    const Variant key = GridData(Grid())->FieldByName(QStringLiteral("idRecord"))->Value();
    enabled.clear();
    ASSERT_TRUE(ChooseFromPopup(at + 1, QStringLiteral("Отметить проверенным"), &enabled));
    EXPECT_TRUE(enabled.value(QStringLiteral("Отметить проверенным"), false));
    EXPECT_EQ(Checked(), 1);
    EXPECT_TRUE(SqlColumn(QStringLiteral("SELECT hide FROM tmpDararedInv WHERE idRecord = ") + VarToStr(key)).at(0).AsBoolean());
}

// A tick left open in a record, then another counterparty's group row clicked: the click takes
// the grid there and the tick is written, and the commands go to the row the user sees.
TEST_F(GroupRowMarksJourney, AGroupRowClickedWhileATickIsOpenIsWhereTheCommandsGo)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
    ASSERT_NO_FATAL_FAILURE(TickARecord());
    TDataSet* t = GridData(Grid());
    const Variant ticked = t->FieldByName(QStringLiteral("idRecord"))->Value();
    // the last group row, closed, is another counterparty's
    int other = -1;
    for (int i = 0; i < Tree()->FlatVisibleCount(); ++i)
        if (Tree()->GetFlatVisibleItem(i)->NodeType() == dntDataGroupEh)
            other = i;
    ASSERT_GT(other, 0);
    TGroupDataTreeNodeEh* group = Tree()->GetFlatVisibleItem(other);
    ASSERT_FALSE(group->Expanded());
    const QString groupName = group->DisplayValue();

    // clicked where the grid shows it: the tick has scrolled the grid to its last column
    WheelIntoView(RowOfFlatIndex(other));
    const TRect indicator = Grid()->CellRect(0, RowOfFlatIndex(other));
    const TPoint onRow(Grid()->ClientWidth() / 2, (indicator.Top + indicator.Bottom) / 2);
    bool onBox = true;
    ASSERT_EQ(Grid()->GroupRowAt(onRow.X, onRow.Y, onBox), group);
    ASSERT_FALSE(onBox);
    Click(Grid(), onRow);
    ASSERT_NE(t->State(), dsEdit) << "the tick is still open";
    EXPECT_EQ(Checked(), 1);
    TGroupDataTreeNodeEh* current = Tree()->GetFlatVisibleItem(Grid()->Row() - Grid()->TopDataOffset());
    ASSERT_EQ(current->NodeType(), dntDataGroupEh) << "the click did not take the grid to the group row";
    EXPECT_EQ(current->DisplayValue(), groupName);
    EXPECT_NE(t->FieldByName(QStringLiteral("idRecord"))->Value(), ticked) << "the table stayed on the ticked record";

    // the commands see the group row: nothing of it is marked, and the ticked record stays ticked
    QMap<QString, bool> enabled;
    ASSERT_TRUE(ChooseFromPopupAt(onRow, QStringLiteral("Отметить непроверенным"), &enabled));
    EXPECT_FALSE(enabled.value(QStringLiteral("Отметить непроверенным"), true));
    EXPECT_EQ(Checked(), 1);
    EXPECT_TRUE(SqlColumn(QStringLiteral("SELECT hide FROM tmpDararedInv WHERE idRecord = ") + VarToStr(ticked)).at(0).AsBoolean());
    EXPECT_TRUE(user.Calls.empty());
}

// The same from the keyboard: Up from the ticked first record of a group goes to its group row,
// with the tick written.
TEST_F(GroupRowMarksJourney, UpFromATickedFirstRecordGoesToItsGroupRowWithTheTickWritten)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
    ASSERT_NO_FATAL_FAILURE(TickARecord());
    const int record = Grid()->Row() - Grid()->TopDataOffset();
    Key(Qt::Key_Up);
    EXPECT_NE(GridData(Grid())->State(), dsEdit) << "the tick is still open";
    EXPECT_EQ(Checked(), 1);
    EXPECT_EQ(Grid()->Row() - Grid()->TopDataOffset(), record - 1);
    EXPECT_EQ(Tree()->GetFlatVisibleItem(Grid()->Row() - Grid()->TopDataOffset())->NodeType(), dntDataGroupEh);
}

}  // namespace
