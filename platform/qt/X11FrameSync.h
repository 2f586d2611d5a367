#pragma once
// Layer-internal: on an X server with a compositing manager, waits until the root shows the
// windows' new pixels. Under a compositor the windows draw off screen and the compositor copies
// them to the root at its next frame. Each frame the compositor draws on the areas (reported by
// the Damage extension) is read back and compared with what the windows drew, so any compositor
// serves, whatever sync protocol it speaks; a match counts from the second frame on, the first
// being one the compositor may have begun before the windows drew.
#include <chrono>
#include <vector>
#include "FrameSync.h"

namespace platform {

class TScreenSource;

// True where a compositing manager owns the screen's _NET_WM_CM_S<n> selection.
bool X11CompositorRuns();

// Reads the areas from Source (the root) until they match, or until Deadline.
void AwaitShownOnRoot(TScreenSource& Source, const std::vector<TDrawnArea>& Drawn,
                      std::chrono::steady_clock::time_point Deadline);

}  // namespace platform
