// The library frame's header and buttons over a real library and real
// settings: sort changes applied then stored (and not stored when the library
// fails), play all, the single rescan, playing a picked address and opening a
// picked file in the tag editor.

#include "app/localization/localization.h"
#include "app/mappers/track_mappers.h"
#include "app/utils/library_chrome/tests/chrome_fixture.h"

#include <QSignalSpy>
#include <QTest>

using chrometest::makeTrack;
using medialibrary::TrackSortType;

// Tests that need a library call start() and drive the LibraryChrome singleton through the
// fixture; those of static functions do without. The singleton is shared by all tests, so each one
// relies on cleanup() having detached the fixture before it.
class LibraryChromeTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<chrometest::Fixture> m_fixture;

    // Makes a running fixture and attaches it to the singleton; call it once per test, as the
    // returned reference lasts until cleanup(). The default three tracks are Beta0 (2003), Alpha0
    // (2002) and Gamma0 (2001), so title and year order can be told apart.
    chrometest::Fixture &start(int count = 3)
    {
        m_fixture = std::make_unique<chrometest::Fixture>();
        QList<medialibrary::Track> tracks;
        const QStringList titles = {QStringLiteral("Beta"), QStringLiteral("Alpha"), QStringLiteral("Gamma")};
        for (int i = 0; i < count; ++i)
            tracks << makeTrack(i, titles.value(i % 3) + QString::number(i / 3), 2000 + (count - i));
        m_fixture->start(tracks);
        LibraryChrome::instance().setDependencies(m_fixture->dependencies());
        return *m_fixture;
    }

    static QStringList titles(const medialibrary::MediaLibrary &library)
    {
        QStringList list;
        for (const auto &track : library.tracks())
            list << track.title();
        return list;
    }

