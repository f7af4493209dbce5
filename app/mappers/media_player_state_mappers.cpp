/*
 * Converts player state to and from its saved form, answers questions about the place in the
 * queue, builds the audio format label and translates between app and engine types. A playable
 * travels through the engine inside a media item's extras: PlayableMappers::toMedia writes its
 * JSON there and MediaMappers::toPlayable rebuilds it. The functions keep no state, and the label
 * functions read their texts from Localization at each call.
 */
#include "app/mappers/media_player_state_mappers.h"

#include "app/localization/localization.h"

#include <QJsonObject>
#include <QUrl>

#include <cmath>

#include <algorithm>

namespace MediaPlayerStateMappers {

PlaybackState toPlaybackState(const MediaPlayerState &state)
{
    return PlaybackState{
        .index = state.index,
        .playables = state.playables,
        .rate = state.rate,
        .pitch = state.pitch,
        .volume = state.volume,
        .shuffle = state.shuffle,
        .loop = state.loop,
        .replayGain = state.replayGain,
        .replayGainPreamp = state.replayGainPreamp,
        .crossfadeDuration = state.crossfadeDuration,
        // Where the current item was, when there is one.
        .position = state.playables.isEmpty() ? std::chrono::microseconds(0)
                                              : std::max(state.position, std::chrono::microseconds(0)),
    };
}

} // namespace MediaPlayerStateMappers

namespace PlaybackStateMappers {

// The saved position is not among the copied fields; the result keeps its default there.
MediaPlayerState toMediaPlayerState(const PlaybackState &state)
{
    MediaPlayerState result;
    result.index = state.index;
    result.playables = state.playables;
    result.rate = state.rate;
    result.pitch = state.pitch;
    result.volume = state.volume;
    result.shuffle = state.shuffle;
    result.loop = state.loop;
    result.replayGain = state.replayGain;
    result.replayGainPreamp = state.replayGainPreamp;
    result.crossfadeDuration = state.crossfadeDuration;
    return result;
}

} // namespace PlaybackStateMappers

namespace MediaPlayerStateExtensions {

bool isEmpty(const MediaPlayerState &state)
{
    return state.playables.isEmpty();
}

bool isNotEmpty(const MediaPlayerState &state)
{
    return !state.playables.isEmpty();
}

bool isFirst(const MediaPlayerState &state)
{
    if (state.playables.isEmpty())
        return true;
    // Loop::one does not count as wrapping, so index 0 is still first under it. A queue of one
    // item without Loop::all is both first and last.
    return state.loop != Loop::all && state.index == 0;
}

bool isLast(const MediaPlayerState &state)
{
    if (state.playables.isEmpty())
        return true;
    if (state.loop == Loop::all)
        return false;
    return state.index + 1 == state.playables.size();
}

static QString extensionPart(const QString &uri)
{
    // For an address with a scheme only its path counts (no query, no fragment).
    QString path = uri;
    // Plain file paths are not parsed as URLs, so a "#" or "?" in a file name stays part of it.
    // For an address, dropping the query matters: "a.mp3?id=1" would otherwise end in an
    // eight-character extension and be refused below.
    if (uri.contains(QLatin1String("://"))) {
        const QUrl url(uri);
        if (url.isValid())
            path = url.path();
    }
    // Looking only at the last segment keeps a dot in a folder name out: "/music/v1.2/song" has no
    // extension.
    const QString segment = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString extension = segment.mid(dot + 1);
    if (extension.isEmpty() || extension.size() > 5)
        return {};
    return extension.toUpper();
}

static QString bitratePart(double bitrate)
{
    // Written as a negated comparison so that NaN is refused too. The upper bound keeps the
    // conversion to qint64 in range. The result is truncated: 320999 gives "320 kb/s".
    if (!(bitrate > 0.0) || !std::isfinite(bitrate) || bitrate >= 1e18)
        return {};
    return QString::number(qint64(bitrate / 1000.0)) + QStringLiteral(" kb/s");
}

static QString sampleRatePart(const std::optional<qint64> &sampleRate)
{
    if (!sampleRate)
        return {};
    // One decimal is always written: 44100 gives "44.1 kHz" and 48000 gives "48.0 kHz".
    return QString::number(double(*sampleRate) / 1000.0, 'f', 1) + QStringLiteral(" kHz");
}

static QString channelPart(const std::optional<qint64> &channelCount)
{
    if (!channelCount)
        return {};
    const Localization &texts = Localization::instance();
    if (*channelCount == 1)
        return texts.MONO;
    if (*channelCount == 2)
        return texts.STEREO;
    // A copy, because replace() changes the string in place and the localised text must keep its
    // placeholder. The placeholder is the letter N including its quotation marks.
    QString text = texts.N_CHANNELS;
    return text.replace(QStringLiteral("\"N\""), QString::number(*channelCount));
}

QString getAudioFormatLabel(const MediaPlayerState &state)
{
    if (state.index < 0 || state.index >= state.playables.size())
        return {};
    QStringList parts{
        extensionPart(state.playables.at(state.index).uri),
        bitratePart(state.audioBitrate),
        sampleRatePart(state.audioParams.sampleRate),
        channelPart(state.audioParams.channelCount),
    };
    // Unknown parts came back empty, and an empty string equals QString(). Removing them before
    // the join avoids doubled bullets: with only rate and channels known, "44.1 kHz • Stereo"
    // remains.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" • "));
}

} // namespace MediaPlayerStateExtensions

namespace ReplayGainMappers {

QString toLabel(ReplayGain replayGain)
{
    const Localization &texts = Localization::instance();
    switch (replayGain) {
    case ReplayGain::off: return texts.OFF;
    case ReplayGain::track: return texts.TRACK;
    case ReplayGain::album: return texts.ALBUM;
    }
    // Reached only by a value outside the enum, which then reads as off.
    return texts.OFF;
}

} // namespace ReplayGainMappers

namespace LoopMappers {

player::PlaylistMode toPlaylistMode(Loop loop)
{
    switch (loop) {
    case Loop::off: return player::PlaylistMode::none;
    case Loop::one: return player::PlaylistMode::single;
    case Loop::all: return player::PlaylistMode::loop;
    }
    return player::PlaylistMode::none;
}

// The inverse of toPlaylistMode for the three modes; the two switches have to change together or a
// mode would not survive the round trip.
Loop fromPlaylistMode(player::PlaylistMode mode)
{
    switch (mode) {
    case player::PlaylistMode::none: return Loop::off;
    case player::PlaylistMode::single: return Loop::one;
    case player::PlaylistMode::loop: return Loop::all;
    }
    return Loop::off;
}

} // namespace LoopMappers

namespace PlayableMappers {

player::Media toMedia(const Playable &playable)
{
    return player::Media(playable.uri, player::Media::Options{.extras = playable.toJson().toVariantMap()});
}

} // namespace PlayableMappers

namespace MediaMappers {

Playable toPlayable(const player::Media &media)
{
    // Absent extras become an empty map, so a missing playable and an invalid one fail in the same
    // way, inside fromJson.
    return Playable::fromJson(QJsonObject::fromVariantMap(media.extras().value_or(QVariantMap())));
}

} // namespace MediaMappers

QList<Playable> mapMediasToPlayables(const QList<player::Media> &medias)
{
    QList<Playable> playables;
    playables.reserve(medias.size());
    // Nothing is caught here, so one item without a valid playable makes the whole call throw.
    for (const player::Media &media : medias)
        playables.append(MediaMappers::toPlayable(media));
    return playables;
}
