#include "medialibrary/src/impl/filesystem/database.h"

#include "medialibrary/src/impl/filesystem/database_schema.h"
#include "medialibrary/src/utils/hash_encoder.h"
#include "medialibrary/src/utils/log.h"
#include "platform/sql/damaged_file.h"

#include <QCoroFuture>
#include <QDir>
#include <QScopeGuard>

#include <sqlite3.h>

namespace medialibrary {

using platform::sql::Session;

Database::Database(const QString &directory) : m_path(QDir(directory).filePath(fileName())) {}

Database::~Database()
{
    // Lets anything still waiting for a registered read go on.
    for (const auto &promise : std::as_const(m_selectCompleters))
        promise->finish();
}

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
        throw std::logic_error("MediaLibrary DB has been closed");
    if (!m_database) {
        platform::sql::Options options;
        options.path = m_path;
        options.readers = readerCount;
        options.wal = true;
        options.refuseNewerVersion = true;
        options.migrations = {platform::sql::Migration{schemaVersion, &schema::migrate}};
        // A damaged file is kept aside and the library starts empty (its
        // first scan fills it again).
        const QStringList tables{QStringLiteral("tracks"), QStringLiteral("artists"), QStringLiteral("genres")};
        auto opening = platform::sql::openSettingDamagedAside(std::move(options), tables, QStringLiteral("MediaLibrary DB"));
        platform::sql::OpenedDatabase opened = co_await std::move(opening);
        std::shared_ptr<platform::sql::Database> database = std::move(opened.database);
        m_setAside = opened.setAside;
        // In WAL mode a commit need not wait for the disk; a crash can only
        // lose the last transactions, never corrupt the file.
        auto setUp = database->write([](Session &s) { s.exec(QStringLiteral("PRAGMA synchronous = NORMAL;")); });
        co_await std::move(setUp);
        m_database = std::move(database);
    }
    auto shared = m_database;
    co_return shared;
}

QCoro::Task<> Database::close()
{
    auto guard = co_await m_openLock.lock();
    m_closed = true;
    if (auto database = std::exchange(m_database, nullptr))
        co_await database->close();
}

// --- select registry ------------------------------------------------------
// All callers run on the owner's event loop and the bookkeeping never
// suspends, so it needs no lock of its own.

Database::SelectRegistration Database::registerSelect()
{
    const qint64 id = m_selectCounter++;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_selectCompleters.insert(id, std::move(promise));
    return SelectRegistration(this, id);
}

Database::SelectRegistration::~SelectRegistration()
{
    if (m_database)
        m_database->markSelectEnd(m_id);
}

void Database::markSelectEnd(qint64 id)
{
    if (auto promise = m_selectCompleters.take(id))
        promise->finish();
}

QCoro::Task<> Database::waitUntilSelectComplete()
{
    QList<QFuture<void>> running;
    running.reserve(m_selectCompleters.size());
    for (const auto &promise : std::as_const(m_selectCompleters))
        running.append(promise->future());
    for (QFuture<void> &future : running)
        co_await future;
}

// --- writes ---------------------------------------------------------------

