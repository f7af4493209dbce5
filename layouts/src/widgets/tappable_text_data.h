#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// One segment of a tappable text: its text and, for a tappable segment, the
// link it opens: plain data such as {kind: "artist", artist: "..."} that the
// navigation acts on. An empty link makes the segment plain text.
struct TappableTextSegment
{
    QString text;
    QVariantMap link;

    bool tappable() const { return !link.isEmpty(); }
    bool operator==(const TappableTextSegment &) const = default;
};

// The data of one TappableText view: its segments in reading order and the
// separator placed between neighbours (absent: none).
struct TappableTextData
{
    QList<TappableTextSegment> segments;
    std::optional<QString> separator;

    bool operator==(const TappableTextData &) const = default;

    // {segments: [{text, link}], separator} as TappableText takes it; a plain
    // segment has no link, an absent separator is left out.
    QVariantMap toVariant() const
    {
        QVariantList list;
        list.reserve(segments.size());
        for (const TappableTextSegment &segment : segments) {
            QVariantMap entry{{QStringLiteral("text"), segment.text}};
            if (segment.tappable())
                entry.insert(QStringLiteral("link"), segment.link);
            list.append(entry);
        }
        QVariantMap out{{QStringLiteral("segments"), list}};
        if (separator)
            out.insert(QStringLiteral("separator"), *separator);
        return out;
    }
};

// The elements with the separator between every two neighbours; no separator
// leaves them unchanged.
template <typename T>
QList<T> intersperse(const QList<T> &elements, const std::optional<T> &separator)
{
    if (!separator || elements.size() < 2)
        return elements;
    QList<T> out;
    out.reserve(elements.size() * 2 - 1);
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i > 0)
            out.append(*separator);
        out.append(elements[i]);
    }
    return out;
}
