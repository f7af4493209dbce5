#include "app/api/artist_image_get.h"

#include "app/api/form_query.h"
#include "platform/async.h"

#include <QImage>
#include <QSaveFile>
#include <QUrlQuery>

#include <stdexcept>

namespace api {

QCoro::Task<ArtistImageGet::Result> ArtistImageGet::call(QString query, QString file)
{
    try {
        QNetworkRequest request = m_client.request(path);
        setFormQuery(request, {{QStringLiteral("query"), query}});
        QByteArray body;
        try {
            body = co_await m_client.get(request, kMaximumImageSize);
        } catch (const HttpError &error) {
            if (error.status() != 0 && (error.status() < 200 || error.status() > 299))
                co_return Result::notFound;
            throw;
        }
        if (QImage::fromData(body).isNull())
            throw std::runtime_error("artist-image-get: the reply is not an image");
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            throw std::runtime_error(("cannot write " + file + ": " + out.errorString()).toStdString());
        if (out.write(body) != body.size()) {
            out.cancelWriting();
            throw std::runtime_error(("cannot write " + file + ": " + out.errorString()).toStdString());
        }
        if (!out.commit())
            throw std::runtime_error(("cannot write " + file + ": " + out.errorString()).toStdString());
        co_return Result::found;
    } catch (const std::exception &error) {
        platform::printError(lcApi(), QStringLiteral("ArtistImageGet"), error);
    }
    co_return Result::tryLater;
}

} // namespace api
