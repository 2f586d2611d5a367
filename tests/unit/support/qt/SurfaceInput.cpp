// Mouse events as Qt delivers them to the form's client widget; boxes answered as QMessageBoxes.
#include "SurfaceInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include "ClientSurface.h"
#include "ErrorBoxes.h"
#include "Widgets.h"

namespace surface {

namespace {
// Turns the tests' mouse, key and leave requests into Qt events and sends them straight to a
// widget, so each is handled before the call returns. Mouse events go to the form's client widget,
// keys to the widget that has the focus. Error boxes are left to a TBoxAnswerer, which clicks them
// away while its Drain runs the event loop.
Qt::MouseButton QtButton(platform::TMouseButton Button) {
    switch (Button) {
        case platform::mbLeft: return Qt::LeftButton;
        case platform::mbRight: return Qt::RightButton;
        case platform::mbMiddle: return Qt::MiddleButton;
    }
    return Qt::NoButton;
}

QEvent::Type QtType(TMouse Kind) {
    switch (Kind) {
        case TMouse::Press: return QEvent::MouseButtonPress;
        case TMouse::SecondPressOfDoubleClick: return QEvent::MouseButtonDblClick;
        case TMouse::Release: return QEvent::MouseButtonRelease;
        case TMouse::Move: return QEvent::MouseMove;
    }
    return QEvent::None;
}

struct TQtKey {
    int Code;
    Qt::KeyboardModifiers Modifiers;
};

// Qt reports Shift+Tab as a key of its own, Key_Backtab, with Shift still among the modifiers; the
// keypad's Enter also differs from Return by its code.
TQtKey QtKey(TKey Key) {
    switch (Key) {
        case TKey::Tab: return {Qt::Key_Tab, Qt::NoModifier};
        case TKey::ShiftTab: return {Qt::Key_Backtab, Qt::ShiftModifier};
        case TKey::Space: return {Qt::Key_Space, Qt::NoModifier};
        case TKey::Return: return {Qt::Key_Return, Qt::NoModifier};
        case TKey::KeypadEnter: return {Qt::Key_Enter, Qt::NoModifier};
        case TKey::LetterA: return {Qt::Key_A, Qt::NoModifier};
        case TKey::Escape: return {Qt::Key_Escape, Qt::NoModifier};
    }
    return {0, Qt::NoModifier};
}
}  // namespace

void Send(platform::TForm& Form, TMouse Kind, TAt At, platform::TMouseButton Button, bool Held) {
    QWidget* Surface = platform::QtWindow(Form).Surface;
    const QPoint Point(At.X, At.Y);
    // Qt expects no changed button on a move; the button held during a drag shows only in Down.
    const Qt::MouseButton Changed = Kind == TMouse::Move ? Qt::NoButton : QtButton(Button);
    // The state after the event: a left press with Held true has Down = left, its release with
    // Held false has Down = none, and Changed is left in both.
    const Qt::MouseButtons Down = Held ? Qt::MouseButtons(QtButton(Button)) : Qt::NoButton;
    QMouseEvent Event(QtType(Kind), QPointF(Point), QPointF(Surface->mapToGlobal(Point)), Changed, Down, Qt::NoModifier);
    QApplication::sendEvent(Surface, &Event);
}

void Leave(platform::TForm& Form) {
    QEvent Event(QEvent::Leave);
    QApplication::sendEvent(platform::QtWindow(Form).Surface, &Event);
}

bool PressKey(TKey Key, bool Repeat) {
    QWidget* Target = QApplication::focusWidget();
    if (!Target) return false;
    const TQtKey Pressed = QtKey(Key);
    // Only the press is sent, with no release after it. The text is empty, so a widget can go by
    // the code and modifiers alone.
    QKeyEvent Press(QEvent::KeyPress, Pressed.Code, Pressed.Modifiers, QString(), Repeat);
    QApplication::sendEvent(Target, &Press);
    return true;
}

std::vector<std::string> AnswerErrorBoxes() {
    platform::TBoxAnswerer Answerer;
    Answerer.Drain();
    std::vector<std::string> Texts;
    // Text is what the box showed when it was first seen; failures added to it while it was open
    // are in TextWhenDismissed and are not returned.
    for (const platform::TShownBox& Box : Answerer.Boxes) Texts.push_back(Box.Text.toStdString());
    return Texts;
}

}  // namespace surface
