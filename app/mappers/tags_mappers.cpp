/*
 * Copies a tag record field by field into Track::Fields and builds a library track from it.
 */
#include "app/mappers/tags_mappers.h"

namespace TagsMappers {

medialibrary::Track toTrack(const tags::Tags &tags)
{
    // A field that is not assigned below keeps its default, so one added to both types needs its
    // own line here.
    medialibrary::Track::Fields fields;
    fields.uri = tags.uri;
    fields.title = tags.title;
    fields.album = tags.album;
    fields.albumArtist = tags.albumArtist;
    fields.discNumber = tags.discNumber;
    fields.trackNumber = tags.trackNumber;
    fields.albumLength = tags.albumLength;
    fields.year = tags.year;
    fields.lyrics = tags.lyrics;
    fields.duration = tags.duration;
    fields.bitrate = tags.bitrate;
    fields.timestamp = tags.timestamp;
    fields.artists = tags.artists;
    fields.genres = tags.genres;
    return medialibrary::Track(std::move(fields));
}

} // namespace TagsMappers
