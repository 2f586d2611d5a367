/*
 * Writes a pixel store as a BMP file in one of two ways. One copies headers and rows into a
 * separate buffer and leaves the store as it is. The other switches the store itself to the file's
 * layout, then writes headers and row padding around pixels already in place. Both use
 * WriteHeaders and the same size functions, so offsets and row lengths agree.
 */
#include "BmpFile.h"

#include <cstring>


namespace platform {

namespace {
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;

// Writes numbers lowest byte first, one byte at a time, so neither the host's byte order nor the
// alignment of the address matters. Nothing checks bounds: the target must have room for the bytes
// written.
class TByteWriter {
public:
    explicit TByteWriter(uint8_t* At) : FAt(At) {}
    void U16(uint32_t V) { Bytes(V, 2); }
    void U32(uint32_t V) { Bytes(V, 4); }
    uint8_t* At() const { return FAt; }

private:
    void Bytes(uint32_t V, int Count) {
        for (int I = 0; I < Count; ++I) *FAt++ = uint8_t(V >> (8 * I));
    }
    uint8_t* FAt;
};

bool IsBitFields(TPixelFormat Format) { return Format == pf15bit || Format == pf16bit; }

// Returns the address just past the headers, where the first row goes. It equals BmpPixelOffset
// only while the tables written here match the sizes counted there.
uint8_t* WriteHeaders(TByteWriter W, const TPixelStore& Bitmap, TPixelFormat Format, uint32_t ImageSize) {
    const uint32_t Offset = BmpPixelOffset(Format);
    // The low byte goes out first, so the file starts with 'B'.
    W.U16('B' | ('M' << 8));
    W.U32(Offset + ImageSize);
    W.U32(0);   // two reserved words
    W.U32(Offset);
    W.U32(BmpInfoHeaderSize);
    W.U32(uint32_t(Bitmap.Width()));
    W.U32(uint32_t(Bitmap.Height()));   // positive: rows bottom-up
    W.U16(1);
    W.U16(BmpBitCount(Format));
    W.U32(IsBitFields(Format) ? BI_BITFIELDS : BI_RGB);
    W.U32(ImageSize);
    W.U32(0);   // horizontal resolution
    W.U32(0);   // vertical resolution
    W.U32(Format == pf8bit ? 256 : 0);
    W.U32(0);
    // The masks go red, green, blue and must match the shifts in PixelValueOf: 0x7C00 covers bits
    // 10 to 14.
    if (Format == pf15bit) {
        W.U32(0x7C00);
        W.U32(0x03E0);
        W.U32(0x001F);
    } else if (Format == pf16bit) {
        W.U32(0xF800);
        W.U32(0x07E0);
        W.U32(0x001F);
    } else if (Format == pf8bit) {
        const std::vector<TColor>& Palette = Bitmap.Palette();   // 256 entries; black for any missing
        for (size_t I = 0; I < 256; ++I) {
            const TColor C = I < Palette.size() ? Palette[I] : clBlack;
            // A TColor has red in its low byte but the file wants blue first, so pure red,
            // 0x0000FF, is written as the bytes 00 00 FF 00.
            W.U32(uint32_t(GetBValue(C) | GetGValue(C) << 8 | GetRValue(C) << 16));
        }
    }
    return W.At();
}

// The reserved fourth byte of 32-bit pixels is written as 0, as GDI gives it.
void ClearReservedBytes(uint8_t* Row, int Width) {
    for (int X = 0; X < Width; ++X) Row[X * 4 + 3] = 0;
}
}  // namespace

uint32_t BmpBitCount(TPixelFormat Format) {
    switch (Format) {
        case pf8bit: return 8;
        case pf15bit:
        case pf16bit: return 16;
        case pf24bit: return 24;
        case pf32bit: return 32;
    }
    return 24;
}

// Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 is 4 words,
// so 16 bytes.
uint32_t BmpRowSize(int Width, TPixelFormat Format) { return (uint32_t(Width) * BmpBitCount(Format) + 31) / 32 * 4; }

uint32_t BmpPixelOffset(TPixelFormat Format) {
    const uint32_t Headers = BmpFileHeaderSize + BmpInfoHeaderSize;
    // The results are 66 for bit fields, 1078 for 8 bits and 54 for the rest.
    if (IsBitFields(Format)) return Headers + 3 * 4;
    if (Format == pf8bit) return Headers + 256 * 4;
    return Headers;
}

uint32_t BmpFileSize(const TPixelStore& Bitmap) {
    return BmpPixelOffset(Bitmap.Format()) + BmpRowSize(Bitmap.Width(), Bitmap.Format()) * uint32_t(Bitmap.Height());
}

std::span<const uint8_t> EncodeBmp(const TPixelStore& Bitmap, TPageBuffer& Into) {
    const TPixelFormat Format = Bitmap.Format();
    const int Width = Bitmap.Width(), Height = Bitmap.Height();
    const uint32_t RowSize = BmpRowSize(Width, Format);
    const uint32_t FileSize = BmpFileSize(Bitmap);
    uint8_t* File = Into.Reserve(FileSize);
    uint8_t* Row = WriteHeaders(TByteWriter(File), Bitmap, Format, RowSize * uint32_t(Height));
    const size_t PixelBytes = size_t(Width) * BmpBitCount(Format) / 8;
    // The last row goes first, as the positive height in the header demands.
    for (int Y = Height - 1; Y >= 0; --Y, Row += RowSize) {
        std::memcpy(Row, Bitmap.ScanLine(Y), PixelBytes);
        std::memset(Row + PixelBytes, 0, RowSize - PixelBytes);   // the buffer holds an earlier file
        if (Format == pf32bit) ClearReservedBytes(Row, Width);
    }
    return {File, FileSize};
}

bool BmpInPlace(TPixelFormat Format) { return Format != pf32bit; }

TPixelStore::THeldImage EncodeBmpInPlace(TPixelStore& Bitmap) {
    const TPixelFormat Format = Bitmap.Format();
    const int Width = Bitmap.Width(), Height = Bitmap.Height();
    const uint32_t RowSize = BmpRowSize(Width, Format);
    // Has to come before FileImageForWriting, which gives an empty span while the rows are
    // top-down.
    Bitmap.UseFileLayout(BmpPixelOffset(Format));
    // If an earlier result is still held, the store moves to a copy here, so the writes below
    // leave that result unchanged.
    const std::span<uint8_t> File = Bitmap.FileImageForWriting();
    uint8_t* Row = WriteHeaders(TByteWriter(File.data()), Bitmap, Format, RowSize * uint32_t(Height));
    const size_t PixelBytes = size_t(Width) * BmpBitCount(Format) / 8;
    // Padding is not a pixel: whatever was written there through a scan line, the file has zeros.
    if (PixelBytes < RowSize)
        for (int Y = 0; Y < Height; ++Y, Row += RowSize) std::memset(Row + PixelBytes, 0, RowSize - PixelBytes);
    // Taken after the last write, since held bytes must no longer change.
    return Bitmap.HoldFileImage();
}

std::vector<uint8_t> EncodeBmp(const TPixelStore& Bitmap) {
    TPageBuffer Buffer;
    const std::span<const uint8_t> File = EncodeBmp(Bitmap, Buffer);
    // Copied out because the span points into Buffer, which ends with this function.
    return {File.begin(), File.end()};
}

}  // namespace platform
