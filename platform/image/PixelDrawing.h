#pragma once
// Layer-internal: the drawing on a pixel store that is not text.
#include "Graphics.h"
#include "PixelStore.h"

namespace platform {

// Both normalised; no area where they do not overlap.
TRect Intersection(const TRect& A, const TRect& B);
bool HasArea(const TRect& R);
TRect Moved(const TRect& R, int DX, int DY);

// Area (normalised, cut to the store) in the plain colour Rgb.
void FillArea(TPixelStore& Store, const TRect& Area, TColor Rgb);
// One pixel within the store to its colour's complement (red, green and blue inverted).
void InvertPixel(TPixelStore& Store, int X, int Y);
// Source at its own size with its top-left at X, Y of Dest, converted to Dest's format, nothing
// outside Clip (no area: the whole of Dest) written.
void DrawStore(const TPixelStore& Source, TPixelStore& Dest, int X, int Y, const TRect& Clip);

}  // namespace platform
