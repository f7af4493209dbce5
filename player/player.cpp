/*
 * Passes playback calls on to the one platform player the facade owns, so the behaviour comes from
 * that object. The constructor settles which one it is, and it stays in place until the Player is
 * destroyed, even after dispose(). The operations are coroutines that finish when the forwarded
 * task does and let its exceptions through.
 */
#include "player/player.h"

#include "player/errors.h"
#include "player/native_player.h"

namespace player {

// A given platform player takes precedence and the configuration is then ignored; it is used only
// for the NativePlayer built when the pointer is null.
Player::Player(PlayerConfiguration configuration, std::unique_ptr<PlatformPlayer> platformPlayer)
    : m_platformPlayer(platformPlayer ? std::move(platformPlayer)
                                      : std::make_unique<NativePlayer>(std::move(configuration)))
{
}

Player::~Player() = default;

const PlayerState &Player::state() const
{
    if (!m_platformPlayer)
        throw AssertionError(QStringLiteral("[Player] has no platform player"));
    // This refers to the live snapshot, which a later setState() overwrites; copy it to compare
    // before and after.
    return m_platformPlayer->state();
}

const PlayerStream &Player::stream() const
{
    if (!m_platformPlayer)
        throw AssertionError(QStringLiteral("[Player] has no platform player"));
    return m_platformPlayer->stream();
}

// Each operation forwards to the platform player; without one it does nothing.
#define SONARELL_FORWARD(call)                                                                                 \
    if (m_platformPlayer)                                                                                      \
        co_await m_platformPlayer->call;

// For this and the operations below, the Player has to outlive the returned task, since destroying
// it also destroys the platform player doing the work.
QCoro::Task<> Player::dispose() { SONARELL_FORWARD(dispose()) }
QCoro::Task<> Player::open(Playable playable, bool play) { SONARELL_FORWARD(open(std::move(playable), play)) }
QCoro::Task<> Player::stop() { SONARELL_FORWARD(stop()) }
// The default synchronized = true applies here; code that already holds the player's lock has to
// call the platform player directly with false.
QCoro::Task<> Player::play() { SONARELL_FORWARD(play()) }
QCoro::Task<> Player::pause() { SONARELL_FORWARD(pause()) }
QCoro::Task<> Player::playOrPause() { SONARELL_FORWARD(playOrPause()) }
QCoro::Task<> Player::add(Media media) { SONARELL_FORWARD(add(std::move(media))) }
QCoro::Task<> Player::addAll(QList<Media> medias) { SONARELL_FORWARD(addAll(std::move(medias))) }
QCoro::Task<> Player::remove(int index) { SONARELL_FORWARD(remove(index)) }
QCoro::Task<> Player::next() { SONARELL_FORWARD(next()) }
QCoro::Task<> Player::previous() { SONARELL_FORWARD(previous()) }
QCoro::Task<> Player::jump(int index) { SONARELL_FORWARD(jump(index)) }
QCoro::Task<> Player::move(int from, int to) { SONARELL_FORWARD(move(from, to)) }
QCoro::Task<> Player::seek(Duration position) { SONARELL_FORWARD(seek(position)) }
QCoro::Task<> Player::setPlaylistMode(PlaylistMode mode) { SONARELL_FORWARD(setPlaylistMode(mode)) }
QCoro::Task<> Player::setVolume(double volume) { SONARELL_FORWARD(setVolume(volume)) }
QCoro::Task<> Player::setRate(double rate) { SONARELL_FORWARD(setRate(rate)) }
QCoro::Task<> Player::setPitch(double pitch) { SONARELL_FORWARD(setPitch(pitch)) }
QCoro::Task<> Player::setShuffle(bool shuffle) { SONARELL_FORWARD(setShuffle(shuffle)) }

#undef SONARELL_FORWARD

} // namespace player
