#pragma once

#include "platform/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace medialibrary {

// The library's JSON forms are written with platform::JsonWriter, unpaired
// surrogates kept as themselves (the form stored track hashes have).
constexpr platform::json::LoneSurrogates jsonSurrogates = platform::json::LoneSurrogates::keep;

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
