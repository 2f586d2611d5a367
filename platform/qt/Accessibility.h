#pragma once
// Layer-internal: what a screen reader finds on a form, through Qt's accessibility interfaces.
// The client area lists the form's controls in creation order: windowless ones as objects of
// their own (pictures that decorate left out), an edit named after the label that stands for
// it, and an edit with an up-down as one spin button.
#include "Controls.h"

class QAccessibleInterface;

namespace platform {

// Once per run, before the first form's widgets are asked about.
void InstallAccessibility();
// The object of a windowless control with no widget of its own; Qt's cache owns it once
// registered.
QAccessibleInterface* NewWindowlessAccessible(TControl* Control);

}  // namespace platform
