#include "app/core/media_library/application_media_library.h"

#include "app/mappers/tags_mappers.h"
#include "medialibrary/playlists/playlists.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "platform/async.h"
#include "platform/private_files.h"
#include "tags/player_reader/vivaplay_tag_reader.h"
#include "tags/tag_reader.h"
#include "tags/taglib_tag_reader.h"

#include <utility>

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QThread>

#include <utility>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// Per-file lines only when asked for (QT_LOGGING_RULES="sonarell.medialibrary.debug=true"):
// a scan would print three for every file.
Q_LOGGING_CATEGORY(lcLibrary, "sonarell.medialibrary", QtInfoMsg)

const QString kDefaultCoverAsset = QStringLiteral(":/assets/images/default_album.jpg");
const QString kDefaultCoverName = QStringLiteral("Album.JPG");

std::unique_ptr<ApplicationMediaLibrary> s_instance;
bool s_initializeStarted = false;

} // namespace

int ApplicationMediaLibrary::pooledTagReaderSize(std::optional<int> processorCount)
{
    if (!processorCount || *processorCount <= 0)
        return 2;
    return std::max(1, std::clamp(*processorCount, 1, 8) / 2);
}

int ApplicationMediaLibrary::kPooledTagReaderSize()
{
    static const int size = [] {
        const int count = QThread::idealThreadCount();
        return pooledTagReaderSize(count > 0 ? std::optional<int>(count) : std::nullopt);
    }();
    return size;
}

QCoro::Task<> ApplicationMediaLibrary::ensureInitialized(Options options, std::optional<QFuture<void>> listsAfter)
{
    if (s_initializeStarted)
        co_return;
    s_initializeStarted = true;

    if (!tags::platformTagReaderFactory)
        tags::platformTagReaderFactory = &tags::platformTagReaderFactoryImpl;
    tags::installVivaplayTagReaderFallback();

    // Private like every cache folder of the application; throws when it
    // cannot be created.
    platform::createPrivateDirectory(options.cache);
    s_instance = std::make_unique<ApplicationMediaLibrary>(options);
    ApplicationMediaLibrary *library = s_instance.get();
    // The file is opened here: brought to the current version, or refused
    // (a newer file stops start-up with its error; a damaged one is kept
    // aside and a new, empty one scanned). Whether it holds any track is
    // known before the load starts, so that a library with nothing stored
    // is busy with its first scan from the start, not idle and empty for a
    // moment between the read of its (empty) lists and that scan.
    library->m_storesTracks = co_await library->database().hasTracks();
    // The stored lists are read on workers while start-up goes on, so the
    // window shows the library frame (busy until they arrive) instead of
    // waiting on the splash for the whole library.
    library->m_initialLoad = std::make_shared<QPromise<void>>();
    library->m_initialLoad->start();
    library->m_listsAfter = std::move(listsAfter);
    platform::runDetached(library->loadStored(), QStringLiteral("MediaLibrary: load"));
}

QCoro::Task<> ApplicationMediaLibrary::loadStored()
{
    struct Finish
    {
        std::shared_ptr<QPromise<void>> loaded;
        ~Finish() { loaded->finish(); }
    } finish{m_initialLoad};
    try {
        std::optional<QFuture<void>> after = std::move(m_listsAfter);
        m_listsAfter.reset();
        // Only a library whose file holds no track is scanned at start (the
        // lists are not read yet); its first scan reads them too.
        if (!m_storesTracks && !reindexInterrupted()) {
            co_await scanEmptyLibrary(std::move(after));
        } else {
            if (after)
                co_await refreshWhen(std::move(*after), false, false);
            else
                co_await refresh(false, false);
            if (closing())
                co_return;
            // A reindex or first scan cut short left part of the library:
            // its scan is done again.
            if (reindexInterrupted())
                platform::runDetached(finishInterruptedReindex(), QStringLiteral("MediaLibrary: finish reindex"));
        }
        if (closing())
            co_return;
        co_await playlists().refresh();
    } catch (...) {
        // A window closed during start-up closes the library under the
        // load: one line, not an error.
        if (!closing())
            throw;
        qCInfo(lcLibrary) << "MediaLibrary: the library closed while its lists were loading";
    }
}

QCoro::Task<> ApplicationMediaLibrary::initialLoad() const
{
    if (!m_initialLoad)
        co_return;
    QFuture<void> loaded = m_initialLoad->future();
    co_await loaded;
}

bool ApplicationMediaLibrary::initialLoadFinished() const
{
    return !m_initialLoad || m_initialLoad->future().isFinished();
}

