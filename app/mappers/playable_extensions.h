#pragma once

#include "app/models/playable.h"

namespace PlayableExtensions {

// The subtitle list joined with ", ".
QString displaySubtitle(const Playable &playable);
// The title, followed by " " and the first artist when there is one.
QString lyricsGetQuery(const Playable &playable);
// Title and artists (joined with ", "), whichever is not empty, joined with " • ".
QString playlistEntryTitle(const Playable &playable);

} // namespace PlayableExtensions
