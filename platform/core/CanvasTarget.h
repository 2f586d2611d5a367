#pragma once
// Layer-internal: what a TCanvas draws on, and the raw drawing context behind an HDC.
#include <QImage>
#include <QRect>
#include "Graphics.h"

namespace platform {

struct TCanvasTarget {
    virtual ~TCanvasTarget() = default;
    // The image drawn on; nullptr while there is nothing to draw on.
    virtual QImage* Image() = 0;
    // Where the canvas's 0, 0 falls in Image.
    virtual QPoint Origin() const { return {}; }
    // Drawing is clipped to this rectangle of Image; a null rectangle means the whole image.
    virtual QRect Clip() const { return {}; }
    // After each drawing operation, with the area it touched in Image coordinates.
    virtual void Changed(const QRect& Area) { (void)Area; }
};

// The image a canvas draws on; a canvas with nothing behind it cannot draw (NoCanvasDrawing).
QImage& TargetImage(const TCanvas& Canvas);
// After drawing on CanvasRect (canvas coordinates): tells Target the part of Image it touched.
void ReportChange(TCanvasTarget& Target, const QImage& Image, const QRect& CanvasRect);

struct TDrawingContext {
    virtual ~TDrawingContext() = default;
    // One nearest-neighbour stretch of Source (context coordinates) into DestRect of Dest,
    // clipped to DestClip (null: all of Dest). Throws NoCanvasDrawing() when it cannot read.
    virtual void StretchTo(QImage& Dest, const TRect& DestRect, const QRect& DestClip, const TRect& Source) = 0;
};

}  // namespace platform
