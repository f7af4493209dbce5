#pragma once

#include "app/api/web_service_client.h"
#include "app/models/track_search_result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace api {

// The web service's track search: GET "/functions/v1/track-search" with the
// query and a limit. The client's rules hold (https, the key, 2xx only, at
// most 1 MiB, the stall time-out).
class TrackSearch
{
public:
    static inline const QString path = QStringLiteral("/functions/v1/track-search");

    explicit TrackSearch(WebServiceClient &client) : m_client(client) {}

    // The results, or none on any failure (printed): the client off, no
    // connection, a status outside 2xx, a body that is not an array of
    // objects with text fields.
    QCoro::Task<std::optional<QList<TrackSearchResult>>> call(QString query, int limit = 20);

private:
    WebServiceClient &m_client;
};

// The largest picture taken from an address of a search result.
inline constexpr qint64 kMaximumPictureSize = 16 * 1024 * 1024;

// A picture named by an address that came from outside: only http and https
// are fetched, redirects stay within the origin, the transfer may stall for
// the client time-out, the status must be 2xx, the body at most
// kMaximumPictureSize and a JPEG or PNG by its bytes.
struct Picture
{
    QByteArray data;
    QString mimeType;
};
// Throws HttpError (the fetch) or std::runtime_error (what came back).
QCoro::Task<Picture> getPicture(QNetworkAccessManager *network, QUrl address);

} // namespace api
