// The playlists tab as the first tab shown, built while the library is still
// reading its stored lists and its playlists: once the playlist store has been read
// the tab lists the built-in "Liked" and "History", and a click on a row
// opens that playlist. Run once under the mobile layout and once under the
// desktop layout (SONARELL_TEST_LAYOUT_VARIANT: 0 desktop, 2 mobile).

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/localization/localization.h"
#include "app/ui/router/router.h"
#include "app/ui/tests/mobile_root_window.h"
#include "app/utils/library_chrome/library_chrome.h"
#include "app/utils/window/tests/test_helpers.h"
#include "medialibrary/playlists/playlists.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "testing/wait_for.h"

#include <QDir>
#include <QPromise>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

class TestPlaylistsStartTab : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Theme> m_theme;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;

    QList<QQuickItem *> visibleItems(const QString &name) const
    {
        QList<QQuickItem *> found;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!item->isVisible())
                return;
            if (item->objectName() == name)
                found << item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(m_window->contentItem());
        return found;
    }
    QStringList rowTitles() const
    {
        QStringList titles;
        for (QQuickItem *row : visibleItems(QStringLiteral("playlistItem")))
            titles << row->property("title").toString();
        return titles;
    }

private slots:
    void playlistsShowOnceRead()
    {
        QVERIFY(m_dir.isValid());
        const QString config = m_dir.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(config));
        qputenv("SONARELL_CACHE_DIRECTORY", config.toUtf8());
        testsupport::waitFor(Configuration::ensureInitialized());
        testsupport::waitFor(Localization::ensureInitialized(Localization::fallbackLanguage()));

        // The library's lists, and so its playlists, are read only once the
        // window is up, as at start-up.
        QPromise<void> windowShown;
        windowShown.start();
        // A library that holds a track from an earlier run.
        {
            medialibrary::Database database(config);
            medialibrary::Track::Fields fields;
            fields.uri = QStringLiteral("/music/stored.flac");
            fields.title = QStringLiteral("Stored");
            fields.album = QStringLiteral("Album");
            fields.albumArtist = QStringLiteral("Artist");
            fields.artists = {fields.albumArtist};
            testsupport::waitFor(database.insertTracks({medialibrary::Track(fields)}));
            testsupport::waitFor(database.close());
        }
        ApplicationMediaLibrary::Options options;
        options.cache = config;
        testsupport::waitFor(ApplicationMediaLibrary::ensureInitialized(options, windowShown.future()));
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        LibraryChrome::Dependencies chrome;
        chrome.library = &library;
        chrome.configuration = &Configuration::instance();
        LibraryChrome::instance().setDependencies(std::move(chrome));

        const int variant = qEnvironmentVariableIsSet("SONARELL_TEST_LAYOUT_VARIANT")
            ? qEnvironmentVariableIntValue("SONARELL_TEST_LAYOUT_VARIANT")
            : 2;
        m_theme = makeTheme(variant, 2, 200, 100);
        Layouts::instance().setTheme(m_theme.get());
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/playlists")));
        m_window = mobiletest::loadRootWindow(m_engine);
        QVERIFY(m_window);
        QTRY_VERIFY(!visibleItems(QStringLiteral("playlistsList")).isEmpty());
        // The store has not been read yet: nothing to list.
        QCOMPARE(library.playlists().playlists().size(), 0);
        QCOMPARE(library.playlists().revision(), quint64(0));
        QVERIFY(rowTitles().isEmpty());

        windowShown.finish();
        testsupport::waitFor(library.initialLoad());
        QCOMPARE(library.playlists().playlists().size(), 2);
        QCOMPARE(library.tracks().size(), 1);

        const Localization &texts = Localization::instance();
        QTRY_VERIFY(!visibleItems(QStringLiteral("playlistsList")).isEmpty());
        QTRY_COMPARE(visibleItems(QStringLiteral("playlistsList")).first()->property("count").toInt(), 2);
        QTRY_COMPARE(rowTitles(), QStringList({texts.LIKED_SONGS, texts.HISTORY}));
        QTRY_COMPARE(visibleItems(QStringLiteral("playlistItem")).first()->property("loaded").toBool(), true);

        // A click on the "History" row opens that playlist.
        QQuickItem *history = visibleItems(QStringLiteral("playlistItem")).at(1);
        const QPointF centre = history->mapToScene(QPointF(history->width() / 2, history->height() / 2));
        QVERIFY(QRectF(0, 0, m_window->width(), m_window->height()).contains(centre));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/playlist"));
    }
    void cleanupTestCase() { m_engine.reset(); }
};

QTEST_MAIN(TestPlaylistsStartTab)
#include "tst_playlists_start_tab.moc"
