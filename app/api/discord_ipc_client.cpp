/*
 * Finds Discord's local socket, shakes hands over it and sends activities whose answers are
 * matched by nonce. connectToDiscord() collects the candidates and tryNext() takes them one at a
 * time; a connected socket sends the handshake, and the READY event makes the client usable.
 * Incoming bytes gather in one buffer, from which onReadyRead() cuts frames for handleFrame(). A
 * lost connection, a bad frame, a handshake time-out and a wanted end all go through close(),
 * which resets the state and fails the waiting calls.
 */
#include "app/api/discord_ipc_client.h"

#include "app/api/http.h"
#include "platform/async.h"

#include <QCoroFuture>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPromise>
#include <QTimer>
#include <QUuid>
#include <QtEndian>

#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#ifndef SONARELL_DISCORD_APPLICATION_ID
// A build that defines the macro must give a string literal, since QStringLiteral is applied to
// it.
#define SONARELL_DISCORD_APPLICATION_ID ""
#endif

namespace api {

namespace {

class DiscordError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A socket owned by this user.
bool isOwnSocket(const QString &path)
{
    // lstat() looks at the entry itself, so a symbolic link is refused even when it points to a
    // socket of this user.
    struct stat info{};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISSOCK(info.st_mode) && info.st_uid == ::getuid();
}

} // namespace

QString DiscordIpcClient::buildApplicationId()
{
    // Trimming makes an id of blanks alone count as empty, and connectToDiscord() does nothing for
    // an empty id.
    return QStringLiteral(SONARELL_DISCORD_APPLICATION_ID).trimmed();
}

DiscordIpcClient::DiscordIpcClient(QString applicationId, QObject *parent)
    : QObject(parent), m_applicationId(std::move(applicationId)), m_handshakeTimer(new QTimer(this))
{
    m_handshakeTimer->setSingleShot(true);
    m_handshakeTimer->setInterval(kHandshakeTimeout);
    connect(m_handshakeTimer, &QTimer::timeout, this, [this] {
        if (!m_ready) {
            qCWarning(lcApi) << "Discord: no answer to the handshake; the connection is dropped";
            close();
        }
    });
}

DiscordIpcClient::~DiscordIpcClient()
{
    // Ends the waits of setActivity() with an error instead of leaving them to their time-out.
    failPending(QStringLiteral("the client is gone"));
}

QStringList DiscordIpcClient::socketCandidates()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Without an absolute runtime folder there is nothing to search, and the connection attempt
    // ends at once with disconnected().
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime))
        return {};
    const QStringList folders{runtime, runtime + QStringLiteral("/app/com.discordapp.Discord"),
                              runtime + QStringLiteral("/snap.discord")};
    QStringList candidates;
    // The number is the outer loop: socket 0 is looked for in all three folders before socket 1,
    // which makes 30 paths in all.
    for (int i = 0; i < 10; ++i) {
        for (const QString &folder : folders) {
            const QString path = folder + QStringLiteral("/discord-ipc-") + QString::number(i);
            if (isOwnSocket(path))
                candidates << path;
        }
    }
    return candidates;
}

void DiscordIpcClient::setHandshakeTimeout(std::chrono::milliseconds timeout)
{
    m_handshakeTimer->setInterval(timeout);
}

void DiscordIpcClient::connectToDiscord()
{
    if (m_connecting || m_ready || m_applicationId.isEmpty())
        return;
    m_candidates = socketCandidates();
    // Set before tryNext(), because the error handler there moves on to the next candidate only
    // while this flag is set. It also turns away a second call during the attempt.
    m_connecting = true;
    tryNext();
}

