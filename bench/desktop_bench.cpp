// One shot through a Wayland desktop's D-Bus route, timed: the capture (the monitor into
// memory as B, G, R, unused) and the capture with the stretch into the 1200x900 picture.
// Run by bench/desktop_bench.py inside a headless session, which answers the desktop's
// dialog; the route is opened (and asked) first, outside the timing.
// Usage: desktop_bench screencast|screenshot|kwin [OUTPUT] [SHOTS]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "internal/AskingCapture.h"
#include "internal/KWinScreenShot.h"
#include "internal/PortalScreenCast.h"
#include "internal/PortalScreenshot.h"

namespace {

double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    const size_t Middle = Values.size() / 2;
    return Values.size() % 2 ? Values[Middle] : (Values[Middle - 1] + Values[Middle]) / 2;
}

double Ms(const QElapsedTimer& Clock) { return double(Clock.nsecsElapsed()) / 1e6; }

// The shot's own stretch: the monitor squeezed into a 24-bit 1200x900 buffer.
void Stretch(TDesktopCapture& Route, std::vector<uint8_t>& Picture) {
    const QRect Monitor = Route.Monitor();
    const TPixelBuffer From = Route.Read(Monitor);
    TPixelBuffer To{Picture.data(), 1200 * 3, 1200, 900, 3};
    StretchNearest(From, Rect(0, 0, Monitor.width(), Monitor.height()), To, Rect(0, 0, 1200, 900), QRect());
}

// Opens a route that asks first: one shot as a click, which waits for the answer.
bool Open(TAskingCapture& Asking) { return Asking.Shot(TShotOrigin::Click) == TShotOutcome::Captured; }

int Run(const std::string& Name, const QString& Output, int Shots) {
    std::unique_ptr<TDesktopCapture> Route;
    std::unique_ptr<TAskingCapture> Asking;
    if (Name == "kwin") Route = std::make_unique<TKWinScreenShot>(Output);
    else if (Name == "screencast") Route = std::make_unique<TPortalScreenCast>();
    else if (Name == "screenshot") Route = std::make_unique<TPortalScreenshot>();
    else return 2;
    if (auto* Ask = dynamic_cast<TAskingRoute*>(Route.get())) {
        Asking = std::make_unique<TAskingCapture>(*Ask);
        if (!Open(*Asking)) {
            std::fprintf(stderr, "%s: the route did not open\n", Name.c_str());
            return 1;
        }
    }
    std::vector<uint8_t> Picture(size_t(1200) * 900 * 3);
    std::vector<double> Captures, Whole;
    for (int I = 0; I < Shots; ++I) {
        QElapsedTimer Clock;
        Clock.start();
        try {
            Route->Grab();
            Route->Read(Route->Monitor());
            Captures.push_back(Ms(Clock));
            Stretch(*Route, Picture);
            Whole.push_back(Ms(Clock));
        } catch (const std::exception& E) {
            std::fprintf(stderr, "%s: shot %d failed: %s\n", Name.c_str(), I, E.what());
            return 1;
        }
        // Events in between, as between the program's shots.
        QCoreApplication::processEvents();
    }
    std::printf("%s %dx%d: capture median %.1f ms, with the stretch %.1f ms (%d shots)\n", Name.c_str(),
                Route->Monitor().width(), Route->Monitor().height(), Median(Captures), Median(Whole), Shots);
    if (auto* Cast = dynamic_cast<TPortalScreenCast*>(Route.get())) Cast->Close();
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s screencast|screenshot|kwin [OUTPUT] [SHOTS]\n", argv[0]);
        return 2;
    }
    const QString Output = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const int Shots = argc > 3 ? std::max(1, std::atoi(argv[3])) : 50;
    return Run(argv[1], Output, Shots);
}
