/*
 * Runs a media library over a small made-up catalogue in a temporary folder and checks its
 * lookups, searches, sorting, album artist groups, likes and folder permissions. Tracks usually go
 * straight into the database and populate() then loads them into memory, so no audio files are
 * read. Tests that need an unloaded library or a cache path of their own build a local one and
 * dispose of it themselves. Qt Test calls init() and cleanup() around each test function and data
 * row, so the folder and library they share never carry state from one test to the next.
 */
#include "medialibrary/library/tests/tag_reading_library.h"
#include "medialibrary/playlists/playlists.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "medialibrary/src/utils/hash_encoder.h"

#include "testing/wait_for.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace medialibrary;
using medialibrary::testing::TagReadingLibrary;

namespace {

// Album artist, year and genres have defaults so that a test spells out just what it depends on.
// The timestamp is fixed, which keeps tracks identical from run to run.
Track makeTrack(const QString &uri, const QString &title, const QString &album, const QStringList &artists,
                const QString &albumArtist = QString(), qint64 year = 2000, const QStringList &genres = {})
{
    Track::Fields fields;
    fields.uri = uri;
    fields.title = title;
    fields.album = album;
    fields.albumArtist = albumArtist;
    fields.year = year;
    fields.timestamp = QDateTime::fromSecsSinceEpoch(1'600'000'000);
    fields.artists = artists;
    fields.genres = genres;
    return Track(std::move(fields));
}

// Keeps order and duplicates, so comparing the result with an expected list also checks how the
// library sorted the items.
template<typename T, typename Name>
QStringList names(const QList<T> &items, Name name)
{
    QStringList result;
    for (const T &item : items)
        result << name(item);
    return result;
}

QStringList albumNames(const QList<Album> &albums)
{
    return names(albums, [](const Album &a) { return a.album(); });
}

} // namespace

class TestMediaLibrary : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after the folder so that, should both be left to the destructor, the library goes
    // before the directory its cache lies in.
    std::unique_ptr<TagReadingLibrary> m_library;

    // Insertion has to finish before populate(), which loads what the database holds at that
    // moment. The returned reference stays valid until cleanup() or another call to this helper
    // replaces the library.
    TagReadingLibrary &library(const QList<Track> &tracks)
    {
        FileSystemMediaLibraryOptions options;
        options.cache = m_dir->path();
        m_library = std::make_unique<TagReadingLibrary>(options, 1);
        testsupport::waitFor(m_library->database().insertTracks(tracks));
        testsupport::waitFor(m_library->populate());
        return *m_library;
    }

    // The rows are chosen to collide: "ABBA" and "Abba" differ only in case, one album artist
    // field holds two names, and one is blank. Several tests compare complete result lists, so a
    // new row containing "ab" or "beat" changes their expectations.
    QList<Track> catalogue() const
    {
        return {
            makeTrack("/m/1.mp3", "Waterloo", "Abba", {"Abba"}, "ABBA", 1974, {"Pop"}),
            makeTrack("/m/2.mp3", "Come Together", "Abbey Road", {"The Beatles"}, "The Beatles", 1969, {"Rock"}),
            makeTrack("/m/3.mp3", "Taxi", "Cab", {"Cabbie"}, "Abba", 1990),
            makeTrack("/m/4.mp3", "Fabulous", "Fab", {"Beat"}, "Fab Four; The Beatles", 1991, {"Beat music"}),
            makeTrack("/m/5.mp3", "the beatles song", "Other", {"Someone"}, "", 1992),
        };
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        // Null when the test built its own library or failed before building one. Disposal is
        // awaited before the object is destroyed, and the folder goes last because QTemporaryDir
        // deletes its contents on destruction.
        if (m_library)
            testsupport::waitFor(m_library->dispose());
        m_library.reset();
        m_dir.reset();
    }

