// The Win32 form's back buffer, and its window's pixels as the window system holds them.
#include "SurfaceView.h"

#include <windows.h>

#include "Win32Form.h"

namespace surface {

platform::TPixelStore& Buffer(platform::TForm& Form) { return platform::Win32FormOf(Form)->Buffer(); }

platform::TColor OnScreen(platform::TForm& Form, int X, int Y) {
    const HWND Window = platform::Win32FormOf(Form)->Handle();
    HDC DC = GetDC(Window);
    const COLORREF Shown = GetPixel(DC, X, Y);
    ReleaseDC(Window, DC);
    return platform::TColor(Shown);
}

void Expose(platform::TForm& Form) {
    RedrawWindow(platform::Win32FormOf(Form)->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

}  // namespace surface
