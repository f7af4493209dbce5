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
//
// At the end it prints the query plan (EXPLAIN QUERY PLAN) of every distinct
// statement the library ran, on the file as it is and on the same file with
// the indexes of schema version 2 put back, so that what each index does for
// the queries shows beside the insert rate it costs.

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
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include <sqlite3.h>

using namespace medialibrary;

namespace {

// Resident memory of the process in KiB: current and peak.
QPair<qint64, qint64> residentKiB()
{
    // Both figures stay -1 when the status file cannot be read.
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 rss = -1, hwm = -1;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            // simplified() turns the tab and the padding into single spaces, so "VmRSS:   2048 kB"
            // splits into three parts and part 1 is 2048.
            const auto value = [&] { return line.simplified().split(' ').value(1).toLongLong(); };
            if (line.startsWith("VmRSS:"))
                rss = value();
            else if (line.startsWith("VmHWM:"))
                hwm = value();
        }
    }
    return {rss, hwm};
}

// The peak is the highest value since the process started and does not fall again, so a rise
// between two calls reveals memory that was used and freed in the meantime.
void printMemory(const char *when)
{
    const auto [rss, hwm] = residentKiB();
    std::printf("%-34s resident %7.1f MiB (peak %7.1f MiB)\n", when, rss / 1024.0, hwm / 1024.0);
}

// Every distinct statement the library's connections prepare and run.
struct StatementLog
{
    // The trace callback runs on whichever thread executes the statement, so both containers are
    // touched only under this lock. The set filters out repeats, while the vector keeps the order
    // of first execution, which numbers the printed plans.
    std::mutex lock;
    std::set<std::string> seen;
    std::vector<std::string> ordered;
};

// A local static is built on first use, and C++ guarantees that this happens once even if several
// threads get here together.
StatementLog &statementLog()
{
    static StatementLog log;
    return log;
}

// SQLite calls this when a statement starts to run. The last argument is the SQL text with its
// placeholders unexpanded, so one statement run with many different values is logged once.
int traceStatement(unsigned type, void *, void *, void *text)
{
    if (type != SQLITE_TRACE_STMT || !text)
        return 0;
    std::string sql(static_cast<const char *>(text));
    // For statements inside a trigger SQLite passes a comment starting with "--" instead of SQL,
    // which could not be explained later.
    if (sql.rfind("--", 0) == 0)
        return 0;
    StatementLog &log = statementLog();
    const std::lock_guard<std::mutex> guard(log.lock);
    if (log.seen.insert(sql).second)
        log.ordered.push_back(sql);
    return 0;
}

// Entry point that SQLite calls for each connection opened in the process after main() has
// registered it. Tracing is set per connection, hence the hook. Any result other than SQLITE_OK
// would make opening the connection fail.
int traceConnection(sqlite3 *db, char **, const void *)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &traceStatement, nullptr);
    return SQLITE_OK;
}

// The plan of one statement, one line per step.
QStringList queryPlan(sqlite3 *db, const std::string &sql)
{
    sqlite3_stmt *statement = nullptr;
    // EXPLAIN QUERY PLAN only describes the statement: the logged INSERT and DELETE statements
    // change nothing, and their placeholders can stay unbound.
    const std::string explain = "EXPLAIN QUERY PLAN " + sql;
    // On failure the error text becomes the only step, so the statement still has an entry and the
    // lists of plans stay aligned with the list of statements. The statement handle is null then
    // and needs no finalizing.
    if (sqlite3_prepare_v2(db, explain.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return {QStringLiteral("(cannot explain: %1)").arg(QString::fromUtf8(sqlite3_errmsg(db)))};
    QStringList steps;
    // Column 3 of the result is the readable detail; the columns before it hold the numbers that
    // link steps into a tree.
    while (sqlite3_step(statement) == SQLITE_ROW)
        steps << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 3)));
    sqlite3_finalize(statement);
    return steps;
}

