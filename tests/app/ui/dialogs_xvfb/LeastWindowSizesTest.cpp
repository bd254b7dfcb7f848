// The main window and the two list dialogs cannot be made smaller than their least size, under
// a window manager: the manager is told the least size (WM_NORMAL_HINTS) and holds a resize
// asked of it to that size. The least size names the whole window, frame included, as the
// forms were laid out for; the window's own area is that less 16 pixels across and 39 down.
#include "support/ProgramUnderWindowManager.h"
#include "support/ServerInput.h"

#include "platform/rtl/Guards.h"
#include "platform/vcl/Menus.h"

static void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << "x" << s.height(); }

using namespace journey;
using namespace testsupport;

namespace {

// The least size the window asks of the manager; (0, 0) when it asks none.
QSize HintedLeastSize(QWidget* w)
{
    // flags, x, y, width, height, then the least width and height
    const std::vector<uint32_t> hints =
        detail::Property32(xcb_window_t(w->winId()), "WM_NORMAL_HINTS", XCB_ATOM_WM_SIZE_HINTS);
    constexpr uint32_t PMinSize = 16;
    if (hints.size() < 7 || !(hints[0] & PMinSize))
        return QSize();
    return QSize(int(hints[5]), int(hints[6]));
}

// The size of the window's own area as the X server has it.
QSize ServerSize(QWidget* w)
{
    xcb_connection_t* c = detail::X11Connection();
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(w->winId())), nullptr);
    const QSize size = g ? QSize(g->width, g->height) : QSize();
    std::free(g);
    return size;
}

// Asks the window manager, as a pager or a resizing user would, for the size of the window's
// own area; returns once the manager has resized the window and the toolkit has heard of it.
// Every size asked differs from the one the window has, whether the manager holds it to the
// least size or not, so the answer shows as a change.
QSize AskSize(QWidget* w, QSize Asked)
{
    const QSize before = ServerSize(w);
    xcb_connection_t* c = detail::X11Connection();
    const uint32_t values[] = {uint32_t(Asked.width()), uint32_t(Asked.height())};
    xcb_configure_window(c, xcb_window_t(w->winId()), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(c);
    WaitFor([&] {
        const QSize now = ServerSize(w);
        return now != before && w->size() == now;
    });
    return w->size();
}

class LeastWindowSizes : public ProgramAsMainWindow {};

TEST_F(LeastWindowSizes, TheMainWindowIsAtLeast1000By615AsAWhole)
{
    QWidget* main = w->Widget();
    EXPECT_EQ(HintedLeastSize(main), QSize(984, 576));
    EXPECT_EQ(AskSize(main, QSize(600, 400)), QSize(984, 576));
    EXPECT_EQ(w->Width(), 984);
    EXPECT_EQ(w->Height(), 576);
    // and at that size the top panel's controls still lie side by side, none over another
    TWinControl* top = w->TopPanel;
    for (int i = 0; i < top->ControlCount(); ++i)
        for (int j = i + 1; j < top->ControlCount(); ++j) {
            TControl* a = top->Controls(i);
            TControl* b = top->Controls(j);
            TRect overlap;
            EXPECT_FALSE(IntersectRect(overlap, a->BoundsRect(), b->BoundsRect()))
                << a->Name().toStdString() << " over " << b->Name().toStdString();
        }
    // the window still grows as asked
    EXPECT_EQ(AskSize(main, QSize(1100, 700)), QSize(1100, 700));
    EXPECT_EQ(w->ClientWidth(), 1100);
}

TEST_F(LeastWindowSizes, TheListDialogsAreAtLeast513By300AsAWhole)
{
    // the forms themselves, not the test's stand-ins
    const TDialogHook saved = SetDialogHook({});
    auto restore = Finally([&] { SetDialogHook(saved); });
    for (TMenuItem* item : {w->FilterSettingsMMBtn, w->ZeroExcludeMMBtn}) {
        SCOPED_TRACE(item->Caption.toStdString());
        WhileModal([&] { item->Click(); },
                   [](QWidget* d) {
                       EXPECT_EQ(d->size(), QSize(497, 531));   // opens at its own size
                       EXPECT_EQ(HintedLeastSize(d), QSize(497, 261));
                       EXPECT_EQ(AskSize(d, QSize(300, 150)), QSize(497, 261));
                       EXPECT_EQ(AskSize(d, QSize(640, 480)), QSize(640, 480));
                   },
                   [](QWidget* d) { d->close(); });
    }
}

}  // namespace
