// Nearest-neighbour stretch between raw pixel buffers, checked against a pixel-by-pixel model.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <vector>

#include "internal/CanvasTarget.h"

namespace {

constexpr uint8_t Untouched = 0xEE;

struct TBuffer {
    std::vector<uint8_t> Bytes;
    TPixelBuffer View;
};

// Rows padded past the pixels, so a write beyond a row's pixels would show in the padding.
TBuffer MakeBuffer(int Width, int Height, int Bpp, bool Numbered) {
    TBuffer B;
    const int Stride = Width * Bpp + 5;
    B.Bytes.assign(size_t(Stride) * size_t(Height), Untouched);
    if (Numbered) {
        for (int Y = 0; Y < Height; ++Y)
            for (int X = 0; X < Width; ++X)
                for (int K = 0; K < Bpp; ++K) B.Bytes[size_t(Y * Stride + X * Bpp + K)] = uint8_t(X * 7 + Y * 13 + K * 101 + 1);
    }
    B.View = {B.Bytes.data(), Stride, Width, Height, Bpp};
    return B;
}

// What the destination must hold afterwards, pixel by pixel.
std::vector<uint8_t> Model(const TBuffer& Source, TRect S, const TBuffer& Dest, TRect D, QRect Clip) {
    S = S.Normalized(), D = D.Normalized();
    std::vector<uint8_t> Want = Dest.Bytes;
    if (S.Width() == 0 || S.Height() == 0) return Want;   // nothing to copy from: nothing drawn
    const int Bpp = Dest.View.BytesPerPixel;
    for (int Y = D.Top; Y < D.Bottom; ++Y) {
        for (int X = D.Left; X < D.Right; ++X) {
            if (X < 0 || Y < 0 || X >= Dest.View.Width || Y >= Dest.View.Height) continue;
            if (!Clip.isNull() && !Clip.contains(X, Y)) continue;
            const int SX = S.Left + int(int64_t(X - D.Left) * S.Width() / D.Width());
            const int SY = S.Top + int(int64_t(Y - D.Top) * S.Height() / D.Height());
            const bool Inside = SX >= 0 && SY >= 0 && SX < Source.View.Width && SY < Source.View.Height;
            for (int K = 0; K < Bpp; ++K) {
                Want[size_t(Y * Dest.View.BytesPerLine + X * Bpp + K)] =
                    Inside ? Source.Bytes[size_t(SY * Source.View.BytesPerLine + SX * Bpp + K)] : 0;
            }
        }
    }
    return Want;
}

struct TCase {
    const char* Name;
    int SourceW, SourceH;
    TRect S;
    int DestW, DestH;
    TRect D;
    QRect Clip;
};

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

void PrintTo(const TCase& C, std::ostream* Out) { *Out << C.Name; }

class StretchMatchesModel : public ::testing::TestWithParam<std::tuple<TCase, int>> {};

TEST_P(StretchMatchesModel, EveryByte) {
    const auto& [C, Bpp] = GetParam();
    TBuffer Source = MakeBuffer(C.SourceW, C.SourceH, Bpp, true);
    TBuffer Dest = MakeBuffer(C.DestW, C.DestH, Bpp, false);
    const std::vector<uint8_t> Want = Model(Source, C.S, Dest, C.D, C.Clip);
    StretchNearest(Source.View, C.S, Dest.View, C.D, C.Clip);
    ASSERT_EQ(Dest.Bytes.size(), Want.size());
    for (size_t I = 0; I < Want.size(); ++I) {
        const int Stride = Dest.View.BytesPerLine;
        ASSERT_EQ(Dest.Bytes[I], Want[I]) << "row " << I / size_t(Stride) << " byte " << I % size_t(Stride);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StretchMatchesModel,
    ::testing::Combine(::testing::ValuesIn(Cases), ::testing::Values(1, 2, 3, 4)),
    [](const auto& Info) {
        return std::string(std::get<0>(Info.param).Name) + "_" + std::to_string(std::get<1>(Info.param)) + "bytes";
    });

TEST(StretchImages, ConvertsTheSourceToTheDestinationFormat) {
    QImage Source(2, 1, QImage::Format_RGB32);
    Source.setPixel(0, 0, qRgb(255, 0, 0));
    Source.setPixel(1, 0, qRgb(0, 0, 255));
    QImage Dest(4, 2, QImage::Format_BGR888);
    Dest.fill(Qt::white);
    StretchNearest(Source, Rect(0, 0, 2, 1), Dest, Rect(0, 0, 4, 2), QRect());
    EXPECT_EQ(Dest.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(Dest.pixel(2, 0), qRgb(0, 0, 255));
    EXPECT_EQ(Dest.constScanLine(0)[6], 255) << "blue byte first in BGR888";
}

TEST(StretchImages, IntoPaletteImageFindsTheIndexOfEachColour) {
    QImage Source(2, 1, QImage::Format_RGB32);
    Source.setPixel(0, 0, qRgb(0, 255, 0));
    Source.setPixel(1, 0, qRgb(255, 0, 0));
    QImage Dest(2, 1, QImage::Format_Indexed8);
    Dest.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0)});
    Dest.fill(0);
    StretchNearest(Source, Rect(0, 0, 2, 1), Dest, Rect(0, 0, 2, 1), QRect());
    EXPECT_EQ(Dest.constScanLine(0)[0], 2);
    EXPECT_EQ(Dest.constScanLine(0)[1], 1);
}

TEST(StretchBuffers, DifferentPixelSizesAreRefused) {
    TBuffer Source = MakeBuffer(2, 2, 3, true);
    TBuffer Dest = MakeBuffer(2, 2, 4, false);
    EXPECT_THROW(StretchNearest(Source.View, Rect(0, 0, 2, 2), Dest.View, Rect(0, 0, 2, 2), QRect()),
                 EInvalidGraphic);
}

}  // namespace
