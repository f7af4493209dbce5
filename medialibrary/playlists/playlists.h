#pragma once

#include "medialibrary/playlists/playlist.h"
#include "medialibrary/playlists/playlists_database.h"
#include "medialibrary/src/models/track.h"
#include "platform/async_mutex.h"

#include <QCoroTask>
#include <QHash>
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
    // The library tracks of many hashes at once (hash → track); hashes the
    // library does not hold are absent.
    using TracksByHashes = std::function<QCoro::Task<QHash<QString, Track>>(QStringList)>;

    static constexpr int historyLimit = playlists::Database::historyLimit;
    static inline const QString likedName = QStringLiteral("Liked");
    static inline const QString historyName = QStringLiteral("History");

    // Whether a user playlist may carry the name: not blank, and not the name
    // of a built-in playlist. create() and rename() refuse other names.
    static bool acceptableName(const QString &name);

    // What the playlists tab shows of a playlist without reading all of its
    // tracks: how many entries still name something (address entries, and
    // hash entries whose track the library holds) and the newest of them,
    // newest first, titled from their tracks.
    struct Summary
    {
        int count = 0;
        QList<PlaylistEntry> newest;
    };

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
    // Goes up each time a re-read installs a new list (after every change).
    quint64 revision() const { return m_revision; }
    // Whether the playlist is the built-in liked or history playlist (by its
    // stored identity, not by its name).
    bool isBuiltIn(const Playlist &playlist) const;
    bool isLiked(const Playlist &playlist) const;
    bool isHistory(const Playlist &playlist) const;
    // The stored playlist of that id, as the last re-read found it.
    std::optional<Playlist> playlistById(qint64 id) const;

    // Used instead of one look-up per hash where many are resolved at once.
    void setTracksByHashes(TracksByHashes lookup) { m_tracksByHashes = std::move(lookup); }
    QCoro::Task<QHash<QString, Track>> tracksByHashes(QStringList hashes);
    // Every playlist's summary by playlist id, with up to `newest` entries.
    QCoro::Task<QHash<qint64, Summary>> summaries(int newest = 3);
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
    // neither a known track nor an address with a title is given, or when
    // the playlist is an unstored placeholder.
    QCoro::Task<> createEntry(Playlist playlist, EntrySource source);
    // Adds (or moves to the top) many entries in one write and one re-read,
    // in the given order (the last one ends on top): its time grows with the
    // number of entries, not with their square. Throws std::invalid_argument
    // (and adds none) when one source names nothing.
    QCoro::Task<> createEntries(Playlist playlist, QList<EntrySource> sources);
    QCoro::Task<> deleteEntry(PlaylistEntry entry);
    QCoro::Task<> addToHistory(EntrySource source);

    QCoro::Task<> like(QString uri);
    QCoro::Task<> unlike(QString uri);
    bool liked(const QString &uri) const { return m_likedUris.contains(uri); }

    // After a tag edit: entries of the old hash now refer to the new one;
    // with the edited file's address, only its entries and those stored by
    // hash alone (other files of the same old tags keep theirs).
    QCoro::Task<> replaceHash(QString oldHash, QString newHash, std::optional<QString> uri = std::nullopt);

    // The track as the entry names it: its address is the entry's when the
    // entry has one (another file of the same tags).
    static Track withUri(const Track &track, const std::optional<QString> &uri);

    QCoro::Task<> close();

    // Where the playlists file went that could not be used when it was
    // opened (see playlists::Database::setAside); empty when it was sound.
    QString databaseSetAside() const { return m_database.setAside(); }

private:
    struct Resolved
    {
        PlaylistEntry entry;
        std::optional<Track> track;
    };
    // What a source is stored as.
    struct StoredEntry
    {
        std::optional<QString> uri;
        std::optional<QString> hash;
        QString title;
    };
    QCoro::Task<StoredEntry> storedEntry(EntrySource source);
    QCoro::Task<QList<Resolved>> resolve(Playlist playlist);
    QCoro::Task<QList<Resolved>> resolveRows(QList<PlaylistEntry> rows);
    QCoro::Task<> ensureBuiltIns();
    // The stored built-in playlist at that position (0 liked, 1 history),
    // created first when the store has not read them yet.
    QCoro::Task<Playlist> builtIn(int position);
    QCoro::Task<> trimHistory(Playlist history);

    playlists::Database m_database;
    NotifyCallback m_notify;
    HashByUri m_hashByUri;
    TrackByHash m_trackByHash;
    TracksByHashes m_tracksByHashes;
    quint64 m_revision = 0;

    QList<Playlist> m_playlists;
    QSet<QString> m_likedUris;
    platform::AsyncMutex m_builtInsLock;
    quint64 m_readsStarted = 0;
    quint64 m_readApplied = 0;
};

} // namespace medialibrary
