// One shot through the portal's screen cast route: opens the session (prints "open"), waits
// for a line on stdin (the test's go, once the stream is linked), grabs with the first-frame
// timeout given and prints what came of it:
//   elapsed_ms=N grab=ok size=WxH pixel=RRGGBB | elapsed_ms=N grab=failed error=MESSAGE
// Usage: castgrab TIMEOUT_MS
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "SysUtils.h"
#include "PortalScreenCast.h"

using platform::TPortalScreenCast;

namespace {
void Shoot(TPortalScreenCast& Cast) {
    std::printf("open\n");
    std::fflush(stdout);
    std::string Go;
    std::getline(std::cin, Go);
    const auto Start = std::chrono::steady_clock::now();
    std::string Result;
    try {
        Cast.Grab();
        const QRect Monitor = Cast.Monitor();
        const platform::TPixelBuffer Pixels = Cast.Read(Monitor);
        char Text[64];
        std::snprintf(Text, sizeof Text, " size=%dx%d pixel=%02x%02x%02x", Monitor.width(), Monitor.height(),
                      Pixels.Bits[2], Pixels.Bits[1], Pixels.Bits[0]);
        Result = std::string("grab=ok") + Text;
    } catch (const platform::EInvalidOperation& E) {
        Result = std::string("grab=failed error=") + E.what();
    }
    const auto Elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start);
    std::printf("elapsed_ms=%lld %s\n", static_cast<long long>(Elapsed.count()), Result.c_str());
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: castgrab TIMEOUT_MS\n");
        return 2;
    }
    TPortalScreenCast Cast;
    Cast.SetFirstFrameTimeout(std::atoi(argv[1]));
    Cast.Open([&](TPortalScreenCast::TSessionState State, const std::string& Why) {
        if (State == TPortalScreenCast::TSessionState::Open) Shoot(Cast);
        else std::fprintf(stderr, "not open: %s\n", Why.c_str());
        App.exit(State == TPortalScreenCast::TSessionState::Open ? 0 : 1);
    });
    return App.exec();
}
