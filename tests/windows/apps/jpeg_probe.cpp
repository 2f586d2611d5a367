// Decodes a JPEG file with the Windows build's decoder, for the desktop tests to compare with
// libjpeg's pixels:  jpeg_probe IN OUT
// OUT gets "W H BYTESPERLINE" and the rows (B, G, R); a failure prints its message and ends
// with status 1.
#include <cstdio>
#include <vector>
#include "StbJpeg.h"
#include "SysUtils.h"
// Through the layer's own entry, into its pixel store, where the layer has one.
#if __has_include("Jpeg.h") && __has_include("PixelStore.h")
#include "Jpeg.h"
#include "PixelStore.h"

namespace {
platform::TJpegPixels Decode(const std::vector<unsigned char>& Data) {
    const platform::TPixelStore Store = platform::DecodeJpeg(Data);
    if (Store.Format() != platform::pf24bit) throw platform::EInvalidGraphic("not a pf24bit store");
    platform::TJpegPixels Pixels;
    Pixels.Width = Store.Width(), Pixels.Height = Store.Height(), Pixels.BytesPerLine = Store.BytesPerLine();
    Pixels.Bits.assign(Store.Bits(), Store.Bits() + size_t(Store.BytesPerLine()) * size_t(Store.Height()));
    return Pixels;
}
}  // namespace
#else
namespace {
platform::TJpegPixels Decode(const std::vector<unsigned char>& Data) { return platform::DecodeJpegPixels(Data); }
}  // namespace
#endif

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    FILE* In = _wfopen(argv[1], L"rb");
    if (!In) return 3;
    std::vector<unsigned char> Data;
    unsigned char Chunk[65536];
    for (size_t Got; (Got = std::fread(Chunk, 1, sizeof Chunk, In)) > 0;) Data.insert(Data.end(), Chunk, Chunk + Got);
    std::fclose(In);
    try {
        const platform::TJpegPixels Pixels = Decode(Data);
        FILE* Out = _wfopen(argv[2], L"wb");
        if (!Out) return 4;
        std::fprintf(Out, "%d %d %d\n", Pixels.Width, Pixels.Height, Pixels.BytesPerLine);
        std::fwrite(Pixels.Bits.data(), 1, Pixels.Bits.size(), Out);
        return std::fclose(Out) == 0 ? 0 : 5;
    } catch (const platform::EInvalidGraphic& Error) {
        std::printf("%s\n", Error.what());
        return 1;
    }
}
