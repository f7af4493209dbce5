#pragma once

#include "app/api/http.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <optional>

class QHttpMultiPart;
class QNetworkAccessManager;

namespace api {

// The product's web service: requests go to the configured host (with an
// optional port) under https, carry the key in "X-API-Key", follow no
// redirect to another origin, stall for at most 15 s and succeed only with a
// status of 200 to 299. While the address or the key is blank (or the
// address is not a plain host) the client is off and sends nothing.
class WebServiceClient
{
public:
    struct Options
    {
        // The setting API_BASE_URL: a host, or host:port.
        QString baseUrl;
        // The setting API_KEY.
        QString apiKey;
        // "https"; tests of a local fake use "http".
        QString scheme = QStringLiteral("https");
        std::chrono::milliseconds timeout = kTransferTimeout;
        // The longest a whole reply may take.
        std::chrono::milliseconds deadline = kReplyDeadline;
    };

    WebServiceClient(QNetworkAccessManager *network, Options options);

    // Whether requests are sent at all.
    bool isEnabled() const { return m_base.has_value() && !m_options.apiKey.trimmed().isEmpty(); }
    // The address of path on the service; none while the client is off.
    std::optional<QUrl> url(const QString &path) const;
    // A request of path with the key; throws HttpError while the client is off.
    QNetworkRequest request(const QString &path) const;

    // POSTs a multipart form (the client takes it) and returns the body of a
    // successful reply; throws HttpError otherwise.
    QCoro::Task<QByteArray> post(QString path, QHttpMultiPart *form);
    // GETs path with the query and returns the body of a successful reply.
    QCoro::Task<QByteArray> get(QString path, QUrlQuery query);
    // GETs a request made by request() (with the caller's query and headers)
    // and returns the body of a successful reply of at most maximumSize
    // bytes.
    QCoro::Task<QByteArray> get(QNetworkRequest request, qint64 maximumSize);

    // The key never appears in a text this produces.
    const Redactor &redactor() const { return m_redactor; }

    // scheme://host[:port] of a setting holding a host or host:port; none for
    // anything else (a scheme, a path, user info, a query, white space).
    static std::optional<QUrl> baseUrl(const QString &text, const QString &scheme = QStringLiteral("https"));

private:
    QPointer<QNetworkAccessManager> m_network;
    Options m_options;
    std::optional<QUrl> m_base;
    Redactor m_redactor;
};

} // namespace api
