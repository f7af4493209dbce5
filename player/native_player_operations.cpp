// The playback operations of the native player.
#include "player/native_player.h"

#include "player/errors.h"
#include "player/native/c_text.h"
#include "platform/async.h"
#include "platform/memory_release.h"
#include "platform/temp_file.h"

#include <QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <map>

namespace player {

namespace {

// Whether libmpv reads the address back unchanged from one line of a list
// file: no line break, no surrounding blanks (lines are trimmed), not empty,
// no comment mark, and absolute (relative lines are taken relative to the
// list file's folder).
bool fitsListLine(const QString &address)
{
    if (address.isEmpty() || address.contains(QLatin1Char('\n')) || address.contains(QLatin1Char('\r')))
        return false;
    if (address.front().isSpace() || address.back().isSpace() || address.startsWith(QLatin1Char('#')))
        return false;
    return address.startsWith(QLatin1Char('/')) || address.contains(QLatin1String("://"));
}

struct ShuffledPlaylist
{
    int playing = -1;
    QStringList names;
    QList<qsizetype> origins; // position of each name in the old queue, -1 when unknown
};

// Reads libmpv's playlist (on a worker thread) and matches each entry to the
// item of the old queue that was loaded under that address.
ShuffledPlaylist readPlaylist(std::shared_ptr<const MpvApi> mpv, mpv_handle *handle, QStringList oldUris)
{
    ShuffledPlaylist result;
    mpv_node node{};
    if (mpv->get_property(handle, "playlist", MPV_FORMAT_NODE, &node) < 0)
        return result;
    if (node.format == MPV_FORMAT_NODE_ARRAY && node.u.list) {
        const mpv_node_list *list = node.u.list;
        for (int k = 0; k < list->num; ++k) {
            const mpv_node &entry = list->values[k];
            if (entry.format != MPV_FORMAT_NODE_MAP || !entry.u.list)
                continue;
            const mpv_node_list *map = entry.u.list;
            for (int i = 0; i < map->num; ++i) {
                const QByteArray key(map->keys[i]);
                const mpv_node &value = map->values[i];
                if (key == "playing" && value.format == MPV_FORMAT_FLAG && value.u.flag == 1)
                    result.playing = k;
                else if (key == "filename" && value.format == MPV_FORMAT_STRING && value.u.string)
                    result.names << NativePlayer::sanitizeUri(QString::fromUtf8(value.u.string));
            }
        }
    }
    mpv->free_node_contents(&node);

    // Same address loaded several times: hand the old items out in order.
    QHash<QString, QList<qsizetype>> positions;
    for (qsizetype i = oldUris.size() - 1; i >= 0; --i)
        positions[NativePlayer::sanitizeUri(oldUris[i])].append(i);
    result.origins.reserve(result.names.size());
    for (const QString &name : std::as_const(result.names)) {
        auto it = positions.find(name);
        if (it == positions.end() || it->isEmpty())
            result.origins << -1;
        else
            result.origins << it->takeLast();
    }
    return result;
}

// How many addresses go into one list file: libmpv holds its lock while
// it adds a list's entries (some microseconds each), and every synchronous
// call of the window's thread waits for it meanwhile; a long queue goes in
// slices of a few milliseconds each, the event loop running between them.
constexpr qsizetype kListFileSlice = 2000;

// How long a seek waits for libmpv to leave an item it unloads.
constexpr std::chrono::milliseconds kHeldSeekBound{3000};

// The addresses as libmpv gets them, and, when all of them fit on lines of
// a list file, the paths of new private list files holding them in slices.
struct PreparedQueue
{
    QStringList addresses;
    QStringList listFiles; // empty: load item by item
};

PreparedQueue prepareQueue(const QStringList &uris)
{
    PreparedQueue prepared;
    prepared.addresses.reserve(uris.size());
    bool oneByOne = false;
    for (const QString &uri : uris) {
        const QString address = NativePlayer::sanitizeUri(uri);
        // A descriptor address, or one that a list line cannot carry.
        if (uri.startsWith(QLatin1String("fd://")) || !fitsListLine(address))
            oneByOne = true;
        prepared.addresses << address;
    }
    if (oneByOne)
        return prepared;
    for (qsizetype first = 0; first < prepared.addresses.size(); first += kListFileSlice) {
        QByteArray content;
        const qsizetype end = std::min(first + kListFileSlice, prepared.addresses.size());
        for (qsizetype i = first; i < end; ++i) {
            content += prepared.addresses.at(i).toUtf8();
            content += '\n';
        }
        // Without list files the items are loaded one by one.
        QString path;
        try {
            path = platform::createTempFile();
        } catch (const std::exception &error) {
            qWarning("cannot create a playlist file, loading item by item: %s", error.what());
            path.clear();
        }
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(content) != content.size()) {
            if (!path.isEmpty()) {
                qWarning("cannot write the playlist file %s, loading item by item", qPrintable(path));
                file.close();
                QFile::remove(path);
            }
            for (const QString &written : std::as_const(prepared.listFiles))
                QFile::remove(written);
            prepared.listFiles.clear();
            return prepared;
        }
        prepared.listFiles << path;
    }
    return prepared;
}

void removeListFile(const QString &path)
{
    if (!QFile::remove(path))
        qWarning("cannot delete the playlist file %s", qPrintable(path));
}

// Deletes the list files when loading ends, however it ends.
struct ListFileRemover
{
    QStringList paths;
    ~ListFileRemover()
    {
        for (const QString &path : std::as_const(paths))
            removeListFile(path);
    }
};


QString word(const char *text) { return QString::fromUtf8(text); }
QString word(const QString &text) { return text; }

// The words of a libmpv command. (Built outside the coroutines: GCC 12
// mishandles brace lists inside co_await expressions.)
template<typename... Words>
QStringList words(const Words &...list)
{
    QStringList result;
    result.reserve(sizeof...(list));
    (result.append(word(list)), ...);
    return result;
}

} // namespace

