#pragma once

// Typed reading of JSON members for the library items; every helper throws
// JsonReadError naming the key when the value is missing or of another type.

#include "medialibrary/src/models/track.h"

#include <QDateTime>
#include <QJsonObject>
#include <QStringList>

namespace medialibrary::jsonread {

QString text(const QJsonObject &object, const char *key);
// Any JSON number, truncated toward zero; a value outside the 64-bit range
// is refused.
qint64 integer(const QJsonObject &object, const char *key);
QDateTime dateTime(const QJsonObject &object, const char *key);
// An array of texts.
QStringList texts(const QJsonObject &object, const char *key);

} // namespace medialibrary::jsonread
