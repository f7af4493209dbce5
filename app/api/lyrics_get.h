#pragma once

#include "app/api/web_service_client.h"
#include "app/models/lyric.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace api {

// The timed lyrics of a track on the product's web service, found by a
// search text and the track's duration.
class LyricsGet
{
public:
    static inline const QString path = QStringLiteral("/functions/v1/lyrics-get");

    explicit LyricsGet(WebServiceClient &client) : m_client(client) {}

    // GET path?query=...[&duration=ms] with "Content-Type: application/json"
    // and the key. The reply must be a 2xx JSON array of {"timestamp":
    // number, "text": text}; the lines in array order (an empty array gives
    // an empty list). Every failure (the client off, no connection, a
    // time-out, a non-2xx status, a body that is not UTF-8, not such an
    // array, or holds a time stamp out of range) is printed and gives none.
    QCoro::Task<std::optional<QList<Lyric>>> call(QString query, std::optional<qint64> durationMs);

    // The lines of a reply body; throws std::invalid_argument when it is
    // not UTF-8 JSON of the form above.
    static QList<Lyric> parse(const QByteArray &body);

private:
    WebServiceClient &m_client;
};

} // namespace api
