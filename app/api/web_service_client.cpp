/*
 * Builds requests to the configured host, sends them and returns the reply bodies. The constructor
 * checks the host setting once and hands the key to the redactor that goes with each send.
 * request() sets the address, the time-out and the key; post() and both get() forms pass the reply
 * to receiveSuccess(), together with the redactor, a size limit and the deadline.
 */
#include "app/api/web_service_client.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>

namespace api {

// Both m_base arguments come from m_options, since the parameter has been moved from; m_options
// has to stay declared before m_base.
WebServiceClient::WebServiceClient(QNetworkAccessManager *network, Options options)
    : m_network(network), m_options(std::move(options)), m_base(baseUrl(m_options.baseUrl, m_options.scheme))
{
    m_redactor.add(m_options.apiKey);
    if (!m_options.baseUrl.trimmed().isEmpty() && !m_base)
        qCWarning(lcApi).noquote() << "WebServiceClient: API_BASE_URL is not a host or host:port; the web service is off";
}

std::optional<QUrl> WebServiceClient::baseUrl(const QString &text, const QString &scheme)
{
    const QString trimmed = text.trimmed();
    static const QRegularExpression hostPort(QStringLiteral(R"(^(\[[0-9A-Fa-f:.]+\]|[^\[\]:/?#@\s\\]+)(?::(\d{1,5}))?$)"));
    const QRegularExpressionMatch match = hostPort.match(trimmed);
    if (trimmed.isEmpty() || !match.hasMatch())
        return std::nullopt;
    QString host = match.captured(1);
    // An IPv6 address loses its brackets: [::1] has 5 characters, so 3 are taken from index 1,
    // giving ::1.
    if (host.startsWith(QLatin1Char('[')))
        host = host.mid(1, host.size() - 2);
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host, QUrl::StrictMode);
    if (!match.captured(2).isEmpty()) {
        const int port = match.captured(2).toInt();
        // Five digits pass the pattern up to 99999, so 70000 is turned away here.
        if (port < 1 || port > 65535)
            return std::nullopt;
        url.setPort(port);
    }
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QUrl> WebServiceClient::url(const QString &path) const
{
    if (!isEnabled())
        return std::nullopt;
    QUrl url = *m_base;
    url.setPath(path);
    return url;
}

QNetworkRequest WebServiceClient::request(const QString &path) const
{
    const std::optional<QUrl> address = url(path);
    if (!address)
        throw HttpError(QStringLiteral("the web service is off (API_BASE_URL or API_KEY is blank)"));
    QNetworkRequest request = makeRequest(*address, m_options.timeout);
    request.setRawHeader("X-API-Key", m_options.apiKey.toUtf8());
    return request;
}

QCoro::Task<QByteArray> WebServiceClient::post(QString path, QHttpMultiPart *form)
{
    // Owns the form while request() or the network check may still throw. Once the reply is its
    // parent, the form lives as long as the reply, which reads it while sending.
    std::unique_ptr<QHttpMultiPart> owned(form);
    const QNetworkRequest request = this->request(path);
    if (!m_network)
        throw HttpError(QStringLiteral("no network access"));
    QNetworkReply *reply = m_network->post(request, form);
    form->setParent(reply);
    owned.release();
    co_return co_await receiveSuccess(reply, m_redactor, kMaximumReplySize, m_options.deadline);
}

QCoro::Task<QByteArray> WebServiceClient::get(QString path, QUrlQuery query)
{
    QNetworkRequest request = this->request(path);
    QUrl address = request.url();
    address.setQuery(query);
    request.setUrl(address);
    if (!m_network)
        throw HttpError(QStringLiteral("no network access"));
    co_return co_await receiveSuccess(m_network->get(request), m_redactor, kMaximumReplySize, m_options.deadline);
}

QCoro::Task<QByteArray> WebServiceClient::get(QNetworkRequest request, qint64 maximumSize)
{
    if (!m_network)
        throw HttpError(QStringLiteral("no network access"));
    co_return co_await receiveSuccess(m_network->get(request), m_redactor, maximumSize, m_options.deadline);
}

} // namespace api
