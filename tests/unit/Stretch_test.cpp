// Nearest-neighbour stretch between raw pixel buffers, checked against a pixel-by-pixel model.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "Stretch.h"

using namespace platform;

namespace {

// Fills destinations and row padding. It differs from the 0 written for pixels outside the source,
// so black and not drawn can be told apart.
constexpr uint8_t Untouched = 0xEE;

// View points into Bytes. Moving the struct keeps that pointer good, but a copy's View would still
// point at the original's bytes, and resizing Bytes could leave View dangling.
struct TBuffer {
    std::vector<uint8_t> Bytes;
    TPixelBuffer View;
};

// Rows padded past the pixels by default, so a write beyond a row's pixels would show in the
// padding. Numbered pixels differ in every byte, the fourth too, so copying it would show.
TBuffer MakeBuffer(int Width, int Height, int Bpp, bool Numbered, int Padding = 5) {
    TBuffer B;
    // Three pixels of 3 bytes with the default padding take 3 * 3 + 5 = 14 bytes a row.
    const int Stride = Width * Bpp + Padding;
    B.Bytes.assign(size_t(Stride) * size_t(Height), Untouched);
    // In a 3-byte buffer pixel (1, 0) holds 8, 109, 210. Values wrap at 256, so large pictures
    // repeat them.
    if (Numbered) {
        for (int Y = 0; Y < Height; ++Y)
            for (int X = 0; X < Width; ++X)
                for (int K = 0; K < Bpp; ++K) B.Bytes[size_t(Y * Stride + X * Bpp + K)] = uint8_t(X * 7 + Y * 13 + K * 101 + 1);
    }
    // Taken only once Bytes has its final size, since growing it later could move the storage.
    B.View = {B.Bytes.data(), Stride, Width, Height, Bpp};
    return B;
}

// What the destination must hold afterwards, pixel by pixel: the first bytes of each source
// pixel, as many as a destination pixel has.
std::vector<uint8_t> Model(const TBuffer& Source, TRect S, const TBuffer& Dest, TRect D, QRect Clip) {
    // Both rectangles are copies, so putting their corners in order does not touch the caller's.
    // Swapped corners do not mirror the picture.
    S = S.Normalized(), D = D.Normalized();
    // Starts from the destination's present bytes, so the model has to be made before the stretch
    // runs. Whatever the loops skip, padding included, is then expected to stay as it was.
    std::vector<uint8_t> Want = Dest.Bytes;
    if (S.Width() == 0 || S.Height() == 0) return Want;   // nothing to copy from: nothing drawn
    const int SourceBpp = Source.View.BytesPerPixel, DestBpp = Dest.View.BytesPerPixel;
    // An empty destination needs no check of its own: with no width or no height the inner body
    // never runs, so the divisions by D's size are not reached.
    for (int Y = D.Top; Y < D.Bottom; ++Y) {
        for (int X = D.Left; X < D.Right; ++X) {
            // Skipped here rather than by shrinking D, because the mapping counts its steps from
            // D's own corner even when that lies off the buffer.
            if (X < 0 || Y < 0 || X >= Dest.View.Width || Y >= Dest.View.Height) continue;
            // A null clip lets everything through, while a clip that misses the destination lets
            // nothing through.
            if (!Clip.isNull() && !Clip.contains(X, Y)) continue;
            // Shrinking 19 columns to 7, step 1 reads 19 / 7 = 2 and step 6 reads 114 / 7 = 16, so
            // columns 17 and 18 are never read. The product is taken in 64 bits before the
            // division.
            const int SX = S.Left + int(int64_t(X - D.Left) * S.Width() / D.Width());
            const int SY = S.Top + int(int64_t(Y - D.Top) * S.Height() / D.Height());
            // With source columns -2 to 6 spread over 10 and a 4-pixel source, destination columns
            // 3 to 7 read pixels 0 to 3. Columns 0 to 2, 8 and 9 fall outside and turn black.
            const bool Inside = SX >= 0 && SY >= 0 && SX < Source.View.Width && SY < Source.View.Height;
            // Counts the destination's bytes, so from 4 into 3 the fourth source byte is left
            // behind.
            for (int K = 0; K < DestBpp; ++K) {
                Want[size_t(Y * Dest.View.BytesPerLine + X * DestBpp + K)] =
                    Inside ? Source.Bytes[size_t(SY * Source.View.BytesPerLine + SX * SourceBpp + K)] : 0;
            }
        }
    }
    return Want;
}

// Compares whole buffers, padding too. The size check comes first because the loop indexes both. A
// failed ASSERT returns from this helper only, so callers make it their last step.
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

// Equal sizes give one number, as in "3bytes", and the mixed pair gives "4to3bytes". This keeps
// the generated test names distinct and within letters and digits.
std::string SizesName(const TPixelSizes& P) {
    return P.Source == P.Dest ? std::to_string(P.Dest) + "bytes"
                              : std::to_string(P.Source) + "to" + std::to_string(P.Dest) + "bytes";
}

// S and D are the rectangles within buffers of the given sizes. They may reach past the edges,
// have swapped corners or be empty, and a null Clip means none.
struct TCase {
    const char* Name;
    int SourceW, SourceH;
    TRect S;
    int DestW, DestH;
    TRect D;
    QRect Clip;
};

// The cases cover both directions of scaling. SwappedCorners swaps both axes of the source but
// only left and right of the destination, and the expected picture is still upright and
// unmirrored.
const TCase Cases[] = {
    {"Enlarge", 5, 4, Rect(0, 0, 5, 4), 13, 11, Rect(0, 0, 13, 11), QRect()},
    {"Shrink", 19, 17, Rect(0, 0, 19, 17), 7, 5, Rect(0, 0, 7, 5), QRect()},
    {"Same", 6, 6, Rect(0, 0, 6, 6), 6, 6, Rect(0, 0, 6, 6), QRect()},
    {"SubRectangles", 12, 10, Rect(3, 2, 9, 8), 14, 12, Rect(2, 1, 12, 11), QRect()},
    {"Clipped", 8, 8, Rect(0, 0, 8, 8), 16, 16, Rect(0, 0, 16, 16), QRect(3, 5, 7, 4)},
    {"DestPastTheEdges", 6, 6, Rect(0, 0, 6, 6), 8, 8, Rect(-3, -2, 11, 13), QRect()},
    {"SourcePastTheEdges", 4, 4, Rect(-2, -1, 6, 7), 10, 8, Rect(0, 0, 10, 8), QRect()},
    {"SwappedCorners", 9, 7, Rect(9, 7, 0, 0), 5, 11, Rect(5, 0, 0, 11), QRect()},
    {"OneColumnToMany", 1, 3, Rect(0, 0, 1, 3), 9, 6, Rect(0, 0, 9, 6), QRect()},
    {"EmptySource", 4, 4, Rect(2, 0, 2, 4), 4, 4, Rect(0, 0, 4, 4), QRect()},
    {"ScreenToCapture", 1920, 1080, Rect(0, 0, 1920, 1080), 1200, 900, Rect(0, 0, 1200, 900), QRect()},
    {"SmallScreenToCapture", 800, 600, Rect(0, 0, 800, 600), 1200, 900, Rect(0, 0, 1200, 900), QRect()},
};

// One uneven pair of buffers (37x23 into 29x31: narrower and taller), the rectangles moved
// around and off them.
TCase Uneven(const char* Name, TRect S, TRect D, QRect Clip = QRect()) { return {Name, 37, 23, S, 29, 31, D, Clip}; }

// SameSize copies one to one from (3, 2), but its rectangle reaches row 33 of a 23-row source:
// destination rows from 21 on read row 23 and beyond, so they must be black.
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
    Uneven("Clipped", Rect(0, 0, 37, 23), Rect(0, 0, 29, 31), QRect(3, 4, 11, 9)),
    Uneven("ClipOutsideDest", Rect(0, 0, 37, 23), Rect(0, 0, 10, 10), QRect(15, 15, 5, 5)),
    Uneven("SwappedCorners", Rect(37, 23, 0, 0), Rect(29, 31, 0, 0)),
    Uneven("EmptySource", Rect(5, 5, 5, 20), Rect(0, 0, 29, 31)),
    Uneven("EmptyDest", Rect(0, 0, 37, 23), Rect(3, 3, 3, 31)),
};

