// Layout of the cell area, pixel and cell scrolling, the scroll-bar settings and panels,
// window scrolling after a position change, the mouse wheel and panning.
#include "GridsEh.h"
#include "platform/rtl/Guards.h"

#include "GridToolCtrlsEh.h"
#include "platform/winapi/WinUser.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

// ---------------------------------------------------------------- TGridScrollBarEh

TGridScrollBarEh::TGridScrollBarEh(TCustomGridEh* AGrid, TScrollBarKind AKind) : FGrid(AGrid), FKind(AKind) {}

void TGridScrollBarEh::Assign(TPersistent* Source)
{
    if (auto* s = dynamic_cast<TGridScrollBarEh*>(Source)) {
        // Every setting goes across, through the setters, so the grid lays itself out anew; a
        // copy of Tracking alone would drop the others without a word.
        FTracking = s->FTracking;
        // Each setter returns early on an equal value, so only settings that differ start any
        // relayout; Tracking has no setter and is read only when the thumb is dragged.
        SetSmoothStep(s->FSmoothStep);
        SetSize(s->FSize);
        SetVisibleMode(s->FVisibleMode);
        return;
    }
    TPersistent::Assign(Source);
}

void TGridScrollBarEh::UpdateScrollBar()
{
    // The grid recomputes both bars, not this one alone.
    FGrid->UpdateScrollBars();
}

bool TGridScrollBarEh::IsScrollBarNeeded()
{
    switch (FVisibleMode) {
    case sbAlwaysShowEh: return true;
    case sbNeverShowEh: return false;
    case sbAutoShowEh: break;
    }
    // In auto mode the bar shows when the range is at least a page long. With parameters from
    // GetVertScrollBarParams, 500 px of rows in a 400 px client give max 499 >= 400, so it shows;
    // 400 px give 399 < 400, so it hides; 401 px is the first length that shows it.
    int64_t pos = 0, mn = 0, page = 0, mx = 0;
    if (FKind == sbHorizontal)
        FGrid->GetHorzScrollBarParams(pos, mn, page, mx);
    else
        FGrid->GetVertScrollBarParams(pos, mn, page, mx);
    return mn < mx && mx - mn >= page;
}

int TGridScrollBarEh::ActualSize()
{
    // A zero or negative size means none was set, and the grid's ScrollBarSize is used.
    return FSize > 0 ? FSize : FGrid->ScrollBarSize();
}

int TGridScrollBarEh::ActualScrollBarBoxSize()
{
    const int sys = GetSystemMetrics(SM_CYHSCROLL);
    const int s = ActualSize();
    // When the default size is kept at its maximum, the box is capped at the system's horizontal
    // scroll bar height; otherwise it is the bar's actual size.
    return IsKeepMaxSizeInDefault() && sys < s ? sys : s;
}

void TGridScrollBarEh::SetVisibleMode(TScrollBarVisibleModeEh Value)
{
    if (FVisibleMode == Value)
        return;
    FVisibleMode = Value;
    // Showing or hiding a bar changes the client area, so the whole layout runs again, not only
    // the bar.
    FGrid->UpdateBoundaries();
}

void TGridScrollBarEh::SetSmoothStep(bool Value)
{
    if (FSmoothStep == Value)
        return;
    FSmoothStep = Value;
    SmoothStepChanged();
}

void TGridScrollBarEh::SetSize(int Value)
{
    if (FSize == Value)
        return;
    FSize = Value;
    FGrid->ScrollBarSizeChanged(this);
}

void TGridScrollBarEh::UpdateScale(int64_t AxisLen)
{
    // A bar holds 32-bit values: longer axes are shown in units of several pixels.
    constexpr int64_t limit = int64_t(1) << 30;
    // The scale is the smallest whole number of pixels per unit that fits the axis into 2^30
    // units: up to 2^30 it is 1, 2^30 + 1 gives 2, and 3 * 2^30 gives 3.
    FScale = AxisLen <= limit ? 1 : (AxisLen + limit - 1) / limit;
}

TGridScrollBarPanelControlEh* PanelOf(TCustomGridEh* Grid, TScrollBarKind Kind)
{
    // Picks the panel by bar kind; UpdateScrollBars checks that both panels exist before it sets
    // any parameters.
    return Kind == sbHorizontal ? Grid->HorzScrollBarPanelControl() : Grid->VertScrollBarPanelControl();
}

void TGridScrollBarEh::GetScrollBarParams(int& APosition, int& AMin, int& AMax, int& APageSize)
{
    // Reads back bar units as the panel's scroll bar holds them, not pixels.
    TScrollBar* bar = PanelOf(FGrid, FKind)->ScrollBar();
    APosition = bar->Position();
    AMin = bar->Min();
    AMax = bar->Max();
    APageSize = bar->PageSize();
}

