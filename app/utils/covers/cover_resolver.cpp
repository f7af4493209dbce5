/*
 * Gives out image addresses for library items, playlist entries and plain addresses, and later
 * finds the picture file behind each. cover() registers a subject, with its look-ups, under a key
 * and returns an address holding that key and a generation number; resolve() then answers only for
 * registered keys. When a key ended on the default picture, later cover() calls retry the real
 * look-up, and a success raises the generation, so the address changes and revisionChanged() is
 * emitted. The maps have no locks, so calls belong on the resolver's thread. Registered keys are
 * bounded, the least recently used going first.
 */
#include "app/utils/covers/cover_resolver.h"

#include "app/mappers/playlist_entry_mappers.h"
#include "medialibrary/library/file_system_media_library.h"
#include "medialibrary/playlists/playlist.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "medialibrary/src/models/album.h"
#include "medialibrary/src/models/artist.h"
#include "medialibrary/src/models/genre.h"
#include "medialibrary/src/models/track.h"
#include "platform/async.h"

#include <QDebug>
#include <QQmlEngine>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

using medialibrary::MediaLibraryItem;
using medialibrary::MediaLibraryItemKind;

namespace {

QString fileOf(const std::optional<QUrl> &url)
{
    if (!url)
        return {};
    return url->isLocalFile() ? url->toLocalFile() : url->toString();
}

// Copies the concrete item so that a look-up can outlive the caller's value
// (tracks are looked up by their address alone and are not copied).
std::shared_ptr<const MediaLibraryItem> copyItem(const MediaLibraryItem &item)
{
    // The casts rely on kind() naming the object's concrete type. subjectOf() handles tracks and
    // artists itself and dereferences the result for the other kinds, so an empty pointer must not
    // reach it for those.
    switch (item.kind()) {
    case MediaLibraryItemKind::track:
        return {};
    case MediaLibraryItemKind::album:
        return std::make_shared<medialibrary::Album>(static_cast<const medialibrary::Album &>(item));
    case MediaLibraryItemKind::artist:
        return std::make_shared<medialibrary::Artist>(static_cast<const medialibrary::Artist &>(item));
    case MediaLibraryItemKind::genre:
        return std::make_shared<medialibrary::Genre>(static_cast<const medialibrary::Genre &>(item));
    case MediaLibraryItemKind::playlist:
        return std::make_shared<medialibrary::Playlist>(static_cast<const medialibrary::Playlist &>(item));
    }
    return {};
}

} // namespace

CoverResolver::CoverResolver(QObject *parent) : QObject(parent) {}

CoverResolver::~CoverResolver() = default;

CoverResolver &CoverResolver::instance()
{
    static CoverResolver resolver(nullptr);
    return resolver;
}

CoverResolver *CoverResolver::create(QQmlEngine *, QJSEngine *)
{
    CoverResolver *resolver = &instance();
    // The resolver is a static object, so the QML engine must not take ownership and delete it.
    QQmlEngine::setObjectOwnership(resolver, QQmlEngine::CppOwnership);
    return resolver;
}

// subjectOf() copies parts of the environment into each look-up, so keys registered earlier keep
// the environment they were made with. Set it before the first cover() call.
void CoverResolver::setEnvironment(Environment environment)
{
    m_environment = std::move(environment);
}

void CoverResolver::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void CoverResolver::setCapacity(int capacity)
{
    // At least one key has to fit: with a capacity of 0, cover() would drop the key it had just
    // registered and return an address that resolve() rejects.
    m_capacity = std::max(1, capacity);
    trim();
}

void CoverResolver::touch(Registered &registered)
{
    m_uses.splice(m_uses.begin(), m_uses, registered.use);
}

// m_uses holds one node per registered key, newest first. With a capacity of 2 and the order C, B,
// A, it is A that goes. The key's generation is kept on purpose of order: if A is registered again
// its numbering continues, so an old address is not reused after a reset.
void CoverResolver::trim()
{
    while (m_subjects.size() > m_capacity && !m_uses.empty()) {
        // Copied, since pop_back() destroys the string that the removals below still need.
        const QString key = m_uses.back();
        m_uses.pop_back();
        m_subjects.remove(key);
        forget(key);
        m_attemptCounts.remove(key);
    }
}

