/*
 * Runs the SQL layer against real SQLite files in temporary folders. Most cases open a database
 * through openDb(), which applies the schema's migrations, then pass jobs to write(), read() or
 * transaction() and block on the returned task with waitFor(), which also brings a job's exception
 * back to the test. Jobs run away from the test's thread, so what they share with it is atomic, a
 * semaphore or a latch, or is read only after the task was awaited. Where the file itself matters,
 * plain sqlite3 calls or raw bytes check it without going through the layer.
 */
#include "platform/sql/database.h"

#include "testing/wait_for.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <semaphore>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform::sql;
using namespace std::chrono_literals;

namespace {

// Three steps that end at version 3, the highest version this test program supports unless a case
// adds more. With a log, each step notes its number when it runs, which shows both the order and
// whether it ran at all. The steps keep the pointer, so the log must outlive their use.
QList<Migration> schema(QStringList *log = nullptr)
{
    return {
        {1, [log](Session &s) {
             if (log)
                 log->append(QStringLiteral("1"));
             s.execScript(QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);"));
         }},
        {2, [log](Session &s) {
             if (log)
                 log->append(QStringLiteral("2"));
             s.execScript(QStringLiteral("ALTER TABLE items ADD COLUMN added INTEGER;"));
         }},
        {3, [log](Session &s) {
             if (log)
                 log->append(QStringLiteral("3"));
             s.execScript(QStringLiteral("CREATE TABLE vals (v);"));
         }},
    };
}

// Blocks until the database is open and its migrations are done. A failure to open comes out of
// waitFor() as an exception, so callers can wrap this one call in a try.
std::shared_ptr<Database> openDb(const QString &path, QList<Migration> migrations = schema(), int readers = 0)
{
    Options options;
    options.path = path;
    options.readers = readers;
    options.migrations = std::move(migrations);
    return testsupport::waitFor(Database::open(options));
}

// Reads the version over a read-only connection of its own, so the answer comes from the file and
// not from the layer's view of it. If the file cannot be opened or queried, the result stays -1;
// finalizing or closing a null handle does nothing in SQLite.
int userVersionOf(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return version;
}

void setUserVersion(const QString &path, int version)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, QByteArray("PRAGMA user_version = " + QByteArray::number(version)).constData(), nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
}

// A file that cannot be opened reads as empty, so comparing it with the earlier, non-empty content
// fails.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives -1 if the query yields no row, which cannot be mistaken for an empty table's 0.
qint64 countItems(Session &s)
{
    return s.selectOne<qint64>(QStringLiteral("SELECT count(*) FROM items"), {}, [](const Row &r) { return r.toInt(0); })
        .value_or(-1);
}

struct Item
{
    qint64 id;
    QString name;
    // QCOMPARE on a QList<Item> needs this comparison.
    bool operator==(const Item &) const = default;
};

} // namespace

Q_DECLARE_METATYPE(std::function<void()>)

class SqlDatabaseTest : public QObject
{
    Q_OBJECT

private slots:
    void createsPrivateWalFile();
    void migrationsRunOnceInOrder();
    void failedMigrationKeepsThePreviousVersion();
    void newerVersionIsRefused();
    void newerVersionKeepsItsJournalMode();
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once for
    // each row it added; the _data slots are not tests themselves.
    void errorsNameTheFile_data();
    void errorsNameTheFile();
    void readOnlyFileLeavesNothingBehind();
    void damagedFileIsRefused_data();
    void damagedFileIsRefused();
    void readsRunBesideAWriteTransaction();
    void idleReadersGiveTheirCacheBack();
    void failingStatementRollsTheBatchBack();
    void transactionsRollBackOnAnyException();
    void parametersRoundTrip_data();
    void parametersRoundTrip();
    void dateTimesAreIntegerSeconds();
    void badParametersAreErrors();
    void rowsMapIntoStructs();
    void oneStatementPerCall();
    void closeFinishesQueuedJobsThenRefuses();
    void coroutinesAwaitJobsInOrder();
};

