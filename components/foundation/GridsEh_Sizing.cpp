// Sizing rows and columns by their boundary lines and moving them by their fixed cells.
#include "GridsEh.h"

#include "GridToolCtrlsEh.h"

#include <algorithm>

// Hit-tests Pos against the cell boundaries of one axis, in the fixed, rolling and trailing contra
// areas. At the first match it sets State, SizingPos and SizingIndex. SizingOfs is the boundary
// minus Pos, so it is negative when the pointer is past the line. When nothing matches, the out
// parameters are left as the caller set them.
void TCustomGridEh::LineSearch(TGridAxisDataEh* A, int Pos, TGridStateEh AState, bool IncludeFixed, int T,
                               TGridStateEh& State, int& SizingIndex, int& SizingPos, int& SizingOfs)
{
    // The tolerance window around boundary e is [e-d, e+T-d]. For T=7, d=3, so it covers e-3 to
    // e+4. For T=5, d=2, so it covers e-2 to e+3. A T below 1 gives d=0.
    const int d = T < 1 ? 0 : T / 2;
    auto hit = [&](int e, int index) {
        if (e - d <= Pos && Pos <= e + T - d) {
            State = AState;
            SizingPos = e;
            SizingOfs = e - Pos;
            SizingIndex = index;
            return true;
        }
        return false;
    };
    // 1. fixed (or only the frozen) cells
    int first = IncludeFixed ? 0 : A->FixedCelCount() - A->FrozenCelCount();
    int x = IncludeFixed ? A->GridClientStart() : A->FixedBoundary() - A->FrozenLen();
    // The loop stops once x reaches GridClientStop, so fixed boundaries outside the client area
    // are never tested.
    for (int i = first; i < A->FixedCelCount() && x < A->GridClientStop(); ++i) {
        x += A->FixedCelLens(i);
        if (hit(x, i))
            return;
    }
    // 2. visible rolling cells ending before the contra area
    const int contra = A->ContraStart();
    // x starts before FixedBoundary by the hidden part of the partly scrolled first cell, so
    // adding that cell's length gives its visible right edge.
    x = A->FixedBoundary() - A->RolStartVisCelOfst();
    for (int r = A->RolStartVisCel(); r < A->RolCelCount() && x < contra; ++r) {
        x += A->RolCelLens(r);
        // A boundary at or past the contra start is left to steps 3 and 4. A rolling cell can
        // therefore not take a line that touches the contra area.
        if (x >= contra)
            break;
        if (hit(x, r + A->FixedCelCount()))
            return;
    }
    // 3. the last rolling cell cut by the contra area
    const int rib = A->RolInClientBoundary();
    // Only the left half of the window is tested here, and the right half belongs to the first
    // contra cell below. When Pos equals contra, both tests match, and this one runs first.
    if (rib == contra && rib - d <= Pos && Pos <= rib) {
        hit(rib, A->RolLastVisCel() + A->FixedCelCount());
        return;
    }
    // 4. the first contra cell is sized by its leading edge
    if (A->ContraCelCount() > 0 && Pos >= contra && Pos <= contra + d) {
        State = AState;
        SizingPos = contra;
        SizingOfs = contra - Pos;
        // CelCount() is the first index past the ordinary cells and stands for contra cell 0.
        // CalcSizingLength measures indexes from there by their leading edge.
        SizingIndex = A->CelCount();
        return;
    }
    // 5. boundaries between contra cells size the cell after them
    x = contra;
    // The boundary after contra cell i is the leading edge of cell i+1, hence the index
    // CelCount()+i+1. The trailing edge of the last contra cell is never tested.
    for (int i = 0; i + 1 < A->ContraCelCount() && x < A->GridClientStop(); ++i) {
        x += A->ContraCelLens(i);
        if (hit(x, A->CelCount() + i + 1))
            return;
    }
}

