// Turning libmpv's events into the player's state and channels.
#include "player/native_player.h"

#include "player/native/c_text.h"
#include "player/native/fallback_bitrate_handler.h"
#include "platform/async.h"

#include <QDebug>
#include <QTimer>

#include <cmath>

namespace player {

namespace {

Duration fromSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        return Duration(0);
    return Duration(qint64(std::trunc(seconds * 1e6)));
}

QString nodeText(const mpv_node &node)
{
    return node.format == MPV_FORMAT_STRING && node.u.string ? toText(node.u.string) : QString();
}

// Calls fn(key, value) for each entry of a node map.
template<typename Fn>
void forEachEntry(const mpv_node &map, Fn fn)
{
    if (map.format != MPV_FORMAT_NODE_MAP || !map.u.list)
        return;
    const mpv_node_list *list = map.u.list;
    for (int i = 0; i < list->num; ++i)
        if (list->keys && list->keys[i])
            fn(QByteArray(list->keys[i]), list->values[i]);
}

template<typename Fn>
void forEachElement(const mpv_node &array, Fn fn)
{
    if (array.format != MPV_FORMAT_NODE_ARRAY || !array.u.list)
        return;
    const mpv_node_list *list = array.u.list;
    for (int i = 0; i < list->num; ++i)
        fn(list->values[i]);
}

} // namespace

