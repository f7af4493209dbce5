/*
 * Turns an entry into diagnostic text, a JSON object and a hash. Both output forms pass each
 * optional column through a local template that writes an absent value as null.
 */
#include "app/core/configuration/entry.h"

#include <QHashFunctions>

namespace configuration {

namespace {

// An absent value and a stored text "null" print alike.
template<typename T>
QString text(const std::optional<T> &value)
{
    if (!value)
        return QStringLiteral("null");
    if constexpr (std::is_same_v<T, bool>)
        return *value ? QStringLiteral("true") : QStringLiteral("false");
    else if constexpr (std::is_same_v<T, QString>)
        return *value;
    else
        return QString::number(*value);
}

// T's own JSON type is kept; the jsonValue text is not parsed, so it comes out as a JSON string.
template<typename T>
QJsonValue json(const std::optional<T> &value)
{
    if (!value)
        return QJsonValue(QJsonValue::Null);
    return QJsonValue(*value);
}

} // namespace

QString Entry::toString() const
{
    // One arg() call fills every place in a single pass, so a "%3" inside the key stays as it is.
    return QStringLiteral("Entry(key: %1, type: %2, booleanValue: %3, integerValue: %4, doubleValue: %5, "
                          "stringValue: %6, jsonValue: %7)")
        .arg(key, QString::number(type), text(booleanValue), text(integerValue), text(doubleValue),
             text(stringValue), text(jsonValue));
}

QJsonObject Entry::toJson() const
{
    return QJsonObject{
        {QStringLiteral("key"), key},
        {QStringLiteral("type"), type},
        {QStringLiteral("booleanValue"), json(booleanValue)},
        {QStringLiteral("integerValue"), json(integerValue)},
        {QStringLiteral("doubleValue"), json(doubleValue)},
        {QStringLiteral("stringValue"), json(stringValue)},
        {QStringLiteral("jsonValue"), json(jsonValue)},
    };
}

size_t qHash(const Entry &entry, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    // Adding 1 keeps a present value that hashes to 0 apart from an absent one. The :: is needed
    // because the qHash of this namespace hides the global overloads.
    const auto opt = [](const auto &value) { return value.has_value() ? ::qHash(*value) + 1 : size_t(0); };
    seed = combine(seed, entry.key);
    seed = combine(seed, entry.type);
    seed = combine(seed, opt(entry.booleanValue));
    seed = combine(seed, opt(entry.integerValue));
    seed = combine(seed, opt(entry.doubleValue));
    seed = combine(seed, opt(entry.stringValue));
    seed = combine(seed, opt(entry.jsonValue));
    return seed;
}

} // namespace configuration
