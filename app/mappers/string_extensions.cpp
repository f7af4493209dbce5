#include "app/mappers/string_extensions.h"

namespace StringExtensions {

namespace {

// The UTF-16 length of the first `count` code points, or -1 when the text
// has no more than that many.
qsizetype unitsOfFirst(const QString &text, qsizetype count)
{
    qsizetype units = 0;
    for (qsizetype seen = 0; seen < count; ++seen) {
        if (units >= text.size())
            return -1;
        const bool pair = text.at(units).isHighSurrogate() && units + 1 < text.size()
            && text.at(units + 1).isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return units;
}

} // namespace

std::optional<QString> nullIfBlank(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

QString ellipsis(const QString &text)
{
    // More than 128 code points: there is a 129th after the first 128.
    const qsizetype units128 = unitsOfFirst(text, 128);
    if (units128 < 0 || units128 >= text.size())
        return text;
    return text.left(unitsOfFirst(text, 125)) + QStringLiteral("...");
}

QString firstCharacter(const QString &text)
{
    const qsizetype units = unitsOfFirst(text, 1);
    return units < 0 ? QString() : text.left(units);
}

} // namespace StringExtensions
