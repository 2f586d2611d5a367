#include "DisplayCheck.h"

#include <QLibraryInfo>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xcb/xcb.h>
#include "WaylandDisplay.h"
#include "Widgets.h"

namespace platform {

namespace {

String PlatformName(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0) return argv[i + 1];
    const char* Env = std::getenv("QT_QPA_PLATFORM");
    return Env ? Env : "";
}

bool Accepts(int Family, const sockaddr* Address, socklen_t Length) {
    const int Socket = ::socket(Family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Socket < 0) return false;
    const bool Connected = ::connect(Socket, Address, Length) == 0;
    ::close(Socket);
    return Connected;
}

bool AcceptsLocal(int Number) {
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    const String Path = "/tmp/.X11-unix/X" + std::to_string(Number);
    // Linux servers listen on the abstract name too (a leading NUL), as libxcb tries first.
    std::memcpy(Address.sun_path + 1, Path.data(), Path.size());
    const socklen_t Abstract = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + Path.size());
    if (Accepts(AF_UNIX, reinterpret_cast<sockaddr*>(&Address), Abstract)) return true;
    std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
    return Accepts(AF_UNIX, reinterpret_cast<sockaddr*>(&Address), sizeof Address);
}

bool AcceptsTcp(const char* Host, int Number) {
    addrinfo Hints{};
    Hints.ai_socktype = SOCK_STREAM;
    addrinfo* Found = nullptr;
    if (::getaddrinfo(Host, std::to_string(6000 + Number).c_str(), &Hints, &Found) != 0) return false;
    bool Any = false;
    for (const addrinfo* A = Found; A && !Any; A = A->ai_next) Any = Accepts(A->ai_family, A->ai_addr, A->ai_addrlen);
    ::freeaddrinfo(Found);
    return Any;
}

// Whether an X server listens where the display name points, although it did not let us in.
bool ServerListens(const char* Display) {
    char* Host = nullptr;
    int Number = 0, Screen = 0;
    if (!xcb_parse_display(Display, &Host, &Number, &Screen)) return false;
    const String HostName = Host ? Host : "";
    std::free(Host);
    if (HostName.empty() || HostName == "unix") return AcceptsLocal(Number);
    return AcceptsTcp(HostName.c_str(), Number);
}

// Why xcb_connect gave up, in words.
String ConnectionFailure(const char* Display, int Error, int ScreenNumber) {
    switch (Error) {
        case XCB_CONN_CLOSED_INVALID_SCREEN:
            return "the X server there has no screen " + std::to_string(ScreenNumber) + ".";
        case XCB_CONN_CLOSED_PARSE_ERR: return "that is not a display name (such as :0).";
        default: break;
    }
    if (ServerListens(Display))
        return "the X server there refused the connection; this user may not be authorised for it "
               "(see XAUTHORITY and xhost).";
    return "no X server answers there.";
}

// What is wrong with the X display DISPLAY names, in words; empty when the program can use it.
String XDisplayProblem() {
    const char* Display = std::getenv("DISPLAY");
    if (!Display || !*Display) {
        const char* Wayland = std::getenv("WAYLAND_DISPLAY");
        if (Wayland && *Wayland)
            return String("cannot open the display: no Wayland compositor answers at ") + Wayland +
                   " (WAYLAND_DISPLAY), and DISPLAY is not set.";
        return "cannot open the display: neither WAYLAND_DISPLAY nor DISPLAY is set. Start the program from a "
               "desktop session, or set DISPLAY to a running X server or WAYLAND_DISPLAY to a running Wayland "
               "compositor.";
    }
    int ScreenNumber = 0;
    xcb_connection_t* Connection = xcb_connect(Display, &ScreenNumber);
    if (const int Error = xcb_connection_has_error(Connection)) {
        xcb_disconnect(Connection);
        return String("cannot open the display ") + Display + " (DISPLAY): " +
               ConnectionFailure(Display, Error, ScreenNumber);
    }
    xcb_screen_iterator_t It = xcb_setup_roots_iterator(xcb_get_setup(Connection));
    for (int i = 0; i < ScreenNumber && It.rem; ++i) xcb_screen_next(&It);
    const int Depth = It.rem ? It.data->root_depth : 0;
    xcb_disconnect(Connection);
    if (Depth < 15)
        return String("the display ") + Display + " has " + std::to_string(Depth) +
               " bits per pixel; at least 15 are needed.";
    return {};
}

