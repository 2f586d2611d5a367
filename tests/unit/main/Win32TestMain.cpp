// Unit tests on the Win32 back end: its loop is opened first, as the layer needs it for
// windows, fonts and timers, and let go once the tests are done.
#include <gtest/gtest.h>

#include "EventLoop.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    platform::EventLoop().Open(argc, argv, "unit-tests");
    const int Status = RUN_ALL_TESTS();
    platform::EventLoop().Close();
    return Status;
}
