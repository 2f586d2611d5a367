// Nearest-neighbour stretch between raw pixel buffers, checked against a pixel-by-pixel model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <string>
#include <tuple>
#include <vector>

#include "PixelConvert.h"
#include "PixelDrawing.h"
#include "Stretch.h"

using namespace platform;

namespace {

// Stretches small numbered pictures with StretchNearest and compares the result, byte for byte,
// with what a plain loop over the destination pixels works out. The parameterized tests build a
// source and a destination with MakeBuffer, let Model predict the destination from its bytes as
// they are beforehand, run the stretch, and hand both to ExpectModel. The store tests go through
// TPixelStore instead, where the formats may differ and pixels are converted on the way. The last
// test applies the same mapping rule backwards, to find which destination pixels a changed source
// area reaches.
constexpr uint8_t Untouched = 0xEE;

// View points into Bytes. Moving a TBuffer keeps that pointer good, because a moved vector hands
// over its storage; a copy's View would still point at the bytes of the one it was copied from.
struct TBuffer {
    std::vector<uint8_t> Bytes;
    TPixelBuffer View;
};

// Rows padded past the pixels by default, so a write beyond a row's pixels would show in the
// padding. Numbered pixels differ in every byte, the fourth too, so copying it would show.
TBuffer MakeBuffer(int Width, int Height, int Bpp, bool Numbered, int Padding = 5) {
    TBuffer B;
    const int Stride = Width * Bpp + Padding;
    B.Bytes.assign(size_t(Stride) * size_t(Height), Untouched);
    if (Numbered) {
        // Neighbours in a row differ by 7, rows by 13 and the bytes of a pixel by 101, modulo 256:
        // pixel (0,0) holds 1, 102, 203, 48 and pixel (1,0) holds 8, 109, 210, 55. A pixel taken
        // from the wrong column or row nearby therefore shows up as a wrong value.
        for (int Y = 0; Y < Height; ++Y)
            for (int X = 0; X < Width; ++X)
                for (int K = 0; K < Bpp; ++K) B.Bytes[size_t(Y * Stride + X * Bpp + K)] = uint8_t(X * 7 + Y * 13 + K * 101 + 1);
    }
    B.View = {B.Bytes.data(), Stride, Width, Height, Bpp};
    return B;
}

// What the destination must hold afterwards, pixel by pixel: the first bytes of each source
// pixel, as many as a destination pixel has.
std::vector<uint8_t> Model(const TBuffer& Source, TRect S, const TBuffer& Dest, TRect D, TRect Clip) {
    // Swapped corners are put in order first, so Rect(9, 7, 0, 0) copies like Rect(0, 0, 9, 7),
    // without mirroring. The loops and divisions below rely on Left not exceeding Right and Top
    // not exceeding Bottom.
    S = S.Normalized(), D = D.Normalized();
    std::vector<uint8_t> Want = Dest.Bytes;
    // Without this return a source of zero width would map each column to S.Left and smear that
    // one column over the destination.
    if (S.Width() == 0 || S.Height() == 0) return Want;   // nothing to copy from: nothing drawn
    const int SourceBpp = Source.View.BytesPerPixel, DestBpp = Dest.View.BytesPerPixel;
    // An empty D runs no iteration, so the divisions by its width and height below are not reached
    // with zero.
    for (int Y = D.Top; Y < D.Bottom; ++Y) {
        for (int X = D.Left; X < D.Right; ++X) {
            // Pixels off the destination are skipped one by one instead of trimming D, since the
            // mapping must stay anchored at D.Left. In DestPastTheEdges D starts at -3 and is 14
            // wide, so column 0 reads source column 3 * 6 / 14 = 1, not 0.
            if (X < 0 || Y < 0 || X >= Dest.View.Width || Y >= Dest.View.Height) continue;
            // A Clip without area means no clipping, which is why the cases pass TRect{} for it.
            // Right and Bottom are exclusive.
            if (HasArea(Clip) && !(X >= Clip.Left && X < Clip.Right && Y >= Clip.Top && Y < Clip.Bottom)) continue;
            // X - D.Left is not negative here, so the division rounds down. Enlarging 5 columns to
            // 13, column 12 reads 12 * 5 / 13 = 4, the last one. The product is taken in 64 bits
            // because two large widths can exceed 32.
            const int SX = S.Left + int(int64_t(X - D.Left) * S.Width() / D.Width());
            const int SY = S.Top + int(int64_t(Y - D.Top) * S.Height() / D.Height());
            // A destination pixel mapped off the source is written as zero bytes, not left alone.
            // In SourcePastTheEdges column 2 maps to -2 + 2 * 8 / 10 = -1 and becomes zero, while
            // column 3 maps to 0 and is copied.
            const bool Inside = SX >= 0 && SY >= 0 && SX < Source.View.Width && SY < Source.View.Height;
            for (int K = 0; K < DestBpp; ++K) {
                Want[size_t(Y * Dest.View.BytesPerLine + X * DestBpp + K)] =
                    Inside ? Source.Bytes[size_t(SY * Source.View.BytesPerLine + SX * SourceBpp + K)] : 0;
            }
        }
    }
    return Want;
}

// The whole buffer is compared, row padding included. The assertion leaves this function at the
// first difference, so a wrong large picture gives one message rather than millions; it also
// requires the function to return void.
void ExpectModel(const TBuffer& Dest, const std::vector<uint8_t>& Want) {
    ASSERT_EQ(Dest.Bytes.size(), Want.size());
    const size_t Stride = size_t(Dest.View.BytesPerLine);
    for (size_t I = 0; I < Want.size(); ++I) {
        ASSERT_EQ(int(Dest.Bytes[I]), int(Want[I])) << "row " << I / Stride << " byte " << I % Stride;
    }
}

// Bytes per pixel of source and destination: equal sizes, and the screen's 4 into a bitmap's 3.
struct TPixelSizes {
    int Source, Dest;
};
const TPixelSizes PixelSizes[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {4, 3}};

// The result becomes part of a test name, where GoogleTest takes only letters, digits and
// underscores: {4, 3} gives "4to3bytes".
std::string SizesName(const TPixelSizes& P) {
    return P.Source == P.Dest ? std::to_string(P.Dest) + "bytes"
                              : std::to_string(P.Source) + "to" + std::to_string(P.Dest) + "bytes";
}

// Name must be unique within its table and fit for a test name, as CaseName builds the test's name
// from it.
struct TCase {
    const char* Name;
    int SourceW, SourceH;
    TRect S;
    int DestW, DestH;
    TRect D;
    TRect Clip;
};

const TCase Cases[] = {
    {"Enlarge", 5, 4, Rect(0, 0, 5, 4), 13, 11, Rect(0, 0, 13, 11), TRect{}},
    {"Shrink", 19, 17, Rect(0, 0, 19, 17), 7, 5, Rect(0, 0, 7, 5), TRect{}},
    {"Same", 6, 6, Rect(0, 0, 6, 6), 6, 6, Rect(0, 0, 6, 6), TRect{}},
    {"SubRectangles", 12, 10, Rect(3, 2, 9, 8), 14, 12, Rect(2, 1, 12, 11), TRect{}},
    {"Clipped", 8, 8, Rect(0, 0, 8, 8), 16, 16, Rect(0, 0, 16, 16), Rect(3, 5, 10, 9)},
    {"DestPastTheEdges", 6, 6, Rect(0, 0, 6, 6), 8, 8, Rect(-3, -2, 11, 13), TRect{}},
    {"SourcePastTheEdges", 4, 4, Rect(-2, -1, 6, 7), 10, 8, Rect(0, 0, 10, 8), TRect{}},
    {"SwappedCorners", 9, 7, Rect(9, 7, 0, 0), 5, 11, Rect(5, 0, 0, 11), TRect{}},
    {"OneColumnToMany", 1, 3, Rect(0, 0, 1, 3), 9, 6, Rect(0, 0, 9, 6), TRect{}},
    {"EmptySource", 4, 4, Rect(2, 0, 2, 4), 4, 4, Rect(0, 0, 4, 4), TRect{}},
    {"ScreenToCapture", 1920, 1080, Rect(0, 0, 1920, 1080), 1200, 900, Rect(0, 0, 1200, 900), TRect{}},
    {"SmallScreenToCapture", 800, 600, Rect(0, 0, 800, 600), 1200, 900, Rect(0, 0, 1200, 900), TRect{}},
};

// One uneven pair of buffers (37x23 into 29x31: narrower and taller), the rectangles moved
// around and off them.
TCase Uneven(const char* Name, TRect S, TRect D, TRect Clip = TRect{}) { return {Name, 37, 23, S, 29, 31, D, Clip}; }

// SourceWhollyOutside and EmptySource differ on purpose: the first must fill its destination
// rectangle with zeros, the second must leave the destination untouched. SameSize runs past the
// bottom of the source, so destination rows from 21 on (2 + 21 = 23, the source height) become
// zero.
const TCase UnevenCases[] = {
    Uneven("Squeezed", Rect(0, 0, 37, 23), Rect(0, 0, 20, 15)),
    Uneven("Enlarged", Rect(0, 0, 37, 23), Rect(0, 0, 29, 31)),
    Uneven("SameSize", Rect(3, 2, 32, 33), Rect(0, 0, 29, 31)),
    Uneven("OnePixelSpreadOverAll", Rect(5, 6, 6, 7), Rect(0, 0, 29, 31)),
    Uneven("SourceOffTheLeftAndTop", Rect(-10, -5, 20, 20), Rect(0, 0, 29, 31)),
    Uneven("SourceOffTheRightAndBottom", Rect(20, 10, 50, 40), Rect(0, 0, 29, 31)),
    Uneven("SourceWhollyOutside", Rect(40, 0, 60, 10), Rect(2, 2, 12, 12)),
    Uneven("DestPartlyOutside", Rect(0, 0, 37, 23), Rect(-7, -3, 25, 40)),
    Uneven("DestInTheMiddle", Rect(0, 0, 37, 23), Rect(4, 5, 17, 26)),
    Uneven("Clipped", Rect(0, 0, 37, 23), Rect(0, 0, 29, 31), Rect(3, 4, 14, 13)),
    Uneven("ClipOutsideDest", Rect(0, 0, 37, 23), Rect(0, 0, 10, 10), Rect(15, 15, 20, 20)),
    Uneven("SwappedCorners", Rect(37, 23, 0, 0), Rect(29, 31, 0, 0)),
    Uneven("EmptySource", Rect(5, 5, 5, 20), Rect(0, 0, 29, 31)),
    Uneven("EmptyDest", Rect(0, 0, 37, 23), Rect(3, 3, 3, 31)),
};

// GoogleTest finds these by argument-dependent lookup, so they must stay in the namespace of their
// types. Without them a failing case would be printed as raw bytes.
void PrintTo(const TCase& C, std::ostream* Out) { *Out << C.Name; }
void PrintTo(const TPixelSizes& P, std::ostream* Out) { *Out << SizesName(P); }

class StretchMatchesModel : public ::testing::TestWithParam<std::tuple<TCase, TPixelSizes>> {};

TEST_P(StretchMatchesModel, EveryByte) {
    const auto& [C, Sizes] = GetParam();
    TBuffer Source = MakeBuffer(C.SourceW, C.SourceH, Sizes.Source, true);
    TBuffer Dest = MakeBuffer(C.DestW, C.DestH, Sizes.Dest, false);
    // The prediction has to be made before the stretch: Model starts from a copy of the
    // destination's bytes, and taken afterwards it would carry over a stray write and accept it.
    const std::vector<uint8_t> Want = Model(Source, C.S, Dest, C.D, C.Clip);
    StretchNearest(Source.View, C.S, Dest.View, C.D, C.Clip);
    ExpectModel(Dest, Want);
}

// Joins both parameters, as in "Clipped_4to3bytes", so a single combination can be picked with a
// test filter.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<TCase, TPixelSizes>>& Info) {
    return std::string(std::get<0>(Info.param).Name) + "_" + SizesName(std::get<1>(Info.param));
}

