#include "platform/sql/database.h"

#include "platform/detail/resume.h"
#include "platform/private_files.h"
#include "platform/sql/connection.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform::sql {

namespace {

using Job = std::function<void(Connection &)>;

// Threads that each own one connection and take jobs from one shared queue in
// order. Jobs never throw (the awaiting side catches); closing lets the
// queued jobs finish first.
class ConnectionPool
{
public:
    // Opens one connection per thread on that thread; throws the first
    // SqlError after stopping the threads that did start. With
    // releaseWhenIdle, a connection that finds no further job gives its page
    // cache back (the file stays in the system's cache; the next read fills
    // the connection's cache again).
    ConnectionPool(const QString &path, Connection::Mode mode, int count, int busyTimeoutMs,
                   const std::function<void(Connection &)> &setUp, bool releaseWhenIdle = false)
        : m_releaseWhenIdle(releaseWhenIdle)
    {
        std::mutex openedLock;
        std::condition_variable openedChanged;
        int opened = 0;
        std::exception_ptr failure;
        for (int i = 0; i < count; ++i) {
            m_threads.emplace_back([&, this] {
                std::unique_ptr<Connection> connection;
                try {
                    connection = std::make_unique<Connection>(path, mode, busyTimeoutMs);
                    if (setUp)
                        setUp(*connection);
                } catch (...) {
                    connection.reset();
                    std::lock_guard guard(openedLock);
                    if (!failure)
                        failure = std::current_exception();
                }
                {
                    // Notified under the lock: the constructor's locals are
                    // gone as soon as it sees the count complete.
                    std::lock_guard guard(openedLock);
                    ++opened;
                    openedChanged.notify_all();
                }
                if (connection)
                    serve(*connection);
            });
        }
        std::unique_lock lock(openedLock);
        openedChanged.wait(lock, [&] { return opened == count; });
        if (failure) {
            lock.unlock();
            stop();
            std::rethrow_exception(failure);
        }
    }

    ~ConnectionPool() { stop(); }

    void post(Job job)
    {
        {
            std::lock_guard guard(m_lock);
            m_jobs.push_back(std::move(job));
        }
        m_changed.notify_one();
    }

    // Lets the queued jobs run, then ends the threads and their connections.
    void stop()
    {
        {
            std::lock_guard guard(m_lock);
            m_stopping = true;
        }
        m_changed.notify_all();
        for (auto &thread : m_threads) {
            if (thread.joinable())
                thread.join();
        }
        m_threads.clear();
    }

private:
    void serve(Connection &connection)
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_lock);
                m_changed.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return; // stopping, and nothing left to do
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job(connection);
            job = nullptr;
            if (m_releaseWhenIdle) {
                bool idle = false;
                {
                    std::lock_guard guard(m_lock);
                    idle = m_jobs.empty();
                }
                if (idle)
                    sqlite3_db_release_memory(connection.handle());
            }
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    const bool m_releaseWhenIdle = false;
    std::vector<std::thread> m_threads;
};

bool isMemory(const QString &path)
{
    return path.isEmpty() || path == QLatin1String(":memory:");
}

// Creates a missing database file empty with the requested mode, so that it
// never exists with a wider one; SQLite gives its -wal and -shm files the
// database file's mode.
void createFile(const QString &path, int mode)
{
    if (mode == 0)
        return;
    try {
        createFileExclusively(path, mode); // an existing file is kept as it is
    } catch (const std::runtime_error &error) {
        throw SqlError(SQLITE_CANTOPEN, QString::fromStdString(error.what()));
    }
}

// A -wal or -shm file that an earlier run left read-only beside a database
// the user has since made writable keeps every write failing: give such a
// file of ours the database file's mode back.
void repairSiblingModes(const QString &path)
{
    const QByteArray database = QFile::encodeName(path);
    struct stat info {};
    if (::stat(database.constData(), &info) != 0 || ::access(database.constData(), W_OK) != 0)
        return;
    for (const char *suffix : {"-wal", "-shm"}) {
        const QByteArray sibling = database + suffix;
        struct stat siblingInfo {};
        if (::lstat(sibling.constData(), &siblingInfo) != 0 || !S_ISREG(siblingInfo.st_mode)
            || siblingInfo.st_uid != ::geteuid() || ::access(sibling.constData(), W_OK) == 0)
            continue;
        if (::chmod(sibling.constData(), info.st_mode & 0777) != 0)
            qWarning().noquote() << QStringLiteral("cannot give %1 the mode of %2").arg(QFile::decodeName(sibling), path);
    }
}

// Switches a file to WAL, after its version has been checked and its
// migrations have run: a refused file is left exactly as it was.
void enableWal(Connection &connection, const Options &options)
{
    if (options.wal && !isMemory(options.path)) {
        QString mode;
        connection.query(QStringLiteral("PRAGMA journal_mode = WAL"), {},
                         [&](const Row &row) { mode = row.toText(0); });
        if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            throw SqlError(SQLITE_ERROR, QStringLiteral("%1 cannot use WAL (journal mode %2)").arg(options.path, mode));
    }
}

