// What a screen reader is told on Win32: the system's events for a name or a value that changed,
// raised for the object of the form's client that shows it (see MsaaClient.h).
#include <windows.h>
#include "AccessibilityHooks.h"
#include "ComCtrls.h"
#include "MsaaClient.h"
#include "StdCtrls.h"
#include "Win32Form.h"

namespace platform {

namespace {
void Notify(DWORD Event, const TControl& Control) {
    TWin32Form* Form = Win32FormOf(Control);
    if (!Form) return;
    if (const long Id = MsaaChildIdOf(Control)) NotifyWinEvent(Event, Form->Handle(), OBJID_CLIENT, Id);
}

class TWin32Accessibility : public TAccessibilityHooks {
public:
    // The label's own name, and the name of the field it stands for.
    void NameChanged(const TControl& Control) override {
        Notify(EVENT_OBJECT_NAMECHANGE, Control);
        if (const auto* Label = dynamic_cast<const TLabel*>(&Control); Label && Label->FocusControl())
            Notify(EVENT_OBJECT_NAMECHANGE, *Label->FocusControl());
    }
    // The spin button a reader finds is the up-down's edit.
    void ValueChanged(const TUpDown& UpDown) override {
        if (const TEdit* Edit = UpDown.Associate()) Notify(EVENT_OBJECT_VALUECHANGE, *Edit);
    }
};
}  // namespace

TAccessibilityHooks& Accessibility() {
    static TWin32Accessibility Hooks;
    return Hooks;
}

}  // namespace platform
