// The queue operations of the media player and the mix.

#include "app/core/media_library/application_media_library.h"
#include "app/core/configuration/configuration.h"
#include "app/core/media_player/actions.h"
#include "app/core/media_player/media_player.h"
#include "app/core/media_player/media_player_p.h"
#include "app/mappers/media_player_state_mappers.h"
#include "app/mappers/track_mappers.h"
#include "platform/async.h"
#include "player/player.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QScopeGuard>
#include <QTimer>
#include <QLoggingCategory>
#include <QtConcurrent>

#include <algorithm>
#include <random>
#include <stdexcept>

using namespace std::chrono;
using namespace mediaplayer::detail;

namespace {

// How long an opened item that the engine reported errors for has to play
// its first second (half of a shorter item) before it counts as failed.
constexpr milliseconds kOpenTrialErrorGrace{2500};

// How long the item of a queue brought back may take to load before it is
// left at its start: only a bound for an item that never reports anything.
constexpr seconds kComingBackLoadBound{60};

// The engine items of an open: the user's items (shuffled when asked), then
// the library's tracks in a random order. Pure; runs on a worker thread.
struct PreparedOpen
{
    QList<player::Media> medias;
    QList<Playable> playables; // the queue items of medias, in order
};

PreparedOpen prepareOpen(QList<Playable> playables, bool shuffle, QList<medialibrary::Track> mixTracks)
{
    std::random_device device;
    std::mt19937_64 random(device());
    if (shuffle)
        std::shuffle(playables.begin(), playables.end(), random);
    if (!mixTracks.isEmpty()) {
        QList<Playable> mix;
        mix.reserve(mixTracks.size());
        // Each album's description (album, year) is held once.
        PlayableListPool lists;
        for (const medialibrary::Track &track : std::as_const(mixTracks)) {
            Playable playable = TrackMappers::toPlayable(track);
            playable.description = lists.shared(playable.description);
            mix.append(std::move(playable));
        }
        std::shuffle(mix.begin(), mix.end(), random);
        playables.append(mix);
    }
    PreparedOpen prepared;
    prepared.medias = toMedias(playables);
    prepared.playables = std::move(playables);
    return prepared;
}

} // namespace

void MediaPlayer::checkIndex(const char *operation, qint64 index) const
{
    if (index < 0 || index >= queueSize())
        throw std::out_of_range(QStringLiteral("MediaPlayer.%1: the index %2 lies outside the queue of %3 items")
                                    .arg(QLatin1String(operation))
                                    .arg(index)
                                    .arg(queueSize())
                                    .toStdString());
}

bool MediaPlayer::startMixAfterEnding() const
{
    return Configuration::isInitialized() ? Configuration::instance().nowPlayingStartMixAfterEnding() : true;
}

QCoro::Task<> MediaPlayer::open(QList<Playable> playables, OpenOptions options)
{
    std::shared_ptr<player::Player> engine = co_await this->engine();
    co_await openOn(std::move(engine), std::move(playables), std::move(options));
}

