#include "app/core/media_player/playback_state_autosave.h"

#include "app/core/media_player/media_player.h"
#include "app/mappers/media_player_state_mappers.h"
#include "platform/async.h"
#include "platform/memory_release.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcAutosave, "sonarell.mediaplayer.autosave")

// What a change must touch to be stored soon: everything but the position.
PlaybackState withoutPosition(PlaybackState state)
{
    state.position = std::chrono::microseconds(0);
    return state;
}

} // namespace

PlaybackStateAutosave::PlaybackStateAutosave(MediaPlayer &player, Store store, std::chrono::milliseconds delay,
                                             QObject *parent, std::chrono::milliseconds positionDelay)
    : QObject(parent), m_player(player), m_store(std::move(store))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delay);
    m_positionTimer.setSingleShot(true);
    m_positionTimer.setInterval(positionDelay);
    connect(&m_timer, &QTimer::timeout, this, &PlaybackStateAutosave::storeNow);
    connect(&m_positionTimer, &QTimer::timeout, this, &PlaybackStateAutosave::storeNow);
    connect(&m_player, &MediaPlayer::stateChanged, this, &PlaybackStateAutosave::onStateChanged);
}

void PlaybackStateAutosave::start(const PlaybackState &stored)
{
    m_running = true;
    m_stored = withoutPosition(stored);
    m_storedPosition = stored.position;
    m_queueEmptiedAtStore = m_player.queueEmptied();
    // What start-up opened meanwhile (a launch request: a file or a folder
    // whose first file plays by now, while the rest is still being added)
    // is stored at once, as an open that comes to play later is; one still
    // unproven, once it plays.
    m_heldBack = true;
    onStateChanged();
}

PlaybackState PlaybackStateAutosave::keepingStoredQueue(PlaybackState state) const
{
    // An open that has not played yet (its item may be one the player
    // rejects, however long that takes to tell) stands for nothing yet: the
    // queue it replaced is stored in its place.
    if (std::optional<MediaPlayer::QueueBefore> before = m_player.queueHeldBack()) {
        state.playables = std::move(before->playables);
        state.index = before->index;
        state.position = before->position;
    } else if (std::optional<QList<Playable>> whole = m_player.queueBeingFilled()) {
        // An open that plays while the rest of it is still being added (a
        // large folder): stored whole from the start.
        state.playables = std::move(*whole);
    }
    if (!state.playables.isEmpty() || !m_stored || m_stored->playables.isEmpty()
        || m_player.queueEmptied() != m_queueEmptiedAtStore)
        return state;
    state.playables = m_stored->playables;
    state.index = m_stored->index;
    state.position = m_storedPosition;
    return state;
}

void PlaybackStateAutosave::stop()
{
    m_running = false;
    m_timer.stop();
    m_positionTimer.stop();
}

void PlaybackStateAutosave::onStateChanged()
{
    if (!m_running)
        return;
    // An open that has just shown it plays is stored at once (and so is the
    // queue brought back after one that failed): there is no burst of
    // changes to wait for.
    if (m_player.isOpenUnproven()) {
        m_heldBack = true;
    } else if (std::exchange(m_heldBack, false)) {
        const PlaybackState state = keepingStoredQueue(MediaPlayerStateMappers::toPlaybackState(m_player.state()));
        if (withoutPosition(state) != m_stored) {
            storeNow();
            return;
        }
    }
    if (m_timer.isActive())
        return;
    const PlaybackState state = keepingStoredQueue(MediaPlayerStateMappers::toPlaybackState(m_player.state()));
    if (withoutPosition(state) != m_stored) {
        // Stored a while after the first change; the changes that follow
        // within that while (a burst of queue edits, the ticks of the
        // position) go with it instead of restarting the wait.
        m_positionTimer.stop();
        m_timer.start();
        return;
    }
    if (state.position != m_storedPosition && !m_positionTimer.isActive())
        m_positionTimer.start();
}

void PlaybackStateAutosave::storeNow()
{
    m_timer.stop();
    m_positionTimer.stop();
    if (!m_running || !m_store)
        return;
    const PlaybackState shown = MediaPlayerStateMappers::toPlaybackState(m_player.state());
    PlaybackState state = keepingStoredQueue(shown);
    if (shown.playables.isEmpty() && !state.playables.isEmpty())
        qCInfo(lcAutosave).noquote() << QStringLiteral(
            "The player holds no queue, and the user did not empty it: the stored queue of %1 items stays")
                                            .arg(state.playables.size());
    // The state stored before may hold the last references to a queue that
    // playback has left: they go on a worker.
    std::optional<PlaybackState> replaced = std::exchange(m_stored, withoutPosition(state));
    if (replaced && !replaced->playables.isSharedWith(m_stored->playables))
        platform::releaseOnWorker(std::move(*replaced));
    m_storedPosition = state.position;
    m_queueEmptiedAtStore = m_player.queueEmptied();
    platform::runDetached(m_store(std::move(state)), QStringLiteral("PlaybackStateAutosave"));
}
