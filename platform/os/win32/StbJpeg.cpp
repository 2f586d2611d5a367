#include "StbJpeg.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include "SysUtils.h"
// The layer's JPEG entry, where the layer has its pixel store.
#if __has_include("Jpeg.h") && __has_include("PixelStore.h")
#include "Jpeg.h"
#include "PixelStore.h"
#define SCREENSHOT_JPEG_INTO_PIXEL_STORE 1
#endif

// JPEG only, from memory; failures as short reasons. No SIMD kernels: the plain ones are
// replaced below, and only they are ever chosen.
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_SIMD
#define STB_IMAGE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include "stb_image.h"

// The pixels of the Linux build, which decodes with libjpeg's defaults: its integer inverse
// DCT, its colour conversion tables and its "fancy" chroma upsampling, computed as libjpeg
// computes them. stb_image's own kernels round differently (up to 2 levels on the window
// backgrounds, 3 on a 4:2:0 picture). stb_image takes the kernels by name where it sets them
// up; its own definitions are renamed out of the way (function-like macros leave those plain
// uses alone), so the vendored file stays as it came.
namespace {

int IdctSample(int Value) {
    // libjpeg's range limit: the sample centred on 128, clamped, indexed modulo 1024.
    const int I = Value & 1023;
    return I < 128 ? I + 128 : I < 512 ? 255 : I < 896 ? 0 : I - 896;
}

constexpr int ConstBits = 13, Pass1Bits = 2;
constexpr int Descale(long long Value, int Bits) { return int((Value + (1LL << (Bits - 1))) >> Bits); }

// One 8-point pass of libjpeg's "islow" transform: In[0..7] in, Out[0..7] before descaling.
void IdctPass(const int In[8], long long Out[8]) {
    const long long Z1e = (long long)(In[2] + In[6]) * 4433;         // FIX(0.541196100)
    const long long Tmp2e = Z1e + In[6] * -15137LL;                      // FIX(1.847759065)
    const long long Tmp3e = Z1e + In[2] * 6270LL;                        // FIX(0.765366865)
    const long long Tmp0e = (long long)(In[0] + In[4]) << ConstBits;
    const long long Tmp1e = (long long)(In[0] - In[4]) << ConstBits;
    const long long Tmp10 = Tmp0e + Tmp3e, Tmp13 = Tmp0e - Tmp3e, Tmp11 = Tmp1e + Tmp2e, Tmp12 = Tmp1e - Tmp2e;

    long long T0 = In[7], T1 = In[5], T2 = In[3], T3 = In[1];
    long long Z1 = T0 + T3, Z2 = T1 + T2, Z3 = T0 + T2, Z4 = T1 + T3;
    const long long Z5 = (Z3 + Z4) * 9633;                               // FIX(1.175875602)
    T0 *= 2446, T1 *= 16819, T2 *= 25172, T3 *= 12299;
    Z1 *= -7373, Z2 *= -20995, Z3 *= -16069, Z4 *= -3196;
    Z3 += Z5, Z4 += Z5;
    T0 += Z1 + Z3, T1 += Z2 + Z4, T2 += Z2 + Z3, T3 += Z1 + Z4;

    Out[0] = Tmp10 + T3, Out[7] = Tmp10 - T3;
    Out[1] = Tmp11 + T2, Out[6] = Tmp11 - T2;
    Out[2] = Tmp12 + T1, Out[5] = Tmp12 - T1;
    Out[3] = Tmp13 + T0, Out[4] = Tmp13 - T0;
}

}  // namespace

static void stbi__idct_block(stbi_uc* Out, int OutStride, short Data[64]) {
    int Work[64];
    for (int Column = 0; Column < 8; ++Column) {
        int In[8];
        long long Sums[8];
        for (int Row = 0; Row < 8; ++Row) In[Row] = Data[Row * 8 + Column];
        IdctPass(In, Sums);
        for (int Row = 0; Row < 8; ++Row) Work[Row * 8 + Column] = Descale(Sums[Row], ConstBits - Pass1Bits);
    }
    for (int Row = 0; Row < 8; ++Row, Out += OutStride) {
        long long Sums[8];
        IdctPass(Work + Row * 8, Sums);
        for (int Column = 0; Column < 8; ++Column)
            Out[Column] = stbi_uc(IdctSample(Descale(Sums[Column], ConstBits + Pass1Bits + 3)));
    }
}

