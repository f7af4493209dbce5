/*
 * Resolves file paths and playlist entries to playables, preferring the details of a library
 * track. An unknown path still yields a plain playable, whereas an entry whose hash finds no track
 * yields nothing.
 */
#include "app/mappers/library_mappers.h"

#include "app/mappers/file_mappers.h"
#include "app/mappers/track_mappers.h"

#include <QDir>

namespace FileMappers {

Playable toPlayable(const QString &path, const medialibrary::MediaLibrary &library)
{
    const Playable plain = toPlayable(path);
    medialibrary::TrackLookupKey key;
    key.uri = plain.uri;
    if (const std::optional<medialibrary::Track> track = library.lookupTrack(key))
        return TrackMappers::toPlayable(*track);
    return plain;
}

} // namespace FileMappers

namespace PlaylistEntryMappers {

// The entry is taken by value so that it survives suspension; the database is only referenced and
// must outlive the task.
QCoro::Task<std::optional<Playable>> toPlayable(medialibrary::PlaylistEntry entry, medialibrary::Database &database)
{
    // A hash takes precedence over a uri: the uri is used only when there is no hash, never as a
    // second try after a failed lookup.
    if (!entry.hash) {
        if (!entry.uri)
            co_return std::nullopt;
        Playable playable;
        playable.uri = *entry.uri;
        playable.title = entry.title;
        co_return playable;
    }
    const QString hash = *entry.hash;
    const std::optional<medialibrary::Track> track = co_await database.selectTrackByHash(hash);
    if (!track)
        co_return std::nullopt;
    co_return TrackMappers::toPlayable(*track);
}

} // namespace PlaylistEntryMappers
