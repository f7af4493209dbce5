#pragma once

#include "medialibrary/src/models/media_library_item.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <optional>

namespace medialibrary {

class Track;

// A stored playlist. Liked and History are ordinary rows at positions 0 and 1
// of the store's list; placeholders that were never stored carry id -1.
struct Playlist : public MediaLibraryItem
{
    Playlist() = default;
    Playlist(qint64 id, QString name, QDateTime timestamp)
        : id(id), name(std::move(name)), timestamp(std::move(timestamp))
    {
    }
    Playlist(const Playlist &) = default;
    Playlist &operator=(const Playlist &) = default;

    MediaLibraryItemKind kind() const override { return MediaLibraryItemKind::playlist; }

    qint64 id = -1;
    QString name;
    QDateTime timestamp; // creation time, whole seconds once stored

    bool operator==(const Playlist &other) const
    {
        return id == other.id && name == other.name && timestamp == other.timestamp;
    }
    QString toString() const;
};

size_t qHash(const Playlist &playlist, size_t seed = 0);

// One entry of a playlist: either a library track referred to by its track
// hash (hash set, uri absent) or any other address (uri set, hash absent).
struct PlaylistEntry
{
    qint64 id = -1; // id of the owning playlist
    std::optional<QString> uri;
    std::optional<QString> hash;
    QString title;
    QDateTime timestamp; // when the entry was (last) added, whole seconds

    bool isValid() const { return uri.has_value() || hash.has_value(); }
    bool operator==(const PlaylistEntry &other) const
    {
        return id == other.id && uri == other.uri && hash == other.hash && title == other.title
            && timestamp == other.timestamp;
    }
    QString toString() const;
};

size_t qHash(const PlaylistEntry &entry, size_t seed = 0);

// Display title of a library track inside a playlist: "title • A, B", leaving
// out whichever side is empty.
QString playlistEntryTitle(const Track &track);

// An empty text stands for an absent value in the database.
inline std::optional<QString> nullIfEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace medialibrary
