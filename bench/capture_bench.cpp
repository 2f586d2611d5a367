// The whole-screen capture of a shot: GetDC + one CopyRect of the primary display into a
// 1200x900 bitmap + ReleaseDC, with its parts timed apart. Needs a display (scripts/bench.sh).
// Usage: capture_bench [RUNS]
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Figures.h"
#include "Forms.h"
#include "WinApi.h"
#include "internal/BitmapImpl.h"
#include "internal/ScreenSource.h"
#include "internal/Stretch.h"

using namespace platform;

namespace {
void Print(const char* What, const TFigures& F) { ::Print(34, What, F); }

void Capture(TBitmap& Bitmap) {
    TScreenCanvas ScreenCanvas;
    Bitmap.Canvas()->CopyRect(Rect(0, 0, Bitmap.Width(), Bitmap.Height()), ScreenCanvas,
                              Rect(0, 0, Screen->Width(), Screen->Height()));
}
}  // namespace

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    const int Runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    if (!ScreenSource().Connected()) {
        std::fprintf(stderr, "capture_bench needs an X display\n");
        return 1;
    }
    TBitmap Bitmap;
    Bitmap.SetPixelFormat(Screen->PixelFormat());
    Bitmap.SetSize(1200, 900);
    const int Width = Screen->Width(), Height = Screen->Height();
    std::printf("capture of %dx%d into 1200x900, %d runs\n", Width, Height, Runs);

    Print("whole capture (GetDC..ReleaseDC):", Measure(Runs, [&] { Capture(Bitmap); }));
    Print("  GetDC + ReleaseDC:", Measure(Runs, [] { ReleaseDC(0, GetDC(0)); }));
    const QRect Monitor = ScreenSource().PrimaryMonitor();
    TPixelBuffer Pixels{};
    Print("  screen read:", Measure(Runs, [&] { Pixels = ScreenSource().Read(Monitor); }));
    if (ScreenSource().ImageFormat() == QImage::Format_RGB32 && Bitmap.PixelFormat() == pf24bit) {
        TPixelBuffer To = PixelsOf(Bitmap.Internal().Image);
        Print("  stretch 32 to 24 bits:", Measure(Runs, [&] {
                  StretchNearest(Pixels, Rect(0, 0, Width, Height), To, Rect(0, 0, 1200, 900), QRect());
              }));
        Print("  screen read + stretch:", Measure(Runs, [&] {
                  Pixels = ScreenSource().Read(Monitor);
                  StretchNearest(Pixels, Rect(0, 0, Width, Height), To, Rect(0, 0, 1200, 900), QRect());
              }));
    }
    return 0;
}
