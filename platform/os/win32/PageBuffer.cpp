// The layer's page-aligned buffer on Windows. Built once the back end declares it.
#if __has_include("PageBuffer.h")
#include "PageBuffer.h"

#include <windows.h>

#include <new>

namespace platform {

TPageBuffer::~TPageBuffer() { Release(); }

void TPageBuffer::Release() {
    if (FData) ::VirtualFree(FData, 0, MEM_RELEASE);
    FData = nullptr;
    FCapacity = 0;
}

// Whole pages from VirtualAlloc, which starts them on a page boundary (large pages need a
// privilege a user does not have).
uint8_t* TPageBuffer::Reserve(size_t Size) {
    if (Size <= FCapacity && FData) return FData;
    Release();
    SYSTEM_INFO System;
    ::GetSystemInfo(&System);
    const size_t Page = System.dwPageSize;
    const size_t Capacity = ((Size == 0 ? 1 : Size) + Page - 1) / Page * Page;
    void* At = ::VirtualAlloc(nullptr, Capacity, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!At) throw std::bad_alloc();
    FData = static_cast<uint8_t*>(At);
    FCapacity = Capacity;
    return FData;
}

}  // namespace platform
#endif
