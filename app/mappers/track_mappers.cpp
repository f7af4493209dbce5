/*
 * Turns a library track into a Playable for the player and into tappable texts for the views. A
 * tappable text is a list of segments plus a separator; a segment's link map tells what a tap
 * leads to, and an empty map makes plain text. The link builders store the track's raw values,
 * while placeholders such as "Unknown Artist" go just into the visible text. Some texts show a
 * placeholder for a missing value, whereas the subtitles leave the value out.
 */
#include "app/mappers/track_mappers.h"


namespace TrackMappers {

namespace {

const QString comma = QStringLiteral(", ");
const QString bullet = QStringLiteral(" \u2022 ");

// Trimming is for the test alone: " A " is returned with its spaces, while "  " gives the
// placeholder.
QString orUnknown(const QString &text, const char *unknown)
{
    return text.trimmed().isEmpty() ? QString::fromLatin1(unknown) : text;
}

// A blank name gets a placeholder, but a track without artists gives an empty list; the callers
// decide what that shows.
QList<TappableTextSegment> artistSegments(const medialibrary::Track &track)
{
    QList<TappableTextSegment> segments;
    for (const QString &artist : track.artists())
        segments.append({orUnknown(artist, "Unknown Artist"), artistLink(artist)});
    return segments;
}

} // namespace

Playable toPlayable(const medialibrary::Track &track)
{
    QStringList description;
    if (!track.album().isEmpty())
        description.append(track.album());
    if (track.year() != 0)
        description.append(QString::number(track.year()));
    return Playable{.uri = track.uri(), .title = track.title(), .subtitle = track.artists(), .description = description};
}

PlayableTexts libraryTexts(const QList<medialibrary::Track> &tracks)
{
    PlayableTexts texts;
    for (const medialibrary::Track &track : tracks) {
        texts.hold(track.uri());
        texts.hold(track.title());
        texts.hold(track.album());
        texts.hold(track.artists());
        // Taken from toPlayable so that the year's text and the rule for missing parts match what
        // a Playable holds.
        texts.hold(toPlayable(track).description);
    }
    return texts;
}

QVariantMap artistLink(const QString &artist)
{
    return {{QStringLiteral("kind"), QStringLiteral("artist")}, {QStringLiteral("artist"), artist}};
}

// Album artist and year go along with the title, because albums can share a title.
QVariantMap albumLink(const medialibrary::Track &track)
{
    return {{QStringLiteral("kind"), QStringLiteral("album")},
            {QStringLiteral("album"), track.album()},
            {QStringLiteral("albumArtist"), track.albumArtist()},
            {QStringLiteral("year"), track.year()}};
}

QVariantMap genreLink(const QString &genre)
{
    return {{QStringLiteral("kind"), QStringLiteral("genre")}, {QStringLiteral("genre"), genre}};
}

TappableTextData toTitleTappableText(const medialibrary::Track &track)
{
    return {{{track.title(), {}}}, comma};
}

TappableTextData toArtistsTappableText(const medialibrary::Track &track)
{
    QList<TappableTextSegment> segments = artistSegments(track);
    // At least one segment is returned, so the artist line is not left empty.
    if (segments.isEmpty())
        segments.append({QStringLiteral("Unknown Artist"), artistLink(QString())});
    return {segments, comma};
}

TappableTextData toAlbumTappableText(const medialibrary::Track &track)
{
    return {{{orUnknown(track.album(), "Unknown Album"), albumLink(track)}}, comma};
}

TappableTextData toGenresTappableText(const medialibrary::Track &track)
{
    QList<TappableTextSegment> segments;
    for (const QString &genre : track.genres())
        segments.append({orUnknown(genre, "Unknown Genre"), genreLink(genre)});
    if (segments.isEmpty())
        segments.append({QStringLiteral("Unknown Genre"), genreLink(QString())});
    return {segments, comma};
}

TappableTextData toYearTappableText(const medialibrary::Track &track)
{
    const QString year = track.year() == 0 ? QStringLiteral("Unknown Year") : QString::number(track.year());
    return {{{year, {}}}, comma};
}

// Joined into one segment without a link, for example "A, B • LP • 2001". The bullets are part of
// the text, so the comma separator has nothing to separate.
TappableTextData toSubtitleTappableText(const medialibrary::Track &track)
{
    QStringList parts;
    if (!track.artists().isEmpty())
        parts.append(track.artists().join(comma));
    if (!track.album().isEmpty())
        parts.append(track.album());
    if (track.year() != 0)
        parts.append(QString::number(track.year()));
    return {{{parts.join(bullet), {}}}, comma};
}

TappableTextData toFileExplorerGridSubtitle0TappableText(const medialibrary::Track &track)
{
    return {artistSegments(track), comma};
}

// The album can be tapped and the year cannot. With neither present the list is empty, not a
// placeholder.
TappableTextData toFileExplorerGridSubtitle1TappableText(const medialibrary::Track &track)
{
    QList<TappableTextSegment> segments;
    if (!track.album().isEmpty())
        segments.append({track.album(), albumLink(track)});
    if (track.year() != 0)
        segments.append({QString::number(track.year()), {}});
    return {segments, bullet};
}

} // namespace TrackMappers
