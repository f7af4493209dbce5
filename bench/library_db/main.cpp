// Library database benchmark: stores generated tracks in batches, reads the
// four library lists back in their sort orders and reports times and memory.
// The insert is measured beside a plain SQLite insert of the same rows (the
// same tables without their secondary indexes, three prepared INSERTs, texts
// and hashes made beforehand, the same batches, one transaction each, WAL):
// what SQLite itself needs for that data.
//
//   bench_library_db [tracks] [batch size] [folder]
//
// Without a folder the database goes to a temporary one that is removed; with
// 0 tracks only the reads run, on the database already in the folder.

#include "medialibrary/src/impl/filesystem/database.h"
#include "medialibrary/src/impl/filesystem/database_schema.h"
#include "medialibrary/src/utils/hash_encoder.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <sqlite3.h>

using namespace medialibrary;

namespace {

// Resident memory of the process in KiB: current and peak.
QPair<qint64, qint64> residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 rss = -1, hwm = -1;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const auto value = [&] { return line.simplified().split(' ').value(1).toLongLong(); };
            if (line.startsWith("VmRSS:"))
                rss = value();
            else if (line.startsWith("VmHWM:"))
                hwm = value();
        }
    }
    return {rss, hwm};
}

void printMemory(const char *when)
{
    const auto [rss, hwm] = residentKiB();
    std::printf("%-34s resident %7.1f MiB (peak %7.1f MiB)\n", when, rss / 1024.0, hwm / 1024.0);
}

QList<Track> generate(int count)
{
    QRandomGenerator random(20240611);
    const int artists = qMax(1, count / 20), albums = qMax(1, count / 12), genres = 60;
    QList<Track> tracks;
    tracks.reserve(count);
    const qint64 start = QDateTime(QDate(2015, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
    for (int i = 0; i < count; ++i) {
        const int album = int(random.bounded(albums));
        Track::Fields f;
        f.uri = QStringLiteral("/music/Artist %1/Album %2/%3 - Track %4.flac")
                    .arg(album % artists).arg(album).arg(i % 14 + 1).arg(i);
        f.title = QStringLiteral("Track %1 of the long evening, take %2").arg(i).arg(random.bounded(9));
        f.album = QStringLiteral("Album %1").arg(album);
        f.albumArtist = QStringLiteral("Artist %1").arg(album % artists);
        f.discNumber = 1 + random.bounded(2);
        f.trackNumber = i % 14 + 1;
        f.albumLength = 14;
        f.year = album % 10 == 0 ? 0 : 1960 + album % 65;
        f.duration = 120000 + random.bounded(300000);
        f.bitrate = 320;
        f.timestamp = QDateTime::fromSecsSinceEpoch(start + random.bounded(300000000));
        f.artists = {QStringLiteral("Artist %1").arg(album % artists)};
        if (random.bounded(4) == 0)
            f.artists.append(QStringLiteral("Artist %1").arg(random.bounded(artists)));
        f.genres = {QStringLiteral("Genre %1").arg(random.bounded(genres))};
        if (random.bounded(3) == 0)
            f.genres.append(QStringLiteral("genre %1").arg(random.bounded(genres)));
        tracks.append(Track(std::move(f)));
    }
    return tracks;
}

// The rows of the tracks, as UTF-8, ready to bind.
struct PlainRows
{
    struct Row
    {
        QByteArray uri, title, album, albumArtist, lyrics, hash;
        qint64 discNumber, trackNumber, albumLength, year, duration, bitrate, timestamp;
        QList<QByteArray> artists, genres;
    };
    QList<Row> rows;
};

PlainRows plainRows(const QList<Track> &tracks)
{
    PlainRows plain;
    plain.rows.reserve(tracks.size());
    for (const Track &t : tracks) {
        PlainRows::Row row{t.uri().toUtf8(), limit(t.title()).toUtf8(), limit(t.album()).toUtf8(),
                           limit(t.albumArtist()).toUtf8(), t.lyrics().toUtf8(), HashEncoder::trackToHash(t).toUtf8(),
                           t.discNumber(), t.trackNumber(), t.albumLength(), t.year(), t.duration(), t.bitrate(),
                           t.timestamp().toSecsSinceEpoch(), {}, {}};
        for (const QString &artist : t.artists())
            row.artists << limit(artist).toUtf8();
        for (const QString &genre : t.genres())
            row.genres << limit(genre).toUtf8();
        plain.rows.append(std::move(row));
    }
    return plain;
}

void check(sqlite3 *db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db));
}

