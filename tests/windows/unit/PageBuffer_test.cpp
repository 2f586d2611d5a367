// The page-aligned buffer on Windows: on a page boundary, kept while it is large enough,
// and a request no memory can hold fails as bad_alloc.
#include "PageBuffer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <new>

using platform::TPageBuffer;

namespace {

size_t PageSize() {
    SYSTEM_INFO System;
    ::GetSystemInfo(&System);
    return System.dwPageSize;
}

TEST(PageBuffer, OnAPageBoundaryAndWritableToItsEnd) {
    TPageBuffer Buffer;
    for (size_t Size : {size_t(0), size_t(1), PageSize(), PageSize() + 1, size_t(1200 * 900 * 3 + 54)}) {
        SCOPED_TRACE(Size);
        uint8_t* Data = Buffer.Reserve(Size);
        ASSERT_NE(Data, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(Data) % PageSize(), 0u);
        std::memset(Data, 0xA5, Size);
    }
}

TEST(PageBuffer, KeptWhileLargeEnoughReplacedWhenNot) {
    TPageBuffer Buffer;
    uint8_t* First = Buffer.Reserve(10000);
    First[9999] = 7;
    EXPECT_EQ(Buffer.Reserve(100), First);
    EXPECT_EQ(Buffer.Reserve(10000), First);
    EXPECT_EQ(First[9999], 7);
    uint8_t* Larger = Buffer.Reserve(4 << 20);
    ASSERT_NE(Larger, nullptr);
    Larger[(4 << 20) - 1] = 1;
}

TEST(PageBuffer, NoMemoryFailsAsBadAlloc) {
    TPageBuffer Buffer;
    EXPECT_THROW(Buffer.Reserve(size_t(1) << 62), std::bad_alloc);
    // Still usable after.
    EXPECT_NE(Buffer.Reserve(64), nullptr);
}

}  // namespace