// The plans of the logged statements without and with the indexes schema
// version 2 had; which indexes any plan names.
void printPlans(const QString &file)
{
    std::vector<std::string> statements;
    {
        // Works on a copy and lets go of the lock at once. The connection opened below is traced
        // as well, so its statements call traceStatement() on this thread, and holding the
        // non-recursive mutex until then would deadlock.
        StatementLog &log = statementLog();
        const std::lock_guard<std::mutex> guard(log.lock);
        statements = log.ordered;
    }
    statements.erase(std::remove_if(statements.begin(), statements.end(),
                                    [](const std::string &sql) {
                                        const QString text = QString::fromStdString(sql).trimmed().toUpper();
                                        return !(text.startsWith(QLatin1String("SELECT"))
                                                 || text.startsWith(QLatin1String("INSERT"))
                                                 || text.startsWith(QLatin1String("DELETE"))
                                                 || text.startsWith(QLatin1String("UPDATE")))
                                            || text.contains(QLatin1String("SQLITE_MASTER"));
                                    }),
                     statements.end());
    // Four indexes on artists, four on genres and five on tracks. The heading printed below gives
    // the count of thirteen in words, so change both together.
    const QStringList versionTwoIndexes = {
        QStringLiteral("CREATE INDEX IF NOT EXISTS index_artists_table_uri_artist ON artists (uri, artist)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS index_artists_table_uri ON artists (uri)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS index_artists_table_artist ON artists (artist)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS index_artists_table_artist_lower ON artists (LOWER(artist))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS index_genres_table_uri_genre ON genres (uri, genre)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS index_genres_table_uri ON genres (uri)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS index_genres_table_genre ON genres (genre)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS index_genres_table_genre_lower ON genres (LOWER(genre))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS index_tracks_table_uri ON tracks (uri)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS index_tracks_table_title ON tracks (title)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS index_tracks_table_year ON tracks (year)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS index_tracks_table_timestamp ON tracks (timestamp)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS index_tracks_table_hash ON tracks (hash)"),
    };
    sqlite3 *db = nullptr;
    // Without the CREATE flag a missing file is an error instead of a new, empty database. SQLite
    // usually hands out a handle even when opening fails, so it is closed on that path too.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::printf("cannot open %s for the plans\n", qPrintable(file));
        sqlite3_close(db);
        return;
    }
    // The plans only: nothing is kept.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // These plans have to be made first, while the file's own indexes are still in place.
    QList<QStringList> now;
    for (const std::string &sql : statements)
        now << queryPlan(db, sql);
    // The indexes of version 2 instead of this build's.
    QStringList own;
    {
        sqlite3_stmt *names = nullptr;
        // Indexes that SQLite makes itself for UNIQUE and PRIMARY KEY constraints have no SQL text
        // and cannot be dropped, so the condition leaves them out.
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL", -1, &names,
                           nullptr);
        while (names && sqlite3_step(names) == SQLITE_ROW)
            own << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(names, 0)));
        // The names are collected and the reading statement is finalized before anything is
        // dropped, because SQLite refuses DROP INDEX while a query is still active on the
        // connection. Finalizing a null handle does nothing.
        sqlite3_finalize(names);
    }
    for (const QString &name : std::as_const(own))
        sqlite3_exec(db, QStringLiteral("DROP INDEX \"%1\"").arg(name).toUtf8().constData(), nullptr, nullptr, nullptr);
    // The old set goes in only after the drop, so the planner has no other explicit indexes to
    // choose from and a leftover one of the same name cannot make IF NOT EXISTS skip a statement.
    for (const QString &statement : versionTwoIndexes)
        sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr);
    QList<QStringList> before;
    for (const std::string &sql : statements)
        before << queryPlan(db, sql);
    // Schema changes are transactional in SQLite, so this brings the dropped indexes back and
    // removes the added ones.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    std::printf("\nquery plans of the %d distinct statements the library ran (\"v2\": with the thirteen indexes of "
                "schema version 2; \"now\": with this build's):\n",
                int(statements.size()));
    int same = 0;
    for (size_t i = 0; i < statements.size(); ++i) {
        // Collapses line breaks and indentation, so each statement prints on a single line.
        const QString sql = QString::fromStdString(statements[i]).simplified();
        std::printf("\n[%d] %s\n", int(i + 1), qPrintable(sql));
        // Both lists were filled in the order of statements, so position i means the same
        // statement in each. Plans count as the same only if all their steps match in text and
        // order; such a plan is printed once.
        if (before.at(qsizetype(i)) == now.at(qsizetype(i))) {
            ++same;
            for (const QString &step : now.at(qsizetype(i)))
                std::printf("    v2 = now: %s\n", qPrintable(step));
            continue;
        }
        for (const QString &step : before.at(qsizetype(i)))
            std::printf("    v2:       %s\n", qPrintable(step));
        for (const QString &step : now.at(qsizetype(i)))
            std::printf("    now:      %s\n", qPrintable(step));
    }
    std::printf("\n%d of %d plans are the same with and without the version-2 indexes\n", same,
                int(statements.size()));
}

