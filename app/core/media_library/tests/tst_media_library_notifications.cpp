// The published library notifies per field: a scan announces progress,
// refreshing and counts on their own signals, and a notification that
// changes nothing emits none of them.

#include "app/core/media_library/application_media_library.h"
#include "player/vivaplay.h"
#include "tags/tag_reader.h"
#include "tags/taglib_tag_reader.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Runs a real scan over two copied fixtures, then a bare notification, then a reload, and looks at
// how often each signal fired after each step. The later steps are measured against counts taken
// just before them, so the number of progress steps the scan announces does not matter.
class TestMediaLibraryNotifications : public QObject
{
    Q_OBJECT

private slots:
    void perFieldSignals()
    {
        qputenv("SONARELL_MPV_AO", "null");
        player::Vivaplay::ensureInitialized();
        // What the application's start-up registers: tags through TagLib.
        tags::platformTagReaderFactory = &tags::platformTagReaderFactoryImpl;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString music = dir.filePath(QStringLiteral("Music"));
        QVERIFY(QDir().mkpath(music));
        // The track count expected after the scan rests on both copies having succeeded.
        QCOMPARE(testsupport::copyFixtures(music, {QStringLiteral("tone.flac"), QStringLiteral("tone.mp3")}).size(), 2);

        ApplicationMediaLibrary::Options options;
        options.cache = dir.filePath(QStringLiteral("cache"));
        options.directories = {music};
        QVERIFY(QDir().mkpath(options.cache));
        ApplicationMediaLibrary library(options, 1);

        // The spies are attached before the refresh, so they see the switch to busy as well as the
        // switch back.
        QSignalSpy refreshing(&library, &ApplicationMediaLibrary::refreshingChanged);
        QSignalSpy tracks(&library, &ApplicationMediaLibrary::trackCountChanged);
        QSignalSpy albums(&library, &ApplicationMediaLibrary::albumCountChanged);
        QSignalSpy generation(&library, &ApplicationMediaLibrary::snapshotGenerationChanged);
        QSignalSpy total(&library, &ApplicationMediaLibrary::totalChanged);
        QSignalSpy changed(&library, &ApplicationMediaLibrary::changed);

        testsupport::waitFor(library.refresh());
        QVERIFY(refreshing.count() >= 1);
        // The scan may still be running when the refresh task is done. Pumping events lets its
        // results arrive, and the 60 s limit ends the loop instead of hanging the test; the checks
        // below then decide.
        QDeadlineTimer deadline(60000);
        while ((library.scanning() || library.refreshing()) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QVERIFY(!library.refreshing());
        QCOMPARE(library.trackCount(), 2);
        QCOMPARE(library.albumCount(), 1);
        // Lower bounds only, because a scan may publish its lists in several steps.
        QVERIFY(tracks.count() >= 1);
        QVERIFY(albums.count() >= 1);
        QVERIFY(generation.count() >= 1);
        QVERIFY(refreshing.count() >= 2); // on, then off
        QVERIFY(library.snapshotGeneration() >= 1);

        // Nothing changed: only the general notification.
        const qsizetype before[] = {refreshing.count(), tracks.count(), albums.count(), generation.count(), total.count()};
        // Kept out of the array because it is the one signal that must move, by exactly one.
        const qsizetype changedBefore = changed.count();
        testsupport::waitFor(library.notify());
        QCOMPARE(changed.count(), changedBefore + 1);
        const qsizetype after[] = {refreshing.count(), tracks.count(), albums.count(), generation.count(), total.count()};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(after[i], before[i]);

        // A reload with the same tracks replaces the lists: the generation
        // moves, the counts do not.
        testsupport::waitFor(library.populate());
        // Index 3 is the generation and index 1 the tracks, in the order of the array above. The
        // notification added nothing to either, so the values still serve as the baseline.
        QCOMPARE(generation.count(), before[3] + 1);
        QCOMPARE(tracks.count(), before[1]);
        // Closed while dir still exists, since the cache lies inside it and dir removes its folder
        // at the end of the scope.
        testsupport::waitFor(library.close());
    }
};

QTEST_GUILESS_MAIN(TestMediaLibraryNotifications)
#include "tst_media_library_notifications.moc"
