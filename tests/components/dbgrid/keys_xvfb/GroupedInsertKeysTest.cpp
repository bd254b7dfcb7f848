// A grouped data grid at the keyboard on a real X server: a record added to a group that is not
// the table's last, given a name in the cell editor and dropped again by Esc.
#include "support/GridOnXServer.h"

using namespace testsupport;

namespace {

class GroupedInsertKeys : public GridKeys {
protected:
    // Grouped by Kind, all open: G:A, Петров, Иваненко, Ёлкин, G:B, Иванов. Group B ends before
    // the table does.
    void SetUp() override
    {
        GridKeys::SetUp();
        if (IsSkipped())
            return;
        table->SetRecNo(2);
        table->Edit();
        table->FieldByName(QStringLiteral("Kind"))->SetAsString(QStringLiteral("B"));
        table->Post();
        table->First();
        TDBGridEhDataGroupsEh* groups = grid->DataGrouping();
        groups->SetDefaultStateExpanded(true);
        static_cast<TDBGridEhDataGroupLevelEh*>(groups->GroupLevels()->Add())->SetColumn(Column(QStringLiteral("Kind")));
        groups->SetActive(true);
        WaitEvents(20);
    }
    TGroupDataTreeNodeEh* Current() { return grid->CurGroupDataNode(); }
    bool NameInTable(const QString& Name)
    {
        return table->Locate(QStringLiteral("Name"), Variant(Name), TLocateOptions());
    }
};

TEST_F(GroupedInsertKeys, EscDropsARecordAddedToAGroupAndStaysOnTheGroupsLastRecord)
{
    // Whether the typed name reached the field before Esc: Enter writes it, a first Esc takes
    // the editor's text back and a second one cancels the record.
    for (const bool written : {false, true}) {
        SCOPED_TRACE(written ? "name written by Enter" : "name left in the editor");
        table->First();
        WaitEvents(20);
        SelectColumn(QStringLiteral("Name"));
        for (int i = 0; i < 3; ++i)
            Key(Qt::Key_Down);
        ASSERT_EQ(Current()->NodeType(), dntDataGroupEh);
        Key(Qt::Key_Insert);
        ASSERT_EQ(table->State(), dsInsert);
        ASSERT_EQ(table->FieldByName(QStringLiteral("Kind"))->AsString(), QStringLiteral("B"));
        ASSERT_FALSE(table->Eof()) << "the new record is not the table's last";

        Key(Qt::Key_F2);
        ASSERT_TRUE(grid->InplaceEditorVisible());
        Type(QStringLiteral("Новиков"));
        if (written) {
            Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            ASSERT_EQ(CurrentName(), QStringLiteral("Новиков"));
            ASSERT_TRUE(table->Modified());
        } else {
            Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
            EXPECT_EQ(table->State(), dsInsert) << "the first Esc only takes the text back";
        }
        Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));

        EXPECT_EQ(table->State(), dsBrowse);
        EXPECT_EQ(table->RecordCount(), 4);
        EXPECT_EQ(CurrentName(), QStringLiteral("Иванов"));
        ASSERT_EQ(Current()->NodeType(), dntDataSetRecordEh);
        EXPECT_EQ(Current()->DataSetRecordViewNo(), table->RecNo() - 1);
        EXPECT_EQ(grid->Row() - grid->TopDataOffset(), 5);
        EXPECT_EQ(Current()->ParentNode()->Count(), 1) << "group B holds Иванов alone again";
        EXPECT_FALSE(NameInTable(QStringLiteral("Новиков")));
    }
}

}  // namespace