QCoro::Task<> NativePlayer::handler(mpv_event *event)
{
    const mpv_event_id id = event->event_id;

    // Phase A: before and after initialisation.
    if (id == MPV_EVENT_PROPERTY_CHANGE) {
        auto *property = static_cast<mpv_event_property *>(event->data);
        const QByteArray name(property->name);
        if (name == "idle-active" && property->format == MPV_FORMAT_FLAG) {
            m_idleReported = true;
            completeInitialization();
        } else if (name == "audio-device" && property->format == MPV_FORMAT_NODE) {
            const auto &node = *static_cast<mpv_node *>(property->data);
            if (node.format == MPV_FORMAT_STRING) {
                update({.audioDevice = AudioDevice{nodeText(node), QString()}});
                publish(channels().audioDevice, state().audioDevice);
            }
        } else if (name == "audio-device-list" && property->format == MPV_FORMAT_NODE) {
            const auto &node = *static_cast<mpv_node *>(property->data);
            if (node.format == MPV_FORMAT_NODE_ARRAY) {
                QList<AudioDevice> devices;
                forEachElement(node, [&](const mpv_node &element) {
                    if (element.format != MPV_FORMAT_NODE_MAP)
                        return;
                    AudioDevice device;
                    forEachEntry(element, [&](const QByteArray &key, const mpv_node &value) {
                        if (value.format != MPV_FORMAT_STRING)
                            return;
                        if (key == "name")
                            device.name = nodeText(value);
                        else if (key == "description")
                            device.description = nodeText(value);
                    });
                    devices << device;
                });
                update({.audioDevices = devices});
                publish(channels().audioDevices, devices);
            }
        }
    }
    if (id == MPV_EVENT_IDLE) {
        m_idleEntered = true;
        completeInitialization();
    }
    // libmpv has left the item it unloaded.
    if (id == MPV_EVENT_IDLE || id == MPV_EVENT_START_FILE)
        releaseHeldSeeks();
    if (id == MPV_EVENT_SET_PROPERTY_REPLY || id == MPV_EVENT_COMMAND_REPLY) {
        auto &pending = id == MPV_EVENT_SET_PROPERTY_REPLY ? m_pendingPropertyReplies : m_pendingCommandReplies;
        const qint64 requestId = qint64(event->reply_userdata);
        if (auto it = pending.find(requestId); it != pending.end()) {
            Completer<int> reply = it.value();
            pending.erase(it);
            reply.complete(event->error);
        } else {
            qWarning().noquote() << (id == MPV_EVENT_SET_PROPERTY_REPLY
                                         ? "Warning: Received MPV_EVENT_SET_PROPERTY_REPLY with unregistered ID"
                                         : "Warning: Received MPV_EVENT_COMMAND_REPLY with unregistered ID")
                                 << requestId;
        }
    }
    if (!m_initialized.isCompleted())
        co_return;

    // Phase B: once initialised.
    logError(event->error, QStringLiteral("event:%1 0x%2").arg(int(id)).arg(quintptr(event->data), 0, 16));

    switch (id) {
    case MPV_EVENT_START_FILE:
        if (const auto *start = static_cast<const mpv_event_start_file *>(event->data))
            m_startedEntry = start->playlist_entry_id;
        // The new item's length is not known until it has been loaded; the
        // previous item's must not stand for it meanwhile.
        update({.duration = Duration(0)});
        publish(channels().duration, Duration(0));
        // The item starting is current from now on: libmpv reports its
        // place later than this event, and the playing state below would
        // meanwhile be taken for the item before (just ended).
        if (holdsEntry(m_startedEntry)) {
            const int index = playlistIndexOfEntry(m_startedEntry);
            if (index >= 0 && index < m_medias.size() && index != state().playlist.index)
                handlePlayingPosition(index);
        }
        if (m_isPlayingStateChangeAllowed) {
            // At the end of the queue libmpv pauses on its last item; one
            // appended since that it goes on to would stay paused there
            // while it is published as playing.
            const bool pausedAtTheEnd = state().completed;
            update({.playing = true, .completed = false});
            publish(channels().playing, true);
            publish(channels().completed, false);
            if (pausedAtTheEnd)
                platform::runDetached(setPropertyFlag(QStringLiteral("pause"), false), QStringLiteral("NativePlayer: play on"));
        }
        update({.buffering = true});
        publish(channels().buffering, true);
        break;
    case MPV_EVENT_FILE_LOADED:
        handleFileLoaded();
        // Passed on for an item of the queue held now only: the event may
        // be of a queue that was replaced after libmpv loaded its item.
        if (holdsEntry(m_startedEntry)) {
            ItemLoaded loaded;
            loaded.entry = m_startedEntry;
            loaded.index = playlistIndexOfEntry(m_startedEntry);
            if (loaded.index >= 0 && loaded.index < m_medias.size()) {
                loaded.media = std::as_const(m_medias)[loaded.index];
                publish(channels().itemLoaded, loaded);
            }
        }
        break;
    case MPV_EVENT_END_FILE: {
        // An item that could not be loaded (missing, empty or not audio, an
        // address that does not answer): nothing plays now. If libmpv goes on
        // with another item, its start sets playing and buffering again.
        const auto *end = static_cast<const mpv_event_end_file *>(event->data);
        // (An item of a queue replaced since is not reported: the queue's
        // item at its place now is another.)
        if (end && end->reason == MPV_END_FILE_REASON_ERROR && holdsEntry(end->playlist_entry_id)) {
            m_isBufferingStateChangeAllowed = false;
            update({.playing = false, .buffering = false});
            publish(channels().playing, false);
            publish(channels().buffering, false);
            // Named by its entry: libmpv may have gone on to the next item
            // already, and its error messages come after that.
            ItemFailure failure;
            failure.entry = end->playlist_entry_id;
            failure.index = playlistIndexOfEntry(end->playlist_entry_id);
            if (failure.index >= 0 && failure.index < m_medias.size())
                failure.media = std::as_const(m_medias)[failure.index];
            failure.error = m_mpv->errorText(end->error);
            if (!failure.media.uri().isEmpty())
                publish(channels().itemFailed, failure);
        }
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        auto *property = static_cast<mpv_event_property *>(event->data);
        const QString name = QString::fromUtf8(property->name);
        if (name == QLatin1String("duration") && property->format == MPV_FORMAT_DOUBLE) {
            const Duration duration = fromSeconds(*static_cast<double *>(property->data));
            update({.duration = duration});
            publish(channels().duration, duration);
            co_await handleDuration(duration);
        } else {
            handlePropertyChange(property);
        }
        // Listeners registered through observeProperty.
        if (property->format == MPV_FORMAT_NONE && propertyListeners.contains(name)) {
            const PropertyListener listener = propertyListeners.value(name);
            if (char *text = m_mpv->get_property_string(m_handle, property->name)) {
                const QString value = toText(text);
                m_mpv->free(text);
                try {
                    co_await listener(value);
                } catch (...) {
                    platform::printError(QStringLiteral("property listener %1").arg(name), std::current_exception());
                }
            }
        }
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        auto *message = static_cast<mpv_event_log_message *>(event->data);
        handleLogMessage(toText(message->prefix).trimmed(), toText(message->level).trimmed(),
                         toText(message->text).trimmed());
        break;
    }
    case MPV_EVENT_HOOK: {
        auto *hook = static_cast<mpv_event_hook *>(event->data);
        const QByteArray name(hook->name);
        if (name == "on_load")
            co_await onLoad(hook->id);
        else if (name == "on_unload")
            co_await onUnload(hook->id);
        break;
    }
    default:
        break;
    }
}

