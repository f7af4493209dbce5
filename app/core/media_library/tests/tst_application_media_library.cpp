/*
 * Runs the application's media library on four audio files copied into a temporary folder. Qt Test
 * calls the slots in the order they are declared, and the code relies on it: the early tests build
 * libraries of their own, then the process-wide instance is checked to be absent, created once,
 * and shared by the tests after it. Those tests use it up: of its four tracks the overlapping
 * removals take two and the trash test one more. The factory slot for tag readers is global too,
 * so tests that need a certain content set it themselves.
 */
#include "app/core/media_library/application_media_library.h"
#include "app/mappers/tags_mappers.h"
#include "medialibrary/playlists/playlists.h"
#include "platform/async.h"
#include "player/vivaplay.h"
#include "tags/player_reader/vivaplay_tag_reader.h"
#include "tags/tag_reader.h"
#include "tags/taglib_tag_reader.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using medialibrary::Track;

namespace {

// Runs the event loop while it waits, because the library's coroutines resume there and a plain
// sleep would stall them. The result is read again after the loop, so a time-out gives false. A
// scan that has not begun yet also looks idle, so start or await the work before calling this.
bool waitUntilIdle(ApplicationMediaLibrary &library, int timeoutMs = 60000)
{
    QDeadlineTimer deadline(timeoutMs);
    while ((library.scanning() || library.refreshing()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !library.scanning() && !library.refreshing();
}

} // namespace

class TestApplicationMediaLibrary : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_music;
    // The copied files; the expected track and line counts below are taken from the size of this
    // list.
    QStringList m_files;

private slots:
    void initTestCase()
    {
        // Set before the player is initialised, so that the value is in place whenever the player
        // reads it.
        qputenv("SONARELL_MPV_AO", "null");
        player::Vivaplay::ensureInitialized();
        QVERIFY(m_dir.isValid());
        m_music = m_dir.filePath(QStringLiteral("Music"));
        QVERIFY(QDir().mkpath(m_music));
        m_files = testsupport::copyFixtures(m_music, {QStringLiteral("tone.flac"), QStringLiteral("tone.mp3"),
                                                      QStringLiteral("tone.ogg"), QStringLiteral("tone.wav")});
        QCOMPARE(m_files.size(), 4);
    }

    // Every field of a tag record becomes the track's field of the same
    // name; the track has no id yet.
    void tagsToTrack()
    {
        // The values differ from field to field, so two fields mixed up would show. The artists
        // are out of alphabetical order to prove that their order is kept, and the time ends in
        // 123 ms to prove that milliseconds survive.
        tags::Tags read;
        read.uri = QStringLiteral("/music/a.flac");
        read.title = QStringLiteral("Title");
        read.album = QStringLiteral("Album");
        read.albumArtist = QStringLiteral("Band");
        read.discNumber = 2;
        read.trackNumber = 7;
        read.albumLength = 12;
        read.year = 1999;
        read.lyrics = QStringLiteral("[00:01.00]Line");
        read.duration = 215000;
        read.bitrate = 320000;
        read.timestamp = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
        read.artists = {QStringLiteral("B"), QStringLiteral("A")};
        read.genres = {QStringLiteral("Jazz")};
        const Track track = TagsMappers::toTrack(read);
        QVERIFY(track.id().isEmpty());
        QCOMPARE(track.uri(), read.uri);
        QCOMPARE(track.title(), read.title);
        QCOMPARE(track.album(), read.album);
        QCOMPARE(track.albumArtist(), read.albumArtist);
        QCOMPARE(track.discNumber(), 2);
        QCOMPARE(track.trackNumber(), 7);
        QCOMPARE(track.albumLength(), 12);
        QCOMPARE(track.year(), 1999);
        QCOMPARE(track.lyrics(), read.lyrics);
        QCOMPARE(track.duration(), 215000);
        QCOMPARE(track.bitrate(), 320000);
        QCOMPARE(track.timestamp(), read.timestamp);
        QCOMPARE(track.artists(), read.artists);
        QCOMPARE(track.genres(), read.genres);
    }

    void poolSize_data()
    {
        QTest::addColumn<int>("processors"); // -1: unknown
        QTest::addColumn<int>("size");
        // The rows cover both limits: 1 halves to 0 and is raised to 1, 3 and 7 lose their
        // fraction (1 and 3), and 16 is first clamped to 8 and so gives 4.
        QTest::newRow("unknown") << -1 << 2;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("2") << 2 << 1;
        QTest::newRow("3") << 3 << 1;
        QTest::newRow("4") << 4 << 2;
        QTest::newRow("5") << 5 << 2;
        QTest::newRow("6") << 6 << 3;
        QTest::newRow("7") << 7 << 3;
        QTest::newRow("8") << 8 << 4;
        QTest::newRow("16") << 16 << 4;
    }
    void poolSize()
    {
        QFETCH(int, processors);
        QFETCH(int, size);
        // The column holds plain integers, so -1 is turned into the empty optional here.
        const std::optional<int> count = processors < 0 ? std::nullopt : std::optional<int>(processors);
        QCOMPARE(ApplicationMediaLibrary::pooledTagReaderSize(count), size);
    }

    // A library on one processor holds one reader and still scans.
    void oneReaderScans()
    {
        QTemporaryDir cache;
        ApplicationMediaLibrary::Options options;
        options.cache = cache.path();
        options.directories = {m_music};
        // ensureInitialized() has not run yet, so the slot is filled by hand, before the
        // constructor builds the pool of readers.
        tags::platformTagReaderFactory = &tags::platformTagReaderFactoryImpl;
        ApplicationMediaLibrary library(options, ApplicationMediaLibrary::pooledTagReaderSize(1));
        QCOMPARE(library.tagReader().size(), 1);
        testsupport::waitFor(library.refresh());
        QVERIFY(waitUntilIdle(library));
        QCOMPARE(library.tracks().size(), m_files.size());
        // This library is a local object, so both shutdown steps are awaited here. dispose() would
        // only start them, and they could outlive the library and its cache folder.
        testsupport::waitFor(library.close());
        testsupport::waitFor(library.tagReader().dispose());
    }

    // A scan prints no line per file unless such lines are asked for.
    void perFileLinesOnlyWhenAskedFor_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("printed");
        QTest::newRow("by default") << QString() << false;
        QTest::newRow("asked for") << QStringLiteral("sonarell.medialibrary.debug=true") << true;
    }
    void perFileLinesOnlyWhenAskedFor()
    {
        QFETCH(QString, rules);
        QFETCH(bool, printed);
        // Static because a message handler is a plain function pointer and its lambda cannot
        // capture. It therefore outlives a data row and is cleared for each one.
        static QStringList lines;
        lines.clear();
        // Without a rule the category starts at info level, which leaves its debug lines off.
        QLoggingCategory::setFilterRules(rules);
        // While this handler is installed, messages without the prefix are dropped, not passed on
        // to the previous one.
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            if (text.contains(QStringLiteral("MediaLibrary: parse:")))
                lines << text;
        });
        // A failed QVERIFY returns from the function at once; the guard puts handler and rules
        // back on that path as well.
        auto restore = qScopeGuard([previous] {
            qInstallMessageHandler(previous);
            QLoggingCategory::setFilterRules(QString());
        });
        QTemporaryDir cache;
        ApplicationMediaLibrary::Options options;
        options.cache = cache.path();
        options.directories = {m_music};
        tags::platformTagReaderFactory = &tags::platformTagReaderFactoryImpl;
        ApplicationMediaLibrary library(options, 1);
        testsupport::waitFor(library.refresh());
        QVERIFY(waitUntilIdle(library));
        QCOMPARE(library.tracks().size(), m_files.size());
        testsupport::waitFor(library.close());
        testsupport::waitFor(library.tagReader().dispose());
        QCOMPARE(lines.isEmpty(), !printed);
        // parse() prints the URI, the tags and the result, so four files give exactly 12 lines; a
        // file parsed twice would break the count.
        if (printed)
            QCOMPARE(lines.size(), 3 * m_files.size());
    }

    // The time-out the file-system library asks for reaches the tag reader
    // (a file that outlasts the usual one gets a longer second try).
    void parseTakesTheLibrarysTimeout()
    {
        // parse() is protected in the library; the using declaration makes it callable from here.
        struct Probe : ApplicationMediaLibrary
        {
            using ApplicationMediaLibrary::ApplicationMediaLibrary;
            using ApplicationMediaLibrary::parse;
        };
        QTemporaryDir cache;
        ApplicationMediaLibrary::Options options;
        options.cache = cache.path();
        tags::platformTagReaderFactory = &tags::platformTagReaderFactoryImpl;
        Probe library(options, 1);
        // A FIFO nobody writes to never answers.
        const QString fifo = cache.filePath(QStringLiteral("hangs.mp3"));
        const QString cover = cache.filePath(QStringLiteral("hangs.JPG"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QElapsedTimer timer;
        timer.start();
        // The two calls work as a pair. A fixed time-out that ignored the argument would fail one
        // of them: below 2600 ms it breaks the second lower limit, and from 1500 ms up it breaks
        // this upper one.
        QVERIFY_THROWS_EXCEPTION(platform::TimeoutError,
                                 testsupport::waitFor(library.parse(fifo, cover, std::chrono::milliseconds(300))));
        QVERIFY(timer.elapsed() < 1500);
        timer.restart();
        QVERIFY_THROWS_EXCEPTION(platform::TimeoutError,
                                 testsupport::waitFor(library.parse(fifo, cover, std::chrono::milliseconds(2600))));
        QVERIFY(timer.elapsed() >= 2600);
        testsupport::waitFor(library.close());
        testsupport::waitFor(library.tagReader().dispose());
    }

    // Must stay ahead of the test that calls ensureInitialized(), since the instance is never
    // taken back. The libraries built by the tests above do not count as the instance.
    void uninitialised()
    {
        QVERIFY(!ApplicationMediaLibrary::isInitialized());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, ApplicationMediaLibrary::instance());
        QCOMPARE(ApplicationMediaLibrary::create(nullptr, nullptr), nullptr);
    }

    // An empty library starts a full scan without waiting for it; the
    // playlists are loaded meanwhile; a second call creates nothing.
    void ensureInitializedScansOnce()
    {
        const bool slotWasEmpty = !tags::platformTagReaderFactory.has_value();
        Q_UNUSED(slotWasEmpty);
        // Earlier tests filled the slot. ensureInitialized() only fills an empty one, so it is
        // emptied to make the check below prove something.
        tags::platformTagReaderFactory.reset();
        ApplicationMediaLibrary::Options options;
        // The parent folder "config" does not exist either, so the whole path has to be created.
        options.cache = m_dir.filePath(QStringLiteral("config/cache"));
        options.directories = {m_music};
        testsupport::waitFor(ApplicationMediaLibrary::ensureInitialized(options));
        QVERIFY(ApplicationMediaLibrary::isInitialized());
        QVERIFY(QFileInfo(options.cache).isDir());
        QVERIFY(tags::platformTagReaderFactory.has_value());
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        // The lists and playlists load after the call.
        testsupport::waitFor(library.initialLoad());
        QCOMPARE(library.tagReader().size(), ApplicationMediaLibrary::kPooledTagReaderSize());
        // initialLoad() completes even when loading failed, so it is these counts that show the
        // load worked.
        QCOMPARE(library.playlists().playlists().size(), 2); // Liked and History
        QVERIFY(waitUntilIdle(library));
        QCOMPARE(library.tracks().size(), m_files.size());

        ApplicationMediaLibrary *first = &library;
        // A different cache path makes a second initialisation visible: the call has to return
        // before it looks at its options, or this folder would appear.
        options.cache = m_dir.filePath(QStringLiteral("elsewhere"));
        testsupport::waitFor(ApplicationMediaLibrary::ensureInitialized(options));
        QCOMPARE(&ApplicationMediaLibrary::instance(), first);
        QVERIFY(!QFileInfo::exists(options.cache));
        QCOMPARE(ApplicationMediaLibrary::create(nullptr, nullptr), first);
    }

    void notifyCallsListeners()
    {
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        QSignalSpy changed(&library, &ApplicationMediaLibrary::changed);
        testsupport::waitFor(library.notify());
        // changed() is emitted on every notification, even when no published field differs from
        // the last one.
        QCOMPARE(changed.size(), 1);
    }

    // A removal started while another runs waits for it and then runs:
    // both complete and both tracks leave the library.
    void overlappingRemovesBothRun()
    {
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        QVERIFY(library.tracks().size() >= 2);
        // Copies, because the list they come from is replaced once a removal is done.
        const Track first = library.tracks().at(0);
        const Track second = library.tracks().at(1);
        // A QCoro task runs at once up to its first suspension, so the lock is already taken when
        // the call returns. The second removal then stops at that lock, before it reaches the base
        // class.
        QCoro::Task<QList<Track>> one = library.remove({first}, false);
        QVERIFY(library.removing());
        QCoro::Task<QList<Track>> two = library.remove({second}, false);
        testsupport::waitFor(one);
        testsupport::waitFor(two);
        QVERIFY(!library.removing());
        QStringList left;
        for (const Track &track : library.tracks())
            left << track.uri();
        QVERIFY(!left.contains(first.uri()));
        QVERIFY(!left.contains(second.uri()));
        QVERIFY(QFileInfo::exists(first.uri())); // delete false keeps the files
        QVERIFY(QFileInfo::exists(second.uri()));
    }

    // Deleting moves each file to the desktop trash (with its .trashinfo)
    // and drops its track; a file the trash refuses stays on disk and in the
    // library, and is handed back.
    void deleteMovesFilesToTrash()
    {
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        // The removals above left two tracks: one is for the trash that works, the other for the
        // one that refuses.
        QVERIFY(library.tracks().size() >= 2);
        const Track moved = library.tracks().at(0);
        const Track refused = library.tracks().at(1);
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        // Set up before the variable changes, so a failed check cannot leave later tests with a
        // data folder that is gone.
        auto restore = qScopeGuard([dataHome] { qputenv("XDG_DATA_HOME", dataHome); });

        // Created inside the test folder, on the same file system as the music, so a file can get
        // there by a plain move.
        QTemporaryDir data(m_dir.filePath(QStringLiteral("data-XXXXXX")));
        QVERIFY(data.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        QList<Track> kept = testsupport::waitFor(library.remove({moved}));
        QVERIFY(kept.isEmpty());
        const QString name = QFileInfo(moved.uri()).fileName();
        QVERIFY(!QFileInfo::exists(moved.uri()));
        // The trash is new and empty, so the file keeps its name there and no clash can change it.
        QVERIFY(QFileInfo::exists(data.filePath(QStringLiteral("Trash/files/") + name)));
        QVERIFY(QFileInfo::exists(data.filePath(QStringLiteral("Trash/info/") + name + QStringLiteral(".trashinfo"))));
        QVERIFY(!library.lookupTrack({moved.uri()}));

        // "Trash" is a plain file here: no trash can be made.
        QTemporaryDir broken(m_dir.filePath(QStringLiteral("broken-XXXXXX")));
        QFile blocker(broken.filePath(QStringLiteral("Trash")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("XDG_DATA_HOME", QFile::encodeName(broken.path()));
        kept = testsupport::waitFor(library.remove({refused}));
        // remove() hands back the tracks it could not delete: an empty list for the first call,
        // this one track here.
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.at(0).uri(), refused.uri());
        QVERIFY(QFileInfo::exists(refused.uri()));
        QVERIFY(library.lookupTrack({refused.uri()}));
    }

    void defaultCoverWrittenOnce()
    {
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        const QString file = testsupport::waitFor(library.getDefaultCoverFile());
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("Album.JPG"));
        QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(library.covers()).absoluteFilePath());
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QFile asset(QStringLiteral(":/assets/images/default_album.jpg"));
        QVERIFY(asset.open(QIODevice::ReadOnly));
        const QByteArray bytes = asset.readAll();
        // Makes sure the resource really holds a JPEG; two empty arrays would also compare equal
        // below.
        QVERIFY(bytes.startsWith("\xff\xd8"));
        QCOMPARE(written.readAll(), bytes);
        written.close();

        // An existing file is returned as it is.
        QVERIFY(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
        written.write("mine");
        written.close();
        // The function returns as soon as the file exists and never looks at its content, so the
        // four bytes written above must survive.
        QCOMPARE(testsupport::waitFor(library.getDefaultCoverFile()), file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("mine"));
    }

    // With the factory slot empty, a TagReader reads through the hidden
    // player that ensureInitialized installed as the fallback.
    void emptySlotReadsThroughThePlayer()
    {
        const auto saved = tags::platformTagReaderFactory;
        tags::platformTagReaderFactory.reset();
        tags::TagReader reader;
        // The slot is put back before any check can leave the function. It also shows that a
        // reader keeps the platform reader it took when it was built.
        tags::platformTagReaderFactory = saved;
        QVERIFY(dynamic_cast<tags::VivaplayTagReader *>(&reader.platformReader()) != nullptr);
        const tags::Tags read = testsupport::waitFor(
            reader.parse(m_files.first(), std::nullopt, std::chrono::milliseconds(10000)));
        QCOMPARE(read.uri, m_files.first());
        QCOMPARE(read.title, QStringLiteral("Tone flac"));
        QCOMPARE(read.album, QStringLiteral("Fixture Album"));
        testsupport::waitFor(reader.dispose());
    }

    void cleanupTestCase()
    {
        // instance() throws when nothing was initialised, for example when only a few of the tests
        // are run.
        if (ApplicationMediaLibrary::isInitialized())
            ApplicationMediaLibrary::instance().dispose();
    }
};

// No GUI is needed, but the core application is: its event loop drives the waits above.
QTEST_GUILESS_MAIN(TestApplicationMediaLibrary)
#include "tst_application_media_library.moc"