void NativePlayer::refuseOutOfRange(const char *name, int index, int size) const
{
    if (index < 0 || index >= size)
        throw RangeError(QStringLiteral("RangeError (%1): Invalid value: Not in inclusive range 0..%2: %3")
                             .arg(QLatin1String(name))
                             .arg(size - 1)
                             .arg(index));
}

QCoro::Task<> NativePlayer::open(Playable playable, bool play)
{
    auto guard = co_await begin(true);
    QList<Media> list;
    int index = 0;
    if (const auto *media = std::get_if<Media>(&playable)) {
        list.append(*media);
    } else {
        const auto &playlist = std::get<Playlist>(playable);
        list = playlist.medias;
        index = playlist.index;
        if (!list.isEmpty())
            refuseOutOfRange("index", index, int(list.size()));
    }
    m_medias = list;
    // What libmpv reports from now on about the queue it holds is of a
    // queue replaced, until the new one is in.
    forgetEntries();
    update({.playlist = Playlist{list, index}});
    publish(channels().playlist, state().playlist);

    co_await stopUnlocked(true, true);
    co_await setPropertyFlag(QStringLiteral("pause"), true);

    co_await loadUpTo(windowEnd(index));

    if (play) {
        m_isPlayingStateChangeAllowed = true;
        co_await setPropertyFlag(QStringLiteral("pause"), false);
        update({.playing = true});
        publish(channels().playing, true);
    }
    if (!list.isEmpty())
        co_await setPropertyInt64(QStringLiteral("playlist-pos"), index);
}

QCoro::Task<> NativePlayer::loadItems(QStringList uris)
{
    if (uris.isEmpty())
        co_return;
    // Classifying and writing a long queue happens on a worker thread.
    QFuture<PreparedQueue> preparing = QtConcurrent::run([uris] { return prepareQueue(uris); });
    PreparedQueue prepared = co_await preparing;
    const QString append = QString::fromLatin1("append");
    if (prepared.listFiles.isEmpty()) {
        const QString loadfile = QString::fromLatin1("loadfile");
        for (const QString &address : prepared.addresses) {
            co_await commandAsync(words(loadfile, address, append));
            noteFirstEntry();
        }
        co_return;
    }
    // The queue through the private list files, a slice per command, each
    // deleted as soon as libmpv has read it; the addresses are in the files.
    prepared.addresses = {};
    ListFileRemover remover{prepared.listFiles};
    while (!remover.paths.isEmpty()) {
        const QString path = remover.paths.first();
        co_await commandAsync(words("loadlist", path, append));
        noteFirstEntry();
        remover.paths.removeFirst();
        removeListFile(path);
    }
    // Preparing the slices passed through every address's text twice (its
    // line and the list read back): once the queue is in, the allocator is
    // asked to give back what they left free.
    if (uris.size() >= kListFileSlice)
        platform::FreedMemoryRelease::releaseAfterQuiet();
}

