// The playback settings of the media player, the crossfade switch and the
// restore of a saved playback state.

#include "app/core/media_player/actions.h"
#include "app/core/media_player/media_player.h"
#include "app/core/media_player/media_player_p.h"
#include "app/mappers/media_player_state_mappers.h"
#include "crossfade/crossfade_player.h"
#include "platform/async.h"
#include "player/player.h"

#include <QCoroTimer>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace std::chrono;
using namespace mediaplayer::detail;

namespace {

// The shortest text that reads back as the same double, with at least one
// digit after the point: 5 gives "5.0", -3.5 gives "-3.5".
QString decimalText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1String("inf"))
        && !text.contains(QLatin1String("nan")))
        text += QStringLiteral(".0");
    return text;
}

player::CrossfadePlayer *crossfadeOf(player::Player &engine)
{
    return dynamic_cast<player::CrossfadePlayer *>(engine.platformPlayer());
}

// How long a rebuilt player may take to load the item it resumes.
constexpr milliseconds kResumeLoadTimeout{5000};

} // namespace

QCoro::Task<> MediaPlayer::setVolume(double volume)
{
    requireFinite("setVolume", volume);
    std::shared_ptr<player::Player> engine = co_await this->engine();
    co_await engine->setVolume(std::clamp(volume, kMinimumVolume, kMaximumVolume));
}

QCoro::Task<> MediaPlayer::setMute(bool mute)
{
    if (mute) {
        // Muting while muted keeps the volume to come back to.
        if (m_state.volume != 0.0)
            m_volumeBeforeMute = m_state.volume;
        co_await setVolume(0.0);
    } else {
        const double volume = m_volumeBeforeMute == 0.0 ? 100.0 : m_volumeBeforeMute;
        co_await setVolume(volume);
    }
}

QCoro::Task<> MediaPlayer::muteOrUnmute()
{
    co_await setMute(m_state.volume != 0.0);
}

QCoro::Task<> MediaPlayer::setRate(double rate)
{
    requireFinite("setRate", rate);
    std::shared_ptr<player::Player> engine = co_await this->engine();
    co_await engine->setRate(std::clamp(rate, kMinimumRate, kMaximumRate));
}

QCoro::Task<> MediaPlayer::setPitch(double pitch)
{
    requireFinite("setPitch", pitch);
    std::shared_ptr<player::Player> engine = co_await this->engine();
    co_await engine->setPitch(std::clamp(pitch, kMinimumRate, kMaximumRate));
}

QCoro::Task<> MediaPlayer::setLoop(Loop loop)
{
    std::shared_ptr<player::Player> engine = co_await this->engine();
    co_await engine->setPlaylistMode(LoopMappers::toPlaylistMode(loop));
}

QCoro::Task<> MediaPlayer::setShuffle(bool shuffle)
{
    std::shared_ptr<player::Player> engine = co_await this->engine();
    co_await engine->setShuffle(shuffle);
    MediaPlayerState next = m_state;
    next.shuffle = shuffle;
    setState(std::move(next));
}

QCoro::Task<> MediaPlayer::shuffleOrUnshuffle()
{
    const bool shuffle = !m_state.shuffle;
    co_await setShuffle(shuffle);
}

QCoro::Task<> MediaPlayer::setExclusiveAudio(bool exclusiveAudio)
{
    if (exclusiveAudio && m_state.crossfadeDuration != microseconds(0)) {
        actions::mediaPlayerSetExclusiveAudioOnError();
        co_return;
    }
    std::shared_ptr<player::Player> engine = co_await this->engine();
    const QString value = exclusiveAudio ? QStringLiteral("yes") : QStringLiteral("no");
    co_await setLibmpvProperty(*engine, QStringLiteral("audio-exclusive"), value);
    MediaPlayerState next = m_state;
    next.exclusiveAudio = exclusiveAudio;
    setState(std::move(next));
}

QCoro::Task<> MediaPlayer::setReplayGain(ReplayGain replayGain)
{
    std::shared_ptr<player::Player> engine = co_await this->engine();
    co_await setLibmpvProperty(*engine, QStringLiteral("replaygain"), replayGainToMpv(replayGain));
    MediaPlayerState next = m_state;
    next.replayGain = replayGain;
    setState(std::move(next));
}

