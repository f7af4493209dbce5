#pragma once

#include "medialibrary/src/models/media_library_item.h"

#include <QColor>
#include <QString>

namespace ColorMappers {

// "#RRGGBB": each channel's fraction × 255, truncated, as two upper-case
// hexadecimal digits; alpha left out.
QString toHex(const QColor &color);

} // namespace ColorMappers

// Horizontal text alignments as the settings offer them.
enum class TextAlign { left, right, center, justify, start, end };

namespace TextAlignMappers {

// The localised START, CENTER or END.
QString toLabel(TextAlign align);
// The Material icon name of the alignment.
QString toIcon(TextAlign align);

} // namespace TextAlignMappers

namespace MediaLibraryItemMappers {

// The key of an item's cached images (covers, artist pictures): the item's
// type, "-", and the SHA-256 of its identity (every field the item's equality
// compares, names as sorted sets). Equal items share a key; distinct items
// never do. Keys live in memory only.
QString toImageKey(const medialibrary::MediaLibraryItem &item);

} // namespace MediaLibraryItemMappers
