#include "app/core/media_player/mpris_integration.h"

#include "app/core/media_player/actions.h"
#include "app/mappers/media_player_state_mappers.h"
#include "platform/async.h"
#include "window/framewright.h"

#include <stdexcept>
#include <QCoroFuture>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcMprisIntegration, "sonarell.mediaplayer.mpris")

using namespace std::chrono;

namespace {

MPRISLoopStatus toLoopStatus(Loop loop)
{
    switch (loop) {
    case Loop::off: return MPRISLoopStatus::none;
    case Loop::one: return MPRISLoopStatus::track;
    case Loop::all: return MPRISLoopStatus::playlist;
    }
    return MPRISLoopStatus::none;
}

Loop toLoop(MPRISLoopStatus status)
{
    switch (status) {
    case MPRISLoopStatus::none: return Loop::off;
    case MPRISLoopStatus::track: return Loop::one;
    case MPRISLoopStatus::playlist: return Loop::all;
    }
    return Loop::off;
}

MPRISPlaybackStatus toPlaybackStatus(const MediaPlayerState &state)
{
    // Nothing to play is stopped, whatever the engine says.
    if (state.completed || !MediaPlayerStateExtensions::isNotEmpty(state))
        return MPRISPlaybackStatus::stopped;
    return state.playing ? MPRISPlaybackStatus::playing : MPRISPlaybackStatus::paused;
}

QString urlText(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

// ---------------------------------------------------------------------------

MprisIntegration::Window MprisIntegration::defaultWindow()
{
    Window window;
    window.raise = [] {
        PlatformWindow *object = Framewright::instance();
        QQuickWindow *quick = object ? object->window() : nullptr;
        if (!quick)
            return;
        quick->setWindowStates(quick->windowStates() & ~Qt::WindowMinimized);
        if (!quick->isVisible())
            quick->show();
        quick->raise();
        quick->requestActivate();
    };
    window.quit = [] {
        if (PlatformWindow *object = Framewright::instance())
            platform::runDetached(object->requestClose(false), QStringLiteral("MprisMixin: Quit"));
    };
    window.setFullscreen = [](bool enabled) { Framewright::self().setIsFullscreen(enabled); };
    window.fullscreen = [] { return Framewright::self().fullscreen(); };
    return window;
}

namespace {
MprisIntegration::Open &installedOpen()
{
    static MprisIntegration::Open open;
    return open;
}
} // namespace

MprisIntegration::Open MprisIntegration::defaultOpen()
{
    return [](QString request) -> QCoro::Task<> {
        const Open open = installedOpen();
        if (!open)
            throw std::runtime_error("no launch-request handler is installed");
        co_await open(std::move(request));
    };
}

void MprisIntegration::setDefaultOpen(Open open)
{
    installedOpen() = std::move(open);
}

MediaPlayer::Integration MprisIntegration::integration()
{
    MediaPlayer::Integration integration;
    integration.name = QStringLiteral("MPRIS");
    integration.start = [](MediaPlayer &player) -> QCoro::Task<> { co_await startFor(player); };
    integration.dispose = [](MediaPlayer &player) {
        if (MprisIntegration *mpris = of(player))
            platform::runDetached(mpris->disposeMpris(), QStringLiteral("MprisMixin: disposeMpris"));
    };
    return integration;
}

QCoro::Task<> MprisIntegration::startFor(MediaPlayer &player)
{
    MprisIntegration *mpris = of(player);
    if (!mpris) {
        mpris = new MprisIntegration(player, &player);
        mpris->setWindow(defaultWindow());
        mpris->setOpen(defaultOpen());
        QObject::connect(&Framewright::self(), &Framewright::fullscreenChanged, mpris,
                         &MprisIntegration::windowFullscreenChanged);
    }
    co_await mpris->ensureInitializedMpris();
}

MprisIntegration *MprisIntegration::of(MediaPlayer &player)
{
    return player.findChild<MprisIntegration *>(QString(), Qt::FindDirectChildrenOnly);
}

MprisIntegration::MprisIntegration(MediaPlayer &player, QObject *parent)
    : QObject(parent)
    , m_player(&player)
    , m_resolveCover(PlayableMappers::defaultCoverResolver())
{
}

MprisIntegration::~MprisIntegration() = default;

void MprisIntegration::setWindow(Window window)
{
    m_window = std::move(window);
}

void MprisIntegration::setOpen(Open open)
{
    m_open = std::move(open);
}

void MprisIntegration::setCoverResolver(PlayableMappers::CoverResolver resolve)
{
    m_resolveCover = std::move(resolve);
}

// ---------------------------------------------------------------------------
// Start-up and disposal

QCoro::Task<> MprisIntegration::ensureInitializedMpris()
{
    if (m_starting) {
        // Started already, or starting: waits for that start to be tried.
        QFuture<void> started = m_starting->future();
        co_await started;
        co_return;
    }
    m_starting = std::make_shared<QPromise<void>>();
    m_starting->start();
    struct Finish
    {
        std::shared_ptr<QPromise<void>> starting;
        ~Finish() { starting->finish(); }
    } finish{m_starting};
    QPointer<MprisIntegration> self = this;
    try {
        std::unique_ptr<MPRIS> service = co_await MPRIS::create();
        if (!self || !m_player) {
            co_await service->dispose();
            co_return;
        }
        service->minimumRate(kMinimumRate);
        service->maximumRate(kMaximumRate);
        service->setEventHandler(handler());
        if (m_window.fullscreen)
            service->fullscreen(m_window.fullscreen());
        m_service = std::move(service);
        m_listener = connect(m_player.data(), &MediaPlayer::stateChanged, this, &MprisIntegration::listenerMpris);

        // The current-item hook resets this integration's item too, so the
        // metadata is built again once the item's tags (and cover) are read.
        auto previous = actions::mediaPlayerUpdateCurrentOnUpdateCurrent;
        actions::mediaPlayerUpdateCurrentOnUpdateCurrent = [previous, self](QString uri) {
            if (previous)
                previous(uri);
            if (self)
                self->resetFlagsMpris();
        };
        // What the coordinator holds already.
        listenerMpris();
    } catch (...) {
        platform::printError(lcMprisIntegration(), QStringLiteral("MprisMixin: ensureInitializedMpris"),
                             std::current_exception());
    }
}

QCoro::Task<> MprisIntegration::disposeMpris()
{
    disconnect(m_listener);
    std::unique_ptr<MPRIS> service = std::move(m_service);
    if (service)
        co_await service->dispose();
}

void MprisIntegration::resetFlagsMpris()
{
    m_lastPublished.reset();
    m_lastPublishedLength.reset();
    if (m_service)
        listenerMpris();
}

void MprisIntegration::windowFullscreenChanged()
{
    if (m_service && m_window.fullscreen)
        m_service->fullscreen(m_window.fullscreen());
}

// ---------------------------------------------------------------------------
// Requests from the bus

MPRISEventHandler MprisIntegration::handler()
{
    QPointer<MprisIntegration> self = this;
    QPointer<MediaPlayer> player = m_player;
    // Each runs one coordinator operation; a coordinator that is gone fails
    // the request.
    auto operation = [player](QCoro::Task<> (MediaPlayer::*member)()) {
        return [player, member]() -> QCoro::Task<> {
            if (!player)
                throw std::runtime_error("the player is gone");
            co_await (player.data()->*member)();
        };
    };
    MPRISEventHandler h;
    h.next = operation(&MediaPlayer::next);
    h.previous = operation(&MediaPlayer::previous);
    h.pause = operation(&MediaPlayer::pause);
    h.playPause = operation(&MediaPlayer::playOrPause);
    h.play = operation(&MediaPlayer::play);
    h.seek = [self, player](microseconds offset) -> QCoro::Task<> {
        if (!self || !player)
            throw std::runtime_error("the player is gone");
        // Saturated: an offset at the edge of the 64-bit range goes to the
        // farthest target, never round to the other side.
        const qint64 position = player->state().position.count();
        qint64 sum = 0;
        if (__builtin_add_overflow(position, qint64(offset.count()), &sum))
            sum = offset.count() > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        const microseconds target = std::max(microseconds(sum), microseconds(0));
        // A target past the end goes to the player as it is.
        co_await self->seekTo(target);
    };
    h.setPosition = [self, player](QUrl uri, microseconds position) -> QCoro::Task<> {
        if (!self || !player)
            throw std::runtime_error("the player is gone");
        // Only for the current item, and only within it: anything else is a
        // request that arrived too late and is ignored.
        const std::optional<Playable> current = player->current();
        if (!current || uri.isEmpty() || urlText(PlayableMappers::toUrl(current->uri)) != urlText(uri))
            co_return;
        const microseconds length = player->state().duration;
        if (position < microseconds(0) || length <= microseconds(0) || position > length)
            co_return;
        co_await self->seekTo(position);
    };
    h.openUri = [self](QUrl uri) -> QCoro::Task<> {
        if (!self || !self->m_open)
            co_return;
        const QString request = uri.isLocalFile() ? uri.toLocalFile() : urlText(uri);
        // The caller is answered once the request is taken, not once it has
        // opened: the queue of a track with the mix of a large library takes
        // a second or two, which no desktop shell should wait for. A request
        // refused at once is still answered with its failure; a later one is
        // the window's to report, as for a second launch. While one opens,
        // the newest request waits behind it and replaces any older one
        // waiting: a burst of requests opens its last one, not each in turn.
        if (self->m_opening) {
            if (self->m_nextOpen)
                qCInfo(lcMprisIntegration).noquote() << "MPRIS: OpenUri: replaced by a newer request:" << *self->m_nextOpen;
            self->m_nextOpen = request;
            co_return;
        }
        QCoro::Task<> opening = openOne(self->m_open, request);
        if (opening.isReady()) {
            co_await std::move(opening);
            co_return;
        }
        platform::runDetached(self->openInTurn(std::move(opening)), QStringLiteral("MprisMixin: OpenUri"));
    };
    h.loopStatus = [player](MPRISLoopStatus status) -> QCoro::Task<> {
        if (!player)
            throw std::runtime_error("the player is gone");
        co_await player->setLoop(toLoop(status));
    };
    h.rate = [player](double rate) -> QCoro::Task<> {
        if (!player)
            throw std::runtime_error("the player is gone");
        co_await player->setRate(std::clamp(rate, kMinimumRate, kMaximumRate));
    };
    h.shuffle = [player](bool shuffle) -> QCoro::Task<> {
        if (!player)
            throw std::runtime_error("the player is gone");
        co_await player->setShuffle(shuffle);
    };
    h.volume = [player](double volume) -> QCoro::Task<> {
        if (!player)
            throw std::runtime_error("the player is gone");
        co_await player->setVolume(std::clamp(volume, 0.0, kMaximumVolume) * 100.0);
    };
    h.raise = [self]() -> QCoro::Task<> {
        if (self && self->m_window.raise)
            self->m_window.raise();
        co_return;
    };
    h.quit = [self]() -> QCoro::Task<> {
        if (self && self->m_window.quit)
            self->m_window.quit();
        co_return;
    };
    h.fullscreen = [self](bool enabled) -> QCoro::Task<> {
        if (self && self->m_window.setFullscreen)
            self->m_window.setFullscreen(enabled);
        co_return;
    };
    return h;
}

QCoro::Task<> MprisIntegration::seekTo(microseconds target)
{
    if (m_service)
        m_service->seeking(target);
    QPointer<MediaPlayer> player = m_player;
    if (!player)
        throw std::runtime_error("the player is gone");
    co_await player->seek(target);
}

QCoro::Task<> MprisIntegration::openOne(Open open, QString request)
{
    // The function lives in this frame while its task runs.
    co_await open(std::move(request));
}

QCoro::Task<> MprisIntegration::openInTurn(QCoro::Task<> first)
{
    QPointer<MprisIntegration> self = this;
    m_opening = true;
    // The caller has had its answer: a request that fails later is the
    // window's to report (the open reports it there), and is only noted here.
    try {
        co_await std::move(first);
    } catch (const std::exception &error) {
        platform::printWarning(lcMprisIntegration(), QStringLiteral("MprisMixin: OpenUri"), error);
    } catch (...) {
        platform::printError(lcMprisIntegration(), QStringLiteral("MprisMixin: OpenUri"), std::current_exception());
    }
    while (self && self->m_nextOpen && self->m_open) {
        const QString request = *std::exchange(self->m_nextOpen, std::nullopt);
        try {
            QCoro::Task<> opening = openOne(self->m_open, request);
            co_await std::move(opening);
        } catch (const std::exception &error) {
            platform::printWarning(lcMprisIntegration(), QStringLiteral("MprisMixin: OpenUri"), error);
        } catch (...) {
            platform::printError(lcMprisIntegration(), QStringLiteral("MprisMixin: OpenUri"), std::current_exception());
        }
    }
    if (self) {
        self->m_opening = false;
        self->m_nextOpen.reset();
    }
}

// ---------------------------------------------------------------------------
// Publication

void MprisIntegration::listenerMpris()
{
    platform::runDetached(publishLocked(), QStringLiteral("MprisMixin: _listenerMpris"));
}

QCoro::Task<> MprisIntegration::publishLocked()
{
    QPointer<MprisIntegration> self = this;
    auto guard = co_await m_lock.lock();
    if (!self)
        co_return;
    co_await publish();
}

QCoro::Task<> MprisIntegration::publish()
{
    if (!m_service || !m_player)
        co_return;
    QPointer<MprisIntegration> self = this;
    // An item just opened is shown once the player has loaded or decoded
    // it, however long that takes: until then the bus keeps what it showed,
    // so that an item the player rejects (and the queue it replaced, while
    // that comes back) is never announced as current or playing. The
    // coordinator notifies again as soon as the hold ends, whatever ended it.
    if (m_player->isOpenUnproven())
        co_return;
    const MediaPlayerState state = m_player->state();
    const std::optional<Playable> current = m_player->current();
    MPRIS &service = *m_service;
    // A status that goes with a new item is published with its metadata,
    // once that is built: the item before is never shown in it (playing the
    // next item, while it has ended).
    const bool newCurrent = MediaPlayerStateExtensions::isNotEmpty(state) && current && current != m_lastPublished;
    // The end of an item that the player goes on from is no pause or stop:
    // a client sees the next item playing straight after the ended one.
    const bool holding = holdsPlaying(state);
    if (!newCurrent && !holding)
        service.playbackStatus(toPlaybackStatus(state));
    service.loopStatus(toLoopStatus(state.loop));
    service.rate(state.rate);
    service.volume(state.volume / 100.0);
    service.shuffle(state.shuffle);
    const std::optional<QString> uri = current ? std::optional<QString>(current->uri) : std::nullopt;
    const bool newItem = uri != m_positionUri;
    m_positionUri = uri;
    service.position(state.position, newItem);
    service.canGoPrevious(!MediaPlayerStateExtensions::isFirst(state));
    service.canGoNext(!MediaPlayerStateExtensions::isLast(state));

    if (!MediaPlayerStateExtensions::isNotEmpty(state) || !current) {
        // Nothing is current: no track, rather than the last one shown.
        if (service.currentMetadata() && *service.currentMetadata() != MPRISMetadata{}) {
            m_lastPublished.reset();
            m_lastPublishedLength.reset();
            service.metadata(MPRISMetadata{});
        }
        co_return;
    }
    // A new item is published at once, without a length while none is
    // known (a live stream has none), and again once its length arrives.
    // The engine reports no duration from the start of an item until the
    // item's own has been read, so a duration above zero is the current
    // item's, whatever its value.
    const std::optional<microseconds> length =
        state.duration > microseconds(0) ? std::optional(state.duration) : std::nullopt;
    if (current == m_lastPublished && length == m_lastPublishedLength)
        co_return;
    m_lastPublished = current;
    m_lastPublishedLength = length;
    MediaPlayerState forItem = state;
    forItem.duration = length.value_or(microseconds(0));
    MPRISMetadata metadata;
    try {
        // The task is made first: GCC 12 mishandles class arguments inside co_await.
        QCoro::Task<MPRISMetadata> building = PlayableMappers::toMPRISMetadata(*current, forItem, m_resolveCover);
        metadata = co_await std::move(building);
    } catch (...) {
        // Without art rather than with the previous item's metadata.
        platform::printError(lcMprisIntegration(), QStringLiteral("MprisMixin: _listenerMpris"), std::current_exception());
        metadata = PlayableMappers::toMPRISMetadataWithoutArt(*current, forItem);
    }
    if (self && self->m_service) {
        self->m_service->metadata(metadata);
        if (newCurrent && !holding)
            self->m_service->playbackStatus(toPlaybackStatus(state));
    }
}

bool MprisIntegration::holdsPlaying(const MediaPlayerState &state)
{
    if (!m_service || !m_player || toPlaybackStatus(state) == MPRISPlaybackStatus::playing
        || m_service->currentPlaybackStatus() != MPRISPlaybackStatus::playing || !m_player->isBetweenItems()) {
        m_betweenItems.invalidate();
        return false;
    }
    if (!m_betweenItems.isValid()) {
        m_betweenItems.start();
        // Shown as it is then, if the next item has not started by then.
        QTimer::singleShot(kBetweenItemsBound, this, [this] {
            if (m_service)
                listenerMpris();
        });
    }
    return m_betweenItems.elapsed() < kBetweenItemsBound.count();
}
