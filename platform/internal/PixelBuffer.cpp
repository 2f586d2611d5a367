/*
 * Describes Area as a view into the caller's rows: no pixels are copied.
 */
#include "PixelBuffer.h"

namespace platform {

TPixelBuffer Area32(uint8_t* Bits, int BytesPerLine, const QRect& Area) {
    uint8_t* At = Bits + size_t(Area.y()) * size_t(BytesPerLine) + size_t(Area.x()) * 4;
    return {At, BytesPerLine, Area.width(), Area.height(), 4};
}

}  // namespace platform
