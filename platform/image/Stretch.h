#pragma once
// Layer-internal: the nearest-neighbour stretch behind CopyRect and StretchBlt.
#include <QImage>
#include <QRect>
#include "Graphics.h"
#include "PixelBuffer.h"

namespace platform {

// Nearest-neighbour stretch between pixel buffers of the same bytes per pixel (1 to 4), or
// from 4 bytes a pixel into 3, dropping the fourth byte (the screen's B, G, R, unused into a
// 24-bit bitmap in one pass). Both rectangles are normalised first. Source pixels outside the
// source buffer read as 0.
void StretchNearest(const TPixelBuffer& Source, const TRect& SourceRect, TPixelBuffer& Dest,
                    const TRect& DestRect, const QRect& DestClip);
// The destination pixels whose source, by the stretch's rule, lies in SourceArea (in the
// source buffer's coordinates): those a change there alters. Both rectangles normalised.
QRect DestAreaOf(const QRect& SourceArea, const TRect& SourceRect, const TRect& DestRect);
// The same over two images; Source is converted to Dest's format first when they differ.
void StretchNearest(const QImage& Source, const TRect& SourceRect, QImage& Dest, const TRect& DestRect,
                    const QRect& DestClip);

}  // namespace platform
