#include "platform/vcl/VclTestSupport.h"

#include "platform/vcl/Forms.h"

#include <QCoreApplication>
#include <QWidget>

using namespace vcltest;

namespace {

// A control with a 3-pixel frame that notes the clip box of each paint.
class TClipProbe : public TCustomControl {
public:
    explicit TClipProbe(TComponent* owner) : TCustomControl(owner) {}
    std::vector<TRect> Boxes;

protected:
    void WMNCCalcSize(TMessage& M) override { InflateRect(*reinterpret_cast<TRect*>(M.LParam), -3, -3); }
    void Paint() override
    {
        Boxes.push_back(Canvas()->ClipRect());
        Canvas()->Brush()->SetColor(clWhite);
        Canvas()->FillRect(ClientRect());
    }
};

// A framed control that paints its client through a clip region of client coordinates, the way a
// grid clips its panes.
class TRegionPainter : public TCustomControl {
public:
    explicit TRegionPainter(TComponent* owner) : TCustomControl(owner) {}
    TRect Region;   // the clip region, in device coordinates (never mirrored)
    TRect Fill;
    DWORD Layout = 0;
    TRect SavedBox;   // the clip box after a save and restore of the clip region

protected:
    void WMNCCalcSize(TMessage& M) override { InflateRect(*reinterpret_cast<TRect*>(M.LParam), -3, -3); }
    void WMNCPaint(TMessage& M) override
    {
        FillRect(reinterpret_cast<HDC>(M.LParam), TRect(0, 0, Width(), Height()), CreateSolidBrush(RGB(0, 0, 255)));
    }
    void Paint() override
    {
        HDC dc = Canvas()->Handle();
        SetLayout(dc, Layout);
        Canvas()->Brush()->SetColor(clBlack);
        Canvas()->FillRect(ClientRect());
        const HRGN saved = Canvas()->SaveClipRegion();
        HRGN rgn = CreateRectRgn(Region.Left, Region.Top, Region.Right, Region.Bottom);
        ExtSelectClipRgn(dc, rgn, RGN_AND);
        DeleteRgn(rgn);
        Canvas()->Brush()->SetColor(clWhite);
        Canvas()->FillRect(Fill);
        Canvas()->RestoreClipRegion(saved);
        SavedBox = Canvas()->ClipRect();
        SetLayout(dc, 0);
    }
};

void DeliverPaints()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(PaintClip, ClipBoxIsTheUpdatedPartInClientCoordinates)
{
    auto formHolder = CreateUnique<TForm>(nullptr);
    TForm& form = *formHolder;
    form.SetBounds(0, 0, 200, 200);
    auto* c = Create<TClipProbe>(&form);
    c->SetParent(&form);
    c->SetBounds(10, 10, 106, 86);   // client 100 x 80
    form.Show();
    DeliverPaints();
    c->Boxes.clear();

    struct Case {
        QRect Updated;   // window coordinates, frame included
        TRect Expected;  // client coordinates
    } cases[] = {
        {QRect(13, 23, 20, 10), TRect(10, 20, 30, 30)},
        {QRect(0, 0, 106, 86), TRect(0, 0, 100, 80)},      // the frame is not client area
        {QRect(100, 70, 30, 30), TRect(97, 67, 100, 80)},  // cut at the client's edge
    };
    for (const Case& k : cases) {
        c->Boxes.clear();
        c->Widget()->repaint(k.Updated);
        ASSERT_EQ(c->Boxes.size(), 1u);
        EXPECT_EQ(c->Boxes[0], k.Expected) << k.Updated.x() << "," << k.Updated.y();
    }

    // Two separate parts: the box spans both.
    c->Boxes.clear();
    c->Widget()->repaint(QRegion(QRect(3, 3, 5, 5)).united(QRect(53, 43, 5, 5)));
    ASSERT_EQ(c->Boxes.size(), 1u);
    EXPECT_EQ(c->Boxes[0], TRect(0, 0, 55, 45));
}

TEST(PaintClip, RegionsAreInClientCoordinatesInsideAFrame)
{
    auto formHolder = CreateUnique<TForm>(nullptr);
    TForm& form = *formHolder;
    form.SetBounds(0, 0, 200, 200);
    auto* c = Create<TRegionPainter>(&form);
    c->SetParent(&form);
    c->SetBounds(10, 10, 106, 86);   // client 100 x 80 from (3, 3)
    form.Show();
    DeliverPaints();

    const TRect client(0, 0, 100, 80);
    struct Case {
        TRect Region;    // client coordinates
        TRect Fill;
        DWORD Layout;
        QRect Painted;   // what turns white, in the control's window coordinates
    } cases[] = {
        {client, client, 0, QRect(3, 3, 100, 80)},   // the whole client, up to its far edges
        {TRect(10, 20, 30, 25), client, 0, QRect(13, 23, 20, 5)},
        // Mirrored drawing turns within the client; the region's corner stays the client's.
        {TRect(90, 0, 100, 80), TRect(0, 0, 20, 80), LAYOUT_RTL, QRect(93, 3, 10, 80)},
    };
    for (const Case& k : cases) {
        c->Region = k.Region;
        c->Fill = k.Fill;
        c->Layout = k.Layout;
        c->Widget()->repaint();
        EXPECT_EQ(c->SavedBox, TRect(0, 0, 100, 80));
        const QImage img = c->Widget()->grab().toImage();
        int wrong = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const bool frame = x < 3 || y < 3 || x >= 103 || y >= 83;
                const QRgb want = frame ? 0x0000FF : k.Painted.contains(x, y) ? 0xFFFFFF : 0x000000;
                wrong += (img.pixel(x, y) & 0xFFFFFF) != want;
            }
        EXPECT_EQ(wrong, 0) << k.Region.Left << "," << k.Region.Top << " layout " << k.Layout;
    }
}