// Handles one event, noting that it runs so that dispose can wait for it.
QCoro::Task<> NativePlayer::dispatch(mpv_event *event)
{
    ++m_handlersRunning;
    std::exception_ptr failure;
    try {
        co_await handler(event);
    } catch (...) {
        failure = std::current_exception();
    }
    if (--m_handlersRunning == 0) {
        if (auto done = std::exchange(m_handlerDone, std::nullopt))
            done->complete(true);
    }
    if (failure)
        std::rethrow_exception(failure);
}

// The player is ready once creation has finished and libmpv has reported
// "idle-active". That report reads true from the start, while the core may
// still be loading its scripts; a queue loaded then would start at its first
// item whatever index was chosen. So readiness also waits for the core's
// idle event, which comes once it has entered its idle loop, but only for a
// while: libmpv does not promise that event.
void NativePlayer::completeInitialization()
{
    if (m_initialized.isCompleted() || !m_idleReported || !m_creation.isCompleted())
        return;
    if (!m_idleEntered && !m_idleWaitExpired) {
        if (!m_idleWaitStarted) {
            m_idleWaitStarted = true;
            QTimer::singleShot(readyIdleEventWait, QCoreApplication::instance(), [this, alive = m_alive] {
                if (!*alive)
                    return;
                m_idleWaitExpired = true;
                completeInitialization();
            });
        }
        return;
    }
    m_initialized.complete(true);
}

