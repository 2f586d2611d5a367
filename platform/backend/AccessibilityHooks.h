#pragma once
// The back end: what the portable classes tell a screen reader (see EventLoop.h for how
// interfaces are reached). The back end shows a form's controls to it: windowless ones with
// their AccessibleRole and AccessibleName (arNone left out), an edit named after the label whose
// FocusControl it is, an edit with an up-down as one spin button.
namespace platform {

class TControl;
class TUpDown;

class TAccessibilityHooks {
public:
    virtual ~TAccessibilityHooks() = default;
    // A label's caption (and so its field's name) changed; where a person's action changed it,
    // what it says now is also given as a notification a reader speaks.
    virtual void NameChanged(const TControl& Control) = 0;
    // The spinner's value changed.
    virtual void ValueChanged(const TUpDown& UpDown) = 0;
};

TAccessibilityHooks& Accessibility();

}  // namespace platform
