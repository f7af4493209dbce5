#include "app/core/media_player/media_player.h"

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/core/media_player/actions.h"
#include "app/core/media_player/discord_integration.h"
#include "app/core/media_player/history_integration.h"
#include "app/core/media_player/lastfm_integration.h"
#include "app/core/media_player/media_player_p.h"
#include "app/core/media_player/mpris_integration.h"
#include "app/mappers/media_player_state_mappers.h"
#include "app/mappers/tags_mappers.h"
#include "app/mappers/track_mappers.h"
#include "crossfade/crossfade_player.h"
#include "platform/async.h"
#include "platform/inconclusive_error.h"
#include "player/player.h"
#include "tags/tag_reader.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QJSEngine>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcMediaPlayer, "sonarell.mediaplayer")

using namespace std::chrono;

namespace mediaplayer::detail {

namespace {

const QString kUri = QStringLiteral("uri");
const QString kTitle = QStringLiteral("title");
const QString kSubtitle = QStringLiteral("subtitle");
const QString kDescription = QStringLiteral("description");

// A list of texts from an extras value; false when it is anything else.
bool readTexts(const QVariant &value, QStringList &texts)
{
    if (value.metaType() == QMetaType::fromType<QStringList>()) {
        texts = value.toStringList();
        return true;
    }
    if (value.metaType() != QMetaType::fromType<QVariantList>())
        return false;
    const QVariantList list = value.toList();
    texts.reserve(list.size());
    for (const QVariant &item : list) {
        if (item.metaType() != QMetaType::fromType<QString>())
            return false;
        texts.append(item.toString());
    }
    return true;
}

struct PlayableBlock;

// A queue item's fields as an engine item's extras, built when they are read:
// the item reads the playable (whose texts an item of the library shares
// with its track) in the list of the items opened with it, instead of a map
// of its own.
class PlayableExtras final : public player::MediaExtras
{
public:
    explicit PlayableExtras(const PlayableBlock *block) : m_block(block) {}

    QVariantMap toMap() const override
    {
        const Playable &item = playable();
        QVariantMap extras;
        extras.insert(kUri, item.uri);
        extras.insert(kTitle, item.title);
        extras.insert(kSubtitle, item.subtitle);
        extras.insert(kDescription, item.description);
        return extras;
    }

    const Playable &playable() const;

private:
    // (The item's position is where these extras stand in the block.)
    const PlayableBlock *m_block;
};

// The playables of items made together and the extras of each, in one
// allocation: each item's extras keep the block alive (a queue of a hundred
// thousand items would otherwise cost two allocations more per item). The
// block is never changed once made, and goes with the last of its items.
struct PlayableBlock
{
    QList<Playable> playables;
    std::vector<PlayableExtras> extras;
};

const Playable &PlayableExtras::playable() const
{
    return m_block->playables.at(this - m_block->extras.data());
}

} // namespace

QList<player::Media> toMedias(const QList<Playable> &playables)
{
    auto block = std::make_shared<PlayableBlock>();
    block->playables = playables; // shares the list's storage
    block->extras.assign(size_t(playables.size()), PlayableExtras(block.get()));
    QList<player::Media> medias;
    medias.reserve(playables.size());
    for (qsizetype i = 0; i < playables.size(); ++i) {
        // Owned by the block, pointing at the item's extras in it.
        std::shared_ptr<const player::MediaExtras> extras(block, &block->extras[size_t(i)]);
        medias.append(player::Media(playables.at(i).uri, player::Media::Options{.extrasSource = std::move(extras)}));
    }
    return medias;
}

player::Media toMedia(const Playable &playable)
{
    return toMedias(QList<Playable>{playable}).constFirst();
}

Playable toQueuePlayable(const player::Media &media)
{
    const std::shared_ptr<const player::MediaExtras> source = media.extrasSource();
    if (const auto *held = dynamic_cast<const PlayableExtras *>(source.get()))
        return held->playable();
    const std::optional<QVariantMap> extras = media.extras();
    if (extras && extras->size() == 4) {
        const QVariant uri = extras->value(kUri), title = extras->value(kTitle);
        Playable playable;
        if (uri.metaType() == QMetaType::fromType<QString>() && title.metaType() == QMetaType::fromType<QString>()
            && readTexts(extras->value(kSubtitle), playable.subtitle)
            && readTexts(extras->value(kDescription), playable.description)) {
            playable.uri = uri.toString();
            playable.title = title.toString();
            return playable;
        }
    }
    if (extras && extras->contains(kUri)) {
        try {
            return MediaMappers::toPlayable(media);
        } catch (const std::exception &) {
            // Falls through to the plain playable.
        }
    }
    const QString uri = media.uri();
    QString title;
    const QUrl url(uri);
    if (url.isValid() && !url.scheme().isEmpty() && !url.isLocalFile() && url.scheme().size() > 1)
        title = url.fileName(QUrl::FullyDecoded);
    else
        title = QFileInfo(url.isLocalFile() ? url.toLocalFile() : uri).fileName();
    if (title.isEmpty())
        title = uri;
    return Playable{uri, title, {}, {}};
}

QList<Playable> toQueuePlayables(const QList<player::Media> &medias)
{
    QList<Playable> playables;
    playables.reserve(medias.size());
    for (const player::Media &media : medias)
        playables.append(toQueuePlayable(media));
    return playables;
}

bool differs(const QList<Playable> &playables, const QList<player::Media> &medias)
{
    if (playables.size() != medias.size())
        return true;
    for (qsizetype i = 0; i < playables.size(); ++i) {
        if (playables.at(i).uri != medias.at(i).uri())
            return true;
    }
    return false;
}

void requireFinite(const char *operation, double value)
{
    if (!std::isfinite(value))
        throw std::invalid_argument(QStringLiteral("MediaPlayer.%1: the value %2 is not a finite number")
                                        .arg(QLatin1String(operation))
                                        .arg(value)
                                        .toStdString());
}

} // namespace mediaplayer::detail

