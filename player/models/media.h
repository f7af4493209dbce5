#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

namespace player {

// A signed count of microseconds.
using Duration = std::chrono::microseconds;
using HttpHeaders = QMap<QString, QString>;

// What the registry remembers per address: the data attached by the most
// recently constructed Media of that address.
struct MediaCache
{
    std::optional<QVariantMap> extras;
    std::optional<HttpHeaders> httpHeaders;
};

// Extras that are built when they are read, from fields held elsewhere: an
// item of a long queue attaches its fields this way instead of as a map of
// its own (a map of four fields costs several times the fields' handles).
// Read from any thread; never changes once attached.
class MediaExtras
{
public:
    virtual ~MediaExtras() = default;
    virtual QVariantMap toMap() const = 0;
};

// One playable address with the data that the application attached to it.
//
// Every construction registers the address in a process-wide registry: a Media
// built later from the bare address (for example from libmpv's own playlist)
// inherits the extras and headers of the living Media of the same address.
// Copies share one registration; the registration ends with the last copy.
class Media
{
public:
    struct Options
    {
        std::optional<QVariantMap> extras;
        // Extras built on demand; when given, takes the place of extras.
        std::shared_ptr<const MediaExtras> extrasSource;
        std::optional<HttpHeaders> httpHeaders;
        std::optional<Duration> start;
        std::optional<Duration> end;
    };

    Media() = default; // an empty placeholder; not registered
    explicit Media(const QString &resource, Options options = {});

    QString uri() const;
    // The attached map, or the one the attached source builds.
    std::optional<QVariantMap> extras() const;
    // The source the extras are built from, when they were attached (or
    // inherited) as one; null otherwise.
    std::shared_ptr<const MediaExtras> extrasSource() const;
    std::optional<HttpHeaders> httpHeaders() const;
    std::optional<Duration> start() const;
    std::optional<Duration> end() const;

    // Equal when the addresses are equal; the attached data takes no part.
    friend bool operator==(const Media &a, const Media &b) { return a.uri() == b.uri(); }
    QString toString() const;

    // The address that libmpv gets for a resource text: "asset://" resolved to
    // the packaged file, a local file as its plain path, a network address in
    // its canonical form, anything else unchanged. Never fails.
    static QString normalizeURI(const QString &resource);

    // The registry, for diagnostics and tests.
    static std::optional<MediaCache> cacheEntry(const QString &uri);
    static std::optional<qint64> refCount(const QString &uri);

private:
    struct Data;
    std::shared_ptr<const Data> d;
};

inline size_t qHash(const Media &media, size_t seed = 0)
{
    return ::qHash(media.uri(), seed);
}

// A list of Media with the index of the current one.
struct Playlist
{
    QList<Media> medias;
    int index = 0;

    Playlist copyWith(std::optional<QList<Media>> newMedias = std::nullopt,
                      std::optional<int> newIndex = std::nullopt) const
    {
        return Playlist{newMedias ? std::move(*newMedias) : medias, newIndex ? *newIndex : index};
    }
    // Same addresses in the same order and the same index. Lists that share
    // their storage compare in constant time.
    friend bool operator==(const Playlist &a, const Playlist &b)
    {
        return a.index == b.index && a.medias == b.medias;
    }
    QString toString() const;
};

size_t qHash(const Playlist &playlist, size_t seed = 0);

// An item of the player's queue that libmpv has loaded (opened and read,
// ready to decode), named by its libmpv entry and its place in the queue.
// Only items of the queue the player holds now are reported: a report of an
// item of a queue replaced since is not passed on.
struct ItemLoaded
{
    qint64 entry = -1;
    int index = -1;
    Media media;

    friend bool operator==(const ItemLoaded &a, const ItemLoaded &b)
    {
        return a.entry == b.entry && a.index == b.index && a.media == b.media;
    }
};

// An item of the playlist that could not be played (itemFailed: missing, not
// audio, an address that does not answer), or that reported an error while
// it was being played (itemError, with the error's text). Named by the
// engine's own identity of that item: its entry, its position then and its
// Media. The current item may already be another one when this arrives.
struct ItemFailure
{
    qint64 entry = -1;
    int index = -1;
    Media media;
    QString error;

    friend bool operator==(const ItemFailure &a, const ItemFailure &b)
    {
        return a.entry == b.entry && a.index == b.index && a.media == b.media && a.error == b.error;
    }
};

// What Player::open accepts.
using Playable = std::variant<Media, Playlist>;

} // namespace player
