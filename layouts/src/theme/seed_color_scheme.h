#pragma once

#include "layouts/src/theme/color_scheme.h"
#include "layouts/src/theme/tonal_palette.h"

#include <QColor>

// Material 3 colour schemes made from tonal palettes: each role is one tone
// of one palette (the accent roles of the primary, secondary, tertiary and
// error palettes; the surfaces, outlines and their On roles of the neutral
// and neutral-variant palettes). The Surface Tint is the Primary.
ColorScheme colorSchemeFromCorePalette(const colorscience::CorePalette &palette, themecolors::Brightness brightness);

// The scheme of the given brightness generated from a seed colour (its alpha
// is ignored).
ColorScheme colorSchemeFromSeed(const QColor &seed, themecolors::Brightness brightness);
