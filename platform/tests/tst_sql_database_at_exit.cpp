// The database once the application object is gone, as at the program's
// exit: a job's caller is then resumed on the connection's own thread, and
// the last reference to the database can go there.

#include "platform/sql/database.h"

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
        const QString path = dir.filePath(QStringLiteral("at-exit.db"));
        Options options;
        options.path = path;
        options.readers = 1;
        options.migrations = {{1, [](Session &s) { s.execScript(QStringLiteral("CREATE TABLE t (v);")); }}};

        std::shared_ptr<Database> database;
        std::atomic<bool> opened = false;
        auto open = [](Options options, std::shared_ptr<Database> &out, std::atomic<bool> &done) -> QCoro::Task<> {
            out = co_await Database::open(std::move(options));
            done = true;
        }(options, database, opened);
        QVERIFY(waitUntil(opened, 10s));
        QVERIFY(database);

        std::atomic<bool> written = false;
        std::atomic<bool> onWriterThread = false;
        const std::thread::id mainThread = std::this_thread::get_id();
        auto write = [](Database *db, std::atomic<bool> &done, std::atomic<bool> &elsewhere,
                        std::thread::id main) -> QCoro::Task<> {
            co_await db->write([](Session &s) {
                std::this_thread::sleep_for(50ms);
                s.execScript(QStringLiteral("INSERT INTO t VALUES (1);"));
            });
            elsewhere = std::this_thread::get_id() != main;
            done = true;
        }(database.get(), written, onWriterThread, mainThread);
        // The write holds the database now; this was the other reference.
        database.reset();
        QVERIFY(waitUntil(written, 10s));
        QVERIFY(onWriterThread);
        // The connections are closed by then or soon after: the file opens
        // again, with the row written.
        std::this_thread::sleep_for(200ms);
        std::shared_ptr<Database> again;
        std::atomic<bool> reopened = false;
        auto reopen = [](Options options, std::shared_ptr<Database> &out, std::atomic<bool> &done) -> QCoro::Task<> {
            out = co_await Database::open(std::move(options));
            done = true;
        }(options, again, reopened);
        QVERIFY(waitUntil(reopened, 10s));
        QVERIFY(again);
        std::atomic<bool> counted = false;
        int rows = -1;
        auto count = [](Database *db, int &out, std::atomic<bool> &done) -> QCoro::Task<> {
            out = co_await db->read([](Session &s) {
                int rows = -1;
                s.query(QStringLiteral("SELECT count(*) FROM t"), {}, [&rows](const Row &row) { rows = int(row.toInt(0)); });
                return rows;
            });
            done = true;
        }(again.get(), rows, counted);
        QVERIFY(waitUntil(counted, 10s));
        QCOMPARE(rows, 1);
    }
};

QTEST_APPLESS_MAIN(SqlDatabaseAtExitTest)
#include "tst_sql_database_at_exit.moc"