QCoro::Task<> MediaPlayer::openOn(std::shared_ptr<player::Player> engine, QList<Playable> playables,
                                  OpenOptions options, std::optional<std::optional<qint64>> keepMixOffset,
                                  quint64 restoring)
{
    const qint64 count = playables.size();
    if (count == 0 ? options.index != 0 : (options.index < 0 || options.index >= count))
        throw std::out_of_range(QStringLiteral("MediaPlayer.open: the index %1 lies outside the %2 items opened")
                                    .arg(options.index)
                                    .arg(count)
                                    .toStdString());

    std::optional<qint64> mixOffset;
    QList<medialibrary::Track> mixTracks;
    if (keepMixOffset) {
        mixOffset = *keepMixOffset;
    } else if (options.mix.value_or(startMixAfterEnding()) && count < kMixLimit) {
        mixOffset = count;
        medialibrary::MediaLibrary *library = m_mixLibrarySet ? m_mixLibrary.data()
                                              : ApplicationMediaLibrary::isInitialized()
                                                  ? &ApplicationMediaLibrary::instance()
                                                  : nullptr;
        if (library)
            mixTracks = library->tracks();
    }
    // A queue that starts playing goes on into the mix only once one of its
    // items has played (an address that does not answer, a file that is no
    // audio, must not leave a random library track playing).
    std::optional<QList<medialibrary::Track>> deferredMix;
    if (!keepMixOffset && mixOffset && options.play)
        deferredMix = std::exchange(mixTracks, {});

    QFuture<PreparedOpen> preparing =
        QtConcurrent::run(prepareOpen, std::move(playables), options.shuffle, std::move(mixTracks));
    PreparedOpen prepared = co_await preparing;
    // The queue before a failed open gives way to an open begun meanwhile
    // (the engine takes the opens in the order they reach it).
    if (restoring != 0 && restoring != m_openTrial)
        co_return;
    QList<player::Media> medias = prepared.medias;
    // The engine's playlist event for this list needs no mapping back.
    m_openedMedias = std::move(prepared.medias);
    m_openedPlayables = std::move(prepared.playables);

    // Offsets noted for the queue being replaced no longer apply.
    settlePendingMixOffsets(m_pendingMixOffsets.size());
    MediaPlayerState next = m_state;
    next.shuffle = false;
    next.mixOffset = mixOffset;
    // (A queue brought back after a failed open keeps its mix offset: it is
    // no open on trial, and a late error of the failed one cannot take it
    // away again.)
    if (!keepMixOffset) {
        m_userItemPlayed = false;
        m_userItemFailed = false;
        // (An empty queue has nothing to prove.)
        beginOpenTrial(std::move(deferredMix), options.play && count > 0);
        m_filledOpen = m_openTrial;
        m_filledOpened = options.following.isEmpty() ? QList<Playable>{} : m_openedPlayables.mid(0, count);
        m_filledFollowing = std::move(options.following);
    }
    setState(std::move(next));

    // (Named first: GCC 12 destroys a braced temporary inside co_await twice.)
    player::Playable playlist = player::Playlist{std::move(medias), int(options.index)};
    co_await engine->open(std::move(playlist), options.play);
    // The engine reports a queue only when it differs from the one it
    // reported last: the same queue opened again at the same place is not
    // reported again, and is taken up from its state.
    if (!keepMixOffset && m_openOnTrial && !m_openTrialArmed
        && engine->state().playlist.medias.isSharedWith(m_openedMedias)) {
        // (Its reports cannot be told from those of the same queue before:
        // the ones held are taken as of this one.)
        if (!m_openedQueueReported)
            settleHeldReports(true);
        player::Playlist opened = engine->state().playlist;
        co_await onPlayerPlaylist(std::move(opened), m_generation);
    }

    const OnOpen onOpen = options.onOpen ? *options.onOpen : actions::mediaPlayerOpenOnOpen;
    if (onOpen) {
        try {
            onOpen();
        } catch (...) {
            platform::printError(QStringLiteral("MediaPlayer: onOpen"), std::current_exception());
        }
    }
}

QCoro::Task<> MediaPlayer::add(QList<Playable> playables)
{
    co_await add(std::move(playables), quint64(0));
}