void TGridScrollBarEh::SetScrollBarParams(int APosition, int AMin, int AMax, int APageSize)
{
    PanelOf(FGrid, FKind)->SetParams(APosition, AMin, AMax, APageSize);
}

// ---------------------------------------------------------------- layout

void TCustomGridEh::EndBoundariesUpdate()
{
    // An End at count zero does nothing, and only the End that brings the count to zero runs a
    // deferred update. With two nested Begins, the first End leaves 1 and returns; the second runs
    // UpdateBoundaries if one was asked for meanwhile.
    if (FBoundariesUpdateCount == 0 || --FBoundariesUpdateCount > 0 || !FBoundariesUpdatePending)
        return;
    FBoundariesUpdatePending = false;
    UpdateBoundaries();
}

void TCustomGridEh::UpdateBoundaries()
{
    // Not before construction ends, not while loading, and never re-entered while
    // FUpdatingBoundaries is set.
    if (!FConstructed || FUpdatingBoundaries || ComponentState().Contains(csLoading))
        return;
    if (FBoundariesUpdateCount > 0) {
        // Inside a Begin/End pair the request is only noted, and EndBoundariesUpdate runs it once.
        FBoundariesUpdatePending = true;
        return;
    }
    {
        FUpdatingBoundaries = true;
        // Clears the flag on every exit, including an exception, so one failed pass does not block
        // all later ones.
        auto done = Finally([this] { FUpdatingBoundaries = false; });
        // Without a window handle, the control's outer size stands in for the client area.
        FWinClientBoundary = HandleAllocated() ? TRect(0, 0, ClientWidth(), ClientHeight()) : TRect(0, 0, Width(), Height());
        TGridAxisDataEh* h = FHorzAxis.get();
        TGridAxisDataEh* v = FVertAxis.get();
        h->FWinClientBoundSta = FWinClientBoundary.Left;
        h->FWinClientBoundSto = FWinClientBoundary.Right;
        v->FWinClientBoundSta = FWinClientBoundary.Top;
        v->FWinClientBoundSto = FWinClientBoundary.Bottom;
        // The grid client lies inside the out-boundary indents; the scroll bars are taken off
        // further down.
        h->FGridClientStart = h->FWinClientBoundSta + FOutBoundaryData->LeftIndent();
        h->FGridClientStop = h->FWinClientBoundSto - FOutBoundaryData->RightIndent();
        v->FGridClientStart = v->FWinClientBoundSta + FOutBoundaryData->TopIndent();
        v->FGridClientStop = v->FWinClientBoundSto - FOutBoundaryData->BottomIndent();

        // Per axis: the contra cells at the far end, plus one grid line when that option is set,
        // end at GridClientStop; the fixed boundary follows all fixed cells; and the frozen length
        // covers the last FrozenCelCount fixed cells. Fixed lengths 20, 30 and 40 with one frozen
        // cell give FFixedBoundary = start + 90 and FFrozenLen = 40.
        auto contra = [this](TGridAxisDataEh* a, TGridOptionEh line) {
            int len = 0;
            for (int i = 0; i < a->ContraCelCount(); ++i)
                len += a->ContraCelLens(i);
            if (a->ContraCelCount() > 0 && FOptions.Contains(line))
                len += FGridLineWidth;
            a->FContraLen = len;
            a->FContraStart = a->FGridClientStop - len;
            int fixed = 0;
            for (int i = 0; i < a->FixedCelCount(); ++i)
                fixed += a->FixedCelLens(i);
            a->FFixedBoundary = a->FGridClientStart + fixed;
            int frozen = 0;
            for (int i = a->FixedCelCount() - a->FrozenCelCount(); i < a->FixedCelCount(); ++i)
                frozen += a->FixedCelLens(i);
            a->FFrozenLen = frozen;
        };
        contra(h, goContraVertBoundaryLineEh);
        contra(v, goContraHorzBoundaryLineEh);

        auto shrink = [](TGridAxisDataEh* a, int by) {
            a->FGridClientStop -= by;
            a->FContraStart -= by;
        };
        // Each showing bar takes its thickness off the other axis once: the horizontal bar off the
        // vertical axis, the vertical bar off the horizontal one. GridClientStop and ContraStart
        // move together, so the contra cells keep their length next to the bar while
        // FFixedBoundary stays put.
        if (FHorzScrollBar->IsScrollBarShowing()) {
            shrink(v, FHorzScrollBar->ActualSize());
            if (FVertScrollBar->IsScrollBarShowing())
                shrink(h, FVertScrollBar->ActualSize());
        } else if (FVertScrollBar->IsScrollBarShowing()) {
            shrink(h, FVertScrollBar->ActualSize());
            if (FHorzScrollBar->IsScrollBarShowing())
                shrink(v, FHorzScrollBar->ActualSize());
        }

        // The client lengths are final only now, so the scroll positions are pulled back to the
        // new maximum here, aligned to a cell start on an axis that steps by cells.
        ScrollToPos(!HorzSmoothStep(), !VertSmoothStep());
        h->CheckUpdateRolCelPosArr();
        v->CheckUpdateRolCelPosArr();
        h->UpdateVisCells();
        v->UpdateVisCells();
        // The bars take their ranges from the updated lengths and positions, so they come after
        // the cell arrays and visible-cell lists.
        UpdateScrollBars();
        if (FInplaceEdit)
            UpdateEditor();
    }
    // Repaints after the flag is cleared, outside the guarded block.
    Invalidate();
}

