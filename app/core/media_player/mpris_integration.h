#pragma once

#include "app/core/media_player/media_player.h"
#include "app/core/media_player/mpris_metadata_mappers.h"
#include "app/models/playable.h"
#include "mpris/mpris.h"
#include "platform/async_mutex.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Connects a media-player coordinator to the media-player service on the
// session bus: starts the service with the coordinator's integrations, turns
// the requests of other programs into coordinator operations, copies the
// coordinator's state into the service after every change (one publication
// at a time, in order, under its own lock) and closes the service when the
// coordinator is disposed. Lives as a child of its coordinator.
class MprisIntegration : public QObject
{
    Q_OBJECT

public:
    // What the bus may ask of the window. The defaults act on the window
    // component: raise and activate the window, run its close sequence, set
    // fullscreen; its fullscreen state is published as it changes.
    struct Window
    {
        std::function<void()> raise;
        std::function<void()> quit;
        std::function<void(bool)> setFullscreen;
        std::function<bool()> fullscreen;
    };
    static Window defaultWindow();
    // Plays a request as a second launch would (the launch-request
    // handler's play()). The launch-request handler sits above the
    // coordinator, so the application installs it with setDefaultOpen();
    // until then an open request fails.
    using Open = std::function<QCoro::Task<>(QString request)>;
    static Open defaultOpen();
    static void setDefaultOpen(Open open);

    // Rates the bus may ask for; requests outside are clamped.
    static constexpr double kMinimumRate = 0.5;
    static constexpr double kMaximumRate = 2.0;
    // Volume on the bus: the coordinator's volume / 100, the boost included.
    static constexpr double kMaximumVolume = MediaPlayer::kMaximumVolume / 100.0;
    // How long the end of an item that the player goes on from is shown as
    // still playing, at most, while the next item does not start (one that
    // does not go on after all is then shown as it is).
    static constexpr std::chrono::milliseconds kBetweenItemsBound{3000};

    // The coordinator integration that makes one for the coordinator it is
    // started with.
    static MediaPlayer::Integration integration();
    // Makes the coordinator's integration (once) and starts its service; a
    // service already started or starting is not started again. Start-up
    // calls it as soon as the coordinator exists, so that the bus sees the
    // player (with the coordinator's state so far) while the library loads.
    static QCoro::Task<> startFor(MediaPlayer &player);
    // The integration of a coordinator, if it has one.
    static MprisIntegration *of(MediaPlayer &player);

    explicit MprisIntegration(MediaPlayer &player, QObject *parent = nullptr);
    ~MprisIntegration() override;

    void setWindow(Window window);
    void setOpen(Open open);
    // An open from the bus is still running (the caller has had its answer).
    bool opening() const { return m_opening; }
    void setCoverResolver(PlayableMappers::CoverResolver resolve);

    // Start-up: creates the service, sets the rate bounds, registers the
    // request handler and starts listening to the coordinator. A failure is
    // printed and leaves the coordinator without the service. Runs once: a
    // later call waits for the first one and does nothing more.
    QCoro::Task<> ensureInitializedMpris();
    // Disposes the service, if there is one.
    QCoro::Task<> disposeMpris();
    // The per-item reset: the current item's metadata is built again (with
    // the cover that may have been found meanwhile).
    void resetFlagsMpris();

    MPRIS *service() const { return m_service.get(); }
    // Publishes the window's fullscreen state.
    void windowFullscreenChanged();
    // Whether a publication runs or waits.
    bool isPublishing() const { return m_lock.isLocked(); }

private:
    MPRISEventHandler handler();
    // The change listener of the coordinator: queues one publication.
    void listenerMpris();
    QCoro::Task<> publishLocked();
    QCoro::Task<> publish();
    // Whether the status shown stays playing instead of state's: between
    // two items that play on (MediaPlayer::isBetweenItems()), for at most
    // kBetweenItemsBound.
    bool holdsPlaying(const MediaPlayerState &state);
    QCoro::Task<> seekTo(std::chrono::microseconds target);
    static QCoro::Task<> openOne(Open open, QString request);
    // Waits for an open of the bus's, then opens the request that waited
    // behind it (the newest), until none waits.
    QCoro::Task<> openInTurn(QCoro::Task<> first);

    QPointer<MediaPlayer> m_player;
    std::unique_ptr<MPRIS> m_service;
    platform::AsyncMutex m_lock;
    // Set when the service's start begins; finished once it has been tried.
    std::shared_ptr<QPromise<void>> m_starting;
    std::optional<Playable> m_lastPublished;
    // The length the last published metadata carried.
    std::optional<std::chrono::microseconds> m_lastPublishedLength;
    // The address whose position was published last.
    std::optional<QString> m_positionUri;
    Window m_window;
    Open m_open;
    // An open from the bus runs; the newest request waiting behind it.
    bool m_opening = false;
    std::optional<QString> m_nextOpen;
    PlayableMappers::CoverResolver m_resolveCover;
    QMetaObject::Connection m_listener;
    // Runs while the status shown is held at playing between two items.
    QElapsedTimer m_betweenItems;
};
