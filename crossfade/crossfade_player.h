#pragma once

#include "player/event_loop.h"
#include "player/platform_player.h"
#include "player/player.h"
#include "platform/async_mutex.h"

#include <QList>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace player {

// The settings of a crossfading player: those of its three players plus the
// length of a crossfade (zero turns crossfading off).
struct CrossfadePlayerConfiguration : PlayerConfiguration
{
    Duration crossfadeDuration{0};
};

// The element of a list at an optional index, or none when the index is none,
// negative or not below the length.
template<typename T>
std::optional<T> atOrNull(const QList<T> &list, std::optional<int> index)
{
    if (!index || *index < 0 || *index >= list.size())
        return std::nullopt;
    return list[*index];
}

// A platform player that keeps the queue itself and plays it through three
// players, each holding one item: the previous item, the current item and the
// next item. Near the end of the current item it starts the next player and
// fades the two into each other; next and previous fade at once.
//
// Locking: every operation and the handling of every value that the players
// report run under the player's own lock. That lock is always taken before the
// process-wide lock of the native players, never while holding it. A running
// crossfade works outside the lock; every operation first interrupts it and
// waits until it has stopped.
//
// Lifetime: await dispose() before deleting the object.
class CrossfadePlayer : public PlatformPlayer
{
public:
    // Roles of the three players, by position.
    enum Role { previousRole = 0, currentRole = 1, nextRole = 2 };

    // Builds one of the three players; by default a Player over a NativePlayer.
    using PlayerFactory = std::function<std::unique_ptr<Player>(const PlayerConfiguration &)>;

    explicit CrossfadePlayer(CrossfadePlayerConfiguration configuration, PlayerFactory makePlayer = {});
    ~CrossfadePlayer() override;

    const CrossfadePlayerConfiguration &crossfadeConfiguration() const { return m_crossfadeConfiguration; }
    // The player that holds a role now (roles move on each crossfade).
    Player *playerAt(Role role) const { return m_players[role].get(); }
    // Whether a crossfade is running now.
    bool isCrossfading() const { return m_crossfadeFuture.has_value(); }

    QCoro::Task<> dispose() override;
    QCoro::Task<> open(Playable playable, bool play = true) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> play(bool synchronized = true) override;
    QCoro::Task<> pause(bool synchronized = true) override;
    QCoro::Task<> playOrPause() override;
    QCoro::Task<> add(Media media) override;
    QCoro::Task<> addAll(QList<Media> medias) override;
    QCoro::Task<> remove(int index) override;
    QCoro::Task<> next(bool synchronized = true) override;
    QCoro::Task<> previous(bool synchronized = true) override;
    QCoro::Task<> jump(int index) override;
    QCoro::Task<> move(int from, int to) override;
    QCoro::Task<> seek(Duration position, bool synchronized = true) override;
    QCoro::Task<> setPlaylistMode(PlaylistMode mode) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> setRate(double rate) override;
    QCoro::Task<> setPitch(double pitch) override;
    QCoro::Task<> setShuffle(bool shuffle) override;
    // Writes a libmpv property on all three players.
    QCoro::Task<> setProperty(QString name, QString value) override;
    QCoro::Task<> setProperty(QString name, QString value, bool synchronized);
    // Stores a new crossfade length; zero ends automatic crossfades, and next
    // and previous then switch without a fade.
    QCoro::Task<> setCrossfadeDuration(Duration duration);

private:
    Player *previousPlayer() const { return m_players[previousRole].get(); }
    Player *currentPlayer() const { return m_players[currentRole].get(); }
    Player *nextPlayer() const { return m_players[nextRole].get(); }
    int roleOf(const Player *player) const;
    QCoro::Task<> initialize();

    QCoro::Task<platform::AsyncMutex::Guard> acquire(bool synchronized);
    void ensureNotDisposed() const;
    void update(const PlayerState::Changes &changes) { setState(state().copyWith(changes)); }
    template<typename T>
    void publish(Channel<T> &channel, T value)
    {
        if (!channel.isClosed())
            channel.add(std::move(value));
    }
    void publishPlaylist() { publish(channels().playlist, state().playlist); }

