#pragma once

#include "app/models/playable.h"
#include "layouts/src/widgets/tappable_text_data.h"
#include "medialibrary/src/models/track.h"

namespace TrackMappers {

// The queue item of a library track: its address and title, its artists in
// order, and as description the album (when not empty) and then the year
// (when not 0).
Playable toPlayable(const medialibrary::Track &track);

// The texts of the tracks' playables (address, title, artists, album and
// the description list), for a stored queue to be read with: its items of
// the library then hold the tracks' own texts (held once, by the library and
// the queue alike) instead of copies. Pure; runs on a worker thread.
PlayableTexts libraryTexts(const QList<medialibrary::Track> &tracks);

// Tappable texts of a track. Tappable segments carry a link to open:
// {kind: "artist", artist}, {kind: "album", album, albumArtist, year} (the
// album's grouping left to the library) or {kind: "genre", genre}, each
// holding the track's own text unchanged.
TappableTextData toTitleTappableText(const medialibrary::Track &track);
TappableTextData toArtistsTappableText(const medialibrary::Track &track);
TappableTextData toAlbumTappableText(const medialibrary::Track &track);
TappableTextData toGenresTappableText(const medialibrary::Track &track);
TappableTextData toYearTappableText(const medialibrary::Track &track);
TappableTextData toSubtitleTappableText(const medialibrary::Track &track);
TappableTextData toFileExplorerGridSubtitle0TappableText(const medialibrary::Track &track);
TappableTextData toFileExplorerGridSubtitle1TappableText(const medialibrary::Track &track);

// The links the segments carry.
QVariantMap artistLink(const QString &artist);
QVariantMap albumLink(const medialibrary::Track &track);
QVariantMap genreLink(const QString &genre);

} // namespace TrackMappers