QCoro::Task<> MediaPlayer::add(QList<Playable> playables, quint64 open)
{
    std::shared_ptr<player::Player> engine = co_await this->engine();
    // Checked right before each engine call (nothing waits in between): an
    // open that failed is being replaced by the queue before it, which no
    // item of it may join.
    const auto stillOpen = [this, open] {
        if (open == 0 || (open == m_openTrial && !openFailedAt(open)))
            return true;
        qCInfo(lcMediaPlayer) << "MediaPlayer: the items of an open that failed or was replaced are not added";
        return false;
    };
    const std::optional<qint64> offset = expectedMixOffset();
    // Made together: the items read their fields in one shared list.
    const QList<player::Media> medias = toMedias(playables);
    if (!offset) {
        if (!stillOpen())
            co_return;
        // Many items in one step (a folder of thousands of files).
        if (medias.size() == 1)
            co_await engine->add(medias.first());
        else
            co_await engine->addAll(medias);
        co_return;
    }
    // The items go to the end of the user's part: appended, then moved
    // before the mix when it is behind them; the queue in between is never
    // published.
    std::shared_ptr<PendingMixOffset> pending;
    if (medias.size() > 1) {
        // Many items in one step, moved only when the mix is behind the
        // user's part already (it joins once an opened item has played; a
        // folder being queued is usually complete by then).
        if (!stillOpen())
            co_return;
        QueueChangeScope changing(*this);
        const qint64 k = *offset;
        const int n = int(medias.size());
        co_await engine->addAll(medias);
        const int first = int(engine->state().playlist.medias.size()) - n;
        if (first == k) {
            pending = expectMixOffset(*engine, k + n);
        } else {
            expectMixOffset(*engine, k, true);
            for (int i = 0; i < n; ++i) {
                co_await engine->move(first + i, int(k) + i);
                // Published once all of them are in place.
                pending = expectMixOffset(*engine, k + i + 1, i + 1 < n);
            }
        }
    } else {
        QueueChangeScope changing(*this);
        qint64 k = *offset;
        for (const player::Media &media : medias) {
            if (!stillOpen())
                break;
            co_await engine->add(media);
            expectMixOffset(*engine, k, true);
            const int last = int(engine->state().playlist.medias.size()) - 1;
            co_await engine->move(last, int(k));
            ++k;
            pending = expectMixOffset(*engine, k);
        }
    }
    co_await waitUntilSettled(std::move(pending));
}

QCoro::Task<> MediaPlayer::insert(qint64 index, Playable playable)
{
    std::shared_ptr<player::Player> engine = co_await this->engine();
    checkIndex("insert", index);
    if (!expectedMixOffset()) {
        co_await engine->add(toMedia(playable));
        const int last = int(engine->state().playlist.medias.size()) - 1;
        co_await engine->move(last, int(index + 1));
        co_return;
    }
    std::shared_ptr<PendingMixOffset> pending;
    {
        QueueChangeScope changing(*this);
        co_await engine->add(toMedia(playable));
        expectMixOffset(*engine, expectedMixOffset(), true);
        const int last = int(engine->state().playlist.medias.size()) - 1;
        co_await engine->move(last, int(index + 1));
        std::optional<qint64> offset = expectedMixOffset();
        if (offset && *offset >= index + 1)
            ++*offset;
        pending = expectMixOffset(*engine, offset);
    }
    co_await waitUntilSettled(std::move(pending));
}

QCoro::Task<> MediaPlayer::remove(qint64 index)
{
    std::shared_ptr<player::Player> engine = co_await this->engine();
    checkIndex("remove", index);
    if (!expectedMixOffset()) {
        co_await engine->remove(int(index));
        co_return;
    }
    std::shared_ptr<PendingMixOffset> pending;
    {
        QueueChangeScope changing(*this);
        co_await engine->remove(int(index));
        std::optional<qint64> offset = expectedMixOffset();
        if (offset && index < *offset)
            --*offset;
        pending = expectMixOffset(*engine, offset);
    }
    co_await waitUntilSettled(std::move(pending));
}

QCoro::Task<> MediaPlayer::move(qint64 from, qint64 to)
{
    const std::optional<bool> anySide;
    co_await move(from, to, anySide);
}

QCoro::Task<> MediaPlayer::move(qint64 from, qint64 to, std::optional<bool> intoMix)
{
    std::shared_ptr<player::Player> engine = co_await this->engine();
    checkIndex("move", from);
    if (to != queueSize()) // the end of the queue is a valid target
        checkIndex("move", to);
    if (!expectedMixOffset()) {
        co_await engine->move(int(from), int(to));
        co_return;
    }
    std::shared_ptr<PendingMixOffset> pending;
    {
        QueueChangeScope changing(*this);
        co_await engine->move(int(from), int(to));
        std::optional<qint64> offset = expectedMixOffset();
        if (offset) {
            const qint64 k = *offset;
            if (intoMix) {
                // The user's items less the one that left them, plus it when
                // it stays among them.
                offset = k - (from < k ? 1 : 0) + (*intoMix ? 0 : 1);
            } else if (from < k && to >= k) {
                offset = k - 1;
            } else if (from >= k && to < k) {
                offset = k + 1;
            }
        }
        // The offset goes into the state with the moved queue, even when
        // only the offset changes.
        pending = expectMixOffset(*engine, offset);
    }
    co_await waitUntilSettled(std::move(pending));
}

