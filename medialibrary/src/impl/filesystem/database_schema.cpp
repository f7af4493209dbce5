#include "medialibrary/src/impl/filesystem/database_schema.h"

#include "medialibrary/src/impl/filesystem/database.h"
#include "medialibrary/src/utils/hash_encoder.h"
#include "medialibrary/src/utils/log.h"

#include <cstdio>
#include <stdexcept>

namespace medialibrary::schema {

using platform::sql::Row;
using platform::sql::Session;

const QStringList &tableStatements()
{
    static const QStringList statements = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS tracks (uri TEXT NOT NULL, title TEXT NOT NULL, "
                       "album TEXT NOT NULL DEFAULT '', album_artist TEXT NOT NULL DEFAULT '', "
                       "disc_number INTEGER NOT NULL DEFAULT 0, track_number INTEGER NOT NULL DEFAULT 0, "
                       "album_length INTEGER NOT NULL DEFAULT 0, year INTEGER NOT NULL DEFAULT 0, "
                       "lyrics TEXT NOT NULL DEFAULT '', duration INTEGER NOT NULL DEFAULT 0, "
                       "bitrate INTEGER NOT NULL DEFAULT 0, timestamp INTEGER NOT NULL, "
                       "hash TEXT NULL DEFAULT NULL, PRIMARY KEY (\"uri\"))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS artists (uri TEXT NOT NULL REFERENCES tracks (uri), "
                       "artist TEXT NOT NULL, PRIMARY KEY (\"uri\", \"artist\"))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS genres (uri TEXT NOT NULL REFERENCES tracks (uri), "
                       "genre TEXT NOT NULL, PRIMARY KEY (\"uri\", \"genre\"))"),
    };
    return statements;
}

const QList<Index> &indexes()
{
    // Only what a query or write looks up by: the primary keys' own indexes
    // serve every look-up by address, so no index repeats one of them or a
    // prefix of one.
    static const QList<Index> list = {
        {"index_artists_table_artist", "CREATE INDEX index_artists_table_artist ON artists (artist)"},
        {"index_artists_table_artist_lower",
         "CREATE INDEX index_artists_table_artist_lower ON artists (LOWER(artist))"},
        {"index_genres_table_genre", "CREATE INDEX index_genres_table_genre ON genres (genre)"},
        {"index_genres_table_genre_lower", "CREATE INDEX index_genres_table_genre_lower ON genres (LOWER(genre))"},
        {"index_tracks_table_hash", "CREATE INDEX index_tracks_table_hash ON tracks (hash)"},
        // An album's tracks and its first address (for its cover) are looked
        // up by its name, artist and year; the album list reads these columns
        // of every track in album order.
        {"index_tracks_table_album",
         "CREATE INDEX index_tracks_table_album ON tracks (album, album_artist, year, timestamp)"},
    };
    return list;
}

const QStringList &droppedIndexes()
{
    static const QStringList names = {
        QStringLiteral("index_artists_table_uri_artist"), QStringLiteral("index_artists_table_uri"),
        QStringLiteral("index_genres_table_uri_genre"),   QStringLiteral("index_genres_table_uri"),
        QStringLiteral("index_tracks_table_uri"),         QStringLiteral("index_tracks_table_title"),
        QStringLiteral("index_tracks_table_year"),        QStringLiteral("index_tracks_table_timestamp"),
    };
    return names;
}

