// Metafile pages: a paint engine that records painter operations with the state they were
// painted in, and their playback through another painter under a transform. Text stays text
// on playback, so a page printed to PDF keeps its words.
#include "PageRecording.h"

#include <QPaintEngine>
#include <QTextItem>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Gives Add its test for reusing a recorded state: every field must match, including the layout
// direction that drawTextItem sets, so the same font drawn in both directions yields two states.
bool SameState(const TRecordedState& a, const TRecordedState& b)
{
    return a.Pen == b.Pen && a.Brush == b.Brush && a.Font == b.Font && a.Transform == b.Transform && a.Mode == b.Mode
        && a.Opacity == b.Opacity && a.Direction == b.Direction;
}

// Two unclipped entries are equal whatever their other fields hold; clipped ones compare only the
// form they are stored in, the rectangle or the region, so a one-rectangle region never equals the
// same area kept as a region.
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

// Writes into the page's pools: Ops, Pts, States, Clips, Paths, Images and Chars. updateState only
// gathers pen, brush, font, transform and clip into FCur and FClip; Add turns them into state and
// clip indices when the next drawing call arrives.
class TRecordingEngine : public QPaintEngine {
public:
    explicit TRecordingEngine(HENHMETAFILE page) : QPaintEngine(QPaintEngine::AllFeatures), FPage(page) {}

    // Only the engine's own view is reset; the page's pools keep what they hold, so a second begin
    // on the same page appends to it. Both dirty flags make the first operation resolve a state
    // and a clip.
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
        // Only the fields the painter reports as changed are copied; the rest keep their last
        // recorded values.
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
        // Clips are mapped through the current transform when recorded, so a stored clip is in
        // page coordinates and does not depend on the state's transform at playback.
        if (f & DirtyClipRegion)
            Clip(st.transform().map(st.clipRegion()), st.clipOperation());
        // A clip path is flattened to a polygon and then to a whole-pixel region, so curves are
        // kept only approximately.
        if (f & DirtyClipPath)
            Clip(QRegion(st.transform().map(st.clipPath()).toFillPolygon().toPolygon()), st.clipOperation());
        if (f & DirtyClipEnabled) {
            // Turning clipping off drops the clip; turning it on keeps one only if FClipped is
            // still set.
            FClipped = st.isClipEnabled() && FClipped;
            FClipDirty = true;
        }
    }

    // Each rectangle becomes two points, its top-left and its size as a point: QRectF(10, 20, 30,
    // 40) gives (10, 20) and (30, 40), and Count 2.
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
    // Polyline mode gets its own kind; the winding flag is set only for WindingMode, and odd-even
    // is the playback default.
    void drawPolygon(const QPointF* points, int n, PolygonDrawMode mode) override
    {
        TRecordedOp& op = Add(mode == PolylineMode ? TRecordedOp::Polyline : TRecordedOp::Polygon);
        op.Winding = mode == WindingMode;
        for (int i = 0; i < n; ++i)
            Push(op, points[i]);
    }
    void drawEllipse(const QRectF& r) override { PushRect(Add(TRecordedOp::Ellipse), r); }
    // First is reused here as the index into Paths, but the packed form does not keep it: playback
    // takes paths in the order their operations come. Count stays 0.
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
    // A text item carries its own font and direction, which can differ from the painter's last
    // reported state, so they are folded into FCur and a state is resolved for this operation.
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
        // The baseline point is pushed without Push, so Count stays free to hold the number of
        // UTF-16 code units, which start at TextAt in Chars.
        FPage->Pts.push_back(p);
        const QString text = ti.text();
        op.TextAt = quint32(FPage->Chars.size());
        op.Count = quint32(text.size());
        FPage->Chars += text;
    }

private:
    // NoClip drops the clip; IntersectClip narrows an existing clip; any other operation, and
    // IntersectClip when nothing is clipped, replaces it with the new region.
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
    // The size is stored as a point so that it shares the points' difference coding in Compact.
    void PushRect(TRecordedOp& op, const QRectF& r)
    {
        Push(op, r.topLeft());
        Push(op, QPointF(r.width(), r.height()));
    }
    // Returns the new operation with its state, clip and first point set; the reference holds only
    // until the next push to Ops, so each caller finishes with it before drawing again.
    TRecordedOp& Add(TRecordedOp::Kind k)
    {
        // A canvas selects its pen, brush and font again for every call, and a cell's text
        // switches between a few fonts and colours: a state seen lately is used again.
        constexpr size_t kRecentStates = 16;
        if (FStateDirty) {
            std::vector<TRecordedState>& states = FPage->States;
            FState = -1;
            // Searches the newest states first, at most 16: with 20 recorded states, indices 19
            // down to 4 are tried, and a match at index 2 would still add a new state.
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
                // A region with one rectangle or none is kept as its bounding rectangle; an empty
                // clip region becomes an empty rectangle, which still counts as clipped.
                c.IsRect = FClip.rectCount() <= 1;
                if (c.IsRect)
                    c.Rect = FClip.boundingRect();
                else
                    c.Region = FClip;
            }
            // Only the last clip is compared, so a clip equal to an older one is appended again.
            // Every clip pushed here is used by the operation being added, and the clip index
            // never goes down, which Compact's in-order writing of clips relies on.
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
        // Points pushed after this call belong to this operation.
        op.First = quint32(FPage->Pts.size());
        return op;
    }

    // Points to the page that the device built this engine for; the engine never deletes it.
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
    // The device deletes the page only while FTaken is false.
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
    // Millimetres come from the frame's pixels and the resolution: 850 pixels at 100 per inch give
    // 850 × 25.4 / 100 = 215.9, truncated to 215. The max with 1 keeps a zero resolution from
    // dividing by zero.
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

