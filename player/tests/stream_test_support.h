/*
 * Attaches listeners to fifteen streams with data handlers that do nothing, so the only thing a
 * caller learns is when a stream ends, through done.
 */
#pragma once

#include "player/models/player_stream.h"

namespace streamtest {

// Listens to every stream of a player, calling done once for each stream
// that ends.
template<typename Done>
void onEveryStreamEnd(const player::PlayerStream &s, Done done)
{
    using namespace player;
    // One done serves all fifteen listens and is not told which stream ended, so disposeSemantics
    // can only count. It expects 15, and a listen added here changes that number.
    s.playlist.listen([](const Playlist &) {}, done);
    s.playing.listen([](const bool &) {}, done);
    s.completed.listen([](const bool &) {}, done);
    s.position.listen([](const Duration &) {}, done);
    s.duration.listen([](const Duration &) {}, done);
    s.volume.listen([](const double &) {}, done);
    s.rate.listen([](const double &) {}, done);
    s.pitch.listen([](const double &) {}, done);
    s.buffering.listen([](const bool &) {}, done);
    s.buffer.listen([](const Duration &) {}, done);
    s.bufferingPercentage.listen([](const double &) {}, done);
    s.playlistMode.listen([](const PlaylistMode &) {}, done);
    s.audioParams.listen([](const AudioParams &) {}, done);
    s.audioBitrate.listen([](const std::optional<double> &) {}, done);
    s.error.listen([](const QString &) {}, done);
}

} // namespace streamtest