    void cacheFoldersArePrivate()
    {
        // The cache and its covers tell what the user listens to: like the
        // configuration folder, only their owner may enter them.
        FileSystemMediaLibraryOptions options;
        // Neither part of this path exists yet, so the library has to create the folders itself
        // and their mode is its own doing.
        options.cache = m_dir->filePath("config/.Sonarell");
        // With this mask a folder requested with mode 0777 would end up as 0755. Finding 0700
        // below therefore shows that the library restricts access itself rather than inheriting a
        // strict mask.
        const mode_t previous = ::umask(022);
        TagReadingLibrary fresh(options, 1);
        testsupport::waitFor(fresh.refresh());
        QVERIFY(fresh.waitForScan());
        ::umask(previous);
        for (const QString &folder : {options.cache, options.cache + "/Covers"}) {
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
            // st_mode also carries the file type bits; the mask leaves the permissions alone.
            QCOMPARE(int(info.st_mode & 0777), 0700);
        }
        testsupport::waitFor(fresh.dispose());
    }

    void nothingBeforeFirstReload()
    {
        FileSystemMediaLibraryOptions options;
        options.cache = m_dir->path();
        // Constructed but neither populated nor refreshed: lookups must come back empty and
        // progress must read as idle, with no value for done() rather than zero.
        TagReadingLibrary fresh(options, 1);
        QVERIFY(!fresh.lookupTrack(TrackLookupKey{"/m/1.mp3"}));
        QVERIFY(!fresh.lookupAlbum(AlbumLookupKey("Abba", "ABBA", 1974)));
        QVERIFY(!fresh.lookupArtist(ArtistLookupKey{"abba"}));
        QVERIFY(!fresh.lookupGenre(GenreLookupKey{"pop"}));
        QVERIFY(fresh.search("a").size() == 0);
        QCOMPARE(fresh.done(), std::nullopt);
        QCOMPARE(fresh.total(), 0);
        QVERIFY(!fresh.refreshing());
        testsupport::waitFor(fresh.dispose());
    }

    void searchWithLimit()
    {
        TagReadingLibrary &lib = library(catalogue());
        QVERIFY(lib.search(QString()).items().isEmpty());
        QVERIFY(lib.search(QString(), 2).items().isEmpty());

        // Four albums contain "ab", and a limit of 2 lets three through, so "Fab" is dropped. The
        // extra match lets a caller tell that more exist. Tracks and artists have one and two
        // matches and are not cut.
        const SearchResults limited = lib.search("ab", 2);
        // Each kind stops after limit + 1 matches.
        QCOMPARE(albumNames(limited.albums), (QStringList{"Abba", "Abbey Road", "Cab"}));
        QCOMPARE(names(limited.tracks, [](const Track &t) { return t.title(); }), QStringList{"Fabulous"});
        QCOMPARE(names(limited.artists, [](const Artist &a) { return a.artist(); }), (QStringList{"Abba", "Cabbie"}));
        const auto items = limited.items();
        // Three albums, one track and two artists, joined in that order: index 3 is the first item
        // after the albums.
        QCOMPARE(items.size(), 6);
        QCOMPARE(items.first()->kind(), MediaLibraryItemKind::album);
        QCOMPARE(items.at(3)->kind(), MediaLibraryItemKind::track);
        QCOMPARE(items.last()->kind(), MediaLibraryItemKind::artist);

        const SearchResults all = lib.search("AB");
        QCOMPARE(albumNames(all.albums), (QStringList{"Abba", "Abbey Road", "Cab", "Fab"}));
    }

