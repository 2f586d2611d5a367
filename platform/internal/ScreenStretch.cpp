#include "ScreenStretch.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
struct TSpan {
    int Begin, End;
};

TSpan Written(int RectBegin, int RectEnd, int Size, bool Clipped, int ClipBegin, int ClipEnd) {
    if (!Clipped) return {std::max(RectBegin, 0), std::min(RectEnd, Size)};
    return {std::max({RectBegin, 0, ClipBegin}), std::min({RectEnd, Size, ClipEnd})};
}

// Source coordinate of destination step Step; 64-bit so large rectangles cannot overflow.
int SourceAt(int SourceStart, int Step, int SourceLength, int DestLength) {
    return SourceStart + int(int64_t(Step) * SourceLength / DestLength);
}

// Where each written destination column reads from: byte offsets within a source row.
// Columns outside the source buffer form a run at either end (the mapping is monotonic):
// those before Inside.Begin and from Inside.End on read as 0.
struct TColumns {
    std::vector<int> Offsets;
    TSpan Inside;
};

TColumns ColumnsFor(int SourceWidth, const TRect& S, const TRect& D, TSpan Written) {
    TColumns C{std::vector<int>(size_t(Written.End - Written.Begin)), {0, 0}};
    for (int X = Written.Begin; X < Written.End; ++X) {
        const int SX = SourceAt(S.Left, X - D.Left, S.Width(), D.Width());
        C.Offsets[size_t(X - Written.Begin)] = (SX >= 0 && SX < SourceWidth) ? SX * 4 : -1;
    }
    const int Count = int(C.Offsets.size());
    while (C.Inside.Begin < Count && C.Offsets[size_t(C.Inside.Begin)] < 0) ++C.Inside.Begin;
    C.Inside.End = C.Inside.Begin;
    while (C.Inside.End < Count && C.Offsets[size_t(C.Inside.End)] >= 0) ++C.Inside.End;
    return C;
}

// Each 4-byte store spills the unused byte into the next pixel, which the next store
// overwrites; only the last pixel is stored as 3 bytes.
void ConvertRow(const uint8_t* From, uint8_t* To, const int* Offsets, int Count) {
    if (Count <= 0) return;
    for (int I = 0; I + 1 < Count; ++I) std::memcpy(To + I * 3, From + Offsets[I], 4);
    std::memcpy(To + (Count - 1) * 3, From + Offsets[Count - 1], 3);
}

void StretchRow(const uint8_t* From, uint8_t* To, const TColumns& C) {
    const size_t Count = C.Offsets.size();
    std::memset(To, 0, size_t(C.Inside.Begin) * 3);
    ConvertRow(From, To + C.Inside.Begin * 3, C.Offsets.data() + C.Inside.Begin, C.Inside.End - C.Inside.Begin);
    std::memset(To + C.Inside.End * 3, 0, (Count - size_t(C.Inside.End)) * 3);
}
}  // namespace

void StretchBgrxToBgr(const TPixelBuffer& Source, const TRect& SourceRect, TPixelBuffer& Dest,
                      const TRect& DestRect, const QRect& DestClip) {
    const TRect S = SourceRect.Normalized();
    const TRect D = DestRect.Normalized();
    if (S.Width() == 0 || S.Height() == 0 || D.Width() == 0 || D.Height() == 0) return;
    const bool Clipped = !DestClip.isNull();
    const TSpan Columns =
        Written(D.Left, D.Right, Dest.Width, Clipped, DestClip.left(), DestClip.right() + 1);
    const TSpan Rows = Written(D.Top, D.Bottom, Dest.Height, Clipped, DestClip.top(), DestClip.bottom() + 1);
    if (Columns.Begin >= Columns.End || Rows.Begin >= Rows.End) return;

    const TColumns C = ColumnsFor(Source.Width, S, D, Columns);
    const size_t RowBytes = C.Offsets.size() * 3;
    const uint8_t* PreviousRow = nullptr;
    int PreviousSY = 0;
    for (int Y = Rows.Begin; Y < Rows.End; ++Y) {
        uint8_t* To = Dest.Bits + ptrdiff_t(Y) * Dest.BytesPerLine + ptrdiff_t(Columns.Begin) * 3;
        const int SY = SourceAt(S.Top, Y - D.Top, S.Height(), D.Height());
        if (PreviousRow && SY == PreviousSY) {
            std::memcpy(To, PreviousRow, RowBytes);   // enlarging: the same source row again
        } else if (SY < 0 || SY >= Source.Height) {
            std::memset(To, 0, RowBytes);
        } else {
            StretchRow(Source.Bits + ptrdiff_t(SY) * Source.BytesPerLine, To, C);
        }
        PreviousRow = To;
        PreviousSY = SY;
    }
}
