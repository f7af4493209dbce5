#pragma once

#include "player/models/audio_device.h"
#include "player/models/audio_params.h"
#include "player/models/media.h"
#include "player/models/playlist_mode.h"
#include "player/models/tracks.h"
#include "player/models/video_params.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace player {

// A snapshot of what a player is doing. Records never change; players replace
// the whole record. Copies are cheap: the lists share their storage, so a
// position update does not copy a long playlist.
struct PlayerState
{
    Playlist playlist;
    bool playing = false;
    bool completed = false;
    Duration position{0};
    Duration duration{0};
    double volume = 100.0;
    double rate = 1.0;
    double pitch = 1.0;
    bool buffering = false;
    Duration buffer{0};
    double bufferingPercentage = 0.0;
    PlaylistMode playlistMode = PlaylistMode::none;
    bool shuffle = false;
    AudioParams audioParams;
    VideoParams videoParams;
    std::optional<double> audioBitrate;
    AudioDevice audioDevice = AudioDevice::defaultDevice();
    QList<AudioDevice> audioDevices{AudioDevice::defaultDevice()};
    Track track;
    Tracks tracks;
    std::optional<qint64> width;
    std::optional<qint64> height;
    QStringList subtitle{QString(), QString()};

    // The fields to replace; a field left empty keeps its value (so copyWith
    // never clears audioBitrate, width or height).
    struct Changes
    {
        std::optional<Playlist> playlist;
        std::optional<bool> playing;
        std::optional<bool> completed;
        std::optional<Duration> position;
        std::optional<Duration> duration;
        std::optional<double> volume;
        std::optional<double> rate;
        std::optional<double> pitch;
        std::optional<bool> buffering;
        std::optional<Duration> buffer;
        std::optional<double> bufferingPercentage;
        std::optional<PlaylistMode> playlistMode;
        std::optional<bool> shuffle;
        std::optional<AudioParams> audioParams;
        std::optional<VideoParams> videoParams;
        std::optional<double> audioBitrate;
        std::optional<AudioDevice> audioDevice;
        std::optional<QList<AudioDevice>> audioDevices;
        std::optional<Track> track;
        std::optional<Tracks> tracks;
        std::optional<qint64> width;
        std::optional<qint64> height;
        std::optional<QStringList> subtitle;
    };
    PlayerState copyWith(const Changes &changes) const;

    // "Player(playlist: ..., playing: ..., ...)", for diagnostics.
    QString toString() const;
};

} // namespace player
