// Median times of the two costly steps of a shot: the stretch of a full-HD screen into the
// 1200x900 capture, and writing that capture as a 24-bit BMP file.
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <vector>

#include "Graphics.h"
#include "BitmapImpl.h"
#include "BmpFile.h"
#include "PixelConvert.h"
#include "Stretch.h"

using namespace platform;

namespace {
constexpr int Runs = 200;

double MedianMilliseconds(const std::function<void()>& Step) {
    std::vector<double> Times;
    Step();   // warm the caches and the allocator
    for (int I = 0; I < Runs; ++I) {
        const auto Start = std::chrono::steady_clock::now();
        Step();
        Times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count());
    }
    std::nth_element(Times.begin(), Times.begin() + Runs / 2, Times.end());
    return Times[Runs / 2];
}

TPixelStore Screen(TPixelFormat Format, int Width = 1920, int Height = 1080) {
    TPixelStore Image(Width, Height, Format);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            SetPixelValueAt(Image, X, Y, PixelValueOf(RGB(X & 0xFF, Y & 0xFF, (X ^ Y) & 0xFF), Format, {}));
    return Image;
}

void BenchStretch(const char* Label, TPixelFormat Format) {
    const TPixelStore Source = Screen(Format);
    TPixelStore Capture(1200, 900, Format);
    const double Ms = MedianMilliseconds([&] {
        StretchNearest(Source, Rect(0, 0, 1920, 1080), Capture, Rect(0, 0, 1200, 900), TRect{});
    });
    std::printf("stretch 1920x1080 -> 1200x900, %s: median %.3f ms over %d runs\n", Label, Ms, Runs);
}

// The X server's scaled picture into the capture: the screen's 32-bit pixels, size for size.
void BenchScaledCopy() {
    const TPixelStore Source = Screen(pf32bit, 1200, 900);
    TPixelStore Capture(1200, 900, pf24bit);
    TPixelBuffer To = Capture.Pixels();
    // As a shot hands them over: raw pixels, converted on the way.
    const double Ms = MedianMilliseconds([&] {
        StretchNearest(Source.PixelsForReading(), Rect(0, 0, 1200, 900), To, Rect(0, 0, 1200, 900), TRect{});
    });
    std::printf("copy 1200x900 32-bit -> 24-bit (a scaled picture): median %.3f ms over %d runs\n", Ms, Runs);
}

void BenchSave() {
    TBitmap Capture;
    Capture.SetPixelFormat(pf24bit);
    Capture.SetSize(1200, 900);
    StoreOf(Capture) = Screen(pf24bit, 1200, 900);
    const auto Folder = std::filesystem::temp_directory_path() / ("core_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    const String Name = (Folder / "1.jpg").string();
    TPageBuffer File;   // kept from one encoding to the next, as the bitmap keeps its own
    const double Encode = MedianMilliseconds([&] { (void)EncodeBmp(StoreOf(Capture), File); });
    const double Save = MedianMilliseconds([&] { Capture.SaveToFile(Name); });
    std::filesystem::remove_all(Folder);
    std::printf("encode 1200x900 24-bit BMP: median %.3f ms over %d runs\n", Encode, Runs);
    std::printf("save 1200x900 24-bit BMP (encode, write, flush, rename): median %.3f ms over %d runs\n", Save, Runs);
}
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    BenchStretch("24-bit", pf24bit);
    BenchStretch("32-bit", pf32bit);
    BenchStretch("16-bit", pf16bit);
    BenchScaledCopy();
    BenchSave();
    return 0;
}
