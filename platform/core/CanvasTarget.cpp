/*
 * Turns canvas coordinates into pixels of the store a canvas draws on, and reports what was
 * touched. InImage moves a rectangle by the target's origin and then scales it; ReportChange clips
 * that result to DrawableArea and stays silent when nothing is left.
 */
#include "CanvasTarget.h"

#include "PixelDrawing.h"

namespace platform {

TPixelStore& TargetImage(const TCanvas& Canvas) {
    TCanvasTarget* Target = CanvasTargetOf(Canvas);
    TPixelStore* Image = Target ? Target->Image() : nullptr;
    if (!Image || Image->Empty()) throw NoCanvasDrawing();
    return *Image;
}

TRect DrawableArea(const TCanvasTarget& Target, const TPixelStore& Image) {
    const TRect Clip = Target.Clip();
    return HasArea(Clip) ? Intersection(Clip, Image.Bounds()) : Image.Bounds();
}

int ScaledToPixels(int Value, int PixelsPerInch) {
    if (PixelsPerInch == DesignPixelsPerInch) return Value;
    // Widened to 64 bits so the product cannot overflow. At 144 pixels per inch, 3 gives (432 +
    // 48) / 96 = 5 and -3 gives -5.
    const long long Product = static_cast<long long>(Value) * PixelsPerInch;
    const long long Half = DesignPixelsPerInch / 2;
    return static_cast<int>(Product >= 0 ? (Product + Half) / DesignPixelsPerInch : -((-Product + Half) / DesignPixelsPerInch));
}

TRect ScaledToPixels(const TRect& Area, int PixelsPerInch) {
    return {ScaledToPixels(Area.Left, PixelsPerInch), ScaledToPixels(Area.Top, PixelsPerInch),
            ScaledToPixels(Area.Right, PixelsPerInch), ScaledToPixels(Area.Bottom, PixelsPerInch)};
}

int PixelToUnit(int Pixel, int PixelsPerInch) {
    if (PixelsPerInch == DesignPixelsPerInch || PixelsPerInch <= 0) return Pixel;
    const long long Scaled = static_cast<long long>(Pixel) * DesignPixelsPerInch;
    // A first estimate, rounded down; the loops then correct it against ScaledToPixels' own
    // rounding. At 120, pixel 1 estimates unit 0, but unit 1 scales to 168 / 96 = 1, so the answer
    // is 1.
    int Unit = static_cast<int>(Scaled >= 0 ? Scaled / PixelsPerInch : -((-Scaled + PixelsPerInch - 1) / PixelsPerInch));
    while (ScaledToPixels(Unit + 1, PixelsPerInch) <= Pixel) ++Unit;
    while (ScaledToPixels(Unit, PixelsPerInch) > Pixel) --Unit;
    return Unit;
}

TRect InImage(const TCanvasTarget& Target, const TRect& CanvasRect) {
    const TPixelPoint Origin = Target.Origin();
    return ScaledToPixels(Moved(CanvasRect.Normalized(), Origin.X, Origin.Y), Target.PixelsPerInch());
}

void ReportChange(TCanvasTarget& Target, const TPixelStore& Image, const TRect& CanvasRect) {
    const TRect Area = Intersection(InImage(Target, CanvasRect), DrawableArea(Target, Image));
    if (HasArea(Area)) Target.Changed(Area);
}

}  // namespace platform
