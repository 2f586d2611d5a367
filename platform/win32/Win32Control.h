#pragma once
// A native child window standing for a windowed control: what every kind shares, and the
// notifications its form window hands back to it.
#include <windows.h>
#include <string>

namespace platform {

class TWin32Control {
public:
    virtual ~TWin32Control();
    TWin32Control(const TWin32Control&) = delete;
    TWin32Control& operator=(const TWin32Control&) = delete;

    HWND Handle() const { return FWindow; }
    // The control object behind a child window of ours, or nullptr.
    static TWin32Control* Of(HWND Window);

    // Into Parent's client area (a form window's), at the given bounds.
    void Place(HWND Parent);
    void SetBounds(int Left, int Top, int Width, int Height);
    void SetVisible(bool Visible);
    void SetEnabled(bool Enabled);
    void SetFont(HFONT Font);
    void SetFocus();
    bool Focused() const;
    void SetText(const std::string& Text);
    std::string Text() const;

    // Child windows need a parent from their creation: a control not yet on a form waits in
    // this hidden window of the thread's, never a window of its own.
    static HWND ParkingWindow();

    // A control's notification that reached a window of ours (WM_COMMAND, WM_NOTIFY,
    // WM_CTLCOLOR*), handed to the control it came from; true with Result when it took it.
    // Some controls keep notifying the parent they were made in, the parking window.
    static bool Reflect(UINT Message, WPARAM WParam, LPARAM LParam, LRESULT& Result);

    // A WM_COMMAND notification from the control (its code); true when handled.
    virtual bool Command(WORD Code) { (void)Code; return false; }
    // A WM_NOTIFY from it; true when handled, with Result the answer.
    virtual bool Notify(const NMHDR& Header, LRESULT& Result) { (void)Header, (void)Result; return false; }
    // WM_CTLCOLOR*: the brush to paint it with, after setting DC's colours; nullptr for the default.
    virtual HBRUSH Colours(HDC DC) { (void)DC; return nullptr; }

protected:
    // Takes over Window, made as a child of the parking window.
    explicit TWin32Control(HWND Window);

    HWND FWindow;
};

}  // namespace platform
