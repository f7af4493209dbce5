/*
 * Implements the grouping parameter helpers and the comparison, hashing and printing of the lookup
 * keys. For albums, match() reduces the optional parameter set to one of four field selections,
 * and both operator== and qHash branch on that result. They have to select the same fields in each
 * case, or equal keys could land in different hash buckets and look-ups would miss them.
 */
#include "medialibrary/src/models/lookup_keys.h"

namespace medialibrary {

QString groupingParametersText(const AlbumGroupingParameters &parameters)
{
    QStringList names;
    const QMetaEnum meta = QMetaEnum::fromType<AlbumGroupingParameter>();
    // Walks the enumeration rather than the set, because QSet has no fixed order: a set filled as
    // year, album still prints as {album, year}. An empty set prints as {}.
    for (const AlbumGroupingParameter value : enumValues<AlbumGroupingParameter>()) {
        if (parameters.contains(value))
            names.append(QString::fromLatin1(meta.valueToKey(int(value))));
    }
    return QLatin1Char('{') + names.join(QLatin1String(", ")) + QLatin1Char('}');
}

AlbumGroupingParameters effectiveGroupingParameters(const AlbumGroupingParameters &parameters)
{
    if (parameters.isEmpty())
        return {AlbumGroupingParameter::album, AlbumGroupingParameter::albumArtist, AlbumGroupingParameter::year};
    return parameters;
}

// Tests run from the widest selection to the narrowest, with absent and empty parameters treated
// like all three. Whatever is left falls to the album alone, so {albumArtist, year} gives
// Match::album and ignores both the artist and the year.
AlbumLookupKey::Match AlbumLookupKey::match() const noexcept
{
    if (!m_groupingParameters)
        return Match::albumArtistYear;
    const AlbumGroupingParameters &p = *m_groupingParameters;
    const bool album = p.contains(AlbumGroupingParameter::album);
    const bool albumArtist = p.contains(AlbumGroupingParameter::albumArtist);
    const bool year = p.contains(AlbumGroupingParameter::year);
    if (p.isEmpty() || (album && albumArtist && year))
        return Match::albumArtistYear;
    if (album && albumArtist)
        return Match::albumArtist;
    if (album && year)
        return Match::albumYear;
    return Match::album;
}

bool AlbumLookupKey::operator==(const AlbumLookupKey &other) const noexcept
{
    const Match mine = match();
    // Compares the selections, not the raw sets: a key without parameters can equal one that lists
    // all three, while {album} and {album, year} keys differ even with identical fields. The album
    // takes part in every selection, so it is checked here once.
    if (mine != other.match() || m_album != other.m_album)
        return false;
    switch (mine) {
    case Match::albumArtistYear:
        return m_albumArtist == other.m_albumArtist && m_year == other.m_year;
    case Match::albumArtist:
        return m_albumArtist == other.m_albumArtist;
    case Match::albumYear:
        return m_year == other.m_year;
    case Match::album:
        return true;
    }
    return false;
}

size_t qHash(const AlbumLookupKey &key, size_t seed) noexcept
{
    switch (key.match()) {
    case AlbumLookupKey::Match::albumArtistYear:
        return qHashMulti(seed, key.album(), key.albumArtist(), key.year());
    case AlbumLookupKey::Match::albumArtist:
        return qHashMulti(seed, key.album(), key.albumArtist());
    case AlbumLookupKey::Match::albumYear:
        return qHashMulti(seed, key.album(), key.year());
    case AlbumLookupKey::Match::album:
        break;
    }
    // Reached for Match::album, where artist and year must stay out of the hash because equality
    // ignores them.
    return qHash(key.album(), seed);
}

QString AlbumLookupKey::toString() const
{
    // Prints the parameters as stored, so absent (null) and empty ({}) stay distinguishable
    // although match() treats them alike.
    return QStringLiteral("AlbumLookupKey(album: ") + m_album + QStringLiteral(", albumArtist: ") + m_albumArtist
        + QStringLiteral(", year: ") + QString::number(m_year) + QStringLiteral(", groupingParameters: ")
        + (m_groupingParameters ? groupingParametersText(*m_groupingParameters) : QStringLiteral("null"))
        + QLatin1Char(')');
}

// Shared body of the four stream operators below; works for any key type with a toString().
template<typename Key>
static QDebug printKey(QDebug debug, const Key &key)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << key.toString();
    return debug;
}

QDebug operator<<(QDebug debug, const TrackLookupKey &key) { return printKey(debug, key); }
QDebug operator<<(QDebug debug, const ArtistLookupKey &key) { return printKey(debug, key); }
QDebug operator<<(QDebug debug, const GenreLookupKey &key) { return printKey(debug, key); }
QDebug operator<<(QDebug debug, const AlbumLookupKey &key) { return printKey(debug, key); }

} // namespace medialibrary
