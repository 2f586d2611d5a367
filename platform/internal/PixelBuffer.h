#pragma once
// Layer-internal: raw pixel rows (TPixelBuffer), as the screen back ends hand them and the
// stretch reads them.
#include <QRect>
#include <cstdint>
#include "PixelStore.h"

namespace platform {

// Area of 32-bit rows that start at Bits, BytesPerLine apart; Area lies inside them.
TPixelBuffer Area32(uint8_t* Bits, int BytesPerLine, const QRect& Area);

}  // namespace platform
