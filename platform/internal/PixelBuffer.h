#pragma once
// Layer-internal: raw pixel rows, as the screen back ends hand them and the stretch reads them.
#include <cstdint>

// Rows top-down, BytesPerLine apart; BytesPerPixel 1 to 4.
struct TPixelBuffer {
    uint8_t* Bits;
    int BytesPerLine;
    int Width, Height;
    int BytesPerPixel;
};