// The start of the cell that holds Pos, or of the next cell when Pos lies inside a cell that
// is not the last one (ToNext).
int64_t TCustomGridEh::AlignedScrollPos(TGridAxisDataEh* Axis, int64_t Pos, bool ToNext)
{
    // If RolCellAtPos puts Pos 45 in cell 2 at offset 5, with cells 20 long, ToNext gives 60, the
    // start of cell 3, and without it the result is 40. A Pos inside the last cell gives that
    // cell's start.
    int cel = 0, ofs = 0;
    Axis->RolCellAtPos(Pos, cel, ofs);
    if (ToNext && ofs > 0 && cel < Axis->RolCelCount() - 1)
        return Axis->RolLocCelPosArr(cel + 1);
    return Axis->RolLocCelPosArr(cel);
}

void TCustomGridEh::CalcScrollToPos(bool AlignHorz, bool AlignVert, int64_t& X, int64_t& Y)
{
    // The largest position is the total length minus the client length, never below 0: 500 of
    // content in a 380 client gives 120. When aligned, a position inside a cell moves on to the
    // next cell's start.
    X = std::max<int64_t>(0, FHorzAxis->RolLen() - FHorzAxis->RolClientLen());
    Y = std::max<int64_t>(0, FVertAxis->RolLen() - FVertAxis->RolClientLen());
    if (AlignHorz)
        X = AlignedScrollPos(FHorzAxis.get(), X, true);
    if (AlignVert)
        Y = AlignedScrollPos(FVertAxis.get(), Y, true);
}

void TCustomGridEh::ScrollToPos(bool AlignHorz, bool AlignVert)
{
    int64_t x = 0, y = 0;
    CalcScrollToPos(AlignHorz, AlignVert, x, y);
    // Only positions past the maximum are pulled back; a position below it is left alone.
    if (HorzScrollPos() > x)
        FHorzAxis->SetRolStartVisPos(x);
    if (VertScrollPos() > y)
        FVertAxis->SetRolStartVisPos(y);
}

void TCustomGridEh::GetHorzScrollBarParams(int64_t& APosition, int64_t& AMin, int64_t& APageSize, int64_t& AMax)
{
    APosition = HorzScrollPos();
    AMin = 0;
    const int64_t len = FHorzAxis->RolLen();
    // The range is 0 to length - 1 with a page of the client length, so an empty axis gives 0 to
    // 0. Right to left, with max 999 and page 300, position 0 becomes 700 and 700 becomes 0;
    // max(0, ...) keeps positions past the end at 0.
    AMax = len > 0 ? len - 1 : 0;
    APageSize = FHorzAxis->RolClientLen();
    // Right to left the bar is mirrored as the columns are: the thumb starts at its right end,
    // and ScrollByCode mirrors a thumb position back the same way.
    if (UseRightToLeftAlignment())
        APosition = std::max<int64_t>(0, AMax - APageSize + 1 - APosition);
}

void TCustomGridEh::GetVertScrollBarParams(int64_t& APosition, int64_t& AMin, int64_t& APageSize, int64_t& AMax)
{
    APosition = VertScrollPos();
    AMin = 0;
    const int64_t len = FVertAxis->RolLen();
    AMax = len > 0 ? len - 1 : 0;
    APageSize = FVertAxis->RolClientLen();
}