NativePlayer::QueueWindow &NativePlayer::queueWindow()
{
    static QueueWindow window;
    return window;
}

qsizetype NativePlayer::windowEnd(qsizetype index) const
{
    const qsizetype size = m_medias.size();
    const QueueWindow &window = queueWindow();
    if (size <= window.whole)
        return size;
    return std::min(size, std::max<qsizetype>(index, 0) + 1 + window.ahead);
}

QCoro::Task<> NativePlayer::loadUpTo(qsizetype end)
{
    end = std::min(end, m_medias.size());
    if (end <= m_loaded)
        co_return;
    QStringList uris;
    uris.reserve(end - m_loaded);
    for (qsizetype i = m_loaded; i < end; ++i)
        uris << std::as_const(m_medias)[i].uri();
    // Counted as held from now: the commands that follow go to libmpv after
    // the ones that add these items.
    m_loaded = end;
    co_await loadItems(std::move(uris));
}

bool NativePlayer::wantsMoreAhead(qsizetype index) const
{
    return m_loaded < m_medias.size() && m_loaded - std::max<qsizetype>(index, 0) - 1 < queueWindow().margin;
}

QCoro::Task<> NativePlayer::keepAhead()
{
    const qsizetype index = state().playlist.index;
    if (wantsMoreAhead(index))
        co_await loadUpTo(windowEnd(index));
}

QCoro::Task<> NativePlayer::extendWindow(std::shared_ptr<bool> alive)
{
    auto guard = co_await lock().lock();
    if (!*alive)
        co_return;
    m_extending = false;
    if (m_disposed)
        co_return;
    co_await keepAhead();
}

QCoro::Task<> NativePlayer::stop()
{
    co_await stop(true, false, true);
}

QCoro::Task<> NativePlayer::stop(bool notify, bool open, bool synchronized)
{
    auto guard = co_await begin(synchronized);
    co_await stopUnlocked(notify, open);
}

QCoro::Task<> NativePlayer::stopUnlocked(bool notify, bool open)
{
    m_shuffleEnabled = false;
    m_isPlayingStateChangeAllowed = false;
    m_isBufferingStateChangeAllowed = false;
    co_await commandAsync(words(QString::fromLatin1("stop")));
    co_await commandAsync(words(QString::fromLatin1("playlist-clear")));
    co_await commandAsync(words(QString::fromLatin1("playlist-play-index"), QString::fromLatin1("none")));
    m_loaded = 0;
    forgetEntries();

    // libmpv holds no queue now, and neither does the player (open sets its
    // new queue itself).
    if (!open)
        m_medias = {};
    resetAfterStop(notify, open);
}

void NativePlayer::resetAfterStop(bool notify, bool open)
{
    const PlayerState current = state();
    PlayerState reset;
    reset.volume = current.volume;
    reset.rate = current.rate;
    reset.pitch = current.pitch;
    reset.playlistMode = current.playlistMode;
    reset.audioDevice = current.audioDevice;
    reset.audioDevices = current.audioDevices;
    reset.shuffle = m_shuffleEnabled;
    // The stop of an open keeps the queue the open has just set: the state
    // holds it from the open's start. (Emptied here, it came back only with
    // libmpv's report of the playing item, which may come after the open
    // has returned; a caller that read the state meanwhile found no queue,
    // and a queue equal to the one reported before is not reported again.)
    if (open)
        reset.playlist = current.playlist;
    setState(reset);

    if (!notify)
        return;
    if (!open)
        publish(channels().playlist, Playlist{});
    publish(channels().playing, false);
    publish(channels().completed, false);
    publish(channels().position, Duration(0));
    publish(channels().duration, Duration(0));
    publish(channels().buffering, false);
    publish(channels().buffer, Duration(0));
    publish(channels().shuffle, m_shuffleEnabled);
    publish(channels().videoParams, VideoParams{});
    publish(channels().track, Track{});
    publish(channels().tracks, Tracks{});
    publish(channels().width, std::optional<qint64>());
    publish(channels().height, std::optional<qint64>());
    publish(channels().subtitle, QStringList{QString(), QString()});
}

