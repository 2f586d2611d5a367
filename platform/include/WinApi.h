#pragma once
// The whole-screen drawing context.
#include "Graphics.h"

namespace platform {

// Window 0: a context over the whole screen whose origin is the primary display's top-left.
// Returns nullptr where no screen can be had (for instance without an X server). Where the
// desktop asks the user first (the portal of a Wayland desktop), the first context of a run
// asks: a click's waits for the answer while events go on, a tick's does not. It throws EAbort
// for a shot to be skipped quietly (the question is open, or a refusal was already shown in
// this series) and an Exception when the user refused.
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
