/*
 * Exercises a Windows-GDI-style drawing layer that paints into Qt images: rectangle helpers, the
 * system colour table, text metrics, DrawText layout, edges and frame controls, clipping, lines,
 * right-to-left mirroring, XOR focus rects, alpha blending, and number text measured and painted
 * the way Qt shapes it. Most tests build a Canvas, a white QImage with a device context bound to
 * it, an 11-pixel DejaVu Sans font and a transparent background. They draw through the context,
 * call Done to release it, and then inspect pixels with InkBox and Rgb. Pixel expectations are
 * exact, so a change to rounding or mapping shows up at once.
 */
#include "platform/vcl/VclTestSupport.h"

#include "platform/winapi/WinGdi.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <cstdint>
#include <vector>

using namespace vcltest;

TEST(Rects, OperationsFollowExclusiveEdges)
{
    TRect r;
    // Right and bottom edges are exclusive, so zero width is empty, and an inverted rect counts as
    // empty too.
    EXPECT_TRUE(IsRectEmpty(TRect(0, 0, 0, 10)));
    EXPECT_TRUE(IsRectEmpty(TRect(5, 5, 4, 9)));   // inverted
    EXPECT_FALSE(IsRectEmpty(TRect(0, 0, 1, 1)));
    EXPECT_TRUE(IntersectRect(r, TRect(0, 0, 10, 10), TRect(5, 5, 20, 20)));
    EXPECT_EQ(r, TRect(5, 5, 10, 10));
    // Rects that only share the edge x = 10 do not intersect, and the result is cleared to an
    // empty TRect.
    EXPECT_FALSE(IntersectRect(r, TRect(0, 0, 10, 10), TRect(10, 0, 20, 10)));   // touching only
    EXPECT_EQ(r, TRect());
    EXPECT_TRUE(UnionRect(r, TRect(0, 0, 0, 0), TRect(3, 4, 5, 6)));             // empty ignored
    EXPECT_EQ(r, TRect(3, 4, 5, 6));
    EXPECT_TRUE(UnionRect(r, TRect(0, 0, 2, 2), TRect(3, 4, 5, 6)));
    EXPECT_EQ(r, TRect(0, 0, 5, 6));
    // The left and top edges are inside the rect; x = 10 lies on the exclusive right edge.
    EXPECT_TRUE(PtInRect(TRect(0, 0, 10, 10), TPoint(0, 9)));
    EXPECT_FALSE(PtInRect(TRect(0, 0, 10, 10), TPoint(10, 5)));
    r = TRect(1, 1, 3, 3);
    // Traced: (1,1,3,3) inflated by 1 and 2 becomes (0,−1,4,5), and offset by 10 it becomes
    // (10,−1,14,5).
    InflateRect(r, 1, 2);
    OffsetRect(r, 10, 0);
    EXPECT_EQ(r, TRect(10, -1, 14, 5));
    // 8·96/72 = 10.67 rounds to 11. The negative case rounds symmetrically to −11, and a zero
    // divisor gives −1.
    EXPECT_EQ(MulDiv(8, 96, 72), 11);
    EXPECT_EQ(MulDiv(-8, 96, 72), -11);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

TEST(Colours, SystemTableAndBrushes)
{
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    // An index outside the table gives 0.
    EXPECT_EQ(GetSysColor(99), 0u);
    // A brush handle equal to a colour index plus one stands for that system colour.
    EXPECT_EQ(BrushColor(HBRUSH(COLOR_BTNSHADOW + 1)), GetSysColor(COLOR_BTNSHADOW));
    // A small RGB value is not mistaken for a system colour index.
    EXPECT_EQ(BrushColor(CreateSolidBrush(RGB(5, 0, 0))), RGB(5, 0, 0));
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
}

namespace {
struct Canvas {
    // Img is declared before DC, so it is built first and the context binds to an image that
    // already exists.
    QImage Img;
    HDC DC;
    explicit Canvas(int w = 200, int h = 100) : Img(WhiteImage(w, h)), DC(CreateDCForImage(&Img))
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(11);
        DCSetFont(DC, f);
        SetBkMode(DC, TRANSPARENT);
    }
    ~Canvas() { DeleteDC(DC); }
    // Releases the context before returning the pixels so that all drawing is finished. DC is
    // nulled so the destructor does not get the freed handle.
    QImage Done()
    {
        DeleteDC(DC);
        DC = nullptr;
        return Img;
    }
    int LineH()
    {
        TTextMetric tm;
        GetTextMetrics(DC, tm);
        return tm.tmHeight;
    }
    int W(const QString& s)
    {
        TSize sz;
        GetTextExtentPoint32(DC, s, sz);
        return sz.cx;
    }
};
}

