#pragma once
// Layer-internal: the pixels behind a TBitmap.
#include <QImage>
#include <vector>
#include "Graphics.h"
#include "PageBuffer.h"

namespace platform {

struct TBitmap::Impl {
    // pf8bit: Indexed8; pf15bit: RGB555; pf16bit: RGB16; pf24bit: BGR888; pf32bit: RGB32.
    QImage Image;
    TPixelFormat Format = pf24bit;
    std::vector<TColor> Palette;
    TCanvas Canvas;
    TPageBuffer File;   // the BMP file TBitmap::SaveToFile writes, kept for the next; a picture's
                        // saves are made in its writer's own buffers
};

QImage::Format ImageFormatFor(TPixelFormat Format);

}  // namespace platform
