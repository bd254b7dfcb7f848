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
        Click(Grid(), TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), Qt::RightButton);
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

}  // namespace
