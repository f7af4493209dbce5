/*
 * Signs and posts Last.fm API methods and turns the JSON answers into results or exceptions. The
 * public methods all go through call(), which completes the parameters, signs them, sends the form
 * and tells service errors from HTTP failures. Signing in runs from getToken() over
 * authorizationUrl() to getSession(), which stores the session that updateNowPlaying() and
 * scrobble() need. Each secret is added to the redactor as it becomes known, so that later log
 * lines and error texts leave it out.
 */
#include "app/api/lastfm_client.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

namespace api {

namespace {

// Parameters whose values are secrets or derived from them.
bool isSecretParameter(const QString &name)
{
    // The signature is listed here because it is new for each set of parameters and is never added
    // to the redactor.
    return name == QLatin1String("api_key") || name == QLatin1String("sk") || name == QLatin1String("api_sig")
           || name == QLatin1String("token");
}

QString describe(const QString &method, const LastFmClient::Parameters &parameters)
{
    QStringList parts;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        parts << it.key() + QLatin1Char('=') + (isSecretParameter(it.key()) ? QStringLiteral("<redacted>") : it.value());
    return method + QStringLiteral(" {") + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace

LastFmError::LastFmError(int code, const QString &text) : std::runtime_error(text.toStdString()), m_code(code) {}

LastFmClient::LastFmClient(QNetworkAccessManager *network, Options options)
    : m_network(network), m_options(std::move(options))
{
    m_redactor.add(m_options.apiKey);
    m_redactor.add(m_options.apiSecret);
}

bool LastFmClient::isConfigured() const
{
    // Both are needed for every call, even one without a session, since each request is signed.
    return !m_options.apiKey.trimmed().isEmpty() && !m_options.apiSecret.trimmed().isEmpty();
}

void LastFmClient::setSession(LastfmSession session)
{
    // Must come before the move, which may leave session.key empty. Keys of earlier sessions stay
    // in the redactor.
    m_redactor.add(session.key);
    m_session = std::move(session);
}

QString LastFmClient::signature(const Parameters &parameters, const QString &secret)
{
    // Names and values are joined without separators and the secret goes last. With api_key=K,
    // method=auth.getToken and the secret S, the hashed text is "api_keyKmethodauth.getTokenS".
    QByteArray text;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) { // QMap: sorted by name
        if (it.key() == QLatin1String("format") || it.key() == QLatin1String("callback"))
            continue;
        text += it.key().toUtf8();
        text += it.value().toUtf8();
    }
    text += secret.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

QCoro::Task<QJsonObject> LastFmClient::call(QString method, Parameters parameters, bool withSession)
{
    // A missing configuration or session is a mistake of the caller and throws std::logic_error,
    // unlike the HttpError of a failed request. The client must outlive the call, since its
    // members are used again after the wait.
    if (!isConfigured())
        throw std::logic_error("Last.fm: LASTFM_API_KEY or LASTFM_API_SECRET is blank");
    if (withSession && !hasSession())
        throw std::logic_error("Last.fm: no session");
    if (!m_network)
        throw HttpError(QStringLiteral("Last.fm: no network access"));
    parameters.insert(QStringLiteral("method"), method);
    parameters.insert(QStringLiteral("api_key"), m_options.apiKey);
    if (withSession)
        parameters.insert(QStringLiteral("sk"), m_session->key);
    // The signature covers what is in the map at this point, so the method, the key and the
    // session key have to be inserted before it. The format is left out of the signature and may
    // follow.
    parameters.insert(QStringLiteral("api_sig"), signature(parameters, m_options.apiSecret));
    parameters.insert(QStringLiteral("format"), QStringLiteral("json"));
    // Two layers: describe() hides values by parameter name, the redactor hides known secrets
    // wherever they appear, such as inside another value.
    qCDebug(lcApi).noquote() << "Last.fm: request" << m_redactor.apply(describe(method, parameters));

    QByteArray form;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        if (!form.isEmpty())
            form += '&';
        // Encoding comes after signing, because the signature is made over the raw UTF-8 text. An
        // "&" inside a title is sent as "%26" and does not split the form.
        form += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
    }
    QNetworkRequest request = makeRequest(m_options.serviceUrl, m_options.timeout);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    QNetworkReply *reply = m_network->post(request, form);
    // receive() returns replies of any status, which keeps the body of a refused request readable
    // for the check below.
    const HttpReply answer = co_await receive(reply, m_redactor);

    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(answer.body, &parseError);
    const QJsonObject object = document.object();
    // Looked at before the status, so the service's own code is not lost: status 403 with "error":
    // 9 throws LastFmError with code 9, not HttpError with 403. An "error" that is not a number
    // does not count.
    if (parseError.error == QJsonParseError::NoError && document.isObject()
        && object.value(QStringLiteral("error")).isDouble()) {
        const int code = object.value(QStringLiteral("error")).toInt();
        const QString message = object.value(QStringLiteral("message")).toString();
        throw LastFmError(code, m_redactor.apply(QStringLiteral("Last.fm: %1: error %2: %3").arg(method).arg(code).arg(message)));
    }
    if (answer.status < 200 || answer.status > 299)
        throw HttpError(m_redactor.apply(QStringLiteral("Last.fm: %1: HTTP status %2").arg(method).arg(answer.status)),
                        answer.status);
    // Reached only with a status from 200 to 299, so the HttpError thrown here carries a success
    // status.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw HttpError(QStringLiteral("Last.fm: %1: the answer is not a JSON object").arg(method), answer.status);
    qCDebug(lcApi).noquote() << "Last.fm:" << method << "answered";
    co_return object;
}

QCoro::Task<> LastFmClient::updateNowPlaying(Parameters parameters)
{
    co_await call(QStringLiteral("track.updateNowPlaying"), std::move(parameters), true);
}

QCoro::Task<> LastFmClient::scrobble(Parameters parameters)
{
    const QJsonObject answer = co_await call(QStringLiteral("track.scrobble"), std::move(parameters), true);
    const QJsonValue ignored =
        answer.value(QStringLiteral("scrobbles")).toObject().value(QStringLiteral("@attr")).toObject().value(
            QStringLiteral("ignored"));
    // A missing object on the way yields 0 and no warning. An ignored scrobble is only logged; the
    // caller sees a normal return. toVariant() lets the count be a number or text such as "1".
    if (ignored.toVariant().toInt() > 0)
        qCWarning(lcApi).noquote() << "Last.fm: track.scrobble: the scrobble was ignored";
}

QCoro::Task<QString> LastFmClient::getToken()
{
    const QJsonObject answer = co_await call(QStringLiteral("auth.getToken"), {}, false);
    const QJsonValue token = answer.value(QStringLiteral("token"));
    if (!token.isString() || token.toString().isEmpty())
        throw HttpError(QStringLiteral("Last.fm: auth.getToken: the answer holds no token"));
    // From here on the token is hidden in this client's log lines and error texts.
    m_redactor.add(token.toString());
    co_return token.toString();
}

QUrl LastFmClient::authorizationUrl(const QString &token) const
{
    QUrl url = m_options.authorizationUrl;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("api_key"), m_options.apiKey);
    query.addQueryItem(QStringLiteral("token"), token);
    // Replaces any query the configured address already has. The result holds the API key and the
    // token in plain form, so it must be redacted before it is logged.
    url.setQuery(query);
    return url;
}

QCoro::Task<LastfmSession> LastFmClient::getSession(QString token)
{
    // The token may come from elsewhere than getToken() of this object, so it is added before the
    // request can mention it.
    m_redactor.add(token);
    Parameters parameters{{QStringLiteral("token"), token}};
    const QJsonObject answer = co_await call(QStringLiteral("auth.getSession"), std::move(parameters), false);
    const QJsonObject session = answer.value(QStringLiteral("session")).toObject();
    const QJsonValue name = session.value(QStringLiteral("name"));
    const QJsonValue key = session.value(QStringLiteral("key"));
    // The name may be empty but the key may not. A failed check leaves the former session in
    // place, as setSession() comes after it.
    if (!name.isString() || !key.isString() || key.toString().isEmpty())
        throw HttpError(QStringLiteral("Last.fm: auth.getSession: the answer holds no session"));
    LastfmSession result{name.toString(), key.toString()};
    setSession(result);
    co_return result;
}

} // namespace api
