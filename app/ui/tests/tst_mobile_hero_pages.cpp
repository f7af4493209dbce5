// The artist, genre and playlist pages under the mobile layout in a
// phone-shaped (412 × 915) window, over the real root view and a generated
// library of 10,000 tracks (one genre holds 9,980 of them, one artist 1,000
// in 100 albums, another 20 in two albums, a playlist 300): each page is one scroll view
// in which the header and the selected tab's rows move together, only the
// rows near the visible area exist, switching tabs keeps the page's
// position sensibly, and scrolling a page slides the now-playing bar away
// and back as scrolling a tab does.

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/localization/localization.h"
#include "app/state/now_playing_mobile_notifier.h"
#include "app/ui/media_library/library_navigation.h"
#include "app/ui/router/route_extras.h"
#include "app/ui/router/router.h"
#include "app/ui/tests/mobile_root_window.h"
#include "app/utils/library_chrome/library_chrome.h"
#include "app/utils/window/tests/test_helpers.h"
#include "medialibrary/playlists/playlists.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "testing/wait_for.h"

#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

constexpr int kTracks = 10000;
constexpr int kArtistTracks = 1000;
constexpr int kSmallTracks = 20;
constexpr int kGenreTracks = kTracks - kSmallTracks;
constexpr int kPlaylistEntries = 300;
constexpr qreal kRowHeight = 73;

// The first 1,000 tracks by "Busy Artist" in albums of ten, the last 20 by
// "Small Artist" in two albums of their own genre, the others by fifty other
// artists; all but the last 20 in "Big Genre".
QList<medialibrary::Track> generatedTracks()
{
    QList<medialibrary::Track> tracks;
    tracks.reserve(kTracks);
    for (int i = 0; i < kTracks; ++i) {
        medialibrary::Track::Fields fields;
        const bool busy = i < kArtistTracks;
        const bool small = i >= kGenreTracks;
        fields.uri = QStringLiteral("/music/generated/%1.flac").arg(i, 5, 10, QLatin1Char('0'));
        fields.title = QStringLiteral("Track %1").arg(i, 5, 10, QLatin1Char('0'));
        fields.album = (busy ? QStringLiteral("Busy Album %1") : QStringLiteral("Album %1")).arg(i / 10, 4, 10, QLatin1Char('0'));
        fields.albumArtist = busy ? QStringLiteral("Busy Artist")
                           : small ? QStringLiteral("Small Artist")
                                   : QStringLiteral("Artist %1").arg(i % 50, 2, 10, QLatin1Char('0'));
        fields.artists = {fields.albumArtist};
        fields.genres = {small ? QStringLiteral("Small Genre") : QStringLiteral("Big Genre")};
        fields.year = 1970 + (i / 10) % 50;
        fields.trackNumber = i % 10 + 1;
        fields.timestamp = QDateTime::fromSecsSinceEpoch(1600000000 + i);
        tracks << medialibrary::Track(fields);
    }
    return tracks;
}

} // namespace

