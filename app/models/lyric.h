#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// One timed line of a song's lyrics.
struct Lyric
{
    // Start of the line in milliseconds from the start of the track.
    qint64 timestamp = 0;
    QString text;

    // {"timestamp": integer, "text": text}.
    QJsonObject toJson() const;
    // Reads {"timestamp": number, "text": text}; the number is truncated
    // toward zero. Throws std::invalid_argument for a missing key, a value of
    // another kind, or a time stamp that is not finite or does not fit in
    // 64-bit milliseconds.
    static Lyric fromJson(const QJsonValue &json);
    // "Lyric(timestamp: 1000, text: ...)".
    QString toString() const;

    bool operator==(const Lyric &) const = default;
};

size_t qHash(const Lyric &lyric, size_t seed = 0) noexcept;

// Whole milliseconds of a number of milliseconds, truncated toward zero;
// none when the value is not finite or does not fit in 64 bits.
std::optional<qint64> wholeMilliseconds(double value);
