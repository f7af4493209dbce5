// The library of a start opens its database at once and reads its stored
// lists afterwards, on workers: the window need not wait for the whole
// library before it shows.

#include "app/core/media_library/application_media_library.h"
#include "medialibrary/playlists/playlists.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using medialibrary::Track;

class TestLibraryStagedLoad : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void storedListsArriveAfterTheStart()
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
                fields.timestamp = QDateTime::fromSecsSinceEpoch(1000 + i);
                fields.artists = {QStringLiteral("Wren")};
                tracks << Track(std::move(fields));
            }
            testsupport::waitFor(stored.insertTracks(tracks));
            testsupport::waitFor(stored.close());
        }

        ApplicationMediaLibrary::Options options;
        options.cache = cache;
        options.directories = {m_dir.filePath(QStringLiteral("music"))};
        testsupport::waitFor(ApplicationMediaLibrary::ensureInitialized(options));
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        // Returned before the lists were read; busy meanwhile.
        QVERIFY(library.tracks().isEmpty());
        QVERIFY(library.refreshing());

        testsupport::waitFor(library.initialLoad());
        QCOMPARE(library.tracks().size(), 3);
        QCOMPARE(library.artists().size(), 1);
        QCOMPARE(library.playlists().playlists().size(), 2); // Liked and History
        QVERIFY(!library.refreshing());
        // A stored library starts no scan of its own.
        QVERIFY(!library.scanning());
        library.dispose();
    }
};

QTEST_GUILESS_MAIN(TestLibraryStagedLoad)
#include "tst_library_staged_load.moc"
