#pragma once

#include "medialibrary/playlists/playlist.h"

#include <QColor>
#include <QCoroTask>
#include <QList>

#include <chrono>
#include <optional>

namespace PlaylistPalette {

// How long the palette may take before the page opens without colours.
inline constexpr std::chrono::milliseconds kTimeout{1000};

// Under Material 2 the colours of the first entry's cover; none under
// Material 3, for a playlist without entries, or when the palette fails or
// takes too long (the failure is printed).
QCoro::Task<std::optional<QList<QColor>>> colours(QList<medialibrary::PlaylistEntry> entries);

} // namespace PlaylistPalette
