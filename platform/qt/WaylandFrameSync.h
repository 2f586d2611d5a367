#pragma once
// Layer-internal: on Qt's Wayland platform, commits each window that drew with a frame
// callback and waits for the callbacks: the compositor sends one once it has shown the window's
// newest content. Qt's own commit may still sit unsent in its connection until its event loop
// runs again; the wait sends it.
#include <QWindow>
#include <chrono>
#include <vector>

namespace platform {

// Returns at Deadline at the latest; at once where Qt has no wl_display to ask.
void AwaitFramesShown(const std::vector<QWindow*>& Windows, std::chrono::steady_clock::time_point Deadline);

}  // namespace platform