QCoro::Task<> NativePlayer::play(bool synchronized)
{
    auto guard = co_await begin(synchronized);
    co_await playUnlocked();
}

QCoro::Task<> NativePlayer::playUnlocked(int restartIndex)
{
    update({.playing = true});
    publish(channels().playing, true);
    m_isPlayingStateChangeAllowed = true;
    if (state().completed)
        co_await restartUnlocked(restartIndex);
    co_await setPropertyFlag(QStringLiteral("pause"), false);
}

// After the end of the queue libmpv holds its last item at the end, or it has
// gone on to items appended since, or is leaving that item for them this very
// moment: the item is started from its beginning by choosing it again, never
// by a seek. A seek that reaches libmpv 0.35 while it unloads an item that
// played to its end makes it abort the process (it takes the seek for one
// into the ending item and forgets that the item is over).
QCoro::Task<> NativePlayer::restartUnlocked(int index)
{
    update({.completed = false});
    publish(channels().completed, false);
    co_await commandAsync(words(QString::fromLatin1("playlist-play-index"), QString::number(index)));
}

QCoro::Task<> NativePlayer::pause(bool synchronized)
{
    auto guard = co_await begin(synchronized);
    update({.playing = false});
    publish(channels().playing, false);
    m_isPlayingStateChangeAllowed = state().playing;
    m_isBufferingStateChangeAllowed = false;
    co_await setPropertyFlag(QStringLiteral("pause"), true);
}

QCoro::Task<> NativePlayer::playOrPause()
{
    auto guard = co_await begin(true);
    const bool playing = !state().playing;
    update({.playing = playing});
    publish(channels().playing, playing);
    m_isPlayingStateChangeAllowed = playing;
    m_isBufferingStateChangeAllowed = false;
    if (state().completed)
        co_await restartUnlocked(0);
    // Set, not toggled: at the end of the queue libmpv is not paused though
    // nothing plays, and a toggle would pause it while playing is published.
    co_await setPropertyFlag(QStringLiteral("pause"), !playing);
}

QCoro::Task<> NativePlayer::add(Media media)
{
    auto guard = co_await begin(true);
    QList<Media> medias = m_medias;
    medias << media;
    m_medias = medias;
    update({.playlist = state().playlist.copyWith(medias)});
    publish(channels().playlist, state().playlist);
    // libmpv gets the item when it holds the queue up to it.
    if (m_loaded + 1 == medias.size() && windowEnd(state().playlist.index) == medias.size()) {
        m_loaded = medias.size();
        co_await commandAsync(words(QString::fromLatin1("loadfile"), sanitizeUri(media.uri()), QStringLiteral("append")));
        noteFirstEntry();
    }
}

QCoro::Task<> NativePlayer::addAll(QList<Media> added)
{
    if (added.isEmpty())
        co_return;
    auto guard = co_await begin(true);
    QList<Media> medias = m_medias;
    medias << added;
    m_medias = medias;
    update({.playlist = state().playlist.copyWith(medias)});
    publish(channels().playlist, state().playlist);
    // As open() loads a queue: list files, as much as the window takes.
    co_await loadUpTo(windowEnd(state().playlist.index));
}

QCoro::Task<> NativePlayer::remove(int index)
{
    auto guard = co_await begin(true);
    const int n = int(m_medias.size());
    refuseOutOfRange("index", index, n);
    const int c = state().playlist.index;
    const PlaylistMode mode = state().playlistMode;
    QList<Media> medias = m_medias;
    medias.removeAt(index);
    m_medias = medias;
    if (index == c && n == index + 1 && mode != PlaylistMode::loop) {
        update({.playlist = Playlist{medias, n >= 2 ? n - 2 : 0}, .playing = false, .completed = true});
        publish(channels().playing, false);
        publish(channels().completed, true);
    } else if (index == c && n == index + 1) {
        update({.playlist = Playlist{medias, 0}, .completed = true});
        publish(channels().completed, true);
    } else {
        update({.playlist = Playlist{medias, index < c ? c - 1 : c}});
    }
    publish(channels().playlist, state().playlist);
    if (index < m_loaded) {
        --m_loaded;
        co_await commandAsync(words(QString::fromLatin1("playlist-remove"), QString::number(index)));
    }
    co_await keepAhead();
}