QCoro::Task<> MediaPlayer::jump(qint64 index)
{
    std::shared_ptr<player::Player> engine = co_await this->engine();
    checkIndex("jump", index);
    co_await engine->jump(int(index));
}

QCoro::Task<> MediaPlayer::next()
{
    std::shared_ptr<player::Player> engine = co_await this->engine();
    co_await engine->next();
}

QCoro::Task<> MediaPlayer::previous()
{
    std::shared_ptr<player::Player> engine = co_await this->engine();
    co_await engine->previous();
}

QCoro::Task<> MediaPlayer::play()
{
    if (m_state.playables.isEmpty())
        co_return; // nothing to play: the engine stays as it is
    std::shared_ptr<player::Player> engine = co_await this->engine();
    co_await engine->play();
}

QCoro::Task<> MediaPlayer::pause()
{
    std::shared_ptr<player::Player> engine = co_await this->engine();
    co_await engine->pause();
}

QCoro::Task<> MediaPlayer::playOrPause()
{
    if (m_state.playables.isEmpty() && !m_state.playing)
        co_return; // nothing to play
    std::shared_ptr<player::Player> engine = co_await this->engine();
    co_await engine->playOrPause();
}

QCoro::Task<> MediaPlayer::seek(microseconds position)
{
    std::shared_ptr<player::Player> engine = co_await this->engine();
    co_await engine->seek(std::max(position, microseconds(0)));
}

QCoro::Task<> MediaPlayer::setMix(bool value)
{
    platform::AsyncMutex::Guard guard = m_mixLock.tryLock();
    if (!guard.ownsLock())
        co_return; // another setMix runs: this one is dropped
    const MediaPlayerState state = m_state;
    if (value && !state.mixOffset) {
        // A queue of the mix limit or more never mixes: reopening it would
        // only restart the current item.
        if (state.playables.size() < kMixLimit) {
            OpenOptions options;
            options.index = state.index;
            options.mix = true;
            co_await open(state.playables, std::move(options));
        }
    } else if (!value && state.mixOffset) {
        const qint64 k = *state.mixOffset;
        if (m_deferredMix && k >= state.playables.size()) {
            // The library was not appended yet: nothing to take away.
            m_deferredMix.reset();
            MediaPlayerState next = m_state;
            next.mixOffset.reset();
            setState(std::move(next));
        } else if (state.index < k) {
            OpenOptions options;
            options.index = state.index;
            options.mix = false;
            co_await open(state.playables.mid(0, k), std::move(options));
        } else {
            // The queue stays: every playlist still to be applied is unmixed too.
            for (const std::shared_ptr<PendingMixOffset> &pending : std::as_const(m_pendingMixOffsets))
                pending->offset.reset();
            MediaPlayerState next = m_state;
            next.mixOffset.reset();
            setState(std::move(next));
        }
    }
    actions::mediaPlayerSetMixOnMix(value);
}

QCoro::Task<> MediaPlayer::mixOrUnmix()
{
    co_await setMix(!m_state.mixOffset.has_value());
}

// ---------------------------------------------------------------------------
// The trial of an open