void NativePlayer::handlePropertyChange(mpv_event_property *property)
{
    const QByteArray name(property->name);
    const mpv_format format = property->format;
    void *data = property->data;
    auto flag = [&] { return *static_cast<int *>(data) == 1; };
    auto real = [&] { return *static_cast<double *>(data); };
    auto node = [&]() -> const mpv_node & { return *static_cast<mpv_node *>(data); };

    if (name == "pause" && format == MPV_FORMAT_FLAG) {
        const bool playing = !flag();
        if (m_isPlayingStateChangeAllowed) {
            update({.playing = playing});
            publish(channels().playing, playing);
        }
    } else if (name == "core-idle" && format == MPV_FORMAT_FLAG) {
        if (!flag()) {
            update({.buffering = false});
            publish(channels().buffering, false);
        } else if (m_isBufferingStateChangeAllowed) {
            update({.buffering = true});
            publish(channels().buffering, true);
        }
        m_isBufferingStateChangeAllowed = true;
    } else if (name == "paused-for-cache" && format == MPV_FORMAT_FLAG) {
        update({.buffering = flag()});
        publish(channels().buffering, flag());
    } else if (name == "demuxer-cache-time" && format == MPV_FORMAT_DOUBLE) {
        update({.buffer = fromSeconds(real())});
        publish(channels().buffer, state().buffer);
    } else if (name == "cache-buffering-state" && format == MPV_FORMAT_DOUBLE) {
        update({.bufferingPercentage = real()});
        publish(channels().bufferingPercentage, real());
    } else if (name == "time-pos" && format == MPV_FORMAT_DOUBLE) {
        update({.position = fromSeconds(real())});
        publish(channels().position, state().position);
    } else if (name == "playlist-playing-pos" && format == MPV_FORMAT_INT64) {
        handlePlayingPosition(*static_cast<int64_t *>(data));
    } else if (name == "volume" && format == MPV_FORMAT_DOUBLE) {
        update({.volume = real()});
        publish(channels().volume, real());
    } else if (name == "audio-params" && format == MPV_FORMAT_NODE) {
        if (node().format != MPV_FORMAT_NODE_MAP)
            return;
        AudioParams params;
        forEachEntry(node(), [&](const QByteArray &key, const mpv_node &value) {
            if (value.format == MPV_FORMAT_STRING) {
                if (key == "format")
                    params.format = nodeText(value);
                else if (key == "channels")
                    params.channels = nodeText(value);
                else if (key == "hr-channels")
                    params.hrChannels = nodeText(value);
            } else if (value.format == MPV_FORMAT_INT64) {
                if (key == "samplerate")
                    params.sampleRate = value.u.int64;
                else if (key == "channel-count")
                    params.channelCount = value.u.int64;
            }
        });
        update({.audioParams = params});
        publish(channels().audioParams, params);
    } else if (name == "audio-bitrate" && format == MPV_FORMAT_DOUBLE) {
        handleAudioBitrate(real());
    } else if (name == "track-list" && format == MPV_FORMAT_NODE) {
        handleTrackList(node());
    } else if ((name == "sub-text" || name == "secondary-sub-text") && format == MPV_FORMAT_NODE) {
        if (node().format != MPV_FORMAT_STRING)
            return;
        QStringList subtitle = state().subtitle;
        while (subtitle.size() < 2)
            subtitle << QString();
        subtitle[name == "sub-text" ? 0 : 1] = nodeText(node());
        update({.subtitle = subtitle});
        publish(channels().subtitle, subtitle);
    } else if (name == "eof-reached" && format == MPV_FORMAT_FLAG) {
        if (!flag())
            return;
        if (m_isPlayingStateChangeAllowed) {
            update({.playing = false, .completed = true});
            publish(channels().playing, false);
            publish(channels().completed, true);
        }
        update({.buffering = false, .track = Track(), .tracks = Tracks()});
        publish(channels().buffering, false);
        publish(channels().tracks, Tracks());
        publish(channels().track, Track());
    } else if (name == "video-params" && format == MPV_FORMAT_NODE) {
        handleVideoParams(node());
    }
}

// The line the player writes into libmpv's log as libmpv loads an item,
// followed by the item's entry.
static const QLatin1String kItemLine("sonarell: loading entry ");

namespace {

// libmpv's log levels, from the most severe.
int logRank(QStringView level)
{
    static const QStringList levels{QStringLiteral("fatal"), QStringLiteral("error"), QStringLiteral("warn"),
                                    QStringLiteral("info"),  QStringLiteral("status"), QStringLiteral("v"),
                                    QStringLiteral("debug"), QStringLiteral("trace")};
    const qsizetype rank = levels.indexOf(level);
    return rank < 0 ? int(levels.size()) : int(rank);
}

} // namespace

