#include "medialibrary/src/impl/filesystem/database.h"

#include "medialibrary/src/impl/filesystem/database_schema.h"
#include "medialibrary/src/utils/hash_encoder.h"

#include <QCoroFuture>
#include <QDir>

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
        auto opening = platform::sql::Database::open(std::move(options));
        std::shared_ptr<platform::sql::Database> database = co_await std::move(opening);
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

const QString insertTrackRow = QStringLiteral(
    "INSERT OR REPLACE INTO tracks (uri, title, album, album_artist, disc_number, track_number, album_length, "
    "year, lyrics, duration, bitrate, timestamp) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
const QString deleteArtistsOfUri = QStringLiteral("DELETE FROM artists WHERE uri = ?1");
const QString deleteGenresOfUri = QStringLiteral("DELETE FROM genres WHERE uri = ?1");
const QString insertArtist = QStringLiteral(
    "INSERT OR IGNORE INTO artists (uri, artist) \nVALUES (\n  ?1,\n  IFNULL((SELECT artist FROM artists WHERE "
    "LOWER(artist)=LOWER(?2) LIMIT 1), ?2)\n)");
const QString insertGenre = QStringLiteral(
    "INSERT OR IGNORE INTO genres (uri, genre)\nVALUES (\n  ?1,\n  IFNULL((SELECT genre FROM genres WHERE "
    "LOWER(genre)=LOWER(?2) LIMIT 1), ?2)\n)");
const QString updateHash = QStringLiteral("UPDATE tracks SET hash = ?1 WHERE uri = ?2");
const QString deleteTrackRow = QStringLiteral("DELETE FROM tracks WHERE uri = ?1");

// Whole seconds since the epoch, the fraction dropped.
qint64 storedSeconds(const QDateTime &timestamp)
{
    return timestamp.isValid() ? timestamp.toMSecsSinceEpoch() / 1000 : 0;
}

void writeRow(Session &s, const Track &t)
{
    s.exec(insertTrackRow,
           {t.uri(), limit(t.title()), limit(t.album()), limit(t.albumArtist()), t.discNumber(), t.trackNumber(),
            t.albumLength(), t.year(), t.lyrics(), t.duration(), t.bitrate(), storedSeconds(t.timestamp())});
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

void writeHash(Session &s, const Track &t)
{
    // The identity of the track as given, before any text is cut.
    s.exec(updateHash, {HashEncoder::trackToHash(t), t.uri()});
}

} // namespace

QCoro::Task<> Database::insertTrack(Track track)
{
    auto guard = co_await m_writeLock.lock();
    co_await waitUntilSelectComplete();
    auto database = co_await connection();
    auto job = [track](Session &s) {
        writeRow(s, track);
        writeNames(s, track);
        writeHash(s, track);
    };
    auto task = database->transaction(std::move(job));
    co_await std::move(task);
}

QCoro::Task<> Database::insertTracks(QList<Track> tracks)
{
    if (tracks.isEmpty())
        co_return;
    auto guard = co_await m_writeLock.lock();
    co_await waitUntilSelectComplete();
    auto database = co_await connection();
    auto job = [tracks = std::move(tracks)](Session &s) {
        // Rows of every track before any name, every name before any hash.
        for (const Track &track : tracks)
            writeRow(s, track);
        for (const Track &track : tracks)
            writeNames(s, track);
        for (const Track &track : tracks)
            writeHash(s, track);
    };
    auto task = database->transaction(std::move(job));
    co_await std::move(task);
}

QCoro::Task<> Database::deleteTrack(Track track)
{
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
