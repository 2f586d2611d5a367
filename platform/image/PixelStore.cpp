/*
 * Keeps a bitmap's pixels in one of two layouts: top-down rows in FBytes, or a file image in FFile
 * with lead bytes for headers and the rows bottom-up. Whether FFile is set decides which one
 * counts, and Row hides the difference. A file image can be held by others while the store lives
 * on, so before a write LeaveHeldImage gives the store its own copy if a hold remains. Touch does
 * this and also renews the version; FileImageForWriting makes the copy but keeps the version.
 */
#include "PixelStore.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <utility>

#include "PageBuffer.h"

namespace platform {

namespace {
// 64 GiB, the most the rows of one store may take.
constexpr int64_t MaxBytes = int64_t(1) << 36;

uint64_t NextVersion() {
    // One atomic counter serves all stores, so two of them never draw the same number, even on
    // different threads.
    static std::atomic<uint64_t> Last{0};
    return ++Last;
}
}  // namespace

// Lead bytes, then the rows bottom-up. Pending counts the holds: the last one let go releases
// the holder's reads of the bytes to the store's next write.
struct TPixelStore::TFileImage {
    TPageBuffer Pages;
    uint8_t* Start = nullptr;
    size_t Lead = 0, Size = 0;
    std::atomic<int> Pending{0};

    TFileImage(size_t LeadBytes, size_t RowBytes) : Lead(LeadBytes), Size(LeadBytes + RowBytes) {
        Start = Pages.Reserve(Size);
    }
    uint8_t* Rows() const { return Start + Lead; }
};

class TPixelStore::TImageHold {
public:
    explicit TImageHold(std::shared_ptr<TFileImage> Image) : FImage(std::move(Image)) {
        FImage->Pending.fetch_add(1, std::memory_order_relaxed);
    }
    // Pairs with the acquire load in LeaveHeldImage: a store that sees 0 knows the holders' reads
    // are over. FImage is destroyed after this body, so the counter still exists here.
    ~TImageHold() { FImage->Pending.fetch_sub(1, std::memory_order_release); }
    TImageHold(const TImageHold&) = delete;
    TImageHold& operator=(const TImageHold&) = delete;

private:
    std::shared_ptr<TFileImage> FImage;
};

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
    // The product is taken in 64 bits so that a wide row does not overflow on the way. Three
    // 24-bit pixels are 72 bits, which round up to 3 words or 12 bytes.
    return int((int64_t(Width) * BytesPerPixelOf(Format) * 8 + 31) / 32 * 4);
}

TPixelStore::TPixelStore(int Width, int Height, TPixelFormat Format)
    : FWidth(Width), FHeight(Height), FFormat(Format), FVersion(NextVersion()) {
    if (Width < 0 || Height < 0) throw EInvalidGraphic("Invalid bitmap size");
    const int64_t Line = (int64_t(Width) * BytesPerPixelOf(Format) * 8 + 31) / 32 * 4;
    // Line is known to fit an int before it is multiplied, so the product with Height cannot
    // overflow 64 bits.
    if (Line > std::numeric_limits<int>::max() || Line * Height > MaxBytes)
        throw EInvalidGraphic("Invalid bitmap size");
    FBytesPerLine = int(Line);
    FBytes.assign(size_t(Line) * size_t(Height), 0);
}

// A copy's rows are top-down, whatever the layout of Other's.
TPixelStore::TPixelStore(const TPixelStore& Other)
    : FWidth(Other.FWidth), FHeight(Other.FHeight), FFormat(Other.FFormat), FBytesPerLine(Other.FBytesPerLine),
      FBytes(Other.FBytes), FPalette(Other.FPalette), FVersion(NextVersion()) {
    // With a file image the other store's FBytes is empty, so the pixels still have to be fetched
    // row by row.
    if (!Other.FFile) return;
    FBytes.resize(size_t(FBytesPerLine) * size_t(FHeight));
    for (int Y = 0; Y < FHeight; ++Y) std::memcpy(Row(Y), Other.Row(Y), size_t(FBytesPerLine));
}

