// Ctrl+' at the keyboard on a real X server: the current cell takes the value of the record
// above it, in the editor, and the record keeps it when it is posted.
#include "support/GridOnXServer.h"

using namespace testsupport;

namespace {

TEST_F(GridKeys, CtrlApostropheTakesTheValueOfTheRecordAbove)
{
    SelectColumn(QStringLiteral("Name"));
    // On the first row there is nothing above.
    Key(Qt::Key_Apostrophe, Qt::ControlModifier);
    EXPECT_EQ(CurrentName(), QStringLiteral("Петров"));
    EXPECT_EQ(table->State(), dsBrowse);

    Key(Qt::Key_Down);
    ASSERT_EQ(CurrentName(), QStringLiteral("Иванов"));
    Key(Qt::Key_Apostrophe, Qt::ControlModifier);
    EXPECT_TRUE(grid->InplaceEditorVisible());
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(grid->InplaceEditor()->Text(), QStringLiteral("Петров"));
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Петров"));

    // A number column alike; moving on posts both.
    Key(Qt::Key_Down);
    EXPECT_EQ(table->State(), dsBrowse);
    SelectColumn(QStringLiteral("Sum"));
    Key(Qt::Key_Apostrophe, Qt::ControlModifier);
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    Key(Qt::Key_Down);
    EXPECT_EQ(table->State(), dsBrowse);
    auto valueOf = [&](int Code, const char* Field) {
        table->Locate(QStringLiteral("Code"), Variant(Code), {});
        return table->FieldByName(QString::fromLatin1(Field))->AsString();
    };
    EXPECT_EQ(valueOf(2, "Name"), QStringLiteral("Петров"));
    EXPECT_EQ(valueOf(3, "Sum"), QStringLiteral("20"));
    EXPECT_EQ(valueOf(3, "Name"), QStringLiteral("Иваненко"));
}

}  // namespace
