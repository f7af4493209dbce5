#pragma once

// A local stand-in of the web service's artist pictures on 127.0.0.1:
// answers each request, after a delay, with the status and body its handler
// gives for the request's query, and counts the requests open at once.
// Header only: the tests and the benchmark share it.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>

namespace testsupport {

class PictureServer : public QObject
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "image/jpeg";
    };

    // The answer to a query; unset: 404.
    std::function<Answer(const QString &query)> handler;
    std::chrono::milliseconds delay{0};
    // The queries asked, in order.
    QStringList queries;
    int open = 0;
    int maximumOpen = 0;

    PictureServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    // Stops listening: later requests find nobody.
    void close() { m_server.close(); }
    int count(const QString &query) const { return int(queries.count(query)); }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (buffer.indexOf("\r\n\r\n") < 0)
            return;
        const QByteArray path = buffer.left(buffer.indexOf("\r\n")).split(' ').value(1);
        m_buffers.remove(socket);
        // The form-encoded "query" parameter: '+' for a space.
        QByteArray raw;
        const qsizetype at = path.indexOf("query=");
        if (at >= 0) {
            raw = path.mid(at + 6);
            const qsizetype end = raw.indexOf('&');
            if (end >= 0)
                raw.truncate(end);
        }
        raw.replace('+', ' ');
        const QString query = QString::fromUtf8(QByteArray::fromPercentEncoding(raw));
        queries << query;
        maximumOpen = std::max(maximumOpen, ++open);
        const Answer answer = handler ? handler(query) : Answer{404, {}, "text/plain"};
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(delay, this, [this, guard, answer] {
            --open;
            if (!guard)
                return;
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\n";
            reply += "Content-Type: " + answer.contentType + "\r\n";
            reply += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
            reply += answer.body;
            guard->write(reply);
            guard->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace testsupport