void SqlDatabaseTest::createsPrivateWalFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MediaLibrary.DB"));
    // With the umask cleared, nothing but the layer itself can narrow the modes. A file created
    // with SQLite's usual 0644 would show up as such below.
    const mode_t previous = ::umask(0);
    auto db = openDb(path);
    ::umask(previous);

    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    const QString mode = testsupport::waitFor(db->read([](Session &s) {
        return s.selectOne<QString>(QStringLiteral("PRAGMA journal_mode"), {}, [](const Row &r) { return r.toText(0); })
            .value_or(QString());
    }));
    QCOMPARE(mode, QStringLiteral("wal"));
    // The write leaves content in the -wal file, which holds the same rows as the database and so
    // must be just as private. The database stays open here, since closing the last connection
    // would normally remove that file.
    testsupport::waitFor(db->write([](Session &s) { s.exec(QStringLiteral("INSERT INTO items(name) VALUES ('a')")); }));
    const QString wal = path + QStringLiteral("-wal");
    QVERIFY(QFile::exists(wal));
    QCOMPARE(::stat(QFile::encodeName(wal).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
}

// Opens one file three times. The first run applies steps 1 to 3 by version, the second finds
// version 3 and runs nothing, and the third has a step 4 on offer and runs that alone.
void SqlDatabaseTest::migrationsRunOnceInOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db"));
    QStringList log;
    QList<Migration> migrations = schema(&log);
    std::swap(migrations[0], migrations[2]); // listed out of order: run by version
    {
        auto db = openDb(path, migrations);
        QCOMPARE(log, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
        QCOMPARE(testsupport::waitFor(db->read([](Session &s) { return s.userVersion(); })), 3);
        // The close is awaited so that the next open starts from a file nobody else holds.
        testsupport::waitFor(db->close());
    }
    log.clear();
    openDb(path, schema(&log));
    QVERIFY(log.isEmpty());
    QCOMPARE(userVersionOf(path), 3);

    // A later program adds a step: only that one runs.
    auto more = schema(&log);
    more.append({4, [&log](Session &s) {
                      log.append(QStringLiteral("4"));
                      s.exec(QStringLiteral("INSERT INTO vals VALUES (4)"));
                  }});
    openDb(path, more);
    QCOMPARE(log, QStringList{QStringLiteral("4")});
    QCOMPARE(userVersionOf(path), 4);

    // Two steps with one version are a programming error.
    auto doubled = schema();
    doubled.append({3, [](Session &) {}});
    // The version 3 given twice is refused with invalid_argument, not SqlError: the fault lies in
    // the caller's list, whatever the file holds. A fresh path keeps the first file out of it.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, openDb(dir.filePath(QStringLiteral("other")), doubled));
}

void SqlDatabaseTest::failedMigrationKeepsThePreviousVersion()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db"));
    auto migrations = schema();
    // Step 2 now succeeds in its first statement and fails in its second. The table from the first
    // must vanish with the step, while step 1, already committed, stays.
    migrations[1].apply = [](Session &s) {
        s.execScript(QStringLiteral("CREATE TABLE half_done (x);"));
        s.exec(QStringLiteral("INSERT INTO no_such_table VALUES (1)"));
    };
    bool failed = false;
    try {
        openDb(path, migrations);
    } catch (const SqlError &error) {
        // The message must name the step that failed; if nothing is thrown, the flag stays false
        // and the check below fails.
        failed = QString::fromUtf8(error.what()).contains(QStringLiteral("migration to version 2"));
    }
    QVERIFY(failed);
    // Version 1 and not 0: each step is committed with its own version number, so a failure costs
    // only the step it happens in and the next open goes on from there.
    QCOMPARE(userVersionOf(path), 1);

    // Fixed program: version 2 and 3 run now, and the half-done table never existed.
    auto db = openDb(path);
    QCOMPARE(userVersionOf(path), 3);
    const auto halfDone = testsupport::waitFor(db->read([](Session &s) {
        return s.selectOne<qint64>(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'half_done'"), {},
                                   [](const Row &r) { return r.toInt(0); });
    }));
    // A leftover half_done table would count as 1 here, and the -1 stands for a query without a
    // row.
    QCOMPARE(halfDone.value_or(-1), 0);
}

void SqlDatabaseTest::newerVersionIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db"));
    // Awaiting the close before the version is changed matters twice: the raw connection meets no
    // other user of the file, and the bytes read below are not altered later by a checkpoint of
    // the layer.
    testsupport::waitFor(openDb(path)->close());
    setUserVersion(path, 7);
    const QByteArray before = readAll(path);

    // Both stay 0 if no exception comes, so the comparisons below also prove that one was thrown.
    // The error carries the file's version, 7, and the highest one in the migration list, 3.
    int fileVersion = 0;
    int supported = 0;
    try {
        openDb(path);
    } catch (const NewerSchemaError &error) {
        fileVersion = error.fileVersion();
        supported = error.supportedVersion();
    }
    QCOMPARE(fileVersion, 7);
    QCOMPARE(supported, 3);
    QCOMPARE(userVersionOf(path), 7); // never relabelled
    // Compared byte for byte: the refusal must come before anything is written, be it a version, a
    // journal mode or a table.
    QCOMPARE(readAll(path), before);
}

