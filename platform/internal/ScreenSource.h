#pragma once
// Layer-internal: the screen behind GetDC(0) and Screen, as every back end gives it.
#include <QImage>
#include <QRect>
#include <vector>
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
    virtual QRect Root() = 0;
    // The pixel format a screen-compatible bitmap takes (follows the display's depth).
    virtual TPixelFormat PixelFormat() = 0;
    // pf8bit: the colormap's 256 entries as 0x00BBGGRR; empty otherwise.
    virtual std::vector<TColor> Palette() = 0;
    // The QImage format of the pixels Read returns; Format_Invalid when unsupported.
    virtual QImage::Format ImageFormat() = 0;
    // Area (within Root) in the source's pixel layout, valid until the next Read.
    // Throws NoCanvasDrawing() when the screen cannot be read.
    virtual TPixelBuffer Read(const QRect& Area) = 0;
};

// The process's one source, made on first use and never destroyed (a back end may be reached
// from Qt's post routines, even from another static's destructor at exit).
TScreenSource& ScreenSource();

}  // namespace platform
