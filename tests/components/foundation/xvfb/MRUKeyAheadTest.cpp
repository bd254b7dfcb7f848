// The recently used texts of an edit are filtered anew at each typed character; a character
// the user types while a long list is being filtered stops the filtering, so the next one
// starts at once. The keys here are real presses the X server hands to the program.
#include "support/ScreenPictures.h"
#include "support/ServerKeyboard.h"
#include "support/XvfbEnvironment.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/Classes.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Mask.h"
#include "platform/winapi/WinUser.h"

#include <QWidget>

using namespace testsupport;

namespace {

TEST(MRUKeyAhead, AKeyPressedWhileFilteringStopsItAndIsTakenAfterwards)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    TServerKeyboard keyboard;
    ASSERT_TRUE(keyboard.Available()) << "the X server has no test extension";
    const xcb_keycode_t keyA = keyboard.KeyCodeOf('a');
    ASSERT_NE(keyA, 0);

    auto form = CreateUnique<TForm>(nullptr);
    form->SetBounds(60, 60, 300, 120);
    auto* edit = Create<TCustomEdit>(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 10, 200, 22);
    QString typed;
    edit->OnKeyPress = [&](TObject*, QChar& Key) { typed += Key; };
    ShowAndFocus(form.get(), edit);
    ASSERT_EQ(QApplication::focusWidget(), edit->Widget());
    ASSERT_TRUE(WaitFor([&] { return keyboard.FocusWindow() == xcb_window_t(form->Widget()->winId()); }));

    TMRUListEh mru(nullptr);
    auto items = std::make_unique<TStringList>();
    const int count = 100000;
    for (int i = 0; i < count; ++i)
        items->Add(QStringLiteral("Поставщик %1").arg(i));
    mru.SetItems(items.get());
    auto filtered = std::make_unique<TStringList>();

    // Nothing typed ahead: the whole list is looked at.
    ASSERT_TRUE(mru.FilterItemsTo(filtered.get(), QStringLiteral("Пост")));
    ASSERT_EQ(filtered->Count(), count);

    // A key pressed while the first text is looked at.
    mru.OnFilterItem = [&](TObject*, bool&) {
        if (filtered->Count() == 0)
            keyboard.Click(keyA);
    };
    EXPECT_FALSE(mru.FilterItemsTo(filtered.get(), QStringLiteral("Пост")));
    EXPECT_GE(filtered->Count(), 1);
    EXPECT_LT(filtered->Count(), count);
    // Still waiting for the program: the focused window's key-down, with its key.
    TMsg msg;
    ASSERT_TRUE(PeekMessage(msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
    EXPECT_EQ(msg.message, UINT(WM_KEYDOWN));
    EXPECT_EQ(msg.wParam, WPARAM('A'));
    EXPECT_EQ(msg.hwnd, edit->Handle());
    EXPECT_FALSE(PeekMessage(msg, nullptr, WM_CHAR, WM_CHAR, PM_NOREMOVE));

    // Once the program has taken the key, nothing waits any more.
    mru.OnFilterItem = {};
    ASSERT_TRUE(WaitFor([&] { return typed == QStringLiteral("a"); }));
    EXPECT_FALSE(PeekMessage(msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
    EXPECT_TRUE(mru.FilterItemsTo(filtered.get(), QStringLiteral("Пост")));
    EXPECT_EQ(filtered->Count(), count);

    // Without CancelIfKeyInQueue a waiting key changes nothing.
    mru.SetCancelIfKeyInQueue(false);
    bool pressed = false;
    mru.OnFilterItem = [&](TObject*, bool&) {
        if (!pressed) {
            pressed = true;
            keyboard.Click(keyA);
        }
    };
    EXPECT_TRUE(mru.FilterItemsTo(filtered.get(), QStringLiteral("Пост")));
    EXPECT_EQ(filtered->Count(), count);
    ASSERT_TRUE(WaitFor([&] { return typed == QStringLiteral("aa"); }));
}

}  // namespace
