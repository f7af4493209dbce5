#pragma once

#include "medialibrary/library/media_library.h"

#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

namespace medialibrary {

class Database;
class Playlists;
struct InsertPassState;

// What a file-system library is made with.
struct FileSystemMediaLibraryOptions
{
    AlbumGroupingParameters albumGroupingParameters;
    SortSettings sort;
    // Holds "MediaLibrary.DB", "Playlists.DB" and the "Covers" folder.
    QString cache;
    QStringList directories;
    // A file must be larger than this to stay in the library.
    qint64 minimumFileSize = 0;
    // A reload with the settings of the last one and no database write since
    // keeps the lists it would read again when they hold at least this many
    // tracks; smaller libraries are read again, which costs little.
    qsizetype keepListsFrom = 2000;
};

// The library over a set of music folders and "MediaLibrary.DB": scans the
// folders for audio and playlist files, has new files read into tracks,
// stores them in batches, drops tracks whose files are gone, reloads its
// lists in the current sort orders, finds covers and owns the playlist store.
//
// The folder listing, the file checks of the delete pass and the building of
// the look-up maps run on worker threads, tags are read by the subclass's
// parse(), and the database runs on its own connections: the event loop only
// merges results.
class FileSystemMediaLibrary : public MediaLibrary
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds parseTimeout{2000};
    // A file whose first read ran out of time is read once more with this
    // limit; when that runs out too, its fallback track is stored.
    static constexpr std::chrono::milliseconds retryParseTimeout{10000};
    // During a scan, new tracks are written as they are read; the lists the
    // views see are reloaded at most once per this interval, and at the end.
    static constexpr std::chrono::milliseconds batchInterval{5000};
    static inline const QString refreshingError = QStringLiteral("MediaLibrary is in refreshing state.");

    explicit FileSystemMediaLibrary(const FileSystemMediaLibraryOptions &options, QObject *parent = nullptr);
    ~FileSystemMediaLibrary() override;

    const QString &cache() const { return m_cache; }
    QString covers() const;
    const QStringList &directories() const { return m_directories; }
    qint64 minimumFileSize() const { return m_minimumFileSize; }
    const AlbumGroupingParameters &albumGroupingParameters() const override { return m_albumGroupingParameters; }
    Database &database() { return *m_database; }
    // Whether a scan started by refresh() still runs (its last reload
    // included). A refresh that only reads the stored lists is no scan.
    bool scanning() const { return m_scanning; }
    // Whether close() was called.
    bool closing() const { return m_closing; }

    // Throws std::logic_error(refreshingError) while refreshing.
    void ensureNotRefreshing() const;

