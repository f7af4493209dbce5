/*
 * Converts one timed lyric line to and from JSON, and provides its hash and its printable form.
 * Reading checks the kinds first and then passes the time through wholeMilliseconds(), whose empty
 * result becomes an exception.
 */
#include "app/models/lyric.h"

#include <cmath>
#include <stdexcept>

QJsonObject Lyric::toJson() const
{
    return QJsonObject{{QStringLiteral("timestamp"), timestamp}, {QStringLiteral("text"), text}};
}

std::optional<qint64> wholeMilliseconds(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Truncated before the range test, and tested before the cast, which is undefined for a value
    // that does not fit. For example 1999.9 gives 1999 and -0.5 gives 0.
    const double truncated = std::trunc(value);
    // 2^63 is exactly representable; every double below it in magnitude fits.
    constexpr double limit = 9223372036854775808.0;
    if (truncated >= limit || truncated < -limit)
        return std::nullopt;
    return static_cast<qint64>(truncated);
}

Lyric Lyric::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        throw std::invalid_argument("Lyric: not a JSON object");
    const QJsonObject object = json.toObject();
    const QJsonValue timestamp = object.value(QStringLiteral("timestamp"));
    const QJsonValue text = object.value(QStringLiteral("text"));
    if (!timestamp.isDouble())
        throw std::invalid_argument("Lyric: \"timestamp\" is not a number");
    if (!text.isString())
        throw std::invalid_argument("Lyric: \"text\" is not a text");
    const auto milliseconds = wholeMilliseconds(timestamp.toDouble());
    if (!milliseconds)
        throw std::invalid_argument("Lyric: \"timestamp\" is out of range");
    return Lyric{*milliseconds, text.toString()};
}

QString Lyric::toString() const
{
    // The text is filled in last, so a "%1" or "%2" inside a lyric is left as it stands.
    return QStringLiteral("Lyric(timestamp: %1, text: %2)").arg(timestamp).arg(text);
}

size_t qHash(const Lyric &lyric, size_t seed) noexcept
{
    return qHashMulti(seed, lyric.timestamp, lyric.text);
}