void TCustomGridEh::UpdateScrollBars()
{
    if (!FHorzScrollBarPanelControl || !FVertScrollBarPanelControl)
        return;
    auto update = [this](TGridScrollBarEh* bar, bool horz) {
        int64_t pos = 0, mn = 0, page = 0, mx = 0;
        if (horz)
            GetHorzScrollBarParams(pos, mn, page, mx);
        else
            GetVertScrollBarParams(pos, mn, page, mx);
        // The scale comes from the whole axis length, max + 1, before any value is converted.
        bar->UpdateScale(mx + 1);
        int barPage = bar->ToBar(page);
        // A page shorter than one unit still gets a one-unit thumb, so a nonzero page never
        // converts to a zero-size thumb.
        if (page > 0 && barPage == 0)
            barPage = 1;
        int barPos = bar->ToBar(pos);
        // At the end the thumb stands at the end of its track, however the units round.
        if (bar->Scale() > 1 && pos >= mx - page + 1)
            barPos = std::max(bar->ToBar(mn), bar->ToBar(mx) - std::max(barPage - 1, 0));
        bar->SetScrollBarParams(barPos, bar->ToBar(mn), bar->ToBar(mx), barPage);
    };
    update(FHorzScrollBar.get(), true);
    update(FVertScrollBar.get(), false);
    // Panel bounds depend on which bars now show, so the panels are laid out after the ranges.
    LayoutScrollBarPanels();
}

void TCustomGridEh::LayoutScrollBarPanels()
{
    // Needs the window and the panels; without them nothing moves and the cached showing flags
    // stay as they were.
    if (!HandleAllocated() || !FHorzScrollBarPanelControl)
        return;
    const bool vShow = FVertScrollBar->IsScrollBarShowing();
    const bool hShow = FHorzScrollBar->IsScrollBarShowing();
    // A hidden bar gets zero thickness, yet its panel is still made visible below, at zero size.
    const int vw = vShow ? FVertScrollBar->ActualSize() : 0;
    const int hh = hShow ? FHorzScrollBar->ActualSize() : 0;
    int cornerW = 0, cornerH = 0, topSpace = 0, leftSpace = 0;
    bool cornerIsGrip = false;
    const int cw = ClientWidth(), ch = ClientHeight();
    const bool rtl = UseRightToLeftAlignment();
    // A corner square is needed when both bars show, or when the grip is to be shown always.
    const bool both = (vShow && hShow) || FSizeGripAlwaysShow;
    // The horizontal bar runs from the right end then (see GetHorzScrollBarParams) and is
    // painted as its mirror image.
    FHorzScrollBarPanelControl->ScrollBar()->SetBiDiMode(rtl ? bdRightToLeft : bdLeftToRight);

    // Right to left a drop-down's grip stands at the bottom left, in the corner the bars meet
    // in: there the corner square is the grip, as at the bottom right left to right.
    if (FSizeGripPostion == sgpBottomRight || (rtl && !FSizeGripAlwaysShow)) {
        FExtraSizeGripControl->SetVisible(false);
        // The corner square is the grip of the corner it stands in: right to left the bottom
        // left one, which the form's corner there follows when it is dragged.
        FCornerScrollBarPanelControl->SetBiDiMode(rtl ? bdRightToLeft : bdLeftToRight);
        FCornerScrollBarPanelControl->SetPosition(rtl ? sgpBottomLeft : sgpBottomRight);
        FCornerScrollBarPanelControl->SetGripActiveStatus(FSizeGripAlwaysShow ? gasAlwaysEh : gasAutoEh);
        // A grip shown without both bars keeps its square (a triangle without bars), right to
        // left in the bottom left corner.
        if (both) {
            cornerW = FVertScrollBar->ActualSize();
            cornerH = FHorzScrollBar->ActualScrollBarBoxSize();
            cornerIsGrip = rtl;
        }
    } else {
        // The grip stands in a corner of its own, in the extra grip control, and the corner
        // panel's grip is turned off. The grip is as wide as the horizontal bar is tall and as
        // tall as the vertical bar is wide.
        FCornerScrollBarPanelControl->SetGripActiveStatus(gasNeverEh);
        TSizeGripPanelEh* g = FExtraSizeGripControl;
        g->SetGripActiveStatus(gasAlwaysEh);
        g->SetPosition(FSizeGripPostion);
        const int gw = FHorzScrollBar->ActualSize(), gh = FVertScrollBar->ActualSize();
        switch (FSizeGripPostion) {
        case sgpTopLeft:
            g->SetBounds(0, 0, gw, gh);
            g->SetTriangleWindow(true);
            break;
        case sgpTopRight:
            g->SetBounds(cw - gw, 0, gw, gh);
            g->SetTriangleWindow(!vShow);
            // At the top right, the vertical bar starts below the grip.
            topSpace = FVertScrollBar->ActualSize();
            break;
        case sgpBottomLeft:
            g->SetBounds(0, ch - gh, gw, gh);
            g->SetTriangleWindow(!hShow);
            // At the bottom left, the horizontal bar starts right of the grip.
            leftSpace = FVertScrollBar->ActualSize();
            if (rtl && both) {
                cornerW = FVertScrollBar->ActualSize();
                cornerH = FHorzScrollBar->ActualScrollBarBoxSize();
                g->SetTriangleWindow(!vShow);
                topSpace = 0;
            }
            break;
        default:
            break;
        }
        g->SetVisible(true);
        // The grip stands in another corner, yet the two bars still meet in this one: it stays
        // a plain square of its own, so neither bar runs into the other.
        if (!rtl && vShow && hShow) {
            cornerW = FVertScrollBar->ActualSize();
            cornerH = FHorzScrollBar->ActualScrollBarBoxSize();
        }
    }
    if (!rtl) {
        // Left to right, the vertical bar runs down the right edge from topSpace to the corner,
        // and the horizontal one runs along the bottom from leftSpace to the corner. With a 300 x
        // 200 client, both bars 17 thick and a 17 box, that gives vertical (283,0,17,183),
        // horizontal (0,183,283,17) and corner (283,183,17,17). max(0, ...) keeps sizes from going
        // negative in a tiny client.
        FVertScrollBarPanelControl->SetBounds(cw - vw, topSpace, vw, std::max(0, ch - cornerH - topSpace));
        FHorzScrollBarPanelControl->SetBounds(leftSpace, ch - hh, std::max(0, cw - cornerW - leftSpace), hh);
        FCornerScrollBarPanelControl->SetBounds(cw - cornerW, ch - cornerH, cornerW, cornerH);
    } else {
        // The grip at the bottom left stands in the horizontal bar's row: the bar ends above it once.
        FVertScrollBarPanelControl->SetBounds(0, 0, vw, std::max(0, ch - std::max(cornerH, hh)));
        // When the corner is the grip, the bar starts after the wider of the vertical bar and the
        // grip.
        const int hLeft = cornerIsGrip ? std::max(vw, cornerW) : vw;
        FHorzScrollBarPanelControl->SetBounds(hLeft, ch - hh, std::max(0, cw - hLeft), hh);
        if (cornerIsGrip)
            FCornerScrollBarPanelControl->SetBounds(0, ch - cornerH, cornerW, cornerH);
        else
            FCornerScrollBarPanelControl->SetBounds(0, ch - hh, vw, hh);
    }
    FVertScrollBarPanelControl->SetVisible(true);
    FHorzScrollBarPanelControl->SetVisible(true);
    FCornerScrollBarPanelControl->SetVisible(true);
    FVertScrollBarPanelControl->SetKeepMaxSizeInDefault(FVertScrollBar->IsKeepMaxSizeInDefault());
    FHorzScrollBarPanelControl->SetKeepMaxSizeInDefault(FHorzScrollBar->IsKeepMaxSizeInDefault());
    // The corner panel is drawn as a triangle only when no bar shows and the grip is always shown.
    FCornerScrollBarPanelControl->SetTriangleWindow(!vShow && !hShow && FSizeGripAlwaysShow);
    // The cached flags make ScrollBarShowingChanged fire only on a real change.
    if (vShow != FVertScrollBarIsShowing || hShow != FHorzScrollBarIsShowing) {
        FVertScrollBarIsShowing = vShow;
        FHorzScrollBarIsShowing = hShow;
        ScrollBarShowingChanged();
    }
}

