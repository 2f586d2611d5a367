#pragma once
// The window that holds the keyboard focus for a windowless control (the flat button): it sits
// at the control's place in the tab order, draws nothing and takes no mouse, so the control's
// looks and mouse stay the form's back buffer's and router's.
#include <functional>
#include "Classes.h"
#include "Win32Control.h"

namespace platform {

struct TWin32FocusHandlers {
    // Space and Return, as the control's KeyDown hears them.
    std::function<void(int Key, TShiftState Shift)> KeyDown;
    // The keyboard came (true) or went (false): the control repaints its focus mark.
    std::function<void(bool Focused)> FocusChanged;
};

// Whether Window is a focus holder.
bool IsFocusHolder(HWND Window);

class TWin32FocusHolder : public TWin32Control {
public:
    explicit TWin32FocusHolder(TWin32FocusHandlers Handlers);
    ~TWin32FocusHolder() override;

private:
    static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
    LRESULT Receive(UINT Message, WPARAM WParam, LPARAM LParam);

    TWin32FocusHandlers FHandlers;
};

}  // namespace platform
