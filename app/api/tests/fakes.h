/*
 * Plays the far end of an HTTP connection and of Discord's local socket inside the test process.
 * Both servers work on the event loop of their thread, so a test has to keep that loop running
 * while it waits for an answer. Incoming bytes gather in one buffer per socket until a request or
 * frame is complete; it is then recorded first and answered second, so whoever holds the answer
 * can already read the record. Public fields are the switches with which a test chooses the next
 * answers.
 */
#pragma once

// Local stand-ins of the outside services for tests: an HTTP server on
// 127.0.0.1 that records requests and answers as told, and a Discord
// application listening on its socket in a private runtime folder.

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QtEndian>

#include <functional>

namespace fakes {

// One recorded request. The path and body stay as they came over the wire, still percent-encoded;
// form() and multipart() decode the body anew at each call.
struct HttpRequest
{
    QByteArray method;
    QByteArray path; // with the query
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    // The body of a form POST, decoded.
    QMap<QString, QString> form() const
    {
        QMap<QString, QString> values;
        // Splitting comes before decoding, so an encoded "&" or "=" stays inside its value. A pair
        // without "=" is skipped, and of a repeated name the last value wins.
        for (const QByteArray &pair : body.split('&')) {
            const qsizetype equals = pair.indexOf('=');
            if (equals < 0)
                continue;
            QByteArray key = pair.left(equals), value = pair.mid(equals + 1);
            // Plus signs become spaces before the percent-decoding; the other way round a real
            // plus, sent as "%2B", would be lost as well.
            key.replace('+', ' ');
            value.replace('+', ' ');
            values.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                          QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
        }
        return values;
    }

    // One part of a multipart form: its headers block and its body.
    struct Part
    {
        QByteArray headers;
        QByteArray body;
    };
    // Walks the body from delimiter to delimiter and files the parts under their form names.
    // Without a boundary in the content type the map is empty.
    QMap<QString, Part> multipart() const
    {
        QMap<QString, Part> parts;
        const QByteArray type = headers.value("content-type");
        const qsizetype at = type.indexOf("boundary=");
        if (at < 0)
            return parts;
        // 9 is the length of "boundary=". The value is taken up to the end of the header, so the
        // boundary has to be its last parameter.
        QByteArray boundary = type.mid(at + 9);
        if (boundary.startsWith('"'))
            boundary = boundary.mid(1, boundary.size() - 2);
        const QByteArray delimiter = "--" + boundary;
        qsizetype position = body.indexOf(delimiter);
        while (position >= 0) {
            // The closing delimiter is the one followed by "--".
            position += delimiter.size();
            if (body.mid(position, 2) == "--")
                break;
            position += 2; // CRLF
            // The line break before a delimiter belongs to the delimiter; searching for both
            // together keeps it out of the part's body.
            const qsizetype next = body.indexOf("\r\n" + delimiter, position);
            if (next < 0)
                break;
            const QByteArray part = body.mid(position, next - position);
            const qsizetype split = part.indexOf("\r\n\r\n");
            Part entry{part.left(split), part.mid(split + 4)};
            const qsizetype nameAt = entry.headers.indexOf("name=\"");
            // 6 is the length of name=" in the header. With nameAt 10 and "cover" as the name, the
            // closing quote is at 21 and 21 - 10 - 6 gives 5 characters. The first match counts
            // and "filename=" contains the same text, so the name has to stand before the file
            // name.
            const QByteArray name = entry.headers.mid(nameAt + 6, entry.headers.indexOf('"', nameAt + 6) - nameAt - 6);
            parts.insert(QString::fromUtf8(name), entry);
            // Skips the line break only, leaving the position on the delimiter that the loop's
            // first step passes over.
            position = next + 2;
        }
        return parts;
    }
};

// The tests fill this by position, as in {503, "busy"}, so the order of the members matters.
struct HttpResponse
{
    int status = 200;
    QByteArray body = "{}";
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    bool hang = false; // never answer
    // Answer the status and headers of a long body, then one byte of it
    // every 100 ms, for ever.
    bool trickle = false;
};

// An HTTP/1.1 server on 127.0.0.1: every request is recorded, then answered
// by the handler (a 200 with "{}" when none is set). Closes each connection
// after its answer.
class HttpServer : public QObject
{
public:
    // Called from within read() after the request was recorded; whatever it captures has to live
    // as long as requests can arrive.
    std::function<HttpResponse(const HttpRequest &)> handler;
    QList<HttpRequest> requests;

    HttpServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, hence the loop. Each socket is
            // moved from the server to this object, which deletes it in the end.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
        // No port is given, so the system picks a free one and several servers can run side by
        // side; port() is meaningful only from here on.
        m_server.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return m_server.serverPort(); }
    QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
    QUrl url(const QString &path = QStringLiteral("/")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
    }

private:
    void read(QTcpSocket *socket)
    {
        // A request may arrive in pieces. Until it is complete nothing is taken from the buffer,
        // and the headers are parsed again with the next piece.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        HttpRequest request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // A body has to be announced by its length; without that header it counts as empty.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        // Ends the life of the entry that buffer refers to, so the body had to be copied out
        // before.
        m_buffers.remove(socket);
        requests << request;
        const HttpResponse response = handler ? handler(request) : HttpResponse{};
        if (response.hang)
            return;
        if (response.trickle) {
            socket->write("HTTP/1.1 " + QByteArray::number(response.status)
                          + " Answer\r\nContent-Type: text/plain\r\nContent-Length: 100000000\r\n\r\n");
            // As a child of the socket the timer ends with it and never writes to a deleted one.
            auto *drip = new QTimer(socket);
            QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write("x"); });
            drip->start(100);
            return;
        }
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(response.status) + " Answer\r\n";
        answer += "Content-Type: " + response.contentType + "\r\n";
        for (const auto &header : response.headers)
            answer += header.first + ": " + header.second + "\r\n";
        answer += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
        answer += response.body;
        socket->write(answer);
        // Closes only after the pending bytes are written, so the answer is not cut short.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// Discord's side of the local socket: answers the handshake with READY and
