/*
 * Keeps artist pictures as files on disk, and fetches those that are not there yet in background
 * coroutines. A lookup goes from getFile() to startDownload() and download(), which waits for a
 * pool slot, asks the service and stores the outcome as a picture, an empty file or a back-off
 * entry. Edits, removals and refreshes change the same files, then reset the affected images and
 * notify. Coroutines may resume after the notifier is gone, so they check a shared alive flag
 * after waiting, before they touch members. ensureInitialized() or create() has to come before
 * instance().
 */
#include "app/state/artist_image_notifier.h"

#include "app/core/configuration/configuration.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/widgets/debouncer.h"
#include "platform/async.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcArtistImages, "sonarell.artistimages")

using medialibrary::Artist;
using Outcome = ArtistImageNotifier::Outcome;

namespace {

std::unique_ptr<ArtistImageNotifier> &instanceSlot()
{
    static std::unique_ptr<ArtistImageNotifier> notifier;
    return notifier;
}

// Reads a chosen picture, checks it and writes it to the target through a
// temporary sibling. Runs on a worker.
Outcome copyPicture(const QString &source, const QString &target, qint64 maximum)
{
    const QFileInfo info(source);
    // An empty file is refused here because a picture file of 0 bytes would mean that the service
    // has none.
    if (!info.isFile() || !info.isReadable() || info.size() <= 0)
        return Outcome::notAnImage;
    if (info.size() > maximum)
        return Outcome::tooLarge;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return Outcome::notAnImage;
    // Reads one byte past the limit, so a file that grew after the size check is still caught:
    // with a limit of 100, a result of 101 bytes means too large.
    const QByteArray bytes = in.read(maximum + 1);
    if (bytes.size() > maximum)
        return Outcome::tooLarge;
    // Decodes the very bytes that will be written, so a change to the source in between cannot put
    // an unchecked picture into the cache.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (reader.read().isNull())
        return Outcome::notAnImage;
    // QSaveFile replaces the target only in commit(); until then, and after a failure, an existing
    // picture stays as it was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        qCWarning(lcArtistImages).noquote() << "cannot write" << target << out.errorString();
        out.cancelWriting();
        return Outcome::failed;
    }
    if (!out.commit()) {
        qCWarning(lcArtistImages).noquote() << "cannot write" << target << out.errorString();
        return Outcome::failed;
    }
    return Outcome::done;
}

// Writes bytes to a file through a temporary sibling.
bool writeWhole(const QString &target, const QByteArray &bytes)
{
    QSaveFile out(target);
    // Empty bytes are valid input: write() returns 0, which equals the size, and commit() leaves
    // an empty file. The removal marker and the "no picture" record are made this way.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        qCWarning(lcArtistImages).noquote() << "cannot write" << target << out.errorString();
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        qCWarning(lcArtistImages).noquote() << "cannot write" << target << out.errorString();
        return false;
    }
    return true;
}

// Removes a file; a file that is not there counts as removed.
bool removeIfPresent(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return true;
    if (file.remove())
        return true;
    qCWarning(lcArtistImages).noquote() << "cannot remove" << path << file.errorString();
    return false;
}

bool hasPicture(const QString &name)
{
    return !name.trimmed().isEmpty() && name != ArtistImageNotifier::kUnknownArtist;
}

} // namespace

