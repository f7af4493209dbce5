#include "app/core/media_player/playback_state_autosave.h"

#include "app/core/media_player/media_player.h"
#include "app/mappers/media_player_state_mappers.h"
#include "platform/async.h"

namespace {

// What a change must touch to be stored: everything but the position.
PlaybackState withoutPosition(PlaybackState state)
{
    state.position = std::chrono::microseconds(0);
    return state;
}

} // namespace

PlaybackStateAutosave::PlaybackStateAutosave(MediaPlayer &player, Store store, std::chrono::milliseconds delay,
                                             QObject *parent)
    : QObject(parent), m_player(player), m_store(std::move(store))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delay);
    connect(&m_timer, &QTimer::timeout, this, &PlaybackStateAutosave::storeNow);
    connect(&m_player, &MediaPlayer::stateChanged, this, &PlaybackStateAutosave::onStateChanged);
}

void PlaybackStateAutosave::start(const PlaybackState &stored)
{
    m_running = true;
    m_stored = withoutPosition(stored);
    onStateChanged();
}

void PlaybackStateAutosave::stop()
{
    m_running = false;
    m_timer.stop();
}

void PlaybackStateAutosave::onStateChanged()
{
    if (!m_running)
        return;
    if (withoutPosition(MediaPlayerStateMappers::toPlaybackState(m_player.state())) == m_stored)
        return;
    // The last of a burst of changes is stored, a while after it.
    m_timer.start();
}

void PlaybackStateAutosave::storeNow()
{
    if (!m_running || !m_store)
        return;
    PlaybackState state = MediaPlayerStateMappers::toPlaybackState(m_player.state());
    m_stored = withoutPosition(state);
    platform::runDetached(m_store(std::move(state)), QStringLiteral("PlaybackStateAutosave"));
}
