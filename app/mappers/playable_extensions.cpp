/*
 * Builds the artist line, lyrics search text and playlist entry title of a playable from its title
 * and subtitle list.
 */
#include "app/mappers/playable_extensions.h"

namespace PlayableExtensions {

QString displaySubtitle(const Playable &playable)
{
    return playable.subtitle.join(QStringLiteral(", "));
}

QString lyricsGetQuery(const Playable &playable)
{
    if (playable.subtitle.isEmpty())
        return playable.title;
    // The space is added even when the title is empty, so artist A alone gives " A".
    return playable.title + QLatin1Char(' ') + playable.subtitle.first();
}

QString playlistEntryTitle(const Playable &playable)
{
    QStringList parts;
    if (!playable.title.isEmpty())
        parts.append(playable.title);
    const QString artists = displaySubtitle(playable);
    if (!artists.isEmpty())
        parts.append(artists);
    return parts.join(QStringLiteral(" • "));
}

} // namespace PlayableExtensions
