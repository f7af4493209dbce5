#include "medialibrary/library/file_system_media_library.h"

#include "medialibrary/library/folder_scan.h"
#include "medialibrary/playlists/playlists.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "medialibrary/src/utils/log.h"
#include "platform/async.h"
#include "platform/async_mutex.h"
#include "platform/inconclusive_error.h"
#include "platform/private_files.h"

#include <QDebug>
#include <QDir>
#include <QSaveFile>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

#include <atomic>
#include <stdexcept>

#include <malloc.h>
#include <sqlite3.h>

namespace medialibrary {

namespace {

// No lambda, braced temporary or conditional expression of a class type is
// written inside a co_await expression here: GCC 12 destroys such temporaries
// twice. They are named first.

// How many files the insert pass has in hand at once. The tag-reader pool of
// the subclass bounds the reads themselves; this only bounds the waiting. It
// fills four readers that each take sixteen reads at a time.
constexpr int addConcurrency = 64;

// The insert pass writes read tracks as soon as this many wait and no write
// runs; what arrives during a write goes into the next one, so that writing
// keeps pace with reading in transactions of a few hundred rows.
constexpr qsizetype writeBatchSize = 256;

// How often a scan's written count is announced at most. The count alone is
// announced (the lists stay as they are): the progress ring then shows how
// far the scan is instead of spinning, and is drawn again only this often.
constexpr qint64 progressIntervalMs = 250;

bool sameSettings(const SortSettings &a, const SortSettings &b)
{
    return a.albumSortType == b.albumSortType && a.albumSortAscending == b.albumSortAscending
        && a.artistSortType == b.artistSortType && a.artistSortAscending == b.artistSortAscending
        && a.genreSortType == b.genreSortType && a.genreSortAscending == b.genreSortAscending
        && a.trackSortType == b.trackSortType && a.trackSortAscending == b.trackSortAscending;
}

// Whether a release of freed memory is waiting to run.
std::atomic<bool> releaseQueued{false};

// The rows, lists and replies of a scan or a reload are freed when it ends,
// but the allocator keeps such memory for the process unless asked to give
// it back. Asked on a worker, after the frees queued before it.
//
// The allocator gives memory back one malloc arena at a time, holding that
// arena's lock while it walks every free block of it, and the window's
// thread waits for that lock whenever it allocates from the same arena: one
// release at a time, and the requests made while one waits join it (the end
// of a scan asks twice within a few milliseconds; two releases over the
// same arenas held their locks back to back).
void releaseFreedMemory()
{
    if (releaseQueued.exchange(true))
        return;
    QTimer::singleShot(1000, [] {
        QThreadPool::globalInstance()->start([] {
            // What is freed from here on asks for a release of its own.
            releaseQueued = false;
            ::malloc_trim(0);
        });
    });
}

// Whether the failure is SQLite's "database or disk is full".
bool isDiskFull(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const platform::sql::SqlError &error) {
        return (error.code() & 0xff) == SQLITE_FULL;
    } catch (...) {
        return false;
    }
}

} // namespace

// The shared state of one insert pass.
struct InsertPassState
{
    QStringList files;
    qsizetype next = 0;
    qint64 handled = 0;
    QList<Track> batch;
    // Whether a worker is writing batches now.
    bool writing = false;
    QElapsedTimer sincePublish;
    // Invalid until the first count is announced.
    QElapsedTimer sinceProgress;
    std::exception_ptr failure;
};

FileSystemMediaLibrary::FileSystemMediaLibrary(const FileSystemMediaLibraryOptions &options, QObject *parent)
    : MediaLibrary(options.sort, parent)
    , m_cache(normalizePath(options.cache))
    , m_minimumFileSize(options.minimumFileSize)
    , m_albumGroupingParameters(options.albumGroupingParameters)
    , m_database(std::make_unique<Database>(m_cache))
    , m_keepListsFrom(options.keepListsFrom)
{
    for (const QString &directory : options.directories)
        m_directories << normalizePath(directory);
}

FileSystemMediaLibrary::~FileSystemMediaLibrary() = default;

QString FileSystemMediaLibrary::covers() const
{
    return QDir(m_cache).filePath(QStringLiteral("Covers"));
}

