#include "player/models/media.h"

#include "player/native/asset_loader.h"
#include "player/native/local_address.h"
#include "platform/async.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace player {

namespace {

constexpr qint64 kMaxRef = qint64(1) << 32;

struct Registry
{
    QMutex mutex; // a Media may die on a worker thread
    QHash<QString, MediaCache> cache;
    QHash<QString, qint64> ref;
};

Registry &registry()
{
    static Registry *instance = new Registry; // outlives every static Media
    return *instance;
}

} // namespace

struct Media::Data
{
    QString uri;
    std::optional<QVariantMap> extras;
    std::optional<HttpHeaders> httpHeaders;
    std::optional<Duration> start;
    std::optional<Duration> end;

    ~Data()
    {
        Registry &r = registry();
        QMutexLocker locker(&r.mutex);
        qint64 &count = r.ref[uri];
        count = std::clamp<qint64>(count - 1, 0, kMaxRef);
        if (count == 0)
            r.cache.remove(uri);
    }
};

Media::Media(const QString &resource, Options options)
{
    auto data = std::make_shared<Data>();
    data->uri = normalizeURI(resource);
    data->start = options.start;
    data->end = options.end;
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    const auto entry = r.cache.constFind(data->uri);
    if (options.extras)
        data->extras = std::move(options.extras);
    else if (entry != r.cache.cend())
        data->extras = entry->extras;
    if (options.httpHeaders)
        data->httpHeaders = std::move(options.httpHeaders);
    else if (entry != r.cache.cend())
        data->httpHeaders = entry->httpHeaders;
    qint64 &count = r.ref[data->uri];
    count = std::clamp<qint64>(count + 1, 0, kMaxRef);
    r.cache.insert(data->uri, MediaCache{data->extras, data->httpHeaders});
    d = std::move(data);
}

QString Media::uri() const { return d ? d->uri : QString(); }
std::optional<QVariantMap> Media::extras() const { return d ? d->extras : std::nullopt; }
std::optional<HttpHeaders> Media::httpHeaders() const { return d ? d->httpHeaders : std::nullopt; }
std::optional<Duration> Media::start() const { return d ? d->start : std::nullopt; }
std::optional<Duration> Media::end() const { return d ? d->end : std::nullopt; }

QString Media::toString() const
{
    return QStringLiteral("Media(%1)").arg(uri());
}

QString Media::normalizeURI(const QString &resource)
{
    QString text = resource;
    if (text.startsWith(QLatin1String("asset://"))) {
        try {
            return AssetLoader::load(text);
        } catch (const std::exception &error) {
            platform::printError(QStringLiteral("Media.normalizeURI"), error);
        }
    }
    const platform::ClassifiedAddress address = classifyPlayerAddress(text);
    switch (address.kind) {
    case platform::AddressKind::File:
        return address.path;
    case platform::AddressKind::Network:
        return address.url.toString(QUrl::FullyEncoded);
    case platform::AddressKind::Folder:
    case platform::AddressKind::Other:
        break;
    }
    return text;
}

std::optional<MediaCache> Media::cacheEntry(const QString &uri)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    const auto it = r.cache.constFind(uri);
    if (it == r.cache.cend())
        return std::nullopt;
    return *it;
}

std::optional<qint64> Media::refCount(const QString &uri)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    const auto it = r.ref.constFind(uri);
    if (it == r.ref.cend())
        return std::nullopt;
    return *it;
}

size_t qHash(const Playlist &playlist, size_t seed)
{
    size_t h = seed;
    for (const Media &media : playlist.medias)
        h = h * 31 + qHash(media);
    return h ^ ::qHash(playlist.index);
}

QString Playlist::toString() const
{
    QStringList items;
    items.reserve(medias.size());
    for (const Media &media : medias)
        items << media.toString();
    return QStringLiteral("Playlist(medias: [%1], index: %2)").arg(items.join(QStringLiteral(", "))).arg(index);
}

} // namespace player
