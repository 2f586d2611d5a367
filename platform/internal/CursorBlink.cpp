#include "CursorBlink.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <algorithm>
#include <climits>
#include "DesktopSettings.h"

namespace platform {

namespace {
bool IsInput(QEvent::Type Type) {
    switch (Type) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::InputMethod:
        case QEvent::FocusIn:
            return true;
        default:
            return false;
    }
}
}  // namespace

TCursorBlink::TCursorBlink(QObject* Application) : QObject(Application) {
    FFlashTime = QGuiApplication::styleHints()->cursorFlashTime();
    const int Seconds = std::min(CursorBlinkTimeoutSeconds(DefaultTimeoutSeconds), INT_MAX / 1000);
    FIdle.setSingleShot(true);
    FIdle.setInterval(Seconds * 1000);
    connect(&FIdle, &QTimer::timeout, this, &TCursorBlink::Rest);
    Application->installEventFilter(this);
    FIdle.start();
}

bool TCursorBlink::eventFilter(QObject* Watched, QEvent* Event) {
    // Every event of the application passes here: only input restarts the count.
    if (IsInput(Event->type())) Wake();
    return QObject::eventFilter(Watched, Event);
}

// The line edits follow the style hint at once: a flash time of 0 shows the cursor steadily.
void TCursorBlink::Rest() {
    if (FResting || FFlashTime == 0) return;
    FResting = true;
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

void TCursorBlink::Wake() {
    FIdle.start();
    if (!FResting) return;
    FResting = false;
    QGuiApplication::styleHints()->setCursorFlashTime(FFlashTime);
}

}  // namespace platform
