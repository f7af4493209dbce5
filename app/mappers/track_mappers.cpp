#include "app/mappers/track_mappers.h"

#include <QHash>

namespace TrackMappers {

namespace {

const QString comma = QStringLiteral(", ");
const QString bullet = QStringLiteral(" \u2022 ");

QString orUnknown(const QString &text, const char *unknown)
{
    return text.trimmed().isEmpty() ? QString::fromLatin1(unknown) : text;
}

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

QList<Playable> joinToLibrary(QList<Playable> playables, const QList<medialibrary::Track> &tracks)
{
    if (playables.isEmpty() || tracks.isEmpty())
        return playables;
    QHash<QString, qsizetype> byUri;
    byUri.reserve(tracks.size());
    for (qsizetype i = 0; i < tracks.size(); ++i)
        byUri.insert(tracks.at(i).uri(), i);
    PlayableListPool lists;
    for (Playable &playable : playables) {
        const auto found = byUri.constFind(playable.uri);
        if (found == byUri.cend())
            continue;
        const medialibrary::Track &track = tracks.at(*found);
        const Playable joined = toPlayable(track);
        if (joined != playable)
            continue;
        // The year's text is the only one the track does not hold.
        playable = Playable{.uri = track.uri(),
                            .title = track.title(),
                            .subtitle = track.artists(),
                            .description = lists.shared(joined.description)};
    }
    return playables;
}

QVariantMap artistLink(const QString &artist)
{
    return {{QStringLiteral("kind"), QStringLiteral("artist")}, {QStringLiteral("artist"), artist}};
}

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
