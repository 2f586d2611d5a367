#pragma once
// Layer-internal: the X screen behind GetDC(0) and Screen, read through Qt's own X connection
// (so a read is ordered after the program's own painting).
#include <QImage>
#include <QRect>
#include <memory>
#include <vector>
#include "Graphics.h"
#include "PixelBuffer.h"

class TScreenSource {
public:
    // The process's one source. It follows Qt's connection and lets go of its shared memory
    // when the application object goes away.
    static TScreenSource& Instance();
    ~TScreenSource();
    TScreenSource(const TScreenSource&) = delete;
    TScreenSource& operator=(const TScreenSource&) = delete;

    // False without an X server (Qt's offscreen platform, no application object).
    bool Connected();
    // The whole root window, at 0, 0, as of the last PrimaryMonitor call.
    QRect Root();
    // The RandR primary monitor, else the first monitor, else the root: one query per call.
    QRect PrimaryMonitor();
    TPixelFormat PixelFormat();
    // pf8bit: the colormap's 256 entries as 0x00BBGGRR; empty otherwise.
    std::vector<TColor> Palette();
    // The QImage format of the pixels Read returns; Format_Invalid when unsupported.
    QImage::Format ImageFormat();
    // Area (within the root) in the server's pixel layout, valid until the next Read.
    // Throws NoCanvasDrawing() when the screen cannot be read.
    TPixelBuffer Read(const QRect& Area);

private:
    TScreenSource();
    struct TState;
    TState* Attach();
    void Forget();
    static void ForgetAtExit();
    std::unique_ptr<TState> F;
};
