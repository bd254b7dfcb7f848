// Inside of a metafile: a paint device that keeps what is painted on it as a list of painter
// operations in the reference device's pixels, and plays them back through any painter with a
// transform. Only for the platform's own sources.
#pragma once

#include "Devices.h"

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRegion>
#include <QTransform>
#include <memory>
#include <vector>

// The painter state an operation was painted with, but for its clip: a page holds a few of
// these, while nearly every text comes with a clip of its own.
struct TRecordedState {
    QPen Pen;
    QBrush Brush;
    QFont Font;
    QTransform Transform;
    QPainter::CompositionMode Mode = QPainter::CompositionMode_SourceOver;
    qreal Opacity = 1;
    Qt::LayoutDirection Direction = Qt::LeftToRight;
};

// A clip in device coordinates of the recording; a single rectangle is kept without a region.
struct TRecordedClip {
    bool Clipped = false;
    bool IsRect = false;
    QRect Rect;
    QRegion Region;
    QRegion ToRegion() const { return IsRect ? QRegion(Rect) : Region; }
};

// One operation: its kind, state and clip, and where its data lies in the page's pools.
struct TRecordedOp {
    enum Kind : quint8 { Rects, Lines, Points, Polygon, Polyline, Ellipse, Path, Image, Text } K = Rects;
    quint8 Winding = 0;     // polygons: winding fill rather than odd-even
    int State = 0;          // into the page's states
    int Clip = 0;           // into the page's clips
    quint32 First = 0;      // into the points (paths and images: into their lists)
    quint32 Count = 0;      // points (a rectangle or a line is two)
    quint32 TextAt = 0;     // texts: where the characters start; Count is their number
};

struct TRecordedImage {
    QRectF Target;
    QImage Img;
    QRectF Source;
};

// What a metafile holds: the operations and the pools they draw from, and the page they were
// recorded for. A page is kept as compact drawing commands, so a long preview holds thousands:
// once finished (Compact) its operations, clips, points and texts are packed into one byte
// string, points and clip rectangles as differences from the last ones, and unpacked as they
// play.
struct HENHMETAFILE__ {
    std::vector<TRecordedState> States;
    std::vector<TRecordedClip> Clips;
    std::vector<TRecordedOp> Ops;
    std::vector<QPointF> Pts;
    QString Chars;
    std::vector<QPainterPath> Paths;
    std::vector<TRecordedImage> Images;
    TDeviceCaps Caps;                  // of the reference device
    TSize Frame;                       // the page, in reference pixels
    // The packed page; the four pools above are then empty, the clips' regions kept apart.
    bool IsPacked = false;
    QByteArray Packed;
    std::vector<QRegion> Regions;

    // Plays every operation on the painter, mapped by the transform (recording pixels to the
    // painter's device) and kept inside the clip (device coordinates; none when empty).
    void Play(QPainter& painter, const QTransform& toDevice, const QRegion* clip) const;
    // Packs the finished page and gives back what the pools held.
    void Compact();
};

// The device a metafile context paints on.
class TRecordingDevice : public QPaintDevice {
public:
    TRecordingDevice(HENHMETAFILE page);
    ~TRecordingDevice() override;
    QPaintEngine* paintEngine() const override;
    HENHMETAFILE Page() const { return FPage; }
    // Hands the page over; a page never handed over goes with the device.
    HENHMETAFILE TakePage() { FTaken = true; return FPage; }

protected:
    int metric(PaintDeviceMetric m) const override;

private:
    HENHMETAFILE FPage;
    bool FTaken = false;
    std::unique_ptr<QPaintEngine> FEngine;
};