void PrintTo(const TCase& C, std::ostream* Out) { *Out << C.Name; }
void PrintTo(const TPixelSizes& P, std::ostream* Out) { *Out << SizesName(P); }

class StretchMatchesModel : public ::testing::TestWithParam<std::tuple<TCase, TPixelSizes>> {};

TEST_P(StretchMatchesModel, EveryByte) {
    const auto& [C, Sizes] = GetParam();
    TBuffer Source = MakeBuffer(C.SourceW, C.SourceH, Sizes.Source, true);
    TBuffer Dest = MakeBuffer(C.DestW, C.DestH, Sizes.Dest, false);
    // Must come before the stretch, since the model reads the destination as it was.
    const std::vector<uint8_t> Want = Model(Source, C.S, Dest, C.D, C.Clip);
    StretchNearest(Source.View, C.S, Dest.View, C.D, C.Clip);
    ExpectModel(Dest, Want);
}

// Yields names such as Enlarge_3bytes. Clipped, SwappedCorners and EmptySource occur in both
// tables; the prefixes Cases and Uneven keep those tests apart.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<TCase, TPixelSizes>>& Info) {
    return std::string(std::get<0>(Info.param).Name) + "_" + SizesName(std::get<1>(Info.param));
}

// Combine runs each rectangle case with each pair of pixel sizes, so a row added to either table
// multiplies the tests.
INSTANTIATE_TEST_SUITE_P(Cases, StretchMatchesModel,
                         ::testing::Combine(::testing::ValuesIn(Cases), ::testing::ValuesIn(PixelSizes)), CaseName);
