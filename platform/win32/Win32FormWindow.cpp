/*
 * Runs one top-level window with a fixed frame: it shows a picture kept in memory, passes mouse,
 * keyboard, close and density messages to the owner's handlers, and keeps its own tab order of
 * child windows. Messages enter through a static procedure that finds the object in the window's
 * user data and hands them to one switch; whatever the switch does not answer goes to the system's
 * default. Sizes are given for the client area, and the frame is worked out around them from
 * style, menu and density, so changing icons or menu repeats the sizing. Painting lets the owner
 * render first and then copies pixels, which come from the window's own bitmap or from memory the
 * owner lends.
 */
#include "Win32FormWindow.h"

#include <windowsx.h>
#include <algorithm>
#include "Utf16.h"
#include "Win32Control.h"
#include "Win32EventLoop.h"
#include "Win32FocusHolder.h"
#include "WindowClass.h"

namespace platform {

namespace {
// Registration, creation and the check in Of share this name. It has to stay shorter than the 32
// characters Of reads, or the comparison there would fail.
constexpr wchar_t ClassName[] = L"ScreenshotForm";

// The double click reaches the router as a second press, as it does on Linux.
void RegisterClassOnce() {
    // The static's initialiser runs once, and the comma makes it true whatever the registration
    // returns. The class starts with the default procedure; the constructor puts in the real one.
    // Without CS_DBLCLKS the system would send no double-click messages.
    static const bool Registered =
        (RegisterWindowClass(ClassName, DefWindowProcW, CS_DBLCLKS, LoadCursorW(nullptr, MAKEINTRESOURCEW(32512))), true);
    (void)Registered;
}

// WS_CLIPCHILDREN keeps the blit from painting over the child windows. Windows shows the minimise
// and maximise boxes only together with WS_SYSMENU.
DWORD StyleOf(TWin32FrameIcons Icons) {
    // A fixed frame: no sizing border, whatever icons it has.
    DWORD Style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
    if (Icons.SystemMenu) Style |= WS_SYSMENU;
    if (Icons.Minimize) Style |= WS_MINIMIZEBOX;
    if (Icons.Maximize) Style |= WS_MAXIMIZEBOX;
    return Style;
}

// The system answers 0 for a window it does not know; 96 then means unscaled.
UINT DpiOf(HWND Window) {
    const UINT Dpi = GetDpiForWindow(Window);
    return Dpi ? Dpi : 96;
}

// The class name is compared without regard to case. A name longer than the buffer is cut to 15
// characters and so cannot pass for this one.
bool IsEdit(HWND Window) {
    wchar_t Name[16] = {};
    GetClassNameW(Window, Name, 16);
    return _wcsicmp(Name, L"Edit") == 0;
}

// In screen coordinates and without the taskbar. The structure starts zeroed, so a failed query
// gives an empty rectangle at the origin.
RECT PrimaryWorkArea() {
    MONITORINFO Info{};
    Info.cbSize = sizeof Info;
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &Info);
    return Info.rcWork;
}
}  // namespace

// A mouse message carries Shift, Ctrl and the buttons in its WPARAM but not Alt, so Alt is asked
// of the keyboard state, where a negative value means the key is down.
TShiftState ShiftOfMouse(WPARAM Keys) {
    TShiftState Shift = 0;
    if (Keys & MK_SHIFT) Shift |= ssShift;
    if (Keys & MK_CONTROL) Shift |= ssCtrl;
    if (Keys & MK_LBUTTON) Shift |= ssLeft;
    if (Keys & MK_RBUTTON) Shift |= ssRight;
    if (Keys & MK_MBUTTON) Shift |= ssMiddle;
    if (GetKeyState(VK_MENU) < 0) Shift |= ssAlt;
    return Shift;
}

// For key messages, whose WPARAM holds the key code and no modifiers. GetKeyState answers as of
// the message being handled, not as of this instant.
TShiftState ShiftNow() {
    TShiftState Shift = 0;
    if (GetKeyState(VK_SHIFT) < 0) Shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0) Shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0) Shift |= ssAlt;
    return Shift;
}