// Makes the test data from a fixed seed, so runs with the same count draw the same numbers. All
// fields share one generator: adding, removing or reordering a draw changes every value after it
// and makes results hard to compare with earlier ones.
QList<Track> generate(int count)
{
    QRandomGenerator random(20240611);
    // 100,000 tracks give 5,000 artists and 8,333 albums. The lower bound of 1 matters for small
    // counts, where the division gives 0 and the remainder and the random range below need a
    // positive number.
    const int artists = qMax(1, count / 20), albums = qMax(1, count / 12), genres = 60;
    QList<Track> tracks;
    tracks.reserve(count);
    const qint64 start = QDateTime(QDate(2015, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
    for (int i = 0; i < count; ++i) {
        // The album number decides the album artist and the year, so all tracks of an album agree
        // on them. With 5,000 artists, album 7003 belongs to artist 2003 and gets the year 1960 +
        // 7003 % 65 = 2008.
        const int album = int(random.bounded(albums));
        Track::Fields f;
        // The running index i is part of the file name, which keeps the URIs distinct even when
        // two tracks share album and track number.
        f.uri = QStringLiteral("/music/Artist %1/Album %2/%3 - Track %4.flac")
                    .arg(album % artists).arg(album).arg(i % 14 + 1).arg(i);
        f.title = QStringLiteral("Track %1 of the long evening, take %2").arg(i).arg(random.bounded(9));
        f.album = QStringLiteral("Album %1").arg(album);
        f.albumArtist = QStringLiteral("Artist %1").arg(album % artists);
        f.discNumber = 1 + random.bounded(2);
        f.trackNumber = i % 14 + 1;
        f.albumLength = 14;
        // Every album whose number ends in 0 gets the year 0; the others lie between 1960 and
        // 2024.
        f.year = album % 10 == 0 ? 0 : 1960 + album % 65;
        f.duration = 120000 + random.bounded(300000);
        f.bitrate = 320;
        // Spreads the time stamps over about nine and a half years from the start of 2015. The
        // start is midnight in local time, so the absolute values depend on the time zone.
        f.timestamp = QDateTime::fromSecsSinceEpoch(start + random.bounded(300000000));
        f.artists = {QStringLiteral("Artist %1").arg(album % artists)};
        // About one track in four gets a second artist, drawn independently, so it can be the same
        // name as the first.
        if (random.bounded(4) == 0)
            f.artists.append(QStringLiteral("Artist %1").arg(random.bounded(artists)));
        f.genres = {QStringLiteral("Genre %1").arg(random.bounded(genres))};
        // About one track in three gets a second genre, spelt with a small "g", so the data can
        // hold names that differ only in case, such as "Genre 7" and "genre 7".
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
        // plainRows() fills this struct by position, so the order of the members must match its
        // initializer. The byte arrays also own the memory that plainInsert() binds without
        // copying.
        QByteArray uri, title, album, albumArtist, lyrics, hash;
        qint64 discNumber, trackNumber, albumLength, year, duration, bitrate, timestamp;
        QList<QByteArray> artists, genres;
    };
    QList<Row> rows;
};

// Does the conversions and the hashing up front, so that plainInsert() is left with binding and
// stepping while its timer runs.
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

// Accepts the three result codes that mean success: OK for most calls, DONE for a finished
// statement and ROW for one with data. Anything else throws with SQLite's message, which travels
// through the awaiting coroutines to main() and ends the program with code 1.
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
    // A file left behind by an interrupted run would already contain rows, so the insert starts
    // from a new one.
    QFile::remove(QString::fromLocal8Bit(path));
    check(db, sqlite3_open(path.constData(), &db));
    // In WAL mode, synchronous = NORMAL leaves out the disk sync at each commit and syncs at
    // checkpoints instead, which strongly affects the rate measured here.
    check(db, sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr));
    for (const QString &statement : schema::tableStatements())
        check(db, sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr));
    // Preparing resolves table and column names, so this has to come after the tables have been
    // created. The three statements are then reused for all rows.
    sqlite3_stmt *track = nullptr, *artist = nullptr, *genre = nullptr;
    check(db, sqlite3_prepare_v2(db,
                                 "INSERT INTO tracks (uri, title, album, album_artist, disc_number, track_number, "
                                 "album_length, year, lyrics, duration, bitrate, timestamp, hash) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
                                 -1, &track, nullptr));
    // OR IGNORE skips a row that would violate a uniqueness constraint instead of failing, which
    // matters because a generated track can name the same artist twice.
    check(db, sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO artists (uri, artist) VALUES (?1, ?2)", -1, &artist, nullptr));
    check(db, sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO genres (uri, genre) VALUES (?1, ?2)", -1, &genre, nullptr));
    // SQLITE_STATIC makes SQLite use the bytes in place, so they must stay unchanged until the
    // statement has been stepped; the rows in plain outlive the whole loop. constData() is never
    // null, so an empty text is stored as an empty string and not as NULL.
    const auto text = [](sqlite3_stmt *s, int i, const QByteArray &v) {
        sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_STATIC);
    };
    // Creating the tables and preparing the statements are done by now and do not count.
    QElapsedTimer timer;
    timer.start();
    for (qsizetype offset = 0; offset < plain.rows.size(); offset += batchSize) {
        check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
        // The last batch may be shorter: 2,500 rows in batches of 1,000 end at 1,000, 2,000 and
        // 2,500.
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
            // A stepped statement must be reset before new values can be bound. Resetting keeps
            // the old bindings, so each of the thirteen parameters is bound anew for every track.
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
    // Read before closing: closing the last connection moves the WAL into the database file, and
    // that work is not part of the insert time.
    const qint64 ms = timer.elapsed();
    // sqlite3_close() refuses to close a connection that still has unfinalized statements, so
    // these go first.
    sqlite3_finalize(track);
    sqlite3_finalize(artist);
    sqlite3_finalize(genre);
    sqlite3_close(db);
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(QString::fromLocal8Bit(path + suffix));
    return ms;
}

// Runs both inserts on the same tracks, the plain one first, and prints their rates and ratio. The
// database is taken by reference and must outlive the task, which holds because run() awaits it
// directly; the folder is a copy kept in the coroutine.
QCoro::Task<> insertAll(Database &database, int count, int batchSize, QString folder)
{
    QElapsedTimer timer;
    timer.start();
    const QList<Track> tracks = generate(count);
    std::printf("generated %d tracks in %lld ms\n", count, timer.elapsed());

    // The converted rows are a temporary that is freed at the end of this statement, so they take
    // no memory during the library's insert.
    const qint64 plainMs = plainInsert(folder, plainRows(tracks), batchSize);
    std::printf("plain SQLite insert of the same rows in batches of %d: %lld ms (%.0f tracks/s)\n", batchSize, plainMs,
                count * 1000.0 / qMax<qint64>(1, plainMs));

    timer.restart();
    qint64 slowest = 0;
    for (int offset = 0; offset < count; offset += batchSize) {
        QElapsedTimer batchTimer;
        batchTimer.start();
        // mid() stops at the end of the list, so the last batch may be short. Each batch is
        // awaited before the next one starts, so the batch timer covers exactly one insert.
        auto batch = database.insertTracks(tracks.mid(offset, batchSize));
        co_await std::move(batch);
        slowest = qMax(slowest, batchTimer.elapsed());
    }
    const qint64 insertMs = timer.elapsed();
    // At least 1 ms is assumed, so a very short run cannot divide by zero. 100,000 tracks in 2,500
    // ms print as 40,000 tracks/s.
    std::printf("insert %d tracks in batches of %d: %lld ms (%.0f tracks/s, slowest batch %lld ms)\n", count,
                batchSize, insertMs, count * 1000.0 / qMax<qint64>(1, insertMs), slowest);
    std::printf("library insert / plain SQLite insert: %.1fx\n", double(insertMs) / double(qMax<qint64>(1, plainMs)));
}

struct Lists
{
    // Kept together until the end of run(): they are what the memory line after loading shows, and
    // their elements serve as arguments for the later queries.
    QList<Track> tracks;
    QList<Album> albums;
    QList<Artist> artists;
    QList<Genre> genres;
};

// Goes through opening, inserting, timed reads, untimed queries and closing in that order, then
// prints the plans. The order matters: the plans need a log filled by all the queries and a
// database that nobody else has open.
QCoro::Task<int> run(int count, int batchSize, QString folder)
{
    printMemory("start");
    Database database(folder);
    QElapsedTimer timer;
    timer.start();
    // Asks for a path the generator never produces, so that the first call to the database is
    // timed by itself and its start-up cost does not end up in the insert figures.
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
        // Only the pointer is stored, so names have to be string literals or otherwise live until
        // the figures are printed near the end.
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
        // QCoro tasks start running when they are called, so all four queries are under way before
        // the first co_await. The elapsed time therefore covers the group and is not a sum of
        // separate runs.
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
        // From here on each query runs alone, with the timer restarted just before it. Only the
        // item count leaves the block, so one result does not stay in memory during the next
        // measurement.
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
        // first() and last() need lists with at least one element, so a folder used with 0 tracks
        // must already hold some.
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
        // Two queries under one figure: the second needs the hash that the first returns. If the
        // URI has no hash, an empty string is looked up instead. The item count is 1 when a track
        // was found and 0 otherwise.
        auto task = database.selectHashByUri(lists.tracks.last().uri());
        const std::optional<QString> hash = co_await std::move(task);
        auto lookUp = database.selectTrackByHash(hash.value_or(QString()));
        const std::optional<Track> found = co_await std::move(lookUp);
        measure("hash by uri + track by hash", timer.elapsed(), found ? 1 : 0);
    }

    // The rest of what the library asks, for the plans below.
    {
        const AlbumGroupingParameters byName{AlbumGroupingParameter::album};
        auto a = database.selectAlbumsFromArtist(lists.artists.first(), grouping);
        co_await std::move(a);
        auto g = database.selectTracksFromGenre(lists.genres.first());
        co_await std::move(g);
        auto fa = database.selectFirstUriFromAlbum(lists.albums.first(), grouping);
        co_await std::move(fa);
        auto fb = database.selectFirstUriFromAlbum(lists.albums.first(), byName);
        co_await std::move(fb);
        auto far = database.selectFirstUriFromArtist(lists.artists.first());
        co_await std::move(far);
        auto fg = database.selectFirstUriFromGenre(lists.genres.first());
        co_await std::move(fg);
        // No track needs to match here; the call only has to put its statement into the log.
        auto u = database.selectUrisByHashes({QStringLiteral("none")});
        co_await std::move(u);
        auto c = database.contains(lists.tracks.first().uri());
        co_await std::move(c);
        // The sort orders are run through in the direction given here, since another ORDER BY can
        // make another statement with a plan of its own. Those that ran before add nothing,
        // because the log drops repeated texts.
        for (const TrackSortType type : {TrackSortType::title, TrackSortType::timestamp, TrackSortType::year}) {
            auto t = database.selectTracks(type, false);
            co_await std::move(t);
        }
        for (const AlbumSortType type : {AlbumSortType::album, AlbumSortType::albumArtist, AlbumSortType::timestamp,
                                         AlbumSortType::year}) {
            auto t = database.selectAlbums(type, false, grouping);
            co_await std::move(t);
        }
        for (const ArtistSortType type : {ArtistSortType::artist, ArtistSortType::timestamp}) {
            auto t = database.selectArtists(type, false);
            co_await std::move(t);
        }
        for (const GenreSortType type : {GenreSortType::genre, GenreSortType::timestamp}) {
            auto t = database.selectGenres(type, true);
            co_await std::move(t);
        }
        // The two writes come last, so none of the reads above sees their effect. In a folder
        // given by the user they act on the stored database.
        auto one = database.insertTrack(lists.tracks.last());
        co_await std::move(one);
        auto gone = database.deleteTrack(lists.tracks.first());
        co_await std::move(gone);
    }

    for (const Figure &f : std::as_const(figures))
        std::printf("read %-30s %6lld ms  %7lld items\n", f.name, f.ms, qlonglong(f.items));
    printMemory("end");
    // Sizes are taken while the database is open, because SQLite normally empties and removes the
    // WAL when the last connection closes. A file that does not exist counts as 0.
    std::printf("database file: %.1f MiB (+ WAL %.1f MiB)\n", QFile(database.path()).size() / 1048576.0,
                QFile(database.path() + QStringLiteral("-wal")).size() / 1048576.0);
    const QString file = database.path();
    // The path is copied and the library's connections are closed before printPlans() opens the
    // file, since that function changes the schema inside a transaction and needs the write lock.
    auto closing = database.close();
    co_await std::move(closing);
    printPlans(file);
    co_return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Every connection the library opens reports its statements.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&traceConnection));
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Text that is not a number converts to 0. As a batch size that leads to the usage message,
    // and so it does as a track count when no folder is given.
    const int count = args.size() > 1 ? args[1].toInt() : 100000;
    const int batchSize = args.size() > 2 ? args[2].toInt() : 1000;
    // Created even if a folder is given, but then not used. It lives until main() returns, so the
    // directory is removed only after the database in it has been closed.
    QTemporaryDir temporary;
    const QString folder = args.size() > 3 ? args[3] : temporary.path();
    // 0 tracks means reading only, which makes sense just with a folder that already holds a
    // database. The batch size must be positive, as the insert loops advance by it.
    if (count < 0 || batchSize <= 0 || (count == 0 && args.size() < 4)) {
        std::fprintf(stderr, "usage: bench_library_db [tracks] [batch size] [folder]\n");
        return 2;
    }
    try {
        // Runs an event loop until the coroutine has finished and rethrows what it threw. The exit
        // code is 0 on success, 1 after an exception and 2 for wrong arguments.
        return QCoro::waitFor(run(count, batchSize, folder));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
}