namespace {

const Index &indexNamed(const char *name)
{
    for (const Index &index : indexes()) {
        if (qstrcmp(index.name, name) == 0)
            return index;
    }
    throw std::logic_error(std::string("no index ") + name);
}

// Creates the index with its statement. An index of that name that already
// exists with the same statement is kept; one with another definition is
// replaced, so that the queries find the index they rely on.
void ensureIndex(Session &session, const Index &index)
{
    const auto existing = session.selectOne<QString>(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?1"),
        {QString::fromLatin1(index.name)}, [](const Row &row) { return row.toText(0); });
    const QString statement = QString::fromLatin1(index.statement);
    if (existing) {
        if (existing->simplified() == statement)
            return;
        session.exec(QStringLiteral("DROP INDEX \"%1\"").arg(QString::fromLatin1(index.name)));
    }
    session.exec(statement);
}

void createAll(Session &session)
{
    for (const QString &statement : tableStatements())
        session.exec(statement);
    for (const Index &index : indexes())
        ensureIndex(session, index);
}

// Runs one consolidation statement; a failure is printed and skipped.
void guarded(Session &session, const QString &statement)
{
    try {
        session.exec(statement);
    } catch (const std::exception &error) {
        logError(QStringLiteral("MediaLibrary DB migration"), error);
    }
}

void migrateFrom1To2(Session &session)
{
    std::fputs("Migrating MediaLibrary DB from v1 to v2...\n", stdout);
    std::fflush(stdout);

    ensureIndex(session, indexNamed("index_artists_table_artist_lower"));
    ensureIndex(session, indexNamed("index_genres_table_genre_lower"));

    guarded(session, QStringLiteral("                  DELETE FROM artists\n"
                                    "                  WHERE rowid NOT IN (\n"
                                    "                    SELECT MIN(rowid)\n"
                                    "                    FROM artists\n"
                                    "                    GROUP BY uri, LOWER(artist)\n"
                                    "                  )\n"
                                    "                "));
    guarded(session, QStringLiteral("                  UPDATE artists\n"
                                    "                  SET artist = (\n"
                                    "                    SELECT a.artist\n"
                                    "                    FROM artists AS a\n"
                                    "                    WHERE LOWER(a.artist) = LOWER(artists.artist)\n"
                                    "                    ORDER BY a.rowid\n"
                                    "                    LIMIT 1\n"
                                    "                  )\n"
                                    "                "));
    guarded(session, QStringLiteral("                  DELETE FROM genres\n"
                                    "                  WHERE rowid NOT IN (\n"
                                    "                    SELECT MIN(rowid)\n"
                                    "                    FROM genres\n"
                                    "                    GROUP BY uri, LOWER(genre)\n"
                                    "                  )\n"
                                    "                "));
    guarded(session, QStringLiteral("                  UPDATE genres\n"
                                    "                  SET genre = (\n"
                                    "                    SELECT g.genre\n"
                                    "                    FROM genres AS g\n"
                                    "                    WHERE LOWER(g.genre) = LOWER(genres.genre)\n"
                                    "                    ORDER BY g.rowid\n"
                                    "                    LIMIT 1\n"
                                    "                  )\n"
                                    "                "));

    // Re-hash: every stored identity of the older form becomes the current one.
    const QList<QString> hashes = session.select<QString>(
        QStringLiteral("SELECT DISTINCT hash FROM tracks WHERE hash IS NOT NULL"), {},
        [](const Row &row) { return row.toText(0); });
    for (const QString &hash : hashes) {
        try {
            const std::optional<QString> upgraded = HashEncoder::hashV1ToHashV2(hash);
            if (!upgraded)
                continue;
            session.exec(QStringLiteral("UPDATE tracks SET hash = ?1 WHERE hash = ?2"), {*upgraded, hash});
        } catch (const std::exception &error) {
            logError(QStringLiteral("MediaLibrary DB migration: re-hash"), error);
        }
    }
}

// Every write updated the dropped indexes, and no query needs them; the
// album look-ups get an index of their own.
void migrateFrom2To3(Session &session)
{
    for (const QString &name : droppedIndexes())
        session.exec(QStringLiteral("DROP INDEX IF EXISTS \"%1\"").arg(name));
    ensureIndex(session, indexNamed("index_tracks_table_album"));
}

} // namespace

void migrate(Session &session)
{
    // A failed read of the version throws: the opening fails rather than
    // treating an unreadable file as new.
    const int from = session.userVersion();
    if (from == 0) {
        createAll(session);
    } else if (from == 1) {
        migrateFrom1To2(session);
        migrateFrom2To3(session);
    } else if (from == 2) {
        migrateFrom2To3(session);
    } else if (from < Database::schemaVersion) {
        throw std::invalid_argument("Unknown migration from " + std::to_string(from));
    }
}

} // namespace medialibrary::schema
