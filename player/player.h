#pragma once

#include "player/platform_player.h"

#include <memory>

namespace player {

// The object the rest of the program holds: a thin facade over one platform
// player, which it owns. Without a given platform player it makes a
// NativePlayer from the configuration.
class Player
{
public:
    explicit Player(PlayerConfiguration configuration = {}, std::unique_ptr<PlatformPlayer> platformPlayer = {});
    ~Player();
    Player(const Player &) = delete;
    Player &operator=(const Player &) = delete;

    PlatformPlayer *platformPlayer() const { return m_platformPlayer.get(); }
    const PlayerState &state() const;
    const PlayerStream &stream() const;

    QCoro::Task<> dispose();
    QCoro::Task<> open(Playable playable, bool play = true);
    QCoro::Task<> stop();
    QCoro::Task<> play();
    QCoro::Task<> pause();
    QCoro::Task<> playOrPause();
    QCoro::Task<> add(Media media);
    QCoro::Task<> addAll(QList<Media> medias);
    QCoro::Task<> remove(int index);
    QCoro::Task<> next();
    QCoro::Task<> previous();
    QCoro::Task<> jump(int index);
    QCoro::Task<> move(int from, int to);
    QCoro::Task<> seek(Duration position);
    QCoro::Task<> setPlaylistMode(PlaylistMode mode);
    QCoro::Task<> setVolume(double volume);
    QCoro::Task<> setRate(double rate);
    QCoro::Task<> setPitch(double pitch);
    QCoro::Task<> setShuffle(bool shuffle);

private:
    std::unique_ptr<PlatformPlayer> m_platformPlayer;
};

} // namespace player
