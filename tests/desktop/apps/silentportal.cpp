// A desktop portal that takes every call and never answers it: it offers Screenshot and
// ScreenCast, hands out the request's handle, and then sends no Response, as a back end that
// hangs does. It prints "ready" once it owns the portal's name, "asked METHOD" for each call
// and "closed PATH" when a request is withdrawn.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <cstdio>

namespace {
const char* const Root = "/org/freedesktop/portal/desktop";

void Say(const QString& Line) {
    std::printf("%s\n", qPrintable(Line));
    std::fflush(stdout);
}

class TSilentPortal : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& Message, const QDBusConnection& Bus) override {
        const QString Method = Message.member();
        if (Method == QLatin1String("Get")) {
            // Screenshot's version, ScreenCast's source types and cursor modes: 1 serves all.
            Bus.send(Message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
        } else if (Method == QLatin1String("Close")) {
            Say(QStringLiteral("closed ") + Message.path());
            Bus.send(Message.createReply());
        } else {
            Say(QStringLiteral("asked ") + Method);
            Bus.send(Message.createReply(QVariant::fromValue(QDBusObjectPath(RequestPath(Message)))));
        }
        return true;
    }

private:
    static QString RequestPath(const QDBusMessage& Message) {
        const QVariantList Arguments = Message.arguments();
        const QVariantMap Options = Arguments.isEmpty() ? QVariantMap() : qdbus_cast<QVariantMap>(Arguments.last());
        QString Sender = Message.service().mid(1);
        Sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return QStringLiteral("%1/request/%2/%3")
            .arg(QLatin1String(Root), Sender, Options.value(QStringLiteral("handle_token")).toString());
    }
};
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    TSilentPortal Portal;
    QDBusConnection Bus = QDBusConnection::sessionBus();
    if (!Bus.registerVirtualObject(QLatin1String(Root), &Portal, QDBusConnection::SubPath) ||
        !Bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "cannot serve the portal: %s\n", qPrintable(Bus.lastError().message()));
        return 1;
    }
    Say(QStringLiteral("ready"));
    return App.exec();
}
