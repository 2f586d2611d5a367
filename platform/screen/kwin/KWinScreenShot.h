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
    enum class TAnswer { Captured, NotAuthorised, Unavailable };

    explicit TKWinScreenShot(const QString& Output = QString(),
                             const QDBusConnection& Bus = QDBusConnection::sessionBus());
    // The output the next grab takes, by name.
    void SetOutput(const QString& Output) { FOutput = Output; }

    // One capture; never throws. NotAuthorised and Unavailable both mean: try the next route.
    TAnswer TryGrab();
    // The last failure, for the log.
    const QString& Error() const { return FError; }

    void Grab() override;
    QRect Monitor() const override;
    TPixelBuffer Read(const QRect& Area) override;

private:
    TAnswer Fail(TAnswer Answer, const QString& Error);

    QString FOutput;
    QDBusConnection FBus;
    QImage FFrame;
    QString FError;
};

}  // namespace platform
