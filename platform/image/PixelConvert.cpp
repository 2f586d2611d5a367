/*
 * Converts pixels between layouts by way of a plain colour. Reading assembles the raw value from
 * its bytes and turns it into a colour; writing goes the opposite way. Single pixels and whole
 * stores share these steps. An 8-bit pixel is an index, so both directions need the palette, and
 * finding an index is a linear search, which ConvertRows caches by colour. Coordinates are not
 * checked here.
 */
#include "PixelConvert.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace platform {

namespace {
// 5 or 6 bits widened to 8 by repeating the top bits.
constexpr int Widen5(uint32_t V) { return int((V << 3) | (V >> 2)); }
// 63 becomes 252 | 3 = 255, and 32 becomes 128 | 2 = 130.
constexpr int Widen6(uint32_t V) { return int((V << 2) | (V >> 4)); }

int ChannelDistance(TColor A, TColor B) {
    return std::abs(GetRValue(A) - GetRValue(B)) + std::abs(GetGValue(A) - GetGValue(B)) +
           std::abs(GetBValue(A) - GetBValue(B));
}

// Little-endian pixels of Bpp bytes, as every layout here is defined.
uint32_t ValueAt(const uint8_t* P, int Bpp) {
    uint32_t Value = 0;
    // The bytes 10 20 30 (hex) give 0x302010.
    for (int K = 0; K < Bpp; ++K) Value |= uint32_t(P[K]) << (8 * K);
    return Value;
}

void StoreValue(uint8_t* P, int Bpp, uint32_t Value) {
    // Touches exactly Bpp bytes, so the next pixel is left alone; higher bits of Value are
    // dropped.
    for (int K = 0; K < Bpp; ++K) P[K] = uint8_t(Value >> (8 * K));
}

// Whole rows through plain colours; a cache keeps the palette search once a colour.
void ConvertRows(const TPixelStore& Source, TPixelStore& Dest) {
    // Dest must be as large as Source, whose width and height drive both loops.
    const TPixelFormat From = Source.Format(), To = Dest.Format();
    const int FromBpp = Source.BytesPerPixel(), ToBpp = Dest.BytesPerPixel();
    std::unordered_map<TColor, uint32_t> Nearest;
    for (int Y = 0; Y < Source.Height(); ++Y) {
        // Fetched for each row, because rows can be padded and can run in either direction in
        // memory.
        const uint8_t* In = Source.ScanLine(Y);
        uint8_t* Out = Dest.ScanLine(Y);
        for (int X = 0; X < Source.Width(); ++X, In += FromBpp, Out += ToBpp) {
            const TColor Rgb = ColorOfPixelValue(ValueAt(In, FromBpp), From, Source.Palette());
            uint32_t Value;
            if (To == pf8bit) {
                const auto Found = Nearest.find(Rgb);
                // A colour met for the first time is searched and stored in one go. The palette
                // does not change during the loop, so cached indices stay valid.
                Value = Found != Nearest.end() ? Found->second
                                               : Nearest.emplace(Rgb, uint32_t(NearestEntry(Rgb, Dest.Palette()))).first->second;
            } else {
                Value = PixelValueOf(Rgb, To, Dest.Palette());
            }
            StoreValue(Out, ToBpp, Value);
        }
    }
}
}  // namespace

int NearestEntry(TColor Rgb, const std::vector<TColor>& Palette) {
    int Best = 0, BestDistance = INT_MAX;
    for (size_t I = 0; I < Palette.size(); ++I) {
        const int Distance = ChannelDistance(Rgb, Palette[I]);
        // Strictly less, so the first of equal entries stays. An empty palette yields 0, which
        // ColorOfPixelValue then reads as black.
        if (Distance < BestDistance) Best = int(I), BestDistance = Distance;
    }
    return Best;
}

uint32_t PixelValueOf(TColor Rgb, TPixelFormat Format, const std::vector<TColor>& Palette) {
    const uint32_t R = uint32_t(GetRValue(Rgb)), G = uint32_t(GetGValue(Rgb)), B = uint32_t(GetBValue(Rgb));
    switch (Format) {
        case pf8bit: return uint32_t(NearestEntry(Rgb, Palette));
        case pf15bit: return (R >> 3) << 10 | (G >> 3) << 5 | B >> 3;
        // Green keeps six bits: 255 >> 2 is 63, which shifted by 5 gives 0x07E0.
        case pf16bit: return (R >> 3) << 11 | (G >> 2) << 5 | B >> 3;
        case pf24bit: return R << 16 | G << 8 | B;
        case pf32bit: return 0xFF000000u | R << 16 | G << 8 | B;
    }
    // Reached only when Format is none of the values above.
    return 0;
}

TColor ColorOfPixelValue(uint32_t Value, TPixelFormat Format, const std::vector<TColor>& Palette) {
    switch (Format) {
        case pf8bit: return Value < Palette.size() ? Palette[Value] : clBlack;
        // The shift binds tighter than the mask, so each channel is moved down first and then cut
        // to its five bits.
        case pf15bit: return RGB(Widen5(Value >> 10 & 0x1F), Widen5(Value >> 5 & 0x1F), Widen5(Value & 0x1F));
        case pf16bit: return RGB(Widen5(Value >> 11 & 0x1F), Widen6(Value >> 5 & 0x3F), Widen5(Value & 0x1F));
        case pf24bit:
        // The fourth byte of a 32-bit pixel is ignored.
        case pf32bit: return RGB(int(Value >> 16 & 0xFF), int(Value >> 8 & 0xFF), int(Value & 0xFF));
    }
    return clBlack;
}

uint32_t PixelValueAt(const TPixelStore& Store, int X, int Y) {
    const int Bpp = Store.BytesPerPixel();
    return ValueAt(Store.ScanLine(Y) + size_t(X) * size_t(Bpp), Bpp);
}

// The writable ScanLine gives the store a new version on each call and may first copy a held file
// image, so this costs more than the bytes it writes.
void SetPixelValueAt(TPixelStore& Store, int X, int Y, uint32_t Value) {
    const int Bpp = Store.BytesPerPixel();
    StoreValue(Store.ScanLine(Y) + size_t(X) * size_t(Bpp), Bpp, Value);
}

TColor PixelColorAt(const TPixelStore& Store, int X, int Y) {
    return ColorOfPixelValue(PixelValueAt(Store, X, Y), Store.Format(), Store.Palette());
}

TPixelStore Converted(const TPixelStore& Source, TPixelFormat Format, const std::vector<TColor>& Palette) {
    // Palette is not consulted here: an 8-bit source asked for 8 bits keeps its own.
    if (Source.Format() == Format) return Source;
    TPixelStore Dest(Source.Width(), Source.Height(), Format);
    // Must precede ConvertRows, which searches the palette of Dest.
    if (Format == pf8bit) Dest.SetPalette(Palette);
    ConvertRows(Source, Dest);
    return Dest;
}

}  // namespace platform