QCoro::Task<> NativePlayer::next(bool synchronized)
{
    auto guard = co_await begin(synchronized);
    const PlaylistMode mode = state().playlistMode;
    if (mode != PlaylistMode::loop && state().playlist.index + 1 == state().playlist.medias.size())
        co_return;
    co_await keepAhead();
    co_await playUnlocked();
    co_await commandAsync(words(QString::fromLatin1("playlist-next")));
}

QCoro::Task<> NativePlayer::previous(bool synchronized)
{
    auto guard = co_await begin(synchronized);
    const PlaylistMode mode = state().playlistMode;
    if (mode != PlaylistMode::loop && state().playlist.index == 0)
        co_return;
    // From the first item libmpv goes round to the last one it holds.
    if (state().playlist.index == 0)
        co_await loadUpTo(m_medias.size());
    co_await playUnlocked();
    co_await commandAsync(words(QString::fromLatin1("playlist-prev")));
}

QCoro::Task<> NativePlayer::jump(int index)
{
    auto guard = co_await begin(true);
    refuseOutOfRange("index", index, int(m_medias.size()));
    co_await loadUpTo(windowEnd(index));
    // After the end the chosen item is started by playUnlocked (libmpv keeps
    // a choice of the item it holds for one that changes nothing).
    const bool restarts = state().completed;
    co_await playUnlocked(index);
    if (!restarts)
        co_await setPropertyInt64(QStringLiteral("playlist-pos"), index);
}

QCoro::Task<> NativePlayer::move(int from, int to)
{
    auto guard = co_await begin(true);
    const int n = int(m_medias.size());
    refuseOutOfRange("from", from, n);
    refuseOutOfRange("to", to, n + 1); // n: to the end
    // libmpv moves the item among those it holds: both places first.
    co_await loadUpTo(std::max(from, to) + 1);
    // The moved item lands just before the item that was at `to`.
    std::map<double, Media> keyed;
    for (int i = 0; i < n; ++i)
        if (i != from)
            keyed.emplace(double(i), m_medias[i]);
    keyed.emplace(double(to) - 0.5, m_medias[from]);
    QList<Media> medias;
    medias.reserve(n);
    for (auto &[key, media] : keyed)
        medias << media;
    m_medias = medias;
    update({.playlist = state().playlist.copyWith(medias)});
    publish(channels().playlist, state().playlist);
    co_await commandAsync(words(QString::fromLatin1("playlist-move"), QString::number(from), QString::number(to)));
}

QCoro::Task<> NativePlayer::seek(Duration position, bool synchronized)
{
    auto guard = co_await begin(synchronized);
    co_await seekUnlocked(position);
}

QCoro::Task<> NativePlayer::seekUnlocked(Duration position)
{
    // A seek that reaches libmpv while it leaves an item (its unload, and
    // the teardown after it) makes it keep playing that item, and libmpv
    // 0.35 aborts the process right after: the seek is sent once libmpv has
    // started the next item or gone idle, or after a bound should neither
    // be reported (the player's lock is held meanwhile).
    if (m_unloading) {
        const Completer<bool> unloading = *m_unloading;
        try {
            co_await platform::withTimeout(
                [](Completer<bool> left) -> QCoro::Task<> { co_await left; }(unloading), kHeldSeekBound);
        } catch (const platform::TimeoutError &) {
            qWarning("seek: libmpv has not left the unloaded item after %lld ms; seeking now",
                     static_cast<long long>(kHeldSeekBound.count()));
        }
    }
    co_await commandAsync(words(QString::fromLatin1("seek"), secondsText(position, 4), QString::fromLatin1("absolute")));
    update({.completed = false});
    publish(channels().completed, false);
}