INSTANTIATE_TEST_SUITE_P(Cases, StretchMatchesModel,
                         ::testing::Combine(::testing::ValuesIn(Cases), ::testing::ValuesIn(PixelSizes)), CaseName);
INSTANTIATE_TEST_SUITE_P(Uneven, StretchMatchesModel,
                         ::testing::Combine(::testing::ValuesIn(UnevenCases), ::testing::ValuesIn(PixelSizes)),
                         CaseName);

class StretchBuffers : public ::testing::TestWithParam<TPixelSizes> {};

TEST_P(StretchBuffers, LargeRectanglesDoNotOverflowTheMapping) {
    // Destination step 50000 of 100000 over 60000 source steps: 3e9 overflows 32 bits.
    const TPixelSizes Sizes = GetParam();
    TBuffer Source = MakeBuffer(4, 1, Sizes.Source, true);
    TBuffer Dest = MakeBuffer(4, 1, Sizes.Dest, false);
    StretchNearest(Source.View, Rect(-30000, 0, 30000, 1), Dest.View, Rect(-50000, 0, 50000, 1), TRect{});
    // Worked out by hand: column 0 is step 50000, and 50000 * 60000 / 100000 - 30000 = 0. Steps
    // 50001, 50002 and 50003 give 30000, 30001 and 30001 after rounding down, hence source columns
    // 0, 1 and 1.
    const int Reads[] = {0, 0, 1, 1};
    for (int X = 0; X < 4; ++X) {
        for (int K = 0; K < Sizes.Dest; ++K) {
            EXPECT_EQ(Dest.Bytes[size_t(X * Sizes.Dest + K)], Source.Bytes[size_t(Reads[X] * Sizes.Source + K)]) << X;
        }
    }
}

