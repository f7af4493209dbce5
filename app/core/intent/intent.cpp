#include "app/core/intent/intent.h"

#include "app/core/intent/intent_actions.h"
#include "app/core/media_player/media_player.h"
#include "app/mappers/file_mappers.h"
#include "platform/address.h"
#include "platform/async.h"
#include "player/player.h"
#include "window/launch_arguments.h"

#include <QCoroTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QScopeGuard>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace std::chrono;

namespace {

Q_LOGGING_CATEGORY(lcIntent, "sonarell.intent")

// How long a reopened saved item may take to load before it is left at its
// start: only a bound for an item that never reports anything.
constexpr std::chrono::seconds kReopenLoadBound{60};

// How many of a folder's files are added to its queue in one step: a large
// folder is queued in a few steps, and a newer request still stops it soon.
constexpr qsizetype kFolderBatch = 500;

QString orNull(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("null");
}

// A local path, or a "file:" address of a name that is not UTF-8 (played
// as it is, titled with its name decoded as well as it goes).
Playable playableOf(const QString &path)
{
    if (!platform::isRawFileAddress(path))
        return FileMappers::toPlayable(path);
    Playable playable;
    playable.uri = path;
    const QByteArray bytes = platform::rawFileAddressPath(path);
    playable.title = QFile::decodeName(bytes.mid(bytes.lastIndexOf('/') + 1));
    return playable;
}

// Text in Windows-1252, the legacy 8-bit encoding of lists written on
// Windows: Latin-1 with printable characters in 0x80-0x9F (the five codes it
// leaves unassigned keep Latin-1's control characters).
QString fromWindows1252(const QByteArray &bytes)
{
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = QChar(byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char16_t(byte));
    }
    return text;
}

// A path of a Windows drive ("C:\...", "C:/...") or share ("\\server\..."):
// no place on this machine.
bool isWindowsAbsolute(const QByteArray &line)
{
    const bool drive = line.size() >= 3 && ((line[0] >= 'A' && line[0] <= 'Z') || (line[0] >= 'a' && line[0] <= 'z'))
        && line[1] == ':' && (line[2] == '\\' || line[2] == '/');
    return drive || line.startsWith("\\\\");
}

// The one spelling of a path that names what it names (links, ".", ".."
// and repeated slashes resolved); the path itself when it cannot be
// resolved.
QByteArray canonicalPath(const QByteArray &path)
{
    char *resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return path;
    QByteArray canonical(resolved);
    ::free(resolved);
    return canonical;
}

MediaPlayer::OpenOptions openOptions()
{
    MediaPlayer::OpenOptions options;
    // The slot is read when the hook runs, so a reaction installed later
    // still takes effect.
    options.onOpen = MediaPlayer::OnOpen([] {
        if (actions::intentPlayOnMediaPlayerOpen)
            actions::intentPlayOnMediaPlayerOpen();
    });
    return options;
}

} // namespace

const QStringList &Intent::folderExtensions()
{
    static const QStringList extensions{
        QStringLiteral("AAC"),  QStringLiteral("AC3"), QStringLiteral("ADT"),  QStringLiteral("ADTS"),
        QStringLiteral("AIFF"), QStringLiteral("AMR"), QStringLiteral("EC3"),  QStringLiteral("FLAC"),
        QStringLiteral("M3U"),  QStringLiteral("M4A"), QStringLiteral("M4R"),  QStringLiteral("MP3"),
        QStringLiteral("OGA"),  QStringLiteral("OGG"), QStringLiteral("OGX"),  QStringLiteral("OPUS"),
        QStringLiteral("WAV"),  QStringLiteral("WMA"), QStringLiteral("WPL"),  QStringLiteral("ZPL"),
    };
    return extensions;
}

Intent &Intent::instance()
{
    static Intent *intent = new Intent(MediaPlayer::instance());
    return *intent;
}

QCoro::Task<> Intent::ensureInitialized(QStringList arguments)
{
    static bool started = false;
    if (started)
        co_return;
    started = true;
    instance().takeArguments(arguments);
}

Intent::Intent(MediaPlayer &mediaPlayer, QObject *parent) : QObject(parent), m_mediaPlayer(mediaPlayer) {}

