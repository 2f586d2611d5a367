#pragma once
// The pixel rows' shape without the toolkit's image type, for the Windows build until the
// layer's own header has none: the same struct the back ends hand out.
#include <cstdint>

namespace platform {

// Rows top-down, BytesPerLine apart; BytesPerPixel 1 to 4.
struct TPixelBuffer {
    uint8_t* Bits;
    int BytesPerLine;
    int Width, Height;
    int BytesPerPixel;
};

}  // namespace platform
