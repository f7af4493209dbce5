/*
 * Holds an artist name and a time stamp that are set at construction and then read through const
 * accessors. Equality and hash use both values, so the same name with a newer time stamp is a
 * different Artist.
 */
#pragma once

#include "medialibrary/src/models/media_library_item.h"

#include <QDateTime>
#include <QDebug>
#include <QString>

namespace medialibrary {

// An artist name of the library, with the latest time stamp of its tracks.
class Artist : public MediaLibraryItem
{
public:
    // Leaves the name null and the time stamp invalid; hashing accepts that state.
    Artist() = default;
    Artist(QString artist, QDateTime timestamp) : m_artist(std::move(artist)), m_timestamp(std::move(timestamp)) {}

    MediaLibraryItemKind kind() const override { return MediaLibraryItemKind::artist; }

    // Carries no identity: compare the artist text to find the same artist again.
    QString id() const { return {}; }
    const QString &artist() const { return m_artist; }
    const QDateTime &timestamp() const { return m_timestamp; }

    // {"id":"","artist":..,"timestamp":..}
    QString toJson() const;
    QString toString() const;

    bool operator==(const Artist &other) const
    {
        return m_artist == other.m_artist && m_timestamp == other.m_timestamp;
    }
    bool operator!=(const Artist &other) const { return !(*this == other); }

private:
    QString m_artist;
    QDateTime m_timestamp;
};

size_t qHash(const Artist &artist, size_t seed = 0) noexcept;
QDebug operator<<(QDebug debug, const Artist &artist);

} // namespace medialibrary
