#pragma once
// Layer-internal: mouse capture, click marking and mouse leave for windowless controls.
#include "Controls.h"

namespace platform {

// Fed with a form's client-area mouse events by its window (X, Y in client coordinates); calls
// the controls' MouseDown, MouseUp, Click, MouseMove and CMMouseLeave through the dispatch point.
class TMouseRouter {
public:
    explicit TMouseRouter(const TWinControl* Container) : FContainer(Container) {}

    void Press(int X, int Y, TMouseButton Button, TShiftState Shift, bool Double);
    void Release(int X, int Y, TMouseButton Button, TShiftState Shift, bool AllButtonsUp);
    void Move(int X, int Y, TShiftState Shift);
    void Leave();
    // A control leaving the form (or being destroyed) is dropped from the routing state.
    void Forget(const TControl* Control);
    // The client area: no control is under the pointer outside it.
    void SetBounds(const TRect& Bounds) { FBounds = Bounds; }

    TControl* Captured() const { return FCaptured; }

private:
    TControl* ControlAt(int X, int Y) const;
    void HoverOver(TControl* Control);

    const TWinControl* FContainer;
    TRect FBounds{};
    TControl* FCaptured = nullptr;
    TControl* FClicked = nullptr;
    TControl* FHover = nullptr;
};

}  // namespace platform
