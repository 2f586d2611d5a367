// The transform under which the X server's "nearest" scaling picks the stretch's own pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Stretch.h"
#include "X11Scaler.h"

using namespace platform;

namespace {
// The source column the stretch takes for each of Length target columns: one row of numbered
// pixels stretched by the program's own code.
std::vector<uint32_t> StretchPicks(int Start, int SourceLength, int Length) {
    std::vector<uint32_t> Source(size_t(Start + SourceLength));
    std::vector<uint32_t> Dest(static_cast<size_t>(Length));
    for (size_t I = 0; I < Source.size(); ++I) Source[I] = uint32_t(I);
    const TPixelBuffer From{reinterpret_cast<uint8_t*>(Source.data()), int(Source.size() * 4), int(Source.size()), 1, 4};
    TPixelBuffer To{reinterpret_cast<uint8_t*>(Dest.data()), Length * 4, Length, 1, 4};
    StretchNearest(From, Rect(Start, 0, Start + SourceLength, 1), To, Rect(0, 0, Length, 1), TRect{});
    return Dest;
}

// The server samples at the target pixel's centre, Scale * (D + 0.5) + Offset in 1/65536 of a
// pixel, and takes the pixel whose span holds that point; a point on an edge may go either
// way (pixman takes the pixel before it), so both must give the same.
struct TPicked {
    int64_t Before, After;
};
TPicked ServerPick(const TNearestAxis& Axis, int64_t D) {
    const int64_t Twice = int64_t(Axis.Scale) * (2 * D + 1) + 2 * int64_t(Axis.Offset);
    auto FloorDiv = [](int64_t A, int64_t B) { return A >= 0 ? A / B : -((-A + B - 1) / B); };
    return {FloorDiv(Twice - 1, 2 * 65536), FloorDiv(Twice, 2 * 65536)};
}
}  // namespace

TEST(NearestAxis, PicksTheStretchsPixelsAtEveryTarget) {
    struct TCase {
        int Start, SourceLength, Length;
    };
    const TCase Cases[] = {
        {0, 1920, 1200}, {0, 1080, 900}, {0, 3840, 1200}, {0, 2160, 900},   // 1080p and 2160p
        {0, 2560, 1200}, {0, 1440, 900}, {0, 1280, 1200}, {0, 1024, 900},
        {1920, 1920, 1200}, {960, 960, 1200}, {100, 480, 900},             // a monitor off the origin
        {0, 7680, 1200}, {0, 4320, 900},
        {0, 800, 1200}, {0, 600, 900}, {0, 1, 1200},                       // enlarging
        {0, 1200, 1200},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Start << " + " << Case.SourceLength << " -> " << Case.Length);
        const auto Axis = NearestAxis(Case.Start, Case.SourceLength, Case.Length);
        ASSERT_TRUE(Axis.has_value());
        const std::vector<uint32_t> Picks = StretchPicks(Case.Start, Case.SourceLength, Case.Length);
        for (int D = 0; D < Case.Length; ++D) {
            const TPicked Server = ServerPick(*Axis, D);
            ASSERT_EQ(Server.Before, int64_t(Picks[size_t(D)])) << "at " << D;
            ASSERT_EQ(Server.After, int64_t(Picks[size_t(D)])) << "at " << D;
        }
    }
}

TEST(NearestAxis, NoneWhereTheFixedPointStepDriftsTooFar) {
    // 1366 / 1200 leaves each sample 1/600 of a pixel of room, and 16.16's nearest steps
    // drift by more than that over 1200 pixels; the same for no length at all.
    EXPECT_FALSE(NearestAxis(0, 1366, 1200).has_value());
    EXPECT_FALSE(NearestAxis(0, 0, 1200).has_value());
    EXPECT_FALSE(NearestAxis(0, 1920, 0).has_value());
}