void NativePlayer::handleLogMessage(const QString &prefix, const QString &level, const QString &text)
{
    if (channels().log.isClosed())
        return;
    // The line written as libmpv began to load an item: the lines after it
    // are about that item, until the next such line. (libmpv's log is in
    // order, but comes later than its events.)
    if (prefix == QLatin1String("cplayer") && text.startsWith(kItemLine)) {
        bool ok = false;
        const qint64 entry = text.mid(kItemLine.size()).toLongLong(&ok);
        m_logEntry = ok ? entry : -1;
        return;
    }
    // Lines below the level asked for are read for the above only.
    if (logRank(level) <= logRank(mpvName(configuration().logLevel)))
        channels().log.add(PlayerLog{prefix, level, text});
    static const QStringList errorPrefixes{QStringLiteral("file"), QStringLiteral("vd"), QStringLiteral("ad"),
                                           QStringLiteral("cplayer"), QStringLiteral("stream")};
    if (level != QLatin1String("error")
        || !(errorPrefixes.contains(prefix)
             || (prefix == QLatin1String("ffmpeg") && text.startsWith(QLatin1String("tcp:")))))
        return;
    publish(channels().error, text);
    // About an item of the queue held now: its error.
    if (m_logEntry >= 0 && holdsEntry(m_logEntry)) {
        ItemFailure failure;
        failure.entry = m_logEntry;
        failure.index = playlistIndexOfEntry(m_logEntry);
        if (failure.index >= 0 && failure.index < m_medias.size()) {
            failure.media = std::as_const(m_medias)[failure.index];
            failure.error = text;
            publish(channels().itemError, failure);
        }
    }
}

void NativePlayer::noteFirstEntry()
{
    if (m_firstEntry != kNoEntry)
        return;
    int64_t count = 0;
    if (m_mpv->get_property(m_handle, "playlist-count", MPV_FORMAT_INT64, &count) < 0 || count <= 0)
        return;
    int64_t entry = -1;
    if (m_mpv->get_property(m_handle, "playlist/0/id", MPV_FORMAT_INT64, &entry) >= 0 && entry >= 0)
        m_firstEntry = entry;
}

void NativePlayer::forgetEntries()
{
    m_firstEntry = kNoEntry;
}

int NativePlayer::playlistIndexOfEntry(qint64 entry) const
{
    auto integer = [this](const QByteArray &name) {
        int64_t value = -1;
        if (m_mpv->get_property(m_handle, name.constData(), MPV_FORMAT_INT64, &value) < 0)
            return int64_t(-1);
        return value;
    };
    const int64_t count = integer(QByteArrayLiteral("playlist-count"));
    auto matches = [&](int64_t index) {
        return index >= 0 && index < count && integer("playlist/" + QByteArray::number(index) + "/id") == entry;
    };
    // Where it is almost always: the item being played or chosen, or the
    // one just before it.
    for (const int64_t near : {integer(QByteArrayLiteral("playlist-playing-pos")), integer(QByteArrayLiteral("playlist-pos"))}) {
        for (const int64_t index : {near, near - 1})
            if (matches(index))
                return int(index);
    }
    for (int64_t index = 0; index < count; ++index)
        if (matches(index))
            return int(index);
    return -1;
}

void NativePlayer::handlePlayingPosition(qint64 index)
{
    if (m_isPlaylistStateChangeAllowed && index >= 0) {
        update({.playlist = Playlist{m_medias, int(index)}});
        publish(channels().playlist, state().playlist);
    }
    // Moving on through a long queue: libmpv is given more of it in time.
    if (index >= 0 && !m_extending && !m_disposed && wantsMoreAhead(index)) {
        m_extending = true;
        platform::runDetached(extendWindow(m_alive), QStringLiteral("NativePlayer queue"));
    }
}

