// The row detail panel under the X server's keyboard and pointer: keys typed right after
// Ctrl+Down land in the panel, the glyph strip opens and closes it at either edge, and its
// sizing bar dragged makes the panel and its row higher.
#include "MouseDrag.h"
#include "support/ServerKeyboard.h"

#include "platform/vcl/StdCtrls.h"

using namespace testsupport;

namespace {

class DetailPanelServerInput : public GridMouseDrag {
protected:
    TServerPointer mouse;
    TServerKeyboard keyboard;
    TEdit* edit = nullptr;

    void SetUp() override
    {
        GridMouseDrag::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(keyboard.Available()) << "the X server has no test extension";
        LetThePointersOwnEventsIn();
        grid->RowDetailPanel()->SetActive(true);
        grid->RowDetailPanel()->SetHeight(60);
        edit = Create<TEdit>(form.get());
        edit->SetParent(grid->RowDetailPanelControl());
        edit->SetBounds(4, 4, 80, 20);
        grid->SetFocus();
        ASSERT_TRUE(WaitFor([&] { return keyboard.FocusWindow() == form->Widget()->effectiveWinId(); }));
    }
    QPoint Screen(TPoint P) { return grid->Widget()->mapToGlobal(QPoint(P.X, P.Y)); }
    xcb_keycode_t Code(xcb_keysym_t Sym) { return keyboard.KeyCodeOf(Sym); }
    // The middle of the glyph strip of a row, at the first column's leading edge.
    TPoint Glyph(int Row)
    {
        const TRect r = grid->CellRect(grid->DataToRawColumn(0), Row);
        return TPoint(grid->UseRightToLeftAlignment() ? r.Right - RowDetailGlyphWidthEh / 2 : r.Left + RowDetailGlyphWidthEh / 2,
                      (r.Top + r.Bottom) / 2);
    }
};

TEST_F(DetailPanelServerInput, KeysTypedRightAfterCtrlDownLandInThePanel)
{
    const xcb_keycode_t ctrl = Code(0xffe3), down = Code(0xff54), up = Code(0xff52);
    keyboard.Click(down, {ctrl});
    keyboard.Click(Code('a'));
    keyboard.Click(Code('b'));
    EXPECT_TRUE(WaitFor([&] { return edit->Text() == "ab"; })) << edit->Text().toStdString();
    EXPECT_TRUE(grid->RowDetailPanel()->Visible());
    keyboard.Click(up, {ctrl});
    EXPECT_TRUE(WaitFor([&] { return grid->Focused(); }));
    // Down goes into the panel that is open, not on to the next record.
    keyboard.Click(down);
    EXPECT_TRUE(WaitFor([&] { return edit->Focused(); }));
    EXPECT_EQ(CurrentCode(), 1);
    EXPECT_TRUE(grid->RowDetailPanel()->Visible());
}

TEST_F(DetailPanelServerInput, TheGlyphStripOpensAndClosesThePanelAtEitherEdge)
{
    for (TBiDiMode mode : {bdLeftToRight, bdRightToLeft}) {
        SCOPED_TRACE(mode == bdLeftToRight ? "left to right" : "right to left");
        grid->SetBiDiMode(mode);
        table->First();
        WaitEvents(50);
        const int row = grid->TopDataOffset() + 2;
        mouse.Click(Screen(Glyph(row)));
        EXPECT_TRUE(WaitFor([&] { return grid->RowDetailPanel()->Visible(); }));
        EXPECT_EQ(CurrentCode(), 3);
        PauseClicks();
        mouse.Click(Screen(Glyph(row)));
        EXPECT_TRUE(WaitFor([&] { return !grid->RowDetailPanel()->Visible(); }));
        PauseClicks();
    }
}

TEST_F(DetailPanelServerInput, TheSizingBarDraggedDownMakesThePanelAndItsRowHigher)
{
    grid->RowDetailPanel()->SetVertSizing(true);
    grid->RowDetailPanel()->SetVisible(true);
    WaitEvents(50);
    TWinControl* window = grid->RowDetailPanelControl();
    const int height = grid->RowDetailPanel()->Height();
    const int rowWithout = grid->RowHeights(grid->Row()) - window->Height();
    const QPoint bar = window->Widget()->mapToGlobal(QPoint(window->Width() / 2, window->Height() - 3));
    mouse.Press(bar);
    for (int i = 1; i <= 4; ++i) {
        mouse.MoveTo(bar + QPoint(0, 5 * i));
        WaitEvents(20);
    }
    mouse.Release();
    EXPECT_TRUE(WaitFor([&] { return grid->RowDetailPanel()->Height() == height + 20; }))
        << grid->RowDetailPanel()->Height();
    EXPECT_EQ(window->Height(), height + 20);
    EXPECT_EQ(grid->RowHeights(grid->Row()), rowWithout + window->Height());
}

}  // namespace
