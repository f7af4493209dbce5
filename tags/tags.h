#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tags {

// The tags of one audio file as a tag reader yields them. Every reader
// fills every field (with its fallbacks); artists and genres are ordered
// sets (each name once, in reading order).
struct Tags {
    QString uri;
    QString title;
    QString album;
    QString albumArtist;
    qint64 discNumber = 0;
    qint64 trackNumber = 0;
    qint64 albumLength = 0;
    qint64 year = 0;
    QString lyrics;
    qint64 duration = 0;
    qint64 bitrate = 0;
    // The file's modification time, as a point in time (the readers give it
    // in UTC; toLocalTime() for display).
    QDateTime timestamp;
    QStringList artists;
    QStringList genres;

    // Time stamps compare by whole milliseconds, artists and genres as sets.
    bool operator==(const Tags &other) const;

    // "Tags(uri, title, ..., <ms>, {a, b}, {c})", for log lines.
    QString toString() const;

    // Compact JSON object with the keys in field order; "timestamp" is the
    // count of milliseconds since the epoch, rounded down.
    QByteArray toJson() const;
};

size_t qHash(const Tags &tags, size_t seed = 0) noexcept;

} // namespace tags
