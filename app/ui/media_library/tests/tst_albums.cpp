// The albums tab and the album tile over the application's library, scanned
// from the generated fixtures (three of them carry an embedded cover) plus
// albums added to its database, with the real coordinator on libmpv's null
// output. The views run in a real window; the tile's picture is taken under
// Xvfb (the tileScreenshot function; skipped on the offscreen platform).

#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/localization/localization.h"
#include "app/ui/media_library/albums/album_item_actions.h"
#include "app/ui/media_library/albums/albums_model.h"
#include "app/ui/router/route_extras.h"
#include "app/ui/router/router.h"
#include "app/utils/library_chrome/track_menu_providers.h"
#include "app/utils/window/tests/test_helpers.h"
#include "layouts/src/utils/layouts.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "testing/library_covers.h"

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QJSValue>
#include <QPointer>
#include <QScopeGuard>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Sonarell_LibraryScreensPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

using medialibrary::Album;
using medialibrary::AlbumSortType;
using medialibrary::Track;
using namespace mediaplayertest;

namespace {

const QString kScreenUrl = QStringLiteral("qrc:/qt-project.org/imports/Sonarell/LibraryScreens/albums/AlbumsScreen.qml");

Track makeTrack(const QString &uri, const QString &title, const QString &album, const QString &albumArtist,
                qint64 year, int number = 1)
{
    Track::Fields fields;
    fields.uri = uri;
    fields.title = title;
    fields.album = album;
    fields.albumArtist = albumArtist;
    fields.year = year;
    fields.trackNumber = number;
    // Without album artist the artists stand in for it: none here either.
    if (!albumArtist.isEmpty())
        fields.artists = {albumArtist};
    fields.timestamp = QDateTime::fromSecsSinceEpoch(1700000000 + number);
    return Track(fields);
}

// Every visible item of that object name under an item, in the order found.
QList<QQuickItem *> visibleItems(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    for (QQuickItem *item : root->findChildren<QQuickItem *>(name)) {
        if (item->isVisible())
            found << item;
    }
    return found;
}

bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) < tolerance && std::abs(a.green() - b.green()) < tolerance
        && std::abs(a.blue() - b.blue()) < tolerance;
}

} // namespace

class TestAlbums : public QObject
{
    Q_OBJECT

    Environment m_env;
    std::unique_ptr<Theme> m_theme;
    std::unique_ptr<QQmlEngine> m_engine;
    // The artists with more than one album: "Band 0" to "Band 4".
    static constexpr int kBands = 5;
    static constexpr int kBandAlbums = 60;
    // The fixture's WAV file has no album artist: its album is "First
    // Artist"'s. With the fixture band's two, the untitled and the bold one.
    static constexpr int kAlbums = kBandAlbums + 5;
    // Band 0 to 4, the fixture band and "First Artist" (the library makes no
    // group of the empty album artist).
    static constexpr int kArtists = kBands + 2;

    ApplicationMediaLibrary &library() { return ApplicationMediaLibrary::instance(); }

    void populate(medialibrary::SortChanges changes = {})
    {
        testsupport::waitFor(library().populate(changes));
        QCoreApplication::processEvents();
    }
    void sortBy(AlbumSortType type, bool ascending = true)
    {
        medialibrary::SortChanges changes;
        changes.albumSortType = type;
        changes.albumSortAscending = ascending;
        populate(changes);
    }

