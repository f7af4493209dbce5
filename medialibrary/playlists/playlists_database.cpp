/*
 * Reads and writes playlists and their entries in an SQLite file. The query and change methods
 * await connection(), which opens the file on first use, and then pass it a job that runs against
 * a Session. A single statement goes through write(), while changes that must hold together go
 * through transaction(). Opening also creates the tables or upgrades the stored hashes, and an
 * unusable file is replaced by a fresh one. Once close() has run, connection() throws, so later
 * calls fail instead of reopening the file.
 */
#include "medialibrary/playlists/playlists_database.h"

#include "medialibrary/src/utils/hash_encoder.h"
#include "platform/async.h"
#include "platform/json_store.h"
#include "platform/sql/damaged_file.h"
#include "platform/sql/database.h"

#include <QDir>
#include <QFile>
#include <QDebug>

#include <stdexcept>

namespace medialibrary::playlists {

namespace {

// No lambda, braced temporary or conditional expression of a class type is
// written inside a co_await expression here: GCC 12 destroys such temporaries
// twice. They are named first.

using platform::sql::Params;
using platform::sql::Row;
using platform::sql::Session;

// AUTOINCREMENT keeps the id of a deleted playlist from being given out again, so a Playlist value
// held past its deletion can't match a newer one. Names carry no uniqueness rule here.
const QString createPlaylistsTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS \"playlists\" ("
    "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "\"name\" TEXT NOT NULL, "
    "\"timestamp\" INTEGER NOT NULL)");
// The id is that of the owning playlist, not of the entry; an entry is identified by id, uri and
// hash together. One track may therefore stand in a playlist several times under different
// addresses.
const QString createEntriesTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS \"playlist_entries\" ("
    "\"id\" INTEGER NOT NULL, "
    "\"uri\" TEXT NOT NULL, "
    "\"hash\" TEXT NOT NULL, "
    "\"title\" TEXT NOT NULL, "
    "\"timestamp\" INTEGER NOT NULL, "
    "PRIMARY KEY (\"id\", \"uri\", \"hash\"))");
const QString createPlaylistsIndex = QStringLiteral("CREATE INDEX index_playlists_table_id ON playlists (id)");
const QString createEntriesIndex =
    QStringLiteral("CREATE INDEX index_playlist_entries_table_id_uri ON playlist_entries (id, uri, hash)");

// Rows added within one second keep their order through the row id, which an
// INSERT OR REPLACE renews.
const QString selectEntries =
    QStringLiteral("SELECT id, uri, hash, title, timestamp FROM playlist_entries WHERE id = ? "
                   "ORDER BY timestamp DESC, rowid DESC");
// Takes the playlist id twice, for the outer and the inner query, then the number of rows to keep.
// With 103 rows and a limit of 100, the three oldest go. The inner order has to match
// selectEntries, or rows shown near the top could be the ones deleted.
const QString deleteOldHistory = QStringLiteral(
    "DELETE FROM playlist_entries WHERE id = ? AND (uri, hash) NOT IN "
    "(SELECT uri, hash FROM playlist_entries WHERE id = ? ORDER BY timestamp DESC, rowid DESC LIMIT ?)");

// Inserts or renews the row; a row of address and hash takes the place of
// the row the same track had by its hash alone (as stored before entries
// kept their address).
void insertEntry(Session &session, qint64 id, const QString &uri, const QString &hash, const QString &title,
                 const QDateTime &stamp)
{
    // The primary key treats the hash-only row and the row with an address as different, so the
    // REPLACE below would leave both. As this makes two statements, callers run it inside a
    // transaction.
    if (!uri.isEmpty() && !hash.isEmpty())
        session.exec(QStringLiteral("DELETE FROM playlist_entries WHERE id = ? AND uri = '' AND hash = ?"), {id, hash});
    session.exec(QStringLiteral("INSERT OR REPLACE INTO playlist_entries (id, uri, hash, title, timestamp) "
                                "VALUES (?, ?, ?, ?, ?)"),
                 {id, uri, hash, title, stamp});
}

