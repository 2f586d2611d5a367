#pragma once
// Layer-internal: the compositor the environment names, for the checks made before any window.
struct wl_display;

namespace platform {

// A connection to the compositor WAYLAND_DISPLAY names; nullptr when it is not set, when a
// relative name has no XDG_RUNTIME_DIR to lie in, or when nothing answers there. The caller
// disconnects it.
wl_display* ConnectNamedWaylandDisplay();

}  // namespace platform
