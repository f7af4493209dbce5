/*
 * Reads JSON strictly and writes it as text. The parse functions turn bytes into a document,
 * object or array, and the require functions take typed members out of an object; a mismatch on
 * either path ends in a JsonReadError. Where the order of members or the spelling of values
 * matters, the bytes are parsed whole first, and a small scanner then walks the same text again,
 * relying on that check. On the writing side, JsonWriter grows one text member by member through
 * appendString and number.
 */
#include "platform/json.h"
#include "platform/json_text.h"

#include <algorithm>

#include <QJsonParseError>
#include <QLocale>
#include <QVariant>

#include <cmath>

namespace platform {

namespace json {

namespace {

// Never returns, so callers can use the value right after their type check.
[[noreturn]] void fail(QStringView key, const char *expected)
{
    throw JsonReadError(
        QStringLiteral("\"%1\" must be %2").arg(key.toString(), QLatin1String(expected)).toStdString());
}

// 2^63 is exact as a double and the first value past the 64-bit range;
// -2^63 is its lowest value.
constexpr double pastHighest = 9223372036854775808.0;
constexpr double lowest = -9223372036854775808.0;

} // namespace

// A member that is present but null counts as found and is returned; the typed readers then reject
// it by their own type check.
QJsonValue require(const QJsonObject &object, QStringView key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw JsonReadError(QStringLiteral("missing \"%1\"").arg(key.toString()).toStdString());
    return *it;
}

QString requireString(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = require(object, key);
    if (!value.isString())
        fail(key, "a text");
    return value.toString();
}

QStringList requireStringList(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = require(object, key);
    if (!value.isArray())
        fail(key, "a list of texts");
    const QJsonArray array = value.toArray();
    QStringList list;
    list.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isString())
            fail(key, "a list of texts");
        list.append(element.toString());
    }
    return list;
}

bool requireBool(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = require(object, key);
    if (!value.isBool())
        fail(key, "a boolean");
    return value.toBool();
}

double requireNumber(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = require(object, key);
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        fail(key, "a finite number");
    return value.toDouble();
}

qint64 requireInteger(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = require(object, key);
    // A number held as a 64-bit integer is taken directly, since a detour through double would
    // round it: 9007199254740993 (2^53 + 1) would come back as 9007199254740992.
    if (value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong)
        return value.toInteger();
    const double number = requireNumber(object, key);
    // A fraction such as 2.5 is refused here; a whole number too large for 64 bits, such as 1e300,
    // passes this test and fails in truncateToInt64.
    if (number != std::trunc(number))
        fail(key, "an integer");
    return truncateToInt64(number, key);
}

// Unlike requireInteger, drops a fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
qint64 requireTruncatedInteger(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = require(object, key);
    if (value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong)
        return value.toInteger();
    return truncateToInt64(requireNumber(object, key), key);
}

QJsonObject requireObject(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = require(object, key);
    if (!value.isObject())
        fail(key, "an object");
    return value.toObject();
}

QJsonArray requireArray(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = require(object, key);
    if (!value.isArray())
        fail(key, "a list");
    return value.toArray();
}

qint64 truncateToInt64(double value, QStringView what)
{
    // Checked before the cast, because converting a double outside the target's range is undefined
    // in C++. The bounds differ on purpose: -2^63 fits and is accepted, 2^63 does not. NaN needs
    // isfinite, as both comparisons are false for it.
    if (!std::isfinite(value) || value >= pastHighest || value < lowest)
        throw JsonReadError(QStringLiteral("\"%1\" is out of range").arg(what.toString()).toStdString());
    return static_cast<qint64>(std::trunc(value));
}