QCoro::Task<> MediaPlayer::setReplayGainPreamp(double preamp)
{
    requireFinite("setReplayGainPreamp", preamp);
    preamp = std::clamp(preamp, kMinimumReplayGainPreamp, kMaximumReplayGainPreamp);
    std::shared_ptr<player::Player> engine = co_await this->engine();
    co_await setLibmpvProperty(*engine, QStringLiteral("replaygain-preamp"), decimalText(preamp));
    MediaPlayerState next = m_state;
    next.replayGainPreamp = preamp;
    setState(std::move(next));
}

QCoro::Task<> MediaPlayer::setCrossfadeDuration(microseconds duration)
{
    duration = std::max(duration, microseconds(0));
    if (duration != microseconds(0) && m_state.exclusiveAudio) {
        actions::mediaPlayerSetCrossfadeDurationOnError();
        co_return;
    }
    const bool switching = (m_state.crossfadeDuration == microseconds(0)) != (duration == microseconds(0));
    if (switching) {
        co_await switchCrossfade(duration);
    } else if (duration != microseconds(0)) {
        std::shared_ptr<player::Player> engine = co_await this->engine();
        if (player::CrossfadePlayer *crossfade = crossfadeOf(*engine))
            co_await crossfade->setCrossfadeDuration(duration);
    }
    MediaPlayerState next = m_state;
    next.crossfadeDuration = duration;
    setState(std::move(next));
}

// Replaces the engine player by the other kind and carries the queue, the
// index, the position, playing, the mix and the settings over to the new one.
// Operations wait meanwhile; nothing either player reports reaches the state
// until the new one plays what the old one did.
QCoro::Task<> MediaPlayer::switchCrossfade(microseconds duration)
{
    RebuildScope rebuilding(*this);
    auto guard = co_await m_playerLock.lock();
    MediaPlayerState kept = m_state;
    // The old player is where playback is: its item and position may be
    // ahead of the state (a jump or the end of an item whose report has not
    // been applied yet). The new player goes on from there, not from an item
    // the user already left.
    if (m_player) {
        const player::PlayerState &old = m_player->state();
        const qsizetype index = old.playlist.index;
        if (old.playlist.medias.size() == kept.playables.size() && index >= 0 && index < kept.playables.size()) {
            kept.index = index;
            kept.position = std::max(old.position, microseconds(0));
        }
    }
    actions::mediaPlayerSetCrossfadeDurationPlayerReset();

    m_suppressPlayerEvents = true;
    auto resume = qScopeGuard([this] { m_suppressPlayerEvents = false; });
    co_await buildPlayer(duration);
    std::shared_ptr<player::Player> engine = m_player;
    if (!engine)
        throw std::runtime_error("MediaPlayer: the engine player could not be rebuilt");

    if (kept.rate != 1.0)
        co_await engine->setRate(kept.rate);
    if (kept.pitch != 1.0)
        co_await engine->setPitch(kept.pitch);
    co_await engine->setVolume(kept.volume);
    co_await engine->setPlaylistMode(LoopMappers::toPlaylistMode(kept.loop));
    const QString exclusive = kept.exclusiveAudio ? QStringLiteral("yes") : QStringLiteral("no");
    co_await setLibmpvProperty(*engine, QStringLiteral("audio-exclusive"), exclusive);
    co_await setLibmpvProperty(*engine, QStringLiteral("replaygain"), replayGainToMpv(kept.replayGain));
    co_await setLibmpvProperty(*engine, QStringLiteral("replaygain-preamp"), decimalText(kept.replayGainPreamp));
    if (player::CrossfadePlayer *crossfade = crossfadeOf(*engine))
        co_await crossfade->setCrossfadeDuration(duration);

    if (!kept.playables.isEmpty()) {
        OpenOptions options;
        options.index = std::clamp<qint64>(kept.index, 0, kept.playables.size() - 1);
        options.play = false;
        options.onOpen = OnOpen{};
        co_await openOn(engine, kept.playables, std::move(options), kept.mixOffset);
        if (kept.position > microseconds(0)) {
            const auto deadline = steady_clock::now() + kResumeLoadTimeout;
            while (engine->state().duration <= microseconds(0) && steady_clock::now() < deadline)
                co_await QCoro::sleepFor(milliseconds(10));
            co_await engine->seek(kept.position);
        }
        if (kept.playing)
            co_await engine->play();
    }
    resume.dismiss();
    m_suppressPlayerEvents = false;
    // The state keeps what was carried over; from here on the new player's
    // reports update it. What describes the item being played comes from the
    // new player, which reported it while its reports were held back: the old
    // state's may be another item's (one the old player had just left, its
    // new details not yet in), and the new player does not report an
    // unchanged value again.
    MediaPlayerState next = kept;
    next.crossfadeDuration = duration;
    if (!kept.playables.isEmpty()) {
        const player::PlayerState &now = engine->state();
        next.audioBitrate = now.audioBitrate.value_or(0.0);
        next.audioParams = now.audioParams;
        if (now.duration > microseconds(0))
            next.duration = now.duration;
    }
    setState(std::move(next));
    // Named and moved: GCC 12 destroys a copied argument of co_await twice.
    player::Playlist playlist = engine->state().playlist;
    co_await applyPlayerPlaylistToState(std::move(playlist), m_generation);
}

