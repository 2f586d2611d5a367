#pragma once
// Layer-internal: an output's pixels as its user sees them. A compositor hands a capture in
// the output's own orientation (the mode's width and height), possibly upside down; the
// program wants the picture turned the way the desktop shows it.
#include <QRect>
#include <QSize>
#include "PixelStore.h"

namespace platform {

// The size of a Mode-sized buffer once Transform (a wl_output transform, 0-7) is undone.
QSize TransformedSize(QSize Mode, int Transform);

// Copies 32-bit Source into Dest (TransformedSize of Source, 32-bit), undoing the output's
// Transform; YInvert: Source's rows come bottom-up; SwapRedBlue: Source holds R, G, B, x bytes.
void UndoOutputTransform(const TPixelBuffer& Source, int Transform, bool YInvert, bool SwapRedBlue,
                         TPixelBuffer& Dest);

// Where Area of the output's Buffer-sized picture (the output's own pixels, top row first even
// where a capture's rows come bottom-up) lies once UndoOutputTransform has turned it upright:
// what the compositor reports as changed, in the picture's coordinates.
QRect UprightArea(const QRect& Area, QSize Buffer, int Transform);

}  // namespace platform
