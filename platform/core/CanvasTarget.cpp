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

void ReportChange(TCanvasTarget& Target, const TPixelStore& Image, const TRect& CanvasRect) {
    const TPixelPoint Origin = Target.Origin();
    const TRect Area = Intersection(Moved(CanvasRect.Normalized(), Origin.X, Origin.Y), DrawableArea(Target, Image));
    if (HasArea(Area)) Target.Changed(Area);
}

}  // namespace platform
