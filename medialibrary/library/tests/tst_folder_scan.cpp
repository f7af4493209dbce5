/*
 * Runs a folder-scanning music library against real files in a temporary folder and checks what
 * ends up in its lists, its database and its cover folder. A test builds a tree from tag fixtures,
 * opens a library on it, starts a refresh, waits for the scan that goes on in the background, then
 * compares the sorted track addresses with the sorted file paths. The database folder lives beside
 * the music, so opening a second library in the same test plays the part of a program restart.
 * Crash tests start this same program again in a child mode chosen by main() and kill it part way.
 * Other tests stop a helper process, mount small file systems or drop root rights, and skip
 * themselves where the machine does not allow that.
 */
#include "medialibrary/library/folder_scan.h"
#include "medialibrary/library/tests/tag_reading_library.h"
#include "medialibrary/playlists/playlists.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "medialibrary/src/utils/hash_encoder.h"
#include "tags/tests/tag_test_support.h"
#include "testing/test_support.h"

#include "testing/wait_for.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace medialibrary;
using medialibrary::testing::ProgressRecord;
using medialibrary::testing::TagReadingLibrary;

namespace {

// A failure ends the whole process, because a helper that returns nothing has no way to stop the
// test that called it. A folder that is already there counts as success, so callers can ask for
// the same one many times.
void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        qFatal("cannot create %s", qPrintable(path));
}

// Copies fixture name to target.
void put(const QString &name, const QString &target)
{
    // QFile::copy() does not create missing parent folders, so they are made first.
    makeFolder(QFileInfo(target).absolutePath());
    // QFile::copy() refuses to replace an existing file. Removing the target first lets a test put
    // the same tree down twice, as the mount point test does.
    QFile::remove(target);
    if (!QFile::copy(testsupport::fixture(name), target))
        qFatal("cannot copy %s to %s", qPrintable(name), qPrintable(target));
    // A copy takes over the permissions of its source. Setting them here keeps the copies writable
    // for their owner and readable for others, whatever the fixtures have.
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

// The addresses are sorted as plain text, so a comparison with a sorted list of paths does not
// depend on the order in which the library sorts its tracks.
QStringList uris(const QList<Track> &tracks)
{
    QStringList result;
    for (const Track &track : tracks)
        result << track.uri();
    result.sort();
    return result;
}

// Returns "ok" for a sound database and otherwise the first problem found or SQLite's error text.
// A file that cannot be opened gives an empty string, so a comparison with "ok" fails in that case
// too. The open flags do not include creation, so a missing file is not silently replaced by an
// empty one.
QString integrityOf(const QString &path)
{
    sqlite3 *db = nullptr;
    QString result;
    // Opened as the next start opens it: a journal left behind is rolled back.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
        if (statement && sqlite3_step(statement) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        else
            result = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(statement);
    }
    // This runs after a failed open as well: SQLite usually hands out a handle even then, and it
    // has to be closed. Closing a null handle does nothing.
    sqlite3_close(db);
    return result;
}

// A music tree of every fixture, two folders deep.
QStringList makeMusic(const QString &root)
{
    // Fixtures with an even index go to "a", those with an odd index to "b/c". Tests that name a
    // fixture by its full path, such as "a/tone.flac" or "b/c/tone.mp3", therefore depend on the
    // order of the fixture names. The result is sorted to match uris().
    QStringList files;
    const QStringList names = testsupport::audioFixtureNames();
    for (int i = 0; i < names.size(); ++i) {
        const QString target = QStringLiteral("%1/%2/%3").arg(root, i % 2 ? QStringLiteral("b/c") : QStringLiteral("a"), names.at(i));
        put(names.at(i), target);
        files << target;
    }
    files.sort();
    return files;
}

} // namespace

// Holds one temporary folder and at most one open library per test. Most tests go through open()
// and scan(); those that need another reader count or another cache folder build the library
// themselves, and where they store it in m_library, cleanup() still closes it.
class TestFolderScan : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir, so it is destroyed before it: the library must not outlive the folder
    // its database is in.
    std::unique_ptr<TagReadingLibrary> m_library;

    // Both paths depend on m_dir alone, so they stay the same for the whole test. That is why a
    // second open() finds the database the first library left behind.
    QString path(const QString &relative) const { return m_dir->filePath(relative); }
    QString cache() const { return path(QStringLiteral("config")); }

    // Closes the library opened before, so a reference from an earlier call must not be used after
    // this one. The cache folder stays the same, which makes a second call act as a restart on the
    // stored data. When keepListsFrom is not given, the option keeps its own default.
    TagReadingLibrary &open(const QStringList &directories, qint64 minimumFileSize = 0,
                            std::optional<qsizetype> keepListsFrom = std::nullopt)
    {
        closeLibrary();
        FileSystemMediaLibraryOptions options;
        options.cache = cache();
        options.directories = directories;
        options.minimumFileSize = minimumFileSize;
        if (keepListsFrom)
            options.keepListsFrom = *keepListsFrom;
        m_library = std::make_unique<TagReadingLibrary>(options);
        return *m_library;
    }
    // Ends in a fixed order: the scan runs out, dispose() finishes, then the object goes. With no
    // library open it does nothing, so open(), cleanup() and the tests can call it at any time.
    void closeLibrary()
    {
        if (!m_library)
            return;
        m_library->waitForScan();
        testsupport::waitFor(m_library->dispose());
        m_library.reset();
    }
    // A full refresh, waited for to the end of its scan.
    void scan(TagReadingLibrary &library)
    {
        testsupport::waitFor(library.refresh());
        QVERIFY(library.waitForScan());
    }

