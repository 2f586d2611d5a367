// The primary display (Screen) and the whole-screen drawing context (GetDC(0)).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Application.h"
#include "Forms.h"
#include "WinApi.h"
#include "CanvasTarget.h"
#include "Dispatch.h"
#include "FormWindow.h"
#include "PixelConvert.h"
#include "PixelDrawing.h"
#include "ScreenSource.h"
#include "Stretch.h"

namespace platform {

namespace {
// Contexts alive now, and the primary monitor the first of them saw: while a context is
// held, Screen answers with the rectangle that context reads from.
struct TOpenContexts {
    int Count = 0;
    TRect Monitor;
};

TOpenContexts& OpenContexts() {
    static TOpenContexts Open;
    return Open;
}

TRect PrimaryDisplay() {
    TScreenSource& Source = ScreenSource();
    if (OpenContexts().Count > 0) return OpenContexts().Monitor;
    if (Source.Connected()) return Source.PrimaryMonitor();
    return DesktopPrimaryMonitor();
}

// What the last whole-screen stretch wrote and where, so that the next one into the same
// picture, untouched since (its version changes with every write), need only redo what
// changed on the screen.
struct TLastStretch {
    uint64_t DestVersion = 0;
    TRect DestRect{}, Source{}, DestClip{}, Readable{};

    bool SameAs(const TLastStretch& Other) const {
        return DestVersion == Other.DestVersion && DestRect == Other.DestRect && Source == Other.Source &&
               DestClip == Other.DestClip && Readable == Other.Readable;
    }
};

TLastStretch& LastStretch() {
    static TLastStretch Last;
    return Last;
}

// A 2-10-10-10 word as a 32-bit pixel: each channel's top 8 bits, the fourth byte set.
uint32_t EightBitsOfTen(uint32_t Word) {
    return 0xFF000000u | ((Word >> 6) & 0xFF0000u) | ((Word >> 4) & 0xFF00u) | ((Word >> 2) & 0xFFu);
}

// Pixels read from the screen as a store of their own, for the unusual pairings that convert.
TPixelStore StoreOfScreen(const TPixelBuffer& Pixels, const TPixelLayout& Layout, const std::vector<TColor>& Palette) {
    TPixelStore Store(Pixels.Width, Pixels.Height, Layout.Format);
    if (Layout.Format == pf8bit) Store.SetPalette(Palette);
    const size_t RowBytes = size_t(Pixels.Width) * size_t(Store.BytesPerPixel());
    for (int Y = 0; Y < Pixels.Height; ++Y) {
        const uint8_t* From = Pixels.Bits + size_t(Y) * size_t(Pixels.BytesPerLine);
        uint8_t* To = Store.ScanLine(Y);
        if (!Layout.TenBitChannels) {
            std::memcpy(To, From, RowBytes);
            continue;
        }
        for (int X = 0; X < Pixels.Width; ++X) {
            uint32_t Word;
            std::memcpy(&Word, From + 4 * X, 4);
            Word = EightBitsOfTen(Word);
            std::memcpy(To + 4 * X, &Word, 4);
        }
    }
    return Store;
}

// What GetDC(0) hands out: the process's screen source, its origin at the primary monitor's
// top-left.
class TWholeScreenContext : public TDrawingContext {
public:
    explicit TWholeScreenContext(const TRect& Monitor) : FLeft(Monitor.Left), FTop(Monitor.Top) {
        if (OpenContexts().Count++ == 0) OpenContexts().Monitor = Monitor;
    }
    ~TWholeScreenContext() override { --OpenContexts().Count; }
    TWholeScreenContext(const TWholeScreenContext&) = delete;
    TWholeScreenContext& operator=(const TWholeScreenContext&) = delete;

