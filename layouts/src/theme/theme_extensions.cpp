/*
 * Implements blending of a theme's optional records, the colour arithmetic beneath it, and two
 * process-wide lookups. ThemeExtensions::lerp passes each pair of records through lerpExtension to
 * the record's own lerp, which blends colours with themecolors::lerp or switches at once. The
 * active durations and the set of reported layout names are shared state, each guarded by its own
 * mutex.
 */
#include "layouts/src/theme/theme_extensions.h"

#include <QLoggingCategory>
#include <QMetaEnum>
#include <QMutex>
#include <QSet>

#include <cmath>

Q_LOGGING_CATEGORY(lcLayoutsTheme, "sonarell.layouts.theme")

QString layoutVariantToString(LayoutVariant variant)
{
    // LayoutVariant::mobile gives "LayoutVariant.mobile". For a value outside the enum valueToKey
    // returns null, which leaves just the prefix.
    return QStringLiteral("LayoutVariant.")
        + QString::fromLatin1(QMetaEnum::fromType<LayoutVariant>().valueToKey(int(variant)));
}

MaterialStandard MaterialStandard::lerp(const MaterialStandard *other, double) const
{
    // The switch happens even at t 0: from 2 towards 3 the result is 3 from the first step.
    return other ? MaterialStandard{other->value} : *this;
}

LayoutVariantThemeExtension LayoutVariantThemeExtension::lerp(const LayoutVariantThemeExtension *other, double) const
{
    return other ? LayoutVariantThemeExtension{other->variant} : *this;
}

IconColors IconColors::lerp(const IconColors *other, double t) const
{
    if (!other)
        return *this;
    using themecolors::lerp;
    // The using-declaration above is needed because the member lerp would otherwise hide the
    // colour function. The values are matched to fields by position, and all are QColor, so a
    // swapped pair would still compile.
    return IconColors{
        lerp(lightIcon, other->lightIcon, t), lerp(darkIcon, other->darkIcon, t),
        lerp(lightAppBarIcon, other->lightAppBarIcon, t), lerp(darkAppBarIcon, other->darkAppBarIcon, t),
        lerp(lightAppBarActionIcon, other->lightAppBarActionIcon, t),
        lerp(darkAppBarActionIcon, other->darkAppBarActionIcon, t),
        lerp(lightDisabledIcon, other->lightDisabledIcon, t), lerp(darkDisabledIcon, other->darkDisabledIcon, t),
    };
}

TextColors TextColors::lerp(const TextColors *other, double t) const
{
    if (!other)
        return *this;
    using themecolors::lerp;
    return TextColors{
        lerp(lightPrimary, other->lightPrimary, t), lerp(darkPrimary, other->darkPrimary, t),
        lerp(lightSecondary, other->lightSecondary, t), lerp(darkSecondary, other->darkSecondary, t),
    };
}

namespace {

// The first set decides which kinds exist. A record found only in the second is dropped even at t
// 1, and one found only in the first survives, so the result at t 1 can differ from the second
// set.
template<typename E>
std::optional<E> lerpExtension(const std::optional<E> &a, const std::optional<E> &b, double t)
{
    if (!a)
        return std::nullopt;
    return a->lerp(b ? &*b : nullptr, t);
}

} // namespace

ThemeExtensions ThemeExtensions::lerp(const ThemeExtensions &other, double t) const
{
    return ThemeExtensions{
        lerpExtension(iconColors, other.iconColors, t),
        lerpExtension(textColors, other.textColors, t),
        lerpExtension(animationDuration, other.animationDuration, t),
        lerpExtension(materialStandard, other.materialStandard, t),
        lerpExtension(layoutVariant, other.layoutVariant, t),
    };
}

const MaterialStandard &materialStandard2()
{
    // Built on first use, thread-safely, and kept until exit, so callers may hold the reference.
    static const MaterialStandard shared{2};
    return shared;
}

const MaterialStandard &materialStandard3()
{
    static const MaterialStandard shared{3};
    return shared;
}

namespace themecolors {

double relativeLuminance(const QColor &color)
{
    // Converted first so that other colour models give the right channels. Alpha plays no part,
    // and the weights sum to 1, so the result runs from 0 for black to 1 for white.
    const QColor rgb = color.toRgb();
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

Brightness brightness(const QColor &color, Brightness fallback)
{
    // With an invalid colour the answer equals the fallback; a valid colour ignores it.
    const QColor resolved = color.isValid() ? color : QColor(fallback == Brightness::light ? Qt::white : Qt::black);
    // The cut lies well above middle grey because luminance is linear: grey 187 gives about 0.497
    // and is dark, grey 188 about 0.503 and is light.
    return relativeLuminance(resolved) > 0.5 ? Brightness::light : Brightness::dark;
}

bool dark(const QColor &color, Brightness fallback)
{
    return brightness(color, fallback) == Brightness::dark;
}

bool light(const QColor &color, Brightness fallback)
{
    return brightness(color, fallback) == Brightness::light;
}

QColor lerp(const QColor &a, const QColor &b, double t)
{
    if (!a.isValid() && !b.isValid())
        return QColor();
    // One absent side makes a fade: from absent to opaque red at t 0.5 the result is red 128,
    // alpha 128. At t 0 it is transparent black, which is valid and no longer reads as unset.
    const QColor from = a.isValid() ? a.toRgb() : QColor(0, 0, 0, 0);
    const QColor to = b.isValid() ? b.toRgb() : QColor(0, 0, 0, 0);
    // The clamp matters when t leaves 0 to 1: from 100 to 200 at t 2 gives 300, held at 255.
    const auto channel = [t](int x, int y) { return std::clamp(int(std::lround(x + (y - x) * t)), 0, 255); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()),
                  channel(from.alpha(), to.alpha()));
}

QColor withOpacity(const QColor &color, double opacity)
{
    // Opacity 0.5 gives 127.5, which rounds to alpha 128.
    return withAlpha(color, int(std::lround(std::clamp(opacity, 0.0, 1.0) * 255)));
}

QColor withAlpha(const QColor &color, int alpha)
{
    QColor result = color.toRgb();
    result.setAlpha(std::clamp(alpha, 0, 255));
    return result;
}

} // namespace themecolors

namespace {

QMutex activeMutex;
std::optional<AnimationDuration> active;

} // namespace

std::optional<AnimationDuration> activeAnimationDuration()
{
    QMutexLocker lock(&activeMutex);
    // The copy is made before the lock is released, so the caller's value is unaffected by later
    // writes.
    return active;
}

void setActiveAnimationDuration(std::optional<AnimationDuration> duration)
{
    QMutexLocker lock(&activeMutex);
    active = duration;
}

LayoutVariant platformLayoutVariant()
{
    const QString value = qEnvironmentVariable("SONARELL_LAYOUT_VARIANT");
    // The match is exact and case-sensitive: "Mobile" falls through to the warning and yields
    // desktop.
    if (value == u"mobile")
        return LayoutVariant::mobile;
    if (!value.isEmpty() && value != u"desktop") {
        // Reported once per distinct value; only desktop and mobile are built.
        static QMutex reportedMutex;
        static QSet<QString> reported;
        // Held across both the check and the insert, so two threads with the same value cannot
        // both report it.
        QMutexLocker lock(&reportedMutex);
        if (!reported.contains(value)) {
            reported.insert(value);
            qCWarning(lcLayoutsTheme).noquote()
                << "SONARELL_LAYOUT_VARIANT" << value << "is not a built layout; using the desktop layout";
        }
    }
    return LayoutVariant::desktop;
}
