// Where the primary monitor lies in a picture of the whole desktop (the Screenshot portal's),
// and the part of a route's picture a shot reads.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "CaptureFailure.h"
#include "DesktopCapture.h"
#include "PictureArea.h"

using namespace platform;

namespace {

struct TCase {
    const char* Name;
    std::vector<TWaylandOutput> Layout;
    QSize Picture;
    QRect Want;
};

TWaylandOutput M(int X, int Y, int W, int H, bool Primary = false) {
    TWaylandOutput O;
    O.Logical = QRect(X, Y, W, H);
    O.Primary = Primary;
    return O;
}

const std::vector<TCase>& Cases() {
    static const std::vector<TCase> All = {
        {"unknown layout: the whole picture", {}, {3200, 1080}, {0, 0, 3200, 1080}},
        {"one monitor", {M(0, 0, 1920, 1080)}, {1920, 1080}, {0, 0, 1920, 1080}},
        {"the one marked primary, right of another", {M(0, 0, 1920, 1080), M(1920, 0, 1280, 1024, true)},
         {3200, 1080}, {1920, 0, 1280, 1024}},
        {"none marked: the one at the origin, listed second", {M(1920, 0, 1920, 1080), M(0, 0, 1920, 1080)},
         {3840, 1080}, {0, 0, 1920, 1080}},
        {"a monitor left of the origin moves the picture's origin", {M(-1280, 0, 1280, 1024), M(0, 0, 1920, 1080)},
         {3200, 1080}, {1280, 0, 1920, 1080}},
        {"none marked and none at the origin: the first", {M(100, 0, 800, 600), M(900, 0, 800, 600)}, {1600, 600},
         {0, 0, 800, 600}},
        {"a desktop at scale 2 comes in buffer pixels", {M(0, 0, 960, 540, true), M(960, 0, 960, 540)}, {3840, 1080},
         {0, 0, 1920, 1080}},
        {"monitors stacked, the lower primary", {M(0, 0, 1920, 1080), M(0, 1080, 1920, 1080, true)}, {1920, 2160},
         {0, 1080, 1920, 1080}},
        {"an empty monitor is no candidate", {M(0, 0, 0, 0, true), M(0, 0, 1920, 1080)}, {1920, 1080},
         {0, 0, 1920, 1080}},
    };
    return All;
}

TEST(DesktopCaptureTest, PrimaryAreaInTheDesktopPicture) {
    for (const TCase& C : Cases()) {
        EXPECT_EQ(PrimaryAreaIn(C.Layout, C.Picture), C.Want) << C.Name;
    }
}

// A 5x3 picture of 3 bytes a pixel in rows padded to 17 bytes: the area starts at its own
// pixel, keeps the picture's rows, and may reach the right and bottom edges but not beyond.
TEST(PictureAreaTest, AreasWithinThePictureAndBeyondIt) {
    std::vector<uint8_t> Bytes(17 * 3);
    const TPixelBuffer Picture{Bytes.data(), 17, 5, 3, 3};
    const struct {
        const char* Case;
        TRect Area;
        ptrdiff_t Offset;   // of the area's first byte; -1: refused
    } Cases[] = {
        {"whole", Rect(0, 0, 5, 3), 0},
        {"bottom-right pixel", Rect(4, 2, 5, 3), 2 * 17 + 4 * 3},
        {"inner", Rect(1, 1, 3, 2), 17 + 3},
        {"one past the right", Rect(1, 0, 6, 1), -1},
        {"one past the bottom", Rect(0, 1, 1, 4), -1},
        {"left of the picture", Rect(-1, 0, 2, 1), -1},
        {"above the picture", Rect(0, -1, 1, 1), -1},
        {"empty", Rect(2, 1, 2, 3), -1},
        {"corners swapped", Rect(3, 2, 1, 0), -1},
    };
    for (const auto& C : Cases) {
        if (C.Offset < 0) {
            EXPECT_THROW(AreaOf(Picture, C.Area), ECaptureFailure) << C.Case;
            continue;
        }
        const TPixelBuffer Area = AreaOf(Picture, C.Area);
        EXPECT_EQ(Area.Bits - Bytes.data(), C.Offset) << C.Case;
        EXPECT_EQ(Area.BytesPerLine, 17) << C.Case;
        EXPECT_EQ(Area.BytesPerPixel, 3) << C.Case;
        EXPECT_EQ(Area.Width, C.Area.Width()) << C.Case;
        EXPECT_EQ(Area.Height, C.Area.Height()) << C.Case;
    }
    EXPECT_THROW(AreaOf(TPixelBuffer{nullptr, 0, 0, 0, 4}, Rect(0, 0, 1, 1)), ECaptureFailure);
}

}  // namespace
