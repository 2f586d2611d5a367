#pragma once
// The whole-screen drawing context.
#include "Graphics.h"

// Window 0: a context over the whole screen whose origin is the primary display's top-left.
// Returns nullptr where no screen can be had (for instance without an X server).
HDC GetDC(int Window);
int ReleaseDC(int Window, HDC Context);