bool ApplicationMediaLibrary::isInitialized()
{
    return s_instance != nullptr;
}

ApplicationMediaLibrary &ApplicationMediaLibrary::instance()
{
    if (!s_instance)
        throw std::logic_error("MediaLibrary: used before ensureInitialized");
    return *s_instance;
}

ApplicationMediaLibrary *ApplicationMediaLibrary::create(QQmlEngine *, QJSEngine *)
{
    if (!s_instance) {
        qCWarning(lcLibrary) << "MediaLibrary: the QML singleton was requested before ensureInitialized";
        return nullptr;
    }
    QJSEngine::setObjectOwnership(s_instance.get(), QJSEngine::CppOwnership);
    return s_instance.get();
}

ApplicationMediaLibrary::ApplicationMediaLibrary(const Options &options, int tagReaders, QObject *parent)
    : FileSystemMediaLibrary(options, parent)
    , m_tagReader(tagReaders)
{
}

ApplicationMediaLibrary::~ApplicationMediaLibrary() = default;

QCoro::Task<> ApplicationMediaLibrary::notify()
{
    Published now = m_published;
    now.refreshing = refreshing();
    now.done = done();
    now.total = total();
    now.albums = albumCount();
    now.tracks = trackCount();
    now.artists = artistCount();
    now.genres = genreCount();
    now.snapshot = snapshot().get();
    if (now.snapshot != m_published.snapshot)
        ++now.generation;
    const Published before = std::exchange(m_published, now);
    if (now.refreshing != before.refreshing)
        emit refreshingChanged();
    if (now.done != before.done)
        emit doneChanged();
    if (now.total != before.total)
        emit totalChanged();
    if (now.albums != before.albums)
        emit albumCountChanged();
    if (now.tracks != before.tracks)
        emit trackCountChanged();
    if (now.artists != before.artists)
        emit artistCountChanged();
    if (now.genres != before.genres)
        emit genreCountChanged();
    if (now.generation != before.generation)
        emit snapshotGenerationChanged();
    emit changed();
    co_return;
}

QCoro::Task<QList<medialibrary::Track>> ApplicationMediaLibrary::remove(QList<medialibrary::Track> tracks,
                                                                        bool deleteFiles)
{
    auto guard = co_await m_removeLock.lock();
    QList<medialibrary::Track> kept = co_await FileSystemMediaLibrary::remove(std::move(tracks), deleteFiles);
    co_return kept;
}

QCoro::Task<QString> ApplicationMediaLibrary::getDefaultCoverFile()
{
    const QString file = QDir(covers()).filePath(kDefaultCoverName);
    if (QFileInfo::exists(file))
        co_return file;
    QFile asset(kDefaultCoverAsset);
    if (!asset.open(QIODevice::ReadOnly))
        throw std::runtime_error("MediaLibrary: the default album picture is missing from the resources");
    const QByteArray bytes = asset.readAll();
    platform::createPrivateDirectory(covers());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw std::runtime_error(QStringLiteral("MediaLibrary: cannot write %1: %2")
                                     .arg(file, out.errorString())
                                     .toStdString());
    co_return file;
}

void ApplicationMediaLibrary::dispose()
{
    platform::runDetached(close(), QStringLiteral("MediaLibrary: close"));
    disconnect(this, &ApplicationMediaLibrary::changed, nullptr, nullptr);
    platform::runDetached(m_tagReader.dispose(), QStringLiteral("MediaLibrary: dispose tag readers"));
}

QCoro::Task<medialibrary::Track> ApplicationMediaLibrary::parse(QString uri, QString coverFile,
                                                                std::chrono::milliseconds timeout)
{
    const std::optional<QString> cover = coverFile;
    // The library's time-out: the usual one, or the longer one of a second
    // try.
    const tags::Tags tags = co_await m_tagReader.parse(uri, cover, timeout);
    medialibrary::Track track = TagsMappers::toTrack(tags);
    qCDebug(lcLibrary).noquote() << "MediaLibrary: parse: URI:" << uri;
    qCDebug(lcLibrary).noquote() << "MediaLibrary: parse: Tags:" << tags.toString();
    qCDebug(lcLibrary).noquote() << "MediaLibrary: parse: Result:" << track.toString();
    co_return track;
}

QStringList ApplicationMediaLibrary::splitAlbumArtist(const QString &text) const
{
    return m_tagReader.reader(0).platformReader().splitTagValue(text);
}

QVariant ApplicationMediaLibrary::qmlDone() const
{
    const std::optional<qint64> value = done();
    return value ? QVariant(*value) : QVariant();
}
