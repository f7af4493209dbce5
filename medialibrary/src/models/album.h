#pragma once

#include "medialibrary/src/models/media_library_item.h"

#include <QDateTime>
#include <QDebug>
#include <QString>

namespace medialibrary {

// An album, derived from the tracks that share the album grouping
// parameters; its time stamp is the latest of its tracks'.
class Album : public MediaLibraryItem
{
public:
    Album() = default;
    Album(QString album, QString albumArtist, qint64 year, QDateTime timestamp)
        : m_album(std::move(album)), m_albumArtist(std::move(albumArtist)), m_year(year),
          m_timestamp(std::move(timestamp))
    {
    }

    MediaLibraryItemKind kind() const override { return MediaLibraryItemKind::album; }

    // Always empty: albums are not stored.
    QString id() const { return {}; }
    const QString &album() const { return m_album; }
    const QString &albumArtist() const { return m_albumArtist; }
    qint64 year() const { return m_year; }
    const QDateTime &timestamp() const { return m_timestamp; }

    // {"id":"","album":..,"albumArtist":..,"year":..,"timestamp":..}
    QString toJson() const;
    QString toString() const;

    bool operator==(const Album &other) const
    {
        return m_album == other.m_album && m_albumArtist == other.m_albumArtist && m_year == other.m_year
            && m_timestamp == other.m_timestamp;
    }
    bool operator!=(const Album &other) const { return !(*this == other); }

private:
    QString m_album;
    QString m_albumArtist;
    qint64 m_year = 0;
    QDateTime m_timestamp;
};

size_t qHash(const Album &album, size_t seed = 0) noexcept;
QDebug operator<<(QDebug debug, const Album &album);

} // namespace medialibrary