// ---------------------------------------------------------------- scrolling

void TCustomGridEh::ScrollByCode(bool IsVert, int Code, int64_t Pos, bool MirrorRTL)
{
    if (IsVert) {
        ScrollVert(Code, Pos);
        return;
    }
    // Only horizontal codes 0 to 7 are mirrored, and only when asked. As ScrollAxisByPixel reads
    // them, 0 and 1 (one step back or forth), 2 and 3 (a page) and 6 and 7 (to either end) swap.
    // Codes 4 and 5 keep their code, but their position is mirrored with the same formula as
    // GetHorzScrollBarParams: with max 999 and page 300, a thumb at 700 means position 0.
    if (UseRightToLeftAlignment() && MirrorRTL && Code <= 7) {
        switch (Code) {
        case 0: Code = 1; break;
        case 1: Code = 0; break;
        case 2: Code = 3; break;
        case 3: Code = 2; break;
        case 6: Code = 7; break;
        case 7: Code = 6; break;
        case 4:
        case 5: {
            int64_t p = 0, mn = 0, page = 0, mx = 0;
            GetHorzScrollBarParams(p, mn, page, mx);
            Pos = mx - Pos - page + 1;
            break;
        }
        default: break;
        }
    }
    ScrollHorz(Code, Pos);
}

