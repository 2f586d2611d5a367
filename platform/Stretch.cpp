#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "internal/CanvasTarget.h"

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

// Byte offsets within a source row for each visible destination column; -1 where the source
// column lies outside the buffer.
std::vector<int> ColumnOffsets(const TPixelBuffer& Source, const TRect& S, const TRect& D, TSpan Columns) {
    std::vector<int> Offsets(size_t(Columns.End - Columns.Begin));
    for (int X = Columns.Begin; X < Columns.End; ++X) {
        const int SX = SourceAt(S.Left, X - D.Left, S.Width(), D.Width());
        Offsets[size_t(X - Columns.Begin)] = (SX >= 0 && SX < Source.Width) ? SX * Source.BytesPerPixel : -1;
    }
    return Offsets;
}

template <int Bpp>
void GatherRow(const uint8_t* From, uint8_t* To, const int* Offsets, size_t Count) {
    for (size_t I = 0; I < Count; ++I) std::memcpy(To + I * Bpp, From + Offsets[I], Bpp);
}

// 3-byte pixels moved as 4-byte words: each store spills one byte into the next pixel, which
// the next store overwrites; the last pixel and a source pixel ending its row go bytewise.
void GatherRow3(const uint8_t* From, uint8_t* To, const int* Offsets, size_t Count, int RowBytes) {
    size_t I = 0;
    for (; I + 1 < Count; ++I) {
        if (Offsets[I] + 4 > RowBytes) break;
        uint32_t Word;
        std::memcpy(&Word, From + Offsets[I], 4);
        std::memcpy(To + I * 3, &Word, 4);
    }
    for (; I < Count; ++I) std::memcpy(To + I * 3, From + Offsets[I], 3);
}

void Gather(const TPixelBuffer& Source, const uint8_t* From, uint8_t* To, const int* Offsets, size_t Count) {
    switch (Source.BytesPerPixel) {
        case 1: GatherRow<1>(From, To, Offsets, Count); break;
        case 2: GatherRow<2>(From, To, Offsets, Count); break;
        case 3: GatherRow3(From, To, Offsets, Count, Source.BytesPerLine); break;
        default: GatherRow<4>(From, To, Offsets, Count); break;
    }
}

// One destination row from one source row: zeros where the source column is outside the
// buffer (a run at either end, the mapping being monotonic), gathered pixels between.
void StretchRow(const TPixelBuffer& Source, const uint8_t* From, uint8_t* To, const std::vector<int>& Offsets) {
    const size_t Bpp = size_t(Source.BytesPerPixel);
    const size_t Count = Offsets.size();
    size_t First = 0;
    while (First < Count && Offsets[First] < 0) ++First;
    size_t Last = First;
    while (Last < Count && Offsets[Last] >= 0) ++Last;
    std::memset(To, 0, First * Bpp);
    Gather(Source, From, To + First * Bpp, Offsets.data() + First, Last - First);
    std::memset(To + Last * Bpp, 0, (Count - Last) * Bpp);
}
}  // namespace

void StretchNearest(const TPixelBuffer& Source, const TRect& SourceRect, TPixelBuffer& Dest,
                    const TRect& DestRect, const QRect& DestClip) {
    const TRect S = SourceRect.Normalized();
    const TRect D = DestRect.Normalized();
    if (S.Width() == 0 || S.Height() == 0 || D.Width() == 0 || D.Height() == 0) return;
    if (Source.BytesPerPixel != Dest.BytesPerPixel) throw EInvalidGraphic("Stretch between different pixel sizes");
    const bool Clipped = !DestClip.isNull();
    const TSpan Columns = Visible(D.Left, D.Right, Dest.Width, Clipped ? DestClip.left() : 0,
                                  Clipped ? DestClip.right() + 1 : Dest.Width);
    const TSpan Rows = Visible(D.Top, D.Bottom, Dest.Height, Clipped ? DestClip.top() : 0,
                               Clipped ? DestClip.bottom() + 1 : Dest.Height);
    if (Columns.Begin >= Columns.End || Rows.Begin >= Rows.End) return;

    const std::vector<int> Offsets = ColumnOffsets(Source, S, D, Columns);
    const size_t RowBytes = Offsets.size() * size_t(Dest.BytesPerPixel);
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
            StretchRow(Source, Source.Bits + ptrdiff_t(SY) * Source.BytesPerLine, To, Offsets);
        }
        PreviousRow = To;
        PreviousSY = SY;
    }
}

void StretchNearest(const QImage& Source, const TRect& SourceRect, QImage& Dest, const TRect& DestRect,
                    const QRect& DestClip) {
    if (Source.isNull() || Dest.isNull()) return;
    QImage Converted;
    const QImage* From = &Source;
    if (Source.format() != Dest.format()) {
        Converted = Dest.format() == QImage::Format_Indexed8
                        ? Source.convertToFormat(QImage::Format_Indexed8, Dest.colorTable())
                        : Source.convertToFormat(Dest.format());
        From = &Converted;
    }
    // constBits keeps a shared source from detaching; the buffer is only read.
    const TPixelBuffer SourceBuffer{const_cast<uint8_t*>(From->constBits()), int(From->bytesPerLine()),
                                    From->width(), From->height(), From->depth() / 8};
    TPixelBuffer DestBuffer{Dest.bits(), int(Dest.bytesPerLine()), Dest.width(), Dest.height(), Dest.depth() / 8};
    StretchNearest(SourceBuffer, SourceRect, DestBuffer, DestRect, DestClip);
}
