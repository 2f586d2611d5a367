/*
 * Obtains a live video stream of one monitor through the portal and serves shots from it. Open
 * starts a chain of CreateSession, SelectSources, Start and OpenPipeWireRemote, in which each
 * answer's handler sends the next call. The chain's outcome goes through Settle, which sets the
 * state, tears down what is not open and tells the caller. FGeneration marks which session an
 * asynchronous answer belongs to, so that late ones are dropped. Grab copies the newest frame into
 * FFrame; Monitor and Read work on that copy and so need a Grab first.
 */
#include "PortalScreenCast.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <fcntl.h>
#include "CaptureFailure.h"
#include "PictureArea.h"
#include "ScreenConversions.h"

namespace platform {

namespace {
const char* const ScreenCastInterface = "org.freedesktop.portal.ScreenCast";
const char* const SessionInterface = "org.freedesktop.portal.Session";
// These are bits: tested against the portal's masks of what it offers, then sent back as the
// chosen option.
constexpr uint MonitorSource = 1;
constexpr uint HiddenCursor = 1;

uint ScreenCastProperty(const QDBusConnection& Bus, const char* Name) {
    // A silent portal and a missing property both come out as 0, which reads as nothing offered.
    return PortalProperty(Bus, ScreenCastInterface, Name).value_or(QVariant()).toUInt();
}

// The portal gives the session's handle as a string; some versions as an object path.
QString PathOf(const QVariant& Value) {
    if (Value.userType() == qMetaTypeId<QDBusObjectPath>()) return Value.value<QDBusObjectPath>().path();
    // A missing value gives an empty string, which SessionCreated takes as failure.
    return Value.toString();
}

// The PipeWire nodes of a started session's streams: a(ua{sv}).
std::vector<uint32_t> NodesOf(const QVariant& Value) {
    std::vector<uint32_t> Nodes;
    // Qt leaves a compound D-Bus type undecoded as a QDBusArgument; a missing value or another
    // type yields no nodes.
    if (Value.userType() != qMetaTypeId<QDBusArgument>()) return Nodes;
    const QDBusArgument Argument = Value.value<QDBusArgument>();
    Argument.beginArray();
    while (!Argument.atEnd()) {
        uint32_t Node = 0;
        QVariantMap Properties;
        Argument.beginStructure();
        // The properties are not used but must be read to get past them to the structure's end.
        Argument >> Node >> Properties;
        Argument.endStructure();
        Nodes.push_back(Node);
    }
    Argument.endArray();
    return Nodes;
}
}  // namespace

TPortalScreenCast::TPortalScreenCast(const QDBusConnection& Bus) : FBus(Bus) {}

// Close cancels the running request, whose callback holds a bare pointer to this object.
TPortalScreenCast::~TPortalScreenCast() { Close(); }

bool TPortalScreenCast::Offered(const QDBusConnection& Bus) {
    // A mask of 3 gives 3 & 1 = 1, offered; a mask of 2 gives 0, not offered.
    return Bus.isConnected() && (ScreenCastProperty(Bus, "AvailableSourceTypes") & MonitorSource) != 0;
}

void TPortalScreenCast::Open(TOpened Opened) {
    // In these two states the new callback is dropped uncalled. From the others, a refusal
    // included, the question is asked afresh.
    if (FState == TSessionState::Asking || FState == TSessionState::Open) return;
    FState = TSessionState::Asking;
    FClosedWhy.clear();
    FOpened = std::move(Opened);
    // A new session path each time: the one refused before may still be going away.
    const QString Token = QStringLiteral("screenshot%1").arg(++FGeneration);
    Ask(QStringLiteral("CreateSession"), {}, {{QStringLiteral("session_handle_token"), Token}}, PortalAnswerTimeoutMs,
        &TPortalScreenCast::SessionCreated);
}

void TPortalScreenCast::Ask(TAnswered Answered) {
    // Of the states Settle reports, Failed is the one left for the last branch and becomes
    // Unavailable.
    Open([Answered](TSessionState State, const std::string& Why) {
        if (!Answered) return;
        if (State == TSessionState::Open) Answered(TAskAnswer::Granted, Why);
        else if (State == TSessionState::Refused) Answered(TAskAnswer::Refused, Why);
        else if (State == TSessionState::TimedOut) Answered(TAskAnswer::TimedOut, Why);
        else Answered(TAskAnswer::Unavailable, Why);
    });
}

void TPortalScreenCast::Ask(const QString& Method, const QVariantList& Arguments, QVariantMap Options,
                            int TimeoutMs, void (TPortalScreenCast::*Next)(const QVariantMap&)) {
    const unsigned Generation = FGeneration;
    FRequest = TPortalRequest::Call(
        FBus, QString::fromLatin1(ScreenCastInterface), Method, Arguments, std::move(Options), TimeoutMs,
        [this, Next, Generation](const TPortalAnswer& Answer) {
            // If Open made this generation 1 and Close has since raised it to 2, an answer
            // carrying 1 is ignored.
            if (Generation != FGeneration) return;
            // Cleared before Next runs, because Next may store the following request here.
            FRequest = nullptr;
            if (Answer.Code == TPortalAnswer::Granted) (this->*Next)(Answer.Results);
            else if (Answer.Code == TPortalAnswer::Refused) Settle(TSessionState::Refused);
            else if (Answer.Code == TPortalAnswer::TimedOut) Settle(TSessionState::TimedOut, Answer.Why);
            else Settle(TSessionState::Failed, Answer.Why);
        });
}

QVariantMap TPortalScreenCast::SourceOptions() const {
    // A single source is asked for, which is why Started takes just the first node.
    QVariantMap Options{{QStringLiteral("types"), MonitorSource}, {QStringLiteral("multiple"), false}};
    // A blocking read; the option is left out when the portal does not list the mode.
    if (ScreenCastProperty(FBus, "AvailableCursorModes") & HiddenCursor) {
        Options.insert(QStringLiteral("cursor_mode"), HiddenCursor);
    }
    return Options;
}

void TPortalScreenCast::SessionCreated(const QVariantMap& Results) {
    FSession = PathOf(Results.value(QStringLiteral("session_handle")));
    if (FSession.isEmpty()) {
        Settle(TSessionState::Failed, "no session handle");
        return;
    }
    // Possible only now that the handle is known. SessionClosed and EndSession undo it with the
    // same arguments.
    FBus.connect(QString::fromLatin1(PortalService), FSession, QString::fromLatin1(SessionInterface),
                 QStringLiteral("Closed"), this, SLOT(SessionClosed()));
    // Some desktops may show their dialog here rather than at Start.
    Ask(QStringLiteral("SelectSources"), {QVariant::fromValue(QDBusObjectPath(FSession))}, SourceOptions(),
        PortalDialogTimeoutMs, &TPortalScreenCast::SourcesSelected);
}

// The choice stays with the portal's session, so the next step needs just the session handle.
void TPortalScreenCast::SourcesSelected(const QVariantMap&) {
    // No parent window: the dialog is the desktop's own.
    Ask(QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(FSession)), QString()}, {},
        PortalDialogTimeoutMs, &TPortalScreenCast::Started);
}

