#pragma once

#include <QString>

namespace player {

// Repetition: none, repeat the current item, repeat the whole list.
enum class PlaylistMode { none, single, loop };

QString toString(PlaylistMode mode);

} // namespace player
