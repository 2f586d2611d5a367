// Captures the primary output of a wlroots desktop through the platform's screencopy back end,
// at full size, into a binary PPM (what the program would stretch). Shows no window.
// Prints "NAME WIDTH HEIGHT" for each capture; a failure goes to stderr, status 1.
// Usage: wlcapturedemo FILE        one capture into FILE
//        wlcapturedemo -           one capture per file name read from stdin, until end of input
//        wlcapturedemo --outputs   "NAME X Y WIDTH HEIGHT TRANSFORM SCALE" per output, "*" on the primary
//        wlcapturedemo --changes   as -, but each capture after the first takes only what the back
//                                  end says changed into the picture kept from the ones before, as
//                                  a shot's stretch does; prints "NAME WIDTH HEIGHT" and then
//                                  "whole" (read whole), or the changed areas as X,Y,WxH, or "none"
#include <cstdio>
#include <cstring>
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

// The picture kept between captures, as a shot keeps its stretched one: each capture after the
// first updates only the areas the back end reports.
class TKeptPicture {
public:
    bool Capture(TWlrScreencopy& Screen, const std::string& FileName) {
        std::string Said;
        try {
            Screen.RequireCapture();
            const TRect Monitor = Screen.PrimaryMonitor();
            if (Monitor.Width() <= 0 || Monitor.Height() <= 0) throw ECaptureFailure("no output");
            TPixelBuffer Pixels{};
            std::vector<TRect> Changed;
            if (HaveKept && Screen.ReadChanges(Monitor, Pixels, Changed)) {
                for (const TRect& Area : Changed) Said += " " + Update(Pixels, Area);
                if (Changed.empty()) Said = " none";
            } else {
                Pixels = Screen.Read(Monitor);
                Keep(Pixels);
                Said = " whole";
            }
        } catch (const ECaptureFailure& E) {
            std::fprintf(stderr, "%s (%s)\n", E.what(), E.Why().c_str());
            return false;
        }
        if (!WritePpm(View(), FileName)) {
            std::fprintf(stderr, "cannot write %s\n", FileName.c_str());
            return false;
        }
        std::printf("%s %d %d%s\n", Screen.PrimaryName().c_str(), Width, Height, Said.c_str());
        std::fflush(stdout);
        return true;
    }

private:
    void Keep(const TPixelBuffer& Pixels) {
        Width = Pixels.Width;
        Height = Pixels.Height;
        Kept.assign(size_t(Width) * size_t(Height) * 4, 0);
        HaveKept = true;
        Update(Pixels, Rect(0, 0, Width, Height));
    }

    std::string Update(const TPixelBuffer& Pixels, const TRect& Area) {
        for (int Y = Area.Top; Y < Area.Bottom; ++Y)
            std::memcpy(&Kept[(size_t(Y) * size_t(Width) + size_t(Area.Left)) * 4],
                        Pixels.Bits + size_t(Y) * size_t(Pixels.BytesPerLine) + size_t(Area.Left) * 4,
                        size_t(Area.Width()) * 4);
        return std::to_string(Area.Left) + "," + std::to_string(Area.Top) + "," + std::to_string(Area.Width()) + "x" +
               std::to_string(Area.Height());
    }

    TPixelBuffer View() { return {Kept.data(), Width * 4, Width, Height, 4}; }

    std::vector<uint8_t> Kept;
    int Width = 0, Height = 0;
    bool HaveKept = false;
};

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
        std::fprintf(stderr, "usage: %s FILE|-|--changes|--outputs\n", argv[0]);
        return 2;
    }
    TWlrScreencopy Screen;
    const std::string What = argv[1];
    if (What == "--outputs") return ListOutputs(Screen);
    if (What == "--changes") {
        TKeptPicture Picture;
        for (std::string FileName; std::getline(std::cin, FileName);) {
            if (!Picture.Capture(Screen, FileName)) return 1;
        }
        return 0;
    }
    if (What != "-") return Capture(Screen, What) ? 0 : 1;
    for (std::string FileName; std::getline(std::cin, FileName);) {
        if (!Capture(Screen, FileName)) return 1;
    }
    return 0;
}
