/*
 * Turns a QNetworkReply into a status and body, or into an HttpError whose text has passed through
 * a Redactor. receive() waits under three limits, the stall time-out set by makeRequest(), an
 * overall deadline and a maximum size, and then sorts out why the reply ended. receiveSuccess()
 * builds on it and also refuses a status outside 200 to 299.
 */
#include "app/api/http.h"

#include "platform/async.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <memory>

Q_LOGGING_CATEGORY(lcApi, "sonarell.api")

namespace api {

void printRequestFailure(const QString &context, const std::exception &error)
{
    if (dynamic_cast<const HttpError *>(&error))
        platform::printWarning(lcApi(), context, error);
    else
        platform::printError(lcApi(), context, error);
}

Redactor::Redactor(QStringList secrets)
{
    for (const QString &secret : secrets)
        add(secret);
}

void Redactor::add(const QString &secret)
{
    // A blank secret such as a single space would redact every gap between words. The secret is
    // kept untrimmed, since it must match the text exactly.
    if (!secret.trimmed().isEmpty() && !m_secrets.contains(secret))
        m_secrets.append(secret);
}

QString Redactor::apply(QString text) const
{
    for (const QString &secret : m_secrets) {
        // The plain form goes first, then the percent-encoded one: for the secret "a/b" both "a/b"
        // and "a%2Fb" disappear.
        text.replace(secret, QStringLiteral("<redacted>"));
        // The secret as it may appear inside an address.
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
        if (encoded != secret)
            text.replace(encoded, QStringLiteral("<redacted>"));
    }
    return text;
}

HttpError::HttpError(const QString &text, int status) : std::runtime_error(text.toStdString()), m_status(status) {}

QNetworkRequest makeRequest(const QUrl &url, std::chrono::milliseconds timeout)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(int(timeout.count()));
    return request;
}

QCoro::Task<HttpReply> receive(QNetworkReply *reply, Redactor redactor, qint64 maximumSize,
                               std::chrono::milliseconds deadline)
{
    // Deletion is deferred because the coroutine may resume from within a signal of the reply.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) { r->deleteLater(); });
    // The stall timer of the request restarts with every byte; this one
    // does not.
    const auto late = std::make_shared<bool>(false);
    // As a child of the reply, the timer cannot outlive the object it aborts.
    QTimer *overall = new QTimer(reply);
    overall->setSingleShot(true);
    QObject::connect(overall, &QTimer::timeout, reply, [reply, late] {
        *late = true;
        reply->abort();
    });
    overall->start(deadline);
    bool tooLarge = false;
    const QMetaObject::Connection watch = QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, &tooLarge, maximumSize](qint64 received, qint64) {
        // Stops an oversized transfer while it is running. The flag tells this abort from other
        // cancellations and keeps it from being repeated.
        if (received > maximumSize && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    });
    // The wait has no limit of its own (-1); the two timers end it by aborting the reply.
    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
    QObject::disconnect(watch);
    overall->stop();
    // Read after the wait, so it names the address reached after redirects. The query is dropped
    // because it may carry keys.
    const QString address = reply->url().adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery).toString();
    // The two own aborts are checked first; further down they would look like plain cancelled
    // transfers.
    if (*late)
        throw HttpError(redactor.apply(QStringLiteral("%1: no complete reply within %2 s")
                                           .arg(address)
                                           .arg(double(deadline.count()) / 1000.0)));
    // The second test catches a large body that had already arrived before the progress signal was
    // connected. A body of exactly maximumSize bytes passes.
    if (tooLarge || reply->bytesAvailable() > maximumSize)
        throw HttpError(redactor.apply(QStringLiteral("%1: the reply is larger than %2 bytes")
                                           .arg(address)
                                           .arg(maximumSize)));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        throw HttpError(redactor.apply(QStringLiteral("%1: %2 (network error %3)")
                                           .arg(address, reply->errorString())
                                           .arg(int(reply->error()))));
    }
    // Errors of the connection itself (below 100) and of a proxy (100 to
    // 199) after the status arrived: the body broke off or timed out.
    if (reply->error() != QNetworkReply::NoError && int(reply->error()) < 200) {
        throw HttpError(redactor.apply(QStringLiteral("%1: %2 (network error %3)")
                                           .arg(address, reply->errorString())
                                           .arg(int(reply->error()))),
                        status.toInt());
    }
    // Errors from 200 upwards get here with their status: a 404 sets error 203 and is returned
    // like any other reply, so the caller can read its body.
    HttpReply result;
    result.status = status.toInt();
    result.body = reply->read(maximumSize);
    co_return result;
}

QCoro::Task<QByteArray> receiveSuccess(QNetworkReply *reply, Redactor redactor, qint64 maximumSize,
                                       std::chrono::milliseconds deadline)
{
    // Taken before the wait, because receive() owns the reply and has scheduled its deletion by
    // the time it returns.
    const QString address = reply->url().adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery).toString();
    const HttpReply result = co_await receive(reply, redactor, maximumSize, deadline);
    if (result.status < 200 || result.status > 299)
        throw HttpError(redactor.apply(QStringLiteral("%1: HTTP status %2").arg(address).arg(result.status)),
                        result.status);
    co_return result.body;
}

} // namespace api
