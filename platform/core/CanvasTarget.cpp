#include "CanvasTarget.h"

namespace platform {

QImage& TargetImage(const TCanvas& Canvas) {
    QImage* Image = Canvas.Target() ? Canvas.Target()->Image() : nullptr;
    if (!Image || Image->isNull()) throw NoCanvasDrawing();
    return *Image;
}

void ReportChange(TCanvasTarget& Target, const QImage& Image, const QRect& CanvasRect) {
    QRect Area = CanvasRect.translated(Target.Origin()) & Image.rect();
    if (!Target.Clip().isNull()) Area &= Target.Clip();
    if (!Area.isEmpty()) Target.Changed(Area);
}

}  // namespace platform
