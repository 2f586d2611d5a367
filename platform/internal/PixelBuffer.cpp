#include "PixelBuffer.h"

namespace platform {

TPixelBuffer PixelsOf(QImage& Image) {
    return {Image.bits(), int(Image.bytesPerLine()), Image.width(), Image.height(), Image.depth() / 8};
}

TPixelBuffer PixelsOf(const QImage& Image) {
    return {const_cast<uint8_t*>(Image.constBits()), int(Image.bytesPerLine()), Image.width(), Image.height(),
            Image.depth() / 8};
}

}  // namespace platform
