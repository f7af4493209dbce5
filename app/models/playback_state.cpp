#include "app/models/playback_state.h"

#include "platform/json.h"

#include <QJsonArray>

#include <algorithm>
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

PlaybackState PlaybackState::fromJson(const QJsonObject &json)
{
    using namespace platform::json;
    PlaybackState state;

    const qint64 index = requireTruncatedInteger(json, u"index");

    const QJsonArray queue = requireArray(json, u"playables");
    state.playables.reserve(queue.size());
    for (const QJsonValue &element : queue) {
        if (!element.isObject())
            throw std::invalid_argument("\"playables\" must hold objects");
        state.playables.append(Playable::fromJson(element.toObject()));
    }
    const qint64 count = state.playables.size();
    state.index = count == 0 ? 0 : std::clamp<qint64>(index, 0, count - 1);

    state.rate = requireNumber(json, u"rate");
    if (state.rate <= 0.0)
        throw std::invalid_argument("\"rate\" must be positive");
    state.pitch = requireNumber(json, u"pitch");
    if (state.pitch <= 0.0)
        throw std::invalid_argument("\"pitch\" must be positive");
    state.volume = std::clamp(requireNumber(json, u"volume"), 0.0, 100.0);
    state.shuffle = requireBool(json, u"shuffle");
    state.loop = loopFromJson(requireString(json, u"loop"));
    state.replayGain = replayGainFromJson(requireString(json, u"replay_gain"));
    state.replayGainPreamp = requireNumber(json, u"replay_gain_preamp");
    const qint64 crossfade = requireTruncatedInteger(json, u"crossfade_duration");
    if (crossfade < 0)
        throw std::invalid_argument("\"crossfade_duration\" must not be negative");
    state.crossfadeDuration = std::chrono::microseconds(crossfade);
    return state;
}

QString PlaybackState::toString() const
{
    QStringList queue;
    for (const Playable &playable : playables)
        queue.append(playable.toString());
    return QStringLiteral("PlaybackState(index: %1, playables: [%2], rate: %3, pitch: %4, volume: %5, "
                          "shuffle: %6, loop: %7, replayGain: %8, replayGainPreamp: %9, crossfadeDuration: %10)")
        .arg(QString::number(index), queue.join(QStringLiteral(", ")), QString::number(rate),
             QString::number(pitch), QString::number(volume), shuffle ? QStringLiteral("true") : QStringLiteral("false"),
             loopToString(loop), replayGainToString(replayGain), QString::number(replayGainPreamp))
        .arg(QString::number(crossfadeDuration.count()) + QStringLiteral(" µs"));
}