void Intent::takeArguments(const QStringList &arguments)
{
    // Without arguments a request handed over meanwhile (from the bus, while
    // start-up ran) stays the one to play.
    if (arguments.isEmpty())
        return;
    // A relative path names something in this process's working folder.
    m_pending = absoluteLaunchArguments({arguments.first()}, QDir::currentPath()).first();
}

QCoro::Task<> Intent::notify(PlaybackState playbackState)
{
    auto guard = co_await m_notifyLock.lock();
    qCInfo(lcIntent).noquote() << "Intent: play: Current: " + orNull(m_current);
    qCInfo(lcIntent).noquote() << "Intent: play: Resource: " + orNull(m_pending);
    if (m_current && m_pending && *m_current == *m_pending) {
        qCInfo(lcIntent).noquote() << "Intent: play: Skip: " + *m_pending + QLatin1Char('.');
        co_return;
    }
    qCInfo(lcIntent).noquote() << "Intent: play: Play: " + orNull(m_pending) + QLatin1Char('.');
    m_current = m_pending;
    // A close that comes while the saved state is applied disposes the
    // player under it: what fails then is the close's doing, no error (the
    // close keeps the stored state as it was).
    const auto printFailure = [this] {
        if (m_closing) {
            qCInfo(lcIntent).noquote() << "Intent: the program closes: the start-up restore ends here ("
                                              + platform::describeError(std::current_exception()) + QLatin1Char(')');
            return;
        }
        platform::printError(lcIntent(), QStringLiteral("Intent.notify"), std::current_exception());
    };

    // The saved queue, when the restore leaves it to the request: shown,
    // but not opened in the player.
    std::optional<PlaybackState> savedForRequest;
    if (!m_restored) {
        m_restored = true;
        if (m_current)
            savedForRequest = playbackState;
        // With the hook the saved queue is reopened; without it only the
        // saved settings are applied. Named first: GCC 12 mishandles
        // temporaries inside co_await.
        std::optional<MediaPlayer::OnOpen> restoreHook;
        if (!m_current) {
            restoreHook = MediaPlayer::OnOpen([] {
                if (actions::intentNotifyOnPlaybackStateRestore)
                    actions::intentNotifyOnPlaybackStateRestore();
            });
        }
        try {
            co_await m_mediaPlayer.setPlaybackState(std::move(playbackState), std::move(restoreHook));
        } catch (...) {
            printFailure();
        }
    }
    m_acceptingPlays = true;
    // A request handed over while the saved state was being applied is the
    // one to play now.
    if (m_pending != m_current) {
        qCInfo(lcIntent).noquote() << "Intent: play: Play: " + orNull(m_pending) + QLatin1Char('.');
        m_current = m_pending;
    }
    if (!m_current)
        co_return;
    try {
        // Moved, never copied, into the call: GCC 12 destroys a copied
        // argument of a co_await expression twice.
        QString request = *m_current;
        auto outcome = std::make_shared<Outcome>();
        QCoro::Task<> playing = run(std::move(request), outcome);
        // Taken up once it has opened: a folder's first file plays while its
        // other files are still being queued, and the close stores what it
        // opened from then on.
        if (!playing.isReady()) {
            player::Completer<bool> taken = outcome->taken;
            co_await taken;
        }
        if (playing.isReady())
            co_await std::move(playing);
        else
            platform::runDetached(std::move(playing), QStringLiteral("Intent.play"));
    } catch (...) {
        printFailure();
    }
    if (!savedForRequest || m_closing)
        co_return;
    try {
        // A request that opened nothing (missing, refused, a folder without
        // audio) changes nothing: the saved queue is reopened as a start
        // without a request reopens it.
        co_await reopenSavedQueue(std::move(*savedForRequest));
    } catch (...) {
        printFailure();
    }
}