// Stores the rows with SQLite alone; returns the milliseconds taken.
qint64 plainInsert(const QString &folder, const PlainRows &plain, int batchSize)
{
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/plain.db"));
    QFile::remove(QString::fromLocal8Bit(path));
    check(db, sqlite3_open(path.constData(), &db));
    check(db, sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr));
    for (const QString &statement : schema::tableStatements())
        check(db, sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr));
    sqlite3_stmt *track = nullptr, *artist = nullptr, *genre = nullptr;
    check(db, sqlite3_prepare_v2(db,
                                 "INSERT INTO tracks (uri, title, album, album_artist, disc_number, track_number, "
                                 "album_length, year, lyrics, duration, bitrate, timestamp, hash) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
                                 -1, &track, nullptr));
    check(db, sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO artists (uri, artist) VALUES (?1, ?2)", -1, &artist, nullptr));
    check(db, sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO genres (uri, genre) VALUES (?1, ?2)", -1, &genre, nullptr));
    const auto text = [](sqlite3_stmt *s, int i, const QByteArray &v) {
        sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_STATIC);
    };
    QElapsedTimer timer;
    timer.start();
    for (qsizetype offset = 0; offset < plain.rows.size(); offset += batchSize) {
        check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
        const qsizetype end = std::min<qsizetype>(plain.rows.size(), offset + batchSize);
        for (qsizetype i = offset; i < end; ++i) {
            const PlainRows::Row &r = plain.rows.at(i);
            text(track, 1, r.uri);
            text(track, 2, r.title);
            text(track, 3, r.album);
            text(track, 4, r.albumArtist);
            sqlite3_bind_int64(track, 5, r.discNumber);
            sqlite3_bind_int64(track, 6, r.trackNumber);
            sqlite3_bind_int64(track, 7, r.albumLength);
            sqlite3_bind_int64(track, 8, r.year);
            text(track, 9, r.lyrics);
            sqlite3_bind_int64(track, 10, r.duration);
            sqlite3_bind_int64(track, 11, r.bitrate);
            sqlite3_bind_int64(track, 12, r.timestamp);
            text(track, 13, r.hash);
            check(db, sqlite3_step(track));
            sqlite3_reset(track);
            for (const QByteArray &name : r.artists) {
                text(artist, 1, r.uri);
                text(artist, 2, name);
                check(db, sqlite3_step(artist));
                sqlite3_reset(artist);
            }
            for (const QByteArray &name : r.genres) {
                text(genre, 1, r.uri);
                text(genre, 2, name);
                check(db, sqlite3_step(genre));
                sqlite3_reset(genre);
            }
        }
        check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    }
    const qint64 ms = timer.elapsed();
    sqlite3_finalize(track);
    sqlite3_finalize(artist);
    sqlite3_finalize(genre);
    sqlite3_close(db);
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(QString::fromLocal8Bit(path + suffix));
    return ms;
}

QCoro::Task<> insertAll(Database &database, int count, int batchSize, QString folder)
{
    QElapsedTimer timer;
    timer.start();
    const QList<Track> tracks = generate(count);
    std::printf("generated %d tracks in %lld ms\n", count, timer.elapsed());

    const qint64 plainMs = plainInsert(folder, plainRows(tracks), batchSize);
    std::printf("plain SQLite insert of the same rows in batches of %d: %lld ms (%.0f tracks/s)\n", batchSize, plainMs,
                count * 1000.0 / qMax<qint64>(1, plainMs));

    timer.restart();
    qint64 slowest = 0;
    for (int offset = 0; offset < count; offset += batchSize) {
        QElapsedTimer batchTimer;
        batchTimer.start();
        auto batch = database.insertTracks(tracks.mid(offset, batchSize));
        co_await std::move(batch);
        slowest = qMax(slowest, batchTimer.elapsed());
    }
    const qint64 insertMs = timer.elapsed();
    std::printf("insert %d tracks in batches of %d: %lld ms (%.0f tracks/s, slowest batch %lld ms)\n", count,
                batchSize, insertMs, count * 1000.0 / qMax<qint64>(1, insertMs), slowest);
    std::printf("library insert / plain SQLite insert: %.1fx\n", double(insertMs) / double(qMax<qint64>(1, plainMs)));
}

struct Lists
{
    QList<Track> tracks;
    QList<Album> albums;
    QList<Artist> artists;
    QList<Genre> genres;
};

