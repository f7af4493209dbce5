#pragma once

#include <QByteArray>
#include <QString>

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

} // namespace player