// Decides whether point X,Y is on a column boundary within the title rows or on a row boundary
// within the fixed columns. Column sizing uses a 7-pixel window and row sizing a 5-pixel window.
void TCustomGridEh::CalcSizingState(int X, int Y, TGridStateEh& State, int& SizingIndex, int& SizingPos,
                                    int& SizingOfs)
{
    // These defaults stand when sizing is disabled or no boundary is hit.
    State = gsNormalEh;
    SizingIndex = -1;
    TGridOptionsEh opts = FOptions;
    // In design mode FDesignOptionsBoost can enable sizing options that FOptions lacks.
    if (Designing())
        opts = opts | FDesignOptionsBoost;
    if (!opts.Contains(goRowSizingEh) && !opts.Contains(goColSizingEh))
        return;
    // Cell positions are brought up to date before any axis geometry is read.
    CheckUpdateCellPositions();
    TGridAxisDataEh* h = FHorzAxis.get();
    TGridAxisDataEh* v = FVertAxis.get();
    const bool rtl = UseRightToLeftAlignment();
    // In right-to-left layout X is mirrored so the axis still runs from its start. For example,
    // ClientWidth 500 and X 120 give xl 380.
    const int xl = rtl ? ClientWidth() - X : X;
    const int colStart = CanSizeFixedCols() ? h->GridClientStart() : h->FixedBoundary() - h->FrozenLen();
    // Once xl is past colStart and column sizing is on, rows are never tested for this point, even
    // if Y misses the title rows.
    if (xl > colStart && opts.Contains(goColSizingEh)) {
        if (Y >= v->GridClientStart() && Y < v->FixedBoundary() - v->FrozenLen())
            LineSearch(h, xl, gsColSizingEh, CanSizeFixedCols(), 7, State, SizingIndex, SizingPos, SizingOfs);
    } else if (Y > v->FixedBoundary() - v->FrozenLen() && opts.Contains(goRowSizingEh) &&
               xl < h->FixedBoundary() - h->FrozenLen()) {
        LineSearch(v, Y, gsRowSizingEh, CanSizeFixedRows(), 5, State, SizingIndex, SizingPos, SizingOfs);
    }
}

// While a sizing or moving operation is in progress, that state is returned unchanged. Otherwise
// the hit-test result is returned, and the index and position it found are discarded.
TGridStateEh TCustomGridEh::GetSizingStateAt(int X, int Y)
{
    if (FGridState != gsNormalEh)
        return FGridState;
    TGridStateEh state = gsNormalEh;
    int idx = 0, pos = 0, ofs = 0;
    CalcSizingState(X, Y, state, idx, pos, ofs);
    return state;
}

void TCustomGridEh::GetSizingBounds(int& Start, int& Stop)
{
    // The line spans the cross axis. A column line runs over the vertical client range, and a row
    // line over the horizontal one.
    if (FGridState == gsColSizingEh) {
        Start = FVertAxis->GridClientStart();
        Stop = FVertAxis->GridClientStop();
    } else if (UseRightToLeftAlignment()) {
        // In right-to-left layout Start exceeds Stop. DrawSizingLine orders them with min and max.
        Start = FHorzAxis->GridClientStop();
        Stop = 0;
    } else {
        Start = FHorzAxis->GridClientStart();
        Stop = FHorzAxis->GridClientStop();
    }
}

namespace {
// A one-pixel line over the grid's cells (drawn as an overlay, so the cells stay untouched).
class TSizingLineEh : public TCustomControl {
public:
    explicit TSizingLineEh(TComponent* AOwner) : TCustomControl(AOwner)
    {
        SetVisible(false);
        SetColor(clWindowText);
        FTabStop = false;
    }

protected:
    // Filling the whole client rectangle with Color() turns the 1-pixel-wide bounds into a solid
    // line.
    void Paint() override
    {
        Canvas()->Brush()->SetColor(Color());
        Canvas()->FillRect(ClientRect());
    }
};
}

void TCustomGridEh::DrawSizingLine()
{
    // Drawing it twice erases it.
    FSizingLineShown = !FSizingLineShown;
    // The flag flips even without a window handle, so the shown state stays paired with the
    // caller's calls.
    if (!HandleAllocated())
        return;
    // The line control is created once, on first use, and is owned by and parented to the grid.
    if (!FSizingLineControl) {
        FSizingLineControl = Create<TSizingLineEh>(this);
        FSizingLineControl->SetParent(this);
    }
    if (!FSizingLineShown) {
        FSizingLineControl->SetVisible(false);
        return;
    }
    int start = 0, stop = 0;
    GetSizingBounds(start, stop);
    const int a = std::min(start, stop), b = std::max(start, stop);
    // When sizing a row, a horizontal line is drawn at y = FSizingPos. When sizing a column, a
    // vertical line is drawn at x = FSizingPos.
    if (FGridState == gsRowSizingEh)
        FSizingLineControl->SetBounds(a, FSizingPos, b - a, 1);
    else
        FSizingLineControl->SetBounds(FSizingPos, a, 1, b - a);
    FSizingLineControl->SetVisible(true);
    // BringToFront keeps the line above the grid's other child controls.
    FSizingLineControl->BringToFront();
}

// Returns an empty rectangle when the line does not exist or is hidden.
TRect TCustomGridEh::SizingLineRect() const
{
    if (!FSizingLineControl || !FSizingLineControl->Visible())
        return TRect(0, 0, 0, 0);
    return FSizingLineControl->BoundsRect();
}

