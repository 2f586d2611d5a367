#pragma once
// Layer-internal: the widget that holds the keyboard focus for a windowless control.
#include <QWidget>
#include "Controls.h"

namespace platform {

// Sits over the control on its form, draws nothing and lets the mouse through to the surface
// beneath, so the control's looks and mouse handling stay the surface's. Space and Return go
// to the control's KeyDown; the focus coming or going repaints the control.
class TFocusHolder : public QWidget {
public:
    explicit TFocusHolder(TGraphicControl* Control);
    TGraphicControl* Control() const { return FControl; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;

private:
    TGraphicControl* FControl;
    // Held the focus when its window lost it (to another window, a menu or the menu bar).
    bool FHeld = false;
};

}  // namespace platform
