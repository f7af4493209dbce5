#pragma once

#include "app/api/lastfm_client.h"
#include "app/core/media_player/integration_source.h"
#include "app/core/media_player/media_player.h"
#include "platform/async_mutex.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// Reports listening to Last.fm while the client holds a session: a
// now-playing update once an item plays, and one scrobble per item once it
// completed, passed half its length or passed 4 minutes. An item counts once
// it has played more than 5 seconds at a new index or address (an item of the
// same length as the one before counts too); when its tags are read later,
// the record takes the tag-derived item without counting it again. Items
// without an artist or shorter than 30 seconds are never reported. Updates
// run one at a time under its own lock; failures are printed and dropped.
// Lives as a child of its coordinator, which reaches the client through
// of() (the Last.fm settings section links the account through it).
class LastFmIntegration : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kRecordAfter{5};
    static constexpr std::chrono::seconds kMinimumDuration{30};
    static constexpr std::chrono::seconds kScrobbleAfter{240};

    // The coordinator integration that makes one for the coordinator it is
    // started with, over the settings' key and secret. network: the
    // process's HTTP client (null: one made by the process's factory).
    static MediaPlayer::Integration integration(QNetworkAccessManager *network = nullptr);
    // The integration of a coordinator, if it has one.
    static LastFmIntegration *of(MediaPlayer &player);
    // The client options of the settings store.
    static api::LastFmClient::Options optionsFromSettings();

    LastFmIntegration(IntegrationSource source, std::unique_ptr<api::LastFmClient> client,
                      IntegrationClock clock = systemIntegrationClock(), QObject *parent = nullptr);
    ~LastFmIntegration() override;

    api::LastFmClient &client() { return *m_client; }

    // Start-up: puts the session of LASTFM_SESSION (when its key is set) on
    // the client.
    QCoro::Task<> ensureInitializedLastFm();
    // Disposal: the client forgets the session.
    void disposeLastFm();
    // The change listener: queues one update with the state, current item
    // and time of this notification, and returns.
    void listener();
    bool isBusy() const { return m_lock.isLocked() || m_lock.waiting() > 0; }

    // The parameters of the requests; none when no request can be made (no
    // artist, a duration absent or under 30 s, no start time).
    static std::optional<api::LastFmClient::Parameters> toUpdateNowPlayingRequest(
        const Playable &playable, std::optional<std::chrono::microseconds> duration);
    static std::optional<api::LastFmClient::Parameters> toScrobbleRequest(
        const Playable &playable, std::optional<std::chrono::microseconds> duration,
        std::optional<QDateTime> startTime);

private:
    QCoro::Task<> update(MediaPlayerState state, std::optional<Playable> current, QDateTime now);

    IntegrationSource m_source;
    std::unique_ptr<api::LastFmClient> m_client;
    IntegrationClock m_clock;
    platform::AsyncMutex m_lock;

    // The record of the item being tracked.
    std::optional<qint64> m_recordedIndex;
    std::optional<Playable> m_recordedItem;
    std::optional<std::chrono::microseconds> m_recordedDuration;
    std::optional<QDateTime> m_startTime;
    // Which record the last now-playing update and scrobble were made for.
    quint64 m_record = 0;
    std::optional<quint64> m_nowPlayingRecord;
    std::optional<quint64> m_scrobbledRecord;
};
