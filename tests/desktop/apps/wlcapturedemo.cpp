// Captures the primary output of a wlroots desktop through the platform's screencopy back end,
// at full size, into a binary PPM (what the program would stretch). Shows no window.
// Prints "NAME WIDTH HEIGHT" for each capture; a failure goes to stderr, status 1.
// Usage: wlcapturedemo FILE        one capture into FILE
//        wlcapturedemo -           one capture per file name read from stdin, until end of input
//        wlcapturedemo --outputs   "NAME X Y WIDTH HEIGHT TRANSFORM SCALE" per output, "*" on the primary
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "CaptureFailure.h"
#include "WlrScreencopy.h"

using namespace platform;

namespace {
// B, G, R, x pixels to a P6 file; written only once the capture has succeeded.
bool WritePpm(const TPixelBuffer& Pixels, const std::string& FileName) {
    std::vector<char> Rgb(size_t(Pixels.Width) * 3);
    std::ofstream Out(FileName, std::ios::binary);
    Out << "P6\n" << Pixels.Width << ' ' << Pixels.Height << "\n255\n";
    for (int Y = 0; Y < Pixels.Height; ++Y) {
        const uint8_t* Row = Pixels.Bits + size_t(Y) * size_t(Pixels.BytesPerLine);
        for (int X = 0; X < Pixels.Width; ++X) {
            Rgb[size_t(X) * 3] = char(Row[X * 4 + 2]);
            Rgb[size_t(X) * 3 + 1] = char(Row[X * 4 + 1]);
            Rgb[size_t(X) * 3 + 2] = char(Row[X * 4]);
        }
        Out.write(Rgb.data(), std::streamsize(Rgb.size()));
    }
    return bool(Out.flush());
}

bool Capture(TWlrScreencopy& Screen, const std::string& FileName) {
    TRect Monitor;
    try {
        Screen.RequireCapture();
        Monitor = Screen.PrimaryMonitor();
        if (Monitor.Width() <= 0 || Monitor.Height() <= 0) throw ECaptureFailure("no output");
        if (!WritePpm(Screen.Read(Monitor), FileName)) {
            std::fprintf(stderr, "cannot write %s\n", FileName.c_str());
            return false;
        }
    } catch (const ECaptureFailure& E) {
        std::fprintf(stderr, "%s (%s)\n", E.what(), E.Why().c_str());
        return false;
    }
    std::printf("%s %d %d\n", Screen.PrimaryName().c_str(), Monitor.Width(), Monitor.Height());
    std::fflush(stdout);
    return true;
}

int ListOutputs(TWlrScreencopy& Screen) {
    const std::vector<TWaylandOutput> Outputs = Screen.Outputs();
    if (Outputs.empty()) {
        std::fprintf(stderr, "no outputs\n");
        return 1;
    }
    const int Primary = ChoosePrimary(Outputs);
    for (size_t I = 0; I < Outputs.size(); ++I) {
        const TWaylandOutput& O = Outputs[I];
        std::printf("%s %d %d %d %d %d %d%s\n", O.Name.c_str(), O.Logical.x(), O.Logical.y(), O.Logical.width(),
                    O.Logical.height(), O.Transform, O.Scale, int(I) == Primary ? " *" : "");
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE|-|--outputs\n", argv[0]);
        return 2;
    }
    TWlrScreencopy Screen;
    const std::string What = argv[1];
    if (What == "--outputs") return ListOutputs(Screen);
    if (What != "-") return Capture(Screen, What) ? 0 : 1;
    for (std::string FileName; std::getline(std::cin, FileName);) {
        if (!Capture(Screen, FileName)) return 1;
    }
    return 0;
}
