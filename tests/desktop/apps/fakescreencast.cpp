// A desktop portal that serves only ScreenCast and grants everything at once, its one stream
// being NODE of the PipeWire daemon in $XDG_RUNTIME_DIR: the stand-in for a desktop whose
// screen cast is open but sends nothing, which no real desktop can be made to do.
// Usage: fakescreencast NODE   (prints "ready" once it owns the portal's name)
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QDBusVariant>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include "PipeWireSocket.h"

namespace {
const char* const Root = "/org/freedesktop/portal/desktop";

// Travels as a D-Bus structure of an unsigned integer and a string-to-variant map; both operators
// below must keep this field order.
struct TStream {
    uint Node = 0;
    QVariantMap Properties;
};

QDBusArgument& operator<<(QDBusArgument& Argument, const TStream& Stream) {
    Argument.beginStructure();
    Argument << Stream.Node << Stream.Properties;
    Argument.endStructure();
    return Argument;
}

// Registering the type with QtDBus takes both directions, so the reader is needed even though this
// program only sends streams.
const QDBusArgument& operator>>(const QDBusArgument& Argument, TStream& Stream) {
    Argument.beginStructure();
    Argument >> Stream.Node >> Stream.Properties;
    Argument.endStructure();
    return Argument;
}
}  // namespace

// The macro specialises a Qt template and has to stand at global scope, which is why the unnamed
// namespace is closed before it and reopened after.
Q_DECLARE_METATYPE(TStream)

namespace {
class TFakePortal : public QDBusVirtualObject {
public:
    explicit TFakePortal(uint Node) : FNode(Node) {}

    QString introspect(const QString&) const override { return {}; }

    // Dispatches on the member name alone, whatever the path or interface, so the session and
    // request paths handed out need no objects of their own.
    bool handleMessage(const QDBusMessage& Message, const QDBusConnection& Bus) override {
        const QString Method = Message.member();
        const QVariantList Arguments = Message.arguments();
        if (Method == QLatin1String("Get")) {
            // AvailableSourceTypes and AvailableCursorModes: monitors, a hidden cursor.
            Bus.send(Message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
        } else if (Method == QLatin1String("CreateSession")) {
            const QString Session = PathFor(Message, QStringLiteral("session"),
                                            Options(Arguments).value(QStringLiteral("session_handle_token")).toString());
            Answer(Message, Bus, {{QStringLiteral("session_handle"), Session}});
        } else if (Method == QLatin1String("SelectSources")) {
            Answer(Message, Bus, {});
        } else if (Method == QLatin1String("Start")) {
            const QList<TStream> Streams{{FNode, {}}};
            Answer(Message, Bus, {{QStringLiteral("streams"), QVariant::fromValue(Streams)}});
        } else if (Method == QLatin1String("OpenPipeWireRemote")) {
            // QDBusUnixFileDescriptor duplicates the descriptor it is given, so the reply carries
            // its own copy and the one opened here must still be closed, or each call would leak
            // one.
            const int Fd = ConnectToPipeWire();
            Bus.send(Fd < 0 ? Message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.Failed"),
                                                       QStringLiteral("no PipeWire"))
                            : Message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(Fd))));
            if (Fd >= 0) close(Fd);
        } else {
            Bus.send(Message.createReply());  // a session's or a request's Close
        }
        // True tells QtDBus the call is dealt with; false would make it send an error reply of its
        // own.
        return true;
    }

private:
    // The options map is taken to be the last argument, whatever precedes it; a call without
    // arguments gives an empty map, and so empty tokens.
    static QVariantMap Options(const QVariantList& Arguments) {
        return Arguments.isEmpty() ? QVariantMap() : qdbus_cast<QVariantMap>(Arguments.last());
    }

    // Builds a path from the caller's unique bus name and token: for ":1.42", kind "request" and
    // token "t1" it gives Root + "/request/1_42/t1". The caller can work out the same path and
    // listen there before it calls.
    static QString PathFor(const QDBusMessage& Message, const QString& Kind, const QString& Token) {
        QString Sender = Message.service().mid(1);
        Sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return QStringLiteral("%1/%2/%3/%4").arg(QLatin1String(Root), Kind, Sender, Token);
    }

    // The request's handle as the reply, then its answer: granted, with Results.
    static void Answer(const QDBusMessage& Message, const QDBusConnection& Bus, const QVariantMap& Results) {
        const QString Request = PathFor(Message, QStringLiteral("request"),
                                        Options(Message.arguments()).value(QStringLiteral("handle_token")).toString());
        Bus.send(Message.createReply(QVariant::fromValue(QDBusObjectPath(Request))));
        QDBusMessage Response = QDBusMessage::createSignal(Request, QStringLiteral("org.freedesktop.portal.Request"),
                                                           QStringLiteral("Response"));
        // The explicit uint matters: a plain 0 would go out as a signed integer and change the
        // signal's signature.
        Response.setArguments({uint(0), Results});
        Bus.send(Response);
    }

    uint FNode;
};
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fakescreencast NODE\n");
        return 2;
    }
    // Both the element and its list must be registered before a Start reply is marshalled, or
    // QtDBus cannot send the streams.
    qDBusRegisterMetaType<TStream>();
    qDBusRegisterMetaType<QList<TStream>>();
    TFakePortal Portal(uint(std::strtoul(argv[1], nullptr, 10)));
    QDBusConnection Bus = QDBusConnection::sessionBus();
    // The object is registered before the name is claimed, so a client that sees the name appear
    // finds it answering. SubPath extends it to the paths below Root, where sessions and requests
    // live.
    if (!Bus.registerVirtualObject(QLatin1String(Root), &Portal, QDBusConnection::SubPath) ||
        !Bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "cannot serve the portal: %s\n", qPrintable(Bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return App.exec();
}
