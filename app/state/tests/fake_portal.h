#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>

// The desktop portal's Settings interface as far as the colour scheme goes:
// Read answers with the configured value (a variant inside a variant, as the
// real portal does), or not at all while `silent`; setColorScheme() changes it
// and sends SettingChanged.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Registers the portal's name and object on the connection.
    bool registerOn(QDBusConnection connection);

    QVariant colorScheme = 0u;
    bool silent = false;
    int reads = 0;

    void setColorScheme(const QVariant &value);
    // A change of another setting, which readers must ignore.
    void changeOtherSetting();

public slots:
    QDBusVariant Read(const QString &group, const QString &key, const QDBusMessage &message);

signals:
    void SettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    QDBusConnection m_connection{QString()};
};