void SqlDatabaseTest::newerVersionKeepsItsJournalMode()
{
    // A file of a newer program that uses a rollback journal: refusing it
    // must not switch it to WAL (header bytes 18 and 19 would become 2).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db"));
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        // A file made by plain sqlite3 starts with a rollback journal, and version 9 lies above
        // the 3 that schema() ends at.
        QCOMPARE(sqlite3_exec(db, "CREATE TABLE items (id INTEGER PRIMARY KEY); PRAGMA user_version = 9;", nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
    }
    const QByteArray before = readAll(path);
    // Makes sure of the starting point: both bytes are 1 for a rollback journal. Without this the
    // comparison after the refusal could pass on a file that was in WAL mode all along.
    QCOMPARE(before.mid(18, 2), QByteArray("\x01\x01"));
    QVERIFY_THROWS_EXCEPTION(NewerSchemaError, openDb(path));
    QCOMPARE(readAll(path), before);
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
}

void SqlDatabaseTest::errorsNameTheFile_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a database") << "garbage" << "file is not a database";
    QTest::newRow("malformed page") << "page" << "malformed";
    // The exception comes from the migration's own code and not from SQLite, yet it must arrive
    // with the path added.
    QTest::newRow("unknown migration") << "migration" << "Unknown migration from -1";
}

// Damages a file in one of three ways, then opens and reads it. The SqlError must hold both the
// cause and the full path, so that a user with several databases can tell which one is meant.
void SqlDatabaseTest::errorsNameTheFile()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Damaged.DB"));
    QList<Migration> migrations = schema();
    if (damage == QLatin1String("garbage")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Two pages' worth of one letter, so the file is long enough to have a header but lacks
        // SQLite's signature.
        file.write(QByteArray(8192, 'x'));
    } else if (damage == QLatin1String("page")) {
        {
            auto db = openDb(path);
            testsupport::waitFor(db->write([](Session &s) {
                // Enough rows to spread the table over several pages; a table that fits on one
                // page would leave nothing to damage at the offset used below.
                for (int i = 0; i < 2000; ++i)
                    s.exec(QStringLiteral("INSERT INTO items(name) VALUES (?1)"), {QStringLiteral("item %1").arg(i)});
            }));
            // Closed first, so that the rows are in the main file and no cached page hides the
            // bytes overwritten below.
            testsupport::waitFor(db->close());
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The page overwritten below covers bytes 8192 to 12287, so the file must reach well
        // beyond it; otherwise the write would lengthen the file instead of damaging it.
        QVERIFY(file.size() > 4 * 4096);
        file.seek(2 * 4096); // a page of the table, past the header page
        file.write(QByteArray(4096, '\xa5'));
    } else {
        setUserVersion(path, -1);
        // The file is at -1 and so below version 1, which makes this step due. It reads the
        // version, still -1 at that point, and throws an invalid_argument; the catch below takes
        // only SqlError, so the layer has to turn one into the other.
        migrations = {{1, [](Session &s) {
                           if (s.userVersion() < 0)
                               throw std::invalid_argument("Unknown migration from " + std::to_string(s.userVersion()));
                       }}};
    }
    QString error;
    try {
        // The header page is intact in the malformed case, so opening may succeed and the damage
        // show only once rows are read. Both steps are in the try, and either may give the error.
        auto db = openDb(path, migrations);
        testsupport::waitFor(db->read([](Session &s) { return countItems(s); }));
    } catch (const SqlError &e) {
        error = QString::fromUtf8(e.what());
    }
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY2(error.contains(path), qPrintable(error));
}

// Opens a file its owner may not write. As root, the test starts its own program again as nobody
// for this one case and takes over that run's result; the child is not root, so it passes the
// first block and does the real work.
void SqlDatabaseTest::readOnlyFileLeavesNothingBehind()
{
    if (::geteuid() == 0) {
        // Root writes every file: run this case as an unprivileged user.
        QTemporaryDir work(QStringLiteral("/tmp/sonarell-sql-XXXXXX"));
        QVERIFY(work.isValid());
        // QTemporaryDir makes its folder for the owner alone, which here is root. Opened to
        // everyone, it lets the child create its database and the side files in it.
        QFile::setPermissions(work.path(), QFileDevice::Permissions(0x7777));
        QProcess probe;
        // Tries out beforehand whether nobody can execute this program at all. A build folder
        // closed to other users, or setpriv failing, then skips the case instead of failing it.
        probe.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"),
                     QStringLiteral("test"), QStringLiteral("-x"), QCoreApplication::applicationFilePath()});
        QVERIFY(probe.waitForFinished(30000));
        if (probe.exitCode() != 0)
            QSKIP("the build folder cannot be reached by an unprivileged user");
        QProcess child;
        // The child's own test output appears with the parent's, so a failure there can be read.
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SONARELL_SQL_WORK"), work.path());
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"),
                     QCoreApplication::applicationFilePath(), QStringLiteral("readOnlyFileLeavesNothingBehind")});
        QVERIFY(child.waitForFinished(60000));
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        return;
    }
    QTemporaryDir own;
    // The folder handed over by a root parent if there is one, else a folder of this run.
    const QString folder = qEnvironmentVariableIsSet("SONARELL_SQL_WORK") ? qEnvironmentVariable("SONARELL_SQL_WORK")
                                                                          : own.path();
    const QString path = folder + QStringLiteral("/ReadOnly.DB");
    // The file is made whole and closed while still writable, with its migrations done. The later
    // open therefore has nothing to migrate and meets only the missing write permission.
    testsupport::waitFor(openDb(path)->close());
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));

    QString error;
    try {
        // The refusal may come from opening or from the first write; the test accepts either, as
        // long as the message names the file and says read-only.
        auto db = openDb(path);
        testsupport::waitFor(db->write([](Session &s) { s.exec(QStringLiteral("INSERT INTO items(name) VALUES ('a')")); }));
    } catch (const SqlError &e) {
        error = QString::fromUtf8(e.what());
    }
    QVERIFY2(error.contains(path) && error.contains(QStringLiteral("read-only")), qPrintable(error));
    // A side file left here would be in the way later, when the file is writable again.
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    QVERIFY(!QFile::exists(path + QStringLiteral("-shm")));

    // Once the user gives the file its mode back, it works as before, even
    // with a read-only -shm file that an earlier version left behind.
    {
        QFile shm(path + QStringLiteral("-shm"));
        QVERIFY(shm.open(QIODevice::WriteOnly));
    }
    // Closed above and then made read-only while the database itself gets its write permission
    // back, which is the mix of modes that the next open has to cope with.
    QVERIFY(QFile::setPermissions(path + QStringLiteral("-shm"), QFileDevice::ReadOwner));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    auto db = openDb(path);
    testsupport::waitFor(db->write([](Session &s) { s.exec(QStringLiteral("INSERT INTO items(name) VALUES ('a')")); }));
    QCOMPARE(testsupport::waitFor(db->read([](Session &s) { return countItems(s); })), 1);
    testsupport::waitFor(db->close());
    QFile::remove(path);
}

