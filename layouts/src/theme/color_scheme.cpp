/*
 * Blends two colour schemes into a new one. Each colour role goes with its counterpart and the
 * same t to themecolors::lerp, while the brightness switches from one side to the other. Neither
 * input is changed and no role is computed from another, so the order of the assignments carries
 * no meaning.
 */
#include "layouts/src/theme/color_scheme.h"

// t is handed on as it comes, without clamping. What becomes of a t outside 0 to 1, or of a role
// that is absent on one side, is therefore decided by themecolors::lerp alone.
ColorScheme ColorScheme::lerp(const ColorScheme &other, double t) const
{
    // Starts out light with invalid colours in every role. A role added to ColorScheme needs its
    // own line below, or the blend carries an absent colour even when both inputs define it.
    ColorScheme result;
    // A brightness has no halfway value, so it flips once on the way. Going from light to dark, t
    // 0.49 still gives light and t 0.5 gives dark. A NaN fails the comparison and takes the other
    // scheme's brightness.
    result.brightness = t < 0.5 ? brightness : other.brightness;
    result.primary = themecolors::lerp(primary, other.primary, t);
    result.onPrimary = themecolors::lerp(onPrimary, other.onPrimary, t);
    result.primaryContainer = themecolors::lerp(primaryContainer, other.primaryContainer, t);
    result.onPrimaryContainer = themecolors::lerp(onPrimaryContainer, other.onPrimaryContainer, t);
    result.secondary = themecolors::lerp(secondary, other.secondary, t);
    result.onSecondary = themecolors::lerp(onSecondary, other.onSecondary, t);
    result.secondaryContainer = themecolors::lerp(secondaryContainer, other.secondaryContainer, t);
    result.onSecondaryContainer = themecolors::lerp(onSecondaryContainer, other.onSecondaryContainer, t);
    result.tertiary = themecolors::lerp(tertiary, other.tertiary, t);
    result.onTertiary = themecolors::lerp(onTertiary, other.onTertiary, t);
    result.tertiaryContainer = themecolors::lerp(tertiaryContainer, other.tertiaryContainer, t);
    result.onTertiaryContainer = themecolors::lerp(onTertiaryContainer, other.onTertiaryContainer, t);
    result.error = themecolors::lerp(error, other.error, t);
    result.onError = themecolors::lerp(onError, other.onError, t);
    result.errorContainer = themecolors::lerp(errorContainer, other.errorContainer, t);
    result.onErrorContainer = themecolors::lerp(onErrorContainer, other.onErrorContainer, t);
    result.background = themecolors::lerp(background, other.background, t);
    result.onBackground = themecolors::lerp(onBackground, other.onBackground, t);
    result.surface = themecolors::lerp(surface, other.surface, t);
    result.onSurface = themecolors::lerp(onSurface, other.onSurface, t);
    result.surfaceVariant = themecolors::lerp(surfaceVariant, other.surfaceVariant, t);
    result.onSurfaceVariant = themecolors::lerp(onSurfaceVariant, other.onSurfaceVariant, t);
    result.surfaceDim = themecolors::lerp(surfaceDim, other.surfaceDim, t);
    result.surfaceBright = themecolors::lerp(surfaceBright, other.surfaceBright, t);
    result.surfaceContainerLowest = themecolors::lerp(surfaceContainerLowest, other.surfaceContainerLowest, t);
    result.surfaceContainerLow = themecolors::lerp(surfaceContainerLow, other.surfaceContainerLow, t);
    result.surfaceContainer = themecolors::lerp(surfaceContainer, other.surfaceContainer, t);
    result.surfaceContainerHigh = themecolors::lerp(surfaceContainerHigh, other.surfaceContainerHigh, t);
    result.surfaceContainerHighest = themecolors::lerp(surfaceContainerHighest, other.surfaceContainerHighest, t);
    result.outline = themecolors::lerp(outline, other.outline, t);
    result.outlineVariant = themecolors::lerp(outlineVariant, other.outlineVariant, t);
    result.shadow = themecolors::lerp(shadow, other.shadow, t);
    result.scrim = themecolors::lerp(scrim, other.scrim, t);
    result.inverseSurface = themecolors::lerp(inverseSurface, other.inverseSurface, t);
    result.onInverseSurface = themecolors::lerp(onInverseSurface, other.onInverseSurface, t);
    result.inversePrimary = themecolors::lerp(inversePrimary, other.inversePrimary, t);
    result.surfaceTint = themecolors::lerp(surfaceTint, other.surfaceTint, t);
    return result;
}