private slots:
    // Qt Test calls this before each test function and each data row, so a test starts with an
    // empty folder and no stored database.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    // Also runs after a check has failed and left the test early. The library is closed first,
    // since its database files lie in the folder that is removed next.
    void cleanup()
    {
        closeLibrary();
        m_dir.reset();
    }

    // The sibling rows guard against a plain prefix test: "/music2/a.mp3" begins with "/music" but
    // lies outside it. The root row guards the opposite mistake, since adding a slash to "/" would
    // give "//", with which no such path begins.
    void helpers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("inside");
        QTest::newRow("direct") << "/music/a.mp3" << "/music" << true;
        QTest::newRow("deep") << "/music/x/y/a.mp3" << "/music" << true;
        QTest::newRow("sibling with suffix") << "/music2/a.mp3" << "/music" << false;
        QTest::newRow("sibling with longer name") << "/musicals/a.mp3" << "/music" << false;
        QTest::newRow("the folder itself") << "/music" << "/music" << false;
        QTest::newRow("root") << "/music/a.mp3" << "/" << true;
    }
    void helpers()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(bool, inside);
        QCOMPARE(isInsideFolder(path, folder), inside);
    }

    // The extension is what follows the last point of the file name, in capitals: "/m/a.b.opus"
    // gives "OPUS". Without a point the whole name counts, so "/m/MP3" is supported. A point in a
    // folder name must not count, so "/m.d/readme" gives "README" and not something starting at
    // "d".
    void extensions_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("supported");
        QTest::newRow("lower") << "/m/a.flac" << "FLAC" << true;
        QTest::newRow("upper") << "/m/A.MP3" << "MP3" << true;
        QTest::newRow("last point") << "/m/a.b.opus" << "OPUS" << true;
        QTest::newRow("no point") << "/m/MP3" << "MP3" << true;
        QTest::newRow("playlist") << "/m/list.m3u" << "M3U" << true;
        QTest::newRow("picture") << "/m/cover.jpg" << "JPG" << false;
        QTest::newRow("point in folder") << "/m.d/readme" << "README" << false;
    }
    void extensions()
    {
        QFETCH(QString, file);
        QFETCH(QString, extension);
        QFETCH(bool, supported);
        QCOMPARE(fileExtension(file), extension);
        QCOMPARE(supportedFileExtensions().contains(fileExtension(file)), supported);
        // Pins the size of the list, so adding or dropping an extension has to be matched here.
        QCOMPARE(supportedFileExtensions().size(), 20);
    }

    // Follows one library through its first scan, a rescan without changes and a restart, and
    // checks at each stage what was read from disk and what was merely loaded.
    void firstScanThenRescanThatChangesNothing()
    {
        const QString music = path(QStringLiteral("music"));
        const QStringList files = makeMusic(music);
        TagReadingLibrary &library = open({music});

        testsupport::waitFor(library.refresh());
        // The scan goes on after refresh() returned.
        QVERIFY(library.refreshing());
        QVERIFY(library.waitForScan());
        QCOMPARE(uris(library.tracks()), files);
        // The three passes each show as a pair: busy with an unknown count, then idle with a known
        // one. Only the last pair carries the real numbers, so with N files it ends in N of N. The
        // value {unknown, 0, busy} occurs three times, which means that only a repeat of the value
        // just before it is dropped from the record, not one seen earlier.
        const QList<ProgressRecord> expected{
            {std::nullopt, 0, true}, {0, 0, false},                      // refresh and its first reload
            {std::nullopt, 0, true}, {0, 0, false},                      // insert pass
            {std::nullopt, 0, true}, {qint64(files.size()), qint64(files.size()), false}, // delete pass
        };
        QCOMPARE(library.progressSeen, expected);
        QCOMPARE(library.total(), files.size());
        QVERIFY(!library.refreshing());

        const Track flac = *library.lookupTrack(TrackLookupKey{music + QStringLiteral("/a/tone.flac")});
        QCOMPARE(flac.title(), QStringLiteral("Tone flac"));
        QCOMPARE(flac.album(), QStringLiteral("Fixture Album"));
        QCOMPARE(flac.artists(), (QStringList{QStringLiteral("First Artist"), QStringLiteral("Second Artist")}));
        for (const Album &album : library.albums())
            QCOMPARE(album.album(), QStringLiteral("Fixture Album"));
        // Without this check the loop above would pass on an empty album list.
        QVERIFY(!library.albums().isEmpty());
        QCOMPARE(library.artists().size(), 2);
        QCOMPARE(library.genres().size(), 2);

        // Embedded covers were written once per track, under the address's
        // cover file name.
        QStringList covers = QDir(library.covers()).entryList(QDir::Files);
        covers.sort();
        QStringList expectedCovers;
        // The comparison is exact, so it fails both when one of these three covers is missing and
        // when any other fixture produces a cover file.
        for (const QString &name : {QStringLiteral("a/tone.flac"), QStringLiteral("b/c/tone.mp3"), QStringLiteral("a/tone.m4a")})
            expectedCovers << HashEncoder::uriToCoverFileName(music + QLatin1Char('/') + name);
        expectedCovers.sort();
        QCOMPARE(covers, expectedCovers);
        // Remembers when each cover was written. The pause of 1100 ms before the rescan is longer
        // than a second, so a rewritten cover would show a new time even on a file system that
        // stores whole seconds.
        QHash<QString, QDateTime> written;
        for (const QString &cover : covers)
            written.insert(cover, QFileInfo(QDir(library.covers()).filePath(cover)).lastModified());
        const auto cover = testsupport::waitFor(library.coverForUri(flac.uri()));
        QVERIFY(cover);
        QCOMPARE(cover->toLocalFile(), MediaLibrary::trackUriToCoverFile(library.covers(), flac.uri()));

        // A rescan reads nothing again and rewrites no cover.
        QTest::qWait(1100);
        library.parsed.clear();
        scan(library);
        QVERIFY(library.parsed.isEmpty());
        QCOMPARE(uris(library.tracks()), files);
        for (auto it = written.cbegin(); it != written.cend(); ++it)
            QCOMPARE(QFileInfo(QDir(library.covers()).filePath(it.key())).lastModified(), it.value());

        // A restart loads the stored library without scanning.
        TagReadingLibrary &again = open({music});
        testsupport::waitFor(again.refresh(false, false));
        QVERIFY(!again.refreshing());
        QVERIFY(!again.scanning());
        QCOMPARE(uris(again.tracks()), files);
        QVERIFY(again.parsed.isEmpty());
    }

    // Read tracks reach the database while the other files are still being
    // read: the write does not wait for the end of reading.
    void tracksAreStoredWhileReadingGoesOn()
    {
        // Lets 400 of 600 reads through and holds the other 200, then looks into the database file
        // from outside while the scan is stuck.
        const QString music = path(QStringLiteral("music"));
        const QStringList names = testsupport::audioFixtureNames();
        QStringList files;
        for (int i = 0; i < 600; ++i) {
            // File 437, for example, lands in folder "4" with a name that starts with "437 ", so
            // the names stay unique although the fixtures repeat.
            const QString target = QStringLiteral("%1/%2/%3 %4").arg(music).arg(i / 100).arg(i).arg(names.at(i % names.size()));
            makeFolder(QFileInfo(target).absolutePath());
            // A hard link costs no copying, which matters for 600 files. Linking fails when the
            // fixtures are on another file system than the temporary folder, and then the file is
            // copied instead.
            if (::link(QFile::encodeName(testsupport::fixture(names.at(i % names.size()))).constData(),
                       QFile::encodeName(target).constData()) != 0)
                put(names.at(i % names.size()), target);
            files << target;
        }
        files.sort();
        TagReadingLibrary &library = open({music});
        library.readsBeforeHold = 400;
        // A failed check returns from the test at once. Without this guard the held reads would
        // still be waiting when cleanup() waits for the scan. On the passing path release() runs
        // twice, once below and once here, so it has to bear a second call.
        auto releaseOnExit = qScopeGuard([&library] { library.release(); });
        testsupport::waitFor(library.refresh());
        const QString database = QDir(cache()).filePath(Database::fileName());
        // Opens its own connection for each call and so sees what has been committed so far,
        // independent of the library's lists in memory. It returns -1 while the file cannot be
        // opened or the table cannot be read, which lets the polling below simply try again.
        auto stored = [&database] {
            sqlite3 *db = nullptr;
            qint64 count = -1;
            if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
                sqlite3_stmt *statement = nullptr;
                sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM tracks", -1, &statement, nullptr);
                if (statement && sqlite3_step(statement) == SQLITE_ROW)
                    count = sqlite3_column_int64(statement, 0);
                sqlite3_finalize(statement);
            }
            sqlite3_close(db);
            return count;
        };
        // 400 files read, the rest held: most of them are stored already.
        QTRY_VERIFY_WITH_TIMEOUT(stored() >= 256, 30000);
        // The 200 held reads keep the scan open, so the rows counted above were written before
        // reading ended.
        QVERIFY(library.scanning());
        QVERIFY(stored() <= 400);
        // The count is announced (the ring shows it instead of spinning);
        // the lists the views show are not reloaded for it.
        QTRY_VERIFY(library.done().has_value());
        // The lower bound is the stored count waited for above. The upper bound allows one file
        // more than the 400 that were let through.
        QVERIFY(*library.done() >= 256 && *library.done() <= 401);
        QCOMPARE(library.total(), qint64(files.size()));
        QVERIFY(library.refreshing());
        library.release();
        QVERIFY(library.waitForScan());
        QCOMPARE(stored(), qint64(files.size()));
        QCOMPARE(uris(library.tracks()), files);
    }

    // A scan leaves its batches in the database's log while it runs and
    // copies the log back into the file before it ends: the file alone,
    // without its log, holds every track and name of the scan.
    void scanCopiesItsLogBackIntoTheFile()
    {
        // Copies the main database file alone while the library is still open, then compares the
        // copy with the live database. Rows that were still in the log would be missing from the
        // copy.
        const QString music = path(QStringLiteral("music"));
        const QStringList names = testsupport::audioFixtureNames();
        for (int i = 0; i < 600; ++i) {
            const QString target = QStringLiteral("%1/%2/%3 %4").arg(music).arg(i / 100).arg(i).arg(names.at(i % names.size()));
            makeFolder(QFileInfo(target).absolutePath());
            if (::link(QFile::encodeName(testsupport::fixture(names.at(i % names.size()))).constData(),
                       QFile::encodeName(target).constData()) != 0)
                put(names.at(i % names.size()), target);
        }
        TagReadingLibrary &library = open({music});
        scan(library);
        QCOMPARE(library.tracks().size(), qsizetype(600));

        const QString copy = path(QStringLiteral("file-alone.db"));
        QVERIFY(QFile::copy(QDir(cache()).filePath(Database::fileName()), copy));
        // SQLite would read a log lying beside the copy, and the counts below would then prove
        // nothing about the file itself.
        QVERIFY(!QFile::exists(copy + QStringLiteral("-wal")));
        // Gives -1 when the file cannot be opened or the query fails, a value that no COUNT can
        // return.
        auto count = [](const QString &file, const char *sql) {
            sqlite3 *db = nullptr;
            qint64 n = -1;
            if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
                sqlite3_stmt *statement = nullptr;
                sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
                if (statement && sqlite3_step(statement) == SQLITE_ROW)
                    n = sqlite3_column_int64(statement, 0);
                sqlite3_finalize(statement);
            }
            sqlite3_close(db);
            return n;
        };
        const QString live = QDir(cache()).filePath(Database::fileName());
        QCOMPARE(count(copy, "SELECT COUNT(*) FROM tracks"), qint64(600));
        // The live count must be above zero first. Otherwise two empty tables, or two failed
        // queries giving -1 each, would compare as equal.
        for (const char *sql : {"SELECT COUNT(*) FROM artists", "SELECT COUNT(*) FROM genres",
                                "SELECT COUNT(*) FROM tracks WHERE hash IS NOT NULL"}) {
            QVERIFY(count(live, sql) > 0);
            QCOMPARE(count(copy, sql), count(live, sql));
        }
    }

    // Tells a reload that reused the lists from one that read the database by comparing the
    // address of the track list's data. The limit is inclusive: with keepListsFrom equal to the
    // number of files the lists are reused, with one more they are read again.
    void reloadReadsAgainAfterAnyWriteOrNewSettings()
    {
        const QString music = path(QStringLiteral("music"));
        const QStringList files = makeMusic(music);
        // Lists are kept from the size of this small library on.
        TagReadingLibrary &library = open({music}, 0, files.size());
        scan(library);
        QCOMPARE(uris(library.tracks()), files);

        // Nothing changed: new lists that share the data of the old ones,
        // and listeners still hear of the reload.
        const auto before = library.snapshot();
        // The snapshot taken just above must stay alive through the test. It keeps the old track
        // data allocated, so a newly read list cannot end up at the same address by chance and
        // look like a reused one.
        const int notifications = library.notifications;
        testsupport::waitFor(library.populate());
        QVERIFY(library.snapshot() != before);
        QVERIFY(library.tracks().constData() == before->tracks.constData());
        QCOMPARE(library.notifications, notifications + 1);

        // A write through the database is read back by the next reload.
        Track::Fields fields;
        // No such file is created on disk. The track is known to the database alone, so its
        // appearance after populate() shows that the reload read the database.
        fields.uri = music + QStringLiteral("/elsewhere/added.mp3");
        fields.title = QStringLiteral("Added");
        fields.timestamp = QDateTime::fromSecsSinceEpoch(1'600'000'000);
        testsupport::waitFor(library.database().insertTrack(Track(fields)));
        testsupport::waitFor(library.populate());
        QVERIFY(library.lookupTrack(TrackLookupKey{fields.uri}));
        QCOMPARE(library.tracks().size(), files.size() + 1);
        testsupport::waitFor(library.database().deleteTrack(Track(fields)));
        testsupport::waitFor(library.populate());
        QVERIFY(!library.lookupTrack(TrackLookupKey{fields.uri}));

        // So are new sort settings and a new grouping.
        const QString first = library.tracks().first().title();
        // Reversing the order must move the former first title to the end. The data address must
        // differ as well, because a reused list would still have the old order.
        SortChanges descending;
        descending.trackSortAscending = false;
        testsupport::waitFor(library.populate(descending));
        QCOMPARE(library.tracks().last().title(), first);
        QVERIFY(library.tracks().constData() != before->tracks.constData());
        const auto sorted = library.snapshot();
        testsupport::waitFor(library.setAlbumGroupingParameters({AlbumGroupingParameter::album}));
        QVERIFY(library.snapshot() != sorted);

        // And emptied lists (a re-index) are never taken for loaded ones.
        testsupport::waitFor(library.database().clear());
        testsupport::waitFor(library.populate());
        QVERIFY(library.tracks().isEmpty());

        // A library smaller than the limit is always read again.
        TagReadingLibrary &small = open({music}, 0, files.size() + 1);
        scan(small);
        const auto read = small.snapshot();
        testsupport::waitFor(small.populate());
        QVERIFY(small.tracks().constData() != read->tracks.constData());
        QCOMPARE(uris(small.tracks()), files);
    }

    // Changes the tree in both directions between two scans: the first file goes and a new one
    // comes in a new folder. The exact parse list shows that the untouched files were not read a
    // second time.
    void fileRemovedAndFileAdded()
    {
        const QString music = path(QStringLiteral("music"));
        QStringList files = makeMusic(music);
        TagReadingLibrary &library = open({music});
        scan(library);
        QCOMPARE(library.tracks().size(), files.size());

        QVERIFY(QFile::remove(files.takeFirst()));
        const QString added = music + QStringLiteral("/new/tone copy.ogg");
        put(QStringLiteral("tone.ogg"), added);
        files << added;
        files.sort();
        library.parsed.clear();
        scan(library);
        QCOMPARE(library.parsed, QStringList{added});
        QCOMPARE(uris(library.tracks()), files);
    }

    // The three folder names share a prefix on purpose: "music", "music2" and "musicals". Removing
    // one must take just its own tracks, and the trailing slash given for "music2" must not keep
    // it from matching.
    void folderRemovedFromLibrary()
    {
        const QString music = path(QStringLiteral("music"));
        const QString music2 = path(QStringLiteral("music2"));
        const QString musicals = path(QStringLiteral("musicals"));
        put(QStringLiteral("tone.flac"), music + QStringLiteral("/a.flac"));
        put(QStringLiteral("tone.mp3"), music2 + QStringLiteral("/b.mp3"));
        put(QStringLiteral("tone.ogg"), musicals + QStringLiteral("/c.ogg"));
        TagReadingLibrary &library = open({music, music2, musicals});
        scan(library);
        QCOMPARE(library.tracks().size(), 3);

        // A folder that is not in the library: nothing changes, but a full
        // refresh still runs.
        const int before = library.notifications;
        testsupport::waitFor(library.removeDirectories({path(QStringLiteral("elsewhere"))}));
        QVERIFY(library.waitForScan());
        QVERIFY(library.notifications > before);
        QCOMPARE(library.tracks().size(), 3);

        // "/music2" is not inside "/music": its track goes with its folder.
        testsupport::waitFor(library.removeDirectories({music2 + QLatin1Char('/')}));
        QVERIFY(library.waitForScan());
        QCOMPARE(library.directories(), (QStringList{music, musicals}));
        QCOMPARE(uris(library.tracks()), (QStringList{music + QStringLiteral("/a.flac"), musicals + QStringLiteral("/c.ogg")}));

        // "music" is already in the library, so it is neither listed twice nor moved. "music2"
        // comes back at the end of the list, and its track is found again by the scan.
        testsupport::waitFor(library.addDirectories({music2, music}));
        QVERIFY(library.waitForScan());
        QCOMPARE(library.directories(), (QStringList{music, musicals, music2}));
        QCOMPARE(library.tracks().size(), 3);
    }

    // Both links point to things outside the library folder. Following either of them would add a
    // file to the parse list, which is compared exactly.
    void symbolicLinksAndOtherFilesAreSkipped()
    {
        const QString music = path(QStringLiteral("music"));
        const QString other = path(QStringLiteral("other"));
        put(QStringLiteral("tone.mp3"), music + QStringLiteral("/song.mp3"));
        put(QStringLiteral("cover-source.jpg"), music + QStringLiteral("/cover.jpg"));
        QFile notes(music + QStringLiteral("/notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("notes");
        notes.close();
        put(QStringLiteral("tone.flac"), other + QStringLiteral("/linked.flac"));
        QVERIFY(QFile::link(other, music + QStringLiteral("/linked folder")));
        QVERIFY(QFile::link(other + QStringLiteral("/linked.flac"), music + QStringLiteral("/linked file.flac")));
        put(QStringLiteral("tone.mp3"), music + QStringLiteral("/.hidden/MP3"));

        TagReadingLibrary &library = open({music});
        scan(library);
        // The hidden folder is listed like any other; a name without a point
        // is its own extension.
        QCOMPARE(library.parsed, (QStringList{music + QStringLiteral("/.hidden/MP3"), music + QStringLiteral("/song.mp3")}));
        QCOMPARE(library.tracks().size(), 2);
    }

    void fileNotLargerThanTheMinimum()
    {
        const QString music = path(QStringLiteral("music"));
        put(QStringLiteral("tone.flac"), music + QStringLiteral("/small.flac"));
        put(QStringLiteral("tone.wav"), music + QStringLiteral("/large.wav"));
        // The limit is exactly the size of the small file, so the test covers the border case: a
        // file must be larger than the minimum to stay, an equal one goes. This needs the wav
        // fixture to be larger than the flac one.
        const qint64 minimum = QFileInfo(music + QStringLiteral("/small.flac")).size();
        TagReadingLibrary &library = open({music}, minimum);
        scan(library);
        // Read and stored by the insert pass, removed again by the delete pass.
        QVERIFY(library.parsed.contains(music + QStringLiteral("/small.flac")));
        QCOMPARE(uris(library.tracks()), QStringList{music + QStringLiteral("/large.wav")});
        // add() itself refuses it.
        QVERIFY(!testsupport::waitFor(library.add(music + QStringLiteral("/small.flac"))));
    }

    // Renaming the configured folder away stands in for unplugging a disk. A folder that is
    // missing must not be read as a folder whose files were all deleted, or tracks, likes and
    // history would go with it.
    void missingFolderKeepsItsTracks()
    {
        const QString music = path(QStringLiteral("music"));
        const QString disk = path(QStringLiteral("disk/music"));
        put(QStringLiteral("tone.flac"), music + QStringLiteral("/a.flac"));
        put(QStringLiteral("tone.mp3"), disk + QStringLiteral("/b.mp3"));
        put(QStringLiteral("tone.ogg"), disk + QStringLiteral("/c.ogg"));
        TagReadingLibrary &library = open({music, disk});
        scan(library);
        QCOMPARE(library.tracks().size(), 3);
        Playlists &playlists = library.playlists();
        testsupport::waitFor(playlists.refresh());
        const Track onDisk = *library.lookupTrack(TrackLookupKey{disk + QStringLiteral("/b.mp3")});
        testsupport::waitFor(playlists.addToHistory({.track = onDisk}));
        testsupport::waitFor(playlists.like(onDisk.uri()));

        // The disk is unplugged.
        QVERIFY(QDir(path(QStringLiteral("disk"))).rename(QStringLiteral("music"), QStringLiteral("away")));
        scan(library);
        QCOMPARE(library.tracks().size(), 3);
        // Adds a second entry while the disk is away. The count of 2 shows that the earlier entry,
        // whose file cannot be reached now, was kept.
        testsupport::waitFor(playlists.addToHistory({.track = *library.lookupTrack(TrackLookupKey{music + QStringLiteral("/a.flac")})}));
        QCOMPARE(testsupport::waitFor(playlists.playlistEntries(playlists.historyPlaylist())).size(), 2);
        QVERIFY(playlists.liked(onDisk.uri()));

        // Plugged in again, with one file deleted meanwhile.
        QVERIFY(QDir(path(QStringLiteral("disk"))).rename(QStringLiteral("away"), QStringLiteral("music")));
        QVERIFY(QFile::remove(disk + QStringLiteral("/c.ogg")));
        // The folder can be listed again, so its listing counts: "b.mp3" is there and stays,
        // "c.ogg" is not and its track goes.
        scan(library);
        QCOMPARE(uris(library.tracks()), (QStringList{disk + QStringLiteral("/b.mp3"), music + QStringLiteral("/a.flac")}));
    }

    // Taking all rights from a folder does not stop root from listing it. As root, the test
    // therefore starts this program again as the user "nobody", limited to this one test function,
    // and takes over its result. The child is not root and so runs the part after the first block.
    void unreadableFolderKeepsItsTracks()
    {
        if (::geteuid() == 0) {
            // Root reads every folder: run this case as an unprivileged user.
            QDir shared(QStringLiteral("/tmp"));
            QTemporaryDir work(QStringLiteral("/tmp/sonarell-scan-XXXXXX"));
            QVERIFY(work.isValid());
            // QTemporaryDir creates a folder for its owner alone. The mask sets read, write and
            // execute for owner, user, group and others, so the child can work in a folder that
            // root created and will remove.
            QFile::setPermissions(work.path(), QFileDevice::Permissions(0x7777));
            // The unprivileged child needs this program and the fixtures; a
            // build under a private folder (such as /root) hides them.
            QProcess probe;
            // Runs the "test" command under the same user as the child will have, asking whether
            // the program can be executed and a fixture read. A result other than 0 skips the test
            // instead of failing it for a reason that has nothing to do with scanning.
            probe.start(QStringLiteral("setpriv"),
                        {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                         QStringLiteral("--clear-groups"), QStringLiteral("test"), QStringLiteral("-x"),
                         QCoreApplication::applicationFilePath(), QStringLiteral("-a"), QStringLiteral("-r"),
                         testsupport::fixture(QStringLiteral("tone.flac"))});
            QVERIFY(probe.waitForFinished(30000));
            if (probe.exitCode() != 0)
                QSKIP("the build folder cannot be reached by an unprivileged user");
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // The child reads this variable further down and builds its tree there. HOME is set to
            // the same place because the one inherited from root may be closed to the child.
            environment.insert(QStringLiteral("SONARELL_SCAN_WORK"), work.path());
            environment.insert(QStringLiteral("HOME"), work.path());
            child.setProcessEnvironment(environment);
            // The function name as argument makes Qt Test run that function alone. The exit code
            // is the number of failed checks, so 0 means the child passed.
            child.start(QStringLiteral("setpriv"),
                        {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                         QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                         QStringLiteral("unreadableFolderKeepsItsTracks")});
            QVERIFY(child.waitForFinished(120000));
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
            return;
        }
        QString root = m_dir->path();
        if (qEnvironmentVariableIsSet("SONARELL_SCAN_WORK"))
            root = qEnvironmentVariable("SONARELL_SCAN_WORK");
        const QString music = root + QStringLiteral("/music");
        put(QStringLiteral("tone.flac"), music + QStringLiteral("/open/a.flac"));
        put(QStringLiteral("tone.mp3"), music + QStringLiteral("/locked/b.mp3"));
        // The library is built here and not through open(), because its cache folder has to follow
        // "root", which may come from the environment. It is not held in m_library, so the test
        // has to dispose of it itself.
        FileSystemMediaLibraryOptions options;
        options.cache = root + QStringLiteral("/config");
        options.directories = {music};
        TagReadingLibrary library(options);
        testsupport::waitFor(library.refresh());
        QVERIFY(library.waitForScan());
        QCOMPARE(library.tracks().size(), 2);

        QVERIFY(QFile::setPermissions(music + QStringLiteral("/locked"), QFileDevice::Permissions()));
        testsupport::waitFor(library.refresh());
        QVERIFY(library.waitForScan());
        // The rights come back before the comparison. A failing QCOMPARE returns at once and would
        // leave a locked folder that cannot be deleted with the rest of the tree.
        QFile::setPermissions(music + QStringLiteral("/locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(library.tracks().size(), 2);
        testsupport::waitFor(library.dispose());
    }

    void secondRefreshIsRefused()
    {
        const QString music = path(QStringLiteral("music"));
        makeMusic(music);
        TagReadingLibrary &library = open({music});
        testsupport::waitFor(library.refresh());
        QVERIFY(library.scanning());
        // Returns the text of the exception, or an empty string when the call went through. The
        // last check of the test uses the empty string to show that refreshing is allowed again
        // after the scan.
        const auto refused = [&](QCoro::Task<> task) {
            try {
                testsupport::waitFor(std::move(task));
            } catch (const std::logic_error &error) {
                return QString::fromUtf8(error.what());
            }
            return QString();
        };
        const QString message = QStringLiteral("MediaLibrary is in refreshing state.");
        QCOMPARE(refused(library.refresh()), message);
        QCOMPARE(refused(library.reindex()), message);
        QCOMPARE(refused(library.addDirectories({path(QStringLiteral("more"))})), message);
        QCOMPARE(refused(library.removeDirectories({music})), message);
        // A refused call must leave no trace: neither the folder to be added nor the one to be
        // removed may have changed the list.
        QCOMPARE(library.directories(), QStringList{music});
        QVERIFY(library.waitForScan());
        QCOMPARE(refused(library.refresh(false, false)), QString());
    }

    // A file that outlasts its time-out is read once more with a longer
    // one; when that runs out too, it is listed by its name, so that later
    // scans do not read it (and kill a helper for it) again.
    void fileThatAlwaysTimesOutIsListedAfterOneLongerTry()
    {
        const QString music = path(QStringLiteral("music"));
        const QStringList files = makeMusic(music);
        const QString slow = files.first();
        TagReadingLibrary &library = open({music});
        library.timeOutFor = {slow};
        scan(library);
        QCOMPARE(library.parsed.count(slow), 2);
        QList<std::chrono::milliseconds> slowTimeouts;
        // The lists "parsed" and "timeouts" grow together, so one index gives a file and the limit
        // it was read with. The two limits of the slow file are checked in order, the normal one
        // first.
        for (qsizetype i = 0; i < library.parsed.size(); ++i) {
            if (library.parsed.at(i) == slow)
                slowTimeouts << library.timeouts.at(i);
        }
        QCOMPARE(slowTimeouts, (QList<std::chrono::milliseconds>{FileSystemMediaLibrary::parseTimeout,
                                                                  FileSystemMediaLibrary::retryParseTimeout}));
        QVERIFY(FileSystemMediaLibrary::retryParseTimeout > FileSystemMediaLibrary::parseTimeout);
        QCOMPARE(uris(library.tracks()), files);
        const Track listed = *library.lookupTrack(TrackLookupKey{slow});
        // The title falls back to the file name and the album stays empty, since no tags were
        // read. Being stored like this is what keeps the next scan from reading the file again.
        QCOMPARE(listed.title(), QFileInfo(slow).fileName());
        QCOMPARE(listed.album(), QString());

        library.parsed.clear();
        scan(library);
        QCOMPARE(library.parsed, QStringList());
        QCOMPARE(uris(library.tracks()), files);
    }

    // A file whose first read runs out of time but whose second read ends
    // in time gets its tags.
    void slowFileGetsItsTagsOnTheLongerTry()
    {
        const QString music = path(QStringLiteral("music"));
        const QStringList files = makeMusic(music);
        TagReadingLibrary &library = open({music});
        library.timeOutFor = {files.first()};
        // With this set only the first read of the file fails. The second one delivers the tags,
        // so the album is the real one and not empty as in the test above.
        library.timeOutOnce = true;
        scan(library);
        QCOMPARE(library.parsed.count(files.first()), 2);
        QCOMPARE(uris(library.tracks()), files);
        QCOMPARE(library.lookupTrack(TrackLookupKey{files.first()})->album(), QStringLiteral("Fixture Album"));
    }

    // A read whose tag helper is killed from outside says nothing about the
    // file: nothing is stored for it, and the next scan reads it again.
    void readWhoseHelperIsKilledIsReadAgainNextScan()
    {
        const QString music = path(QStringLiteral("music"));
        const QString good = music + QStringLiteral("/a.flac");
        const QString victim = music + QStringLiteral("/b.mp3");
        put(QStringLiteral("tone.flac"), good);
        // Helper processes that are already running belong to somebody else. They are noted before
        // this library starts so that they can be subtracted below.
        const auto others = tagtest::helperPids();
        closeLibrary();
        FileSystemMediaLibraryOptions options;
        options.cache = cache();
        options.directories = {music};
        // open() would use the default of two readers. With a single one there is exactly one
        // helper to find, and the read of the new file has to go through it.
        m_library = std::make_unique<TagReadingLibrary>(options, 1);
        TagReadingLibrary &library = *m_library;
        scan(library);
        QCOMPARE(uris(library.tracks()), QStringList{good});
        auto own = tagtest::helperPids();
        for (pid_t pid : others)
            own.removeAll(pid);
        QCOMPARE(own.size(), 1);

        // The helper is held still, then killed while the read of the new
        // file waits for it.
        ::kill(own.first(), SIGSTOP);
        // The helper is stopped by now, so the read of this file starts but cannot finish. That
        // gives the kill a certain moment to hit, without a race against a fast read.
        put(QStringLiteral("tone.mp3"), victim);
        testsupport::waitFor(library.refresh());
        QTRY_VERIFY_WITH_TIMEOUT(library.parsed.contains(victim), 1000);
        // A file is noted in "parsed" when it is handed over for reading. The short pause gives
        // the request time to get as far as the stopped helper.
        QTest::qWait(100);
        ::kill(own.first(), SIGKILL);
        QVERIFY(library.waitForScan());
        QCOMPARE(uris(library.tracks()), QStringList{good});
        // This differs from a time-out, after which the file is stored under its name. Here no row
        // may exist, because a row would keep the next scan from reading the file.
        QVERIFY(!testsupport::waitFor(library.database().contains(victim)));

        library.parsed.clear();
        scan(library);
        QCOMPARE(library.parsed, QStringList{victim});
        QCOMPARE(uris(library.tracks()), (QStringList{good, victim}));
        QCOMPARE(library.lookupTrack(TrackLookupKey{victim})->album(), QStringLiteral("Fixture Album"));
    }

    // A name that is not valid UTF-8 cannot travel as text: the file is
    // skipped (and not read), nothing is stored under a mangled name, and
    // each such file is named in a line of the log at every scan.
    void fileNameThatIsNotUtf8IsSkipped()
    {
        const QString music = path(QStringLiteral("music"));
        const QString good = music + QStringLiteral("/caf\u00e9.flac");
        put(QStringLiteral("tone.flac"), good);
        // The bytes e9 and ef are single Latin-1 letters and do not form valid UTF-8 with what
        // follows them. Such names cannot be written as a QString, so the files are created with
        // the system's open() and write() from raw bytes. Their content does not matter, as they
        // must not be read.
        const QList<QByteArray> latin1{QFile::encodeName(music) + QByteArray("/caf\xe9.mp3"),
                                       QFile::encodeName(music) + QByteArray("/sub/na\xefve.ogg")};
        makeFolder(music + QStringLiteral("/sub"));
        for (const QByteArray &name : latin1) {
            const QByteArray content = tagtest::readAll(testsupport::fixture(QStringLiteral("tone.mp3")));
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
            ::close(fd);
        }
        TagReadingLibrary &library = open({music});
        for (int pass = 0; pass < 2; ++pass) {
            // The expected messages have to be registered before the scan that logs them. Qt Test
            // fails the test if one does not arrive, so registering them in both passes proves
            // that the second scan names the files again.
            for (const QString &shown : {music + QStringLiteral("/caf\\xe9.mp3"), music + QStringLiteral("/sub/na\\xefve.ogg")})
                QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("MediaLibrary: left out %1: its name is not "
                                                                             "valid UTF-8 (rename it to add it)").arg(shown)));
            library.parsed.clear();
            scan(library);
            QCOMPARE(library.parsed, pass == 0 ? QStringList{good} : QStringList());
            QCOMPARE(uris(library.tracks()), QStringList{good});
        }
        // Asks the folder listing directly, without a library. It must keep the odd names apart
        // from the usable files, with the bad byte written out as "\xe9" or "\xef".
        const FolderListing listing = listFolders({music}, [](const QString &) { return false; });
        QCOMPARE(listing.files, QStringList{good});
        QCOMPARE(listing.undecodableNames,
                 (QStringList{music + QStringLiteral("/caf\\xe9.mp3"), music + QStringLiteral("/sub/na\\xefve.ogg")}));
    }

    // An unmounted disk leaves an empty folder behind: a configured folder,
    // or a mount point under it, that lists nothing while tracks are stored
    // under it keeps those tracks, also in the next run of the program.
    void emptiedMountPointKeepsItsTracks_data()
    {
        QTest::addColumn<QString>("mountPoint"); // below the configured folder; "" is the folder itself
        QTest::addColumn<bool>("folderGoes");    // the mount point's folder is removed with the disk
        QTest::newRow("disk mounted under the configured folder") << "disk" << false;
        QTest::newRow("disk whose folder goes with it") << "disk" << true;
        QTest::newRow("configured folder") << "" << false;
    }
    // Fills a folder, empties it as an unmount would and checks that the tracks stay, first in the
    // same library and then in a newly opened one. Afterwards the files return except for one, and
    // just that one must go. The first two rows use a real tmpfs and need root; the third empties
    // the configured folder itself and runs for any user.
    void emptiedMountPointKeepsItsTracks()
    {
        QFETCH(QString, mountPoint);
        QFETCH(bool, folderGoes);
        const QString music = path(QStringLiteral("music"));
        const QString disk = mountPoint.isEmpty() ? music : music + QLatin1Char('/') + mountPoint;
        // A real file system of its own on the folder under the library.
        auto mount = [&disk] {
            makeFolder(disk);
            QProcess mounting;
            mounting.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                     QStringLiteral("size=16m"), QStringLiteral("scratch"), disk});
            return mounting.waitForFinished(30000) && mounting.exitStatus() == QProcess::NormalExit
                   && mounting.exitCode() == 0;
        };
        auto unmount = [&disk] {
            QProcess unmounting;
            unmounting.start(QStringLiteral("umount"), {disk});
            return unmounting.waitForFinished(30000) && unmounting.exitCode() == 0;
        };
        // Says whether the guard below still has something to unmount. It is kept up to date at
        // each mount and unmount, since an early return in between would leave a mounted folder
        // that cannot be deleted.
        bool mounted = false;
        auto cleanup = qScopeGuard([&] {
            if (mounted)
                unmount();
        });
        if (!mountPoint.isEmpty()) {
            if (::geteuid() != 0 || !mount())
                QSKIP("mounting a file system needs root");
            mounted = true;
        }
        const QStringList onDisk = makeMusic(disk);
        QStringList files = onDisk;
        if (!mountPoint.isEmpty()) {
            // This file lies beside the mount point, so the configured folder still lists
            // something when the disk is gone. The library has to judge the mount point separately
            // and not just the top folder.
            put(QStringLiteral("tone.ogg"), music + QStringLiteral("/local.ogg"));
            files << music + QStringLiteral("/local.ogg");
            files.sort();
        }
        TagReadingLibrary &library = open({music});
        scan(library);
        QCOMPARE(uris(library.tracks()), files);

        // Unmounted: the folder is still there, empty.
        if (mounted) {
            QVERIFY(unmount());
            mounted = false;
        } else {
            // Without a mount, deleting the folder and making it again leaves what an unmount
            // leaves: the same path with nothing in it.
            QVERIFY(QDir(disk).removeRecursively());
            makeFolder(disk);
        }
        QVERIFY(QDir(disk).isEmpty());
        if (folderGoes)
            QVERIFY(QDir().rmdir(disk));
        scan(library);
        QCOMPARE(uris(library.tracks()), files);
        // The next run of the program still knows the disk.
        TagReadingLibrary &again = open({music});
        scan(again);
        QCOMPARE(uris(again.tracks()), files);

        // Mounted again with one file deleted meanwhile: that one goes.
        if (!mountPoint.isEmpty()) {
            // A newly mounted tmpfs starts empty, so the fixtures are copied again below. mount()
            // also creates the folder first, which the row that removed it depends on.
            QVERIFY(mount());
            mounted = true;
        }
        makeMusic(disk);
        QVERIFY(QFile::remove(onDisk.first()));
        files.removeOne(onDisk.first());
        scan(again);
        QCOMPARE(uris(again.tracks()), files);
    }

    // A folder deleted under a library folder that is still there takes its
    // tracks with it, also when that leaves the folder above it empty (the
    // only album of an artist): no disk is mounted there.
    void deletedSubfolderLosesItsTracks_data()
    {
        // The counterpart to the mount point test: here the tracks must go. The first row is the
        // hard one, because "Artist" is left behind empty and looks much like an empty mount
        // point.
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<bool>("leavesEmptyFolder");
        QTest::newRow("only album of an artist") << "Artist/Album" << true;
        QTest::newRow("one album of two") << "Band/First" << false;
        QTest::newRow("artist folder with its album") << "Artist" << false;
    }
    void deletedSubfolderLosesItsTracks()
    {
        QFETCH(QString, deleted);
        QFETCH(bool, leavesEmptyFolder);
        const QString music = path(QStringLiteral("music"));
        const QStringList all{QStringLiteral("Artist/Album/a.flac"), QStringLiteral("Artist/Album/b.mp3"),
                              QStringLiteral("Band/First/c.m4a"), QStringLiteral("Band/Second/z.opus"),
                              QStringLiteral("Other/x.ogg")};
        for (const QString &file : all)
            put(QStringLiteral("tone.") + QFileInfo(file).suffix(), music + QLatin1Char('/') + file);
        TagReadingLibrary &library = open({music});
        scan(library);
        QCOMPARE(library.tracks().size(), all.size());

        const QString folder = music + QLatin1Char('/') + deleted;
        QVERIFY(QDir(folder).removeRecursively());
        // Checks the setup and not the library: the row says whether the parent folder ends up
        // empty, and a change to the file list could quietly break that. Deleting "Band/First",
        // for example, leaves "Second" in "Band".
        QCOMPARE(QDir(QFileInfo(folder).absolutePath()).isEmpty(), leavesEmptyFolder);
        QStringList left;
        for (const QString &file : all) {
            // The slash after the folder name limits the match to whole names: "Band/First/"
            // matches "Band/First/c.m4a/" but would not match a folder called "Band/First2".
            if (!(file + QLatin1Char('/')).startsWith(deleted + QLatin1Char('/')))
                left << music + QLatin1Char('/') + file;
        }
        left.sort();
        scan(library);
        QCOMPARE(uris(library.tracks()), left);
    }

    // reindex() marks the library busy before it empties the database, so
    // a refresh cannot start on the empty library meanwhile.
    void reindexIsBusyBeforeItEmptiesTheDatabase()
    {
        const QString music = path(QStringLiteral("music"));
        const QStringList files = makeMusic(music);
        TagReadingLibrary &library = open({music});
        scan(library);
        QCOMPARE(uris(library.tracks()), files);

        // The call runs until its first wait before it returns, so the busy state is checked
        // before the event loop has turned once. The task is kept and waited for at the end, after
        // the refresh in between has been refused.
        auto reindexing = library.reindex();
        QVERIFY(library.refreshing());
        try {
            testsupport::waitFor(library.refresh());
            QFAIL("a refresh started while reindexing");
        } catch (const std::logic_error &error) {
            QCOMPARE(QString::fromUtf8(error.what()), FileSystemMediaLibrary::refreshingError);
        }
        testsupport::waitFor(std::move(reindexing));
        QVERIFY(library.waitForScan());
        QCOMPARE(uris(library.tracks()), files);
    }

    // close() ends a running scan and waits for it: afterwards nothing is
    // read, and the library can go.
    void closeEndsTheRunningScan()
    {
        const QString music = path(QStringLiteral("music"));
        const QStringList names = testsupport::audioFixtureNames();
        for (int i = 0; i < 300; ++i)
            put(names.at(i % names.size()), QStringLiteral("%1/%2/%3-%4").arg(music).arg(i / 50).arg(i).arg(names.at(i % names.size())));
        TagReadingLibrary &library = open({music});
        testsupport::waitFor(library.refresh());
        QVERIFY(library.scanning());
        testsupport::waitFor(library.close());
        QVERIFY(!library.scanning());
        QVERIFY(!library.refreshing());
        const qsizetype read = library.parsed.size();
        // Fewer than 300 reads prove that close() cut the scan short and did not just wait for it
        // to finish. The later comparison with the same number shows that nothing went on reading
        // afterwards.
        QVERIFY(read < 300);
        QTest::qWait(300);
        QCOMPARE(library.parsed.size(), read);
        // What was read before the close was stored.
        Database check(cache());
        // Looks at the file through a second Database object, as the library has closed its own. A
        // file can have been handed over for reading without reaching the database, so the stored
        // count may be smaller than "read" but not larger.
        QVERIFY(testsupport::waitFor(check.selectTracks(true, true, false, false)).size() <= read);
        testsupport::waitFor(check.close());
        testsupport::waitFor(library.dispose());
        // Nothing is left for cleanup() to close. The wait after it lets the event loop run once
        // more, so that work left over from the scan would touch the deleted library here and not
        // in a later test.
        m_library.reset();
        QTest::qWait(100);
    }

    void unreadableFileIsListedByItsName()
    {
        const QString music = path(QStringLiteral("music"));
        makeFolder(music);
        const QString broken = music + QStringLiteral("/broken.mp3");
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A block of equal letters holds neither tags nor sound, so reading it fails although the
        // extension is a supported one. The file is still listed, with its name as title and its
        // change time as timestamp.
        file.write(QByteArray(4096, 'x'));
        file.close();
        TagReadingLibrary &library = open({music});
        scan(library);
        QCOMPARE(library.tracks().size(), 1);
        const Track track = library.tracks().first();
        QCOMPARE(track.title(), QStringLiteral("broken.mp3"));
        QCOMPARE(track.timestamp().toSecsSinceEpoch(), QFileInfo(broken).lastModified().toSecsSinceEpoch());
        QVERIFY(track.artists().isEmpty());
    }

    void addRemoveAndReindex()
    {
        const QString music = path(QStringLiteral("music"));
        const QStringList files = makeMusic(music);
        TagReadingLibrary &library = open({music});
        // Loads the still empty database without scanning, so that add() below is the first thing
        // to store a track.
        testsupport::waitFor(library.refresh(false, false));
        QVERIFY(library.tracks().isEmpty());

        const auto added = testsupport::waitFor(library.add(files.first()));
        QVERIFY(added);
        QCOMPARE(added->uri(), files.first());
        QVERIFY(!testsupport::waitFor(library.add(files.first()))); // already stored
        testsupport::waitFor(library.populate());
        QCOMPARE(library.tracks().size(), 1);

        scan(library);
        QCOMPARE(library.tracks().size(), files.size());
        library.parsed.clear();
        testsupport::waitFor(library.reindex());
        QVERIFY(library.waitForScan());
        // After reindex() every file is read again, whereas a plain rescan of unchanged files
        // reads none.
        QCOMPARE(library.parsed.size(), files.size());
        QCOMPARE(uris(library.tracks()), files);

        const Track gone = *library.lookupTrack(TrackLookupKey{files.last()});
        // The second argument decides about the file on disk: with true it is deleted along with
        // the track, with false the track alone goes.
        testsupport::waitFor(library.remove({gone}, true));
        QVERIFY(!QFile::exists(gone.uri()));
        QCOMPARE(library.tracks().size(), files.size() - 1);
        const Track kept = *library.lookupTrack(TrackLookupKey{files.first()});
        testsupport::waitFor(library.remove({kept}, false));
        QVERIFY(QFile::exists(kept.uri()));
        QCOMPARE(library.tracks().size(), files.size() - 2);
    }

    // A cached cover wins over pictures beside the track, and those are looked at only when asked
    // for. The third row lists "AlbumArtSmall.jpg" last yet expects it, so the library's own order
    // of names decides. The row with "COVER.JPG" needs a file system that tells letter cases
    // apart.
    void coverFallback_data()
    {
        QTest::addColumn<QStringList>("present"); // files beside the track; a leading "0" makes it empty
        QTest::addColumn<bool>("cached");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cached wins") << QStringList{"cover.jpg"} << true << true << "<cached>";
        QTest::newRow("no fallback asked") << QStringList{"cover.jpg"} << false << false << "";
        QTest::newRow("first name in order") << QStringList{"front.png", "cover.jpg", "AlbumArtSmall.jpg"} << false << true << "AlbumArtSmall.jpg";
        QTest::newRow("empty file skipped") << QStringList{"0cover.jpg", "Folder.png"} << false << true << "Folder.png";
        QTest::newRow("letter case matters") << QStringList{"COVER.JPG"} << false << true << "";
        QTest::newRow("nothing") << QStringList{} << false << true << "";
    }
    void coverFallback()
    {
        QFETCH(QStringList, present);
        QFETCH(bool, cached);
        QFETCH(bool, fallback);
        QFETCH(QString, expected);
        const QString music = path(QStringLiteral("music"));
        const QString track = music + QStringLiteral("/song.mp3");
        put(QStringLiteral("tone.wav"), track);
        for (QString name : present) {
            // A leading "0" is a mark in the test data and not part of the name: "0cover.jpg"
            // creates an empty "cover.jpg", which the library must pass over.
            const bool empty = name.startsWith(QLatin1Char('0'));
            if (empty)
                name.remove(0, 1);
            QFile file(music + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (!empty)
                file.write("picture");
        }
        TagReadingLibrary &library = open({music});
        testsupport::waitFor(library.refresh(false, false));
        const QString cachedFile = MediaLibrary::trackUriToCoverFile(library.covers(), track);
        if (cached) {
            QFile file(cachedFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("picture");
        }
        const auto cover = testsupport::waitFor(library.coverForUri(track, fallback));
        if (expected.isEmpty()) {
            QVERIFY(!cover);
        } else {
            QVERIFY(cover);
            // The row cannot know the cached file's path, as it depends on the temporary folder,
            // so "<cached>" stands for it and is replaced here.
            QCOMPARE(cover->toLocalFile(), expected == QLatin1String("<cached>") ? cachedFile : music + QLatin1Char('/') + expected);
        }
    }

    // A process killed (kill -9) in the middle of a reindex leaves part of
    // the library and the reindex mark; the next start sees the mark and
    // its scan brings every track back, after which the mark is gone.
    void killedReindexIsFinishedAtTheNextStart()
    {
        const QString music = path(QStringLiteral("music"));
        QStringList files;
        const QStringList names = testsupport::audioFixtureNames();
        for (int i = 0; i < 600; ++i) {
            const QString name = names.at(i % names.size());
            const QString target = QStringLiteral("%1/%2/%3-%4").arg(music).arg(i / 50).arg(i).arg(name);
            put(name, target);
            files << target;
        }
        files.sort();
        {
            TagReadingLibrary &library = open({music});
            scan(library);
            QCOMPARE(library.tracks().size(), files.size());
            // Closed so that the child processes below have the database to themselves.
            closeLibrary();
        }
        const QString mark = QDir(cache()).filePath(QStringLiteral("MediaLibrary.DB.reindexing"));

        // Kill a reindexing process until one is caught after the library
        // was emptied and before its scan ended. The moments grow until a
        // child finishes; from then on they are drawn at random over the
        // time that child took, so that however fast or loaded the machine,
        // most land inside that window (a kill before the mark was written,
        // or after the last row but before the mark went, is tried again).
        bool caught = false;
        int finishedWithin = 0;
        for (int attempt = 0, delay = 100; attempt < 80 && !caught && delay < 30000; ++attempt) {
            // If a child finished within 400 ms, the next moments are drawn from 100 to 400 ms: a
            // quarter of the time plus a random part of the other three quarters. The first
            // quarter is left out because a kill there tends to come before the library was
            // emptied.
            if (finishedWithin > 0)
                delay = finishedWithin / 4 + int(QRandomGenerator::global()->bounded(finishedWithin * 3 / 4 + 1));
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--reindex-child"), cache(), music});
            QVERIFY(child.waitForStarted());
            if (child.waitForFinished(delay)) {
                QCOMPARE(child.exitCode(), 0);
                QVERIFY(!QFile::exists(mark));
                // Keeps the first delay that was long enough, which is an upper limit for the
                // child's running time and not the time itself.
                if (finishedWithin == 0)
                    finishedWithin = delay;
                continue;
            }
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished();
            // Until a child finishes, the delay grows by a quarter each time: 100, 125, 156, 195
            // ms and so on.
            if (finishedWithin == 0)
                delay = delay * 5 / 4;
            // No mark means that the kill came before the reindex began or after it was complete,
            // so there is nothing interrupted to look at.
            if (!QFile::exists(mark))
                continue;
            TagReadingLibrary &killed = open({music});
            testsupport::waitFor(killed.refresh(false, false));
            // The mark alone is not enough: the kill counts only if tracks are missing as well.
            // Loading without a scan leaves the mark in place, and the checks after the loop rely
            // on that.
            caught = killed.tracks().size() < files.size();
            closeLibrary();
        }
        QVERIFY(caught);

        TagReadingLibrary &library = open({music});
        testsupport::waitFor(library.refresh(false, false));
        QVERIFY(library.reindexInterrupted());
        QVERIFY(library.tracks().size() < files.size());
        // Loading alone changed nothing about the gap. This call starts the scan that fills it,
        // and the mark may go only when that scan has ended, which is why both checks of the mark
        // come after the wait.
        testsupport::waitFor(library.finishInterruptedReindex());
        QVERIFY(library.waitForScan());
        QCOMPARE(uris(library.tracks()), files);
        QVERIFY(!library.reindexInterrupted());
        QVERIFY(!QFile::exists(mark));
    }

    // A disk that fills during a scan (a small tmpfs holds the library's
    // folder) stops the scan: the library keeps the tracks it held, leaves
    // the refreshing state, and says so once. Mounting takes root.
    void fullDiskStopsTheScanAndSaysSoOnce()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a small file system takes root");
        const QString small = path(QStringLiteral("small"));
        makeFolder(small);
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=2m"), QStringLiteral("tmpfs"), small});
        if (!mount.waitForFinished(30000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here: ") + QString::fromLocal8Bit(mount.readAllStandardError())));
        // The library is closed before the unmount because its database lies on the small file
        // system. The option "-l" detaches the folder even if something still holds it open.
        auto unmount = qScopeGuard([this, small] {
            closeLibrary();
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), small});
        });

        const QString music = path(QStringLiteral("music"));
        const QStringList names = testsupport::audioFixtureNames();
        QStringList first;
        for (int i = 0; i < 20; ++i) {
            const QString target = QStringLiteral("%1/first/%2-%3").arg(music).arg(i).arg(names.at(i % names.size()));
            put(names.at(i % names.size()), target);
            first << target;
        }
        first.sort();
        // open() places the cache beside the music in the temporary folder. Here the cache alone
        // goes on the 2 MB file system while the music stays outside, so that it is the database
        // that runs out of room and not the copying of files.
        FileSystemMediaLibraryOptions options;
        options.cache = small + QStringLiteral("/config");
        options.directories = {music};
        m_library = std::make_unique<TagReadingLibrary>(options);
        TagReadingLibrary &library = *m_library;
        QSignalSpy full(&library, &FileSystemMediaLibrary::diskFull);
        scan(library);
        QCOMPARE(uris(library.tracks()), first);
        QCOMPARE(full.count(), 0);

        // Far more than the disk can take, with long texts in every row.
        for (int i = 0; i < 6000; ++i) {
            // Each name holds 120 extra letters, and the address is stored with each track. 6000
            // of them come to about 720 KB for these letters alone, before tags and indexes.
            const QString name = names.at(i % names.size());
            put(name, QStringLiteral("%1/more/%2/%3-%4-%5").arg(music).arg(i / 200).arg(i).arg(QString(120, u'n')).arg(name));
        }
        testsupport::waitFor(library.refresh());
        QVERIFY(library.waitForScan(240000));
        QCOMPARE(full.count(), 1);
        QVERIFY(!library.refreshing());
        QVERIFY(!library.scanning());
        const QStringList kept = uris(library.tracks());
        // Tracks from the first scan must survive the failed one. How many of the new files were
        // stored before the disk filled is left open, apart from being fewer than all of them.
        for (const QString &file : std::as_const(first))
            QVERIFY2(kept.contains(file), qPrintable(file));
        QVERIFY(kept.size() < 20 + 6000);
    }

    void libraryAndPlaylistsSurviveAKilledScan()
    {
        const QString music = path(QStringLiteral("music"));
        QStringList files;
        const QStringList names = testsupport::audioFixtureNames();
        for (int i = 0; i < 600; ++i) {
            const QString name = names.at(i % names.size());
            const QString target = QStringLiteral("%1/%2/%3-%4").arg(music).arg(i / 50).arg(i).arg(name);
            put(name, target);
            files << target;
        }
        files.sort();

        // Kill a scanning process at growing moments until one finishes; the
        // steps are small, so that a fast machine's scan is killed several
        // times too.
        bool finished = false;
        int kills = 0;
        // The delay starts at 20 ms and grows by a quarter per round: 20, 25, 31, 38 and so on.
        // The children share one cache folder, so each one continues from what the killed one
        // before it left.
        for (int delay = 20; delay < 20000 && !finished; delay = delay * 5 / 4) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--scan-child"), cache(), music});
            QVERIFY(child.waitForStarted());
            if (child.waitForFinished(delay)) {
                QCOMPARE(child.exitCode(), 0);
                finished = true;
                break;
            }
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished();
            ++kills;
            // Both databases are checked after each kill, as the child opens the playlists too. An
            // early kill can come before a file exists, and then there is nothing to check.
            for (const QString &name : {QStringLiteral("MediaLibrary.DB"), QStringLiteral("Playlists.DB")}) {
                const QString file = QDir(cache()).filePath(name);
                if (QFile::exists(file))
                    QCOMPARE(integrityOf(file), QStringLiteral("ok"));
            }
        }

        QVERIFY(finished);
        // On a machine where the first child finished at once, the test would prove nothing about
        // kills, so at least three are required.
        QVERIFY(kills >= 3);
        qInfo("scanning processes killed: %d", kills);

        TagReadingLibrary &library = open({music});
        scan(library);
        QCOMPARE(uris(library.tracks()), files);
        QCOMPARE(integrityOf(QDir(cache()).filePath(QStringLiteral("MediaLibrary.DB"))), QStringLiteral("ok"));
        Playlists &playlists = library.playlists();
        testsupport::waitFor(playlists.refresh());
        // These are the liked list and History. Repeated starts and kills must not have created
        // either of them twice.
        QCOMPARE(playlists.playlists().size(), 2);
        // The copies share their tags, hence their track hash: the liked
        // entry is the hash of the first file.
        const QList<PlaylistEntry> liked = testsupport::waitFor(playlists.playlistEntries(playlists.likedPlaylist()));
        QCOMPARE(liked.size(), 1);
        QCOMPARE(liked.first().hash, testsupport::waitFor(library.database().selectHashByUri(files.first())));
        QCOMPARE(testsupport::waitFor(playlists.playlistEntries(playlists.historyPlaylist())).size(), 1);
    }
};

