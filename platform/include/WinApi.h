#pragma once
// The whole-screen drawing context.
#include "Graphics.h"

namespace platform {

// Window 0: a context over the whole screen whose origin is the primary display's top-left.
// Returns nullptr where no screen can be had (for instance without an X server).
HDC GetDC(int Window);
int ReleaseDC(int Window, HDC Context);

// A temporary canvas over the whole-screen context (GetDC(0)), a CopyRect source. When it goes,
// however its scope ends, the canvas lets go of the context first, then the context is released.
class TScreenCanvas : public TCanvas {
public:
    TScreenCanvas();
    ~TScreenCanvas();
    TScreenCanvas(const TScreenCanvas&) = delete;
    TScreenCanvas& operator=(const TScreenCanvas&) = delete;
};

}  // namespace platform