QCoro::Task<> Intent::reopenSavedQueue(PlaybackState saved)
{
    // Only while the state still shows the saved queue and the player holds
    // nothing: anything opened since (the request, or a queue brought back
    // after it failed) stays.
    const player::Player *engine = m_mediaPlayer.player();
    const MediaPlayerState &state = m_mediaPlayer.state();
    if (!engine || !engine->state().playlist.medias.isEmpty() || m_mediaPlayer.isQueueComingBack()
        || saved.playables.isEmpty() || state.playables.size() != saved.playables.size()
        || (!state.playables.isSharedWith(saved.playables) && state.playables != saved.playables))
        co_return;
    qCInfo(lcIntent).noquote() << "Intent: play: Nothing opened: the saved queue is reopened.";
    // Where the saved item was: the state shown meanwhile carries the saved
    // queue and settings, never a position.
    const microseconds position = saved.position;
    const bool shuffle = state.shuffle;
    MediaPlayer::OpenOptions options;
    options.index = std::clamp<qint64>(state.index, 0, saved.playables.size() - 1);
    options.mix = false;
    options.play = false;
    options.onOpen = MediaPlayer::OnOpen([] {
        if (actions::intentNotifyOnPlaybackStateRestore)
            actions::intentNotifyOnPlaybackStateRestore();
    });
    const QString uri = saved.playables.at(options.index).uri;
    QList<Playable> playables = std::move(saved.playables);
    co_await m_mediaPlayer.open(std::move(playables), std::move(options));
    // Back where it was, still paused, once the item has loaded: its length
    // known, however long a busy machine takes; not once it failed to load
    // or something else became current.
    if (position > microseconds(0)) {
        bool failed = false;
        const QMetaObject::Connection failing =
            connect(&m_mediaPlayer, &MediaPlayer::playbackFailed, this,
                    [&failed, uri](const QString &failedUri, const QString &) { failed = failed || failedUri == uri; });
        const auto disconnecting = qScopeGuard([failing] { disconnect(failing); });
        const auto current = [this, &uri] {
            const MediaPlayerState &now = m_mediaPlayer.state();
            return now.index >= 0 && now.index < now.playables.size() && now.playables.at(now.index).uri == uri;
        };
        const auto bound = steady_clock::now() + kReopenLoadBound;
        while (m_mediaPlayer.state().duration <= microseconds(0) && !failed && current() && !m_closing
               && steady_clock::now() < bound)
            co_await QCoro::sleepFor(milliseconds(20));
        if (current() && !m_closing && m_mediaPlayer.state().duration > position)
            co_await m_mediaPlayer.seek(position);
    }
    if (shuffle)
        co_await m_mediaPlayer.setShuffle(true);
}

QCoro::Task<> Intent::play(QString request)
{
    auto outcome = std::make_shared<Outcome>();
    co_await run(std::move(request), std::move(outcome));
}

QCoro::Task<std::optional<actions::IntentFailure>> Intent::playReporting(QString request)
{
    auto outcome = std::make_shared<Outcome>();
    co_await run(std::move(request), outcome);
    std::optional<actions::IntentFailure> failure = outcome->failure;
    co_return failure;
}

QCoro::Task<> Intent::close(std::chrono::milliseconds bound)
{
    if (!std::exchange(m_closing, true) && m_playLock.isLocked())
        qCInfo(lcIntent) << "Intent: the program closes while a request is being opened: it ends now.";
    if (!m_playLock.isLocked())
        co_return;
    // Once the request running now (and any that waited behind it, which
    // end at once) has ended.
    auto idle = [](platform::AsyncMutex &lock) -> QCoro::Task<> { auto guard = co_await lock.lock(); };
    QCoro::Task<> waiting = idle(m_playLock);
    try {
        co_await platform::withTimeout(std::move(waiting), bound);
    } catch (const platform::TimeoutError &) {
        qCWarning(lcIntent) << "Intent: the request being opened did not end in time; the close goes on.";
    }
}