void TPortalScreenCast::Started(const QVariantMap& Results) {
    const std::vector<uint32_t> Nodes = NodesOf(Results.value(QStringLiteral("streams")));
    if (Nodes.empty()) {
        Settle(TSessionState::Failed, "the session has no stream");
        return;
    }
    FNode = Nodes.front();
    QDBusMessage Remote = QDBusMessage::createMethodCall(QString::fromLatin1(PortalService),
                                                         QString::fromLatin1(PortalPath),
                                                         QString::fromLatin1(ScreenCastInterface),
                                                         QStringLiteral("OpenPipeWireRemote"));
    Remote.setArguments({QVariant::fromValue(QDBusObjectPath(FSession)), QVariantMap()});
    // This method replies directly with a descriptor instead of a request handle, so it bypasses
    // Ask and needs its own generation check.
    auto* Watcher = new QDBusPendingCallWatcher(FBus.asyncCall(Remote, PortalAnswerTimeoutMs), this);
    const unsigned Generation = FGeneration;
    connect(Watcher, &QDBusPendingCallWatcher::finished, this, [this, Generation](QDBusPendingCallWatcher* W) {
        W->deleteLater();
        if (Generation != FGeneration) return;
        const QDBusPendingReply<QDBusUnixFileDescriptor> Reply = *W;
        // The reply closes its descriptor when it goes, so the stream gets a duplicate. It is
        // numbered 3 or higher, clear of the standard streams, and closed on exec. An error reply
        // or a failed duplication gives -1.
        const int Fd = Reply.isError() ? -1 : fcntl(Reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 3);
        if (Fd >= 0) StreamOpened(Fd);
        else if (Reply.error().type() == QDBusError::NoReply)
            Settle(TSessionState::TimedOut, Reply.error().message().toStdString());
        else Settle(TSessionState::Failed, Reply.isError() ? Reply.error().message().toStdString() : "no remote");
    });
}

