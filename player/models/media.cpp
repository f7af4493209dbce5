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

// Extras attached as a map, held the way a source is.
class MapExtras final : public MediaExtras
{
public:
    explicit MapExtras(QVariantMap map) : m_map(std::move(map)) {}
    QVariantMap toMap() const override { return m_map; }

private:
    const QVariantMap m_map;
};

// The extras of an item: none (null), a map (as MapExtras) or a source that
// builds the map. (One pointer for all three: a long queue has an item, and
// a registry entry, for each of its addresses.)
using Extras = std::shared_ptr<const MediaExtras>;

std::optional<QVariantMap> mapOf(const Extras &extras)
{
    if (!extras)
        return std::nullopt;
    return extras->toMap();
}

// Headers that may be absent.
std::optional<HttpHeaders> headersOf(bool present, const HttpHeaders &headers)
{
    return present ? std::optional<HttpHeaders>(headers) : std::nullopt;
}

// What the registry holds for one address: the number of living Media of
// it and, while that is above 0, the data the newest of them was given.
struct Entry
{
    qint64 ref = 0;
    Extras extras;
    HttpHeaders httpHeaders;
    bool hasHeaders = false;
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

// (Optional fields as a value and a flag: the flags share one word.)
struct Media::Data
{
    QString uri;
    Extras extras;
    HttpHeaders httpHeaders;
    Duration start{0};
    Duration end{0};
    bool hasHeaders = false;
    bool hasStart = false;
    bool hasEnd = false;

    ~Data()
    {
        Registry &r = registry();
        // The released data is freed once the lock is given back.
        Extras released;
        HttpHeaders releasedHeaders;
        QMutexLocker locker(&r.mutex);
        Entry &entry = r.entries[uri];
        entry.ref = std::clamp<qint64>(entry.ref - 1, 0, kMaxRef);
        if (entry.ref == 0) {
            released = std::exchange(entry.extras, Extras());
            releasedHeaders = std::exchange(entry.httpHeaders, HttpHeaders());
            entry.hasHeaders = false;
        }
    }
};

Media::Media(const QString &resource, Options options)
{
    auto data = std::make_shared<Data>();
    data->uri = normalizeURI(resource);
    data->hasStart = options.start.has_value();
    data->start = options.start.value_or(Duration(0));
    data->hasEnd = options.end.has_value();
    data->end = options.end.value_or(Duration(0));
    // A given map is wrapped before the lock is taken.
    if (!options.extrasSource && options.extras)
        options.extrasSource = std::make_shared<const MapExtras>(std::move(*options.extras));
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    Entry &entry = r.entries[data->uri];
    const bool cached = entry.ref > 0;
    if (options.extrasSource)
        data->extras = std::move(options.extrasSource);
    else if (cached)
        data->extras = entry.extras;
    if (options.httpHeaders) {
        data->httpHeaders = std::move(*options.httpHeaders);
        data->hasHeaders = true;
    } else if (cached) {
        data->httpHeaders = entry.httpHeaders;
        data->hasHeaders = entry.hasHeaders;
    }
    entry.ref = std::clamp<qint64>(entry.ref + 1, 0, kMaxRef);
    entry.extras = data->extras;
    entry.httpHeaders = data->httpHeaders;
    entry.hasHeaders = data->hasHeaders;
    d = std::move(data);
}

QString Media::uri() const { return d ? d->uri : QString(); }
std::optional<QVariantMap> Media::extras() const { return d ? mapOf(d->extras) : std::nullopt; }
std::shared_ptr<const MediaExtras> Media::extrasSource() const
{
    if (!d || dynamic_cast<const MapExtras *>(d->extras.get()))
        return nullptr;
    return d->extras;
}
std::optional<HttpHeaders> Media::httpHeaders() const
{
    return d ? headersOf(d->hasHeaders, d->httpHeaders) : std::nullopt;
}
std::optional<Duration> Media::start() const { return d && d->hasStart ? std::optional(d->start) : std::nullopt; }
std::optional<Duration> Media::end() const { return d && d->hasEnd ? std::optional(d->end) : std::nullopt; }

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
        httpHeaders = headersOf(it->hasHeaders, it->httpHeaders);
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