namespace {

// The row carries its hash at once: one write of the row and of the hash
// index instead of a row without it and an update after the names.
const QString insertTrackRow = QStringLiteral(
    "INSERT OR REPLACE INTO tracks (uri, title, album, album_artist, disc_number, track_number, album_length, "
    "year, lyrics, duration, bitrate, timestamp, hash) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
const QString deleteArtistsOfUri = QStringLiteral("DELETE FROM artists WHERE uri = ?1");
const QString deleteGenresOfUri = QStringLiteral("DELETE FROM genres WHERE uri = ?1");
const QString insertArtist = QStringLiteral(
    "INSERT OR IGNORE INTO artists (uri, artist) \nVALUES (\n  ?1,\n  IFNULL((SELECT artist FROM artists WHERE "
    "LOWER(artist)=LOWER(?2) LIMIT 1), ?2)\n)");
const QString insertGenre = QStringLiteral(
    "INSERT OR IGNORE INTO genres (uri, genre)\nVALUES (\n  ?1,\n  IFNULL((SELECT genre FROM genres WHERE "
    "LOWER(genre)=LOWER(?2) LIMIT 1), ?2)\n)");
const QString deleteTrackRow = QStringLiteral("DELETE FROM tracks WHERE uri = ?1");

// Batches of at least this many tracks are written with a larger page cache
// (KiB), which is given back afterwards; SQLite's usual cache is 2,000 KiB.
constexpr qsizetype largeBatch = 500;
constexpr int largeBatchCacheKiB = 65536;
constexpr int usualCacheKiB = 2000;

// Whole seconds since the epoch, the fraction dropped.
qint64 storedSeconds(const QDateTime &timestamp)
{
    return timestamp.isValid() ? timestamp.toMSecsSinceEpoch() / 1000 : 0;
}

void writeRow(Session &s, const Track &t)
{
    // The hash is the identity of the track as given, before any text is cut.
    s.exec(insertTrackRow,
           {t.uri(), limit(t.title()), limit(t.album()), limit(t.albumArtist()), t.discNumber(), t.trackNumber(),
            t.albumLength(), t.year(), t.lyrics(), t.duration(), t.bitrate(), storedSeconds(t.timestamp()),
            HashEncoder::trackToHash(t)});
    s.exec(deleteArtistsOfUri, {t.uri()});
    s.exec(deleteGenresOfUri, {t.uri()});
}

void writeNames(Session &s, const Track &t)
{
    for (const QString &artist : t.artists())
        s.exec(insertArtist, {t.uri(), limit(artist)});
    for (const QString &genre : t.genres())
        s.exec(insertGenre, {t.uri(), limit(genre)});
}

// The statements of a batch write, prepared once per batch and bound
// straight from UTF-8 bytes that outlive each step.
class BatchWriter
{
public:
    explicit BatchWriter(Session &session) : m_db(session.handle())
    {
        m_row = prepare(insertTrackRow);
        m_deleteArtists = prepare(deleteArtistsOfUri);
        m_deleteGenres = prepare(deleteGenresOfUri);
        m_findArtist = prepare(QStringLiteral("SELECT artist FROM artists WHERE LOWER(artist)=LOWER(?1) LIMIT 1"));
        m_findGenre = prepare(QStringLiteral("SELECT genre FROM genres WHERE LOWER(genre)=LOWER(?1) LIMIT 1"));
        m_artist = prepare(QStringLiteral("INSERT OR IGNORE INTO artists (uri, artist) VALUES (?1, ?2)"));
        m_genre = prepare(QStringLiteral("INSERT OR IGNORE INTO genres (uri, genre) VALUES (?1, ?2)"));
    }
    ~BatchWriter()
    {
        for (sqlite3_stmt *statement : m_statements)
            sqlite3_finalize(statement);
    }
    BatchWriter(const BatchWriter &) = delete;
    BatchWriter &operator=(const BatchWriter &) = delete;

    // What writeRow() does.
    void row(const Track &t, const QByteArray &uri)
    {
        const QByteArray title = limit(t.title()).toUtf8();
        const QByteArray album = limit(t.album()).toUtf8();
        const QByteArray albumArtist = limit(t.albumArtist()).toUtf8();
        const QByteArray lyrics = t.lyrics().toUtf8();
        const QByteArray hash = HashEncoder::trackToHash(t).toUtf8();
        bindText(m_row, 1, uri);
        bindText(m_row, 2, title);
        bindText(m_row, 3, album);
        bindText(m_row, 4, albumArtist);
        bindInt(m_row, 5, t.discNumber());
        bindInt(m_row, 6, t.trackNumber());
        bindInt(m_row, 7, t.albumLength());
        bindInt(m_row, 8, t.year());
        bindText(m_row, 9, lyrics);
        bindInt(m_row, 10, t.duration());
        bindInt(m_row, 11, t.bitrate());
        bindInt(m_row, 12, storedSeconds(t.timestamp()));
        bindText(m_row, 13, hash);
        run(m_row);
        bindText(m_deleteArtists, 1, uri);
        run(m_deleteArtists);
        bindText(m_deleteGenres, 1, uri);
        run(m_deleteGenres);
    }

    // What writeNames() does. A name is stored in the spelling the table
    // already holds in another letter case; within one batch (whose name
    // rows are only added) a name given again finds the spelling found the
    // first time, so it is looked up once.
    void names(const Track &t, const QByteArray &uri)
    {
        for (const QString &artist : t.artists())
            name(m_findArtist, m_artist, m_artists, uri, limit(artist));
        for (const QString &genre : t.genres())
            name(m_findGenre, m_genre, m_genres, uri, limit(genre));
    }

private:
    sqlite3_stmt *prepare(const QString &sql)
    {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt *statement = nullptr;
        const int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &statement, nullptr);
        if (rc != SQLITE_OK || !statement)
            fail(rc, QStringLiteral("cannot prepare \"%1\"").arg(sql));
        m_statements.append(statement);
        return statement;
    }
    [[noreturn]] void fail(int rc, const QString &what) const
    {
        throw platform::sql::SqlError(rc, QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(m_db))));
    }
    void check(int rc, sqlite3_stmt *statement) const
    {
        if (rc != SQLITE_OK)
            fail(rc, QStringLiteral("cannot bind \"%1\"").arg(QString::fromUtf8(sqlite3_sql(statement))));
    }
    // The bytes must stay as they are until the statement is reset.
    void bindText(sqlite3_stmt *statement, int index, const QByteArray &text) const
    {
        check(sqlite3_bind_text64(statement, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_STATIC,
                                  SQLITE_UTF8),
              statement);
    }
    void bindInt(sqlite3_stmt *statement, int index, qint64 value) const
    {
        check(sqlite3_bind_int64(statement, index, value), statement);
    }
    // Steps the statement to its end and resets it (its bindings too).
    void run(sqlite3_stmt *statement) const
    {
        int rc = SQLITE_ROW;
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(statement);
        const auto reset = qScopeGuard([statement] {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        });
        if (rc != SQLITE_DONE)
            fail(rc, QStringLiteral("\"%1\" failed").arg(QString::fromUtf8(sqlite3_sql(statement))));
    }
    void name(sqlite3_stmt *find, sqlite3_stmt *insert, QHash<QString, QByteArray> &spellings, const QByteArray &uri,
              const QString &given)
    {
        auto known = spellings.constFind(given);
        if (known == spellings.constEnd()) {
            const QByteArray bytes = given.toUtf8();
            bindText(find, 1, bytes);
            QByteArray spelling = bytes;
            const int rc = sqlite3_step(find);
            if (rc == SQLITE_ROW) {
                const auto *text = static_cast<const char *>(static_cast<const void *>(sqlite3_column_text(find, 0)));
                if (text)
                    spelling = QByteArray(text, sqlite3_column_bytes(find, 0));
            }
            sqlite3_reset(find);
            sqlite3_clear_bindings(find);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                fail(rc, QStringLiteral("\"%1\" failed").arg(QString::fromUtf8(sqlite3_sql(find))));
            known = spellings.insert(given, spelling);
        }
        bindText(insert, 1, uri);
        bindText(insert, 2, *known);
        run(insert);
    }

    sqlite3 *m_db;
    QList<sqlite3_stmt *> m_statements;
    sqlite3_stmt *m_row = nullptr;
    sqlite3_stmt *m_deleteArtists = nullptr;
    sqlite3_stmt *m_deleteGenres = nullptr;
    sqlite3_stmt *m_findArtist = nullptr;
    sqlite3_stmt *m_findGenre = nullptr;
    sqlite3_stmt *m_artist = nullptr;
    sqlite3_stmt *m_genre = nullptr;
    QHash<QString, QByteArray> m_artists;
    QHash<QString, QByteArray> m_genres;
};

} // namespace