// Reads by position: a query using it must select id, name, timestamp in that order.
Playlist readPlaylist(const Row &row)
{
    return Playlist{row.toInt(0), row.toText(1), row.toDateTime(2)};
}

// Expects the columns id, uri, hash, title, timestamp in that order, as both entry queries select
// them. One NULL makes the whole read fail rather than yielding a half-filled entry.
PlaylistEntry readEntry(const Row &row)
{
    for (int column = 0; column < 5; ++column) {
        if (row.isNull(column))
            throw std::runtime_error("playlist_entries: unexpected NULL in a NOT NULL column");
    }
    return PlaylistEntry{row.toInt(0), nullIfEmpty(row.toText(1)), nullIfEmpty(row.toText(2)), row.toText(3),
                         row.toDateTime(4)};
}

// The current time cut to the whole second: a time ending in .750 loses 750 ms. Entries added
// within the same second thus get equal stamps, and the row id alone decides their order.
QDateTime now()
{
    const QDateTime current = QDateTime::currentDateTime();
    return current.addMSecs(-(current.toMSecsSinceEpoch() % 1000));
}

} // namespace

// Only works out the path and picks the upgrade function; the file is not touched until
// connection() is first awaited.
Database::Database(const QString &directory, HashUpgrade upgrade)
    : m_path(QDir(QDir::cleanPath(directory)).filePath(fileName))
    , m_upgrade(upgrade ? std::move(upgrade) : HashUpgrade(&HashEncoder::hashV1ToHashV2))
{
}

Database::~Database() = default;