void MediaPlayer::beginOpenTrial(std::optional<QList<medialibrary::Track>> deferredMix, bool plays)
{
    // The queue to come back to is the one this open replaces, as it is now
    // (one still on trial too, once it has started: it may be playing well,
    // only not for long). A queue still coming back after an earlier failed
    // open is in the state before its item is set playing again (and at its
    // place): it comes back as it was before that open. So does the queue
    // before an open that has played nothing yet: that queue is the one
    // shown and stored meanwhile, and the earlier open may still fail.
    QueueBefore before;
    if (m_queueComingBack) {
        before = *m_queueComingBack;
    } else if (m_queueBefore && isOpenUnproven()) {
        before = *m_queueBefore;
    } else {
        before.playables = m_state.playables;
        before.index = std::clamp<qint64>(m_state.index, 0, std::max<qint64>(m_state.playables.size() - 1, 0));
        before.position = m_state.position;
        before.playing = m_state.playing;
        before.mixOffset = m_state.mixOffset;
        // The saved queue, shown but never given to the engine: it comes
        // back where it was saved.
        if (!m_savedShown.isEmpty() && m_state.playables.isSharedWith(m_savedShown)
            && before.position <= microseconds(0))
            before.position = m_savedShownPosition;
    }
    m_savedShown = {};
    m_queueBefore = std::move(before);
    ++m_openTrial;
    m_openOnTrial = true;
    m_openTrialPlays = plays;
    m_openTrialStarted = false;
    m_openTrialArmed = false;
    m_openTrialErrored = false;
    m_loadedBeforeArmed.reset();
    m_erroredBeforeArmed = false;
    // Reports still held were made before this open was asked of the engine.
    settleHeldReports(false);
    m_openedQueueReported = false;
    m_deferredMix = std::move(deferredMix);
    openProven();
}

std::optional<QList<Playable>> MediaPlayer::queueBeingFilled() const
{
    if (m_filledFollowing.isEmpty() || m_filledOpen != m_openTrial || openFailedAt(m_filledOpen) || m_queueComingBack)
        return std::nullopt;
    const qsizetype size = m_state.playables.size();
    const qsizetype own = m_state.mixOffset ? std::clamp<qsizetype>(*m_state.mixOffset, 0, size) : size;
    const qsizetype opened = m_filledOpened.size();
    if (own < opened || own >= opened + m_filledFollowing.size())
        return std::nullopt;
    // The state's own items: the opened ones, then some of those to come,
    // in their order.
    for (qsizetype i = 0; i < own; ++i) {
        const Playable &expected = i < opened ? m_filledOpened.at(i) : m_filledFollowing.at(i - opened);
        if (m_state.playables.at(i).uri != expected.uri)
            return std::nullopt;
    }
    QList<Playable> whole = m_filledOpened;
    whole.reserve(opened + m_filledFollowing.size() + size - own);
    whole.append(m_filledFollowing);
    whole.append(m_state.playables.mid(own));
    return whole;
}

std::optional<MediaPlayer::QueueBefore> MediaPlayer::queueHeldBack() const
{
    if (m_queueComingBack)
        return m_queueComingBack;
    if (isOpenUnproven())
        return m_queueBefore;
    return std::nullopt;
}

void MediaPlayer::armOpenTrial()
{
    if (!m_openOnTrial)
        return;
    m_openTrialArmed = true;
    m_openTrialStartSeen = false;
    m_openTrialArmedAt = steady_clock::now();
    if (const std::optional<player::ItemLoaded> loaded = std::exchange(m_loadedBeforeArmed, std::nullopt))
        openedItemLoaded(*loaded);
    if (std::exchange(m_erroredBeforeArmed, false))
        openedItemErrored();
}

void MediaPlayer::openedItemLoaded(const player::ItemLoaded &loaded)
{
    if (!m_openOnTrial || m_openTrialStarted)
        return;
    if (!m_openTrialArmed) {
        m_loadedBeforeArmed = loaded;
        return;
    }
    // One of the opened items (not of the mix behind them), the one the
    // queue holds at that place.
    const qsizetype opened = m_state.mixOffset ? *m_state.mixOffset : m_state.playables.size();
    if (loaded.index < 0 || loaded.index >= opened
        || m_state.playables.at(loaded.index).uri != toQueuePlayable(loaded.media).uri)
        return;
    m_openTrialStarted = true;
    openProven();
}

