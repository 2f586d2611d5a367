#pragma once
// The back end: a call handed from another thread to the program's one thread. Defined by the
// back end linked into the program.
#include <functional>

namespace platform {

// Runs Call on the event loop's thread, after the calls posted before it; dropped where there
// is no event loop.
void PostToMainThread(std::function<void()> Call);

}  // namespace platform