TPixelStore& TPixelStore::operator=(const TPixelStore& Other) {
    // The copy is complete before it is moved in, so a failed allocation leaves this store
    // unchanged.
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
    FFile = std::move(Other.FFile);
    FPalette = std::move(Other.FPalette);
    Other.FPalette.clear();
    // The version travels with the pixels; the emptied store gets a new one, so the two never
    // share a number.
    FVersion = std::exchange(Other.FVersion, NextVersion());
    return *this;
}

void TPixelStore::Touch() {
    // May replace FFile, so callers must form their pixel pointer after Touch; one taken earlier
    // could lead into the held image.
    LeaveHeldImage();
    FVersion = NextVersion();
}

void TPixelStore::LeaveHeldImage() {
    if (!FFile || FFile->Pending.load(std::memory_order_acquire) == 0) return;
    auto Copy = std::make_shared<TFileImage>(FFile->Lead, FFile->Size - FFile->Lead);
    std::memcpy(Copy->Start, FFile->Start, FFile->Size);
    // The old image lives on through the shared pointers of its holders.
    FFile = std::move(Copy);
}

uint8_t* TPixelStore::Row(int Index) const {
    const size_t Line = size_t(FBytesPerLine);
    // With 4 rows, index 0 lies 3 lines past the lead bytes and index 3 directly after them.
    if (FFile) return FFile->Rows() + size_t(FHeight - 1 - Index) * Line;
    return const_cast<uint8_t*>(FBytes.data()) + size_t(Index) * Line;
}

uint8_t* TPixelStore::ScanLine(int Index) {
    Touch();
    return Row(Index);
}

const uint8_t* TPixelStore::ScanLine(int Index) const { return Row(Index); }

uint8_t* TPixelStore::Bits() {
    // Done before Touch, which then finds no file image and is spared a copy that would be thrown
    // away at once.
    UseTopDownRows();
    Touch();
    return FBytes.data();
}

TPixelBuffer TPixelStore::Pixels() {
    Touch();
    return PixelsForReading();
}

TPixelBuffer TPixelStore::PixelsForReading() const {
    // In a file image the next row down lies at a lower address, hence the negative step from row
    // 0.
    const int Step = FFile ? -FBytesPerLine : FBytesPerLine;
    // Row(0) is asked for only if a row exists; at height 0 its index in a file image would be
    // negative.
    return {FHeight > 0 ? Row(0) : const_cast<uint8_t*>(FBytes.data()), Step, FWidth, FHeight, BytesPerPixel()};
}

void TPixelStore::SetPalette(std::vector<TColor> Entries) {
    FPalette = std::move(Entries);
    Touch();
}

void TPixelStore::UseFileLayout(size_t Lead) {
    // An image with the same lead is kept, so repeated saves move no pixels.
    if (FFile && FFile->Lead == Lead) return;
    const size_t Line = size_t(FBytesPerLine);
    auto Image = std::make_shared<TFileImage>(Lead, Line * size_t(FHeight));
    // Row still reads the old layout until FFile is replaced below, so this works from top-down
    // rows and from an image with another lead.
    for (int Y = 0; Y < FHeight; ++Y) std::memcpy(Image->Rows() + size_t(FHeight - 1 - Y) * Line, Row(Y), Line);
    FFile = std::move(Image);
    FBytes = {};
}

void TPixelStore::UseTopDownRows() {
    if (!FFile) return;
    std::vector<uint8_t> Bytes(size_t(FBytesPerLine) * size_t(FHeight));
    for (int Y = 0; Y < FHeight; ++Y) std::memcpy(Bytes.data() + size_t(Y) * size_t(FBytesPerLine), Row(Y), size_t(FBytesPerLine));
    FBytes = std::move(Bytes);
    // Dropped last, because Row reads from it during the copy.
    FFile.reset();
}

std::span<uint8_t> TPixelStore::FileImageForWriting() {
    if (!FFile) return {};
    // The version stays as it is, so callers should write only headers and padding here, not
    // pixels.
    LeaveHeldImage();
    return {FFile->Start, FFile->Size};
}

TPixelStore::THeldImage TPixelStore::HoldFileImage() const {
    if (!FFile) return {};
    // Copies of the result share one hold, counted once and released when the last copy goes.
    return {{FFile->Start, FFile->Size}, std::make_shared<const TImageHold>(FFile)};
}

}  // namespace platform