std::chrono::steady_clock::time_point CoverResolver::now() const
{
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

// The kind prefix keeps items of different kinds apart when their hashes are equal: "Album-12" and
// "Genre-12" are two keys.
QString CoverResolver::itemKey(const MediaLibraryItem &item)
{
    switch (item.kind()) {
    case MediaLibraryItemKind::track:
        return QStringLiteral("Track-%1").arg(qHash(static_cast<const medialibrary::Track &>(item)));
    case MediaLibraryItemKind::album:
        return QStringLiteral("Album-%1").arg(qHash(static_cast<const medialibrary::Album &>(item)));
    case MediaLibraryItemKind::artist:
        return QStringLiteral("Artist-%1").arg(qHash(static_cast<const medialibrary::Artist &>(item)));
    case MediaLibraryItemKind::genre:
        return QStringLiteral("Genre-%1").arg(qHash(static_cast<const medialibrary::Genre &>(item)));
    case MediaLibraryItemKind::playlist:
        return QStringLiteral("Playlist-%1").arg(qHash(static_cast<const medialibrary::Playlist &>(item)));
    }
    return {};
}

// The item wins over the playlist entry, and the entry over the address. The look-ups run later,
// so they capture copies, except for the library, which is a plain pointer and has to outlive
// them. An empty result from getFile sends resolve() to getFallbackFile.
CoverSubject CoverResolver::subjectOf(const MediaLibraryItem *item, const medialibrary::PlaylistEntry *entry,
                                      const std::optional<QString> &uri) const
{
    medialibrary::FileSystemMediaLibrary *library = m_environment.library;
    const std::function<bool()> coverFallback = m_environment.coverFallback;
    // Reads the setting when a look-up runs, not when the subject is registered, so a changed
    // setting applies to keys already known.
    const auto fallbackSetting = [coverFallback] { return coverFallback ? coverFallback() : false; };
    CoverSubject subject;
    const std::function<QCoro::Task<QString>()> defaultCover = m_environment.defaultCoverFile;
    subject.getFallbackFile = [defaultCover]() -> QCoro::Task<QString> {
        if (!defaultCover)
            throw std::runtime_error("no default cover file");
        co_return co_await defaultCover();
    };

    if (item) {
        subject.key = itemKey(*item);
        if (item->kind() == MediaLibraryItemKind::track) {
            // A track's picture is found by its address: only the address is
            // kept, not the track with its tags and lyrics.
            const QString address = static_cast<const medialibrary::Track *>(item)->uri();
            subject.uri = address;
            subject.getFile = [library, address, fallbackSetting]() -> QCoro::Task<std::optional<QString>> {
                if (!library)
                    co_return std::nullopt;
                const std::optional<QUrl> url = co_await library->coverForUri(address, fallbackSetting());
                if (!url)
                    co_return std::nullopt;
                co_return fileOf(url);
            };
        } else if (item->kind() == MediaLibraryItemKind::artist) {
            // The artist picture cache; its default picture while there is
            // none.
            const auto artist = std::make_shared<medialibrary::Artist>(static_cast<const medialibrary::Artist &>(*item));
            const auto artistFile = m_environment.artistFile;
            subject.getFile = [artistFile, artist]() -> QCoro::Task<std::optional<QString>> {
                if (!artistFile)
                    co_return std::nullopt;
                co_return co_await artistFile(*artist);
            };
            // Replaces the default cover set above only when the environment has an artist
            // default; otherwise a missing artist picture ends on the common default cover.
            if (const auto defaultArtist = m_environment.defaultArtistFile) {
                subject.getFallbackFile = [defaultArtist]() -> QCoro::Task<QString> {
                    co_return co_await defaultArtist();
                };
            }
        } else {
            std::shared_ptr<const MediaLibraryItem> copy = copyItem(*item);
            subject.getFile = [library, copy, fallbackSetting]() -> QCoro::Task<std::optional<QString>> {
                if (!library)
                    co_return std::nullopt;
                const std::optional<QUrl> url = co_await library->cover(*copy, fallbackSetting());
                if (!url)
                    co_return std::nullopt;
                co_return fileOf(url);
            };
        }
        return subject;
    }
    if (entry) {
        subject.key = PlaylistEntryMappers::toImageKey(*entry);
        subject.uri = entry->uri;
        if (entry->uri) {
            const QString address = *entry->uri;
            subject.getFile = [library, address]() -> QCoro::Task<std::optional<QString>> {
                if (!library)
                    co_return std::nullopt;
                const std::optional<QUrl> url = co_await library->coverForUri(address, false);
                if (!url)
                    co_return std::nullopt;
                co_return fileOf(url);
            };
        } else {
            // An entry without an address is found through its track's hash. An unknown hash
            // throws, which resolve() prints and then treats as no picture found. As subject.uri
            // stays empty, onResolvedFor() has nothing to compare and does nothing for such an
            // entry.
            const QString hash = entry->hash.value_or(QString());
            subject.getFile = [library, hash, fallbackSetting]() -> QCoro::Task<std::optional<QString>> {
                if (!library)
                    co_return std::nullopt;
                const std::optional<medialibrary::Track> track = co_await library->database().selectTrackByHash(hash);
                if (!track)
                    throw std::runtime_error("no track has the hash " + hash.toStdString());
                const std::optional<QUrl> url = co_await library->cover(*track, fallbackSetting());
                if (!url)
                    co_return std::nullopt;
                co_return fileOf(url);
            };
        }
        return subject;
    }
    if (uri) {
        subject.key = *uri;
        subject.uri = *uri;
        const QString address = *uri;
        subject.getFile = [library, address]() -> QCoro::Task<std::optional<QString>> {
            if (!library)
                co_return std::nullopt;
            const std::optional<QUrl> url = co_await library->coverForUri(address, false);
            if (!url)
                co_return std::nullopt;
            co_return fileOf(url);
        };
        return subject;
    }
    throw std::invalid_argument("cover: no item, playlist entry or address given");
}

// The comparison runs when the picture is found, not when the retry starts, so a queue that has
// moved on meanwhile is left alone.
std::function<void()> CoverResolver::onResolvedFor(const std::optional<QString> &uri) const
{
    const Environment environment = m_environment;
    return [environment, uri] {
        if (!uri || !environment.currentUri)
            return;
        // An empty queue has no current item: nothing to tell.
        const std::optional<QString> current = environment.currentUri();
        if (!current || *current != *uri)
            return;
        if (environment.resetIntegrations)
            environment.resetIntegrations();
        if (environment.resetPalette)
            environment.resetPalette();
    };
}

QString CoverResolver::cover(const MediaLibraryItem *item, const medialibrary::PlaylistEntry *entry,
                             const std::optional<QString> &uri)
{
    // Equal subjects share a key and find their picture alike: a key seen
    // before keeps its registered look-ups.
    QString key;
    if (item)
        key = itemKey(*item);
    else if (entry)
        key = PlaylistEntryMappers::toImageKey(*entry);
    else if (uri)
        key = *uri;
    const auto registered = m_subjects.find(key);
    // Only here is a full subject built, with its copies and closures; a known key skips that
    // cost.
    if (key.isNull() || registered == m_subjects.end())
        return cover(subjectOf(item, entry, uri));
    // The retry is started before the address is read, so if it succeeds without having to wait,
    // the address returned below already carries the new generation.
    if (isFallback(key)) {
        platform::runDetached(
            attemptToResolveIfFallback(key, registered->subject.getFile, onResolvedFor(registered->subject.uri)),
            QStringLiteral("cover: %1").arg(key));
    }
    touch(*registered);
    // The address is made once per generation of the key: the calls for
    // every visible row stay cheap.
    if (registered->address.isNull())
        registered->address = makeAddress(key);
    return registered->address;
}

QString CoverResolver::cover(CoverSubject subject)
{
    // Copied out because subject is moved from further down while the key is still needed.
    const QString key = subject.key;
    if (isFallback(key)) {
        platform::runDetached(attemptToResolveIfFallback(key, subject.getFile, onResolvedFor(subject.uri)),
                              QStringLiteral("cover: %1").arg(key));
    }
    const QString made = makeAddress(key);
    const auto known = m_subjects.find(key);
    // Unlike the overload above, this one replaces the look-ups of a known key with the ones
    // passed in.
    if (known != m_subjects.end()) {
        known->subject = std::move(subject);
        known->address = made;
        touch(*known);
        return made;
    }
    // The node goes in first because the entry stores an iterator to it, which touch() later uses
    // to move it.
    m_uses.push_front(key);
    m_subjects.insert(key, Registered{std::move(subject), made, m_uses.begin()});
    trim();
    return made;
}

QString CoverResolver::coverForUri(const QString &uri)
{
    try {
        return cover(nullptr, nullptr, uri);
    } catch (const std::exception &error) {
        platform::printError(QStringLiteral("cover"), error);
        return {};
    }
}

quint64 CoverResolver::generation(const QString &key) const
{
    // Both counters only grow, so a reset of this key or a clear of all keys gives a number the
    // key has not had before. Two resets and one clear give 3.
    return m_generations.value(key) + m_clears;
}

QString CoverResolver::address(const QString &key) const
{
    const auto registered = m_subjects.constFind(key);
    if (registered != m_subjects.constEnd() && !registered->address.isNull())
        return registered->address;
    return makeAddress(key);
}

void CoverResolver::dropAddress(const QString &key)
{
    const auto registered = m_subjects.find(key);
    if (registered != m_subjects.end())
        registered->address = QString();
}

// Key "Album-42" at generation 3 ends in "/Album-42?g=3". A key such as "a?g=b" is written
// "a%3Fg%3Db", so parseId() finds only the mark added here.
QString CoverResolver::makeAddress(const QString &key) const
{
    // Concatenated: the encoded key holds "%" sequences that arg() would
    // take for its own markers.
    return QStringLiteral("image://") + providerName + QLatin1Char('/')
        + QString::fromLatin1(QUrl::toPercentEncoding(key)) + QStringLiteral("?g=")
        + QString::number(generation(key));
}

std::optional<QString> CoverResolver::getFileImage(const QString &key) const
{
    const auto found = m_fileImages.constFind(key);
    if (found == m_fileImages.constEnd())
        return std::nullopt;
    return *found;
}

bool CoverResolver::isFallback(const QString &key) const
{
    // A key that has not been resolved yet counts as no fallback, so cover() does not retry it.
    return m_fallbacks.value(key, false);
}

QCoro::Task<QString> CoverResolver::resolveFile(QString key)
{
    QCoro::Task<Resolution> resolving = resolve(std::move(key));
    const Resolution resolution = co_await std::move(resolving);
    co_return resolution.file;
}

QCoro::Task<std::optional<QString>> CoverResolver::resolveUriFile(QString uri)
{
    const std::optional<QString> address = uri;
    // Registers the address as a key first, as resolve() throws for an unknown one.
    cover(nullptr, nullptr, address);
    QCoro::Task<Resolution> resolving = resolve(uri);
    const Resolution resolution = co_await std::move(resolving);
    if (resolution.fallback)
        co_return std::nullopt;
    co_return resolution.file;
}

QCoro::Task<CoverResolver::Resolution> CoverResolver::resolve(QString key)
{
    const auto registered = m_subjects.constFind(key);
    if (registered == m_subjects.constEnd())
        throw std::invalid_argument("cover: unknown image key " + key.toStdString());
    // Copied into the coroutine's frame: the map may change during the waits below, and getFile's
    // closure has to live until its task ends.
    const CoverSubject subject = registered->subject;

    // One lock per key makes look-ups of the same key run one after another, while other keys go
    // ahead. The local pointer keeps the lock alive if forget() removes it from the map during a
    // wait.
    std::shared_ptr<platform::AsyncMutex> lock = m_fileLocks.value(key);
    if (!lock) {
        lock = std::make_shared<platform::AsyncMutex>();
        m_fileLocks.insert(key, lock);
    }
    QString file;
    bool fallback = false;
    {
        auto guard = co_await lock->lock();
        std::optional<QString> found;
        try {
            if (subject.getFile)
                found = co_await subject.getFile();
        } catch (...) {
            platform::printError(QStringLiteral("cover: %1").arg(key), std::current_exception());
            found.reset();
        }
        if (found && !found->isEmpty()) {
            file = *found;
        } else {
            // Called without a check, so a subject passed to cover() must have getFallbackFile
            // set. If it throws, the error reaches whoever awaits resolve().
            file = co_await subject.getFallbackFile();
            fallback = true;
        }
        // A key forgotten meanwhile (beyond the capacity) keeps nothing.
        if (m_subjects.contains(key)) {
            // The first answer stands and later look-ups do not overwrite it. A key marked as
            // fallback is cleared by a successful retry, which also raises the generation. The two
            // maps are filled and emptied together.
            if (!m_fallbacks.contains(key))
                m_fallbacks.insert(key, fallback);
            if (!m_fileImages.contains(key))
                m_fileImages.insert(key, file);
        }
    }
    const QFileInfo info(file);
    if (!info.isFile() || info.size() <= 0 || !info.isReadable()) {
        // An empty picture is not kept as the key's file: the next request
        // looks the key up again.
        if (m_fileImages.value(key) == file) {
            m_fileImages.remove(key);
            m_fallbacks.remove(key);
        }
        throw std::runtime_error(
            QStringLiteral("%1.key is empty and cannot be loaded as an image.").arg(key).toStdString());
    }
    Resolution resolution{file, fallback};
    co_return resolution;
}

// Arguments are taken by value, as the task runs detached and can outlive the subject it came
// from.
QCoro::Task<> CoverResolver::attemptToResolveIfFallback(QString key, CoverSubject::GetFile getFile,
                                                        std::function<void()> onResolved)
{
    if (!isFallback(key))
        co_return;
    if (!m_attemptCounts.contains(key))
        m_attemptCounts.insert(key, 0);
    // The first call on a fallback key only starts the clock: no time has passed yet, so the test
    // below returns. A look-up comes with a call at least attemptInterval later, and the next one
    // at least another interval after that.
    if (!m_attemptTimestamps.contains(key))
        m_attemptTimestamps.insert(key, now());
    const int count = m_attemptCounts.value(key);
    if (count >= maxAttempts || now() - m_attemptTimestamps.value(key) < attemptInterval)
        co_return;
    // Written before the wait, so calls arriving during the look-up see the new time and count and
    // do not start one of their own. The count lasts until trim() drops the key.
    m_attemptCounts.insert(key, count + 1);
    m_attemptTimestamps.insert(key, now());
    std::optional<QString> found;
    try {
        if (getFile)
            found = co_await getFile();
    } catch (...) {
        platform::printError(QStringLiteral("cover: %1").arg(key), std::current_exception());
        co_return;
    }
    if (!found || found->isEmpty())
        co_return;
    // The file found is not stored. Clearing the old answer and changing the address makes the
    // next request run resolve() again. All of this comes before bump(), so a listener calling
    // cover() from revisionChanged() gets the new address.
    m_fileImages.remove(key);
    m_fallbacks.remove(key);
    m_generations[key] += 1;
    dropAddress(key);
    bump();
    try {
        if (onResolved)
            onResolved();
    } catch (...) {
        platform::printError(QStringLiteral("cover: %1").arg(key), std::current_exception());
    }
}

// Leaves the subject, its generation and its attempt count alone, so a key that is reset can still
// be resolved but does not regain used-up retries.
void CoverResolver::forget(const QString &key)
{
    m_fallbacks.remove(key);
    m_fileImages.remove(key);
    m_fileLocks.remove(key);
    m_attemptTimestamps.remove(key);
}

// The registered look-ups stay; raising the generation before bump() means that whoever asks again
// on the signal receives a different address.
void CoverResolver::reset(const QString &key)
{
    forget(key);
    m_generations[key] += 1;
    dropAddress(key);
    bump();
}

void CoverResolver::clear()
{
    m_fallbacks.clear();
    m_fileImages.clear();
    m_fileLocks.clear();
    m_attemptTimestamps.clear();
    // One shared counter raises every key's generation at once, including keys without an entry in
    // m_generations. The addresses kept in m_subjects hold the old number and have to be dropped
    // as well.
    ++m_clears;
    for (Registered &registered : m_subjects)
        registered.address = QString();
    bump();
}

void CoverResolver::bump()
{
    // Raised before the signal, so a listener that reads the revision sees the new value.
    ++m_revision;
    emit revisionChanged();
}
