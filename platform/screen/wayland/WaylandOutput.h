#pragma once
// Layer-internal: a Wayland output as the screen back ends see it, and which one is primary.
#include <QRect>
#include <QSize>
#include <string>
#include <vector>

namespace platform {

struct TWaylandOutput {
    std::string Name;       // e.g. "HEADLESS-1", "DP-1"; empty when the compositor gives none
    QRect Logical;          // position and size in the desktop's layout
    QSize Mode;             // the current mode: physical pixels, before the transform
    int Transform = 0;      // a wl_output transform (0-7)
    int Scale = 1;
    bool Primary = false;   // the desktop itself says this one is primary
};

// Wayland has no primary output for clients: the one the desktop marks primary, else the one
// at the layout's origin, else the first. -1 when there is none.
int ChoosePrimary(const std::vector<TWaylandOutput>& Outputs);

}  // namespace platform
