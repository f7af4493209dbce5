/*
 * Supplies what every player implementation shares: the channels on which values are published,
 * the stream bundle derived from them, and a disposal that closes the channels before running the
 * release callbacks. The playback operations fail with UnimplementedError until overridden, except
 * addAll(), which works through the virtual add().
 */
#include "player/platform_player.h"

#include "player/errors.h"
#include "platform/async.h"

namespace player {

// The list is written out by hand, so a channel added to PlayerChannels also needs a line here, or
// dispose() will not close it.
void PlayerChannels::closeAll()
{
    playlist.close();
    playing.close();
    completed.close();
    position.close();
    duration.close();
    volume.close();
    rate.close();
    pitch.close();
    buffering.close();
    bufferingPercentage.close();
    buffer.close();
    playlistMode.close();
    shuffle.close();
    audioParams.close();
    videoParams.close();
    audioBitrate.close();
    audioDevice.close();
    audioDevices.close();
    track.close();
    tracks.close();
    width.close();
    height.close();
    subtitle.close();
    log.close();
    error.close();
    itemFailed.close();
    itemLoaded.close();
    itemError.close();
}

PlatformPlayer::PlatformPlayer(PlayerConfiguration configuration) : m_configuration(std::move(configuration)) {}

PlatformPlayer::~PlatformPlayer() = default;

const PlayerStream &PlatformPlayer::stream()
{
    if (!m_stream) {
        PlayerChannels &c = m_channels;
        // Values are matched to PlayerStream's fields by position, so the order counts: swapping
        // two channels of the same type, such as position and duration, would not be caught by the
        // compiler.
        m_stream = PlayerStream{
            c.playlist.stream(true),
            c.playing.stream(true),
            c.completed.stream(true),
            c.position.stream(true),
            c.duration.stream(true),
            c.volume.stream(true),
            c.rate.stream(true),
            c.pitch.stream(true),
            c.buffering.stream(true),
            c.buffer.stream(true),
            c.bufferingPercentage.stream(true),
            c.playlistMode.stream(true),
            c.audioParams.stream(false),
            c.audioBitrate.stream(true),
            c.error.stream(false),
            c.itemFailed.stream(false),
            c.itemLoaded.stream(false),
            c.itemError.stream(false),
        };
    }
    return *m_stream;
}

QCoro::Task<> PlatformPlayer::dispose()
{
    m_channels.closeAll();
    // The closings are posted to the event loop; let them all run.
    co_await yieldToEventLoop();
    // Iterates over a copy because callbacks may suspend, and a change to the public vector
    // meanwhile would invalidate the loop's iterators. Callbacks added during the loop are not run
    // by this call.
    const auto callbacks = releaseCallbacks;
    for (const auto &callback : callbacks) {
        try {
            co_await callback();
        } catch (...) {
            platform::printError(QStringLiteral("PlatformPlayer.dispose"), std::current_exception());
        }
    }
}

namespace {
// The co_return is never reached, but it makes this a coroutine: the exception is kept in the
// returned task and surfaces at co_await, not at the call.
QCoro::Task<> unimplemented(const char *name)
{
    throw UnimplementedError(QStringLiteral("[PlatformPlayer.%1] is not implemented").arg(QLatin1String(name)));
    co_return;
}
} // namespace

QCoro::Task<> PlatformPlayer::open(Playable, bool) { return unimplemented("open"); }
QCoro::Task<> PlatformPlayer::stop() { return unimplemented("stop"); }
QCoro::Task<> PlatformPlayer::play(bool) { return unimplemented("play"); }
QCoro::Task<> PlatformPlayer::pause(bool) { return unimplemented("pause"); }
QCoro::Task<> PlatformPlayer::playOrPause() { return unimplemented("playOrPause"); }
QCoro::Task<> PlatformPlayer::add(Media) { return unimplemented("add"); }
// Each add() is awaited before the next, which keeps the order; a failing one ends the loop with
// the earlier items already added. An empty list succeeds even on this base class.
QCoro::Task<> PlatformPlayer::addAll(QList<Media> medias)
{
    for (Media &media : medias)
        co_await add(std::move(media));
}
QCoro::Task<> PlatformPlayer::remove(int) { return unimplemented("remove"); }
QCoro::Task<> PlatformPlayer::next(bool) { return unimplemented("next"); }
QCoro::Task<> PlatformPlayer::previous(bool) { return unimplemented("previous"); }
QCoro::Task<> PlatformPlayer::jump(int) { return unimplemented("jump"); }
QCoro::Task<> PlatformPlayer::move(int, int) { return unimplemented("move"); }
QCoro::Task<> PlatformPlayer::seek(Duration, bool) { return unimplemented("seek"); }
QCoro::Task<> PlatformPlayer::setPlaylistMode(PlaylistMode) { return unimplemented("setPlaylistMode"); }
// This setter and the next three report the bare property name, as in "[PlatformPlayer.volume] is
// not implemented".
QCoro::Task<> PlatformPlayer::setVolume(double) { return unimplemented("volume"); }
QCoro::Task<> PlatformPlayer::setRate(double) { return unimplemented("rate"); }
QCoro::Task<> PlatformPlayer::setPitch(double) { return unimplemented("pitch"); }
QCoro::Task<> PlatformPlayer::setShuffle(bool) { return unimplemented("shuffle"); }
QCoro::Task<> PlatformPlayer::setProperty(QString, QString) { return unimplemented("setProperty"); }

} // namespace player