// The line height that text extents give is ascent + descent; the em height (the font's size in
// pixels) is that less the internal leading, which one-line measures of the grids count on.
TEST(TextMetrics, TheEmHeightIsTheFontSizeAndTheInternalLeadingTheRestOfTheLine)
{
    // The point cases, 8 and 12, expect the same ems, 11 and 16, as the pixel cases.
    struct Case {
        int pixels, points;
        int em;
    };
    for (const Case& k : {Case{11, 0, 11}, Case{16, 0, 16}, Case{0, 8, 11}, Case{0, 12, 16}}) {
        SCOPED_TRACE(k.pixels ? k.pixels : k.points);
        Canvas c;
        QFont f(QStringLiteral("DejaVu Sans"));
        if (k.pixels)
            f.setPixelSize(k.pixels);
        else
            f.setPointSize(k.points);
        DCSetFont(c.DC, f);
        TTextMetric tm;
        GetTextMetrics(c.DC, tm);
        TSize wg;
        GetTextExtentPoint32(c.DC, QStringLiteral("Wg"), wg);
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        EXPECT_EQ(wg.cy, tm.tmHeight);
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, k.em);
        EXPECT_GT(tm.tmInternalLeading, 0);
        EXPECT_GE(tm.tmExternalLeading, 0);
    }
}

