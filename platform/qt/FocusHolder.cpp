#include "FocusHolder.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include "Dispatch.h"
#include "NativeWidget.h"
#include "QtConversions.h"

namespace platform {

namespace {
int VirtualKeyOf(int QtKey) {
    switch (QtKey) {
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        default: return 0;
    }
}

// The focus leaves for a moment and comes back by itself.
bool ForAMoment(Qt::FocusReason Reason) {
    return Reason == Qt::ActiveWindowFocusReason || Reason == Qt::PopupFocusReason ||
           Reason == Qt::MenuBarFocusReason;
}
}  // namespace

TFocusHolder::TFocusHolder(TGraphicControl* Control) : FControl(Control) {
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TFocusHolder::paintEvent(QPaintEvent*) {}

void TFocusHolder::keyPressEvent(QKeyEvent* Event) {
    const int Key = VirtualKeyOf(Event->key());
    if (!Key) return QWidget::keyPressEvent(Event);
    // A key held down is one press, not a stream of them.
    if (Event->isAutoRepeat()) return;
    TGraphicControl* Control = FControl;
    const TShiftState Shift = ShiftOfKeys(Event->modifiers());
    DispatchEvent([Control, Key, Shift] { Control->KeyDown(Key, Shift); });
}

// A window being activated hands its focus to the first control that takes Tab when it has
// none yet: a form whose only such control is windowless must not start with it focused. It
// comes back here only to a holder that had it.
void TFocusHolder::focusInEvent(QFocusEvent* Event) {
    if (Event->reason() == Qt::ActiveWindowFocusReason && !FHeld) {
        clearFocus();
        return;
    }
    FHeld = true;
    QWidget::focusInEvent(Event);
    FControl->Invalidate();
}

void TFocusHolder::focusOutEvent(QFocusEvent* Event) {
    FHeld = ForAMoment(Event->reason());
    QWidget::focusOutEvent(Event);
    FControl->Invalidate();
}

}  // namespace platform

namespace platform {

namespace {
struct TQtFocusHolder : TQtNative<TNativeControl> {
    explicit TQtFocusHolder(TGraphicControl& Owner) : TQtNative(new TFocusHolder(&Owner), Owner) {}
};
}  // namespace

std::unique_ptr<TNativeControl> NewFocusHolder(TGraphicControl& Owner) {
    return std::make_unique<TQtFocusHolder>(Owner);
}

}  // namespace platform
