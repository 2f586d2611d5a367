#include "Stretch.h"

#include "PixelConvert.h"
#include "PixelDrawing.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace platform {

namespace {
// The destination pixels a stretch may write: DestRect within the buffer and the clip.
struct TSpan {
    int Begin, End;
};

TSpan Visible(int RectBegin, int RectEnd, int Size, int ClipBegin, int ClipEnd) {
    return {std::max({RectBegin, 0, ClipBegin}), std::min({RectEnd, Size, ClipEnd})};
}

// Source coordinate of destination step D of Length steps over a source span of SourceLength.
inline int SourceAt(int SourceStart, int64_t D, int64_t SourceLength, int64_t Length) {
    return SourceStart + int(D * SourceLength / Length);
}

// The first destination step whose source lies at or after source step K: the inverse of
// SourceAt, ceil(K * Length / SourceLength) kept within 0..Length.
int64_t FirstStepAt(int64_t K, int64_t SourceLength, int64_t Length) {
    if (K <= 0) return 0;
    return std::min(Length, (K * Length + SourceLength - 1) / SourceLength);
}

// Destination [Begin, End) of one axis whose source lies in [From, To).
TSpan DestSpanOf(int From, int To, int SourceStart, int SourceLength, int DestStart, int Length) {
    return {DestStart + int(FirstStepAt(int64_t(From) - SourceStart, SourceLength, Length)),
            DestStart + int(FirstStepAt(int64_t(To) - SourceStart, SourceLength, Length))};
}

// Where each visible destination column reads in a source row. The mapping is monotonic, so
// the columns whose source lies outside the buffer form a run at either end (they get zeros).
struct TColumnMap {
    std::vector<int> Offsets;   // bytes into a source row, -1 outside the buffer
    size_t First = 0, Last = 0;   // columns [First, Last) read the source
    size_t WordsEnd = 0;          // columns before it may read their source as a 4-byte word
};

TColumnMap MapColumns(const TPixelBuffer& Source, const TRect& S, const TRect& D, TSpan Columns) {
    TColumnMap Map;
    Map.Offsets.resize(size_t(Columns.End - Columns.Begin));
    for (int X = Columns.Begin; X < Columns.End; ++X) {
        const int SX = SourceAt(S.Left, X - D.Left, S.Width(), D.Width());
        Map.Offsets[size_t(X - Columns.Begin)] = (SX >= 0 && SX < Source.Width) ? SX * Source.BytesPerPixel : -1;
    }
    const size_t Count = Map.Offsets.size();
    while (Map.First < Count && Map.Offsets[Map.First] < 0) ++Map.First;
    Map.Last = Map.First;
    while (Map.Last < Count && Map.Offsets[Map.Last] >= 0) ++Map.Last;
    // A word load must stay within the source row.
    Map.WordsEnd = Map.First;
    while (Map.WordsEnd < Map.Last && Map.Offsets[Map.WordsEnd] + 4 <= Source.BytesPerLine) ++Map.WordsEnd;
    return Map;
}

// The first three bytes at P, read as one word (a source pixel of 3 or 4 bytes).
inline uint64_t Pixel3(const uint8_t* P) {
    uint32_t Word;
    std::memcpy(&Word, P, 4);
    return Word & 0xFFFFFF;
}

// One word at a time: stored through an array, the words would go by way of the stack.
inline void Store64(uint8_t* To, uint64_t Word) { std::memcpy(To, &Word, 8); }

template <int Bpp>
uint64_t PixelOf(const uint8_t* P) {
    std::conditional_t<Bpp == 1, uint8_t, std::conditional_t<Bpp == 2, uint16_t, uint32_t>> Value;
    std::memcpy(&Value, P, Bpp);
    return Value;
}

// 1, 2 or 4-byte pixels, as many as fill an 8-byte word gathered into one store (little-endian
// byte order); the rest a pixel at a time.
template <int Bpp>
void GatherRow(const uint8_t* From, uint8_t* To, const int* Offsets, size_t Count) {
    constexpr size_t PerWord = 8 / Bpp;
    size_t I = 0;
    if (std::endian::native == std::endian::little) {
        for (; I + PerWord <= Count; I += PerWord, To += 8) {
            uint64_t Word = 0;
            for (size_t K = 0; K < PerWord; ++K) Word |= PixelOf<Bpp>(From + Offsets[I + K]) << (8 * Bpp * K);
            Store64(To, Word);
        }
    }
    for (; I < Count; ++I, To += Bpp) std::memcpy(To, From + Offsets[I], Bpp);
}

// 3-byte destination pixels, eight at a time packed into three 8-byte words (little-endian
// byte order), for the first Words columns (whose source may be read as a 4-byte word); the
// rest a pixel at a time. From a 4-byte source this also drops the fourth byte.
void GatherRow3(const uint8_t* From, uint8_t* To, const int* Offsets, size_t Words, size_t Count) {
    size_t I = 0;
    if (std::endian::native != std::endian::little) Words = 0;
    for (; I + 8 <= Words; I += 8, To += 24) {
        const int* O = Offsets + I;
        const uint64_t P0 = Pixel3(From + O[0]), P1 = Pixel3(From + O[1]), P2 = Pixel3(From + O[2]),
                       P3 = Pixel3(From + O[3]), P4 = Pixel3(From + O[4]), P5 = Pixel3(From + O[5]),
                       P6 = Pixel3(From + O[6]), P7 = Pixel3(From + O[7]);
        Store64(To, P0 | P1 << 24 | P2 << 48);
        Store64(To + 8, P2 >> 16 | P3 << 8 | P4 << 32 | P5 << 56);
        Store64(To + 16, P5 >> 8 | P6 << 16 | P7 << 40);
    }
    for (; I < Count; ++I, To += 3) std::memcpy(To, From + Offsets[I], 3);
}

// One destination row of DestBpp bytes a pixel from one source row.
void StretchRow(int DestBpp, const uint8_t* From, uint8_t* To, const TColumnMap& Map) {
    const size_t Bpp = size_t(DestBpp);
    const int* Offsets = Map.Offsets.data() + Map.First;
    uint8_t* Gathered = To + Map.First * Bpp;
    const size_t Count = Map.Last - Map.First;
    std::memset(To, 0, Map.First * Bpp);
    switch (DestBpp) {
        case 1: GatherRow<1>(From, Gathered, Offsets, Count); break;
        case 2: GatherRow<2>(From, Gathered, Offsets, Count); break;
        case 3: GatherRow3(From, Gathered, Offsets, Map.WordsEnd - Map.First, Count); break;
        default: GatherRow<4>(From, Gathered, Offsets, Count); break;
    }
    std::memset(To + Map.Last * Bpp, 0, (Map.Offsets.size() - Map.Last) * Bpp);
}

// The source pixels that the visible destination pixels of a stretch read, within the source
// buffer's bounds (none: no area).
TRect SourceAreaRead(const TRect& SourceRect, const TRect& DestRect, int SourceWidth, int SourceHeight,
                     const TPixelStore& Dest, const TRect& DestClip) {
    const TRect S = SourceRect.Normalized(), D = DestRect.Normalized(), Clip = DestClip.Normalized();
    if (S.Width() == 0 || S.Height() == 0 || D.Width() == 0 || D.Height() == 0) return {};
    const bool Clipped = Clip.Width() > 0 && Clip.Height() > 0;
    const TSpan Columns = Visible(D.Left, D.Right, Dest.Width(), Clipped ? Clip.Left : 0, Clipped ? Clip.Right : Dest.Width());
    const TSpan Rows = Visible(D.Top, D.Bottom, Dest.Height(), Clipped ? Clip.Top : 0, Clipped ? Clip.Bottom : Dest.Height());
    if (Columns.Begin >= Columns.End || Rows.Begin >= Rows.End) return {};
    const int Left = SourceAt(S.Left, Columns.Begin - D.Left, S.Width(), D.Width());
    const int Right = SourceAt(S.Left, Columns.End - 1 - D.Left, S.Width(), D.Width()) + 1;
    const int Top = SourceAt(S.Top, Rows.Begin - D.Top, S.Height(), D.Height());
    const int Bottom = SourceAt(S.Top, Rows.End - 1 - D.Top, S.Height(), D.Height()) + 1;
    return Intersection(Rect(Left, Top, Right, Bottom), Rect(0, 0, SourceWidth, SourceHeight));
}

// Area of Source as a store of its own, in Format.
TPixelStore ConvertedPart(const TPixelStore& Source, const TRect& Area, TPixelFormat Format,
                          const std::vector<TColor>& Palette) {
    TPixelStore Part(Area.Width(), Area.Height(), Source.Format());
    if (Source.Format() == pf8bit) Part.SetPalette(Source.Palette());
    const size_t Bpp = size_t(Source.BytesPerPixel());
    for (int Y = 0; Y < Area.Height(); ++Y)
        std::memcpy(Part.ScanLine(Y), Source.ScanLine(Area.Top + Y) + size_t(Area.Left) * Bpp, size_t(Area.Width()) * Bpp);
    return Converted(Part, Format, Palette);
}

// Equal pixel sizes, or the screen's 4-byte pixels into a 3-byte bitmap.
bool Stretchable(int SourceBpp, int DestBpp) {
    return SourceBpp == DestBpp || (SourceBpp == 4 && DestBpp == 3);
}
}  // namespace

