#include "CursorBlink.h"

#include <QEvent>
#include <QGuiApplication>
#include <QProcess>
#include <QStyleHints>
#include <algorithm>
#include <climits>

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
    FIdle.setSingleShot(true);
    FIdle.setInterval(DefaultTimeoutSeconds * 1000);
    connect(&FIdle, &QTimer::timeout, this, &TCursorBlink::Rest);
    Application->installEventFilter(this);
    FIdle.start();
    ReadDesktopTimeout();
}

// GNOME keeps the timeout in GSettings. Asked of the gsettings tool, in the background: linking
// GIO for one number would cost the program a few MB for as long as it runs. Where the tool or
// the schema is missing, the default stays.
void TCursorBlink::ReadDesktopTimeout() {
    auto* Reader = new QProcess(this);
    Reader->setStandardErrorFile(QProcess::nullDevice());
    connect(Reader, &QProcess::errorOccurred, Reader, &QObject::deleteLater);
    connect(Reader, &QProcess::finished, this, [this, Reader](int Code, QProcess::ExitStatus Status) {
        // "10", or "int32 10" from a tool that names the type.
        const QList<QByteArray> Words = Reader->readAllStandardOutput().simplified().split(' ');
        bool Read = false;
        const int Seconds = Words.constLast().toInt(&Read);
        if (Status == QProcess::NormalExit && Code == 0 && Read && Seconds > 0) {
            FIdle.setInterval(std::min(Seconds, INT_MAX / 1000) * 1000);  // restarts a running count
        }
        Reader->deleteLater();
    });
    Reader->start(QStringLiteral("gsettings"),
                  {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                   QStringLiteral("cursor-blink-timeout")});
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
