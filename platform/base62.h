#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Base-62 text codec over the alphabet "0123456789abcdefghijklmnopqrstuvwxyz
// ABCDEFGHIJKLMNOPQRSTUVWXYZ" (a digit's value is its position). Each leading
// zero byte is written as one leading '0'; the remaining bytes, read as one
// big-endian number, follow in base 62 without leading zeros. The empty byte
// array is the empty text.
QString base62Encode(const QByteArray &bytes);
// The reverse of base62Encode. A character outside the alphabet gives an empty
// result and sets *ok to false.
QByteArray base62Decode(const QString &text, bool *ok = nullptr);

} // namespace platform