QJsonDocument parse(QByteArrayView text, QStringView what)
{
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(text.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonReadError(QStringLiteral("%1 is not JSON (offset %2): %3")
                                .arg(what.toString())
                                .arg(error.offset)
                                .arg(error.errorString())
                                .toStdString());
    return document;
}

QJsonObject parseObject(QByteArrayView text, QStringView what)
{
    const QJsonDocument document = parse(text, what);
    if (!document.isObject())
        throw JsonReadError(QStringLiteral("%1 is not a JSON object").arg(what.toString()).toStdString());
    return document.object();
}

namespace {

bool isJsonSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The end (one past the closing quote) of the string that starts at i.
qsizetype endOfString(const QString &text, qsizetype i)
{
    for (++i; i < text.size(); ++i) {
        // The character after a backslash is skipped, so an escaped quote does not end the string:
        // for "a\"b" with i at 0, the quote at 3 is passed over and the one at 5 gives 6.
        if (text.at(i) == u'\\')
            ++i;
        else if (text.at(i) == u'"')
            return i + 1;
    }
    return text.size();
}

// The end of the value that starts at i, in text already known to be JSON.
qsizetype endOfValue(const QString &text, qsizetype i)
{
    const QChar first = text.at(i);
    if (first == u'"')
        return endOfString(text, i);
    if (first == u'{' || first == u'[') {
        int depth = 0;
        while (i < text.size()) {
            const QChar c = text.at(i);
            // Strings are jumped over whole so that brackets inside them do not count: in
            // {"a":"}"} the brace at 6 is skipped and the one at 8 brings depth to 0, giving 9.
            if (c == u'"') {
                i = endOfString(text, i);
                continue;
            }
            if (c == u'{' || c == u'[')
                ++depth;
            else if ((c == u'}' || c == u']') && --depth == 0)
                return i + 1;
            ++i;
        }
        return i;
    }
    while (i < text.size() && !isJsonSpace(text.at(i)) && text.at(i) != u',' && text.at(i) != u'}'
           && text.at(i) != u']')
        ++i;
    return i;
}

// One JSON value read from a piece of text.
QJsonValue pieceValue(const QString &piece)
{
    // The added brackets let a lone text or number parse as a document, with its escapes decoded.
    // The piece must be valid JSON: a failed parse leaves an empty array, which has no first
    // element.
    return QJsonDocument::fromJson((u'[' + piece + u']').toUtf8()).array().first();
}

} // namespace

namespace {

// Calls visit(key, value as written) for each member of a valid JSON object
// text, in the text's order.
template<typename Visit>
void visitMembers(const QString &text, Visit visit)
{
    // The fixed steps over the brace and the colon are right only because the caller has validated
    // the text.
    qsizetype i = 0;
    auto skipSpace = [&] {
        while (i < text.size() && isJsonSpace(text.at(i)))
            ++i;
    };
    skipSpace();
    ++i; // '{'
    while (true) {
        skipSpace();
        if (i >= text.size() || text.at(i) == u'}')
            break;
        if (text.at(i) == u',') {
            ++i;
            continue;
        }
        const qsizetype keyEnd = endOfString(text, i);
        const QString key = pieceValue(text.mid(i, keyEnd - i)).toString();
        i = keyEnd;
        skipSpace();
        ++i; // ':'
        skipSpace();
        const qsizetype valueEnd = endOfValue(text, i);
        // The view points into text, so a visitor that keeps the value must copy it. A key written
        // twice is visited twice.
        visit(key, QStringView(text).mid(i, valueEnd - i));
        i = valueEnd;
    }
}

} // namespace

QHash<QString, QString> parseObjectMemberTexts(QByteArrayView bytes, QStringView what)
{
    parseObject(bytes, what); // validates the whole text
    const QString text = QString::fromUtf8(bytes);
    QHash<QString, QString> members;
    // The last of several equal keys wins, as insert replaces the earlier entry. Values keep their
    // spelling: 1.50 stays 1.50, and a text keeps its quotes and escapes.
    visitMembers(text, [&](const QString &key, QStringView value) { members.insert(key, value.toString()); });
    return members;
}

// QJsonObject sorts its keys, so the written order is recovered by walking the text; the object
// serves for validation and for the size to reserve.
QList<std::pair<QString, QJsonValue>> parseObjectMembers(QByteArrayView bytes, QStringView what)
{
    const QJsonObject object = parseObject(bytes, what); // validates the whole text
    const QString text = QString::fromUtf8(bytes);
    QList<std::pair<QString, QJsonValue>> members;
    members.reserve(object.size());
    qsizetype i = 0;
    auto skipSpace = [&] {
        while (i < text.size() && isJsonSpace(text.at(i)))
            ++i;
    };
    skipSpace();
    ++i; // '{'
    while (true) {
        skipSpace();
        if (i >= text.size() || text.at(i) == u'}')
            break;
        if (text.at(i) == u',') {
            ++i;
            continue;
        }
        const qsizetype keyEnd = endOfString(text, i);
        const QString key = pieceValue(text.mid(i, keyEnd - i)).toString();
        i = keyEnd;
        skipSpace();
        ++i; // ':'
        skipSpace();
        const qsizetype valueEnd = endOfValue(text, i);
        const QJsonValue value = pieceValue(text.mid(i, valueEnd - i));
        i = valueEnd;
        // A repeated key keeps its first position but takes the last value: {"a":1,"b":2,"a":3}
        // gives a = 3, then b = 2. The search is linear, so the cost grows with the square of the
        // member count.
        const auto known = std::find_if(members.begin(), members.end(),
                                        [&](const std::pair<QString, QJsonValue> &member) { return member.first == key; });
        if (known != members.end())
            known->second = value;
        else
            members.append({key, value});
    }
    return members;
}

QJsonArray parseArray(QByteArrayView text, QStringView what)
{
    const QJsonDocument document = parse(text, what);
    if (!document.isArray())
        throw JsonReadError(QStringLiteral("%1 is not a JSON array").arg(what.toString()).toStdString());
    return document.array();
}

// The text must not be a view into out, because reserving may move out's buffer.
void appendString(QString &out, QStringView text, LoneSurrogates surrogates)
{
    static const char hex[] = "0123456789abcdef";
    const auto escape = [&out](char16_t u, int digits) {
        out.append(QLatin1String("\\u"));
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            out.append(QLatin1Char(hex[(u >> shift) & 0xf]));
    };
    out.reserve(out.size() + text.size() + 2);
    out.append(QLatin1Char('"'));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        switch (u) {
        case u'"': out.append(QLatin1String("\\\"")); break;
        case u'\\': out.append(QLatin1String("\\\\")); break;
        case u'\b': out.append(QLatin1String("\\b")); break;
        case u'\t': out.append(QLatin1String("\\t")); break;
        case u'\n': out.append(QLatin1String("\\n")); break;
        case u'\f': out.append(QLatin1String("\\f")); break;
        case u'\r': out.append(QLatin1String("\\r")); break;
        default:
            if (u < 0x20) {
                out.append(QLatin1String("\\u00"));
                out.append(QLatin1Char(hex[u >> 4]));
                out.append(QLatin1Char(hex[u & 0xf]));
            } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                // A complete pair is recognised before the lone-surrogate branch and copied as two
                // units; the extra step of i keeps its low half from being taken for a lone one.
                out.append(c);
                out.append(text[++i]);
            } else if (c.isSurrogate() && surrogates == LoneSurrogates::escape) {
                escape(u, 4);
            } else {
                out.append(c);
            }
        }
    }
    out.append(QLatin1Char('"'));
}

