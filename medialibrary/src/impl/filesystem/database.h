#pragma once

#include "medialibrary/src/models/album.h"
#include "medialibrary/src/models/artist.h"
#include "medialibrary/src/models/genre.h"
#include "medialibrary/src/models/library_enums.h"
#include "medialibrary/src/models/track.h"

#include "platform/async_mutex.h"
#include "platform/sql/database.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace medialibrary {

// The library database, "MediaLibrary.DB" in the library directory: tracks
// with their artist and genre names (schema version 3), written under a lock
// that also waits for the reads registered before it, and read back as the
// library's items in their sort orders.
//
// The file opens on the first operation (concurrent first operations share
// the opening): one writer and four reader connections, WAL. Every operation
// must be awaited from the thread that owns the object; the object must
// outlive the operations it started.
class Database
{
public:
    static constexpr int schemaVersion = 3;
    static constexpr int readerCount = 4;
    static QString fileName() { return QStringLiteral("MediaLibrary.DB"); }

    // Separates a track's names where a list of them travels as one text.
    static QString nameSeparator() { return QStringLiteral("\\/\\/\\/\\/\\/"); }

    explicit Database(const QString &directory);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const QString &path() const { return m_path; }
    // Where the file went when it was damaged as it opened (kept aside as
    // "MediaLibrary.DB.damaged-<time>"; a new, empty file took its place);
    // empty when the file was sound.
    const QString &setAside() const { return m_setAside; }

    // Closes the connections; the object is not used afterwards.
    QCoro::Task<> close();

    // --- writes ---------------------------------------------------------
    // Stores the track (replacing a track of the same uri) with its names and
    // its hash, in one transaction. Waits for earlier inserts and for the
    // registered reads running when it starts waiting.
    QCoro::Task<> insertTrack(Track track);
    // Stores all tracks in one transaction: rows, then names, then hashes.
    // An empty list completes at once.
    QCoro::Task<> insertTracks(QList<Track> tracks);
    // Between these two, insertTracks() leaves what it wrote in the
    // write-ahead log until the log holds bulkCheckpointPages pages, instead
    // of copying it back into the file every thousand pages: a scan's many
    // small batches then write each page of the tables and their indexes
    // once rather than once per batch. endBulkWrites() copies the log back
    // (a passive checkpoint, beside any reads) and returns to the usual
    // limit; a scan awaits it before it ends.
    void beginBulkWrites() { m_bulkWrites = true; }
    QCoro::Task<> endBulkWrites();
    static constexpr int bulkCheckpointPages = 16384;
    static constexpr int usualCheckpointPages = 1000;
    // Deletes the track's row and name rows (one transaction; no waiting).
    QCoro::Task<> deleteTrack(Track track);
    // deleteTrack for each, in order; the first failure ends the loop.
    QCoro::Task<> deleteTracks(QList<Track> tracks);
    // Deletes every row of the three tables (one transaction; no waiting).
    QCoro::Task<> clear();

    // --- list queries ---------------------------------------------------
    // All tracks, by title (also when no key is chosen), time stamp or year.
    QCoro::Task<QList<Track>> selectTracks(bool ascending, bool title, bool timestamp, bool year);
    QCoro::Task<QList<Album>> selectAlbums(bool album, AlbumGroupingParameters groupingParameters, bool asc = true,
                                           bool timestamp = false, bool year = false);
    QCoro::Task<QList<Artist>> selectArtists(bool artist, bool ascending, bool timestamp);
    QCoro::Task<QList<Genre>> selectGenres(bool ascending, bool genre, bool timestamp);

    // The same lists chosen by the sort settings; a value outside the
    // enumeration sorts like its first value.
    QCoro::Task<QList<Track>> selectTracks(TrackSortType sortType, bool ascending);
    QCoro::Task<QList<Album>> selectAlbums(AlbumSortType sortType, bool ascending,
                                           AlbumGroupingParameters groupingParameters);
    QCoro::Task<QList<Artist>> selectArtists(ArtistSortType sortType, bool ascending);
    QCoro::Task<QList<Genre>> selectGenres(GenreSortType sortType, bool ascending);

