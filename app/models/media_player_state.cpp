/*
 * Prints and hashes the published player state. Both functions walk the fields one by one, and
 * hashing hands the queue items and the audio parameters to their own hash functions.
 */
#include "app/models/media_player_state.h"

#include <QHashFunctions>

static QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

static QString durationText(std::chrono::microseconds value)
{
    // The raw count of microseconds, not split into minutes and seconds.
    return QString::number(value.count()) + QStringLiteral(" µs");
}

QString MediaPlayerState::toString() const
{
    QStringList queue;
    for (const Playable &playable : playables)
        queue.append(playable.toString());
    // Each arg() call binds to its own literal before the pieces are joined, so the numbering can
    // start again at %1. Filling all markers of a literal in one call also keeps a "%1" inside a
    // title from being replaced.
    return QStringLiteral("MediaPlayerState(index: %1, playables: [%2], rate: %3, pitch: %4, volume: %5, shuffle: %6, "
                          "loop: %7, exclusiveAudio: %8, replayGain: %9, ")
               .arg(QString::number(index), queue.join(QStringLiteral(", ")), QString::number(rate),
                    QString::number(pitch), QString::number(volume), boolText(shuffle), loopToString(loop),
                    boolText(exclusiveAudio), replayGainToString(replayGain))
        + QStringLiteral("replayGainPreamp: %1, crossfadeDuration: %2, position: %3, duration: %4, playing: %5, "
                         "buffering: %6, completed: %7, audioBitrate: %8, audioParams: %9, ")
              .arg(QString::number(replayGainPreamp), durationText(crossfadeDuration), durationText(position),
                   durationText(duration), boolText(playing), boolText(buffering), boolText(completed),
                   QString::number(audioBitrate), audioParams.toString())
        + QStringLiteral("mixOffset: %1)").arg(mixOffset ? QString::number(*mixOffset) : QStringLiteral("null"));
}

// Takes in each field that the defaulted operator== compares, so equal states hash alike. The
// order of the combine steps affects the result but has no other meaning.
size_t qHash(const MediaPlayerState &state, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, state.index);
    seed = combine(seed, state.playables);
    seed = combine(seed, state.rate);
    seed = combine(seed, state.pitch);
    seed = combine(seed, state.volume);
    seed = combine(seed, state.shuffle);
    seed = combine(seed, int(state.loop));
    seed = combine(seed, state.exclusiveAudio);
    seed = combine(seed, int(state.replayGain));
    seed = combine(seed, state.replayGainPreamp);
    seed = combine(seed, qint64(state.crossfadeDuration.count()));
    seed = combine(seed, qint64(state.position.count()));
    seed = combine(seed, qint64(state.duration.count()));
    seed = combine(seed, state.playing);
    seed = combine(seed, state.buffering);
    seed = combine(seed, state.completed);
    seed = combine(seed, state.audioBitrate);
    seed = combine(seed, player::qHash(state.audioParams));
    // The added 1 keeps a held offset of 0, whose own hash may be 0, apart from no offset at all.
    seed = combine(seed, state.mixOffset ? ::qHash(*state.mixOffset) + 1 : size_t(0));
    return seed;
}
