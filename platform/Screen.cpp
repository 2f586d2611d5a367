// The primary display (Screen) and the whole-screen drawing context (GetDC(0)).
#include <QGuiApplication>
#include <QScreen>
#include <cstring>

#include "Forms.h"
#include "WinApi.h"
#include "CanvasTarget.h"
#include "ClientSurface.h"
#include "Dispatch.h"
#include "PixelDrawing.h"
#include "QtConversions.h"
#include "ScreenConversions.h"
#include "ScreenSource.h"
#include "Stretch.h"

namespace platform {

namespace {
// Contexts alive now, and the primary monitor the first of them saw: while a context is
// held, Screen answers with the rectangle that context reads from.
struct TOpenContexts {
    int Count = 0;
    QRect Monitor;
};

TOpenContexts& OpenContexts() {
    static TOpenContexts Open;
    return Open;
}

QRect PrimaryDisplay() {
    TScreenSource& Source = ScreenSource();
    if (OpenContexts().Count > 0) return OpenContexts().Monitor;
    if (Source.Connected()) return QRectOf(Source.PrimaryMonitor());
    const QScreen* Primary = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return Primary ? Primary->geometry() : QRect();
}

// What the last whole-screen stretch wrote and where, so that the next one into the same
// picture, untouched since (its cache key changes with every write), need only redo what
// changed on the screen.
struct TLastStretch {
    uint64_t DestKey = 0;
    TRect DestRect{}, Source{}, DestClip{};
    QRect Readable;

    bool SameAs(const TLastStretch& Other) const {
        return DestKey == Other.DestKey && DestRect == Other.DestRect && Source == Other.Source &&
               DestClip == Other.DestClip && Readable == Other.Readable;
    }
};

TLastStretch& LastStretch() {
    static TLastStretch Last;
    return Last;
}

TRect Moved(const TRect& R, const QPoint& By) { return Moved(R, By.x(), By.y()); }

// The screen's pixels as a store format, where one matches them.
bool StoreFormatOf(QImage::Format Screen, TPixelFormat& Format) {
    switch (Screen) {
        case QImage::Format_Indexed8: Format = pf8bit; return true;
        case QImage::Format_RGB555: Format = pf15bit; return true;
        case QImage::Format_RGB16: Format = pf16bit; return true;
        case QImage::Format_BGR888: Format = pf24bit; return true;
        case QImage::Format_RGB32: Format = pf32bit; return true;
        default: return false;
    }
}

// Pixels read from the screen as a store of their own, for the unusual pairings that convert.
TPixelStore StoreOfScreen(const TPixelBuffer& Pixels, QImage::Format Screen, const std::vector<TColor>& Palette) {
    TPixelFormat Format;
    QImage View(Pixels.Bits, Pixels.Width, Pixels.Height, Pixels.BytesPerLine, Screen);
    if (!StoreFormatOf(Screen, Format)) {
        View = View.convertToFormat(QImage::Format_RGB32);   // 10-bit channels: their top 8 bits
        Format = pf32bit;
    }
    TPixelStore Store(Pixels.Width, Pixels.Height, Format);
    if (Format == pf8bit) Store.SetPalette(Palette);
    const size_t RowBytes = size_t(Pixels.Width) * size_t(Store.BytesPerPixel());
    for (int Y = 0; Y < Pixels.Height; ++Y) std::memcpy(Store.ScanLine(Y), View.constScanLine(Y), RowBytes);
    return Store;
}

// What GetDC(0) hands out: the process's screen source, its origin at the primary monitor's
// top-left.
class TWholeScreenContext : public TDrawingContext {
public:
    explicit TWholeScreenContext(const QRect& Monitor) : FOrigin(Monitor.topLeft()) {
        if (OpenContexts().Count++ == 0) OpenContexts().Monitor = Monitor;
    }
    ~TWholeScreenContext() override { --OpenContexts().Count; }
    TWholeScreenContext(const TWholeScreenContext&) = delete;
    TWholeScreenContext& operator=(const TWholeScreenContext&) = delete;

    void StretchTo(TPixelStore& Dest, const TRect& DestRect, const TRect& DestClip, const TRect& Source) override {
        TScreenSource& Display = ScreenSource();
        const TRect OnRoot = Moved(Source.Normalized(), FOrigin);
        // Only the part on the root can be read; the rest reads as 0.
        const QRect Readable = QRect(QPoint(OnRoot.Left, OnRoot.Top), QPoint(OnRoot.Right - 1, OnRoot.Bottom - 1)) &
                               QRectOf(Display.ReadableArea());
        const TRect InPixels = Moved(OnRoot, -Readable.topLeft());
        TLastStretch This{Dest.Version(), DestRect, InPixels, DestClip, Readable};
        const bool Again = LastStretch().SameAs(This);
        LastStretch() = {};
        TPixelBuffer Pixels{};
        std::vector<TRect> Changed;
        if (Again && !Readable.isEmpty() && Display.ReadChanges(TRectOf(Readable), Pixels, Changed)) {
            for (const TRect& Change : Changed) {
                const TRect Area = DestAreaOf(Change, InPixels, DestRect);
                const TRect Clip = HasArea(DestClip) ? Intersection(Area, DestClip) : Area;
                if (HasArea(Clip)) Stretch(Display, Pixels, InPixels, Dest, DestRect, Clip);
            }
        } else {
            if (!Readable.isEmpty()) Pixels = Display.Read(TRectOf(Readable));
            else if (!Display.Connected()) throw NoCanvasDrawing();
            Stretch(Display, Pixels, InPixels, Dest, DestRect, DestClip);
        }
        This.DestKey = Dest.Version();
        LastStretch() = This;
    }

private:
    static void Stretch(TScreenSource& Display, const TPixelBuffer& Pixels, const TRect& SourceRect, TPixelStore& Dest,
                        const TRect& DestRect, const TRect& DestClip) {
        TPixelBuffer To = Dest.Pixels();
        const QImage::Format Format = ImageFormatOf(Display.PixelLayout());
        if (!Pixels.Bits) {
            const TPixelBuffer Nothing{nullptr, 0, 0, 0, To.BytesPerPixel};
            StretchNearest(Nothing, SourceRect, To, DestRect, DestClip);
        } else if (ReadDirectly(Format, Dest.Format())) {
            StretchNearest(Pixels, SourceRect, To, DestRect, DestClip);
        } else {
            // Unusual pairings (a 24-bit bitmap on a 16-bit screen): converted on the way.
            StretchNearest(StoreOfScreen(Pixels, Format, Display.Palette()), SourceRect, Dest, DestRect, DestClip);
        }
    }

    // Pairs the raw stretch takes as they are: equal formats, and the screen's 32-bit pixels
    // into a 24-bit bitmap, so a shot converts and scales in one pass.
    static bool ReadDirectly(QImage::Format ScreenFormat, TPixelFormat BitmapFormat) {
        TPixelFormat Format;
        if (!StoreFormatOf(ScreenFormat, Format)) return false;
        return Format == BitmapFormat || (Format == pf32bit && BitmapFormat == pf24bit);
    }

    QPoint FOrigin;
};

TScreen& TheScreen() {
    static TScreen Instance;
    return Instance;
}
}  // namespace

TScreen* Screen = &TheScreen();

int TScreen::Width() const { return PrimaryDisplay().width(); }
int TScreen::Height() const { return PrimaryDisplay().height(); }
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
    AwaitShown(TakeFlushedDrawing());
    Source.BeginShot(DispatchedOrigin());
    if (!Source.Connected()) return nullptr;
    return new TWholeScreenContext(QRectOf(Source.PrimaryMonitor()));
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
