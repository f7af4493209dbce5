#pragma once

#include <QColor>

#include <cmath>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

struct ThemeData;

// The slider colours of a now-playing surface. An invalid colour is unset:
// the surrounding theme's own colour stays in place.
struct NowPlayingSliderTheme
{
    Q_GADGET
    QML_VALUE_TYPE(nowPlayingSliderTheme)
    Q_PROPERTY(QColor activeTrackColor MEMBER activeTrackColor FINAL)
    Q_PROPERTY(QColor disabledActiveTrackColor MEMBER disabledActiveTrackColor FINAL)
    Q_PROPERTY(QColor thumbColor MEMBER thumbColor FINAL)
    Q_PROPERTY(QColor disabledThumbColor MEMBER disabledThumbColor FINAL)
    Q_PROPERTY(QColor inactiveTrackColor MEMBER inactiveTrackColor FINAL)
    Q_PROPERTY(QColor disabledInactiveTrackColor MEMBER disabledInactiveTrackColor FINAL)
    Q_PROPERTY(QColor overlayColor MEMBER overlayColor FINAL)

public:
    QColor activeTrackColor;
    QColor disabledActiveTrackColor;
    QColor thumbColor;
    QColor disabledThumbColor;
    QColor inactiveTrackColor;
    QColor disabledInactiveTrackColor;
    QColor overlayColor;

    bool operator==(const NowPlayingSliderTheme &) const = default;
};

// The one colour set every now-playing surface paints with, from the palette
// of the current cover or from the theme. The last three colours are invalid
// (absent) when they come from the theme alone: the theme's own colour stays.
struct NowPlayingColors
{
    Q_GADGET
    QML_VALUE_TYPE(nowPlayingColors)
    Q_PROPERTY(QColor background MEMBER background FINAL)
    Q_PROPERTY(QColor accent MEMBER accent FINAL)
    Q_PROPERTY(QColor onAccent MEMBER onAccent FINAL)
    Q_PROPERTY(QColor onBackground MEMBER onBackground FINAL)
    Q_PROPERTY(QColor onBackgroundDisabled MEMBER onBackgroundDisabled FINAL)
    Q_PROPERTY(QColor text MEMBER text FINAL)
    Q_PROPERTY(QColor sliderActive MEMBER sliderActive FINAL)
    Q_PROPERTY(QColor sliderInactive MEMBER sliderInactive FINAL)
    Q_PROPERTY(bool hasText READ hasText FINAL)
    Q_PROPERTY(NowPlayingSliderTheme sliderTheme READ toSliderThemeData FINAL)

public:
    QColor background;
    QColor accent;
    QColor onAccent;
    QColor onBackground;
    QColor onBackgroundDisabled;
    QColor text;
    QColor sliderActive;
    QColor sliderInactive;

    bool hasText() const { return text.isValid(); }

    // The WCAG relative luminance over linearised sRGB: 0 black, 1 white.
    static double luminance(const QColor &color);
    // The luminance above which black contrasts more than white:
    // sqrt(1.05 * 0.05) - 0.05, about 0.179.
    static inline const double blackFromLuminance = std::sqrt(1.05 * 0.05) - 0.05;
    // The ink (black or white) of the higher contrast on the colour.
    static QColor blackOrWhite(const QColor &color);
    // Black above blackFromLuminance, white otherwise (exactly there: white).
    static QColor blackOrWhiteOfLuminance(double luminance);
    // The WCAG contrast ratio of two opaque colours, from 1 to 21.
    static double contrastRatio(const QColor &a, const QColor &b);
    // White drawn at textOpacity over an opaque colour, blended as the
    // renderer blends (per sRGB channel).
    static QColor whiteOver(const QColor &color, double textOpacity);
    // The colour, darkened as little as needed (its channels scaled down
    // together, so the hue stays) for white text at textOpacity to reach
    // minimumContrast on it. A colour dark enough comes back unchanged.
    static QColor backdropForText(const QColor &color, double textOpacity, double minimumContrast);
    // The least contrast of a control (a button's fill, a slider) against
    // the bar's background, as WCAG asks of user-interface parts.
    static constexpr double minimumControlContrast = 3.0;

    // From the palette (dominant colour first); an empty palette is an
    // absent one, and the colours come from the theme. `mobile`: the mobile
    // layout, whose background is the scaffold's.
    static NowPlayingColors fromPalette(const ThemeData &theme, bool mobile, const QList<QColor> &palette);
    // The fixed colours of the now-playing screen.
    static NowPlayingColors of(bool dark);

    NowPlayingSliderTheme toSliderThemeData() const;

    bool operator==(const NowPlayingColors &) const = default;
};
