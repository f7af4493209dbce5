#include "app/models/playback_state.h"

#include "platform/json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

QJsonObject PlaybackState::toJson() const
{
    QJsonArray queue;
    for (const Playable &playable : playables)
        queue.append(playable.toJson());
    QJsonObject json{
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
    if (position.count() != 0)
        json.insert(QStringLiteral("position"), qint64(position.count()));
    return json;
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
    platform::JsonWriter writer;
    writer.add("index", index)
        .addRaw("playables", queue)
        .add("rate", rate)
        .add("pitch", pitch)
        .add("volume", volume)
        .add("shuffle", shuffle)
        .add("loop", loopToJson(loop))
        .add("replay_gain", replayGainToJson(replayGain))
        .add("replay_gain_preamp", replayGainPreamp)
        .add("crossfade_duration", qint64(crossfadeDuration.count()));
    if (position.count() != 0)
        writer.add("position", qint64(position.count()));
    return writer.finish();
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

// The optional saved position: missing, negative or unreadable is 0.
std::chrono::microseconds savedPosition(const QJsonObject &json)
{
    if (!json.contains(QStringLiteral("position")))
        return std::chrono::microseconds(0);
    try {
        const qint64 position = savedInteger(json, u"position");
        if (position > 0 && position != std::numeric_limits<qint64>::max())
            return std::chrono::microseconds(position);
    } catch (const std::exception &) {
    }
    return std::chrono::microseconds(0);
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
    state.position = savedPosition(json);
    return state;
}

namespace {

// The balanced JSON array that follows "key": in text, or an empty text.
// Strings are skipped whole, so brackets inside titles do not count.
QString arrayAfterKey(const QString &text, const QString &key)
{
    const qsizetype at = text.indexOf(QLatin1Char('"') + key + QLatin1Char('"'));
    if (at < 0)
        return {};
    const qsizetype open = text.indexOf(u'[', at);
    if (open < 0)
        return {};
    int depth = 0;
    bool inString = false;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inString) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                inString = false;
        } else if (c == u'"') {
            inString = true;
        } else if (c == u'[') {
            ++depth;
        } else if (c == u']' && --depth == 0) {
            return text.mid(open, i - open + 1);
        }
    }
    return {};
}

template<typename Read>
void readOrKeep(Read read)
{
    try {
        read();
    } catch (const std::exception &) {
        // The field keeps its default.
    }
}

} // namespace

std::optional<PlaybackState> PlaybackState::salvage(const QString &text, qsizetype *savedItems)
{
    using namespace platform::json;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    const QJsonObject json = document.isObject() ? document.object() : QJsonObject();

    QJsonArray queue;
    if (json.value(QStringLiteral("playables")).isArray()) {
        queue = json.value(QStringLiteral("playables")).toArray();
    } else {
        const QJsonDocument array = QJsonDocument::fromJson(arrayAfterKey(text, QStringLiteral("playables")).toUtf8());
        queue = array.array();
    }
    PlaybackState state;
    qsizetype savedIndex = -1;
    std::optional<qint64> index;
    readOrKeep([&] { index = savedInteger(json, u"index"); });
    if (!index && !document.isObject()) {
        static const QRegularExpression indexPattern(QStringLiteral("\"index\"\\s*:\\s*(\\d+)"));
        const QRegularExpressionMatch match = indexPattern.match(text);
        bool ok = false;
        const qint64 found = match.hasMatch() ? match.captured(1).toLongLong(&ok) : 0;
        if (ok)
            index = found;
    }
    for (qsizetype i = 0; i < queue.size(); ++i) {
        const QJsonValue element = queue.at(i);
        if (!element.isObject())
            continue;
        readOrKeep([&] {
            state.playables.append(Playable::fromJson(element.toObject()));
            if (index && *index == i)
                savedIndex = state.playables.size() - 1;
        });
    }
    if (savedItems)
        *savedItems = state.playables.size();
    if (state.playables.isEmpty())
        return std::nullopt;
    state.index = savedIndex >= 0 ? savedIndex : 0;

    const PlaybackState defaults;
    auto inRange = [](double value, double low, double high, double fallback) {
        return std::isfinite(value) && value >= low && value <= high ? value : fallback;
    };
    readOrKeep([&] { state.rate = inRange(requireNumber(json, u"rate"), 1e-9, 1e9, defaults.rate); });
    readOrKeep([&] { state.pitch = inRange(requireNumber(json, u"pitch"), 1e-9, 1e9, defaults.pitch); });
    readOrKeep([&] { state.volume = inRange(requireNumber(json, u"volume"), 0.0, maximumVolume, defaults.volume); });
    readOrKeep([&] { state.shuffle = requireBool(json, u"shuffle"); });
    readOrKeep([&] { state.loop = loopFromJson(requireString(json, u"loop")); });
    readOrKeep([&] { state.replayGain = replayGainFromJson(requireString(json, u"replay_gain")); });
    readOrKeep([&] { state.replayGainPreamp = inRange(requireNumber(json, u"replay_gain_preamp"), -1e9, 1e9, 0.0); });
    readOrKeep([&] {
        const qint64 crossfade = savedInteger(json, u"crossfade_duration");
        if (crossfade >= 0 && crossfade != std::numeric_limits<qint64>::max())
            state.crossfadeDuration = std::chrono::microseconds(crossfade);
    });
    if (savedIndex >= 0)
        state.position = savedPosition(json);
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
