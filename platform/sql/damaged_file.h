#pragma once

#include "platform/sql/database.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>

namespace platform::sql {

// A database opened by openSettingDamagedAside().
struct OpenedDatabase
{
    std::shared_ptr<Database> database;
    // Where the file went that was damaged ("<file>.damaged-<time>"); empty
    // when the file was sound (or new).
    QString setAside;
};

// Opens the database of options (as Database::open does) and reads it
// through: SQLite's quick check, then every row of each of the tables, so that
// a damaged page fails here, not in the middle of the program's work. On a
// failure the database is closed and the failure reaches the caller.
QCoro::Task<std::shared_ptr<Database>> openChecked(Options options, QStringList tables);

// Whether a failure to open or read a database file means that the file
// itself is damaged: not a database, damaged pages, or something other than
// a file in its place. A locked, unwritable or newer file, a full disk or an
// input/output error is not: such a file is sound and must stay where it is.
bool isDamagedFileFailure(const std::exception_ptr &failure, const QString &path);

// Opens the database of options (creating and migrating it as
// Database::open does) and reads it through: SQLite's quick check, then
// every row of each of the tables. A damaged file (isDamagedFileFailure) is
// moved aside as "<file>.damaged-<time>" (its write-ahead log or journal
// beside it, "<file>.damaged-<time>-wal"), and a new file is opened in its
// place; every
// other failure reaches the caller and leaves the file as it is, as does a
// damaged file that cannot be moved. `name` starts the warning printed when
// a file is set aside.
QCoro::Task<OpenedDatabase> openSettingDamagedAside(Options options, QStringList tables, QString name);

} // namespace platform::sql