QCoro::Task<int> run(int count, int batchSize, QString folder)
{
    printMemory("start");
    Database database(folder);
    QElapsedTimer timer;
    timer.start();
    auto opening = database.contains(QStringLiteral("/nothing"));
    co_await std::move(opening);
    std::printf("open (create schema): %lld ms\n", timer.elapsed());

    if (count > 0) {
        auto inserting = insertAll(database, count, batchSize, folder);
        co_await std::move(inserting);
    }
    printMemory("after inserting (batches freed)");

    const AlbumGroupingParameters grouping;
    struct Figure
    {
        const char *name;
        qint64 ms;
        qsizetype items;
    };
    QList<Figure> figures;
    const auto measure = [&](const char *name, qint64 ms, qsizetype items) { figures.append({name, ms, items}); };

    // The four lists as the library loads them, side by side, and held.
    Lists lists;
    timer.restart();
    {
        auto t = database.selectTracks(TrackSortType::title, true);
        auto al = database.selectAlbums(AlbumSortType::album, true, grouping);
        auto ar = database.selectArtists(ArtistSortType::artist, true);
        auto ge = database.selectGenres(GenreSortType::genre, true);
        lists.tracks = co_await std::move(t);
        lists.albums = co_await std::move(al);
        lists.artists = co_await std::move(ar);
        lists.genres = co_await std::move(ge);
    }
    measure("all four lists at once", timer.elapsed(),
            lists.tracks.size() + lists.albums.size() + lists.artists.size() + lists.genres.size());
    printMemory("holding the four lists");

    // Each list alone, in other orders.
    {
        timer.restart();
        auto task = database.selectTracks(TrackSortType::title, true);
        const qsizetype n = (co_await std::move(task)).size();
        measure("tracks by title", timer.elapsed(), n);
    }
    {
        timer.restart();
        auto task = database.selectTracks(TrackSortType::year, false);
        const qsizetype n = (co_await std::move(task)).size();
        measure("tracks by year (descending)", timer.elapsed(), n);
    }
    {
        timer.restart();
        auto task = database.selectTracks(TrackSortType::timestamp, false);
        const qsizetype n = (co_await std::move(task)).size();
        measure("tracks by time stamp (desc.)", timer.elapsed(), n);
    }
    {
        timer.restart();
        auto task = database.selectAlbums(AlbumSortType::album, true, grouping);
        const qsizetype n = (co_await std::move(task)).size();
        measure("albums by name", timer.elapsed(), n);
    }
    {
        timer.restart();
        auto task = database.selectAlbums(AlbumSortType::year, true, grouping);
        const qsizetype n = (co_await std::move(task)).size();
        measure("albums by year", timer.elapsed(), n);
    }
    {
        timer.restart();
        auto task = database.selectAlbums(AlbumSortType::album, true, {AlbumGroupingParameter::album});
        const qsizetype n = (co_await std::move(task)).size();
        measure("albums grouped by name only", timer.elapsed(), n);
    }
    {
        timer.restart();
        auto task = database.selectArtists(ArtistSortType::artist, true);
        const qsizetype n = (co_await std::move(task)).size();
        measure("artists by name", timer.elapsed(), n);
    }
    {
        timer.restart();
        auto task = database.selectGenres(GenreSortType::timestamp, false);
        const qsizetype n = (co_await std::move(task)).size();
        measure("genres by time stamp", timer.elapsed(), n);
    }
    {
        timer.restart();
        auto task = database.selectTracksFromAlbum(lists.albums.first(), grouping);
        const qsizetype n = (co_await std::move(task)).size();
        measure("tracks of one album", timer.elapsed(), n);
    }
    {
        timer.restart();
        auto task = database.selectTracksFromArtist(lists.artists.first());
        const qsizetype n = (co_await std::move(task)).size();
        measure("tracks of one artist", timer.elapsed(), n);
    }
    {
        timer.restart();
        auto task = database.selectHashByUri(lists.tracks.last().uri());
        const std::optional<QString> hash = co_await std::move(task);
        auto lookUp = database.selectTrackByHash(hash.value_or(QString()));
        const std::optional<Track> found = co_await std::move(lookUp);
        measure("hash by uri + track by hash", timer.elapsed(), found ? 1 : 0);
    }

    for (const Figure &f : std::as_const(figures))
        std::printf("read %-30s %6lld ms  %7lld items\n", f.name, f.ms, qlonglong(f.items));
    printMemory("end");
    std::printf("database file: %.1f MiB (+ WAL %.1f MiB)\n", QFile(database.path()).size() / 1048576.0,
                QFile(database.path() + QStringLiteral("-wal")).size() / 1048576.0);
    auto closing = database.close();
    co_await std::move(closing);
    co_return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args[1].toInt() : 100000;
    const int batchSize = args.size() > 2 ? args[2].toInt() : 1000;
    QTemporaryDir temporary;
    const QString folder = args.size() > 3 ? args[3] : temporary.path();
    if (count < 0 || batchSize <= 0 || (count == 0 && args.size() < 4)) {
        std::fprintf(stderr, "usage: bench_library_db [tracks] [batch size] [folder]\n");
        return 2;
    }
    try {
        return QCoro::waitFor(run(count, batchSize, folder));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
}
