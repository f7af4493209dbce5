/*
 * Turns tonal palettes into Material 3 colour schemes. A seed colour becomes a CorePalette, and
 * each role is then read from one of its palettes, mostly at one tone for light and another for
 * dark. Every role that withM3Fallbacks checks is set here, so that function leaves these schemes
 * unchanged.
 */
#include "layouts/src/theme/seed_color_scheme.h"

using colorscience::CorePalette;
using colorscience::TonalPalette;

namespace {

// fromRgba keeps the alpha byte of the palette's value, where fromRgb would ignore it.
QColor tone(const TonalPalette &palette, double value)
{
    return QColor::fromRgba(palette.tone(value));
}

} // namespace

ColorScheme colorSchemeFromCorePalette(const CorePalette &p, themecolors::Brightness brightness)
{
    const bool light = brightness == themecolors::Brightness::light;
    // Tone of a role: the first number in the light scheme, the second in the dark one.
    const auto role = [light](const TonalPalette &palette, double lightTone, double darkTone) {
        return tone(palette, light ? lightTone : darkTone);
    };
    ColorScheme s;
    s.brightness = brightness;
    // A colour and its On colour sit far apart in tone so that text stays readable: 40 against 100
    // in light, 80 against 20 in dark, 60 apart both times.
    s.primary = role(p.primary, 40, 80);
    s.onPrimary = role(p.primary, 100, 20);
    s.primaryContainer = role(p.primary, 90, 30);
    s.onPrimaryContainer = role(p.primary, 10, 90);
    s.secondary = role(p.secondary, 40, 80);
    s.onSecondary = role(p.secondary, 100, 20);
    s.secondaryContainer = role(p.secondary, 90, 30);
    s.onSecondaryContainer = role(p.secondary, 10, 90);
    s.tertiary = role(p.tertiary, 40, 80);
    s.onTertiary = role(p.tertiary, 100, 20);
    s.tertiaryContainer = role(p.tertiary, 90, 30);
    s.onTertiaryContainer = role(p.tertiary, 10, 90);
    s.error = role(p.error, 40, 80);
    s.onError = role(p.error, 100, 20);
    s.errorContainer = role(p.error, 90, 30);
    s.onErrorContainer = role(p.error, 10, 90);
    s.background = role(p.neutral, 99, 10);
    s.onBackground = role(p.neutral, 10, 90);
    s.surface = role(p.neutral, 99, 10);
    s.onSurface = role(p.neutral, 10, 90);
    s.surfaceVariant = role(p.neutralVariant, 90, 30);
    s.onSurfaceVariant = role(p.neutralVariant, 30, 80);
    s.surfaceDim = role(p.neutral, 87, 6);
    s.surfaceBright = role(p.neutral, 98, 24);
    // From Lowest to Highest the containers darken in the light scheme (100 to 90) and lighten in
    // the dark one (4 to 22).
    s.surfaceContainerLowest = role(p.neutral, 100, 4);
    s.surfaceContainerLow = role(p.neutral, 96, 10);
    s.surfaceContainer = role(p.neutral, 94, 12);
    s.surfaceContainerHigh = role(p.neutral, 92, 17);
    s.surfaceContainerHighest = role(p.neutral, 90, 22);
    s.outline = role(p.neutralVariant, 50, 60);
    s.outlineVariant = role(p.neutralVariant, 80, 30);
    s.shadow = tone(p.neutral, 0);
    s.scrim = tone(p.neutral, 0);
    s.inverseSurface = role(p.neutral, 20, 90);
    s.onInverseSurface = role(p.neutral, 95, 20);
    s.inversePrimary = role(p.primary, 80, 40);
    // Reads Primary, so it has to follow that assignment.
    s.surfaceTint = s.primary;
    return s;
}

ColorScheme colorSchemeFromSeed(const QColor &seed, themecolors::Brightness brightness)
{
    return colorSchemeFromCorePalette(CorePalette::of(seed.rgb() | 0xFF000000u), brightness);
}