void StretchNearest(const TPixelBuffer& Source, const TRect& SourceRect, TPixelBuffer& Dest,
                    const TRect& DestRect, const TRect& DestClip) {
    const TRect S = SourceRect.Normalized();
    const TRect D = DestRect.Normalized();
    if (S.Width() == 0 || S.Height() == 0 || D.Width() == 0 || D.Height() == 0) return;
    if (!Stretchable(Source.BytesPerPixel, Dest.BytesPerPixel))
        throw EInvalidGraphic("Stretch between different pixel sizes");
    const TRect Clip = DestClip.Normalized();
    const bool Clipped = Clip.Width() > 0 && Clip.Height() > 0;
    const TSpan Columns = Visible(D.Left, D.Right, Dest.Width, Clipped ? Clip.Left : 0, Clipped ? Clip.Right : Dest.Width);
    const TSpan Rows = Visible(D.Top, D.Bottom, Dest.Height, Clipped ? Clip.Top : 0, Clipped ? Clip.Bottom : Dest.Height);
    if (Columns.Begin >= Columns.End || Rows.Begin >= Rows.End) return;

    const TColumnMap Map = MapColumns(Source, S, D, Columns);
    const size_t RowBytes = Map.Offsets.size() * size_t(Dest.BytesPerPixel);
    const size_t ColumnByte = size_t(Columns.Begin) * size_t(Dest.BytesPerPixel);
    const uint8_t* PreviousRow = nullptr;
    int PreviousSY = 0;
    for (int Y = Rows.Begin; Y < Rows.End; ++Y) {
        uint8_t* To = Dest.Bits + ptrdiff_t(Y) * Dest.BytesPerLine + ColumnByte;
        const int SY = SourceAt(S.Top, Y - D.Top, S.Height(), D.Height());
        if (PreviousRow && SY == PreviousSY) {
            std::memcpy(To, PreviousRow, RowBytes);   // enlarging: the same source row again
        } else if (SY < 0 || SY >= Source.Height) {
            std::memset(To, 0, RowBytes);
        } else {
            StretchRow(Dest.BytesPerPixel, Source.Bits + ptrdiff_t(SY) * Source.BytesPerLine, To, Map);
        }
        PreviousRow = To;
        PreviousSY = SY;
    }
}