QCoro::Task<> Database::insertTrack(Track track)
{
    const WriteMark mark(this);
    auto guard = co_await m_writeLock.lock();
    co_await waitUntilSelectComplete();
    auto database = co_await connection();
    auto job = [track](Session &s) {
        writeRow(s, track);
        writeNames(s, track);
    };
    auto task = database->transaction(std::move(job));
    co_await std::move(task);
}

QCoro::Task<> Database::insertTracks(QList<Track> tracks)
{
    if (tracks.isEmpty())
        co_return;
    const WriteMark mark(this);
    auto guard = co_await m_writeLock.lock();
    co_await waitUntilSelectComplete();
    auto database = co_await connection();
    const bool large = tracks.size() >= largeBatch;
    const int checkpointPages = m_bulkWrites ? bulkCheckpointPages : usualCheckpointPages;
    auto job = [tracks = std::move(tracks), large, checkpointPages](Session &s) mutable {
        // The batch is released here, on the writer's thread: freeing tens
        // of thousands of tracks would otherwise hold up the event loop
        // that awaits the write.
        const QList<Track> batch = std::move(tracks);
        tracks = QList<Track>();
        sqlite3_wal_autocheckpoint(s.handle(), checkpointPages);
        // A large batch touches more pages than the usual cache holds: it
        // would spill them to the log and read them back again and again.
        // The cache goes back to the usual size (the pages beyond it are
        // freed) in the same job, once the transaction has ended either way.
        if (large)
            s.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(largeBatchCacheKiB));
        const auto shrink = qScopeGuard([&s, large] {
            if (!large)
                return;
            try {
                s.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(usualCacheKiB));
            } catch (const std::exception &error) {
                logError(QStringLiteral("MediaLibrary DB: cache size"), error);
            }
        });
        platform::sql::Transaction transaction(s);
        {
            BatchWriter writer(s);
            QList<QByteArray> uris;
            uris.reserve(batch.size());
            for (const Track &track : batch)
                uris.append(track.uri().toUtf8());
            // Rows (with their hashes) of every track before any name.
            for (qsizetype i = 0; i < batch.size(); ++i)
                writer.row(batch.at(i), uris.at(i));
            for (qsizetype i = 0; i < batch.size(); ++i)
                writer.names(batch.at(i), uris.at(i));
        }
        transaction.commit();
    };
    auto task = database->write(std::move(job));
    co_await std::move(task);
}

