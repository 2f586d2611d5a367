// The Windows pieces of a shot, timed: the primary monitor read through GDI, and a shot's file
// (a 1200x900 24-bit BMP's size) saved safely.  gdi_shot_bench FOLDER [SHOTS]
// Prints the median and the slowest of each, in milliseconds.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "FileSave.h"
#include "GdiScreen.h"
#include "WideText.h"

namespace {

double Milliseconds(LARGE_INTEGER From, LARGE_INTEGER To) {
    LARGE_INTEGER Frequency;
    ::QueryPerformanceFrequency(&Frequency);
    return double(To.QuadPart - From.QuadPart) * 1000.0 / double(Frequency.QuadPart);
}

void Report(const char* What, std::vector<double> Times) {
    std::sort(Times.begin(), Times.end());
    std::printf("%s: median %.1f ms, slowest %.1f ms over %zu\n", What, Times[Times.size() / 2], Times.back(),
                Times.size());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::string Folder = platform::Utf8(argv[1]);
    const int Shots = argc > 2 ? std::max(1, _wtoi(argv[2])) : 20;
    platform::TGdiScreen Screen;
    const platform::TRect Primary = Screen.PrimaryMonitor();
    std::vector<uint8_t> File(54 + 1200 * 900 * 3, 0x5A);
    std::vector<double> Captures, Saves;
    for (int I = 0; I < Shots; ++I) {
        LARGE_INTEGER A, B, C;
        ::QueryPerformanceCounter(&A);
        const platform::TPixelBuffer Pixels = Screen.Read(Primary);
        ::QueryPerformanceCounter(&B);
        File[54] = Pixels.Bits[0];
        platform::WriteFileSafely(Folder + "\\1.jpg", File);
        ::QueryPerformanceCounter(&C);
        Captures.push_back(Milliseconds(A, B));
        Saves.push_back(Milliseconds(B, C));
    }
    std::printf("screen %dx%d\n", Primary.Width(), Primary.Height());
    Report("capture (BitBlt into the kept DIB section)", Captures);
    Report("save (temporary file, flush, move written through)", Saves);
    return 0;
}
