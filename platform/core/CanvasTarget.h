#pragma once
// Layer-internal: what a TCanvas draws on, and the raw drawing context behind an HDC.
#include <memory>
#include "Graphics.h"
#include "PixelStore.h"

namespace platform {

struct TCanvasTarget {
    virtual ~TCanvasTarget() = default;
    // The store drawn on; nullptr while there is nothing to draw on.
    virtual TPixelStore* Image() = 0;
    // Where the canvas's 0, 0 falls in Image.
    virtual TPixelPoint Origin() const { return {}; }
    // Drawing is clipped to this rectangle of Image; one with no area means the whole store
    // (a rectangle beside the store lets nothing through).
    virtual TRect Clip() const { return {}; }
    // After each drawing operation, with the area it touched in Image coordinates.
    virtual void Changed(const TRect& Area) { (void)Area; }
};

// What a canvas draws on, set and read by the layer only.
struct TCanvasAccess {
    static void SetTarget(TCanvas& Canvas, std::unique_ptr<TCanvasTarget> Target) { Canvas.FTarget = std::move(Target); }
    static TCanvasTarget* Target(const TCanvas& Canvas) { return Canvas.FTarget.get(); }
};
inline void SetCanvasTarget(TCanvas& Canvas, std::unique_ptr<TCanvasTarget> Target) {
    TCanvasAccess::SetTarget(Canvas, std::move(Target));
}
inline TCanvasTarget* CanvasTargetOf(const TCanvas& Canvas) { return TCanvasAccess::Target(Canvas); }

// The store a canvas draws on; a canvas with nothing behind it cannot draw (NoCanvasDrawing).
TPixelStore& TargetImage(const TCanvas& Canvas);
// The part of Image that Target lets drawing reach; no area where none.
TRect DrawableArea(const TCanvasTarget& Target, const TPixelStore& Image);
// After drawing on CanvasRect (canvas coordinates): tells Target the part of Image it touched.
void ReportChange(TCanvasTarget& Target, const TPixelStore& Image, const TRect& CanvasRect);

struct TDrawingContext {
    virtual ~TDrawingContext() = default;
    // One nearest-neighbour stretch of Source (context coordinates) into DestRect of Dest,
    // clipped to DestClip (no area: all of Dest). Throws NoCanvasDrawing() when it cannot read.
    virtual void StretchTo(TPixelStore& Dest, const TRect& DestRect, const TRect& DestClip, const TRect& Source) = 0;
};

}  // namespace platform
