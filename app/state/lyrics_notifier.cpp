/*
 * Finds the lyrics of the playing item and keeps the index of the line that matches the playback
 * position. Each player change reaches playerChanged(), which lets one runLoop() work at a time; a
 * pass of runOnce() looks up a new item through retrieve() and then updates the index. retrieve()
 * tries the cache file, the tags, files beside the track and the web, in that order, and stops at
 * the first that yields lines. File reading and parsing run on worker threads, so the object may
 * die while a coroutine waits; a copy of m_alive tells the resumed coroutine. ensureInitialized()
 * supplies the services all this depends on.
 */
#include "app/state/lyrics_notifier.h"

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/core/media_player/media_player.h"
#include "app/mappers/lyrics_mappers.h"
#include "app/mappers/playable_extensions.h"
#include "platform/async.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcLyrics, "sonarell.lyrics")

namespace {

// Set by ensureInitialized() or create(), whichever comes first, and cleared by the destructor.
LyricsNotifier *lyricsInstance = nullptr;

// The whole file, or none; never blocks on a FIFO or a device.
std::optional<QByteArray> readSmallFileNow(const QString &path, qint64 maximum)
{
    if (path.isEmpty())
        return std::nullopt;
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK makes opening a FIFO without a writer return at once, and O_NOCTTY keeps a
    // terminal device from becoming the controlling terminal.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> result;
    struct stat status {};
    // Asked of the open descriptor, not the path, so the check and the read concern the same file
    // even if the path is replaced in between.
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (regular && status.st_size > maximum) {
        qCWarning(lcLyrics).noquote() << QStringLiteral("lyrics file %1 is larger than %2 bytes (%3); it is ignored")
                                          .arg(path)
                                          .arg(maximum)
                                          .arg(qint64(status.st_size));
    }
    if (regular && status.st_size <= maximum) {
        QByteArray data;
        // One byte more than allowed, to notice a file that grows after fstat(): with a maximum of
        // 10, reading 11 bytes makes total exceed it and the result is none.
        data.resize(qsizetype(maximum) + 1);
        qsizetype total = 0;
        bool failed = false;
        while (total < data.size()) {
            const ssize_t count = ::read(fd, data.data() + total, size_t(data.size() - total));
            if (count < 0) {
                // A signal interrupted the read before any data came; this is no failure, so it is
                // tried again.
                if (errno == EINTR)
                    continue;
                failed = true;
                break;
            }
            if (count == 0)
                break;
            total += count;
        }
        if (!failed && total <= maximum) {
            data.truncate(total);
            result = std::move(data);
        }
    }
    ::close(fd);
    return result;
}

// Strict UTF-8; throws for a malformed sequence.
QString decodeUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end an error; otherwise the decoder would hold it
    // back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in this conversion to QString, so hasError() must be asked after it.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw std::runtime_error("the text is not UTF-8");
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Lyrics parsed on a worker thread (a file near the size limit holds about
// 100,000 lines): the lines, or none, or the error that stopped the parse.
struct ParsedLyrics
{
    // Empty together with an empty error means the text was read but held no usable lines.
    std::optional<QList<Lyric>> lyrics;
    QString error;
};

// cached: the text may be a cache file (web lyrics as they came), else LRC.
ParsedLyrics parseLyricsNow(const QByteArray &bytes, bool cached)
{
    ParsedLyrics parsed;
    // Errors leave the worker as text, because QtConcurrent would hand on a standard exception as
    // QUnhandledException. parseLyrics() throws them again for its caller.
    try {
        const QString text = decodeUtf8(bytes);
        if (cached) {
            // No value means the text is not in the cache's own form, and it is then tried as LRC,
            // since add() stores LRC files unchanged in the same place. An empty list is a valid
            // answer and ends the parse without lines.
            if (std::optional<QList<Lyric>> lines = LyricsMappers::fromCacheText(text)) {
                if (!lines->isEmpty())
                    parsed.lyrics = std::move(*lines);
                return parsed;
            }
        }
        if (!LyricsMappers::isLrc(text))
            return parsed;
        QList<Lyric> lines = LyricsMappers::lyricsFromLrc(text);
        if (!lines.isEmpty())
            parsed.lyrics = std::move(lines);
    } catch (const std::exception &error) {
        parsed.error = QString::fromUtf8(error.what());
    }
    return parsed;
}

// Takes the bytes by value because they have to outlive the caller's expression while the worker
// runs.
QCoro::Task<std::optional<QList<Lyric>>> parseLyrics(QByteArray bytes, bool cached)
{
    ParsedLyrics parsed = co_await QtConcurrent::run(parseLyricsNow, std::move(bytes), cached);
    if (!parsed.error.isEmpty())
        throw std::runtime_error(parsed.error.toStdString());
    co_return std::move(parsed.lyrics);
}

// A local file path of an address or a path; empty for a network address.
QString localPath(const QString &uri)
{
    if (uri.startsWith(QLatin1Char('/')))
        return uri;
    const QUrl url(uri);
    if (url.isLocalFile())
        return url.toLocalFile();
    return {};
}

} // namespace

LyricsNotifier::LyricsNotifier(LyricsNotifierServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
}

// Coroutines that are still suspended hold their own copy of the m_alive handle and read the false
// written here once they resume.
LyricsNotifier::~LyricsNotifier()
{
    *m_alive = false;
    if (lyricsInstance == this)
        lyricsInstance = nullptr;
}

// Works once per process; later calls return at once and ignore their argument. Configuration and
// MediaPlayer must be ready before the first call, as both instances are used here.
QCoro::Task<> LyricsNotifier::ensureInitialized(QNetworkAccessManager *network)
{
    static bool started = false;
    if (started)
        co_return;
    started = true;

    LyricsNotifierServices services;
    services.directory = QDir(Configuration::instance().directory()).filePath(QStringLiteral("Lyrics"));
    Configuration::createDirectory(services.directory);
    // The services look up the singletons at each call, so they deliver current values and not
    // those of start-up.
    services.player = [] {
        const MediaPlayer &player = MediaPlayer::instance();
        return LyricsPlayerSnapshot{player.state(), player.current()};
    };
    services.tagLyrics = [](const QString &uri) {
        // Until the library is ready the tag step simply finds nothing.
        if (!ApplicationMediaLibrary::isInitialized())
            return QString();
        const auto track = ApplicationMediaLibrary::instance().lookupTrack(medialibrary::TrackLookupKey{uri});
        return track ? track->lyrics() : QString();
    };
    services.lrcFromDirectory = [] { return Configuration::instance().lrcFromDirectory(); };
    services.setLyricsHidden = [](bool hidden) -> QCoro::Task<> {
        ConfigurationChanges changes;
        changes.mobileNotificationLyricsHidden = hidden;
        co_await Configuration::instance().set(std::move(changes));
    };
    services.web = makeWebLyricsSource(network);

    if (lyricsInstance) {
        // QML asked for the notifier before start-up made it: that one stays
        // the instance and follows the coordinator from now on.
        lyricsInstance->m_services = std::move(services);
    } else {
        lyricsInstance = new LyricsNotifier(std::move(services));
    }
    connect(&MediaPlayer::instance(), &MediaPlayer::stateChanged, lyricsInstance, &LyricsNotifier::playerChanged);
    // The player may already hold an item whose change signal came before the connection.
    lyricsInstance->playerChanged();
}

bool LyricsNotifier::isInitialized()
{
    // An empty notifier QML asked for before start-up has no folder to keep
    // lyrics in: it does not count until start-up gave it one.
    return lyricsInstance != nullptr && !lyricsInstance->m_services.directory.isEmpty();
}

// Also returns the empty notifier made by create(); isInitialized() tells whether it has its
// services.
LyricsNotifier &LyricsNotifier::instance()
{
    if (!lyricsInstance)
        throw std::logic_error("LyricsNotifier::instance() before ensureInitialized()");
    return *lyricsInstance;
}

LyricsNotifier *LyricsNotifier::create(QQmlEngine *, QJSEngine *)
{
    if (!lyricsInstance) {
        qCWarning(lcLyrics) << "the lyrics state is used before start-up made it; it stays empty until then";
        // Without a player service playerChanged() returns at once, so this object does nothing
        // until ensureInitialized() fills it.
        lyricsInstance = new LyricsNotifier(LyricsNotifierServices{});
    }
    QJSEngine::setObjectOwnership(lyricsInstance, QJSEngine::CppOwnership);
    return lyricsInstance;
}

// The position of an entry in this list is the value that the index refers to.
QVariantList LyricsNotifier::lyricsList() const
{
    QVariantList list;
    list.reserve(m_lyrics.size());
    for (const Lyric &lyric : m_lyrics)
        list.append(QVariantMap{{QStringLiteral("timestamp"), lyric.timestamp}, {QStringLiteral("text"), lyric.text}});
    return list;
}

QStringList LyricsNotifier::lines() const
{
    QStringList list;
    list.reserve(m_lyrics.size());
    for (const Lyric &lyric : m_lyrics)
        list.append(lyric.text);
    return list;
}

// Changes that come during a pass are merged: three of them while a lookup waits lead to one more
// pass, which takes the newest state.
void LyricsNotifier::playerChanged()
{
    if (!m_services.player)
        return;
    if (m_running) {
        m_pending = true;
        return;
    }
    // Set before the loop starts, because the task runs at once up to its first wait and may even
    // finish within the next call.
    m_running = true;
    platform::runDetached(runLoop(), QStringLiteral("LyricsNotifier"));
}

QCoro::Task<> LyricsNotifier::runLoop()
{
    const auto alive = m_alive;
    do {
        // Cleared before the pass, not after it, so a change that arrives during the pass causes
        // another round.
        m_pending = false;
        // An exception that escaped would leave m_running true, and no later change would start a
        // loop again.
        try {
            co_await runOnce();
        } catch (...) {
            platform::printError(lcLyrics(), QStringLiteral("LyricsNotifier"), std::current_exception());
        }
        if (!*alive)
            co_return;
    } while (m_pending);
    m_running = false;
}

QCoro::Task<> LyricsNotifier::runOnce()
{
    const auto alive = m_alive;
    // This copy serves the whole pass, even if the lookup takes seconds. The position has moved on
    // by then, but the changes in between have set m_pending and the next pass corrects the index.
    const LyricsPlayerSnapshot snapshot = m_services.player();
    const MediaPlayerState &state = snapshot.state;
    if (state.playables.isEmpty())
        co_return;

    // A new item (another address than the one whose lines are held) is
    // looked up once its position has passed zero, whatever its duration.
    if (snapshot.current && (!m_current || m_current->uri != snapshot.current->uri)
        && state.position.count() > 0) {
        // Remembered before the reset so that signals go out for real changes alone, and after all
        // three fields are cleared.
        const bool hadLines = !m_lyrics.isEmpty();
        const bool hadIndex = m_index != 0;
        m_index = 0;
        m_lyrics.clear();
        m_timestamps.clear();
        if (hadLines)
            emit lyricsChanged();
        if (hadIndex)
            emit indexChanged();
        if (m_services.setLyricsHidden) {
            // A setting that cannot be stored is printed and does not stop the lookup.
            try {
                co_await m_services.setLyricsHidden(false);
            } catch (...) {
                platform::printError(lcLyrics(), QStringLiteral("LyricsNotifier: storing the notification setting"),
                                     std::current_exception());
            }
            if (!*alive)
                co_return;
        }
        // Set before the lookup and kept even if it finds nothing, so an item without lyrics is
        // not searched for again at each position change.
        m_current = snapshot.current;
        m_duration = state.duration.count() > 0 ? std::optional(state.duration) : std::nullopt;
        co_await retrieve();
        if (!*alive)
            co_return;
        // Maps each line's time to its place in the list. It is built after retrieve(), from the
        // lines that setLyrics() kept.
        for (int i = 0; i < m_lyrics.size(); ++i)
            m_timestamps.insert(m_lyrics.at(i).timestamp, i);
    }

    // The position counts microseconds and the lines' times are milliseconds: 12,345,678 becomes
    // 12,345.
    const qint64 milliseconds = state.position.count() / 1000;
    // Finds the first line later than the position; the one before it is current. With lines at
    // 1000 and 5000, position 5000 gives the second line, index 1. At 500, or with no lines, there
    // is none before, and the index stays unchanged.
    auto key = m_timestamps.upperBound(milliseconds);
    if (key == m_timestamps.begin())
        co_return;
    --key;
    const int n = key.value();
    if (n != m_index) {
        m_index = n;
        emit indexChanged();
    }
}

// Caps the list at kMaximumLines before it is shown. The caller in runOnce() fills m_timestamps
// afterwards, so the two agree.
void LyricsNotifier::setLyrics(QList<Lyric> lyrics)
{
    if (lyrics.size() > kMaximumLines) {
        qCWarning(lcLyrics).noquote() << QStringLiteral("the lyrics of %1 have %2 lines; the first %3 are kept")
                                          .arg(m_current ? m_current->uri : QString())
                                          .arg(lyrics.size())
                                          .arg(kMaximumLines);
        lyrics.resize(kMaximumLines);
    }
    m_lyrics = std::move(lyrics);
    emit lyricsChanged();
}

// Each step has its own try block, so a broken cache file or tag is printed and the next source
// still gets its turn.
QCoro::Task<> LyricsNotifier::retrieve()
{
    if (!m_current)
        co_return;
    const auto alive = m_alive;
    // A copy in the coroutine's frame, which keeps uri valid across the waits below.
    const Playable item = *m_current;
    const QString &uri = item.uri;

    qCDebug(lcLyrics).noquote() << QStringLiteral("LyricsNotifier: retrieve: LRC: ") + uri;
    try {
        // Without a folder the path is empty, and reading it gives no bytes instead of an error.
        const auto bytes = co_await readSmallFile(uriToLRCFile(uri));
        if (!*alive)
            co_return;
        if (bytes) {
            std::optional<QList<Lyric>> lyrics = co_await parseLyrics(*bytes, true);
            if (!*alive)
                co_return;
            if (lyrics) {
                setLyrics(std::move(*lyrics));
                co_return;
            }
        }
    } catch (...) {
        platform::printError(lcLyrics(), QStringLiteral("LyricsNotifier: retrieve: LRC"), std::current_exception());
    }

    qCDebug(lcLyrics).noquote() << QStringLiteral("LyricsNotifier: retrieve: Tags: ") + uri;
    try {
        const QString tag = m_services.tagLyrics ? m_services.tagLyrics(uri) : QString();
        if (!tag.isEmpty()) {
            // Tags are read as LRC alone; text that isLrc() refuses counts as no lyrics and the
            // search goes on.
            std::optional<QList<Lyric>> lyrics = co_await parseLyrics(tag.toUtf8(), false);
            if (!*alive)
                co_return;
            if (lyrics) {
                setLyrics(std::move(*lyrics));
                co_return;
            }
        }
    } catch (...) {
        platform::printError(lcLyrics(), QStringLiteral("LyricsNotifier: retrieve: Tags"), std::current_exception());
    }

    qCDebug(lcLyrics).noquote() << QStringLiteral("LyricsNotifier: retrieve: Directory: ") + uri;
    try {
        // Asked at each lookup, so a change of the setting applies from the next item on.
        if (m_services.lrcFromDirectory && m_services.lrcFromDirectory()) {
            const QStringList candidates = sidecarCandidates(uri);
            for (const QString &candidate : candidates) {
                const auto bytes = co_await readSmallFile(candidate);
                if (!*alive)
                    co_return;
                if (!bytes)
                    continue;
                std::optional<QList<Lyric>> lyrics = co_await parseLyrics(*bytes, false);
                if (!*alive)
                    co_return;
                if (lyrics) {
                    setLyrics(std::move(*lyrics));
                    co_return;
                }
            }
        }
    } catch (...) {
        platform::printError(lcLyrics(), QStringLiteral("LyricsNotifier: retrieve: Directory"),
                             std::current_exception());
    }

    qCDebug(lcLyrics).noquote() << QStringLiteral("LyricsNotifier: retrieve: API: ") + uri;
    if (!m_services.web)
        co_return;
    try {
        std::optional<qint64> duration;
        // Microseconds to milliseconds: 215,000,000 becomes 215,000. An unknown duration is passed
        // as no value, not as zero.
        if (m_duration)
            duration = qint64(m_duration->count() / 1000);
        const QString query = PlayableExtensions::lyricsGetQuery(item);
        // ensureInitialized() can replace m_services, so the waiting call goes through its own
        // copy.
        const auto web = m_services.web;
        const auto result = co_await web->lyrics(query, duration);
        if (!*alive)
            co_return;
        if (!result || result->isEmpty())
            co_return;
        // Shown first, so a cache that cannot be written costs nothing on screen. setLyrics() gets
        // a copy, and the cache therefore receives the full list, without the cap.
        setLyrics(*result);
        writeCache(uri, *result);
    } catch (...) {
        platform::printError(lcLyrics(), QStringLiteral("LyricsNotifier: retrieve: API"), std::current_exception());
    }
}

void LyricsNotifier::writeCache(const QString &uri, const QList<Lyric> &lyrics)
{
    // Whatever stands in the cache now gave no lines (the first step would
    // have taken them), so the new lines replace it.
    QSaveFile file(uriToLRCFile(uri));
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcLyrics) << "cannot write the lyrics cache" << file.fileName() << file.errorString();
        return;
    }
    // A failed write need not be checked here: commit() then returns false and leaves the earlier
    // file in place.
    file.write(LyricsMappers::toCacheText(lyrics).toUtf8());
    if (!file.commit())
        qCWarning(lcLyrics) << "cannot write the lyrics cache" << file.fileName() << file.errorString();
}

