#pragma once
// Layer-internal: the screen behind GetDC(0) and Screen, as every back end gives it.
#include <QImage>
#include <QRect>
#include <string>
#include <vector>
#include "Dispatch.h"
#include "Graphics.h"
#include "PixelBuffer.h"

namespace platform {

class TScreenSource {
public:
    virtual ~TScreenSource() = default;

    // False where there is no screen to read (no server or compositor answers).
    virtual bool Connected() = 0;
    // The primary monitor, asked anew at each call; empty where there is no screen.
    virtual QRect PrimaryMonitor() = 0;
    // The area Read accepts, as of the last PrimaryMonitor call.
    virtual QRect ReadableArea() = 0;
    // The pixel format a screen-compatible bitmap takes (follows the display's depth).
    virtual TPixelFormat PixelFormat() = 0;
    // pf8bit: the colormap's 256 entries as 0x00BBGGRR; empty otherwise.
    virtual std::vector<TColor> Palette() = 0;
    // The QImage format of the pixels Read returns; Format_Invalid when unsupported.
    virtual QImage::Format ImageFormat() = 0;
    // Area (within ReadableArea) in the source's pixel layout, valid until the next Read.
    // Throws NoCanvasDrawing() when the screen cannot be read.
    virtual TPixelBuffer Read(const QRect& Area) = 0;
    // Area read again where the source can tell what changed on the screen since its last read
    // of that same area: only the changed parts are read, into the pixels handed out then (now
    // Pixels), and Changed lists them in Area's coordinates (empty: nothing changed). False
    // where it cannot tell (no earlier read of that area, no way to follow changes): Read then.
    virtual bool ReadChanges(const QRect& Area, TPixelBuffer& Pixels, std::vector<QRect>& Changed) {
        (void)Area, (void)Pixels, (void)Changed;
        return false;
    }

    // A shot takes the whole-screen context. A source that needs the desktop's consent gets it
    // here, and takes the picture the shot then reads: a shot of the user's waits while the
    // desktop asks (events go on), a tick does not. Throws EAbort for a shot to be skipped
    // quietly (the desktop is asking, or a refusal already shown in this series), the refusal
    // itself, or NoCanvasDrawing().
    virtual void BeginShot(TEventOrigin Origin) { (void)Origin; }
    // A timer starts: a series of shots follows. A source that asks asks now, ahead of its ticks.
    virtual void SeriesStarted() {}
    // Which back end, for the log line.
    virtual std::string Name() const = 0;
};

// The log line, on stderr, only where SCREENSHOT_LOG_SCREEN is set (and not 0).
void LogScreen(const std::string& Line);

// The process's one source, made on first use and never destroyed (a back end may be reached
// from Qt's post routines, even from another static's destructor at exit).
TScreenSource& ScreenSource();

}  // namespace platform
