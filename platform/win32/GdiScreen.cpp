/*
 * Copies the desktop's pixels with GDI into a memory bitmap and answers where the monitors lie and
 * how the screen stores its colours. A screen context is taken for one call and given back at its
 * end; what stays between calls is the DIB section in TKept, reused while the size asked for is
 * the same and made anew otherwise. Calls that deal in coordinates first switch the thread to
 * physical pixels, so the rectangles of PrimaryMonitor and ReadableArea match what Read copies.
 * The rows Read hands out lie in that DIB section, so the next Read overwrites or frees them.
 */
#include "GdiScreen.h"

#include <windows.h>

namespace platform {

namespace {

// Physical pixels while it lives, whatever the process declared: a desktop scaled to 150 %
// still gives all its pixels. Windows before 10 1607 has no such call; the manifest serves.
class TPhysicalPixels {
public:
    TPhysicalPixels() {
        using TSetContext = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
        const HMODULE User = ::GetModuleHandleW(L"user32.dll");
        // Looked up at run time, so the program still loads where user32 lacks the function; FSet
        // is null there and the object does nothing.
        FSet = User ? reinterpret_cast<TSetContext>(
                          reinterpret_cast<void*>(::GetProcAddress(User, "SetThreadDpiAwarenessContext")))
                    : nullptr;
        // The call returns the thread's previous context, or null when it fails, and the
        // destructor puts back only a non-null one.
        if (FSet) FEarlier = FSet(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    }
    ~TPhysicalPixels() {
        if (FSet && FEarlier) FSet(FEarlier);
    }
    TPhysicalPixels(const TPhysicalPixels&) = delete;
    TPhysicalPixels& operator=(const TPhysicalPixels&) = delete;

private:
    DPI_AWARENESS_CONTEXT(WINAPI* FSet)(DPI_AWARENESS_CONTEXT) = nullptr;
    DPI_AWARENESS_CONTEXT FEarlier = nullptr;
};

// Holds the whole screen's DC for one scope. A DC from GetDC goes back through ReleaseDC, not
// DeleteDC.
class TScreenContext {
public:
    TScreenContext() : FDC(::GetDC(nullptr)) {}
    ~TScreenContext() {
        if (FDC) ::ReleaseDC(nullptr, FDC);
    }
    TScreenContext(const TScreenContext&) = delete;
    TScreenContext& operator=(const TScreenContext&) = delete;
    ::HDC Get() const { return FDC; }

private:
    ::HDC FDC;
};

TRect RectOf(const RECT& R) { return TRect{int(R.left), int(R.top), int(R.right), int(R.bottom)}; }

// Found carries the address of the caller's RECT. FALSE ends the enumeration at the primary
// monitor; if none is marked, the RECT keeps its zeros and PrimaryMonitor returns an empty area.
BOOL CALLBACK FindPrimary(HMONITOR Monitor, ::HDC, LPRECT, LPARAM Found) {
    MONITORINFO Info{};
    // GetMonitorInfoW fails unless the size is filled in beforehand.
    Info.cbSize = sizeof Info;
    if (::GetMonitorInfoW(Monitor, &Info) && (Info.dwFlags & MONITORINFOF_PRIMARY)) {
        *reinterpret_cast<RECT*>(Found) = Info.rcMonitor;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// The DIB section and the memory context it is selected into, kept between reads.
struct TGdiScreen::TKept {
    ::HDC Memory = nullptr;
    HBITMAP Bitmap = nullptr;
    HGDIOBJ Earlier = nullptr;
    void* Bits = nullptr;
    int Width = 0, Height = 0;

    ~TKept() { Release(); }
    void Release() {
        // The bitmap must leave the context before it is deleted: GDI does not delete one that is
        // still selected.
        if (Memory && Earlier) ::SelectObject(Memory, Earlier);
        if (Bitmap) ::DeleteObject(Bitmap);
        if (Memory) ::DeleteDC(Memory);
        Memory = nullptr, Bitmap = nullptr, Earlier = nullptr, Bits = nullptr, Width = Height = 0;
    }
    // On true, Bits points at W x H pixels selected into Memory. On false everything is null
    // again, so the next call starts from nothing.
    bool Make(::HDC Screen, int W, int H) {
        if (Bitmap && W == Width && H == Height) return true;
        Release();
        BITMAPINFO Info{};
        Info.bmiHeader.biSize = sizeof Info.bmiHeader;
        Info.bmiHeader.biWidth = W;
        Info.bmiHeader.biHeight = -H;  // top-down rows
        Info.bmiHeader.biPlanes = 1;
        Info.bmiHeader.biBitCount = 32;
        Info.bmiHeader.biCompression = BI_RGB;
        Memory = ::CreateCompatibleDC(Screen);
        Bitmap = Memory ? ::CreateDIBSection(Screen, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0) : nullptr;
        Earlier = Bitmap ? ::SelectObject(Memory, Bitmap) : nullptr;
        if (!Earlier || !Bits) {
            Release();
            return false;
        }
        Width = W, Height = H;
        return true;
    }
};

TGdiScreen::TGdiScreen() : FKept(std::make_unique<TKept>()) {}
TGdiScreen::~TGdiScreen() = default;

bool TGdiScreen::Connected() { return TScreenContext().Get() != nullptr; }

TRect TGdiScreen::PrimaryMonitor() {
    const TPhysicalPixels Physical;
    RECT Found{};
    ::EnumDisplayMonitors(nullptr, nullptr, FindPrimary, reinterpret_cast<LPARAM>(&Found));
    return RectOf(Found);
}

TRect TGdiScreen::ReadableArea() {
    const TPhysicalPixels Physical;
    const int Left = ::GetSystemMetrics(SM_XVIRTUALSCREEN), Top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    // The origin is negative when a monitor lies left of or above the primary one: with two
    // 1920-wide monitors, the second on the left, Left is -1920, the width 3840 and the right edge
    // 1920.
    return TRect{Left, Top, Left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN), Top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

TPixelFormat TGdiScreen::PixelFormat() {
    const TScreenContext Screen;
    if (!Screen.Get()) return pf24bit;
    // The depth is the bits of all planes together: 32 bits in 1 plane give 32, which passes every
    // test below and ends as pf24bit.
    const int Bits = ::GetDeviceCaps(Screen.Get(), BITSPIXEL) * ::GetDeviceCaps(Screen.Get(), PLANES);
    if (Bits <= 8) return pf8bit;
    if (Bits == 15) return pf15bit;
    if (Bits == 16) return pf16bit;
    return pf24bit;
}

std::vector<TColor> TGdiScreen::Palette() {
    if (PixelFormat() != pf8bit) return {};
    const TScreenContext Screen;
    PALETTEENTRY Entries[256]{};
    ::GetSystemPaletteEntries(Screen.Get(), 0, 256, Entries);
    std::vector<TColor> Colours;
    // Red goes lowest: red 255, green 128, blue 0 give 0x000080FF.
    for (const PALETTEENTRY& E : Entries) Colours.push_back(TColor(E.peRed | E.peGreen << 8 | E.peBlue << 16));
    return Colours;
}

std::optional<TPixelLayout> TGdiScreen::PixelLayout() { return TPixelLayout{pf32bit, false}; }

TPixelBuffer TGdiScreen::Read(const TRect& Area) {
    const TPhysicalPixels Physical;
    const TScreenContext Screen;
    if (!Screen.Get() || Area.Width() <= 0 || Area.Height() <= 0 || !FKept->Make(Screen.Get(), Area.Width(), Area.Height()))
        throw NoCanvasDrawing();
    if (!::BitBlt(FKept->Memory, 0, 0, Area.Width(), Area.Height(), Screen.Get(), Area.Left, Area.Top,
                  SRCCOPY | CAPTUREBLT))
        throw NoCanvasDrawing();
    // GDI may batch: the bits are read right after.
    ::GdiFlush();
    // Rows of 32-bit pixels need no padding, so the stride is the width times 4: 7680 bytes for
    // 1920 pixels.
    return TPixelBuffer{static_cast<uint8_t*>(FKept->Bits), Area.Width() * 4, Area.Width(), Area.Height(), 4};
}

}  // namespace platform