    // The items of a search own their values: the list of a temporary
    // result stays valid after the result is gone.
    void searchItemsOutliveTheirResults()
    {
        // Checked at compile time, since reading through a dangling pointer might still appear to
        // work at run time.
        static_assert(!std::is_pointer_v<decltype(SearchResults().items())::value_type>,
                      "search items must own their values");
        TagReadingLibrary &lib = library(catalogue());
        // The SearchResults temporary is destroyed at the end of this statement; only the item
        // list lives on.
        const auto items = lib.search("ab").items();
        // Whatever the freed result held is overwritten meanwhile.
        QList<QList<Track>> filler;
        for (int i = 0; i < 64; ++i)
            filler.append(QList<Track>(8, makeTrack("/x.mp3", "Filler", "Filler", {"Filler"})));
        QStringList found;
        for (const auto &item : items) {
            // Each downcast relies on kind() naming the item's real type. No playlist is expected,
            // and the "?" would make the comparison fail if one turned up.
            switch (item->kind()) {
            case MediaLibraryItemKind::album: found << static_cast<const Album &>(*item).album(); break;
            case MediaLibraryItemKind::track: found << static_cast<const Track &>(*item).title(); break;
            case MediaLibraryItemKind::artist: found << static_cast<const Artist &>(*item).artist(); break;
            case MediaLibraryItemKind::genre: found << static_cast<const Genre &>(*item).genre(); break;
            case MediaLibraryItemKind::playlist: found << QStringLiteral("?"); break;
            }
        }
        // "Abba" appears twice because it is both an album and an artist.
        QCOMPARE(found, (QStringList{"Abba", "Abbey Road", "Cab", "Fab", "Fabulous", "Abba", "Cabbie"}));
    }

    void searchIgnoresLetterCase()
    {
        TagReadingLibrary &lib = library(catalogue());
        const SearchResults beat = lib.search("BEAT");
        QCOMPARE(names(beat.tracks, [](const Track &t) { return t.title(); }), QStringList{"the beatles song"});
        QCOMPARE(names(beat.artists, [](const Artist &a) { return a.artist(); }), (QStringList{"Beat", "The Beatles"}));
        QCOMPARE(names(beat.genres, [](const Genre &g) { return g.genre(); }), QStringList{"Beat music"});
        // Albums match on their title alone: "Abbey Road" has The Beatles as album artist and is
        // still not found.
        QVERIFY(beat.albums.isEmpty());
    }

    void lookups()
    {
        TagReadingLibrary &lib = library(catalogue());
        QCOMPARE(lib.lookupTrack(TrackLookupKey{"/m/2.mp3"})->title(), QStringLiteral("Come Together"));
        QVERIFY(!lib.lookupTrack(TrackLookupKey{"/m/9.mp3"}));
        QCOMPARE(lib.lookupArtist(ArtistLookupKey{"ABBA"})->artist(), QStringLiteral("Abba"));
        QCOMPARE(lib.lookupGenre(GenreLookupKey{"ROCK"})->genre(), QStringLiteral("Rock"));
        // A key without grouping parameters takes the library's.
        const auto album = lib.lookupAlbum(AlbumLookupKey("Abbey Road", "The Beatles", 1969));
        QVERIFY(album);
        QCOMPARE(album->albumArtist(), QStringLiteral("The Beatles"));
        // The year is part of the default grouping, so 1970 misses the album of 1969.
        QVERIFY(!lib.lookupAlbum(AlbumLookupKey("Abbey Road", "The Beatles", 1970)));

        // Grouping by title alone makes the artist and year of a key irrelevant, so the wrong
        // values below still find the album.
        testsupport::waitFor(lib.setAlbumGroupingParameters({AlbumGroupingParameter::album}));
        QVERIFY(lib.lookupAlbum(AlbumLookupKey("Abbey Road", "Somebody", 1970)));
    }

    void albumArtists_data()
    {
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected");
        // Ascending order meets "Abba" (by ABBA) before "Cab" (by Abba), so the upper-case
        // spelling names the group.
        QTest::newRow("ascending") << true << QStringList{"ABBA", "Fab Four", "The Beatles"};
        // Walked in descending album order, "Cab" (by Abba) comes before "Abba"
        // (by ABBA).
        QTest::newRow("descending") << false << QStringList{"The Beatles", "Fab Four", "Abba"};
    }
    void albumArtists()
    {
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        TagReadingLibrary &lib = library(catalogue());
        // library() has already populated once; this second call reloads the same rows in the
        // direction under test.
        testsupport::waitFor(lib.populate({.albumSortAscending = ascending}));
        QCOMPARE(lib.albumSortAscending(), ascending);
        // ABBA and Abba share one entry under the spelling met first; "A; B"
        // lists the album under both; a blank album artist has no entry.
        const QList<AlbumArtistGroup> groups = lib.albumArtists();
        QCOMPARE(names(groups, [](const AlbumArtistGroup &g) { return g.name; }), expected);
        // Compared in lower case because the group's spelling depends on the direction. Its two
        // albums are "Abba" and "Cab".
        const auto abba = std::find_if(groups.begin(), groups.end(), [](const AlbumArtistGroup &g) { return g.name.toLower() == "abba"; });
        QCOMPARE(albumNames(abba->albums).size(), 2);
        const auto beatles = std::find_if(groups.begin(), groups.end(), [](const AlbumArtistGroup &g) { return g.name == "The Beatles"; });
        // "Abbey Road" and "Fab", the latter through the second name in "Fab Four; The Beatles".
        QCOMPARE(albumNames(beatles->albums).size(), 2);
    }

