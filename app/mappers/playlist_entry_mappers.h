#pragma once

#include "medialibrary/playlists/playlist.h"

#include <QString>

namespace PlaylistEntryMappers {

// Image-cache key of an entry: "_PlaylistEntry-<uri>-<hash>", an absent value
// written as null.
QString toImageKey(const medialibrary::PlaylistEntry &entry);

} // namespace PlaylistEntryMappers
