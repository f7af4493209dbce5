#pragma once

#include "medialibrary/library/file_system_media_library.h"
#include "platform/async_mutex.h"
#include "tags/pooled_tag_reader.h"

#include <QCoroTask>
#include <QPromise>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

// The application's music library: the one file-system library of the
// process. It reads tags through a fixed pool of tag readers, announces every
// change to its listeners (the changed() signal, also the QML notification),
// serialises removals and provides the default album picture.
//
// Published to QML as the singleton `MediaLibrary` of module
// Sonarell.MediaLibrary (the C++-owned instance()).
class ApplicationMediaLibrary : public medialibrary::FileSystemMediaLibrary
{
    Q_OBJECT
    QML_NAMED_ELEMENT(MediaLibrary)
    QML_SINGLETON
    // Each property notifies on its own, so a view bound to one field (the
    // progress of a scan) is not re-evaluated by changes of another.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged FINAL)
    // Files handled in the running scan pass; undefined while none is counted.
    Q_PROPERTY(QVariant done READ qmlDone NOTIFY doneChanged FINAL)
    Q_PROPERTY(qint64 total READ total NOTIFY totalChanged FINAL)
    Q_PROPERTY(int albumCount READ albumCount NOTIFY albumCountChanged FINAL)
    Q_PROPERTY(int trackCount READ trackCount NOTIFY trackCountChanged FINAL)
    Q_PROPERTY(int artistCount READ artistCount NOTIFY artistCountChanged FINAL)
    Q_PROPERTY(int genreCount READ genreCount NOTIFY genreCountChanged FINAL)
    // Counts the sets of lists published so far: it changes exactly when the
    // lists were replaced (a reload), so list views re-read on it alone.
    Q_PROPERTY(qint64 snapshotGeneration READ snapshotGeneration NOTIFY snapshotGenerationChanged FINAL)

public:
    using Options = medialibrary::FileSystemMediaLibraryOptions;

    // The size of the tag-reader pool for a processor count: the count
    // clamped to 1 to 8, halved (fraction dropped), at least 1; 2 when the
    // count is unknown.
    static int pooledTagReaderSize(std::optional<int> processorCount);
    // The pool size of this process, fixed when first read.
    static int kPooledTagReaderSize();

    // Runs once per process (a later call returns at once): registers the
    // TagLib reader in the tag reader's factory slot when the slot is empty
    // and installs the player-based reader as the fallback of an empty slot,
    // creates the cache folder, creates instance() and opens the library
    // database (a damaged file is kept aside and a new one used; a newer
    // one fails here). Then, without waiting: loads the lists from the
    // database, finishes a reindex or first scan that was cut short, or
    // starts a full scan (marked as a reindex is) when the database holds no
    // track, then loads the playlists (initialLoad()).
    // With listsAfter, the lists are read once it has finished (the window's
    // first frame, so that the reads do not compete with it); the library is
    // busy meanwhile.
    static QCoro::Task<> ensureInitialized(Options options, std::optional<QFuture<void>> listsAfter = std::nullopt);
    // Completes once the lists and playlists of the start have been loaded
    // (whether or not that succeeded); at once when there is no such load.
    QCoro::Task<> initialLoad() const;
    // Whether that load has completed (true when there is none).
    bool initialLoadFinished() const;
    // Whether ensureInitialized() has made the instance.
    static bool isInitialized();
    // The instance; throws std::logic_error before ensureInitialized().
    static ApplicationMediaLibrary &instance();
    // The QML singleton factory: hands out instance(), owned by C++; null
    // (and a printed warning) before ensureInitialized().
    static ApplicationMediaLibrary *create(QQmlEngine *, QJSEngine *);

    explicit ApplicationMediaLibrary(const Options &options, int tagReaders = kPooledTagReaderSize(),
                                     QObject *parent = nullptr);
    ~ApplicationMediaLibrary() override;

    // Emits the signal of each published field that changed since the last
    // notification, then changed(); completes after the listeners ran.
    QCoro::Task<> notify() override;

    int albumCount() const { return int(albums().size()); }
    int trackCount() const { return int(tracks().size()); }
    int artistCount() const { return int(artists().size()); }
    int genreCount() const { return int(genres().size()); }
    qint64 snapshotGeneration() const { return m_published.generation; }
    // Removals run one after another: a removal started while another runs
    // waits for it instead of being dropped. A failure reaches the caller.
    QCoro::Task<QList<medialibrary::Track>> remove(QList<medialibrary::Track> tracks, bool deleteFiles = true) override;
    // "Album.JPG" in the covers folder, written from the application's
    // default album picture when it does not exist yet.
    QCoro::Task<QString> getDefaultCoverFile();
    // Starts closing the library and disposing the tag readers, drops the
    // listeners; waits for nothing.
    void dispose();

    tags::PooledTagReader &tagReader() { return m_tagReader; }
    // Whether a removal runs now.
    bool removing() const { return m_removeLock.isLocked(); }

signals:
    // The library's state changed (lists, progress, playlists).
    void changed();
    void refreshingChanged();
    void doneChanged();
    void totalChanged();
    void albumCountChanged();
    void trackCountChanged();
    void artistCountChanged();
    void genreCountChanged();
    void snapshotGenerationChanged();

protected:
    QCoro::Task<medialibrary::Track> parse(QString uri, QString coverFile,
                                           std::chrono::milliseconds timeout) override;
    QStringList splitAlbumArtist(const QString &text) const override;

private:
    QVariant qmlDone() const;
    QCoro::Task<> loadStored();

    // What the QML properties showed at the last notification.
    struct Published
    {
        bool refreshing = false;
        std::optional<qint64> done;
        qint64 total = 0;
        int albums = 0;
        int tracks = 0;
        int artists = 0;
        int genres = 0;
        const void *snapshot = nullptr;
        qint64 generation = 0;
    };
    Published m_published;

    tags::PooledTagReader m_tagReader;
    platform::AsyncMutex m_removeLock;
    // The load of the start; finished once it has run.
    std::shared_ptr<QPromise<void>> m_initialLoad;
    std::optional<QFuture<void>> m_listsAfter;
    // Whether the library's file held a track when it was opened.
    bool m_storesTracks = true;
};