QCoro::Task<> Intent::run(QString request, std::shared_ptr<Outcome> outcome)
{
    // Taken, whichever way this ends.
    const auto taking = qScopeGuard([outcome] { outcome->taken.complete(true); });
    if (m_closing) {
        qCInfo(lcIntent).noquote() << "Intent: play: The program closes: " + request + QStringLiteral(" is not played.");
        co_return;
    }
    if (!m_acceptingPlays) {
        // The saved state is not applied yet: it would replace what this
        // request opens. notify() plays it instead.
        qCInfo(lcIntent).noquote() << "Intent: play: Pending: " + request + QLatin1Char('.');
        m_pending = request;
        co_return;
    }
    // Raised before waiting, so a folder being queued stops at its next file.
    m_cancel = true;
    auto guard = co_await m_playLock.lock();
    if (m_closing)
        co_return;
    m_cancel = false;
    m_outcome = outcome;
    const auto running = qScopeGuard([this, outcome] {
        if (m_outcome == outcome)
            m_outcome.reset();
    });
    stopWatching();

    using Kind = actions::IntentFailure::Kind;
    if (request.size() > platform::kMaximumAddressLength) {
        report(Kind::TooLong, request.left(200) + QStringLiteral("…"),
               QStringLiteral("longer than %1 characters").arg(platform::kMaximumAddressLength));
        co_return;
    }
    Request target = classify(request);
    switch (target.kind) {
    case Request::Kind::File: {
        // Nothing is opened for a file that is not there: the user learns
        // why, and no queue or mix starts in its place.
        const platform::LocalEntry entry = platform::localEntry(target.localPath);
        if (entry == platform::LocalEntry::Missing)
            report(Kind::NotFound, request, QStringLiteral("no such file"));
        else if (entry != platform::LocalEntry::File)
            report(Kind::NotPlayable, request, QStringLiteral("not a regular file"));
        else if (isPlaylistFile(target.localPath))
            co_await playPlaylistFile(std::move(target.path), std::move(target.localPath), request);
        else
            co_await playFile(std::move(target.path), request);
        break;
    }
    case Request::Kind::Folder: {
        const platform::LocalEntry entry = platform::localEntry(target.localPath);
        if (entry == platform::LocalEntry::Missing)
            report(Kind::NotFound, request, QStringLiteral("no such file or folder"));
        else if (entry != platform::LocalEntry::Folder)
            report(Kind::NotPlayable, request, QStringLiteral("neither a regular file nor a folder"));
        else
            co_await playFolder(std::move(target.path), request);
        break;
    }
    case Request::Kind::Network:
        co_await playNetwork(std::move(target.url), request);
        break;
    case Request::Kind::Refused:
        qCWarning(lcIntent).noquote() << "Intent: play: Refused: " + request + QStringLiteral(": ") + target.reason;
        report(Kind::NotPlayable, request, target.reason, false);
        break;
    }
}

void Intent::report(actions::IntentFailure::Kind kind, const QString &request, const QString &detail, bool print)
{
    if (print)
        qCWarning(lcIntent).noquote() << "Intent: play: Failed: " + request + QStringLiteral(": ") + detail;
    const actions::IntentFailure failure{kind, request, detail};
    // While the request is being opened, its caller learns of it too.
    if (m_outcome && !m_outcome->failure)
        m_outcome->failure = failure;
    if (actions::intentPlayOnFailure)
        actions::intentPlayOnFailure(failure);
}

void Intent::watchOpen(const QString &uri, const QString &request)
{
    stopWatching();
    m_watchedUri = uri;
    m_watchedRequest = request;
    m_watching << connect(&m_mediaPlayer, &MediaPlayer::playbackFailed, this,
                          [this](const QString &failedUri, const QString &error) {
                              if (failedUri != m_watchedUri)
                                  return;
                              const QString failed = m_watchedRequest;
                              stopWatching();
                              report(actions::IntentFailure::Kind::OpenFailed, failed, error);
                          });
    // Once a second of it has played, later errors are the player's
    // business. (A file that is not audio may decode a few frames of noise
    // before its first error, so the first position past zero proves
    // nothing. A position of the item played before may still be reported
    // just after the new one became current: a second that passed in less
    // than most of a second is not this item's.)
    m_watchStarted.start();
    m_watching << connect(&m_mediaPlayer, &MediaPlayer::positionChanged, this, [this] {
        const MediaPlayerState &state = m_mediaPlayer.state();
        if (state.position >= std::chrono::seconds(1) && m_watchStarted.elapsed() >= 800 && state.index >= 0
            && state.index < state.playables.size() && state.playables.at(state.index).uri == m_watchedUri)
            stopWatching();
    });
}

void Intent::reportWhenOpenFails(quint64 open, const QString &request, const QString &detail)
{
    using Kind = actions::IntentFailure::Kind;
    stopWatching();
    m_watching << connect(&m_mediaPlayer, &MediaPlayer::openFailed, this, [this, open, request, detail](quint64 failed) {
        if (failed != open)
            return;
        stopWatching();
        report(Kind::OpenFailed, request, detail);
    });
}