struct TWaylandCompositor {
    String Display;            // empty when none answers
    bool DecoratesWindows = false;
};

void NoteGlobal(void* Data, wl_registry*, uint32_t, const char* Interface, uint32_t) {
    if (std::strcmp(Interface, "zxdg_decoration_manager_v1") == 0)
        static_cast<TWaylandCompositor*>(Data)->DecoratesWindows = true;
}
void IgnoreGlobalRemoved(void*, wl_registry*, uint32_t) {}

// The compositor WAYLAND_DISPLAY names, when one answers there, and whether it offers to draw
// the windows' frames itself.
TWaylandCompositor AnsweringWaylandCompositor() {
    wl_display* Display = ConnectNamedWaylandDisplay();
    if (!Display) return {};
    TWaylandCompositor Compositor{std::getenv("WAYLAND_DISPLAY")};
    static const wl_registry_listener Listener{NoteGlobal, IgnoreGlobalRemoved};
    wl_registry* Registry = wl_display_get_registry(Display);
    wl_registry_add_listener(Registry, &Listener, &Compositor);
    (void)wl_display_roundtrip(Display);
    wl_registry_destroy(Registry);
    wl_display_disconnect(Display);
    return Compositor;
}

// Qt asks its OpenGL buffer integration whether it may draw frames of its own, and so loads
// Mesa (some 50 MB) at the first window, though the windows are plain shared memory. Where the
// compositor draws the frames, Qt's own are not wanted, and nor is that question.
void UseCompositorFrames(const TWaylandCompositor& Compositor) {
    if (Compositor.DecoratesWindows) setenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1", 0);
}

// Qt's Wayland platform is a package of its own (qt6-wayland); without it Qt would abort.
bool WaylandPlatformInstalled() {
    if (std::getenv("QT_PLUGIN_PATH")) return true;
    const std::filesystem::path Plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString();
    std::error_code Error;
    return std::filesystem::exists(Plugins / "platforms" / "libqwayland-generic.so", Error);
}

void RequireWaylandPlatform(const String& ProgramName, const String& Display) {
    if (!WaylandPlatformInstalled())
        EndWithMessage(ProgramName, "cannot open the Wayland display " + Display +
                                        ": Qt's Wayland platform is not installed (the Debian package qt6-wayland).");
}

}  // namespace

void RequireUsableDisplay(int argc, char** argv, const String& ProgramName) {
    const String Platform = PlatformName(argc, argv);
    const TWaylandCompositor Compositor = AnsweringWaylandCompositor();
    const String& Wayland = Compositor.Display;
    if (Platform.rfind("wayland", 0) == 0) {
        if (Wayland.empty()) {
            const char* Name = std::getenv("WAYLAND_DISPLAY");
            EndWithMessage(ProgramName, Name && *Name ? String("cannot open the Wayland display ") + Name +
                                                            " (WAYLAND_DISPLAY): no compositor answers there."
                                                      : String("cannot open the Wayland display: WAYLAND_DISPLAY "
                                                               "is not set."));
        }
        RequireWaylandPlatform(ProgramName, Wayland);
        UseCompositorFrames(Compositor);
        return;
    }
    if (!Platform.empty() && Platform.rfind("xcb", 0) != 0) return;
    const String XProblem = XDisplayProblem();
    if (!Platform.empty() || Wayland.empty()) {
        if (XProblem.empty()) return;
        const char* Named = std::getenv("WAYLAND_DISPLAY");
        const bool WaylandTried = Platform.empty() && Named && *Named && std::getenv("DISPLAY");
        EndWithMessage(ProgramName, XProblem + (WaylandTried ? String(" No Wayland compositor answers at ") + Named +
                                                                   " (WAYLAND_DISPLAY) either."
                                                             : String()));
    }
    // A Wayland session: Xwayland where it can be used, the compositor itself otherwise.
    if (XProblem.empty()) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return;
    }
    RequireWaylandPlatform(ProgramName, Wayland);
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    UseCompositorFrames(Compositor);
}

}  // namespace platform