void migrate(Connection &connection, const Options &options, QList<Migration> migrations)
{
    std::sort(migrations.begin(), migrations.end(),
              [](const Migration &a, const Migration &b) { return a.version < b.version; });
    for (qsizetype i = 0; i < migrations.size(); ++i) {
        if (migrations[i].version <= 0 || (i > 0 && migrations[i].version == migrations[i - 1].version))
            throw std::invalid_argument("migration versions must be distinct and above 0");
    }

    // Reading the version also proves that the file is a database. Nothing
    // is written before this check.
    const int stored = connection.userVersion();
    const int last = migrations.isEmpty() ? 0 : migrations.last().version;
    if (options.refuseNewerVersion && !migrations.isEmpty() && stored > last)
        throw NewerSchemaError(options.path, stored, last);

    for (const Migration &migration : migrations) {
        if (migration.version <= stored)
            continue;
        Transaction transaction(connection);
        // Another process may have migrated meanwhile; the write lock is ours now.
        if (connection.userVersion() >= migration.version)
            continue;
        const auto failed = [&](int code, const char *what) {
            return SqlError(code, QStringLiteral("migration to version %1 of %2 failed: %3")
                                      .arg(migration.version)
                                      .arg(options.path, QString::fromUtf8(what)));
        };
        try {
            if (migration.apply)
                migration.apply(connection);
            connection.setUserVersion(migration.version);
            transaction.commit();
        } catch (const SqlError &error) {
            throw failed(error.code(), error.what());
        } catch (const std::exception &error) {
            throw failed(SQLITE_ERROR, error.what());
        }
    }
}

} // namespace

struct Database::Private
{
    Options options;
    std::unique_ptr<ConnectionPool> writer;
    std::unique_ptr<ConnectionPool> readers;
    bool closed = false;

    void stop()
    {
        closed = true;
        if (readers)
            readers->stop();
        if (writer)
            writer->stop();
    }
};

Database::Database(std::unique_ptr<Private> d) : d(std::move(d)) {}

Database::~Database()
{
    d->stop();
}

const QString &Database::path() const
{
    return d->options.path;
}

int Database::readerCount() const
{
    return d->readers ? d->options.readers : 0;
}

void Database::checkOpen() const
{
    if (d->closed)
        throw SqlError(SQLITE_MISUSE, QStringLiteral("%1 is closed").arg(d->options.path));
}

void Database::post(Target target, std::function<void(Session &)> job, std::coroutine_handle<> waiter,
                    QThread *thread)
{
    ConnectionPool *pool = target == Target::Reader && d->readers ? d->readers.get() : d->writer.get();
    pool->post([job = std::move(job), waiter, thread](Connection &connection) {
        job(connection);
        platform::detail::resumeLater(waiter, thread);
    });
}

namespace {

// Runs fn on a thread of its own and resumes the caller from its event loop;
// for the blocking steps of opening and closing. Awaited through a plain
// pointer (co_await offThread(&job)), as the job itself cannot be copied.
template<typename Fn>
struct OffThread
{
    Fn fn;
    std::exception_ptr error = nullptr;
    std::thread thread = {};
};

template<typename Fn>
struct OffThreadAwaiter
{
    OffThread<Fn> *job;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        QThread *caller = QThread::currentThread();
        OffThread<Fn> *job = this->job;
        job->thread = std::thread([job, waiter, caller] {
            try {
                job->fn();
            } catch (...) {
                job->error = std::current_exception();
            }
            platform::detail::resumeLater(waiter, caller);
        });
    }
    void await_resume() const
    {
        job->thread.join();
        if (job->error)
            std::rethrow_exception(job->error);
    }
};

template<typename Fn>
OffThreadAwaiter<Fn> offThread(OffThread<Fn> *job)
{
    return {job};
}

} // namespace

QCoro::Task<std::shared_ptr<Database>> Database::open(Options options)
{
    auto d = std::make_unique<Private>();
    d->options = std::move(options);
    Private *p = d.get();

    auto opening = [p] {
        const Options &options = p->options;
        const bool memory = isMemory(options.path);
        if (!memory) {
            createFile(options.path, options.createMode);
            repairSiblingModes(options.path);
        }
        const QString path = memory ? QStringLiteral(":memory:") : options.path;
        p->writer = std::make_unique<ConnectionPool>(path, Connection::Mode::ReadWrite, 1, options.busyTimeoutMs,
                                                     [&options](Connection &connection) {
                                                         migrate(connection, options, options.migrations);
                                                         enableWal(connection, options);
                                                     });
        // Readers open after the migrations, so they see the current schema.
        if (options.readers > 0 && !memory) {
            p->readers = std::make_unique<ConnectionPool>(
                path, Connection::Mode::ReadOnly, options.readers, options.busyTimeoutMs,
                [](Connection &connection) { connection.execScript(QStringLiteral("PRAGMA query_only = 1")); },
                true);
        }
    };
    OffThread<decltype(opening)> step{std::move(opening)};
    try {
        co_await offThread(&step);
    } catch (...) {
        d->stop();
        throw;
    }
    co_return std::shared_ptr<Database>(new Database(std::move(d)));
}

QCoro::Task<> Database::close()
{
    if (d->closed)
        co_return;
    const std::shared_ptr<Database> self = shared_from_this();
    d->closed = true; // no new jobs from here on
    auto stopping = [p = d.get()] { p->stop(); };
    OffThread<decltype(stopping)> step{std::move(stopping)};
    co_await offThread(&step);
}

} // namespace platform::sql
