/*
 * Sends one method call to the desktop portal over D-Bus and turns whatever follows into one
 * TPortalAnswer. Start listens on the predicted request path before it sends, and Replied moves
 * the listening if the portal chose another path. The Response signal, an error reply, the
 * deadline, the loss of the portal and Cancel all end in Finish, where FFinished lets the first
 * through and turns the others away. The request then deletes itself, so a holder needs a pointer
 * that notices this. PortalProperty stands apart as a plain blocking read.
 */
#include "PortalRequest.h"

#include <algorithm>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QRandomGenerator>
#include <QTimer>

namespace platform {

std::optional<QVariant> PortalProperty(const QDBusConnection& Bus, const char* Interface, const char* Name) {
    QDBusMessage Get = QDBusMessage::createMethodCall(QString::fromLatin1(PortalService), QString::fromLatin1(PortalPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    Get.setArguments({QString::fromLatin1(Interface), QString::fromLatin1(Name)});
    // Holds up the calling thread for as long as five seconds when the portal is silent.
    const QDBusMessage Reply = Bus.call(Get, QDBus::Block, 5000);
    if (Reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    if (Reply.arguments().isEmpty()) return QVariant();
    // Properties.Get wraps its value in a variant, so one layer comes off here.
    return qvariant_cast<QDBusVariant>(Reply.arguments().constFirst()).variant();
}

namespace {
const char* const RequestInterface = "org.freedesktop.portal.Request";

QString NewToken() {
    // The counter keeps tokens apart within one run, the random number between runs. The token
    // becomes part of an object path, where only letters, digits and underscores are allowed.
    static unsigned Count = 0;
    return QStringLiteral("screenshot%1_%2").arg(++Count).arg(QRandomGenerator::global()->generate());
}

// Where the portal will put the request: known before the call, so the answer cannot be
// missed however fast it comes.
QString RequestPath(const QDBusConnection& Bus, const QString& Token) {
    // The unique name ":1.42" loses its colon and becomes "1_42", so with token "screenshot1_7"
    // the path ends in "request/1_42/screenshot1_7".
    QString Sender = Bus.baseService().mid(1);
    Sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(Sender, Token);
}

// Codes above 1 all become Failed; the raw number stays in the answer's Response for callers that
// tell them apart.
TPortalAnswer::TCode CodeOf(uint Response) {
    if (Response == 0) return TPortalAnswer::Granted;
    if (Response == 1) return TPortalAnswer::Refused;
    return TPortalAnswer::Failed;
}
}  // namespace

TPortalRequest::TPortalRequest(const QDBusConnection& Bus, TDone Done) : FBus(Bus), FDone(std::move(Done)) {}

TPortalRequest* TPortalRequest::Call(const QDBusConnection& Bus, const QString& Interface, const QString& Method,
                                     const QVariantList& Arguments, QVariantMap Options, int TimeoutMs,
                                     TDone Done) {
    // Without a parent, the request owns itself until Finish schedules its deletion.
    auto* Request = new TPortalRequest(Bus, std::move(Done));
    Request->Start(Interface, Method, Arguments, std::move(Options), TimeoutMs);
    return Request;
}

void TPortalRequest::Start(const QString& Interface, const QString& Method, QVariantList Arguments,
                           QVariantMap Options, int TimeoutMs) {
    // A portal that goes away mid-question never answers.
    FPortalGone = new QDBusServiceWatcher(QString::fromLatin1(PortalService), FBus,
                                          QDBusServiceWatcher::WatchForUnregistration, this);
    connect(FPortalGone, &QDBusServiceWatcher::serviceUnregistered, this,
            [this] { Finish({TPortalAnswer::Failed, -1, {}, "the portal went away"}); });
    const QString Token = NewToken();
    Options.insert(QStringLiteral("handle_token"), Token);
    // Must come before the call goes out, or a fast Response would find no listener.
    Listen(RequestPath(FBus, Token));
    QDBusMessage Message = QDBusMessage::createMethodCall(QString::fromLatin1(PortalService),
                                                          QString::fromLatin1(PortalPath), Interface, Method);
    // The options travel as one map in the last argument, after the method's own.
    Arguments.append(Options);
    Message.setArguments(Arguments);
    // The handle comes at once; only the answer may wait for a person.
    const int ReplyTimeoutMs = std::min(TimeoutMs, PortalAnswerTimeoutMs);
    auto* Watcher = new QDBusPendingCallWatcher(FBus.asyncCall(Message, ReplyTimeoutMs), this);
    // Success here brings just the handle, so the request lives on until Response. With a
    // TimeoutMs of 120000 the handle is due within 10 seconds, the answer within 120.
    connect(Watcher, &QDBusPendingCallWatcher::finished, this, &TPortalRequest::Replied);
    QTimer::singleShot(TimeoutMs, this, [this, TimeoutMs] { GiveUp(TimeoutMs); });
}

// The question is withdrawn, so a dialog still open goes and a late answer is not taken.
void TPortalRequest::GiveUp(int TimeoutMs) {
    // The timer is not stopped by an answer, and can still fire between Finish and the deferred
    // deletion.
    if (FFinished) return;
    FBus.asyncCall(QDBusMessage::createMethodCall(QString::fromLatin1(PortalService), FPath,
                                                  QString::fromLatin1(RequestInterface), QStringLiteral("Close")));
    Finish({TPortalAnswer::TimedOut, -1, {}, QStringLiteral("no answer in %1 s").arg(TimeoutMs / 1000.0).toStdString()});
}

void TPortalRequest::Listen(const QString& Path) {
    // One path is listened to at a time; the old one goes before FPath is overwritten, since
    // disconnecting needs the same path.
    Unlisten();
    FPath = Path;
    FBus.connect(QString::fromLatin1(PortalService), FPath, QString::fromLatin1(RequestInterface),
                 QStringLiteral("Response"), this, SLOT(Response(uint, QVariantMap)));
}

void TPortalRequest::Unlisten() {
    // Empty until the first Listen, so there is nothing to undo.
    if (FPath.isEmpty()) return;
    FBus.disconnect(QString::fromLatin1(PortalService), FPath, QString::fromLatin1(RequestInterface),
                    QStringLiteral("Response"), this, SLOT(Response(uint, QVariantMap)));
}

void TPortalRequest::Replied(QDBusPendingCallWatcher* Watcher) {
    // The watcher is still emitting its signal here, so it cannot be deleted directly.
    Watcher->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> Reply = *Watcher;
    if (Reply.isError()) {
        // No reply at all is a portal that hangs, not one that lacks the call.
        const QDBusError::ErrorType Type = Reply.error().type();
        const bool Silent = Type == QDBusError::NoReply || Type == QDBusError::Timeout;
        Finish({Silent ? TPortalAnswer::TimedOut : TPortalAnswer::Failed, -1, {}, Reply.error().message().toStdString()});
        return;
    }
    // Portals older than the handle token put the request elsewhere.
    if (Reply.value().path() != FPath) Listen(Reply.value().path());
}

void TPortalRequest::Response(uint Code, const QVariantMap& Results) {
    // Response 2 gives "the portal gave up (response 2)"; 0 and 1 leave Why empty.
    Finish({CodeOf(Code), int(Code), Results, Code > 1 ? "the portal gave up (response " + std::to_string(Code) + ")" : ""});
}

void TPortalRequest::Cancel() {
    if (FFinished) return;
    // Dropped before Finish, which then cleans up without calling anyone.
    FDone = nullptr;
    FBus.asyncCall(QDBusMessage::createMethodCall(QString::fromLatin1(PortalService), FPath,
                                                  QString::fromLatin1(RequestInterface), QStringLiteral("Close")));
    Finish({});
}

void TPortalRequest::Finish(const TPortalAnswer& Answer) {
    if (FFinished) return;
    // Set first, so that a Cancel made from within Done returns at once.
    FFinished = true;
    Unlisten();
    // Relies on Start having created the watcher before anything can finish the request.
    FPortalGone->disconnect(this);
    deleteLater();
    // Done runs last, from a local copy: by then the request is detached, and the callback may
    // start another one.
    TDone Done = std::move(FDone);
    if (Done) Done(Answer);
}

}  // namespace platform
