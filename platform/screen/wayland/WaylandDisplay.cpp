#include "WaylandDisplay.h"

#include <cstdlib>
#include <wayland-client.h>

namespace platform {

wl_display* ConnectNamedWaylandDisplay() {
    const char* Name = std::getenv("WAYLAND_DISPLAY");
    if (!Name || !*Name) return nullptr;
    // A relative name lies in XDG_RUNTIME_DIR; without one, libwayland would only complain.
    if (Name[0] != '/' && !std::getenv("XDG_RUNTIME_DIR")) return nullptr;
    return wl_display_connect(Name);
}

}  // namespace platform
