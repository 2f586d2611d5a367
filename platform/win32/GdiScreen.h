#pragma once
// Layer-internal: the screen on Windows, read through GDI. It has the screen source's shape
// (areas in the coordinates of the whole desktop, the pixels handed out as rows it keeps).
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Graphics.h"
// The pixel rows' view: beside the layer's own pixel store where it has one.
#if __has_include("PixelStore.h")
#include "PixelStore.h"
#else
#include "PixelStore.h"
#endif

namespace platform {

// How the pixels Read hands out are laid out, as the screen source says it.
struct TGdiPixelLayout {
    TPixelFormat Format = pf32bit;
    bool TenBitChannels = false;
};

class TGdiScreen {
public:
    TGdiScreen();
    ~TGdiScreen();
    TGdiScreen(const TGdiScreen&) = delete;
    TGdiScreen& operator=(const TGdiScreen&) = delete;

    // False where no screen context can be had (a service's desktop).
    bool Connected();
    // The monitor Windows marks primary, in physical pixels whatever the desktop's scale.
    TRect PrimaryMonitor();
    // The whole virtual desktop, every monitor within it.
    TRect ReadableArea();
    // A screen-compatible bitmap's format: pf24bit on a 24- or 32-bit desktop (every desktop
    // since Windows 8), else the depth's own.
    TPixelFormat PixelFormat();
    // pf8bit: the system palette's 256 entries as 0x00BBGGRR; empty otherwise.
    std::vector<TColor> Palette();
    // Read always hands out B, G, R, unused bytes: GDI converts from any desktop depth.
    std::optional<TGdiPixelLayout> PixelLayout();
    // Area (within ReadableArea), copied with BitBlt and CAPTUREBLT (layered windows
    // included) into a DIB section kept for the next read of that size; valid until then.
    // Throws NoCanvasDrawing() when the screen cannot be read.
    TPixelBuffer Read(const TRect& Area);
    std::string Name() const { return "gdi"; }

private:
    struct TKept;
    std::unique_ptr<TKept> FKept;
};

}  // namespace platform
