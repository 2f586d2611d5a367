#pragma once
// Layer-internal: the pixels behind every bitmap, picture and window back buffer.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Graphics.h"

namespace platform {

// A pixel's place in a store.
struct TPixelPoint {
    int X = 0, Y = 0;
    bool operator==(const TPixelPoint&) const = default;
};

// A view of raw pixel rows: top-down, BytesPerLine apart; BytesPerPixel 1 to 4.
struct TPixelBuffer {
    uint8_t* Bits;
    int BytesPerLine;
    int Width, Height;
    int BytesPerPixel;
};

// Width x Height pixels in one of the TPixelFormat layouts, rows top-down, each padded to a
// multiple of 4 bytes. pf32bit keeps its fourth byte at 0xFF wherever a colour is written, as
// the toolkits that show such rows expect. pf8bit pixels index Palette (256 entries).
class TPixelStore {
public:
    TPixelStore() = default;
    // Every byte zero. Throws EInvalidGraphic for a size that cannot be held.
    TPixelStore(int Width, int Height, TPixelFormat Format);
    // A copy is a store of its own: its Version differs.
    TPixelStore(const TPixelStore& Other);
    TPixelStore& operator=(const TPixelStore& Other);
    // The store moved from is left empty.
    TPixelStore(TPixelStore&& Other) noexcept;
    TPixelStore& operator=(TPixelStore&& Other) noexcept;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    TPixelFormat Format() const { return FFormat; }
    int BytesPerLine() const { return FBytesPerLine; }
    int BytesPerPixel() const { return BytesPerPixelOf(FFormat); }
    TRect Bounds() const { return {0, 0, FWidth, FHeight}; }

    // Writable access counts as a change (see Version).
    uint8_t* ScanLine(int Row);
    const uint8_t* ScanLine(int Row) const;
    uint8_t* Bits();
    const uint8_t* Bits() const { return FBytes.data(); }
    TPixelBuffer Pixels();
    // For reading only.
    TPixelBuffer PixelsForReading() const;

    const std::vector<TColor>& Palette() const { return FPalette; }
    void SetPalette(std::vector<TColor> Entries);

    // A value of this process's that changes at every writable access to the pixels and differs
    // between stores: equal values mean the same pixels, untouched since.
    uint64_t Version() const { return FVersion; }

    static int BytesPerPixelOf(TPixelFormat Format);
    static int BytesPerLineOf(int Width, TPixelFormat Format);

private:
    void Touch();
    int FWidth = 0, FHeight = 0;
    TPixelFormat FFormat = pf32bit;
    int FBytesPerLine = 0;
    std::vector<uint8_t> FBytes;
    std::vector<TColor> FPalette;
    uint64_t FVersion = 0;
};

}  // namespace platform