ArtistImageNotifier::ArtistImageNotifier(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_debouncer(new Debouncer(m_options.throttle, this))
    , m_pool(std::make_shared<platform::AsyncSemaphore>(std::max(1, m_options.poolSize)))
    , m_alive(std::make_shared<bool>(true))
{
    // Counts construction as a notification, so keyChanged() stays silent until more than the
    // throttle period has passed. The key comes from the steady clock: it tells changes apart but
    // is not a time of day.
    m_lastNotification = now();
    m_key = std::chrono::duration_cast<std::chrono::milliseconds>(m_lastNotification.time_since_epoch()).count();
}

ArtistImageNotifier::~ArtistImageNotifier()
{
    *m_alive = false;
    // The flag is cleared before the pool closes, so a coroutine that resumes because of the close
    // already sees it as false and leaves the members alone.
    m_pool->close();
}

ArtistImageNotifier &ArtistImageNotifier::instance()
{
    if (!instanceSlot())
        throw std::logic_error("ArtistImageNotifier used before ensureInitialized()");
    return *instanceSlot();
}

bool ArtistImageNotifier::isInitialized()
{
    return instanceSlot() != nullptr;
}

// Without a network manager clientEnabled() is false, so a notifier first made here serves
// existing files but downloads nothing. Its options then stay, because ensureInitialized() ignores
// later calls.
ArtistImageNotifier *ArtistImageNotifier::create(QQmlEngine *, QJSEngine *)
{
    if (!isInitialized())
        ensureInitialized(applicationOptions(nullptr));
    ArtistImageNotifier *notifier = &instance();
    // The static slot owns the object; without this the QML engine could delete it a second time.
    QQmlEngine::setObjectOwnership(notifier, QQmlEngine::CppOwnership);
    return notifier;
}

void ArtistImageNotifier::ensureInitialized(Options options)
{
    if (!instanceSlot())
        instanceSlot() = std::make_unique<ArtistImageNotifier>(std::move(options));
}

ArtistImageNotifier::Options ArtistImageNotifier::applicationOptions(QNetworkAccessManager *network)
{
    Options options;
    if (Configuration::isInitialized())
        options.folder = QDir(Configuration::instance().directory()).filePath(kFolderName);
    // The setting and the service options are passed as functions and read at each use, so a
    // changed configuration takes effect without a new notifier. The folder is fixed here.
    options.enabled = [] {
        return Configuration::isInitialized() && Configuration::instance().mediaLibraryArtistImages();
    };
    options.client = [] {
        api::WebServiceClient::Options client;
        if (Configuration::isInitialized()) {
            client.baseUrl = Configuration::instance().apiBaseUrl();
            client.apiKey = Configuration::instance().apiKey();
        }
        return client;
    };
    options.network = network;
    return options;
}

void ArtistImageNotifier::setClock(Clock clock)
{
    m_clock = std::move(clock);
    // Restarts the throttle on the new clock; a time taken from the old one could not be compared
    // with it.
    m_lastNotification = now();
}

std::chrono::steady_clock::time_point ArtistImageNotifier::now() const
{
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

// Lower-casing makes "Some Artist" and "SOME ARTIST" share one file. It also lets download() pass
// its already lower-cased query and reach the same path as the original name.
QString ArtistImageNotifier::digest(const QString &name)
{
    return QString::fromLatin1(QCryptographicHash::hash(name.toLower().toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString ArtistImageNotifier::pictureFile(const QString &name) const
{
    return QDir(m_options.folder).filePath(digest(name) + QStringLiteral(".JPG"));
}

QString ArtistImageNotifier::markerFile(const QString &name) const
{
    return QDir(m_options.folder).filePath(digest(name) + QStringLiteral(".DEL"));
}

bool ArtistImageNotifier::enabled() const
{
    return !m_options.enabled || m_options.enabled();
}

bool ArtistImageNotifier::clientEnabled() const
{
    if (!m_options.network || !m_options.client)
        return false;
    return api::WebServiceClient(m_options.network, m_options.client()).isEnabled();
}

api::WebServiceClient ArtistImageNotifier::makeClient() const
{
    return api::WebServiceClient(m_options.network, m_options.client ? m_options.client()
                                                                      : api::WebServiceClient::Options{});
}

void ArtistImageNotifier::ensureFolder()
{
    if (m_folderChecked)
        return;
    m_folderChecked = true;
    if (!QDir().mkpath(m_options.folder))
        qCWarning(lcArtistImages).noquote() << "cannot create" << m_options.folder;
}

// Several artists whose names differ only in case can share one query, so a set of image keys is
// kept for it.
void ArtistImageNotifier::remember(const Artist &artist)
{
    m_imageKeys[artist.artist().toLower()].insert(CoverResolver::itemKey(artist));
}

void ArtistImageNotifier::forgetImages(const QString &query, const Artist *artist)
{
    // Works on a copy, so a reset that leads back to remember() cannot disturb the loop. The entry
    // itself stays, so the next change resets the same images again.
    QSet<QString> keys = m_imageKeys.value(query);
    // An artist can be edited without getFile() ever having remembered it, so its own key is
    // added.
    if (artist)
        keys.insert(CoverResolver::itemKey(*artist));
    for (const QString &key : std::as_const(keys))
        CoverResolver::instance().reset(key);
}

QCoro::Task<std::optional<QString>> ArtistImageNotifier::getFile(Artist artist)
{
    const QString name = artist.artist();
    if (!enabled() || !hasPicture(name))
        co_return std::nullopt;
    remember(artist);
    const QString picture = pictureFile(name);
    const QFileInfo info(picture);
    // The marker outranks the picture file: even if a picture is present, a removed artist gets no
    // file.
    const bool removed = QFileInfo::exists(markerFile(name));
    if (info.exists() && info.size() > 0 && !removed)
        co_return picture;
    // A removed picture stays removed, and an empty file records that the
    // service has none: no download for either.
    if (!removed && !info.exists())
        startDownload(name.toLower());
    co_return std::nullopt;
}

void ArtistImageNotifier::startDownload(const QString &query)
{
    // Callers pass the lower-cased name, since the in-flight set and the back-off table are both
    // keyed by it.
    if (m_pool->isClosed() || m_inFlight.contains(query) || !clientEnabled())
        return;
    const auto backoff = m_backoff.constFind(query);
    if (backoff != m_backoff.constEnd() && now() < backoff->retryAt)
        return;
    // Entered before download() is called, because a QCoro task runs at once up to its first
    // suspension and may already remove the entry by then.
    m_inFlight.insert(query);
    platform::runDetached(download(query), QStringLiteral("artist picture"));
}

QCoro::Task<api::ArtistImageGet::Result> ArtistImageNotifier::ask(QString query, QString target)
{
    // A local copy of the flag outlives the notifier, so the check after the wait reads no member
    // of a deleted object.
    const std::shared_ptr<bool> alive = m_alive;
    ++m_requests;
    m_maximumActive = std::max(m_maximumActive, ++m_active);
    api::WebServiceClient client = makeClient();
    const api::ArtistImageGet::Result result = co_await api::ArtistImageGet(client).call(query, target);
    if (*alive)
        --m_active;
    co_return result;
}

QCoro::Task<> ArtistImageNotifier::download(QString query)
{
    QPointer<ArtistImageNotifier> self(this);
    const std::shared_ptr<bool> alive = m_alive;
    // Declared before the permit, so that it outlives it.
    const std::shared_ptr<platform::AsyncSemaphore> pool = m_pool;
    // Held until the coroutine ends, so the slot covers the request and the handling of its
    // result.
    platform::AsyncSemaphore::Permit permit;
    try {
        auto acquiring = pool->acquire();
        permit = co_await platform::withTimeout(std::move(acquiring), m_options.slotTimeout);
    } catch (...) {
        // No slot in time, or the pool closed: dropped; asked again when the
        // picture is next shown.
        if (self && *alive)
            m_inFlight.remove(query);
        co_return;
    }
    if (!self || !*alive)
        co_return;
    ensureFolder();
    const QString picture = pictureFile(query);
    // An earlier download, an edit or a refresh has settled it meanwhile.
    if (QFileInfo::exists(picture) || !clientEnabled()) {
        m_inFlight.remove(query);
        co_return;
    }
    const api::ArtistImageGet::Result result = co_await ask(query, picture);
    if (!self || !*alive)
        co_return;
    m_inFlight.remove(query);
    switch (result) {
    case api::ArtistImageGet::Result::found:
        m_backoff.remove(query);
        forgetImages(query);
        notifyListeners();
        break;
    case api::ArtistImageGet::Result::notFound:
        m_backoff.remove(query);
        // An edit may have stored a picture while the request ran; opening that file for writing
        // would truncate it. The empty file made otherwise stops getFile() from asking again.
        if (!QFileInfo::exists(picture)) {
            QFile empty(picture);
            if (!empty.open(QIODevice::WriteOnly))
                qCWarning(lcArtistImages).noquote() << "cannot write" << picture << empty.errorString();
        }
        break;
    case api::ArtistImageGet::Result::tryLater:
        recordFailure(query);
        break;
    }
}

// The wait is firstBackoff times two to the number of earlier failures, cut to the maximum. With
// the defaults the first failure waits 1 minute, the second 2 and the sixth 32; the seventh would
// be 64 and becomes 60.
void ArtistImageNotifier::recordFailure(const QString &query)
{
    Backoff &backoff = m_backoff[query];
    // Capping the shift keeps the product within 64 bits however long the failures go on.
    const int doublings = std::min(backoff.failures, 16);
    std::chrono::milliseconds wait = m_options.firstBackoff * (qint64(1) << doublings);
    wait = std::min(wait, m_options.maximumBackoff);
    ++backoff.failures;
    backoff.retryAt = now() + wait;
}

QCoro::Task<QString> ArtistImageNotifier::getDefaultFile()
{
    const QString file = QDir(m_options.folder).filePath(kDefaultFileName);
    const QFileInfo info(file);
    // An empty default file counts as missing and is written again from the asset.
    if (info.exists() && info.size() > 0)
        co_return file;
    QFile asset(m_options.defaultAsset);
    // Failures here are thrown and reach the caller when it awaits the task.
    if (!asset.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + m_options.defaultAsset).toStdString());
    const QByteArray bytes = asset.readAll();
    if (!QDir().mkpath(m_options.folder) || !writeWhole(file, bytes))
        throw std::runtime_error(("cannot write " + file).toStdString());
    co_return file;
}

QCoro::Task<Outcome> ArtistImageNotifier::setFile(Artist artist, QString file)
{
    const QString name = artist.artist();
    if (!hasPicture(name))
        co_return Outcome::off;
    QPointer<ArtistImageNotifier> self(this);
    const std::shared_ptr<bool> alive = m_alive;
    // Has to run before the copy, since QSaveFile does not create missing directories.
    ensureFolder();
    const QString picture = pictureFile(name);
    const QString marker = markerFile(name);
    const Outcome outcome = co_await QtConcurrent::run(copyPicture, file, picture, kMaximumFileSize);
    // A refused or failed copy returns before the marker, the back-off and the shown images are
    // touched.
    if (!self || !*alive || outcome != Outcome::done)
        co_return outcome;
    // While the marker exists getFile() hides the new picture, so a marker that cannot be deleted
    // is reported as failed even though the copy worked.
    const bool unmarked = removeIfPresent(marker);
    m_backoff.remove(name.toLower());
    forgetImages(name.toLower(), &artist);
    notifyListeners();
    co_return unmarked ? Outcome::done : Outcome::failed;
}

QCoro::Task<Outcome> ArtistImageNotifier::removeFile(Artist artist)
{
    const QString name = artist.artist();
    if (!hasPicture(name))
        co_return Outcome::off;
    ensureFolder();
    // The marker first: without it the picture would come back with the
    // next download.
    if (!writeWhole(markerFile(name), {}))
        co_return Outcome::failed;
    // The result is not needed: with the marker written, a picture file left behind stays hidden.
    removeIfPresent(pictureFile(name));
    forgetImages(name.toLower(), &artist);
    notifyListeners();
    co_return Outcome::done;
}

// Does not look at the back-off, so a refresh asks at once even while automatic downloads wait. A
// failed refresh still counts as a failure and lengthens that wait.
QCoro::Task<Outcome> ArtistImageNotifier::refreshFile(Artist artist)
{
    const QString name = artist.artist();
    if (!enabled() || !hasPicture(name))
        co_return Outcome::off;
    if (!clientEnabled() || m_pool->isClosed())
        co_return Outcome::tryLater;
    QPointer<ArtistImageNotifier> self(this);
    const std::shared_ptr<bool> alive = m_alive;
    const QString query = name.toLower();
    const std::shared_ptr<platform::AsyncSemaphore> pool = m_pool;
    platform::AsyncSemaphore::Permit permit;
    try {
        auto acquiring = pool->acquire();
        permit = co_await platform::withTimeout(std::move(acquiring), m_options.slotTimeout);
    } catch (...) {
        co_return Outcome::tryLater;
    }
    if (!self || !*alive)
        co_return Outcome::tryLater;
    ensureFolder();
    const QString picture = pictureFile(name);
    // Written over the picture only when a picture arrived whole.
    const api::ArtistImageGet::Result result = co_await ask(query, picture);
    if (!self || !*alive)
        co_return Outcome::tryLater;
    switch (result) {
    case api::ArtistImageGet::Result::found:
        break;
    case api::ArtistImageGet::Result::notFound:
        // The service has none: recorded as such, in place of the old one.
        if (!writeWhole(picture, {}))
            co_return Outcome::failed;
        break;
    case api::ArtistImageGet::Result::tryLater:
        recordFailure(query);
        co_return Outcome::tryLater;
    }
    // Reached for a found picture and for a recorded "none" alike. Both settle the artist, so the
    // back-off and the removal marker no longer apply.
    m_backoff.remove(query);
    const bool unmarked = removeIfPresent(markerFile(name));
    forgetImages(query, &artist);
    notifyListeners();
    co_return unmarked ? Outcome::done : Outcome::failed;
}

// Tries at once, then again when the burst is over. With a 5000 ms throttle and the last
// notification at 0, calls at 6000 and 7000 notify at 6000; the second is swallowed, and the
// delayed run at about 12000 reports it.
void ArtistImageNotifier::notifyListeners()
{
    throttledStep();
    m_debouncer->run([this] { throttledStep(); });
}

void ArtistImageNotifier::throttledStep()
{
    const auto time = now();
    if (time - m_lastNotification <= m_options.throttle)
        return;
    m_lastNotification = time;
    m_key = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    ++m_notifications;
    emit keyChanged();
}

// Files already cached are still served afterwards; startDownload() and refreshFile() see the
// closed pool and give up.
void ArtistImageNotifier::dispose()
{
    m_debouncer->dispose();
    m_pool->close();
}

// enabled() reads the setting afresh, so there is no stored value to update here.
void ArtistImageNotifier::settingChanged()
{
    emit enabledChanged();
    CoverResolver::instance().clear();
}
