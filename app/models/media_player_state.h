#pragma once

#include "app/models/loop.h"
#include "app/models/playable.h"
#include "app/models/replay_gain.h"
#include "player/models/audio_params.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// The complete state the media-player coordinator publishes. Replaced as a
// whole on every change; the queue is implicitly shared, so a copy that only
// changes the position costs no queue copy.
struct MediaPlayerState
{
    qint64 index = 0;
    QList<Playable> playables;
    double rate = 1.0;
    double pitch = 1.0;
    double volume = 100.0; // 0 to 100
    bool shuffle = false;
    Loop loop = Loop::off;
    bool exclusiveAudio = false;
    ReplayGain replayGain = ReplayGain::off;
    double replayGainPreamp = 0.0; // dB
    std::chrono::microseconds crossfadeDuration{0};
    std::chrono::microseconds position{0};
    std::chrono::microseconds duration{0};
    bool playing = false;
    bool buffering = false;
    bool completed = false;
    double audioBitrate = 0.0; // bits per second
    player::AudioParams audioParams;
    // While a mix runs: how many of the user's own items head the queue.
    std::optional<qint64> mixOffset;

    bool operator==(const MediaPlayerState &) const = default;

    // "MediaPlayerState(index: 0, playables: [...], ...)".
    QString toString() const;
};

size_t qHash(const MediaPlayerState &state, size_t seed = 0) noexcept;
