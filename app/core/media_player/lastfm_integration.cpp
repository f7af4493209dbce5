/*
 * Turns player state changes into Last.fm requests. Each notification that passes the session
 * check becomes a snapshot of state, current item and time, which a detached coroutine hands to
 * update() under the lock. update() first maintains the record of the tracked item, then decides
 * on both reports from it. The record number, compared with the one each report was last made for,
 * keeps position ticks from repeating a report. The static request builders decide what can be
 * reported.
 */
#include "app/core/media_player/lastfm_integration.h"

#include "app/core/configuration/configuration.h"
#include "app/core/network/network_access.h"
#include "platform/async.h"

#include <QNetworkAccessManager>

using namespace std::chrono;

namespace {

QString firstNonBlank(const QStringList &list)
{
    // Only the first entry counts: a list of " " and "B" gives an empty string. The text itself is
    // returned untrimmed.
    if (list.isEmpty() || list.first().trimmed().isEmpty())
        return {};
    return list.first();
}

} // namespace

MediaPlayer::Integration LastFmIntegration::integration(QNetworkAccessManager *network)
{
    MediaPlayer::Integration integration;
    integration.name = QStringLiteral("LastFm");
    // Held weakly because start may run long after this call; if the manager is gone by then,
    // start makes another.
    QPointer<QNetworkAccessManager> shared(network);
    integration.start = [shared](MediaPlayer &player) -> QCoro::Task<> {
        QNetworkAccessManager *manager = shared;
        if (!manager)
            manager = NetworkAccessManagerFactory::make(&player);
        auto client = std::make_unique<api::LastFmClient>(manager, optionsFromSettings());
        auto *lastFm = new LastFmIntegration(IntegrationSource::of(player), std::move(client),
                                             systemIntegrationClock(), &player);
        QObject::connect(&player, &MediaPlayer::stateChanged, lastFm, &LastFmIntegration::listener);
        return lastFm->ensureInitializedLastFm();
    };
    integration.dispose = [](MediaPlayer &player) {
        if (LastFmIntegration *lastFm = of(player))
            lastFm->disposeLastFm();
    };
    return integration;
}

LastFmIntegration *LastFmIntegration::of(MediaPlayer &player)
{
    // Works because start passes the player as parent; null when the player has no such direct
    // child.
    return player.findChild<LastFmIntegration *>(QString(), Qt::FindDirectChildrenOnly);
}

api::LastFmClient::Options LastFmIntegration::optionsFromSettings()
{
    api::LastFmClient::Options options;
    if (Configuration::isInitialized()) {
        options.apiKey = Configuration::instance().lastfmApiKey();
        options.apiSecret = Configuration::instance().lastfmApiSecret();
    }
    return options;
}

