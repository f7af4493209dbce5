/*
 * Builds the texts under which albums, artists, genres and tracks are shown, shared and labelled
 * while scrolling. Each scroll key picks a field by the sort type and passes it to the date label,
 * the year label or the first letter. The letter goes through the process-wide localization, so
 * the same item can give another key after a language change. Empty texts and year 0 count as
 * missing data.
 */
#include "app/extensions/library_item_extensions.h"

#include "app/extensions/date_time_extensions.h"
#include "app/localization/localization.h"
#include "app/mappers/string_extensions.h"

namespace {

const QString bullet = QStringLiteral(" \u2022 ");

QString letter(const QString &text)
{
    // The "U" is chosen before upper-casing, so firstCharacter() is not called with an empty text.
    // "abba" gives "A" under "en_US" and "a" under other languages.
    return StringExtensions::uppercase(text.isEmpty() ? QStringLiteral("U") : StringExtensions::firstCharacter(text));
}

QString yearLabel(qint64 year)
{
    return year == 0 ? QStringLiteral("Unknown Year") : QString::number(year);
}

} // namespace

namespace AlbumExtensions {

QString displayTitle(const medialibrary::Album &album)
{
    return album.album().isEmpty() ? QStringLiteral("Unknown Album") : album.album();
}

QString displaySubtitle(const medialibrary::Album &album)
{
    // Missing parts are left out instead of joined as empty ones, so no bullet stands at an end:
    // an artist without a year gives just the artist, and neither gives an empty string.
    QStringList parts;
    if (!album.albumArtist().isEmpty())
        parts.append(album.albumArtist());
    if (album.year() != 0)
        parts.append(QString::number(album.year()));
    return parts.join(bullet);
}

QString scrollViewBuilderKey(const medialibrary::Album &album, medialibrary::AlbumSortType sort)
{
    switch (sort) {
    case medialibrary::AlbumSortType::timestamp:
        return DateTimeExtensions::label(album.timestamp());
    case medialibrary::AlbumSortType::year:
        return yearLabel(album.year());
    case medialibrary::AlbumSortType::albumArtist:
        return letter(album.albumArtist());
    case medialibrary::AlbumSortType::album:
    // A sort type without a case of its own also gets the title's letter.
    default:
        return letter(album.album());
    }
}

} // namespace AlbumExtensions

namespace ArtistExtensions {

QString scrollViewBuilderKey(const medialibrary::Artist &artist, medialibrary::ArtistSortType sort)
{
    return sort == medialibrary::ArtistSortType::timestamp ? DateTimeExtensions::label(artist.timestamp())
                                                           : letter(artist.artist());
}

} // namespace ArtistExtensions

namespace GenreExtensions {

QString scrollViewBuilderKey(const medialibrary::Genre &genre, medialibrary::GenreSortType sort)
{
    return sort == medialibrary::GenreSortType::timestamp ? DateTimeExtensions::label(genre.timestamp())
                                                          : letter(genre.genre());
}

} // namespace GenreExtensions

namespace TrackExtensions {

QString shareSubject(const medialibrary::Track &track)
{
    QStringList parts;
    if (!track.title().isEmpty())
        parts.append(track.title());
    // Joined before the test, so the artists count as one part and an empty list is dropped like
    // any other empty text.
    const QString artists = track.artists().join(QStringLiteral(", "));
    if (!artists.isEmpty())
        parts.append(artists);
    if (!track.album().isEmpty())
        parts.append(track.album());
    if (track.year() != 0)
        parts.append(QString::number(track.year()));
    return parts.join(bullet);
}

QString scrollViewBuilderKey(const medialibrary::Track &track, medialibrary::TrackSortType sort)
{
    switch (sort) {
    case medialibrary::TrackSortType::timestamp:
        return DateTimeExtensions::label(track.timestamp());
    case medialibrary::TrackSortType::year:
        return yearLabel(track.year());
    case medialibrary::TrackSortType::title:
    default:
        return letter(track.title());
    }
}

} // namespace TrackExtensions
