#pragma once
// Layer-internal: the screen's 32-bit pixels (B, G, R, unused) stretched straight into a
// 24-bit (B, G, R) bitmap, so a shot converts and scales in one pass.
#include "CanvasTarget.h"

// Same mapping, normalisation and clipping as StretchNearest; Source has 4 bytes per pixel,
// Dest 3. Source pixels outside the source buffer read as 0.
void StretchBgrxToBgr(const TPixelBuffer& Source, const TRect& SourceRect, TPixelBuffer& Dest,
                      const TRect& DestRect, const QRect& DestClip);
