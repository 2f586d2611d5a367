// The screen of a wlroots desktop through screencopy: one capture of the primary output, and
// the whole shot around it (capture, nearest-neighbour stretch into the 1200x900 24-bit bitmap,
// BMP file written). Needs a wlroots compositor (scripts/bench.sh starts a headless sway).
// Usage: wayland_bench [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "Figures.h"
#include "Graphics.h"
#include "BitmapImpl.h"
#include "Stretch.h"
#include "CaptureFailure.h"
#include "WlrScreencopy.h"

using namespace platform;

namespace {
// The compositor copies at its next frame. Back to back, each capture comes right after the
// frame the last one made and waits for the next (1/60 s on the headless sway). Shots come
// seconds apart, when the compositor has long been idle and draws a frame at once: Spaced
// waits 20 to 40 ms, untimed, before each run, like that. A desktop that is busy drawing
// (a video playing) would wait up to one frame, as back to back does.
TFigures Measure(int Runs, const std::function<void()>& Step, bool Spaced) {
    std::minstd_rand Random(12);
    const auto Pause = [&Random] { std::this_thread::sleep_for(std::chrono::microseconds(20000 + Random() % 20000)); };
    return ::Measure(Runs, Step, Spaced ? std::function<void()>(Pause) : nullptr);
}

void Print(const char* What, const TFigures& F) { ::Print(60, What, F); }
}  // namespace

int main(int argc, char** argv) {
    const int Runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    TWlrScreencopy Screen;
    try {
        Screen.RequireCapture();
    } catch (const ECaptureFailure& Failure) {
        std::fprintf(stderr, "wayland_bench needs a wlroots compositor: %s\n", Failure.Why().c_str());
        return 1;
    }
    const TRect Monitor = Screen.PrimaryMonitor();
    if (Monitor.Width() <= 0 || Monitor.Height() <= 0) {
        std::fprintf(stderr, "wayland_bench needs a wlroots compositor: it shows no output\n");
        return 1;
    }
    TBitmap Bitmap;
    Bitmap.SetPixelFormat(pf24bit);
    Bitmap.SetSize(1200, 900);
    TPixelBuffer To = StoreOf(Bitmap).Pixels();
    const TRect Whole = Rect(0, 0, Monitor.Width(), Monitor.Height());
    std::printf("screencopy of %s, %dx%d into 1200x900, %d runs\n", Screen.PrimaryName().c_str(), Monitor.Width(),
                Monitor.Height(), Runs);

    Print("capture, back to back:", Measure(Runs, [&] { Screen.Read(Monitor); }));
    Print("capture, spaced as shots are:", Measure(Runs, [&] { Screen.Read(Monitor); }, true));
    // A still output: the copy with damage left standing by the last capture is not over, so
    // nothing changed and no frame is waited for.
    Screen.Read(Monitor);
    Print("capture of a still output, changes followed:", Measure(Runs, [&] {
              TPixelBuffer Pixels;
              std::vector<TRect> Changed;
              if (!Screen.ReadChanges(Monitor, Pixels, Changed) || !Changed.empty()) Screen.Read(Monitor);
          }));
    Print("  primary output (one round trip):", Measure(Runs, [&] { Screen.PrimaryMonitor(); }));
    TPixelBuffer Pixels = Screen.Read(Monitor);
    Print("  stretch 32 to 24 bits:",
          Measure(Runs, [&] { StretchNearest(Pixels, Whole, To, Rect(0, 0, 1200, 900), TRect{}); }));
    const auto Shot = [&] {
        const TRect Primary = Screen.PrimaryMonitor();
        StretchNearest(Screen.Read(Primary), Whole, To, Rect(0, 0, 1200, 900), TRect{});
        Bitmap.SaveToFile("wayland_bench.bmp");
    };
    Print("  BMP write:", Measure(Runs, [&] { Bitmap.SaveToFile("wayland_bench.bmp"); }));
    Print("whole shot (primary, capture, stretch, BMP), back to back:", Measure(Runs, Shot));
    Print("whole shot, spaced as shots are:", Measure(Runs, Shot, true));
    std::remove("wayland_bench.bmp");
    return 0;
}
