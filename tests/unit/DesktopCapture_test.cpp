// Where the primary monitor lies in a picture of the whole desktop (the Screenshot portal's).
#include <gtest/gtest.h>

#include <vector>

#include "DesktopCapture.h"

using namespace platform;

namespace {

struct TCase {
    const char* Name;
    // Layout is in logical coordinates, while Picture and Want are in the picture's pixels.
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
    // Want is the chosen monitor less the layout's top left corner, times the picture's scale.
    // With a monitor at -1280, the one at 0 starts at 0 - (-1280) = 1280. At scale 2 the layout is
    // 1920 wide and the picture 3840, so a 960x540 monitor becomes 1920x1080. With monitors at 100
    // and 900, the first lands at 100 - 100 = 0.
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
        // The case's name goes into the message because the loop carries on after a mismatch.
        EXPECT_EQ(PrimaryAreaIn(C.Layout, C.Picture), C.Want) << C.Name;
    }
}

}  // namespace
