#include "app/mappers/string_extensions.h"

namespace StringExtensions {

std::optional<QString> nullIfBlank(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

QString ellipsis(const QString &text)
{
    if (text.size() > 128)
        return text.left(125) + QStringLiteral("...");
    return text;
}

} // namespace StringExtensions
