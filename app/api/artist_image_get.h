#pragma once

#include "app/api/web_service_client.h"

#include <QCoroTask>
#include <QString>

namespace api {

// The picture of an artist on the product's web service, written into a
// file.
class ArtistImageGet
{
public:
    static inline const QString path = QStringLiteral("/functions/v1/artist-image-get");
    // The largest picture taken.
    static constexpr qint64 kMaximumImageSize = 16 * 1024 * 1024;

    enum class Result {
        // The file now holds the picture.
        found,
        // The service has no picture of the artist (404); the file is
        // untouched.
        notFound,
        // The look-up failed (the client off, no connection, a time-out, any
        // other status such as 401, 429 or 5xx, a broken-off or undecodable
        // body, a failed write); the file is untouched, and asking again
        // later may succeed.
        tryLater,
    };

    explicit ArtistImageGet(WebServiceClient &client) : m_client(client) {}

    // GET path?query=... with the key. Only a complete 2xx body that decodes
    // as an image replaces the file, written to a temporary sibling and
    // renamed over it; the decoding and the writing run on a worker thread.
    // Never throws; failures are printed.
    QCoro::Task<Result> call(QString query, QString file);

private:
    WebServiceClient &m_client;
};

} // namespace api
