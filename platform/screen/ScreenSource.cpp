#include "ScreenSource.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <wayland-client.h>
#include "WaylandDisplay.h"
#include "WaylandScreen.h"
#include "X11ScreenSource.h"

namespace platform {

namespace {
// A compositor answers at WAYLAND_DISPLAY, or Qt's own windows are on one.
bool WaylandReachable() {
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return true;
    wl_display* Display = ConnectNamedWaylandDisplay();
    if (Display) wl_display_disconnect(Display);
    return Display != nullptr;
}

// X11 only on a real X server: Xwayland's root cannot be read, while the compositor behind it
// can be.
TScreenSource* ChooseSource() {
    auto X11 = std::make_unique<TX11ScreenSource>();
    // Qt's platforms without a display (the unit tests') have no screen, whatever compositor runs.
    const QString Platform = QGuiApplication::platformName();
    if (Platform == QLatin1String("offscreen") || Platform == QLatin1String("minimal")) {
        LogScreen("none: Qt runs without a display");
        return X11.release();
    }
    if (X11->Connected() && !X11->OnXwayland()) {
        LogScreen("X11: a real X server");
        return X11.release();
    }
    const bool Xwayland = X11->Connected();
    if (Xwayland || WaylandReachable()) {
        LogScreen(Xwayland ? "Wayland: the X server is Xwayland" : "Wayland: a Wayland display, no X server");
        return new TWaylandScreen();
    }
    LogScreen("X11: no display answers");
    return X11.release();
}
}  // namespace

TScreenSource& ScreenSource() {
    static TScreenSource* Source = ChooseSource();
    return *Source;
}

}  // namespace platform