void SqlDatabaseTest::damagedFileIsRefused_data()
{
    QTest::addColumn<bool>("wal");
    QTest::newRow("wal") << true;
    QTest::newRow("rollback journal") << false;
}

// Runs with and without WAL, since setting the journal mode is one of the first things that could
// write to a file that is no database.
void SqlDatabaseTest::damagedFileIsRefused()
{
    QFETCH(bool, wal);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db"));
    QByteArray garbage;
    // A fixed pattern of bytes, 3, 10, 17 and so on, wrapping at 256. It is the same on each run
    // and does not start with SQLite's signature.
    for (int i = 0; i < 4096; ++i)
        garbage.append(char(i * 7 + 3));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    Options options;
    options.path = path;
    options.wal = wal;
    options.migrations = schema();
    int code = 0;
    try {
        testsupport::waitFor(Database::open(options));
    } catch (const SqlError &error) {
        code = error.code();
    }
    // The low byte is the primary result code; an extended code keeps its detail in the bits
    // above, so the mask accepts either form.
    QCOMPARE(code & 0xff, SQLITE_NOTADB);
    QCOMPARE(readAll(path), garbage);

    // A folder that does not exist: a clear error, nothing created.
    options.path = dir.filePath(QStringLiteral("missing/db"));
    QVERIFY_THROWS_EXCEPTION(SqlError, testsupport::waitFor(Database::open(options)));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
}

// A reader with nothing more to do holds no page cache: the lists read at
// start-up and after a scan do not stay in memory twice.
void SqlDatabaseTest::idleReadersGiveTheirCacheBack()
{
    QTemporaryDir dir;
    // One reader only, so that the read filling the cache and the later ones measuring it use the
    // same connection.
    auto db = openDb(dir.filePath(QStringLiteral("db")), schema(), 1);
    testsupport::waitFor(db->transaction([](Session &s) {
        // Each number is padded on the left with x to 60 characters, so the names stay unique.
        // 20000 of them make 1.2 million bytes, well above the 512 KiB expected in the cache
        // below.
        for (int i = 0; i < 20000; ++i)
            s.exec(QStringLiteral("INSERT INTO items(name) VALUES (?1)"), {QStringLiteral("%1").arg(i, 60, 10, QLatin1Char('x'))});
    }));
    // Asks SQLite for the page cache of the connection that runs the job. It reads no table, so
    // calling it again and again while waiting does not fill the cache anew.
    auto cacheUsed = [](Session &s) {
        int used = 0;
        int highwater = 0;
        sqlite3_db_status(s.handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highwater, 0);
        return used;
    };
    // A read of the whole table fills the reader's cache...
    const int whileReading = testsupport::waitFor(db->read([&](Session &s) {
        s.selectOne<qint64>(QStringLiteral("SELECT sum(length(name)) FROM items"), {}, [](const Row &r) { return r.toInt(0); });
        return cacheUsed(s);
    }));
    QVERIFY2(whileReading > 512 * 1024, qPrintable(QString::number(whileReading)));
    // ...which the reader gives back once it has nothing more to do.
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::waitFor(db->read(cacheUsed)) < 64 * 1024, 10000);
}

