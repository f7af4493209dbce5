/*
 * Keeps the stored playlists readable in memory and turns what is added into database rows. Each
 * change goes to m_database first and ends in populate(), which reads the list and the liked
 * addresses anew and then notifies. On the way in, storedEntry() turns a track or address into a
 * row; on the way out, resolveRows() finds tracks by hash and leaves out rows whose track is gone.
 * Positions 0 and 1 of m_playlists are the built-in playlists, so code that needs a stored one
 * goes through builtIn() and not through the placeholders.
 */
#include "medialibrary/playlists/playlists.h"

#include <QDebug>

#include <stdexcept>

namespace medialibrary {

namespace {

// No braced temporary, lambda or conditional expression of a class type is
// written inside a co_await expression here: GCC 12 destroys such
// temporaries twice. They are named first.

Playlist placeholder(const QString &name)
{
    return Playlist{-1, name, QDateTime::currentDateTime()};
}

} // namespace

Playlists::Playlists(const QString &directory, NotifyCallback notify, HashByUri hashByUri, TrackByHash trackByHash,
                     playlists::Database::HashUpgrade upgrade)
    : m_database(directory, std::move(upgrade))
    , m_notify(std::move(notify))
    , m_hashByUri(std::move(hashByUri))
    , m_trackByHash(std::move(trackByHash))
{
}

Playlists::~Playlists() = default;

Playlist Playlists::likedPlaylist() const
{
    return m_playlists.isEmpty() ? placeholder(likedName) : m_playlists.at(0);
}

Playlist Playlists::historyPlaylist() const
{
    return m_playlists.size() < 2 ? placeholder(historyName) : m_playlists.at(1);
}

// Spaces around a built-in name do not get it past this check. The names must stay reserved
// because ensureBuiltIns() recognises an interrupted start by a single playlist bearing the Liked
// name.
bool Playlists::acceptableName(const QString &name)
{
    const QString trimmed = name.trimmed();
    return !trimmed.isEmpty() && trimmed != likedName && trimmed != historyName;
}

bool Playlists::isLiked(const Playlist &playlist) const
{
    return playlist.id == likedPlaylist().id;
}

bool Playlists::isHistory(const Playlist &playlist) const
{
    return playlist.id == historyPlaylist().id;
}

bool Playlists::isBuiltIn(const Playlist &playlist) const
{
    return isLiked(playlist) || isHistory(playlist);
}

std::optional<Playlist> Playlists::playlistById(qint64 id) const
{
    for (const Playlist &playlist : m_playlists) {
        if (playlist.id == id)
            return playlist;
    }
    return std::nullopt;
}

QCoro::Task<QHash<QString, Track>> Playlists::tracksByHashes(QStringList hashes)
{
    // With a batch look-up set, one call answers for all hashes; otherwise each hash costs one
    // m_trackByHash call. The callers take a hash that is absent from the result as a track that
    // is gone.
    if (m_tracksByHashes) {
        QHash<QString, Track> found = co_await m_tracksByHashes(std::move(hashes));
        co_return found;
    }
    // Start every look-up at once, then collect them.
    std::vector<QCoro::Task<std::optional<Track>>> lookups;
    lookups.reserve(hashes.size());
    for (const QString &hash : std::as_const(hashes))
        lookups.push_back(m_trackByHash(hash));
    QHash<QString, Track> found;
    for (qsizetype i = 0; i < hashes.size(); ++i) {
        std::optional<Track> track = co_await std::move(lookups[i]);
        if (track)
            found.insert(hashes.at(i), std::move(*track));
    }
    co_return found;
}

QCoro::Task<QHash<qint64, Playlists::Summary>> Playlists::summaries(int newest)
{
    const QList<PlaylistEntry> rows = co_await m_database.selectAllPlaylistEntries();
    QSet<QString> seen;
    QStringList hashes;
    for (const PlaylistEntry &row : rows) {
        if (row.hash && !seen.contains(*row.hash)) {
            seen.insert(*row.hash);
            hashes << *row.hash;
        }
    }
    const QHash<QString, Track> tracks = co_await tracksByHashes(hashes);
    QHash<qint64, Summary> result;
    for (const PlaylistEntry &row : rows) {
        if (!row.isValid())
            continue;
        // The [] makes an empty summary before the track is checked. A playlist whose tracks have
        // all gone is thus listed with count 0, while one with no valid rows is not in the result
        // at all.
        Summary &summary = result[row.id];
        if (row.hash) {
            const auto track = tracks.constFind(*row.hash);
            if (track == tracks.constEnd())
                continue; // its track left the library
            ++summary.count;
            // Takes the first rows in the order the database gave them. With newest = 3 and five
            // rows that resolve, count reaches 5 while the list stops at 3.
            if (summary.newest.size() < newest)
                summary.newest.append(PlaylistEntry{row.id, row.uri, row.hash, playlistEntryTitle(*track),
                                                    row.timestamp});
            continue;
        }
        ++summary.count;
        if (summary.newest.size() < newest)
            summary.newest.append(row);
    }
    co_return result;
}

QCoro::Task<> Playlists::ensureBuiltIns()
{
    // Two first re-reads running side by side must not both create them.
    auto guard = co_await m_builtInsLock.lock();
    // Read after taking the lock, not before: a caller that had to wait then sees the playlists
    // the first one made and creates nothing.
    const QList<Playlist> existing = co_await m_database.selectPlaylists();
    // Both in one transaction: a process ended between the two would leave
    // Liked without History for good.
    QStringList missing;
    if (existing.isEmpty())
        missing = QStringList{likedName, historyName};
    else if (existing.size() == 1 && existing.first().name == likedName)
        missing = QStringList{historyName}; // left so by an earlier interruption
    if (!missing.isEmpty())
        co_await m_database.createPlaylists(missing);
}

QCoro::Task<> Playlists::populate()
{
    // Re-reads may overlap; the result of one that started earlier never
    // replaces the result of one that started later.
    const quint64 generation = ++m_readsStarted;

    QList<Playlist> list = co_await m_database.selectPlaylists();
    if (list.size() < 2) {
        co_await ensureBuiltIns();
        list = co_await m_database.selectPlaylists();
    }

    QSet<QString> likedUris;
    if (!list.isEmpty()) {
        const QList<Resolved> liked = co_await resolve(list.at(0));
        for (const Resolved &item : liked) {
            // An entry's own address wins over the one of the track found by hash, so of two files
            // with the same hash only the liked one counts.
            if (item.entry.uri)
                likedUris.insert(*item.entry.uri);
            else if (item.track)
                likedUris.insert(item.track->uri());
        }
    }

    // If reads 1 and 2 overlap and 2 ends first, m_readApplied is 2 and the result of 1 is
    // dropped. If 1 ends first, both are applied in turn. There is no co_await inside the block,
    // so list, liked addresses and revision change together.
    if (generation > m_readApplied) {
        m_readApplied = generation;
        m_playlists = std::move(list);
        m_likedUris = std::move(likedUris);
        ++m_revision;
    }
    // Runs for a dropped result too, and populate() ends only after the notification has.
    if (m_notify)
        co_await m_notify();
}

QCoro::Task<QList<Playlists::Resolved>> Playlists::resolve(Playlist playlist)
{
    QList<PlaylistEntry> rows = co_await m_database.selectPlaylistEntries(playlist);
    QList<Resolved> resolved = co_await resolveRows(std::move(rows));
    co_return resolved;
}

QCoro::Task<QList<Playlists::Resolved>> Playlists::resolveRows(QList<PlaylistEntry> rows)
{
    QStringList hashes;
    QSet<QString> seen;
    for (const PlaylistEntry &row : std::as_const(rows)) {
        // Stricter than summaries(), which skips such a row: one row with neither address nor hash
        // makes the whole read fail, and populate() with it if the row is in the first playlist.
        if (!row.isValid())
            throw std::logic_error("Invalid playlist entry.");
        if (row.hash && !seen.contains(*row.hash)) {
            seen.insert(*row.hash);
            hashes << *row.hash;
        }
    }
    const QHash<QString, Track> tracks = co_await tracksByHashes(hashes);
    QList<Resolved> resolved;
    resolved.reserve(rows.size());
    for (const PlaylistEntry &row : std::as_const(rows)) {
        if (!row.hash) {
            resolved.append(Resolved{row, std::nullopt});
            continue;
        }
        const auto track = tracks.constFind(*row.hash);
        if (track == tracks.constEnd())
            continue; // its track left the library; the row stays stored
        // The title is built from the track as it is now, so it follows later tag changes; here
        // the title stored with a row is used only for entries without a hash.
        PlaylistEntry entry{row.id, row.uri, row.hash, playlistEntryTitle(*track), row.timestamp};
        resolved.append(Resolved{std::move(entry), withUri(*track, row.uri)});
    }
    co_return resolved;
}

QCoro::Task<QList<PlaylistEntry>> Playlists::playlistEntries(Playlist playlist)
{
    const QList<Resolved> resolved = co_await resolve(playlist);
    QList<PlaylistEntry> entries;
    entries.reserve(resolved.size());
    for (const Resolved &item : resolved)
        entries.append(item.entry);
    co_return entries;
}

QCoro::Task<> Playlists::create(QString name)
{
    if (!acceptableName(name))
        throw std::invalid_argument("a playlist needs a name that is not blank and not a built-in playlist's");
    co_await m_database.createPlaylist(name);
    co_await populate();
}

QCoro::Task<> Playlists::rename(Playlist playlist, QString name)
{
    if (!acceptableName(name))
        throw std::invalid_argument("a playlist needs a name that is not blank and not a built-in playlist's");
    if (isBuiltIn(playlist))
        throw std::invalid_argument("the built-in playlists keep their names");
    co_await m_database.renamePlaylist(playlist, name);
    co_await populate();
}

QCoro::Task<> Playlists::deletePlaylist(Playlist playlist)
{
    co_await m_database.deletePlaylist(playlist);
    co_await populate();
}

QCoro::Task<Playlists::StoredEntry> Playlists::storedEntry(EntrySource source)
{
    std::optional<Track> track = source.track;
    std::optional<QString> hash;
    if (source.uri) {
        hash = co_await m_hashByUri(*source.uri);
        if (hash) {
            // When the hash leads to no track, both are dropped, and the address must then come
            // with a title. A track given by the caller is replaced here as well.
            track = co_await m_trackByHash(*hash);
            if (!track)
                hash.reset();
            else
                track = withUri(*track, source.uri); // this file, not another of the same tags
        }
    }

    StoredEntry entry;
    if (!track) {
        if (!source.uri || !source.title)
            throw std::invalid_argument("");
        entry.uri = source.uri;
        entry.title = *source.title;
    } else {
        if (!hash)
            hash = co_await m_hashByUri(track->uri());
        entry.title = playlistEntryTitle(*track);
        if (!hash || hash->isEmpty()) {
            // A track the library database does not hold (yet): keep it by
            // its address rather than storing an entry that names nothing.
            hash.reset();
            if (track->uri().isEmpty())
                throw std::invalid_argument("");
        }
        // The address beside the hash: two files of the same tags (and so
        // of one hash) are two entries, each playing its own file.
        if (!track->uri().isEmpty())
            entry.uri = track->uri();
        entry.hash = hash;
    }
    co_return entry;
}

QCoro::Task<Playlist> Playlists::builtIn(int position)
{
    if (m_playlists.size() < 2) {
        // Not read yet (the first re-read has not ended, or the file was
        // just set aside and started anew): an addition waits until the
        // built-in playlists exist and are read, instead of naming an
        // unstored placeholder.
        co_await populate();
        if (m_playlists.size() < 2)
            throw std::runtime_error("the built-in playlists could not be created");
    }
    co_return m_playlists.at(position);
}

QCoro::Task<> Playlists::createEntry(Playlist playlist, EntrySource source)
{
    // Placeholders carry id -1 and have no stored row that an entry could belong to.
    if (playlist.id < 0)
        throw std::invalid_argument("the playlist has not been stored");
    const StoredEntry entry = co_await storedEntry(std::move(source));
    co_await m_database.createPlaylistEntry(playlist, entry.uri, entry.hash, entry.title);
    // Trimmed before populate(), so that the re-read sees the shortened history.
    if (playlist == historyPlaylist())
        co_await trimHistory(playlist);
    co_await populate();
}

QCoro::Task<> Playlists::createEntries(Playlist playlist, QList<EntrySource> sources)
{
    if (playlist.id < 0)
        throw std::invalid_argument("the playlist has not been stored");
    QList<playlists::Database::NewEntry> entries;
    entries.reserve(sources.size());
    for (EntrySource &source : sources) {
        // All sources are converted before anything is written: if one throws, none of the batch
        // is stored.
        const StoredEntry entry = co_await storedEntry(std::move(source));
        entries.append({entry.uri, entry.hash, entry.title});
    }
    co_await m_database.createPlaylistEntries(playlist, std::move(entries));
    if (playlist == historyPlaylist())
        co_await trimHistory(playlist);
    co_await populate();
}

QCoro::Task<> Playlists::trimHistory(Playlist history)
{
    co_await m_database.deleteOldHistoryPlaylistEntries(history);
    const QList<PlaylistEntry> rows = co_await m_database.selectPlaylistEntries(history);
    QStringList orphans;
    for (const PlaylistEntry &row : rows) {
        // Entries without a hash do not depend on the library and are passed over. A hash already
        // found to be missing is not asked for again.
        if (!row.hash || row.hash->isEmpty() || orphans.contains(*row.hash))
            continue;
        if (!(co_await m_trackByHash(*row.hash)))
            orphans << *row.hash;
    }
    co_await m_database.deleteOrphanedPlaylistEntries(history, orphans);
}

QCoro::Task<> Playlists::deleteEntry(PlaylistEntry entry)
{
    co_await m_database.deletePlaylistEntry(entry);
    co_await populate();
}

QCoro::Task<> Playlists::addToHistory(EntrySource source)
{
    EntrySource entry;
    // A given track wins, and address and title are then left behind, so storedEntry() takes the
    // track as it is instead of looking one up by address.
    if (source.track) {
        entry.track = source.track;
    } else {
        if (!source.uri)
            throw std::invalid_argument("");
        entry.uri = source.uri;
        entry.title = source.title;
    }
    const Playlist history = co_await builtIn(1);
    co_await createEntry(history, entry);
}

QCoro::Task<> Playlists::like(QString uri)
{
    EntrySource entry;
    // No title is set, so liking an address that the library cannot resolve to a track ends in
    // storedEntry()'s exception.
    entry.uri = uri;
    const Playlist liked = co_await builtIn(0);
    co_await createEntry(liked, entry);
}

QCoro::Task<> Playlists::unlike(QString uri)
{
    const Playlist liked = co_await builtIn(0);
    // The stored hash is the one the entry was written with; a hash computed
    // again from the track read back (whose names may have been cut) need not
    // match it.
    const std::optional<QString> hash = co_await m_hashByUri(uri);
    if (hash && !hash->isEmpty()) {
        // A liked row can have three shapes: hash alone, hash with address, or address alone. Each
        // gets its own deletion, and without a hash only the last is tried.
        const PlaylistEntry byHash{liked.id, std::nullopt, hash, {}, {}};
        co_await m_database.deletePlaylistEntry(byHash);
        const PlaylistEntry byBoth{liked.id, uri, hash, {}, {}};
        co_await m_database.deletePlaylistEntry(byBoth);
    }
    const PlaylistEntry byAddress{liked.id, uri, std::nullopt, {}, {}};
    co_await m_database.deletePlaylistEntry(byAddress);
    co_await populate();
}

Track Playlists::withUri(const Track &track, const std::optional<QString> &uri)
{
    if (!uri || uri->isEmpty() || *uri == track.uri())
        return track;
    // Two files with equal tags share a hash, and the look-up gives one track for it. Only the
    // address is exchanged; the other fields stay those of the track found.
    Track::Fields fields = track.fields();
    fields.uri = *uri;
    return Track(std::move(fields));
}

QCoro::Task<> Playlists::replaceHash(QString oldHash, QString newHash, std::optional<QString> uri)
{
    // Equal hashes need no write, but the re-read still happens, so the liked addresses are
    // brought up to date.
    if (oldHash != newHash)
        co_await m_database.replaceHash(oldHash, newHash, uri);
    co_await populate();
}

QCoro::Task<> Playlists::close()
{
    co_await m_database.close();
}

} // namespace medialibrary
