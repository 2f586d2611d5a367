#pragma once
// The native controls behind the layer's windowed controls, and the focus holder of a
// windowless one, on Win32 child windows.
#include <memory>
#include "NativeControls.h"
#include "Win32Control.h"

namespace platform {

// What every Win32 native control shares: the child window, placed on its form.
class TWin32Native {
public:
    virtual ~TWin32Native() = default;
    virtual TWin32Control& Child() = 0;
};

// The child window behind a layer control, or nullptr.
HWND NativeHandleOf(const TControl& Control);

}  // namespace platform