// An item has been loaded: its index and its length are read from libmpv now.
// Their change reports may come later, and libmpv sends none for a length
// equal to the one it reported last, so without this an item as long as the
// previous one would never get its length back after the start of the item
// cleared it. The index goes first, so that the length is never taken for
// the previous item's.
void NativePlayer::handleFileLoaded()
{
    int64_t index = -1;
    if (m_mpv->get_property(m_handle, "playlist-playing-pos", MPV_FORMAT_INT64, &index) >= 0)
        handlePlayingPosition(index);
    double seconds = 0;
    if (m_mpv->get_property(m_handle, "duration", MPV_FORMAT_DOUBLE, &seconds) >= 0) {
        const Duration duration = fromSeconds(seconds);
        update({.duration = duration});
        publish(channels().duration, duration);
    }
}

QCoro::Task<> NativePlayer::handleDuration(Duration duration)
{
    const Playlist &playlist = state().playlist;
    const int index = playlist.index;
    if (index < 0 || index >= playlist.medias.size())
        co_return;
    const QString uri = playlist.medias[index].uri();
    if (!FallbackBitrateHandler::supported(uri))
        co_return;
    auto &cache = audioBitrateCache();
    const QString key = Media::normalizeURI(uri);
    if (!cache.contains(key)) {
        // A file that is gone or a zero duration gives no bit rate; it is
        // neither kept nor published, so a later report can give the real one.
        const double computed = FallbackBitrateHandler::calculateBitrate(uri, duration);
        if (!(computed > 0) || !std::isfinite(computed))
            co_return;
        cache.insert(key, computed);
    }
    const double bitrate = cache.value(key);
    update({.audioBitrate = bitrate});
    publish(channels().audioBitrate, std::optional<double>(bitrate));
}

void NativePlayer::handleAudioBitrate(double value)
{
    const Playlist &playlist = state().playlist;
    const int index = playlist.index;
    if (index < 0 || index >= playlist.medias.size()) {
        if (!channels().audioBitrate.isClosed()) {
            channels().audioBitrate.add(std::nullopt);
            PlayerState s = state();
            s.audioBitrate.reset();
            setState(std::move(s));
        }
        return;
    }
    const QString uri = playlist.medias[index].uri();
    if (FallbackBitrateHandler::supported(uri))
        return;
    auto &cache = audioBitrateCache();
    const QString key = Media::normalizeURI(uri);
    if (!cache.contains(key))
        cache.insert(key, value);
    const double cached = cache.value(key);
    if (!channels().audioBitrate.isClosed() && state().audioBitrate != cached) {
        channels().audioBitrate.add(cached);
        update({.audioBitrate = cached});
    }
}

void NativePlayer::handleTrackList(const mpv_node &node)
{
    if (node.format != MPV_FORMAT_NODE_ARRAY)
        return;
    Tracks tracks;
    forEachElement(node, [&](const mpv_node &element) {
        if (element.format != MPV_FORMAT_NODE_MAP)
            return;
        TrackInfo info;
        QString type;
        forEachEntry(element, [&](const QByteArray &key, const mpv_node &value) {
            switch (value.format) {
            case MPV_FORMAT_INT64: {
                const qint64 v = value.u.int64;
                if (key == "id")
                    info.id = QString::number(v);
                else if (key == "demux-w")
                    info.w = v;
                else if (key == "demux-h")
                    info.h = v;
                else if (key == "demux-channel-count")
                    info.channelscount = v;
                else if (key == "demux-samplerate")
                    info.samplerate = v;
                else if (key == "demux-bitrate")
                    info.bitrate = v;
                else if (key == "demux-rotate")
                    info.rotate = v;
                else if (key == "audio-channels")
                    info.audiochannels = v;
                break;
            }
            case MPV_FORMAT_FLAG: {
                const bool v = value.u.flag > 0;
                if (key == "image")
                    info.image = v;
                else if (key == "albumart")
                    info.albumart = v;
                else if (key == "default")
                    info.isDefault = v;
                break;
            }
            case MPV_FORMAT_DOUBLE:
                if (key == "demux-fps")
                    info.fps = value.u.double_;
                else if (key == "demux-par")
                    info.par = value.u.double_;
                break;
            case MPV_FORMAT_STRING: {
                const QString v = nodeText(value);
                if (key == "type")
                    type = v;
                else if (key == "title")
                    info.title = v;
                else if (key == "lang")
                    info.language = v;
                else if (key == "codec")
                    info.codec = v;
                else if (key == "decoder-desc")
                    info.decoder = v;
                else if (key == "demux-channels")
                    info.channels = v;
                break;
            }
            default:
                break;
            }
        });
        if (type == QLatin1String("video"))
            tracks.video << VideoTrack(info);
        else if (type == QLatin1String("audio"))
            tracks.audio << AudioTrack(info);
        else if (type == QLatin1String("sub"))
            tracks.subtitle << SubtitleTrack(info);
    });
    update({.tracks = tracks});
    publish(channels().tracks, tracks);
}

