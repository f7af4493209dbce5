#pragma once

#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/theme/theme.h"

// The Material 3 theme from a pair of colour schemes: the light scheme for
// ThemeMode::light, the dark scheme for any other mode; both feed the
// contrast colours (IconColors, TextColors). Surfaces lie flat and take their
// tone from the surface mixed towards the surface tint. Also stores the
// durations in activeAnimationDuration(). The context gives the text scale
// (button paddings) and the layout family.
ThemeData createM3Theme(const AnimationDuration &animationDuration, const ColorScheme &darkScheme,
                        const ColorScheme &lightScheme, ThemeMode mode,
                        const ThemeBuildContext &context = ThemeBuildContext::current());

// The scheme with the roles the builder reads filled in where the scheme
// lacks them: On Surface Variant from On Surface, On Secondary Container from
// On Secondary, Primary Container from Primary, On Primary Container from On
// Primary, Surface Tint from Primary, Surface Container Highest from Surface,
// Outline Variant from On Background or else On Surface; the remaining roles
// from their nearest base role.
ColorScheme withM3Fallbacks(ColorScheme scheme);
