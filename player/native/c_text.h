#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

namespace player {

// Text from a NUL-terminated libmpv string. Decoded as UTF-8; when the bytes
// are ASCII mixed with single undecodable bytes (a windows-1252 or Latin-1
// text), each undecodable byte becomes its windows-1252 character. Throws
// std::invalid_argument for a null pointer.
QString toText(const char *text);

// The NUL-terminated UTF-8 bytes of a text, for handing to libmpv.
inline QByteArray toNativeUtf8(const QString &text)
{
    return text.toUtf8(); // QByteArray keeps a terminating 0 after its data
}

// A duration in seconds as libmpv reads it, with `decimals` digits after the
// point (whole milliseconds: "12.3450" for 12,345 ms with four).
QString secondsText(std::chrono::microseconds duration, int decimals);

} // namespace player
