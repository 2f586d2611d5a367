#pragma once
// Layer-internal: the program's X windows on Xwayland, whose screen the Wayland compositor
// shows. Xwayland hands a window's new pixels to the compositor at most once a frame, and counts
// the compositor's frames for that window (the Present extension's MSC): two frames after the
// drawing reached Xwayland, the compositor has been given it and has drawn it.
#include <chrono>
#include <cstdint>
#include <vector>

namespace platform {

// X window ids of the windows that drew; returns at Deadline at the latest.
void AwaitXwaylandFrames(const std::vector<uint32_t>& Windows, std::chrono::steady_clock::time_point Deadline);

}  // namespace platform
