/*
 * Searches tracks on the web service and fetches one picture by its address, both as coroutines
 * that suspend while the reply is awaited. The search prints a std::exception and answers with no
 * value. The picture fetch lets its errors reach the caller instead.
 */
#include "app/api/track_search.h"

#include "app/api/form_query.h"
#include "platform/async.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <stdexcept>

namespace api {

QCoro::Task<std::optional<QList<TrackSearchResult>>> TrackSearch::call(QString query, int limit)
{
    try {
        // request() throws while the client is off, so that case also ends in the handler below.
        QNetworkRequest request = m_client.request(path);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        setFormQuery(request, {{QStringLiteral("query"), query}, {QStringLiteral("limit"), QString::number(limit)}});
        const QByteArray body = co_await m_client.get(request, kMaximumReplySize);
        co_return trackSearchResultsFromJson(body);
    } catch (const std::exception &error) {
        printRequestFailure(QStringLiteral("TrackSearch"), error);
    }
    co_return std::nullopt;
}

QCoro::Task<Picture> getPicture(QNetworkAccessManager *network, QUrl address)
{
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        || address.host().isEmpty())
        throw std::runtime_error("picture: not an http(s) address");
    if (!network)
        throw HttpError(QStringLiteral("no network access"));
    const QByteArray body = co_await receiveSuccess(network->get(makeRequest(address)), Redactor(), kMaximumPictureSize);
    Picture picture;
    // The leading bytes decide the type, not the reply's Content-Type header; any other beginning
    // is an error, an empty body included.
    if (body.startsWith(QByteArrayLiteral("\xFF\xD8\xFF")))
        picture.mimeType = QStringLiteral("image/jpeg");
    else if (body.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1A\n")))
        picture.mimeType = QStringLiteral("image/png");
    else
        throw std::runtime_error("picture: the reply is not a JPEG or PNG");
    picture.data = body;
    co_return picture;
}

} // namespace api