void Intent::stopWatching()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_watching))
        disconnect(connection);
    m_watching.clear();
    m_watchedUri.clear();
    m_watchedRequest.clear();
}

Intent::Request Intent::classify(const QString &text)
{
    Request request;
    const platform::ClassifiedAddress address = platform::locateAddress(text);
    switch (address.kind) {
    case platform::AddressKind::File:
    case platform::AddressKind::Folder:
        request.kind = address.kind == platform::AddressKind::File ? Request::Kind::File : Request::Kind::Folder;
        // A name in another encoding than UTF-8 is carried by a "file:"
        // address of its bytes.
        request.path = address.exactText();
        request.localPath = address.localPath;
        request.rawAddress = address.isRaw();
        return request;
    case platform::AddressKind::Network:
        request.kind = Request::Kind::Network;
        request.url = address.url;
        return request;
    case platform::AddressKind::Other:
        break;
    }
    request.kind = Request::Kind::Refused;
    request.reason = QStringLiteral("not an absolute path, a \"file:\" address or an address of FTP, HTTP, HTTPS, "
                                    "NFS, RTMP, RTSP, SFTP or SMB");
    return request;
}

// "track 2" before "track 10": runs of digits compare by their value, the
// rest without regard to case; equal texts of another case or other leading
// zeros are ordered plainly last, so the order is total.
int Intent::naturalCompare(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            qsizetype endB = j;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            // Leading zeros aside, the longer run is the larger number;
            // runs of one length compare digit by digit.
            qsizetype startA = i;
            while (startA + 1 < endA && a[startA].digitValue() == 0)
                ++startA;
            qsizetype startB = j;
            while (startB + 1 < endB && b[startB].digitValue() == 0)
                ++startB;
            if (endA - startA != endB - startB)
                return endA - startA < endB - startB ? -1 : 1;
            for (qsizetype k = 0; k < endA - startA; ++k) {
                const int da = a[startA + k].digitValue();
                const int db = b[startB + k].digitValue();
                if (da != db)
                    return da < db ? -1 : 1;
            }
            i = endA;
            j = endB;
            continue;
        }
        const int order = QStringView(a).mid(i, 1).compare(QStringView(b).mid(j, 1), Qt::CaseInsensitive);
        if (order != 0)
            return order < 0 ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    const int plain = a.compare(b);
    return plain < 0 ? -1 : (plain > 0 ? 1 : 0);
}

QStringList Intent::folderFiles(const QString &folder)
{
    // Listed by bytes: a folder or a file whose name is not UTF-8 is named
    // by a "file:" address of its bytes.
    const QByteArray directory = platform::isRawFileAddress(folder) ? platform::rawFileAddressPath(folder)
                                                                    : QFile::encodeName(folder);
    struct Entry
    {
        QString key; // the path as text, for the order
        QString text;
    };
    QList<Entry> entries;
    if (DIR *listing = ::opendir(directory.constData())) {
        while (const dirent *item = ::readdir(listing)) {
            const QByteArray name(item->d_name);
            if (name == "." || name == "..")
                continue;
            const QByteArray path = directory.endsWith('/') ? directory + name : directory + '/' + name;
            // Regular files only (links followed; a dangling link, a pipe
            // or a device is no audio file).
            if (platform::localEntry(path) != platform::LocalEntry::File)
                continue;
            // The text after the last "." (the whole name when there is none).
            const QString extension = QString::fromLatin1(name.mid(name.lastIndexOf('.') + 1)).toUpper();
            if (folderExtensions().contains(extension))
                entries.append(Entry{QFile::decodeName(path), platform::exactLocalText(path)});
        }
        ::closedir(listing);
    }
    // The order of the names, numbers by their value, as an album's tracks
    // run; not the file system's listing order.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        const int order = naturalCompare(a.key, b.key);
        return order != 0 ? order < 0 : a.text < b.text;
    });
    QStringList files;
    files.reserve(entries.size());
    for (const Entry &entry : std::as_const(entries))
        files.append(entry.text);
    return files;
}