// Holds a write transaction open on purpose while two reads run. The semaphore keeps the writer
// inside its job until the test lets it go, and the latch opens only if both reads are inside
// theirs at the same time, which takes two reader connections.
void SqlDatabaseTest::readsRunBesideAWriteTransaction()
{
    QTemporaryDir dir;
    auto db = openDb(dir.filePath(QStringLiteral("db")), schema(), 2);
    QCOMPARE(db->readerCount(), 2);
    testsupport::waitFor(db->write([](Session &s) { s.exec(QStringLiteral("INSERT INTO items(name) VALUES ('old')")); }));

    std::binary_semaphore finishWrite(0);
    std::atomic<bool> writeInside = false;
    auto writing = db->transaction([&](Session &s) {
        s.exec(QStringLiteral("INSERT INTO items(name) VALUES ('new')"));
        writeInside = true;
        // Hold the write transaction open until the reads are done.
        return finishWrite.try_acquire_for(10s);
    });
    // The new row must already be inserted, though not committed, when the reads start; otherwise
    // they would show nothing about isolation.
    QTRY_VERIFY(writeInside);

    // Two reads at once, on two reader connections, while the writer is busy.
    std::latch bothInside(2);
    auto reader = [&](Session &s) {
        bothInside.count_down();
        bool together = false;
        // Polls for at most 500 times 10 ms, about five seconds, and then reports false. A
        // blocking wait would hang forever if the reads ran one after the other. It also stays
        // below the writer's ten seconds.
        for (int i = 0; i < 500 && !together; ++i) {
            together = bothInside.try_wait();
            if (!together)
                std::this_thread::sleep_for(10ms);
        }
        return std::pair{together, countItems(s)};
    };
    // Both reads are requested before either is awaited; waiting for the first here would keep the
    // second from ever reaching the latch.
    auto first = db->read(reader);
    auto second = db->read(reader);
    const auto [firstTogether, firstCount] = testsupport::waitFor(first);
    const auto [secondTogether, secondCount] = testsupport::waitFor(second);
    QVERIFY(firstTogether);
    QVERIFY(secondTogether);
    // The reads saw the last committed state, not the open transaction.
    QCOMPARE(firstCount, 1);
    QCOMPARE(secondCount, 1);
    // Shows that the reads ended while the transaction was still open, so the count of 1 did not
    // come from running before or after it.
    QVERIFY(!writing.isReady());

    finishWrite.release();
    QVERIFY(testsupport::waitFor(writing));
    // After the commit a new read sees both rows, old and new.
    QCOMPARE(testsupport::waitFor(db->read([](Session &s) { return countItems(s); })), 2);
}

void SqlDatabaseTest::failingStatementRollsTheBatchBack()
{
    QTemporaryDir dir;
    auto db = openDb(dir.filePath(QStringLiteral("db")));
    testsupport::waitFor(db->write([](Session &s) { s.exec(QStringLiteral("INSERT INTO items(name) VALUES ('a')")); }));

    int code = 0;
    try {
        testsupport::waitFor(db->write([](Session &s) {
            // The third statement repeats the name 'a' inserted above and breaks the UNIQUE rule,
            // after the insert of 'b' and the update have already gone through.
            return s.execBatch({
                {QStringLiteral("INSERT INTO items(name) VALUES (?1)"), {QStringLiteral("b")}},
                {QStringLiteral("UPDATE items SET added = 1"), {}},
                {QStringLiteral("INSERT INTO items(name) VALUES (?1)"), {QStringLiteral("a")}}, // duplicate
            });
        }));
    } catch (const SqlError &error) {
        code = error.code();
    }
    // The extended code, which tells a broken UNIQUE rule from other constraint failures.
    QCOMPARE(code, SQLITE_CONSTRAINT_UNIQUE);
    const auto rows = testsupport::waitFor(db->read([](Session &s) {
        return s.select<QString>(QStringLiteral("SELECT name || ':' || ifnull(added, 'null') FROM items ORDER BY id"), {},
                                 [](const Row &r) { return r.toText(0); });
    }));
    // One row, its added column still null: both the insert of 'b' and the update of 'a' were
    // undone.
    QCOMPARE(rows, QStringList{QStringLiteral("a:null")});

    // The same batch without the duplicate applies whole.
    const int changes = testsupport::waitFor(db->write([](Session &s) {
        return s.execBatch({
            {QStringLiteral("INSERT INTO items(name) VALUES (?1)"), {QStringLiteral("b")}},
            {QStringLiteral("UPDATE items SET added = 1"), {}},
        });
    }));
    // One row inserted and two updated, 'a' and the new 'b'. The sum would be lower if 'b' were
    // still there from the failed batch, as its insert would then fail.
    QCOMPARE(changes, 3);
}

