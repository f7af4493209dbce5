/*
 * Turns each library read into SQL text with bound values and hands it, as a job, to read() of the
 * database that connection() opens on first use. The overloads taking a sort type only choose
 * flags for the overloads that do the work; track pages, albums, artists and genres build their
 * filters and ORDER BY here, while the full track list is sorted in memory. Reads that take a
 * SelectRegistration hold back inserts that begin waiting while they run; the others rely on the
 * snapshot SQLite gives them. Album, artist and genre lists depend on nameless rows sorting last,
 * because a final pass trims that tail to one item.
 */
#include "medialibrary/src/impl/filesystem/database.h"

#include "medialibrary/src/impl/filesystem/track_list_reader.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

namespace medialibrary {

using platform::sql::Params;
using platform::sql::Row;
using platform::sql::Session;

namespace {

// Runs the statements of one job against a single snapshot of the file.
class ReadSnapshot
{
public:
    // Joins a transaction that is already open and leaves ending it to whoever began it. The
    // session is held by reference, so it must outlive this object.
    explicit ReadSnapshot(Session &session) : m_session(session)
    {
        // A non-zero result means no transaction is open. SQLite rejects a BEGIN inside another
        // transaction, so this test has to come first.
        if (sqlite3_get_autocommit(session.handle())) {
            // A plain BEGIN is deferred: the snapshot is taken by the first SELECT after it, not
            // here, and then holds until the COMMIT.
            session.exec(QStringLiteral("BEGIN"));
            m_began = true;
        }
    }
    ~ReadSnapshot()
    {
        if (!m_began)
            return;
        // Destructors are noexcept by default, so an exception leaving this one would end the
        // program.
        try {
            m_session.exec(QStringLiteral("COMMIT"));
        } catch (...) {
            // Nothing was written; the read transaction ends either way.
        }
    }
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

private:
    Session &m_session;
    bool m_began = false;
};

// A stored time stamp (whole seconds) as a local date-time; a value too large
// for milliseconds reads as the epoch.
QDateTime readTimestamp(const Row &row, int column)
{
    qint64 ms = 0;
    // On overflow the builtin still stores the wrapped product in ms, hence the reset to 0. For
    // example, 1,700,000,000 s gives 1,700,000,000,000 ms, while 10^16 s would need 10^19 ms,
    // beyond the 64-bit limit of about 9.22 × 10^18. A null column also reads as the epoch.
    if (row.isNull(column) || __builtin_mul_overflow(row.toInt(column), qint64(1000), &ms))
        ms = 0;
    return QDateTime::fromMSecsSinceEpoch(ms);
}

// The time given to nameless items, equal to what readTimestamp() returns for a null column.
QDateTime epoch()
{
    return QDateTime::fromMSecsSinceEpoch(0);
}

// readTrackRow() reads these twelve columns by position, 0 to 11, so a column added, removed or
// moved here needs the same change there.
const QString trackColumns = QStringLiteral(
    "tracks.uri, tracks.title, tracks.album, tracks.album_artist, tracks.disc_number, tracks.track_number, "
    "tracks.album_length, tracks.year, tracks.lyrics, tracks.duration, tracks.bitrate, tracks.timestamp");

// Fills everything but the artist and genre names, which live in their own tables and are added by
// selectTrackRows().
Track::Fields readTrackRow(const Row &row)
{
    Track::Fields f;
    f.uri = row.toText(0);
    f.title = row.toText(1);
    f.album = row.toText(2);
    f.albumArtist = row.toText(3);
    const qint64 disc = row.isNull(4) ? 0 : row.toInt(4);
    // A missing or zero disc number becomes 1, the same rule pageOrder applies in SQL, so the
    // number shown and the sort position agree.
    f.discNumber = disc == 0 ? 1 : disc;
    f.trackNumber = row.toInt(5);
    f.albumLength = row.toInt(6);
    f.year = row.toInt(7);
    f.lyrics = row.toText(8);
    f.duration = row.toInt(9);
    f.bitrate = row.toInt(10);
    f.timestamp = readTimestamp(row, 11);
    return f;
}

QString direction(bool ascending)
{
    return ascending ? QStringLiteral("ASC") : QStringLiteral("DESC");
}

QString whereClause(const QList<Database::Condition> &conditions, Params &params)
{
    if (conditions.isEmpty())
        return {};
    QStringList parts;
    for (const Database::Condition &condition : conditions) {
        parts.append(condition.sql);
        params.append(condition.params);
    }
    return QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

// Ends a list with at most one nameless item: the first of the nameless
// items as ordered.
template<typename Item, typename Name>
void collapseNamelessTail(QList<Item> &items, Name name)
{
    // Works only if the nameless items are at the end. With names [A, "", ""], the last item is
    // dropped because another nameless one precedes it; the next is taken off, found to follow A,
    // and put back, leaving [A, ""]. The break is essential: without it the item put back would be
    // taken off again forever.
    while (!items.isEmpty() && name(items.last()).isEmpty()) {
        Item removed = items.takeLast();
        if (items.isEmpty() || !name(items.last()).isEmpty()) {
            items.append(std::move(removed));
            break;
        }
    }
}

// An empty name stands for tracks with no row at all in the names table, so it needs NOT IN rather
// than a comparison. Table and column names cannot be bound as values and go into the text;
// callers must pass fixed identifiers, never user input.
Database::Condition nameCondition(const QString &table, const QString &column, const QString &name)
{
    if (name.isEmpty())
        return {QStringLiteral("tracks.uri NOT IN (SELECT uri FROM %1)").arg(table), {}};
    return {QStringLiteral("tracks.uri IN (SELECT uri FROM %1 WHERE %2 = ?)").arg(table, column), {name}};
}

// Order of tracks within an album page. The uri comes last so that tracks equal in disc, number
// and title still keep a fixed order.
const QStringList pageOrder = {
    QStringLiteral("COALESCE(NULLIF(tracks.disc_number, 0), 1) ASC"),
    QStringLiteral("tracks.track_number ASC"),
    QStringLiteral("LOWER(tracks.title) ASC"),
    QStringLiteral("tracks.uri ASC"),
};

} // namespace

// --- tracks ---------------------------------------------------------------

QCoro::Task<QList<Track>> Database::selectTrackRows(QStringList orderBy, QList<Condition> filters, bool limitOne)
{
    // Registered before the first suspension and kept in the coroutine frame until the result is
    // ready, so an insert that starts waiting meanwhile waits for this read. The read never takes
    // m_writeLock, which that insert holds, so the two cannot block each other. An unfiltered read
    // does not register.
    std::optional<SelectRegistration> registration;
    if (!filters.isEmpty())
        registration.emplace(registerSelect());

    Params params;
    QString sql = QStringLiteral("SELECT ") + trackColumns + QStringLiteral(" FROM tracks")
        + whereClause(filters, params);
    // With no sort terms SQLite may return rows in any order, so combined with LIMIT 1 any
    // matching row can be the answer.
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy.join(QStringLiteral(", "));
    if (limitOne)
        sql += QStringLiteral(" LIMIT 1");
    auto database = co_await connection();
    // The job holds its own copies of the text and values, so it does not depend on this
    // coroutine's locals.
    auto job = [sql, params](Session &s) {
        // The rows and their names come from separate statements. Without a shared snapshot, a
        // write between them could pair a track with names from a later state.
        ReadSnapshot snapshot(s);
        QList<Track> tracks;
        QList<Track::Fields> rows;
        s.query(sql, params, [&](const Row &row) { rows.append(readTrackRow(row)); });
        tracks.reserve(rows.size());
        // Two further statements per track: an album of 12 tracks costs 1 + 2 × 12 = 25. Ordering
        // by rowid returns the names in the order they were inserted, which is the order the track
        // listed them.
        for (Track::Fields &f : rows) {
            s.query(QStringLiteral("SELECT artist FROM artists WHERE uri = ?1 ORDER BY rowid"), {f.uri},
                    [&](const Row &row) { f.artists.append(row.toText(0)); });
            s.query(QStringLiteral("SELECT genre FROM genres WHERE uri = ?1 ORDER BY rowid"), {f.uri},
                    [&](const Row &row) { f.genres.append(row.toText(0)); });
            tracks.append(Track(std::move(f)));
        }
        return tracks;
    };
    auto task = database->read(std::move(job));
    co_return co_await std::move(task);
}

// Takes no registration, so inserts do not wait for this read of the full list.
QCoro::Task<QList<Track>> Database::selectTracks(bool ascending, bool title, bool timestamp, bool year)
{
    // The whole table is read in storage order and sorted in memory, in the
    // order an SQL sort by these terms gives.
    const QList<TrackOrderTerm> order = trackListOrder(ascending, title, timestamp, year);
    auto database = co_await connection();
    auto job = [order](Session &s) {
        // Keeps everything readTrackList() reads on this session within one state of the file.
        ReadSnapshot snapshot(s);
        return readTrackList(s, order);
    };
    auto task = database->read(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<QList<Track>> Database::selectTracks(TrackSortType sortType, bool ascending)
{
    // The flags passed on are title, timestamp and year, in that order. They are all bools, so a
    // swapped pair would still compile.
    switch (sortType) {
    case TrackSortType::timestamp:
        return selectTracks(ascending, false, true, false);
    case TrackSortType::year:
        return selectTracks(ascending, false, false, true);
    case TrackSortType::title:
        break;
    }
    return selectTracks(ascending, true, false, false);
}

QCoro::Task<QList<Track>> Database::selectTracksFromAlbum(Album album, AlbumGroupingParameters groupingParameters)
{
    AlbumGroupingParameters parameters = effectiveGroupingParameters(groupingParameters);
    // The album list shows all nameless albums as one item with no album artist and year 0.
    // Filtering by those placeholders would miss, say, a nameless track of 1999, so only the album
    // name is compared.
    if (album.album().isEmpty())
        parameters = {AlbumGroupingParameter::album};
    QList<Condition> filters = {{QStringLiteral("tracks.album = ?"), {album.album()}}};
    // The filters must mirror the grouping that produced the item. When albums are grouped across
    // artists, the item carries only the first stored track's album artist, and comparing it would
    // lose the tracks of the others.
    if (parameters.contains(AlbumGroupingParameter::albumArtist))
        filters.append({QStringLiteral("tracks.album_artist = ?"), {album.albumArtist()}});
    // Without grouping by year the item carries the highest year of its tracks. For an album with
    // tracks of 1999 and 2001 a filter on 2001 would hide the older ones.
    if (parameters.contains(AlbumGroupingParameter::year))
        filters.append({QStringLiteral("tracks.year = ?"), {album.year()}});
    return selectTrackRows(pageOrder, filters, false);
}

QCoro::Task<QList<Track>> Database::selectTracksWithName(QString table, QString column, QString name)
{
    QStringList order = pageOrder;
    // Disc and track numbers only make sense within one album, so the album name has to sort
    // before them.
    order.prepend(QStringLiteral("LOWER(tracks.album) ASC"));
    return selectTrackRows(order, {nameCondition(table, column, name)}, false);
}

QCoro::Task<QList<Track>> Database::selectTracksFromArtist(Artist artist)
{
    return selectTracksWithName(QStringLiteral("artists"), QStringLiteral("artist"), artist.artist());
}

QCoro::Task<QList<Track>> Database::selectTracksFromGenre(Genre genre)
{
    return selectTracksWithName(QStringLiteral("genres"), QStringLiteral("genre"), genre.genre());
}

QCoro::Task<std::optional<Track>> Database::selectTrackByHash(QString hash)
{
    QList<Condition> filters;
    filters.append(Condition{QStringLiteral("tracks.hash = ?"), Params{hash}});
    // Tracks with equal tags can share a hash. No order is given, so which of them is returned is
    // up to SQLite.
    auto task = selectTrackRows(QStringList(), std::move(filters), true);
    const QList<Track> tracks = co_await std::move(task);
    if (tracks.isEmpty())
        co_return std::nullopt;
    co_return tracks.first();
}

// --- albums ---------------------------------------------------------------

QCoro::Task<QList<Album>> Database::selectAlbums(bool album, AlbumGroupingParameters groupingParameters, bool asc,
                                                 bool timestamp, bool year)
{
    return selectAlbumRows(album, std::move(groupingParameters), asc, timestamp, year, {});
}

QCoro::Task<QList<Album>> Database::selectAlbums(AlbumSortType sortType, bool ascending,
                                                 AlbumGroupingParameters groupingParameters)
{
    switch (sortType) {
    case AlbumSortType::timestamp:
        return selectAlbums(false, std::move(groupingParameters), ascending, true, false);
    case AlbumSortType::year:
        return selectAlbums(false, std::move(groupingParameters), ascending, false, true);
    // Both values lead to the same order by album name.
    case AlbumSortType::album:
    case AlbumSortType::albumArtist:
        break;
    }
    return selectAlbums(true, std::move(groupingParameters), ascending, false, false);
}

QCoro::Task<QList<Album>> Database::selectAlbumsFromArtist(Artist artist, AlbumGroupingParameters groupingParameters)
{
    // The condition applies to tracks before they are grouped, so each album's time stamp, highest
    // year and first album artist come from this artist's tracks alone.
    return selectAlbumRows(true, std::move(groupingParameters), true, false, false,
                           {nameCondition(QStringLiteral("artists"), QStringLiteral("artist"), artist.artist())});
}

QCoro::Task<QList<Album>> Database::selectAlbumRows(bool album, AlbumGroupingParameters groupingParameters, bool asc,
                                                    bool timestamp, bool year, QList<Condition> wherePredicates)
{
    // Unlike selectTrackRows(), this registers with or without filters; the registration ends when
    // the coroutine does.
    SelectRegistration registration = registerSelect();

    // The name is the main key when asked for and also when no key is chosen: album, timestamp and
    // year all false still give true.
    const bool nameKey = album || !(timestamp || year);
    const AlbumGroupingParameters parameters = effectiveGroupingParameters(groupingParameters);
    const bool byAlbumArtist = parameters.contains(AlbumGroupingParameter::albumArtist);
    const bool byYear = parameters.contains(AlbumGroupingParameter::year);

    Params params;
    const QString where = whereClause(wherePredicates, params);
    // If year is not a group key it can differ within a group, so the highest one stands for the
    // album. The same expression is used again in ORDER BY, so albums sort by the year they show.
    const QString yearColumn = byYear ? QStringLiteral("year") : QStringLiteral("MAX(year)");
    QString groupBy = QStringLiteral("album");
    if (byAlbumArtist)
        groupBy += QStringLiteral(", album_artist");
    if (byYear)
        groupBy += QStringLiteral(", year");

    QString sql;
    // The album artist is a group key here, so it has a single value in each group and can be
    // selected directly.
    if (byAlbumArtist) {
        sql = QStringLiteral("SELECT album, album_artist, %1, MAX(timestamp) FROM tracks%2 GROUP BY %3")
                  .arg(yearColumn, where, groupBy);
    } else {
        // The album artist of an album grouped across artists is that of its
        // first stored track, taken whole.
        const QString partition = byYear ? QStringLiteral("album, year") : QStringLiteral("album");
        // The window is partitioned by the same columns as the grouping, so every row of a group
        // carries the same first_album_artist. If rowid 1 has X and rowid 2 has Y on one album,
        // both rows carry X and the group yields X. If the two column lists differed, the artist
        // picked would be arbitrary.
        sql = QStringLiteral("SELECT album, first_album_artist, %1, MAX(timestamp) FROM ("
                             "SELECT album, album_artist, year, timestamp, FIRST_VALUE(album_artist) "
                             "OVER (PARTITION BY %2 ORDER BY rowid) AS first_album_artist FROM tracks%3) "
                             "GROUP BY %4")
                  .arg(yearColumn, partition, where, groupBy);
    }

    const QString dir = direction(asc);
    QStringList order;
    // The comparison yields 0 for named and 1 for nameless albums and is ascending whatever the
    // direction, which keeps the nameless ones at the end for collapseNamelessTail().
    order << QStringLiteral("LOWER(album) = '' ASC");
    if (nameKey)
        order << QStringLiteral("LOWER(album) ") + dir;
    if (timestamp)
        order << QStringLiteral("MAX(timestamp) ") + dir;
    // The same device puts an unknown year after the known ones: ascending gives 1990, 2000, 0
    // instead of 0, 1990, 2000. After a name or time key it only decides between ties.
    order << yearColumn + QStringLiteral(" = 0 ASC");
    if (year)
        order << yearColumn + QLatin1Char(' ') + dir;
    // The remaining keys break ties. Repeating one already used above changes nothing.
    order << QStringLiteral("LOWER(album) ") + dir << QStringLiteral("MAX(timestamp) ") + dir
          << yearColumn + QLatin1Char(' ') + dir;
    sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));

    auto database = co_await connection();
    auto job = [sql, params](Session &s) {
        return s.select<Album>(sql, params, [](const Row &row) {
            const QString name = row.toText(0);
            // Grouping by artist or year can return several nameless groups. They all become the
            // same blank item, so nothing is lost when the tail is reduced to one.
            if (name.isEmpty())
                return Album(QString(), QString(), 0, epoch());
            return Album(name, row.toText(1), row.toInt(2), readTimestamp(row, 3));
        });
    };
    auto task = database->read(std::move(job));
    QList<Album> albums = co_await std::move(task);
    collapseNamelessTail(albums, [](const Album &a) -> const QString & { return a.album(); });
    co_return albums;
}

// --- artists and genres ---------------------------------------------------

QCoro::Task<QList<Artist>> Database::selectArtists(bool artist, bool ascending, bool timestamp)
{
    SelectRegistration registration = registerSelect();
    // The name also leads when neither key is requested.
    const bool nameKey = artist || !timestamp;
    const QString dir = direction(ascending);
    // The first term ranks rows 0, 1 or 2 and ignores the direction, so both kinds of nameless row
    // stay at the tail even in a descending list. If both occur, the trimming at the end keeps the
    // empty name, which ranks first.
    QStringList order;
    // Named artists, then the empty name, then the tracks without any.
    order << QStringLiteral("CASE WHEN artists.artist IS NULL THEN 2 WHEN LOWER(artists.artist) = '' THEN 1 "
                            "ELSE 0 END ASC");
    if (nameKey)
        order << QStringLiteral("LOWER(artists.artist) ") + dir;
    if (timestamp)
        order << QStringLiteral("MAX(tracks.timestamp) ") + dir;
    // In a list by time, equal times fall back to the name. In a list by name, the time separates
    // spellings that LOWER makes equal, which are still separate groups.
    order << QStringLiteral("LOWER(artists.artist) ") + dir << QStringLiteral("MAX(tracks.timestamp) ") + dir;
    // The outer join keeps tracks without an artist row, which form the NULL group. A track by A
    // and B counts towards both: with time stamp 100 it can raise the latest time of each to 100.
    const QString sql = QStringLiteral("SELECT artists.artist, MAX(tracks.timestamp) FROM tracks "
                                       "LEFT OUTER JOIN artists ON artists.uri = tracks.uri "
                                       "GROUP BY artists.artist ORDER BY ")
        + order.join(QStringLiteral(", "));

    auto database = co_await connection();
    auto job = [sql](Session &s) {
        return s.select<Artist>(sql, {}, [](const Row &row) {
            const QString name = row.toText(0);
            return Artist(name, name.isEmpty() ? epoch() : readTimestamp(row, 1));
        });
    };
    auto task = database->read(std::move(job));
    QList<Artist> artists = co_await std::move(task);
    collapseNamelessTail(artists, [](const Artist &a) -> const QString & { return a.artist(); });
    co_return artists;
}

QCoro::Task<QList<Artist>> Database::selectArtists(ArtistSortType sortType, bool ascending)
{
    if (sortType == ArtistSortType::timestamp)
        return selectArtists(false, ascending, true);
    return selectArtists(true, ascending, false);
}

// The argument order differs from selectArtists(): here the direction comes first and the name
// flag second. With bools alone, the compiler will not notice a mix-up.
QCoro::Task<QList<Genre>> Database::selectGenres(bool ascending, bool genre, bool timestamp)
{
    SelectRegistration registration = registerSelect();
    const bool nameKey = genre || !timestamp;
    const QString dir = direction(ascending);
    QStringList order;
    order << QStringLiteral("CASE WHEN genres.genre IS NULL THEN 2 WHEN LOWER(genres.genre) = '' THEN 1 "
                            "ELSE 0 END ASC")
          << QStringLiteral("genres.genre IS NULL ASC");
    if (nameKey)
        order << QStringLiteral("LOWER(genres.genre) ") + dir;
    if (timestamp)
        order << QStringLiteral("MAX(tracks.timestamp) ") + dir;
    // The name is compared here without LOWER, so genres that differ only in letter case get a
    // fixed order between them.
    order << QStringLiteral("genres.genre ") + dir << QStringLiteral("MAX(tracks.timestamp) ") + dir;
    const QString sql = QStringLiteral("SELECT genres.genre, MAX(tracks.timestamp) FROM tracks "
                                       "LEFT OUTER JOIN genres ON genres.uri = tracks.uri "
                                       "GROUP BY genres.genre ORDER BY ")
        + order.join(QStringLiteral(", "));

    auto database = co_await connection();
    auto job = [sql](Session &s) {
        return s.select<Genre>(sql, {}, [](const Row &row) {
            const QString name = row.toText(0);
            return Genre(name, name.isEmpty() ? epoch() : readTimestamp(row, 1));
        });
    };
    auto task = database->read(std::move(job));
    QList<Genre> genres = co_await std::move(task);
    collapseNamelessTail(genres, [](const Genre &g) -> const QString & { return g.genre(); });
    co_return genres;
}

QCoro::Task<QList<Genre>> Database::selectGenres(GenreSortType sortType, bool ascending)
{
    if (sortType == GenreSortType::timestamp)
        return selectGenres(ascending, false, true);
    return selectGenres(ascending, true, false);
}

// --- look-ups -------------------------------------------------------------

QCoro::Task<std::optional<QString>> Database::selectHashByUri(QString uri)
{
    auto database = co_await connection();
    // A single statement sees one state of the file by itself, so no ReadSnapshot is needed. An
    // unknown uri and a track whose hash is null both give an empty result.
    auto job = [uri](Session &s) -> std::optional<QString> {
        std::optional<QString> hash;
        bool first = true;
        s.query(QStringLiteral("SELECT hash, uri FROM tracks WHERE uri = ?1"), {uri}, [&](const Row &row) {
            // Only the first row counts: if its hash is null, a later row does not replace it.
            if (first && !row.isNull(0))
                hash = row.toText(0);
            first = false;
        });
        return hash;
    };
    auto task = database->read(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<QHash<QString, QString>> Database::selectUrisByHashes(QStringList hashes)
{
    // Returns before connection(), so an empty request does not open the file.
    if (hashes.isEmpty())
        co_return QHash<QString, QString>();
    // One statement for any number of hashes: they travel as one JSON array.
    const QString list = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(hashes)).toJson(QJsonDocument::Compact));
    auto database = co_await connection();
    auto job = [list](Session &s) {
        QHash<QString, QString> uris;
        // json_each turns the array into one row per hash. The statement has a single bound value
        // however long the list, so it cannot reach SQLite's limit on bound parameters, and a hash
        // listed twice does no harm.
        s.query(QStringLiteral("SELECT hash, uri FROM tracks WHERE hash IN (SELECT value FROM json_each(?1))"), {list},
                [&](const Row &row) {
                    // Tracks of equal tags share a hash: the first row
                    // answers, as a single look-up's would.
                    if (!row.isNull(0) && !uris.contains(row.toText(0)))
                        uris.insert(row.toText(0), row.toText(1));
                });
        return uris;
    };
    auto task = database->read(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<bool> Database::contains(QString uri)
{
    auto database = co_await connection();
    auto job = [uri](Session &s) {
        // COUNT yields a row even when nothing matches, so an unknown uri gives 0 and therefore
        // false.
        const auto count = s.selectOne<qint64>(QStringLiteral("SELECT COUNT(uri) FROM tracks WHERE uri = ?1"), {uri},
                                               [](const Row &row) { return row.toInt(0); });
        return count.value_or(0) > 0;
    };
    auto task = database->read(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<bool> Database::hasTracks()
{
    auto database = co_await connection();
    auto job = [](Session &s) {
        // EXISTS can stop at the first row it finds, where a count would go through the whole
        // table.
        const auto found = s.selectOne<qint64>(QStringLiteral("SELECT EXISTS (SELECT 1 FROM tracks)"), {},
                                               [](const Row &row) { return row.toInt(0); });
        return found.value_or(0) != 0;
    };
    auto task = database->read(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<QString>> Database::selectFirstUriFromAlbum(Album album,
                                                                      AlbumGroupingParameters groupingParameters)
{
    // A nameless album has no first uri here, although selectTracksFromAlbum() does list its
    // tracks.
    if (album.album().isEmpty())
        co_return std::nullopt;
    const AlbumGroupingParameters parameters = effectiveGroupingParameters(groupingParameters);
    QString sql = QStringLiteral("SELECT uri, album, album_artist, year FROM tracks WHERE album = ?");
    Params params = {album.album()};
    // Each clause is added together with its value, which keeps placeholders and values in step.
    // As on the album page, only the columns used for grouping are compared.
    if (parameters.contains(AlbumGroupingParameter::albumArtist)) {
        sql += QStringLiteral(" AND album_artist = ?");
        params.append(album.albumArtist());
    }
    if (parameters.contains(AlbumGroupingParameter::year)) {
        sql += QStringLiteral(" AND year = ?");
        params.append(album.year());
    }
    // There is no ORDER BY, so this is whichever matching row SQLite reaches first, not
    // necessarily the first track of the page.
    sql += QStringLiteral(" LIMIT 1");
    auto database = co_await connection();
    auto job = [sql, params](Session &s) {
        return s.selectOne<QString>(sql, params, [](const Row &row) { return row.toText(0); });
    };
    auto task = database->read(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<QString>> Database::selectFirstUriFromArtist(Artist artist)
{
    // The nameless artist stands for tracks without a row in the artists table, so searching that
    // table could not find them.
    if (artist.artist().isEmpty())
        co_return std::nullopt;
    auto database = co_await connection();
    // The names table holds the uri itself, so no join with tracks is needed. Without an order,
    // any of the artist's uris may come back.
    auto job = [name = artist.artist()](Session &s) {
        return s.selectOne<QString>(QStringLiteral("SELECT uri FROM artists WHERE artist = ?1 LIMIT 1"), {name},
                                    [](const Row &row) { return row.toText(0); });
    };
    auto task = database->read(std::move(job));
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<QString>> Database::selectFirstUriFromGenre(Genre genre)
{
    // As with artists, the nameless genre is answered without opening the file.
    if (genre.genre().isEmpty())
        co_return std::nullopt;
    auto database = co_await connection();
    auto job = [name = genre.genre()](Session &s) {
        return s.selectOne<QString>(QStringLiteral("SELECT uri FROM genres WHERE genre = ?1 LIMIT 1"), {name},
                                    [](const Row &row) { return row.toText(0); });
    };
    auto task = database->read(std::move(job));
    co_return co_await std::move(task);
}

} // namespace medialibrary
