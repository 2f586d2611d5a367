#pragma once
// Layer-internal: what a screen reader finds on a form, through Qt's accessibility interfaces.
// The client area lists the form's controls in creation order: windowless ones as objects of
// their own (pictures that decorate left out), an edit named after the label that stands for
// it, and an edit with an up-down as one spin button.
#include "Controls.h"

class QAccessibleInterface;

namespace platform {

class TUpDown;

// Once per run, before the first form's widgets are asked about.
void InstallAccessibility();
// The object of a windowless control with no widget of its own; Qt's cache owns it once
// registered.
QAccessibleInterface* NewWindowlessAccessible(TControl* Control);
// Tell a listening screen reader: a label's caption (and so its field's name) changed, and
// when a person's action changed it, what it says now, as a notification a reader speaks; the
// spinner's value changed.
void AccessibleNameChanged(const TControl* Control);
void AccessibleValueChanged(const TUpDown* UpDown);

}  // namespace platform