QCoro::Task<> Intent::playFile(QString path, QString request)
{
    try {
        // Named first: GCC 12 mishandles temporaries inside co_await.
        QList<Playable> playables{playableOf(path)};
        watchOpen(playables.first().uri, request);
        MediaPlayer::OpenOptions options = openOptions();
        co_await m_mediaPlayer.open(std::move(playables), std::move(options));
    } catch (...) {
        stopWatching();
        platform::printError(lcIntent(), QStringLiteral("Intent.play"), std::current_exception());
        report(actions::IntentFailure::Kind::OpenFailed, request, platform::describeError(std::current_exception()),
               false);
    }
}

QCoro::Task<> Intent::playFolder(QString path, QString request)
{
    using Kind = actions::IntentFailure::Kind;
    const QStringList files = folderFiles(path);
    if (files.isEmpty()) {
        // Nothing is opened: the queue stays as it is.
        report(Kind::NoAudio, request, QStringLiteral("no audio files in the folder"));
        co_return;
    }
    // The open of the folder's queue: until one of its files has opened
    // (and not failed within the settle delay), each file is tried as the
    // new queue, the queue before coming back in between; the others are
    // then added to it, many in one step. Once all that were queued have
    // failed (the queue before is back), nothing more is added. When the
    // program closes, a folder still on trial stops, and one that has opened
    // a file adds the rest at once, for the close to store.
    bool opened = false;
    bool updatesOff = false;
    quint64 open = 0;
    QList<Playable> batch;
    QList<Playable> all;
    all.reserve(files.size());
    for (const QString &file : files)
        all << playableOf(file);
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString &file = files.at(i);
        // Once the folder's open has failed (its files all rejected, the
        // queue before it back), or another open replaced it, none of its
        // files is opened or added any more.
        if (m_cancel || (m_closing && !opened)
            || (opened && (m_mediaPlayer.openFailedAt(open) || m_mediaPlayer.latestOpen() != open)))
            break;
        try {
            if (!opened) {
                QList<Playable> playables{all.at(i)};
                MediaPlayer::OpenOptions options = openOptions();
                // The rest of the folder, stored with the file from when it
                // plays (a close or a kill while they are being added keeps
                // them all).
                options.following = all.mid(i + 1);
                co_await m_mediaPlayer.open(std::move(playables), std::move(options));
                open = m_mediaPlayer.latestOpen();
                // The request is taken up as soon as the file plays (the
                // media-player service shows it from then on), within the
                // settle delay or after it.
                const auto plays = [this, open] {
                    return m_mediaPlayer.latestOpen() == open && !m_mediaPlayer.openFailedAt(open)
                        && !m_mediaPlayer.isOpenUnproven();
                };
                const auto takeUp = [outcome = m_outcome, plays] {
                    if (outcome && plays())
                        outcome->taken.complete(true);
                };
                const QMetaObject::Connection watching = connect(&m_mediaPlayer, &MediaPlayer::stateChanged, this, takeUp);
                const auto unwatch = qScopeGuard([watching] { disconnect(watching); });
                takeUp();
                const auto settled = steady_clock::now() + m_folderSettleDelay;
                while (steady_clock::now() < settled && !m_cancel && !m_closing && !m_mediaPlayer.openFailedAt(open))
                    co_await QCoro::sleepFor(std::min<milliseconds>(m_folderSettleDelay, milliseconds(20)));
                if (m_mediaPlayer.openFailedAt(open)) {
                    qCInfo(lcIntent).noquote() << "Intent: play: cannot play " + file + QLatin1Char('.');
                    // The next file replaces the queue before, once it is back.
                    const auto deadline = steady_clock::now() + seconds(10);
                    while (m_mediaPlayer.isQueueComingBack() && !m_cancel && !m_closing && steady_clock::now() < deadline)
                        co_await QCoro::sleepFor(milliseconds(20));
                    continue;
                }
                // A close stops a file that does not play yet; one that
                // plays is the folder's queue, to be stored whole.
                if (m_cancel || (m_closing && !plays()))
                    break;
                opened = true;
                // The additions to come are published in one step at the end.
                co_await m_mediaPlayer.disablePlayerPlaylistUpdates();
                updatesOff = true;
                if (m_outcome)
                    m_outcome->taken.complete(true);
            } else {
                batch << all.at(i);
                if (batch.size() >= kFolderBatch && !m_closing) {
                    QList<Playable> adding = std::exchange(batch, {});
                    co_await m_mediaPlayer.add(std::move(adding), open);
                }
            }
        } catch (...) {
            // The player went down with the program: nothing more to add.
            if (m_closing)
                break;
            platform::printError(lcIntent(), QStringLiteral("Intent.play: ") + file, std::current_exception());
        }
    }
    try {
        if (!batch.isEmpty() && !m_cancel && !m_mediaPlayer.openFailedAt(open)) {
            QList<Playable> adding = std::move(batch);
            co_await m_mediaPlayer.add(std::move(adding), open);
        }
        if (updatesOff)
            co_await m_mediaPlayer.enablePlayerPlaylistUpdates();
    } catch (...) {
        if (!m_closing)
            platform::printError(lcIntent(), QStringLiteral("Intent.play: ") + path, std::current_exception());
    }
    if (m_cancel || m_closing)
        co_return; // a newer request takes over, or the program ends
    const QString detail = QStringLiteral("none of its %1 audio file(s) could be played").arg(files.size());
    if (open == 0 || !opened || m_mediaPlayer.openFailedAt(open)) {
        report(Kind::OpenFailed, request, detail);
        co_return;
    }
    // Its files may still all fail as they come to play.
    reportWhenOpenFails(open, request, detail);
}