LastFmIntegration::LastFmIntegration(IntegrationSource source, std::unique_ptr<api::LastFmClient> client,
                                     IntegrationClock clock, QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_client(std::move(client)), m_clock(std::move(clock))
{
}

LastFmIntegration::~LastFmIntegration() = default;

QCoro::Task<> LastFmIntegration::ensureInitializedLastFm()
{
    if (Configuration::isInitialized()) {
        const LastfmSession session = Configuration::instance().lastfmSession();
        if (!session.key.isEmpty())
            m_client->setSession(session);
    }
    if (!m_client->isConfigured())
        qCInfo(lcApi) << "Last.fm: LASTFM_API_KEY or LASTFM_API_SECRET is blank; nothing is reported";
    co_return;
}

void LastFmIntegration::disposeLastFm()
{
    m_client->clearSession();
}

void LastFmIntegration::listener()
{
    if (!m_client->isConfigured() || !m_client->hasSession())
        return; // nothing to report; position ticks stay cheap
    // Captures nothing: parameters are kept in the coroutine's frame, whereas captures would die
    // with this local lambda when listener() returns while the task still waits for the lock.
    auto locked = [](LastFmIntegration *self, MediaPlayerState state, std::optional<Playable> current,
                     QDateTime now) -> QCoro::Task<> {
        auto guard = co_await self->m_lock.lock();
        co_await self->update(std::move(state), std::move(current), std::move(now));
    };
    // The reports need the state's fields but not its queue: a notification
    // waiting for its turn holds no copy of a queue of 100,000 items.
    MediaPlayerState state = m_source.state();
    state.playables = {};
    // The clock is read here, not in update(), so that waiting for the lock does not shift the
    // start time worked out from it.
    platform::runDetached(locked(this, std::move(state), m_source.current(), m_clock()), QStringLiteral("LastFm"));
}

std::optional<api::LastFmClient::Parameters> LastFmIntegration::toUpdateNowPlayingRequest(
    const Playable &playable, std::optional<microseconds> duration)
{
    const QString artist = firstNonBlank(playable.subtitle);
    // Exactly 30 s still passes.
    if (artist.isEmpty() || !duration || *duration < kMinimumDuration)
        return std::nullopt;
    // The duration goes out in whole seconds, cut off: 215.9 s is sent as 215.
    api::LastFmClient::Parameters parameters{
        {QStringLiteral("artist"), artist},
        {QStringLiteral("track"), playable.title},
        {QStringLiteral("duration"), QString::number(duration_cast<seconds>(*duration).count())},
    };
    const QString album = firstNonBlank(playable.description);
    if (!album.isEmpty())
        parameters.insert(QStringLiteral("album"), album);
    return parameters;
}

std::optional<api::LastFmClient::Parameters> LastFmIntegration::toScrobbleRequest(
    const Playable &playable, std::optional<microseconds> duration, std::optional<QDateTime> startTime)
{
    // Building on the now-playing request applies the same artist and length rules to scrobbles.
    std::optional<api::LastFmClient::Parameters> parameters = toUpdateNowPlayingRequest(playable, duration);
    if (!parameters || !startTime)
        return std::nullopt;
    parameters->insert(QStringLiteral("timestamp"), QString::number(startTime->toSecsSinceEpoch()));
    return parameters;
}

QCoro::Task<> LastFmIntegration::update(MediaPlayerState state, std::optional<Playable> current, QDateTime now)
{
    // Checked again: the session may have been cleared while this update waited for the lock.
    if (!m_client->isConfigured() || !m_client->hasSession())
        co_return;

    // Recording: a new index or address, once it has played past 5 s.
    const bool sameItem = current && m_recordedItem && m_recordedIndex == state.index
                          && m_recordedItem->uri == current->uri;
    // Until the new item passes 5 s the old record stays, so skipping away for 3 s and coming back
    // to the same index and address starts no second record.
    if (current && !sameItem && state.position > kRecordAfter) {
        m_recordedIndex = state.index;
        m_recordedItem = current;
        m_recordedDuration = state.duration;
        // Position and time come from the same notification: at 12:00:10 with 6 s played, the
        // start is 12:00:04.
        m_startTime = now.addMSecs(-duration_cast<milliseconds>(state.position).count());
        // A new number makes both report marks stale, so the new record can be reported, even for
        // an address recorded before.
        ++m_record;
    } else if (sameItem && *m_recordedItem != *current) {
        // The tag-derived item replaced the queue item: the same record. A
        // report the old item could not make (no artist, say) may now be made.
        if (!toUpdateNowPlayingRequest(*m_recordedItem, m_recordedDuration)) {
            // An empty mark differs from every record number, so both checks below pass again. If
            // the old item could already make a request, the marks stay and nothing is sent twice.
            m_nowPlayingRecord.reset();
            m_scrobbledRecord.reset();
        }
        m_recordedItem = current;
    }
    // Reports concern the recorded item only while it is the current one.
    const bool recordedIsCurrent = current && m_recordedItem && m_recordedIndex == state.index
                                   && m_recordedItem->uri == current->uri;
    // Without this, the position of a newly opened item could trigger a scrobble of the one before
    // it.
    if (!recordedIsCurrent)
        co_return;

    if (state.playing && m_nowPlayingRecord != m_record) {
        // Marked before the attempt, so a request that fails or cannot be built is not tried again
        // at the next tick.
        m_nowPlayingRecord = m_record;
        try {
            if (auto request = toUpdateNowPlayingRequest(*m_recordedItem, m_recordedDuration))
                co_await m_client->updateNowPlaying(std::move(*request));
        } catch (...) {
            platform::printError(lcApi(), QStringLiteral("LastFm: updateNowPlaying"), std::current_exception());
        }
    }

    // Whichever comes first: a 200 s item counts just after 100 s, a 600 s item just after 240 s,
    // before its half at 300 s.
    const bool heard = state.completed || state.position > state.duration / 2 || state.position > kScrobbleAfter;
    if (heard && m_scrobbledRecord != m_record) {
        m_scrobbledRecord = m_record;
        try {
            if (auto request = toScrobbleRequest(*m_recordedItem, m_recordedDuration, m_startTime))
                co_await m_client->scrobble(std::move(*request));
        } catch (...) {
            platform::printError(lcApi(), QStringLiteral("LastFm: scrobble"), std::current_exception());
        }
    }
}
