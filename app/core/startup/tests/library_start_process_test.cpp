// The real program over a stored library: a start reads the library it holds
// and scans nothing unless it must (an empty library, a first scan cut short
// by a kill -9); damaged settings and library files are kept aside and the
// program starts with new ones, keeping the playlists.

#include "testing/test_support.h"
#include "app/core/startup/tests/throw_away_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>
#include <unistd.h>

#include <sqlite3.h>

namespace {

// A throw-away home, music folder, configuration folder and user-only runtime
// folder in `dir`, and the program's environment over them, with the
// responsiveness report (its lines say when a scan starts and ends, and how
// many tracks the library lists).
QProcessEnvironment programEnvironment(const QTemporaryDir &dir)
{
    QProcessEnvironment environment = programrun::throwAwayEnvironment(dir);
    environment.insert(QStringLiteral("SONARELL_REPORT_RESPONSIVENESS"), QStringLiteral("1"));
    return environment;
}

// count audio files in the music folder of dir, copies of the fixtures.
void makeMusic(const QTemporaryDir &dir, int count)
{
    const QStringList names = testsupport::audioFixtureNames();
    for (int i = 0; i < count; ++i) {
        const QString name = names.at(i % names.size());
        const QString target = dir.filePath(QStringLiteral("music/%1/%2-%3").arg(i / 100).arg(i).arg(name));
        QDir().mkpath(QFileInfo(target).path());
        QVERIFY(QFile::copy(testsupport::fixture(name), target));
    }
}

class Program
{
public:
    explicit Program(const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, &m_process, [this] { m_output += m_process.readAll(); });
        m_process.start(QString::fromUtf8(SONARELL_PROGRAM), {});
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    bool started() { return m_process.waitForStarted(10000); }
    const QByteArray &output() const { return m_output; }
    QByteArray tail() const { return m_output.right(4000); }
    // The track counts of the report lines printed so far, in order.
    QList<qint64> reportedTrackCounts() const
    {
        static const QRegularExpression line(QStringLiteral("responsiveness: \\d+ ms: .*; (\\d+) tracks, scanning"));
        QList<qint64> counts;
        for (auto match = line.globalMatch(QString::fromUtf8(m_output)); match.hasNext();)
            counts << match.next().captured(1).toLongLong();
        return counts;
    }
    void killHard()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
    }
    bool terminate()
    {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        return QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, 30000)
            && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// The rows of a table of a database file, read beside the program (which may
// have it open); none when the file or table cannot be read.
std::optional<qint64> rowCount(const QString &path, const char *table = "tracks")
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return std::nullopt;
    }
    sqlite3_busy_timeout(db, 5000);
    std::optional<qint64> count;
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = QByteArray("SELECT count(*) FROM ") + table;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

void exec(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    const QByteArray message = error ? QByteArray(error) : QByteArray();
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, message.constData());
}

} // namespace

class LibraryStartProcessTest : public QObject
{
    Q_OBJECT

    // Runs the program over dir until its library holds `files` tracks and
    // its scan has ended, then ends it with kill -9 (nothing is stored by a
    // close).
    void scanFully(const QTemporaryDir &dir, int files)
    {
        const QString database = dir.filePath(QStringLiteral("config/MediaLibrary.DB"));
        Program program(programEnvironment(dir));
        QVERIFY(program.started());
        QVERIFY2(QTest::qWaitFor([&] { return rowCount(database) == files; }, 180000), program.tail().constData());
        QVERIFY2(QTest::qWaitFor([&] { return program.output().contains(QByteArray("scan ended at")) && !program.reportedTrackCounts().isEmpty() && program.reportedTrackCounts().constLast() == files; }, 60000),
                 program.tail().constData());
        program.killHard();
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("config/MediaLibrary.DB.reindexing"))));
    }

