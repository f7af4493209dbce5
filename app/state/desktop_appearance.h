#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <chrono>

// The desktop's light or dark preference, read from the desktop portal's
// settings ("org.freedesktop.appearance" "color-scheme") on a bus: 1 means
// dark, 2 light, anything else (no preference, no portal, no answer) light.
// After start() it follows the portal's SettingChanged signal.
class DesktopAppearance : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged FINAL)

public:
    static constexpr auto portalService = "org.freedesktop.portal.Desktop";
    static constexpr auto portalPath = "/org/freedesktop/portal/desktop";
    static constexpr auto settingsInterface = "org.freedesktop.portal.Settings";

    explicit DesktopAppearance(QDBusConnection bus, QObject *parent = nullptr);

    // Listens for changes, then reads the current preference, waiting at most
    // `bound` for the answer. Never fails: a missing or slow portal leaves
    // the preference light (printed once).
    QCoro::Task<> start(std::chrono::milliseconds bound = std::chrono::seconds(1));

    bool dark() const { return m_dark; }

    // The preference a "color-scheme" value stands for (nested variants are
    // unwrapped): true for 1 only.
    static bool darkFromValue(const QVariant &value);

signals:
    void darkChanged();

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void setDark(bool dark);

    QDBusConnection m_bus;
    bool m_dark = false;
    // A change signal arrived while the first read was under way: it is newer.
    bool m_changedWhileReading = false;
};
