#pragma once

#include "platform/sql/database.h"

#include <QStringList>

namespace medialibrary::schema {

// CREATE TABLE statements of tracks, artists and genres, in creation order.
const QStringList &tableStatements();

// The index names and their statements, in creation order.
struct Index
{
    const char *name;
    const char *statement;
};
const QList<Index> &indexes();
// The indexes that files of version 2 and older have and later versions
// drop: each repeated or prefixed a primary key, or served no query.
const QStringList &droppedIndexes();

// Brings a file of any known version to the current schema; runs inside the
// migration transaction on the writer. Throws on an unknown version.
void migrate(platform::sql::Session &session);

} // namespace medialibrary::schema
