/*
 * Walks the arguments once from left to right and leaves argv unchanged, so what passes here can
 * still be read by Qt. HandleOptions answers its own two options itself, reduces any other dashed
 * argument to a bare name with QtName and looks that up in the two tables. The first argument that
 * settles the matter ends the program: a bad one ahead of --help is refused, with status 2 and no
 * help.
 */
#include "CommandLine.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace CommandLine {
namespace {

constexpr const char* HelpText =
    "Usage: screenshot [--help | --version]\n"
    "Save what the primary display shows to numbered BMP pictures of 1200x900 pixels,\n"
    "written into the current folder.\n"
    "\n"
    "\"Снять экран\" takes one shot; the menu \"Файл\" starts and stops a series, one shot\n"
    "every two seconds or at the period set in \"Настройка\" (1 to 100 seconds).\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "Qt's own options (-platform NAME, -display NAME, ...) are passed on to Qt.\n"
    "\n"
    "Environment: DISPLAY, WAYLAND_DISPLAY, SCREENSHOT_LOG_SCREEN, SCREENSHOT_SCREEN_ROUTES\n"
    "(see the manual page, screenshot(1)).\n";

// Qt's options that take the next argument as their value, and those that take none.
constexpr std::array<std::string_view, 15> QtOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
    "qwindowicon", "icon", "qwindowtitle", "title", "session", "display", "name", "style", "stylesheet"};
constexpr std::array<std::string_view, 6> QtFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync",
                                                     "testability"};

template <std::size_t N>
bool Lists(const std::array<std::string_view, N>& Names, std::string_view Name) {
    for (std::string_view Known : Names)
        if (Known == Name) return true;
    return false;
}

// Qt reads its options with one dash or two, their value as the next argument; the style's
// also after "=".
std::string_view QtName(std::string_view Argument) {
    // Needs a non-empty argument that starts with a dash, which HandleOptions checks first. A bare
    // "--" leaves an empty name, found in neither table and so refused.
    Argument.remove_prefix(Argument.rfind("--", 0) == 0 ? 2 : 1);
    const std::size_t Equals = Argument.find('=');
    const std::string_view Name = Argument.substr(0, Equals);
    // "-style=fusion" gives "style", but "-platform=xcb" comes back whole as "platform=xcb", which
    // no table holds, so it is refused as unknown.
    if (Equals != Argument.npos && Name != "style" && Name != "stylesheet") return Argument;
    return Name;
}

[[noreturn]] void Refuse(std::string_view What, std::string_view Argument) {
    // The precision bounds each print, since a string_view need not end in a null.
    std::fprintf(stderr, "screenshot: %.*s '%.*s'\nTry 'screenshot --help' for more information.\n",
                 static_cast<int>(What.size()), What.data(), static_cast<int>(Argument.size()),
                 Argument.data());
    std::exit(2);
}

}  // namespace

void HandleOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view Argument = argv[i];
        if (Argument == "--help" || Argument == "-h") {
            std::fputs(HelpText, stdout);
            std::exit(0);
        }
        if (Argument == "--version") {
            std::printf("screenshot %s\n", SCREENSHOT_VERSION);
            std::exit(0);
        }
        // The size test comes first, so an empty argument is never indexed; a lone "-" is refused
        // too.
        if (Argument.size() < 2 || Argument[0] != '-') Refuse("unexpected argument", Argument);
        const std::string_view Name = QtName(Argument);
        if (Lists(QtOptionsWithValue, Name)) {
            // Without "=", the index steps over the value unread: in "-title --help" the second
            // word is a title, not a request for help.
            if (Argument.find('=') == Argument.npos && ++i >= argc) Refuse("option needs a value", Argument);
        } else if (!Lists(QtFlags, Name)) {
            Refuse("unknown option", Argument);
        }
    }
}

}  // namespace CommandLine
