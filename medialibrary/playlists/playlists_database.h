#pragma once

#include "medialibrary/playlists/playlist.h"
#include "platform/async_mutex.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace platform::sql {
class Database;
class Session;
struct Options;
} // namespace platform::sql

namespace medialibrary::playlists {

// "Playlists.DB": the tables playlists and playlist_entries behind the
// playlist store. One connection on its own worker, opened on the first
// statement; no reader pool. An absent uri or hash is stored as the empty
// text. The owner keeps the object alive until close() has completed.
class Database
{
public:
    // Turns a stored track hash of the first form into the current form, or
    // nothing when the text cannot be read.
    using HashUpgrade = std::function<std::optional<QString>(const QString &)>;

    static constexpr int schemaVersion = 2;
    static constexpr int historyLimit = 100;
    static inline const QString fileName = QStringLiteral("Playlists.DB");

    // Without an upgrade function the library's hash upgrade is used.
    explicit Database(const QString &directory, HashUpgrade upgrade = {});
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QString path() const { return m_path; }
    // Where the file went that could not be used when the database was
    // opened (damaged, not a database, not a file, not writable; kept aside
    // as "Playlists.DB.damaged-<time>"), or the file's own path when it could
    // not even be moved and the playlists live in memory; empty when the
    // file was sound.
    QString setAside() const { return m_setAside; }

    QCoro::Task<QList<Playlist>> selectPlaylists();
    QCoro::Task<> createPlaylist(QString name);
    // Creates the playlists in this order, in one transaction.
    QCoro::Task<> createPlaylists(QStringList names);
    QCoro::Task<> renamePlaylist(Playlist playlist, QString name);
    // Removes the playlist and its entries in one transaction.
    QCoro::Task<> deletePlaylist(Playlist playlist);
    // Newest first; entries added within the same second, last added first.
    QCoro::Task<QList<PlaylistEntry>> selectPlaylistEntries(Playlist playlist);
    // The entries of every playlist, by playlist id, each newest first.
    QCoro::Task<QList<PlaylistEntry>> selectAllPlaylistEntries();
    // Inserts or replaces the row (playlist id, uri, hash). A row with
    // neither uri nor hash is refused with std::invalid_argument.
    QCoro::Task<> createPlaylistEntry(Playlist playlist, std::optional<QString> uri, std::optional<QString> hash,
                                      QString title);
    struct NewEntry
    {
        std::optional<QString> uri;
        std::optional<QString> hash;
        QString title;
    };
    // createPlaylistEntry for each, in this order, in one transaction; none
    // is stored when one has neither uri nor hash (std::invalid_argument).
    QCoro::Task<> createPlaylistEntries(Playlist playlist, QList<NewEntry> entries);
    QCoro::Task<> deletePlaylistEntry(PlaylistEntry entry);
    // Moves every row of the old hash to the new one; in a playlist that
    // already holds the new hash the old row is dropped instead.
    // With an address, only the rows of that address or of no address.
    QCoro::Task<> replaceHash(QString oldHash, QString newHash, std::optional<QString> uri = std::nullopt);
    // Keeps the newest historyLimit rows of the playlist.
    QCoro::Task<> deleteOldHistoryPlaylistEntries(Playlist playlist);
    // Deletes the playlist's rows carrying one of the hashes.
    QCoro::Task<> deleteOrphanedPlaylistEntries(Playlist playlist, QStringList hashes);
    QCoro::Task<> close();

    // Statement texts shared with the migration.
    static QString deleteOrphanedStatement(qsizetype hashes);

private:
    QCoro::Task<std::shared_ptr<platform::sql::Database>> connection();
    static void migrate(platform::sql::Session &session, const HashUpgrade &upgrade);
    static void moveHash(platform::sql::Session &session, const QString &oldHash, const QString &newHash,
                         const std::optional<QString> &uri = std::nullopt);

    QString m_path;
    HashUpgrade m_upgrade;
    platform::AsyncMutex m_openLock;
    std::shared_ptr<platform::sql::Database> m_database;
    bool m_closed = false;
    QString m_setAside;
};

} // namespace medialibrary::playlists
