#pragma once
// Layer-internal: BMP bytes of a bitmap, and writing a file so that it appears whole or not at all.
#include <cstdint>
#include <span>
#include <vector>
#include "../Graphics.h"

// File header (14 bytes) + BITMAPINFOHEADER (40 bytes), then the masks of a bit-field format
// (15 and 16 bits) or the 256-entry colour table (8 bits), then rows bottom-up padded to 4 bytes.
// Resolution fields are 0 (no resolution given); biClrUsed is 256 for 8 bits, else 0.
constexpr uint32_t BmpFileHeaderSize = 14;
constexpr uint32_t BmpInfoHeaderSize = 40;
uint32_t BmpBitCount(TPixelFormat Format);
uint32_t BmpRowSize(int Width, TPixelFormat Format);
uint32_t BmpPixelOffset(TPixelFormat Format);

// Writes Data to a new temporary file beside FileName and renames it over FileName.
// Cannot create the file (no folder, no access, a folder of that name, name too long):
// CannotCreateFile(FileName). A write that falls short (disk full, file size limit):
// StreamWriteError(). Either way no temporary file is left and an earlier file is untouched.
void WriteFileSafely(const String& FileName, std::span<const uint8_t> Data);