// The window is created hidden and without a size; SetClientSize gives it one.
TWin32FormWindow::TWin32FormWindow(TWin32FrameIcons Icons, TWin32FormHandlers Handlers)
    : FHandlers(std::move(Handlers)) {
    RegisterClassOnce();
    FWindow = CreateWindowExW(WS_EX_CONTROLPARENT, ClassName, L"", StyleOf(Icons), CW_USEDEFAULT, CW_USEDEFAULT,
                              0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // The object goes into the user data before the procedure is exchanged, so WindowProc finds it
    // from its first message on.
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
    FDpi = DpiOf(FWindow);
    SetFrameIcons(Icons);
}

// The style is replaced as a whole, so WS_VISIBLE is carried over for a window already shown.
// SWP_FRAMECHANGED makes the system work out the frame again from the new style.
void TWin32FormWindow::SetFrameIcons(TWin32FrameIcons Icons) {
    SetWindowLongPtrW(FWindow, GWL_STYLE, static_cast<LONG_PTR>(StyleOf(Icons) | (Visible() ? WS_VISIBLE : 0)));
    SetWindowPos(FWindow, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // The system menu offers what the frame does: never sizing, minimise and maximise as asked.
    GetSystemMenu(FWindow, TRUE);
    // The reset above brings back entries an earlier call deleted, so icons can be switched on
    // again; this call then fetches the window's own copy to cut down.
    if (HMENU System = GetSystemMenu(FWindow, FALSE)) {
        DeleteMenu(System, SC_SIZE, MF_BYCOMMAND);
        if (!Icons.Minimize) DeleteMenu(System, SC_MINIMIZE, MF_BYCOMMAND);
        if (!Icons.Maximize) DeleteMenu(System, SC_MAXIMIZE, MF_BYCOMMAND);
        // Restore has a use only where the window can be minimised or maximised.
        if (!Icons.Minimize && !Icons.Maximize) DeleteMenu(System, SC_RESTORE, MF_BYCOMMAND);
    }
    // Fits the frame around the same client area under the new style; before the first sizing
    // there is nothing to keep.
    if (FClientWidth > 0) SetClientSize(FClientWidth, FClientHeight);
}

// Clearing the user data first sends the messages of destruction to the default procedure instead
// of an object being taken apart. The menu is detached because DestroyWindow destroys a menu still
// attached.
TWin32FormWindow::~TWin32FormWindow() {
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    ::SetMenu(FWindow, nullptr);
    DestroyWindow(FWindow);
    // A bitmap cannot be deleted while it is selected into a DC, so the DC gets its first bitmap
    // back before both go.
    if (FBufferDC) {
        SelectObject(FBufferDC, FBufferOld);
        DeleteDC(FBufferDC);
    }
    if (FBufferBitmap) DeleteObject(FBufferBitmap);
    if (FIcon) DestroyIcon(FIcon);
}

// The class is checked before the user data is read, since another class may keep something else
// there. The result is also null for a form whose destructor has begun.
TWin32FormWindow* TWin32FormWindow::Of(HWND Window) {
    if (!Window) return nullptr;
    wchar_t Name[32] = {};
    GetClassNameW(Window, Name, 32);
    if (std::wstring(Name) != ClassName) return nullptr;
    return reinterpret_cast<TWin32FormWindow*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
}

void TWin32FormWindow::SetTitle(const std::string& Title) { SetWindowTextW(FWindow, Widen(Title).c_str()); }

// Argb holds rows from the top down, each pixel as 0xAARRGGBB. Too few pixels or an empty size
// leaves the earlier icon in place.
void TWin32FormWindow::SetIcon(const std::vector<uint32_t>& Argb, int Width, int Height) {
    if (Argb.size() < static_cast<size_t>(Width) * static_cast<size_t>(Height) || Width <= 0 || Height <= 0) return;
    BITMAPV5HEADER Header{};
    Header.bV5Size = sizeof Header;
    Header.bV5Width = Width;
    // A negative height makes the bitmap top-down, so the rows can be copied in their own order.
    Header.bV5Height = -Height;
    Header.bV5Planes = 1;
    Header.bV5BitCount = 32;
    Header.bV5Compression = BI_BITFIELDS;
    Header.bV5RedMask = 0x00FF0000;
    Header.bV5GreenMask = 0x0000FF00;
    Header.bV5BlueMask = 0x000000FF;
    Header.bV5AlphaMask = 0xFF000000;
    void* Bits = nullptr;
    HDC Screen = GetDC(nullptr);
    HBITMAP Colour = CreateDIBSection(Screen, reinterpret_cast<BITMAPINFO*>(&Header), DIB_RGB_COLORS, &Bits, nullptr, 0);
    ReleaseDC(nullptr, Screen);
    if (!Colour) return;
    std::copy(Argb.begin(), Argb.begin() + static_cast<ptrdiff_t>(Width) * Height, static_cast<uint32_t*>(Bits));
    HBITMAP Mask = CreateBitmap(Width, Height, 1, 1, nullptr);
    ICONINFO Info{};
    Info.fIcon = TRUE;
    Info.hbmColor = Colour;
    Info.hbmMask = Mask;
    HICON Icon = CreateIconIndirect(&Info);
    // CreateIconIndirect copies both bitmaps, so they are deleted whether or not it succeeded.
    DeleteObject(Colour);
    DeleteObject(Mask);
    if (!Icon) return;
    SendMessageW(FWindow, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(Icon));
    SendMessageW(FWindow, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Icon));
    // WM_SETICON does not hand over ownership. The earlier icon is destroyed only once the window
    // uses the new one.
    if (FIcon) DestroyIcon(FIcon);
    FIcon = Icon;
}

void TWin32FormWindow::SetMenu(const std::vector<TWin32MenuItem>& Entries) {
    // The window lets go of the earlier bar before it is freed.
    ::SetMenu(FWindow, nullptr);
    if (!Entries.empty()) ::SetMenu(FWindow, FMenu.Build(Entries));
    // A menu bar takes its height from the client area, so the frame is fitted again to keep that
    // area's size.
    if (FClientWidth > 0) SetClientSize(FClientWidth, FClientHeight);
}

// Width and Height are in pixels at the density in FDpi and are remembered for later refitting.
// FSizing is raised around the calls because WM_WINDOWPOSCHANGING otherwise refuses a new size.
void TWin32FormWindow::SetClientSize(int Width, int Height) {
    FClientWidth = Width;
    FClientHeight = Height;
    const DWORD Style = static_cast<DWORD>(GetWindowLongPtrW(FWindow, GWL_STYLE));
    const DWORD ExStyle = static_cast<DWORD>(GetWindowLongPtrW(FWindow, GWL_EXSTYLE));
    RECT Frame{0, 0, Width, Height};
    AdjustWindowRectExForDpi(&Frame, Style, GetMenu(FWindow) != nullptr, ExStyle, FDpi);
    FSizing = true;
    SetWindowPos(FWindow, nullptr, 0, 0, Frame.right - Frame.left, Frame.bottom - Frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A menu bar that wraps onto more rows takes them from the client area, and one drawn at
    // another density than the window's (a system that has not rescaled its menus yet) takes
    // more or fewer: the frame grows or shrinks by the difference.
    RECT Client;
    GetClientRect(FWindow, &Client);
    // If 300 rows were asked for and a wrapped menu left 280, Missing is 20 and the frame grows by
    // 20; a negative value shrinks it.
    const int Missing = Height - (Client.bottom - Client.top);
    if (Missing != 0)
        SetWindowPos(FWindow, nullptr, 0, 0, Frame.right - Frame.left, Frame.bottom - Frame.top + Missing,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    FSizing = false;
    MakeBuffer(Width, Height);
}

void TWin32FormWindow::ClientSize(int& Width, int& Height) const {
    RECT Client;
    GetClientRect(FWindow, &Client);
    Width = Client.right - Client.left;
    Height = Client.bottom - Client.top;
}

// Centres the whole frame: one 800 wide within 0 to 1920 gets its left edge at 560. A frame larger
// than Within sticks out equally on both sides.
void TWin32FormWindow::MoveTo(const RECT& Within) {
    RECT Frame;
    GetWindowRect(FWindow, &Frame);
    const int Width = Frame.right - Frame.left, Height = Frame.bottom - Frame.top;
    const int Left = Within.left + (Within.right - Within.left - Width) / 2;
    const int Top = Within.top + (Within.bottom - Within.top - Height) / 2;
    SetWindowPos(FWindow, nullptr, Left, Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWin32FormWindow::MoveFrameTo(int Left, int Top) {
    SetWindowPos(FWindow, nullptr, Left, Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWin32FormWindow::CentreOnWorkArea() { MoveTo(PrimaryWorkArea()); }

// Without another window, or when its rectangle cannot be read, the work area serves instead.
void TWin32FormWindow::CentreOver(HWND Other) {
    RECT Around;
    if (Other && GetWindowRect(Other, &Around)) MoveTo(Around);
    else CentreOnWorkArea();
}

// Activation brings WM_SETFOCUS, where Receive passes the keyboard on to a child.
void TWin32FormWindow::Show() {
    ShowWindow(FWindow, SW_SHOW);
    SetForegroundWindow(FWindow);
}

void TWin32FormWindow::Hide() { ShowWindow(FWindow, SW_HIDE); }

bool TWin32FormWindow::Visible() const { return IsWindowVisible(FWindow) != FALSE; }

void TWin32FormWindow::MakeBuffer(int Width, int Height) {
    // At an unchanged size FPixels stays as it is, even when it points to pixels lent through
    // ShowPixels. Refitting after a menu or icon change therefore does not replace the owner's
    // picture with a white one.
    if (Width == FPixels.Width && Height == FPixels.Height && FBufferBitmap) return;
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof Info.bmiHeader;
    Info.bmiHeader.biWidth = std::max(Width, 1);
    Info.bmiHeader.biHeight = -std::max(Height, 1);
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    Info.bmiHeader.biCompression = BI_RGB;
    void* Bits = nullptr;
    HBITMAP Bitmap = CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
    if (!Bitmap) return;
    if (!FBufferDC) FBufferDC = CreateCompatibleDC(nullptr);
    // Selecting the new bitmap frees the old one for deletion. The first time, what comes out is
    // the DC's original bitmap, kept for the destructor.
    HGDIOBJ Previous = SelectObject(FBufferDC, Bitmap);
    if (FBufferBitmap) DeleteObject(FBufferBitmap);
    else FBufferOld = Previous;
    FBufferBitmap = Bitmap;
    // Four bytes a pixel need no padding: 300 pixels make a stride of 1200. An empty size gets a
    // bitmap of one pixel, yet FPixels keeps the zero, so Blit draws nothing.
    FPixels = {static_cast<uint8_t*>(Bits), std::max(Width, 1) * 4, Width, Height};
    std::fill_n(FPixels.Bits, static_cast<size_t>(FPixels.Stride) * std::max(Height, 1), uint8_t{0xFF});
    InvalidateRect(FWindow, nullptr, FALSE);
}

TWin32Pixels TWin32FormWindow::BackBuffer() const { return FPixels; }

// The pixels are not copied: the caller's memory has to stay valid until other pixels take its
// place.
void TWin32FormWindow::ShowPixels(TWin32Pixels Pixels) {
    FPixels = Pixels;
    InvalidateRect(FWindow, nullptr, FALSE);
}

// One blit of the area from the pixels in memory.
void TWin32FormWindow::Blit(HDC DC, const RECT& Area) {
    if (!FPixels.Bits) return;
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof Info.bmiHeader;
    // The row length comes from the stride, so rows longer than the visible width are still read
    // correctly.
    Info.bmiHeader.biWidth = FPixels.Stride / 4;
    Info.bmiHeader.biHeight = -FPixels.Height;
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    Info.bmiHeader.biCompression = BI_RGB;
    // Cuts the area to the picture. For a picture 200 high and an area from 50 to 80, Bottom is 80
    // and the source row below is 120.
    const LONG Right = std::min<LONG>(Area.right, FPixels.Width), Bottom = std::min<LONG>(Area.bottom, FPixels.Height);
    if (Right <= Area.left || Bottom <= Area.top) return;
    // GDI may still hold drawing meant for the bitmap; it has to land before the memory is read
    // directly.
    GdiFlush();
    // The source row is counted from the picture's bottom edge even for a top-down picture:
    // counted from the top, every area but one reaching the bottom showed other rows.
    SetDIBitsToDevice(DC, Area.left, Area.top, static_cast<DWORD>(Right - Area.left), static_cast<DWORD>(Bottom - Area.top),
                      Area.left, FPixels.Height - Bottom, 0, static_cast<UINT>(FPixels.Height), FPixels.Bits, &Info,
                      DIB_RGB_COLORS);
}

// Only marks the area for a later WM_PAINT; FlushNow draws at once.
void TWin32FormWindow::Invalidate(const RECT& Area) { InvalidateRect(FWindow, &Area, FALSE); }

// Shows the pixels as they stand, without BeforePaint, and leaves areas marked for WM_PAINT
// marked.
void TWin32FormWindow::FlushNow(const RECT& Area) {
    HDC DC = GetDC(FWindow);
    Blit(DC, Area);
    ReleaseDC(FWindow, DC);
}

void TWin32FormWindow::Paint() {
    // Runs before BeginPaint, so that areas invalidated while rendering still join this paint's
    // update region.
    if (FHandlers.BeforePaint) FHandlers.BeforePaint();
    PAINTSTRUCT Paint;
    HDC DC = BeginPaint(FWindow, &Paint);
    Blit(DC, Paint.rcPaint);
    EndPaint(FWindow, &Paint);
}

// A window already in the chain keeps its place.
void TWin32FormWindow::JoinTabOrder(HWND Child) {
    if (std::find(FTabChain.begin(), FTabChain.end(), Child) == FTabChain.end()) FTabChain.push_back(Child);
}

// Child is taken out first, so it moves instead of standing twice, and Previous is added if
// missing. With A, B, C in the chain, placing C after A gives A, C, B. The position is looked up
// after both changes, which would invalidate an earlier iterator.
void TWin32FormWindow::FollowInTabOrder(HWND Child, HWND Previous) {
    LeaveTabOrder(Child);
    JoinTabOrder(Previous);
    const auto After = std::find(FTabChain.begin(), FTabChain.end(), Previous);
    FTabChain.insert(After == FTabChain.end() ? After : After + 1, Child);
    // The z-order follows, as screen readers walk it.
    SetWindowPos(Child, Previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWin32FormWindow::LeaveTabOrder(HWND Child) { std::erase(FTabChain, Child); }

// A window being shown gives the keyboard to its first field, never to a windowless control's
// focus holder; the cursor stands after the field's text, as a line edit's does on Linux.
void TWin32FormWindow::FocusFirstField() {
    for (HWND Child : FTabChain)
        if (IsWindowVisible(Child) && IsWindowEnabled(Child) && !IsFocusHolder(Child)) {
            ::SetFocus(Child);
            if (IsEdit(Child)) {
                // An equal start and end select nothing and just place the cursor.
                const LPARAM End = GetWindowTextLengthW(Child);
                SendMessageW(Child, EM_SETSEL, static_cast<WPARAM>(End), End);
            }
            return;
        }
}

// Hidden and disabled windows are passed over, but focus holders take part here, unlike in
// FocusFirstField. False means there was no window to go to.
bool TWin32FormWindow::MoveFocus(bool Forward) {
    std::vector<HWND> Usable;
    for (HWND Child : FTabChain)
        if (IsWindowVisible(Child) && IsWindowEnabled(Child)) Usable.push_back(Child);
    if (Usable.empty()) return false;
    const HWND Focus = GetFocus();
    // The focus may be in a window inside a chain member, which then counts as the current one.
    auto It = std::find_if(Usable.begin(), Usable.end(), [Focus](HWND Child) { return Child == Focus || IsChild(Child, Focus); });
    size_t Next = 0;
    if (It == Usable.end()) Next = Forward ? 0 : Usable.size() - 1;
    else {
        const size_t At = static_cast<size_t>(It - Usable.begin());
        // Wraps at both ends. Adding the size before subtracting keeps the unsigned value from
        // going below zero: back from 0 of 3 is (0 + 2) % 3, the last.
        Next = Forward ? (At + 1) % Usable.size() : (At + Usable.size() - 1) % Usable.size();
    }
    HWND Target = Usable[Next];
    ::SetFocus(Target);
    // As the dialog manager does: a field reached with Tab has its text selected.
    if (IsEdit(Target)) SendMessageW(Target, EM_SETSEL, 0, -1);
    return true;
}

// The capture keeps moves and the release coming while the pointer is outside the window; the
// coordinates are read as signed because they can then be negative.
void TWin32FormWindow::Press(LPARAM At, WPARAM Keys, TMouseButton Button, bool Double) {
    SetCapture(FWindow);
    TShiftState Shift = ShiftOfMouse(Keys);
    if (Double) Shift |= ssDouble;
    if (FHandlers.MouseDown) FHandlers.MouseDown(GET_X_LPARAM(At), GET_Y_LPARAM(At), Button, Shift, Double);
}

void TWin32FormWindow::Release(LPARAM At, WPARAM Keys, TMouseButton Button) {
    // The keys of a release message name the buttons still down: with left and right pressed,
    // letting go of left leaves MK_RBUTTON set, and the capture stays until right is up too.
    const bool AllUp = (Keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0;
    if (AllUp && GetCapture() == FWindow) ReleaseCapture();
    if (FHandlers.MouseUp) FHandlers.MouseUp(GET_X_LPARAM(At), GET_Y_LPARAM(At), Button, ShiftOfMouse(Keys), AllUp);
}

void TWin32FormWindow::Move(LPARAM At, WPARAM Keys) {
    // The system reports one leave per request, so WM_MOUSELEAVE clears the flag and the next move
    // asks again. A failed request leaves it false and is retried.
    if (!FTrackingLeave) {
        TRACKMOUSEEVENT Track{};
        Track.cbSize = sizeof Track;
        Track.dwFlags = TME_LEAVE;
        Track.hwndTrack = FWindow;
        FTrackingLeave = TrackMouseEvent(&Track) != FALSE;
    }
    if (FHandlers.MouseMove) FHandlers.MouseMove(GET_X_LPARAM(At), GET_Y_LPARAM(At), ShiftOfMouse(Keys));
}

LRESULT CALLBACK TWin32FormWindow::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    auto* Form = reinterpret_cast<TWin32FormWindow*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
    if (!Form) return DefWindowProcW(Window, Message, WParam, LParam);
    return Form->Receive(Message, WParam, LParam);
}

// A case that returns has dealt with the message; one that breaks lets the default procedure act
// as well.
LRESULT TWin32FormWindow::Receive(UINT Message, WPARAM WParam, LPARAM LParam) {
    switch (Message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;   // the blit covers all of it
    case WM_LBUTTONDOWN: Press(LParam, WParam, mbLeft, false); return 0;
    case WM_RBUTTONDOWN: Press(LParam, WParam, mbRight, false); return 0;
    case WM_MBUTTONDOWN: Press(LParam, WParam, mbMiddle, false); return 0;
    case WM_LBUTTONDBLCLK: Press(LParam, WParam, mbLeft, true); return 0;
    case WM_RBUTTONDBLCLK: Press(LParam, WParam, mbRight, true); return 0;
    case WM_MBUTTONDBLCLK: Press(LParam, WParam, mbMiddle, true); return 0;
    case WM_LBUTTONUP: Release(LParam, WParam, mbLeft); return 0;
    case WM_RBUTTONUP: Release(LParam, WParam, mbRight); return 0;
    case WM_MBUTTONUP: Release(LParam, WParam, mbMiddle); return 0;
    case WM_MOUSEMOVE: Move(LParam, WParam); return 0;
    case WM_MOUSELEAVE:
        FTrackingLeave = false;
        if (FHandlers.MouseLeave) FHandlers.MouseLeave();
        return 0;
    case WM_COMMAND:
        // No window handle in LParam means a menu command; otherwise it is a control's
        // notification and goes on to the reflection below.
        if (LParam == 0) {
            FMenu.Command(LOWORD(WParam));
            return 0;
        }
        [[fallthrough]];
    case WM_NOTIFY:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        LRESULT Result = 0;
        // A message the control does not take falls to the default procedure, which for the colour
        // messages supplies the system's brush.
        if (TWin32Control::Reflect(Message, WParam, LParam, Result)) return Result;
        break;
    }
    case WM_KEYDOWN:
        if (FHandlers.KeyDown) FHandlers.KeyDown(static_cast<int>(WParam), ShiftNow());
        return 0;
    // The frame has no sizing border, but another program (a window tiler, an X window manager
    // under Wine) may still ask for another size: the form keeps its own, as on Linux.
    case WM_WINDOWPOSCHANGING:
        // Minimising and restoring stay the system's.
        if (!FSizing && !(GetWindowLongPtrW(FWindow, GWL_STYLE) & (WS_MINIMIZE | WS_MAXIMIZE)))
            reinterpret_cast<WINDOWPOS*>(LParam)->flags |= SWP_NOSIZE;
        break;
    case WM_CLOSE:
        if (FHandlers.CloseRequested) FHandlers.CloseRequested();
        return 0;
    case WM_ACTIVATE:
        // Remembers the child that had the keyboard. On the way back the default procedure focuses
        // the form itself, and WM_SETFOCUS passes the focus on to that child.
        if (LOWORD(WParam) == WA_INACTIVE) {
            const HWND Focus = GetFocus();
            if (Focus && IsChild(FWindow, Focus)) FLastFocus = Focus;
        }
        break;
    case WM_SETFOCUS:
        // The remembered handle may since have been destroyed or hidden, hence the checks.
        if (FLastFocus && IsChild(FWindow, FLastFocus) && IsWindowVisible(FLastFocus)) ::SetFocus(FLastFocus);
        else FocusFirstField();
        return 0;
    case WM_GETOBJECT:
        if (FHandlers.AccessibleObject)
            if (const LRESULT Answer = FHandlers.AccessibleObject(WParam, LParam)) return Answer;
        break;
    case WM_DPICHANGED: {
        // The new density comes with the message: a window told of it before the system
        // reports it (or by a program of the test's) still rescales.
        FDpi = HIWORD(WParam) ? HIWORD(WParam) : 96;
        const RECT Suggested = *reinterpret_cast<const RECT*>(LParam);
        // FDpi is set before the handler runs, since sizing the client area from there reads it.
        if (FHandlers.DpiChanged) FHandlers.DpiChanged(FDpi, Suggested);
        else {
            // Without the flag, WM_WINDOWPOSCHANGING would strip the suggested size and let only
            // the move through.
            FSizing = true;
            SetWindowPos(FWindow, nullptr, Suggested.left, Suggested.top, Suggested.right - Suggested.left,
                         Suggested.bottom - Suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
            FSizing = false;
        }
        return 0;
    }
    case WM_ENTERMENULOOP:
        // The menu runs a message loop of its own inside the system, so the event loop, if there
        // is one, is told when that begins and ends.
        if (TWin32EventLoop* Loop = TWin32EventLoop::Current()) Loop->MenuLoopEntered();
        break;
    case WM_EXITMENULOOP:
        if (TWin32EventLoop* Loop = TWin32EventLoop::Current()) Loop->MenuLoopLeft();
        break;
    default:
        break;
    }
    return DefWindowProcW(FWindow, Message, WParam, LParam);
}

}  // namespace platform
