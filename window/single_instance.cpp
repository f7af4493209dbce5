/*
 * Makes one process the running instance for a socket path and passes the arguments of later
 * launches to it. A claim takes a lock file and tries to connect: an instance that answers gets
 * the arguments, and if nobody listens this process starts listening itself. Connections are read
 * and answered on a separate thread, each bounded by a timer. Complete lists cross by queued
 * signal to the instance's own thread, which emits them or holds them until a listener connects.
 */
#include "window/single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaMethod>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <memory>
#include <optional>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcSingleInstance, "sonarell.window")

constexpr char kAccepted = '\x01';
constexpr qsizetype kHeaderSize = 4;

std::unique_ptr<SingleInstance> &currentInstance()
{
    static std::unique_ptr<SingleInstance> instance;
    return instance;
}

// A plain function, as qAddPostRoutine() requires. Left to static destruction, the instance would
// stop its thread and close its socket after the application object is gone.
void releaseCurrentInstance()
{
    currentInstance().reset();
}

// Returns nullopt for broken JSON, a top level that is not a list, or any entry that is not text,
// so no list is delivered in part. "[]" is valid and gives zero arguments.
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

// Tells claimAt() whether to try again: Cut is a connection that broke or timed out before an
// answer, while Refused ends the tries at once.
enum class HandOver { Accepted, Cut, Refused };

// Sends the arguments over a connected socket and waits for the answer until
// the deadline.
HandOver handOver(QLocalSocket &socket, const QStringList &arguments, const SingleInstance::Options &options,
                  const QDeadlineTimer &deadline, QString *message)
{
    const QByteArray payload = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    // Checked before sending, because the receiver cuts an oversized message without an answer,
    // which would be retried until the deadline.
    if (payload.size() > options.maximumMessageSize) {
        *message = QStringLiteral("the arguments are longer than %1 bytes").arg(options.maximumMessageSize);
        return HandOver::Refused;
    }
    QByteArray frame(kHeaderSize, Qt::Uninitialized);
    // The length counts the payload only. The list ["/a"] is 6 bytes, so the frame is 00 00 00 06
    // and those 6 bytes.
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    frame += payload;
    socket.write(frame);
    // At least 1 ms, so an expired deadline still allows a brief check; Qt's waits take a negative
    // time as no limit.
    auto remaining = [&deadline] { return int(std::max<qint64>(1, deadline.remainingTime())); };
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remaining())) {
            *message = QStringLiteral("cannot send the arguments: %1").arg(socket.errorString());
            return HandOver::Cut;
        }
    }
    // A receiver that cuts the connection sends no byte first, so bad content also ends here as
    // Cut and not as Refused.
    while (socket.bytesAvailable() == 0) {
        if (!socket.waitForReadyRead(remaining())) {
            *message = QStringLiteral("the running instance did not answer: %1").arg(socket.errorString());
            return HandOver::Cut;
        }
    }
    char answer = 0;
    if (socket.read(&answer, 1) != 1 || answer != kAccepted) {
        *message = QStringLiteral("the running instance refused the arguments");
        return HandOver::Refused;
    }
    return HandOver::Accepted;
}

} // namespace

QString SingleInstance::defaultSocketPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("com.brackenfold.sonarell.socket"));
}

// Logs the message even when the outcome is Primary, as when locking or listening failed. If
// listening failed, there is no instance and current() stays null.
SingleInstance::Outcome SingleInstance::claim(const QStringList &arguments, QString *message)
{
    Claim result = claimAt(defaultSocketPath(), arguments);
    if (!result.message.isEmpty())
        qCWarning(lcSingleInstance).noquote() << "SingleInstance:" << result.message;
    if (message)
        *message = result.message;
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
    // Waits up to 10 s, longer than the 8 s a holder may spend on its hand-over by default. The
    // lock is held until this function returns, so it also covers the start of listening.
    if (!lock.tryLock(10000)) {
        if (lock.error() == QLockFile::LockFailedError) {
            result.outcome = Outcome::Failed;
            result.message = QStringLiteral("another launch holds %1").arg(lock.fileName());
            return result;
        }
        // Without a lock (a read-only folder) the claim goes on unguarded.
        result.message = QStringLiteral("cannot lock %1; going on without it").arg(lock.fileName());
    }

    // A running instance answers within the hand-over's time. A connection
    // it cuts (all its places taken by peers that say nothing) is tried
    // again until then.
    QDeadlineTimer deadline(options.answerTimeout);
    QString failure;
    // Set once a connection has succeeded. From then on a failed try ends as Failed, because the
    // socket of a running instance must not be removed and replaced.
    bool reached = false;
    // Each round uses a new socket, waits at most 1 s to connect and pauses up to 100 ms before
    // the next, all within the deadline.
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (!socket.waitForConnected(int(std::max<qint64>(1, std::min<qint64>(1000, deadline.remainingTime()))))) {
            const QLocalSocket::LocalSocketError error = socket.error();
            // A missing socket means no instance, even after earlier contact, as when it quit in
            // between. A refused connection counts as a leftover file only before the first
            // contact; later it is a failed try.
            if (error == QLocalSocket::ServerNotFoundError
                || (error == QLocalSocket::ConnectionRefusedError && !reached)) {
                // Nobody listens (any more): this launch becomes the instance.
                reached = false;
                break;
            }
            if (!reached) {
                // Something answers but not as a running instance would; leave it be.
                result.message = QStringLiteral("cannot reach %1 (%2); running without the single-instance hand-over")
                                     .arg(socketPath, socket.errorString());
                return result;
            }
            failure = QStringLiteral("cannot reach the running instance: %1").arg(socket.errorString());
        } else {
            reached = true;
            QString message;
            const HandOver outcome = handOver(socket, arguments, options, deadline, &message);
            if (outcome == HandOver::Accepted) {
                result.outcome = Outcome::HandedOver;
                return result;
            }
            failure = message;
            if (outcome == HandOver::Refused)
                break;
        }
        if (deadline.hasExpired())
            break;
        QThread::msleep(std::min<qint64>(100, std::max<qint64>(1, deadline.remainingTime())));
    }
    if (reached) {
        result.outcome = Outcome::Failed;
        result.message = failure;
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

// The listening socket and its peers, on the instance's own thread.
class SingleInstanceServer : public QObject
{
    Q_OBJECT

public:
    // Takes no parent, since moveToThread() refuses an object that has one. The access option
    // applies only if set before listen().
    explicit SingleInstanceServer(const SingleInstance::Options &options) : m_options(options)
    {
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        connect(&m_server, &QLocalServer::newConnection, this, &SingleInstanceServer::onNewConnection);
    }

    // On the server's thread.
    bool listen(const QString &socketPath, QString *error)
    {
        if (m_server.listen(socketPath))
            return true;
        *error = m_server.errorString();
        return false;
    }

    // On the server's thread: the open connections go, then the socket.
    void close()
    {
        // Accepted sockets are children of m_server. Deleting them here, on their own thread, runs
        // the destroyed handlers while m_connections still exists.
        qDeleteAll(m_server.findChildren<QLocalSocket *>(Qt::FindDirectChildrenOnly));
        m_server.close();
    }

signals:
    void received(const QStringList &arguments);

private:
    void onNewConnection();

    SingleInstance::Options m_options;
    QLocalServer m_server{this}; // a child, so it moves along to the thread
    int m_connections = 0;
};

SingleInstance::SingleInstance(const Options &options) : m_options(options)
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("SingleInstance"));
    m_server = new SingleInstanceServer(options);
    m_server->moveToThread(m_thread);
    connect(m_server, &SingleInstanceServer::received, this, &SingleInstance::take, Qt::QueuedConnection);
    m_thread->start();
}

