#pragma once

#include "layouts/src/theme/animation_duration.h"
#include "layouts/src/theme/layout_enums.h"

#include <QColor>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

// The small records every theme carries besides its colours and text styles.
// A theme holds at most one of each kind; a view that finds none of a kind
// uses the fallback its own documentation names. When one theme is animated
// into another, each record is interpolated with the record of the same kind
// in the other theme (lerp with none keeps the record unchanged).

// The design generation: 2 for Material 2, 3 for Material 3.
struct MaterialStandard
{
    Q_GADGET
    QML_VALUE_TYPE(materialStandard)
    Q_PROPERTY(int value MEMBER value FINAL)

public:
    int value = 2;

    // The other record's value at once, whatever t is.
    MaterialStandard lerp(const MaterialStandard *other, double t) const;
    bool operator==(const MaterialStandard &) const = default;
};

// Which layout family views choose.
struct LayoutVariantThemeExtension
{
    Q_GADGET
    QML_VALUE_TYPE(layoutVariantThemeExtension)
    Q_PROPERTY(LayoutEnums::LayoutVariant variant MEMBER variant FINAL)

public:
    LayoutVariant variant = LayoutVariant::desktop;

    // The other record's variant at once, whatever t is.
    LayoutVariantThemeExtension lerp(const LayoutVariantThemeExtension *other, double t) const;
    bool operator==(const LayoutVariantThemeExtension &) const = default;
};

// Icon colours in light/dark pairs: the first of each pair serves icons on a
// light background, the second on a dark one.
struct IconColors
{
    Q_GADGET
    QML_VALUE_TYPE(iconColors)
    Q_PROPERTY(QColor lightIcon MEMBER lightIcon FINAL)
    Q_PROPERTY(QColor darkIcon MEMBER darkIcon FINAL)
    Q_PROPERTY(QColor lightAppBarIcon MEMBER lightAppBarIcon FINAL)
    Q_PROPERTY(QColor darkAppBarIcon MEMBER darkAppBarIcon FINAL)
    Q_PROPERTY(QColor lightAppBarActionIcon MEMBER lightAppBarActionIcon FINAL)
    Q_PROPERTY(QColor darkAppBarActionIcon MEMBER darkAppBarActionIcon FINAL)
    Q_PROPERTY(QColor lightDisabledIcon MEMBER lightDisabledIcon FINAL)
    Q_PROPERTY(QColor darkDisabledIcon MEMBER darkDisabledIcon FINAL)

public:
    QColor lightIcon, darkIcon;
    QColor lightAppBarIcon, darkAppBarIcon;
    QColor lightAppBarActionIcon, darkAppBarActionIcon;
    QColor lightDisabledIcon, darkDisabledIcon;

    IconColors lerp(const IconColors *other, double t) const;
    bool operator==(const IconColors &) const = default;
};

// Text colours in light/dark pairs, as IconColors.
struct TextColors
{
    Q_GADGET
    QML_VALUE_TYPE(textColors)
    Q_PROPERTY(QColor lightPrimary MEMBER lightPrimary FINAL)
    Q_PROPERTY(QColor darkPrimary MEMBER darkPrimary FINAL)
    Q_PROPERTY(QColor lightSecondary MEMBER lightSecondary FINAL)
    Q_PROPERTY(QColor darkSecondary MEMBER darkSecondary FINAL)

public:
    QColor lightPrimary, darkPrimary;
    QColor lightSecondary, darkSecondary;

    TextColors lerp(const TextColors *other, double t) const;
    bool operator==(const TextColors &) const = default;
};

// The extensions of one theme, each possibly absent.
struct ThemeExtensions
{
    std::optional<IconColors> iconColors;
    std::optional<TextColors> textColors;
    std::optional<AnimationDuration> animationDuration;
    std::optional<MaterialStandard> materialStandard;
    std::optional<LayoutVariantThemeExtension> layoutVariant;

    // Each record of this set interpolated with the other set's record of the
    // same kind; a kind this set lacks stays absent.
    ThemeExtensions lerp(const ThemeExtensions &other, double t) const;
    bool operator==(const ThemeExtensions &) const = default;
};

// The one shared record of each design generation.
const MaterialStandard &materialStandard2();
const MaterialStandard &materialStandard3();

namespace themecolors {

enum class Brightness { light, dark };

// Relative luminance as WCAG 2.0 defines it (sRGB channels linearised).
double relativeLuminance(const QColor &color);
// Light when the colour's relative luminance is strictly above 0.5; an absent
// (invalid) colour counts as white for a light fallback, black otherwise.
Brightness brightness(const QColor &color, Brightness fallback);
bool dark(const QColor &color, Brightness fallback = Brightness::light);
bool light(const QColor &color, Brightness fallback);

// Each of alpha, red, green and blue interpolated linearly; an absent colour
// counts as transparent black, and two absent colours stay absent.
QColor lerp(const QColor &a, const QColor &b, double t);
// The colour with its alpha set to the given opacity (0 to 1).
QColor withOpacity(const QColor &color, double opacity);
QColor withAlpha(const QColor &color, int alpha);

} // namespace themecolors

// The durations of the theme built last; empty before the first build. Only
// the theme builders write it. Readers without a theme at hand use its medium
// length and 300 ms while it is empty.
std::optional<AnimationDuration> activeAnimationDuration();
void setActiveAnimationDuration(std::optional<AnimationDuration> duration);

// The layout family the theme builders install. Linux is a desktop platform;
// the environment variable SONARELL_LAYOUT_VARIANT=mobile selects the mobile
// layouts instead (for tests and previews). Any other value is desktop, and a
// value that is neither "desktop" nor "mobile" is reported once.
LayoutVariant platformLayoutVariant();
