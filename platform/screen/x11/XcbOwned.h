#pragma once

#include <cstdlib>
#include <memory>

namespace platform {

// xcb hands out replies and errors allocated with malloc.
struct TXcbFree {
    void operator()(void* P) const { std::free(P); }
};

template <typename Reply>
using TXcbOwned = std::unique_ptr<Reply, TXcbFree>;

template <typename Reply>
TXcbOwned<Reply> Owned(Reply* P) {
    return TXcbOwned<Reply>(P);
}

}  // namespace platform
