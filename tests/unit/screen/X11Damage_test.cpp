// The rows a shot reads again after changes on the screen: few bands that never overlap, and
// cover every change within the monitor.
#include <gtest/gtest.h>

#include <vector>

#include "X11Damage.h"

using namespace platform;

TEST(ChangedBands, CoverTheChangesInRowsThatDoNotOverlap) {
    const QRect Monitor(100, 0, 800, 600);
    struct TCase {
        std::vector<QRect> Changes;
        std::vector<QRect> Bands;
    };
    const std::vector<TCase> Cases = {
        {{}, {}},
        {{QRect(150, 10, 20, 5)}, {QRect(150, 10, 20, 5)}},
        // Side by side in the same rows: one band as wide as both.
        {{QRect(600, 10, 20, 5), QRect(150, 12, 20, 5)}, {QRect(150, 10, 470, 7)}},
        // Rows apart: two bands; rows that touch: one.
        {{QRect(150, 10, 20, 5), QRect(150, 40, 20, 5)}, {QRect(150, 10, 20, 5), QRect(150, 40, 20, 5)}},
        {{QRect(150, 10, 20, 5), QRect(160, 15, 20, 5)}, {QRect(150, 10, 30, 10)}},
        // Outside the monitor: cut off, or left out.
        {{QRect(0, 0, 120, 10), QRect(0, 700, 50, 50), QRect(890, 590, 50, 50)},
         {QRect(100, 0, 20, 10), QRect(890, 590, 10, 10)}},
        // A chain that only joins through a later change, unsorted.
        {{QRect(200, 30, 5, 5), QRect(300, 0, 5, 12), QRect(400, 11, 5, 20)}, {QRect(200, 0, 205, 35)}},
    };
    for (const TCase& Case : Cases) EXPECT_EQ(ChangedBands(Case.Changes, Monitor), Case.Bands);
}
