/*
 * Uploads a cover as a multipart form and takes the image key from the JSON reply. call() builds
 * the form, reduces the item's address through shareable(), posts it and checks the reply step by
 * step. Whatever throws on the way ends in one handler that prints it, so the caller sees either a
 * key or none.
 */
#include "app/api/activity_set.h"

#include "platform/address.h"
#include "platform/async.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace api {

namespace {

QHttpPart textPart(const QByteArray &name, const QByteArray &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QByteArray("form-data; name=\"") + name + '"');
    part.setBody(value);
    return part;
}

} // namespace

Playable ActivitySet::shareable(Playable playable)
{
    const platform::ClassifiedAddress address = platform::classifyAddress(playable.uri);
    if (address.isLocal()) {
        // For a local path such as "/music/album/a.flac" only "a.flac" is left, so the folders are
        // not sent.
        playable.uri = QFileInfo(address.path).fileName();
    } else if (address.kind == platform::AddressKind::Network) {
        playable.uri = address.url.adjusted(QUrl::RemoveUserInfo).toString();
    } else {
        // Not an address this player knows: keep only its last segment.
        playable.uri = playable.uri.section(QLatin1Char('/'), -1);
    }
    return playable;
}

QCoro::Task<std::optional<QString>> ActivitySet::call(QString deviceId, Playable playable, QString jpegFile)
{
    try {
        if (!m_client.isEnabled())
            co_return std::nullopt;
        auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        // Frees the form when a step before the post throws; release() then hands it to the
        // client.
        std::unique_ptr<QHttpMultiPart> owner(form);
        form->append(textPart("device-id", deviceId.toUtf8()));
        form->append(textPart("playable", shareable(playable).toJsonText().toUtf8()));

        // setBodyDevice() takes no ownership, and the file is read while the form is being sent.
        // As a child of the form it lives exactly as long.
        auto *file = new QFile(jpegFile, form);
        if (!file->open(QIODevice::ReadOnly))
            throw std::runtime_error("ActivitySet: the cover file cannot be read");
        QHttpPart cover;
        cover.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("image/jpeg"));
        QString name = QFileInfo(jpegFile).fileName();
        // A quote would end the quoted file name of the header early: a"b.jpg is sent as ab.jpg.
        name.remove(QLatin1Char('"'));
        cover.setHeader(QNetworkRequest::ContentDispositionHeader,
                        QByteArray("form-data; name=\"cover\"; filename=\"") + name.toUtf8() + '"');
        cover.setBodyDevice(file);
        form->append(cover);

        const QByteArray body = co_await m_client.post(path, owner.release());
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            throw std::runtime_error("ActivitySet: the reply is not a JSON object");
        const QJsonValue key = document.object().value(QStringLiteral("cover"));
        if (!key.isString())
            throw std::runtime_error("ActivitySet: the reply's \"cover\" is not text");
        const QString text = key.toString();
        // Trimming serves the test alone; the key is returned as it came. A key of 256 characters
        // passes, one of 257 fails.
        if (text.trimmed().isEmpty() || text.size() > kMaximumKeyLength)
            throw std::runtime_error("ActivitySet: the reply's \"cover\" is blank or too long");
        co_return text;
    } catch (...) {
        platform::printError(lcApi(), QStringLiteral("ActivitySet.call"), std::current_exception());
    }
    co_return std::nullopt;
}

} // namespace api
