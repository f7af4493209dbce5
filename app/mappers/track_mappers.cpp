#include "app/mappers/track_mappers.h"

namespace TrackMappers {

Playable toPlayable(const medialibrary::Track &track)
{
    QStringList description;
    if (!track.album().isEmpty())
        description.append(track.album());
    if (track.year() != 0)
        description.append(QString::number(track.year()));
    return Playable{.uri = track.uri(), .title = track.title(), .subtitle = track.artists(), .description = description};
}

} // namespace TrackMappers