    void emptyNameGroupGoesLast()
    {
        // Builds the snapshot directly, without a database. The splitter returns its text
        // unchanged, so the blank album artist yields a group with an empty name, which plain
        // string order would put first.
        const LibrarySnapshot snapshot = buildSnapshot(
            {Album("X", "", 0, {}), Album("Y", "b", 0, {}), Album("Z", "A", 0, {})}, {}, {}, {}, {}, true,
            [](const QString &text) { return QStringList{text}; });
        QCOMPARE(names(snapshot.albumArtists, [](const AlbumArtistGroup &g) { return g.name; }), (QStringList{"A", "b", ""}));
    }

    void sortSettingsAreKept()
    {
        TagReadingLibrary &lib = library(catalogue());
        testsupport::waitFor(lib.populate({.trackSortType = TrackSortType::year, .trackSortAscending = false}));
        QCOMPARE(lib.trackSortType(), TrackSortType::year);
        // Years descending put the 1992 track first.
        QCOMPARE(names(lib.tracks(), [](const Track &t) { return t.title(); }).first(), QStringLiteral("the beatles song"));
        // Settings not given keep their stored value.
        testsupport::waitFor(lib.populate({.albumSortType = AlbumSortType::year}));
        QCOMPARE(lib.trackSortType(), TrackSortType::year);
        QVERIFY(!lib.trackSortAscending());
        QCOMPARE(lib.albumSortType(), AlbumSortType::year);
        // Albums by year start with 1969, since the direction was not given and stays ascending.
        QCOMPARE(albumNames(lib.albums()).first(), QStringLiteral("Abbey Road"));
    }

    void unlikeTrackWithLongTitle()
    {
        const QString uri = QStringLiteral("/m/long.mp3");
        TagReadingLibrary &lib = library({makeTrack(uri, QString(300, QLatin1Char('t')), "Album", {"Kestrel"})});
        // The stored hash is that of the whole title; the track read back
        // carries the title cut to 256 characters.
        const auto stored = testsupport::waitFor(lib.database().selectHashByUri(uri));
        QVERIFY(stored);
        // A hash computed from the loaded track would match no stored row, so liking and unliking
        // by URI must work with the stored hash.
        QVERIFY(HashEncoder::trackToHash(*lib.lookupTrack(TrackLookupKey{uri})) != *stored);

        Playlists &playlists = lib.playlists();
        testsupport::waitFor(playlists.refresh());
        testsupport::waitFor(playlists.like(uri));
        QVERIFY(playlists.liked(uri));
        testsupport::waitFor(playlists.unlike(uri));
        QVERIFY(!playlists.liked(uri));
        // Checks the playlist's entries as well as liked(), so an unlike that changed only one of
        // the two would be noticed.
        QVERIFY(testsupport::waitFor(playlists.playlistEntries(playlists.likedPlaylist())).isEmpty());
    }

    void progressFields()
    {
        TagReadingLibrary &lib = library({});
        lib.progress(3, 10, true);
        QCOMPARE(lib.done(), std::optional<qint64>(3));
        QCOMPARE(lib.total(), 10);
        QVERIFY(lib.refreshing());
        // No value means that no count is known, which differs from a count of zero.
        lib.progress(std::nullopt, 0, false);
        QCOMPARE(lib.done(), std::nullopt);
    }
};

// Provides a QCoreApplication without a GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(TestMediaLibrary)
#include "tst_media_library.moc"
