#pragma once
// Layer-internal: one call to the desktop portal in its Request/Response pattern. The call
// returns at once with a request handle; the answer comes later as the handle's Response
// signal (after the desktop's dialog, if it shows one). Nothing here waits.
#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <string>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace platform {

inline constexpr const char* PortalService = "org.freedesktop.portal.Desktop";
inline constexpr const char* PortalPath = "/org/freedesktop/portal/desktop";

// How long the portal may take to answer. A call that shows no dialog is answered in well under
// a second by a working back end; one that may show the desktop's dialog waits for a person, who
// may read it, look for the monitor, hesitate. A back end that never answers is ended either way:
// the question is closed (its dialog too, if one was left open) and the call fails.
inline constexpr int PortalAnswerTimeoutMs = 10000;
inline constexpr int PortalDialogTimeoutMs = 120000;

// One property of the portal's Interface, read blocking: empty when the portal did not answer,
// an invalid value when it answered with none.
std::optional<QVariant> PortalProperty(const QDBusConnection& Bus, const char* Interface, const char* Name);

struct TPortalAnswer {
    enum TCode { Granted, Refused, Failed, TimedOut };
    TCode Code = Failed;
    // The portal's own response code; -1 when the call itself failed (no such portal here).
    int Response = -1;
    QVariantMap Results;
    std::string Why;  // why it failed, for the log; never shown to the user
};

class TPortalRequest : public QObject {
    Q_OBJECT
public:
    using TDone = std::function<void(const TPortalAnswer&)>;

    // Calls Method on Interface with Arguments followed by Options (which gets the handle
    // token). Done is called once, from the event loop, then the request deletes itself; with
    // TimedOut when no answer came within TimeoutMs.
    static TPortalRequest* Call(const QDBusConnection& Bus, const QString& Interface, const QString& Method,
                                const QVariantList& Arguments, QVariantMap Options, int TimeoutMs, TDone Done);

    // Ends the question (the dialog goes away); Done is not called any more.
    void Cancel();

private slots:
    void Response(uint Code, const QVariantMap& Results);

private:
    TPortalRequest(const QDBusConnection& Bus, TDone Done);
    void Start(const QString& Interface, const QString& Method, QVariantList Arguments, QVariantMap Options,
               int TimeoutMs);
    void GiveUp(int TimeoutMs);
    void Listen(const QString& Path);
    void Unlisten();
    void Replied(QDBusPendingCallWatcher* Watcher);
    void Finish(const TPortalAnswer& Answer);

    QDBusConnection FBus;
    TDone FDone;
    QString FPath;
    QDBusServiceWatcher* FPortalGone = nullptr;
    bool FFinished = false;
};

}  // namespace platform