using namespace mediaplayer::detail;

namespace {

QList<MediaPlayer::Integration> &integrations()
{
    static QList<MediaPlayer::Integration> list{DiscordRpcIntegration::integration(), HistoryPlaylistIntegration::integration(), LastFmIntegration::integration(), MprisIntegration::integration()};
    return list;
}
bool s_integrationsStarted = false;
MediaPlayer *s_instance = nullptr;

std::optional<QString> uriAt(const MediaPlayerState &state, qint64 index)
{
    if (index < 0 || index >= state.playables.size())
        return std::nullopt;
    return state.playables.at(index).uri;
}

} // namespace

// ---------------------------------------------------------------------------
// Instance, integrations

MediaPlayer &MediaPlayer::instance()
{
    if (!s_instance)
        s_instance = new MediaPlayer(nullptr); // lives until the process ends
    return *s_instance;
}

MediaPlayer *MediaPlayer::create(QQmlEngine *, QJSEngine *)
{
    MediaPlayer *player = &instance();
    QJSEngine::setObjectOwnership(player, QJSEngine::CppOwnership);
    return player;
}

void MediaPlayer::addIntegration(Integration integration)
{
    integrations().append(std::move(integration));
}

QCoro::Task<> MediaPlayer::ensureInitialized()
{
    if (s_integrationsStarted)
        co_return;
    s_integrationsStarted = true;
    MediaPlayer &player = instance();
    const QList<Integration> list = integrations();
    std::vector<QCoro::Task<>> running;
    for (const Integration &integration : list) {
        auto start = [](Integration integration, MediaPlayer &player) -> QCoro::Task<> {
            try {
                if (integration.start)
                    co_await integration.start(player);
            } catch (...) {
                platform::printError(QStringLiteral("MediaPlayer: %1").arg(integration.name), std::current_exception());
            }
        };
        running.push_back(start(integration, player));
    }
    for (QCoro::Task<> &task : running)
        co_await task;
}

MediaPlayer::MediaPlayer(QObject *parent)
    : QObject(parent)
    , m_queue(new MediaPlayerQueueModel(this))
{
}

MediaPlayer::~MediaPlayer()
{
    for (player::Subscription &subscription : m_subscriptions)
        subscription.cancel();
}

void MediaPlayer::setMixLibrary(medialibrary::MediaLibrary *library)
{
    m_mixLibrary = library;
    m_mixLibrarySet = true;
}

std::optional<Playable> MediaPlayer::current() const
{
    const std::optional<QString> uri = uriAt(m_state, m_state.index);
    if (!uri)
        return std::nullopt;
    if (m_current && m_currentUri == uri)
        return m_current;
    return m_state.playables.at(m_state.index);
}

bool MediaPlayer::isBetweenItems() const
{
    if (!m_player || m_rebuilding || m_disposed)
        return false;
    const player::PlayerState &engine = m_player->state();
    const qsizetype count = engine.playlist.medias.size();
    const qsizetype index = engine.playlist.index;
    if (index < 0 || index >= count)
        return false;
    if (engine.completed)
        return index + 1 < count || engine.playlistMode != player::PlaylistMode::none;
    return engine.playing && (!m_state.playing || m_state.completed);
}

bool MediaPlayer::hasCurrent() const
{
    return m_state.index >= 0 && m_state.index < m_state.playables.size();
}

player::Player *MediaPlayer::player() const
{
    return m_rebuilding ? nullptr : m_player.get();
}

bool MediaPlayer::isPlayerReady() const
{
    return m_player && !m_rebuilding && !m_disposed;
}

// ---------------------------------------------------------------------------
// The engine player

