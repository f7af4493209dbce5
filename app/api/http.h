#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <stdexcept>

class QNetworkReply;

Q_DECLARE_LOGGING_CATEGORY(lcApi)

// What the clients of outside services share: how a request is made, how a
// reply is awaited and judged, and how secrets are kept out of every text.
namespace api {

// The longest a transfer may stall before it is cancelled.
inline constexpr std::chrono::milliseconds kTransferTimeout{15000};
// The longest a whole reply may take, however steadily its bytes arrive.
inline constexpr std::chrono::milliseconds kReplyDeadline{60000};
// The most of a reply body that is read; a longer reply fails.
inline constexpr qint64 kMaximumReplySize = 1024 * 1024;

// Replaces every occurrence of the given secrets in a text by "<redacted>".
// Blank secrets are ignored.
class Redactor
{
public:
    Redactor() = default;
    explicit Redactor(QStringList secrets);
    void add(const QString &secret);
    QString apply(QString text) const;

private:
    QStringList m_secrets;
};

// A failed request: no connection, a time-out, a status outside 200 to 299,
// or a reply too large. The text never holds a secret of the client.
class HttpError : public std::runtime_error
{
public:
    HttpError(const QString &text, int status = 0);
    // The HTTP status, 0 when none arrived.
    int status() const { return m_status; }

private:
    int m_status;
};

// Reports a request that failed and was given up: a failed request
// (HttpError: no connection, the service off, a refused status) is an
// expected condition and prints one warning line; anything else (a reply
// that cannot be read) prints the error and its stack trace.
void printRequestFailure(const QString &context, const std::exception &error);

// A request to url that follows redirects only within the same origin and
// is cancelled when its transfer stalls for timeout.
QNetworkRequest makeRequest(const QUrl &url, std::chrono::milliseconds timeout = kTransferTimeout);

// The finished reply of a request.
struct HttpReply
{
    int status = 0;
    QByteArray body;
};

// Waits for reply (taking ownership; it is deleted afterwards) and reads its
// body, at most maximumSize bytes. Throws HttpError when it fails without a
// status, when the transfer broke off after the status (a truncated body, a
// time-out), when the whole reply has not arrived within deadline (the reply
// is then cancelled) or the body is too large; a reply with any status is
// returned. Error texts go through redactor.
QCoro::Task<HttpReply> receive(QNetworkReply *reply, Redactor redactor, qint64 maximumSize = kMaximumReplySize,
                               std::chrono::milliseconds deadline = kReplyDeadline);
// The same, but a status outside 200 to 299 throws HttpError too.
QCoro::Task<QByteArray> receiveSuccess(QNetworkReply *reply, Redactor redactor,
                                       qint64 maximumSize = kMaximumReplySize,
                                       std::chrono::milliseconds deadline = kReplyDeadline);

} // namespace api
