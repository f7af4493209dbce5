// A start can hold the library's stored lists back until the window's first
// frame is on screen: the library is busy meanwhile, and reads its lists
// once let go, the album list published first on its own.

#include "app/core/media_library/application_media_library.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "testing/wait_for.h"

#include <QDir>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

using medialibrary::Track;

class TestLibraryListsAfter : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void listsWaitUntilLetGo()
    {
        QVERIFY(m_dir.isValid());
        const QString cache = m_dir.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(cache));
        {
            medialibrary::Database stored(cache);
            QList<Track> tracks;
            for (int i = 0; i < 3; ++i) {
                Track::Fields fields;
                fields.uri = m_dir.filePath(QStringLiteral("music/%1.flac").arg(i));
                fields.title = QStringLiteral("Song %1").arg(i);
                fields.album = QStringLiteral("Album %1").arg(i % 2);
                fields.timestamp = QDateTime::fromSecsSinceEpoch(1000 + i);
                tracks << Track(std::move(fields));
            }
            testsupport::waitFor(stored.insertTracks(tracks));
            testsupport::waitFor(stored.close());
        }

        ApplicationMediaLibrary::Options options;
        options.cache = cache;
        options.directories = {m_dir.filePath(QStringLiteral("music"))};
        QPromise<void> shown;
        shown.start();
        testsupport::waitFor(ApplicationMediaLibrary::ensureInitialized(options, shown.future()));
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        bool loaded = false;
        QCoro::connect(library.initialLoad(), &library, [&loaded] { loaded = true; });
        // Albums and tracks of each set of lists published.
        QList<QPair<qsizetype, qsizetype>> published;
        connect(&library, &ApplicationMediaLibrary::snapshotGenerationChanged, this, [&] {
            published.append({library.albums().size(), library.tracks().size()});
        });

        // Held: busy, nothing read, however long the event loop runs.
        QTest::qWait(300);
        QVERIFY(library.refreshing());
        QVERIFY(library.tracks().isEmpty());
        QVERIFY(!loaded);
        // A refresh asked meanwhile is refused as during any load.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, testsupport::waitFor(library.refresh()));

        shown.finish();
        QTRY_VERIFY(loaded);
        QCOMPARE(library.tracks().size(), 3);
        // The albums alone first, then the whole library.
        QCOMPARE(published.value(0), qMakePair(qsizetype(2), qsizetype(0)));
        QCOMPARE(published.last(), qMakePair(qsizetype(2), qsizetype(3)));
        QVERIFY(!library.refreshing());
        QVERIFY(!library.scanning());
        library.dispose();
    }
};

QTEST_GUILESS_MAIN(TestLibraryListsAfter)
#include "tst_library_lists_after.moc"
