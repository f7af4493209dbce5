#include "platform/sql/damaged_file.h"

#include "platform/async.h"
#include "platform/json_store.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace platform::sql {

// No lambda, braced temporary or conditional expression of a class type is
// written inside a co_await expression here: GCC 12 destroys such temporaries
// twice. They are named first.

QCoro::Task<std::shared_ptr<Database>> openChecked(Options options, QStringList tables)
{
    std::shared_ptr<Database> database = co_await Database::open(std::move(options));
    // Read through now: a damaged page fails here, not in the middle of the
    // program's work.
    auto check = [tables](Session &session) {
        const QStringList result = session.select<QString>(QStringLiteral("PRAGMA quick_check"), {},
                                                           [](const Row &row) { return row.toText(0); });
        if (result != QStringList{QStringLiteral("ok")})
            throw SqlError(SQLITE_CORRUPT, QStringLiteral("the file is damaged: %1")
                                               .arg(result.join(QStringLiteral("; ")).left(200)));
        for (const QString &table : tables)
            session.exec(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table));
    };
    std::exception_ptr failure;
    try {
        co_await database->write(std::move(check));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await database->close();
        std::rethrow_exception(failure);
    }
    co_return database;
}

bool isDamagedFileFailure(const std::exception_ptr &failure, const QString &path)
{
    try {
        std::rethrow_exception(failure);
    } catch (const NewerSchemaError &) {
        return false;
    } catch (const SqlError &error) {
        const int primary = error.code() & 0xff;
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
            return true;
    } catch (...) {
    }
    // A folder (or another kind of file) in the database file's place.
    const QFileInfo info(path);
    return info.exists() && !info.isFile();
}

QCoro::Task<OpenedDatabase> openSettingDamagedAside(Options options, QStringList tables, QString name)
{
    const QString path = options.path;
    std::exception_ptr failure;
    try {
        auto opening = openChecked(options, tables);
        std::shared_ptr<Database> database = co_await std::move(opening);
        co_return OpenedDatabase{std::move(database), QString()};
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isDamagedFileFailure(failure, path))
        std::rethrow_exception(failure);
    const QString reason = describeError(failure).section(u'\n', 0, 0);
    const QString aside = JsonStore::damagedCopyPath(path);
    if (!QDir().rename(path, aside)) {
        qWarning().noquote() << name + QStringLiteral(":") << path << "is damaged (" + reason
                + ") and cannot be moved aside";
        std::rethrow_exception(failure);
    }
    // A log or journal belongs to the file's last writes: it goes with it.
    // The shared-memory index is rebuilt from the log.
    for (const char *suffix : {"-wal", "-journal"}) {
        const QString sibling = path + QLatin1String(suffix);
        if (QFileInfo::exists(sibling) && !QDir().rename(sibling, aside + QLatin1String(suffix)))
            QFile::remove(sibling);
    }
    QFile::remove(path + QStringLiteral("-shm"));
    qWarning().noquote() << name + QStringLiteral(":") << path << "is damaged (" + reason + "); it is kept as" << aside
                         << "and a new file takes its place";
    auto opening = openChecked(std::move(options), std::move(tables));
    std::shared_ptr<Database> database = co_await std::move(opening);
    co_return OpenedDatabase{std::move(database), aside};
}

} // namespace platform::sql