    // Runs action on the three players at once and waits for all of them.
    QCoro::Task<> applyToPlayers(std::function<QCoro::Task<>(Player *)> action);
    QCoro::Task<> resetVolume();
    std::optional<int> nextIndex(bool ignoreSingle = true) const;
    std::optional<int> previousIndex(bool ignoreSingle = true) const;
    std::optional<int> nextIndexFrom(int index, bool ignoreSingle) const;
    std::optional<int> previousIndexFrom(int index, bool ignoreSingle) const;
    QCoro::Task<> loadPlayers(bool loadCurrent = true);
    QCoro::Task<> addCurrentPlayerSubscriptions();
    void cancelSubscriptions();

    // Reported values, each handled under the lock.
    QCoro::Task<> handleError(QString error);
    template<typename T>
    void subscribe(Player *player, const Stream<T> &stream, void (CrossfadePlayer::*apply)(Player *, const T &));
    QCoro::Task<> handleValue(Player *player, std::function<void()> apply);
    void applyPlaying(Player *player, const bool &value);
    void applyCompleted(Player *player, const bool &value);
    void applyPosition(Player *player, const Duration &value);
    void applyDuration(Player *player, const Duration &value);
    void applyRate(Player *player, const double &value);
    void applyPitch(Player *player, const double &value);
    void applyBuffering(Player *player, const bool &value);
    void applyBuffer(Player *player, const Duration &value);
    void applyBufferingPercentage(Player *player, const double &value);
    void applyAudioParams(Player *player, const AudioParams &value);
    void applyAudioBitrate(Player *player, const std::optional<double> &value);
    // An item of the current player, reported as the queue's current item
    // when it is that item.
    void applyItemLoaded(Player *player, const ItemLoaded &value);
    void applyItemFailed(Player *player, const ItemFailure &value);
    void applyItemError(Player *player, const ItemFailure &value);
    void forwardFailure(Channel<ItemFailure> &channel, const ItemFailure &value);

    // The crossfade (crossfade_player_fade.cpp).
    bool isCrossfadeEnabled() const;
    // fade=false switches at once (the old item has ended already).
    void crossfadePlayers(Player *from, Player *to, Player *spare, bool ignoreSingle = true, bool fade = true);
    QCoro::Task<> runCrossfade(qint64 id, Player *from, Player *to, Player *spare, bool ignoreSingle, bool fade,
                               Completer<bool> done);
    QCoro::Task<> crossfadePlayersImpl(qint64 id, Player *from, Player *to, Player *spare, bool ignoreSingle,
                                       bool fade);
    QCoro::Task<> interpolateVolume(qint64 id, std::function<QCoro::Task<>(double, double)> step);
    QCoro::Task<> fadeStep(qint64 id, Player *from, Player *to, double fromFactor, double toFactor);
    QCoro::Task<> interruptCrossfade();
    bool isCurrentCrossfade(qint64 id) const { return m_crossfadeId == id; }

    CrossfadePlayerConfiguration m_crossfadeConfiguration;
    std::array<std::unique_ptr<Player>, 3> m_players;
    platform::AsyncMutex m_lock;
    QList<Subscription> m_subscriptions;
    QList<Subscription> m_errorSubscriptions;
    QList<Media> m_unshuffledMedias;
    bool m_disposed = false;
    // Set by the completed handling in single mode: the item starts again.
    bool m_pendingRepeat = false;

    std::optional<qint64> m_crossfadeId;
    std::optional<Completer<bool>> m_crossfadeFuture;
    qint64 m_lastCrossfadeId = 0;
    // The current player for which the automatic start has fired: its item
    // gets no second start. Cleared when another player or item becomes
    // current and by every interruption.
    const Player *m_triggeredPlayer = nullptr;
    std::chrono::steady_clock::time_point m_lastTriggerTime;
};

} // namespace player