    // The albums tab in a window of that size.
    struct Shown
    {
        std::unique_ptr<QQuickWindow> window;
        QQuickItem *screen = nullptr;
        AlbumsModel *albums() const { return screen->property("albums").value<AlbumsModel *>(); }
        QQuickItem *view() const { return screen->property("view").value<QQuickItem *>(); }
    };
    Shown show(int width, int height)
    {
        Shown shown;
        QQmlComponent component(m_engine.get(), QUrl(kScreenUrl));
        QObject *object = component.create();
        if (!object) {
            qWarning().noquote() << component.errorString();
            return shown;
        }
        shown.window = std::make_unique<QQuickWindow>();
        shown.window->resize(width, height);
        shown.screen = qobject_cast<QQuickItem *>(object);
        shown.screen->setParent(shown.window.get());
        shown.screen->setParentItem(shown.window->contentItem());
        shown.screen->setSize(QSizeF(width, height));
        shown.window->setColor(Layouts::instance().theme()->scaffoldBackgroundColor());
        shown.window->show();
        if (!QTest::qWaitForWindowExposed(shown.window.get()))
            qWarning("the window was not exposed");
        return shown;
    }
    void resize(Shown &shown, int width, int height)
    {
        shown.window->resize(width, height);
        shown.screen->setSize(QSizeF(width, height));
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        m_env.setUp();
        testsupport::waitFor(Localization::ensureInitialized(Localization::fallbackLanguage()));
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_theme = makeTheme(0, 2);
        Layouts::instance().setTheme(m_theme.get());

        // Two albums of the fixture band (the second one a copy of a tone),
        // five bands of twelve albums each, an album without title, album
        // artist or year, and one whose title is markup.
        const QString copy = QDir(m_env.music).filePath(QStringLiteral("second.wav"));
        QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("tone.wav")), copy));
        QList<Track> tracks;
        tracks << makeTrack(copy, QStringLiteral("Second tone"), QStringLiteral("Second Album"),
                            QStringLiteral("Fixture Band"), 2022);
        for (int i = 0; i < kBandAlbums; ++i) {
            tracks << makeTrack(QStringLiteral("/nowhere/band-%1.flac").arg(i, 3, 10, QLatin1Char('0')),
                                QStringLiteral("Song %1").arg(i), QStringLiteral("Album %1").arg(i, 2, 10, QLatin1Char('0')),
                                QStringLiteral("Band %1").arg(i % kBands), 2000 + i % 10, i);
        }
        tracks << makeTrack(QStringLiteral("/nowhere/untitled.flac"), QStringLiteral("Untitled"), QString(), QString(), 0);
        tracks << makeTrack(QStringLiteral("/nowhere/bold.flac"), QStringLiteral("Bold"), QStringLiteral("<b>Bold</b>"),
                            QStringLiteral("Band 0"), 2001);
        testsupport::waitFor(library().database().insertTracks(tracks));
        sortBy(AlbumSortType::album);
        QCOMPARE(library().albums().size(), qsizetype(kAlbums));

        m_engine = std::make_unique<QQmlEngine>();
        testsupport::useLibraryCovers(m_engine.get());
    }

    void cleanupTestCase()
    {
        m_engine.reset();
    }

    void init() { sortBy(AlbumSortType::album); }

    // A new order or count resets the model; a renamed album with the same
    // count only changes its row.
    void resetsOnlyWhenTheKeyChanges()
    {
        AlbumsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.followApplicationLibrary();
        QCOMPARE(model.count(), kAlbums);
        QCOMPARE(model.resets(), 1);
        const QString key = model.key();
        QSignalSpy changed(&model, &AlbumsModel::dataChanged);
        QSignalSpy keys(&model, &AlbumsModel::keyChanged);

        // Rename "Album 07" to "Album 07b": same count, same place.
        const QString uri = QStringLiteral("/nowhere/band-007.flac");
        const Track before = *library().lookupTrack({uri});
        testsupport::waitFor(library().database().deleteTrack(before));
        testsupport::waitFor(library().database().insertTrack(
            makeTrack(uri, QStringLiteral("Song 7"), QStringLiteral("Album 07b"), QStringLiteral("Band 2"), 2007, 7)));
        populate();
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(model.resets(), 1);
        QCOMPARE(model.key(), key);
        QCOMPARE(keys.count(), 0);
        const QModelIndex first = changed.at(0).at(0).toModelIndex();
        QCOMPARE(model.data(first, AlbumsModel::AlbumRole).toString(), QStringLiteral("Album 07b"));
        QVERIFY(model.revision() > 0);

        // The other direction: a new key and a reset.
        sortBy(AlbumSortType::album, false);
        QTRY_COMPARE(model.resets(), 2);
        QCOMPARE(keys.count(), 1);
        QVERIFY(model.key() != key);

        // One album more: a new count, a reset.
        testsupport::waitFor(library().database().insertTrack(makeTrack(
            QStringLiteral("/nowhere/extra.flac"), QStringLiteral("Extra"), QStringLiteral("Extra Album"),
            QStringLiteral("Band 1"), 2010)));
        populate();
        QTRY_COMPARE(model.resets(), 3);
        QCOMPARE(model.count(), kAlbums + 1);
        testsupport::waitFor(library().database().deleteTrack(*library().lookupTrack({QStringLiteral("/nowhere/extra.flac")})));
        testsupport::waitFor(library().database().deleteTrack(*library().lookupTrack({uri})));
        testsupport::waitFor(library().database().insertTrack(before));
        populate();
        QTRY_COMPARE(model.count(), kAlbums);
    }

    // Sorted by album artist: one group per album artist, and rows that run
    // through the groups.
    void groupsOfAlbumArtists()
    {
        sortBy(AlbumSortType::albumArtist);
        AlbumsModel model;
        model.followApplicationLibrary();
        QVERIFY(model.grouped());
        const QStringList names = model.groupNames();
        QCOMPARE(names.size(), kArtists);
        QVERIFY(names.contains(QStringLiteral("Fixture Band")));
        QCOMPARE(model.groupKeys().first(), QStringLiteral("B"));
        int total = 0;
        for (int k = 0; k < names.size(); ++k) {
            const QList<Album> albums = model.groupAlbums(k);
            QCOMPARE(albums.size(), qsizetype(model.groupCounts().at(k)));
            for (int i = 0; i < albums.size(); ++i) {
                QCOMPARE(model.entry(k + 1, i).value("album").toString(), albums.at(i).album());
                QCOMPARE(albums.at(i).albumArtist(), names.at(k));
            }
            QCOMPARE(model.entry(k + 1, int(albums.size())).value("valid").toBool(), false);
            total += int(albums.size());
        }
        QCOMPARE(total, model.count());
    }

    // The play button of an album artist queues the artist's albums one
    // after another, each in its own track order, from the first track.
    void playQueuesInAlbumOrder()
    {
        sortBy(AlbumSortType::albumArtist);
        AlbumsModel model;
        model.followApplicationLibrary();
        const int group = int(model.groupNames().indexOf(QStringLiteral("Fixture Band")));
        QVERIFY(group >= 0);
        const QList<Album> albums = model.groupAlbums(group);
        QCOMPARE(albums.size(), 2);
        QStringList expected;
        for (const Album &album : albums) {
            for (const Track &track : testsupport::waitFor(library().tracksFromAlbum(album)))
                expected << track.uri();
        }
        // Four tones on the fixture album (the WAV file is another artist's), one on the second.
        QCOMPARE(expected.size(), 5);
        // The album order of the group decides where the second album's tone goes.
        const int secondAt = albums.at(0).album() == QStringLiteral("Second Album") ? 0 : 4;
        QCOMPARE(QFileInfo(expected.at(secondAt)).fileName(), QStringLiteral("second.wav"));

        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        testsupport::waitFor(AlbumsModel::playAlbums(library(), *player, albums));
        QTRY_VERIFY_WITH_TIMEOUT(player->state().playables.size() >= 5, kTimeout);
        QStringList queued;
        for (const Playable &playable : player->state().playables.mid(0, 5))
            queued << playable.uri;
        QCOMPARE(queued, expected);
        QCOMPARE(player->state().index, 0);
        player->dispose();
    }

    // The tile's menu: the six actions of the tracks menu over the album's
    // tracks; an album the library does not know opens none.
    void tileMenu()
    {
        const QVariantList entries = AlbumItemActions::menuEntries();
        QCOMPARE(entries.size(), 6);
        QStringList texts;
        for (const QVariant &entry : entries)
            texts << entry.toMap().value("text").toString();
        QCOMPARE(texts, QStringList({"Play all", "Shuffle", "Play next", "Add to Now playing", "Add to playlist",
                                     "Delete"}));

        AlbumItemActions actions;
        const int menu = testsupport::waitFor(
            actions.prepareMenu(medialibrary::AlbumLookupKey(QStringLiteral("Fixture Album"),
                                                             QStringLiteral("Fixture Band"), 2021)));
        QVERIFY(menu > 0);
        QVERIFY(actions.provider(menu));
        QCOMPARE(actions.provider(menu)->tracks().size(), 4);
        QCOMPARE(testsupport::waitFor(actions.prepareMenu(medialibrary::AlbumLookupKey(
                     QStringLiteral("No Such Album"), QStringLiteral("Fixture Band"), 2021))),
                 -1);
    }

    // A tap on a tile opens the album's page with its tracks; a right click
    // opens the menu of its tracks (six entries); dismissing it does nothing.
    void tileTapAndRightClick()
    {
        // The newest albums first: the fixture's albums are in the first row.
        sortBy(AlbumSortType::year, false);
        Shown shown = show(1000, 600);
        QQuickItem *grid = shown.view();
        QVERIFY(grid);
        QQuickItem *tile = nullptr;
        QTRY_VERIFY(!visibleItems(grid, QStringLiteral("albumItem")).isEmpty());
        for (QQuickItem *item : visibleItems(grid, QStringLiteral("albumItem"))) {
            if (item->property("album").toString() == QStringLiteral("Fixture Album")
                && item->property("albumArtist").toString() == QStringLiteral("Fixture Band"))
                tile = item;
        }
        QVERIFY(tile);
        const QPoint centre = tile->mapToScene(QPointF(74, 100)).toPoint();

        QTest::mouseClick(shown.window.get(), Qt::RightButton, {}, centre);
        QObject *menu = nullptr;
        QTRY_VERIFY((menu = [&]() -> QObject * {
            for (QObject *child : tile->findChildren<QObject *>()) {
                if (child->property("entries").isValid() && child->property("callback").isValid())
                    return child;
            }
            return nullptr;
        }()));
        const QVariantList entries = menu->property("entries").toList();
        QCOMPARE(entries.size(), 6);
        QCOMPARE(entries.at(0).toMap().value("text").toString(), QStringLiteral("Play all"));
        // Dismissed: the menu goes away and nothing is queued or opened.
        QPointer<QObject> dismissed(menu);
        const QString before = Router::instance().location();
        QMetaObject::invokeMethod(menu, "close");
        QTRY_VERIFY(!dismissed);
        QTest::qWait(100);
        QCOMPARE(Router::instance().location(), before);

        Router &router = Router::instance();
        QCOMPARE(tile->property("album").toString(), QStringLiteral("Fixture Album"));
        QTest::mouseClick(shown.window.get(), Qt::LeftButton, {}, centre);
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/album"));
        auto *extra = qobject_cast<AlbumPathExtra *>(router.snapshot().extra.data());
        QVERIFY(extra);
        QCOMPARE(extra->album.album(), QStringLiteral("Fixture Album"));
        QCOMPARE(extra->tracks.size(), 4);
        router.pop();
    }

    // The desktop grid fits as many 148-wide tiles with 16 between them as
    // the width holds, at least two, and follows the window's width.
    void spanFollowsTheWidth()
    {
        Shown shown = show(1000, 600);
        QVERIFY(shown.screen);
        QQuickItem *grid = shown.view();
        QVERIFY(grid);
        QCOMPARE(grid->objectName(), QStringLiteral("albumsGrid"));
        QObject *layout = grid->property("layout").value<QObject *>();
        const QList<std::pair<int, int>> table{{1000, 6}, {1200, 7}, {500, 2}, {340, 2}, {1950, 11}};
        for (const auto &[width, span] : table) {
            resize(shown, width, 600);
            QTRY_COMPARE(layout->property("effectiveSpan").toInt(), span);
        }
        // The first row shows that many tiles, as wide as 148 when there is room.
        resize(shown, 1000, 600);
        QTRY_COMPARE(visibleItems(grid, QStringLiteral("albumItem")).size() >= 6, true);
        QVariant cells;
        QMetaObject::invokeMethod(grid, "delegatesOfRow", Q_RETURN_ARG(QVariant, cells), Q_ARG(QVariant, 1));
        const QVariantList row = cells.canConvert<QJSValue>() ? cells.value<QJSValue>().toVariant().toList()
                                                               : cells.toList();
        QCOMPARE(row.size(), 6);
        QCOMPARE(row.first().value<QQuickItem *>()->width(), 148.0);
        QCOMPARE(row.first().value<QQuickItem *>()->height(), 212.0);
    }

    // The grid starts at the header's margin whatever the width: the room a
    // wide window leaves goes to the right, so the tiles line up with the
    // header's buttons above them.
    void gridStartsUnderTheHeader()
    {
        Shown shown = show(1000, 600);
        QVERIFY(shown.screen);
        QQuickItem *grid = shown.view();
        QVERIFY(grid);
        auto firstTileX = [&] {
            QVariant cells;
            QMetaObject::invokeMethod(grid, "delegatesOfRow", Q_RETURN_ARG(QVariant, cells), Q_ARG(QVariant, 1));
            const QVariantList row = cells.canConvert<QJSValue>() ? cells.value<QJSValue>().toVariant().toList()
                                                                   : cells.toList();
            auto *tile = row.isEmpty() ? nullptr : row.first().value<QQuickItem *>();
            return tile ? tile->mapToScene(QPointF(0, 0)).x() : -1.0;
        };
        QTRY_VERIFY(firstTileX() >= 0);
        const qreal left = firstTileX();
        QVERIFY2(left <= 32, qPrintable(QString::number(left)));
        for (int width : {1100, 1600, 1950}) {
            resize(shown, width, 600);
            QTRY_COMPARE(firstTileX(), left);
        }
    }

    // A new sort direction builds a new grid that starts where the last one was.
    void sortChangeKeepsTheOffset()
    {
        Shown shown = show(1000, 600);
        QQuickItem *grid = shown.view();
        QVERIFY(grid);
        grid->setProperty("contentY", 700.0);
        QCOMPARE(grid->property("contentY").toDouble(), 700.0);
        sortBy(AlbumSortType::album, false);
        QTRY_VERIFY(shown.view() && shown.view() != grid);
        QCOMPARE(shown.view()->property("contentY").toDouble(), 700.0);
        sortBy(AlbumSortType::year, false);
        QTRY_COMPARE(shown.albums()->key().startsWith(QStringLiteral("2-")), true);
        QCOMPARE(shown.view()->property("contentY").toDouble(), 700.0);
    }

    // Sorted by album artist: E artists give E + 1 header rows (the tab's
    // header and one per artist); tapping an artist brings its header to
    // 8 below the top of the album pane.
    void groupedViewAndArtistJump()
    {
        sortBy(AlbumSortType::albumArtist);
        Shown shown = show(1000, 600);
        QQuickItem *grouped = shown.view();
        QVERIFY(grouped);
        QCOMPARE(grouped->objectName(), QStringLiteral("desktopAlbumsArtistsScreen"));
        const int artists = int(shown.albums()->groupNames().size());
        QCOMPARE(artists, kArtists);
        auto *pane = grouped->property("albumPane").value<QQuickItem *>();
        QObject *layout = pane->property("layout").value<QObject *>();
        // Every row that is a header row, counted over all rows.
        int headers = 0;
        for (int row = 0; row < layout->property("totalRowCount").toInt(); ++row) {
            QVariantMap at;
            QMetaObject::invokeMethod(layout, "indexToPosition", Q_RETURN_ARG(QVariantMap, at), Q_ARG(int, row));
            if (at.value("position").toInt() < 0)
                ++headers;
        }
        QCOMPARE(headers, artists + 1);
        QCOMPARE(pane->x(), 173.0);

        // The artist list: one 28-high row per artist.
        auto *list = grouped->property("artistPane").value<QQuickItem *>();
        QVERIFY(list);
        QTRY_COMPARE(visibleItems(list, QStringLiteral("albumArtistRow")).size(), artists);

        // Tap the third artist (row k = 2 at y = 4 + 2 * 28 + 14).
        const int k = 2;
        QTest::mouseClick(shown.window.get(), Qt::LeftButton, {}, QPoint(60, 4 + k * 28 + 14));
        double headerOffset = 0;
        QMetaObject::invokeMethod(layout, "headerOffset", Q_RETURN_ARG(qreal, headerOffset), Q_ARG(int, k + 1));
        const double top = pane->property("topPadding").toDouble();
        const double bottom = pane->property("contentHeight").toDouble() - pane->height();
        QVERIFY(top + headerOffset - 8 < bottom);
        QTRY_COMPARE(pane->property("contentY").toDouble(), top + headerOffset - 8);
        // The header of that artist sits 8 below the pane's top.
        QQuickItem *caption = nullptr;
        for (QQuickItem *header : visibleItems(pane, QStringLiteral("albumArtistHeader"))) {
            if (header->property("section").toInt() == k + 1)
                caption = header;
        }
        QVERIFY(caption);
        QCOMPARE(caption->mapToItem(pane, QPointF(0, 0)).y(), 8.0);
        QCOMPARE(caption->findChild<QQuickItem *>("albumArtistCaption")->property("text").toString(),
                 shown.albums()->groupNames().at(k));
    }

    // Tiles show the album's texts as plain text: "Unknown Album" and no
    // subtitle line for an album with neither album artist nor year, and
    // "<b>Bold</b>" literally.
    void tileTexts()
    {
        AlbumsModel model;
        model.followApplicationLibrary();
        QVariantMap untitled;
        QVariantMap bold;
        for (int i = 0; i < model.count(); ++i) {
            const QVariantMap entry = model.entry(0, i);
            if (entry.value("album").toString().isEmpty())
                untitled = entry;
            if (entry.value("album").toString() == QStringLiteral("<b>Bold</b>"))
                bold = entry;
        }
        QCOMPARE(untitled.value("title").toString(), QStringLiteral("Unknown Album"));
        QCOMPARE(untitled.value("subtitle").toString(), QString());

        QQmlComponent component(m_engine.get());
        component.setData(R"(
import QtQuick
import Sonarell.Layouts
import Sonarell.LibraryScreens
Item {
    property alias tile: tile
    property alias reference: reference
    AlbumItem { id: tile }
    Text { id: reference; textFormat: Text.PlainText; font: tile.titleText.font; text: tile.title }
}
)", QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *tile = root->property("tile").value<QQuickItem *>();
        QCOMPARE(tile->width(), 148.0);
        QCOMPARE(tile->height(), 212.0);
        tile->setProperty("title", untitled.value("title"));
        tile->setProperty("subtitle", untitled.value("subtitle"));
        auto *title = tile->property("titleText").value<QQuickItem *>();
        auto *subtitle = tile->property("subtitleText").value<QQuickItem *>();
        QCOMPARE(title->property("text").toString(), QStringLiteral("Unknown Album"));
        QCOMPARE(subtitle->isVisible(), false);

        tile->setProperty("title", bold.value("title"));
        tile->setProperty("subtitle", bold.value("subtitle"));
        QCOMPARE(subtitle->isVisible(), true);
        QCOMPARE(subtitle->property("text").toString(), QStringLiteral("Band 0 \u2022 2001"));
        auto *reference = root->property("reference").value<QQuickItem *>();
        QCOMPARE(title->property("text").toString(), QStringLiteral("<b>Bold</b>"));
        // Shown as markup the line would read "Bold", narrower than the tags.
        QCOMPARE(title->implicitWidth(), reference->implicitWidth());
        QCOMPARE(title->property("lineCount").toInt(), 1);
    }

    void coversWaitForTheirSize_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<QStringList>("sizes");
        QTest::addColumn<QString>("image");
        const QString cover = QStringLiteral("image://cover/%2Fnowhere%2Fsized.flac?g=0");
        QTest::newRow("album tile") << QStringLiteral("AlbumItem { cover: \"%1\"; itemWidth: 0 }").arg(cover)
                                    << QStringList{QStringLiteral("itemWidth")} << QStringLiteral("albumCover");
        QTest::newRow("artist picture") << QStringLiteral("ArtistImage { cover: \"%1\" }").arg(cover)
                                        << QStringList{QStringLiteral("width"), QStringLiteral("height")}
                                        << QStringLiteral("artistPicture");
        QTest::newRow("playlist picture")
            << QStringLiteral("PlaylistImage { covers: [\"%1\"]; small: false }").arg(cover)
            << QStringList{QStringLiteral("width"), QStringLiteral("height")} << QStringLiteral("playlistCover");
    }
    // A cover is asked for only once its view has a size: asked without one
    // (a tile not laid out yet, a tab hidden at width zero) the picture is
    // decoded at full size and kept by the view.
    void coversWaitForTheirSize()
    {
        QFETCH(QString, qml);
        QFETCH(QStringList, sizes);
        QFETCH(QString, image);
        QQmlComponent component(m_engine.get());
        component.setData(("import QtQuick\nimport Sonarell.LibraryScreens\nimport Sonarell.Utils\n" + qml).toUtf8(), QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QQuickItem *picture = nullptr;
        for (auto *item : object->findChildren<QQuickItem *>(image)) {
            if (item->isVisible() || !picture)
                picture = item;
        }
        QVERIFY(picture);
        QCOMPARE(picture->property("source").toUrl(), QUrl());
        for (const QString &size : sizes)
            object->setProperty(size.toUtf8().constData(), 120);
        QCOMPARE(picture->property("source").toUrl().scheme(), QStringLiteral("image"));
        QVERIFY(picture->property("sourceSize").toSize().width() > 0);
    }

    void mobileTile_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("title");
        QTest::addColumn<bool>("subtitleShown");
        QTest::newRow("list row") << QSizeF(360, 72) << "Band • 2001" << "albumListRow" << true << true;
        QTest::newRow("list row, no subtitle") << QSizeF(360, 72) << "" << "albumListRow" << true << false;
        QTest::newRow("square: list row") << QSizeF(120, 120) << "Band" << "albumListRow" << true << true;
        QTest::newRow("grid, 56 spare") << QSizeF(180, 236) << "Band" << "albumGridTile" << true << true;
        QTest::newRow("grid, 40 spare") << QSizeF(180, 220) << "Band" << "albumGridTile" << true << false;
        QTest::newRow("grid, 31 spare") << QSizeF(180, 211) << "Band" << "albumGridTile" << false << false;
    }
    // The mobile layout: a list row when the tile is at least as wide as
    // high, else a grid tile with as much text as its height leaves room for.
    void mobileTile()
    {
        QFETCH(QSizeF, size);
        QFETCH(QString, subtitle);
        QFETCH(QString, view);
        QFETCH(bool, title);
        QFETCH(bool, subtitleShown);
        std::unique_ptr<Theme> mobile = makeTheme(2, 2);
        Layouts::instance().setTheme(mobile.get());
        auto restore = qScopeGuard([this] { Layouts::instance().setTheme(m_theme.get()); });

        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick\nimport Sonarell.LibraryScreens\nAlbumItem { title: \"<b>Bold</b>\" }", QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        object->setProperty("itemWidth", size.width());
        object->setProperty("itemHeight", size.height());
        object->setProperty("subtitle", subtitle);
        auto *shown = object->property("mobileView").value<QQuickItem *>();
        QVERIFY(shown);
        QCOMPARE(shown->objectName(), view);
        QCOMPARE(object->findChild<QQuickItem *>("albumDesktopTile")->isVisible(), false);
        auto *titleText = shown->property("titleText").value<QQuickItem *>();
        auto *subtitleText = shown->property("subtitleText").value<QQuickItem *>();
        QCOMPARE(titleText->isVisible(), title);
        QCOMPARE(subtitleText->isVisible(), subtitleShown);
        QCOMPARE(titleText->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(subtitleText->property("textFormat").toInt(), int(Qt::PlainText));
    }

    // A 148 × 212 tile of the fixture album under Xvfb: the cover fills the
    // top square, the texts sit below it.
    void tileScreenshot()
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("pictures are taken under Xvfb (tst_albums_screenshot)");
        AlbumsModel model;
        model.followApplicationLibrary();
        QVariantMap fixture;
        for (int i = 0; i < model.count(); ++i) {
            if (model.entry(0, i).value("album").toString() == QStringLiteral("Fixture Album"))
                fixture = model.entry(0, i);
        }
        QVERIFY(!fixture.isEmpty());
        QQmlComponent component(m_engine.get());
        component.setData(R"(
import QtQuick
import Sonarell.Layouts
import Sonarell.LibraryScreens
Rectangle {
    width: 180; height: 244
    color: Layouts.theme.scaffoldBackgroundColor
    property alias tile: tile
    AlbumItem { id: tile; x: 16; y: 16 }
}
)", QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *root = qobject_cast<QQuickItem *>(object.get());
        auto *tile = root->property("tile").value<QQuickItem *>();
        for (const char *name : {"title", "subtitle", "album", "albumArtist", "year", "cover"})
            tile->setProperty(name, fixture.value(QString::fromLatin1(name)));
        QQuickWindow window;
        window.resize(180, 244);
        root->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *cover = tile->property("coverImage").value<QQuickItem *>();
        QTRY_COMPARE_WITH_TIMEOUT(cover->property("status").toInt(), 1, kTimeout); // Image.Ready
        QCOMPARE(cover->property("sourceSize").toSize(),
                 QSize(int(148 * window.devicePixelRatio()), int(148 * window.devicePixelRatio())));
        QTest::qWait(100);
        const QImage picture = window.grabWindow();
        const QString folder = qEnvironmentVariable("SONARELL_BINARY_DIR", QDir::currentPath()) + "/screenshots";
        QDir().mkpath(folder);
        QVERIFY(picture.save(folder + "/album_tile.png"));
        // The fixture's cover colour in the middle of the square.
        QVERIFY2(near(picture.pixelColor(16 + 74, 16 + 74), QColor(0xC0, 0x30, 0x20)),
                 qPrintable(picture.pixelColor(16 + 74, 16 + 74).name()));
        // Below the square, the card (not the cover) with dark title text.
        const QColor card = picture.pixelColor(16 + 140, 16 + 148 + 60);
        QVERIFY2(near(card, Layouts::instance().theme()->cardColor(), 12), qPrintable(card.name()));
        int dark = 0;
        for (int x = 16 + 8; x < 16 + 140; ++x) {
            for (int y = 16 + 150; y < 16 + 210; ++y) {
                if (picture.pixelColor(x, y).lightness() < 100)
                    ++dark;
            }
        }
        QVERIFY2(dark > 40, qPrintable(QString::number(dark)));
    }

    // The grid and the grouped view under Xvfb: the header row on top, the
    // first row of tiles right under it (under the first caption when grouped).
    void tabScreenshots()
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("pictures are taken under Xvfb (tst_albums_screenshot)");
        const QString folder = qEnvironmentVariable("SONARELL_BINARY_DIR", QDir::currentPath()) + "/screenshots";
        QDir().mkpath(folder);
        for (const auto &[sort, name] : {std::pair{AlbumSortType::year, "albums_grid.png"},
                                         std::pair{AlbumSortType::albumArtist, "albums_grouped.png"}}) {
            sortBy(sort);
            Shown shown = show(1000, 600);
            QVERIFY(shown.view());
            QTRY_VERIFY(visibleItems(shown.view(), QStringLiteral("albumItem")).size() >= 4);
            QList<QQuickItem *> tiles = visibleItems(shown.view(), QStringLiteral("albumItem"));
            double top = 1e9;
            for (QQuickItem *tile : tiles)
                top = std::min(top, tile->mapToItem(shown.screen, QPointF(0, 0)).y());
            QTest::qWait(300);
            QVERIFY(shown.window->grabWindow().save(folder + "/" + name));
            // Grouped: under the tab's header and the first artist's caption.
            QCOMPARE(top, sort == AlbumSortType::albumArtist ? 104.0 : 52.0);
        }
    }
};

QTEST_MAIN(TestAlbums)
#include "tst_albums.moc"