INSTANTIATE_TEST_SUITE_P(Uneven, StretchMatchesModel,
                         ::testing::Combine(::testing::ValuesIn(UnevenCases), ::testing::ValuesIn(PixelSizes)),
                         CaseName);

// For tests that fix their own rectangles and vary only the pixel sizes.
class StretchBuffers : public ::testing::TestWithParam<TPixelSizes> {};

TEST_P(StretchBuffers, LargeRectanglesDoNotOverflowTheMapping) {
    // Destination step 50000 of 100000 over 60000 source steps: 3e9 overflows 32 bits.
    const TPixelSizes Sizes = GetParam();
    TBuffer Source = MakeBuffer(4, 1, Sizes.Source, true);
    TBuffer Dest = MakeBuffer(4, 1, Sizes.Dest, false);
    StretchNearest(Source.View, Rect(-30000, 0, 30000, 1), Dest.View, Rect(-50000, 0, 50000, 1), QRect());
    // The source pixel each column reads. Column 1 is step 50001, whose source step is 30000, less
    // 30000 gives 0; column 3 is step 50003, with source step 30001, which gives 1.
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
    // Padding 0 makes the bytes end with the last pixel, so a read beyond it leaves the buffer.
    // Spreading 3 columns over 9, the last pixel feeds columns 6 to 8.
    TBuffer Source = MakeBuffer(3, 2, Sizes.Source, true, 0);
    TBuffer Dest = MakeBuffer(9, 4, Sizes.Dest, false);
    const std::vector<uint8_t> Want = Model(Source, Rect(0, 0, 3, 2), Dest, Rect(0, 0, 9, 4), QRect());
    StretchNearest(Source.View, Rect(0, 0, 3, 2), Dest.View, Rect(0, 0, 9, 4), QRect());
    ExpectModel(Dest, Want);
}

INSTANTIATE_TEST_SUITE_P(PixelSizes, StretchBuffers, ::testing::ValuesIn(PixelSizes),
                         [](const auto& Info) { return SizesName(Info.param); });

// Doubling two pixels makes columns 0 and 1 red and columns 2 and 3 blue, whatever the byte order
// of either format.
TEST(StretchImages, ConvertsTheSourceToTheDestinationFormat) {
    QImage Source(2, 1, QImage::Format_RGB32);
    Source.setPixel(0, 0, qRgb(255, 0, 0));
    Source.setPixel(1, 0, qRgb(0, 0, 255));
    QImage Dest(4, 2, QImage::Format_BGR888);
    Dest.fill(Qt::white);
    StretchNearest(Source, Rect(0, 0, 2, 1), Dest, Rect(0, 0, 4, 2), QRect());
    EXPECT_EQ(Dest.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(Dest.pixel(2, 0), qRgb(0, 0, 255));
    // Byte 6 is the first byte of column 2. The white fill would also leave 255 there, so this
    // check counts only together with the pixel check above it.
    EXPECT_EQ(Dest.constScanLine(0)[6], 255) << "blue byte first in BGR888";
}

TEST(StretchImages, IntoPaletteImageFindsTheIndexOfEachColour) {
    QImage Source(2, 1, QImage::Format_RGB32);
    Source.setPixel(0, 0, qRgb(0, 255, 0));
    Source.setPixel(1, 0, qRgb(255, 0, 0));
    QImage Dest(2, 1, QImage::Format_Indexed8);
    // The colours sit in another order than in the source, and index 0 is neither of them, so a
    // pixel left at the fill value cannot pass.
    Dest.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0)});
    Dest.fill(0);
    StretchNearest(Source, Rect(0, 0, 2, 1), Dest, Rect(0, 0, 2, 1), QRect());
    EXPECT_EQ(Dest.constScanLine(0)[0], 2);
    EXPECT_EQ(Dest.constScanLine(0)[1], 1);
}