// Returns the length that FSizingIndex gets if its sizing edge is dropped at FSizingPos. For a
// fixed cell, i=1 with GridClientStart 0, a first length of 20 and FSizingPos 70 gives 50.
int TCustomGridEh::CalcSizingLength(TGridAxisDataEh* A)
{
    const int i = FSizingIndex;
    if (i < A->FixedCelCount()) {
        int start = A->GridClientStart();
        for (int k = 0; k < i; ++k)
            start += A->FixedCelLens(k);
        return FSizingPos - start;
    }
    if (i < A->CelCount()) {
        // The rolling cell's start is its position in the rolling area minus the scrolled amount.
        // It is computed in 64 bits, because rolling positions can exceed int.
        const int64_t start = A->FixedBoundary() + A->RolLocCelPosArr(i - A->FixedCelCount()) - A->RolStartVisPos();
        return int(FSizingPos - start);
    }
    // Contra cells are sized by their leading edge, so the length runs from FSizingPos to the
    // cell's trailing edge. With contra 400, a first length of 50, i = CelCount() and FSizingPos
    // 390, the result is 60.
    int end = A->ContraStart();
    for (int k = A->CelCount(); k <= i; ++k)
        end += A->ContraCelLens(k - A->CelCount());
    return end - FSizingPos;
}

// ---------------------------------------------------------------- moving

static bool RightSiteFor(TCustomGridEh* g, int MoveIndex, int Target, int X)
{
    // Moving forward puts the line on the target's right side by default.
    bool right = MoveIndex < Target;
    // When a zero-width column moves onto the first visible column after the run of zero-width
    // columns, a pointer in that column's left half puts the line on its left instead.
    if (g->ColWidths(MoveIndex) == 0) {
        int first = MoveIndex + 1;
        while (first < g->ColCount() && g->ColWidths(first) == 0)
            ++first;
        if (Target == first) {
            const TRect r = g->CellRectEx(Target, 0);
            if (X < (r.Left + r.Right) / 2)
                right = false;
        }
    }
    return right;
}

void TCustomGridEh::BeginMoveAt(int MoveIndex, int X, int Y)
{
    FMoveIndex = MoveIndex;
    const TGridCoord cell = CellAtPoint(X, Y);
    FMovePos = cell.X;
    // CellAtPoint gives -1 past the last rolling cell, and that case targets the last column.
    if (cell.X == -1 && X > FHorzAxis->RolInClientBoundary())
        FMovePos = ColCount() - 1;
    // The target is clamped to LeftCol, so the move line never starts in the fixed columns.
    if (FMovePos < LeftCol())
        FMovePos = LeftCol();
    FMovePosRightSite = RightSiteFor(this, FMoveIndex, FMovePos, X);
    FGridState = gsColMovingEh;
    Repaint();
    DrawMoveLine();
    // The grid timer keeps the move going while the pointer stays still, for example to keep
    // scrolling.
    StartGridTimer(60);
}

void TCustomGridEh::BeginRowMove(int Index)
{
    // A row move starts with its target at the row itself.
    FMoveIndex = FMovePos = Index;
    FGridState = gsRowMovingEh;
    Repaint();
    DrawMoveLine();
    StartGridTimer(60);
}

void TCustomGridEh::TrackMoveLine(int Pos, int Target, TPoint Point, bool IsVert)
{
    TGridAxisDataEh* A = IsVert ? FVertAxis.get() : FHorzAxis.get();
    if (!IsVert && UseRightToLeftAlignment())
        Pos = ClientWidth() - Pos;
    const int startCel = A->StartVisCel();
    const bool rightSite = IsVert ? FMoveIndex < Target : RightSiteFor(this, FMoveIndex, Target, Pos);
    // Nothing changes, so the line is not redrawn.
    if (Target == FMovePos && rightSite == FMovePosRightSite)
        return;
    // The view is unscrolled and the target is already the first visible cell, so the fixed area
    // has nothing more to reveal.
    if (A->RolStartVisPos() == 0 && FMovePos == startCel && Pos < A->FixedBoundary())
        return;
    // The target is already the last cell, and the pointer beyond the contra start cannot move it
    // further.
    if (FMovePos == A->CelCount() - 1 && Pos > A->ContraStart())
        return;
    if (Pos < A->FixedBoundary()) {
        // Held over the fixed cells the view scrolls back until the first rolling cell shows,
        // so a cell can be moved before those scrolled out.
        if (FMovePos > A->FixedCelCount() || A->RolStartVisCelOfst() > 0) {
            ScrollByCode(IsVert, 0, 0, false);
            Repaint();
        }
        Target = A->StartVisCel();
    } else if (Pos < A->ContraStart()) {
        // For columns, -1 past the rolling cells means the last cell. Any other -1 keeps the
        // current target.
        if (!IsVert && Target == -1 && Pos > A->RolInClientBoundary())
            Target = A->CelCount() - 1;
        if (Target < 0)
            Target = FMovePos;
    } else {
        // Past the rolling cells, over the trailing cells too: a cell never moves into another area.
        const int lastFull = A->RolLastFullVisCel() + A->FixedCelCount();
        // The view scrolls only while the target is the last fully visible cell and cells remain
        // beyond it.
        if (FMovePos == lastFull && FMovePos != A->CelCount() - 1) {
            ScrollByCode(IsVert, 1, 0, false);
            Repaint();
        }
        Target = A->RolLastFullVisCel() + A->FixedCelCount();
    }
    // CanMoveRowTo or CanMoveColTo can refuse a target. The old FMovePos is then kept, but the
    // line is still redrawn.
    const bool accepted = IsVert ? CanMoveRowTo(FMoveIndex, Target, Point) : CanMoveColTo(FMoveIndex, Target, Point);
    if (accepted) {
        FMovePos = Target;
        FMovePosRightSite = IsVert ? FMoveIndex < Target : RightSiteFor(this, FMoveIndex, Target, Pos);
    }
    DrawMoveLine();
}