// every command with its nonce, records the handshakes and the activities
// set (a cleared activity is recorded as a null value).
class DiscordServer : public QObject
{
public:
    QList<QJsonObject> handshakes;
    // Grows together with pids, one entry in each per command, so equal indexes belong to the same
    // command.
    QList<QJsonValue> activities;
    QList<qint64> pids;
    QList<QByteArray> pongs;
    // Set: the next command is answered with this raw frame instead.
    QByteArray rawAnswer;
    // Set: commands are answered with an ERROR event.
    bool failCommands = false;
    // Cleared: the handshake is never answered.
    bool answerHandshake = true;

    explicit DiscordServer(const QString &path) : m_path(path)
    {
        // A socket file left behind at this path would make listen() fail. The access option also
        // has to be set before listening starts.
        QLocalServer::removeServer(path);
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        QObject::connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                m_clients << socket;
                QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
        m_server.listen(path);
    }
    ~DiscordServer() override { QLocalServer::removeServer(m_path); }
    bool isListening() const { return m_server.isListening(); }
    // Whether a client is connected now.
    int connectedClients() const
    {
        int count = 0;
        for (const QPointer<QLocalSocket> &socket : m_clients)
            count += socket && socket->state() == QLocalSocket::ConnectedState ? 1 : 0;
        return count;
    }

    // Builds opcode and length, four little-endian bytes each, followed by the payload: opcode 1
    // with "{}" gives 01 00 00 00 02 00 00 00 and the two characters. A declaredLength of 0 or
    // more replaces the true length, which lets a test announce bytes it does not send.
    static QByteArray frame(quint32 opcode, const QByteArray &payload, qint64 declaredLength = -1)
    {
        QByteArray frame(8, Qt::Uninitialized);
        qToLittleEndian<quint32>(opcode, frame.data());
        qToLittleEndian<quint32>(quint32(declaredLength < 0 ? payload.size() : declaredLength), frame.data() + 4);
        return frame + payload;
    }
    void sendToAll(const QByteArray &bytes)
    {
        for (const QPointer<QLocalSocket> &socket : m_clients) {
            if (socket && socket->state() == QLocalSocket::ConnectedState) {
                socket->write(bytes);
                // Pushes the bytes out now instead of at the next turn of the event loop.
                socket->flush();
            }
        }
    }

private:
    void read(QLocalSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        // One read may bring several frames or a part of one; an incomplete frame stays in the
        // buffer for the next call.
        while (buffer.size() >= 8) {
            const quint32 opcode = qFromLittleEndian<quint32>(buffer.constData());
            const quint32 length = qFromLittleEndian<quint32>(buffer.constData() + 4);
            if (quint32(buffer.size()) < 8 + length)
                return;
            const QJsonObject payload = QJsonDocument::fromJson(buffer.mid(8, length)).object();
            // Has to come before the handling, whose "continue" branches would otherwise meet the
            // same frame again without end.
            buffer.remove(0, 8 + length);
            if (opcode == 0) {
                handshakes << payload;
                if (!answerHandshake)
                    continue;
                const QJsonObject ready{{QStringLiteral("cmd"), QStringLiteral("DISPATCH")},
                                        {QStringLiteral("evt"), QStringLiteral("READY")},
                                        {QStringLiteral("data"), QJsonObject{{QStringLiteral("v"), 1}}}};
                socket->write(frame(1, QJsonDocument(ready).toJson(QJsonDocument::Compact)));
            } else if (opcode == 1) {
                const QJsonObject args = payload.value(QStringLiteral("args")).toObject();
                // Recorded before the answer is chosen, so commands that are refused or answered
                // with a raw frame count too.
                activities << args.value(QStringLiteral("activity"));
                pids << args.value(QStringLiteral("pid")).toInteger();
                if (!rawAnswer.isEmpty()) {
                    // The exchange empties rawAnswer, so only one command gets it.
                    socket->write(std::exchange(rawAnswer, {}));
                    continue;
                }
                QJsonObject answer{{QStringLiteral("cmd"), QStringLiteral("SET_ACTIVITY")},
                                   {QStringLiteral("nonce"), payload.value(QStringLiteral("nonce"))}};
                if (failCommands) {
                    answer.insert(QStringLiteral("evt"), QStringLiteral("ERROR"));
                    answer.insert(QStringLiteral("data"), QJsonObject{{QStringLiteral("message"), QStringLiteral("refused")}});
                }
                socket->write(frame(1, QJsonDocument(answer).toJson(QJsonDocument::Compact)));
            } else if (opcode == 4) {
                pongs << QJsonDocument(payload).toJson(QJsonDocument::Compact);
            }
        }
    }

    QString m_path;
    QLocalServer m_server;
    QList<QPointer<QLocalSocket>> m_clients;
    QHash<QLocalSocket *, QByteArray> m_buffers;
};

} // namespace fakes