    QCoro::Task<> refresh(bool insert = true, bool remove = true) override;
    // Empties the library and scans every folder again. A mark kept beside
    // the database from the start until the scan has ended tells the next
    // start that a reindex was cut short (the program killed): see
    // reindexInterrupted().
    QCoro::Task<> reindex() override;
    // Whether a reindex, or the first scan of an empty library, was cut
    // short: the library then holds only part of the tracks.
    bool reindexInterrupted() const;
    // The full scan of a library that holds no track, marked as a reindex
    // is (see reindexInterrupted()): a process killed before the scan ends
    // leaves the mark, and the next start finishes the scan. Refused like
    // refresh(); a mark that cannot be written is printed, and the scan runs.
    // With `ready`, as refreshWhen(): busy from the call on, the scan once
    // `ready` has finished.
    QCoro::Task<> scanEmptyLibrary(std::optional<QFuture<void>> ready = std::nullopt);
    // Finishes a reindex that was cut short: a full scan (insert and
    // remove), after which the mark goes. Does nothing when none was.
    QCoro::Task<> finishInterruptedReindex();
    QCoro::Task<std::optional<Track>> add(QString file, bool insert = true) override;
    QCoro::Task<QList<Track>> remove(QList<Track> tracks, bool deleteFiles = true) override;
    // Reads a library track's file again (its tags changed) and replaces the
    // track's row with what it read in one write, then reloads the lists.
    // Fails when the file cannot be read, and the library then keeps the
    // track as it was; the file is never touched.
    QCoro::Task<Track> reread(QString file);
    QCoro::Task<> addDirectories(QStringList directories) override;
    QCoro::Task<> removeDirectories(QStringList directories) override;
    QCoro::Task<> setMinimumFileSize(qint64 bytes) override;
    QCoro::Task<> setAlbumGroupingParameters(AlbumGroupingParameters parameters) override;
    QCoro::Task<> populate(SortChanges changes = {}) override;
    QCoro::Task<QList<Track>> tracksFromAlbum(Album album) override;
    QCoro::Task<QList<Album>> albumsFromArtist(Artist artist) override;
    QCoro::Task<QList<Track>> tracksFromArtist(Artist artist) override;
    QCoro::Task<QList<Track>> tracksFromGenre(Genre genre) override;
    QCoro::Task<std::optional<QUrl>> cover(const MediaLibraryItem &item, bool fallback) override;
    QCoro::Task<std::optional<QUrl>> coverForUri(QString uri, bool fallback = false) override;
    Playlists &playlists() override;
    // Ends a running scan (the files being read finish, nothing further is
    // read or deleted), waits for it, then closes the database and the
    // playlist store.
    QCoro::Task<> close() override;

signals:
    // A scan stopped because the disk that holds the library database is
    // full. The library keeps what it held and what the scan had stored.
    void diskFull();

protected:
    // refresh(), whose lists are read only once `ready` has finished: the
    // library shows itself busy from the call on, as refresh() does. A close
    // meanwhile ends it without a read. The album list is published first,
    // alone, then the whole library.
    QCoro::Task<> refreshWhen(QFuture<void> ready, bool insert, bool remove);
    // Reads one file into a track, writing its embedded cover to coverFile.
    // Fails (platform::TimeoutError on time-out) when the file cannot be read.
    virtual QCoro::Task<Track> parse(QString uri, QString coverFile, std::chrono::milliseconds timeout) = 0;
    // Splits an album-artist text into names. Called from worker threads:
    // it must be a pure function of its argument.
    virtual QStringList splitAlbumArtist(const QString &text) const = 0;

private:
    // refresh() without the refusal: the caller has marked the library busy.
    QCoro::Task<> startRefresh(bool insert, bool remove);
    // Publishes the album list alone (the other lists empty) while the whole
    // library is still to be read: its read is a small part of the whole.
    QCoro::Task<> publishAlbumsFirst();
    QCoro::Task<> scan(bool insert, bool remove, std::shared_ptr<QPromise<void>> done);
    QCoro::Task<> insertPass(QStringList &unreadableFolders);
    QCoro::Task<> deletePass(const QStringList &unreadableFolders);
    QCoro::Task<> insertWorker(InsertPassState &state, qint64 taken);
    QCoro::Task<> endBulkWrites();
    void makeFolders() const;
    static Track fallbackTrack(const QString &file);
    // The mount points below the library folders that scans have seen, kept
    // in the cache folder: a disk that is away leaves an empty folder that
    // only this tells from an emptied one.
    QString mountPointsFile() const;
    QStringList loadMountPoints() const;
    void storeMountPoints(const QStringList &points) const;

    QString m_cache;
    QStringList m_directories;
    qint64 m_minimumFileSize = 0;
    AlbumGroupingParameters m_albumGroupingParameters;
    std::unique_ptr<Database> m_database;
    std::unique_ptr<Playlists> m_playlists;
    bool m_scanning = false;
    // The running scan ends a reindex: its end removes the mark.
    bool m_reindexScan = false;
    QString reindexMarkPath() const;
    // Throws when the mark cannot be written.
    void writeReindexMark() const;
    bool m_closing = false;
    // Finished when the running scan has ended.
    std::shared_ptr<QPromise<void>> m_scanDone;

    // What the last completed reload read: with the same settings and no
    // database write since its reads began, another reload would read the
    // same lists again, and it keeps them instead.
    struct LoadedLists
    {
        // Not owned: the lists are freed on a worker when replaced.
        std::weak_ptr<const LibrarySnapshot> snapshot;
        quint64 writeCount = 0;
        SortSettings sort;
        AlbumGroupingParameters grouping;
    };
    std::optional<LoadedLists> m_loaded;
    qsizetype m_keepListsFrom = 0;
};

} // namespace medialibrary