// Puts a copy of an LRC file into the cache, where the first step of retrieve() finds it at the
// item's next lookup; the lyrics now shown do not change. Returns false for an unreadable,
// oversized or non-LRC file, and for a failed write.
QCoro::Task<bool> LyricsNotifier::add(Playable playable, QString file)
{
    const auto alive = m_alive;
    try {
        const QString path = localPath(file);
        const auto bytes = co_await readSmallFile(path);
        if (!*alive || !bytes)
            co_return false;
        // Text that is not UTF-8 throws here and ends in the catch below, before the cache is
        // touched.
        if (!LyricsMappers::isLrc(decodeUtf8(*bytes)))
            co_return false;
        QSaveFile out(uriToLRCFile(playable.uri));
        if (!out.open(QIODevice::WriteOnly)) {
            qCWarning(lcLyrics) << "cannot write the lyrics cache" << out.fileName() << out.errorString();
            co_return false;
        }
        // The original bytes are stored, not the decoded text, so the cache can hold plain LRC
        // beside the form written by writeCache().
        if (out.write(*bytes) != bytes->size()) {
            qCWarning(lcLyrics) << "cannot write the lyrics cache" << out.fileName() << out.errorString();
            out.cancelWriting();
            co_return false;
        }
        if (!out.commit()) {
            qCWarning(lcLyrics) << "cannot write the lyrics cache" << out.fileName() << out.errorString();
            co_return false;
        }
        co_return true;
    } catch (...) {
        platform::printError(lcLyrics(), QStringLiteral("LyricsNotifier: add"), std::current_exception());
    }
    co_return false;
}

