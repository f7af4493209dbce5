#pragma once

#include "medialibrary/src/models/library_enums.h"

#include <QDebug>
#include <QString>

#include <optional>

namespace medialibrary {

// Finds a track again by its address.
struct TrackLookupKey
{
    QString uri;
    bool operator==(const TrackLookupKey &other) const { return uri == other.uri; }
    QString toString() const { return QStringLiteral("TrackLookupKey(uri: ") + uri + QLatin1Char(')'); }
};

// Finds an artist again; the library builds it from the lower-cased name.
struct ArtistLookupKey
{
    QString artist;
    bool operator==(const ArtistLookupKey &other) const { return artist == other.artist; }
    QString toString() const { return QStringLiteral("ArtistLookupKey(artist: ") + artist + QLatin1Char(')'); }
};

// Finds a genre again; the library builds it from the lower-cased name.
struct GenreLookupKey
{
    QString genre;
    bool operator==(const GenreLookupKey &other) const { return genre == other.genre; }
    QString toString() const { return QStringLiteral("GenreLookupKey(genre: ") + genre + QLatin1Char(')'); }
};

inline size_t qHash(const TrackLookupKey &key, size_t seed = 0) noexcept { return qHash(key.uri, seed); }
inline size_t qHash(const ArtistLookupKey &key, size_t seed = 0) noexcept { return qHash(key.artist, seed); }
inline size_t qHash(const GenreLookupKey &key, size_t seed = 0) noexcept { return qHash(key.genre, seed); }

// Finds an album again. Which fields take part in equality and hash follows
// the grouping parameters:
// - absent, empty or all three: album, album artist and year;
// - album and album artist: those two;
// - album and year: those two;
// - any other set (album alone, or a set without album): the album alone.
// Two keys are equal only when their parameters select the same fields, so
// equality is symmetric, never throws, and equal keys hash alike. The library
// builds every key of a map with the same parameters (copyWith).
class AlbumLookupKey
{
public:
    AlbumLookupKey() = default;
    AlbumLookupKey(QString album, QString albumArtist, qint64 year,
                   std::optional<AlbumGroupingParameters> groupingParameters = std::nullopt)
        : m_album(std::move(album)), m_albumArtist(std::move(albumArtist)), m_year(year),
          m_groupingParameters(std::move(groupingParameters))
    {
    }

    const QString &album() const { return m_album; }
    const QString &albumArtist() const { return m_albumArtist; }
    qint64 year() const { return m_year; }
    const std::optional<AlbumGroupingParameters> &groupingParameters() const { return m_groupingParameters; }

    // The same key with other grouping parameters.
    AlbumLookupKey copyWith(std::optional<AlbumGroupingParameters> groupingParameters) const
    {
        return AlbumLookupKey(m_album, m_albumArtist, m_year, std::move(groupingParameters));
    }

    // Which fields take part in equality and hash.
    enum class Match { albumArtistYear, albumArtist, albumYear, album };
    Match match() const noexcept;

    bool operator==(const AlbumLookupKey &other) const noexcept;
    bool operator!=(const AlbumLookupKey &other) const noexcept { return !(*this == other); }

    // "AlbumLookupKey(album: X, albumArtist: A, year: 2001, groupingParameters: {album, year})";
    // absent parameters print as null.
    QString toString() const;

private:
    QString m_album;
    QString m_albumArtist;
    qint64 m_year = 0;
    std::optional<AlbumGroupingParameters> m_groupingParameters;
};

size_t qHash(const AlbumLookupKey &key, size_t seed = 0) noexcept;

QDebug operator<<(QDebug debug, const TrackLookupKey &key);
QDebug operator<<(QDebug debug, const ArtistLookupKey &key);
QDebug operator<<(QDebug debug, const GenreLookupKey &key);
QDebug operator<<(QDebug debug, const AlbumLookupKey &key);

} // namespace medialibrary