void DiscordIpcClient::tryNext()
{
    if (m_socket) {
        // Cut off first, so that aborting the old socket cannot call back into this client.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    // Bytes of a former socket must not be read as the start of a frame of the next one.
    m_buffer.clear();
    // Reached when every candidate has failed, and also straight from connectToDiscord() when none
    // was found; disconnected() is then emitted before that call returns.
    if (m_candidates.isEmpty()) {
        m_connecting = false;
        qCDebug(lcApi) << "Discord: no socket accepted the connection";
        emit disconnected();
        return;
    }
    const QString path = m_candidates.takeFirst();
    m_socket = new QLocalSocket(this);
    connect(m_socket, &QLocalSocket::connected, this, &DiscordIpcClient::onConnected);
    connect(m_socket, &QLocalSocket::readyRead, this, &DiscordIpcClient::onReadyRead);
    connect(m_socket, &QLocalSocket::disconnected, this, &DiscordIpcClient::onDisconnected);
    connect(m_socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError) {
        // Only a failure to connect moves on to the next candidate; the loss of an established
        // connection is left to onDisconnected(). The call is queued because tryNext() discards
        // the socket that is emitting this signal.
        if (m_connecting && !m_ready && m_socket && m_socket->state() != QLocalSocket::ConnectedState)
            QMetaObject::invokeMethod(this, &DiscordIpcClient::tryNext, Qt::QueuedConnection);
    });
    m_socket->connectToServer(path);
}

void DiscordIpcClient::onConnected()
{
    // The time-out covers just the handshake: it starts once the socket is connected and stops at
    // READY. Until then m_connecting stays true.
    m_handshakeTimer->start();
    QJsonObject handshake{{QStringLiteral("v"), 1}, {QStringLiteral("client_id"), m_applicationId}};
    send(Handshake, handshake);
}

void DiscordIpcClient::onReadyRead()
{
    if (!m_socket)
        return;
    m_buffer += m_socket->readAll();
    // A read may bring part of a frame or several frames. With a length field of 20 a frame takes
    // 28 bytes; if 25 are there, they stay in the buffer until the next read.
    while (m_buffer.size() >= 8) {
        const quint32 opcode = qFromLittleEndian<quint32>(m_buffer.constData());
        const quint32 length = qFromLittleEndian<quint32>(m_buffer.constData() + 4);
        // Checked before waiting for the payload, so a huge length cannot make the buffer grow
        // without end. It also keeps 8 + length from overflowing.
        if (length > kMaximumFrameSize) {
            qCWarning(lcApi) << "Discord: a frame of" << length << "bytes; the connection is dropped";
            close();
            return;
        }
        if (quint32(m_buffer.size()) < 8 + length)
            return;
        const QByteArray payload = m_buffer.mid(8, length);
        m_buffer.remove(0, 8 + length);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            qCWarning(lcApi) << "Discord: a frame that is not a JSON object; the connection is dropped";
            close();
            return;
        }
        handleFrame(opcode, document.object());
        // The frame may have led to close(), through a Close opcode or a slot of ready(); the loop
        // must not go on without a socket.
        if (!m_socket)
            return;
    }
}

void DiscordIpcClient::handleFrame(quint32 opcode, const QJsonObject &payload)
{
    switch (opcode) {
    case Frame: {
        const QString event = payload.value(QStringLiteral("evt")).toString();
        // Only the first READY counts; it ends the connecting phase. The state is set before
        // ready() is emitted, so a slot may call setActivity() directly.
        if (!m_ready && event == QLatin1String("READY")) {
            m_ready = true;
            m_connecting = false;
            m_handshakeTimer->stop();
            qCDebug(lcApi) << "Discord: connected";
            emit ready();
            return;
        }
        const QString nonce = payload.value(QStringLiteral("nonce")).toString();
        // take() gives null for an unknown or missing nonce, so an event nobody waits for, or an
        // answer that comes after its time-out, is ignored.
        if (std::shared_ptr<QPromise<void>> promise = m_pending.take(nonce)) {
            if (event == QLatin1String("ERROR")) {
                const QString message =
                    payload.value(QStringLiteral("data")).toObject().value(QStringLiteral("message")).toString();
                promise->setException(std::make_exception_ptr(
                    DiscordError(QStringLiteral("Discord: SET_ACTIVITY failed: %1").arg(message.left(200)).toStdString())));
            }
            promise->finish();
        }
        return;
    }
    case Close:
        qCDebug(lcApi) << "Discord: closed by Discord";
        close();
        return;
    case Ping:
        // The payload goes back unchanged in the Pong.
        send(Pong, payload);
        return;
    default:
        return;
    }
}