SingleInstance::~SingleInstance()
{
    // A blocking call to a thread that is not running would never return. The sockets close on
    // their own thread first, and both objects are deleted only after wait() has seen it end.
    if (m_thread->isRunning()) {
        QMetaObject::invokeMethod(m_server, [server = m_server] { server->close(); }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
    }
    delete m_server;
    delete m_thread;
}

// The caller is blocked meanwhile, so the lambda can write the local flag and *error by reference.
// Calling this from the server's thread would deadlock.
bool SingleInstance::listen(const QString &socketPath, QString *error)
{
    bool listening = false;
    QMetaObject::invokeMethod(
        m_server, [&] { listening = m_server->listen(socketPath, error); }, Qt::BlockingQueuedConnection);
    if (listening)
        m_socketPath = socketPath;
    return listening;
}

void SingleInstance::take(const QStringList &arguments)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&SingleInstance::argumentsReceived)))
        emit argumentsReceived(arguments);
    else
        m_waiting.append(arguments);
}

void SingleInstance::connectNotify(const QMetaMethod &signal)
{
    if (signal != QMetaMethod::fromSignal(&SingleInstance::argumentsReceived) || m_waiting.isEmpty())
        return;
    // After the connection is made, in arrival order.
    QMetaObject::invokeMethod(this, [this] {
        // Emptied before the first emit, so a second queued call or a handler that connects again
        // cannot deliver these lists twice.
        const QList<QStringList> waiting = std::exchange(m_waiting, {});
        for (const QStringList &arguments : waiting)
            emit argumentsReceived(arguments);
    }, Qt::QueuedConnection);
}

void SingleInstanceServer::onNewConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        // A peer counts until its socket object is destroyed, not just disconnected. At the
        // default limit the 65th is closed without an answer, which a launch sees as Cut and tries
        // again.
        if (m_connections >= m_options.maximumConnections) {
            qCWarning(lcSingleInstance) << "SingleInstance: too many connections; refusing one";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_connections;
        connect(socket, &QObject::destroyed, this, [this] { --m_connections; });

        // Shared by the handlers of one connection and freed with them. Once done is set, the peer
        // has been answered or cut and its bytes are ignored.
        struct Reading
        {
            QByteArray buffer;
            qsizetype expected = -1; // payload length once the header is in
            bool done = false;
        };
        auto reading = std::make_shared<Reading>();
        auto *deadline = new QTimer(socket);
        deadline->setSingleShot(true);

        // done is set before abort(), which emits disconnected at once; that handler would
        // otherwise cut and log a second time.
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
            // By default the limit is 4 + 65536 + 1 = 65541 bytes; the extra byte reveals data
            // behind a message of full size. Pieces add up across calls.
            reading->buffer += socket->read(limit - reading->buffer.size());
            if (reading->expected < 0 && reading->buffer.size() >= kHeaderSize) {
                const quint32 length = qFromBigEndian<quint32>(reading->buffer.constData());
                // Checked before the payload is awaited. The comparison is unsigned, so a header
                // of ff ff ff ff means 4294967295 and not -1.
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
            // Set before closing, so that the disconnected handler does not report an early end.
            // disconnectFromServer() sends the pending byte before it closes, and the restarted
            // timer limits how long the peer may linger after its answer.
            reading->done = true;
            reading->buffer.clear();
            socket->write(&kAccepted, 1);
            socket->disconnectFromServer();
            deadline->start(m_options.readTimeout);
            emit received(*arguments);
        });
        // Later bytes do not restart this timer, so it bounds the whole message.
        deadline->start(m_options.readTimeout);
        // Bytes may have arrived before the connections above were made.
        if (socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(socket, &QLocalSocket::readyRead, Qt::QueuedConnection);
    }
}

#include "single_instance.moc"
