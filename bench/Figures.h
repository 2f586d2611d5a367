#pragma once
// The figures a screen benchmark prints for one step: median, fastest and slowest of its runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

struct TFigures {
    double Median, Min, Max;   // ms
};

// Ten untimed runs first (shared buffers and caches settle), then Runs timed ones; Before, when
// given, runs untimed ahead of each timed run.
inline TFigures Measure(int Runs, const std::function<void()>& Step, const std::function<void()>& Before = {}) {
    using Clock = std::chrono::steady_clock;
    for (int I = 0; I < 10; ++I) Step();
    std::vector<double> Times;
    for (int I = 0; I < Runs; ++I) {
        if (Before) Before();
        const auto Start = Clock::now();
        Step();
        Times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - Start).count());
    }
    std::sort(Times.begin(), Times.end());
    return {Times[Times.size() / 2], Times.front(), Times.back()};
}

// What is left-aligned in a column of Width characters.
inline void Print(int Width, const char* What, const TFigures& F) {
    std::printf("%-*s median %.3f ms, min %.3f ms, max %.3f ms\n", Width, What, F.Median, F.Min, F.Max);
}
