#pragma once

#include <QString>

#include <optional>

namespace StringExtensions {

// Absent when the text is empty after trimming white space; otherwise the
// text itself, untrimmed.
std::optional<QString> nullIfBlank(const QString &text);

// A text longer than 128 characters (code points) becomes its first 125
// characters followed by "..."; a shorter one is returned unchanged. A
// character outside the Basic Multilingual Plane (an emoji) counts once and
// is never split.
QString ellipsis(const QString &text);

// The first character (code point) of the text, both halves of a surrogate
// pair together; empty for an empty text.
QString firstCharacter(const QString &text);

} // namespace StringExtensions