void FileSystemMediaLibrary::ensureNotRefreshing() const
{
    // A refresh is also refused between its first reload and the start of
    // its scan, and while the last reload of a scan runs.
    if (refreshing() || m_scanning)
        throw std::logic_error(refreshingError.toStdString());
}

void FileSystemMediaLibrary::makeFolders() const
{
    // The cache holds what the user listens to: only its owner may enter it.
    for (const QString &folder : {m_cache, covers()}) {
        try {
            platform::createPrivateDirectory(folder);
        } catch (const std::exception &error) {
            qCWarning(lcMediaLibrary).noquote() << "MediaLibrary: cannot create" << folder << "-" << error.what();
        }
    }
}

QCoro::Task<> FileSystemMediaLibrary::refresh(bool insert, bool remove)
{
    ensureNotRefreshing();
    co_await startRefresh(insert, remove);
}

QCoro::Task<> FileSystemMediaLibrary::refreshWhen(QFuture<void> ready, bool insert, bool remove)
{
    ensureNotRefreshing();
    progress(std::nullopt, 0, true);
    co_await notify();
    co_await ready;
    if (m_closing) {
        const qint64 n = tracks().size();
        progress(n, n, false);
        co_await notify();
        co_return;
    }
    try {
        co_await publishAlbumsFirst();
    } catch (const std::exception &error) {
        // The whole read that follows meets the same fault and reports it.
        logError(QStringLiteral("MediaLibrary: albums first"), error);
    }
    co_await startRefresh(insert, remove);
}

QCoro::Task<> FileSystemMediaLibrary::publishAlbumsFirst()
{
    makeFolders();
    const quint64 generation = nextGeneration();
    const SortSettings sort = m_sort;
    const AlbumGroupingParameters grouping = m_albumGroupingParameters;
    const bool albumByName =
        sort.albumSortType == AlbumSortType::album || sort.albumSortType == AlbumSortType::albumArtist;
    auto albumsRead = m_database->selectAlbums(albumByName, grouping, sort.albumSortAscending,
                                               sort.albumSortType == AlbumSortType::timestamp,
                                               sort.albumSortType == AlbumSortType::year);
    QList<Album> albums = co_await std::move(albumsRead);
    if (albums.isEmpty() || m_closing)
        co_return;
    auto split = [this](const QString &text) { return splitAlbumArtist(text); };
    auto build = [albums = std::move(albums), grouping, ascending = sort.albumSortAscending, split]() mutable {
        return std::make_shared<const LibrarySnapshot>(
            buildSnapshot(std::move(albums), QList<Artist>(), QList<Genre>(), QList<Track>(), grouping, ascending, split));
    };
    std::shared_ptr<const LibrarySnapshot> built = co_await QtConcurrent::run(std::move(build));
    installSnapshot(std::move(built), generation);
    co_await notify();
}

QCoro::Task<> FileSystemMediaLibrary::startRefresh(bool insert, bool remove)
{
    progress(std::nullopt, 0, true);
    // Reading the stored lists alone is no scan.
    m_scanning = insert || remove;
    try {
        co_await notify();
        makeFolders();
        co_await populate();
    } catch (...) {
        const qint64 n = tracks().size();
        progress(n, n, false);
        m_scanning = false;
        throw;
    }
    const qint64 n = tracks().size();
    progress(n, n, false);
    if (!insert && !remove)
        m_scanning = false;
    co_await notify();
    if (insert || remove) {
        // The library owns the scan: close() ends it and waits for it.
        auto done = std::make_shared<QPromise<void>>();
        done->start();
        m_scanDone = done;
        platform::runDetached(scan(insert, remove, std::move(done)), QStringLiteral("MediaLibrary: scan"));
    }
}

