/*
 * Answers searches and key look-ups from one snapshot that is replaced whole, never edited.
 * buildSnapshot turns four lists into album-artist groups, hash maps and lower-cased names;
 * installSnapshot puts the result in place under a generation number, and the search and look-up
 * methods read whichever snapshot is current. Names have to be lowered the same way when built and
 * when queried, and each list of names must match its items index for index.
 */
#include "medialibrary/library/media_library.h"

#include "medialibrary/src/utils/hash_encoder.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace medialibrary {

namespace {

// One shared unpopulated snapshot stands in before the first reload, so the getters can
// dereference m_snapshot without a null check.
const std::shared_ptr<const LibrarySnapshot> &emptySnapshot()
{
    static const auto empty = std::make_shared<const LibrarySnapshot>();
    return empty;
}

// Appends the items whose lower-cased name contains the query; with a limit,
// stops once the results hold more than limit items.
template<typename T>
void collect(const QList<T> &items, const QStringList &names, const QString &query,
             std::optional<qsizetype> limit, QList<T> &results)
{
    const qsizetype count = std::min(items.size(), names.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (!names.at(i).contains(query))
            continue;
        results.append(items.at(i));
        // Tested after the append: a limit of 5 can leave 6 results, which tells a caller that
        // more than 5 match.
        if (limit && results.size() > *limit)
            break;
    }
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// Whether the ASCII text, lower-cased, contains the lower-cased query: as
// text.toLower().contains(query), without making the lowered copy.
bool asciiLoweredContains(QStringView text, QStringView query)
{
    // Negative when the query is longer than the text, and the loop then never runs. For "Abba"
    // and "bb" it is 4 - 2 = 2; start 0 fails on a against b, start 1 matches both letters.
    const qsizetype last = text.size() - query.size();
    for (qsizetype start = 0; start <= last; ++start) {
        qsizetype i = 0;
        while (i < query.size() && asciiLower(text[start + i].unicode()) == query[i].unicode())
            ++i;
        if (i == query.size())
            return true;
    }
    return false;
}

// The tracks whose lower-cased title contains the query. Titles made only of
// ASCII (most of them) are lowered as they are compared; the others have
// their lowered copy in `lowered` (a null text for the ASCII ones).
void collectTracks(const QList<Track> &tracks, const QStringList &lowered, const QString &query,
                   std::optional<qsizetype> limit, QList<Track> &results)
{
    const qsizetype count = std::min(tracks.size(), lowered.size());
    for (qsizetype i = 0; i < count; ++i) {
        // Null and empty differ here: a title with a non-ASCII character has a non-null copy,
        // while an empty title counts as ASCII and gets a null entry.
        const QString &name = lowered.at(i);
        if (!(name.isNull() ? asciiLoweredContains(tracks.at(i).title(), query) : name.contains(query)))
            continue;
        results.append(tracks.at(i));
        if (limit && results.size() > *limit)
            break;
    }
}

} // namespace

QList<std::shared_ptr<const MediaLibraryItem>> SearchResults::items() const
{
    QList<std::shared_ptr<const MediaLibraryItem>> all;
    all.reserve(size());
    for (const Album &album : albums)
        all.append(std::make_shared<const Album>(album));
    for (const Track &track : tracks)
        all.append(std::make_shared<const Track>(track));
    for (const Artist &artist : artists)
        all.append(std::make_shared<const Artist>(artist));
    for (const Genre &genre : genres)
        all.append(std::make_shared<const Genre>(genre));
    return all;
}

MediaLibrary::MediaLibrary(const SortSettings &sort, QObject *parent)
    : QObject(parent)
    , m_sort(sort)
    , m_snapshot(emptySnapshot())
{
}

MediaLibrary::~MediaLibrary() = default;

void MediaLibrary::progress(std::optional<qint64> done, qint64 total, bool refreshing)
{
    m_done = done;
    m_total = total;
    m_refreshing = refreshing;
}

SearchResults MediaLibrary::search(const QString &query, std::optional<qsizetype> limit) const
{
    SearchResults results;
    // Every string contains the empty one, so without this return an empty query would match the
    // whole library.
    if (query.isEmpty())
        return results;
    const QString lowered = query.toLower();
    const LibrarySnapshot &s = *m_snapshot;
    collect(s.albums, s.albumNames, lowered, limit, results.albums);
    collectTracks(s.tracks, s.trackTitles, lowered, limit, results.tracks);
    collect(s.artists, s.artistNames, lowered, limit, results.artists);
    collect(s.genres, s.genreNames, lowered, limit, results.genres);
    return results;
}

std::optional<Track> MediaLibrary::lookupTrack(const TrackLookupKey &key) const
{
    const auto it = m_snapshot->trackLookup.constFind(key);
    if (it == m_snapshot->trackLookup.cend())
        return std::nullopt;
    return *it;
}

std::optional<Album> MediaLibrary::lookupAlbum(const AlbumLookupKey &key) const
{
    const auto &map = m_snapshot->albumLookup;
    // buildSnapshot put its grouping parameters into the keys of this map, so the key sought has
    // to carry the library's parameters too.
    const auto it = map.constFind(key.copyWith(albumGroupingParameters()));
    if (it == map.cend())
        return std::nullopt;
    return *it;
}

std::optional<Artist> MediaLibrary::lookupArtist(const ArtistLookupKey &key) const
{
    // buildSnapshot lowers the keys of this map, so "ABBA" and "Abba" both look for "abba".
    const auto it = m_snapshot->artistLookup.constFind(ArtistLookupKey{key.artist.toLower()});
    if (it == m_snapshot->artistLookup.cend())
        return std::nullopt;
    return *it;
}

std::optional<Genre> MediaLibrary::lookupGenre(const GenreLookupKey &key) const
{
    const auto it = m_snapshot->genreLookup.constFind(GenreLookupKey{key.genre.toLower()});
    if (it == m_snapshot->genreLookup.cend())
        return std::nullopt;
    return *it;
}

QString MediaLibrary::trackUriToCoverFile(const QString &folder, const QString &uri)
{
    return HashEncoder::trackUriToCoverFile(folder, uri);
}

bool MediaLibrary::installSnapshot(std::shared_ptr<const LibrarySnapshot> snapshot, quint64 generation)
{
    // If reloads 1 and 2 overlap and 2 installs first, 1 arrives with 1 < 2 and is dropped. An
    // equal generation is accepted.
    if (generation < m_generationInstalled)
        return false;
    m_generationInstalled = generation;
    // The new snapshot must not be null, as the getters dereference it unchecked. The old one
    // stays in a local so that its use count shows whether anyone else still holds it.
    std::shared_ptr<const LibrarySnapshot> previous = std::exchange(m_snapshot, std::move(snapshot));
    // Freeing a large library takes a while: the last reference goes on a
    // worker instead of the event loop.
    if (previous.use_count() == 1 && previous != emptySnapshot())
        QThreadPool::globalInstance()->start([previous = std::move(previous)]() mutable { previous.reset(); });
    return true;
}

void MediaLibrary::clearLists()
{
    // Works on a copy because the installed snapshot is const and its other holders keep their
    // full lists. Qt containers share data until changed, so copying is cheap. Lists and names are
    // emptied together to keep their indexes matched.
    auto cleared = std::make_shared<LibrarySnapshot>(*m_snapshot);
    cleared->albums.clear();
    cleared->artists.clear();
    cleared->genres.clear();
    cleared->tracks.clear();
    cleared->albumArtists.clear();
    cleared->albumNames.clear();
    cleared->trackTitles.clear();
    cleared->artistNames.clear();
    cleared->genreNames.clear();
    m_snapshot = std::move(cleared);
}

LibrarySnapshot buildSnapshot(QList<Album> albums, QList<Artist> artists, QList<Genre> genres, QList<Track> tracks,
                              const AlbumGroupingParameters &grouping, bool albumSortAscending,
                              const std::function<QStringList(const QString &)> &splitAlbumArtist)
{
    LibrarySnapshot s;
    s.populated = true;

    // Album artists: one group per lower-cased name, under the spelling met
    // first, albums in list order.
    QHash<QString, qsizetype> groupOf;
    QStringList groupKeys;
    for (const Album &album : albums) {
        // Without a splitter no album gets a group; an album whose artist splits into several
        // names joins the group of each.
        const QStringList names = splitAlbumArtist ? splitAlbumArtist(album.albumArtist()) : QStringList();
        for (const QString &name : names) {
            const QString key = name.toLower();
            auto it = groupOf.constFind(key);
            if (it == groupOf.cend()) {
                // The size before the append is the index of the new group. Names Zed, ABBA, zed
                // give zed 0 and abba 1, and the third album joins group 0, still spelled Zed.
                it = groupOf.insert(key, s.albumArtists.size());
                s.albumArtists.append(AlbumArtistGroup{name, {}});
                groupKeys.append(key);
            }
            s.albumArtists[*it].albums.append(album);
        }
    }
    // Indexes are sorted instead of groups, since groupKeys matches albumArtists by position and
    // the comparison needs that match throughout.
    std::vector<qsizetype> order(s.albumArtists.size());
    for (qsizetype i = 0; i < qsizetype(order.size()); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const QString &ka = groupKeys.at(a);
        const QString &kb = groupKeys.at(b);
        // The empty name goes last whatever the direction.
        if (ka.isEmpty() != kb.isEmpty())
            return kb.isEmpty();
        // Descending order swaps the operands; negating the comparison would put a key before
        // itself, which std::sort forbids. Keys zed, abba and the empty one give the order 1, 0, 2
        // ascending and 0, 1, 2 descending.
        return albumSortAscending ? ka < kb : kb < ka;
    });
    QList<AlbumArtistGroup> sorted;
    sorted.reserve(qsizetype(order.size()));
    for (qsizetype index : order)
        sorted.append(std::move(s.albumArtists[index]));
    s.albumArtists = std::move(sorted);

