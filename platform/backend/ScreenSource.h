#pragma once
// Layer-internal: the screen behind GetDC(0) and Screen, as every back end gives it. Areas are
// in the coordinates of the whole desktop; no toolkit or windowing type appears here.
#include <optional>
#include <string>
#include <vector>
#include "Dispatch.h"
#include "Graphics.h"
#include "PixelStore.h"

namespace platform {

// How the pixels Read hands out are laid out: a bitmap's format, its bytes as Graphics.h
// gives them (pf8bit indexes Palette()), with one more 32-bit layout for a screen of ten bits
// a channel.
struct TPixelLayout {
    TPixelFormat Format = pf32bit;
    // pf32bit only: little-endian words of 2-10-10-10 bits (unused, red, green, blue) instead
    // of B, G, R, unused bytes.
    bool TenBitChannels = false;
    bool operator==(const TPixelLayout&) const = default;
};

class TScreenSource {
public:
    virtual ~TScreenSource() = default;

    // False where there is no screen to read: no server or compositor answers, or none offers
    // a way to read it.
    virtual bool Connected() = 0;
    // The primary monitor, asked anew at each call; empty where there is no screen.
    virtual TRect PrimaryMonitor() = 0;
    // The area Read accepts, as of the last PrimaryMonitor call.
    virtual TRect ReadableArea() = 0;
    // The pixel format a screen-compatible bitmap takes (follows the display's depth).
    virtual TPixelFormat PixelFormat() = 0;
    // pf8bit: the colormap's 256 entries as 0x00BBGGRR; empty otherwise.
    virtual std::vector<TColor> Palette() = 0;
    // The layout of the pixels Read returns; none where the screen's is one the layer cannot
    // read (Read then throws).
    virtual std::optional<TPixelLayout> PixelLayout() = 0;
    // Area (within ReadableArea) in PixelLayout(), valid until the next Read.
    // Throws NoCanvasDrawing() when the screen cannot be read.
    virtual TPixelBuffer Read(const TRect& Area) = 0;
    // Area scaled to Width x Height by nearest neighbour, each pixel the one StretchNearest
    // picks, where the source can scale it for less than Read and the stretch cost; valid until
    // the next read. ReadChanges then reads only the changed parts, into pixels of Area's size.
    // False where it cannot or would not: Read then.
    virtual bool ReadScaled(const TRect& Area, int Width, int Height, TPixelBuffer& Pixels) {
        (void)Area, (void)Width, (void)Height, (void)Pixels;
        return false;
    }
    // Area read again where the source can tell what changed on the screen since its last read
    // of that same area: only the changed parts are read, into the pixels handed out then (now
    // Pixels), and Changed lists them in Area's coordinates (empty: nothing changed). False
    // where it cannot tell (no earlier read of that area, no way to follow changes): Read then.
    virtual bool ReadChanges(const TRect& Area, TPixelBuffer& Pixels, std::vector<TRect>& Changed) {
        (void)Area, (void)Pixels, (void)Changed;
        return false;
    }

    // A shot takes the whole-screen context. A source that needs the desktop's consent gets it
    // here, and takes the picture the shot then reads: a shot of the user's waits while the
    // desktop asks (events go on), a tick does not. Throws EAbort for a shot to be skipped
    // quietly (the desktop is asking, or a refusal already shown in this series), the refusal
    // itself, or NoCanvasDrawing().
    virtual void BeginShot(TEventOrigin Origin) { (void)Origin; }
    // A series of shots is starting. A source that asks asks now, ahead of its ticks.
    virtual void SeriesStarted() {}
    // Which back end, for the log line.
    virtual std::string Name() const = 0;
};

// The log line, on stderr, only where SCREENSHOT_LOG_SCREEN is set (and not 0).
void LogScreen(const std::string& Line);

// The process's one source, made on first use and never destroyed (a back end may be reached
// from the toolkit's exit routines, even from another static's destructor at exit).
TScreenSource& ScreenSource();

}  // namespace platform
