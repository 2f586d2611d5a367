/*
 * Turns a form's mouse events into calls on its graphic controls, in each control's own
 * coordinates. A press captures its target, which then receives moves and releases even outside
 * its rectangle until all buttons are up. FClicked separately remembers the left press, so that
 * Click needs press and release on the same control. These are plain pointers, so Forget has to
 * run before a control is destroyed.
 */
#include "MouseRouter.h"

#include "Dispatch.h"
#include "LayerAccess.h"

namespace platform {

namespace {
// Right and Bottom are exclusive, so controls sharing an edge never both match.
bool Contains(const TRect& R, int X, int Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }
}  // namespace

TControl* TMouseRouter::ControlAt(int X, int Y) const {
    if (!Contains(FBounds, X, Y)) return nullptr;
    const std::vector<TControl*>& Controls = FContainer->Controls();
    // Walked backwards so that the later of two overlapping controls wins; hidden or disabled ones
    // are passed over.
    for (auto It = Controls.rbegin(); It != Controls.rend(); ++It) {
        TControl* Control = *It;
        if (!dynamic_cast<TGraphicControl*>(Control)) continue;
        if (Control->Visible() && Control->Enabled() && Contains(RectOnForm(*Control), X, Y)) return Control;
    }
    return nullptr;
}

// The pointer is now over Control (or none): the control it was over hears that it left.
void TMouseRouter::HoverOver(TControl* Control) {
    if (Control == FHover) return;
    TControl* Left = FHover;
    // Set before the handler runs, so a nested call sees the new state.
    FHover = Control;
    if (Left) DispatchEvent([Left] { Left->CMMouseLeave(); });
}

void TMouseRouter::Press(int X, int Y, TMouseButton Button, TShiftState Shift, bool Double) {
    HoverOver(ControlAt(X, Y));
    // While a control is captured, a second button pressed elsewhere still goes to it.
    TControl* Target = FCaptured ? FCaptured : ControlAt(X, Y);
    if (!Target) return;
    FCaptured = Target;
    // The second press of a double click is not marked, so its release does not click.
    if (Button == mbLeft) FClicked = Double ? nullptr : Target;
    const TRect Place = RectOnForm(*Target);
    DispatchEvent([&] { Target->MouseDown(Button, Shift, X - Place.Left, Y - Place.Top); });
}

void TMouseRouter::Release(int X, int Y, TMouseButton Button, TShiftState Shift, bool AllButtonsUp) {
    TControl* Target = FCaptured ? FCaptured : ControlAt(X, Y);
    if (AllButtonsUp) FCaptured = nullptr;
    if (!Target) return;
    const TRect Place = RectOnForm(*Target);
    const int LocalX = X - Place.Left, LocalY = Y - Place.Top;
    // With a control spanning 10 to 30, a release at X 35 gives LocalX 25, not below width 20:
    // MouseUp without Click.
    const bool Inside = LocalX >= 0 && LocalX < Target->Width() && LocalY >= 0 && LocalY < Target->Height();
    const bool Clicks = Button == mbLeft && FClicked == Target && Inside;
    if (Button == mbLeft) FClicked = nullptr;
    // One dispatch: a failure in Click skips the MouseUp of this release.
    DispatchEvent([&] {
        if (Clicks) Target->Click();
        Target->MouseUp(Button, Shift, LocalX, LocalY);
    });
}

void TMouseRouter::Move(int X, int Y, TShiftState Shift) {
    HoverOver(ControlAt(X, Y));
    TControl* Target = FCaptured ? FCaptured : FHover;
    if (!Target) return;
    const TRect Place = RectOnForm(*Target);
    DispatchEvent([&] { Target->MouseMove(Shift, X - Place.Left, Y - Place.Top); });
}

void TMouseRouter::Leave() { HoverOver(nullptr); }

void TMouseRouter::Forget(const TControl* Control) {
    if (FCaptured == Control) FCaptured = nullptr;
    if (FClicked == Control) FClicked = nullptr;
    if (FHover == Control) FHover = nullptr;
}

}  // namespace platform
