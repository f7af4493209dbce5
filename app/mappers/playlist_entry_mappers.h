#pragma once

#include "app/models/playable.h"
#include "medialibrary/playlists/playlist.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace medialibrary {
class Playlists;
}

namespace PlaylistEntryMappers {

// Image-cache key of an entry: "_PlaylistEntry-<uri>-<hash>", an absent value
// written as null.
QString toImageKey(const medialibrary::PlaylistEntry &entry);

// The playable of each entry, index for index: a hash entry gives its library
// track's playable, or nothing when the track has left the library; an
// address entry gives a playable of its address and title, or nothing without
// an address. The hashes are looked up together.
QCoro::Task<QList<std::optional<Playable>>> toPlayables(medialibrary::Playlists &store,
                                                        QList<medialibrary::PlaylistEntry> entries);
QCoro::Task<std::optional<Playable>> toPlayable(medialibrary::Playlists &store, medialibrary::PlaylistEntry entry);

} // namespace PlaylistEntryMappers
