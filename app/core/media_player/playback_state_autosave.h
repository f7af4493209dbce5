#pragma once

#include "app/models/playback_state.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class MediaPlayer;

// Stores the saved playback state a short while after the queue, the index
// or a playback setting changed, so that a crash, a kill or a power cut
// loses at most that while of the session (the close stores it as well).
// Position ticks alone store nothing; a stored state carries the position
// of its moment. Starts only once the saved state has been restored, so the
// empty state of a starting player never replaces the saved queue.
class PlaybackStateAutosave : public QObject
{
    Q_OBJECT

public:
    using Store = std::function<QCoro::Task<>(PlaybackState)>;

    static constexpr std::chrono::milliseconds defaultDelay{2000};

    PlaybackStateAutosave(MediaPlayer &player, Store store, std::chrono::milliseconds delay = defaultDelay,
                          QObject *parent = nullptr);

    // From now on changes are stored; stored is what the store holds now
    // (what start-up read). A state that differs from it already is stored
    // after the delay.
    void start(const PlaybackState &stored);
    // Nothing more is stored (the close stores the last state itself).
    void stop();
    bool running() const { return m_running; }

private:
    void onStateChanged();
    void storeNow();

    MediaPlayer &m_player;
    Store m_store;
    QTimer m_timer;
    bool m_running = false;
    // The last stored state without its position.
    std::optional<PlaybackState> m_stored;
};