void TCustomGridEh::DrawMoveLine()
{
    if (FGridState == gsRowMovingEh) {
        const TRect r = CellRectEx(0, FMovePos);
        // A row moving down marks the bottom edge of its target, and a row moving up marks the top
        // edge.
        const int y = FMoveIndex < FMovePos ? r.Bottom : r.Top;
        FMoveLineRect = TRect(FHorzAxis->GridClientStart(), y, FHorzAxis->GridClientStart() + FHorzAxis->GridClientLen(), y + 1);
        ShowMoveLineWindow(TPoint(FMoveLineRect.Left, y), false, FMoveLineRect.Width());
    } else if (FGridState == gsColMovingEh) {
        const TRect r = CellRectEx(FMovePos, 0);
        // In right-to-left layout the side is swapped, because the visual right of a cell is its
        // Left minus 1.
        int x = FMovePosRightSite ? r.Right : r.Left - 1;
        if (UseRightToLeftAlignment())
            x = FMovePosRightSite ? r.Left - 1 : r.Right;
        // With goExtendVertLinesEh the line stops where the rolling rows end instead of spanning
        // the whole client height.
        const int len = FOptions.Contains(goExtendVertLinesEh)
                            ? FVertAxis->RolInClientBoundary() - FVertAxis->GridClientStart()
                            : FVertAxis->GridClientLen();
        FMoveLineRect = TRect(x, FVertAxis->GridClientStart(), x + 1, FVertAxis->GridClientStart() + len);
        ShowMoveLineWindow(TPoint(x, FMoveLineRect.Top), true, len);
    }
}

void TCustomGridEh::ShowMoveLineWindow(TPoint Pos, bool Vert, int Length)
{
    if (!HandleAllocated())
        return;
    TGridMoveLineEh* line = GetGridMoveLine();
    // A visible line of the same orientation is only moved. Otherwise it is shown anew with its
    // length.
    if (line->Visible() && line->IsVert() == Vert)
        line->MoveToFor(this, Pos);
    else
        line->StartShow(this, Pos, Vert, Length, nullptr);
}

void TCustomGridEh::HideMoveLine()
{
    // The rectangle is cleared even when no handle exists, so the grid no longer treats a move
    // line as present.
    FMoveLineRect = TRect(0, 0, 0, 0);
    if (HandleAllocated())
        GetGridMoveLine()->SetVisible(false);
}

// Returns the timer interval in milliseconds while a column is dragged. The interval grows as the
// pointer nears the edge.
int TCustomGridEh::ColMoveTimerInterval(int X, int ScreenX, int DesktopWidth, bool ScrolledRight)
{
    auto formula = [](int R, int O) {
        // R is the available room, capped at 200, and O is how far the pointer is past the edge.
        // R=200 and O=50 give div 40 and 200/40*1.5+60 = 67. Any O of 10 or less gives 200*1.5+60
        // = 360.
        const int div = O > 10 ? O - 10 : 1;
        return int(double(R) / div * 1.5) + 60;
    };
    if (FMovePos >= 0 && FMovePos < FixedColCount())
        return 60;
    const int fb = FHorzAxis->FixedBoundary(), cs = FHorzAxis->ContraStart();
    // Adding screenOfs converts a client x into a screen x.
    const int screenOfs = ScreenX - X;
    if (X < fb) {
        const int screenFb = screenOfs + fb;
        const int R = std::min(screenFb, 200);
        const int O = std::min(screenFb - ScreenX, R);
        return formula(R, O);
    }
    if (X > cs) {
        const int screenCs = screenOfs + cs;
        // Past the contra start, the room is the distance from the contra start to the right edge
        // of the desktop.
        const int R = std::min(DesktopWidth - screenCs, 200);
        const int O = std::min(ScreenX - screenCs, R);
        return formula(R, O);
    }
    // Inside the rolling area a wait of 360 follows a right scroll, and 60 applies otherwise.
    if (ScrolledRight)
        return 360;
    return 60;
}
