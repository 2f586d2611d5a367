// Captures the primary display as a shot does: one stretch copy of the whole display into a
// 1200x900 bitmap of the screen's pixel format, saved as BMP. Shows no window.
// Prints "WIDTH HEIGHT" of the display for each capture; a failure goes to stderr, status 1.
// Usage: capturedemo FILE [BITS]    one capture into FILE
//        capturedemo - [BITS]       one capture per file name read from stdin, until end of input
// BITS (15, 16, 24 or 32) gives the bitmap another pixel format than the screen's.
#include <cstdio>
#include <iostream>
#include <string>
#include <utility>

#include "Forms.h"
#include "WinApi.h"

using namespace platform;

namespace {
void Capture(TBitmap& Bitmap, const std::string& FileName) {
    {
        TScreenCanvas Source;
        Bitmap.Canvas()->CopyRect(Rect(0, 0, Bitmap.Width(), Bitmap.Height()), Source,
                                  Rect(0, 0, Screen->Width(), Screen->Height()));
    }
    Bitmap.SaveToFile(FileName);
    std::printf("%d %d\n", Screen->Width(), Screen->Height());
    std::fflush(stdout);
}

bool FormatFromBits(const std::string& Bits, TPixelFormat& Format) {
    const std::pair<const char*, TPixelFormat> Formats[] = {
        {"15", pf15bit}, {"16", pf16bit}, {"24", pf24bit}, {"32", pf32bit}};
    for (const auto& [Name, Value] : Formats) {
        if (Bits != Name) continue;
        Format = Value;
        return true;
    }
    return false;
}

int Captures(int argc, char** argv) {
    TPixelFormat Format = Screen->PixelFormat();
    if (argc < 2 || argc > 3 || (argc == 3 && !FormatFromBits(argv[2], Format))) {
        std::fprintf(stderr, "usage: %s FILE|- [15|16|24|32]\n", argv[0]);
        return 2;
    }
    try {
        TBitmap Bitmap;
        Bitmap.SetPixelFormat(Format);
        Bitmap.SetSize(1200, 900);
        if (std::string(argv[1]) != "-") {
            Capture(Bitmap, argv[1]);
            return 0;
        }
        for (std::string FileName; std::getline(std::cin, FileName);) Capture(Bitmap, FileName);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s\n", E.what());
        return 1;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    Application->Initialize(argc, argv);
    const int Status = Captures(argc, argv);
    // No main form: Run returns at once and lets the toolkit go before the program ends.
    Application->Run();
    return Status;
}
