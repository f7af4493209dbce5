/*
 * Reads typed members out of a JSON object and throws on the first one that does not fit. Each
 * typed reader goes through require() for presence and then tests the kind before converting,
 * because the QJsonValue conversions return a default instead of failing. The integer path is
 * layered: requireInteger() uses requireNumber(), then truncateToInt64() for the range.
 */
#include "app/models/json_reading.h"

#include <QJsonArray>

#include <cmath>
#include <stdexcept>

namespace jsonreading {

// Builds the exception without throwing it, so that the callers' throw statements end their branch
// visibly.
static std::invalid_argument error(QStringView key, const char *expected)
{
    return std::invalid_argument(
        QStringLiteral("\"%1\" must be %2").arg(key.toString(), QLatin1String(expected)).toStdString());
}

QJsonValue require(const QJsonObject &json, QStringView key)
{
    // A member that is present but null passes here and is refused by the kind test of the caller.
    const auto it = json.constFind(key);
    if (it == json.constEnd())
        throw std::invalid_argument(QStringLiteral("missing \"%1\"").arg(key.toString()).toStdString());
    return *it;
}

QString requireString(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = require(json, key);
    if (!value.isString())
        throw error(key, "a text");
    return value.toString();
}

QStringList requireStringList(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = require(json, key);
    if (!value.isArray())
        throw error(key, "a list of texts");
    QStringList list;
    const QJsonArray array = value.toArray();
    list.reserve(array.size());
    // One element of another kind refuses the whole list; an empty array gives an empty list.
    for (const QJsonValue &element : array) {
        if (!element.isString())
            throw error(key, "a list of texts");
        list.append(element.toString());
    }
    return list;
}

bool requireBool(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = require(json, key);
    if (!value.isBool())
        throw error(key, "a boolean");
    return value.toBool();
}

double requireNumber(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = require(json, key);
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        throw error(key, "a finite number");
    return value.toDouble();
}

qint64 requireInteger(const QJsonObject &json, QStringView key)
{
    const double number = requireNumber(json, key);
    // Judged by value: 3 passes and 3.5 does not. The number arrives as a double, so whole numbers
    // are exact only up to 2^53.
    if (number != std::trunc(number))
        throw error(key, "an integer");
    return truncateToInt64(number, key);
}

QJsonObject requireObject(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = require(json, key);
    if (!value.isObject())
        throw error(key, "an object");
    return value.toObject();
}

QJsonArray requireArray(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = require(json, key);
    if (!value.isArray())
        throw error(key, "a list");
    return value.toArray();
}

qint64 truncateToInt64(double value, QStringView what)
{
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // Tested before the cast, since converting a double that does not fit is undefined behaviour.
    // The bounds are uneven because -2^63 itself fits while 2^63 does not.
    if (!std::isfinite(value) || value >= limit || value < -limit)
        throw std::invalid_argument(
            QStringLiteral("\"%1\" is out of range").arg(what.toString()).toStdString());
    return static_cast<qint64>(std::trunc(value));
}

} // namespace jsonreading
