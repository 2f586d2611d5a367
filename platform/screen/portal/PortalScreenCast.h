#pragma once
// Layer-internal: the desktop portal's ScreenCast, one session for one monitor, the cursor
// hidden. Opening it asks the user (the desktop's dialog) and goes on asynchronously; once
// open, the session and its PipeWire stream are kept until Close (at exit), and a shot takes
// the stream's newest frame: frames come when the screen changes, so that is the screen now.
#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>
#include "AskingCapture.h"
#include "PipeWireStream.h"
#include "PortalRequest.h"

namespace platform {

class TPortalScreenCast : public QObject, public TAskingRoute {
    Q_OBJECT
public:
    // TimedOut: the portal did not answer in time; the next Open asks again.
    enum class TSessionState { Closed, Asking, Open, Refused, Failed, TimedOut };
    // Opened comes once per Open, from the event loop, when the state has left Asking; with
    // why it is not open, for the log.
    using TOpened = std::function<void(TSessionState, const std::string& Why)>;

    explicit TPortalScreenCast(const QDBusConnection& Bus = QDBusConnection::sessionBus());
    ~TPortalScreenCast() override;

    // Whether the portal offers screen casts of monitors here.
    static bool Offered(const QDBusConnection& Bus = QDBusConnection::sessionBus());

    // Starts the session: the desktop asks the user. Nothing happens while already asking or open.
    void Open(TOpened Opened = nullptr);
    // Ends the session (and a question still open).
    void Close();

    // How long a shot waits for the stream's first frame.
    void SetFirstFrameTimeout(int Ms) { FFirstFrameTimeout = Ms; }

    void Ask(TAnswered Answered) override;
    bool StillGranted() const override { return FState == TSessionState::Open; }
    void Grab() override;
    QRect Monitor() const override;
    TPixelBuffer Read(const QRect& Area) override;

private slots:
    void SessionClosed();

private:
    void Ask(const QString& Method, const QVariantList& Arguments, QVariantMap Options, int TimeoutMs,
             void (TPortalScreenCast::*Next)(const QVariantMap&));
    void SessionCreated(const QVariantMap& Results);
    void SourcesSelected(const QVariantMap& Results);
    void Started(const QVariantMap& Results);
    void StreamOpened(int Fd);
    void Settle(TSessionState State, const std::string& Why = {});
    void EndSession();
    QVariantMap SourceOptions() const;

    QDBusConnection FBus;
    TSessionState FState = TSessionState::Closed;
    // Why the session closed, for the shot that finds it so.
    std::string FClosedWhy;
    QString FSession;
    uint32_t FNode = 0;
    QPointer<TPortalRequest> FRequest;
    TOpened FOpened;
    TPipeWireStream FStream;
    std::vector<uint8_t> FFrame;
    int FWidth = 0, FHeight = 0;
    int FFirstFrameTimeout = 2000;
    // The desktop has just answered its question: its dialog may still be on the way out.
    bool FJustGranted = false;
    unsigned FGeneration = 0;
};

}  // namespace platform