void SqlDatabaseTest::transactionsRollBackOnAnyException()
{
    QTemporaryDir dir;
    auto db = openDb(dir.filePath(QStringLiteral("db")));
    QString caught;
    try {
        testsupport::waitFor(db->transaction([](Session &s) {
            s.exec(QStringLiteral("INSERT INTO items(name) VALUES ('x')"));
            throw std::logic_error("changed my mind");
        }));
    } catch (const std::logic_error &error) {
        // The exception keeps its type and text on the way from the job to the caller; it is not
        // wrapped in an SqlError as one from a migration is.
        caught = QString::fromUtf8(error.what());
    }
    QCOMPARE(caught, QStringLiteral("changed my mind"));
    QCOMPARE(testsupport::waitFor(db->read([](Session &s) { return countItems(s); })), 0);

    // A nested transaction is a savepoint: its rollback keeps the outer work.
    const qint64 count = testsupport::waitFor(db->transaction([](Session &s) {
        s.exec(QStringLiteral("INSERT INTO items(name) VALUES ('outer')"));
        {
            // Leaves its scope without a commit, so its destructor rolls back. The count after it
            // is taken inside the outer transaction and finds 'outer' alone.
            Transaction inner(s);
            s.exec(QStringLiteral("INSERT INTO items(name) VALUES ('inner')"));
        }
        return countItems(s);
    }));
    QCOMPARE(count, 1);
    QCOMPARE(testsupport::waitFor(db->read([](Session &s) { return countItems(s); })), 1);
}

// The third column is what SQLite says it stored. It tells an empty text or blob from a null,
// which the value alone might not show clearly.
void SqlDatabaseTest::parametersRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("type");

    const QString injection = QStringLiteral("'); DROP TABLE vals; --");
    QString withNul = QStringLiteral("a");
    // The null character is appended on its own because text ending at the first one would lose
    // what follows. The test expects all of it back.
    withNul.append(QChar(0));
    withNul.append(QStringLiteral("b\"c'd"));
    QTest::newRow("quotes") << QVariant(injection) << QVariant(injection) << "text";
    QTest::newRow("nul inside text") << QVariant(withNul) << QVariant(withNul) << "text";
    QTest::newRow("unicode") << QVariant(QStringLiteral("caf\u00e9 \u266b \U0001F3B5")) << QVariant(QStringLiteral("caf\u00e9 \u266b \U0001F3B5")) << "text";
    QTest::newRow("empty text") << QVariant(QString()) << QVariant(QString()) << "text";
    QTest::newRow("null") << QVariant() << QVariant() << "null";
    QTest::newRow("nullptr") << QVariant::fromValue(nullptr) << QVariant() << "null";
    QTest::newRow("blob with zeros") << QVariant(QByteArray("\0\1\0x", 4)) << QVariant(QByteArray("\0\1\0x", 4)) << "blob";
    QTest::newRow("empty blob") << QVariant(QByteArray()) << QVariant(QByteArray()) << "blob";
    QTest::newRow("int64 max") << QVariant(std::numeric_limits<qint64>::max()) << QVariant(std::numeric_limits<qint64>::max()) << "integer";
    QTest::newRow("int64 min") << QVariant(std::numeric_limits<qint64>::min()) << QVariant(std::numeric_limits<qint64>::min()) << "integer";
    // Integers come back as qint64 whatever type went in, so -42 as an int and true are expected
    // as the 64-bit -42 and 1.
    QTest::newRow("int") << QVariant(-42) << QVariant(qint64(-42)) << "integer";
    QTest::newRow("bool") << QVariant(true) << QVariant(qint64(1)) << "integer";
    QTest::newRow("double") << QVariant(0.1) << QVariant(0.1) << "real";
}

void SqlDatabaseTest::parametersRoundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    QFETCH(QString, type);

    QTemporaryDir dir;
    auto db = openDb(dir.filePath(QStringLiteral("db")));
    const auto stored = testsupport::waitFor(db->write([value](Session &s) {
        s.exec(QStringLiteral("INSERT INTO vals(v) VALUES (?1)"), {value});
        // Found again by the value itself, bound as a parameter.
        return s.selectOne<std::pair<QVariant, QString>>(
            QStringLiteral("SELECT v, typeof(v) FROM vals WHERE v IS ?1"), {value},
            [](const Row &r) { return std::pair{r.value(0), r.toText(1)}; });
    }));
    QVERIFY(stored.has_value());
    QCOMPARE(stored->second, type);
    QCOMPARE(stored->first, expected);
    // The table is still there, with one row.
    QCOMPARE(testsupport::waitFor(db->read([](Session &s) {
                 return s.selectOne<qint64>(QStringLiteral("SELECT count(*) FROM vals"), {},
                                            [](const Row &r) { return r.toInt(0); });
             })).value_or(-1),
             1);
}