    void StretchTo(TPixelStore& Dest, const TRect& DestRect, const TRect& DestClip, const TRect& Source) override {
        TScreenSource& Display = ScreenSource();
        const TRect OnRoot = Moved(Source.Normalized(), FLeft, FTop);
        // Only the part on the root can be read; the rest reads as 0.
        const TRect Readable = Intersection(OnRoot, Display.ReadableArea());
        const TRect InPixels = Moved(OnRoot, -Readable.Left, -Readable.Top);
        TLastStretch This{Dest.Version(), DestRect, InPixels, DestClip, Readable};
        const bool Again = LastStretch().SameAs(This);
        LastStretch() = {};
        TPixelBuffer Pixels{};
        std::vector<TRect> Changed;
        if (Again && HasArea(Readable) && Display.ReadChanges(Readable, Pixels, Changed)) {
            for (const TRect& Change : Changed) {
                const TRect Area = DestAreaOf(Change, InPixels, DestRect);
                const TRect Clip = HasArea(DestClip) ? Intersection(Area, DestClip) : Area;
                if (HasArea(Clip)) Stretch(Display, Pixels, InPixels, Dest, DestRect, Clip);
            }
        } else if (const TRect D = DestRect.Normalized(); Readable == OnRoot &&
                   Display.ReadScaled(Readable, D.Width(), D.Height(), Pixels)) {
            // Scaled by the source as the stretch would: the rest is a copy.
            Stretch(Display, Pixels, Rect(0, 0, D.Width(), D.Height()), Dest, DestRect, DestClip);
        } else {
            if (HasArea(Readable)) Pixels = Display.Read(Readable);
            else if (!Display.Connected()) throw NoCanvasDrawing();
            Stretch(Display, Pixels, InPixels, Dest, DestRect, DestClip);
        }
        This.DestVersion = Dest.Version();
        LastStretch() = This;
    }

private:
    static void Stretch(TScreenSource& Display, const TPixelBuffer& Pixels, const TRect& SourceRect, TPixelStore& Dest,
                        const TRect& DestRect, const TRect& DestClip) {
        TPixelBuffer To = Dest.Pixels();
        const std::optional<TPixelLayout> Layout = Display.PixelLayout();
        if (!Pixels.Bits || !Layout) {
            const TPixelBuffer Nothing{nullptr, 0, 0, 0, To.BytesPerPixel};
            StretchNearest(Nothing, SourceRect, To, DestRect, DestClip);
        } else if (ReadDirectly(*Layout, Dest.Format())) {
            StretchNearest(Pixels, SourceRect, To, DestRect, DestClip);
        } else {
            // Unusual pairings (a 24-bit bitmap on a 16-bit screen): converted on the way.
            StretchNearest(StoreOfScreen(Pixels, *Layout, Display.Palette()), SourceRect, Dest, DestRect, DestClip);
        }
    }

    // Pairs the raw stretch takes as they are: equal formats, and the screen's 32-bit pixels
    // into a 24-bit bitmap, so a shot converts and scales in one pass.
    static bool ReadDirectly(const TPixelLayout& Layout, TPixelFormat BitmapFormat) {
        if (Layout.TenBitChannels) return false;
        return Layout.Format == BitmapFormat || (Layout.Format == pf32bit && BitmapFormat == pf24bit);
    }

    int FLeft, FTop;
};

TScreen& TheScreen() {
    static TScreen Instance;
    return Instance;
}
}  // namespace

TScreen* Screen = &TheScreen();

void LogScreen(const std::string& Line) {
    const char* Wanted = std::getenv("SCREENSHOT_LOG_SCREEN");
    if (!Wanted || !*Wanted || std::strcmp(Wanted, "0") == 0) return;
    const String Name = Application ? Application->ProgramFileName() : String("program");
    std::fprintf(stderr, "%s: screen: %s\n", Name.c_str(), Line.c_str());
}

int TScreen::Width() const { return PrimaryDisplay().Width(); }
int TScreen::Height() const { return PrimaryDisplay().Height(); }
TPixelFormat TScreen::PixelFormat() const { return ScreenSource().PixelFormat(); }
std::vector<TColor> TScreen::Palette() const { return ScreenSource().Palette(); }
void TScreen::SeriesStarting() const { ScreenSource().SeriesStarted(); }

HDC GetDC(int Window) {
    // Only the whole screen has a context of its own; windows draw through their canvases.
    if (Window != 0) return nullptr;
    TScreenSource& Source = ScreenSource();
    // A context already held has its picture: another one reads the same.
    if (OpenContexts().Count > 0) return new TWholeScreenContext(OpenContexts().Monitor);
    // What the windows have just drawn (a click's raised button) is on the screen before it is read.
    AwaitDrawingShown();
    Source.BeginShot(DispatchedOrigin());
    if (!Source.Connected()) return nullptr;
    return new TWholeScreenContext(Source.PrimaryMonitor());
}

int ReleaseDC(int, HDC Context) {
    if (!Context) return 0;
    delete Context;
    return 1;
}

TScreenCanvas::TScreenCanvas() { SetHandle(GetDC(0)); }

TScreenCanvas::~TScreenCanvas() {
    const HDC Context = Handle();
    SetHandle(nullptr);
    ReleaseDC(0, Context);
}

}  // namespace platform
