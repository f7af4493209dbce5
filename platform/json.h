#pragma once

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <stdexcept>
#include <utility>

namespace platform {

// Thrown by the strict JSON readers. Messages name members, never their
// values (a value may be a private path or a session key).
class JsonReadError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// Strict reading of JSON members: each reader throws JsonReadError naming the
// member that is missing or of another kind. Nothing is ever substituted.
namespace json {

QJsonValue require(const QJsonObject &object, QStringView key);
QString requireString(const QJsonObject &object, QStringView key);
// An array whose elements are all texts.
QStringList requireStringList(const QJsonObject &object, QStringView key);
bool requireBool(const QJsonObject &object, QStringView key);
// Any finite JSON number.
double requireNumber(const QJsonObject &object, QStringView key);
// A whole number (written as an integer or as a real without a fraction);
// a real with a fraction is refused.
qint64 requireInteger(const QJsonObject &object, QStringView key);
// Any JSON number, truncated toward zero; integers are taken exactly, a value
// outside the 64-bit range is refused.
qint64 requireTruncatedInteger(const QJsonObject &object, QStringView key);
QJsonObject requireObject(const QJsonObject &object, QStringView key);
QJsonArray requireArray(const QJsonObject &object, QStringView key);

// Truncates a finite number toward zero; throws JsonReadError naming `what`
// when it does not fit a 64-bit integer.
qint64 truncateToInt64(double value, QStringView what);

// Parses JSON text; throws JsonReadError naming `what` with the parser's
// message when it is not JSON, or when it is not of the kind asked for.
QJsonDocument parse(QByteArrayView text, QStringView what);
QJsonObject parseObject(QByteArrayView text, QStringView what);
QJsonArray parseArray(QByteArrayView text, QStringView what);
// The members of a JSON object text in the order in which the text holds
// them (QJsonObject sorts them by key). A repeated key keeps its first place
// and takes its last value, as QJsonObject keeps the last one. Throws as
// parseObject does.
QList<std::pair<QString, QJsonValue>> parseObjectMembers(QByteArrayView text, QStringView what);

// How a UTF-16 code unit of an unpaired surrogate is written: as a \uXXXX
// escape (as QJsonDocument does; the text reads back unchanged), or as
// itself (the form of stored texts that were written that way before).
enum class LoneSurrogates { escape, keep };

// Appends text as a JSON string: a backslash before '"' and '\', \b \t \n \f
// \r for those control characters, \u00xx (lower-case hexadecimal) for the
// other characters below U+0020; everything else, non-ASCII and '/' included,
// is written as itself, but unpaired surrogates as `surrogates` says.
void appendString(QString &out, QStringView text, LoneSurrogates surrogates = LoneSurrogates::escape);
QString string(QStringView text, LoneSurrogates surrogates = LoneSurrogates::escape);
// The shortest text that reads back to the same double, always with a
// decimal point or an exponent (1.0); null for NaN and the infinities.
QString number(double value);

} // namespace json

// Writes one compact JSON object with its members in the order they are added
// (QJsonObject sorts them by key).
class JsonWriter
{
public:
    explicit JsonWriter(json::LoneSurrogates surrogates = json::LoneSurrogates::escape);

    JsonWriter &add(QLatin1StringView key, QStringView value);
    JsonWriter &add(QLatin1StringView key, const QString &value) { return add(key, QStringView(value)); }
    JsonWriter &add(QLatin1StringView key, const QStringList &values);
    JsonWriter &add(QLatin1StringView key, qint64 value);
    JsonWriter &add(QLatin1StringView key, int value) { return add(key, qint64(value)); }
    JsonWriter &add(QLatin1StringView key, double value);
    JsonWriter &add(QLatin1StringView key, bool value);
    // value is already JSON text (an object or an array).
    JsonWriter &addRaw(QLatin1StringView key, QStringView json);

    template<typename T>
    JsonWriter &add(const char *key, T &&value)
    {
        return add(QLatin1StringView(key), std::forward<T>(value));
    }
    JsonWriter &addRaw(const char *key, QStringView json) { return addRaw(QLatin1StringView(key), json); }

    // The text so far, closed. The writer can go on after it.
    QString finish() const { return m_text + QLatin1Char('}'); }

private:
    void appendKey(QLatin1StringView key);

    json::LoneSurrogates m_surrogates;
    QString m_text = QStringLiteral("{");
};

} // namespace platform
