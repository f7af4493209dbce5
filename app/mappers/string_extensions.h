#pragma once

#include <QString>

#include <optional>

namespace StringExtensions {

// Absent when the text is empty after trimming white space; otherwise the
// text itself, untrimmed.
std::optional<QString> nullIfBlank(const QString &text);

// A text longer than 128 UTF-16 code units becomes its first 125 code units
// followed by "..."; a shorter one is returned unchanged.
QString ellipsis(const QString &text);

} // namespace StringExtensions