bool Intent::isPlaylistFile(const QByteArray &localPath)
{
    const QByteArray name = localPath.mid(localPath.lastIndexOf('/') + 1);
    const QByteArray extension = name.mid(name.lastIndexOf('.') + 1).toUpper();
    return name.contains('.') && (extension == "M3U" || extension == "M3U8");
}

Intent::PlaylistEntries Intent::playlistEntries(const QByteArray &playlistPath)
{
    // A list longer than this is no playlist of tracks.
    constexpr qint64 kLargestPlaylist = 64 * 1024 * 1024;
    constexpr int kDeepestNesting = 8;
    PlaylistEntries result;
    // The lists being read, by their canonical paths: a list named again
    // while it is read, however spelled, is skipped.
    QList<QByteArray> reading;
    std::function<void(const QByteArray &)> read = [&](const QByteArray &path) {
        const QByteArray canonical = canonicalPath(path);
        if (reading.contains(canonical) || reading.size() >= kDeepestNesting)
            return; // a list that names itself, or lists within lists without end
        QFile file(QFile::decodeName(path));
        // (Opened by its bytes: the name may be no UTF-8.)
        const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0 || !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            if (descriptor >= 0)
                ::close(descriptor);
            return;
        }
        QByteArray text = file.read(kLargestPlaylist);
        file.close();
        if (text.startsWith("\xEF\xBB\xBF"))
            text.remove(0, 3);
        // A .m3u8 is UTF-8; a .m3u that is not is in the legacy 8-bit
        // encoding of the system that wrote it.
        const QByteArray extension = path.mid(path.lastIndexOf('.') + 1).toUpper();
        const bool legacy = extension != "M3U8" && !platform::isUtf8(text);
        reading.append(canonical);
        const QByteArray folder = path.left(path.lastIndexOf('/') + 1);
        for (QByteArray line : text.split('\n')) {
            line = line.trimmed();
            if (line.startsWith("#EXT-X-"))
                result.segments = true;
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const QString written = legacy ? fromWindows1252(line) : QString::fromUtf8(line);
            // Where the entry may be, the first place that holds a file or a
            // folder taken: as written, then (in a legacy list) its text in
            // this system's encoding; a relative entry then with its
            // back-slashes as separators.
            QList<QByteArray> places;
            if (line.startsWith('/')) {
                places << line;
                if (legacy)
                    places << QFile::encodeName(written);
            } else {
                const platform::ClassifiedAddress address = platform::locateAddress(written);
                if (address.kind == platform::AddressKind::Network) {
                    result.entries << address.url.toString();
                    continue;
                }
                if (address.kind == platform::AddressKind::File || address.kind == platform::AddressKind::Folder) {
                    places << address.localPath;
                } else {
                    // A path relative to the playlist's folder.
                    places << folder + line;
                    if (legacy)
                        places << folder + QFile::encodeName(written);
                    if (line.contains('\\') && !isWindowsAbsolute(line)) {
                        places << folder + QByteArray(line).replace('\\', '/');
                        if (legacy)
                            places << folder + QFile::encodeName(QString(written).replace(u'\\', u'/'));
                    }
                }
            }
            QByteArray local;
            platform::LocalEntry entry = platform::LocalEntry::Missing;
            for (const QByteArray &place : std::as_const(places)) {
                entry = platform::localEntry(place);
                if (entry == platform::LocalEntry::File || entry == platform::LocalEntry::Folder) {
                    local = place;
                    break;
                }
            }
            if (local.isEmpty()) {
                result.missing << written;
            } else if (entry == platform::LocalEntry::Folder) {
                // As a launch of the folder queues it.
                const QStringList files = folderFiles(platform::exactLocalText(local));
                if (files.isEmpty())
                    result.silentFolders << written;
                result.entries << files;
            } else if (isPlaylistFile(local)) {
                read(local);
            } else {
                result.entries << platform::exactLocalText(local);
            }
        }
        reading.removeLast();
    };
    read(playlistPath);
    if (result.segments)
        result.entries.clear();
    return result;
}

