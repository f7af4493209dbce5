// The router: locations to navigators and page keys, the "/" redirect, the
// refusal of detail locations without their data, query encoding and the
// snapshot value.

#include "app/ui/router/route_extras.h"
#include "app/ui/router/route_snapshot.h"
#include "app/ui/router/router.h"

#include <QSignalSpy>
#include <QTest>

// Drives routers through go, push and pop and reads the outcome back from the page lists, the
// stack and the snapshot. Tests that navigate build their own parentless Router, so no stack
// carries over from one data row to the next. Views are compared by name only and nothing is
// drawn. The metatype declaration lets a Navigator stand as a column in a data table.
Q_DECLARE_METATYPE(Router::Navigator)

namespace {

// Takes the last page of the root or home list, so that list must not be empty. The library has
// one current page instead of a list. The caller checks the result, because the cast gives nullptr
// for anything that is not a RoutePage.
RoutePage *top(Router &router, Router::Navigator navigator)
{
    // There is no default branch, so a compiler with switch warnings can point out a navigator
    // added later.
    switch (navigator) {
    case Router::Navigator::Root:
        return qobject_cast<RoutePage *>(router.rootPages().last());
    case Router::Navigator::Home:
        return qobject_cast<RoutePage *>(router.homePages().last());
    case Router::Navigator::Library:
        return router.libraryPage();
    }
    return nullptr;
}

// Keeps the order of the list, bottom page first. Each entry must be a RoutePage, since the cast
// is dereferenced unchecked.
QStringList keys(const QList<QObject *> &pages)
{
    QStringList list;
    for (QObject *page : pages)
        list << qobject_cast<RoutePage *>(page)->key();
    return list;
}

} // namespace

class RouterTest : public QObject
{
    Q_OBJECT

private slots:
    void locationToNavigator_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("withAlbumExtra");
        QTest::addColumn<Router::Navigator>("navigator");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("key"); // empty: a key of its own per push

