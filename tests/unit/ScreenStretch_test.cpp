// The screen's 32-bit to 24-bit stretch, against a plain per-pixel reading of the mapping
// (destination step d reads source step d * SourceLength / DestLength).
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "internal/ScreenStretch.h"

namespace {

// Not 0, because 0 is what a pixel read from outside the source becomes: the two outcomes must
// look different.
constexpr uint8_t Untouched = 0xAB;

struct TCase {
    const char* Name;
    TRect Source;
    TRect Dest;
    // A null rectangle means no clip at all, not an empty one.
    QRect Clip;
};
// GoogleTest calls this to print a parameter, which gives the name in place of raw bytes.
void PrintTo(const TCase& C, std::ostream* Out) { *Out << C.Name; }

// A source whose every pixel differs, with the unused fourth byte set so a stretch that
// copies it into the destination shows.
std::vector<uint8_t> SourcePixels(int Width, int Height) {
    std::vector<uint8_t> Bits(size_t(Width) * Height * 4);
    for (int Y = 0; Y < Height; ++Y) {
        for (int X = 0; X < Width; ++X) {
            uint8_t* P = &Bits[(size_t(Y) * Width + X) * 4];
            // Pixel (2, 1) holds 15, 15, 8 and then 0xEE. Values wrap at 256, as for row 22, where
            // 22 * 13 + 2 = 288 is stored as 32.
            P[0] = uint8_t(X * 7 + 1), P[1] = uint8_t(Y * 13 + 2), P[2] = uint8_t(X + Y * 3 + 3), P[3] = 0xEE;
        }
    }
    return Bits;
}

// What the destination should hold: untouched outside DestRect, the clip and the buffer.
std::vector<uint8_t> Expected(const std::vector<uint8_t>& Source, int SW, int SH, const TCase& C, int DW, int DH,
                              int DestStride) {
    std::vector<uint8_t> Bits(size_t(DestStride) * DH, Untouched);
    // Swapped corners are only put in order, so they mean the same rectangle and not a mirrored
    // picture.
    const TRect S = C.Source.Normalized(), D = C.Dest.Normalized();
    // An empty source or destination draws nothing. Returning here also keeps the divisions below
    // from dividing by zero.
    if (S.Width() == 0 || S.Height() == 0 || D.Width() == 0 || D.Height() == 0) return Bits;
    // The loops stay within the buffer, but steps are still counted from the rectangle's own
    // corner. For a destination from -7 to 25, column 0 is step 7 and reads source column 7 * 37 /
    // 32 = 8.
    for (int Y = std::max(D.Top, 0); Y < std::min(D.Bottom, DH); ++Y) {
        for (int X = std::max(D.Left, 0); X < std::min(D.Right, DW); ++X) {
            if (!C.Clip.isNull() && !C.Clip.contains(X, Y)) continue;
            // The step is never negative, so the division rounds down, and S.Left is added only
            // afterwards. Squeezing 37 columns into 20, the last step reads 19 * 37 / 20 = 35.
            const int SX = S.Left + int(int64_t(X - D.Left) * S.Width() / D.Width());
            const int SY = S.Top + int(int64_t(Y - D.Top) * S.Height() / D.Height());
            const bool Inside = SX >= 0 && SX < SW && SY >= 0 && SY < SH;
            for (int B = 0; B < 3; ++B) {
                // A step that falls outside the source writes black; it does not leave the old
                // byte.
                Bits[size_t(Y) * DestStride + X * 3 + B] = Inside ? Source[(size_t(SY) * SW + SX) * 4 + B] : 0;
            }
        }
    }
    return Bits;
}

class ScreenStretch : public testing::TestWithParam<TCase> {};

TEST_P(ScreenStretch, MatchesThePlainMapping) {
    // Narrower but taller than the source, so one full stretch both skips columns and repeats
    // rows.
    constexpr int SW = 37, SH = 23, DW = 29, DH = 31;
    // A row stride wider than the pixels, as bitmap rows are padded.
    constexpr int DestStride = DW * 3 + 5;
    std::vector<uint8_t> Source = SourcePixels(SW, SH);
    std::vector<uint8_t> Dest(size_t(DestStride) * DH, Untouched);
    const TPixelBuffer From{Source.data(), SW * 4, SW, SH, 4};
    TPixelBuffer To{Dest.data(), DestStride, DW, DH, 3};

    StretchBgrxToBgr(From, GetParam().Source, To, GetParam().Dest, GetParam().Clip);

    const std::vector<uint8_t> Want = Expected(Source, SW, SH, GetParam(), DW, DH, DestStride);
    // Goes over every byte, padding included, so a write past the end of a row's pixels is caught
    // as well.
    for (size_t I = 0; I < Dest.size(); ++I) {
        ASSERT_EQ(int(Dest[I]), int(Want[I])) << "row " << I / DestStride << ", byte " << I % DestStride;
    }
}

// The names become part of the test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenStretch,
    testing::Values(TCase{"Squeezed", Rect(0, 0, 37, 23), Rect(0, 0, 20, 15), QRect()},
                    TCase{"Enlarged", Rect(0, 0, 37, 23), Rect(0, 0, 29, 31), QRect()},
                    TCase{"SameSize", Rect(3, 2, 32, 33), Rect(0, 0, 29, 31), QRect()},
                    TCase{"OnePixelSpreadOverAll", Rect(5, 6, 6, 7), Rect(0, 0, 29, 31), QRect()},
                    TCase{"SourceOffTheLeftAndTop", Rect(-10, -5, 20, 20), Rect(0, 0, 29, 31), QRect()},
                    TCase{"SourceOffTheRightAndBottom", Rect(20, 10, 50, 40), Rect(0, 0, 29, 31), QRect()},
                    TCase{"SourceWhollyOutside", Rect(40, 0, 60, 10), Rect(2, 2, 12, 12), QRect()},
                    TCase{"DestPartlyOutside", Rect(0, 0, 37, 23), Rect(-7, -3, 25, 40), QRect()},
                    TCase{"DestInTheMiddle", Rect(0, 0, 37, 23), Rect(4, 5, 17, 26), QRect()},
                    TCase{"Clipped", Rect(0, 0, 37, 23), Rect(0, 0, 29, 31), QRect(3, 4, 11, 9)},
                    TCase{"ClipOutsideDest", Rect(0, 0, 37, 23), Rect(0, 0, 10, 10), QRect(15, 15, 5, 5)},
                    TCase{"SwappedCorners", Rect(37, 23, 0, 0), Rect(29, 31, 0, 0), QRect()},
                    TCase{"EmptySource", Rect(5, 5, 5, 20), Rect(0, 0, 29, 31), QRect()},
                    TCase{"EmptyDest", Rect(0, 0, 37, 23), Rect(3, 3, 3, 31), QRect()}),
    [](const testing::TestParamInfo<TCase>& Info) { return std::string(Info.param.Name); });

TEST(ScreenStretchSizes, LargeRectanglesDoNotOverflowTheMapping) {
    // Destination step 50000 of 100000 over 60000 source steps: 3e9 overflows 32 bits.
    std::vector<uint8_t> Source = SourcePixels(4, 1);
    std::vector<uint8_t> Dest(size_t(4) * 3, Untouched);
    const TPixelBuffer From{Source.data(), 16, 4, 1, 4};
    TPixelBuffer To{Dest.data(), 12, 4, 1, 3};
    StretchBgrxToBgr(From, Rect(-30000, 0, 30000, 1), To, Rect(-50000, 0, 50000, 1), QRect());
    // Column 0 is step 50000 and reads -30000 + 30000 = 0. Column 2 is step 50002, where 50002 *
    // 60000 / 100000 = 30001, so it reads source pixel 1.
    const int Reads[] = {0, 0, 1, 1};
    for (int X = 0; X < 4; ++X) {
        for (int B = 0; B < 3; ++B) EXPECT_EQ(Dest[size_t(X) * 3 + B], Source[size_t(Reads[X]) * 4 + B]) << X;
    }
}

}  // namespace