// Builds one placeholder per hash: for three hashes the text ends in "hash IN (?, ?, ?)". The
// playlist id must be bound first, then the hashes.
QString Database::deleteOrphanedStatement(qsizetype hashes)
{
    QStringList marks;
    for (qsizetype i = 0; i < hashes; ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("DELETE FROM playlist_entries WHERE id = ? AND hash IN (") + marks.join(QStringLiteral(", "))
        + QStringLiteral(")");
}

// Returns the shared connection, opening it if needed. The check before the lock spares later
// calls the wait; the one after it is needed because another call may have finished opening while
// this one waited.
QCoro::Task<std::shared_ptr<platform::sql::Database>> Database::connection()
{
    // QCoro moves an lvalue handed to co_return: return a copy, never the
    // member itself.
    if (m_database) {
        auto shared = m_database;
        co_return shared;
    }
    auto guard = co_await m_openLock.lock();
    if (m_closed)
        throw std::runtime_error("Playlists.DB is closed");
    if (!m_database) {
        platform::sql::Options options;
        options.path = m_path;
        options.readers = 0;
        options.wal = false;
        // The migration gets its own copy of the function, so its lambda does not depend on this
        // object.
        HashUpgrade upgrade = m_upgrade;
        options.migrations = {platform::sql::Migration{
            schemaVersion, [upgrade](Session &session) { migrate(session, upgrade); }}};
        // Both tables read through: a damaged page fails here, not in the
        // middle of the program's start.
        const QStringList tables{QStringLiteral("playlists"), QStringLiteral("playlist_entries")};
        // co_await is not allowed inside a catch block, so the failure is kept here and the second
        // opening happens after the handler.
        std::exception_ptr failure;
        try {
            auto opening = platform::sql::openChecked(options, tables);
            // The member is set only once opening has succeeded. If an exception leaves this
            // method, it stays null and the next call tries again.
            m_database = co_await std::move(opening);
        } catch (const platform::sql::NewerSchemaError &) {
            // Written by a newer version: left exactly as it is.
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // Damaged, not a database, not a file, or not writable: kept aside
            // for the user, and the playlists start anew.
            const QString reason = platform::describeError(failure).section(u'\n', 0, 0);
            const QString aside = platform::JsonStore::damagedCopyPath(m_path);
            const bool moved = QDir().rename(m_path, aside);
            // SQLite finds these side files by the database's name. Left behind, they could be
            // taken as belonging to the new file created at the same path.
            for (const char *suffix : {"-journal", "-wal", "-shm"})
                QFile::remove(m_path + QLatin1String(suffix));
            if (moved) {
                qWarning().noquote() << "Playlists DB:" << m_path << "cannot be used (" + reason + "); it is kept as"
                                     << aside << "and the playlists start anew";
                m_setAside = aside;
            } else {
                qWarning().noquote() << "Playlists DB:" << m_path << "cannot be used (" + reason
                        + ") nor moved aside; the playlists are kept in memory until the program ends";
                m_setAside = m_path;
                options.path = QStringLiteral(":memory:");
            }
            // The new file or the in-memory database starts at version 0, so the same migration
            // creates its tables. A failure here is not caught and reaches the caller.
            auto opening = platform::sql::openChecked(options, tables);
            m_database = co_await std::move(opening);
        }
    }
    auto shared = m_database;
    co_return shared;
}

// Version 0 is a new database and just gets its tables and indexes. Version 1 keeps its tables and
// has its track hashes rewritten; other versions are refused.
void Database::migrate(Session &session, const HashUpgrade &upgrade)
{
    const int from = session.userVersion();
    if (from == 0) {
        session.exec(createPlaylistsTable);
        session.exec(createEntriesTable);
        session.exec(createPlaylistsIndex);
        session.exec(createEntriesIndex);
        return;
    }
    if (from != 1)
        throw std::invalid_argument(QStringLiteral("Unknown migration from %1").arg(from).toStdString());

    qInfo().noquote() << "Migrating Playlists DB from v1 to v2...";
    // The full list is read before anything changes, so hashes written by the loop are not visited
    // in turn.
    const QStringList hashes = session.select<QString>(
        QStringLiteral("SELECT DISTINCT hash FROM playlist_entries WHERE hash IS NOT NULL"), {},
        [](const Row &row) { return row.toText(0); });
    for (const QString &oldHash : hashes) {
        // The try is inside the loop so that one failing hash is logged and skipped while the rest
        // are still upgraded. A hash that can't be converted keeps its rows as they are.
        try {
            if (oldHash.isEmpty())
                continue; // address entries
            const std::optional<QString> newHash = upgrade ? upgrade(oldHash) : std::nullopt;
            if (!newHash || *newHash == oldHash)
                continue;
            // Two first-form hashes of one track (the same track under two
            // addresses) become one: the playlist keeps a single row.
            moveHash(session, oldHash, *newHash);
        } catch (const std::exception &error) {
            platform::printError(QStringLiteral("Playlists DB migration"), error);
        }
    }
}

// Within each playlist, rows whose address already has the new hash are dropped first; otherwise
// the UPDATE would break the primary key. Moving A to B, a playlist holding both without an
// address keeps its B row, and one holding only A has it changed to B. The two hashes must differ:
// with equal ones each row would find itself in the EXISTS test and be deleted. Both callers rule
// that out.
void Database::moveHash(Session &session, const QString &oldHash, const QString &newHash,
                        const std::optional<QString> &uri)
{
    // Rows with the old hash under some other address belong to another file and stay untouched.
    // Both statements must use the same address condition, so that exactly the rows about to be
    // updated are cleared of clashes.
    if (uri) {
        session.exec(QStringLiteral("DELETE FROM playlist_entries WHERE hash = ?1 AND (uri = '' OR uri = ?3) "
                                    "AND EXISTS (SELECT 1 FROM playlist_entries AS n WHERE n.id = playlist_entries.id "
                                    "AND n.uri = playlist_entries.uri AND n.hash = ?2)"),
                     {oldHash, newHash, *uri});
        session.exec(QStringLiteral("UPDATE playlist_entries SET hash = ?2 WHERE hash = ?1 AND (uri = '' OR uri = ?3)"),
                     {oldHash, newHash, *uri});
        return;
    }
    session.exec(QStringLiteral("DELETE FROM playlist_entries WHERE hash = ?1 AND EXISTS ("
                                "SELECT 1 FROM playlist_entries AS n WHERE n.id = playlist_entries.id "
                                "AND n.uri = playlist_entries.uri AND n.hash = ?2)"),
                 {oldHash, newHash});
    session.exec(QStringLiteral("UPDATE playlist_entries SET hash = ?2 WHERE hash = ?1"), {oldHash, newHash});
}

// Oldest first, which keeps the built-in playlists at the front. Playlists created together share
// a stamp, so the id settles their order.
QCoro::Task<QList<Playlist>> Database::selectPlaylists()
{
    auto db = co_await connection();
    auto job = [](Session &session) {
        return session.select<Playlist>(
            QStringLiteral("SELECT id, name, timestamp FROM playlists ORDER BY timestamp ASC, id ASC"), {},
            readPlaylist);
    };
    // Reads go through write() as well, because the connection is opened without readers.
    co_return co_await db->write(std::move(job));
}

QCoro::Task<> Database::createPlaylist(QString name)
{
    auto db = co_await connection();
    auto job = [name, stamp = now()](Session &session) {
        session.exec(QStringLiteral("INSERT INTO playlists (name, timestamp) VALUES (?, ?)"), {name, stamp});
    };
    co_await db->write(std::move(job));
}

// One stamp serves all names; their order survives through the rising ids that selectPlaylists()
// sorts by.
QCoro::Task<> Database::createPlaylists(QStringList names)
{
    auto db = co_await connection();
    auto job = [names, stamp = now()](Session &session) {
        for (const QString &name : names)
            session.exec(QStringLiteral("INSERT INTO playlists (name, timestamp) VALUES (?, ?)"), {name, stamp});
    };
    co_await db->transaction(std::move(job));
}

// Matches by id alone and leaves the timestamp as it is, so the playlist keeps its place in the
// list. An unknown id changes nothing and raises no error.
QCoro::Task<> Database::renamePlaylist(Playlist playlist, QString name)
{
    auto db = co_await connection();
    auto job = [name, id = playlist.id](Session &session) {
        session.exec(QStringLiteral("UPDATE playlists SET name = ? WHERE id = ?"), {name, id});
    };
    co_await db->write(std::move(job));
}

QCoro::Task<> Database::deletePlaylist(Playlist playlist)
{
    auto db = co_await connection();
    auto job = [id = playlist.id](Session &session) {
        // The tables declare no foreign key, so the entries have to be deleted explicitly.
        session.exec(QStringLiteral("DELETE FROM playlist_entries WHERE id = ?"), {id});
        session.exec(QStringLiteral("DELETE FROM playlists WHERE id = ?"), {id});
    };
    co_await db->transaction(std::move(job));
}

QCoro::Task<QList<PlaylistEntry>> Database::selectPlaylistEntries(Playlist playlist)
{
    auto db = co_await connection();
    auto job = [id = playlist.id](Session &session) { return session.select<PlaylistEntry>(selectEntries, {id}, readEntry); };
    co_return co_await db->write(std::move(job));
}

// Fetches everything in one query; rows of one playlist are adjacent, so a caller can split the
// list where the id changes.
QCoro::Task<QList<PlaylistEntry>> Database::selectAllPlaylistEntries()
{
    auto db = co_await connection();
    auto job = [](Session &session) {
        return session.select<PlaylistEntry>(
            QStringLiteral("SELECT id, uri, hash, title, timestamp FROM playlist_entries "
                           "ORDER BY id, timestamp DESC, rowid DESC"),
            {}, readEntry);
    };
    co_return co_await db->write(std::move(job));
}

QCoro::Task<> Database::createPlaylistEntry(Playlist playlist, std::optional<QString> uri,
                                            std::optional<QString> hash, QString title)
{
    const QString uriText = uri.value_or(QString());
    const QString hashText = hash.value_or(QString());
    // An address or hash that is present but empty counts as absent. The check comes before
    // connection(), so a refused entry does not open the file.
    if (uriText.isEmpty() && hashText.isEmpty())
        throw std::invalid_argument("a playlist entry needs an address or a track hash");
    auto db = co_await connection();
    auto job = [id = playlist.id, uriText, hashText, title, stamp = now()](Session &session) {
        insertEntry(session, id, uriText, hashText, title, stamp);
    };
    co_await db->transaction(std::move(job));
}

QCoro::Task<> Database::createPlaylistEntries(Playlist playlist, QList<NewEntry> entries)
{
    // All entries are checked before the first is written. They then share one stamp, and their
    // row ids order them: A, B, C reads back as C, B, A, and for A, B, A the second A replaces the
    // first and ends on top.
    for (const NewEntry &entry : std::as_const(entries)) {
        if (entry.uri.value_or(QString()).isEmpty() && entry.hash.value_or(QString()).isEmpty())
            throw std::invalid_argument("a playlist entry needs an address or a track hash");
    }
    auto db = co_await connection();
    auto job = [id = playlist.id, entries = std::move(entries), stamp = now()](Session &session) {
        for (const NewEntry &entry : entries)
            insertEntry(session, id, entry.uri.value_or(QString()), entry.hash.value_or(QString()), entry.title, stamp);
    };
    co_await db->transaction(std::move(job));
}

QCoro::Task<> Database::deletePlaylistEntry(PlaylistEntry entry)
{
    auto db = co_await connection();
    auto job = [entry](Session &session) {
        // Absent parts must be compared as empty text, the way they are stored; in SQL, a
        // comparison with NULL would match no row.
        session.exec(QStringLiteral("DELETE FROM playlist_entries WHERE id = ? AND uri = ? AND hash = ?"),
                     {entry.id, entry.uri.value_or(QString()), entry.hash.value_or(QString())});
    };
    co_await db->write(std::move(job));
}

QCoro::Task<> Database::replaceHash(QString oldHash, QString newHash, std::optional<QString> uri)
{
    // More than a shortcut: moveHash() would delete the rows if both hashes were the same.
    if (oldHash == newHash)
        co_return;
    auto db = co_await connection();
    auto job = [oldHash, newHash, uri](Session &session) { moveHash(session, oldHash, newHash, uri); };
    co_await db->transaction(std::move(job));
}

// Trims whichever playlist it is given; that it is the history is up to the caller.
QCoro::Task<> Database::deleteOldHistoryPlaylistEntries(Playlist playlist)
{
    auto db = co_await connection();
    auto job = [id = playlist.id](Session &session) {
        session.exec(deleteOldHistory, {id, id, historyLimit});
    };
    co_await db->write(std::move(job));
}

QCoro::Task<> Database::deleteOrphanedPlaylistEntries(Playlist playlist, QStringList hashes)
{
    if (hashes.isEmpty())
        co_return;
    // The id goes first to match the placeholder order of deleteOrphanedStatement(). An empty text
    // among the hashes would also match entries stored by address alone.
    Params params{playlist.id};
    for (const QString &hash : hashes)
        params << hash;
    auto db = co_await connection();
    auto job = [params, statement = deleteOrphanedStatement(hashes.size())](Session &session) {
        session.exec(statement, params);
    };
    co_await db->write(std::move(job));
}

// Taking the open lock waits for an opening in progress. The member is emptied before the closing
// is awaited, so connection() can't hand out a connection that is shutting down; calls waiting for
// the lock then find m_closed set and throw. A second close() finds no connection and does
// nothing.
QCoro::Task<> Database::close()
{
    auto guard = co_await m_openLock.lock();
    m_closed = true;
    if (auto db = std::exchange(m_database, nullptr))
        co_await db->close();
}

} // namespace medialibrary::playlists
