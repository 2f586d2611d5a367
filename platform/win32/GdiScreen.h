#pragma once
// Layer-internal: the screen on Windows, read through GDI (areas in the coordinates of the
// whole desktop, the pixels handed out as rows it keeps).
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "ScreenSource.h"

namespace platform {

class TGdiScreen : public TScreenSource {
public:
    TGdiScreen();
    ~TGdiScreen() override;
    TGdiScreen(const TGdiScreen&) = delete;
    TGdiScreen& operator=(const TGdiScreen&) = delete;

    // False where no screen context can be had (a service's desktop).
    bool Connected() override;
    // The monitor Windows marks primary, in physical pixels whatever the desktop's scale.
    TRect PrimaryMonitor() override;
    // The whole virtual desktop, every monitor within it.
    TRect ReadableArea() override;
    // A screen-compatible bitmap's format: pf24bit on a 24- or 32-bit desktop (every desktop
    // since Windows 8), else the depth's own.
    TPixelFormat PixelFormat() override;
    // pf8bit: the system palette's 256 entries as 0x00BBGGRR; empty otherwise.
    std::vector<TColor> Palette() override;
    // Read always hands out B, G, R, unused bytes: GDI converts from any desktop depth.
    std::optional<TPixelLayout> PixelLayout() override;
    // Area (within ReadableArea), copied with BitBlt and CAPTUREBLT (layered windows
    // included) into a DIB section kept for the next read of that size; valid until then.
    // Throws NoCanvasDrawing() when the screen cannot be read.
    TPixelBuffer Read(const TRect& Area) override;
    std::string Name() const override { return "gdi"; }

private:
    struct TKept;
    std::unique_ptr<TKept> FKept;
};

}  // namespace platform
