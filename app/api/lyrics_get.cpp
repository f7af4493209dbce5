/*
 * Fetches the timed lyrics for a search text and turns the reply into a list of lines. call()
 * sends the request and hands the body to parse(), which throws on a malformed reply; call()
 * catches that along with transfer failures and returns none. An empty list therefore means a
 * valid reply without lines.
 */
#include "app/api/lyrics_get.h"

#include "app/api/form_query.h"
#include "platform/async.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>
#include <QUrlQuery>

#include <stdexcept>

namespace api {

QList<Lyric> LyricsGet::parse(const QByteArray &body)
{
    // Stateless makes a character cut off at the end of the body an error. The result has to be
    // stored as a QString, since decode() converts lazily and hasError() is meaningful only after
    // the conversion.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        throw std::invalid_argument("lyrics-get: the reply is not UTF-8");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::invalid_argument("lyrics-get: the reply is not JSON: " + error.errorString().toStdString());
    if (!document.isArray())
        throw std::invalid_argument("lyrics-get: the reply is not an array");
    const QJsonArray array = document.array();
    QList<Lyric> lyrics;
    lyrics.reserve(array.size());
    for (const QJsonValue &value : array)
        lyrics.append(Lyric::fromJson(value));
    return lyrics;
}

QCoro::Task<std::optional<QList<Lyric>>> LyricsGet::call(QString query, std::optional<qint64> durationMs)
{
    try {
        QList<QPair<QString, QString>> parameters{{QStringLiteral("query"), query}};
        // Tests presence, not value: a duration of 0 is still sent.
        if (durationMs)
            parameters.append({QStringLiteral("duration"), QString::number(*durationMs)});
        QNetworkRequest request = m_client.request(path);
        setFormQuery(request, parameters);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        const QByteArray body = co_await m_client.get(request, kMaximumReplySize);
        std::optional<QList<Lyric>> result = parse(body);
        co_return result;
    } catch (const std::exception &error) {
        printRequestFailure(QStringLiteral("LyricsGet"), error);
    }
    co_return std::nullopt;
}

} // namespace api