// Each case starts with a zero-height rect at top 20. DT_CALCRECT returns the height and moves
// Bottom down by lines × line height. CR-LF and a bare LF both break lines, DT_SINGLELINE ignores
// them, and an empty text still counts one line.
TEST(DrawText, CalcRectGivesLineHeightsAndWidths)
{
    Canvas c;
    const int h = c.LineH();
    ASSERT_GT(h, 8);
    struct Case { const char* Text; UINT Flags; int Width; int Lines; };
    const Case cases[] = {
        {"one", DT_SINGLELINE, 100, 1},
        {"one\r\ntwo\nthree", 0, 100, 3},
        {"one\r\ntwo", DT_SINGLELINE, 100, 1},
        {"alpha beta gamma delta", DT_WORDBREAK, 1000, 1},
        {"", 0, 100, 1},
    };
    for (const Case& k : cases) {
        TRect r(10, 20, 10 + k.Width, 20);
        const int got = DrawText(c.DC, QString::fromUtf8(k.Text), -1, r, k.Flags | DT_CALCRECT | DT_NOPREFIX);
        EXPECT_EQ(got, k.Lines * h) << k.Text;
        EXPECT_EQ(r.Bottom, 20 + k.Lines * h) << k.Text;
        EXPECT_EQ(r.Top, 20);
    }
    // A rect only 1 wide is widened to the text's measured width.
    TRect r(0, 0, 1, 0);
    DrawText(c.DC, QStringLiteral("abc"), -1, r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(r.Right, c.W(QStringLiteral("abc")));
}

TEST(DrawText, WordBreakSplitsAtBlanksAndCutsLongWords)
{
    Canvas c;
    const int h = c.LineH();
    const int wAlpha = c.W(QStringLiteral("alpha beta"));
    // Two pixels more than "alpha beta", so the two words fit and "gamma" wraps.
    TRect r(0, 0, wAlpha + 2, 0);
    // "alpha beta" fits, "gamma" goes to the next line.
    EXPECT_EQ(DrawText(c.DC, QStringLiteral("alpha beta gamma"), -1, r, DT_WORDBREAK | DT_CALCRECT), 2 * h);
    EXPECT_LE(r.Right, wAlpha + 2);
    // A word wider than the room is cut by characters, never lost.
    TRect narrow(0, 0, c.W(QStringLiteral("WW")) + 1, 0);
    EXPECT_EQ(DrawText(c.DC, QStringLiteral("WWWWWW"), -1, narrow, DT_WORDBREAK | DT_CALCRECT), 3 * h);
    // Margins take room away.
    DRAWTEXTPARAMS p;
    p.iLeftMargin = 5;
    p.iRightMargin = 5;
    TRect m(0, 0, wAlpha + 2, 0);
    EXPECT_EQ(DrawTextEx(c.DC, QStringLiteral("alpha beta"), -1, m, DT_WORDBREAK | DT_CALCRECT, &p), 2 * h);
    EXPECT_EQ(p.uiLengthDrawn, 10u);
}

TEST(DrawText, AlignmentPlacesInk)
{
    for (UINT align : {UINT(DT_LEFT), UINT(DT_CENTER), UINT(DT_RIGHT)}) {
        Canvas c(200, 40);
        const int w = c.W(QStringLiteral("Test"));
        TRect r(10, 5, 190, 35);
        // The rect is 180 wide and 30 high. With DT_VCENTER the result is the centred text's top
        // offset, (30 − h)/2, plus one line height.
        const int ret = DrawText(c.DC, QStringLiteral("Test"), -1, r, align | DT_SINGLELINE | DT_VCENTER);
        const int h = c.LineH();
        EXPECT_EQ(ret, (30 - h) / 2 + h);
        const QRect ink = InkBox(c.Done());
        ASSERT_FALSE(ink.isEmpty());
        // Left starts at 10, right at 190 − w, and centred at 10 plus half the spare 180 − w. The
        // tolerance of 2 allows for glyph side bearings.
        const int start = align == DT_LEFT ? 10 : align == DT_RIGHT ? 190 - w : 10 + (180 - w) / 2;
        EXPECT_NEAR(ink.left(), start, 2) << align;
        EXPECT_LE(ink.right(), start + w) << align;
        EXPECT_GE(ink.top(), 5 + (30 - h) / 2);
    }
}

TEST(DrawText, EveryClippedCallDrawsInTheContextsFont)
{
    // The first call's clip is undone after it; later calls must not fall back to the
    // painter's own font.
    Canvas c(300, 60);
    const QString text = QStringLiteral("Дубликаты проводок филиал");
    const int w = c.W(text);
    for (int top : {0, 30}) {
        TRect r(0, top, 300, top + 30);
        DrawText(c.DC, text, -1, r, DT_SINGLELINE | DT_VCENTER);
    }
    const QImage img = c.Done();
    const QRect first = InkBox(img.copy(0, 0, 300, 30));
    const QRect second = InkBox(img.copy(0, 30, 300, 30));
    ASSERT_FALSE(first.isEmpty());
    // Both bands must hold the same ink size, so the second call also drew in the context's font.
    EXPECT_EQ(second.width(), first.width());
    EXPECT_EQ(second.height(), first.height());
    EXPECT_LE(second.right(), w);
}

TEST(DrawText, EndEllipsisFitsTheRoom)
{
    Canvas c(300, 30);
    // The room is the width of "abcdef", so the 16-letter text must be cut.
    const int room = c.W(QStringLiteral("abcdef"));
    TRect calc(0, 0, room, 0);
    DrawText(c.DC, QStringLiteral("abcdefghijklmnop"), -1, calc, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    // The ellipsis result fits the room yet is wider than "..." alone, so some letters are kept.
    EXPECT_LE(calc.Width(), room);
    EXPECT_GT(calc.Width(), c.W(QStringLiteral("...")));
    // Without the flag the text keeps its full width and is clipped when drawn.
    TRect r(0, 0, room, 20);
    DrawText(c.DC, QStringLiteral("abcdefghijklmnop"), -1, r, DT_SINGLELINE);
    EXPECT_LE(InkBox(c.Done()).right(), room - 1);
}

TEST(DrawText, TabsExpandToStopsAndPrefixesUnderline)
{
    Canvas c;
    TTextMetric tm;
    GetTextMetrics(c.DC, tm);
    TRect r(0, 0, 400, 0);
    DrawText(c.DC, QStringLiteral("a\tb"), -1, r, DT_CALCRECT | DT_EXPANDTABS | DT_SINGLELINE);
    // The default tab stop is 8 average character widths, so "a" lies inside the first stop and
    // "b" starts at the stop.
    EXPECT_EQ(r.Width(), 8 * tm.tmAveCharWidth + c.W(QStringLiteral("b")));
    DRAWTEXTPARAMS p;
    // iTabLength sets the stop in average character widths, here 2.
    p.iTabLength = 2;
    TRect r2(0, 0, 400, 0);
    DrawTextEx(c.DC, QStringLiteral("a\tb"), -1, r2, DT_CALCRECT | DT_EXPANDTABS | DT_SINGLELINE, &p);
    EXPECT_EQ(r2.Width(), 2 * tm.tmAveCharWidth + c.W(QStringLiteral("b")));
    // "&&" is one ampersand; a single '&' takes no room.
    TRect a(0, 0, 400, 0), b(0, 0, 400, 0);
    DrawText(c.DC, QStringLiteral("&Save && go"), -1, a, DT_CALCRECT | DT_SINGLELINE);
    DrawText(c.DC, QStringLiteral("Save & go"), -1, b, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(a.Width(), b.Width());
}

TEST(DrawEdge, RaisedAndSunkenRings)
{
    Canvas c(20, 20);
    TRect r(0, 0, 10, 10);
    // Raised: the outer ring is light at top-left and dark shadow at bottom-right, with highlight
    // and shadow inside; sunken swaps them. The bottom and right edges take the corners, so (0,9)
    // is dark shadow while (0,8) is light.
    DrawEdge(c.DC, r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    TRect s(10, 10, 20, 20);
    // BF_ADJUST shrinks the rect by the two-pixel edge on every side: (10,10,20,20) becomes
    // (12,12,18,18).
    DrawEdge(c.DC, s, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    EXPECT_EQ(s, TRect(12, 12, 18, 18));
    const QImage img = c.Done();
    struct Probe { int X, Y; int Color; };
    const Probe probes[] = {
        {0, 0, COLOR_3DLIGHT}, {0, 8, COLOR_3DLIGHT}, {9, 0, COLOR_3DDKSHADOW}, {0, 9, COLOR_3DDKSHADOW},
        {9, 9, COLOR_3DDKSHADOW}, {1, 1, COLOR_BTNHIGHLIGHT}, {8, 1, COLOR_BTNSHADOW}, {1, 8, COLOR_BTNSHADOW},
        {5, 5, COLOR_BTNFACE},
        {10, 10, COLOR_BTNSHADOW}, {19, 19, COLOR_BTNHIGHLIGHT}, {11, 11, COLOR_3DDKSHADOW}, {18, 18, COLOR_3DLIGHT},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(Rgb(img, p.X, p.Y), ToRgb(GetSysColor(p.Color))) << p.X << "," << p.Y;
    EXPECT_EQ(Rgb(img, 15, 15), 0xFFFFFFu);   // no middle asked
}

TEST(DrawFrameControl, CheckBoxStates)
{
    Canvas c(60, 13);
    // Three 13×13 boxes: unchecked, checked, and checked in the three-state style.
    TRect a(0, 0, 13, 13), b(20, 0, 33, 13), g(40, 0, 53, 13);
    DrawFrameControl(c.DC, a, DFC_BUTTON, DFCS_BUTTONCHECK);
    DrawFrameControl(c.DC, b, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    DrawFrameControl(c.DC, g, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_BUTTON3STATE);
    const QImage img = c.Done();
    EXPECT_EQ(Rgb(img, 0, 0), ToRgb(GetSysColor(COLOR_BTNSHADOW)));
    EXPECT_EQ(Rgb(img, 6, 6), 0xFFFFFFu);                     // empty box
    EXPECT_EQ(Rgb(img, 20 + 2 + 1 + 3, 2 + 1 + 4), 0x000000u);  // tick's low point
    // A checked three-state box draws its tick in the shadow colour over a face-coloured interior.
    EXPECT_EQ(Rgb(img, 40 + 2 + 1 + 3, 2 + 1 + 4), ToRgb(GetSysColor(COLOR_BTNSHADOW)));
    EXPECT_EQ(Rgb(img, 40 + 3, 3), ToRgb(GetSysColor(COLOR_BTNFACE)));
}

TEST(DrawFrameControl, ComboArrowIsCentredTriangle)
{
    Canvas c(17, 17);
    TRect r(0, 0, 17, 17);
    DrawFrameControl(c.DC, r, DFC_SCROLL, DFCS_SCROLLCOMBOBOX);
    const QImage img = c.Done();
    // 7 wide, 4 rows, starting at (5, 6).
    EXPECT_EQ(Rgb(img, 5, 6), 0u);
    EXPECT_EQ(Rgb(img, 11, 6), 0u);
    EXPECT_EQ(Rgb(img, 8, 9), 0u);
    EXPECT_NE(Rgb(img, 7, 9), 0u);
    EXPECT_NE(Rgb(img, 4, 6), 0u);
}

TEST(Clip, SaveIntersectRestore)
{
    Canvas c(40, 40);
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    // Returns 0 when the context has no clip region.
    EXPECT_EQ(GetClipRgn(c.DC, saved), 0);
    IntersectClipRect(c.DC, 10, 10, 20, 20);
    FillRect(c.DC, TRect(0, 0, 40, 40), CreateSolidBrush(0));
    // A null region removes the clip, so the second fill at (30,30) lands outside the 10..20 box.
    SelectClipRgn(c.DC, nullptr);
    FillRect(c.DC, TRect(30, 30, 31, 31), CreateSolidBrush(0));
    DeleteRgn(saved);
    const QImage img = c.Done();
    // The 29×29 copy leaves out the pixel at (30,30), so only the clipped fill is measured.
    EXPECT_EQ(InkBox(img.copy(0, 0, 29, 29)), QRect(10, 10, 10, 10));
    EXPECT_EQ(Rgb(img, 30, 30), 0u);
}

TEST(Lines, LineToLeavesOutTheEndPoint)
{
    Canvas c(10, 10);
    DCSetPen(c.DC, 0, 1, PS_SOLID);
    MoveToEx(c.DC, 1, 1, nullptr);
    LineTo(c.DC, 5, 1);
    LineTo(c.DC, 5, 5);
    const QImage img = c.Done();
    // Each LineTo paints from its start point and stops one short of its end. So (5,1) is painted
    // as the second segment's start, and the final end (5,5) stays white.
    EXPECT_EQ(Rgb(img, 1, 1), 0u);
    EXPECT_EQ(Rgb(img, 4, 1), 0u);
    EXPECT_EQ(Rgb(img, 5, 1), 0u);   // start of the second segment
    EXPECT_EQ(Rgb(img, 5, 4), 0u);
    EXPECT_EQ(Rgb(img, 5, 5), 0xFFFFFFu);
}

TEST(Layout, RightToLeftMirrorsFills)
{
    Canvas c(20, 4);
    SetLayout(c.DC, LAYOUT_RTL);
    FillRect(c.DC, TRect(0, 0, 3, 4), CreateSolidBrush(0));
    const QImage img = c.Done();
    // In a 20-wide mirrored context, columns 0 to 2 land on device columns 17 to 19.
    EXPECT_EQ(InkBox(img), QRect(17, 0, 3, 4));
}

// A pen line at x + 1 in a mirrored context covers the pixels a fill of column x covers; unmirrored
// it is x itself. Every pen path (single line, polyline, poly-polyline, wide pen, diagonal) agrees.
TEST(Layout, MirroredPenLinesLandOnePixelRightOfFills)
{
    enum Kind { Line, Poly, PolyPoly, WidePen, Diagonal };
    struct Case {
        Kind K;
        bool Rtl;
        TRect Fill;   // what the line must cover
    } cases[] = {
        {Line, false, TRect(5, 1, 6, 7)},     {Line, true, TRect(5, 1, 6, 7)},
        {Poly, false, TRect(5, 1, 6, 7)},     {Poly, true, TRect(5, 1, 6, 7)},
        {PolyPoly, false, TRect(5, 1, 6, 7)}, {PolyPoly, true, TRect(5, 1, 6, 7)},
        {Line, true, TRect(0, 3, 20, 4)},     {Line, true, TRect(19, 0, 20, 8)},   // edge columns
        {WidePen, true, TRect(5, 1, 6, 7)},   {Diagonal, true, TRect(5, 1, 6, 7)},
    };
    for (const Case& k : cases) {
        // Traced for column 5 at width 20: the mirrored fill lands on device column 14, and a pen
        // line at logical x 6 lands on 20 − 6 = 14 too.
        const int shift = k.Rtl ? 1 : 0;
        Canvas fill(20, 8);
        if (k.Rtl)
            SetLayout(fill.DC, LAYOUT_RTL);
        FillRect(fill.DC, k.Fill, CreateSolidBrush(0));
        // The fill is drawn on its own canvas, and its ink box is the target the pen line must
        // match.
        const QRect want = InkBox(fill.Done());

        Canvas line(20, 8);
        if (k.Rtl)
            SetLayout(line.DC, LAYOUT_RTL);
        DCSetPen(line.DC, 0, 1, PS_SOLID);
        const bool vert = k.Fill.Width() == 1;
        const TPoint a(k.Fill.Left + shift, k.Fill.Top);
        // A vertical fill gives a vertical line ending at Bottom, and the excluded end point makes
        // it cover rows Top to Bottom − 1. Otherwise the line is horizontal and ends at Right +
        // shift.
        const TPoint b = vert ? TPoint(a.X, k.Fill.Bottom) : TPoint(k.Fill.Right + shift, a.Y);
        const TPoint pts[2] = {a, b};
        const DWORD counts[1] = {2};
        QRect got;
        switch (k.K) {
        case Line:
            MoveToEx(line.DC, a.X, a.Y, nullptr);
            LineTo(line.DC, b.X, b.Y);
            break;
        case Poly:
            Polyline(line.DC, pts, 2);
            break;
        case PolyPoly:
            PolyPolyline(line.DC, pts, counts, 1);
            break;
        case WidePen:
            // Its centre follows the same mapping: a two-pixel pen is centred on the one-pixel line.
            DCSetPen(line.DC, 0, 2, PS_SOLID);
            MoveToEx(line.DC, a.X, a.Y + 1, nullptr);
            LineTo(line.DC, b.X, b.Y - 1);
            break;
        case Diagonal:
            MoveToEx(line.DC, a.X, a.Y, nullptr);
            LineTo(line.DC, a.X + 3, a.Y + 3);
            break;
        }
        got = InkBox(line.Done());
        if (k.K == WidePen)
            EXPECT_TRUE(got.contains(want.center())) << k.K << " " << got.x() << " want " << want.x();
        else if (k.K == Diagonal)
            EXPECT_EQ(got.topRight(), want.topLeft()) << "starts on the fill's column, runs leftwards on the device";
        else
            EXPECT_EQ(got, want) << k.K << " rtl " << k.Rtl;
    }
}

TEST(FocusRect, DottedAndUndoneByASecondCall)
{
    Canvas c(10, 6);
    DrawFocusRect(c.DC, TRect(0, 0, 10, 6));
    // Copied before the second call, while the context is still bound.
    const QImage once = c.Img.copy();
    DrawFocusRect(c.DC, TRect(0, 0, 10, 6));
    const QImage img = c.Done();
    EXPECT_EQ(Rgb(once, 0, 0), 0u);
    // The focus rect is dotted, so pixels alternate along the top row.
    EXPECT_EQ(Rgb(once, 1, 0), 0xFFFFFFu);
    EXPECT_EQ(Rgb(once, 2, 0), 0u);
    EXPECT_EQ(Rgb(once, 5, 3), 0xFFFFFFu);   // inside untouched
    EXPECT_TRUE(InkBox(img).isEmpty());      // XOR: drawn twice is gone
}

TEST(AlphaBlend, ConstantAlphaMixesHalfWay)
{
    QImage src = WhiteImage(4, 4);
    src.fill(Qt::black);
    HDC s = CreateDCForImage(&src);
    Canvas c(4, 4);
    // A constant alpha of 128 over white with black source gives 255 × (1 − 128/255) ≈ 127 per
    // channel.
    AlphaBlendDC(c.DC, 0, 0, 4, 4, s, 0, 0, 4, 4, 128, false);
    DeleteDC(s);
    const QImage img = c.Done();
    EXPECT_NEAR(int(Rgb(img, 1, 1) & 0xFF), 127, 2);
}

// Numbers are measured by adding their characters' advances and their pairs' kerning where the
// font allows it: the width must be the one shaping the whole text gives, in every font, style
// and size (also a printer's, where more pairs are kerned), for any mix of digits, signs,
// separators and spaces (a kerned pair or a rounding slip moves right-justified figures by a
// pixel).
TEST(TextMetrics, NumbersAreAsWideAsShapingMakesThem)
{
    const QString chars = QStringLiteral("0123456789.,-+ \u00A0");
    struct Face {
        const char* family;
        int pixels;
        bool bold, italic;
    };
    // A fixed seed makes the random texts the same on every run, so a failing text can be
    // reproduced.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    int kerned = 0;
    for (const Face& face : {Face{"DejaVu Sans", 11, false, false}, Face{"DejaVu Sans", 13, true, false},
                             Face{"DejaVu Serif", 12, false, true}, Face{"DejaVu Sans Mono", 11, false, false},
                             Face{"Nimbus Sans", 14, false, false}, Face{"C059", 17, true, true},
                             Face{"URW Gothic", 10, false, false}, Face{"DejaVu Sans", 67, false, false},
                             Face{"DejaVu Sans", 92, true, false}, Face{"Nimbus Sans", 75, false, false},
                             Face{"DejaVu Serif", 83, false, false}}) {
        SCOPED_TRACE(face.family);
        SCOPED_TRACE(face.pixels);
        Canvas c(10, 10);
        QFont f(QString::fromLatin1(face.family));
        f.setPixelSize(face.pixels);
        f.setBold(face.bold);
        f.setItalic(face.italic);
        DCSetFont(c.DC, f);
        const QFontMetrics shaped(f, &c.Img);
        const QFontMetricsF exact(f, &c.Img);
        for (const QChar a : chars)
            for (const QChar b : chars)
                kerned += exact.horizontalAdvance(QString(a) + b) != exact.horizontalAdvance(a) + exact.horizontalAdvance(b);
        std::vector<QString> texts = {QStringLiteral("-1 234,50"), QStringLiteral("4.7,"), QStringLiteral("-1 234,567.40"), QStringLiteral("1.25"), QStringLiteral("11"),
                                      QStringLiteral("  7"), QStringLiteral("+0"), QStringLiteral("1\u00A0000")};
        for (int i = 0; i < 400; ++i) {
            QString s;
            // Each random text has 2 to 15 characters drawn from the number set.
            for (int n = 2 + int(next() % 14); n > 0; --n)
                s += chars[int(next() % uint32_t(chars.size()))];
            texts.push_back(s);
        }
        texts.push_back(QStringLiteral("12a"));   // a letter: shaped as a whole
        for (const QString& s : texts)
            ASSERT_EQ(c.W(s), shaped.horizontalAdvance(s)) << s.toStdString();
    }
    // Some of the faces kern pairs of these characters, so the kerned road is taken.
    EXPECT_GT(kerned, 0);
}

// Numbers are drawn unshaped where the font allows it: the pixels must be those the toolkit's own
// text drawing gives, in every font and style, for any mix of number characters; fonts with a
// line under or through the text, and texts with a letter, take the ordinary road (also compared).
TEST(TextOut, NumbersArePaintedAsTheToolkitPaintsThem)
{
    const QString chars = QStringLiteral("0123456789.,-+ \u00A0");
    struct Face {
        const char* family;
        int pixels;
        bool bold, italic, underline;
    };
    uint32_t seed = 777;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (const Face& face : {Face{"DejaVu Sans", 11, false, false, false}, Face{"DejaVu Sans", 13, true, false, false},
                             Face{"DejaVu Serif", 12, false, true, false}, Face{"Nimbus Sans", 14, false, false, false},
                             Face{"C059", 17, true, true, false}, Face{"URW Gothic", 10, false, false, false},
                             Face{"DejaVu Sans", 11, false, false, true}}) {
        SCOPED_TRACE(face.family);
        QFont f(QString::fromLatin1(face.family));
        f.setPixelSize(face.pixels);
        f.setBold(face.bold);
        f.setItalic(face.italic);
        f.setUnderline(face.underline);
        std::vector<QString> texts = {QStringLiteral("-1 234,50"), QStringLiteral("1.25"), QStringLiteral("11"),
                                      QStringLiteral("+0"), QStringLiteral("1\u00A0000"), QStringLiteral("12a")};
        for (int i = 0; i < 150; ++i) {
            QString s;
            for (int n = 2 + int(next() % 12); n > 0; --n)
                s += chars[int(next() % uint32_t(chars.size()))];
            texts.push_back(s);
        }
        for (const QString& s : texts) {
            // Each text gets a fresh canvas so that no earlier ink can mask a difference.
            Canvas c(160, 30);
            DCSetFont(c.DC, f);
            SetTextColor(c.DC, RGB(20, 40, 160));
            TextOut(c.DC, 7, 5, s);
            const QImage ours = c.Done();
            QImage theirs = WhiteImage(160, 30);
            {
                QPainter p(&theirs);
                p.setFont(f);
                p.setPen(QColor(20, 40, 160));
                // TextOut's y is the top of the text cell, so the reference is drawn on the
                // baseline at 5 plus the font's ascent.
                p.drawText(QPoint(7, 5 + QFontMetrics(f, &theirs).ascent()), s);
            }
            // The whole images must be identical, pixel for pixel, including anti-aliasing.
            ASSERT_TRUE(ours == theirs) << s.toStdString();
        }
    }
}
