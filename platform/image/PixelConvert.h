#pragma once
// Layer-internal: one pixel's colour in each layout, and whole stores from one layout to another.
#include <cstdint>
#include <vector>
#include "PixelStore.h"

namespace platform {

// The raw value of a plain colour (0x00BBGGRR) in Format: fewer bits are the top bits of each
// channel; pf32bit sets its fourth byte; pf8bit is the nearest entry of Palette.
uint32_t PixelValueOf(TColor Rgb, TPixelFormat Format, const std::vector<TColor>& Palette);
// The plain colour of a raw value: 5 and 6-bit channels are widened by repeating their top
// bits (31 becomes 255); pf8bit looks the value up in Palette (black beyond it).
TColor ColorOfPixelValue(uint32_t Value, TPixelFormat Format, const std::vector<TColor>& Palette);
// The entry of Palette nearest to Rgb: the least sum of the three channel differences, the
// first such entry on a tie.
int NearestEntry(TColor Rgb, const std::vector<TColor>& Palette);

// One pixel, which must lie within the store.
uint32_t PixelValueAt(const TPixelStore& Store, int X, int Y);
void SetPixelValueAt(TPixelStore& Store, int X, int Y, uint32_t Value);
TColor PixelColorAt(const TPixelStore& Store, int X, int Y);

// Source in Format, each pixel through its plain colour; to pf8bit with Palette as the new
// store's palette. Same format: a copy, indices and all.
TPixelStore Converted(const TPixelStore& Source, TPixelFormat Format, const std::vector<TColor>& Palette);

}  // namespace platform
