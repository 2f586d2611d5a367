#pragma once
// The back end: a form's top-level window (see EventLoop.h for how interfaces are reached).
#include <memory>
#include <span>
#include "Forms.h"

namespace platform {

class TMainMenu;

// A fixed-size top-level window: its menu bar above the client area, where the form's
// windowless controls are drawn into a back buffer (form colour behind, then each visible
// control's Paint in creation order, clipped to it) and its windowed controls sit above them.
// Mouse events over the client area go to a TMouseRouter (MouseRouter.h) of the window's own;
// closing the window from its frame runs the form's Close.
class TFormWindow {
public:
    virtual ~TFormWindow() = default;

    virtual void SetCaption(const String& Caption) = 0;
    // An icon in XPM form; false where it cannot be read.
    virtual bool SetIcon(std::span<const unsigned char> Xpm) = 0;
    // The frame's buttons: the close button with biSystemMenu, the others as asked. The window
    // never resizes, and goes back where a window manager maximises or minimises it anyway.
    virtual void SetBorderIcons(TBorderIcons Icons) = 0;
    // The menu bar from Menu's items (nullptr for none). Menu stays alive until the next call.
    virtual void SetMenu(TMainMenu* Menu) = 0;
    // The client area's size; the window is that plus its menu bar (however many rows it takes).
    virtual void SetClientSize(int Width, int Height) = 0;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;

    // Shows the window, brings it to the front and gives it the keyboard.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool Visible() const = 0;
    // The window's area on the screen, its frame's decorations left out.
    virtual TRect Area() const = 0;
    // Moves the window's outer frame (decorations included) to Left, Top.
    virtual void MoveFrameTo(int Left, int Top) = 0;
    // Moves the window so that Area() starts at Left, Top.
    virtual void MoveAreaTo(int Left, int Top) = 0;
    // Where a form centred on the screen goes: the primary monitor's area.
    virtual TRect PrimaryMonitorArea() const = 0;

    // Marks an area of the client (client coordinates) for drawing anew from the controls, as
    // soon as events allow.
    virtual void Invalidate(const TRect& Area) = 0;
    virtual void InvalidateAll() = 0;
    // Draws the areas marked so far into the back buffer now.
    virtual void RenderPending() = 0;
    // Control is leaving the form: no mouse routing to it, nothing told about it any more.
    virtual void Forget(const TControl& Control) = 0;
};

std::unique_ptr<TFormWindow> NewFormWindow(TForm& Form);

// Points Canvas at Control's place in its form's back buffer, clipped to the control (to the
// area being drawn during a Paint); drawing there outside a Paint reaches the screen before
// the next event is handled. A control on no form draws nowhere.
void DrawOnForm(TCanvas& Canvas, TControl& Control);

// Before the screen is read for a shot: waits, a short while at most, until what the windows
// have just drawn (a click's raised button) is on the screen.
void AwaitDrawingShown();
// The primary monitor as the windowing system knows it, for Screen's size where the screen
// source cannot read the screen; empty where there is none.
TRect DesktopPrimaryMonitor();

}  // namespace platform
