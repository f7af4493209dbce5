/*
 * Implements the JSON form, the debug text, the hash and the debug stream output of albums,
 * artists and genres, which follow one pattern. The stream operators print what toString()
 * returns, and the hashes reduce the time stamp through instant(), so a field added to one of the
 * classes has to be carried through its equality, hash and both text forms.
 */
#include "medialibrary/src/models/album.h"
#include "medialibrary/src/models/artist.h"
#include "medialibrary/src/models/genre.h"
#include "medialibrary/src/utils/json_text.h"

#include <QHashFunctions>

namespace medialibrary {

namespace {

// Turns a time stamp into a number for hashing. QDateTime compares valid values by the moment they
// denote, so 12:00 UTC and 13:00 at UTC+1 are equal and must give the same number. Invalid values
// all give 0; sharing that with the epoch costs at most a hash collision.
qint64 instant(const QDateTime &timestamp)
{
    return timestamp.isValid() ? timestamp.toMSecsSinceEpoch() : 0;
}

} // namespace

QString Album::toJson() const
{
    return platform::JsonWriter(jsonSurrogates)
        .add(QLatin1String("id"), QString())
        .add(QLatin1String("album"), m_album)
        .add(QLatin1String("albumArtist"), m_albumArtist)
        .add(QLatin1String("year"), m_year)
        .add(QLatin1String("timestamp"), isoDateTimeText(m_timestamp))
        .finish();
}

QString Album::toString() const
{
    // The multi-argument arg() fills all places in one pass, so an album named "%2" is printed as
    // it stands instead of being replaced by the album artist. Chained arg() calls would lose
    // that.
    return QStringLiteral("Album(id: , album: %1, albumArtist: %2, year: %3, timestamp: %4)")
        .arg(m_album, m_albumArtist, QString::number(m_year), debugDateTimeText(m_timestamp));
}

size_t qHash(const Album &album, size_t seed) noexcept
{
    // Uses the fields operator== compares, which keeps equal albums at equal hashes. The kind is
    // mixed in so that items of different kinds with the same texts start from different input.
    return qHashMulti(seed, int(MediaLibraryItemKind::album), album.album(), album.albumArtist(), album.year(),
                      instant(album.timestamp()));
}

QDebug operator<<(QDebug debug, const Album &album)
{
    // Restores the caller's quoting and spacing settings on return, since the next line changes
    // them on the shared stream.
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << album.toString();
    return debug;
}

QString Artist::toJson() const
{
    return platform::JsonWriter(jsonSurrogates)
        .add(QLatin1String("id"), QString())
        .add(QLatin1String("artist"), m_artist)
        .add(QLatin1String("timestamp"), isoDateTimeText(m_timestamp))
        .finish();
}

QString Artist::toString() const
{
    return QStringLiteral("Artist(id: , artist: %1, timestamp: %2)").arg(m_artist, debugDateTimeText(m_timestamp));
}

size_t qHash(const Artist &artist, size_t seed) noexcept
{
    return qHashMulti(seed, int(MediaLibraryItemKind::artist), artist.artist(), instant(artist.timestamp()));
}

QDebug operator<<(QDebug debug, const Artist &artist)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << artist.toString();
    return debug;
}

QString Genre::toJson() const
{
    return platform::JsonWriter(jsonSurrogates)
        .add(QLatin1String("id"), QString())
        .add(QLatin1String("genre"), m_genre)
        .add(QLatin1String("timestamp"), isoDateTimeText(m_timestamp))
        .finish();
}

QString Genre::toString() const
{
    return QStringLiteral("Genre(id: , genre: %1, timestamp: %2)").arg(m_genre, debugDateTimeText(m_timestamp));
}

size_t qHash(const Genre &genre, size_t seed) noexcept
{
    return qHashMulti(seed, int(MediaLibraryItemKind::genre), genre.genre(), instant(genre.timestamp()));
}

QDebug operator<<(QDebug debug, const Genre &genre)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << genre.toString();
    return debug;
}

} // namespace medialibrary
