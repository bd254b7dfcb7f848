// Metafile pages: a paint engine that records painter operations with the state they were
// painted in, and their playback through another painter under a transform. Text stays text
// on playback, so a page printed to PDF keeps its words.
#include "PageRecording.h"

#include <QPaintEngine>
#include <QTextItem>
#include <climits>

namespace {

bool SameState(const TRecordedState& a, const TRecordedState& b)
{
    return a.Pen == b.Pen && a.Brush == b.Brush && a.Font == b.Font && a.Transform == b.Transform && a.Mode == b.Mode
        && a.Opacity == b.Opacity && a.Direction == b.Direction;
}

bool SameClip(const TRecordedClip& a, const TRecordedClip& b)
{
    if (a.Clipped != b.Clipped)
        return false;
    if (!a.Clipped)
        return true;
    if (a.IsRect != b.IsRect)
        return false;
    return a.IsRect ? a.Rect == b.Rect : a.Region == b.Region;
}

class TRecordingEngine : public QPaintEngine {
public:
    explicit TRecordingEngine(HENHMETAFILE page) : QPaintEngine(QPaintEngine::AllFeatures), FPage(page) {}

    bool begin(QPaintDevice*) override
    {
        FCur = TRecordedState();
        FClipped = false;
        FClip = QRegion();
        FStateDirty = FClipDirty = true;
        return true;
    }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& st) override
    {
        const QPaintEngine::DirtyFlags f = st.state();
        if (f & DirtyPen)
            FCur.Pen = st.pen();
        if (f & DirtyBrush)
            FCur.Brush = st.brush();
        if (f & DirtyFont)
            FCur.Font = st.font();
        if (f & DirtyTransform)
            FCur.Transform = st.transform();
        if (f & DirtyCompositionMode)
            FCur.Mode = st.compositionMode();
        if (f & DirtyOpacity)
            FCur.Opacity = st.opacity();
        if (f & (DirtyPen | DirtyBrush | DirtyFont | DirtyTransform | DirtyCompositionMode | DirtyOpacity))
            FStateDirty = true;
        if (f & DirtyClipRegion)
            Clip(st.transform().map(st.clipRegion()), st.clipOperation());
        if (f & DirtyClipPath)
            Clip(QRegion(st.transform().map(st.clipPath()).toFillPolygon().toPolygon()), st.clipOperation());
        if (f & DirtyClipEnabled) {
            FClipped = st.isClipEnabled() && FClipped;
            FClipDirty = true;
        }
    }

    void drawRects(const QRectF* rects, int n) override
    {
        TRecordedOp& op = Add(TRecordedOp::Rects);
        for (int i = 0; i < n; ++i)
            PushRect(op, rects[i]);
    }
    void drawLines(const QLineF* lines, int n) override
    {
        TRecordedOp& op = Add(TRecordedOp::Lines);
        for (int i = 0; i < n; ++i) {
            Push(op, lines[i].p1());
            Push(op, lines[i].p2());
        }
    }
    void drawPoints(const QPointF* points, int n) override
    {
        TRecordedOp& op = Add(TRecordedOp::Points);
        for (int i = 0; i < n; ++i)
            Push(op, points[i]);
    }
    void drawPolygon(const QPointF* points, int n, PolygonDrawMode mode) override
    {
        TRecordedOp& op = Add(mode == PolylineMode ? TRecordedOp::Polyline : TRecordedOp::Polygon);
        op.Winding = mode == WindingMode;
        for (int i = 0; i < n; ++i)
            Push(op, points[i]);
    }
    void drawEllipse(const QRectF& r) override { PushRect(Add(TRecordedOp::Ellipse), r); }
    void drawPath(const QPainterPath& path) override
    {
        Add(TRecordedOp::Path).First = quint32(FPage->Paths.size());
        FPage->Paths.push_back(path);
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }
    void drawImage(const QRectF& r, const QImage& img, const QRectF& sr, Qt::ImageConversionFlags) override
    {
        Add(TRecordedOp::Image).First = quint32(FPage->Images.size());
        FPage->Images.push_back(TRecordedImage{r, img, sr});
    }
    void drawTextItem(const QPointF& p, const QTextItem& ti) override
    {
        const Qt::LayoutDirection dir = (ti.renderFlags() & QTextItem::RightToLeft) ? Qt::RightToLeft : Qt::LeftToRight;
        if (!(ti.font() == FCur.Font) || dir != FCur.Direction) {
            FCur.Font = ti.font();
            FCur.Direction = dir;
            FStateDirty = true;
        }
        TRecordedOp& op = Add(TRecordedOp::Text);
        op.First = quint32(FPage->Pts.size());
        FPage->Pts.push_back(p);
        const QString text = ti.text();
        op.TextAt = quint32(FPage->Chars.size());
        op.Count = quint32(text.size());
        FPage->Chars += text;
    }

private:
    void Clip(const QRegion& r, Qt::ClipOperation op)
    {
        if (op == Qt::NoClip) {
            FClipped = false;
            FClip = QRegion();
        } else if (op == Qt::IntersectClip && FClipped) {
            FClip = FClip.intersected(r);
        } else {
            FClip = r;
            FClipped = true;
        }
        FClipDirty = true;
    }
    void Push(TRecordedOp& op, const QPointF& p)
    {
        FPage->Pts.push_back(p);
        ++op.Count;
    }
    void PushRect(TRecordedOp& op, const QRectF& r)
    {
        Push(op, r.topLeft());
        Push(op, QPointF(r.width(), r.height()));
    }
    TRecordedOp& Add(TRecordedOp::Kind k)
    {
        // A canvas selects its pen, brush and font again for every call, and a cell's text
        // switches between a few fonts and colours: a state seen lately is used again.
        constexpr size_t kRecentStates = 16;
        if (FStateDirty) {
            std::vector<TRecordedState>& states = FPage->States;
            FState = -1;
            for (size_t i = states.size(), seen = 0; i > 0 && seen < kRecentStates; --i, ++seen)
                if (SameState(states[i - 1], FCur)) {
                    FState = int(i - 1);
                    break;
                }
            if (FState < 0) {
                states.push_back(FCur);
                FState = int(states.size()) - 1;
            }
            FStateDirty = false;
        }
        if (FClipDirty) {
            TRecordedClip c;
            c.Clipped = FClipped;
            if (FClipped) {
                c.IsRect = FClip.rectCount() <= 1;
                if (c.IsRect)
                    c.Rect = FClip.boundingRect();
                else
                    c.Region = FClip;
            }
            if (FPage->Clips.empty() || !SameClip(FPage->Clips.back(), c))
                FPage->Clips.push_back(c);
            FClipIndex = int(FPage->Clips.size()) - 1;
            FClipDirty = false;
        }
        FPage->Ops.emplace_back();
        TRecordedOp& op = FPage->Ops.back();
        op.K = k;
        op.State = FState;
        op.Clip = FClipIndex;
        op.First = quint32(FPage->Pts.size());
        return op;
    }