    // Look-up maps and the lower-cased names for search; a later item with
    // an equal key replaces an earlier one. The two over the tracks, the
    // largest, are made side by side.
    // A title made only of ASCII is lowered when it is searched (a null
    // entry here): a lowered copy of each of 100,000 titles held ~10 MB.
    QFuture<QStringList> titles = QtConcurrent::run([&tracks] {
        QStringList lowered;
        lowered.reserve(tracks.size());
        // Every track gets an entry, null or not, or later titles would be compared for the wrong
        // tracks.
        for (const Track &track : tracks)
            lowered.append(isAscii(track.title()) ? QString() : track.title().toLower());
        return lowered;
    });
    s.trackLookup.reserve(tracks.size());
    for (const Track &track : tracks)
        s.trackLookup.insert(TrackLookupKey{track.uri()}, track);
    // Waits for the worker, which reads tracks by reference; this has to happen before tracks is
    // moved into the snapshot below.
    s.trackTitles = titles.result();
    s.albumLookup.reserve(albums.size());
    s.albumNames.reserve(albums.size());
    for (const Album &album : albums) {
        s.albumLookup.insert(AlbumLookupKey(album.album(), album.albumArtist(), album.year(), grouping), album);
        s.albumNames.append(album.album().toLower());
    }
    s.artistLookup.reserve(artists.size());
    s.artistNames.reserve(artists.size());
    for (const Artist &artist : artists) {
        const QString lowered = artist.artist().toLower();
        s.artistLookup.insert(ArtistLookupKey{lowered}, artist);
        s.artistNames.append(lowered);
    }
    s.genreLookup.reserve(genres.size());
    s.genreNames.reserve(genres.size());
    for (const Genre &genre : genres) {
        const QString lowered = genre.genre().toLower();
        s.genreLookup.insert(GenreLookupKey{lowered}, genre);
        s.genreNames.append(lowered);
    }

    // Moved last, because the groups, maps and names above are all read from these lists.
    s.albums = std::move(albums);
    s.artists = std::move(artists);
    s.genres = std::move(genres);
    s.tracks = std::move(tracks);
    return s;
}

} // namespace medialibrary