QString string(QStringView text, LoneSurrogates surrogates)
{
    QString out;
    appendString(out, text, surrogates);
    return out;
}

QString number(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("null"); // JSON has no NaN or infinity
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // A whole value gets .0 so that it still reads as a floating-point number: 5 becomes 5.0. A
    // text with an exponent, such as 1e+30, is left alone.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace json

JsonWriter::JsonWriter(json::LoneSurrogates surrogates) : m_surrogates(surrogates) {}

void JsonWriter::appendKey(QLatin1StringView key)
{
    // A text of at most one character counts as holding no member yet, so no comma is written.
    // Keys are not checked for repeats.
    if (m_text.size() > 1)
        m_text.append(QLatin1Char(','));
    json::appendString(m_text, QString(key), m_surrogates);
    m_text.append(QLatin1Char(':'));
}

JsonWriter &JsonWriter::add(QLatin1StringView key, QStringView value)
{
    appendKey(key);
    json::appendString(m_text, value, m_surrogates);
    return *this;
}

JsonWriter &JsonWriter::add(QLatin1StringView key, const QStringList &values)
{
    appendKey(key);
    m_text.append(QLatin1Char('['));
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            m_text.append(QLatin1Char(','));
        json::appendString(m_text, values.at(i), m_surrogates);
    }
    m_text.append(QLatin1Char(']'));
    return *this;
}

JsonWriter &JsonWriter::add(QLatin1StringView key, qint64 value)
{
    appendKey(key);
    m_text.append(QString::number(value));
    return *this;
}

// A whole double keeps a fraction, 3.0, where the integer overload writes 3; NaN and infinity
// become null.
JsonWriter &JsonWriter::add(QLatin1StringView key, double value)
{
    appendKey(key);
    m_text.append(json::number(value));
    return *this;
}

JsonWriter &JsonWriter::add(QLatin1StringView key, bool value)
{
    appendKey(key);
    m_text.append(value ? QLatin1String("true") : QLatin1String("false"));
    return *this;
}

// The value goes in unescaped and unchecked, so the caller must pass exactly one valid JSON value,
// or the whole text stops being JSON.
JsonWriter &JsonWriter::addRaw(QLatin1StringView key, QStringView json)
{
    appendKey(key);
    m_text.append(json);
    return *this;
}

} // namespace platform
