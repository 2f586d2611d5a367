/*
 * Fills, inverts and copies areas of a pixel store. FillArea cuts its area to the store,
 * InvertPixel leaves that to its caller, and DrawStore passes the clip on to StretchNearest with a
 * target of the source's own size. Fill and inversion get their raw values from PixelValueOf, so
 * they work in each layout it handles.
 */
#include "PixelDrawing.h"

#include <algorithm>
#include <cstring>

#include "PixelConvert.h"
#include "Stretch.h"

namespace platform {

TRect Intersection(const TRect& A, const TRect& B) {
    const TRect P = A.Normalized(), Q = B.Normalized();
    TRect R = Rect(std::max(P.Left, Q.Left), std::max(P.Top, Q.Top), std::min(P.Right, Q.Right),
                   std::min(P.Bottom, Q.Bottom));
    // Spans 0 to 10 and 20 to 30 give Left 20 and Right 10; Right is then raised to 20, so the
    // width is 0 and not negative.
    if (R.Right < R.Left) R.Right = R.Left;
    if (R.Bottom < R.Top) R.Bottom = R.Top;
    return R;
}

bool HasArea(const TRect& R) { return R.Width() != 0 && R.Height() != 0; }

TRect Moved(const TRect& R, int DX, int DY) { return Rect(R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY); }

// The first row's run is built pixel by pixel, the others copied from it.
void FillArea(TPixelStore& Store, const TRect& Area, TColor Rgb) {
    const TRect A = Intersection(Area, Store.Bounds());
    // Without this, an area of no height would still get its first row written.
    if (!HasArea(A)) return;
    const int Bpp = Store.BytesPerPixel();
    const uint32_t Value = PixelValueOf(Rgb, Store.Format(), Store.Palette());
    uint8_t Pixel[4];
    for (int K = 0; K < 4; ++K) Pixel[K] = uint8_t(Value >> (8 * K));
    const size_t Run = size_t(A.Width()) * size_t(Bpp);
    uint8_t* First = Store.ScanLine(A.Top) + size_t(A.Left) * size_t(Bpp);
    for (size_t At = 0; At < Run; At += size_t(Bpp)) std::memcpy(First + At, Pixel, size_t(Bpp));
    for (int Y = A.Top + 1; Y < A.Bottom; ++Y) std::memcpy(Store.ScanLine(Y) + size_t(A.Left) * size_t(Bpp), First, Run);
}

void InvertPixel(TPixelStore& Store, int X, int Y) {
    // Flips the colour, not the raw value. In a palette store the result is the entry nearest the
    // complement, so inverting twice need not restore the pixel.
    const TColor Inverted = PixelColorAt(Store, X, Y) ^ 0xFFFFFF;
    SetPixelValueAt(Store, X, Y, PixelValueOf(Inverted, Store.Format(), Store.Palette()));
}

void DrawStore(const TPixelStore& Source, TPixelStore& Dest, int X, int Y, const TRect& Clip) {
    StretchNearest(Source, Source.Bounds(), Dest, Rect(X, Y, X + Source.Width(), Y + Source.Height()), Clip);
}

}  // namespace platform