namespace {

// The packed form: per operation a head byte (kind, winding fill, whether the state or the clip
// changes, whether its points are whole numbers), then the new state's index, the new clip's
// index with the clips not yet written (flags and the rectangle's differences, or a region's
// index), the count, the points (whole ones as differences from the last whole point, others as
// they are) and a text's UTF-16 code units, each a variable-length number.
enum : quint8 { kWinding = 0x10, kNewState = 0x20, kNewClip = 0x40, kWholePoints = 0x80, kKindMask = 0x0F };
enum : quint8 { kClipped = 1, kClipRect = 2 };

class TPackWriter {
public:
    explicit TPackWriter(QByteArray& Out) : FOut(Out) {}
    void Byte(quint8 v) { FOut.append(char(v)); }
    // Seven bits per byte, lowest first, with the high bit set on every byte but the last: 300
    // (0x12C) is written as 0xAC 0x02.
    void Var(quint64 v)
    {
        while (v >= 0x80) {
            FOut.append(char(quint8(v) | 0x80));
            v >>= 7;
        }
        FOut.append(char(v));
    }
    // Zigzag coding, so small differences of either sign stay short: 0, -1, 1 and -2 become 0, 1,
    // 2 and 3.
    void Signed(qint64 v) { Var((quint64(v) << 1) ^ quint64(v >> 63)); }
    // The eight bytes are copied as they are in memory, so packed data is read back in the same
    // byte order it was written in.
    void Real(double v) { FOut.append(reinterpret_cast<const char*>(&v), sizeof v); }

private:
    QByteArray& FOut;
};

class TPackReader {
public:
    // Reading past the end does not fail: Byte gives 0, Var stops at the end or after 64 bits, and
    // Real gives 0.
    explicit TPackReader(const QByteArray& In) : FAt(In.constData()), FEnd(In.constData() + In.size()) {}
    bool AtEnd() const { return FAt >= FEnd; }
    quint8 Byte() { return FAt < FEnd ? quint8(*FAt++) : 0; }
    quint64 Var()
    {
        quint64 v = 0;
        for (int shift = 0; FAt < FEnd && shift < 64; shift += 7) {
            const quint8 b = quint8(*FAt++);
            v |= quint64(b & 0x7F) << shift;
            if (!(b & 0x80))
                break;
        }
        return v;
    }
    qint64 Signed()
    {
        const quint64 v = Var();
        // Undoes the zigzag: 3 gives (3 >> 1) ^ -1 = -2.
        return qint64(v >> 1) ^ -qint64(v & 1);
    }
    double Real()
    {
        double v = 0;
        if (FEnd - FAt >= qsizetype(sizeof v))
            std::memcpy(&v, FAt, sizeof v);
        // Advances even when fewer than eight bytes were left, so AtEnd reports the end
        // afterwards.
        FAt += sizeof v;
        return v;
    }

private:
    const char* FAt;
    const char* FEnd;
};

// Coordinates past this are kept as they are rather than as differences.
constexpr double kWholeLimit = 1e12;

// Only integers below 1e12 in magnitude count as whole, so converting them and their differences
// to qint64 stays in range.
bool Whole(double v) { return v == std::floor(v) && std::fabs(v) < kWholeLimit; }

// The points an operation draws: a text one, paths and images none (their pools are read in
// order), the others their count.
int PointCount(const TRecordedOp& op)
{
    // A text operation's Count is its number of characters, not its points, so its single baseline
    // point is counted here instead.
    switch (op.K) {
    case TRecordedOp::Text: return 1;
    case TRecordedOp::Path: case TRecordedOp::Image: return 0;
    default: return int(op.Count);
    }
}

} // namespace

