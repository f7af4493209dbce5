/*
 * Reads typed members out of a JSON object and throws JsonReadError through fail() when a member
 * does not fit. A missing key yields an undefined value, which fails the same type check as a
 * wrong type, so neither case needs its own test. Nothing is defaulted: a caller gets a usable
 * value or an exception.
 */
#include "medialibrary/src/models/json_read.h"

#include "medialibrary/src/utils/json_text.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

namespace medialibrary::jsonread {

namespace {

[[noreturn]] void fail(const char *key, const char *expected)
{
    throw JsonReadError(std::string("\"") + key + "\" is missing or not " + expected);
}

} // namespace

QString text(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        fail(key, "a text");
    return value.toString();
}

qint64 integer(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        fail(key, "a number");
    // Integers held as such are returned directly, because a double is exact only up to 2^53:
    // 9007199254740993 would come back as 9007199254740992.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double number = value.toDouble();
    // -2^63 is exact as a double; 2^63 is the first value past the range.
    constexpr double lowest = -9223372036854775808.0;
    constexpr double pastHighest = 9223372036854775808.0;
    // Must run before the cast, as converting an out-of-range double to qint64 is undefined
    // behaviour.
    if (!std::isfinite(number) || number < lowest || number >= pastHighest)
        fail(key, "a number in the 64-bit integer range");
    // Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    return qint64(std::trunc(number));
}

QDateTime dateTime(const QJsonObject &object, const char *key)
{
    // A member that is not a text already throws inside text(), so the check below only concerns
    // texts that do not parse.
    const QDateTime value = parseIsoDateTime(text(object, key));
    if (!value.isValid())
        fail(key, "an ISO-8601 date-time");
    return value;
}

QStringList texts(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray())
        fail(key, "an array of texts");
    const QJsonArray array = value.toArray();
    QStringList result;
    result.reserve(array.size());
    for (const QJsonValue &element : array) {
        // One element of another type refuses the whole array; an empty array is accepted and
        // gives an empty list.
        if (!element.isString())
            fail(key, "an array of texts");
        result.append(element.toString());
    }
    return result;
}

} // namespace medialibrary::jsonread
