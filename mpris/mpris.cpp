/*
 * Publishes the player's state on the session bus and withdraws it again. create() connects, moves
 * a MediaPlayer2 to its own thread, exports it and then requests the bus name; the setters hand
 * their values to that object, which stores and announces them. Position is stored without a
 * change signal: a clock anchored at the last known position and scaled by m_rate separates
 * ordinary progress from a jump that needs Seeked. After dispose() the setters do nothing. Both
 * dispose() and the destructor go through releaseObject(), which ends the thread before deleting
 * the object.
 */
#include "mpris/mpris.h"

#include "mpris/media_player2.h"

#include <QAtomicInt>
#include <QCoroDBusPendingCall>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QThread>

#include <cmath>
#include <stdexcept>

using namespace std::chrono;

namespace {

QString nextConnectionName()
{
    static QAtomicInt counter;
    // Qt keeps connections by name for the whole process, so two services sharing a name would
    // share one connection. The first gets sonarell-mpris-0, the next sonarell-mpris-1.
    return QStringLiteral("sonarell-mpris-%1").arg(counter.fetchAndAddRelaxed(1));
}

QDBusMessage busCall(const QString &member, const QString &name, std::optional<uint> flags = std::nullopt)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), member);
    call << name;
    // RequestName takes a name and a uint, ReleaseName the name alone, so passing 0u differs from
    // passing nothing.
    if (flags)
        call << *flags;
    return call;
}

} // namespace

QCoro::Task<std::unique_ptr<MPRIS>> MPRIS::create()
{
    std::unique_ptr<MPRIS> service(new MPRIS);
    service->m_object = new MediaPlayer2;
    service->m_anchorClock.start();

    service->m_connectionName = nextConnectionName();
    QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, service->m_connectionName);
    if (!connection.isConnected()) {
        const QString reason = connection.lastError().message();
        QDBusConnection::disconnectFromBus(service->m_connectionName);
        delete service->m_object;
        throw std::runtime_error(
            QStringLiteral("MPRIS: cannot connect to the session bus: %1").arg(reason).toStdString());
    }

    // Property reads are answered on a thread of their own: a desktop shell
    // asking for the state is not kept waiting while the application's
    // thread builds a view or a list. Requests still run on this thread.
    service->m_thread = std::make_unique<QThread>();
    service->m_thread->setObjectName(QStringLiteral("MPRIS answers"));
    // Works only for an object without a parent, so its deletion stays with releaseObject().
    service->m_object->moveToThread(service->m_thread.get());
    service->m_thread->start();
    if (!connection.registerVirtualObject(QString(MediaPlayer2::kPath), service->m_object,
                                          QDBusConnection::SingleNode)) {
        // The throw below also runs the destructor; both pointers are empty by then, so its own
        // call of releaseObject() does nothing.
        service->releaseObject();
        QDBusConnection::disconnectFromBus(service->m_connectionName);
        throw std::runtime_error("MPRIS: cannot export the object /org/mpris/MediaPlayer2");
    }
    service->m_object->setConnection(connection);

    // The name is asked for only once the object answers: a desktop shell
    // that calls as soon as the name appears finds it there.
    // No flags: no replacement, and the request may wait in the queue.
    QDBusPendingCall request = connection.asyncCall(busCall(QStringLiteral("RequestName"), QString(kBusName), 0u));
    co_await request;
    co_return service;
}

MPRIS::~MPRIS()
{
    // A destructor cannot co_await, so no ReleaseName is sent here; the bus frees a connection's
    // names when it closes.
    if (!m_disposed) {
        if (m_object) {
            m_object->clearConnection();
            QDBusConnection(m_connectionName).unregisterObject(QString(MediaPlayer2::kPath));
        }
        releaseObject();
        QDBusConnection::disconnectFromBus(m_connectionName);
    }
}

void MPRIS::releaseObject()
{
    if (m_thread) {
        // An event being handled is finished first, and wait() blocks the caller until then.
        m_thread->quit();
        m_thread->wait();
        m_thread.reset();
    }
    // Its thread has ended: it can go from here.
    delete m_object.data();
    m_object = nullptr;
}

void MPRIS::setEventHandler(MPRISEventHandler handler)
{
    if (m_object)
        m_object->setEventHandler(std::move(handler));
}

void MPRIS::playbackStatus(MPRISPlaybackStatus value)
{
    if (m_disposed || !m_object)
        return;
    if (value != m_status) {
        // Must precede the change of m_status, which expectedPosition() reads. Anchored at 10 s
        // and paused after 4 s of play at rate 1, this gives 14 s; in the other order it would
        // give 10 s.
        anchor(expectedPosition());
        m_status = value;
    }
    m_object->setValue(QLatin1StringView("PlaybackStatus"), toBusText(value));
}

