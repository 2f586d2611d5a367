// The parts of the Wayland screen that a headless sway cannot show: upside-down captures,
// red and blue swapped, padded rows, how the primary output is picked, and a desktop that
// offers no route at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "OutputTransform.h"
#include "SysUtils.h"
#include "WaylandOutput.h"
#include "WaylandScreen.h"

using namespace platform;

namespace {

struct TPixels {
    std::vector<uint8_t> Bytes;
    TPixelBuffer View;
};

// Every pixel different in every byte; rows padded past the pixels.
TPixels Numbered(int Width, int Height, int Padding) {
    TPixels P;
    const int Stride = Width * 4 + Padding;
    P.Bytes.assign(size_t(Stride) * size_t(Height), 0xEE);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            for (int K = 0; K < 4; ++K) P.Bytes[size_t(Y * Stride + X * 4 + K)] = uint8_t(X * 7 + Y * 31 + K * 64 + 1);
    P.View = {P.Bytes.data(), Stride, Width, Height, 4};
    return P;
}

TPixels Blank(QSize Size) {
    TPixels P;
    P.Bytes.assign(size_t(Size.width()) * size_t(Size.height()) * 4, 0);
    P.View = {P.Bytes.data(), Size.width() * 4, Size.width(), Size.height(), 4};
    return P;
}

TPixels Undone(const TPixels& Source, int Transform, bool YInvert, bool Swap) {
    TPixels To = Blank(TransformedSize(QSize(Source.View.Width, Source.View.Height), Transform));
    UndoOutputTransform(Source.View, Transform, YInvert, Swap, To.View);
    return To;
}

TPixels RowsReversed(const TPixels& Source) {
    TPixels P = Source;
    const size_t Stride = size_t(Source.View.BytesPerLine);
    for (int Y = 0; Y < Source.View.Height; ++Y)
        std::memcpy(&P.Bytes[size_t(Y) * Stride], &Source.Bytes[size_t(Source.View.Height - 1 - Y) * Stride], Stride);
    P.View.Bits = P.Bytes.data();
    return P;
}

// The turns themselves are checked against what sway shows (tests/desktop); here, that an
// upside-down capture comes out as its right-way-up twin would, under every transform.
TEST(OutputTransform, UpsideDownCaptureMatchesItsUprightTwinUnderEveryTransform) {
    const TPixels Upright = Numbered(5, 3, 6);
    const TPixels UpsideDown = RowsReversed(Upright);
    for (int Transform = 0; Transform < 8; ++Transform) {
        EXPECT_EQ(Undone(UpsideDown, Transform, true, false).Bytes, Undone(Upright, Transform, false, false).Bytes)
            << "transform " << Transform;
    }
}

TEST(OutputTransform, NormalTransformDropsThePaddingAndKeepsEveryByte) {
    const TPixels Source = Numbered(5, 3, 6);
    const TPixels Out = Undone(Source, 0, false, false);
    for (int Y = 0; Y < 3; ++Y)
        EXPECT_EQ(0, std::memcmp(&Out.Bytes[size_t(Y) * 20], &Source.Bytes[size_t(Y) * 26], 20)) << "row " << Y;
}

TEST(OutputTransform, SwapExchangesRedAndBlueOnly) {
    const TPixels Source = Numbered(4, 2, 0);
    const TPixels Out = Undone(Source, 0, false, true);
    for (size_t I = 0; I < Out.Bytes.size(); I += 4) {
        EXPECT_EQ(Out.Bytes[I], Source.Bytes[I + 2]);
        EXPECT_EQ(Out.Bytes[I + 1], Source.Bytes[I + 1]);
        EXPECT_EQ(Out.Bytes[I + 2], Source.Bytes[I]);
        EXPECT_EQ(Out.Bytes[I + 3], Source.Bytes[I + 3]);
    }
}

TEST(OutputTransform, QuarterTurnsSwapWidthAndHeight) {
    for (int Transform = 0; Transform < 8; ++Transform) {
        const QSize Want = Transform % 2 ? QSize(1080, 1920) : QSize(1920, 1080);
        EXPECT_EQ(TransformedSize(QSize(1920, 1080), Transform), Want) << "transform " << Transform;
    }
}

TWaylandOutput At(int X, int Y, bool Primary = false, int Width = 100) {
    TWaylandOutput O;
    O.Logical = QRect(X, Y, Width, 100);
    O.Primary = Primary;
    return O;
}

// A change the compositor reports in buffer rows must land where the turned picture shows those
// pixels: mark an area of the buffer, turn it, and the marked pixels' bounds are the area's.
TEST(OutputTransform, ChangedAreaFollowsThePixelsUnderEveryTransform) {
    const QSize Buffer(7, 4);
    const QRect Areas[] = {QRect(0, 0, 1, 1), QRect(2, 1, 3, 2), QRect(6, 3, 1, 1), QRect(0, 0, 7, 4)};
    for (int Transform = 0; Transform < 8; ++Transform) {
        for (const bool YInvert : {false, true}) {
            for (const QRect& Area : Areas) {
                TPixels Source = Blank(Buffer);
                for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
                    for (int X = Area.left(); X <= Area.right(); ++X) Source.Bytes[size_t(Y * 7 + X) * 4] = 1;
                const TPixels To = Undone(Source, Transform, YInvert, false);
                QRect Marked;
                for (int Y = 0; Y < To.View.Height; ++Y)
                    for (int X = 0; X < To.View.Width; ++X)
                        if (To.Bytes[size_t(Y * To.View.Width + X) * 4]) Marked |= QRect(X, Y, 1, 1);
                // The compositor counts the output's rows top first, however the capture's come.
                const QRect Reported = YInvert ? QRect(Area.left(), 3 - Area.bottom(), Area.width(), Area.height()) : Area;
                EXPECT_EQ(UprightArea(Reported, Buffer, Transform), Marked)
                    << "transform " << Transform << " y-invert " << YInvert;
            }
        }
    }
    EXPECT_TRUE(UprightArea(QRect(7, 0, 3, 3), Buffer, 0).isEmpty());
    EXPECT_EQ(UprightArea(QRect(5, 2, 9, 9), Buffer, 0), QRect(5, 2, 2, 2));
}

TEST(ChoosePrimary, MarkedThenOriginThenFirst) {
    const struct {
        const char* Case;
        std::vector<TWaylandOutput> Outputs;
        int Want;
    } Cases[] = {
        {"none", {}, -1},
        {"one away from the origin", {At(100, 0)}, 0},
        {"origin second", {At(100, 0), At(0, 0)}, 1},
        {"marked beats origin", {At(0, 0), At(100, 0, true)}, 1},
        {"marked but of no size: no candidate", {At(100, 0, true, 0), At(0, 0)}, 1},
        {"no size yet does not count as the origin", {At(0, 0, false, 0), At(100, 0), At(0, 0)}, 2},
        {"nothing at the origin", {At(0, 100), At(-100, 0)}, 0},
    };
    for (const auto& C : Cases) EXPECT_EQ(ChoosePrimary(C.Outputs), C.Want) << C.Case;
}

// Before its first shot the screen has tried no route: it is a screen only where some route is
// offered. Here no compositor answers and there is no session bus, so none is.
TEST(WaylandScreen, NoScreenBeforeTheFirstShotWhereNoRouteIsOffered) {
    setenv("WAYLAND_DISPLAY", "/nonexistent/wayland-none", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    unsetenv("SCREENSHOT_SCREEN_ROUTES");
    TWaylandScreen Screen;
    EXPECT_FALSE(Screen.Connected());
    EXPECT_THROW(Screen.BeginShot(TEventOrigin::User), EInvalidOperation);
    EXPECT_FALSE(Screen.Connected());
}

}  // namespace
