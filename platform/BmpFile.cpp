#include "internal/BmpFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "internal/BitmapImpl.h"

namespace {
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;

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

uint8_t* WriteHeaders(TByteWriter W, const TBitmap& Bitmap, TPixelFormat Format, uint32_t ImageSize) {
    const uint32_t Offset = BmpPixelOffset(Format);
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
    if (Format == pf15bit) {
        W.U32(0x7C00);
        W.U32(0x03E0);
        W.U32(0x001F);
    } else if (Format == pf16bit) {
        W.U32(0xF800);
        W.U32(0x07E0);
        W.U32(0x001F);
    } else if (Format == pf8bit) {
        for (TColor C : Bitmap.Palette()) W.U32(uint32_t(C >> 16 & 0xFF) | uint32_t(C & 0xFF00) | uint32_t(C & 0xFF) << 16);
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

uint32_t BmpRowSize(int Width, TPixelFormat Format) { return (uint32_t(Width) * BmpBitCount(Format) + 31) / 32 * 4; }

uint32_t BmpPixelOffset(TPixelFormat Format) {
    const uint32_t Headers = BmpFileHeaderSize + BmpInfoHeaderSize;
    if (IsBitFields(Format)) return Headers + 3 * 4;
    if (Format == pf8bit) return Headers + 256 * 4;
    return Headers;
}

std::vector<uint8_t> EncodeBmp(TBitmap& Bitmap) {
    const TPixelFormat Format = Bitmap.PixelFormat();
    const int Width = Bitmap.Width(), Height = Bitmap.Height();
    const uint32_t RowSize = BmpRowSize(Width, Format);
    const uint32_t ImageSize = RowSize * uint32_t(Height);
    std::vector<uint8_t> Bytes(BmpPixelOffset(Format) + ImageSize);
    uint8_t* Row = WriteHeaders(TByteWriter(Bytes.data()), Bitmap, Format, ImageSize);
    const QImage& Image = Bitmap.Internal().Image;
    const size_t PixelBytes = size_t(Width) * BmpBitCount(Format) / 8;
    for (int Y = Height - 1; Y >= 0; --Y, Row += RowSize) {
        std::memcpy(Row, Image.constScanLine(Y), PixelBytes);   // padding stays zero
        if (Format == pf32bit) ClearReservedBytes(Row, Width);
    }
    return Bytes;
}

namespace {
// Closes a descriptor when it goes out of scope.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int Fd = -1) : FFd(Fd) {}
    ~TFileDescriptor() {
        if (FFd >= 0) ::close(FFd);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    int Get() const { return FFd; }
    // Closes now and reports whether the close succeeded.
    bool Close() {
        const int Fd = FFd;
        FFd = -1;
        return ::close(Fd) == 0 || errno == EINTR;
    }

private:
    int FFd;
};

struct TSplitName {
    String Folder;   // "." for a bare name
    String Base;
};

TSplitName SplitName(const String& FileName) {
    const size_t Slash = FileName.rfind('/');
    if (Slash == String::npos) return {".", FileName};
    return {Slash == 0 ? "/" : FileName.substr(0, Slash), FileName.substr(Slash + 1)};
}

// A target that exists must be a file we may replace.
bool TargetAllowsWriting(const String& FileName) {
    struct stat Info;
    if (::stat(FileName.c_str(), &Info) != 0) return errno == ENOENT;
    return !S_ISDIR(Info.st_mode) && ::access(FileName.c_str(), W_OK) == 0;
}

// A short name, so a long but valid target name never fails because of the temporary one.
String TemporaryName() {
    static std::minstd_rand Generator{std::random_device{}()};
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    String Name = ".shot-";
    for (int I = 0; I < 6; ++I) Name += Letters[Generator() % (sizeof(Letters) - 1)];
    return Name;
}

// Created with 0666 so the umask gives the file the mode a plain creation would.
int CreateTemporary(int Folder, String& Name) {
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        Name = TemporaryName();
        const int Fd = ::openat(Folder, Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Fd >= 0 || errno != EEXIST) return Fd;
    }
    return -1;
}

// Reserving the blocks first fails early when the disk is full, and spares ext4 the forced
// allocation it does when a delayed-allocation file is renamed over another (3x faster here).
bool Reserve(int Fd, size_t Size) {
    if (Size == 0 || ::fallocate(Fd, 0, 0, off_t(Size)) == 0) return true;
    return errno != ENOSPC && errno != EFBIG && errno != EDQUOT;   // unsupported: just write
}

bool WriteAll(int Fd, std::span<const uint8_t> Data) {
    if (!Reserve(Fd, Data.size())) return false;
    size_t Done = 0;
    while (Done < Data.size()) {
        const ssize_t N = ::write(Fd, Data.data() + Done, std::min<size_t>(Data.size() - Done, 1u << 30));
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) return false;   // EFBIG, ENOSPC, EIO, ...
        Done += size_t(N);
    }
    return true;
}
}  // namespace

void WriteFileSafely(const String& FileName, std::span<const uint8_t> Data) {
    const TSplitName Name = SplitName(FileName);
    if (Name.Base.empty() || !TargetAllowsWriting(FileName)) throw CannotCreateFile(FileName);
    TFileDescriptor Folder(::open(Name.Folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (Folder.Get() < 0) throw CannotCreateFile(FileName);
    String Temporary;
    TFileDescriptor File(CreateTemporary(Folder.Get(), Temporary));
    if (File.Get() < 0) throw CannotCreateFile(FileName);
    const bool Written = WriteAll(File.Get(), Data);
    if (!File.Close() || !Written) {
        ::unlinkat(Folder.Get(), Temporary.c_str(), 0);
        throw StreamWriteError();
    }
    if (::renameat(Folder.Get(), Temporary.c_str(), Folder.Get(), Name.Base.c_str()) != 0) {
        ::unlinkat(Folder.Get(), Temporary.c_str(), 0);
        throw CannotCreateFile(FileName);
    }
}
