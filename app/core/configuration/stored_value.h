#pragma once

#include "app/core/configuration/configuration_keys.h"
#include "app/core/configuration/database.h"
#include "app/models/playback_state.h"
#include "app/models/setting_enums.h"
#include "platform/enum_index.h"
#include "platform/json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <concepts>
#include <limits>
#include <stdexcept>
#include <variant>

namespace configuration {

// JSON written by the record itself (keys in its own order).
struct JsonText
{
    QString text;
};

// A setting as it is stored: the alternative's index is the row's type code
// (0 boolean, 1 integer, 2 double, 3 text, 4 JSON), JSON text being JSON too.
using StoredValue = std::variant<bool, qint64, double, QString, QJsonValue, JsonText>;

// The values of a row holding value.
EntryValues toEntryValues(const StoredValue &value);
inline qint64 typeOf(const StoredValue &value) { return std::min<qint64>(qint64(value.index()), EntryType::json); }

// A read or conversion failure. Messages never quote the stored value.
class ConversionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

template<typename T>
const T &expectStored(const StoredValue &value)
{
    if (const T *held = std::get_if<T>(&value))
        return *held;
    throw ConversionError("the value has another type than the setting");
}

// How a field of type T is stored and read back. Each specialisation names the
// stored type code and converts both ways; decode throws on anything that is
// not a valid stored form of T.
template<typename T, typename = void>
struct Codec;

template<>
struct Codec<bool>
{
    static constexpr qint64 type = EntryType::boolean;
    static StoredValue encode(bool value) { return value; }
    static bool decode(const StoredValue &value) { return expectStored<bool>(value); }
};

template<>
struct Codec<qint64>
{
    static constexpr qint64 type = EntryType::integer;
    static StoredValue encode(qint64 value) { return value; }
    static qint64 decode(const StoredValue &value) { return expectStored<qint64>(value); }
};

template<>
struct Codec<int>
{
    static constexpr qint64 type = EntryType::integer;
    static StoredValue encode(int value) { return qint64(value); }
    static int decode(const StoredValue &value)
    {
        const qint64 stored = expectStored<qint64>(value);
        if (stored < std::numeric_limits<int>::min() || stored > std::numeric_limits<int>::max())
            throw ConversionError("the stored integer is out of range");
        return int(stored);
    }
};

template<>
struct Codec<double>
{
    static constexpr qint64 type = EntryType::double_;
    static StoredValue encode(double value) { return value; }
    static double decode(const StoredValue &value) { return expectStored<double>(value); }
};

template<>
struct Codec<QString>
{
    static constexpr qint64 type = EntryType::string;
    static StoredValue encode(const QString &value) { return value; }
    static QString decode(const StoredValue &value) { return expectStored<QString>(value); }
};

// The enumeration value at a stored index; out of range fails.
template<typename E>
E enumFromStoredIndex(qint64 index)
{
    if (const std::optional<E> value = platform::enumFromIndex<E>(index))
        return *value;
    throw ConversionError("the stored index is out of range");
}

template<typename E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>>
{
    static constexpr qint64 type = EntryType::integer;
    static StoredValue encode(E value) { return qint64(value); }
    static E decode(const StoredValue &value) { return enumFromStoredIndex<E>(expectStored<qint64>(value)); }
};

inline QJsonValue storedJson(const StoredValue &value)
{
    if (const JsonText *text = std::get_if<JsonText>(&value))
        return Database::decodeJson(text->text);
    return expectStored<QJsonValue>(value);
}

inline qint64 jsonIndex(const QJsonValue &element)
{
    const double number = element.toDouble(std::nan(""));
    if (!element.isDouble() || number != std::trunc(number) || std::abs(number) > 1e15)
        throw ConversionError("a stored index is not an integer");
    return qint64(number);
}

// A list of enumeration values: a JSON array of indexes. Repeats are dropped.
template<typename E>
struct Codec<QList<E>, std::enable_if_t<std::is_enum_v<E>>>
{
    static constexpr qint64 type = EntryType::json;
    static StoredValue encode(const QList<E> &values)
    {
        QJsonArray array;
        for (E value : values)
            array.append(qint64(value));
        return QJsonValue(array);
    }
    static QList<E> decode(const StoredValue &value)
    {
        const QJsonValue json = storedJson(value);
        if (!json.isArray())
            throw ConversionError("the stored value is not a list");
        QList<E> result;
        for (const QJsonValue &element : json.toArray()) {
            const E item = enumFromStoredIndex<E>(jsonIndex(element));
            if (!result.contains(item))
                result.append(item);
        }
        return result;
    }
};

// A set of enumeration values: a JSON array of indexes in declaration order.
template<typename E>
struct Codec<QSet<E>, std::enable_if_t<std::is_enum_v<E>>>
{
    static constexpr qint64 type = EntryType::json;
    static StoredValue encode(const QSet<E> &values)
    {
        QList<E> ordered(values.begin(), values.end());
        std::sort(ordered.begin(), ordered.end());
        return Codec<QList<E>>::encode(ordered);
    }
    static QSet<E> decode(const StoredValue &value)
    {
        const QList<E> list = Codec<QList<E>>::decode(value);
        return QSet<E>(list.begin(), list.end());
    }
};

// Column widths: a JSON array of numbers.
template<>
struct Codec<QList<double>>
{
    static constexpr qint64 type = EntryType::json;
    static StoredValue encode(const QList<double> &values)
    {
        QJsonArray array;
        for (double value : values)
            array.append(value);
        return QJsonValue(array);
    }
    static QList<double> decode(const StoredValue &value)
    {
        const QJsonValue json = storedJson(value);
        if (!json.isArray())
            throw ConversionError("the stored value is not a list");
        QList<double> result;
        for (const QJsonValue &element : json.toArray()) {
            if (!element.isDouble())
                throw ConversionError("a stored width is not a number");
            result.append(element.toDouble());
        }
        return result;
    }
};

// Folders: a JSON array of paths, taken as they are; repeats are dropped.
template<>
struct Codec<QStringList>
{
    static constexpr qint64 type = EntryType::json;
    static StoredValue encode(const QStringList &values) { return QJsonValue(QJsonArray::fromStringList(values)); }
    static QStringList decode(const StoredValue &value)
    {
        const QJsonValue json = storedJson(value);
        if (!json.isArray())
            throw ConversionError("the stored value is not a list");
        QStringList result;
        for (const QJsonValue &element : json.toArray()) {
            if (!element.isString())
                throw ConversionError("a stored path is not a text");
            if (!result.contains(element.toString()))
                result.append(element.toString());
        }
        return result;
    }
};

// libmpv options: a JSON object of texts, its members in the order in which
// they are applied.
template<>
struct Codec<MpvOptions>
{
    static constexpr qint64 type = EntryType::json;
    static StoredValue encode(const MpvOptions &values)
    {
        QString text = QStringLiteral("{");
        for (const MpvOption &option : values) {
            if (text.size() > 1)
                text += QLatin1Char(',');
            platform::json::appendString(text, option.first);
            text += QLatin1Char(':');
            platform::json::appendString(text, option.second);
        }
        text += QLatin1Char('}');
        return JsonText{text};
    }
    static MpvOptions decode(const StoredValue &value)
    {
        QList<std::pair<QString, QJsonValue>> members;
        if (const JsonText *text = std::get_if<JsonText>(&value)) {
            try {
                members = platform::json::parseObjectMembers(text->text.toUtf8(), u"MPV_OPTIONS");
            } catch (const platform::JsonReadError &) {
                throw ConversionError("the stored value is not an object");
            }
        } else {
            const QJsonValue json = storedJson(value);
            if (!json.isObject())
                throw ConversionError("the stored value is not an object");
            const QJsonObject object = json.toObject();
            for (auto it = object.constBegin(); it != object.constEnd(); ++it)
                members.append({it.key(), it.value()});
        }
        MpvOptions result;
        for (const auto &[name, option] : std::as_const(members)) {
            if (!option.isString())
                throw ConversionError("a stored option value is not a text");
            result.append({name, option.toString()});
        }
        return result;
    }
};

// Records with their own JSON object form.
template<typename T>
concept JsonRecord = requires(const T &record, const QJsonObject &object) {
    { record.toJson() } -> std::convertible_to<QJsonObject>;
    { T::fromJson(object) } -> std::convertible_to<T>;
};

template<JsonRecord T>
struct Codec<T>
{
    static constexpr qint64 type = EntryType::json;
    static StoredValue encode(const T &value) { return QJsonValue(value.toJson()); }
    static T decode(const StoredValue &value)
    {
        // A record that reads its own text sees the numbers as written.
        if constexpr (requires(QByteArrayView text) { T::fromJsonText(text); }) {
            if (const JsonText *text = std::get_if<JsonText>(&value))
                return T::fromJsonText(text->text.toUtf8());
        }
        const QJsonValue json = storedJson(value);
        if (!json.isObject())
            throw ConversionError("the stored value is not an object");
        return T::fromJson(json.toObject());
    }
};

// The playback state keeps its own key order and number form.
template<>
struct Codec<PlaybackState>
{
    static constexpr qint64 type = EntryType::json;
    static StoredValue encode(const PlaybackState &value) { return JsonText{value.toJsonText()}; }
    static PlaybackState decode(const StoredValue &value)
    {
        const QJsonValue json = storedJson(value);
        if (!json.isObject())
            throw ConversionError("the stored value is not an object");
        return PlaybackState::fromJson(json.toObject());
    }
};

} // namespace configuration