private slots:
    // Qt Test runs this after every test function and data row, also when a failed check has
    // returned early, so the fixture is stopped in each case. It is null after tests that never
    // called start().
    void cleanup()
    {
        if (m_fixture)
            m_fixture->stop();
        m_fixture.reset();
    }

    // The position in each list is the index that setSortType() takes: 2 on the tracks tab is
    // YEAR, 3 on the albums tab is ALBUM_ARTIST.
    void sortLabels_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("albums") << "albums" << QStringList{"A_TO_Z", "DATE_ADDED", "YEAR", "ALBUM_ARTIST"};
        QTest::newRow("tracks") << "tracks" << QStringList{"A_TO_Z", "DATE_ADDED", "YEAR"};
        QTest::newRow("artists") << "artists" << QStringList{"A_TO_Z", "DATE_ADDED"};
        QTest::newRow("genres") << "genres" << QStringList{"A_TO_Z", "DATE_ADDED"};
        QTest::newRow("folders") << "folders" << QStringList{"A_TO_Z", "DATE_ADDED"};
        QTest::newRow("playlists") << "playlists" << QStringList{};
    }
    void sortLabels()
    {
        QFETCH(QString, tab);
        QFETCH(QStringList, labels);
        QCOMPARE(LibraryChrome::sortLabels(tab), labels);
    }

    // The mobile sheet offers the desktop's options, without the albums'
    // album-artist order unless that order is the one in use.
    void mobileSortLabels()
    {
        QCOMPARE(LibraryChrome::mobileSortLabels(QStringLiteral("albums")), (QStringList{"A_TO_Z", "DATE_ADDED", "YEAR"}));
        // Index 2 is YEAR, which the short list already holds, so nothing is added; only index 3
        // below brings the album-artist order back.
        QCOMPARE(LibraryChrome::mobileSortLabels(QStringLiteral("albums"), 2), (QStringList{"A_TO_Z", "DATE_ADDED", "YEAR"}));
        QCOMPARE(LibraryChrome::mobileSortLabels(QStringLiteral("albums"), 3),
                 (QStringList{"A_TO_Z", "DATE_ADDED", "YEAR", "ALBUM_ARTIST"}));
        // Index 3 matters on the albums tab alone; the tracks tab has no such option and keeps its
        // three.
        QCOMPARE(LibraryChrome::mobileSortLabels(QStringLiteral("tracks"), 3), LibraryChrome::sortLabels(QStringLiteral("tracks")));
        QCOMPARE(LibraryChrome::mobileSortLabels(QStringLiteral("tracks")), LibraryChrome::sortLabels(QStringLiteral("tracks")));
        QCOMPARE(LibraryChrome::mobileSortLabels(QStringLiteral("folders")), (QStringList{"A_TO_Z", "DATE_ADDED"}));
        QVERIFY(LibraryChrome::mobileSortLabels(QStringLiteral("playlists")).isEmpty());
    }

    // The navigation bar's labels show only while none is longer than 10
    // characters, whichever of them sorts last.
    void navigationLabels_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<bool>("shown");
        QTest::newRow("en_US") << QStringList{"Albums", "Tracks", "Artists", "Genres", "Folders", "Playlists"} << true;
        // The limit itself: "Abcdefghij" has exactly 10 characters and is still allowed.
        QTest::newRow("ten characters") << QStringList{"Albums", "Abcdefghij"} << true;
        // The 15-character label sorts before the others, so a check of the last label alone would
        // miss it.
        QTest::newRow("long label sorts first") << QStringList{"Albumsammlungen", "Titel", "Zeit"} << false;
        QTest::newRow("long label sorts last") << QStringList{"Alben", "Wiedergabelisten"} << false;
        // An empty list holds no label that is too long, so the answer is true.
        QTest::newRow("none") << QStringList{} << true;
    }
    void navigationLabels()
    {
        QFETCH(QStringList, labels);
        QFETCH(bool, shown);
        QCOMPARE(LibraryChrome::navigationLabelsShown(labels), shown);
    }

    // The mobile header's count: the ONE_ form for exactly one item, the N_
    // form (with the number) for none or several.
    void countTexts_data()
    {
        QTest::addColumn<int>("tracks");
        QTest::addColumn<QString>("tracksText");
        QTest::addColumn<QString>("albumsText");
        QTest::newRow("none") << 0 << "0 tracks" << "0 albums";
        QTest::newRow("one") << 1 << "1 track" << "1 album";
        // makeTrack() gives tracks 0 and 1 different albums, so two tracks make two albums.
        QTest::newRow("two") << 2 << "2 tracks" << "2 albums";
    }
    void countTexts()
    {
        QFETCH(int, tracks);
        QFETCH(QString, tracksText);
        QFETCH(QString, albumsText);
        // The count texts are localised, so a language has to be loaded before they are read.
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
        start(tracks);
        // Compared in lower case, so the capitals used in the language file do not matter.
        QCOMPARE(LibraryChrome::instance().countText(QStringLiteral("tracks")).toLower(), tracksText);
        QCOMPARE(LibraryChrome::instance().countText(QStringLiteral("albums")).toLower(), albumsText);
        QVERIFY(LibraryChrome::instance().countText(QStringLiteral("playlists")).isEmpty());
    }

    void sortChoiceReordersAndStores()
    {
        auto &f = start();
        // Title order, although Beta0 was inserted first: this is the order before any choice,
        // against which the changes below show.
        QCOMPARE(titles(*f.library), (QStringList{"Alpha0", "Beta0", "Gamma0"}));
        testsupport::waitFor(LibraryChrome::instance().setSortType(QStringLiteral("tracks"), 2));
        // Year: the tracks were given falling years.
        QCOMPARE(f.library->trackSortType(), TrackSortType::year);
        // Ascending by year: Gamma0 is from 2001, Alpha0 from 2002 and Beta0 from 2003.
        QCOMPARE(titles(*f.library), (QStringList{"Gamma0", "Alpha0", "Beta0"}));
        QCOMPARE(f.configuration->mediaLibraryTrackSortType(), TrackSortType::year);
        QCOMPARE(LibraryChrome::instance().sortIndex(QStringLiteral("tracks")), 2);

        testsupport::waitFor(LibraryChrome::instance().setSortAscending(QStringLiteral("tracks"), false));
        // The year order stays chosen and only its direction turns, so the list is exactly
        // reversed.
        QCOMPARE(titles(*f.library), (QStringList{"Beta0", "Alpha0", "Gamma0"}));
        QCOMPARE(f.configuration->mediaLibraryTrackSortAscending(), false);
        QVERIFY(!LibraryChrome::instance().sortAscending(QStringLiteral("tracks")));
        // The other tabs' directions are untouched.
        QCOMPARE(f.configuration->mediaLibraryAlbumSortAscending(), true);

        // Reopened settings read what was stored.
        Configuration reread(f.configuration->directory());
        testsupport::waitFor(reread.refresh());
        QCOMPARE(reread.mediaLibraryTrackSortType(), TrackSortType::year);
        QCOMPARE(reread.mediaLibraryTrackSortAscending(), false);
    }

    // Only the setting and the index read back from it are checked, since this sort does not
    // reorder the library's track list. Index 1, DATE_ADDED, is stored as timestamp.
    void foldersSortIsStored()
    {
        auto &f = start();
        testsupport::waitFor(LibraryChrome::instance().setSortType(QStringLiteral("folders"), 1));
        testsupport::waitFor(LibraryChrome::instance().setSortAscending(QStringLiteral("folders"), false));
        QCOMPARE(f.configuration->mediaLibraryFolderFileExplorerSortType(), FileExplorerSortType::timestamp);
        QCOMPARE(f.configuration->mediaLibraryFolderFileExplorerSortAscending(), false);
        QCOMPARE(LibraryChrome::instance().sortIndex(QStringLiteral("folders")), 1);
    }

    void failingPopulateKeepsTheSetting()
    {
        auto &f = start();
        // Set only after start(), which populates the library itself and would fail otherwise.
        f.library->failPopulate = true;
        QSignalSpy failed(&LibraryChrome::instance(), &LibraryChrome::failed);
        // Index 3 is a valid option of the albums tab, so the failure comes from the library and
        // not from the index. The wait returns normally because the error goes to failed() and not
        // to the caller.
        testsupport::waitFor(LibraryChrome::instance().setSortType(QStringLiteral("albums"), 3));
        QCOMPARE(failed.size(), 1);
        // The announced message carries the text of the exception thrown by populate().
        QVERIFY(failed.first().first().toString().contains(QStringLiteral("could not be read")));
        // Still the sort of fresh settings: storing comes after applying, and applying failed.
        QCOMPARE(f.configuration->mediaLibraryAlbumSortType(), medialibrary::AlbumSortType::album);
        // The direction follows the same path: a second failure is announced and the stored
        // direction stays ascending.
        testsupport::waitFor(LibraryChrome::instance().setSortAscending(QStringLiteral("albums"), false));
        QCOMPARE(failed.size(), 2);
        QCOMPARE(f.configuration->mediaLibraryAlbumSortAscending(), true);
    }

    void playAll_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("shuffle");
        QTest::newRow("in order") << 3 << false;
        QTest::newRow("shuffled") << 3 << true;
        QTest::newRow("empty library") << 0 << false;
    }
    void playAll()
    {
        QFETCH(int, count);
        QFETCH(bool, shuffle);
        auto &f = start(count);
        QCOMPARE(LibraryChrome::instance().canPlayAll(), count > 0);
        QCOMPARE(LibraryChrome::instance().playAll(shuffle), count > 0);
        // playAll() answers at once while the opening runs as a task, so the record is waited for.
        QTRY_COMPARE(f.opened.size(), count > 0 ? 1 : 0);
        // Leaves time for an unwanted call to arrive: a second opening, or any opening at all for
        // the empty library, where the check above passes immediately.
        QTest::qWait(20);
        QCOMPARE(f.opened.size(), count > 0 ? 1 : 0);
        // Nothing was recorded for the empty library, and first() needs a list that is not empty.
        if (count == 0)
            return;
        QCOMPARE(f.shuffled.first(), shuffle);
        // The shuffled row expects the same items in the same order: LibraryChrome passes the flag
        // on and leaves the shuffling to open.
        QCOMPARE(f.opened.first().size(), count);
        // In the library's current order.
        QCOMPARE(f.opened.first().first().uri, f.library->tracks().first().uri());
        QCOMPARE(f.opened.first().first().title, QStringLiteral("Alpha0"));
    }

    // Compares the list conversion with the mapper item by item through their JSON text, so a
    // difference in any field written there shows.
    void playablesAsTheMapperMakesThem()
    {
        QList<medialibrary::Track> tracks;
        // Every fourth track (0, 4, 8 and so on) has year 0, the others 1990 to 1992. Artists
        // repeat after 20 tracks and genres after 5, so several tracks share the same values.
        for (int i = 0; i < 30; ++i)
            tracks << makeTrack(i, QStringLiteral("T%1").arg(i), i % 4 == 0 ? 0 : 1990 + i % 3);
        // A track with nothing but its address, to cover the fields left at their defaults.
        medialibrary::Track::Fields bare;
        bare.uri = QStringLiteral("/music/bare.mp3");
        tracks << medialibrary::Track(bare);
        const QList<Playable> playables = LibraryChrome::toPlayables(tracks);
        QCOMPARE(playables.size(), tracks.size());
        for (qsizetype i = 0; i < tracks.size(); ++i)
            QCOMPARE(playables.at(i).toJsonText(), TrackMappers::toPlayable(tracks.at(i)).toJsonText());
    }

    void secondRefreshPressIsRefused()
    {
        auto &f = start();
        QSignalSpy failed(&LibraryChrome::instance(), &LibraryChrome::failed);
        QVERIFY(LibraryChrome::instance().refreshAvailable());
        QVERIFY(LibraryChrome::instance().refresh());
        // Hidden from the press on, before the library says it refreshes.
        QVERIFY(!LibraryChrome::instance().refreshAvailable());
        // The second press comes before the event loop has run again, and must be refused on the
        // strength of the first request alone.
        QVERIFY(!LibraryChrome::instance().refresh());
        // The button returns once the rescan has ended; the count below then shows that the
        // refused press started none.
        QTRY_VERIFY(LibraryChrome::instance().refreshAvailable());
        QCOMPARE(f.library->refreshes, 1);
        QCOMPARE(failed.size(), 0);
    }

    void playFileOrAddress_data()
    {
        QTest::addColumn<QVariant>("picked");
        QTest::addColumn<bool>("playFails");
        QTest::addColumn<QStringList>("played");
        QTest::addColumn<int>("errors");
        QTest::newRow("address") << QVariant("https://radio.example/stream") << false
                                 << QStringList{"https://radio.example/stream"} << 0;
        // An invalid QVariant stands for a dismissed picker and becomes nullopt in the test:
        // nothing is played, and that is not an error.
        QTest::newRow("dismissed") << QVariant() << false << QStringList{} << 0;
        // The request is recorded before the task fails, so the address appears in played and one
        // error is announced.
        QTest::newRow("play fails") << QVariant("/missing.flac") << true << QStringList{"/missing.flac"} << 1;
    }
    void playFileOrAddress()
    {
        QFETCH(QVariant, picked);
        QFETCH(bool, playFails);
        QFETCH(QStringList, played);
        QFETCH(int, errors);
        auto &f = start();
        f.resource = picked.isValid() ? std::optional<QString>(picked.toString()) : std::nullopt;
        f.playFails = playFails;
        QSignalSpy failed(&LibraryChrome::instance(), &LibraryChrome::failed);
        // Returns normally in the failing row too, since the exception is turned into failed().
        testsupport::waitFor(LibraryChrome::instance().playFileOrUrl(QStringLiteral("Open")));
        QCOMPARE(f.played, played);
        QCOMPARE(failed.size(), errors);
    }

    void editTagsReachesTheEditorIntact_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "/music/a.flac";
        // These characters have a meaning in a location: # starts a fragment, & separates
        // parameters and % starts an escape. The path only survives if it is encoded when pushed
        // and decoded when read.
        QTest::newRow("space, non-ASCII, hash") << QString::fromUtf8("/music/Björk – Jóga #2 & 50%.mp3");
        // A + can be read back as a space, and a ? starts the query.
        QTest::newRow("plus and question mark") << "/music/a+b?.ogg";
    }
    void editTagsReachesTheEditorIntact()
    {
        QFETCH(QString, path);
        auto &f = start();
        f.file = path;
        testsupport::waitFor(LibraryChrome::instance().editTags());
        const RouteSnapshot top = f.router.snapshot();
        QCOMPARE(top.path, QStringLiteral("/tag-editor"));
        QCOMPARE(top.queryParameters.value(QStringLiteral("resource")), path);
        // An unescaped & would cut the path in two and add a second parameter.
        QCOMPARE(top.queryParameters.size(), 1);
    }

    void editTagsOffersAudioOnly()
    {
        auto &f = start();
        // The fixture's file is left empty, so the picker answers as if dismissed, yet the types
        // it was offered are still recorded.
        testsupport::waitFor(LibraryChrome::instance().editTags());
        QVERIFY(f.offeredTypes.contains(QStringLiteral("FLAC")));
        QVERIFY(f.offeredTypes.contains(QStringLiteral("OPUS")));
        for (const char *playlist : {"M3U", "WPL", "ZPL"})
            QVERIFY2(!f.offeredTypes.contains(QLatin1String(playlist)), playlist);
        // Nothing chosen: nothing pushed.
        QCOMPARE(f.router.location(), QStringLiteral("/media-library/tracks"));
    }
};

QTEST_MAIN(LibraryChromeTest)
#include "tst_library_chrome.moc"