TEST_P(StretchBuffers, ReadsNothingPastUnpaddedSourceRows) {
    // The last source pixel feeds several destination columns, the earlier ones moved as words;
    // a word read there would run past the row (and, on the last row, past the buffer).
    const TPixelSizes Sizes = GetParam();
    // With no padding a row of three 3-byte pixels is exactly 9 bytes and the buffer ends with the
    // last pixel. Destination columns 6 to 8 read that pixel, as 6 * 3 / 9 = 2.
    TBuffer Source = MakeBuffer(3, 2, Sizes.Source, true, 0);
    TBuffer Dest = MakeBuffer(9, 4, Sizes.Dest, false);
    const std::vector<uint8_t> Want = Model(Source, Rect(0, 0, 3, 2), Dest, Rect(0, 0, 9, 4), TRect{});
    StretchNearest(Source.View, Rect(0, 0, 3, 2), Dest.View, Rect(0, 0, 9, 4), TRect{});
    ExpectModel(Dest, Want);
}

INSTANTIATE_TEST_SUITE_P(PixelSizes, StretchBuffers, ::testing::ValuesIn(PixelSizes),
                         [](const auto& Info) { return SizesName(Info.param); });

TEST(StretchStores, ConvertsTheSourceToTheDestinationFormat) {
    TPixelStore Source(2, 1, pf32bit);
    SetPixelValueAt(Source, 0, 0, PixelValueOf(RGB(255, 0, 0), pf32bit, {}));
    SetPixelValueAt(Source, 1, 0, PixelValueOf(RGB(0, 0, 255), pf32bit, {}));
    TPixelStore Dest(4, 2, pf24bit);
    FillArea(Dest, Dest.Bounds(), clWhite);
    StretchNearest(Source, Rect(0, 0, 2, 1), Dest, Rect(0, 0, 4, 2), TRect{});
    // Row 1 also reads the single source row (1 * 1 / 2 = 0), and columns 0 and 1 both read the
    // red pixel.
    EXPECT_EQ(PixelColorAt(Dest, 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(PixelColorAt(Dest, 2, 0), RGB(0, 0, 255));
    // Byte 6 is the first byte of column 2 at three bytes a pixel, the first column that reads the
    // blue pixel.
    EXPECT_EQ(std::as_const(Dest).ScanLine(0)[6], 255) << "blue byte first in BGR888";
}

TEST(StretchStores, IntoPaletteStoreFindsTheIndexOfEachColour) {
    TPixelStore Source(2, 1, pf32bit);
    SetPixelValueAt(Source, 0, 0, PixelValueOf(RGB(0, 255, 0), pf32bit, {}));
    SetPixelValueAt(Source, 1, 0, PixelValueOf(RGB(255, 0, 0), pf32bit, {}));
    TPixelStore Dest(2, 1, pf8bit);
    // The palette is in place before the stretch, since the stored bytes are positions in it:
    // green is entry 2 and red entry 1.
    Dest.SetPalette({RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0)});
    StretchNearest(Source, Rect(0, 0, 2, 1), Dest, Rect(0, 0, 2, 1), TRect{});
    EXPECT_EQ(std::as_const(Dest).ScanLine(0)[0], 2);
    EXPECT_EQ(std::as_const(Dest).ScanLine(0)[1], 1);
}

// Between formats only the source pixels a stretch reads are converted: each case must give
// what converting the whole source first gives (the picture behind a label drawn in a strip;
// enlarged, shrunk, partly off either store, clipped to one pixel, off the source entirely).
TEST(StretchStores, ConvertingOnlyWhatIsReadGivesWhatConvertingEverythingGives) {
    TPixelStore Source(37, 23, pf24bit);
    // The X * Y term makes the step between columns change from row to row, and the mask keeps the
    // value within the three bytes of a pf24bit pixel.
    for (int Y = 0; Y < Source.Height(); ++Y)
        for (int X = 0; X < Source.Width(); ++X) SetPixelValueAt(Source, X, Y, uint32_t(X * 7 + Y * 1031 + X * Y * 65599) & 0xFFFFFF);
    // The clip decides how little is read. In the enlarged case columns 11 to 28 map to source
    // columns 6 to 11 only (3 + 15 * 17 / 64 = 6, 3 + 32 * 17 / 64 = 11). The one pixel at (49,
    // 39) reads the last source pixel, (36, 22).
    const struct {
        const char* Name;
        TRect From, To, Clip;
    } Cases[] = {
        {"same size, a strip", Rect(0, 0, 37, 23), Rect(0, 0, 37, 23), Rect(5, 9, 30, 13)},
        {"enlarged, clipped", Rect(3, 2, 20, 15), Rect(-4, 1, 60, 50), Rect(11, 7, 29, 41)},
        {"shrunk", Rect(0, 0, 37, 23), Rect(2, 3, 17, 12), TRect{}},
        {"partly off the source", Rect(-6, -3, 30, 30), Rect(0, 0, 50, 40), Rect(0, 0, 25, 40)},
        {"one pixel", Rect(0, 0, 37, 23), Rect(0, 0, 50, 40), Rect(49, 39, 50, 40)},
        {"off the source", Rect(40, 0, 60, 10), Rect(0, 0, 50, 40), TRect{}},
        {"off the destination", Rect(0, 0, 37, 23), Rect(55, 0, 90, 30), TRect{}},
    };
    for (const TPixelFormat Format : {pf32bit, pf16bit, pf8bit}) {
        for (const auto& C : Cases) {
            TPixelStore Want(50, 40, Format), Got(50, 40, Format);
            // Both stores need the same palette, or equal colours could be stored as different
            // indexes and the byte comparison would mean nothing.
            if (Format == pf8bit) {
                std::vector<TColor> Palette(256);
                for (int I = 0; I < 256; ++I) Palette[size_t(I)] = RGB(I, 255 - I, (I * 37) & 255);
                Want.SetPalette(Palette);
                Got.SetPalette(Palette);
            }
            // Both start from the same colour, so pixels a case must leave alone are compared too;
            // off the destination, that is the whole picture.
            FillArea(Want, Want.Bounds(), RGB(1, 2, 3));
            FillArea(Got, Got.Bounds(), RGB(1, 2, 3));
            // Want takes the long way: the whole source is converted, with Want's own palette, and
            // then stretched between buffers of one format. Got leaves the conversion to the store
            // overload.
            const TPixelStore Whole = Converted(Source, Format, Want.Palette());
            TPixelBuffer WantPixels = Want.Pixels();
            StretchNearest(Whole.PixelsForReading(), C.From, WantPixels, C.To, C.Clip);
            StretchNearest(Source, C.From, Got, C.To, C.Clip);
            for (int Y = 0; Y < 40; ++Y)
                ASSERT_EQ(0, std::memcmp(std::as_const(Got).ScanLine(Y), std::as_const(Want).ScanLine(Y), size_t(Got.BytesPerLine())))
                    << C.Name << ", format " << int(Format) << ", row " << Y;
        }
    }
}

TEST(StretchBuffersRefused, PixelSizesOtherThanEqualOrFourIntoThree) {
    // The pairs cover enlarging a pixel, 4 bytes into something other than 3, and shrinking from
    // 3, so neither a 4-byte source nor a smaller destination is enough to be accepted.
    const TPixelSizes Refused[] = {{3, 4}, {4, 2}, {2, 3}, {3, 1}};
    for (const TPixelSizes& Sizes : Refused) {
        TBuffer Source = MakeBuffer(2, 2, Sizes.Source, true);
        TBuffer Dest = MakeBuffer(2, 2, Sizes.Dest, false);
        EXPECT_THROW(StretchNearest(Source.View, Rect(0, 0, 2, 2), Dest.View, Rect(0, 0, 2, 2), TRect{}),
                     EInvalidGraphic)
            << SizesName(Sizes);
    }
}

}  // namespace

