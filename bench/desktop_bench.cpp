// A shot through the route the Wayland desktop it runs on gives this program (the portal's
// ScreenCast once its session is open, the portal's Screenshot, KWin's screenshot interface):
// the capture of the monitor, and the capture with the stretch into the 1200x900 24-bit
// bitmap, as the shot takes them. Run by bench/desktop_bench.py inside headless sessions,
// which answer the desktop's dialog at the first shot (outside the timing).
// Usage: desktop_bench [RUNS]
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "Figures.h"
#include "Graphics.h"
#include "SysUtils.h"
#include "WinApi.h"
#include "BitmapImpl.h"
#include "ScreenSource.h"

using namespace platform;

int main(int argc, char** argv) {
    // No window is shown; Qt's platform is the session's, as the program's would be.
    QApplication App(argc, argv);
    const int Runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    TScreenSource& Screen = ScreenSource();
    TBitmap Bitmap;
    Bitmap.SetPixelFormat(pf24bit);
    Bitmap.SetSize(1200, 900);
    const auto Capture = [&Screen] {
        Screen.BeginShot(TEventOrigin::User);
        Screen.Read(Screen.PrimaryMonitor());
    };
    const auto Shot = [&Bitmap] {
        TScreenCanvas Canvas;
        const TRect Monitor = ScreenSource().PrimaryMonitor();
        Bitmap.Canvas()->CopyRect(Rect(0, 0, 1200, 900), Canvas, Rect(0, 0, Monitor.Width(), Monitor.Height()));
        // Events in between, as between the program's shots.
        QCoreApplication::processEvents();
    };
    try {
        // The first one asks the user; the session answers for them.
        Capture();
        const TRect Monitor = Screen.PrimaryMonitor();
        std::printf("%s, %dx%d into 1200x900, %d runs\n", Screen.Name().c_str(), Monitor.Width(), Monitor.Height(),
                    Runs);
        Print(40, "capture:", Measure(Runs, Capture));
        Print(40, "capture with the stretch:", Measure(Runs, Shot));
    } catch (const std::exception& E) {
        std::fprintf(stderr, "desktop_bench: %s\n", E.what());
        return 1;
    }
    return 0;
}
