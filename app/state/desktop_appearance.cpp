/*
 * Tracks whether the desktop prefers dark through two paths, a one-time Read call to the portal
 * and the SettingChanged signal, which both end in setDark(). start() subscribes first and reads
 * afterwards, so a change made in between is not lost. m_changedWhileReading links the two paths:
 * a signal that arrives during the read makes the read's answer stale. Without a bus or a usable
 * answer, the read leaves m_dark as it is, which is light at the beginning.
 */
#include "app/state/desktop_appearance.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcAppearance, "sonarell.theme.appearance")

namespace {

const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

} // namespace

DesktopAppearance::DesktopAppearance(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    // The change signal's slot takes a QDBusVariant: QtDBus finds the slot
    // only once that type is known by name.
    qRegisterMetaType<QDBusVariant>();
}

// Accepts a bare number or one wrapped in variants: a variant holding a variant holding 1 is
// unwrapped twice and gives true, while 2, or text that is no number, gives false.
bool DesktopAppearance::darkFromValue(const QVariant &value)
{
    QVariant inner = value;
    // The portal's Read answers with a variant inside the variant.
    for (int depth = 0; depth < 4 && inner.canConvert<QDBusVariant>() && inner.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        inner = inner.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    return ok && scheme == 1;
}

QCoro::Task<> DesktopAppearance::start(std::chrono::milliseconds bound)
{
    if (!m_bus.isConnected()) {
        qCInfo(lcAppearance) << "no session bus; the desktop counts as light";
        co_return;
    }
    const bool listening = m_bus.connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                  QString::fromLatin1(settingsInterface), QStringLiteral("SettingChanged"), this,
                  SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    if (!listening)
        qCWarning(lcAppearance) << "cannot listen for changes of the desktop's colour scheme";

    QDBusMessage read = QDBusMessage::createMethodCall(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                                       QString::fromLatin1(settingsInterface), QStringLiteral("Read"));
    read << appearanceGroup << colorSchemeKey;
    m_changedWhileReading = false;
    QDBusPendingCall call = m_bus.asyncCall(read, int(bound.count()));
    // The object may be destroyed while the coroutine waits. The guarded pointer turns null then,
    // and no member may be touched.
    QPointer<DesktopAppearance> self(this);
    const QDBusMessage reply = co_await call;
    if (!self)
        co_return;
    // A timeout or a portal that does not exist arrives here as an error message, not as an
    // exception.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCInfo(lcAppearance).noquote() << "the desktop portal gave no colour scheme (" + reply.errorName()
                + "); the desktop counts as light";
        co_return;
    }
    // If Read answers 2 but a signal has meanwhile said 1, the signal's value stays.
    if (!m_changedWhileReading)
        setDark(darkFromValue(reply.arguments().constFirst()));
}

void DesktopAppearance::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    // The portal sends this signal for its other settings too.
    if (group != appearanceGroup || key != colorSchemeKey)
        return;
    m_changedWhileReading = true;
    setDark(darkFromValue(value.variant()));
}

void DesktopAppearance::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    // Stored before the signal, so handlers that call dark() see the new value.
    m_dark = dark;
    emit darkChanged();
}