MediaPlayer::RebuildScope::RebuildScope(MediaPlayer &player) : m_player(player)
{
    ++m_player.m_rebuilding;
}

MediaPlayer::RebuildScope::~RebuildScope()
{
    if (--m_player.m_rebuilding > 0)
        return;
    // Wake the waiting operations; each checks again whether a player exists.
    player::Completer<bool> ready = std::exchange(m_player.m_playerReady, player::Completer<bool>{});
    ready.complete(m_player.m_player != nullptr);
}

MediaPlayer::QueueChangeScope::QueueChangeScope(MediaPlayer &player) : m_player(player)
{
    ++m_player.m_queueChanges;
}

MediaPlayer::QueueChangeScope::~QueueChangeScope()
{
    if (--m_player.m_queueChanges > 0)
        return;
    player::Completer<bool> done = std::exchange(m_player.m_queueChangesDone, player::Completer<bool>{});
    done.complete(true);
}

std::shared_ptr<MediaPlayer::PendingMixOffset> MediaPlayer::expectMixOffset(const player::Player &engine,
                                                                            std::optional<qint64> offset,
                                                                            bool intermediate)
{
    auto pending = std::make_shared<PendingMixOffset>();
    pending->medias = engine.state().playlist.medias;
    pending->offset = offset;
    pending->intermediate = intermediate;
    // While updates are off the playlist reaches the state only when they are
    // turned on again: nobody waits for it meanwhile.
    if (m_playerPlaylistUpdatesDisabled || m_disposed)
        pending->settled.complete(false);
    m_pendingMixOffsets.append(pending);
    return pending;
}

std::optional<qint64> MediaPlayer::expectedMixOffset() const
{
    for (auto it = m_pendingMixOffsets.crbegin(); it != m_pendingMixOffsets.crend(); ++it) {
        if (!(*it)->intermediate)
            return (*it)->offset;
    }
    return m_state.mixOffset;
}

std::shared_ptr<MediaPlayer::PendingMixOffset> MediaPlayer::pendingMixOffsetFor(const QList<player::Media> &medias,
                                                                               qsizetype &index) const
{
    for (index = 0; index < m_pendingMixOffsets.size(); ++index) {
        if (m_pendingMixOffsets.at(index)->medias.isSharedWith(medias))
            return m_pendingMixOffsets.at(index);
    }
    // The same items in another list object: equal addresses in order.
    for (index = 0; index < m_pendingMixOffsets.size(); ++index) {
        const QList<player::Media> &noted = m_pendingMixOffsets.at(index)->medias;
        if (noted.size() == medias.size()
            && std::equal(noted.cbegin(), noted.cend(), medias.cbegin(),
                          [](const player::Media &a, const player::Media &b) { return a.uri() == b.uri(); }))
            return m_pendingMixOffsets.at(index);
    }
    index = -1;
    return nullptr;
}

void MediaPlayer::settlePendingMixOffsets(qsizetype count)
{
    const QList<std::shared_ptr<PendingMixOffset>> settled = m_pendingMixOffsets.mid(0, count);
    m_pendingMixOffsets.remove(0, std::min(count, m_pendingMixOffsets.size()));
    for (const std::shared_ptr<PendingMixOffset> &pending : settled)
        pending->settled.complete(true);
}

QCoro::Task<> MediaPlayer::waitUntilSettled(std::shared_ptr<PendingMixOffset> pending)
{
    if (!pending || pending->settled.isCompleted())
        co_return;
    auto wait = [](player::Completer<bool> settled) -> QCoro::Task<> { co_await settled; };
    QCoro::Task<> waiting = wait(pending->settled);
    try {
        co_await platform::withTimeout(std::move(waiting), m_playerWaitTimeout);
    } catch (const platform::TimeoutError &) {
        // The engine has done its part; the state follows when its event comes.
        qCWarning(lcMediaPlayer) << "MediaPlayer: the queue change has not reached the state in time";
    }
}

QCoro::Task<std::shared_ptr<player::Player>> MediaPlayer::engine()
{
    const auto deadline = steady_clock::now() + m_playerWaitTimeout;
    while (true) {
        if (m_disposed)
            throw std::runtime_error("MediaPlayer: the player has been disposed");
        if (m_player && !m_rebuilding) {
            std::shared_ptr<player::Player> copy = m_player;
            co_return copy;
        }
        const auto remaining = duration_cast<milliseconds>(deadline - steady_clock::now());
        if (remaining <= milliseconds(0))
            throw std::runtime_error("MediaPlayer: no engine player became ready in time");
        auto wait = [](player::Completer<bool> ready) -> QCoro::Task<> { co_await ready; };
        QCoro::Task<> waiting = wait(m_playerReady);
        try {
            co_await platform::withTimeout(std::move(waiting), remaining);
        } catch (const platform::TimeoutError &) {
            throw std::runtime_error("MediaPlayer: no engine player became ready in time");
        }
    }
}

