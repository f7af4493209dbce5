#pragma once

#include "app/models/media_player_state.h"
#include "app/models/playback_state.h"
#include "player/models/media.h"
#include "player/models/playlist_mode.h"

namespace MediaPlayerStateMappers {
// The saved part of the state: queue, index, rate, pitch, volume, shuffle,
// loop, ReplayGain with its preamp and the crossfade duration.
PlaybackState toPlaybackState(const MediaPlayerState &state);
} // namespace MediaPlayerStateMappers

namespace PlaybackStateMappers {
// The saved fields over the default state.
MediaPlayerState toMediaPlayerState(const PlaybackState &state);
} // namespace PlaybackStateMappers

namespace MediaPlayerStateExtensions {
bool isEmpty(const MediaPlayerState &state);
bool isNotEmpty(const MediaPlayerState &state);
// Empty queue, or the first item without looping the whole queue.
bool isFirst(const MediaPlayerState &state);
// Empty queue, or the last item without looping the whole queue.
bool isLast(const MediaPlayerState &state);
// "FLAC • 320 kb/s • 44.1 kHz • Stereo": the current item's extension, bit
// rate, sample rate and channels, leaving out what is not known.
QString getAudioFormatLabel(const MediaPlayerState &state);
} // namespace MediaPlayerStateExtensions

namespace ReplayGainMappers {
// The localised OFF, TRACK or ALBUM.
QString toLabel(ReplayGain replayGain);
} // namespace ReplayGainMappers

namespace LoopMappers {
player::PlaylistMode toPlaylistMode(Loop loop);
Loop fromPlaylistMode(player::PlaylistMode mode);
} // namespace LoopMappers

namespace PlayableMappers {
// An engine item for the address, carrying the playable's JSON as extras.
player::Media toMedia(const Playable &playable);
} // namespace PlayableMappers

namespace MediaMappers {
// The playable carried in the item's extras; throws std::invalid_argument
// when there is none or it is not a valid playable.
Playable toPlayable(const player::Media &media);
} // namespace MediaMappers

// Every item's playable, in order; a plain function so it can run on a worker.
QList<Playable> mapMediasToPlayables(const QList<player::Media> &medias);