QCoro::Task<> FileSystemMediaLibrary::scan(bool insert, bool remove, std::shared_ptr<QPromise<void>> done)
{
    struct Finish
    {
        std::shared_ptr<QPromise<void>> done;
        ~Finish() { done->finish(); }
    } finish{std::move(done)};

    QStringList unreadableFolders;
    std::exception_ptr failure;
    try {
        if (insert && !m_closing)
            co_await insertPass(unreadableFolders);
        if (remove && !m_closing)
            co_await deletePass(unreadableFolders);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        m_reindexScan = false;
        logError(QStringLiteral("MediaLibrary: scan"), failure);
        const bool full = isDiskFull(failure);
        const qint64 n = tracks().size();
        progress(n, n, false);
        m_scanning = false;
        try {
            co_await notify();
        } catch (const std::exception &error) {
            logError(QStringLiteral("MediaLibrary: scan"), error);
        }
        if (full)
            emit diskFull();
        co_return;
    }
    if (m_closing) {
        const qint64 n = tracks().size();
        progress(n, n, false);
    }
    // A reindex is over once its scan has gone through every folder.
    if (m_reindexScan && insert && remove && !m_closing) {
        if (!QFile::remove(reindexMarkPath()) && reindexInterrupted())
            qCWarning(lcMediaLibrary).noquote() << "MediaLibrary: cannot remove" << reindexMarkPath();
    }
    m_reindexScan = false;
    m_scanning = false;
    releaseFreedMemory();
}

