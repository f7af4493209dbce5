/*
 * Runs SQL on one SQLite handle and turns its error codes into SqlError. exec and query both go
 * through run, which takes a statement from the cache or prepares it, holds it in a Use, binds the
 * parameters and steps through the rows. Scripts bypass the cache, and Transaction issues its
 * BEGIN, SAVEPOINT and COMMIT through them. The handle is opened without SQLite's own mutex, so
 * two threads must not use a connection at the same time.
 */
#include "platform/sql/connection.h"

#include <QDebug>

#include <sqlite3.h>

#include <atomic>
#include <limits>
#include <optional>

namespace platform::sql {

namespace {

// Statements of generated text (IN lists of varying length) must not grow
// the cache without bound.
constexpr int maxCachedStatements = 256;

// The handle is null when SQLite could not even allocate it while opening.
QString message(sqlite3 *db)
{
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
}

} // namespace

SqlError::SqlError(int code, const QString &message) : std::runtime_error(message.toStdString()), m_code(code) {}

NewerSchemaError::NewerSchemaError(const QString &path, int fileVersion, int supportedVersion)
    : SqlError(SQLITE_ERROR,
               QStringLiteral("%1 has schema version %2, newer than version %3 that this program knows; "
                              "it was written by a newer version and is left untouched")
                   .arg(path)
                   .arg(fileVersion)
                   .arg(supportedVersion)),
      m_fileVersion(fileVersion), m_supportedVersion(supportedVersion)
{
}

// ---- Row ----

int Row::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

bool Row::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

qint64 Row::toInt(int column) const
{
    // SQLite reads a null as 0 here; ask isNull first where the two differ.
    return sqlite3_column_int64(m_statement, column);
}

double Row::toDouble(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QString Row::toText(int column) const
{
    // The text is fetched before its length: this call may convert the value to UTF-8, and the
    // byte count must be that of the converted text.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    const int bytes = sqlite3_column_bytes(m_statement, column);
    return text ? QString::fromUtf8(text, bytes) : QString();
}

QByteArray Row::toBlob(int column) const
{
    // SQLite gives a null pointer for a blob of no bytes too, so an empty blob and a null both
    // come back as a null QByteArray.
    const void *data = sqlite3_column_blob(m_statement, column);
    const int bytes = sqlite3_column_bytes(m_statement, column);
    return data ? QByteArray(static_cast<const char *>(data), bytes) : QByteArray();
}

QDateTime Row::toDateTime(int column) const
{
    // Checked first because a null would read as 0, which is a real time: the start of 1970 in
    // UTC.
    if (isNull(column))
        return {};
    return QDateTime::fromSecsSinceEpoch(toInt(column));
}

QVariant Row::value(int column) const
{
    // The type stored in this row decides, not the column's declared type. Times therefore come
    // back as integers, and a null as an invalid QVariant.
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(toInt(column));
    case SQLITE_FLOAT:
        return QVariant(toDouble(column));
    case SQLITE_TEXT:
        return QVariant(toText(column));
    case SQLITE_BLOB:
        return QVariant(toBlob(column));
    default:
        return {};
    }
}

// ---- Connection ----

Connection::Connection(const QString &path, Mode mode, int busyTimeoutMs) : m_path(path)
{
    const int flags = (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
                      | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still leaves a handle, which holds the message and must be closed.
        // It is closed here because the destructor does not run when the constructor throws.
        const QString text = message(m_db);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw SqlError(rc, QStringLiteral("cannot open %1: %2").arg(path, text));
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    // SQLite falls back to reading a file it may not write. Refuse it before
    // the first read: reading a WAL database would create its -wal and -shm
    // files with the file's own read-only mode, and a read-only -shm file
    // keeps every later write failing even once the file itself is fixed.
    if (mode == Mode::ReadWrite && sqlite3_db_readonly(m_db, "main") == 1) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw SqlError(SQLITE_READONLY, QStringLiteral("cannot open %1 for writing: the file is read-only").arg(path));
    }
}

Connection::~Connection()
{
    // sqlite3_close refuses to close while prepared statements exist, so the cached ones go first.
    for (const Cached &entry : std::as_const(m_cache))
        sqlite3_finalize(entry.statement);
    m_cache.clear();
    if (m_db && sqlite3_close(m_db) != SQLITE_OK) {
        qWarning().noquote() << "SQLite connection did not close cleanly:" << message(m_db);
        // This form accepts statements that are still alive and frees the handle once the last of
        // them is finalised.
        sqlite3_close_v2(m_db);
    }
}

void Connection::fail(int rc, const QString &what) const
{
    // SQLite keeps only the message of the latest call on the handle, so fail must come directly
    // after the call that failed, before any reset or finalise.
    throw SqlError(rc, QStringLiteral("%1: %2: %3").arg(m_path, what, message(m_db)));
}

// Marks a statement busy while it runs and resets it afterwards, also when a
// row callback throws. A statement that was prepared because its cached twin
// was busy (a nested use of the same text) is finalised instead.
class Connection::Use
{
public:
    Use(Connection &connection, const QString &sql, sqlite3_stmt *statement, bool cached)
        : m_connection(connection), m_sql(sql), m_statement(statement), m_cached(cached)
    {
        if (m_cached)
            m_connection.m_cache[m_sql].inUse = true;
    }
    ~Use()
    {
        if (m_cached) {
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
            // Looked up again rather than remembered: a row callback may have run other
            // statements, which add entries to the cache or evict them. An entry in use is not
            // evicted.
            auto it = m_connection.m_cache.find(m_sql);
            if (it != m_connection.m_cache.end())
                it->inUse = false;
        } else {
            sqlite3_finalize(m_statement);
        }
    }
    Use(const Use &) = delete;
    Use &operator=(const Use &) = delete;

private:
    Connection &m_connection;
    // A reference, so the SQL text must outlive this object.
    const QString &m_sql;
    sqlite3_stmt *m_statement;
    bool m_cached;
};

// Returns a statement ready for binding. With *cached true the cache owns it and Use only resets
// it; with false the caller owns it and Use finalises it.
sqlite3_stmt *Connection::prepare(const QString &sql, bool *cached)
{
    auto it = m_cache.find(sql);
    if (it != m_cache.end() && !it->inUse) {
        *cached = true;
        return it->statement;
    }

    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    const char *tail = nullptr;
    // The length includes the closing zero byte, which spares SQLite a copy of the text.
    int rc = sqlite3_prepare_v3(m_db, text.constData(), int(text.size()) + 1, SQLITE_PREPARE_PERSISTENT, &statement,
                                &tail);
    if (rc != SQLITE_OK)
        fail(rc, QStringLiteral("cannot prepare \"%1\"").arg(sql));
    // Text that is empty or holds only comments compiles without an error but yields no statement.
    if (!statement)
        throw SqlError(SQLITE_MISUSE, QStringLiteral("no statement in \"%1\"").arg(sql));
    // One statement per call: text after it would silently be ignored.
    if (tail && *tail) {
        // Compiling the rest tells harmless text from a second statement. "SELECT 1; -- done"
        // leaves a null statement and passes; "SELECT 1; SELECT 2" leaves a real one and is
        // refused, as is a rest that does not compile.
        sqlite3_stmt *rest = nullptr;
        rc = sqlite3_prepare_v2(m_db, tail, -1, &rest, nullptr);
        const bool more = rc != SQLITE_OK || rest != nullptr;
        sqlite3_finalize(rest);
        if (more) {
            sqlite3_finalize(statement);
            throw SqlError(SQLITE_MISUSE,
                           QStringLiteral("\"%1\" holds more than one statement; use execScript or a batch").arg(sql));
        }
    }

    // An idle entry was returned at the top, so one found here is in use.
    if (it != m_cache.end()) {
        // The cached one is busy (nested use): this one is used once.
        *cached = false;
        return statement;
    }
    // A full cache drops all its idle statements at once. With 256 entries of which 2 are running,
    // 254 are finalised and the new one becomes the third. Running ones must stay, since an outer
    // run is still stepping them.
    if (m_cache.size() >= maxCachedStatements) {
        for (auto entry = m_cache.begin(); entry != m_cache.end();) {
            if (entry->inUse) {
                ++entry;
            } else {
                sqlite3_finalize(entry->statement);
                entry = m_cache.erase(entry);
            }
        }
    }
    m_cache.insert(sql, Cached{statement, false});
    *cached = true;
    return statement;
}

void Connection::bind(sqlite3_stmt *statement, const Params &params, const QString &sql)
{
    // SQLite would silently take a parameter left unbound as null, so the counts must match
    // exactly.
    const int expected = sqlite3_bind_parameter_count(statement);
    if (expected != params.size())
        throw SqlError(SQLITE_RANGE, QStringLiteral("\"%1\" takes %2 parameters, %3 given").arg(sql).arg(expected).arg(params.size()));

    for (int i = 0; i < params.size(); ++i) {
        const QVariant &value = params[i];
        // SQLite counts parameters from 1, the list from 0.
        const int index = i + 1;
        int rc = SQLITE_OK;
        switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(statement, index);
            break;
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(statement, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::ULong:
            rc = sqlite3_bind_int64(statement, index, value.toLongLong());
            break;
        case QMetaType::ULongLong: {
            const qulonglong number = value.toULongLong();
            // SQLite integers are signed: 9223372036854775807 still fits, while one more would be
            // stored as a negative number.
            if (number > qulonglong(std::numeric_limits<qint64>::max()))
                throw SqlError(SQLITE_RANGE, QStringLiteral("parameter %1 of \"%2\" does not fit 64 signed bits").arg(index).arg(sql));
            rc = sqlite3_bind_int64(statement, index, qint64(number));
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(statement, index, value.toDouble());
            break;
        case QMetaType::QString:
        case QMetaType::QChar: {
            const QByteArray text = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes; the local array is gone before the
            // statement is stepped.
            rc = sqlite3_bind_text64(statement, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // An empty blob is still a blob, not null.
            rc = bytes.isEmpty() ? sqlite3_bind_zeroblob(statement, index, 0)
                                 : sqlite3_bind_blob64(statement, index, bytes.constData(),
                                                       sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime: {
            const QDateTime dateTime = value.toDateTime();
            // Stored as whole seconds since 1970, the form Row::toDateTime reads; milliseconds are
            // lost. An invalid time becomes null.
            rc = dateTime.isValid() ? sqlite3_bind_int64(statement, index, dateTime.toSecsSinceEpoch())
                                    : sqlite3_bind_null(statement, index);
            break;
        }
        default:
            throw SqlError(SQLITE_MISMATCH, QStringLiteral("parameter %1 of \"%2\" has the unsupported type %3")
                                                .arg(index)
                                                .arg(sql, QString::fromLatin1(value.metaType().name())));
        }
        if (rc != SQLITE_OK)
            fail(rc, QStringLiteral("cannot bind parameter %1 of \"%2\"").arg(index).arg(sql));
    }
}

void Connection::run(const QString &sql, const Params &params, const std::function<void(const Row &)> *onRow)
{
    bool cached = false;
    sqlite3_stmt *statement = prepare(sql, &cached);
    // Made before binding, so that a parameter that is refused still releases the statement.
    Use use(*this, sql, statement, cached);
    bind(statement, params, sql);
    // A view of the statement's current row: the next step replaces what it shows, so a callback
    // must copy the values it wants to keep.
    const Row row(statement);
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE)
            return;
        if (rc != SQLITE_ROW)
            fail(rc, QStringLiteral("\"%1\" failed").arg(sql));
        if (onRow && *onRow)
            (*onRow)(row);
    }
}

int Connection::exec(const QString &sql, const Params &params)
{
    run(sql, params, nullptr);
    // SQLite counts the rows of the latest INSERT, UPDATE or DELETE; other statements leave the
    // earlier count standing.
    return sqlite3_changes(m_db);
}

int Connection::execBatch(const QList<Statement> &statements)
{
    // When a statement throws, the destructor undoes those before it. Inside an open transaction
    // this is a savepoint, so only the batch is undone.
    Transaction transaction(*this);
    int changes = 0;
    for (const Statement &statement : statements)
        changes += exec(statement.sql, statement.params);
    transaction.commit();
    return changes;
}

void Connection::query(const QString &sql, const Params &params, const std::function<void(const Row &)> &onRow)
{
    run(sql, params, &onRow);
}

void Connection::execScript(const QString &sql)
{
    char *error = nullptr;
    // Runs the statements in order and stops at the first that fails; the earlier ones keep their
    // effect unless a transaction encloses the script.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString text = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        throw SqlError(rc, QStringLiteral("%1: script failed: %2").arg(m_path, text));
    }
}

qint64 Connection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Connection::userVersion()
{
    // Optional, because 0 is a valid answer: a new database has version 0.
    std::optional<qint64> version;
    query(QStringLiteral("PRAGMA user_version"), {}, [&](const Row &row) { version = row.toInt(0); });
    if (!version)
        throw SqlError(SQLITE_ERROR, QStringLiteral("%1: cannot read user_version").arg(m_path));
    return int(*version);
}

void Connection::setUserVersion(int version)
{
    // PRAGMA takes no parameters; the value is a number formatted here.
    execScript(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// ---- Transaction ----

Transaction::Transaction(Session &session) : m_session(session)
{
    sqlite3 *db = session.handle();
    // Autocommit is off while a transaction is open, and SQLite does not nest BEGIN; an inner one
    // becomes a savepoint.
    if (!sqlite3_get_autocommit(db)) {
        static std::atomic<quint64> counter{0};
        // The counter is shared by the whole process, so no two savepoints have the same name and
        // RELEASE or ROLLBACK TO finds its own.
        m_savepoint = QStringLiteral("nested_%1").arg(++counter);
        m_session.execScript(QStringLiteral("SAVEPOINT ") + m_savepoint);
    } else if (sqlite3_db_readonly(db, "main") == 1) {
        m_session.execScript(QStringLiteral("BEGIN"));
    } else {
        // Take the write lock now rather than fail to upgrade a read lock later.
        m_session.execScript(QStringLiteral("BEGIN IMMEDIATE"));
    }
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    // An exception leaving a destructor would end the program, so a failed rollback is only
    // logged.
    try {
        rollback();
    } catch (const std::exception &error) {
        qWarning() << "rolling back failed:" << error.what();
    }
}

void Transaction::commit()
{
    if (m_done)
        throw SqlError(SQLITE_MISUSE, QStringLiteral("the transaction is already finished"));
    // Releasing a savepoint only hands its changes to the enclosing transaction, which may still
    // undo them.
    m_session.execScript(m_savepoint.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + m_savepoint);
    // Set only after success: when COMMIT fails, for example because the database is busy, the
    // destructor still rolls back.
    m_done = true;
}

void Transaction::rollback()
{
    if (m_done)
        return;
    // Set before the attempt, so the destructor does not repeat a rollback that failed.
    m_done = true;
    if (m_savepoint.isEmpty()) {
        // A failed statement may already have ended the transaction.
        if (!sqlite3_get_autocommit(m_session.handle()))
            m_session.execScript(QStringLiteral("ROLLBACK"));
    } else {
        // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes it.
        m_session.execScript(QStringLiteral("ROLLBACK TO ") + m_savepoint + QStringLiteral("; RELEASE ") + m_savepoint);
    }
}

} // namespace platform::sql
