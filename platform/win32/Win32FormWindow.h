#pragma once
// A form's top-level window: a fixed frame with the border icons the form asks for, its menu
// bar, and a client area that shows the form's back buffer with one blit and hands the mouse
// to the portable router.
#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "Classes.h"
#include "Win32Menu.h"

namespace platform {

struct TWin32FormHandlers {
    std::function<void(int X, int Y, TMouseButton Button, TShiftState Shift, bool Double)> MouseDown;
    std::function<void(int X, int Y, TMouseButton Button, TShiftState Shift, bool AllButtonsUp)> MouseUp;
    std::function<void(int X, int Y, TShiftState Shift)> MouseMove;
    std::function<void()> MouseLeave;
    // The frame's close button, Alt+F4 or the system menu's close: the form decides.
    std::function<void()> CloseRequested;
    // A key pressed while the form itself (no control of it) has the keyboard.
    std::function<void(int Key, TShiftState Shift)> KeyDown;
    // Before a paint puts the pixels on screen: what waits to be drawn into them is drawn now.
    std::function<void()> BeforePaint;
    // A screen reader asks for the window's object (WM_GETOBJECT): the answer, or 0 for the system's.
    std::function<LRESULT(WPARAM Flags, LPARAM Object)> AccessibleObject;
    // The window is now on a desktop of Dpi pixels per inch (moved to another monitor, or the
    // scale changed); Suggested is the frame the system proposes there.
    std::function<void(UINT Dpi, const RECT& Suggested)> DpiChanged;
};

struct TWin32FrameIcons {
    bool SystemMenu = true, Minimize = true, Maximize = true;
};

// 32-bit pixels, rows top-down, as the portable core draws them (blue, green, red, unused).
struct TWin32Pixels {
    uint8_t* Bits = nullptr;
    int Stride = 0, Width = 0, Height = 0;
};

class TWin32FormWindow {
public:
    TWin32FormWindow(TWin32FrameIcons Icons, TWin32FormHandlers Handlers);
    ~TWin32FormWindow();
    TWin32FormWindow(const TWin32FormWindow&) = delete;
    TWin32FormWindow& operator=(const TWin32FormWindow&) = delete;

    HWND Handle() const { return FWindow; }
    // The form window a handle belongs to, or nullptr.
    static TWin32FormWindow* Of(HWND Window);

    // Pixels per inch of the monitor the window is on (96 at 100 %).
    UINT Dpi() const { return FDpi; }

    void SetTitle(const std::string& Title);
    // The frame's buttons; the frame never takes a sizing border.
    void SetFrameIcons(TWin32FrameIcons Icons);
    // A 32-bit picture with alpha (0xAARRGGBB), rows top-down.
    void SetIcon(const std::vector<uint32_t>& Argb, int Width, int Height);
    void SetMenu(const std::vector<TWin32MenuItem>& Entries);
    // The client area's size; the frame grows around it, by a second menu row where the bar wraps.
    void SetClientSize(int Width, int Height);
    void ClientSize(int& Width, int& Height) const;
    void MoveFrameTo(int Left, int Top);
    // Centred on the primary monitor's work area, or over another window.
    void CentreOnWorkArea();
    void CentreOver(HWND Other);
    void Show();
    void Hide();
    bool Visible() const;

    // The back buffer, the size of the client area: the window's own until another is given.
    TWin32Pixels BackBuffer() const;
    // Pixels the window shows from now on instead (kept by the caller, the client area's size).
    void ShowPixels(TWin32Pixels Pixels);
    // The area of the back buffer that changed goes to the screen at the next paint, or now.
    void Invalidate(const RECT& Area);
    void FlushNow(const RECT& Area);

    // The tab order of the form's windowed children; Tab moves along it (Shift+Tab back).
    void SetTabOrder(std::vector<HWND> Chain) { FTabChain = std::move(Chain); }
    // Child comes after Previous in the tab order (leaving its earlier place).
    void FollowInTabOrder(HWND Child, HWND Previous);
    // Child takes Tab at the end of the order, where it has no place yet.
    void JoinTabOrder(HWND Child);
    void LeaveTabOrder(HWND Child);
    bool MoveFocus(bool Forward);

private:
    static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
    LRESULT Receive(UINT Message, WPARAM WParam, LPARAM LParam);
    void MakeBuffer(int Width, int Height);
    void Paint();
    void Press(LPARAM At, WPARAM Keys, TMouseButton Button, bool Double);
    void Release(LPARAM At, WPARAM Keys, TMouseButton Button);
    void Move(LPARAM At, WPARAM Keys);
    void MoveTo(const RECT& Within);
    void Blit(HDC DC, const RECT& Area);
    void FocusFirstField();

    HWND FWindow = nullptr;
    TWin32FormHandlers FHandlers;
    TWin32MenuBar FMenu;
    HICON FIcon = nullptr;
    HDC FBufferDC = nullptr;
    HBITMAP FBufferBitmap = nullptr;
    HGDIOBJ FBufferOld = nullptr;
    TWin32Pixels FPixels;
    int FClientWidth = 0, FClientHeight = 0;
    UINT FDpi = 96;
    // Set while SetClientSize sizes the frame: no one else changes the size of a form's window.
    bool FSizing = false;
    bool FTrackingLeave = false;
    std::vector<HWND> FTabChain;
    // The child that had the keyboard when the window was left, given it back on return.
    HWND FLastFocus = nullptr;
};

// The mouse buttons and modifier keys of a mouse message's wParam, in the layer's terms.
TShiftState ShiftOfMouse(WPARAM Keys);
// The modifier keys held now.
TShiftState ShiftNow();

}  // namespace platform