void TPortalScreenCast::StreamOpened(int Fd) {
    // Stays set until a shot has waited for the desktop to settle.
    FJustGranted = true;
    try {
        FStream.Connect(Fd, FNode);
    } catch (const ECaptureFailure& Failure) {
        // The portal's session exists by now, and Settle ends it.
        Settle(TSessionState::Failed, Failure.Why());
        return;
    }
    Settle(TSessionState::Open);
}

void TPortalScreenCast::Settle(TSessionState State, const std::string& Why) {
    // Set before the callback runs, so that StillGranted already gives the new answer there.
    FState = State;
    if (State != TSessionState::Open) {
        FStream.Disconnect();
        EndSession();
    }
    TOpened Opened = std::move(FOpened);
    // A moved-from function has no defined content, so it is emptied explicitly. Doing this before
    // the call lets the callback start a new Open whose own callback is kept.
    FOpened = nullptr;
    if (Opened) Opened(State, Why);
}

void TPortalScreenCast::SessionClosed() {
    FBus.disconnect(QString::fromLatin1(PortalService), FSession, QString::fromLatin1(SessionInterface),
                    QStringLiteral("Closed"), this, SLOT(SessionClosed()));
    // The session is already gone; with no path left, EndSession called through Settle sends it no
    // Close.
    FSession.clear();
    // Also invalidates a pending OpenPipeWireRemote reply, which FRequest does not cover.
    ++FGeneration;
    if (FRequest) FRequest->Cancel();
    const bool WasAsking = FState == TSessionState::Asking;
    FStream.Disconnect();
    FClosedWhy = "the desktop closed the session";
    // While asking, someone waits for an outcome and is told. An open session just changes state,
    // and the next Grab throws the reason.
    if (WasAsking) Settle(TSessionState::Failed, FClosedWhy);
    else FState = TSessionState::Closed;
}

void TPortalScreenCast::EndSession() {
    if (FSession.isEmpty()) return;
    // Disconnected first, so that closing the session ourselves does not come back as
    // SessionClosed.
    FBus.disconnect(QString::fromLatin1(PortalService), FSession, QString::fromLatin1(SessionInterface),
                    QStringLiteral("Closed"), this, SLOT(SessionClosed()));
    const QDBusMessage CloseSession = QDBusMessage::createMethodCall(
        QString::fromLatin1(PortalService), FSession, QString::fromLatin1(SessionInterface), QStringLiteral("Close"));
    // Waited for, so that it has gone out when the program ends right after.
    FBus.call(CloseSession, QDBus::Block, 2000);
    // Makes a second EndSession do nothing.
    FSession.clear();
}

void TPortalScreenCast::Close() {
    // Raised first, so that no answer still under way can revive the session.
    ++FGeneration;
    if (FRequest) FRequest->Cancel();
    FRequest = nullptr;
    // A caller still waiting for Open's outcome is not called.
    FOpened = nullptr;
    FStream.Disconnect();
    EndSession();
    FState = TSessionState::Closed;
}

void TPortalScreenCast::Grab() {
    if (FState != TSessionState::Open)
        throw ECaptureFailure(FClosedWhy.empty() ? "the session is not open" : FClosedWhy);
    if (FStream.Broken()) {
        Close();
        // Stored once Close has set the state, so later shots throw this same reason from the
        // check above.
        FClosedWhy = "the stream ended";
        throw ECaptureFailure(FClosedWhy);
    }
    // Running out of time leaves the session open, so a later shot can try again.
    if (!FStream.WaitForFrame(FFirstFrameTimeout)) throw ECaptureFailure("no frame in time");
    // The first frames after a grant can still show the desktop's dialog fading out: the shot
    // takes the frame the desktop settles on, once it has stopped redrawing.
    if (FJustGranted) FStream.WaitForQuiet(150, 1000);
    // Not reached when no frame came in time, so the next shot still waits for the dialog to fade.
    FJustGranted = false;
    if (!FStream.CopyNewest(FFrame, FWidth, FHeight)) throw ECaptureFailure("no frame to copy");
}

// The origin is the frame's own corner, not a place on the desktop; the rectangle is empty before
// the first successful Grab.
QRect TPortalScreenCast::Monitor() const { return QRect(0, 0, FWidth, FHeight); }

TPixelBuffer TPortalScreenCast::Read(const QRect& Area) {
    // Lines are packed without padding: a width of 1920 gives 7680 bytes a line. The buffer passed
    // on points into FFrame, which the next Grab rewrites.
    return AreaOf(TPixelBuffer{FFrame.data(), FWidth * 4, FWidth, FHeight, 4}, TRectOf(Area));
}

}  // namespace platform