QCoro::Task<> MediaPlayer::ensureInitializedPlayer(microseconds crossfadeDuration)
{
    RebuildScope rebuilding(*this);
    auto guard = co_await m_playerLock.lock();
    co_await buildPlayer(crossfadeDuration);
}

QCoro::Task<> MediaPlayer::setLibmpvProperty(player::Player &player, QString name, QString value)
{
    co_await player.platformPlayer()->setProperty(std::move(name), std::move(value));
}

QCoro::Task<> MediaPlayer::buildPlayer(microseconds crossfadeDuration)
{
    if (m_disposed)
        throw std::runtime_error("MediaPlayer: the player has been disposed");
    // From here on nothing the old player reports reaches the state.
    const quint64 generation = ++m_generation;
    for (player::Subscription &subscription : m_subscriptions)
        subscription.cancel();
    m_subscriptions.clear();
    m_appliedMedias = {};
    m_openedMedias = {};
    m_openedPlayables = {};
    settlePendingMixOffsets(m_pendingMixOffsets.size());

    if (std::shared_ptr<player::Player> old = std::exchange(m_player, nullptr)) {
        try {
            co_await old->dispose();
        } catch (...) {
            // A failing disposal does not keep the new player from being built.
        }
    }

    player::PlayerConfiguration configuration;
    configuration.title = QStringLiteral("Sonarell");
    configuration.pitch = true;
    std::shared_ptr<player::Player> built;
    if (crossfadeDuration <= microseconds(0)) {
        built = std::make_shared<player::Player>(configuration);
    } else {
        player::CrossfadePlayerConfiguration crossfade;
        static_cast<player::PlayerConfiguration &>(crossfade) = configuration;
        crossfade.crossfadeDuration = crossfadeDuration;
        built = std::make_shared<player::Player>(configuration, std::make_unique<player::CrossfadePlayer>(crossfade));
    }
    subscribe(*built, generation);

    std::exception_ptr failure;
    try {
        const PropertyWriter write = m_writeProperty ? m_writeProperty
                                                     : [this](std::shared_ptr<player::Player> player, QString name,
                                                              QString value) {
                                                           return setLibmpvProperty(*player, std::move(name),
                                                                                    std::move(value));
                                                       };
        MpvOptions properties{{QStringLiteral("audio-stream-silence"), QStringLiteral("yes")},
                              {QStringLiteral("sub-auto"), QStringLiteral("no")},
                              {QStringLiteral("volume-max"), QStringLiteral("200")}};
        // The user's options after the player's own, in the order the
        // setting holds them: a later option may depend on an earlier one.
        if (Configuration::isInitialized())
            properties += Configuration::instance().mpvOptions();
        for (const MpvOption &property : std::as_const(properties)) {
            // The task is made first: GCC 12 mishandles class arguments inside co_await.
            QCoro::Task<> writing = write(built, property.first, property.second);
            co_await std::move(writing);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure && generation == m_generation) {
        m_player = built;
        co_return;
    }
    // A player that will not be used (its set-up failed, or a later build
    // took over meanwhile) reports nothing more and is disposed.
    if (generation == m_generation) {
        for (player::Subscription &subscription : m_subscriptions)
            subscription.cancel();
        m_subscriptions.clear();
    }
    try {
        co_await built->dispose();
    } catch (...) {
        platform::printError(lcMediaPlayer(), QStringLiteral("MediaPlayer: disposing an unused player"),
                             std::current_exception());
    }
    if (failure)
        std::rethrow_exception(failure);
}

void MediaPlayer::subscribe(player::Player &player, quint64 generation)
{
    const player::PlayerStream &stream = player.stream();
    auto field = [this, generation](auto apply) {
        return [this, generation, apply](const auto &value) {
            if (!accepts(generation))
                return;
            MediaPlayerState next = m_state;
            apply(next, value);
            setState(std::move(next));
        };
    };
    m_subscriptions << stream.playlist.listen(this, [this, generation](const player::Playlist &playlist) {
        if (!accepts(generation))
            return;
        noteEnginePlaylist(playlist);
        platform::runDetached(onPlayerPlaylist(playlist, generation), QStringLiteral("MediaPlayer: playlist"));
    });
    m_subscriptions << stream.rate.listen(this, field([](MediaPlayerState &s, double v) { s.rate = v; }));
    m_subscriptions << stream.pitch.listen(this, field([](MediaPlayerState &s, double v) { s.pitch = v; }));
    m_subscriptions << stream.volume.listen(this, field([](MediaPlayerState &s, double v) { s.volume = v; }));
    m_subscriptions << stream.playlistMode.listen(
        this, field([](MediaPlayerState &s, player::PlaylistMode v) { s.loop = LoopMappers::fromPlaylistMode(v); }));
    // libmpv reports a little before zero at the start of some items (Ogg
    // Vorbis): no position is before the item's start.
    m_subscriptions << stream.position.listen(
        this, field([](MediaPlayerState &s, player::Duration v) { s.position = std::max(v, player::Duration(0)); }));
    m_subscriptions << stream.duration.listen(this, field([](MediaPlayerState &s, player::Duration v) { s.duration = v; }));
    m_subscriptions << stream.playing.listen(this, [this, generation](bool playing) {
        if (!accepts(generation))
            return;
        MediaPlayerState next = m_state;
        next.playing = playing;
        // The engine starting its next item has moved on in the queue the
        // state holds already: the new place (its playlist event is on its
        // way) goes with it, so that the item that just ended is never
        // shown playing again.
        if (playing && m_player && !m_rebuilding && !m_playerPlaylistUpdatesDisabled && !m_queueComingBack) {
            const player::Playlist &engine = m_player->state().playlist;
            if (engine.index != next.index && engine.index >= 0 && engine.index < next.playables.size()
                && engine.medias.isSharedWith(m_appliedMedias) && next.playables.isSharedWith(m_appliedPlayables)) {
                if (uriAt(next, next.index) != uriAt(next, engine.index))
                    next.position = microseconds(0);
                next.index = engine.index;
            }
        }
        setState(std::move(next));
    });
    m_subscriptions << stream.buffering.listen(this, field([](MediaPlayerState &s, bool v) { s.buffering = v; }));
    m_subscriptions << stream.completed.listen(this, field([](MediaPlayerState &s, bool v) { s.completed = v; }));
    m_subscriptions << stream.audioBitrate.listen(this, field([](MediaPlayerState &s, const std::optional<double> &v) {
        if (v)
            s.audioBitrate = *v;
    }));
    m_subscriptions << stream.audioParams.listen(
        this, field([](MediaPlayerState &s, const player::AudioParams &v) { s.audioParams = v; }));
    // The item that failed, as the engine names it: the current item may
    // already be the next one (the first of a mix) when this arrives.
    m_subscriptions << stream.itemFailed.listen(this, [this, generation](const player::ItemFailure &failure) {
        receiveReport(&MediaPlayer::takeItemFailure, failure, generation);
    });
    // Every error line of the engine (logged), and the error of an item of
    // the queue the engine holds, named by it.
    m_subscriptions << stream.error.listen(this, [this, generation](const QString &error) {
        takeReport(&MediaPlayer::takePlayerError, error, generation, m_openTrial);
    });
    m_subscriptions << stream.itemError.listen(this, [this, generation](const player::ItemFailure &failure) {
        receiveReport(&MediaPlayer::takeItemError, failure, generation);
    });
    m_subscriptions << stream.itemLoaded.listen(this, [this, generation](const player::ItemLoaded &loaded) {
        receiveReport(&MediaPlayer::takeItemLoaded, loaded, generation);
    });
}

template<typename Report>
void MediaPlayer::receiveReport(void (MediaPlayer::*take)(const Report &, quint64, quint64), const Report &report,
                                quint64 generation)
{
    if (!accepts(generation))
        return;
    if (m_openOnTrial && !m_openedQueueReported) {
        m_heldReports.append([this, take, report, generation](bool ofTheOpenedQueue) {
            takeReport(take, report, generation, ofTheOpenedQueue ? m_openTrial : 0);
        });
        return;
    }
    takeReport(take, report, generation, m_openTrial);
}

void MediaPlayer::noteEnginePlaylist(const player::Playlist &playlist)
{
    if (m_openOnTrial && !m_openedQueueReported && playlist.medias.isSharedWith(m_openedMedias))
        settleHeldReports(false);
}

void MediaPlayer::settleHeldReports(bool ofTheOpenedQueue)
{
    m_openedQueueReported = true;
    const QList<std::function<void(bool)>> held = std::exchange(m_heldReports, {});
    for (const std::function<void(bool)> &take : held)
        take(ofTheOpenedQueue);
}

template<typename Report>
void MediaPlayer::takeReport(void (MediaPlayer::*take)(const Report &, quint64, quint64), const Report &report,
                             quint64 generation, quint64 open)
{
    // (Only failures are taken up late.)
    if (!std::is_same_v<Report, player::ItemLoaded> && m_failureDelay > milliseconds(0)) {
        QTimer::singleShot(m_failureDelay, this,
                           [this, take, report, generation, open] { (this->*take)(report, generation, open); });
        return;
    }
    (this->*take)(report, generation, open);
}

void MediaPlayer::takeItemFailure(const player::ItemFailure &failure, quint64 generation, quint64 open)
{
    if (!accepts(generation))
        return;
    const Playable playable = toQueuePlayable(failure.media);
    qCWarning(lcMediaPlayer).noquote() << "MediaPlayer: cannot play" << playable.uri + QStringLiteral(":")
                                       << failure.error;
    emit playbackFailed(playable.uri, failure.error);
    // What it means for the queue holds only for the queue it is about.
    if (open != m_openTrial)
        return;
    if (m_state.mixOffset && failure.index < *m_state.mixOffset)
        m_userItemFailed = true;
    openedItemFailed(failure.index);
}

void MediaPlayer::takePlayerError(const QString &error, quint64 generation, quint64)
{
    if (generation != m_generation || m_disposed)
        return;
    // Logged; what it does to the queue is up to the error of the item it
    // is about (libmpv's log comes later than its events: the item current
    // when it arrives may be another).
    qCWarning(lcMediaPlayer).noquote() << "MediaPlayer: player error:" << error;
}

void MediaPlayer::takeItemError(const player::ItemFailure &failure, quint64 generation, quint64 open)
{
    if (!accepts(generation))
        return;
    if (open == m_openTrial) {
        if (m_state.mixOffset && failure.index < *m_state.mixOffset)
            m_userItemFailed = true;
        openedItemErrored();
    }
    emit playbackFailed(toQueuePlayable(failure.media).uri, failure.error);
}

void MediaPlayer::takeItemLoaded(const player::ItemLoaded &loaded, quint64 generation, quint64 open)
{
    if (accepts(generation) && open == m_openTrial)
        openedItemLoaded(loaded);
}


QCoro::Task<> MediaPlayer::onPlayerPlaylist(player::Playlist playlist, quint64 generation)
{
    auto guard = co_await m_playlistLock.lock();
    if (!accepts(generation))
        co_return;
    co_await applyPlayerPlaylistToState(std::move(playlist), generation);
}

QCoro::Task<> MediaPlayer::applyPlayerPlaylistToState(player::Playlist playlist, quint64 generation)
{
    if (m_playerPlaylistUpdatesDisabled)
        co_return;
    const QList<Playable> before = m_state.playables;
    QList<Playable> playables = before;
    // The list just opened is known without comparing it item by item.
    const bool opened = playlist.medias.isSharedWith(m_openedMedias);
    const bool unchanged =
        !opened
        && ((playlist.medias.isSharedWith(m_appliedMedias) && before.isSharedWith(m_appliedPlayables))
            || !differs(before, playlist.medias));
    // An open on trial counts what plays from when its queue is in the state.
    const bool armTrial = opened && m_openOnTrial;
    if (opened) {
        playables = m_openedPlayables; // just opened: the items are known
        m_openedMedias = {};
        m_openedPlayables = {};
    } else if (!unchanged) {
        const QList<player::Media> medias = playlist.medias;
        QFuture<QList<Playable>> mapping = QtConcurrent::run([medias] { return toQueuePlayables(medias); });
        playables = co_await mapping;
        if (!accepts(generation) || m_playerPlaylistUpdatesDisabled)
            co_return;
    }
    // While the queue before a failed open comes back, only the playlist
    // that brings it back reaches the state, and what follows it.
    if (m_queueComingBack && !m_comingBackInState && !opened)
        co_return;
    const bool comingBack = opened && m_queueComingBack;
    if (comingBack)
        m_comingBackInState = true;
    // A queue operation still running may have made this playlist: once it
    // has noted its mix offset, both go into the state together.
    while (m_queueChanges > 0) {
        player::Completer<bool> done = m_queueChangesDone;
        co_await done;
        if (!accepts(generation) || m_playerPlaylistUpdatesDisabled)
            co_return;
    }
    qsizetype pendingIndex = -1;
    const std::shared_ptr<PendingMixOffset> pending = pendingMixOffsetFor(playlist.medias, pendingIndex);
    if (pending && pending->intermediate)
        co_return; // a step of an operation whose later playlist follows
    // Read the state again: it may have changed while the items were mapped.
    MediaPlayerState next = m_state;
    const std::optional<QString> oldUri = uriAt(next, next.index);
    next.index = playlist.index;
    next.playables = playables;
    if (pending)
        next.mixOffset = pending->offset;
    const std::optional<QString> newUri = uriAt(next, next.index);
    if (oldUri != newUri || armTrial)
        next.position = microseconds(0);
    if (armTrial)
        next.completed = false;
    QList<player::Media> replacedMedias = std::exchange(m_appliedMedias, playlist.medias);
    setState(std::move(next));
    if (comingBack)
        m_comingBackShown = true;
    if (armTrial)
        armOpenTrial();
    QList<Playable> replacedPlayables = std::exchange(m_appliedPlayables, m_state.playables); // equal to playables
    if (pending)
        settlePendingMixOffsets(pendingIndex + 1);
    // A replaced queue of 100,000 items takes a while to free: a worker
    // drops what may be its last references (once every listener of the
    // state has let go of it).
    if (!replacedMedias.isSharedWith(m_appliedMedias) && !replacedPlayables.isSharedWith(m_appliedPlayables)
        && replacedPlayables.size() + replacedMedias.size() > 1000) {
        QTimer::singleShot(0, this, [medias = std::move(replacedMedias), playables = std::move(replacedPlayables)]() mutable {
            // Nothing waits for it.
            [[maybe_unused]] QFuture<void> dropped =
                QtConcurrent::run([medias = std::move(medias), playables = std::move(playables)]() mutable {
                    medias = {};
                    playables = {};
                });
        });
    }
}

QCoro::Task<> MediaPlayer::enablePlayerPlaylistUpdates()
{
    m_playerPlaylistUpdatesDisabled = false;
    if (!m_player || m_rebuilding)
        co_return;
    // In turn with the engine's playlist events, and the engine's playlist
    // as it is then: applied beside them, a playlist read before one of
    // them could replace it in the state once its items are mapped (the
    // queue brought back after a failed open by the failed open's own).
    const quint64 generation = m_generation;
    auto guard = co_await m_playlistLock.lock();
    if (!accepts(generation) || !m_player || m_rebuilding)
        co_return;
    // Named and moved: GCC 12 destroys an argument copied inside a
    // co_await expression twice.
    player::Playlist playlist = m_player->state().playlist;
    co_await applyPlayerPlaylistToState(std::move(playlist), generation);
}

QCoro::Task<> MediaPlayer::disablePlayerPlaylistUpdates()
{
    m_playerPlaylistUpdatesDisabled = true;
    // Noted offsets wait for the playlist applied when updates resume; the
    // operations that noted them need not.
    for (const std::shared_ptr<PendingMixOffset> &pending : std::as_const(m_pendingMixOffsets))
        pending->settled.complete(false);
    co_return;
}

// ---------------------------------------------------------------------------
// State

void MediaPlayer::setState(MediaPlayerState state)
{
    // The queue is compared once: an equal queue keeps the stored list, so
    // that later comparisons of it are a pointer check.
    const bool queueChanged =
        !state.playables.isSharedWith(m_state.playables) && state.playables != m_state.playables;
    if (!queueChanged)
        state.playables = m_state.playables;
    if (state == m_state)
        return;
    const MediaPlayerState old = std::exchange(m_state, std::move(state));
    const MediaPlayerState &now = m_state;
    if (queueChanged) {
        m_queue->setPlayables(now.playables);
        emit playablesChanged();
    }
    if (now.index != old.index)
        emit indexChanged();
    if (now.rate != old.rate)
        emit rateChanged();
    if (now.pitch != old.pitch)
        emit pitchChanged();
    if (now.volume != old.volume)
        emit volumeChanged();
    if (now.shuffle != old.shuffle)
        emit shuffleChanged();
    if (now.loop != old.loop)
        emit loopChanged();
    if (now.exclusiveAudio != old.exclusiveAudio)
        emit exclusiveAudioChanged();
    if (now.replayGain != old.replayGain)
        emit replayGainChanged();
    if (now.replayGainPreamp != old.replayGainPreamp)
        emit replayGainPreampChanged();
    if (now.crossfadeDuration != old.crossfadeDuration)
        emit crossfadeDurationChanged();
    if (now.position != old.position)
        emit positionChanged();
    if (now.duration != old.duration)
        emit durationChanged();
    if (now.playing != old.playing)
        emit playingChanged();
    if (now.buffering != old.buffering)
        emit bufferingChanged();
    if (now.completed != old.completed)
        emit completedChanged();
    if (now.audioBitrate != old.audioBitrate)
        emit audioBitrateChanged();
    if (now.audioParams != old.audioParams)
        emit audioParamsChanged();
    if (now.mixOffset != old.mixOffset)
        emit mixOffsetChanged();
    if (queueChanged || now.index != old.index || now.loop != old.loop) {
        const bool firstWas = MediaPlayerStateExtensions::isFirst(old);
        const bool lastWas = MediaPlayerStateExtensions::isLast(old);
        if (firstWas != isFirst() || lastWas != isLast())
            emit edgesChanged();
        if (uriAt(old, old.index) != uriAt(now, now.index) || hasCurrent() != (old.index >= 0 && old.index < old.playables.size()))
            emit currentChanged();
    }
    if (queueChanged || now.index != old.index || now.audioBitrate != old.audioBitrate
        || now.audioParams != old.audioParams) {
        QString label = MediaPlayerStateExtensions::getAudioFormatLabel(now);
        if (label != m_audioFormatLabel) {
            m_audioFormatLabel = std::move(label);
            emit audioFormatLabelChanged();
        }
    }
    emit stateChanged();

    // A mix follows what the user opened only once some of it has played: a
    // queue whose items all failed to open stops before the mix instead of
    // going on with random library tracks.
    if (now.mixOffset && now.index < *now.mixOffset && now.position > microseconds(0))
        m_userItemPlayed = true;
    if (now.mixOffset && old.mixOffset == now.mixOffset && old.index < *now.mixOffset
        && now.index >= *now.mixOffset && !m_userItemPlayed && m_userItemFailed) {
        m_userItemFailed = false;
        qCWarning(lcMediaPlayer) << "MediaPlayer: nothing that was opened could be played; the mix is not started";
        detach(pause(), "pause before the mix");
    }
    checkOpenTrial(now);
    openProven();

    // Tags are read only when the current address is new.
    const std::optional<QString> uri = uriAt(now, now.index);
    if (uri && uri != m_currentUri)
        platform::runDetached(updateCurrent(), QStringLiteral("MediaPlayer: updateCurrent"));
}

void MediaPlayer::notifyCurrent()
{
    emit currentChanged();
    emit stateChanged();
}

QCoro::Task<> MediaPlayer::updateCurrent()
{
    auto guard = co_await m_updateCurrentLock.lock();
    try {
        const std::optional<QString> uri = uriAt(m_state, m_state.index);
        if (!uri || uri == m_currentUri)
            co_return;
        m_currentUri = uri;
        m_current.reset();
        notifyCurrent();

        std::optional<QString> coverFile;
        if (ApplicationMediaLibrary::isInitialized()) {
            const QString file =
                medialibrary::MediaLibrary::trackUriToCoverFile(ApplicationMediaLibrary::instance().covers(), *uri);
            const QFileInfo info(file);
            if (!(info.exists() && info.size() > 0))
                coverFile = file;
        }
        if (!m_tagReader)
            m_tagReader = std::make_unique<tags::TagReader>();
        const tags::Tags tags = co_await m_tagReader->parse(*uri, coverFile, kTagReadTimeout);
        if (m_disposed || uriAt(m_state, m_state.index) != uri)
            co_return; // the queue moved on; the next run reads the new item
        m_current = TrackMappers::toPlayable(TagsMappers::toTrack(tags));
        m_current->uri = *uri; // the queue's address, whatever the reader reports
        // The queue's rows of this address show the tags from now on.
        m_queue->setReadItem(*m_current);
        notifyCurrent();
        actions::mediaPlayerUpdateCurrentOnUpdateCurrent(*uri);
        qCDebug(lcMediaPlayer).noquote() << "MediaPlayer: updateCurrent: URI:" << *uri;
        qCDebug(lcMediaPlayer).noquote() << "MediaPlayer: updateCurrent: Tags:" << tags.toString();
        qCDebug(lcMediaPlayer).noquote() << "MediaPlayer: updateCurrent: Current:"
                                         << (current() ? current()->toString() : QStringLiteral("null"));
    } catch (const platform::InconclusiveError &) {
        // A file that cannot be opened now (gone, no permission) or a read
        // that ran out of time: an expected condition that the reader has
        // logged in one line. The queue's own text stays.
    } catch (const platform::TimeoutError &) {
    } catch (...) {
        platform::printError(QStringLiteral("MediaPlayer: updateCurrent"), std::current_exception());
    }
}

void MediaPlayer::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_heldReports.clear();
    ++m_generation;
    for (player::Subscription &subscription : m_subscriptions)
        subscription.cancel();
    m_subscriptions.clear();
    disconnect(this, nullptr, nullptr, nullptr);
    settlePendingMixOffsets(m_pendingMixOffsets.size());
    if (std::shared_ptr<player::Player> engine = std::exchange(m_player, nullptr)) {
        auto disposing = [](std::shared_ptr<player::Player> engine) -> QCoro::Task<> { co_await engine->dispose(); };
        platform::runDetached(disposing(std::move(engine)), QStringLiteral("MediaPlayer: dispose player"));
    }
    if (m_tagReader) {
        auto disposing = [](std::shared_ptr<tags::TagReader> reader) -> QCoro::Task<> { co_await reader->dispose(); };
        platform::runDetached(disposing(std::shared_ptr<tags::TagReader>(std::move(m_tagReader))),
                              QStringLiteral("MediaPlayer: dispose tag reader"));
    }
    // The integrations belong to the process's coordinator.
    for (const Integration &integration : this == s_instance ? integrations() : QList<Integration>{}) {
        try {
            if (integration.dispose)
                integration.dispose(*this);
        } catch (...) {
            platform::printError(QStringLiteral("MediaPlayer: dispose %1").arg(integration.name),
                                 std::current_exception());
        }
    }
    // Wake waiting operations so that they fail now rather than at their time-out.
    player::Completer<bool> ready = std::exchange(m_playerReady, player::Completer<bool>{});
    ready.complete(false);
}
