// What a screen reader is told on Win32: the system's events for a name or a value that changed,
// raised on the window that shows it.
#include <windows.h>
#include "AccessibilityHooks.h"
#include "ComCtrls.h"
#include "LayerAccess.h"
#include "Win32Form.h"
#include "Win32NativeControls.h"

namespace platform {

namespace {
class TWin32Accessibility : public TAccessibilityHooks {
public:
    void NameChanged(const TControl& Control) override {
        if (TWin32Form* Form = Win32FormOf(Control))
            NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, Form->Handle(), OBJID_CLIENT, CHILDID_SELF);
    }
    void ValueChanged(const TUpDown& UpDown) override {
        if (HWND Window = NativeHandleOf(UpDown))
            NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, Window, OBJID_CLIENT, CHILDID_SELF);
    }
};
}  // namespace

TAccessibilityHooks& Accessibility() {
    static TWin32Accessibility Hooks;
    return Hooks;
}

}  // namespace platform
