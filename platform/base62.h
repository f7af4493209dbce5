#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Base-62 text codec over the alphabet 0-9, A-Z, a-z. Each leading zero byte
// is written as one leading '0', so leading zero bytes survive a round trip.
QString base62Encode(const QByteArray &bytes);
// Returns std::nullopt-like empty result with ok=false on a character outside the alphabet.
QByteArray base62Decode(const QString &text, bool *ok = nullptr);

} // namespace platform
