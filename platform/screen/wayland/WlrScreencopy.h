#pragma once
// Layer-internal: the screen of a wlroots desktop (sway, Hyprland, river, labwc, niri, ...)
// through the wlr-screencopy protocol, on a Wayland connection of its own.
//
// The screen here is the primary output alone, in its buffer's pixels turned the way the
// desktop shows it: an output of scale 2 whose layout size is 960x540 reads as 1920x1080, and
// an output turned by 90 degrees reads taller than wide. PrimaryMonitor is that area, at 0, 0.
// The outputs themselves are listed on any compositor (the desktop routes over D-Bus use them).
#include <memory>
#include <string>
#include <vector>
#include "ScreenSource.h"
#include "WaylandOutput.h"

namespace platform {

class TWlrScreencopy : public TScreenSource {
public:
    // How long one exchange with the compositor may take before it counts as gone.
    static constexpr int DefaultTimeoutMs = 1000;

    // Display: a socket name or path as WAYLAND_DISPLAY takes it; nullptr: WAYLAND_DISPLAY.
    explicit TWlrScreencopy(const char* Display = nullptr, int TimeoutMs = DefaultTimeoutMs);
    ~TWlrScreencopy() override;
    TWlrScreencopy(const TWlrScreencopy&) = delete;
    TWlrScreencopy& operator=(const TWlrScreencopy&) = delete;

    // True while a compositor offering screencopy answers. After a failure the next call
    // connects anew.
    bool Connected() override;
    // Connected, or ECaptureFailure saying why not.
    void RequireCapture();
    // The outputs as the compositor announces them now (one round trip). Primary marks the one
    // first in KDE's order of outputs, where the compositor gives one.
    std::vector<TWaylandOutput> Outputs();
    // The primary output (ChoosePrimary), chosen anew at each call; Read captures that one.
    // Empty when there is no compositor or no output.
    TRect PrimaryMonitor() override;
    // The area Read accepts: the last PrimaryMonitor.
    TRect ReadableArea() override;
    std::string PrimaryName() const;
    // Its name for the log.
    std::string Name() const override { return "wlr-screencopy"; }

    TPixelFormat PixelFormat() override { return pf24bit; }
    std::vector<TColor> Palette() override { return {}; }
    // B, G, R, unused bytes: the layout of a 24-bit X server.
    std::optional<TPixelLayout> PixelLayout() override { return TPixelLayout{pf32bit}; }

    // Captures the primary output and hands over Area of it, valid until the next Read.
    // Throws ECaptureFailure when it cannot (no compositor, capture refused, no answer in time).
    TPixelBuffer Read(const TRect& Area) override;
    // Area read again after a Read of it: the compositor tells what changed on the output
    // since, and a still output is answered at once, without waiting for a frame.
    bool ReadChanges(const TRect& Area, TPixelBuffer& Pixels, std::vector<TRect>& Changed) override;

private:
    struct TConnection;
    // The connection's state, connecting first when there is none; throws ECaptureFailure
    // when that fails.
    TConnection& Connection();
    // Drops the connection, and throws the failure that broke it.
    [[noreturn]] void Fail(TConnection& State);
    // The primary output's picture as it is now; its transform. Throws ECaptureFailure where
    // it cannot.
    int Refreshed(TConnection& State);
    std::string FDisplay;
    bool FDefaultDisplay;
    int FTimeoutMs;
    std::unique_ptr<TConnection> FState;
};

}  // namespace platform
