// The database once the application object is gone, as at the program's
// exit: a job that was running ends, and its caller is not resumed (it was
// resumed on the connection's own thread, where it went on with the rest of
// a program being torn down: the last reference to the database went there
// and the connection's thread waited for itself, or a scan went on into
// freed code).

#include "platform/detail/resume.h"
#include "platform/sql/database.h"

#include "testing/wait_for.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <coroutine>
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
    // The rule itself: once an application object has existed and gone, a
    // caller handed over for resuming is left suspended.
    void nothingResumedOnceTheApplicationIsGone()
    {
        int argc = 1;
        char name[] = "platform_sql_database_at_exit";
        char *argv[] = {name, nullptr};
        {
            QCoreApplication application(argc, argv);
        }
        struct Grab
        {
            std::coroutine_handle<> *out;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle) noexcept { *out = handle; }
            void await_resume() const noexcept {}
        };
        std::coroutine_handle<> handle;
        bool resumed = false;
        auto waiting = [](std::coroutine_handle<> *out, bool &resumed) -> QCoro::Task<> {
            co_await Grab{out};
            resumed = true;
        }(&handle, resumed);
        QVERIFY(handle);
        platform::detail::resumeLater(handle, nullptr);
        QVERIFY(!resumed);
    }

    // A write runs while the program lets go of the database and of its
    // application object: the write still completes, its caller is not
    // resumed, and the program goes on (it used to end in std::terminate).
    void callerNotResumedOnceTheApplicationIsGone()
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
        std::atomic<bool> ran = false;
        std::atomic<bool> resumed = false;
        auto write = [](Database *db, std::atomic<bool> &ran, std::atomic<bool> &resumed) -> QCoro::Task<> {
            // Held in this frame, which the test's task keeps until its end.
            QCoro::Task<> job = db->write([&ran](Session &s) {
                std::this_thread::sleep_for(100ms);
                s.execScript(QStringLiteral("INSERT INTO t VALUES (1);"));
                ran = true;
            });
            co_await job;
            resumed = true;
        }(database.get(), ran, resumed);
        // The write holds the database now; the program lets go of it and
        // of its application object while the write runs.
        database.reset();
        application.reset();
        QVERIFY(waitUntil(ran, 10s));
        std::this_thread::sleep_for(300ms);
        QVERIFY(!resumed);

        // What the write did is in the file.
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
