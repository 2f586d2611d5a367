#pragma once
// Layer-internal: the BMP bytes of a pixel store.
#include <cstdint>
#include <span>
#include <vector>
#include "Graphics.h"
#include "PageBuffer.h"
#include "PixelStore.h"

namespace platform {

// File header (14 bytes) + BITMAPINFOHEADER (40 bytes), then the masks of a bit-field format
// (15 and 16 bits) or the 256-entry colour table (8 bits, the store's palette), then rows bottom-up padded to 4 bytes.
// Resolution fields are 0 (no resolution given); biClrUsed is 256 for 8 bits, else 0.
constexpr uint32_t BmpFileHeaderSize = 14;
constexpr uint32_t BmpInfoHeaderSize = 40;
uint32_t BmpBitCount(TPixelFormat Format);
uint32_t BmpRowSize(int Width, TPixelFormat Format);
uint32_t BmpPixelOffset(TPixelFormat Format);
uint32_t BmpFileSize(const TPixelStore& Bitmap);
// The whole file, written into Into from its start (every byte, padding included); the span
// of it the file takes.
std::span<const uint8_t> EncodeBmp(const TPixelStore& Bitmap, TPageBuffer& Into);
// Whether a store of Format can be its own BMP file: all but pf32bit, whose fourth byte the
// file holds as 0 and the store as 0xFF.
bool BmpInPlace(TPixelFormat Format);
// The store laid out as its BMP file (moved there once, kept for later saves), headers and row
// padding written: the whole file, its bytes held for whoever keeps the result. Only where
// BmpInPlace.
TPixelStore::THeldImage EncodeBmpInPlace(TPixelStore& Bitmap);
// The whole file, as bytes of its own.
std::vector<uint8_t> EncodeBmp(const TPixelStore& Bitmap);

}  // namespace platform
