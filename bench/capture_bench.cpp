// The whole-screen capture of a shot: GetDC + one CopyRect of the primary display into a
// 1200x900 bitmap + ReleaseDC, with its parts timed apart, then the BMP file image made of it
// (copied, and in place as a picture's save makes it).
// Each also with the caches emptied first, as a shot in a series finds them 2 s after the last
// one. Needs a display (scripts/bench.sh).
// Usage: capture_bench [RUNS]
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Figures.h"
#include "Forms.h"
#include "WinApi.h"
#include "BitmapImpl.h"
#include "BmpFile.h"
#include "ScreenSource.h"
#include "Stretch.h"

using namespace platform;

namespace {
void Print(const char* What, const TFigures& F) { ::Print(34, What, F); }

// Writes over more memory than the caches hold, so what a step reads or writes comes from memory.
class TCacheFlusher {
public:
    void operator()() {
        for (size_t I = 0; I < FMemory.size(); I += 64) FMemory[I] = uint8_t(FMemory[I] + 1);
    }

private:
    std::vector<uint8_t> FMemory = std::vector<uint8_t>(size_t(96) << 20);
};

// Warm (the same step again and again), then cold.
void PrintBoth(const char* What, int Runs, const std::function<void()>& Step, TCacheFlusher& Flush) {
    Print(What, Measure(Runs, Step));
    Print((std::string(What, std::strlen(What) - 1) + ", cold:").c_str(), Measure(Runs, Step, std::ref(Flush)));
}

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

    TCacheFlusher Flush;
    PrintBoth("whole capture (GetDC..ReleaseDC):", Runs, [&] { Capture(Bitmap); }, Flush);
    Print("  GetDC + ReleaseDC:", Measure(Runs, [] { ReleaseDC(0, GetDC(0)); }));
    const TRect Monitor = ScreenSource().PrimaryMonitor();
    TPixelBuffer Pixels{};
    PrintBoth("  screen read:", Runs, [&] { Pixels = ScreenSource().Read(Monitor); }, Flush);
    if (ScreenSource().PixelLayout() == TPixelLayout{pf32bit} && Bitmap.PixelFormat() == pf24bit) {
        TPixelBuffer To = StoreOf(Bitmap).Pixels();
        const auto Stretch = [&] {
            StretchNearest(Pixels, Rect(0, 0, Width, Height), To, Rect(0, 0, 1200, 900), TRect{});
        };
        PrintBoth("  stretch 32 to 24 bits:", Runs, Stretch, Flush);
        PrintBoth("  screen read + stretch:", Runs, [&] {
            Pixels = ScreenSource().Read(Monitor);
            Stretch();
        }, Flush);
    }
    TPageBuffer File;
    PrintBoth("BMP file image, copied:", Runs, [&] { (void)EncodeBmp(StoreOf(Bitmap), File); }, Flush);
    // What a picture's save does: the bitmap's own bytes are the file, only the headers written.
    PrintBoth("BMP file image, in place:", Runs, [&] { (void)EncodeBmpInPlace(StoreOf(Bitmap)); }, Flush);
    return 0;
}