class TestMobileHeroPages : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Theme> m_theme;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    medialibrary::Playlist m_playlist;

    static void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
    {
        if (item->objectName() == name && item->isVisible())
            out << item;
        for (QQuickItem *child : item->childItems())
            collect(child, name, out);
    }
    // The visible items of that name under an item, in tree order.
    static QList<QQuickItem *> findAll(QQuickItem *under, const QString &name)
    {
        QList<QQuickItem *> found;
        if (under)
            collect(under, name, found);
        return found;
    }
    static QQuickItem *find(QQuickItem *under, const QString &name)
    {
        const QList<QQuickItem *> found = findAll(under, name);
        return found.isEmpty() ? nullptr : found.first();
    }
    bool stacksIdle() const
    {
        QList<QQuickItem *> items;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->inherits("QQuickStackView"))
                items << item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(m_window->contentItem());
        return std::none_of(items.begin(), items.end(), [](QQuickItem *stack) { return stack->property("busy").toBool(); });
    }
    qreal sceneY(QQuickItem *item) const { return item->mapToScene(QPointF(0, 0)).y(); }

    // Opens the page of that kind and waits until it has glided to the top
    // and scrolls; its screen item, or null.
    QQuickItem *openPage(const QString &kind)
    {
        Router &router = Router::instance();
        router.go(QStringLiteral("/media-library/albums"));
        QString screenName;
        if (kind == QLatin1String("album")) {
            testsupport::waitFor(LibraryNavigation::navigateToAlbum(
                ApplicationMediaLibrary::instance(), {QStringLiteral("Busy Album 0000"), QStringLiteral("Busy Artist"), 1970}));
            screenName = QStringLiteral("albumScreen");
        } else if (kind.endsWith(QLatin1String("artist"))) {
            const QString artist = kind == QLatin1String("artist") ? QStringLiteral("Busy Artist") : QStringLiteral("Small Artist");
            testsupport::waitFor(LibraryNavigation::navigateToArtist(ApplicationMediaLibrary::instance(), {artist}));
            screenName = QStringLiteral("artistScreen");
        } else if (kind == QLatin1String("genre")) {
            testsupport::waitFor(LibraryNavigation::navigateToGenre(ApplicationMediaLibrary::instance(),
                                                                    {QStringLiteral("Big Genre")}));
            screenName = QStringLiteral("genreScreen");
        } else {
            auto extra = QSharedPointer<PlaylistPathExtra>::create();
            extra->playlist = m_playlist;
            extra->entries = testsupport::waitFor(ApplicationMediaLibrary::instance().playlists().playlistEntries(m_playlist));
            router.push(QStringLiteral("/media-library/playlist"), extra);
            screenName = QStringLiteral("playlistScreen");
        }
        QDeadlineTimer deadline(20000);
        QQuickItem *screen = nullptr;
        while (!deadline.hasExpired()) {
            screen = find(m_window->contentItem(), screenName);
            QQuickItem *flick = find(screen, QStringLiteral("heroFlickable"));
            if (screen && flick && flick->property("interactive").toBool() && stacksIdle()
                && flick->property("contentY").toReal() == 0)
                return screen;
            QTest::qWait(20);
        }
        return nullptr;
    }

    // Drags the page upwards by `distance` (downwards when negative) from a
    // point over its rows, and waits until it stops moving.
    void dragUp(QQuickItem *flick, qreal fromY, qreal distance)
    {
        const int x = 200;
        QPoint at(x, int(fromY));
        QTest::mousePress(m_window, Qt::LeftButton, {}, at);
        const int steps = 20;
        for (int i = 1; i <= steps; ++i) {
            at.setY(int(fromY - distance * i / steps));
            QTest::mouseMove(m_window, at, 16);
        }
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, at, 16);
        QTRY_VERIFY(!flick->property("moving").toBool());
    }

    // The rows (or tiles) of the shown tab whose `item` is `index`.
    static QQuickItem *rowOf(QQuickItem *tab, const QString &rowName, int index)
    {
        for (QQuickItem *row : findAll(tab, rowName)) {
            if (row->property("item").toInt() == index)
                return row;
        }
        return nullptr;
    }

    // The tab buttons of the page's tab bar, left to right.
    static QList<QQuickItem *> tabButtons(QQuickItem *screen)
    {
        QList<QQuickItem *> buttons;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->inherits("QQuickTabButton") && item->isVisible())
                buttons << item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        if (QQuickItem *bar = find(screen, QStringLiteral("heroTabBar")))
            walk(bar);
        std::sort(buttons.begin(), buttons.end(), [](QQuickItem *a, QQuickItem *b) { return a->x() < b->x(); });
        return buttons;
    }

    void clickTab(QQuickItem *screen, int index)
    {
        const QList<QQuickItem *> buttons = tabButtons(screen);
        QVERIFY(index < buttons.size());
        QQuickItem *button = buttons.at(index);
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
        QTRY_COMPARE(find(screen, screen->objectName().replace(QStringLiteral("Screen"), QStringLiteral("Hero")))
                         ->property("currentTab").toInt(),
                     index);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(mobiletest::startLibrary(m_dir.filePath(QStringLiteral("config")), generatedTracks()));
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        QCOMPARE(library.tracks().size(), qsizetype(kTracks));

        medialibrary::Playlists &store = library.playlists();
        testsupport::waitFor(store.create(QStringLiteral("Long Playlist")));
        m_playlist = store.playlists().constLast();
        const QList<medialibrary::Track> tracks = library.tracks();
        for (int i = 0; i < kPlaylistEntries; ++i) {
            medialibrary::Playlists::EntrySource source;
            source.track = tracks.at(i * 7);
            testsupport::waitFor(store.createEntry(m_playlist, source));
        }
        QCOMPARE(testsupport::waitFor(store.playlistEntries(m_playlist)).size(), qsizetype(kPlaylistEntries));

        m_theme = makeTheme(2, 2, 200, 100);
        Layouts::instance().setTheme(m_theme.get());
        QVERIFY(Router::instance().go(QStringLiteral("/media-library/albums")));
        m_window = mobiletest::loadRootWindow(m_engine);
        QVERIFY(m_window);
    }
    void cleanupTestCase() { m_engine.reset(); }

    // A drag over the rows scrolls the page: the header and the rows move
    // up together by the page's offset. Deep down the page, the rows under
    // the window's centre exist and only a few screens' worth of rows do;
    // the tab is as tall as all of its rows.
    void pageScrollsAsOne_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("rowName");
        QTest::addColumn<int>("count");
        QTest::addColumn<qreal>("minimumTabHeight");
        QTest::newRow("artist albums") << "artist" << 0 << "albumItem" << 100 << 100 / 3 * 150.0;
        QTest::newRow("artist tracks") << "artist" << 1 << "mobileItemRow" << kArtistTracks << kArtistTracks * kRowHeight;
        QTest::newRow("genre tracks") << "genre" << 0 << "mobileItemRow" << kGenreTracks << kGenreTracks * kRowHeight;
        QTest::newRow("playlist entries") << "playlist" << 0 << "mobileItemRow" << kPlaylistEntries
                                          << kPlaylistEntries * kRowHeight;
    }
    void pageScrollsAsOne()
    {
        QFETCH(QString, kind);
        QFETCH(int, tab);
        QFETCH(QString, rowName);
        QFETCH(int, count);
        QFETCH(qreal, minimumTabHeight);

        QQuickItem *screen = openPage(kind);
        QVERIFY(screen);
        QPointer<QQuickItem> flick = find(screen, QStringLiteral("heroFlickable"));
        QVERIFY(flick);
        if (tab > 0)
            clickTab(screen, tab);
        QQuickItem *stack = find(screen, QStringLiteral("heroTabStack"));
        QVERIFY(stack);
        QTRY_VERIFY(rowOf(stack, rowName, 0));
        QQuickItem *first = rowOf(stack, rowName, 0);
        QQuickItem *heroArea = find(screen, QStringLiteral("heroArea"));
        QVERIFY(heroArea);
        const qreal rowTop = sceneY(first);
        const qreal heroTop = sceneY(heroArea);
        QCOMPARE(flick->property("contentY").toReal(), 0.0);
        QVERIFY(rowTop + 100 < m_window->height());

        // Drag from over the first row: the page moves, the row and the
        // hero with it.
        dragUp(flick, std::min<qreal>(rowTop + 40, m_window->height() - 150), 300);
        const qreal offset = flick->property("contentY").toReal();
        QVERIFY2(offset > 100, qPrintable(QString::number(offset)));
        QVERIFY(rowOf(stack, rowName, 0) == first);
        QVERIFY(qAbs(sceneY(first) - (rowTop - offset)) < 1);
        QVERIFY(qAbs(sceneY(heroArea) - (heroTop - offset)) < 1);
        // The header collapses by as much (540 expanded at 412 × 915).
        const qreal headerHeight = find(screen, QStringLiteral("heroHeader"))->height();
        QVERIFY2(qAbs(headerHeight - std::max<qreal>(56, 540 - offset)) < 1, qPrintable(QString::number(headerHeight)));

        // The tab holds all of its rows; the page reaches far down it.
        QTRY_VERIFY(stack->height() >= minimumTabHeight);
        const qreal stackTop = stack->mapToItem(flick->property("contentItem").value<QQuickItem *>(), QPointF(0, 0)).y();
        const qreal deep = stackTop + stack->height() / 2;
        flick->setProperty("contentY", deep);
        QCOMPARE(flick->property("contentY").toReal(), deep);

        // The rows under the window's centre are there, and few rows are.
        const QPointF centre(m_window->width() / 2.0, m_window->height() / 2.0);
        const auto rowAtCentre = [&]() -> QQuickItem * {
            for (QQuickItem *row : findAll(stack, rowName)) {
                const QRectF rect = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
                if (rect.top() <= centre.y() && rect.bottom() > centre.y())
                    return row;
            }
            return nullptr;
        };
        QTRY_VERIFY(rowAtCentre());
        QVERIFY(rowAtCentre()->property("item").toInt() > 0);
        const qsizetype live = findAll(stack, rowName).size();
        QVERIFY2(live <= 60, qPrintable(QString::number(live)));
        QVERIFY(live < count);

        // A list row shows its title as the row's title, its menu button at
        // the right edge, and the menu opens from down there.
        if (rowName == QLatin1String("mobileItemRow")) {
            QQuickItem *title = find(rowAtCentre(), QStringLiteral("mobileTitle"));
            QVERIFY(title);
            QVERIFY(!title->property("text").toString().isEmpty());
            QVERIFY(title->mapToScene(QPointF(0, 0)).x() < 100);
            QQuickItem *button = find(rowAtCentre(), QStringLiteral("mobileMenuButton"));
            QVERIFY(button);
            QVERIFY(button->mapToScene(QPointF(button->width(), 0)).x() > m_window->width() - 40);
            const QPointF at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
            QTest::mouseClick(m_window, Qt::LeftButton, {}, at.toPoint());
            // The tab's table, or the loader that made it.
            QQuickItem *table = stack->property("current").value<QQuickItem *>()->childItems().value(0);
            if (table && table->inherits("QQuickLoader"))
                table = table->property("item").value<QQuickItem *>();
            QVERIFY(table);
            QTRY_VERIFY(table->property("openMenu").value<QObject *>()
                        && table->property("openMenu").value<QObject *>()->property("opened").toBool());
            QPointer<QObject> menu = table->property("openMenu").value<QObject *>();
            QVERIFY(QMetaObject::invokeMethod(menu, "close"));
            // A closed menu goes away.
            QTRY_VERIFY(!menu);
        }
    }

    // With the tab bar right under the collapsed header, switching tabs
    // keeps the page where it is and shows the other tab from its top.
    void artistTabsSwitch()
    {
        QQuickItem *screen = openPage(QStringLiteral("artist"));
        QVERIFY(screen);
        QPointer<QQuickItem> flick = find(screen, QStringLiteral("heroFlickable"));
        clickTab(screen, 1);
        QQuickItem *stack = find(screen, QStringLiteral("heroTabStack"));
        QQuickItem *bar = find(screen, QStringLiteral("heroTabBar"));
        QQuickItem *header = find(screen, QStringLiteral("heroHeader"));
        QVERIFY(stack && bar && header);
        QTRY_VERIFY(stack->height() >= kArtistTracks * kRowHeight);
        QQuickItem *content = flick->property("contentItem").value<QQuickItem *>();
        const qreal barTop = bar->mapToItem(content, QPointF(0, 0)).y();
        const qreal pinned = barTop - 56;
        flick->setProperty("contentY", pinned);
        QCOMPARE(header->height(), 56.0);
        QVERIFY(qAbs(sceneY(bar) - sceneY(flick) - 56) < 1);

        clickTab(screen, 0);
        QTRY_VERIFY(rowOf(stack, QStringLiteral("albumItem"), 0));
        QCOMPARE(flick->property("contentY").toReal(), pinned);
        QQuickItem *tile = rowOf(stack, QStringLiteral("albumItem"), 0);
        QVERIFY(sceneY(tile) >= sceneY(bar) + bar->height() - 1);
        QVERIFY(sceneY(tile) < m_window->height() / 2);
        QVERIFY(findAll(stack, QStringLiteral("mobileItemRow")).isEmpty());

        clickTab(screen, 1);
        QTRY_VERIFY(rowOf(stack, QStringLiteral("mobileItemRow"), 0));
        QCOMPARE(flick->property("contentY").toReal(), pinned);
        QVERIFY(qAbs(sceneY(rowOf(stack, QStringLiteral("mobileItemRow"), 0)) - (sceneY(bar) + bar->height())) < 1);
        QVERIFY(findAll(stack, QStringLiteral("albumItem")).isEmpty());
    }

    // The artist page shows at once: the frame that first draws it holds
    // none of its album tiles yet; they follow over the next frames, until
    // the ones in view are all there.
    void artistTilesFollowThePage()
    {
        Router::instance().go(QStringLiteral("/media-library/albums"));
        QTRY_VERIFY(!find(m_window->contentItem(), QStringLiteral("artistScreen")) && stacksIdle());
        int firstFrameTiles = -1;
        auto synced = connect(m_window, &QQuickWindow::afterSynchronizing, this, [&] {
            QQuickItem *screen = find(m_window->contentItem(), QStringLiteral("artistScreen"));
            if (firstFrameTiles < 0 && screen && find(screen, QStringLiteral("heroHeader")))
                firstFrameTiles = int(findAll(screen, QStringLiteral("albumItem")).size());
        }, Qt::DirectConnection);
        testsupport::waitFor(LibraryNavigation::navigateToArtist(ApplicationMediaLibrary::instance(),
                                                                 {QStringLiteral("Busy Artist")}));
        QTRY_VERIFY(firstFrameTiles >= 0);
        disconnect(synced);
        QCOMPARE(firstFrameTiles, 0);
        QQuickItem *screen = openPage(QStringLiteral("artist"));
        QVERIFY(screen);
        QQuickItem *grid = find(screen, QStringLiteral("artistAlbumsGrid"));
        QVERIFY(grid);
        QTRY_VERIFY(grid->property("stagedFrames").toInt() > 1);
        QQuickItem *stack = find(screen, QStringLiteral("heroTabStack"));
        QTRY_VERIFY(rowOf(stack, QStringLiteral("albumItem"), 0));
        // The tiles in view fill the window below the tab bar.
        const auto lowest = [&] {
            qreal bottom = 0;
            for (QQuickItem *tile : findAll(stack, QStringLiteral("albumItem")))
                bottom = std::max(bottom, tile->mapToScene(QPointF(0, tile->height())).y());
            return bottom;
        };
        QTRY_VERIFY(lowest() >= m_window->height());
    }

    // The artist's tracks table is made the first time its tab shows (the
    // page opens on its albums), and then shows the artist's tracks.
    void artistTracksMadeWhenShown()
    {
        QQuickItem *screen = openPage(QStringLiteral("artist"));
        QVERIFY(screen);
        QQuickItem *stack = find(screen, QStringLiteral("heroTabStack"));
        QVERIFY(stack);
        QTRY_VERIFY(rowOf(stack, QStringLiteral("albumItem"), 0));
        QVERIFY(!screen->findChild<QObject *>(QStringLiteral("artistTracksTable")));
        clickTab(screen, 1);
        QTRY_VERIFY(screen->findChild<QObject *>(QStringLiteral("artistTracksTable")));
        QTRY_VERIFY(rowOf(stack, QStringLiteral("mobileItemRow"), 0));
        QTRY_VERIFY(stack->height() >= kArtistTracks * kRowHeight);
        // Back on the albums the table stays, hidden.
        clickTab(screen, 0);
        QTRY_VERIFY(rowOf(stack, QStringLiteral("albumItem"), 0));
        QVERIFY(screen->findChild<QObject *>(QStringLiteral("artistTracksTable")));
    }

    // A short tab chosen with the page scrolled down leaves no hole: the
    // page comes back until its end (the bottom spacer) meets the window's
    // bottom, the header opening again.
    void shortTabLeavesNoHole()
    {
        QQuickItem *screen = openPage(QStringLiteral("small artist"));
        QVERIFY(screen);
        QPointer<QQuickItem> flick = find(screen, QStringLiteral("heroFlickable"));
        clickTab(screen, 1);
        QQuickItem *stack = find(screen, QStringLiteral("heroTabStack"));
        QQuickItem *bar = find(screen, QStringLiteral("heroTabBar"));
        QQuickItem *header = find(screen, QStringLiteral("heroHeader"));
        QQuickItem *spacer = find(screen, QStringLiteral("bottomSpacer"));
        QVERIFY(stack && bar && header && spacer);
        QTRY_VERIFY(stack->height() >= kSmallTracks * kRowHeight);
        QQuickItem *content = flick->property("contentItem").value<QQuickItem *>();
        const qreal pinned = bar->mapToItem(content, QPointF(0, 0)).y() - 56;
        flick->setProperty("contentY", pinned);
        QCOMPARE(header->height(), 56.0);

        clickTab(screen, 0);
        QTRY_VERIFY(rowOf(stack, QStringLiteral("albumItem"), 1));
        QTRY_VERIFY(stack->height() < 2 * kRowHeight * 5);
        // The page's length follows the tab once laid out again.
        const auto end = [&flick] { return flick->property("contentHeight").toReal() - flick->height(); };
        QTRY_VERIFY(end() < pinned);
        QTRY_VERIFY(qAbs(flick->property("contentY").toReal() - end()) < 0.5);
        QVERIFY(header->height() > 56);
        const qreal spacerBottom = spacer->mapToScene(QPointF(0, spacer->height())).y();
        QVERIFY(qAbs(spacerBottom - (sceneY(flick) + flick->height())) < 1);
        QVERIFY(sceneY(rowOf(stack, QStringLiteral("albumItem"), 0)) >= sceneY(bar) + bar->height() - 1);
    }

    // Dragging a page towards its end slides the now-playing bar out below
    // the window, dragging back brings it in: on the pages pushed over the
    // library as on a tab.
    void nowPlayingBarFollowsThePage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("tracks tab") << "tracks";
        QTest::newRow("album page") << "album";
        QTest::newRow("artist page") << "artist";
        QTest::newRow("genre page") << "genre";
        QTest::newRow("playlist page") << "playlist";
    }
    void nowPlayingBarFollowsThePage()
    {
        QFETCH(QString, kind);
        QQuickItem *shell = find(m_window->contentItem(), QStringLiteral("homeShell"));
        QVERIFY(shell);
        NowPlayingMobileNotifier::instance().showNowPlayingBar();
        QTRY_COMPARE(shell->property("nowPlayingBarShift").toReal(), 0.0);

        QQuickItem *flick = nullptr;
        if (kind == QLatin1String("tracks")) {
            QVERIFY(Router::instance().go(QStringLiteral("/media-library/tracks")));
            QTRY_VERIFY(stacksIdle());
            QQuickItem *frame = find(m_window->contentItem(), QStringLiteral("mediaLibraryScreen"));
            QVERIFY(frame);
            QTRY_VERIFY(frame->property("flickable").value<QQuickItem *>());
            flick = frame->property("flickable").value<QQuickItem *>();
        } else {
            QQuickItem *screen = openPage(kind);
            QVERIFY(screen);
            flick = find(screen, QStringLiteral("heroFlickable"));
        }
        QVERIFY(flick);
        const qreal start = flick->property("contentY").toReal();

        dragUp(flick, 700, 300);
        QVERIFY(flick->property("contentY").toReal() > start + 100);
        QTRY_COMPARE(shell->property("nowPlayingBarShift").toReal(), 1.0);
        dragUp(flick, 300, -200);
        QTRY_COMPARE(shell->property("nowPlayingBarShift").toReal(), 0.0);
        Router::instance().go(QStringLiteral("/media-library/albums"));
    }
};

QTEST_MAIN(TestMobileHeroPages)
#include "tst_mobile_hero_pages.moc"