void TCustomGridEh::ScrollHorz(int Code, int64_t Pos)
{
    // The axis's smooth-step setting picks pixel or whole-cell scrolling.
    if (FHorzScrollBar->SmoothStep())
        ScrollAxisByPixel(FHorzAxis.get(), FHorzScrollBar.get(), Code, Pos);
    else
        ScrollAxisByCell(FHorzAxis.get(), FHorzScrollBar.get(), Code, Pos);
}

void TCustomGridEh::ScrollVert(int Code, int64_t Pos)
{
    if (FVertScrollBar->SmoothStep())
        ScrollAxisByPixel(FVertAxis.get(), FVertScrollBar.get(), Code, Pos);
    else
        ScrollAxisByCell(FVertAxis.get(), FVertScrollBar.get(), Code, Pos);
}

void TCustomGridEh::ScrollAxisByPixel(TGridAxisDataEh* A, TGridScrollBarEh* Bar, int Code, int64_t Pos)
{
    // Works out a pixel delta from the code and clamps the sum through CheckRolStartVisPos. Line
    // steps use GetScrollStep and pages the client length; 6 goes back to 0, and 7 moves by the
    // visible stop minus start. Codes 4 and 5 jump to Pos, with 5 doing so only while Tracking is
    // set and otherwise giving a delta of 0. Other codes change nothing.
    int64_t delta = 0;
    switch (Code) {
    case 0: delta = -A->GetScrollStep(); break;
    case 1: delta = A->GetScrollStep(); break;
    case 2: delta = -A->RolClientLen(); break;
    case 3: delta = A->RolClientLen(); break;
    case 6: delta = -A->RolStartVisPos(); break;
    case 7: delta = A->RolStopVisPos() - A->RolStartVisPos(); break;
    case 4: delta = Pos - A->RolStartVisPos(); break;
    case 5: delta = Bar->Tracking() ? Pos - A->RolStartVisPos() : 0; break;
    default: return;
    }
    A->SetRolStartVisPos(A->CheckRolStartVisPos(A->RolStartVisPos() + delta));
}

void TCustomGridEh::ScrollAxisByCell(TGridAxisDataEh* A, TGridScrollBarEh* Bar, int Code, int64_t Pos)
{
    int target = 0;
    switch (Code) {
    case 0:
        // A line back from a partly scrolled cell first shows that cell whole; from a cell start
        // it goes to the previous cell.
        target = A->RolStartVisCelOfst() > 0 ? A->RolStartVisCel() : A->RolStartVisCel() - 1;
        break;
    case 1:
        target = A->RolStartVisCel() + 1;
        break;
    case 2: {
        // A page back looks up the cell one client length earlier; when that spot falls inside a
        // cell, the cell that would be cut off is skipped.
        const int64_t p = A->RolStartVisPos() - A->RolClientLen();
        int cel = 0, ofs = 0;
        A->RolCellAtPos(p, cel, ofs);
        target = ofs > 0 ? cel + 1 : cel;
        break;
    }
    case 3: {
        const int last = A->RolLastVisCel();
        const bool whole = last == A->RolLastFullVisCel();
        // A page forward starts at the last visible cell, or at the one after it when that last
        // cell is fully visible.
        target = whole ? last + 1 : last;
        // A single cell longer than the room would never leave the top.
        if (target <= A->RolStartVisCel())
            target = A->RolStartVisCel() + 1;
        break;
    }
    case 6: target = 0; break;
    case 7: target = A->RolCelCount(); break;
    case 4:
    case 5: {
        if (Code == 5 && !Bar->Tracking())
            return;
        // A position at the end or past it (a scaled bar's last unit) shows the last row whole.
        if (Pos >= A->RolLen() - A->RolClientLen()) {
            target = A->RolCelCount() - 1;
        } else {
            int cel = 0, ofs = 0;
            A->RolCellAtPos(Pos, cel, ofs);
            // Otherwise the thumb snaps to the nearer cell start: in a 30 px cell an offset of 16
            // goes to the next cell, while 15 stays.
            target = (cel < A->RolCelCount() && ofs * 2 > A->RolCelLens(cel)) ? cel + 1 : cel;
        }
        break;
    }
    default: return;
    }
    A->SafeSetRolStartVisCel(target, sstByPixelEh);
}