QCoro::Task<> NativePlayer::setPlaylistMode(PlaylistMode mode)
{
    auto guard = co_await begin(true);
    const QString yes = QStringLiteral("yes"), no = QStringLiteral("no");
    // (No conditional expressions inside co_await: GCC 12 destroys their
    // temporaries twice.)
    const QString loopFile = mode == PlaylistMode::single ? yes : no;
    const QString loopPlaylist = mode == PlaylistMode::loop ? yes : no;
    co_await setPropertyString(QStringLiteral("loop-file"), loopFile);
    co_await setPropertyString(QStringLiteral("loop-playlist"), loopPlaylist);
    update({.playlistMode = mode});
    publish(channels().playlistMode, mode);
}

QCoro::Task<> NativePlayer::setVolume(double volume)
{
    auto guard = co_await begin(true);
    co_await setPropertyDouble(QStringLiteral("volume"), volume);
}

QCoro::Task<> NativePlayer::setRate(double rate)
{
    auto guard = co_await begin(true);
    if (!(rate > 0))
        throw ArgumentError(QStringLiteral("rate"), QStringLiteral("Must be greater than 0.0"), QString::number(rate));
    update({.rate = rate});
    publish(channels().rate, rate);
    if (configuration().pitch) {
        co_await setPropertyFlag(QStringLiteral("audio-pitch-correction"), false);
        co_await setPropertyString(QStringLiteral("af"), QStringLiteral("scaletempo:scale=%1")
                                                             .arg(QString::number(state().rate / state().pitch, 'f', 8)));
    } else {
        co_await setPropertyDouble(QStringLiteral("speed"), rate);
    }
}

QCoro::Task<> NativePlayer::setPitch(double pitch)
{
    auto guard = co_await begin(true);
    if (!configuration().pitch)
        throw ArgumentError(QString(), QStringLiteral("[PlayerConfiguration.pitch] is false"));
    if (!(pitch > 0))
        throw ArgumentError(QStringLiteral("pitch"), QStringLiteral("Must be greater than 0.0"), QString::number(pitch));
    update({.pitch = pitch});
    publish(channels().pitch, pitch);
    co_await setPropertyFlag(QStringLiteral("audio-pitch-correction"), false);
    co_await setPropertyDouble(QStringLiteral("speed"), pitch);
    co_await setPropertyString(QStringLiteral("af"), QStringLiteral("scaletempo:scale=%1")
                                                         .arg(QString::number(state().rate / state().pitch, 'f', 8)));
}

QCoro::Task<> NativePlayer::setShuffle(bool shuffle)
{
    auto guard = co_await begin(true);
    if (shuffle == m_shuffleEnabled)
        co_return;
    m_shuffleEnabled = shuffle;
    m_isPlaylistStateChangeAllowed = false;
    // libmpv shuffles (and restores) what it holds: the whole queue.
    co_await loadUpTo(m_medias.size());
    const char *shuffleCommand = shuffle ? "playlist-shuffle" : "playlist-unshuffle";
    co_await commandAsync(words(shuffleCommand));

    QStringList oldUris;
    oldUris.reserve(m_medias.size());
    for (const Media &media : std::as_const(m_medias))
        oldUris << media.uri();
    // Read on a worker thread: a long playlist must not stall the event loop.
    QFuture<ShuffledPlaylist> reading =
        QtConcurrent::run([mpv = m_mpv, handle = m_handle, oldUris] { return readPlaylist(mpv, handle, oldUris); });
    const ShuffledPlaylist read = co_await reading;
    QList<Media> medias;
    medias.reserve(read.names.size());
    for (qsizetype i = 0; i < read.names.size(); ++i) {
        // The item that was loaded under this address keeps its extras,
        // headers and positions, whatever form its address had.
        const qsizetype origin = read.origins[i];
        medias << (origin >= 0 ? m_medias[origin] : Media(read.names[i]));
    }
    update({.playlist = Playlist{medias, read.playing}, .shuffle = m_shuffleEnabled});
    publish(channels().playlist, state().playlist);
    publish(channels().shuffle, m_shuffleEnabled);
    m_medias = medias;
    m_isPlaylistStateChangeAllowed = true;
}

} // namespace player
