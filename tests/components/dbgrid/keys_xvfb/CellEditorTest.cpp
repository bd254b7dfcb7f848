// The data grid's cell editor on a real X server: where typed keys go once it is open, how it
// moves between cells and rows, and what Enter, Esc, Tab and the arrows do with and without an
// edit under way.
#include "support/GridOnXServer.h"

using namespace testsupport;

namespace {

QWidget* EditorWidget(TDBGridEh* Grid) { return Grid->InplaceEditor() ? Grid->InplaceEditor()->Widget() : nullptr; }

TEST_F(GridKeys, AfterF2TheKeyboardTypesIntoTheEditor)
{
    EXPECT_TRUE(grid->Focused()) << "the form was shown with the focus on the grid";
    SelectColumn(QStringLiteral("Name"));
    Key(Qt::Key_F2);
    ASSERT_TRUE(grid->InplaceEditorVisible());
    ASSERT_NE(EditorWidget(grid), nullptr);
    EXPECT_TRUE(EditorWidget(grid)->isVisible());
    EXPECT_EQ(Focus(), EditorWidget(grid));
    Type(QStringLiteral("ов"));
    EXPECT_EQ(grid->InplaceEditor()->Text(), QStringLiteral("Петровов"));
}

}  // namespace
