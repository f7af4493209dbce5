#include "app/api/artist_image_get.h"

#include "app/api/form_query.h"
#include "platform/async.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QImageReader>
#include <QSaveFile>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace api {

namespace {

// Checks that the body decodes as a picture and writes it into the file
// through a temporary sibling. Runs on a worker; the error text, or empty.
QString storePicture(const QByteArray &body, const QString &file)
{
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (reader.read().isNull())
        return QStringLiteral("artist-image-get: the reply is not an image");
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size()) {
        const QString error = out.errorString();
        out.cancelWriting();
        return QStringLiteral("cannot write %1: %2").arg(file, error);
    }
    if (!out.commit())
        return QStringLiteral("cannot write %1: %2").arg(file, out.errorString());
    return {};
}

} // namespace

QCoro::Task<ArtistImageGet::Result> ArtistImageGet::call(QString query, QString file)
{
    try {
        QNetworkRequest request = m_client.request(path);
        setFormQuery(request, {{QStringLiteral("query"), query}});
        QByteArray body;
        try {
            body = co_await m_client.get(request, kMaximumImageSize);
        } catch (const HttpError &error) {
            // Only "not found" says that the service has no picture; a
            // refused key, a rate limit or an outage says nothing about it.
            if (error.status() == 404)
                co_return Result::notFound;
            throw;
        }
        const QString failure = co_await QtConcurrent::run(storePicture, body, file);
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
        co_return Result::found;
    } catch (const std::exception &error) {
        printRequestFailure(QStringLiteral("ArtistImageGet"), error);
    }
    co_return Result::tryLater;
}

} // namespace api
