#include "window/single_instance.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcSingleInstance, "sonarell.window")

constexpr char kAccepted = '\x01';
constexpr qsizetype kHeaderSize = 4;

std::unique_ptr<SingleInstance> &currentInstance()
{
    static std::unique_ptr<SingleInstance> instance;
    return instance;
}

void releaseCurrentInstance()
{
    currentInstance().reset();
}

std::optional<QStringList> parseArguments(const QByteArray &payload)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QStringList arguments;
    for (const QJsonValue &value : document.array()) {
        if (!value.isString())
            return std::nullopt;
        arguments.append(value.toString());
    }
    return arguments;
}

// Sends the arguments over a connected socket and waits for the answer.
bool handOver(QLocalSocket &socket, const QStringList &arguments, const SingleInstance::Options &options,
              QString *message)
{
    const QByteArray payload = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    if (payload.size() > options.maximumMessageSize) {
        *message = QStringLiteral("the arguments are longer than %1 bytes").arg(options.maximumMessageSize);
        return false;
    }
    QByteArray frame(kHeaderSize, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    frame += payload;
    socket.write(frame);
    const int timeout = int(options.answerTimeout.count());
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeout)) {
            *message = QStringLiteral("cannot send the arguments: %1").arg(socket.errorString());
            return false;
        }
    }
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(timeout)) {
        *message = QStringLiteral("the running instance did not answer: %1").arg(socket.errorString());
        return false;
    }
    char answer = 0;
    if (socket.read(&answer, 1) != 1 || answer != kAccepted) {
        *message = QStringLiteral("the running instance refused the arguments");
        return false;
    }
    return true;
}

} // namespace

QString SingleInstance::defaultSocketPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("com.brackenfold.sonarell.socket"));
}

SingleInstance::Outcome SingleInstance::claim(const QStringList &arguments)
{
    Claim result = claimAt(defaultSocketPath(), arguments);
    if (!result.message.isEmpty())
        qCWarning(lcSingleInstance).noquote() << "SingleInstance:" << result.message;
    if (result.instance) {
        currentInstance() = std::move(result.instance);
        // Closed (and its socket removed) while the application still exists.
        qAddPostRoutine(releaseCurrentInstance);
    }
    return result.outcome;
}

SingleInstance *SingleInstance::current()
{
    return currentInstance().get();
}

SingleInstance::Claim SingleInstance::claimAt(const QString &socketPath, const QStringList &arguments,
                                              const Options &options)
{
    Claim result;
    // The lock keeps two launches apart between "nobody answers" and
    // "listening", so two launches at the same instant end as one instance.
    // A lock whose holder died is taken over (it holds the process id).
    QLockFile lock(socketPath + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(10000)) {
        if (lock.error() == QLockFile::LockFailedError) {
            result.outcome = Outcome::Failed;
            result.message = QStringLiteral("another launch holds %1").arg(lock.fileName());
            return result;
        }
        // Without a lock (a read-only folder) the claim goes on unguarded.
        result.message = QStringLiteral("cannot lock %1; going on without it").arg(lock.fileName());
    }

    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (socket.waitForConnected(1000)) {
        QString message;
        if (handOver(socket, arguments, options, &message)) {
            result.outcome = Outcome::HandedOver;
        } else {
            result.outcome = Outcome::Failed;
            result.message = message;
        }
        return result;
    }
    const QLocalSocket::LocalSocketError error = socket.error();
    if (error != QLocalSocket::ServerNotFoundError && error != QLocalSocket::ConnectionRefusedError) {
        // Something answers but not as a running instance would; leave it be.
        result.message = QStringLiteral("cannot reach %1 (%2); running without the single-instance hand-over")
                             .arg(socketPath, socket.errorString());
        return result;
    }

    // Nobody listens: a socket file left by a crashed instance is replaced.
    QLocalServer::removeServer(socketPath);
    std::unique_ptr<SingleInstance> instance(new SingleInstance(options));
    QString listenError;
    if (!instance->listen(socketPath, &listenError)) {
        result.message = QStringLiteral("cannot listen on %1 (%2); running without the single-instance hand-over")
                             .arg(socketPath, listenError);
        return result;
    }
    result.instance = std::move(instance);
    return result;
}

SingleInstance::SingleInstance(const Options &options) : m_options(options)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance()
{
    // The open connections go first, while this object is whole.
    qDeleteAll(m_server.findChildren<QLocalSocket *>(Qt::FindDirectChildrenOnly));
    m_server.close();
}

bool SingleInstance::listen(const QString &socketPath, QString *error)
{
    if (m_server.listen(socketPath))
        return true;
    *error = m_server.errorString();
    return false;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        if (m_connections >= m_options.maximumConnections) {
            qCWarning(lcSingleInstance) << "SingleInstance: too many connections; refusing one";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_connections;
        connect(socket, &QObject::destroyed, this, [this] { --m_connections; });

        struct Reading
        {
            QByteArray buffer;
            qsizetype expected = -1; // payload length once the header is in
            bool done = false;
        };
        auto reading = std::make_shared<Reading>();
        auto *deadline = new QTimer(socket);
        deadline->setSingleShot(true);

        auto cut = [socket, reading](const QString &reason) {
            if (reading->done)
                return;
            reading->done = true;
            qCWarning(lcSingleInstance).noquote() << "SingleInstance: cut off a peer:" << reason;
            socket->abort();
            socket->deleteLater();
        };
        connect(deadline, &QTimer::timeout, socket, [socket, reading, cut, this] {
            if (reading->done) {
                // Answered, but the peer does not go away.
                socket->abort();
                socket->deleteLater();
                return;
            }
            cut(QStringLiteral("no complete message within %1 ms").arg(m_options.readTimeout.count()));
        });
        connect(socket, &QLocalSocket::disconnected, socket, [socket, reading, cut] {
            if (!reading->done)
                cut(QStringLiteral("closed before a complete message"));
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket, reading, cut, deadline] {
            if (reading->done)
                return;
            // Never more than one whole message (and one byte over it) is read.
            const qsizetype limit = kHeaderSize + m_options.maximumMessageSize + 1;
            reading->buffer += socket->read(limit - reading->buffer.size());
            if (reading->expected < 0 && reading->buffer.size() >= kHeaderSize) {
                const quint32 length = qFromBigEndian<quint32>(reading->buffer.constData());
                if (length > quint64(m_options.maximumMessageSize)) {
                    cut(QStringLiteral("a message of %1 bytes is over the limit of %2")
                            .arg(length)
                            .arg(m_options.maximumMessageSize));
                    return;
                }
                reading->expected = qsizetype(length);
            }
            if (reading->expected < 0 || reading->buffer.size() < kHeaderSize + reading->expected)
                return;
            if (reading->buffer.size() > kHeaderSize + reading->expected || socket->bytesAvailable() > 0) {
                cut(QStringLiteral("more bytes than the message holds"));
                return;
            }
            const std::optional<QStringList> arguments = parseArguments(reading->buffer.mid(kHeaderSize));
            if (!arguments) {
                cut(QStringLiteral("the message is not a JSON list of text"));
                return;
            }
            reading->done = true;
            reading->buffer.clear();
            socket->write(&kAccepted, 1);
            socket->disconnectFromServer();
            deadline->start(m_options.readTimeout);
            emit argumentsReceived(*arguments);
        });
        deadline->start(m_options.readTimeout);
        // Bytes may have arrived before the connections above were made.
        if (socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(socket, &QLocalSocket::readyRead, Qt::QueuedConnection);
    }
}
