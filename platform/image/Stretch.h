#pragma once
// Layer-internal: the nearest-neighbour stretch behind CopyRect and StretchBlt.
#include "Graphics.h"
#include "PixelStore.h"

namespace platform {

// Nearest-neighbour stretch between pixel buffers of the same bytes per pixel (1 to 4), or
// from 4 bytes a pixel into 3, dropping the fourth byte (the screen's B, G, R, unused into a
// 24-bit bitmap in one pass). Both rectangles are normalised first. Source pixels outside the
// source buffer read as 0. Nothing outside DestClip is written; a clip with no area means
// the whole destination.
void StretchNearest(const TPixelBuffer& Source, const TRect& SourceRect, TPixelBuffer& Dest,
                    const TRect& DestRect, const TRect& DestClip);
// The destination pixels whose source, by the stretch's rule, lies in SourceArea (in the
// source buffer's coordinates): those a change there alters. Both rectangles normalised; the
// result has no area when nothing is altered.
TRect DestAreaOf(const TRect& SourceArea, const TRect& SourceRect, const TRect& DestRect);
// The same over two stores; Source is converted to Dest's format first when they differ (to
// pf8bit: the nearest entries of Dest's palette). An empty store draws nothing.
void StretchNearest(const TPixelStore& Source, const TRect& SourceRect, TPixelStore& Dest, const TRect& DestRect,
                    const TRect& DestClip);

}  // namespace platform
