#pragma once
// Layer-internal: the signals that ask the program to end, and the one that would kill it mid-write.

#include <functional>

namespace platform {

// SIGTERM, SIGINT and SIGHUP run Handler, once the event in progress (a save, say) has returned:
// the signal is only noted, and the event loop acts on it. SIGXFSZ is ignored, so a file size
// limit fails the write instead of killing the program. Needs the QCoreApplication; calling it
// again changes nothing.
void HandleTerminationSignals(std::function<void()> Handler);

}  // namespace platform
