#pragma once
// A window icon's picture from its XPM text: the quoted strings of an XPM 3 file, colours
// given as #RRGGBB or None.
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

struct TXpmPicture {
    int Width = 0, Height = 0;
    // 0xAARRGGBB, rows top-down; None is transparent.
    std::vector<uint32_t> Argb;
};

// False for text that is no such picture.
bool ReadXpm(std::span<const unsigned char> Text, TXpmPicture& Picture);

}  // namespace platform
