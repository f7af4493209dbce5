/*
 * Holds a genre name and a time stamp that are set at construction and then read through const
 * accessors. Equality and hash use both values, so a genre whose time stamp moved on no longer
 * equals its earlier copy.
 */
#pragma once

#include "medialibrary/src/models/media_library_item.h"

#include <QDateTime>
#include <QDebug>
#include <QString>

namespace medialibrary {

// A genre name of the library, with the latest time stamp of its tracks.
class Genre : public MediaLibraryItem
{
public:
    Genre() = default;
    Genre(QString genre, QDateTime timestamp) : m_genre(std::move(genre)), m_timestamp(std::move(timestamp)) {}

    MediaLibraryItemKind kind() const override { return MediaLibraryItemKind::genre; }

    // Empty for every genre, matching the empty "id" that toJson() writes.
    QString id() const { return {}; }
    const QString &genre() const { return m_genre; }
    const QDateTime &timestamp() const { return m_timestamp; }

    // {"id":"","genre":..,"timestamp":..}
    QString toJson() const;
    QString toString() const;

    // The name is compared exactly, so "Rock" and "rock" are two genres here.
    bool operator==(const Genre &other) const { return m_genre == other.m_genre && m_timestamp == other.m_timestamp; }
    bool operator!=(const Genre &other) const { return !(*this == other); }

private:
    QString m_genre;
    QDateTime m_timestamp;
};

size_t qHash(const Genre &genre, size_t seed = 0) noexcept;
QDebug operator<<(QDebug debug, const Genre &genre);

} // namespace medialibrary
