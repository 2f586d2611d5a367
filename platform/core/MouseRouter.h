#pragma once
// Layer-internal: mouse capture, click marking and mouse leave for windowless controls.
#include <QPoint>
#include <QRect>
#include "Controls.h"

namespace platform {

// Fed with the client surface's mouse events (surface coordinates); calls the controls'
// MouseDown, MouseUp, Click, MouseMove and CMMouseLeave through the dispatch point.
class TMouseRouter {
public:
    explicit TMouseRouter(const TWinControl* Container) : FContainer(Container) {}

    void Press(QPoint At, TMouseButton Button, TShiftState Shift, bool Double);
    void Release(QPoint At, TMouseButton Button, TShiftState Shift, bool AllButtonsUp);
    void Move(QPoint At, TShiftState Shift);
    void Leave();
    // A control leaving the form (or being destroyed) is dropped from the routing state.
    void Forget(const TControl* Control);
    void SetBounds(const QRect& Bounds) { FBounds = Bounds; }

    TControl* Captured() const { return FCaptured; }

private:
    TControl* ControlAt(QPoint At) const;
    void HoverOver(TControl* Control);

    const TWinControl* FContainer;
    QRect FBounds;
    TControl* FCaptured = nullptr;
    TControl* FClicked = nullptr;
    TControl* FHover = nullptr;
};

}  // namespace platform
