/*
 * Wraps the common controls' up-down as a child window and ties it to an edit field. Range and
 * position go straight to the control as messages. SetBuddy brackets the binding with a record and
 * a restore of both windows' bounds. Once a step handler is set, Notify hands it the requested
 * change.
 */
#include "Win32UpDown.h"

#include <commctrl.h>
#include "Win32Edit.h"

namespace platform {

namespace {
HWND MakeUpDown(bool ArrowKeys) {
    // The static initializer runs at the first creation only, and before CreateWindowExW, which
    // needs the class to be registered.
    static const bool Registered = [] {
        INITCOMMONCONTROLSEX Init{sizeof(INITCOMMONCONTROLSEX), ICC_UPDOWN_CLASS};
        return InitCommonControlsEx(&Init) != FALSE;
    }();
    (void)Registered;
    return CreateWindowExW(0, UPDOWN_CLASSW, L"",
                           WS_CHILD | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_NOTHOUSANDS | (ArrowKeys ? UDS_ARROWKEYS : 0), 0, 0, 0, 0,
                           TWin32Control::ParkingWindow(), nullptr, GetModuleHandleW(nullptr), nullptr);
}

RECT BoundsInParent(HWND Window) {
    RECT Bounds;
    GetWindowRect(Window, &Bounds);
    // The RECT goes in as two points, so both corners move from screen to the parent's client
    // coordinates, which SetWindowPos expects for a child.
    MapWindowPoints(HWND_DESKTOP, GetParent(Window), reinterpret_cast<POINT*>(&Bounds), 2);
    return Bounds;
}

void PutBack(HWND Window, const RECT& Bounds) {
    SetWindowPos(Window, nullptr, Bounds.left, Bounds.top, Bounds.right - Bounds.left, Bounds.bottom - Bounds.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace

TWin32UpDown::TWin32UpDown(bool ArrowKeys) : TWin32Control(MakeUpDown(ArrowKeys)) {}

// The 32-bit message carries full int limits, where UDM_SETRANGE would hold only 16 bits each.
void TWin32UpDown::SetRange(int Min, int Max) { SendMessageW(FWindow, UDM_SETRANGE32, Min, Max); }

void TWin32UpDown::SetPosition(int Position) { SendMessageW(FWindow, UDM_SETPOS32, 0, Position); }

int TWin32UpDown::Position() const { return static_cast<int>(SendMessageW(FWindow, UDM_GETPOS32, 0, 0)); }

void TWin32UpDown::SetBuddy(TWin32Edit* Edit) {
    FBuddy = Edit;
    if (!Edit) {
        SendMessageW(FWindow, UDM_SETBUDDY, 0, 0);
        return;
    }
    // Binding aligns the control on the field's right edge and narrows the field: the form
    // places both itself, so their designed bounds are put back.
    const RECT Field = BoundsInParent(Edit->Handle()), Own = BoundsInParent(FWindow);
    SendMessageW(FWindow, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Edit->Handle()), 0);
    PutBack(Edit->Handle(), Field);
    PutBack(FWindow, Own);
}

bool TWin32UpDown::Notify(const NMHDR& Header, LRESULT& Result) {
    // Result is left untouched whenever this returns false.
    if (Header.code != UDN_DELTAPOS || !FOnStep) return false;
    const auto& Change = reinterpret_cast<const NMUPDOWN&>(Header);
    FOnStep(Change.iDelta);
    Result = 1;   // the layer has stepped: the control leaves its position and the field alone
    return true;
}

}  // namespace platform
