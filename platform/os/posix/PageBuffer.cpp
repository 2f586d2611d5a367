#include "PageBuffer.h"

#include <sys/mman.h>

#include <new>

namespace platform {

namespace {
constexpr size_t HugePage = size_t(2) << 20;

size_t RoundUp(size_t Size, size_t Unit) { return (Size + Unit - 1) / Unit * Unit; }

uint8_t* Map(size_t Size) {
    void* At = ::mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (At == MAP_FAILED) throw std::bad_alloc();
    return static_cast<uint8_t*>(At);
}

// Size bytes starting on a huge-page boundary: a larger mapping with its ends given back.
uint8_t* MapOnHugePageBoundary(size_t Size) {
    uint8_t* Mapped = Map(Size + HugePage);
    uint8_t* Start = reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<uintptr_t>(Mapped), HugePage));
    if (Start > Mapped) ::munmap(Mapped, size_t(Start - Mapped));
    ::munmap(Start + Size, size_t(Mapped + HugePage - Start));
    return Start;
}
}  // namespace

TPageBuffer::~TPageBuffer() { Release(); }

void TPageBuffer::Release() {
    if (FData) ::munmap(FData, FCapacity);
    FData = nullptr;
    FCapacity = 0;
}

uint8_t* TPageBuffer::Reserve(size_t Size) {
    if (Size <= FCapacity && FData) return FData;
    Release();
    const bool Huge = Size >= HugePage / 2;
    // Whole huge pages, so the last one is not left to small pages.
    const size_t Capacity = RoundUp(Size == 0 ? 1 : Size, Huge ? HugePage : 4096);
    FData = Huge ? MapOnHugePageBoundary(Capacity) : Map(Capacity);
    FCapacity = Capacity;
    if (Huge) (void)::madvise(FData, Capacity, MADV_HUGEPAGE);   // a hint; refused is fine
    return FData;
}

}  // namespace platform