void MediaPlayer::checkOpenTrial(const MediaPlayerState &now)
{
    if (m_openOnTrial && m_openTrialArmed && now.playables.isEmpty()) {
        // The user emptied the queue: nothing of the open is left to prove.
        m_openOnTrial = false;
        m_queueBefore.reset();
        m_deferredMix.reset();
        return;
    }
    // What the state shows counts once the engine has loaded an opened item
    // (the reports of length and position name no item: until then they
    // may still be of the queue played before, or brought back between
    // two opens).
    if (!m_openOnTrial || !m_openTrialArmed || !m_openTrialStarted || now.index < 0
        || now.index >= now.playables.size())
        return;
    // A second of it (half of a shorter item), or its end: a file that is
    // not audio may decode a moment of noise before its error.
    const microseconds enough = now.duration > microseconds(0) ? std::min<microseconds>(seconds(1), now.duration / 2)
                                                               : microseconds(seconds(1));
    if (now.position < enough / 2)
        m_openTrialStartSeen = true;
    // A position reported for the item played before the open counts only
    // until the opened one has been seen starting (or for a few seconds).
    const bool fromTheOpened = m_openTrialStartSeen || steady_clock::now() - m_openTrialArmedAt >= seconds(3);
    if ((now.position < enough || !fromTheOpened) && !now.completed)
        return;
    if (now.position < enough && m_openTrialErrored) {
        // Its end reached with nothing but errors on the way.
        m_openOnTrial = false;
        m_deferredMix.reset();
        detach(restoreQueueBefore(m_openTrial), "restore the queue");
        return;
    }
    m_openOnTrial = false;
    m_queueBefore.reset();
    if (m_deferredMix)
        detach(appendDeferredMix(m_openTrial), "append the mix");
    openProven();
}

void MediaPlayer::openProven()
{
    if (isOpenUnproven()) {
        m_heldBack = true;
        return;
    }
    if (!std::exchange(m_heldBack, false))
        return;
    // Whatever ended the hold (the opened item loaded, or the queue before
    // it is back): the listeners publish what is current now, after the
    // change being notified now.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_disposed && !isOpenUnproven())
                emit stateChanged();
        },
        Qt::QueuedConnection);
}

void MediaPlayer::openedItemFailed(qsizetype index)
{
    if (!m_openOnTrial || !m_player)
        return;
    // The engine goes on with the next opened item, if there is one.
    const qsizetype opened = m_state.mixOffset ? *m_state.mixOffset : m_player->state().playlist.medias.size();
    if (index < opened - 1)
        return;
    m_openOnTrial = false;
    m_deferredMix.reset();
    detach(restoreQueueBefore(m_openTrial), "restore the queue");
}

void MediaPlayer::openedItemErrored()
{
    if (!m_openOnTrial || m_openTrialErrored)
        return;
    if (!m_openTrialArmed) {
        m_erroredBeforeArmed = true;
        return;
    }
    m_openTrialErrored = true;
    const quint64 trial = m_openTrial;
    QTimer::singleShot(kOpenTrialErrorGrace, this, [this, trial] {
        if (trial != m_openTrial || !m_openOnTrial || m_disposed)
            return;
        m_openOnTrial = false;
        m_deferredMix.reset();
        detach(restoreQueueBefore(trial), "restore the queue");
    });
}

