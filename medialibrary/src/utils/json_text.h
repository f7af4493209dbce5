#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace medialibrary {

// Appends text as a JSON string: a backslash before '"' and '\', \b \t \n \f
// \r for those control characters, \u00xx (lower-case hex) for the other
// characters below U+0020; everything else, non-ASCII and '/' included, is
// written as itself.
void appendJsonString(QString &out, const QString &text);

// Writes one compact JSON object with its keys in the order they are added
// (QJsonObject would sort them).
class JsonObjectWriter
{
public:
    JsonObjectWriter();
    JsonObjectWriter &add(QLatin1StringView key, const QString &value);
    JsonObjectWriter &add(QLatin1StringView key, qint64 value);
    JsonObjectWriter &add(QLatin1StringView key, const QStringList &values);
    QString finish();

private:
    void appendKey(QLatin1StringView key);
    QString m_text;
    bool m_first = true;
};

// ISO-8601 text of a date-time: date, "T", time with milliseconds, "Z" for a
// UTC value, no zone designator for local time (other zones are written as
// the local time of the same instant).
QString isoDateTimeText(const QDateTime &dateTime);

// The same instant as debug text: date, blank, time with milliseconds, "Z"
// for a UTC value.
QString debugDateTimeText(const QDateTime &dateTime);

// Parses ISO-8601 text. Without a zone designator the value is local time;
// "Z" or an offset gives a UTC value. Returns an invalid QDateTime when the
// text is not a date-time.
QDateTime parseIsoDateTime(const QString &text);

// {a, b}
QString setText(const QStringList &values);

} // namespace medialibrary
