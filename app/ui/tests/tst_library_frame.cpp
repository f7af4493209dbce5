// The library frame's tabs, tab taps (and the stored tab), the search
// location and the scan card's texts, over the real settings store.

#include "app/core/configuration/configuration.h"
#include "app/localization/localization.h"
#include "app/ui/media_library/library_frame.h"
#include "app/ui/router/router.h"
#include "testing/wait_for.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// The tests share one settings store, router and frame, and Qt Test runs them in the order
// declared. Routes and stored tabs carry over, so each navigating test first goes to the page it
// needs.
class TestLibraryFrame : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Has to be set before the configuration is initialized, so that the store is created in
        // the temporary folder.
        qputenv("SONARELL_CACHE_DIRECTORY", QFile::encodeName(m_dir.path()));
        testsupport::waitFor(Configuration::ensureInitialized());
        testsupport::waitFor(Localization::ensureInitialized(Localization::fallbackLanguage()));
    }

    void visibleTabs_data()
    {
        QTest::addColumn<QList<int>>("stored");
        QTest::addColumn<QStringList>("paths");
        // An empty list counts as no choice made and gives every tab, not a frame without tabs.
        QTest::newRow("none stored: all six") << QList<int>{}
            << QStringList{"albums", "tracks", "artists", "genres", "folders", "playlists"};
        // The paths follow the stored order: playlists comes first here, though it is last in the
        // full list.
        QTest::newRow("stored order") << QList<int>{int(MediaLibraryTab::playlists), int(MediaLibraryTab::albums)}
            << QStringList{"playlists", "albums"};
    }
    void visibleTabs()
    {
        QFETCH(QList<int>, stored);
        QFETCH(QStringList, paths);
        MediaLibraryTabs tabs;
        for (int tab : stored)
            tabs << MediaLibraryTab(tab);
        QCOMPARE(LibraryFrame::visibleTabPaths(tabs), paths);
    }

    // The stored default shows five tabs, each labelled by its text key.
    void defaultTabs()
    {
        const QVariantList tabs = LibraryFrame::instance().tabs();
        QStringList paths;
        for (const QVariant &tab : tabs)
            paths << tab.toMap().value("path").toString();
        // Genres is the one missing compared with the six of visibleTabs().
        QCOMPARE(paths, QStringList({"albums", "tracks", "artists", "folders", "playlists"}));
        QCOMPARE(tabs.at(1).toMap().value("label").toString(), QStringLiteral("TRACKS"));
    }

    // The current tab changes nothing; another is pushed and stored.
    void tabTap()
    {
        Router &router = Router::instance();
        LibraryFrame &frame = LibraryFrame::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QCOMPARE(frame.path(), QStringLiteral("albums"));
        // The tab is stored some time after the route changes. Waiting here keeps that write from
        // landing later and looking like an effect of the tap on the current tab.
        QTRY_COMPARE(Configuration::instance().mediaLibraryPath(), QStringLiteral("albums"));
        const QString before = Configuration::instance().mediaLibraryPath();
        // Created after go(), so it counts only what the tap causes.
        QSignalSpy routes(&router, &Router::changed);
        QVERIFY(!frame.selectTab(QStringLiteral("albums")));
        QCOMPARE(routes.count(), 0);
        QCOMPARE(Configuration::instance().mediaLibraryPath(), before);

        QSignalSpy path(&frame, &LibraryFrame::pathChanged);
        QVERIFY(frame.selectTab(QStringLiteral("tracks")));
        QCOMPARE(router.location(), QStringLiteral("/media-library/tracks"));
        QCOMPARE(path.count(), 1);
        QCOMPARE(frame.path(), QStringLiteral("tracks"));
        QTRY_COMPARE(Configuration::instance().mediaLibraryPath(), QStringLiteral("tracks"));
        // Written through to the store.
        const auto stored = testsupport::waitFor(
            Configuration::instance().database().getString(QStringLiteral("MEDIA_LIBRARY_PATH")));
        // A missing row becomes an empty string and fails the comparison, instead of an empty
        // optional being dereferenced.
        QCOMPARE(stored.value_or(QString()), QStringLiteral("tracks"));
        QVERIFY(!frame.selectTab(QStringLiteral("no-such-tab")));
    }

    // A tab reached another way than its button (the mouse's back button
    // pops back to it) is the one stored too; a page that is not a tab
    // changes nothing.
    void tabReachedByGoingBackIsStored()
    {
        Router &router = Router::instance();
        LibraryFrame &frame = LibraryFrame::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/artists")));
        QVERIFY(frame.selectTab(QStringLiteral("folders")));
        // Without this wait, "artists" could still be the stored value from before, and the check
        // after the pop would pass without anything being written.
        QTRY_COMPARE(Configuration::instance().mediaLibraryPath(), QStringLiteral("folders"));
        QVERIFY(router.pop());
        QCOMPARE(router.location(), QStringLiteral("/media-library/artists"));
        QTRY_COMPARE(Configuration::instance().mediaLibraryPath(), QStringLiteral("artists"));
        router.push(QStringLiteral("/settings"));
        // Gives a write caused by the settings page the chance to happen before the stored tab is
        // compared.
        QCoreApplication::processEvents();
        QCOMPARE(Configuration::instance().mediaLibraryPath(), QStringLiteral("artists"));
        // Takes the settings page off again, so the next test starts from a library page.
        QVERIFY(router.pop());
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        // Unescaped, & would start another parameter and # would cut the query off; + and %20 must
        // not come back as spaces.
        QTest::newRow("spaces and separators") << QStringLiteral("a b&query=c#d?e+f%20");
        QTest::newRow("non-latin") << QStringLiteral("Sigur Rós – Ágætis");
    }
    // The query arrives on the search page exactly as typed.
    void search()
    {
        QFETCH(QString, text);
        Router &router = Router::instance();
        LibraryFrame::instance().search(text);
        // Only the prefix is compared, leaving the exact escaping open; the text itself is checked
        // after the router has parsed it.
        QVERIFY(router.location().startsWith(QStringLiteral("/media-library/search?query=")));
        QCOMPARE(router.libraryPage()->query().value("query").toString(), text);
        QCOMPARE(LibraryFrame::instance().path(), QStringLiteral("search"));
    }

    void progress_data()
    {
        // A QVariant, so that an invalid one can stand for a count not yet known, which is
        // different from 0.
        QTest::addColumn<QVariant>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("unknown") << QVariant() << qint64(0) << "Discovering files…" << QVariant();
        // A total of 0 is shown as 1, and the value is 0.0 rather than the result of dividing by
        // zero.
        QTest::newRow("0 of 0") << QVariant(qint64(0)) << qint64(0) << "Added 0 of 1 files" << QVariant(0.0);
        // The value is the share done: 3 / 10 = 0.3.
        QTest::newRow("3 of 10") << QVariant(qint64(3)) << qint64(10) << "Added 3 of 10 files" << QVariant(0.3);
    }
    void progress()
    {
        QFETCH(QVariant, done);
        QFETCH(qint64, total);
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        QCOMPARE(LibraryFrame::progressText(done, total), text);
        QCOMPARE(LibraryFrame::progressValue(done, total), value);
    }
};

QTEST_GUILESS_MAIN(TestLibraryFrame)
#include "tst_library_frame.moc"
