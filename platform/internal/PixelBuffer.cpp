#include "PixelBuffer.h"

namespace platform {

TPixelBuffer PixelsOf(QImage& Image) {
    return {Image.bits(), int(Image.bytesPerLine()), Image.width(), Image.height(), Image.depth() / 8};
}

TPixelBuffer PixelsOf(const QImage& Image) {
    return {const_cast<uint8_t*>(Image.constBits()), int(Image.bytesPerLine()), Image.width(), Image.height(),
            Image.depth() / 8};
}

TPixelBuffer Area32(uint8_t* Bits, int BytesPerLine, const QRect& Area) {
    uint8_t* At = Bits + size_t(Area.y()) * size_t(BytesPerLine) + size_t(Area.x()) * 4;
    return {At, BytesPerLine, Area.width(), Area.height(), 4};
}

}  // namespace platform