void TCustomGridEh::ScrollCellIntoView(TGridCoord ACoord, bool Horz, bool Vert)
{
    if (!HandleAllocated())
        return;
    int64_t x = HorzScrollPos(), y = VertScrollPos();
    // Positions count from the first scrolling cell, so the coordinate drops the fixed count, and
    // the room is the span between the fixed and the contra cells. A cell ahead of the view
    // scrolls to its start. A cell ending past the room is brought to end at the room's end,
    // unless that would hide its start. For a cell at 400, 50 long, with a room of 300 and start
    // 0, S becomes 150.
    auto intoView = [](TGridAxisDataEh* A, int Index, int64_t& S) {
        const int r = Index - A->FixedCelCount();
        const int64_t p = A->RolLocCelPosArr(r);
        const int64_t l = A->RolCelLens(r);
        const int64_t w = A->ContraStart() - A->FixedBoundary();
        if (p < S) {
            S = p;
        } else if (p + l > S + w) {
            S = p + l - w;
            if (S > p)
                S = p;
        }
    };
    // Fixed and out-of-range coordinates are not scrolled into view on that axis.
    if (Horz && ACoord.X >= FixedColCount() && ACoord.X < ColCount())
        intoView(FHorzAxis.get(), ACoord.X, x);
    if (Vert && ACoord.Y >= FixedRowCount() && ACoord.Y < RowCount())
        intoView(FVertAxis.get(), ACoord.Y, y);
    // On cell-stepping axes the position ends on a cell start, moved forward when inside a cell;
    // both positions are clamped to between 0 and the axis length.
    if (!HorzSmoothStep())
        x = AlignedScrollPos(FHorzAxis.get(), x, true);
    FHorzAxis->SetRolStartVisPos(std::clamp<int64_t>(x, 0, FHorzAxis->RolLen()));
    if (!VertSmoothStep())
        y = AlignedScrollPos(FVertAxis.get(), y, true);
    FVertAxis->SetRolStartVisPos(std::clamp<int64_t>(y, 0, FVertAxis->RolLen()));
}

// Builds the old position pair with the other axis's current position, as if only this axis moved.
void TCustomGridEh::AxisScrollPosChanged(TGridAxisDataEh* Axis, int64_t OldPos)
{
    if (Axis == FHorzAxis.get())
        ScrollPositionChanged(OldPos, VertScrollPos());
    else
        ScrollPositionChanged(HorzScrollPos(), OldPos);
}

bool TCustomGridEh::FullRepaintOnScroll()
{
    // The background picture is placed against the client area, not the cells, so copying pixels
    // would carry it along; while it shows, every scroll repaints everything.
    return FBackgroundData->Showing();
}

void TCustomGridEh::ScrollPositionChanged(int64_t OldHorzPos, int64_t OldVertPos)
{
    // The bars follow the new position even before the window exists.
    UpdateScrollBars();
    if (!HandleAllocated())
        return;
    if (FEditorMode && FInplaceEdit && CanEditShow())
        UpdateEditor();
    // The pointer stays still while cells move under it, so hot tracking is redone from the
    // current cursor spot.
    TPoint cp;
    GetCursorPos(cp);
    cp = ScreenToClient(cp);
    UpdateHotTrack(cp.X, cp.Y);
    if (FullRepaintOnScroll()) {
        Invalidate();
        AfterScrollPositionChanged();
        return;
    }
    // A positive delta means the view moved back, and the window contents shift right or down:
    // going from 140 to 100 gives dh = 40.
    const int64_t dh = OldHorzPos - HorzScrollPos();
    const int64_t dv = OldVertPos - VertScrollPos();
    if (dh != 0 && dv == 0) {
        // A move of a whole page or more leaves nothing to reuse, so everything repaints.
        // Otherwise only the scrolling area between the fixed cells and the visible boundary is
        // shifted, and SW_INVALIDATE marks the strip it uncovers.
        if (std::llabs(dh) >= FHorzAxis->RolClientLen()) {
            Invalidate();
        } else if (!UseRightToLeftAlignment()) {
            TRect r(FHorzAxis->FixedBoundary(), FVertAxis->GridClientStart(), FHorzAxis->RolInClientBoundary(),
                    FVertAxis->GridClientStop());
            ScrollWindowEx(Handle(), int(dh), 0, &r, &r, nullptr, nullptr, SW_INVALIDATE);
        } else {
            // Right to left, the area is mirrored across the client width and the shift changes
            // sign.
            const int cw = ClientWidth();
            TRect r(cw - FHorzAxis->GridClientStop(), FVertAxis->GridClientStart(), cw - FHorzAxis->FixedBoundary(),
                    FVertAxis->GridClientStop());
            ScrollWindowEx(Handle(), int(-dh), 0, &r, &r, nullptr, nullptr, SW_INVALIDATE);
        }
    } else if (dv != 0 && dh == 0) {
        if (std::llabs(dv) >= FVertAxis->RolClientLen()) {
            Invalidate();
        } else {
            TRect r(FHorzAxis->GridClientStart(), FVertAxis->FixedBoundary(), FHorzAxis->GridClientStop(),
                    FVertAxis->ContraStart());
            if (UseRightToLeftAlignment()) {
                // The left and right edges are reflected into right-to-left coordinates and
                // swapped, so Left stays the smaller one.
                const int l = FHorzAxis->RightToLeftReflect(r.Right), rr = FHorzAxis->RightToLeftReflect(r.Left);
                r.Left = l;
                r.Right = rr;
            }
            ScrollWindowEx(Handle(), 0, int(dv), &r, &r, nullptr, nullptr, SW_INVALIDATE);
        }
    } else if (dv != 0 && dh != 0) {
        // Diagonal moves are not shifted; the whole grid repaints.
        Invalidate();
    }
    AfterScrollPositionChanged();
}

