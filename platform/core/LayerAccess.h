#pragma once
// Layer-internal: what a back end reaches behind the public classes, the native side of a
// control or a form.
#include <memory>

namespace platform {

class TControl;
class TForm;
class TFormWindow;
class TGraphicControl;
class TNativeControl;
class TWinControl;

struct TLayerAccess {
    // The form's window; every form has one.
    static TFormWindow& Window(const TForm& Form);
    // The native control behind a windowed control, or nullptr (a form has none).
    static TNativeControl* Native(const TWinControl& Control);
    // The focus holder of a windowless control with TabStop, or nullptr.
    static TNativeControl* FocusHolder(const TGraphicControl& Control);
};

// The native side of any control: its own native control, or its focus holder; nullptr for none.
TNativeControl* NativeOf(const TControl& Control);

}  // namespace platform
