#pragma once
// Layer-internal: the screen of a Wayland desktop (Xwayland included), through the first route
// that serves this program there, in this order: wlr-screencopy (wlroots desktops), KWin's
// screenshot interface (KDE, for the installed program), the desktop portal's ScreenCast over
// PipeWire, the portal's Screenshot. Each hands over one monitor as 32-bit pixels (B, G, R,
// unused), turned as the desktop shows it: the primary one, or for ScreenCast the one the user
// picks in the desktop's dialog. The portal's routes ask the user first (TAskingCapture).
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "AskingCapture.h"
#include "KWinScreenShot.h"
#include "PortalScreenCast.h"
#include "PortalScreenshot.h"
#include "ScreenSource.h"
#include "WlrScreencopy.h"

namespace platform {

class TWaylandScreen : public TScreenSource {
public:
    // SCREENSHOT_SCREEN_ROUTES, when set, names the routes that may be tried, in the order
    // above whatever their order there: wlr-screencopy, kwin, screencast, screenshot.
    TWaylandScreen();
    ~TWaylandScreen() override;
    TWaylandScreen(const TWaylandScreen&) = delete;
    TWaylandScreen& operator=(const TWaylandScreen&) = delete;

    // False once no route serves this program here; before the first shot has found its route,
    // false where none is offered (asked without a question to the user or a picture taken).
    bool Connected() override;
    // The monitor of the last shot; before one, the primary output's size in buffer pixels.
    TRect PrimaryMonitor() override;
    TRect ReadableArea() override;
    TPixelFormat PixelFormat() override { return pf24bit; }
    std::vector<TColor> Palette() override { return {}; }
    std::optional<TPixelLayout> PixelLayout() override { return TPixelLayout{pf32bit}; }
    TPixelBuffer Read(const TRect& Area) override;
    // wlr-screencopy alone tells what changed; the other routes' pictures are read whole.
    bool ReadChanges(const TRect& Area, TPixelBuffer& Pixels, std::vector<TRect>& Changed) override;
    // Finds the route at the first shot, and takes the picture where the route delivers it
    // whole (all but wlr-screencopy, which captures in Read).
    void BeginShot(TEventOrigin Origin) override;
    void SeriesStarted() override;
    std::string Name() const override;

    // The outputs, the primary one marked as the desktop says where it has a way to.
    std::vector<TWaylandOutput> Outputs();
    // Ends the portal's session and its stream (at exit).
    void Close();

    // The routes in the order they are tried, between the two that are no route.
    enum class TRoute { Unknown, Screencopy, KWin, ScreenCast, Screenshot, None };

private:
    // Moves on to Route, saying so in the log.
    void MoveToRoute(TRoute Route, const std::string& Why = {});
    // Finds the first route that may serve, without asking the user anything; true when it is
    // one that asks (FAsking is then its gate).
    bool FindRoute();
    // KWin: true when it served; false (and the next route taken) when it does not serve us.
    bool GrabFromKWin();
    // A portal's route behind its gate: true with a picture; false when the route is not
    // available here (the next one taken). Throws for a skipped, refused or failed shot.
    bool GrabAsking(TEventOrigin Origin);
    TDesktopCapture* Desktop();
    // The route itself when it may be tried, else the next one that may.
    TRoute FirstAllowedFrom(TRoute Route) const;
    bool Allowed(TRoute Route) const;
    // Whether any route from here on is offered at all.
    bool AnyRouteOffered();

    TWlrScreencopy FScreencopy;
    std::unique_ptr<TKWinScreenShot> FKWin;
    std::unique_ptr<TPortalScreenCast> FScreenCast;
    std::unique_ptr<TPortalScreenshot> FScreenshot;
    std::unique_ptr<TAskingCapture> FAsking;
    TRoute FRoute = TRoute::Unknown;
    // The route keys SCREENSHOT_SCREEN_ROUTES names; every route where it is not set.
    std::optional<std::vector<std::string>> FAllowed;
    bool FKWinServed = false;
    bool FGrabbed = false;
    TRect FMonitor;
    // GNOME's answer to which monitor is primary, asked once: it has no Wayland protocol for it.
    bool FAskedGnome = false;
    bool FOnGnome = false;
};

}  // namespace platform
