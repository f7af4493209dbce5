#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QThread;
struct sqlite3;
struct sqlite3_stmt;

namespace platform::sql {

// Any failure of SQLite: code is SQLite's extended result code.
class SqlError : public std::runtime_error
{
public:
    SqlError(int code, const QString &message);
    int code() const { return m_code; }

private:
    int m_code;
};

// Thrown by Database::open for a file whose user_version is above the last
// migration this program knows: it was written by a newer version and is
// left exactly as it is.
class NewerSchemaError : public SqlError
{
public:
    NewerSchemaError(const QString &path, int fileVersion, int supportedVersion);
    int fileVersion() const { return m_fileVersion; }
    int supportedVersion() const { return m_supportedVersion; }

private:
    int m_fileVersion;
    int m_supportedVersion;
};

// Positional parameters, bound to ?1, ?2, ... Supported values: null
// (QVariant() or nullptr), bool, integers, double, QString, QByteArray, and
// QDateTime (stored as integer seconds since the epoch; an invalid one as
// null). Values are always bound, never pasted into the statement text. The
// number of values must match the statement's parameters; an unsupported
// value type is an SqlError.
using Params = QList<QVariant>;

// One statement of a batch.
struct Statement
{
    QString sql;
    Params params;
};

// One result row; column indexes start at 0.
class Row
{
public:
    explicit Row(sqlite3_stmt *statement) : m_statement(statement) {}
    int columnCount() const;
    bool isNull(int column) const;
    qint64 toInt(int column) const;
    double toDouble(int column) const;
    QString toText(int column) const;
    QByteArray toBlob(int column) const;
    // Integer seconds since the epoch, read back as a local date-time.
    QDateTime toDateTime(int column) const;
    QVariant value(int column) const;

private:
    sqlite3_stmt *m_statement;
};

// A connection as seen by a job running on the connection's own thread.
// Statements are prepared once and cached by their text.
class Session
{
public:
    virtual ~Session() = default;

    // Runs one statement; returns the number of changed rows.
    virtual int exec(const QString &sql, const Params &params = {}) = 0;
    // Runs the statements in order in one transaction (a savepoint inside an
    // open transaction): all of them take effect or, when one fails, none.
    // Returns the number of changed rows.
    virtual int execBatch(const QList<Statement> &statements) = 0;
    // Runs one statement and calls onRow for every result row.
    virtual void query(const QString &sql, const Params &params, const std::function<void(const Row &)> &onRow) = 0;
    // Runs a text of several statements without parameters (schema scripts).
    virtual void execScript(const QString &sql) = 0;
    virtual qint64 lastInsertRowId() const = 0;
    virtual int userVersion() = 0;
    virtual void setUserVersion(int version) = 0;
    virtual sqlite3 *handle() const = 0;

    // Maps every row with map(const Row &) -> T.
    template<typename T, typename Map>
    QList<T> select(const QString &sql, const Params &params, Map map)
    {
        QList<T> rows;
        query(sql, params, [&](const Row &row) { rows.append(map(row)); });
        return rows;
    }
    template<typename T, typename Map>
    std::optional<T> selectOne(const QString &sql, const Params &params, Map map)
    {
        std::optional<T> result;
        query(sql, params, [&](const Row &row) { if (!result) result = map(row); });
        return result;
    }
};

// RAII transaction: rolled back on destruction unless committed. On the
// writer it takes the write lock at once (BEGIN IMMEDIATE); inside an open
// transaction it is a savepoint, so transactions nest.
class Transaction
{
public:
    explicit Transaction(Session &session);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();
    void rollback();

private:
    Session &m_session;
    QString m_savepoint; // empty for a top-level transaction
    bool m_done = false;
};

// One schema step: applied in its own transaction when the stored
// user_version is below version, after which user_version becomes version.
struct Migration
{
    int version;
    std::function<void(Session &)> apply;
};

struct Options
{
    QString path;              // ":memory:" for a private in-memory database (no readers)
    int readers = 0;           // reader connections beside the writer
    bool wal = true;           // WAL journal mode
    QList<Migration> migrations;
    int busyTimeoutMs = 5000;
    // Whether to refuse a file whose user_version is above the last migration.
    bool refuseNewerVersion = true;
    // File mode of a newly created database file (0 leaves the umask's choice).
    int createMode = 0600;
};

// A database reached through one writer connection on its own thread and an
// optional pool of reader connections. Jobs run on those threads; their
// results (or exceptions) come back to the awaiting coroutine, resumed from
// its own thread's event loop. A job gets the Session only for its duration.
// Name a job's lambda before awaiting it (see the compiler note in
// platform/async.h):
//     auto job = [id](Session &s) { return s.selectOne<Item>(...); };
//     auto item = co_await db->read(std::move(job));
class Database : public std::enable_shared_from_this<Database>
{
public:
    // Opens (creating when missing, but not its folder) and migrates the
    // database. Migrations must have distinct versions above 0; they run in
    // ascending order, each in its own transaction. Throws SqlError when the
    // file cannot be opened, is not a database, its user_version cannot be
    // read or a migration fails, and NewerSchemaError as Options says.
    static QCoro::Task<std::shared_ptr<Database>> open(Options options);
    ~Database();

    // Runs fn(Session &) -> R on the writer connection.
    template<typename Fn>
    auto write(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn, Session &>>;
    // Runs fn(Session &) -> R in one transaction on the writer connection;
    // an exception rolls the whole transaction back.
    template<typename Fn>
    auto transaction(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn, Session &>>;
    // Runs fn(Session &) -> R on a reader connection (the writer when the
    // database has no readers).
    template<typename Fn>
    auto read(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn, Session &>>;

    // Finishes queued jobs and closes every connection; later jobs throw
    // SqlError. Destroying the database does the same, blocking.
    QCoro::Task<> close();
    const QString &path() const;
    int readerCount() const;

private:
    struct Private;
    struct JobAwaiter;
    enum class Target { Writer, Reader };
    explicit Database(std::unique_ptr<Private> d);
    // Throws SqlError once the database is closed.
    void checkOpen() const;
    // Queues job on a connection's thread; when it has run, waiter is resumed
    // from the event loop of thread.
    void post(Target target, std::function<void(Session &)> job, std::coroutine_handle<> waiter, QThread *thread);
    template<typename R, typename Fn>
    QCoro::Task<R> run(Target target, Fn fn);
    std::unique_ptr<Private> d;
};

} // namespace platform::sql

#include "platform/sql/database_impl.h"
