#pragma once
// Layer-internal: JPEG decoding for the Windows build, which has no libjpeg: stb_image built
// with the program, computing as libjpeg does, so the windows show the Linux build's pixels on
// every Windows and under Wine.
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// B, G, R rows, top-down, BytesPerLine apart (a multiple of 4, as a 24-bit DIB's).
struct TJpegPixels {
    int Width = 0, Height = 0, BytesPerLine = 0;
    std::vector<uint8_t> Bits;
};

// Baseline or progressive, three colour components. A corrupt, truncated or unsupported
// stream throws EInvalidGraphic, with the Linux build's messages where they say the same.
TJpegPixels DecodeJpegPixels(std::span<const unsigned char> Data);

}  // namespace platform
