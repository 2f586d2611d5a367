// The primary display (Screen) and the whole-screen drawing context (GetDC(0)).
#include <QGuiApplication>
#include <QScreen>

#include "Forms.h"
#include "WinApi.h"
#include "CanvasTarget.h"
#include "ClientSurface.h"
#include "Dispatch.h"
#include "QtConversions.h"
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
    if (Source.Connected()) return Source.PrimaryMonitor();
    const QScreen* Primary = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return Primary ? Primary->geometry() : QRect();
}

// What the last whole-screen stretch wrote and where, so that the next one into the same
// picture, untouched since (its cache key changes with every write), need only redo what
// changed on the screen.
struct TLastStretch {
    qint64 DestKey = 0;
    TRect DestRect{}, Source{};
    QRect DestClip, Readable;

    bool SameAs(const TLastStretch& Other) const {
        return DestKey == Other.DestKey && DestRect == Other.DestRect && Source == Other.Source &&
               DestClip == Other.DestClip && Readable == Other.Readable;
    }
};

TLastStretch& LastStretch() {
    static TLastStretch Last;
    return Last;
}

TRect Moved(const TRect& R, const QPoint& By) {
    return Rect(R.Left + By.x(), R.Top + By.y(), R.Right + By.x(), R.Bottom + By.y());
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

    void StretchTo(QImage& Dest, const TRect& DestRect, const QRect& DestClip, const TRect& Source) override {
        TScreenSource& Display = ScreenSource();
        const TRect OnRoot = Moved(Source.Normalized(), FOrigin);
        // Only the part on the root can be read; the rest reads as 0.
        const QRect Readable =
            QRect(QPoint(OnRoot.Left, OnRoot.Top), QPoint(OnRoot.Right - 1, OnRoot.Bottom - 1)) & Display.ReadableArea();
        const TRect InPixels = Moved(OnRoot, -Readable.topLeft());
        TLastStretch This{Dest.cacheKey(), DestRect, InPixels, DestClip, Readable};
        const bool Again = LastStretch().SameAs(This);
        LastStretch() = {};
        TPixelBuffer Pixels{};
        std::vector<QRect> Changed;
        if (Again && !Readable.isEmpty() && Display.ReadChanges(Readable, Pixels, Changed)) {
            for (const QRect& Change : Changed) {
                const QRect Area = DestAreaOf(Change, InPixels, DestRect);
                const QRect Clip = DestClip.isNull() ? Area : Area & DestClip;
                if (!Clip.isEmpty()) Stretch(Display, Pixels, InPixels, Dest, DestRect, Clip);
            }
        } else {
            if (!Readable.isEmpty()) Pixels = Display.Read(Readable);
            else if (!Display.Connected()) throw NoCanvasDrawing();
            Stretch(Display, Pixels, InPixels, Dest, DestRect, DestClip);
        }
        This.DestKey = Dest.cacheKey();
        LastStretch() = This;
    }

private:
    static void Stretch(TScreenSource& Display, const TPixelBuffer& Pixels, const TRect& SourceRect, QImage& Dest,
                        const TRect& DestRect, const QRect& DestClip) {
        TPixelBuffer To = PixelsOf(Dest);
        const QImage::Format Format = Display.ImageFormat();
        if (!Pixels.Bits) {
            const TPixelBuffer Nothing{nullptr, 0, 0, 0, To.BytesPerPixel};
            StretchNearest(Nothing, SourceRect, To, DestRect, DestClip);
        } else if (ReadDirectly(Format, Dest.format())) {
            StretchNearest(Pixels, SourceRect, To, DestRect, DestClip);
        } else {
            // Unusual pairings (a 24-bit bitmap on a 16-bit screen): converted on the way.
            QImage View(Pixels.Bits, Pixels.Width, Pixels.Height, Pixels.BytesPerLine, Format);
            if (Format == QImage::Format_Indexed8) View.setColorTable(ColorTableOf(Display.Palette()));
            StretchNearest(View, SourceRect, Dest, DestRect, DestClip);
        }
    }

    // Pairs the raw stretch takes as they are: equal formats, and the screen's 32-bit pixels
    // into a 24-bit bitmap, so a shot converts and scales in one pass.
    static bool ReadDirectly(QImage::Format ScreenFormat, QImage::Format BitmapFormat) {
        return ScreenFormat == BitmapFormat ||
               (ScreenFormat == QImage::Format_RGB32 && BitmapFormat == QImage::Format_BGR888);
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