    // --- page queries ---------------------------------------------------
    QCoro::Task<QList<Track>> selectTracksFromAlbum(Album album, AlbumGroupingParameters groupingParameters);
    QCoro::Task<QList<Track>> selectTracksFromArtist(Artist artist);
    QCoro::Task<QList<Track>> selectTracksFromGenre(Genre genre);
    QCoro::Task<QList<Album>> selectAlbumsFromArtist(Artist artist, AlbumGroupingParameters groupingParameters);

    // --- look-ups -------------------------------------------------------
    QCoro::Task<std::optional<Track>> selectTrackByHash(QString hash);
    QCoro::Task<std::optional<QString>> selectHashByUri(QString uri);
    // The address of each track hash the library holds (hash → uri); hashes
    // it does not hold are absent. One read, whatever the number of hashes.
    QCoro::Task<QHash<QString, QString>> selectUrisByHashes(QStringList hashes);
    QCoro::Task<bool> contains(QString uri);
    // Whether the file holds any track (one read, whatever the lists of the
    // library hold meanwhile).
    QCoro::Task<bool> hasTracks();
    QCoro::Task<std::optional<QString>> selectFirstUriFromAlbum(Album album, AlbumGroupingParameters groupingParameters);
    QCoro::Task<std::optional<QString>> selectFirstUriFromArtist(Artist artist);
    QCoro::Task<std::optional<QString>> selectFirstUriFromGenre(Genre genre);

    // --- select registry ------------------------------------------------
    // A registered read: inserts that start waiting while it lives wait
    // until it ends (when the object is destroyed).
    class SelectRegistration
    {
    public:
        SelectRegistration(SelectRegistration &&other) noexcept
            : m_database(std::exchange(other.m_database, nullptr)), m_id(other.m_id)
        {
        }
        SelectRegistration &operator=(SelectRegistration &&) = delete;
        SelectRegistration(const SelectRegistration &) = delete;
        ~SelectRegistration();
        qint64 id() const { return m_id; }

    private:
        friend class Database;
        SelectRegistration(Database *database, qint64 id) : m_database(database), m_id(id) {}
        Database *m_database;
        qint64 m_id;
    };
    SelectRegistration registerSelect();
    // How many registered reads run now.
    int runningSelects() const { return int(m_selectCompleters.size()); }

    // Goes up when a write starts and again when it ends (whatever its
    // outcome): reads that start and end under one value saw no change.
    quint64 writeCount() const { return m_writeCount; }

    // A filter of a query: SQL from this class only, values bound.
    struct Condition
    {
        QString sql;
        platform::sql::Params params;
    };

private:
    // Counts a write while it lives.
    class WriteMark
    {
    public:
        explicit WriteMark(Database *database) : m_database(database) { ++m_database->m_writeCount; }
        ~WriteMark() { ++m_database->m_writeCount; }
        WriteMark(const WriteMark &) = delete;
        WriteMark &operator=(const WriteMark &) = delete;

    private:
        Database *m_database;
    };

    QCoro::Task<std::shared_ptr<platform::sql::Database>> connection();
    QCoro::Task<> waitUntilSelectComplete();
    void markSelectEnd(qint64 id);

    QCoro::Task<QList<Track>> selectTrackRows(QStringList orderBy, QList<Condition> filters, bool limitOne);
    QCoro::Task<QList<Album>> selectAlbumRows(bool album, AlbumGroupingParameters groupingParameters, bool asc,
                                              bool timestamp, bool year, QList<Condition> wherePredicates);
    QCoro::Task<QList<Track>> selectTracksWithName(QString table, QString column, QString name);

    QString m_path;
    QString m_setAside;
    std::shared_ptr<platform::sql::Database> m_database;
    bool m_closed = false;
    platform::AsyncMutex m_openLock;
    platform::AsyncMutex m_writeLock;
    qint64 m_selectCounter = 0;
    quint64 m_writeCount = 0;
    bool m_bulkWrites = false;
    QMap<qint64, std::shared_ptr<QPromise<void>>> m_selectCompleters;
};

} // namespace medialibrary
