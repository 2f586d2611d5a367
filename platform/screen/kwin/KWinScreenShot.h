#pragma once
// Layer-internal: KWin's screenshot interface (org.kde.KWin.ScreenShot2), one output by name.
// No question is asked: KWin serves only a program whose desktop entry lists the interface in
// X-KDE-DBUS-Restricted-Interfaces, and refuses every other one as not authorised.
#include <QDBusConnection>
#include <QImage>
#include "DesktopCapture.h"

namespace platform {

class TKWinScreenShot : public TDesktopCapture {
public:
    explicit TKWinScreenShot(const QString& Output = QString(),
                             const QDBusConnection& Bus = QDBusConnection::sessionBus());
    // Whether KWin is on the bus at all (whether it serves this program shows only by asking).
    static bool Offered(const QDBusConnection& Bus = QDBusConnection::sessionBus());
    // The output the next grab takes, by name.
    void SetOutput(const QString& Output) { FOutput = Output; }

    // One capture. ECaptureFailure that the route does not serve where KWin refuses this
    // program; a plain one where KWin is not there or sends no picture.
    void Grab() override;
    QRect Monitor() const override;
    TPixelBuffer Read(const QRect& Area) override;

private:
    QString FOutput;
    QDBusConnection FBus;
    QImage FFrame;
};

}  // namespace platform
