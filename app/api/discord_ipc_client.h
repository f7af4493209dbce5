#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class QLocalSocket;
class QTimer;
template<typename T>
class QPromise;

namespace api {

// A rich-presence client of the locally running Discord application. It
// talks over Discord's local socket ("discord-ipc-0" to "-9" in
// XDG_RUNTIME_DIR, or in its "app/com.discordapp.Discord" or "snap.discord"
// sub-folder; only sockets owned by this user are used) in frames of a
// little-endian 32-bit opcode and length followed by UTF-8 JSON: a handshake
// with the application id, then SET_ACTIVITY commands carrying this
// process's id. A frame above 64 KiB, or one that is not a JSON object,
// drops the connection. connect() tries once; retrying is the caller's.
class DiscordIpcClient : public QObject
{
    Q_OBJECT

public:
    static constexpr quint32 kMaximumFrameSize = 64 * 1024;
    static constexpr std::chrono::milliseconds kReplyTimeout{10000};
    // A peer that does not answer the handshake in this time is dropped.
    static constexpr std::chrono::milliseconds kHandshakeTimeout{10000};

    // The id given at build time (the CMake option
    // SONARELL_DISCORD_APPLICATION_ID); empty turns the presence off.
    static QString buildApplicationId();

    explicit DiscordIpcClient(QString applicationId, QObject *parent = nullptr);
    ~DiscordIpcClient() override;

    // The sockets that exist, in the order they are tried.
    static QStringList socketCandidates();

    // Starts connecting to the first socket that accepts; does nothing
    // while connected or connecting. Emits ready() after Discord answered
    // the handshake, or disconnected() when no socket accepted.
    void connectToDiscord();
    bool isConnected() const { return m_ready; }
    void setHandshakeTimeout(std::chrono::milliseconds timeout);
    bool isConnecting() const { return m_connecting; }

    // Sends the activity (none clears it) and waits for Discord's answer.
    // Throws std::runtime_error when not connected, on an error answer, a
    // lost connection or no answer within kReplyTimeout.
    QCoro::Task<> setActivity(std::optional<QJsonObject> activity);
    // Sends a clearing SET_ACTIVITY without waiting and closes the
    // connection once it is written.
    void clearAndClose();
    // Drops the connection at once.
    void close();

signals:
    void ready();
    void disconnected();

private:
    enum Opcode : quint32 { Handshake = 0, Frame = 1, Close = 2, Ping = 3, Pong = 4 };

    void tryNext();
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void handleFrame(quint32 opcode, const QJsonObject &payload);
    void send(quint32 opcode, const QJsonObject &payload);
    QString sendActivity(const std::optional<QJsonObject> &activity);
    void failPending(const QString &reason);

    QString m_applicationId;
    QLocalSocket *m_socket = nullptr;
    QTimer *m_handshakeTimer = nullptr;
    QStringList m_candidates;
    QByteArray m_buffer;
    bool m_connecting = false;
    bool m_ready = false;
    QHash<QString, std::shared_ptr<QPromise<void>>> m_pending;
};

} // namespace api