// Child mode of the kill test: starts the library as the application does
// (playlists too), scans, then likes the first track and adds it to History.
static int runScanChild(const QString &cache, const QString &music)
{
    FileSystemMediaLibraryOptions options;
    options.cache = cache;
    options.directories = {music};
    TagReadingLibrary library(options);
    // Loads the stored library first and scans afterwards. The scan thus meets whatever a killed
    // child left in the database.
    testsupport::waitFor(library.refresh(false, false));
    testsupport::waitFor(library.playlists().refresh());
    testsupport::waitFor(library.refresh());
    library.waitForScan(600000);
    // first() must not be called on an empty list, and a scan that found nothing would leave one.
    if (!library.tracks().isEmpty()) {
        const Track first = library.tracks().first();
        QStringList all;
        for (const Track &track : library.tracks())
            all << track.uri();
        // The liked track is the first by address and not the first in the library's order. The
        // parent test sorts its files the same way and expects the entry to match files.first().
        all.sort();
        testsupport::waitFor(library.playlists().like(all.first()));
        testsupport::waitFor(library.playlists().addToHistory({.track = first}));
    }
    testsupport::waitFor(library.dispose());
    return 0;
}

// Child mode of the reindex kill test: opens the library as the application
// does and reindexes it to the end.
static int runReindexChild(const QString &cache, const QString &music)
{
    FileSystemMediaLibraryOptions options;
    options.cache = cache;
    options.directories = {music};
    TagReadingLibrary library(options);
    // The library is loaded before reindexing, as at a normal start. The parent kills this process
    // at some moment during the calls that follow, or sees it return 0 once all of them are
    // through.
    testsupport::waitFor(library.refresh(false, false));
    testsupport::waitFor(library.reindex());
    library.waitForScan(600000);
    testsupport::waitFor(library.dispose());
    return 0;
}

// The tests start this same program with a mode word, a cache folder and a music folder, which
// makes four arguments with the program name. The child modes are checked before Qt Test sees the
// arguments, as it would reject the unknown options. Anything else goes to Qt Test, which is how
// the unprivileged child is limited to one function. The application object comes first because
// waiting for a task needs its event loop.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--reindex-child") == 0)
        return runReindexChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 4 && qstrcmp(argv[1], "--scan-child") == 0)
        return runScanChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestFolderScan test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_folder_scan.moc"