static void stbi__YCbCr_to_RGB_row(stbi_uc* Out, const stbi_uc* Y, const stbi_uc* Cb, const stbi_uc* Cr, int Count, int Step) {
    // libjpeg's tables, one entry at a time: 16 fraction bits, rounded as it rounds them.
    constexpr int ScaleBits = 16;
    constexpr long long Half = 1LL << (ScaleBits - 1);
    auto Fix = [](double X) { return (long long)(X * (1LL << ScaleBits) + 0.5); };
    auto Clamp = [](int V) { return stbi_uc(V < 0 ? 0 : V > 255 ? 255 : V); };
    for (int I = 0; I < Count; ++I, Out += Step) {
        const int R = int((Fix(1.40200) * (Cr[I] - 128) + Half) >> ScaleBits);
        const int B = int((Fix(1.77200) * (Cb[I] - 128) + Half) >> ScaleBits);
        const int G = int((-Fix(0.34414) * (Cb[I] - 128) + Half + -Fix(0.71414) * (Cr[I] - 128)) >> ScaleBits);
        Out[0] = Clamp(Y[I] + R), Out[1] = Clamp(Y[I] + G), Out[2] = Clamp(Y[I] + B), Out[3] = 255;
    }
}

static stbi_uc* stbi__resample_row_h_2(stbi_uc* Out, stbi_uc* Near, stbi_uc*, int W, int) {
    if (W == 1) {
        Out[0] = Out[1] = Near[0];
        return Out;
    }
    Out[0] = Near[0];
    Out[1] = stbi_uc((Near[0] * 3 + Near[1] + 2) >> 2);
    for (int I = 1; I < W - 1; ++I) {
        Out[I * 2] = stbi_uc((Near[I] * 3 + Near[I - 1] + 1) >> 2);
        Out[I * 2 + 1] = stbi_uc((Near[I] * 3 + Near[I + 1] + 2) >> 2);
    }
    Out[W * 2 - 2] = stbi_uc((Near[W - 1] * 3 + Near[W - 2] + 1) >> 2);
    Out[W * 2 - 1] = Near[W - 1];
    return Out;
}

static stbi_uc* stbi__resample_row_hv_2(stbi_uc* Out, stbi_uc* Near, stbi_uc* Far, int W, int) {
    auto Column = [&](int I) { return Near[I] * 3 + Far[I]; };
    if (W == 1) {
        Out[0] = Out[1] = stbi_uc((Column(0) * 4 + 8) >> 4);
        return Out;
    }
    Out[0] = stbi_uc((Column(0) * 4 + 8) >> 4);
    Out[1] = stbi_uc((Column(0) * 3 + Column(1) + 7) >> 4);
    for (int I = 1; I < W - 1; ++I) {
        Out[I * 2] = stbi_uc((Column(I) * 3 + Column(I - 1) + 8) >> 4);
        Out[I * 2 + 1] = stbi_uc((Column(I) * 3 + Column(I + 1) + 7) >> 4);
    }
    Out[W * 2 - 2] = stbi_uc((Column(W - 1) * 3 + Column(W - 2) + 8) >> 4);
    Out[W * 2 - 1] = stbi_uc((Column(W - 1) * 4 + 7) >> 4);
    return Out;
}

#define stbi__idct_block(a, b, c) stbi__idct_block_replaced(a, b, c)
#define stbi__YCbCr_to_RGB_row(a, b, c, d, e, f) stbi__YCbCr_to_RGB_row_replaced(a, b, c, d, e, f)
#define stbi__resample_row_h_2(a, b, c, d, e) stbi__resample_row_h_2_replaced(a, b, c, d, e)
#define stbi__resample_row_hv_2(a, b, c, d, e) stbi__resample_row_hv_2_replaced(a, b, c, d, e)
#define STB_IMAGE_IMPLEMENTATION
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

#ifdef SCREENSHOT_JPEG_INTO_PIXEL_STORE
TPixelStore DecodeJpeg(std::span<const unsigned char> Data) {
    const TJpegPixels Pixels = DecodeJpegPixels(Data);
    TPixelStore Store(Pixels.Width, Pixels.Height, pf24bit);
    for (int Y = 0; Y < Pixels.Height; ++Y)
        std::memcpy(Store.ScanLine(Y), Pixels.Bits.data() + size_t(Y) * size_t(Pixels.BytesPerLine), size_t(Pixels.Width) * 3);
    return Store;
}
#endif

}  // namespace platform
