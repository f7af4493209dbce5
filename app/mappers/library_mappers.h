#pragma once

#include "app/models/playable.h"
#include "medialibrary/library/media_library.h"
#include "medialibrary/playlists/playlist.h"
#include "medialibrary/src/impl/filesystem/database.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace FileMappers {

// The library's playable for the file when the library holds a track at its
// normalised path; otherwise the plain file playable.
Playable toPlayable(const QString &path, const medialibrary::MediaLibrary &library);

} // namespace FileMappers

namespace PlaylistEntryMappers {

// An entry with a track hash: that track of the library database as a
// playable, none when it is gone. An entry with only an address: a playable
// of its address and title. None for an entry with neither.
QCoro::Task<std::optional<Playable>> toPlayable(medialibrary::PlaylistEntry entry, medialibrary::Database &database);

} // namespace PlaylistEntryMappers
