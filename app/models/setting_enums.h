#pragma once

// Enumerations kept in the settings by their index in declaration order.

#include "layouts/src/theme/layout_enums.h"

// Alignment of the lyrics view's lines.
enum class LyricsTextAlign { left, right, center, justify, start, end };

// ThemeMode, FileExplorerViewType and FileExplorerSortType belong to the
// layout toolkit (layouts/src/theme/layout_enums.h); they are Q_ENUMs, so
// their number of values comes from their meta-enum.

// The library screen's tabs.
enum class MediaLibraryTab { albums, tracks, artists, genres, folders, playlists };

// Number of values of each enumeration above, for range checks when an index
// is read back (platform::enumFromIndex).
constexpr int enumValueCount(LyricsTextAlign) { return 6; }
constexpr int enumValueCount(MediaLibraryTab) { return 6; }
