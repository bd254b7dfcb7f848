// Keys typed on a cell of the base grid whose editor is closed, as the keyboard gives them through
// the X server: the first key opens the editor with its character and the others follow it in
// order, also when they come while the editor opens.
#include "support/QStringPrint.h"
#include "support/ScreenPictures.h"
#include "support/ServerKeyboard.h"
#include "support/XvfbEnvironment.h"

#include "components/foundation/GridsEh.h"
#include "platform/vcl/Forms.h"
#include "platform/winapi/WinUser.h"

#include <map>

using namespace testsupport;

namespace {

// A grid that keeps the text edited in each cell.
class TTextGrid : public TCustomGridEh {
public:
    explicit TTextGrid(TComponent* AOwner) : TCustomGridEh(AOwner) {}
    std::map<std::pair<int, int>, QString> Texts;

protected:
    QString GetEditText(int ACol, int ARow) override { return Texts[{ACol, ARow}]; }
    void SetEditText(int ACol, int ARow, const QString& Value) override { Texts[{ACol, ARow}] = Value; }
};

TEST(GridTyping, EveryKeyReachesTheCellInTheOrderTyped)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    TServerKeyboard keyboard;
    ASSERT_TRUE(keyboard.Available()) << "the X server has no test extension";
    auto form = CreateUnique<TForm>(nullptr);
    form->SetBounds(60, 60, 420, 220);
    auto* grid = Create<TTextGrid>(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(5, 5, 400, 200);
    TGridOptionsEh options = grid->Options();
    options.Include(goEditingEh);
    grid->SetOptions(options);
    int entersLetGo = 0;
    grid->OnKeyUp = [&](TObject*, Word& Key, TShiftState) { entersLetGo += Key == VK_RETURN; };
    ShowAndFocus(form.get(), grid);
    ASSERT_TRUE(WaitFor([&] { return keyboard.FocusWindow() == xcb_window_t(form->Widget()->winId()); }));

    for (const QString& typed : {QStringLiteral("abc"), QStringLiteral("сад")}) {
        for (int gap : {0, 30, 120, 250}) {
            SCOPED_TRACE(typed.toStdString() + ", " + std::to_string(gap) + " ms apart");
            grid->Texts.clear();
            ASSERT_FALSE(grid->EditorMode());
            const std::vector<xcb_keycode_t> keys = keyboard.KeysOfTextAndEnter(typed);
            ASSERT_FALSE(keys.empty());
            entersLetGo = 0;
            keyboard.Type(keys, gap);
            ASSERT_TRUE(WaitFor([&] { return entersLetGo == 1 && PendingMessageCount() == 0; }));
            EXPECT_FALSE(grid->EditorMode()) << "Enter closes the editor";
            EXPECT_EQ(grid->Texts[std::pair(grid->Col(), grid->Row())], typed);
        }
    }
}

}  // namespace