namespace {
// The destination pixels whose source, by the stretch's own rule, lies in Area: counted one by
// one, as a model of DestAreaOf.
TRect DestAreaByRule(const TRect& Area, const TRect& S, const TRect& D) {
    // Stays TRect{} when no destination pixel reads from Area, which happens when a shrinking
    // stretch skips those columns or rows.
    TRect Found{};
    bool Any = false;
    for (int Y = D.Top; Y < D.Bottom; ++Y) {
        // The same rule as in Model but without ordering the corners, so S and D must come with
        // Left below Right and Top below Bottom.
        const int SY = S.Top + int(int64_t(Y - D.Top) * S.Height() / D.Height());
        for (int X = D.Left; X < D.Right; ++X) {
            const int SX = S.Left + int(int64_t(X - D.Left) * S.Width() / D.Width());
            if (SX < Area.Left || SX >= Area.Right || SY < Area.Top || SY >= Area.Bottom) continue;
            // Grows the bounding box by one pixel, with X + 1 and Y + 1 because Right and Bottom
            // are exclusive. The mapping never steps backwards, so the pixels found fill the box
            // without gaps.
            Found = Any ? Rect(std::min(Found.Left, X), std::min(Found.Top, Y), std::max(Found.Right, X + 1),
                               std::max(Found.Bottom, Y + 1))
                        : Rect(X, Y, X + 1, Y + 1);
            Any = true;
        }
    }
    return Found;
}
}  // namespace

