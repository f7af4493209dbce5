#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What a picture handed to the tag editor must be before it goes into an
// audio file: a JPEG or a PNG, judged by its bytes, of at most 16 MiB.
namespace coverbytes {

inline constexpr qint64 kMaximumSize = 16 * 1024 * 1024;

// "image/jpeg" or "image/png" by the bytes' signature; none for anything
// else, whatever its file name says.
std::optional<QString> mimeType(const QByteArray &bytes);

// The name an exported cover is suggested under: the stem, ".", and the
// part of the type after its last "/" kept to lower-case letters and digits
// (a type from a file's tag is outside input); "bin" when nothing is left.
QString exportName(const QString &stem, const QString &mimeType);

} // namespace coverbytes
