#pragma once
// Layer-internal: the desktop portal's Screenshot, non-interactive. Every call gives a picture
// of the whole desktop in a file the portal writes; the file is read and deleted at once, and
// the picture cropped to the primary monitor. The first call may ask the user (the desktop's
// own dialog, remembered by the desktop); every call is asynchronous.
#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <functional>
#include "AskingCapture.h"
#include "PortalRequest.h"

namespace platform {

class TPortalScreenshot : public QObject, public TAskingRoute {
    Q_OBJECT
public:
    using TLayoutSource = std::function<std::vector<TWaylandOutput>()>;
    using TDone = std::function<void(const TPortalAnswer&)>;

    // Layout tells where the primary monitor lies; without one the whole picture is taken.
    explicit TPortalScreenshot(TLayoutSource Layout = nullptr,
                               const QDBusConnection& Bus = QDBusConnection::sessionBus());
    ~TPortalScreenshot() override;

    static bool Offered(const QDBusConnection& Bus = QDBusConnection::sessionBus());

    // Asks the portal for one picture, asynchronously: on success it is the last grab. Done
    // comes once, at the latest after TimeoutMs.
    void Request(TDone Done, int TimeoutMs);
    bool Requesting() const { return !FRequest.isNull(); }
    // Ends a call still waiting (its Done is not called).
    void Cancel();

    // The first picture is the question (a dialog, on GNOME); the desktop remembers the answer.
    void Ask(TAnswered Answered) override;
    bool StillGranted() const override { return true; }
    // Request, waiting for the answer in a local event loop (the window stays responsive).
    void Grab() override;
    QRect Monitor() const override;
    TPixelBuffer Read(const QRect& Area) override;

private:
    // The picture the portal's answer names, cropped; throws ECaptureFailure without one.
    void Keep(const QVariantMap& Results);

    QDBusConnection FBus;
    TLayoutSource FLayout;
    QPointer<TPortalRequest> FRequest;
    QImage FFrame;
};

}  // namespace platform