// ---------------------------------------------------------------- wheel and panning

bool TCustomGridEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    bool handled = false;
    // A handler that sets handled takes over; otherwise the grid scrolls, and the wheel is
    // reported as used either way.
    if (OnMouseWheelDown)
        OnMouseWheelDown(this, Shift, MousePos, handled);
    if (handled)
        return true;
    TGridAxisDataEh* A = FVertAxis.get();
    if (VertSmoothStep()) {
        // Pixel mode moves by the wheel step, or by a client length with Ctrl; cell mode moves one
        // cell, or a page with Ctrl, as a page-forward code would.
        SetTopPos(VertScrollPos() + (Shift.Contains(ssCtrl) ? A->RolClientLen() : VertWheelStep()));
    } else {
        int target;
        if (Shift.Contains(ssCtrl)) {
            const int last = A->RolLastVisCel();
            target = last == A->RolLastFullVisCel() ? last + 1 : last;
        } else {
            target = A->RolStartVisCel() + 1;
        }
        A->SafeSetRolStartVisCel(target, sstByCellEh);
    }
    return true;
}

bool TCustomGridEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    bool handled = false;
    if (OnMouseWheelUp)
        OnMouseWheelUp(this, Shift, MousePos, handled);
    if (handled)
        return true;
    TGridAxisDataEh* A = FVertAxis.get();
    if (VertSmoothStep()) {
        SetTopPos(VertScrollPos() - (Shift.Contains(ssCtrl) ? A->RolClientLen() : VertWheelStep()));
    } else {
        int target;
        if (Shift.Contains(ssCtrl)) {
            int cel = 0, ofs = 0;
            // Ctrl pages back as page-up does in ScrollAxisByCell; a plain notch goes back one
            // line as the line-back code does.
            A->RolCellAtPos(A->RolStartVisPos() - A->RolClientLen(), cel, ofs);
            target = ofs > 0 ? cel + 1 : cel;
        } else {
            target = A->RolStartVisCelOfst() > 0 ? A->RolStartVisCel() : A->RolStartVisCel() - 1;
        }
        A->SafeSetRolStartVisCel(target, sstByPixelEh);
    }
    return true;
}

void TCustomGridEh::PanBy(TPoint Current, bool Begin)
{
    // The first call only records the anchor point.
    if (Begin) {
        FPanPoint = Current;
        return;
    }
    const int dy = Current.Y - FPanPoint.Y;
    // Vertical movement wins: when it exceeds one pixel, horizontal movement is ignored for this
    // call.
    if (std::abs(dy) > 1) {
        // A zero-height row still moves by one line per pixel rather than dividing by zero.
        const int h = std::max(1, RowHeights(TopRow()));
        // A move shorter than the top row's height returns without moving the anchor, so small
        // moves add up until they reach a row.
        if (std::abs(dy) < h)
            return;
        // One line step is taken per whole row height, in the direction that makes the content
        // follow the pointer: dragging down 50 px over 20 px rows scrolls back 2 lines.
        for (int i = std::abs(dy) / h; i > 0; --i)
            ScrollByCode(true, dy > 0 ? 0 : 1, 0, true);
        FPanPoint = TPoint(Current.X, Current.Y + dy % h);
        return;
    }
    const int dx = Current.X - FPanPoint.X;
    if (std::abs(dx) > 1) {
        // Columns work the same way, using the width of column LeftCol().
        const int w = std::max(1, ColWidths(LeftCol()));
        if (std::abs(dx) < w)
            return;
        for (int i = std::abs(dx) / w; i > 0; --i)
            ScrollByCode(false, dx > 0 ? 0 : 1, 0, true);
        FPanPoint = TPoint(Current.X + dx % w, Current.Y);
    }
}