QCoro::Task<> MediaPlayer::setPlaybackState(PlaybackState saved, std::optional<OnOpen> onOpen)
{
    RebuildScope rebuilding(*this);
    auto guard = co_await m_playerLock.lock();

    // Saved values are taken only within their ranges.
    auto finiteOr = [](double value, double fallback) { return std::isfinite(value) ? value : fallback; };
    saved.rate = std::clamp(finiteOr(saved.rate, 1.0), kMinimumRate, kMaximumRate);
    saved.pitch = std::clamp(finiteOr(saved.pitch, 1.0), kMinimumRate, kMaximumRate);
    saved.volume = std::clamp(finiteOr(saved.volume, 100.0), kMinimumVolume, kMaximumVolume);
    saved.replayGainPreamp =
        std::clamp(finiteOr(saved.replayGainPreamp, 0.0), kMinimumReplayGainPreamp, kMaximumReplayGainPreamp);
    saved.crossfadeDuration = std::max(saved.crossfadeDuration, microseconds(0));
    saved.index = saved.playables.isEmpty() ? 0 : std::clamp<qint64>(saved.index, 0, saved.playables.size() - 1);

    co_await buildPlayer(saved.crossfadeDuration);
    std::shared_ptr<player::Player> engine = m_player;
    if (!engine)
        throw std::runtime_error("MediaPlayer: the engine player could not be built");

    setState(PlaybackStateMappers::toMediaPlayerState(saved));
    // Without the hook the saved queue is only shown (a launch request
    // replaces it): the state carries no position, so its own is noted for
    // an open that fails and brings this queue back.
    m_savedShown = onOpen ? QList<Playable>{} : m_state.playables;
    m_savedShownPosition = onOpen ? microseconds(0) : std::max(saved.position, microseconds(0));
    if (saved.rate != 1.0)
        co_await engine->setRate(saved.rate);
    if (saved.pitch != 1.0)
        co_await engine->setPitch(saved.pitch);
    co_await engine->setVolume(saved.volume);
    co_await engine->setPlaylistMode(LoopMappers::toPlaylistMode(saved.loop));
    co_await setLibmpvProperty(*engine, QStringLiteral("audio-exclusive"), QStringLiteral("no"));
    co_await setLibmpvProperty(*engine, QStringLiteral("replaygain"), replayGainToMpv(saved.replayGain));
    co_await setLibmpvProperty(*engine, QStringLiteral("replaygain-preamp"), decimalText(saved.replayGainPreamp));
    if (player::CrossfadePlayer *crossfade = crossfadeOf(*engine))
        co_await crossfade->setCrossfadeDuration(saved.crossfadeDuration);
    {
        MediaPlayerState next = m_state;
        next.exclusiveAudio = false;
        next.replayGain = saved.replayGain;
        next.replayGainPreamp = saved.replayGainPreamp;
        next.crossfadeDuration = saved.crossfadeDuration;
        setState(std::move(next));
    }

    if (onOpen) {
        // The saved queue as it was: no new library tail at every start.
        OpenOptions options;
        options.index = saved.index;
        options.mix = false;
        options.onOpen = *onOpen;
        options.play = false;
        co_await openOn(engine, saved.playables, std::move(options));
        // Back where it was, still paused, once the item has loaded.
        if (saved.position > microseconds(0) && !saved.playables.isEmpty()) {
            const auto deadline = steady_clock::now() + kResumeLoadTimeout;
            while (engine->state().duration <= microseconds(0) && steady_clock::now() < deadline)
                co_await QCoro::sleepFor(milliseconds(10));
            const microseconds duration = engine->state().duration;
            if (duration > microseconds(0) && saved.position < duration)
                co_await engine->seek(saved.position);
        }
    }

    co_await engine->setShuffle(saved.shuffle);
    MediaPlayerState next = m_state;
    next.shuffle = saved.shuffle;
    setState(std::move(next));
}
