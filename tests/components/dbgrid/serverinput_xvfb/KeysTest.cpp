// Keys the X server makes for the data grid: an incremental search typed in one column ends
// when the current column changes, by a key or a click.
#include "ServerInputGrid.h"

using namespace testsupport;

namespace {

class ServerKeys : public ServerInputGrid {
protected:
    void SetUp() override
    {
        ServerInputGrid::SetUp();
        if (IsSkipped())
            return;
        grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghPreferIncSearch});
        SelectColumn(QStringLiteral("Name"));
    }
};

TEST_F(ServerKeys, TypingSearchesAndAnotherColumnStartsTheSearchAnew)
{
    KeyClick('a');
    KeyClick('b');
    EXPECT_EQ(CurrentName(), QStringLiteral("Abc"));
    EXPECT_EQ(grid->InplaceSearchText(), QStringLiteral("Ab"));
    KeyClick('x');
    EXPECT_EQ(grid->InplaceSearchText(), QStringLiteral("Ab")) << "a letter that matches nothing";
    KeyClick('d');
    EXPECT_EQ(CurrentName(), QStringLiteral("Abd"));
    KeyClick(0xff1b);  // Esc

    struct Case {
        const char* how;
        std::function<void()> leave, back;
    };
    const Case cases[] = {
        {"Right and Left", [&] { KeyClick(0xff53); }, [&] { KeyClick(0xff51); }},
        {"clicks", [&] { ClickCell(QStringLiteral("Code"), grid->Row()); },
         [&] {
             PauseClicks();
             ClickCell(QStringLiteral("Name"), grid->Row());
             PauseClicks();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        KeyClick('b');
        ASSERT_EQ(CurrentName(), QStringLiteral("Bcd"));
        ASSERT_TRUE(grid->InplaceSearching());
        c.leave();
        EXPECT_NE(SelectedField(), QStringLiteral("Name"));
        EXPECT_FALSE(grid->InplaceSearching());
        EXPECT_TRUE(grid->InplaceSearchText().isEmpty());
        c.back();
        ASSERT_EQ(SelectedField(), QStringLiteral("Name"));
        // The first letter searches from the start again, not on from what the old search held.
        KeyClick('a');
        EXPECT_EQ(CurrentName(), QStringLiteral("Abc"));
        EXPECT_EQ(grid->InplaceSearchText(), QStringLiteral("A"));
        KeyClick(0xff1b);  // Esc
    }
}

}  // namespace
