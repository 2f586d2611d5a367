#include "StbJpeg.h"

#include <cstdlib>
#include <memory>
#include <string>
#include "SysUtils.h"

// JPEG only, from memory; failures as short reasons.
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include "stb_image.h"
#pragma GCC diagnostic pop

namespace platform {

namespace {

constexpr long long MaxPixels = 1LL << 28;   // keeps a forged header from asking for gigabytes

[[noreturn]] void Invalid(const std::string& Reason) { throw EInvalidGraphic("Invalid JPEG image: " + Reason); }

// What the markers say, read without decoding: the frame's colour components, and whether
// the end-of-image marker follows the first scan. stb_image pads a stream cut short with zeros
// and carries on, and takes four components (CMYK) as three; libjpeg's build fails both, and
// so does this one. Entropy-coded data never holds FF D9 (an FF there is followed by 00 or a
// restart marker).
struct TJpegOutline {
    int Components = 0;
    bool Ended = false;
};

bool IsFrameMarker(unsigned char Marker) {
    return Marker >= 0xC0 && Marker <= 0xCF && Marker != 0xC4 && Marker != 0xC8 && Marker != 0xCC;
}

TJpegOutline Outline(std::span<const unsigned char> Data) {
    TJpegOutline Found;
    bool InScan = false;
    for (size_t I = 2; I + 1 < Data.size(); ++I) {
        if (Data[I] != 0xFF) continue;
        const unsigned char Marker = Data[I + 1];
        if (InScan) {
            if (Marker == 0xD9) Found.Ended = true;
            if (Found.Ended) break;
            continue;
        }
        // A marker segment: its length follows, except for the few without one.
        if (Marker == 0xFF || (Marker >= 0xD0 && Marker <= 0xD9) || Marker == 0x01) continue;
        if (I + 3 >= Data.size()) break;
        if (IsFrameMarker(Marker) && Found.Components == 0 && I + 9 < Data.size()) Found.Components = Data[I + 9];
        if (Marker == 0xDA) InScan = true;
        I += 1 + ((size_t(Data[I + 2]) << 8) | Data[I + 3]);
    }
    return Found;
}

}  // namespace

TJpegPixels DecodeJpegPixels(std::span<const unsigned char> Data) {
    if (Data.empty()) Invalid("no data");
    if (Data.size() > size_t(INT32_MAX)) throw EInvalidGraphic("Unsupported JPEG image: too large");
    const auto* Bytes = reinterpret_cast<const stbi_uc*>(Data.data());
    int Width = 0, Height = 0, Components = 0;
    if (!stbi_info_from_memory(Bytes, int(Data.size()), &Width, &Height, &Components)) Invalid(stbi_failure_reason());
    const TJpegOutline Markers = Outline(Data);
    if (Markers.Components != 3) {
        throw EInvalidGraphic("Unsupported JPEG image: " + std::to_string(Markers.Components) +
                              " colour components (three are needed)");
    }
    if ((long long)Width * Height > MaxPixels) throw EInvalidGraphic("Unsupported JPEG image: too large");
    if (!Markers.Ended) Invalid("premature end of data");
    const std::unique_ptr<stbi_uc, void (*)(void*)> Rgb(
        stbi_load_from_memory(Bytes, int(Data.size()), &Width, &Height, &Components, 3), stbi_image_free);
    if (!Rgb) Invalid(stbi_failure_reason());

    TJpegPixels Pixels;
    Pixels.Width = Width, Pixels.Height = Height;
    Pixels.BytesPerLine = (Width * 3 + 3) / 4 * 4;
    Pixels.Bits.assign(size_t(Pixels.BytesPerLine) * size_t(Height), 0);
    for (int Y = 0; Y < Height; ++Y) {
        const stbi_uc* From = Rgb.get() + size_t(Y) * size_t(Width) * 3;
        uint8_t* To = Pixels.Bits.data() + size_t(Y) * size_t(Pixels.BytesPerLine);
        for (int X = 0; X < Width; ++X, From += 3, To += 3) To[0] = From[2], To[1] = From[1], To[2] = From[0];
    }
    return Pixels;
}

}  // namespace platform