QCoro::Task<> Database::endBulkWrites()
{
    if (!m_bulkWrites)
        co_return;
    m_bulkWrites = false;
    // Nothing was opened, so nothing was written.
    if (!m_database)
        co_return;
    auto database = co_await connection();
    auto job = [](Session &s) {
        sqlite3_wal_autocheckpoint(s.handle(), usualCheckpointPages);
        // Passive: it copies what no reader still needs and never waits
        // for one; the rest goes with the next checkpoint.
        const int rc = sqlite3_wal_checkpoint_v2(s.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw platform::sql::SqlError(rc, QStringLiteral("checkpoint failed: %1")
                                                  .arg(QString::fromUtf8(sqlite3_errmsg(s.handle()))));
    };
    auto task = database->write(std::move(job));
    co_await std::move(task);
}

QCoro::Task<> Database::deleteTrack(Track track)
{
    const WriteMark mark(this);
    auto database = co_await connection();
    auto job = [uri = track.uri()](Session &s) {
        s.exec(deleteArtistsOfUri, {uri});
        s.exec(deleteGenresOfUri, {uri});
        s.exec(deleteTrackRow, {uri});
    };
    auto task = database->transaction(std::move(job));
    co_await std::move(task);
}

QCoro::Task<> Database::deleteTracks(QList<Track> tracks)
{
    for (const Track &track : std::as_const(tracks)) {
        auto task = deleteTrack(track);
        co_await std::move(task);
    }
}

QCoro::Task<> Database::clear()
{
    const WriteMark mark(this);
    auto database = co_await connection();
    auto job = [](Session &s) {
        s.exec(QStringLiteral("DELETE FROM artists"));
        s.exec(QStringLiteral("DELETE FROM genres"));
        s.exec(QStringLiteral("DELETE FROM tracks"));
    };
    auto task = database->transaction(std::move(job));
    co_await std::move(task);
}

} // namespace medialibrary