    HENHMETAFILE FPage;
    TRecordedState FCur;
    bool FClipped = false;
    QRegion FClip;
    bool FStateDirty = true;
    bool FClipDirty = true;
    int FState = 0;
    int FClipIndex = 0;
};

} // namespace

TRecordingDevice::TRecordingDevice(HENHMETAFILE page) : FPage(page), FEngine(std::make_unique<TRecordingEngine>(page)) {}
TRecordingDevice::~TRecordingDevice()
{
    if (!FTaken)
        delete FPage;
}
QPaintEngine* TRecordingDevice::paintEngine() const { return FEngine.get(); }

int TRecordingDevice::metric(PaintDeviceMetric m) const
{
    const TDeviceCaps& c = FPage->Caps;
    switch (m) {
    case PdmWidth: return FPage->Frame.cx;
    case PdmHeight: return FPage->Frame.cy;
    case PdmWidthMM: return int(FPage->Frame.cx * 25.4 / std::max(1, c.PixelsPerInchX));
    case PdmHeightMM: return int(FPage->Frame.cy * 25.4 / std::max(1, c.PixelsPerInchY));
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX: case PdmPhysicalDpiX: return c.PixelsPerInchX;
    case PdmDpiY: case PdmPhysicalDpiY: return c.PixelsPerInchY;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return QPaintDevice::metric(m);
    }
}

void HENHMETAFILE__::Play(QPainter& p, const QTransform& toDevice, const QRegion* clip) const
{
    p.save();
    int curState = -1, curClip = -1;
    std::vector<QRectF> rects;
    std::vector<QLineF> lines;
    for (const TRecordedOp& op : Ops) {
        const TRecordedState& s = States[size_t(op.State)];
        if (op.State != curState) {
            p.setPen(s.Pen);
            p.setBrush(s.Brush);
            p.setFont(s.Font);
            p.setCompositionMode(s.Mode);
            p.setOpacity(s.Opacity);
            p.setLayoutDirection(s.Direction);
        }
        if (op.State != curState || op.Clip != curClip) {
            // The clip is set in device coordinates, then the page's own transform follows.
            p.setTransform(QTransform());
            const TRecordedClip& c = Clips[size_t(op.Clip)];
            bool has = false;
            QRegion dev;
            if (c.Clipped) {
                dev = toDevice.map(c.ToRegion());
                has = true;
            }
            if (clip) {
                dev = has ? dev.intersected(*clip) : *clip;
                has = true;
            }
            if (has)
                p.setClipRegion(dev);
            else
                p.setClipping(false);
            p.setTransform(s.Transform * toDevice);
            curState = op.State;
            curClip = op.Clip;
        }
        const QPointF* pts = Pts.data() + op.First;
        const int n = int(op.Count);
        switch (op.K) {
        case TRecordedOp::Rects:
            rects.clear();
            for (int i = 0; i + 1 < n; i += 2)
                rects.emplace_back(pts[i], QSizeF(pts[i + 1].x(), pts[i + 1].y()));
            p.drawRects(rects.data(), int(rects.size()));
            break;
        case TRecordedOp::Lines:
            lines.clear();
            for (int i = 0; i + 1 < n; i += 2)
                lines.emplace_back(pts[i], pts[i + 1]);
            p.drawLines(lines.data(), int(lines.size()));
            break;
        case TRecordedOp::Points: p.drawPoints(pts, n); break;
        case TRecordedOp::Polygon: p.drawPolygon(pts, n, op.Winding ? Qt::WindingFill : Qt::OddEvenFill); break;
        case TRecordedOp::Polyline: p.drawPolyline(pts, n); break;
        case TRecordedOp::Ellipse: p.drawEllipse(QRectF(pts[0], QSizeF(pts[1].x(), pts[1].y()))); break;
        case TRecordedOp::Path: p.drawPath(Paths[op.First]); break;
        case TRecordedOp::Image: {
            const TRecordedImage& img = Images[op.First];
            p.drawImage(img.Target, img.Img, img.Source);
            break;
        }
        case TRecordedOp::Text: p.drawText(pts[0], Chars.mid(qsizetype(op.TextAt), qsizetype(op.Count))); break;
        }
    }
    p.restore();
}

void HENHMETAFILE__::Compact()
{
    States.shrink_to_fit();
    Clips.shrink_to_fit();
    Ops.shrink_to_fit();
    Pts.shrink_to_fit();
    Chars.squeeze();
    Paths.shrink_to_fit();
    Images.shrink_to_fit();
}