void NativePlayer::handleVideoParams(const mpv_node &node)
{
    if (node.format != MPV_FORMAT_NODE_MAP)
        return;
    VideoParams p;
    forEachEntry(node, [&](const QByteArray &key, const mpv_node &value) {
        if (value.format == MPV_FORMAT_STRING) {
            const QString v = nodeText(value);
            if (key == "pixelformat") p.pixelformat = v;
            else if (key == "hw-pixelformat") p.hwPixelformat = v;
            else if (key == "colormatrix") p.colormatrix = v;
            else if (key == "colorlevels") p.colorlevels = v;
            else if (key == "primaries") p.primaries = v;
            else if (key == "gamma") p.gamma = v;
            else if (key == "light") p.light = v;
            else if (key == "chroma-location") p.chromaLocation = v;
            else if (key == "stereo-in") p.stereoIn = v;
            else if (key == "alpha") p.alpha = v;
        } else if (value.format == MPV_FORMAT_INT64) {
            const qint64 v = value.u.int64;
            if (key == "w") p.w = v;
            else if (key == "h") p.h = v;
            else if (key == "dw") p.dw = v;
            else if (key == "dh") p.dh = v;
            else if (key == "rotate") p.rotate = v;
            else if (key == "average-bpp") p.averageBpp = v;
        } else if (value.format == MPV_FORMAT_DOUBLE) {
            const double v = value.u.double_;
            if (key == "aspect") p.aspect = v;
            else if (key == "par") p.par = v;
            else if (key == "sig-peak") p.sigPeak = v;
        }
    });
    update({.videoParams = p});
    publish(channels().videoParams, p);
    if (p.dw && p.dh) {
        const qint64 rotate = p.rotate.value_or(0);
        const bool upright = rotate == 0 || rotate == 180;
        const qint64 width = upright ? *p.dw : *p.dh;
        const qint64 height = upright ? *p.dh : *p.dw;
        update({.width = width, .height = height});
        publish(channels().width, std::optional<qint64>(width));
        publish(channels().height, std::optional<qint64>(height));
    }
}

QCoro::Task<> NativePlayer::runHooks(const std::vector<Hook> &hooks, const char *context)
{
    const std::vector<Hook> copy = hooks;
    for (const Hook &hook : copy) {
        try {
            co_await hook();
        } catch (...) {
            platform::printError(QString::fromLatin1(context), std::current_exception());
        }
    }
}

// A write of a hook: a refusal is printed, and the hook goes on.
void NativePlayer::setHookProperty(const char *hook, const char *name, const QByteArray &value)
{
    const int status = m_mpv->set_property_string(m_handle, name, value.constData());
    if (status < 0)
        qWarning().noquote() << QStringLiteral("%1: cannot set %2 to %3: %4")
                                    .arg(QLatin1String(hook), QLatin1String(name), QString::fromUtf8(value),
                                         m_mpv->errorText(status));
}