void StretchNearest(const TPixelStore& Source, const TRect& SourceRect, TPixelStore& Dest, const TRect& DestRect,
                    const TRect& DestClip) {
    if (Source.Empty() || Dest.Empty()) return;
    TPixelBuffer DestBuffer = Dest.Pixels();
    if (Source.Format() == Dest.Format()) {
        StretchNearest(Source.PixelsForReading(), SourceRect, DestBuffer, DestRect, DestClip);
        return;
    }
    // Only what is drawn is converted (a label's repaint draws a strip of a large picture).
    const TRect Read = SourceAreaRead(SourceRect, DestRect, Source.Width(), Source.Height(), Dest, DestClip);
    if (!HasArea(Read)) {   // every pixel drawn lies off the source: zeros
        const TPixelBuffer Nothing{nullptr, 0, 0, 0, Dest.BytesPerPixel()};
        StretchNearest(Nothing, SourceRect, DestBuffer, DestRect, DestClip);
        return;
    }
    const TPixelStore From = ConvertedPart(Source, Read, Dest.Format(), Dest.Palette());
    StretchNearest(From.PixelsForReading(), Moved(SourceRect.Normalized(), -Read.Left, -Read.Top), DestBuffer, DestRect, DestClip);
}

TRect DestAreaOf(const TRect& SourceArea, const TRect& SourceRect, const TRect& DestRect) {
    const TRect S = SourceRect.Normalized();
    const TRect D = DestRect.Normalized();
    const TRect A = SourceArea.Normalized();
    if (S.Width() == 0 || S.Height() == 0 || A.Width() == 0 || A.Height() == 0) return {};
    const TSpan Columns = DestSpanOf(A.Left, A.Right, S.Left, S.Width(), D.Left, D.Width());
    const TSpan Rows = DestSpanOf(A.Top, A.Bottom, S.Top, S.Height(), D.Top, D.Height());
    if (Columns.Begin >= Columns.End || Rows.Begin >= Rows.End) return {};
    return Rect(Columns.Begin, Rows.Begin, Columns.End, Rows.End);
}

}  // namespace platform