QCoro::Task<> LyricsNotifier::remove(Playable playable)
{
    const QString path = uriToLRCFile(playable.uri);
    // A file that does not exist is no error; the wish is already met.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        qCWarning(lcLyrics) << "cannot delete the lyrics cache file" << path;
    co_return;
}

bool LyricsNotifier::contains(const Playable &playable) const
{
    return contains(playable.uri);
}

// Tells that a cache file exists, not that it holds usable lines. With no folder the path is empty
// and the answer is false.
bool LyricsNotifier::contains(const QString &uri) const
{
    return QFileInfo::exists(uriToLRCFile(uri));
}

// The hash gives a name of fixed length without slashes, whatever the address contains. Reading,
// adding, removing and contains() all rely on this mapping, so changing it would orphan the files
// already cached.
QString LyricsNotifier::uriToLRCFile(const QString &uri) const
{
    if (m_services.directory.isEmpty())
        return {};
    const QByteArray digest = QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(m_services.directory).filePath(QString::fromLatin1(digest) + QStringLiteral(".LRC"));
}

QStringList LyricsNotifier::sidecarCandidates(const QString &uri)
{
    const QString path = localPath(uri);
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    // Only the last suffix is dropped: "/music/a.b.flac" leads to "/music/a.b.lrc" and then
    // "/music/a.b.LRC". Both are listed because file names may be case-sensitive.
    const QString stem = QDir(info.path()).filePath(info.completeBaseName());
    return {stem + QStringLiteral(".lrc"), stem + QStringLiteral(".LRC")};
}

// Reads on a worker thread so that a slow disk does not stall the caller's thread. No member is
// used after the wait; callers check for themselves whether the notifier still exists.
QCoro::Task<std::optional<QByteArray>> LyricsNotifier::readSmallFile(QString path, qint64 maximum)
{
    auto future = QtConcurrent::run(readSmallFileNow, path, maximum);
    co_return co_await future;
}