QCoro::Task<> Intent::playPlaylistFile(QString path, QByteArray localPath, QString request)
{
    using Kind = actions::IntentFailure::Kind;
    const PlaylistEntries read = playlistEntries(localPath);
    if (read.segments) {
        // A stream's own list: libmpv plays it as the stream.
        co_await playFile(std::move(path), std::move(request));
        co_return;
    }
    for (const QString &missing : read.missing)
        qCWarning(lcIntent).noquote() << "Intent: play: " + request + QStringLiteral(": no such entry: ") + missing;
    for (const QString &folder : read.silentFolders)
        qCWarning(lcIntent).noquote() << "Intent: play: " + request + QStringLiteral(": no audio files in the folder: ")
                                              + folder;
    if (read.entries.isEmpty()) {
        const qsizetype written = read.missing.size() + read.silentFolders.size();
        if (written == 0)
            report(Kind::NoAudio, request, QStringLiteral("no entries in the playlist"));
        else if (read.silentFolders.isEmpty())
            report(Kind::NotFound, request, QStringLiteral("none of its %1 entries is there").arg(written));
        else
            report(Kind::NoAudio, request, QStringLiteral("no audio files in its %1 entries").arg(written));
        co_return;
    }
    QList<Playable> playables;
    playables.reserve(read.entries.size());
    for (const QString &entry : read.entries) {
        if (const Request classified = classify(entry); classified.kind == Request::Kind::Network) {
            const QString address = classified.url.toString();
            playables << Playable{address, address.mid(address.lastIndexOf(u'/') + 1), {}, {}};
        } else {
            playables << playableOf(entry);
        }
    }
    const QString detail = QStringLiteral("none of its %1 entries could be played").arg(playables.size());
    try {
        MediaPlayer::OpenOptions options = openOptions();
        co_await m_mediaPlayer.open(std::move(playables), std::move(options));
    } catch (...) {
        platform::printError(lcIntent(), QStringLiteral("Intent.play"), std::current_exception());
        report(Kind::OpenFailed, request, platform::describeError(std::current_exception()), false);
        co_return;
    }
    // Its entries may all fail as they come to play.
    const quint64 open = m_mediaPlayer.latestOpen();
    if (m_mediaPlayer.openFailedAt(open)) {
        report(Kind::OpenFailed, request, detail);
        co_return;
    }
    reportWhenOpenFails(open, request, detail);
}

QCoro::Task<> Intent::playNetwork(QUrl url, QString request)
{
    const QString address = url.toString();
    Playable playable;
    playable.uri = address;
    playable.title = address.mid(address.lastIndexOf(u'/') + 1);
    QList<Playable> playables{playable};
    MediaPlayer::OpenOptions options = openOptions();
    watchOpen(address, request);
    try {
        co_await m_mediaPlayer.open(std::move(playables), std::move(options));
    } catch (...) {
        stopWatching();
        report(actions::IntentFailure::Kind::OpenFailed, request, platform::describeError(std::current_exception()),
               false);
        throw;
    }
}

IntentQml *IntentQml::create(QQmlEngine *, QJSEngine *)
{
    static IntentQml *object = new IntentQml;
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

void IntentQml::play(const QString &request)
{
    platform::runDetached(Intent::instance().play(request), QStringLiteral("Intent.play"));
}
