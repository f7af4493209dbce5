/*
 * Plays a desktop portal for tests: registerOn() claims the object path and bus name and keeps the
 * connection for error replies, then Read() answers from the same value that setColorScheme()
 * stores and announces.
 */
#include "app/state/tests/fake_portal.h"

bool FakePortal::registerOn(QDBusConnection connection)
{
    m_connection = connection;
    // The object goes up before the name, so a client that sees the name also finds the object.
    return connection.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                     QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

void FakePortal::setColorScheme(const QVariant &value)
{
    colorScheme = value;
    emit SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), QDBusVariant(value));
}

void FakePortal::changeOtherSetting()
{
    emit SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), QDBusVariant(1u));
}

QDBusVariant FakePortal::Read(const QString &group, const QString &key, const QDBusMessage &message)
{
    ++reads;
    if (silent) {
        // A delayed reply stops Qt from sending the return value, so the caller waits until its
        // own timeout.
        message.setDelayedReply(true); // and never answer
        return {};
    }
    if (group != u"org.freedesktop.appearance" || key != u"color-scheme") {
        message.setDelayedReply(true);
        m_connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                   QStringLiteral("Requested setting not found")));
        return {};
    }
    // The return type adds the outer layer: 1u goes out as variant(variant(1)).
    return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
}
