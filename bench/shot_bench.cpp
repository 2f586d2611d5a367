// The whole shot as the program runs it (capture, stretch, counter, name, write), a 20-tick
// series on the real timer, and peak memory over many shots. Needs a display.
// Usage: shot_bench [--no-series]
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Forms.h"
#include "Unit1.h"

using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point Start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

long PeakMemoryKiB() {
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_maxrss;
}

// The file the shot just wrote goes, so 10,000 shots do not fill the disk.
void RemoveLastShot() { std::filesystem::remove(Form1->ShotFileName()); }

// Every thread's: the file is written by a thread of its own.
double ProcessCpuMilliseconds() {
    timespec Time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Time);
    return Time.tv_sec * 1e3 + Time.tv_nsec / 1e6;
}

struct TShotCost {
    double Wall, Cpu;   // ms, until the file is written; CPU of the process, the kernel's share included
    double Window;      // ms the window's thread spent on it (the click's handler)
};

// The series and the shots wait for each file, so the one removed is the one just written.
void WaitForTheFile() { Form1->Image1->Picture()->WaitForSaves(); }

TShotCost TimedShot() {
    const auto Start = Clock::now();
    const double CpuStart = ProcessCpuMilliseconds();
    Form1->BitBtn1Click(nullptr);
    const double Window = MillisecondsSince(Start);
    WaitForTheFile();
    const TShotCost Cost{MillisecondsSince(Start), ProcessCpuMilliseconds() - CpuStart, Window};
    RemoveLastShot();
    Application->ProcessMessages();
    return Cost;
}

double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    const size_t Middle = Values.size() / 2;
    return Values.size() % 2 ? Values[Middle] : (Values[Middle - 1] + Values[Middle]) / 2;
}

void MeasureShotsAndMemory() {
    int Shots = 0;
    for (; Shots < 10; ++Shots) TimedShot();
    const long PeakAfter10 = PeakMemoryKiB();

    std::vector<double> Times, CpuTimes, WindowTimes;
    for (int i = 0; i < 300; ++i, ++Shots) {
        const TShotCost Cost = TimedShot();
        Times.push_back(Cost.Wall);
        CpuTimes.push_back(Cost.Cpu);
        WindowTimes.push_back(Cost.Window);
    }
    std::printf("shot: median %.2f ms, min %.2f ms, max %.2f ms over %zu shots at %dx%d\n", Median(Times),
                *std::min_element(Times.begin(), Times.end()), *std::max_element(Times.begin(), Times.end()),
                Times.size(), Screen->Width(), Screen->Height());
    std::printf("shot CPU: median %.2f ms, max %.2f ms\n", Median(CpuTimes),
                *std::max_element(CpuTimes.begin(), CpuTimes.end()));
    std::printf("shot on the window's thread (the file written behind it): median %.2f ms, max %.2f ms\n",
                Median(WindowTimes), *std::max_element(WindowTimes.begin(), WindowTimes.end()));

    for (; Shots < 10000; ++Shots) TimedShot();
    const long PeakAfter10000 = PeakMemoryKiB();
    std::printf("peak memory: %ld KiB after 10 shots, %ld KiB after %d shots\n", PeakAfter10, PeakAfter10000, Shots);
}

// Ticks through the real timer and event loop; the handler still takes the whole shot.
void MeasureSeries() {
    constexpr int Ticks = 20;
    std::vector<Clock::time_point> TickTimes;
    Form1->Timer1->SetOnTimer([&TickTimes](TObject* Sender) {
        TickTimes.push_back(Clock::now());
        Form1->BitBtn1Click(Sender);
        WaitForTheFile();
        RemoveLastShot();
        if (TickTimes.size() == Ticks) Form1->Close();
    });
    const auto Start = Clock::now();
    Form1->N2Click(nullptr);
    Application->Run();

    std::vector<double> Periods;
    for (size_t i = 1; i < TickTimes.size(); ++i)
        Periods.push_back(std::chrono::duration<double, std::milli>(TickTimes[i] - TickTimes[i - 1]).count());
    double Sum = 0;
    for (double Period : Periods) Sum += Period;
    const double Last = std::chrono::duration<double, std::milli>(TickTimes.back() - Start).count();
    std::printf("series: %zu ticks, mean period %.2f ms, min %.2f ms, max %.2f ms\n", TickTimes.size(),
                Sum / Periods.size(), *std::min_element(Periods.begin(), Periods.end()),
                *std::max_element(Periods.begin(), Periods.end()));
    std::printf("series: last tick at %.2f ms, drift %+.2f ms from %d x 2000 ms\n", Last, Last - Ticks * 2000.0, Ticks);
}

}  // namespace

int main(int argc, char** argv) {
    bool Series = true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--no-series") == 0) Series = false;

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    char Folder[] = "/tmp/shot_bench.XXXXXX";
    if (!mkdtemp(Folder) || chdir(Folder) != 0) {
        std::perror("temporary folder");
        return 1;
    }
    Application->Initialize(argc, argv);
    Application->SetTitle("Скриншот");
    Application->CreateForm(Form1);
    Form1->Show();
    Application->ProcessMessages();

    MeasureShotsAndMemory();
    if (Series) {
        MeasureSeries();
    } else {
        // Closing the main form makes Run tear everything down at once, as the program does.
        Form1->Close();
        Application->Run();
    }
    std::filesystem::remove_all(Folder);
    return 0;
}
