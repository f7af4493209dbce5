// Library navigation over a real library: links from outside the library
// return to it first, unknown keys do nothing, a palette that never comes
// does not hold the page back, and popping stops at the tabs.

#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/localization/localization.h"
#include "app/ui/media_library/library_navigation.h"
#include "app/ui/media_library/track_menu_provider.h"
#include "app/ui/router/route_extras.h"
#include "app/ui/router/router.h"
#include "app/utils/track_menu_providers.h"
#include "platform/async.h"
#include "app/utils/rendering.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

using namespace mediaplayertest;

namespace {
QStringList locations()
{
    QStringList list;
    for (const RouteSnapshot &snapshot : Router::instance().stack())
        list << snapshot.location();
    return list;
}
} // namespace

class TestLibraryNavigation : public QObject
{
    Q_OBJECT

    Environment m_env;

private slots:
    void initTestCase() { m_env.setUp(); }
    void cleanup() { LibraryNavigation::setPaletteProvider({}); }

    void artistFromNowPlayingPopsThenPushes()
    {
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        QVERIFY(!library.artists().isEmpty());
        const QString artist = library.artists().first().artist();
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QVERIFY(router.push(QStringLiteral("/now-playing")));
        testsupport::waitFor(LibraryNavigation::navigateToArtist(library, {artist}));
        QCOMPARE(locations(), QStringList({"/media-library/albums", "/media-library/artist"}));
        auto *extra = qobject_cast<ArtistPathExtra *>(router.snapshot().extra.data());
        QVERIFY(extra);
        QCOMPARE(extra->artist.artist(), artist);
        QVERIFY(!extra->tracks.isEmpty());

        // From a library page nothing is popped.
        const QString genre = library.genres().isEmpty() ? QString() : library.genres().first().genre();
        if (!genre.isEmpty()) {
            testsupport::waitFor(LibraryNavigation::navigateToGenre(library, {genre}));
            QCOMPARE(locations(), QStringList({"/media-library/albums", "/media-library/artist", "/media-library/genre"}));
        }
    }

    void unknownKeyDoesNothing()
    {
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/tracks")));
        QVERIFY(router.push(QStringLiteral("/settings")));
        QSignalSpy changed(&router, &Router::changed);
        testsupport::waitFor(LibraryNavigation::navigateToArtist(library, {QStringLiteral("no such artist")}));
        testsupport::waitFor(LibraryNavigation::navigateToGenre(library, {QStringLiteral("no such genre")}));
        testsupport::waitFor(LibraryNavigation::navigateToAlbum(library, {QStringLiteral("none"), QStringLiteral("none"), 1}));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(router.location(), QStringLiteral("/settings"));
    }

    // A cover whose palette never arrives: the album opens after the bounded
    // wait, without colours.
    void neverLoadingPaletteStillOpens()
    {
        if (!rendering::isMaterial2())
            QSKIP("the palette step runs under Material 2 only");
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        QVERIFY(!library.albums().isEmpty());
        const medialibrary::Album album = library.albums().first();
        int asked = 0;
        LibraryNavigation::setPaletteProvider(
            [&asked](const medialibrary::MediaLibraryItem &) -> QCoro::Task<std::optional<QList<QColor>>> {
                ++asked;
                QTimer never;
                never.setSingleShot(true);
                never.start(std::chrono::minutes(10));
                co_await qCoro(&never, &QTimer::timeout);
                co_return QList<QColor>{Qt::red};
            });
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QElapsedTimer clock;
        clock.start();
        testsupport::waitFor(LibraryNavigation::navigateToAlbum(
            library, {album.album(), album.albumArtist(), album.year()}));
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(asked, 1);
        QCOMPARE(router.location(), QStringLiteral("/media-library/album"));
        auto *extra = qobject_cast<AlbumPathExtra *>(router.snapshot().extra.data());
        QVERIFY(extra);
        QVERIFY(!extra->palette.has_value());
    }

