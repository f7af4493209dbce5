#pragma once

#include "medialibrary/src/models/track.h"
#include "tags/tags.h"

namespace TagsMappers {

// The library track of a tag record: no id, every other field taken over
// unchanged.
medialibrary::Track toTrack(const tags::Tags &tags);

} // namespace TagsMappers
