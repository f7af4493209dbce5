// The database once the application object is gone, as at the program's
// exit: a job's caller is then resumed on the connection's own thread, and
// the last reference to the database can go there.

#include "platform/sql/database.h"

#include "testing/wait_for.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace platform::sql;
using namespace std::chrono_literals;

namespace {

// Waits (without an event loop: there is none) until done is true.
bool waitUntil(const std::atomic<bool> &done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    return done;
}

} // namespace

class SqlDatabaseAtExitTest : public QObject
{
    Q_OBJECT

private slots:
    // The last reference goes when a write's caller ends on the writer's own
    // thread: the database closes its connections from another thread
    // instead of waiting for its own (which ended the program with an
    // uncaught std::system_error).
    void lastReferenceOnItsOwnThread()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Options options;
        options.path = dir.filePath(QStringLiteral("at-exit.db"));
        options.readers = 1;
        options.migrations = {{1, [](Session &s) { s.execScript(QStringLiteral("CREATE TABLE t (v);")); }}};
        int argc = 1;
        char name[] = "platform_sql_database_at_exit";
        char *argv[] = {name, nullptr};

        auto application = std::make_unique<QCoreApplication>(argc, argv);
        std::shared_ptr<Database> database = testsupport::waitFor(Database::open(options));
        QVERIFY(database);
        std::atomic<bool> written = false;
        std::atomic<bool> onWriterThread = false;
        const std::thread::id mainThread = std::this_thread::get_id();
        auto write = [](Database *db, std::atomic<bool> &done, std::atomic<bool> &elsewhere,
                        std::thread::id main) -> QCoro::Task<> {
            co_await db->write([](Session &s) {
                std::this_thread::sleep_for(100ms);
                s.execScript(QStringLiteral("INSERT INTO t VALUES (1);"));
            });
            elsewhere = std::this_thread::get_id() != main;
            done = true;
        }(database.get(), written, onWriterThread, mainThread);
        // The write holds the database now; the program lets go of it and
        // of its application object, as at exit, while the write runs.
        database.reset();
        application.reset();
        QVERIFY(waitUntil(written, 10s));
        QVERIFY(onWriterThread);

        // The connections were closed: the file opens again, with the row.
        std::this_thread::sleep_for(200ms);
        application = std::make_unique<QCoreApplication>(argc, argv);
        std::shared_ptr<Database> again = testsupport::waitFor(Database::open(options));
        const int rows = testsupport::waitFor(again->read([](Session &s) {
            int count = -1;
            s.query(QStringLiteral("SELECT count(*) FROM t"), {}, [&count](const Row &row) { count = int(row.toInt(0)); });
            return count;
        }));
        QCOMPARE(rows, 1);
        again.reset();
        application.reset();
    }
};

QTEST_APPLESS_MAIN(SqlDatabaseAtExitTest)
#include "tst_sql_database_at_exit.moc"