QCoro::Task<> NativePlayer::onLoad(quint64 hookId)
{
    co_await runHooks(loadHooks, "on_load hook");
    // Request headers of the address being loaded.
    try {
        if (char *path = m_mpv->get_property_string(m_handle, "path")) {
            const QString address = toText(path);
            m_mpv->free(path);
            const Media media(address);
            if (const auto headers = media.httpHeaders(); headers && !headers->isEmpty()) {
                std::vector<QByteArray> lines;
                for (auto it = headers->cbegin(); it != headers->cend(); ++it)
                    lines.push_back((it.key() + QStringLiteral(": ") + it.value()).toUtf8());
                std::vector<mpv_node> values(lines.size());
                for (size_t i = 0; i < lines.size(); ++i) {
                    values[i].format = MPV_FORMAT_STRING;
                    values[i].u.string = const_cast<char *>(lines[i].constData());
                }
                mpv_node_list list{};
                list.num = int(values.size());
                list.values = values.data();
                mpv_node array{};
                array.format = MPV_FORMAT_NODE_ARRAY;
                array.u.list = &list;
                if (const int status = m_mpv->set_property(m_handle, "http-header-fields", MPV_FORMAT_NODE, &array);
                    status < 0)
                    qWarning().noquote() << "on_load: cannot set http-header-fields:" << m_mpv->errorText(status);
            }
        }
    } catch (...) {
        platform::printError(QStringLiteral("on_load headers"), std::current_exception());
    }
    // Start and end positions of the item.
    int64_t position = -1;
    m_mpv->get_property(m_handle, "playlist-pos", MPV_FORMAT_INT64, &position);
    if (position >= 0 && position < m_medias.size()) {
        // Read through a const view: the list is shared with the published
        // playlists, and a non-const access would copy it at every load.
        const Media &item = std::as_const(m_medias)[qsizetype(position)];
        if (item.start())
            setHookProperty("on_load", "start", secondsText(*item.start(), 3).toUtf8());
        if (item.end())
            setHookProperty("on_load", "end", secondsText(*item.end(), 3).toUtf8());
    }
    // A line in libmpv's log before anything it writes about loading the
    // item: its errors are known to be this item's. (The item's start came
    // before this hook. The command is queued before the hook goes on, and
    // libmpv runs what is queued before it goes on loading; its reply is
    // an event, read only after this handler.)
    QStringList line{QStringLiteral("print-text"), kItemLine + QString::number(m_startedEntry)};
    platform::runDetached(commandAsync(std::move(line)), QStringLiteral("on_load: item line"));
    m_mpv->hook_continue(m_handle, hookId);
}

void NativePlayer::releaseHeldSeeks()
{
    if (std::optional<Completer<bool>> unloading = std::exchange(m_unloading, std::nullopt))
        unloading->complete(true);
}

QCoro::Task<> NativePlayer::onUnload(quint64 hookId)
{
    // A seek waits (seekUnlocked) from here until libmpv has left the item:
    // it starts the next one or goes idle. Not only while it waits for this
    // hook: it goes on tearing the item down after it, and a seek handled
    // then makes it keep the item as well.
    if (!m_unloading)
        m_unloading = Completer<bool>();
    co_await runHooks(unloadHooks, "on_unload hook");
    // An empty list clears the headers; libmpv refuses a node without a value
    // for this property, which would leave the headers of this item in force
    // for the next one.
    mpv_node_list noHeaders{};
    mpv_node empty{};
    empty.format = MPV_FORMAT_NODE_ARRAY;
    empty.u.list = &noHeaders;
    if (const int status = m_mpv->set_property(m_handle, "http-header-fields", MPV_FORMAT_NODE, &empty); status < 0)
        qWarning().noquote() << "on_unload: cannot clear http-header-fields:" << m_mpv->errorText(status);
    setHookProperty("on_unload", "start", QByteArrayLiteral("none"));
    setHookProperty("on_unload", "end", QByteArrayLiteral("none"));
    m_mpv->hook_continue(m_handle, hookId);
}

} // namespace player
