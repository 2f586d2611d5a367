#pragma once
// Layer-internal: what a TCanvas draws on, and the raw drawing context behind an HDC.
#include <memory>
#include "Graphics.h"
#include "PixelStore.h"

namespace platform {

constexpr int DesignPixelsPerInch = 96;

struct TCanvasTarget {
    virtual ~TCanvasTarget() = default;
    // The store drawn on; nullptr while there is nothing to draw on.
    virtual TPixelStore* Image() = 0;
    // Where the canvas's 0, 0 falls, in canvas units (Image pixels at 96 pixels per inch).
    virtual TPixelPoint Origin() const { return {}; }
    // Image pixels per inch of canvas units: a form on a scaled desktop lays its controls out
    // at 96 and draws them at the desktop's density, letters and pictures at their new size.
    virtual int PixelsPerInch() const { return DesignPixelsPerInch; }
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

// A length or coordinate of canvas units in pixels at PixelsPerInch, rounded half away from
// zero as MulDiv does; a rectangle's edges map one by one, so rectangles that meet still meet.
int ScaledToPixels(int Value, int PixelsPerInch);
TRect ScaledToPixels(const TRect& Area, int PixelsPerInch);
// The canvas unit a pixel lies in: the inverse of ScaledToPixels, so the pixels of a scaled
// rectangle map back into that rectangle.
int PixelToUnit(int Pixel, int PixelsPerInch);
// CanvasRect (canvas coordinates) in Image's pixels: moved by Origin, then scaled.
TRect InImage(const TCanvasTarget& Target, const TRect& CanvasRect);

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
