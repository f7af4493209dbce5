/*
 * Builds the one colour set a now-playing surface paints with, from a cover palette, from the
 * theme or from a dark flag, and does the contrast arithmetic behind it. luminance() is the base:
 * contrastRatio() and blackOrWhite() both rest on it, and fromPalette() uses those two to pick
 * inks and to replace a weak accent. backdropForText() searches for a darker background by
 * measuring blended white text against it. A set that came from the theme carries invalid slider
 * colours, which toSliderThemeData() hands on as unset entries.
 */
#include "app/ui/now_playing/now_playing_colors.h"

#include "layouts/src/theme/theme.h"

#include <algorithm>
#include <cmath>

namespace {

// Undoes the sRGB curve for a channel from 0 to 1: a straight segment near black, a power curve
// above it. A channel of 0.5 gives about 0.214.
double linear(double channel)
{
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Replaces the alpha instead of multiplying it; the colour is a copy, so the caller's stays as it
// was.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

double NowPlayingColors::luminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

QColor NowPlayingColors::blackOrWhiteOfLuminance(double luminance)
{
    // The ink of the higher contrast ratio (WCAG: (lighter + 0.05) /
    // (darker + 0.05)): black from the luminance where both ratios meet,
    // sqrt(1.05 * 0.05) - 0.05, so that text on any colour reaches 4.5:1.
    return luminance > blackFromLuminance ? QColor(Qt::black) : QColor(Qt::white);
}

double NowPlayingColors::contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Taking the larger luminance on top makes the order of the arguments irrelevant. White and
    // black give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor NowPlayingColors::whiteOver(const QColor &color, double textOpacity)
{
    const QColor rgb = color.toRgb();
    // At opacity 0.5 a channel of 0.2 becomes 0.5 + 0.5 * 0.2 = 0.6.
    const double a = std::clamp(textOpacity, 0.0, 1.0);
    return QColor::fromRgbF(float(a + (1 - a) * rgb.redF()), float(a + (1 - a) * rgb.greenF()),
                            float(a + (1 - a) * rgb.blueF()));
}

QColor NowPlayingColors::backdropForText(const QColor &color, double textOpacity, double minimumContrast)
{
    const QColor rgb = color.toRgb();
    const auto scaled = [&rgb](double k) {
        return QColor::fromRgbF(float(rgb.redF() * k), float(rgb.greenF() * k), float(rgb.blueF() * k));
    };
    // The text is blended again for each scale, because translucent white darkens along with the
    // backdrop under it.
    const auto readable = [&](double k) {
        const QColor backdrop = scaled(k);
        return contrastRatio(whiteOver(backdrop, textOpacity), backdrop) >= minimumContrast;
    };
    if (readable(1))
        return scaled(1);
    // The largest scale that is still readable; black (scale 0) is when
    // anything is.
    double low = 0;
    double high = 1;
    // Bisection: low is 0 or a scale that passed, high one that failed. After 24 halvings they lie
    // about 6e-8 apart, far finer than an 8-bit colour step.
    for (int i = 0; i < 24; ++i) {
        const double mid = (low + high) / 2;
        (readable(mid) ? low : high) = mid;
    }
    // Returns low, not the midpoint, which may lie just on the failing side. If no scale passed,
    // low is still 0 and the result is black.
    return scaled(low);
}

QColor NowPlayingColors::blackOrWhite(const QColor &color)
{
    return blackOrWhiteOfLuminance(luminance(color));
}

NowPlayingColors NowPlayingColors::fromPalette(const ThemeData &theme, bool mobile, const QList<QColor> &palette)
{
    NowPlayingColors colors;
    if (!palette.isEmpty()) {
        colors.accent = palette.last();
        colors.background = palette.first();
        colors.onBackground = blackOrWhite(colors.background);
        // A one-colour cover (or an accent close to the background) would
        // draw the play button and the sliders in the bar's own colour:
        // below the 3:1 that controls need, they take the ink instead.
        if (contrastRatio(colors.accent, colors.background) < minimumControlContrast)
            colors.accent = colors.onBackground;
        // Must come after the accent is final: an accent replaced by white ink needs black on it.
        colors.onAccent = blackOrWhite(colors.accent);
        colors.onBackgroundDisabled = withAlpha(colors.onBackground, 0.3);
        colors.text = colors.onBackground;
        colors.sliderActive = colors.accent;
        colors.sliderInactive = colors.onBackgroundDisabled;
        return colors;
    }
    colors.accent = theme.floatingActionButton.backgroundColor;
    const QColor background = mobile ? theme.scaffoldBackgroundColor : theme.bottomAppBar.color;
    // An invalid bar or scaffold colour falls back to the surface, so the bar still gets a
    // background.
    colors.background = background.isValid() ? background : theme.colorScheme.surface;
    colors.onAccent = theme.floatingActionButton.foregroundColor;
    colors.onBackground = theme.colorScheme.onSurface;
    colors.onBackgroundDisabled = theme.disabledColor;
    return colors;
}

// The background is transparent, so what lies behind shows through; only the inks follow the flag,
// while accent and onAccent stay black and white.
NowPlayingColors NowPlayingColors::of(bool dark)
{
    const QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);
    NowPlayingColors colors;
    colors.background = QColor(Qt::transparent);
    colors.accent = QColor(Qt::black);
    colors.onAccent = QColor(Qt::white);
    colors.onBackground = ink;
    colors.onBackgroundDisabled = withAlpha(ink, 0.3);
    colors.text = ink;
    colors.sliderActive = ink;
    colors.sliderInactive = withAlpha(ink, 0.3);
    return colors;
}

NowPlayingSliderTheme NowPlayingColors::toSliderThemeData() const
{
    NowPlayingSliderTheme theme;
    theme.activeTrackColor = sliderActive;
    theme.disabledActiveTrackColor = sliderActive;
    theme.thumbColor = sliderActive;
    theme.disabledThumbColor = sliderActive;
    theme.inactiveTrackColor = sliderInactive;
    theme.disabledInactiveTrackColor = sliderInactive;
    // Without a slider colour the overlay stays a default, invalid colour and so counts as unset
    // like the rest.
    if (sliderActive.isValid())
        theme.overlayColor = withAlpha(sliderActive, 0.2);
    return theme;
}
