#pragma once
// Layer-internal: the pixels behind a TBitmap.
#include <vector>
#include "Graphics.h"
#include "PageBuffer.h"
#include "PixelStore.h"

namespace platform {

struct TBitmap::Impl {
    // Always of the bitmap's format, empty when the bitmap has no size; a pf8bit store carries
    // Palette.
    TPixelStore Image;
    std::vector<TColor> Palette;
    TCanvas Canvas;
    TPageBuffer File;   // the BMP file TBitmap::SaveToFile writes of a pf32bit bitmap, kept for
                        // the next; other formats are saved from the store's own file image
};

struct TBitmapAccess {
    using Impl = TBitmap::Impl;
    static Impl& Of(TBitmap& Bitmap) { return *Bitmap.FImpl; }
    static const Impl& Of(const TBitmap& Bitmap) { return *Bitmap.FImpl; }
};
using TBitmapImpl = TBitmapAccess::Impl;

// A bitmap's pixels. Replacing the store keeps the bitmap's canvas on it.
inline TPixelStore& StoreOf(TBitmap& Bitmap) { return TBitmapAccess::Of(Bitmap).Image; }
inline const TPixelStore& StoreOf(const TBitmap& Bitmap) { return TBitmapAccess::Of(Bitmap).Image; }

}  // namespace platform