TEST(StretchBuffersRefused, PixelSizesOtherThanEqualOrFourIntoThree) {
    // The buffers and rectangles are otherwise valid, so the pair of sizes is the only reason to
    // throw.
    const TPixelSizes Refused[] = {{3, 4}, {4, 2}, {2, 3}, {3, 1}};
    for (const TPixelSizes& Sizes : Refused) {
        TBuffer Source = MakeBuffer(2, 2, Sizes.Source, true);
        TBuffer Dest = MakeBuffer(2, 2, Sizes.Dest, false);
        EXPECT_THROW(StretchNearest(Source.View, Rect(0, 0, 2, 2), Dest.View, Rect(0, 0, 2, 2), QRect()),
                     EInvalidGraphic)
            << SizesName(Sizes);
    }
}

}  // namespace

namespace {
// The destination pixels whose source, by the stretch's own rule, lies in Area: counted one by
// one, as a model of DestAreaOf.
QRect DestAreaByRule(const QRect& Area, const TRect& S, const TRect& D) {
    // Uniting a null rectangle with a pixel gives that pixel, so Found grows from the first match
    // and stays null if there is none. Source steps never go back as X or Y grows, so the matches
    // form a full rectangle and the union adds no pixel that did not match.
    QRect Found;
    // The corners are used as given, so S and D must already be in order.
    for (int Y = D.Top; Y < D.Bottom; ++Y) {
        const int SY = S.Top + int(int64_t(Y - D.Top) * S.Height() / D.Height());
        for (int X = D.Left; X < D.Right; ++X) {
            const int SX = S.Left + int(int64_t(X - D.Left) * S.Width() / D.Width());
            if (Area.contains(SX, SY)) Found |= QRect(X, Y, 1, 1);
        }
    }
    return Found;
}
}  // namespace

// A change in a part of the screen alters exactly these pixels of the picture: squeezed,
// enlarged, off the origin, at the edges and for one pixel.
TEST(StretchNearest, DestAreaOfAChangeIsWhereItsPixelsGo) {
    // In the second case the last column reads 119 * 192 / 120 = 190, so nothing reads 191 and the
    // answer must equal a null QRect. In the last, source pixel (6, 2) of 7x3 fills columns 103 to
    // 119 and rows 60 to 89.
    const std::vector<std::tuple<TRect, TRect, QRect>> Cases = {
        {Rect(0, 0, 192, 108), Rect(0, 0, 120, 90), QRect(10, 20, 30, 40)},
        {Rect(0, 0, 192, 108), Rect(0, 0, 120, 90), QRect(191, 107, 1, 1)},
        {Rect(0, 0, 192, 108), Rect(0, 0, 120, 90), QRect(0, 0, 1, 1)},
        {Rect(0, 0, 192, 108), Rect(0, 0, 120, 90), QRect(1, 1, 1, 1)},   // a pixel no column reads
        {Rect(0, 0, 80, 60), Rect(0, 0, 120, 90), QRect(5, 7, 3, 2)},
        {Rect(0, 0, 80, 60), Rect(0, 0, 120, 90), QRect(0, 0, 80, 60)},
        {Rect(10, 5, 90, 65), Rect(3, 4, 123, 94), QRect(12, 6, 20, 30)},
        {Rect(0, 0, 7, 3), Rect(0, 0, 120, 90), QRect(6, 2, 1, 1)},
    };
    for (const auto& [S, D, Area] : Cases) {
        SCOPED_TRACE(testing::Message() << "area " << Area.x() << "," << Area.y() << " " << Area.width() << "x"
                                        << Area.height() << " of " << S.Width() << "x" << S.Height());
        EXPECT_EQ(DestAreaOf(Area, S, D), DestAreaByRule(Area, S, D));
    }
}
