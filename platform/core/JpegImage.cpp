/*
 * Decodes JPEG bytes into a bitmap this object owns and answers size, drawing and pixel queries
 * from it. Until a first load succeeds, the size is 0 by 0 and Draw does nothing.
 */
#include "Graphics.h"
#include "BitmapImpl.h"
#include "Jpeg.h"
#include "PixelConvert.h"

namespace platform {

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

// A failed load keeps the picture held before.
void TJPEGImage::LoadFromMemory(std::span<const unsigned char> Data) {
    TPixelStore Decoded = DecodeJpeg(Data);
    auto Bitmap = std::make_unique<TBitmap>();
    StoreOf(*Bitmap) = std::move(Decoded);
    FBitmap = std::move(Bitmap);
}

int TJPEGImage::Width() const { return FBitmap ? FBitmap->Width() : 0; }
int TJPEGImage::Height() const { return FBitmap ? FBitmap->Height() : 0; }

void TJPEGImage::Draw(TCanvas& Canvas, int X, int Y) {
    if (FBitmap) FBitmap->Draw(Canvas, X, Y);
}

// -1 (no colour) outside the picture.
TColor TJPEGImage::Pixel(int X, int Y) const {
    // Width and Height are exclusive bounds: 4 pixels wide means X from 0 to 3.
    if (!FBitmap || X < 0 || Y < 0 || X >= Width() || Y >= Height()) return -1;
    return PixelColorAt(StoreOf(*FBitmap), X, Y);
}

}  // namespace platform
