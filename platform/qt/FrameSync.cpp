#include "FrameSync.h"

#include <QGuiApplication>
#include <algorithm>
#include <iterator>
#include "ScreenSource.h"
#include "WaylandFrameSync.h"
#include "X11FrameSync.h"
#include "X11ScreenSource.h"
#include "XwaylandFrameSync.h"

namespace platform {

namespace {
// Long enough for a compositor's next frame or two on a busy machine (a sanitizer build, two
// cores), short enough that a stalled compositor still gets its shot within half a second.
constexpr std::chrono::milliseconds ShownWithin(400);

std::vector<QWindow*> WindowsOf(const std::vector<TDrawnArea>& Drawn) {
    std::vector<QWindow*> Windows;
    for (const TDrawnArea& Area : Drawn) {
        QWindow* Window = Area.Widget ? Area.Widget->window()->windowHandle() : nullptr;
        if (Window && Window->isExposed() && std::find(Windows.begin(), Windows.end(), Window) == Windows.end())
            Windows.push_back(Window);
    }
    return Windows;
}

std::vector<uint32_t> XWindowsOf(const std::vector<QWindow*>& Windows) {
    std::vector<uint32_t> Ids;
    for (QWindow* Window : Windows) Ids.push_back(uint32_t(Window->winId()));
    return Ids;
}
}  // namespace

void AwaitShown(const std::vector<TDrawnArea>& AllDrawn) {
    const auto Now = std::chrono::steady_clock::now();
    // What was drawn longer ago than the bound has had its frame, or never gets one.
    std::vector<TDrawnArea> Drawn;
    std::copy_if(AllDrawn.begin(), AllDrawn.end(), std::back_inserter(Drawn),
                 [Now](const TDrawnArea& Area) { return Now - Area.DrawnAt < ShownWithin; });
    if (Drawn.empty() || !qGuiApp) return;
    const auto Deadline = Now + ShownWithin;
    const QString Platform = QGuiApplication::platformName();
    if (Platform.startsWith(QLatin1String("wayland"))) {
        AwaitFramesShown(WindowsOf(Drawn), Deadline);
        return;
    }
    if (Platform != QLatin1String("xcb")) return;
    // The root shows the screen only on a real X server; on Xwayland the screen is read from
    // the Wayland compositor.
    if (auto* X11 = dynamic_cast<TX11ScreenSource*>(&ScreenSource())) {
        if (X11CompositorRuns()) AwaitShownOnRoot(*X11, Drawn, Deadline);
        return;
    }
    AwaitXwaylandFrames(XWindowsOf(WindowsOf(Drawn)), Deadline);
}

}  // namespace platform
