#include "PixelStore.h"

#include <atomic>
#include <limits>
#include <utility>

namespace platform {

namespace {
constexpr int64_t MaxBytes = int64_t(1) << 36;

uint64_t NextVersion() {
    static std::atomic<uint64_t> Last{0};
    return ++Last;
}
}  // namespace

int TPixelStore::BytesPerPixelOf(TPixelFormat Format) {
    switch (Format) {
        case pf8bit: return 1;
        case pf15bit:
        case pf16bit: return 2;
        case pf24bit: return 3;
        case pf32bit: return 4;
    }
    return 4;
}

int TPixelStore::BytesPerLineOf(int Width, TPixelFormat Format) {
    return int((int64_t(Width) * BytesPerPixelOf(Format) * 8 + 31) / 32 * 4);
}

TPixelStore::TPixelStore(int Width, int Height, TPixelFormat Format)
    : FWidth(Width), FHeight(Height), FFormat(Format), FVersion(NextVersion()) {
    if (Width < 0 || Height < 0) throw EInvalidGraphic("Invalid bitmap size");
    const int64_t Line = (int64_t(Width) * BytesPerPixelOf(Format) * 8 + 31) / 32 * 4;
    if (Line > std::numeric_limits<int>::max() || Line * Height > MaxBytes)
        throw EInvalidGraphic("Invalid bitmap size");
    FBytesPerLine = int(Line);
    FBytes.assign(size_t(Line) * size_t(Height), 0);
}

TPixelStore::TPixelStore(const TPixelStore& Other)
    : FWidth(Other.FWidth), FHeight(Other.FHeight), FFormat(Other.FFormat), FBytesPerLine(Other.FBytesPerLine),
      FBytes(Other.FBytes), FPalette(Other.FPalette), FVersion(NextVersion()) {}

TPixelStore& TPixelStore::operator=(const TPixelStore& Other) {
    if (this != &Other) *this = TPixelStore(Other);
    return *this;
}

TPixelStore::TPixelStore(TPixelStore&& Other) noexcept { *this = std::move(Other); }

TPixelStore& TPixelStore::operator=(TPixelStore&& Other) noexcept {
    if (this == &Other) return *this;
    FWidth = std::exchange(Other.FWidth, 0);
    FHeight = std::exchange(Other.FHeight, 0);
    FFormat = Other.FFormat;
    FBytesPerLine = std::exchange(Other.FBytesPerLine, 0);
    FBytes = std::move(Other.FBytes);
    Other.FBytes.clear();
    FPalette = std::move(Other.FPalette);
    Other.FPalette.clear();
    FVersion = std::exchange(Other.FVersion, NextVersion());
    return *this;
}

void TPixelStore::Touch() { FVersion = NextVersion(); }

uint8_t* TPixelStore::ScanLine(int Row) {
    Touch();
    return FBytes.data() + size_t(Row) * size_t(FBytesPerLine);
}

const uint8_t* TPixelStore::ScanLine(int Row) const { return FBytes.data() + size_t(Row) * size_t(FBytesPerLine); }

uint8_t* TPixelStore::Bits() {
    Touch();
    return FBytes.data();
}

TPixelBuffer TPixelStore::Pixels() { return {Bits(), FBytesPerLine, FWidth, FHeight, BytesPerPixel()}; }

TPixelBuffer TPixelStore::PixelsForReading() const {
    return {const_cast<uint8_t*>(FBytes.data()), FBytesPerLine, FWidth, FHeight, BytesPerPixel()};
}

void TPixelStore::SetPalette(std::vector<TColor> Entries) {
    FPalette = std::move(Entries);
    Touch();
}

}  // namespace platform