        QTest::newRow("tab") << "/media-library/tracks" << false << Router::Navigator::Library << "TracksScreen" << "/media-library/tracks";
        // The key loses the trailing slash, so both spellings of a tab lead to the same page key.
        QTest::newRow("tab, trailing slash") << "/media-library/genres/" << false << Router::Navigator::Library << "GenresScreen" << "/media-library/genres";
        // The query belongs to the key and stays percent-encoded there: "a b" appears as a%20b.
        QTest::newRow("search keyed by query") << "/media-library/search?query=a%20b" << false << Router::Navigator::Library << "SearchScreen" << "/media-library/search?query=a%20b";
        QTest::newRow("album detail") << "/media-library/album" << true << Router::Navigator::Home << "AlbumScreen" << "";
        QTest::newRow("now playing") << "/now-playing" << false << Router::Navigator::Root << "NowPlayingScreen" << "";
        QTest::newRow("now playing lyrics") << "/now-playing-lyrics" << false << Router::Navigator::Root << "NowPlayingLyricsScreen" << "";
        QTest::newRow("settings") << "/settings" << false << Router::Navigator::Root << "SettingsScreen" << "";
        QTest::newRow("file info") << "/file-info?resource=%2Fa.flac" << false << Router::Navigator::Root << "FileInfoScreen" << "";
        // An unknown location is not refused. The push succeeds and puts NotFoundPage on the root
        // navigator, unlike a known detail location without its data, which leaves the stack
        // alone.
        QTest::newRow("unknown") << "/no/such/place" << false << Router::Navigator::Root << "NotFoundPage" << "";
        QTest::newRow("library frame itself") << "/media-library" << false << Router::Navigator::Root << "NotFoundPage" << "";
        QTest::newRow("relative text") << "media-library/albums" << false << Router::Navigator::Root << "NotFoundPage" << "";
    }

    void locationToNavigator()
    {
        QFETCH(QString, location);
        QFETCH(bool, withAlbumExtra);
        QFETCH(Router::Navigator, navigator);
        QFETCH(QString, view);
        QFETCH(QString, key);

        Router router(nullptr);
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        // Only the album row needs an extra. It is created without a parent and handed over with
        // the push; extraLivesWhileHeld checks when such an object is destroyed.
        QVERIFY(router.push(location, withAlbumExtra ? new AlbumPathExtra : nullptr));
        QCOMPARE(router.navigator(), navigator);
        RoutePage *page = top(router, navigator);
        QVERIFY(page);
        QCOMPARE(page->view(), view);
        // A key made per push cannot be known beforehand, so only its prefix is compared.
        if (key.isEmpty())
            QVERIFY(page->key().startsWith(QStringLiteral("page-")));
        else
            QCOMPARE(page->key(), key);
        // The albums tab lies beneath whatever was pushed, even when the push was another library
        // tab.
        QVERIFY(router.canPop());
    }

    void pushesKeepNavigatorsApart()
    {
        Router router(nullptr);
        QSignalSpy changed(&router, &Router::changed);
        router.go(QStringLiteral("/media-library/albums"));
        // A library tab appears in neither list: the root holds only the home shell, and home only
        // the library shell.
        QCOMPARE(keys(router.rootPages()), QStringList{Router::homeShellKey});
        QCOMPARE(keys(router.homePages()), QStringList{Router::libraryShellKey});

        router.push(QStringLiteral("/media-library/album"), new AlbumPathExtra);
        QCOMPARE(router.rootPages().size(), 1);
        QCOMPARE(router.homePages().size(), 2);

        router.push(QStringLiteral("/now-playing"));
        QCOMPARE(router.rootPages().size(), 2);
        QCOMPARE(router.location(), QStringLiteral("/now-playing"));

        // A detail page pushed while the now-playing page covers the library
        // would stay unseen: the covering page goes first.
        router.push(QStringLiteral("/media-library/artist"), new ArtistPathExtra);
        // Now-playing has left the root, while home holds the library shell, album and artist. The
        // stack also counts three, but there the first entry is the albums tab.
        QCOMPARE(router.rootPages().size(), 1);
        QCOMPARE(router.homePages().size(), 3);
        QCOMPARE(router.stack().size(), 3);

        QVERIFY(router.pop());
        QVERIFY(router.pop());
        // The last entry cannot be popped, so the location below is still the albums tab.
        QVERIFY(!router.pop());
        QCOMPARE(router.location(), QStringLiteral("/media-library/albums"));
        // One go, three pushes and two successful pops make six. The push that also removed
        // now-playing counts once, and the refused pop adds nothing.
        QCOMPARE(changed.count(), 6);
    }

    void rootLocationWithoutLibrary()
    {
        Router router(nullptr);
        router.go(QStringLiteral("/settings"));
        // Going straight to a root location leaves no home shell underneath, so settings is the
        // only root page and there is nothing to pop to.
        QCOMPARE(router.rootPages().size(), 1);
        QCOMPARE(qobject_cast<RoutePage *>(router.rootPages().first())->path(), QStringLiteral("/settings"));
        QVERIFY(!router.canPop());
        // The library frame still has a tab ready.
        QCOMPARE(router.libraryPage()->path(), QStringLiteral("/media-library/albums"));
    }

    void refusesDetailWithoutData_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("extraType");
        QTest::newRow("album, no extra") << "/media-library/album" << "";
        // An extra of the wrong type must be refused just like none at all.
        QTest::newRow("album, artist extra") << "/media-library/album" << "ArtistPathExtra";
        QTest::newRow("artist, no extra") << "/media-library/artist" << "";
        QTest::newRow("genre, no extra") << "/media-library/genre" << "";
        QTest::newRow("playlist, no extra") << "/media-library/playlist" << "";
        QTest::newRow("search items, no extra") << "/media-library/search-items" << "";
        QTest::newRow("missing folders, no extra") << "/inaccessible-directories" << "";
        QTest::newRow("file info, no resource") << "/file-info" << "";
        // The parameter is present but empty, which counts as having no resource.
        QTest::newRow("tag editor, empty resource") << "/tag-editor?resource=" << "";
    }

    void refusesDetailWithoutData()
    {
        QFETCH(QString, location);
        QFETCH(QString, extraType);
        Router router(nullptr);
        router.go(QStringLiteral("/media-library/tracks"));
        // The spy starts after the first go, so any signal it records comes from the refused
        // calls.
        QSignalSpy changed(&router, &Router::changed);
        QObject *extra = extraType == QStringLiteral("ArtistPathExtra") ? new ArtistPathExtra : nullptr;
        QVERIFY(!router.push(location, extra));
        // This go passes no extra, so in the artist row only the push above tests the wrong type.
        QVERIFY(!router.go(location));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(router.location(), QStringLiteral("/media-library/tracks"));
        QCOMPARE(router.stack().size(), 1);
    }

    void rootRedirect_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QString>("expected");
        const QStringList defaults{"albums", "tracks", "artists", "folders", "playlists"};
        QTest::newRow("default") << "albums" << defaults << "/media-library/albums";
        QTest::newRow("stored playlists") << "playlists" << defaults << "/media-library/playlists";
        QTest::newRow("bogus") << "bogus" << defaults << "/media-library/albums";
        QTest::newRow("empty") << "" << defaults << "/media-library/albums";
        QTest::newRow("hidden tab") << "genres" << defaults << "/media-library/albums";
        // The visible list starts with playlists, yet folders is expected: the fallback is not
        // simply the first entry of that list.
        QTest::newRow("hidden tab, albums hidden too") << "genres" << QStringList{"playlists", "folders"} << "/media-library/folders";
        QTest::newRow("path-like text") << "../settings" << defaults << "/media-library/albums";
        // With no visible tab at all, albums is still the target, and the stored tracks is
        // ignored.
        QTest::newRow("nothing visible") << "tracks" << QStringList{} << "/media-library/albums";
    }

    void rootRedirect()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, visible);
        QFETCH(QString, expected);
        Router router(nullptr);
        // The provider has to be set before go, which resolves "/" from the stored tab and the
        // visible ones.
        router.setTabSettingsProvider([=] { return Router::TabSettings{stored, visible}; });
        QVERIFY(router.go(QStringLiteral("/")));
        QCOMPARE(router.location(), expected);
        QCOMPARE(router.navigator(), Router::Navigator::Library);
    }

    void resourceRoundTrip_data()
    {
        QTest::addColumn<QString>("resource");
        // Unencoded, & would end the value, # would start a fragment and + would be read back as a
        // space.
        QTest::newRow("symbols") << QStringLiteral("/music/a&b#c%d?e+f=g.flac");
        QTest::newRow("space and non-ASCII") << QStringLiteral("/music/Motörhead — Ace of Spades.mp3");
        // The name itself contains %25. Decoding it once too often would turn "100%25 pure" into
        // "100% pure".
        QTest::newRow("percent sequence") << QStringLiteral("/music/100%25 pure.ogg");
        QTest::newRow("address") << QStringLiteral("https://example.com/a.mp3?x=1&y=2#t");
    }

    void resourceRoundTrip()
    {
        QFETCH(QString, resource);
        const QString location = RouteSnapshot::makeLocation(QStringLiteral("/tag-editor"), {{QStringLiteral("resource"), resource}});
        Router router(nullptr);
        router.go(QStringLiteral("/media-library/albums"));
        QVERIFY(router.push(location));
        QCOMPARE(router.snapshot().path, QStringLiteral("/tag-editor"));
        QCOMPARE(router.snapshot().queryParameters.value(QStringLiteral("resource")), resource);
        QCOMPARE(router.location(), location);
        // The same text read back from the location alone.
        QCOMPARE(RouteSnapshot::parse(router.location()).queryParameters.value(QStringLiteral("resource")), resource);

        // The same value now goes through go and a library location, so encoding does not depend
        // on the page or on how it was reached.
        const QString search = RouteSnapshot::makeLocation(QStringLiteral("/media-library/search"), {{QStringLiteral("query"), resource}});
        router.go(search);
        QCOMPARE(router.snapshot().queryParameters.value(QStringLiteral("query")), resource);
    }

    void plusInQueryIsSpace()
    {
        // Since + is read as a space, makeLocation has to encode a real plus; the symbols row with
        // e+f covers that direction.
        QCOMPARE(RouteSnapshot::parse(QStringLiteral("/media-library/search?query=a+b")).queryParameters.value("query"),
                 QStringLiteral("a b"));
    }

    void snapshotEquality()
    {
        auto *extra = new AlbumPathExtra;
        const QSharedPointer<QObject> handle = routeextras::adopt(extra);
        // Two separate shared pointers made from one raw pointer would each delete the object, so
        // adopting it again must give the existing handle.
        QCOMPARE(routeextras::adopt(extra), handle); // one handle per object

        RouteSnapshot a{QStringLiteral("/media-library/album"), {}, handle};
        // The parameters go in as b, a here and as a, b below. Neither equality nor the hash may
        // depend on that order.
        a.queryParameters.insert(QStringLiteral("b"), QStringLiteral("2"));
        a.queryParameters.insert(QStringLiteral("a"), QStringLiteral("1"));
        RouteSnapshot b{QStringLiteral("/media-library/album"), {}, handle};
        b.queryParameters.insert(QStringLiteral("a"), QStringLiteral("1"));
        b.queryParameters.insert(QStringLiteral("b"), QStringLiteral("2"));
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));

        RouteSnapshot otherExtra = b;
        // A second default-made AlbumPathExtra already makes the snapshots differ, though nothing
        // was set on either object.
        otherExtra.extra = routeextras::adopt(new AlbumPathExtra);
        QVERIFY(a != otherExtra);

        RouteSnapshot otherQuery = b;
        otherQuery.queryParameters[QStringLiteral("a")] = QStringLiteral("3");
        QVERIFY(a != otherQuery);

        RouteSnapshot otherPath = b;
        otherPath.path = QStringLiteral("/media-library/artist");
        QVERIFY(a != otherPath);

        // Parameters print sorted by name although b was inserted first. Only the start is
        // compared, so text after the extra's type name is left open.
        QVERIFY(a.toString().startsWith(QStringLiteral("RouteSnapshot(path: /media-library/album, queryParameters: {a: 1, b: 2}, extra: AlbumPathExtra")));
    }

    void extraLivesWhileHeld()
    {
        // A QPointer becomes null when its object is destroyed, which lets the test watch the
        // extra without keeping it alive.
        QPointer<QObject> extra = new AlbumPathExtra;
        {
            Router router(nullptr);
            router.go(QStringLiteral("/media-library/albums"));
            router.push(QStringLiteral("/media-library/album"), extra.data());
            const RouteSnapshot held = router.snapshot();
            router.pop();
            // No event loop runs here, so deferred deletions are delivered by hand. Without this,
            // the extra could seem alive merely because its deletion was still queued.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(extra); // still held by the snapshot
        }
        // Leaving the block destroyed the snapshot first and then the router, so no holder remains
        // and the flush may finish the deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!extra);
    }

    void sameLocationSamePage()
    {
        Router router(nullptr);
        router.go(QStringLiteral("/media-library/search?query=x"));
        const QString first = router.libraryPage()->key();
        router.go(QStringLiteral("/media-library/search?query=y"));
        QVERIFY(router.libraryPage()->key() != first);
        router.go(QStringLiteral("/media-library/search?query=x"));
        // Returning to query=x gives the first key again although y was shown in between: the key
        // follows from the location, not from a counter.
        QCOMPARE(router.libraryPage()->key(), first);
    }
};

QTEST_GUILESS_MAIN(RouterTest)
#include "router_test.moc"
