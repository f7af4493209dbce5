#pragma once

#include <QColor>

namespace themecolors {

// The Material 3 surface at an elevation: the surface mixed towards the tint
// by the elevation's share (0 % at 0, 5 % at 1, 8 % at 3, 11 % at 6, 12 % at
// 8, 14 % at 12 and above; linear in between), keeping the surface's alpha.
// An absent tint, or no elevation, leaves the surface.
QColor surfaceTintAt(const QColor &surface, const QColor &tint, double elevation);

} // namespace themecolors
