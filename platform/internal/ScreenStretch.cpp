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

// Byte offset within a source row for each written destination column; -1 outside the buffer.
std::vector<int> ColumnOffsets(int SourceWidth, const TRect& S, const TRect& D, TSpan Columns) {
    std::vector<int> Offsets(size_t(Columns.End - Columns.Begin));
    for (int X = Columns.Begin; X < Columns.End; ++X) {
        const int SX = SourceAt(S.Left, X - D.Left, S.Width(), D.Width());
        Offsets[size_t(X - Columns.Begin)] = (SX >= 0 && SX < SourceWidth) ? SX * 4 : -1;
    }
    return Offsets;
}

// Each 4-byte store spills the unused byte into the next pixel, which the next store
// overwrites; only the row's last pixel is stored as 3 bytes.
void ConvertRow(const uint8_t* From, uint8_t* To, const int* Offsets, size_t Count) {
    if (Count == 0) return;
    for (size_t I = 0; I + 1 < Count; ++I) std::memcpy(To + I * 3, From + Offsets[I], 4);
    std::memcpy(To + (Count - 1) * 3, From + Offsets[Count - 1], 3);
}

// Zeros where the source column is outside the buffer: a run at either end, as the mapping
// is monotonic.
void StretchRow(const uint8_t* From, uint8_t* To, const std::vector<int>& Offsets) {
    const size_t Count = Offsets.size();
    size_t First = 0;
    while (First < Count && Offsets[First] < 0) ++First;
    size_t Last = First;
    while (Last < Count && Offsets[Last] >= 0) ++Last;
    std::memset(To, 0, First * 3);
    ConvertRow(From, To + First * 3, Offsets.data() + First, Last - First);
    std::memset(To + Last * 3, 0, (Count - Last) * 3);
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

    const std::vector<int> Offsets = ColumnOffsets(Source.Width, S, D, Columns);
    const size_t RowBytes = Offsets.size() * 3;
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
            StretchRow(Source.Bits + ptrdiff_t(SY) * Source.BytesPerLine, To, Offsets);
        }
        PreviousRow = To;
        PreviousSY = SY;
    }
}
