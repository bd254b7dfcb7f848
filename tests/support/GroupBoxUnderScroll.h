// A group row's expand box in a grid scrolled sideways by pixels, read from the screen and
// pressed with the mouse: the box goes with the first column, and what shows of it is what a
// press takes, at every position. The suites of the grid and of the program share it.
#pragma once

#include "components/dbgrid/DBGridEh.h"
#include "support/ScreenPictures.h"

#include <algorithm>
#include <functional>
#include <set>
#include <gtest/gtest.h>

namespace testsupport {

class GroupBoxUnderScroll {
public:
    // Lead: the left edge of the first data column with nothing scrolled, where the band of a
    // group row of the first level starts. Click: a press and release at a client point.
    GroupBoxUnderScroll(TDBGridEh* Grid, int Lead, std::function<void(TPoint)> Click)
        : FGrid(Grid), FLead(Lead), FClick(std::move(Click))
    {
    }

    // Scrolled to Pos: the box of Shown (a group row never made current, so its band keeps its
    // colours) is drawn as far as it is in view and nowhere else, and a press on that part
    // folds and unfolds it; presses on Pressed's text and where its box stood unscrolled leave
    // it as it is.
    void Check(int Pos, TGroupDataTreeNodeEh* Shown, TGroupDataTreeNodeEh* Pressed)
    {
        SCOPED_TRACE(::testing::Message() << "scrolled by " << Pos);
        FGrid->SetHorzScrollPos(FGrid->HorzAxis()->CheckRolStartVisPos(Pos));
        ASSERT_EQ(FGrid->HorzScrollPos(), Pos);
        const int box = FLead - Pos;   // the box's left edge goes with its column
        const int glyph = box + 9;     // the glyph's middle; its frame reaches 4 pixels either side
        const int boxEnd = box + 18;
        const int afterBox = std::max(FLead, boxEnd);
        const bool boxShows = boxEnd > FLead;
        const bool shownExpanded = Shown->Expanded(), pressedExpanded = Pressed->Expanded();

        const QImage img = SettledShot(FGrid);
        EXPECT_EQ(GlyphPixels(img, Shown, FLead, afterBox) > 0, glyph + 4 >= FLead) << "the glyph in view";
        EXPECT_EQ(GlyphPixels(img, Shown, afterBox, FLead + 60), 0) << "a glyph where no box is";

        // The text, and the places of the box with nothing scrolled, as far as no box is there;
        // no two presses in a row at one place, which would make a double click.
        std::set<int> off{afterBox + 6};
        for (const int x : {FLead + 1, FLead + 9, FLead + 17})
            if (x >= boxEnd)
                off.insert(x);
        auto pressOff = [&](int X) {
            FClick(RowPoint(Pressed, X));
            EXPECT_EQ(Pressed->Expanded(), pressedExpanded) << "a press at " << X << " off the box";
        };
        for (const int x : off)
            pressOff(x);
        if (boxShows) {
            const int on = std::clamp(glyph, FLead + 1, boxEnd - 2);
            FClick(RowPoint(Shown, on));
            EXPECT_NE(Shown->Expanded(), shownExpanded) << "a press on the box in view";
            pressOff(afterBox + 6);
            FClick(RowPoint(Shown, on));
            EXPECT_EQ(Shown->Expanded(), shownExpanded) << "a second press on the box";
        }
        EXPECT_EQ(FGrid->HorzScrollPos(), Pos) << "the presses scrolled the grid";
    }

private:
    TDBGridEh* FGrid;
    int FLead;
    std::function<void(TPoint)> FClick;

    TRect RowRect(TGroupDataTreeNodeEh* Node)
    {
        const int row = FGrid->TopDataOffset() + FGrid->DataGrouping()->GroupDataTree()->IndexOfVisibleNode(Node);
        return FGrid->CellRect(FGrid->LeftCol(), row);
    }
    TPoint RowPoint(TGroupDataTreeNodeEh* Node, int X)
    {
        const TRect r = RowRect(Node);
        return TPoint(X, (r.Top + r.Bottom) / 2);
    }
    // The glyph's face and frame inside the row, between its lines.
    int GlyphPixels(const QImage& img, TGroupDataTreeNodeEh* Node, int From, int To)
    {
        if (To <= From)
            return 0;
        const TRect r = RowRect(Node);
        const TRect inside(From, r.Top + 1, To, r.Bottom - 2);
        return PixelsIn(img, inside, clWindow) + PixelsIn(img, inside, clBtnShadow);
    }
};

}  // namespace testsupport
