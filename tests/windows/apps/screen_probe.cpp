// Reads the screen through the layer's GDI source and writes what it saw, for the desktop
// tests to compare with the picture on the X root:
//   screen_probe OUT [LEFT TOP RIGHT BOTTOM]...
// OUT gets one line "primary L T R B readable L T R B format F layout F", then for each area
// (the primary monitor when none is given) a line "W H" and its rows, 4 bytes a pixel.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>
#include "GdiScreen.h"

using platform::TGdiScreen;
using platform::TRect;

int wmain(int argc, wchar_t** argv) {
    if (argc < 2 || (argc - 2) % 4 != 0) return 2;
    TGdiScreen Screen;
    if (!Screen.Connected()) return 3;
    const TRect Primary = Screen.PrimaryMonitor(), Readable = Screen.ReadableArea();
    std::vector<TRect> Areas;
    for (int I = 2; I + 3 < argc; I += 4)
        Areas.push_back(TRect{_wtoi(argv[I]), _wtoi(argv[I + 1]), _wtoi(argv[I + 2]), _wtoi(argv[I + 3])});
    if (Areas.empty()) Areas.push_back(Primary);

    FILE* Out = _wfopen(argv[1], L"wb");
    if (!Out) return 4;
    std::fprintf(Out, "primary %d %d %d %d readable %d %d %d %d format %d layout %d\n", Primary.Left, Primary.Top,
                 Primary.Right, Primary.Bottom, Readable.Left, Readable.Top, Readable.Right, Readable.Bottom,
                 int(Screen.PixelFormat()), int(Screen.PixelLayout()->Format));
    for (const TRect& Area : Areas) {
        const platform::TPixelBuffer Pixels = Screen.Read(Area);
        std::fprintf(Out, "%d %d\n", Pixels.Width, Pixels.Height);
        for (int Y = 0; Y < Pixels.Height; ++Y)
            std::fwrite(Pixels.Bits + Y * Pixels.BytesPerLine, size_t(Pixels.BytesPerPixel), size_t(Pixels.Width), Out);
    }
    return std::fclose(Out) == 0 ? 0 : 5;
}
