/*
 * Keeps the queue and the public state of a player whose sound comes from three inner players, and
 * puts the work on them in sequence. An operation takes m_lock, stops a running crossfade, changes
 * the queue or a setting, publishes the result and, where the queue changed, lets loadPlayers
 * bring the inner players in line. In the other direction, values reported by the current player
 * pass through subscribe and handleValue, which take the same lock before an apply method writes
 * them into the state. Methods called while the lock is held get synchronized as false. next,
 * previous and the end-of-item handling hand over to crossfadePlayers.
 */
#include "crossfade/crossfade_player.h"

#include "player/errors.h"
#include "platform/async.h"

#include <QLoggingCategory>
#include <QRandomGenerator>

#include <algorithm>
#include <map>
#include <vector>

Q_LOGGING_CATEGORY(lcCrossfade, "sonarell.crossfade")


namespace player {

namespace {

// Waits for every task, then rethrows the first failure.
QCoro::Task<> whenAll(std::vector<QCoro::Task<>> tasks)
{
    // QCoro tasks start running when they are created, so the loop below waits for work already in
    // progress. Awaiting in sequence does not make the tasks run one after another.
    std::exception_ptr first;
    for (auto &task : tasks) {
        try {
            co_await task;
        } catch (...) {
            // Later failures are dropped. The loop still goes on to the remaining tasks, so no
            // task is left running when the caller sees the exception.
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

void refuseOutOfRange(const char *name, int index, int size)
{
    // With size 3 and index 5 the message ends in "0..2: 5". With size 0 no index passes, so
    // callers that accept an empty queue must skip this check.
    if (index < 0 || index >= size)
        throw RangeError(QStringLiteral("RangeError (%1): Invalid value: Not in inclusive range 0..%2: %3")
                             .arg(QLatin1String(name))
                             .arg(size - 1)
                             .arg(index));
}

QCoro::Task<> setPropertyOn(Player *player, QString name, QString value)
{
    // A player without a platform player is passed over silently, so the property is not kept for
    // later.
    if (PlatformPlayer *platform = player->platformPlayer())
        co_await platform->setProperty(std::move(name), std::move(value));
}

} // namespace

CrossfadePlayer::CrossfadePlayer(CrossfadePlayerConfiguration configuration, PlayerFactory makePlayer)
    : PlatformPlayer(configuration),
      m_crossfadeConfiguration(configuration),
      m_lastTriggerTime(std::chrono::steady_clock::now())
{
    // The view as the base type leaves the crossfade length out: the inner players are built from
    // the common settings alone.
    const PlayerConfiguration &common = configuration;
    for (auto &player : m_players)
        player = makePlayer ? makePlayer(common) : std::make_unique<Player>(common);

    // Errors of all three players, whatever their role, reach our error channel.
    for (auto &player : m_players) {
        // These subscriptions are kept apart from m_subscriptions because they stay in place when
        // roles change, while that list is rebuilt for a new current player.
        m_errorSubscriptions.append(player->stream().error.listen([this](const QString &error) {
            platform::runDetached(handleError(error), QStringLiteral("CrossfadePlayer error"));
        }));
    }

    // A constructor cannot await, so the start runs detached. Its failure does not reach the code
    // that constructs the object.
    platform::runDetached(initialize(), QStringLiteral("CrossfadePlayer start"));
}

// Silences the neighbours and mirrors the current player.
QCoro::Task<> CrossfadePlayer::initialize()
{
    // The task starts inside the constructor and asks for the lock there, so operations called
    // right after construction wait until the volumes and subscriptions are set up.
    auto guard = co_await m_lock.lock();
    std::vector<QCoro::Task<>> steps;
    steps.push_back(resetVolume());
    steps.push_back(addCurrentPlayerSubscriptions());
    co_await whenAll(std::move(steps));
    // Reached only when both steps succeeded, since whenAll rethrows a failure.
    m_initialized.complete(true);
}

CrossfadePlayer::~CrossfadePlayer()
{
    // Cancelling here covers the listeners, which capture this. It does not wait for handlers
    // already queued on the lock; dispose does that.
    cancelSubscriptions();
    for (auto &subscription : m_errorSubscriptions)
        subscription.cancel();
}

int CrossfadePlayer::roleOf(const Player *player) const
{
    // Compares addresses, so the answer is the role the player holds at this moment and must not
    // be kept across a crossfade. A pointer that is not one of the three gives -1.
    for (int i = 0; i < int(m_players.size()); ++i)
        if (m_players[i].get() == player)
            return i;
    return -1;
}

void CrossfadePlayer::ensureNotDisposed() const
{
    if (m_disposed)
        throw AssertionError(QStringLiteral("[Player] has been disposed"));
}

QCoro::Task<platform::AsyncMutex::Guard> CrossfadePlayer::acquire(bool synchronized)
{
    // The first check fails at once without waiting. The second one, after the lock, is needed
    // because dispose may have run while this call was queued.
    ensureNotDisposed();
    // The caller holds the lock already, as handleValue does when it calls seek. An empty guard
    // owns nothing, so its end does not release the caller's lock.
    if (!synchronized)
        co_return platform::AsyncMutex::Guard();
    auto guard = co_await m_lock.lock();
    ensureNotDisposed();
    co_return guard;
}

QCoro::Task<> CrossfadePlayer::applyToPlayers(std::function<QCoro::Task<>(Player *)> action)
{
    // The three actions are started before the first is awaited. The action was taken by value, so
    // it stays alive in this coroutine until they have finished.
    std::vector<QCoro::Task<>> tasks;
    for (auto &player : m_players)
        tasks.push_back(action(player.get()));
    co_await whenAll(std::move(tasks));
}

QCoro::Task<> CrossfadePlayer::resetVolume()
{
    // The audible level comes from the stored state and not from the player, so this also undoes
    // whatever volumes a stopped fade left behind.
    std::vector<QCoro::Task<>> tasks;
    tasks.push_back(previousPlayer()->setVolume(0.0));
    tasks.push_back(currentPlayer()->setVolume(state().volume));
    tasks.push_back(nextPlayer()->setVolume(0.0));
    co_await whenAll(std::move(tasks));
}

// Queue neighbours. In single mode the neighbour is the item itself unless
// ignoreSingle lets it count as none.
std::optional<int> CrossfadePlayer::nextIndexFrom(int index, bool ignoreSingle) const
{
    const int n = int(state().playlist.medias.size());
    if (n == 0)
        return std::nullopt;
    PlaylistMode mode = state().playlistMode;
    if (mode == PlaylistMode::single && ignoreSingle)
        mode = PlaylistMode::none;
    switch (mode) {
    case PlaylistMode::loop:
        // The wrap: with 3 items, index 2 gives (3 % 3 + 3) % 3 = 0. A queue of one item is its
        // own neighbour.
        return ((index + 1) % n + n) % n;
    case PlaylistMode::single:
        return index;
    case PlaylistMode::none:
        break;
    }
    if (index < n - 1)
        return index + 1;
    return std::nullopt;
}

std::optional<int> CrossfadePlayer::previousIndexFrom(int index, bool ignoreSingle) const
{
    const int n = int(state().playlist.medias.size());
    if (n == 0)
        return std::nullopt;
    PlaylistMode mode = state().playlistMode;
    if (mode == PlaylistMode::single && ignoreSingle)
        mode = PlaylistMode::none;
    switch (mode) {
    case PlaylistMode::loop:
        // In C++ -1 % 3 is -1, hence the added n: with 3 items, index 0 gives (-1 + 3) % 3 = 2.
        return ((index - 1) % n + n) % n;
    case PlaylistMode::single:
        return index;
    case PlaylistMode::none:
        break;
    }
    if (index > 0)
        return index - 1;
    return std::nullopt;
}

std::optional<int> CrossfadePlayer::nextIndex(bool ignoreSingle) const
{
    // The header sets ignoreSingle to true by default, so a plain nextIndex() in single mode still
    // finds the following item. Only a call with false sees the item repeat itself.
    return nextIndexFrom(state().playlist.index, ignoreSingle);
}

std::optional<int> CrossfadePlayer::previousIndex(bool ignoreSingle) const
{
    return previousIndexFrom(state().playlist.index, ignoreSingle);
}

QCoro::Task<> CrossfadePlayer::loadPlayers(bool loadCurrent)
{
    // Brings the inner players in line with the queue and must run after the new playlist is in
    // the state. For items A, B, C at index 0 without loop, A is current, B is next and there is
    // no previous; with loop, previous is C. Pass false for loadCurrent when the current item
    // stays the same, so that its playback is not restarted.
    co_await resetVolume();
    const QList<Media> &medias = state().playlist.medias;
    // The three items are copied out before the awaits below, so a change of state during an open
    // cannot alter what is loaded.
    const auto current = atOrNull(medias, state().playlist.index);
    const auto previous = atOrNull(medias, previousIndex());
    const auto next = atOrNull(medias, nextIndex());
    // The false argument opens without playing. A caller that wants sound must call play
    // afterwards.
    if (loadCurrent && current)
        co_await currentPlayer()->open(*current, false);
    if (previous)
        co_await previousPlayer()->open(*previous, false);
    if (next)
        co_await nextPlayer()->open(*next, false);
}

void CrossfadePlayer::cancelSubscriptions()
{
    for (auto &subscription : m_subscriptions)
        subscription.cancel();
    m_subscriptions.clear();
}

template<typename T>
void CrossfadePlayer::subscribe(Player *player, const Stream<T> &stream,
                                void (CrossfadePlayer::*apply)(Player *, const T &))
{
    // The value is copied into the handler because handling waits for the lock and runs after the
    // reported reference may be gone. The player is passed along so that handleValue can check its
    // role at that later time.
    m_subscriptions.append(stream.listen([this, player, apply](const T &value) {
        std::function<void()> handle = [this, player, apply, value] { (this->*apply)(player, value); };
        platform::runDetached(handleValue(player, std::move(handle)), QStringLiteral("CrossfadePlayer value"));
    }));
}

QCoro::Task<> CrossfadePlayer::addCurrentPlayerSubscriptions()
{
    // Switches the mirror to the player that is current now: drop the old listeners, copy its
    // values, publish them, then listen. There is no await in between, so the coroutine is not
    // suspended between the copy and the new listeners. Run it again whenever the current role
    // passes to another player.
    Player *const p = currentPlayer();
    cancelSubscriptions();

    const PlayerState &s = p->state();
    // Volume, playlist, playlist mode and shuffle are left out on purpose of ownership: they
    // belong to this object, and a single inner player knows just its own item and a possibly
    // faded volume.
    update({.playing = s.playing,
            .completed = s.completed,
            .position = s.position,
            .duration = s.duration,
            .rate = s.rate,
            .pitch = s.pitch,
            .buffering = s.buffering,
            .buffer = s.buffer,
            .bufferingPercentage = s.bufferingPercentage,
            .audioParams = s.audioParams});
    // copyWith never clears an optional field; an absent bit rate is copied as such.
    {
        PlayerState copied = state();
        copied.audioBitrate = s.audioBitrate;
        setState(std::move(copied));
    }
    PlayerChannels &c = channels();
    publish(c.playing, state().playing);
    publish(c.completed, state().completed);
    publish(c.position, state().position);
    publish(c.duration, state().duration);
    publish(c.rate, state().rate);
    publish(c.pitch, state().pitch);
    publish(c.buffering, state().buffering);
    publish(c.buffer, state().buffer);
    publish(c.bufferingPercentage, state().bufferingPercentage);
    publish(c.audioParams, state().audioParams);
    publish(c.audioBitrate, state().audioBitrate);

    const PlayerStream &stream = p->stream();
    subscribe(p, stream.playing, &CrossfadePlayer::applyPlaying);
    subscribe(p, stream.completed, &CrossfadePlayer::applyCompleted);
    subscribe(p, stream.position, &CrossfadePlayer::applyPosition);
    subscribe(p, stream.duration, &CrossfadePlayer::applyDuration);
    subscribe(p, stream.rate, &CrossfadePlayer::applyRate);
    subscribe(p, stream.pitch, &CrossfadePlayer::applyPitch);
    subscribe(p, stream.buffering, &CrossfadePlayer::applyBuffering);
    subscribe(p, stream.buffer, &CrossfadePlayer::applyBuffer);
    subscribe(p, stream.bufferingPercentage, &CrossfadePlayer::applyBufferingPercentage);
    subscribe(p, stream.audioParams, &CrossfadePlayer::applyAudioParams);
    subscribe(p, stream.audioBitrate, &CrossfadePlayer::applyAudioBitrate);
    subscribe(p, stream.itemLoaded, &CrossfadePlayer::applyItemLoaded);
    subscribe(p, stream.itemFailed, &CrossfadePlayer::applyItemFailed);
    subscribe(p, stream.itemError, &CrossfadePlayer::applyItemError);
    co_return;
}

namespace {

// The queue's current item, if it is the one a player reported about.
std::optional<int> currentIndexOf(const Playlist &playlist, const Media &media)
{
    const int index = playlist.index;
    // The index is checked before the element is read, since an empty queue has index 0 but no
    // element. Comparing the URI at that index keeps a late report about a replaced item from
    // being credited to the new one.
    if (index < 0 || index >= playlist.medias.size() || playlist.medias.at(index).uri() != media.uri())
        return std::nullopt;
    return index;
}

} // namespace

void CrossfadePlayer::applyItemLoaded(Player *, const ItemLoaded &value)
{
    if (const std::optional<int> index = currentIndexOf(state().playlist, value.media))
        publish(channels().itemLoaded, ItemLoaded{-1, *index, state().playlist.medias.at(*index)});
}

void CrossfadePlayer::applyItemFailed(Player *, const ItemFailure &value)
{
    forwardFailure(channels().itemFailed, value);
}

void CrossfadePlayer::applyItemError(Player *, const ItemFailure &value)
{
    forwardFailure(channels().itemError, value);
}

void CrossfadePlayer::forwardFailure(Channel<ItemFailure> &channel, const ItemFailure &value)
{
    if (const std::optional<int> index = currentIndexOf(state().playlist, value.media))
        publish(channel, ItemFailure{-1, *index, state().playlist.medias.at(*index), value.error});
}

QCoro::Task<> CrossfadePlayer::handleError(QString error)
{
    // Waiting for the lock keeps an error from being published in the middle of an operation.
    // publish then ignores a channel that has been closed in the meantime.
    auto guard = co_await m_lock.lock();
    publish(channels().error, std::move(error));
}

// A value of a player that lost its role since it reported it is dropped: the
// state mirrors the current player only.
QCoro::Task<> CrossfadePlayer::handleValue(Player *player, std::function<void()> apply)
{
    auto guard = co_await m_lock.lock();
    // Tested after the lock is held, since a role change or dispose may have happened while the
    // value was waiting.
    if (m_disposed || player != currentPlayer())
        co_return;
    apply();
    // applyCompleted is a plain function and cannot await, so it leaves a flag and the restart
    // happens here. The flag is cleared first so that a failing seek does not leave a repeat
    // pending. Both calls pass false because this coroutine holds the lock.
    if (m_pendingRepeat) {
        m_pendingRepeat = false;
        co_await seek(Duration{0}, false);
        co_await play(false);
    }
}

void CrossfadePlayer::applyPlaying(Player *, const bool &value)
{
    // The state is written before the value is published, so a listener that reads the state sees
    // the new value. The other apply methods keep the same order.
    update({.playing = value});
    publish(channels().playing, value);
}

void CrossfadePlayer::applyCompleted(Player *player, const bool &value)
{
    // The automatic start has reported this end already, or a crossfade is
    // moving on from this player.
    if (value && (m_triggeredPlayer == player || m_crossfadeFuture))
        return;
    update({.completed = value});
    publish(channels().completed, value);
    if (!value)
        return;
    if (state().playlistMode == PlaylistMode::single) {
        m_pendingRepeat = true;
        return;
    }
    // The item ended without a crossfade (too short for one, or crossfading
    // off): go on with the next item at once, as a plain player would.
    if (nextIndex(false))
        crossfadePlayers(currentPlayer(), nextPlayer(), previousPlayer(), false, false);
}

void CrossfadePlayer::applyDuration(Player *, const Duration &value)
{
    update({.duration = value});
    publish(channels().duration, value);
}

void CrossfadePlayer::applyRate(Player *, const double &value)
{
    update({.rate = value});
    publish(channels().rate, value);
}

void CrossfadePlayer::applyPitch(Player *, const double &value)
{
    update({.pitch = value});
    publish(channels().pitch, value);
}

void CrossfadePlayer::applyBuffering(Player *, const bool &value)
{
    update({.buffering = value});
    publish(channels().buffering, value);
}

void CrossfadePlayer::applyBuffer(Player *, const Duration &value)
{
    update({.buffer = value});
    publish(channels().buffer, value);
}

void CrossfadePlayer::applyBufferingPercentage(Player *, const double &value)
{
    update({.bufferingPercentage = value});
    publish(channels().bufferingPercentage, value);
}

void CrossfadePlayer::applyAudioParams(Player *, const AudioParams &value)
{
    update({.audioParams = value});
    publish(channels().audioParams, value);
}

void CrossfadePlayer::applyAudioBitrate(Player *, const std::optional<double> &value)
{
    // Assigned on a full copy so that an absent value can replace an earlier bit rate.
    PlayerState next = state();
    next.audioBitrate = value;
    setState(std::move(next));
    publish(channels().audioBitrate, value);
}

// ---------------------------------------------------------------------------
// Operations

QCoro::Task<> CrossfadePlayer::dispose()
{
    // Takes the lock directly instead of through acquire, which would throw on a second call. A
    // repeated dispose returns quietly below.
    auto guard = co_await m_lock.lock();
    if (m_disposed)
        co_return;
    // A failure while stopping the fade is logged and not passed on, because the players still
    // have to be disposed.
    try {
        co_await interruptCrossfade();
    } catch (...) {
        platform::printError(lcCrossfade(), QStringLiteral("CrossfadePlayer.dispose"), std::current_exception());
    }
    // Set before the slow steps, so that new calls to acquire are refused at once instead of
    // queueing behind the teardown.
    m_disposed = true;
    // Listeners go before the players, so values reported during their disposal start no new
    // handlers.
    cancelSubscriptions();
    for (auto &subscription : m_errorSubscriptions)
        subscription.cancel();
    co_await PlatformPlayer::dispose();
    std::function<QCoro::Task<>(Player *)> disposeOne = [](Player *player) { return player->dispose(); };
    co_await applyToPlayers(std::move(disposeOne));
    guard.unlock();
    // Handlers that queued for the lock meanwhile find the player disposed;
    // wait until they have all gone through so that the object may die.
    auto drained = co_await m_lock.lock();
}

QCoro::Task<> CrossfadePlayer::open(Playable playable, bool play)
{
    auto guard = co_await acquire(true);
    co_await interruptCrossfade();

    Playlist queue;
    if (const auto *media = std::get_if<Media>(&playable)) {
        queue = Playlist{{*media}, 0};
    } else {
        queue = std::get<Playlist>(playable);
        // Runs before the state is touched, so a bad index leaves the old queue in place. An empty
        // playlist skips it, as no index would be valid.
        if (!queue.medias.isEmpty())
            refuseOutOfRange("index", queue.index, int(queue.medias.size()));
    }
    // A saved order belongs to the old queue; left in place, a later setShuffle(false) would bring
    // that queue back.
    m_unshuffledMedias.clear();
    update({.playlist = queue, .shuffle = false});
    publishPlaylist();

    std::function<QCoro::Task<>(Player *)> stopOne = [](Player *player) { return player->stop(); };
    // Players are stopped first, because loadPlayers skips a role with no item and would leave
    // that player's old item running.
    co_await applyToPlayers(std::move(stopOne));
    co_await loadPlayers(true);
    if (play)
        co_await currentPlayer()->play();
}

QCoro::Task<> CrossfadePlayer::stop()
{
    auto guard = co_await acquire(true);
    co_await interruptCrossfade();
    m_unshuffledMedias.clear();
    update({.playlist = Playlist{{}, 0}});
    publishPlaylist();
    std::function<QCoro::Task<>(Player *)> stopOne = [](Player *player) { return player->stop(); };
    co_await applyToPlayers(std::move(stopOne));
}

QCoro::Task<> CrossfadePlayer::play(bool synchronized)
{
    auto guard = co_await acquire(synchronized);
    co_await interruptCrossfade();
    // The current player is looked up after the interruption, since roles move with a crossfade
    // and a pointer fetched earlier could name the wrong player.
    co_await currentPlayer()->play();
}

QCoro::Task<> CrossfadePlayer::pause(bool synchronized)
{
    auto guard = co_await acquire(synchronized);
    co_await interruptCrossfade();
    co_await currentPlayer()->pause();
}

QCoro::Task<> CrossfadePlayer::playOrPause()
{
    auto guard = co_await acquire(true);
    co_await interruptCrossfade();
    co_await currentPlayer()->playOrPause();
}

QCoro::Task<> CrossfadePlayer::seek(Duration position, bool synchronized)
{
    auto guard = co_await acquire(synchronized);
    co_await interruptCrossfade();
    co_await currentPlayer()->seek(position);
}

QCoro::Task<> CrossfadePlayer::add(Media media)
{
    auto guard = co_await acquire(true);
    co_await interruptCrossfade();
    QList<Media> medias = state().playlist.medias;
    medias.append(std::move(media));
    update({.playlist = state().playlist.copyWith(medias)});
    publishPlaylist();
    co_await loadPlayers(false);
}

QCoro::Task<> CrossfadePlayer::addAll(QList<Media> added)
{
    // Returns before the lock, so an empty list neither waits nor interrupts a running crossfade.
    if (added.isEmpty())
        co_return;
    auto guard = co_await acquire(true);
    co_await interruptCrossfade();
    QList<Media> medias = state().playlist.medias;
    medias.append(std::move(added));
    update({.playlist = state().playlist.copyWith(medias)});
    publishPlaylist();
    // An append leaves the current item alone but can change its neighbours: after the last item
    // there is now a next one, and with loop the previous one is the new last item.
    co_await loadPlayers(false);
}

QCoro::Task<> CrossfadePlayer::remove(int index)
{
    auto guard = co_await acquire(true);
    co_await interruptCrossfade();
    const QList<Media> &old = state().playlist.medias;
    const int n = int(old.size());
    refuseOutOfRange("index", index, n);
    const int current = state().playlist.index;
    QList<Media> medias = old;
    medias.removeAt(index);

    // True only when the current item is also the last, so no following item can move into its
    // place. With 3 items that is index 2 while item 2 is current.
    if (index == current && n == index + 1) {
        // The current item was the last one. With loop on, the first item
        // takes over; with nothing left to loop over, the end is reached.
        if (state().playlistMode == PlaylistMode::loop && !medias.isEmpty()) {
            update({.playlist = Playlist{medias, 0}, .completed = true});
            co_await loadPlayers(true);
            co_await resetVolume();
            co_await play(false);
            publish(channels().completed, true);
            publishPlaylist();
        } else {
            // The index moves to the new last item: removing item 2 of 3 gives 1. Removing the
            // sole item gives 0 on an empty queue.
            update({.playlist = Playlist{medias, n >= 2 ? n - 2 : 0}, .playing = false, .completed = true});
            publish(channels().playing, false);
            publish(channels().completed, true);
            publishPlaylist();
            co_await loadPlayers(true);
            co_await pause(false);
        }
        co_return;
    }
    // Removing an item before the current one shifts it down: with current 2, removing 0 gives 1.
    // Removing a later item, or the current one, keeps the number.
    const int newIndex = index < current ? current - 1 : current;
    update({.playlist = Playlist{medias, newIndex}});
    publishPlaylist();
    if (index != current) {
        co_await loadPlayers(false);
        co_return;
    }
    // The current item went: the item that followed it, now at the index,
    // takes its place, playing if the removed one was.
    const bool wasPlaying = currentPlayer()->state().playing;
    // The playing flag had to be read before this call, which opens the new item without playing
    // it.
    co_await loadPlayers(true);
    if (wasPlaying)
        co_await play(false);
}

QCoro::Task<> CrossfadePlayer::next(bool synchronized)
{
    auto guard = co_await acquire(synchronized);
    co_await interruptCrossfade();
    // crossfadePlayers returns without being awaited, so next ends once the change has been
    // started and not when the fade is over. The default ignoreSingle lets it move on in single
    // mode too.
    crossfadePlayers(currentPlayer(), nextPlayer(), previousPlayer());
}

QCoro::Task<> CrossfadePlayer::previous(bool synchronized)
{
    auto guard = co_await acquire(synchronized);
    co_await interruptCrossfade();
    // The same step with the neighbours exchanged: the previous player fades in and the next one
    // is the spare.
    crossfadePlayers(currentPlayer(), previousPlayer(), nextPlayer());
}

QCoro::Task<> CrossfadePlayer::jump(int index)
{
    auto guard = co_await acquire(true);
    co_await interruptCrossfade();
    refuseOutOfRange("index", index, int(state().playlist.medias.size()));
    const int current = state().playlist.index;
    // Neighbours go through next and previous, which use the items already loaded and can fade.
    // Other targets reload the three players. The test is on plain numbers, so with loop a jump
    // from item 4 of 5 to item 0 is a reload and not a fade.
    if (index == current) {
        co_await play(false);
    } else if (index == current + 1) {
        co_await next(false);
    } else if (index == current - 1) {
        co_await previous(false);
    } else {
        update({.playlist = state().playlist.copyWith(std::nullopt, index)});
        publishPlaylist();
        co_await loadPlayers(true);
        co_await resetVolume();
        co_await play(false);
    }
}

QCoro::Task<> CrossfadePlayer::move(int from, int to)
{
    auto guard = co_await acquire(true);
    co_await interruptCrossfade();
    const QList<Media> &old = state().playlist.medias;
    const int n = int(old.size());
    refuseOutOfRange("from", from, n);
    refuseOutOfRange("to", to, n + 1); // n: to the end
    // The moved item lands just before the item that stood at `to`.
    std::map<double, Media> keyed;
    for (int i = 0; i < n; ++i)
        keyed.emplace(double(i), old[i]);
    // Half steps place the item between whole indices. Moving A in A, B, C, D from 0 to 3 gives it
    // key 2.5, so the order becomes B, C, A, D. Moving to the same index, or to the one after it,
    // leaves the order as it was.
    const double movedKey = double(to) - 0.5;
    if (auto it = keyed.find(double(from)); it != keyed.end()) {
        Media item = it->second;
        keyed.erase(it);
        keyed.emplace(movedKey, std::move(item));
    }
    QList<Media> medias;
    medias.reserve(n);
    const double currentKey = double(state().playlist.index);
    // The current item's key is missing exactly when it is the moved item, and then its new key is
    // followed. In the example above current 0 becomes 2, and current 1 becomes 0. The key
    // comparison is exact, as whole and half numbers of this size have no rounding in a double.
    const double followKey = keyed.count(currentKey) ? currentKey : movedKey;
    int newIndex = 0;
    for (const auto &[key, media] : keyed) {
        if (key == followKey)
            newIndex = int(medias.size());
        medias.append(media);
    }
    update({.playlist = Playlist{medias, newIndex}});
    publishPlaylist();
    co_await loadPlayers(false);
}

QCoro::Task<> CrossfadePlayer::setPlaylistMode(PlaylistMode mode)
{
    auto guard = co_await acquire(true);
    co_await interruptCrossfade();
    update({.playlistMode = mode});
    publish(channels().playlistMode, mode);
    // The neighbours depend on the mode: at the last of 3 items, switching to loop gives the next
    // player item 0.
    co_await loadPlayers(false);
}

QCoro::Task<> CrossfadePlayer::setVolume(double volume)
{
    auto guard = co_await acquire(true);
    co_await interruptCrossfade();
    update({.volume = volume});
    publish(channels().volume, volume);
    // The neighbours stay silent. They get this level from the stored state when resetVolume or a
    // fade makes them audible.
    co_await currentPlayer()->setVolume(volume);
}

QCoro::Task<> CrossfadePlayer::setRate(double rate)
{
    auto guard = co_await acquire(true);
    co_await interruptCrossfade();
    std::function<QCoro::Task<>(Player *)> apply = [rate](Player *player) { return player->setRate(rate); };
    // Set on the three players so that the rate does not jump when the next item takes over. Our
    // own state is not written here; it follows when the current player reports the rate to
    // applyRate.
    co_await applyToPlayers(std::move(apply));
}

QCoro::Task<> CrossfadePlayer::setPitch(double pitch)
{
    auto guard = co_await acquire(true);
    co_await interruptCrossfade();
    std::function<QCoro::Task<>(Player *)> apply = [pitch](Player *player) { return player->setPitch(pitch); };
    // Works like setRate, with applyPitch bringing the reported value back into the state.
    co_await applyToPlayers(std::move(apply));
}

QCoro::Task<> CrossfadePlayer::setShuffle(bool shuffle)
{
    auto guard = co_await acquire(true);
    co_await interruptCrossfade();
    const Playlist playlist = state().playlist;
    const auto current = atOrNull(playlist.medias, playlist.index);
    if (!current)
        co_return;
    // A non-empty saved order is the mark that the queue is shuffled, so asking for shuffle twice
    // does not mix it again.
    if (shuffle && m_unshuffledMedias.isEmpty()) {
        m_unshuffledMedias = playlist.medias;
        QList<Media> shuffled = playlist.medias;
        std::shuffle(shuffled.begin(), shuffled.end(), *QRandomGenerator::global());
        // The index follows the current item: if A, B, C at 1 becomes C, A, B, it is now 2. Since
        // the item stays current, it is not reloaded and keeps playing.
        const int index = int(shuffled.indexOf(*current));
        update({.playlist = Playlist{shuffled, index}, .shuffle = true});
        publish(channels().shuffle, true);
        publishPlaylist();
        co_await loadPlayers(false);
    } else if (!shuffle && !m_unshuffledMedias.isEmpty()) {
        QList<Media> restored = m_unshuffledMedias;
        const int found = int(restored.indexOf(*current));
        // indexOf gives -1 when there is no match, and max turns that into 0, an index that exists
        // because the restored list is not empty.
        update({.playlist = Playlist{restored, std::max(found, 0)}, .shuffle = false});
        m_unshuffledMedias.clear();
        publishPlaylist();
        publish(channels().shuffle, false);
        co_await loadPlayers(false);
    }
}

QCoro::Task<> CrossfadePlayer::setProperty(QString name, QString value)
{
    // The plain form takes the lock. Code that holds it already must call the form below with
    // false.
    co_await setProperty(std::move(name), std::move(value), true);
}

QCoro::Task<> CrossfadePlayer::setProperty(QString name, QString value, bool synchronized)
{
    auto guard = co_await acquire(synchronized);
    co_await interruptCrossfade();
    // Captured by value and copied again for each player, because setPropertyOn moves from its own
    // arguments.
    std::function<QCoro::Task<>(Player *)> apply = [name, value](Player *player) {
        return setPropertyOn(player, name, value);
    };
    co_await applyToPlayers(std::move(apply));
}

QCoro::Task<> CrossfadePlayer::setCrossfadeDuration(Duration duration)
{
    auto guard = co_await acquire(true);
    co_await interruptCrossfade();
    // Changed after the interruption, so no running fade sees its length change halfway. The
    // loaded items do not depend on it and need no reload.
    m_crossfadeConfiguration.crossfadeDuration = duration;
}

} // namespace player
