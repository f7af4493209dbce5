#pragma once

#include "mpris/media_player2.h"
#include "mpris/mpris_enums.h"
#include "mpris/mpris_event_handler.h"
#include "mpris/mpris_metadata.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QThread;

// The media-player service on the session bus: owns a connection of its own,
// the name "org.mpris.MediaPlayer2.sonarell" and the object MediaPlayer2 at
// "/org/mpris/MediaPlayer2". The application pushes its state in through the
// setters and receives the requests of other programs through an
// MPRISEventHandler. Knows nothing of the application.
//
// Each setter stores a new value and announces it with PropertiesChanged;
// an equal value does nothing. Position is the exception: it is kept for
// property reads only, and a position that jumps (more than a second away
// from where playback at the published status and rate would have taken it)
// is announced with the signal Seeked instead, as is the end of a seek the
// application reports with seeking().
class MPRIS
{
public:
    static constexpr QLatin1StringView kBusName{"org.mpris.MediaPlayer2.sonarell"};
    // How far a position may stray from the expected one before it counts
    // as a jump.
    static constexpr std::chrono::seconds kJumpTolerance{1};
    // How long a reported seek waits for the position to reach its target.
    static constexpr std::chrono::seconds kSeekWindow{3};

    // Connects to the session bus, exports the object and then requests the
    // name (queued behind another owner, the answer not examined), so that
    // the object answers from the moment the name appears. Throws
    // std::runtime_error when the bus cannot be reached or the object cannot
    // be exported.
    static QCoro::Task<std::unique_ptr<MPRIS>> create();

    ~MPRIS();
    MPRIS(const MPRIS &) = delete;
    MPRIS &operator=(const MPRIS &) = delete;

    // From now on the requests go to these callbacks.
    void setEventHandler(MPRISEventHandler handler);

    void playbackStatus(MPRISPlaybackStatus value);
    void loopStatus(MPRISLoopStatus value);
    void rate(double value);
    void volume(double value);
    void shuffle(bool value);
    // newItem: the position of an item that has just become current; stored
    // without a Seeked.
    void position(std::chrono::microseconds value, bool newItem = false);
    void metadata(const MPRISMetadata &value);
    void canGoNext(bool value);
    void canGoPrevious(bool value);
    void minimumRate(double value);
    void maximumRate(double value);
    // The window's fullscreen state (property Fullscreen of the root
    // interface).
    void fullscreen(bool value);
    // The application is about to seek to target: the first position near
    // the target (within kSeekWindow) is announced with Seeked, and the
    // positions before it are not taken for jumps.
    void seeking(std::chrono::microseconds target);

    MPRISPlaybackStatus currentPlaybackStatus() const { return m_status; }
    std::optional<MPRISMetadata> currentMetadata() const { return m_metadata; }
    MediaPlayer2 *object() const { return m_object; }
    QString connectionName() const { return m_connectionName; }
    bool isDisposed() const { return m_disposed; }

    // Releases the name, withdraws the object and closes the connection.
    // Nothing is published afterwards.
    QCoro::Task<> dispose();

private:
    MPRIS() = default;
    std::chrono::microseconds expectedPosition() const;
    void anchor(std::chrono::microseconds position);

    // Ends the answering thread and deletes the object (withdrawn already).
    void releaseObject();

    QString m_connectionName;
    QPointer<MediaPlayer2> m_object;
    // The thread the object answers property reads on.
    std::unique_ptr<QThread> m_thread;
    bool m_disposed = false;

    MPRISPlaybackStatus m_status = MPRISPlaybackStatus::paused;
    double m_rate = 1.0;
    std::chrono::microseconds m_position{0};
    std::optional<MPRISMetadata> m_metadata;
    // Where the position stood when it was last known, and since when.
    std::chrono::microseconds m_anchorPosition{0};
    QElapsedTimer m_anchorClock;
    std::optional<std::chrono::microseconds> m_seekTarget;
    QElapsedTimer m_seekClock;
};