// Runs once per page: rewrites Ops, Pts, Clips and Chars into the Packed byte stream and frees
// them, while States, Paths, Images and the Regions it fills stay for Play to read by index.
// Rectangle clips and whole points are written as differences from the previous ones across all
// operations, so packed data must be read from its start.
void HENHMETAFILE__::Compact()
{
    if (IsPacked)
        return;
    Packed.clear();
    TPackWriter w(Packed);
    int state = -1, clip = -1, clipsWritten = 0;
    QRect lastRect;
    qint64 lastX = 0, lastY = 0;
    for (const TRecordedOp& op : Ops) {
        const int n = PointCount(op);
        // Paths and images have no points, and their First is a pool index rather than a point
        // offset, so it is not used to index Pts.
        const QPointF* pts = Pts.data() + (n ? op.First : 0);
        bool whole = true;
        // One fractional coordinate makes the whole operation store its points as raw doubles.
        for (int i = 0; i < n && whole; ++i)
            whole = Whole(pts[i].x()) && Whole(pts[i].y());
        // The kind takes the low four bits, so there can be at most 16 kinds.
        w.Byte(quint8(op.K) | (op.Winding ? kWinding : 0) | (op.State != state ? kNewState : 0)
               | (op.Clip != clip ? kNewClip : 0) | (whole ? kWholePoints : 0));
        if (op.State != state) {
            state = op.State;
            w.Var(quint64(state));
        }
        if (op.Clip != clip) {
            clip = op.Clip;
            w.Var(quint64(clip));
            // Writes every clip not yet written up to this index, in order, so the reader can
            // rebuild the list by appending.
            for (; clipsWritten <= clip; ++clipsWritten) {
                const TRecordedClip& c = Clips[size_t(clipsWritten)];
                w.Byte((c.Clipped ? kClipped : 0) | (c.IsRect ? kClipRect : 0));
                if (!c.Clipped)
                    continue;
                if (!c.IsRect) {
                    // Region clips are moved into the Regions pool and only their index enters the
                    // stream.
                    w.Var(Regions.size());
                    Regions.push_back(c.Region);
                    continue;
                }
                w.Signed(qint64(c.Rect.x()) - lastRect.x());
                w.Signed(qint64(c.Rect.y()) - lastRect.y());
                w.Signed(qint64(c.Rect.width()) - lastRect.width());
                w.Signed(qint64(c.Rect.height()) - lastRect.height());
                lastRect = c.Rect;
            }
        }
        // Written for every kind: points for most, characters for text, zero for paths and images.
        w.Var(op.Count);
        for (int i = 0; i < n; ++i) {
            // lastX and lastY advance only on whole points, so fractional operations in between
            // leave the difference chain untouched.
            if (whole) {
                const qint64 x = qint64(pts[i].x()), y = qint64(pts[i].y());
                w.Signed(x - lastX);
                w.Signed(y - lastY);
                lastX = x;
                lastY = y;
            } else {
                w.Real(pts[i].x());
                w.Real(pts[i].y());
            }
        }
        if (op.K == TRecordedOp::Text)
            for (const QChar ch : QStringView(Chars).mid(qsizetype(op.TextAt), qsizetype(op.Count)))
                w.Var(ch.unicode());
    }
    Packed.squeeze();
    // Assigning {} would keep their capacity.
    Clips = std::vector<TRecordedClip>();
    Ops = std::vector<TRecordedOp>();
    Pts = std::vector<QPointF>();
    Chars = QString();
    States.shrink_to_fit();
    Paths.shrink_to_fit();
    Images.shrink_to_fit();
    Regions.shrink_to_fit();
    IsPacked = true;
}