// A change in a part of the screen alters exactly these pixels of the picture: squeezed,
// enlarged, off the origin, at the edges and for one pixel.
TEST(StretchNearest, DestAreaOfAChangeIsWhereItsPixelsGo) {
    // For the first case columns 7 to 24 read source columns 11 to 38 (column 6 reads 9, column 25
    // reads 40) and rows 17 to 49 read 20 to 58, giving Rect(7, 17, 25, 50). In the second nothing
    // reads the last pixel, since column 119 reads 119 * 192 / 120 = 190, so the area is empty.
    const std::vector<std::tuple<TRect, TRect, TRect>> Cases = {
        {Rect(0, 0, 192, 108), Rect(0, 0, 120, 90), Rect(10, 20, 40, 60)},
        {Rect(0, 0, 192, 108), Rect(0, 0, 120, 90), Rect(191, 107, 192, 108)},
        {Rect(0, 0, 192, 108), Rect(0, 0, 120, 90), Rect(0, 0, 1, 1)},
        {Rect(0, 0, 192, 108), Rect(0, 0, 120, 90), Rect(1, 1, 2, 2)},   // a pixel no column reads
        {Rect(0, 0, 80, 60), Rect(0, 0, 120, 90), Rect(5, 7, 8, 9)},
        {Rect(0, 0, 80, 60), Rect(0, 0, 120, 90), Rect(0, 0, 80, 60)},
        {Rect(10, 5, 90, 65), Rect(3, 4, 123, 94), Rect(12, 6, 32, 36)},
        {Rect(0, 0, 7, 3), Rect(0, 0, 120, 90), Rect(6, 2, 7, 3)},
    };
    for (const auto& [S, D, Area] : Cases) {
        SCOPED_TRACE(testing::Message() << "area " << Area.Left << "," << Area.Top << " " << Area.Width() << "x"
                                        << Area.Height() << " of " << S.Width() << "x" << S.Height());
        EXPECT_EQ(DestAreaOf(Area, S, D), DestAreaByRule(Area, S, D));
    }
}
