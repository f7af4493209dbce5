#pragma once

#include "player/event_loop.h"
#include "player/models/audio_device.h"
#include "player/models/media.h"
#include "player/models/player_log.h"
#include "player/models/player_state.h"
#include "player/models/player_stream.h"
#include "player/player_configuration.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace player {

// The event channels of a player, one per published value, in creation order.
struct PlayerChannels
{
    Channel<Playlist> playlist;
    Channel<bool> playing;
    Channel<bool> completed;
    Channel<Duration> position;
    Channel<Duration> duration;
    Channel<double> volume;
    Channel<double> rate;
    Channel<double> pitch;
    Channel<bool> buffering;
    Channel<double> bufferingPercentage;
    Channel<Duration> buffer;
    Channel<PlaylistMode> playlistMode;
    Channel<bool> shuffle;
    Channel<PlayerLog> log;
    Channel<QString> error;
    Channel<ItemFailure> itemFailed;
    Channel<ItemLoaded> itemLoaded;
    Channel<ItemFailure> itemError;
    Channel<AudioParams> audioParams;
    Channel<VideoParams> videoParams;
    Channel<std::optional<double>> audioBitrate;
    Channel<AudioDevice> audioDevice;
    Channel<QList<AudioDevice>> audioDevices;
    Channel<Track> track;
    Channel<Tracks> tracks;
    Channel<std::optional<qint64>> width;
    Channel<std::optional<qint64>> height;
    Channel<QStringList> subtitle;

    // Closes every channel, in the order of the player's disposal.
    void closeAll();
};

// The abstract player: a state snapshot, per-field streams and the playback
// operations. Every operation of the base class fails as not implemented.
// Used on the main event loop only.
class PlatformPlayer
{
public:
    explicit PlatformPlayer(PlayerConfiguration configuration);
    virtual ~PlatformPlayer();
    PlatformPlayer(const PlatformPlayer &) = delete;
    PlatformPlayer &operator=(const PlatformPlayer &) = delete;

    const PlayerConfiguration &configuration() const { return m_configuration; }
    const PlayerState &state() const { return m_state; }
    // Built on first use; the same bundle ever after.
    const PlayerStream &stream();
    // The raw channels, for implementations and for listeners of values that
    // have no stream (log, shuffle, tracks, ...).
    PlayerChannels &channels() { return m_channels; }

    // Asynchronous callbacks run by dispose() in list order.
    std::vector<std::function<QCoro::Task<>()>> releaseCallbacks;

    // Releases the player for good: closes the channels, then runs the
    // release callbacks (a failing one is printed, the next one still runs).
    virtual QCoro::Task<> dispose();

    virtual QCoro::Task<> open(Playable playable, bool play = true);
    virtual QCoro::Task<> stop();
    // synchronized=false: for code that already holds the player's lock.
    virtual QCoro::Task<> play(bool synchronized = true);
    virtual QCoro::Task<> pause(bool synchronized = true);
    virtual QCoro::Task<> playOrPause();
    virtual QCoro::Task<> add(Media media);
    // Appends many items in one step (one playlist report); by default one
    // add() each.
    virtual QCoro::Task<> addAll(QList<Media> medias);
    virtual QCoro::Task<> remove(int index);
    virtual QCoro::Task<> next(bool synchronized = true);
    virtual QCoro::Task<> previous(bool synchronized = true);
    virtual QCoro::Task<> jump(int index);
    virtual QCoro::Task<> move(int from, int to);
    virtual QCoro::Task<> seek(Duration position, bool synchronized = true);
    virtual QCoro::Task<> setPlaylistMode(PlaylistMode mode);
    virtual QCoro::Task<> setVolume(double volume);
    virtual QCoro::Task<> setRate(double rate);
    virtual QCoro::Task<> setPitch(double pitch);
    virtual QCoro::Task<> setShuffle(bool shuffle);
    // Writes a libmpv property as text on every libmpv instance behind it.
    virtual QCoro::Task<> setProperty(QString name, QString value);

protected:
    void setState(PlayerState state) { m_state = std::move(state); }
    // Completed by the implementation once it is ready for operations.
    Completer<bool> m_initialized;

private:
    PlayerConfiguration m_configuration;
    PlayerState m_state;
    PlayerChannels m_channels;
    std::optional<PlayerStream> m_stream;
};

} // namespace player
