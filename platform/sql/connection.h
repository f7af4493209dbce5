#pragma once

#include "platform/sql/database.h"

#include <QHash>

namespace platform::sql {

// A Session over one SQLite connection, used by one thread at a time.
class Connection final : public Session
{
public:
    enum class Mode { ReadWrite, ReadOnly };

    // Opens the connection; throws SqlError, also when a read-write
    // connection could only be opened for reading. Every error of the
    // connection names its file.
    Connection(const QString &path, Mode mode, int busyTimeoutMs);
    ~Connection() override;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    int exec(const QString &sql, const Params &params = {}) override;
    int execBatch(const QList<Statement> &statements) override;
    void query(const QString &sql, const Params &params, const std::function<void(const Row &)> &onRow) override;
    void execScript(const QString &sql) override;
    qint64 lastInsertRowId() const override;
    int userVersion() override;
    void setUserVersion(int version) override;
    sqlite3 *handle() const override { return m_db; }

    // Throws SqlError for result code rc with the connection's message.
    [[noreturn]] void fail(int rc, const QString &what) const;

private:
    struct Cached
    {
        sqlite3_stmt *statement = nullptr;
        bool inUse = false;
    };
    class Use;

    sqlite3_stmt *prepare(const QString &sql, bool *cached);
    void bind(sqlite3_stmt *statement, const Params &params, const QString &sql);
    // Steps through every row; onRow may be empty.
    void run(const QString &sql, const Params &params, const std::function<void(const Row &)> *onRow);

    QString m_path;
    sqlite3 *m_db = nullptr;
    QHash<QString, Cached> m_cache;
};

} // namespace platform::sql