void SqlDatabaseTest::dateTimesAreIntegerSeconds()
{
    QTemporaryDir dir;
    auto db = openDb(dir.filePath(QStringLiteral("db")));
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000123);
    const auto stored = testsupport::waitFor(db->write([when](Session &s) {
        // The time ends in 123 ms, so the check below for 1700000000 shows that the fraction is
        // dropped on storing and that the value read back is a whole second.
        s.exec(QStringLiteral("INSERT INTO vals(v) VALUES (?1), (?2)"), {when, QDateTime()});
        return s.select<std::tuple<QString, qint64, QDateTime>>(
            QStringLiteral("SELECT typeof(v), v, v FROM vals ORDER BY rowid"), {},
            [](const Row &r) { return std::tuple{r.toText(0), r.toInt(1), r.toDateTime(2)}; });
    }));
    QCOMPARE(stored.size(), 2);
    QCOMPARE(std::get<0>(stored[0]), QStringLiteral("integer"));
    QCOMPARE(std::get<1>(stored[0]), 1700000000);
    QCOMPARE(std::get<2>(stored[0]), QDateTime::fromSecsSinceEpoch(1700000000));
    // An invalid date-time is stored as null and read back invalid.
    QCOMPARE(std::get<0>(stored[1]), QStringLiteral("null"));
    QVERIFY(!std::get<2>(stored[1]).isValid());
}

void SqlDatabaseTest::badParametersAreErrors()
{
    QTemporaryDir dir;
    auto db = openDb(dir.filePath(QStringLiteral("db")));
    // Runs one statement and gives the code of its SqlError, or 0 if it succeeds. The job may
    // refer to the arguments because waitFor() returns only once it is done.
    auto codeOf = [&](Params params, QString sql) {
        int code = 0;
        try {
            testsupport::waitFor(db->write([&](Session &s) { s.exec(sql, params); }));
        } catch (const SqlError &error) {
            code = error.code();
        }
        return code;
    };
    // In turn: a type with no binding, one parameter too many, one too few, an unsigned number
    // beyond the signed 64-bit range, and a table that does not exist. The missing parameter must
    // not be bound silently as null.
    QCOMPARE(codeOf({QVariant(QDate(2021, 1, 1))}, QStringLiteral("INSERT INTO vals VALUES (?1)")), SQLITE_MISMATCH);
    QCOMPARE(codeOf({1, 2}, QStringLiteral("INSERT INTO vals VALUES (?1)")), SQLITE_RANGE);
    QCOMPARE(codeOf({}, QStringLiteral("INSERT INTO vals VALUES (?1)")), SQLITE_RANGE);
    QCOMPARE(codeOf({QVariant(std::numeric_limits<quint64>::max())}, QStringLiteral("INSERT INTO vals VALUES (?1)")),
             SQLITE_RANGE);
    QCOMPARE(codeOf({}, QStringLiteral("SELECT * FROM nowhere")), SQLITE_ERROR);
    // None of the failed inserts may have left a row.
    QCOMPARE(testsupport::waitFor(db->read([](Session &s) {
                 return s.selectOne<qint64>(QStringLiteral("SELECT count(*) FROM vals"), {},
                                            [](const Row &r) { return r.toInt(0); });
             })).value_or(-1),
             0);
}

// The names get the ids b = 1, a = 2, c = 3. The outer query takes those after 'a', so b and then
// c. At b the inner query adds c; at c it adds nothing. That gives b, c, c, and shows that the
// inner run did not disturb the outer one.
void SqlDatabaseTest::rowsMapIntoStructs()
{
    QTemporaryDir dir;
    auto db = openDb(dir.filePath(QStringLiteral("db")));
    const auto items = testsupport::waitFor(db->write([](Session &s) {
        for (const char *name : {"b", "a", "c"}) {
            s.exec(QStringLiteral("INSERT INTO items(name) VALUES (?1)"), {QString::fromLatin1(name)});
            if (s.lastInsertRowId() <= 0)
                throw std::logic_error("no row id");
        }
        // The cached statement is busy while its rows are read; the same
        // text inside the callback gets a statement of its own.
        QList<Item> nested;
        s.query(QStringLiteral("SELECT id, name FROM items WHERE name > ?1 ORDER BY name"), {QStringLiteral("a")},
                [&](const Row &row) {
                    nested.append({row.toInt(0), row.toText(1)});
                    s.query(QStringLiteral("SELECT id, name FROM items WHERE name > ?1 ORDER BY name"),
                            {row.toText(1)}, [&](const Row &inner) { nested.append({inner.toInt(0), inner.toText(1)}); });
                });
        return nested;
    }));
    QCOMPARE(items, (QList<Item>{{1, QStringLiteral("b")}, {3, QStringLiteral("c")}, {3, QStringLiteral("c")}}));

    const auto none = testsupport::waitFor(db->read([](Session &s) {
        return s.selectOne<Item>(QStringLiteral("SELECT id, name FROM items WHERE name = ?1"), {QStringLiteral("zzz")},
                                 [](const Row &r) { return Item{r.toInt(0), r.toText(1)}; });
    }));
    QVERIFY(!none.has_value());
}

