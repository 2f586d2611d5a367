// The screen of a wlroots desktop through screencopy: one capture of the primary output, and
// the whole shot around it (capture, nearest-neighbour stretch into the 1200x900 24-bit bitmap,
// BMP file written). Needs a wlroots compositor (scripts/bench.sh starts a headless sway).
// Under sway (SWAYSOCK set) it also prints the CPU per capture of the program and of sway.
// Usage: wayland_bench [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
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
// Nothing moves on the headless sway here: from the third capture on, each finds the copy
// with damage the one before left standing not over, and waits for no frame. Where the output changed, the compositor copies
// at its next frame: back to back, each capture would come right after the frame the last one
// made and wait for the next (1/60 s on the headless sway). Shots come
// seconds apart, when the compositor has long been idle and draws a frame at once: Spaced
// waits 20 to 40 ms, untimed, before each run, like that. A desktop that is busy drawing
// (a video playing) would wait up to one frame, as back to back does.
TFigures Measure(int Runs, const std::function<void()>& Step, bool Spaced) {
    std::minstd_rand Random(12);
    const auto Pause = [&Random] { std::this_thread::sleep_for(std::chrono::microseconds(20000 + Random() % 20000)); };
    return ::Measure(Runs, Step, Spaced ? std::function<void()>(Pause) : nullptr);
}

void Print(const char* What, const TFigures& F) { ::Print(60, What, F); }

// sway names its own pid in its socket's name (sway-ipc.UID.PID.sock); 0 where it is not known.
long CompositorPid() {
    const char* Socket = std::getenv("SWAYSOCK");
    if (!Socket) return 0;
    const std::string Name = std::filesystem::path(Socket).filename().string();
    const size_t End = Name.rfind(".sock"), Start = Name.rfind('.', End - 1);
    if (End == std::string::npos || Start == std::string::npos) return 0;
    return std::strtol(Name.c_str() + Start + 1, nullptr, 10);
}

// The run time of every thread of Pid so far, in ms (schedstat: nanoseconds, not clock ticks).
double RunTimeMs(long Pid) {
    double Total = 0;
    std::error_code Error;
    for (const auto& Task : std::filesystem::directory_iterator("/proc/" + std::to_string(Pid) + "/task", Error)) {
        std::ifstream Stat(Task.path() / "schedstat");
        double Ns = 0;
        if (Stat >> Ns) Total += Ns / 1e6;
    }
    return Total;
}

double OwnCpuMs() {
    timespec Now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Now);
    return double(Now.tv_sec) * 1e3 + double(Now.tv_nsec) / 1e6;
}

// CPU per step of the program and of the compositor, the compositor's idle wake-ups (headless
// sway wakes at its outputs' refresh rate whatever its clients do) taken off.
void PrintCpu(const char* What, long Compositor, int Runs, const std::function<void()>& Step) {
    using Clock = std::chrono::steady_clock;
    const auto Seconds = [](Clock::time_point Since) { return std::chrono::duration<double>(Clock::now() - Since).count(); };
    auto Start = Clock::now();
    double Before = RunTimeMs(Compositor);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double IdlePerSecond = (RunTimeMs(Compositor) - Before) / Seconds(Start);
    for (int I = 0; I < 10; ++I) Step();
    const double Own = OwnCpuMs();
    Before = RunTimeMs(Compositor);
    Start = Clock::now();
    for (int I = 0; I < Runs; ++I) Step();
    const double Elapsed = Seconds(Start);
    const double Spent = RunTimeMs(Compositor) - Before - IdlePerSecond * Elapsed;
    std::printf("%-60s program %.3f ms, compositor %.3f ms (its idle, %.3f ms/s, taken off)\n", What,
                (OwnCpuMs() - Own) / Runs, Spent / Runs, IdlePerSecond);
}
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

    const long Compositor = CompositorPid();
    if (!Compositor) {
        std::printf("CPU per capture: not measured, the compositor's pid is not known (SWAYSOCK)\n");
        return 0;
    }
    std::printf("CPU per capture of the still output, %d back to back:\n", Runs);
    PrintCpu("  Read:", Compositor, Runs, [&] { Screen.Read(Monitor); });
    Screen.Read(Monitor);
    PrintCpu("  ReadChanges (Read where it cannot tell):", Compositor, Runs, [&] {
        TPixelBuffer Pixels;
        std::vector<TRect> Changed;
        if (!Screen.ReadChanges(Monitor, Pixels, Changed) || !Changed.empty()) Screen.Read(Monitor);
    });
    return 0;
}
