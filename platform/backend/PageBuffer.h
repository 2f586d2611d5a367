#pragma once
// The back end: a byte buffer on page boundaries kept from one use to the next, as direct
// (uncached) file writes need. Defined by the operating system's room.
#include <cstddef>
#include <cstdint>

namespace platform {

// Memory that is neither cleared nor copied: growing it drops its bytes. Large buffers ask
// for huge pages, so a direct write pins a few pages instead of hundreds.
class TPageBuffer {
public:
    TPageBuffer() = default;
    ~TPageBuffer();
    TPageBuffer(const TPageBuffer&) = delete;
    TPageBuffer& operator=(const TPageBuffer&) = delete;

    // At least Size bytes, their content undefined; throws std::bad_alloc when there is no memory.
    uint8_t* Reserve(size_t Size);

private:
    void Release();
    uint8_t* FData = nullptr;
    size_t FCapacity = 0;
};

}  // namespace platform
