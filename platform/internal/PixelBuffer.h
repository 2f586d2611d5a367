#pragma once
// Layer-internal: raw pixel rows (TPixelBuffer), as the screen back ends hand them and the
// stretch reads them.
#include <QImage>
#include <cstdint>
#include "PixelStore.h"

namespace platform {

// An image's pixels, written in place. The const one is for reading only: a shared image is
// not detached.
TPixelBuffer PixelsOf(QImage& Image);
TPixelBuffer PixelsOf(const QImage& Image);

// Area of 32-bit rows that start at Bits, BytesPerLine apart; Area lies inside them.
TPixelBuffer Area32(uint8_t* Bits, int BytesPerLine, const QRect& Area);

}  // namespace platform