void MPRIS::loopStatus(MPRISLoopStatus value)
{
    if (!m_disposed && m_object)
        m_object->setValue(QLatin1StringView("LoopStatus"), toBusText(value));
}

void MPRIS::rate(double value)
{
    if (m_disposed || !m_object)
        return;
    if (value != m_rate) {
        // The time already played counts at the old rate: 4 s at rate 1 stay 4 s when the rate
        // becomes 2, not 8 s.
        anchor(expectedPosition());
        m_rate = value;
    }
    m_object->setValue(QLatin1StringView("Rate"), value);
}

void MPRIS::volume(double value)
{
    if (!m_disposed && m_object)
        m_object->setValue(QLatin1StringView("Volume"), value);
}

void MPRIS::shuffle(bool value)
{
    if (!m_disposed && m_object)
        m_object->setValue(QLatin1StringView("Shuffle"), value);
}

microseconds MPRIS::expectedPosition() const
{
    if (m_status != MPRISPlaybackStatus::playing)
        return m_anchorPosition;
    // Nanoseconds become microseconds, then scale: 2 s at rate 1.5 add 3000000.
    const double elapsed = double(m_anchorClock.nsecsElapsed()) / 1000.0 * m_rate;
    return m_anchorPosition + microseconds(qint64(elapsed));
}

void MPRIS::anchor(microseconds position)
{
    m_anchorPosition = position;
    m_anchorClock.restart();
}

void MPRIS::position(microseconds value, bool newItem)
{
    if (m_disposed || !m_object)
        return;
    if (m_seekTarget && m_seekClock.hasExpired(duration_cast<milliseconds>(kSeekWindow).count()))
        m_seekTarget.reset();
    if (value == m_position)
        return;
    // Read before anchor() below, after which it would match the new value and hide every jump.
    const microseconds expected = expectedPosition();
    m_position = value;
    m_object->setValue(QLatin1StringView("Position"), QVariant::fromValue(qlonglong(value.count())), false);
    anchor(value);
    if (newItem)
        return;
    // While a seek is pending, reports far from its target are stored but not signalled. Seeking
    // from 10 s to 60 s, one at 10.2 s stays silent; the first within kJumpTolerance of 60 s emits
    // Seeked once.
    if (m_seekTarget) {
        if (std::abs((value - *m_seekTarget).count()) <= duration_cast<microseconds>(kJumpTolerance).count()) {
            m_seekTarget.reset();
            m_object->emitSeeked(value);
        }
        return;
    }
    if (std::abs((value - expected).count()) > duration_cast<microseconds>(kJumpTolerance).count())
        m_object->emitSeeked(value);
}

void MPRIS::seeking(microseconds target)
{
    if (m_disposed || !m_object)
        return;
    // A later seek replaces the target and restarts the window.
    m_seekTarget = target;
    m_seekClock.start();
}

void MPRIS::metadata(const MPRISMetadata &value)
{
    if (m_disposed || !m_object || m_metadata == value)
        return;
    m_metadata = value;
    m_object->setValue(QLatin1StringView("Metadata"), QVariant::fromValue(value.toDictionary()));
}

void MPRIS::canGoNext(bool value)
{
    if (!m_disposed && m_object)
        m_object->setValue(QLatin1StringView("CanGoNext"), value);
}

void MPRIS::canGoPrevious(bool value)
{
    if (!m_disposed && m_object)
        m_object->setValue(QLatin1StringView("CanGoPrevious"), value);
}

void MPRIS::minimumRate(double value)
{
    if (!m_disposed && m_object)
        m_object->setValue(QLatin1StringView("MinimumRate"), value);
}

void MPRIS::maximumRate(double value)
{
    if (!m_disposed && m_object)
        m_object->setValue(QLatin1StringView("MaximumRate"), value);
}

void MPRIS::fullscreen(bool value)
{
    if (!m_disposed && m_object)
        m_object->setValue(QLatin1StringView("Fullscreen"), value);
}

QCoro::Task<> MPRIS::dispose()
{
    if (m_disposed)
        co_return;
    // Set before the wait, so that setters, a second dispose() or the destructor running meanwhile
    // do nothing.
    m_disposed = true;
    const QString name = m_connectionName;
    if (m_object) {
        m_object->clearConnection();
        m_object->setEventHandler({});
    }
    QDBusConnection connection(name);
    // Withdrawn and gone before the wait: nothing answers for it afterwards.
    connection.unregisterObject(QString(MediaPlayer2::kPath));
    releaseObject();
    // Only locals after the wait: the facade may be gone by then.
    if (connection.isConnected()) {
        QDBusPendingCall release = connection.asyncCall(busCall(QStringLiteral("ReleaseName"), QString(kBusName)));
        co_await release;
    }
    // Handles share the connection, which closes only when the last is gone, so the local one lets
    // go first.
    connection = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(name);
}
