// The crossfade of CrossfadePlayer: the automatic start near the end of an
// item, the steps of one crossfade, the fade and its interruption.

#include "crossfade/crossfade_player.h"

#include "platform/async.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <cmath>
#include <numbers>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcCrossfade)

namespace player {

namespace {
// No automatic start within this time after an operation or an earlier start.
constexpr std::chrono::seconds triggerPause{2};
// Time between two steps of the fade.
constexpr std::chrono::milliseconds fadeInterval{200};
} // namespace

bool CrossfadePlayer::isCrossfadeEnabled() const
{
    const Duration crossfade = m_crossfadeConfiguration.crossfadeDuration;
    return crossfade != Duration::zero() && 2 * crossfade < state().duration
           && state().playlistMode != PlaylistMode::single;
}

void CrossfadePlayer::applyPosition(Player *, const Duration &value)
{
    update({.position = value});
    publish(channels().position, value);
    if (!isCrossfadeEnabled())
        return;
    if (state().duration - state().position > m_crossfadeConfiguration.crossfadeDuration)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastTriggerTime <= triggerPause)
        return;
    // One start per item played: keyed on the player now current, not on the
    // address, so that the same address twice in a row, or the copy in a
    // one-item loop, fades on like any other item.
    if (m_triggeredPlayer == currentPlayer() || m_crossfadeFuture)
        return;
    m_lastTriggerTime = now;
    m_triggeredPlayer = currentPlayer();
    // The application learns of the item's end when the crossfade starts.
    update({.completed = true});
    publish(channels().completed, true);
    crossfadePlayers(currentPlayer(), nextPlayer(), previousPlayer(), false);
}

void CrossfadePlayer::crossfadePlayers(Player *from, Player *to, Player *spare, bool ignoreSingle, bool fade)
{
    if (m_crossfadeFuture)
        return; // one crossfade at a time
    // The identity is the start time in milliseconds, made unique should two
    // starts fall into the same millisecond.
    const qint64 id = std::max(QDateTime::currentMSecsSinceEpoch(), m_lastCrossfadeId + 1);
    m_lastCrossfadeId = id;
    m_crossfadeId = id;
    Completer<bool> done;
    m_crossfadeFuture = done;
    platform::runDetached(runCrossfade(id, from, to, spare, ignoreSingle, fade, done),
                          QStringLiteral("CrossfadePlayer crossfade"));
}

// Runs the steps and always completes `done`. A failed step is printed and
// leaves nothing behind: the next crossfade can start, and the next operation
// does not see the failure.
QCoro::Task<> CrossfadePlayer::runCrossfade(qint64 id, Player *from, Player *to, Player *spare, bool ignoreSingle,
                                            bool fade, Completer<bool> done)
{
    try {
        co_await crossfadePlayersImpl(id, from, to, spare, ignoreSingle, fade);
    } catch (...) {
        platform::printError(lcCrossfade(), QStringLiteral("CrossfadePlayer crossfade"), std::current_exception());
    }
    if (m_crossfadeId == id) {
        m_crossfadeId.reset();
        m_crossfadeFuture.reset();
    }
    done.complete(true);
}

