#pragma once

#include "medialibrary/playlists/playlist.h"
#include "medialibrary/playlists/playlists_database.h"
#include "medialibrary/src/models/track.h"
#include "platform/async_mutex.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace medialibrary {

// The playlist store: the user's playlists and the built-in "Liked" and
// "History" (positions 0 and 1 of playlists()), kept in "Playlists.DB".
// Library tracks are referred to by their track hash so that entries survive
// rescans; other addresses are stored by address and title. Every change ends
// with a re-read of the list and of the liked addresses, then the notify
// callback.
class Playlists
{
public:
    using NotifyCallback = std::function<QCoro::Task<>()>;
    using HashByUri = std::function<QCoro::Task<std::optional<QString>>(QString)>;
    using TrackByHash = std::function<QCoro::Task<std::optional<Track>>(QString)>;

    static constexpr int historyLimit = playlists::Database::historyLimit;

    // What an entry is made of: a library track, or an address with a title.
    struct EntrySource
    {
        std::optional<Track> track;
        std::optional<QString> uri;
        std::optional<QString> title;
    };

    Playlists(const QString &directory, NotifyCallback notify, HashByUri hashByUri, TrackByHash trackByHash,
              playlists::Database::HashUpgrade upgrade = {});
    ~Playlists();

    const QList<Playlist> &playlists() const { return m_playlists; }
    // Position 0 of playlists(); an unstored placeholder while it is empty.
    Playlist likedPlaylist() const;
    // Position 1 of playlists(); an unstored placeholder while it is empty.
    Playlist historyPlaylist() const;

    QCoro::Task<> refresh() { return populate(); }
    QCoro::Task<> populate();

    // The playlist's entries, newest first. Hash entries are shown with the
    // current title of their track; those whose track left the library are
    // left out.
    QCoro::Task<QList<PlaylistEntry>> playlistEntries(Playlist playlist);

    QCoro::Task<> create(QString name);
    QCoro::Task<> rename(Playlist playlist, QString name);
    QCoro::Task<> deletePlaylist(Playlist playlist);

    // Adds (or moves to the top) an entry. Throws std::invalid_argument when
    // neither a known track nor an address with a title is given.
    QCoro::Task<> createEntry(Playlist playlist, EntrySource source);
    QCoro::Task<> deleteEntry(PlaylistEntry entry);
    QCoro::Task<> addToHistory(EntrySource source);

    QCoro::Task<> like(QString uri);
    QCoro::Task<> unlike(QString uri);
    bool liked(const QString &uri) const { return m_likedUris.contains(uri); }

    // After a tag edit: entries of the old hash now refer to the new one.
    QCoro::Task<> replaceHash(QString oldHash, QString newHash);

    QCoro::Task<> close();

private:
    struct Resolved
    {
        PlaylistEntry entry;
        std::optional<Track> track;
    };
    QCoro::Task<QList<Resolved>> resolve(Playlist playlist);
    QCoro::Task<> ensureBuiltIns();
    QCoro::Task<> trimHistory(Playlist history);

    playlists::Database m_database;
    NotifyCallback m_notify;
    HashByUri m_hashByUri;
    TrackByHash m_trackByHash;

    QList<Playlist> m_playlists;
    QSet<QString> m_likedUris;
    platform::AsyncMutex m_builtInsLock;
    quint64 m_readsStarted = 0;
    quint64 m_readApplied = 0;
};

} // namespace medialibrary