// A page that has not been packed is played from a packed copy, so this const page stays as it is
// but the whole page is copied on every call. Otherwise the stream is decoded one operation at a
// time, mirroring Compact.
void HENHMETAFILE__::Play(QPainter& p, const QTransform& toDevice, const QRegion* clip) const
{
    if (!IsPacked) {
        HENHMETAFILE__ packed(*this);
        packed.Compact();
        packed.Play(p, toDevice, clip);
        return;
    }
    // Saved and restored so that pen, clip and transform changes do not leak into the caller's
    // painter.
    p.save();
    int curState = -1, curClip = -1;
    size_t nextPath = 0, nextImage = 0;
    std::vector<TRecordedClip> clips;
    std::vector<QPointF> pts;
    std::vector<QRectF> rects;
    std::vector<QLineF> lines;
    QString text;
    QRect lastRect;
    qint64 lastX = 0, lastY = 0;
    // State and clip indices are carried over between operations because the stream writes them
    // only when they change.
    int state = 0, clipNo = 0;
    TPackReader r(Packed);
    while (!r.AtEnd()) {
        const quint8 head = r.Byte();
        const auto kind = TRecordedOp::Kind(head & kKindMask);
        if (head & kNewState)
            state = int(r.Var());
        if (head & kNewClip) {
            clipNo = int(r.Var());
            // Appends clips until the list reaches the new index; it stops early at the end of the
            // data, which the range check below then catches.
            while (int(clips.size()) <= clipNo && !r.AtEnd()) {
                TRecordedClip c;
                const quint8 flags = r.Byte();
                c.Clipped = flags & kClipped;
                c.IsRect = flags & kClipRect;
                if (c.Clipped && !c.IsRect) {
                    const size_t at = size_t(r.Var());
                    if (at < Regions.size())
                        c.Region = Regions[at];
                } else if (c.Clipped) {
                    const qint64 x = lastRect.x() + r.Signed(), y = lastRect.y() + r.Signed();
                    const qint64 wd = lastRect.width() + r.Signed(), ht = lastRect.height() + r.Signed();
                    c.Rect = QRect(int(x), int(y), int(wd), int(ht));
                    lastRect = c.Rect;
                }
                clips.push_back(std::move(c));
            }
        }
        const quint32 count = quint32(r.Var());
        TRecordedOp op;
        op.K = kind;
        op.Count = count;
        const int n = PointCount(op);
        pts.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            if (head & kWholePoints) {
                lastX += r.Signed();
                lastY += r.Signed();
                pts[size_t(i)] = QPointF(double(lastX), double(lastY));
            } else {
                const double x = r.Real();
                pts[size_t(i)] = QPointF(x, r.Real());
            }
        }
        if (kind == TRecordedOp::Text) {
            text.resize(qsizetype(count));
            for (QChar& ch : text)
                ch = QChar(char16_t(r.Var()));
        }
        // A state or clip index out of range ends playback at this operation.
        if (state < 0 || size_t(state) >= States.size() || clipNo < 0 || size_t(clipNo) >= clips.size())
            break;
        const TRecordedState& s = States[size_t(state)];
        if (state != curState) {
            p.setPen(s.Pen);
            p.setBrush(s.Brush);
            p.setFont(s.Font);
            p.setCompositionMode(s.Mode);
            p.setOpacity(s.Opacity);
            p.setLayoutDirection(s.Direction);
        }
        // A state change also resets the clip, because the clip is set with an identity transform
        // and the state's transform must be applied after it.
        if (state != curState || clipNo != curClip) {
            // The clip is set in device coordinates, then the page's own transform follows.
            p.setTransform(QTransform());
            const TRecordedClip& c = clips[size_t(clipNo)];
            bool has = false;
            QRegion dev;
            if (c.Clipped) {
                dev = toDevice.map(c.ToRegion());
                has = true;
            }
            // The caller's clip is in device coordinates and narrows the recorded clip, or stands
            // alone when the page had none.
            if (clip) {
                dev = has ? dev.intersected(*clip) : *clip;
                has = true;
            }
            if (has)
                p.setClipRegion(dev);
            else
                p.setClipping(false);
            // The recorded transform is applied first, then toDevice maps the page onto the
            // device.
            p.setTransform(s.Transform * toDevice);
            curState = state;
            curClip = clipNo;
        }
        switch (kind) {
        case TRecordedOp::Rects:
            rects.clear();
            // Pairs of points become rectangles, the second point being the size; an odd last
            // point is ignored.
            for (int i = 0; i + 1 < n; i += 2)
                rects.emplace_back(pts[size_t(i)], QSizeF(pts[size_t(i) + 1].x(), pts[size_t(i) + 1].y()));
            p.drawRects(rects.data(), int(rects.size()));
            break;
        case TRecordedOp::Lines:
            lines.clear();
            for (int i = 0; i + 1 < n; i += 2)
                lines.emplace_back(pts[size_t(i)], pts[size_t(i) + 1]);
            p.drawLines(lines.data(), int(lines.size()));
            break;
        case TRecordedOp::Points: p.drawPoints(pts.data(), n); break;
        case TRecordedOp::Polygon:
            p.drawPolygon(pts.data(), n, (head & kWinding) ? Qt::WindingFill : Qt::OddEvenFill);
            break;
        case TRecordedOp::Polyline: p.drawPolyline(pts.data(), n); break;
        case TRecordedOp::Ellipse:
            if (n >= 2)
                p.drawEllipse(QRectF(pts[0], QSizeF(pts[1].x(), pts[1].y())));
            break;
        case TRecordedOp::Path:
            // Paths and images are taken from their pools in the order their operations appear,
            // since the stream keeps no index for them.
            if (nextPath < Paths.size())
                p.drawPath(Paths[nextPath++]);
            break;
        case TRecordedOp::Image:
            if (nextImage < Images.size()) {
                const TRecordedImage& img = Images[nextImage++];
                p.drawImage(img.Target, img.Img, img.Source);
            }
            break;
        // Drawn with the state's font and layout direction, so text reaches the target device as
        // text and is shaped there again.
        case TRecordedOp::Text: p.drawText(pts[0], text); break;
        }
    }
    p.restore();
}
