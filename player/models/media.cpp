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

// The data attached to an item besides its extras, kept apart: most items
// (a long queue's) have none of it.
struct Rare
{
    std::optional<HttpHeaders> httpHeaders;
    std::optional<Duration> start;
    std::optional<Duration> end;
};

// What a bare construction of an address inherits.
struct Attached
{
    Extras extras;
    std::optional<HttpHeaders> httpHeaders;
};

} // namespace

struct Media::Data
{
    QString uri;
    Extras extras;
    std::unique_ptr<const Rare> rare; // null: no headers, start or end

    std::optional<HttpHeaders> httpHeaders() const { return rare ? rare->httpHeaders : std::nullopt; }

    // The registry: per address, the number of living Media of it and,
    // while that is above 0, the newest of them, whose data later bare
    // constructions inherit. When the newest goes before the others, its
    // data is kept aside until the last of them goes or a newer one comes.
    struct Entry
    {
        qint64 ref = 0;
        const Data *newest = nullptr;
    };
    struct Registry
    {
        QMutex mutex; // a Media may die on a worker thread
        QHash<QString, Entry> entries;
        QHash<QString, Attached> orphaned;

        // What the address's next bare construction inherits (the lock
        // held); nothing when no Media of it lives.
        Attached inherited(const QString &uri, const Entry &entry) const
        {
            if (entry.ref <= 0)
                return {};
            if (entry.newest)
                return {entry.newest->extras, entry.newest->httpHeaders()};
            return orphaned.value(uri);
        }
    };
    static Registry &registry()
    {
        static Registry *instance = new Registry; // outlives every static Media
        return *instance;
    }

    ~Data()
    {
        Registry &r = registry();
        // What is released is freed once the lock is given back.
        Attached released;
        QMutexLocker locker(&r.mutex);
        Entry &entry = r.entries[uri];
        entry.ref = std::clamp<qint64>(entry.ref - 1, 0, kMaxRef);
        if (entry.ref == 0) {
            entry.newest = nullptr;
            if (!r.orphaned.isEmpty())
                released = r.orphaned.take(uri);
        } else if (entry.newest == this) {
            entry.newest = nullptr;
            r.orphaned.insert(uri, Attached{extras, httpHeaders()});
        }
    }
};

Media::Media(const QString &resource, Options options)
{
    auto data = std::make_shared<Data>();
    data->uri = normalizeURI(resource);
    // A given map is wrapped before the lock is taken.
    if (!options.extrasSource && options.extras)
        options.extrasSource = std::make_shared<const MapExtras>(std::move(*options.extras));
    Data::Registry &r = Data::registry();
    Attached released; // freed once the lock is given back
    QMutexLocker locker(&r.mutex);
    Data::Entry &entry = r.entries[data->uri];
    Attached inherited = r.inherited(data->uri, entry);
    data->extras = options.extrasSource ? std::move(options.extrasSource) : std::move(inherited.extras);
    std::optional<HttpHeaders> headers =
        options.httpHeaders ? std::move(options.httpHeaders) : std::move(inherited.httpHeaders);
    if (headers || options.start || options.end)
        data->rare = std::make_unique<const Rare>(Rare{std::move(headers), options.start, options.end});
    entry.ref = std::clamp<qint64>(entry.ref + 1, 0, kMaxRef);
    entry.newest = data.get();
    if (!r.orphaned.isEmpty())
        released = r.orphaned.take(data->uri);
    locker.unlock();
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
std::optional<HttpHeaders> Media::httpHeaders() const { return d ? d->httpHeaders() : std::nullopt; }
std::optional<Duration> Media::start() const { return d && d->rare ? d->rare->start : std::nullopt; }
std::optional<Duration> Media::end() const { return d && d->rare ? d->rare->end : std::nullopt; }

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
    Attached attached;
    {
        Data::Registry &r = Data::registry();
        QMutexLocker locker(&r.mutex);
        const auto it = r.entries.constFind(uri);
        if (it == r.entries.cend() || it->ref == 0)
            return std::nullopt;
        attached = r.inherited(uri, *it);
    }
    return MediaCache{mapOf(attached.extras), std::move(attached.httpHeaders)};
}

std::optional<qint64> Media::refCount(const QString &uri)
{
    Data::Registry &r = Data::registry();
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
