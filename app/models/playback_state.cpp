#include "app/models/playback_state.h"

#include "platform/json.h"

#include <QJsonArray>
#include <QLoggingCategory>

#include <algorithm>
#include <limits>
#include <stdexcept>

QJsonObject PlaybackState::toJson() const
{
    QJsonArray queue;
    for (const Playable &playable : playables)
        queue.append(playable.toJson());
    return QJsonObject{
        {QStringLiteral("index"), index},
        {QStringLiteral("playables"), queue},
        {QStringLiteral("rate"), rate},
        {QStringLiteral("pitch"), pitch},
        {QStringLiteral("volume"), volume},
        {QStringLiteral("shuffle"), shuffle},
        {QStringLiteral("loop"), loopToJson(loop)},
        {QStringLiteral("replay_gain"), replayGainToJson(replayGain)},
        {QStringLiteral("replay_gain_preamp"), replayGainPreamp},
        {QStringLiteral("crossfade_duration"), qint64(crossfadeDuration.count())},
    };
}

QString PlaybackState::toJsonText() const
{
    QString queue = QStringLiteral("[");
    for (qsizetype i = 0; i < playables.size(); ++i) {
        if (i > 0)
            queue += QLatin1Char(',');
        queue += playables.at(i).toJsonText();
    }
    queue += QLatin1Char(']');
    return platform::JsonWriter()
        .add("index", index)
        .addRaw("playables", queue)
        .add("rate", rate)
        .add("pitch", pitch)
        .add("volume", volume)
        .add("shuffle", shuffle)
        .add("loop", loopToJson(loop))
        .add("replay_gain", replayGainToJson(replayGain))
        .add("replay_gain_preamp", replayGainPreamp)
        .add("crossfade_duration", qint64(crossfadeDuration.count()))
        .finish();
}

namespace {

Q_LOGGING_CATEGORY(lcPlaybackState, "sonarell.models.playbackstate")

// A saved number outside its range: the field's default is used instead, and
// the rest of the state (the queue above all) is kept.
template<typename T>
T fallBack(QStringView key, T fallback)
{
    qCWarning(lcPlaybackState).noquote()
        << QStringLiteral("The saved \"%1\" is out of range; its default is used").arg(key.toString());
    return fallback;
}

// A number of the saved state taken as a whole number; one beyond the 64-bit
// range reads as that range's end.
qint64 savedInteger(const QJsonObject &json, QStringView key)
{
    try {
        return platform::json::requireTruncatedInteger(json, key);
    } catch (const platform::JsonReadError &) {
        const double number = platform::json::requireNumber(json, key); // rethrows a wrong kind
        return number < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    }
}

} // namespace

PlaybackState PlaybackState::fromJson(const QJsonObject &json)
{
    using namespace platform::json;
    const PlaybackState defaults;
    PlaybackState state;

    const qint64 index = savedInteger(json, u"index");

    const QJsonArray queue = requireArray(json, u"playables");
    state.playables.reserve(queue.size());
    for (const QJsonValue &element : queue) {
        if (!element.isObject())
            throw platform::JsonReadError("\"playables\" must hold objects");
        state.playables.append(Playable::fromJson(element.toObject()));
    }
    const qint64 count = state.playables.size();
    state.index = count == 0 ? 0 : std::clamp<qint64>(index, 0, count - 1);

    state.rate = requireNumber(json, u"rate");
    if (state.rate <= 0.0)
        state.rate = fallBack(u"rate", defaults.rate);
    state.pitch = requireNumber(json, u"pitch");
    if (state.pitch <= 0.0)
        state.pitch = fallBack(u"pitch", defaults.pitch);
    state.volume = std::clamp(requireNumber(json, u"volume"), 0.0, maximumVolume);
    state.shuffle = requireBool(json, u"shuffle");
    state.loop = loopFromJson(requireString(json, u"loop"));
    state.replayGain = replayGainFromJson(requireString(json, u"replay_gain"));
    state.replayGainPreamp = requireNumber(json, u"replay_gain_preamp");
    const qint64 crossfade = savedInteger(json, u"crossfade_duration");
    if (crossfade < 0 || crossfade == std::numeric_limits<qint64>::max())
        state.crossfadeDuration = fallBack(u"crossfade_duration", defaults.crossfadeDuration);
    else
        state.crossfadeDuration = std::chrono::microseconds(crossfade);
    return state;
}

QString PlaybackState::toString() const
{
    QStringList queue;
    for (const Playable &playable : playables)
        queue.append(playable.toString());
    // Plain concatenation: a title may itself hold "%1".
    return QStringLiteral("PlaybackState(index: ") + QString::number(index)
        + QStringLiteral(", playables: [") + queue.join(QStringLiteral(", "))
        + QStringLiteral("], rate: ") + QString::number(rate)
        + QStringLiteral(", pitch: ") + QString::number(pitch)
        + QStringLiteral(", volume: ") + QString::number(volume)
        + QStringLiteral(", shuffle: ") + (shuffle ? QStringLiteral("true") : QStringLiteral("false"))
        + QStringLiteral(", loop: ") + loopToString(loop)
        + QStringLiteral(", replayGain: ") + replayGainToString(replayGain)
        + QStringLiteral(", replayGainPreamp: ") + QString::number(replayGainPreamp)
        + QStringLiteral(", crossfadeDuration: ") + QString::number(crossfadeDuration.count())
        + QStringLiteral(" µs)");
}