QCoro::Task<> FileSystemMediaLibrary::insertPass(QStringList &unreadableFolders)
{
    progress(std::nullopt, 0, true);
    co_await notify();

    // Listing and the filter against the known tracks run on a worker. Only
    // the worker holds the snapshot, so that a later reload frees it there.
    const QStringList folders = m_directories;
    const QStringList remembered = loadMountPoints();
    auto list = [known = snapshot(), folders, remembered] {
        FolderListing listing = listFolders(folders, [&known](const QString &file) {
            return known->trackLookup.contains(TrackLookupKey{file});
        });
        // Mount points seen now join those seen before; one that is a plain
        // folder with something in it again is forgotten.
        QStringList kept;
        for (const QString &point : remembered) {
            if (listing.mountPoints.contains(point) || folderIsEmpty(point) || isFileSystemRoot(point))
                kept << point;
        }
        for (const QString &point : std::as_const(listing.mountPoints)) {
            if (!kept.contains(point))
                kept << point;
        }
        listing.mountPoints = kept;
        return listing;
    };
    FolderListing listing = co_await QtConcurrent::run(std::move(list));
    unreadableFolders = listing.unreadableFolders;
    if (listing.mountPoints != remembered)
        storeMountPoints(listing.mountPoints);
    // Such a name cannot travel as text: the file could not be opened again
    // under it, so it is left out, and the user learns which files they
    // are, one line each.
    for (const QString &name : std::as_const(listing.undecodableNames)) {
        qCWarning(lcMediaLibrary).noquote()
            << QStringLiteral("MediaLibrary: left out %1: its name is not valid UTF-8 (rename it to add it)").arg(name);
    }

    InsertPassState state;
    state.files = std::move(listing.files);
    state.sincePublish.start();
    const qint64 taken = state.files.size();

    // The pass's many batches leave their pages in the log until it ends;
    // the log is copied back into the file once, beside the last reload.
    m_database->beginBulkWrites();
    std::exception_ptr failure;
    try {
        std::vector<QCoro::Task<>> workers;
        for (int i = 0; i < addConcurrency && i < taken; ++i)
            workers.push_back(insertWorker(state, taken));
        for (auto &worker : workers)
            co_await std::move(worker);
        if (state.failure)
            std::rethrow_exception(state.failure);

        // What was read before a close is still stored.
        if (!state.batch.isEmpty()) {
            QList<Track> batch = std::move(state.batch);
            state.batch.clear();
            co_await m_database->insertTracks(std::move(batch));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    QCoro::Task<> checkpoint = endBulkWrites();
    if (!failure && !m_closing) {
        const qint64 n = tracks().size();
        progress(n, n, false);
        try {
            co_await populate();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    co_await std::move(checkpoint);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> FileSystemMediaLibrary::endBulkWrites()
{
    // A log that could not be copied back now is copied by a later
    // checkpoint: the rows are stored either way.
    try {
        co_await m_database->endBulkWrites();
    } catch (const std::exception &error) {
        logError(QStringLiteral("MediaLibrary: scan: checkpoint"), error);
    }
}

QCoro::Task<> FileSystemMediaLibrary::insertWorker(InsertPassState &state, qint64 taken)
{
    while (!state.failure && !m_closing && state.next < state.files.size()) {
        const QString file = state.files.at(state.next++);
        std::optional<Track> track;
        try {
            track = co_await add(file, false);
        } catch (const std::exception &error) {
            logError(QStringLiteral("MediaLibrary: add: ") + file, error);
        }
        ++state.handled;
        if (!track)
            continue;
        state.batch.append(*track);
        if (state.writing || state.batch.size() < writeBatchSize)
            continue;
        // This worker writes what has gathered, again and again while more
        // gathers meanwhile; the others go on reading. The lists the views
        // see are reloaded at most once per interval (and once at the end of
        // the pass).
        state.writing = true;
        try {
            while (!m_closing && !state.failure && state.batch.size() >= writeBatchSize) {
                QList<Track> batch = std::move(state.batch);
                state.batch = QList<Track>();
                co_await m_database->insertTracks(std::move(batch));
                if (m_closing)
                    break;
                if (state.sincePublish.elapsed() > batchInterval.count()) {
                    progress(state.handled, taken, true);
                    co_await populate();
                    state.sincePublish.restart();
                    state.sinceProgress.restart();
                } else if (!state.sinceProgress.isValid() || state.sinceProgress.elapsed() >= progressIntervalMs) {
                    progress(state.handled, taken, true);
                    state.sinceProgress.restart();
                    co_await notify();
                }
            }
        } catch (...) {
            if (!state.failure)
                state.failure = std::current_exception();
        }
        state.writing = false;
    }
}

QCoro::Task<> FileSystemMediaLibrary::deletePass(const QStringList &unreadableFolders)
{
    progress(std::nullopt, 0, true);
    co_await notify();

    std::shared_ptr<const LibrarySnapshot> current = snapshot();
    const QStringList folders = m_directories;
    const qint64 minimum = m_minimumFileSize;
    auto check = [current, folders, minimum, unreadableFolders, mountPoints = loadMountPoints()] {
        QStringList uris;
        uris.reserve(current->tracks.size());
        for (const Track &track : current->tracks)
            uris << track.uri();
        return filesToDelete(uris, folders, minimum, unreadableFolders, mountPoints);
    };
    const QList<qsizetype> doomed = co_await QtConcurrent::run(std::move(check));
    for (qsizetype index : doomed) {
        if (m_closing)
            co_return;
        const Track track = current->tracks.at(index);
        co_await m_database->deleteTrack(track);
    }
    current.reset();
    if (m_closing)
        co_return;

    const qint64 n = tracks().size();
    progress(n, n, false);
    co_await populate();
}

QString FileSystemMediaLibrary::mountPointsFile() const
{
    return QDir(m_cache).filePath(QStringLiteral("MountPoints.txt"));
}

QStringList FileSystemMediaLibrary::loadMountPoints() const
{
    QFile file(mountPointsFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList points;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith('/'))
            points << QString::fromUtf8(line);
    }
    return points;
}

void FileSystemMediaLibrary::storeMountPoints(const QStringList &points) const
{
    QSaveFile file(mountPointsFile());
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcMediaLibrary).noquote() << "MediaLibrary: cannot store the mount points:" << file.errorString();
        return;
    }
    for (const QString &point : points)
        file.write(point.toUtf8() + '\n');
    if (!file.commit())
        qCWarning(lcMediaLibrary).noquote() << "MediaLibrary: cannot store the mount points:" << file.errorString();
}

Track FileSystemMediaLibrary::fallbackTrack(const QString &file)
{
    const QFileInfo info(file);
    QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    if (!modified.isValid())
        modified = QDateTime::fromMSecsSinceEpoch(0);
    Track::Fields fields;
    fields.uri = file;
    fields.title = info.fileName();
    fields.timestamp = modified;
    return Track(std::move(fields));
}

QCoro::Task<std::optional<Track>> FileSystemMediaLibrary::add(QString file, bool insert)
{
    if (insert) {
        if (co_await m_database->contains(file))
            co_return std::nullopt;
        auto sizeOf = [file] { return QFileInfo(file).size(); };
        const qint64 size = co_await QtConcurrent::run(std::move(sizeOf));
        if (size <= m_minimumFileSize)
            co_return std::nullopt;
    }
    const QString coverFile = trackUriToCoverFile(covers(), file);
    std::optional<Track> track;
    for (int attempt = 1;; ++attempt) {
        const std::chrono::milliseconds timeout = attempt == 1 ? parseTimeout : retryParseTimeout;
        bool timedOut = false;
        try {
            track = co_await parse(file, coverFile, timeout);
        } catch (const platform::TimeoutError &error) {
            platform::printWarning(lcMediaLibrary(), QStringLiteral("MediaLibrary: parse: ") + file, error);
            timedOut = true;
        } catch (const platform::InconclusiveError &error) {
            // The read says nothing about the file (its reader died, the
            // file could not be opened for now): nothing is stored, and the
            // next scan reads it again.
            platform::printWarning(lcMediaLibrary(), QStringLiteral("MediaLibrary: parse: ") + file, error);
            co_return std::nullopt;
        } catch (const std::exception &error) {
            logError(QStringLiteral("MediaLibrary: parse: ") + file, error);
        }
        if (!timedOut)
            break;
        // A file that outlasts the usual limit gets one more, longer try;
        // one that outlasts that too keeps its fallback track, so that later
        // scans do not pay for it again. A closing library does not wait.
        if (m_closing)
            co_return std::nullopt;
        if (attempt == 2) {
            qCWarning(lcMediaLibrary).noquote()
                << "MediaLibrary: the tags of" << file << "could not be read in time; it is listed by its name";
            break;
        }
    }
    if (!track) {
        auto fallback = [file] { return fallbackTrack(file); };
        track = co_await QtConcurrent::run(std::move(fallback));
    }
    if (insert)
        co_await m_database->insertTrack(*track);
    co_return track;
}

QCoro::Task<Track> FileSystemMediaLibrary::reread(QString file)
{
    Track track = co_await parse(file, trackUriToCoverFile(covers(), file), retryParseTimeout);
    co_await m_database->insertTrack(track);
    co_await populate();
    co_return track;
}

QCoro::Task<QList<Track>> FileSystemMediaLibrary::remove(QList<Track> tracks, bool deleteFiles)
{
    QList<Track> kept;
    if (deleteFiles) {
        // Each file goes to the desktop trash, never unlinked; a track leaves
        // the library only when its file is gone.
        auto trash = [tracks] {
            QList<bool> gone;
            gone.reserve(tracks.size());
            // Qt reports success after failing to make the home trash and
            // moves the file into a "files" folder of the working directory:
            // without a usable home trash nothing is moved.
            const QDir home(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                            + QStringLiteral("/Trash"));
            const bool trashUsable = !home.path().startsWith(QStringLiteral("/Trash"))
                && QDir().mkpath(home.filePath(QStringLiteral("files")))
                && QDir().mkpath(home.filePath(QStringLiteral("info")));
            for (const Track &track : tracks) {
                QFile file(track.uri());
                bool moved = false;
                if (trashUsable) {
                    moved = file.moveToTrash();
                    if (moved && QFileInfo(file.fileName()).isRelative()) {
                        // The same fault in another form: put it back.
                        QFile::rename(file.fileName(), track.uri());
                        moved = false;
                    }
                } else {
                    qCWarning(lcMediaLibrary).noquote() << "MediaLibrary: remove: no usable trash at" << home.path();
                }
                if (!moved)
                    qCWarning(lcMediaLibrary).noquote()
                        << "MediaLibrary: remove: cannot move" << track.uri() << "to the trash:" << file.errorString();
                gone << (moved || !QFileInfo::exists(track.uri()));
            }
            return gone;
        };
        const QList<bool> gone = co_await QtConcurrent::run(std::move(trash));
        QList<Track> removed;
        for (qsizetype i = 0; i < tracks.size(); ++i)
            (gone.value(i) ? removed : kept) << tracks[i];
        tracks = std::move(removed);
    }
    if (!tracks.isEmpty())
        co_await m_database->deleteTracks(tracks);
    co_await populate();
    co_return kept;
}

QCoro::Task<> FileSystemMediaLibrary::addDirectories(QStringList directories)
{
    ensureNotRefreshing();
    for (const QString &directory : directories) {
        const QString path = normalizePath(directory);
        if (!m_directories.contains(path))
            m_directories << path;
    }
    co_await refresh(true, true);
}

QCoro::Task<> FileSystemMediaLibrary::removeDirectories(QStringList directories)
{
    ensureNotRefreshing();
    for (const QString &directory : directories)
        m_directories.removeOne(normalizePath(directory));
    co_await refresh(true, true);
}

QString FileSystemMediaLibrary::reindexMarkPath() const
{
    return QDir(m_cache).filePath(QStringLiteral("MediaLibrary.DB.reindexing"));
}

bool FileSystemMediaLibrary::reindexInterrupted() const
{
    return QFileInfo::exists(reindexMarkPath());
}

QCoro::Task<> FileSystemMediaLibrary::reindex()
{
    ensureNotRefreshing();
    // Busy before the database is emptied, so that no refresh starts on the
    // empty library meanwhile.
    progress(std::nullopt, 0, true);
    m_scanning = true;
    try {
        co_await notify();
        // On the disk before the database is emptied: a process killed from
        // here until the scan ends leaves the mark for the next start.
        writeReindexMark();
        co_await m_database->clear();
    } catch (...) {
        const qint64 n = tracks().size();
        progress(n, n, false);
        m_scanning = false;
        throw;
    }
    clearLists();
    m_reindexScan = true;
    try {
        co_await startRefresh(true, true);
    } catch (...) {
        m_reindexScan = false;
        throw;
    }
}

void FileSystemMediaLibrary::writeReindexMark() const
{
    QSaveFile mark(reindexMarkPath());
    if (!mark.open(QIODevice::WriteOnly) || mark.write("reindex\n") < 0 || !mark.commit())
        throw std::runtime_error("cannot write " + reindexMarkPath().toStdString() + ": "
                                 + mark.errorString().toStdString());
}

QCoro::Task<> FileSystemMediaLibrary::scanEmptyLibrary(std::optional<QFuture<void>> ready)
{
    ensureNotRefreshing();
    // The first scan fills the library as a reindex does, and is marked the
    // same way: a process killed before it ends leaves part of the library
    // and the mark, and the next start finishes it. Without the mark the
    // scan still runs.
    try {
        writeReindexMark();
        m_reindexScan = true;
    } catch (const std::exception &error) {
        logError(QStringLiteral("MediaLibrary: first scan"), error);
    }
    try {
        if (ready)
            co_await refreshWhen(std::move(*ready), true, true);
        else
            co_await startRefresh(true, true);
    } catch (...) {
        m_reindexScan = false;
        throw;
    }
}

QCoro::Task<> FileSystemMediaLibrary::finishInterruptedReindex()
{
    if (!reindexInterrupted())
        co_return;
    qCWarning(lcMediaLibrary).noquote() << "MediaLibrary: the last reindex was cut short; every folder is scanned"
                                           " again to finish it";
    ensureNotRefreshing();
    m_reindexScan = true;
    try {
        co_await startRefresh(true, true);
    } catch (...) {
        m_reindexScan = false;
        throw;
    }
}

QCoro::Task<> FileSystemMediaLibrary::setMinimumFileSize(qint64 bytes)
{
    m_minimumFileSize = bytes;
    co_await populate();
}

QCoro::Task<> FileSystemMediaLibrary::setAlbumGroupingParameters(AlbumGroupingParameters parameters)
{
    m_albumGroupingParameters = std::move(parameters);
    co_await populate();
}

QCoro::Task<> FileSystemMediaLibrary::populate(SortChanges changes)
{
    SortSettings &s = m_sort;
    s.albumSortType = changes.albumSortType.value_or(s.albumSortType);
    s.albumSortAscending = changes.albumSortAscending.value_or(s.albumSortAscending);
    s.artistSortType = changes.artistSortType.value_or(s.artistSortType);
    s.artistSortAscending = changes.artistSortAscending.value_or(s.artistSortAscending);
    s.genreSortType = changes.genreSortType.value_or(s.genreSortType);
    s.genreSortAscending = changes.genreSortAscending.value_or(s.genreSortAscending);
    s.trackSortType = changes.trackSortType.value_or(s.trackSortType);
    s.trackSortAscending = changes.trackSortAscending.value_or(s.trackSortAscending);

    const quint64 generation = nextGeneration();
    const SortSettings sort = m_sort;
    const AlbumGroupingParameters grouping = m_albumGroupingParameters;
    const quint64 writeCount = m_database->writeCount();

    // Nothing was written since the lists were read with these settings (a
    // rescan that found no change): they are what the reads would give. The
    // reload still installs new lists, sharing the data of the current ones
    // (a copy of implicitly shared containers).
    if (m_loaded && tracks().size() >= m_keepListsFrom && m_loaded->writeCount == writeCount
        && m_loaded->snapshot.lock() == snapshot()
        && sameSettings(m_loaded->sort, sort) && m_loaded->grouping == grouping) {
        auto same = std::make_shared<const LibrarySnapshot>(*snapshot());
        if (installSnapshot(same, generation))
            m_loaded->snapshot = same;
        co_await notify();
        co_return;
    }

    // The four reads run side by side.
    const bool albumByName =
        sort.albumSortType == AlbumSortType::album || sort.albumSortType == AlbumSortType::albumArtist;
    auto albumsRead = m_database->selectAlbums(albumByName, grouping, sort.albumSortAscending,
                                               sort.albumSortType == AlbumSortType::timestamp,
                                               sort.albumSortType == AlbumSortType::year);
    auto artistsRead = m_database->selectArtists(sort.artistSortType == ArtistSortType::artist,
                                                 sort.artistSortAscending,
                                                 sort.artistSortType == ArtistSortType::timestamp);
    auto genresRead = m_database->selectGenres(sort.genreSortAscending, sort.genreSortType == GenreSortType::genre,
                                               sort.genreSortType == GenreSortType::timestamp);
    auto tracksRead = m_database->selectTracks(sort.trackSortAscending, sort.trackSortType == TrackSortType::title,
                                               sort.trackSortType == TrackSortType::timestamp,
                                               sort.trackSortType == TrackSortType::year);
    QList<Album> albums = co_await std::move(albumsRead);
    QList<Artist> artists = co_await std::move(artistsRead);
    QList<Genre> genres = co_await std::move(genresRead);
    QList<Track> tracks = co_await std::move(tracksRead);

    auto split = [this](const QString &text) { return splitAlbumArtist(text); };
    auto build = [albums = std::move(albums), artists = std::move(artists), genres = std::move(genres),
                  tracks = std::move(tracks), grouping, ascending = sort.albumSortAscending, split]() mutable {
        return std::make_shared<const LibrarySnapshot>(buildSnapshot(std::move(albums), std::move(artists),
                                                                     std::move(genres), std::move(tracks), grouping,
                                                                     ascending, split));
    };
    std::shared_ptr<const LibrarySnapshot> built = co_await QtConcurrent::run(std::move(build));
    if (installSnapshot(built, generation))
        m_loaded = LoadedLists{std::move(built), writeCount, sort, grouping};
    built.reset();
    releaseFreedMemory();
    co_await notify();
}

QCoro::Task<QList<Track>> FileSystemMediaLibrary::tracksFromAlbum(Album album)
{
    co_return co_await m_database->selectTracksFromAlbum(album, m_albumGroupingParameters);
}

QCoro::Task<QList<Album>> FileSystemMediaLibrary::albumsFromArtist(Artist artist)
{
    co_return co_await m_database->selectAlbumsFromArtist(artist, m_albumGroupingParameters);
}

QCoro::Task<QList<Track>> FileSystemMediaLibrary::tracksFromArtist(Artist artist)
{
    co_return co_await m_database->selectTracksFromArtist(artist);
}

QCoro::Task<QList<Track>> FileSystemMediaLibrary::tracksFromGenre(Genre genre)
{
    co_return co_await m_database->selectTracksFromGenre(genre);
}

QCoro::Task<std::optional<QUrl>> FileSystemMediaLibrary::coverForUri(QString uri, bool fallback)
{
    // The file checks run on a worker: a slow or hung disk must not hold the
    // event loop.
    auto find = [cachedPath = trackUriToCoverFile(covers(), uri), uri, fallback]() -> std::optional<QUrl> {
        const QFileInfo cached(cachedPath);
        if (cached.isFile() && cached.size() > 0)
            return QUrl::fromLocalFile(cached.absoluteFilePath());
        if (fallback) {
            const QDir folder = QFileInfo(uri).absoluteDir();
            for (const QString &name : coverFallbackFileNames()) {
                const QFileInfo candidate(folder.filePath(name));
                if (candidate.isFile() && candidate.size() > 0)
                    return QUrl::fromLocalFile(candidate.absoluteFilePath());
            }
        }
        return std::nullopt;
    };
    std::optional<QUrl> found = co_await QtConcurrent::run(std::move(find));
    co_return found;
}

QCoro::Task<std::optional<QUrl>> FileSystemMediaLibrary::cover(const MediaLibraryItem &item, bool fallback)
{
    // Everything needed is copied before the first suspension: the item may
    // be a temporary of the caller.
    const MediaLibraryItemKind kind = item.kind();
    std::optional<Track> track;
    std::optional<Album> album;
    std::optional<Artist> artist;
    std::optional<Genre> genre;
    switch (kind) {
    case MediaLibraryItemKind::track: track = static_cast<const Track &>(item); break;
    case MediaLibraryItemKind::album: album = static_cast<const Album &>(item); break;
    case MediaLibraryItemKind::artist: artist = static_cast<const Artist &>(item); break;
    case MediaLibraryItemKind::genre: genre = static_cast<const Genre &>(item); break;
    case MediaLibraryItemKind::playlist: co_return std::nullopt;
    }
    std::optional<QUrl> result;
    try {
        std::optional<QString> uri;
        if (track)
            uri = track->uri();
        else if (album)
            uri = co_await m_database->selectFirstUriFromAlbum(*album, m_albumGroupingParameters);
        else if (artist)
            uri = co_await m_database->selectFirstUriFromArtist(*artist);
        else if (genre)
            uri = co_await m_database->selectFirstUriFromGenre(*genre);
        if (uri)
            result = co_await coverForUri(*uri, fallback);
    } catch (const std::exception &error) {
        logError(QStringLiteral("MediaLibrary: cover"), error);
        result.reset();
    }
    co_return result;
}

namespace {
// The tracks of many hashes: their addresses in one read of the database,
// the tracks from the installed lists (a track stored since the last reload
// is read from the database).
QCoro::Task<QHash<QString, Track>> tracksOfHashes(FileSystemMediaLibrary *library, QStringList hashes)
{
    const QHash<QString, QString> uris = co_await library->database().selectUrisByHashes(hashes);
    const std::shared_ptr<const LibrarySnapshot> lists = library->snapshot();
    QHash<QString, Track> tracks;
    tracks.reserve(uris.size());
    for (auto it = uris.cbegin(); it != uris.cend(); ++it) {
        const TrackLookupKey key{it.value()};
        const auto known = lists->trackLookup.constFind(key);
        if (known != lists->trackLookup.cend()) {
            tracks.insert(it.key(), *known);
            continue;
        }
        const std::optional<Track> stored = co_await library->database().selectTrackByHash(it.key());
        if (stored)
            tracks.insert(it.key(), *stored);
    }
    co_return tracks;
}
} // namespace

Playlists &FileSystemMediaLibrary::playlists()
{
    if (!m_playlists) {
        Database *database = m_database.get();
        m_playlists = std::make_unique<Playlists>(
            m_cache, [this]() { return notify(); },
            [database](QString uri) { return database->selectHashByUri(uri); },
            [database](QString hash) { return database->selectTrackByHash(hash); });
        m_playlists->setTracksByHashes([this](QStringList hashes) { return tracksOfHashes(this, std::move(hashes)); });
    }
    return *m_playlists;
}

QCoro::Task<> FileSystemMediaLibrary::close()
{
    m_closing = true;
    if (const auto scanDone = m_scanDone) {
        QFuture<void> ended = scanDone->future();
        co_await ended;
    }
    co_await m_database->close();
    if (m_playlists)
        co_await m_playlists->close();
}

} // namespace medialibrary
