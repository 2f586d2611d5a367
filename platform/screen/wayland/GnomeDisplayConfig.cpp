/*
 * Asks Mutter over D-Bus for the current monitor layout and collects the connector names of the
 * logical monitors flagged as primary. The bus daemon is asked first whether the service name has
 * an owner, then GetCurrentState is called and the third argument of its reply is walked as raw
 * D-Bus data. A closed bus, an unowned name, an error reply or a reply of another shape gives an
 * empty list. Both calls block, for up to 2 s each.
 */
#include "GnomeDisplayConfig.h"

#include <QDBusArgument>
#include <QDBusMessage>

namespace platform {

namespace {
const char* const Service = "org.gnome.Mutter.DisplayConfig";

// One logical monitor, a(iiduba(ssss)a{sv}): position, scale, transform, primary, its monitors.
void ReadLogicalMonitor(const QDBusArgument& Argument, std::vector<std::string>& Primary) {
    int X = 0, Y = 0;
    double Scale = 1;
    uint Transform = 0;
    bool IsPrimary = false;
    Argument.beginStructure();
    // Reading moves a cursor forward, so the fields must be taken in the order of the signature,
    // unused ones included, or the next logical monitor is misread.
    Argument >> X >> Y >> Scale >> Transform >> IsPrimary;
    Argument.beginArray();
    while (!Argument.atEnd()) {
        QString Connector, Vendor, Product, Serial;
        Argument.beginStructure();
        Argument >> Connector >> Vendor >> Product >> Serial;
        Argument.endStructure();
        // Mirrored monitors share one logical monitor, so a single primary entry can add several
        // connectors.
        if (IsPrimary) Primary.push_back(Connector.toStdString());
    }
    Argument.endArray();
    QVariantMap Properties;
    Argument >> Properties;
    Argument.endStructure();
}
// With a short bound, as every call to the desktop has: QDBusConnectionInterface waits 25 s.
bool Registered(const QDBusConnection& Bus, const QString& Name) {
    const QString Daemon = QStringLiteral("org.freedesktop.DBus");
    QDBusMessage Ask = QDBusMessage::createMethodCall(Daemon, QStringLiteral("/org/freedesktop/DBus"), Daemon,
                                                      QStringLiteral("NameHasOwner"));
    Ask.setArguments({Name});
    const QDBusMessage Reply = Bus.call(Ask, QDBus::Block, 2000);
    return Reply.type() == QDBusMessage::ReplyMessage && !Reply.arguments().isEmpty() &&
           Reply.arguments().constFirst().toBool();
}
}  // namespace

std::vector<std::string> GnomePrimaryConnectors(const QDBusConnection& Bus) {
    std::vector<std::string> Primary;
    if (!Bus.isConnected() || !Registered(Bus, QString::fromLatin1(Service))) return Primary;
    const QDBusMessage Call = QDBusMessage::createMethodCall(QString::fromLatin1(Service),
                                                             QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
                                                             QString::fromLatin1(Service),
                                                             QStringLiteral("GetCurrentState"));
    const QDBusMessage Reply = Bus.call(Call, QDBus::Block, 2000);
    if (Reply.type() != QDBusMessage::ReplyMessage || Reply.arguments().size() < 3) return Primary;
    const QVariant Logical = Reply.arguments().at(2);
    // Qt leaves an array of structures undecoded, as a QDBusArgument.
    if (Logical.userType() != qMetaTypeId<QDBusArgument>()) return Primary;
    const QDBusArgument Argument = Logical.value<QDBusArgument>();
    Argument.beginArray();
    while (!Argument.atEnd()) ReadLogicalMonitor(Argument, Primary);
    Argument.endArray();
    return Primary;
}

}  // namespace platform