    // Ten items on the desktop: share is never offered, the timed-lyrics
    // item waits for the lyrics store.
    // During a scan a track's refresh is refused with the warning; the track
    // stays in the library.
    void refreshRefusedWhileScanning()
    {
        testsupport::waitFor(Localization::ensureInitialized(Localization::fallbackLanguage()));
        QList<std::pair<QString, QString>> messages;
        TrackMenus::setMessagePresenter([&messages](QString title, QString text) -> QCoro::Task<> {
            messages << std::pair{title, text};
            co_return;
        });
        auto restore = qScopeGuard([] { TrackMenus::setMessagePresenter({}); });
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        const QString file = m_env.files.value('B');
        QVERIFY(library.lookupTrack({file}));
        TrackMenuProvider provider;
        provider.setUri(file);
        QCOMPARE(provider.uri(), file);
        platform::runDetached(library.refresh(), QStringLiteral("test scan"));
        QVERIFY(library.refreshing() || library.scanning());
        testsupport::waitFor(provider.run(int(TrackMenuProvider::Action::refresh)));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).first, Localization::instance().WARNING);
        QCOMPARE(messages.at(0).second, Localization::instance().MEDIA_LIBRARY_REFRESHING_DIALOG_SUBTITLE);
        QVERIFY(library.lookupTrack({file}));
        QTRY_VERIFY_WITH_TIMEOUT(!library.refreshing() && !library.scanning(), 60000);
        QVERIFY(library.lookupTrack({file}));

        // Once the scan is over the refresh runs: the track is read again.
        messages.clear();
        testsupport::waitFor(provider.run(int(TrackMenuProvider::Action::refresh)));
        QVERIFY(messages.isEmpty());
        QVERIFY(library.lookupTrack({file}));
    }

    void trackMenuItems()
    {
        const QVariantList items = TrackMenuProvider::popupMenuItems();
        QCOMPARE(items.size(), 10);
        QList<int> values;
        for (const QVariant &item : items)
            values << item.toMap().value("value").toInt();
        QCOMPARE(values, QList<int>({0, 1, 2, 3, 4, 7, 8, 9, 10, 11}));
    }

    void showArtists_data()
    {
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<QString>("location"); // after the action
        QTest::addColumn<bool>("asks");
        QTest::newRow("none: the entry of the empty name, or nothing") << QStringList{} << "" << false;
        QTest::newRow("one: that artist") << QStringList{"first"} << "/media-library/artist" << false;
        QTest::newRow("two: asks which") << QStringList{"x", "y"} << "/media-library/tracks" << true;
    }
    void showArtists()
    {
        QFETCH(QStringList, artists);
        QFETCH(QString, location);
        QFETCH(bool, asks);
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/tracks")));
        QStringList names = artists;
        if (names.value(0) == QStringLiteral("first"))
            names[0] = library.artists().first().artist();
        const bool emptyKnown = library.lookupArtist({QString()}).has_value();
        if (location.isEmpty())
            location = emptyKnown ? QStringLiteral("/media-library/artist") : QStringLiteral("/media-library/tracks");
        TrackMenuProvider provider;
        provider.setTrack(medialibrary::Track(medialibrary::Track::Fields{.uri = QStringLiteral("/x.flac"), .artists = names}));
        QSignalSpy ask(&provider, &TrackMenuProvider::chooseArtistRequested);
        testsupport::waitFor(provider.run(int(TrackMenuProvider::Action::showArtists)));
        QTRY_COMPARE(router.location(), location);
        QCOMPARE(ask.count(), asks ? 1 : 0);
        if (asks)
            QCOMPARE(ask.at(0).at(1).toStringList(), names);
    }

    void popStopsAtTabs_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::newRow("albums") << QStringLiteral("/media-library/albums");
        QTest::newRow("folders") << QStringLiteral("/media-library/folders");
        QTest::newRow("search") << QStringLiteral("/media-library/search?query=a");
    }
    void popStopsAtTabs()
    {
        QFETCH(QString, tab);
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/tracks")));
        QVERIFY(router.push(tab));
        const QString artist = library.artists().first().artist();
        testsupport::waitFor(LibraryNavigation::navigateToArtist(library, {artist}));
        testsupport::waitFor(LibraryNavigation::navigateToArtist(library, {artist}));
        QCOMPARE(router.stack().size(), 4);
        LibraryNavigation::recursivelyPopNavigator();
        QCOMPARE(locations(), QStringList({"/media-library/tracks", tab}));
    }
};

QTEST_MAIN(TestLibraryNavigation)
#include "tst_library_navigation.moc"
