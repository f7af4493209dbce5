#pragma once

#include "platform/enum_index.h"

#include <QList>
#include <QMetaEnum>
#include <QObject>
#include <QSet>
#include <QString>

namespace medialibrary {
Q_NAMESPACE

// Sort keys of the four library lists and the fields that make tracks one
// album. The settings store them by index (their position here, from 0).
enum class AlbumSortType { album, timestamp, year, albumArtist };
Q_ENUM_NS(AlbumSortType)

enum class ArtistSortType { artist, timestamp };
Q_ENUM_NS(ArtistSortType)

enum class GenreSortType { genre, timestamp };
Q_ENUM_NS(GenreSortType)

enum class TrackSortType { title, timestamp, year };
Q_ENUM_NS(TrackSortType)

enum class AlbumGroupingParameter { album, albumArtist, year };
Q_ENUM_NS(AlbumGroupingParameter)

inline size_t qHash(AlbumGroupingParameter value, size_t seed = 0) noexcept
{
    return ::qHash(int(value), seed);
}

// A set of grouping parameters; an empty set means all three.
using AlbumGroupingParameters = QSet<AlbumGroupingParameter>;

// Every value of an enumeration, in declaration order.
template<typename E>
QList<E> enumValues()
{
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    QList<E> values;
    for (int i = 0; i < meta.keyCount(); ++i)
        values.append(E(meta.value(i)));
    return values;
}

// The value stored at index, or the enumeration's first value (its default)
// when the index is out of range.
template<typename E>
E enumFromIndex(qint64 index)
{
    return platform::enumFromIndex<E>(index).value_or(E(QMetaEnum::fromType<E>().value(0)));
}

template<typename E>
int enumIndex(E value)
{
    return int(value);
}

// "AlbumSortType.albumArtist".
template<typename E>
QString enumText(E value)
{
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    const char *key = meta.valueToKey(int(value));
    return QString::fromLatin1(meta.enumName()) + QLatin1Char('.') + QString::fromLatin1(key ? key : "");
}

// {album, year}: the set's values in declaration order.
QString groupingParametersText(const AlbumGroupingParameters &parameters);

// The set with an empty set widened to all three parameters.
AlbumGroupingParameters effectiveGroupingParameters(const AlbumGroupingParameters &parameters);

} // namespace medialibrary