void DiscordIpcClient::send(quint32 opcode, const QJsonObject &payload)
{
    if (!m_socket)
        return;
    const QByteArray json = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    QByteArray frame(8, Qt::Uninitialized);
    qToLittleEndian<quint32>(opcode, frame.data());
    qToLittleEndian<quint32>(quint32(json.size()), frame.data() + 4);
    frame += json;
    m_socket->write(frame);
    m_socket->flush();
}

QString DiscordIpcClient::sendActivity(const std::optional<QJsonObject> &activity)
{
    const QString nonce = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The null activity is written out as JSON null, which is how an activity is cleared.
    QJsonObject args{{QStringLiteral("pid"), qint64(QCoreApplication::applicationPid())},
                     {QStringLiteral("activity"), activity ? QJsonValue(*activity) : QJsonValue(QJsonValue::Null)}};
    send(Frame, QJsonObject{{QStringLiteral("cmd"), QStringLiteral("SET_ACTIVITY")},
                            {QStringLiteral("args"), args},
                            {QStringLiteral("nonce"), nonce}});
    return nonce;
}

QCoro::Task<> DiscordIpcClient::setActivity(std::optional<QJsonObject> activity)
{
    if (!m_ready)
        throw DiscordError("Discord: not connected");
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> answered = promise->future();
    const QString nonce = sendActivity(activity);
    // Inserting after the send is early enough, since answers are read in onReadyRead(), which
    // runs from the event loop.
    m_pending.insert(nonce, promise);
    // The client may be destroyed during the wait; the handler below must then leave m_pending
    // alone.
    QPointer<DiscordIpcClient> self(this);
    try {
        co_await platform::withTimeout(qCoro(answered).waitForFinished(), kReplyTimeout);
    } catch (...) {
        // After a time-out the entry is still there and would otherwise stay; after an error
        // answer or close() it is already gone and this does nothing.
        if (self)
            self->m_pending.remove(nonce);
        throw;
    }
}

void DiscordIpcClient::clearAndClose()
{
    if (m_ready && m_socket)
        sendActivity(std::nullopt);
    close(); // closes once the pending bytes are written
}

void DiscordIpcClient::close()
{
    // Remembered before the reset, so a repeated close() emits no second disconnected().
    const bool wasConnected = m_ready || m_connecting;
    m_handshakeTimer->stop();
    m_ready = false;
    m_connecting = false;
    m_candidates.clear();
    m_buffer.clear();
    if (QLocalSocket *socket = std::exchange(m_socket, nullptr)) {
        // Keeps the socket's own disconnected signal from calling close() again.
        socket->disconnect(this);
        // send() flushes, so bytes are left only when the socket could not take them all;
        // disconnectFromServer() writes them before it closes.
        if (socket->state() == QLocalSocket::ConnectedState && socket->bytesToWrite() > 0) {
            socket->setParent(nullptr); // outlives the client until written
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
        } else {
            socket->abort();
            socket->deleteLater();
        }
    }
    // Comes after the reset, as does the signal, so a slot that calls connectToDiscord() finds an
    // idle client.
    failPending(QStringLiteral("Discord: the connection was closed"));
    if (wasConnected)
        emit disconnected();
}

void DiscordIpcClient::onDisconnected()
{
    close();
}

void DiscordIpcClient::failPending(const QString &reason)
{
    // Emptied before the promises are finished, so code that runs in response finds no stale
    // entries.
    const auto pending = std::exchange(m_pending, {});
    for (const std::shared_ptr<QPromise<void>> &promise : pending) {
        promise->setException(std::make_exception_ptr(DiscordError(reason.toStdString())));
        promise->finish();
    }
}

} // namespace api
