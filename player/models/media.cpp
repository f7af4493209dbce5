#include "player/models/media.h"

#include "player/native/asset_loader.h"
#include "player/native/local_address.h"
#include "platform/async.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <utility>

namespace player {

namespace {

constexpr qint64 kMaxRef = qint64(1) << 32;

// The extras of an item: none, a map, or a source that builds the map.
using Extras = std::variant<std::monostate, QVariantMap, std::shared_ptr<const MediaExtras>>;

std::optional<QVariantMap> mapOf(const Extras &extras)
{
    if (const auto *map = std::get_if<QVariantMap>(&extras))
        return *map;
    if (const auto *source = std::get_if<std::shared_ptr<const MediaExtras>>(&extras))
        return (*source)->toMap();
    return std::nullopt;
}

// What the registry holds for one address: the number of living Media of
// it and, while that is above 0, the data the newest of them was given.
struct Entry
{
    qint64 ref = 0;
    Extras extras;
    std::optional<HttpHeaders> httpHeaders;
};

struct Registry
{
    QMutex mutex; // a Media may die on a worker thread
    QHash<QString, Entry> entries;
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
    Extras extras;
    std::optional<HttpHeaders> httpHeaders;
    std::optional<Duration> start;
    std::optional<Duration> end;

    ~Data()
    {
        Registry &r = registry();
        // The released data is freed once the lock is given back.
        Extras released;
        std::optional<HttpHeaders> releasedHeaders;
        QMutexLocker locker(&r.mutex);
        Entry &entry = r.entries[uri];
        entry.ref = std::clamp<qint64>(entry.ref - 1, 0, kMaxRef);
        if (entry.ref == 0) {
            released = std::exchange(entry.extras, Extras());
            releasedHeaders = std::exchange(entry.httpHeaders, std::nullopt);
        }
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
    Entry &entry = r.entries[data->uri];
    const bool cached = entry.ref > 0;
    if (options.extrasSource)
        data->extras = std::move(options.extrasSource);
    else if (options.extras)
        data->extras = std::move(*options.extras);
    else if (cached)
        data->extras = entry.extras;
    if (options.httpHeaders)
        data->httpHeaders = std::move(options.httpHeaders);
    else if (cached)
        data->httpHeaders = entry.httpHeaders;
    entry.ref = std::clamp<qint64>(entry.ref + 1, 0, kMaxRef);
    entry.extras = data->extras;
    entry.httpHeaders = data->httpHeaders;
    d = std::move(data);
}

QString Media::uri() const { return d ? d->uri : QString(); }
std::optional<QVariantMap> Media::extras() const { return d ? mapOf(d->extras) : std::nullopt; }
std::shared_ptr<const MediaExtras> Media::extrasSource() const
{
    if (!d)
        return nullptr;
    const auto *source = std::get_if<std::shared_ptr<const MediaExtras>>(&d->extras);
    return source ? *source : nullptr;
}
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
        // The given text itself when it is the path already: a long queue's
        // items then share their addresses with the texts they came from.
        return address.path == resource ? resource : address.path;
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
    Extras extras;
    std::optional<HttpHeaders> httpHeaders;
    {
        Registry &r = registry();
        QMutexLocker locker(&r.mutex);
        const auto it = r.entries.constFind(uri);
        if (it == r.entries.cend() || it->ref == 0)
            return std::nullopt;
        extras = it->extras;
        httpHeaders = it->httpHeaders;
    }
    return MediaCache{mapOf(extras), std::move(httpHeaders)};
}

std::optional<qint64> Media::refCount(const QString &uri)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    const auto it = r.entries.constFind(uri);
    if (it == r.entries.cend())
        return std::nullopt;
    return it->ref;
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
