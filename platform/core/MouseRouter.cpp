#include "MouseRouter.h"

#include "ClientSurface.h"
#include "Dispatch.h"

namespace platform {

namespace {
QPoint LocalPoint(const TControl* Control, QPoint At) { return At - SurfaceRect(Control).topLeft(); }
}  // namespace

TControl* TMouseRouter::ControlAt(QPoint At) const {
    if (!FBounds.contains(At)) return nullptr;
    const std::vector<TControl*>& Controls = FContainer->Controls();
    for (auto It = Controls.rbegin(); It != Controls.rend(); ++It) {
        TControl* Control = *It;
        if (!dynamic_cast<TGraphicControl*>(Control)) continue;
        if (Control->Visible() && Control->Enabled() && SurfaceRect(Control).contains(At)) return Control;
    }
    return nullptr;
}

// The pointer is now over Control (or none): the control it was over hears that it left.
void TMouseRouter::HoverOver(TControl* Control) {
    if (Control == FHover) return;
    TControl* Left = FHover;
    FHover = Control;
    if (Left) DispatchEvent([Left] { Left->CMMouseLeave(); });
}

void TMouseRouter::Press(QPoint At, TMouseButton Button, TShiftState Shift, bool Double) {
    HoverOver(ControlAt(At));
    TControl* Target = FCaptured ? FCaptured : ControlAt(At);
    if (!Target) return;
    FCaptured = Target;
    // The second press of a double click is not marked, so its release does not click.
    if (Button == mbLeft) FClicked = Double ? nullptr : Target;
    const QPoint Local = LocalPoint(Target, At);
    DispatchEvent([&] { Target->MouseDown(Button, Shift, Local.x(), Local.y()); });
}

void TMouseRouter::Release(QPoint At, TMouseButton Button, TShiftState Shift, bool AllButtonsUp) {
    TControl* Target = FCaptured ? FCaptured : ControlAt(At);
    if (AllButtonsUp) FCaptured = nullptr;
    if (!Target) return;
    const QPoint Local = LocalPoint(Target, At);
    const bool Inside = Local.x() >= 0 && Local.x() < Target->Width() && Local.y() >= 0 && Local.y() < Target->Height();
    const bool Clicks = Button == mbLeft && FClicked == Target && Inside;
    if (Button == mbLeft) FClicked = nullptr;
    // One dispatch: a failure in Click skips the MouseUp of this release.
    DispatchEvent([&] {
        if (Clicks) Target->Click();
        Target->MouseUp(Button, Shift, Local.x(), Local.y());
    });
}

void TMouseRouter::Move(QPoint At, TShiftState Shift) {
    HoverOver(ControlAt(At));
    TControl* Target = FCaptured ? FCaptured : FHover;
    if (!Target) return;
    const QPoint Local = LocalPoint(Target, At);
    DispatchEvent([&] { Target->MouseMove(Shift, Local.x(), Local.y()); });
}

void TMouseRouter::Leave() { HoverOver(nullptr); }

void TMouseRouter::Forget(const TControl* Control) {
    if (FCaptured == Control) FCaptured = nullptr;
    if (FClicked == Control) FClicked = nullptr;
    if (FHover == Control) FHover = nullptr;
}

}  // namespace platform
