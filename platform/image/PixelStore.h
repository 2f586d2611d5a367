#pragma once
// Layer-internal: the pixels behind every bitmap, picture and window back buffer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>
#include "Graphics.h"

namespace platform {

// A pixel's place in a store.
struct TPixelPoint {
    int X = 0, Y = 0;
    bool operator==(const TPixelPoint&) const = default;
};

// A view of raw pixel rows: row Y at Bits + Y * BytesPerLine (negative for rows laid out
// bottom-up); BytesPerPixel 1 to 4.
struct TPixelBuffer {
    uint8_t* Bits;
    int BytesPerLine;
    int Width, Height;
    int BytesPerPixel;
};

// Width x Height pixels in one of the TPixelFormat layouts, each row padded to a multiple of 4
// bytes; rows top-down, or bottom-up in a file image (see UseFileLayout). pf32bit keeps its
// fourth byte at 0xFF wherever a colour is written, as the toolkits that show such rows expect.
// pf8bit pixels index Palette (256 entries).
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
    // The rows top-down and BytesPerLine apart: a store in a file image is laid out top-down
    // again first (its Version kept); the const one has no rows to give then (nullptr).
    uint8_t* Bits();
    const uint8_t* Bits() const { return FFile ? nullptr : FBytes.data(); }
    TPixelBuffer Pixels();
    // For reading only.
    TPixelBuffer PixelsForReading() const;

    // Moves the pixels into a page-aligned file image: Lead bytes (a file's headers) and then
    // the rows bottom-up, as BMP files hold them, so the image can be written out as it is. The
    // pixels and Version stay. Done already with the same Lead: nothing happens.
    void UseFileLayout(size_t Lead);
    // Back to rows top-down in memory of the store's own; the pixels and Version stay.
    void UseTopDownRows();
    bool InFileLayout() const { return FFile != nullptr; }
    // The whole file image (lead and rows) for writing its lead and row padding, which are not
    // pixels: Version stays. Empty unless InFileLayout.
    std::span<uint8_t> FileImageForWriting();
    // The file image, kept as it is now for whoever holds the result (a save on another thread):
    // until every hold is let go, the store writes into a copy of its own instead.
    struct THeldImage {
        std::span<const uint8_t> Bytes;
        std::shared_ptr<const void> Hold;
    };
    THeldImage HoldFileImage() const;

    const std::vector<TColor>& Palette() const { return FPalette; }
    void SetPalette(std::vector<TColor> Entries);

    // A value of this process's that changes at every writable access to the pixels and differs
    // between stores: equal values mean the same pixels, untouched since.
    uint64_t Version() const { return FVersion; }

    static int BytesPerPixelOf(TPixelFormat Format);
    static int BytesPerLineOf(int Width, TPixelFormat Format);

private:
    struct TFileImage;
    class TImageHold;
    void Touch();
    // Before any write: a file image someone still holds is left to them.
    void LeaveHeldImage();
    uint8_t* Row(int Index) const;
    int FWidth = 0, FHeight = 0;
    TPixelFormat FFormat = pf32bit;
    int FBytesPerLine = 0;
    std::vector<uint8_t> FBytes;              // the rows top-down, unless in a file image
    std::shared_ptr<TFileImage> FFile;
    std::vector<TColor> FPalette;
    uint64_t FVersion = 0;
};

}  // namespace platform