QCoro::Task<> MediaPlayer::restoreQueueBefore(quint64 trial)
{
    if (trial != m_openTrial || !m_queueBefore) {
        openProven();
        co_return;
    }
    const QueueBefore before = *std::exchange(m_queueBefore, std::nullopt);
    qCWarning(lcMediaPlayer) << "MediaPlayer: nothing that was opened could be played; the queue before it is back";
    // Until its item is at its place and playing or paused as before, an
    // open that starts meanwhile comes back to this queue as it was.
    m_queueComingBack = before;
    m_queueComingBackTrial = trial;
    m_failedOpenTrial = trial;
    // No playlist of the failed open reaches the state any more, only the
    // one that brings the queue back (and what follows it).
    m_comingBackInState = false;
    m_comingBackShown = false;
    m_openedMedias = {};
    m_openedPlayables = {};
    openProven();
    const auto cameBack = qScopeGuard([this, trial] {
        if (m_queueComingBackTrial == trial) {
            m_queueComingBack.reset();
            openProven();
        }
    });
    emit openFailed(trial);
    std::shared_ptr<player::Player> engine = co_await this->engine();
    OpenOptions options;
    options.index = before.index;
    options.play = false;
    options.onOpen = OnOpen{};
    co_await openOn(engine, before.playables, std::move(options), before.mixOffset, trial);
    if (before.playables.isEmpty() || trial != m_openTrial)
        co_return;
    // Back only once the state holds it again, however long a busy machine
    // takes: until then what the state shows is not the queue before, and
    // nothing may publish it or take it for the queue to come back to.
    const auto shownBound = steady_clock::now() + kComingBackLoadBound;
    while (!m_comingBackShown && trial == m_openTrial && !m_disposed && steady_clock::now() < shownBound)
        co_await QCoro::sleepFor(milliseconds(10));
    if (trial != m_openTrial || m_disposed)
        co_return;
    if (before.position > microseconds(0)) {
        // Back where it was once its item has loaded (its length known),
        // however long a busy machine takes; not when it fails to load.
        const QString uri = before.playables.at(std::clamp<qint64>(before.index, 0, before.playables.size() - 1)).uri;
        bool failed = false;
        const QMetaObject::Connection failing =
            connect(this, &MediaPlayer::playbackFailed, this,
                    [&failed, uri](const QString &failedUri, const QString &) { failed = failed || failedUri == uri; });
        const auto disconnecting = qScopeGuard([failing] { disconnect(failing); });
        const auto deadline = steady_clock::now() + kComingBackLoadBound;
        while (engine->state().duration <= microseconds(0) && !failed && trial == m_openTrial && !m_disposed
               && steady_clock::now() < deadline)
            co_await QCoro::sleepFor(milliseconds(10));
        if (trial != m_openTrial || m_disposed)
            co_return;
        if (!failed && engine->state().duration > before.position) {
            co_await engine->seek(before.position);
            // The queue counts as back (and is stored as the state shows it)
            // once the state has the position too.
            const auto reported = steady_clock::now() + seconds(5);
            while (m_state.position + seconds(1) < before.position && trial == m_openTrial && !m_disposed
                   && steady_clock::now() < reported)
                co_await QCoro::sleepFor(milliseconds(10));
        }
    }
    if (before.playing && trial == m_openTrial) {
        co_await engine->play();
        // The engine's report of it reaches the state a moment later.
        const auto deadline = steady_clock::now() + seconds(2);
        while (!m_state.playing && trial == m_openTrial && steady_clock::now() < deadline)
            co_await QCoro::sleepFor(milliseconds(10));
    }
}

QCoro::Task<> MediaPlayer::appendDeferredMix(quint64 trial)
{
    if (trial != m_openTrial || !m_deferredMix)
        co_return;
    QList<medialibrary::Track> tracks = *std::exchange(m_deferredMix, std::nullopt);
    QFuture<PreparedOpen> preparing = QtConcurrent::run(prepareOpen, QList<Playable>{}, false, std::move(tracks));
    PreparedOpen prepared = co_await preparing;
    std::shared_ptr<player::Player> engine = co_await this->engine();
    // A later open replaced the queue meanwhile, or the mix was turned off.
    // The offset is the one every queue change under way leaves (an item
    // added meanwhile belongs to the user's part, before the mix).
    const std::optional<qint64> offset = expectedMixOffset();
    if (trial != m_openTrial || !offset || prepared.medias.isEmpty())
        co_return;
    const int first = int(engine->state().playlist.medias.size());
    std::shared_ptr<PendingMixOffset> pending;
    {
        QueueChangeScope changing(*this);
        co_await engine->addAll(std::move(prepared.medias));
        pending = expectMixOffset(*engine, offset);
    }
    co_await waitUntilSettled(std::move(pending));
    // The opened items had ended before the mix came: it goes on from its
    // start. (Appended in time, the engine goes on by itself.)
    const player::PlayerState &now = engine->state();
    if (trial == m_openTrial && now.completed && now.playlist.index == first - 1
        && first < now.playlist.medias.size()) {
        co_await engine->jump(first);
        co_await engine->play();
    }
}

