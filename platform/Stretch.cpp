#include "internal/CanvasTarget.h"

void StretchNearest(const TPixelBuffer&, const TRect&, TPixelBuffer&, const TRect&, const QRect&) {
    throw Exception("not implemented yet");
}
void StretchNearest(const QImage&, const TRect&, QImage&, const TRect&, const QRect&) {
    throw Exception("not implemented yet");
}
