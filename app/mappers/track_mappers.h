#pragma once

#include "app/models/playable.h"
#include "medialibrary/src/models/track.h"

namespace TrackMappers {

// The queue item of a library track: its address and title, its artists in
// order, and as description the album (when not empty) and then the year
// (when not 0).
Playable toPlayable(const medialibrary::Track &track);

} // namespace TrackMappers