QCoro::Task<> CrossfadePlayer::crossfadePlayersImpl(qint64 id, Player *from, Player *to, Player *spare,
                                                    bool ignoreSingle, bool fade)
{
    if (!isCurrentCrossfade(id))
        co_return;
    const bool forward = roleOf(from) < roleOf(to);
    const std::optional<int> newIndex = forward ? nextIndex(ignoreSingle) : previousIndex(ignoreSingle);
    if (!newIndex)
        co_return; // the end of the queue: nothing changes
    // Until the new current player's values are taken over, no length is
    // known: the old item's must not stand for the new one's.
    update({.duration = Duration{0}});
    publish(channels().duration, Duration{0});
    update({.playlist = state().playlist.copyWith(std::nullopt, *newIndex)});
    publishPlaylist();

    // The item after the new current one goes into the spare player. Once
    // the index has moved the roles follow it, even when the crossfade is
    // interrupted meanwhile, so that the current player always holds the item
    // at the index.
    // A switch after the old item has ended starts the new one whether or
    // not the old one still reports playing.
    const bool wasPlaying = from->state().playing || !fade;
    std::exception_ptr failure;
    const std::optional<int> furtherIndex = forward ? nextIndexFrom(*newIndex, ignoreSingle)
                                                    : previousIndexFrom(*newIndex, ignoreSingle);
    if (const auto further = atOrNull(state().playlist.medias, furtherIndex)) {
        // A spare that cannot load its item only misses that item; the new
        // current player starts all the same.
        try {
            co_await spare->open(*further, false);
        } catch (...) {
            platform::printError(lcCrossfade(), QStringLiteral("CrossfadePlayer spare player"), std::current_exception());
        }
    }

    // Hand the roles over: the spare with from, then the spare with to.
    std::swap(m_players[roleOf(spare)], m_players[roleOf(from)]);
    std::swap(m_players[roleOf(spare)], m_players[roleOf(to)]);
    m_triggeredPlayer = nullptr; // a new item is current

    // From here on `to` is the current player whatever happens: the state
    // follows it, it plays when the old one did, and `from` is paused.
    bool started = false;
    bool subscribed = false;
    try {
        // A freshly loaded player already stands at the start (and libmpv
        // refuses a seek while it is still loading the item).
        if (!failure && isCurrentCrossfade(id) && to->state().position != Duration::zero())
            co_await to->seek(Duration{0});
        if (!failure && isCurrentCrossfade(id) && !fade)
            co_await to->setVolume(state().volume);
        if (!failure && isCurrentCrossfade(id)) {
            co_await to->play();
            started = true;
            if (isCurrentCrossfade(id)) {
                co_await addCurrentPlayerSubscriptions();
                subscribed = true;
                if (isCurrentCrossfade(id) && fade) {
                    std::function<QCoro::Task<>(double, double)> step = [this, id, from, to](double a, double b) {
                        return fadeStep(id, from, to, a, b);
                    };
                    co_await interpolateVolume(id, std::move(step));
                }
            }
        }
        // Interrupted before the new player started: switch without a fade.
        if (!failure && !started && wasPlaying) {
            if (to->state().position != Duration::zero())
                co_await to->seek(Duration{0});
            co_await to->play();
        }
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (!subscribed && currentPlayer() == to)
        co_await addCurrentPlayerSubscriptions();
    co_await from->pause();
    if (failure)
        std::rethrow_exception(failure);
    if (!isCurrentCrossfade(id))
        co_return;
    co_await from->seek(Duration{0});
    if (!isCurrentCrossfade(id))
        co_return;
    co_await resetVolume();
}

QCoro::Task<> CrossfadePlayer::fadeStep(qint64 id, Player *from, Player *to, double fromFactor, double toFactor)
{
    if (!isCurrentCrossfade(id))
        co_return;
    const double volume = state().volume;
    co_await to->setVolume(toFactor * volume);
    co_await from->setVolume(fromFactor * volume);
}

// Moves the two volumes along a quarter circle: the old player falls as
// cos t, the new one rises as sin t, t going from 0 towards pi/2 over the
// crossfade duration.
QCoro::Task<> CrossfadePlayer::interpolateVolume(qint64 id, std::function<QCoro::Task<>(double, double)> step)
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    const qint64 total = m_crossfadeConfiguration.crossfadeDuration.count();
    for (;;) {
        const qint64 elapsed = stopwatch.nsecsElapsed() / 1000;
        if (elapsed >= total || !isCurrentCrossfade(id))
            co_return;
        const double t = double(elapsed) / double(total) * std::numbers::pi / 2.0;
        co_await step(std::cos(t), std::sin(t));
        co_await QCoro::sleepFor(fadeInterval);
    }
}

QCoro::Task<> CrossfadePlayer::interruptCrossfade()
{
    std::optional<Completer<bool>> running = std::exchange(m_crossfadeFuture, std::nullopt);
    m_crossfadeId.reset();
    if (running)
        co_await *running;
    co_await resetVolume();
    m_triggeredPlayer = nullptr;
    m_lastTriggerTime = std::chrono::steady_clock::now();
}

} // namespace player
