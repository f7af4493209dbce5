#pragma once

#include "medialibrary/src/models/album.h"
#include "medialibrary/src/models/artist.h"
#include "medialibrary/src/models/genre.h"
#include "medialibrary/src/models/library_enums.h"
#include "medialibrary/src/models/track.h"

#include <QString>

// The labels of library items that every screen shows alike. Missing data
// reads as fixed English words ("Unknown Album", "Unknown Year").
//
// scrollViewBuilderKey: the short text the mobile scroll label shows for an
// item in a list sorted by the given sort type: its first character (a whole
// code point, so an emoji stays whole; "U" when the text is empty), upper-cased
// under "en_US" only; the date label for time stamps; the year ("Unknown Year"
// for 0).
namespace AlbumExtensions {
QString displayTitle(const medialibrary::Album &album);
QString displaySubtitle(const medialibrary::Album &album);
QString scrollViewBuilderKey(const medialibrary::Album &album, medialibrary::AlbumSortType sort);
} // namespace AlbumExtensions

namespace ArtistExtensions {
QString scrollViewBuilderKey(const medialibrary::Artist &artist, medialibrary::ArtistSortType sort);
} // namespace ArtistExtensions

namespace GenreExtensions {
QString scrollViewBuilderKey(const medialibrary::Genre &genre, medialibrary::GenreSortType sort);
} // namespace GenreExtensions

namespace TrackExtensions {
// Title, artists (joined by ", "), album and year, the empty ones dropped,
// joined by " • ".
QString shareSubject(const medialibrary::Track &track);
QString scrollViewBuilderKey(const medialibrary::Track &track, medialibrary::TrackSortType sort);
} // namespace TrackExtensions