private slots:
    // A start over a library whose file holds its tracks only reads them:
    // with "refresh at start" off, no scan runs, and the window may close
    // as soon as it is shown.
    void storedLibraryIsNotScannedAtStart()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        constexpr int files = 200;
        makeMusic(dir, files);
        scanFully(dir, files);

        for (int start = 0; start < 2; ++start) {
            Program program(programEnvironment(dir));
            QVERIFY(program.started());
            // Two reports listing the whole library: the start has read it
            // and decided about a scan (within milliseconds of the lists
            // arriving) at least a second before the second one.
            QVERIFY2(QTest::qWaitFor([&] { return program.reportedTrackCounts().count(files) >= 2; }, 60000),
                     program.tail().constData());
            QVERIFY2(!program.output().contains("scan started"), program.tail().constData());
            QCOMPARE(rowCount(dir.filePath(QStringLiteral("config/MediaLibrary.DB"))), files);
            QVERIFY2(program.terminate(), program.tail().constData());
        }
    }

    // kill -9 during the first scan of an empty library leaves part of the
    // library; the next start scans again until it holds every file.
    void killedFirstScanIsFinishedAtTheNextStart()
    {
        constexpr int files = 1500;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        makeMusic(dir, files);
        const QString database = dir.filePath(QStringLiteral("config/MediaLibrary.DB"));
        const QString mark = dir.filePath(QStringLiteral("config/MediaLibrary.DB.reindexing"));

        // Killed once the first rows are stored and before the last: tried
        // again with a new library in the rare case the scan ended first.
        std::optional<qint64> left;
        for (int attempt = 0; attempt < 5 && !left; ++attempt) {
            QDir(dir.filePath(QStringLiteral("config"))).removeRecursively();
            QDir().mkpath(dir.filePath(QStringLiteral("config")));
            Program program(programEnvironment(dir));
            QVERIFY(program.started());
            QVERIFY2(QTest::qWaitFor([&] { return rowCount(database).value_or(0) > 0; }, 120000),
                     program.tail().constData());
            program.killHard();
            const std::optional<qint64> rows = rowCount(database);
            QVERIFY(rows);
            if (*rows < files)
                left = rows;
        }
        QVERIFY2(left, "every first scan ended before it could be killed");
        QVERIFY(QFileInfo::exists(mark));

        Program next(programEnvironment(dir));
        QVERIFY(next.started());
        QVERIFY2(QTest::qWaitFor([&] { return rowCount(database) == files && !QFileInfo::exists(mark); }, 180000),
                 next.tail().constData());
        QVERIFY2(next.terminate(), next.tail().constData());
    }

    // A disk that fills during the first scan (the configuration folder on
    // a small tmpfs) stops it: the window says so once, and the program goes
    // on and closes in order. Mounting takes root.
    void fullDiskDuringAScanIsSaidOnce()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a small file system takes root");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString config = dir.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(config));
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=2m,mode=700"), QStringLiteral("tmpfs"), config});
        if (!mount.waitForFinished(30000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here: ") + QString::fromLocal8Bit(mount.readAllStandardError())));
        auto unmount = qScopeGuard([config] { QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), config}); });
        makeMusic(dir, 4000);

        Program program(programEnvironment(dir));
        QVERIFY(program.started());
        QVERIFY2(QTest::qWaitFor([&] { return program.output().contains("the window says so"); }, 240000),
                 program.tail().constData());
        // The scan has ended: two reports without it after the message.
        QVERIFY2(QTest::qWaitFor([&] {
                     const qsizetype at = program.output().indexOf("the window says so");
                     return program.output().mid(at).count("scanning 0") >= 2;
                 }, 60000),
                 program.tail().constData());
        QCOMPARE(program.output().count("the window says so"), 1);
        QVERIFY2(program.output().contains("database or disk is full"), program.tail().constData());
        QVERIFY2(program.terminate(), program.tail().constData());
    }

    // Damaged settings and library files are kept aside as they were; the
    // program starts with new ones (settings at their defaults, the library
    // scanned again) and keeps the playlists.
    void damagedFilesAreKeptAside()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        constexpr int files = 30;
        makeMusic(dir, files);
        scanFully(dir, files);
        const QString config = dir.filePath(QStringLiteral("config"));
        const QString library = QDir(config).filePath(QStringLiteral("MediaLibrary.DB"));
        const QString settings = QDir(config).filePath(QStringLiteral("Configuration.DB"));
        const QString playlists = QDir(config).filePath(QStringLiteral("Playlists.DB"));
        // A playlist of the user's own, and a setting off its default.
        exec(playlists, "INSERT INTO playlists (name, timestamp) VALUES ('Road', 0)");
        exec(settings, "UPDATE entries SET \"boolean\" = 1 WHERE \"key\" = 'MEDIA_LIBRARY_REFRESH_UPON_START'");
        // Everything written back into the file itself.
        exec(library, "PRAGMA wal_checkpoint(TRUNCATE)");
        testsupport::damageDatabaseFile(library, QStringLiteral("pages"));
        if (QTest::currentTestFailed())
            return;
        QFile text(settings);
        QVERIFY(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray garbage = QByteArray("not a database at all\n").repeated(300);
        text.write(garbage);
        text.close();
        QFile damaged(library);
        QVERIFY(damaged.open(QIODevice::ReadOnly));
        const QByteArray damagedLibrary = damaged.readAll();
        damaged.close();

        Program program(programEnvironment(dir));
        QVERIFY(program.started());
        // The damaged file is not read here until the program has moved it:
        // a reader of ours holding it open would keep its log in place, and
        // the program would keep that log aside with it.
        const QByteArray movedAside = (library + QStringLiteral(" is damaged")).toUtf8();
        QVERIFY2(QTest::qWaitFor([&] { return program.output().contains(movedAside); }, 120000),
                 program.tail().constData());
        QVERIFY2(QTest::qWaitFor([&] { return rowCount(library) == files; }, 120000), program.tail().constData());
        QVERIFY2(QTest::qWaitFor([&] { return program.output().contains("the window says so"); }, 60000),
                 program.tail().constData());

        const QStringList kept = QDir(config).entryList({QStringLiteral("*.damaged-*")}, QDir::Files);
        QCOMPARE(kept.filter(QStringLiteral("-wal")).size(), 0);
        QCOMPARE(kept.size(), 2);
        for (const QString &name : kept) {
            QFile file(QDir(config).filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), name.startsWith(QStringLiteral("MediaLibrary.DB")) ? damagedLibrary : garbage);
            QVERIFY2(program.output().contains(QDir(config).filePath(name).toUtf8()), program.tail().constData());
        }
        QCOMPARE(rowCount(playlists, "playlists"), 3);
        QVERIFY2(program.terminate(), program.tail().constData());
        // The new settings file holds the default again.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(settings).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *statement = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "SELECT \"boolean\" FROM entries WHERE \"key\" = 'MEDIA_LIBRARY_REFRESH_UPON_START'",
                                    -1, &statement, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_step(statement), SQLITE_ROW);
        const int refreshUponStart = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        sqlite3_close(db);
        QCOMPARE(refreshUponStart, 0);
    }
};

QTEST_GUILESS_MAIN(LibraryStartProcessTest)
#include "library_start_process_test.moc"
