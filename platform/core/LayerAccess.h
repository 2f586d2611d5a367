#pragma once
// Layer-internal: what a back end reaches behind the public classes, the native side of a
// control or a form.
#include <memory>
#include "Graphics.h"

namespace platform {

class TControl;
class TForm;
class TFormWindow;
class TGraphicControl;
class TNativeControl;
class TWinControl;

struct TLayerAccess {
    // The form's window; every form has one from its construction to its destruction.
    static TFormWindow& Window(const TForm& Form);
    // The same, or nullptr outside that time.
    static TFormWindow* WindowIfAny(const TForm& Form);
    // The form's client area fits its controls again: one of them came, went, moved or resized.
    static void RealignClient(TForm& Form);
    // The native control behind a windowed control, or nullptr (a form has none).
    static TNativeControl* Native(const TWinControl& Control);
    // Given by a windowed control's constructor: its native control, set up as the control is.
    static void SetNative(TWinControl& Control, std::unique_ptr<TNativeControl> Native);
    // The focus holder of a windowless control with TabStop, or nullptr.
    static TNativeControl* FocusHolder(const TGraphicControl& Control);
};

// The native side of any control: its own native control, or its focus holder; nullptr for none.
TNativeControl* NativeOf(const TControl& Control);
// The window of the form Control sits on (a form's own for the form), or nullptr.
TFormWindow* FormWindowOf(const TControl& Control);
// Control's rectangle in its form's client coordinates.
TRect RectOnForm(const TControl& Control);

}  // namespace platform
