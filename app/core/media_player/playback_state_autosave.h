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
// The while runs from the first change not yet stored: later changes, and
// the position ticks of playing music above all, never push the store back.
// A position that alone moved is stored at a slower pace; a stored state
// carries the position of its moment. Starts only once the saved state has
// been restored, so the empty state of a starting player never replaces the
// saved queue. Nor does the empty queue of a restore that failed or of a
// player that lost its queue on the way: the stored queue stays until the
// user empties the queue (MediaPlayer::queueEmptied), while the settings
// are stored as they change. Nor does an open that has not shown yet that
// it plays (MediaPlayer::isOpenUnproven()): the queue it replaced is stored
// in its place until it has, and it is stored as soon as it has: whole,
// with the items its caller is still adding (MediaPlayer::queueBeingFilled).
class PlaybackStateAutosave : public QObject
{
    Q_OBJECT

public:
    using Store = std::function<QCoro::Task<>(PlaybackState)>;

    static constexpr std::chrono::milliseconds defaultDelay{2000};
    static constexpr std::chrono::milliseconds defaultPositionDelay{30000};

    PlaybackStateAutosave(MediaPlayer &player, Store store, std::chrono::milliseconds delay = defaultDelay,
                          QObject *parent = nullptr,
                          std::chrono::milliseconds positionDelay = defaultPositionDelay);

    // From now on changes are stored; stored is what the store holds now
    // (what start-up read). A state that differs from it already (what a
    // launch request opened and plays) is stored at once; once it plays, if
    // it does not yet.
    void start(const PlaybackState &stored);
    // Nothing more is stored (the close stores the last state itself).
    void stop();
    bool running() const { return m_running; }

    // What to store of state: state itself; while an open is unproven,
    // state with the queue that open replaced; or, while it shows an empty
    // queue the user did not empty since the stored one was stored, state
    // with the stored queue, its current item and position in their place.
    // The close stores through it too.
    PlaybackState keepingStoredQueue(PlaybackState state) const;

private:
    void onStateChanged();
    void storeNow();

    MediaPlayer &m_player;
    Store m_store;
    // Runs from the first unstored change of anything but the position.
    QTimer m_timer;
    // Runs from the first unstored move of the position alone.
    QTimer m_positionTimer;
    bool m_running = false;
    // The last stored state without its position, and its position.
    std::optional<PlaybackState> m_stored;
    std::chrono::microseconds m_storedPosition{0};
    // MediaPlayer::queueEmptied() when m_stored was stored (or start()).
    quint64 m_queueEmptiedAtStore = 0;
    // The player held an unproven open back at the last change.
    bool m_heldBack = false;
};