// Text holding two statements must be refused as a whole. Running only the first would drop the
// rest without a word.
void SqlDatabaseTest::oneStatementPerCall()
{
    QTemporaryDir dir;
    auto db = openDb(dir.filePath(QStringLiteral("db")));
    int code = 0;
    try {
        testsupport::waitFor(db->write([](Session &s) {
            s.exec(QStringLiteral("INSERT INTO items(name) VALUES ('a'); DELETE FROM items"));
        }));
    } catch (const SqlError &error) {
        code = error.code();
    }
    QCOMPARE(code, SQLITE_MISUSE);
    // A trailing semicolon or comment is not a second statement; a script may hold many.
    const qint64 count = testsupport::waitFor(db->write([](Session &s) {
        s.exec(QStringLiteral("INSERT INTO items(name) VALUES ('b');  -- done"));
        s.execScript(QStringLiteral("INSERT INTO items(name) VALUES ('c'); INSERT INTO items(name) VALUES ('d');"));
        return countItems(s);
    }));
    // The rows are b, c and d. A fourth would mean that the refused text had still inserted its
    // 'a'.
    QCOMPARE(count, 3);
}

void SqlDatabaseTest::closeFinishesQueuedJobsThenRefuses()
{
    QTemporaryDir dir;
    auto db = openDb(dir.filePath(QStringLiteral("db")), schema(), 1);
    // The tasks are kept and not awaited, so that writes may still be queued when the close is
    // requested.
    std::vector<QCoro::Task<>> writes;
    for (int i = 0; i < 20; ++i) {
        writes.push_back(db->write([i](Session &s) {
            s.exec(QStringLiteral("INSERT INTO items(name) VALUES (?1)"), {QString::number(i)});
        }));
    }
    testsupport::waitFor(db->close());
    // Awaited after the close, each must still end without an exception: what was accepted before
    // it is carried out. Only requests made later are refused, reads and writes alike.
    for (auto &task : writes)
        testsupport::waitFor(task);
    QVERIFY_THROWS_EXCEPTION(SqlError, testsupport::waitFor(db->read([](Session &s) { return countItems(s); })));
    QVERIFY_THROWS_EXCEPTION(SqlError, testsupport::waitFor(db->write([](Session &) {})));
    // Gives up the test's reference, so that the new database below reads the file on its own.
    db.reset();

    auto reopened = openDb(dir.filePath(QStringLiteral("db")));
    QCOMPARE(testsupport::waitFor(reopened->read([](Session &s) { return countItems(s); })), 20);
}

// The way application code uses the layer: named jobs awaited in a coroutine.
static QCoro::Task<QStringList> addAndList(std::shared_ptr<Database> db, QString name)
{
    auto insert = [name](Session &s) {
        s.exec(QStringLiteral("INSERT INTO items(name) VALUES (?1)"), {name});
        return s.lastInsertRowId();
    };
    // The id of the new row limits the list that follows. The read may run after later inserts,
    // and without the limit their names would appear in it.
    const qint64 id = co_await db->write(std::move(insert));
    auto list = [id](Session &s) {
        return s.select<QString>(QStringLiteral("SELECT name FROM items WHERE id <= ?1 ORDER BY id"), {id},
                                 [](const Row &r) { return r.toText(0); });
    };
    co_return co_await db->read(std::move(list));
}

void SqlDatabaseTest::coroutinesAwaitJobsInOrder()
{
    QTemporaryDir dir;
    auto db = openDb(dir.filePath(QStringLiteral("db")), schema(), 2);
    // Writes queue on the one writer in the order they were requested.
    auto first = addAndList(db, QStringLiteral("first"));
    // A QCoro task starts at once, so the three inserts are queued in this order before any of
    // them is awaited, and get the ids 1, 2 and 3.
    auto second = addAndList(db, QStringLiteral("second"));
    auto third = addAndList(db, QStringLiteral("third"));
    // Awaited out of order on purpose. The third sees ids up to 3, while the first still lists
    // only itself although the other rows exist by then.
    QCOMPARE(testsupport::waitFor(third),
             (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    QCOMPARE(testsupport::waitFor(first), QStringList{QStringLiteral("first")});
    QCOMPARE(testsupport::waitFor(second), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

    // A job's exception reaches the coroutine that awaits it, as itself.
    auto failing = [](std::shared_ptr<Database> db) -> QCoro::Task<QString> {
        auto job = [](Session &) -> int { throw std::out_of_range("no such row"); };
        try {
            co_await db->read(std::move(job));
        } catch (const std::out_of_range &error) {
            co_return QString::fromUtf8(error.what());
        }
        // Reached only if nothing was thrown; the empty text then fails the comparison.
        co_return QString();
    };
    QCOMPARE(testsupport::waitFor(failing(db)), QStringLiteral("no such row"));
}

QTEST_GUILESS_MAIN(SqlDatabaseTest)
#include "tst_sql_database.moc"
